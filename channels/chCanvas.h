// The 2D canvas: a rectangle of the window with its own world range. It converts between
// window pixels and world units, snaps points to a grid and draws a background, a grid,
// axes and numeric labels, keeping the grid lines in a display object that is rebuilt only
// after a setter has marked the canvas. Callers draw their own content in its coordinates
// after loading its viewport (CcViewport) and projection (CcOrtho).
//
// Every operation takes the canvas first and does nothing (or returns 0) for a null canvas,
// except CcViewport, which takes a non-null one.
#pragma once

#include <cstdint>

#include "platform/irisgl/gl.h"

constexpr int32_t CcFlagSnapX = 0;      // CcSnapPoint snaps x to the x grid step
constexpr int32_t CcFlagSnapY = 1;      // CcSnapPoint snaps y to the y grid step
constexpr int32_t CcFlagLabels = 2;     // numeric labels
constexpr int32_t CcFlagAdaptive = 3;   // the grid step grows with the visible range
constexpr int32_t CcFlagGrid = 4;       // the grid at all
constexpr int32_t CcFlagMajor = 5;      // major lines every ten steps, with the axes
constexpr int32_t CcFlagClear = 6;      // clear to the background colour first
constexpr int32_t CcFlagCount = 7;

constexpr int32_t CcColourBackground = 0;
constexpr int32_t CcColourAxes = 1;
constexpr int32_t CcColourGrid = 2;
constexpr int32_t CcColourMajor = 3;
constexpr int32_t CcColourLabels = 4;
constexpr int32_t CcColourCount = 5;

// Most grid lines or labels one loop draws in one direction; a view holding more steps than
// this shows the first ones only.
constexpr int32_t CcMaxLinesPerLoop = 4000;
// Height in pixels of the x labels' row along the bottom (4 pixels up, then a line of text):
// no y label starts inside it.
constexpr int16_t CcXLabelRowPixels = 16;

struct CanvasStruct {
  int16_t viewportLeft = 0, viewportRight = 0, viewportBottom = 0, viewportTop = 0;
  float worldLeft = 0, worldRight = 0, worldBottom = 0, worldTop = 0;
  float xGridStep = 1.0f, yGridStep = 1.0f;
  int32_t prefFlags[CcFlagCount] = {1, 0, 1, 1, 1, 1, 1};
  int32_t clipping = 0;
  float clipLeft = 0, clipRight = 0, clipBottom = 0, clipTop = 0;
  int32_t redraw = 1;
  Object object = 0;  // the grid lines
};

// The colour table shared by all canvases (red, green, blue, 0 to 255 each).
extern short CcColours[CcColourCount][3];

CanvasStruct* CcAllocate();
void CcDispose(CanvasStruct** canvas);

void CcSetColour(int32_t index, int16_t red, int16_t green, int16_t blue);
void CcSetPrefFlag(CanvasStruct* canvas, int32_t index, int32_t value);
void CcTogglePrefFlag(CanvasStruct* canvas, int32_t index);
int32_t CcGetPrefFlag(CanvasStruct* canvas, int32_t index);
void CcSetXGridStep(CanvasStruct* canvas, float step);
void CcSetYGridStep(CanvasStruct* canvas, float step);
void CcSetClipping(CanvasStruct* canvas, int32_t on, float left, float right, float bottom,
                   float top);

void CcSetViewport(CanvasStruct* canvas, int16_t left, int16_t right, int16_t bottom, int16_t top);
void CcGetViewport(CanvasStruct* canvas, int16_t* left, int16_t* right, int16_t* bottom,
                   int16_t* top);
void CcViewport(CanvasStruct* canvas);

void CcSetOrtho(CanvasStruct* canvas, float left, float right, float bottom, float top);
void CcSetOrthoLeftRight(CanvasStruct* canvas, float left, float right);
void CcSetOrthoBottomTop(CanvasStruct* canvas, float bottom, float top);
void CcGetOrtho(CanvasStruct* canvas, float* left, float* right, float* bottom, float* top);
void CcOffsetOrtho(CanvasStruct* canvas, float dx, float dy);
// Scales about the world origin, not about the centre of the view.
void CcScaleOrtho(CanvasStruct* canvas, float sx, float sy);
// Loads the world range as the projection; outside single-matrix mode it leaves the viewing
// matrix current, loaded with the identity.
void CcOrtho(CanvasStruct* canvas);

// Conversions; pixel vr maps exactly to world right (the span is vr - vl). An axis whose
// divisor span is zero returns its input unchanged.
void CcScreenToWorld(CanvasStruct* canvas, int16_t x, int16_t y, float* wx, float* wy);
void CcWorldToScreen(CanvasStruct* canvas, float wx, float wy, int16_t* x, int16_t* y);
void CcScreenToWorldDistance(CanvasStruct* canvas, int16_t dx, int16_t dy, float* wdx, float* wdy);
void CcWorldToScreenDistance(CanvasStruct* canvas, float wdx, float wdy, int16_t* dx, int16_t* dy);

// Rounds the point to the grid steps of the axes whose snap flag is on; on an axis whose
// flag is off, Alt snaps to whole units and Alt with Ctrl to tens.
void CcSnapPoint(CanvasStruct* canvas, float* x, float* y);
// The rounding of CcSnapPoint: the integer part of v for v >= 0, of v - 1 below zero.
float CcSnapFloor(float v);

// Background, grid and labels into the current viewport.
void CcDraw(CanvasStruct* canvas);
