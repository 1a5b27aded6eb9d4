// HLS conversions: a 17-step grid against an independent converter's results (kept as two
// 16-bit pictures, written by fixtures/make_hls_golden.py), and the model's edge values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "colour/corrUtils.h"

namespace {

constexpr int GridSteps = 17;
constexpr int GridPixels = GridSteps * GridSteps * GridSteps;
constexpr float Full = 65535.0f;

// The grid the pictures were made from: pixel (r * 17 + g) * 17 + b holds the levels
// round(i * 65535 / 16) of r, g and b.
uint16_t GridLevel(int i) { return static_cast<uint16_t>(std::lround(i * 65535.0 / (GridSteps - 1))); }

void GridPixel(int index, float out[3]) {
  out[0] = GridLevel(index / (GridSteps * GridSteps)) / Full;
  out[1] = GridLevel(index / GridSteps % GridSteps) / Full;
  out[2] = GridLevel(index % GridSteps) / Full;
}

// A binary 16-bit PPM as three levels a pixel.
std::vector<uint16_t> ReadPpm16(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maximum = 0;
  in >> magic >> width >> height >> maximum;
  in.get();
  if (!in || magic != "P6" || maximum != 65535) return {};
  std::vector<uint16_t> levels(static_cast<size_t>(width) * height * 3);
  for (uint16_t& v : levels) {
    const int hi = in.get();
    const int lo = in.get();
    v = static_cast<uint16_t>(hi << 8 | lo);
  }
  if (!in) return {};
  return levels;
}

// Distance of two hues as fractions of a turn, the short way round.
float HueDistance(float a, float b) {
  float d = std::fabs(a - b);
  return std::fmin(d, 1.0f - d);
}

TEST(HlsConversion, RgbToHlsAgreesWithTheReferenceOverTheGrid) {
  const std::vector<uint16_t> hsl = ReadPpm16(ZELKO_SOURCE_PATH("/tests/colour/fixtures/hls_from_rgb.ppm"));
  ASSERT_EQ(hsl.size(), size_t(GridPixels) * 3);
  // The reference rounds to 16 bits: half a step, and a little for single precision.
  const float tolerance = 1.0f / Full;
  for (int i = 0; i < GridPixels; ++i) {
    float rgb[3];
    GridPixel(i, rgb);
    float h = -1, l = -1, s = -1;
    CorrUtils_RGB_2_HLS(rgb[0], rgb[1], rgb[2], &h, &l, &s);
    SCOPED_TRACE("pixel " + std::to_string(i) + " rgb " + std::to_string(rgb[0]) + " " +
                 std::to_string(rgb[1]) + " " + std::to_string(rgb[2]));
    EXPECT_LE(HueDistance(h, hsl[3 * i] / Full), tolerance);
    EXPECT_NEAR(s, hsl[3 * i + 1] / Full, tolerance);
    EXPECT_NEAR(l, hsl[3 * i + 2] / Full, tolerance);
  }
}

TEST(HlsConversion, HlsToRgbAgreesWithTheReferenceOverTheGrid) {
  const std::vector<uint16_t> rgb = ReadPpm16(ZELKO_SOURCE_PATH("/tests/colour/fixtures/rgb_from_hls.ppm"));
  ASSERT_EQ(rgb.size(), size_t(GridPixels) * 3);
  const float tolerance = 1.0f / Full;
  for (int i = 0; i < GridPixels; ++i) {
    float hsl[3];  // the grid's channels read as hue (a fraction of a turn), saturation, lightness
    GridPixel(i, hsl);
    float r = -1, g = -1, b = -1;
    CorrUtils_HLS_2_RGB(hsl[0] * 360.0f, hsl[2], hsl[1], &r, &g, &b);
    SCOPED_TRACE("pixel " + std::to_string(i));
    EXPECT_NEAR(r, rgb[3 * i] / Full, tolerance);
    EXPECT_NEAR(g, rgb[3 * i + 1] / Full, tolerance);
    EXPECT_NEAR(b, rgb[3 * i + 2] / Full, tolerance);
  }
}

TEST(HlsConversion, RgbToHlsEdgeValues) {
  struct Case {
    float r, g, b;
    float h, l, s;
  };
  const Case cases[] = {
      {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},           // black
      {0.25f, 0.25f, 0.25f, 0.0f, 0.25f, 0.0f},       // any grey: hue and saturation 0
      {0.75f, 0.75f, 0.75f, 0.0f, 0.75f, 0.0f},
      {1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f},           // white
      {1.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f},           // primaries: 0, 1/3 and 2/3 of a turn
      {0.0f, 1.0f, 0.0f, 1.0f / 3.0f, 0.5f, 1.0f},
      {0.0f, 0.0f, 1.0f, 2.0f / 3.0f, 0.5f, 1.0f},
      {0.0f, 1.0f, 1.0f, 0.5f, 0.5f, 1.0f},           // cyan
      {1.0f, 0.0f, 0.5f, 11.0f / 12.0f, 0.5f, 1.0f},  // a hue below red wraps to the top
      {0.5f, 0.25f, 0.25f, 0.0f, 0.375f, 1.0f / 3.0f},  // dark: d / (mx + mn)
      {1.0f, 0.75f, 0.75f, 0.0f, 0.875f, 1.0f},         // light: d / (2 - mx - mn)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b));
    float h = -1, l = -1, s = -1;
    CorrUtils_RGB_2_HLS(c.r, c.g, c.b, &h, &l, &s);
    EXPECT_FLOAT_EQ(h, c.h);
    EXPECT_FLOAT_EQ(l, c.l);
    EXPECT_FLOAT_EQ(s, c.s);
  }
}

TEST(HlsConversion, HlsToRgbEdgeValues) {
  struct Case {
    float h, l, s;
    float r, g, b;
  };
  const Case cases[] = {
      {120.0f, 0.5f, 1.0f, 0.0f, 1.0f, 0.0f},  // green, whatever turn the hue is given in
      {480.0f, 0.5f, 1.0f, 0.0f, 1.0f, 0.0f},
      {-240.0f, 0.5f, 1.0f, 0.0f, 1.0f, 0.0f},
      {0.0f, 0.5f, 1.0f, 1.0f, 0.0f, 0.0f},
      {240.0f, 0.5f, 1.0f, 0.0f, 0.0f, 1.0f},
      {-120.0f, 0.5f, 1.0f, 0.0f, 0.0f, 1.0f},
      {30.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f},  // lightness 1 is white for any saturation
      {30.0f, 1.0f, 0.5f, 1.0f, 1.0f, 1.0f},
      {200.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
      {200.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f},  // lightness 0 is black
      {77.0f, 0.3f, 0.0f, 0.3f, 0.3f, 0.3f},   // no saturation: grey of the lightness
      {36000120.0f, 0.5f, 1.0f, 0.0f, 1.0f, 0.0f},  // a hundred thousand turns on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.h) + " " + std::to_string(c.l) + " " + std::to_string(c.s));
    float r = -1, g = -1, b = -1;
    CorrUtils_HLS_2_RGB(c.h, c.l, c.s, &r, &g, &b);
    EXPECT_FLOAT_EQ(r, c.r);
    EXPECT_FLOAT_EQ(g, c.g);
    EXPECT_FLOAT_EQ(b, c.b);
  }
}

TEST(HlsConversion, AHueOfAnySizeEnds) {
  for (float hue : {1e30f, -1e30f, std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::quiet_NaN()}) {
    float r = -1, g = -1, b = -1;
    CorrUtils_HLS_2_RGB(hue, 0.5f, 1.0f, &r, &g, &b);
    if (std::isfinite(hue)) {
      EXPECT_GE(std::fmin(r, std::fmin(g, b)), 0.0f) << hue;
      EXPECT_LE(std::fmax(r, std::fmax(g, b)), 1.0f) << hue;
    }
  }
}

TEST(HlsConversion, AHueOfAnySizeComesAsWholeDegrees) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float hue;
    int32_t degrees;
  } cases[] = {
      {400.75f, 400}, {-1000.5f, -1000}, {2.0e9f, 2000000000},
      {1e30f, int32_t(std::fmod(1e30f, 360.0f))}, {-3e9f, int32_t(std::fmod(-3e9f, 360.0f))},
      {inf, 0}, {-inf, 0}, {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(CorrUtils_HueDegrees(c.hue), c.degrees) << c.hue;
}

TEST(HlsConversion, RoundTripOfTheGrid) {
  for (int i = 0; i < GridPixels; ++i) {
    float rgb[3], back[3], h, l, s;
    GridPixel(i, rgb);
    CorrUtils_RGB_2_HLS(rgb[0], rgb[1], rgb[2], &h, &l, &s);
    CorrUtils_HLS_2_RGB(h * 360.0f, l, s, &back[0], &back[1], &back[2]);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(back[c], rgb[c], 1e-5f) << "pixel " << i << " channel " << c;
  }
}

}  // namespace
