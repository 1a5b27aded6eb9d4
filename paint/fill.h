// Fill settings.
#pragma once

#include <cstdint>

extern int32_t PaintFillColourSpace;  // 0 RGB, 1 YUV
// Channel enables of the fills.
extern int32_t PaintFillChannelR, PaintFillChannelG, PaintFillChannelB, PaintFillChannelU,
    PaintFillChannelY, PaintFillChannelV;
