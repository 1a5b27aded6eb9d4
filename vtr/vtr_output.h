// Output of clips to tape: an insert edit of the deck during which the main process shows one
// frame of the front clip a video frame on the screen area the board sends out, fed by the
// player's read-ahead. A frame shown late is found on the board's frame counter; the edit is
// then stopped, moved back five frames and performed again from there.
#pragma once

#include <cstdint>

// Outputs the front clip from the in timecode: `frames` frames (-1: up to the out timecode).
// Gives 0 when done, 1 when stopped by the pen or a failed cue, 2 when the deck stopped
// before the end, 3 when frames were late on every attempt. external 1: a caller outside the
// deck menu (no messages, cursor, edit code, audio or cue back).
int32_t VtrOutputClip(int32_t inH, int32_t inM, int32_t inS, int32_t inF, int32_t outH, int32_t outM,
                      int32_t outS, int32_t outF, int32_t frames, int32_t external);
// The deck menu's output row: outputs by the play range modes.
void VtrOutputEdit();
void VtrOutputMode();
void VtrPlayEdit();
// Records the destination clip at the timecode (the video-tape archive device).
int32_t VtrDump(int32_t h, int32_t m, int32_t s, int32_t f, int32_t frames);
// The frame loop's write of one frame: into the output rectangle of the back buffer (the
// pixel mode set by the loop), then shown.
void VtrOutputWriteFrame(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const void* frame);
// Plays until the deck shows the timecode (0); 1 when it is past it, 2 on a pen press.
int32_t VtrOutputWaitForRoll(int32_t h, int32_t m, int32_t s, int32_t f);
void VtrOutputTimeCodeTick();
void VtrOutputAbort();
// Leave deck work to play the destination or the front clip; their end callbacks come back.
void VtrPlayResult();
void VtrPlayFront();
void VtrPlayResultEnd();
void VtrPlayFrontEnd();

// Called after each frame shown, with the clip entry's index (tests watch and slow it).
extern void (*VtrOutputFrameHook)(int32_t entry);
// The output's naps (the deck's settling after a late frame and after the edit): sginap, or
// a clock of a test's.
extern long (*VtrOutputNap)(long ticks);
