// Operations that run over the whole canvas, and the deferred rebuild of the brush-preparation
// buffers that many settings ask for.
#pragma once

#include <cstdint>

// 1 (start): a settings change in colour-index graphics only marks the buffers for rebuilding.
extern int32_t PaintDelayPrepare;
// 1 while a deferred rebuild runs (the busy indicator's value).
extern int32_t PaintWait;
// 1 when the brush-preparation buffers must be rebuilt before the next painting.
extern int32_t PaintPreparePending;
// The pointer sample spacing used with the ordinary media (1 at start).
extern int32_t PaintSpacing;

// Rebuilds the buffers now, or, without an RGB main window while PaintDelayPrepare is set,
// marks them pending.
void PaintPrepareOrDefer();
void PaintPrepareNow();
// On the paint page with a rebuild pending: the rebuild, with the busy indicator shown and the
// menu redrawn after it.
void PaintPrepareIfPending();
// The second action of the spacing toggle: pointer spacing PaintSpacing, then the pointer rate.
void PaintSetSpacing();
// Pointer spacing off and the pointer rate, for the media that paint every sample.
void PaintSpacingOff();
