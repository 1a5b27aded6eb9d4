// The automatic matte and the bounding box of a matte. The matte is the sum the graphics
// hardware formed in its accumulation buffer (weights times ten, the sum times 0.1, each return
// rounded to the nearest step and limited to 0..255), computed on the processors.
#include <cmath>
#include <cstddef>

#include "zevezazave/frameGeometry.h"
#include "imgproc/ip.h"
#include "imgproc/ip_colour.h"
#include "imgproc/mp.h"

namespace {

inline float returned(float a) { return std::fmin(std::fmax(std::floor(a + 0.5f), 0.0f), 255.0f); }

struct MatteParameters {
  float low, stretch, gain;
  bool threshold;  // high equal to low
};

void autoMatteFork(const uint8_t* source, uint8_t* destination, const MatteParameters* m) {
  int32_t offset, count;
  MpForkInfo(&offset, &count);
  const uint8_t* s = source + size_t(offset) * 3;
  uint8_t* d = destination + size_t(offset) * 3;
  const float white = returned(255.0f * m->gain);
  for (int32_t i = 0; i < count; ++i, s += 3, d += 3) {
    float a = 1.14f * float(s[0]);
    a += 5.87f * float(s[1]);
    a += 2.99f * float(s[2]);
    const float y = returned(a * 0.1f);
    float v;
    if (m->threshold) {
      v = y > m->low ? white : 0.0f;
    } else {
      a = y * 1.0f;
      a += -m->low;
      a *= m->stretch;
      a *= m->gain;
      v = returned(a * 1.0f);
    }
    d[0] = d[1] = d[2] = uint8_t(v);
  }
}

}  // namespace

// High equal to low would divide by zero: it is taken as a hard threshold at low.
void AutoMatte(const void* source, void* destination, float low, float high, float gain) {
  if (FramePixelSize <= 0) return;
  MatteParameters m{low, 0.0f, float(double(gain) / 100), high == low};
  if (!m.threshold) m.stretch = float(255 / (double(high) - double(low)));
  MpForkVar(autoMatteFork, FramePixelSize, 3, static_cast<const uint8_t*>(source), static_cast<uint8_t*>(destination),
            static_cast<const MatteParameters*>(&m));
}

int32_t MatteEdgeDetect(const void* matte, int16_t* left, int16_t* right, int16_t* bottom, int16_t* top) {
  const auto* p = static_cast<const uint8_t*>(matte);
  const int32_t w = FrameWidth, h = FrameHeight;
  auto set = [&](int32_t x, int32_t y) { return p[(size_t(y) * size_t(w) + size_t(x)) * 3] != 0; };
  *left = 0;
  *right = int16_t(w - 1);
  *bottom = 0;
  *top = int16_t(h - 1);
  int32_t y0 = 0;
  for (; y0 < h; ++y0) {
    int32_t x = 0;
    while (x < w && !set(x, y0)) ++x;
    if (x < w) break;
  }
  if (y0 >= h) {
    *bottom = int16_t(h);
    return 0;
  }
  *bottom = int16_t(y0);
  int32_t y1 = h - 1;
  for (;; --y1) {
    int32_t x = w - 1;
    while (x >= 0 && !set(x, y1)) --x;
    if (x >= 0) break;
  }
  *top = int16_t(y1);
  // The rows outside bottom..top hold nothing, so the column scans keep to them.
  int32_t x0 = 0;
  for (;; ++x0) {
    int32_t y = y0;
    while (y <= y1 && !set(x0, y)) ++y;
    if (y <= y1) break;
  }
  *left = int16_t(x0);
  int32_t x1 = w - 1;
  for (;; --x1) {
    int32_t y = y0;
    while (y <= y1 && !set(x1, y)) ++y;
    if (y <= y1) break;
  }
  *right = int16_t(x1);
  return 1;
}
