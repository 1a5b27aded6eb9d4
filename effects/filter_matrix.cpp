// The matrix filter of whole cells. With every cell a whole number of moderate size, each term
// the accumulation buffer would take (the byte times the cell, truncated) is the exact product,
// and no sum comes near the ends of the accumulator's range: the sum of the terms is then one
// integer whatever the order, and can be formed on the vector units a row at a time. The gain
// and the clamp of the return follow in single precision as the accumulation buffer does them.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "effects/filter.h"
#include "imgproc/mp.h"
#include "platform/process/avx2.h"
#include "zevezazave/frameGeometry.h"

namespace {

// 255 x 65536 is still exact in single precision, and 121 such terms stay inside 32 bits.
constexpr float LargestCell = 65536.0f;
// The most a block of terms summed in 16 bits may reach either way.
constexpr int32_t BlockLimit = 32767;

// The source rows just outside each worker's share of a picture filtered in place, copied
// before the fork: the neighbour that owns one may write its result before this worker reads
// it. EdgeAt holds each row's place among them, -1 for the rest.
std::vector<uint8_t> EdgeRows;
std::vector<int32_t> EdgeAt;

struct Matrix {
  int32_t taps = 0;
  int32_t offset[FilterCells * FilterCells];  // from an output row's padded row to each source byte
  int32_t weight[FilterCells * FilterCells];
  // Runs of terms whose sums fit in 16 bits, the terms in order: block k ends before term
  // blockEnd[k] and holds blockTaps[k] of them. None when a cell is too large for a block.
  int32_t blocks = 0;
  int32_t blockEnd[FilterCells * FilterCells], blockTaps[FilterCells * FilterCells];
  // The blocks' terms in pairs (the last of an odd block with a weight of 0 beside it) whose
  // two weights fit in a signed byte and whose sum of products stays inside 16 bits: pair k
  // takes terms pairFirst[k] and pairSecond[k] (-1: none); block k ends before pair
  // pairBlockEnd[k]. No pairs when some weight or pair does not fit.
  int32_t pairs = 0;
  int32_t pairFirst[FilterCells * FilterCells], pairSecond[FilterCells * FilterCells];
  int32_t pairBlockEnd[FilterCells * FilterCells];
  // A matrix whose cells are the products of a whole column u (b) and row v (a) is summed in
  // two passes: the column's terms down the padded rows into 16 bits, then the row's terms
  // across those sums. The columns' sums fit in 16 bits by the choice of u.
  bool separable = false;
  int32_t columnTaps = 0, rowTaps = 0;
  int32_t columnRow[FilterCells], columnWeight[FilterCells];  // padded rows below the first
  int32_t rowOffset[FilterCells], rowWeight[FilterCells];     // bytes from the first
  bool scaled = false;  // the gain is not exactly 1
  float gain = 1.0f;
  int32_t margin = 0, paddedRow = 0, rowBytes = 0;  // in bytes
};

// Pairs the terms of each block in order, or none at all when a weight is outside a signed byte
// or two weights together could carry a product sum past 16 bits.
void pairTerms(Matrix& m) {
  m.pairs = 0;
  for (int32_t k = 0; k < m.blocks; ++k) {
    for (int32_t t = m.blockEnd[k] - m.blockTaps[k]; t < m.blockEnd[k]; t += 2) {
      const bool two = t + 1 < m.blockEnd[k];
      const int32_t w1 = m.weight[t], w2 = two ? m.weight[t + 1] : 0;
      if (w1 < -128 || w1 > 127 || w2 < -128 || w2 > 127 || 255 * (std::abs(w1) + std::abs(w2)) > BlockLimit) {
        m.pairs = 0;
        return;
      }
      m.pairFirst[m.pairs] = t;
      m.pairSecond[m.pairs++] = two ? t + 1 : -1;
    }
    m.pairBlockEnd[k] = m.pairs;
  }
}

int32_t greatestDivisor(int32_t a, int32_t b) {
  while (b != 0) a = a % b, std::swap(a, b);
  return a;
}

// Factors the matrix of whole cells c[b][a] (a across, b down) into a column u and a row v of
// whole numbers, c[b][a] = u[b] v[a], the row's numbers with no common divisor; false when the
// matrix has no such factors, a column's sum of 255 u could pass 16 bits or a number of the row
// does not fit in 16 bits. With v so chosen,
// every row of c that is a multiple of v is a whole multiple of it, so no factors are missed.
bool factors(const int32_t (&c)[FilterCells][FilterCells], int32_t size, int32_t* u, int32_t* v) {
  int32_t b0 = -1, a0 = -1;
  for (int32_t b = 0; b < size && b0 < 0; ++b)
    for (int32_t a = 0; a < size && a0 < 0; ++a)
      if (c[b][a] != 0) b0 = b, a0 = a;
  if (b0 < 0) return false;
  int32_t divisor = 0;
  for (int32_t a = 0; a < size; ++a) divisor = greatestDivisor(divisor, std::abs(c[b0][a]));
  for (int32_t a = 0; a < size; ++a)
    if (std::abs(v[a] = c[b0][a] / divisor) > 32767) return false;
  int32_t reach = 0;
  for (int32_t b = 0; b < size; ++b) {
    if (c[b][a0] % v[a0] != 0) return false;
    u[b] = c[b][a0] / v[a0];
    for (int32_t a = 0; a < size; ++a)
      if (int64_t(c[b][a]) != int64_t(u[b]) * v[a]) return false;
    reach += std::abs(u[b]) * 255;
  }
  return reach <= BlockLimit;
}

// Takes the two passes where they cost less than the one, counted in vector steps for sixteen
// bytes: a term down one, a pair of terms across two; in one pass a pair of terms one, a term
// summed in 16 bits one, in 32 bits two.
void separate(const int32_t (&c)[FilterCells][FilterCells], int32_t size, Matrix& m) {
  int32_t u[FilterCells], v[FilterCells];
  m.separable = false;
  if (!factors(c, size, u, v)) return;
  const int32_t h = size / 2;
  m.columnTaps = m.rowTaps = 0;
  for (int32_t b = 0; b < size; ++b)
    if (u[b] != 0) m.columnRow[m.columnTaps] = 2 * h - b, m.columnWeight[m.columnTaps++] = u[b];
  for (int32_t a = 0; a < size; ++a)
    if (v[a] != 0) m.rowOffset[m.rowTaps] = (2 * h - a) * 3, m.rowWeight[m.rowTaps++] = v[a];
  const int32_t one = m.pairs ? m.pairs : m.blocks ? m.taps : 2 * m.taps;
  m.separable = ProcessProcessorsHaveAvx2() && m.columnTaps + 2 * ((m.rowTaps + 1) / 2) + 1 < one;
}

// The terms of a matrix of whole cells; false for any other.
bool wholeCells(const FilterStruct* f, Matrix& m) {
  const int32_t h = f->size / 2;
  m.margin = h * 3;
  m.rowBytes = int32_t(FrameWidth) * 3;
  m.paddedRow = m.rowBytes + 2 * m.margin;
  int32_t reach = 0;  // of the block being formed
  bool fits = true;
  int32_t cells[FilterCells][FilterCells] = {};
  for (int32_t b = 0; b < f->size; ++b)
    for (int32_t a = 0; a < f->size; ++a) {
      const float c = f->matrix[5 + a - h][5 + b - h];
      if (c == 0.0f) continue;
      if (!(std::fabs(c) <= LargestCell) || std::trunc(c) != c) return false;
      cells[b][a] = int32_t(c);
      // acc(x, y) takes the source at (x - (a - h), y - (b - h)): in the padded picture, row
      // y + h - (b - h) and byte column 3 (x + h - (a - h)).
      m.offset[m.taps] = (2 * h - b) * m.paddedRow + (2 * h - a) * 3;
      m.weight[m.taps] = int32_t(c);
      const int32_t most = std::abs(m.weight[m.taps]) * 255;
      if (most > BlockLimit) fits = false;
      if (m.blocks == 0 || reach + most > BlockLimit) {
        m.blockTaps[m.blocks++] = 0;
        reach = 0;
      }
      reach += most;
      m.blockEnd[m.blocks - 1] = ++m.taps;
      ++m.blockTaps[m.blocks - 1];
    }
  if (!fits || m.taps == 0) m.blocks = 0;
  pairTerms(m);
  separate(cells, f->size, m);
  m.gain = f->gain / 100.0f;
  m.scaled = double(m.gain) != 1.0;
  return true;
}

// The return of one sum: the gain's product truncated toward zero, limited to 0..255.
inline uint8_t finish(int32_t sum, const Matrix& m) {
  if (!m.scaled) return uint8_t(std::clamp(sum, 0, 255));
  const float v = float(sum) * m.gain;
  const float c = v >= 255.0f ? 255.0f : v > 0.0f ? v : 0.0f;
  return uint8_t(int32_t(c));
}

// Bytes [from, to) of one output row from the padded rows starting at row.
void rowPlain(const uint8_t* row, uint8_t* out, int32_t from, int32_t to, const Matrix& m) {
  for (int32_t i = from; i < to; ++i) {
    int32_t sum = 0;
    for (int32_t t = 0; t < m.taps; ++t) sum += m.weight[t] * int32_t(row[m.offset[t] + i]);
    out[i] = finish(sum, m);
  }
}

#if defined(__x86_64__)
// Eight sums through the gain, as bytes in the low lanes of the result; the upper clamp keeps
// a NaN, which truncates to the least integer and packs to 0 like every value below 0.
__attribute__((target("avx2"))) inline __m256i finished8(__m256i sums, const Matrix& m) {
  if (!m.scaled) return sums;
  __m256 x = _mm256_mul_ps(_mm256_cvtepi32_ps(sums), _mm256_set1_ps(m.gain));
  return _mm256_cvttps_epi32(_mm256_min_ps(_mm256_set1_ps(255.0f), x));
}

// Sixteen sums of 32 bits (two vectors in order) to sixteen clamped bytes.
__attribute__((target("avx2"))) inline void store16(uint8_t* out, __m256i low, __m256i high, const Matrix& m) {
  __m256i words = _mm256_packs_epi32(finished8(low, m), finished8(high, m));  // lanes: l0 h0 | l1 h1
  words = _mm256_permute4x64_epi64(words, 0xd8);                            // l0 l1 h0 h1
  __m256i bytes = _mm256_packus_epi16(words, words);
  bytes = _mm256_permute4x64_epi64(bytes, 0x08);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(bytes));
}

// The low or high eight of sixteen 16-bit sums, in 32 bits.
__attribute__((target("avx2"))) inline __m256i widened(__m256i words, int half) {
  return _mm256_cvtepi16_epi32(half ? _mm256_extracti128_si256(words, 1) : _mm256_castsi256_si128(words));
}

// Sixteen sums of one block of terms, whose sum fits in 16 bits, for the bytes at i.
__attribute__((target("avx2"))) inline __m256i blockSums(const uint8_t* const* source, const __m256i* weight,
                                                          int32_t from, int32_t to, int32_t i) {
  __m256i sum = _mm256_setzero_si256();
  for (int32_t t = from; t < to; ++t) {
    __m256i v = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source[t] + i)));
    sum = _mm256_add_epi16(sum, _mm256_mullo_epi16(v, weight[t]));
  }
  return sum;
}

// Sixteen 16-bit sums, in 32 bits: the lanes' low four and high four of each 128-bit half.
__attribute__((target("avx2"))) inline __m256i lowWords(__m256i words) {
  return _mm256_srai_epi32(_mm256_unpacklo_epi16(words, words), 16);
}
__attribute__((target("avx2"))) inline __m256i highWords(__m256i words) {
  return _mm256_srai_epi32(_mm256_unpackhi_epi16(words, words), 16);
}

// The 16-bit sums of pairs [from, to) for the 32 bytes at i, in the order rowPairsAvx2 tells.
__attribute__((target("avx2"))) inline void pairSums(const uint8_t* const* first, const uint8_t* const* second,
                                                     const __m256i* weight, int32_t from, int32_t to, int32_t i,
                                                     __m256i& low, __m256i& high) {
  low = _mm256_setzero_si256();
  high = _mm256_setzero_si256();
  for (int32_t k = from; k < to; ++k) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first[k] + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(second[k] + i));
    low = _mm256_add_epi16(low, _mm256_maddubs_epi16(_mm256_unpacklo_epi8(a, b), weight[k]));
    high = _mm256_add_epi16(high, _mm256_maddubs_epi16(_mm256_unpackhi_epi8(a, b), weight[k]));
  }
}

// Thirty-two bytes at a time from the paired terms; returns the bytes done. The bytes of a
// pair's two sources are interleaved and each pair of products summed in one step, which
// leaves the sums of bytes 0-7 and 16-23 in one vector and 8-15 and 24-31 in the other, each
// half in order; the widening and the packing back stay within the halves, so the packs give
// the bytes in their order again.
__attribute__((target("avx2"))) int32_t rowPairsAvx2(const uint8_t* row, uint8_t* out, int32_t count, const Matrix& m) {
  __m256i weight[FilterCells * FilterCells];
  const uint8_t *first[FilterCells * FilterCells], *second[FilterCells * FilterCells];
  for (int32_t k = 0; k < m.pairs; ++k) {
    const int32_t t = m.pairFirst[k], u = m.pairSecond[k];
    const int32_t w2 = u < 0 ? 0 : m.weight[u];
    weight[k] = _mm256_set1_epi16(int16_t(uint16_t(uint8_t(int8_t(m.weight[t]))) | uint16_t(uint8_t(int8_t(w2)) << 8)));
    first[k] = row + m.offset[t];
    second[k] = u < 0 ? first[k] : row + m.offset[u];
  }
  int32_t i = 0;
  for (; i + 32 <= count; i += 32) {
    __m256i result;
    if (m.blocks == 1 && !m.scaled) {
      __m256i low, high;
      pairSums(first, second, weight, 0, m.pairs, i, low, high);
      result = _mm256_packus_epi16(low, high);
    } else {
      __m256i sums[4];
      if (m.blocks == 1) {
        __m256i low, high;
        pairSums(first, second, weight, 0, m.pairs, i, low, high);
        sums[0] = lowWords(low), sums[1] = highWords(low), sums[2] = lowWords(high), sums[3] = highWords(high);
      } else {
        for (__m256i& s : sums) s = _mm256_setzero_si256();
        for (int32_t k = 0; k < m.blocks; ++k) {
          __m256i low, high;
          pairSums(first, second, weight, k ? m.pairBlockEnd[k - 1] : 0, m.pairBlockEnd[k], i, low, high);
          sums[0] = _mm256_add_epi32(sums[0], lowWords(low));
          sums[1] = _mm256_add_epi32(sums[1], highWords(low));
          sums[2] = _mm256_add_epi32(sums[2], lowWords(high));
          sums[3] = _mm256_add_epi32(sums[3], highWords(high));
        }
      }
      result = _mm256_packus_epi16(_mm256_packs_epi32(finished8(sums[0], m), finished8(sums[1], m)),
                                   _mm256_packs_epi32(finished8(sums[2], m), finished8(sums[3], m)));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), result);
  }
  return i;
}

// Sixteen bytes at a time, two vectors of them a step, from byte i; returns the bytes done. The terms are
// summed in 16 bits a block at a time and the blocks' sums in 32 bits, or in 32 bits throughout
// where a cell is too large for a block.
__attribute__((target("avx2"))) int32_t rowAvx2(const uint8_t* row, uint8_t* out, int32_t i, int32_t count,
                                               const Matrix& m) {
  __m256i weight[FilterCells * FilterCells];
  const uint8_t* source[FilterCells * FilterCells];
  for (int32_t t = 0; t < m.taps; ++t) {
    weight[t] = m.blocks ? _mm256_set1_epi16(int16_t(m.weight[t])) : _mm256_set1_epi32(m.weight[t]);
    source[t] = row + m.offset[t];
  }
  if (m.blocks == 1) {
    for (; i + 32 <= count; i += 32) {
      __m256i a = _mm256_setzero_si256(), b = _mm256_setzero_si256();
      for (int32_t t = 0; t < m.taps; ++t) {
        __m256i va = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source[t] + i)));
        __m256i vb = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source[t] + i + 16)));
        a = _mm256_add_epi16(a, _mm256_mullo_epi16(va, weight[t]));
        b = _mm256_add_epi16(b, _mm256_mullo_epi16(vb, weight[t]));
      }
      store16(out + i, widened(a, 0), widened(a, 1), m);
      store16(out + i + 16, widened(b, 0), widened(b, 1), m);
    }
    for (; i + 16 <= count; i += 16) {
      __m256i a = blockSums(source, weight, 0, m.taps, i);
      store16(out + i, widened(a, 0), widened(a, 1), m);
    }
  } else if (m.blocks > 1) {
    for (; i + 16 <= count; i += 16) {
      __m256i low = _mm256_setzero_si256(), high = _mm256_setzero_si256();
      for (int32_t k = 0; k < m.blocks; ++k) {
        __m256i a = blockSums(source, weight, m.blockEnd[k] - m.blockTaps[k], m.blockEnd[k], i);
        low = _mm256_add_epi32(low, widened(a, 0));
        high = _mm256_add_epi32(high, widened(a, 1));
      }
      store16(out + i, low, high, m);
    }
  } else {
    for (; i + 16 <= count; i += 16) {
      __m256i low = _mm256_setzero_si256(), high = _mm256_setzero_si256();
      for (int32_t t = 0; t < m.taps; ++t) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source[t] + i));
        low = _mm256_add_epi32(low, _mm256_mullo_epi32(_mm256_cvtepu8_epi32(bytes), weight[t]));
        high = _mm256_add_epi32(high, _mm256_mullo_epi32(_mm256_cvtepu8_epi32(_mm_srli_si128(bytes, 8)), weight[t]));
      }
      store16(out + i, low, high, m);
    }
  }
  return i;
}
#endif

#if defined(__x86_64__)
// The first pass for the padded rows starting at row: the column's terms of every byte of the
// padded row, sixteen at a time.
__attribute__((target("avx2"))) void columnSums(const uint8_t* row, int16_t* sums, const Matrix& m) {
  const uint8_t* source[FilterCells];
  __m256i weight[FilterCells];
  for (int32_t k = 0; k < m.columnTaps; ++k) {
    source[k] = row + size_t(m.columnRow[k]) * size_t(m.paddedRow);
    weight[k] = _mm256_set1_epi16(int16_t(m.columnWeight[k]));
  }
  int32_t x = 0;
  for (; x + 16 <= m.paddedRow; x += 16) {
    __m256i sum = _mm256_setzero_si256();
    for (int32_t k = 0; k < m.columnTaps; ++k) {
      const __m256i v = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source[k] + x)));
      sum = _mm256_add_epi16(sum, _mm256_mullo_epi16(v, weight[k]));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + x), sum);
  }
  for (; x < m.paddedRow; ++x) {
    int32_t sum = 0;
    for (int32_t k = 0; k < m.columnTaps; ++k) sum += m.columnWeight[k] * int32_t(source[k][x]);
    sums[x] = int16_t(sum);
  }
}

// The second pass: the row's terms across the column sums, in pairs of 32-bit products,
// sixteen bytes at a time. A pair's products of sums 0-3 and 8-11 land in one vector, 4-7 and
// 12-15 in the other, and the pack of the two puts them back in order.
__attribute__((target("avx2"))) void rowOfSums(const int16_t* sums, uint8_t* out, const Matrix& m) {
  const int16_t *first[FilterCells], *second[FilterCells];
  __m256i weight[FilterCells];
  int32_t pairs = 0;
  for (int32_t j = 0; j < m.rowTaps; j += 2, ++pairs) {
    const bool two = j + 1 < m.rowTaps;
    first[pairs] = sums + m.rowOffset[j];
    second[pairs] = two ? sums + m.rowOffset[j + 1] : first[pairs];
    weight[pairs] = _mm256_set1_epi32(int32_t(uint32_t(uint16_t(int16_t(m.rowWeight[j]))) |
                                              uint32_t(uint16_t(int16_t(two ? m.rowWeight[j + 1] : 0))) << 16));
  }
  int32_t i = 0;
  for (; i + 16 <= m.rowBytes; i += 16) {
    __m256i low = _mm256_setzero_si256(), high = _mm256_setzero_si256();
    for (int32_t k = 0; k < pairs; ++k) {
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first[k] + i));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(second[k] + i));
      low = _mm256_add_epi32(low, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), weight[k]));
      high = _mm256_add_epi32(high, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), weight[k]));
    }
    const __m256i words = _mm256_packs_epi32(finished8(low, m), finished8(high, m));
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm256_castsi256_si128(bytes));
  }
  for (; i < m.rowBytes; ++i) {
    int32_t sum = 0;
    for (int32_t j = 0; j < m.rowTaps; ++j) sum += m.rowWeight[j] * int32_t(sums[m.rowOffset[j] + i]);
    out[i] = finish(sum, m);
  }
}
#endif

void filterRow(const uint8_t* row, uint8_t* out, const Matrix& m) {
  int32_t done = 0;
#if defined(__x86_64__)
  if (ProcessProcessorsHaveAvx2()) {
    if (m.pairs) done = rowPairsAvx2(row, out, m.rowBytes, m);
    done = rowAvx2(row, out, done, m.rowBytes, m);
  }
#endif
  rowPlain(row, out, done, m.rowBytes, m);
}

struct Band {
  const uint8_t* source;
  uint8_t* target;
  const Matrix* m;
  int32_t height;
  bool inPlace;
};

// Rows a worker's window pads ahead before it moves its last rows back to its start.
constexpr int32_t WindowAhead = 32;

// Each worker filters its rows of the target through a window of its own of source rows with
// a margin of h zero pixels on every side (rows above and below the frame all zero), so that a
// term whose source lies outside the frame adds 0, which is what the term it replaces (none)
// adds. Each source row is padded once, ahead of the result rows that overwrite it in place.
void BandFork(const Band* band) {
  int32_t first, rows;
  MpForkInfo(&first, &rows);
  const Matrix& m = *band->m;
  const int32_t h = m.margin / 3, span = 2 * h + 1, end = first + rows;
  const size_t stride = size_t(m.paddedRow);
  thread_local std::vector<uint8_t> window;
  if (window.size() < size_t(span + WindowAhead) * stride) window.resize(size_t(span + WindowAhead) * stride);
  auto pad = [&](int32_t r, uint8_t* row) {
    std::memset(row, 0, size_t(m.margin));
    const uint8_t* from = nullptr;
    if (r >= 0 && r < band->height)
      from = !band->inPlace || (r >= first && r < end) ? band->source + size_t(r) * size_t(m.rowBytes)
                                                       : EdgeRows.data() + size_t(EdgeAt[size_t(r)]) * size_t(m.rowBytes);
    if (from) std::memcpy(row + m.margin, from, size_t(m.rowBytes));
    else std::memset(row + m.margin, 0, size_t(m.rowBytes));
    std::memset(row + m.margin + m.rowBytes, 0, size_t(m.margin));
  };
#if defined(__x86_64__)
  thread_local std::vector<int16_t> sums;
  if (m.separable && sums.size() < stride) sums.resize(stride);
#endif
  int32_t base = first - h, filled = 0;  // window row 0 holds source row base
  for (int32_t y = first; y < end; ++y) {
    if (y + h - base >= span + WindowAhead) {
      const int32_t keep = filled - (y - h - base);
      std::memmove(window.data(), window.data() + size_t(y - h - base) * stride, size_t(keep) * stride);
      filled = keep;
      base = y - h;
    }
    for (; base + filled <= y + h; ++filled) pad(base + filled, window.data() + size_t(filled) * stride);
    const uint8_t* top = window.data() + size_t(y - h - base) * stride;
    uint8_t* out = band->target + size_t(y) * size_t(m.rowBytes);
#if defined(__x86_64__)
    if (m.separable) {
      columnSums(top, sums.data(), m);
      rowOfSums(sums.data(), out, m);
      continue;
    }
#endif
    filterRow(top, out, m);
  }
}

}  // namespace

bool FilterMatrixWhole(const uint8_t* source, uint8_t* target, const FilterStruct* f) {
  Matrix m;
  if (!FilterSizeValid(f->size) || !wholeCells(f, m)) return false;
  const int32_t h = f->size / 2, height = FrameHeight;
  const bool inPlace = source == target;
  if (inPlace) {
    // The rows within h of each boundary between two workers' shares.
    EdgeAt.assign(size_t(height), -1);
    int32_t saved = 0;
    for (int32_t at : MpForkOffsets(height))
      for (int32_t r = std::max(at - h, 0); at > 0 && r < std::min(at + h, height); ++r)
        if (EdgeAt[size_t(r)] < 0) EdgeAt[size_t(r)] = saved++;
    if (EdgeRows.size() < size_t(saved) * size_t(m.rowBytes)) EdgeRows.resize(size_t(saved) * size_t(m.rowBytes));
    for (int32_t r = 0; r < height; ++r)
      if (EdgeAt[size_t(r)] >= 0)
        std::memcpy(EdgeRows.data() + size_t(EdgeAt[size_t(r)]) * size_t(m.rowBytes),
                    source + size_t(r) * size_t(m.rowBytes), size_t(m.rowBytes));
  }
  const Band band{source, target, &m, height, inPlace};
  MpForkVar(BandFork, height, 1, static_cast<const Band*>(&band));
  return true;
}
