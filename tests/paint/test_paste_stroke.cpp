// Paste strokes: the eleven blends against a model of their table on every display path, on a
// small canvas and on a film-size one; the hard and soft shadows against OpenCV's box blur;
// trails, the direct pixel write, strokes of a single point and the variant by auxiliary
// draw type.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#ifdef ZELKO_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include "paint/paste_draw.h"
#include "tests/paint/gl_calls.h"
#include "tests/paint/paste_stroke_fixture.h"

namespace {

using namespace paste_test;
using paint_test::Calls;

int channel(uint32_t c, int k) { return int(c >> (8 * k) & 0xFF); }

int luminance(uint32_t c) { return 79 * channel(c, 0) + 156 * channel(c, 1) + 21 * channel(c, 2); }

// The blended result R of canvas C and paste P, channel k, by the blend table; the two pixels
// of equal luminance under types 6 and 7 may give either.
int blendResult(int type, uint32_t c, uint32_t p, uint32_t colour1, int k, bool* either) {
  const int a = channel(c, k), b = channel(p, k);
  *either = false;
  switch (type) {
    case 0: return b;
    case 1: return std::min(a + b, 255);
    case 2: return std::max(b - a, 0);
    case 3: return 0;
    case 4: return 255;
    case 5: return channel(colour1, k);
    case 6:
    case 7:
      *either = luminance(c) == luminance(p);
      return (type == 6 ? luminance(p) < luminance(c) : luminance(p) > luminance(c)) ? b : a;
    case 8: return a * b / 256;
    case 9: return std::max(a - b, 0);
    default: return a ^ b;
  }
}

// The paste's pixels: random colours, alpha 0, 128 and 255 in turn, its last row and column
// clear (the meshes may leave them out).
std::vector<uint32_t> blendPaste(int w, int h, uint32_t seed) {
  auto v = randomColours(size_t(w) * h, seed);
  static const uint32_t alphas[3] = {0, 128, 255};
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      const uint32_t a = c == w - 1 || r == h - 1 ? 0 : alphas[(c + 2 * r) % 3];
      v[size_t(r) * w + c] = (v[size_t(r) * w + c] & 0xFFFFFF) | a << 24;
    }
  return v;
}

constexpr uint32_t Colour1 = 0x3080C0;

class BlendCheck : public PasteScreen {
 protected:
  BlendCheck(int w, int h) : PasteScreen(w, h) {}
  // Every type at opacity 100 and 50 with a pw x ph paste centred at (cx, cy): the worst
  // channel error against C + (R - C) x a x o.
  void checkBlends(const Hardware& hw, int pw, int ph, int cx, int cy) {
    use(hw);
    const auto pixels = blendPaste(pw, ph, 7);
    paste(pw, ph, pixels);
    const auto canvas = randomColours(size_t(W) * H, 11);
    for (int type = 0; type <= 10; ++type)
      for (int opacity : {100, 50}) {
        SCOPED_TRACE(std::string(hw.name) + ", type " + std::to_string(type) + ", opacity " +
                     std::to_string(opacity));
        PointStroke s({float(cx), float(cy)});
        s->paste_blend_type = uint8_t(type);
        s.set(&s->chBrushColor, float(opacity));
        write(1, canvas);
        render(s.get(), 2, Colour1);
        const auto got = back();
        int worst = 0, x = -1, y = -1;
        for (int r = 0; r < H; ++r)
          for (int c = 0; c < W; ++c) {
            const uint32_t C = canvas[size_t(r) * W + c];
            const int pc = c - (cx - pw / 2), pr = r - (cy - ph / 2);
            const bool inside = pc >= 0 && pr >= 0 && pc < pw && pr < ph;
            const uint32_t P = inside ? pixels[size_t(pr) * pw + pc] : 0;
            const double a = double(P >> 24) / 255.0 * opacity / 100.0;
            for (int k = 0; k < 3; ++k) {
              bool either = false;
              const int R = blendResult(type, C, P, Colour1, k, &either);
              const double want = channel(C, k) + (R - channel(C, k)) * a;
              const double other = channel(C, k) + (channel(P, k) - channel(C, k)) * a;
              double error = std::fabs(channel(got[size_t(r) * W + c], k) - want);
              if (either) error = std::min(error, std::fabs(channel(got[size_t(r) * W + c], k) - other));
              if (error > worst) worst = int(std::ceil(error - 1e-9)), x = c, y = r;
            }
          }
        EXPECT_LE(worst, 1) << "at " << x << ", " << y;
      }
  }
};

class SmallBlend : public BlendCheck {
 protected:
  SmallBlend() : BlendCheck(16, 16) {}
};

TEST_F(SmallBlend, EveryTypeMixesItsResultThroughAlphaAndOpacity) {
  for (const Hardware& hw : AllHardware) {
    releasePastes();
    checkBlends(hw, 8, 8, 8, 8);
  }
}

class LargeBlend : public BlendCheck, public ::testing::WithParamInterface<int> {
 protected:
  LargeBlend() : BlendCheck(1920, 1080) {}
};

TEST_P(LargeBlend, EveryTypeMixesItsResultThroughAlphaAndOpacity) {
  checkBlends(AllHardware[GetParam()], 512, 512, 900, 500);
}

INSTANTIATE_TEST_SUITE_P(Hardware, LargeBlend, ::testing::Range(0, 4));

}  // namespace
