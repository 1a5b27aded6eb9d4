#include "render/gePHedronUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "tests/render/polyhedra.h"

using polyhedra::Build;
using polyhedra::Cube;

namespace {

struct Method {
  const char* name;
  int32_t glassner;
};
const Method kMethods[] = {{"hashing", 1}, {"edge walk", 0}};

struct GlassnerSwitch {
  int32_t saved = do_glassner;
  explicit GlassnerSwitch(int32_t value) { do_glassner = value; }
  ~GlassnerSwitch() { do_glassner = saved; }
};

MathVector Unit(MathVector v) {
  const double l = std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
  return l > 0 ? MathVector{float(v.x / l), float(v.y / l), float(v.z / l)} : v;
}

double Dot(const MathVector& a, const MathVector& b) { return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z; }

// Smoothing angle set and vertex normals computed by the chosen method.
void Smooth(gePHedron* ph, float angle, int32_t glassner) {
  GlassnerSwitch method(glassner);
  gePHedronSetSmoothAngle(ph, angle);
  gePHedronSetVertexNormals(ph);
}

// Normal of corner k of polygon p, in every valid index.
MathVector CornerNormal(const gePHedron* ph, int32_t p, int32_t k) {
  const int32_t n = ph->polygons[p]->normalIdx[k];
  EXPECT_GE(n, 0);
  EXPECT_LT(n, ph->numVertexNormals);
  return ph->vertexNormals[n];
}

// The expected normal of every corner, by brute force: the sum of the face normals of the
// corners at the same vertex whose faces lie within the angle of this corner's face. On the
// models used here "within the angle" groups the corners at a vertex into disjoint sets.
void ExpectBruteForceGrouping(const gePHedron* ph, float angle, const std::string& what) {
  const double c = std::cos(angle);
  for (int32_t p = 0; p < ph->numPolygons; ++p)
    for (int32_t k = 0; k < ph->polygons[p]->nvert; ++k) {
      const int32_t v = ph->polygons[p]->vertexIdx[k];
      const MathVector& own = ph->polygons[p]->normal;
      MathVector sum = {0, 0, 0};
      for (int32_t q = 0; q < ph->numPolygons; ++q)
        for (int32_t j = 0; j < ph->polygons[q]->nvert; ++j)
          if (ph->polygons[q]->vertexIdx[j] == v && Dot(ph->polygons[q]->normal, own) > c) {
            sum.x += ph->polygons[q]->normal.x;
            sum.y += ph->polygons[q]->normal.y;
            sum.z += ph->polygons[q]->normal.z;
          }
      const MathVector expected = Unit(sum), got = Unit(CornerNormal(ph, p, k));
      ASSERT_GT(Dot(expected, got), 0.99999) << what << " polygon " << p << " corner " << k;
    }
}

// A prism over a regular n-gon of radius 1 and height 1: n side quads, two caps.
gePHedron* Prism(int n, float phase) {
  std::vector<MathVector> v;
  for (int z = 0; z < 2; ++z)
    for (int i = 0; i < n; ++i) {
      const double a = 2 * M_PI * i / n + phase;
      v.push_back({float(std::cos(a)), float(std::sin(a)), float(z)});
    }
  std::vector<std::vector<int32_t>> faces;
  std::vector<int32_t> bottom, top;
  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;
    faces.push_back({i, j, n + j, n + i});
    bottom.push_back(n - 1 - i);
    top.push_back(n + i);
  }
  faces.push_back(bottom);
  faces.push_back(top);
  return Build(v, faces);
}

}  // namespace

TEST(VertexNormals, CubeGetsOneNormalPerFaceAtFortyDegreesAndOnePerCornerAboveNinety) {
  for (const Method& m : kMethods) {
    gePHedron* ph = Cube();
    Smooth(ph, float(40 * M_PI / 180), m.glassner);
    EXPECT_EQ(ph->numVertexNormals, 24) << m.name;
    for (int32_t p = 0; p < 6; ++p)
      for (int32_t k = 0; k < 4; ++k)
        EXPECT_GT(Dot(Unit(CornerNormal(ph, p, k)), ph->polygons[p]->normal), 0.99999) << m.name;
    Smooth(ph, float(100 * M_PI / 180), m.glassner);
    std::set<int32_t> perVertex[8];
    for (int32_t p = 0; p < 6; ++p)
      for (int32_t k = 0; k < 4; ++k) {
        perVertex[ph->polygons[p]->vertexIdx[k]].insert(ph->polygons[p]->normalIdx[k]);
        const MathVector n = Unit(CornerNormal(ph, p, k));
        const MathVector& corner = ph->vertices[ph->polygons[p]->vertexIdx[k]];
        const MathVector out = Unit({corner.x - 0.5f, corner.y - 0.5f, corner.z - 0.5f});
        EXPECT_GT(Dot(n, out), 0.99999) << m.name;
      }
    for (const auto& s : perVertex) EXPECT_EQ(s.size(), 1u) << m.name;
    // The edge walk counts what it made; hashing never lowers the count.
    EXPECT_EQ(ph->numVertexNormals, m.glassner == 0 ? 8 : 24) << m.name;
    gePHedronDispose(ph);
  }
}

TEST(VertexNormals, AnEdgeOfThreePolygonsForcesHashing) {
  const std::vector<MathVector> v = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}};
  for (bool shared : {true, false}) {
    gePHedron* ph = shared ? Build(v, {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}}) : Build(v, {{0, 1, 2}, {1, 0, 3}});
    // Hashing keeps an earlier, larger count; the edge walk starts from none.
    std::vector<MathVector> earlier(50, MathVector{0, 0, 1});
    gePHedronBeginEdit(ph);
    gePHedronAddVertexNormals(ph, 50, earlier.data());
    gePHedronEndEdit(ph);
    ph->info &= ~HAS_EXPLICIT_VNORMALS;
    Smooth(ph, 0.712389f, 0);
    EXPECT_EQ(ph->numVertexNormals == 50, shared) << (shared ? "three polygons" : "two polygons");
    for (int32_t p = 0; p < ph->numPolygons; ++p)
      for (int32_t k = 0; k < 3; ++k) CornerNormal(ph, p, k);
    gePHedronDispose(ph);
  }
}

TEST(VertexNormals, BothMethodsAgreeWithBruteForceOnPrisms) {
  struct Case {
    const char* what;
    int sides;
    double degrees;
  };
  // The cylinder's sides are 22.5 degrees apart, the bevelled box's 45: smoothed together at
  // 40 and 50 degrees respectively, creased at 40 on the box; caps always creased.
  const Case cases[] = {{"cylinder at 40", 16, 40}, {"bevelled box at 50", 8, 50}, {"bevelled box at 40", 8, 40}};
  for (const Case& c : cases)
    for (const Method& m : kMethods) {
      gePHedron* ph = Prism(c.sides, 0.3f);
      const float angle = float(c.degrees * M_PI / 180);
      Smooth(ph, angle, m.glassner);
      ExpectBruteForceGrouping(ph, angle, std::string(c.what) + " by " + m.name);
      gePHedronDispose(ph);
    }
}

TEST(VertexNormals, HashingToleranceComesFromTheLargestExtent) {
  // Two triangles flat in z, 1000 wide: their corners (200, 300) and (200.625, 299.625) are
  // within 0.001 of the width and hash alike (3 dx + 5 dy = 0), so they share a normal.
  // Corners 0.5 apart in x alone land in other buckets and stay apart.
  struct Case {
    const char* what;
    MathVector second;
    bool grouped;
  };
  const Case cases[] = {{"same bucket", {200.625f, 299.625f, 0}, true}, {"other bucket", {200.5f, 300, 0}, false}};
  for (const Case& c : cases) {
    const std::vector<MathVector> v = {{200, 300, 0}, {0, 0, 0}, {0, 1000, 0}, c.second, {1000, 1000, 0}, {1000, 0, 0}};
    gePHedron* ph = Build(v, {{0, 1, 2}, {3, 4, 5}});
    ASSERT_GT(Dot(ph->polygons[0]->normal, ph->polygons[1]->normal), 0.99);
    Smooth(ph, 0.712389f, 1);
    EXPECT_EQ(ph->polygons[0]->normalIdx[0] == ph->polygons[1]->normalIdx[0], c.grouped) << c.what;
    gePHedronDispose(ph);
  }
}

TEST(VertexNormals, EdgeWalkOnAnOpenFanEndsAtBothBorders) {
  // Three quads fanned round the origin; the first fold is a crease, the second is smooth.
  const MathVector r[4] = {{0, -1, 0}, {1, 0, 0}, {0, 0.5f, 0.866f}, {-1, 0.5f, 0.8f}};
  std::vector<MathVector> v = {{0, 0, 0}};
  for (const MathVector& x : r) v.push_back(x);
  for (int i = 0; i < 3; ++i) v.push_back({r[i].x + r[i + 1].x, r[i].y + r[i + 1].y, r[i].z + r[i + 1].z});
  gePHedron* ph = Build(v, {{0, 1, 5, 2}, {0, 2, 6, 3}, {0, 3, 7, 4}});
  Smooth(ph, 0.712389f, 0);
  int hard = 0;
  for (int32_t i = 0; i < ph->numEdges; ++i) hard += !geEdgeIsSmooth(ph, i);
  ASSERT_EQ(hard, 1);
  const int32_t q0 = ph->polygons[0]->normalIdx[0], q1 = ph->polygons[1]->normalIdx[0],
                q2 = ph->polygons[2]->normalIdx[0];
  EXPECT_EQ(q1, q2);
  EXPECT_NE(q0, q1);
  EXPECT_GT(Dot(Unit(ph->vertexNormals[q0]), ph->polygons[0]->normal), 0.99999);
  const MathVector& n1 = ph->polygons[1]->normal;
  const MathVector& n2 = ph->polygons[2]->normal;
  EXPECT_GT(Dot(Unit(ph->vertexNormals[q1]), Unit({n1.x + n2.x, n1.y + n2.y, n1.z + n2.z})), 0.99999);
  gePHedronDispose(ph);
}

TEST(VertexNormals, PerVertexAverageAndExplicitNormals) {
  gePHedron* ph = Cube();
  gePHedronSetVertexNormals(ph);
  EXPECT_EQ(ph->numVertexNormals, 8);
  EXPECT_EQ(ph->maxVertexNormals, 8);
  for (int32_t p = 0; p < 6; ++p)
    EXPECT_EQ(polyhedra::NormalIndices(ph->polygons[p]), polyhedra::VertexIndices(ph->polygons[p]));
  // With explicit normals and no edge flags the given normals stay.
  ph->info |= HAS_EXPLICIT_VNORMALS;
  ph->vertexNormals[0] = {7, 7, 7};
  ph->polygons[0]->normalIdx[0] = 5;
  gePHedronSetVertexNormals(ph);
  EXPECT_EQ(ph->vertexNormals[0].x, 7);
  EXPECT_EQ(ph->polygons[0]->normalIdx[0], 5);
  gePHedronDispose(ph);
}

TEST(VertexNormals, CompletingGivesThePolygonsWithoutNormalsSome) {
  for (int32_t smooth : {1, 0}) {
    gePHedron* ph = Cube();
    // Face 0 came with its own normals; the other five did not.
    const MathVector given[1] = {{0, 0, -1}};
    gePHedronBeginEdit(ph);
    gePHedronAddVertexNormals(ph, 1, given);
    gePHedronEndEdit(ph);
    for (int32_t k = 0; k < 4; ++k) ph->polygons[0]->normalIdx[k] = 0;
    ph->polygons[0]->hasVertexNormals = 1;
    gePHedronCompleteVertexNorms(ph, smooth);
    EXPECT_EQ(ph->normalsDirty, 0);
    EXPECT_EQ(polyhedra::NormalIndices(ph->polygons[0]), (std::vector<int32_t>{0, 0, 0, 0}));
    if (smooth) {
      EXPECT_EQ(ph->numVertexNormals, 1 + 8);
      for (int32_t p = 1; p < 6; ++p) {
        EXPECT_EQ(ph->polygons[p]->hasVertexNormals, 1);
        for (int32_t k = 0; k < 4; ++k) {
          const MathVector& corner = ph->vertices[ph->polygons[p]->vertexIdx[k]];
          const MathVector out = Unit({corner.x - 0.5f, corner.y - 0.5f, corner.z - 0.5f});
          EXPECT_GT(Dot(Unit(CornerNormal(ph, p, k)), out), 0.99999);
        }
      }
    } else {
      EXPECT_EQ(ph->numVertexNormals, 1 + 5);
      for (int32_t p = 1; p < 6; ++p) {
        EXPECT_EQ(ph->polygons[p]->hasVertexNormals, 0);
        EXPECT_EQ(polyhedra::NormalIndices(ph->polygons[p]), std::vector<int32_t>(4, p));
        EXPECT_GT(Dot(Unit(CornerNormal(ph, p, 0)), ph->polygons[p]->normal), 0.99999);
      }
    }
    gePHedronDispose(ph);
  }
}
