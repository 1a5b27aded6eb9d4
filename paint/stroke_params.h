// A stroke's parameters at the geometry frame: one getter per parameter, colours converted from
// percentages to packed colour words (red in bits 0-7, green 8-15, blue 16-23).
#pragma once

#include <cstdint>

#include "paint/stroke.h"

// While set, gradient colours are greys of the gradient's alpha leaves.
extern int32_t GradientMaskDraw;

// byte = integer part of (percentage x 2.55 + 0.5) in double, limited to 0 .. 255.
uint8_t p_percentToByte(double percentage);
// v | v << 8 | v << 16
uint32_t p_greyWord(uint8_t v);

float p_getTextSize(PaintStroke* stroke);
float p_getTextKern(PaintStroke* stroke);
float p_getTextItalize(PaintStroke* stroke);
float p_getWireWidth(PaintStroke* stroke);
float p_getShadShearX(PaintStroke* stroke);
float p_getShadShearY(PaintStroke* stroke);
float p_getShadScaleX(PaintStroke* stroke);
float p_getShadScaleY(PaintStroke* stroke);
float p_getShadSoftness(PaintStroke* stroke);
float p_getShadColour(PaintStroke* stroke);
float p_getEmbossLdir(PaintStroke* stroke);
float p_getEmbossOffset(PaintStroke* stroke);
float p_getFillRange(PaintStroke* stroke);
float p_getFillSoftness(PaintStroke* stroke);
float p_getBrushSize(PaintStroke* stroke);
float p_getBrushRate(PaintStroke* stroke);
float p_getBrushPressure(PaintStroke* stroke);
float p_getBrushJitter(PaintStroke* stroke);
float p_getBrushDirection(PaintStroke* stroke);
float p_getBrushRoll(PaintStroke* stroke);
float p_getBrushColour(PaintStroke* stroke);  // the brush opacity percentage
float p_getMaskColourValue(PaintStroke* stroke);
// The tree has no brush noise leaf: reads nothing.
void p_getBrushNoise(PaintStroke* stroke);

uint32_t p_getColour1(PaintStroke* stroke);
uint32_t p_getColour2(PaintStroke* stroke);
uint32_t p_getColour3(PaintStroke* stroke);
void p_getColourValues1(PaintStroke* stroke, float* r, float* g, float* b);
void p_getColourValues2(PaintStroke* stroke, float* r, float* g, float* b);
void p_getColourValues3(PaintStroke* stroke, float* r, float* g, float* b);
uint32_t p_getMaskColour(PaintStroke* stroke);
void p_getGradientStart(PaintStroke* stroke, float* x, float* y);
void p_getGradientEnd(PaintStroke* stroke, float* x, float* y);
// Grey of the alpha in mask drawing (MaskMode 1 or GradientMaskDraw), else the start or end
// colour.
uint32_t p_getGradientColour1(PaintStroke* stroke);
uint32_t p_getGradientColour2(PaintStroke* stroke);
// The three stroke colours; greys of their luminance while MaskMode is 1; other modes than 0, 1
// and 2 leave the outputs.
void p_getGradientColours(PaintStroke* stroke, uint32_t* colour1, uint32_t* colour2,
                          uint32_t* colour3);

void p_getTransTXYZ(PaintStroke* stroke, float* x, float* y, float* z);
void p_getTransSXYZ(PaintStroke* stroke, float* x, float* y, float* z);
void p_getTransRXYZ(PaintStroke* stroke, float* x, float* y, float* z);
void p_getTransCXY(PaintStroke* stroke, float* x, float* y);
void p_getTrans(PaintStroke* stroke, float* tx, float* ty, float* tz, float* sx, float* sy,
                float* sz, float* rx, float* ry, float* rz, float* cx, float* cy);
// Each leaf's value at the geometry frame when it has a key there, else its current value.
void p_getTransCurrentSXYZ(PaintStroke* stroke, float* x, float* y, float* z);
void p_getTransCurrentRXYZ(PaintStroke* stroke, float* x, float* y, float* z);

// Screen height of the stroke's translated and scaled box, at least 1.
float p_getTextSubdivisionSize(PaintStroke* stroke);
