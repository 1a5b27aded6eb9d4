// The morph view transforms: the mesh-to-image matrix against the seven placement steps done
// in double, the identity whatever the pixel aspect, rotation in square pixels, the inverse, a
// scale of 0, the mark sizes, the tiles of an odd-sized frame, the sample tables and jitter
// windows, the texture matrix with its field offsets, and the picks of the axis widget and
// the move-centre dot.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "channels/channel.h"
#include "imgproc/ip_filters.h"
#include "shell/viewer.h"
#include "shell/vu.h"
#include "tests/warp/morf_render_fixture.h"
#include "warp/morf_view.h"

namespace {

using morffix::Morph;

// The seven channel values in the order of the braces in the case tables, so reordering the fields
// would silently change each case. Rotation is in degrees, the scales are in per cent with 100 as
// neutral, and the axis is an offset from the frame centre.
struct Channels {
  float tx, ty, r, sx, sy, ax, ay;
};

// Writes straight into the mesh's channels in MorfCurrent, so a morph has to be current before
// this is called.
void SetChannels(int32_t m, const Channels& c) {
  const MorfMeshChannels& g = MorfCurrent->Anim.Mesh[m];
  ChSetValue(g.TranslateX, c.tx), ChSetValue(g.TranslateY, c.ty), ChSetValue(g.Rotation, c.r);
  ChSetValue(g.ScaleX, c.sx), ChSetValue(g.ScaleY, c.sy), ChSetValue(g.AxisX, c.ax), ChSetValue(g.AxisY, c.ay);
}

// The seven placement steps in double.
void Reference(const Channels& k, double a, double x, double y, double* ox, double* oy) {
  const double cx = FrameWidth * 0.5, cy = FrameHeight * 0.5;
  // The stretch by the pixel aspect puts x in square pixels, and the last step divides it out
  // again. Without it a rotation would shear the picture when pixels are not square.
  x = cx + (x - cx) * a;
  // The pivot is taken after the stretch, so the X axis channel counts square pixels.
  const double px = cx + k.ax, py = cy + k.ay;
  x -= px, y -= py;
  x *= k.sx / 100.0, y *= k.sy / 100.0;
  const double t = k.r * M_PI / 180.0;
  // Both results come from the old x and y, hence the separate rx and ry.
  const double rx = x * std::cos(t) - y * std::sin(t), ry = x * std::sin(t) + y * std::cos(t);
  // Translation is added after scale and rotation, so neither of them changes it.
  x = rx + k.tx + px, y = ry + k.ty + py;
  *ox = cx + (x - cx) / a, *oy = y;
}

// Fixture with one screen for the suite and a new 720 by 486 morph for each test. Members are
// built in declaration order, so vu and cv record the globals before morph is constructed.
class MorfView : public testing::Test {
 protected:
  static void SetUpTestSuite() { screen = new morffix::Screen(false); }
  static void TearDownTestSuite() {
    delete screen;
    screen = nullptr;
  }
  // Runs before the members are destroyed, so the morph goes away with the recorded viewing
  // context and viewer current again.
  void TearDown() override {
    VuCurrent = vu;
    CV = cv;
  }
  static inline morffix::Screen* screen = nullptr;
  VuContext* vu = VuCurrent;
  Viewer* cv = CV;
  Morph morph{720, 486, false, 1};
  static constexpr int32_t M = MorfFrontDst;
};

TEST_F(MorfView, MatrixIsThePlacementSteps) {
  struct Case {
    const char* name;
    Channels channels;
    float aspect;
    float x, y, wantX, wantY;  // a point and where it goes (NAN: only the reference)
  };
  // The centre of the fixture's 720 by 486 frame, which the wanted points below are written
  // against.
  const float cx = 360, cy = 243;
  // In the rotated case with aspect 0.9, the offset of 10 becomes 9 square pixels, turns onto y
  // and stays 9, because only x is divided by the aspect. In the axis case the pivot is (380,
  // 253), the point itself, so no scale can move it.
  const Case cases[] = {
      {"defaults, square", {0, 0, 0, 100, 100, 0, 0}, 1.0f, 17, 33, 17, 33},
      {"defaults, aspect 0.9", {0, 0, 0, 100, 100, 0, 0}, 0.9f, 17, 33, 17, 33},
      {"defaults, aspect 1.2", {0, 0, 0, 100, 100, 0, 0}, 1.2f, 700, 5, 700, 5},
      {"rotation 90", {0, 0, 90, 100, 100, 0, 0}, 1.0f, cx + 10, cy, cx, cy + 10},
      {"rotation 90, aspect 0.9", {0, 0, 90, 100, 100, 0, 0}, 0.9f, cx + 10, cy, cx, cy + 9},
      {"translate", {12, -7, 0, 100, 100, 0, 0}, 1.0f, 1, 2, 13, -5},
      {"scale about the axis", {0, 0, 0, 50, 200, 20, 10}, 1.0f, cx + 20, cy + 10, cx + 20, cy + 10},
      {"everything", {-31, 14.5f, 37, 80, 130, -55, 21}, 0.9f, 100, 400, NAN, NAN},
      {"everything, wide pixels", {5, 6, -120, 140, 60, 70, -30}, 1.33f, 650, 20, NAN, NAN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GraphicsPixelAspectRatio = c.aspect;
    SetChannels(M, c.channels);
    double rx, ry;
    Reference(c.channels, c.aspect, c.x, c.y, &rx, &ry);
    float ix, iy;
    MorfMeshToImage(M, c.x, c.y, &ix, &iy);
    EXPECT_NEAR(ix, rx, 2e-3);
    EXPECT_NEAR(iy, ry, 2e-3);
    // The reference repeats the steps, so the hand-worked points guard against a mistake shared by
    // both. NAN marks the combined cases, which have no such point.
    if (!std::isnan(c.wantX)) {
      EXPECT_NEAR(ix, c.wantX, 1e-3);
      EXPECT_NEAR(iy, c.wantY, 1e-3);
    }
    // Back again.
    float mx, my;
    MorfImageToMesh(M, ix, iy, &mx, &my);
    // The tolerance grows with the coordinate and has a floor: 0.07 at x = 700, but 1e-4 for
    // values up to 1.
    EXPECT_NEAR(mx, c.x, 1e-4f * std::max(1.0f, std::fabs(c.x)));
    EXPECT_NEAR(my, c.y, 1e-4f * std::max(1.0f, std::fabs(c.y)));
    // The GL transform is the same matrix.
    mmode(MVIEWING);
    Matrix identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // The mesh transform is compared on its own, so the stack must hold the identity before it is
    // loaded.
    loadmatrix(identity);
    MorfLoadMeshTransform(M);
    Matrix gl;
    getmatrix(gl);
    mh3d_matrix mine;
    MorfMeshMatrix(M, mine);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) EXPECT_NEAR(gl[i][j], mine[i][j], 1e-3f) << i << "," << j;
    mmode(MSINGLE);
  }
  // The defaults are exactly the identity.
  SetChannels(M, {0, 0, 0, 100, 100, 0, 0});
  // A pixel aspect other than 1 is used here, so the stretch and its inverse have to cancel inside
  // the matrix.
  GraphicsPixelAspectRatio = 0.9f;
  mh3d_matrix m;
  MorfMeshMatrix(M, m);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(m[i][j], i == j ? 1.0f : 0.0f, 1e-5f);
}

// A scale channel at 0 is taken as 0.01 %: the inverse and the marks stay finite.
TEST_F(MorfView, ScaleZeroStaysFinite) {
  // The bounds are inclusive, so the context spans 720 by 486 units. The mark size is worked out
  // from the current viewing context, so one must be set first.
  VuContext* context = VuOpen(0, 0, 719, 485);
  VuSetViewer(context);
  for (const Channels& c : {Channels{0, 0, 0, 0, 100, 0, 0}, Channels{0, 0, 30, 0, 0, 10, 10}}) {
    SetChannels(M, c);
    mh3d_matrix inverse;
    MorfMeshInverse(M, inverse);
    for (auto& row : inverse)
      for (float v : row) EXPECT_TRUE(std::isfinite(v));
    float mx, my, hx, hy;
    MorfImageToMesh(M, 100, 100, &mx, &my);
    EXPECT_TRUE(std::isfinite(mx) && std::isfinite(my));
    MorfPointSize(M, &hx, &hy);
    EXPECT_TRUE(std::isfinite(hx) && std::isfinite(hy));
    // A scale of 0 must give the size at the minimum scale: 2.5 / 0.0001 = 25000 mesh units at
    // 0.01 %.
    EXPECT_FLOAT_EQ(hx, 2.5f / (c.sx == 0 ? MorfMinimumScale / 100 : c.sx / 100));
  }
}

// Marks stay 2.5 screen pixels: at zoom 2 and scale 50 they are 2.5 mesh units.
TEST_F(MorfView, MarkSizeFollowsZoomAndScale) {
  VuContext* context = VuOpen(0, 0, 719, 485);
  VuSetViewer(context);
  struct Case {
    float zoom, sx, sy, hx, hy;
  };
  // Each half size is 2.5 / (zoom * scale / 100), separately for x and y. The last case gives 2.5
  // / 4 = 0.625 in x and 2.5 / (4 * 0.25) = 2.5 in y.
  for (const Case& c : {Case{2, 50, 50, 2.5f, 2.5f}, Case{1, 100, 100, 2.5f, 2.5f}, Case{4, 100, 25, 0.625f, 2.5f}}) {
    VuSetAppliedZoom(c.zoom);
    SetChannels(M, {0, 0, 0, c.sx, c.sy, 0, 0});
    float hx, hy;
    MorfPointSize(M, &hx, &hy);
    EXPECT_FLOAT_EQ(hx, c.hx);
    EXPECT_FLOAT_EQ(hy, c.hy);
  }
}

TEST_F(MorfView, OddFrameTilesAndViewports) {
  // Two tiles each way over a 722 by 487 frame. The frame buffer window holds 361 by 243 pixels,
  // inclusive at both ends.
  FrameWidth = 722, FrameHeight = 487, Tiles = 2;
  FrameBufferX = 100, FrameBufferXX = 460, FrameBufferY = 50, FrameBufferYY = 292;
  struct Case {
    int32_t tile;
    int32_t bounds[4];    // x0, y0, x1, y1
    short viewport[4];    // left, right, bottom, top
  };
  // Tile 0 is the whole frame and 3 to 6 are the quarters. A quarter's viewport is larger than the
  // window, so that its part of the frame lands inside: tile 4 starts at 100 - 361 = -261 and tile
  // 5 at 50 - 243 = -193. Row 242 ends the first half and row 243 starts the second.
  const Case cases[] = {
      {0, {0, 0, 721, 486}, {100, 460, 50, 292}},
      {3, {0, 0, 360, 242}, {100, 821, 50, 536}},
      {4, {361, 0, 721, 242}, {-261, 460, 50, 536}},
      {5, {0, 243, 360, 486}, {100, 821, -193, 292}},
      {6, {361, 243, 721, 486}, {-261, 460, -193, 292}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tile);
    // No wanted bound is negative, so a bound that was not written shows up.
    int32_t b[4] = {-1, -1, -1, -1};
    MorfTileBounds(c.tile, &b[0], &b[1], &b[2], &b[3]);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(b[k], c.bounds[k]) << k;
    // A viewport that no case wants, so a call that sets nothing fails the comparison.
    viewport(1, 2, 3, 4);
    MorfTileViewport(c.tile);
    short v[4];
    getviewport(&v[0], &v[1], &v[2], &v[3]);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(v[k], c.viewport[k]) << k;
  }
  // Tiles 1 and 2 change nothing.
  for (int32_t tile : {1, 2}) {
    int32_t b[4] = {-7, -7, -7, -7};
    MorfTileBounds(tile, &b[0], &b[1], &b[2], &b[3]);
    for (int32_t v : b) EXPECT_EQ(v, -7);
    viewport(1, 2, 3, 4);
    MorfTileViewport(tile);
    short v[4];
    getviewport(&v[0], &v[1], &v[2], &v[3]);
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[3], 4);
  }
}

TEST_F(MorfView, SampleTablesAndJitterWindows) {
  for (int n = 1; n <= MorfSampleTables; ++n) {
    SCOPED_TRACE(n);
    double sx = 0, sy = 0;
    for (int k = 0; k < n; ++k) {
      // Table n - 1 holds the n samples for a count of n.
      const float* p = SampleArray[size_t(n - 1)].xy[k];
      EXPECT_GT(p[0], -0.5f);
      EXPECT_LT(p[0], 0.5f);
      EXPECT_GT(p[1], -0.5f);
      EXPECT_LT(p[1], 0.5f);
      sx += p[0], sy += p[1];
      for (int j = 0; j < k; ++j) {
        const float* q = SampleArray[size_t(n - 1)].xy[j];
        EXPECT_TRUE(p[0] != q[0] || p[1] != q[1]) << "samples " << j << " and " << k << " coincide";
      }
    }
    // The samples average to zero, so accumulating them softens the picture without shifting it.
    EXPECT_NEAR(sx, 0, 1e-6);
    EXPECT_NEAR(sy, 0, 1e-6);
  }
  EXPECT_EQ(SampleArray[0].xy[0][0], 0.0f);
  EXPECT_EQ(SampleArray[0].xy[0][1], 0.0f);
  // The kernel width is a global control, so its value is kept and put back at the end.
  const float width = MorfKernelWidthNumeric.FloatValue;
  MorfKernelWidthNumeric.FloatValue = 2.0f;
  float l, r, b, t;
  // Counts below 1 act as a single sample, whose offset is zero. The window then runs half a pixel
  // beyond the first and last pixel, which puts pixel centres on whole coordinates.
  for (int32_t samples : {0, -3, 1}) {
    MorfJitterWindow(samples, 0, &l, &r, &b, &t);
    EXPECT_FLOAT_EQ(l, -0.5f);
    EXPECT_FLOAT_EQ(r, 719.5f);
    EXPECT_FLOAT_EQ(b, -0.5f);
    EXPECT_FLOAT_EQ(t, 485.5f);
  }
  MorfJitterWindow(4, 2, &l, &r, &b, &t);
  // The sample offset is multiplied by the kernel width and subtracted from both edges, so the
  // window moves but keeps its 720 by 486 size.
  EXPECT_FLOAT_EQ(l, -0.5f - 2 * SampleArray[3].xy[2][0]);
  EXPECT_FLOAT_EQ(r, 719.5f - 2 * SampleArray[3].xy[2][0]);
  EXPECT_FLOAT_EQ(b, -0.5f - 2 * SampleArray[3].xy[2][1]);
  EXPECT_FLOAT_EQ(t, 485.5f - 2 * SampleArray[3].xy[2][1]);
  MorfKernelWidthNumeric.FloatValue = width;
}

// The texture matrix: the mesh's image matrix, then the layout's scale and offsets, with the
// field's t offset while fields are on.
TEST_F(MorfView, RenderMatrixWithFields) {
  MorfTexParamRecord region{};
  // Every scale and offset has a different value, so a mixed-up field changes the result.
  region.CoordScaleX = 0.001f, region.CoordScaleY = 0.002f;
  region.OffsetS = 0.25f, region.OffsetT = 0.5f, region.FieldOffsetT0 = 0.75f, region.FieldOffsetT1 = 0.125f;
  SetChannels(M, {10, 20, 0, 100, 100, 0, 0});
  // Maps the mesh point (100, 200), which the translation takes to (110, 220), and returns what is
  // left of t once the scaled 220 is removed. That remainder is the t offset in use.
  const auto t = [&](int32_t fieldMode, int32_t second) {
    MorfCurrent->FieldMode = fieldMode;
    MorfSecondField = second;
    mh3d_matrix m;
    MorfRenderMatrix(M, m, &region);
    const H3D in{100, 200, 0, 1};
    H3D out{};
    mh3d_transform_point_H3D(&out, m, &in);
    EXPECT_NEAR(out.x, 110 * 0.001f + 0.25f, 1e-5);
    return out.y - 220 * 0.002f;
  };
  // With fields off, the second-field flag has no effect and the plain OffsetT applies.
  EXPECT_NEAR(t(0, 0), 0.5f, 1e-5);
  EXPECT_NEAR(t(0, 1), 0.5f, 1e-5);
  // The first pass is field 1 and the second is field 2. The parity function decides which of the
  // two offsets each one gets.
  const auto offset = [&](int16_t field) { return IP_Field_Parity(field) == 0 ? 0.75f : 0.125f; };
  EXPECT_NEAR(t(1, 0), offset(1), 1e-5);
  EXPECT_NEAR(t(1, 1), offset(2), 1e-5);
  // If both fields had the same parity, the two checks above could not tell them apart.
  EXPECT_NE(offset(1), offset(2));
  MorfSecondField = 0;
}

// The axis widget and the move-centre dot are found under the pen, and nothing elsewhere.
TEST_F(MorfView, PickAxisAndMoveCentre) {
  const int16_t cx = MenuFrameCenterX, cy = MenuFrameCenterY;
  MenuFrameCenterX = 1024, MenuFrameCenterY = 900;
  Viewer* viewer = ViewingOpen();
  ViewingSetViewer(viewer);
  // With zoom 1 and no pan, the 40 image units used below are far more than the 10 by 10 pick box
  // covers.
  VuSetZoom(1);
  VuSetPan(0, 0);
  const int16_t left = ViewingFrameBufferX, bottom = ViewingFrameBufferY;
  ASSERT_LT(left, ViewingFrameBufferXX);
  // Moves the pen to an image point. The mouse valuators and PointerX and PointerY are set
  // together, so code reading either source sees the same place.
  const auto pen = [](float ix, float iy) {
    int16_t wx, wy;
    ViewingImageToWindow(ix, iy, &wx, &wy);
    setvaluator(MOUSEX, wx, 0, morffix::ScreenW - 1);
    setvaluator(MOUSEY, wy, 0, morffix::ScreenH - 1);
    PointerX = wx, PointerY = wy;
  };
  picksize(10, 10);
  SetChannels(M, {0, 0, 0, 100, 100, 30, -20});
  MorfCurrent->CurrentMesh = M;
  // The widget sits at the pivot, the frame centre plus the axis channels: (390, 223).
  const float qx = 360 + 30, qy = 243 - 20;
  pen(qx + 40, qy);  // on the X arm
  EXPECT_TRUE(MorfPickAxis());
  pen(qx, qy + 40);  // on the Y arm
  EXPECT_TRUE(MorfPickAxis());
  // Away from the centre along both axes at once, so neither arm is under the pen.
  pen(qx + 40, qy + 40);
  EXPECT_FALSE(MorfPickAxis());
  MorfCurrent->MoveCentre[0] = 100, MorfCurrent->MoveCentre[1] = 50;
  pen(100, 50);
  // The pen is on the dot, but outside move mode the dot cannot be picked.
  MorfCurrent->MoveMode = 0;
  EXPECT_FALSE(MorfPickMoving());
  MorfCurrent->MoveMode = 1;
  EXPECT_TRUE(MorfPickMoving());
  pen(140, 50);
  EXPECT_FALSE(MorfPickMoving());
  // The pen's place in mesh coordinates and back to the window.
  pen(200, 100);
  float mx, my;
  MorfPenToMesh(&mx, &my);
  int16_t wx, wy;
  MorfMeshToWindow(mx, my, &wx, &wy);
  // Window coordinates are whole numbers, so the round trip may be off by one pixel.
  EXPECT_NEAR(wx, PointerX, 1);
  EXPECT_NEAR(wy, PointerY, 1);
  (void)bottom;
  MenuFrameCenterX = cx, MenuFrameCenterY = cy;
}

}  // namespace
