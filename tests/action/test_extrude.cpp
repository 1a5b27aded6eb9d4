// Extruded and bevelled text: the contour offset, the bevel mesh builder, the contour tree of
// a character, the caps and walls of an extrusion, and the whole text on a URW font.
#include "action/extrude.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "render/gePHedron.h"
#include "tests/text/gfont/font_library_fixture.h"
#include "text/gfont/gfcache.h"
#include "text/gfont/gfpath.h"
#include "text/gfont/textindirect.h"

namespace {

using Points = std::vector<std::pair<float, float>>;

// The record holds a pointer into storage, so storage has to outlive the record and stay unchanged
// while it is used. Filling the same vector again would redirect an earlier record to other
// points, which is why the tests keep one vector for each record. The 2 is the number of floats
// per point.
ActionGeomContour Contour(std::vector<float>& storage, const Points& points, int32_t hole = 0) {
  storage.clear();
  for (auto [x, y] : points) storage.push_back(x), storage.push_back(y);
  return {int32_t(points.size()), 2, storage.data(), hole};
}

// Both directions start at (x0, y0). Counterclockwise is the direction of an outer contour and
// clockwise that of a hole, so the flag decides which way an offset moves the edges.
Points Square(float x0, float y0, float x1, float y1, bool clockwise = false) {
  if (clockwise) return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// Outline paths as the text module hands them out; freed with the list.
struct PathList {
  // Null until the first path is allocated. The destructor frees the whole chain through it, so
  // meshes built from the paths are checked while the list is still in scope.
  GfPath* head = nullptr;
  explicit PathList(const std::vector<Points>& paths) {
    GfPath* last = nullptr;
    for (const Points& p : paths) {
      GfVertex* first = nullptr;
      GfVertex* prev = nullptr;
      for (auto [x, y] : p) {
        // The first vertex has no predecessor and becomes the start of the chain; later ones are
        // hooked onto the one before. A path without points leaves first null and so becomes a
        // path with no vertices.
        GfVertex* v = AllocVertex(x, y);
        (prev ? prev->next : first) = v;
        prev = v;
      }
      // Passing the previous path keeps the list in the order of the input, which the wall test
      // relies on for its vertex numbers.
      last = AllocPath(last, first);
      if (!head) head = last;
    }
  }
  ~PathList() { freePath(head); }
};

struct Bounds {
  // The box starts inside out, so the first vertex added replaces both corners. Repeated calls to
  // add widen the same box, which lets one Bounds cover several meshes.
  MathVector lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  void add(const gePHedron* ph) {
    for (int32_t i = 0; i < ph->numVertices; ++i) {
      const MathVector& v = ph->vertices[i];
      lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
      hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
  }
};

std::vector<int32_t> Indices(const gePolygon* p) {
  return std::vector<int32_t>(p->vertexIdx, p->vertexIdx + p->nvert);
}

// The array and the meshes in it are separate allocations: each mesh goes through its own dispose
// function first, then the array itself is given back with free.
void DisposeAll(gePHedron** list, int32_t count) {
  for (int32_t i = 0; i < count; ++i) gePHedronDispose(list[i]);
  std::free(list);
}

// Contour offset.

struct OffsetCase {
  const char* name;
  Points contour;
  float d;
  // Needs as many points as contour: vertices that merge stay in the ring as repeated points, and
  // the test compares index by index.
  Points expected;
};

TEST(ContourOffset, MovesEdgesByTheOffsetAndMergesThoseThatVanish) {
  // The notch is 2 wide and 1 deep. With an outset of 2 its walls at x 6 and x 4 move towards each
  // other and meet at x 5 after a distance of 1, while the top edge goes on from y 10 to y 12. All
  // four notch corners therefore end at (5, 12).
  const Points notch = {{0, 0}, {10, 0}, {10, 10}, {6, 10}, {6, 9}, {4, 9}, {4, 10}, {0, 10}};
  // The flat rectangle shows where an inset stops: it is 4 high, so its long edges meet at y 2
  // after a distance of 2. The remaining 1 of the requested 3 is not applied, so the short edges
  // stop at x 2 and x 8 rather than at 3 and 7.
  const OffsetCase cases[] = {
      {"no offset", Square(0, 0, 10, 10), 0, Square(0, 0, 10, 10)},
      {"outset", Square(0, 0, 10, 10), 2, Square(-2, -2, 12, 12)},
      {"inset", Square(0, 0, 10, 10), -3, Square(3, 3, 7, 7)},
      {"inset past the middle", Square(0, 0, 10, 10), -6, {{5, 5}, {5, 5}, {5, 5}, {5, 5}}},
      {"a clockwise hole shrinks", Square(0, 0, 10, 10, true), 1, Square(1, 1, 9, 9, true)},
      {"a flat rectangle stops at its middle line", Square(0, 0, 10, 4), -3,
       {{2, 2}, {8, 2}, {8, 2}, {2, 2}}},
      {"a notch that closes merges its four corners", notch, 2,
       {{-2, -2}, {12, -2}, {12, 12}, {5, 12}, {5, 12}, {5, 12}, {5, 12}, {-2, 12}}},
      {"a repeated point merges at once", {{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}}, 1,
       {{-1, -1}, {11, -1}, {11, -1}, {11, 11}, {-1, 11}}},
  };
  for (const OffsetCase& c : cases) {
    std::vector<float> storage;
    const ActionGeomContour contour = Contour(storage, c.contour);
    std::vector<MathVector> out(c.contour.size());
    // The output needs room for one vertex per contour point. The last argument is the height
    // given to the whole ring, checked exactly below because a flat contour adds nothing to it.
    ASSERT_EQ(ActionGeomOffsetContour(contour, out.data(), c.d, -4), 1) << c.name;
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_NEAR(out[i].x, c.expected[i].first, 1e-4) << c.name << " vertex " << i;
      EXPECT_NEAR(out[i].y, c.expected[i].second, 1e-4) << c.name << " vertex " << i;
      EXPECT_EQ(out[i].z, -4) << c.name;
    }
  }
}

TEST(ContourOffset, RegularPolygonsKeepTheirShape) {
  // Every edge moves by d, so each vertex moves along its radius by d / cos(pi / n); an
  // inset beyond the inradius leaves a point at the centre.
  for (int32_t n : {3, 4, 5, 8, 12}) {
    const double inradius = 10 * std::cos(M_PI / n);
    for (float d : {-0.5f, -4.0f, 1.0f, 7.5f, -12.0f}) {
      std::vector<float> points;
      for (int32_t i = 0; i < n; ++i) {
        points.push_back(float(10 * std::cos(2 * M_PI * i / n)));
        points.push_back(float(10 * std::sin(2 * M_PI * i / n)));
      }
      const ActionGeomContour contour = {n, 2, points.data(), 0};
      std::vector<MathVector> out(static_cast<size_t>(n));
      ASSERT_EQ(ActionGeomOffsetContour(contour, out.data(), d, 0), 1);
      // For the triangle the inradius is 5, so an offset of -4 leaves a radius of 10 - 4 / 0.5 =
      // 2. An offset of -12 passes the inradius of all the polygons here, since that is always
      // below 10, and the expected radius becomes 0.
      const double radius = d < -inradius ? 0 : 10 + d / std::cos(M_PI / n);
      for (int32_t i = 0; i < n; ++i)
        EXPECT_NEAR(std::hypot(out[size_t(i)].x, out[size_t(i)].y), radius, 1e-3)
            << n << "-gon offset " << d << " vertex " << i;
    }
  }
}

// Shoelace sum over the closed ring, with the modulo joining the last point to the first. The
// result is signed: a counterclockwise 10 by 10 square gives 100 and the same square clockwise
// gives -100, so a ring that turned inside out shows as a negative area.
double Area(const std::vector<MathVector>& ring) {
  double area = 0;
  for (size_t i = 0; i < ring.size(); ++i) {
    const MathVector& a = ring[i];
    const MathVector& b = ring[(i + 1) % ring.size()];
    area += double(a.x) * b.y - double(b.x) * a.y;
  }
  return area / 2;
}

// An inset of a concave contour can close it up: the ring then stays where it has no area
// left instead of turning inside out and growing again.
TEST(ContourOffset, RandomStarsNeverTurnInsideOut) {
  // The seed is fixed so that a failing star can be produced again by a second run.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> jitter(0.2f, 1.0f);
  for (int32_t star = 0; star < 40; ++star) {
    // The count runs over the even numbers from 6 to 22. It has to be even for long and short
    // radii to alternate all the way round, including across the join from the last point to the
    // first.
    const int32_t n = 2 * (3 + star % 9);
    std::vector<float> points;
    float box[4] = {1e9f, 1e9f, -1e9f, -1e9f};
    for (int32_t i = 0; i < n; ++i) {
      // Even points lie 2 to 10 from the centre and odd ones 0.6 to 3, so the outlines have deep
      // concave corners of uneven depth. The angle only increases, which keeps the star
      // counterclockwise and its starting area positive.
      const float r = (i % 2 ? 3.0f : 10.0f) * jitter(random);
      const float x = float(r * std::cos(2 * M_PI * i / n)), y = float(r * std::sin(2 * M_PI * i / n));
      points.push_back(x), points.push_back(y);
      box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
      box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
    }
    const ActionGeomContour contour = {n, 2, points.data(), 0};
    for (float d : {-20.0f, -3.0f, -0.4f, 0.4f, 3.0f, 20.0f}) {
      std::vector<MathVector> out(static_cast<size_t>(n));
      ASSERT_EQ(ActionGeomOffsetContour(contour, out.data(), d, 1), 1);
      EXPECT_GE(Area(out), -1e-3) << "star " << star << " d " << d;
      for (int32_t i = 0; i < n; ++i) {
        const MathVector& v = out[size_t(i)];
        ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << "star " << star << " d " << d;
        // An inset must stay within the box of the original star. An outset leaves that box by
        // design, so only the area and finiteness checks apply to it.
        if (d < 0) {
          EXPECT_TRUE(v.x >= box[0] - 1e-3f && v.x <= box[2] + 1e-3f && v.y >= box[1] - 1e-3f &&
                      v.y <= box[3] + 1e-3f)
              << "star " << star << " d " << d << " vertex " << i;
        }
      }
    }
  }
}

TEST(ContourOffset, RefusesWhatItCannotOffset) {
  std::vector<float> storage;
  ActionGeomContour contour = Contour(storage, Square(0, 0, 1, 1));
  MathVector out[4];
  EXPECT_EQ(ActionGeomOffsetContour(contour, out, NAN, 0), 0);
  contour.dim = 4;
  EXPECT_EQ(ActionGeomOffsetContour(contour, out, 1, 0), 0);
  // The dimension is put back first, so that the null pointer is the only reason left for the next
  // refusal.
  contour.dim = 2;
  contour.points = nullptr;
  EXPECT_EQ(ActionGeomOffsetContour(contour, out, 1, 0), 0);

  // A contour of three dimensions keeps its own heights on top of the ring's.
  float raised[] = {0, 0, 1, 4, 0, 2, 4, 4, 3};
  const ActionGeomContour lifted = {3, 3, raised, 0};
  // With an offset of 0 only the heights change: the points' own 1 and 3 added to the ring's -10
  // give -9 and -7.
  ASSERT_EQ(ActionGeomOffsetContour(lifted, out, 0, -10), 1);
  EXPECT_EQ(out[0].z, -9);
  EXPECT_EQ(out[2].z, -7);
}

// Bevel mesh builder.

struct Recorded {
  std::string name;
  std::vector<MathVector> vertices;
  std::vector<std::vector<int32_t>> polygons;
  bool closed = false;
};
// The builder's callbacks are plain functions without a context argument, so what they receive has
// to be collected in a global. RecOpen appends an entry and the other callbacks write to the last
// one, which means a mesh must be opened before anything is sent to it.
std::vector<Recorded> recorded;

void RecOpen(const char* name) { recorded.push_back({name, {}, {}, false}); }
void RecVertices(int32_t n, const MathVector* xyz) {
  recorded.back().vertices.insert(recorded.back().vertices.end(), xyz, xyz + n);
}
void RecPolygon(int32_t n, const int32_t* indices) {
  recorded.back().polygons.emplace_back(indices, indices + n);
}
// The indices of all polygons come in one flat array, and each count tells how far to advance.
// Counts of 4 and 4 read entries 0 to 3 and then 4 to 7.
void RecPolygons(int32_t polygons, const int32_t* counts, const int32_t* indices) {
  for (int32_t p = 0; p < polygons; ++p) {
    RecPolygon(counts[p], indices);
    indices += counts[p];
  }
}
void RecClose() { recorded.back().closed = true; }

int32_t Build(const std::vector<ActionGeomContour>& records, const ActionGeomContour* profile,
              int32_t front = 1, int32_t back = 1) {
  // Cleared before the call, so a refused build leaves the list empty instead of showing the
  // meshes of the case before.
  recorded.clear();
  return ActionGeomBevelMesh(int32_t(records.size()), records.data(), profile, front, back,
                             RecOpen, RecVertices, RecPolygon, RecPolygons, RecClose);
}

TEST(BevelMesh, RingsOfAnOutlineWithItsHoleAndTheCaps) {
  std::vector<float> outer, hole;
  // Each pair is a depth and an offset. Depth becomes negative z, and the offset is measured from
  // the original contour rather than from the ring before, so the last ring has its left edge at x
  // 1, not at x 0.
  float ring[] = {0, 0, 2, 1, 5, -1};  // depth 5: out by 1, then in by 1
  const ActionGeomContour profile = {3, 2, ring, 0};
  ASSERT_EQ(Build({Contour(outer, Square(0, 0, 10, 10)), Contour(hole, Square(3, 3, 7, 7, true), 1)},
                  &profile),
            1);
  ASSERT_EQ(recorded.size(), 3u);
  EXPECT_EQ(recorded[0].name, "Bevel_0");
  EXPECT_EQ(recorded[1].name, "Bevel_0_front");
  EXPECT_EQ(recorded[2].name, "Bevel_0_back");
  for (const Recorded& r : recorded) EXPECT_TRUE(r.closed) << r.name;

  // Side: three rings of eight, sixteen quadrilaterals between them.
  const Recorded& side = recorded[0];
  ASSERT_EQ(side.vertices.size(), 24u);
  ASSERT_EQ(side.polygons.size(), 16u);
  EXPECT_NEAR(side.vertices[8].x, -1, 1e-5);  // the outer contour grown at z -2
  EXPECT_EQ(side.vertices[8].z, -2);
  EXPECT_NEAR(side.vertices[12].x, 4, 1e-5);  // the hole shrunk with it
  EXPECT_NEAR(side.vertices[16].x, 1, 1e-5);
  EXPECT_EQ(side.vertices[16].z, -5);
  EXPECT_EQ(side.polygons[0], (std::vector<int32_t>{8, 9, 1, 0}));
  EXPECT_EQ(side.polygons[3], (std::vector<int32_t>{11, 8, 0, 3})) << "wraps within the contour";
  EXPECT_EQ(side.polygons[7], (std::vector<int32_t>{15, 12, 4, 7})) << "the hole's own wrap";
  EXPECT_EQ(side.polygons[15], (std::vector<int32_t>{23, 20, 12, 15}));

  EXPECT_EQ(recorded[1].vertices.size(), 8u);
  EXPECT_EQ(recorded[1].vertices[0].z, 0);
  // The -1 separates the outline from its hole within one polygon and counts towards the polygon's
  // length. The back cap below lists both contours in reverse, so that it faces the other way.
  EXPECT_EQ(recorded[1].polygons,
            (std::vector<std::vector<int32_t>>{{0, 1, 2, 3, -1, 4, 5, 6, 7}}));
  EXPECT_EQ(recorded[2].vertices.size(), 8u);
  EXPECT_EQ(recorded[2].vertices[0].z, -5);
  EXPECT_NEAR(recorded[2].vertices[0].x, 1, 1e-5);
  EXPECT_EQ(recorded[2].polygons,
            (std::vector<std::vector<int32_t>>{{3, 2, 1, 0, -1, 7, 6, 5, 4}}));
}

// The hole belongs to the outer contour before it, so the first group has two rings of eight
// vertices and the second two rings of four. With the front cap switched off, each group gives a
// side and a back only.
TEST(BevelMesh, EachOuterContourStartsAGroupAndTheCapsAreOptional) {
  std::vector<float> a, b, c;
  float flat[] = {0, 0, 3, 0};
  const ActionGeomContour profile = {2, 2, flat, 0};
  ASSERT_EQ(Build({Contour(a, Square(0, 0, 10, 10)), Contour(b, Square(2, 2, 8, 8, true), 1),
                   Contour(c, Square(4, 4, 6, 6))},
                  &profile, 0, 1),
            1);
  ASSERT_EQ(recorded.size(), 4u);
  EXPECT_EQ(recorded[0].name, "Bevel_0");
  EXPECT_EQ(recorded[1].name, "Bevel_0_back");
  EXPECT_EQ(recorded[2].name, "Bevel_1");
  EXPECT_EQ(recorded[3].name, "Bevel_1_back");
  EXPECT_EQ(recorded[0].vertices.size(), 16u);
  EXPECT_EQ(recorded[2].vertices.size(), 8u);
  EXPECT_EQ(recorded[2].polygons[0], (std::vector<int32_t>{4, 5, 1, 0})) << "indices of its own";
}

TEST(BevelMesh, RefusesEmptyRecordsALeadingHoleAndAMissingProfile) {
  std::vector<float> a, b;
  float line[] = {0, 0, 1, 0};
  const ActionGeomContour profile = {2, 2, line, 0};
  const ActionGeomContour single = {1, 2, line, 0};
  const ActionGeomContour outer = Contour(a, Square(0, 0, 1, 1));
  const ActionGeomContour hole = Contour(b, Square(0, 0, 1, 1, true), 1);
  // This record comes after a valid outer contour in its case, and still nothing may be recorded:
  // all records have to be checked before the first mesh is opened.
  const ActionGeomContour empty = {0, 2, nullptr, 0};
  struct Case {
    const char* name;
    std::vector<ActionGeomContour> records;
    const ActionGeomContour* profile;
  } cases[] = {
      {"no records", {}, &profile},
      {"a hole first", {hole, outer}, &profile},
      {"no profile", {outer}, nullptr},
      {"a one-point profile", {outer}, &single},
      {"a record without points", {outer, empty}, &profile},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Build(c.records, c.profile), 0) << c.name;
    EXPECT_TRUE(recorded.empty()) << c.name;
  }
}

// Contour tree and mesh list.

struct CharCase {
  const char* name;
  std::vector<Points> paths;
  std::vector<int32_t> sideVertices;  // per group, for a profile of two points
};

// Hole h spans x from 2h + 0.5 to 2h + 1.5, so neighbours are 1 apart and never touch. The outline
// is 100 wide and holds at most 50 of them; with 40 the last one ends at 79.5.
std::vector<Points> ManyHoles(int32_t holes) {
  std::vector<Points> paths = {Square(0, 0, 100, 10)};
  for (int32_t h = 0; h < holes; ++h) paths.push_back(Square(2.0f * h + 0.5f, 4, 2.0f * h + 1.5f, 6, true));
  return paths;
}

TEST(BevelChar, OutersTakeTheirNearestHolesAndEachGivesThreeMeshes) {
  Points closedSquare = Square(0, 0, 10, 10);
  closedSquare.push_back(closedSquare.front());
  // In the ring in a ring, each hole must go to the closest outline around it, giving 4 + 4
  // vertices twice. If both holes went to the outermost square, the groups would have 12 and 4
  // instead.
  const CharCase cases[] = {
      {"O", {Square(0, 0, 10, 10), Square(3, 3, 7, 7, true)}, {8}},
      {"O with its hole first", {Square(3, 3, 7, 7, true), Square(0, 0, 10, 10)}, {8}},
      {"ring in a ring",
       {Square(0, 0, 20, 20), Square(2, 2, 18, 18, true), Square(5, 5, 15, 15),
        Square(8, 8, 12, 12, true)},
       {8, 8}},
      {"a letter larger than the ray's fixed length",
       {Square(0, 0, 30000, 30000), Square(10000, 10000, 20000, 20000, true)}, {8}},
      {"two letters side by side", {Square(0, 0, 4, 4), Square(6, 0, 10, 4)}, {4, 4}},
      {"a closed path leaves its repeated point out", {closedSquare}, {4}},
      {"forty holes in one outline", ManyHoles(40), {4 + 40 * 4}},
      {"paths too short to bound anything", {{{0, 0}, {1, 1}}, {}}, {}},
      {"a hole with no outline", {Square(0, 0, 10, 10, true)}, {}},
  };
  float line[] = {0, 0, 2, 0};
  const ActionGeomContour profile = {2, 2, line, 0};
  for (const CharCase& c : cases) {
    PathList paths(c.paths);
    // Starts at a value that no result can have, so a call that builds nothing still has to write
    // its 0.
    int32_t count = -1;
    gePHedron** meshes = makeBevelChar(paths.head, 'O', &profile, 2, 1, 1, &count);
    ASSERT_EQ(count, int32_t(3 * c.sideVertices.size())) << c.name;
    std::vector<int32_t> sides;
    for (int32_t i = 0; i < count; ++i) {
      // Meshes come in threes: the side, then the front and back caps. The profile has two points,
      // so the side holds two rings, and half its vertex count is the size of one ring, which both
      // caps must match.
      ASSERT_NE(meshes[i], nullptr) << c.name;
      EXPECT_EQ(meshes[i]->info & BEING_BUILT, 0) << c.name << " mesh " << i << " was closed";
      if (i % 3 == 0) sides.push_back(meshes[i]->numVertices / 2);
      else EXPECT_EQ(meshes[i]->numVertices, meshes[i - i % 3]->numVertices / 2) << c.name;
    }
    for (int32_t i = 0; i < count; ++i) gePHedronDispose(meshes[i]);
    std::sort(sides.begin(), sides.end());
    EXPECT_EQ(sides, c.sideVertices) << c.name;
  }
}

TEST(BevelChar, ACapWithAHoleCoversOnlyTheRingAndNoProfileBuildsNothing) {
  PathList o({Square(0, 0, 10, 10), Square(3, 3, 7, 7, true)});
  float line[] = {0, 0, 2, 0};
  const ActionGeomContour profile = {2, 2, line, 0};
  int32_t count = 0;
  gePHedron** meshes = makeBevelChar(o.head, 'O', &profile, 2, 1, 0, &count);
  ASSERT_EQ(count, 2);
  // The front cap is split into convex pieces; none of them covers the hole's middle.
  const gePHedron* front = meshes[1];
  // A face with a hole in it cannot be a single convex polygon, so at least two pieces are
  // expected.
  ASSERT_GT(front->numPolygons, 1);
  for (int32_t p = 0; p < front->numPolygons; ++p) {
    const gePolygon* piece = front->polygons[p];
    double cx = 0, cy = 0;
    for (int32_t k = 0; k < piece->nvert; ++k) {
      // The mean of a convex polygon's vertices lies within the polygon, so a mean strictly inside
      // the hole proves that the piece covers part of it. Pieces that only border the hole pass.
      cx += front->vertices[piece->vertexIdx[k]].x / piece->nvert;
      cy += front->vertices[piece->vertexIdx[k]].y / piece->nvert;
    }
    EXPECT_FALSE(cx > 3 && cx < 7 && cy > 3 && cy < 7) << "piece " << p << " lies in the hole";
  }
  for (int32_t i = 0; i < count; ++i) gePHedronDispose(meshes[i]);

  // Without a profile nothing is built.
  PathList two({Square(0, 0, 4, 4), Square(6, 0, 10, 4)});
  // The count still holds 2 from the call above, so the 0 checked next must have been written by
  // this one.
  makeBevelChar(two.head, 'H', nullptr, 2, 1, 1, &count);
  EXPECT_EQ(count, 0);
}

// Extrusion.

std::vector<unsigned char> Stream(const std::vector<std::pair<int, std::pair<float, float>>>& commands) {
  // A command takes one byte, and only a vertex is followed by data: two raw floats with no
  // padding. After a leading strip command the first vertex has its floats at offsets 2 and 6, so
  // a reader must copy them out rather than read them in place.
  std::vector<unsigned char> bytes;
  for (const auto& [command, xy] : commands) {
    bytes.push_back(static_cast<unsigned char>(command));
    if (command == GfMeshVertex) {
      const float v[2] = {xy.first, xy.second};
      const auto* raw = reinterpret_cast<const unsigned char*>(v);
      bytes.insert(bytes.end(), raw, raw + sizeof v);
    }
  }
  return bytes;
}

TEST(FillCap, StripsBecomeTrianglesOfAlternatingWinding) {
  constexpr int V = GfMeshVertex;
  const std::pair<float, float> p0{0, 0}, p1{1, 0}, p2{0, 1}, p3{1, 1}, none{0, 0};
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::pair<float, float>>> commands;
    int32_t winding;
    std::vector<std::vector<int32_t>> triangles;
  } cases[] = {
      {"a strip", {{2, none}, {V, p0}, {V, p1}, {V, p2}, {V, p3}, {3, none}}, 1, {{2, 1, 0}, {1, 2, 3}}},
      {"the other winding", {{2, none}, {V, p0}, {V, p1}, {V, p2}, {V, p3}}, 0, {{0, 1, 2}, {3, 2, 1}}},
      {"a swap", {{0, none}, {2, none}, {V, p0}, {V, p1}, {V, p2}, {4, none}, {V, p3}, {1, none}}, 1,
       {{2, 1, 0}, {3, 1, 2}}},
      {"a new strip starts over",
       {{2, none}, {V, p0}, {V, p1}, {V, p2}, {2, none}, {V, p1}, {V, p3}, {V, p2}}, 0,
       {{0, 1, 2}, {3, 4, 5}}},
      {"a swap before any vertex", {{4, none}, {V, p0}, {V, p1}, {V, p2}}, 1, {{0, 1, 2}}},
  };
  for (const Case& c : cases) {
    const std::vector<unsigned char> bytes = Stream(c.commands);
    // The length is given in commands, not bytes, since the two differ as soon as the stream
    // contains a vertex.
    gePHedron* cap = ActionGeomFillCap(bytes.data(), int32_t(c.commands.size()), 2.5f, c.winding);
    ASSERT_NE(cap, nullptr) << c.name;
    std::vector<std::vector<int32_t>> triangles;
    for (int32_t p = 0; p < cap->numPolygons; ++p) triangles.push_back(Indices(cap->polygons[p]));
    EXPECT_EQ(triangles, c.triangles) << c.name;
    // The first three vertices are p0, p1 and p2 in each case above, which is what lets the fixed
    // coordinates below hold for all of them.
    ASSERT_GE(cap->numVertices, 3) << c.name;
    EXPECT_EQ(cap->vertices[1].x, 1) << c.name << ": the unaligned floats";
    EXPECT_EQ(cap->vertices[2].y, 1) << c.name;
    EXPECT_EQ(cap->vertices[2].z, 2.5f) << c.name;
    gePHedronDispose(cap);
  }
  const std::vector<unsigned char> two = Stream({{2, none}, {V, p0}, {V, p1}});
  EXPECT_EQ(ActionGeomFillCap(two.data(), 3, 0, 1), nullptr) << "no triangle";
  EXPECT_EQ(ActionGeomFillCap(nullptr, 3, 0, 1), nullptr);
}

TEST(SideWalls, QuadrilateralsRoundEachPathFromFrontToBack) {
  PathList paths({Square(0, 0, 2, 2), {{5, 5}, {6, 5}, {6, 6}, {5, 5}}});
  gePHedron* walls = ActionGeomSideWalls(paths.head, 3);
  ASSERT_NE(walls, nullptr);
  // Every path point gives a front and a back vertex next to each other, so point i of a path has
  // indices 2i and 2i + 1 from the path's start. Four points in each of the two paths make 16, and
  // the second path starts at 8.
  ASSERT_EQ(walls->numVertices, 16);
  EXPECT_EQ(walls->vertices[0].z, 0);
  EXPECT_EQ(walls->vertices[1].z, 3);
  EXPECT_EQ(walls->vertices[1].x, walls->vertices[0].x);
  // The square's four walls, then the closed triangle's three: its closing wall between the
  // repeated point and the first has no area and is dropped.
  std::vector<std::vector<int32_t>> quads;
  for (int32_t p = 0; p < walls->numPolygons; ++p) quads.push_back(Indices(walls->polygons[p]));
  const std::vector<std::vector<int32_t>> expected = {
      {0, 2, 3, 1}, {2, 4, 5, 3}, {4, 6, 7, 5}, {6, 0, 1, 7},
      {8, 10, 11, 9}, {10, 12, 13, 11}, {12, 14, 15, 13}};
  EXPECT_EQ(quads, expected);
  gePHedronDispose(walls);
  EXPECT_EQ(ActionGeomSideWalls(nullptr, 3), nullptr);
}

// The whole text on a URW font.

constexpr char Roman[] = "NimbusRoman-Regular";

class TextSolids : public testing::Test {
 protected:
  void SetUp() override {
    // Static, so the font is installed once, by the first test that gets here, and the others
    // reuse the result.
    static const LibraryFont files = InstallLibraryFont(Roman, Roman);
    if (files.font.empty()) GTEST_SKIP() << "fonts-urw-base35 or t1ascii is missing";
    font_ = GFontFind(files.font.c_str(), files.metrics.c_str());
    ASSERT_NE(font_, nullptr);
    GFontSetCur(font_);
  }
  void TearDown() override {
    // The font is deselected before it is freed, so that the text module is not left with a
    // current font that no longer exists.
    GFontSetCur(nullptr);
    GFontFree(font_);
  }
  // The outline's box as the solids are centred on it.
  static std::vector<float> OutlineBox(const char* text) {
    // The setter returns the size it replaces, which is put back right after the outline is made.
    // The box is copied as low x, low y, high x, high y before the segments that own it are freed.
    const float previous = TextIndirectSetScreenSize(100);
    TextSegments* s = TextIndirectGetSegments(text, 100, 0, 0, 0);
    TextIndirectSetScreenSize(previous);
    std::vector<float> box(s->bbox, s->bbox + 4);
    TextIndirectFreeSegments(s);
    return box;
  }
  GFont* font_ = nullptr;
};

TEST_F(TextSolids, AnExtrudedOHasTwoCapsAndWallsCentredOnTheText) {
  // Deliberately different from the 100 that OutlineBox uses: the solids must come out at the size
  // of that outline whatever the caller had set, and the caller's 50 must still be in place
  // afterwards.
  const float screen = TextIndirectSetScreenSize(50);
  int32_t count = -1;
  gePHedron** solids = ActionGeomExtrudeText("O", 100, 0, 0, 8, &count);
  ASSERT_NE(solids, nullptr);
  ASSERT_EQ(count, 3);
  EXPECT_FLOAT_EQ(TextIndirectSetScreenSize(screen), 50) << "the screen size is put back";
  const std::vector<float> box = OutlineBox("O");
  Bounds all;
  for (int32_t i = 0; i < count; ++i) all.add(solids[i]);
  EXPECT_NEAR(all.lo.z, -4, 1e-5);
  EXPECT_NEAR(all.hi.z, 4, 1e-5);
  // Centring moves the middle of the box to the origin, so the highest point lies at half the
  // box's height. In z a depth of 8 reaches from -4 at the front cap to 4 at the back cap.
  EXPECT_NEAR(all.hi.y, box[3] - (box[1] + box[3]) / 2, 0.05);
  EXPECT_NEAR(all.hi.x, box[2] - (box[0] + box[2]) / 2, 0.05);
  Bounds front, back;
  front.add(solids[0]), back.add(solids[1]);
  EXPECT_EQ(front.lo.z, front.hi.z);
  EXPECT_NEAR(front.lo.z, -4, 1e-5);
  EXPECT_NEAR(back.lo.z, 4, 1e-5);
  DisposeAll(solids, count);

  // Flat letters: one face each; "I" and "O" both have a fill.
  solids = ActionGeomExtrudeText("OI", 100, 0, 0, 0, &count);
  ASSERT_EQ(count, 2);
  DisposeAll(solids, count);
}

TEST_F(TextSolids, ABevelledOIsOneOutlineWithItsHole) {
  float profile[] = {0, 0, 5, 2, 10, 0};
  int32_t count = -1;
  gePHedron** solids = ActionGeomBeveledText("O", 100, 0, 0, profile, 3, &count);
  ASSERT_NE(solids, nullptr);
  ASSERT_EQ(count, 3);
  const std::vector<float> box = OutlineBox("O");
  // The call rewrites the offsets in the caller's own array as a percentage of the text height:
  // for a box 70 high, 2 becomes 1.4. The depths are left alone. A profile that is used again
  // would therefore be scaled twice.
  EXPECT_NEAR(profile[3], 2 * (box[3] - box[1]) * 0.01f, 1e-5) << "scaled to the text's height";
  EXPECT_EQ(profile[2], 5);
  // Side: three rings of the outline and its hole; caps: one ring each.
  EXPECT_EQ(solids[0]->numVertices % 3, 0);
  EXPECT_EQ(solids[1]->numVertices * 3, solids[0]->numVertices);
  EXPECT_EQ(solids[2]->numVertices * 3, solids[0]->numVertices);
  // The rings lie from 0 to -depth, and the centring moves them a half depth further back.
  Bounds side;
  side.add(solids[0]);
  EXPECT_NEAR(side.lo.z, -15, 1e-4);
  EXPECT_NEAR(side.hi.z, -5, 1e-4);
  DisposeAll(solids, count);
}

TEST_F(TextSolids, NothingToBuildGivesNull) {
  float profile[] = {0, 0, 4, 1};
  struct Case {
    const char* name;
    const char* text;
    bool bevel;
    int32_t profileCount;
  } cases[] = {
      {"spaces", "   ", false, 2}, {"spaces bevelled", "   ", true, 2},
      {"no text", nullptr, false, 2}, {"no text bevelled", nullptr, true, 2},
      {"a one-point profile", "O", true, 1}, {"empty", "", false, 2},
  };
  for (const Case& c : cases) {
    // Set again for each case, so that a 0 left by the previous one cannot hide a call that
    // returns without writing its count.
    int32_t count = -1;
    gePHedron** solids = c.bevel ? ActionGeomBeveledText(c.text, 100, 0, 0, profile, c.profileCount, &count)
                                 : ActionGeomExtrudeText(c.text, 100, 0, 0, 5, &count);
    EXPECT_EQ(solids, nullptr) << c.name;
    EXPECT_EQ(count, 0) << c.name;
  }
  // Only the selection is cleared here; the fixture still holds the font and frees it in TearDown.
  GFontSetCur(nullptr);
  int32_t count = -1;
  EXPECT_EQ(ActionGeomExtrudeText("O", 100, 0, 0, 5, &count), nullptr) << "no current font";
  EXPECT_EQ(count, 0);
}

}  // namespace
