#include "paint/fill_stroke.h"

#include <algorithm>
#include <cmath>

#include "imgproc/colorspace.h"
#include "imgproc/ip_colour.h"
#include "paint/buffers.h"
#include "paint/canvas.h"
#include "paint/floodfill.h"
#include "paint/geometry.h"
#include "paint/paste.h"
#include "paint/paste_draw.h"
#include "paint/stroke_matrix.h"
#include "paint/stroke_params.h"
#include "paint/unzoom.h"
#include "paint/zoom.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"

void p_splitFillRange(float range, float softness, int32_t* hard, int32_t* soft) {
  *hard = std::max(int32_t(range * (1.0f - softness)), 0);
  *soft = std::max(int32_t(range * softness), 0);
}

void p_paintDrawFill(PaintStroke* s, int32_t mode, float* matrix, uint32_t colour1,
                     uint8_t* test, uint8_t* result, int32_t* minX, int32_t* minY, int32_t* maxX,
                     int32_t* maxY) {
  if (!s || !s->data_points || s->pointCount < 1 || !matrix || !test || !result) return;
  blendfunction(BF_ONE, BF_ZERO);
  const float range = std::max(std::trunc(p_getFillRange(s)), 0.0f);
  const float softness = p_getFillSoftness(s) / 100.0f;
  const float opacity = GraphicsRGB ? 1.0f : p_getBrushColour(s) / 100.0f;
  const float* p0 = static_cast<const float*>(s->data_points);
  float x = p0[0], y = p0[1];
  p_transformPoint(matrix, &x, &y, 1);
  // Off the frame (far away or not a number), a seed fills nothing.
  const int32_t seedX = p_screenPixel(x), seedY = p_screenPixel(y);
  int32_t hard = 0, soft = 0;
  p_splitFillRange(range, softness, &hard, &soft);
  const int32_t red = int32_t(colour1 & 0xFF), green = int32_t(colour1 >> 8 & 0xFF),
                blue = int32_t(colour1 >> 16 & 0xFF);
  const bool composite = mode == 2 || mode == 3;
  const uint8_t* image = GraphicsRGB && composite ? PaintZBuffer : nullptr;
  const int32_t select = s->fill_channel_select;
  auto bit = [select](int32_t b) { return (select & b) ? 1 : 0; };
  const int32_t tile = TileCurrent;

  if (s->fill_colour_space == 0) {
    const int32_t source = !GraphicsRGB && !composite ? SRC_ZBUFFER : SRC_AUTO;
    readsource(source);
    PaintReadBuffer(test, tile, 32, source, 0, 0);
    p_fillImageRGB(test, result, image, seedX, seedY, FrameWidth, FrameHeight, 4, hard, soft,
                   red, green, blue, minX, minY, maxX, maxY, opacity, bit(1), bit(2), bit(4));
    readsource(SRC_AUTO);
    PaintDisplayBuffer(result, tile, 32, 0, 0);
    return;
  }
  if (s->fill_colour_space != 1) return;

  if (!GraphicsRGB) {
    const int32_t source = mode == 0 ? SRC_ZBUFFER : SRC_AUTO;
    readsource(source);
    PaintReadBuffer(test, tile, 32, source, 0, 0);
    readsource(SRC_AUTO);
    IP_YUV_Buffer32(test, test);
  } else {
    p_backbufferActive();
    readsource(SRC_AUTO);
    IP_YUV_Screen();
    PaintReadBuffer(test, tile, 32, SRC_AUTO, 0, 0);
    if (PaintZBuffer) {
      // The medium in YUV as well: through the screen and back.
      PaintDisplayBuffer(PaintZBuffer, tile, 32, 0, 0);
      IP_YUV_Screen();
      PaintReadBuffer(PaintZBuffer, tile, 32, SRC_AUTO, 0, 0);
    }
  }
  // A result apart from the test image (the tack and mask passes write into the canvas as it
  // was) must be YUV as well: the fill blends its pixels and the pixels outside the region
  // come back through the conversion to RGB below.
  const bool apart = result != test;
  if (apart) IP_YUV_Buffer32(result, result);
  int32_t fy = 0, fu = 0, fv = 0;
  RgbToYuv(red, green, blue, &fy, &fu, &fv);
  p_fillImageYUV(test, result, image, seedX, seedY, FrameWidth, FrameHeight, 4, hard, soft, fu, fy,
                 fv, minX, minY, maxX, maxY, opacity, bit(8), bit(16), bit(32));
  if (!GraphicsRGB) {
    IP_RGB_Buffer(result, result, 32);
    PaintDisplayBuffer(result, tile, 32, 0, 0);
  } else {
    PaintDisplayBuffer(result, tile, 32, 0, 0);
    IP_RGB_Screen();
    // Those callers show the result afterwards: back to RGB as the screen is.
    if (apart) IP_RGB_Buffer(result, result, 32);
  }
}

void p_compositePasteCoverage(PaintPaste* paste, float opacity, float x, float y, float scaleX,
                              float scaleY) {
  if (!paste || !PaintZBuffer || !PaintTmp2 || !PaintFilterBuffer) return;
  cpack(0);
  clear();
  const int32_t o = int32_t(opacity);
  if (paintTextureCutPaste)
    p_objectDrawTexture(paste, x, y, 1, 0xFFFFFF, o, scaleX, scaleY, 0, 0, 0);
  else
    p_objectDrawQuad(paste, x, y, 1, 0xFFFFFF, o, scaleX, scaleY, 0, 0, 0);
  readsource(SRC_AUTO);
  PaintReadBuffer(PaintFilterBuffer, TileCurrent, 32, SRC_AUTO, 0, 0);
  // Bytes alpha, blue, green, red: the red of the coverage becomes the medium's alpha.
  for (int64_t p = 0; p < int64_t(FramePixelSize); ++p) PaintZBuffer[p * 4] = PaintFilterBuffer[p * 4 + 3];
  blendfunction(BF_ONE, BF_ZERO);
  PaintDisplayBuffer(PaintTmp2, TileCurrent, 32, 0, 0);
  blendfunction(BF_SA, BF_MSA);
  PaintDisplayBuffer(PaintZBuffer, TileCurrent, 32, 0, 0);
  blendfunction(BF_ONE, BF_ZERO);
}
