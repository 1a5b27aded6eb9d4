#include "paint/palette.h"

uint32_t PaintColor = 0x00FFFFFF;
