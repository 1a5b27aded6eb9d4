// Two-image combinations. Add, subtract, mix, blend and exclusive or were sums, blends and
// logic operations of the graphics hardware on every channel the transfer carries; here they
// run as workers over every byte of the frame.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "zevezazave/frameGeometry.h"
#include "imgproc/ip.h"
#include "imgproc/ip_loops.h"
#include "imgproc/mp.h"
#include "platform/process/avx2.h"

namespace {

struct Range {
  size_t begin, end;
};

Range myBytes(int32_t bytes) {
  int32_t offset, count;
  MpForkInfo(&offset, &count);
  return {size_t(offset) * size_t(bytes), (size_t(offset) + size_t(count)) * size_t(bytes)};
}

inline uint8_t addClamped(uint8_t a, uint8_t b) {
  auto s = uint8_t(a + b);
  return s < a ? uint8_t(255) : s;
}
inline uint8_t subtractClamped(uint8_t a, uint8_t b) { return uint8_t(a > b ? a - b : 0); }

// The vector paths read a whole vector of every operand before they store: they serve a result
// that is a separate buffer or exactly one of the sources; any other overlap keeps the scalar
// loop's order.
inline bool resultApart(const uint8_t* out, const uint8_t* a, const uint8_t* b, size_t n) {
  return (out == a || ip_loops::disjoint(out, a, n)) && (out == b || ip_loops::disjoint(out, b, n));
}
inline uint8_t exclusiveOr(uint8_t a, uint8_t b) { return uint8_t(a ^ b); }

template <uint8_t (*Op)(uint8_t, uint8_t)>
void BytesFork(const uint8_t* first, const uint8_t* second, uint8_t* result, int32_t bytes) {
  Range r = myBytes(bytes);
  ip_loops::combine(first + r.begin, second + r.begin, result + r.begin, r.end - r.begin,
                    [](uint8_t a, uint8_t b, uint8_t, size_t) { return Op(a, b); });
}

template <uint8_t (*Op)(uint8_t, uint8_t)>
void forkBytes(const void* first, const void* second, void* result, int16_t pixelSize) {
  int bytes = IpPixelBytes(pixelSize);
  if (bytes == 0) return;
  MpForkVar(BytesFork<Op>, FramePixelSize, 4, static_cast<const uint8_t*>(first),
            static_cast<const uint8_t*>(second), static_cast<uint8_t*>(result), int32_t(bytes));
}

#if defined(__x86_64__)
// The blend of 32-bit pixels, 32 bytes at a time on 16-bit halves: the sum x a + y b + 127 is
// below 65536, and its quotient by 255 is (sum x 0x8081) >> 23 for every such sum. The alpha
// bytes are set to `alpha`. Returns the bytes done, whole vectors; the result is a separate
// buffer or exactly one of the sources.
__attribute__((target("avx2"))) size_t blendColourAvx2(const uint8_t* first, const uint8_t* second, uint8_t* out,
                                                       size_t n, uint16_t alpha) {
  const __m256i zero = _mm256_setzero_si256(), alphaBytes = _mm256_set1_epi32(0xFF);
  const __m256i a = _mm256_set1_epi16(short(alpha)), b = _mm256_set1_epi16(short(255 - alpha));
  const __m256i half = _mm256_set1_epi16(127), reciprocal = _mm256_set1_epi16(short(0x8081));
  const __m256i alphas = _mm256_set1_epi32(alpha);
  auto quotient = [&](__m256i x, __m256i y) __attribute__((target("avx2"))) {
    __m256i sum = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(x, a), _mm256_mullo_epi16(y, b)), half);
    return _mm256_srli_epi16(_mm256_mulhi_epu16(sum, reciprocal), 7);
  };
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + i));
    __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(second + i));
    __m256i low = quotient(_mm256_unpacklo_epi8(x, zero), _mm256_unpacklo_epi8(y, zero));
    __m256i high = quotient(_mm256_unpackhi_epi8(x, zero), _mm256_unpackhi_epi8(y, zero));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                        _mm256_blendv_epi8(_mm256_packus_epi16(low, high), alphas, alphaBytes));
  }
  return i;
}
#endif

// The frame area's alpha holds `alpha`; the colour is first x alpha + second x (1 - alpha),
// and a 32-bit read brings that alpha back with the colour.
void BlendFork(const uint8_t* first, const uint8_t* second, uint8_t* result, int32_t alpha, int32_t bytes) {
  Range r = myBytes(bytes);
  auto a = uint16_t(alpha), b = uint16_t(255 - alpha);
  auto blend = [a, b](uint8_t x, uint8_t y) { return uint8_t(uint16_t(x * a + y * b + 127) / 255); };
  if (bytes == 4) {
    size_t done = 0, n = r.end - r.begin;
    const uint8_t *x = first + r.begin, *y = second + r.begin;
    uint8_t* out = result + r.begin;
#if defined(__x86_64__)
    if (resultApart(out, x, y, n) && ProcessProcessorsHaveAvx2()) done = blendColourAvx2(x, y, out, n, a);
#endif
    ip_loops::combineColour(x + done, y + done, out + done, n - done, false, uint8_t(a),
                            [blend](uint8_t x, uint8_t y, uint8_t, size_t) { return blend(x, y); });
  } else
    ip_loops::combine(first + r.begin, second + r.begin, result + r.begin, r.end - r.begin,
                      [blend](uint8_t x, uint8_t y, uint8_t, size_t) { return blend(x, y); });
}

template <bool Larger>
void extremeOf(const void* first, const void* second, void* result) {
  Range r = myBytes(3);
  ip_loops::combine(static_cast<const uint8_t*>(first) + r.begin, static_cast<const uint8_t*>(second) + r.begin,
                    static_cast<uint8_t*>(result) + r.begin, r.end - r.begin,
                    [](uint8_t a, uint8_t b, uint8_t, size_t) { return Larger ? (a > b ? a : b) : (a < b ? a : b); });
}

// Luminance weights of the non-additive mixes: red 79, green 156, blue 21 (a sum of 256).
struct LuminanceTables {
  int32_t red[256], green[256], blue[256];
  LuminanceTables() {
    for (int i = 0; i < 256; ++i) {
      red[i] = i * 79;
      green[i] = i * 156;
      blue[i] = i * 21;
    }
  }
};

template <bool TakeDarker>
void nonAdditive(const void* source, void* destination, const int32_t* red, const int32_t* green,
                 const int32_t* blue, int32_t pixelSize) {
  int16_t size = int16_t(pixelSize);
  if (size != 24 && size != 32) return;
  size_t bytes = size == 24 ? 3 : 4;
  size_t r0 = bytes - 1, g0 = bytes - 2, b0 = bytes - 3;
  auto* src = static_cast<const uint8_t*>(source);
  auto* dst = static_cast<uint8_t*>(destination);
  Range r = myBytes(int32_t(bytes));
  for (size_t i = r.begin; i < r.end; i += bytes) {
    int32_t s = red[src[i + r0]] + green[src[i + g0]] + blue[src[i + b0]];
    int32_t d = red[dst[i + r0]] + green[dst[i + g0]] + blue[dst[i + b0]];
    if (TakeDarker ? s < d : d < s)
      for (size_t k = 0; k < bytes; ++k) dst[i + k] = src[i + k];
  }
}

// The luminance of a pixel of Bytes bytes; at most 255 x 256, so 16 bits hold it.
template <size_t Bytes>
inline uint32_t luminanceOf(const uint8_t* p) {
  return 79u * p[Bytes - 1] + 156u * p[Bytes - 2] + 21u * p[Bytes - 3];
}

// The non-additive mix with the weights themselves; the pixel chosen is written whole either way.
template <bool TakeDarker, size_t Bytes>
IP_LOOP_TARGETS void nonAdditiveRun(const uint8_t* __restrict src, uint8_t* __restrict dst, size_t pixels) {
  for (size_t p = 0; p < pixels; ++p) {
    const uint8_t* s = src + p * Bytes;
    uint8_t* d = dst + p * Bytes;
    uint32_t ls = luminanceOf<Bytes>(s), ld = luminanceOf<Bytes>(d);
    bool take = TakeDarker ? ls < ld : ld < ls;
    for (size_t k = 0; k < Bytes; ++k) d[k] = take ? s[k] : d[k];
  }
}

// 32-bit pixels as words: red in bits 24-31, green 16-23, blue 8-15.
template <bool TakeDarker>
IP_LOOP_TARGETS void nonAdditiveWords(const uint8_t* __restrict src, uint8_t* __restrict dst, size_t pixels) {
  auto luminance = [](uint32_t w) { return 79u * (w >> 24) + 156u * ((w >> 16) & 255) + 21u * ((w >> 8) & 255); };
  for (size_t p = 0; p < pixels; ++p) {
    uint32_t s = ip_loops::loadWord(src + p * 4), d = ip_loops::loadWord(dst + p * 4);
    uint32_t ls = luminance(s), ld = luminance(d);
    ip_loops::storeWord(dst + p * 4, (TakeDarker ? ls < ld : ld < ls) ? s : d);
  }
}

// 24-bit pixels four at a time as words: red in bits 16-23, green 8-15, blue 0-7.
template <bool TakeDarker>
IP_LOOP_TARGETS void nonAdditiveFours(const uint8_t* __restrict src, uint8_t* __restrict dst, size_t pixels) {
  auto luminance = [](uint32_t w) { return 79u * ((w >> 16) & 255) + 156u * ((w >> 8) & 255) + 21u * (w & 255); };
  size_t fours = pixels / 4;
  for (size_t g = 0; g < fours; ++g) {
    uint32_t s[4], d[4];
    ip_loops::unpackFour(src + g * 12, s);
    ip_loops::unpackFour(dst + g * 12, d);
    for (int k = 0; k < 4; ++k) {
      uint32_t ls = luminance(s[k]), ld = luminance(d[k]);
      d[k] = (TakeDarker ? ls < ld : ld < ls) ? s[k] : d[k];
    }
    ip_loops::packFour(dst + g * 12, d);
  }
  nonAdditiveRun<TakeDarker, 3>(src + fours * 12, dst + fours * 12, pixels - fours * 4);
}

#if defined(__x86_64__)
// The same choices eight pixels at a time on 256-bit vectors. The luminance comes from two
// multiply-adds of 16-bit halves: the bytes at even places and those at odd places, each byte
// with its weight beside it.
__attribute__((target("avx2"))) inline __m256i luminance8(__m256i v, __m256i evenWeights, __m256i oddWeights) {
  const __m256i low = _mm256_set1_epi32(0x00FF00FF);
  __m256i even = _mm256_and_si256(v, low), odd = _mm256_and_si256(_mm256_srli_epi32(v, 8), low);
  return _mm256_add_epi32(_mm256_madd_epi16(even, evenWeights), _mm256_madd_epi16(odd, oddWeights));
}

// All ones in the lanes whose source pixel is taken.
__attribute__((target("avx2"))) inline __m256i choose8(__m256i s, __m256i d, __m256i evenWeights, __m256i oddWeights,
                                                      bool takeDarker) {
  __m256i ls = luminance8(s, evenWeights, oddWeights), ld = luminance8(d, evenWeights, oddWeights);
  return takeDarker ? _mm256_cmpgt_epi32(ld, ls) : _mm256_cmpgt_epi32(ls, ld);
}

__attribute__((target("avx2"))) inline __m256i loadTriples8(const uint8_t* at) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 12)), 1);
}

// 32-bit pixels: alpha and green at even places, blue and red at odd ones.
template <bool TakeDarker>
__attribute__((target("avx2"))) size_t nonAdditiveWordsAvx2(const uint8_t* __restrict src, uint8_t* __restrict dst,
                                                             size_t pixels) {
  const __m256i evenWeights = _mm256_set1_epi32(156 << 16), oddWeights = _mm256_set1_epi32(79 << 16 | 21);
  size_t p = 0;
  for (; p + 8 <= pixels; p += 8) {
    __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + p * 4));
    __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + p * 4));
    __m256i take = choose8(s, d, evenWeights, oddWeights, TakeDarker);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + p * 4), _mm256_blendv_epi8(d, s, take));
  }
  return p;
}

// 24-bit pixels, eight from two overlapping 16-byte loads, each pixel spread to a 32-bit lane
// (blue in bits 0-7, green 8-15, red 16-23): blue and red at even places, green at odd ones.
// The chosen pixels are packed back into 24 bytes and stored as 16 and 8, so that no store
// overlaps the next group's loads; the second load reads 4 bytes past the group, and the loop
// stops where those would leave the range.
template <bool TakeDarker>
__attribute__((target("avx2"))) size_t nonAdditiveTriplesAvx2(const uint8_t* __restrict src,
                                                               uint8_t* __restrict dst, size_t pixels) {
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1, 3, 4,
                                          5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8,
                                        9, 10, 12, 13, 14, -1, -1, -1, -1);
  const __m256i order = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
  const __m256i evenWeights = _mm256_set1_epi32(79 << 16 | 21), oddWeights = _mm256_set1_epi32(156);
  size_t p = 0;
  // Eight pixels are 24 bytes; the second load and store reach 28.
  for (; p + 10 <= pixels; p += 8) {
    __m256i s = _mm256_shuffle_epi8(loadTriples8(src + p * 3), spread);
    __m256i d = _mm256_shuffle_epi8(loadTriples8(dst + p * 3), spread);
    __m256i take = choose8(s, d, evenWeights, oddWeights, TakeDarker);
    __m256i chosen = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(_mm256_blendv_epi8(d, s, take), pack), order);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + p * 3), _mm256_castsi256_si128(chosen));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + p * 3 + 16), _mm256_extracti128_si256(chosen, 1));
  }
  return p;
}
#endif

template <bool TakeDarker>
void NonAdditiveFork(const uint8_t* source, uint8_t* destination, int32_t bytes) {
  Range r = myBytes(bytes);
  size_t pixels = (r.end - r.begin) / size_t(bytes);
  const uint8_t* s = source + r.begin;
  uint8_t* d = destination + r.begin;
  size_t done = 0;
#if defined(__x86_64__)
  if (ProcessProcessorsHaveAvx2())
    done = bytes == 4 ? nonAdditiveWordsAvx2<TakeDarker>(s, d, pixels) : nonAdditiveTriplesAvx2<TakeDarker>(s, d, pixels);
#endif
  s += done * size_t(bytes);
  d += done * size_t(bytes);
  if (bytes == 4)
    nonAdditiveWords<TakeDarker>(s, d, pixels - done);
  else
    nonAdditiveFours<TakeDarker>(s, d, pixels - done);
}

template <bool TakeDarker>
void forkNonAdditive(const void* source, void* destination, int16_t pixelSize) {
  if (pixelSize != 24 && pixelSize != 32) return;
  // A pixel against itself keeps its value.
  if (source == destination) return;
  auto* s = static_cast<const uint8_t*>(source);
  auto* d = static_cast<uint8_t*>(destination);
  int32_t bytes = pixelSize == 24 ? 3 : 4;
  if (!ip_loops::disjoint(s, d, size_t(FramePixelSize) * size_t(bytes))) {
    LuminanceTables tables;
    MpForkVar(TakeDarker ? IP_Non_Add_Min_Fork : IP_Non_Add_Max_Fork, FramePixelSize, 6, source, destination,
              tables.red, tables.green, tables.blue, int32_t(pixelSize));
    return;
  }
  MpForkVar(NonAdditiveFork<TakeDarker>, FramePixelSize, 3, s, d, bytes);
}

// Operands of the multiply workers, set just before the fork.
const uint8_t* MultiplyFirst;
const uint8_t* MultiplySecond;
uint8_t* MultiplyResult;
int16_t MultiplyPixelSize;

}  // namespace

void IP_Add_Buffer(const void* first, const void* second, void* result, int16_t pixelSize) {
  forkBytes<addClamped>(first, second, result, pixelSize);
}

void IP_Subtract_Buffer(const void* first, const void* second, void* result, int16_t pixelSize) {
  forkBytes<subtractClamped>(first, second, result, pixelSize);
}

void IP_Xor_Buffer(const void* first, const void* second, void* result, int16_t pixelSize) {
  forkBytes<exclusiveOr>(first, second, result, pixelSize);
}

namespace {

// The weighted sum of the accumulation buffer, rounded and clamped to 0..255; a NaN gives 0.
// Computed for each byte on the vector units: the same single-precision products and sum, in
// the same order, as the formula gives.
struct MixOf {
  float mix, rest;
  uint8_t operator()(uint8_t a, uint8_t b, uint8_t, size_t) const {
    float sum = mix * float(a) + rest * float(b);
    // Clamped below (a NaN too) before rounding; a sum from 254.5 up truncates to 255 either way.
    float positive = sum > 0.0f ? sum : 0.0f;
    float rounded = positive + 0.5f;
    return uint8_t(int32_t(rounded < 255.0f ? rounded : 255.0f));
  }
};

// The same formula where neither clamp can act: with both weights at least 0 every sum is at
// least +0, and as the sum grows with each byte, the sum of two 255s bounds them all; when it
// rounds below 256 the upper clamp changes nothing (a rounded sum from 255 up truncates to 255
// either way).
struct UnclampedMixOf {
  float mix, rest;
  uint8_t operator()(uint8_t a, uint8_t b, uint8_t, size_t) const {
    return uint8_t(int32_t(mix * float(a) + rest * float(b) + 0.5f));
  }
  static bool holds(const MixOf& of) {
    if (!(of.mix >= 0.0f && of.rest >= 0.0f)) return false;
    float largest = of.mix * 255.0f + of.rest * 255.0f;
    return largest + 0.5f < 256.0f;
  }
};

void MixFork(const uint8_t* first, const uint8_t* second, uint8_t* result, const MixOf* mix, int32_t bytes) {
  Range r = myBytes(bytes);
  if (UnclampedMixOf::holds(*mix))
    ip_loops::combine(first + r.begin, second + r.begin, result + r.begin, r.end - r.begin,
                      UnclampedMixOf{mix->mix, mix->rest});
  else
    ip_loops::combine(first + r.begin, second + r.begin, result + r.begin, r.end - r.begin, *mix);
}

// trunc(byte x factor) for each source, each clamped to 0..255, added and clamped; a NaN
// factor counts as 0.
struct SuperimposeOf {
  float factor1, factor2;
  static int32_t part(uint8_t x, float factor) {
    float product = float(x) * factor;
    float positive = product > 0.0f ? product : 0.0f;
    return int32_t(positive < 255.0f ? positive : 255.0f);
  }
  uint8_t operator()(uint8_t a, uint8_t b, uint8_t, size_t) const {
    int32_t sum = part(a, factor1) + part(b, factor2);
    return uint8_t(sum < 255 ? sum : 255);
  }
};

// One source's part as integers: min((x * factor + offset) >> 16, 255).
struct PartLine {
  uint32_t factor = 0, offset = 0;
  uint32_t operator()(uint8_t x) const {
    uint32_t part = (uint32_t(x) * factor + offset) >> 16;
    return part < 255 ? part : 255;
  }
};

// The line giving SuperimposeOf::part(x, factor) for every byte x, if one exists: the factor is
// tried at and around factor x 65536, the offset is the least that every byte allows, and the
// line is then checked against the float part byte by byte.
bool fitPart(float factor, PartLine& line) {
  uint8_t parts[256];
  for (int x = 0; x < 256; ++x) parts[x] = uint8_t(SuperimposeOf::part(uint8_t(x), factor));
  double scaled = factor > 0.0f ? double(factor) * 65536.0 : 0.0;
  auto centre = int64_t(scaled < double(1 << 24) ? scaled : double(1 << 24));
  for (int64_t f = centre - 2; f <= centre + 2; ++f) {
    if (f < 0) continue;
    int64_t low = 0, high = INT64_MAX;
    for (int64_t x = 0; x < 256; ++x) {
      low = std::max(low, int64_t(parts[x]) * 65536 - x * f);
      if (parts[x] < 255) high = std::min(high, (int64_t(parts[x]) + 1) * 65536 - 1 - x * f);
    }
    if (low > high || 255 * f + low > int64_t(UINT32_MAX)) continue;
    PartLine candidate{uint32_t(f), uint32_t(low)};
    bool same = true;
    for (int x = 0; x < 256 && same; ++x) same = candidate(uint8_t(x)) == parts[x];
    if (same) {
      line = candidate;
      return true;
    }
  }
  return false;
}

struct SuperimposeLines {
  PartLine first, second;
  uint8_t operator()(uint8_t a, uint8_t b, uint8_t, size_t) const {
    uint32_t sum = first(a) + second(b);
    return uint8_t(sum < 255 ? sum : 255);
  }
};

struct SuperimposeJob {
  SuperimposeOf of;
  bool exact;
  SuperimposeLines lines;
};

void SuperimposeFork(const uint8_t* first, const uint8_t* second, uint8_t* result, const SuperimposeJob* job) {
  Range r = myBytes(3);
  if (job->exact)
    ip_loops::combine(first + r.begin, second + r.begin, result + r.begin, r.end - r.begin, job->lines);
  else
    ip_loops::combine(first + r.begin, second + r.begin, result + r.begin, r.end - r.begin, job->of);
}

}  // namespace

void IP_Mix_Buffer(const void* first, const void* second, void* result, float mix, int16_t pixelSize) {
  int bytes = IpPixelBytes(pixelSize);
  if (bytes == 0) return;
  const MixOf of{mix, float(1.0 - double(mix))};
  MpForkVar(MixFork, FramePixelSize, 5, static_cast<const uint8_t*>(first), static_cast<const uint8_t*>(second),
            static_cast<uint8_t*>(result), &of, int32_t(bytes));
}

void IP_Blend_Buffer(const void* first, const void* second, void* result, float blend, int16_t pixelSize) {
  int bytes = IpPixelBytes(pixelSize);
  if (bytes == 0) return;
  float rest = 1.0f - blend;
  double scaled = double(rest) * 255.0;
  int32_t alpha = scaled > 0.0 ? (scaled < 255.0 ? int32_t(scaled) : 255) : 0;
  MpForkVar(BlendFork, FramePixelSize, 5, static_cast<const uint8_t*>(first), static_cast<const uint8_t*>(second),
            static_cast<uint8_t*>(result), alpha, int32_t(bytes));
}

namespace {

#if defined(__x86_64__)
// The colour bytes of 32-bit pixels, 32 bytes at a time: each byte widened to 16 bits, the
// products shifted down and packed back (unpack and pack work within the same 128-bit lanes),
// the alpha bytes taken from the result's old bytes. Returns the bytes done, whole vectors; the
// result is a separate buffer or exactly one of the sources.
__attribute__((target("avx2"))) size_t multiplyColourAvx2(const uint8_t* a, const uint8_t* b, uint8_t* out,
                                                          size_t n) {
  const __m256i zero = _mm256_setzero_si256(), alpha = _mm256_set1_epi32(0xFF);
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
    __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
    __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + i));
    __m256i low = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(x, zero), _mm256_unpacklo_epi8(y, zero)), 8);
    __m256i high = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(x, zero), _mm256_unpackhi_epi8(y, zero)), 8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                        _mm256_blendv_epi8(_mm256_packus_epi16(low, high), old, alpha));
  }
  return i;
}
#endif

// Every byte of the range, except that alpha (byte 0 of each 32-bit pixel) keeps its value.
template <bool KeepAlpha>
void multiplyRange(const uint8_t* a, const uint8_t* b, uint8_t* out, Range r) {
  auto product = [](uint8_t x, uint8_t y, uint8_t, size_t) { return uint8_t((uint16_t(x) * uint16_t(y)) >> 8); };
  if (!KeepAlpha) {
    ip_loops::combine(a + r.begin, b + r.begin, out + r.begin, r.end - r.begin, product);
    return;
  }
  size_t done = 0, n = r.end - r.begin;
  a += r.begin, b += r.begin, out += r.begin;
#if defined(__x86_64__)
  if (resultApart(out, a, b, n) && ProcessProcessorsHaveAvx2()) done = multiplyColourAvx2(a, b, out, n);
#endif
  ip_loops::combineColour(a + done, b + done, out + done, n - done, true, 0, product);
}

}  // namespace

void IP_Multiply_Fork() {
  int16_t size = MultiplyPixelSize;
  if (size != 8 && size != 24 && size != 32) return;
  Range r = myBytes(IpPixelBytes(size));
  if (size == 32)
    multiplyRange<true>(MultiplyFirst, MultiplySecond, MultiplyResult, r);
  else
    multiplyRange<false>(MultiplyFirst, MultiplySecond, MultiplyResult, r);
}

void IP_Multiply_Buffer(const void* first, const void* second, void* result, int16_t pixelSize) {
  MultiplyFirst = static_cast<const uint8_t*>(first);
  MultiplySecond = static_cast<const uint8_t*>(second);
  MultiplyResult = static_cast<uint8_t*>(result);
  MultiplyPixelSize = pixelSize;
  MpFork(IP_Multiply_Fork, FramePixelSize, 0);
}

void IP_Max_Buffer(const void* first, const void* second, void* result) { extremeOf<true>(first, second, result); }

void IP_Min_Buffer(const void* first, const void* second, void* result) { extremeOf<false>(first, second, result); }

void IP_Non_Add_Min_Fork(const void* source, void* destination, const int32_t* red, const int32_t* green,
                         const int32_t* blue, int32_t pixelSize) {
  nonAdditive<true>(source, destination, red, green, blue, pixelSize);
}

void IP_Non_Add_Max_Fork(const void* source, void* destination, const int32_t* red, const int32_t* green,
                         const int32_t* blue, int32_t pixelSize) {
  nonAdditive<false>(source, destination, red, green, blue, pixelSize);
}

void IP_Non_Add_Min_Buffer(const void* source, void* destination, int16_t pixelSize) {
  forkNonAdditive<true>(source, destination, pixelSize);
}

void IP_Non_Add_Max_Buffer(const void* source, void* destination, int16_t pixelSize) {
  forkNonAdditive<false>(source, destination, pixelSize);
}

void IP_Superimpose_Buffer(const void* first, const void* second, void* result, float percent1, float percent2) {
  SuperimposeJob job{{float(double(percent1) / 100.0), float(double(percent2) / 100.0)}, false, {}};
  job.exact = fitPart(job.of.factor1, job.lines.first) && fitPart(job.of.factor2, job.lines.second);
  MpForkVar(SuperimposeFork, FramePixelSize, 4, static_cast<const uint8_t*>(first),
            static_cast<const uint8_t*>(second), static_cast<uint8_t*>(result),
            static_cast<const SuperimposeJob*>(&job));
}
