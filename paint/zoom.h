// Canvas zoom and pan: the zoom code of the canvas (1 or more magnifies that many times; 0 and
// below reduce to 1 / (2 - code)). The pan is the shell's TilePanX and TilePanY, the image
// pixel at the lower-left corner of the image rectangle.
#pragma once

#include <cstdint>

#include "base/numeric_record.h"

extern NumericRecord PaintZoomNumeric;
// The lowest zoom code: a reduction to 1/32.
constexpr int32_t PaintZoomMinimum = -30;

// The image point the zoom keeps in the centre.
extern int16_t LastPaintX, LastPaintY;
// 1 after PaintZoomHome went home, with the view it left; any other zoom or pan clears it.
extern int32_t saveHomeValid;
extern int16_t savedHomePanX, savedHomePanY;
extern int32_t savedHomeZoom;

// Menu actions.
void PaintZoomIn();
void PaintZoomOut();
void PaintZoomHome();
void PaintPan();
// Pick function of the canvas item: the rectangle the pointer picks it in.
void PaintCanvasPick();

// The image point at the centre of the view (zoom codes 1 and above), kept inside the frame.
void p_getViewCentre(int16_t* x, int16_t* y);
// Keeps the pan inside the frame; with no tiles at zoom code 1 the pan is 0.
void p_clampPan();
// 1 when the view can be panned: magnified, or at full size on a tiled frame.
int32_t p_canPan();
// The interactive pan while the pen is pressed; 1 when released inside the image rectangle, 0
// when the pen left it or the view cannot be panned.
int32_t p_panCanvas(int32_t waitPress, int32_t redrawMenus);
// Keyboard zoom and pan between pointer polls of a stroke being made; 1 when a key was handled.
int32_t p_zoomPanWhileCreating();

// Writes a frame-sized buffer (bits 24: 3 bytes a pixel, rows padded to 4 bytes; 32: 4 bytes
// a pixel) into the image rectangle at the current zoom and pan, offset by (x, y) screen
// pixels. direct 0 (or tile 2) takes the zoom path; otherwise the tile is written at zoom 1
// (the zoom code set to 1 for the write when resetZoom is 1).
void PaintDisplayBuffer(const void* buffer, int32_t tile, int32_t bits, int32_t direct,
                        int32_t resetZoom);
void PaintDisplayBufferAt(const void* buffer, int32_t tile, int32_t bits, int32_t x, int32_t y);
void p_displayBuffer(const void* buffer, int32_t tile, int32_t bits, int32_t x, int32_t y,
                     int32_t direct, int32_t resetZoom);
// Fills the canvas area outside the image rectangle with the viewer's background.
void p_clearCanvasBorder();

// set 1: the shell's frame-buffer rectangle becomes the image rectangle (old values saved),
// the zoom code set to `zoom` when setZoom is 1 and TileCurrent to `tile` when setTile is 1;
// set 0 puts back what set 1 saved.
void p_setResetFrameBufferCoord(int32_t set, int32_t setTile, int32_t tile, int32_t setZoom,
                                int32_t zoom);
