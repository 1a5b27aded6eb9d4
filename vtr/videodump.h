// The video dump of clips to and from a disk recorder through the Galileo board. Dump out
// plays the front clip's frames out of the board's video output while the recorder records
// them; dump in steps the recorder frame by frame and captures its video into a new clip.
// Each runs as a pair: a worker (sproc child) reads or captures frames into two alternating
// slots, the main process shows, sends or stores them. The same menu burns timecode into a
// copy of a clip and dithers frames sent to a digital recorder.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/numeric_record.h"
#include "shell/menu.h"

struct ClipFrame;
struct ClipRecord;

// What the dump calls of the disk recorders above it. The program points these at the
// recorder front end; a null operation answers 0 (done), a null DdrValid "no recorder".
struct VideoDumpNeighbourHooks {
  int32_t (*DdrValid)() = nullptr;
  int32_t (*DdrFrames)() = nullptr;  // the current recorder's frame count
  int32_t (*DdrLoopOff)() = nullptr;
  int32_t (*DdrGoTo)(int32_t frame) = nullptr;
  int32_t (*DdrVideoInput1)() = nullptr;
  int32_t (*DdrVideoDisk)() = nullptr;
  int32_t (*DdrLoop)(int32_t in, int32_t out, float speed) = nullptr;
  int32_t (*DdrStepForward)() = nullptr;
  int32_t (*DdrGetVideoInputPort)() = nullptr;
  const float* DdrSpeed = nullptr;
};
extern VideoDumpNeighbourHooks VideoDumpNeighbours;

// Error and message numbers of the dump.
enum : int32_t {
  VideoDumpInterrupted = 4,  // the pointer stopped the dump
  VideoDumpNoFreeFrames = 180,
  VideoDumpNoRecorder = 181,
  VideoDumpDeclined = 182,
  VideoDumpOutMessage = 490,
  VideoDumpInMessage = 491,
  VideoDumpBurnMessage = 493,
  VideoDumpFitPrompt = 494,
};

// One buffer slot: frame i always goes through slot i mod 2. The worker fills a slot only
// when it is empty and marks it full (release); the main process uses it only when full
// (acquire) and empties it after use.
struct VideoDumpSlot {
  std::atomic<int32_t> full{0};
  void* buffer[2] = {nullptr, nullptr};  // the board's UYVY frame, the 32-bit picture
};

struct DumpOutContext {
  ClipFrame* frames = nullptr;
  int32_t count = 0;
  int16_t x = 0, xx = 0, y = 0, yy = 0;  // the frame area on the screen
  int16_t frameWidth = 0, frameHeight = 0;
  int16_t videoWidth = 0, videoHeight = 0, videoX = 0, videoY = 0;
  int32_t videoDevice = 0;
  int32_t startFrame = 0;
  int32_t window = 0;
  int32_t message = VideoDumpOutMessage;
  int32_t tiles = 0, tileCurrent = 0;
  int32_t dither = 0;
  float speed = 0;
  void* current = nullptr;
  float zoom = 1;
  int32_t offset = 0;
};

struct DumpInContext {
  int32_t count = 0;
  int16_t reel = 0, clipIndex = 0;
  ClipRecord* clip = nullptr;
  int16_t x = 0, xx = 0, y = 0, yy = 0;
  int16_t width = 0, height = 0;
  int32_t videoDevice = 0;
  int32_t startFrame = 0;
  int32_t window = 0;
  int32_t tileCurrent = 0;
  int32_t message = VideoDumpInMessage;
  void* frameP = nullptr;
  void* current = nullptr;
};

// Shared state of one dump, seen by both processes.
extern std::atomic<int32_t> VideoDumpAbort;
// The worker's id while it runs; -1 once it has ended with every frame handed,
// VideoDumpWorkerFailed when it ended early (an error, a kill, the board).
extern std::atomic<int32_t> VideoDumpWorkerStatus;
constexpr int32_t VideoDumpWorkerFailed = -2;
extern std::atomic<int32_t> VideoDumpInProgress;
extern VideoDumpSlot VideoDumpSlots[2];
extern DumpOutContext* VideoDumpOut;
extern DumpInContext* VideoDumpIn;
extern int32_t VideoDumpWindow;  // the window over the frame area, -1 when none

// Menu values.
extern NumericRecord DumpClipInFrameNumeric, DumpClipInFramesNumeric, D1DitherValueNumeric,
    BurnTCHeightNumeric, BurnTCLeftNumeric, BurnTCBottomNumeric;
extern int32_t DumpDisplayOption, D1Dither;

// The dump's naps (sginap; a test may count them), and a call after each frame the main
// process has handled (its index), for tests that act at a given frame.
extern long (*VideoDumpNap)(long ticks);
extern void (*VideoDumpFrameHook)(int32_t frame);

extern MenuFunctionRecord RecordMenuFunctions[];

// Overwrites each row of RecordMenuFunctions that the dump's private table names with the
// dump's row.
void EnableVideoDumpMenu();
// Binds the "DumpClipOutFrame" row to the recorder's record start frame.
void VideoDumpSetStartFrameField(NumericRecord* field);
// The recorder start frame dump out uses (the bound field, 0 when none).
int32_t VideoDumpOutStartFrame();

void DumpClipOut();
// Dump out of a clip already chosen: asks first when it ends past the recorder's last frame.
void DumpClipOutClip(ClipRecord* front);
void DumpClipIn();
// Dump in to the destination already chosen (DestinationReel, DestinationClip) from the
// "DumpClipInFrame" and "DumpClipInFrames" values: asks first when they run past the
// recorder's last frame.
void DumpClipInDestination();
void BurnTC();
// Burn-in of the front clip's timecodes into a new clip made at (reel, position), as
// ReelAllocateClip places it.
void BurnTCClip(ClipRecord* front, int16_t reel, int16_t position);
void DumpDisplay();
void D1DitherFrame();

// Runs a dump out: 0, VideoDumpInterrupted, or the first recorder error of the set-up. A
// frame that cannot be handed over (the worker ended early, the board failed) ends the dump
// with ErrorUnix "failed to dump frame".
int32_t RecordClipProcess(DumpOutContext* context, ClipFrame* frames, int32_t count, int16_t x,
                          int16_t xx, int16_t y, int16_t yy, int16_t frameWidth,
                          int16_t frameHeight, int16_t videoWidth, int16_t videoHeight,
                          int16_t videoX, int16_t videoY, int32_t videoDevice,
                          int32_t startFrame, int32_t window, int32_t message, int32_t tiles,
                          int32_t tileCurrent, int32_t dither, float speed, void* frameA);
// Runs a dump in into a new clip: as above, plus VideoDumpNoFreeFrames; a set-up error is
// returned before any worker starts. An interrupted dump keeps the frames done.
int32_t InputClipProcess(DumpInContext* context, int32_t count, int16_t reel, int16_t clipIndex,
                         ClipRecord* clip, int32_t startFrame, int16_t x, int16_t xx, int16_t y,
                         int16_t yy, int32_t window, int32_t tileCurrent, int32_t videoDevice,
                         int32_t message, void* frameP, void* frameQ);
