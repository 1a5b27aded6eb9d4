// Building polyhedra: coordinate adding of a 100,000-face grid and vertex normals by corner
// hashing over 1,000,000 corners, each against a weld of the same corners in a
// std::unordered_map keyed by the quantised position.
// bench-libs: zelko_render
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "bench/bench_smoke.h"
#include "render/gePHedron.h"
#include "render/gePHedronUtil.h"

namespace {

// Corners of a w x h grid of quads over a gently rolling surface, four per quad.
std::vector<MathVector> GridCorners(int w, int h) {
  std::vector<MathVector> corners;
  corners.reserve(size_t(w) * size_t(h) * 4);
  // A corner depends on its grid indices alone, so quads that meet at a point push bit-identical
  // copies of it, and a weld can find them equal.
  auto at = [](int i, int j) {
    return MathVector{float(i) * 0.1f, float(j) * 0.1f, 0.3f * std::sin(i * 0.05f) * std::cos(j * 0.07f)};
  };
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      corners.push_back(at(i, j));
      corners.push_back(at(i + 1, j));
      corners.push_back(at(i + 1, j + 1));
      corners.push_back(at(i, j + 1));
    }
  return corners;
}

// A position in whole units of 1e-5. Equality is exact on the integers, which an unordered_map
// needs; comparing floats with a tolerance would not give consistent groups.
struct Key {
  int64_t x, y, z;
  bool operator==(const Key& o) const { return x == o.x && y == o.y && z == o.z; }
};
struct KeyHash {
  size_t operator()(const Key& k) const {
    // The products stay inside int64: the largest x used here, 50, gives k.x = 5,000,000 and a
    // product of about 3.7e14. Keys that hash alike are still told apart by operator==.
    return size_t(k.x * 73856093) ^ size_t(k.y * 19349663) ^ size_t(k.z * 83492791);
  }
};
Key Quantised(const MathVector& v) {
  // Rounds to the nearest unit. One grid step of 0.1 is 10,000 units, so neighbouring grid points
  // cannot fall on one key.
  return {int64_t(std::llround(v.x * 1e5)), int64_t(std::llround(v.y * 1e5)), int64_t(std::llround(v.z * 1e5))};
}

void BM_CoordAddPolygonGrid(benchmark::State& state) {
  const std::vector<MathVector> corners = GridCorners(BenchSmokeOr(400, 40), BenchSmokeOr(250, 25));
  for (auto _ : state) {
    // A new polyhedron for each iteration, so allocation, growth and disposal are timed along with
    // the adding.
    gePHedron* ph = gePHedronBeginNew();
    for (size_t q = 0; q < corners.size(); q += 4)
      gePHedronCoordAddPolygon(ph, 4, &corners[q], nullptr, nullptr, -1, -1);
    benchmark::DoNotOptimize(ph->numVertices);
    gePHedronDispose(ph);
  }
  // Items are faces, not corners: 400 x 250 = 100,000 an iteration at full size.
  state.SetItemsProcessed(state.iterations() * int64_t(corners.size() / 4));
}
BENCHMARK(BM_CoordAddPolygonGrid)->Unit(benchmark::kMillisecond);

void BM_UnorderedMapWeldGrid(benchmark::State& state) {
  const std::vector<MathVector> corners = GridCorners(BenchSmokeOr(400, 40), BenchSmokeOr(250, 25));
  for (auto _ : state) {
    // The containers are built and freed inside the loop, to match the polyhedron's timed
    // lifetime.
    std::unordered_map<Key, int32_t, KeyHash> index;
    std::vector<MathVector> vertices;
    std::vector<int32_t> polygonIdx(corners.size());
    for (size_t c = 0; c < corners.size(); ++c) {
      // The size passed is the index the corner gets if it is new; for a known key try_emplace
      // leaves the entry alone and returns the old index. The first quad gets 0, 1, 2, 3 and the
      // next one 1, 4, 5, 2.
      auto [it, added] = index.try_emplace(Quantised(corners[c]), int32_t(vertices.size()));
      if (added) vertices.push_back(corners[c]);
      polygonIdx[c] = it->second;
    }
    benchmark::DoNotOptimize(vertices.size());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(corners.size() / 4));
}
BENCHMARK(BM_UnorderedMapWeldGrid)->Unit(benchmark::kMillisecond);

// A 500 x 500 quad grid: 1,000,000 corners on 251,001 vertices.
gePHedron* NormalsGrid() {
  const int w = BenchSmokeOr(500, 50), h = w;
  gePHedron* ph = gePHedronBeginNew();
  std::vector<MathVector> v;
  for (int j = 0; j <= h; ++j)
    for (int i = 0; i <= w; ++i)
      v.push_back({float(i) * 0.1f, float(j) * 0.1f, 0.3f * std::sin(i * 0.05f) * std::cos(j * 0.07f)});
  gePHedronAddVertices(ph, int32_t(v.size()), v.data());
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      const int32_t a = j * (w + 1) + i;
      // Goes round the quad counter-clockwise seen from +z. With w = 500 the first quad is 0, 1,
      // 502, 501, a row being w + 1 vertices long.
      const int32_t quad[4] = {a, a + 1, a + w + 2, a + w + 1};
      gePHedronIndexAddPolygon(ph, 4, quad, nullptr, nullptr, -1, 0);
    }
  gePHedronEndNew(ph);
  // The caller owns the result and must dispose of it.
  return ph;
}

void BM_HashVertexNorms(benchmark::State& state) {
  gePHedron* ph = NormalsGrid();
  for (auto _ : state) {
    // The same polyhedron serves every iteration, so calls after the first work on one that has
    // already been through the hashing.
    gePHedronHashVertexNorms(ph);
    benchmark::DoNotOptimize(ph->numVertexNormals);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(ph->numPolygons) * 4);
  gePHedronDispose(ph);
}
BENCHMARK(BM_HashVertexNorms)->Unit(benchmark::kMillisecond);

// The same corners grouped by position alone in a std::unordered_map, face normals summed.
void BM_UnorderedMapWeldNormals(benchmark::State& state) {
  gePHedron* ph = NormalsGrid();
  for (auto _ : state) {
    std::unordered_map<Key, int32_t, KeyHash> index;
    std::vector<MathVector> sums;
    for (int32_t p = 0; p < ph->numPolygons; ++p) {
      gePolygon* polygon = ph->polygons[p];
      for (int32_t k = 0; k < polygon->nvert; ++k) {
        auto [it, added] = index.try_emplace(Quantised(ph->vertices[polygon->vertexIdx[k]]), int32_t(sums.size()));
        if (added) sums.push_back({0, 0, 0});
        MathVector& s = sums[size_t(it->second)];
        // Face normals are added as stored: an inner vertex collects four, a vertex at a corner of
        // the grid one.
        s.x += polygon->normal.x, s.y += polygon->normal.y, s.z += polygon->normal.z;
        polygon->normalIdx[k] = it->second;
      }
    }
    for (MathVector& s : sums) {
      const float l = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
      // A sum that nearly cancels out is left as it is, which avoids dividing by zero.
      if (l > 0.0001f) s = {s.x / l, s.y / l, s.z / l};
    }
    benchmark::DoNotOptimize(sums.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(ph->numPolygons) * 4);
  gePHedronDispose(ph);
}
BENCHMARK(BM_UnorderedMapWeldNormals)->Unit(benchmark::kMillisecond);

}  // namespace
