/*
 * Keeps an editable grey image of the selected brush and a curve over 0..1, and turns either one
 * into brush data. Strokes, grabs, the blur, invert and mono tools and the curve change
 * BrushEditPixels; BrushEditUpdate and BrushEditNew resample its red byte into a brush icon and
 * select that brush. The same curve serves two uses, chosen by BrushEditType.editType: 0 makes a
 * radial brush shape, 1 the alpha for each pressure. The code leans on shared screen state
 * (current window, read source, write mask, logic op), so tools that change it put it back before
 * they return.
 */
#include "paint/brushedit.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/error.h"
#include "base/library_path.h"
#include "base/message.h"
#include "channels/chEdit.h"
#include "channels/channel.h"
#include "channels/channel_io.h"
#include "dve/dve.h"
#include "imgproc/colorspace.h"
#include "imgproc/ip_buffer.h"
#include "paint/alloc.h"
#include "paint/area_loop.h"
#include "paint/brush_library.h"
#include "paint/brushcache.h"
#include "paint/brushdab.h"
#include "paint/brushes.h"
#include "paint/buffers.h"
#include "paint/canvas_dispatch.h"
#include "paint/canvas.h"
#include "paint/controls.h"
#include "paint/cursor.h"
#include "paint/geometry_commands.h"
#include "paint/library_files.h"
#include "paint/modes.h"
#include "paint/paint.h"
#include "paint/palette.h"
#include "paint/show.h"
#include "paint/unzoom.h"
#include "paint/zoom.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/library.h"
#include "shell/menu_draw.h"
#include "shell/menu_window.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"


BrushEditRecord BrushEditType = {0, 0, 799, 0, 199, 0, 2, 0, "userbrush"};
int32_t BrushMenu = 0;
// Holds BrushEditWidth * BrushEditHeight words, owned here. BrushEditResizeImage replaces the
// block, so pointers into it do not outlive a resize.
uint32_t* BrushEditPixels = nullptr;
int32_t BrushEditWidth = 0, BrushEditHeight = 0;
ChannelEditorStruct* BrushEditEditor = nullptr;
CanvasStruct* BrushEditCanvas = nullptr;
ChannelStruct* BrushEditChannel = nullptr;

namespace {

constexpr int32_t CtrlKey = 1, SizeKey = 0x4000;
constexpr int32_t CloneMedium = 1, RecursiveCloneMedium = 9, PastePrimitive = 6;
int32_t channelFirstDisplay = 1;

// The rectangle's edges are inclusive: left 0 and right 799 give a width of 800.
int32_t editorWidth() { return BrushEditType.right - BrushEditType.left + 1; }
int32_t editorHeight() { return BrushEditType.top - BrushEditType.bottom + 1; }

// Editor pixels have the frame-memory layout: bytes alpha, blue, green, red.
uint8_t* pixelAt(size_t i) { return reinterpret_cast<uint8_t*>(BrushEditPixels) + i * 4; }
// Byte 0, the alpha, is left as it was.
void setColour(uint8_t* p, uint8_t v) { p[1] = p[2] = p[3] = v; }

// The editor image follows the editor rectangle; a failed resize keeps the old one.
bool imageFitsEditor() {
  // A resize gives a zeroed image, so after the rectangle changes size the old drawing is gone
  // until something fills it again.
  if (BrushEditWidth == editorWidth() && BrushEditHeight == editorHeight() && BrushEditPixels) return true;
  return BrushEditResizeImage(editorWidth(), editorHeight()) != 0;
}

// The icon's own pixels may still be null here; brushBytes turns that into a black image.
bool validBrush() { return PaintBrush >= 0 && PaintBrush < BrushesButton.count && BrushesButton.icons; }

// The current brush's strip image as one byte a pixel.
std::vector<uint8_t> brushBytes() {
  const IconRecord& icon = BrushesButton.icons[PaintBrush];
  std::vector<uint8_t> bytes(size_t(std::max(0, int32_t(icon.width))) * size_t(std::max(0, int32_t(icon.height))));
  // Only the low byte of each icon word is kept, which is where editorIntoBrush stores the grey.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = icon.pixels ? uint8_t(icon.pixels[i]) : 0;
  return bytes;
}

void brushIntoEditor() {
  if (!validBrush() || !imageFitsEditor()) return;
  const IconRecord& icon = BrushesButton.icons[PaintBrush];
  const std::vector<uint8_t> bytes = brushBytes();
  p_resizeImage(bytes.data(), icon.width, icon.height, 1, BrushEditPixels, BrushEditWidth, BrushEditHeight, 4);
}

// The editor image (grey in its colour bytes) resampled into a brush image of side x side.
void editorIntoBrush(uint32_t* words, int32_t side) {
  std::vector<uint8_t> red(size_t(BrushEditWidth) * size_t(BrushEditHeight));
  for (size_t i = 0; i < red.size(); ++i) red[i] = pixelAt(i)[3];
  std::vector<uint8_t> out(size_t(side) * size_t(side));
  if (!red.empty()) p_resizeImage(red.data(), BrushEditWidth, BrushEditHeight, 1, out.data(), side, side, 1);
  for (size_t i = 0; i < out.size(); ++i) words[i] = out[i];
}

void drawEditorImage() {
  wmpack(0xFFFFFFFF);
  // Without GraphicsRGB the image has an RGB window of its own, opened at the first draw; the
  // window is switched back to WindowGID at the end.
  if (!GraphicsRGB) {
    if (PaintBrushEditGID == -1)
      Window_openRGB(BrushEditType.left, BrushEditType.right, BrushEditType.bottom, BrushEditType.top, 0,
                     &PaintBrushEditGID, 0);
    winset(PaintBrushEditGID);
  }
  // lrectwrite takes as many words as the rectangle has pixels, so nothing is drawn unless the
  // image has exactly that size.
  if (imageFitsEditor())
    lrectwrite(BrushEditType.left, BrushEditType.bottom, BrushEditType.right, BrushEditType.top, BrushEditPixels);
  if (!GraphicsRGB) winset(WindowGID);
}

void editorMask() { scrmask(BrushEditType.left, BrushEditType.right, BrushEditType.bottom, BrushEditType.top); }

// The curve's values at x = start, start + step, ... (a running single-precision sum), as bytes.
template <size_t N>
void curveBytes(uint8_t (&out)[N], float start, float step) {
  // The conversion truncates: a curve value of 0.5 gives 127.5 and is stored as 127.
  float x = start;
  for (size_t i = 0; i < N; ++i, x += step) out[i] = uint8_t(int32_t(ChGetInterpolatedValue(BrushEditChannel, x) * 255.0f));
}

// Puts each curve byte into the top byte, the form BrushPressureMap uses: a value of 0.35 gives
// 89, stored as 0x59000000.
void pressureCurve(int32_t (&curve)[BrushPressurePoints]) {
  uint8_t v[BrushPressurePoints];
  curveBytes(v, 0.0f, 0.01f);
  // The shift is done unsigned because bytes from 128 up would reach the sign bit of an int32_t.
  for (int i = 0; i < BrushPressurePoints; ++i) curve[i] = int32_t(uint32_t(v[i]) << 24);
}

// The curve's right end sets only the amplitude; its shape is not used. gauss rises with distance
// and is subtracted from 255, so the brush is bright in the middle. With width 200 and amplitude
// 255 the centre gets 254, distance 100 gets 1, and anything farther gets 0.
void gaussianBrush() {
  const int32_t a = int32_t(ChGetInterpolatedValue(BrushEditChannel, 1.0f) * 255.0f);
  const int32_t w = BrushEditWidth, h = BrushEditHeight;
  for (int32_t r = 0; r < h; ++r)
    for (int32_t c = 0; c < w; ++c) {
      const float dx = float(c - w / 2), dy = float(r - h / 2);
      const int32_t d = int32_t(std::sqrt(dx * dx + dy * dy));
      setColour(pixelAt(size_t(r) * size_t(w) + size_t(c)), uint8_t(255 - gauss(d, float(w), a)));
    }
}

// The radial profile about the centre (W/2, H/2): the curve's right end at the centre, its left
// end from W/2 away on; one quarter computed, then mirrored left to right and bottom to top.
void radialProfile(bool noise) {
  // Entry 0 is the curve at 1 and entry 255 the curve near 0, so the index grows with distance
  // from the centre.
  uint8_t profile[256];
  curveBytes(profile, 1.0f, -1.0f / 255.0f);
  const int32_t w = BrushEditWidth, h = BrushEditHeight, cx = w / 2, cy = h / 2;
  // Scales half the width to 255 steps. With width 200 the factor is 2.55, so a pixel 50 away
  // falls on 127.5 and uses entry 127. Rows use the same factor, which keeps the shape round in an
  // image that is not square.
  const float s = float(255.0 / (w * 0.5));
  const int32_t lastColumn = std::min(cx, w - 1), lastRow = std::min(cy, h - 1);
  for (int32_t r = 0; r <= lastRow; ++r)
    for (int32_t c = 0; c <= lastColumn; ++c) {
      const float dx = float(cx - c), dy = float(cy - r);
      float e = std::sqrt(dx * dx + dy * dy) * s;
      if (noise) e += (frand() - 0.5f) * 30.0f;
      const int32_t k = int32_t(std::floor(e));
      // The clamp is needed at both ends: corners lie farther out than W/2, and noise can push the
      // index below 0.
      setColour(pixelAt(size_t(r) * size_t(w) + size_t(c)), profile[std::clamp(k, 0, 255)]);
    }
  for (int32_t r = 0; r <= lastRow; ++r) {
    const size_t row = size_t(r) * size_t(w);
    // With width 5, columns 0 and 1 go to 4 and 3 and column 2 stays as computed; with width 4,
    // column 2 is overwritten from column 1. Just the three colour bytes are copied.
    for (int32_t c = 0; c < w / 2; ++c) std::memcpy(pixelAt(row + size_t(w - 1 - c)) + 1, pixelAt(row + size_t(c)) + 1, 3);
  }
  // Whole rows are copied, alpha included, so the columns must be mirrored first.
  for (int32_t r = 0; r < h / 2; ++r)
    std::memcpy(BrushEditPixels + size_t(h - 1 - r) * size_t(w), BrushEditPixels + size_t(r) * size_t(w),
                size_t(w) * 4);
}

// Inverting drawing in the front buffer of the paint window, limited to the canvas.
void rubberBandOn() {
  winset(PaintGID > 0 ? PaintGID : WindowGID);
  PaintGraphicsFrameMask();
  logicop(LO_XOR);
  p_frontbufferActive();
  cpack(0xFFFFFF);
  wmpack(0xFFFFFF);
}
// Restores the logic op and write mask only; the front buffer and paint window stay selected until
// grabDone.
void rubberBandOff() {
  logicop(LO_SRC);
  wmpack(0xFFFFFFFF);
}
// Ends both grabs: the picture read from the screen is in colour and becomes grey here, then
// buffer, read source and window go back to their usual settings.
void grabDone() {
  BrushEditMakeMono();
  p_backbufferActive();
  readsource(SRC_AUTO);
  winset(WindowGID);
}
void outline(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { recti(x1, y1, x2, y2); }

bool insideX(int32_t x) { return x >= PaintImageBufferX && x <= PaintImageBufferXX; }
bool insideY(int32_t y) { return y >= PaintImageBufferY && y <= PaintImageBufferYY; }

// The picture to grab composed into the z-buffer plane, by the mask mode.
void composeGrabPicture() {
  // Modes 0 and 2 grab the picture, from the front buffer when PaintShow is 0 and from
  // PaintDestination otherwise. Mode 1 grabs the mask as grey.
  if (MaskMode == 0 || MaskMode == 2) {
    if (PaintShow == 0) {
      readsource(SRC_FRONT);
      rectcopy(PaintImageBufferX, PaintImageBufferY, PaintImageBufferXX, PaintImageBufferYY, PaintImageBufferX,
               PaintImageBufferY);
    } else {
      PaintDisplayBuffer(PaintDestination, TileCurrent, 32, 0, 1);
      // PaintDisplayBuffer is followed by selecting the paint window again, since the caller's
      // pixel reads come from the current window.
      winset(PaintGID > 0 ? PaintGID : WindowGID);
    }
  } else if (MaskMode == 1 && GraphicsRGB) {
    // The mask is drawn into the red byte alone, then copied within the z-buffer plane, shifted by
    // 8 bits into green and by 16 into blue. The write mask for each copy protects the bytes
    // already filled.
    wmpack(0xFF);
    PaintDisplayBuffer(PaintMask, TileCurrent, 32, 0, 1);
    readsource(SRC_ZBUFFER);
    wmpack(0xFF00);
    pixmode(PM_SHIFT, 8);
    rectcopy(PaintImageBufferX, PaintImageBufferY, PaintImageBufferXX, PaintImageBufferYY, PaintImageBufferX,
             PaintImageBufferY);
    wmpack(0xFF0000);
    pixmode(PM_SHIFT, 16);
    rectcopy(PaintImageBufferX, PaintImageBufferY, PaintImageBufferXX, PaintImageBufferYY, PaintImageBufferX,
             PaintImageBufferY);
    // The pixel shift is lasting GL state; left at 16 it would displace later pixel transfers.
    pixmode(PM_SHIFT, 0);
    wmpack(0xFFFFFFFF);
  } else if (MaskMode == 1 && PaintTmp2 && PaintMask) {
    // The same red-to-grey step done in memory. It overwrites PaintTmp2, so nothing kept there
    // survives a grab.
    for (int32_t i = 0; i < FramePixelSize; ++i) {
      uint8_t* p = PaintTmp2 + size_t(i) * 4;
      const uint8_t red = PaintMask[size_t(i) * 4 + 3];
      p[0] = PaintMask[size_t(i) * 4];
      p[1] = p[2] = p[3] = red;
    }
    PaintDisplayBuffer(PaintTmp2, TileCurrent, 32, 0, 1);
    winset(PaintGID > 0 ? PaintGID : WindowGID);
  }
}

}  // namespace

// Returns 1 when the image has the wanted size. An unchanged size keeps the contents; a new size
// starts zeroed.
int32_t BrushEditResizeImage(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return 0;
  if (width == BrushEditWidth && height == BrushEditHeight && BrushEditPixels) return 1;
  // The new block is obtained before the old one is freed, so a failure leaves the old image and
  // its size matching each other.
  auto* pixels = static_cast<uint32_t*>(p_calloc(size_t(width) * size_t(height), sizeof(uint32_t)));
  if (!pixels) {
    MessageDisplay(0, "Brush editor : no memory for the editor image");
    return 0;
  }
  p_free(&BrushEditPixels);
  BrushEditPixels = pixels;
  BrushEditWidth = width;
  BrushEditHeight = height;
  return 1;
}

// ---- switching ----

void BrushEditInit() {
  // The glyph shown on entry is put back at the end, after the files have been read or written.
  const int16_t glyph = CursorCurrent;
  CursorChange(0);
  SwipeY = 0;
  Swipe3Y = 1;
  if (BrushMenu == 0) {
    // A changed palette is saved before "current" is loaded, or the load would replace the edits
    // with the older file.
    if (PaletteModified) {
      PaintSavePaletteQuiet("current");
      PaletteModified = 0;
    }
    PaintLoadPaletteQuiet("current");
  } else if (BrushMenu == 1) {
    if (PaletteModified) {
      PaintSavePaletteQuiet("current");
      PaletteModified = 0;
    }
    // The clearing and the menu redraw happen once; after that each entry only refills the editor
    // from the selected brush.
    if (!BrushEditType.initialised) {
      imageFitsEditor();
      if (BrushEditPixels) std::memset(BrushEditPixels, 0, size_t(BrushEditWidth) * size_t(BrushEditHeight) * 4);
      MenuDisplay();
      BrushEditType.initialised = 1;
    }
    brushIntoEditor();
  }
  CursorChange(glyph);
}

// ---- the editor image item ----

void BrushEditImageDisplay() {
  // The editor rectangle follows the canvas item and must be set before drawEditorImage, which
  // sizes the image and places its window by it.
  BrushEditType.left = ButtonCanvasLeft;
  BrushEditType.right = ButtonCanvasRight;
  BrushEditType.bottom = ButtonCanvasBottom;
  BrushEditType.top = ButtonCanvasTop;
  if (!GraphicsRGB && PaintPaletteGID != -1)
    Window_close(PaletteLeft, PaletteRight, PaletteBottom, PaletteTop, nullptr, 0, &PaintPaletteGID);
  drawEditorImage();
}

void BrushEditImageGhost(int32_t) {
  editorMask();
  CursorChange(11);
}

// Painting is done on the screen, and the result is then read back into BrushEditPixels. Key
// states are compared for equality, so a modifier held together with another key counts as plain
// painting.
void BrushEditImagePick() {
  editorMask();
  const int32_t keys = KeyboardCheckStatus();
  if (keys == CtrlKey) {
    if (PaintMedium == CloneMedium || PaintMedium == RecursiveCloneMedium) {
      p_penCloneOffset(1);
      PointerWaitOff();
    }
    // With the control key held nothing is painted, even when the medium is not one of the two
    // clone mediums.
    return;
  }
  if (keys == SizeKey) {
    p_penDragSize(true, editorMask);
    return;
  }
  // Both cursors are taken off the screen before painting; the pixels are read back afterwards and
  // would otherwise include them.
  CursorOff();
  RemovePaintCursor();
  const int32_t l = BrushEditType.left, r = BrushEditType.right, b = BrushEditType.bottom, t = BrushEditType.top;
  if (PaintMenu == 0)
    PaintAreaNow(l, r, b, t);
  else if (PaintMenu == 1 && paintGeometryType == PastePrimitive && GraphicsRGB)
    p_graphicsPasteInArea(int16_t(l), int16_t(r), int16_t(b), int16_t(t));
  else if (PaintMenu == 1)
    PaintAreaNow(l, r, b, t);
  RemovePaintCursor();
  if (!GraphicsRGB) winset(PaintBrushEditGID);
  // The read happens in the editor's own window when there is one, and only if the image matches
  // the rectangle lrectread fills.
  readsource(SRC_FRONT);
  if (imageFitsEditor()) lrectread(l, b, r, t, BrushEditPixels);
  if (!GraphicsRGB) winset(WindowGID);
  // Painting may leave another write mask or blend function, so both go back to plain copying.
  wmpack(0xFFFFFFFF);
  blendfunction(BF_ONE, BF_ZERO);
  CursorOn();
}

// ---- image tools ----

int32_t gauss(int32_t x, float width, int32_t amplitude) {
  // Past half the width the result is 255 whatever the amplitude. gaussianBrush turns that into 0,
  // and the curve display draws it as a flat line. The width must not be 0, as it divides below.
  if (x > width * 0.5) return 255;
  // Maps x from 0 to width / 2 onto -3.5 to 0, the rising half of the bell.
  const float t = float(7.0 * x / width - 3.5);
  const float twoPi = 6.283185f;
  const float g = float(std::exp(-t * t * 0.5f) * (1.0 / std::sqrt(twoPi)));
  // The bell's peak is about 0.399, so the factor 2.5 brings it to about 0.997 of the amplitude:
  // amplitude 100 gives 99.7, rounded to 100.
  const float product = float(g * 2.5 * amplitude);
  return int32_t(product + 0.5);
}

// The Gauss key makes the Gaussian brush whatever the edit type. Otherwise type 0 redraws the
// image from the curve, and type 1 changes only the pressure map in use; the brush record keeps
// its old curve until BrushPressureUpdate.
void BrushEditApplyCurve() {
  const int32_t keys = KeyboardCheckStatus();
  const bool noise = keys == BrushEditKeyNoise;
  if (keys == BrushEditKeyGauss) {
    if (imageFitsEditor()) gaussianBrush();
    return;
  }
  if (BrushEditType.editType == 0) {
    if (imageFitsEditor()) radialProfile(noise);
  } else if (BrushEditType.editType == 1) {
    int32_t curve[BrushPressurePoints];
    pressureCurve(curve);
    for (int i = 0; i < BrushPressurePoints; ++i) BrushPressureMap[i] = uint32_t(curve[i]);
  }
}

void BrushEditMakeMono() {
  int32_t tr[256], tg[256], tb[256];
  // Fixed-point luminance weights scaled by 256, tabulated per byte value. For white the entries
  // are 19519, 38319 and 7442, which add up to 65280, and the shift by 8 gives 255 again.
  for (int i = 0; i < 256; ++i) {
    tr[i] = int32_t(i * 0.299 * 256 + 0.5);
    tg[i] = int32_t(i * 0.587 * 256 + 0.5);
    tb[i] = int32_t(i * 0.114 * 256 + 0.5);
  }
  const size_t n = size_t(BrushEditWidth) * size_t(BrushEditHeight);
  for (size_t i = 0; i < n && BrushEditPixels; ++i) {
    uint8_t* p = pixelAt(i);
    setColour(p, uint8_t((tr[p[3]] + tg[p[2]] + tb[p[1]]) >> 8));
  }
}

void BrushEditMono() { BrushEditMakeMono(); }

// Alpha is not inverted: the inner loop starts at byte 1.
void BrushEditInvert() {
  const size_t n = size_t(BrushEditWidth) * size_t(BrushEditHeight);
  for (size_t i = 0; i < n && BrushEditPixels; ++i)
    for (int k = 1; k < 4; ++k) pixelAt(i)[k] = uint8_t(255 - pixelAt(i)[k]);
}

void BrushEditBlur() {
  const int32_t w = BrushEditWidth, h = BrushEditHeight;
  if (!BrushEditPixels || w <= 0 || h <= 0) return;
  // The average of each colour byte over the pixel and its neighbours inside the image; alpha 0.
  std::vector<uint8_t> out(size_t(w) * size_t(h) * 4, 0);
  // Results go to a separate buffer so that each average reads unblurred neighbours. In an image
  // of at least 3 x 3, a corner averages 4 pixels, an edge 6 and the inside 9.
  for (int32_t r = 0; r < h; ++r)
    for (int32_t c = 0; c < w; ++c) {
      int32_t sum[4] = {0, 0, 0, 0}, count = 0;
      for (int32_t y = std::max(0, r - 1); y <= std::min(h - 1, r + 1); ++y)
        for (int32_t x = std::max(0, c - 1); x <= std::min(w - 1, c + 1); ++x) {
          const uint8_t* p = pixelAt(size_t(y) * size_t(w) + size_t(x));
          for (int k = 1; k < 4; ++k) sum[k] += p[k];
          ++count;
        }
      uint8_t* o = &out[(size_t(r) * size_t(w) + size_t(c)) * 4];
      for (int k = 1; k < 4; ++k) o[k] = uint8_t(sum[k] / count);
    }
  std::memcpy(BrushEditPixels, out.data(), out.size());
}

// ---- brushes ----

void BrushEditUpdate() {
  BrushEditMakeMono();
  if (!validBrush()) return;
  IconRecord& icon = BrushesButton.icons[PaintBrush];
  // The old image is given up first because a failed allocation ends in ErrorFatal, with no way
  // back to it. The new image may differ in size from the old one.
  p_free(&icon.pixels);
  const int32_t side = BrushEditBrushSide;
  icon.pixels = static_cast<uint32_t*>(p_malloc(size_t(side) * size_t(side) * sizeof(uint32_t)));
  if (!icon.pixels) ErrorFatal(PaintErrorBrushMemory);
  icon.width = icon.height = int16_t(side);
  editorIntoBrush(icon.pixels, side);
  // The selection comes last, once size and pixels agree.
  PaintSelectBrush();
}

// Appends a brush made from the editor image and selects it. With 3 brushes, n is 4 and the new
// one has index 3.
void BrushEditNew() {
  BrushEditMakeMono();
  const int32_t n = BrushesButton.count + 1;
  auto* records = static_cast<BrushRecord*>(p_realloc(Brushes, size_t(n) * sizeof(BrushRecord)));
  if (!records) ErrorFatal(PaintErrorBrushMemory);
  // Each pointer is stored as soon as its realloc succeeds, since the block may have moved and the
  // old address is then invalid.
  Brushes = records;
  auto* icons = static_cast<IconRecord*>(p_realloc(BrushesButton.icons, size_t(n) * sizeof(IconRecord)));
  if (!icons) ErrorFatal(PaintErrorBrushMemory);
  BrushesButton.icons = icons;
  BrushesButton.count = int16_t(n);
  BrushRecord record{};
  // The new brush inherits the pressure curve of the brush selected so far, so this must run
  // before PaintBrush changes. With no valid selection the curve stays zero.
  if (PaintBrush >= 0 && PaintBrush < n - 1) std::memcpy(record.pressure, Brushes[PaintBrush].pressure, sizeof record.pressure);
  PaintBrush = int16_t(n - 1);
  // Values size, rate, pressure, noise, jitter, direction, roll, colour; the noise is not set.
  const int16_t values[BrushAttributes] = {100, 100, 100, 0, 100, 100, 100, 100};
  // Size and rate are constant, pressure follows the pointer's pressure and direction its
  // direction; noise, jitter, roll and colour are off.
  const int32_t sources[BrushAttributes] = {1, 1, 2, 0, 0, 3, 0, 0};
  std::copy(values, values + BrushAttributes, record.value);
  std::copy(sources, sources + BrushAttributes, record.source);
  record.editor = 0;
  Brushes[n - 1] = record;
  IconRecord& icon = BrushesButton.icons[n - 1];
  // The slot added by realloc holds indeterminate bytes, so the whole record is reset before
  // single fields are filled in.
  icon = IconRecord{};
  icon.name = p_strdup("userbrush");
  const int32_t side = BrushEditBrushSide;
  icon.pixels = static_cast<uint32_t*>(p_malloc(size_t(side) * size_t(side) * sizeof(uint32_t)));
  if (!icon.pixels) ErrorFatal(PaintErrorBrushMemory);
  icon.width = icon.height = int16_t(side);
  icon.depth = 8;
  icon.shift = 24;
  editorIntoBrush(icon.pixels, side);
  PaintSelectBrush();
}

// Stores the editor's curve in the selected brush's record and selects the brush again.
void BrushPressureUpdate() {
  if (!validBrush() || !Brushes) return;
  pressureCurve(Brushes[PaintBrush].pressure);
  PaintSelectBrush();
}

// ---- grabs ----

void BrushEditGrabArea(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width, int32_t height) {
  // The picture is composed in the z-buffer plane and read from there. That plane's contents are
  // saved in IP_Buffer first and drawn back at the end, also when the resize fails.
  if (width <= 0 || height <= 0) return;
  p_zbufferActive();
  readsource(SRC_ZBUFFER);
  if (IP_Buffer) PaintReadBuffer(IP_Buffer, 0, 32, SRC_ZBUFFER, 1, 0);
  composeGrabPicture();
  // composeGrabPicture can leave the read source at the front buffer, so it is set again before
  // the pixels are read.
  readsource(SRC_ZBUFFER);
  if (BrushEditResizeImage(width, height)) {
    // An area wholly on the canvas is read as it is when the sizes match, and otherwise resampled
    // to width x height.
    if (insideX(x1) && insideX(x2) && insideY(y1) && insideY(y2)) {
      const int32_t w = x2 - x1 + 1, h = y2 - y1 + 1;
      if (w == width && h == height) {
        lrectread(x1, y1, x2, y2, BrushEditPixels);
      } else if (w > 0 && h > 0) {
        std::vector<uint32_t> read(size_t(w) * size_t(h));
        lrectread(x1, y1, x2, y2, read.data());
        p_resizeImage(read.data(), w, h, 4, BrushEditPixels, width, height, 4);
      }
    } else if ((insideX(x1) || insideX(x2)) && (insideY(y1) || insideY(y2))) {
      // The visible part is centred on black, not kept at its offset. If the canvas starts at 0
      // and the area runs from -50 to 149 with width 200, 150 columns are read and start at column
      // 25. An area with both x or both y corners off the canvas skips this and leaves the image
      // as it is.
      std::memset(BrushEditPixels, 0, size_t(width) * size_t(height) * 4);
      const int32_t vx = std::max(x1, int32_t(PaintImageBufferX));
      // The third limit keeps a row within `width` words, so the copy below cannot run into the
      // next row.
      const int32_t columns = std::min({x2, int32_t(PaintImageBufferXX), vx + width - 1}) - vx + 1;
      const int32_t vy = std::max(y1, int32_t(PaintImageBufferY));
      const int32_t rows = std::min({y2, int32_t(PaintImageBufferYY), vy + height - 1}) - vy + 1;
      const int32_t c0 = std::max(0, (width - columns) / 2), r0 = std::max(0, (height - rows) / 2);
      std::vector<uint32_t> row(size_t(std::max(columns, 0)));
      for (int32_t r = 0; r < rows && columns > 0; ++r) {
        lrectread(vx, vy + r, vx + columns - 1, vy + r, row.data());
        std::memcpy(BrushEditPixels + size_t(r0 + r) * size_t(width) + size_t(c0), row.data(), size_t(columns) * 4);
      }
    }
  }
  if (IP_Buffer) PaintDisplayBuffer(IP_Buffer, 0, 32, 1, 0);
}

// Moves a box of the editor's size with the pointer until PointerRead reports non-zero, then grabs
// what it covers without scaling, or centred if it hangs over the canvas edge.
void BrushEditGrab() {
  const int32_t w = BrushEditWidth, h = BrushEditHeight;
  if (w <= 0 || h <= 0) return;
  PointerWaitOff();
  rubberBandOn();
  int32_t x = PointerX, y = PointerY;
  outline(x, y, x + w - 1, y + h - 1);
  while (!PointerRead()) {
    if (PointerX == x && PointerY == y) {
      PointerIdle();
      continue;
    }
    outline(x, y, x + w - 1, y + h - 1);
    x = PointerX, y = PointerY;
    outline(x, y, x + w - 1, y + h - 1);
  }
  // The outline is removed before the grab, since the picture may be taken from the front buffer
  // it is drawn in.
  outline(x, y, x + w - 1, y + h - 1);
  rubberBandOff();
  BrushEditGrabArea(x, y, x + w - 1, y + h - 1, w, h);
  grabDone();
}

void BrushEditRectGrab() {
  PointerWaitOff();
  PointerWaitOn();
  // Leaves before rubberBandOn, so there is no drawing state to undo.
  if (!insideX(PointerX) || !insideY(PointerY)) return;
  const bool square = KeyboardCheckStatus() == BrushEditKeyGauss;
  rubberBandOn();
  const int32_t ax = PointerX, ay = PointerY;
  int32_t cx = ax, cy = ay;
  outline(ax, ay, cx, cy);
  while (PointerRead()) {
    // The clamped position is written back to the shared pointer variables, which keeps the free
    // corner on the canvas.
    PointerX = int16_t(std::clamp(int32_t(PointerX), int32_t(PaintImageBufferX), int32_t(PaintImageBufferXX)));
    PointerY = int16_t(std::clamp(int32_t(PointerY), int32_t(PaintImageBufferY), int32_t(PaintImageBufferYY)));
    int32_t nx = PointerX, ny = PointerY;
    if (square) {
      // The horizontal travel sets the side and the vertical direction only its sign. If the
      // square leaves the canvas, both sides shrink to the room left: from (100, 50) with the
      // canvas bottom at 0 and the pointer at x 180 below the start, y would be -30, so the corner
      // becomes (150, 0).
      const int32_t side = std::abs(nx - ax);
      ny = PointerY > ay ? ay + side : ay - side;
      if (!insideY(ny)) {
        const int32_t room = ny > ay ? PaintImageBufferYY - ay : ay - PaintImageBufferY;
        ny = ny > ay ? ay + room : ay - room;
        nx = PointerX > ax ? ax + room : ax - room;
      }
    }
    if (nx == cx && ny == cy) {
      PointerIdle();
      continue;
    }
    outline(ax, ay, cx, cy);
    cx = nx, cy = ny;
    outline(ax, ay, cx, cy);
  }
  outline(ax, ay, cx, cy);
  rubberBandOff();
  // The drag may run in any direction, so the corners are sorted first. The area is then stretched
  // to the editor's size, whatever its proportions.
  const int32_t lx = std::min(ax, cx), ly = std::min(ay, cy);
  const int32_t hx = std::min(std::max(ax, cx), int32_t(PaintImageBufferXX));
  const int32_t hy = std::min(std::max(ay, cy), int32_t(PaintImageBufferYY));
  BrushEditGrabArea(lx, ly, hx, hy, BrushEditWidth, BrushEditHeight);
  grabDone();
}

// ---- the curve ----

void PaintEditorPointer(int16_t* x, int16_t* y, int16_t* pressure) {
  // The last sample is kept between calls. An unchanged sample causes one PointerIdle and one new
  // read, so a caller that polls does not spin; the second read may still return the same values.
  static int16_t lastX = -1, lastY = -1, lastPressure = -1;
  PointerGet(x, y, pressure);
  if (*x == lastX && *y == lastY && *pressure == lastPressure) {
    PointerIdle();
    PointerGet(x, y, pressure);
  }
  lastX = *x, lastY = *y, lastPressure = *pressure;
}

// A second start-up in the same run keeps the editor and its channel and sets them up again.
void BrushEditSetup() {
  if (!BrushEditEditor) {
    BrushEditEditor = CeAllocate();
    // This is a toggle, so it belongs to the first set-up only; a second call would switch the
    // flag back.
    CcTogglePrefFlag(CeGetCurrentCanvas(BrushEditEditor), 2);
  }
  CeSetPointerFunction(BrushEditEditor, PaintEditorPointer);
  CeSetExposeCallback(BrushEditEditor, BrushEditExpose, nullptr);
  CeSetPrefFlag(BrushEditEditor, 1, 0);
  CeSetPrefFlag(BrushEditEditor, 2, 0);
  CeSetPrefFlag(BrushEditEditor, 3, 2);
  CeSetPrefFlag(BrushEditEditor, 4, 0);
  CeSetCurrentFrame(BrushEditEditor, 0.0f);
  BrushEditCanvas = CeGetCurrentCanvas(BrushEditEditor);
  CcSetClipping(BrushEditCanvas, 1, 0.0f, 1.0f, 0.0f, 1.0f);
  CcSetXGridStep(BrushEditCanvas, 0.01f);
  CcSetYGridStep(BrushEditCanvas, 0.01f);
  if (!BrushEditChannel) {
    BrushEditChannel = ChAllocate("BrushEdit");
    CeAddChannel(BrushEditEditor, BrushEditChannel);
  }
  ChSetValueClipping(BrushEditChannel, 1, 0.0f, 1.0f);
  ChSetFrameClipping(BrushEditChannel, 1, 0.0f, 1.0f);
  ChSetInterpType(BrushEditChannel, 2);
  // A repeated set-up also returns the curve to the straight ramp, so edits to it are lost.
  BrushEditCurveReset();
  ChSetSelected(BrushEditChannel, 1);
  CeSetCurrentChannel(BrushEditEditor, BrushEditChannel);
  CeSetEditMode(BrushEditEditor, BrushEditType.channelEditMode);
  CeSetValueUpdateCallback(BrushEditEditor, [](ChannelEditorStruct*) {});
  CeSetCurrentFrame(BrushEditEditor, -10.0f);
  // Load and save share one name buffer, so a name used by one is the starting name of the other.
  PaintFilterLibrary[1] = {{BrushEditType.name, BrushEditNameSize, 0, BrushEditLoadFile}, BrushDirectory, BrushExtension};
  PaintFilterLibrary[2] = {{BrushEditType.name, BrushEditNameSize, 0, BrushEditSaveFile}, BrushDirectory, BrushExtension};
}

namespace {
void keyCurve(float frame, float value) {
  ChSetValue(BrushEditChannel, value);
  ChKey(BrushEditChannel, frame, 1);
}
}  // namespace

void BrushEditCurveReset() {
  ChClear(BrushEditChannel);
  // Two keys make a ramp where the value equals the position, which radialProfile turns into a
  // brush fading evenly from the centre.
  keyCurve(0.0f, 0.0f);
  keyCurve(1.0f, 1.0f);
}

void BrushEditReset() {
  BrushEditCurveReset();
  BrushEditApplyCurve();
  CeDraw(BrushEditEditor);
  swapbuffers();
}

void BrushPressureReset() {
  ChClear(BrushEditChannel);
  keyCurve(0.0f, 0.0f);
  // The top value of 0.35 limits full pressure to an alpha of about 89 out of 255. The result
  // reaches the pressure map only with edit type 1; with type 0 the apply call reshapes the image
  // instead.
  keyCurve(1.0f, 0.35f);
  CeDraw(BrushEditEditor);
  BrushEditApplyCurve();
  swapbuffers();
}

void BrushEditExpose(ChannelEditorStruct* editor, int32_t swap, int32_t apply) {
  if (!editor) return;
  if (!editor->font) {
    CeSetFontHandle(editor, MenuCurrentFont);
  } else {
    fmsetfont(editor->font);
    CeDraw(editor);
  }
  // Drawing the curve uses the editor's own coordinates, so screen coordinates and mask are set
  // again before the image is drawn.
  GraphicsScreen();
  GraphicsScreenMask();
  if (apply == 1) {
    BrushEditApplyCurve();
    drawEditorImage();
  }
  if (!swap) return;
  if (GraphicsRGB) {
    // A swap would bring the back buffer's canvas into view. The back canvas is therefore saved in
    // IP_Buffer, overwritten with the front picture for the swap, and drawn back afterwards.
    PaintGraphicsFrameMask();
    readsource(SRC_BACK);
    if (IP_Buffer) PaintReadBuffer(IP_Buffer, 0, 32, SRC_BACK, 1, 1);
    p_backbufferActive();
    readsource(SRC_FRONT);
    wmpack(0xFFFFFF);
    blendfunction(BF_ONE, BF_ZERO);
    rectcopy(PaintImageBufferX, PaintImageBufferY, PaintImageBufferXX, PaintImageBufferYY, PaintImageBufferX,
             PaintImageBufferY);
    swapbuffers();
    if (IP_Buffer) PaintDisplayBuffer(IP_Buffer, 0, 32, 1, 0);
  } else {
    swapbuffers();
  }
}

void BrushEditChannelEditMode() { CeSetEditMode(BrushEditEditor, BrushEditType.channelEditMode); }

void BrushEditChannelEditDisplay() {
  // The view, 0..1 with a margin of 0.1, is set at the first display only, so later displays do
  // not reset it.
  if (channelFirstDisplay) {
    CeSetOrtho(BrushEditEditor, -0.1f, 1.1f, -0.1f, 1.1f);
    channelFirstDisplay = 0;
  }
  CeSetViewport(BrushEditEditor, ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom, ButtonCanvasTop);
  CeCallExposeCallback(BrushEditEditor, 0, 0);
  GraphicsScreen();
}

void BrushEditChannelEditPick() {
  CeHandlePointerPress(BrushEditEditor);
  GraphicsScreen();
  frontbuffer(FALSE);
  backbuffer(TRUE);
  readsource(SRC_FRONT);
  wmpack(0xFFFFFFFF);
  // Copies the finished curve from the front buffer to the back, so that the next swap shows the
  // same picture.
  rectcopy(BrushEditType.left, BrushEditType.bottom, BrushEditType.right, BrushEditType.top, BrushEditType.left,
           BrushEditType.bottom);
}

// Each key selects a mode only when held alone; combinations give -1, which leaves the mode
// unchanged.
int32_t BrushEditModeForKeys(int32_t keys) {
  switch (keys) {
    case 0x8: return 1;
    case 0x10: return 4;
    case 0x40: return 2;
    case 0x400: return 0;
    case 0x4000: return 3;
    case 0x10000: return 5;
    default: return -1;
  }
}

// Modes 3, 4 and 5, which the keys can select, have no entry here and give -1.
int16_t BrushEditGlyphForMode(int32_t mode) {
  switch (mode) {
    case 0: return 20;
    case 1: return 18;
    case 2: return 19;
    case 9: return 14;
    case 10: return 15;
    default: return -1;
  }
}

void BrushEditChannelEditGhost(int32_t) {
  const int32_t mode = BrushEditModeForKeys(KeyboardCheckStatus());
  if (mode >= 0 && mode != BrushEditType.channelEditMode) {
    BrushEditType.channelEditMode = mode;
    CeSetEditMode(BrushEditEditor, mode);
    MenuDisplay();
  }
  // The glyph follows the editor's actual mode, not the key, so a mode set elsewhere shows too.
  CursorChange(BrushEditGlyphForMode(CeGetEditMode(BrushEditEditor)));
}

// Plots gauss with amplitude 255 from the item's bottom edge: the line climbs to the middle and
// stays 255 above the bottom from there on.
void BrushEditGaussCurveDisplay() {
  const int32_t w = ButtonCanvasRight - ButtonCanvasLeft;
  bgnline();
  for (int32_t i = 0; i < w; ++i) {
    const float v[2] = {float(ButtonCanvasLeft + i), float(ButtonCanvasBottom + gauss(i, float(w), 255))};
    v2f(v);
  }
  endline();
}

// ---- files ----

void BrushEditLoadFile(char* name) {
  char path[LibraryPathSize];
  // 0 handles the brush file, 1 the curve file and 2 both, in that order; saving uses the same
  // values.
  const int32_t io = BrushEditType.ioType;
  if (io == 0 || io == 2) {
    LibraryMakePath(BrushDirectory, BrushExtension, name, path);
    std::snprintf(BrushEditType.name, sizeof BrushEditType.name, "%s", Library_File);
    MessageDisplay(BrushEditMessageLoad, path);
    if (validBrush()) {
      // A name the user gives that leads to no brush file is an error, not the program's end.
      PaintBrushFileRead(path, PaintBrush, false);
      brushIntoEditor();
      PaintSelectBrush();
    }
  }
  if (io == 1 || io == 2) {
    LibraryMakePath(BrushDirectory, DveExtension, name, path);
    MessageDisplay(BrushEditMessageLoadCurve, path);
    // The read starts by clearing the channel, so a file that does not read puts the curve
    // back as it was before the load; one that opens but does not read is an input error.
    ChannelStruct* kept = ChCopy(BrushEditChannel);
    if (!kept) {
      errno = ENOMEM;
      ErrorUnix("%s", path);
    }
    const bool read = ChReadAscii(path, BrushEditChannel) != 0;
    if (!read) ChCopyInnarsNoCB(kept, BrushEditChannel);
    // The copy is released before the error is reported, so it is freed even if the report does
    // not return.
    ChDispose(&kept);
    if (!read) PaintUnreadable(path);
  }
}

void BrushEditSaveFile(char* name) {
  char path[LibraryPathSize];
  const int32_t io = BrushEditType.ioType;
  if (io == 0 || io == 2) {
    LibraryMakePath(BrushDirectory, BrushExtension, name, path);
    std::snprintf(BrushEditType.name, sizeof BrushEditType.name, "%s", Library_File);
    // Declining to overwrite ends the whole save, so with type 2 the curve file is not written
    // either.
    if (!LibraryCheckOverwrite(path)) return;
    MessageDisplay(BrushEditMessageSave, path);
    // The curve and the editor image must be in the brush before it is written, because the file
    // is made from the brush and not from the editor.
    if (BrushEditType.editType == 1) BrushPressureUpdate();
    BrushEditUpdate();
    if (validBrush()) {
      PaintBrushFileWrite(path, PaintBrush);
      LibrarySetPermissions(path);
      const int32_t s = std::min(FrameWidth, FrameHeight);
      auto* frame = static_cast<uint8_t*>(p_calloc(size_t(std::max(FrameByteSize, 0)), 1));
      // The preview is a square with the frame's shorter side, 486 for a 720 x 486 frame, and is
      // built only if it fits in the frame-sized block.
      if (frame && s > 0 && FrameDepth > 0 && size_t(s) * size_t(s) * size_t(FrameDepth) <= size_t(FrameByteSize)) {
        const IconRecord& icon = BrushesButton.icons[PaintBrush];
        const std::vector<uint8_t> bytes = brushBytes();
        std::vector<uint8_t> square(size_t(s) * size_t(s));
        p_resizeImage(bytes.data(), icon.width, icon.height, 1, square.data(), s, s, 1);
        // The grey is repeated in each byte of the pixel.
        for (size_t i = 0; i < square.size(); ++i) std::memset(frame + i * size_t(FrameDepth), square[i], size_t(FrameDepth));
        BrushEditSaveProxy(frame, s, path);
      }
      p_free(&frame);
    }
  }
  if (io == 1 || io == 2) {
    LibraryMakePath(BrushDirectory, DveExtension, name, path);
    MessageDisplay(BrushEditMessageSaveCurve, path);
    if (!ChSaveAscii(path, BrushEditChannel)) ErrorUnix("%s", path);
    LibrarySetPermissions(path);
  }
}

// Centres the square in a cleared frame: side 576 in a 720 x 576 frame starts at column 72, row 0.
// PaintTmp2 is the work buffer and loses its contents.
void BrushEditSaveProxy(const uint8_t* image, int32_t side, const char* path) {
  if (!PaintTmp2 || !image || side <= 0 || side > FrameWidth || side > FrameHeight) return;
  std::memset(PaintTmp2, 0, size_t(FrameByteSize));
  const size_t depth = size_t(FrameDepth), row = size_t(FrameWidth) * depth;
  const size_t x0 = size_t((FrameWidth - side) / 2), y0 = size_t((FrameHeight - side) / 2);
  for (size_t y = 0; y < size_t(side); ++y)
    for (size_t x = 0; x < size_t(side); ++x)
      std::memcpy(PaintTmp2 + (y0 + y) * row + (x0 + x) * depth, image + (y * size_t(side) + x) * depth, 3);
  LibrarySaveProxy(path, PaintTmp2);
}
