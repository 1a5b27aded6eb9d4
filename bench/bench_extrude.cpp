// bench-libs: zelko_action
// Cost of bevelled lettering: one character shaped like an "O" (an outline of 200 points
// round a hole of 150) bevelled along a 25-point profile, the largest the text rows sample,
// with its contour tree, 25 offset rings, side mesh and caps; and one ring alone, the offset
// of a 24-pointed star inset far enough that most of its edges merge on the way.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "action/extrude.h"
#include "bench/bench_smoke.h"
#include "render/gePHedron.h"
#include "text/gfont/gfpath.h"

namespace {

GfPath* Circle(GfPath* after, int points, float radius, bool clockwise) {
  GfVertex* first = nullptr;
  GfVertex* last = nullptr;
  for (int i = 0; i < points; ++i) {
    const double a = 2 * M_PI * (clockwise ? points - i : i) / points;
    GfVertex* v = AllocVertex(float(50 + radius * std::cos(a)), float(50 + radius * std::sin(a)));
    (last ? last->next : first) = v;
    last = v;
  }
  return AllocPath(after, first);
}

void BevelCharacter(benchmark::State& state) {
  GfPath* outline = Circle(nullptr, 200, 40, false);
  Circle(outline, 150, 25, true);
  const int profilePoints = BenchSmokeOr(25, 3);
  std::vector<float> profile;
  for (int k = 0; k < profilePoints; ++k) {
    const double t = double(k) / (profilePoints - 1);
    profile.push_back(float(10 * t));
    profile.push_back(float(3 * std::sin(M_PI * t)));
  }
  const ActionGeomContour shape = {profilePoints, 2, profile.data(), 0};
  for (auto _ : state) {
    int32_t count = 0;
    gePHedron** meshes = makeBevelChar(outline, 'O', &shape, 10, 1, 1, &count);
    for (int32_t i = 0; i < count; ++i) gePHedronDispose(meshes[i]);
    benchmark::DoNotOptimize(count);
  }
  freePath(outline);
}

void OffsetStar(benchmark::State& state) {
  const int n = 48;
  std::vector<float> points;
  for (int i = 0; i < n; ++i) {
    const double r = i % 2 ? 6 : 10, a = 2 * M_PI * i / n;
    points.push_back(float(r * std::cos(a)));
    points.push_back(float(r * std::sin(a)));
  }
  const ActionGeomContour star = {n, 2, points.data(), 0};
  std::vector<MathVector> out(static_cast<size_t>(n));
  for (auto _ : state) {
    ActionGeomOffsetContour(star, out.data(), -4.5f, 0);
    benchmark::DoNotOptimize(out.data());
  }
}

BENCHMARK(BevelCharacter)->Unit(benchmark::kMicrosecond);
BENCHMARK(OffsetStar)->Unit(benchmark::kMicrosecond);

}  // namespace
