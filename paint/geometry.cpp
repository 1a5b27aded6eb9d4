#include "paint/geometry.h"

int32_t paintProcessing = 0;
int32_t paintGeometryPixelRatio = 0;
