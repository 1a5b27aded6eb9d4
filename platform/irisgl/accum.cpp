// The accumulation buffer, kept by the layer in floating point (units of one colour step)
// over the whole screen. Operations work on the current window's screen mask: accumulate
// reads the read source, return writes the draw planes through the write mask (no blending
// and no logic operation), rounding to the nearest step and clamping to 0..255.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/irisgl/glapi.h"
#include "platform/irisgl/internal.h"

using namespace irisgl::detail;

namespace {

std::vector<float> acc;  // RGBA per screen pixel
int accWidth = 0, accHeight = 0;

typedef float Four __attribute__((vector_size(16)));
typedef int32_t FourInts __attribute__((vector_size(16)));
typedef uint8_t FourBytes __attribute__((vector_size(4)));

// Row loops over `count` components, four at a time in vector types (the compiler leaves
// such loops scalar at this optimisation level); each component gets the same single-precision
// operations as one at a time.
template <bool keep>
void accumulateRow(float* __restrict a, const uint8_t* __restrict b, size_t count, float value) {
  size_t k = 0;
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

// Rounded to the nearest step and clamped: within 0..255 the floor is the truncation. Four
// components at a time in vector types (the compiler keeps a loop of float comparisons
// scalar, since they may trap).
void returnRow(const float* __restrict a, uint8_t* __restrict b, size_t count, float value) {
  size_t k = 0;
  for (; k + 4 <= count; k += 4) {
    Four v;
    std::memcpy(&v, a + k, sizeof v);
    v = v * value + 0.5f;
    v = v > 0.0f ? v : 0.0f;
    v = v < 255.0f ? v : 255.0f;
    const FourBytes o = __builtin_convertvector(__builtin_convertvector(v, FourInts), FourBytes);
    std::memcpy(b + k, &o, sizeof o);
  }
  for (; k < count; ++k)
    b[k] = uint8_t(int32_t(std::clamp(a[k] * value + 0.5f, 0.0f, 255.0f)));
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
  }
  int sb[4];
  if (!scissorBox(*w, sb)) return;
  const int rw = sb[2] - sb[0] + 1, rh = sb[3] - sb[1] + 1;
  const size_t n = size_t(rw) * size_t(rh);
  // Cells of row r (rw pixels of four components each, contiguous).
  auto row = [&](int r) { return acc.data() + (size_t(sb[1] + r) * size_t(s.width) + size_t(sb[0])) * 4; };
  // Pixels of the rectangle as they are read or returned, kept from call to call.
  static std::vector<uint32_t> px;
  switch (op) {
    case AC_CLEAR: {
      const float v = value * 255;
      for (int r = 0; r < rh; ++r) std::fill_n(row(r), size_t(rw) * 4, v);
      break;
    }
    case AC_ADD:
      for (int r = 0; r < rh; ++r) addRow(row(r), size_t(rw) * 4, value * 255, false);
      break;
    case AC_MULT:
      for (int r = 0; r < rh; ++r) addRow(row(r), size_t(rw) * 4, value, true);
      break;
    case AC_ACCUMULATE:
    case AC_CLEAR_ACCUMULATE: {
      if (px.size() < n) px.resize(n);
      readPacked(readPlaneOf(*w), sb[0], sb[1], rw, rh, px.data());
      const bool keep = op == AC_ACCUMULATE;
      for (int r = 0; r < rh; ++r) {
        float* a = row(r);
        const auto* b = reinterpret_cast<const uint8_t*>(px.data() + size_t(r) * size_t(rw));
        // Bytes R, G, B, A of each packed pixel lie in the order of the cells' components.
        (keep ? accumulateRow<true> : accumulateRow<false>)(a, b, size_t(rw) * 4, value);
      }
      break;
    }
    case AC_RETURN: {
      if (px.size() < n) px.resize(n);
      for (int r = 0; r < rh; ++r) {
        const float* a = row(r);
        auto* b = reinterpret_cast<uint8_t*>(px.data() + size_t(r) * size_t(rw));
        returnRow(a, b, size_t(rw) * 4, value);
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
