/*
 * Rolls the paint canvases with wrap-around and keeps the wanted roll apart from the roll already
 * in the pixels. Dragging a control or the pen draws a rolled copy of the picture and leaves the
 * memory canvases alone; the release rolls them by the difference and records the new applied
 * roll. The undo copies and the modified flags are then brought up to date. IP_Buffer and
 * PaintTmp2 serve as working space for both previews and real rolls, so neither keeps its content
 * across a call.
 */
#include "paint/roll.h"

#include <cstdio>
#include <cstring>

#include "imgproc/ip_buffer.h"
#include "paint/buffers.h"
#include "paint/canvas.h"
#include "paint/display.h"
#include "paint/entry.h"
#include "paint/modes.h"
#include "paint/save_buffers.h"
#include "paint/show.h"
#include "paint/undo.h"
#include "paint/zoom.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"

NumericRecord PaintRollXNumeric = {{0}, {-500}, {500}, 1};
NumericRecord PaintRollYNumeric = {{0}, {-500}, {500}, 1};
NumericRecord PaintShiftXNumeric = {{0}, {-500}, {500}, 1};
NumericRecord PaintShiftYNumeric = {{0}, {-500}, {500}, 1};
// What the canvases already contain. Code that rolls them must update these too, because the next
// roll is worked out as wanted minus applied.
int32_t PaintRollAppliedX = 0, PaintRollAppliedY = 0;
int32_t PaintRollMaskStale = 1;

namespace {

int32_t tile() { return TileCurrent & 0xFFFF; }

void copyFrame(void* to, const void* from) { std::memcpy(to, from, size_t(FrameBufferSize)); }

// The columns of every row rotated right by dx (0 < dx < w).
void rollColumns(const uint8_t* source, uint8_t* target, size_t w, size_t h, size_t dx) {
  const size_t row = w * 4, right = dx * 4;
  for (size_t y = 0; y < h; ++y) {
    const uint8_t* s = source + y * row;
    uint8_t* t = target + y * row;
    std::memcpy(t + right, s, row - right);
    std::memcpy(t, s + row - right, right);
  }
}

// The rows rotated up by dy (0 < dy < h).
void rollRows(const uint8_t* source, uint8_t* target, size_t w, size_t h, size_t dy) {
  const size_t row = w * 4;
  std::memcpy(target + dy * row, source, (h - dy) * row);
  std::memcpy(target, source + (h - dy) * row, dy * row);
}

// The three memory canvases rolled by (dx, dy) through IP_Buffer.
void rollCanvases(int32_t dx, int32_t dy) {
  auto* ip = static_cast<uint8_t*>(IP_Buffer);
  for (uint8_t* canvas : {PaintMask, PaintDestination, PaintMaskSource}) {
    if (!canvas) continue;
    // A result of 0 means that the canvas would not change, so the copy back is skipped.
    if (PaintRollImage(canvas, ip, PaintTmp2, dx, dy)) copyFrame(canvas, ip);
  }
}

// After the memory canvases moved: the views and the undo copies follow them.
void canvasesRolled() {
  if (!GraphicsRGB) DisplayDestMaskModified = 1;
  // The undo copies take the rolled picture and mask; otherwise an undo would bring back pixels at
  // their old positions.
  copyFrame(PaintUndoSave, PaintDestination);
  copyFrame(PaintUndoMaskSave, PaintMask);
  CanvasModified = 1;
  MaskModified = 1;
}

void rebuildDestMask() {
  PaintMakeDestMaskBuffer(PaintDestination, PaintDestMaskBuffer, PaintMask, MaskColor, 3);
}

// The image a roll preview shows: the picture, or in mask drawing the picture with its mask.
const uint8_t* previewImage() { return MaskMode == 1 ? PaintDestMaskBuffer : PaintDestination; }

// The preview image rolled by (dx, dy) drawn on the canvas and shown.
void showRolled(int32_t dx, int32_t dy) {
  PaintRollImage(previewImage(), static_cast<uint8_t*>(IP_Buffer), PaintTmp2, dx, dy);
  PaintDisplayBuffer(IP_Buffer, tile(), 32, 0, 1);
  if (GraphicsRGB) swapbuffers();
}

void rollControl(int32_t reason, NumericRecord& control, int32_t& applied, bool xAxis) {
  SaveBuffersMaskMode = MaskMode;
  PaintSaveBuffers();
  if (reason == 0) return;
  // The canvases already hold the applied roll, so only the difference is moved: with 30 applied
  // and 50 wanted, the roll is 20. The other axis keeps what it has.
  const int32_t delta = control.Value - applied;
  const int32_t dx = xAxis ? delta : 0, dy = xAxis ? 0 : delta;
  if (reason == 2 || reason == 3) {
    rollCanvases(dx, dy);
    applied = control.Value;
    canvasesRolled();
    PaintRollMaskStale = 1;
    return;
  }
  p_backbufferActive();
  // The picture does not change during a drag, so the masked view is rebuilt for the first preview
  // and reused for the following ones.
  if (MaskMode == 1 && PaintRollMaskStale) {
    rebuildDestMask();
    if (GraphicsRGB && Tiles) {
      MenuDisplay();
      p_backbufferActive();
    }
  }
  showRolled(dx, dy);
  PaintRollMaskStale = 0;
}

void shiftControl(int32_t reason, const NumericRecord& control) {
  if (reason == 2 || reason == 3)
    std::printf("end %d\n", control.Value);
  else
    std::printf("%d\n", control.Value);
}

}  // namespace

int32_t PaintRollImage(const uint8_t* source, uint8_t* target, uint8_t* scratch, int32_t dx, int32_t dy) {
  const int32_t w = FrameWidth, h = FrameHeight;
  if (w <= 0 || h <= 0 || !source || !target) return 0;
  // The remainder keeps its sign, so a negative roll is turned into the matching positive one
  // below: with w = 720, dx = -1 becomes 719. A roll of exactly w becomes 0 and counts as no move.
  dx %= w;
  dy %= h;
  // Both moves need the scratch image between them; without one only the copy is made.
  if (dx && dy && !scratch) dx = dy = 0;
  if (!dx && !dy) {
    copyFrame(target, source);
    return 0;
  }
  const size_t sw = size_t(w), sh = size_t(h);
  // Columns go straight to the target unless rows follow; then they go to the scratch image, which
  // the row step reads.
  if (dx) rollColumns(source, dy ? scratch : target, sw, sh, size_t(dx < 0 ? dx + w : dx));
  if (dy) rollRows(dx ? scratch : source, target, sw, sh, size_t(dy < 0 ? dy + h : dy));
  return 1;
}

void PaintRollX(int32_t reason) { rollControl(reason, PaintRollXNumeric, PaintRollAppliedX, true); }
void PaintRollY(int32_t reason) { rollControl(reason, PaintRollYNumeric, PaintRollAppliedY, false); }
void PaintShiftX(int32_t reason) { shiftControl(reason, PaintShiftXNumeric); }
void PaintShiftY(int32_t reason) { shiftControl(reason, PaintShiftYNumeric); }

void PaintRollInteractive() {
  SaveBuffersMaskMode = MaskMode;
  PaintSaveBuffers();
  if (MaskMode == 1) {
    rebuildDestMask();
    if (GraphicsRGB && Tiles) MenuDisplay();
  }
  PaintGraphicsFrameMask();
  wmpack(0xFFFFFF);
  p_backbufferActive();
  int16_t x = PointerX, y = PointerY;
  bool moved = false;
  while (PointerRead()) {
    if (PointerX != x || PointerY != y) {
      // Adds the pen's movement since the last reading, so the roll continues from the value the
      // control already had.
      PaintRollXNumeric.Value += PointerX - x;
      PaintRollYNumeric.Value += PointerY - y;
      x = PointerX, y = PointerY;
      moved = true;
      // Each preview starts again from the unrolled memory canvas, so the steps do not add up on
      // the screen.
      showRolled(PaintRollXNumeric.Value - PaintRollAppliedX, PaintRollYNumeric.Value - PaintRollAppliedY);
      MenuUpdate(&PaintRollXNumeric, 1);
      MenuUpdate(&PaintRollYNumeric, 1);
    }
    PointerIdle();
  }
  // A pen lifted without moving leaves the canvases, the undo copies and the modified flags as
  // they were.
  if (!moved) return;
  const int16_t cursor = CursorCurrent;
  CursorChange(0);
  rollCanvases(PaintRollXNumeric.Value - PaintRollAppliedX, PaintRollYNumeric.Value - PaintRollAppliedY);
  PaintRollAppliedX = PaintRollXNumeric.Value;
  PaintRollAppliedY = PaintRollYNumeric.Value;
  canvasesRolled();
  PaintRollMaskStale = 1;
  if (PaintShow == 1) MenuDisplay();
  CursorChange(cursor);
}

void PaintResetRollFrame() {
  if (!PaintRollAppliedX && !PaintRollAppliedY) return;
  const int16_t cursor = CursorCurrent;
  CursorChange(0);
  SaveBuffersMaskMode = MaskMode;
  if (PaintMenu != 1) PaintSaveBuffers();
  // Wrap-around loses no pixels, so the opposite roll restores the positions exactly: an applied
  // 30, -10 is taken back with -30, 10. The applied values must be cleared only after this.
  rollCanvases(-PaintRollAppliedX, -PaintRollAppliedY);
  p_backbufferActive();
  PaintDisplayCanvas();
  if (GraphicsRGB) swapbuffers();
  PaintRollAppliedX = PaintRollAppliedY = 0;
  PaintRollXNumeric.Value = PaintRollYNumeric.Value = 0;
  canvasesRolled();
  PaintRollMaskStale = 1;
  CursorChange(cursor);
}
