// Colour and luminance change of 32-bit pictures, in the YUV space (mode 0) or in HLS (mode
// 1): the colour change keeps each pixel's luminance or lightness and takes the chroma of the
// colour; the luminance change scales it by the colour's luminance or lightness over 128. The
// buffer and window forms compute in double precision on all processors; the screen forms
// drive the graphics through the screen conversions.
#include <cstddef>

#include "zevezazave/frameGeometry.h"
#include "imgproc/ip.h"
#include "imgproc/ip_colour.h"
#include "imgproc/mp.h"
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

// The new colour of each pixel, worked on the 32-bit pixels at p: red byte 3, green 2, blue 1;
// byte 0 (alpha) is not touched.
struct Change {
  int mode;
  int c0, c2;  // the colour's U and V (YUV) or hue and saturation (HLS)
  int c1;      // its Y or L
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

void chromaPixels(uint8_t* p, size_t n, const Change& c) {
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

// The buffer forms' operands, for their workers.
uint8_t* ChangeBuffer = nullptr;
int32_t ChangeColour = 0, ChangeMode = 0;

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

void IP_ChromaBuffer_Fork() {
  int32_t offset, count;
  MpForkInfo(&offset, &count);
  chromaPixels(ChangeBuffer + size_t(offset) * 4, size_t(count), prepare(ChangeColour, ChangeMode));
}

void IP_LumaBuffer_Fork() {
  int32_t offset, count;
  MpForkInfo(&offset, &count);
  lumaPixels(ChangeBuffer + size_t(offset) * 4, size_t(count), prepare(ChangeColour, ChangeMode));
}

void IP_ChromaBuffer(int32_t colour, void* buffer, int32_t mode, int32_t pixels) {
  if (!knownMode(mode) || pixels <= 0) return;
  ChangeBuffer = static_cast<uint8_t*>(buffer);
  ChangeColour = colour;
  ChangeMode = mode;
  MpFork(IP_ChromaBuffer_Fork, pixels, 0);
}

void IP_LumaBuffer(int32_t colour, void* buffer, int32_t mode, int32_t pixels) {
  if (!knownMode(mode) || pixels <= 0) return;
  ChangeBuffer = static_cast<uint8_t*>(buffer);
  ChangeColour = colour;
  ChangeMode = mode;
  MpFork(IP_LumaBuffer_Fork, pixels, 0);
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
