/*
 * Feeds polygons to the triangulator through its begin, vertex and end calls and checks what comes
 * back through the callbacks. The callbacks have no argument for a context, so they write to
 * whichever Recorder the global pointer names; the Triangulate helper sets that pointer, passes
 * the loops and clears it again. The recorder keeps the raw stream and replays it into triangles,
 * so a test can compare exact text, or only area and orientation where the choice of triangles is
 * left open. Further tests cover misuse and reuse after a failure, the event sort, and large or
 * random input.
 */
#include "render/triangulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/support/polygons.h"

namespace {

// The address of a Pt is passed in with its coordinates and comes back in MeshVertex, so a point
// must stay where it is until in_endpoly has returned. The label names it in the stream.
struct Pt {
  float x, y;
  int label;
};

// What the callbacks saw: the stream in the B / S / E notation with the vertices' labels, the
// triangles replayed from it, the errors and the polygon ends.
struct Recorder {
  std::string stream;
  std::vector<std::array<Pt, 3>> triangles;  // copies: the loops may be gone
  std::vector<std::string> errors;
  int polygonBegins = 0, polygonEnds = 0;
  const Pt* held[2] = {nullptr, nullptr};
  int heldCount = 0;
  // As with a strip, every other triangle of a mesh runs the other way, and a swap counts as a
  // step: the parity tells which way the next triangle is to be read.
  int parity = 0;
};
// Must point to a live Recorder during any call that can reach a callback; it is null between
// runs, and the callbacks use it unchecked.
Recorder* recorder = nullptr;

void PolygonBegin() { ++recorder->polygonBegins; }
void PolygonEnd() { ++recorder->polygonEnds; }
void MeshBegin() {
  recorder->stream += "B ";
  recorder->heldCount = 0;
  recorder->parity = 0;
}
// Exchanges which held vertex is dropped next, without turning the triangle over. In `B 1 2 4 S 3
// E` the vertices 2 and 4 are held after the first triangle and the parity is 1; the swap makes
// them 4 and 2 with parity 0, so vertex 3 gives (4, 2, 3), the same triangle as without the swap,
// but now 4 leaves and 2 stays.
void MeshSwap() {
  recorder->stream += "S ";
  std::swap(recorder->held[0], recorder->held[1]);
  recorder->parity ^= 1;
}
void MeshVertex(void* user) {
  const Pt* p = static_cast<const Pt*>(user);
  recorder->stream += std::to_string(p->label) + " ";
  if (recorder->heldCount < 2) {
    recorder->held[recorder->heldCount++] = p;
    return;
  }
  // Parity 1 reads the held pair back to front, which undoes the alternating direction so that
  // each triangle can be tested for counter-clockwise order.
  const int first = recorder->parity;
  recorder->triangles.push_back({*recorder->held[first], *recorder->held[1 - first], *p});
  recorder->parity ^= 1;
  recorder->held[0] = recorder->held[1];
  recorder->held[1] = p;
}
void MeshEnd() { recorder->stream += "E "; }
void Error(const char* message) { recorder->errors.push_back(message); }

Triangulator* NewRecordingTriangulator() {
  return newTriangulator(PolygonBegin, PolygonEnd, MeshBegin, MeshSwap, MeshVertex, MeshEnd, Error);
}

struct Loop {
  int type;
  std::vector<Pt> points;
};

std::vector<Pt> Labelled(const std::vector<std::array<float, 2>>& xy, int first = 1) {
  std::vector<Pt> points;
  for (size_t k = 0; k < xy.size(); ++k) points.push_back({xy[k][0], xy[k][1], first + int(k)});
  return points;
}

// Labels move with their points, so a corner keeps its label and the same stream can be expected
// for both directions.
std::vector<Pt> Reversed(std::vector<Pt> points) {
  std::reverse(points.begin(), points.end());
  return points;
}

// Runs one polygon through t; the stream without its last blank.
std::string Triangulate(Triangulator* t, Recorder& r, const std::vector<Loop>& loops) {
  recorder = &r;
  in_bgnpoly(t, 0);
  for (const Loop& loop : loops) {
    in_bgnloop(t, loop.type);
    for (const Pt& p : loop.points) in_vertex(t, p.x, p.y, const_cast<Pt*>(&p));
    in_endloop(t);
  }
  in_endpoly(t);
  recorder = nullptr;
  // A refused polygon may leave the stream empty, and pop_back on an empty string is undefined.
  if (!r.stream.empty()) r.stream.pop_back();
  return r.stream;
}

std::string Triangulate(const std::vector<Loop>& loops, Recorder* out = nullptr) {
  Triangulator* t = NewRecordingTriangulator();
  Recorder r;
  const std::string stream = Triangulate(t, r, loops);
  freeTriangulator(t);
  if (out) *out = r;
  return stream;
}

double SignedArea(const Pt& a, const Pt& b, const Pt& c) {
  return ((double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x)) / 2;
}

// Signed areas are added, so a clockwise triangle subtracts instead of being counted as if it were
// right.
double Area(const Recorder& r) {
  double area = 0;
  for (const auto& tri : r.triangles) area += SignedArea(tri[0], tri[1], tri[2]);
  return area;
}

const std::vector<Pt> kSquare = Labelled({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
const std::vector<Pt> kOuter = Labelled({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
const std::vector<Pt> kHole = Labelled({{3, 3}, {7, 3}, {7, 7}, {3, 7}}, 11);

}  // namespace

TEST(Triangulator, StreamsOfSingleLoops) {
  struct Case {
    const char* name;
    std::vector<Pt> points;
    const char* stream;
    // Worked from the outline: the comb is a 4 by 3 rectangle less two notches of area 1, 12 - 2 =
    // 10; the notched square is 16 - 1 = 15.
    double area;
  } cases[] = {
      {"square", kSquare, "B 1 2 4 S 3 E", 1},
      {"square reversed", Reversed(kSquare), "B 1 2 4 S 3 E", 1},
      {"triangle", Labelled({{0, 0}, {1, 0}, {0, 1}}), "B 1 2 3 E", 0.5},
      {"pentagon", Labelled({{0, 0}, {2, -1}, {4, 0}, {3, 2}, {1, 2}}), "B 1 2 5 S 4 3 E", 8},
      {"comb", Labelled({{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}, {4, 3}, {0, 3}}),
       "B 1 2 7 3 S 4 6 5 E", 10},
      {"notch from the right",
       Labelled({{0, 0}, {4, 0}, {4, 1.5}, {2, 2}, {4, 2.5}, {4, 4}, {0, 4}}),
       "B 4 7 S 1 S 2 3 E B 4 5 7 S 6 E", 15},
  };
  for (const Case& c : cases) {
    Recorder r;
    EXPECT_EQ(Triangulate({{4, c.points}}, &r), c.stream) << c.name;
    EXPECT_DOUBLE_EQ(Area(r), c.area) << c.name;
    EXPECT_EQ(r.polygonBegins, 1);
    EXPECT_EQ(r.polygonEnds, 1);
    EXPECT_TRUE(r.errors.empty()) << c.name;
  }
}

TEST(Triangulator, SquareWithAHole) {
  // Two meshes of six vertices, four triangles each: eight in all, covering 100 - 16 = 84. The
  // first has a swap before its first triangle, so 11 and 4 are held as 4 and 11 with parity 1,
  // and vertex 1 gives (11, 4, 1), counter-clockwise.
  const char* ring = "B 11 4 S 1 12 2 13 E B 11 14 4 13 3 2 E";
  for (int outerReversed = 0; outerReversed < 2; ++outerReversed)
    for (int holeReversed = 0; holeReversed < 2; ++holeReversed) {
      Recorder r;
      EXPECT_EQ(Triangulate({{4, outerReversed ? Reversed(kOuter) : kOuter},
                     {4, holeReversed ? Reversed(kHole) : kHole}},
                    &r),
                ring);
      EXPECT_DOUBLE_EQ(Area(r), 84);
    }
  // Oriented by the caller: the outer counter-clockwise, the hole clockwise.
  EXPECT_EQ(Triangulate({{1, Reversed(kOuter)}, {0, kHole}}), ring);
  Recorder r;
  // With both loops running the same way under one fixed type the polygon is refused, and no mesh
  // has been handed out by then.
  EXPECT_EQ(Triangulate({{1, kOuter}, {1, kHole}}, &r), "");
  EXPECT_EQ(r.errors, std::vector<std::string>{"bad orientation or intersecting edges"});
  EXPECT_EQ(r.polygonEnds, 0);
}

TEST(Triangulator, NotchFromTheLeftMerges) {
  const std::vector<Pt> notch =
      Labelled({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 2.5}, {2, 2}, {0, 1.5}});
  for (const auto& points : {notch, Reversed(notch)}) {
    Recorder r;
    Triangulate({{4, points}}, &r);
    EXPECT_TRUE(r.errors.empty());
    EXPECT_DOUBLE_EQ(Area(r), 15);
    // The total alone could hide an overlap cancelled by a clockwise triangle; this rules that
    // out. Zero is allowed for flat triangles.
    for (const auto& tri : r.triangles) EXPECT_GE(SignedArea(tri[0], tri[1], tri[2]), 0);
  }
}

TEST(Triangulator, ThreeDeepNestingInAnyOrderAndDirection) {
  const std::vector<std::vector<Pt>> loops = {
      Labelled({{0, 0}, {20, 0}, {20, 20}, {0, 20}}, 1),
      Labelled({{1, 1}, {4, 1}, {4, 4}, {1, 4}}, 11),
      Labelled({{2, 2}, {3, 2}, {3, 3}, {2, 3}}, 21)};
  // Sorted at the start, because next_permutation stops after the last arrangement in order and
  // would otherwise skip some of the six.
  std::vector<int> order = {0, 1, 2};
  do {
    // Bit k reverses loop k: 5 is binary 101 and turns loops 0 and 2. Filled area alternates with
    // depth, 400 - 9 + 1 = 392, whatever the order and directions.
    for (int directions = 0; directions < 8; ++directions) {
      std::vector<Loop> polygon;
      for (int k : order)
        polygon.push_back({4, directions >> k & 1 ? Reversed(loops[size_t(k)]) : loops[size_t(k)]});
      Recorder r;
      Triangulate(polygon, &r);
      EXPECT_TRUE(r.errors.empty());
      EXPECT_DOUBLE_EQ(Area(r), 392) << order[0] << order[1] << order[2] << " " << directions;
    }
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST(Triangulator, RepeatedPointInsideAVerticalEdgeIsKept) {
  Recorder r;
  Triangulate({{4, Labelled({{0, 0}, {2, 0}, {2, 1}, {2, 1}, {2, 2}, {0, 2}})}}, &r);
  EXPECT_TRUE(r.errors.empty());
  EXPECT_DOUBLE_EQ(Area(r), 4);
  // The edge of no length between the two copies of (2, 1) yields one triangle without area; small
  // whole coordinates make the comparison with 0 exact.
  int flat = 0;
  for (const auto& tri : r.triangles) flat += SignedArea(tri[0], tri[1], tri[2]) == 0;
  EXPECT_EQ(flat, 1);
}

// Each failing polygon reports its message, ends no polygon, and leaves the triangulator as
// good as new for the next one.
TEST(Triangulator, FailuresReportTheirMessageAndLeaveTheTriangulatorReusable) {
  const std::vector<Pt> square = Labelled({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  struct Case {
    const char* name;
    void (*calls)(Triangulator* t, const std::vector<Pt>& points);
    std::vector<std::string> errors;
  } cases[] = {
      {"type 0 alone",
       [](Triangulator* t, const std::vector<Pt>& p) {
         in_bgnpoly(t, 0);
         in_bgnloop(t, 0);
         for (const Pt& v : p) in_vertex(t, v.x, v.y, const_cast<Pt*>(&v));
         in_endloop(t);
         in_endpoly(t);
       },
       {"bad orientation or intersecting edges"}},
      {"clockwise type 3",
       [](Triangulator* t, const std::vector<Pt>& p) {
         in_bgnpoly(t, 0);
         in_bgnloop(t, 3);
         // Counts down with an unsigned index: the test comes before the decrement takes effect,
         // so four points give 3, 2, 1, 0 and then stop.
         for (size_t k = p.size(); k-- > 0;) in_vertex(t, p[k].x, p[k].y, const_cast<Pt*>(&p[k]));
         in_endloop(t);
         in_endpoly(t);
       },
       {"bad orientation or intersecting edges"}},
      {"self-crossing",
       [](Triangulator* t, const std::vector<Pt>& p) {
         in_bgnpoly(t, 0);
         in_bgnloop(t, 4);
         const float xy[4][2] = {{0, 0}, {2, 2}, {2, 0}, {0, 2}};
         for (int k = 0; k < 4; ++k) in_vertex(t, xy[k][0], xy[k][1], const_cast<Pt*>(&p[size_t(k)]));
         in_endloop(t);
         in_endpoly(t);
       },
       {"intersecting edges"}},
      {"repeated corner",
       [](Triangulator* t, const std::vector<Pt>& p) {
         in_bgnpoly(t, 0);
         in_bgnloop(t, 4);
         // The doubled point is a corner here, where the bottom edge meets the right one, and is
         // refused; the doubled point inside a straight vertical edge in the test above is
         // accepted.
         const float xy[5][2] = {{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}};
         for (int k = 0; k < 5; ++k) in_vertex(t, xy[k][0], xy[k][1], const_cast<Pt*>(&p[0]));
         in_endloop(t);
         in_endpoly(t);
       },
       {"vertex/edge intersection"}},
      {"crossing edges leave a vertex on a ray already gone",
       [](Triangulator* t, const std::vector<Pt>& p) {
         in_bgnpoly(t, 0);
         in_bgnloop(t, 4);
         const float xy[7][2] = {{-5, 4}, {-3, 5}, {2, 0}, {-3, 0}, {0, 4}, {-0.5f, 5}, {6, 0}};
         for (int k = 0; k < 7; ++k) in_vertex(t, xy[k][0], xy[k][1], const_cast<Pt*>(&p[0]));
         in_endloop(t);
         in_endpoly(t);
       },
       {"vertex/edge intersection"}},
      {"loop without polygon",
       [](Triangulator* t, const std::vector<Pt>& p) {
         in_bgnloop(t, 4);
         in_vertex(t, p[0].x, p[0].y, nullptr);
         in_endloop(t);
         in_endpoly(t);
       },
       {"missing in_bgnpoly", "missing in_bgnpoly", "missing in_bgnpoly"}},
      {"polygon twice",
       [](Triangulator* t, const std::vector<Pt>&) {
         in_bgnpoly(t, 0);
         in_bgnpoly(t, 0);
       },
       {"missing in_endpoly"}},
      {"polygon inside a loop",
       [](Triangulator* t, const std::vector<Pt>&) {
         in_bgnpoly(t, 0);
         in_bgnloop(t, 4);
         in_bgnpoly(t, 0);
       },
       {"missing in_endloop/in_endpoly"}},
      {"loop inside a loop, polygon end inside a loop",
       [](Triangulator* t, const std::vector<Pt>&) {
         in_bgnpoly(t, 0);
         in_bgnloop(t, 4);
         in_bgnloop(t, 4);
         // Begins again without an in_endpoly and without a message: the failure above has already
         // put the triangulator back to its idle state, so the second half is a case of its own.
         in_bgnpoly(t, 0);
         in_bgnloop(t, 4);
         in_endpoly(t);
       },
       {"missing in_endloop", "missing in_endloop"}},
      {"loop end without loop",
       [](Triangulator* t, const std::vector<Pt>&) {
         in_bgnpoly(t, 0);
         in_endloop(t);
       },
       {"missing in_bgnloop"}},
      {"empty loop",
       [](Triangulator* t, const std::vector<Pt>&) {
         in_bgnpoly(t, 0);
         in_bgnloop(t, 4);
         in_endloop(t);
       },
       {"illegal data"}},
      {"loop type outside 0 to 4",
       [](Triangulator* t, const std::vector<Pt>& p) {
         in_bgnpoly(t, 0);
         in_bgnloop(t, 5);
         // The refused type has already dropped the polygon. The four vertices add no messages,
         // and in_endloop then finds no polygon open.
         for (const Pt& v : p) in_vertex(t, v.x, v.y, const_cast<Pt*>(&v));
         in_endloop(t);
       },
       {"illegal data", "missing in_bgnpoly"}},
  };
  // From a triangulator that has seen nothing else; the shared one below must reproduce this
  // stream after each failure.
  const std::string fresh = Triangulate({{4, square}});
  Triangulator* t = NewRecordingTriangulator();
  for (const Case& c : cases) {
    Recorder r;
    recorder = &r;
    c.calls(t, square);
    recorder = nullptr;
    EXPECT_EQ(r.errors, c.errors) << c.name;
    EXPECT_EQ(r.polygonEnds, 0) << c.name;
    Recorder after;
    EXPECT_EQ(Triangulate(t, after, {{4, square}}), fresh) << c.name;
    EXPECT_TRUE(after.errors.empty()) << c.name;
  }
  freeTriangulator(t);
}

TEST(Triangulator, EventSortIsStableByXThenY) {
  Triangulator* t = NewRecordingTriangulator();
  std::mt19937 rng(7);
  for (int n = 0; n < 300; n += 1 + n / 10) {
    std::vector<TriVert> verts(static_cast<size_t>(n));
    for (TriVert& v : verts) {
      // Only 5 * 3 = 15 different positions, so from 16 vertices on ties are certain. The sort
      // moves pointers, and comparing pointers shows whether equal vertices kept their order.
      v.x = float(rng() % 5);
      v.y = float(rng() % 3);
    }
    std::vector<TriVert*> sorted, expected;
    for (TriVert& v : verts) sorted.push_back(&v);
    expected = sorted;
    std::stable_sort(expected.begin(), expected.end(), [](const TriVert* a, const TriVert* b) {
      return a->x < b->x || (a->x == b->x && a->y < b->y);
    });
    msort(t, sorted.data(), n);
    EXPECT_EQ(sorted, expected) << n;
  }
  freeTriangulator(t);
}

TEST(Triangulator, PieceOfFortyThousandVertices) {
  std::vector<Pt> circle;
  const int n = 40000;
  double area = 0;
  for (int k = 0; k < n; ++k) {
    const double a = 2 * M_PI * k / n;
    circle.push_back({float(100 * std::cos(a)), float(100 * std::sin(a)), k});
  }
  // Shoelace sum over the points after rounding to float, so the expected area is that of the
  // polygon really passed in and not 100 * 100 * pi.
  for (int k = 0; k < n; ++k) {
    const Pt& p = circle[size_t(k)];
    const Pt& q = circle[size_t((k + 1) % n)];
    area += (double(p.x) * q.y - double(q.x) * p.y) / 2;
  }
  Recorder r;
  Triangulate({{4, circle}}, &r);
  EXPECT_TRUE(r.errors.empty());
  EXPECT_EQ(r.triangles.size(), size_t(n - 2));
  EXPECT_NEAR(Area(r), area, 1e-6 * area);
}

// Seeded random simple polygons with up to three holes, every loop of type 4 in a random
// direction, all through one triangulator: counter-clockwise triangles that tile the polygon,
// its area by the shoelace formula and by GLU's tessellation.
TEST(Triangulator, RandomPolygonsTriangulateIntoTheirArea) {
  Triangulator* t = NewRecordingTriangulator();
  // One generator runs through all seeds, so the directions for a seed depend on how many loops
  // came before it; a failing seed has to be replayed from seed 0.
  std::mt19937 directions(201);
  for (uint32_t seed = 0; seed < 5000; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::vector<polygons::Loop> loops = polygons::RandomPolygon(seed, 60, 3);
    std::vector<Loop> polygon;
    for (const polygons::Loop& loop : loops) {
      polygon.push_back({4, {}});
      for (const polygons::Point& p : loop)
        polygon.back().points.push_back({float(p.x), float(p.y), int(polygon.back().points.size())});
      if (directions() & 1) std::reverse(polygon.back().points.begin(), polygon.back().points.end());
    }
    Recorder r;
    Triangulate(t, r, polygon);
    ASSERT_TRUE(r.errors.empty()) << r.errors[0];
    ASSERT_EQ(r.polygonEnds, 1);
    for (const auto& tri : r.triangles) EXPECT_GE(SignedArea(tri[0], tri[1], tri[2]), 0);
    EXPECT_NEAR(Area(r), polygons::ShoelaceArea(loops), 1e-4);
    EXPECT_NEAR(Area(r), polygons::GluTessellation(loops).Area(), 1e-4);
    // Points inside fall in exactly one triangle.
    std::mt19937 sample(seed);
    std::uniform_real_distribution<double> coord(-10, 10);
    for (int s = 0; s < 10; ++s) {
      const double x = coord(sample), y = coord(sample);
      int hits = 0;
      for (const auto& tri : r.triangles) {
        // Inside means strictly to the left of all three edges, so a flat triangle never counts as
        // a hit.
        bool in = true;
        for (int k = 0; k < 3 && in; ++k) {
          const Pt& a = tri[size_t(k)];
          const Pt& b = tri[size_t((k + 1) % 3)];
          in = (double(b.x) - a.x) * (y - a.y) - (double(b.y) - a.y) * (x - a.x) > 0;
        }
        hits += in;
      }
      // Even-odd rule: each edge crossed to the right of the point flips the answer, over all
      // loops together, so a point in a hole flips an even number of times and ends outside. An
      // edge counts only if its ends lie on different sides of y, which skips horizontal edges and
      // keeps the divisor from being zero.
      bool inside = false;
      for (const polygons::Loop& loop : loops)
        for (size_t k = 0, j = loop.size() - 1; k < loop.size(); j = k++)
          if ((loop[k].y > y) != (loop[j].y > y) &&
              x < (loop[j].x - loop[k].x) * (y - loop[k].y) / (loop[j].y - loop[k].y) + loop[k].x)
            inside = !inside;
      EXPECT_EQ(hits, inside ? 1 : 0) << x << " " << y;
    }
    if (::testing::Test::HasFailure()) break;
  }
  freeTriangulator(t);
}

// A loop that crosses itself is refused whether it is alone (the single-loop shortcut) or has
// a far-away second loop (the sweep), also when it turns back to the left without a split or
// a merge vertex, or is one the sweep does not split. Simple loops fill exactly their area
// both ways.
TEST(Triangulator, CrossingLoopsFailAloneAndWithASecondLoop) {
  const std::vector<Pt> far = Labelled({{1000, 1000}, {1001, 1000}, {1000, 1001}}, 91);
  struct Case {
    const char* name;
    std::vector<Loop> loops;
    double area;  // without the far loop; 0: refused
  } cases[] = {
      {"down and up twice",
       {{4, Labelled({{3, 0}, {1, 5}, {6, 0}, {3, 2}, {0, 2}, {3, 9}, {7, 5}})}}, 0},
      {"back to the left over its own edge",
       {{4, Labelled({{0, 9}, {6, 1}, {5, 3}, {4, 0}, {7, 7}, {5, 6}, {4, 9}})}}, 0},
      {"left whole by the sweep",
       {{4, Labelled({{4.43f, 7.92f}, {2.69f, 4.42f}, {3.48f, 6.17f}, {7.88f, 5.58f},
                      {7.63f, 0.99f}, {7.3f, 5.22f}, {9.46f, 3.79f}, {2.08f, 7.1f}})}},
       0},
      {"square traced twice",
       {{4, Labelled({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}, {0, 1}})}}, 0},
      {"convex", {{4, Labelled({{0, 0}, {2, -1}, {4, 0}, {3, 2}, {1, 2}})}}, 8},
      {"concave", {{4, Labelled({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 2.5}, {2, 2}, {0, 1.5}})}},
       15},
      {"with a hole", {{4, kOuter}, {4, Reversed(kHole)}}, 84},
  };
  for (const Case& c : cases)
    for (int withFar = 0; withFar < 2; ++withFar) {
      SCOPED_TRACE(std::string(c.name) + (withFar ? ", with a far loop" : ", alone"));
      std::vector<Loop> loops = c.loops;
      // The far triangle has area 0.5 and touches nothing, so it changes the path taken but
      // neither the verdict nor the rest of the area: 84 becomes 84.5.
      if (withFar) loops.push_back({4, far});
      Recorder r;
      Triangulate(loops, &r);
      if (c.area == 0) {
        EXPECT_EQ(r.errors, std::vector<std::string>{"intersecting edges"});
        EXPECT_EQ(r.polygonEnds, 0);
      } else {
        EXPECT_TRUE(r.errors.empty());
        EXPECT_EQ(r.polygonEnds, 1);
        EXPECT_DOUBLE_EQ(Area(r), c.area + (withFar ? 0.5 : 0));
      }
    }
}
