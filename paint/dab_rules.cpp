#include "paint/dab_rules.h"

#include <algorithm>

#include "imgproc/colorspace.h"
#include "imgproc/ip_buffer.h"
#include "paint/brushdab.h"
#include "paint/brushes.h"
#include "paint/canvas.h"
#include "paint/canvas_loop.h"
#include "paint/modes.h"
#include "paint/paint.h"
#include "paint/palette.h"
#include "paint/show.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"

NumericRecord ImpressionSamplesNumeric = {{10}, {1}, {1000}, 1.0f};
float MorphBrushCenter[2] = {0.5f, 0.5f};
const float MorphBrushCenterTexture[2] = {0.5f, 0.5f};
const float PaintTexPropsSoft[7] = {256, 544, 512, 544, 768, 770, 0};
const float PaintTexPropsHard[7] = {256, 272, 512, 544, 768, 770, 0};

namespace {

constexpr uint32_t Alpha = 0xFF000000, Red = 0x000000FF, Colour = 0x00FFFFFF;
constexpr int32_t GraphicsVersionDre = 5;  // the graphics whose show layouts keep coverage in z

enum class Layout { Plain, Show, Both };
Layout layout() { return PaintBoth == 1 ? Layout::Both : PaintShow == 1 ? Layout::Show : Layout::Plain; }
bool dre() { return GraphicsVersion == GraphicsVersionDre; }
// Solid, clone, restore, wash, shade and any medium outside 5..10: their paint is in the z plane.
bool prepared() { return PaintMedium < 5 || PaintMedium > 10; }

void replace() { blendfunction(BF_ONE, BF_ZERO); }
void throughCoverage() { blendfunction(BF_DA, BF_MDA); }

void copyOnItself(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  rectcopy(int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2), int16_t(x1), int16_t(y1));
}
void brushOnItself() { copyOnItself(BrushX, BrushY, BrushXX, BrushYY); }
void imageOnItself() { copyOnItself(PaintImageBufferX, PaintImageBufferY, PaintImageBufferXX, PaintImageBufferYY); }

// Coverage of the dab into the alpha of the planes drawn into.
void coverageDab() {
  wmpack(Alpha);
  replace();
  DrawBrush(0, 1);
}
void coverageFrontBack() {
  frontbuffer(1);
  backbuffer(1);
  coverageDab();
}

// The mask store (back red) moved toward the mask value (back green) by the coverage.
void maskUpdate(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  p_backbufferActive();
  wmpack(Red);
  throughCoverage();
  readsource(SRC_BACK);
  pixmode(PM_SHIFT, -8);
  copyOnItself(x1, y1, x2, y2);
  pixmode(PM_SHIFT, 0);
}
void maskUpdate() { maskUpdate(BrushX, BrushY, BrushXX, BrushYY); }

// The dab's rows limited to y1..y2; false (rows left as they were) when none lies within.
bool rowLimit(int16_t y1, int16_t y2) {
  if (BrushYY < y1 || BrushY > y2) return false;
  BrushY = std::max(BrushY, y1);
  BrushYY = std::min(BrushYY, y2);
  return true;
}
bool imageRows() { return rowLimit(PaintImageBufferY, PaintImageBufferYY); }

// In show mode without the z coverage, the reveal transparency of the back plane goes to the
// front plane's alpha over the image.
void backAlphaToFront() {
  p_frontbufferActive();
  wmpack(Alpha);
  readsource(SRC_BACK);
  imageOnItself();
  wmpack(Colour);
}

// The reveal transparency the coverage dab cleared comes back from the front alpha.
void restoreFillAlpha() {
  wmpack(Alpha);
  readsource(SRC_FRONT);
  copyOnItself(FillX, FillY, FillXX, FillYY);
}

void preparedSetup() {
  p_frontbufferActive();
  if (PaintShow == 1 && !dre()) backAlphaToFront();
  readsource(SRC_ZBUFFER);
}

// Mask modes 0 and 2: the z plane's paint laid into the canvas through the coverage.
void preparedCanvasDab() {
  wmpack(Alpha);
  replace();
  switch (layout()) {
    case Layout::Both:
      coverageFrontBack();
      wmpack(Colour);
      p_frontbufferActive();
      throughCoverage();
      readsource(SRC_ZBUFFER);
      if (imageRows()) brushOnItself();
      maskUpdate();
      p_frontbufferActive();
      readsource(SRC_ZBUFFER);
      break;
    case Layout::Show:
      if (dre()) {
        p_zbufferActive();
        coverageDab();
        wmpack(Colour);
        p_backbufferActive();
        readsource(SRC_ZBUFFER);
        blendfunction(BF_SA, BF_MSA);
        brushOnItself();
        replace();
      } else {
        p_backbufferActive();
        coverageDab();
        wmpack(Colour);
        readsource(SRC_ZBUFFER);
        throughCoverage();
        brushOnItself();
        replace();
        restoreFillAlpha();
      }
      p_showBrushArea();
      break;
    case Layout::Plain:
      p_frontbufferActive();
      coverageDab();
      wmpack(Colour);
      throughCoverage();
      if (imageRows()) brushOnItself();
      break;
  }
}

// Mask mode 1: the z plane's mask picture into the front plane and the mask store updated.
void preparedMaskDab() {
  readsource(SRC_FRONT);
  coverageFrontBack();
  p_frontbufferActive();
  wmpack(Colour);
  readsource(SRC_ZBUFFER);
  throughCoverage();
  if (!rowLimit(PaintFrameBufferY, PaintFrameBufferYY)) return;
  brushOnItself();
  maskUpdate();
}

}  // namespace

void p_dabSetup(int32_t maskMode) {
  if (prepared() && (maskMode == 0 || maskMode == 2)) preparedSetup();
  p_setSubPixel(1);
}

int32_t p_layDab(int32_t maskMode) {
  if (!prepared()) return 1;
  if (maskMode == 1)
    preparedMaskDab();
  else
    preparedCanvasDab();
  return 1;
}

void p_dabFinish(int32_t maskMode) {
  if (maskMode != 2 || prepared()) return;
  p_backbufferActive();
  replace();
  if (PaintShow == 1) {
    if (dre()) {
      readsource(SRC_ZBUFFER);
      wmpack(Alpha);
      imageOnItself();
    }
    return;
  }
  readsource(SRC_FRONT);
  const bool both = PaintBoth == 1;
  wmpack(both ? 0x00FF0000 : Red);
  pixmode(PM_SHIFT, both ? -8 : -24);
  imageOnItself();
  pixmode(PM_SHIFT, 0);
}

void p_grabBrushImage(int32_t x, int32_t y, int32_t halfWidth, int32_t halfHeight, int32_t width,
                      int32_t height, uint32_t* destination) {
  BrushX = int16_t(x - halfWidth);
  BrushY = int16_t(y - halfHeight);
  BrushXX = int16_t(BrushX + width - 1);
  BrushYY = int16_t(BrushY + height - 1);
  p_zbufferActive();
  replace();
  GraphicsScreenMask();
  auto* keep = static_cast<uint32_t*>(IP_Buffer);
  const bool keepFits =
      keep && p_rectFitsFrame(PaintImageBufferX, PaintImageBufferY, PaintImageBufferXX, PaintImageBufferYY);
  if (MaskMode == 1) {
    if (keepFits) lrectread(PaintImageBufferX, PaintImageBufferY, PaintImageBufferXX, PaintImageBufferYY, keep);
    wmpack(Red);
    cpack((RgbToYuvPack(WipeColor) >> 8) & 0xFF);
    clear();
    readsource(SRC_BACK);
  } else if (MaskMode == 0 || MaskMode == 2) {
    wmpack(Colour);
    cpack(WipeColor);
    clear();
    readsource(PaintShow == 1 ? SRC_BACK : SRC_FRONT);
  }
  PaintGraphicsFrameMask();
  wmpack(Colour);
  imageOnItself();
  if (destination && p_rectFitsFrame(BrushX, BrushY, BrushXX, BrushYY))
    lrectread(BrushX, BrushY, BrushXX, BrushYY, destination);
  if (MaskMode == 1 && keepFits)
    lrectwrite(PaintImageBufferX, PaintImageBufferY, PaintImageBufferXX, PaintImageBufferYY, keep);
}

void p_grabBrushArea(int32_t x, int32_t y, int32_t halfWidth, int32_t halfHeight, int32_t width,
                     int32_t height, uint32_t* destination) {
  p_grabBrushImage(x, y, halfWidth, halfHeight, width, height, destination);
}
