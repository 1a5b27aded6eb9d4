// FillStroke strokes and the paste coverage composite: the range split, the integer range, the
// region of an RGB fill against OpenCV's floodFill on a film-size canvas, the component order
// of YUV fills, seeds off the frame, YUV fills into a second buffer, the opacity and paint
// image by display, and the composite's coverage.
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#ifdef ZELKO_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include "channels/channel.h"
#include "imgproc/colorspace.h"
#include "imgproc/ip.h"
#include "imgproc/ip_colour.h"
#include "paint/fill_stroke.h"
#include "tests/paint/paste_stroke_fixture.h"

namespace {

using namespace paste_test;

TEST(FillStrokeRange, SplitIntoHardAndSoftParts) {
  struct Case {
    float range, softness;
    int32_t hard, soft;
  } cases[] = {{50, 1, 0, 50}, {50, 0, 50, 0}, {50, 0.3f, 35, 15}, {37, 0.5f, 18, 18},
               {0, 0.5f, 0, 0},  {100, 0.25f, 75, 25}};
  for (const auto& c : cases) {
    int32_t hard = -1, soft = -1;
    p_splitFillRange(c.range, c.softness, &hard, &soft);
    EXPECT_EQ(hard, c.hard) << c.range << " " << c.softness;
    EXPECT_EQ(soft, c.soft) << c.range << " " << c.softness;
  }
}

class FillStroke : public PasteScreen {
 protected:
  explicit FillStroke(int w = 160, int h = 120) : PasteScreen(w, h) {}
  void SetUp() override {
    PasteScreen::SetUp();
    IP_Init();  // the YUV tables
    p_identityMatrix(identity_);
    buffer_.assign(size_t(W) * H * 4, 0);
  }
  struct Result {
    std::vector<uint32_t> buffer;  // the result buffer as packed colours
    int32_t box[4];
  };
  // Fills around (x, y) in the back plane's canvas; test and result are one buffer.
  Result fill(PointStroke& s, int32_t mode, uint32_t colour1) {
    Result r{{}, {-1, -1, -1, -1}};
    p_backbufferActive();
    wmpack(0x00FFFFFF);
    p_paintDrawFill(s.get(), mode, identity_, colour1, buffer_.data(), buffer_.data(), &r.box[0],
                    &r.box[1], &r.box[2], &r.box[3]);
    wmpack(0xFFFFFFFF);
    readsource(SRC_AUTO);
    for (size_t i = 0; i < size_t(W) * H; ++i) r.buffer.push_back(px::load32(buffer_.data() + i * 4));
    return r;
  }
  static void settings(PointStroke& s, float range, float softness, float opacity) {
    ChSetValueClipping(s->chFillRange, 0, 0, 0);
    ChSetValue(s->chFillRange, range);
    ChSetValue(s->chFillSoftness, softness);
    ChSetValue(s->chBrushColor, opacity);
  }
  float identity_[9];
  std::vector<uint8_t> buffer_;
};

// Fractions of a range count for nothing and a negative range is none.
TEST_F(FillStroke, RangeIsItsIntegerPartAndNeverNegative) {
  // Steps of 1 from column to column: the range says how many columns join the seed's.
  std::vector<uint32_t> ramp(size_t(W) * H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) ramp[size_t(y) * W + x] = px::pack(uint8_t(x), uint8_t(x), uint8_t(x));
  auto columns = [&](float range) {
    write(1, ramp);
    PointStroke s({80, 60}, 3);
    s->fill_channel_select = 7;
    settings(s, range, 0, 100);
    const Result r = fill(s, 0, 0xFFFFFF);
    return r.box[2] - r.box[0] + 1;
  };
  EXPECT_EQ(columns(37.9f), 2 * 37 + 1);
  EXPECT_EQ(columns(37), 2 * 37 + 1);
  EXPECT_EQ(columns(-5), 1);
  EXPECT_EQ(columns(0), 1);
}

class FilmFillStroke : public FillStroke {
 protected:
  FilmFillStroke() : FillStroke(1920, 1080) {}
};

#ifdef ZELKO_OPENCV
TEST_F(FilmFillStroke, RgbFillFloodsTheRegionOfOpenCvsFixedRangeFill) {
  // Blocks of 8 x 8 in three greys: 100 and 110 join at range 12, 200 is a wall.
  std::vector<uint32_t> canvas(size_t(W) * H);
  uint32_t x = 12345;
  std::vector<uint8_t> block(size_t(W / 8 + 1) * (H / 8 + 1));
  for (auto& b : block) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    b = (x % 5 < 2) ? 200 : (x % 2 ? 100 : 110);
  }
  cv::Mat image(H, W, CV_8UC3);
  for (int r = 0; r < H; ++r)
    for (int c = 0; c < W; ++c) {
      const uint8_t v = block[size_t(r / 8) * (W / 8 + 1) + c / 8];
      const uint8_t red = v, green = uint8_t(v + 3), blue = uint8_t(v - 2);
      canvas[size_t(r) * W + c] = px::pack(red, green, blue);
      image.at<cv::Vec3b>(r, c) = {red, green, blue};
    }
  // The seed on a 100 block.
  int sx = 960, sy = 540;
  while (block[size_t(sy / 8) * (W / 8 + 1) + sx / 8] != 100) sx += 8;
  cv::Mat mask = cv::Mat::zeros(H + 2, W + 2, CV_8UC1);
  cv::Rect rect;
  cv::floodFill(image, mask, cv::Point(sx, sy), cv::Scalar(), &rect, cv::Scalar::all(12),
                cv::Scalar::all(12), 4 | cv::FLOODFILL_FIXED_RANGE | cv::FLOODFILL_MASK_ONLY | (1 << 8));
  write(1, canvas);
  PointStroke s({float(sx) + 0.7f, float(sy) + 0.2f}, 3);
  s->fill_channel_select = 7;
  settings(s, 12.5f, 0, 100);
  const Result r = fill(s, 0, 0xFFFFFF);
  int32_t differ = 0, filled = 0;
  for (int row = 0; row < H; ++row)
    for (int c = 0; c < W; ++c) {
      const bool changed = r.buffer[size_t(row) * W + c] != canvas[size_t(row) * W + c];
      filled += changed;
      if (changed && (r.buffer[size_t(row) * W + c] & 0xFFFFFF) != 0xFFFFFF) ++differ;
      if (changed != (mask.at<uint8_t>(row + 1, c + 1) != 0)) ++differ;
    }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(filled, 1000);
  EXPECT_EQ(r.box[0], rect.x);
  EXPECT_EQ(r.box[1], rect.y);
  EXPECT_EQ(r.box[2], rect.x + rect.width - 1);
  EXPECT_EQ(r.box[3], rect.y + rect.height - 1);
  // The result is what the canvas shows.
  EXPECT_EQ(back(), r.buffer);
}
#endif

// Each component bit fills its own byte with its own component of the colour: U in byte 1, Y
// in byte 2, V in byte 3 of the result, which keeps the YUV form on full-colour displays.
TEST_F(FillStroke, YuvFillPassesItsColourAsUYV) {
  int y = 0, u = 0, v = 0, gy = 0, gu = 0, gv = 0;
  RgbToYuv(255, 0, 0, &y, &u, &v);
  RgbToYuv(128, 128, 128, &gy, &gu, &gv);
  struct Case {
    uint8_t bit;
    int byte, value;
  } cases[] = {{8, 1, u}, {16, 2, y}, {32, 3, v}};
  const int grey[4] = {0, gu, gy, gv};
  for (const auto& c : cases) {
    SCOPED_TRACE("bit " + std::to_string(c.bit));
    write(1, std::vector<uint32_t>(size_t(W) * H, px::pack(128, 128, 128)));
    PointStroke s({80, 60}, 3);
    s->fill_colour_space = 1;
    s->fill_channel_select = c.bit;
    settings(s, 10, 0, 100);
    fill(s, 0, 0x0000FF);
    const uint8_t* p = buffer_.data() + (size_t(60) * W + 80) * 4;
    for (int b = 1; b <= 3; ++b) EXPECT_NEAR(p[b], b == c.byte ? c.value : grey[b], 1) << "byte " << b;
  }
  // All three: the canvas turns red, on either display (a reduced one reads the canvas from
  // the z-buffer plane in direct mode, so the coverage mode here).
  for (int rgb : {1, 0}) {
    SCOPED_TRACE(rgb ? "full colour" : "reduced colour");
    use(AllHardware[rgb ? 1 : 3]);
    write(1, std::vector<uint32_t>(size_t(W) * H, px::pack(128, 128, 128)));
    PointStroke s({80, 60}, 3);
    s->fill_colour_space = 1;
    s->fill_channel_select = 8 | 16 | 32;
    settings(s, 10, 0, 100);
    fill(s, rgb ? 0 : 2, 0x0000FF);
    const uint32_t shown = back()[size_t(60) * W + 80];
    EXPECT_NEAR(int(shown & 0xFF), 255, 3);
    EXPECT_NEAR(int(shown >> 8 & 0xFF), 0, 3);
    EXPECT_NEAR(int(shown >> 16 & 0xFF), 0, 3);
  }
  // Another colour space draws nothing.
  const auto before = back();
  PointStroke s({80, 60}, 3);
  s->fill_colour_space = 2;
  s->fill_channel_select = 63;
  settings(s, 10, 0, 100);
  const Result r = fill(s, 2, 0x0000FF);
  EXPECT_EQ(back(), before);
  EXPECT_EQ(r.box[0], -1);
}

// The first pixel where two planes of packed colours differ, or "none".
std::string firstDifference(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want, int w) {
  if (got.size() != want.size()) return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size());
  for (size_t i = 0; i < got.size(); ++i)
    if (got[i] != want[i]) {
      char b[96];
      std::snprintf(b, sizeof b, "(%d, %d): %08x, not %08x", int(i % size_t(w)), int(i / size_t(w)),
                    got[i], want[i]);
      return b;
    }
  return "none";
}

// A seed point off the frame, however far and whatever its sign, or no number at all, fills
// nothing; the truncation of a point in the frame stays (-0.5 is column 0).
TEST_F(FillStroke, SeedOffTheFrameOrNoNumberFillsNothing) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<uint32_t> canvas(size_t(W) * H, px::pack(100, 100, 100));
  struct Case {
    float x, y;
    bool fills;
  } cases[] = {{3e9f, 60, false},  {-3e9f, 60, false}, {80, 1e20f, false},  {80, -1e20f, false},
               {inf, 60, false},   {-inf, 60, false},  {nan, 60, false},    {80, nan, false},
               {-1.5f, 60, false}, {float(W), 60, false}, {-0.5f, 60, true}, {float(W) - 0.5f, 60, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    write(1, canvas);
    PointStroke s({c.x, c.y}, 3);
    s->fill_channel_select = 7;
    settings(s, 10, 0, 100);
    Result r = fill(s, 0, 0xFFFFFF);
    for (auto& p : r.buffer) p &= 0xFFFFFF;
    if (c.fills) {
      EXPECT_EQ(r.box[0], 0);
      EXPECT_EQ(r.box[2], W - 1);
      EXPECT_EQ(back()[size_t(60) * W + 5] & 0xFFFFFF, 0xFFFFFFu);
      continue;
    }
    for (int b = 0; b < 4; ++b) EXPECT_EQ(r.box[b], -1) << "box " << b;
    EXPECT_EQ(firstDifference(r.buffer, canvas, W), "none");
    std::vector<uint32_t> shown = back();
    for (auto& p : shown) p &= 0xFFFFFF;
    EXPECT_EQ(firstDifference(shown, canvas, W), "none");
  }
}

// The tack and mask passes fill from one image (test) into another (result, the canvas as
// it was). A YUV fill that way must give what the fill in one buffer gives: the fill colour
// in the region, the canvas (through YUV and back) outside it, and the result buffer in RGB,
// since those callers show it afterwards.
TEST_F(FillStroke, YuvFillIntoASecondBufferGivesWhatOneBufferGives) {
  // Left half grey 100, the seed's region; right half coloured, so that colours read in the
  // wrong space show.
  std::vector<uint32_t> canvas(size_t(W) * H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      canvas[size_t(y) * W + x] = x < W / 2 ? px::pack(100, 100, 100) : px::pack(200, 50, 30);
  int32_t cy = 0, cu = 0, cv = 0, r = 0, g = 0, b = 0;
  IP_RGB_to_YUV_Pixel(200, 50, 30, &cy, &cu, &cv);
  IP_YUV_to_RGB_Pixel(cy, cu, cv, &r, &g, &b);
  const uint32_t outside = px::pack(uint8_t(r), uint8_t(g), uint8_t(b));
  struct Case {
    bool twoBuffers;
    int rgb;
  } cases[] = {{false, 1}, {true, 1}, {false, 0}, {true, 0}};
  std::vector<uint32_t> oneBuffer[2];
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.twoBuffers ? "two buffers, " : "one buffer, ") +
                 (c.rgb ? "full colour" : "reduced colour"));
    use(AllHardware[c.rgb ? 1 : 3]);
    write(1, canvas);
    std::vector<uint8_t> result(size_t(W) * H * 4);
    for (size_t i = 0; i < canvas.size(); ++i) px::store32(result.data() + i * 4, canvas[i]);
    buffer_.assign(size_t(W) * H * 4, 0);
    PointStroke s({20, 60}, 3);
    s->fill_colour_space = 1;
    s->fill_channel_select = 8 | 16 | 32;
    settings(s, 10, 0, 100);
    int32_t box[4] = {-1, -1, -1, -1};
    p_backbufferActive();
    wmpack(0x00FFFFFF);
    uint8_t* into = c.twoBuffers ? result.data() : buffer_.data();
    // A reduced display reads the canvas from the z-buffer plane in direct mode: the coverage
    // mode there.
    p_paintDrawFill(s.get(), c.rgb ? 0 : 2, identity_, 0x0000FF, buffer_.data(), into, &box[0],
                    &box[1], &box[2], &box[3]);
    wmpack(0xFFFFFFFF);
    readsource(SRC_AUTO);
    std::vector<uint32_t> shown = back();
    for (auto& p : shown) p &= 0xFFFFFF;
    EXPECT_EQ(box[0], 0);
    EXPECT_EQ(box[2], W / 2 - 1);
    const uint32_t in = shown[size_t(60) * W + 20];
    EXPECT_NEAR(int(in & 0xFF), 255, 3);
    EXPECT_NEAR(int(in >> 8 & 0xFF), 0, 3);
    EXPECT_NEAR(int(in >> 16 & 0xFF), 0, 3);
    EXPECT_EQ(shown[size_t(60) * W + W - 20], outside);
    if (!c.twoBuffers) {
      oneBuffer[c.rgb] = shown;
      continue;
    }
    EXPECT_EQ(firstDifference(shown, oneBuffer[c.rgb], W), "none");
    std::vector<uint32_t> kept(canvas.size());
    for (size_t i = 0; i < kept.size(); ++i) kept[i] = px::load32(result.data() + i * 4) & 0xFFFFFF;
    EXPECT_EQ(firstDifference(kept, oneBuffer[c.rgb], W), "none") << "the result buffer";
  }
}

// Full colour fills at full strength (in the coverage modes with the medium's pixels); a
// reduced display fills at the brush opacity.
TEST_F(FillStroke, OpacityAndPaintImageByDisplay) {
  std::vector<uint8_t> medium(size_t(W) * H * 4);
  for (size_t i = 0; i < medium.size(); i += 4) px::store32(medium.data() + i, px::pack(40, 80, 160));
  PaintZBuffer = medium.data();
  struct Case {
    int rgb, mode;
    uint32_t expected;
  } cases[] = {
      {1, 0, px::pack(255, 255, 255)},
      {1, 2, px::pack(40, 80, 160)},
      {1, 3, px::pack(40, 80, 160)},
      {0, 2, px::pack(162, 162, 162)},  // 100 + 155 x 0.4
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("rgb " + std::to_string(c.rgb) + " mode " + std::to_string(c.mode));
    use(AllHardware[c.rgb ? 1 : 3]);
    write(1, std::vector<uint32_t>(size_t(W) * H, px::pack(100, 100, 100)));
    PointStroke s({80, 60}, 3);
    s->fill_channel_select = 7;
    settings(s, 10, 0, 40);
    fill(s, c.mode, 0xFFFFFF);
    const uint32_t got = back()[size_t(60) * W + 80];
    for (int b = 0; b < 24; b += 8)
      EXPECT_NEAR(int(got >> b & 0xFF), int(c.expected >> b & 0xFF), 1) << "bits " << b;
  }
}

TEST_F(FillStroke, PasteCoverageLaysTheMediumOnlyWhereThePasteIs) {
  const int pw = 20, ph = 20;
  std::vector<uint32_t> pixels(size_t(pw) * ph);
  for (int r = 0; r < ph; ++r)
    for (int c = 0; c < pw; ++c)
      pixels[size_t(r) * pw + c] = c == pw - 1 || r == ph - 1 ? 0x00123456 : 0xFF123456;
  PaintPaste* p = paste(pw, ph, pixels);
  const auto canvas = randomColours(size_t(W) * H, 21);
  for (size_t i = 0; i < canvas.size(); ++i) px::store32(tmp_.data() + i * 4, canvas[i]);
  const uint32_t m = px::pack(200, 30, 90);
  for (int opacity : {100, 50}) {
    SCOPED_TRACE(opacity);
    for (size_t i = 0; i < canvas.size(); ++i) px::store32(zbuf_.data() + i * 4, m | 0xFF000000u);
    target(1);
    wmpack(0x00FFFFFF);
    blendfunction(BF_SA, BF_MSA);
    p_compositePasteCoverage(p, float(opacity), 80, 60, 1, 1);
    wmpack(0xFFFFFFFF);
    const auto got = back();
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const size_t i = size_t(y) * W + x;
        const bool inside = x >= 80 - pw / 2 && x < 80 + pw / 2 - 1 && y >= 60 - ph / 2 && y < 60 + ph / 2 - 1;
        const uint32_t a = zbuf_[i * 4];
        if (!inside) {
          ASSERT_EQ(a, 0u) << x << ", " << y;
          ASSERT_EQ(got[i] & 0xFFFFFF, canvas[i] & 0xFFFFFF) << x << ", " << y;
          continue;
        }
        ASSERT_NEAR(int(a), 255 * opacity / 100, 1) << x << ", " << y;
        for (int b = 0; b < 24; b += 8) {
          const double want = double(canvas[i] >> b & 0xFF) +
                              (double(m >> b & 0xFF) - double(canvas[i] >> b & 0xFF)) * opacity / 100.0;
          ASSERT_NEAR(double(got[i] >> b & 0xFF), want, 1) << x << ", " << y;
        }
      }
  }
}

}  // namespace
