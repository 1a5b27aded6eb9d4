// The distort module's process row: every frame from the current one to the last rebuilt
// from the keys at full resolution, drawn over its front frame, read back and appended to a
// new destination clip.
#include <algorithm>

#include "base/clock.h"
#include "base/error.h"
#include "base/message.h"
#include "ddr/ddr_process.h"
#include "desktop/desktop.h"
#include "effects/module.h"
#include "model/clip_desktop.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/menu.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "warp/distort.h"

namespace {

constexpr int ErrorStoreFull = 113;          // the frame store's: no free frame
constexpr int MessageDistortProcess = 560;   // frames, frame, minutes and seconds left

ProcessTimer timer;
// The clip the run writes into.
ClipStruct* made = nullptr;

int32_t& Frame() { return DistortFrameNumeric.Value; }
int32_t Frames() { return DistortFramesNumeric.Value; }

}  // namespace

void DistortProcess() {
  const int32_t count = Frames() - Frame() + 1;
  ProcessTimerStart(&timer, std::max(count, 0));
  DdrProcessBegin();
  PointerWaitOff();
  DistortClearOverlay();
  made = nullptr;
  bool full = false;
  // The end steps of every way out: the clip shown, the current frame within the count, the
  // weights rebuilt for editing, the end reported and the shapes drawn again.
  auto finish = [] {
    CursorChange(0);
    ReelCenterClip(DestinationReel, DestinationClip, 0);
    if (Frame() > Frames()) Frame() = Frames();
    DistortWeightMode = 7;
    PostAnimSetup();
    CursorChange(1);
    DdrProcessEnd(0, made != nullptr ? made->Frames : 0);
    made = nullptr;
    DistortDrawShapes();
  };
  // A clip the destination reel cannot take raises from here: the run ends as the others do.
  try {
    made = ReelAllocateClip(DestinationReel, 0, DestinationClip);
    if (Frame() <= Frames() && !PointerRead()) {
      for (int32_t i = 1;; ++i) {
        ProcessTime(&timer);
        MessageDisplay(MessageDistortProcess, count, i, timer.minutesLeft, timer.secondsLeft);
        MenuUpdate(&DistortFrameNumeric, 0);
        Distort_Interp(1);
        DistortLoadFrames(Frame());
        DistortSetup(1);
        swapbuffers();
        if (!DistortSaveFrame()) {
          full = true;
          break;
        }
        DdrProcessRecordFrame(DistortResult, Frame() - 1);
        ++Frame();
        if (Frame() > Frames() || PointerRead()) break;
      }
    }
  } catch (...) {
    // A full store raises its error from inside the allocator (the program's no-frame
    // handler): the frames written stay in the clip, and the run ends as it does below.
    finish();
    throw;
  }
  finish();
  // The frames written stay in the clip; the frame that found the store full is not in it.
  if (full) Error(ErrorStoreFull);
}

int32_t DistortSaveFrame() {
  if (made == nullptr) return 0;
  // The frame is taken before its entry is added, so that no entry names a frame the store
  // could not give. The entry names the frame at once, so that a failed write leaves it in
  // the clip, not lost behind a black entry; an entry the clip cannot take gives its frame back.
  const int32_t no = clipstore::allocFreeFrame();
  if (no < 0) return 0;
  ModuleAddResultEntry(made, no);
  if (ModelNeighbours.WriteFrame != nullptr) ModelNeighbours.WriteFrame(no, DistortResult);
  return 1;
}
