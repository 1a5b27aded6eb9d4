/*
 * Draws the stroke's paste as an emboss, as flat silhouettes or as an outline, each placed by the
 * stroke's paste points and scaled by the zoom factor. The emboss is three layers: a copy at half
 * brightness moved one way, a copy at double brightness moved the opposite way, and the plain
 * paste on top. It is built in frame buffer planes where an accumulation buffer allows, otherwise
 * in a memory image lent to the paste for one draw. Emboss and silhouettes take their shifts from
 * the same offset function. The drawing routines set GL masks, blending and read source as they
 * go, so their order matters.
 */
#include "paint/paste_emboss.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imgproc/ip_buffer.h"
#include "paint/alloc.h"
#include "paint/canvas.h"
#include "paint/correct.h"
#include "paint/geometry.h"
#include "paint/paste.h"
#include "paint/paste_image.h"
#include "paint/paste_stroke.h"
#include "paint/show.h"
#include "paint/stroke_params.h"
#include "paint/unzoom.h"
#include "paint/zoom.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr uint32_t ColourMask = 0x00FFFFFFu, AllMask = 0xFFFFFFFFu;

int32_t zoom() { return PaintZoomNumeric.Value; }

// x and y arrive by value, so a caller may name the same variables as input and output.
void toScreen(float x, float y, float* sx, float* sy) {
  p_worldToScreen(zoom(), TilePanX, TilePanY, sx, sy, x, y);
}

// The graphics version string found at start-up begins with the prefix.
bool graphicsVersionIs(const char* prefix) {
  // The range test comes first because GraphicsVersion indexes the string table.
  return GraphicsVersion >= 0 && GraphicsVersion < GraphicsHardwareCount &&
         std::strncmp(GraphicsHardwareStrings[GraphicsVersion], prefix, std::strlen(prefix)) == 0;
}

struct Region {
  int32_t x0, y0, x1, y1;
  void mask() const {
    scrmask(Screencoord(x0), Screencoord(x1), Screencoord(y0), Screencoord(y1));
  }
  // Source and target coordinates are equal, so this moves pixels between planes: from the one
  // readsource selects to the active one.
  void copyOntoItself() const {
    rectcopy(Screencoord(x0), Screencoord(y0), Screencoord(x1), Screencoord(y1),
             Screencoord(x0), Screencoord(y0));
  }
  // The region copied onto itself moved by (dx, dy) through the paste's alpha, within the
  // frame area.
  void offsetCopy(int32_t dx, int32_t dy) const {
    blendfunction(BF_SA, BF_MSA);
    // The moved copy can land outside the region, so its screen mask gives way to the frame's for
    // this one copy.
    PaintGraphicsFrameMask();
    rectcopy(Screencoord(x0), Screencoord(y0), Screencoord(x1), Screencoord(y1),
             Screencoord(x0 + dx), Screencoord(y0 + dy));
    mask();
  }
};

}  // namespace

// Turns the stroke's offset and direction into a signed step in image pixels. A diagonal moves the
// full offset on both axes: offset 3 with direction 3 gives (3, -3) and d 3. A direction outside 0
// to 7 counts as 1. With a null stroke the outputs stay untouched, so callers set them first.
void p_getEmbossOffsets(PaintStroke* s, int32_t* dx, int32_t* dy, int32_t* d) {
  if (!s) return;
  const int32_t o = int32_t(p_getEmbossOffset(s));
  const int32_t direction = int32_t(p_getEmbossLdir(s));
  static const int8_t table[8][2] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1},
                                     {1, 0},  {1, 1},   {0, 1},  {-1, 1}};
  const int32_t k = direction >= 0 && direction <= 7 ? direction : 1;
  *dx = table[k][0] * o;
  *dy = table[k][1] * o;
  *d = o;
}

void p_drawPasteEmboss(PaintStroke* s, PaintPaste* paste, int32_t mode) {
  if (!s || !paste || !s->data_points || s->pointCount < 1) return;
  int32_t dx = 0, dy = 0, d = 0;
  p_getEmbossOffsets(s, &dx, &dy, &d);
  const float zf = p_getZfactor(zoom());
  // The cast truncates toward zero: dx -3 at a factor of 0.5 gives -1.
  const int32_t sx = int32_t(float(dx) * zf), sy = int32_t(float(dy) * zf);
  wmpack(AllMask);
  const int32_t grow = std::abs(d);
  const Region region{std::max(PaintImageBufferX - grow, 0), std::max(PaintImageBufferY - grow, 0),
                      std::min(PaintImageBufferXX + grow, GraphicsMaxX),
                      std::min(PaintImageBufferYY + grow, GraphicsMaxY)};
  region.mask();
  // The brush colour value serves as the paste's opacity here, in the place where the silhouettes
  // pass 100.
  const int32_t po = int32_t(p_getBrushColour(s));
  const int32_t corrected = p_correctPasteBuffer(s->colour_correct_name, paste);
  float x0, y0, x1, y1;
  p_getPastePoints(s, &x0, &y0, &x1, &y1);
  toScreen(x0, y0, &x0, &y0);
  const bool quick = mode == 0 && !paintTextureCutPaste;
  auto drawPaste = [&] {
    p_drawPasteImage(paste, quick, x0, y0, 0, 0, po, zf, zf, 0, 0, quick ? 0 : corrected);
  };
  // Brings back the unscaled paste after an accumulation pass has altered the scratch plane: from
  // the saved read-back without tiles, by drawing again with them.
  auto restorePaste = [&] {
    if (!Tiles) {
      PaintDisplayBuffer(IP_Buffer, TileCurrent, 32, 0, 0);
    } else {
      cpack(0);
      clear();
      drawPaste();
    }
  };
  if (GraphicsAcbuf && graphicsVersionIs("GL4DRE")) {
    // The z-buffer plane is the scratch plane; the copies land on the canvas directly.
    p_zbufferActive();
    // Zero alpha around the paste gives those pixels no weight in the blended copies.
    cpack(0);
    clear();
    drawPaste();
    readsource(SRC_ZBUFFER);
    // Saved before the first accumulation pass overwrites the colours.
    PaintReadBuffer(IP_Buffer, TileCurrent, 32, SRC_ZBUFFER, 0, 0);
    // Alpha is masked off, so scaling the colours leaves the paste's shape for blending.
    wmpack(ColourMask);
    // Halves each component, 200 to 100, for the dark layer.
    acbuf(AC_CLEAR_ACCUMULATE, 0.5f);
    acbuf(AC_RETURN, 1.0f);
    p_backbufferActive();
    readsource(SRC_ZBUFFER);
    region.offsetCopy(sx, sy);
    p_zbufferActive();
    // offsetCopy leaves alpha blending on; the restore has to replace the scaled pixels, not mix
    // with them.
    blendfunction(BF_ONE, BF_ZERO);
    restorePaste();
    acbuf(AC_CLEAR_ACCUMULATE, 2.0f);
    acbuf(AC_RETURN, 1.0f);
    p_backbufferActive();
    readsource(SRC_ZBUFFER);
    region.offsetCopy(-sx, -sy);
    p_zbufferActive();
    blendfunction(BF_ONE, BF_ZERO);
    restorePaste();
    p_backbufferActive();
    readsource(SRC_ZBUFFER);
    blendfunction(BF_SA, BF_MSA);
    PaintGraphicsFrameMask();
    region.copyOntoItself();
    readsource(SRC_AUTO);
    return;
  }
  if (GraphicsRGB && GraphicsAcbuf) {
    // The back plane is the scratch plane; the canvas is built in the z-buffer plane.
    p_zbufferActive();
    wmpack(ColourMask);
    readsource(SRC_AUTO);
    // Keeps the canvas colours in the z-buffer planes before the back plane is cleared for scratch
    // use.
    region.copyOntoItself();
    wmpack(AllMask);
    p_backbufferActive();
    cpack(0);
    clear();
    drawPaste();
    PaintReadBuffer(IP_Buffer, TileCurrent, 32, SRC_AUTO, 0, 0);
    wmpack(ColourMask);
    acbuf(AC_CLEAR_ACCUMULATE, 0.5f);
    acbuf(AC_RETURN, 1.0f);
    p_zbufferActive();
    readsource(SRC_AUTO);
    region.offsetCopy(sx, sy);
    p_backbufferActive();
    blendfunction(BF_ONE, BF_ZERO);
    restorePaste();
    acbuf(AC_CLEAR_ACCUMULATE, 2.0f);
    acbuf(AC_RETURN, 1.0f);
    p_zbufferActive();
    readsource(SRC_AUTO);
    region.offsetCopy(-sx, -sy);
    p_backbufferActive();
    blendfunction(BF_ONE, BF_ZERO);
    restorePaste();
    p_zbufferActive();
    readsource(SRC_AUTO);
    blendfunction(BF_SA, BF_MSA);
    PaintGraphicsFrameMask();
    region.copyOntoItself();
    region.mask();
    p_backbufferActive();
    readsource(SRC_ZBUFFER);
    // The layers are already blended, so the finished region replaces the scratch pixels outright.
    blendfunction(BF_ONE, BF_ZERO);
    region.copyOntoItself();
    PaintGraphicsFrameMask();
    readsource(SRC_AUTO);
    return;
  }
  // In memory: the three layers composed into a work image drawn in the paste's place.
  blendfunction(BF_SA, BF_MSA);
  // The quick view shows the plain, uncorrected paste without an emboss.
  if (quick) {
    drawPaste();
    return;
  }
  // Room for the shift on both sides: width 100 with dx -3 becomes 106. Half the width grows by
  // exactly 3, so the paste keeps its centre.
  const int32_t w = paste->width + 2 * std::abs(dx), h = paste->height + 2 * std::abs(dy);
  uint8_t* work = static_cast<uint8_t*>(p_calloc(size_t(w) * size_t(h), 4));
  if (!work) return;
  p_calculatePasteEmboss(paste, dx, dy, work, corrected);
  const int32_t width = paste->width, height = paste->height, texture = paste->texture_name,
                wasCorrected = paste->corrected;
  uint8_t* data = paste->data;
  paste->width = w, paste->height = h, paste->data = work;
  // The paste's texture holds its own pixels: the work image is drawn through a name of its
  // own, given back at once.
  paste->texture_name = 0;
  // The final 0 selects data, now the work image, already composed with the correction; cdata
  // still has the paste's own size and would not match w and h.
  p_drawPasteImage(paste, false, x0, y0, 0, 0, po, zf, zf, 0, 0, 0);
  if (paste->texture_name) p_releasePasteTextureName(paste->texture_name);
  // The paste must have its own pixels back before work is freed, or data would dangle.
  paste->width = width, paste->height = height, paste->data = data;
  // corrected tells which pixels the texture holds, so it has to return together with the name.
  paste->texture_name = texture, paste->corrected = wasCorrected;
  p_free(&work);
}

void p_drawPasteSilhouettes(PaintStroke* s, PaintPaste* paste, int32_t mode, uint32_t colour) {
  if (!s || !paste || !s->data_points || s->pointCount < 1) return;
  int32_t dx = 0, dy = 0, d = 0;
  p_getEmbossOffsets(s, &dx, &dy, &d);
  const float zf = p_getZfactor(zoom());
  const int32_t sx = int32_t(float(dx) * zf), sy = int32_t(float(dy) * zf);
  float x0, y0, x1, y1;
  p_getPastePoints(s, &x0, &y0, &x1, &y1);
  toScreen(x0, y0, &x0, &y0);
  const bool quick = mode == 0 && !paintTextureCutPaste;
  // Flat drawing uses only the pixels' alpha, so no correction is asked for.
  for (int32_t k : {0, 1, -1})
    p_drawPasteImage(paste, quick, x0 + float(k * sx), y0 + float(k * sy), 1, colour, 100, zf, zf,
                     0, 0, 0);
}

void p_drawPasteOutline(PaintStroke* s, int32_t mode, uint32_t colour, PaintPaste* paste) {
  (void)mode;
  if (!s || !paste || !s->data_points || s->pointCount < 1) return;
  if (!GraphicsRGB && s->maskmode == 1) colour = MaskColor;
  cpack((colour & ColourMask) | 0xFF000000u);
  const float zf = p_getZfactor(zoom());
  const float hw = float(paste->width) * 0.5f * zf, hh = float(paste->height) * 0.5f * zf;
  float px0, py0, px1, py1;
  p_getPastePoints(s, &px0, &py0, &px1, &py1);
  const bool second = s->aux_draw_type == 1 || s->aux_draw_type == 5 || s->aux_draw_type == 6;
  // Filled rectangles make the whole paste area pickable, even when it has no outline.
  if (paintGeometryPick == 1) {
    // Pick hits only: no pixel changes.
    wmpack(0);
    float x, y;
    toScreen(px0, py0, &x, &y);
    rectf(x - hw, y - hh, x + hw, y + hh);
    if (second) {
      toScreen(px1, py1, &x, &y);
      rectf(x - hw, y - hh, x + hw, y + hh);
    }
  }
  wmpack(AllMask);
  if (!paste->outline || paste->outline_count < 2) return;
  // Inverts the pixels under the points, so the outline shows on any canvas and colour has no
  // effect.
  if (GraphicsRGB) logicop(LO_NDST);
  const float w = float(paste->width), h = float(paste->height);
  // Whole halves, as in the paste drawing: width 5 gives 2, not 2.5.
  const float halfW = float(paste->width / 2), halfH = float(paste->height / 2);
  auto points = [&](auto image) {
    bgnpoint();
    for (int32_t i = 0; i < paste->outline_count; ++i) {
      float x, y;
      image(float(paste->outline[i * 2]), float(paste->outline[i * 2 + 1]), &x, &y);
      toScreen(x, y, &x, &y);
      const float v[2] = {x, y};
      v2f(v);
    }
    endpoint();
  };
  points([&](float x, float y, float* ix, float* iy) {
    *ix = px0 + x - halfW;
    *iy = py0 + y - halfH;
  });
  if (second) {
    const float sxs = p_getShadScaleX(s), sys = p_getShadScaleY(s);
    const float kx = p_getShadShearX(s), ky = p_getShadShearY(s);
    // Shear counts for type 1 only; types 5 and 6 are just scaled.
    const bool sheared = s->aux_draw_type == 1 && (std::fabs(kx) > 0.0001f || std::fabs(ky) > 0.0001f);
    points([&](float x, float y, float* ix, float* iy) {
      if (sheared) {
        *ix = px1 + (y * kx / h + (x - halfW)) * sxs;
        *iy = py1 + (x * ky / w + (y - halfH)) * sys;
      } else {
        *ix = px1 + (x - halfW) * sxs;
        *iy = py1 + (y - halfH) * sys;
      }
    });
  }
  if (GraphicsRGB) logicop(LO_SRC);
}
