#include "paint/palette.h"

uint32_t PaintColor = 0x00FFFFFF;
uint8_t* Palette = nullptr;
int32_t PaletteModified = 0;
int16_t PaletteLeft = 0, PaletteRight = 0, PaletteBottom = 0, PaletteTop = 0;

#include "shell/tile.h"

int64_t PaintTileOrigin(int32_t tile, int32_t width, int32_t height, int32_t bytesPerPixel) {
  const int64_t w = width, h = height, b = bytesPerPixel;
  switch (tile) {
    case 1: return (int64_t(TilePanY) * w + TilePanX) * b;
    case 4: return (w / 2) * b;
    case 5: return (h / 2) * w * b;
    case 6: return ((h / 2) * w + w / 2) * b;
    default: return 0;
  }
}
