// The canvas item's pointer dispatch: what a press on the canvas means by the keys held, the
// menu page, the canvas mode and the medium, and the cursor shown while the pointer hovers.
#pragma once

#include <cstdint>

// Canvas mode: 1 paint, 2 geometry shapes, 3 automatic painting, 4 fill, 5 roll. Shape of mode
// 2: 0 line, 1 rectangle, 2 circle, 3 triangle, 4 none; equal sides for the shapes.
extern int32_t PaintCanvasMode, PaintCanvasGeomMode, PaintCanvasGeomEqualSides;
// Graphics page: non-zero while an existing stroke is edited.
extern int32_t paintGeometryEditType;

// KeyboardStatus values the dispatch tells apart (compared whole).
constexpr int32_t CanvasKeyCtrl = 1, CanvasKeyRoll = 0x2000, CanvasKeyRollReset = 0x2004,
                  CanvasKeySize = 0x4000, CanvasKeyPan = 0x200000;

// Action and ghost function of the PaintCanvas item.
void PaintCanvasAction();
void PaintCanvasGhost(int32_t);
// The menu-wide ghost function while the paint module is shown.
void PaintMenuGhost(int32_t);

// The clone offset of a source press at (ox, oy) and a second press at (x, y) for the clone
// (medium 1, scaled by the zoom code) or recursive clone medium (unscaled).
void p_cloneOffset(int32_t medium, int32_t zoom, int16_t ox, int16_t oy, int16_t x, int16_t y, int16_t* dx,
                   int16_t* dy);

// The pen steps of Ctrl with a clone medium, shared by the canvas, the palette and the brush
// editor: the press gives the clone origin, the cross cursor shows until the next press, whose
// position gives the offset (`p_cloneOffset` at zoom code `zoom`). Returns on that second press.
void p_penCloneOffset(int32_t zoom);
// S held: until the pen lifts, each horizontal movement adds to the brush size (clamped to its
// range), with the paint cursor and the size item redrawn, the pointer rate recomputed when
// `rate`, and `mask` setting the screen mask of the area pressed in.
void p_penDragSize(bool rate, void (*mask)());
