#include "paint/floodfill.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "paint/alloc.h"

NumericRecord BFillPickRNumeric = {{0}, {0}, {255}, 1};
NumericRecord BFillPickGNumeric = {{0}, {0}, {255}, 1};
NumericRecord BFillPickBNumeric = {{0}, {0}, {255}, 1};

namespace {

struct Band {
  int32_t lo, hi;
};

// [v - half, v + half] with each end clamped to a byte; empty when half is negative enough.
Band bandAround(int32_t v, int64_t half) {
  return {int32_t(std::clamp<int64_t>(int64_t(v) - half, 0, 255)),
          int32_t(std::clamp<int64_t>(int64_t(v) + half, 0, 255))};
}

// 1000 x the luma of a colour, exact in integers so that a grey's luma is its grey.
int32_t luma1000(int32_t r, int32_t g, int32_t b) { return 299 * r + 587 * g + 114 * b; }

// Everything one fill needs besides the seed: the acceptance bands of bytes 1 to 3 (a band of
// 0..255 for a byte that is not tested), the channels written with the byte of the source that
// gives their value, and the ramp.
struct FillSetup {
  const uint8_t* test;
  uint8_t* destination;
  const uint8_t* source;
  int64_t pixelSize;
  Band bands[4] = {{0, 255}, {0, 255}, {0, 255}, {0, 255}};
  bool boundaryOn = true;  // boundary fills: false when no pixel can be a boundary pixel
  int32_t written = 0;
  int32_t offsets[3] = {}, sourceOffsets[3] = {};
  float fills[3] = {};
  int32_t indexByte = 0;  // ramp index: this byte, or the luma when 0
  float ramp[256] = {};
  bool solid = false;  // every pixel the bands accept has weight 1

  void write(int32_t offset, int32_t sourceOffset, int32_t fill) {
    offsets[written] = offset;
    sourceOffsets[written] = sourceOffset;
    fills[written] = float(std::clamp(fill, 0, 255));
    ++written;
  }
};

// The softness ramp over the index scale: 1 inside [loEnd, hiEnd], falling to 0 over the soft
// widths, times the opacity. Entries stay within 0..1, so that no opacity can carry a blended
// value outside a byte.
void buildRamp(FillSetup& s, int32_t loEnd, int32_t loWidth, int32_t hiEnd, int32_t hiWidth, float opacity) {
  for (int32_t i = 0; i < 256; ++i) {
    float w = 1.0f;
    if (i < loEnd)
      w = loWidth ? float(i - (loEnd - loWidth)) / float(loWidth) : 0.0f;
    else if (i > hiEnd)
      w = hiWidth ? float(hiEnd + hiWidth - i) / float(hiWidth) : 0.0f;
    w = std::clamp(w, 0.0f, 1.0f) * opacity;
    s.ramp[i] = w >= 0.0f ? std::min(w, 1.0f) : 0.0f;  // a NaN opacity gives 0
  }
  // The ramp indices the acceptance bands allow: the fill writes the fill values as they are
  // when the ramp is 1 over all of them (a hard fill at full opacity).
  const Band* b = s.bands;
  const int32_t lo = s.indexByte ? b[s.indexByte].lo : luma1000(b[3].lo, b[2].lo, b[1].lo) / 1000;
  const int32_t hi = s.indexByte ? b[s.indexByte].hi : luma1000(b[3].hi, b[2].hi, b[1].hi) / 1000;
  s.solid = true;
  for (int32_t i = lo; i <= hi; ++i) s.solid = s.solid && s.ramp[i] == 1.0f;
}

// The work map of a fill holds a byte a pixel: Unseen until the pixel's block of the row is
// classified, then Open while the fill may still enter it, Shut when it may not or has.
constexpr uint8_t Unseen = 0, Open = 1, Shut = 2;
constexpr int32_t BlockPixels = 64;  // pixels of a row classified at once, a power of 2
static_assert((BlockPixels & (BlockPixels - 1)) == 0);

#if defined(__SSE2__)
// Classifies n 4-byte pixels, 16 at a time, by whether bytes 1 to 3 all lie within their
// bands (none of them empty): Open when they do, or with `invert` when they do not. Returns
// the pixels done; the rest are left to the caller.
int32_t classifyBands4(const uint8_t* p, int32_t n, uint8_t* out, const Band* bands, bool invert) {
  // A byte lies within [lo, hi] when its difference from lo, wrapped to a byte, is at most
  // hi - lo; byte 0 has the band 0..255, which takes every value.
  uint32_t lo = 0, width = 0xFF;
  for (int32_t b = 1; b <= 3; ++b)
    lo |= uint32_t(bands[b].lo) << (8 * b), width |= uint32_t(bands[b].hi - bands[b].lo) << (8 * b);
  const __m128i lo4 = _mm_set1_epi32(int32_t(lo)), width4 = _mm_set1_epi32(int32_t(width));
  const __m128i all = _mm_set1_epi32(-1), flip = _mm_set1_epi8(char(Open ^ Shut));
  const __m128i base = _mm_set1_epi8(char(invert ? Open : Shut));
  auto within = [&](const uint8_t* q) {  // 0xFFFFFFFF a pixel within the bands, else 0
    const __m128i d = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)), lo4);
    return _mm_cmpeq_epi32(_mm_cmpeq_epi8(_mm_min_epu8(d, width4), d), all);
  };
  int32_t k = 0;
  for (; k + 16 <= n; k += 16, p += 64) {
    const __m128i m = _mm_packs_epi16(_mm_packs_epi32(within(p), within(p + 16)),
                                      _mm_packs_epi32(within(p + 32), within(p + 48)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_xor_si128(base, _mm_and_si128(m, flip)));
  }
  return k;
}

// Bit k set where byte k of the 16 at m is Open.
inline uint32_t openBits(const uint8_t* m) {
  return uint32_t(_mm_movemask_epi8(
      _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m)), _mm_set1_epi8(char(Open)))));
}
#endif

// The first index in [from, to) of `m` whose byte is Open (wantOpen) or is not, else to. The
// first few bytes are looked at one by one: most runs of a detailed picture are short.
inline int32_t scanForward(const uint8_t* m, int32_t from, int32_t to, bool wantOpen) {
  int32_t x = from;
  for (const int32_t stop = std::min(to, from + 8); x < stop; ++x)
    if ((m[x] == Open) == wantOpen) return x;
#if defined(__SSE2__)
  const uint32_t invert = wantOpen ? 0 : 0xFFFF;
  for (; x + 16 <= to; x += 16)
    if (const uint32_t bits = openBits(m + x) ^ invert) return x + __builtin_ctz(bits);
#endif
  for (; x < to; ++x)
    if ((m[x] == Open) == wantOpen) return x;
  return to;
}

// The last index in [from, to) of `m` whose byte is not Open, else from - 1; the first few
// bytes one by one.
inline int32_t scanBackNotOpen(const uint8_t* m, int32_t from, int32_t to) {
  int32_t x = to;
  for (const int32_t stop = std::max(from, to - 8); x > stop; --x)
    if (m[x - 1] != Open) return x - 1;
#if defined(__SSE2__)
  for (; x - 16 >= from; x -= 16)
    if (const uint32_t bits = openBits(m + x - 16) ^ 0xFFFF) return x - 16 + 31 - __builtin_clz(bits);
#endif
  for (; x > from; --x)
    if (m[x - 1] != Open) return x - 1;
  return from - 1;
}

// Per-pixel acceptance and filling, specialised by the kind of fill and for the usual pixel
// size of 4 (PS 0: the setup's).
template <bool Boundary, bool Luma, bool Source, int PS>
struct PixelOps {
  FillSetup s;
  int64_t ps() const { return PS ? PS : s.pixelSize; }

  bool inBands(const uint8_t* p) const {
    return s.bands[1].lo <= p[1] && p[1] <= s.bands[1].hi && s.bands[2].lo <= p[2] && p[2] <= s.bands[2].hi &&
           s.bands[3].lo <= p[3] && p[3] <= s.bands[3].hi;
  }
  bool accepts(int64_t i) const {
    const uint8_t* p = s.test + i * ps();
    if constexpr (Boundary)
      return !(s.boundaryOn && inBands(p));
    else
      return inBands(p);
  }
  // Open or Shut into out[k] for each of the n pixels from pixel i on, by their acceptance.
  void classify(int64_t i, int32_t n, uint8_t* out) const {
    if (Boundary && !s.boundaryOn) {
      std::memset(out, Open, size_t(n));
      return;
    }
    int32_t k = 0;
#if defined(__SSE2__)
    if constexpr (PS == 4) {
      bool empty = false;
      for (int32_t b = 1; b <= 3; ++b) empty = empty || s.bands[b].lo > s.bands[b].hi;
      if (!empty) k = classifyBands4(s.test + i * 4, n, out, s.bands, Boundary);
    }
#endif
    for (; k < n; ++k) out[k] = accepts(i + k) ? Open : Shut;
  }
  // Fills the n pixels from pixel i on. The settings are copied to locals first: a byte store
  // may alias anything, and the loop would otherwise load them again after every write.
  void fillRun(int64_t i, int32_t n) const {
    const int64_t ps = this->ps();
    const uint8_t* p = s.test + i * ps;
    uint8_t* d = s.destination + i * ps;
    const uint8_t* src = Source ? s.source + i * ps : nullptr;
    const int32_t written = s.written;
    int32_t off[3] = {0, 0, 0}, srcOff[3] = {0, 0, 0};
    float fills[3] = {0.0f, 0.0f, 0.0f};
    for (int32_t c = 0; c < written; ++c) off[c] = s.offsets[c], srcOff[c] = s.sourceOffsets[c], fills[c] = s.fills[c];
    const int32_t indexByte = s.indexByte;
    if (Boundary || s.solid) {
      if constexpr (PS == 4 && !Source) {
        // The same bytes into each pixel at once: one word of the fill bytes, the others kept.
        uint8_t keepBytes[4] = {0xFF, 0xFF, 0xFF, 0xFF}, putBytes[4] = {0, 0, 0, 0};
        bool within = true;
        for (int32_t c = 0; c < 3; ++c)
          if (c < written) {
            within = within && off[c] >= 0 && off[c] < 4;
            if (!within) break;
            keepBytes[off[c]] = 0, putBytes[off[c]] = uint8_t(fills[c]);
          }
        if (within) {
          uint32_t keep, put;
          std::memcpy(&keep, keepBytes, 4);
          std::memcpy(&put, putBytes, 4);
          typedef uint32_t Four __attribute__((vector_size(16)));
          const Four keep4 = {keep, keep, keep, keep}, put4 = {put, put, put, put};
          int32_t k = 0;
          for (; k + 4 <= n; k += 4, d += 16) {
            Four v;
            std::memcpy(&v, d, 16);
            v = (v & keep4) | put4;
            std::memcpy(d, &v, 16);
          }
          for (; k < n; ++k, d += 4) {
            uint32_t v;
            std::memcpy(&v, d, 4);
            v = (v & keep) | put;
            std::memcpy(d, &v, 4);
          }
          return;
        }
      }
      for (int32_t k = 0; k < n; ++k, d += ps) {
        for (int32_t c = 0; c < 3; ++c)
          if (c < written) d[off[c]] = Source ? src[srcOff[c]] : uint8_t(fills[c]);
        if constexpr (Source) src += ps;
      }
      return;
    }
    for (int32_t k = 0; k < n; ++k, p += ps, d += ps) {
      const float w = s.ramp[Luma ? luma1000(p[3], p[2], p[1]) / 1000 : p[indexByte]];
      // Weights 1 and 0 give the fill value and the old value exactly.
      for (int32_t c = 0; c < 3 && w != 0.0f; ++c)
        if (c < written && w == 1.0f) {
          d[off[c]] = Source ? src[srcOff[c]] : uint8_t(fills[c]);
        } else if (c < written) {
          const float f = Source ? float(src[srcOff[c]]) : fills[c];
          d[off[c]] = uint8_t(int32_t(float(d[off[c]]) * (1.0f - w) + w * f));
        }
      if constexpr (Source) src += ps;
    }
  }
};

struct Box {
  int32_t x0, y0, x1, y1;
};

// The pending spans: a linked stack whose records come from the tracked allocator one at a
// time. A popped record waits on a free list for the next push, and all go back when the fill
// ends, so that a fill of many small runs does not pay an allocation for each; the memory
// held is still that of the most spans pending at once. A record that cannot be had is not
// pushed.
class SpanStack {
 public:
  struct Span {
    int32_t left, right, parentLeft, parentRight, y, dy;
    Span* below;
    Span* above;
  };
  SpanStack() = default;
  SpanStack(const SpanStack&) = delete;
  SpanStack& operator=(const SpanStack&) = delete;
  ~SpanStack() {
    release(top_);
    release(free_);
  }
  void push(int32_t left, int32_t right, int32_t parentLeft, int32_t parentRight, int32_t y, int32_t dy) {
    Span* s = free_;
    if (s)
      free_ = s->below;
    else if (!(s = static_cast<Span*>(p_calloc(1, sizeof(Span)))))
      return;
    *s = {left, right, parentLeft, parentRight, y, dy, top_, nullptr};
    if (top_) top_->above = s;
    top_ = s;
  }
  bool pop(Span& out) {
    Span* s = top_;
    if (!s) return false;
    out = *s;
    top_ = s->below;
    if (top_) top_->above = nullptr;
    s->below = free_;
    free_ = s;
    return true;
  }

 private:
  static void release(Span* s) {
    while (s) {
      Span* below = s->below;
      p_free(&s);
      s = below;
    }
  }
  Span* top_ = nullptr;
  Span* free_ = nullptr;
};

// The work map of one fill over a frame of width w: rows are classified a block of pixels at a
// time when first looked at, so that a small fill reads little of a large frame, and the runs
// are found by scanning the map.
template <typename Ops>
class FillMap {
 public:
  FillMap(const Ops& ops, uint8_t* map, int32_t w) : ops_(ops), map_(map), w_(w) {}
  bool open(int64_t row, int32_t x) {
    see(row, x);
    return map_[row + x] == Open;
  }
  // The first column in [from, to) of the row that is Open (wantOpen) or is not, else to.
  int32_t next(int64_t row, int32_t from, int32_t to, bool wantOpen) {
    for (int32_t x = from; x < to;) {
      const int32_t blockEnd = std::min((x | (BlockPixels - 1)) + 1, to);
      see(row, x);
      const int32_t found = scanForward(map_ + row, x, blockEnd, wantOpen);
      if (found < blockEnd) return found;
      x = blockEnd;
    }
    return to;
  }
  // The last column before `to` of the row that is not Open, else -1.
  int32_t lastShut(int64_t row, int32_t to) {
    for (int32_t x = to; x > 0;) {
      const int32_t blockStart = (x - 1) & ~(BlockPixels - 1);
      see(row, blockStart);
      const int32_t found = scanBackNotOpen(map_ + row, blockStart, x);
      if (found >= blockStart) return found;
      x = blockStart;
    }
    return -1;
  }
  void shut(int64_t row, int32_t left, int32_t n) {
    if (n <= 8)
      for (int32_t k = 0; k < n; ++k) map_[row + left + k] = Shut;
    else
      std::memset(map_ + row + left, Shut, size_t(n));
  }

 private:
  // Classifies the block of the row holding column x unless it is already. No pixel of a block
  // is filled before the block is classified, so that the acceptance is that of the pixels as
  // they were.
  void see(int64_t row, int32_t x) {
    const int32_t start = x & ~(BlockPixels - 1);
    uint8_t* m = map_ + row + start;
    if (*m == Unseen) ops_.classify(row + start, std::min(BlockPixels, w_ - start), m);
  }
  const Ops& ops_;
  uint8_t* map_;
  int32_t w_;
};

// The seed fill shared by all six: the seed run, then spans of rows above and below, each
// remembering the run that produced it so that only its overhangs are looked at again on the
// producing row. False, with nothing done, when the work map cannot be had.
template <typename Ops>
bool seedFill(const Ops& ops, int32_t sx, int32_t sy, int32_t w, int32_t h, Box& box) {
  auto* visited = static_cast<uint8_t*>(p_calloc(size_t(w) * size_t(h), 1));
  if (!visited) return false;
  FillMap<Ops> map(ops, visited, w);
  auto fill = [&](int64_t row, int32_t left, int32_t right) {  // the run [left, right] of a row
    if (left > right) return;
    const int32_t n = right - left + 1;
    map.shut(row, left, n);
    ops.fillRun(row + left, n);
  };

  const int64_t seedRow = int64_t(sy) * w;
  const int32_t xr = map.next(seedRow, sx, w, false) - 1;
  const int32_t xl = map.lastShut(seedRow, sx + 1) + 1;
  box = {xl, sy, xr, sy};
  fill(seedRow, xl, xr);

  SpanStack stack;
  stack.push(xl, xr, xl, xr, sy + 1, 1);
  stack.push(xl, xr, xl, xr, sy - 1, -1);
  SpanStack::Span s;
  while (stack.pop(s)) {
    // A span left of column 0 or right of the last column (the seed was rejected at the right
    // edge) holds no pixel of the frame.
    if (s.y < 0 || s.y > h - 1 || s.left < 0 || s.left > w - 1) continue;
    const int64_t row = int64_t(s.y) * w;
    // The run [left, end - 1], ended by the rejected pixel at `end` or the frame edge, is
    // filled and pushes the same direction and the overhangs past its parent run.
    auto run = [&](int32_t left, int32_t from) {
      const int32_t end = map.next(row, from + 1, w, false);
      fill(row, left, end - 1);
      box.x0 = std::min(box.x0, left);
      box.x1 = std::max(box.x1, end - 1);
      box.y0 = std::min(box.y0, s.y);
      box.y1 = std::max(box.y1, s.y);
      stack.push(left, end - 1, left - 1, end, s.y + s.dy, s.dy);
      if (s.parentRight < end - 1) stack.push(s.parentRight + 1, end - 1, left - 1, end, s.y - s.dy, -s.dy);
      if (left < s.parentLeft) stack.push(left, s.parentLeft - 1, left - 1, end, s.y - s.dy, -s.dy);
      return end;
    };
    int32_t x = s.left + 1;
    if (map.open(row, s.left)) x = run(map.lastShut(row, s.left) + 1, s.left) + 1;
    // Past the span's right end, only a run already open goes on.
    while ((x = map.next(row, x, s.right + 1, true)) <= s.right) x = run(x, x) + 1;
  }
  p_free(&visited);
  box.x0 = std::max(box.x0, 0);
  box.y0 = std::max(box.y0, 0);
  box.x1 = std::min(box.x1, w - 1);
  box.y1 = std::min(box.y1, h - 1);
  return true;
}

template <bool Boundary, bool Luma, bool Source>
bool runFill(const FillSetup& setup, int32_t x, int32_t y, int32_t w, int32_t h, Box& box) {
  if (setup.pixelSize == 4) return seedFill(PixelOps<Boundary, Luma, Source, 4>{setup}, x, y, w, h, box);
  return seedFill(PixelOps<Boundary, Luma, Source, 0>{setup}, x, y, w, h, box);
}
template <bool Boundary, bool Luma>
bool runFill(const FillSetup& setup, int32_t x, int32_t y, int32_t w, int32_t h, Box& box) {
  if (setup.source) return runFill<Boundary, Luma, true>(setup, x, y, w, h, box);
  return runFill<Boundary, Luma, false>(setup, x, y, w, h, box);
}

bool validSeed(const uint8_t* test, const uint8_t* destination, int32_t x, int32_t y, int32_t w, int32_t h,
               int32_t pixelSize) {
  return test && destination && pixelSize >= 4 && x >= 0 && x < w && y >= 0 && y < h;
}

void report(const Box& box, int32_t* xMin, int32_t* yMin, int32_t* xMax, int32_t* yMax) {
  if (xMin) *xMin = box.x0;
  if (yMin) *yMin = box.y0;
  if (xMax) *xMax = box.x1;
  if (yMax) *yMax = box.y1;
}

// The three channels of a colour fill as (argument order) byte, enable, fill value.
struct ChannelArgs {
  int32_t byte, enable, fill;
};

FillSetup colourSetup(const uint8_t* test, uint8_t* destination, const uint8_t* source, int32_t pixelSize,
                      const ChannelArgs (&channels)[3]) {
  FillSetup s{test, destination, source, pixelSize};
  for (const ChannelArgs& c : channels)
    if (c.enable == 1) s.write(c.byte, c.byte, c.fill);
  return s;
}

// The range fill of a colour frame; channels in argument order, bytes as given.
void colourRangeFill(const uint8_t* test, uint8_t* destination, const uint8_t* source, int32_t x, int32_t y,
                     int32_t w, int32_t h, int32_t pixelSize, int32_t range, int32_t softness,
                     const ChannelArgs (&channels)[3], int32_t* xMin, int32_t* yMin, int32_t* xMax, int32_t* yMax,
                     float opacity, bool luma) {
  if (!validSeed(test, destination, x, y, w, h, pixelSize)) return;
  if (!channels[0].enable && !channels[1].enable && !channels[2].enable) return;
  FillSetup s = colourSetup(test, destination, source, pixelSize, channels);
  const uint8_t* seed = test + (int64_t(y) * w + x) * pixelSize;
  Band hard[4], soft[4];
  for (int32_t b = 1; b <= 3; ++b) {
    hard[b] = bandAround(seed[b], range);
    soft[b] = bandAround(seed[b], int64_t(range) + softness);
  }
  for (const ChannelArgs& c : channels)
    if (c.enable == 1) s.bands[c.byte] = soft[c.byte];
  if (luma) {
    const int32_t loEnd = luma1000(hard[3].lo, hard[2].lo, hard[1].lo) / 1000;
    const int32_t hiEnd = luma1000(hard[3].hi, hard[2].hi, hard[1].hi) / 1000;
    const int32_t loWidth = (loEnd * 1000 - luma1000(soft[3].lo, soft[2].lo, soft[1].lo)) / 1000;
    const int32_t hiWidth = (luma1000(soft[3].hi, soft[2].hi, soft[1].hi) - hiEnd * 1000) / 1000;
    buildRamp(s, loEnd, loWidth, hiEnd, hiWidth, opacity);
  } else {
    s.indexByte = 2;
    buildRamp(s, hard[2].lo, hard[2].lo - soft[2].lo, hard[2].hi, soft[2].hi - hard[2].hi, opacity);
  }
  Box box;
  if (luma ? runFill<false, true>(s, x, y, w, h, box) : runFill<false, false>(s, x, y, w, h, box))
    report(box, xMin, yMin, xMax, yMax);
}

// The boundary fill of a colour frame; `picks` holds the picked value of each byte 1 to 3.
void colourBoundaryFill(const uint8_t* test, uint8_t* destination, const uint8_t* source, int32_t x, int32_t y,
                        int32_t w, int32_t h, int32_t pixelSize, int32_t range, int32_t softness,
                        const ChannelArgs (&channels)[3], const int32_t (&picks)[4], int32_t* xMin,
                        int32_t* yMin, int32_t* xMax, int32_t* yMax) {
  if (!validSeed(test, destination, x, y, w, h, pixelSize)) return;
  if (!channels[0].enable && !channels[1].enable && !channels[2].enable) return;
  FillSetup s = colourSetup(test, destination, source, pixelSize, channels);
  s.boundaryOn = channels[0].enable == 1 && channels[1].enable == 1 && channels[2].enable == 1;
  for (int32_t b = 1; b <= 3; ++b) s.bands[b] = bandAround(picks[b], int64_t(range) + softness);
  Box box;
  if (runFill<true, false>(s, x, y, w, h, box)) report(box, xMin, yMin, xMax, yMax);
}

// The matte setup: the red byte tested and written with the source's green byte.
FillSetup matteSetup(const uint8_t* test, uint8_t* destination, const uint8_t* source, int32_t pixelSize) {
  FillSetup s{test, destination, source, pixelSize};
  s.write(3, 2, 0);
  s.indexByte = 3;
  return s;
}

}  // namespace

void p_fillImageRGB(const uint8_t* test, uint8_t* destination, const uint8_t* source, int32_t x, int32_t y,
                    int32_t width, int32_t height, int32_t pixelSize, int32_t range, int32_t softness,
                    int32_t fillR, int32_t fillG, int32_t fillB, int32_t* xMin, int32_t* yMin, int32_t* xMax,
                    int32_t* yMax, float opacity, int32_t enableR, int32_t enableG, int32_t enableB) {
  colourRangeFill(test, destination, source, x, y, width, height, pixelSize, range, softness,
                  {{3, enableR, fillR}, {2, enableG, fillG}, {1, enableB, fillB}}, xMin, yMin, xMax, yMax, opacity,
                  true);
}

void p_boundaryFillImageRGB(const uint8_t* test, uint8_t* destination, const uint8_t* source, int32_t x,
                            int32_t y, int32_t width, int32_t height, int32_t pixelSize, int32_t range,
                            int32_t softness, int32_t fillR, int32_t fillG, int32_t fillB, int32_t* xMin,
                            int32_t* yMin, int32_t* xMax, int32_t* yMax, float, int32_t enableR,
                            int32_t enableG, int32_t enableB) {
  const int32_t picks[4] = {0, BFillPickBNumeric.Value, BFillPickGNumeric.Value, BFillPickRNumeric.Value};
  colourBoundaryFill(test, destination, source, x, y, width, height, pixelSize, range, softness,
                     {{3, enableR, fillR}, {2, enableG, fillG}, {1, enableB, fillB}}, picks, xMin, yMin, xMax,
                     yMax);
}

void p_fillImageYUV(const uint8_t* test, uint8_t* destination, const uint8_t* source, int32_t x, int32_t y,
                    int32_t width, int32_t height, int32_t pixelSize, int32_t range, int32_t softness,
                    int32_t fillU, int32_t fillY, int32_t fillV, int32_t* xMin, int32_t* yMin, int32_t* xMax,
                    int32_t* yMax, float opacity, int32_t enableU, int32_t enableY, int32_t enableV) {
  colourRangeFill(test, destination, source, x, y, width, height, pixelSize, range, softness,
                  {{1, enableU, fillU}, {2, enableY, fillY}, {3, enableV, fillV}}, xMin, yMin, xMax, yMax, opacity,
                  false);
}

void p_boundaryFillImageYUV(const uint8_t* test, uint8_t* destination, const uint8_t* source, int32_t x,
                            int32_t y, int32_t width, int32_t height, int32_t pixelSize, int32_t range,
                            int32_t softness, int32_t fillU, int32_t fillY, int32_t fillV, int32_t* xMin,
                            int32_t* yMin, int32_t* xMax, int32_t* yMax, float, int32_t enableU,
                            int32_t enableY, int32_t enableV) {
  // The pick holds Y, U and V in its red, green and blue.
  const int32_t picks[4] = {0, BFillPickGNumeric.Value, BFillPickRNumeric.Value, BFillPickBNumeric.Value};
  colourBoundaryFill(test, destination, source, x, y, width, height, pixelSize, range, softness,
                     {{1, enableU, fillU}, {2, enableY, fillY}, {3, enableV, fillV}}, picks, xMin, yMin, xMax,
                     yMax);
}

void p_fillRedChannelWithGreenChannelImage(const uint8_t* test, uint8_t* destination, const uint8_t* source,
                                           int32_t x, int32_t y, int32_t width, int32_t height,
                                           int32_t pixelSize, int32_t range, int32_t softness, int32_t,
                                           float opacity) {
  if (!source || !validSeed(test, destination, x, y, width, height, pixelSize)) return;
  FillSetup s = matteSetup(test, destination, source, pixelSize);
  const int32_t red = test[(int64_t(y) * width + x) * pixelSize + 3];
  const Band hard = bandAround(red, range), soft = bandAround(red, int64_t(range) + softness);
  s.bands[3] = soft;
  buildRamp(s, hard.lo, hard.lo - soft.lo, hard.hi, soft.hi - hard.hi, opacity);
  Box box;
  runFill<false, false>(s, x, y, width, height, box);
}

void p_boundaryFillRedChannelWithGreenChannelImage(const uint8_t* test, uint8_t* destination,
                                                   const uint8_t* source, int32_t x, int32_t y, int32_t width,
                                                   int32_t height, int32_t pixelSize, int32_t range,
                                                   int32_t softness, int32_t, float) {
  if (!source || !validSeed(test, destination, x, y, width, height, pixelSize)) return;
  FillSetup s = matteSetup(test, destination, source, pixelSize);
  s.bands[3] = bandAround(BFillPickRNumeric.Value, int64_t(range) + softness);
  Box box;
  runFill<true, false>(s, x, y, width, height, box);
}
