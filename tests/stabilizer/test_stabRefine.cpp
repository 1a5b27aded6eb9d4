// Sub-pixel refinement of a match: smooth patterns moved by known fractions of a pixel, exact
// and flat matches, and placements that leave the frame in part.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "stabilizer/stabContext.h"
#include "tests/stabilizer/stab_fixture.h"

namespace {

using Image = std::vector<uint8_t>;

// A smooth colour pattern f(x - ox, y - oy), rounded to bytes.
Image render(int width, int height, double ox, double oy) {
  Image im(size_t(width) * height * 3);
  const double tau = 2 * std::numbers::pi;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) {
        const double u = x - ox, v = y - oy;
        const double f = 128 + 55 * std::sin(tau * u / (19 + 2 * c) + c) * std::cos(tau * v / 23 - 0.5 * c) +
                         40 * std::sin(tau * (u + 0.7 * v) / 29 + 1.3);
        im[(size_t(y) * width + x) * 3 + c] = uint8_t(std::lround(f));
      }
  return im;
}

// A blob symmetric about (cx, cy).
Image blob(int width, int height, int cx, int cy) {
  Image im(size_t(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double r2 = (x - cx) * (x - cx) + 0.5 * (y - cy) * (y - cy);
      for (int c = 0; c < 3; ++c) im[(size_t(y) * width + x) * 3 + c] = uint8_t(std::lround(30 + (200 - 40 * c) * std::exp(-r2 / 30)));
    }
  return im;
}

Image patchOf(const Image& frame, int width, int height, int cx, int cy, int rw, int rh) {
  Image p(size_t(2 * rw + 1) * (2 * rh + 1) * 3);
  stCopyPatch(frame.data(), width, height, cx - rw, cy - rh, cx + rw, cy + rh, p.data());
  return p;
}

TEST(StabRefine, FractionalMovesAreFoundToATenthOfAPixel) {
  const int W = 64, H = 64, cx = 32, cy = 30, rw = 8, rh = 7;
  const Image reference = render(W, H, 0, 0);
  const Image patch = patchOf(reference, W, H, cx, cy, rw, rh);
  const double moves[][2] = {{0.25, -0.4}, {0.5, 0}, {-0.7, 0.3}, {0.1, 0.9}, {-1.3, -0.2}, {0, 0}};
  for (const auto& m : moves) {
    const Image frame = render(W, H, m[0], m[1]);
    float x = float(stRound(float(cx + m[0]))), y = float(stRound(float(cy + m[1])));
    stRefineMatch(nullptr, 0, frame.data(), W, H, patch.data(), rw, rh, &x, &y);
    EXPECT_NEAR(x, cx + m[0], 0.1) << "move " << m[0] << ", " << m[1];
    EXPECT_NEAR(y, cy + m[1], 0.1) << "move " << m[0] << ", " << m[1];
  }
}

TEST(StabRefine, ExactAndFlatMatchesStayPut) {
  const int W = 48, H = 40, rw = 6, rh = 5;
  const Image frame = blob(W, H, 20, 17);
  const Image patch = patchOf(frame, W, H, 20, 17, rw, rh);
  float x = 20, y = 17;
  stRefineMatch(nullptr, 0, frame.data(), W, H, patch.data(), rw, rh, &x, &y);
  EXPECT_EQ(x, 20.0f);
  EXPECT_EQ(y, 17.0f);

  // Every placement equally far: no parabola has a vertex, nothing moves.
  for (uint8_t level : {uint8_t(90), uint8_t(91)}) {
    const Image flat(size_t(W) * H * 3, 90);
    const Image flatPatch(size_t(2 * rw + 1) * (2 * rh + 1) * 3, level);
    float fx = 24, fy = 11;
    stRefineMatch(nullptr, 0, flat.data(), W, H, flatPatch.data(), rw, rh, &fx, &fy);
    EXPECT_EQ(fx, 24.0f) << int(level);
    EXPECT_EQ(fy, 11.0f) << int(level);
  }
}

// The distance of a placement over the frame's edge: the squared differences of the visible
// pixels, scaled to the whole patch.
TEST(StabRefine, DistanceAtTheEdgeIsTheVisiblePartScaled) {
  const int W = 40, H = 30, rw = 3, rh = 2, RW = 7, RH = 5;
  const Image frame = stab_test::texture(W, H, 3);
  const Image patch = stab_test::texture(RW, RH, 4);
  struct Case {
    int x, y;
    bool overlaps;
  } cases[] = {{1, 0, true},   {0, 29, true},  {39, 1, true},   {38, 28, true},
               {20, 15, true}, {-3, 10, true}, {-4, 10, false}, {10, 32, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    double sum = 0;
    int visible = 0;
    for (int v = 0; v < RH; ++v)
      for (int u = 0; u < RW; ++u) {
        const int fx = c.x - rw + u, fy = c.y - rh + v;
        if (fx < 0 || fx >= W || fy < 0 || fy >= H) continue;
        ++visible;
        const uint8_t* p = &patch[size_t(RW * RH - 1 - (v * RW + u)) * 3];
        for (int k = 0; k < 3; ++k) {
          const double d = double(frame[(size_t(fy) * W + fx) * 3 + k]) - p[k];
          sum += d * d;
        }
      }
    double distance = -1;
    ASSERT_EQ(stMatchDistance(frame.data(), c.x, c.y, W, H, patch.data(), rw, rh, &distance), c.overlaps ? 1 : 0);
    if (c.overlaps) {
      ASSERT_GT(visible, 0);
      EXPECT_DOUBLE_EQ(distance, sum * RW * RH / visible);
    } else {
      EXPECT_EQ(distance, -1) << "no distance without overlap";
    }
  }
}

// A match whose neighbourhood leaves the frame keeps the coarse position.
TEST(StabRefine, NeighbourhoodOutsideTheFrameKeepsThePosition) {
  const int W = 20, H = 16, rw = 3, rh = 3;
  const Image frame = stab_test::texture(W, H, 8);
  const Image patch = stab_test::texture(2 * rw + 1, 2 * rh + 1, 9);
  float x = -4, y = 5;  // the column at -5 lies wholly outside
  stRefineMatch(nullptr, 0, frame.data(), W, H, patch.data(), rw, rh, &x, &y);
  EXPECT_EQ(x, -4.0f);
  EXPECT_EQ(y, 5.0f);
}

}  // namespace
