// The shared steps of the clip-to-clip menu operations.
#include "desktop/clip_render.h"

#include "base/error.h"
#include "base/message.h"
#include "shell/pointer.h"
#include "zevezazave/frameRefMap.h"
#include "frames/frames.h"

namespace {

// The progress message of the render under way and its total (message -1: none shown).
struct {
  int32_t message = -1, total = 0;
} progress;

// Ends the render without its last progress line: an error replaces it.
void endEarly(bool flushCache, ClipRenderCentre centre) {
  ClipRenderDropProgress();
  ClipRenderFinish(flushCache, centre);
}

}  // namespace

ClipStruct* ClipRenderStart() {
  // An earlier render ended by an error raised past it may have left its message here.
  progress.message = -1;
  return ReelAllocateClip(DestinationReel, 0, DestinationClip);
}

int32_t ClipRenderNewFrame() {
  const int32_t frame = allocFreeFrame();
  if (frame < 0) {
    // The store's own handler raises this error; without it the render still stops here,
    // so that no entry and no write ever names frame -1.
    endEarly(true, ClipRenderCentre::Destination);
    Error(113);
  }
  return frame;
}

ClipFrame* ClipRenderAppend(ClipStruct* result, const ClipFrame* source, int32_t no) {
  const ClipFrame copy = source ? *source : ClipFrame{};
  // The reference `no` holds was taken for this entry: an entry the clip cannot take gives it
  // back before the error goes on.
  try {
    ClipAllocateFrames(result, 1);
  } catch (...) {
    decFrameRef(no);
    throw;
  }
  ClipFrame* entry = &result->Frame[result->Frames - 1];
  if (source) *entry = copy;
  entry->No = no;
  return entry;
}

ClipFrame* ClipRenderReuse(ClipStruct* result, const ClipFrame* source) {
  return ClipRenderAppend(result, source, incFrameRef(source->No));
}

void ClipRenderProgress(ProcessTimer* timer, int32_t message, int32_t total, int32_t index) {
  ProcessTime(timer);
  progress.message = message;
  progress.total = total;
  MessageDisplay(message, total, index, timer->minutesLeft, timer->secondsLeft);
}

void ClipRenderFinish(bool flushCache, ClipRenderCentre centre) {
  if (flushCache) FrameCacheFlush();
  if (centre == ClipRenderCentre::LastClip) ReelCenterLastClip(DestinationReel);
  else ReelCenterClip(DestinationReel, DestinationClip, 0);
  // A finished run reads all its frames done.
  if (progress.message >= 0) MessageDisplay(progress.message, progress.total, progress.total, 0, 0);
  progress.message = -1;
}

void ClipRenderInterrupt(bool flushCache, ClipRenderCentre centre) {
  if (!PointerRead()) return;
  endEarly(flushCache, centre);
  Error(5);
}

void ClipRenderDropProgress() { progress.message = -1; }
