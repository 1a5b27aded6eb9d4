// The vector scope: a disc whose rim runs through the hues and whose centre is white, with a
// graticule, four hue-and-gain targets the pointer places and a marker for a sampled pixel.
// HueShiftDraw shows a hue shift as a turned disc around an unturned one. The scope shares
// the pointer function and the colours of the histogram widget.
//
// Every operation takes the widget first and does nothing (a getter gives 0) for a null
// widget, except VectorScopeReset and VectorScopeHandlePointerPress. Main loop only.
#pragma once

#include <cstdint>

#include "channels/chCanvas.h"

struct VectorScope;

using VectorScopeExposeCallback = void (*)(VectorScope* scope, int32_t dragging);

struct VectorScope {
  int32_t current;        // the target the pointer moves, 0..3
  int32_t hues[4];        // degrees counter-clockwise from red
  float gains[4];         // 0..100, 100 at the rim
  int32_t sampleFlag;
  uint32_t sampleColour;  // red in bits 0-7, green 8-15, blue 16-23
  CanvasStruct* canvas;   // owned
  VectorScopeExposeCallback exposeCallback;
  void* clientData;
};

VectorScope* VectorScopeAllocate();
void VectorScopeDispose(VectorScope** scope);
void VectorScopeReset(VectorScope* v);
void VectorScopeSetExposeCallback(VectorScope* v, VectorScopeExposeCallback callback,
                                  void* clientData);
void* VectorScopeGetClientData(VectorScope* v);
// Screen rectangle; the world range becomes -120..120 on both axes.
void VectorScopeSetViewport(VectorScope* v, int16_t left, int16_t right, int16_t bottom,
                            int16_t top);
void VectorScopeSetCurrent(VectorScope* v, int32_t target);
int32_t VectorScopeGetCurrent(VectorScope* v);
// Setters act on the current target, getters take an index.
void VectorScopeSetHue(VectorScope* v, int32_t degrees);
int32_t VectorScopeGetHue(VectorScope* v, int32_t target);
void VectorScopeSetGain(VectorScope* v, float gain);
float VectorScopeGetGain(VectorScope* v, int32_t target);
void VectorScopeSetSample(VectorScope* v, int32_t flag, uint32_t colour);
void VectorScopeDraw(VectorScope* v);
// Moves the current target with the pointer until release; 1.
int32_t VectorScopeHandlePointerPress(VectorScope* v);
void HueShiftDraw(int16_t left, int16_t right, int16_t bottom, int16_t top, float angle);

// The rim colour of an integer hue in degrees (0..360), packed red, green, blue in bits
// 0-23 with a zero top byte.
uint32_t VectorScopeWheelColour(int32_t hue);
