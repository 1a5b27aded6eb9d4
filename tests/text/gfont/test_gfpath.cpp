// Crossing resolution: the segment test's codes, the shapes fonts make (overlapping,
// self-crossing and touching contours), the table writer and debug text, and random sets of
// rectangles whose resolved area equals an independent union's.
#include "text/gfont/gfpath.h"

#include <gtest/gtest.h>

#include <polyclipping/clipper.hpp>

#include <random>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "tests/text/gfont/outline_fixtures.h"

namespace {

TEST(LineIntersect, TheCodesOfSharedEndsSidesParallelsAndCrossings) {
  struct Case {
    const char* name;
    Pt a, b, c, d;
    int32_t code;
    Pt at;  // checked for the codes that give a point
  } cases[] = {
      {"shared start", {0, 0}, {1, 0}, {0, 0}, {0, 1}, 11, {0, 0}},
      {"D on A", {0, 0}, {1, 0}, {0, 1}, {0, 0}, 19, {0, 0}},
      {"C on B", {0, 0}, {1, 0}, {1, 0}, {1, 1}, 13, {1, 0}},
      {"D on B", {0, 0}, {1, 0}, {1, 1}, {1, 0}, 21, {1, 0}},
      {"A on C wins over D on B", {0, 0}, {1, 0}, {0, 0}, {1, 0}, 11, {0, 0}},
      {"C and D on one side", {0, 0}, {1, 0}, {0, 1}, {1, 2}, 0, {}},
      {"A and B on one side of C-D", {0, 0}, {1, 0}, {2, -1}, {2, 1}, 0, {}},
      {"parallel apart", {0, 0}, {1, 0}, {0, 1}, {1, 1}, 0, {}},
      {"collinear overlapping", {0, 0}, {2, 0}, {1, 0}, {3, 0}, -1, {}},
      {"collinear apart", {0, 0}, {1, 0}, {2, 0}, {3, 0}, -1, {}},
      {"crossing", {0, 0}, {2, 2}, {0, 2}, {2, 0}, 1, {1, 1}},
      {"an end touching the other segment", {0, 0}, {2, 0}, {1, 1}, {1, 0}, 1, {1, 0}},
      {"crossing of long segments", {0, 0}, {4096.5f, 3}, {0, 3}, {4096.5f, 0}, 1, {2048.25f, 1.5f}},
      {"crossing off the grid", {0, 0}, {3, 1}, {1, 0}, {0, 1}, 1, {0.75f, 0.25f}},
  };
  for (const Case& k : cases) {
    GfVertex a{nullptr, k.a.x, k.a.y, 0}, b{nullptr, k.b.x, k.b.y, 0};
    GfVertex c{nullptr, k.c.x, k.c.y, 0}, d{nullptr, k.d.x, k.d.y, 0};
    float x = -99, y = -99;
    EXPECT_EQ(LineIntersect(&a, &b, &c, &d, &x, &y), k.code) << k.name;
    if (k.code > 0) {
      EXPECT_EQ(x, k.at.x) << k.name;
      EXPECT_EQ(y, k.at.y) << k.name;
    }
  }
}

TEST(PathFind, TheShapesOfOverlappingSelfCrossingAndTouchingContours) {
  struct Case {
    const char* name;
    std::vector<Poly> in;
    std::vector<Poly> out;
  } cases[] = {
      {"squares overlapping at a corner: the outer boundary",
       {{{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}, {{1, 1}, {3, 1}, {3, 3}, {1, 3}, {1, 1}}},
       {{{0, 0}, {2, 0}, {2, 1}, {3, 1}, {3, 3}, {1, 3}, {1, 2}, {0, 2}, {0, 0}}}},
      {"a figure eight loses the lobe between its crossing edges",
       {{{0, 0}, {2, 2}, {2, 0}, {0, 2}, {0, 0}}},
       {{{0, 0}, {1, 1}, {0, 2}, {0, 0}}}},
      {"rectangles sharing a corner: one path through it twice",
       {{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, {{1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}}},
       {{{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}, {0, 1}, {0, 0}}}},
      {"a ring stays two paths",
       {{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}, {{1, 1}, {1, 3}, {3, 3}, {3, 1}, {1, 1}}},
       {{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}, {{1, 1}, {1, 3}, {3, 3}, {3, 1}, {1, 1}}}},
      {"three equal points keep one",
       {{{0, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 0}}},
       {{{0, 0}, {1, 0}, {1, 1}, {0, 0}}}},
      {"a plus: two contours crossing four times",
       {{{0, 2}, {6, 2}, {6, 4}, {0, 4}, {0, 2}}, {{2, -1}, {4, -1}, {4, 7}, {2, 7}, {2, -1}}},
       {{{0, 2}, {2, 2}, {2, -1}, {4, -1}, {4, 2}, {6, 2}, {6, 4}, {4, 4}, {4, 7}, {2, 7}, {2, 4},
         {0, 4}, {0, 2}}}},
      {"three overlapping contours close into one outline",
       {{{0, 2}, {6, 2}, {6, 4}, {0, 4}, {0, 2}}, {{2, -1}, {4, -1}, {4, 7}, {2, 7}, {2, -1}},
        {{3, -2}, {5, -2}, {5, 0}, {3, 0}, {3, -2}}},
       {{{0, 2}, {2, 2}, {2, -1}, {3, -1}, {3, -2}, {5, -2}, {5, 0}, {4, 0}, {4, 2}, {6, 2},
         {6, 4}, {4, 4}, {4, 7}, {2, 7}, {2, 4}, {0, 4}, {0, 2}}}},
      {"a one-point path", {{{5, 5}}}, {{{5, 5}}}},
      {"a two-point path", {{{0, 0}, {1, 0}}}, {{{0, 0}, {1, 0}}}},
      {"contours apart stay apart",
       {{{0, 0}, {1, 0}, {1, 1}, {0, 0}}, {{5, 5}, {6, 5}, {6, 6}, {5, 5}}},
       {{{0, 0}, {1, 0}, {1, 1}, {0, 0}}, {{5, 5}, {6, 5}, {6, 6}, {5, 5}}}},
      // Contours that meet the loop cut off from them more than once at one point: once tails
      // are exchanged with that loop, its rest is the contour's own and must stay in it.
      {"running back along its own edge keeps the far end of the spike",
       {{{3, 5}, {0, 1}, {3, 1}, {1, 1}, {2, 0}, {3, 4}, {3, 5}}},
       {{{3, 5}, {0, 1}, {1, 1}, {2, 0}, {2.25f, 1}, {3, 1}, {2.25f, 1}, {3, 4}, {3, 5}}}},
      {"a zero-area spike and a crossing lobe",
       {{{0, 2}, {4, 4}, {2, 2}, {4, 4}, {2, 1}, {4, 3}, {1, 4}, {0, 2}}},
       {{{0, 2}, {2.8f, 3.4f}, {1, 4}, {0, 2}}}},
  };
  for (const Case& k : cases) {
    GfPath* list = PathList(k.in);
    PathFind(list);
    EXPECT_EQ(Points(list), k.out) << k.name;
    for (const GfPath* p = list; p; p = p->next) EXPECT_EQ(p->keep, 1) << k.name;
    freePath(list);
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << k.name << ": vertices left in no path";
#endif
  }
}

// An edge that ends on a point another contour passes through twice exchanges tails at the
// first pass; the second pass is then in the edge's own path and must not be exchanged with,
// or the chain between the two passes closes into a ring that no path holds.
TEST(PathFind, TouchingAContourThatPassesTwiceThroughThePointLeavesEveryVertexInAPath) {
  GfPath* list = PathList({{{2, 2}, {2, 0}, {1, 2}, {2, 2}},
                           {{0, 2}, {2, 3}, {1, 2}, {3, 1}, {0, 2}, {1, 2}, {0, 2}}});
  PathFind(list);
  const std::vector<Poly> out = Points(list);
  freePath(list);
  EXPECT_EQ(out.size(), 1u);
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "vertices left in no path";
#endif
}

TEST(PathFind, PointsMadeAtCrossingsAreMarked) {
  GfPath* list = PathList({{{0, 0}, {2, 2}, {2, 0}, {0, 2}, {0, 0}}});
  PathFind(list);
  std::vector<int32_t> marks;
  for (const GfVertex* v = list->first; v; v = v->next) marks.push_back(v->mark);
  EXPECT_EQ(marks, (std::vector<int32_t>{0, 1, 0, 0}));
  freePath(list);
}

TEST(ResolvePathIntersection, WritesTheLoopsOfTheCurvesIntoGrowingTables) {
  Curves curves({{{0, 0}, {2, 2}, {2, 0}, {0, 2}}, {{10, 10}, {11, 10}, {11, 11}}});
  std::vector<float> points{-1};
  std::vector<int32_t> sizes{-1, -1, -1};
  int32_t count = -1;
  ResolvePathIntersection(curves.data(), curves.size(), points, sizes, &count, 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(sizes, (std::vector<int32_t>{4, 4}));
  EXPECT_EQ(points, (std::vector<float>{0, 0, 1, 1, 0, 2, 0, 0, 10, 10, 11, 10, 11, 11, 10, 10}));

  GfPath* list = NewResolvePathIntersection(curves.data(), curves.size());
  EXPECT_EQ(Points(list), (std::vector<Poly>{{{0, 0}, {1, 1}, {0, 2}, {0, 0}},
                                            {{10, 10}, {11, 10}, {11, 11}, {10, 10}}}));
  freePath(list);

  count = -1;
  ResolvePathIntersection(curves.data(), 0, points, sizes, &count, 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(NewResolvePathIntersection(nullptr, 0), nullptr);
}

TEST(ResolvePathIntersection, MoreLoopsAndPointsThanTheOldTablesHeldFitTheGrowingTables) {
  std::vector<Poly> squares;
  for (int i = 0; i < 70; ++i) {
    const float x = float(3 * i);
    squares.push_back({{x, 0}, {x + 1, 0}, {x + 1, 1}, {x, 1}});
  }
  Curves curves(squares);
  std::vector<float> points;
  std::vector<int32_t> sizes;
  int32_t count = 0;
  ResolvePathIntersection(curves.data(), curves.size(), points, sizes, &count, 0);
  EXPECT_EQ(count, 70);
  EXPECT_EQ(points.size(), 70u * 5 * 2);
}

TEST(PathDebugText, PrintsPathsAndVerticesInTheirFormats) {
  GfPath* list = PathList({{{0, 0}, {1.5f, 0}}, {{2, 3}}});
  list->next->keep = 0;
  testing::internal::CaptureStdout();
  PrintPath(list);
  PrintVertex("at ", list->first);
  const std::string text = testing::internal::GetCapturedStdout();
  EXPECT_EQ(text,
            "Path[0] = {\n\tMove[0] to (0.000000, 0.000000);\n\tLine[1] to (1.500000, 0.000000);\n"
            "} (PROCESS)\n"
            "Path[1] = {\n\tMove[0] to (2.000000, 3.000000);\n} (DONTPROCESSED)\n"
            "at (0.000000, 0.000000) -> (1.500000, 0.000000)\n");
  freePath(list);
}

TEST(ResolvePathIntersection, DebugOnePrintsTheListBeforeAndAfter) {
  Curves curves({{{0, 0}, {2, 2}, {2, 0}, {0, 2}}});
  std::vector<float> points;
  std::vector<int32_t> sizes;
  int32_t count = 0;
  testing::internal::CaptureStdout();
  ResolvePathIntersection(curves.data(), curves.size(), points, sizes, &count, 1);
  const std::string text = testing::internal::GetCapturedStdout();
  EXPECT_EQ(text.find("Path[0]"), 0u);
  EXPECT_NE(text.find("Path[0]", 1), std::string::npos);
  EXPECT_NE(text.find("(1.000000, 1.000000)"), std::string::npos);
}

// Random axis-aligned rectangles at coordinates off any common grid, so that no two edges
// share a line; every rectangle starts at a corner outside all the others.
std::vector<Poly> RandomRectangles(std::mt19937& random, int count) {
  std::uniform_real_distribution<float> at(0, 100), size(5, 40);
  std::vector<Poly> rects;
  while (int(rects.size()) < count) {
    const float x = at(random), y = at(random), w = size(random), h = size(random);
    Poly r{{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    auto inside = [](const Pt& p, const Poly& q) {
      return p.x >= q[0].x && p.x <= q[2].x && p.y >= q[0].y && p.y <= q[2].y;
    };
    bool fits = true;
    for (const Poly& q : rects) {
      bool allIn = true, allOut = true;
      for (const Pt& p : r) (inside(p, q) ? allOut : allIn) = false;
      bool holds = true;
      for (const Pt& p : q) holds = holds && inside(p, r);
      fits = fits && !allIn && !holds && !inside(r[0], q) && !inside(q[0], r);
    }
    if (fits) rects.push_back(r);
  }
  return rects;
}

double UnionArea(const std::vector<Poly>& rects) {
  ClipperLib::Clipper clipper;
  const double unit = 1 << 16;
  for (const Poly& r : rects) {
    ClipperLib::Path path;
    for (const Pt& p : r)
      path.push_back({ClipperLib::cInt(std::llround(p.x * unit)), ClipperLib::cInt(std::llround(p.y * unit))});
    clipper.AddPath(path, ClipperLib::ptSubject, true);
  }
  ClipperLib::Paths result;
  clipper.Execute(ClipperLib::ctUnion, result, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  double area = 0;
  for (const ClipperLib::Path& p : result) area += ClipperLib::Area(p);
  return area / (unit * unit);
}

TEST(ResolvePathIntersection, RandomRectanglesResolveToTheAreaOfTheirUnion) {
  std::mt19937 random(109);
  for (int trial = 0; trial < 60; ++trial) {
    const int count = 2 + trial % 3;
    std::vector<Poly> rects = RandomRectangles(random, count);
    Curves curves(rects);
    GfPath* list = NewResolvePathIntersection(curves.data(), curves.size());
    const double resolved = EvenOddArea(Points(list));
    freePath(list);
    const double expected = UnionArea(rects);
    std::string shape;
    for (const Poly& r : rects)
      shape += " " + std::to_string(r[0].x) + "," + std::to_string(r[0].y) + "-" +
               std::to_string(r[2].x) + "," + std::to_string(r[2].y);
    EXPECT_NEAR(resolved, expected, expected * 1e-3) << "trial " << trial << " of " << count << shape;
  }
}

// Contours that share an edge, with a third crossing it at a point that float cannot hold:
// the crossing vertex lies a hair off the lines, and the edges through it must not find the
// same crossing again a float step away (the walk would never end).
TEST(PathFind, OverlappingContoursWithASharedEdgeResolveToTheirUnion) {
  struct Case {
    const char* name;
    std::vector<Poly> in;
  } cases[] = {
      {"a third contour crosses the shared edge off the float grid",
       {{{4, 1}, {4, 2}, {1, 3}, {4, 1}}, {{0, 4}, {2, 1}, {4, 1}, {0, 4}},
        {{0, 4}, {1, 3}, {4, 2}, {4, 3}, {0, 4}}}},
      {"a square and a triangle crossing off the float grid",
       {{{0, 0}, {3, 0}, {3, 3}, {0, 3}, {0, 0}}, {{1, 1}, {6, 2}, {2, 6}, {1, 1}}}},
  };
  for (const Case& k : cases) {
    GfPath* list = PathList(k.in);
    PathFind(list);
    const std::vector<Poly> out = Points(list);
    freePath(list);
    EXPECT_EQ(out.size(), 1u) << k.name;
    EXPECT_NEAR(EvenOddArea(out), UnionArea(k.in), 1e-3) << k.name;
  }
}

}  // namespace
