#include "paint/shapes.h"

#include <algorithm>
#include <cstdlib>

#include "paint/canvas_loop.h"
#include "paint/controls.h"
#include "paint/flows.h"
#include "shell/pointer.h"

PaintPointListRecord PaintPointList = {};
int32_t PaintLineMultiple = 0, PaintLineConstraint = 0;
NumericRecord PaintLineAngle = {{.FloatValue = 45}, {.FloatMin = 0}, {.FloatMax = 360}, 1};
void (*PaintShapeStroke)() = PaintCanvasNow;

void PaintLineOnCanvas(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t pressure) {
  const int16_t x1q = int16_t(x1 * 4), y1q = int16_t(y1 * 4), x2q = int16_t(x2 * 4), y2q = int16_t(y2 * 4);
  const int32_t dx = x2q - x1q, dy = y2q - y1q;
  // A rate above 103 would divide by zero or step backwards; the control's range is 1 to 100.
  const int32_t step = 104 - std::clamp<int32_t>(BrushRateNumeric.Value, 0, 103);
  Samples = std::max(std::abs(dx), std::abs(dy)) / step;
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
    FloatPointerPressure = FloatLinePressure;
    return PointerPressureOn = FloatPointerPressure > 0 ? 1 : 0;
  }
  list.count = list.index = 0;
  PointerFlowFunction = PointerFlowPaint;
  FloatPointerPressure = 0;
  return PointerPressureOn = 0;
}
