// The brush dab rules: for each medium and mask mode, the planes a dab's coverage and paint
// go into, the mask store update and the display of the dab rectangle; a set-up run once at
// the start of a stroke, and for mask mode 2 the mask store put back at its end.
#pragma once

#include <cstdint>

#include "base/numeric_record.h"

// Samples between two readings of the impression medium's target colour (1 or more).
extern NumericRecord ImpressionSamplesNumeric;
// The morph warp centre in the unit square of the grabbed texture, and its texture point.
extern float MorphBrushCenter[2];
extern const float MorphBrushCenterTexture[2];
// Texture properties of the morph texture: bilinear, or point minification.
extern const float PaintTexPropsSoft[7], PaintTexPropsHard[7];
constexpr int PaintMessageNoStampImage = 153;

void p_dabSetup(int32_t maskMode);
// Lays the dab of the accepted sample; 0 when the sample ends without its log line.
int32_t p_layDab(int32_t maskMode);
void p_dabFinish(int32_t maskMode);

// The dab rectangle of (x, y) grabbed from the canvas into `destination` (width x height
// packed pixels), the z plane holding the canvas image afterwards.
void p_grabBrushImage(int32_t x, int32_t y, int32_t halfWidth, int32_t halfHeight, int32_t width,
                      int32_t height, uint32_t* destination);
void p_grabBrushArea(int32_t x, int32_t y, int32_t halfWidth, int32_t halfHeight, int32_t width,
                     int32_t height, uint32_t* destination);
// Refits the drag or stamp image to a dab of width x height. Stamp (10): the kept size becomes
// the new one and the stamp is fetched again into destination (PaintColor when there is
// none). Drag (6): the grabbed source of the kept size is resampled into destination, the
// kept size left as it was. Other media: nothing.
void p_fitBrushImage(int32_t medium, int32_t& keptWidth, int32_t& keptHeight, int32_t width, int32_t height,
                     const uint32_t* source, uint32_t* destination);

// The impression colour ramp of a stroke whose target colour (red, green, blue) the caller
// reads: started from the first target, then stepped once a dab, `target` asked again every
// ImpressionSamplesNumeric dabs. Both give the dab colour, packed.
using ImpressionTarget = void (*)(float target[3]);
uint32_t p_impressionStart(ImpressionTarget target);
uint32_t p_impressionStep(ImpressionTarget target);
// The morph: the 2·size square around the pen, as the z plane holds it, becomes texture 2
// through `texture` (room for a frame), the warp centre and start point reset; each warp then
// redraws the disc around the start point into the drawing plane, its centre pulled by the pen.
void p_morphStart(uint32_t* texture);
void p_morphWarp();
// The drag or stamp image of a stroke, size x size pixels in `image`; each write lays it over
// the dab rectangle (blending as set), refitted by p_fitBrushImage when the dab's size differs.
void p_keepBrushImage(uint32_t* image, int32_t size);
void p_writeBrushImage(int32_t medium);
