// The accumulation buffer, kept by the layer in floating point (units of one colour step)
// over the whole screen. Operations work on the current window's screen mask: accumulate
// reads the read source, return writes the draw planes through the write mask (no blending
// and no logic operation), rounding to the nearest step and clamping to 0..255.
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include "platform/irisgl/glapi.h"
#include "platform/irisgl/internal.h"
#include "platform/process/avx2.h"

using namespace irisgl::detail;

namespace {

std::vector<float> acc;  // RGBA per screen pixel
int accWidth = 0, accHeight = 0;

// While the cells of one rectangle hold whole steps only, as after a clear to 0 and
// accumulations of weight 1, they are kept as 16-bit sums in place of the cells: each such
// sum is exact in single precision, so the cells' values are the same, at half the memory
// traffic. Only the part accumulated into has sums; the rest of the rectangle is 0. Clears
// to 0, and accumulations of weight 1 and returns within that part, work on the sums; any
// other operation, or one reaching outside, writes them back first.
struct WholeSteps {
  bool on = false, stored = false;  // stored: the part has sums, else it is empty
  int box[4] = {}, part[4] = {};
  int count = 0;  // the most accumulations into a sum; at most 256 keep them within 16 bits
  std::vector<uint16_t> sums;  // the part's cells, row after row
  static bool inside(const int sb[4], const int b[4]) {
    return sb[0] >= b[0] && sb[1] >= b[1] && sb[2] <= b[2] && sb[3] <= b[3];
  }
  bool holds(const int sb[4]) const { return on && inside(sb, box); }
  bool stores(const int sb[4]) const { return on && stored && inside(sb, part); }
  // The sums of row r of a rectangle within the part.
  uint16_t* row(const int sb[4], int r) {
    const size_t width = size_t(part[2] - part[0] + 1);
    return sums.data() + (size_t(sb[1] - part[1] + r) * width + size_t(sb[0] - part[0])) * 4;
  }
} whole;

typedef float Four __attribute__((vector_size(16)));
typedef int32_t FourInts __attribute__((vector_size(16)));
typedef uint16_t FourShorts __attribute__((vector_size(8)));
typedef uint8_t FourBytes __attribute__((vector_size(4)));

// Row loops over `count` components, four at a time in vector types (the compiler leaves
// such loops scalar at this optimisation level); each component gets the same single-precision
// operations as one at a time.
#if defined(__x86_64__)
// The leading components of a row, eight at a time in 256-bit vectors; the same operations
// (a product, then a sum) without fusing them. Returns the components done.
template <bool keep>
__attribute__((target("avx2"))) size_t accumulateRowAvx2(float* __restrict a, const uint8_t* __restrict b,
                                                         size_t count, float value) {
  const __m256 scale = _mm256_set1_ps(value);
  size_t k = 0;
  for (; k + 8 <= count; k += 8) {
    const __m256i bytes = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + k)));
    __m256 v = _mm256_mul_ps(_mm256_cvtepi32_ps(bytes), scale);
    if constexpr (keep) v = _mm256_add_ps(_mm256_loadu_ps(a + k), v);
    _mm256_storeu_ps(a + k, v);
  }
  return k;
}
#endif

template <bool keep>
void accumulateRow(float* __restrict a, const uint8_t* __restrict b, size_t count, float value) {
  size_t k = 0;
#if defined(__x86_64__)
  if (ProcessProcessorsHaveAvx2()) k = accumulateRowAvx2<keep>(a, b, count, value);
#endif
  for (; k + 4 <= count; k += 4) {
    FourBytes bytes;
    std::memcpy(&bytes, b + k, sizeof bytes);
    Four v = __builtin_convertvector(bytes, Four) * value;
    if constexpr (keep) {
      Four old;
      std::memcpy(&old, a + k, sizeof old);
      v = old + v;
    }
    std::memcpy(a + k, &v, sizeof v);
  }
  for (; k < count; ++k) {
    if constexpr (keep) a[k] = a[k] + value * float(b[k]);
    else a[k] = value * float(b[k]);
  }
}

void addRow(float* __restrict a, size_t count, float value, bool multiply) {
  size_t k = 0;
  for (; k + 4 <= count; k += 4) {
    Four v;
    std::memcpy(&v, a + k, sizeof v);
    v = multiply ? v * value : v + value;
    std::memcpy(a + k, &v, sizeof v);
  }
  for (; k < count; ++k) a[k] = multiply ? a[k] * value : a[k] + value;
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void fillRowAvx2(float* a, size_t count, float value) {
  const __m256 v = _mm256_set1_ps(value);
  size_t k = 0;
  for (; k + 8 <= count; k += 8) _mm256_storeu_ps(a + k, v);
  std::fill_n(a + k, count - k, value);
}

__attribute__((target("avx2"))) inline __m256 eight(const float* p) { return _mm256_loadu_ps(p); }
__attribute__((target("avx2"))) inline __m256 eight(const uint16_t* p) {
  return _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
}

// The leading components of a row returned 32 at a time in 256-bit vectors, with the
// operations of the loop of four below. Returns the components done.
template <class Cell>
__attribute__((target("avx2"))) size_t returnRowAvx2(const Cell* __restrict a, uint8_t* __restrict b,
                                                     size_t count, float value) {
  const __m256 scale = _mm256_set1_ps(value), half = _mm256_set1_ps(0.5f);
  const __m256 low = _mm256_setzero_ps(), high = _mm256_set1_ps(255.0f);
  // Packing works within 128-bit lanes: the dwords of four bytes each come out in the order
  // 0, 2, 4, 6, 1, 3, 5, 7 of the components' groups of four.
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  const auto steps = [&](const Cell* p) __attribute__((target("avx2"))) {
    __m256 v = _mm256_add_ps(_mm256_mul_ps(eight(p), scale), half);
    v = _mm256_min_ps(_mm256_max_ps(v, low), high);
    return _mm256_cvttps_epi32(v);
  };
  size_t k = 0;
  for (; k + 32 <= count; k += 32) {
    const __m256i p01 = _mm256_packus_epi32(steps(a + k), steps(a + k + 8));
    const __m256i p23 = _mm256_packus_epi32(steps(a + k + 16), steps(a + k + 24));
    const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(p01, p23), order);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(b + k), bytes);
  }
  return k;
}
#endif

void fillRow(float* a, size_t count, float value) {
#if defined(__x86_64__)
  if (ProcessProcessorsHaveAvx2()) return fillRowAvx2(a, count, value);
#endif
  std::fill_n(a, count, value);
}

// Rounded to the nearest step and clamped: within 0..255 the floor is the truncation. Four
// components at a time in vector types (the compiler keeps a loop of float comparisons
// scalar, since they may trap). The cells are floats, or whole steps as 16-bit sums.
template <class Cell>
void returnRow(const Cell* __restrict a, uint8_t* __restrict b, size_t count, float value) {
  size_t k = 0;
#if defined(__x86_64__)
  if (ProcessProcessorsHaveAvx2()) k = returnRowAvx2(a, b, count, value);
#endif
  for (; k + 4 <= count; k += 4) {
    Four v;
    if constexpr (std::is_same_v<Cell, float>) {
      std::memcpy(&v, a + k, sizeof v);
    } else {
      FourShorts shorts;
      std::memcpy(&shorts, a + k, sizeof shorts);
      v = __builtin_convertvector(shorts, Four);
    }
    v = v * value + 0.5f;
    v = v > 0.0f ? v : 0.0f;
    v = v < 255.0f ? v : 255.0f;
    const FourBytes o = __builtin_convertvector(__builtin_convertvector(v, FourInts), FourBytes);
    std::memcpy(b + k, &o, sizeof o);
  }
  for (; k < count; ++k)
    b[k] = uint8_t(int32_t(std::clamp(float(a[k]) * value + 0.5f, 0.0f, 255.0f)));
}

#if defined(__x86_64__)
template <bool keep>
__attribute__((target("avx2"))) size_t sumRowAvx2(uint16_t* __restrict s, const uint8_t* __restrict b, size_t count) {
  size_t k = 0;
  for (; k + 16 <= count; k += 16) {
    __m256i v = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k)));
    if constexpr (keep) v = _mm256_add_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + k)), v);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(s + k), v);
  }
  return k;
}
#endif

// Bytes added to the sums of whole steps, or put in them when they are not kept.
template <bool keep>
void sumRow(uint16_t* __restrict s, const uint8_t* __restrict b, size_t count) {
  size_t k = 0;
#if defined(__x86_64__)
  if (ProcessProcessorsHaveAvx2()) k = sumRowAvx2<keep>(s, b, count);
#endif
  for (; k < count; ++k) s[k] = keep ? uint16_t(s[k] + b[k]) : b[k];
}

// The cells of the screen's accumulation buffer starting at (x, y).
float* cellsAt(int x, int y) { return acc.data() + (size_t(y) * size_t(accWidth) + size_t(x)) * 4; }

// The rectangle of whole steps written back to its cells.
void settleWholeSteps() {
  if (!whole.on) return;
  whole.on = false;
  const int* b = whole.box;
  for (int r = b[1]; r <= b[3]; ++r) fillRow(cellsAt(b[0], r), size_t(b[2] - b[0] + 1) * 4, 0.0f);
  if (!whole.stored) return;
  const int* p = whole.part;
  const size_t cells = size_t(p[2] - p[0] + 1) * 4;
  for (int r = 0; r <= p[3] - p[1]; ++r) {
    float* a = cellsAt(p[0], p[1] + r);
    const uint16_t* s = whole.sums.data() + size_t(r) * cells;
    for (size_t k = 0; k < cells; ++k) a[k] = float(s[k]);
  }
}

// A rectangle of whole steps, all 0.
void startWholeSteps(const int sb[4]) {
  settleWholeSteps();
  whole.on = true;
  whole.stored = false;
  std::copy(sb, sb + 4, whole.box);
}

// Sums taking the place of a part of the rectangle; the caller fills them.
void storeWholeSteps(const int sb[4], size_t cells) {
  whole.stored = true;
  std::copy(sb, sb + 4, whole.part);
  whole.count = 0;
  whole.sums.resize(cells);
}

}  // namespace

void acbuf(int32_t op, float value) {
  IRISGL_LOG("acbuf", double(op), double(value));
  Window* w = current();
  if (!w || !screenOpen() || pickHook) return;
  Screen& s = screen();
  if (accWidth != s.width || accHeight != s.height) {
    acc.assign(size_t(s.width) * size_t(s.height) * 4, 0.0f);
    accWidth = s.width;
    accHeight = s.height;
    whole.on = false;
  }
  int sb[4];
  if (!scissorBox(*w, sb)) return;
  const int rw = sb[2] - sb[0] + 1, rh = sb[3] - sb[1] + 1;
  const size_t n = size_t(rw) * size_t(rh);
  // Cells of row r (rw pixels of four components each, contiguous).
  auto row = [&](int r) { return cellsAt(sb[0], sb[1] + r); };
  const bool within = whole.holds(sb), stored = whole.stores(sb);
  // Pixels of the rectangle as they are read or returned, kept from call to call.
  static std::vector<uint32_t> px;
  switch (op) {
    case AC_CLEAR: {
      const float v = value * 255;
      if (v == 0.0f && !std::signbit(v)) {
        if (!within) {
          startWholeSteps(sb);
        } else if (whole.stored && WholeSteps::inside(whole.part, sb)) {
          whole.stored = false;
        } else if (whole.stored) {
          // The sums within the cleared rows and columns.
          const int* p = whole.part;
          const int cut[4] = {std::max(sb[0], p[0]), std::max(sb[1], p[1]), std::min(sb[2], p[2]),
                              std::min(sb[3], p[3])};
          if (cut[0] <= cut[2] && cut[1] <= cut[3])
            for (int r = 0; r <= cut[3] - cut[1]; ++r)
              std::memset(whole.row(cut, r), 0, size_t(cut[2] - cut[0] + 1) * 4 * sizeof(uint16_t));
        }
        break;
      }
      settleWholeSteps();
      for (int r = 0; r < rh; ++r) fillRow(row(r), size_t(rw) * 4, v);
      break;
    }
    case AC_ADD:
      settleWholeSteps();
      for (int r = 0; r < rh; ++r) addRow(row(r), size_t(rw) * 4, value * 255, false);
      break;
    case AC_MULT:
      settleWholeSteps();
      for (int r = 0; r < rh; ++r) addRow(row(r), size_t(rw) * 4, value, true);
      break;
    case AC_ACCUMULATE:
    case AC_CLEAR_ACCUMULATE: {
      const bool keep = op == AC_ACCUMULATE;
      // Sums are added to within the part that has them, put in a rectangle of whole steps
      // that has none, or put in a new rectangle by a clearing accumulation.
      const bool fresh = within && !whole.stored;
      const bool sums = value == 1.0f && (fresh || (stored && (!keep || whole.count < 256)) || !keep);
      if (sums && !fresh && !stored) startWholeSteps(sb);
      if (sums && !stored) storeWholeSteps(sb, n * 4);
      if (!sums) settleWholeSteps();
      const bool add = keep && stored;
      // The pixels are read in bands of rows that stay in the cache while they are added.
      constexpr int band = 16;
      if (px.size() < size_t(rw) * size_t(band)) px.resize(size_t(rw) * size_t(band));
      for (int r0 = 0; r0 < rh; r0 += band) {
        const int rows = std::min(band, rh - r0);
        readPacked(readPlaneOf(*w), sb[0], sb[1] + r0, rw, rows, px.data());
        for (int r = r0; r < r0 + rows; ++r) {
          // Bytes R, G, B, A of each packed pixel lie in the order of the cells' components.
          const auto* b = reinterpret_cast<const uint8_t*>(px.data() + size_t(r - r0) * size_t(rw));
          if (sums) (add ? sumRow<true> : sumRow<false>)(whole.row(sb, r), b, size_t(rw) * 4);
          else (keep ? accumulateRow<true> : accumulateRow<false>)(row(r), b, size_t(rw) * 4, value);
        }
      }
      if (sums) whole.count = add ? whole.count + 1 : std::max(whole.count, 1);
      break;
    }
    case AC_RETURN: {
      if (px.size() < n) px.resize(n);
      if (!stored) settleWholeSteps();
      for (int r = 0; r < rh; ++r) {
        auto* b = reinterpret_cast<uint8_t*>(px.data() + size_t(r) * size_t(rw));
        if (stored) returnRow(whole.row(sb, r), b, size_t(rw) * 4, value);
        else returnRow(row(r), b, size_t(rw) * 4, value);
      }
      if (writeDirect(sb[0], sb[1], rw, rh, GL_UNSIGNED_BYTE, px.data(), rw, true)) break;
      drawGuarded(
          [&] {
            const GlApi& g = gl();
            g.glWindowPos2i(sb[0], sb[1]);
            g.glDrawPixels(rw, rh, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
          },
          DrawKind::Clear, true, sb);
      break;
    }
    default:
      break;
  }
}
