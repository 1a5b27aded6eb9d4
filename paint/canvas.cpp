/*
 * Works out where the picture lies on the screen and converts between screen and picture
 * coordinates. p_setImageBufferCoord stores the rectangle that p_getImageCoord derives from zoom,
 * tile and canvas area, and the conversions measure from its lower corner, so it must be called
 * again after any of these change. The remaining functions hold the pixel ratio and wrap the
 * graphics library's drawing state.
 */
#include "paint/canvas.h"

#include <cmath>
#include <numbers>

#include "paint/geometry.h"
#include "paint/paint.h"
#include "paint/zoom.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"

// The ends are inclusive, so the width is XX - X + 1.
int16_t PaintImageBufferX = 0, PaintImageBufferXX = 0, PaintImageBufferY = 0,
        PaintImageBufferYY = 0, PaintImageBufferWidth = 0, PaintImageBufferHeight = 0;

float circleTable[CircleTableSize][2];
int32_t inittables = 0;

namespace {

float ratioX = 1, ratioY = 1;
// Last value given to p_setSubPixel, kept here so that p_getSubPixel can answer without asking the
// graphics library.
int32_t subPixelFlag = 0;

// A screen coordinate truncated toward zero into 16 bits; values beyond the 16-bit range (a
// huge zoom, a wild radius) stop at its ends rather than wrap.
int16_t truncateToShort(float v) {
  // NaN fails both range tests below and would reach the cast, whose result is then undefined.
  // Otherwise -3.7 gives -3 and 40000 gives 32767.
  if (std::isnan(v)) return 0;
  if (v <= -32768.0f) return -32768;
  if (v >= 32767.0f) return 32767;
  return int16_t(v);
}

}  // namespace

float p_getZfactor(int32_t zoom) {
  if (zoom > 0) return float(zoom);
  // Zero and negative settings shrink the picture: 0 gives 1/2, -1 gives 1/3 and -2 gives 1/4. The
  // factor is therefore above zero, and the conversions can divide by it.
  return float(-1.0 / (double(zoom) - 2.0));
}

void p_screenToWorld(int32_t zoom, int32_t panX, int32_t panY, float screenX, float screenY,
                     float* imageX, float* imageY) {
  // With zoom 2, pan 10 and the rectangle starting at 100, screen 140 becomes (140 - 100) / 2 + 10
  // = 30.
  const float z = p_getZfactor(zoom);
  *imageX = (screenX - float(PaintImageBufferX)) / z + float(panX);
  *imageY = (screenY - float(PaintImageBufferY)) / z + float(panY);
}

void p_worldToScreen(int32_t zoom, int32_t panX, int32_t panY, float* screenX, float* screenY,
                     float imageX, float imageY) {
  // The exact reverse of the steps above: (30 - 10) * 2 + 100 = 140.
  const float z = p_getZfactor(zoom);
  *screenX = (imageX - float(panX)) * z + float(PaintImageBufferX);
  *screenY = (imageY - float(panY)) * z + float(PaintImageBufferY);
}

// A size is a length, so pan and corner play no part: 20 screen pixels at zoom 4 cover 5 picture
// pixels.
float p_screenToWorldBrushSize(int32_t zoom, float size) { return size / p_getZfactor(zoom); }
float p_worldToScreenBrushSize(int32_t zoom, float size) { return size * p_getZfactor(zoom); }

void p_getImageCoord(int16_t* x0, int16_t* x1, int16_t* y0, int16_t* y1) {
  const float z = p_getZfactor(PaintZoomNumeric.Value);
  const float w = float(FrameWidth) * z, h = float(FrameHeight) * z;
  const bool tiled =
      Tiles != 0 && ((TileCurrent >= 2 && TileCurrent <= 6) ||
                     (TileCurrent == 0 && GraphicsRGB == 0 && paintProcessing == 1));
  if (tiled && TileCurrent == 2) {
    // The half-size tile: centred in the canvas area, kept from sinking below its bottom.
    *x0 = truncateToShort(float(PaintFrameBufferX) + (float(PaintFrameBufferWidth) - w) * 0.5f);
    *x1 = truncateToShort(float(*x0) + w - 1);
    *y0 = truncateToShort(float(PaintFrameBufferY) + (float(PaintFrameBufferHeight) - h) * 0.5f);
    *y1 = truncateToShort(float(*y0) + h - 1);
    // Happens when the picture is taller than the area. Both ends move up by the same amount, so
    // the height is kept and the excess runs past the top: 600 rows in an area of rows 0 to 485
    // start at -57 and are moved to 0 to 599.
    if (*y0 < PaintFrameBufferY) {
      const int32_t up = PaintFrameBufferY - *y0;
      *y0 = PaintFrameBufferY;
      *y1 = truncateToShort(float(*y1 + up));
    }
    return;
  }
  // Here the picture takes the frame buffer's own rectangle, and for the tiles this holds at any
  // zoom. The exact comparison with 1 works because zoom 1 converts to exactly 1.0.
  if (tiled || (Tiles == 0 && z == 1.0f && FrameBufferY >= PaintFrameBufferY)) {
    *x0 = FrameBufferX;
    *x1 = FrameBufferXX;
    *y0 = FrameBufferY;
    *y1 = FrameBufferYY;
    return;
  }
  // A picture smaller than the area is centred in it, the odd pixel to the right and top; a
  // larger one fills it (sizes beyond 16 bits only need to compare as larger).
  const int32_t iw = int32_t(std::fmin(w, 65536.0f)), ih = int32_t(std::fmin(h, 65536.0f));
  // In an area from 0 to 1279 a picture 719 wide gets 280 to 998, leaving 280 pixels on the left
  // and 281 on the right.
  if (iw < PaintFrameBufferWidth) {
    *x0 = int16_t(PaintFrameBufferX + (PaintFrameBufferWidth - iw) / 2);
    *x1 = int16_t(*x0 + iw - 1);
  } else {
    *x0 = PaintFrameBufferX;
    *x1 = PaintFrameBufferXX;
  }
  if (ih < PaintFrameBufferHeight) {
    *y0 = int16_t(PaintFrameBufferY + (PaintFrameBufferHeight - ih) / 2);
    *y1 = int16_t(*y0 + ih - 1);
  } else {
    *y0 = PaintFrameBufferY;
    *y1 = PaintFrameBufferYY;
  }
}

void p_getImageCenter(float* x, float* y) {
  const int32_t zoom = PaintZoomNumeric.Value;
  // p_getImageCoord reads the zoom from the control, so the value is set to 1 for the call and put
  // back right after. The result is the centre at zoom 1, whatever the zoom shown.
  PaintZoomNumeric.Value = 1;
  int16_t x0, x1, y0, y1;
  p_getImageCoord(&x0, &x1, &y0, &y1);
  PaintZoomNumeric.Value = zoom;
  *x = float(x0 + x1) * 0.5f;
  *y = float(y0 + y1) * 0.5f;
}

void p_setImageBufferCoord() {
  p_getImageCoord(&PaintImageBufferX, &PaintImageBufferXX, &PaintImageBufferY,
                  &PaintImageBufferYY);
  PaintImageBufferWidth = int16_t(PaintImageBufferXX - PaintImageBufferX + 1);
  PaintImageBufferHeight = int16_t(PaintImageBufferYY - PaintImageBufferY + 1);
}

// Besides limiting drawing to the picture, this refreshes the stored rectangle on which the
// coordinate conversions depend.
void PaintGraphicsFrameMask() {
  p_setImageBufferCoord();
  scrmask(PaintImageBufferX, PaintImageBufferXX, PaintImageBufferY, PaintImageBufferYY);
}

// Any mode other than 0 and 1 leaves the ratios as they were.
void p_changePixelRatio(int32_t mode) {
  if (mode == 0) {
    ratioX = 1;
    ratioY = 1;
  } else if (mode == 1) {
    ratioX = GraphicsPixelAspectRatio;
    ratioY = 1;
  }
}

void p_getPixelRatio(float* x, float* y) {
  *x = ratioX;
  *y = ratioY;
}

int32_t p_nonSquarePixelRatio() {
  // A small tolerance keeps a ratio that differs from 1 by rounding alone from counting as
  // non-square.
  return std::fabs(ratioX - 1.0f) > 0.0001f || std::fabs(ratioY - 1.0f) > 0.0001f;
}

// Horizontal distance between the places two matrices send the same point to, scaled by the pixel
// ratio. The point is a row vector, with the translation in elements 6 and 7. There is no
// perspective division. Two pure translations of 12 and 2 give 10 * ratioX.
float p_calXRatioMove(const float a[9], const float b[9], float x, float y) {
  const float xa = x * a[0] + y * a[3] + a[6];
  const float xb = x * b[0] + y * b[3] + b[6];
  return (xa - xb) * ratioX;
}

void p_setOrtho(float originX, float originY) {
  // The half puts whole coordinates at the middle of a unit: origin 0 and a maximum of 1279 span
  // -0.5 to 1279.5. In RGB graphics the range starts 200 units further left and lower.
  const float margin = GraphicsRGB ? 200.5f : 0.5f;
  ortho2(originX - margin, originX + float(GraphicsMaxX) + 0.5f, originY - margin,
         originY + float(GraphicsMaxY) + 0.5f);
}

// This and the next two functions each set all three switches, so they can be called in any order
// without leaving an earlier target enabled.
void p_zbufferActive() {
  zdraw(TRUE);
  frontbuffer(FALSE);
  backbuffer(FALSE);
}

void p_backbufferActive() {
  zdraw(FALSE);
  frontbuffer(FALSE);
  backbuffer(TRUE);
}

void p_frontbufferActive() {
  zdraw(FALSE);
  frontbuffer(TRUE);
  backbuffer(FALSE);
}

void p_setSubPixel(int32_t flag) {
  subPixelFlag = flag;
  subpixel(flag);
}

int32_t p_getSubPixel() { return subPixelFlag; }

void p_initTable() {
  // The angle is stepped in single precision, as the brush outlines built on the table expect.
  const float step = float(2.0 * std::numbers::pi / 180.0);
  float angle = 0;
  // Entry i holds the cosine and sine of about i degrees, starting from 1 and 0.
  for (int i = 0; i < CircleTableSize; ++i) {
    circleTable[i][0] = std::cos(angle);
    circleTable[i][1] = std::sin(angle);
    angle += step;
  }
  // Marks the table as filled for code that tests it; the function itself does not, and each call
  // fills the table again.
  inittables = 1;
}

void p_circs(float x, float y, float radius) {
  // circs takes 16-bit integers, so fractions are dropped: a radius of 10.9 is drawn as 10.
  circs(truncateToShort(x), truncateToShort(y), truncateToShort(radius));
}

// Holds the screen mask found at construction and restores it at the end of the scope, early
// returns included. Nested objects unwind in reverse order, so each puts back the mask it found.
SavedScreenMask::SavedScreenMask() { getscrmask(&left_, &right_, &bottom_, &top_); }
SavedScreenMask::~SavedScreenMask() { scrmask(left_, right_, bottom_, top_); }
