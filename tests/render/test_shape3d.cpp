// The deformable layer shape: the setters' marks, the flat grid, the sphere's centre and its
// displacement along the normal, grid normals on every worker count, and boxes past the grid.
#include "render/shape3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/imgproc/kernel_fixture.h"

namespace {

// Owns both the shape and the arrays it works on. The shape is given only their addresses, so
// neither vector may be resized while it lives; the destructor body disposes of the shape before
// the arrays are destroyed.
struct Grid {
  std::vector<float> vertices, normals;
  Shape3d* s = nullptr;
  // Normals start at -7, which no component of a unit normal can be, so a later read of -7 proves
  // that nothing wrote there. The arrays hold exactly w * h * 3 floats: 1152 for a 24 by 16 grid.
  Grid(int w, int h) : vertices(size_t(w) * size_t(h) * 3, 0.0f), normals(size_t(w) * size_t(h) * 3, -7.0f) {
    s = Shape3dAllocate(int16_t(w), int16_t(h));
    Shape3dSetBuffers(s, vertices.data(), normals.data());
  }
  ~Grid() { Shape3dDispose(&s); }
  float* v(int x, int y) { return &vertices[(size_t(y) * size_t(s->width) + size_t(x)) * 3]; }
  float* n(int x, int y) { return &normals[(size_t(y) * size_t(s->width) + size_t(x)) * 3]; }
};

constexpr unsigned Vertices = 1, Normals = 2, Tables = 4;
// Folds the three flags into one number, so that a single comparison catches a missing mark as
// well as one too many: vertices and normals without tables give 1 + 2 = 3.
unsigned marksOf(const Shape3d* s) {
  return (s->polygonsDirty ? Vertices : 0) | (s->normalsDirty ? Normals : 0) | (s->tablesDirty ? Tables : 0);
}

TEST(Shape3dSetters, EachChangeMarksWhatItStales) {
  Workers workers(1);
  using Step = std::function<void(Shape3d*)>;
  const Step none = [](Shape3d*) {};
  const Step disc = [](Shape3d* s) { Shape3dSetShapeType(s, 1); };
  const Step bentDisc = [](Shape3d* s) {
    Shape3dSetShapeType(s, 1);
    Shape3dSetFactor(s, 0.5f);
  };
  const Step displaced = [](Shape3d* s) { Shape3dSetDisplacement(s, 1, 1, 2, 3); };
  struct Case {
    std::string name;
    // `before` prepares the state and its marks are discarded; `marks` is what `change` alone must
    // set, with 0 meaning that nothing has to be recomputed.
    Step before, change;
    unsigned marks;
  } cases[] = {
      {"type", none, [](Shape3d* s) { Shape3dSetShapeType(s, 3); }, Vertices | Normals | Tables},
      {"same type", none, [](Shape3d* s) { Shape3dSetShapeType(s, 0); }, 0},
      {"normals mode", none, [](Shape3d* s) { Shape3dSetNormals(s, 1, 1); }, Normals},
      {"smoothing only", none, [](Shape3d* s) { Shape3dSetNormals(s, 0, 0); }, Normals},
      {"same normals", none, [](Shape3d* s) { Shape3dSetNormals(s, 0, 1); }, 0},
      {"crop of a flat shape", none, [](Shape3d* s) { Shape3dSetCropping(s, 1, 1, 9, 1, 9); }, 0},
      {"crop of a disc", disc, [](Shape3d* s) { Shape3dSetCropping(s, 1, 1, 9, 1, 9); },
       Vertices | Normals | Tables},
      {"factor of a flat shape", none, [](Shape3d* s) { Shape3dSetFactor(s, 0.5f); }, 0},
      {"factor of a disc", disc, [](Shape3d* s) { Shape3dSetFactor(s, 0.5f); }, Vertices | Normals | Tables},
      {"displacement amounts while off", none, [](Shape3d* s) { Shape3dSetDisplacement(s, 0, 5, 6, 7); }, 0},
      {"displacement on", none, [](Shape3d* s) { Shape3dSetDisplacement(s, 1, 0, 0, 0); }, Vertices | Normals},
      {"displacement by 0.00005", displaced, [](Shape3d* s) { Shape3dSetDisplacement(s, 1, 1, 2, 3.00005f); }, 0},
      {"displacement by 0.0001", [](Shape3d* s) { Shape3dSetDisplacement(s, 1, 0, 0, 0); },
       [](Shape3d* s) { Shape3dSetDisplacement(s, 1, 0, 0.0001f, 0); }, Vertices | Normals},
      {"transform of a flat shape", none, [](Shape3d* s) { Shape3dSetTransform(s, 1, 1, 0.5f, 0.5f); }, 0},
      {"transform of an unbent disc", disc, [](Shape3d* s) { Shape3dSetTransform(s, 1, 1, 0.5f, 0.5f); }, 0},
      {"transform of a bent disc", bentDisc, [](Shape3d* s) { Shape3dSetTransform(s, 1, 1, 0.5f, 0.5f); },
       Vertices | Normals | Tables},
      {"touch vertices", none, [](Shape3d* s) { Shape3dTouchPolygons(s); }, Vertices},
      {"touch normals", none, [](Shape3d* s) { Shape3dTouchNormals(s); }, Normals},
  };
  for (const auto& k : cases) {
    Grid g(16, 12);
    k.before(g.s);
    // A new shape and the preparing setters may leave marks behind; without this reset they would
    // be counted as the work of `change`.
    g.s->polygonsDirty = g.s->normalsDirty = g.s->tablesDirty = 0;
    k.change(g.s);
    EXPECT_EQ(marksOf(g.s), k.marks) << k.name;
  }
  // Values are stored whatever they mark, and a later change of type marks everything.
  Grid g(16, 12);
  // The shape is still type 0, so the factor and the transform mark nothing, yet their values must
  // be kept for a type set later.
  Shape3dSetFactor(g.s, 0.5f);
  Shape3dSetTransform(g.s, 1, 2, 0.25f, 0.75f);
  Shape3dSetNormals(g.s, 0, 0);
  EXPECT_EQ(g.s->factor, 0.5f);
  EXPECT_EQ(g.s->spanY, 0.75f);
  EXPECT_EQ(g.s->smoothNormals, 0);
  g.s->polygonsDirty = g.s->normalsDirty = g.s->tablesDirty = 0;
  Shape3dSetShapeType(g.s, 4);
  EXPECT_EQ(marksOf(g.s), Vertices | Normals | Tables);
}

TEST(Shape3dFlat, ANewShapeIsTheCentredGrid) {
  Workers workers(3);
  Grid g(720, 486);
  Shape3dComputePolygons(g.s);
  // The centre is half the size, not half the last index: 0 - 720 / 2 = -360 on the left but 719 -
  // 360 = 359 on the right, and likewise -243 and 485 - 243 = 242.
  EXPECT_EQ(g.v(0, 0)[0], -360.0f);
  EXPECT_EQ(g.v(0, 0)[1], -243.0f);
  EXPECT_EQ(g.v(719, 485)[0], 359.0f);
  EXPECT_EQ(g.v(719, 485)[1], 242.0f);
  EXPECT_EQ(g.v(719, 485)[2], 0.0f);
  EXPECT_EQ(g.n(300, 200)[0], -7.0f) << "normals left alone while they are off";
  EXPECT_EQ(g.s->polygonsDirty, 0);
  EXPECT_EQ(g.s->normalsDirty, 0);
  Shape3dSetNormals(g.s, 1, 1);
  Shape3dComputePolygons(g.s);
  EXPECT_EQ(g.n(300, 200)[2], 1.0f);
  EXPECT_EQ(g.n(719, 485)[2], 1.0f);
}

TEST(Shape3dFlat, AFactorBelowTheThresholdIsFlat) {
  Workers workers(2);
  for (int type : {1, 2, 3, 4, 9}) {
    Grid g(40, 30);
    Shape3dSetShapeType(g.s, type);
    Shape3dSetFactor(g.s, 0.00005f);
    Shape3dSetCropping(g.s, 0, 0, 0, 0, 0);
    Shape3dComputePolygons(g.s);
    for (auto [x, y] : {std::pair{0, 0}, {39, 29}, {17, 4}}) {
      EXPECT_EQ(g.v(x, y)[0], float(x) - 20.0f) << type;
      EXPECT_EQ(g.v(x, y)[1], float(y) - 15.0f) << type;
      EXPECT_EQ(g.v(x, y)[2], 0.0f) << type;
    }
  }
}

TEST(Shape3dBent, SphereCentreAndDisplacementAlongTheNormal) {
  Workers workers(1);
  Grid g(101, 101);
  Shape3dSetShapeType(g.s, 3);
  Shape3dSetFactor(g.s, 1);
  // The box runs from 0 to 100 on both axes, so vertex (50, 50) sits exactly in its middle. The
  // expected depth there is the radius, (100 + 100 + 2) * 0.2 = 40.4, by the same sum that the
  // next test spells out.
  Shape3dSetCropping(g.s, 1, 0, 100, 0, 100);
  Shape3dSetNormals(g.s, 1, 0);
  Shape3dComputePolygons(g.s);
  EXPECT_NEAR(g.v(50, 50)[0], 0.0f, 1e-3);
  EXPECT_NEAR(g.v(50, 50)[1], 0.0f, 1e-3);
  EXPECT_NEAR(g.v(50, 50)[2], 40.4f, 1e-3);
  EXPECT_NEAR(g.n(50, 50)[2], 1.0f, 1e-5);
  // Copies, because the vertex array is input as well as output: the loop below overwrites z with
  // the caller's displacement, and the next compute replaces it with final positions.
  const std::vector<float> plain = g.vertices, normals = g.normals;

  // The caller's displacement of 10 in z, at full depth: every vertex moves 10 along its normal.
  for (size_t i = 2; i < g.vertices.size(); i += 3) g.vertices[i] = 10.0f;
  Shape3dSetDisplacement(g.s, 1, 0, 0, 255);
  Shape3dSetNormals(g.s, 0, 0);  // analytic normals kept, no grid normals over them
  Shape3dComputePolygons(g.s);
  for (auto [x, y] : {std::pair{50, 50}, {20, 70}, {90, 5}}) {
    const size_t i = (size_t(y) * 101 + size_t(x)) * 3;
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(g.vertices[i + size_t(k)], plain[i + size_t(k)] + 10.0f * normals[i + size_t(k)], 1e-3)
          << x << ", " << y << " axis " << k;
  }
  EXPECT_NEAR(g.v(50, 50)[2], 50.4f, 1e-3);
}

TEST(Shape3dBent, DiscAndSphereAlongY) {
  Workers workers(1);
  Grid g(64, 32);
  Shape3dSetShapeType(g.s, 1);
  Shape3dSetFactor(g.s, 1);
  Shape3dSetCropping(g.s, 0, 0, 0, 0, 0);
  Shape3dComputePolygons(g.s);
  // Last column, last row and 2, times 0.2: 96 * 0.2 = 19.2. With cropping off the whole grid is
  // bent, so columns 0 and 63 are the ends of the half turn.
  const float R = (63.0f + 31.0f + 2.0f) * 0.2f;
  EXPECT_NEAR(g.v(0, 10)[0], -R, 1e-4) << "the first column at angle 0";
  EXPECT_NEAR(g.v(63, 10)[0], R, 1e-3) << "the last at a half turn";
  Shape3dSetShapeType(g.s, 4);
  Shape3dComputePolygons(g.s);
  // An even grid has no middle vertex: the centre falls at (31.5, 15.5), half a step from this one
  // on each axis, so the depth is only close to R and the tolerance is wide.
  EXPECT_NEAR(g.v(31, 15)[2], R, 0.5) << "the centre on the sphere";
}

TEST(Shape3dBent, BoxesPastTheGridAreHeldToIt) {
  Workers workers(1);
  for (int type : {1, 2, 3, 4}) {
    Grid g(24, 16);  // the arrays are exactly the grid: ASan sees any overrun
    Shape3dSetShapeType(g.s, type);
    Shape3dSetFactor(g.s, 1);
    // Out of range on all four sides and, in y, also back to front: -50 and 5000 become 0 and 23,
    // while 900 and -30 are put in order and held to 0 and 15.
    Shape3dSetCropping(g.s, 1, -50, 5000, 900, -30);
    Shape3dSetNormals(g.s, 1, 1);
    Shape3dSetDisplacement(g.s, 1, 0, 0, 255);
    Shape3dComputePolygons(g.s);
    int16_t x0, x1, y0, y1;
    Shape3dGetCropBox(g.s, &x0, &x1, &y0, &y1);
    EXPECT_EQ(x0, 0) << type;
    EXPECT_EQ(x1, 23) << type;
    EXPECT_EQ(y0, 0) << type;
    EXPECT_EQ(y1, 15) << type;
    for (float v : g.normals) ASSERT_FALSE(std::isnan(v)) << type;
  }
  // A size of zero yields no shape, and the two calls after it must accept a null shape and
  // return.
  EXPECT_EQ(Shape3dAllocate(0, 10), nullptr);
  Shape3d* none = nullptr;
  Shape3dDispose(&none);
  Shape3dComputePolygons(nullptr);
}

// A displaced flat grid: the caller's bumps in z.
void bumps(Grid& g) {
  for (int y = 0; y < g.s->height; ++y)
    for (int x = 0; x < g.s->width; ++x) {
      float* v = g.v(x, y);
      v[0] = float(x) - float(g.s->width) * 0.5f;
      v[1] = float(y) - float(g.s->height) * 0.5f;
      v[2] = 5.0f * std::sin(float(x) * 0.3f) * std::cos(float(y) * 0.2f);
    }
}

TEST(Shape3dNormals, GridNormalsOnEveryWorkerCount) {
  constexpr int W = 45, H = 31;
  std::vector<float> reference, flatVertices, flatNormals;
  for (int n : workerCounts()) {
    Workers workers(n);
    Grid g(W, H);
    Shape3dSetNormals(g.s, 1, 1);
    Shape3dComputePolygons(g.s);
    // The first worker count supplies the reference; the others must match it exactly, with no
    // tolerance, so splitting the work may not change a single value.
    if (flatVertices.empty()) flatVertices = g.vertices, flatNormals = g.normals;
    EXPECT_EQ(g.vertices, flatVertices) << n << " workers";
    EXPECT_EQ(g.normals, flatNormals) << n << " workers";
  }
  for (int smooth : {0, 1}) {
    reference.clear();
    for (int n : workerCounts()) {
      Workers workers(n);
      Grid g(W, H);
      bumps(g);
      Shape3dSetNormals(g.s, 1, smooth);
      Shape3dSetDisplacement(g.s, 1, 0, 0, 0);
      Shape3dComputePolygons(g.s);
      if (reference.empty()) reference = g.normals;
      EXPECT_EQ(g.normals, reference) << n << " workers, smoothing " << smooth;
      if (smooth) continue;
      // One normal worked out here: the cross product of the edge right and the edge up-left.
      const float* v = g.v(10, 7);
      const float* r = g.v(11, 7);
      const float* u = g.v(10, 8);
      const double a[3] = {r[0] - v[0], r[1] - v[1], r[2] - v[2]};
      const double b[3] = {u[0] - r[0], u[1] - r[1], u[2] - r[2]};
      // On a flat grid a = (1, 0, 0) and b = (-1, 1, 0), which gives c = (0, 0, 1): this order of
      // edges makes the normal face +z, and swapping them would flip its sign.
      double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
      const double length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(g.n(10, 7)[k], c[k] / length, 1e-6) << k;
      for (int k = 0; k < 3; ++k) {
        // Column 44 has no neighbour to its right and row 30 none after it, so there is no edge to
        // take; both repeat the neighbouring normal.
        EXPECT_EQ(g.n(W - 1, 7)[k], g.n(W - 2, 7)[k]) << "the last column copies the one before";
        EXPECT_EQ(g.n(20, H - 1)[k], g.n(20, H - 2)[k]) << "the last row copies the one before";
      }
    }
  }
}

}  // namespace
