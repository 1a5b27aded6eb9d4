// The rules of the sub-pixel shift and roll applied one pixel at a time with a plain clamped
// loop: the reference of the kernels' tests and benchmark.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace subpixel_rules {

constexpr double Weights[8] = {0.088481, 0.36767, 0.718781, 0.965224, 0.965224, 0.718781, 0.36767, 0.088481};

// A line of pixels of `bytes` bytes each.
struct Line {
  int bytes;
  std::vector<uint8_t> v;
  int size() const { return int(v.size()) / bytes; }
  const uint8_t* operator[](int j) const { return &v[size_t(j) * bytes]; }
  uint8_t* operator[](int j) { return &v[size_t(j) * bytes]; }
  void set(int j, const uint8_t* p) { std::copy(p, p + bytes, (*this)[j]); }
};

// Fractions below this are taken as themselves, not through 4 - fraction, which cannot hold them.
constexpr double TinyFraction = 0x1p-24;

// sin(pi f)/pi of f = 4 - fraction, once for a line; for a tiny fraction -sin(pi fraction)/pi,
// and for one within TinyFraction of 1 -sin(pi (1 - fraction))/pi.
inline double sineOf(double fraction) {
  if (fraction < TinyFraction) return -std::sin(std::numbers::pi * fraction) / std::numbers::pi;
  if (1.0 - fraction < TinyFraction) return -std::sin(std::numbers::pi * (1.0 - fraction)) / std::numbers::pi;
  return std::sin(std::numbers::pi * (4.0 - fraction)) / std::numbers::pi;
}

// The filter at source position t over the window j0 ... j0+7 (sample(j) gives sample j):
// taps w_k sinc(t - j0 - k) from the sine of f = 4 - fraction, held windows adding to f and
// turning the sine's sign; the mean-centred sum, unclamped. For a tiny fraction f + held - k
// is formed as (4 + held - k) - fraction, for one within TinyFraction of 1 as
// (3 + held - k) + (1 - fraction).
template <typename Sample>
float filterUnclamped(double fraction, double sine, int held, int j0, int c, Sample sample) {
  const double f = 4.0 - fraction;
  const bool tiny = fraction < TinyFraction, nearOne = 1.0 - fraction < TinyFraction;
  if (held % 2) sine = -sine;
  int sum = 0;
  for (int k = 0; k < 8; ++k) sum += sample(j0 + k)[c];
  const float m = float(sum) * 0.125f;
  float a = 0;
  for (int k = 0; k < 8; ++k) {
    const double denominator = tiny      ? (4.0 + held - k) - fraction
                               : nearOne ? (3.0 + held - k) + (1.0 - fraction)
                                         : f + held - k;
    const float tap = float(Weights[k] * (k % 2 ? -sine : sine) / denominator);
    const float term = tap * (float(sample(j0 + k)[c]) - m);
    a = k == 0 ? term : a + term;
  }
  return m + a;
}

// The window's first sample for output x at t = x - n - fraction: floor(t) - 3, where a tiny
// fraction, lost in t, still puts t below x - n.
inline int firstSample(int x, int n, double fraction, double t) {
  return (fraction < TinyFraction ? x - n - 1 : int(std::floor(t))) - 3;
}

inline uint8_t clampByte(float r) { return r >= 255.0f ? 255 : r <= 0.0f ? 0 : uint8_t(r + 0.5f); }

inline Line reversed(const Line& l) {
  Line r = l;
  for (int j = 0; j < l.size(); ++j) r.set(j, l[l.size() - 1 - j]);
  return r;
}

// A shift of one line with border colour b: out(x) = in(x - d).
inline Line plainShift(const Line& in, float d, const uint8_t* b) {
  const int L = in.size();
  Line out = in;
  for (int x = 0; x < L; ++x) out.set(x, b);
  if (std::fabs(double(d)) >= L) return out;
  if (d < 0 && d != std::trunc(d)) return reversed(plainShift(reversed(in), -d, b));
  const int n = int(d);
  const double fraction = d - n, sine = sineOf(fraction);
  for (int x = 0; x < L; ++x) {
    if (d == std::trunc(d)) {
      if (x - n >= 0 && x - n < L) out.set(x, in[x - n]);
      continue;
    }
    if (x < n) continue;
    int j0 = firstSample(x, n, fraction, x - double(d)), held = 0;
    if (j0 > L - 8) held = j0 - (L - 8), j0 = L - 8;
    auto sample = [&](int j) { return j < 0 ? b : in[j]; };
    for (int c = 0; c < in.bytes; ++c) out[x][c] = clampByte(filterUnclamped(fraction, sine, held, j0, c, sample));
  }
  return out;
}

inline Line plainRoll(const Line& in, float d) {
  const int L = in.size();
  double dd = std::fmod(double(d), double(L));
  if (d < 0) dd += L;
  const int n = int(dd);
  const double sine = sineOf(dd - n);
  auto sample = [&](int j) { return in[((j % L) + L) % L]; };
  Line out = in;
  for (int x = 0; x < L; ++x) {
    if (dd == n) {
      out.set(x, sample(x - n));
      continue;
    }
    const int j0 = firstSample(x, n, dd - n, x - dd);
    for (int c = 0; c < in.bytes; ++c) out[x][c] = clampByte(filterUnclamped(dd - n, sine, 0, j0, c, sample));
  }
  return out;
}

// Images with a pitch above the width; destinations start as a marker.

constexpr uint8_t Marker = 0xA5;

struct Image {
  int width, height, pitch, bytes;
  std::vector<uint8_t> px;
  Image(int w, int h, int b, uint8_t fillWith = Marker)
      : width(w), height(h), pitch(w + 3), bytes(b), px(size_t(pitch) * h * b, fillWith) {}
  uint8_t* at(int x, int y) { return &px[(size_t(y) * pitch + x) * bytes]; }
  const uint8_t* at(int x, int y) const { return &px[(size_t(y) * pitch + x) * bytes]; }
  Line line(bool column, int i) const {
    Line l{bytes, std::vector<uint8_t>(size_t(column ? height : width) * bytes)};
    for (int j = 0; j < l.size(); ++j) l.set(j, column ? at(i, j) : at(j, i));
    return l;
  }
  void setLine(bool column, int i, const Line& l) {
    for (int j = 0; j < l.size(); ++j) std::copy(l[j], l[j] + bytes, column ? at(i, j) : at(j, i));
  }
  // The pixels without the padding.
  std::vector<uint8_t> pixels() const {
    std::vector<uint8_t> p;
    for (int y = 0; y < height; ++y) p.insert(p.end(), at(0, y), at(0, y) + size_t(width) * bytes);
    return p;
  }
};

inline Image randomImage(int w, int h, int b, unsigned seed) {
  std::mt19937 rng(seed);
  Image im(w, h, b);
  for (uint8_t& v : im.px) v = uint8_t(rng());
  return im;
}

// The rule applied to every row (x) or column (y), the padding left as the marker.
inline Image plainMove(const Image& in, bool column, bool roll, float d, const std::vector<uint8_t>& border) {
  Image out(in.width, in.height, in.bytes);
  for (int i = 0; i < (column ? in.width : in.height); ++i) {
    const Line l = in.line(column, i);
    out.setLine(column, i, roll ? plainRoll(l, d) : plainShift(l, d, border.data()));
  }
  return out;
}

}  // namespace subpixel_rules
