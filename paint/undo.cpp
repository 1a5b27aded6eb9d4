#include "paint/geometry_display.h"
#include "paint/geometry_mode.h"
#include "paint/undo.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "imgproc/ip_buffer.h"
#include "imgproc/ip_loops.h"
#include "paint/buffers.h"
#include "paint/canvas.h"
#include "paint/entry.h"
#include "paint/frame_load.h"
#include "paint/lookup.h"
#include "paint/modes.h"
#include "paint/runs.h"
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

#if defined(__x86_64__)
// The tint on 512-bit vectors, 16 pixels at a time, over n pixels (a multiple of 16) of a target
// aligned to 64 bytes. Each vector is read whole before it is written, so the target may be one
// of the sources.
constexpr uint64_t AlphaBytes = 0x1111111111111111u;  // byte 0 of each pixel

bool wideVectors() {
  static const bool wide = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return wide;
}

// The tint with each colour byte in a 16-bit lane. With the weights w = 255 − k and k as
// unsigned bytes and the values v − 128 and c − 128 as signed bytes, one multiply-add gives
// w × (v − 128) + k × (c − 128), which lies within ±32640 since the weights add up to 255, so
// it never saturates; 32640 more is w × v + k × c. For every x below 2^16, x / 255 truncated is
// the high half of x × 0x8081 shifted right by 7. The mask byte of each pixel is spread over
// its lanes by a shuffle.
__attribute__((target("avx512f,avx512bw"))) void tintWide(const uint8_t* d, uint8_t* t, const uint8_t* m, size_t n,
                                                          uint32_t colour, uint32_t byte, uint32_t half) {
  // The colour's bytes where the pixel has them: blue (colour >> 16) in byte 1, red in byte 3.
  const uint32_t bytes = (colour >> 16 & 0xffu) << 8 | (colour >> 8 & 0xffu) << 16 | (colour & 0xffu) << 24;
  alignas(64) int8_t low[64], high[64];
  for (int i = 0; i < 64; ++i) {
    // Both bytes of word w of a 128-bit lane take the mask byte of pixel w / 4 (low) or 2 + w / 4
    // (high): the order in which the pixel bytes are paired with the colour's below.
    const int word = i % 16 / 2;
    low[i] = int8_t(word / 4 * 4 + int(byte));
    high[i] = int8_t((2 + word / 4) * 4 + int(byte));
  }
  const __m512i sign = _mm512_set1_epi8(char(0x80)), c = _mm512_xor_si512(_mm512_set1_epi32(int(bytes)), sign);
  const __m512i spreadLow = _mm512_load_si512(low), spreadHigh = _mm512_load_si512(high);
  const __m512i lowByte = _mm512_set1_epi16(0x00ff), sevenBits = _mm512_set1_epi8(0x7f), bias = _mm512_set1_epi16(32640);
  const __m512i reciprocal = _mm512_set1_epi16(short(0x8081));
  const auto quotient = [&](__m512i pairs, __m512i k) __attribute__((target("avx512f,avx512bw"))) {
    const __m512i x = _mm512_add_epi16(_mm512_maddubs_epi16(_mm512_xor_si512(k, lowByte), pairs), bias);
    return _mm512_srli_epi16(_mm512_mulhi_epu16(x, reciprocal), 7);
  };
  for (size_t i = 0; i < n; i += 16) {
    const __m512i v = _mm512_xor_si512(_mm512_loadu_si512(d + i * 4), sign);
    __m512i k = _mm512_loadu_si512(m + i * 4);
    if (half) k = _mm512_and_si512(_mm512_srli_epi16(k, 1), sevenBits);
    const __m512i old = _mm512_load_si512(t + i * 4);
    const __m512i q = _mm512_packus_epi16(quotient(_mm512_unpacklo_epi8(v, c), _mm512_shuffle_epi8(k, spreadLow)),
                                          quotient(_mm512_unpackhi_epi8(v, c), _mm512_shuffle_epi8(k, spreadHigh)));
    _mm512_store_si512(t + i * 4, _mm512_mask_blend_epi8(AlphaBytes, q, old));
  }
}
#endif

// Runs `pixels(first, count, wide)` over n pixels of the target t, read with the sources a and
// b, in three parts: up to where t reaches a 64-byte boundary, then a whole number of 64-byte
// blocks (wide), then the rest. Buffers allocated alike share their offset from the boundary,
// so the sources' loads of the long part fall within cache lines too.
//
// The long part goes a memory page of t at a time, and before each page the first lines of the
// next page of all three pictures are asked for: the processor's stream prefetch stops at a page
// boundary, where all three pictures cross theirs together and each needs its page translation
// looked up, so without this every page starts with three stalled streams.
constexpr size_t PageBytes = 4096, PageAheadLines = 2;

template <class Pixels>
void fromAlignedTarget(const uint8_t* a, const uint8_t* b, const uint8_t* t, size_t n, Pixels pixels) {
  const size_t head = std::min(n, size_t(-reinterpret_cast<uintptr_t>(t) & 63) / 4);
  const size_t blocks = (n - head) & ~size_t(15);
  pixels(size_t(0), head, false);
  for (size_t first = head, end = head + blocks; first < end;) {
    const size_t toPage = PageBytes - (reinterpret_cast<uintptr_t>(t + first * 4) & (PageBytes - 1));
    const size_t count = std::min(end - first, toPage / 4), ahead = first * 4 + PageBytes;
    if (ahead + PageAheadLines * 64 <= n * 4)
      for (const uint8_t* p : {a, b, t})
        for (size_t line = 0; line < PageAheadLines; ++line) __builtin_prefetch(p + ahead + line * 64, 0, 2);
    pixels(first, count, true);
    first += count;
  }
  pixels(head + blocks, n - head - blocks, false);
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
  if (MaskMode == 1 || PaintBoth) {
    exchange(PaintMask, PaintUndoMaskSave);
    MaskModified = 1;
  }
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
    // With the mask or the show image on screen the canvas planes hold what was painted: they
    // are prepared again from the swapped buffers, or the next stroke brings the undone one back.
    if (MaskMode == 1 || PaintShow == 1) PaintPrepareOrDefer();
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
    fromAlignedTarget(destination, mask, target, size_t(FramePixelSize), [&](size_t first, size_t count, bool wide) {
      const uint8_t* d = destination + first * 4;
      const uint8_t* m = mask + first * 4;
      uint8_t* t = target + first * 4;
#if defined(__x86_64__)
      if (wide && wideVectors()) return tintWide(d, t, m, count, MaskColor, byte, half);
#endif
      (void)wide;
      tintPixels(d, t, m, count, MaskColor, byte, half);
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
    fromAlignedTarget(destination, showImage, target, size_t(FramePixelSize), [&](size_t first, size_t count, bool) {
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
  if (PaintMenu != 1) {
    // The planes the dabs are laid against are prepared at the view now shown.
    PaintPrepareCanvasNow();
    return;
  }
  if (currentPaintStroke) p_setCurrentTransform(currentPaintStroke);
  p_displayGeometry(p_geometryRegenMode(), 1, 1, 1);
}
