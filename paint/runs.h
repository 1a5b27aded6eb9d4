// Operations that run over the whole canvas, and the deferred rebuild of the brush-preparation
// buffers that many settings ask for.
#pragma once

#include <cstdint>

// 1 (start): a settings change in colour-index graphics only marks the buffers for rebuilding.
extern int32_t PaintDelayPrepare;
// 1 while a deferred rebuild runs (the busy indicator's value).
extern int32_t PaintWait;
// The play item's lamp: a status the menus show, set by no action of the module.
extern int32_t PaintPlayOn;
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

// Write-on frame count of a frames run (1 to 90000), and the run's replay options: backward
// (the strokes written off instead of on) and one pass per recorded stroke.
#include "base/numeric_record.h"
extern NumericRecord PaintAutoWriteOn;
extern int32_t PaintAutoPlayBackward, PaintAutoPlayByStroke;

constexpr int PaintMessageAutoProgress = 148, PaintMessageAutoNoRecordRun = 149,
              PaintMessageAutoNoStrokes = 150, PaintMessageAutoNoOffsetRun = 154;

// The share of the strokes painted on frame i of a run with write-on count w: (i + 1) / w
// forward, (w - i) / w backward, within 0 and 1.
float PaintAutoWriteOnFraction(int32_t writeOn, int32_t i, int32_t backward);
// One pass of automatic painting on the current frame; recording user strokes leaves the
// picture as it was and switches to play.
void PaintAutoPaint();
// Automatic painting of every frame from the current one to the last, each stored; a pen press
// ends the run after the frame in work.
void PaintAutoProcess();
void PaintAutoUserPlay();
void PaintAutoUserRecord();
// Plays the destination clip: the pictures held in memory are parked in their frames first and
// read back when the player stops (PaintPlayEnd).
void PaintPlay();
void PaintPlayEnd();

// Grid resolution fields: vertical lines 1 to 200 (20 at start), horizontal 1 to 100 (10).
extern NumericRecord PaintGridXRes, PaintGridYRes;

// The grid and guides drawn again in the pop-up planes over the canvas (not on the library
// page), with the paint cursor taken away and put back around them.
void PaintRedrawOverlay();
// Second actions of the lock-type and guide-type items.
void PaintGridLockType();
void PaintGuideTypeAction();
// The resolution fields' keypad callbacks: the old grid erased, the new one drawn while the
// keypad stays open, then shown only under a lock type.
void PaintGridXResAction(int32_t code);
void PaintGridYResAction(int32_t code);
