// The histogram widget: the 256 counts of one picture channel that its owner passes, with the
// levels controls (input and output black and white points of each channel) or the tonal-range
// controls (the shadows and highlights curves with their black point, white point and slopes),
// dragged with the pointer. It keeps no counts. The correction kernels take the shadows and
// highlights weights of a level from it (HistGetBlackWhiteValue).
//
// Every operation takes the widget first and does nothing (a getter gives 0) for a null
// widget, except HistGetBlackWhiteValue, which requires one. Main loop only.
#pragma once

#include <cstdint>

#include "channels/chCanvas.h"

struct Histogram;

// Reads the pointer in screen pixels; a nonzero pressure means the pen or button is down.
using HistPointerFunction = void (*)(int16_t* x, int16_t* y, int16_t* pressure);
using HistExposeCallback = void (*)(Histogram* histogram, int32_t dragging);

struct Histogram {
  int32_t currentChannel;   // 0 luminance, 1 red, 2 green, 3 blue
  int32_t levels[4][4];     // per channel: input black, input white, output black, output white
  int32_t showRange;        // nonzero: the tonal-range view, else the levels view
  int32_t rangeBlack;
  int32_t rangeWhite;
  float blackSlope;         // weight per level at the black point, never positive
  float whiteSlope;         // weight per level at the white point, never negative
  float zoom;
  int32_t sampleFlag;
  uint32_t sampleColour;    // red in bits 0-7, green 8-15, blue 16-23
  CanvasStruct* canvas;     // owned
  HistExposeCallback exposeCallback;
  void* clientData;
};

// Pick names of the controls.
constexpr int32_t HistPickInputBlack = 1;
constexpr int32_t HistPickInputWhite = 2;
constexpr int32_t HistPickOutputBlack = 3;
constexpr int32_t HistPickOutputWhite = 4;
constexpr int32_t HistPickRangeBlack = 5;
constexpr int32_t HistPickRangeWhite = 6;
constexpr int32_t HistPickBlackSlope = 7;
constexpr int32_t HistPickWhiteSlope = 8;

// Colours shared by the histogram and vector-scope widgets (packed 0xAABBGGRR, opaque).
constexpr uint32_t HistBackgroundColour = 0xffbfbfbf;  // (191, 191, 191)
constexpr uint32_t HistForegroundColour = 0xff0f0f0f;  // (15, 15, 15)

Histogram* HistAllocate();
void HistDispose(Histogram** histogram);
void HistReset(Histogram* h);

// The pointer reader shared by every histogram and vector scope; null: the mouse valuators
// and the left mouse button.
void HistSetPointerFunction(HistPointerFunction function);
// One reading of the shared pointer: its screen position, and whether it is down.
bool HistReadPointer(int16_t* x, int16_t* y);

void HistSetExposeCallback(Histogram* h, HistExposeCallback callback, void* clientData);
void* HistGetClientData(Histogram* h);
// Screen rectangle; the world range becomes -10.2..265.2 by -45..115.
void HistSetViewport(Histogram* h, int16_t left, int16_t right, int16_t bottom, int16_t top);

void HistSetCurrentChannel(Histogram* h, int32_t channel);
int32_t HistGetCurrentChannel(Histogram* h);
void HistSetMinMaxInput(Histogram* h, int32_t channel, int32_t black, int32_t white);
void HistGetMinMaxInput(Histogram* h, int32_t channel, int32_t* black, int32_t* white);
void HistSetMinMaxOutput(Histogram* h, int32_t channel, int32_t black, int32_t white);
void HistGetMinMaxOutput(Histogram* h, int32_t channel, int32_t* black, int32_t* white);
void HistSetShowRange(Histogram* h, int32_t flag);
int32_t HistGetShowRange(Histogram* h);
void HistSetRange(Histogram* h, int32_t black, int32_t white, float blackSlope, float whiteSlope);
void HistGetRange(Histogram* h, int32_t* black, int32_t* white, float* blackSlope,
                  float* whiteSlope);
// The shadows and highlights weights of a level, each 0..1. A stored range whose white point
// is not above its black point gives a step at the black point.
void HistGetBlackWhiteValue(Histogram* h, int32_t level, float* shadows, float* highlights);
void HistSetSample(Histogram* h, int32_t flag, uint32_t colour);
void HistSetZoom(Histogram* h, float zoom);

// Draws the widget into its viewport with the shown channel's counts and colour (packed like
// the sample colour).
void HistDraw(Histogram* h, const uint32_t counts[256], uint32_t colour);
// Runs one drag when the pointer went down inside the widget: 1 when a control was hit.
int32_t HistHandlePointerPress(Histogram* h);
