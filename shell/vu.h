// The viewer projection and drawing layer: for each viewer, where an image lies unzoomed (its
// viewport rectangle), the window it is shown in, zoom and pan with one saved copy, an
// optional anamorphic stretch, the part of the image that is visible, and the matrices that
// let vector graphics follow the image. Image buffers of 8, 16, 24 or 32 bits a pixel are
// drawn at the current zoom through the hardware rectangle zoom or by software resampling.
// One context is current at a time; every operation acts on it.
#pragma once

#include <cstdint>

#include "channels/mh3d.h"

struct VuContext {
  float PanX = 0, PanY = 0;
  float Zoom = 1;         // as set; integer steps 1, 2 ... magnify, 0, -1 ... reduce
  float AppliedZoom = 1;  // the factor actually applied
  float SavedPanX = 0, SavedPanY = 0, SavedZoom = 1;
  int32_t ViewportLeft, ViewportBottom, ViewportRight, ViewportTop;
  int32_t PlacedLeft = 0, PlacedBottom = 0, PlacedRight = 0, PlacedTop = 0;
  int32_t FirstColumn = 0, FirstRow = 0, LastColumn = 0, LastRow = 0;
  int32_t VisibleX = 0, VisibleY = 0;
  int32_t Visible = 0;
  int32_t PixSize = 24;
  int32_t RasterMode = 0;  // 0 software zoom, 2 hardware zoom
  int32_t WindowLeft, WindowBottom, WindowRight, WindowTop;
  float ZoomCenterX, ZoomCenterY;
  int32_t SmallerThanWindow = 0;
  int32_t WholeImageReduced = 0;
  int32_t Changed = 1;
  float Normal[4];  // left, right, bottom, top: the GL viewport
  float CorrectionX = 1, CorrectionY = 1;
  float ReferenceWidth = 0, ReferenceHeight = 0;
  int32_t Exact = 0;
  int32_t Anamorphic = 0;
  float AnamorphicFactor = 1;
  mh3d_matrix Correction;
  mh3d_matrix Projection;
  mh3d_matrix Combined;
};

constexpr float VuAnamorphicMax = 3.5f;
// Zoomed widths above this are drawn by the hardware path from the visible part only.
constexpr int32_t VuHardwareZoomWidth = 2048;

extern VuContext* VuCurrent;
extern void* VuBuffer;         // scratch of the writers and of the back-buffer read
extern int32_t VuBufferSize;  // bytes

VuContext* VuOpen(int32_t left, int32_t bottom, int32_t right, int32_t top);
void VuSetViewer(VuContext* context);
void VuSetProjection(const float matrix[16]);
void VuGetProjection(float matrix[16]);
void VuGetCorrection(float matrix[16]);
void VuLoadMatrix();
void VuSetViewport(int16_t left, int16_t right, int16_t bottom, int16_t top);
void VuSetViewportReference(float width, float height);
void VuSetViewportExact(int32_t flag);
void VuSetAnamorphic(int32_t flag, float factor);
void VuSetWindow(int32_t left, int32_t bottom, int32_t right, int32_t top);
int32_t VuGetWindowX1();
int32_t VuGetWindowY1();
int32_t VuGetWindowX2();
int32_t VuGetWindowY2();
void VuSetZoomCenter(float x, float y);
void VuGetZoomCenter(float* x, float* y);
void VuSetPan(float x, float y);
void VuSetXPan(float x);
void VuSetYPan(float y);
float VuGetXPan();
float VuGetYPan();
void VuSavePan();
void VuRecallPan();
void VuSetZoom(float zoom);
float VuGetZoom();
float VuGetAppliedZoom();
void VuSetAppliedZoom(float applied);
void VuSaveZoom();
void VuRecallZoom();
void VuWindowToViewer(int16_t x, int16_t y, float* vx, float* vy);
void VuViewerToWindow(float vx, float vy, int16_t* x, int16_t* y);
void VuSetBuffer(void* buffer);
void VuSetBufferSize(int32_t size);
void VuSetRasterMode(int32_t mode);
void VuSetPixSize(int32_t bits);
void VuRectWrite(int32_t left, int32_t bottom, int32_t right, int32_t top, const void* buffer);
void VuComputeClipping(int32_t left, int32_t bottom, int32_t right, int32_t top);
void VuGetClipping(int32_t* firstColumn, int32_t* firstRow, int32_t* lastColumn,
                   int32_t* lastRow);
int32_t VuGetImageRgba(int16_t x, int16_t y, int32_t left, int32_t bottom, int32_t right,
                       int32_t top, const void* buffer, int32_t* red, int32_t* green,
                       int32_t* blue, int32_t* alpha);
int32_t VuGetBackRgba(int16_t x, int16_t y, int32_t* red, int32_t* green, int32_t* blue,
                      int32_t* alpha);

// The writers VuRectWrite chooses from; `reuse` keeps an earlier software reduction.
void draw_buffer_zoom(int32_t reuse, const void* buffer);
void draw_buffer_indigo_16(int32_t reuse, const void* buffer);
void draw_buffer_indigo_24(int32_t reuse, const void* buffer);
void draw_buffer_indigo_32(int32_t reuse, const void* buffer);
