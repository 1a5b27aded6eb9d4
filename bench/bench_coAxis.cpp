// bench-libs: zelko_scene
// The matrices of the axis and light nodes in an off-screen window: an axis's matrix when its
// channels are unchanged (the cached matrix is copied out) and when one rotation changed
// since the last call (rebuilt on the graphics matrix stack, then copied), and a light's,
// which is built on every call.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "channels/channel.h"
#include "channels/math.h"
#include "channels/vector.h"
#include "scene/coAxis.h"
#include "scene/coDatabase.h"
#include "scene/coLight.h"
#include "scene/coNode.h"
#include "tests/support/offscreen.h"

namespace {

struct Nodes {
  CoDatabase* db = nullptr;
  CoNode* axis = nullptr;
  CoNode* light = nullptr;
  Nodes() {
    static const int32_t window = OffscreenWindowOpen(64, 64, "bench");
    benchmark::DoNotOptimize(window);
    CoDatabaseInit();
    db = CoDatabaseAllocate();
    axis = CoAxisAllocate(db, "axis");
    light = CoLightAllocate(db, "light");
    CoAxis* a = CoAxisGet(axis);
    CoAxisSetPosition(a, 10, 20, 30);
    CoAxisSetRotation(a, 15, 30, 45);
    CoAxisSetScaling(a, 50, 150, 200);
    CoAxisSetShearing(a, 5, 0, 10);
    CoNodeSetRotation(light, 15, 30, 45, 0, 0);
  }
  ~Nodes() { CoDatabaseDispose(&db); }
};

void AxisMatrixCached(benchmark::State& state) {
  Nodes nodes;
  MathMatrix m;
  for (auto _ : state) {
    CoNodeGetMatrix(nodes.axis, m);
    benchmark::DoNotOptimize(m[3][0]);
  }
}
BENCHMARK(AxisMatrixCached);

void AxisMatrixChanged(benchmark::State& state) {
  Nodes nodes;
  ChannelStruct* z = ChVectorGetZ(CoAxisGet(nodes.axis)->rotation);
  MathMatrix m;
  float angle = 0;
  for (auto _ : state) {
    ChSetValue(z, angle += 1);
    CoNodeGetMatrix(nodes.axis, m);
    benchmark::DoNotOptimize(m[3][0]);
  }
}
BENCHMARK(AxisMatrixChanged);

void LightMatrix(benchmark::State& state) {
  Nodes nodes;
  MathMatrix m;
  for (auto _ : state) {
    CoNodeGetMatrix(nodes.light, m);
    benchmark::DoNotOptimize(m[3][0]);
  }
}
BENCHMARK(LightMatrix);

}  // namespace
