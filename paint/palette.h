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
// colour in packed YUV (kept up to date with every change of PaintColor).
extern uint32_t WipeColor, OldPaintColor, PaintColorYuv;
// Menu layout switches: SwipeY toggles (0, 1), Swipe3Y steps 1, 2, 3 on the graphics page.
extern int32_t SwipeY, Swipe3Y;
// 1: the wipe lays the current medium (smear and beyond as solid); 0: solid paint.
extern int32_t WipeMedium;
// The 20-tick wait between a press on a palette item and the look at the pen that tells a
// click from a long press: sginap, or a clock of a test's.
extern long (*PaletteNap)(long ticks);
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
// A ramp from palette word 1 at the bottom to word 0 at the top. Its item is bound to
// PaletteGraduatedBoxItem, by which storing into box 0 or 1 redraws it.
void PaletteGraduatedBoxDisplay();
extern int32_t PaletteGraduatedBoxItem;
// The colour just picked becomes the wipe colour and the paint colour goes back to the one
// before the pick; on the paint page the canvas buffers are prepared again.
void WipeColorAction();
// While the pen stays down: the colour under the pointer, or with the stamp medium the stamp
// image there; then the strokes or the canvas buffers follow the colour.
void PaletteGraduatedBoxAction();

// After every change of PaintColor: the YUV copy, then the selected strokes (graphics page) or
// the canvas buffers follow it.
void PaintColorChanged();
// Sets PaintColor from the front-buffer pixel at screen (x, y) (in colour-index graphics from
// the sub-window that shows that point) and redraws the items bound to it.
void PaintPickScreenColour(int16_t x, int16_t y);
// A press on palette box n (the item's number): a click takes the box's colour; a press still
// held after the wait stores the paint colour into the box.
void PaletteBox();
// A press in the palette area: a click picks the colour under the pointer; held, Ctrl with the
// clone media sets the clone offset, S drags the brush size, anything else paints in the
// area with the brush, and the area is read back into the palette image.
void PalettePick();
// The swipe detector: the pointer crossing from above into the bottom 6 rows of the screen
// below the palette and colour boxes changes the menu layout. The position is kept for the
// next call.
void PaintSwipeCheck();
// The Palette item's ghost: the swipe detector, then the screen mask on the palette area and
// cursor 11.
void PaletteGhost(int32_t);
// The layout change: Swipe3Y steps on the graphics page with a drawn shape type and no
// sub-menu, SwipeY toggles otherwise; the whole menu is redrawn.
void PaintSwipeLayout();
// The colour item's picker callback: 0 the picker starts (a long press closes it unapplied),
// 1 the colour changed.
void PaintColorPicked(int32_t reason);
// Lays the current medium (or solid paint) in WipeColor over the whole frame, by mask mode on
// the canvas or the mask; the paint colour, zoom, medium and filter are left as they were.
void Wipe();
