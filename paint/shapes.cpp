/*
 * Turns shapes laid with the rubber band into brush strokes by feeding the brush loop synthetic
 * pointer samples. A straight side sets up its start, increments and sample count in shared
 * pointer state, installs a flow function, then runs PaintShapeStroke. The circle instead gathers
 * the samples of many short sides in PaintPointList and replays them in batches, so that small
 * sides do not each start a stroke. Preparing a side overwrites that shared state, so each side
 * must be painted or copied to the list before the next is prepared. Spacing stays off until the
 * painter returns.
 */
#include "paint/shapes.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <cstdlib>

#include "paint/canvas.h"
#include "paint/canvas_dispatch.h"
#include "paint/canvas_loop.h"
#include "paint/controls.h"
#include "paint/flows.h"
#include "paint/paint.h"
#include "paint/rubber.h"
#include "paint/runs.h"
#include "shell/keyboard.h"
#include "shell/pointer.h"

PaintPointListRecord PaintPointList = {};
int32_t PaintLineMultiple = 0, PaintLineConstraint = 0;
NumericRecord PaintLineAngle = {{.FloatValue = 45}, {.FloatMin = 0}, {.FloatMax = 360}, 1};
void (*PaintShapeStroke)() = PaintCanvasNow;

namespace {

// Quarter pixels between samples. A rate above 103 would divide by zero or step backwards; the
// control's range is 1 to 100.
int32_t lineStep() { return 104 - std::clamp<int32_t>(BrushRateNumeric.Value, 0, 103); }

}  // namespace

void PaintLineOnCanvas(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t pressure) {
  // Quarter pixels are held in 16 bits, so a coordinate has to lie between -8192 and 8191 pixels
  // to survive the multiplication.
  const int16_t x1q = int16_t(x1 * 4), y1q = int16_t(y1 * 4), x2q = int16_t(x2 * 4), y2q = int16_t(y2 * 4);
  const int32_t dx = x2q - x1q, dy = y2q - y1q;
  // The division drops the remainder but the increments below spread the full distance over the
  // samples, so the last one still reaches the end. With step 4, a dx of 43 and a smaller dy give
  // 10 samples, 4.3 quarter pixels apart.
  Samples = std::max(std::abs(dx), std::abs(dy)) / lineStep();
  // Leaves before the flow function is installed; paintLine tells an empty side from a real one by
  // that.
  if (Samples == 0) return;
  IncX = float(dx) / float(Samples);
  IncY = float(dy) / float(Samples);
  PointerFlowFunction = PointerFlowLine;
  CumulativeX = x1q;
  CumulativeY = y1q;
  PointerSubX = x1q;
  PointerSubY = y1q;
  PointerX = int16_t(x1q / 4);
  PointerY = int16_t(y1q / 4);
  FloatLinePressure = float(pressure) / 50.0f;
}

int32_t PointerFlowPoints() {
  PaintPointListRecord& list = PaintPointList;
  if (list.index < list.count) {
    const int32_t i = list.index++;
    PointerSubX = int16_t(list.subX[i]);
    PointerSubY = int16_t(list.subY[i]);
    PointerX = int16_t(PointerSubX / 4);
    PointerY = int16_t(PointerSubY / 4);
    PointerDeltaX = int16_t(list.deltaX[i]);
    PointerDeltaY = int16_t(list.deltaY[i]);
    // The list stores no pressure: samples replay with the one left by the last PaintLineOnCanvas,
    // which is the same for all sides of a circle.
    FloatPointerPressure = FloatLinePressure;
    return PointerPressureOn = FloatPointerPressure > 0 ? 1 : 0;
  }
  list.count = list.index = 0;
  PointerFlowFunction = PointerFlowPaint;
  FloatPointerPressure = 0;
  return PointerPressureOn = 0;
}

namespace {


// Scales the percentage to the 0 to 50 range that PaintLineOnCanvas divides by 50: 80 becomes 40,
// then 0.8.
int16_t shapePressure() { return int16_t(BrushPressureNumeric.Value * 50 / 100); }

// A drop below the canvas bottom cancels the shape.
bool cancelled(int32_t y) { return y < PaintFrameBufferY; }

// Every sample painted while a shape is laid: spacing off, put back on every path.
struct SpacingOff {
  // Initialised before the constructor body runs, so it holds the setting from before the zero.
  int32_t keep = PaintSpacing;
  SpacingOff() {
    PaintSpacing = 0;
    PaintSetSpacing();
  }
  ~SpacingOff() {
    PaintSpacing = keep;
    PaintSetSpacing();
  }
  SpacingOff(const SpacingOff&) = delete;
  SpacingOff& operator=(const SpacingOff&) = delete;
};

// One side: its samples, painted when it has any (without them the pen's own flow would paint
// under a pen still pressed).
void paintLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int16_t pressure) {
  PaintLineOnCanvas(int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2), pressure);
  if (PointerFlowFunction == PointerFlowLine) PaintShapeStroke();
}

// The sides from each corner to the next, the last back to the first.
void paintClosed(std::initializer_list<std::array<int32_t, 2>> corners) {
  const int16_t pressure = shapePressure();
  const std::array<int32_t, 2>* c = corners.begin();
  const size_t n = corners.size();
  // The modulo closes the figure: with 4 corners, side 3 runs from corner 3 to corner 0.
  for (size_t i = 0; i < n; ++i) paintLine(c[i][0], c[i][1], c[(i + 1) % n][0], c[(i + 1) % n][1], pressure);
}

bool constrained() { return KeyboardStatus == 0x1000 || PaintCanvasGeomEqualSides; }

void flushPoints() {
  PointerFlowFunction = PointerFlowPoints;
  PaintShapeStroke();
  // Emptied here as well, in case the brush loop stopped before PointerFlowPoints reached the end
  // of the list.
  PaintPointList.count = PaintPointList.index = 0;
}

}  // namespace

void PaintLinesOnCanvas() {
  SpacingOff spacing;
  const int16_t pressure = shapePressure();
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  p_getScreenLine(&x0, &y0, &x1, &y1, PaintLineConstraint, PaintLineAngle.FloatValue, 0);
  if (!cancelled(y1)) {
    // In a polyline, a first drag under 2 pixels both ways counts as a click that sets the
    // starting point. Nothing is painted and the end snaps to the start: (100, 100) to (101, 100)
    // continues from (100, 100).
    if (PaintLineMultiple && std::abs(x1 - x0) < 2 && std::abs(y1 - y0) < 2) {
      x1 = x0, y1 = y0;
    } else {
      paintLine(x0, y0, x1, y1, pressure);
    }
  }
  if (!PaintLineMultiple) return;
  // A first line that was cancelled leaves y1 below the canvas, so the polyline ends here too.
  while (!cancelled(y1)) {
    x0 = x1, y0 = y1;
    p_getScreenLine(&x0, &y0, &x1, &y1, PaintLineConstraint, PaintLineAngle.FloatValue, 1);
    if (cancelled(y1)) break;
    paintLine(x0, y0, x1, y1, pressure);
    PointerWaitOff();
  }
}

void PaintRectangleOnCanvas() {
  SpacingOff spacing;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  p_getScreenRect(&x1, &y1, &x2, &y2, constrained() ? 1 : 0);
  if (!cancelled(y2)) paintClosed({{x2, y2}, {x2, y1}, {x1, y1}, {x1, y2}});
}

void PaintTriangleOnCanvas() {
  SpacingOff spacing;
  int32_t ax = 0, ay = 0, bx = 0, by = 0, cx = 0, cy = 0;
  p_getScreenTri(&ax, &ay, &bx, &by, &cx, &cy, constrained() ? 1 : 0);
  if (!cancelled(cy)) paintClosed({{cx, cy}, {ax, ay}, {bx, by}});
}

void PaintCircleOnCanvas() {
  SpacingOff spacing;
  const int16_t pressure = shapePressure();
  int32_t cx = 0, cy = 0, ex = 0, ey = 0, r = 0;
  p_getScreenCircle(&cx, &cy, &ex, &ey, &r);
  if (!inittables) p_initTable();
  if (cancelled(ey)) return;
  PaintPointList.count = PaintPointList.index = 0;
  const float radius = float(r);
  auto point = [&](int k, int32_t* x, int32_t* y) {
    *x = int32_t(circleTable[k][0] * radius + float(cx));
    *y = int32_t(circleTable[k][1] * radius + float(cy));
  };
  int32_t px = 0, py = 0;
  point(0, &px, &py);
  const int32_t step = lineStep();
  for (int k = 1; k <= CircleTableSize; ++k) {
    int32_t qx = 0, qy = 0;
    point(k % CircleTableSize, &qx, &qy);
    // A side too short for one sample is skipped without moving (px, py), so short steps add up
    // until one is long enough. At rate 50 the step is 54: 13 pixels give 52 / 54 = 0, 14 give 56
    // / 54 = 1.
    if (std::abs(qx - px) * 4 / step == 0 && std::abs(qy - py) * 4 / step == 0) continue;
    PaintLineOnCanvas(int16_t(px), int16_t(py), int16_t(qx), int16_t(qy), pressure);
    // Copied before any flush, because the replay overwrites PointerX and PointerY and the deltas
    // below are measured from the start of the side.
    const int32_t startX = PointerX, startY = PointerY;
    // Keeps a side in one replay where it fits: with 120 points held and 10 to come, the 120 are
    // painted first.
    if (Samples + PaintPointList.count > PaintPointListSize) flushPoints();
    for (int32_t i = 0; i < Samples; ++i) {
      // A side longer than the list is painted in parts.
      if (PaintPointList.count == PaintPointListSize) flushPoints();
      CumulativeX += IncX;
      CumulativeY += IncY;
      PointerSubX = int16_t(CumulativeX);
      PointerSubY = int16_t(CumulativeY);
      const int32_t n = PaintPointList.count++;
      PaintPointList.subX[n] = PointerSubX;
      PaintPointList.subY[n] = PointerSubY;
      PaintPointList.deltaX[n] = PointerSubX / 4 - startX;
      PaintPointList.deltaY[n] = PointerSubY / 4 - startY;
    }
    // These samples now live in the list, so none may remain counted for the line flow.
    Samples = 0;
    px = qx, py = qy;
  }
  flushPoints();
}
