// bench-libs: zelko_scene
// The schematic view of a node graph in an off-screen window: a drawing of the whole graph
// (links, discs and raster-font names), and a pick that misses, so that every node takes its
// own pick pass. The graph is a grid of chains hanging from the root, each node linked under
// the one above it, as a large processing graph is laid out.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>

#include "bench/bench_smoke.h"
#include "channels/chCamera.h"
#include "platform/irisgl/device.h"
#include "platform/irisgl/gl.h"
#include "scene/coDatabase.h"
#include "scene/coNode.h"
#include "scene/coSchematic.h"

namespace {

constexpr int Width = 1024, Height = 768;

struct Graph {
  int32_t gid = 0;
  CoDatabase* db = nullptr;
  ChCameraStruct* camera = nullptr;

  Graph(int chains, int depth) {
    unsetenv("DISPLAY");
    unsetenv("ZELKO_EVENTS");
    irisgl::setScreenSize(Width, Height);
    prefposition(0, Width - 1, 0, Height - 1);
    noborder();
    gid = winopen("bench");
    RGBmode();
    doublebuffer();
    gconfig();
    CoDatabaseInit();
    db = CoDatabaseAllocate();
    camera = ChCameraAllocate();
    ChCameraSetViewport(camera, 0, Width - 1, 0, Height - 1);
    ChCameraSetOrtho(camera, 0, 0, 100.0f * chains, -86.0f * depth, 86, -1000, 1000);
    CoDatabaseSetCamera(db, camera);
    for (int c = 0; c < chains; ++c) {
      CoNode* above = nullptr;
      for (int d = 0; d < depth; ++d) {
        const std::string name = "node" + std::to_string(c) + "_" + std::to_string(d);
        CoNode* node = CoNodeAllocate(db, name.c_str(), CO_NODE_AXIS, 0);
        node->PosX = int16_t(100 * c + 50);
        node->PosY = int16_t(-86 * d);
        if (above) CoNodeAddChild(above, node);
        above = node;
      }
    }
    // A pointer over no node.
    setvaluator(MOUSEX, 1, 0, Width - 1);
    setvaluator(MOUSEY, Height - 1, 0, Height - 1);
  }
  ~Graph() {
    CoDatabaseDispose(&db);
    ChCameraDispose(&camera);
    if (gid > 0) winclose(gid);
  }
};

void BM_SchematicDraw(benchmark::State& state) {
  Graph graph(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) {
    cpack(0);
    clear();
    CoSchematicDraw(graph.db);
    gflush();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(BM_SchematicDraw)->Args({BenchSmokeOr(40, 2), BenchSmokeOr(25, 2)})->Unit(benchmark::kMillisecond);

void BM_SchematicPickMiss(benchmark::State& state) {
  Graph graph(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(CoSchematicPick(graph.db, 0, 0, 0));
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(BM_SchematicPickMiss)->Args({BenchSmokeOr(40, 2), BenchSmokeOr(25, 2)})->Unit(benchmark::kMillisecond);

}  // namespace
