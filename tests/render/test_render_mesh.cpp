// The layer mesh (square and the two discs), the tile viewports, the transform chain against
// a product worked out here in double precision, and the drawn box the camera narrows.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "render/render.h"
#include "tests/imgproc/gl_fixture.h"
#include "tests/render/render_fixture.h"

namespace {

using Matrix4 = std::array<std::array<double, 4>, 4>;

Matrix4 identity() {
  // The empty braces zero all sixteen entries, so only the diagonal is left to fill.
  Matrix4 m{};
  for (int i = 0; i < 4; ++i) m[i][i] = 1;
  return m;
}
// Row vectors: a x b applies a first.
Matrix4 operator*(const Matrix4& a, const Matrix4& b) {
  // Must start at zero, because the loops add each product to what is already there.
  Matrix4 r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r[i][j] += a[i][k] * b[k][j];
  return r;
}
Matrix4 translation(double x, double y) {
  Matrix4 m = identity();
  // With row vectors the offsets stand in the last row, where the 1 in a point's fourth place
  // picks them up.
  m[3][0] = x, m[3][1] = y;
  return m;
}
Matrix4 scaling(double x, double y) {
  Matrix4 m = identity();
  m[0][0] = x, m[1][1] = y;
  return m;
}
Matrix4 rotation(double degrees) {
  const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
  Matrix4 m = identity();
  // Positive angles turn x towards y: at 90 degrees the point (1, 0) becomes (c, s) = (0, 1).
  m[0][0] = c, m[0][1] = s, m[1][0] = -s, m[1][1] = c;
  return m;
}
Matrix4 shearing(double a, double b) {  // x' = x + a y, y' = y + b x
  Matrix4 m = identity();
  // The entry in row 1, column 0 carries y into x': with a = 0.2 the point (0, 10) moves to (2,
  // 10).
  m[1][0] = a, m[0][1] = b;
  return m;
}
Matrix4 fromFloat(const float m[4][4]) {
  Matrix4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r[i][j] = m[i][j];
  return r;
}

// Compares single precision results with the double product. The tolerance grows with the largest
// entry, and never falls below 2e-5, since rounding errors grow with the offsets: an entry of 360
// allows 0.0072.
void expectNear(const float got[4][4], const Matrix4& want, const char* what) {
  double scale = 1;
  for (const auto& row : want)
    for (double v : row) scale = std::max(scale, std::fabs(v));
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      EXPECT_NEAR(got[i][j], want[i][j], 2e-5 * scale) << what << " [" << i << "][" << j << "]";
}

// Keeps a graphics window open for as long as a test reads viewports or matrices back.
struct Window {
  GraphicsWindow window;
  Window(int w, int h) : window(w, h, 3) {}
};

// An orthographic camera over the world box (l, r, b, t) on a screen viewport from (0, 0) to
// (vx, vy), which the context finds through its camera pointer.
struct Camera {
  ChCameraStruct camera;
  // Points into this same object, so a copied Camera would still refer to the original's
  // structure.
  ChCameraStruct* pointer = &camera;
  Camera(RenderContext* c, float l, float r, float b, float t, int16_t vx, int16_t vy) {
    ChCameraSetOrtho(&camera, 0, l, r, b, t, -1000, 1000);
    ChCameraSetViewport(&camera, 0, vx, 0, vy);
    // The context stores the address of the pointer, not the camera itself, so this object must
    // outlive every use the context makes of it.
    c->camera = &pointer;
    // In single matrix mode view and model transforms share one matrix, which is why getmatrix can
    // be compared with a product that ends in the view.
    mmode(MSINGLE);
  }
};

TEST(RenderMesh, FactorZeroDiscsAreTheSquare) {
  RenderState state(64, 40);
  RenderContext* c = RenderAllocate();
  const std::vector<float> square = state.vertices;
  for (int shape : {1, 2}) {
    // Wipes the square left by creation or by the previous shape; without this a computation that
    // wrote nothing would still compare equal.
    std::fill(state.vertices.begin(), state.vertices.end(), -1.0f);
    RenderSetShape(c, shape, 0);
    RenderSetCrop(c, 1, 0, 10, 5, 50, 30);
    // Marks the polygons whatever the setters did, so that the 0 checked below is the work of
    // RenderComputePolygons.
    RenderTouchPolygons(c);
    RenderComputePolygons(c);
    EXPECT_EQ(c->polygonsDirty, 0);
    EXPECT_EQ(state.vertices, square) << shape;
  }
  RenderDispose(&c);
}

TEST(RenderMesh, DiscsCollapseTheirEdgesOntoPoints) {
  RenderState state(720, 486);
  RenderContext* c = RenderAllocate();
  RenderSetShape(c, 1, 100);
  RenderComputePolygons(c);
  for (int y : {0, 100, 485}) {
    // Shape 1 shrinks the outer columns to points at half height, 486 / 2 = 243. The far point is
    // at 720, the full width, not at the last pixel 719, and is checked with a small tolerance for
    // rounding.
    EXPECT_EQ(state.vertex(0, y)[0], 0.0f) << y;
    EXPECT_EQ(state.vertex(0, y)[1], 243.0f) << y;
    EXPECT_NEAR(state.vertex(719, y)[0], 720.0f, 1e-2) << y;
    EXPECT_NEAR(state.vertex(719, y)[1], 243.0f, 1e-2) << y;
  }
  // The radius is half the width in both directions, so the middle column reaches 243 + 360 = 603,
  // well above the 486 rows of the frame.
  EXPECT_NEAR(state.vertex(360, 485)[1], 243.0f + 360.0f, 0.5) << "the top of the middle column";
  RenderSetShape(c, 2, 100);
  RenderComputePolygons(c);
  for (int x : {0, 300, 719}) {
    // Shape 2 does the same by rows: row 0 shrinks to (360, 0) and the last row to (360, 486).
    EXPECT_EQ(state.vertex(x, 0)[0], 360.0f) << x;
    EXPECT_EQ(state.vertex(x, 0)[1], 0.0f) << x;
    EXPECT_NEAR(state.vertex(x, 485)[0], 360.0f, 1e-2) << x;
    EXPECT_NEAR(state.vertex(x, 485)[1], 486.0f, 1e-2) << x;
  }
  RenderDispose(&c);
}

TEST(RenderMesh, VerticesOutsideTheCropKeepTheirPlace) {
  RenderState state(200, 120);
  RenderContext* c = RenderAllocate();
  for (int shape : {1, 2}) {
    RenderSetShape(c, shape, 100);
    RenderSetCrop(c, 1, 0, 50, 30, 150, 90);
    RenderComputePolygons(c);
    // Four of the points lie one pixel beyond a side of the box, such as x 49 against 50 and y 91
    // against 90, to catch a bound that is off by one.
    for (auto [x, y] : {std::pair{10, 10}, {49, 60}, {151, 60}, {100, 29}, {100, 91}, {199, 119}}) {
      EXPECT_EQ(state.vertex(x, y)[0], float(x)) << shape << ": " << x << ", " << y;
      EXPECT_EQ(state.vertex(x, y)[1], float(y)) << shape << ": " << x << ", " << y;
    }
    // A point inside the box must have moved, or a mesh left square would pass the checks above.
    EXPECT_NE(state.vertex(60, 60)[0], 60.0f) << shape;
  }
  RenderDispose(&c);
}

TEST(RenderMesh, WideFramesAndBoxesPastTheFrame) {
  for (auto [w, h] : {std::pair{4096, 6}, {6, 3200}}) {
    RenderState state(w, h);
    RenderContext* c = RenderAllocate();
    // Shape 2 has to come last, because the checks after the loop expect the disc by rows.
    for (int shape : {1, 2}) {
      RenderSetShape(c, shape, 100);
      // A box of a single pixel, where the span between its corners is zero; the computation only
      // has to get through it.
      RenderSetCrop(c, 0, 0, 0, 0, 0, 0);
      RenderComputePolygons(c);
      RenderSetCrop(c, 1, 0, -200, -300, 9000, 9000);  // held to the frame
      RenderComputePolygons(c);
    }
    // The disc by rows over the whole frame: row 0 collapses onto (W / 2, 0).
    EXPECT_EQ(state.vertex(w - 1, 0)[0], float(w) * 0.5f) << w;
    EXPECT_EQ(state.vertex(w - 1, 0)[1], 0.0f) << w;
    RenderDispose(&c);
  }
}

TEST(RenderViews, TileViewports) {
  RenderState state(1024, 778, false);
  Window window(64, 48);
  FrameWidth = 1024, FrameHeight = 778;
  Tiles = 2;
  // The buffer is 512 x 389, half the frame each way. Tiles 3 to 6 therefore get a viewport of the
  // full 1024 x 778, shifted so that one quarter falls on the buffer: tile 4 starts at 100 - 512 =
  // -412, tile 5 at 50 - 389 = -339.
  FrameBufferX = 100, FrameBufferY = 50, FrameBufferXX = 611, FrameBufferYY = 438;
  struct Case {
    int16_t tile;
    Screencoord left, right, bottom, top;
  } cases[] = {
      {0, 100, 611, 50, 438},   {2, 100, 611, 50, 438},   {3, 100, 1123, 50, 827},
      {4, -412, 611, 50, 827},  {5, 100, 1123, -339, 438}, {6, -412, 611, -339, 438},
  };
  for (const auto& k : cases) {
    RenderSetViewport(k.tile);
    Screencoord l, r, b, t;
    getviewport(&l, &r, &b, &t);
    EXPECT_EQ(l, k.left) << k.tile;
    EXPECT_EQ(r, k.right) << k.tile;
    EXPECT_EQ(b, k.bottom) << k.tile;
    EXPECT_EQ(t, k.top) << k.tile;
  }
  // Recognisable values, so that a viewport set by tile 1 would show.
  viewport(1, 2, 3, 4);
  RenderSetViewport(1);
  Screencoord l, r, b, t;
  getviewport(&l, &r, &b, &t);
  EXPECT_EQ(l, 1) << "tile 1 leaves the viewport alone";
  EXPECT_EQ(t, 4);
}

// A context with every transform away from its neutral value.
void setTransforms(RenderContext* c) {
  // The values differ from one another and from neutral, so a step left out or applied in the
  // wrong order changes the product.
  RenderSetParentTransform(c, 12, -7, 20, 1.5f, 0.75f);
  RenderSetTranslation(c, 30, 40);
  RenderSetRotation(c, -35);
  RenderSetScaling(c, 0.8f, 1.25f);
  RenderSetAxisOffset(c, -5, 9);
  RenderSetShear(c, 0.2f, -0.1f);
  RenderSetShadowTranslation(c, 6, -4);
  RenderSetShadowRotation(c, 10);
  RenderSetShadowScaling(c, 1.1f, 0.9f);
  RenderSetShadowShear(c, -0.3f, 0.05f);
}

TEST(RenderTransforms, TheChainEqualsItsStepsMultipliedInDouble) {
  Window window(64, 48);
  RenderState state(720, 486, false);
  GraphicsPixelAspectRatio = 0.9f;
  RenderContext* c = RenderAllocate();
  setTransforms(c);
  Camera camera(c, -400, 400, -300, 300, 63, 47);

  const double W = 720, H = 486;
  // Brings the centre of the frame to the origin before the pixel aspect ratio narrows x, so the
  // later steps turn and scale about the centre.
  const Matrix4 frame = translation(-W / 2, -H / 2) * scaling(0.9, 1);
  const Matrix4 shadow = shearing(-0.3, 0.05) * scaling(1.1, 0.9) * rotation(10) * translation(6, -4);
  // The axis offset comes first, which moves the point that shear, scaling and rotation act about;
  // the translation comes last and is not turned or scaled by them.
  const Matrix4 layer = translation(-5, 9) * shearing(0.2, -0.1) * scaling(0.8, 1.25) * rotation(-35) *
                        translation(30, 40);
  const Matrix4 parent = scaling(1.5, 0.75) * rotation(20) * translation(12, -7);

  RenderSetView(c, 0, 0, 0);
  // Taken from the camera after RenderSetView rather than worked out here, so the comparison tests
  // the chain in front of the view and not the view itself.
  const Matrix4 view = fromFloat(camera.camera.matrix);
  float got[4][4];
  RenderApplyLayer(c);
  getmatrix(got);
  expectNear(got, frame * layer * parent * view, "layer");
  // Loads the view afresh: the matrix still holds the layer, which the shadow's chain would
  // otherwise be multiplied onto. That chain brings in layer and parent itself, so the shadow
  // follows the layer.
  RenderSetView(c, 0, 0, 0);
  RenderApplyShadow(c);
  getmatrix(got);
  expectNear(got, frame * shadow * layer * parent * view, "shadow");

  // The parent alone, leaving the current matrix as it was.
  loadmatrix(MathIdentityMatrix);
  // Makes the current matrix differ from the identity, so a call that reset it instead of
  // restoring it would be noticed.
  translate(3, 4, 5);
  float before[4][4], after[4][4];
  getmatrix(before);
  MathMatrix p;
  RenderParentGetMatrix(c, p);
  expectNear(p, parent, "parent");
  getmatrix(after);
  expectNear(after, fromFloat(before), "matrix kept");
  RenderDispose(&c);
}

TEST(RenderTransforms, TheDrawBoxIsWhatTheCameraSees) {
  Window window(64, 48);
  RenderState state(720, 486, false);
  RenderContext* c = RenderAllocate();
  Camera camera(c, -360, 360, -243, 243, 719, 485);
  RenderSetView(c, 0, 0, 0);

  int16_t x0, x1, y0, y1;
  RenderSetScaling(c, 4, 4);  // the camera sees the middle quarter
  // At scale 4 the 720 x 486 view covers 180 x 121.5 of the layer round (360, 243), that is x 270
  // to 450 and y 182.25 to 303.75. The expected box lies about a pixel outside this.
  RenderDrawBox(c, 0, 0, &x0, &x1, &y0, &y1);
  EXPECT_NEAR(x0, 269, 1);
  EXPECT_NEAR(x1, 451, 1);
  EXPECT_NEAR(y0, 181, 1);
  EXPECT_NEAR(y1, 305, 1);

  struct Case {
    const char* name;
    int32_t boundsClip, shape, viewer;
    float scale;
  } unchanged[] = {
      {"bounds clip off", 0, 0, 0, 4}, {"a disc", 1, 1, 0, 4}, {"the viewer", 1, 0, 1, 4},
      {"a singular layer", 1, 0, 0, 0},
  };
  // Wider than what the camera sees at scale 4 on all four sides, so any narrowing would show in
  // the cases below.
  RenderSetCrop(c, 1, 0, 100, 90, 600, 400);
  for (const auto& k : unchanged) {
    c->boundsClip = k.boundsClip;
    c->shape = k.shape;
    RenderViewer = k.viewer;
    RenderSetScaling(c, k.scale, k.scale);
    RenderDrawBox(c, 0, 0, &x0, &x1, &y0, &y1);
    EXPECT_EQ(x0, 100) << k.name;
    EXPECT_EQ(x1, 600) << k.name;
    EXPECT_EQ(y0, 90) << k.name;
    EXPECT_EQ(y1, 400) << k.name;
  }
  RenderViewer = 0;
  float lo[3], hi[3];
  // The scale is still 0 from the last case, so the layer cannot be inverted and there are no
  // bounds to give.
  EXPECT_EQ(RenderVisibleBounds(c, 0, 0, lo, hi), 0) << "singular";
  c->camera = nullptr;
  // Makes the layer invertible again, leaving the missing camera as the reason for the 0.
  RenderSetScaling(c, 4, 4);
  EXPECT_EQ(RenderVisibleBounds(c, 0, 0, lo, hi), 0) << "no camera";
  RenderDispose(&c);
}

// A perspective camera whose upper corners look above the horizon of the layer's plane: those
// rays meet the plane behind the eye or not at all, so the box is not narrowed by them, where
// it shrank to one row and the layer was not drawn in full renders.
TEST(RenderTransforms, ADrawBoxWithTheHorizonInViewIsNotNarrowed) {
  Window window(72, 48);
  RenderState state(72, 48, false);
  RenderContext* c = RenderAllocate();
  ChCameraStruct camera;
  ChCameraStruct* pointer = &camera;
  c->camera = &pointer;
  ChCameraSetPerspective(&camera, 45, 1.5f, 1, 10000);
  ChCameraSetViewport(&camera, 0, 71, 0, 47);
  mmode(MSINGLE);
  const struct {
    const char* name;
    MathVector eye;
  } cases[] = {
      {"looking straight down", {0, 0, 100}},
      {"tilted, the horizon in view", {0, -80, 10}},
  };
  // Both views must give the whole 72 x 48 frame. From (0, -80, 10) the line of sight drops only
  // about 7 degrees, as 10 / 80 is its slope, so the upper corner rays rise above the horizon.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const MathVector interest = {0, 0, 0};
    ChCameraSetLookat(&camera, &k.eye, &interest, 0);
    RenderSetView(c, 0, 0, 0);
    int16_t x0, x1, y0, y1;
    RenderDrawBox(c, 0, 0, &x0, &x1, &y0, &y1);
    EXPECT_EQ(x0, 0);
    EXPECT_EQ(x1, 71);
    EXPECT_EQ(y0, 0);
    EXPECT_EQ(y1, 47);
  }
  RenderDispose(&c);
}

}  // namespace
