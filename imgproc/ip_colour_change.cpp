// Colour and luminance change of 32-bit pictures, in the YUV space (mode 0) or in HLS (mode
// 1): the colour change keeps each pixel's luminance or lightness and takes the chroma of the
// colour; the luminance change scales it by the colour's luminance or lightness over 128. The
// buffer and window forms give the bytes of the double-precision formulas on all processors
// (the YUV colour change through a table of the luminance, found in integers); the screen forms
// drive the graphics through the screen conversions.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "zevezazave/frameGeometry.h"
#include "imgproc/ip.h"
#include "imgproc/ip_colour.h"
#include "imgproc/ip_loops.h"
#include "imgproc/mp.h"
#include "platform/process/avx2.h"
#include "platform/irisgl/gl.h"

namespace {

inline int clampTrunc(double x) {
  const int v = int(x);
  return v < 0 ? 0 : v > 255 ? 255 : v;
}

inline int luma(int r, int g, int b) { return clampTrunc(0.299 * r + 0.587 * g + 0.114 * b); }

struct Colour {
  int r, g, b;
};
Colour unpack(int32_t colour) {
  const auto c = uint32_t(colour);
  return {int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF)};
}

// Red, green and blue from a luminance and the colour differences u, v (0..255, 128 none).
inline void fromYuv(int y, int u, int v, int* r, int* g, int* b) {
  *r = clampTrunc((v - 128) / 0.713 + y);
  *b = clampTrunc((u - 128) / 0.564 + y);
  *g = clampTrunc((y - 0.299 * *r - 0.114 * *b) / 0.587);
}

struct ChromaTable;

// The new colour of each pixel, worked on the 32-bit pixels at p: red byte 3, green 2, blue 1;
// byte 0 (alpha) is not touched.
struct Change {
  int mode;
  int c0, c2;  // the colour's U and V (YUV) or hue and saturation (HLS)
  int c1;      // its Y or L
  const ChromaTable* table = nullptr;  // the YUV colour change's table, made once per share
};

Change prepare(int32_t colour, int32_t mode) {
  const Colour c = unpack(colour);
  int a, b, d;
  if (mode == 0) {
    RgbToYuv(c.r, c.g, c.b, &b, &a, &d);  // y, u, v
    return {0, a, d, b};
  }
  RgbToHls(c.r, c.g, c.b, &a, &b, &d);  // h, l, s
  return {1, a, d, b};
}

// The YUV colour change keeps only each pixel's luminance, so the new red, green and blue are
// a table of it, as words with byte k in bits 8k (alpha byte 0).
// `grey` holds the luminance of each grey, whose sum is always a whole number: the grey's own
// value or one less, which `greyBelow` marks (bit v % 32 of word v / 32).
// Red and blue are the luminance plus a constant, saturated (always so, and checked): `up` and
// `down` hold the amounts added and taken for red (0) and blue (1), and `offsets` says they
// give the table. `green` holds the green bytes of `w` in sixteen runs of sixteen, each run
// twice over (a 256-bit vector of it for byte shuffles).
struct ChromaTable {
  uint32_t w[256];
  uint8_t grey[256];
  uint32_t greyBelow[8];
  alignas(32) uint8_t green[16][32];
  uint8_t up[2], down[2];
  bool offsets;
};
ChromaTable chromaTable(const Change& c) {
  ChromaTable t;
  for (uint32_t& b : t.greyBelow) b = 0;
  for (int y = 0; y < 256; ++y) {
    t.grey[y] = uint8_t(luma(y, y, y));
    if (t.grey[y] != y) t.greyBelow[y / 32] |= 1u << (y % 32);
    int r, g, b;
    fromYuv(y, c.c0, c.c2, &r, &g, &b);
    t.w[y] = uint32_t(b) << 8 | uint32_t(g) << 16 | uint32_t(r) << 24;
    t.green[y / 16][y % 16] = t.green[y / 16][16 + y % 16] = uint8_t(g);
  }
  t.offsets = true;
  for (int k = 0; k < 2; ++k) {
    const auto byte = [&](int y) { return int(t.w[y] >> (k ? 8 : 24) & 0xFF); };
    const int add = byte(0) > 0 ? byte(0) : byte(255) - 255;
    t.up[k] = uint8_t(std::max(add, 0)), t.down[k] = uint8_t(std::max(-add, 0));
    for (int y = 0; y < 256; ++y) t.offsets &= byte(y) == std::clamp(y + add, 0, 255);
  }
  return t;
}

// The luminance truncated is S / 1000 for S = 299 R + 587 G + 114 B (the sum in double lies
// within 1e-12 of S / 1000), except where S is a multiple of 1000: the double sum may then fall
// just below the integer, and the double form decides. The quotient comes from single precision
// with a margin of half a thousandth, eight pixels at a time.
// The luminance of a pixel whose sum is a whole number.
inline int wholeLuma(const ChromaTable& t, int r, int g, int b) {
  return r == g && g == b ? t.grey[r] : luma(r, g, b);
}

#if defined(__x86_64__)
#define CHROMA_AVX2 __attribute__((target("avx2"), always_inline)) inline

// The sums S of the eight pixels of w, in 16-bit products (R beside B, G beside alpha), and
// their quotients y; `exact` marks the sums that y * 1000 equals.
CHROMA_AVX2 void chromaQuotients(const __m256i& w, __m256i& y, __m256i& exact) {
  const __m256i S = _mm256_add_epi32(
      _mm256_madd_epi16(_mm256_srli_epi16(w, 8), _mm256_set1_epi32(299 << 16 | 114)),
      _mm256_madd_epi16(_mm256_and_si256(w, _mm256_set1_epi32(0x00FF00FF)), _mm256_set1_epi32(587 << 16)));
  y = _mm256_cvttps_epi32(
      _mm256_mul_ps(_mm256_add_ps(_mm256_cvtepi32_ps(S), _mm256_set1_ps(0.5f)), _mm256_set1_ps(0.001f)));
  exact = _mm256_cmpeq_epi32(S, _mm256_madd_epi16(y, _mm256_set1_epi32(1000)));
}

// The luminance of the whole sums marked by `exact` among the eight pixels of w (at q8): greys
// from their bits, the others one by one.
CHROMA_AVX2 void chromaWholeSums(const __m256i& w, const uint8_t* q8, const ChromaTable& t,
                                 const __m256i& exact, __m256i& y) {
  const __m256i ff = _mm256_set1_epi32(0xFF);
  const __m256i R = _mm256_srli_epi32(w, 24), G = _mm256_and_si256(_mm256_srli_epi32(w, 16), ff),
                B = _mm256_and_si256(_mm256_srli_epi32(w, 8), ff);
  const __m256i grey = _mm256_and_si256(_mm256_cmpeq_epi32(R, G), _mm256_cmpeq_epi32(G, B));
  const __m256i below = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t.greyBelow));
  const __m256i bit = _mm256_and_si256(
      _mm256_srlv_epi32(_mm256_permutevar8x32_epi32(below, _mm256_srli_epi32(R, 5)),
                        _mm256_and_si256(R, _mm256_set1_epi32(31))),
      _mm256_set1_epi32(1));
  y = _mm256_blendv_epi8(y, _mm256_sub_epi32(R, bit), _mm256_and_si256(exact, grey));
  const __m256i rest = _mm256_andnot_si256(grey, exact);
  if (!_mm256_testz_si256(rest, rest)) {
    alignas(32) int32_t ys[8], whole[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(ys), y);
    _mm256_store_si256(reinterpret_cast<__m256i*>(whole), rest);
    for (int k = 0; k < 8; ++k)
      if (whole[k]) ys[k] = luma(q8[k * 4 + 3], q8[k * 4 + 2], q8[k * 4 + 1]);
    y = _mm256_load_si256(reinterpret_cast<const __m256i*>(ys));
  }
}

// The same on 256-bit vectors, from `in` into `out` (which may be `in`); the pixels done (a
// multiple of 8). Thirty-two pixels at a time, their luminances packed into one vector of
// bytes: red and blue by saturating adds, green by byte shuffles of its table. The rest (and
// all, were red and blue not offsets) eight at a time, the table read by a gather, which costs
// more.
__attribute__((target("avx2"))) size_t chromaYuvAvx2(const uint8_t* in, uint8_t* out, size_t n,
                                                     const ChromaTable& t) {
  const __m256i ff = _mm256_set1_epi32(0xFF), zero = _mm256_setzero_si256(), nibble = _mm256_set1_epi8(0x0F);
  const __m256i up[2] = {_mm256_set1_epi8(char(t.up[0])), _mm256_set1_epi8(char(t.up[1]))},
                down[2] = {_mm256_set1_epi8(char(t.down[0])), _mm256_set1_epi8(char(t.down[1]))};
  size_t i = 0;
  for (; t.offsets && i + 32 <= n; i += 32) {
    const uint8_t* const q8 = in + i * 4;
    __m256i w[4], y[4], exact[4];
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
      w[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q8 + 32 * k));
      chromaQuotients(w[k], y[k], exact[k]);
    }
    const __m256i any = _mm256_or_si256(_mm256_or_si256(exact[0], exact[1]), _mm256_or_si256(exact[2], exact[3]));
    if (!_mm256_testz_si256(any, any))
      for (int k = 0; k < 4; ++k)
        if (!_mm256_testz_si256(exact[k], exact[k])) chromaWholeSums(w[k], q8 + 32 * k, t, exact[k], y[k]);
    // Byte j of each 128-bit half: pixel j % 4 of that half of group j / 4.
    const __m256i ys = _mm256_packus_epi16(_mm256_packus_epi32(y[0], y[1]), _mm256_packus_epi32(y[2], y[3]));
    const __m256i r = _mm256_subs_epu8(_mm256_adds_epu8(ys, up[0]), down[0]),
                  b = _mm256_subs_epu8(_mm256_adds_epu8(ys, up[1]), down[1]);
    // Green: the sixteen slices at the low nibble, chosen between by bits 4 to 7 in a tree of
    // blends (each on the sign bit of y shifted).
    const __m256i low = _mm256_and_si256(ys, nibble);
    const __m256i bits[4] = {_mm256_slli_epi16(ys, 3), _mm256_slli_epi16(ys, 2), _mm256_slli_epi16(ys, 1), ys};
    __m256i g[8];
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j)
      g[j] = _mm256_blendv_epi8(
          _mm256_shuffle_epi8(_mm256_load_si256(reinterpret_cast<const __m256i*>(t.green[2 * j])), low),
          _mm256_shuffle_epi8(_mm256_load_si256(reinterpret_cast<const __m256i*>(t.green[2 * j + 1])), low), bits[0]);
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) g[j] = _mm256_blendv_epi8(g[2 * j], g[2 * j + 1], bits[1]);
    g[0] = _mm256_blendv_epi8(g[0], g[1], bits[2]), g[1] = _mm256_blendv_epi8(g[2], g[3], bits[2]);
    g[0] = _mm256_blendv_epi8(g[0], g[1], bits[3]);
    // Back into words, blue in byte 1, green 2, red 3, each group in its order.
    const __m256i lowB = _mm256_unpacklo_epi8(zero, b), lowGR = _mm256_unpacklo_epi8(g[0], r),
                  highB = _mm256_unpackhi_epi8(zero, b), highGR = _mm256_unpackhi_epi8(g[0], r);
    const __m256i v[4] = {_mm256_unpacklo_epi16(lowB, lowGR), _mm256_unpackhi_epi16(lowB, lowGR),
                          _mm256_unpacklo_epi16(highB, highGR), _mm256_unpackhi_epi16(highB, highGR)};
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i * 4 + 32 * k),
                          _mm256_or_si256(_mm256_and_si256(w[k], ff), v[k]));
  }
  for (; i + 8 <= n; i += 8) {
    const uint8_t* const q8 = in + i * 4;
    const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q8));
    __m256i y, exact;
    chromaQuotients(w, y, exact);
    if (!_mm256_testz_si256(exact, exact)) chromaWholeSums(w, q8, t, exact, y);
    const __m256i v = _mm256_i32gather_epi32(reinterpret_cast<const int*>(t.w), y, 4);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i * 4), _mm256_or_si256(_mm256_and_si256(w, ff), v));
  }
  return i;
}

// The same on 512-bit vectors, sixteen pixels at a time (the arithmetic on vector types, the
// rest through the zero-masked intrinsics, which start from no undefined register).
typedef int32_t ChromaWide __attribute__((vector_size(64)));
typedef float ChromaWideFloats __attribute__((vector_size(64)));
__attribute__((target("avx512f,avx512bw"))) size_t chromaYuvAvx512(const uint8_t* in, uint8_t* out,
                                                                    size_t n, const ChromaTable& t) {
  constexpr __mmask16 all = 0xFFFF;
  ChromaWide below = {};
  for (int k = 0; k < 8; ++k) below[k] = int32_t(t.greyBelow[k]);
  __m512i table[16];
  for (int k = 0; k < 16; ++k) table[k] = _mm512_loadu_si512(t.w + 16 * k);
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const uint8_t* const q8 = in + i * 4;
    ChromaWide w;
    std::memcpy(&w, q8, sizeof w);
    const ChromaWide R = (w >> 24) & 0xFF, G = (w >> 16) & 0xFF, B = (w >> 8) & 0xFF;
    const ChromaWide S = R * 299 + G * 587 + B * 114;
    const ChromaWideFloats f = (ChromaWideFloats(_mm512_maskz_cvtepi32_ps(all, __m512i(S))) + 0.5f) * 0.001f;
    ChromaWide y = ChromaWide(_mm512_maskz_cvttps_epi32(all, __m512(f)));
    const __mmask16 exact = _mm512_cmpeq_epi32_mask(__m512i(S), __m512i(y * 1000));
    if (exact) {
      // Greys from their bits; the other whole sums one by one.
      const __mmask16 grey =
          _mm512_cmpeq_epi32_mask(__m512i(R), __m512i(G)) & _mm512_cmpeq_epi32_mask(__m512i(G), __m512i(B));
      const ChromaWide word = ChromaWide(_mm512_maskz_permutexvar_epi32(all, __m512i(R >> 5), __m512i(below)));
      const ChromaWide bit = ChromaWide(_mm512_maskz_srlv_epi32(all, __m512i(word), __m512i(R & 31))) & 1;
      y = ChromaWide(_mm512_mask_blend_epi32(__mmask16(exact & grey), __m512i(y), __m512i(R - bit)));
      const unsigned rest = unsigned(exact) & ~unsigned(grey) & 0xFFFFu;
      if (rest)
        for (int k = 0; k < 16; ++k)
          if (rest >> k & 1) y[k] = luma(q8[k * 4 + 3], q8[k * 4 + 2], q8[k * 4 + 1]);
    }
    // The table's 256 words as eight permutes of 32 each, chosen by bits 5, 6 and 7 of y: a
    // gather of sixteen words costs more.
    __m512i r[8];
    for (int j = 0; j < 8; ++j) r[j] = _mm512_permutex2var_epi32(table[2 * j], __m512i(y), table[2 * j + 1]);
    const __mmask16 b5 = _mm512_test_epi32_mask(__m512i(y), _mm512_set1_epi32(32)),
                    b6 = _mm512_test_epi32_mask(__m512i(y), _mm512_set1_epi32(64)),
                    b7 = _mm512_test_epi32_mask(__m512i(y), _mm512_set1_epi32(128));
    for (int j = 0; j < 4; ++j) r[j] = _mm512_mask_blend_epi32(b5, r[2 * j], r[2 * j + 1]);
    for (int j = 0; j < 2; ++j) r[j] = _mm512_mask_blend_epi32(b6, r[2 * j], r[2 * j + 1]);
    const ChromaWide v = ChromaWide(_mm512_mask_blend_epi32(b7, r[0], r[1]));
    const ChromaWide changed = (w & 0xFF) | v;
    std::memcpy(out + i * 4, &changed, sizeof changed);
  }
  return i;
}

bool processorsHaveAvx512() {
  static const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return avx512;
}
#endif

typedef int32_t ChromaLanes __attribute__((vector_size(32)));
typedef float ChromaFloats __attribute__((vector_size(32)));
// The YUV colour change of n pixels from `in` into `out`, which may be `in` itself.
IP_LOOP_TARGETS void chromaYuvPixels(const uint8_t* in, uint8_t* out, size_t n,
                                     const ChromaTable& t) {
  size_t i = 0;
#if defined(__x86_64__)
  if (processorsHaveAvx512() && std::endian::native == std::endian::little)
    i = chromaYuvAvx512(in, out, n, t);
  if (ProcessProcessorsHaveAvx2() && std::endian::native == std::endian::little)
    i += chromaYuvAvx2(in + i * 4, out + i * 4, n - i, t);
#endif
  for (; i + 8 <= n; i += 8) {
    const uint8_t* const q8 = in + i * 4;
    ChromaLanes w;
    for (int k = 0; k < 8; ++k) w[k] = int32_t(ip_loops::loadWord(q8 + k * 4));
    const ChromaLanes R = (w >> 24) & 0xFF, G = (w >> 16) & 0xFF, B = (w >> 8) & 0xFF;
    const ChromaLanes S = 299 * R + 587 * G + 114 * B;
    const ChromaLanes y = __builtin_convertvector(
        (__builtin_convertvector(S, ChromaFloats) + 0.5f) * 0.001f, ChromaLanes);
    const ChromaLanes exact = S == y * 1000;
    int32_t ys[8];
    std::memcpy(ys, &y, sizeof ys);
    bool any = false;
    for (int k = 0; k < 8; ++k) any |= exact[k] != 0;
    if (any)
      for (int k = 0; k < 8; ++k)
        if (exact[k]) ys[k] = wholeLuma(t, R[k], G[k], B[k]);
    for (int k = 0; k < 8; ++k)
      ip_loops::storeWord(out + (i + size_t(k)) * 4, (uint32_t(w[k]) & 0xFF) | t.w[ys[k]]);
  }
  for (; i < n; ++i) {
    const uint8_t* const o = in + i * 4;
    ip_loops::storeWord(out + i * 4, o[0] | t.w[luma(o[3], o[2], o[1])]);
  }
}

void chromaPixels(uint8_t* p, size_t n, const Change& c) {
  if (c.mode == 0) {
    if (c.table)
      chromaYuvPixels(p, p, n, *c.table);
    else
      chromaYuvPixels(p, p, n, chromaTable(c));
    return;
  }
  for (size_t i = 0; i < n; ++i, p += 4) {
    const int R = p[3], G = p[2], B = p[1];
    int r, g, b;
    if (c.mode == 0) {
      fromYuv(luma(R, G, B), c.c0, c.c2, &r, &g, &b);
    } else {
      int h, l, s;
      RgbToHls(R, G, B, &h, &l, &s);
      HlsToRgb(c.c0, l, c.c2, &r, &g, &b);
    }
    p[1] = uint8_t(b);
    p[2] = uint8_t(g);
    p[3] = uint8_t(r);
  }
}

void lumaPixels(uint8_t* p, size_t n, const Change& c) {
  for (size_t i = 0; i < n; ++i, p += 4) {
    const int R = p[3], G = p[2], B = p[1];
    int r, g, b;
    if (c.mode == 0) {
      const int y = luma(R, G, B);
      const int u = clampTrunc((B - y) * 0.564 + 128), v = clampTrunc((R - y) * 0.713 + 128);
      fromYuv(clampTrunc((c.c1 * y) * 0.0078125), u, v, &r, &g, &b);
    } else {
      int h, l, s;
      RgbToHls(R, G, B, &h, &l, &s);
      HlsToRgb(h, clampTrunc((c.c1 * l) * 0.0078125), s, &r, &g, &b);
    }
    p[1] = uint8_t(b);
    p[2] = uint8_t(g);
    p[3] = uint8_t(r);
  }
}

bool knownMode(int32_t mode) { return mode == 0 || mode == 1; }

// The buffer forms' operands, for their workers; a null source changes the buffer in place.
uint8_t* ChangeBuffer = nullptr;
const uint8_t* ChangeSource = nullptr;
int32_t ChangeColour = 0, ChangeMode = 0;

// A worker's share of a buffer form: from a source, copied a block at a time and changed
// while the block is in the cache.
void changeShare(void (*pixels)(uint8_t*, size_t, const Change&)) {
  int32_t offset, count;
  MpForkInfo(&offset, &count);
  Change c = prepare(ChangeColour, ChangeMode);
  // The table is made once for the share rather than once per block.
  ChromaTable table;
  if (c.mode == 0 && pixels == chromaPixels) table = chromaTable(c), c.table = &table;
  uint8_t* const p = ChangeBuffer + size_t(offset) * 4;
  if (!ChangeSource) {
    pixels(p, size_t(count), c);
    return;
  }
  const uint8_t* const from = ChangeSource + size_t(offset) * 4;
  if (c.table) {
    // The YUV colour change reads the source and writes the buffer in one pass.
    chromaYuvPixels(from, p, size_t(count), table);
    return;
  }
  constexpr size_t block = 4096;
  for (size_t i = 0; i < size_t(count); i += block) {
    const size_t n = std::min(block, size_t(count) - i);
    std::memcpy(p + i * 4, from + i * 4, n * 4);
    pixels(p + i * 4, n, c);
  }
}

void changeBuffer(void (*worker)(), int32_t colour, const void* source, void* buffer,
                  int32_t mode, int32_t pixels) {
  if (pixels <= 0) return;
  if (source == buffer) source = nullptr;
  if (!knownMode(mode)) {
    if (source) std::memcpy(buffer, source, size_t(pixels) * 4);
    return;
  }
  ChangeBuffer = static_cast<uint8_t*>(buffer);
  ChangeSource = static_cast<const uint8_t*>(source);
  ChangeColour = colour;
  ChangeMode = mode;
  MpFork(worker, pixels, 0);
  ChangeSource = nullptr;
}

void windowChange(FrameBufferRect* image, Rect* rect, int32_t colour, int32_t mode,
                  void (*pixels)(uint8_t*, size_t, const Change&)) {
  int32_t offset, count;
  MpForkInfo(&offset, &count);
  const Change c = prepare(colour, mode);
  auto* base = static_cast<uint8_t*>(image->buffer);
  IpWindowRuns(rect->x0, rect->y0, rect->x1, getRectWidth(&image->rect), offset, count,
               [&](int64_t at, int32_t n) { pixels(base + size_t(at) * 4, size_t(n), c); });
}

void frameMask() { scrmask(FrameBufferX, FrameBufferXX, FrameBufferY, FrameBufferYY); }

}  // namespace

void IP_ChromaBuffer_Fork() { changeShare(chromaPixels); }

void IP_LumaBuffer_Fork() { changeShare(lumaPixels); }

void IP_ChromaBuffer(int32_t colour, void* buffer, int32_t mode, int32_t pixels) {
  changeBuffer(IP_ChromaBuffer_Fork, colour, nullptr, buffer, mode, pixels);
}

void IP_LumaBuffer(int32_t colour, void* buffer, int32_t mode, int32_t pixels) {
  changeBuffer(IP_LumaBuffer_Fork, colour, nullptr, buffer, mode, pixels);
}

void IP_ChromaBufferFrom(int32_t colour, const void* source, void* buffer, int32_t mode,
                         int32_t pixels) {
  changeBuffer(IP_ChromaBuffer_Fork, colour, source, buffer, mode, pixels);
}

void IP_LumaBufferFrom(int32_t colour, const void* source, void* buffer, int32_t mode,
                       int32_t pixels) {
  changeBuffer(IP_LumaBuffer_Fork, colour, source, buffer, mode, pixels);
}

void IP_ChromaWindow_Fork(FrameBufferRect* image, Rect* rect, int32_t colour, int32_t mode) {
  windowChange(image, rect, colour, mode, chromaPixels);
}

void IP_LumaWindow_Fork(FrameBufferRect* image, Rect* rect, int32_t colour, int32_t mode) {
  windowChange(image, rect, colour, mode, lumaPixels);
}

void IP_ChromaWindow(FrameBufferRect* image, Rect* rect, int32_t colour, int32_t mode) {
  const int32_t w = getRectWidth(rect), h = getRectHeight(rect);
  if (!knownMode(mode) || w <= 0 || h <= 0) return;
  MpForkVar(IP_ChromaWindow_Fork, w * h, 4, image, rect, colour, mode);
}

void IP_LumaWindow(FrameBufferRect* image, Rect* rect, int32_t colour, int32_t mode) {
  const int32_t w = getRectWidth(rect), h = getRectHeight(rect);
  if (!knownMode(mode) || w <= 0 || h <= 0) return;
  MpForkVar(IP_LumaWindow_Fork, w * h, 4, image, rect, colour, mode);
}

// On screen the picture goes into YUV or HLS, the colour's U and V (or hue and saturation) are
// cleared into the blue and red planes alone, and the picture comes back.
void IP_ChromaChange(int32_t colour, int32_t mode) {
  if (!knownMode(mode)) return;
  const Change c = prepare(colour, mode);
  frameMask();
  if (mode == 0) IP_YUV_Screen();
  else IP_HLS_Screen();
  wmpack(0x00FF00FF);
  cpack(uint32_t(c.c0) << 16 | uint32_t(c.c2));
  clear();
  wmpack(0x00FFFFFF);
  if (mode == 0) IP_RGB_Screen();
  else IP_RGB_from_HLS_Screen();
}

// The whole converted picture is scaled in the accumulation buffer; the saved copy then puts
// back the blue and red planes, so that only the luminance (green) keeps the scale.
void IP_LumaChange(int32_t colour, int32_t mode) {
  if (!knownMode(mode)) return;
  const Change c = prepare(colour, mode);
  frameMask();
  if (mode == 0) IP_YUV_Screen();
  else IP_HLS_Screen();
  int32_t l, r, b, t;
  const bool saved = IpScreenRectangle(&l, &r, &b, &t);
  auto* words = reinterpret_cast<uint32_t*>(IP_Buffer);
  if (saved) {
    pixmode(PM_SIZE, 24);
    lrectread(Screencoord(l), Screencoord(b), Screencoord(r), Screencoord(t), words);
    pixmode(PM_SIZE, 32);
  }
  acbuf(AC_CLEAR_ACCUMULATE, 1.0f);
  acbuf(AC_MULT, float(c.c1 * 0.0078125));
  acbuf(AC_RETURN, 1.0f);
  wmpack(0x00FF00FF);
  if (saved) {
    pixmode(PM_SIZE, 24);
    lrectwrite(Screencoord(l), Screencoord(b), Screencoord(r), Screencoord(t), words);
    pixmode(PM_SIZE, 32);
  }
  wmpack(0x00FFFFFF);
  if (mode == 0) IP_RGB_Screen();
  else IP_RGB_from_HLS_Screen();
}
