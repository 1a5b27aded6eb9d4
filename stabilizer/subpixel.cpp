// The resampler of stabilised frames. Output position x of a line reads a window of 8
// consecutive source samples j0 ... j0+7 around t = x - d (normally j0 = floor(t) - 3) with
// taps w_k sinc(t - j0 - k), w the Kaiser window of alpha 4 at (k - 3.5)/7 to six decimals.
// The value is m + sum tap_k (sample_k - m), m the window's mean, in single precision, so a
// flat area keeps its value although the taps do not sum to 1; then it is clamped to 0 ... 255
// and rounded by adding 0.5 and truncating.
//
// A shift fills with the border colour: the first n = trunc(d) pixels, and window samples
// before the start of the line; at the far end the window is held on the last 8 samples. A
// negative shift is the mirror image: the line is walked from its end. A roll brings d into
// [0, L) and takes every window sample modulo L.
//
// X kernels walk each row in three stretches: a start whose window reaches before the line,
// a middle, and an end with the window held. Y kernels work a destination row at a time over
// all columns at once, in chunks of columns, since every column of a call has the same length
// and so the same windows and taps. The middle of a row and a row of columns are runs of bytes
// that the vectoriser takes several at a time; re-adding the eight samples in its lanes costs
// less than keeping running sums in a scalar loop, and the sums are the same integers.
#include "stabilizer/subpixel.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>

namespace stabilizer {

namespace {

constexpr double KaiserWeights[8] = {0.088481, 0.36767, 0.718781, 0.965224, 0.965224, 0.718781, 0.36767, 0.088481};

// Columns of a Y kernel's chunk: the width of its border-colour row.
constexpr int ChunkPixels = 512;

struct Taps {
  float t[8];
};

// sinc(f - k) = (-1)^k sin(pi f) / (pi (f - k)), from sine = sin(pi f) / pi.
Taps windowedSinc(double sine, double f) {
  Taps r;
  for (int k = 0; k < 8; ++k) r.t[k] = float(KaiserWeights[k] * (k % 2 ? -sine : sine) / (f - k));
  return r;
}

inline uint8_t toByte(float r) {
  if (r >= 255.0f) return 255;
  if (r <= 0.0f) return 0;
  return uint8_t(r + 0.5f);
}

// m + sum t_k (v_k - m) over the eight values, m their mean from their sum.
inline uint8_t centred(const Taps& taps, const int v[8], int sum) {
  const float m = float(sum) * 0.125f;
  float a = taps.t[0] * (float(v[0]) - m);
  for (int k = 1; k < 8; ++k) a += taps.t[k] * (float(v[k]) - m);
  return toByte(m + a);
}

enum class Move { Border, Whole, Filter };

// What a call does to each of its lines (all of one length L).
struct Plan {
  Move move = Move::Whole;
  bool backwards = false;  // a negative shift: lines are walked from their end
  int n = 0;               // whole pixels of the amount (for a shift, of its magnitude)
  Taps taps[4];            // the regular window, then the window held 1 ... 3 pixels past it
};

// Below this, 4 - fr and sin(pi (4 - fr)) keep too few of a fraction's bits for a float tap,
// and none where 4 - fr rounds to 4 (the tap nearest t would divide by 0).
constexpr double TinyFraction = 0x1p-24;

// Taps of fraction fr: f = 4 - fr is t - j0 of a regular window; each pixel the window is
// held further adds 1 to f and turns the sign of the sine.
void setTaps(Plan& p, double fr) {
  if (fr < TinyFraction) {
    // From the fraction itself: sin(pi (4 - fr)) = -sin(pi fr), and f + e - k as (4 + e - k) - fr,
    // so the tap nearest t is w sin(pi fr) / (pi fr), whose limit is w, and the others vanish.
    const double sine = -std::sin(std::numbers::pi * fr) / std::numbers::pi;
    for (int e = 0; e < 4; ++e) {
      const double s = e % 2 ? -sine : sine;
      for (int k = 0; k < 8; ++k)
        p.taps[e].t[k] = float(KaiserWeights[k] * (k % 2 ? -s : s) / ((4.0 + e - k) - fr));
    }
    return;
  }
  if (const double g = 1.0 - fr; g < TinyFraction) {
    // A fraction a few ulps short of 1 (a roll backwards by almost nothing): pi (4 - fr) has a
    // rounding error as large as its sine, so both come from g, exact here: f = 3 + g,
    // sin(pi f) = -sin(pi g), and f + e - k as (3 + e - k) + g.
    const double sine = -std::sin(std::numbers::pi * g) / std::numbers::pi;
    for (int e = 0; e < 4; ++e) {
      const double s = e % 2 ? -sine : sine;
      for (int k = 0; k < 8; ++k)
        p.taps[e].t[k] = float(KaiserWeights[k] * (k % 2 ? -s : s) / ((3.0 + e - k) + g));
    }
    return;
  }
  const double f = 4.0 - fr, sine = std::sin(std::numbers::pi * f) / std::numbers::pi;
  for (int e = 0; e < 4; ++e) p.taps[e] = windowedSinc(e % 2 ? -sine : sine, f + e);
}

Plan shiftPlan(float d, int L) {
  Plan p;
  const float a = std::fabs(d);
  if (!(double(a) < double(L))) {
    p.move = Move::Border;  // also a NaN amount
    return p;
  }
  p.n = int(a);
  p.backwards = d < 0;
  const float fr = a - float(p.n);
  if (fr != 0.0f) {
    p.move = Move::Filter;
    setTaps(p, fr);
  }
  return p;
}

// A non-finite amount rolls by nothing.
Plan rollPlan(float d, int L) {
  Plan p;
  if (!std::isfinite(d)) return p;
  double dd = std::fmod(double(d), double(L));
  if (d < 0) dd += L;
  p.n = int(dd);
  const double fr = dd - p.n;
  p.n %= L;
  if (fr != 0.0) {
    p.move = Move::Filter;
    setTaps(p, fr);
  }
  return p;
}

// The window of output x >= n of a fractional shift: its first sample, and how many pixels
// it is held back from the regular position so as not to pass the line's far end.
inline void shiftWindow(int x, int n, int L, int& j0, int& held) {
  j0 = x - n - 4;
  held = std::max(0, j0 - (L - 8));
  j0 -= held;
}

inline int wrap(int j, int L) { return ((j % L) + L) % L; }

template <int B>
void fill(uint8_t* o, ptrdiff_t step, int from, int to, const uint8_t* colour) {
  for (int x = from; x < to; ++x) std::memcpy(o + x * step, colour, B);
}

// Bytes o[0 ... bytes) from the bytes at the same offsets of the eight window rows r[k],
// every byte on its own: the loop the vectoriser turns into lanes. One pixel is a run of B.
void filterBytes(const uint8_t* const r[8], const Taps& taps, uint8_t* __restrict o, int bytes) {
  const uint8_t *r0 = r[0], *r1 = r[1], *r2 = r[2], *r3 = r[3], *r4 = r[4], *r5 = r[5], *r6 = r[6], *r7 = r[7];
  for (int i = 0; i < bytes; ++i) {
    const int v[8] = {r0[i], r1[i], r2[i], r3[i], r4[i], r5[i], r6[i], r7[i]};
    o[i] = centred(taps, v, v[0] + v[1] + v[2] + v[3] + v[4] + v[5] + v[6] + v[7]);
  }
}

// Walk positions x ... end - 1 of a line whose windows j0 = x - n - 4 lie inside it. In memory
// the outputs are consecutive pixels and window sample k of each is the same distance from
// it, so the stretch is one run of bytes; a backward walk starts the run at its last position.
template <int B>
void middleStretch(const uint8_t* s, ptrdiff_t step, uint8_t* o, int x, int end, int n, const Taps& taps) {
  if (x >= end) return;
  const int first = step > 0 ? x : end - 1;
  const uint8_t* r[8];
  for (int k = 0; k < 8; ++k) r[k] = s + (first - n - 4 + k) * step;
  filterBytes(r, taps, o + first * step, (end - x) * B);
}

// A fractional shift of one line walked forwards (step > 0) or backwards (step < 0).
template <int B>
void shiftLine(const uint8_t* s, uint8_t* o, ptrdiff_t step, int L, const Plan& p, const uint8_t* border) {
  const int n = p.n;
  fill<B>(o, step, 0, std::min(n, L), border);
  auto edge = [&](int x) {
    int j0, held;
    shiftWindow(x, n, L, j0, held);
    const uint8_t* w[8];
    for (int k = 0; k < 8; ++k) w[k] = j0 + k < 0 ? border : s + (j0 + k) * step;
    filterBytes(w, p.taps[held], o + x * step, B);
  };
  int x = n;
  if (L >= 8) {
    for (const int end = std::min(n + 4, L); x < end; ++x) edge(x);
    const int end = std::min(L, L - 3 + n);
    middleStretch<B>(s, step, o, x, end, n, p.taps[0]);
    x = std::max(x, end);
  }
  for (; x < L; ++x) edge(x);
}

// A fractional roll of one line.
template <int B>
void rollLine(const uint8_t* s, uint8_t* o, int L, const Plan& p) {
  const int n = p.n;
  auto edge = [&](int x) {
    const uint8_t* w[8];
    for (int k = 0; k < 8; ++k) w[k] = s + wrap(x - n - 4 + k, L) * B;
    filterBytes(w, p.taps[0], o + x * B, B);
  };
  int x = 0;
  for (const int end = std::min(n + 4, L); x < end; ++x) edge(x);
  const int end = std::min(L, L + n - 3);
  middleStretch<B>(s, B, o, x, end, n, p.taps[0]);
  for (x = std::max(x, end); x < L; ++x) edge(x);
}

template <int B>
void shiftX(const uint8_t* source, int width, int sourcePitch, int height, float d, const uint8_t* border,
            uint8_t* destination, int destinationPitch) {
  if (width <= 0 || height <= 0) return;
  const Plan p = shiftPlan(d, width);
  const int L = width, n = p.n;
  for (int y = 0; y < height; ++y) {
    const uint8_t* s = source + size_t(y) * sourcePitch * B;
    uint8_t* o = destination + size_t(y) * destinationPitch * B;
    if (p.move == Move::Border) {
      fill<B>(o, B, 0, L, border);
    } else if (p.move == Move::Whole && !p.backwards) {
      fill<B>(o, B, 0, n, border);
      std::memcpy(o + n * B, s, size_t(L - n) * B);
    } else if (p.move == Move::Whole) {
      std::memcpy(o, s + n * B, size_t(L - n) * B);
      fill<B>(o, B, L - n, L, border);
    } else if (p.backwards) {
      shiftLine<B>(s + (L - 1) * B, o + (L - 1) * B, -B, L, p, border);
    } else {
      shiftLine<B>(s, o, B, L, p, border);
    }
  }
}

template <int B>
void rollX(const uint8_t* source, int width, int sourcePitch, int height, float d, uint8_t* destination,
           int destinationPitch) {
  if (width <= 0 || height <= 0) return;
  const Plan p = rollPlan(d, width);
  const int L = width, n = p.n;
  for (int y = 0; y < height; ++y) {
    const uint8_t* s = source + size_t(y) * sourcePitch * B;
    uint8_t* o = destination + size_t(y) * destinationPitch * B;
    if (p.move == Move::Filter) {
      rollLine<B>(s, o, L, p);
    } else {
      std::memcpy(o, s + (L - n) * B, size_t(n) * B);
      std::memcpy(o + n * B, s, size_t(L - n) * B);
    }
  }
}

// The rows of a Y kernel: source and destination rows by index, and a row of border colour
// one chunk wide that stands for every sample outside the column.
template <int B>
struct Rows {
  const uint8_t* source;
  size_t sourceRow;
  uint8_t* destination;
  size_t destinationRow;
  int width;
  uint8_t border[ChunkPixels * B];

  Rows(const uint8_t* s, int sourcePitch, uint8_t* o, int destinationPitch, int w, const uint8_t* colour)
      : source(s), sourceRow(size_t(sourcePitch) * B), destination(o), destinationRow(size_t(destinationPitch) * B),
        width(w) {
    for (int x = 0; x < ChunkPixels; ++x) std::memcpy(border + x * B, colour, B);
  }
  const uint8_t* in(int y) const { return source + y * sourceRow; }
  uint8_t* out(int y) const { return destination + y * destinationRow; }

  void fillRow(int y) const {
    for (int x = 0; x < width; x += ChunkPixels)
      std::memcpy(out(y) + x * B, border, size_t(std::min(ChunkPixels, width - x)) * B);
  }
  void copyRow(int to, int from) const { std::memcpy(out(to), in(from), size_t(width) * B); }

  // Destination row y from the eight window rows (null for a border row), every byte alike.
  void filterRow(int y, const uint8_t* const window[8], const Taps& taps) const {
    for (int x0 = 0; x0 < width; x0 += ChunkPixels) {
      const uint8_t* r[8];
      for (int k = 0; k < 8; ++k) r[k] = window[k] ? window[k] + x0 * B : border;
      filterBytes(r, taps, out(y) + x0 * B, std::min(ChunkPixels, width - x0) * B);
    }
  }
};

template <int B>
void shiftY(const uint8_t* source, int width, int sourcePitch, int height, float d, const uint8_t* colour,
            uint8_t* destination, int destinationPitch) {
  if (width <= 0 || height <= 0) return;
  const Plan p = shiftPlan(d, height);
  const int L = height, n = p.n;
  const Rows<B> rows(source, sourcePitch, destination, destinationPitch, width, colour);
  // Position x along the walk is row x, or row L - 1 - x when the column is walked backwards.
  auto row = [&](int x) { return p.backwards ? L - 1 - x : x; };
  for (int x = 0; x < L; ++x) {
    if (p.move == Move::Border || x < n) {
      rows.fillRow(row(x));
    } else if (p.move == Move::Whole) {
      rows.copyRow(row(x), row(x - n));
    } else {
      int j0, held;
      shiftWindow(x, n, L, j0, held);
      const uint8_t* window[8];
      for (int k = 0; k < 8; ++k) window[k] = j0 + k < 0 ? nullptr : rows.in(row(j0 + k));
      rows.filterRow(row(x), window, p.taps[held]);
    }
  }
}

template <int B>
void rollY(const uint8_t* source, int width, int sourcePitch, int height, float d, uint8_t* destination,
           int destinationPitch) {
  if (width <= 0 || height <= 0) return;
  const Plan p = rollPlan(d, height);
  const int L = height, n = p.n;
  const uint8_t none[B] = {};
  const Rows<B> rows(source, sourcePitch, destination, destinationPitch, width, none);
  for (int y = 0; y < L; ++y) {
    if (p.move == Move::Filter) {
      const uint8_t* window[8];
      for (int k = 0; k < 8; ++k) window[k] = rows.in(wrap(y - n - 4 + k, L));
      rows.filterRow(y, window, p.taps[0]);
    } else {
      rows.copyRow(y, wrap(y - n, L));
    }
  }
}

}  // namespace

void rgbcshiftx(const uint8_t* source, int width, int sourcePitch, int height, float d, Colour3 border,
                uint8_t* destination, int destinationPitch) {
  shiftX<3>(source, width, sourcePitch, height, d, border.data(), destination, destinationPitch);
}

void rgbcshifty(const uint8_t* source, int width, int sourcePitch, int height, float d, Colour3 border,
                uint8_t* destination, int destinationPitch) {
  shiftY<3>(source, width, sourcePitch, height, d, border.data(), destination, destinationPitch);
}

void rgbacshiftx(const uint8_t* source, int width, int sourcePitch, int height, float d, Colour4 border,
                 uint8_t* destination, int destinationPitch) {
  shiftX<4>(source, width, sourcePitch, height, d, border.data(), destination, destinationPitch);
}

void rgbacshifty(const uint8_t* source, int width, int sourcePitch, int height, float d, Colour4 border,
                 uint8_t* destination, int destinationPitch) {
  shiftY<4>(source, width, sourcePitch, height, d, border.data(), destination, destinationPitch);
}

void rgbcrollx(const uint8_t* source, int width, int sourcePitch, int height, float d, uint8_t* destination,
               int destinationPitch) {
  rollX<3>(source, width, sourcePitch, height, d, destination, destinationPitch);
}

void rgbcrolly(const uint8_t* source, int width, int sourcePitch, int height, float d, uint8_t* destination,
               int destinationPitch) {
  rollY<3>(source, width, sourcePitch, height, d, destination, destinationPitch);
}

void rgbacrollx(const uint8_t* source, int width, int sourcePitch, int height, float d, uint8_t* destination,
                int destinationPitch) {
  rollX<4>(source, width, sourcePitch, height, d, destination, destinationPitch);
}

void rgbacrolly(const uint8_t* source, int width, int sourcePitch, int height, float d, uint8_t* destination,
                int destinationPitch) {
  rollY<4>(source, width, sourcePitch, height, d, destination, destinationPitch);
}

void rgbcshift2d(const uint8_t* source, int width, int sourcePitch, int height, float dx, float dy, Colour3 border,
                 uint8_t* temporary, int temporaryPitch, uint8_t* destination, int destinationPitch) {
  rgbcshiftx(source, width, sourcePitch, height, dx, border, temporary, temporaryPitch);
  rgbcshifty(temporary, width, temporaryPitch, height, dy, border, destination, destinationPitch);
}

void rgbacshift2d(const uint8_t* source, int width, int sourcePitch, int height, float dx, float dy,
                  Colour4 border, uint8_t* temporary, int temporaryPitch, uint8_t* destination,
                  int destinationPitch) {
  rgbacshiftx(source, width, sourcePitch, height, dx, border, temporary, temporaryPitch);
  rgbacshifty(temporary, width, temporaryPitch, height, dy, border, destination, destinationPitch);
}

void rgbcroll2d(const uint8_t* source, int width, int sourcePitch, int height, float dx, float dy,
                uint8_t* temporary, int temporaryPitch, uint8_t* destination, int destinationPitch) {
  rgbcrollx(source, width, sourcePitch, height, dx, temporary, temporaryPitch);
  rgbcrolly(temporary, width, temporaryPitch, height, dy, destination, destinationPitch);
}

void rgbacroll2d(const uint8_t* source, int width, int sourcePitch, int height, float dx, float dy,
                 uint8_t* temporary, int temporaryPitch, uint8_t* destination, int destinationPitch) {
  rgbacrollx(source, width, sourcePitch, height, dx, temporary, temporaryPitch);
  rgbacrolly(temporary, width, temporaryPitch, height, dy, destination, destinationPitch);
}

}  // namespace stabilizer
