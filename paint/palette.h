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
