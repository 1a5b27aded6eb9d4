#include "paint/palette.h"

uint32_t PaintColor = 0x00FFFFFF;
uint8_t* Palette = nullptr;
int32_t PaletteModified = 0;
int16_t PaletteLeft = 0, PaletteRight = 0, PaletteBottom = 0, PaletteTop = 0;
