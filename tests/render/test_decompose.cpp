#include "render/gePolygonDecompose.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "render/geDebug.h"
#include "render/gePolygon.h"
#include "tests/support/polygons.h"

namespace {

using polygons::Loop;
using polygons::Point;

// The pieces handed to the callback, as vertex index lists.
struct Pieces {
  std::vector<std::vector<int32_t>> indices;
  std::vector<std::vector<int32_t>> normals;
  std::vector<std::vector<int32_t>> uvs;

  static void Collect(void* context, gePolygon* piece) {
    auto* self = static_cast<Pieces*>(context);
    self->indices.emplace_back(piece->vertexIdx, piece->vertexIdx + piece->nvert);
    self->normals.emplace_back(piece->normalIdx, piece->normalIdx + piece->nvert);
    if (piece->uvIdx) self->uvs.emplace_back(piece->uvIdx, piece->uvIdx + piece->nvert);
    EXPECT_EQ(piece->material, -1);
    EXPECT_EQ(piece->concave, 1);
    for (int32_t k = 0; k < piece->nvert; ++k) EXPECT_EQ(piece->edgeIdx[k], 0);
    gePolygonDispose(piece);
  }
};

// A polygon over loops[0] with the later loops as holes, its vertices the loops' points in
// order placed in 3D by the frame (origin, u, v); normal indices are the vertex indices + 1000
// and uv indices + 2000.
struct PlanarPolygon {
  std::vector<MathVector> vertices;
  std::vector<Point> flat;  // the points in the plane, by vertex index
  gePolygon* polygon = nullptr;

  PlanarPolygon(const std::vector<Loop>& loops, MathVector origin = {0, 0, 0},
                MathVector u = {1, 0, 0}, MathVector v = {0, 1, 0}) {
    std::vector<int32_t> list;
    for (size_t l = 0; l < loops.size(); ++l) {
      if (l > 0) list.push_back(-1);
      for (const Point& p : loops[l]) {
        list.push_back(int32_t(flat.size()));
        flat.push_back(p);
        const float x = float(p.x), y = float(p.y);
        vertices.push_back({origin.x + x * u.x + y * v.x, origin.y + x * u.y + y * v.y,
                            origin.z + x * u.z + y * v.z});
      }
    }
    polygon = gePolygonCreate(int32_t(list.size()));
    gePolygonCreateUvlist(polygon);
    for (size_t k = 0; k < list.size(); ++k) {
      polygon->vertexIdx[k] = list[k];
      polygon->normalIdx[k] = list[k] < 0 ? -1 : list[k] + 1000;
      polygon->uvIdx[k] = list[k] < 0 ? -1 : list[k] + 2000;
    }
    gePolygonSetOutNvert(polygon);
    gePolygonCompNormal(polygon, vertices.data());
  }
  ~PlanarPolygon() { gePolygonDispose(polygon); }

  Loop Piece(const std::vector<int32_t>& indices) const {
    Loop loop;
    for (int32_t i : indices) loop.push_back(flat[size_t(i)]);
    return loop;
  }
};

// Debug level and indent set for one test, restored after it.
struct DebugLevel {
  int32_t savedLevel = debug_print_level, savedIndent = debugIndent;
  explicit DebugLevel(int32_t level) {
    debug_print_level = level;
    debugIndent = -1;
  }
  ~DebugLevel() {
    debug_print_level = savedLevel;
    debugIndent = savedIndent;
  }
};

std::vector<PolyPoint> Ring(const std::vector<Point>& points) {
  std::vector<PolyPoint> ring;
  for (size_t k = 0; k < points.size(); ++k)
    ring.push_back({float(points[k].x), float(points[k].y), int32_t(k), 0});
  ring.push_back(ring[0]);
  return ring;
}

// A polygon record of n entries 0 .. n-1 for decomposing rings directly.
struct DirectContext {
  gePolygon* polygon;
  Pieces pieces;
  explicit DirectContext(int32_t n) : polygon(gePolygonCreate(n)) {
    for (int32_t k = 0; k < n; ++k) polygon->vertexIdx[k] = polygon->normalIdx[k] = k;
    decomposeContext = {polygon, &Pieces::Collect, &pieces, emitConvexPiece};
  }
  ~DirectContext() { gePolygonDispose(polygon); }
};

const std::vector<Point> kL = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};

// Convex with the given winding. The split judges corners on the ring whose bridge points it
// moved by a thousandth of an edge, so a corner that is straight to within that may turn
// the other way by as much in the piece.
bool Convex(const Loop& loop, double sign) {
  for (size_t k = 0; k < loop.size(); ++k) {
    const Point& a = loop[k];
    const Point& b = loop[(k + 1) % loop.size()];
    const Point& c = loop[(k + 2) % loop.size()];
    const double cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
    if (cross * sign < -2e-3 * std::hypot(b.x - a.x, b.y - a.y) * std::hypot(c.x - b.x, c.y - b.y))
      return false;
  }
  return true;
}

bool InsideConvex(const Loop& loop, const Point& p, double sign) {
  for (size_t k = 0; k < loop.size(); ++k) {
    const Point& a = loop[k];
    const Point& b = loop[(k + 1) % loop.size()];
    if (((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) * sign <= 0) return false;
  }
  return true;
}

bool InsideLoop(const Loop& loop, const Point& p) {
  bool inside = false;
  for (size_t k = 0, j = loop.size() - 1; k < loop.size(); j = k++)
    if ((loop[k].y > p.y) != (loop[j].y > p.y) &&
        p.x < (loop[j].x - loop[k].x) * (p.y - loop[k].y) / (loop[j].y - loop[k].y) + loop[k].x)
      inside = !inside;
  return inside;
}

// Checks that every piece is convex with the given winding and gives their total area.
double PieceArea(const PlanarPolygon& polygon, const Pieces& pieces, double sign) {
  double area = 0;
  for (const auto& piece : pieces.indices) {
    const Loop loop = polygon.Piece(piece);
    EXPECT_TRUE(Convex(loop, sign));
    EXPECT_GT(polygons::SignedArea(loop) * sign, 0);
    area += std::fabs(polygons::SignedArea(loop));
  }
  return area;
}

}  // namespace

TEST(Decompose, LShapedRingIsCutAlongItsReflexCorner) {
  DirectContext direct(6);
  std::vector<PolyPoint> ring = Ring(kL);
  EXPECT_EQ(decomposePolygon(ring.data(), 6), 1);
  const std::vector<std::vector<int32_t>> expected = {{0, 1, 2, 3}, {3, 4, 5, 0}};
  EXPECT_EQ(direct.pieces.indices, expected);
  EXPECT_EQ(decomposeLevel, 0);
}

TEST(Decompose, ConvexRingComesOutWhole) {
  DirectContext direct(5);
  std::vector<PolyPoint> ring = Ring({{0, 0}, {2, -1}, {4, 0}, {3, 2}, {1, 2}});
  EXPECT_EQ(decomposePolygon(ring.data(), 5), 1);
  const std::vector<std::vector<int32_t>> expected = {{0, 1, 2, 3, 4}};
  EXPECT_EQ(direct.pieces.indices, expected);
}

TEST(Decompose, TurnsAndRuns) {
  // Reflex points marked 1; first run found, count of runs, end and wrap of the first run.
  struct Case {
    std::vector<int32_t> reflex;
    int32_t first, runs, end, length, wraps;
  } cases[] = {
      {{0, 0, 0, 0}, -1, 0, -1, 0, 0},
      {{1, 1, 1, 1}, -1, 0, -1, 0, 0},
      {{0, 1, 0, 0}, 1, 1, 1, 1, 0},
      {{0, 1, 1, 0, 1, 0}, 1, 2, 2, 2, 0},
      {{1, 0, 0, 1, 1}, 3, 1, 0, 3, 1},
      {{1, 0, 1, 0, 1, 0}, 0, 3, 0, 1, 0},
      {{1, 0, 1, 0, 0, 1}, 2, 2, 2, 1, 0},
  };
  for (const Case& c : cases) {
    std::vector<PolyPoint> ring(c.reflex.size() + 1);
    for (size_t k = 0; k < c.reflex.size(); ++k) ring[k].reflex = c.reflex[k];
    const int32_t n = int32_t(c.reflex.size());
    int32_t first = -2, length = -2, wraps = -2;
    EXPECT_EQ(countChanges(ring.data(), n, &first), c.runs);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(endOfChange(ring.data(), n, first, &length, &wraps), c.end);
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(wraps, c.wraps);
  }
  std::vector<PolyPoint> l = Ring(kL);
  computeTurns(l.data(), 6);
  for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(l[k].reflex, k == 3) << k;
  EXPECT_EQ(nextChange(l.data(), 6, 3), -1);
  EXPECT_EQ(nextChange(l.data(), 6, -1), -1);
  EXPECT_EQ(nextChange(l.data(), 6, 0), 3);
  EXPECT_EQ(oppositeIndex(4, 3), 1);
  EXPECT_EQ(oppositeIndex(6, 3), 0);
  EXPECT_EQ(oppositeIndex(7, 2), 5);
}

TEST(Decompose, DiagonalTests) {
  std::vector<PolyPoint> l = Ring(kL);
  const PolyPoint inside = {0.5f, 0.5f, 0, 0}, notch = {1.5f, 1.5f, 0, 0};
  EXPECT_EQ(pointInPolyPoints(l.data(), 6, &inside), 1);
  EXPECT_EQ(pointInPolyPoints(l.data(), 6, &notch), 0);
  EXPECT_EQ(legalSplitLine(l.data(), 6, 0, 3), 1);
  EXPECT_EQ(legalSplitLine(l.data(), 6, 2, 4), 0);  // through the notch
  EXPECT_EQ(legalSplitLine(l.data(), 6, 0, 1), 0);  // neighbours
  EXPECT_EQ(legalSplitLine(l.data(), 6, 5, 0), 0);  // neighbours round the end
  EXPECT_EQ(lineCrossesPolyPoints(l.data(), 6, &l[0], &l[3], 1), 0);
  EXPECT_EQ(lineCrossesPolyPoints(l.data(), 6, &l[1], &l[4], 1), 1);  // crosses the notch edges
  // The partner of the reflex corner among the points 4 .. 2 going forwards round the ring.
  EXPECT_EQ(findSplitPartner(l.data(), 6, 3, 3, 3), 0);

  // Two points of one bridge corner never make a diagonal, with a note at level 1.
  l[4].i = l[1].i;
  DebugLevel level(1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(legalSplitLine(l.data(), 6, 1, 4), 0);
  EXPECT_EQ(legalSplitLine(l.data(), 6, 2, 2), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "legalSplitLine: start.i 1 == end.i 1\nlegalSplitLine: start 2 == end 2\n");
}

TEST(Decompose, NestingPast65PrintsTheTruncationAndFailsThatBranch) {
  DirectContext direct(6);
  std::vector<PolyPoint> ring = Ring(kL);
  decomposeLevel = 64;
  testing::internal::CaptureStderr();
  EXPECT_EQ(decomposePolygon(ring.data(), 6), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "decomposeSimplePolygon: level  65 truncating\n"
            "decomposeSimplePolygon: level  65 truncating\n");
  EXPECT_EQ(decomposeLevel, 64);
  EXPECT_TRUE(direct.pieces.indices.empty());
  decomposeLevel = 0;
}

TEST(Decompose, MessagesAtTheirLevels) {
  DirectContext direct(6);
  std::vector<PolyPoint> ring = Ring(kL);
  {
    DebugLevel level(0);
    testing::internal::CaptureStderr();
    decomposePolygon(ring.data(), 6);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "decomposePolygon: n  6 numChanges 1\n"
              "decomposeSimplePolygon: n  6 changes 1\n"
              "decomposeSimplePolygon: n  4 changes 0\n"
              "decomposeSimplePolygon: n  4 changes 0\n");
  }
  {
    DebugLevel level(1);
    testing::internal::CaptureStderr();
    splitPolygon(ring.data(), 6, 3, 0);
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out.substr(0, out.find('\n') + 1), "splitPolygon: n  6 start  3 end  0\n");
  }
  testing::internal::CaptureStderr();
  printPolyPoints(-1, ring.data(), 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "  0   0 0 0.0000 0.0000\n  1   1 0 2.0000 0.0000\n");
  // Three runs in a ring handed to the simple decomposition.
  testing::internal::CaptureStderr();
  EXPECT_EQ(decomposeSimplePolygon(ring.data(), 6, 3, 0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "decomposeSimplePolygon: changes 3 > 2\n");
}

TEST(Decompose, FixDirections) {
  struct Case {
    MathVector u, v, expectU, expectV;
  } cases[] = {
      {{-1, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}},   // swapped
      {{1, -1, 0}, {0, 0, 1}, {-1, 1, 0}, {0, 0, 1}},  // negated as a whole
  };
  for (const Case& c : cases) {
    MathVector u = c.u, v = c.v;
    fixDirections(&u, &v);
    EXPECT_EQ(u.x, c.expectU.x);
    EXPECT_EQ(u.y, c.expectU.y);
    EXPECT_EQ(v.x, c.expectV.x);
    EXPECT_EQ(v.z, c.expectV.z);
  }
  DebugLevel level(2);
  MathVector u = {1, 0, 0}, v = {0, 1, 0};
  testing::internal::CaptureStderr();
  fixDirections(&u, &v);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "fixDirections: 1 1.0000 0.0000 0.0000\nfixDirections: 2 0.0000 1.0000 0.0000\n");
}

TEST(Decompose, FindClosestAndPerturbConnection) {
  std::vector<PolyPoint> outer = Ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  std::vector<PolyPoint> hole = Ring({{3, 3}, {3, 7}, {7, 7}, {7, 3}});
  EXPECT_EQ(findClosest(outer.data(), 4, &hole[0], hole.data(), 4), 0);
  EXPECT_EQ(findClosest(outer.data(), 4, &hole[2], hole.data(), 4), 2);
  // From the hole's corner at (7, 3) the outer corner (0, 10) lies behind the hole.
  std::vector<PolyPoint> far = Ring({{0, 10}, {-1, 11}, {-1, 10}});
  EXPECT_EQ(findClosest(far.data(), 3, &hole[3], hole.data(), 4), -1);
  // A coincident point is taken without the crossing test.
  const PolyPoint same = {0, 10, 9, 0};
  EXPECT_EQ(findClosest(far.data(), 3, &same, hole.data(), 4), 0);

  // The square with the hole spliced after corner 0: 0, h0 h1 h2 h3 h0, 0, 1, 2, 3.
  std::vector<PolyPoint> ring = {outer[0], hole[0], hole[1], hole[2], hole[3], hole[0],
                                 outer[0], outer[1], outer[2], outer[3], outer[0]};
  for (size_t k = 0; k < ring.size(); ++k) ring[k].i = int32_t(k < 6 ? k : k == 6 ? 0 : k - 6);
  ring[5].i = 1;
  EXPECT_EQ(perturbConnection(ring.data(), 10, 0, 5), 1);
  // The first way moves both points back along their entering edges.
  EXPECT_FLOAT_EQ(ring[0].y, 0.01f);
  EXPECT_EQ(ring[10].y, ring[0].y);
  EXPECT_FLOAT_EQ(ring[5].x, 3.004f);
  EXPECT_EQ(lineCrossesPolyPoints(ring.data(), 10, &ring[0], &ring[1], 0), 0);
  EXPECT_EQ(lineCrossesPolyPoints(ring.data(), 10, &ring[5], &ring[6], 0), 0);
}

TEST(Decompose, ABridgeCornerTakesAFurtherBridgeOnlyOnTheSideThatFacesIt) {
  // The square with the hole (3,3)-(7,7) joined at corner (0,0), both copies of each bridge
  // end still on one spot: the corner stands at 0 (above the bridge) and at 6 (below it).
  std::vector<PolyPoint> ring = Ring({{0, 0}, {3, 3}, {3, 7}, {7, 7}, {7, 3}, {3, 3}, {0, 0},
                                      {10, 0}, {10, 10}, {0, 10}});
  std::vector<PolyPoint> other = Ring({{1, 0.2}, {1.5, 0.2}, {1.5, 0.6}});
  EXPECT_EQ(findClosest(ring.data(), 10, &other[0], other.data(), 3), 6);
  std::vector<PolyPoint> above = Ring({{0.2, 1}, {0.6, 1.5}, {0.2, 1.5}});
  EXPECT_EQ(findClosest(ring.data(), 10, &above[0], above.data(), 3), 0);
}

TEST(GePolygonToConvex, BridgesStayClearOfHolesNotJoinedYet) {
  // Hole A comes first; every outer point near it lies behind the bar B, which is joined later.
  const std::vector<Loop> loops = {{{0, 0}, {40, 0}, {40, 10}, {0, 10}, {1, 5}},
                                   {{14, 4}, {14, 6}, {16, 6}, {16, 4}},
                                   {{8, 2}, {8, 8}, {10, 8}, {10, 2}}};
  PlanarPolygon polygon(loops);
  Pieces pieces;
  EXPECT_EQ(gePolygonToConvex(polygon.polygon, polygon.vertices.data(), &Pieces::Collect, &pieces),
            1);
  for (const auto& piece : pieces.indices) {
    EXPECT_FALSE(InsideConvex(polygon.Piece(piece), {9, 5}, 1));
    EXPECT_FALSE(InsideConvex(polygon.Piece(piece), {15, 5}, 1));
  }
  EXPECT_NEAR(PieceArea(polygon, pieces, 1), polygons::ShoelaceArea(loops), 1e-9);
}

TEST(GePolygonToConvex, AHoleStartThatSeesNoOuterPointIsPassedOver) {
  // A U-shaped hole whose first two points lie in its own pocket.
  PlanarPolygon polygon({{{0, 0}, {10, 0}, {10, 10}, {0, 10}},
                         {{4, 4}, {6, 4}, {6, 7}, {7, 7}, {7, 3}, {3, 3}, {3, 7}, {4, 7}}});
  Pieces pieces;
  DebugLevel level(1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(gePolygonToConvex(polygon.polygon, polygon.vertices.data(), &Pieces::Collect, &pieces),
            1);
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out.substr(0, out.find("gePolygonToConvex")),
            "findClosest: startIdx 0 not valid\nfindClosest: startIdx 1 not valid\n");
  EXPECT_NE(out.find("gePolygonToConvex: insertPos 2\n"), std::string::npos);
  EXPECT_DOUBLE_EQ(PieceArea(polygon, pieces, 1), 90);
}

TEST(GePolygonToConvex, AFailedBranchHandsNoPieceOver) {
  PlanarPolygon l({kL});
  Pieces pieces;
  decomposeLevel = 64;
  testing::internal::CaptureStderr();
  EXPECT_EQ(gePolygonToConvex(l.polygon, l.vertices.data(), &Pieces::Collect, &pieces), 0);
  testing::internal::GetCapturedStderr();
  decomposeLevel = 0;
  EXPECT_TRUE(pieces.indices.empty());
}

TEST(GePolygonToConvex, RefusesBadArguments) {
  PlanarPolygon square({{{0, 0}, {1, 0}, {1, 1}, {0, 1}}});
  Pieces pieces;
  EXPECT_EQ(gePolygonToConvex(nullptr, square.vertices.data(), &Pieces::Collect, &pieces), 0);
  EXPECT_EQ(gePolygonToConvex(square.polygon, nullptr, &Pieces::Collect, &pieces), 0);
  EXPECT_EQ(gePolygonToConvex(square.polygon, square.vertices.data(), nullptr, &pieces), 0);
  // An outer contour cut short by a separator has no plane.
  square.polygon->vertexIdx[2] = -1;
  EXPECT_EQ(gePolygonToConvex(square.polygon, square.vertices.data(), &Pieces::Collect, &pieces), 0);
  EXPECT_TRUE(pieces.indices.empty());
}

TEST(GePolygonToConvex, LShapeInItsPlaneCopiesTheIndices) {
  // The L upright in the plane y = 5.
  PlanarPolygon l({kL}, {1, 5, 2}, {1, 0, 0}, {0, 0, 1});
  Pieces pieces;
  EXPECT_EQ(gePolygonToConvex(l.polygon, l.vertices.data(), &Pieces::Collect, &pieces), 1);
  ASSERT_EQ(pieces.indices.size(), 2u);
  EXPECT_DOUBLE_EQ(PieceArea(l, pieces, 1), 3);
  for (size_t p = 0; p < pieces.indices.size(); ++p)
    for (size_t k = 0; k < pieces.indices[p].size(); ++k) {
      EXPECT_EQ(pieces.normals[p][k], pieces.indices[p][k] + 1000);
      EXPECT_EQ(pieces.uvs[p][k], pieces.indices[p][k] + 2000);
    }
}

TEST(GePolygonToConvex, ColinearMidEdgeVertexIsInNoPiece) {
  // An L with an extra vertex 6 halfway along its bottom edge.
  PlanarPolygon l({{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}});
  Pieces pieces;
  EXPECT_EQ(gePolygonToConvex(l.polygon, l.vertices.data(), &Pieces::Collect, &pieces), 1);
  for (const auto& piece : pieces.indices)
    for (int32_t i : piece) EXPECT_NE(i, 1);
  EXPECT_DOUBLE_EQ(PieceArea(l, pieces, 1), 3);
}

TEST(GePolygonToConvex, SquareWithASquareHoleSplitsThroughOneBridge) {
  PlanarPolygon ring({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{3, 3}, {3, 7}, {7, 7}, {7, 3}}});
  const std::vector<int32_t> before(ring.polygon->vertexIdx,
                                    ring.polygon->vertexIdx + ring.polygon->nvert);
  Pieces pieces;
  DebugLevel level(0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(gePolygonToConvex(ring.polygon, ring.vertices.data(), &Pieces::Collect, &pieces), 1);
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out.substr(0, out.find('\n') + 1), "gePolygonToConvex: insertPos 0\n");
  EXPECT_DOUBLE_EQ(PieceArea(ring, pieces, 1), 84);
  EXPECT_EQ(std::vector<int32_t>(ring.polygon->vertexIdx,
                                 ring.polygon->vertexIdx + ring.polygon->nvert),
            before);
}

TEST(GePolygonToConvex, HoleOfFewerThanThreeEntriesIsIgnored) {
  PlanarPolygon square({{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {2, 2}}});
  Pieces pieces;
  EXPECT_EQ(gePolygonToConvex(square.polygon, square.vertices.data(), &Pieces::Collect, &pieces),
            1);
  const std::vector<std::vector<int32_t>> expected = {{0, 1, 2, 3}};
  EXPECT_EQ(pieces.indices, expected);
}

TEST(GePolygonToConvex, FortyHoles) {
  std::vector<Loop> loops = {{{0, 0}, {80, 0}, {80, 50}, {0, 50}}};
  double holes = 0;
  for (int row = 0; row < 5; ++row)
    for (int col = 0; col < 8; ++col) {
      const double x = 3 + col * 10, y = 3 + row * 10, s = 2 + (row + col) % 3;
      loops.push_back({{x, y}, {x, y + s}, {x + s, y + s}, {x + s, y}});
      holes += s * s;
    }
  PlanarPolygon polygon(loops);
  Pieces pieces;
  EXPECT_EQ(gePolygonToConvex(polygon.polygon, polygon.vertices.data(), &Pieces::Collect, &pieces),
            1);
  EXPECT_NEAR(PieceArea(polygon, pieces, 1), 80 * 50 - holes, 1e-6);
}

// Contours that touch at a corner: a hole on the L's reflex corner (starting there or
// elsewhere) and an outline that passes one corner twice round a cell it leaves out, each
// facing either way. A touching hole is joined where it touches; the pieces cover the polygon
// and leave the cell out.
TEST(GePolygonToConvex, ContoursTouchingAtACornerKeepTheirHoleOutOfThePieces) {
  const Loop l = {{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 4}, {0, 4}};
  const Loop pinched = {{0, 0}, {4, 0}, {4, 2}, {3, 2}, {3, 1}, {2, 1},
                        {2, 2}, {3, 2}, {3, 3}, {1, 3}, {1, 1}, {0, 1}};
  struct Case {
    const char* name;
    std::vector<Loop> loops;
    Point left;  // a point of the left-out cell
    double area;
  } cases[] = {
      {"hole starting at the touching corner",
       {l, {{2, 2}, {2, 1}, {1, 1}, {1, 2}}}, {1.5, 1.5}, 11},
      {"hole starting elsewhere", {l, {{2, 1}, {1, 1}, {1, 2}, {2, 2}}}, {1.5, 1.5}, 11},
      {"pinched outline", {pinched}, {2.5, 1.5}, 8},
  };
  for (const Case& c : cases)
    for (const double facing : {1.0, -1.0}) {
      // Facing the other way: the same contours mirrored in y.
      std::vector<Loop> loops = c.loops;
      for (Loop& loop : loops)
        for (Point& p : loop) p.y *= facing;
      SCOPED_TRACE(std::string(c.name) + (facing > 0 ? ", facing +z" : ", facing -z"));
      PlanarPolygon polygon(loops);
      Pieces pieces;
      testing::internal::CaptureStderr();
      EXPECT_EQ(
          gePolygonToConvex(polygon.polygon, polygon.vertices.data(), &Pieces::Collect, &pieces),
          1);
      testing::internal::GetCapturedStderr();
      EXPECT_NEAR(PieceArea(polygon, pieces, facing), c.area, 1e-3);
      for (const auto& piece : pieces.indices)
        EXPECT_FALSE(InsideConvex(polygon.Piece(piece), {c.left.x, c.left.y * facing}, facing));
    }
}

// The L on vertical walls and on a 45-degree roof, its first edge along the wall or down the
// slope: on the walls along (1, -1, 0) and on the roof the first edge's absolute components
// point along the normal, and the projection frame must still lie in the plane.
TEST(GePolygonToConvex, LOnWallsAndRoofsAtAnyAngleSplitsIntoItsArea) {
  const float r = std::sqrt(0.5f);
  struct Case {
    const char* name;
    MathVector u, v;
    Loop outline;
  } cases[] = {
      {"wall along x", {1, 0, 0}, {0, 0, 1}, kL},
      {"wall along (1, 1, 0)", {r, r, 0}, {0, 0, 1}, kL},
      {"wall along (1, -1, 0)", {r, -r, 0}, {0, 0, 1}, kL},
      {"wall along (1, -1, 0), seen from behind", {r, -r, 0}, {0, 0, -1}, kL},
      {"wall along (2, -1, 0)", {2 / std::sqrt(5.0f), -1 / std::sqrt(5.0f), 0}, {0, 0, 1}, kL},
      {"roof, first edge down the slope", {0, r, -r}, {1, 0, 0}, kL},
      // The first edge too short to count: the frame comes from the edges after it.
      {"wall along (1, -1, 0), short first edge", {r, -r, 0}, {0, 0, 1},
       {{0, 0}, {5e-7, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlanarPolygon polygon({c.outline}, {1, 2, 3}, c.u, c.v);
    Pieces pieces;
    testing::internal::CaptureStderr();
    EXPECT_EQ(
        gePolygonToConvex(polygon.polygon, polygon.vertices.data(), &Pieces::Collect, &pieces), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_GE(pieces.indices.size(), 2u);
    EXPECT_NEAR(PieceArea(polygon, pieces, 1), 3, 1e-4);
  }
}

// Seeded random simple polygons with up to three holes, in random planes and either winding:
// convex pieces of the outer winding that tile the polygon, its area by the shoelace formula
// and by GLU's tessellation, and the polygon left as it was.
TEST(GePolygonToConvex, RandomPolygonsSplitIntoConvexPiecesThatTileThem) {
  std::mt19937 rng(92);
  std::uniform_real_distribution<float> unit(-1, 1);
  for (uint32_t seed = 0; seed < 2000; ++seed) {
    std::vector<Loop> loops = polygons::RandomPolygon(seed, 40, 3);
    const bool clockwise = seed % 2;
    if (clockwise)
      for (Loop& loop : loops) std::reverse(loop.begin(), loop.end());
    // A random plane: u and v orthonormal.
    MathVector u = {unit(rng), unit(rng), unit(rng)}, w = {unit(rng), unit(rng), unit(rng)}, v;
    if (seed % 3 == 0) u = {1, 0, 0}, w = {0, 1, 0};
    VctUnit(&u);
    VctCross(&u, &w, &v);
    VctCross(&v, &u, &v);
    float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    v = {v.x / len, v.y / len, v.z / len};
    len = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    u = {u.x / len, u.y / len, u.z / len};
    PlanarPolygon polygon(loops, {unit(rng), unit(rng), unit(rng)}, u, v);
    const std::vector<int32_t> before(polygon.polygon->vertexIdx,
                                      polygon.polygon->vertexIdx + polygon.polygon->nvert);
    Pieces pieces;
    testing::internal::CaptureStderr();
    const int32_t result =
        gePolygonToConvex(polygon.polygon, polygon.vertices.data(), &Pieces::Collect, &pieces);
    const std::string printed = testing::internal::GetCapturedStderr();
    SCOPED_TRACE("seed " + std::to_string(seed) + printed);
    ASSERT_EQ(result, 1);
    const double sign = clockwise ? -1 : 1;
    const double area = PieceArea(polygon, pieces, sign);
    std::vector<Loop> pieceLoops;
    for (const auto& piece : pieces.indices) pieceLoops.push_back(polygon.Piece(piece));
    const double shoelace = polygons::ShoelaceArea(loops);
    EXPECT_NEAR(area, shoelace, 1e-4);
    EXPECT_NEAR(area, polygons::GluTessellation(loops).Area(), 1e-4);
    // Points inside the polygon fall in exactly one piece.
    std::mt19937 sample(seed);
    std::uniform_real_distribution<double> coord(-10, 10);
    for (int s = 0; s < 20;) {
      const Point p = {coord(sample), coord(sample)};
      bool in = InsideLoop(loops[0], p);
      for (size_t h = 1; h < loops.size(); ++h) in = in && !InsideLoop(loops[h], p);
      if (!in) continue;
      ++s;
      int hits = 0;
      for (const Loop& piece : pieceLoops) hits += InsideConvex(piece, p, sign);
      EXPECT_EQ(hits, 1) << p.x << " " << p.y;
    }
    EXPECT_EQ(std::vector<int32_t>(polygon.polygon->vertexIdx,
                                   polygon.polygon->vertexIdx + polygon.polygon->nvert),
              before);
    if (::testing::Test::HasFailure()) break;
  }
}
