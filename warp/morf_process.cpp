// The morph process loop and its clean-up.
#include "warp/morf_process.h"

#include <unistd.h>

#include <algorithm>

#include "base/clock.h"
#include "base/error.h"
#include "base/message.h"
#include "ddr/ddr_process.h"
#include "desktop/desktop.h"
#include "effects/module.h"
#include "frames/memory.h"
#include "model/clip_desktop.h"
#include "platform/process/process.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/viewer.h"
#include "warp/morf.h"
#include "warp/morf_render.h"
#include "warp/morf_texture.h"
#include "zevezazave/frameGeometry.h"

namespace {

ProcessTimer timer;
// The clip this run made, null until its first frame is rendered.
ClipStruct* made = nullptr;

int32_t& Frame() { return MorfFrameNumeric.Value; }
int32_t Frames() { return MorfFramesNumeric.Value; }

}  // namespace

void MorfProcess() {
  const int32_t total = Frames() - Frame() + 1;
  int32_t done = 0;
  made = nullptr;
  PointerWaitOff();
  CursorChange(0);
  ProcessTimerStart(&timer, total);
  MorfRendering = 1;
  MorfTexDefine(MorfTextureXResNumeric.Max, MorfTextureYResNumeric.Max);
  MorfTexCacheInit(FrameM, MorfTexParam.Width * MorfTexParam.Height * 4);
  // Every way out ends the run: a press, a clip that cannot be made, and a full store, whose
  // error comes from inside the allocator (the program's no-frame handler).
  try {
    while (Frame() <= Frames()) {
      if (!MorfRenderFrame(FrameD, FrameL)) Error(ErrorMorfInterrupted);
      if (made == nullptr) {
        made = ReelAllocateClip(DestinationReel, 0, DestinationClip);
        DdrProcessBegin();
      }
      if (made == nullptr) Error(ErrorMorfStoreFull);
      // The frame is taken before its entry is added, so that a full store leaves the clip
      // holding the frames written and no entry naming no frame. The entry names the frame at
      // once, so that a failed write leaves it in the clip, not lost behind a black entry; an
      // entry the clip cannot take gives its frame back.
      const int32_t f = clipstore::allocFreeFrame();
      if (f < 0) Error(ErrorMorfStoreFull);
      ModuleAddResultEntry(made, f);
      if (ModelNeighbours.WriteFrame != nullptr) ModelNeighbours.WriteFrame(f, FrameD);
      GraphicsScreen();
      MenuUpdate(&MorfFrameNumeric, 0);
      if (FrameBufferY < ViewingFrameBufferY) MenuDisplay();
      else ViewingDraw(1);
      DdrProcessRecordFrame(FrameD, Frame() - 1);
      ProcessTime(&timer);
      ++done;
      MessageDisplay(MessageMorfProcess, total, done, timer.minutesLeft, timer.secondsLeft);
      if (PointerRead()) Error(ErrorMorfInterrupted);
      if (!GraphicsRGB) sginap(sysconf(_SC_CLK_TCK) / 2);
      ++Frame();
    }
  } catch (...) {
    MorfProcessEnd();
    throw;
  }
  MorfProcessEnd();
}

void MorfProcessEnd() {
  if (Frames() < Frame()) Frame() = Frames();
  MorfRendering = 0;
  // The run's textures are of the render layout: the interactive ones are made afresh.
  if (MorfCurrent != nullptr) std::fill(MorfCurrent->TextureValid, MorfCurrent->TextureValid + 4, 0);
  MorfTexReset();
  ReelCenterClip(DestinationReel, DestinationClip, 0);
  DdrProcessEnd(0, made != nullptr ? made->Frames : 0);
  made = nullptr;
  CursorChange(1);
  MorfGotoFrame(float(Frame()));
  MorfLoadInputs();
  MorfUpdateMenus();
}
