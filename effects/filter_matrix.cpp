// The matrix filter of whole cells. With every cell a whole number of moderate size, each term
// the accumulation buffer would take (the byte times the cell, truncated) is the exact product,
// and no sum comes near the ends of the accumulator's range: the sum of the terms is then one
// integer whatever the order, and can be formed on the vector units a row at a time. The gain
// and the clamp of the return follow in single precision as the accumulation buffer does them.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "effects/filter.h"
#include "imgproc/mp.h"
#include "zevezazave/frameGeometry.h"

namespace {

// 255 x 65536 is still exact in single precision, and 121 such terms stay inside 32 bits.
constexpr float LargestCell = 65536.0f;
// The most a block of terms summed in 16 bits may reach either way.
constexpr int32_t BlockLimit = 32767;

// The picture with a margin of h zero pixels on every side, so that a term whose source lies
// outside the frame adds 0, which is what the term it replaces (none) adds.
std::vector<uint8_t> Padded;

struct Matrix {
  int32_t taps = 0;
  int32_t offset[FilterCells * FilterCells];  // from an output row's padded row to each source byte
  int32_t weight[FilterCells * FilterCells];
  // Runs of terms whose sums fit in 16 bits, the terms in order: block k ends before term
  // blockEnd[k] and holds blockTaps[k] of them. None when a cell is too large for a block.
  int32_t blocks = 0;
  int32_t blockEnd[FilterCells * FilterCells], blockTaps[FilterCells * FilterCells];
  bool scaled = false;  // the gain is not exactly 1
  float gain = 1.0f;
  int32_t margin = 0, paddedRow = 0, rowBytes = 0;  // in bytes
};

// The terms of a matrix of whole cells; false for any other.
bool wholeCells(const FilterStruct* f, Matrix& m) {
  const int32_t h = f->size / 2;
  m.margin = h * 3;
  m.rowBytes = int32_t(FrameWidth) * 3;
  m.paddedRow = m.rowBytes + 2 * m.margin;
  int32_t reach = 0;  // of the block being formed
  bool fits = true;
  for (int32_t b = 0; b < f->size; ++b)
    for (int32_t a = 0; a < f->size; ++a) {
      const float c = f->matrix[5 + a - h][5 + b - h];
      if (c == 0.0f) continue;
      if (!(std::fabs(c) <= LargestCell) || std::trunc(c) != c) return false;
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

// Sixteen bytes at a time, two vectors of them a step; returns the bytes done. The terms are
// summed in 16 bits a block at a time and the blocks' sums in 32 bits, or in 32 bits throughout
// where a cell is too large for a block.
__attribute__((target("avx2"))) int32_t rowAvx2(const uint8_t* row, uint8_t* out, int32_t count, const Matrix& m) {
  __m256i weight[FilterCells * FilterCells];
  const uint8_t* source[FilterCells * FilterCells];
  for (int32_t t = 0; t < m.taps; ++t) {
    weight[t] = m.blocks ? _mm256_set1_epi16(int16_t(m.weight[t])) : _mm256_set1_epi32(m.weight[t]);
    source[t] = row + m.offset[t];
  }
  int32_t i = 0;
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

void filterRow(const uint8_t* row, uint8_t* out, const Matrix& m) {
  int32_t done = 0;
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) done = rowAvx2(row, out, m.rowBytes, m);
#endif
  rowPlain(row, out, done, m.rowBytes, m);
}

// Each worker copies its rows into the padded picture, with their side margins.
void PadFork(const uint8_t* source, const Matrix* m) {
  int32_t first, rows;
  MpForkInfo(&first, &rows);
  const int32_t h = m->margin / 3;
  for (int32_t y = first; y < first + rows; ++y) {
    uint8_t* row = Padded.data() + size_t(y + h) * size_t(m->paddedRow);
    std::memset(row, 0, size_t(m->margin));
    std::memcpy(row + m->margin, source + size_t(y) * size_t(m->rowBytes), size_t(m->rowBytes));
    std::memset(row + m->margin + m->rowBytes, 0, size_t(m->margin));
  }
}

// Each worker filters its rows of the target from the padded picture.
void RowsFork(uint8_t* target, const Matrix* m) {
  int32_t first, rows;
  MpForkInfo(&first, &rows);
  for (int32_t y = first; y < first + rows; ++y)
    filterRow(Padded.data() + size_t(y) * size_t(m->paddedRow), target + size_t(y) * size_t(m->rowBytes), *m);
}

}  // namespace

bool FilterMatrixWhole(const uint8_t* source, uint8_t* target, const FilterStruct* f) {
  Matrix m;
  if (!FilterSizeValid(f->size) || !wholeCells(f, m)) return false;
  const int32_t h = f->size / 2, height = FrameHeight;
  const size_t bytes = size_t(height + 2 * h) * size_t(m.paddedRow);
  if (Padded.size() < bytes) Padded.resize(bytes);
  std::memset(Padded.data(), 0, size_t(h) * size_t(m.paddedRow));
  std::memset(Padded.data() + size_t(height + h) * size_t(m.paddedRow), 0, size_t(h) * size_t(m.paddedRow));
  MpForkVar(PadFork, height, 2, source, static_cast<const Matrix*>(&m));
  MpForkVar(RowsFork, height, 2, target, static_cast<const Matrix*>(&m));
  return true;
}
