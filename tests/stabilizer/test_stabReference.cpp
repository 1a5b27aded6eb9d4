// Reference capture: the reversed patch with black outside the frame, the transform sizes, the
// patch share's limit, the rounded centre and its sub-pixel rest, the governing reference key,
// and the expected values read from the spectrum's sum against those of the inverse transform.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "stabilizer/spectrum.h"
#include "stabilizer/stabInternal.h"
#include "tests/stabilizer/stab_fixture.h"

namespace {

using stab_test::StabContext;
using stabilizer::RgbComplex;

// The value is set before the key is made, so the key holds it: a later call on the same channel
// changes the current value but not the keys already there.
void keyAt(ChannelStruct* c, float frame, float value) {
  ChSetValue(c, value);
  ChKey(c, frame, 1);
}

// Pixels are reversed but the three bytes within a pixel keep their order. For the first box, 3 by
// 2, frame pixel (1, 1) lands at patch pixel 5, the last one.
TEST(StabCopyPatch, BoxIsReversedAndBlackOutsideTheFrame) {
  const int width = 5, height = 4;
  std::vector<uint8_t> frame(width * height * 3);
  // Bytes run from 1 to 60, so no frame byte is 0 and a 0 in the patch can only mean black from
  // outside.
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint8_t(1 + i);
  // One box lies inside, one hangs over the low corner, one over the high corner, and the last
  // misses the frame entirely and must come out all black.
  struct Box {
    int x0, y0, x1, y1;
  } boxes[] = {{1, 1, 3, 2}, {-2, -1, 1, 1}, {3, 2, 6, 5}, {-3, -3, -1, -1}};
  for (const Box& b : boxes) {
    const int w = b.x1 - b.x0 + 1, h = b.y1 - b.y0 + 1;
    // The fill value 0xee is 238, neither black nor a byte of this frame, so a pixel the copy
    // leaves unwritten shows up.
    std::vector<uint8_t> patch(size_t(w * h * 3), 0xee);
    stCopyPatch(frame.data(), width, height, b.x0, b.y0, b.x1, b.y1, patch.data());
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) {
        const int x = b.x0 + i, y = b.y0 + j;
        const bool inside = x >= 0 && x < width && y >= 0 && y < height;
        const uint8_t* p = &patch[size_t((w * h - 1 - (j * w + i)) * 3)];
        for (int c = 0; c < 3; ++c)
          EXPECT_EQ(p[c], inside ? frame[size_t((y * width + x) * 3 + c)] : 0)
              << "box " << b.x0 << "," << b.y0 << " pixel " << x << "," << y << " byte " << c;
      }
  }
}

// Halves round away from zero and the offset is the position minus the rounded centre: 10.5 gives
// 11 and -0.5, -10.5 gives -11 and 0.5. The third case's patch spans columns -21 to -1, so a patch
// wholly outside the frame is still captured, as black.
TEST_F(StabContext, GrabSetsCentreOffsetAndTransformSize) {
  open(64, 48);
  image = stab_test::texture(64, 48, 5);
  lend();
  struct Case {
    float x, y;
    int rw, rh, trackW, trackH;
    int centreX, centreY;
    float offsetX, offsetY;
    int N, M;
  } cases[] = {
      {30, 20, 10, 10, 15, 15, 30, 20, 0, 0, 32, 32},
      {10.5f, 20.25f, 10, 10, 16, 15, 11, 20, -0.5f, 0.25f, 64, 32},
      {-10.5f, 47.75f, 10, 12, 7, 9, -11, 48, 0.5f, -0.25f, 32, 32},
      {32, 24, 20, 4, 4, 40, 32, 24, 0, 0, 64, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    StabTrackerStruct& t = ctx->trackers[1];
    // The search sizes must be set before the grab, which derives the transform size from them as
    // well as from the patch. A search half width of 16 needs 33 samples and so a side of 64,
    // though the patch needs only 21.
    ChSetValue(t.trackWidth, float(c.trackW));
    ChSetValue(t.trackHeight, float(c.trackH));
    stGrabReference(ctx, 1, 6, c.x, c.y, c.rw, c.rh);
    EXPECT_EQ(t.cachedRefFrame, 6);
    EXPECT_EQ(t.refCentreX, c.centreX);
    EXPECT_EQ(t.refCentreY, c.centreY);
    EXPECT_FLOAT_EQ(t.refOffsetX, c.offsetX);
    EXPECT_FLOAT_EQ(t.refOffsetY, c.offsetY);
    EXPECT_EQ(t.refHalfWidth, c.rw);
    EXPECT_EQ(t.fftWidth, c.N);
    EXPECT_EQ(t.fftHeight, c.M);
    const int w = 2 * c.rw + 1, h = 2 * c.rh + 1;
    std::vector<uint8_t> want(size_t(w * h * 3));
    stCopyPatch(image.data(), 64, 48, c.centreX - c.rw, c.centreY - c.rh, c.centreX + c.rw, c.centreY + c.rh,
                want.data());
    EXPECT_EQ(std::memcmp(t.patchBuffer, want.data(), want.size()), 0);
  }
}

// A patch beyond the tracker's share of the patch area (101 x 101 pixels here) is not taken,
// however near the int limit its half sizes are.
TEST_F(StabContext, GrabRefusesAPatchBeyondTheTrackersShare) {
  open(64, 48);
  image = stab_test::texture(64, 48, 5);
  lend();
  const int32_t big = std::numeric_limits<int32_t>::max();
  // The huge sizes catch arithmetic done in 32 bits: with a half size of 1 << 30 each side is 2^31
  // + 1, and the product of two such sides wraps to 1, which would pass as a tiny patch.
  struct Case {
    int32_t rw, rh;
    bool taken;
  } cases[] = {
      {50, 50, true}, {51, 50, false}, {60, 60, false}, {big, big, false}, {big, 0, false}, {0, big, false},
      {1 << 30, 1 << 30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rw) + " x " + std::to_string(c.rh));
    StabTrackerStruct& t = ctx->trackers[1];
    // A refused grab leaves this field alone, so it is reset first; otherwise the 7 from the
    // accepted case would still stand.
    t.cachedRefFrame = -1;
    stGrabReference(ctx, 1, 7, 0, 0, c.rw, c.rh);
    EXPECT_EQ(t.cachedRefFrame, c.taken ? 7 : -1);
    if (c.taken) {
      EXPECT_EQ(t.refHalfWidth, c.rw);
    }
  }
}

// The transform side is the power of two that holds both boxes; a box no int power of two
// holds gets side 0, which no lent area takes.
TEST(StabTransformSize, SideHoldsTheSearchBoxAndTheReference) {
  const int32_t big = std::numeric_limits<int32_t>::max();
  // The side is the smallest power of two not below 2 * max(searchHalf, refHalf) + 1. Half 15
  // gives 31 and side 32, half 16 gives 33 and side 64. Half 1 << 29 needs 2^30 + 1 samples, whose
  // next power, 2^31, does not fit an int32_t.
  struct Case {
    int32_t searchHalf, refHalf, side;
  } cases[] = {
      {15, 10, 32}, {16, 10, 64}, {4, 40, 128}, {0, 0, 1}, {-1, 10, 32}, {-5, -1, 0},
      {(1 << 29) - 1, 4, 1 << 30}, {1 << 29, 4, 0}, {4, 1 << 30, 0}, {big, 10, 0}, {10, big, 0}, {big, big, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(stTransformSize(c.searchHalf, c.refHalf), c.side) << c.searchHalf << ", " << c.refHalf;
}

TEST_F(StabContext, GoverningReferenceFrameIsTheKeyThatApplies) {
  open(64, 48);
  StabTrackerStruct& t = ctx->trackers[0];
  EXPECT_EQ(stGetRefFrame(ctx, 0, 9), 1) << "no keys: the default reference frame";
  t.defaultRefFrame = 4;
  EXPECT_EQ(stGetRefFrame(ctx, 0, 9), 4);
  keyAt(t.refX, 5, 20);
  keyAt(t.refY, 12, 20);
  keyAt(t.refWidth, 3, 6);  // sizes count only as later keys
  keyAt(t.trackWidth, 12, 30);
  keyAt(t.trackWidth, 5, 20);
  struct Case {
    int frame, governing, previous, next;
  } cases[] = {{1, 3, 0, 3}, {4, 5, 0, 5}, {5, 5, 0, 12}, {6, 5, 5, 12}, {12, 12, 5, 0}, {30, 12, 12, 0}};
  // A key on the frame itself governs, then the nearest earlier one, then the nearest later one; 0
  // means no such key. Both neighbour searches leave out the frame itself, so frame 5 has previous
  // 0 and next 12. Frame 4 ignores the width key at 3 and takes 5, while frame 1 looks forward and
  // does stop at 3.
  for (const Case& c : cases) {
    EXPECT_EQ(stGetRefFrame(ctx, 0, c.frame), c.governing) << "frame " << c.frame;
    EXPECT_EQ(chPreviousRefKey(ctx, 0, c.frame), c.previous) << "frame " << c.frame;
    EXPECT_EQ(chNextRefKey(ctx, 0, c.frame), c.next) << "frame " << c.frame;
  }
  // Frame 8 lies between the keys at 5 and 12 but reads exactly 20, with no blend towards 30.
  EXPECT_FLOAT_EQ(stGetTrackWidth(ctx, 0, 8), 20) << "sizes come from the governing frame";
  EXPECT_FLOAT_EQ(stGetTrackWidth(ctx, 0, 13), 30);
  EXPECT_EQ(lmax(-3, 2), 2);
  EXPECT_EQ(lmin(-3, 2), -3);
}

// The spectrum's sum stands for the inverse transform's value at zero displacement.
TEST_F(StabContext, SpectrumSumEqualsTheInverseReading) {
  open(96, 80);
  image = stab_test::texture(96, 80, 11);
  lend();
  // The second size is not square, so a mix-up of width and height would show.
  for (auto [N, M] : {std::pair{32, 32}, std::pair{64, 32}}) {
    SCOPED_TRACE(std::to_string(N) + "x" + std::to_string(M));
    stGrabReference(ctx, 0, 1, 45, 38, 10, 10);
    const int32_t nm = N * M;
    stabAutoCorrelate(ctx, 0, image.data(), 45, 38, 96, 80, ctx->trackers[0].patchBuffer, 10, 10, fft.data(), N, M);
    // The window lies inside the frame here, so the buffer still holds the spectrum. The inverse
    // runs in place, hence the copy.
    std::vector<RgbComplex> area(fft.begin(), fft.begin() + nm);
    stabilizer::rgbifft2d(area.data(), 1, unsigned(N), unsigned(M));
    // The shift brings zero displacement from sample 0 to (N/2, M/2), where it is read below.
    // Stride 3 steps over the other two colours interleaved in each sample.
    for (int c = 0; c < 3; ++c) stabilizer::fftshift2d(&area[0].c[c], 3, unsigned(N), unsigned(M));
    const RgbComplex& s = area[size_t((M / 2) * N + N / 2)];
    const StabTrackerStruct& t = ctx->trackers[0];
    for (int c = 0; c < 3; ++c) {
      // The inverse is unscaled, so its values are divided by N * M. The real part carries
      // luminance and the imaginary part edges.
      const double lum = s.c[c].re / double(nm), edge = s.c[c].im / double(nm);
      EXPECT_NEAR(t.autoValues[size_t(2 * c)], lum, 1e-5 * std::fabs(lum)) << "colour " << c;
      EXPECT_NEAR(t.autoValues[size_t(2 * c + 1)], edge, 1e-5 * std::fabs(edge)) << "colour " << c;
      EXPECT_GT(lum, 0) << "a patch correlates positively with itself";
    }
    EXPECT_EQ(t.crossValues, t.autoValues);
    const ColourStatistics window = stStatistics(image.data(), 96, stClipWindow(45, 38, N, M, 96, 80));
    EXPECT_EQ(t.refStatistics, window) << "the window's own statistics normalise the reference";
  }
}

// Near the frame's edge, or in a frame smaller than the window, the value is the surface's at
// the place where the loading put the search centre, and a patch inside the frame peaks there.
TEST_F(StabContext, ClippedWindowReadsTheValueAtTheSearchCentre) {
  // The moved flag tells whether clipping shifts the search centre off (16, 16). At (11, 69) the
  // window is pushed to columns 0 to 30 and rows 49 to 79, putting the centre at (12, 21). The 24
  // by 20 frame is searched at its own middle, so the centre stays put although the window is cut.
  struct Case {
    int width, height, cx, cy, r;
    bool moved;
  } cases[] = {{96, 80, 11, 69, 10, true},
               {96, 80, 85, 10, 10, true},
               {24, 20, 12, 10, 5, false},
               {20, 26, 7, 15, 5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + std::to_string(c.cx) + ", " +
                 std::to_string(c.cy));
    open(c.width, c.height);
    image = stab_test::texture(c.width, c.height, unsigned(c.cx + c.cy));
    lend();
    const int N = 32, M = 32;
    stGrabReference(ctx, 0, 1, float(c.cx), float(c.cy), c.r, c.r);
    stabAutoCorrelate(ctx, 0, image.data(), c.cx, c.cy, c.width, c.height, ctx->trackers[0].patchBuffer, c.r, c.r,
                      fft.data(), N, M);
    const StabWindow w = stClipWindow(c.cx, c.cy, N, M, c.width, c.height);
    EXPECT_EQ(w.cX != N / 2 || w.cY != M / 2, c.moved);
    // In the moved cases the buffer already holds the shifted surface, and transforming it again
    // would destroy it.
    if (!c.moved) {
      // The spectrum was summed: the surface is still to be made.
      stabilizer::rgbifft2d(fft.data(), 1, N, M);
      for (int k = 0; k < 3; ++k) stabilizer::fftshift2d(&fft[0].c[k], 3, N, M);
    }
    const RgbComplex& s = fft[size_t(w.cY * N + w.cX)];
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(ctx->trackers[0].autoValues[size_t(2 * k)], s.c[k].re / float(N * M),
                  1e-5 * std::fabs(s.c[k].re / float(N * M)))
          << "colour " << k;
    // Each patch fits inside its frame, so nothing of it is black and the highest peak must be the
    // search centre itself.
    int32_t x = 0, y = 0;
    ASSERT_NE(stabCoarseMatch(ctx, 0, fft.data(), {}, &x, &y, N, M), nullptr);
    EXPECT_EQ(x, w.cX);
    EXPECT_EQ(y, w.cY);
    // The next case opens a frame of another size, so this context is closed and its pointer
    // cleared first.
    stabClose(ctx);
    ctx = nullptr;
  }
}

}  // namespace
