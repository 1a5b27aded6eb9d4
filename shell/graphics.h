// Graphics set-up: the program's full-screen window, the capability flags that the image
// kernels, the viewer and the modules consult, the monitor gamma ramps and their inverses,
// the plane colour maps, patterns, queued devices and menu fonts, and the small drawing-state
// services every module uses (screen projection, screen masks, picking, overlay boxes,
// blanking of the frame area, multisampling).
#pragma once

#include <cstdint>

#include "base/config.h"

// Screen and window.
extern int32_t GraphicsInitFlag;
extern int32_t GraphicsMaxX, GraphicsMaxY;  // screen size in pixels minus 1
extern int32_t DglHostID;
extern int32_t WindowGID;
extern int16_t MenuFrameCenterX;  // (GraphicsMaxX + 1) / 2

// Capability flags.
extern int32_t GraphicsVersion;  // index into GraphicsHardwareStrings, 12: none matched
extern int32_t GraphicsZoom;
extern int32_t GraphicsAcbuf;
extern int32_t GraphicsAlpha;
extern int32_t GraphicsRGB;
extern int32_t GraphicsRead24;
extern int32_t GraphicsMultiSamples;
extern int32_t GraphicsMultiSampleEnable;
extern int32_t GraphicsILBuffers;
extern int32_t GraphicsHardware;
extern float GraphicsScreenAspectRatio;
extern float GraphicsPixelAspectRatio;

// Gamma and LUT state. The ramps hold 0 to 255; an inverse ramp gives the value to write so
// that the wanted intensity shows on the screen (menu and cursor colours pass through them).
constexpr int LutPathSize = 1024;
constexpr int LutExtensionSize = 20;
extern char LutDirectory[LutPathSize];
extern char LutExtension[LutExtensionSize];
extern char LutFileName[LutPathSize];
extern float GraphicsGamma;
extern int16_t GraphicsGammaRampR[256], GraphicsGammaRampG[256], GraphicsGammaRampB[256];
extern int16_t GraphicsGammaRampInverseR[256], GraphicsGammaRampInverseG[256],
    GraphicsGammaRampInverseB[256];

constexpr int GraphicsHardwareCount = 12;
extern const char* const GraphicsHardwareStrings[GraphicsHardwareCount];

// Drawing resources: patterns 1 to 3 and the colour the frame area is cleared to when double
// buffering is restored.
extern const uint16_t FillPattern[16];
extern const uint16_t OddFieldPattern[16];
extern const uint16_t EvenFieldPattern[16];
constexpr uint32_t SingleDoubleColor = 0x00666999;

// Configuration keywords "Lut" and "Gamma".
extern const ConfigCommand GraphicsConfigCommands[];
int GraphicsConfig(const char* line);
void LutPath();
void GraphicsSetGamma();

void GraphicsCalculateGamma();
void GraphicsInit();
void GraphicsValuesInit();
void GraphicsUnInit();
void GraphicsKnownState();

void GraphicsScreen();
void GraphicsScreenMask();
void GraphicsFrameMask();
void GraphicsVideoMask();
void GraphicsTileMarginMask();
void GraphicsPick(short* buffer, int32_t size);
void GraphicsOverlayBox(int16_t colour, int16_t x1, int16_t y1, int16_t x2, int16_t y2);

void GraphicsBlankFrameInit();
void GraphicsBlankFrameUnInit();
void GraphicsBlankFrame();
void GraphicsUnBlankFrame();
void GraphicsClearOverlay();

void GraphicsMultiSample(int32_t on);
void GraphicsMultiSampleOn();
void GraphicsMultiSampleOff();
void GraphicsMultiSampleState();
int32_t GraphicsMSandTexture();

// The index of GraphicsHardwareStrings whose prefix begins `version` (case ignored), or
// GraphicsHardwareCount when none does.
int32_t GraphicsHardwareIndex(const char* version);

// Fills the ramps and inverse ramps from a table of 1 or 3 channels of 256 entries (a LUT):
// entries are copied as they are; the inverse of a wanted value is the index whose ramp
// value is nearest, the lowest index on a tie.
void GraphicsRampsFromTable(int channels, const int16_t* const tables[]);
