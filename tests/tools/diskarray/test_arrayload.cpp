#include "tools/diskarray/vrx_config_scan.h"
int dummy2;
