/*
 * Checks the point grids that mesh patches are decimated into, and the planar geometry helpers
 * used with them. Most tests build a mesh from the same skewed quadrilateral, run the decimation,
 * and compare the stored points with splines evaluated directly, with a bilinear formula, or with
 * the grid of an unsplit twin mesh. Decimation depends on each patch's Fmodified flag: a rebuild
 * clears it, and a patch whose flag is clear keeps its old points. The last tests call the inverse
 * bilinear map, the side ranges and the point-in-quadrilateral and orientation helpers without
 * building any grid.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "base/home.h"
#include "tests/warp/mesh/mesh_fixture.h"
#include "warp/mesh/mesh.h"
#include "warp/mesh/mesh_curve.h"
#include "warp/mesh/mesh_grid.h"
#include "warp/mesh/mesh_quad.h"
#include "warp/mesh/mesh_settings.h"

namespace {

// A quadrilateral with no two sides parallel, its corners at different depths.
constexpr float Quad[4][3] = {{1, 2, 0}, {13, 1, 4}, {11, 9, 8}, {2, 12, 2}};

class MeshGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Debug is a global, so it is set both before and after each test to keep a value from
    // carrying over.
    Debug = 0;
    mesh_ = MeshCreateMesh();
  }
  void TearDown() override {
    meshfix::FreeAllMeshes();
    Debug = 0;
  }
  MeshMesh* mesh_ = nullptr;
};

// Points are stored row by row, three floats each, with the mesh's PatchStepS as the row length.
// With 11 columns, point (5, 5) starts at float 3 * (5 * 11 + 5) = 180. Nothing checks i and j, so
// they must lie within the grid.
const float* At(const MeshPatch* p, int i, int j) {
  return p->p_vertices + 3 * (j * p->mesh->PatchStepS + i);
}

TEST_F(MeshGridTest, CornersAreTheVerticesAndSidesFollowTheirSplines) {
  // Unequal counts expose a mix-up of rows and columns. At 2 x 2 the grid is nothing but its
  // corners, and at 3 x 2 only the rows have a point between them.
  struct Case {
    int32_t s, t;
  } const sizes[] = {{11, 11}, {5, 9}, {9, 4}, {2, 2}, {3, 2}};
  for (const Case& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.s << " x " << size.t);
    MeshMesh* mesh = MeshCreateMesh();
    // The size is set before the patch is added, so the patch is built for this grid from the
    // start.
    ASSERT_EQ(MeshSetPatchDecimation(mesh, size.s, size.t), 0);
    meshfix::AddGrid(mesh, 1, 1, Quad, 1.5f);  // bent sides
    MeshPatch* p = meshfix::PatchNumber(mesh, 1);
    ASSERT_TRUE(p->Fmodified);
    MeshDecimatePatch(p);
    EXPECT_FALSE(p->Fmodified);
    EXPECT_EQ(p->GridS * p->GridT, size.s * size.t);
    const int S = size.s, T = size.t;
    // Listed in the same order round the patch as Quad, so corner k of the grid pairs with
    // Quad[k]. The comparison is exact, as the corners must be the vertices themselves and not
    // evaluated points.
    const int corner[4][2] = {{0, 0}, {S - 1, 0}, {S - 1, T - 1}, {0, T - 1}};
    for (int k = 0; k < 4; ++k)
      for (int c = 0; c < 3; ++c) EXPECT_EQ(At(p, corner[k][0], corner[k][1])[c], Quad[k][c]);
    // Rows 0 and T - 1 over columns 1 .. S - 2, columns 0 and S - 1 over rows 1 .. T - 2.
    struct Side {
      int32_t tag;
      bool row;  // a row of the grid
      int fixed;
    } const sides[] = {{HD, true, 0}, {HU, true, T - 1}, {VL, false, 0}, {VR, false, S - 1}};
    for (const Side& side : sides) {
      const MeshSpline* spline = p->edge[side.tag]->SplineList->spline;
      const int n = side.row ? S : T;
      // The end points are left out because the exact corner check covers them. With n = 2 the
      // loop does not run at all.
      for (int k = 1; k <= n - 2; ++k) {
        float want[3];
        // The parameter is built as a multiple of a rounded step, not as k / (n - 1), which may
        // differ in the last bit. For n = 11 and k = 3 it is about 0.3.
        MeshSplineEvaluate(float(k) * float(1.0 / double(n - 1)), spline, want);
        const float* got = side.row ? At(p, k, side.fixed) : At(p, side.fixed, k);
        for (int c = 0; c < 3; ++c)
          EXPECT_NEAR(got[c], want[c], 1e-5) << "side " << side.tag << " at " << k;
      }
    }
  }
}

TEST_F(MeshGridTest, TheCoonsGridOfAStraightSidedPatchIsBilinear) {
  for (int32_t s : {11, 6}) {
    SCOPED_TRACE(s);
    MeshMesh* mesh = MeshCreateMesh();
    // The second count is 17 - s, so the two passes use 11 x 6 and 6 x 11.
    MeshSetPatchDecimation(mesh, s, 17 - s);
    meshfix::AddGrid(mesh, 1, 1, Quad);
    MeshPatch* p = meshfix::PatchNumber(mesh, 1);
    MeshDecimatePatch(p);
    const int S = mesh->PatchStepS, T = mesh->PatchStepT;
    for (int j = 0; j < T; ++j)
      for (int i = 0; i < S; ++i) {
        float want[3];
        // Dividing by S - 1 and T - 1 makes the last column and row land on parameter 1, the far
        // sides of the quadrilateral.
        meshfix::Bilinear(Quad, float(i) / float(S - 1), float(j) / float(T - 1), want);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(At(p, i, j)[c], want[c], 1e-4) << i << ", " << j;
      }
  }
}

TEST_F(MeshGridTest, TheParentGridOfAStraightSplitIsTheUnsplitGrid) {
  // The split may fall on a grid column or between two. With 11 columns, 0.5 is column 5 and 0.3
  // is column 3; with 7 columns, 0.3 * 6 = 1.8 lies between columns 1 and 2, and with 12, 0.62 *
  // 11 = 6.82 lies between 6 and 7.
  struct Case {
    float a;  // where the split crosses the bottom and top sides
    int32_t s, t;
  } const cases[] = {{0.5f, 11, 11}, {0.3f, 11, 11}, {0.3f, 7, 13}, {0.62f, 12, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.s << " x " << c.t);
    MeshMesh* whole = MeshCreateMesh();
    MeshMesh* split = MeshCreateMesh();
    for (MeshMesh* m : {whole, split}) MeshSetPatchDecimation(m, c.s, c.t);
    meshfix::AddGrid(whole, 1, 1, Quad);
    MeshPatch* parent = meshfix::AddSplitPatch(split, Quad, c.a);
    MeshDecimateAllPatches(whole);
    MeshDecimateAllPatches(split);
    // A single pass over the split mesh has to bring the parent up to date as well as its
    // children.
    EXPECT_FALSE(parent->Fmodified);
    const MeshPatch* unsplit = meshfix::PatchNumber(whole, 1);
    for (int j = 0; j < c.t; ++j)
      for (int i = 0; i < c.s; ++i)
        for (int k = 0; k < 3; ++k)
          EXPECT_NEAR(At(parent, i, j)[k], At(unsplit, i, j)[k], 1e-4) << i << ", " << j;
  }
}

TEST_F(MeshGridTest, ASplitPatchKeepsItsFirstRowAndColumnFromItsChains) {
  // The children's sides are given bent splines of their own, while the parent's chains stay
  // straight: the first row and column keep the chains' points, and the last row and column
  // take the children's.
  MeshMesh* whole = MeshCreateMesh();
  meshfix::AddGrid(whole, 1, 1, Quad);
  MeshPatch* parent = meshfix::AddSplitPatch(mesh_, Quad, 0.5f);
  MeshPatch* left = meshfix::PatchNumber(mesh_, 2);
  MeshPatch* right = meshfix::PatchNumber(mesh_, 3);
  // The right child's bottom and top stay straight, which limits what can be checked along the top
  // row below.
  struct Side {
    MeshPatch* child;
    int32_t tag;
  } const sides[] = {{left, HD}, {left, VL}, {left, HU}, {right, VR}};
  for (const Side& side : sides) {
    MeshSpline* straight = side.child->edge[side.tag]->SplineList->spline;
    MeshVertex* b = straight->BgnVertex;
    const bool horizontal = side.tag == HD || side.tag == HU;
    const int32_t slot = horizontal ? PR : PU;
    MeshSpline* bent = meshfix::Spline(mesh_, b, straight->EndVertex, horizontal, 2, 2);
    bent->EndTangent->Point[0] += 4, bent->EndTangent->Point[1] += 4;  // both handles moved
    // These slots are written after the bent spline has been made, so that the straight one is
    // what the vertices hold in the end. The bent one is reached only through the child's edge,
    // set next.
    b->spline[slot] = straight;  // the chain goes on through the straight spline
    straight->EndVertex->spline[horizontal ? PL : PD] = straight;
    side.child->edge[side.tag]->SplineList->spline = bent;
    meshfix::Face(bent, side.child, side.child->edge[side.tag], side.tag);
  }
  MeshDecimateAllPatches(whole);
  MeshDecimateAllPatches(mesh_);
  const MeshPatch* unsplit = meshfix::PatchNumber(whole, 1);
  // The larger of the x and y differences; depth is ignored because the handles were moved in x
  // and y only.
  const auto gap = [&](int i, int j) {
    return std::fmax(std::fabs(At(parent, i, j)[0] - At(unsplit, i, j)[0]),
                     std::fabs(At(parent, i, j)[1] - At(unsplit, i, j)[1]));
  };
  // Corners 0 and 10 are skipped, since bending a side does not move its end points.
  for (int k = 1; k <= 9; ++k) {
    SCOPED_TRACE(k);
    EXPECT_LT(gap(k, 0), 1e-4);   // bottom chain
    EXPECT_LT(gap(0, k), 1e-4);   // left chain
    EXPECT_GT(gap(10, k), 0.1);   // the right child's bent right side
    // The split at 0.5 is column 5, so columns 1 to 4 of the top row belong to the left child,
    // whose top is bent.
    if (k < 5) {
      EXPECT_GT(gap(k, 10), 0.1);  // the left child's bent top side
    }
  }
}

TEST_F(MeshGridTest, OnlyDirtyPatchesAreRebuilt) {
  meshfix::AddGrid(mesh_, 2, 2, Quad);
  MeshDecimateAllPatches(mesh_);
  MeshPatch* p = meshfix::PatchNumber(mesh_, 4);
  const float before = At(p, 5, 5)[0];
  // Writing Point directly raises no Fmodified flag, so the patches still count as up to date.
  // Tangents move along with the vertices so that the whole shape is shifted without being
  // distorted.
  for (MeshElement* e = mesh_->vertices.Head; e != nullptr; e = e->next)
    static_cast<MeshVertex*>(e)->Point[0] += 100;
  for (MeshElement* e = mesh_->tangents.Head; e != nullptr; e = e->next)
    static_cast<MeshTangent*>(e)->Point[0] += 100;
  MeshDecimateAllPatches(mesh_);
  EXPECT_EQ(At(p, 5, 5)[0], before);
  // Only patch 4 is marked, and its point then shows the full shift of 100 that the previous pass
  // ignored.
  p->Fmodified = 1;
  MeshDecimateAllPatches(mesh_);
  EXPECT_NEAR(At(p, 5, 5)[0], before + 100, 1e-3);
}

TEST_F(MeshGridTest, StepCountsBelowTwoLeaveTheGridUntouched) {
  MeshPatch* parent = meshfix::AddSplitPatch(mesh_, Quad, 0.5f);
  MeshPatch* child = meshfix::PatchNumber(mesh_, 2);
  // Fills all 121 points of an 11 x 11 grid with one known byte pattern, so that any write to them
  // shows up.
  for (MeshPatch* p : {parent, child}) memset(p->p_vertices, 0x3f, sizeof(float) * 3 * 121);
  // The setter refuses such sizes; a mesh given them some other way must not divide by zero.
  mesh_->PatchStepS = 1;
  for (MeshPatch* p : {parent, child}) p->GridS = 1;
  // One row of 11 points is enough to compare, and both patches were filled alike, so one copy
  // serves for both.
  const std::vector<float> before(parent->p_vertices, parent->p_vertices + 3 * 11);
  EXPECT_FALSE(MeshCoonsGrid(child));
  EXPECT_FALSE(MeshParentGrid(parent));
  MeshDecimatePatch(parent);
  MeshDecimatePatch(child);
  // The flag must stay set, because clearing it would mark a grid as current that was never built.
  EXPECT_TRUE(parent->Fmodified);
  EXPECT_TRUE(child->Fmodified);
  for (MeshPatch* p : {parent, child})
    EXPECT_EQ(std::vector<float>(p->p_vertices, p->p_vertices + 3 * 11), before);
  // Each builder takes only its own sort of patch.
  mesh_->PatchStepS = 11;
  // With the sizes valid again, a refusal can only come from the kind of patch.
  for (MeshPatch* p : {parent, child}) p->GridS = 11;
  EXPECT_FALSE(MeshCoonsGrid(parent));
  EXPECT_FALSE(MeshParentGrid(child));
  EXPECT_EQ(std::vector<float>(parent->p_vertices, parent->p_vertices + 3 * 11), before);
}

TEST_F(MeshGridTest, TheInverseMapUndoesTheBilinearMap) {
  float map[MeshInverseMapSize];
  // The unit square: the linear case, (u, v) = (x, y), inside and outside.
  const float square[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  MeshInverseMapSetup(square[0], square[1], square[2], square[3], map);
  for (const auto& xy : {std::array<float, 2>{0.25f, 0.75f}, {1, 1}, {-0.5f, 2}}) {
    float uv[2];
    MeshInverseMapSolve(xy.data(), map, uv);
    EXPECT_FLOAT_EQ(uv[0], xy[0]);
    EXPECT_FLOAT_EQ(uv[1], xy[1]);
  }

  // Random convex quadrilaterals: corners of the unit square moved by up to 0.35.
  std::mt19937 rng(163);
  std::uniform_real_distribution<float> jitter(-0.35f, 0.35f), unit(0, 1);
  int quads = 0;
  while (quads < 300) {
    float q[4][3] = {};
    for (int k = 0; k < 4; ++k) {
      q[k][0] = meshfix::UnitSquare[k][0] + jitter(rng);
      q[k][1] = meshfix::UnitSquare[k][1] + jitter(rng);
    }
    // Every three consecutive corners must turn anticlockwise. Rejected shapes are not counted, so
    // the loop goes on until 300 convex ones have been tried.
    bool convex = true;
    for (int k = 0; k < 4; ++k)
      convex = convex && MeshOrientation(q[k], q[(k + 1) % 4], q[(k + 2) % 4]) == 1;
    if (!convex) continue;
    ++quads;
    MeshInverseMapSetup(q[0], q[1], q[2], q[3], map);
    for (int n = 0; n < 20; ++n) {
      const float u = unit(rng), v = unit(rng);
      float p[3], uv[2];
      meshfix::Bilinear(q, u, v, p);
      MeshInverseMapSolve(p, map, uv);
      ASSERT_NEAR(uv[0], u, 1e-4) << "quad " << quads << " at " << u << ", " << v;
      ASSERT_NEAR(uv[1], v, 1e-4) << "quad " << quads << " at " << u << ", " << v;
    }
  }

  // Points with no real solution lie outside every patch.
  const float kite[4][3] = {{0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {0, 2, 0}};
  MeshInverseMapSetup(kite[0], kite[1], kite[2], kite[3], map);
  for (const auto& xy : {std::array<float, 2>{1, 2}, {1, 1.5f}, {0.5f, 3}}) {
    // Starting from values inside the patch proves that the solver writes the -1 itself.
    float uv[2] = {0.5f, 0.5f};
    MeshInverseMapSolve(xy.data(), map, uv);
    EXPECT_EQ(uv[0], -1);
    EXPECT_EQ(uv[1], -1);
  }
}

TEST_F(MeshGridTest, SideRangesAndInsideTests) {
  MeshPatch* p = MeshAllocPatch(mesh_);
  const float st[4][2] = {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}, {0.7f, 0.8f}};
  for (int k = 0; k < 4; ++k) p->st[k][0] = st[k][0], p->st[k][1] = st[k][1];
  // Left and right sides read the second coordinate of st, bottom and top the first. VL runs from
  // corner 0 to corner 3, giving 0.2 and 0.8; HU runs from corner 3 to corner 2, giving 0.7 and
  // 0.5. An unknown side leaves the outputs at their starting -9.
  struct Case {
    int32_t side;
    float first, second;
  } const ranges[] = {{VL, 0.2f, 0.8f}, {VR, 0.4f, 0.6f}, {HD, 0.1f, 0.3f},
                      {HU, 0.7f, 0.5f}, {4, -9, -9},      {-1, -9, -9}};
  for (const Case& c : ranges) {
    float first = -9, second = -9;
    MeshPatchSideRange(p, c.side, &first, &second);
    EXPECT_EQ(first, c.first) << c.side;
    EXPECT_EQ(second, c.second) << c.side;
  }

  const float a[2] = {0, 0}, b[2] = {1, 0}, c[2] = {1, 1}, d[2] = {0, 1};
  // The border counts as inside, with a small tolerance: 1.00005 is accepted and 1.001 is not.
  struct Inside {
    float x, y;
    int32_t expected;
  } const points[] = {{0.5f, 0.5f, 1}, {1, 0.5f, 1},     {1.00005f, 0.5f, 1}, {1.001f, 0.5f, 0},
                      {0, 0, 1},       {-0.1f, 0.5f, 0}, {0.5f, 1.2f, 0}};
  for (const Inside& q : points) {
    const float pt[2] = {q.x, q.y};
    EXPECT_EQ(MeshPointInQuad(pt, a, b, c, d), q.expected) << q.x << ", " << q.y;
  }
  // The cross product of a to far and a to above is 2 * 0.00001, small enough to be reported as
  // collinear. Swapping the last two points of a real turn flips the sign.
  const float far[2] = {2, 0}, above[2] = {1, 0.00001f}, left[2] = {0, 1};
  EXPECT_EQ(MeshOrientation(a, far, above), 0);
  EXPECT_EQ(MeshOrientation(a, far, left), 1);
  EXPECT_EQ(MeshOrientation(a, left, far), -1);
}

}  // namespace
