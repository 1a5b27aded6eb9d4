// The software accumulation buffer: the operators of the graphics accumulation buffer over
// IP_AcbufBuffer, four signed 32-bit elements a pixel (alpha, blue, green, red). 32 bits hold
// the sum of 65535 full-scale frames many times over, so the mean of any accumulation an effect
// makes comes back whole; sums that still pass the ends of the range saturate there instead of
// wrapping into another picture.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "zevezazave/frameGeometry.h"
#include "imgproc/ip.h"
#include "imgproc/ip_loops.h"
#include "imgproc/mp.h"
#include "platform/process/avx2.h"

int32_t* IP_AcbufBuffer = nullptr;

namespace {

// Truncation toward zero, saturating at the ends of the range; a NaN gives 0. Only values that
// fit are converted, and the ends are chosen after, so that the loops run on vectors.
inline int32_t saturate(float v) {
  float inside = v > -2147483648.0f ? (v < 2147483648.0f ? v : 0.0f) : 0.0f;
  auto t = int32_t(inside);
  return v >= 2147483648.0f ? INT32_MAX : v <= -2147483648.0f ? INT32_MIN : t;
}

// Sums and differences with a byte, written as a comparison and a select so that they vectorise.
inline int32_t plusByte(int32_t e, int32_t f) { return e > INT32_MAX - f ? INT32_MAX : e + f; }
inline int32_t minusByte(int32_t e, int32_t f) { return e < INT32_MIN + f ? INT32_MIN : e - f; }

inline uint8_t toByte(int32_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }
inline uint8_t negatedToByte(int32_t v) { return uint8_t(v > 0 ? 0 : v < -255 ? 255 : -v); }

inline uint8_t toByte(float v) {
  float c = v >= 255.0f ? 255.0f : v > 0.0f ? v : 0.0f;
  return uint8_t(int32_t(c));
}

enum class Weight { One, MinusOne, Other };

// A saturating sum, from the wrapped sum and the signs of the operands.
inline int32_t plus(int32_t e, int32_t t) {
  auto s = int32_t(uint32_t(e) + uint32_t(t));
  bool overflow = ((e ^ s) & (t ^ s)) < 0;
  return overflow ? (e < 0 ? INT32_MIN : INT32_MAX) : s;
}

// One operator with its value, prepared once per call.
struct Operation {
  int32_t op;
  float value;
  Weight weight;
  // Every product of a byte and the value is a number inside the range: no saturation needed.
  bool productsFit;

  Operation(int32_t o, float v) : op(o), value(v) {
    double d = double(v);
    weight = d == 1.0 ? Weight::One : d == -1.0 ? Weight::MinusOne : Weight::Other;
    productsFit = d > -8388608.0 && d < 8388608.0;
  }
};

bool known(int32_t op, const char* name) {
  if (uint32_t(op) <= uint32_t(IP_AC_ADD)) return true;
  fprintf(stderr, "%s: operator %d not implemented\n", name, op);
  return false;
}

bool allowed(int32_t op, int32_t last) {
  if (op >= IP_AC_ACCUMULATE && op <= last) return true;
  fprintf(stderr, "IP_acbuf: operator %d not implemented\n", op);
  return false;
}

// Calls loop once with the routine of the operator and weight, so that the choice is made once
// a call and every pixel loop runs one fixed routine.
template <class Loop>
void dispatch(const Operation& o, Loop&& loop) {
  // The general weights take trunc(byte x v), computed for each byte on the vector units.
  float v = o.value;
  switch (o.op) {
    case IP_AC_ACCUMULATE:
      if (o.weight == Weight::One)
        loop([](int32_t& e, uint8_t& f) { e = plusByte(e, f); });
      else if (o.weight == Weight::MinusOne)
        loop([](int32_t& e, uint8_t& f) { e = minusByte(e, f); });
      else if (o.productsFit)
        loop([v](int32_t& e, uint8_t& f) { e = plus(e, int32_t(float(f) * v)); });
      else
        loop([v](int32_t& e, uint8_t& f) { e = plus(e, saturate(float(f) * v)); });
      break;
    case IP_AC_CLEAR_ACCUMULATE:
      if (o.weight == Weight::One)
        loop([](int32_t& e, uint8_t& f) { e = int32_t(f); });
      else if (o.weight == Weight::MinusOne)
        loop([](int32_t& e, uint8_t& f) { e = -int32_t(f); });
      else if (o.productsFit)
        loop([v](int32_t& e, uint8_t& f) { e = int32_t(float(f) * v); });
      else
        loop([v](int32_t& e, uint8_t& f) { e = saturate(float(f) * v); });
      break;
    case IP_AC_RETURN:
      if (o.weight == Weight::One)
        loop([](int32_t& e, uint8_t& f) { f = toByte(e); });
      else if (o.weight == Weight::MinusOne)
        loop([](int32_t& e, uint8_t& f) { f = negatedToByte(e); });
      else
        loop([v](int32_t& e, uint8_t& f) { f = toByte(float(e) * v); });
      break;
    case IP_AC_MULT:
      if (o.weight != Weight::One) loop([v](int32_t& e) { e = saturate(float(e) * v); });
      break;
    case IP_AC_ADD:
      if (double(v) != 0.0) loop([v](int32_t& e) { e = saturate(float(e) + v); });
      break;
  }
}

// The loop shapes: pixels [0, count) of the accumulator with the same pixels of a 32-bit frame,
// or of a 24-bit frame (bytes 0, 1, 2 with elements 1, 2, 3), or element k of the accumulator
// with byte k of a 32-bit frame (both pointers at k). The accumulator and the frame never
// overlap, which lets the loops run on vectors.
// A routine of one argument works on the elements alone and never reads the frame, which may
// then be absent.
template <class F>
constexpr bool ElementsOnly = std::is_invocable_v<F, int32_t&>;

template <class F>
IP_LOOP_TARGETS void pairs32(int32_t* __restrict acc, uint8_t* __restrict frame, size_t count, F f) {
  if constexpr (ElementsOnly<F>)
    for (size_t i = 0; i < count * 4; ++i) f(acc[i]);
  else
    for (size_t i = 0; i < count * 4; ++i) f(acc[i], frame[i]);
}
template <class F>
IP_LOOP_TARGETS void pairs24(int32_t* __restrict acc, uint8_t* __restrict frame, size_t count, F f) {
  for (size_t p = 0; p < count; ++p) {
    if constexpr (ElementsOnly<F>) {
      f(acc[p * 4 + 1]);
      f(acc[p * 4 + 2]);
      f(acc[p * 4 + 3]);
    } else {
      f(acc[p * 4 + 1], frame[p * 3]);
      f(acc[p * 4 + 2], frame[p * 3 + 1]);
      f(acc[p * 4 + 3], frame[p * 3 + 2]);
    }
  }
}
template <class F>
IP_LOOP_TARGETS void pairsOfChannel(int32_t* __restrict acc, uint8_t* __restrict frame, size_t count, F f) {
  if constexpr (ElementsOnly<F>)
    for (size_t p = 0; p < count; ++p) f(acc[p * 4]);
  else
    for (size_t p = 0; p < count; ++p) f(acc[p * 4], frame[p * 4]);
}

#if defined(__x86_64__)
// Sixteen 32-bit pixels, four to a vector, as their 48 colour bytes at `out`: each four
// shuffled to their 12 colour bytes, and the four twelves joined into three 16-byte vectors.
__attribute__((target("avx2"))) inline void storeColours16(uint8_t* out, __m128i p0, __m128i p1, __m128i p2,
                                                           __m128i p3) {
  const __m128i colours = _mm_setr_epi8(1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15, -1, -1, -1, -1);
  __m128i v0 = _mm_shuffle_epi8(p0, colours), v1 = _mm_shuffle_epi8(p1, colours);
  __m128i v2 = _mm_shuffle_epi8(p2, colours), v3 = _mm_shuffle_epi8(p3, colours);
  auto* o = reinterpret_cast<__m128i*>(out);
  _mm_storeu_si128(o, _mm_or_si128(v0, _mm_slli_si128(v1, 12)));
  _mm_storeu_si128(o + 1, _mm_or_si128(_mm_srli_si128(v1, 4), _mm_slli_si128(v2, 8)));
  _mm_storeu_si128(o + 2, _mm_or_si128(_mm_srli_si128(v2, 8), _mm_slli_si128(v3, 4)));
}

// Sixteen 32-bit pixels at a time. Returns the pixels done.
__attribute__((target("avx2"))) size_t packColoursAvx2(const uint8_t* wide, uint8_t* out, size_t n) {
  size_t p = 0;
  for (; p + 16 <= n; p += 16) {
    const __m128i* in = reinterpret_cast<const __m128i*>(wide + p * 4);
    storeColours16(out + p * 3, _mm_loadu_si128(in), _mm_loadu_si128(in + 1), _mm_loadu_si128(in + 2),
                   _mm_loadu_si128(in + 3));
  }
  return p;
}
#endif

// The colour bytes (1, 2, 3) of n 32-bit pixels, three a pixel.
void packColours(const uint8_t* wide, uint8_t* out, size_t n) {
  size_t p = 0;
#if defined(__x86_64__)
  const bool avx2 = ProcessProcessorsHaveAvx2();
  if (avx2) p = packColoursAvx2(wide, out, n);
#endif
  for (; p + 4 <= n; p += 4) {
    uint32_t q[4];
    for (size_t k = 0; k < 4; ++k) q[k] = ip_loops::loadWord(wide + (p + k) * 4) >> 8;
    ip_loops::packFour(out + p * 3, q);
  }
  for (; p < n; ++p) memcpy(out + p * 3, wide + p * 4 + 1, 3);
}

// A return into a 24-bit frame: the routine fills a block of 32-bit pixels on vectors (byte 0
// taken from the alpha element and dropped), whose colour bytes are then packed three a pixel.
template <class F>
IP_LOOP_TARGETS void returned24(int32_t* __restrict acc, uint8_t* __restrict frame, size_t count, F f) {
  constexpr size_t Block = 512;
  alignas(64) uint8_t wide[Block * 4] = {};
  for (size_t at = 0; at < count; at += Block) {
    const size_t n = count - at < Block ? count - at : Block;
    pairs32(acc + at * 4, wide, n, f);
    packColours(wide, frame + at * 3, n);
  }
}

#if defined(__x86_64__)
// Eight elements times v, truncated to 32 bits with the same single products as toByte(float(e)
// * v). The upper clamp is a minimum that keeps a NaN (its second operand), which truncates to
// the least integer like every value below 0; the saturating packs after take those to 0.
__attribute__((target("avx2"))) inline __m256i scaledBytes8(const int32_t* e, __m256 v) {
  __m256 x = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(e))), v);
  return _mm256_cvttps_epi32(_mm256_min_ps(_mm256_set1_ps(255.0f), x));
}

// A return at a general weight into a 24-bit frame, sixteen pixels at a time: the elements
// scaled, packed to bytes (the packs work within 128-bit lanes, the permute puts the pixels back
// in order), and the colour bytes joined three a pixel as packColours does. Returns the pixels
// done.
__attribute__((target("avx2"))) size_t scaledReturn24Avx2(const int32_t* acc, uint8_t* out, size_t count,
                                                          float value) {
  const __m256 v = _mm256_set1_ps(value);
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  size_t p = 0;
  for (; p + 16 <= count; p += 16) {
    const int32_t* e = acc + p * 4;
    __m256i low = _mm256_packus_epi16(_mm256_packs_epi32(scaledBytes8(e, v), scaledBytes8(e + 8, v)),
                                      _mm256_packs_epi32(scaledBytes8(e + 16, v), scaledBytes8(e + 24, v)));
    __m256i high = _mm256_packus_epi16(_mm256_packs_epi32(scaledBytes8(e + 32, v), scaledBytes8(e + 40, v)),
                                       _mm256_packs_epi32(scaledBytes8(e + 48, v), scaledBytes8(e + 56, v)));
    low = _mm256_permutevar8x32_epi32(low, order);
    high = _mm256_permutevar8x32_epi32(high, order);
    storeColours16(out + p * 3, _mm256_castsi256_si128(low), _mm256_extracti128_si256(low, 1),
                   _mm256_castsi256_si128(high), _mm256_extracti128_si256(high, 1));
  }
  return p;
}

// The same return a block at a time, through a block in the cache that is then copied whole
// lines at a time, which costs less than stores across the frame's lines; the last pixels of the
// run as the routine gives them.
void scaledReturn24(const int32_t* acc, uint8_t* frame, size_t count, float value) {
  constexpr size_t Block = 1024;
  alignas(64) uint8_t packed[Block * 3];
  for (size_t at = 0; at < count; at += Block) {
    const size_t n = count - at < Block ? count - at : Block;
    const int32_t* a = acc + at * 4;
    size_t p = scaledReturn24Avx2(a, packed, n, value);
    for (; p < n; ++p)
      for (size_t k = 0; k < 3; ++k) packed[p * 3 + k] = toByte(float(a[p * 4 + 1 + k]) * value);
    memcpy(frame + at * 3, packed, n * 3);
  }
}
#endif

void applyRun(const Operation& o, int32_t* acc, uint8_t* frame, size_t count, int bytes) {
#if defined(__x86_64__)
  const bool avx2 = ProcessProcessorsHaveAvx2();
  if (bytes == 3 && o.op == IP_AC_RETURN && o.weight == Weight::Other && avx2) {
    scaledReturn24(acc, frame, count, o.value);
    return;
  }
#endif
  if (bytes == 4)
    dispatch(o, [=](auto f) { pairs32(acc, frame, count, f); });
  else if (o.op == IP_AC_RETURN)
    dispatch(o, [=](auto f) {
      if constexpr (!ElementsOnly<decltype(f)>) returned24(acc, frame, count, f);
    });
  else
    dispatch(o, [=](auto f) { pairs24(acc, frame, count, f); });
}

void applyChannel(const Operation& o, int32_t* acc, uint8_t* frame, size_t count) {
  dispatch(o, [=](auto f) { pairsOfChannel(acc, frame, count, f); });
}

void WholeFrameFork(const Operation* o, uint8_t* frame, int32_t bytes) {
  int32_t offset, count;
  MpForkInfo(&offset, &count);
  int32_t* acc = IP_AcbufBuffer + size_t(offset) * 4;
  if (o->op == IP_AC_CLEAR)
    memset(acc, 0, size_t(count) * 4 * sizeof(int32_t));
  else
    applyRun(*o, acc, frame ? frame + size_t(offset) * size_t(bytes) : nullptr, size_t(count), bytes);
}

void wholeFrame(int32_t op, float value, void* frame, int bytes) {
  if (IP_AcbufBuffer == nullptr || !known(op, "IP_acbuf")) return;
  Operation o(op, value);
  MpForkVar(WholeFrameFork, FramePixelSize, 3, static_cast<const Operation*>(&o), static_cast<uint8_t*>(frame),
            int32_t(bytes));
}

// A region of the frame paired with a region of the accumulator displaced from it: the frame's
// columns [sx, sx + width) of rows [sy, sy + height) with the accumulator's pixels from (ax, ay).
struct Displacement {
  uint8_t* frame;
  int32_t bytes, frameWidth, sx, sy, ax, ay, width;
};

void displacedRows(const Operation& o, const Displacement& d, int32_t first, int32_t rows) {
  for (int32_t row = first; row < first + rows; ++row) {
    int32_t* acc = IP_AcbufBuffer + (size_t(d.ay + row) * size_t(FrameWidth) + size_t(d.ax)) * 4;
    uint8_t* in = d.frame + (size_t(d.sy + row) * size_t(d.frameWidth) + size_t(d.sx)) * size_t(d.bytes);
    applyRun(o, acc, in, size_t(d.width), d.bytes);
  }
}

// Each worker takes its share of the rows.
void DisplacedFork(const Operation* o, const Displacement* d) {
  int32_t first, rows;
  MpForkInfo(&first, &rows);
  displacedRows(*o, *d, first, rows);
}

// Regions of fewer pixels are worked on the caller: waking the workers for them costs more than
// sharing the rows saves.
constexpr int64_t CallerPixels = int64_t(1) << 19;

void displaced(const Operation& o, uint8_t* frame, int bytes, int32_t frameWidth, int32_t sx, int32_t sy,
               int32_t ax, int32_t ay, int32_t width, int32_t height) {
  Displacement d{frame, bytes, frameWidth, sx, sy, ax, ay, width};
  if (int64_t(width) * height < CallerPixels) {
    displacedRows(o, d, 0, height);
    return;
  }
  MpForkVar(DisplacedFork, height, 2, static_cast<const Operation*>(&o), static_cast<const Displacement*>(&d));
}
// A frame displaced by a whole frame or more has no pixel on the frame; the test also keeps the
// corner arithmetic of the displaced frame within 32 bits.
bool overlaps(int32_t dx, int32_t dy) {
  return dx > -FrameWidth && dx < FrameWidth && dy > -FrameHeight && dy < FrameHeight;
}

// Operands of the channel workers, set just before the fork.
int32_t ChannelOperator;
float ChannelValue;
uint8_t* ChannelFrame;
int32_t ChannelIndex;

}  // namespace

void IP_acbuf(int32_t op, float value, void* frame) { wholeFrame(op, value, frame, 3); }

void IP_acbuf_32(int32_t op, float value, void* frame) { wholeFrame(op, value, frame, 4); }

void IP_acbuf_offset(int32_t op, float value, const void* frame, int32_t dx, int32_t dy) {
  if (IP_AcbufBuffer == nullptr || !allowed(op, IP_AC_CLEAR_ACCUMULATE)) return;
  int32_t w = FrameWidth, h = FrameHeight;
  if (!overlaps(dx, dy)) return;
  int32_t x0 = dx < 0 ? -dx : 0, x1 = w - 1 - dx < w - 1 ? w - 1 - dx : w - 1;
  int32_t y0 = dy < 0 ? -dy : 0, y1 = h - 1 - dy < h - 1 ? h - 1 - dy : h - 1;
  if (x1 < x0 || y1 < y0) return;
  Operation o(op, value);
  displaced(o, const_cast<uint8_t*>(static_cast<const uint8_t*>(frame)), 3, w, x0, y0, x0 + dx, y0 + dy,
            x1 - x0 + 1, y1 - y0 + 1);
}

void IP_acbuf_32_offset(int32_t op, float value, const void* frame, int32_t dx, int32_t dy) {
  if (IP_AcbufBuffer == nullptr || !overlaps(dx, dy)) return;
  int32_t w = FrameWidth, h = FrameHeight;
  int32_t sx, sy, sx2, sy2, ax, ay, ax2, ay2, width, height;
  if (!IP_Reframe_Coordinates(dx, dy, w - 1 + dx, h - 1 + dy, 0, 0, w - 1, h - 1, &sx, &sy, &sx2, &sy2, &ax,
                              &ay, &ax2, &ay2, &width, &height))
    return;
  if (!allowed(op, IP_AC_CLEAR_ACCUMULATE)) return;
  Operation o(op, value);
  displaced(o, const_cast<uint8_t*>(static_cast<const uint8_t*>(frame)), 4, w, sx, sy, ax, ay, width, height);
}

void IP_acbuf_32_Rect(int32_t op, float value, int32_t x1, int32_t y1, int32_t x2, int32_t y2, void* rectangle) {
  if (IP_AcbufBuffer == nullptr || x2 < x1 || y2 < y1) return;
  int32_t rx, ry, rx2, ry2, ax, ay, ax2, ay2, width, height;
  if (!IP_Reframe_Coordinates(x1, y1, x2, y2, 0, 0, FrameWidth - 1, FrameHeight - 1, &rx, &ry, &rx2, &ry2, &ax,
                              &ay, &ax2, &ay2, &width, &height))
    return;
  if (!allowed(op, IP_AC_RETURN)) return;
  Operation o(op, value);
  displaced(o, static_cast<uint8_t*>(rectangle), 4, x2 - x1 + 1, rx, ry, ax, ay, width, height);
}

void IP_Channel_acbuf_32_Fork() {
  int32_t offset, count;
  MpForkInfo(&offset, &count);
  if (!known(ChannelOperator, "IP_Channel_acbuf_32")) return;
  size_t k = size_t(ChannelIndex);
  int32_t* acc = IP_AcbufBuffer + size_t(offset) * 4 + k;
  uint8_t* frame = ChannelFrame ? ChannelFrame + size_t(offset) * 4 + k : nullptr;
  if (ChannelOperator == IP_AC_CLEAR) {
    for (int32_t p = 0; p < count; ++p) acc[size_t(p) * 4] = 0;
    return;
  }
  Operation o(ChannelOperator, ChannelValue);
  applyChannel(o, acc, frame, size_t(count));
}

void IP_Channel_acbuf_32(int32_t op, float value, void* frame, int32_t channel) {
  if (IP_AcbufBuffer == nullptr || channel < 0 || channel > 3) return;
  ChannelOperator = op;
  ChannelValue = value;
  ChannelFrame = static_cast<uint8_t*>(frame);
  ChannelIndex = channel;
  MpFork(IP_Channel_acbuf_32_Fork, FramePixelSize, 0);
}

namespace {

int32_t DivideBy = 1;
uint8_t* DivideFrame = nullptr;

void divideFork() {
  int32_t offset, count;
  MpForkInfo(&offset, &count);
  const int32_t* acc = IP_AcbufBuffer + size_t(offset) * 4;
  uint8_t* frame = DivideFrame + size_t(offset) * 3;
  const int32_t d = DivideBy;
  for (int32_t p = 0; p < count; ++p)
    for (int c = 0; c < 3; ++c) {
      const int32_t e = acc[size_t(p) * 4 + 1 + size_t(c)];
      const int32_t q = e <= 0 ? 0 : e / d;
      frame[size_t(p) * 3 + size_t(c)] = uint8_t(q > 255 ? 255 : q);
    }
}

}  // namespace

void IP_acbuf_Divide(int32_t divisor, void* frame) {
  if (IP_AcbufBuffer == nullptr || frame == nullptr || divisor <= 0) return;
  DivideBy = divisor;
  DivideFrame = static_cast<uint8_t*>(frame);
  MpFork(divideFork, FramePixelSize, 0);
}
