// The checks the brush loops make for each sample: whether a dab is laid (on a stepped timer),
// the border crossings of a dab rectangle, overlap and clipping, and the edge extension of a
// dab-sized image.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/clock.h"
#include "paint/brush_checks.h"
#include "paint/canvas.h"
#include "tests/paint/keep.h"

namespace {

using paint_test::Keep;

// The interval timer, stepped by the test: `elapsed` microseconds since the last restart.
int64_t elapsed = 0;
int setCalls = 0;
int getTimer(struct itimerval* v) {
  *v = ClockTimerStart;
  int64_t us = int64_t(v->it_value.tv_sec) * 1000000 + v->it_value.tv_usec - elapsed;
  v->it_value.tv_sec = us / 1000000;
  v->it_value.tv_usec = us % 1000000;
  return 0;
}
int setTimer(const struct itimerval*) {
  ++setCalls;
  return 0;
}

TEST(BrushChecks, ADabIsLaidWhenThePointerMovesOrTheAirbrushIntervalHasPassed) {
  Keep<int (*)(struct itimerval*)> kg{ClockGetTimer};
  Keep<int (*)(const struct itimerval*)> ks{ClockSetTimer};
  Keep<struct itimerval> kstart{ClockTimerStart};
  ClockGetTimer = getTimer, ClockSetTimer = setTimer;
  ClockTimerStart = {};
  ClockTimerStart.it_value.tv_sec = 500;
  setCalls = 0;
  struct Case {
    int32_t continuous;
    uint32_t interval;
    int16_t x, y, lastX, lastY;
    int64_t elapsed;
    int32_t want;
  } cases[] = {
      {0, 1000, 11, 10, 10, 10, 0, 1},        // moved in x
      {0, 1000, 10, -3, 10, 10, 0, 1},        // moved in y
      {0, 0, 10, 10, 10, 10, 5000000, 0},     // still, airbrush off: never
      {1, 1000, 10, 10, 10, 10, 999, 0},
      {1, 1000, 10, 10, 10, 10, 1000, 0},     // equal is not enough
      {1, 1000, 10, 10, 10, 10, 1001, 1},
      {1, 0x80000000u, 10, 10, 10, 10, 3000000, 0},  // the interval is unsigned
      {1, 0, 10, 10, 10, 10, 1, 1},
  };
  for (const Case& c : cases) {
    elapsed = c.elapsed;
    EXPECT_EQ(p_chkApplyBrush(c.continuous, c.interval, c.x, c.y, c.lastX, c.lastY), c.want)
        << c.continuous << " " << c.interval << " " << c.elapsed;
  }
  EXPECT_EQ(setCalls, 0) << "the check never restarts the timer";
}

TEST(BrushChecks, CrossingsOverlapAndClipping) {
  Keep<int16_t> kx{PaintImageBufferX}, kxx{PaintImageBufferXX}, ky{PaintImageBufferY},
      kyy{PaintImageBufferYY};
  PaintImageBufferX = 10, PaintImageBufferXX = 49, PaintImageBufferY = 20, PaintImageBufferYY = 59;
  struct Case {
    int32_t x1, y1, x2, y2;
    int32_t direction, dx, dy;
  } cases[] = {
      {10, 20, 49, 59, 0, 0, 0},     // the image itself
      {40, 30, 50, 40, 2, 2, 0},     // one column past the right edge
      {5, 30, 15, 40, 8, 6, 0},      // left
      {20, 55, 30, 61, 1, 0, 3},     // top
      {20, 18, 30, 25, 4, 0, 3},     // bottom
      {0, 0, 60, 70, 3, 12, 12},     // both sides of both axes: right and top only
      {45, 15, 55, 25, 6, 7, 6},     // right and bottom
      {5, 55, 15, 62, 9, 6, 4},      // left and top
  };
  for (const Case& c : cases) {
    int32_t d = -1, dx = -1, dy = -1;
    EXPECT_EQ(p_CrossPaintImageBorder(c.x1, c.y1, c.x2, c.y2, d, dx, dy), c.direction);
    EXPECT_EQ(d, c.direction);
    EXPECT_EQ(dx, c.dx) << c.x1 << "," << c.y1;
    EXPECT_EQ(dy, c.dy) << c.x1 << "," << c.y1;
    // The same test against an area equal to the image rectangle.
    int32_t d2 = -1, dx2 = -1, dy2 = -1;
    EXPECT_EQ(p_CrossAreaBorder(c.x1, c.y1, c.x2, c.y2, 10, 20, 49, 59, d2, dx2, dy2),
              c.direction);
    EXPECT_EQ(dx2, c.dx);
    EXPECT_EQ(dy2, c.dy);
  }

  const Rect area{10, 20, 49, 59};
  struct Overlap {
    Rect r;
    int32_t outside;
  } overlaps[] = {
      {{0, 0, 9, 70}, 1},   {{50, 0, 60, 70}, 1}, {{0, 0, 70, 19}, 1}, {{0, 60, 70, 80}, 1},
      {{0, 0, 10, 20}, 0},  // meets on a corner pixel
      {{0, 59, 70, 80}, 0},  // shares the top row only
      {{12, 22, 14, 24}, 0},
  };
  for (const Overlap& o : overlaps)
    EXPECT_EQ(p_outsideArea(&o.r, &area), o.outside) << o.r.x0 << "," << o.r.y0;

  Rect out{};
  const Rect inside{5, 25, 30, 70};
  p_clipArea(&inside, &out, &area);
  EXPECT_EQ(std::vector<int32_t>({out.x0, out.y0, out.x1, out.y1}),
            std::vector<int32_t>({10, 25, 30, 59}));
  const Rect beyond{60, 0, 70, 10};
  p_clipArea(&beyond, &out, &area);
  EXPECT_GT(out.x0, out.x1) << "a wholly outside rectangle clips to an empty one";
  EXPECT_GT(out.y0, out.y1);
}

// A 5 x 4 image whose pixel (r, c) holds the bytes alpha 0xA0 + r, blue c, green 0x10 + r,
// red 0x20 + c, extended and compared with the nearest-kept-pixel rule computed here.
TEST(BrushChecks, ExtensionRepeatsTheKeptEdgeInTheChosenChannels) {
  constexpr int W = 5, H = 4;
  auto image = [] {
    std::vector<uint8_t> v(W * H * 4);
    for (int r = 0; r < H; ++r)
      for (int c = 0; c < W; ++c) {
        uint8_t* p = &v[(r * W + c) * 4];
        p[0] = uint8_t(0xA0 + r), p[1] = uint8_t(c), p[2] = uint8_t(0x10 + r), p[3] = uint8_t(0x20 + c);
      }
    return v;
  };
  struct Case {
    int32_t dx, dy, direction, channels;
    bool fills;
    std::string what;
  } cases[] = {
      {2, 0, 2, 15, true, "one column past the right edge"},
      {0, 0, 2, 15, false, "dx 0 fills no column"},
      {1, 0, 2, 15, false, "dx 1 fills no column"},
      {3, 0, 8, 15, true, "two columns past the left"},
      {0, 4, 1, 15, true, "dy = h on a top crossing: row 0 everywhere"},
      {0, 2, 4, 15, true, "bottom"},
      {2, 2, 3, 15, true, "top and right corner"},
      {3, 2, 12, 15, true, "bottom and left corner"},
      {2, 2, 6, 15, true, "right and bottom"},
      {2, 2, 9, 15, true, "top and left"},
      {2, 2, 5, 15, false, "top and bottom fills nothing"},
      {2, 2, 10, 15, false, "right and left fills nothing"},
      {6, 0, 2, 15, false, "dx - 1 >= w fills nothing"},
      {2, 5, 2, 15, false, "dy - 1 >= h fills nothing, whatever the direction"},
      {2, 0, 2, 7, true, "channels 7 keep alpha"},
      {2, 2, 3, 2, true, "green only"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<uint8_t> got = image();
    const std::vector<uint8_t> before = got;
    p_extendBufferRGBAC(got.data(), W, H, k.dx, k.dy, k.direction, k.channels);
    std::vector<uint8_t> want = before;
    if (k.fills) {
      const int n = k.dx > 0 ? k.dx - 1 : k.dx, m = k.dy > 0 ? k.dy - 1 : k.dy;
      const int c0 = k.direction & 8 ? n : 0, c1 = k.direction & 2 ? W - n - 1 : W - 1;
      const int r0 = k.direction & 4 ? m : 0, r1 = k.direction & 1 ? H - m - 1 : H - 1;
      for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c) {
          const int sr = std::min(std::max(r, r0), r1), sc = std::min(std::max(c, c0), c1);
          for (int b = 0; b < 4; ++b)
            if (k.channels & (1 << (3 - b))) want[(r * W + c) * 4 + b] = before[(sr * W + sc) * 4 + b];
        }
      EXPECT_NE(want, before) << "the case fills something";
    }
    EXPECT_EQ(got, want);
  }
}

}  // namespace
