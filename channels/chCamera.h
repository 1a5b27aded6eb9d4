// The 3D camera of the system's views: an orthographic, perspective or window projection, an
// eye and point of interest with a roll, a screen viewport with an optional screen mask, a
// sub-pixel jitter, an optional post-projection matrix and a working plane that screen points
// are projected onto. It loads itself into the GL, keeps the world-to-clip matrix that gave
// (lookat x projection x post, row vectors), turns pointer positions into world rays and
// points, navigates, and draws and picks icons of itself. Angles are degrees. Every function
// does nothing, or returns 0, for a null camera.
#pragma once

#include <cstdint>

#include "channels/math.h"

struct ChCameraStruct {
  int32_t projType = 0;     // 0 orthographic, 1 perspective, 2 window
  int32_t orthoType = 0;    // 0 looks at the XY plane, 1 at YZ, 2 at XZ
  int16_t vpLeft = 0, vpRight = 0, vpBottom = 0, vpTop = 0;  // window pixels, ends included
  float winLeft = 0, winRight = 0, winBottom = 0, winTop = 0;
  float fov = 45;           // full vertical angle
  float aspect = 1;
  MathVector eye = {0, 0, 500};
  MathVector interest = {0, 0, 0};
  float roll = 0;
  float nearClip = -10000, farClip = 10000;
  float plane[4] = {0, 0, 1, 0};  // working plane a x + b y + c z + d = 0
  float jitterX = 0, jitterY = 0; // pixels
  int32_t glObject = 0;     // viewport and matrix for mapw
  MathMatrix matrix;        // world to clip, from the last ChCameraSetup
  int32_t useScrMask = 0;
  int16_t maskLeft = 0, maskRight = 0, maskBottom = 0, maskTop = 0;
  int32_t usePostMatrix = 0;
  MathMatrix postMatrix;
};

// Attribute codes of ChCameraSetAttribute and ChCameraGetAttribute.
enum : int32_t {
  ChCameraEyeX, ChCameraEyeY, ChCameraEyeZ,
  ChCameraPoiX, ChCameraPoiY, ChCameraPoiZ,
  ChCameraRoll, ChCameraFov, ChCameraAspect, ChCameraNear, ChCameraFar,
  ChCameraWinLeft, ChCameraWinRight, ChCameraWinBottom, ChCameraWinTop,
  ChCameraPlaneA, ChCameraPlaneB, ChCameraPlaneC, ChCameraPlaneD,
  ChCameraJitterX, ChCameraJitterY,
};

ChCameraStruct* ChCameraAllocate();
void ChCameraDispose(ChCameraStruct** cam);
void ChCameraCopy(const ChCameraStruct* src, ChCameraStruct* dst);
void ChCameraSetAttribute(ChCameraStruct* cam, int32_t code, float value);
float ChCameraGetAttribute(const ChCameraStruct* cam, int32_t code);
void ChCameraSetProjType(ChCameraStruct* cam, int32_t type);
void ChCameraSetOrthoType(ChCameraStruct* cam, int32_t type);
int32_t ChCameraGetProjType(const ChCameraStruct* cam);
int32_t ChCameraGetOrthoType(const ChCameraStruct* cam);
void ChCameraSetViewport(ChCameraStruct* cam, int16_t left, int16_t right, int16_t bottom,
                         int16_t top);
void ChCameraGetViewport(const ChCameraStruct* cam, int16_t* left, int16_t* right,
                         int16_t* bottom, int16_t* top);
void ChCameraSetScrMask(ChCameraStruct* cam, int32_t inUse, int16_t left, int16_t right,
                        int16_t bottom, int16_t top);
int32_t ChCameraGetScrMask(const ChCameraStruct* cam, int16_t* left, int16_t* right,
                           int16_t* bottom, int16_t* top);
void ChCameraSetOrtho(ChCameraStruct* cam, int32_t orthoType, float left, float right,
                      float bottom, float top, float near_, float far_);
void ChCameraSetWindow(ChCameraStruct* cam, float left, float right, float bottom, float top,
                       float near_, float far_);
void ChCameraSetPerspective(ChCameraStruct* cam, float fov, float aspect, float near_,
                            float far_);
void ChCameraSetLookat(ChCameraStruct* cam, const MathVector* eye, const MathVector* interest,
                       float roll);
void ChCameraSetPosition(ChCameraStruct* cam, float x, float y, float z);
void ChCameraSetPointOfInterest(ChCameraStruct* cam, float x, float y, float z);
void ChCameraSetFov(ChCameraStruct* cam, float fov);
void ChCameraSetAspect(ChCameraStruct* cam, float aspect);
void ChCameraSetRoll(ChCameraStruct* cam, float roll);
void ChCameraSetNearFar(ChCameraStruct* cam, float near_, float far_);
void ChCameraSetJitter(ChCameraStruct* cam, float x, float y);
void ChCameraUsePostMatrix(ChCameraStruct* cam, int32_t on);
void ChCameraSetPostMatrix(ChCameraStruct* cam, const MathMatrix m);
void ChCameraSetWorkingPlane(ChCameraStruct* cam, float a, float b, float c, float d);
void ChCameraGetMatrix(const ChCameraStruct* cam, MathMatrix out);

// GL set-up.
void ChCameraViewport(ChCameraStruct* cam);
void ChCameraScrMask(ChCameraStruct* cam);
void ChCameraSetup(ChCameraStruct* cam);

// Navigation; the caller runs ChCameraSetup again.
void ChCameraPan(ChCameraStruct* cam, const MathVector* d);
void ChCameraOrbit(ChCameraStruct* cam, const MathVector* from, const MathVector* to);
void ChCameraZoom(ChCameraStruct* cam, float factor);
void ChCameraDoily(ChCameraStruct* cam, const MathVector* d);

// Screen and world.
void ChCameraSetAutoWorkingPlane(ChCameraStruct* cam, const MathVector* p, int32_t mode);
void ChCameraScreenRay(ChCameraStruct* cam, int16_t x, int16_t y, MathVector* origin,
                       MathVector* dir);
int32_t ChCameraScreenToWorld(ChCameraStruct* cam, int16_t x, int16_t y, MathVector* out);
void ChCameraGetMouseScreen(int16_t* x, int16_t* y);
int32_t ChCameraGetMouseWorld(ChCameraStruct* cam, MathVector* out);
int32_t ChCameraGetMouseWorldAuto(ChCameraStruct* cam, MathVector* inout);
int32_t ChCameraProjectPoint(ChCameraStruct* cam, const MathVector* p, int16_t* sx, int16_t* sy);
int32_t ChCameraViewBox(ChCameraStruct* cam, float a, float b, float c, float d, MathVector* p0,
                        MathVector* p1, MathVector* p2, MathVector* p3);
void ChCameraDrawPlane(ChCameraStruct* cam, float a, float b, float c, float d, int32_t filled);

// Icons (pick names 0 eye, 1 point of interest, 2 near and 3 far rectangle, 4 to 7 frustum
// edges) and picking.
void ChCameraAlignWithEye(ChCameraStruct* cam);
void ChCameraDrawEye(ChCameraStruct* cam, float size);
void ChCameraDrawPoi(ChCameraStruct* cam, float size);
void ChCameraDrawFustrum(ChCameraStruct* cam);
void ChCameraDrawEyeIcon(float size);
void ChCameraDrawPoiIcon(float size);
void ChCameraDrawFustrumIcon(ChCameraStruct* cam);
int32_t ChCameraPick(ChCameraStruct* target, float size, ChCameraStruct* view, int32_t* part);
