// Planar faces: triangulation into a mesh built on the first draw, the face normal, the
// editing states and curve ids, material and subdivision changes, and the token block.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "channels/chIO.h"
#include "channels/fast_sqrt.h"
#include "render/geCurve.h"
#include "render/geFace.h"
#include "tests/render/ge_draw_fixture.h"
#include "tests/render/polyhedra.h"

namespace {

using Args = std::vector<std::vector<double>>;
using Ring = std::vector<std::pair<float, float>>;

// A closed polygon curve through the points.
CurveStruct* RingCurve(const Ring& ring) {
  CurveStruct* c = CrvBeginClosed(LINEAR, 2);
  for (const auto& [x, y] : ring) {
    const float p[2] = {x, y};
    CrvAddLinPt(c, p);
  }
  CrvEnd(c);
  return c;
}

Ring Square(float x0, float y0, float size) {
  return {{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}};
}

// A face of an outline and holes, finished.
geFace* FaceOf(const Ring& outline, const std::vector<Ring>& holes = {}) {
  geFace* f = geFaceBeginNew();
  geFaceAddCurve(f, RingCurve(outline), 0, 0);
  for (const Ring& h : holes) geFaceAddCurve(f, RingCurve(h), 1, 0);
  geFaceEndNew(f);
  return f;
}

double TriangleArea(const MathVector* a, const MathVector* b, const MathVector* c) {
  return ((b->x - a->x) * double(c->y - a->y) - (c->x - a->x) * double(b->y - a->y)) / 2;
}

// The signed areas of the mesh's triangles, added up.
double MeshArea(const geTMesh* m) {
  double area = 0;
  geTMeshWalk(
      m,
      [](const MathVector* a, const MathVector* b, const MathVector* c, void* user) {
        *static_cast<double*>(user) += std::fabs(TriangleArea(a, b, c));
      },
      &area);
  return area;
}

struct GeFaceDraw : GeDraw {};

TEST_F(GeFaceDraw, SquareDrawsTwoTrianglesInOneMesh) {
  geFace* f = FaceOf(Square(0, 0, 10));
  CallLog log;
  geFaceRender(f, 0, 0);
  EXPECT_EQ(log.count("bgntmesh"), 1u);
  EXPECT_EQ(log.count("v3f"), 4u);
  ASSERT_NE(f->mesh, nullptr);
  EXPECT_EQ(f->mesh->numTriangles, 2);
  EXPECT_EQ(f->mesh->numVertices, 4);
  EXPECT_TRUE(f->mesh->info & USE_SINGLE_NORMAL);
  EXPECT_DOUBLE_EQ(MeshArea(f->mesh), 100);
  // The normal is that of the first triangle, normalised (by the fast square root): the
  // triangulator gives outlines counter-clockwise.
  EXPECT_NEAR(f->normal.z, 1, 1e-2);
  EXPECT_EQ(f->normal.x, 0);
  EXPECT_EQ(f->mesh->normal.z, f->normal.z);
  // The mesh is kept for the next draw.
  const geTMesh* mesh = f->mesh;
  geFaceRender(f, 0, 0);
  EXPECT_EQ(f->mesh, mesh);
  geFaceDispose(f);
}

// The normal of the mesh's first triangle of non-zero area, normalised as the face normal is.
MathVector FirstAreaNormal(const geTMesh* m) {
  struct Search {
    bool found = false;
    MathVector n{0, 0, 0};
  } s;
  geTMeshWalk(
      m,
      [](const MathVector* a, const MathVector* b, const MathVector* c, void* user) {
        auto* s = static_cast<Search*>(user);
        if (s->found || TriangleArea(a, b, c) == 0) return;
        const float z = (b->x - a->x) * (c->y - a->y) - (b->y - a->y) * (c->x - a->x);
        s->n = MathVector{0, 0, z / MathSqrtf(z * z)};
        s->found = true;
      },
      &s);
  return s.n;
}

// The triangulator keeps a point inside a straight edge and gives it a zero-area triangle,
// first of all when the edge is the leftmost one. The face normal comes from the first
// triangle with area; a face with none keeps its normal and says so.
TEST_F(GeFaceDraw, FaceNormalFromTheFirstTriangleWithArea) {
  enum Kind { Exact, Rounded, Flat };
  struct Case {
    const char* what;
    Ring outline;
    Kind kind;
  };
  const Case cases[] = {
      {"point inside the left edge", {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 50}}, Exact},
      {"point inside the right edge", {{0, 0}, {100, 0}, {100, 50}, {100, 100}, {0, 100}}, Exact},
      {"every side's midpoint",
       {{0, 0}, {50, 0}, {100, 0}, {100, 50}, {100, 100}, {50, 100}, {0, 100}, {0, 50}},
       Exact},
      {"point inside a slanted left edge",
       {{0, 0}, {100, 0}, {100, 100}, {10, 100}, {5, 50}},
       Exact},
      // A third of the way up the edge, rounded: its triangle's cross product is -6e-5, not 0.
      {"rounded point inside a slanted left edge",
       {{0, 0}, {100, 0}, {100, 100}, {10, 100}, {10.0f / 3, 100.0f / 3}},
       Rounded},
      // Every angle's sine is at most 4e-6.
      {"thin triangle", {{0, 0}, {1000, 0}, {500, 0.001f}}, Exact},
      {"all points on one line", {{0, 0}, {50, 0}, {100, 0}}, Flat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    geFace* f = FaceOf(c.outline);
    const MathVector before{0.5f, 0.5f, 0.5f};
    f->normal = before;
    testing::internal::CaptureStderr();
    geFaceRender(f, 0, 0);
    const std::string messages = testing::internal::GetCapturedStderr();
    ASSERT_NE(f->mesh, nullptr) << messages;
    if (c.kind == Flat) {
      EXPECT_EQ(messages, "Failed to compute face's normal\n");
      EXPECT_EQ(f->normal.x, before.x);
      EXPECT_EQ(f->normal.y, before.y);
      EXPECT_EQ(f->normal.z, before.z);
      EXPECT_EQ(f->mesh->normal.z, 0) << "the new mesh's own";
    } else {
      EXPECT_EQ(messages, "");
      EXPECT_EQ(f->normal.x, 0);
      EXPECT_EQ(f->normal.y, 0);
      EXPECT_NEAR(f->normal.z, 1, 1e-2) << "outlines are counter-clockwise";
      if (c.kind == Exact) {
        EXPECT_EQ(f->normal.z, FirstAreaNormal(f->mesh).z);
      }
      EXPECT_EQ(f->mesh->normal.z, f->normal.z);
    }
    geFaceDispose(f);
  }
}

// Away from the origin a point rounded onto a slanted edge makes a triangle whose rounding
// passes for area: the normal still follows the outline's turn, whole (to the fast square
// root's 1 per cent), for a face of any size anywhere along a diagonal out to a hundred of its
// sizes.
TEST_F(GeFaceDraw, FaceNormalAwayFromTheOrigin) {
  for (float size : {1.0f, 10.0f, 100.0f}) {
    SCOPED_TRACE(size);
    int wrong = 0;
    for (int k = 0; k <= 200; ++k) {
      const float x = size * 0.5f * float(k), y = x * 0.7f;
      Ring ring = {{0, 0}, {100, 0}, {100, 100}, {10, 100}, {10.0f / 3, 100.0f / 3}};
      for (auto& [px, py] : ring) px = px * size / 100 + x, py = py * size / 100 + y;
      geFace* f = FaceOf(ring);
      geFaceRender(f, 0, 0);
      if (!f->mesh || std::fabs(f->normal.z - 1) > 2e-2f || f->mesh->normal.z != f->normal.z) {
        ++wrong;
        ADD_FAILURE() << "at (" << x << ", " << y << "): normal z " << f->normal.z;
      }
      geFaceDispose(f);
      if (wrong >= 3) break;
    }
  }
}

TEST_F(GeFaceDraw, HoleLeavesOnlyTheRing) {
  geFace* f = FaceOf(Square(0, 0, 10), {Square(3, 3, 4)});
  CallLog log;
  geFaceRender(f, 0, 0);
  ASSERT_NE(f->mesh, nullptr);
  EXPECT_EQ(f->mesh->numTriangles, 8);
  EXPECT_DOUBLE_EQ(MeshArea(f->mesh), 100 - 16);
  // No triangle covers the hole's centre.
  struct Probe {
    int covering = 0;
  } probe;
  geTMeshWalk(
      f->mesh,
      [](const MathVector* a, const MathVector* b, const MathVector* c, void* user) {
        const MathVector p{5, 5, 0};
        const double d1 = TriangleArea(a, b, &p), d2 = TriangleArea(b, c, &p), d3 = TriangleArea(c, a, &p);
        if ((d1 > 0 && d2 > 0 && d3 > 0) || (d1 < 0 && d2 < 0 && d3 < 0)) ++static_cast<Probe*>(user)->covering;
      },
      &probe);
  EXPECT_EQ(probe.covering, 0);
  geFaceDispose(f);
}

TEST_F(GeFaceDraw, SelfCrossingFaceDrawsNothing) {
  geFace* f = FaceOf({{0, 0}, {10, 10}, {10, 0}, {0, 10}});
  for (int draw = 0; draw < 2; ++draw) {
    CallLog log;
    testing::internal::CaptureStderr();
    geFaceRender(f, 0, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Could not triangulate after 10 attempts\nCannot generate TMesh for face\n");
    EXPECT_EQ(log.count("v3f"), 0u);
    EXPECT_EQ(f->mesh, nullptr) << "tried again on the next draw";
  }
  EXPECT_EQ(geFaceTriangles.vertices, nullptr) << "the collection is released";
  geFaceDispose(f);
}

// A hole with a corner on the outline's corner fails the unjittered attempt; a jittered one
// succeeds, and the mesh keeps the curves' own coordinates. Two holes sharing an edge once
// made the triangulator read past its rays; they too are triangulated after a retry.
TEST_F(GeFaceDraw, RetriesJitterButKeepTheSamples) {
  struct Case {
    std::vector<Ring> holes;
    double area;
  };
  for (const Case& c : {Case{{{{0, 0}, {2, 1}, {1, 2}}}, 100 - 1.5},
                        Case{{{{5, 5}, {7, 7}, {5, 7}}, {{5, 5}, {3, 7}, {5, 7}}}, 100 - 4}}) {
    geFace* f = FaceOf(Square(0, 0, 10), c.holes);
    srand(7);
    testing::internal::CaptureStderr();
    geFaceRender(f, 0, 0);
    const std::string messages = testing::internal::GetCapturedStderr();
    ASSERT_NE(f->mesh, nullptr) << messages;
    // The jitter came from the C library's generator: its sequence moved on.
    const int next = rand();
    srand(7);
    EXPECT_NE(next, rand()) << "a retry took place";
    for (int32_t i = 0; i < f->mesh->numVertices; ++i) {
      const MathVector& v = f->mesh->vertices[i];
      EXPECT_EQ(v.x, std::round(v.x)) << i;
      EXPECT_EQ(v.y, std::round(v.y)) << i;
      EXPECT_EQ(v.z, 0);
    }
    EXPECT_NEAR(MeshArea(f->mesh), c.area, 1e-9);
    geFaceDispose(f);
  }
}

TEST_F(GeFaceDraw, ShortCurvesAreSkipped) {
  // A hole that samples to fewer than two points hands the triangulator no loop.
  geFace* f = FaceOf(Square(0, 0, 10));
  geFaceBeginEdit(f);
  CurveStruct* dot = CrvBeginClosed(LINEAR, 2);
  const float p[2] = {5, 5};
  CrvAddLinPt(dot, p);
  geFaceAddCurve(f, dot, 1, 0);
  geFaceEndEdit(f);
  geFaceRender(f, 0, 0);
  ASSERT_NE(f->mesh, nullptr);
  EXPECT_EQ(f->mesh->numTriangles, 2);
  geFaceDispose(f);
}

TEST_F(GeFaceDraw, AccurateDrawing) {
  geFace* f = FaceOf(Square(0, 0, 10));
  geFaceSetMaterial(f, 4);
  geFaceUseShading(f, 1);
  geRenderSetAccuracy(1000);
  {
    CallLog log;
    geFaceRenderAccurate(f, 0, 0);
    EXPECT_EQ(argsOf(log.calls, "lmbind"), (Args{{MATERIAL, 4}}));
    EXPECT_EQ(primitivesOf(log.calls).size(), 2u);
  }
  geFaceDispose(f);
}

TEST_F(GeFaceDraw, OutlineLitWithTheFaceNormalAndMaterial) {
  geFace* f = FaceOf(Square(0, 0, 10));
  geFaceSetMaterial(f, 4);
  geFaceUseShading(f, 1);
  geFaceRender(f, 0, 0);
  // Material and shading reach the existing mesh.
  geFaceSetMaterial(f, 6);
  EXPECT_EQ(f->mesh->material, 6);
  {
    CallLog log;
    geFaceRenderOutline(f);
    ASSERT_GE(log.calls.size(), 2u);
    EXPECT_EQ(log.calls[0].name, "n3f");
    EXPECT_NEAR(log.calls[0].args[2], 1, 1e-2);
    EXPECT_EQ(argsOf(log.calls, "lmbind"), (Args{{MATERIAL, 6}}));
    const auto ps = primitivesOf(log.calls);
    ASSERT_EQ(ps.size(), 2u);
    for (const auto& p : ps) EXPECT_EQ(p.kind, "closedline");
  }
  geFaceUseShading(f, 0);
  EXPECT_EQ(f->mesh->useShading, 0);
  CallLog log;
  geFaceRenderOutline(f);
  EXPECT_EQ(log.count("n3f") + log.count("lmbind"), 0u);
  EXPECT_EQ(log.count("bgnclosedline"), 2u);
  geFaceDispose(f);
}

std::vector<int32_t> Ids(const geFace* f) {
  return std::vector<int32_t>(f->curveIds, f->curveIds + f->numOutlines + f->numHoles);
}

TEST(GeFace, IdsAndEditing) {
  geFace* f = geFaceBeginNew();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->info, BEING_BUILT);
  EXPECT_EQ(f->capacity, 10);
  EXPECT_EQ(geFaceAddCurve(f, RingCurve(Square(0, 0, 10)), 0, 0), 0);
  EXPECT_EQ(geFaceAddCurve(f, RingCurve(Square(1, 1, 1)), 1, 0), 1);
  EXPECT_EQ(geFaceAddCurve(f, RingCurve(Square(3, 3, 1)), 1, 0), 2);
  // An outline goes after the outlines: the holes keep their ids after it.
  CurveStruct* outline = RingCurve(Square(20, 0, 5));
  EXPECT_EQ(geFaceAddCurve(f, outline, 0, 1), 3);
  EXPECT_NE(f->curves[1], outline) << "copied";
  CrvKill(outline);
  EXPECT_EQ(f->numOutlines, 2);
  EXPECT_EQ(f->numHoles, 2);
  EXPECT_EQ(Ids(f), (std::vector<int32_t>{0, 3, 1, 2}));
  geFaceEndNew(f);
  EXPECT_EQ(f->info, 0);
  // Finished: no more curves without editing.
  CurveStruct* extra = RingCurve(Square(0, 0, 1));
  testing::internal::CaptureStderr();
  EXPECT_EQ(geFaceAddCurve(f, extra, 1, 0), -1);
  geFaceDeleteCurve(f, 1);
  geFaceEndNew(f);
  geFaceEndEdit(f);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Can't add curves without calling geFaceBeginNew/Edit first\n"
            "Can't delete curves without calling geFaceBeginEdit first\n"
            "Face not created with geFaceBeginNew\n"
            "Face not being edited\n");
  geFaceBeginEdit(f);
  // Deleting closes the gap; ids are never given again.
  geFaceDeleteCurve(f, 3);
  EXPECT_EQ(Ids(f), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(f->numOutlines, 1);
  geFaceDeleteCurve(f, 1);
  EXPECT_EQ(Ids(f), (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(f->numHoles, 1);
  EXPECT_EQ(geFaceAddCurve(f, extra, 1, 0), 4);
  testing::internal::CaptureStderr();
  geFaceDeleteCurve(f, 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Curve with ID 3 does not exist (deleted?)\n");
  // Past the capacity the arrays grow by 10.
  for (int i = 0; i < 8; ++i) geFaceAddCurve(f, RingCurve(Square(float(i), 0, 1)), 1, 0);
  EXPECT_EQ(f->numOutlines + f->numHoles, 11);
  EXPECT_EQ(f->capacity, 20);
  EXPECT_EQ(f->lastId, 12);
  geFaceEndEdit(f);
  EXPECT_EQ(f->info, 0);
  geFaceDispose(f);
}

TEST(GeFace, SubdivisionAndMeshDropping) {
  geFace* f = FaceOf(Square(0, 0, 10), {Square(2, 2, 2)});
  f->mesh = geFaceGenerateTMesh(f);
  ASSERT_NE(f->mesh, nullptr);
  testing::internal::CaptureStderr();
  geFaceChangeSubDiv(f, 3, 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "No such subdivision type\n");
  EXPECT_NE(f->mesh, nullptr) << "kept";
  geFaceChangeSubDiv(f, STEP, 3.7f);
  EXPECT_EQ(f->mesh, nullptr);
  EXPECT_EQ(f->curves[0]->subdivision, STEP);
  EXPECT_EQ(f->curves[1]->step, 3);
  geFaceChangeSubDiv(f, CHORD, 0.5f);
  EXPECT_EQ(f->curves[1]->subdivision, CHORD);
  // Adding or deleting a curve drops the mesh too.
  f->mesh = geFaceGenerateTMesh(f);
  geFaceBeginEdit(f);
  geFaceDeleteCurve(f, 1);
  EXPECT_EQ(f->mesh, nullptr);
  // A copy shares nothing and has no mesh.
  f->mesh = geFaceGenerateTMesh(f);
  geFaceSetMaterial(f, 9);
  geFace* copy = geFaceCopy(f);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->mesh, nullptr);
  EXPECT_EQ(copy->capacity, 1);
  EXPECT_EQ(copy->material, 9);
  EXPECT_EQ(copy->lastId, 1);
  EXPECT_EQ(copy->info, BEING_EDITED);
  EXPECT_NE(copy->curves[0], f->curves[0]);
  EXPECT_EQ(geFaceCopy(nullptr), nullptr);
  geFaceDispose(copy);
  geFaceDispose(f);
  // No curves: no mesh.
  geFace* empty = geFaceCreate(0);
  EXPECT_EQ(geFaceGenerateTMesh(empty), nullptr);
  geFaceDispose(empty);
}

std::string Write(const geFace* f) {
  ChSetIndentLevel(0);
  return polyhedra::Written([&](FILE* file) { geFaceWrite(file, f); });
}

geFace* Read(const std::string& text) {
  polyhedra::TextFile file(text);
  return geFaceRead(file.get());
}

TEST(GeFaceFile, RoundTripRenumbersIds) {
  geFace* f = FaceOf(Square(0, 0, 10), {Square(2, 2, 2), Square(6, 6, 2)});
  geFaceBeginEdit(f);
  geFaceDeleteCurve(f, 1);
  geFaceSetMaterial(f, 3);
  const std::string text = Write(f);
  EXPECT_EQ(text.rfind("NumOutlines 1\nNumHoles 1\nMaterial 3\n\tCurve\n\tNumPoints 4\n", 0), 0u) << text;
  EXPECT_EQ(text.substr(text.size() - 8), "FaceEnd\n");
  geFace* back = Read(text);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->numOutlines, 1);
  EXPECT_EQ(back->numHoles, 1);
  EXPECT_EQ(back->material, 3);
  EXPECT_EQ(back->info, 0);
  EXPECT_EQ(Ids(back), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(back->lastId, 1);
  EXPECT_EQ(back->curves[1]->points[2].position[0], 8);
  EXPECT_EQ(Write(back), text);
  // Read faces are not open for editing.
  CurveStruct* c = RingCurve(Square(0, 0, 1));
  testing::internal::CaptureStderr();
  EXPECT_EQ(geFaceAddCurve(back, c, 1, 0), -1);
  testing::internal::GetCapturedStderr();
  geFaceBeginEdit(back);
  EXPECT_EQ(geFaceAddCurve(back, c, 1, 0), 2);
  geFaceDispose(back);
  // Cut short anywhere: null, nothing left allocated.
  for (size_t n = 0; n + 8 < text.size(); ++n) EXPECT_EQ(Read(text.substr(0, n)), nullptr) << n;
  // A curve beyond the counts, counts the curves do not fill, counts after the face exists.
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string t = text;
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  EXPECT_EQ(Read(replace("NumHoles 1", "NumHoles 0")), nullptr);
  EXPECT_EQ(Read(replace("NumHoles 1", "NumHoles 2")), nullptr);
  EXPECT_EQ(Read(replace("NumOutlines 1\nNumHoles 1\nMaterial 3", "Material 3\nNumOutlines 1\nNumHoles 1")), nullptr);
  EXPECT_EQ(Read(replace("NumHoles 1", "NumHoles -1")), nullptr);
  EXPECT_EQ(Read(replace("NumHoles 1", "NumHoles 2147483647")), nullptr);
  EXPECT_EQ(Read("NumOutlines 0\nFaceEnd\n"), nullptr) << "no face made";
  // A face of no curves writes nothing, so a list holding it would not read back.
  EXPECT_EQ(Read("NumOutlines 0\nNumHoles 0\nMaterial 3\nFaceEnd\n"), nullptr) << "a face without curves";
  // Nothing written for a face without curves.
  geFace* empty = geFaceCreate(3);
  EXPECT_EQ(Write(empty), "");
  geFaceDispose(empty);
  geFaceDispose(f);
}

}  // namespace
