// The stabilizer's commands: tracking frame by frame (Step, Analyze), the runs that write the
// result frames into a new clip (Auto, which tracks the current tracker as it goes, and Apply,
// which renders the tracks as they stand), Snap, the removal of a shift key, the re-judging of
// a rejected match at another tolerance, and Copy, which hands the current tracker's path to
// the other modules. All work on StabilizerCurrent, its current tracker and frame.
#pragma once

#include <cstdint>

#include "base/clock.h"
#include "stabilizer/stabContext.h"

// The progress of Auto, Apply and Analyze.
extern ProcessTimer StabilizerTimer;

// Tracks every active tracker into the current frame, then steps forward.
void uiStep();
// Step from the current frame to the last, until a pen press.
void uiAnalyze();
// Auto and Apply write the result of every frame from the current one to the last into a new
// clip (in tracking mode they are Analyze). Error 620 when the current tracker has both axes
// fixed; a pen press keeps the frames written and ends the run with error 5.
void uiAuto();
void uiApply();
// Makes the found position at the current frame the current tracker's reference.
void uiSnap();
// Drops the current tracker's shift key at the current frame.
void uiRemoveShiftKey();
// The tolerance field's action: takes the value and re-judges the current frame's match.
void uiToleranceChanged(int32_t reason);
// Judges the tracker's last rejected match again at the tolerance (in percent), once the
// frame's own search has been made: keys its stored position when it now passes, drops the
// frame's shift key when it now fails. 1 when the keys changed.
int32_t stRejudgeMatch(StabStruct* ctx, int32_t tracker, int32_t frame, float tolerance);

// Copy: the current tracker's path at every frame of the clip, as an "x" and a "y" channel
// left in the curve editors' shared copy buffer for a Paste in another module.
void uiCopyTrack();
