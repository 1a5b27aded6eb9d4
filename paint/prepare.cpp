#include "paint/prepare.h"

int32_t paintWashShadeType = 0;
