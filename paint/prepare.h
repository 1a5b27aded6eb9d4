// Canvas buffer preparation.
#pragma once

#include <cstdint>

// Colour space of wash and shade: 0 YUV, 1 HLS.
extern int32_t paintWashShadeType;
