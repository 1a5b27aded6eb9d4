#include "paint/prepare.h"

#include <algorithm>
#include <cstring>

#include "effects/filter.h"
#include "frames/memory.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "imgproc/ip_colour.h"
#include "imgproc/mp.h"
#include "paint/brushdab.h"
#include "paint/brushes.h"
#include "paint/buffers.h"
#include "paint/canvas.h"
#include "paint/controls.h"
#include "paint/display.h"
#include "paint/modes.h"
#include "paint/palette.h"
#include "paint/parked.h"
#include "paint/paint.h"
#include "paint/save_buffers.h"
#include "paint/shape_passes.h"
#include "paint/show.h"
#include "paint/undo.h"
#include "paint/unzoom.h"
#include "paint/zoom.h"
#include "platform/irisgl/gl.h"
#include "platform/process/lanes.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"

int32_t paintWashShadeType = 0;
int32_t paintPrepareInMemory = 1;
void (*PaintPrepareShowLoad)() = PaintShowLoad;

namespace {

// Write masks of packed pixels (alpha, blue, green, red from the top byte).
constexpr uint32_t Red = 0x000000FF, Green = 0x0000FF00, Blue = 0x00FF0000, Alpha = 0xFF000000,
                   Colour = 0x00FFFFFF, All = 0xFFFFFFFF;

int32_t tile() { return TileCurrent & 0xFFFF; }

// The plane drawing goes to and reads come from.
enum class Plane { Back, Z };
void drawInto(Plane p) {
  if (p == Plane::Z)
    p_zbufferActive();
  else
    p_backbufferActive();
}
int32_t sourceOf(Plane p) { return p == Plane::Z ? SRC_ZBUFFER : SRC_BACK; }

void replace() { blendfunction(BF_ONE, BF_ZERO); }

// Load X into the drawing plane, channels c, shifted by s bits; displaced by the clone offset
// when `offset` is set.
void load(const uint8_t* x, uint32_t c, int32_t s = 0, bool offset = false) {
  wmpack(c);
  pixmode(PM_SHIFT, s);
  if (offset)
    p_displayBufferOffset(x, int16_t(tile()), 32, int16_t(-CloneX), int16_t(-CloneY));
  else
    PaintDisplayBuffer(x, tile(), 32, 1, 1);
  pixmode(PM_SHIFT, 0);
}

// Copy the image rectangle of plane `from` onto the drawing plane at the same place.
void copyRect(Plane from, uint32_t c, int32_t s = 0) {
  readsource(sourceOf(from));
  wmpack(c);
  pixmode(PM_SHIFT, s);
  rectcopy(PaintImageBufferX, PaintImageBufferY, PaintImageBufferXX, PaintImageBufferYY,
           PaintImageBufferX, PaintImageBufferY);
  pixmode(PM_SHIFT, 0);
}

void clearTo(uint32_t c, uint32_t v) {
  wmpack(c);
  cpack(v);
  clear();
}

void readPlane(Plane p, uint8_t* b) {
  readsource(sourceOf(p));
  PaintReadBuffer(b, tile(), 32, sourceOf(p), 1, 1);
}

// P[c] = X * (1 - A) + P[c] * A, with A left in P's alpha; a green-only mix takes X's red.
void mixAt(const uint8_t* x, int32_t a, uint32_t c, bool offset) {
  clearTo(Alpha, uint32_t(a) << 24);
  blendfunction(BF_MDA, BF_DA);
  load(x, c, c == Green ? 8 : 0, offset);
  replace();
}

// P.colour = S * K + P.colour * (1 - K).
void protect(const uint8_t* k, const uint8_t* s) {
  load(k, Alpha, 24);
  blendfunction(BF_DA, BF_MDA);
  load(s, Colour);
  replace();
}

// The settings of one preparation.
struct Prep {
  uint8_t *t, *k, *c, *kc;
  int32_t n, a, m;
  PaintStroke* stroke;
  bool mixes() const { return n != 100; }
  // Solid paint lays the stroke's gradient where it lays the flat colour.
  bool gradient() const { return PaintMedium == 0 && stroke && stroke->gradient_type != 0; }
};

// The stroke's gradient into the plane and channels in force: on tile 2 at the display's zoom
// and pan, otherwise at frame resolution over the current tile's part of the frame.
void drawGradient(PaintStroke* s) {
  if (tile() == 2) {
    p_setImageBufferCoord();
    p_paintDrawGradientReveal(s, PaintZoomNumeric.Value, TilePanX, TilePanY);
    return;
  }
  p_setResetFrameBufferCoord(1, 0, 0, 1, 1);
  PaintGraphicsFrameMask();
  p_paintDrawGradientReveal(s, 1, Tiles ? TilePanX : int16_t(0), Tiles ? TilePanY : int16_t(0));
  p_setResetFrameBufferCoord(0, 0, 0, 1, 1);
  PaintGraphicsFrameMask();
}

// The wash or shade of the frame `from` (which may be PaintZBuffer) into PaintZBuffer.
void washShadeBuffer(const void* from) {
  if (PaintMedium == 3)
    IP_ChromaBufferFrom(int32_t(PaintColor), from, PaintZBuffer, paintWashShadeType,
                        FramePixelSize);
  else
    IP_LumaBufferFrom(int32_t(PaintColor), from, PaintZBuffer, paintWashShadeType,
                      FramePixelSize);
}

// Wash or shade of what the back plane is given: C in mask modes 0 and 2 (`c` not null), the
// grey picture of KC already in the plane in mask mode 1. Without the graphics' accumulation
// the result is computed in PaintZBuffer and, when `loaded`, drawn.
void washShade(const uint8_t* c, bool loaded = true) {
  const bool wash = PaintMedium == 3;
  drawInto(Plane::Back);
  if (GraphicsAcbuf) {
    if (c) load(c, All);
    readsource(SRC_BACK);
    const int32_t reduced = PaintZoomNumeric.Value <= 0;
    p_setResetFrameBufferCoord(1, reduced, 0, 1, 1);
    if (wash)
      IP_ChromaChange(int32_t(PaintColor), paintWashShadeType);
    else
      IP_LumaChange(int32_t(PaintColor), paintWashShadeType);
    p_setResetFrameBufferCoord(0, reduced, 0, 1, 0);
    drawInto(Plane::Back);
  } else {
    if (!c) readPlane(Plane::Back, PaintZBuffer);
    washShadeBuffer(c ? c : PaintZBuffer);
    if (loaded) load(PaintZBuffer, All);
  }
  wmpack(All);
}

void showLoad() {
  if (PaintPrepareShowLoad) PaintPrepareShowLoad();
}

// Where the image rectangle's pixels lie in a frame-sized picture at full size, as the tiled
// reads and writes lay them: row r, column c at base + r x stride + c. Not `known` when the
// view is zoomed, shows the reduced frame, or is not the screen mask itself (a write leaves
// what lies outside the mask, a clear reaches all of it).
struct TileView {
  bool known = false;
  size_t base = 0, stride = 0;
  int32_t w = 0, h = 0;
};
TileView tileView() {
  TileView v;
  if (!paintPrepareInMemory || !GraphicsRGB || PaintZoomNumeric.Value != 1) return v;
  const int32_t t = tile();
  if (Tiles && (t < 1 || t > 6 || t == 2)) return v;
  v.w = PaintImageBufferXX - PaintImageBufferX + 1;
  v.h = PaintImageBufferYY - PaintImageBufferY + 1;
  Screencoord l, r, b, top;
  getscrmask(&l, &r, &b, &top);
  if (v.w <= 0 || v.h <= 0 || PaintImageBufferX != l || PaintImageBufferXX != r ||
      PaintImageBufferY != b || PaintImageBufferYY != top)
    return v;
  const size_t fw = size_t(uint32_t(FrameWidth));
  if (!Tiles) {
    v.stride = size_t(v.w);
  } else if (t == 1) {
    v.base = fw * size_t(uint16_t(TilePanY)) + size_t(uint16_t(TilePanX));
    v.stride = fw;
  } else {
    const uint32_t* quarter[] = {&TileOffset_32_1, &TileOffset_32_2, &TileOffset_32_3,
                                 &TileOffset_32_4};
    v.base = *quarter[t - 3];
    v.stride = fw;
  }
  if (v.stride < size_t(v.w) ||
      v.base + (size_t(v.h) - 1) * v.stride + size_t(v.w) > size_t(uint32_t(FramePixelSize)))
    return v;
  v.known = true;
  return v;
}

// The row kernels below run at the processors' vector width (platform/process/lanes.h): in
// each, TintWords holds a vector of pixels as words and TintLanes their bytes on 16-bit lanes,
// one byte of a pixel each. The helpers take any width's vectors, by reference, so that no
// vector crosses a call.

// min(255, p x w / 255 + q x (255 - w) / 255), each term rounded as the destination-alpha
// blend rounds it ((t + t / 256 + 128) / 256): on lanes and on one value.
template <class Lanes>
LANES_INLINE void weighted(Lanes& out, const Lanes& p, const Lanes& q, const Lanes& w) {
  const Lanes x = p * w, y = q * (255 - w);
  Lanes a, b;
  lanes::Div255(a, x), lanes::Div255(b, y);
  out = a + b;
  out = out < 255 ? out : 255;
}
inline uint8_t weighted(uint32_t p, uint32_t q, uint32_t w) {
  const uint32_t x = p * w, y = q * (255 - w);
  return uint8_t(std::min(lanes::Div255(x) + lanes::Div255(y), 255u));
}
// Pixels as words, and the even and odd bytes of their 16-bit halves on lanes of their own
// (alpha and green in the even bytes, blue and red in the odd): no byte leaves its lane, so
// that the weighting needs no shuffles.
template <class Words>
LANES_INLINE void loadWords(Words& out, const uint8_t* p) {
  std::memcpy(&out, p, sizeof out);
}
template <class Lanes, class Words>
LANES_INLINE void evenBytes(Lanes& out, const Words& w) {
  out = (Lanes)w & 0xFF;
}
template <class Lanes, class Words>
LANES_INLINE void oddBytes(Lanes& out, const Words& w) {
  out = (Lanes)w >> 8;
}
// The even and odd bytes (each at most 255) back into words.
template <class Words, class Lanes>
LANES_INLINE void joinBytes(Words& out, const Lanes& even, const Lanes& odd) {
  out = (Words)(even | odd << 8);
}
// A weight per pixel (each word at most 255) on both lanes of the pixel.
template <class Lanes, class Words>
LANES_INLINE void pixelWeights(Lanes& out, const Words& v) {
  out = (Lanes)(v | v << 16);
}
// Words of p and q weighted byte by byte as `weighted` weights lanes, by the weights w of
// each pixel.
template <class Words, class Lanes>
LANES_INLINE void weightedWords(Words& out, const Words& p, const Words& q, const Lanes& w) {
  Lanes pe, po, qe, qo, e, o;
  evenBytes(pe, p), oddBytes(po, p), evenBytes(qe, q), oddBytes(qo, q);
  weighted(e, pe, qe, w);
  weighted(o, po, qo, w);
  joinBytes(out, e, o);
}
// A packed colour 0x00BBGGRR as a frame-memory pixel word with alpha 0.
inline uint32_t colourWord(uint32_t colour) {
  return (colour >> 16 & 0xFF) << 8 | (colour >> 8 & 0xFF) << 16 | (colour & 0xFF) << 24;
}
// Channels' bytes of a frame-memory pixel word (bytes A, B, G, R from the lowest; green goes
// in by a shift of 16).
constexpr uint32_t AlphaByte = 0x000000FF, BlueByte = 0x0000FF00, RedByte = 0xFF000000;
// Values g (each word at most 255) weighted by w against the red of the vector of pixels at
// y, as `weighted` does.
template <class Words, class Lanes>
LANES_INLINE void mixRed(Words& g, const uint8_t* y, const Lanes& w) {
  Words yw;
  loadWords(yw, y);
  // g on the even lanes, y's red on the odd; and y's red on the even lanes.
  const Words gy = g | (yw >> 24) << 16;
  const Lanes p = (Lanes)gy, q = (Lanes)(gy >> 16);
  Lanes sum;
  weighted(sum, p, q, w);
  g = (Words)sum & 0xFFFF;
}
// Asks, every 16 pixels, for the cache line `ahead` bytes on from pixel c of each picture given
// (the same pixels of the next row of the view): a row of a tile may be a page of its own, at
// whose end the processor's own fetching ahead stops.
template <class... Pictures>
inline void nextRow(size_t ahead, int32_t c, Pictures... pictures) {
  if (c % 16 == 0)
    for (const uint8_t* p : {static_cast<const uint8_t*>(pictures)...})
      if (p) __builtin_prefetch(p + size_t(c) * 4 + ahead);
}
// Runs row(at) for the rows of the view in this worker's share of the split, `at` the byte
// offset of the row's first pixel in the frame-sized pictures.
template <class Row>
void forkedRows(const TileView* v, Row row) {
  int32_t first, rows;
  MpForkInfo(&first, &rows);
  for (int32_t r = first; r < first + rows; ++r) row((v->base + size_t(r) * v->stride) * 4);
}

// One row of n pixels of the colour mix as the screen form leaves the plane (frame memory
// bytes A, B, G, R): each colour byte x's weighted by 255 - a and the paint's by a (the
// picture `paint`, which may be z itself, or the colour when it is null), each term rounded
// as the destination-alpha blend rounds it and the sum limited to 255; alpha a, or with
// `alphaToo` x's alpha weighted by 255 - a and a by a.
template <int B>
LANES_INLINE void mixRowOf(const uint8_t* __restrict x, const uint8_t* paint, uint8_t* z,
                           int32_t n, uint32_t colour, uint32_t a, bool alphaToo, size_t ahead) {
  typedef lanes::Vector<uint16_t, B> TintLanes;
  typedef lanes::Vector<uint32_t, B> TintWords;
  constexpr int32_t P = B / 4;
  const uint8_t pc[4] = {0, uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)};
  const TintWords solid = TintWords{} + colourWord(colour), alphaA = TintWords{} + a;
  const TintLanes w = TintLanes{} + uint16_t(a), v = 255 - w, top = TintLanes{} + 255;
  // The colour's own terms, the same for every pixel, made once.
  TintLanes se, so;
  evenBytes(se, solid), oddBytes(so, solid);
  se = se * w, so = so * w;
  se = (se + (se >> 8) + 128) >> 8, so = (so + (so >> 8) + 128) >> 8;
  int32_t c = 0;
  if (!paint && !alphaToo)
    for (; c + P <= n; c += P) {
      nextRow(ahead, c, x, z);
      TintWords xw, out;
      loadWords(xw, x + size_t(c) * 4);
      TintLanes e, o;
      evenBytes(e, xw), oddBytes(o, xw);
      e = e * v, o = o * v;
      e = se + ((e + (e >> 8) + 128) >> 8), o = so + ((o + (o >> 8) + 128) >> 8);
      e = e < top ? e : top, o = o < top ? o : top;
      joinBytes(out, e, o);
      out = (out & ~0xFFu) | alphaA;
      std::memcpy(z + size_t(c) * 4, &out, sizeof out);
    }
  for (; c + P <= n; c += P) {
    nextRow(ahead, c, x, paint, z);
    TintWords xw, pw = solid, sum;
    loadWords(xw, x + size_t(c) * 4);
    if (paint) loadWords(pw, paint + size_t(c) * 4);
    if (alphaToo) pw = (pw & ~0xFFu) | alphaA;
    weightedWords(sum, pw, xw, w);
    const TintWords out = (sum & ~0xFFu) | (alphaToo ? sum & 0xFFu : alphaA);
    std::memcpy(z + size_t(c) * 4, &out, sizeof out);
  }
  for (; c < n; ++c) {
    z[c * 4] = alphaToo ? weighted(a, x[c * 4], a) : uint8_t(a);
    for (int i = 1; i < 4; ++i)
      z[c * 4 + i] = weighted(paint ? paint[c * 4 + i] : pc[i], x[c * 4 + i], a);
  }
}
LANES_KERNEL(mixRow, mixRowOf)

// The worker of the colour mix.
void mixRows(const TileView* v, const uint8_t* x, const uint8_t* paint, uint8_t* z, int32_t a,
             int32_t alphaToo) {
  forkedRows(v, [&](size_t at) {
    mixRow(x + at, paint ? paint + at : nullptr, z + at, v->w, PaintColor, uint32_t(a),
           alphaToo != 0, v->stride * 4);
  });
}

void maskModeNone(const Prep& p) {
  const bool filtered = PaintFilter == 1 && p.mixes();
  if (filtered) p_filterPaintBuffer(p.c, PaintFilterBuffer);
  const uint8_t* y = PaintFilter ? PaintFilterBuffer : p.t;
  auto mix = [&](uint32_t channels, bool clone) {
    if (p.mixes()) mixAt(y, p.a, channels, clone && PaintFilter);
  };
  const int32_t medium = PaintMedium;
  // Solid paint and the plain media mixed with the target are computed in PaintZBuffer and
  // drawn once; the state is left as the screen form leaves it.
  const bool plainMix = medium == 0 || medium == 2 || (medium >= 5 && medium <= 10 && medium != 8);
  const TileView view = plainMix && p.mixes() && !p.gradient() ? tileView() : TileView{};
  if (view.known) {
    PaintZDisplay = PaintZBuffer;
    replace();
    drawInto(Plane::Z);
    if (medium != 0) zbuffer(FALSE);
    MpForkVar(mixRows, view.h, 6, &view, y,
              static_cast<const uint8_t*>(medium ? p.c : nullptr), PaintZBuffer, p.a, int32_t(0));
    load(PaintZBuffer, All);
    cpack(uint32_t(p.a) << 24);
    wmpack(Colour);
    readsource(SRC_ZBUFFER);
    wmpack(All);
    zdraw(FALSE);
  } else if (medium >= 0 && medium <= 10) {
    PaintZDisplay = PaintZBuffer;
    replace();
    switch (medium) {
      case 0:
        drawInto(Plane::Z);
        clearTo(All, PaintColor);
        if (p.gradient()) drawGradient(p.stroke);
        mix(Colour, false);
        readPlane(Plane::Z, PaintZBuffer);
        break;
      case 1:
        drawInto(Plane::Z);
        load(p.t, All);
        load(p.c, All, 0, true);
        if (const TileView clone = p.mixes() && !PaintFilter ? tileView() : TileView{};
            clone.known) {
          // The displaced picture is read once, mixed in PaintZBuffer and drawn once.
          readPlane(Plane::Z, PaintZBuffer);
          MpForkVar(mixRows, clone.h, 6, &clone, y, static_cast<const uint8_t*>(PaintZBuffer),
                    PaintZBuffer, p.a, int32_t(0));
          load(PaintZBuffer, All);
          cpack(uint32_t(p.a) << 24);
          wmpack(Colour);
          readsource(SRC_ZBUFFER);
          break;
        }
        mix(Colour, true);
        readPlane(Plane::Z, PaintZBuffer);
        break;
      case 3:
      case 4:
        if (const TileView wash = p.mixes() && !GraphicsAcbuf ? tileView() : TileView{};
            wash.known) {
          // PaintZBuffer holds the washed picture: the mix is computed there and drawn once
          // (the washed picture itself is not drawn: the mix covers it).
          washShade(p.c, false);
          MpForkVar(mixRows, wash.h, 6, &wash, y, static_cast<const uint8_t*>(PaintZBuffer),
                    PaintZBuffer, p.a, int32_t(1));
          load(PaintZBuffer, All);
          cpack(uint32_t(p.a) << 24);
          readsource(SRC_BACK);
        } else {
          washShade(p.c);
          if (p.mixes()) mixAt(y, p.a, All, false);
          readPlane(Plane::Back, PaintZBuffer);
        }
        drawInto(Plane::Z);
        copyRect(Plane::Back, All);
        break;
      case 8:
        drawInto(Plane::Z);
        load(filtered ? PaintFilterBuffer : p.c, All);
        readPlane(Plane::Z, PaintZBuffer);
        break;
      default:
        drawInto(Plane::Z);
        zbuffer(FALSE);
        load(p.c, All);
        mix(Colour, false);
        readPlane(Plane::Z, PaintZBuffer);
        break;
    }
    wmpack(All);
    zdraw(FALSE);
    if (PaintZoomNumeric.Value != 1) SetupZBuffer();
  }
  if (PaintBoth == 1 && PaintMenu == 0) {
    PaintBackDisplay = PaintBackBuffer;
    drawInto(Plane::Back);
    clearTo(Green, uint32_t(p.m) << 8);
    load(p.k, Red);
    readPlane(Plane::Back, PaintBackBuffer);
    SetupBackBuffer();
  } else if (PaintShow == 1) {
    PaintBackDisplay = p.t;
    showLoad();
    SetupBackBuffer();
  }
}

// One row of n pixels of the mask drawn over the target, as the screen form leaves it read
// back into `z` (frame memory bytes A, B, G, R): alpha the green of the mask picture `back`,
// halved for the transparent show, each colour byte the target's blended towards MaskColor by
// it as the destination-alpha blend rounds (each term t / 255 as (t + t / 256 + 128) / 256,
// the sum limited to 255).
template <int B>
LANES_INLINE void tintRowOf(const uint8_t* __restrict t, const uint8_t* __restrict back,
                            uint8_t* __restrict z, int32_t n, uint32_t colour, bool halved,
                            size_t ahead) {
  typedef lanes::Vector<uint16_t, B> TintLanes;
  typedef lanes::Vector<uint32_t, B> TintWords;
  constexpr int32_t P = B / 4;
  const uint8_t mc[4] = {0, uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)};
  const TintWords m = TintWords{} + colourWord(colour);
  int32_t c = 0;
  for (; c + P <= n; c += P) {
    nextRow(ahead, c, t, back, z);
    TintWords tw, bw, sum;
    loadWords(tw, t + size_t(c) * 4);
    loadWords(bw, back + size_t(c) * 4);
    TintWords g = bw >> 16 & 0xFF;
    if (halved) g = g >> 1;
    TintLanes gl;
    pixelWeights(gl, g);
    weightedWords(sum, m, tw, gl);
    const TintWords out = (sum & ~AlphaByte) | g;
    std::memcpy(z + size_t(c) * 4, &out, sizeof out);
  }
  for (; c < n; ++c) {
    const uint32_t g = halved ? back[c * 4 + 2] >> 1 : back[c * 4 + 2];
    z[c * 4] = uint8_t(g);
    for (int k = 1; k < 4; ++k) z[c * 4 + k] = weighted(mc[k], t[c * 4 + k], g);
  }
}
LANES_KERNEL(tintRow, tintRowOf)

// The worker of the tint.
void tintRows(const TileView* v, const uint8_t* t, const uint8_t* back, uint8_t* z,
              int32_t halved) {
  forkedRows(v, [&](size_t at) {
    tintRow(t + at, back + at, z + at, v->w, MaskColor, halved != 0, v->stride * 4);
  });
}

// One row of n pixels of the mask picture mask drawing leaves in the back plane, worked on b,
// which holds the plane (frame memory bytes A, B, G, R): red the mask's red; green `green`'s red
// (or the mask value m when `green` is null), with `amount` 0 to 255 the paint's red `y`
// mixed in at weight 255 - amount (rounded as the destination-alpha blend rounds) and alpha
// the amount; blue, and alpha with `amount` -1, as the plane held them.
template <int B>
LANES_INLINE void maskDrawRowOf(const uint8_t* __restrict k, const uint8_t* __restrict green,
                                const uint8_t* __restrict y, uint8_t* __restrict b, int32_t n,
                                uint32_t m, int32_t amount, size_t ahead) {
  typedef lanes::Vector<uint16_t, B> TintLanes;
  typedef lanes::Vector<uint32_t, B> TintWords;
  constexpr int32_t P = B / 4;
  const bool mixes = amount >= 0;
  const uint32_t a = uint32_t(mixes ? amount : 0);
  const TintLanes aw = TintLanes{} + uint16_t(a);
  const uint32_t kept = mixes ? BlueByte : BlueByte | AlphaByte, top = mixes ? a : 0;
  int32_t c = 0;
  for (; c + P <= n; c += P) {
    nextRow(ahead, c, k, b, green, amount >= 0 ? y : nullptr);
    TintWords kw, bw, g = TintWords{} + m;
    loadWords(kw, k + size_t(c) * 4);
    loadWords(bw, b + size_t(c) * 4);
    if (green) {
      loadWords(g, green + size_t(c) * 4);
      g = g >> 24;
    }
    if (mixes) mixRed(g, y + size_t(c) * 4, aw);
    const TintWords out = (bw & kept) | g << 16 | (kw & RedByte) | top;
    std::memcpy(b + size_t(c) * 4, &out, sizeof out);
  }
  for (; c < n; ++c) {
    const uint32_t g = green ? green[c * 4 + 3] : m;
    b[c * 4 + 3] = k[c * 4 + 3];
    b[c * 4 + 2] = mixes ? weighted(g, y[c * 4 + 3], a) : uint8_t(g);
    if (mixes) b[c * 4] = uint8_t(a);
  }
}
LANES_KERNEL(maskDrawRow, maskDrawRowOf)

// The worker of the mask picture of mask drawing.
void maskDrawRows(const TileView* v, const uint8_t* k, const uint8_t* green, const uint8_t* y,
                  int32_t m, int32_t amount) {
  // The mask value goes into a byte, as the graphics path's colour takes it (a value set past
  // 100 scales past 255).
  forkedRows(v, [&](size_t at) {
    maskDrawRow(k + at, green ? green + at : nullptr, y + at, PaintBackBuffer + at, v->w,
                uint32_t(m) & 0xFF, amount, v->stride * 4);
  });
}

// The grey picture of a row of n pixels of the mask picture kc (its red in red, green and
// blue) over the colour of z; alpha stays.
template <int B>
LANES_INLINE void greyRowOf(const uint8_t* __restrict kc, uint8_t* __restrict z, int32_t n,
                            size_t ahead) {
  typedef lanes::Vector<uint32_t, B> TintWords;
  constexpr int32_t P = B / 4;
  int32_t c = 0;
  for (; c + P <= n; c += P) {
    nextRow(ahead, c, kc, z);
    TintWords kw, zw;
    loadWords(kw, kc + size_t(c) * 4);
    loadWords(zw, z + size_t(c) * 4);
    const TintWords r = kw >> 24, out = (zw & AlphaByte) | r << 8 | r << 16 | r << 24;
    std::memcpy(z + size_t(c) * 4, &out, sizeof out);
  }
  for (; c < n; ++c)
    for (int i = 1; i < 4; ++i) z[c * 4 + i] = kc[c * 4 + 3];
}
LANES_KERNEL(greyRow, greyRowOf)

// The worker of the grey picture.
void greyRows(const TileView* v, const uint8_t* kc, uint8_t* z) {
  forkedRows(v, [&](size_t at) { greyRow(kc + at, z + at, v->w, v->stride * 4); });
}

// One row of n pixels of the mask picture of the wash or shade as the screen form leaves the
// back plane, worked on b, which holds the monochrome of the washed picture z (frame memory
// bytes A, B, G, R): red the mask's red, green b's, with `amount` 0 to 255 the paint's red y
// mixed in at weight 255 - amount and alpha the amount; blue, and alpha with `amount` -1, z's.
template <int B>
LANES_INLINE void washDrawRowOf(const uint8_t* __restrict k, const uint8_t* __restrict z,
                                const uint8_t* __restrict y, uint8_t* __restrict b, int32_t n,
                                int32_t amount, size_t ahead) {
  typedef lanes::Vector<uint16_t, B> TintLanes;
  typedef lanes::Vector<uint32_t, B> TintWords;
  constexpr int32_t P = B / 4;
  const bool mixes = amount >= 0;
  const uint32_t a = uint32_t(mixes ? amount : 0);
  const TintLanes aw = TintLanes{} + uint16_t(a);
  const uint32_t fromZ = mixes ? BlueByte : BlueByte | AlphaByte, top = mixes ? a : 0;
  int32_t c = 0;
  for (; c + P <= n; c += P) {
    nextRow(ahead, c, k, z, b, mixes ? y : nullptr);
    TintWords kw, zw, bw;
    loadWords(kw, k + size_t(c) * 4);
    loadWords(zw, z + size_t(c) * 4);
    loadWords(bw, b + size_t(c) * 4);
    TintWords g = bw >> 16 & 0xFF;
    if (mixes) mixRed(g, y + size_t(c) * 4, aw);
    const TintWords out = (zw & fromZ) | g << 16 | (kw & RedByte) | top;
    std::memcpy(b + size_t(c) * 4, &out, sizeof out);
  }
  for (; c < n; ++c) {
    const uint8_t g = b[c * 4 + 2];
    b[c * 4 + 3] = k[c * 4 + 3];
    b[c * 4 + 2] = mixes ? weighted(g, y[c * 4 + 3], a) : g;
    b[c * 4 + 1] = z[c * 4 + 1];
    b[c * 4] = mixes ? uint8_t(a) : z[c * 4];
  }
}
LANES_KERNEL(washDrawRow, washDrawRowOf)

// The worker of the wash's mask picture; with `copy` the rows of the view of z copied to b.
void washDrawRows(const TileView* v, const uint8_t* k, const uint8_t* z, const uint8_t* y,
                  int32_t amount, int32_t copy) {
  forkedRows(v, [&](size_t at) {
    if (copy)
      std::memcpy(PaintBackBuffer + at, z + at, size_t(v->w) * 4);
    else
      washDrawRow(k + at, z + at, y + at, PaintBackBuffer + at, v->w, amount, v->stride * 4);
  });
}

// One row of n pixels of the mask picture of the clone, worked on b, which holds the plane
// with the displaced green (frame memory bytes A, B, G, R): red the mask's red; with `amount`
// 0 to 255 the paint's red y mixed into green at weight 255 - amount and alpha the amount,
// with `amount` -1 alpha the mask's red; blue as the plane held it.
template <int B>
LANES_INLINE void cloneDrawRowOf(const uint8_t* __restrict k, const uint8_t* __restrict y,
                                 uint8_t* __restrict b, int32_t n, int32_t amount,
                                 size_t ahead) {
  typedef lanes::Vector<uint16_t, B> TintLanes;
  typedef lanes::Vector<uint32_t, B> TintWords;
  constexpr int32_t P = B / 4;
  const bool mixes = amount >= 0;
  const uint32_t a = uint32_t(mixes ? amount : 0);
  const TintLanes aw = TintLanes{} + uint16_t(a);
  int32_t c = 0;
  for (; c + P <= n; c += P) {
    nextRow(ahead, c, k, b, mixes ? y : nullptr);
    TintWords kw, bw;
    loadWords(kw, k + size_t(c) * 4);
    loadWords(bw, b + size_t(c) * 4);
    TintWords g = bw >> 16 & 0xFF;
    const TintWords kr = kw >> 24;
    if (mixes) mixRed(g, y + size_t(c) * 4, aw);
    const TintWords out = (bw & BlueByte) | g << 16 | kr << 24 | (mixes ? TintWords{} + a : kr);
    std::memcpy(b + size_t(c) * 4, &out, sizeof out);
  }
  for (; c < n; ++c) {
    const uint8_t g = b[c * 4 + 2], kr = k[c * 4 + 3];
    b[c * 4 + 3] = kr;
    b[c * 4 + 2] = mixes ? weighted(g, y[c * 4 + 3], a) : g;
    b[c * 4] = mixes ? uint8_t(a) : kr;
  }
}
LANES_KERNEL(cloneDrawRow, cloneDrawRowOf)

// The worker of the clone's mask picture.
void cloneDrawRows(const TileView* v, const uint8_t* k, const uint8_t* y, int32_t amount) {
  forkedRows(v, [&](size_t at) {
    cloneDrawRow(k + at, y + at, PaintBackBuffer + at, v->w, amount, v->stride * 4);
  });
}

void maskModeDraw(const Prep& p) {
  MaskInMemory();
  const int32_t medium = PaintMedium;
  if (PaintFilter == 1 && p.mixes() && medium >= 0 && medium <= 4) {
    drawInto(Plane::Back);
    replace();
    load(p.kc, Red);
    copyRect(Plane::Back, Green, 8);
    copyRect(Plane::Back, Blue, 16);
    readPlane(Plane::Back, PaintTmp2);
    p_filterPaintBuffer(PaintTmp2, PaintFilterBuffer);
    IP_Monochrome_Buffer32(PaintFilterBuffer, PaintFilterBuffer);
  }
  const uint8_t* y = PaintFilter ? PaintFilterBuffer : p.k;
  auto mix = [&](bool clone) {
    if (p.mixes()) mixAt(y, p.a, Green, clone && PaintFilter);
  };
  if (medium >= 0 && medium <= 10) {
    PaintZDisplay = PaintZBuffer;
    PaintBackDisplay = PaintBackBuffer;
    drawInto(Plane::Back);
    readsource(SRC_BACK);
    replace();
    // Solid paint, the paint source and the media that draw the mask alone are computed in
    // PaintBackBuffer from the plane read once: SetupBackBuffer draws the plane from it. The
    // state is left as the screen form leaves it.
    const bool plainDraw = medium == 0 || medium == 2 || (medium >= 5 && medium != 8) ||
                           ((medium == 3 || medium == 4) && !GraphicsAcbuf);
    const TileView back = plainDraw && !p.gradient() ? tileView() : TileView{};
    const TileView clone = medium == 1 && (!PaintFilter || !p.mixes()) ? tileView() : TileView{};
    if (back.known && (medium == 3 || medium == 4)) {
      // The grey picture of KC washed in PaintZBuffer, its monochrome in PaintBackBuffer, and
      // the mask picture there.
      readPlane(Plane::Back, PaintZBuffer);
      MpForkVar(greyRows, back.h, 3, &back, static_cast<const uint8_t*>(p.kc), PaintZBuffer);
      washShadeBuffer(PaintZBuffer);
      MpForkVar(washDrawRows, back.h, 6, &back, static_cast<const uint8_t*>(p.k),
                static_cast<const uint8_t*>(PaintZBuffer), y, int32_t(0), int32_t(1));
      IP_Monochrome_Buffer32(PaintBackBuffer, PaintBackBuffer);
      MpForkVar(washDrawRows, back.h, 6, &back, static_cast<const uint8_t*>(p.k),
                static_cast<const uint8_t*>(PaintZBuffer), y, p.mixes() ? p.a : int32_t(-1),
                int32_t(0));
      if (p.mixes()) cpack(uint32_t(p.a) << 24);
      wmpack(Green);
    } else if (back.known) {
      readPlane(Plane::Back, PaintBackBuffer);
      const bool mixes = medium <= 4 && p.mixes();
      MpForkVar(maskDrawRows, back.h, 6, &back, static_cast<const uint8_t*>(p.k),
                static_cast<const uint8_t*>(medium == 0 ? nullptr : medium == 2 ? p.kc : p.k),
                y, p.m, mixes ? p.a : int32_t(-1));
      if (mixes)
        cpack(uint32_t(p.a) << 24);
      else if (medium == 0)
        cpack(uint32_t(p.m) << 8);
      wmpack(medium == 0 ? Red : Green);
    }
    switch (back.known ? -1 : medium) {
      case -1:
        break;
      case 0:
        clearTo(Green, uint32_t(p.m) << 8);
        if (p.gradient()) drawGradient(p.stroke);
        mix(false);
        load(p.k, Red);
        break;
      case 1:
        if (clone.known) {
          // Green displaced on the plane and read once; the rest computed in PaintBackBuffer.
          load(p.k, Green, 8);
          load(p.kc, Green, 8, true);
          readPlane(Plane::Back, PaintBackBuffer);
          MpForkVar(cloneDrawRows, clone.h, 4, &clone, static_cast<const uint8_t*>(p.k), y,
                    p.mixes() ? p.a : int32_t(-1));
          if (p.mixes()) cpack(uint32_t(p.a) << 24);
          break;
        }
        load(p.k, Red);
        load(p.k, Alpha, 24);
        load(p.k, Green, 8);
        load(p.kc, Green, 8, true);
        mix(true);
        break;
      case 2:
        load(p.k, Red);
        load(p.kc, Green, 8);
        mix(false);
        break;
      case 3:
      case 4:
        load(p.kc, Red);
        copyRect(Plane::Back, Green, 8);
        copyRect(Plane::Back, Blue, 16);
        washShade(nullptr);
        readPlane(Plane::Back, PaintBackBuffer);
        IP_Monochrome_Buffer32(PaintBackBuffer, PaintBackBuffer);
        load(p.k, Red);
        load(PaintBackBuffer, Green);
        mix(false);
        break;
      case 8:
        load(p.t, All);
        readPlane(Plane::Back, PaintZBuffer);
        load(p.k, Red);
        load(p.kc, Green, 8);
        break;
      default:
        load(p.k, Red);
        load(p.k, Green, 8);
        break;
    }
    if (!back.known && !clone.known) readPlane(Plane::Back, PaintBackBuffer);
    wmpack(All);
    const TileView view = tileView();
    if (medium <= 4 && view.known) {
      // The tinted target goes only to PaintZBuffer: SetupBackBuffer draws the back plane
      // again from PaintBackBuffer. The state is left as the screen form leaves it.
      MpForkVar(tintRows, view.h, 5, &view, static_cast<const uint8_t*>(p.t),
                static_cast<const uint8_t*>(PaintBackBuffer), PaintZBuffer,
                int32_t(PaintShowTransp != 0));
      cpack(MaskColor);
      glcompat(GLC_OLDPOLYGON, 1);
    } else if (medium <= 4) {
      PaintMakeDestMaskScreen(0, 0, 1, p.t, PaintZBuffer, nullptr);
    } else if (medium != 8) {
      std::memcpy(PaintZBuffer, p.t, size_t(uint32_t(FrameBufferSize)));
    }
  }
  SetupBackBuffer();
  SetupZBuffer();
}

// One row of n pixels of paint kept out of the mask, as the screen form leaves the plane
// (frame memory bytes A, B, G, R): each colour byte the paint's weighted by 255 - K and S's by K
// (K the mask's red; the paint the picture `paint`, which may be z itself, or the colour when
// it is null), then with `amount` 0 to 255 S mixed in again at weight 255 - amount and alpha
// the amount; with `amount` -1 no mix and alpha K. Each term rounded as the destination-alpha
// blend rounds it, each sum limited to 255.
template <int B>
LANES_INLINE void solidUseRowOf(const uint8_t* __restrict s, const uint8_t* __restrict k,
                                const uint8_t* paint, uint8_t* z, int32_t n, uint32_t colour,
                                int32_t amount, size_t ahead) {
  typedef lanes::Vector<uint16_t, B> TintLanes;
  typedef lanes::Vector<uint32_t, B> TintWords;
  constexpr int32_t P = B / 4;
  const uint8_t pc[4] = {0, uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)};
  const TintWords solid = TintWords{} + colourWord(colour);
  const bool mixes = amount >= 0;
  const uint32_t a = uint32_t(mixes ? amount : 0);
  const TintLanes aw = TintLanes{} + uint16_t(a);
  const TintWords alphaA = TintWords{} + a;
  int32_t c = 0;
  for (; c + P <= n; c += P) {
    nextRow(ahead, c, s, k, z, paint);
    TintWords sw, kw, pw = solid, kept, mixed;
    loadWords(sw, s + size_t(c) * 4);
    loadWords(kw, k + size_t(c) * 4);
    if (paint) loadWords(pw, paint + size_t(c) * 4);
    const TintWords kr = kw >> 24;
    TintLanes kl;
    pixelWeights(kl, kr);
    weightedWords(kept, sw, pw, kl);
    if (mixes) weightedWords(mixed, kept, sw, aw);
    const TintWords out = ((mixes ? mixed : kept) & ~0xFFu) | (mixes ? alphaA : kr);
    std::memcpy(z + size_t(c) * 4, &out, sizeof out);
  }
  for (; c < n; ++c) {
    const uint32_t kr = k[c * 4 + 3];
    for (int i = 1; i < 4; ++i) {
      const uint8_t v = weighted(s[c * 4 + i], paint ? paint[c * 4 + i] : pc[i], kr);
      z[c * 4 + i] = mixes ? weighted(v, s[c * 4 + i], a) : v;
    }
    z[c * 4] = uint8_t(mixes ? a : kr);
  }
}
LANES_KERNEL(solidUseRow, solidUseRowOf)

// The worker of the paint kept out of the mask.
void solidUseRows(const TileView* v, const uint8_t* s, const uint8_t* k, const uint8_t* paint,
                  uint8_t* z, int32_t amount) {
  forkedRows(v, [&](size_t at) {
    solidUseRow(s + at, k + at, paint ? paint + at : nullptr, z + at, v->w, PaintColor, amount,
                v->stride * 4);
  });
}

// The colour bytes of a row of n pixels of `from` written over those of `to`; alpha stays.
template <int B>
LANES_INLINE void colourRowOf(const uint8_t* __restrict from, uint8_t* __restrict to,
                              int32_t n, size_t ahead) {
  typedef lanes::Vector<uint32_t, B> TintWords;
  constexpr int32_t P = B / 4;
  int32_t c = 0;
  for (; c + P <= n; c += P) {
    nextRow(ahead, c, from, to);
    TintWords f, t;
    loadWords(f, from + size_t(c) * 4);
    loadWords(t, to + size_t(c) * 4);
    const TintWords out = (t & AlphaByte) | (f & ~AlphaByte);
    std::memcpy(to + size_t(c) * 4, &out, sizeof out);
  }
  for (; c < n; ++c)
    for (int i = 1; i < 4; ++i) to[c * 4 + i] = from[c * 4 + i];
}
LANES_KERNEL(colourRow, colourRowOf)

// The worker of the colour copy.
void colourRows(const TileView* v, const uint8_t* from, uint8_t* to) {
  forkedRows(v, [&](size_t at) { colourRow(from + at, to + at, v->w, v->stride * 4); });
}

void maskModeUse(const Prep& p) {
  MaskInMemory();
  if (PaintFilter == 1 && p.mixes()) p_filterPaintBuffer(p.c, PaintFilterBuffer);
  const uint8_t* s = PaintMaskSource;
  const int32_t medium = PaintMedium;
  if (medium >= 0 && medium <= 4) {
    PaintZDisplay = PaintZBuffer;
    drawInto(Plane::Back);
    readsource(SRC_BACK);
    replace();
    wmpack(All);
    const bool plainUse = medium == 0 || medium == 2 || !GraphicsAcbuf;
    const TileView view =
        medium != 1 && plainUse && (!PaintFilter || !p.mixes()) && !p.gradient() ? tileView()
                                                                                 : TileView{};
    const TileView clone = medium == 1 && (!PaintFilter || !p.mixes()) ? tileView() : TileView{};
    if (view.known) {
      // Solid paint, the paint source and the wash or shade of it (PaintZBuffer holds it)
      // computed in PaintZBuffer and drawn once; the state is left as the screen form leaves
      // it.
      if (medium >= 3) washShade(p.c, false);
      MpForkVar(solidUseRows, view.h, 6, &view, s, static_cast<const uint8_t*>(p.k),
                static_cast<const uint8_t*>(medium == 0 ? nullptr : medium == 2 ? p.c : PaintZBuffer),
                PaintZBuffer, p.mixes() ? p.a : int32_t(-1));
      load(PaintZBuffer, All);
      if (medium == 0) {
        cpack(p.mixes() ? uint32_t(p.a) << 24 : PaintColor);
        glcompat(GLC_OLDPOLYGON, 1);
      } else if (p.mixes()) {
        cpack(uint32_t(p.a) << 24);
      }
      wmpack(Colour);
    } else {
      switch (medium) {
        case 0:
          load(s, All);
          load(p.k, Alpha, 24);
          blendfunction(BF_MDA, BF_DA);
          wmpack(Colour);
          if (p.gradient()) {
            drawGradient(p.stroke);
          } else {
            cpack(PaintColor);
            glcompat(GLC_OLDPOLYGON, 0);
            rectfi(PaintImageBufferX, PaintImageBufferY, PaintImageBufferXX + 1,
                   PaintImageBufferYY + 1);
            glcompat(GLC_OLDPOLYGON, 1);
          }
          replace();
          break;
        case 1:
          load(p.t, All);
          load(p.c, All, 0, true);
          if (clone.known) {
            // The displaced picture is read once and kept out of the mask in PaintZBuffer.
            readPlane(Plane::Back, PaintZBuffer);
            MpForkVar(solidUseRows, clone.h, 6, &clone, s, static_cast<const uint8_t*>(p.k),
                      static_cast<const uint8_t*>(PaintZBuffer), PaintZBuffer,
                      p.mixes() ? p.a : int32_t(-1));
            load(PaintZBuffer, All);
            if (p.mixes()) cpack(uint32_t(p.a) << 24);
            wmpack(Colour);
            break;
          }
          protect(p.k, s);
          break;
        case 2:
          load(p.c, All);
          protect(p.k, s);
          break;
        default:
          washShade(p.c);
          protect(p.k, s);
          break;
      }
    }
    if (p.mixes() && !view.known && !clone.known) {
      if (!PaintFilter) {
        mixAt(s, p.a, Colour, false);
      } else {
        mixAt(PaintFilterBuffer, p.a, Colour, medium == 1);
        // Protect again: the mixed picture kept only where the mask is clear.
        drawInto(Plane::Z);
        copyRect(Plane::Back, All);
        drawInto(Plane::Back);
        load(s, Colour);
        load(p.k, Alpha, 24);
        blendfunction(BF_MDA, BF_DA);
        copyRect(Plane::Z, Colour);
        replace();
        readsource(SRC_BACK);
      }
    }
    if (!view.known && !clone.known) readPlane(Plane::Back, PaintZBuffer);
  } else if (medium >= 5 && medium <= 10) {
    PaintZDisplay = PaintZBuffer;
    PaintBackDisplay = PaintBackBuffer;
    drawInto(Plane::Z);
    replace();
    // The planes are read once and the colours copied in memory: SetupZBuffer and
    // SetupBackBuffer draw the planes from the buffers. In show mode the back plane is drawn
    // through the show's loader, on the plane.
    const TileView view = tileView();
    if (view.known) {
      readPlane(Plane::Z, PaintZBuffer);
      MpForkVar(colourRows, view.h, 3, &view, s, PaintZBuffer);
      wmpack(Colour);
    } else {
      load(s, Colour);
      readPlane(Plane::Z, PaintZBuffer);
    }
    zdraw(FALSE);
    if (PaintBoth == 0) {
      drawInto(Plane::Back);
      if (view.known && PaintShow != 1) {
        readPlane(Plane::Back, PaintBackBuffer);
        MpForkVar(colourRows, view.h, 3, &view, static_cast<const uint8_t*>(p.k),
                  PaintBackBuffer);
      } else {
        load(p.k, Colour);
        readPlane(Plane::Back, PaintBackBuffer);
      }
    }
  }
  if (PaintBoth == 1 && PaintMenu == 0) {
    PaintBackDisplay = PaintBackBuffer;
    drawInto(Plane::Back);
    readsource(SRC_BACK);
    clearTo(Green | Blue, 0x00FF0000 | uint32_t(p.m) << 8);
    load(p.k, Alpha, 24);
    blendfunction(BF_DA, BF_MDA);
    copyRect(Plane::Back, Green, -8);  // green = 255 x K + M x (1 - K)
    replace();
    copyRect(Plane::Back, Red, -24);
    copyRect(Plane::Back, Blue, -8);  // alpha into blue: the brush loop's protecting mask
    readPlane(Plane::Back, PaintBackBuffer);
  } else if (PaintShow == 1) {
    PaintBackDisplay = p.t;
    showLoad();
  }
  wmpack(All);
  SetupBackBuffer();
  SetupZBuffer();
}

}  // namespace

int32_t p_colourAmountByte(int32_t percent) {
  return int32_t(float(double(percent) * 2.55 + 0.5));
}

int32_t p_maskValueByte(int32_t percent) { return int32_t(double(percent) * 2.55 + 0.5); }

void PrepareBuffers(int32_t) {
  const int16_t cursor = CursorCurrent;
  CursorChange(0);
  PaintSaveBuffers();
  PaintGraphicsFrameMask();
  PaintBackDisplay = nullptr;
  PaintZDisplay = nullptr;
  p_doPrepareBuffers(PaintDestination, PaintMask, nullptr, 0, FrameWidth - 1, 0,
                     FrameHeight - 1);
  CursorChange(cursor);
}

void p_doPrepareBuffers(uint8_t* target, uint8_t* mask, PaintStroke* stroke, int32_t, int32_t,
                        int32_t, int32_t) {
  MakePrepareBuffers(target, mask, stroke);
}

void MakePrepareBuffers(uint8_t* target, uint8_t* mask, PaintStroke* stroke) {
  Prep p{target, mask, target, mask, 0, 0, 0, stroke};
  switch (BrushColorSource) {
    case 4: p.c = PaintFront; break;
    case 5: p.c = PaintBack; break;
    case 6:
      p.c = PaintSave;
      p.kc = PaintMaskSave;
      if (MaskMode == 1)
        MaskSaveInMemory();
      else
        SaveInMemory();
      break;
    default: break;
  }
  // The clone offset truncates the pan of tile 1 to a multiple of 4; truncated before the first
  // draw, every picture of the preparation is drawn and read at the same pan.
  if (Tiles && tile() == 1 && PaintMedium == 1 && MaskMode >= 0 && MaskMode <= 2)
    TilePanX = int16_t(TilePanX / 4 * 4);
  p.n = PaintFilter ? 100 - BrushColorNumeric.Value : BrushColorNumeric.Value;
  p.a = p_colourAmountByte(p.n);
  p.m = p_maskValueByte(PaintMaskNumeric.Value);
  switch (MaskMode) {
    case 0: maskModeNone(p); break;
    case 1: maskModeDraw(p); break;
    case 2: maskModeUse(p); break;
    default: break;
  }
  replace();
  wmpack(All);
  pixmode(PM_SHIFT, 0);
}

void p_displayBufferOffset(const uint8_t* image, int16_t t, int32_t size, int16_t x, int16_t y) {
  if (!Tiles || t == 2) {
    PaintDisplayBufferAt(image, t, size, x, y);
    return;
  }
  if (t == 1) {
    const int16_t p0 = int16_t(TilePanX / 4 * 4), q0 = TilePanY;
    TilePanX = p0;
    const int32_t lx = FrameWidth - PaintFrameBufferWidth, ly = FrameHeight - PaintFrameBufferHeight;
    int32_t p = p0, q = q0, dx = 0, dy = 0;
    if (x != 0) {
      p = std::clamp(p0 - x, 0, std::max(lx, 0)) / 4 * 4;
      dx = x - p0 + p;
    }
    if (y != 0) {
      q = std::clamp(q0 - y, 0, std::max(ly, 0));
      dy = y - q0 + q;
    }
    TilePanX = int16_t(p);
    TilePanY = int16_t(q);
    PaintDisplayBufferAt(image, 1, size, dx, dy);
    TilePanX = p0;
    TilePanY = q0;
    return;
  }
  if (t < 3 || t > 6) return;
  const int32_t w = FrameWidth / 2, h = FrameHeight / 2;
  // Each quarter's place relative to quarter 3 (lower left).
  auto col = [](int32_t q) { return (q - 3) % 2; };
  auto row = [](int32_t q) { return (q - 3) / 2; };
  for (int32_t q = 3; q <= 6; ++q) {
    if (q == t) continue;
    PaintDisplayBufferAt(image, q, size, x + (col(q) - col(t)) * w, y + (row(q) - row(t)) * h);
  }
  PaintDisplayBufferAt(image, t, size, x, y);
}

void p_filterPaintBuffer(uint8_t* source, uint8_t* destination) {
  uint8_t* const keptFiltered = FilteredBuffer;
  FilteredBuffer = PaintZBuffer;
  uint8_t* const ip = static_cast<uint8_t*>(IP_Buffer);
  auto oneImage = [&] {
    IP_PixSizeChange_Buffer(source, ip, 32, 24);
    FilterTile(ip, destination, &PaintFilterGroup);
    std::memcpy(ip, destination, size_t(uint32_t(FrameByteSize)));
    IP_PixSizeChange_Buffer(ip, destination, 24, 32);
  };
  if (!GraphicsRGB) {
    uint8_t* const keptH = FrameH;
    FrameH = PaintTmp2;
    oneImage();
    FrameH = keptH;
  } else {
    if (Tiles && tile() == 1 && PaintZoomNumeric.Value == 1) {
      std::memcpy(ip, source, size_t(uint32_t(FrameBufferSize)));
      IP_PixSizeChange_Buffer(ip, source, 32, 24);
      drawInto(Plane::Back);
      wmpack(Colour);
      const int32_t kept = TileCurrent;
      for (int32_t q = 3; q <= 6; ++q) {
        TileCurrent = q;
        FilterTile(source, ip, &PaintFilterGroup);
        drawInto(Plane::Back);
        wmpack(Colour);
        PaintDisplayBuffer(ip, q, 24, 1, 1);
        readsource(SRC_BACK);
        PaintReadBuffer(destination, q, 32, SRC_BACK, 1, 1);
      }
      TileCurrent = kept;
      std::memcpy(ip, source, size_t(uint32_t(FrameByteSize)));
      IP_PixSizeChange_Buffer(ip, source, 24, 32);
    } else {
      oneImage();
    }
    if (Tiles && PaintMenu == 1 && MaskMode != 1) {
      readsource(SRC_FRONT);
      drawInto(Plane::Back);
      wmpack(Colour);
      GraphicsTileMarginMask();
      rectcopy(TileMarginX, TileMarginY, TileMarginXX, TileMarginYY, TileMarginX, TileMarginY);
      PaintGraphicsFrameMask();
    }
  }
  wmpack(All);
  FilteredBuffer = keptFiltered;
}
