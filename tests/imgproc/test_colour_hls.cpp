// The table-driven HLS conversions: tables against their rules in double precision where the
// rules say so, the documented colours and shifts, buffers against the pixel functions, and
// the floating-point screen forms.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "imgproc/ip.h"
#include "imgproc/ip_colour.h"
#include "tests/imgproc/colour_fixture.h"
#include "tests/imgproc/kernel_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Triple = std::vector<int32_t>;

// Checks the HLS conversions in layers: lookup tables, single pixels, whole buffers and the
// screen. The table test recomputes entries from their formulas and compares them exactly. The
// pixel functions are held against fixed colours and hue shifts, and then serve as the reference
// for the buffer test, so an error common to both shows only in the pixel tests. The screen test
// has a floating-point reference of its own. Frame geometry is shared state, set with setGeometry
// before a buffer or screen kernel runs.
int byteOf(double x) { return x < 0 ? 0 : x >= 255 ? 255 : int(x); }

TEST(HlsTables, EqualTheirRulesWhereTheyAreRead) {
  int32_t h, l, s;
  // Both directions run once before any table is read; the values they return are not checked.
  IP_RGB_to_HLS_Pixel(0, 0, 0, &h, &l, &s);
  IP_HLS_to_RGB_Pixel(0, 0, 0, &h, &l, &s, 0);
  for (int d = 0; d < 256; ++d) {
    for (int sum = d; sum < 512; ++sum) {
      // Read for d no larger than the divisor: max - min against max + min.
      if (d == 0) {
        // Equal channels have no saturation. Taking d = 0 apart also keeps 0 / 0 out of the
        // formulas below.
        ASSERT_EQ(IP_SatLut[0][0][sum], 0);
        ASSERT_EQ(IP_SatLut[1][0][sum], 0);
        continue;
      }
      if (sum <= 255 && sum > 0 && d <= sum) {
        ASSERT_EQ(IP_SatLut[0][d][sum], int(std::trunc(double(float(255 * d) / float(sum))))) << d << "," << sum;
      }
      // With sum = max + min, d <= 510 - sum says no more than max <= 255, so all real colours
      // pass. It also drops sum = 510, where the divisor would be 0. For 255, 128, 128: d = 127,
      // sum = 383, and 255 * 127 / 127 = 255.
      if (sum > 255 && d <= 510 - sum) {
        ASSERT_EQ(IP_SatLut[1][d][sum], int(std::trunc(double(float(255 * d) / float(510 - sum))))) << d << "," << sum;
      }
    }
    // x never exceeds d, so an entry is at most 42, reached at x = d. Row 0 is spelled out because
    // its divisor is 0.
    for (int x = 0; x <= d; ++x)
      ASSERT_EQ(IP_HueLut[d][x], d == 0 ? 0 : int(std::trunc(x * 42.666667 / double(float(d))))) << d << "," << x;
  }
  for (int i = 0; i < 256; ++i) ASSERT_EQ(IP_HlsLevel[i], float(i / 255.0));
  for (int L = 0; L < 256; ++L)
    for (int S = 0; S < 256; ++S) {
      const double level = double(float(L / 255.0));
      // The casts to float belong to the rule: the results are truncated and compared exactly, so
      // rounding elsewhere could move an entry by one. For L = 100, S = 200: m2 = 0.392 * 455 =
      // 178.4 and m1 = 200 - 178.4 = 21.6, stored as 178 and 21.
      const float m2 = L < 128 ? float(level * (255 + S)) : float(L + S) - float(level) * float(S);
      const float m1 = float(2 * L) - m2;
      ASSERT_EQ(IP_HlsM2[L][S], byteOf(m2)) << L << "," << S;
      ASSERT_EQ(IP_HlsM1[L][S], byteOf(m1)) << L << "," << S;
    }
  for (int d = 0; d < 256; ++d)
    for (int x = 0; x < 256; ++x) {
      const float q = float(x * 6 / 255.0);
      // Up to x = 42 the factor q stays below 1 (42 * 6 / 255 = 0.988), so the rising entry cannot
      // exceed d.
      if (x < 43) { ASSERT_EQ(IP_HlsRise[d][x], int(std::trunc(float(d) * q))) << d << "," << x; }
      // The falling factor 4 - q runs from 0.988 at x = 128 to exactly 0 at x = 170; one step
      // further it would be negative.
      if (x >= 128 && x <= 170) { ASSERT_EQ(IP_HlsFall[d][x], int(std::trunc(d * (4 - double(q))))) << d << "," << x; }
      ASSERT_EQ(IP_HlsAdd[d][x], (d + x) % 256);
    }
}

struct HlsCase {
  const char* name;
  Triple rgb, hls, back;  // back: with shift 0; empty when not documented
};

TEST(HlsPixels, GiveTheDocumentedValuesBothWays) {
  // The round trip loses precision for saturated colours: red comes back as 254, 0, 5, while the
  // three greys return exactly. Lightness is the truncated mean of the largest and smallest
  // channel, as in (255 + 128) / 2 = 191 for pink.
  const HlsCase cases[] = {
      {"red", {255, 0, 0}, {42, 127, 255}, {254, 0, 5}},
      {"green", {0, 255, 0}, {128, 127, 255}, {5, 254, 0}},
      {"blue", {0, 0, 255}, {213, 127, 255}, {0, 5, 254}},
      {"yellow", {255, 255, 0}, {86, 127, 255}, {}},
      {"magenta", {255, 0, 255}, {255, 127, 255}, {}},
      {"white", {255, 255, 255}, {213, 255, 0}, {255, 255, 255}},
      {"black", {0, 0, 0}, {213, 0, 0}, {0, 0, 0}},
      {"grey", {128, 128, 128}, {213, 128, 0}, {128, 128, 128}},
      {"pink", {255, 128, 128}, {42, 191, 255}, {255, 127, 130}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Triple hls(3), rgb(3);
    IP_RGB_to_HLS_Pixel(c.rgb[0], c.rgb[1], c.rgb[2], &hls[0], &hls[1], &hls[2]);
    EXPECT_EQ(hls, c.hls);
    if (c.back.empty()) continue;
    // Takes the hue, lightness and saturation just computed, not the listed ones, so a wrong
    // forward result can fail this check too.
    IP_HLS_to_RGB_Pixel(hls[0], hls[1], hls[2], &rgb[0], &rgb[1], &rgb[2], 0);
    EXPECT_EQ(rgb, c.back);
  }
}

// The shift in degrees becomes steps added to the hue: −300 and 60 add none, 0 adds 212 and
// 420 adds 255. Without saturation or lightness the pixel is grey whatever hue and shift.
TEST(HlsPixels, ShiftTheHueInSteps) {
  const struct {
    int32_t shift, steps;
  } shifts[] = {{-300, 0}, {60, 0}, {0, 212}, {420, 255}};
  for (const auto& c : shifts) {
    SCOPED_TRACE(c.shift);
    for (int hue : {0, 42, 100, 200, 255}) {
      Triple shifted(3), plain(3);
      IP_HLS_to_RGB_Pixel(hue, 100, 200, &shifted[0], &shifted[1], &shifted[2], c.shift);
      // Shift 0 already adds 212 steps, so the plain call needs a hue with 212 taken off. Adding
      // 512 keeps the left side of % positive: hue 0 with 0 steps gives 300 % 256 = 44, where -212
      // % 256 would stay negative.
      IP_HLS_to_RGB_Pixel((hue + c.steps - 212 + 512) % 256, 100, 200, &plain[0], &plain[1], &plain[2], 0);
      EXPECT_EQ(shifted, plain) << "hue " << hue;
    }
  }
  for (int32_t shift : {-300, 0, 17, 420}) {
    Triple rgb(3);
    IP_HLS_to_RGB_Pixel(77, 90, 0, &rgb[0], &rgb[1], &rgb[2], shift);
    EXPECT_EQ(rgb, (Triple{90, 90, 90}));
    IP_HLS_to_RGB_Pixel(77, 0, 200, &rgb[0], &rgb[1], &rgb[2], shift);
    EXPECT_EQ(rgb, (Triple{0, 0, 0}));
  }
}

TEST(HlsBuffers, ConvertEveryPixelAsThePixelFunctionsDo) {
  const int w = 41, h = 9, n = w * h;
  setGeometry(w, h);
  for (int workers : workerCounts()) {
    Workers pool(workers);
    SCOPED_TRACE(std::to_string(workers) + " workers");
    const Bytes source = randomBytes(size_t(n * 3), uint32_t(workers));
    Bytes hls(source.size()), inPlace = source;
    IP_RGB_to_HLS_Buffer(source.data(), hls.data());
    // Source and destination are one buffer here, so a pixel must be read in full before it is
    // overwritten.
    IP_HLS_Buffer(inPlace.data(), inPlace.data());
    EXPECT_EQ(inPlace, hls);
    for (int32_t shift : {0, 60, 135, -500}) {
      Bytes rgb(source.size()), back = hls;
      IP_HLS_to_RGB_Buffer(hls.data(), rgb.data(), shift);
      IP_HLS_to_RGB_Buffer(back.data(), back.data(), shift);
      EXPECT_EQ(back, rgb);
      for (int i = 0; i < n; ++i) {
        const uint8_t* s = &source[size_t(i * 3)];
        const uint8_t* p = &hls[size_t(i * 3)];
        const uint8_t* q = &rgb[size_t(i * 3)];
        Triple want(3), got{p[0], p[1], p[2]};
        // Colour bytes lie in the order B, G, R, hence the reversed indices; HLS bytes lie as H,
        // L, S and are taken in order.
        IP_RGB_to_HLS_Pixel(s[2], s[1], s[0], &want[0], &want[1], &want[2]);
        ASSERT_EQ(got, want) << "pixel " << i;
        IP_HLS_to_RGB_Pixel(p[0], p[1], p[2], &want[0], &want[1], &want[2], shift);
        ASSERT_EQ((Triple{q[2], q[1], q[0]}), want) << "pixel " << i << " shift " << shift;
      }
    }
  }
}

// Both screen forms compute in floating point: in with RgbToHls, back with the HLS model and
// the level truncated without a rounding half.
TEST(HlsScreen, ConvertsTheScreenMaskInFloatingPoint) {
  const int fw = 25, fh = 14, x0 = 3, y0 = 2;
  const FrameWindow window(40, 30, x0, y0, fw, fh);
  setGeometry(fw, fh);
  Bytes ipBuffer(static_cast<size_t>(FrameBufferSize));
  IP_Buffer = ipBuffer.data();
  const Bytes picture = randomBytes(size_t(fw * fh * 4), 21);
  putPicture(picture, x0, y0, fw, fh);
  // The mask corners are inclusive: columns 3 to 27 and rows 2 to 15.
  scrmask(Screencoord(x0), Screencoord(x0 + fw - 1), Screencoord(y0), Screencoord(y0 + fh - 1));
  IP_HLS_Screen();
  const Bytes hls = getPicture(x0, y0, fw, fh);
  // Set afresh, so that the way back does not depend on the mask left by the first conversion and
  // the read-back.
  scrmask(Screencoord(x0), Screencoord(x0 + fw - 1), Screencoord(y0), Screencoord(y0 + fh - 1));
  IP_RGB_from_HLS_Screen();
  const Bytes rgb = getPicture(x0, y0, fw, fh);
  for (int i = 0; i < fw * fh; ++i) {
    const uint8_t* s = &picture[size_t(i * 4)];
    const uint8_t* p = &hls[size_t(i * 4)];
    int hh, ll, ss;
    RgbToHls(s[3], s[2], s[1], &hh, &ll, &ss);
    ASSERT_EQ((Triple{p[1], p[2], p[3]}), (Triple{hh, ll, ss})) << "pixel " << i;
    // The reference starts from the HLS bytes read off the screen, not from the picture, so the
    // loss of the first conversion does not count against the second.
    const float H = float(p[1]) / 255.0f * 360.0f, L = float(p[2]) / 255.0f, S = float(p[3]) / 255.0f;
    const float m2 = L <= 0.5f ? L * (1 + S) : L + S - L * S, m1 = 2 * L - m2;
    Triple want{int(L * 255), int(L * 255), int(L * 255)};
    // Red, green and blue use the same curve at H + 120, H and H - 120. Zero saturation skips it
    // and keeps the grey set above.
    if (S != 0) want = {int(value(m1, m2, H + 120) * 255), int(value(m1, m2, H) * 255), int(value(m1, m2, H - 120) * 255)};
    const uint8_t* q = &rgb[size_t(i * 4)];
    ASSERT_EQ((Triple{q[3], q[2], q[1]}), want) << "pixel " << i;
  }
  // ipBuffer is freed when the test returns, so the global must not go on pointing to it.
  IP_Buffer = nullptr;
}

}  // namespace
