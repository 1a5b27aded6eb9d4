// Surface geometry: the state's set-up, the flat net and its handles, shapes stored, keyed,
// blended and edited through the channel editor's notices, the corner offsets solved through
// the 4 x 4 system, and the full-resolution and quick grids with their caching.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "channels/channel.h"
#include "channels/vector.h"
#include "scene/coPointerList.h"
#include "tests/scene/surface_fixture.h"

namespace {

class SurfaceGeometry : public SurfaceTest {
 protected:
  static int32_t Shapes(const CoSurface* s) { return CoPointerListGetSize(s->current.shapes); }
  static CoSurfaceShape* ShapeAt(const CoSurface* s, int32_t i) {
    return static_cast<CoSurfaceShape*>(CoPointerListGet(s->current.shapes, i));
  }
  static std::vector<float> Frames(const CoSurface* s) {
    std::vector<float> f;
    for (int32_t i = 0; i < Shapes(s); ++i) f.push_back(ShapeAt(s, i)->frame);
    return f;
  }
  // Moves every point of the current net by (dx, dy, dz).
  static void Shift(CoSurface* s, float dx, float dy, float dz) {
    for (auto& p : s->current.net.points) p[0] += dx, p[1] += dy, p[2] += dz;
  }
  int32_t Drag(int32_t handle, float x, float y, float z, int32_t key = 0, float frame = 0) {
    CoPickRecord part{handle, -1, -1, {-1, -1}};
    return CoNodeSetPositionPart(node, x, y, z, &part, key, frame);
  }
};

// The bilinear patch of a net's corners at (u, v).
void Bilinear(const CoPatchControlNet& n, double u, double v, double out[3]) {
  for (int c = 0; c < 3; ++c)
    out[c] = (1 - u) * (1 - v) * n.points[0][c] + u * (1 - v) * n.points[12][c] +
             (1 - u) * v * n.points[3][c] + u * v * n.points[15][c];
}

TEST_F(SurfaceGeometry, QuickStepIsLimited) {
  const struct {
    int16_t step, expected;
  } cases[] = {{0, 1}, {-3, 1}, {1, 1}, {37, 37}, {100, 100}, {250, 100}};
  for (const auto& c : cases) {
    CoSurfaceSetQuickStep(c.step);
    EXPECT_EQ(CoSurfaceGetState()->quickStep, c.expected) << c.step;
  }
}

TEST_F(SurfaceGeometry, FlatNetSpansTheFrameHeightAtTheScreenAspect) {
  CoSurface* s = Make(CO_SURFACE_BICUBIC);
  EXPECT_EQ(s->current.net.points[0][0], -243.0f);
  EXPECT_EQ(s->current.net.points[6][1], 81.0f);
  EXPECT_EQ(s->current.net.points[15][0], 243.0f);
  CoSurfaceSetAspectRatio(4.0f / 3.0f, 1.0f);
  Clean(s);
  EXPECT_EQ(CoSurfaceResetShape(s), 1);
  EXPECT_TRUE(AllDirty(s));
  EXPECT_NEAR(s->current.net.points[15][0], 324.0f, 1e-4);
  EXPECT_NEAR(s->current.net.points[4][0], -108.0f, 1e-4);
  EXPECT_EQ(s->current.net.points[15][1], 243.0f);
  CoSurfaceSetType(s, CO_SURFACE_SQUARE);
  EXPECT_EQ(CoSurfaceResetShape(s), 0);
}

TEST_F(SurfaceGeometry, DraggingHandles) {
  CoSurface* s = Make(CO_SURFACE_BICUBIC);
  CoPatchControlNet before = s->current.net;
  // Corner 0 by (10, 20, 5): its neighbours 1 and 4 follow, inner point 5 is re-derived.
  EXPECT_EQ(Drag(0, -233.0f, -223.0f, 5.0f), 1);
  for (int32_t p : {0, 1, 4, 5}) {
    EXPECT_EQ(s->current.net.points[p][0], before.points[p][0] + 10.0f) << p;
    EXPECT_EQ(s->current.net.points[p][1], before.points[p][1] + 20.0f) << p;
    EXPECT_EQ(s->current.net.points[p][2], 5.0f) << p;
  }
  EXPECT_EQ(std::memcmp(s->current.net.points[8], before.points[8], sizeof(float) * 3), 0);
  // Handle 6 is row 1, column 2: net point 9, an inner point, which the rule puts back.
  before = s->current.net;
  EXPECT_EQ(Drag(6, 0.0f, 0.0f, 50.0f), 1);
  EXPECT_EQ(std::memcmp(&s->current.net, &before, sizeof before), 0);
  // Handle 1 is net point 4, a border point: it moves alone and re-derives 5.
  EXPECT_EQ(Drag(1, -81.0f, -300.0f, 0.0f, 1, 8.0f), 1);
  EXPECT_EQ(s->current.net.points[4][1], -300.0f);
  EXPECT_EQ(s->current.net.points[5][1], s->current.net.points[1][1] + (-300.0f - s->current.net.points[0][1]));
  EXPECT_EQ(Frames(s), std::vector<float>{8.0f});
  float x = 0, y = 0, z = 0;
  CoPickRecord part{1, -1, -1, {-1, -1}};
  EXPECT_EQ(CoNodeGetPositionPart(node, &x, &y, &z, &part), 1);
  EXPECT_EQ(y, -300.0f);
  // Parts outside the net, and a square surface, are refused.
  for (int32_t handle : {-1, -5, 16}) EXPECT_EQ(Drag(handle, 1, 2, 3), 0) << handle;
  CoSurfaceSetType(s, CO_SURFACE_BILINEAR);
  before = s->current.net;
  EXPECT_EQ(Drag(15, 1.0f, 2.0f, 3.0f), 1);
  EXPECT_EQ(s->current.net.points[15][0], 1.0f);
  EXPECT_EQ(std::memcmp(s->current.net.points[14], before.points[14], sizeof(float) * 3), 0);
  CoSurfaceSetType(s, CO_SURFACE_SQUARE);
  EXPECT_EQ(Drag(0, 1, 2, 3), 0);
  EXPECT_EQ(CoNodeGetPositionPart(node, &x, &y, &z, &part), 0);
}

TEST_F(SurfaceGeometry, ShapesStayInFrameOrderKeyedByTheirIndex) {
  CoSurface* s = Make(CO_SURFACE_BILINEAR);
  for (float frame : {10.0f, 0.0f, 5.0f, 20.0f}) {
    s->current.net.points[15][2] = frame;
    EXPECT_EQ(CoSurfaceAddShape(s, frame), 1) << frame;
  }
  EXPECT_EQ(Frames(s), (std::vector<float>{0, 5, 10, 20}));
  ASSERT_EQ(ChGetSize(s->shape), 4);
  for (int32_t i = 0; i < 4; ++i) {
    const ChKeyStruct* key = ChGetKeyFromIndex(s->shape, ShapeAt(s, i)->keyIndex);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(ChKeyGetValue(key), float(i));
    EXPECT_EQ(ChKeyGetFrame(key), ShapeAt(s, i)->frame);
    EXPECT_TRUE(ChKeyGetValueLock(key));
    EXPECT_EQ(ShapeAt(s, i)->net.points[15][2], ShapeAt(s, i)->frame);
  }
  // Within 0.0001 of a stored shape: that shape takes the net and no key is added.
  s->current.net.points[15][2] = 99.0f;
  EXPECT_EQ(CoSurfaceAddShape(s, 5.00005f), 1);
  EXPECT_EQ(Shapes(s), 4);
  EXPECT_EQ(ChGetSize(s->shape), 4);
  EXPECT_EQ(ShapeAt(s, 1)->net.points[15][2], 99.0f);
  CoSurfaceSetType(s, CO_SURFACE_SQUARE);
  EXPECT_EQ(CoSurfaceAddShape(s, 30.0f), 0);
}

TEST_F(SurfaceGeometry, ShapesBlendAlongTheShapeChannel) {
  CoSurface* s = Make(CO_SURFACE_BICUBIC);
  // Shape k at frame 10 k, lifted by z = lift[k]; the channel runs linearly between keys.
  auto build = [&](std::vector<float> lift) {
    CoSurfaceResetShape(s);
    for (size_t k = 0; k < lift.size(); ++k) {
      Shift(s, 0.0f, 0.0f, lift[k] - s->current.net.points[0][2]);
      CoSurfaceAddShape(s, 10.0f * float(k));
    }
    ChSetInterpType(s->shape, ChInterpLinear);
  };
  auto at = [&](float frame) {
    ChCallUpdateCallback(node->channel, frame);
    return s->current.net.points[0][2];
  };
  build({0.0f, 8.0f});
  EXPECT_EQ(at(2.5f), 2.0f);   // linear between two shapes
  EXPECT_EQ(at(10.0f), 8.0f);  // v exactly 1: shape 1
  EXPECT_EQ(at(40.0f), 8.0f);  // past the last key
  // Collinear shapes evenly spaced blend along a straight line; bent ones along a curve that
  // still passes through every shape.
  ChannelStruct* keyed = s->shape;
  ChClear(keyed);
  ChCallPrivateCallback(keyed, ChReasonReset, -1, 0.0f);
  build({0.0f, 8.0f, 16.0f});
  EXPECT_NEAR(at(5.0f), 4.0f, 1e-5);
  EXPECT_NEAR(at(15.0f), 12.0f, 1e-5);
  ChClear(keyed);
  ChCallPrivateCallback(keyed, ChReasonReset, -1, 0.0f);
  build({0.0f, 8.0f, 40.0f});
  EXPECT_EQ(at(10.0f), 8.0f);
  // Between shapes 1 and 2 (the last): control points 8 + 32 / 4 and 40 - 32 / 4, a quarter
  // of the way along: 15.25 where the straight line gives 16.
  EXPECT_NEAR(at(12.5f), 15.25f, 1e-4);
  // The blend re-derives the inner points and dirties the grids.
  Clean(s);
  at(12.0f);
  EXPECT_TRUE(AllDirty(s));
  EXPECT_EQ(s->current.net.points[5][2],
            s->current.net.points[0][2] + ((s->current.net.points[1][2] - s->current.net.points[0][2]) +
                                            (s->current.net.points[4][2] - s->current.net.points[0][2])));
}

TEST_F(SurfaceGeometry, EditorNoticesOnTheShapeChannel) {
  CoSurface* s = Make(CO_SURFACE_BILINEAR);
  for (float frame : {0.0f, 10.0f, 20.0f}) CoSurfaceAddShape(s, frame);
  // A key set at a frame stores a shape there.
  ChCallPrivateCallback(s->shape, ChReasonAboutToKey, -1, 15.0f);
  EXPECT_EQ(Frames(s), (std::vector<float>{0, 10, 15, 20}));
  // A moved key carries its shape's frame.
  ChGetKeyFromIndex(s->shape, 1)->frame = 12.0f;
  ChCallPrivateCallback(s->shape, ChReasonKeysMoved, 1, 0.0f);
  EXPECT_EQ(Frames(s), (std::vector<float>{0, 12, 15, 20}));
  // Backup, then a removed key: its shape goes and the others are renumbered.
  ChCallPrivateCallback(s->shape, ChReasonBackedUp, -1, 0.0f);
  ChRemoveKey(s->shape, 12.0f);
  ChCallPrivateCallback(s->shape, ChReasonKeyRemoved, 1, 12.0f);
  EXPECT_EQ(Frames(s), (std::vector<float>{0, 15, 20}));
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(ShapeAt(s, i)->keyIndex, i);
    EXPECT_EQ(ChKeyGetValue(ChGetKeyFromIndex(s->shape, i)), float(i));
  }
  // Undo brings the backed-up shapes back.
  ChCallPrivateCallback(s->shape, ChReasonRestored, -1, 0.0f);
  EXPECT_EQ(Frames(s), (std::vector<float>{0, 12, 15, 20}));
  ChCallPrivateCallback(s->shape, ChReasonRestored, -1, 0.0f);
  EXPECT_EQ(Frames(s), (std::vector<float>{0, 15, 20}));
  // Reset frees every shape and flattens the net.
  Shift(s, 5.0f, 0.0f, 0.0f);
  ChCallPrivateCallback(s->shape, ChReasonReset, -1, 0.0f);
  EXPECT_EQ(Shapes(s), 0);
  EXPECT_EQ(s->current.net.points[0][0], -243.0f);
}

TEST_F(SurfaceGeometry, CornerChannelsKeyAndDirty) {
  CoSurface* s = Make(CO_SURFACE_BILINEAR);
  ChannelStruct* leaf = ChVectorGetY(s->upperRight);
  Clean(s);
  ChSetValue(leaf, 12.0f);
  ChCallPrivateCallback(leaf, ChReasonAboutToKey, -1, 4.0f);
  EXPECT_EQ(ChGetKeyIndexFromFrame(leaf, 4.0f), 0);
  EXPECT_TRUE(AllDirty(s));
  Clean(s);
  ChCallPrivateCallback(leaf, ChReasonSlopes, 0, 4.0f);
  EXPECT_TRUE(AllDirty(s));
  Clean(s);
  ChCallPrivateCallback(leaf, ChReasonBackedUp, 0, 4.0f);
  EXPECT_FALSE(AnyDirty(s));
  // The update callback: a corner whose keys give another value dirties the grids, and so
  // does flipN crossing 0; a material value does not.
  ChSetValue(leaf, 30.0f);
  ChKey(leaf, 20.0f, 1);
  ChSetValue(leaf, 12.0f);
  ChCheckChanged(node->channel, ~0);
  ChCallUpdateCallback(ChVectorGetY(s->upperRight), 4.0f);
  EXPECT_FALSE(AnyDirty(s));
  ChCallUpdateCallback(ChVectorGetY(s->upperRight), 20.0f);
  EXPECT_TRUE(AllDirty(s));
  EXPECT_EQ(ChGetCurrentValue(leaf), 30.0f);
  Clean(s);
  CoSurfaceSetFlipNormals(s, 1, 1, 0.0f);
  CoSurfaceSetFlipNormals(s, 0, 1, 10.0f);
  Clean(s);
  ChCallUpdateCallback(s->material, 5.0f);
  EXPECT_TRUE(AllDirty(s));
  EXPECT_EQ(CoSurfaceGetFlipNormals(s), 1);
  Clean(s);
  ChCallUpdateCallback(s->material, 6.0f);
  EXPECT_FALSE(AnyDirty(s));
}

TEST_F(SurfaceGeometry, ScaleAnimationScalesKeysAndNets) {
  CoSurface* s = Make(CO_SURFACE_BICUBIC);
  CoSurfaceSetAttribute(s, SURFACE_OFFSET_X, 10.0f, 1, 0.0f);
  CoSurfaceSetAttribute(s, SURFACE_DISPL_Z, 4.0f, 1, 0.0f);
  CoSurfaceAddShape(s, 3.0f);
  Clean(s);
  CoNodeScaleAnimation(node, 2.0f, 1.0f, 0.5f);
  EXPECT_EQ(ChGetKeyFromIndex(ChVectorGetX(s->offset), 0)->value, 20.0f);
  EXPECT_EQ(ChGetKeyFromIndex(s->displacementZ, 0)->value, 2.0f);
  EXPECT_EQ(s->current.net.points[15][0], 486.0f);
  EXPECT_EQ(s->current.net.points[15][1], 243.0f);
  EXPECT_EQ(ShapeAt(s, 0)->net.points[0][0], -486.0f);
  EXPECT_TRUE(AllDirty(s));
}

TEST_F(SurfaceGeometry, SolverInvertsAndSolves) {
  // Identity: b unchanged, a stays the identity.
  float a[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  float b[4][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
  const auto b0 = std::vector<float>(&b[0][0], &b[0][0] + 12);
  EXPECT_EQ(MatrixSolveLinearSystem(a, b), 1);
  EXPECT_EQ(std::vector<float>(&b[0][0], &b[0][0] + 12), b0);
  EXPECT_TRUE(MathMatrixIsIdentity(a));
  // A permutation: the solution is the permuted right-hand side and the inverse its
  // transpose, exactly (the column swaps undone at the end).
  float p[4][4] = {{0, 0, 1, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}, {0, 1, 0, 0}};
  float pb[4][3] = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}};
  EXPECT_EQ(MatrixSolveLinearSystem(p, pb), 1);
  const float expected[4] = {2, 4, 1, 3};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pb[i][0], expected[i]) << i;
  const float transpose[4][4] = {{0, 1, 0, 0}, {0, 0, 0, 1}, {1, 0, 0, 0}, {0, 0, 1, 0}};
  EXPECT_EQ(std::memcmp(p, transpose, sizeof p), 0);
  // A general matrix: residuals and the inverse checked in double precision.
  const float m[4][4] = {{4, -2, 1, 3}, {2, 5, -1, 0.5f}, {-3, 1, 6, 2}, {1, 2, 3, -7}};
  const float r[4][3] = {{1, 0, 2}, {-1, 3, 0.5f}, {2, 2, -4}, {0, 1, 1}};
  float ma[4][4], mb[4][3];
  std::memcpy(ma, m, sizeof m);
  std::memcpy(mb, r, sizeof r);
  ASSERT_EQ(MatrixSolveLinearSystem(ma, mb), 1);
  for (int i = 0; i < 4; ++i)
    for (int c = 0; c < 3; ++c) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += double(m[i][k]) * mb[k][c];
      EXPECT_NEAR(sum, r[i][c], 1e-5) << i << " " << c;
    }
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += double(m[i][k]) * ma[k][j];
      EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-5) << i << " " << j;
    }
  // A zero row, and four equal rows, are singular.
  float z[4][4] = {{1, 2, 3, 4}, {0, 0, 0, 0}, {5, 6, 7, 9}, {1, 0, 1, 0}};
  float zb[4][3] = {};
  EXPECT_EQ(MatrixSolveLinearSystem(z, zb), 0);
  float e[4][4], eb[4][3] = {};
  for (auto& row : e) row[0] = row[1] = row[2] = row[3] = 0.25f;
  EXPECT_EQ(MatrixSolveLinearSystem(e, eb), 0);
}

TEST_F(SurfaceGeometry, CornerOffsetsPinThePicturesInsetCorners) {
  CoSurface* s = Make(CO_SURFACE_BILINEAR);
  Drag(15, 300.0f, 260.0f, 40.0f);  // not a parallelogram, not flat
  const CoPatchControlNet before = s->current.net;
  CoPatchControlNet net;
  CoSurfaceGetNet(s, &net);
  EXPECT_EQ(std::memcmp(&net, &before, sizeof net), 0);
  // 10 % at every corner: the patch grows and the picture's inset corners sit on the corners
  // the net had.
  for (int32_t code = SURFACE_LOWER_LEFT_X; code <= SURFACE_UPPER_RIGHT_Y; ++code)
    CoSurfaceSetAttribute(s, code, 10.0f, 0, 0.0f);
  CoSurfaceGetNet(s, &net);
  EXPECT_LT(net.points[0][0], before.points[0][0] - 50.0f);
  const double uv[4][2] = {{0.1, 0.1}, {0.9, 0.1}, {0.1, 0.9}, {0.9, 0.9}};
  const int corners[4] = {0, 12, 3, 15};
  for (int k = 0; k < 4; ++k) {
    double at[3];
    Bilinear(net, uv[k][0], uv[k][1], at);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(at[c], before.points[corners[k]][c], 1e-3) << k;
  }
  // Only the bilinear type takes offsets.
  CoSurfaceSetType(s, CO_SURFACE_BICUBIC);
  CoSurfaceGetNet(s, &net);
  EXPECT_EQ(std::memcmp(&net, &before, sizeof net), 0);
  // 50 % everywhere: one parameter point four times, a singular system; the retry with the
  // points moved outward gives a finite, much larger patch.
  CoSurfaceSetType(s, CO_SURFACE_BILINEAR);
  for (int32_t code = SURFACE_LOWER_LEFT_X; code <= SURFACE_UPPER_RIGHT_Y; ++code)
    CoSurfaceSetAttribute(s, code, 50.0f, 0, 0.0f);
  CoSurfaceGetNet(s, &net);
  for (int k : corners) {
    for (int c = 0; c < 3; ++c) EXPECT_TRUE(std::isfinite(net.points[k][c]));
  }
  EXPECT_GT(std::fabs(net.points[0][0] - before.points[0][0]), 1000.0f);
}

// Counts the patch and displacement workers' calls.
int BilinearCalls = 0, DisplaceCalls = 0;
int32_t DisplaceColumns = 0, DisplaceStep = 0;
void CountBilinear(const CoPatchControlNet* net, int32_t columns, int32_t rows,
                   float (*vertices)[3], float (*normals)[3], int32_t flip) {
  ++BilinearCalls;
  CoPatchComputeBilinear(net, columns, rows, vertices, normals, flip);
}
void CountDisplace(void*, int32_t, int32_t, int32_t, int32_t, const float*, int32_t columns,
                   int32_t, int32_t step, float (*)[3], float (*)[3], int32_t, int32_t) {
  ++DisplaceCalls;
  DisplaceColumns = columns;
  DisplaceStep = step;
}

TEST_F(SurfaceGeometry, FullGridIsComputedOnlyWhenItsKeyChanges) {
  CoSurfaceSetBilinearCallback(CountBilinear);
  CoSurfaceSetDisplaceCallback(CountDisplace);
  BilinearCalls = DisplaceCalls = 0;
  CoSurface* s = Make(CO_SURFACE_BILINEAR, "one");
  CoSurface* other = Make(CO_SURFACE_BILINEAR, "two");
  CoSurfaceComputeGrid(s);
  EXPECT_EQ(BilinearCalls, 1);
  EXPECT_EQ(vertices[0], -243.0f);
  EXPECT_FALSE(s->verticesDirty || s->normalsDirty);
  CoSurfaceComputeGrid(s);
  EXPECT_EQ(BilinearCalls, 1);
  CoSurfaceSetAttribute(s, SURFACE_LOWER_LEFT_X, 5.0f, 0, 0.0f);
  CoSurfaceComputeGrid(s);
  EXPECT_EQ(BilinearCalls, 2);
  CoSurfaceComputeGrid(other);
  CoSurfaceComputeGrid(s);
  EXPECT_EQ(BilinearCalls, 4);
  CoSurfaceTouchVertices();
  CoSurfaceComputeGrid(s);
  EXPECT_EQ(BilinearCalls, 5);
  // Displaced: a displacement value changed behind the surface's back still misses the cache.
  int picture = 0;
  s->image = &picture;
  CoSurfaceSetDisplacementMode(s, 1);
  CoSurfaceComputeGrid(s);
  EXPECT_EQ(BilinearCalls, 6);
  EXPECT_EQ(DisplaceCalls, 1);
  EXPECT_EQ(DisplaceColumns, W);
  EXPECT_EQ(DisplaceStep, 1);
  ChSetValue(s->displacementX, 3.0f);
  CoSurfaceComputeGrid(s);
  EXPECT_EQ(DisplaceCalls, 2);
  CoSurfaceComputeGrid(s);
  EXPECT_EQ(DisplaceCalls, 2);
  // Switched off, nothing is computed; a disposed surface is no longer the cached one.
  CoSurfaceUpdateVertices(0);
  CoSurfaceSetAllDirty(s);
  CoSurfaceComputeGrid(s);
  EXPECT_EQ(BilinearCalls, 7);
  CoSurfaceUpdateVertices(1);
  CoSurfaceComputeGrid(other);
  CoNode* two = CoDatabaseGetNode(db, 2);
  CoNodeDispose(&two);
  EXPECT_EQ(CoSurfaceGetState()->lastSurface, nullptr);
}

TEST_F(SurfaceGeometry, QuickGridsFollowTheStepAndTheFrameSize) {
  CoSurface* square = Make(CO_SURFACE_SQUARE, "square");
  CoSurfaceComputeQuickGrid(square);
  EXPECT_EQ(square->quickVertices, nullptr);
  EXPECT_FALSE(square->quickVerticesDirty);
  CoSurface* s = Make(CO_SURFACE_BICUBIC, "bent");
  CoSurfaceComputeQuickGrid(s);
  EXPECT_EQ(s->quickStep, 10);
  EXPECT_EQ(s->quickColumns, 73);
  EXPECT_EQ(s->quickRows, 50);
  EXPECT_FALSE(s->quickVerticesDirty || s->quickNormalsDirty);
  EXPECT_EQ(s->quickVertices[0][0], -243.0f);
  CoSurfaceSetQuickStep(25);
  CoSurfaceComputeQuickGrid(s);
  EXPECT_EQ(s->quickColumns, 30);
  EXPECT_EQ(s->quickRows, 21);
  // A larger frame at the same step re-sizes the grids before they are written.
  std::vector<float> big(size_t(2 * W) * 2 * H * 3);
  CoSurfaceInitialize(2 * W, 2 * H, Grid(big), nullptr);
  CoSurfaceSetQuickStep(25);
  CoSurfaceComputeQuickGrid(s);
  EXPECT_EQ(s->quickColumns, 59);
  EXPECT_EQ(s->quickRows, 40);
  // Displaced, the quick grid goes through the displacement worker at the quick step, and a
  // displaced square surface gets quick grids too.
  CoSurfaceSetDisplaceCallback(CountDisplace);
  DisplaceCalls = 0;
  int picture = 0;
  square->image = &picture;
  CoSurfaceSetDisplacementMode(square, 3);
  CoSurfaceComputeQuickGrid(square);
  EXPECT_NE(square->quickVertices, nullptr);
  EXPECT_EQ(DisplaceCalls, 1);
  EXPECT_EQ(DisplaceColumns, 59);
  EXPECT_EQ(DisplaceStep, 25);
  CoSurfaceComputeQuickGrid(square);
  EXPECT_EQ(DisplaceCalls, 1);
  CoSurfaceInitialize(W, H, Grid(vertices), Grid(normals));
}

}  // namespace
