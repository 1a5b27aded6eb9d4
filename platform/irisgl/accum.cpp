// The accumulation buffer, kept by the layer in floating point (units of one colour step)
// over the whole screen. Operations work on the current window's screen mask: accumulate
// reads the read source, return writes the draw planes through the write mask (no blending
// and no logic operation), rounding to the nearest step and clamping to 0..255.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/irisgl/glapi.h"
#include "platform/irisgl/internal.h"

using namespace irisgl::detail;

namespace {

std::vector<float> acc;  // RGBA per screen pixel
int accWidth = 0, accHeight = 0;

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
  int rw = sb[2] - sb[0] + 1, rh = sb[3] - sb[1] + 1;
  std::vector<uint32_t> px(size_t(rw) * size_t(rh));
  auto cell = [&](int r, int c) {
    return acc.data() + (size_t(sb[1] + r) * size_t(s.width) + size_t(sb[0] + c)) * 4;
  };
  switch (op) {
    case AC_CLEAR:
    case AC_ADD:
    case AC_MULT:
      for (int r = 0; r < rh; ++r)
        for (int c = 0; c < rw; ++c) {
          float* a = cell(r, c);
          for (int k = 0; k < 4; ++k)
            a[k] = op == AC_CLEAR ? value * 255 : op == AC_ADD ? a[k] + value * 255 : a[k] * value;
        }
      break;
    case AC_ACCUMULATE:
    case AC_CLEAR_ACCUMULATE:
      readPacked(readPlaneOf(*w), sb[0], sb[1], rw, rh, px.data());
      for (int r = 0; r < rh; ++r)
        for (int c = 0; c < rw; ++c) {
          float* a = cell(r, c);
          uint32_t v = px[size_t(r) * size_t(rw) + size_t(c)];
          for (int k = 0; k < 4; ++k) {
            float add = value * float((v >> (8 * k)) & 0xff);
            a[k] = op == AC_ACCUMULATE ? a[k] + add : add;
          }
        }
      break;
    case AC_RETURN: {
      for (int r = 0; r < rh; ++r)
        for (int c = 0; c < rw; ++c) {
          const float* a = cell(r, c);
          uint32_t v = 0;
          for (int k = 0; k < 4; ++k)
            v |= uint32_t(std::clamp(std::floor(a[k] * value + 0.5f), 0.0f, 255.0f)) << (8 * k);
          px[size_t(r) * size_t(rw) + size_t(c)] = v;
        }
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
