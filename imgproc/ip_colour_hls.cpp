// Table-driven HLS conversions of whole buffers and single pixels, with a hue scale of their
// own (red at 42, 256 steps a turn) and a hue shift on the way back; and the floating-point
// screen forms on the hue scale of RgbToHls. Every table is built on first use in the caller,
// before any fork.
#include <cmath>
#include <cstddef>

#include "zevezazave/frameGeometry.h"
#include "imgproc/ip.h"
#include "imgproc/ip_colour.h"
#include "imgproc/ip_screen.h"
#include "imgproc/mp.h"

// Converts 24-bit pixels between RGB and HLS, in both directions. The table-driven path has an
// entry point for whole buffers and one for single pixels; each builds the tables it needs, and
// the buffer form then publishes its pointers in globals, because the forked functions take no
// arguments and read everything from there. The screen path shares those pointers but puts its
// hues on a different scale, so hues from one path must not be fed to the other.
uint8_t IP_SatLut[2][256][512];
uint8_t IP_HueLut[256][256];
float IP_HlsLevel[256];
uint8_t IP_HlsM1[256][256], IP_HlsM2[256][256];
uint8_t IP_HlsRise[256][256], IP_HlsFall[256][256];
uint8_t IP_HlsAdd[256][256];

const uint8_t* SourceHLS = nullptr;
uint8_t* DestinationHLS = nullptr;
// In degrees; set before the fork, and each worker turns it into table steps once for its share.
int32_t IP_HlsHueShift = 0;

namespace {

bool SatLutBuilt = false, HueLutBuilt = false, BackTablesBuilt = false;

// Truncates rather than rounds; the lower clamp catches an m1 that float error leaves just under
// 0.
uint8_t levelByte(float x) { return x < 0 ? 0 : x >= 255 ? 255 : uint8_t(x); }

void makeBackTables() {
  if (BackTablesBuilt) return;
  for (int i = 0; i < 256; ++i) IP_HlsLevel[i] = float(i / 255.0);
  for (int l = 0; l < 256; ++l)
    for (int s = 0; s < 256; ++s) {
      // Both halves keep m2 within 0..255. For l = 125, s = 153 it is 125 * 408 / 255 = 200, and
      // m1 is 250 - 200 = 50.
      const float m2 = l < 128 ? float(double(IP_HlsLevel[l]) * (255 + s))
                               : float(l + s) - IP_HlsLevel[l] * float(s);
      const float m1 = float(2 * l) - m2;
      IP_HlsM1[l][s] = levelByte(m1);
      IP_HlsM2[l][s] = levelByte(m2);
    }
  // Rising edges are read below step 43, falling edges from 128 to 170; the rest stays 0.
  for (int d = 0; d < 256; ++d)
    for (int x = 0; x < 256; ++x) {
      // Position in sixths of a turn, so an edge one sixth wide spans about 42.5 steps.
      const float q = float(x * 6 / 255.0);
      IP_HlsRise[d][x] = x < 43 ? uint8_t(float(d) * q) : 0;
      // At x = 170, q is 4 and the edge has reached 0; further on the factor would be negative.
      IP_HlsFall[d][x] = x >= 128 && x <= 170 ? uint8_t(d * (4 - double(q))) : 0;
      // The cast wraps the sum at 256, which is one full turn of hue.
      IP_HlsAdd[d][x] = uint8_t(d + x);
    }
  BackTablesBuilt = true;
}

struct Hls {
  uint8_t h, l, s;
};

// The largest channel picks the centre (red 42, green 128, blue 213) and the table gives an offset
// of at most 42, so h stays within 0..255. For 200, 100, 50 the hue is 42 + 14 = 56, sum is 250, l
// is 125 and s is 255 * 150 / 250 = 153. A grey falls to the last branch and gets hue 213 with
// saturation 0.
inline Hls toHls(int r, int g, int b) {
  int mx, mn, h;
  if (g < r) {
    if (b < r) {
      if (b < g) mx = r, mn = b, h = 42 + IP_HueLut[r - b][g - b];
      else mx = r, mn = g, h = 42 - IP_HueLut[r - g][b - g];
    } else {
      mx = b, mn = g, h = 213 + IP_HueLut[b - g][r - g];
    }
  } else if (b < g) {
    if (r < b) mx = g, mn = r, h = 128 + IP_HueLut[g - r][b - r];
    else mx = g, mn = b, h = 128 - IP_HueLut[g - b][r - b];
  } else {
    mx = b, mn = r, h = 213 - IP_HueLut[b - r][g - r];
  }
  const int sum = mx + mn, d = mx - mn;
  return {uint8_t(h), uint8_t(sum >> 1), IP_SatLut[sum <= 255 ? 0 : 1][d][sum]};
}

// The hue shift in degrees as steps of the table hue scale, 0..255.
int shiftSteps(int32_t shift) {
  // A shift of 0 becomes 300 degrees, or 212 steps, which carries red from 42 to 254, next to the
  // 0 that toRgb expects.
  int64_t v = int64_t(shift) - 60;
  if (v < 0) v += 360;
  else if (v >= 361) v -= 360;
  const auto u = int64_t(double(v) * 255 / 360);
  // The double modulo keeps the result usable as a table index even when one added turn leaves v
  // negative.
  return int(((u % 256) + 256) % 256);
}

struct Rgb {
  uint8_t r, g, b;
};

inline Rgb toRgb(int hue, int l, int s, int steps) {
  // Without saturation the hue has no effect, so l is returned exactly, free of table truncation.
  if (s == 0 || l == 0) return {uint8_t(l), uint8_t(l), uint8_t(l)};
  const int h = IP_HlsAdd[steps][hue];
  const int m1 = IP_HlsM1[l][s], m2 = IP_HlsM2[l][s], d = (m2 - m1) & 0xFF;
  // One wave serves all three channels: rise, plateau at m2, fall, then floor at m1. Red and blue
  // read it a third of a turn (85 steps) either side of green. With l = 125, s = 153, hue 56 and
  // no shift, h wraps to 12 and the result is 200, 92, 50.
  auto level = [&](int x) {
    if (x < 43) return uint8_t(m1 + IP_HlsRise[d][x]);
    if (x < 128) return uint8_t(m2);
    if (x < 171) return uint8_t(m1 + IP_HlsFall[d][x]);
    return uint8_t(m1);
  };
  return {level((h + 85) & 0xFF), level(h), level((h - 85) & 0xFF)};
}

void makeForwardTables() {
  IP_MakeSatLut();
  IP_MakeHueLut();
}

}  // namespace

void IP_MakeSatLut() {
  if (SatLutBuilt) return;
  for (int d = 0; d < 256; ++d)
    for (int sum = 0; sum < 512; ++sum) {
      // Quotients above 255 and divisors of 0 are never read.
      const int low = sum, high = 510 - sum;
      // For two byte values the difference exceeds neither their sum nor 510 minus it, so the
      // entries toHls reads stay within 255.
      const float q0 = d && low > 0 ? float(255 * d) / float(low) : 0.0f;
      const float q1 = d && high > 0 ? float(255 * d) / float(high) : 0.0f;
      IP_SatLut[0][d][sum] = q0 > 255 ? 255 : uint8_t(q0);
      IP_SatLut[1][d][sum] = q1 > 255 ? 255 : uint8_t(q1);
    }
  SatLutBuilt = true;
}

void IP_MakeHueLut() {
  if (HueLutBuilt) return;
  // The x <= d test matches the callers, where x is part of the spread d; d = 0 is kept from
  // dividing.
  for (int d = 0; d < 256; ++d)
    for (int x = 0; x < 256; ++x)
      IP_HueLut[d][x] = d && x <= d ? uint8_t(x * 42.666667 / double(float(d))) : 0;
  HueLutBuilt = true;
}

void IP_RGB_to_HLS_Pixel(int32_t r, int32_t g, int32_t b, int32_t* h, int32_t* l, int32_t* s) {
  makeForwardTables();
  // Only the low byte of each argument counts: 300 is taken as 44.
  const Hls c = toHls(r & 0xFF, g & 0xFF, b & 0xFF);
  *h = c.h;
  *l = c.l;
  *s = c.s;
}

void IP_RGB_to_HLS_Fork() {
  int32_t offset, count;
  MpForkInfo(&offset, &count);
  // Offset and count are in pixels; widening before the multiplication keeps the byte offset from
  // overflowing 32 bits.
  const uint8_t* p = SourceHLS + size_t(offset) * 3;
  uint8_t* q = DestinationHLS + size_t(offset) * 3;
  for (int32_t i = 0; i < count; ++i, p += 3, q += 3) {
    // Pixels are stored blue first. All three bytes are read before any is written, so a pixel may
    // be converted in place.
    const Hls c = toHls(p[2], p[1], p[0]);
    q[0] = c.h;
    q[1] = c.l;
    q[2] = c.s;
  }
}

void IP_RGB_to_HLS_Buffer(const void* source, void* destination) {
  makeForwardTables();
  SourceHLS = static_cast<const uint8_t*>(source);
  DestinationHLS = static_cast<uint8_t*>(destination);
  // Workers read the tables and pointers without checking them, so both must be ready before this
  // call.
  MpFork(IP_RGB_to_HLS_Fork, FramePixelSize, 0);
}
void IP_HLS_Buffer(const void* source, void* destination) { IP_RGB_to_HLS_Buffer(source, destination); }

void IP_HLS_to_RGB_Pixel(int32_t h, int32_t l, int32_t s, int32_t* r, int32_t* g, int32_t* b, int32_t shift) {
  makeBackTables();
  const Rgb c = toRgb(h & 0xFF, l & 0xFF, s & 0xFF, shiftSteps(shift));
  *r = c.r;
  *g = c.g;
  *b = c.b;
}

void IP_HLS_to_RGB_Fork() {
  int32_t offset, count;
  MpForkInfo(&offset, &count);
  const int steps = shiftSteps(IP_HlsHueShift);
  const uint8_t* p = SourceHLS + size_t(offset) * 3;
  uint8_t* q = DestinationHLS + size_t(offset) * 3;
  for (int32_t i = 0; i < count; ++i, p += 3, q += 3) {
    const Rgb c = toRgb(p[0], p[1], p[2], steps);
    q[0] = c.b;
    q[1] = c.g;
    q[2] = c.r;
  }
}

void IP_HLS_to_RGB_Buffer(const void* source, void* destination, int32_t shift) {
  IP_HlsHueShift = shift;
  makeBackTables();
  SourceHLS = static_cast<const uint8_t*>(source);
  DestinationHLS = static_cast<uint8_t*>(destination);
  MpFork(IP_HLS_to_RGB_Fork, FramePixelSize, 0);
}

namespace {

// Screen pixels one by one: bytes of the source and destination pixel.
template <class F>
void screenPixels(F&& pixel) {
  // Here the start is already a byte offset, while n counts pixels.
  IpScreenRuns([&](size_t at, size_t n) {
    for (size_t i = 0; i < n; ++i) pixel(SourceHLS + at + 3 * i, DestinationHLS + at + 3 * i);
  });
}

void hlsScreenFork() {
  screenPixels([](const uint8_t* s, uint8_t* d) {
    int h, l, sat;
    RgbToHls(s[2], s[1], s[0], &h, &l, &sat);
    d[0] = uint8_t(h);
    d[1] = uint8_t(l);
    d[2] = uint8_t(sat);
  });
}

void rgbFromHlsScreenFork() {
  screenPixels([](const uint8_t* s, uint8_t* d) {
    // The hue byte covers 0..360 degrees, so value is called with angles from -120 to 480.
    const float H = float(s[0]) / 255.0f * 360.0f, L = float(s[1]) / 255.0f, S = float(s[2]) / 255.0f;
    // The two forms agree at L = 0.5, so lightness has no jump there.
    const float m2 = L <= 0.5f ? L * (1 + S) : L + S - L * S;
    float r = L, g = L, b = L;
    if (S != 0) {
      const float m1 = 2 * L - m2;
      r = value(m1, m2, H + 120);
      g = value(m1, m2, H);
      b = value(m1, m2, H - 120);
    }
    d[2] = uint8_t(r * 255);
    d[1] = uint8_t(g * 255);
    d[0] = uint8_t(b * 255);
  });
}

}  // namespace

void IP_HLS_Screen() { IpScreenConversion(hlsScreenFork, &SourceHLS, &DestinationHLS); }
void IP_RGB_from_HLS_Screen() { IpScreenConversion(rgbFromHlsScreenFork, &SourceHLS, &DestinationHLS); }
