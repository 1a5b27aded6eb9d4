// Graphics set-up on the off-screen screen: the window, the capability flags, the cleared
// screen, the menu fonts, the screen services, and the frame aspect ratio.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "base/error.h"
#include "shell/graphics.h"
#include "base/home.h"
#include "zevezazave/frameGeometry.h"
#include "shell/menu.h"
#include "tests/support/png.h"

namespace {

const uint32_t Background = px::pack(20, 30, 40);

// What a start-up of the test changes for the tests after it: the screen it opens (a screen of
// another size opens only once no window is left), the screen's and frame area's bounds and the
// pointer's range.
class StartedScreen {
 public:
  StartedScreen()
      : gid_(WindowGID), maxX_(GraphicsMaxX), maxY_(GraphicsMaxY), frame_{FrameBufferX, FrameBufferXX, FrameBufferY,
                                                                          FrameBufferYY} {}
  StartedScreen(const StartedScreen&) = delete;
  StartedScreen& operator=(const StartedScreen&) = delete;
  ~StartedScreen() {
    if (WindowGID > 0 && WindowGID != gid_) winclose(WindowGID);
    WindowGID = gid_, GraphicsMaxX = maxX_, GraphicsMaxY = maxY_;
    FrameBufferX = frame_[0], FrameBufferXX = frame_[1], FrameBufferY = frame_[2], FrameBufferYY = frame_[3];
    setvaluator(MOUSEX, 0, -32768, 32767);
    setvaluator(MOUSEY, 0, -32768, 32767);
  }

 private:
  int32_t gid_;
  decltype(GraphicsMaxX) maxX_;
  decltype(GraphicsMaxY) maxY_;
  decltype(FrameBufferX) frame_[4];
};

void prepare() {
  unsetenv("DISPLAY");
  GraphicsInitFlag = 0;  // as at start-up, whatever an earlier test left
  irisgl::setScreenSize(320, 240);
  MenuColors[0].Display = Background;
  GraphicsCalculateGamma();
}

uint32_t frontPixel(int x, int y) {
  uint32_t raw = 0;
  readsource(SRC_FRONT);
  pixmode(PM_SIZE, 32);
  lrectread(Screencoord(x), Screencoord(y), Screencoord(x), Screencoord(y), &raw);
  return px::load32(reinterpret_cast<uint8_t*>(&raw)) & 0xFFFFFF;
}

TEST(GraphicsInit, OpensTheScreenAndSetsTheFlags) {
  const StartedScreen screen;
  prepare();
  MenuFonts[0] = MenuFontEntry{"Sans", nullptr, 14, 14, 0};
  MenuFonts[3] = MenuFontEntry{"Mono-Bold", nullptr, 20, 24, 0};
  GraphicsInit();
  EXPECT_EQ(GraphicsInitFlag, 1);
  EXPECT_EQ(GraphicsMaxX, 319);
  EXPECT_EQ(GraphicsMaxY, 239);
  EXPECT_EQ(MenuFrameCenterX, 160);
  EXPECT_GE(GraphicsVersion, 3);
  EXPECT_LE(GraphicsVersion, 5);
  EXPECT_EQ(GraphicsZoom, 1);
  EXPECT_EQ(GraphicsRGB, 1);
  EXPECT_EQ(GraphicsRead24, 1);
  EXPECT_GT(GraphicsAlpha, 0);
  EXPECT_EQ(GraphicsMultiSamples, 0);
  EXPECT_NE(WindowGID, 0);

  ASSERT_NE(MenuFonts[0].Handle, nullptr);
  ASSERT_NE(MenuFonts[3].Handle, nullptr);
  EXPECT_EQ(MenuFonts[1].Handle, nullptr);
  EXPECT_GT(MenuFonts[3].Height, MenuFonts[0].Height);
  fmfontinfo info;
  fmgetfontinfo(static_cast<fmfonthandle>(MenuFonts[0].Handle), &info);
  EXPECT_EQ(MenuFonts[0].Height, info.height);

  // Both buffers were cleared to menu colour 0; drawing goes to the back buffer only.
  EXPECT_EQ(frontPixel(0, 0), Background);
  EXPECT_EQ(frontPixel(319, 239), Background);
  cpack(0x00FFFFFF);
  rectfi(10, 10, 20, 20);
  EXPECT_EQ(frontPixel(15, 15), Background);
  swapbuffers();
  EXPECT_EQ(frontPixel(15, 15), 0x00FFFFFFu);
  EXPECT_EQ(frontPixel(9, 15), Background);
  EXPECT_EQ(frontPixel(21, 15), Background);

  // Picking over the whole screen with the screen's 1 x 1 pick size.
  setvaluator(MOUSEX, 100, 0, 319);
  setvaluator(MOUSEY, 50, 0, 239);
  short buffer[100];
  GraphicsPick(buffer, 100);
  initnames();
  loadname(4), rectfi(90, 40, 110, 60);
  loadname(5), rectfi(101, 40, 110, 60);
  loadname(6), rectfi(95, 45, 100, 50);
  EXPECT_EQ(endpick(buffer), 2);
  EXPECT_EQ(buffer[1], 4);
  EXPECT_EQ(buffer[3], 6);
  GraphicsScreen();

  GraphicsUnInit();
  EXPECT_EQ(GraphicsInitFlag, 0);
}

TEST(GraphicsInit, PlaneColoursPatternsAndQueuedDevices) {
  const StartedScreen screen;
  prepare();
  GraphicsGammaRampInverseR[1] = 11;
  GraphicsGammaRampInverseG[1] = 22;
  GraphicsGammaRampInverseB[1] = 33;
  GraphicsInit();
  struct Colour {
    int32_t mode;
    Colorindex index;
    short r, g, b;
  } colours[] = {
      {OVERDRAW, 0, 0, 0, 0},   {OVERDRAW, 1, 255, 0, 0},  {OVERDRAW, 2, 0, 255, 0},
      {OVERDRAW, 3, 0, 0, 255}, {PUPDRAW, 0, 0, 0, 0},     {PUPDRAW, 1, 255, 0, 0},
      {PUPDRAW, 2, 0, 255, 0},  {PUPDRAW, 3, 0, 0, 255},   {CURSORDRAW, 0, 0, 0, 0},
      {CURSORDRAW, 1, 0, 0, 0}, {CURSORDRAW, 2, 11, 22, 33},
  };
  for (const auto& c : colours) {
    drawmode(c.mode);
    short r = -1, g = -1, b = -1;
    getmcolor(c.index, &r, &g, &b);
    EXPECT_EQ(r, c.r) << "plane " << c.mode << " colour " << c.index;
    EXPECT_EQ(g, c.g) << "plane " << c.mode << " colour " << c.index;
    EXPECT_EQ(b, c.b) << "plane " << c.mode << " colour " << c.index;
  }
  drawmode(NORMALDRAW);

  // Patterns 1 to 3 over the bottom left 2 x 2 pixels: the checkerboard, then the field
  // patterns whose first (bottom) row is set, or clear.
  struct Pattern {
    short n;
    bool set[2][2];  // [row][column]
  } patterns[] = {
      {1, {{false, true}, {true, false}}},
      {2, {{true, true}, {false, false}}},
      {3, {{false, false}, {true, true}}},
  };
  readsource(SRC_BACK);
  for (const auto& p : patterns) {
    cpack(Background);
    clear();
    setpattern(p.n);
    cpack(0x00FFFFFF);
    rectfi(0, 0, 15, 15);
    setpattern(0);
    uint32_t raw[4];
    pixmode(PM_SIZE, 32);
    lrectread(0, 0, 1, 1, raw);
    for (int i = 0; i < 4; ++i) {
      bool on = (px::load32(reinterpret_cast<uint8_t*>(&raw[i])) & 0xFFFFFF) == 0x00FFFFFF;
      EXPECT_EQ(on, p.set[i / 2][i % 2]) << "pattern " << p.n << " pixel " << i % 2 << "," << i / 2;
    }
  }

  // The queued devices, and one that is not.
  const Device queued[] = {534, 513, 536, 528, 542, 161, 146, 147, 148, 149, 150, 151,
                           154, 155, 163, 165, 162, 164, 73,  80,  81,  74,  158, 103,
                           102, 101, 64,  63,  70,  68,  9,   62,  61,  24,  27,  25};
  for (Device d : queued) EXPECT_EQ(isqueued(d), 1) << d;
  EXPECT_EQ(isqueued(ESCKEY), 0);
  EXPECT_EQ(qtest(), 0) << "the queue is emptied";
  GraphicsUnInit();
}

// Packed colours of a screenshot, bottom row first.
std::vector<uint32_t> shownScreen(const char* path) {
  std::vector<uint32_t> out;
  if (!irisgl::screenshot(path)) return out;
  return ReadPngPacked(path);
}

TEST(GraphicsInit, OverlayBoxesAndBlanking) {
  const StartedScreen screen;
  prepare();
  GraphicsInit();
  std::string shot = std::string(ZELKO_TEST_TMP) + "/blank.png";
  GraphicsOverlayBox(1, 10, 10, 50, 40);
  auto s = shownScreen(shot.c_str());
  ASSERT_EQ(s.size(), size_t(320 * 240));
  EXPECT_EQ(s[30 * 320 + 10], px::pack(255, 0, 0)) << "the box's left edge in pop-up colour 1";
  EXPECT_EQ(s[40 * 320 + 30], px::pack(255, 0, 0));
  EXPECT_EQ(s[30 * 320 + 30], Background) << "only the outline is drawn";
  EXPECT_EQ(getdrawmode(), NORMALDRAW);

  // Blanking the frame area switches to single buffering and back.
  FrameBufferX = 100, FrameBufferXX = 199, FrameBufferY = 80, FrameBufferYY = 159;
  cpack(0x00FFFFFF);
  frontbuffer(TRUE);
  clear();
  GraphicsKnownState();
  GraphicsBlankFrame();
  EXPECT_EQ(getdisplaymode(), DMRGB);
  // The overlay planes cover the frame area in their colour 1, which keeps its red on a
  // screen with enough colour bits (GraphicsBlankFrameInit remaps it only without them).
  s = shownScreen(shot.c_str());
  EXPECT_EQ(s[120 * 320 + 150], px::pack(255, 0, 0));
  EXPECT_EQ(s[120 * 320 + 50], 0x00FFFFFFu) << "outside the frame area";
  GraphicsUnBlankFrame();
  EXPECT_EQ(getdisplaymode(), DMRGBDOUBLE);
  s = shownScreen(shot.c_str());
  EXPECT_EQ(s[120 * 320 + 150], Background);
}

TEST(GraphicsInit, DebugModePrintsTheFrameBuffer) {
  const StartedScreen screen;
  prepare();
  Debug = 1;
  testing::internal::CaptureStdout();
  GraphicsInit();
  std::string out = testing::internal::GetCapturedStdout();
  Debug = 0;
  // The probe and the final configuration, each with the configured bits.
  char head[120];
  std::snprintf(head, sizeof head, "FRAMEBUFFER: RBG %d A %d Z %d RGB Samples 0 Z Samples 0 Acc ",
                getgconfig(GC_BITS_RED), getgconfig(GC_BITS_ALPHA), getgconfig(GC_BITS_ZBUFFER));
  size_t second = out.find('\n') + 1;
  EXPECT_EQ(out.rfind(head, 0), 0u) << out;
  EXPECT_NE(out.find(" Buffers 0\n"), std::string::npos) << out;
  EXPECT_EQ(out.compare(second, std::string::npos,
                        head + std::to_string(getgconfig(GC_BITS_ACBUF)) + "\n"),
            0)
      << out;
  EXPECT_EQ(out.find("MULTISAMPLE"), std::string::npos);
}

TEST(GraphicsInit, UnknownMenuFontEndsTheProgram) {
  const StartedScreen screen;
  prepare();
  const MenuFontEntry font = MenuFonts[2];
  MenuFonts[2] = MenuFontEntry{"NoSuchFace", nullptr, 14, 14, 0};
  try {
    GraphicsInit();
    ADD_FAILURE() << "no error";
  } catch (const ErrorUnwind& e) {
    EXPECT_TRUE(e.fatal);
    EXPECT_NE(std::string(ERROR_Buffer).find("NoSuchFace"), std::string::npos) << ERROR_Buffer;
  }
  EXPECT_EQ(GraphicsInitFlag, 0);
  MenuFonts[2] = font;  // a later start-up would end on the unknown face
}

TEST(GraphicsInit, PixelAspectRatioAndServices) {
  struct Case {
    int w, h;
    float screen, want;
  } cases[] = {{720, 486, 4.0f / 3, 0.9f},
               {720, 576, 4.0f / 3, 16.0f / 15},
               {2048, 1556, 1.316f, 1.0f}};
  for (const auto& c : cases) {
    FrameWidth = int16_t(c.w);
    FrameHeight = int16_t(c.h);
    GraphicsScreenAspectRatio = c.screen;
    GraphicsValuesInit();
    EXPECT_NEAR(GraphicsPixelAspectRatio, c.want, 1e-3) << c.w << "x" << c.h;
  }
  EXPECT_EQ(GraphicsMSandTexture(), 0);
  // Without granted samples multisampling is never switched.
  int32_t acbuf = GraphicsAcbuf, alpha = GraphicsAlpha;
  GraphicsMultiSampleEnable = 1;
  GraphicsMultiSample(1);
  GraphicsMultiSample(0);
  EXPECT_EQ(GraphicsAcbuf, acbuf);
  EXPECT_EQ(GraphicsAlpha, alpha);
}

}  // namespace
