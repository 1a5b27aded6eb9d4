#include "platform/image/filterzoom.h"

#include <cmath>
#include <new>
#include <vector>

namespace {

double Mitchell(double x) {
  constexpr double B = 1.0 / 3.0, C = 1.0 / 3.0;
  x = std::fabs(x);
  if (x < 1.0)
    return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) / 6;
  if (x < 2.0)
    return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x +
            (8 * B + 24 * C)) /
           6;
  return 0.0;
}

double Triangle(double x) {
  x = std::fabs(x);
  return x < 1.0 ? 1.0 - x : 0.0;
}

// The taps of one output sample: the first source index and the normalised weights.
struct Taps {
  int32_t first = 0;
  std::vector<float> weights;
};

// Weights from n source samples to m output samples. Downscaling widens the filter by the
// ratio so every source sample contributes; samples past the edges repeat the edge one.
std::vector<Taps> MakeTaps(int32_t n, int32_t m, int32_t filter, double blur) {
  std::vector<Taps> taps(m);
  const double scale = static_cast<double>(m) / n;
  if (filter != FilterMitchell && filter != FilterTriangle) {
    for (int32_t i = 0; i < m; ++i) {
      int32_t s = static_cast<int32_t>((i + 0.5) / scale);
      taps[i].first = s < n ? s : n - 1;
      taps[i].weights.assign(1, 1.0f);
    }
    return taps;
  }
  const double support = (filter == FilterMitchell ? 2.0 : 1.0) * blur;
  const double stretch = scale < 1.0 ? 1.0 / scale : 1.0;
  const double radius = support * stretch;
  for (int32_t i = 0; i < m; ++i) {
    const double centre = (i + 0.5) / scale;
    int32_t lo = static_cast<int32_t>(std::floor(centre - radius + 0.5));
    int32_t hi = static_cast<int32_t>(std::floor(centre + radius - 0.5));
    if (hi < lo) hi = lo;
    std::vector<double> w;
    double sum = 0.0;
    for (int32_t s = lo; s <= hi; ++s) {
      double x = (s + 0.5 - centre) / (stretch * blur);
      double v = filter == FilterMitchell ? Mitchell(x) : Triangle(x);
      w.push_back(v);
      sum += v;
    }
    // Edge samples fold onto the nearest real one so a flat picture stays flat.
    int32_t first = lo < 0 ? 0 : lo;
    int32_t last = hi >= n ? n - 1 : hi;
    if (last < first) first = last = (lo < 0 ? 0 : n - 1);
    taps[i].first = first;
    taps[i].weights.assign(last - first + 1, 0.0f);
    for (int32_t s = lo; s <= hi; ++s) {
      int32_t c = s < first ? first : (s > last ? last : s);
      taps[i].weights[c - first] += static_cast<float>(sum != 0.0 ? w[s - lo] / sum : 0.0);
    }
  }
  return taps;
}

int16_t Round16(float v) {
  float r = std::floor(v + 0.5f);
  if (r > 32767.0f) r = 32767.0f;
  if (r < -32768.0f) r = -32768.0f;
  return static_cast<int16_t>(r);
}

}  // namespace

int filterzoom(FilterZoomSource source, FilterZoomSink sink, void* context, int32_t sw,
               int32_t sh, int32_t dw, int32_t dh, int32_t filter, float blur) {
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || !source || !sink) return -1;
  if (!(blur > 0.0f)) blur = 1.0f;
  try {
    std::vector<Taps> across = MakeTaps(sw, dw, filter, blur);
    std::vector<Taps> down = MakeTaps(sh, dh, filter, blur);
    // The across pass keeps every source row at the destination width in float, so the
    // down pass rounds once.
    std::vector<float> wide(static_cast<size_t>(dw) * sh);
    std::vector<int16_t> in(sw), out(dw);
    for (int32_t y = 0; y < sh; ++y) {
      source(context, in.data(), y);
      float* row = &wide[static_cast<size_t>(y) * dw];
      for (int32_t x = 0; x < dw; ++x) {
        const Taps& t = across[x];
        float v = 0.0f;
        for (size_t k = 0; k < t.weights.size(); ++k) v += t.weights[k] * in[t.first + k];
        row[x] = v;
      }
    }
    for (int32_t y = 0; y < dh; ++y) {
      const Taps& t = down[y];
      for (int32_t x = 0; x < dw; ++x) {
        float v = 0.0f;
        for (size_t k = 0; k < t.weights.size(); ++k)
          v += t.weights[k] * wide[static_cast<size_t>(t.first + k) * dw + x];
        out[x] = Round16(v);
      }
      sink(context, out.data(), y);
    }
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return 0;
}
