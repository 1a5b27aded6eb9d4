// The outline points of geometry strokes read from stroke text (geometry and auto-paint files,
// the paint geometry Action imports), as the auto-paint conversion and the shape passes take
// them: the line, rectangle and polygon generators over every stroke and the ellipse over
// circles and ellipses, at a few steps and brush rates. Each hands out points with only x
// and y set, an ellipse at most 181 of them, a filled polygon at most 256 unless it has more
// than 256 segments (then its corners).
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "paint/alloc.h"
#include "paint/canvas.h"
#include "paint/controls.h"
#include "paint/stroke_list.h"
#include "paint/stroke_points.h"
#include "paint/stroke_text.h"
#include "tests/fuzz/fuzz.h"
#include "tests/fuzz/fuzz_paint.h"

namespace {

// Checks what a generator made and frees it.
void take(const PaintStroke* s, float* points, int32_t count) {
  if (count < 0) FuzzFail("a negative point count");
  if (count == 0) {
    if (points) FuzzFail("no points but an array");
    return;
  }
  if (!points) FuzzFail("points without an array");
  const int32_t size = s->data_points_size > 2 ? s->data_points_size : 2;
  for (int32_t i = 0; i < count; ++i)
    for (int32_t k = 2; k < size; ++k)
      if (points[i * size + k] != 0) FuzzFail("a point value other than x and y set");
  p_free(&points);
}

void outlines(PaintStroke* s) {
  // The steps the callers take from a brush rate read from the file: 1 / rate, or 1.
  for (float step : {-1.0f, 0.013f, 0.25f, 1.0f, 7.0f, std::nanf("")}) {
    float* points = nullptr;
    int32_t count = p_getLinePoints(s, &points, step);
    take(s, points, count);
    count = p_getRectPoints(s, &points, step);
    take(s, points, count);
    for (int32_t sample : {0, 1}) {
      count = p_getPolygonPoints(s, &points, step, sample);
      const bool filled = s->type == 5 && (s->draw_type1 == 0 || s->draw_type1 == 3);
      if (filled && sample == 1 && count > 256 && count != s->pointCount) FuzzFail("a filled polygon past 256 points");
      take(s, points, count);
    }
  }
  // Only circles and ellipses are sampled as ellipses: an ellipse of another type takes its
  // radii from points it need not have.
  if (s->type != 1 && s->type != 2) return;
  for (int32_t rate : {0, 60, 103}) {
    BrushRateNumeric.Value = rate;
    float* points = nullptr;
    const int32_t count = p_getEllipsePoints(s, &points, 0);
    if (count > CircleTableSize + 1) FuzzFail("an ellipse past 181 points");
    take(s, points, count);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool table = (p_initTable(), true);
  (void)table;
  PaintStrokeTextHeader header;
  PaintStroke* list = FuzzReadStrokes(data, size, &header);
  for (PaintStroke* s = list; s; s = s->next) outlines(s);
  p_disposeAllStrokes(&list, 0);
  return 0;
}
