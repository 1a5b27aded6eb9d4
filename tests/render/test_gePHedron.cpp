/*
 * Exercises the polyhedron that the file readers fill, through its whole life. It starts with
 * gePHedronBeginNew, takes vertices and polygons by index or by coordinates, and is finished by
 * gePHedronEndNew; after that it accepts additions only between gePHedronBeginEdit and
 * gePHedronEndEdit. Edges, crease flags and bounds are worked out from that data and kept, so
 * several tests check when the kept result is renewed. The merging tolerance and the splitting of
 * concave polygons are global settings, which the tests that change them put back. Diagnostics go
 * to stderr, where tests capture them.
 */
#include "render/gePHedron.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "render/gePHedronUtil.h"
#include "tests/render/polyhedra.h"

using polyhedra::Build;
using polyhedra::Cube;
using polyhedra::VertexIndices;

namespace {

// Shoelace area of a polygon's outer contour projected on z = 0.
double AreaXY(const gePHedron* ph, const gePolygon* p) {
  // Only the first outNvert corners are walked, so hole contours do not count, and the modulo
  // closes the contour. The triangle 0 0, 1 0, 0 1 sums to 1 and gives 0.5; the absolute value
  // makes the winding irrelevant.
  double sum = 0;
  for (int32_t k = 0; k < p->outNvert; ++k) {
    const MathVector& a = ph->vertices[p->vertexIdx[k]];
    const MathVector& b = ph->vertices[p->vertexIdx[(k + 1) % p->outNvert]];
    sum += double(a.x) * b.y - double(b.x) * a.y;
  }
  return std::fabs(sum) / 2;
}

// Reads the two global settings when constructed and writes them back when destroyed, also when an
// ASSERT leaves the test early. It has to be declared before the first change, or it would save
// the changed values.
struct SavedSettings {
  float tol = floatTol;
  int32_t decompose = decomposeConcave;
  ~SavedSettings() {
    floatTol = tol;
    decomposeConcave = decompose;
  }
};

}  // namespace

TEST(GePHedron, CreateSetsCapacitiesAndDefaults) {
  // The five numbers are capacities for polygons, vertices, vertex normals, uvs and edges. A
  // capacity of 0 leaves the array null, and a capacity is not a count: the new polyhedron still
  // reports 0 vertices.
  gePHedron* ph = gePHedronCreate(3, 4, 0, 2, 0);
  ASSERT_NE(ph, nullptr);
  EXPECT_EQ(ph->maxPolygons, 3);
  EXPECT_EQ(ph->maxVertices, 4);
  EXPECT_EQ(ph->maxVertexUvs, 2);
  EXPECT_EQ(ph->vertexNormals, nullptr);
  EXPECT_EQ(ph->edges, nullptr);
  EXPECT_NE(ph->vertexUvs, nullptr);
  EXPECT_EQ(ph->info, 0x141);
  EXPECT_FLOAT_EQ(ph->smoothAngle, 0.712389f);
  EXPECT_EQ(ph->normalsDirty, 1);
  EXPECT_EQ(ph->edgesDirty, 1);
  EXPECT_EQ(ph->singleMaterial, 0);
  EXPECT_EQ(memcmp(ph->genUvMatrix, MathIdentityMatrix, sizeof(MathMatrix)), 0);
  EXPECT_EQ(gePHedronGetNumVertices(ph), 0);
  EXPECT_EQ(gePHedronGetNumVertices(nullptr), -1);
  gePHedronDispose(ph);
  gePHedronDispose(nullptr);
}

TEST(GePHedron, CopyHasTheCountsAsCapacitiesAndNoGeneratedUvs) {
  gePHedron* ph = Cube();
  // Generated uvs and a changed matrix are planted here so that the copy has something to leave
  // out: its array must be null and its matrix entry back at 1.
  ph->genUvs = static_cast<float(*)[2]>(calloc(8, sizeof(float[2])));
  ph->genUvCount = 8;
  ph->genUvValid = 1;
  ph->genUvMatrix[0][0] = 3;
  gePHedron* copy = gePHedronCopy(ph);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->maxVertices, 8);
  EXPECT_EQ(copy->maxPolygons, 6);
  EXPECT_EQ(copy->numPolygons, 6);
  EXPECT_EQ(copy->genUvs, nullptr);
  EXPECT_EQ(copy->genUvValid, 0);
  EXPECT_EQ(copy->genUvMatrix[0][0], 1);
  EXPECT_EQ(copy->info, ph->info);
  for (int32_t i = 0; i < 6; ++i) {
    // The copy must have polygons of its own: both polyhedra are disposed of below, and a shared
    // polygon would be released twice.
    EXPECT_NE(copy->polygons[i], ph->polygons[i]);
    EXPECT_EQ(VertexIndices(copy->polygons[i]), VertexIndices(ph->polygons[i]));
  }
  EXPECT_EQ(memcmp(copy->vertices, ph->vertices, 8 * sizeof(MathVector)), 0);
  EXPECT_EQ(gePHedronCopy(nullptr), nullptr);
  gePHedronDispose(copy);
  gePHedronDispose(ph);
}

TEST(GePHedron, FinishedPolyhedronRefusesAdditionsUntilBeginEdit) {
  gePHedron* ph = Cube();
  const MathVector v[3] = {{5, 5, 5}, {6, 5, 5}, {5, 6, 5}};
  const int32_t idx[3] = {0, 1, 2};
  struct Case {
    const char* what;
    void (*call)(gePHedron*, const MathVector*, const int32_t*);
    const char* message;
  };
  const Case cases[] = {
      {"vertices", [](gePHedron* p, const MathVector* x, const int32_t*) { EXPECT_EQ(gePHedronAddVertices(p, 3, x), -1); },
       "Polyhedron not being edited\n"},
      {"normals", [](gePHedron* p, const MathVector* x, const int32_t*) { EXPECT_EQ(gePHedronAddVertexNormals(p, 3, x), -1); },
       "Polyhedron not being edited\n"},
      {"index polygon", [](gePHedron* p, const MathVector*, const int32_t* i) { gePHedronIndexAddPolygon(p, 3, i, nullptr, nullptr, -1, -1); },
       "Polyhedron not being edited\n"},
      {"coordinate polygon", [](gePHedron* p, const MathVector* x, const int32_t*) { gePHedronCoordAddPolygon(p, 3, x, nullptr, nullptr, -1, -1); },
       "gePHedronCoordAddPolygon Must call one of gePHedronBegin functions first\n"},
      {"polygon", [](gePHedron* p, const MathVector*, const int32_t*) {
         // A refused polygon stays with the caller, who disposes of it. An accepted one passes to
         // the polyhedron, as in the growth test below, where nothing disposes of the added
         // polygons separately.
         gePolygon* polygon = gePolygonCreate(3);
         gePHedronAddPolygon(p, polygon);
         gePolygonDispose(polygon);
       },
       "Must call one of gePHedronBegin functions first\n"},
      {"end new", [](gePHedron* p, const MathVector*, const int32_t*) { gePHedronEndNew(p); },
       "Polyhedron not created with gePHedronBeginNew\n"},
      {"end edit", [](gePHedron* p, const MathVector*, const int32_t*) { gePHedronEndEdit(p); },
       "Polyhedron not being edited\n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    c.call(ph, v, idx);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.what;
    EXPECT_EQ(ph->numVertices, 8) << c.what;
    EXPECT_EQ(ph->numPolygons, 6) << c.what;
    EXPECT_EQ(ph->numVertexNormals, 0) << c.what;
  }
  // Edited, the same polygon goes in and the normal is computed at the end of the edit.
  gePHedronBeginEdit(ph);
  // The return value is the index of the first vertex added: the cube holds 0 to 7, so the new
  // ones are 8, 9 and 10.
  EXPECT_EQ(gePHedronAddVertices(ph, 3, v), 8);
  const int32_t added[3] = {8, 9, 10};
  gePHedronIndexAddPolygon(ph, 3, added, nullptr, nullptr, -1, -1);
  // Cleared by hand so that only gePHedronEndEdit can have set them again.
  ph->edgesDirty = ph->normalsDirty = 0;
  gePHedronEndEdit(ph);
  EXPECT_EQ(ph->numPolygons, 7);
  EXPECT_FLOAT_EQ(ph->polygons[6]->normal.z, 1);
  EXPECT_EQ(ph->edgesDirty, 1);
  EXPECT_EQ(ph->normalsDirty, 1);
  EXPECT_EQ(ph->info & BEING_EDITED, 0);
  gePHedronDispose(ph);
}

TEST(GePHedron, ArraysGrowByTheirSteps) {
  gePHedron* ph = gePHedronBeginNew();
  std::vector<MathVector> v(500, MathVector{1, 2, 3});
  struct Step {
    int32_t n, first, capacity;
  };
  // 200 at first; +200 when a small addition overflows; +n when n is over 200.
  const Step steps[] = {{150, 0, 200}, {50, 150, 200}, {1, 200, 400}, {300, 201, 700}};
  // The steps build on each other. The last one finds 201 vertices and needs 501, which exceeds
  // 400, so the capacity grows by the 300 asked for, to 700.
  for (const Step& s : steps) {
    EXPECT_EQ(gePHedronAddVertices(ph, s.n, v.data()), s.first) << s.n;
    EXPECT_EQ(ph->maxVertices, s.capacity) << s.n;
  }
  // Normals are numbered apart from vertices, so the first is 0 although 501 vertices are in.
  EXPECT_EQ(gePHedronAddVertexNormals(ph, 3, v.data()), 0);
  EXPECT_EQ(ph->maxVertexNormals, 200);
  for (int i = 0; i < 101; ++i) gePHedronAddPolygon(ph, gePolygonCreate(3));
  EXPECT_EQ(ph->maxPolygons, 200);
  gePHedronDispose(ph);
}

TEST(GePHedron, CoordinatesWithinTheToleranceReuseTheFirstVertex) {
  SavedSettings saved;
  const float d = 5e-7f;
  gePHedron* ph = gePHedronBeginNew();
  const MathVector first[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  gePHedronCoordAddPolygon(ph, 4, first, nullptr, nullptr, -1, -1);
  ASSERT_EQ(ph->numVertices, 4);
  struct Case {
    const char* what;
    std::vector<MathVector> corners;
    int32_t polygonsAfter;
    std::vector<int32_t> indices;  // of the polygon added, when kept
    int32_t verticesAfter;
  };
  // Every case adds to the same polyhedron, so the order matters. The first merges its corner with
  // vertex 1 and adds 4 and 5. In the second, two corners merge into vertex 2 and count once,
  // leaving 2, 6, 3. The third merges wholly into vertex 0 and adds no polygon, so the count stays
  // at 3. In the last, 3e-6 is too far from 0 and becomes vertex 7.
  const Case cases[] = {
      {"5e-7 on every axis reuses", {{1 + d, 0 - d, 0 + d}, {2, 0, 0}, {2, 1, 0}}, 2, {1, 4, 5}, 6},
      {"consecutive merged corners collapse", {{1, 1, 0}, {1 - d, 1 + d, 0}, {3, 3, 0}, {0, 1, 0}}, 3, {2, 6, 3}, 7},
      {"all corners merging into one vertex drop the triangle", {{0, 0, 0}, {d, 0, 0}, {0, d, d}}, 3, {}, 7},
      {"just outside the tolerance is a new vertex", {{3e-6f, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 4, {7, 1, 3}, 8},
  };
  for (const Case& c : cases) {
    gePHedronCoordAddPolygon(ph, int32_t(c.corners.size()), c.corners.data(), nullptr, nullptr, -1, -1);
    EXPECT_EQ(ph->numPolygons, c.polygonsAfter) << c.what;
    EXPECT_EQ(ph->numVertices, c.verticesAfter) << c.what;
    if (!c.indices.empty()) {
      EXPECT_EQ(VertexIndices(ph->polygons[ph->numPolygons - 1]), c.indices) << c.what;
    }
  }
  // Two vertices within the tolerance of a new corner: the lower index wins, also when the
  // tolerance changes between calls.
  gePHedronSetFloatTol(0.5f);
  // With a tolerance of 0.5 the corner 0.2 0.2 0 matches both vertex 0 at the origin and vertex 7
  // at 3e-6 0 0.
  const MathVector near[3] = {{0.2f, 0.2f, 0}, {5, 5, 5}, {6, 5, 5}};
  gePHedronCoordAddPolygon(ph, 3, near, nullptr, nullptr, -1, -1);
  EXPECT_EQ(ph->polygons[ph->numPolygons - 1]->vertexIdx[0], 0);
  gePHedronDispose(ph);
}

TEST(GePHedron, CoordinatePolygonsKeepNormalsUvsAndTheirFlags) {
  gePHedron* ph = gePHedronBeginNew();
  const MathVector corners[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const MathVector normals[3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  const float uvs[3][2] = {{0, 0}, {1, 0}, {0, 1}};
  // The last two arguments are the material and the shape hint, and -1 means not given. Normals
  // and uvs are not merged as vertices are: the second, identical polygon reuses the three
  // vertices but gets normals and uvs 3 to 5 of its own.
  gePHedronCoordAddPolygon(ph, 3, corners, normals, uvs, 4, 1);
  gePHedronCoordAddPolygon(ph, 3, corners, normals, uvs, -1, -1);
  ASSERT_EQ(ph->numPolygons, 2);
  EXPECT_EQ(ph->numVertices, 3);
  EXPECT_EQ(ph->numVertexNormals, 6);
  EXPECT_EQ(ph->numVertexUvs, 6);
  EXPECT_EQ(polyhedra::NormalIndices(ph->polygons[1]), (std::vector<int32_t>{3, 4, 5}));
  EXPECT_EQ(std::vector<int32_t>(ph->polygons[1]->uvIdx, ph->polygons[1]->uvIdx + 3), (std::vector<int32_t>{3, 4, 5}));
  EXPECT_EQ(ph->polygons[0]->material, 4);
  EXPECT_EQ(ph->polygons[1]->material, -1);
  EXPECT_EQ(ph->polygons[0]->hasVertexNormals, 1);
  EXPECT_EQ(ph->info & (HAS_EXPLICIT_VNORMALS | HAS_EXPLICIT_UVS | HAS_SUB_MATERIALS | HAS_SHAPE_HINTS),
            HAS_EXPLICIT_VNORMALS | HAS_EXPLICIT_UVS | HAS_SUB_MATERIALS | HAS_SHAPE_HINTS);
  EXPECT_EQ(ph->info & (USE_VERTEX_NORMALS | USE_POLYG_NORMALS), USE_VERTEX_NORMALS);
  EXPECT_EQ(ph->polygons[0]->normalValid, 1);
  EXPECT_FLOAT_EQ(ph->polygons[0]->normal.z, 1);
  gePHedronDispose(ph);
}

TEST(GePHedron, ShapeHintsByIndexAndByCoordinates) {
  // (corners, hint, concave flag by index, by coordinates)
  const std::vector<MathVector> triangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const std::vector<MathVector> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  const std::vector<MathVector> dart = {{0, 0, 0}, {2, 1, 0}, {0, 2, 0}, {0.5f, 1, 0}};
  struct Case {
    const char* what;
    const std::vector<MathVector>* corners;
    int32_t hint, byIndex, byCoordinates;
    bool hinted;
  };
  // By index the hint is taken as it stands, so with hint 1 the square is marked concave and only
  // the triangle, which cannot be, is not. By coordinates hint 1 leads to a real test: the square
  // gives 0 and the dart, dented at 0.5 1, gives 1. Hint 0 is believed even for the dart. Without
  // a hint the square is marked 1 either way.
  const Case cases[] = {
      {"triangle hint 1", &triangle, 1, 0, 0, true},
      {"square hint 1", &square, 1, 1, 0, true},
      {"dart hint 1", &dart, 1, 1, 1, true},
      {"dart hint 0", &dart, 0, 0, 0, true},
      {"square no hint", &square, -1, 1, 1, false},
  };
  for (const Case& c : cases) {
    const int32_t n = int32_t(c.corners->size());
    std::vector<int32_t> idx(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) idx[size_t(k)] = k;
    gePHedron* byIndex = gePHedronBeginNew();
    gePHedronAddVertices(byIndex, n, c.corners->data());
    gePHedronIndexAddPolygon(byIndex, n, idx.data(), nullptr, nullptr, -1, c.hint);
    gePHedron* byCoord = gePHedronBeginNew();
    gePHedronCoordAddPolygon(byCoord, n, c.corners->data(), nullptr, nullptr, -1, c.hint);
    EXPECT_EQ(byIndex->polygons[0]->concave, c.byIndex) << c.what;
    EXPECT_EQ(byCoord->polygons[0]->concave, c.byCoordinates) << c.what;
    EXPECT_EQ((byIndex->info & HAS_SHAPE_HINTS) != 0, c.hinted) << c.what;
    EXPECT_EQ(byIndex->polygons[0]->normalValid, 0) << c.what;
    EXPECT_EQ(byCoord->polygons[0]->normalValid, 1) << c.what;
    gePHedronDispose(byIndex);
    gePHedronDispose(byCoord);
  }
}

TEST(GePHedron, EndNewSplitsTheLHexagonWithTheFirstPieceInItsSlot) {
  SavedSettings saved;
  // Vertices 0 to 5 outline the L, a 2 by 2 square without its upper right unit square; 6 to 8
  // serve the two triangles placed around it.
  const std::vector<MathVector> v = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0},
                                     {0, 2, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}};
  // The L stands between two triangles so that a piece written into the wrong slot, or a shifted
  // neighbour, shows up.
  const std::vector<std::vector<int32_t>> polygons = {{6, 7, 8}, {0, 1, 2, 3, 4, 5}, {8, 7, 6}};
  for (int32_t decompose : {1, 0}) {
    decomposeConcave = decompose;
    gePHedron* ph = gePHedronBeginNew();
    gePHedronAddVertices(ph, int32_t(v.size()), v.data());
    for (const auto& p : polygons) gePHedronIndexAddPolygon(ph, int32_t(p.size()), p.data(), nullptr, nullptr, -1, -1);
    gePHedronEndNew(ph);
    EXPECT_EQ(ph->info & BEING_BUILT, 0);
    EXPECT_EQ(VertexIndices(ph->polygons[0]), polygons[0]);
    EXPECT_EQ(VertexIndices(ph->polygons[2]), polygons[2]);
    if (!decompose) {
      ASSERT_EQ(ph->numPolygons, 3);
      EXPECT_EQ(VertexIndices(ph->polygons[1]), polygons[1]);
      EXPECT_EQ(ph->polygons[1]->concave, 1);
    } else {
      // Two pieces at the least: one in slot 1 and the others appended after the triangle in slot
      // 2.
      ASSERT_GE(ph->numPolygons, 4);
      double area = 0;
      for (int32_t i = 1; i < ph->numPolygons; ++i) {
        if (i == 2) continue;
        const gePolygon* piece = ph->polygons[i];
        EXPECT_EQ(gePolygonChkConcave(piece, ph->vertices), 0) << i;
        for (int32_t k = 0; k < piece->nvert; ++k) EXPECT_LT(piece->vertexIdx[k], 6) << i;
        area += AreaXY(ph, piece);
        // Appended pieces are checked by the loop; the one in the slot keeps its flag.
        EXPECT_EQ(piece->concave, i == 1 ? 1 : 0) << i;
      }
      // The L covers 2 + 1 = 3; overlapping pieces would add up to more and a gap to less.
      EXPECT_NEAR(area, 3.0, 1e-5);
    }
    gePHedronDispose(ph);
  }
}

// Polygons added with a shape hint, as the file readers add them: the concavity test must
// find the L's reflex corner whatever straight points stand beside it, so that the split
// leaves pieces whose fans (what a convex polygon is filled as) cover exactly the L.
TEST(GePHedron, EndNewSplitsAnLWithStraightPointsBesideItsReflexCorner) {
  SavedSettings saved;
  decomposeConcave = 1;
  struct Case {
    const char* name;
    std::vector<MathVector> outline;
    int32_t concave;
    double area;
  } cases[] = {
      {"L", {{2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}, {0, 0, 0}, {2, 0, 0}}, 1, 3},
      {"L, midpoint before the corner",
       {{2, 1, 0}, {1.5, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}, {0, 0, 0}, {2, 0, 0}}, 1, 3},
      {"L, midpoints both sides",
       {{2, 1, 0}, {1.5, 1, 0}, {1, 1, 0}, {1, 1.5, 0}, {1, 2, 0}, {0, 2, 0}, {0, 0, 0}, {2, 0, 0}},
       1, 3},
      {"L, midpoints both sides, from the corner",
       {{1, 1, 0}, {1, 1.5, 0}, {1, 2, 0}, {0, 2, 0}, {0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1.5, 1, 0}},
       1, 3},
      {"L, midpoints both sides and on the long sides",
       {{2, 1, 0}, {1.5, 1, 0}, {1, 1, 0}, {1, 1.5, 0}, {1, 2, 0}, {0, 2, 0}, {0, 1, 0}, {0, 0, 0},
        {1, 0, 0}, {2, 0, 0}},
       1, 3},
      {"square, midpoint on every side",
       {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}, {0, 2, 0}, {0, 1, 0}},
       0, 4},
      {"square, repeated corner", {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t n = int32_t(c.outline.size());
    gePHedron* ph = gePHedronBeginNew();
    gePHedronAddVertices(ph, n, c.outline.data());
    std::vector<int32_t> indices(c.outline.size());
    for (int32_t k = 0; k < n; ++k) indices[size_t(k)] = k;
    // Hint 1 marks the polygon as possibly concave without looking at its points, so
    // gePHedronEndNew has to find out whether to split it.
    gePHedronIndexAddPolygon(ph, n, indices.data(), nullptr, nullptr, -1, 1);
    ASSERT_EQ(ph->numPolygons, 1);
    EXPECT_EQ(gePolygonChkConcave(ph->polygons[0], ph->vertices), c.concave);
    testing::internal::CaptureStderr();
    gePHedronEndNew(ph);
    testing::internal::GetCapturedStderr();
    // Absolute areas are added up, so a fan that leaves the outline shows as too large a sum. The
    // first L, fanned unsplit from 2 1, would give 0.5 + 0.5 + 2 + 1 = 4 instead of 3.
    double fans = 0;
    for (int32_t i = 0; i < ph->numPolygons; ++i) {
      const gePolygon* p = ph->polygons[i];
      const MathVector& o = ph->vertices[p->vertexIdx[0]];
      for (int32_t k = 1; k + 1 < p->outNvert; ++k) {
        const MathVector& a = ph->vertices[p->vertexIdx[k]];
        const MathVector& b = ph->vertices[p->vertexIdx[k + 1]];
        fans += std::fabs((double(a.x) - o.x) * (double(b.y) - o.y) -
                          (double(a.y) - o.y) * (double(b.x) - o.x)) / 2;
      }
    }
    EXPECT_NEAR(fans, c.area, 1e-5);
    // Needed beside the fan sum: an L listed from its reflex corner 1 1 has all its fan triangles
    // inside, so it would sum to 3 even unsplit.
    EXPECT_EQ(ph->numPolygons > 1, c.concave == 1);
    gePHedronDispose(ph);
  }
}

TEST(GePHedron, FlagsNormalUsageAndMaterials) {
  gePHedron* ph = Cube();
  gePHedronSetNormalUsage(ph, USE_VERTEX_NORMALS);
  EXPECT_EQ(ph->info & (USE_VERTEX_NORMALS | USE_POLYG_NORMALS), USE_VERTEX_NORMALS);
  gePHedronSetNormalUsage(ph, USE_POLYG_NORMALS);
  EXPECT_EQ(ph->info & (USE_VERTEX_NORMALS | USE_POLYG_NORMALS), USE_POLYG_NORMALS);
  // Raised by hand so that gePHedronSmoothAll has something to clear: it drops the explicit
  // normals and the edge flags and marks the normals as out of date.
  ph->info |= HAS_EXPLICIT_VNORMALS | HAS_EDGE_FLAGS;
  ph->normalsDirty = 0;
  gePHedronSmoothAll(ph);
  EXPECT_EQ(ph->info & (USE_VERTEX_NORMALS | USE_POLYG_NORMALS | HAS_EXPLICIT_VNORMALS | HAS_EDGE_FLAGS),
            USE_VERTEX_NORMALS);
  EXPECT_EQ(ph->normalsDirty, 1);
  gePHedronUseDistinctEdges(ph, 1);
  EXPECT_NE(ph->info & USE_DISTINCT_EDGES, 0);
  gePHedronUseDistinctEdges(ph, 0);
  EXPECT_EQ(ph->info & USE_DISTINCT_EDGES, 0);

  const int32_t materials[6] = {1, 2, 3, 4, 5, 6};
  // One material is given per polygon, so the array must be as long as the polygon count. From
  // then on there is no single material and the getter says -1, until gePHedronSetSingleMaterial
  // sets one for the whole.
  gePHedronSetSubMaterials(ph, materials);
  EXPECT_EQ(ph->polygons[4]->material, 5);
  EXPECT_EQ(gePHedronGetSingleMaterial(ph), -1);
  gePHedronSetSingleMaterial(ph, 3);
  EXPECT_EQ(gePHedronGetSingleMaterial(ph), 3);
  EXPECT_EQ(gePHedronGetSingleMaterial(nullptr), -1);
  gePHedronDispose(ph);
}

TEST(GePHedronEdges, CubeHasTwelveEdgesEachBetweenTwoFaces) {
  gePHedron* ph = Cube();
  std::set<std::pair<int32_t, int32_t>> pairs;
  for (const auto& face : polyhedra::CubeFaces())
    for (size_t k = 0; k < face.size(); ++k) {
      // Stored smaller index first, because the two faces at an edge may run along it in opposite
      // directions.
      const int32_t a = face[k], b = face[(k + 1) % face.size()];
      pairs.insert({std::min(a, b), std::max(a, b)});
    }
  // Asking for the count builds the list, which also clears edgesDirty. Six faces with 4 sides
  // give 24 sides, two to an edge.
  ASSERT_EQ(gePHedronGetNumEdges(ph), 12);
  EXPECT_EQ(ph->edgesDirty, 0);
  std::set<std::pair<int32_t, int32_t>> listed;
  for (int32_t i = 0; i < ph->numEdges; ++i) {
    const geEdge& e = ph->edges[i];
    listed.insert({e.firstVertex, e.secondVertex});
    EXPECT_LT(e.firstVertex, e.secondVertex);
    EXPECT_GE(e.secondPolygon, 0);
    EXPECT_NE(e.firstPolygon, e.secondPolygon);
    if (i > 0) {
      // Strictly less, so the list is sorted and holds no edge twice.
      EXPECT_LT(geCompareEdges(&ph->edges[i - 1], &e), 0);
    }
  }
  EXPECT_EQ(listed, pairs);
  EXPECT_EQ(ph->info & HAS_SHARED_EDGES, 0);
  EXPECT_EQ(ph->maxEdges, 12);
  for (int32_t p = 0; p < 6; ++p) {
    const gePolygon* polygon = ph->polygons[p];
    for (int32_t k = 0; k < 4; ++k) {
      // edgeIdx[k] belongs to the side from corner k to corner k + 1, with the last one closing
      // back to corner 0.
      const geEdge& e = ph->edges[polygon->edgeIdx[k]];
      const int32_t a = polygon->vertexIdx[k], b = polygon->vertexIdx[(k + 1) % 4];
      EXPECT_EQ(std::make_pair(e.firstVertex, e.secondVertex), std::make_pair(std::min(a, b), std::max(a, b)));
      EXPECT_TRUE(e.firstPolygon == p || e.secondPolygon == p);
    }
  }
  gePHedronDispose(ph);
}

TEST(GePHedronEdges, SharedEdgesRepeatsAndEmptyPolyhedra) {
  // Three triangles on the edge 0-1: it keeps the first two polygons and marks the sharing.
  const std::vector<MathVector> v = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}};
  // Each triangle adds two sides of its own to the common one, 3 * 2 + 1 = 7. An edge has room for
  // two polygons, so on edge 0-1 the third triangle shows only in the flag.
  gePHedron* ph = Build(v, {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}});
  gePHedronMakeEdgeList(ph);
  EXPECT_EQ(ph->numEdges, 7);
  EXPECT_EQ(ph->edges[0].firstVertex, 0);
  EXPECT_EQ(ph->edges[0].secondVertex, 1);
  EXPECT_EQ(ph->edges[0].firstPolygon, 0);
  EXPECT_EQ(ph->edges[0].secondPolygon, 1);
  EXPECT_NE(ph->info & HAS_SHARED_EDGES, 0);
  gePHedronDispose(ph);

  // A polygon holding a vertex twice in a row gives no edge for that pair.
  ph = gePHedronBeginNew();
  gePHedronAddVertices(ph, 3, v.data());
  gePolygon* polygon = gePolygonCreate(4);
  const int32_t idx[4] = {0, 1, 1, 2};
  memcpy(polygon->vertexIdx, idx, sizeof idx);
  gePHedronAddPolygon(ph, polygon);
  gePHedronMakeEdgeList(ph);
  EXPECT_EQ(ph->numEdges, 3);
  // Sorted, the edges are 0-1, 0-2 and 1-2. The sides 0-1, 1-1, 1-2 and 2-0 therefore give 0, -1,
  // 2 and 1.
  EXPECT_EQ(std::vector<int32_t>(polygon->edgeIdx, polygon->edgeIdx + 4), (std::vector<int32_t>{0, -1, 2, 1}))
      << "the side from vertex 1 to itself has no edge";
  gePHedronDispose(ph);

  ph = gePHedronBeginNew();
  testing::internal::CaptureStderr();
  gePHedronMakeEdgeList(ph);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "gePHedronMakeEdgeList: no polygons present\n");
  EXPECT_EQ(gePHedronGetNumEdges(nullptr), -1);
  gePHedronDispose(ph);
}

TEST(GePHedronEdges, SmoothFlagsFollowTheCreaseAngle) {
  // Two unit quads hinged on the x axis with their normals `degrees` apart.
  auto hinge = [](double degrees) {
    // At 0 degrees the second quad lies flat with its far side at y = -1; the angle lifts that
    // side, and the normal becomes 0, sin a, cos a against 0 0 1 of the first quad.
    const double a = degrees * M_PI / 180;
    const std::vector<MathVector> v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                       {0, float(-std::cos(a)), float(std::sin(a))},
                                       {1, float(-std::cos(a)), float(std::sin(a))}};
    return Build(v, {{0, 1, 2, 3}, {1, 0, 4, 5}});
  };
  struct Case {
    double degrees;
    int32_t smooth;
  };
  // The crease angle of 0.712389 radians is about 40.8 degrees, so 30 counts as smooth and 60 does
  // not.
  for (const Case c : {Case{30, 1}, Case{60, 0}}) {
    gePHedron* ph = hinge(c.degrees);
    testing::internal::CaptureStderr();
    EXPECT_EQ(geEdgeIsSmooth(ph, 0), 0) << "no edge list yet";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Edge Index 0 >= than number of edges 0\n");
    gePHedronSetSmoothAngle(ph, 0.712389f);
    EXPECT_NE(ph->info & HAS_EDGE_FLAGS, 0);
    EXPECT_NE(ph->info & USE_VERTEX_NORMALS, 0);
    ASSERT_EQ(ph->numEdges, 7);
    for (int32_t i = 0; i < ph->numEdges; ++i) {
      const bool hingeEdge = ph->edges[i].firstVertex == 0 && ph->edges[i].secondVertex == 1;
      // The six outer edges have a single polygon and so no angle to test; they count as smooth.
      EXPECT_EQ(geEdgeIsSmooth(ph, i), hingeEdge ? c.smooth : 1) << c.degrees << " edge " << i;
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(geEdgeIsSmooth(ph, 7), 0);
    // A negative index also gives 0 but prints nothing, so the capture holds just the message for
    // 7.
    EXPECT_EQ(geEdgeIsSmooth(ph, -1), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Edge Index 7 >= than number of edges 7\n");
    gePHedronDispose(ph);
  }
}

TEST(GePHedronBounds, BoxIsCachedAndTurnedByTransforms) {
  gePHedron* ph = gePHedronBeginNew();
  // Filled with 9 to show that an empty polyhedron returns 0 and leaves the arguments as they
  // were.
  MathVector lo = {9, 9, 9}, hi = {9, 9, 9};
  EXPECT_EQ(gePHedronBoundingBox(ph, &lo, &hi), 0);
  EXPECT_EQ(lo.x, 9);
  const MathVector v[2] = {{-1, 2, 0}, {3, 4, 5}};
  gePHedronAddVertices(ph, 2, v);
  ASSERT_EQ(gePHedronBoundingBox(ph, &lo, &hi), 1);
  EXPECT_EQ(lo.x, -1);
  EXPECT_EQ(hi.z, 5);
  const MathVector far[1] = {{100, 100, 100}};
  gePHedronAddVertices(ph, 1, far);
  gePHedronBoundingBox(ph, &lo, &hi);
  EXPECT_EQ(hi.x, 3) << "the cached box stays";

  MathMatrix turn;
  memcpy(turn, MathIdentityMatrix, sizeof turn);
  // Points are multiplied as row vectors, so the translation is in row 3: -1 2 0 becomes -2 -1 10.
  turn[0][0] = 0, turn[0][1] = 1, turn[1][0] = -1, turn[1][1] = 0;  // 90 degrees about z
  turn[3][2] = 10;
  gePHedronTransform(ph, turn);
  EXPECT_FLOAT_EQ(ph->vertices[0].x, -2);
  EXPECT_FLOAT_EQ(ph->vertices[0].y, -1);
  EXPECT_FLOAT_EQ(ph->vertices[0].z, 10);
  // The kept box is not measured again; its two corners are moved like points. 3 4 5 goes to -4 3
  // 15, so after a turn lo can exceed hi and callers cannot rely on their order.
  gePHedronBoundingBox(ph, &lo, &hi);
  EXPECT_FLOAT_EQ(lo.x, -2);
  EXPECT_FLOAT_EQ(hi.x, -4);
  EXPECT_GT(lo.x, hi.x);
  gePHedronDispose(ph);
}

TEST(GePHedronBounds, ListBoxAndScaleToMax) {
  gePHedron* a = gePHedronBeginNew();
  gePHedron* b = gePHedronBeginNew();
  gePHedron* empty = gePHedronBeginNew();
  const MathVector va[2] = {{-2, 0, 0}, {1, 5, 1}};
  const MathVector vb[1] = {{0.5f, -1, 0.5f}};
  gePHedronAddVertices(a, 2, va);
  gePHedronAddVertices(b, 1, vb);
  gePHedron* list[3] = {a, empty, b};
  MathVector lo, hi;
  gePHedronListBoundingBox(list, 3, &lo, &hi);
  EXPECT_EQ(lo.x, -2);
  EXPECT_EQ(lo.y, -1);
  EXPECT_EQ(hi.y, 5);
  gePHedronListBoundingBox(list, 0, &lo, &hi);
  EXPECT_EQ(hi.y, 0);

  // Count 1 limits the scaling to a, whose largest coordinate is 5: the factor is 10 / 5 = 2.
  gePHedronScaleToMax(list, 1, 10);
  EXPECT_FLOAT_EQ(a->vertices[0].x, -4);
  EXPECT_FLOAT_EQ(a->vertices[1].y, 10);

  // A list boxed at the origin cannot be scaled to a size: nothing changes.
  gePHedron* origin = gePHedronBeginNew();
  const MathVector zero[1] = {{0, 0, 0}};
  gePHedronAddVertices(origin, 1, zero);
  // The largest coordinate is 0, and 10 / 0 times 0 would turn the vertices into NaN.
  gePHedronScaleToMax(&origin, 1, 10);
  EXPECT_EQ(origin->vertices[0].x, 0);
  EXPECT_FALSE(std::isnan(origin->minBound.x));
  for (gePHedron* ph : {a, b, empty, origin}) gePHedronDispose(ph);
}

// A list whose largest coordinate is infinite, or so small that the scale overflows, has no
// scale that reaches the size: multiplying by 0 or infinity would wipe out every vertex.
TEST(GePHedronBounds, ScaleToMaxLeavesListsWithoutAFiniteScale) {
  const float inf = std::numeric_limits<float>::infinity();
  // 218.7 divided by infinity is 0, and 0 times infinity is NaN. 1e-45 rounds to the smallest
  // positive float, and 218.7 divided by that is near 1.6e47, beyond the float limit of about
  // 3.4e38.
  const std::vector<MathVector> cases[] = {
      {{inf, 0, 0}, {1, 0, 0}, {1, 1, 0}},
      {{-inf, 0, 0}, {1, 0, 0}, {1, 1, 0}},
      {{1e-45f, 0, 0}, {0, 1e-45f, 0}},
  };
  for (const auto& vertices : cases) {
    SCOPED_TRACE(vertices[0].x);
    gePHedron* ph = gePHedronBeginNew();
    gePHedronAddVertices(ph, int32_t(vertices.size()), vertices.data());
    MathVector lo, hi;
    gePHedronBoundingBox(ph, &lo, &hi);
    gePHedronScaleToMax(&ph, 1, 218.7f);
    ASSERT_EQ(ph->numVertices, int32_t(vertices.size()));
    for (size_t i = 0; i < vertices.size(); ++i) {
      EXPECT_EQ(ph->vertices[i].x, vertices[i].x) << i;
      EXPECT_EQ(ph->vertices[i].y, vertices[i].y) << i;
      EXPECT_EQ(ph->vertices[i].z, vertices[i].z) << i;
    }
    MathVector lo2, hi2;
    gePHedronBoundingBox(ph, &lo2, &hi2);
    for (const auto& [a, b] : {std::pair{lo, lo2}, std::pair{hi, hi2}}) {
      EXPECT_EQ(a.x, b.x);
      EXPECT_EQ(a.y, b.y);
      EXPECT_EQ(a.z, b.z);
    }
    gePHedronDispose(ph);
  }
}

TEST(GePHedronCleanUp, UnusedEntriesGoAndIndicesFollow) {
  const std::vector<MathVector> v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {9, 9, 9}, {0, 1, 0}};
  gePHedron* ph = gePHedronBeginNew();
  gePHedronAddVertices(ph, 5, v.data());
  gePHedronAddVertexNormals(ph, 3, v.data());
  // A quad with a triangular hole written with a separator, and a triangle.
  gePolygon* holed = gePolygonCreate(8);
  const int32_t holedIdx[8] = {0, 1, 2, 4, -1, 0, 2, 4};
  memcpy(holed->vertexIdx, holedIdx, sizeof holedIdx);
  // The indices were copied in directly, so the length of the outer contour has to be worked out
  // from them before the polygon is added.
  gePolygonSetOutNvert(holed);
  for (int32_t k = 0; k < 8; ++k) holed->normalIdx[k] = 2;
  gePHedronAddPolygon(ph, holed);
  const int32_t tri[3] = {4, 2, 1};
  const int32_t triNormals[3] = {2, 2, 2};
  gePHedronIndexAddPolygon(ph, 3, tri, triNormals, nullptr, -1, -1);
  gePHedronCleanUp(ph);
  // Vertex 3 at 9 9 9 is used by no polygon and goes, so index 4 becomes 3 while the separator -1
  // stays as it is. Of the normals only number 2 is named, and it becomes 0.
  ASSERT_EQ(ph->numVertices, 4);
  EXPECT_EQ(ph->maxVertices, 4);
  EXPECT_EQ(ph->vertices[3].y, 1);
  EXPECT_EQ(VertexIndices(ph->polygons[0]), (std::vector<int32_t>{0, 1, 2, 3, -1, 0, 2, 3}));
  EXPECT_EQ(VertexIndices(ph->polygons[1]), (std::vector<int32_t>{3, 2, 1}));
  ASSERT_EQ(ph->numVertexNormals, 1);
  EXPECT_EQ(polyhedra::NormalIndices(ph->polygons[1]), (std::vector<int32_t>{0, 0, 0}));

  // Indices naming nothing are reset to 0 with their messages.
  ph->polygons[1]->vertexIdx[0] = 7;
  ph->polygons[1]->normalIdx[0] = 5;
  ph->polygons[1]->normalIdx[1] = -3;
  testing::internal::CaptureStderr();
  gePHedronCleanUp(ph);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "gePHedronCleanup: pgn 1 vertex id 0 (7) reset\n"
            "gePHedronCleanup: pgn 1 normal id 0 (5) reset\n"
            "gePHedronCleanup: pgn 1 normal id 1 (-3) reset\n");
  EXPECT_EQ(polyhedra::NormalIndices(ph->polygons[1]), (std::vector<int32_t>{0, 0, 0}));
  // Corner 0 went from 3 through 7 to 0. Polygon 0 still uses vertex 3, so nothing is removed and
  // the other indices keep their numbers.
  EXPECT_EQ(VertexIndices(ph->polygons[1]), (std::vector<int32_t>{0, 2, 1}));
  gePHedronDispose(ph);
}
