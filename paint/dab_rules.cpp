#include "paint/dab_rules.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "imgproc/colorspace.h"
#include "imgproc/ip.h"
#include "base/message.h"
#include "paint/area_loop.h"
#include "paint/brush_checks.h"
#include "paint/brushcache.h"
#include "paint/buffers.h"
#include "paint/controls.h"
#include "paint/stamp.h"
#include "paint/zoom.h"
#include "platform/bytes/pixel.h"
#include "imgproc/ip_buffer.h"
#include "paint/brushdab.h"
#include "paint/brushes.h"
#include "paint/canvas.h"
#include "paint/canvas_loop.h"
#include "paint/modes.h"
#include "paint/paint.h"
#include "paint/palette.h"
#include "paint/prepare.h"
#include "paint/show.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"

NumericRecord ImpressionSamplesNumeric = {{10}, {1}, {1000}, 1.0f};
float MorphBrushCenter[2] = {0.5f, 0.5f};
const float MorphBrushCenterTexture[2] = {0.5f, 0.5f};
const float PaintTexPropsSoft[7] = {256, 544, 512, 544, 768, 770, 0};
const float PaintTexPropsHard[7] = {256, 272, 512, 544, 768, 770, 0};

namespace {

constexpr uint32_t Alpha = 0xFF000000, Red = 0x000000FF, Colour = 0x00FFFFFF, All = 0xFFFFFFFF;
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
// The plain layout: coverage into the front plane, colour laid through it.
void frontThroughCoverage() {
  p_frontbufferActive();
  coverageDab();
  wmpack(Colour);
  throughCoverage();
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

// The dab's rows limited to y1..y1; false (rows left as they were) when none lies within.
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
      frontThroughCoverage();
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

// ---- Media 5 to 10 -------------------------------------------------------------------------

enum Medium { Smear = 5, Drag = 6, Morph = 7, Impression = 8, RecursiveClone = 9, Stamp = 10 };

constexpr uint32_t White = 0x00FFFFFF;

// The medium state of one stroke.
struct {
  int16_t count = 0;
  float current[3] = {}, last[3] = {}, step[3] = {};
  uint32_t colour = 0;
} impression;
struct {
  int16_t x = 0, y = 0;
  int32_t size = 0;
  bool textured = false;  // the square fitted the texture buffer
} morph;
struct {
  int32_t width = 0, height = 0;
  uint32_t* image = nullptr;
  std::vector<uint32_t> fitted;  // a refitted drag image; no other step uses it
} kept;

int32_t impressionSamples() { return std::max<int32_t>(1, ImpressionSamplesNumeric.Value); }
bool pointerInImage() {
  return PointerX >= PaintImageBufferX && PointerX <= PaintImageBufferXX && PointerY >= PaintImageBufferY &&
         PointerY <= PaintImageBufferYY;
}

// The impression's target: the brush colour evaluator's colour, or in mask mode 1 the mix of
// the mask store under the pointer with the mask value.
void impressionTarget(int32_t maskMode, float target[3]) {
  if (maskMode == 1) {
    uint32_t p = 0;
    readsource(SRC_BACK);
    lrectread(PointerX, PointerY, PointerX, PointerY, &p);
    const float r = float(px::load32(reinterpret_cast<const uint8_t*>(&p)) & 0xFF);
    const float m = float(p_maskValueByte(PaintMaskNumeric.Value));
    target[0] = (float(BrushColorNumeric.Value) * r + m * float(100 - BrushColorNumeric.Value)) / 100.0f;
    target[1] = target[2] = 0;
    return;
  }
  const uint32_t c = EvaluateBrushColor(int16_t(BrushColorNumeric.Value & 0xFFFF), PaintColor);
  for (int i = 0; i < 3; ++i) target[i] = float((c >> (8 * i)) & 0xFF);
}

uint32_t impressionPack(int32_t maskMode) {
  auto byte = [](float v) { return uint32_t(std::clamp(v, 0.0f, 255.0f)); };
  if (maskMode == 1) return byte(impression.current[0]);
  return byte(impression.current[2]) << 16 | byte(impression.current[1]) << 8 | byte(impression.current[0]);
}

void rampStart(const float target[3]) {
  for (int i = 0; i < 3; ++i)
    impression.current[i] = impression.last[i] = target[i], impression.step[i] = 0;
  impression.count = int16_t(impressionSamples());
}

// One sampling period late, the dab colour follows the target linearly: `target` gives the
// next one when the counter runs out.
template <class Target>
void rampStep(Target&& target) {
  if (--impression.count <= 0) {
    float next[3];
    target(next);
    const float n = float(impressionSamples());
    for (int i = 0; i < 3; ++i) {
      impression.step[i] = (next[i] - impression.last[i]) / n;
      impression.current[i] = impression.last[i];
      impression.last[i] = next[i];
    }
    impression.count = int16_t(impressionSamples());
  }
  for (int i = 0; i < 3; ++i)
    impression.current[i] = std::clamp(impression.current[i] + impression.step[i], 0.0f, 255.0f);
}

void impressionSetup(int32_t maskMode) {
  float target[3];
  impressionTarget(maskMode, target);
  rampStart(target);
  impression.colour = impressionPack(maskMode);
}

// Dabs outside the image keep the colour and are not counted.
void impressionRamp(int32_t maskMode) {
  if (!pointerInImage()) return;
  rampStep([maskMode](float target[3]) { impressionTarget(maskMode, target); });
  impression.colour = impressionPack(maskMode);
}

// The canvas (from `source`) copied into the z plane over `wipe` (the channels of fillMask,
// all among those the copy writes), restricted to the image. An image on the screen is
// copied over whatever lay there: the wipe goes only around it.
void canvasToZ(int32_t source, uint32_t wipe, uint32_t fillMask) {
  p_zbufferActive();
  replace();
  p_setImageBufferCoord();
  const int32_t x1 = PaintImageBufferX, x2 = PaintImageBufferXX, y1 = PaintImageBufferY, y2 = PaintImageBufferYY;
  const int32_t right = GraphicsMaxX, top = GraphicsMaxY;
  wmpack(fillMask);
  cpack(wipe);
  if (x1 >= 0 && y1 >= 0 && x1 <= x2 && y1 <= y2 && x2 <= right && y2 <= top) {
    auto wipeBox = [](int32_t l, int32_t r, int32_t b, int32_t t) {
      if (l > r || b > t) return;
      scrmask(Screencoord(l), Screencoord(r), Screencoord(b), Screencoord(t));
      clear();
    };
    wipeBox(0, right, 0, y1 - 1);
    wipeBox(0, right, y2 + 1, top);
    wipeBox(0, x1 - 1, y1, y2);
    wipeBox(x2 + 1, right, y1, y2);
  } else {
    GraphicsScreenMask();
    clear();
  }
  wmpack(Colour);
  PaintGraphicsFrameMask();
  readsource(source);
  imageOnItself();
}

int32_t canvasPlane() { return PaintShow == 1 ? SRC_BACK : SRC_FRONT; }

// The 2·size square around the pen, as it is in the z plane, becomes texture 2.
void morphSetup(uint32_t* texture, int32_t source) {
  morph.size = BrushSizeNumeric.Value;
  const int32_t s = morph.size;
  BrushX = int16_t(PointerX - s), BrushY = int16_t(PointerY - s);
  BrushXX = int16_t(PointerX + s - 1), BrushYY = int16_t(PointerY + s - 1);
  if (source >= 0) canvasToZ(source, WipeColor, Colour);
  morph.textured = texture && s > 0 && p_rectFitsFrame(BrushX, BrushY, BrushXX, BrushYY);
  if (morph.textured) {
    readsource(SRC_ZBUFFER);
    pixmode(PM_SIZE, 24);
    pixmode(PM_STRIDE, 0);
    lrectread(BrushX, BrushY, BrushXX, BrushYY, texture);
    pixmode(PM_SIZE, 32);
    texdef2d(2, 3, 2 * s, 2 * s, texture, 7, getbutton(Device(7)) ? PaintTexPropsSoft : PaintTexPropsHard);
  }
  MorphBrushCenter[0] = MorphBrushCenter[1] = 0.5f;
  morph.x = PointerX, morph.y = PointerY;
}

// The disc around the start point redrawn from the texture with its centre pulled by the pen,
// never further than 0.45 from the middle; nothing is drawn when the square did not fit the
// texture buffer.
void morphWarp() {
  const float s = float(std::max(1, morph.size));
  MorphBrushCenter[0] += float(PointerDeltaX) / s;
  MorphBrushCenter[1] += float(PointerDeltaY) / s;
  const double dx = double(MorphBrushCenter[0]) - 0.5, dy = double(MorphBrushCenter[1]) - 0.5;
  const double d = std::sqrt(dx * dx + dy * dy);
  if (d > 0.45) {
    MorphBrushCenter[0] = float(0.5 + dx * 0.45 / d);
    MorphBrushCenter[1] = float(0.5 + dy * 0.45 / d);
  }
  BrushX = int16_t(morph.x - morph.size), BrushY = int16_t(morph.y - morph.size);
  BrushXX = int16_t(morph.x + morph.size - 1), BrushYY = int16_t(morph.y + morph.size - 1);
  if (!morph.textured) return;
  texbind(TX_TEXTURE_0, 2);
  pushmatrix();
  translate(float(morph.x), float(morph.y), 0);
  scale(2 * s, 2 * s, 1);
  translate(-0.5f, -0.5f, 0);
  for (int i = 0; i < MorphBrushPoints - 1; ++i) {
    cpack(White);
    bgnpolygon();
    t2f(MorphBrushCenterTexture);
    v2f(MorphBrushCenter);
    t2f(MorphBrushShape[i]);
    v2f(MorphBrushShape[i]);
    t2f(MorphBrushShape[i + 1]);
    v2f(MorphBrushShape[i + 1]);
    endpolygon();
  }
  popmatrix();
  texbind(TX_TEXTURE_0, 0);
}

// Drag grabs the canvas under the pen; stamp fetches the stamp image at the brush size.
void imageSetup(uint32_t* buffer) {
  const int32_t s = BrushSizeNumeric.Value;
  kept.image = buffer;
  kept.width = kept.height = s;
  if (PaintMedium == Drag) {
    // The frame-sized buffer takes the grab only when it holds the brush square.
    const bool fits = s > 0 && size_t(s) * size_t(s) <= size_t(std::max<int32_t>(FramePixelSize, 0));
    p_grabBrushImage(PointerX, PointerY, s / 2, s / 2, s, s, fits ? buffer : nullptr);
    if (!fits) kept.image = nullptr;
  } else if (!PaintGetStampImage(s, s, FrameWidth, FrameHeight, buffer)) {
    MessageDisplay(PaintMessageNoStampImage);
    IP_Clear_Buffer(buffer, int32_t(PaintColor), 32);
  }
}

// The drag or stamp image written over the dab rectangle, refitted to a changed dab size.
void writeImage(int32_t medium) {
  const int32_t w = BrushXX - BrushX + 1, h = BrushYY - BrushY + 1;
  if (w < 1 || h < 1 || !kept.image) return;
  const uint32_t* image = kept.image;
  if (w != kept.width || h != kept.height) {
    if (medium == Drag) {
      // A grab larger than the frame-sized buffer was never read: there is nothing to refit.
      if (!p_rectFitsFrame(0, 0, kept.width - 1, kept.height - 1)) return;
      kept.fitted.assign(size_t(w) * size_t(h), 0);
      p_fitBrushImage(Drag, kept.width, kept.height, w, h, kept.image, kept.fitted.data());
      image = kept.fitted.data();
    } else {
      p_fitBrushImage(Stamp, kept.width, kept.height, w, h, kept.image, kept.image);
    }
  }
  if (image == kept.fitted.data() || p_rectFitsFrame(BrushX, BrushY, BrushXX, BrushYY))
    lrectwrite(BrushX, BrushY, BrushXX, BrushYY, image);
}

// The smear step: the source (the dab moved back by the offset) copied onto the dab through
// the coverage, from the current read source into the current drawing plane.
enum class Step { Outside, Copied, Abandoned };
struct SmearRects {
  Rect source, destination, image, clipped;
};
SmearRects smearRects(int32_t ox, int32_t oy) {
  SmearRects r;
  setRect(&r.source, BrushX - ox, BrushY - oy, BrushXX - ox, BrushYY - oy);
  setRect(&r.destination, BrushX, BrushY, BrushXX, BrushYY);
  setRect(&r.image, PaintImageBufferX, PaintImageBufferY, PaintImageBufferXX, PaintImageBufferYY);
  p_clipArea(&r.destination, &r.clipped, &r.image);
  return r;
}
bool outside(const SmearRects& r) {
  return p_outsideArea(&r.source, &r.image) || p_outsideArea(&r.destination, &r.image);
}
// `working` is the drawing plane as a read source: the extension reads and writes it.
Step smearStep(const SmearRects& r, int32_t working) {
  if (outside(r)) return Step::Outside;
  throughCoverage();
  rectcopy(int16_t(r.source.x0), int16_t(r.source.y0), int16_t(r.source.x1), int16_t(r.source.y1),
           int16_t(r.destination.x0), int16_t(r.destination.y0));
  int32_t direction = 0, dx = 0, dy = 0;
  if (!p_CrossPaintImageBorder(r.source.x0, r.source.y0, r.source.x1, r.source.y1, direction, dx, dy))
    return Step::Copied;
  if (r.source.x1 - r.source.x0 + 1 < dx || r.source.y1 - r.source.y0 + 1 < dy) {
    replace();
    return Step::Abandoned;
  }
  replace();
  readsource(working);
  p_extendSmearBrush(r.destination.x0, r.destination.y0, r.destination.x1, r.destination.y1, direction, dx, dy);
  return Step::Copied;
}
void smearOffset(int32_t maskMode, int32_t& ox, int32_t& oy) {
  if (PaintMedium == RecursiveClone && maskMode == 0)
    ox = -CloneX, oy = -CloneY;
  else
    ox = PointerDeltaX, oy = PointerDeltaY;
}
// The recursive clone's source: the dab rectangle moved by the clone offset.
void cloneCopy() {
  rectcopy(int16_t(BrushX + CloneX), int16_t(BrushY + CloneY), int16_t(BrushXX + CloneX), int16_t(BrushYY + CloneY),
           BrushX, BrushY);
}
void copyRect(const Rect& r) { copyOnItself(r.x0, r.y0, r.x1, r.y1); }
// The smear step in colour only, its rectangles left in r.
Step smearColour(int32_t ox, int32_t oy, SmearRects& r, int32_t working) {
  wmpack(Colour);
  r = smearRects(ox, oy);
  return smearStep(r, working);
}
// The clipped destination copied from the read source into a plane with replace blending.
void copyClipped(void (*plane)(), const SmearRects& r) {
  plane();
  replace();
  copyRect(r.clipped);
}

// The back plane's alpha over the image into the front plane's alpha.
void backAlphaToFrontImage() {
  p_frontbufferActive();
  wmpack(Alpha);
  readsource(SRC_BACK);
  replace();
  imageOnItself();
}

void mediumSetup0() {
  switch (PaintMedium) {
    case Impression:
      impressionSetup(0);
      p_frontbufferActive();
      readsource(SRC_ZBUFFER);
      break;
    case Smear:
    case RecursiveClone:
      if (!dre()) backAlphaToFrontImage();
      canvasToZ(canvasPlane(), WipeColor, Colour);
      break;
    case Drag:
    case Stamp:
      imageSetup(reinterpret_cast<uint32_t*>(PaintZBuffer));
      p_frontbufferActive();
      readsource(SRC_BACK);
      if (PaintShow == 1) {
        backAlphaToFrontImage();
        wmpack(Colour);
      }
      break;
    case Morph:
      morphSetup(reinterpret_cast<uint32_t*>(PaintZBuffer), canvasPlane());
      cpack(White);
      p_frontbufferActive();
      readsource(SRC_FRONT);
      wmpack(Colour);
      break;
  }
}

void mediumSetup1() {
  switch (PaintMedium) {
    case Impression: {
      readsource(SRC_BACK);
      const int32_t h = BrushSizeNumeric.Value >> 1;
      BrushX = int16_t(PointerX - h), BrushY = int16_t(PointerY - h);
      BrushXX = int16_t(BrushX + BrushSizeNumeric.Value - 1), BrushYY = int16_t(BrushY + BrushSizeNumeric.Value - 1);
      impressionSetup(1);
      break;
    }
    case Drag:
    case Stamp: imageSetup(reinterpret_cast<uint32_t*>(PaintTmp2)); break;
    case Morph: {
      auto* keep = static_cast<uint32_t*>(IP_Buffer);
      const bool fits = keep && p_rectFitsFrame(PaintImageBufferX, PaintImageBufferY, PaintImageBufferXX, PaintImageBufferYY);
      readsource(SRC_ZBUFFER);
      if (fits) lrectread(PaintImageBufferX, PaintImageBufferY, PaintImageBufferXX, PaintImageBufferYY, keep);
      canvasToZ(SRC_BACK, (RgbToYuvPack(WipeColor) >> 8) & 0xFF, Red);
      morphSetup(reinterpret_cast<uint32_t*>(PaintTmp2), -1);
      p_zbufferActive();
      wmpack(All);
      GraphicsScreenMask();
      if (fits) lrectwrite(PaintImageBufferX, PaintImageBufferY, PaintImageBufferXX, PaintImageBufferYY, keep);
      PaintGraphicsFrameMask();
      break;
    }
  }
}

void mediumSetup2() {
  switch (PaintMedium) {
    case Impression: impressionSetup(2); break;
    case Drag:
    case Stamp: imageSetup(reinterpret_cast<uint32_t*>(PaintTmp2)); break;
    case Morph:
      p_zbufferActive();
      wmpack(Colour);
      morphSetup(reinterpret_cast<uint32_t*>(PaintTmp2), canvasPlane());
      cpack(White);
      break;
    case Smear:
    case RecursiveClone: preparedSetup(); break;
  }
  // The mask into the front plane's alpha for the stroke.
  p_frontbufferActive();
  wmpack(Alpha);
  readsource(SRC_BACK);
  replace();
  pixmode(PM_SHIFT, 24);
  if (PaintBoth != 1 && PaintShow == 1) {
    // At the canvas zoom and pan, where the dabs and the z plane's picture lie.
    const int32_t window = winget();
    PaintDisplayBuffer(PaintMask, TileCurrent & 0xFFFF, 32, 0, 1);
    if (window > 0 && winget() != window) winset(window);
    pixmode(PM_SHIFT, 0);
    if (dre()) {
      p_zbufferActive();
      imageOnItself();
    }
  } else {
    if (PaintBoth == 1) pixmode(PM_SHIFT, 8);
    imageOnItself();
  }
  pixmode(PM_SHIFT, 0);
}

// Mask mode 0, media 5 to 10.
int32_t mediumDab0() {
  switch (PaintMedium) {
    case Impression:
      impressionRamp(0);
      wmpack(Colour);
      if (PaintShow == 1 && PaintBoth != 1) p_backbufferActive(); else p_frontbufferActive();
      blendfunction(BF_SA, BF_MSA);
      DrawBrush(impression.colour, 0);
      replace();
      if (layout() == Layout::Both) {
        p_backbufferActive();
        coverageDab();
        maskUpdate();
        p_frontbufferActive();
      } else if (layout() == Layout::Show) {
        p_showBrushArea();
      }
      return 1;
    case Smear:
    case RecursiveClone: {
      p_zbufferActive();
      readsource(SRC_ZBUFFER);
      wmpack(Alpha);
      replace();
      int32_t ox = 0, oy = 0;
      smearOffset(0, ox, oy);
      switch (layout()) {
        case Layout::Both: {
          if (dre()) {
            zdraw(1);
            backbuffer(1);
            coverageDab();
            p_zbufferActive();
            readsource(SRC_ZBUFFER);
            SmearRects r;
            const Step out = smearColour(ox, oy, r, SRC_ZBUFFER);
            if (out != Step::Copied) return out == Step::Outside;
            copyClipped(p_frontbufferActive, r);
            maskUpdate(r.clipped.x0, r.clipped.y0, r.clipped.x1, r.clipped.y1);
            return 1;
          }
          p_backbufferActive();
          coverageDab();
          const SmearRects r = smearRects(ox, oy);
          if (outside(r)) return 1;
          const ScreenRect saved = p_clipToCanvas(BrushX, BrushY, BrushXX, BrushYY);
          uint32_t* save = saved.empty() ? nullptr : p_dabScratch(2, IP_Buffer, saved.pixels());
          readsource(SRC_BACK);
          if (save) saved.read(save);
          wmpack(Colour);
          replace();
          readsource(SRC_ZBUFFER);
          brushOnItself();
          if (smearStep(r, SRC_BACK) == Step::Abandoned) return 0;
          readsource(SRC_BACK);
          copyClipped(p_zbufferActive, r);
          copyClipped(p_frontbufferActive, r);
          p_backbufferActive();
          wmpack(All);
          if (save) saved.write(save);
          maskUpdate(r.clipped.x0, r.clipped.y0, r.clipped.x1, r.clipped.y1);
          return 1;
        }
        case Layout::Show: {
          if (dre()) {
            coverageDab();
            SmearRects r;
            const Step out = smearColour(ox, oy, r, SRC_ZBUFFER);
            if (out != Step::Copied) return out == Step::Outside;
            copyClipped(p_backbufferActive, r);
            p_showBrushArea();
            return 1;
          }
          p_backbufferActive();
          coverageDab();
          readsource(SRC_ZBUFFER);
          SmearRects r;
          const Step out = smearColour(ox, oy, r, SRC_BACK);
          if (out == Step::Abandoned) return 0;
          if (out == Step::Copied) {
            readsource(SRC_BACK);
            copyClipped(p_zbufferActive, r);
            p_backbufferActive();
            restoreFillAlpha();
            wmpack(Colour);
            p_showBrushArea();
          }
          return 1;
        }
        case Layout::Plain: {
          coverageDab();
          SmearRects r;
          const Step out = smearColour(ox, oy, r, SRC_ZBUFFER);
          if (out == Step::Copied) copyClipped(p_frontbufferActive, r);
          return out != Step::Abandoned;
        }
      }
      return 1;
    }
    case Drag:
    case Stamp:
      wmpack(Alpha);
      replace();
      switch (layout()) {
        case Layout::Both:
          coverageFrontBack();
          p_frontbufferActive();
          wmpack(Colour);
          throughCoverage();
          writeImage(PaintMedium);
          maskUpdate();
          break;
        case Layout::Show:
          p_backbufferActive();
          readsource(SRC_BACK);
          coverageDab();
          wmpack(Colour);
          throughCoverage();
          writeImage(PaintMedium);
          replace();
          restoreFillAlpha();
          wmpack(Colour);
          p_showBrushArea();
          break;
        case Layout::Plain:
          frontThroughCoverage();
          writeImage(PaintMedium);
          break;
      }
      replace();
      return 1;
    case Morph:
      if (PaintShow == 1) {
        p_backbufferActive();
        wmpack(Colour);
      }
      replace();
      morphWarp();
      if (PaintShow == 1) p_showBrushArea();
      return 1;
  }
  return 1;
}

// Mask mode 1, media 5 to 10: the mask store (back red) painted, then shown.
int32_t mediumDab1() {
  if (PaintMedium == Impression) {
    readsource(SRC_BACK);
    impressionRamp(1);
    p_backbufferActive();
    blendfunction(BF_SA, BF_MSA);
    wmpack(0xFF0000FF);
    DrawBrush(impression.colour, 0);
  } else if (PaintMedium == Morph) {
    p_backbufferActive();
    replace();
    wmpack(Red);
    readsource(SRC_BACK);
    morphWarp();
  } else {
    p_backbufferActive();
    coverageDab();
    wmpack(Red);
    throughCoverage();
    readsource(SRC_BACK);
    if (PaintMedium == Smear) {
      int32_t ox = 0, oy = 0;
      smearOffset(1, ox, oy);
      if (smearStep(smearRects(ox, oy), SRC_BACK) == Step::Abandoned) return 0;
    } else if (PaintMedium == RecursiveClone) {
      cloneCopy();
    } else {
      writeImage(PaintMedium);
    }
  }
  replace();
  p_backbufferActive();
  readsource(SRC_BACK);
  p_showMaskArea();
  return 1;
}

// Mask mode 2, media 5 to 10: laid into the back plane over the canvas, the protected picture
// put back through the mask, then shown.
int32_t mediumDab2() {
  p_backbufferActive();
  wmpack(Alpha);
  replace();
  if (PaintMedium == Impression) impressionRamp(2);
  if (PaintMedium != Morph) coverageDab();
  wmpack(Colour);
  const ScreenRect saved = p_clipToCanvas(BrushX, BrushY, BrushXX, BrushYY);
  uint32_t* save = PaintBoth == 1 && !saved.empty() ? p_dabScratch(2, IP_Buffer, saved.pixels()) : nullptr;
  if (save) {
    readsource(SRC_BACK);
    saved.read(save);
  }
  if (PaintShow != 1) {
    readsource(SRC_FRONT);
    replace();
    brushOnItself();
  }
  switch (PaintMedium) {
    case Impression:
      throughCoverage();
      cpack(impression.colour);
      glcompat(GLC_OLDPOLYGON, 0);
      rectf(float(BrushX), float(BrushY), float(BrushXX + 1), float(BrushYY + 1));
      glcompat(GLC_OLDPOLYGON, 1);
      break;
    case Smear: {
      int32_t ox = 0, oy = 0;
      smearOffset(2, ox, oy);
      if (smearStep(smearRects(ox, oy), SRC_BACK) == Step::Abandoned) return 0;
      break;
    }
    case RecursiveClone:
      throughCoverage();
      cloneCopy();
      break;
    case Drag:
    case Stamp:
      throughCoverage();
      writeImage(PaintMedium);
      break;
    case Morph:
      replace();
      morphWarp();
      break;
  }
  // Where the mask is set the protected picture of the z plane comes back.
  p_backbufferActive();
  wmpack(Alpha);
  replace();
  readsource(SRC_FRONT);
  brushOnItself();
  wmpack(Colour);
  throughCoverage();
  readsource(SRC_ZBUFFER);
  brushOnItself();
  if (PaintBoth != 1 && PaintShow == 1) {
    p_backbufferActive();
    wmpack(Alpha);
    readsource(SRC_ZBUFFER);
    replace();
    if (dre()) {
      brushOnItself();
    } else if (PaintShowSource == 0) {
      readsource(SRC_FRONT);
      if (PaintShowTransp == 1) {
        wmpack(0x7F000000);
        pixmode(PM_SHIFT, -1);
        brushOnItself();
        pixmode(PM_SHIFT, 0);
        wmpack(0x80000000);
        cpack(0);
        rectfs(BrushX, BrushY, BrushXX + 1, BrushYY + 1);
      } else {
        brushOnItself();
      }
    } else {
      cpack(0x7F000000);
      rectfs(BrushX, BrushY, BrushXX + 1, BrushYY + 1);
    }
    wmpack(Colour);
    p_showBrushArea();
    return 1;
  }
  p_frontbufferActive();
  replace();
  readsource(SRC_BACK);
  const int16_t y = BrushY, yy = BrushYY;
  if (imageRows()) brushOnItself();
  BrushY = y, BrushYY = yy;
  if (PaintBoth == 1) {
    p_backbufferActive();
    wmpack(All);
    if (save) saved.write(save);
    maskUpdate();
  }
  return 1;
}

}  // namespace

void p_fitBrushImage(int32_t medium, int32_t& keptWidth, int32_t& keptHeight, int32_t width, int32_t height,
                     const uint32_t* source, uint32_t* destination) {
  if (medium == Stamp) {
    keptWidth = width, keptHeight = height;
    if (!PaintGetStampImage(width, height, FrameWidth, FrameHeight, destination))
      IP_Clear_Buffer(destination, int32_t(PaintColor), 32);
  } else if (medium == Drag) {
    p_resizeImage(source, keptWidth, keptHeight, 4, destination, width, height, 4);
  }
}

void p_dabSetup(int32_t maskMode) {
  if (prepared()) {
    if (maskMode == 0 || maskMode == 2) preparedSetup();
  } else if (maskMode == 0) {
    mediumSetup0();
  } else if (maskMode == 1) {
    mediumSetup1();
  } else if (maskMode == 2) {
    mediumSetup2();
  }
  p_setSubPixel(1);
}

int32_t p_layDab(int32_t maskMode) {
  if (!prepared()) {
    const int32_t laid = maskMode == 0 ? mediumDab0() : maskMode == 1 ? mediumDab1() : mediumDab2();
    replace();
    return laid;
  }
  if (maskMode == 1)
    preparedMaskDab();
  else
    preparedCanvasDab();
  return 1;
}

void p_dabFinish(int32_t maskMode) {
  kept.fitted = {};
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
    // The z plane's picture, put back once the grab has used the plane.
    readsource(SRC_ZBUFFER);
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
  // The caller's destination holds width x height pixels, read from the z plane, where the
  // wipe lies around the image; what lies off the screen reads as 0.
  readsource(SRC_ZBUFFER);
  if (destination) lrectread(BrushX, BrushY, BrushXX, BrushYY, destination);
  if (MaskMode == 1 && keepFits)
    lrectwrite(PaintImageBufferX, PaintImageBufferY, PaintImageBufferXX, PaintImageBufferYY, keep);
}

void p_grabBrushArea(int32_t x, int32_t y, int32_t halfWidth, int32_t halfHeight, int32_t width,
                     int32_t height, uint32_t* destination) {
  p_grabBrushImage(x, y, halfWidth, halfHeight, width, height, destination);
}

uint32_t p_impressionStart(ImpressionTarget target) {
  float first[3];
  target(first);
  rampStart(first);
  return impression.colour = impressionPack(0);
}

uint32_t p_impressionStep(ImpressionTarget target) {
  rampStep(target);
  return impression.colour = impressionPack(0);
}

void p_morphStart(uint32_t* texture) { morphSetup(texture, -1); }

void p_morphWarp() { morphWarp(); }

void p_keepBrushImage(uint32_t* image, int32_t size) {
  kept.image = image;
  kept.width = kept.height = size;
  kept.fitted = {};
}

void p_writeBrushImage(int32_t medium) { writeImage(medium); }
