#include "paint/geometry.h"

int32_t paintProcessing = 0;
