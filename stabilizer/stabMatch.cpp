// The match of a tracker's reference patch in a frame: normalised, Kaiser-weighted window and
// patch in one complex work area, their correlation by FFT, the best strict local maximum,
// its sub-pixel refinement and the acceptance test against the reference's own values.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "stabilizer/spectrum.h"
#include "stabilizer/stabInternal.h"

using stabilizer::RgbComplex;

namespace {

// The weight of offset i in a region w wide; a region one wide gets 0.
float kaiserWeight(int32_t i, int32_t w) {
  if (w <= 1) return 0.0f;
  const float q = float(w - 1 - i) / float(w - 1);
  return stabilizer::kaiser(float(double(q) - 0.5), 4.0f);
}

// Column weights of a region, kept for the widths that fit so each is computed once a load.
struct Weights {
  static constexpr int32_t Cached = 4096;
  std::array<float, Cached> column;
  int32_t w;
  explicit Weights(int32_t width) : w(width) {
    for (int32_t i = 0; i < w && i < Cached; ++i) column[size_t(i)] = kaiserWeight(i, w);
  }
  float operator()(int32_t i) const { return i < Cached ? column[size_t(i)] : kaiserWeight(i, w); }
};

// (byte - mean) k, divided by the deviation when that is not 0.
float normalised(uint8_t byte, const ColourStatistics& s, int c, float k) {
  float v = (float(byte) - s[size_t(2 * c)]) * k;
  if (s[size_t(2 * c + 1)] != 0.0f) v /= s[size_t(2 * c + 1)];
  return v;
}

float component(const RgbComplex& s, int k) { return k % 2 ? s.c[k / 2].im : s.c[k / 2].re; }

}  // namespace

StabWindow stClipWindow(int32_t cx, int32_t cy, int32_t N, int32_t M, int32_t width, int32_t height) {
  // Each axis in 64 bits, since a centre may be anywhere in the int range (a saturated
  // prediction): moved to start at 0 or end at the last pixel, keeping its size where the frame
  // allows, else spanning the whole frame. Then the search centre where the loading puts it: a
  // window narrower than n - 1 (a small frame) is centred in the area, and a centre outside the
  // frame is held to the area's edge.
  auto axis = [](int64_t c, int64_t n, int64_t size, int32_t& lo, int32_t& hi, int32_t& centre) {
    const int64_t half = n / 2;
    int64_t l = c - half + 1, h = c + half - 1;
    if (l < 0) {
      h = h - l < size ? h - l : size - 1;
      l = 0;
    }
    if (h >= size) {
      l = l - h + size <= 0 ? 0 : l - h + size - 1;
      h = size - 1;
    }
    lo = int32_t(l);
    hi = int32_t(h);
    centre = int32_t(std::clamp(half - (h - l + 1) / 2 + (c - l), int64_t(0), n - 1));
  };
  StabWindow w{};
  axis(cx, N, width, w.x0, w.x1, w.cX);
  axis(cy, M, height, w.y0, w.y1, w.cY);
  return w;
}

ColourStatistics stStatistics(const uint8_t* frame, int32_t width, const StabWindow& window) {
  const int32_t w = window.x1 - window.x0 + 1, h = window.y1 - window.y0 + 1;
  ColourStatistics s{};
  if (w <= 0 || h <= 0) return s;
  const float count = float(w) * float(h);
  // Byte sums are kept exact: a float sum stops counting single bytes past 2^24.
  uint64_t sum[3] = {0, 0, 0};
  for (int32_t y = window.y0; y <= window.y1; ++y) {
    const uint8_t* p = frame + (size_t(y) * size_t(width) + size_t(window.x0)) * 3;
    for (int32_t x = 0; x < w; ++x, p += 3)
      for (int c = 0; c < 3; ++c) sum[c] += p[c];
  }
  // The mean from the exact sum in double, rounded once: a window of one level has that level
  // as its mean and so deviation 0, however many bytes it holds.
  float mean[3], deviation[3] = {0, 0, 0};
  for (int c = 0; c < 3; ++c) mean[c] = float(double(sum[c]) / (double(w) * double(h)));
  for (int32_t y = window.y0; y <= window.y1; ++y) {
    const uint8_t* p = frame + (size_t(y) * size_t(width) + size_t(window.x0)) * 3;
    for (int32_t x = 0; x < w; ++x, p += 3)
      for (int c = 0; c < 3; ++c) deviation[c] = float(double(deviation[c]) + std::fabs(double(p[c]) - double(mean[c])));
  }
  for (int c = 0; c < 3; ++c) {
    s[size_t(2 * c)] = mean[c];
    s[size_t(2 * c + 1)] = deviation[c] / count;
  }
  return s;
}

void stLoadWindow(RgbComplex* area, int32_t N, int32_t M, const uint8_t* frame, int32_t width,
                  const StabWindow& window, const ColourStatistics& statistics) {
  const size_t count = size_t(N) * size_t(M);
  for (size_t i = 0; i < count; ++i)
    for (stabilizer::Complex& c : area[i].c) c.re = 0.0f;
  const int32_t w = window.x1 - window.x0 + 1, h = window.y1 - window.y0 + 1;
  if (w <= 0 || h <= 0) return;
  const int32_t left = N / 2 - w / 2, bottom = M / 2 - h / 2;
  const Weights kx(w);
  for (int32_t j = 0; j < h; ++j) {
    const float ky = kaiserWeight(j, h);
    const uint8_t* p = frame + (size_t(window.y0 + j) * size_t(width) + size_t(window.x0)) * 3;
    RgbComplex* row = area + size_t(bottom + j) * size_t(N) + size_t(left);
    for (int32_t i = 0; i < w; ++i, p += 3) {
      const float k = kx(i) * ky;
      for (int c = 0; c < 3; ++c) row[i].c[c].re = normalised(p[c], statistics, c, k);
    }
  }
}

void stLoadPatch(RgbComplex* area, int32_t N, int32_t M, const uint8_t* patch, int32_t rw, int32_t rh,
                 const ColourStatistics& statistics) {
  const size_t count = size_t(N) * size_t(M);
  for (size_t i = 0; i < count; ++i)
    for (stabilizer::Complex& c : area[i].c) c.im = 0.0f;
  const int32_t RW = 2 * rw + 1, RH = 2 * rh + 1;
  // A patch larger than the work area gives only its central N (M) pixels.
  const int32_t w = lmin(RW, N), h = lmin(RH, M);
  const int32_t u0 = (RW - w) / 2, v0 = (RH - h) / 2;
  const int32_t left = RW > N ? 0 : N / 2 - rw, bottom = RH > M ? 0 : M / 2 - rh;
  const Weights kx(w);
  for (int32_t j = 0; j < h; ++j) {
    const float ky = kaiserWeight(j, h);
    const uint8_t* p = patch + (size_t(v0 + j) * size_t(RW) + size_t(u0)) * 3;
    RgbComplex* row = area + size_t(bottom + j) * size_t(N) + size_t(left);
    for (int32_t i = 0; i < w; ++i, p += 3) {
      const float k = kx(i) * ky;
      for (int c = 0; c < 3; ++c) row[i].c[c].im = normalised(p[c], statistics, c, k);
    }
  }
}

void stCorrelate(RgbComplex* area, int32_t N, int32_t M) {
  stabilizer::rgbfft2d(area, 1, unsigned(N), unsigned(M));
  stabilizer::rgbfftmatch2d(area, unsigned(N), unsigned(M));
  stabilizer::rgbifft2d(area, 1, unsigned(N), unsigned(M));
  for (int c = 0; c < 3; ++c) stabilizer::fftshift2d(&area[0].c[c], 3, unsigned(N), unsigned(M));
}

int32_t stabIsLocalMaximum(StabStruct* ctx, const RgbComplex* sample, int32_t N) {
  const ptrdiff_t n = N;
  const ptrdiff_t around[8] = {-n - 1, -n, -n + 1, -1, 1, n - 1, n, n + 1};
  auto strictMaximum = [&](int k) {
    const float v = component(*sample, k);
    for (ptrdiff_t d : around)
      if (!(v > component(sample[d], k))) return false;
    return true;
  };
  // Red, green, then blue; luminance before edges.
  if (ctx->matchLuminance)
    for (int k : {4, 2, 0})
      if (strictMaximum(k)) return 1;
  if (ctx->matchEdges)
    for (int k : {5, 3, 1})
      if (strictMaximum(k)) return 1;
  return 0;
}

const float* stabCoarseMatch(StabStruct* ctx, int32_t, const RgbComplex* area, ColourStatistics, int32_t* x,
                             int32_t* y, int32_t N, int32_t M) {
  const RgbComplex* best = nullptr;
  double bestScore = 0;
  for (int32_t j = 1; j <= M - 2; ++j)
    for (int32_t i = 1; i <= N - 2; ++i) {
      const RgbComplex* s = area + size_t(j) * size_t(N) + size_t(i);
      if (!stabIsLocalMaximum(ctx, s, N)) continue;
      const float* v = &s->c[0].re;
      float score;
      if (ctx->matchLuminance && ctx->matchEdges)
        score = v[4] * v[5] + v[2] * v[3] + v[0] * v[1];
      else if (ctx->matchLuminance)
        score = v[4] + v[2] + v[0];
      else
        score = v[5] + v[3] + v[1];
      // Ties keep the earlier sample in scan order.
      if (!best || double(score) > bestScore) {
        best = s;
        bestScore = score;
        *x = i;
        *y = j;
      }
    }
  return best ? &best->c[0].re : nullptr;
}

int32_t stabIsMatch(StabStruct* ctx, int32_t tracker, CorrelationValues values, ColourStatistics, float tolerance) {
  StabTrackerStruct* t = stTrackerOf(ctx, tracker);
  if (!t) return 0;
  const double limit = tolerance;
  if (limit >= 1.0) return 1;
  for (int c : {2, 1, 0}) {
    float a = t->autoValues[size_t(2 * c)];
    if (a == 0.0f) a += 1.0f;
    const float l = values[size_t(2 * c)];
    const float r = std::fabs(l / a);
    if (ctx->matchLuminance && std::fabs(double((a - l) / a)) > limit) return 0;
    if (ctx->matchEdges) {
      float e = t->autoValues[size_t(2 * c + 1)];
      if (e == 0.0f) e += 1.0f;
      float g = values[size_t(2 * c + 1)];
      if (r != 0.0f) g /= r;
      if (std::fabs(double((e - g) / e)) > limit) return 0;
    }
  }
  return 1;
}

double stabMatchFactor(StabStruct* ctx, int32_t tracker, ColourStatistics, CorrelationValues raw, double limit,
                       int32_t N, int32_t M) {
  StabTrackerStruct* t = stTrackerOf(ctx, tracker);
  if (!t) return 0.0;
  const float nm = float(N) * float(M);
  double sum = 0;
  auto term = [&](size_t k) {
    const float v = raw[k] / nm, a = t->autoValues[k];
    const double d = a == 0.0f ? double(v) : double((a - v) / a);
    sum += d * d;
    return sum > limit;
  };
  if (ctx->matchLuminance)
    for (size_t k : {4, 2, 0})
      if (term(k)) return sum;
  if (ctx->matchEdges)
    for (size_t k : {5, 3, 1})
      if (term(k)) return sum;
  return sum;
}

int32_t stCrossCorrelateWith(StabCorrelation correlate, void* data, StabStruct* ctx, int32_t tracker,
                             const uint8_t* frame, int32_t cx, int32_t cy, int32_t width, int32_t height,
                             const uint8_t* patch, int32_t rw, int32_t rh, RgbComplex* area, int32_t N, int32_t M,
                             ColourStatistics* statistics, float* x, float* y, int32_t frameNumber) {
  StabTrackerStruct* t = stTrackerOf(ctx, tracker);
  if (!t) return 0;
  const StabWindow window = stClipWindow(cx, cy, N, M, width, height);
  *statistics = stStatistics(frame, width, window);
  stLoadWindow(area, N, M, frame, width, window, *statistics);
  stLoadPatch(area, N, M, patch, rw, rh, t->refStatistics);
  correlate(area, N, M, data);
  // A window of one colour loads as zeros, and so does a window or patch one pixel wide or high
  // (its weight is 0): the correlation is zero everywhere and has no peak; the surface holds only
  // rounding noise from the shared transform, which must not be taken for one.
  const ColourStatistics& s = *statistics;
  if (s[1] == 0.0f && s[3] == 0.0f && s[5] == 0.0f) return 0;
  if (window.x1 <= window.x0 || window.y1 <= window.y0 || rw < 1 || rh < 1) return 0;
  int32_t ix = 0, iy = 0;
  const float* peak = stabCoarseMatch(ctx, tracker, area, *statistics, &ix, &iy, N, M);
  if (!peak) return 0;
  const float nm = float(N) * float(M);
  for (size_t k = 0; k < 6; ++k) t->crossValues[k] = peak[k] / nm;
  const int32_t w = window.x1 - window.x0 + 1, h = window.y1 - window.y0 + 1;
  float fx = float(ix + (window.x0 - N / 2) + w / 2);
  float fy = float(iy + (window.y0 - M / 2) + h / 2);
  stRefineMatch(ctx, tracker, frame, width, height, patch, rw, rh, &fx, &fy);
  *x = fx;
  *y = fy;
  if (stabIsMatch(ctx, tracker, t->crossValues, *statistics, float(double(ctx->tolerance) / 100.0))) return 1;
  t->rejectedFrame = frameNumber;
  t->rejectedValues = t->crossValues;
  t->rejectedStatistics = *statistics;
  t->rejectedX = fx;
  t->rejectedY = fy;
  return 0;
}

int32_t stabCrossCorrelate(StabStruct* ctx, int32_t tracker, const uint8_t* frame, int32_t cx, int32_t cy,
                           int32_t width, int32_t height, const uint8_t* patch, int32_t rw, int32_t rh,
                           RgbComplex* area, int32_t N, int32_t M, ColourStatistics* statistics, float* x,
                           float* y, int32_t frameNumber) {
  return stCrossCorrelateWith([](RgbComplex* a, int32_t n, int32_t m, void*) { stCorrelate(a, n, m); }, nullptr, ctx,
                              tracker, frame, cx, cy, width, height, patch, rw, rh, area, N, M, statistics, x, y,
                              frameNumber);
}
