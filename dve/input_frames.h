// The input frames of the DVE and the composite: an input role's picture read for a module
// frame with its lock frame, and the input colour corrections that decide when a picture is
// read again and that are applied to it once read; and what else the two modules share of
// their frames: the time-line bar and the result clip of a processing run.
#pragma once

#include <cstdint>

#include "desktop/desktop.h"

struct Correction;

// The lock frame when one is set (not -1), else the frame.
int32_t InputLockedFrame(int32_t lock, int32_t frame);
// Reads entry frame - 1 of the clip (module frames count from 1), clamped to the clip, into
// the buffer unless `current` holds that frame number already; 1 when the number changed.
// With `read` false only the number is taken. A missing clip, or one with no frames, reads
// nothing and answers 0.
int32_t InputReadFrame(const ClipStruct* clip, int32_t frame, uint8_t* buffer, int32_t& current, bool read = true);
// A picture loaded under a correction whose animated values differ between this frame and the
// frame it was loaded for is marked not loaded (-1), so that it is read and corrected again.
void InputDropIfCorrectionMoves(Correction* correction, int32_t& current, int32_t frame, int32_t loadedAt);
// An input skipped in mode 0 while the frame moved may hold a picture corrected for another
// frame: leaving mode 0 (`previous` 0, `mode` not) marks it not loaded, so that the next load
// reads and corrects it again.
void InputRereadLeavingOff(int32_t mode, int32_t previous, int32_t& current);
// The picture corrected at the frame, through the work buffer.
void InputCorrect(Correction* correction, uint8_t* buffer, int32_t frame, uint8_t* work);

// The time line of a module's frames 1..frames drawn over a bar `width` pixels wide from
// `left`: the frame under pointer x (the first left of the bar, the last beyond it), and the
// x of the marker of the current frame (at the left for a one-frame effect).
int32_t TimeLineFrame(int32_t x, int32_t left, int32_t width, int32_t frames);
int32_t TimeLineMarker(int32_t left, int32_t width, int32_t current, int32_t frames);
// The time-line item's display: the marker, 4 pixels wide over the item's canvas, in the
// item's active or normal colour.
void TimeLineDraw(int32_t current, int32_t frames);

// The result clip of a processing run on the destination reel: with begin set, the new empty
// clip and the disk recorder's begin; with end set, the clip centred on its reel and the
// recorder's end; else one frame appended: a free frame of the store taken, written with the
// buffer, entered in the clip, and handed to the recorder with its 0-based index. A full store
// centres the clip and raises error 113; the clip then holds only the frames written.
void ResultClipWrite(uint8_t* buffer, int32_t begin, int32_t end, int32_t index);
