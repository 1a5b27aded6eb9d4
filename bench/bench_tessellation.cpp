// bench-libs: zelko_render GLU GL
// The convex decomposition and the triangulator against GLU's tessellator on the same
// contours: concave polygons of 100 and 1,000 vertices split into convex pieces, glyph
// outlines of 100 to 500 points with a hole, and finely sampled wavy faces of 10,000 and
// 100,000 points.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "render/gePolygon.h"
#include "render/triangulator.h"
#include "tests/support/polygons.h"

namespace {

// A concave polygon: n points round the origin at random radii.
std::vector<polygons::Loop> Concave(int n) {
  std::mt19937 rng{uint32_t(n)};
  return {polygons::StarLoop(rng, n, 0, 0, 6, 10)};
}

// A face outline: the glyph outline's wavy ring without its hole.
std::vector<polygons::Loop> Face(int n) { return {polygons::GlyphOutline(n)[0]}; }

// A polygon record over the loops' points with the vertex array it indexes.
struct Split {
  std::vector<MathVector> vertices;
  gePolygon* polygon;
  explicit Split(const std::vector<polygons::Loop>& loops) {
    std::vector<int32_t> list;
    for (size_t l = 0; l < loops.size(); ++l) {
      if (l > 0) list.push_back(-1);
      for (const polygons::Point& p : loops[l]) {
        list.push_back(int32_t(vertices.size()));
        vertices.push_back({float(p.x), float(p.y), 0});
      }
    }
    polygon = gePolygonCreate(int32_t(list.size()));
    for (size_t k = 0; k < list.size(); ++k) polygon->vertexIdx[k] = list[k];
    gePolygonSetOutNvert(polygon);
    gePolygonCompNormal(polygon, vertices.data());
  }
  ~Split() { gePolygonDispose(polygon); }
};

void CountPiece(void* count, gePolygon* piece) {
  ++*static_cast<int64_t*>(count);
  gePolygonDispose(piece);
}

void ToConvex(benchmark::State& state) {
  Split split(Concave(int(state.range(0))));
  int64_t pieces = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(gePolygonToConvex(split.polygon, split.vertices.data(), CountPiece,
                                               &pieces));
  state.counters["pieces"] = double(pieces) / double(state.iterations());
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

int64_t meshVertices = 0;
void Nothing() {}
void Vertex(void*) { ++meshVertices; }
void Failed(const char*) { meshVertices = -1; }

void Triangulate(benchmark::State& state, const std::vector<polygons::Loop>& loops) {
  Triangulator* t = newTriangulator(Nothing, Nothing, Nothing, Nothing, Vertex, Nothing, Failed);
  size_t points = 0;
  for (const polygons::Loop& loop : loops) points += loop.size();
  for (auto _ : state) {
    in_bgnpoly(t, 0);
    for (const polygons::Loop& loop : loops) {
      in_bgnloop(t, 4);
      for (const polygons::Point& p : loop) in_vertex(t, float(p.x), float(p.y), nullptr);
      in_endloop(t);
    }
    in_endpoly(t);
  }
  freeTriangulator(t);
  if (meshVertices < 0) state.SkipWithError("triangulation failed");
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(points));
}

void Glu(benchmark::State& state, const std::vector<polygons::Loop>& loops) {
  size_t points = 0;
  for (const polygons::Loop& loop : loops) points += loop.size();
  for (auto _ : state) benchmark::DoNotOptimize(polygons::GluTessellation(loops).triangles.size());
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(points));
}

void TriangulateGlyph(benchmark::State& state) {
  Triangulate(state, polygons::GlyphOutline(int(state.range(0))));
}
void GluGlyph(benchmark::State& state) { Glu(state, polygons::GlyphOutline(int(state.range(0)))); }
void GluConcave(benchmark::State& state) { Glu(state, Concave(int(state.range(0)))); }
void TriangulateFace(benchmark::State& state) { Triangulate(state, Face(int(state.range(0)))); }
void GluFace(benchmark::State& state) { Glu(state, Face(int(state.range(0)))); }

}  // namespace

BENCHMARK(ToConvex)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(GluConcave)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(TriangulateGlyph)->Arg(100)->Arg(200)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(GluGlyph)->Arg(100)->Arg(200)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(TriangulateFace)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(GluFace)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
