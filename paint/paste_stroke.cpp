#include "paint/paste_stroke.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "paint/buffers.h"
#include "paint/canvas.h"
#include "paint/correct.h"
#include "paint/entry.h"
#include "paint/fill_stroke.h"
#include "paint/geometry.h"
#include "paint/geometry_mode.h"
#include "paint/paste.h"
#include "paint/paste_draw.h"
#include "paint/paste_emboss.h"
#include "paint/stroke_matrix.h"
#include "paint/stroke_params.h"
#include "paint/unzoom.h"
#include "paint/zoom.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr uint32_t AlphaMask = 0xFF000000u, ColourMask = 0x00FFFFFFu, AllMask = 0xFFFFFFFFu;
constexpr int32_t SoftShadowLimit = 200;

int32_t zoom() { return PaintZoomNumeric.Value; }
int32_t pasteStep() { return std::max(paintGeometryPasteStepNumeric.Value, 1); }

void toScreen(float x, float y, float* sx, float* sy) {
  p_worldToScreen(zoom(), TilePanX, TilePanY, sx, sy, x, y);
}

bool near(float v, float to) { return std::fabs(v - to) <= 0.0001f; }

void copyCanvasRect() {
  rectcopy(PaintImageBufferX, PaintImageBufferY, PaintImageBufferXX, PaintImageBufferYY,
           PaintImageBufferX, PaintImageBufferY);
}

// The back plane's alpha set to the opacity, so that a copy blended (1 - sa, sa) onto the
// z-buffer plane mixes canvas x (1 - o) with what the z-buffer plane holds x o.
void mixOpacityIntoZ(int32_t po) {
  p_backbufferActive();
  wmpack(AlphaMask);
  cpack(uint32_t(std::trunc(double(po) * 2.55)) << 24);
  clear();
  blendfunction(BF_MSA, BF_SA);
  p_zbufferActive();
  wmpack(ColourMask);
  readsource(SRC_BACK);
  copyCanvasRect();
}

struct PasteGeometry {
  PaintStroke* s;
  PaintPaste* paste;
  uint32_t colour;
  int32_t mode;
  int32_t po, so;
  float zf;
  float shearX, shearY, shadowScaleX, shadowScaleY;
  float x0, y0, x1, y1;  // S0 and S1
  bool quick() const { return mode == 0 && !paintTextureCutPaste; }
  void screenPoints() {
    float ix0, iy0, ix1, iy1;
    p_getPastePoints(s, &ix0, &iy0, &ix1, &iy1);
    toScreen(ix0, iy0, &x0, &y0);
    toScreen(ix1, iy1, &x1, &y1);
  }
  void shadowShape(float x, float y) const {
    p_drawPasteImage(paste, false, x, y, 1, 0xFFFFFF, so, zf * shadowScaleX, zf * shadowScaleY,
                     shearX, shearY, 0);
  }
};

// The shadow shape rendered white on black and read into PaintTmp2 at the tile's place.
void renderShadowShape(const PasteGeometry& g, float x, float y, int32_t tile) {
  wmpack(ColourMask);
  cpack(0);
  clear();
  blendfunction(BF_SA, BF_MSA);
  g.shadowShape(x, y);
  blendfunction(BF_ONE, BF_ZERO);
  readsource(SRC_AUTO);
  PaintReadBuffer(PaintTmp2, tile, 32, SRC_AUTO, 0, 0);
}

void softShadow(PasteGeometry& g, int32_t softness) {
  if (!PaintZBuffer || !PaintTmp2) return;
  readsource(SRC_AUTO);
  PaintReadBuffer(PaintZBuffer, TileCurrent, 32, SRC_AUTO, 0, 0);
  blendfunction(BF_ONE, BF_ZERO);
  std::memset(PaintTmp2, 0, size_t(FramePixelSize) * 4);
  if (!GraphicsRGB && g.mode != 3) p_hidePaintWindow();
  if (Tiles && TileCurrent != 1 && TileCurrent != 2) {
    // Each quadrant that holds the stroke renders its part of the shape.
    PaintStroke* next = g.s->next;
    const int16_t panX = TilePanX, panY = TilePanY;
    g.s->next = nullptr;
    for (int32_t tile = 3; tile <= 6; ++tile) {
      if (!p_setTilePan(g.s, tile, 0)) continue;
      Matrix saved;
      getmatrix(saved);
      popmatrix();
      pushmatrix();
      p_loadTRS(g.s);
      g.screenPoints();
      renderShadowShape(g, g.x1, g.y1, tile);
      loadmatrix(saved);
    }
    g.s->next = next;
    TilePanX = panX, TilePanY = panY;
    g.screenPoints();
  } else {
    renderShadowShape(g, g.x1, g.y1, TileCurrent);
  }
  p_boxFilterRed(PaintTmp2, std::min(softness, SoftShadowLimit));
  if (GraphicsRGB) {
    // The blurred red becomes the canvas's alpha; the colour is laid through it.
    pixmode(PM_SHIFT, 24);
    wmpack(AlphaMask);
    PaintDisplayBuffer(PaintTmp2, TileCurrent, 32, 0, 0);
    pixmode(PM_SHIFT, 0);
    wmpack(ColourMask);
    PaintDisplayBuffer(PaintZBuffer, TileCurrent, 32, 0, 0);
    popmatrix();
    blendfunction(BF_DA, BF_MDA);
    cpack(g.colour);
    glcompat(GLC_OLDPOLYGON, 0);
    rectf(Coord(PaintImageBufferX), Coord(PaintImageBufferY), Coord(PaintImageBufferXX + 1),
          Coord(PaintImageBufferYY + 1));
    glcompat(GLC_OLDPOLYGON, 1);
    blendfunction(BF_SA, BF_MSA);
    pushmatrix();
    p_loadTRS(g.s);
    return;
  }
  // Bytes alpha, blue, green, red: the colour everywhere, the blurred red as its alpha.
  const uint8_t r = uint8_t(g.colour), gr = uint8_t(g.colour >> 8), b = uint8_t(g.colour >> 16);
  for (int64_t p = 0; p < int64_t(FramePixelSize); ++p) {
    uint8_t* q = PaintTmp2 + p * 4;
    q[0] = q[3];
    q[1] = b, q[2] = gr, q[3] = r;
  }
  PaintDisplayBuffer(PaintZBuffer, TileCurrent, 32, 0, 0);
  blendfunction(BF_SA, BF_MSA);
  PaintDisplayBuffer(PaintTmp2, TileCurrent, 32, 0, 0);
  if (g.mode != 3) p_unhidePaintWindow();
}

// Types 1, 2 and 9 in the accumulation: canvas x w1 + paste x w2, clamped on return.
void accumulatedBlend(const PasteGeometry& g, int32_t type, int32_t corrected) {
  readsource(SRC_AUTO);
  p_zbufferActive();
  wmpack(ColourMask);
  blendfunction(BF_ONE, BF_ZERO);
  copyCanvasRect();
  readsource(SRC_ZBUFFER);
  const float canvasWeight = type == PasteBlendDifference ? -1.0f : 1.0f;
  const float pasteWeight = type == PasteBlendSubtract ? -1.0f : 1.0f;
  if (GraphicsAcbuf) {
    acbuf(AC_CLEAR_ACCUMULATE, canvasWeight);
  } else {
    PaintReadBuffer(PaintTmp2, TileCurrent, 32, SRC_ZBUFFER, 0, 0);
    IP_acbuf_32(IP_AC_CLEAR_ACCUMULATE, canvasWeight, PaintTmp2);
  }
  wmpack(AllMask);
  blendfunction(BF_ONE, BF_ZERO);
  p_drawPasteImage(g.paste, false, g.x0, g.y0, 0, g.colour, 100, g.zf, g.zf, 0, 0, corrected);
  if (GraphicsAcbuf) {
    acbuf(AC_ACCUMULATE, pasteWeight);
    wmpack(ColourMask);
    acbuf(AC_RETURN, 1.0f);
  } else {
    PaintReadBuffer(PaintTmp2, TileCurrent, 32, SRC_ZBUFFER, 0, 0);
    IP_acbuf_32(IP_AC_ACCUMULATE, pasteWeight, PaintTmp2);
    wmpack(ColourMask);
    IP_acbuf_32(IP_AC_RETURN, 1.0f, PaintTmp2);
    PaintDisplayBuffer(PaintTmp2, TileCurrent, 32, 0, 0);
  }
  p_backbufferActive();
  if (g.po != 100) {
    mixOpacityIntoZ(g.po);
    p_backbufferActive();
  }
  readsource(SRC_ZBUFFER);
  blendfunction(BF_SA, BF_MSA);
  wmpack(ColourMask);
  copyCanvasRect();
}

// Types 6, 7 and 8: the kernels combine the canvas and the canvas with the paste in it.
void kernelBlend(const PasteGeometry& g, int32_t type, int32_t corrected) {
  if (!PaintZBuffer || !PaintTmp2) return;
  readsource(SRC_AUTO);
  PaintReadBuffer(PaintTmp2, TileCurrent, 32, SRC_AUTO, 0, 0);
  p_zbufferActive();
  wmpack(ColourMask);
  blendfunction(BF_ONE, BF_ZERO);
  copyCanvasRect();
  wmpack(AllMask);
  p_drawPasteImage(g.paste, false, g.x0, g.y0, 0, g.colour, 100, g.zf, g.zf, 0, 0, corrected);
  readsource(SRC_ZBUFFER);
  PaintReadBuffer(PaintZBuffer, TileCurrent, 32, SRC_ZBUFFER, 0, 0);
  if (type == PasteBlendDarker) IP_Non_Add_Min_Buffer(PaintTmp2, PaintZBuffer, 32);
  else if (type == PasteBlendLighter) IP_Non_Add_Max_Buffer(PaintTmp2, PaintZBuffer, 32);
  else IP_Multiply_Buffer(PaintTmp2, PaintZBuffer, PaintZBuffer, 32);
  if (g.po == 100) {
    p_backbufferActive();
    wmpack(AlphaMask);
    copyCanvasRect();  // the paste's alpha
    wmpack(ColourMask);
    blendfunction(BF_DA, BF_MDA);
    PaintDisplayBuffer(PaintZBuffer, TileCurrent, 32, 0, 0);
  } else {
    readsource(SRC_AUTO);
    wmpack(ColourMask);
    copyCanvasRect();  // colour only: the paste's alpha stays
    blendfunction(BF_DA, BF_MDA);
    PaintDisplayBuffer(PaintZBuffer, TileCurrent, 32, 0, 0);
    mixOpacityIntoZ(g.po);
    p_backbufferActive();
    blendfunction(BF_ONE, BF_ZERO);
    readsource(SRC_ZBUFFER);
    copyCanvasRect();
  }
  wmpack(ColourMask);
}

// Type 10: the paste exclusive-ored into a copy of the canvas.
void xorBlend(const PasteGeometry& g, int32_t corrected) {
  readsource(SRC_AUTO);
  p_zbufferActive();
  wmpack(ColourMask);
  blendfunction(BF_ONE, BF_ZERO);
  copyCanvasRect();
  wmpack(AlphaMask);
  cpack(0);
  clear();
  wmpack(AllMask);
  logicop(LO_XOR);
  p_drawPasteImage(g.paste, false, g.x0, g.y0, 0, g.colour, g.po, g.zf, g.zf, 0, 0, corrected);
  logicop(LO_SRC);
  p_backbufferActive();
  readsource(SRC_ZBUFFER);
  blendfunction(BF_SA, BF_MSA);
  wmpack(ColourMask);
  copyCanvasRect();
}

// Blends of reduced displays: the kernels on memory images, composited through the paste's
// coverage.
void memoryBlend(const PasteGeometry& g, int32_t type, int32_t corrected) {
  if (!PaintZBuffer || !PaintTmp2 || !PaintFilterBuffer) return;
  if (g.mode != 3) p_hidePaintWindow();
  wmpack(ColourMask);
  readsource(SRC_AUTO);
  PaintReadBuffer(PaintTmp2, TileCurrent, 32, SRC_AUTO, 0, 0);
  // The paste's own pixels replace the canvas where it lies: blended, the canvas would come
  // in twice, once here and once through the coverage.
  blendfunction(BF_ONE, BF_ZERO);
  p_drawPasteImage(g.paste, false, g.x0, g.y0, 0, g.colour, 100, g.zf, g.zf, 0, 0, corrected);
  blendfunction(BF_SA, BF_MSA);
  PaintReadBuffer(PaintFilterBuffer, TileCurrent, 32, SRC_AUTO, 0, 0);
  const size_t bytes = size_t(FrameBufferSize);
  switch (type) {
    case PasteBlendAdd: IP_Add_Buffer(PaintTmp2, PaintFilterBuffer, PaintZBuffer, 32); break;
    case PasteBlendDifference: IP_Subtract_Buffer(PaintFilterBuffer, PaintTmp2, PaintZBuffer, 32); break;
    case PasteBlendSubtract: IP_Subtract_Buffer(PaintTmp2, PaintFilterBuffer, PaintZBuffer, 32); break;
    case PasteBlendDarker:
      std::memcpy(PaintZBuffer, PaintTmp2, bytes);
      IP_Non_Add_Min_Buffer(PaintFilterBuffer, PaintZBuffer, 32);
      break;
    case PasteBlendLighter:
      std::memcpy(PaintZBuffer, PaintTmp2, bytes);
      IP_Non_Add_Max_Buffer(PaintFilterBuffer, PaintZBuffer, 32);
      break;
    case PasteBlendMultiply: IP_Multiply_Buffer(PaintFilterBuffer, PaintTmp2, PaintZBuffer, 32); break;
    default: IP_Xor_Buffer(PaintTmp2, PaintFilterBuffer, PaintZBuffer, 32); break;
  }
  p_compositePasteCoverage(g.paste, float(g.po), g.x0, g.y0, g.zf, g.zf);
  blendfunction(BF_SA, BF_MSA);
  if (g.mode != 3) p_unhidePaintWindow();
}

}  // namespace

void p_getPastePoints(const PaintStroke* s, float* x0, float* y0, float* x1, float* y1) {
  const float* p = static_cast<const float*>(s->data_points);
  *x0 = p[0], *y0 = p[1];
  const bool second = s->pointCount >= 2 && s->data_points_size >= 2;
  *x1 = second ? p[s->data_points_size] : p[0];
  *y1 = second ? p[s->data_points_size + 1] : p[1];
}

void p_drawPasteImage(PaintPaste* paste, bool quick, float x, float y, int32_t flat,
                      uint32_t colour, int32_t opacity, float scaleX, float scaleY, float shearX,
                      float shearY, int32_t corrected) {
  if (quick)
    p_objectDrawQuickQuad(paste, pasteStep(), x, y, flat, colour, opacity, scaleX, scaleY, shearX,
                          shearY, corrected);
  else if (paintTextureCutPaste)
    p_objectDrawTexture(paste, x, y, flat, colour, opacity, scaleX, scaleY, shearX, shearY,
                        corrected);
  else
    p_objectDrawQuad(paste, x, y, flat, colour, opacity, scaleX, scaleY, shearX, shearY,
                     corrected);
}

void p_boxFilterRed(uint8_t* image, int32_t size) {
  const int32_t w = FrameWidth, h = FrameHeight;
  if (!image || !IP_Buffer || size < 2 || w <= 0 || h <= 0) return;
  uint32_t* table = static_cast<uint32_t*>(IP_Buffer);
  const int32_t redByte = IpChannelByte(IP_RED, 4);
  Channel_Sum_Area_Table(image, redByte, 4, table);
  const int32_t before = size / 2, after = size - 1 - before;
  auto at = [&](int32_t x, int32_t y) -> uint32_t {
    return x < 0 || y < 0 ? 0u : table[size_t(y) * size_t(w) + size_t(x)];
  };
  for (int32_t y = 0; y < h; ++y) {
    const int32_t ya = std::max(y - before, 0) - 1, yb = std::min(y + after, h - 1);
    const int32_t rows = yb - ya;
    uint8_t* row = image + size_t(y) * size_t(w) * 4 + size_t(redByte);
    for (int32_t x = 0; x < w; ++x) {
      const int32_t xa = std::max(x - before, 0) - 1, xb = std::min(x + after, w - 1);
      const uint32_t sum = at(xb, yb) - at(xa, yb) - at(xb, ya) + at(xa, ya);
      const uint32_t area = uint32_t(rows * (xb - xa));
      row[size_t(x) * 4] = uint8_t((sum + area / 2) / area);
    }
  }
}

void p_paintDrawPaste(PaintStroke* s, int32_t mode, uint32_t colour1) {
  if (!s || !s->data_points || s->pointCount < 1) return;
  PaintPaste* paste = p_getPasteBySequenceName(s->paste_name, PaintFrameNumeric.Value - s->start_frame);
  if (!paste) return;
  if (mode == 1 || (mode == 0 && !GraphicsRGB)) {
    p_drawPasteOutline(s, mode, colour1, paste);
    return;
  }
  readsource(SRC_AUTO);
  wmpack(ColourMask);
  switch (s->aux_draw_type) {
    case 3:
      blendfunction(BF_ONE, BF_ZERO);
      p_drawPasteEmboss(s, paste, mode);
      break;
    case 4:
      blendfunction(BF_SA, BF_MSA);
      p_drawPasteSilhouettes(s, paste, mode, colour1);
      break;
    default: {
      const int32_t aux = s->aux_draw_type;
      blendfunction(BF_SA, BF_MSA);
      p_drawPaste(s, paste, aux == 1, colour1, mode, aux == 5 || aux == 6, aux == 6);
    }
  }
  blendfunction(BF_ONE, BF_ZERO);
}

void p_drawPaste(PaintStroke* s, PaintPaste* paste, int32_t shadow, uint32_t colour,
                 int32_t mode, int32_t trail, int32_t trailSilhouette) {
  if (!s || !paste || !s->data_points || s->pointCount < 1) return;
  PasteGeometry g{};
  g.s = s, g.paste = paste, g.colour = colour, g.mode = mode;
  g.po = int32_t(p_getBrushColour(s));
  g.so = int32_t(p_getShadColour(s));
  g.zf = p_getZfactor(zoom());
  g.shearX = p_getShadShearX(s), g.shearY = p_getShadShearY(s);
  g.shadowScaleX = p_getShadScaleX(s), g.shadowScaleY = p_getShadScaleY(s);
  float tx, ty, tz, sx, sy, sz, rx, ry, rz;
  p_getTransTXYZ(s, &tx, &ty, &tz);
  p_getTransSXYZ(s, &sx, &sy, &sz);
  p_getTransRXYZ(s, &rx, &ry, &rz);
  const bool direct = mode == 0 && GraphicsRGB && !paintTextureCutPaste && zoom() == 1 &&
                      near(sx, 1) && near(sy, 1) && near(rz, 0) && near(g.shearX, 0) &&
                      near(g.shearY, 0) && near(g.shadowScaleX, 1) && near(g.shadowScaleY, 1);
  if (direct) {
    // Nothing transforms the paste: its pixels are written as they are, at the points moved
    // by the translation.
    popmatrix();
    pushmatrix();
    float ix0, iy0, ix1, iy1;
    p_getPastePoints(s, &ix0, &iy0, &ix1, &iy1);
    toScreen(ix0 + tx, iy0 + ty, &g.x0, &g.y0);
    toScreen(ix1 + tx, iy1 + ty, &g.x1, &g.y1);
    if (shadow) {
      p_fastPaste(paste, g.x1, g.y1, 0, 1, colour, g.so, PaintMask);
    } else if (trail) {
      int32_t n = int32_t(std::hypot(g.x1 - g.x0, g.y1 - g.y0));
      if (n > 0) {
        const float ux = (g.x1 - g.x0) / float(n), uy = (g.y1 - g.y0) / float(n);
        const int32_t step = pasteStep();
        float x = g.x1, y = g.y1;
        for (; n > 0; n -= step, x -= ux * float(step), y -= uy * float(step))
          p_fastPaste(paste, x, y, 0, trailSilhouette, colour, g.po, PaintMask);
      }
    }
    p_fastPaste(paste, g.x0, g.y0, 0, 0, colour, g.po, PaintMask);
    return;
  }
  g.screenPoints();
  if (shadow) {
    const int32_t softness = int32_t(p_getShadSoftness(s));
    if (softness > 0 && (mode == 2 || mode == 3))
      softShadow(g, softness);
    else
      p_drawPasteImage(paste, g.quick(), g.x1, g.y1, 1, colour, g.so, g.zf * g.shadowScaleX,
                       g.zf * g.shadowScaleY, g.shearX, g.shearY, 0);
  } else if (trail) {
    int32_t n = int32_t(std::hypot(g.x1 - g.x0, g.y1 - g.y0));
    if (zoom() > 0) n /= zoom();
    if (n > 0) {
      const float ux = (g.x1 - g.x0) / float(n), uy = (g.y1 - g.y0) / float(n);
      const int32_t step = mode == 0 ? pasteStep() : 1;
      const int32_t corrected = mode == 0 ? 0 : p_correctPasteBuffer(s->colour_correct_name, paste);
      float x = g.x1, y = g.y1;
      for (; n > 0; n -= step, x -= ux * float(step), y -= uy * float(step))
        p_drawPasteImage(paste, g.quick(), x, y, trailSilhouette, colour, g.po, g.zf, g.zf, 0, 0,
                         corrected);
    }
  }
  if (g.quick()) {
    p_drawPasteImage(paste, true, g.x0, g.y0, 0, colour, g.po, g.zf, g.zf, 0, 0, 0);
    return;
  }
  const int32_t type = s->paste_blend_type;
  if (type > PasteBlendLast) return;
  const bool silhouette = type == PasteBlendBlack || type == PasteBlendWhite || type == PasteBlendColour;
  const int32_t corrected = silhouette ? 0 : p_correctPasteBuffer(s->colour_correct_name, paste);
  if (type == PasteBlendNormal) {
    p_drawPasteImage(paste, false, g.x0, g.y0, 0, colour, g.po, g.zf, g.zf, 0, 0, corrected);
  } else if (silhouette) {
    const uint32_t flat = type == PasteBlendBlack ? 0u : type == PasteBlendWhite ? 0xFFFFFFu : colour;
    p_drawPasteImage(paste, false, g.x0, g.y0, 1, flat, g.po, g.zf, g.zf, 0, 0, 0);
  } else if (!GraphicsRGB) {
    memoryBlend(g, type, corrected);
  } else if (type == PasteBlendAdd || type == PasteBlendDifference || type == PasteBlendSubtract) {
    accumulatedBlend(g, type, corrected);
  } else if (type == PasteBlendXor) {
    xorBlend(g, corrected);
  } else {
    kernelBlend(g, type, corrected);
  }
}
