/*
 * Checks the lookup tables that turn key settings into a matte, first one table at a time and then
 * through the key worker on a whole picture. Settings go in through ChSetValue and the fields of
 * k, and the KeyBuild functions turn them into tables, so a changed setting counts only after its
 * table is built again. KeyRunKeyWorker then reads KeyBuffers.converted and writes
 * KeyBuffers.matte and, when asked, the histogram. The expected matte is worked out pixel by pixel
 * from separate formulas, and every worker count must reproduce it byte for byte.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "imgproc/ip_colour.h"
#include "tests/keyer/key_fixture.h"

namespace {

// The four numbers are the outer and inner low limits, then the inner and outer high ones. Between
// 85 and 90 each step is worth 255 / 5 = 51, so 88 gives 102; between 120 and 170 it is 5.1, so
// 145 gives 127.5, truncated to 127.
TEST(KeyChannelTable, BreakPointsMapToDistances) {
  uint8_t t[1024];
  KeyChannelLut(85, 90, 120, 170, 1, t);
  struct {
    int index, entry;
  } cases[] = {{0, 255}, {85, 255}, {86, 204}, {88, 102}, {89, 51}, {90, 0}, {105, 0},
               {120, 0}, {121, 5}, {145, 127}, {169, 249}, {170, 255}, {1023, 255}};
  for (auto c : cases) EXPECT_EQ(t[c.index], c.entry) << c.index;
  // Zero tolerance and softness: only the key value itself is keyed.
  KeyChannelLut(100, 100, 100, 100, 1, t);
  for (int v = 0; v < 1024; ++v) ASSERT_EQ(t[v], v == 100 ? 0 : 255) << v;
  // A disabled component never raises the matte.
  KeyChannelLut(85, 90, 120, 170, 0, t);
  EXPECT_TRUE(std::all_of(t, t + 1024, [](uint8_t e) { return e == 0; }));
}

class KeyTables : public KeyFixture {
 protected:
  // The space's name also supplies its component letters: "HLS" sets Key_Range/HLS/H_Key and
  // Key_Range/HLS/H/Low_Tol, then the same for L and S. It changes settings only, so KeyBuildLuts
  // must follow.
  void space(const char* name, float key[3], float lowTol, float highTol, float lowSoft, float highSoft) {
    const std::string s = name;
    for (int i = 0; i < 3; ++i) {
      const std::string comp = s + "/" + s[size_t(i)];
      ChSetValue(at(("Key_Range/" + s + "/" + s[size_t(i)] + "_Key").c_str()), key[i]);
      ChSetValue(at(("Key_Range/" + comp + "/Low_Tol").c_str()), lowTol);
      ChSetValue(at(("Key_Range/" + comp + "/High_Tol").c_str()), highTol);
      ChSetValue(at(("Key_Range/" + comp + "/Low_Soft").c_str()), lowSoft);
      ChSetValue(at(("Key_Range/" + comp + "/High_Soft").c_str()), highSoft);
    }
  }
};

TEST_F(KeyTables, HueTableWrapsRoundTheKey) {
  k->keyRange = 2;
  float key[3] = {10, 128, 128};
  space("HLS", key, 0, 0, 0, 50);
  // Widened for hue alone, after space() has set every low softness to 0.
  ChSetValue(at("Key_Range/HLS/H/Low_Soft"), 50);
  KeyBuildLuts();
  // 250 is -6: 16 steps below the key, within the low softness of 50.
  EXPECT_EQ(KeyChannelLutTable[0][250], uint8_t(float(16) * float(255.0 / 50.0)));
  EXPECT_EQ(KeyChannelLutTable[0][10], 0);
  // The same 16 steps on the other side of the key give the same entry: 16 * 5.1 = 81.6, truncated
  // to 81.
  EXPECT_EQ(KeyChannelLutTable[0][26], uint8_t(float(16) * float(255.0 / 50.0)));
  EXPECT_EQ(KeyChannelLutTable[0][139], 255);  // beyond the wrap: 139 - 256 = -117
}

// Lift is added, gain applied as a percentage, the result clamped to 0 to 255, and inversion comes
// last. With gain 200 inverted, 100 goes to 200 and then 55, while 128 goes to 256, is held at 255
// and ends at 0.
TEST_F(KeyTables, OutputTableAppliesLevelsLiftGainAndInvert) {
  struct Case {
    float gain, lift;
    int invert;
    int in[4], out[4];
  } cases[] = {{100, 0, 0, {0, 100, 200, 255}, {0, 100, 200, 255}},
               {200, 0, 0, {0, 100, 128, 255}, {0, 200, 255, 255}},
               {100, -128, 0, {0, 128, 129, 255}, {0, 0, 1, 127}},
               {200, 0, 1, {0, 100, 128, 255}, {255, 55, 0, 0}}};
  for (const Case& c : cases) {
    ChSetValue(at("Key_Matte/Gain"), c.gain);
    ChSetValue(at("Key_Matte/Lift"), c.lift);
    k->invertOn = c.invert;
    KeyBuildOutputLut();
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(KeyMatteOutLut[c.in[i]], c.out[i]) << c.gain << " " << c.lift << " at " << c.in[i];
  }
  EXPECT_EQ(KeyGreyRamp[77][0] + KeyGreyRamp[77][1] + KeyGreyRamp[77][2], 3 * 77);
}

// The first index is the competing channel, the second blue. An entry is 255 - (blue - other *
// softness / 100), clamped: at softness 50, [100][150] gives 255 - (150 - 50) = 155.
TEST_F(KeyTables, ChannelDifferenceTableOnBlue) {
  KeyBuildOutputLut();
  ChSetValue(at("Key_Range/CHAN/Softness"), 100);
  KeyBuildChanTable();
  EXPECT_EQ(KeyChanTable[0][255], 0);      // pure blue
  EXPECT_EQ(KeyChanTable[128][128], 255);  // grey
  EXPECT_EQ(KeyChanTable[255][0], 255);    // pure red, clamped
  ChSetValue(at("Key_Range/CHAN/Softness"), 50);
  KeyBuildChanTable();
  EXPECT_EQ(KeyChanTable[100][150], 155);
}

// A blue screen with a subject: every pixel's matte is computed here from the formulas of each
// method and compared with the workers', for every worker count, with and without counts.
struct Picture {
  std::vector<uint8_t> rgb;  // blue, green, red
};
Picture BlueScreen(int w, int h) {
  Picture p;
  p.rgb.resize(size_t(w * h * 3));
  std::mt19937 random(86);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* px = &p.rgb[size_t((y * w + x) * 3)];
      // A disc about a third of the height in radius, centred, so the corners are always screen.
      const bool subject = (x - w / 2) * (x - w / 2) + (y - h / 2) * (y - h / 2) < (h * h) / 9;
      if (subject) {
        // Blue stays below 120 here and at 180 or more on the screen, where green and red stay
        // below 80, so the two areas cannot overlap in colour.
        px[0] = uint8_t(random() % 120), px[1] = uint8_t(60 + random() % 140), px[2] = uint8_t(80 + random() % 170);
      } else {
        px[0] = uint8_t(180 + random() % 70), px[1] = uint8_t(random() % 80), px[2] = uint8_t(random() % 60);
      }
    }
  return p;
}

// Reference for one component: 0 from a1 to a2, rising to 255 at a0 and a3. With a0 equal to a1
// the first return answers before any division by the zero width.
int Distance(int v, int a0, int a1, int a2, int a3) {
  if (v < a1) return v <= a0 ? 255 : int(float(a1 - v) * (a1 - a0 ? float(255.0 / (a1 - a0)) : 255.0f));
  if (v <= a2) return 0;
  if (v < a3) return int(float(v - a2) * (a3 - a2 ? float(255.0 / (a3 - a2)) : 255.0f));
  return 255;
}

TEST_F(KeyTables, WorkersMatchPerPixelReferenceForEveryMethodAndWorkerCount) {
  // Neither 37 rows nor 2257 pixels divide evenly by 2, 3 or 4, so shares of unequal size are
  // covered.
  open(61, 37);
  const Picture p = BlueScreen(FrameWidth, FrameHeight);
  const int n = FramePixelSize;
  ChSetValue(at("Key_Matte/Gain"), 150);
  ChSetValue(at("Key_Matte/Lift"), -20);
  for (int method = 0; method < 4; ++method) {
    SCOPED_TRACE(method);
    k->keyRange = method;
    std::vector<uint8_t> converted(size_t(n * 3));
    if (method == 1) IP_RGB_to_YUV_Buffer(p.rgb.data(), converted.data());
    else if (method == 2) IP_RGB_to_HLS_Buffer(p.rgb.data(), converted.data());
    else converted = p.rgb;
    // Key colour: the screen's mean in the method's own components.
    static const int bytes[3][3] = {{2, 1, 0}, {1, 0, 2}, {0, 1, 2}};
    const char* names[3] = {"RGB", "YUV", "HLS"};
    float key[3] = {0, 0, 0};
    if (method < 3) {
      // RGB pixels are stored blue first, so R is read from byte 2. The key is exactly pixel 0's
      // colour.
      for (int c = 0; c < 3; ++c) key[c] = converted[size_t(bytes[method][c])];  // pixel 0 is screen
      space(names[method], key, 10, 15, 20, 40);
      KeySpaceState* s[3] = {&k->rgb, &k->yuv, &k->hls};
      // Without this the worker treats the space as having no key colour and fills the matte with
      // 255.
      s[method]->keySet = 1;
    }
    KeyBuildLuts();
    KeyBuildOutputLut();
    std::vector<uint8_t> expected(static_cast<size_t>(n), uint8_t(0));
    uint32_t expectedCounts[256]{};
    // Must agree with the Gain of 150 and Lift of -20 set above: a distance of 100 becomes (100 -
    // 20) * 1.5 = 120.
    const float g = 1.5f, lift = -20.0f;
    const auto out = [&](int m) { return std::clamp(int(float(m + lift) * g), 0, 255); };
    for (int i = 0; i < n; ++i) {
      const uint8_t* px = &converted[size_t(i * 3)];
      int m = 0;
      if (method < 3) {
        for (int c = 0; c < 3; ++c) {
          const int kk = int(key[c]);
          int v = px[bytes[method][c]];
          // Moves the hue to within half a turn of the key: with key 10, 250 becomes -6.
          if (method == 2 && c == 0) v = v > kk + 128 ? v - 256 : v < kk - 127 ? v + 256 : v;
          // The largest distance wins, so a pixel is fully keyed only when all three components
          // are within tolerance.
          m = std::max(m, Distance(v, kk - 10 - 20, kk - 10, kk + 15, kk + 15 + 40));
        }
      } else {
        const int o = std::max(px[1], px[2]);
        m = std::clamp(int(255.0f - (float(px[0]) - float(o) * 1.0f)), 0, 255);
      }
      // Counts the distance before lift and gain, not the final matte value.
      ++expectedCounts[m];
      expected[size_t(i)] = uint8_t(out(m));
    }
    for (int workers : workerCounts()) {
      SCOPED_TRACE(workers);
      Workers pool(workers);
      for (int counting = 0; counting < 2; ++counting) {
        KeyNoHistogram = counting ? 0 : 1;
        std::memcpy(KeyBuffers.converted, converted.data(), converted.size());
        std::memset(KeyBuffers.matte, 7, size_t(n));
        // A nonzero start shows whether the worker replaces old counts or adds to them.
        std::fill(std::begin(KeyHistogramCounts), std::end(KeyHistogramCounts), 99u);
        KeyRunKeyWorker();
        ASSERT_EQ(0, std::memcmp(KeyBuffers.matte, expected.data(), size_t(n)));
        if (counting) {
          ASSERT_EQ(0, std::memcmp(KeyHistogramCounts, expectedCounts, sizeof expectedCounts));
        }
      }
    }
  }
  // The screen keys, the subject stays.
  EXPECT_LT(KeyBuffers.matte[0], KeyBuffers.matte[(FrameHeight / 2) * FrameWidth + FrameWidth / 2]);
}

TEST_F(KeyTables, SpaceWithoutKeyColourKeepsEverythingEvenInsideTheCrop) {
  k->keyRange = 0;
  float key[3] = {0, 0, 255};
  // A tolerance of 255 either side accepts every byte value, so a matte of 255 can only come from
  // the missing key colour.
  space("RGB", key, 255, 255, 0, 0);
  KeyBuildLuts();
  KeyBuildOutputLut();
  MpSpanSetBox(1);
  MpSpanSetCrop(4, 4, 10, 10);
  std::memset(KeyBuffers.matte, 0, size_t(FramePixelSize));
  KeyRunKeyWorker();
  EXPECT_TRUE(std::all_of(KeyBuffers.matte, KeyBuffers.matte + FramePixelSize, [](uint8_t m) { return m == 255; }));
  // With a key colour only the crop box is computed.
  k->rgb.keySet = 1;
  std::memset(KeyBuffers.matte, 9, size_t(FramePixelSize));
  KeyRunKeyWorker();
  // Pixel (5, 5) is inside the crop and keyed; the 9s at the corner and at (12, 12) show that
  // pixels outside are left untouched.
  EXPECT_EQ(KeyBuffers.matte[5 * W + 5], 0);
  EXPECT_EQ(KeyBuffers.matte[0], 9);
  EXPECT_EQ(KeyBuffers.matte[12 * W + 12], 9);
}

}  // namespace
