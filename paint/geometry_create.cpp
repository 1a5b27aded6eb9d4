#include "paint/geometry_create.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/home.h"
#include "paint/buffers.h"
#include "paint/canvas.h"
#include "paint/canvas_dispatch.h"
#include "paint/entry.h"
#include "paint/geometry.h"
#include "paint/geometry_display.h"
#include "paint/geometry_mode.h"
#include "paint/geometry_settings.h"
#include "paint/grid.h"
#include "paint/modes.h"
#include "paint/paint.h"
#include "paint/palette.h"
#include "paint/paste.h"
#include "paint/show.h"
#include "paint/stroke_args.h"
#include "paint/stroke_channels.h"
#include "paint/stroke_continuity.h"
#include "paint/stroke_list.h"
#include "paint/stroke_matrix.h"
#include "paint/stroke_params.h"
#include "paint/stroke_points.h"
#include "paint/stroke_shapes.h"
#include "paint/stroke_transform.h"
#include "paint/stroke_undo.h"
#include "paint/unzoom.h"
#include "paint/zoom.h"
#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/menu_draw.h"
#include "shell/menu_window.h"
#include "shell/pointer.h"
#include "shell/tile.h"

int32_t paintMultiLineGeometry = 0, paintGeometryPrefPointInk = 1, paintGeometryTackType = 0, paintAutoGotoEdit = 1,
        paintKeepCutSelected = 0, paintGeometryPrefControlPoints = 1, paintGeometryPrefTangentPoints = 1;

namespace {

constexpr int32_t MaxPoints = 256, PointRoom = 64;

bool moved() { return PointerDeltaX != 0 || PointerDeltaY != 0; }

// The corner count of a regular polygon: the polygon field, within 2 to 256. The field can hold
// more (a larger polygon shown in the menu) or fewer (a point-by-point polygon cut short).
int32_t regularSides() { return std::clamp(paintGeometryPolyPointsNumeric.Value, 2, MaxPoints); }

float* pointAt(PaintStroke* s, int32_t i) { return static_cast<float*>(s->data_points) + size_t(i) * 2; }

// The pen snapped to the grid, in canvas image coordinates.
void penInImage(float* x, float* y) {
  int16_t sx = PointerX, sy = PointerY;
  p_getGridPoint(&sx, &sy, 1);
  p_screenToWorld(PaintZoomNumeric.Value, TilePanX, TilePanY, sx, sy, x, y);
}

// The pen in the stroke's own coordinates through the inverse of its transform.
void penInStroke(const float* inverse, float* x, float* y) {
  penInImage(x, y);
  p_transformPoint(inverse, x, y, 0);
}

void readCanvas(uint8_t* canvas) {
  if (canvas) PaintReadBuffer(canvas, TileCurrent, 32, SRC_FRONT, 0, 1);
}

void redraw(PaintStroke* list, uint8_t* canvas) {
  p_updateScreenStroke(list, paintGeometryDisplayType, 0, 1, canvas, paintGeometryPrefControlPoints,
                       paintGeometryPrefTangentPoints);
}

void redisplay() { p_displayGeometry(p_geometryRegenMode(), 1, 1, 1); }

// Palette words 1 and 0, the colours 2 and 3 of a new stroke.
uint32_t paletteWord(int32_t n) { return Palette ? px::load32(Palette + size_t(n) * 4) : 0; }

// A creation in progress: the list set aside while the new stroke is made alone, and the
// canvas image it is drawn over.
struct Creation {
  PaintStroke* setAside = nullptr;
  bool asideSet = false;
  uint8_t* canvas = nullptr;
  PaintStroke* stroke = nullptr;

  // Steps 1 to 3 of every creator: the name counter, the list set aside, the canvas saved.
  void begin(bool setListAside = true) {
    p_setUniqueStrokeNameCount(paintStrokes);
    if (setListAside) {
      setAside = paintStrokes;
      paintStrokes = nullptr;
      asideSet = true;
    }
    if (!GraphicsRGB) Window_winset(PaintGID, 0, 0);
    if (setListAside) {
      canvas = PaintBackBuffer;
      readCanvas(canvas);
    }
  }
  // The set-aside list back as the working list (the stroke could not be made or was dropped).
  void restore() {
    if (asideSet) paintStrokes = setAside;
    asideSet = false;
  }
  bool make(int32_t type, int32_t drawType, int32_t count, const char* pasteName = nullptr,
            const char* correctName = nullptr) {
    stroke = p_addStroke(&paintStrokes, type, drawType, count, PaintColor, paletteWord(1), paletteWord(0),
                         pasteName, correctName);
    if (!stroke) restore();
    return stroke != nullptr;
  }
  // The stroke removed into the geometry undo, the list put back and the canvas redrawn.
  void throwAway() {
    p_deleteStroke(&paintStrokes, stroke);
    if (currentPaintStroke == stroke) currentPaintStroke = nullptr;
    stroke = nullptr;
    restore();
    redisplay();
  }
  void finish() { p_finishGeometryStroke(stroke, setAside, 0); }
};

// The points of a new stroke at the press, its centre on the first.
void placeAtPress(PaintStroke* s, int32_t count, bool centre) {
  p_setPointsAtPointer(pointAt(s, 0), count, 1);
  if (centre) p_setOneStrokeCenter(s, pointAt(s, 0)[0], pointAt(s, 0)[1]);
}

void track(Creation& c, int32_t mode, int32_t i1, int32_t i2, int32_t i3, float dx = 0, float dy = 0) {
  PaintStroke* s = c.stroke;
  p_trackPrimitivePoints(pointAt(s, i1), pointAt(s, i2), pointAt(s, i3), dx, dy, s, paintStrokes, c.setAside, mode,
                         c.canvas);
}

// Ellipse and triangle without the regular key: point 1, then point 2.
void trackTwoSteps(Creation& c) {
  c.stroke->pointCount = 2;
  track(c, 0, 0, 0, 1);
  c.stroke->pointCount = 3;
  track(c, 0, 0, 0, 2);
}

// Too few points for the stroke's interpolation: curves need 4, straight edges 2, and a regular
// straight polygon drawn direct 3.
bool tooFewPoints(const PaintStroke* s, bool regular) {
  const int32_t n = s->pointCount;
  if ((s->point_interp == 1 || s->point_interp == 2) && n < 4) return true;
  if ((s->point_interp == 0 || s->point_interp == 3) && n < 2) return true;
  return regular && s->point_interp == 0 && s->draw_type1 == 0 && n < 3;
}

// The polygon's point count field follows the points drawn.
void showPointCount(int32_t drawn) {
  if (drawn == paintGeometryPolyPointsNumeric.Value) return;
  paintGeometryPolyPointsNumeric.Value = drawn;
  if (WindowGID > 0) Window_winset(WindowGID, 0, 0);
  MenuUpdate(&paintGeometryPolyPointsNumeric, 1);
}

bool insideFrame(int16_t x, int16_t y) {
  return x >= PaintFrameBufferX && x <= PaintFrameBufferXX && y >= PaintFrameBufferY && y <= PaintFrameBufferYY;
}

// Zoom and pan between polls with the button up. The set-aside list is the working list while
// the keys are read; after a change of view the canvas is read again and p3 (when given) put at
// the pen. True when the view changed.
bool zoomPan(PaintStroke* stroke, PaintStroke* setAside, uint8_t* canvas, const float* inverse, float* p3) {
  PaintStroke* temporary = paintStrokes;
  PaintStroke* current = currentPaintStroke;
  paintStrokes = setAside;
  currentPaintStroke = nullptr;
  const bool changed = p_zoomPanWhileCreating() == 1;
  paintStrokes = temporary;
  currentPaintStroke = current;
  if (!changed || !canvas) return false;
  if (!GraphicsRGB) Window_winset(PaintGID, 0, 0);
  readCanvas(canvas);
  if (p3) penInStroke(inverse, &p3[0], &p3[1]);
  p_findOneStrokeTangent(stroke);
  redraw(paintStrokes, canvas);
  CursorChange(25);
  return true;
}

}  // namespace

void p_setPointsAtPointer(float* points, int32_t count, int32_t readFirst) {
  if (readFirst == 1) PointerRead();
  float x, y;
  penInImage(&x, &y);
  for (int32_t i = 0; i < count; ++i) points[2 * i] = x, points[2 * i + 1] = y;
}

void p_trackPrimitivePoints(float* p1, float* p2, float* p3, float dx, float dy, PaintStroke* stroke,
                            PaintStroke* list, PaintStroke* setAside, int32_t mode, uint8_t* canvas) {
  float matrix[9], inverse[9];
  p_genMatrix(stroke, matrix);
  p_inverseMatrix(matrix, inverse);
  const float cx = p1[0], cy = p1[1];
  const int32_t sides = regularSides();
  if (mode == 5) p_makePolygon(stroke, 0, cx, cy, sides);
  currentPaintStroke = stroke;
  currentShowPoint = 2;
  redraw(list, canvas);
  auto step = [&](bool pressed) {
    float wx, wy;
    penInStroke(inverse, &wx, &wy);
    switch (mode) {
      case 1:
        p3[0] = wx;
        p3[1] = p2[1] + (p3[0] - p2[0]);
        break;
      case 2:
        p2[0] = wx, p2[1] = p1[1];
        p3[0] = p1[0], p3[1] = p1[1] + (p2[0] - p1[0]);
        break;
      case 3:
        p2[0] = wx, p2[1] = wy;
        p3[0] = wx + dx, p3[1] = wy + dy;
        break;
      case 4:
        p2[0] = wx, p2[1] = p1[1];
        p3[0] = float((double(p1[0]) + double(p2[0])) * 0.5);
        p3[1] = float(double(p1[1]) + (double(p2[0]) - double(p1[0])) * 0.866025);
        break;
      case 5:
        p_makePolygon(stroke, std::hypot(wx - cx, wy - cy), cx, cy, sides);
        break;
      default:
        p3[0] = wx, p3[1] = wy;
        break;
    }
    if (Debug)
      std::printf(pressed ? "getPoint pr(TRUE), p1,p2,p3 = %f, %f, %f\n" : "getPoint pr(FALSE), p1,p2,p3 = %f, %f, %f\n",
                  double(p1[0]), double(p2[0]), double(p3[0]));
    p_findOneStrokeBBox(stroke);
    redraw(list, canvas);
  };
  int16_t down = PointerRead();
  // Clicked: the pen follows with the button up until the next press.
  while (!down) {
    zoomPan(stroke, setAside, canvas, inverse, mode == 5 ? nullptr : p3);
    if (moved()) step(false);
    PointerIdle();
    down = PointerRead();
  }
  // Held: the points follow until the pen lifts, where the last movement counts too.
  for (;;) {
    if (moved()) step(true);
    if (!down) break;
    PointerIdle();
    down = PointerRead();
  }
  currentShowPoint = 0;
}

PaintStroke* p_graphicsPointByPoint(int32_t type, int32_t drawType, PaintStroke* setAside, uint8_t* canvas,
                                    int32_t onePerPress) {
  PaintStroke* s = p_addStroke(&paintStrokes, type, drawType, PointRoom, PaintColor, paletteWord(1), paletteWord(0),
                               nullptr, nullptr);
  if (!s) return nullptr;
  currentPaintStroke = s;
  currentShowPoint = 2;
  int32_t room = PointRoom;
  float matrix[9], inverse[9];
  // Room for point i; when the arrays cannot grow the stroke is left with no points.
  auto roomFor = [&](int32_t i) {
    if (i < room) return true;
    if (!p_reallocStrokeData(s, room + PointRoom)) {
      s->pointCount = 0;
      return false;
    }
    room += PointRoom;
    p_initStrokeAutoContinuity(s, room);
    return true;
  };
  // The stroke redrawn with `drawn` of its points after a change.
  auto show = [&](int32_t drawn) {
    const int32_t count = s->pointCount;
    showPointCount(drawn);
    s->pointCount = drawn;
    p_findOneStrokeTangent(s);
    p_findOneStrokeBBox(s);
    redraw(paintStrokes, canvas);
    s->pointCount = count;
  };
  int32_t i = 0;
  bool done = false;
  while (!done) {
    if (!roomFor(i)) break;
    int16_t down;
    if (i == 0) {
      p_setPointsAtPointer(pointAt(s, 0), 1, 0);
      p_setOneStrokeCenter(s, pointAt(s, 0)[0], pointAt(s, 0)[1]);
      p_genMatrix(s, matrix);
      p_inverseMatrix(matrix, inverse);
      down = PointerRead();
      if (!down) {
        // Clicked: point 1 is the rubber band from the start.
        pointAt(s, 1)[0] = pointAt(s, 0)[0], pointAt(s, 1)[1] = pointAt(s, 0)[1];
        i = 1;
      }
    } else {
      down = PointerRead();
      penInStroke(inverse, &pointAt(s, i)[0], &pointAt(s, i)[1]);
    }
    s->pointCount = i + 1;
    // Pen up: the last point follows it; outside the paint frame it is not drawn.
    while (!down) {
      zoomPan(s, setAside, canvas, inverse, pointAt(s, s->pointCount - 1));
      if (moved()) {
        float* last = pointAt(s, s->pointCount - 1);
        penInStroke(inverse, &last[0], &last[1]);
        show(insideFrame(PointerX, PointerY) ? s->pointCount : s->pointCount - 1);
      }
      PointerIdle();
      down = PointerRead();
    }
    // The press: outside the paint frame it ends the stroke without the rubber-band point.
    if (!insideFrame(PointerX, PointerY)) {
      s->pointCount -= 1;
      show(s->pointCount);
      break;
    }
    if (s->pointCount >= MaxPoints) break;
    if (onePerPress == 1) {
      PointerWaitOff();
    } else {
      // Freehand: a point each time the pen is more than 4 pixels from the last in x or y.
      while (PointerIdle(), PointerRead()) {
        int16_t x = PointerX, y = PointerY;
        p_getGridPoint(&x, &y, 1);
        float lx = 0, ly = 0;
        const float* last = pointAt(s, s->pointCount - 1);
        p_worldToScreen(PaintZoomNumeric.Value, TilePanX, TilePanY, &lx, &ly, last[0], last[1]);
        if (std::abs(x - int32_t(lx)) <= 4 && std::abs(y - int32_t(ly)) <= 4) continue;
        const int32_t n = s->pointCount;
        if (!roomFor(n)) {
          done = true;
          break;
        }
        penInStroke(inverse, &pointAt(s, n)[0], &pointAt(s, n)[1]);
        s->pointCount = n + 1;
        show(s->pointCount);
        if (s->pointCount >= MaxPoints) {
          done = true;
          break;
        }
      }
      if (s->pointCount == 0) break;
    }
    i = s->pointCount;
  }
  currentShowPoint = 0;
  if (s->pointCount > 0 && p_nonSquarePixelRatio()) p_correctPixelRatio(s);
  return s;
}

void p_finishGeometryStroke(PaintStroke* stroke, PaintStroke* setAside, int32_t madeByCut) {
  if (!stroke) return;
  if (setAside) {
    p_unlinkStroke(&paintStrokes, stroke);
    p_appendStroke(&setAside, stroke);
    paintStrokes = setAside;
  }
  // Tacking acts on every stroke of the list, selected or not: none is dropped untacked.
  if (paintGeometryTackType == 1 && stroke != paintStrokes) {
    p_unlinkStroke(&paintStrokes, stroke);
    p_doTackGeometry(0);  // hands the tacked strokes to the geometry undo
    paintStrokes = stroke;
  } else if (paintGeometryTackType == 2) {
    p_findOneStrokeCenter(stroke);
    p_findOneStrokeBBox(stroke);
    p_doTackGeometry(0);
    p_updateGeometryAnimation();
    if (paintGeometryMenu == 2) p_cleanPasteList(paintStrokes);
    p_clearUndoBuffer();
    if (MaskMode == 1) p_updateScreenStroke(paintStrokes, 2, 0, 1, nullptr, 1, 1);
    return;
  }
  p_findOneStrokeCenter(stroke);
  p_findOneStrokeTangent(stroke);
  p_addShape(stroke, float(PaintFrameNumeric.Value));
  float cx, cy;
  p_getTransCXY(stroke, &cx, &cy);
  p_setOneStrokeTransformPosition(stroke, cx, cy);
  p_setCurrentColourCenterToStrokeChannelDefault(stroke);
  p_findOneStrokeBBox(stroke);
  if (stroke->type != 6) {
    const float x0 = stroke->bbox[0], y0 = stroke->bbox[1], x1 = stroke->bbox[2], y1 = stroke->bbox[3];
    const float midX = x0 + (x1 - x0) * 0.5f, midY = y0 + (y1 - y0) * 0.5f;
    PaintStrokeArgs args{};
    p_loadStrokeArgs(&args);
    args.gradientType = paintGeometryGradient;
    args.code = 70;
    p_setStrokeArgs(stroke, &args);
    if (paintGeometryGradient == 0 || paintGeometryGradient == 1 || paintGeometryGradient == 2) {
      const bool radial = paintGeometryGradient == 2;
      args.gradientStartX = midX, args.gradientStartY = radial ? midY : y0;
      args.gradientEndX = midX, args.gradientEndY = y1;
      args.code = 71;
      p_setStrokeArgs(stroke, &args);
      args.code = 72;
      p_setStrokeArgs(stroke, &args);
    }
  }
  p_paintUpdateMenu(stroke);
  p_setStrokeNames(paintStrokes);
  p_updateGeometryAnimation();
  p_setStrokeCount();
  p_selectCurrentStroke(paintStrokes, stroke);
  paintGeometrySelectionNumeric.Value = p_getStrokeNumber(paintStrokes, stroke, 0);
  p_setCurrentTransform(stroke);
  p_updateGeometryAnimation();
  p_updateStrokeControls(stroke, 1, 1);
  if (paintAutoGotoEdit == 1 && (madeByCut == 0 || paintKeepCutSelected == 0)) {
    paintGeometryEditType = 2;
    currentShowPoint = 3;
    if (paintGeometryEditSubType == 1) {
      if (!GraphicsRGB) PaintWindowClosePaletteBrush();
      paintSubMenu = 1;
      MenuDisplay();
    }
  }
  redisplay();
  p_clearUndoBuffer();
  if (paintGeometryMenu == 2) p_cleanPasteList(paintStrokes);
  geometryUndoBufferValid = 0;
  p_getTransCXY(stroke, &stroke->orig_cxy[0], &stroke->orig_cxy[1]);
}

void p_correctPixelRatio(PaintStroke* stroke) {
  if (!stroke || stroke->pointCount < 1 || stroke->data_points_type != 0) return;
  float matrix[9];
  p_genMatrix(stroke, matrix);
  double sum = 0;
  for (int32_t i = 0; i < stroke->pointCount; ++i) {
    float x = pointAt(stroke, i)[0], y = pointAt(stroke, i)[1];
    p_transformPoint(matrix, &x, &y, 1);
    sum += x;
  }
  const float mean = float(sum / stroke->pointCount);
  p_findOneStrokeCenter(stroke);
  float cx, cy;
  p_getTransCXY(stroke, &cx, &cy);
  p_moveStrokePoints(stroke, mean - cx, 0);
}

// ---- the nine primitives ----

void p_graphicsLine() {
  Creation c;
  const bool aside = !(PaintShow != 0 && MaskMode != 1);
  c.begin(aside);
  const int32_t drawType = paintLineGeometryDrawType + 1;
  if (paintMultiLineGeometry) {
    c.stroke = p_graphicsPointByPoint(8, drawType, c.setAside, c.canvas, paintGeometryPrefPointInk);
    if (!c.stroke) {
      c.restore();
      return;
    }
    // A line whose points could not be kept is dropped as a polygon would be.
    if (c.stroke->pointCount < 2) c.throwAway();
    else c.finish();
    PointerWaitOff();
    return;
  }
  if (!c.make(8, drawType, 2)) return;
  placeAtPress(c.stroke, 2, true);
  track(c, 0, 0, 0, 1);
  if (p_nonSquarePixelRatio()) p_correctPixelRatio(c.stroke);
  c.finish();
}

void p_graphicsRectangle() {
  Creation c;
  c.begin();
  if (!c.make(0, paintGeometryDrawType, 2)) return;
  placeAtPress(c.stroke, 2, true);
  const int32_t key = KeyboardCheckStatus();
  if (key == GeometryKeyAlt) c.stroke->alternate_define = 1;
  track(c, key == GeometryKeyRegular ? 1 : 0, 0, 0, 1);
  if (Debug) p_printStroke(c.stroke, "before anamorphic viewing");
  if (p_nonSquarePixelRatio() && key != GeometryKeyAlt) p_correctPixelRatio(c.stroke);
  if (Debug) p_printStroke(c.stroke, "after anamorphic viewing");
  c.finish();
}

void p_graphicsCircle() {
  Creation c;
  c.begin();
  if (!c.make(1, paintGeometryDrawType, 2)) return;
  placeAtPress(c.stroke, 2, true);
  const int32_t key = KeyboardCheckStatus();
  if (key == GeometryKeyAlt) c.stroke->alternate_define = 1;
  track(c, 0, 0, 0, 1);
  if (p_nonSquarePixelRatio() && key == GeometryKeyAlt) p_correctPixelRatio(c.stroke);
  c.finish();
}

void p_graphicsEllipse() {
  Creation c;
  c.begin();
  if (!c.make(2, paintGeometryDrawType, 3)) return;
  placeAtPress(c.stroke, 3, true);
  if (KeyboardCheckStatus() == GeometryKeyRegular) track(c, 2, 0, 1, 2);
  else trackTwoSteps(c);
  c.finish();
}

void p_graphicsFill() {
  Creation c;
  c.begin();
  if (!c.make(3, paintGeometryDrawType, 1)) return;
  placeAtPress(c.stroke, 1, false);
  c.finish();
  PointerWaitOff();
}

void p_graphicsTriangle() {
  Creation c;
  c.begin();
  if (!c.make(4, paintGeometryDrawType, 3)) return;
  placeAtPress(c.stroke, 3, true);
  if (KeyboardCheckStatus() == GeometryKeyRegular) track(c, 4, 0, 1, 2);
  else trackTwoSteps(c);
  if (p_nonSquarePixelRatio()) p_correctPixelRatio(c.stroke);
  c.finish();
}

void p_graphicsPolygon() {
  PointerRead();
  Creation c;
  c.begin();
  const bool regular = KeyboardCheckStatus() == GeometryKeyRegular;
  if (regular) {
    const int32_t n = regularSides();
    if (!c.make(5, paintGeometryDrawType, n)) return;
    p_setPointsAtPointer(pointAt(c.stroke, 0), n, 0);
    p_findOneStrokeCenter(c.stroke);
    track(c, 5, 0, 0, 0);
    if (p_nonSquarePixelRatio()) p_correctPixelRatio(c.stroke);
  } else {
    c.stroke = p_graphicsPointByPoint(5, paintGeometryDrawType, c.setAside, c.canvas, paintGeometryPrefPointInk);
    if (!c.stroke) {
      c.restore();
      return;
    }
  }
  if (tooFewPoints(c.stroke, regular)) c.throwAway();
  else c.finish();
  if (!regular) PointerWaitOff();
}

void p_graphicsPaste() {
  const char* name = p_getCurrentPasteName();
  if (!name) return;
  Creation c;
  c.begin();
  if (!c.make(6, paintGeometryDrawType, 2, name, "Paste")) return;
  placeAtPress(c.stroke, 2, false);
  float* p = pointAt(c.stroke, 0);
  p[2] = p[0] + 10, p[3] = p[1] - 10;
  track(c, 3, 0, 0, 1, 10, -10);
  c.finish();
}

void p_graphicsText() {
  Creation c;
  c.begin();
  if (!c.make(7, paintGeometryDrawType, 1)) return;
  placeAtPress(c.stroke, 1, true);
  track(c, 0, 0, 0, 0);
  if (p_nonSquarePixelRatio()) p_correctPixelRatio(c.stroke);
  c.finish();
}
