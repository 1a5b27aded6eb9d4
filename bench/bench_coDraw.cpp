// bench-libs: zelko_scene
// The scene drawing traversal in an off-screen window: one unlit draw and one lit draw of a
// scene of n nodes in groups of sixteen under the root, each node with a translation and a
// draw function that does nothing, and one pick walk that hits nothing. What is measured is
// the walk itself: the camera applied before every node, the matrix products and the stacks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "channels/chCamera.h"
#include "channels/math.h"
#include "scene/coDatabase.h"
#include "scene/coDraw.h"
#include "scene/coNode.h"
#include "tests/support/offscreen.h"

namespace {

void nothing(ChCameraStruct*, CoNode*, const MathMatrix, int32_t) {}
int32_t miss(ChCameraStruct*, CoNode*, const MathMatrix, int32_t, CoPickRecord*) { return 0; }
void moved(CoNode*, MathMatrix m) {
  MathMatrixIdentity(m);
  m[3][0] = 1.0f;
}

struct Scene {
  CoDatabase* db = nullptr;
  ChCameraStruct* camera = nullptr;
  explicit Scene(int32_t n) {
    static const int32_t window = OffscreenWindowOpen(256, 256, "bench");
    benchmark::DoNotOptimize(window);
    CoDatabaseInit();
    db = CoDatabaseAllocate();
    camera = ChCameraAllocate();
    ChCameraSetViewport(camera, 0, 255, 0, 255);
    ChCameraSetPerspective(camera, 45, 1, 1, 10000);
    CoDatabaseSetCamera(db, camera);
    CoNode* group = nullptr;
    for (int32_t i = 0; i < n; ++i) {
      CoNode* node = CoNodeAllocate(db, "n", i % 16 == 0 ? CO_NODE_GROUP : CO_NODE_SURFACE, 1);
      node->node3D->draw = nothing;
      node->node3D->pick = miss;
      node->node3D->getMatrix = moved;
      if (i % 16 == 0) {
        group = node;
      } else {
        CoNodeFlag(node, OBJECT);
        CoNodeAddChild(group, node);
      }
    }
  }
  ~Scene() {
    CoDatabaseDispose(&db);
    ChCameraDispose(&camera);
  }
};

void DrawScene(benchmark::State& state) {
  Scene scene(int32_t(state.range(0)));
  const int32_t lit = int32_t(state.range(1));
  for (auto _ : state) CoDrawAll(scene.db, 0, lit, 0, 0, -1);
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void PickScene(benchmark::State& state) {
  Scene scene(int32_t(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(CoDrawPickAll(scene.db, 0, 0, 0, 0));
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

}  // namespace

BENCHMARK(DrawScene)->Args({256, 0})->Args({4096, 0})->Args({4096, 1});
BENCHMARK(PickScene)->Arg(4096);
