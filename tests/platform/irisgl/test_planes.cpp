// Overlay and pop-up planes composed over the front buffer with their colour maps, XOR and
// write masks in the pop-up planes, cursor glyphs at the pointer, screenshots and inquiries.
#include <png.h>

#include <cstdio>
#include <string>

#include "tests/platform/irisgl/screen_fixture.h"

namespace {

class Planes : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    cpack(0xff102030);
    clear();
    for (int mode : {OVERDRAW, PUPDRAW}) {
      drawmode(mode);
      mapcolor(1, 255, 0, 0);
      mapcolor(2, 0, 255, 0);
      mapcolor(3, 0, 0, 255);
      color(0);
      clear();
    }
    drawmode(NORMALDRAW);
  }
};

TEST_F(Planes, PopUpOverOverlayOverFront) {
  drawmode(OVERDRAW);
  color(2);
  rectf(0, 0, 19, 19);
  drawmode(PUPDRAW);
  color(1);
  rectf(10, 10, 29, 29);
  drawmode(NORMALDRAW);
  EXPECT_EQ(shown(5, 5), 0xff00ff00u);    // overlay
  EXPECT_EQ(shown(15, 15), 0xff0000ffu);  // pop-up wins
  EXPECT_EQ(shown(25, 25), 0xff0000ffu);
  EXPECT_EQ(shown(40, 40), 0xff102030u);  // index 0 is transparent
  EXPECT_EQ(at(15, 15), 0xff102030u);     // the front buffer is untouched
  // Clearing the pop-up planes to 0 shows what lies below again.
  drawmode(PUPDRAW);
  color(0);
  clear();
  drawmode(NORMALDRAW);
  EXPECT_EQ(shown(15, 15), 0xff00ff00u);
}

TEST_F(Planes, XorAndWriteMaskInThePopUpPlanes) {
  drawmode(PUPDRAW);
  logicop(LO_XOR);
  color(3);
  rectf(0, 0, 9, 9);
  color(1);
  rectf(5, 5, 14, 14);
  EXPECT_EQ(shown(2, 2), 0xffff0000u);    // 3
  EXPECT_EQ(shown(7, 7), 0xff00ff00u);    // 3 ^ 1 = 2
  EXPECT_EQ(shown(12, 12), 0xff0000ffu);  // 1
  // Drawing the same again takes it away (a rubber band).
  rectf(5, 5, 14, 14);
  EXPECT_EQ(shown(7, 7), 0xffff0000u);
  EXPECT_EQ(shown(12, 12), 0xff102030u);
  // A write mask of bit 1 only: 3 written over 1 gives 3, over 0 gives 2.
  logicop(LO_SRC);
  color(1);
  rectf(20, 0, 29, 9);
  writemask(2);
  color(3);
  rectf(20, 0, 39, 9);
  writemask(0xffff);
  drawmode(NORMALDRAW);
  EXPECT_EQ(shown(25, 5), 0xffff0000u);
  EXPECT_EQ(shown(35, 5), 0xff00ff00u);
  uint8_t index[2];
  irisgl::detail::readPlane(irisgl::detail::Plane::Pup, 25, 5, 2, 1, index);
  EXPECT_EQ(index[0], 3);
}

TEST_F(Planes, IndicesKeepOnlyThePlanesBits) {
  struct Case {
    int32_t mode;
    irisgl::detail::Plane plane;
    Colorindex colour;
    uint8_t stored;
  } cases[] = {
      {OVERDRAW, irisgl::detail::Plane::Overlay, 5, 1},
      {OVERDRAW, irisgl::detail::Plane::Overlay, 0x1fe, 2},
      {PUPDRAW, irisgl::detail::Plane::Pup, 7, 3},
      {PUPDRAW, irisgl::detail::Plane::Pup, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", index " << c.colour);
    drawmode(c.mode);
    color(0);
    clear();
    color(c.colour);
    rectf(0, 0, 9, 9);
    // A pixel rectangle's index (the red byte) is cut to the plane's bits as well.
    uint32_t row[4];
    for (uint32_t& v : row) px::store32(reinterpret_cast<uint8_t*>(&v), c.colour & 0xff);
    lrectwrite(20, 0, 23, 0, row);
    drawmode(NORMALDRAW);
    uint8_t index[2];
    irisgl::detail::readPlane(c.plane, 5, 5, 1, 1, &index[0]);
    irisgl::detail::readPlane(c.plane, 21, 0, 1, 1, &index[1]);
    EXPECT_EQ(index[0], c.stored) << "drawn";
    EXPECT_EQ(index[1], c.stored) << "written";
    EXPECT_EQ(shown(5, 5), c.stored ? irisgl::detail::mapColour(c.mode, c.stored) : 0xff102030u);
    drawmode(c.mode);
    color(0);
    clear();
    drawmode(NORMALDRAW);
  }
}

TEST_F(Planes, WriteMaskOfTheNormalPlanesOfAColourMapWindow) {
  cmode();
  gconfig();
  const uint32_t colours[4] = {0xff000011, 0xff002200, 0xff330000, 0xff444444};
  for (int i = 0; i < 4; ++i)
    mapcolor(Colorindex(8 + i), short(colours[i] & 0xff), short((colours[i] >> 8) & 0xff),
             short((colours[i] >> 16) & 0xff));
  color(8);
  clear();
  color(9);
  rectf(0, 0, 9, 9);
  // Bit 1 only: 11 written over 9 gives 11, over 8 gives 10.
  writemask(2);
  color(11);
  rectf(0, 0, 19, 9);
  EXPECT_EQ(at(5, 5), colours[3]);
  EXPECT_EQ(at(15, 5), colours[2]);
  EXPECT_EQ(at(25, 5), colours[0]) << "outside the rectangle";
  writemask(0);
  color(9);
  clear();
  EXPECT_EQ(at(25, 5), colours[0]) << "a mask of no planes writes nothing";
  writemask(0xfff);
  clear();
  EXPECT_EQ(at(25, 5), colours[1]);
  RGBmode();
  gconfig();
}

// Drawing modes without planes of their own to draw into (the underlay and the cursor's)
// write nothing, whatever the call.
TEST_F(Planes, DrawingInModesWithoutDrawingPlanesWritesNothing) {
  cpack(0xff102030);
  clear();
  for (int32_t mode : {UNDERDRAW, CURSORDRAW}) {
    SCOPED_TRACE(mode);
    drawmode(mode);
    color(1);
    clear();
    rectf(2, 2, 20, 20);
    const float v[4][2] = {{30, 2}, {40, 2}, {40, 12}, {30, 12}};
    bgnpolygon();
    for (const auto& p : v) v2f(p);
    endpolygon();
    drawmode(NORMALDRAW);
    for (auto [x, y] : {std::pair{0, 0}, {10, 10}, {35, 7}, {W - 1, H - 1}})
      EXPECT_EQ(at(x, y), 0xff102030u) << x << ", " << y;
  }
}

TEST_F(Planes, CursorGlyphAtThePointer) {
  // A 32 x 32 two-plane glyph: plane 1 the bottom row, plane 2 the leftmost column.
  unsigned short glyph[128] = {};
  glyph[0] = glyph[1] = 0xffff;  // plane 1, row 0
  for (int r = 0; r < 32; ++r) glyph[64 + 2 * r] |= 0x8000;
  curstype(C32X2);
  defcursor(1, glyph);
  curorigin(1, 0, 0);
  drawmode(CURSORDRAW);
  mapcolor(1, 255, 255, 0);
  mapcolor(2, 0, 255, 255);
  mapcolor(3, 255, 0, 255);
  drawmode(NORMALDRAW);
  setcursor(1, 0, 0);
  setvaluator(MOUSEX, 10, 0, W - 1);
  setvaluator(MOUSEY, 5, 0, H - 1);
  EXPECT_EQ(shown(10, 5), 0xffff00ffu);  // both planes
  EXPECT_EQ(shown(20, 5), 0xff00ffffu);  // plane 1
  EXPECT_EQ(shown(10, 20), 0xffffff00u);  // plane 2
  EXPECT_EQ(shown(20, 20), 0xff102030u);
  cursoff();
  EXPECT_EQ(shown(10, 5), 0xff102030u);
  curson();
  setcursor(0, 0, 0);  // the window system's pointer is not drawn
  EXPECT_EQ(shown(10, 5), 0xff102030u);
}

TEST_F(Planes, ScreenshotIsWhatTheScreenShows) {
  cpack(0xff0000ff);
  rectf(0, 0, 3, 3);
  drawmode(PUPDRAW);
  color(2);
  rectf(60, 40, 63, 47);
  drawmode(NORMALDRAW);
  std::string path = std::string(ZELKO_TEST_TMP) + "/shot.png";
  ASSERT_TRUE(irisgl::screenshot(path.c_str()));
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  image.format = PNG_FORMAT_RGB;
  EXPECT_EQ(image.width, unsigned(W));
  EXPECT_EQ(image.height, unsigned(H));
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  auto pngAt = [&](int x, int y) {  // PNG rows run top to bottom
    const uint8_t* p = &rgb[(size_t(H - 1 - y) * W + size_t(x)) * 3];
    return px::pack(p[0], p[1], p[2], 0xff);
  };
  EXPECT_EQ(pngAt(0, 0), 0xff0000ffu);
  EXPECT_EQ(pngAt(63, 47), 0xff00ff00u);
  EXPECT_EQ(pngAt(30, 20), 0xff102030u);
  EXPECT_FALSE(irisgl::screenshot((std::string(ZELKO_TEST_TMP) + "/no/such/dir/x.png").c_str()));
}

TEST_F(Planes, AccumulationSizeIsWhatGconfigTookIn) {
  EXPECT_EQ(getgconfig(GC_BITS_ACBUF), 0) << "a new window has no accumulation planes";
  struct Case {
    int32_t planes;
    bool configure;
    int32_t want;
  } cases[] = {
      {16, false, 0},  // asked for, not yet configured
      {16, true, 16},
      {0, true, 0},
      {32, true, 32},
      {-4, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.planes << (c.configure ? " with gconfig" : ""));
    acsize(c.planes);
    if (c.configure) gconfig();
    EXPECT_EQ(getgconfig(GC_BITS_ACBUF), c.want);
  }
}

TEST_F(Planes, AScreenSizeAskedForWithAWindowOpenComesWithTheNextWindow) {
  irisgl::setScreenSize(W / 2, H / 2);  // a window is open: kept for the next one
  EXPECT_EQ(getgdesc(GD_XPMAX), W);
  winclose(gid_);
  gid_ = winopen("next");
  ASSERT_GT(gid_, 0);
  EXPECT_EQ(getgdesc(GD_XPMAX), W / 2);
  EXPECT_EQ(getgdesc(GD_YPMAX), H / 2);
}

TEST_F(Planes, InquiriesAndRetraceCounter) {
  EXPECT_EQ(getgdesc(GD_XPMAX), W);
  EXPECT_EQ(getgdesc(GD_YPMAX), H);
  EXPECT_GE(getgdesc(GD_BITS_NORM_DBL_GREEN), 8);
  EXPECT_GT(getgdesc(GD_BITS_NORM_ZBUFFER), 0);
  EXPECT_EQ(getgdesc(GD_BITS_NORM_DBL_ALPHA), 8);
  EXPECT_EQ(getgdesc(GD_BITS_CURSOR), 2);
  char version[12];
  gversion(version);
  EXPECT_EQ(std::string(version), "GL4DVGX-5.0");
  EXPECT_STREQ(irisgl::backendName(), "osmesa");
  int32_t count = -1;
  glcompat(GLC_SET_VSYNC, 1000);
  glcompat(GLC_GET_VSYNC, reinterpret_cast<intptr_t>(&count));
  EXPECT_GE(count, 1000);
  EXPECT_LT(count, 1000 + 60);
  int32_t later = count;
  gsync();  // waits for the next retrace
  glcompat(GLC_GET_VSYNC, reinterpret_cast<intptr_t>(&later));
  EXPECT_GT(later, count);
}

}  // namespace
