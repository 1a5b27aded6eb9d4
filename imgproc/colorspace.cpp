/*
 * Converts single colours between RGB, YUV and HLS, with RGB as the hub: YUV to HLS and back chain
 * two conversions through whole-number RGB, so both roundings add up. The HLS routines and the
 * single-colour helpers measure lightness differently, so their values don't mix. Small rectangle
 * helpers and a random fraction follow.
 */
#include "imgproc/colorspace.h"

#include <cstdio>
#include <cstdlib>

namespace {

int limit(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// One HLS component: the hue angle x brought once into 0..360, then the piecewise ramp
// between m1 and m2; in the precision of the caller.
template <class T>
T hlsValue(T m1, T m2, T x) {
  // One turn is enough for HlsToRgb, whose hues run from -120 to 480.
  if (x < 0) x += 360;
  else if (x > 360) x -= 360;
  if (x < 60) return m1 + (m2 - m1) * x / 60;
  if (x < 180) return m2;
  if (x < 240) return m1 + (m2 - m1) * (240 - x) / 60;
  return m1;
}

}  // namespace

void RgbToYuv(int r, int g, int b, int* y, int* u, int* v) {
  // Both differences use this truncated luma: pure red gives 76 (from 76.245), then u = 85 and v =
  // 255.
  const int yy = limit(int(0.299 * r + 0.587 * g + 0.114 * b));
  *y = yy;
  *u = limit(int((b - yy) * 0.564 + 128));
  *v = limit(int((r - yy) * 0.713 + 128));
}

// Green is what the luma equation leaves once red and blue are limited, so it comes last: 76, 85,
// 255 gives 254, 0, 0.
void YuvToRgb(int y, int u, int v, int* r, int* g, int* b) {
  const int rr = limit(int((v - 128) / 0.713 + y));
  const int bb = limit(int((u - 128) / 0.564 + y));
  *r = rr;
  *b = bb;
  *g = limit(int((y - 0.299 * rr - 0.114 * bb) / 0.587));
}

void RgbToHls(int r, int g, int b, int* h, int* l, int* s) {
  // The components are taken in single precision; everything after is double.
  const double R = float(r / 255.0), G = float(g / 255.0), B = float(b / 255.0);
  const double mx = R > G ? (R > B ? R : B) : (G > B ? G : B);
  const double mn = R < G ? (R < B ? R : B) : (G < B ? G : B);
  const double L = (R + G + B) * 0.3334;
  double H = 0, S = 0;
  // A grey keeps hue and saturation 0; the test also keeps the divisors below from being zero.
  if (mx != mn) {
    const double d = mx - mn;
    S = L <= 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    // The largest channel picks the sector, centred on 0, 2 or 4 in units of 60 degrees; ties go
    // to red, then green. Reds leaning to blue come out negative, hence the added turn.
    if (R == mx) H = (mx - B) / d - (mx - G) / d;
    else if (G == mx) H = 2 + (mx - R) / d - (mx - B) / d;
    else H = 4 + (mx - G) / d - (mx - R) / d;
    H *= 60;
    if (H < 0) H += 360;
    H /= 360;
  }
  *h = int(H * 255 + 0.5);
  *l = int(L * 255 + 0.5);
  *s = int(S * 255 + 0.5);
}

void HlsToRgb(int h, int l, int s, int* r, int* g, int* b) {
  const double L = float(l / 255.0), S = float(s / 255.0), H = h / 255.0 * 360;
  // L lies midway between m1 and m2. Inputs within 0..255 keep both in 0..1, so the results need
  // no limit.
  const double m2 = L <= 0.5 ? L * (1 + S) : L + S - L * S;
  const double m1 = 2 * L - m2;
  double R = L, G = L, B = L;
  if (S != 0) {
    // At hue 0 red reads the ramp at 120, its plateau, while green at 0 and blue at 240 get m1.
    R = hlsValue<double>(m1, m2, H + 120);
    G = hlsValue<double>(m1, m2, H);
    B = hlsValue<double>(m1, m2, H - 120);
  }
  *r = int(R * 255 + 0.5);
  *g = int(G * 255 + 0.5);
  *b = int(B * 255 + 0.5);
}

void YuvToHls(int y, int u, int v, int* h, int* l, int* s) {
  int r, g, b;
  YuvToRgb(y, u, v, &r, &g, &b);
  RgbToHls(r, g, b, h, l, s);
}

void HlsToYuv(int h, int l, int s, int* y, int* u, int* v) {
  int r, g, b;
  HlsToRgb(h, l, s, &r, &g, &b);
  RgbToYuv(r, g, b, y, u, v);
}

float value(float low, float high, float hue) { return hlsValue<float>(low, high, hue); }

uint32_t RgbToYuvPack(uint32_t packed) {
  const int r = int(packed & 0xFF), g = int(packed >> 8 & 0xFF), b = int(packed >> 16 & 0xFF);
  int luma = int(0.299 * r + 0.587 * g + 0.114 * b);
  if (luma >= 255) luma = 255;
  return uint32_t(luma) << 8;
}

namespace {

struct Extremes {
  double mx, mn, l;
};

Extremes extremes(int r, int g, int b) {
  const double R = r / 255.0, G = g / 255.0, B = b / 255.0;
  const double mx = R > G ? (R > B ? R : B) : (G > B ? G : B);
  const double mn = R < G ? (R < B ? R : B) : (G < B ? G : B);
  return {mx, mn, (mx + mn) / 2};
}

}  // namespace

// Pure red gives 128 here, where RgbToHls gives 85.
void CO_RGB_to_L(int r, int g, int b, int* l) { *l = int(extremes(r, g, b).l * 255 + 0.5); }

void CO_RGB_to_S(int r, int g, int b, int* s) {
  const Extremes e = extremes(r, g, b);
  double S = 0;
  if (e.mx != e.mn) {
    const double d = e.mx - e.mn;
    S = e.l <= 0.5 ? d / (e.mx + e.mn) : d / (2 - e.mx - e.mn);
  }
  *s = limit(int(S * 255 + 0.5));
}

void CO_RGB_to_BW(int r, int g, int b, int* bw) { *bw = int((r + g + b) * 0.33); }

// Nothing is masked, so components must already be 0..255: an r of 256 would land in green.
void CO_RGB_to_ulong(int r, int g, int b, uint32_t* packed) {
  *packed = uint32_t(r) + 256u * uint32_t(g) + 65536u * uint32_t(b);
}

void CO_ulong_to_RGB(uint32_t packed, int* r, int* g, int* b) {
  *r = int(packed & 0xFF);
  *g = int(packed >> 8 & 0xFF);
  *b = int(packed >> 16 & 0xFF);
}

void CO_BW_to_ulong(int bw, uint32_t* packed) {
  const uint32_t v = uint32_t(bw) & 0xFF;
  *packed = v | v << 8 | v << 16;
}

Rect* setRect(Rect* rect, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  *rect = {x0, y0, x1, y1};
  return rect;
}

// Inclusive corners need the 1: 0 to 639 is 640 wide.
int32_t getRectWidth(const Rect* rect) { return rect->x1 - rect->x0 + 1; }
int32_t getRectHeight(const Rect* rect) { return rect->y1 - rect->y0 + 1; }

void printRect(const Rect* rect, const char* label) {
  printf("%s [%d,%d]-[%d,%d]\n", label, rect->x0, rect->y0, rect->x1, rect->y1);
}

// Only the pointer is stored; the caller must keep the memory alive while the frame is used.
void setFrameBuffer(FrameBufferRect* frame, void* buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  frame->buffer = buffer;
  setRect(&frame->rect, x0, y0, x1, y1);
}

// The sequence repeats from run to run unless srandom seeds it.
float frand() { return float(random() % 10000) / 10000.0f; }
