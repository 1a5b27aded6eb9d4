// Paint entry: the clip mode, the current frame and frame count of the paint clip, the
// result clips' existence and the modified flags of the canvas and the mask.
#pragma once

#include <cstdint>

#include "base/numeric_record.h"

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
