#include "paint/paste_draw.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "paint/canvas.h"
#include "paint/geometry.h"
#include "paint/paint.h"
#include "paint/paste.h"
#include "paint/zoom.h"
#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "shell/tile.h"

namespace {

const float TextureProperties[] = {TX_MINFILTER, TX_BILINEAR, TX_MAGFILTER, TX_BILINEAR,
                                   TX_WRAP,      TX_CLAMP,    TX_NULL};
// A magnified view shows paste pixels as blocks, as it shows the canvas's.
const float ZoomedTextureProperties[] = {TX_MINFILTER, TX_BILINEAR, TX_MAGFILTER, TX_POINT,
                                         TX_WRAP,      TX_CLAMP,    TX_NULL};
// The texture names defined with point magnification.
std::unordered_set<int32_t> pointMagnified;

bool magnifiedView() { return PaintZoomNumeric.Value >= 2; }
const float EnvironmentProperties[] = {TV_MODULATE, TV_NULL};
constexpr int32_t PasteEnvironment = 1;

// Alpha a of a pixel as a * opacity / 100 in the top byte of a packed colour.
struct OpacityTable {
  int32_t opacity = 0;
  uint32_t entry[256] = {};
  void build(int32_t o) {
    opacity = o;
    for (uint32_t a = 0; a < 256; ++a) entry[a] = (a * uint32_t(o) / 100) << 24;
  }
};
// The full mesh keeps its table between calls.
OpacityTable fullMeshTable;

float noSkew(float k) { return std::fabs(k) <= 0.0001f ? 0.0f : k; }

// The centre moves onto the middle of the zoomed pixel. Whole coordinates are pixel centres:
// the block of zoom x zoom screen pixels of an image pixel has its middle (zoom - 1) / 2 past
// its first pixel.
void zoomShift(float* x, float* y) {
  if (magnifiedView()) {
    *x += 0.5f * float(PaintZoomNumeric.Value - 1);
    *y += 0.5f * float(PaintZoomNumeric.Value - 1);
  }
}

struct MeshParameters {
  float x, y;
  int32_t flat;
  uint32_t colour;
  int32_t opacity;
  float sx, sy, kx, ky;
};

// The quad strips over every n-th pixel. quick: bands from row 0 by n up to the last row (the
// last band shorter) and a closing column at the right edge; otherwise bands of one row.
void drawMesh(const PaintPaste* paste, int32_t n, MeshParameters m, int32_t corrected,
              bool quick, const OpacityTable& table) {
  const uint8_t* source = corrected == 1 && paste->cdata ? paste->cdata : paste->data;
  if (!source || n < 1) return;
  zoomShift(&m.x, &m.y);
  const int32_t w = paste->width, h = paste->height, hw = w / 2, hh = h / 2;
  const bool skewed = m.kx != 0.0f || m.ky != 0.0f;
  const float kxRow = h > 1 ? m.kx / float(h - 1) : 0.0f;
  const float kyColumn = w > 1 ? m.ky / float(w - 1) : 0.0f;
  const uint32_t flatColour = m.colour & 0xFFFFFF;
  auto pixel = [&](int32_t c, int32_t r) { return source + (size_t(r) * w + c) * 4; };
  auto colourOf = [&](int32_t c, int32_t r) {
    const uint8_t* p = pixel(c, r);
    const uint32_t word = m.flat ? (uint32_t(p[0]) << 24) | flatColour : px::load32(p);
    return m.opacity == 100 ? word : (word & 0xFFFFFF) | table.entry[p[0]];
  };
  for (int32_t r = 0; quick ? r < h : r <= h - 2; r += n) {
    const int32_t d = !quick ? 1 : r + n > h - 1 ? h - 1 - r : n;
    auto clear = [&](int32_t c) { return pixel(c, r)[0] == 0 && pixel(c, r + d)[0] == 0; };
    auto pair = [&](int32_t c) {
      float p1[2] = {m.x + (float(c - hw) + (skewed ? float(r) * kxRow : 0.0f)) * m.sx,
                     m.y + (float(r - hh) + (skewed ? float(c) * kyColumn : 0.0f)) * m.sy};
      float p2[2] = {p1[0] + (skewed ? float(d) * kxRow * m.sx : 0.0f), p1[1] + float(d) * m.sy};
      cpack(colourOf(c, r));
      v2f(p1);
      cpack(colourOf(c, r + d));
      v2f(p2);
    };
    bool open = false;
    int32_t last = -1;
    // Column 0 is always drawn, as row 0 is: a paste narrower than the step gets it and the
    // closing column.
    const int32_t lastStart = w > 0 && w < n ? 0 : w - n;
    for (int32_t c = 0; c <= lastStart; c += n) {
      last = c;
      // A clear column between clear neighbours ends the strip.
      if (clear(c) && (c - n < 0 || clear(c - n)) && (c + n > w - n || clear(c + n))) {
        if (open) endqstrip();
        open = false;
        continue;
      }
      if (!open) bgnqstrip();
      open = true;
      pair(c);
    }
    if (quick && n > 1 && last >= 0 && last != w - 1 && (!clear(w - 1) || !clear(last))) {
      if (!open) {
        bgnqstrip();
        open = true;
        pair(last);
      }
      pair(w - 1);
    }
    if (open) endqstrip();
  }
}

}  // namespace

void p_definePasteTexture(PaintPaste* paste, int32_t corrected) {
  if (!paste) return;
  const bool point = magnifiedView();
  if (paste->texture_name && paste->corrected == corrected &&
      pointMagnified.contains(paste->texture_name) == point)
    return;
  const uint8_t* pixels = corrected == 1 ? paste->cdata : corrected == 0 ? paste->data : nullptr;
  if (!pixels) return;
  if (!paste->texture_name) paste->texture_name = p_getPasteTextureName();
  if (!paste->texture_name) return;
  texdef2d(paste->texture_name, 4, paste->width, paste->height,
           reinterpret_cast<const uint32_t*>(pixels), 0,
           point ? ZoomedTextureProperties : TextureProperties);
  tevdef(PasteEnvironment, 0, EnvironmentProperties);
  if (point) pointMagnified.insert(paste->texture_name);
  else pointMagnified.erase(paste->texture_name);
  paste->corrected = corrected;
}

void p_bindPasteTexture(int32_t textureName) {
  texbind(TX_TEXTURE_0, textureName);
  tevbind(TV_ENV0, PasteEnvironment);
}

void p_unbindPasteTexture() {
  texbind(TX_TEXTURE_0, 0);
  tevbind(TV_ENV0, 0);
}

void p_objectDrawTexture(PaintPaste* paste, float x, float y, int32_t flat, uint32_t colour,
                         int32_t opacity, float scaleX, float scaleY, float skewX, float skewY,
                         int32_t corrected) {
  if (!paste || paste->depth != 4) return;
  opacity = std::clamp(opacity, 0, 100);
  const float kx = noSkew(skewX), ky = noSkew(skewY);
  const int32_t w = paste->width, h = paste->height;
  if (w <= PaintPasteTextureWidth && h <= PaintPasteTextureHeight) {
    // The corrected pixels only where they exist, as the meshes do.
    const int32_t wish = corrected == 1 && paste->cdata ? 1 : 0;
    p_definePasteTexture(paste, wish);
    // Without a texture name (the pool is spent) the paste is drawn as a mesh.
    if (paste->texture_name && paste->corrected == wish) {
      zoomShift(&x, &y);
      // Whole coordinates are pixel centres: the quad's edges lie half a pixel outside the
      // first and last pixel centres, so that each texel falls on one pixel unblurred.
      const float hw = float(w / 2) + 0.5f, hh = float(h / 2) + 0.5f, fw = float(w), fh = float(h);
      p_bindPasteTexture(paste->texture_name);
      cpack(0x00FFFFFFu | uint32_t(opacity * 255 / 100) << 24);
      const float corners[4][4] = {
          {0, 0, x - hw * scaleX, y - hh * scaleY},
          {0, 1, x - (hw - kx) * scaleX, y + (fh - hh) * scaleY},
          {1, 1, x + (fw - hw + kx) * scaleX, y + (fh - hh + ky) * scaleY},
          {1, 0, x + (fw - hw) * scaleX, y - (hh - ky) * scaleY},
      };
      bgnpolygon();
      for (const auto& v : corners) {
        t2f(v);
        v2f(v + 2);
      }
      endpolygon();
      p_unbindPasteTexture();
      return;
    }
  }
  if (paintGeometryDisplayType == 0)
    p_objectDrawQuickQuad(paste, std::max(paintGeometryPasteStepNumeric.Value, 1), x, y, flat,
                          colour, opacity, scaleX, scaleY, kx, ky, corrected);
  else
    p_objectDrawQuad(paste, x, y, flat, colour, opacity, scaleX, scaleY, kx, ky, corrected);
}

void p_objectDrawQuad(PaintPaste* paste, float x, float y, int32_t flat, uint32_t colour,
                      int32_t opacity, float scaleX, float scaleY, float skewX, float skewY,
                      int32_t corrected) {
  if (!paste || paste->depth != 4) return;
  opacity = std::clamp(opacity, 0, 100);
  if (opacity != fullMeshTable.opacity) fullMeshTable.build(opacity);
  drawMesh(paste, 1, {x, y, flat, colour, opacity, scaleX, scaleY, noSkew(skewX), noSkew(skewY)},
           corrected, false, fullMeshTable);
}

void p_objectDrawQuickQuad(PaintPaste* paste, int32_t step, float x, float y, int32_t flat,
                           uint32_t colour, int32_t opacity, float scaleX, float scaleY,
                           float skewX, float skewY, int32_t corrected) {
  if (!paste || paste->depth != 4) return;
  opacity = std::clamp(opacity, 0, 100);
  OpacityTable table;
  table.build(opacity);
  drawMesh(paste, step, {x, y, flat, colour, opacity, scaleX, scaleY, noSkew(skewX), noSkew(skewY)},
           corrected, true, table);
}

void p_fastPaste(PaintPaste* paste, float x, float y, int32_t masked, int32_t matte,
                 uint32_t colour, int32_t opacity, const uint8_t* mask) {
  if (!paste || !paste->data || paste->depth != 4 || paste->width < 1 || paste->height < 1)
    return;
  blendfunction(BF_ONE, BF_ZERO);
  // The centre is held far beyond any screen before it becomes an integer (a non-number lands
  // below it), so that no conversion or sum overflows.
  auto corner = [](float centre, int32_t size) {
    const double c = std::floor(double(centre));
    return int64_t(c >= -1e9 ? std::min(c, 1e9) : -1e9) - size / 2;
  };
  const int64_t x0 = corner(x, paste->width), y0 = corner(y, paste->height);
  const int64_t x1 = x0 + paste->width - 1, y1 = y0 + paste->height - 1;
  const int32_t cx0 = int32_t(std::max<int64_t>(x0, PaintFrameBufferX));
  const int32_t cy0 = int32_t(std::max<int64_t>(y0, PaintFrameBufferY));
  const int32_t cx1 = int32_t(std::min<int64_t>(x1, PaintFrameBufferXX));
  const int32_t cy1 = int32_t(std::min<int64_t>(y1, PaintFrameBufferYY));
  const bool visible = cx0 <= cx1 && cy0 <= cy1;
  // The clipped rectangle filled exactly, by the new polygon rule.
  auto fillClipped = [&] {
    glcompat(GLC_OLDPOLYGON, 0);
    rectfi(cx0, cy0, cx1 + 1, cy1 + 1);
    glcompat(GLC_OLDPOLYGON, 1);
  };
  auto copyClipped = [&] {
    rectcopy(Screencoord(cx0), Screencoord(cy0), Screencoord(cx1), Screencoord(cy1),
             Screencoord(cx0), Screencoord(cy0));
  };
  if (paintGeometryPick == 1 && matte == 0 && visible) {
    wmpack(0);
    fillClipped();
  }
  wmpack(0xFFFFFF);
  const bool restore = visible && (opacity < 100 || (masked == 1 && mask));
  if (restore) {
    // The canvas under the paste is kept in the z-buffer planes.
    readsource(SRC_AUTO);
    p_zbufferActive();
    copyClipped();
  }
  p_backbufferActive();
  if (matte == 1) {
    wmpack(0xFF000000);
    blendfunction(BF_ONE, BF_ZERO);
  } else {
    wmpack(0xFFFFFF);
    blendfunction(BF_SA, BF_MSA);
  }
  pixmode(PM_SIZE, 32);
  // A rectangle wholly off the frame has nothing to show; written through 16-bit screen
  // coordinates it could wrap back onto the canvas.
  if (visible)
    lrectwrite(Screencoord(x0), Screencoord(y0), Screencoord(x1), Screencoord(y1),
               reinterpret_cast<const uint32_t*>(paste->data));
  if (matte == 1 && visible) {
    blendfunction(BF_DA, BF_MDA);
    cpack(colour);
    wmpack(0xFFFFFF);
    fillClipped();
  }
  if (restore && opacity < 100) {
    // The alpha planes of the rectangle hold the opacity; the kept canvas goes back in
    // proportion to what is left.
    wmpack(0xFF000000);
    blendfunction(BF_ONE, BF_ZERO);
    cpack(uint32_t(std::trunc(std::max(opacity, 0) * 2.55)) << 24);
    fillClipped();
    blendfunction(BF_MDA, BF_DA);
    readsource(SRC_ZBUFFER);
    wmpack(0xFFFFFF);
    copyClipped();
  }
  if (restore && masked == 1 && mask) {
    wmpack(0xFF000000);
    blendfunction(BF_ONE, BF_ZERO);
    pixmode(PM_SHIFT, 24);
    PaintDisplayBuffer(mask, TileCurrent & 0xFFFF, 32, 0, 1);
    pixmode(PM_SHIFT, 0);
    blendfunction(BF_DA, BF_MDA);
    readsource(SRC_ZBUFFER);
    wmpack(0xFFFFFF);
    copyClipped();
  }
  blendfunction(BF_ONE, BF_ZERO);
  wmpack(0xFFFFFF);
}
