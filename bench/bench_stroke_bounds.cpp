// bench-libs: zelko_paint
// The bounding boxes of a stroke list: 200 strokes of 64 points, Bezier curves and ellipses, at
// brush rate 90 (90 samples a segment), beside the same cubics evaluated in a plain loop that
// keeps only the extremes. The box code samples each curve into an outline first.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "paint/canvas.h"
#include "paint/controls.h"
#include "paint/stroke_channels.h"
#include "paint/stroke_list.h"
#include "paint/stroke_transform.h"

namespace {

constexpr int Strokes = 200, Points = 64;
constexpr float Rate = 90;

struct Fixture {
  PaintStroke* list = nullptr;
  Fixture() {
    p_initTable();
    BrushRateNumeric.Value = int32_t(Rate);
    std::mt19937 random(138);
    std::uniform_real_distribution<float> at(0, 2000);
    for (int i = 0; i < Strokes; ++i) {
      const bool curve = i % 2 == 0;
      PaintStroke* s = p_createStroke(curve ? 5 : 2, 2, Points, 0, 0, 0, "s", nullptr, nullptr,
                                      nullptr, 2, 0);
      for (void* a : {s->data_points, s->left_tangent_data_points, s->right_tangent_data_points}) {
        float* p = static_cast<float*>(a);
        for (int k = 0; k < Points * 2; ++k) p[k] = at(random);
      }
      s->point_interp = 3;
      p_setStrokeChannelValue(&s->chBrushRate, Rate);
      p_setStrokeChannelValue(&s->chBrushSize, 10);
      p_appendStroke(&list, s);
    }
  }
  ~Fixture() { p_disposeAllStrokes(&list, 0); }
};

Fixture& shared() {
  static Fixture f;
  return f;
}

void BM_FindAllStrokeBBox(benchmark::State& state) {
  Fixture& f = shared();
  for (auto _ : state) {
    p_findAllStrokeBBox(f.list);
    benchmark::DoNotOptimize(f.list->bbox[0]);
  }
}
BENCHMARK(BM_FindAllStrokeBBox)->Unit(benchmark::kMillisecond);

// The closed Bezier segments of the curve strokes, t advanced by the float step, min and max
// kept; the ellipses' table walk is left out, so this is the cost of the cubics alone.
void BM_PlainCubicLoop(benchmark::State& state) {
  Fixture& f = shared();
  const float step = 1 / Rate;
  const int n = int(1.0 / double(step));
  for (auto _ : state) {
    float lo = 1e9f, hi = -1e9f;
    for (PaintStroke* s = f.list; s; s = s->next) {
      if (s->type != 5) continue;
      const float* p = static_cast<const float*>(s->data_points);
      const float* l = static_cast<const float*>(s->left_tangent_data_points);
      const float* r = static_cast<const float*>(s->right_tangent_data_points);
      for (int k = 0; k < Points; ++k) {
        const int i = (k + Points - 1) % Points, j = (i + 1) % Points;
        float t = 0;
        for (int m = 0; m < n; ++m, t += step) {
          const float u = 1 - t, b0 = u * u * u, b1 = 3 * t * u * u, b2 = 3 * t * t * u,
                      b3 = t * t * t;
          for (int d = 0; d < 2; ++d) {
            const float v = p[i * 2 + d] * b0 + r[i * 2 + d] * b1 + l[j * 2 + d] * b2 + p[j * 2 + d] * b3;
            lo = std::min(lo, v - 6), hi = std::max(hi, v + 6);
          }
        }
      }
    }
    benchmark::DoNotOptimize(lo);
    benchmark::DoNotOptimize(hi);
  }
}
BENCHMARK(BM_PlainCubicLoop)->Unit(benchmark::kMillisecond);

}  // namespace
