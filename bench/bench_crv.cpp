// bench-libs: zelko_channels
// Sampling a 1,000-segment Bezier curve into its polyline in each mode, against CrvEval at
// as many parameters as the mode's polyline has points. Items are polyline points.
#include <benchmark/benchmark.h>

#include <cmath>

#include "channels/crv.h"

namespace {

CurveStruct* Wave() {
  CurveStruct* c = CrvBeginOpen(BEZIER, 2);
  for (int i = 0; i <= 1000; ++i) {
    float x = float(i), y = std::sin(float(i) * 0.7f) * 3;
    const float in[2] = {x - 0.3f, y - 1}, pos[2] = {x, y}, out[2] = {x + 0.3f, y + 1};
    CrvAddPt(c, SEG_BEZIER, in, pos, out);
  }
  return c;
}

// Mode 0 STEP (10 steps), 1 STRIDE (0.1), 2 CHORD (0.001).
void SetMode(CurveStruct* c, int64_t mode) {
  if (mode == 0) CrvStep(c, 10);
  if (mode == 1) CrvStride(c, 0.1f, 1);
  if (mode == 2) CrvAdaptive(c, 0.001f);
}

int32_t PolylinePoints(CurveStruct* c) {
  CurveCache* cache = CrvCache(c);
  int32_t n = cache ? cache->count : 0;
  CrvCacheKill(cache);
  return n;
}

void Sample(benchmark::State& state) {
  CurveStruct* c = Wave();
  SetMode(c, state.range(0));
  int32_t points = PolylinePoints(c);
  for (auto _ : state) {
    CurveCache* cache = CrvCache(c);
    benchmark::DoNotOptimize(cache->data);
    CrvCacheKill(cache);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * points);
  state.counters["points"] = points;
  CrvKill(c);
}

void Evaluate(benchmark::State& state) {
  CurveStruct* c = Wave();
  SetMode(c, state.range(0));
  int32_t points = PolylinePoints(c);
  float out[2];
  for (auto _ : state) {
    for (int32_t i = 0; i < points; ++i) {
      CrvEval(c, float(i) / float(points - 1), out);
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * points);
  state.counters["points"] = points;
  CrvKill(c);
}

}  // namespace

BENCHMARK(Sample)->ArgName("mode")->DenseRange(0, 2);
BENCHMARK(Evaluate)->ArgName("mode")->DenseRange(0, 2);
