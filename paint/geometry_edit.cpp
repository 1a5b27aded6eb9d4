#include "paint/geometry_edit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/home.h"
#include "paint/buffers.h"
#include "paint/canvas.h"
#include "paint/display.h"
#include "paint/entry.h"
#include "paint/geometry.h"
#include "paint/geometry_create.h"
#include "paint/geometry_display.h"
#include "paint/geometry_mode.h"
#include "paint/geometry_settings.h"
#include "paint/grid.h"
#include "paint/handles.h"
#include "paint/paint.h"
#include "paint/paste_image.h"
#include "paint/render_stroke.h"
#include "paint/resets.h"
#include "paint/show.h"
#include "paint/stroke_args.h"
#include "paint/stroke_channels.h"
#include "paint/stroke_continuity.h"
#include "paint/stroke_list.h"
#include "paint/stroke_matrix.h"
#include "paint/stroke_params.h"
#include "paint/stroke_shapes.h"
#include "paint/stroke_transform.h"
#include "paint/stroke_undo.h"
#include "paint/zoom.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/menu_draw.h"
#include "shell/menu_window.h"
#include "shell/pointer.h"
#include "shell/tile.h"

int32_t paintGeometryAutoPolyPoint = 1;

namespace {

// The pointer modes of paintGeometryEditType handled here.
constexpr int32_t ModeEdit = 2, ModeSelect = 3, ModeCopy = 8, ModePop = 9, ModePush = 10;
constexpr int32_t PickSide = 4, TransformPickSide = 12;
constexpr float WidgetOffset = 50;
constexpr double Degrees = 180.0 / M_PI;

bool moved() { return PointerDeltaX != 0 || PointerDeltaY != 0; }

bool insideFrame(int16_t x, int16_t y) {
  return x >= PaintFrameBufferX && x <= PaintFrameBufferXX && y >= PaintFrameBufferY && y <= PaintFrameBufferYY;
}

// The pen snapped to the grid, in screen pixels; the pointer variables are left as read.
void snappedPen(float* x, float* y) {
  int16_t sx = PointerX, sy = PointerY;
  p_getGridPoint(&sx, &sy, 1);
  *x = sx, *y = sy;
}

void toCanvas(float sx, float sy, float* x, float* y) {
  p_screenToWorld(PaintZoomNumeric.Value, TilePanX, TilePanY, sx, sy, x, y);
}

// The transform widget centred on screen point (cx, cy) is stored as the canvas position of
// (cx - 50, cy - 50).
void storeWidget(PaintStroke* stroke, float cx, float cy) {
  float x, y;
  toCanvas(cx - WidgetOffset, cy - WidgetOffset, &x, &y);
  p_setOneStrokeTransformPosition(stroke, x, y);
}

void redraw(PaintStroke* list, uint8_t* canvas) {
  p_updateScreenStroke(list, paintGeometryDisplayType, 0, 1, canvas, paintGeometryPrefControlPoints,
                       paintGeometryPrefTangentPoints);
}

void showCanvas() {
  PaintDisplayCanvas();
  if (GraphicsRGB) swapbuffers();
}

// After a handle drag: the strokes regenerated when the display asks for it, else the menu.
void redisplayAfterDrag() {
  if (paintGeometryRegen != 0 || (GraphicsRGB && MaskMode == 1))
    p_displayGeometry(p_geometryRegenMode(), 0, 1, 1);
  else
    MenuDisplay();
}

void storeNumber(PaintStroke* list, PaintStroke* stroke) {
  paintGeometrySelectionNumeric.Value = p_getStrokeNumber(list, stroke, 0);
}

// Shift alone adds the stroke to the selection; otherwise it becomes the only one selected.
void selectByKey(PaintStroke* list, PaintStroke* stroke) {
  if (KeyboardCheckStatus() == EditKeyShift) stroke->selected = 1;
  else p_selectCurrentStroke(list, stroke);
}

float* floats(void* array) { return static_cast<float*>(array); }

// Whether the pen's pick region may meet anything the pick passes draw of the stroke: its
// drawn extent (the bounding box, which holds the margins of wires, brushes and shadows) and
// every handle, on the screen. A stroke whose box cannot be measured is always tried. The test
// spares the full drawing of the strokes far from the pen.
bool mayLieUnderPen(PaintStroke* s) {
  if (!s->data_points || s->pointCount < 1 || s->data_points_type != 0 || s->data_points_size < 2) return true;
  if (!(s->bbox[0] <= s->bbox[2] && s->bbox[1] <= s->bbox[3])) return true;
  float matrix[9], box[4];
  p_genMatrix(s, matrix);
  p_strokeScreenBox(s, matrix, box);
  float x0 = box[0], y0 = box[1], x1 = box[2], y1 = box[3];
  auto cover = [&](float x, float y) {
    p_transformPoint(matrix, &x, &y, 1);
    float sx, sy;
    p_worldToScreen(PaintZoomNumeric.Value, TilePanX, TilePanY, &sx, &sy, x, y);
    x0 = std::min(x0, sx), y0 = std::min(y0, sy), x1 = std::max(x1, sx), y1 = std::max(y1, sy);
  };
  const int32_t n = s->pointCount, size = s->data_points_size;
  for (void* array : {s->data_points, s->left_tangent_data_points, s->right_tangent_data_points}) {
    const float* p = static_cast<const float*>(array);
    for (int32_t i = 0; p && i < n; ++i) cover(p[i * size], p[i * size + 1]);
  }
  float x, y;
  p_getTransCXY(s, &x, &y);
  cover(x, y);
  if (s->gradient_type != 0) {
    p_getGradientStart(s, &x, &y);
    cover(x, y);
    p_getGradientEnd(s, &x, &y);
    cover(x, y);
  }
  // Handles reach 5 pixels, the region 2 each way of the pen; a few pixels spare.
  constexpr float Reach = 5 + PickSide / 2 + 4;
  int32_t ox = 0, oy = 0;
  getorigin(&ox, &oy);
  const float px = float(getvaluator(MOUSEX) - ox), py = float(getvaluator(MOUSEY) - oy);
  return px >= x0 - Reach && px <= x1 + Reach && py >= y0 - Reach && py <= y1 + Reach;
}

// Picking into the buffer in the paint projection, limited to the paint frame; in RGB graphics
// the viewport reaches 200 pixels beyond the left and bottom edges, as the projection does.
void startPick(short* buffer) {
  const Screencoord left = GraphicsRGB ? -200 : 0, bottom = GraphicsRGB ? -200 : 0;
  viewport(left, Screencoord(GraphicsMaxX), bottom, Screencoord(GraphicsMaxY));
  pick(buffer, GeometryPickBufferSize);
  p_setOrtho(0, 0);
  scrmask(Screencoord(PaintFrameBufferX), Screencoord(PaintFrameBufferXX), Screencoord(PaintFrameBufferY),
          Screencoord(PaintFrameBufferYY));
}

// One pick pass over the list's stroke: its body (unless handlesOnly) and its handles. The hit
// count of endpick; the records are in `buffer`.
int32_t pickPass(PaintStroke* stroke, short* buffer, int32_t drawMode, bool handlesOnly) {
  startPick(buffer);
  if (!handlesOnly && stroke->type != 3) {
    float x0 = 10000, y0 = 10000, x1 = -10000, y1 = -10000;
    p_paintDrawStroke(stroke, &x0, &y0, &x1, &y1, drawMode == 1 ? 1 : 0, PaintTmp2, PaintTmp2);
  }
  p_paintDrawStrokePoints(stroke, 0);
  p_paintDrawStrokeTangentPoints(stroke);
  p_paintDrawGradientVctPoints(stroke);
  return endpick(buffer);
}

// The last name of the first hit record, when it has one that fits the buffer.
bool firstRecordName(const short* buffer, int32_t* name) {
  const int32_t k = buffer[0];
  if (k >= GeometryPickBufferSize) {
    std::printf("pickStroke: pick index %d out of range %d\n", k, GeometryPickBufferSize);
    return false;
  }
  if (k < 1) return false;
  *name = buffer[k];
  return true;
}

// The Cancel state: this stroke's alone.
void saveForCancel(PaintStroke* list, PaintStroke* stroke) {
  p_clearSaveStrokeState(list);
  p_saveStrokeState(stroke);
}

// Writes one setting into every selected stroke.
void applyToSelected(PaintStroke* list, PaintStrokeArgs& args, int32_t code) {
  args.code = code;
  p_updateStrokeArgs(1, list, &args);
}

// The pointer's angle about (cx, cy) in degrees, -180 to 180.
float angleAbout(float cx, float cy, float x, float y) { return float(std::atan2(y - cy, x - cx) * Degrees); }

// The turn from a0 to a, across the seam at +-180 the short way.
float rotationStep(float a0, float a) {
  if (a0 >= 25 && a0 <= 180 && a >= -180 && a <= -25) return a + 360 - a0;
  if (a >= 25 && a <= 180 && a0 >= -180 && a0 <= -25) return a - (360 + a0);
  return a - a0;
}

}  // namespace

PaintStroke* p_pickGeometryStroke(PaintStroke* list, int32_t* hit, int32_t* name, int32_t drawMode,
                                  int32_t wantName) {
  Window_winset(PaintGID, 0, 0);
  paintGeometryPick = 1;
  pushviewport();
  pushmatrix();
  if (hit) *hit = 0;
  picksize(PickSide, PickSide);
  initnames();
  short buffer[GeometryPickBufferSize] = {};
  PaintStroke* found = nullptr;
  for (PaintStroke* s = list; s && !found; s = s->next) {
    if (s->hide || !mayLieUnderPen(s)) continue;
    if (pickPass(s, buffer, drawMode, false) == 0) continue;
    if (!wantName) {
      found = s;
      break;
    }
    if (pickPass(s, buffer, drawMode, true) == 0) continue;
    int32_t picked = 0;
    if (firstRecordName(buffer, &picked)) {
      if (name) *name = picked;
      if (hit) *hit = 1;
    }
    found = s;
  }
  popviewport();
  popmatrix();
  paintGeometryPick = 0;
  Window_winset(WindowGID, 0, 0);
  return found;
}

int32_t p_pickGeometryTransform(float cx, float cy, PaintStroke* stroke, int32_t* name) {
  if (!stroke) return 0;
  paintGeometryPick = 1;
  pushviewport();
  pushmatrix();
  picksize(TransformPickSide, TransformPickSide);
  initnames();
  short buffer[GeometryPickBufferSize] = {};
  startPick(buffer);
  p_paintDrawTransform(cx, cy, stroke);
  const int32_t hits = endpick(buffer);
  PaintGraphicsFrameMask();
  popviewport();
  popmatrix();
  paintGeometryPick = 0;
  const int32_t k = buffer[0];
  if (hits == 0 || k < 1 || k >= GeometryPickBufferSize) return 0;
  if (name) *name = buffer[k];
  return 1;
}

void p_modifyOneGeometry(PaintStroke** list, int32_t mode) {
  if (!list || !*list || !PointerRead()) {
    PointerWaitOff();
    return;
  }
  CursorChange(25);
  if (mode == ModeEdit) {
    p_editGeometryPress(*list);
    return;
  }
  int32_t hit = 0, name = 0;
  PaintStroke* s = p_pickGeometryStroke(*list, &hit, &name, 2, 0);
  if (!s) return;
  currentPaintStroke = s;
  switch (mode) {
    case ModeSelect: {
      s->selected = s->selected ? 0 : 1;
      currentShowPoint = 4;
      PaintStroke* shown = s;
      if (s->selected) storeNumber(*list, s);
      else shown = p_getFirstSelectedStroke(*list, -1, 1);
      p_setCurrentTransform(shown);
      currentPaintStroke = shown;
      p_paintUpdateMenu(shown);
      showCanvas();
      p_updateGeometryAnimation();
      break;
    }
    case ModeCopy: {
      PaintStroke* copy = p_copyOneStroke(list, s);
      if (copy) {
        p_setStrokeCount();
        p_setStrokeNames(paintStrokes);
        p_dragGeometryStroke(*list, copy);
        p_selectCurrentStroke(*list, copy);
        storeNumber(*list, copy);
        float cx, cy;
        p_getTransCXY(copy, &cx, &cy);
        p_setOneStrokeTransformPosition(copy, cx, cy);
        p_setCurrentTransform(copy);
        p_paintUpdateMenu(copy);
        p_clearUndoBuffer();
        geometryUndoBufferValid = 0;
      }
      p_updateGeometryAnimation();
      p_displayGeometry(p_geometryRegenMode(), 1, 1, 1);
      break;
    }
    case ModePush:
    case ModePop:
      if (mode == ModePush) p_pushStroke(list, s);
      else p_popStroke(list, s);
      p_selectCurrentStroke(*list, s);
      storeNumber(*list, s);
      p_setCurrentTransform(s);
      p_paintUpdateMenu(s);
      p_updateGeometryAnimation();
      p_displayGeometry(p_geometryRegenMode(), 1, 1, 1);
      break;
    default:
      break;
  }
  PointerWaitOff();
}

void p_editGeometryPress(PaintStroke* list) {
  PointerRead();
  if (!insideFrame(PointerX, PointerY)) return;
  PaintStroke* current = currentPaintStroke;
  // Only the widget moves under the pen; the stroke's transform stays.
  if (current && KeyboardCheckStatus() == EditKeyMoveWidget) {
    currentTransformX = PointerX;
    currentTransformY = PointerY;
    storeWidget(current, PointerX, PointerY);
    showCanvas();
    PointerWaitOff();
    return;
  }
  int32_t name = 0;
  if (current && p_pickGeometryTransform(currentTransformX, currentTransformY, current, &name) == 1) {
    p_dragGeometryTransform(list, current, name);
    p_updateGeometryAnimation();
    redisplayAfterDrag();
    return;
  }
  int32_t hit = 0;
  PaintStroke* s = p_pickGeometryStroke(list, &hit, &name, 2, 1);
  if (s && hit) {
    if (s != current) p_paintUpdateMenu(s);
    selectByKey(list, s);
    storeNumber(list, s);
    currentPaintStroke = s;
    p_setCurrentTransform(s);
    p_editGeometryPoint(list, s, name);
    p_updateGeometryAnimation();
    redisplayAfterDrag();
    return;
  }
  s = p_pickGeometryStroke(list, &hit, &name, 2, 0);
  if (!s) {
    PointerWaitOff();
    return;
  }
  if (paintGeometryAll) p_setGeometrySelectAll(0, 0);
  if (s != current) {
    selectByKey(list, s);
    storeNumber(list, s);
    currentPaintStroke = s;
    p_updateGeometryAnimation();
    p_setCurrentTransform(s);
    p_paintUpdateMenu(s);
    if (paintGeometryEditSubType == 0 || paintGeometryEditSubType == 1) MenuDisplay();
    else showCanvas();
  }
  PointerWaitOff();
}

void p_editGeometryPoint(PaintStroke* list, PaintStroke* stroke, int32_t name) {
  if (!stroke) return;
  saveForCancel(list, stroke);
  const int32_t n = stroke->pointCount;
  const bool controlPoint = name >= 0 && name < n;
  const int32_t key = stroke->type == 5 ? KeyboardCheckStatus() : 0;
  const float frame = float(PaintFrameNumeric.Value);
  // Insertion duplicates point i; the key says which of the two equal points is dragged.
  if ((key == EditKeyInsertBefore || key == EditKeyInsertAfter) && controlPoint) {
    const int32_t before = stroke->pointCount;
    p_copyStrokePoint(stroke, name);
    if (stroke->pointCount == before) return;  // the arrays could not grow
    const int32_t dragged = key == EditKeyInsertBefore ? name : name + 1;
    if (paintGeometryAutoPolyPoint == 1) {
      p_addShapePointToAllShapes(stroke, dragged, key == EditKeyInsertBefore ? 0 : 1);
      p_findShapeOnePointTangent(stroke, dragged);
    }
    p_dragGeometryPoint(list, stroke, dragged);
    p_addShape(stroke, frame);
    return;
  }
  if (key == EditKeyAutoTangent && stroke->point_interp == 3 && name >= 0 && name < 3 * n) {
    const int32_t i = name % n;
    p_toggleStrokeAutoTangent(stroke, i);
    p_findOnePointTangent(floats(stroke->data_points), floats(stroke->left_tangent_data_points),
                          floats(stroke->right_tangent_data_points),
                          floats(stroke->auto_continuity_tangent_data_points), n, stroke->data_points_size, i,
                          stroke->aux_draw_type == 2 ? 1 : 0);
    p_addShape(stroke, frame);
    redraw(list, nullptr);
    return;
  }
  // The delete key removes control points only; on another handle it changes nothing.
  if (key == EditKeyDelete) {
    if (controlPoint) {
      p_deleteStrokePoint(stroke, name);
      if (paintGeometryAutoPolyPoint == 1) p_deleteShapePointFromAllShapes(stroke, name);
      p_findOneStrokeBBox(stroke);
      p_addShape(stroke, frame);
      redraw(list, nullptr);
    }
    PointerWaitOff();
    return;
  }
  p_dragGeometryPoint(list, stroke, name);
  p_addShape(stroke, frame);
}

void p_dragGeometryPoint(PaintStroke* list, PaintStroke* stroke, int32_t name) {
  if (!list || !stroke || stroke->pointCount < 1 || !stroke->data_points || stroke->data_points_type != 0 ||
      stroke->data_points_size < 2)
    return;
  const int32_t n = stroke->pointCount, size = stroke->data_points_size;
  const int32_t highest = stroke->gradient_type != 0 ? 3 * n + 2 : 3 * n;
  if (name < 0 || name > highest) {
    std::printf("move index %d out of range (0,%d)\n", name, n - 1);
    return;
  }
  float* points = floats(stroke->data_points);
  float* left = floats(stroke->left_tangent_data_points);
  float* right = floats(stroke->right_tangent_data_points);
  const float* links = floats(stroke->auto_continuity_tangent_data_points);
  uint8_t* canvas = nullptr;
  p_getDestinationBuffer(&canvas);
  float matrix[9], inverse[9];
  p_genMatrix(stroke, matrix);
  // A stroke scaled to nothing has no inverse: the pen maps to no place in it, and its points
  // stay where they are (its centre can still be moved).
  const bool invertible = p_inverseMatrix(matrix, inverse) != 0;
  // A control point carries its tangent ends at the offsets they had when the drag began.
  float leftOffset[2] = {}, rightOffset[2] = {};
  if (name < n) {
    const float* p = points + name * size;
    if (left) leftOffset[0] = left[name * size] - p[0], leftOffset[1] = left[name * size + 1] - p[1];
    if (right) rightOffset[0] = right[name * size] - p[0], rightOffset[1] = right[name * size + 1] - p[1];
  }
  float tx = 0, ty = 0, tz = 0;
  if (name == 3 * n) p_getTransTXYZ(stroke, &tx, &ty, &tz);

  // The tangent end `moved` of point i goes to w; a linked point turns the other end opposite,
  // keeping its length (mode 1), or mirrors it (mode 2).
  auto tangent = [&](int32_t i, float* moving, float* other, float wx, float wy) {
    float* m = moving + i * size;
    m[0] = wx, m[1] = wy;
    if (size > 2) m[2] = 0;
    // The link and its mode truncated as floats: values from a file may lie beyond the int range.
    if (!other || !links || std::trunc(links[i * size]) != 1.0f) return;
    const float mode = std::trunc(links[i * size + 1]);
    const float* p = points + i * size;
    float* o = other + i * size;
    float dx = wx - p[0], dy = wy - p[1];
    if (mode == 1) {
      const float r = std::hypot(o[0] - p[0], o[1] - p[1]);
      const float length = std::hypot(dx, dy);
      if (length > 0.0001f) dx /= length, dy /= length;
      o[0] = p[0] - dx * r, o[1] = p[1] - dy * r;
    } else if (mode == 2) {
      o[0] = p[0] - dx, o[1] = p[1] - dy;
    } else {
      return;
    }
    if (size > 2) o[2] = 0;
  };

  auto step = [&] {
    float sx, sy, wx, wy;
    snappedPen(&sx, &sy);
    toCanvas(sx, sy, &wx, &wy);
    if (name == 3 * n) {
      float before[9], after[9];
      p_genMatrix(stroke, before);
      if (Debug) p_printStroke(stroke, "before moving center");
      PaintStrokeArgs args{};
      args.centreX = wx - tx, args.centreY = wy - ty;
      args.code = 35;
      p_setStrokeArgs(stroke, &args);
      if (p_nonSquarePixelRatio() == 1 && stroke->type != 6 && stroke->type != 3) {
        p_genMatrix(stroke, after);
        p_moveStrokePoints(stroke, p_calXRatioMove(before, after, points[0], points[1]), 0);
      }
      if (Debug) p_printStroke(stroke, "after moving center");
    } else if (invertible) {
      p_transformPoint(inverse, &wx, &wy, 0);
      if (name < n) {
        float* p = points + name * size;
        p[0] = wx, p[1] = wy;
        if (left) left[name * size] = wx + leftOffset[0], left[name * size + 1] = wy + leftOffset[1];
        if (right) right[name * size] = wx + rightOffset[0], right[name * size + 1] = wy + rightOffset[1];
      } else if (name < 2 * n) {
        if (left) tangent(name - n, left, right, wx, wy);
      } else if (name < 3 * n) {
        if (right) tangent(name - 2 * n, right, left, wx, wy);
      } else {
        PaintStrokeArgs args{};
        if (name == 3 * n + 1) args.gradientStartX = wx, args.gradientStartY = wy, args.code = 71;
        else args.gradientEndX = wx, args.gradientEndY = wy, args.code = 72;
        p_setStrokeArgs(stroke, &args);
      }
    }
    p_findOneStrokeBBox(stroke);
    redraw(list, canvas);
  };
  // Each pass waits for the next input under a replay, moved or not: a poll that reports a move
  // every time would otherwise keep the script from going on.
  while (PointerRead()) {
    if (moved()) step();
    PointerIdle();
  }
  p_findOneStrokeBBox(stroke);
  redraw(list, nullptr);
}

void p_dragGeometryTransform(PaintStroke* list, PaintStroke* stroke, int32_t name) {
  if (!list || !stroke) return;
  saveForCancel(list, stroke);
  uint8_t* canvas = nullptr;
  p_getDestinationBuffer(&canvas);
  const float cx = currentTransformX, cy = currentTransformY;
  float a0 = 0, tx = 0, ty = 0, tz = 0, p0x = 0, p0y = 0, h0x = 0, h0y = 0;
  if (name == PickRotationKnob) a0 = angleAbout(cx, cy, PointerX, PointerY);
  if (name == PickTranslateKnob) {
    p_getTransTXYZ(stroke, &tx, &ty, &tz);
    snappedPen(&p0x, &p0y);
    int16_t hx = int16_t(cx + WidgetOffset), hy = int16_t(cy);
    p_getGridPoint(&hx, &hy, 1);
    h0x = hx, h0y = hy;
  }
  const float zoom = p_getZfactor(PaintZoomNumeric.Value);
  auto step = [&] {
    float px, py;
    snappedPen(&px, &py);
    PaintStrokeArgs args{};
    switch (name) {
      case PickScaleKnob:
        args.scaleX = (px - cx) / WidgetOffset;
        args.scaleY = KeyboardCheckStatus() == EditKeyRegular ? args.scaleX : (py - cy) / WidgetOffset;
        applyToSelected(list, args, 28);
        break;
      case PickRotationKnob: {
        const float a = angleAbout(cx, cy, px, py);
        float rx, ry, rz;
        p_getTransCurrentRXYZ(stroke, &rx, &ry, &rz);
        args.rotateZ = rz + rotationStep(a0, a);
        applyToSelected(list, args, 23);
        a0 = a;
        break;
      }
      case PickTranslateKnob:
        args.translateX = (px - p0x) / zoom + tx;
        args.translateY = (py - p0y) / zoom + ty;
        applyToSelected(list, args, 32);
        currentTransformX = (px - p0x) + h0x - WidgetOffset;
        currentTransformY = (py - p0y) + h0y;
        if (currentPaintStroke) storeWidget(currentPaintStroke, currentTransformX, currentTransformY);
        break;
      case PickCentreKnob:
        if (Debug) p_printStroke(stroke, "before reset");
        args.scaleX = args.scaleY = args.scaleZ = 1;
        applyToSelected(list, args, 32);
        applyToSelected(list, args, 31);
        applyToSelected(list, args, 28);
        applyToSelected(list, args, 27);
        applyToSelected(list, args, 24);
        for (PaintStroke* s = list; s; s = s->next)
          if (s->selected && s->type == 6) p_resetPasteOrigin(s);
        p_resetStrokeCenter(list, 1);
        if (Debug) p_printStroke(stroke, "after reset");
        break;
      default:
        return;
    }
    redraw(list, canvas);
    p_paintUpdateMenu(stroke);
  };
  while (PointerRead()) {
    if (moved()) step();
    PointerIdle();
  }
  redraw(list, nullptr);
}

void p_dragGeometryStroke(PaintStroke* list, PaintStroke* stroke) {
  if (!list || !stroke) return;
  const float zoom = p_getZfactor(PaintZoomNumeric.Value);
  while (PointerRead()) {
    if (moved()) {
      p_moveOneStroke(stroke, PointerDeltaX / zoom, PointerDeltaY / zoom);
      p_findOneStrokeCenter(stroke);
      redraw(list, nullptr);
    }
    PointerIdle();
  }
  p_findOneStrokeBBox(stroke);
}
