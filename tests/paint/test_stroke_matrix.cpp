// Stroke transform matrices: image, screen and graphics modelling matrices, inversion, point and
// box transforms and the stroke bounding boxes on screen and in the image.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>

#include "paint/canvas.h"
#include "paint/stroke_channels.h"
#include "paint/stroke_matrix.h"
#include "paint/zoom.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/tile.h"
#include "stroke_fixture.h"
#include "zevezazave/frameGeometry.h"

namespace {

// The defaults describe a stroke that is left alone: no move, unit scales, no turn, centre at the
// origin. Tests name only the fields they change, so a new field needs a neutral default here.
struct Transform {
  float tx = 0, ty = 0, sx = 1, sy = 1, rz = 0, cx = 0, cy = 0;
};

void setTransform(PaintStroke* s, const Transform& t) {
  p_setStrokeChannelValues(&s->chTX, &s->chTY, &s->chRZ, t.tx, t.ty, t.rz);
  p_setStrokeChannelValues(&s->chSX, &s->chSY, &s->chCX, t.sx, t.sy, t.cx);
  p_setStrokeChannelValue(&s->chCY, t.cy);
}

// Tests here write paint globals freely, so each global a test touches needs a Restore member.
// TearDown runs before the members are destroyed, so p_changePixelRatio(0) runs while the test's
// values are still in place.
class StrokeMatrix : public ::testing::Test {
 protected:
  Restore<float> frame_{paintGeometryFrameNumber};
  Restore<int32_t> autoKey_{paintGeometryAutoKey};
  Restore<float> aspect_{GraphicsPixelAspectRatio};
  Restore<int32_t> zoom_{PaintZoomNumeric.Value};
  Restore<int16_t> panX_{TilePanX}, panY_{TilePanY};
  Restore<int16_t> fw_{FrameWidth}, fh_{FrameHeight};
  Restore<int16_t> bx_{PaintImageBufferX}, bxx_{PaintImageBufferXX}, by_{PaintImageBufferY},
      byy_{PaintImageBufferYY};
  // Starts each test with auto key off and pixel ratio handling switched off through
  // p_changePixelRatio(0). A derived fixture that overrides this must call it first.
  void SetUp() override {
    paintGeometryAutoKey = 0;
    p_changePixelRatio(0);
  }
  void TearDown() override { p_changePixelRatio(0); }
  // The global is assigned before the call so that p_changePixelRatio(1) already finds the new
  // ratio. Matrices generated earlier are not updated; tests generate them again after this.
  void setRatio(float ratio) {
    GraphicsPixelAspectRatio = ratio;
    p_changePixelRatio(1);
  }
};

// Compares all nine elements and reports each mismatch by index. A tolerance of 0 demands equal
// values, though 0 and -0 still match.
void expectMatrix(const float* got, const float* want, float tolerance) {
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "element " << i;
}

const float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

TEST_F(StrokeMatrix, UntransformedStrokeGivesTheIdentityForAnyCentre) {
  for (float centre : {0.0f, 10.0f, -250.5f, 4000.0f}) {
    TestStroke s;
    // The two centre coordinates differ in sign and size, so a mix-up of x and y or a leftover
    // offset would show in elements 6 and 7.
    setTransform(s.get(), {.cx = centre, .cy = -centre / 2});
    float m[9];
    p_genMatrix(s.get(), m);
    expectMatrix(m, kIdentity, 0);
    p_genScreenMatrix(s.get(), m);
    // The screen matrix gets a small tolerance because its centre is first mapped to the screen;
    // the image matrix must be exact even at 4000.
    expectMatrix(m, kIdentity, 1e-3f);
    EXPECT_EQ(p_isTRSActive(s.get()), 0);
  }
}

TEST_F(StrokeMatrix, ImageMatrixMovesScalesAndTurnsAboutTheCentre) {
  struct Case {
    Transform t;
    float x, y, wantX, wantY;
  } cases[] = {
      {{.rz = 90, .cx = 10, .cy = 10}, 20, 10, 10, 20},
      {{.rz = -90, .cx = 10, .cy = 10}, 20, 10, 10, 0},
      {{.tx = 3, .ty = -4}, 1, 1, 4, -3},
      {{.sx = 2, .sy = 3, .cx = 5, .cy = 5}, 6, 6, 7, 8},
      {{.tx = 1, .sx = 2, .rz = 180, .cx = 0, .cy = 0}, 1, 1, -1, -1},
  };
  // The cases fix the order: scale about the centre, turn, then move. In the last one (1, 1)
  // scales to (2, 1), turns by 180 degrees to (-2, -1) and moves by 1 to (-1, -1); moving before
  // the turn would give (-3, -1). In the first, the offset (10, 0) from the centre turns to (0,
  // 10), so a positive angle takes x toward y.
  for (const Case& c : cases) {
    TestStroke s;
    setTransform(s.get(), c.t);
    float m[9], x = c.x, y = c.y;
    p_genMatrix(s.get(), m);
    p_transformPoint(m, &x, &y, 1);
    EXPECT_NEAR(x, c.wantX, 1e-4) << c.t.rz;
    EXPECT_NEAR(y, c.wantY, 1e-4) << c.t.rz;
    // The third column stays 0, 0, 1, so the matrix is affine in row order, with the translation
    // in elements 6 and 7.
    EXPECT_EQ(m[2], 0);
    EXPECT_EQ(m[5], 0);
    EXPECT_EQ(m[8], 1);
  }
  // The translate-and-scale matrix ignores the rotation.
  TestStroke s;
  // The point lies 1 right of the centre: 1 * 3 + 1 + 2 = 6. Had the quarter turn been applied,
  // the offset would have gone into y, giving (3, 3).
  setTransform(s.get(), {.tx = 2, .sx = 3, .rz = 90, .cx = 1});
  float m[9], x = 2, y = 0;
  p_genTranslateScaleMatrix(s.get(), m);
  p_transformPoint(m, &x, &y, 1);
  EXPECT_FLOAT_EQ(x, 6);
  EXPECT_FLOAT_EQ(y, 0);
}

TEST_F(StrokeMatrix, PasteTurnsInSquarePixelSpace) {
  const Transform t{.tx = 5, .ty = 2, .sx = 1.5f, .sy = 0.5f, .rz = 30, .cx = 100, .cy = 50};
  // The number is the stroke type. Type 6 gets the paste treatment of the pixel ratio and type 8
  // the ordinary one; with the ratio switched off both must agree exactly.
  TestStroke paste("paste", 6), line("line", 8);
  setTransform(paste.get(), t);
  setTransform(line.get(), t);
  float mp[9], ml[9];
  p_genMatrix(paste.get(), mp);
  p_genMatrix(line.get(), ml);
  expectMatrix(mp, ml, 0);

  setRatio(0.9f);
  p_genMatrix(paste.get(), mp);
  p_genMatrix(line.get(), ml);
  // Only the x scale differs: about 1.5 * cos 30 = 1.299 for the paste against 1.299 / 0.9 = 1.443
  // for the line, a gap of 0.144 and well over the limit.
  EXPECT_GT(std::fabs(mp[0] - ml[0]) + std::fabs(mp[4] - ml[4]), 0.01f);
  // The line is compressed by the ratio after turning; the paste is stretched first, so an
  // unturned paste keeps its own size.
  setTransform(paste.get(), {.cx = 100, .cy = 50});
  setTransform(line.get(), {.cx = 100, .cy = 50});
  p_genMatrix(paste.get(), mp);
  p_genMatrix(line.get(), ml);
  expectMatrix(mp, kIdentity, 1e-5f);
  EXPECT_NEAR(ml[0], 1 / 0.9f, 1e-5f);
}

TEST(StrokeMatrixAlgebra, InverseUndoesRegularMatrices) {
  // The fixed seed repeats the same engine sequence on every run, so a failure can be reproduced.
  std::mt19937 random(130);
  std::uniform_real_distribution<float> entry(-2, 2), point(-1, 1);
  int tested = 0;
  while (tested < 1000) {
    float m[9] = {entry(random), entry(random), 0, entry(random), entry(random), 0,
                  entry(random), entry(random), 1};
    // With a third column of 0, 0, 1 the 2x2 determinant is that of the whole matrix. Nearly
    // singular matrices are skipped because their inverse magnifies float rounding beyond the 1e-4
    // tolerance; skipped draws do not count toward the 1000.
    const double det = double(m[0]) * m[4] - double(m[1]) * m[3];
    if (std::fabs(det) < 0.1) continue;
    ++tested;
    float r[9];
    ASSERT_EQ(p_inverseMatrix(m, r), 1);
    const float x0 = point(random), y0 = point(random);
    float x = x0, y = y0;
    p_transformPoint(m, &x, &y, 1);
    // The inverse comes out in column order, with its translation in elements 2 and 5, hence the
    // flag 0 here against 1 for the forward matrix.
    p_transformPoint(r, &x, &y, 0);
    ASSERT_NEAR(x, x0, 1e-4);
    ASSERT_NEAR(y, y0, 1e-4);
  }
}

TEST_F(StrokeMatrix, StrokeScaledByZeroHasNoInverse) {
  TestStroke s;
  setTransform(s.get(), {.tx = 3, .ty = 4, .sx = 0});
  float m[9], r[9];
  p_genMatrix(s.get(), m);
  // On a singular matrix the function returns 0 but still fills r, with the cofactors not divided
  // by the determinant. Element 2 is m[3] * m[7] - m[4] * m[6] = 0 * 4 - 1 * 3 = -3. Callers must
  // check the result before using r.
  EXPECT_EQ(p_inverseMatrix(m, r), 0);
  const float cofactors[9] = {1, 0, -3, 0, 0, 0, 0, 0, 0};
  expectMatrix(r, cofactors, 0);
  // Just above the threshold the matrix is regular.
  const float small[9] = {0.0101f, 0, 0, 0, 0.0101f, 0, 0, 0, 1};
  // The determinant is 0.0101 * 0.0101, about 0.000102, and the inverse has about 99.01 on its
  // diagonal.
  EXPECT_EQ(p_inverseMatrix(small, r), 1);
  EXPECT_NEAR(r[0], 1 / 0.0101f, 1e-2);
}

TEST(StrokeMatrixAlgebra, ProductPointsBoxesAndOrdering) {
  // b = a b: a acts first.
  float a[9] = {2, 0, 0, 0, 2, 0, 0, 0, 1}, b[9] = {1, 0, 0, 0, 1, 0, 5, 0, 1};
  // The product replaces b. The point (1, 1) doubles to (2, 2) and then moves by 5 to (7, 2); the
  // other order would give (12, 2).
  p_multMatrix(a, b);
  float x = 1, y = 1;
  p_transformPoint(b, &x, &y, 1);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 2);
  // Column order reads the translation from m2 and m5.
  const float c[9] = {1, 0, 3, 0, 1, 4, 9, 9, 1};
  // p_transformPoint overwrites its arguments, so the point is set again. The 9s in the last row
  // are decoys: read as a translation they would give (10, 10).
  x = 1;
  y = 1;
  p_transformPoint(c, &x, &y, 0);
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 5);
  float m[9];
  p_identityMatrix(m);
  expectMatrix(m, kIdentity, 0);
  // A quarter turn of the box (0, 0)-(2, 1).
  const float turn[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  float box[4] = {0, 0, 2, 1};
  // The turn maps (x, y) to (-y, x), so the largest y becomes the smallest x. The box is rewritten
  // in place and must come out ordered as minimum, then maximum.
  p_transformBBox(box, turn);
  EXPECT_EQ(box[0], -1);
  EXPECT_EQ(box[1], 0);
  EXPECT_EQ(box[2], 0);
  EXPECT_EQ(box[3], 2);

  struct Case {
    float in[4], out[4];
  } cases[] = {{{5, 1, 2, 3}, {2, 1, 5, 3}}, {{1, 4, 2, 3}, {1, 3, 2, 4}}, {{1, 1, 1, 1}, {1, 1, 1, 1}}};
  for (const Case& k : cases) {
    float v[4] = {k.in[0], k.in[1], k.in[2], k.in[3]};
    // Arguments run x0, y0, x1, y1, and each axis is ordered by itself: the first case swaps only
    // x, the second only y, and equal values stay.
    p_getMinMax(&v[0], &v[1], &v[2], &v[3]);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i], k.out[i]);
  }

  testing::internal::CaptureStdout();
  const float p[9] = {1, 0.5f, 0, -2, 1, 0, 3, 4, 1};
  p_printMatrix(p);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "1 0.5 0\n-2 1 0\n3 4 1\n\n");
}

TEST_F(StrokeMatrix, ActiveTransformTestsMoveScaleAndTurn) {
  EXPECT_EQ(p_isTRSActive(nullptr), 0);
  struct Case {
    Transform t;
    int32_t active;
  } cases[] = {{{}, 0},           {{.cx = 50, .cy = 9}, 0}, {{.tx = 0.001f}, 1},
               {{.ty = -0.001f}, 1}, {{.sx = 1.00005f}, 0}, {{.sy = 0.5f}, 1},
               {{.rz = 1}, 1}};
  // A centre alone changes nothing, so it does not count as active. Scales have some slack around
  // 1, as 1.00005 is still inactive, while a move of 0.001 in either direction already counts.
  for (const Case& c : cases) {
    TestStroke s;
    setTransform(s.get(), c.t);
    EXPECT_EQ(p_isTRSActive(s.get()), c.active);
  }
}

TEST_F(StrokeMatrix, ScreenMatrixWorksOnScreenPointsAtTheZoom) {
  PaintZoomNumeric.Value = 2;
  TilePanX = 10;
  TilePanY = 20;
  PaintImageBufferX = 100;
  PaintImageBufferY = 50;
  TestStroke s;
  setTransform(s.get(), {.tx = 3, .ty = 1, .rz = 90, .cx = 30, .cy = 40});
  float image[9], screen[9];
  p_genMatrix(s.get(), image);
  p_genScreenMatrix(s.get(), screen);
  // Mapping to the screen and transforming there equals transforming and then mapping.
  for (float px : {0.0f, 31.0f, -7.5f}) {
    float ix = px, iy = 2 * px, sx, sy, tx, ty;
    // The literals 2, 10 and 20 must match the zoom and pan globals set above, which
    // p_genScreenMatrix works from. The image point is mapped to the screen before
    // p_transformPoint overwrites ix and iy.
    p_worldToScreen(2, 10, 20, &sx, &sy, ix, iy);
    p_transformPoint(screen, &sx, &sy, 1);
    p_transformPoint(image, &ix, &iy, 1);
    p_worldToScreen(2, 10, 20, &tx, &ty, ix, iy);
    EXPECT_NEAR(sx, tx, 1e-3);
    EXPECT_NEAR(sy, ty, 1e-3);
  }
}

// The graphics modelling matrix on an off-screen window.
class StrokeModelling : public StrokeMatrix {
 protected:
  Restore<int32_t> maxX_{GraphicsMaxX}, maxY_{GraphicsMaxY};
  void SetUp() override {
    StrokeMatrix::SetUp();
    unsetenv("DISPLAY");
    unsetenv("ZELKO_EVENTS");
    irisgl::setScreenSize(64, 48);
    // Bounds are inclusive, so the window is 64 by 48 and fills the screen set above. The
    // preference applies to the next winopen and must come before it.
    prefposition(0, 63, 0, 47);
    noborder();
    gid_ = winopen("stroke");
    // A failure here skips the test body but still runs TearDown, which is why closing the window
    // is guarded by gid_ > 0.
    ASSERT_GT(gid_, 0);
    RGBmode();
    // RGBmode takes effect only once gconfig is called.
    gconfig();
  }
  void TearDown() override {
    if (gid_ > 0) winclose(gid_);
    StrokeMatrix::TearDown();
  }
  int32_t gid_ = 0;
};

// 4x4 row-vector matrices: each graphics call multiplies onto the current matrix from the left.
struct M4 {
  // Starts as the identity, so the helpers below fill in only the elements they change.
  double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};
// Replaces current with call * current. With row vectors the call composed last acts first on a
// point, as in the graphics library. The product is built in r because current is still being
// read.
void compose(M4& current, const M4& call) {
  M4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      r.m[i][j] = 0;
      for (int k = 0; k < 4; ++k) r.m[i][j] += call.m[i][k] * current.m[k][j];
    }
  current = r;
}
M4 translation(double x, double y, double z) {
  M4 t;
  t.m[3][0] = x;
  t.m[3][1] = y;
  t.m[3][2] = z;
  return t;
}
M4 scaling(double x, double y, double z) {
  M4 t;
  t.m[0][0] = x;
  t.m[1][1] = y;
  t.m[2][2] = z;
  return t;
}
// Row a becomes (cos, sin) over the axes a and b, so rotation(90, 0, 1) sends the x axis to the y
// axis. The pairs (0, 1), (2, 0) and (1, 2) turn about z, y and x.
M4 rotation(double degrees, int a, int b) {  // turns axis a toward axis b
  M4 t;
  const double r = degrees * std::numbers::pi / 180;
  t.m[a][a] = t.m[b][b] = std::cos(r);
  t.m[a][b] = std::sin(r);
  t.m[b][a] = -std::sin(r);
  return t;
}

TEST_F(StrokeModelling, ModellingMatrixIsTheSixCallsAndMatchesTheScreenMatrix) {
  setRatio(0.9f);
  PaintZoomNumeric.Value = 2;
  TilePanX = 10;
  TilePanY = 20;
  PaintImageBufferX = 5;
  PaintImageBufferY = 6;
  for (uint8_t type : {uint8_t(6), uint8_t(1)}) {
    SCOPED_TRACE(int(type));
    TestStroke s("s", type);
    const Transform t{.tx = 3, .ty = -2, .sx = 1.5f, .sy = 0.75f, .rz = 30, .cx = 40, .cy = 25};
    setTransform(s.get(), t);
    mmode(MVIEWING);
    // p_loadTRS multiplies onto the current matrix, so starting from the identity leaves just the
    // stroke's own transform to read back.
    Matrix identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    loadmatrix(identity);
    p_loadTRS(s.get());
    Matrix got;
    getmatrix(got);

    const double z = 2, px = 0.9, py = 1;
    float cx, cy;
    p_worldToScreen(2, 10, 20, &cx, &cy, t.cx, t.cy);
    // A type 6 stroke is widened by the pixel ratio before the turn, which cancels the 1 / px
    // applied after it when there is no turn; the other type keeps only the 1 / px.
    const double stretch = type == 6 ? px : 1;
    M4 want;
    // Read from the bottom up to follow a point: centre to origin, scale, turns, pixel ratio, then
    // back with the move. The move is in image units and so is multiplied by the zoom, while cx
    // and cy are already screen coordinates.
    compose(want, translation(z * t.tx + cx, z * t.ty + cy, 0));
    compose(want, scaling(1 / px, 1 / py, 1));
    compose(want, rotation(t.rz, 0, 1));
    compose(want, rotation(0, 2, 0));
    compose(want, rotation(0, 1, 2));
    compose(want, scaling(t.sx * stretch, t.sy, 0));  // no z scale channel: 0
    compose(want, translation(-cx, -cy, 0));
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) EXPECT_NEAR(got[i][j], want.m[i][j], 1e-3) << i << j;

    float screen[9];
    p_genScreenMatrix(s.get(), screen);
    // Pairs the 3x3 elements with the 4x4 ones by leaving out the z row and column: elements 6 and
    // 7, the translation, come from row 3.
    const int rows[6][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {3, 0}, {3, 1}};
    const int at[6] = {0, 1, 3, 4, 6, 7};
    for (int k = 0; k < 6; ++k)
      EXPECT_NEAR(screen[at[k]], got[rows[k][0]][rows[k][1]], 1e-3) << "element " << at[k];
  }
  // Nothing for a missing stroke.
  Matrix before, after;
  // The matrix left by the last stroke is not the identity, so a stray load or multiply would
  // show; the comparison is exact.
  getmatrix(before);
  p_loadModelingMatrix(nullptr, 1, 0, 0);
  getmatrix(after);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(before[i][j], after[i][j]);
}

// ---------------------------------------------------------------------------------------------
// Bounding boxes

TEST_F(StrokeMatrix, ScreenBoxIsWidenedAndClippedToTheCanvasImage) {
  PaintZoomNumeric.Value = 1;
  TilePanX = TilePanY = 0;
  PaintImageBufferX = 100;
  PaintImageBufferXX = 739;
  PaintImageBufferY = 50;
  PaintImageBufferYY = 529;
  struct Case {
    float box[4];
    int32_t result, x0, y0, x1, y1;
  } cases[] = {
      {{-300, -10, -250, 10}, 0, -202, 38, -148, 62},  // left of the canvas: kept unclipped
      {{700, 0, 800, 10}, 0, 798, 48, 902, 62},        // right of it
      {{0, 500, 10, 600}, 0, 98, 548, 112, 652},       // above it
      {{10, 20, 30, 40}, 1, 108, 68, 132, 92},
      {{-50, -100, 1000, 1000}, 1, 100, 50, 739, 529},
      {{-1, 0, 20, 10}, 1, 100, 50, 122, 62},
  };
  // The box grows by 2 pixels on each side after mapping: x from 10 to 30 becomes 100 + 10 - 2 =
  // 108 to 100 + 30 + 2 = 132. Clipping to the buffer edges happens only when the widened box
  // overlaps the image; otherwise the result is 0 and the outputs still hold the unclipped box.
  for (const Case& c : cases) {
    TestStroke s;
    for (int i = 0; i < 4; ++i) s->bbox[i] = c.box[i];
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    EXPECT_EQ(p_strokeScreenBBox(s.get(), &x0, &y0, &x1, &y1), c.result) << c.box[0];
    EXPECT_EQ(x0, c.x0);
    EXPECT_EQ(y0, c.y0);
    EXPECT_EQ(x1, c.x1);
    EXPECT_EQ(y1, c.y1);
  }
  // The box follows the stroke's transform.
  TestStroke s;
  s->bbox[2] = s->bbox[3] = 10;
  setTransform(s.get(), {.tx = 20, .ty = 30});
  int32_t x0, y0, x1, y1;
  ASSERT_EQ(p_strokeScreenBBox(s.get(), &x0, &y0, &x1, &y1), 1);
  // Left edge: 100 + 0 + 20 - 2 = 118. The lower check covers the other axis: 50 + 10 + 30 + 2 =
  // 92.
  EXPECT_EQ(x0, 118);
  EXPECT_EQ(y1, 92);
}

TEST_F(StrokeMatrix, ImageBoxIsWidenedAndClippedToTheFrame) {
  FrameWidth = 720;
  FrameHeight = 486;
  struct Case {
    float box[4];
    int32_t result, x0, y0, x1, y1;
  } cases[] = {
      {{700, 10, 716, 20}, 1, 696, 6, 719, 24},  // reaching FrameWidth
      {{-20, 10, -5, 20}, 0, -24, 6, -1, 24},
      {{10, 490, 20, 500}, 0, 6, 486, 24, 504},
      {{1, 2, 3, 4}, 1, 0, 0, 7, 8},
      {{100.7f, 100.2f, 200.9f, 300.5f}, 1, 96, 96, 204, 304},
      {{1e30f, 1e30f, 2e30f, 2e30f}, 0, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
  };
  // Here the margin is 4 and fractions are dropped: 200.9 gives 204. The last valid pixel is the
  // frame size less 1, so 716 + 4 = 720 clips to 719, and a box starting at 486 is outside.
  // Rejected boxes are again returned unclipped, and values too large for an int32_t stop at
  // INT32_MAX instead of overflowing.
  for (const Case& c : cases) {
    TestStroke s;
    for (int i = 0; i < 4; ++i) s->bbox[i] = c.box[i];
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    EXPECT_EQ(p_strokeWorldBBox(s.get(), &x0, &y0, &x1, &y1), c.result) << c.box[0];
    EXPECT_EQ(x0, c.x0);
    EXPECT_EQ(y0, c.y0);
    EXPECT_EQ(x1, c.x1);
    EXPECT_EQ(y1, c.y1);
  }
}

}  // namespace
