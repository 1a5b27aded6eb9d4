// bench-libs: zelko_render
// Triangulating one face of many samples: a round closed Bezier curve of four segments, each
// sampled in the given number of steps (a long side imported and sampled finely). The time
// per sample should stay flat as the face grows.
#include <benchmark/benchmark.h>

#include "render/geCurve.h"
#include "render/geFace.h"

namespace {

void BM_FaceTriangulate(benchmark::State& state) {
  CurveStruct* c = CrvBeginClosed(BEZIER, 2);
  const float r = 10000, k = 0.5523f * r;
  const float points[4][3][2] = {{{k, -r}, {r, 0}, {r, k}},
                                 {{k, r}, {0, r}, {-k, r}},
                                 {{-r, k}, {-r, 0}, {-r, -k}},
                                 {{-k, -r}, {0, -r}, {k, -r}}};
  for (const auto& p : points) CrvAddPt(c, SEG_BEZIER, p[0], p[1], p[2]);
  CrvEnd(c);
  if (CrvStep(c, int32_t(state.range(0))) != 1) return state.SkipWithError("curve sampling");
  geFace* f = geFaceBeginNew();
  geFaceAddCurve(f, c, 0, 0);
  geFaceEndNew(f);
  int64_t triangles = 0;
  for (auto _ : state) {
    geTMesh* mesh = geFaceGenerateTMesh(f);
    if (!mesh) return state.SkipWithError("triangulation");
    triangles = mesh->numTriangles;
    geTMeshDispose(mesh);
  }
  geFaceDispose(f);
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0) * 4);
  state.counters["triangles"] = double(triangles);
}
BENCHMARK(BM_FaceTriangulate)->Arg(10000)->Arg(150000)->Unit(benchmark::kMillisecond);

}  // namespace
