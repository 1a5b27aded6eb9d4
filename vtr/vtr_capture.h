// Capture from a deck into clips: the deck plays a stretch of tape, the main process copies
// each video frame from the screen into a ring of frame buffers, and a writer process
// started for the capture writes each buffer into a frame of the destination clip. A frame
// missed by the main process is found on the board's frame counter, and the capture starts
// again from the first missing frame.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>

#include "desktop/audio.h"
#include "model/clip_desktop.h"

// Frames the capture writes (the destination clip's frame count).
extern int32_t InputDuration;
// Result of the last capture for callers outside the deck menu: 0 success, 1 stopped by
// the user, 2 stopped by the user while cueing with debug cueing, 3 frames dropped on
// every attempt.
extern int32_t VtrCaptureStatus;
// The video frame counter as the last roll wait left it.
extern int32_t VtrRollFrameCount;

// The ring's hand-over flags, one for each of the MemoryTotalBuffers frame buffers: 1 while
// the buffer holds a frame the writer has not written yet. The main process fills a buffer
// and then sets its flag (release); the writer acquires it, writes the frame and clears it
// (release). MemoryBufferReadyCount flags exist; MemoryBufferReadyClear sizes them to the
// ring and clears them all.
extern std::atomic<int16_t>* MemoryBufferReady;
extern int32_t MemoryBufferReadyCount;
void MemoryBufferReadyClear();


// Captures count frames from the timecode into the destination clip: a new clip (newClip 1)
// or the existing one, which must hold count frames. Gives the clip, or null when the
// capture was stopped or the board and deck cannot capture; VtrCaptureStatus tells why.
ClipRecord* VtrCapture(int32_t hours, int32_t minutes, int32_t seconds, int32_t frames, int32_t count,
                       int32_t newClip);
// The deck menu's capture row: captures by the record range modes.
void VtrInputEdit();
void VtrCaptureMode();
// The timecode-timed capture; external 0 is a capture of the deck menu.
ClipRecord* VtrCaptureClip(int32_t hours, int32_t minutes, int32_t seconds, int32_t frames, int32_t count,
                           int32_t newClip, int32_t external);
// Captures started by the pen: stopped by the pen, after the stop-after count, or at record out.
void VtrCapturePen();
void VtrCaptureCount();
void VtrCapturePenIn();
// Plays until the deck shows the timecode (0), or gives 1 when it is already past it and 2 on
// a pen press.
int32_t VtrWaitForRoll(int32_t hours, int32_t minutes, int32_t seconds, int32_t frames);
void VtrCaptureTimeCodeTick();
void VtrCaptureTimeCodeShow();
// Ends an external capture that was stopped: the partial clip is removed.
void VtrCaptureAbort();

// A new destination clip of `count` entries, each on a free frame of its own (error 113
// when the frames run out). It becomes VtrCaptureRecord as soon as the reel holds it.
ClipRecord* VtrCaptureNewClip(int32_t count);
// The record the capture in progress writes into: the clip it made, or the existing one it
// overwrites; null until it has one. Every capture clears it when it starts. The recovery
// cuts or removes the destination clip only when it is this record, so a capture refused
// before its clip exists (a full reel) leaves the clip the destination points at alone.
extern ClipRecord* VtrCaptureRecord;
// The writer process of one capture.
void InputClipSproc(void* arg);
// Starts the writer for the entries of `clip` (InputDuration of them) with the ring's flags
// cleared, and waits until it runs; failure is reported with ErrorUnix(failure).
void VtrCaptureStartWriter(ClipRecord* clip, const char* failure);
// Waits for the writer to finish after its exit flag was set; a writer still running after
// 10000 ticks is killed (false), and one that ended before it finished (its frame store
// failed) is false too, InputFrames then cut to the entries it wrote. True when no writer
// was running or it finished.
bool VtrCaptureJoinWriter();
// True when the capture's writer is not running (never started, ended or failed).
bool VtrCaptureWriterGone();
// Stops the audio capture process (hold set) and waits for it to end.
void VtrCaptureJoinAudio();
// Called by the writer before each frame it writes, with the entry's index (tests slow it).
extern void (*VtrCaptureWriterHook)(int32_t entry);
// Called by the writer each time it finds the buffer of an entry not yet handed over,
// before it looks at its exit flag (tests hand frames over there).
extern void (*VtrCaptureWriterWaitHook)(int32_t entry);
