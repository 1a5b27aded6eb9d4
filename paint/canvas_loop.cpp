/*
 * Lays one brush stroke on the screen planes and shows its dabs. PaintCanvasNow prepares masks and
 * flags, then passes accepted pointer samples to p_layDab between p_dabSetup and p_dabFinish, and
 * puts the drawing state back at the end. The two show functions work on the current dab
 * rectangle, BrushX to BrushYY: they compose in the back plane and copy the result to the front.
 * The show image is fetched once at the start of the stroke, and showImageHeld tells the later
 * dabs whether it can be used. Scratch blocks are kept from one dab to the next.
 */
#include "paint/canvas_loop.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "base/home.h"
#include "base/library_path.h"
#include "imgproc/ip_buffer.h"
#include "paint/alloc.h"
#include "paint/brush_checks.h"
#include "paint/brushdab.h"
#include "paint/brushes.h"
#include "paint/buffers.h"
#include "paint/canvas.h"
#include "paint/cursor.h"
#include "paint/dab_rules.h"
#include "paint/entry.h"
#include "paint/paint.h"
#include "paint/save_buffers.h"
#include "paint/show.h"
#include "paint/unzoom.h"
#include "paint/zoom.h"
#include "platform/irisgl/gl.h"
#include "platform/process/process.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "base/clock.h"
#include "zevezazave/frameGeometry.h"

int32_t PaintContAirbrush = 0, PaintContAirbrushDeltaTime = 75000;
long (*PaintCanvasNap)(long ticks) = sginap;

namespace {

constexpr uint32_t Alpha = 0xFF000000, Red = 0x000000FF, Colour = 0x00FFFFFF, All = 0xFFFFFFFF;

// Pixels in the inclusive rectangle; 0 when empty.
size_t pixels(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return x2 < x1 || y2 < y1 ? 0 : size_t(x2 - x1 + 1) * size_t(y2 - y1 + 1);
}


size_t framePixels() { return size_t(FramePixelSize > 0 ? FramePixelSize : 0); }

// The loop's own scratch for dab rectangles larger than a frame, grown to max(frame, screen).
constexpr int ScratchSlots = 3;
// pixels is the capacity of pixels_, and 0 after a failed allocation, so the next request tries
// again.
struct Scratch {
  uint32_t* pixels_ = nullptr;
  size_t pixels = 0;
} scratch[ScratchSlots];

bool overlapsImage() {
  return BrushX <= PaintImageBufferXX && BrushXX >= PaintImageBufferX && BrushY <= PaintImageBufferYY &&
         BrushYY >= PaintImageBufferY;
}

// The pixels keep their place; the effect comes from the read source, drawing target, write mask,
// pixel shift and blending in force, which the caller must set first.
void rectOnItself(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { rectcopy(int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2), int16_t(x1), int16_t(y1)); }
void brushOnItself() { rectOnItself(BrushX, BrushY, BrushXX, BrushYY); }

void fillBrush(uint32_t colour) {
  glcompat(GLC_OLDPOLYGON, 0);
  cpack(colour);
  // With old-style polygons off, the far edges are not filled, hence the +1: an inclusive span of
  // 10 to 19 is drawn as 10 to 20 and covers ten pixels.
  rectf(float(BrushX), float(BrushY), float(BrushXX + 1), float(BrushYY + 1));
  glcompat(GLC_OLDPOLYGON, 1);
}

// IP_Buffer holds the show image of the image rectangle for the stroke: the reveal of the show
// image reads nothing else.
bool showImageHeld = false;

// Pixels IP_Buffer holds: a frame's, or while paint runs with the wide block, the block's (the
// canvas rectangle's).
size_t ipBufferPixels() {
  size_t n = framePixels();
  if (PaintIP_Buffer && IP_Buffer == PaintIP_Buffer && PaintFrameBufferWidth > 0 && PaintFrameBufferHeight > 0)
    n = std::max(n, size_t(PaintFrameBufferWidth) * size_t(PaintFrameBufferHeight));
  return n;
}

// The show image at screen resolution in IP_Buffer, placed as on the screen.
void showImageToScreen() {
  // Cleared first, so that each early return below leaves the reveal switched off.
  showImageHeld = false;
  uint8_t* ip = static_cast<uint8_t*>(IP_Buffer);
  if (!ip || !PaintShowBuffer) return;
  // At zoom 1 without tiles no magnified drawing is needed, and the frame is copied straight from
  // memory.
  if (PaintZoomNumeric.Value == 1 && Tiles == 0) {
    std::memcpy(ip, PaintShowBuffer, size_t(FrameWidth) * size_t(FrameHeight) * 4);
    showImageHeld = true;
    return;
  }
  const ScreenRect image{PaintImageBufferX, PaintImageBufferY, PaintImageBufferXX, PaintImageBufferYY};
  if (image.empty() || image.pixels() > ipBufferPixels()) return;
  const int32_t tile = TileCurrent & 0xFFFF;
  // The show image is drawn at the canvas zoom over the image rectangle, and on a wide screen
  // or tile 2 the canvas around it is cleared: that part of the back plane is kept at screen
  // resolution (a frame-sized copy cannot hold a magnified image).
  const ScreenRect drawn = PaintWideScreen || TileCurrent == 2
                               ? p_clipToCanvas(PaintFrameBufferX, PaintFrameBufferY, PaintFrameBufferXX, PaintFrameBufferYY)
                               : p_clipToCanvas(image.x1, image.y1, image.x2, image.y2);
  uint32_t* kept = nullptr;
  // Without an accumulation buffer the back plane can be put back only from this copy, so with no
  // room for it the function gives up before drawing anything.
  if (!GraphicsAcbuf && !drawn.empty() && !(kept = p_dabScratch(2, PaintTmp2, drawn.pixels()))) return;
  p_backbufferActive();
  readsource(SRC_BACK);
  wmpack(Colour);
  if (GraphicsAcbuf)
    acbuf(AC_CLEAR_ACCUMULATE, 1.0f);
  else if (kept)
    drawn.read(kept);
  // The zoomed draw makes the main window current again; colour-index graphics paint in a
  // window of their own.
  const int32_t window = winget();
  PaintDisplayBuffer(PaintShowBuffer, tile, 32, 0, 1);
  if (window > 0 && winget() != window) winset(window);
  // Target, read source and write mask are set again here, so the read back does not depend on
  // what the draw left behind.
  p_backbufferActive();
  readsource(SRC_BACK);
  wmpack(Colour);
  lrectread(Screencoord(image.x1), Screencoord(image.y1), Screencoord(image.x2), Screencoord(image.y2),
            reinterpret_cast<uint32_t*>(ip));
  showImageHeld = true;
  if (GraphicsAcbuf) {
    acbuf(AC_RETURN, 1.0f);
  } else if (kept) {
    // The drawn area can be larger than the image rectangle, so the mask is opened for the write;
    // PaintGraphicsFrameMask then limits drawing to the image again.
    scrmask(Screencoord(drawn.x1), Screencoord(drawn.x2), Screencoord(drawn.y1), Screencoord(drawn.y2));
    drawn.write(kept);
    PaintGraphicsFrameMask();
  }
}

FILE* openLog() {
  char path[LibraryPathSize];
  LibraryMakePath(SetDirectory, SetExtension, "pr_log", path, sizeof path);
  const int fd = LibraryCreate(path, true);
  if (fd < 0) return nullptr;
  FILE* f = fdopen(fd, "a+");
  // fdopen owns the descriptor only when it succeeds, so a failure closes it here. The stroke then
  // runs without a log.
  if (!f) close(fd);
  return f;
}

}  // namespace

bool p_rectFitsFrame(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return pixels(x1, y1, x2, y2) <= framePixels();
}

void ScreenRect::read(uint32_t* to) const {
  lrectread(Screencoord(x1), Screencoord(y1), Screencoord(x2), Screencoord(y2), to);
}
void ScreenRect::write(const uint32_t* from) const {
  lrectwrite(Screencoord(x1), Screencoord(y1), Screencoord(x2), Screencoord(y2), from);
}

// A rectangle wholly outside comes back empty, not as an error, so callers test empty(). On a
// canvas spanning columns 200 to 900, columns 150 to 250 become 200 to 250, while 10 to 50 become
// 200 to 50.
ScreenRect p_clipToCanvas(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return {std::max({x1, int32_t(0), int32_t(PaintFrameBufferX)}), std::max({y1, int32_t(0), int32_t(PaintFrameBufferY)}),
          std::min({x2, GraphicsMaxX, int32_t(PaintFrameBufferXX)}),
          std::min({y2, GraphicsMaxY, int32_t(PaintFrameBufferYY)})};
}

uint32_t* p_dabScratch(int slot, void* frameBuffer, size_t pixels) {
  if (frameBuffer && pixels <= framePixels()) return static_cast<uint32_t*>(frameBuffer);
  if (slot < 0 || slot >= ScratchSlots) return nullptr;
  const size_t screen = size_t(std::max(GraphicsMaxX + 1, 0)) * size_t(std::max(GraphicsMaxY + 1, 0));
  // The block gets its full size at once, whatever was asked for, so later dabs reuse it. A
  // 640x480 frame on a 1280x1024 screen gives 1310720 pixels of four bytes.
  const size_t room = std::max(framePixels(), screen);
  if (pixels > room) return nullptr;
  Scratch& s = scratch[slot];
  if (s.pixels < room) {
    // Growing a slot drops its contents and ends the use of pointers handed out for it earlier.
    p_free(&s.pixels_);
    s.pixels_ = static_cast<uint32_t*>(p_malloc(room * 4));
    s.pixels = s.pixels_ ? room : 0;
  }
  return s.pixels_;
}

void PaintCanvasNow() {
  const int16_t cursor = CursorCurrent;
  CursorChange(31);
  RemovePaintCursor();
  int16_t lastX = 0, lastY = 0;
  SaveBuffersMaskMode = MaskMode;
  FILE* log = Debug ? openLog() : nullptr;
  if (log) std::fputs("\nPCN new stroke \n", log);
  if (PaintMedium == 8) {
    viewport(-200, int16_t(GraphicsMaxX), -200, int16_t(GraphicsMaxY));
    // One unit per pixel with centres on integers: for GraphicsMaxX 1279 the viewport is 1480
    // pixels wide and the range -200.5 to 1279.5 is 1480 units.
    ortho(-200.5f, float(GraphicsMaxX) + 0.5f, -200.5f, float(GraphicsMaxY) + 0.5f, 0.0001f, 1000.0f);
    translate(0, 0, -1);
  }
  PaintGraphicsFrameMask();
  zbuffer(0);
  showImageHeld = false;
  if (PaintShow == 1 && MaskMode != 1) showImageToScreen();
  if (MaskMode >= 0 && MaskMode <= 2) {
    // Mask mode 1 marks the mask alone; modes 0 and 2 mark the picture, and the mask as well when
    // PaintBoth is 1. This happens before the first sample, so even a stroke without a dab is
    // marked.
    if (MaskMode != 1) CanvasModified = 1;
    if (MaskMode == 1 || PaintBoth == 1) MaskModified = 1;
    ScreenModified = 1;
    p_dabSetup(MaskMode);
    while (PointerFlowFunction()) {
      if (!p_chkApplyBrush(PaintContAirbrush, uint32_t(PaintContAirbrushDeltaTime), PointerX, PointerY, lastX, lastY))
        continue;
      // Moved only on an accepted sample, so a slow pen is compared with the last accepted place
      // and not with the sample just before.
      lastX = PointerX;
      lastY = PointerY;
      // Restarted before the dab is laid, so the time spent laying it counts towards the next
      // interval.
      UsecRestart();
      if (!p_layDab(MaskMode)) continue;
      if (log)
        std::fprintf(log, MaskMode == 1 ? "PCN: (x,y,f) = (%d,%d,%d)\n" : "PCN: (x,y,p) = (%d,%d,%d)\n", DrawBrushX,
                     DrawBrushY, DrawBrushPressure);
    }
    p_dabFinish(MaskMode);
  }
  PointerSetY(PointerY);
  PointerSetX(PointerX);
  RemovePaintCursor();
  // Back to plain drawing: no z-buffer target, source replacing destination, colour planes
  // writable without alpha.
  zdraw(0);
  glcompat(GLC_OLDPOLYGON, 1);
  blendfunction(BF_ONE, BF_ZERO);
  wmpack(Colour);
  p_setSubPixel(0);
  GraphicsScreen();
  if (PaintZoomNumeric.Value > 0) {
    // Screen position to image position: with pan 40, image edge 200, pointer 500 and zoom 3 this
    // is 40 + 300 / 3 = 140. At zoom numbers of 0 or less the earlier position stays.
    LastPaintX = int16_t(TilePanX + (PointerX - PaintImageBufferX) / PaintZoomNumeric.Value);
    LastPaintY = int16_t(TilePanY + (PointerY - PaintImageBufferY) / PaintZoomNumeric.Value);
  }
  if (LastPaintX < 0) LastPaintX = 0;
  if (LastPaintY < 0) LastPaintY = 0;
  // Two ticks, 20 milliseconds at 100 Hz.
  PaintCanvasNap(100 / 50);
  CursorChange(cursor);
  if (log) std::fclose(log);
}

void p_showBrushArea() {
  const ScreenRect r = p_clipToCanvas(BrushX, BrushY, BrushXX, BrushYY);
  uint32_t* filter = r.empty() ? nullptr : p_dabScratch(0, PaintFilterBuffer, r.pixels());
  p_backbufferActive();
  readsource(SRC_BACK);
  wmpack(Colour);
  if (filter) r.read(filter);
  if (PaintShowSource == 0) {
    // Weights the source by the alpha already in the back plane and the picture by the remainder.
    // With alpha 64 of 255, a mask colour component of 200 over 100 gives about 125.
    blendfunction(BF_DA, BF_MDA);
    fillBrush(MaskColor);
  } else if (uint32_t* out = showImageHeld && overlapsImage() && IP_Buffer && !r.empty()
                                   ? p_dabScratch(1, PaintDestMaskBuffer, r.pixels())
                                   : nullptr) {
    const auto* show = static_cast<const uint32_t*>(IP_Buffer);
    const int32_t w = r.x2 - r.x1 + 1;
    for (int32_t y = r.y1; y <= r.y2; ++y) {
      // The held image starts at the image rectangle's corner, not at the screen's. With that
      // corner at (200, 100) and a width of 640, screen pixel (210, 103) is entry 3 * 640 + 10 =
      // 1930.
      const int32_t row = y - PaintImageBufferY;
      if (row < 0 || row >= PaintImageBufferHeight) continue;
      for (int32_t x = std::max<int32_t>(r.x1, PaintImageBufferX); x <= std::min<int32_t>(r.x2, PaintImageBufferXX); ++x)
        out[size_t(y - r.y1) * size_t(w) + size_t(x - r.x1)] =
            show[size_t(row) * size_t(PaintImageBufferWidth) + size_t(x - PaintImageBufferX)];
    }
    blendfunction(BF_DA, BF_MDA);
    r.write(out);
  }
  blendfunction(BF_ONE, BF_ZERO);
  // Only the target changes; the read source is still the back plane, which makes the following
  // copy a transfer from back to front.
  p_frontbufferActive();
  const int16_t y1 = std::max(BrushY, PaintImageBufferY), y2 = std::min(BrushYY, PaintImageBufferYY);
  if (y1 <= y2) rectOnItself(BrushX, y1, BrushXX, y2);
  p_backbufferActive();
  wmpack(All);
  if (filter) r.write(filter);
}

void p_showMaskArea() {
  blendfunction(BF_ONE, BF_ZERO);
  wmpack(Alpha);
  // Shifts the mask store from red, bits 0 to 7, into alpha, bits 24 to 31. There it serves as
  // blend weight and survives the picture being drawn over red.
  pixmode(PM_SHIFT, 24);
  brushOnItself();
  pixmode(PM_SHIFT, 0);
  if (PaintShowTransp == 1) {
    // The write mask is still alpha alone, so the front plane receives the full mask values and no
    // colour. They are needed at the end, because the halving below loses the lowest bit.
    p_frontbufferActive();
    readsource(SRC_BACK);
    brushOnItself();
    p_backbufferActive();
    wmpack(0x7F000000);
    // Shifting alpha down one bit halves it, for example 200 to 100; the top bit, excluded from
    // this write, is cleared by the fill after it.
    pixmode(PM_SHIFT, -1);
    brushOnItself();
    pixmode(PM_SHIFT, 0);
    wmpack(0x80000000);
    fillBrush(0);
  }
  wmpack(Colour);
  // Brings the picture into the back plane's colour, overwriting the red store, which by now is
  // held in alpha.
  readsource(SRC_ZBUFFER);
  brushOnItself();
  blendfunction(BF_DA, BF_MDA);
  fillBrush(MaskColor);
  blendfunction(BF_ONE, BF_ZERO);
  p_frontbufferActive();
  readsource(SRC_BACK);
  if (overlapsImage()) {
    const int16_t x1 = std::max(BrushX, PaintImageBufferX), x2 = std::min(BrushXX, PaintImageBufferXX);
    const int16_t y1 = std::max(BrushY, PaintImageBufferY), y2 = std::min(BrushYY, PaintImageBufferYY);
    rectOnItself(x1, y1, x2, y2);
  }
  p_backbufferActive();
  wmpack(Red);
  pixmode(PM_SHIFT, -24);
  // Returns the store from alpha to red. With PaintShowTransp 1 the back plane holds halved
  // values, so the full ones come from the front plane, whose alpha the colour-only copy above
  // left alone.
  readsource(PaintShowTransp == 1 ? SRC_FRONT : SRC_BACK);
  brushOnItself();
  pixmode(PM_SHIFT, 0);
  readsource(SRC_BACK);
}
