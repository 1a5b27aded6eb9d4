/*
 * Reads a stroke's animated parameters by evaluating its channel leaves at
 * paintGeometryFrameNumber, so every result follows that shared frame. Colours pass through
 * p_percentToByte into packed words, while the value getters return the leaves' numbers
 * unconverted. MaskMode and GradientMaskDraw decide whether gradient colours come out as colours
 * or greys. The transform getters feed the matrix builders, and the text subdivision size in turn
 * uses such a matrix to measure the stroke on screen.
 */
#include "paint/stroke_params.h"

#include <initializer_list>

#include "imgproc/colorspace.h"
#include "paint/canvas.h"
#include "paint/show.h"
#include "paint/stroke_channels.h"
#include "paint/stroke_matrix.h"
#include "paint/zoom.h"
#include "shell/tile.h"

int32_t GradientMaskDraw = 0;

namespace {

// The single place where the frame is chosen; the stroke getters below reach their leaves through
// it, apart from unkeyed leaves in keyedOrCurrent.
float at(ChannelStruct* leaf) { return ChGetInterpolatedValue(leaf, paintGeometryFrameNumber); }

// Each byte is widened before its shift so the parts cannot overlap. Percentages 100, 20 and 0
// become 255, 51 and 0, packed as 0x0033FF.
uint32_t packed(ChannelStruct* r, ChannelStruct* g, ChannelStruct* b) {
  return uint32_t(p_percentToByte(at(r))) | uint32_t(p_percentToByte(at(g))) << 8 |
         uint32_t(p_percentToByte(at(b))) << 16;
}

void values(ChannelStruct* r, ChannelStruct* g, ChannelStruct* b, float* outR, float* outG,
            float* outB) {
  *outR = at(r);
  *outG = at(g);
  *outB = at(b);
}

// Either switch alone is enough to select the alpha. The colour leaves are then not read.
uint32_t gradientColour(ChannelStruct* r, ChannelStruct* g, ChannelStruct* b, ChannelStruct* a) {
  if (MaskMode == 1 || GradientMaskDraw) return p_greyWord(p_percentToByte(at(a)));
  return packed(r, g, b);
}

// An unkeyed leaf can hold a current value that differs from its interpolated curve, and this
// returns that value. A missing leaf counts as 0, even for a scale.
float keyedOrCurrent(ChannelStruct* leaf) {
  if (!leaf) return 0.0f;
  if (ChGetKeyIndexFromFrame(leaf, paintGeometryFrameNumber) >= 0) return at(leaf);
  return ChGetCurrentValue(leaf);
}

}  // namespace

uint8_t p_percentToByte(double percentage) {
  // Adding a half before the cut rounds to nearest: 0.1 percent gives 0.755 and so 0, 0.2 percent
  // gives 1.01 and so 1.
  const double v = percentage * 2.55 + 0.5;
  if (!(v >= 0.0)) return 0;  // also NaN
  // Limits before the conversion, because converting a double outside the range of uint8_t is
  // undefined.
  if (v >= 255.0) return 255;
  return uint8_t(v);
}

uint32_t p_greyWord(uint8_t v) { return uint32_t(v) | uint32_t(v) << 8 | uint32_t(v) << 16; }

// These getters dereference the stroke without a test, so it must not be null. Percentages among
// them come back as stored, for callers that need more precision than a byte.
float p_getTextSize(PaintStroke* s) { return at(s->chTextSize); }
float p_getTextKern(PaintStroke* s) { return at(s->chTextKern); }
float p_getTextItalize(PaintStroke* s) { return at(s->chTextItalic); }
float p_getWireWidth(PaintStroke* s) { return at(s->chWireWidth); }
float p_getShadShearX(PaintStroke* s) { return at(s->chShadShearX); }
float p_getShadShearY(PaintStroke* s) { return at(s->chShadShearY); }
float p_getShadScaleX(PaintStroke* s) { return at(s->chShadScaleX); }
float p_getShadScaleY(PaintStroke* s) { return at(s->chShadScaleY); }
float p_getShadSoftness(PaintStroke* s) { return at(s->chShadSoftness); }
float p_getShadColour(PaintStroke* s) { return at(s->chShadColour); }
float p_getEmbossLdir(PaintStroke* s) { return at(s->chEmbossLdir); }
float p_getEmbossOffset(PaintStroke* s) { return at(s->chEmbossOffset); }
float p_getFillRange(PaintStroke* s) { return at(s->chFillRange); }
float p_getFillSoftness(PaintStroke* s) { return at(s->chFillSoftness); }
float p_getBrushSize(PaintStroke* s) { return at(s->chBrushSize); }
float p_getBrushRate(PaintStroke* s) { return at(s->chBrushRate); }
float p_getBrushPressure(PaintStroke* s) { return at(s->chBrushPressure); }
float p_getBrushJitter(PaintStroke* s) { return at(s->chBrushJitter); }
float p_getBrushDirection(PaintStroke* s) { return at(s->chBrushDirection); }
float p_getBrushRoll(PaintStroke* s) { return at(s->chBrushRoll); }
float p_getBrushColour(PaintStroke* s) { return at(s->chBrushColor); }
float p_getMaskColourValue(PaintStroke* s) { return at(s->chMaskA); }
void p_getBrushNoise(PaintStroke*) {}

uint32_t p_getColour1(PaintStroke* s) { return packed(s->chColour1R, s->chColour1G, s->chColour1B); }
uint32_t p_getColour2(PaintStroke* s) { return packed(s->chColour2R, s->chColour2G, s->chColour2B); }
uint32_t p_getColour3(PaintStroke* s) { return packed(s->chColour3R, s->chColour3G, s->chColour3B); }

// The unpacked counterpart of p_getColour1: no rounding and no limit to 0 .. 100 is applied.
void p_getColourValues1(PaintStroke* s, float* r, float* g, float* b) {
  values(s->chColour1R, s->chColour1G, s->chColour1B, r, g, b);
}
void p_getColourValues2(PaintStroke* s, float* r, float* g, float* b) {
  values(s->chColour2R, s->chColour2G, s->chColour2B, r, g, b);
}
void p_getColourValues3(PaintStroke* s, float* r, float* g, float* b) {
  values(s->chColour3R, s->chColour3G, s->chColour3B, r, g, b);
}

// The same leaf as p_getMaskColourValue, but rounded to a byte and repeated in all three channels,
// so 20 percent gives 0x333333.
uint32_t p_getMaskColour(PaintStroke* s) { return p_greyWord(p_percentToByte(at(s->chMaskA))); }

void p_getGradientStart(PaintStroke* s, float* x, float* y) {
  *x = at(s->chGradStartX);
  *y = at(s->chGradStartY);
}
void p_getGradientEnd(PaintStroke* s, float* x, float* y) {
  *x = at(s->chGradEndX);
  *y = at(s->chGradEndY);
}

// Only the leaves differ between the two gradient ends; the choice between grey and colour is made
// in gradientColour, so both ends always agree on it.
uint32_t p_getGradientColour1(PaintStroke* s) {
  return gradientColour(s->chGradStartR, s->chGradStartG, s->chGradStartB, s->chGradStartA);
}
uint32_t p_getGradientColour2(PaintStroke* s) {
  return gradientColour(s->chGradEndR, s->chGradEndG, s->chGradEndB, s->chGradEndA);
}

void p_getGradientColours(PaintStroke* s, uint32_t* colour1, uint32_t* colour2,
                          uint32_t* colour3) {
  // Callers must set the three outputs beforehand if another mode can be active, because nothing
  // is written then.
  if (MaskMode != 0 && MaskMode != 1 && MaskMode != 2) return;
  *colour1 = p_getColour1(s);
  *colour2 = p_getColour2(s);
  *colour3 = p_getColour3(s);
  if (MaskMode != 1) return;
  // Bits 8-15 of the converted word are spread over all three channels, replacing the colours just
  // stored. GradientMaskDraw has no influence here.
  for (uint32_t* c : {colour1, colour2, colour3})
    *c = p_greyWord(uint8_t((RgbToYuvPack(*c) >> 8) & 0xFF));
}

void p_getTransTXYZ(PaintStroke* s, float* x, float* y, float* z) {
  *x = at(s->chTX);
  *y = at(s->chTY);
  *z = at(s->chTZ);
}
void p_getTransSXYZ(PaintStroke* s, float* x, float* y, float* z) {
  *x = at(s->chSX);
  *y = at(s->chSY);
  *z = at(s->chSZ);
}
void p_getTransRXYZ(PaintStroke* s, float* x, float* y, float* z) {
  *x = at(s->chRX);
  *y = at(s->chRY);
  *z = at(s->chRZ);
}
void p_getTransCXY(PaintStroke* s, float* x, float* y) {
  *x = at(s->chCX);
  *y = at(s->chCY);
}
// Fills all eleven outputs, none of which may be null. The matrix code takes its whole transform
// from this one call, so its parts belong to the same frame.
void p_getTrans(PaintStroke* s, float* tx, float* ty, float* tz, float* sx, float* sy, float* sz,
                float* rx, float* ry, float* rz, float* cx, float* cy) {
  p_getTransTXYZ(s, tx, ty, tz);
  p_getTransSXYZ(s, sx, sy, sz);
  p_getTransRXYZ(s, rx, ry, rz);
  p_getTransCXY(s, cx, cy);
}

// Unlike p_getTransSXYZ, the three axes are decided separately: x may come from a key at this
// frame while y and z are current values.
void p_getTransCurrentSXYZ(PaintStroke* s, float* x, float* y, float* z) {
  *x = keyedOrCurrent(s->chSX);
  *y = keyedOrCurrent(s->chSY);
  *z = keyedOrCurrent(s->chSZ);
}
void p_getTransCurrentRXYZ(PaintStroke* s, float* x, float* y, float* z) {
  *x = keyedOrCurrent(s->chRX);
  *y = keyedOrCurrent(s->chRY);
  *z = keyedOrCurrent(s->chRZ);
}

// Measures with the rotation left out: text 200 wide and 20 high, turned by 90 degrees, would
// otherwise report a height near 200 instead of 20.
float p_getTextSubdivisionSize(PaintStroke* s) {
  float matrix[9];
  float box[4] = {s->bbox[0], s->bbox[1], s->bbox[2], s->bbox[3]};
  p_genTranslateScaleMatrix(s, matrix);
  p_transformBBox(box, matrix);
  float x0, y0, x1, y1;
  p_worldToScreen(PaintZoomNumeric.Value, TilePanX, TilePanY, &x0, &y0, box[0], box[1]);
  p_worldToScreen(PaintZoomNumeric.Value, TilePanX, TilePanY, &x1, &y1, box[2], box[3]);
  const float height = y1 - y0;
  // The floor also catches a box that comes out with zero or negative height, so a caller may
  // divide by the result.
  return height < 1.0f ? 1.0f : height;
}
