// Palette and paint colour.
#pragma once

#include <cstdint>

extern uint32_t PaintColor;  // packed, 0xAABBGGRR
// The palette data: 256 colour words, then the palette area's image (3 bytes a pixel). It is
// the frame-buffer memory's palette buffer, pointed at start-up.
extern uint8_t* Palette;
// 1 once the boxes or the area changed since the palette was loaded or saved.
extern int32_t PaletteModified;
// The palette area on the screen (inclusive).
extern int16_t PaletteLeft, PaletteRight, PaletteBottom, PaletteTop;
// Byte offset of the origin of canvas tile `tile` in a frame of width x height pixels of
// bytesPerPixel: 1 the panned view, 3 to 6 the quadrants bottom left, bottom right, top left,
// top right; 0 for any other tile.
int64_t PaintTileOrigin(int32_t tile, int32_t width, int32_t height, int32_t bytesPerPixel);
