// The input frames of the DVE and the composite: an input role's picture read for a module
// frame with its lock frame, and the input colour corrections that decide when a picture is
// read again and that are applied to it once read.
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
// The picture corrected at the frame, through the work buffer.
void InputCorrect(Correction* correction, uint8_t* buffer, int32_t frame, uint8_t* work);
