// The shared steps of the clip-to-clip menu operations.
#include "desktop/clip_render.h"

#include "base/error.h"
#include "base/message.h"
#include "shell/pointer.h"
#include "zevezazave/frameRefMap.h"
#include "frames/frames.h"

ClipStruct* ClipRenderStart() { return ReelAllocateClip(DestinationReel, 0, DestinationClip); }

int32_t ClipRenderNewFrame() {
  const int32_t frame = allocFreeFrame();
  if (frame < 0) {
    // The store's own handler raises this error; without it the render still stops here,
    // so that no entry and no write ever names frame -1.
    ClipRenderFinish(true, ClipRenderCentre::Destination);
    Error(113);
  }
  return frame;
}

ClipFrame* ClipRenderAppend(ClipStruct* result, const ClipFrame* source, int32_t no) {
  const ClipFrame copy = source ? *source : ClipFrame{};
  ClipAllocateFrames(result, 1);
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
  MessageDisplay(message, total, index, timer->minutesLeft, timer->secondsLeft);
}

void ClipRenderFinish(bool flushCache, ClipRenderCentre centre) {
  if (flushCache) FrameCacheFlush();
  if (centre == ClipRenderCentre::LastClip) ReelCenterLastClip(DestinationReel);
  else ReelCenterClip(DestinationReel, DestinationClip, 0);
}

void ClipRenderInterrupt(bool flushCache, ClipRenderCentre centre) {
  if (!PointerRead()) return;
  ClipRenderFinish(flushCache, centre);
  Error(5);
}
