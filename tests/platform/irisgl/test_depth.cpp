// The z-buffer: one store seen both as depths (z-buffered drawing, readsource(SRC_ZBUFFER))
// and as colours (zdraw), the depth range of lsetdepth, depth written with no colour buffer,
// and rectangles tested like polygons.
#include <cmath>
#include <cstring>
#include <vector>

#include "tests/platform/irisgl/depth_scene.h"
#include "tests/platform/irisgl/reference_gl.h"
#include "tests/platform/irisgl/screen_fixture.h"

namespace {

class Depth : public ScreenTest {
 protected:
  void TearDown() override {
    zbuffer(FALSE);
    zfunction(ZF_LEQUAL);
    zdraw(FALSE);
    lsetdepth(getgdesc(GD_ZMIN), getgdesc(GD_ZMAX));
    readsource(SRC_AUTO);
    ScreenTest::TearDown();
  }
  // The z store as lrectread gives it from SRC_ZBUFFER at 32 bits: each pixel's Z.
  static std::vector<uint32_t> depths() {
    std::vector<uint32_t> raw(size_t(W) * H), z(raw.size());
    readsource(SRC_ZBUFFER);
    lrectread(0, 0, W - 1, H - 1, raw.data());
    readsource(SRC_AUTO);
    for (size_t i = 0; i < raw.size(); ++i) z[i] = px::load32(reinterpret_cast<uint8_t*>(&raw[i]));
    return z;
  }
  static std::vector<uint32_t> front() {
    std::vector<uint32_t> px(size_t(W) * H);
    irisgl::detail::readPacked(irisgl::detail::Plane::Front, 0, 0, W, H, px.data());
    return px;
  }
};

// The weight ramp of a warp: depth only (colour writes off), the depth range from 10000 to
// the largest depth, depth "always", z = weight under an orthographic projection whose near
// plane is 0 and far plane -1. The ramp rises from weight 0 at x = 10 to 1 at x = 50.
TEST_F(Depth, WeightRampReadsBackAsDepths) {
  const int32_t zNear = 10000, zFar = getgdesc(GD_ZMAX);
  cpack(0xff336699);
  clear();
  frontbuffer(FALSE);
  backbuffer(FALSE);
  lsetdepth(zNear, zFar);
  zbuffer(TRUE);
  czclear(0, zNear);
  zfunction(ZF_ALWAYS);
  viewport(-50, W - 1, -50, H - 1);
  ortho(-50.5f, W - 0.5f, -50.5f, H - 0.5f, 0.0f, -1.0f);
  static const Coord ramp[4][3] = {{10, -1, 0}, {50, -1, 1}, {50, 48, 1}, {10, 48, 0}};
  polf(4, ramp);
  zbuffer(FALSE);
  backbuffer(TRUE);
  viewport(0, W - 1, 0, H - 1);
  std::vector<uint32_t> z = depths();
  int worst = 0, wx = 0, wy = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      double want = zNear;
      if (x >= 10 && x < 50) want = zNear + (x - 10) / 40.0 * (zFar - zNear);
      if (x >= 50) want = zNear;  // outside the ramp: the clear depth
      int off = int(std::lround(std::fabs(double(z[size_t(y) * W + size_t(x)]) - want)));
      if (off > worst) {
        worst = off;
        wx = x;
        wy = y;
      }
    }
  EXPECT_LE(worst, 2) << "at " << wx << "," << wy;
  EXPECT_EQ(front()[0], 0xff336699u) << "no colour was written";
}

TEST_F(Depth, RectanglesAreTestedLikePolygons) {
  static const Coord nearQuad[4][3] = {{10, 10, 0.5f}, {30, 10, 0.5f}, {30, 30, 0.5f}, {10, 30, 0.5f}};
  zbuffer(TRUE);
  zfunction(ZF_LEQUAL);
  czclear(0, getgdesc(GD_ZMAX));
  cpack(0xff0000ff);
  polf(4, nearQuad);
  cpack(0xff00ff00);
  rectf(20, 20, 40, 40);  // at z 0: behind the quad
  EXPECT_EQ(at(25, 25), 0xff0000ffu) << "the rectangle behind stays hidden";
  EXPECT_EQ(at(35, 35), 0xff00ff00u);
  zfunction(ZF_GREATER);
  cpack(0xffff0000);
  rectf(0, 0, 15, 15);  // z 0 is not nearer than itself or the far clear
  zbuffer(FALSE);
  EXPECT_EQ(at(12, 12), 0xffff0000u) << "behind the quad, drawn under ZF_GREATER";
  EXPECT_EQ(at(5, 5), 0u) << "the clear depth is farther";
  std::vector<uint32_t> z = depths();
  EXPECT_NEAR(double(z[size_t(35) * W + 35]), 0x7fffff, 2) << "the rectangle wrote its depth";
}

// Colours drawn into the z planes are depths to the z-buffered drawing that follows, and
// depths drawn are what the planes read back.
TEST_F(Depth, OneStoreForTheZPlanes) {
  backbuffer(FALSE);
  zdraw(TRUE);
  cpack(0x00400000);  // a quarter of the depth range
  clear();
  zdraw(FALSE);
  backbuffer(TRUE);
  zbuffer(TRUE);
  zfunction(ZF_LESS);
  static const Coord quad[4][3] = {{0, 0, 0}, {63, 0, 0}, {63, 47, 0}, {0, 47, 0}};
  Coord nearer[4][3], farther[4][3];
  for (int i = 0; i < 4; ++i) {
    for (int k = 0; k < 3; ++k) nearer[i][k] = farther[i][k] = quad[i][k];
    nearer[i][0] = i == 1 || i == 2 ? 31 : 0;
    farther[i][0] = i == 1 || i == 2 ? 63 : 32;
    nearer[i][2] = 0.8f;   // depth 0.1 of the range
    farther[i][2] = 0.2f;  // depth 0.4
  }
  cpack(0xff0000ff);
  polf(4, nearer);
  polf(4, farther);
  zbuffer(FALSE);
  EXPECT_EQ(at(10, 10), 0xff0000ffu);
  EXPECT_EQ(at(50, 10), 0u) << "behind the depth drawn as colour";
  std::vector<uint32_t> z = depths();
  EXPECT_NEAR(double(z[size_t(10) * W + 10]), 0.1 * 0xffffff, 2);
  EXPECT_EQ(z[size_t(10) * W + 50], 0x400000u);
}

// Reads of the z store while the depths are the newer view give what they gave once the
// colour view was brought up to date: 32-bit frame memory of the whole screen and of a
// rectangle reaching beyond it, packed values through a shift, and the raw plane. The reads
// leave the colour view stale; bringing it up to date afterwards, and writing it, still work.
TEST_F(Depth, ReadsOfNewerDepthsEqualTheUpdatedColourView) {
  // Depths spread over all 24 bits: a sloped quadrilateral over a clear to a depth whose
  // three bytes differ.
  zbuffer(TRUE);
  czclear(0, 0x123456);
  zfunction(ZF_ALWAYS);
  static const Coord slope[4][3] = {{3, 2, -0.9f}, {60, 5, 0.7f}, {58, 44, 0.95f}, {6, 40, -0.2f}};
  cpack(0xff00ff00);
  polf(4, slope);
  zbuffer(FALSE);
  using irisgl::detail::Screen;
  using irisgl::detail::screen;
  ASSERT_EQ(screen().zNewer, Screen::ZStore::Depth);
  struct Reads {
    std::vector<uint32_t> whole, beyond, shifted, plane;
  };
  const auto read = [] {
    Reads r;
    r.whole = depths();
    readsource(SRC_ZBUFFER);
    // 20 x 12 pixels from (50, 40): the parts beyond the screen read 0.
    r.beyond.assign(20 * 12, 0xdeadbeef);
    lrectread(50, 40, 69, 51, r.beyond.data());
    pixmode(PM_SHIFT, 4);
    r.shifted.assign(size_t(W) * 9, 0xdeadbeef);
    lrectread(0, 17, W - 1, 25, r.shifted.data());
    pixmode(PM_SHIFT, 0);
    readsource(SRC_AUTO);
    r.plane.assign(size_t(W) * H, 0xdeadbeef);
    irisgl::detail::readPacked(irisgl::detail::Plane::ZColour, 0, 0, W, H, r.plane.data());
    return r;
  };
  const Reads direct = read();
  EXPECT_EQ(screen().zNewer, Screen::ZStore::Depth) << "the colour view is left as it was";
  irisgl::detail::useZColour(false);
  ASSERT_EQ(screen().zNewer, Screen::ZStore::Both);
  const Reads converted = read();
  EXPECT_EQ(direct.whole, converted.whole);
  EXPECT_EQ(direct.beyond, converted.beyond);
  EXPECT_EQ(direct.shifted, converted.shifted);
  EXPECT_EQ(direct.plane, converted.plane);
  // The fixture reaches different depths, and the ends of the rectangle beyond the screen.
  EXPECT_EQ(direct.whole[0], 0x123456u);
  EXPECT_NE(direct.whole[size_t(20) * W + 30], direct.whole[size_t(20) * W + 10]);
  EXPECT_EQ(direct.beyond[19], 0u);
  EXPECT_EQ(direct.plane[0], 0x123456u) << "the depth, alpha 0";

  // Stale again after a depth write, then written as colours over part of the screen: the
  // rest still shows the depths.
  zbuffer(TRUE);
  zfunction(ZF_ALWAYS);
  polf(4, slope);
  zbuffer(FALSE);
  const std::vector<uint32_t> before = depths();
  backbuffer(FALSE);
  zdraw(TRUE);
  cpack(0x00400000);
  rectfi(0, 0, 9, 9);
  zdraw(FALSE);
  backbuffer(TRUE);
  const std::vector<uint32_t> after = depths();
  EXPECT_EQ(after[0], 0x400000u);
  EXPECT_EQ(after[size_t(20) * W + 30], before[size_t(20) * W + 30]);
  EXPECT_EQ(after[size_t(H - 1) * W + W - 1], before[size_t(H - 1) * W + W - 1]);
}

// The z store written as colours: a quarter of the depth range.
void writeColours() {
  backbuffer(FALSE);
  zdraw(TRUE);
  cpack(0x00400000);
  clear();
  zdraw(FALSE);
  backbuffer(TRUE);
}

// A z clear inside a screen mask, whichever view of the store was written last: inside the
// mask both views hold the far depth, outside both keep what was written.
TEST_F(Depth, MaskedClearKeepsTheRestInBothViews) {
  const uint32_t written = 0x400000;  // a quarter of the depth range
  static const Coord plane[4][3] = {{0, 0, 0.5f}, {63, 0, 0.5f}, {63, 47, 0.5f}, {0, 47, 0.5f}};
  struct Case {
    const char* name;
    void (*write)();
  } cases[] = {
      {"depths drawn last", [] {
         // z 0.5 under the pixel-centred projection (near 1, far -1) is a quarter of the range
         zbuffer(TRUE);
         zfunction(ZF_ALWAYS);
         backbuffer(FALSE);
         polf(4, plane);
         backbuffer(TRUE);
         zbuffer(FALSE);
       }},
      {"colours drawn last", writeColours},
      {"both up to date", [] {
         writeColours();
         depths();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    czclear(0, 0);
    c.write();
    scrmask(0, 31, 0, H - 1);
    zclear();
    scrmask(0, W - 1, 0, H - 1);
    std::vector<uint32_t> z = depths();
    EXPECT_EQ(z[size_t(10) * W + 10], 0xffffffu) << "cleared inside the mask";
    EXPECT_NEAR(double(z[size_t(10) * W + 50]), double(written), 2) << "kept outside";
    // The depth view: a plane at half the range shows only where the clear reached.
    static const Coord half[4][3] = {{0, 0, 0}, {63, 0, 0}, {63, 47, 0}, {0, 47, 0}};
    cpack(0);
    clear();
    c.write();
    scrmask(0, 31, 0, H - 1);
    zclear();
    scrmask(0, W - 1, 0, H - 1);
    zfunction(ZF_LESS);
    zbuffer(TRUE);
    cpack(0xff00ff00);
    polf(4, half);
    zbuffer(FALSE);
    EXPECT_EQ(at(10, 10), 0xff00ff00u) << "drawn where the clear reached";
    EXPECT_EQ(at(50, 10), 0u) << "hidden behind the kept depth";
  }
}

// Intersecting quads in perspective under a narrowed depth range: colours and depths equal
// those of plain OpenGL.
TEST_F(Depth, SceneEqualsPlainOpenGl) {
  using namespace depth_scene;
  const int32_t zNear = kNear, zFar = kFar;
  drawDepthScene();
  std::vector<uint32_t> colour = front(), z = depths();
  LayerMatrices m = layerMatrices();
  ReferencePicture ref = drawReference(W, H, [&](const irisgl::detail::GlApi& g) {
    g.glClearColor(0, 0, 0, 1);
    g.glClear(GL_COLOR_BUFFER_BIT);
    loadLayerMatrices(g, m);
    g.glEnable(GL_DEPTH_TEST);
    g.glDepthFunc(GL_LEQUAL);
    g.glDepthRange(double(zNear) / 0xffffff, double(zFar) / 0xffffff);
    for (const Quad& q : kQuads) {
      g.glColor4ub(GLubyte(q.colour), GLubyte(q.colour >> 8), GLubyte(q.colour >> 16), 255);
      g.glBegin(GL_POLYGON);
      for (const auto& v : q.v) g.glVertex3f(v[0], v[1], v[2]);
      g.glEnd();
    }
  });
  EXPECT_EQ(compareColour(colour, ref.colour).most, 0);
  size_t differ = 0, first = 0;
  for (size_t i = 0; i < z.size(); ++i)
    if (z[i] != ref.depth[i] && differ++ == 0) first = i;
  EXPECT_EQ(differ, 0u) << "first at " << first % W << "," << first / W << ": " << z[first]
                        << " for " << ref.depth[first];
  size_t near = 0;
  for (uint32_t v : z) near += v < uint32_t(zFar);
  EXPECT_GT(near, size_t(W * H / 4)) << "the quads cover the window";
}

}  // namespace
