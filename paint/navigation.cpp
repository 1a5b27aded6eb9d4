#include "paint/geometry_mode.h"
#include "paint/navigation.h"

#include <cstring>

#include "channels/channel.h"
#include "paint/animation.h"
#include "paint/buffers.h"
#include "paint/canvas.h"
#include "paint/correct.h"
#include "paint/entry.h"
#include "paint/frame_load.h"
#include "paint/geometry.h"
#include "paint/geometry_display.h"
#include "paint/modes.h"
#include "paint/result_clips.h"
#include "paint/roll.h"
#include "paint/runs.h"
#include "paint/show.h"
#include "paint/stroke_channels.h"
#include "paint/stroke_list.h"
#include "paint/stroke_shapes.h"
#include "paint/zoom.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"

namespace {

int32_t& current() { return PaintFrameNumeric.Value; }
int32_t& frameCount() { return PaintFramesNumeric.Value; }

void redrawFrame() { MenuUpdate(&PaintFrameNumeric, 1); }
void redrawFrames() { MenuUpdate(&PaintFramesNumeric, 1); }

// Steps 4 and 5 of a frame change: the frame loaded, then on the paint page the undo copies
// taken and the canvas planes prepared.
void loadAndFinish() {
  p_loadFramesCorrected();
  if (PaintMenu == 1) {
    PaintUpdateGeometryBuffers(1);
    return;
  }
  std::memcpy(PaintUndoSave, PaintDestination, size_t(FrameBufferSize));
  std::memcpy(PaintUndoMaskSave, PaintMask, size_t(FrameBufferSize));
  PaintPrepareCanvasNow();
}

enum class Quick { Stepping, Playing, Scrubbing };

// The frame shown while the pen moves through frames: nothing stored or corrected. On the
// graphics page the strokes, the channel editor and its channels follow the frame.
void quickShow(Quick how) {
  if (PaintMenu == 1) {
    const float frame = float(current());
    if (how == Quick::Stepping) PaintLoadFrames();
    p_setGeometryFrameNumber(frame);
    if (how != Quick::Stepping && currentPaintStroke) p_paintUpdateMenu(currentPaintStroke);
    PaintAnimationSetFrame(frame, 1);
    MenuUpdate(&PaintChe, 0);
    p_evalShape(paintStrokes, frame);
    const int32_t m = how == Quick::Scrubbing || (GraphicsRGB && MaskMode == 1) ? 1 : 0;
    p_displayGeometry(paintGeometryDisplayType, m, m, 1);
    return;
  }
  p_loadDestFrame(current(), PaintDestination, 24);
  p_backbufferActive();
  PaintDisplayBuffer(PaintDestination, TileCurrent & 0xFFFF, 24, 0, 1);
  swapbuffers();
}

// The frame count raised to `frames`, the current frame's maximum following it.
void setFrameCount(int32_t frames) {
  frameCount() = frames;
  PaintFrameNumeric.Max = frames;
}

void play(bool forwards) {
  PaintResetRollFrame();
  PaintSaveCurrentFrame();
  PointerWaitOff();
  const int32_t last = frameCount();
  while (forwards ? current() < last : current() > 1) {
    current() += forwards ? 1 : -1;
    redrawFrame();
    quickShow(Quick::Playing);
    if (PointerRead()) break;
  }
  if (PaintMenu == 1) {
    if (current() < 1) current() = 1;
    if (current() > frameCount()) current() = frameCount();
  }
  loadAndFinish();
}

}  // namespace

// A roll on the canvas is taken back first: the frame is stored as painted, unrolled.
void p_paintFrameChange(int32_t target) {
  PaintResetRollFrame();
  PaintSaveCurrentFrame();
  current() = target;
  loadAndFinish();
}

void PaintFirst() { p_paintFrameChange(1); }
void PaintLast() { p_paintFrameChange(frameCount()); }

void PaintPreviousKey() {
  int32_t target = 0;
  if (ChStepToKey(PaintChn, current(), 0, 1, frameCount(), &target)) p_paintFrameChange(target);
}

// A key past the count grows the clip to reach it, up to the longest clip paint makes.
void PaintNextKey() {
  int32_t target = 0;
  if (!ChStepToKey(PaintChn, current(), 1, 1, PaintFramesMaximum, &target)) return;
  PaintResetRollFrame();
  PaintSaveCurrentFrame();
  if (target > frameCount()) {
    setFrameCount(target);
    PaintExtendDestinationClip();
  }
  current() = target;
  loadAndFinish();
  redrawFrame();
  redrawFrames();
}

void PaintStepBackward() {
  bool pressed = false;
  PaintResetRollFrame();
  do {
    PaintSaveCurrentFrame();
    if (current() >= 2) --current();
    redrawFrame();
    PointerIdle();  // a replay script's pen moves on while the button is held
    pressed = PointerRead() != 0;
    if (pressed) quickShow(Quick::Stepping);
  } while (pressed);
  loadAndFinish();
}

void PaintStepForward() {
  bool pressed = false;
  PaintResetRollFrame();
  do {
    PaintSaveCurrentFrame();
    PaintExtendDestinationClip();
    PaintExtendMaskClip();
    if (current() >= PaintFramesMaximum) break;  // the longest clip paint makes: no frame after it
    ++current();
    const bool grew = current() > frameCount();
    if (grew) {
      setFrameCount(current());
      PaintAppendDestinationFrame();
      PaintAppendMaskFrame();
    }
    redrawFrame();
    redrawFrames();
    if (grew) break;
    PointerIdle();  // a replay script's pen moves on while the button is held
    pressed = PointerRead() != 0;
    if (pressed) quickShow(Quick::Stepping);
  } while (pressed);
  loadAndFinish();
}

void PaintBackward() { play(false); }
void PaintForward() { play(true); }

// On the graphics page the strokes are evaluated at the frame loaded, and the tack's undo
// copies, which belong to the frame left, are dropped; on the paint page the canvas planes are
// prepared for it, or in colour-index graphics when the pen comes back to the canvas.
void PaintFrame(int32_t) {
  PaintSaveCurrentFrame();
  p_loadFramesCorrected();
  if (PaintMenu == 1) PaintUpdateGeometryBuffers(1);
  else PaintPrepareOrDefer();
}

void PaintFrames(int32_t stage) {
  if (stage >= 2) {
    const int32_t typed = frameCount();
    PaintResetRollFrame();
    PaintSaveCurrentFrame();  // raises a count typed below a painted current frame back to it
    if (frameCount() != typed) redrawFrames();
    p_loadFramesCorrected();
    if (PaintMenu == 1) PaintUpdateGeometryBuffers(1);
    else PaintPrepareOrDefer();
  }
  PaintFrameNumeric.Max = frameCount();
  if (current() > frameCount()) {
    current() = frameCount();
    redrawFrame();
  }
}

int32_t p_timeLineIndex(int32_t x, int32_t left, int32_t width, int32_t count) {
  if (x < left) return 0;
  if (x >= left + width) return count - 1;
  return int32_t(float(count - 1) * float(x - left) / float(width));
}

int32_t p_timeLineMarker(int32_t frame, int32_t count, int16_t left, int16_t right) {
  if (count <= 1) return 0;
  const int16_t span = int16_t(right - left - 3);
  return int32_t(float(frame - 1) / float(count - 1) * float(span));
}

void PaintTimeLine() {
  const MenuItemRecord* item = PickItem;
  // The geometry is drawn without regeneration while it follows the pen, and as it was after.
  struct KeptRegen {
    int32_t regen = paintGeometryRegen;
    ~KeptRegen() { paintGeometryRegen = regen; }
  } kept;
  if (PaintMenu == 1 && paintGeometryRegen == 1 && (paintGeometryDisplayType == 0 || paintGeometryDisplayType == 1))
    paintGeometryRegen = 0;
  PaintResetRollFrame();
  PaintSaveCurrentFrame();
  const int32_t start = current();
  while (item && PointerRead()) {
    if (!PointerDeltaX) continue;
    const int32_t frame = p_timeLineIndex(PointerX, item->ScreenX, item->Width, frameCount()) + 1;
    if (frame == current()) continue;
    current() = frame;
    quickShow(Quick::Scrubbing);
    redrawFrame();
  }
  paintGeometryRegen = kept.regen;
  if (current() == start && PaintMenu == 1) {
    PaintUpdateGeometryBuffers(1);
    return;
  }
  loadAndFinish();
}

void PaintTimeLineDisplay() {
  if (!MenuItem) return;
  const int16_t left = ButtonCanvasLeft, right = ButtonCanvasRight;
  const int32_t p = p_timeLineMarker(current(), frameCount(), left, right);
  cpack(MenuColors[MenuItem->Status == 1 ? MenuItem->ActiveColor : MenuItem->InActiveColor].Display);
  rectfs(Scoord(left + p), ButtonCanvasBottom, Scoord(left + p + 4), ButtonCanvasTop);
}
