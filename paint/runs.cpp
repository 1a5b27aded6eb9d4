/*
 * Runs automatic painting on one frame or a range of frames, parks the canvas pictures around
 * playback, postpones rebuilds of the brush-preparation buffers and repaints the grid and guide
 * overlay. Both automatic runs start the flow with p_autoPaintStart and then drive the brush loop
 * through PaintCanvasNow for as long as autoPaintRunning stays 1. They work on shared globals such
 * as the pointer position, PaintShow and the frame number, and put back what they borrow before
 * they finish.
 */
#include "paint/runs.h"

#include <algorithm>
#include <cstring>

#include "base/clock.h"
#include "base/message.h"
#include "desktop/play.h"
#include "paint/brushes.h"
#include "paint/buffers.h"
#include "paint/canvas.h"
#include "paint/canvas_loop.h"
#include "paint/correct.h"
#include "paint/cursor.h"
#include "paint/display.h"
#include "paint/entry.h"
#include "paint/flows.h"
#include "paint/frame_load.h"
#include "paint/geometry_mode.h"
#include "paint/grid.h"
#include "paint/handles.h"
#include "paint/modes.h"
#include "paint/paint.h"
#include "paint/parked.h"
#include "paint/prepare.h"
#include "paint/result_clips.h"
#include "paint/roll.h"
#include "paint/save_buffers.h"
#include "paint/show.h"
#include "paint/stroke.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/menu_draw.h"
#include "shell/menu_window.h"
#include "shell/pointer.h"
#include "shell/viewer.h"
#include "zevezazave/frameGeometry.h"

int32_t PaintDelayPrepare = 1;
int32_t PaintWait = 0;
int32_t PaintPlayOn = 0;
int32_t PaintPreparePending = 0;
int32_t PaintSpacing = 1;
NumericRecord PaintAutoWriteOn = {{1}, {1}, {90000}, 1};
NumericRecord PaintGridXRes = {{20}, {1}, {200}, 1}, PaintGridYRes = {{10}, {1}, {100}, 1};
int32_t PaintAutoPlayBackward = 0, PaintAutoPlayByStroke = 0;

// Marking twice is the same as marking once, so a series of setting changes costs a single
// rebuild.
void PaintPrepareOrDefer() {
  if (!GraphicsRGB && PaintDelayPrepare) PaintPreparePending = 1;
  else PrepareBuffers();
}

void PaintPrepareNow() {
  PrepareBuffers();
  PaintPreparePending = 0;
}

void PaintPrepareIfPending() {
  if (PaintMenu != 0 || PaintPreparePending != 1) return;
  // The indicator is raised and drawn before the rebuild starts, because the rebuild holds up the
  // menu until it is done.
  PaintWait = 1;
  MenuUpdate(&PaintWait, 1);
  PrepareBuffers();
  PaintPreparePending = 0;
  PaintWait = 0;
  MenuDisplay();
}

void PaintSetSpacing() {
  PointerFlowSetSpacing(PaintSpacing);
  PaintSetRate(0);
}

void PaintSpacingOff() {
  PointerFlowSetSpacing(0);
  PaintSetRate(0);
}

float PaintAutoWriteOnFraction(int32_t writeOn, int32_t i, int32_t backward) {
  // At least 1, so there is no division by zero. With a write-on count of 4, frames 0 to 3 give
  // 0.25, 0.5, 0.75, 1 forward and 1, 0.75, 0.5, 0.25 backward; later frames stay at 1 or 0.
  const float w = float(std::max(writeOn, 1));
  const float f = backward == 1 ? (w - float(i)) / w : (float(i) + 1.0f) / w;
  return std::clamp(f, 0.0f, 1.0f);
}

namespace {

// A refused run: the message for a second.
void refuse(int message) {
  MessageDisplay(message);
  PaintCanvasNap(100);
}

// The brush loop for as long as the automatic flow runs.
void paintWhileRunning() {
  while (autoPaintRunning == 1) PaintCanvasNow();
}

}  // namespace

void PaintAutoPaint() {
  if (PaintMenu != 0) return;
  const bool user = PaintAutoType == 2;
  if (user && PaintAutoUser == 1 && !autoPaintStrokes) {
    refuse(PaintMessageAutoNoStrokes);
    return;
  }
  const bool recording = user && PaintAutoUser == 0;
  const int16_t cursor = CursorCurrent;
  if (!recording) CursorChange(0);
  const int16_t x = PointerX, y = PointerY;
  autoPaintInteractive = 1;
  // Paint still only on the screen is read back first, so that the undo copy taken below holds the
  // current picture.
  PaintSaveBuffers();
  if (!recording) PointerWaitOff();

  int32_t* modified = nullptr;
  if (MaskMode == 1 || MaskMode == 0 || MaskMode == 2) {
    const bool mask = MaskMode == 1;
    uint8_t* buffer = mask ? PaintMask : PaintDestination;
    uint8_t* undo = mask ? PaintUndoMaskSave : PaintUndoSave;
    modified = mask ? &MaskModified : &CanvasModified;
    // A recording paints nothing that stays, and painting not yet stored stays unstored.
    const int32_t wasModified = *modified;
    std::memcpy(undo, buffer, size_t(uint32_t(FrameBufferSize)));
    p_autoPaintStart(0, 1.0f, 0);
    while (autoPaintRunning == 1) {
      PaintCanvasNow();
      if (recording) {
        // Tested again because PaintCanvasNow may just have ended the flow, and waiting for the
        // pointer is then not wanted.
        if (autoPaintRunning == 1) PointerWaitOn();
      } else if (PointerRead()) {
        while (PointerRead()) PointerIdle();
        p_autoPaintStop();
      } else {
        // Playback leaves the pointer where the user had it, so the position is put back after
        // each pass.
        PointerX = x, PointerY = y;
      }
    }
    if (recording) {
      // Recording paints nothing that stays: the canvas goes back as it was.
      std::memcpy(buffer, undo, size_t(uint32_t(FrameBufferSize)));
      // The restored memory picture must also replace the one on the screen: it is drawn into the
      // back buffer and swapped in. ScreenModified is cleared so that the next save does not read
      // the discarded paint back.
      p_backbufferActive();
      scrmask(PaintImageBufferX, PaintImageBufferXX, PaintImageBufferY, PaintImageBufferYY);
      PaintDisplayCanvas();
      swapbuffers();
      p_frontbufferActive();
      ScreenModified = 0;
      *modified = wasModified;
    } else {
      *modified = 1;
    }
  }
  if (!recording) {
    PointerSetX(x);
    PointerSetY(y);
  }
  PaintPrepareNow();
  if (recording) {
    PaintAutoUser = 1;
    MenuDisplay();
  } else {
    CursorChange(cursor);
  }
}

void PaintAutoProcess() {
  if (PaintMenu != 0) return;
  PaintSaveCurrentFrame();
  if (PaintAutoType == 2) {
    if (PaintAutoUser == 1 && !autoPaintStrokes) return refuse(PaintMessageAutoNoStrokes);
    if (PaintAutoUser == 0) return refuse(PaintMessageAutoNoRecordRun);
    if (PaintAutoPlayOffset == 1) return refuse(PaintMessageAutoNoOffsetRun);
  }
  autoPaintInteractive = 0;
  // Show is off while the frames are painted and comes back however the run ends.
  struct KeptShow {
    int32_t show = PaintShow;
    ~KeptShow() { PaintShow = show; }
  } kept;
  PaintShow = 0;
  const int16_t x = PointerX, y = PointerY;
  // Both ends count: frames 5 to 10 are 6 frames.
  const int32_t count = PaintFramesNumeric.Value - PaintFrameNumeric.Value + 1;
  ProcessTimer timer{};
  ProcessTimerStart(&timer, count);
  PointerWaitOff();
  for (int32_t i = 0; PaintFrameNumeric.Value <= PaintFramesNumeric.Value; ++i) {
    p_loadFramesCorrected();
    p_backbufferActive();
    PaintDisplayCanvas();
    if (GraphicsRGB) {
      readsource(SRC_FRONT);
      rectcopy(PaintImageBufferX, PaintImageBufferY, PaintImageBufferXX, PaintImageBufferYY, PaintImageBufferX,
               PaintImageBufferY);
    }
    p_frontbufferActive();
    PaintPrepareNow();
    const float f = PaintAutoWriteOnFraction(PaintAutoWriteOn.Value, i, PaintAutoPlayBackward);
    if (PaintAutoPlayByStroke == 1 && PaintAutoType == 2) {
      // One pass per recorded stroke, each alone in the list while it plays.
      PaintStroke* head = autoPaintStrokes;
      for (PaintStroke* s = head; s;) {
        // Both links are kept aside before they are cut. They go back only after the flow has
        // stopped, and the list head after the last stroke; otherwise the rest of the recording
        // would be lost.
        PaintStroke *next = s->next, *previous = s->previous;
        s->next = s->previous = nullptr;
        autoPaintStrokes = s;
        p_autoPaintStart(0, f, 1);
        paintWhileRunning();
        s->next = next, s->previous = previous;
        s = next;
      }
      autoPaintStrokes = head;
    } else {
      p_autoPaintStart(0, f, 1);
      paintWhileRunning();
    }
    // Stored before the frame number moves on, so the painted picture goes to its own frame.
    PaintSaveCurrentFrame();
    ++PaintFrameNumeric.Value;
    if (PaintFrameNumeric.Value <= PaintFramesNumeric.Value) MenuUpdate(&PaintFrameNumeric, 1);
    ProcessTime(&timer);
    MessageDisplay(PaintMessageAutoProgress, count, i + 1, timer.minutesLeft, timer.secondsLeft);
    // Read only after the frame is painted and stored, so a press does not leave a frame half
    // done.
    if (PointerRead()) break;
  }
  // A full run leaves the number one past the end: with 10 frames it stands at 11 and goes back to
  // 10. After a press it stays on the next unpainted frame.
  if (PaintFrameNumeric.Value > PaintFramesNumeric.Value) PaintFrameNumeric.Value = PaintFramesNumeric.Value;
  // Put back ahead of the destructor, so that the reload and rebuild below already work with the
  // user's setting.
  PaintShow = kept.show;
  p_loadFramesCorrected();
  PointerSetX(x);
  PointerSetY(y);
  PaintPrepareNow();
}

void PaintAutoUserPlay() { PaintAutoUser = 1; }
void PaintAutoUserRecord() { PaintAutoUser = 0; }

void PaintPlay() {
  const int16_t cursor = CursorCurrent;
  CursorChange(0);
  // The stored frame and the player show the picture unrolled, without grid or guides.
  PaintResetRollFrame();
  PaintSaveCurrentFrame();
  p_paintClearOverlay();
  PaintShow = 0;
  if (MaskMode == 1) MaskMode = 0;
  if (PaintSaveInMemory == 1) WriteSave(PaintSave);
  if (PaintMaskInMemory == 1) WriteMask(PaintMask);
  if (PaintMaskSaveInMemory == 1) WriteMaskSave(PaintMaskSave);
  // PaintPlayEnd is handed over as the callback that reads the parked pictures back and sets the
  // cursor function again.
  PlayDestination(PaintPlayEnd, 0);
  PaintWindowCloseAll();
  if (CursorCurrent != cursor) CursorChange(cursor);
  CursorFunction = nullptr;
}

void PaintPlayEnd() {
  const int16_t cursor = CursorCurrent;
  CursorChange(0);
  MessageDisplay(PaintMessageEnter);
  // PaintGID is -1 while the canvas window is closed. Opening it is followed by selecting the main
  // window again, which the menus draw in.
  if (!GraphicsRGB && PaintGID == -1) {
    Window_openRGB(PaintFrameBufferX, PaintFrameBufferXX, PaintFrameBufferY, PaintFrameBufferYY, ViewingGetBackColor(),
                   &PaintGID, 0);
    Window_winset(WindowGID, 0, 0);
  }
  CursorFunction = PaintCursorFunction;
  ReadSave(PaintSave);
  ReadMaskSave(PaintMaskSave);
  ReadMask(PaintMask);
  p_loadFramesCorrected();
  // Only page 0 needs the preparation buffers; pages 1 and 2 get their geometry drawn again
  // instead.
  if (PaintMenu == 0) PaintPrepareNow();
  else if (PaintMenu == 1 || PaintMenu == 2) p_displayGeometry(p_geometryRegenMode(), 0, 0, 1);
  if (CursorCurrent != cursor) CursorChange(cursor);
}

void PaintRedrawOverlay() {
  if (PaintMenu == 3) return;
  if (!GraphicsRGB) Window_winset(PaintGID, 0, 0);
  // The caller's screen mask is kept, since PaintGraphicsFrameMask replaces it, and is set again
  // after the overlay is drawn.
  Screencoord left, right, bottom, top;
  getscrmask(&left, &right, &bottom, &top);
  RemovePaintCursor();
  PaintGraphicsFrameMask();
  // Clearing and drawing go to the pop-up planes until NORMALDRAW is selected again, so the
  // picture below is not touched.
  drawmode(PUPDRAW);
  color(0);
  clear();
  color(1);
  p_displayGuide();
  color(3);
  p_displayGrid();
  drawmode(NORMALDRAW);
  scrmask(left, right, bottom, top);
  DrawPaintCursor();
  if (!GraphicsRGB) Window_winset(WindowGID, 0, 0);
}

void PaintGridLockType() {
  p_setGridLockType(paintGridLockType);
  p_setGridOn(paintGridLockType > 0);
  PaintRedrawOverlay();
}

void PaintGuideTypeAction() {
  p_setGuideType(PaintGuideType);
  PaintRedrawOverlay();
}

namespace {

void gridResolution(int32_t code) {
  if (!GraphicsRGB) Window_winset(PaintGID, 0, 0);
  // The grid is switched on whatever the lock type, so that it can be drawn and erased here. The
  // erase must come before p_setGridXYRes, while the old resolution still tells where the old
  // lines are.
  p_setGridOn(1);
  p_drawGrid();
  p_undrawGrid();
  p_setGridXYRes(PaintGridXRes.Value, PaintGridYRes.Value);
  // Codes 2 and 3 close the keypad: the grid is not left drawn.
  if (code != 2 && code != 3) p_drawGrid();
  p_setGridOn(paintGridLockType > 0);
  if (!GraphicsRGB) Window_winset(WindowGID, 0, 0);
}

}  // namespace

void PaintGridXResAction(int32_t code) { gridResolution(code); }
void PaintGridYResAction(int32_t code) { gridResolution(code); }
