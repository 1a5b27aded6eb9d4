// Rendering the keyer's current frame (the keyed picture drawn over the frame area and read
// back, the grey matte view) and processing a clip: every frame from the current one to the
// last keyed into a new clip on the destination reel.
#include <exception>

#include "base/clock.h"
#include "base/error.h"
#include "base/message.h"
#include "ddr/ddr_process.h"
#include "effects/module.h"
#include "frames/frames.h"
#include "keyer/keyModule.h"
#include "keyer/keyPipeline.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "shell/viewer.h"
#include "zevezazave/frameGeometry.h"
#include "zevezazave/frameRefMap.h"

namespace {
constexpr int MessageProgress = 182, ErrorInterrupted = 5;
ProcessTimer timer;

bool keyedMode(const KeyStruct* k) { return k->displayMode == 3 || k->displayMode == 5; }

void drawAndRead(int16_t tile) {
  KeyRenderTile = tile;
  KeyViewRender();
  lrectreadBuffer(KeyBuffers.result, tile, 24);
}
}  // namespace

void KeyRender() {
  KeyStruct* k = KeyCurrent;
  if (!k) return;
  KeyComputeMatte();
  if (keyedMode(k) && KeyBuffers.result) {
    KeyUpdateFront();
    // Drawn into the back buffer and read from there.
    frontbuffer(0);
    backbuffer(1);
    readsource(SRC_BACK);
    GraphicsFrameMask();
    if (Tiles) {
      for (int16_t tile = 3; tile <= 6; ++tile) drawAndRead(tile);
    } else {
      drawAndRead(0);
    }
    KeyRenderTile = 0;
    GraphicsScreenMask();
  }
  KeyDirty.viewStale = 1;
  KeyUpdateView();
}

void KeyDoProcess() {
  KeyStruct* k = KeyCurrent;
  if (!k) return;
  int32_t& frame = KeyRows.frame.Value;
  const int32_t first = frame, last = KeyRows.frames.Value;
  const int32_t count = last - first + 1;
  const int32_t cropOn = k->cropOn;
  uint8_t* const view = KeyBuffers.view;
  const bool cached = k->displayMode == 4 || k->displayMode == 6;
  PointerWaitOff();
  if (KeyIndirect) return;

  KeyNoHistogram = 1;
  ReelAllocateClip(DestinationReel, 0, DestinationClip);
  DdrProcessBegin();
  CursorChange(0);
  ProcessTimerStart(&timer, count > 0 ? count : 0);
  if (cached) FrameCacheInit(KeyBuffers.cache);
  k->cropOn = 0;
  KeyDirty.matteStale = 1;

  // What every way out puts back: the cache written, the view slot, the crop box and the
  // histogram counting, the clip shown, the inputs and the view of the current frame.
  auto finish = [&] {
    if (cached) FrameCacheFlush();
    KeyBuffers.view = view;
    ReelCenterClip(DestinationReel, DestinationClip, 0);
    DdrProcessEnd(0, DestinationClipPtr ? DestinationClipPtr->Frames : 0);
    CursorChange(1);
    k->cropOn = cropOn;
    // Processed uncropped, the mattes hold the last frame's whole matte outside the box.
    if (cropOn) KeyClearOutsideCrop();
    KeyNoHistogram = 0;
  };
  auto reload = [] {
    KeyLoadInputs();
    KeyDirty.matteStale = KeyDirty.viewStale = 1;
    KeyUpdateView();
  };
  bool finished = false;
  try {
    while (frame <= last) {
      // The frame is taken first: a full partition ends the run through the store's handler
      // with the frames written so far. The clip holds it at once, so that an error raised
      // while this frame is read, keyed or written leaves it in the clip, not lost; a clip
      // missing or unable to take the entry leaves no frame taken.
      if (!DestinationClipPtr) FramesNoFrameHandler();
      const int32_t no = allocFreeFrame();
      if (no < 0) FramesNoFrameHandler();
      ModuleAddResultEntry(no);
      if (cached) KeyBuffers.view = static_cast<uint8_t*>(FrameCache(no));
      KeySetFrame(float(frame), 1);
      KeyLoadInputs();
      KeyRender();
      if (!cached) WriteFrame(no, keyedMode(k) ? KeyBuffers.result : KeyBuffers.view);
      if (k->displayProcess) {
        MenuUpdate(&KeyRows.frame, 1);
        if (FrameBufferY < ViewingFrameBufferY) MenuDisplay();
        else ViewingDraw(1);
      }
      DdrProcessRecordFrame(KeyBuffers.result, frame - 1);
      ProcessTime(&timer);
      MessageDisplay(MessageProgress, count, frame - first + 1, timer.minutesLeft, timer.secondsLeft);
      if (PointerRead()) {
        finish();
        finished = true;
        reload();
        Error(ErrorInterrupted);
      }
      ++frame;
    }
  } catch (...) {
    if (!finished) {
      finish();
      reload();
    }
    throw;
  }
  frame = last;
  finish();
  KeyToMenus();
  reload();
}
