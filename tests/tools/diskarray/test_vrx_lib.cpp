#include "tools/diskarray/vrx_lib.h"
int dummy;
