// The rotation trackball: a sphere drawn as three rings about an object's local axes.
// Pressing on a ring turns the object about that axis only, pressing elsewhere on the sphere
// turns it freely; while the button is held the widget follows the pointer itself, updating
// its rotation matrix and its X, Y and Z angles (degrees) and asking its owner to redraw
// after every step. Every function does nothing, or returns 0 or null, for a null trackball.
#pragma once

#include <cstdint>

#include "channels/chCamera.h"
#include "channels/math.h"

struct ChTrackballStruct;
using ChTrackballExposeCallback = void (*)(ChTrackballStruct* trackball);
// Reports the pointer in mouse-valuator coordinates and a button word, non-zero while held.
using ChTrackballPointerFunction = void (*)(int16_t* x, int16_t* y, int16_t* button);

struct ChTrackballStruct {
  float centre[3] = {0, 0, 0};
  float radius = 1;
  float prevRotation[3] = {0, 0, 0};  // reference that keeps the extracted angles continuous
  float rotation[3] = {0, 0, 0};
  MathMatrix fatherRotation;          // the frame the object rotates in
  MathMatrix rotationMatrix;          // the object's own rotation
  uint32_t colour = 0xffffffff;
  int32_t activeMode = 0;             // 0 none, 1 free, 2 X ring, 3 Y ring, 4 Z ring
  ChTrackballExposeCallback expose = nullptr;
  void* appData = nullptr;
};

void ChTrackballSetPointer(ChTrackballPointerFunction function);
ChTrackballStruct* ChTrackballAllocate();
void ChTrackballDispose(ChTrackballStruct** trackball);
void ChTrackballSetExposeCallback(ChTrackballStruct* trackball, ChTrackballExposeCallback cb);
void ChTrackballSetAppData(ChTrackballStruct* trackball, void* data);
void* ChTrackballGetAppData(ChTrackballStruct* trackball);
void ChTrackballSetFatherRotation(ChTrackballStruct* trackball, const MathMatrix m);
void ChTrackballSetColour(ChTrackballStruct* trackball, uint32_t colour);
void ChTrackballSetCentre(ChTrackballStruct* trackball, const float centre[3]);
void ChTrackballSetRadius(ChTrackballStruct* trackball, float radius);
void ChTrackballSetRotation(ChTrackballStruct* trackball, float x, float y, float z);
void ChTrackballSetPrevRotation(ChTrackballStruct* trackball, float x, float y, float z);
void ChTrackballDraw(ChTrackballStruct* trackball);
int32_t ChTrackballHit(ChTrackballStruct* trackball, ChCameraStruct* camera);
int32_t ChTrackballActivate(ChTrackballStruct* trackball, ChCameraStruct* camera);
