// Conversions between the RGB, YUV and HLS colour models, each component a whole number
// from 0 to 255. YUV is the video luma with two scaled colour differences centred on 128;
// HLS takes lightness as the mean of the three components. Beside them: packed-colour
// helpers, the inclusive rectangle the window kernels take, and a random fraction.
#pragma once

#include <cstdint>

void RgbToYuv(int r, int g, int b, int* y, int* u, int* v);
void YuvToRgb(int y, int u, int v, int* r, int* g, int* b);
void RgbToHls(int r, int g, int b, int* h, int* l, int* s);
void HlsToRgb(int h, int l, int s, int* r, int* g, int* b);
void YuvToHls(int y, int u, int v, int* h, int* l, int* s);
void HlsToYuv(int h, int l, int s, int* y, int* u, int* v);

// The level of one channel of the HLS model at a hue in degrees, between the two levels low
// and high of the colour's lightness and saturation.
float value(float low, float high, float hue);

// A packed colour (red bits 0-7, green 8-15, blue 16-23) as its luma alone, in bits 8-15.
uint32_t RgbToYuvPack(uint32_t packed);

// Single-colour helpers. Lightness and saturation here are those of the (max + min) / 2 model;
// the grey level is (r + g + b) x 0.33, so white gives 252.
void CO_RGB_to_L(int r, int g, int b, int* l);
void CO_RGB_to_S(int r, int g, int b, int* s);
void CO_RGB_to_BW(int r, int g, int b, int* bw);
void CO_RGB_to_ulong(int r, int g, int b, uint32_t* packed);
void CO_ulong_to_RGB(uint32_t packed, int* r, int* g, int* b);
void CO_BW_to_ulong(int bw, uint32_t* packed);

// An inclusive rectangle: from x0 to x1 and y0 to y1, corners included.
struct Rect {
  int32_t x0, y0, x1, y1;
};
// A buffer and the rectangle of it in use; its width is the image's row length.
struct FrameBufferRect {
  void* buffer;
  Rect rect;
};

Rect* setRect(Rect* rect, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
int32_t getRectWidth(const Rect* rect);
int32_t getRectHeight(const Rect* rect);
void printRect(const Rect* rect, const char* label);
void setFrameBuffer(FrameBufferRect* frame, void* buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// A fraction 0 to 0.9999 in steps of 0.0001 from the system's random().
float frand();
