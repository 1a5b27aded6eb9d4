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

// The colour a wipe lays over the frame, the colour before the last pick, and the paint
// colour in packed YUV.
extern uint32_t WipeColor, OldPaintColor, PaintColorYuv;
// The colour-ramp rectangle beside the palette (inclusive).
extern int16_t PaintColorLeft, PaintColorRight, PaintColorBottom, PaintColorTop;
// 1 while the palette is shown as its own sub-window in colour-index graphics.
extern int32_t PaletteType;

// Bytes of palette data: 256 colour words (frame-memory pixels), then the palette area's
// image, 3 bytes a pixel, rows padded to 4 bytes.
constexpr int32_t PaletteDataBytes = 262144;
constexpr int32_t PaletteColourWords = 256;

// Canvas-side palette items. Display functions draw in the rectangle of the item being drawn.
void PaletteDisplay();
// Actions of the palette-type and brush-editor-type items: in colour-index graphics with the
// palette as a sub-window, the palette sub-window is closed.
void PaletteTypeAction();
void BrushEditTypeAction();
void PaintColorDisplay();
// Palette word n, n the item's number, at full alpha.
void PaletteBoxDisplay();
// A ramp from palette word 1 at the bottom to word 0 at the top.
void PaletteGraduatedBoxDisplay();
// The colour just picked becomes the wipe colour and the paint colour goes back to the one
// before the pick.
void WipeColorAction();
