// Paint entry and end: the clip mode and its inputs, the current frame and frame count of the
// paint clip, the result clips' existence and the modified flags of the canvas and the mask.
#pragma once

#include <cstdint>

#include "base/numeric_record.h"
#include "desktop/desktop.h"
#include "shell/menu.h"

// The five clip modes (PaintClipSelect).
constexpr int32_t PAINT_FRONT_CLIP = 0, PAINT_FRONT_BACK_CLIP = 1, PAINT_FRONT_MATTE_CLIP = 2,
                  PAINT_FRONT_BACK_MATTE_CLIP = 3, PAINT_NO_CLIP = 4;
extern int32_t PaintClipSelect;

// The current frame (from 1; its maximum the frame count), the frame count of the paint clip
// (it may grow, never shrink, up to 90000) and the playback rate of the flip book and play.
extern NumericRecord PaintFrameNumeric, PaintFramesNumeric, PaintFrameRateNumeric;
constexpr int32_t PaintFramesMaximum = 90000;

// 1 once the destination clip (the desktop's destination role) or the mask clip exists.
extern int32_t DestinationClipAllocated, MaskClipAllocated;
// The canvas or the mask differs from the stored frame.
extern int32_t CanvasModified, MaskModified;
// Non-zero keeps the front, back and mask inputs on their frames while the frame moves.
extern int32_t PaintFrameLock;

// The desktop selection mask of each clip mode (front 1, back 2, matte 4, destination 0x20).
constexpr int16_t PaintClipSelectMasks[5] = {0x21, 0x23, 0x25, 0x27, 0x20};
// The mask of the current mode; -1 while PaintSame restores a selection.
extern int16_t paintClipSelectMask;
// The inputs last picked in each clip mode.
extern ClipSet paintClipSets[5];
// Set by PaintSame: the brush is selected again before the next stroke.
extern int32_t paintSameBrushPending;
// 1 until paint has been entered once since start-up.
extern int32_t paintFirstEntry;
// TileCurrent as it was before paint; paint runs with tile 1.
extern int32_t paintSavedTile;

// Message shown as paint is entered.
constexpr int PaintMessageEnter = 120;
// The PaintEnd item's titles: store, discard, keep the current frame only, keep as stored.
constexpr int16_t PaintEndStore = 0, PaintEndDiscard = 1, PaintEndKeepCurrent = 2, PaintEndKeepStored = 3;

// Menu actions: pick the inputs of the current mode (or reuse the last ones) and enter.
void PaintSelect();
void PaintSame();
// Second action of the PaintClipSelect item.
void PaintClipSelectChanged();
// Enters paint with the inputs on the desktop roles.
void Paint();
// Enters paint on a caller's buffer at `frame` of `frames`; no clip is made or stored. The
// second argument is not read.
void PaintIndirect(uint8_t* buffer, void* spare, int32_t frame, int32_t frames);
// Menu action: ends paint in the variant of the picked item's title (p_paintEnd(PickItem)).
void PaintEnd();
// Ends paint in the variant of the item's current title (store without an item) and sets the
// title back to store. Paint stays on when a confirmation is declined or the store finds too
// few free frames (error 398).
void p_paintEnd(MenuItemRecord* item);
// The end of a stay's buffers: the parked pictures held in memory written to their frames,
// then the canvas buffers released (the saved mask and the show buffer may lie in the wide
// block the release frees).
void p_parkAndReleaseBuffers();
