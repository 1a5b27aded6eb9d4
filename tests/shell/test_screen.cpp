// Start and blank screens on a small off-screen screen: the title picture centred on the
// frame area through the inverse gamma ramps (a screenshot compared with a golden picture),
// pictures that are not shown, and the choice of backgrounds.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/bytes/bigendian.h"
#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "base/eval.h"
#include "shell/graphics.h"
#include "shell/neighbours.h"
#include "base/home.h"
#include "shell/menu.h"
#include "shell/screen.h"
#include "tests/support/png.h"
#include "tests/support/resident_memory.h"

namespace {

// A desktop of the test's own, reached through the shell's hooks: whether reels are shown,
// and the reels it draws (all, or the changed).
int32_t ReelsShown = 0;
int ReelsDrawnAll = 0;
int32_t ReelReDraw = 0;
void wireDesktop() {
  ShellNeighbours.ReelReDraw = &ReelReDraw;
  ShellNeighbours.ReelsVisible = [] { return ReelsShown; };
  ShellNeighbours.ReelDisplayAll = [] {
    ++ReelsDrawnAll;
    cpack(0x000000FF);
    rectfi(2, 2, 9, 9);
  };
  ShellNeighbours.ReelRedrawChanged = [] {
    cpack(0x0000FF00);
    rectfi(20, 2, 29, 9);
  };
}
const bool DesktopWired = (wireDesktop(), true);

// Each test has its own installation directory: the tests of this file may run at once.
std::string Tmp;
const std::string Golden = std::string(ZELKO_SOURCE_DIR) + "/tests/shell/data/title_screen.png";
constexpr int W = 64, H = 48;
const uint32_t Background = px::pack(40, 60, 90);

// A verbatim SGI picture of `channels` channels whose values depend on place and channel;
// `cut` bytes are left off the end.
void writeTitle(int w, int h, int channels, size_t cut = 0) {
  std::vector<uint8_t> f(512, 0);
  be::put16(f.data(), 474);
  f[3] = 1;
  be::put16(&f[4], channels == 1 ? 2 : 3);
  be::put16(&f[6], uint16_t(w));
  be::put16(&f[8], uint16_t(h));
  be::put16(&f[10], uint16_t(channels));
  be::put32(&f[16], 255);
  for (int c = 0; c < channels; ++c)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        f.push_back(uint8_t(c == 0 ? 12 * x : c == 1 ? 25 * y : 255 - 9 * x));
  f.resize(f.size() - cut);
  mkdir((Tmp + "/bin").c_str(), 0755);
  mkdir((Tmp + "/bin/res").c_str(), 0755);
  std::ofstream(Tmp + "/bin/res/title", std::ios::binary)
      .write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
}

class Screens : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    unsetenv("DISPLAY");
    irisgl::setScreenSize(W, H);
    prefposition(0, W - 1, 0, H - 1);
    noborder();
    gid_ = winopen("screens");
    RGBmode();
    doublebuffer();
    gconfig();
  }
  // A screen of another size opens for a later suite only once no window is left.
  static void TearDownTestSuite() { winclose(gid_); }
  static inline int32_t gid_ = 0;
  void SetUp() override {
    Tmp = std::string(ZELKO_TEST_TMP) + "/" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    mkdir(Tmp.c_str(), 0755);
    std::snprintf(BaseDirectory, sizeof BaseDirectory, "%s", Tmp.c_str());
    std::remove((Tmp + "/bin/res/title").c_str());
    GraphicsMaxX = W - 1;
    GraphicsMaxY = H - 1;
    GraphicsRGB = 1;
    MenuFrameCenterX = W / 2;
    MenuFrameCenterY = H / 2;
    MenuColors[0].Display = Background;
    std::snprintf(LutFileName, sizeof LutFileName, "2.2");
    GraphicsGamma = 2.2f;
    GraphicsCalculateGamma();
    GraphicsScreen();
    GraphicsKnownState();
  }
  // The back buffer as packed colours.
  static std::vector<uint32_t> back() {
    std::vector<uint32_t> raw(W * H), packed(W * H);
    readsource(SRC_BACK);
    pixmode(PM_SIZE, 32);
    lrectread(0, 0, W - 1, H - 1, raw.data());
    for (int i = 0; i < W * H; ++i)
      packed[i] = px::load32(reinterpret_cast<uint8_t*>(&raw[i])) & 0xFFFFFF;
    return packed;
  }
  static int notBackground(const std::vector<uint32_t>& p) {
    int n = 0;
    for (uint32_t v : p) n += v != Background;
    return n;
  }
};

bool readPng(const std::string& path, std::vector<uint8_t>& rgba, int& w, int& h) {
  return ReadPngRgba(path, &rgba, &w, &h);
}

TEST_F(Screens, TitleScreenMatchesTheGoldenPicture) {
  writeTitle(20, 10, 3);
  DisplayScreen(1);
  // The picture's lower left corner is (32 - 10, 24 - 5); its pixels pass through the
  // inverse gamma ramps.
  auto p = back();
  EXPECT_EQ(p[19 * W + 22], px::pack(0, 0, uint8_t(GraphicsGammaRampInverseB[255])));
  EXPECT_EQ(p[(19 + 9) * W + 22 + 19],
            px::pack(uint8_t(GraphicsGammaRampInverseR[228]),
                     uint8_t(GraphicsGammaRampInverseG[225]),
                     uint8_t(GraphicsGammaRampInverseB[255 - 171])));
  EXPECT_EQ(p[18 * W + 22], Background);
  EXPECT_EQ(notBackground(p), 20 * 10);

  swapbuffers();
  std::string shot = Tmp + "/title_screen.png";
  ASSERT_TRUE(irisgl::screenshot(shot.c_str()));
  if (getenv("ZELKO_UPDATE_GOLDEN")) {
    std::ifstream src(shot, std::ios::binary);
    std::ofstream(Golden, std::ios::binary) << src.rdbuf();
  }
  std::vector<uint8_t> got, want;
  int gw, gh, ww, wh;
  ASSERT_TRUE(readPng(shot, got, gw, gh));
  ASSERT_TRUE(readPng(Golden, want, ww, wh)) << "no golden picture " << Golden;
  ASSERT_EQ(gw, ww);
  ASSERT_EQ(gh, wh);
  EXPECT_TRUE(got == want) << "the screenshot differs from " << Golden;
}

TEST_F(Screens, WithoutRgbBitsTheTitleIsDrawnThroughTheZBuffer) {
  writeTitle(20, 10, 3);
  DisplayScreen(1);
  auto direct = back();
  GraphicsRGB = 0;
  cpack(0x00FFFFFF);
  clear();
  DisplayScreen(1);
  EXPECT_TRUE(back() == direct);
  GraphicsRGB = 1;
}

TEST_F(Screens, PicturesThatAreNotShown) {
  struct Case {
    const char* name;
    int channels;
    size_t cut;
    bool present;
  } cases[] = {
      {"missing", 3, 0, false},
      {"one channel", 1, 0, true},
      {"four channels", 4, 0, true},
      {"three channels, short file", 3, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove((Tmp + "/bin/res/title").c_str());
    if (c.present) writeTitle(20, 10, c.channels, c.cut);
    cpack(0x00FFFFFF);
    clear();
    DisplayScreen(1);
    EXPECT_EQ(notBackground(back()), 0);
  }
}

// What the title costs and shows follows the screen: a picture larger than the screen shows
// its middle, and a small file whose header claims a huge picture takes no memory for it.
TEST_F(Screens, TitleBeyondTheScreen) {
  // 100 x 80 on the 64 x 48 screen: its lower left corner is (32 - 50, 24 - 40).
  writeTitle(100, 80, 3);
  DisplayScreen(1);
  auto p = back();
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const int tx = x + 18, ty = y + 16;
      ASSERT_EQ(p[y * W + x], px::pack(uint8_t(GraphicsGammaRampInverseR[uint8_t(12 * tx)]),
                                       uint8_t(GraphicsGammaRampInverseG[uint8_t(25 * ty)]),
                                       uint8_t(GraphicsGammaRampInverseB[uint8_t(255 - 9 * tx)])))
          << x << "," << y;
    }

  // 65535 x 1024 pixels of three RLE channels (256 MB packed) in a file of 25 KB: its row
  // tables point at no data.
  const uint16_t w = 65535, h = 1024;
  std::vector<uint8_t> f(512 + 8 * size_t(h) * 3, 0);
  be::put16(f.data(), 474);
  f[2] = 1;
  f[3] = 1;
  be::put16(&f[4], 3);
  be::put16(&f[6], w);
  be::put16(&f[8], h);
  be::put16(&f[10], 3);
  std::ofstream(Tmp + "/bin/res/title", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
  cpack(0x00FFFFFF);
  clear();
  const size_t before = test_support::ResidentBytes();
  DisplayScreen(1);
  const size_t after = test_support::ResidentBytes();
  EXPECT_LT(after, before + (32u << 20)) << "resident before " << before << ", after " << after;
  EXPECT_EQ(notBackground(back()), 0);
}

TEST_F(Screens, BackgroundsStayChosen) {
  writeTitle(20, 10, 3);
  DisplayScreen(2);
  EXPECT_EQ(DisplayCurrent, 2);
  EXPECT_EQ(notBackground(back()), 0);
  cpack(0x00FFFFFF);
  clear();
  DisplayScreen(0);  // repeats the blank background
  EXPECT_EQ(DisplayCurrent, 2);
  EXPECT_EQ(notBackground(back()), 0);
  DisplayScreen(1);
  EXPECT_EQ(notBackground(back()), 200);
  DisplayScreen(3);  // no reel visible: the blank background
  EXPECT_EQ(notBackground(back()), 0);
  EXPECT_STREQ(DisplayList[3].Name, "Reels");
  EXPECT_EQ(DisplayList[4].Name, nullptr);
}

TEST_F(Screens, ReelsAreDrawnInTheZBufferAndCopiedToTheBackBuffer) {
  ReelsShown = 1;
  ReelsDrawnAll = 0;
  auto alphaAt = [](int x, int y) {
    uint32_t raw = 0;
    readsource(SRC_BACK);
    pixmode(PM_SIZE, 32);
    lrectread(Screencoord(x), Screencoord(y), Screencoord(x), Screencoord(y), &raw);
    return px::alpha(px::load32(reinterpret_cast<uint8_t*>(&raw)));
  };
  struct Step {
    int32_t redraw, alpha;
    int drawnAll;
    uint32_t red, green;  // what the back buffer shows where each reel stands
    uint8_t alphaAfter;   // the back buffer's alpha, which was 255
  } steps[] = {
      {1, 0, 1, px::pack(255, 0, 0), Background, 255},
      {0, 1, 1, px::pack(255, 0, 0), px::pack(0, 255, 0), 0},  // the changed reel joins
      {1, 1, 2, px::pack(255, 0, 0), Background, 0},           // all again on a clear
  };
  int i = 0;
  for (const Step& st : steps) {
    SCOPED_TRACE(i++);
    ReelReDraw = st.redraw;
    GraphicsAlpha = st.alpha;
    frontbuffer(FALSE);
    backbuffer(TRUE);
    wmpack(0xFFFFFFFF);
    cpack(0xFFFFFFFF);
    clear();
    DisplayScreen(3);
    auto p = back();
    EXPECT_EQ(ReelsDrawnAll, st.drawnAll);
    EXPECT_EQ(p[5 * W + 5], st.red);
    EXPECT_EQ(p[5 * W + 25], st.green);
    EXPECT_EQ(p[30 * W + 40], Background);
    EXPECT_EQ(alphaAt(40, 30), st.alphaAfter);
  }
  ReelsShown = 0;
  GraphicsAlpha = 0;
  ReelReDraw = 0;
}

}  // namespace
