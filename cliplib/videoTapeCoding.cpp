#include "cliplib/videoTapeCoding.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "cliplib/clipLibMgt.h"
#include "desktop/clip_render.h"
#include "desktop/desktop.h"
#include "platform/process/avx2.h"
#include "zevezazave/frameGeometry.h"
#include "zevezazave/frameRefMap.h"
#include "frames/frames.h"
#include "frames/memory.h"

namespace {

// Data bits 7 to 0 sit at codeword bits 9, 7, 6, 5, 3, 2, 1, 0.
constexpr int DataBit[8] = {0, 1, 2, 3, 5, 6, 7, 9};

constexpr uint16_t hamming(uint8_t byte) {
  auto d = [byte](int i) { return (byte >> i) & 1; };
  uint16_t word = 0;
  for (int i = 0; i < 8; ++i) word |= uint16_t(d(i) << DataBit[i]);
  word |= uint16_t((d(7) ^ d(6) ^ d(4) ^ d(3) ^ d(1)) << 11);
  word |= uint16_t((d(7) ^ d(5) ^ d(4) ^ d(2) ^ d(1)) << 10);
  word |= uint16_t((d(6) ^ d(5) ^ d(4) ^ d(0)) << 8);
  word |= uint16_t((d(3) ^ d(2) ^ d(1) ^ d(0)) << 4);
  return word;
}

constexpr uint8_t dataOf(uint16_t word) {
  uint8_t byte = 0;
  for (int i = 0; i < 8; ++i) byte |= uint8_t(((word >> DataBit[i]) & 1) << i);
  return byte;
}

constexpr uint8_t unhamming(uint16_t word) {
  // The parities recomputed from the received data bits against the received parity bits.
  const uint16_t expected = hamming(dataOf(word));
  const uint16_t diff = uint16_t(expected ^ word);
  const int s = ((diff >> 11) & 1) | (((diff >> 10) & 1) << 1) | (((diff >> 8) & 1) << 2) | (((diff >> 4) & 1) << 3);
  if (s >= 1 && s <= 12) word = uint16_t(word ^ (1u << (12 - s)));
  return dataOf(word);
}

constexpr std::array<uint16_t, 256> EncodeTable = [] {
  std::array<uint16_t, 256> t{};
  for (int b = 0; b < 256; ++b) t[size_t(b)] = hamming(uint8_t(b));
  return t;
}();

constexpr std::array<uint8_t, 4096> DecodeTable = [] {
  std::array<uint8_t, 4096> t{};
  for (int w = 0; w < 4096; ++w) t[size_t(w)] = unhamming(uint16_t(w));
  return t;
}();

// The code is linear: bit i of a byte's codeword is the exclusive or of that bit in the
// codewords of its low and its high nibble. Entry [i][n] is 0xFF when bit i is set in the
// codeword of nibble n (row 0) or of nibble n shifted up four (row 1), else 0.
struct NibbleBits {
  uint8_t low[VideoTapeCoding::GroupFrames][16], high[VideoTapeCoding::GroupFrames][16];
};
constexpr NibbleBits Nibbles = [] {
  NibbleBits t{};
  for (int i = 0; i < VideoTapeCoding::GroupFrames; ++i)
    for (int n = 0; n < 16; ++n) {
      t.low[i][n] = uint8_t((EncodeTable[size_t(n)] >> i) & 1 ? 0xFF : 0);
      t.high[i][n] = uint8_t((EncodeTable[size_t(n) << 4] >> i) & 1 ? 0xFF : 0);
    }
  return t;
}();

// Shuffles between sixteen 3-byte pixels (48 bytes in three vectors) and sixteen single
// bytes: gather[c][v] takes byte c of the pixels that lie in vector v to their places among
// the sixteen (the other places 0x80, which gives 0), spread[v] puts each of the sixteen into
// the bytes of its pixel that lie in vector v.
struct PixelShuffles {
  uint8_t gather[3][3][16], spread[3][16];
};
constexpr PixelShuffles Shuffles = [] {
  PixelShuffles t{};
  for (int c = 0; c < 3; ++c)
    for (int v = 0; v < 3; ++v)
      for (int p = 0; p < 16; ++p) {
        const int at = 3 * p + c;
        t.gather[c][v][p] = uint8_t(at / 16 == v ? at % 16 : 0x80);
      }
  for (int v = 0; v < 3; ++v)
    for (int k = 0; k < 16; ++k) t.spread[v][k] = uint8_t((16 * v + k) / 3);
  return t;
}();

inline uint8_t whiteFromLuminance(uint32_t b, uint32_t g, uint32_t r) {
  return 299u * r + 587u * g + 114u * b >= 127500u ? 0xFF : 0;
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) inline __m128i shuffleIn(const uint8_t (&mask)[16], __m128i v) {
  return _mm_shuffle_epi8(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask)));
}

// Sixteen bytes, each into the three bytes of its pixel.
__attribute__((target("avx2"))) inline void spreadPixels(uint8_t* out, __m128i v) {
  auto* o = reinterpret_cast<__m128i*>(out);
  _mm_storeu_si128(o, shuffleIn(Shuffles.spread[0], v));
  _mm_storeu_si128(o + 1, shuffleIn(Shuffles.spread[1], v));
  _mm_storeu_si128(o + 2, shuffleIn(Shuffles.spread[2], v));
}

// Thirty-two 3-byte pixels as three vectors whose low halves hold the first sixteen and high
// halves the next, so that the sixteen-pixel shuffles serve both halves at once: vector v
// holds bytes 16 v and 48 + 16 v on.
__attribute__((target("avx2"))) inline __m256i loadHalves(const uint8_t* p) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48)), 1);
}
__attribute__((target("avx2"))) inline void loadPixels32(const uint8_t* p, __m256i (&v)[3]) {
  v[0] = loadHalves(p);
  v[1] = loadHalves(p + 16);
  v[2] = loadHalves(p + 32);
}

__attribute__((target("avx2"))) inline __m256i shuffleIn2(const uint8_t (&mask)[16], __m256i v) {
  return _mm256_shuffle_epi8(v, _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mask))));
}

// Byte c of thirty-two pixels loaded by loadPixels32, in order.
__attribute__((target("avx2"))) inline __m256i gatherChannel32(int c, const __m256i (&v)[3]) {
  return _mm256_or_si256(_mm256_or_si256(shuffleIn2(Shuffles.gather[c][0], v[0]), shuffleIn2(Shuffles.gather[c][1], v[1])),
                         shuffleIn2(Shuffles.gather[c][2], v[2]));
}

// The luminance test in 16 bits: with y = 4 t + r, t = 74 R + 146 G + 28 B and
// r = 3 R + 3 G + 2 B, y reaches 127,500 exactly when t + floor(r / 4), which is floor(y / 4)
// and at most 63,750, reaches 31,875. t is twice 37 R + 73 G + 14 B, whose products of a red
// and green pair of bytes sum in one step without reaching 16 bits; rg holds the pairs, b the
// blues in 16 bits.
__attribute__((target("avx2"))) inline __m256i whitePairs(__m256i rg, __m256i b) {
  const __m256i half = _mm256_add_epi16(_mm256_maddubs_epi16(rg, _mm256_set1_epi16(73 << 8 | 37)),
                                        _mm256_maddubs_epi16(b, _mm256_set1_epi16(14)));
  const __m256i rest = _mm256_add_epi16(_mm256_maddubs_epi16(rg, _mm256_set1_epi16(3 << 8 | 3)), _mm256_add_epi16(b, b));
  const __m256i q = _mm256_add_epi16(_mm256_add_epi16(half, half), _mm256_srli_epi16(rest, 2));
  const __m256i limit = _mm256_set1_epi16(int16_t(31875));
  return _mm256_cmpeq_epi16(_mm256_max_epu16(q, limit), q);
}

// The white pixels of a run of 32 starting at pixel n (a multiple of 32) into their plane word.
inline void setPlaneBits(uint64_t* plane, int32_t n, uint32_t bits) {
  uint64_t& word = plane[n / 64];
  word = n % 64 == 0 ? uint64_t(bits) : word | uint64_t(bits) << 32;
}

// The luminance test thirty-two pixels at a time, from pixel n on: the unpacks and the pack
// stay within the halves, so the pack gives the pixels' results in order again. With a plane,
// the pixels' bits go into it. Returns the pixels done.
__attribute__((target("avx2"))) int32_t normalize32Avx2(uint8_t* p, int32_t n, int32_t pixels, uint64_t* plane) {
  const __m256i zero = _mm256_setzero_si256();
  for (p += size_t(n) * 3; n + 32 <= pixels; n += 32, p += 96) {
    __m256i v[3];
    loadPixels32(p, v);
    const __m256i b = gatherChannel32(0, v), g = gatherChannel32(1, v), r = gatherChannel32(2, v);
    const __m256i low = whitePairs(_mm256_unpacklo_epi8(r, g), _mm256_unpacklo_epi8(b, zero));
    const __m256i high = whitePairs(_mm256_unpackhi_epi8(r, g), _mm256_unpackhi_epi8(b, zero));
    const __m256i white = _mm256_packs_epi16(low, high);
    if (plane) setPlaneBits(plane, n, uint32_t(_mm256_movemask_epi8(white)));
    const __m256i out0 = shuffleIn2(Shuffles.spread[0], white), out1 = shuffleIn2(Shuffles.spread[1], white),
                  out2 = shuffleIn2(Shuffles.spread[2], white);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(out0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), _mm256_castsi256_si128(out1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 32), _mm256_castsi256_si128(out2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 48), _mm256_extracti128_si256(out0, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 64), _mm256_extracti128_si256(out1, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 80), _mm256_extracti128_si256(out2, 1));
  }
  return n;
}

bool haveAvx512Vbmi() {
  static const bool have = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
  return have;
}

// Byte permutations of sixty-four 3-byte pixels (192 bytes in three vectors): pairs[h] takes
// the red and green of pixels 32 h to 32 h + 31 into 16-bit words, blues[h] their blues (the
// odd bytes masked to 0), each from vectors h and h + 1; spread[v] puts each pixel's byte of
// sixty-four into the bytes of its pixel that lie in vector v.
struct WideShuffles {
  uint8_t pairs[2][64], blues[2][64], spread[3][64];
};
constexpr WideShuffles Wide = [] {
  WideShuffles t{};
  for (int h = 0; h < 2; ++h)
    for (int p = 0; p < 32; ++p) {
      t.pairs[h][2 * p] = uint8_t(3 * p + 2 + 32 * h);
      t.pairs[h][2 * p + 1] = uint8_t(3 * p + 1 + 32 * h);
      t.blues[h][2 * p] = uint8_t(3 * p + 32 * h);
      t.blues[h][2 * p + 1] = 0;
    }
  for (int v = 0; v < 3; ++v)
    for (int k = 0; k < 64; ++k) t.spread[v][k] = uint8_t((64 * v + k) / 3);
  return t;
}();

#define ZELKO_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// whitePairs on thirty-two pixels, as a bit a pixel.
ZELKO_AVX512 inline __mmask32 whiteMask(__m512i rg, __m512i b) {
  const __m512i half = _mm512_add_epi16(_mm512_maddubs_epi16(rg, _mm512_set1_epi16(73 << 8 | 37)),
                                        _mm512_maddubs_epi16(b, _mm512_set1_epi16(14)));
  const __m512i rest = _mm512_add_epi16(_mm512_maddubs_epi16(rg, _mm512_set1_epi16(3 << 8 | 3)), _mm512_add_epi16(b, b));
  const __m512i q = _mm512_add_epi16(_mm512_add_epi16(half, half), _mm512_srli_epi16(rest, 2));
  return _mm512_cmpge_epu16_mask(q, _mm512_set1_epi16(int16_t(31875)));
}

// The luminance test sixty-four pixels at a time; returns the pixels done.
ZELKO_AVX512 int32_t normalize64Avx512(uint8_t* p, int32_t pixels, uint64_t* plane) {
  const __m512i pairs0 = _mm512_loadu_si512(Wide.pairs[0]), pairs1 = _mm512_loadu_si512(Wide.pairs[1]);
  const __m512i blues0 = _mm512_loadu_si512(Wide.blues[0]), blues1 = _mm512_loadu_si512(Wide.blues[1]);
  const __m512i spread0 = _mm512_loadu_si512(Wide.spread[0]), spread1 = _mm512_loadu_si512(Wide.spread[1]),
                spread2 = _mm512_loadu_si512(Wide.spread[2]);
  const __mmask64 even = 0x5555555555555555ull;
  int32_t n = 0;
  for (; n + 64 <= pixels; n += 64, p += 192) {
    const __m512i v0 = _mm512_loadu_si512(p), v1 = _mm512_loadu_si512(p + 64), v2 = _mm512_loadu_si512(p + 128);
    const __mmask32 low = whiteMask(_mm512_permutex2var_epi8(v0, pairs0, v1), _mm512_maskz_permutex2var_epi8(even, v0, blues0, v1));
    const __mmask32 high = whiteMask(_mm512_permutex2var_epi8(v1, pairs1, v2), _mm512_maskz_permutex2var_epi8(even, v1, blues1, v2));
    const uint64_t bits = uint64_t(_cvtmask32_u32(low)) | uint64_t(_cvtmask32_u32(high)) << 32;
    if (plane) plane[n / 64] = bits;
    const __m512i white = _mm512_movm_epi8(_cvtu64_mask64(bits));
    _mm512_storeu_si512(p, _mm512_maskz_permutexvar_epi8(~__mmask64(0), spread0, white));
    _mm512_storeu_si512(p + 64, _mm512_maskz_permutexvar_epi8(~__mmask64(0), spread1, white));
    _mm512_storeu_si512(p + 128, _mm512_maskz_permutexvar_epi8(~__mmask64(0), spread2, white));
  }
  return n;
}

// Bit `bit` of the codewords of sixteen bytes at a time, each as the three bytes of a cell;
// returns the cells done.
__attribute__((target("avx2"))) int32_t drawCellsAvx2(uint8_t* out, const uint8_t* bytes, int32_t cells, int bit) {
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Nibbles.low[bit]));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Nibbles.high[bit]));
  const __m128i nibble = _mm_set1_epi8(0x0F);
  int32_t k = 0;
  for (; k + 16 <= cells; k += 16, out += 48) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + k));
    const __m128i l = _mm_shuffle_epi8(low, _mm_and_si128(v, nibble));
    const __m128i h = _mm_shuffle_epi8(high, _mm_and_si128(_mm_srli_epi16(v, 4), nibble));
    spreadPixels(out, _mm_xor_si128(l, h));
  }
  return k;
}

// The 64 bits of a plane from pixel `at` on (the plane ends with a zero word).
inline uint64_t planeBits(const uint64_t* plane, size_t at) {
  const size_t w = at / 64, s = at % 64;
  return s == 0 ? plane[w] : plane[w] >> s | plane[w + 1] << (64 - s);
}

// The codeword bytes of a byte's nibbles: codeLow[0][n] the low byte of the codeword of
// nibble n, codeLow[1][n] that of nibble n shifted up four, codeHigh the same for bits 8-11.
struct CodeNibbles {
  uint8_t codeLow[2][16], codeHigh[2][16];
};
constexpr CodeNibbles CodeBytes = [] {
  CodeNibbles t{};
  for (int n = 0; n < 16; ++n) {
    t.codeLow[0][n] = uint8_t(EncodeTable[size_t(n)]);
    t.codeLow[1][n] = uint8_t(EncodeTable[size_t(n) << 4]);
    t.codeHigh[0][n] = uint8_t(EncodeTable[size_t(n)] >> 8);
    t.codeHigh[1][n] = uint8_t(EncodeTable[size_t(n) << 4] >> 8);
  }
  return t;
}();

// A received word that is a codeword decodes to its data bits, which is what the table gives
// it; the others (damaged cells) are looked up.
inline void lookUpDamaged(uint8_t* out, const uint8_t* low, const uint8_t* high, uint64_t damaged) {
  for (; damaged; damaged &= damaged - 1) {
    const int j = __builtin_ctzll(damaged);
    out[j] = DecodeTable[size_t(low[j]) | size_t(high[j]) << 8];
  }
}

__attribute__((target("avx2"))) inline __m256i shuffleTable(const uint8_t (&t)[16]) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t)));
}

// The data of 32 cells from the low and high bytes of their received words, `count` (at most
// 32) of them stored.
__attribute__((target("avx2"))) void decodeWords32(uint8_t* out, __m256i l, __m256i h, int32_t count) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  // Data bits 0-3, 4-6 and 7 at word bits 0-3, 5-7 and 9.
  const __m256i data = _mm256_or_si256(
      _mm256_or_si256(_mm256_and_si256(l, nibble), _mm256_and_si256(_mm256_srli_epi16(l, 1), _mm256_set1_epi8(0x70))),
      _mm256_and_si256(_mm256_slli_epi16(h, 6), _mm256_set1_epi8(char(0x80))));
  const __m256i dl = _mm256_and_si256(data, nibble), dh = _mm256_and_si256(_mm256_srli_epi16(data, 4), nibble);
  const __m256i codeLow = _mm256_xor_si256(_mm256_shuffle_epi8(shuffleTable(CodeBytes.codeLow[0]), dl),
                                           _mm256_shuffle_epi8(shuffleTable(CodeBytes.codeLow[1]), dh));
  const __m256i codeHigh = _mm256_xor_si256(_mm256_shuffle_epi8(shuffleTable(CodeBytes.codeHigh[0]), dl),
                                            _mm256_shuffle_epi8(shuffleTable(CodeBytes.codeHigh[1]), dh));
  const uint32_t whole =
      uint32_t(_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(codeLow, l), _mm256_cmpeq_epi8(codeHigh, h))));
  alignas(32) uint8_t bytes[32];
  uint8_t* to = count == 32 ? out : bytes;
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), data);
  if (const uint32_t damaged = ~whole & (count == 32 ? ~0u : (1u << count) - 1)) {
    alignas(32) uint8_t low[32], high[32];
    _mm256_store_si256(reinterpret_cast<__m256i*>(low), l);
    _mm256_store_si256(reinterpret_cast<__m256i*>(high), h);
    lookUpDamaged(to, low, high, damaged);
  }
  if (to != out) std::memcpy(out, bytes, size_t(count));
}

// The received words of 64 cells at a time from the twelve planes, decoded: the last run of
// fewer reads past the line's cells (within the planes) and stores only its own.
ZELKO_AVX512 void readCellsAvx512(uint8_t* out, const uint64_t* const (&planes)[VideoTapeCoding::GroupFrames],
                                  size_t pixel, int32_t cells) {
  for (int32_t k = 0; k < cells; k += 64) {
    __m512i l = _mm512_setzero_si512(), h = _mm512_setzero_si512();
    for (int i = 0; i < 8; ++i)
      l = _mm512_mask_add_epi8(l, _cvtu64_mask64(planeBits(planes[i], pixel + size_t(k))), l, _mm512_set1_epi8(char(1 << i)));
    for (int i = 8; i < VideoTapeCoding::GroupFrames; ++i)
      h = _mm512_mask_add_epi8(h, _cvtu64_mask64(planeBits(planes[i], pixel + size_t(k))), h,
                               _mm512_set1_epi8(char(1 << (i - 8))));
    decodeWords32(out + k, _mm512_maskz_extracti64x4_epi64(0xFF, l, 0), _mm512_maskz_extracti64x4_epi64(0xFF, h, 0),
                  std::min(32, cells - k));
    if (cells - k > 32)
      decodeWords32(out + k + 32, _mm512_maskz_extracti64x4_epi64(0xFF, l, 1), _mm512_maskz_extracti64x4_epi64(0xFF, h, 1),
                    std::min(32, cells - k - 32));
  }
}

// The same 32 cells at a time, each plane's 32 bits spread to a byte a cell; returns the cells
// done.
__attribute__((target("avx2"))) int32_t readCellsAvx2(uint8_t* out,
                                                      const uint64_t* const (&planes)[VideoTapeCoding::GroupFrames],
                                                      size_t pixel, int32_t cells) {
  const __m256i byteOfBit = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3,
                                             3, 3, 3, 3, 3, 3, 3);
  const __m256i bitOfByte = _mm256_set1_epi64x(int64_t(0x8040201008040201ull));
  int32_t k = 0;
  for (; k + 32 <= cells; k += 32) {
    __m256i l = _mm256_setzero_si256(), h = _mm256_setzero_si256();
    for (int i = 0; i < VideoTapeCoding::GroupFrames; ++i) {
      const uint32_t bits = uint32_t(planeBits(planes[i], pixel + size_t(k)));
      const __m256i spread = _mm256_shuffle_epi8(_mm256_set1_epi32(int32_t(bits)), byteOfBit);
      const __m256i set = _mm256_cmpeq_epi8(_mm256_and_si256(spread, bitOfByte), bitOfByte);
      const __m256i bit = _mm256_and_si256(set, _mm256_set1_epi8(char(1 << (i % 8))));
      if (i < 8) l = _mm256_or_si256(l, bit);
      else h = _mm256_or_si256(h, bit);
    }
    decodeWords32(out + k, l, h, 32);
  }
  return k;
}

#endif

// Runs of 1 to 5 white pixels, each followed by as many black ones.
constexpr std::array<uint8_t, VideoTapeCoding::AlignPatternBytes> AlignPattern = [] {
  std::array<uint8_t, VideoTapeCoding::AlignPatternBytes> p{};
  size_t at = 0;
  for (int run = 1; run <= 5; ++run) {
    for (int i = 0; i < run * 3; ++i) p[at++] = 0xFF;
    for (int i = 0; i < run * 3; ++i) p[at++] = 0;
  }
  return p;
}();

}  // namespace

// ---- Frames of a staging clip ---------------------------------------------------------

int32_t VideoTapeClipFrames::appendFrame(const uint8_t* buffer) {
  if (!clip_) return 0;
  // The frame is taken before the entry is added, so a full store leaves the clip as it was;
  // a clip that cannot take the entry gives the frame back.
  const int32_t frame = allocFreeFrame();
  if (frame < 0) return 0;
  ClipRenderAppend(clip_, nullptr, frame);
  WriteFrame(frame, const_cast<uint8_t*>(buffer));
  return 1;
}

int32_t VideoTapeClipFrames::nextFrame(uint8_t* buffer) {
  if (!clip_ || cursor_ >= clip_->Frames) return 0;
  ClipFramePtr = &clip_->Frame[cursor_++];
  ReadFrame(ClipFramePtr->No, buffer);
  return 1;
}

// ---- Geometry -------------------------------------------------------------------------

VideoTapeCoding::VideoTapeCoding() {
  uint8_t* const buffers[13] = {FrameA, FrameB, FrameC, FrameD, FrameE, FrameF, FrameG,
                                FrameH, FrameI, FrameJ, FrameK, FrameL, FrameM};
  for (int i = 0; i < GroupFrames; ++i) bitFrame_[i] = buffers[i];
  auxFrame_ = buffers[12];
  setGeometry(FrameWidth, FrameHeight, FrameDepth);
}

VideoTapeCoding::VideoTapeCoding(int32_t width, int32_t height, int32_t depth, uint8_t* const buffers[13]) {
  for (int i = 0; i < GroupFrames; ++i) bitFrame_[i] = buffers[i];
  auxFrame_ = buffers[12];
  setGeometry(width, height, depth);
}

void VideoTapeCoding::setGeometry(int32_t width, int32_t height, int32_t depth) {
  width_ = width;
  height_ = height;
  depth_ = depth;
  lineBytes_ = width * depth;
  lineDataBytes_ = (width - 20) * depth;
  frameDataBytes_ = ((height - 26) * width - 24) * depth;
  frameBytes_ = width * height * depth;
  // Cells and pattern pixels take the first three bytes of a pixel, and the alignment window
  // must fit the frame.
  const bool fits = depth >= 3 && width > 24 && height > 26 &&
                    int64_t(AlignLines - 1) * width + (AlignPixels - 1) + AlignPatternBytes / 3 <=
                        int64_t(width) * height;
  capacity_ = fits ? (height - 26) * (width - 20) - 4 : 0;
  resetOrigin();
}

void VideoTapeCoding::resetOrigin() {
  originX_ = 10 * depth_;
  originY_ = 13 * lineBytes_;
}

int32_t VideoTapeCoding::groupsFor(int64_t n) const {
  return capacity_ > 0 ? int32_t(n / capacity_ + 1) : 0;
}

const uint8_t* VideoTapeCoding::alignPattern() { return AlignPattern.data(); }

uint16_t VideoTapeCoding::encodeHamming(uint8_t byte) { return EncodeTable[byte]; }

uint8_t VideoTapeCoding::decodeHamming(uint16_t word) { return DecodeTable[word & 0xFFF]; }

// ---- Groups ---------------------------------------------------------------------------

void VideoTapeCoding::startGroup() {
  for (int i = 0; i < GroupFrames; ++i) bitPtr_[i] = bitFrame_[i] + originY_ + originX_;
  lineEnd_ = bitPtr_[0] + lineDataBytes_;
  frameEnd_ = bitPtr_[0] + frameDataBytes_;
  checksum_ = 0;
}

void VideoTapeCoding::blankFrameBuffers() {
  marked_ = false;
  for (int i = 0; i < GroupFrames; ++i) std::memset(bitFrame_[i], 0, size_t(frameBytes_));
  startGroup();
}

void VideoTapeCoding::drawCells(uint8_t* out, const uint8_t* bytes, int32_t cells, int bit) const {
  int32_t k = 0;
#if defined(__x86_64__)
  if (depth_ == 3 && vectors_ >= Vectors::Avx2 && ProcessProcessorsHaveAvx2()) k = drawCellsAvx2(out, bytes, cells, bit);
#endif
  for (out += size_t(k) * size_t(depth_); k < cells; ++k, out += depth_) {
    const uint8_t v = uint8_t(0 - ((EncodeTable[bytes[k]] >> bit) & 1u));
    out[0] = v;
    out[1] = v;
    out[2] = v;
    std::memset(out + 3, 0, size_t(depth_ - 3));
  }
}

void VideoTapeCoding::drawGroup(const uint8_t* bytes, int32_t count) {
  marked_ = false;
  // Each bit frame in one pass: black up to the first cell, the cells of each line with the
  // black margins between the lines, black after the last; as clearing the frames and then
  // drawing the cells one at a time into all twelve would leave them.
  const int32_t perLine = width_ - 20, margin = 20 * depth_;
  for (int i = 0; i < GroupFrames; ++i) {
    uint8_t* frame = bitFrame_[i];
    uint8_t* at = frame + originY_ + originX_;
    std::memset(frame, 0, size_t(at - frame));
    for (int32_t k = 0; k < count;) {
      const int32_t n = std::min(perLine, count - k);
      drawCells(at, bytes + k, n, i);
      at += size_t(n) * size_t(depth_);
      k += n;
      if (k < count) {
        std::memset(at, 0, size_t(margin));
        at += margin;
      }
    }
    std::memset(at, 0, size_t(frame + frameBytes_ - at));
  }
  // The pointers, line end and checksum where coding the bytes a cell at a time leaves them.
  startGroup();
  const int32_t lines = count > 0 ? (count - 1) / perLine : 0;
  auto advance = [this](int32_t cells) {
    for (int i = 0; i < GroupFrames; ++i) bitPtr_[i] += size_t(cells) * size_t(depth_);
  };
  for (int32_t l = 0; l < lines; ++l) {
    advance(perLine);
    gotoNextFrameLine();
  }
  advance(count - lines * perLine);
  checksum_ = sumBytes(bytes, count);
}

void VideoTapeCoding::gotoNextFrameLine() {
  for (int i = 0; i < GroupFrames; ++i) bitPtr_[i] += 20 * depth_;
  lineEnd_ = bitPtr_[0] + lineDataBytes_;
}

void VideoTapeCoding::encodeCell(uint8_t byte) {
  // The bit frames start black, so every cell can be written without a branch on its bit.
  const uint16_t word = EncodeTable[byte];
  for (int i = 0; i < GroupFrames; ++i) {
    const uint8_t v = uint8_t(0 - ((word >> i) & 1u));
    bitPtr_[i][0] = v;
    bitPtr_[i][1] = v;
    bitPtr_[i][2] = v;
    bitPtr_[i] += depth_;
  }
}

uint8_t VideoTapeCoding::decodeCell() {
  uint16_t word = 0;
  for (int i = 0; i < GroupFrames; ++i) {
    word |= uint16_t((bitPtr_[i][0] != 0) << i);
    bitPtr_[i] += depth_;
  }
  return DecodeTable[word];
}

void VideoTapeCoding::pointAtChecksum() {
  for (int i = 0; i < GroupFrames; ++i) bitPtr_[i] = bitFrame_[i] + originY_ + originX_ + frameDataBytes_;
}

void VideoTapeCoding::encodeChecksum() {
  pointAtChecksum();
  for (int shift = 24; shift >= 0; shift -= 8) encodeCell(uint8_t(checksum_ >> shift));
}

int32_t VideoTapeCoding::decodeChecksum() {
  pointAtChecksum();
  uint32_t stored = 0;
  for (int i = 0; i < 4; ++i) stored = (stored << 8) | decodeCell();
  return stored == checksum_ ? 1 : 0;
}

int32_t VideoTapeCoding::writeFrameBuffers() {
  encodeChecksum();
  if (!frames_) return 0;
  for (int i = 0; i < GroupFrames; ++i)
    if (!frames_->appendFrame(bitFrame_[i])) return 0;
  return 1;
}

int32_t VideoTapeCoding::readFrameBuffers() {
  marked_ = false;
  if (!frames_) return 0;
  const size_t words = (size_t(width_) * size_t(height_) + 63) / 64 + 1;
  for (int i = 0; i < GroupFrames; ++i) {
    planes_[i].resize(words);
    if (!frames_->nextFrame(bitFrame_[i])) return 0;
    normalizeAndMark(bitFrame_[i], planes_[i].data());
  }
  marked_ = true;
  startGroup();
  return 1;
}

void VideoTapeCoding::normalizeFrameBuffer(uint8_t* buffer) const { normalizeAndMark(buffer, nullptr); }

void VideoTapeCoding::normalizeAndMark(uint8_t* buffer, uint64_t* plane) const {
  // Y = 0.299 R + 0.587 G + 0.114 B rounded to the nearest integer is 128 or more exactly when
  // 299 R + 587 G + 114 B reaches 127,500.
  uint8_t* p = buffer;
  const int32_t pixels = width_ * height_;
  int32_t n = 0;
#if defined(__x86_64__)
  if (depth_ == 3 && vectors_ >= Vectors::Widest && haveAvx512Vbmi()) n = normalize64Avx512(p, pixels, plane);
  if (depth_ == 3 && vectors_ >= Vectors::Avx2 && ProcessProcessorsHaveAvx2())
    n = normalize32Avx2(p, n, pixels, plane);
#endif
  for (p += size_t(n) * size_t(depth_); n < pixels; ++n, p += depth_) {
    const uint8_t v = whiteFromLuminance(p[0], p[1], p[2]);
    p[0] = v;
    p[1] = v;
    p[2] = v;
    if (plane) {
      uint64_t& word = plane[n / 64];
      word = (n % 64 == 0 ? 0 : word) | uint64_t(v & 1) << (n % 64);
    }
  }
}

// ---- Coding ---------------------------------------------------------------------------

int32_t VideoTapeCoding::encodeBuffer(const uint8_t* buffer, int64_t count) {
  if (capacity_ <= 0 || count < 0) return 0;
  int64_t done = 0;
  do {
    const int32_t n = int32_t(std::min<int64_t>(capacity_, count - done));
    drawGroup(buffer + done, n);
    done += n;
    if (!writeFrameBuffers()) return 0;
  } while (done < count);
  // A run that fills its last group exactly still ends with a group of its own, so a run of n
  // bytes always takes floor(n / c) + 1 groups.
  if (count > 0 && count % capacity_ == 0) {
    blankFrameBuffers();
    if (!writeFrameBuffers()) return 0;
  }
  return 1;
}

void VideoTapeCoding::readCells(uint8_t* buffer, int32_t cells) {
  if (!marked_) {
    for (int32_t k = 0; k < cells; ++k) buffer[k] = decodeCell();
    return;
  }
  // The words from the planes the luminance pass left (each bit of a word its own, so the
  // vector forms add them in): the bit frames move in step, so the
  // first one's place names the pixel of all twelve.
  const size_t pixel = size_t(bitPtr_[0] - bitFrame_[0]) / size_t(depth_);
  const uint64_t* planes[GroupFrames];
  for (int i = 0; i < GroupFrames; ++i) planes[i] = planes_[i].data();
  int32_t k = 0;
#if defined(__x86_64__)
  if (vectors_ >= Vectors::Widest && haveAvx512Vbmi()) readCellsAvx512(buffer, planes, pixel, cells), k = cells;
  else if (vectors_ >= Vectors::Avx2 && ProcessProcessorsHaveAvx2()) k = readCellsAvx2(buffer, planes, pixel, cells);
#endif
  for (; k < cells; ++k) {
    const size_t at = pixel + size_t(k), w = at / 64, s = at % 64;
    uint32_t word = 0;
    for (int i = 0; i < GroupFrames; ++i) {
      const uint64_t bits = planes[i][w] >> s;
      word |= uint32_t(bits & 1u) << i;
    }
    buffer[k] = DecodeTable[word];
  }
  for (int i = 0; i < GroupFrames; ++i) bitPtr_[i] += size_t(cells) * size_t(depth_);
}

uint32_t VideoTapeCoding::sumBytes(const uint8_t* bytes, int32_t count) {
  // A local sum: the bytes could alias a member, which would keep the loop scalar.
  uint32_t sum = 0;
  for (int32_t k = 0; k < count; ++k) sum += bytes[k];
  return sum;
}

VideoTapeDecode VideoTapeCoding::decodeBytes(uint8_t* buffer, int64_t count, bool checkLast) {
  if (capacity_ <= 0 || count < 0) return VideoTapeDecode::NoFrames;
  if (!readFrameBuffers()) return VideoTapeDecode::NoFrames;
  for (int64_t n = 0; n < count;) {
    if (bitPtr_[0] >= frameEnd_) {
      if (bitPtr_[0] > frameEnd_) return VideoTapeDecode::Overflow;
      if (!decodeChecksum()) return VideoTapeDecode::BadChecksum;
      if (!readFrameBuffers()) return VideoTapeDecode::NoFrames;
    } else if (bitPtr_[0] >= lineEnd_) {
      if (bitPtr_[0] > lineEnd_) return VideoTapeDecode::Overflow;
      gotoNextFrameLine();
    }
    // The cells up to the line's end or the group's, whichever comes first.
    const int64_t room = (std::min(lineEnd_, frameEnd_) - bitPtr_[0]) / depth_;
    const int32_t cells = int32_t(std::min(count - n, room));
    readCells(buffer + n, cells);
    checksum_ += sumBytes(buffer + n, cells);
    n += cells;
  }
  if (checkLast && !decodeChecksum()) return VideoTapeDecode::BadChecksum;
  return VideoTapeDecode::Done;
}

int32_t VideoTapeCoding::decodeBuffer(uint8_t* buffer, int64_t count) {
  const VideoTapeDecode result = decodeBytes(buffer, count, true);
  if (result == VideoTapeDecode::BadChecksum) debugMsg("Invalid data segment checksum.\n");
  return result == VideoTapeDecode::Done ? 1 : 0;
}

// ---- Blank and alignment frames ---------------------------------------------------------

int32_t VideoTapeCoding::writeBlankFrames(int32_t count) {
  if (!frames_) return 0;
  std::memset(auxFrame_, 0, size_t(frameBytes_));
  for (int32_t i = 0; i < count; ++i)
    if (!frames_->appendFrame(auxFrame_)) return 0;
  return 1;
}

int32_t VideoTapeCoding::writeAlignFrame() {
  if (!frames_ || capacity_ <= 0) return 0;
  std::memset(auxFrame_, 0, size_t(frameBytes_));
  // A pattern pixel into the first three bytes of each frame pixel, as the cells are drawn.
  uint8_t* at = auxFrame_ + originY_ + originX_;
  for (size_t j = 0; j < AlignPattern.size(); j += 3, at += depth_) std::memcpy(at, AlignPattern.data() + j, 3);
  return frames_->appendFrame(auxFrame_);
}

bool VideoTapeCoding::matchesPattern(const uint8_t* at, int32_t patternBytes) const {
  if (depth_ == 3) return std::memcmp(at, AlignPattern.data(), size_t(patternBytes)) == 0;
  // Pixels of more bytes: the first three of each against a pattern pixel.
  for (int32_t j = 0; j < patternBytes; ++j)
    if (at[j / 3 * depth_ + j % 3] != AlignPattern[size_t(j)]) return false;
  return true;
}

int32_t VideoTapeCoding::findAlignment(int32_t patternBytes, int32_t maxFrames) {
  if (!frames_ || capacity_ <= 0 || patternBytes <= 0 || patternBytes > AlignPatternBytes) return 0;
  for (int32_t f = 0; f < maxFrames; ++f) {
    if (!frames_->nextFrame(auxFrame_)) return 0;
    normalizeFrameBuffer(auxFrame_);
    for (int32_t r = 0; r < AlignLines; ++r)
      for (int32_t k = 0; k < AlignPixels; ++k) {
        const uint8_t* at = auxFrame_ + r * lineBytes_ + k * depth_;
        if (matchesPattern(at, patternBytes)) {
          originX_ = k * depth_;
          originY_ = r * lineBytes_;
          return 1;
        }
      }
  }
  return 0;
}

int32_t VideoTapeCoding::alignFrames() {
  if (findAlignment(AlignPatternBytes, AlignSearchFrames)) return 1;
  debugMsg("Cannot align data segment.\n");
  return 0;
}
