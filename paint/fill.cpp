#include "paint/fill.h"

int32_t PaintFillColourSpace = 0;
int32_t PaintFillChannelR = 1, PaintFillChannelG = 1, PaintFillChannelB = 1, PaintFillChannelU = 1,
        PaintFillChannelY = 1, PaintFillChannelV = 1;
