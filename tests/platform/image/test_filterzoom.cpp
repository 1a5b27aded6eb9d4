/*
 * Runs filterzoom over small in-memory pictures through a pair of row callbacks and checks the
 * samples that arrive. Zoom passes a two-element array as the context: Source reads from its first
 * picture and Sink writes to its second, so the pictures must outlive the call. The tests compare
 * flat, impulse and triangle results with exact values, and look at the Mitchell filter for its
 * overshoot only.
 */
#include "platform/image/filterzoom.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Picture {
  int32_t w, h;
  std::vector<int16_t> px;
  int16_t& at(int32_t x, int32_t y) { return px[static_cast<size_t>(y) * w + x]; }
};

void Source(void* c, int16_t* row, int32_t y) {
  auto* p = static_cast<Picture**>(c)[0];
  for (int32_t x = 0; x < p->w; ++x) row[x] = p->at(x, y);
}
void Sink(void* c, const int16_t* row, int32_t y) {
  auto* p = static_cast<Picture**>(c)[1];
  for (int32_t x = 0; x < p->w; ++x) p->at(x, y) = row[x];
}

Picture Zoom(Picture& in, int32_t dw, int32_t dh, int32_t filter) {
  // -999 marks samples that Sink never wrote, so a skipped row fails the comparison instead of
  // passing as a plausible value.
  Picture out{dw, dh, std::vector<int16_t>(static_cast<size_t>(dw) * dh, -999)};
  Picture* ctx[2] = {&in, &out};
  EXPECT_EQ(filterzoom(Source, Sink, ctx, in.w, in.h, dw, dh, filter, 1.0f), 0);
  return out;
}

TEST(FilterZoom, FlatPictureStaysFlatForEveryFilterAndSize) {
  Picture flat{37, 23, std::vector<int16_t>(37 * 23, 200)};
  for (int32_t filter : {FilterMitchell, FilterTriangle, FilterImpulse})
    for (auto [dw, dh] : {std::pair{74, 46}, {13, 9}, {37, 23}, {100, 7}}) {
      Picture out = Zoom(flat, dw, dh, filter);
      for (int16_t v : out.px) ASSERT_EQ(v, 200) << filter << " " << dw << "x" << dh;
    }
}

TEST(FilterZoom, ImpulseRepeatsAndPicksNearestSamples) {
  Picture in{3, 1, {10, 20, 30}};
  EXPECT_EQ(Zoom(in, 6, 1, FilterImpulse).px, (std::vector<int16_t>{10, 10, 20, 20, 30, 30}));
  Picture wide{6, 1, {1, 2, 3, 4, 5, 6}};
  // Output centres fall at 1, 3 and 5 in source pixels, on the border of two samples; 2, 4, 6
  // means the right-hand one wins.
  EXPECT_EQ(Zoom(wide, 3, 1, FilterImpulse).px, (std::vector<int16_t>{2, 4, 6}));
}

TEST(FilterZoom, TriangleInterpolatesBetweenSamples) {
  // The centre 0.75 lies a quarter of the way from sample centre 0.5 to 1.5, hence 25.
  Picture in{2, 1, {0, 100}};
  // Output centres at 0.25, 0.75, 1.25, 1.75 in source pixels; edges repeat.
  EXPECT_EQ(Zoom(in, 4, 1, FilterTriangle).px, (std::vector<int16_t>{0, 25, 75, 100}));
}

TEST(FilterZoom, MitchellOvershootsAtAHardEdgeAndLeavesLimitingToTheSink) {
  Picture step{16, 1, std::vector<int16_t>(16, 0)};
  for (int32_t x = 8; x < 16; ++x) step.at(x, 0) = 255;
  Picture out = Zoom(step, 64, 1, FilterMitchell);
  int16_t lo = 0, hi = 0;
  for (int16_t v : out.px) lo = std::min(lo, v), hi = std::max(hi, v);
  EXPECT_LT(lo, 0);
  EXPECT_GT(hi, 255);
}

TEST(FilterZoom, RefusesEmptySizes) {
  Picture in{1, 1, {0}};
  Picture* ctx[2] = {&in, &in};
  EXPECT_EQ(filterzoom(Source, Sink, ctx, 0, 1, 1, 1, FilterMitchell, 1.0f), -1);
  EXPECT_EQ(filterzoom(Source, Sink, ctx, 1, 1, 1, -2, FilterMitchell, 1.0f), -1);
}

}  // namespace
