// The colour-model conversions: the documented examples, and every conversion against a
// plain double-precision evaluation of its formulas over a grid of colours.
#include <gtest/gtest.h>

#include <cstdlib>

#include <algorithm>
#include <array>
#include <cmath>

#include "imgproc/colorspace.h"

namespace {

using Triple = std::array<int, 3>;
using Fn = void (*)(int, int, int, int*, int*, int*);

// Gathers the three output pointers into one array, so that the example table and the grid test
// can treat all conversions alike and compare whole colours.
Triple Apply(Fn fn, Triple in) {
  Triple out{};
  fn(in[0], in[1], in[2], &out[0], &out[1], &out[2]);
  return out;
}

struct Example {
  const char* name;
  Fn fn;
  Triple in, out;
};

// The pairs are not exact inverses: red comes back from YUV as 254, and from HLS as 170 because
// its lightness is only 85.
const Example Examples[] = {
    {"WhiteToYuv", RgbToYuv, {255, 255, 255}, {255, 128, 128}},
    {"WhiteFromYuv", YuvToRgb, {255, 128, 128}, {255, 255, 255}},
    {"RedToYuv", RgbToYuv, {255, 0, 0}, {76, 85, 255}},
    {"RedFromYuv", YuvToRgb, {76, 85, 255}, {254, 0, 0}},
    {"GreyToYuv", RgbToYuv, {128, 128, 128}, {127, 128, 128}},
    {"GreyFromYuv", YuvToRgb, {127, 128, 128}, {127, 127, 127}},
    {"RedToHls", RgbToHls, {255, 0, 0}, {0, 85, 255}},
    {"RedFromHls", HlsToRgb, {0, 85, 255}, {170, 0, 0}},
    {"YellowToHls", RgbToHls, {255, 255, 0}, {43, 170, 255}},
    {"YellowFromHls", HlsToRgb, {43, 170, 255}, {253, 255, 85}},
    {"BlackToHls", RgbToHls, {0, 0, 0}, {0, 0, 0}},
    {"GreyToHls", RgbToHls, {100, 100, 100}, {0, 100, 0}},
    {"GreyFromHls", HlsToRgb, {0, 100, 0}, {100, 100, 100}},
    {"WhiteToHls", RgbToHls, {255, 255, 255}, {0, 255, 0}},
};

class ColourExamples : public ::testing::TestWithParam<Example> {};

TEST_P(ColourExamples, GiveTheDocumentedResult) {
  const Example& e = GetParam();
  EXPECT_EQ(Apply(e.fn, e.in), e.out);
}

INSTANTIATE_TEST_SUITE_P(Conversions, ColourExamples, ::testing::ValuesIn(Examples),
                         [](const auto& info) { return std::string(info.param.name); });

// Truncates before clamping, so 254.9 gives 254 and -0.2 gives 0.
int Limit(double v) { return std::clamp(int(v), 0, 255); }

Triple RefRgbToYuv(Triple c) {
  // U and V are taken from the already truncated Y. For red, 76.245 becomes 76, U is -76 * 0.564 +
  // 128 = 85.1, so 85, and V is 179 * 0.713 + 128 = 255.6, so 255.
  const int y = Limit(0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]);
  return {y, Limit((c[2] - y) * 0.564 + 128), Limit((c[0] - y) * 0.713 + 128)};
}

Triple RefYuvToRgb(Triple c) {
  // Red and blue come first, since green is solved from their limited values. With 76, 85, 255 red
  // is 127 / 0.713 + 76 = 254.1, cut to 254.
  const int r = Limit((c[2] - 128) / 0.713 + c[0]);
  const int b = Limit((c[1] - 128) / 0.564 + c[0]);
  return {r, Limit((c[0] - 0.299 * r - 0.114 * b) / 0.587), b};
}

Triple RefRgbToHls(Triple c) {
  double v[3];
  for (int i = 0; i < 3; i++) v[i] = float(c[i] / 255.0);
  const double mx = std::max({v[0], v[1], v[2]}), mn = std::min({v[0], v[1], v[2]});
  // Lightness is the scaled sum of all three channels, not the middle of the largest and smallest.
  // Yellow gives 0.6668, stored as 170.
  const double l = (v[0] + v[1] + v[2]) * 0.3334;
  double h = 0, s = 0;
  // A grey skips this block and keeps hue and saturation 0; with mx equal to mn the divisions by d
  // would be by zero.
  if (mx != mn) {
    const double d = mx - mn;
    s = l <= 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    // The largest channel selects the sector, and red wins ties. Yellow gives 1 - 0 = 1, hence 60
    // degrees, stored as 43. A red with more blue than green comes out negative and is turned into
    // range below.
    h = v[0] == mx ? (mx - v[2]) / d - (mx - v[1]) / d
        : v[1] == mx ? 2 + (mx - v[0]) / d - (mx - v[2]) / d
                     : 4 + (mx - v[1]) / d - (mx - v[0]) / d;
    h *= 60;
    if (h < 0) h += 360;
    h /= 360;
  }
  return {int(h * 255 + 0.5), int(l * 255 + 0.5), int(s * 255 + 0.5)};
}

double RefLevel(double m1, double m2, double x) {
  // One turn each way is enough, because callers pass a hue of 0 to 360 shifted by at most 120.
  if (x > 360) x -= 360;
  if (x < 0) x += 360;
  return x < 60 ? m1 + (m2 - m1) * x / 60 : x < 180 ? m2 : x < 240 ? m1 + (m2 - m1) * (240 - x) / 60 : m1;
}

Triple RefHlsToRgb(Triple c) {
  const double l = float(c[1] / 255.0), s = float(c[2] / 255.0), h = c[0] / 255.0 * 360;
  if (s == 0) return {int(l * 255 + 0.5), int(l * 255 + 0.5), int(l * 255 + 0.5)};
  // m2 is the highest level a channel can take and m1 the lowest. For 0, 85, 255 they are 2/3 and
  // 0, so red, read at 120 degrees, becomes 170 and the others 0.
  const double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s, m1 = 2 * l - m2;
  return {int(RefLevel(m1, m2, h + 120) * 255 + 0.5), int(RefLevel(m1, m2, h) * 255 + 0.5),
          int(RefLevel(m1, m2, h - 120) * 255 + 0.5)};
}

// The kernels compute in single precision, the references in double: a result that falls
// within rounding of a half may land on either side of it.
bool WithinOne(const Triple& got, const Triple& want) {
  for (size_t i = 0; i < 3; ++i)
    if (std::abs(int(got[i]) - int(want[i])) > 1) return false;
  return true;
}

// Hue, lightness, saturation within one; the hue says nothing of a colour without saturation
// and wraps around the circle.
bool SameHls(const Triple& got, const Triple& want) {
  const int dh = std::abs(got[0] - want[0]);
  // Stored hues 0 and 255 are the same angle, a full turn apart, so a difference of 255 also
  // passes.
  const bool hue = want[2] == 0 || dh <= 1 || dh >= 255;
  return hue && std::abs(got[1] - want[1]) <= 1 && std::abs(got[2] - want[2]) <= 1;
}

TEST(ColourConversions, MatchTheFormulasOverAGrid) {
  const int steps[] = {0, 1, 17, 64, 127, 128, 129, 200, 254, 255};
  for (int a : steps)
    for (int b : steps)
      for (int c : steps) {
        // The same numbers are read as RGB, YUV and HLS in turn, so the grid includes YUV triples
        // outside the RGB range, which exercise the limits.
        const Triple t{a, b, c};
        SCOPED_TRACE(testing::Message() << a << "," << b << "," << c);
        EXPECT_PRED2(WithinOne, Apply(RgbToYuv, t), RefRgbToYuv(t));
        EXPECT_PRED2(WithinOne, Apply(YuvToRgb, t), RefYuvToRgb(t));
        EXPECT_PRED2(SameHls, Apply(RgbToHls, t), RefRgbToHls(t));
        EXPECT_PRED2(WithinOne, Apply(HlsToRgb, t), RefHlsToRgb(t));
        // The reference passes through whole-number RGB between its two steps, so the rounding
        // there is part of the expected result.
        EXPECT_PRED2(SameHls, Apply(YuvToHls, t), RefRgbToHls(RefYuvToRgb(t)));
        EXPECT_PRED2(WithinOne, Apply(HlsToYuv, t), RefRgbToYuv(RefHlsToRgb(t)));
      }
}

}  // namespace

namespace {

TEST(ColourHelpers, GiveTheDocumentedValues) {
  EXPECT_EQ(RgbToYuvPack(0xFFFFFF), 0xFF00u);
  EXPECT_EQ(RgbToYuvPack(0xFF0000FF), uint32_t(76) << 8) << "alpha and the other bits are dropped";
  int v;
  // White gives 252 here but a Y of 255 from RgbToYuv, and red's lightness below is 128 where
  // RgbToHls gives 85. These helpers are not interchangeable with the conversions.
  CO_RGB_to_BW(255, 255, 255, &v);
  EXPECT_EQ(v, 252);
  CO_RGB_to_L(255, 0, 0, &v);
  EXPECT_EQ(v, 128);
  CO_RGB_to_S(255, 0, 0, &v);
  EXPECT_EQ(v, 255);
  CO_RGB_to_S(40, 40, 40, &v);
  EXPECT_EQ(v, 0);
  CO_RGB_to_S(255, 128, 128, &v);
  EXPECT_EQ(v, 255);
  uint32_t packed;
  CO_BW_to_ulong(16, &packed);
  EXPECT_EQ(packed, 0x101010u);
  CO_RGB_to_ulong(1, 2, 3, &packed);
  // Red sits in the lowest byte and blue in the third; unpacking must ignore the top byte, 0xAA
  // below.
  EXPECT_EQ(packed, 0x030201u);
  int r, g, b;
  CO_ulong_to_RGB(0xAA030201, &r, &g, &b);
  EXPECT_EQ((Triple{r, g, b}), (Triple{1, 2, 3}));
  // The level rule: one turn brought in once each way, then the four pieces.
  EXPECT_FLOAT_EQ(value(0.2f, 0.8f, 30), 0.5f);
  EXPECT_FLOAT_EQ(value(0.2f, 0.8f, 100), 0.8f);
  EXPECT_FLOAT_EQ(value(0.2f, 0.8f, 210), 0.5f);
  EXPECT_FLOAT_EQ(value(0.2f, 0.8f, 300), 0.2f);
  // Both 390 and -330 come to 30 degrees, halfway up the rise: 0.2 + 0.6 * 30 / 60 = 0.5.
  EXPECT_FLOAT_EQ(value(0.2f, 0.8f, 390), 0.5f);
  EXPECT_FLOAT_EQ(value(0.2f, 0.8f, -330), 0.5f);
}

TEST(ColourHelpers, RectanglesAndRandomFractions) {
  Rect r;
  EXPECT_EQ(setRect(&r, 0, 0, 719, 485), &r);
  // Both corners belong to the rectangle, so the width is 719 - 0 + 1 = 720.
  EXPECT_EQ(getRectWidth(&r), 720);
  EXPECT_EQ(getRectHeight(&r), 486);
  FrameBufferRect f;
  int pixel = 0;
  setFrameBuffer(&f, &pixel, 1, 2, 3, 4);
  EXPECT_EQ(f.buffer, &pixel);
  EXPECT_EQ((Triple{f.rect.x0, f.rect.y0, f.rect.x1}), (Triple{1, 2, 3}));
  EXPECT_EQ(f.rect.y1, 4);
  testing::internal::CaptureStdout();
  printRect(&r, "frame");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "frame [0,0]-[719,485]\n");
  // A fixed seed makes the draws repeatable, so the bounds on the extremes below cannot fail by
  // chance from run to run.
  srandom(1);
  float lowest = 1, highest = 0;
  for (int i = 0; i < 100000; ++i) {
    const float x = frand();
    lowest = std::min(lowest, x), highest = std::max(highest, x);
    ASSERT_LT(x, 1.0f);
    ASSERT_GE(x, 0.0f);
  }
  EXPECT_LT(lowest, 0.001f);
  EXPECT_GT(highest, 0.999f);
}

}  // namespace
