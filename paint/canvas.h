// The paint canvas on the screen: the arithmetic between screen and image pixels at a zoom and
// pan, the screen rectangle the image occupies, the pixel ratio of non-square displays, the
// canvas projection, the drawing target, the subpixel switch and the circle table.
#pragma once

#include <cstdint>

// The screen rectangle of the canvas image, inclusive (width = XX - X + 1). Written by
// p_setImageBufferCoord and PaintGraphicsFrameMask, which must run after every change of zoom,
// pan, tiles or canvas area; the mappings read it as it stands.
extern int16_t PaintImageBufferX, PaintImageBufferXX, PaintImageBufferY, PaintImageBufferYY,
    PaintImageBufferWidth, PaintImageBufferHeight;

// (cosine, sine) of 0, 2, 4 ... 358 degrees; inittables is 1 once p_initTable has filled it.
constexpr int CircleTableSize = 180;
extern float circleTable[CircleTableSize][2];
extern int32_t inittables;

// Zoom factor of a zoom number: n for n > 0, -1 / (n - 2) for n <= 0 (0 gives 1/2).
float p_getZfactor(int32_t zoom);
void p_screenToWorld(int32_t zoom, int32_t panX, int32_t panY, float screenX, float screenY,
                     float* imageX, float* imageY);
void p_worldToScreen(int32_t zoom, int32_t panX, int32_t panY, float* screenX, float* screenY,
                     float imageX, float imageY);
float p_screenToWorldBrushSize(int32_t zoom, float size);
float p_worldToScreenBrushSize(int32_t zoom, float size);

// The image rectangle for the current zoom, tiles and canvas area.
void p_getImageCoord(int16_t* x0, int16_t* x1, int16_t* y0, int16_t* y1);
// The centre of the image rectangle at zoom 1.
void p_getImageCenter(float* x, float* y);
void p_setImageBufferCoord();
// p_setImageBufferCoord, then limits all drawing to the image rectangle.
void PaintGraphicsFrameMask();

// Pixel ratio (x, y): mode 0 square (1, 1), 1 the display's (GraphicsPixelAspectRatio, 1);
// other modes leave it.
void p_changePixelRatio(int32_t mode);
void p_getPixelRatio(float* x, float* y);
int32_t p_nonSquarePixelRatio();
// x of (x, y) under the 3x3 row-vector matrix a minus its x under b, times the x ratio.
float p_calXRatioMove(const float a[9], const float b[9], float x, float y);

// The canvas projection with pixel centres on integer coordinates; in RGB mode it spans the
// viewport paint drawing sets there, 200 pixels beyond the left and bottom screen edges.
void p_setOrtho(float originX, float originY);

// The drawing target: the front buffer, the back buffer or the z-buffer planes (colour drawn
// there is the paint module's PaintZBuffer plane).
void p_frontbufferActive();
void p_backbufferActive();
void p_zbufferActive();

void p_setSubPixel(int32_t flag);
int32_t p_getSubPixel();  // the flag last set, not asked of the graphics library

void p_initTable();

// The screen mask in force when it is made, put back when it goes.
class SavedScreenMask {
 public:
  SavedScreenMask();
  ~SavedScreenMask();
  SavedScreenMask(const SavedScreenMask&) = delete;
  SavedScreenMask& operator=(const SavedScreenMask&) = delete;

 private:
  short left_ = 0, right_ = 0, bottom_ = 0, top_ = 0;
};
// A circle outline with the centre and radius truncated toward zero to 16 bits.
void p_circs(float x, float y, float radius);
