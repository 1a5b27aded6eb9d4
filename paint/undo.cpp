#include "paint/geometry_display.h"
#include "paint/geometry_mode.h"
#include "paint/undo.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "imgproc/ip_buffer.h"
#include "imgproc/ip_loops.h"
#include "paint/buffers.h"
#include "paint/canvas.h"
#include "paint/entry.h"
#include "paint/lookup.h"
#include "paint/modes.h"
#include "paint/save_buffers.h"
#include "paint/show.h"
#include "paint/stroke_list.h"
#include "paint/stroke_shapes.h"
#include "paint/stroke_undo.h"
#include "paint/unzoom.h"
#include "paint/zoom.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"

namespace {

// The exchange goes through IP_Buffer, as the rest of paint's whole-frame copies do.
void exchange(uint8_t* a, uint8_t* b) {
  if (!a || !b || !IP_Buffer) return;
  const size_t n = size_t(FrameBufferSize);
  std::memcpy(IP_Buffer, a, n);
  std::memcpy(a, b, n);
  std::memcpy(b, IP_Buffer, n);
}

int32_t currentTile() { return TileCurrent & 0xffff; }

// The destination's blue, green and red tinted towards `colour` (red in the low byte) by byte
// `byte` of each mask pixel, halved when `half`: the values of the mask tables, (c × k + (255 −
// k) × v) / 255 truncated, worked out in the loop so that it runs on vectors. Blue and red share
// one word, a channel in each half (no product exceeds 16 bits); x / 255 is (x + 1 + (x >> 8))
// >> 8 for every x up to 255 × 255. A mask of 0 gives the destination's own values; the alpha
// byte of target is kept.
IP_LOOP_TARGETS void tintPixels(const uint8_t* __restrict d, uint8_t* __restrict t, const uint8_t* __restrict m,
                                size_t n, uint32_t colour, uint32_t byte, uint32_t half) {
  const uint32_t redBlue = (colour >> 16 & 0xffu) | (colour & 0xffu) << 16, green = colour >> 8 & 0xffu;
  const uint32_t shift = byte * 8 + half;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t v = ip_loops::loadWord(d + i * 4), k = ip_loops::loadWord(m + i * 4) >> shift & (0xffu >> half);
    const uint32_t keep = 255 - k;
    const uint32_t pair = redBlue * k + (v >> 8 & 0x00ff00ffu) * keep, single = green * k + (v >> 16 & 0xffu) * keep;
    const uint32_t pairQ = (pair + 0x00010001u + (pair >> 8 & 0x00ff00ffu)) >> 8 & 0x00ff00ffu;
    const uint32_t singleQ = (single + 1 + (single >> 8)) >> 8;
    ip_loops::storeWord(t + i * 4, (ip_loops::loadWord(t + i * 4) & 0xffu) | pairQ << 8 | singleQ << 16);
  }
}

// Each colour byte halved (the shifted-in bit of the next byte masked off), then the two added
// without carries; the alpha byte (byte 0) of target is kept.
IP_LOOP_TARGETS void mixWords(const uint8_t* __restrict d, const uint8_t* __restrict s, uint8_t* __restrict t, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const uint32_t a = ip_loops::loadWord(d + i * 4), b = ip_loops::loadWord(s + i * 4);
    const uint32_t sum = ((a >> 1) & 0x7f7f7f7fu) + ((b >> 1) & 0x7f7f7f7fu);
    ip_loops::storeWord(t + i * 4, (ip_loops::loadWord(t + i * 4) & 0xffu) | (sum & ~0xffu));
  }
}

// Runs `pixels(first, count)` over n pixels of the target t in two parts, split where t
// reaches a 64-byte boundary: buffers allocated alike share their offset from it, so the
// wide loads and stores of the second, long part then fall within cache lines.
template <class Pixels>
void fromAlignedTarget(const uint8_t* t, size_t n, Pixels pixels) {
  const size_t head = std::min(n, size_t(-reinterpret_cast<uintptr_t>(t) & 63) / 4);
  pixels(size_t(0), head);
  pixels(head, n - head);
}

// Draws a frame buffer into the canvas through the zoom path (useZoom) or the direct path.
void show(const uint8_t* buffer, int32_t useZoom) { PaintDisplayBuffer(buffer, currentTile(), 32, useZoom ? 0 : 1, 1); }

// Alpha halved in place over the image rectangle, read from the current source.
void halveAlpha() {
  const Screencoord x0 = PaintImageBufferX, y0 = PaintImageBufferY, x1 = PaintImageBufferXX, y1 = PaintImageBufferYY;
  wmpack(0x7f000000);
  pixmode(PM_SHIFT, -1);
  rectcopy(x0, y0, x1, y1, x0, y0);
  pixmode(PM_SHIFT, 0);
  wmpack(0x80000000);
  cpack(0);
  clear();
}

// The colour bytes blended towards MaskColor by the alpha on the screen.
void tint() {
  wmpack(0x00ffffff);
  blendfunction(BF_DA, BF_MDA);
  cpack(MaskColor);
  glcompat(GLC_OLDPOLYGON, 0);
  rectf(Coord(PaintImageBufferX), Coord(PaintImageBufferY), Coord(PaintImageBufferXX + 1),
        Coord(PaintImageBufferYY + 1));
  glcompat(GLC_OLDPOLYGON, 1);
  blendfunction(BF_ONE, BF_ZERO);
}

// Runs `each` for the current tile, or for the four quadrant tiles of a tiled frame.
template <class Each>
void forTiles(Each each) {
  if (Tiles && TileCurrent != 2) {
    const int32_t saved = TileCurrent;
    for (int32_t t = 3; t <= 6; ++t) {
      TileCurrent = t;
      each(t);
    }
    TileCurrent = saved;
    return;
  }
  each(currentTile());
}

}  // namespace

void PaintSwapUndo() {
  if (MaskMode == 1 || PaintBoth) exchange(PaintMask, PaintUndoMaskSave);
  if (MaskMode == 0 || MaskMode == 2 || PaintBoth) {
    exchange(PaintDestination, PaintUndoSave);
    CanvasModified = 1;
  }
  if (PaintBoth && PaintMaskSource && PaintDestination)
    std::memcpy(PaintMaskSource, PaintDestination, size_t(FrameBufferSize));
  if (!GraphicsRGB && (MaskMode == 1 || PaintBoth)) DisplayDestMaskModified = 1;
}

void PaintUndo() {
  const int16_t cursor = CursorCurrent;
  CursorChange(0);
  if (PaintMenu == 1) {
    if (geometryUndoBufferValid) PaintSwapUndo();
    p_undoStroke(&paintStrokes);
    p_evalShape(paintStrokes, float(PaintFrameNumeric.Value));
    p_setStrokeNames(paintStrokes);
    p_setStrokeCount();
    p_updateGeometryAnimation();
    if (!p_strokeInList(paintStrokes, currentPaintStroke))
      currentPaintStroke = nullptr;
    else
      p_paintUpdateMenu(currentPaintStroke);
    PaintRefreshView();
  } else {
    PaintSaveBuffers();
    PaintSwapUndo();
    // With the mask or the show image on screen the canvas planes are prepared again here once
    // the deferred preparation is built.
  }
  CursorChange(cursor);
}

void PaintMakeDestMaskScreen(int32_t drawDestination, int32_t useZoom, int32_t fromScreen, const uint8_t* destination,
                             uint8_t* target, const uint8_t* mask) {
  const Screencoord x0 = PaintImageBufferX, y0 = PaintImageBufferY, x1 = PaintImageBufferXX, y1 = PaintImageBufferYY;
  if (fromScreen) {
    // The grey mask on the screen: its green becomes the alpha.
    wmpack(0xff000000);
    pixmode(PM_SHIFT, 16);
    rectcopy(x0, y0, x1, y1, x0, y0);
    pixmode(PM_SHIFT, 0);
    if (PaintShowTransp) {
      readsource(SRC_BACK);
      halveAlpha();
    }
    wmpack(0x00ffffff);
    show(destination, useZoom);
    tint();
    const int32_t direct = useZoom || PaintZoomNumeric.Value < 1 ? 0 : 1;
    wmpack(0xffffffff);
    if (target) PaintReadBuffer(target, currentTile(), 32, SRC_BACK, direct, 1);
    return;
  }
  if (drawDestination) {
    wmpack(0x00ffffff);
    show(destination, useZoom);
  }
  // The mask's red goes into the alpha.
  wmpack(0xff000000);
  pixmode(PM_SHIFT, 24);
  show(mask, useZoom);
  pixmode(PM_SHIFT, 0);
  if (PaintShowTransp) {
    const int32_t drawn = getbuffer();
    readsource(drawn & BCKBUFFER ? SRC_BACK : drawn & FRNTBUFFER ? SRC_FRONT : SRC_ZBUFFER);
    halveAlpha();
  }
  tint();
  wmpack(0xff000000);
  cpack(0xff000000);
  clear();
  wmpack(0xffffffff);
}

void PaintMakeDestMaskBuffer(const uint8_t* destination, uint8_t* target, const uint8_t* mask, uint32_t,
                             int32_t maskByte) {
  if (!destination || !target || !mask) return;
  if (!GraphicsRGB) {
    // The tables are built again only when the colour or the transparency changed.
    const uint32_t half = PaintShowTransp ? 1 : 0;
    if (!p_maskLookupBuiltFor(MaskColor, int32_t(half))) p_buildMaskLookup(MaskColor, int32_t(half));
    const uint32_t byte = maskByte >= 0 && maskByte < 4 ? uint32_t(maskByte) : 3;
    fromAlignedTarget(target, size_t(FramePixelSize), [&](size_t first, size_t count) {
      tintPixels(destination + first * 4, target + first * 4, mask + first * 4, count, MaskColor, byte, half);
    });
    return;
  }
  p_zbufferActive();
  readsource(SRC_ZBUFFER);
  forTiles([&](int32_t tile) {
    PaintMakeDestMaskScreen(1, 1, 0, destination, nullptr, mask);
    PaintReadBuffer(target, tile, 32, SRC_ZBUFFER, 0, 1);
  });
  blendfunction(BF_ONE, BF_ZERO);
  wmpack(0xffffffff);
  p_backbufferActive();
  readsource(SRC_BACK);
}

void PaintMakeShowScreen(int32_t drawDestination, int32_t useZoom, const uint8_t* destination, const uint8_t* showImage) {
  if (drawDestination) {
    wmpack(0x00ffffff);
    show(destination, useZoom);
  }
  wmpack(0xff000000);
  cpack(0x7f000000);
  clear();
  wmpack(0x00ffffff);
  blendfunction(BF_DA, BF_MDA);
  if (useZoom)
    PaintDisplayBuffer(showImage, currentTile(), 32, 0, 1);
  else
    PaintDisplayBuffer(showImage, 0, 32, 1, 1);
  blendfunction(BF_ONE, BF_ZERO);
  wmpack(0xff000000);
  cpack(0xff000000);
  clear();
  wmpack(0xffffffff);
}

void PaintMakeShowBuffer(const uint8_t* destination, const uint8_t* showImage, uint8_t* target) {
  if (!destination || !showImage || !target) return;
  if (!GraphicsRGB) {
    fromAlignedTarget(target, size_t(FramePixelSize), [&](size_t first, size_t count) {
      mixWords(destination + first * 4, showImage + first * 4, target + first * 4, count);
    });
    return;
  }
  // The back buffer's contents are kept in IP_Buffer while it serves as the mixing plane.
  p_backbufferActive();
  readsource(SRC_BACK);
  PaintReadBuffer(IP_Buffer, 0, 32, SRC_BACK, 1, 1);
  wmpack(0xff000000);
  cpack(0x7f000000);
  clear();
  wmpack(0x00ffffff);
  forTiles([&](int32_t tile) {
    PaintDisplayBuffer(destination, tile, 32, 1, 1);
    blendfunction(BF_DA, BF_MDA);
    PaintDisplayBuffer(showImage, tile, 32, 1, 1);
    blendfunction(BF_ONE, BF_ZERO);
    PaintReadBuffer(target, tile, 32, SRC_BACK, 1, 1);
  });
  blendfunction(BF_ONE, BF_ZERO);
  wmpack(0xffffffff);
  PaintDisplayBuffer(IP_Buffer, 0, 32, 1, 1);
}

void PaintRefreshView() {
  // The canvas preparation of the paint page is wired in by the Part building it.
  if (PaintMenu != 1) return;
  if (currentPaintStroke) p_setCurrentTransform(currentPaintStroke);
  p_displayGeometry(p_geometryRegenMode(), 1, 1, 1);
}
