// The match of a reference in a frame: patches found where they were cut (at the centre, at
// the corners, in a frame smaller than the window), no peak where the window or patch loads as
// zeros, the correlation surface against a direct sum, the acceptance test and its rejection
// record, and the peak rules.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "stabilizer/spectrum.h"
#include "tests/stabilizer/stab_fixture.h"

namespace {

using stab_test::StabContext;
using stabilizer::RgbComplex;

class StabMatch : public StabContext {
 protected:
  // Captures tracker 0's reference at (px, py) with its expected values, as tracking does.
  void reference(int px, int py, int rw, int rh) {
    stGrabReference(ctx, 0, 1, float(px), float(py), rw, rh);
    StabTrackerStruct& t = ctx->trackers[0];
    stabAutoCorrelate(ctx, 0, image.data(), t.refCentreX, t.refCentreY, ctx->frameWidth, ctx->frameHeight,
                      t.patchBuffer, rw, rh, fft.data(), t.fftWidth, t.fftHeight);
  }
  int32_t match(const std::vector<uint8_t>& frame, int cx, int cy, float* x, float* y, int frameNumber = 2) {
    StabTrackerStruct& t = ctx->trackers[0];
    return stabCrossCorrelate(ctx, 0, frame.data(), cx, cy, ctx->frameWidth, ctx->frameHeight, t.patchBuffer,
                              t.refHalfWidth, t.refHalfHeight, fft.data(), t.fftWidth, t.fftHeight, &statistics, x,
                              y, frameNumber);
  }
  ColourStatistics statistics{};
};

TEST_F(StabMatch, PatchIsFoundWhereItWasCut) {
  struct Case {
    int width, height, px, py, dx, dy;
  } cases[] = {
      {96, 80, 48, 40, 3, -2},  {96, 80, 10, 10, -4, 3}, {96, 80, 85, 10, 4, 4}, {96, 80, 10, 69, 2, -5},
      {96, 80, 85, 69, -3, 2},  {96, 80, 60, 33, 0, 0},  {24, 20, 12, 10, 2, 1}, {20, 40, 9, 20, -2, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + std::to_string(c.px) + ", " +
                 std::to_string(c.py));
    open(c.width, c.height);
    image = stab_test::texture(c.width, c.height, unsigned(c.px * 100 + c.py));
    lend();
    const int r = c.width < 32 ? 5 : 10;
    reference(c.px, c.py, r, r);
    ASSERT_EQ(ctx->trackers[0].fftWidth, 32);
    float x = 0, y = 0;
    EXPECT_EQ(match(image, c.px + c.dx, c.py + c.dy, &x, &y), 1);
    EXPECT_EQ(stRound(x), c.px);
    EXPECT_EQ(stRound(y), c.py);
    EXPECT_NEAR(x, c.px, 0.25);
    EXPECT_NEAR(y, c.py, 0.25);
    stabClose(ctx);
    ctx = nullptr;
  }
}

// The real parts of the surface are N M times the circular correlation of the normalised,
// Kaiser-weighted window and patch, with zero displacement at (N/2, M/2).
TEST_F(StabMatch, LuminanceSurfaceIsTheWeightedCorrelation) {
  const int W = 80, H = 64, N = 32, M = 32, rw = 7, rh = 9;
  open(W, H);
  image = stab_test::texture(W, H, 21);
  lend();
  reference(40, 30, rw, rh);
  ChSetValue(ctx->trackers[0].trackWidth, 15);
  float x = 0, y = 0;
  const int cx = 44, cy = 27;
  match(image, cx, cy, &x, &y);
  const StabTrackerStruct& t = ctx->trackers[0];
  const StabWindow w = stClipWindow(cx, cy, N, M, W, H);
  const int ww = w.x1 - w.x0 + 1, wh = w.y1 - w.y0 + 1;
  auto weight = [](int i, int n) { return n <= 1 ? 0.0 : double(stabilizer::kaiser(float(double(float(n - 1 - i) / float(n - 1)) - 0.5), 4.0f)); };
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE("colour " + std::to_string(c));
    double mean = 0, deviation = 0;
    for (int j = w.y0; j <= w.y1; ++j)
      for (int i = w.x0; i <= w.x1; ++i) mean += image[(size_t(j) * W + i) * 3 + c];
    mean /= ww * wh;
    for (int j = w.y0; j <= w.y1; ++j)
      for (int i = w.x0; i <= w.x1; ++i) deviation += std::fabs(image[(size_t(j) * W + i) * 3 + c] - mean);
    deviation /= ww * wh;
    EXPECT_NEAR(statistics[size_t(2 * c)], mean, 1e-3);
    EXPECT_NEAR(statistics[size_t(2 * c + 1)], deviation, 1e-3);
    std::vector<double> A(N * M, 0.0), B(N * M, 0.0);
    for (int j = 0; j < wh; ++j)
      for (int i = 0; i < ww; ++i)
        A[size_t((M / 2 - wh / 2 + j) * N + N / 2 - ww / 2 + i)] =
            (image[(size_t(w.y0 + j) * W + w.x0 + i) * 3 + c] - mean) * weight(i, ww) * weight(j, wh) / deviation;
    const int RW = 2 * rw + 1, RH = 2 * rh + 1;
    for (int v = 0; v < RH; ++v)
      for (int u = 0; u < RW; ++u)
        B[size_t((M / 2 - rh + v) * N + N / 2 - rw + u)] =
            (t.patchBuffer[size_t(v * RW + u) * 3 + c] - t.refStatistics[size_t(2 * c)]) * weight(u, RW) *
            weight(v, RH) / t.refStatistics[size_t(2 * c + 1)];
    double largest = 0;
    std::vector<double> want(N * M);
    for (int py = 0; py < M; ++py)
      for (int px = 0; px < N; ++px) {
        const int dx = (px - N / 2 + N) % N, dy = (py - M / 2 + M) % M;
        double s = 0;
        for (int j = 0; j < M; ++j)
          for (int i = 0; i < N; ++i) s += A[size_t(j * N + i)] * B[size_t(((dy - j + M) % M) * N + (dx - i + N) % N)];
        want[size_t(py * N + px)] = s;
        largest = std::fmax(largest, std::fabs(s));
      }
    for (int p = 0; p < N * M; ++p)
      ASSERT_NEAR(fft[size_t(p)].c[c].re / double(N * M), want[size_t(p)], 1e-4 * largest) << "sample " << p;
  }
}

TEST_F(StabMatch, ToleranceDecidesAndRejectionsAreRecorded) {
  const int W = 96, H = 80;
  open(W, H);
  image = stab_test::texture(W, H, 31);
  lend();
  reference(50, 40, 10, 10);
  // The same picture under noise: found, but with other values than expected.
  std::vector<uint8_t> noisy = image;
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> noise(-30, 30);
  for (uint8_t& b : noisy) b = uint8_t(std::clamp(int(b) + noise(rng), 0, 255));
  StabTrackerStruct& t = ctx->trackers[0];
  float x = 0, y = 0;
  EXPECT_EQ(match(noisy, 52, 38, &x, &y, 7), 1) << "100 percent accepts every peak";
  EXPECT_EQ(t.rejectedFrame, -1);
  EXPECT_EQ(stRound(x), 50);
  EXPECT_NE(t.crossValues, t.autoValues);

  ctx->tolerance = 0;
  EXPECT_EQ(match(noisy, 52, 38, &x, &y, 7), 0);
  EXPECT_EQ(t.rejectedFrame, 7);
  EXPECT_EQ(t.rejectedValues, t.crossValues);
  EXPECT_EQ(t.rejectedStatistics, statistics);
  EXPECT_EQ(t.rejectedX, x);
  EXPECT_EQ(t.rejectedY, y);
  EXPECT_EQ(stRound(x), 50);
  EXPECT_EQ(stabIsMatch(ctx, 0, t.rejectedValues, t.rejectedStatistics, 0.5f), 1) << "re-judged later";

  stabFlush(ctx, StabFlushRejected);
  ctx->matchLuminance = ctx->matchEdges = 0;
  ctx->tolerance = 100;
  EXPECT_EQ(match(noisy, 52, 38, &x, &y, 8), 0) << "no score, no peak";
  EXPECT_EQ(t.rejectedFrame, -1) << "and no record";
}

// A frame of one level has no peak with any search box: its window's mean is the level itself,
// so the deviation is 0 even where the window holds more bytes than a float counts exactly.
TEST_F(StabMatch, FlatFrameHasNoPeakWithAnySearchBox) {
  const int W = 720, H = 486;
  for (int half : {15, 100, 200}) {
    open(W, H);
    image = stab_test::texture(W, H, 7);
    lend();
    StabTrackerStruct& t = ctx->trackers[0];
    ChSetValue(t.trackWidth, float(half));
    ChSetValue(t.trackHeight, float(half));
    reference(360, 243, 10, 10);
    for (int level : {0, 128, 137, 255})
      for (int tolerance : {100, 50}) {
        SCOPED_TRACE("search half " + std::to_string(half) + " level " + std::to_string(level) + " tolerance " +
                     std::to_string(tolerance));
        const std::vector<uint8_t> flat(image.size(), uint8_t(level));
        ctx->tolerance = tolerance;
        t.rejectedFrame = -1;
        float x = 0, y = 0;
        EXPECT_EQ(match(flat, 362, 241, &x, &y), 0);
        EXPECT_NE(t.rejectedFrame, 2) << "a flat frame leaves no rejection record";
        for (int c = 0; c < 3; ++c) {
          EXPECT_EQ(statistics[size_t(2 * c)], float(level)) << "colour " << c;
          EXPECT_EQ(statistics[size_t(2 * c + 1)], 0.0f) << "colour " << c;
        }
      }
    stabClose(ctx);
    ctx = nullptr;
  }
}

// A window or patch one pixel wide or high has weight 0 and loads as zeros, however textured the
// frame is there: its surface holds no peak, so nothing is found and nothing is recorded.
TEST_F(StabMatch, OnePixelWindowOrPatchHasNoPeak) {
  open(64, 48);
  image = stab_test::texture(64, 48, 5);
  lend();
  reference(30, 20, 4, 4);
  StabTrackerStruct& t = ctx->trackers[0];
  struct Case {
    const char* name;
    int width, height, cx, cy, rw, rh;
  } cases[] = {
      {"frame one column wide", 1, 48, 0, 20, 4, 4},
      {"frame one row high", 64, 1, 30, 0, 4, 4},
      {"patch one column wide", 64, 48, 30, 20, 0, 4},
      {"patch one row high", 64, 48, 30, 20, 4, 0},
  };
  for (const Case& c : cases)
    for (int tolerance : {100, 0}) {
      SCOPED_TRACE(std::string(c.name) + " tolerance " + std::to_string(tolerance));
      const std::vector<uint8_t> frame = stab_test::texture(c.width, c.height, 9);
      ctx->tolerance = float(tolerance);
      t.rejectedFrame = -1;
      float x = -1, y = -1;
      EXPECT_EQ(stabCrossCorrelate(ctx, 0, frame.data(), c.cx, c.cy, c.width, c.height, t.patchBuffer, c.rw, c.rh,
                                   fft.data(), t.fftWidth, t.fftHeight, &statistics, &x, &y, 2),
                0)
          << "found at " << x << ", " << y;
      EXPECT_EQ(t.rejectedFrame, -1);
    }
}

// A centre at the ends of the int range (a saturated prediction) searches the window at the
// frame's edge, as any centre beyond the frame does.
TEST_F(StabMatch, FarCentresSearchAWindowInsideTheFrame) {
  const int W = 96, H = 80, N = 32, M = 32;
  open(W, H);
  image = stab_test::texture(W, H, 41);
  lend();
  reference(48, 40, 10, 10);
  const int32_t big = std::numeric_limits<int32_t>::max(), small = std::numeric_limits<int32_t>::min();
  for (int32_t cx : {big, small, big - 15, 100000000, -100000000})
    for (int32_t cy : {big, small, big - 15, 100000000, -100000000}) {
      SCOPED_TRACE("centre " + std::to_string(cx) + ", " + std::to_string(cy));
      const StabWindow w = stClipWindow(cx, cy, N, M, W, H);
      const bool right = cx > 0, top = cy > 0;
      EXPECT_EQ(std::vector<int>({w.x0, w.x1, w.cX}), right ? std::vector<int>({W - 31, W - 1, N - 1})
                                                             : std::vector<int>({0, 30, 0}));
      EXPECT_EQ(std::vector<int>({w.y0, w.y1, w.cY}), top ? std::vector<int>({H - 31, H - 1, M - 1})
                                                           : std::vector<int>({0, 30, 0}));
      float x = -1, y = -1;
      if (match(image, cx, cy, &x, &y)) {
        EXPECT_TRUE(x >= 0 && x < W && y >= 0 && y < H) << x << ", " << y;
      }
    }
}

TEST_F(StabMatch, AcceptanceComparesEachColourWithTheExpectedValues) {
  open(64, 48);
  StabTrackerStruct& t = ctx->trackers[0];
  const CorrelationValues expected = {2, 4, 1, 2, 1, 1}, zeroGreen = {2, 4, 0, 2, 1, 1};
  struct Case {
    int luminance, edges;
    CorrelationValues expected, measured;
    float tolerance;
    int match;
  } cases[] = {
      {1, 1, expected, {2, 4, 1, 2, 1, 1}, 0.0f, 1},
      {1, 1, expected, {1.5f, 4, 1, 2, 1, 1}, 0.2f, 0},      // blue luminance 25 percent off
      {1, 1, expected, {1.5f, 3, 1, 2, 1, 1}, 0.3f, 1},      // its edge scaled by 0.75 first
      {1, 0, expected, {2, 0, 1, 0, 1, 9}, 0.0f, 1},         // edges not compared
      {0, 1, expected, {9, 4, 9, 2, 9, 1}, 0.1f, 0},         // edges divided by the brightness ratio
      {0, 1, expected, {4, 8, 2, 4, 2, 2}, 0.0f, 1},         // twice as bright, twice the edges
      {1, 1, zeroGreen, {2, 4, 0, 2, 1, 1}, 0.5f, 0},        // expected 0 counts as 1: 0 is 100 percent off
      {1, 1, zeroGreen, {2, 4, 0.6f, 1.2f, 1, 1}, 0.5f, 1},  // and 0.6 is 40 percent off
      {1, 1, expected, {-5, 0, 7, 0, 3, 0}, 1.0f, 1},        // from 100 percent everything matches
      {0, 0, expected, {-5, 0, 7, 0, 3, 0}, 0.0f, 1},
  };
  for (const Case& c : cases) {
    t.autoValues = c.expected;
    ctx->matchLuminance = c.luminance;
    ctx->matchEdges = c.edges;
    EXPECT_EQ(stabIsMatch(ctx, 0, c.measured, {}, c.tolerance), c.match)
        << "flags " << c.luminance << c.edges << " tolerance " << c.tolerance << " measured " << c.measured[0] << ", "
        << c.measured[1] << ", " << c.measured[2] << ", " << c.measured[3];
  }
  ctx->matchLuminance = ctx->matchEdges = 1;
  const CorrelationValues raw = {0.5f * 64, 0.5f * 64, 0, 0, 0, 0};
  t.autoValues = {1, 1, 1, 1, 1, 1};
  EXPECT_DOUBLE_EQ(stabMatchFactor(ctx, 0, {}, raw, 100.0, 8, 8), 0.25 * 2 + 4);
  EXPECT_DOUBLE_EQ(stabMatchFactor(ctx, 0, {}, raw, 0.5, 8, 8), 1.0) << "stops once past the limit";
  t.autoValues = {0, 0, 0, 0, 0, 0};
  EXPECT_DOUBLE_EQ(stabMatchFactor(ctx, 0, {}, raw, 100.0, 8, 8), 0.25 * 2) << "expected 0 takes the value itself";
  ctx->matchLuminance = ctx->matchEdges = 0;
  EXPECT_EQ(stabMatchFactor(ctx, 0, {}, raw, 100.0, 8, 8), 0.0);
}

// Peaks on a constructed surface: strict maxima only, scored by the enabled forms, ties to the
// first in scan order (rows, then columns).
TEST_F(StabMatch, CoarsePeakRules) {
  open(64, 48);
  const int N = 8, M = 8;
  struct Peak {
    int x, y;
    CorrelationValues v;
  };
  struct Case {
    const char* name;
    int luminance, edges;
    std::vector<Peak> peaks;
    int x, y;  // -1: none
  } cases[] = {
      {"tie keeps the first", 1, 1, {{2, 5, {1, 1, 1, 1, 1, 1}}, {5, 2, {1, 1, 1, 1, 1, 1}}}, 5, 2},
      {"higher later wins", 1, 1, {{5, 2, {1, 1, 1, 1, 1, 1}}, {2, 5, {1, 2, 1, 1, 1, 1}}}, 2, 5},
      {"luminance sum", 1, 0, {{5, 2, {3, 0, 0, 0, 0, 0}}, {2, 5, {0, 9, 0, 0, 2, 0}}}, 5, 2},
      {"edge sum", 0, 1, {{5, 2, {3, 0, 0, 0, 0, 0}}, {2, 5, {0, 9, 0, 0, 2, 0}}}, 2, 5},
      {"border is no candidate", 1, 1, {{0, 3, {5, 5, 5, 5, 5, 5}}, {7, 6, {5, 5, 5, 5, 5, 5}}}, -1, -1},
      {"neither flag", 0, 0, {{3, 3, {5, 5, 5, 5, 5, 5}}}, -1, -1},
  };
  for (const Case& c : cases) {
    std::vector<RgbComplex> area(N * M, RgbComplex{});
    for (const Peak& p : c.peaks)
      for (int k = 0; k < 6; ++k) {
        stabilizer::Complex& z = area[size_t(p.y * N + p.x)].c[k / 2];
        (k % 2 ? z.im : z.re) = p.v[size_t(k)];
      }
    ctx->matchLuminance = c.luminance;
    ctx->matchEdges = c.edges;
    int32_t x = -1, y = -1;
    const float* s = stabCoarseMatch(ctx, 0, area.data(), {}, &x, &y, N, M);
    if (c.x < 0) {
      EXPECT_EQ(s, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(s, nullptr) << c.name;
    EXPECT_EQ(x, c.x) << c.name;
    EXPECT_EQ(y, c.y) << c.name;
    EXPECT_EQ(s, &area[size_t(c.y * N + c.x)].c[0].re) << c.name;
  }
  // A neighbour as high as the sample: not strict.
  std::vector<RgbComplex> plateau(N * M, RgbComplex{});
  plateau[3 * N + 3].c[2].re = plateau[3 * N + 4].c[2].re = 1;
  ctx->matchLuminance = 1;
  EXPECT_EQ(stabIsLocalMaximum(ctx, &plateau[3 * N + 3], N), 0);
  plateau[3 * N + 4].c[2].re = 0.5f;
  EXPECT_EQ(stabIsLocalMaximum(ctx, &plateau[3 * N + 3], N), 1);
}

TEST(StabClipWindow, WindowMovesInsideTheFrame) {
  struct Case {
    int cx, cy, width, height;
    StabWindow want;
  } cases[] = {
      {40, 30, 96, 80, {25, 15, 55, 45, 16, 16}},
      {3, 30, 96, 80, {0, 15, 30, 45, 4, 16}},    // left edge: the centre moves left
      {94, 78, 96, 80, {65, 49, 95, 79, 30, 30}},  // right and top
      {12, 10, 24, 20, {0, 0, 23, 19, 16, 16}},    // wider and higher than the frame: the centre
      {20, 10, 24, 20, {0, 0, 23, 19, 24, 16}},    // stays where the window is loaded
      {-40, 90, 96, 80, {0, 49, 30, 79, 0, 31}},   // a centre outside the frame stays in the area
  };
  for (const Case& c : cases) {
    const StabWindow w = stClipWindow(c.cx, c.cy, 32, 32, c.width, c.height);
    EXPECT_EQ(std::vector<int>({w.x0, w.y0, w.x1, w.y1, w.cX, w.cY}),
              std::vector<int>({c.want.x0, c.want.y0, c.want.x1, c.want.y1, c.want.cX, c.want.cY}))
        << c.cx << ", " << c.cy << " in " << c.width << "x" << c.height;
  }
}

}  // namespace
