#include "paint/geometry_commands.h"

#include <algorithm>
#include <vector>

#include "channels/chEdit.h"
#include "channels/channel.h"
#include "paint/animation.h"
#include "paint/canvas.h"
#include "paint/controls.h"
#include "paint/correct.h"
#include "paint/display.h"
#include "paint/entry.h"
#include "paint/frame_load.h"
#include "paint/geometry.h"
#include "paint/geometry_create.h"
#include "paint/geometry_display.h"
#include "paint/geometry_mode.h"
#include "paint/geometry_settings.h"
#include "paint/modes.h"
#include "paint/paint.h"
#include "paint/palette.h"
#include "paint/paste.h"
#include "paint/paste_draw.h"
#include "paint/result_clips.h"
#include "paint/stroke_channels.h"
#include "paint/stroke_list.h"
#include "paint/stroke_shapes.h"
#include "paint/stroke_transform.h"
#include "paint/stroke_undo.h"
#include "paint/stroke_update.h"
#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/menu_draw.h"
#include "shell/menu_window.h"
#include "shell/pointer.h"

PaintStroke* savePaintGeometryStrokes = nullptr;
PaintStroke* savePaintCutPasteStrokes = nullptr;

namespace {

// The palette area's rectangle, the paste to place and the correction to draw it with.
struct AreaPlacement {
  int16_t left, right, bottom, top;
  PaintPaste* paste = nullptr;
  int32_t corrected = 0;
};

// The current paste's image for the frame before the current one; null without one.
PaintPaste* areaPaste() {
  const char* name = p_getCurrentPasteName();
  return name ? p_getPasteBySequenceName(name, PaintFrameNumeric.Value - 1) : nullptr;
}

void drawPasteAtPen(const AreaPlacement& a) {
  blendfunction(BF_SA, BF_MSA);
  const float x = PointerX, y = PointerY;
  const int32_t opacity = BrushPressureNumeric.Value;
  if (paintTextureCutPaste) p_objectDrawTexture(a.paste, x, y, 0, 0, opacity, 1.0f, 1.0f, 0.0f, 0.0f, a.corrected);
  else p_objectDrawQuad(a.paste, x, y, 0, 0, opacity, 1.0f, 1.0f, 0.0f, 0.0f, a.corrected);
  blendfunction(BF_ONE, BF_ZERO);
}

// Reads the area from the front plane into the palette picture: 24-bit rows from byte 1024,
// as many rows as the palette data holds.
void readAreaIntoPalette(const AreaPlacement& a) {
  if (!Palette) return;
  const int32_t w = a.right - a.left + 1, h = a.top - a.bottom + 1;
  const size_t row = px::rowBytes(size_t(std::max(w, 0)), 24);
  if (w < 1 || h < 1 || row == 0) return;
  const size_t room = size_t(PaletteDataBytes - PaletteColourWords * 4);
  const int32_t rows = int32_t(std::min(size_t(h), room / row));
  if (rows < 1) return;
  blendfunction(BF_ONE, BF_ZERO);
  readsource(SRC_FRONT);
  pixmode(PM_SIZE, 24);
  lrectread(a.left, a.bottom, a.right, Screencoord(a.bottom + rows - 1),
            reinterpret_cast<uint32_t*>(Palette + PaletteColourWords * 4));
  pixmode(PM_SIZE, 32);
  PaletteModified = 1;
}

bool moved() { return PointerDeltaX != 0 || PointerDeltaY != 0; }

// The canvas mask, the paste's correction, drawing limited to the area; null paste: nothing.
bool beginPlacement(AreaPlacement* a) {
  a->paste = areaPaste();
  if (!a->paste) return false;
  PaintGraphicsFrameMask();
  a->corrected = p_correctPasteBuffer(paintCorrectPasteName, a->paste);
  scrmask(a->left, a->right, a->bottom, a->top);
  wmpack(0xFFFFFFFF);
  blendfunction(BF_ONE, BF_ZERO);
  return true;
}

// Channel view, count widgets and the redraw after a list change (flags 1, 0, 1).
void listChanged() {
  p_updateGeometryAnimation();
  p_setStrokeCount();
  p_displayGeometry(p_geometryRegenMode(), 1, 0, 1);
}

// Channel view, count widgets and the canvas shown again, after a selection change.
void selectionChanged() {
  p_updateGeometryAnimation();
  p_setStrokeCount();
  PaintDisplayCanvas();
  if (GraphicsRGB) swapbuffers();
}

// Makes the stroke (or none) the only selected and the current one.
void makeCurrent(PaintStroke* stroke) {
  if (stroke) {
    p_selectCurrentStroke(paintStrokes, stroke);
    paintGeometrySelectionNumeric.Value = p_getStrokeNumber(paintStrokes, stroke, 0);
  }
  p_setCurrentTransform(stroke);
}

// Every selected stroke keyed (add 1) or unkeyed at the current frame.
void keyShapes(bool add) {
  const float frame = float(PaintFrameNumeric.Value);
  for (PaintStroke* s = paintStrokes; s; s = s->next) {
    if (s->selected != 1) continue;
    if (add) p_addShape(s, frame);
    else p_deleteShape(s, frame);
    p_evalShape(s, frame);
  }
  p_updateGeometryAnimation();
  p_displayGeometry(p_geometryRegenMode(), 1, 1, 1);
}

// The frames of the selected strokes' shape keys stepped through: the frame moves to the next
// (or previous) key of each selected stroke in turn, and the new frames are loaded.
void stepShapes(bool next) {
  if (!paintStrokes) return;
  PaintSaveCurrentFrame();
  PaintFrameNumeric.Value = p_stepShapeFrames(paintStrokes, PaintFrameNumeric.Value, next ? 1 : 0);
  // As every frame change: the buffers' setups applied to the frame loaded.
  p_loadFramesCorrected();
  PaintUpdateGeometryBuffers(0);
  MenuUpdate(&PaintFrameNumeric, 1);
}

}  // namespace

void p_deleteGeometry() {
  if (!paintStrokes) return;
  if (paintGeometryAll) {
    p_disposeAllStrokes(&paintStrokes, 1);
    p_resetStrokeNameCount();
    currentPaintStroke = nullptr;
    p_setGeometrySelectAll(0, 1);
  } else {
    if (!p_selectedStrokes(paintStrokes)) return;
    p_deleteSelectedStroke(&paintStrokes);
    makeCurrent(paintStrokes);
    p_paintUpdateMenu(currentPaintStroke);
  }
  p_setStrokeNames(paintStrokes);
  listChanged();
  geometryUndoBufferValid = 0;
}

void p_selectGeometry() {
  if (!paintStrokes) return;
  if (paintGeometryAll == 1) {
    p_selectAllUnhiddenStrokes(paintStrokes);
    p_setCurrentTransform(paintStrokes);
  } else {
    p_selectNoneStroke(paintStrokes);
    currentPaintStroke = nullptr;
  }
  listChanged();
}

void p_selectAllGeometry() {
  if (!paintStrokes) return;
  p_selectAllUnhiddenStrokes(paintStrokes);
  p_setCurrentTransform(paintStrokes);
  selectionChanged();
}

void p_selectNoneGeometry() {
  if (!paintStrokes) return;
  p_selectNoneStroke(paintStrokes);
  currentPaintStroke = nullptr;
  selectionChanged();
}

void p_hideSelectedGeometry() {
  if (!paintStrokes) return;
  p_hideSelectedStrokes(paintStrokes);
  currentPaintStroke = nullptr;
  if (paintGeometryAll) p_setGeometrySelectAll(0, 1);
  listChanged();
}

void p_hideUnselectedGeometry() {
  if (!paintStrokes) return;
  p_hideUnselectedStrokes(paintStrokes);
  listChanged();
}

void p_unhideGeometry() {
  if (!paintStrokes) return;
  p_unhideStrokes(paintStrokes);
  listChanged();
}

void p_saveGeometry() {
  if (!paintStrokes) return;
  PaintStroke** kept = paintGeometryMenu == 1 ? &savePaintGeometryStrokes : &savePaintCutPasteStrokes;
  p_disposeAllStrokes(kept, 0);
  *kept = p_copyAllStrokes(paintStrokes);
  if (paintGeometryMenu != 1) p_copyAllPasteToSave();
}

void p_restoreGeometry() {
  PaintStroke* kept = paintGeometryMenu == 1 ? savePaintGeometryStrokes : savePaintCutPasteStrokes;
  if (!kept) return;
  PaintStroke* copy = p_copyAllStrokes(kept);
  if (!paintStrokes) {
    paintStrokes = copy;
  } else {
    PaintStroke* last = p_lastStroke(paintStrokes);
    last->next = copy;
    if (copy) copy->previous = last;
  }
  if (paintGeometryMenu != 1) p_appendAllPasteFromSaveToHead();
  p_evalShape(paintStrokes, float(PaintFrameNumeric.Value));
  p_setStrokeNames(paintStrokes);
  p_updateGeometryAnimation();
  p_setStrokeCount();
  p_updateStroke(20, 0, 0, 0);
  p_clearUndoBuffer();
  geometryUndoBufferValid = 0;
}

int32_t p_stepShapeFrames(PaintStroke* list, int32_t frame, int32_t next) {
  for (PaintStroke* s = list; s; s = s->next) {
    if (s->selected != 1) continue;
    const float from = float(frame);
    // Landed on as the channels' Previous and Next Key land, within the clip's frames (a key
    // outside them would leave the frame counter outside); the shapes wrap round, so the key
    // found may lie either way.
    const float key = next ? p_nextShape(s, from) : p_previousShape(s, from);
    frame = ChKeyStepFrame(key, frame, key > from, 1, std::max(1, PaintFramesNumeric.Value));
    p_findOneStrokeBBox(s);
    if (PaintChn) ChSetSelected(PaintChn, 0);
    if (s->chShape) {
      ChSetSelected(s->chShape, 1);
      if (PaintChe) CeSetCurrentChannel(PaintChe, s->chShape);
    }
  }
  return frame;
}

void p_addGeometryShape() { keyShapes(true); }
void p_deleteGeometryShape() { keyShapes(false); }
void p_previousGeometryShape() { stepShapes(false); }
void p_nextGeometryShape() { stepShapes(true); }

void p_pasteGeometry() {
  if (!p_getCurrentPasteName()) return;
  CursorChange(25);
  PointerWaitOn();
  const int16_t x = PointerX, y = PointerY;
  if (x >= PaintImageBufferX && x <= PaintImageBufferXX && y >= PaintImageBufferY && y <= PaintImageBufferYY) {
    paintGeometryType = 6;
    p_updateScreenStroke(paintStrokes, paintGeometryDisplayType, 0, 1, nullptr, 1, 1);
    p_graphicsPaste();
  } else if (x >= PaletteLeft && x <= PaletteRight && y >= PaletteBottom && y <= PaletteTop) {
    p_graphicsPasteInArea(PaletteLeft, PaletteRight, PaletteBottom, PaletteTop);
  }
  PointerWaitOff();
}

void p_paintPasteInArea(int16_t left, int16_t right, int16_t bottom, int16_t top) {
  Window_winset(PaintPaletteGID, 0, 0);
  AreaPlacement a{left, right, bottom, top};
  const int32_t w = right - left + 1, h = top - bottom + 1;
  if (w < 1 || h < 1 || !beginPlacement(&a)) return;
  // The clean background, kept in memory; the composite is made in the z-buffer plane.
  p_zbufferActive();
  readsource(SRC_FRONT);
  rectcopy(left, bottom, right, top, left, bottom);
  std::vector<uint32_t> background(size_t(w) * size_t(h));
  lrectread(left, bottom, right, top, background.data());
  // A press without movement places the paste where it was pressed.
  bool first = true;
  while (PointerRead()) {
    PointerIdle();
    if (!first && !moved()) continue;
    first = false;
    p_zbufferActive();
    blendfunction(BF_ONE, BF_ZERO);
    lrectwrite(left, bottom, right, top, background.data());
    drawPasteAtPen(a);
    p_frontbufferActive();
    readsource(SRC_ZBUFFER);
    gsync();
    blendfunction(BF_ONE, BF_ZERO);
    rectcopy(left, bottom, right, top, left, bottom);
  }
  readAreaIntoPalette(a);
}

void p_graphicsPasteInArea(int16_t left, int16_t right, int16_t bottom, int16_t top) {
  AreaPlacement a{left, right, bottom, top};
  if (!beginPlacement(&a)) return;
  // The clean background is kept in the z-buffer plane.
  p_zbufferActive();
  readsource(SRC_FRONT);
  rectcopy(left, bottom, right, top, left, bottom);
  bool first = true;
  while (PointerRead()) {
    PointerIdle();
    if (!first && !moved()) continue;
    first = false;
    p_backbufferActive();
    blendfunction(BF_ONE, BF_ZERO);
    readsource(SRC_ZBUFFER);
    rectcopy(left, bottom, right, top, left, bottom);
    drawPasteAtPen(a);
    swapbuffers();
  }
  p_backbufferActive();
  blendfunction(BF_ONE, BF_ZERO);
  readsource(SRC_FRONT);
  rectcopy(left, bottom, right, top, left, bottom);
  readAreaIntoPalette(a);
}
