// The optics module over the effect tests' file-backed store: the glow against a reference
// written from its image terms in double precision, its edge cases, OpenCV's filter2D as a
// second reference, the tiles, the loading of the three roles, the menu rows, and the
// processing loop with a press between frames and inside a frame's tiles.
#include "effects/optics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "effects/random15.h"
#include "imgproc/ip_colour.h"
#include "platform/bytes/pixel.h"
#include "shell/tile.h"
#include "tests/effects/module_fixture.h"
#include "tests/support/failing_write.h"

#ifdef ZELKO_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

using Picture = std::vector<uint8_t>;

class OpticsTest : public ModuleFixture {
 protected:
  void SetUp() override {
    ModuleFixture::SetUp();
    OpticsFront = pointers[0], OpticsBack = pointers[1], OpticsMatte = pointers[2], OpticsResult = pointers[3];
    OpticsDisplayMode = 3;
    OpticsFrameNumeric = {{1}, {1}, {1000}, 1};
    OpticsFramesNumeric = {{1}, {1}, {1000}, 1};
    OpticsFrontEnable = 0, OpticsBackEnable = 1, OpticsMatteEnable = 1, OpticsInvertMatte = 0;
    GlowSizeNumeric.numeric.FloatValue = 20.0f;
    GlowIntensityNumeric.numeric.FloatValue = 10.0f;
    GlowNoiseNumeric.numeric.FloatValue = 5.0f;
    GlowTransparencyNumeric.numeric.FloatValue = 0.0f;
    GlowRandomFlag = 0;
    GlowInteriorColor = px::pack(157, 255, 110);
    GlowExteriorColor = px::pack(255, 34, 34);
    w = FrameWidth, h = FrameHeight;
    // Back: a ramp on each channel; front: another.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* b = OpticsBack + (size_t(y) * size_t(w) + size_t(x)) * 3;
        b[0] = uint8_t(x * 3), b[1] = uint8_t(y * 4), b[2] = uint8_t(60 + x + y);
        uint8_t* f = OpticsFront + (size_t(y) * size_t(w) + size_t(x)) * 3;
        f[0] = uint8_t(250 - x), f[1] = uint8_t(30 + 2 * y), f[2] = uint8_t(200);
      }
    matte([](int, int) { return 0; });
  }
  void TearDown() override {
    Tiles = 0;
    TileCurrent = 0;
    DestinationClipPtr = nullptr;
    FrontClipPtr = BackClipPtr = MatteClipPtr = nullptr;
    CurrentFrontFrame = CurrentBackFrame = CurrentMatteFrame = -1;
    ModuleFixture::TearDown();
  }
  // A grey matte from a function of the pixel, with its box as loading finds it.
  template <class F>
  void matte(F value) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) std::memset(OpticsMatte + (size_t(y) * size_t(w) + size_t(x)) * 3, value(x, y), 3);
    MatteEdgeDetect(OpticsMatte, &MatteLeft, &MatteRight, &MatteBottom, &MatteTop);
  }
  Picture result() const { return Picture(OpticsResult, OpticsResult + size_t(w) * size_t(h) * 3); }
  Picture render(int32_t tile = 0) {
    std::memset(OpticsResult, 0, size_t(w) * size_t(h) * 3);
    OpticsCurrentFrameTile(tile);
    return result();
  }
  int32_t mattePrime(int x, int y) const {
    const int m = x >= 0 && x < w && y >= 0 && y < h ? OpticsMatte[(size_t(y) * size_t(w) + size_t(x)) * 3] : 0;
    return OpticsInvertMatte ? 255 - m : m;
  }
  // The glow of the current frame from the image terms, in double precision, one copy of the
  // matte after the other over the whole picture.
  Picture reference() {
    std::vector<double> pic(size_t(w) * size_t(h) * 3, 0.0);
    if (OpticsBackEnable)
      for (size_t i = 0; i < pic.size(); ++i) pic[i] = OpticsBack[i];
    if (!GlowRandomFlag) EffectRandomSeed(uint32_t(OpticsFrameNumeric.Value));
    const double noise = GlowNoiseNumeric.numeric.FloatValue, size = GlowSizeNumeric.numeric.FloatValue;
    const double intensity = GlowIntensityNumeric.numeric.FloatValue;
    for (int dy = -10; dy <= 10; ++dy)
      for (int dx = -10; dx <= 10; ++dx) {
        const int p = GlowProfile[dy + 10][dx + 10];
        if (!p) continue;
        const float u = float(EffectRandom()) / 32767.0f, v = float(EffectRandom()) / 32767.0f;
        const int sx = int(std::trunc((dx + (u - 0.5) * noise / 5.0) * size / 5.0));
        const int sy = int(std::trunc((dy + (v - 0.5) * noise / 5.0) * size / 5.0));
        const double a = intensity / 100.0 * (20.0 - p) / 19.0;
        // Blue, green, red: the bytes' order.
        const int inner[3] = {px::blue(GlowInteriorColor), px::green(GlowInteriorColor), px::red(GlowInteriorColor)};
        const int outer[3] = {px::blue(GlowExteriorColor), px::green(GlowExteriorColor), px::red(GlowExteriorColor)};
        double colour[3];
        for (int c = 0; c < 3; ++c) colour[c] = std::min(1.0, ((inner[c] * (20 - p)) / 19 + (outer[c] * p) / 19) / 255.0);
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            const int m = mattePrime(x - sx, y - sy);
            for (int c = 0; c < 3; ++c) {
              double& q = pic[(size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(c)];
              q = std::min(255.0, q + colour[c] * 255.0 * a * m / 255.0);
            }
          }
      }
    if (OpticsFrontEnable) {
      const double t = std::trunc((100.0 - GlowTransparencyNumeric.numeric.FloatValue) * 2.55);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const double wt = t * mattePrime(x, y) / 255.0 / 255.0;
          for (int c = 0; c < 3; ++c) {
            const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(c);
            pic[i] = OpticsFront[i] * wt + pic[i] * (1.0 - wt);
          }
        }
    }
    Picture out(pic.size());
    for (size_t i = 0; i < pic.size(); ++i) out[i] = uint8_t(std::clamp(std::lround(pic[i]), 0L, 255L));
    return out;
  }
  static int maxDifference(const Picture& a, const Picture& b) {
    int d = a.size() == b.size() ? 0 : 1000;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) d = std::max(d, std::abs(int(a[i]) - int(b[i])));
    return d;
  }
  // Pixels of the picture whose bytes are not all zero.
  std::vector<std::pair<int, int>> lit(const Picture& p) const {
    std::vector<std::pair<int, int>> v;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t* q = &p[(size_t(y) * size_t(w) + size_t(x)) * 3];
        if (q[0] || q[1] || q[2]) v.emplace_back(x, y);
      }
    return v;
  }
  int w = 0, h = 0;
};

TEST_F(OpticsTest, TheProfileIsADiscOf257Rings) {
  int n = 0;
  for (int dy = -10; dy <= 10; ++dy)
    for (int dx = -10; dx <= 10; ++dx) {
      const int p = GlowProfile[dy + 10][dx + 10];
      EXPECT_EQ(p, GlowProfile[dx + 10][dy + 10]);
      EXPECT_EQ(p, GlowProfile[-dy + 10][dx + 10]);
      EXPECT_EQ(p, GlowProfile[dy + 10][-dx + 10]);
      if (!p) continue;
      ++n;
      EXPECT_LE(dx * dx + dy * dy, 100) << dx << "," << dy;
    }
  EXPECT_EQ(n, GlowSampleCount);
  EXPECT_EQ(GlowProfile[10][10], 1);
  EXPECT_EQ(GlowProfile[10][20], 19);
  EXPECT_EQ(GlowProfile[13][14], 11);  // |dy| 3, |dx| 4
  EXPECT_EQ(GlowProfile[15][16], 17);  // |dy| 5, |dx| 6
}

TEST_F(OpticsTest, TheGlowFollowsItsImageTerms) {
  struct Fixture {
    const char* name;
    int (*value)(int, int);
    int32_t invert;
  } fixtures[] = {
      {"dot", [](int x, int y) { return x == 30 && y == 20 ? 255 : 0; }, 0},
      {"bar", [](int x, int y) { return y >= 10 && y <= 12 && x >= 5 && x <= 50 ? 200 : 0; }, 0},
      {"empty", [](int, int) { return 0; }, 0},
      {"inverted dot", [](int x, int y) { return x == 30 && y == 20 ? 255 : 0; }, 1},
      {"inverted ramp", [](int x, int) { return x * 4; }, 1},
  };
  struct Setting {
    float size, noise, intensity, transparency;
    int32_t front, back, frame;
  } settings[] = {
      {20, 5, 10, 0, 0, 1, 1},   // the defaults
      {5, 0, 40, 0, 0, 0, 3},    // on the profile's grid, over black
      {12, 30, 70, 30, 1, 1, 7}, // jittered, the front laid over
      {40, 100, 100, 100, 1, 0, 2},
  };
  for (const Fixture& f : fixtures)
    for (const Setting& s : settings) {
      matte(f.value);
      OpticsInvertMatte = f.invert;
      GlowSizeNumeric.numeric.FloatValue = s.size;
      GlowNoiseNumeric.numeric.FloatValue = s.noise;
      GlowIntensityNumeric.numeric.FloatValue = s.intensity;
      GlowTransparencyNumeric.numeric.FloatValue = s.transparency;
      OpticsFrontEnable = s.front, OpticsBackEnable = s.back;
      OpticsFrameNumeric.Value = s.frame;
      const Picture got = render();
      EXPECT_LE(maxDifference(got, reference()), 1) << f.name << " size " << s.size << " noise " << s.noise;
      // The four quarters of a tiled frame put the same picture together.
      Tiles = 2;
      std::memset(OpticsResult, 0, got.size());
      for (int32_t tile = 3; tile <= 6; ++tile) OpticsCurrentFrameTile(tile);
      EXPECT_EQ(result(), got) << f.name << " in tiles";
      Tiles = 0;
    }
}

TEST_F(OpticsTest, EdgeCasesOfTheSettings) {
  matte([](int x, int y) { return x == 30 && y == 20 ? 255 : 0; });
  OpticsBackEnable = 0;
  // Noise 0 at size 5: the copies on the profile's grid, 257 lit pixels in a disc.
  GlowNoiseNumeric.numeric.FloatValue = 0;
  GlowSizeNumeric.numeric.FloatValue = 5;
  std::vector<std::pair<int, int>> disc;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (GlowProfile[std::clamp(y - 20 + 10, 0, 20)][std::clamp(x - 30 + 10, 0, 20)] && std::abs(y - 20) <= 10 &&
          std::abs(x - 30) <= 10)
        disc.emplace_back(x, y);
  EXPECT_EQ(disc.size(), size_t(GlowSampleCount));
  EXPECT_EQ(lit(render()), disc);
  // Size 0: every copy on the matte.
  GlowSizeNumeric.numeric.FloatValue = 0;
  GlowNoiseNumeric.numeric.FloatValue = 50;
  EXPECT_EQ(lit(render()), (std::vector<std::pair<int, int>>{{30, 20}}));

  // Intensity 0: the background, with the front laid over it when enabled.
  matte([](int x, int) { return x * 4; });
  GlowIntensityNumeric.numeric.FloatValue = 0;
  GlowSizeNumeric.numeric.FloatValue = 20;
  OpticsBackEnable = 1;
  EXPECT_EQ(render(), Picture(OpticsBack, OpticsBack + size_t(w) * size_t(h) * 3));
  OpticsBackEnable = 0;
  EXPECT_TRUE(lit(render()).empty());
  OpticsBackEnable = 1;
  OpticsFrontEnable = 1;
  EXPECT_LE(maxDifference(render(), reference()), 1);
  EXPECT_NE(render(), Picture(OpticsBack, OpticsBack + size_t(w) * size_t(h) * 3));

  // Transparency 0: the front at 254 of 255 where the matte is full.
  matte([](int, int) { return 255; });
  OpticsBackEnable = 0;
  for (int i = 0; i < w * h * 3; ++i) OpticsFront[i] = 255;
  const Picture front = render();
  EXPECT_TRUE(std::all_of(front.begin(), front.end(), [](uint8_t b) { return b == 254; }));
  // Transparency 100 leaves the glow as it is.
  matte([](int x, int y) { return (x + y) % 5 ? 0 : 180; });
  GlowIntensityNumeric.numeric.FloatValue = 50;
  OpticsFrontEnable = 0;
  const Picture glow = render();
  OpticsFrontEnable = 1;
  GlowTransparencyNumeric.numeric.FloatValue = 100;
  EXPECT_EQ(render(), glow);
}

TEST_F(OpticsTest, AFrameRendersTheSameUnlessRandom) {
  matte([](int x, int y) { return std::abs(x - 32) < 4 && std::abs(y - 24) < 4 ? 255 : 0; });
  OpticsBackEnable = 0;
  OpticsFrameNumeric.Value = 5;
  const Picture first = render();
  EffectRandom();  // whatever ran in between
  EXPECT_EQ(render(), first);
  OpticsFrameNumeric.Value = 6;
  EXPECT_NE(render(), first) << "each frame its own jitter";
  OpticsFrameNumeric.Value = 5;
  GlowRandomFlag = 1;
  const Picture again = render();
  EXPECT_NE(render(), again);
}

#ifdef ZELKO_OPENCV
TEST_F(OpticsTest, WithoutNoiseEachChannelIsTheMatteCorrelatedWithTheRingWeights) {
  matte([](int x, int y) { return ((x * 7 + y * 13) % 11 == 0) || (y > 30 && x < 20) ? 220 : 0; });
  GlowNoiseNumeric.numeric.FloatValue = 0;
  GlowSizeNumeric.numeric.FloatValue = 5;
  GlowIntensityNumeric.numeric.FloatValue = 35;
  GlowSample samples[GlowSampleCount];
  GlowSamples(1, samples);
  cv::Mat m(h, w, CV_32F);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) m.at<float>(y, x) = OpticsMatte[(size_t(y) * size_t(w) + size_t(x)) * 3];
  const Picture got = render();
  for (int c = 0; c < 3; ++c) {  // red, green, blue
    cv::Mat k = cv::Mat::zeros(21, 21, CV_32F);
    for (const GlowSample& s : samples) {
      ASSERT_TRUE(std::abs(s.sx) <= 10 && std::abs(s.sy) <= 10);
      k.at<float>(s.sy + 10, s.sx + 10) = s.gain[c];
    }
    cv::Mat out;
    cv::filter2D(m, out, -1, k, cv::Point(-1, -1), 0, cv::BORDER_CONSTANT);
    const int byte = 2 - c;
    int worst = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(byte);
        const long want = std::clamp(std::lround(OpticsBack[i] + double(out.at<float>(y, x))), 0L, 255L);
        worst = std::max(worst, int(std::abs(long(got[i]) - want)));
      }
    EXPECT_LE(worst, 1) << "channel " << c;
  }
}
#endif

TEST_F(OpticsTest, TheRolesAreReadOnlyWhenTheirFrameChanges) {
  FrontClipPtr = input(1, 10);
  BackClipPtr = input(2, 3);
  MatteClipPtr = input(3, 5);
  // The matte clip's frames: a dot that moves with the frame.
  Picture picture(size_t(FramePageSize), 0);
  for (int32_t i = 0; i < 5; ++i) {
    std::fill(picture.begin(), picture.end(), 0);
    std::memset(&picture[(size_t(10 + i) * size_t(w) + size_t(20 + i)) * 3], 255, 3);
    ::WriteFrame(no(MatteClipPtr, i), picture.data());
  }
  served.clear();
  OpticsFrameNumeric.Value = 4;
  OpticsLoadFrames();
  EXPECT_EQ(served, (std::vector<int32_t>{no(FrontClipPtr, 3), no(BackClipPtr, 2), 0}));
  EXPECT_EQ((std::vector<int16_t>{MatteLeft, MatteRight, MatteBottom, MatteTop}), (std::vector<int16_t>{23, 23, 13, 13}));
  served.clear();
  OpticsLoadFrames();
  EXPECT_TRUE(served.empty());
  OpticsFrameNumeric.Value = 7;
  OpticsLoadFrames();
  EXPECT_EQ(served.size(), 2u) << "the back clip's last frame is already in";
  EXPECT_EQ(served[0], no(FrontClipPtr, 6));
  EXPECT_EQ(MatteLeft, 24) << "past its end the matte clip gives its last frame";
}

TEST_F(OpticsTest, TheMenuRows) {
  struct Row {
    const char* name;
    uint32_t kind, attributes;
    const void* data;
    int32_t value;
  };
  const Row rows[] = {
      {"Optics", MENU_BUTTON, 0x229a, nullptr, 0},
      {"OpticsEnd", MENU_BUTTON, 0x29a, nullptr, 0},
      {"OpticsDisplay", MENU_BUTTON, 0, nullptr, 0},
      {"OpticsProcess", MENU_BUTTON, 0x1a, nullptr, 0},
      {"OpticsShowFront", MENU_INT, 0x213, &OpticsDisplayMode, 0},
      {"OpticsShowBack", MENU_INT, 0x213, &OpticsDisplayMode, 1},
      {"OpticsShowMatte", MENU_INT, 0x213, &OpticsDisplayMode, 2},
      {"OpticsShowResult", MENU_INT, 0x213, &OpticsDisplayMode, 3},
      {"OpticsFrame", MENU_INT, 0x226, &OpticsFrameNumeric, 0},
      {"OpticsFrames", MENU_INT, 0x226, &OpticsFramesNumeric, 0},
      {"OpticsFirst", MENU_BUTTON, 0x21a, nullptr, 0},
      {"OpticsPreviousKey", MENU_BUTTON, 0x21a, nullptr, 0},
      {"OpticsStepBackward", MENU_BUTTON, 0x21a, nullptr, 0},
      {"OpticsBackward", MENU_BUTTON, 0x21a, nullptr, 0},
      {"OpticsForward", MENU_BUTTON, 0x21a, nullptr, 0},
      {"OpticsStepForward", MENU_BUTTON, 0x21a, nullptr, 0},
      {"OpticsNextKey", MENU_BUTTON, 0x21a, nullptr, 0},
      {"OpticsLast", MENU_BUTTON, 0x21a, nullptr, 0},
      {"OpticsTimeLine", MENU_BUTTON, 0x212, &OpticsFrameNumeric, 0},
      {"OpticsFrontEnable", MENU_TOGGLE, 0x213, &OpticsFrontEnable, 1},
      {"OpticsBackEnable", MENU_TOGGLE, 0x213, &OpticsBackEnable, 1},
      {"OpticsMatteEnable", MENU_TOGGLE, 0x213, &OpticsMatteEnable, 1},
      {"OpticsInvertMatte", MENU_TOGGLE, 0x213, &OpticsInvertMatte, 1},
      {"GlowSize", MENU_FLOAT, 0x226, &GlowSizeNumeric, 0},
      {"GlowIntensity", MENU_FLOAT, 0x226, &GlowIntensityNumeric, 0},
      {"GlowNoise", MENU_FLOAT, 0x226, &GlowNoiseNumeric, 0},
      {"GlowTransparency", MENU_FLOAT, 0x226, &GlowTransparencyNumeric, 0},
      {"GlowSamples", MENU_INT, 0x226, &GlowSamplesNumeric, 0},
      {"GlowRandom", MENU_TOGGLE, 0x213, &GlowRandomFlag, 1},
      {"GlowInteriorColor", MENU_COLOR, 0x206, &GlowInteriorColor, 0},
      {"GlowExteriorColor", MENU_COLOR, 0x206, &GlowExteriorColor, 0},
  };
  int n = 0;
  for (const MenuFunctionRecord* r = OpticsMenuFunctions; r->Kind != MENU_END; ++r, ++n) {
    ASSERT_LT(n, 31);
    EXPECT_STREQ(r->Name, rows[n].name);
    EXPECT_EQ(r->Kind, rows[n].kind) << r->Name;
    EXPECT_EQ(r->Attributes, rows[n].attributes) << r->Name;
    EXPECT_EQ(r->Data, rows[n].data) << r->Name;
    EXPECT_EQ(r->Value, rows[n].value) << r->Name;
    EXPECT_EQ(r->Pick, n == 2 ? MenuPickBuffer : MenuPickRect) << r->Name;
  }
  EXPECT_EQ(n, 31);
  EXPECT_EQ(OpticsMenuFunctions[2].Display, OpticsDisplay);
  EXPECT_EQ(OpticsMenuFunctions[18].Display, OpticsDisplayTimeLine);
  EXPECT_EQ(OpticsMenuFunctions[29].Display, MenuDrawColor);
  // The initial colours, red in the low byte.
  EXPECT_EQ(GlowInteriorColor, 0x006EFF9Du);
  EXPECT_EQ(GlowExteriorColor, 0x002222FFu);
}

TEST_F(OpticsTest, LoweringTheFrameCountLeavesTheCurrentFrame) {
  OpticsFrameNumeric.Value = 5;
  OpticsFramesNumeric.Value = 3;
  OpticsFramesNC(3);
  EXPECT_EQ(OpticsFrameNumeric.Max, 3);
  EXPECT_EQ(OpticsFrameNumeric.Value, 5);
  OpticsFramesNumeric.Value = 8;
  OpticsFrameNC(0);
  EXPECT_EQ(OpticsFrameNumeric.Max, 8);
}

TEST_F(OpticsTest, NavigationMovesTheFrameAndReadsTheInputs) {
  FrontClipPtr = input(1, 10);
  BackClipPtr = input(2, 10);
  MatteClipPtr = input(3, 10);
  OpticsFrameNumeric.Max = 10;
  OpticsDisplayMode = 0;  // the front shown: frame changes render nothing
  std::memset(OpticsResult, 7, size_t(w) * size_t(h) * 3);
  struct Case {
    const char* name;
    void (*op)();
    int32_t from, to;
  } cases[] = {
      {"first", OpticsFirst, 6, 1},          {"last", OpticsLast, 3, 10},
      {"step forward", OpticsStepForward, 4, 5}, {"step forward at the end", OpticsStepForward, 10, 10},
      {"step backward", OpticsStepBackward, 4, 3}, {"step backward at 1", OpticsStepBackward, 1, 1},
      {"previous key", OpticsPreviousKey, 4, 4}, {"next key", OpticsNextKey, 4, 4},
  };
  for (const Case& c : cases) {
    OpticsFrameNumeric.Value = c.from;
    OpticsLoadFrames();
    served.clear();
    c.op();
    EXPECT_EQ(OpticsFrameNumeric.Value, c.to) << c.name;
    if (c.to != c.from) EXPECT_EQ(served.size(), 3u) << c.name;
    else EXPECT_TRUE(served.empty()) << c.name;
  }
  EXPECT_EQ(OpticsResult[0], 7) << "nothing rendered while the front is shown";
  // Shown, the result follows the frame.
  OpticsDisplayMode = 3;
  OpticsFirst();
  const Picture first = result();
  OpticsFrameNumeric.Value = 1;
  EXPECT_EQ(render(), first);

  // Play runs to the end, or stops where a press comes and hands the press back.
  OpticsDisplayMode = 0;
  OpticsFrameNumeric.Value = 1;
  OpticsForward();
  EXPECT_EQ(OpticsFrameNumeric.Value, 10);
  OpticsBackward();
  EXPECT_EQ(OpticsFrameNumeric.Value, 1);
  OpticsFrameNumeric.Value = 10;
  OpticsForward();  // started at the last frame: from the first
  EXPECT_EQ(OpticsFrameNumeric.Value, 10);
  // The frame count lowered below the current frame, which it leaves: play forward starts
  // again from the first frame and ends at the new last one; backward plays down to frame 1.
  // A press after 30 frames stops a play that would not end by itself.
  for (const int32_t step : {1, -1}) {
    OpticsFrameNumeric.Max = 6;
    OpticsFrameNumeric.Value = 9;
    served.clear();
    for (int i = 0; i < 31; ++i) pen({{10, 10, 0}});
    pen({{70, 33, 800}});
    step > 0 ? OpticsForward() : OpticsBackward();
    ScriptedPen::script.clear();
    ReProcess = 0;
    EXPECT_EQ(OpticsFrameNumeric.Value, step > 0 ? 6 : 1) << step;
    EXPECT_EQ(served.size(), step > 0 ? 18u : 27u) << step;
  }
  // No frames (entered on an empty clip): play shows nothing and returns at once, where it
  // ran on past the end until the press.
  for (const int32_t step : {1, -1}) {
    OpticsFrameNumeric.Max = 0;
    OpticsFrameNumeric.Value = step > 0 ? 1 : 0;
    served.clear();
    for (int i = 0; i < 31; ++i) pen({{10, 10, 0}});
    pen({{70, 33, 800}});
    step > 0 ? OpticsForward() : OpticsBackward();
    ScriptedPen::script.clear();
    EXPECT_EQ(ReProcess, 0) << step;
    ReProcess = 0;
    EXPECT_EQ(OpticsFrameNumeric.Value, step > 0 ? 1 : 0) << step;
    EXPECT_TRUE(served.empty()) << step;
  }
  OpticsFrameNumeric.Max = 10;
  OpticsFrameNumeric.Value = 1;
  // The wait for the release, then three frames.
  pen({{10, 10, 0}, {10, 10, 0}, {10, 10, 0}, {10, 10, 0}, {70, 33, 800}});
  OpticsForward();
  EXPECT_EQ(OpticsFrameNumeric.Value, 4);
  EXPECT_EQ(ReProcess, 1);
  ReProcess = 0;
}

TEST_F(OpticsTest, TheTimeLineScrubsAndItsMarker) {
  FrontClipPtr = input(1, 10);
  OpticsFrameNumeric.Max = 10;
  OpticsDisplayMode = 0;
  MenuItemRecord item{};
  item.ScreenX = 100;
  item.Width = 200;
  PickItem = &item;
  OpticsFrameNumeric.Value = 4;
  pen({{150, 10, 800}});
  PointerRead();
  std::vector<int32_t> visited;
  int32_t current = 4;
  for (int16_t x : {50, 150, 150, 299, 300, 210, 130}) {
    pen({{x, 10, 800}});
    const int32_t f = x < 100 ? 1 : x >= 300 ? 10 : int32_t(float(9) * float(x - 100) / float(200)) + 1;
    if (f != current) visited.push_back(current = f);
  }
  served.clear();
  OpticsTimeLine();
  PickItem = nullptr;
  EXPECT_EQ(OpticsFrameNumeric.Value, current);
  EXPECT_EQ(visited, (std::vector<int32_t>{1, 3, 9, 10, 5, 2}));
  std::vector<int32_t> reads;
  for (int32_t f : visited) reads.push_back(no(FrontClipPtr, f - 1));
  EXPECT_EQ(served, reads) << "the front is read at every frame passed";

  // The marker: trunc((current - 1) / (maximum - 1) x (width - 3)) from the left.
  ButtonCanvasLeft = 0, ButtonCanvasRight = 103, ButtonCanvasBottom = 0, ButtonCanvasTop = 9;
  GraphicsScreen();
  frontbuffer(1);
  backbuffer(0);
  cpack(0);
  clear();
  OpticsFrameNumeric.Value = 4;
  MenuItem = nullptr;
  const auto saved = MenuColors[0].Display;
  MenuColors[0].Display = 0x00FFFFFF;
  OpticsDisplayTimeLine();
  MenuColors[0].Display = saved;
  std::vector<uint32_t> row(104);
  readsource(SRC_FRONT);
  lrectread(0, 5, 103, 5, row.data());
  readsource(SRC_AUTO);
  const int marker = int(float(3) / float(9) * float(100));
  EXPECT_EQ(row[size_t(marker) - 1], 0u);
  EXPECT_NE(row[size_t(marker)], 0u);
  EXPECT_NE(row[size_t(marker) + 4], 0u);
  EXPECT_EQ(row[size_t(marker) + 5], 0u);
}

class OpticsProcessTest : public OpticsTest {
 protected:
  void SetUp() override {
    OpticsTest::SetUp();
    FrontClipPtr = input(1, 10);
    BackClipPtr = input(2, 10);
    MatteClipPtr = input(3, 10);
    OpticsFrameNumeric.Value = 1;
    OpticsFramesNumeric.Value = 10;
    OpticsFrameNumeric.Max = 10;
    OpticsDisplayMode = 3;
    freeBefore = getNbFreeFrames();
    ddr.clear(), written.clear();
  }
  // Releases for `n` reads of the pen after the one that waits for the picking press to
  // end, then a press.
  static void pressAtRead(int n) {
    for (int i = 0; i < n; ++i) pen({{10, 10, 0}});
    pen({{10, 10, 800}});
  }
  // Every entry of the result holds one reference, and nothing else was taken.
  void expectFramesHeld(int32_t n) {
    ASSERT_TRUE(DestinationClipPtr);
    EXPECT_EQ(DestinationClipPtr->Frames, n);
    for (int32_t i = 0; i < DestinationClipPtr->Frames; ++i) EXPECT_EQ(getFrameRef(no(DestinationClipPtr, i)), 1) << i;
    EXPECT_EQ(getNbFreeFrames(), freeBefore - n);
    EXPECT_EQ(written.size(), size_t(n));
  }
  int32_t freeBefore = 0;
};

TEST_F(OpticsProcessTest, AllFramesBecomeANewClip) {
  EXPECT_EQ(errorOf(OpticsProcess), 0);
  expectFramesHeld(10);
  ASSERT_EQ(ddr.size(), 12u);
  EXPECT_EQ(ddr.front(), (Ddr{'B', 0}));
  EXPECT_EQ(ddr[1], (Ddr{'R', 0}));
  EXPECT_EQ(ddr[10], (Ddr{'R', 9}));
  EXPECT_EQ(ddr.back(), (Ddr{'E', 10}));
  // The last frame written is the glow of frame 10.
  const Picture last = result();
  OpticsFrameNumeric.Value = 10;
  OpticsLoadFrames();
  EXPECT_EQ(render(), last);
}

// Last on an empty front clip stands on frame 0; a count typed in since is processed from
// frame 1: one entry a frame, recorded as frames 0 to count - 1.
TEST_F(OpticsProcessTest, FromFrame0OfAnEmptyClipTheRunStartsAtFrame1) {
  FrontClipPtr = input(4, 0);
  OpticsFramesNumeric.Value = 0;
  OpticsFrameNumeric.Max = 0;
  OpticsLast();
  ASSERT_EQ(OpticsFrameNumeric.Value, 0);
  OpticsFramesNumeric.Value = 3;
  OpticsFramesNC(3);
  freeBefore = getNbFreeFrames();
  ddr.clear(), written.clear();
  EXPECT_EQ(errorOf(OpticsProcess), 0);
  expectFramesHeld(3);
  EXPECT_EQ(ddr, (std::vector<Ddr>{{'B', 0}, {'R', 0}, {'R', 1}, {'R', 2}, {'E', 3}}));
}

// A result frame whose entry cannot be made (no destination clip, or its entry array at its
// limit) ends the run with its error after the frames written, and the store keeps no frame
// that no entry holds.
TEST_F(OpticsProcessTest, AnEntryTheClipCannotTakeLeavesNoFrameTaken) {
  expectABrokenResultClipKeepsNoFrame([] { OpticsFrameNumeric.Value = 1; }, OpticsProcess);
}

TEST_F(OpticsProcessTest, APressStopsTheRunWithTheFramesWritten) {
  pressAtRead(4);
  EXPECT_EQ(errorOf(OpticsProcess), 5);
  expectFramesHeld(4);
  EXPECT_EQ(ddr.back(), (Ddr{'E', 4}));
}

TEST_F(OpticsProcessTest, APressInsideTheTilesReleasesTheFrameTaken) {
  Tiles = 2;
  TileCurrent = 2;
  // Five reads a frame (four tiles and the one after it): the press comes at the second tile
  // of frame 5.
  pressAtRead(4 * 5 + 2);
  EXPECT_EQ(errorOf(OpticsProcess), 5);
  expectFramesHeld(4);
  EXPECT_EQ(ddr.back(), (Ddr{'E', 4}));
}

// A read of an input or a write of the result that raises ends the run with its error. The
// frame taken for the failed frame stays in the result clip under its own number: no black
// entry, and every frame's count matches the entries holding it.
TEST_F(OpticsProcessTest, AFailedReadOrWriteLeavesEveryTakenFrameInTheClip) {
  static int32_t failRead;
  ModelNeighbours.ReadFrame = [](int32_t no, void* b) {
    if (no == failRead) ErrorFatal(116, "injected");
    ::ReadFrame(no, b);
  };
  struct Case {
    const char* name;
    int32_t write, read;  // the frame index whose result write or front read raises, -1 for none
  };
  for (const Case& c : {Case{"write of frame 1", 0, -1}, Case{"write of frame 3", 2, -1}, Case{"read of frame 3", -1, 2}}) {
    SCOPED_TRACE(c.name);
    OpticsFrameNumeric.Value = 1;
    CurrentFrontFrame = CurrentBackFrame = CurrentMatteFrame = -1;
    failing_write::Arm(c.write);
    failRead = c.read >= 0 ? no(FrontClipPtr, c.read) : -1;
    EXPECT_EQ(errorOf(OpticsProcess), 116);
    failRead = -1;
    ASSERT_TRUE(DestinationClipPtr);
    EXPECT_EQ(DestinationClipPtr->Frames, std::max(c.write, c.read) + 1);
    for (int32_t i = 0; i < DestinationClipPtr->Frames; ++i) EXPECT_GE(no(DestinationClipPtr, i), FramesDataFrames) << i;
    expectCountsMatchHolders();
  }
}

}  // namespace
