#include "paint/paste_stroke.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "imgproc/ip_loops.h"
#include "paint/buffers.h"
#include "paint/canvas.h"
#include "paint/correct.h"
#include "paint/entry.h"
#include "paint/fill_stroke.h"
#include "paint/geometry.h"
#include "paint/geometry_mode.h"
#include "paint/paint.h"
#include "paint/paste.h"
#include "paint/paste_draw.h"
#include "paint/paste_emboss.h"
#include "paint/stroke_matrix.h"
#include "paint/stroke_params.h"
#include "paint/unzoom.h"
#include "paint/zoom.h"
#include "platform/irisgl/gl.h"
#include "platform/process/lanes.h"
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

struct Rect {
  int32_t x0, y0, x1, y1;
  bool empty() const { return x0 > x1 || y0 > y1; }
};

// The rectangle the full-colour blends copy and accumulate: the canvas rectangle, or within it
// the part the paste can touch.
Rect blendRect{};

Rect canvasRect() {
  return {PaintImageBufferX, PaintImageBufferY, PaintImageBufferXX, PaintImageBufferYY};
}

void copyCanvasRect() {
  rectcopy(Screencoord(blendRect.x0), Screencoord(blendRect.y0), Screencoord(blendRect.x1),
           Screencoord(blendRect.y1), Screencoord(blendRect.x0), Screencoord(blendRect.y0));
}

// The colours of the blend rectangle copied from the back plane into the z-buffer plane,
// which becomes the target.
void copyCanvasIntoZ() {
  readsource(SRC_AUTO);
  p_zbufferActive();
  wmpack(ColourMask);
  blendfunction(BF_ONE, BF_ZERO);
  copyCanvasRect();
}

// The colours of the blend rectangle written from `canvas` (as readBlendImage read it at zoom 1
// without tiles) into the z-buffer plane, which becomes the target: copyCanvasIntoZ from the
// canvas already read.
void writeCanvasIntoZ(const uint8_t* canvas) {
  readsource(SRC_AUTO);
  p_zbufferActive();
  wmpack(ColourMask);
  blendfunction(BF_ONE, BF_ZERO);
  pixmode(PM_SIZE, 32);
  lrectwrite(Screencoord(blendRect.x0), Screencoord(blendRect.y0), Screencoord(blendRect.x1),
             Screencoord(blendRect.y1), reinterpret_cast<const uint32_t*>(canvas));
}

// The back plane's alpha set to the opacity, so that a copy blended (1 - sa, sa) onto the
// z-buffer plane mixes canvas x (1 - o) with what the z-buffer plane holds x o.
void mixOpacityIntoZ(int32_t po) {
  const uint32_t o = uint32_t(std::trunc(double(po) * 2.55));
  p_backbufferActive();
  wmpack(AlphaMask);
  cpack(o << 24);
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

// The screen rectangle within the canvas rectangle that holds the corners (x +- hw, y +- hh)
// under the stroke's screen transform, widened by a few pixels.
Rect boundOnScreen(const PasteGeometry& g, float x, float y, float hw, float hh) {
  const Rect c = canvasRect();
  float m[9];
  p_genScreenMatrix(g.s, m);
  const float shift = zoom() >= 2 ? 0.5f * float(zoom()) : 0.0f;
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (float dx : {-hw, hw})
    for (float dy : {-hh, hh}) {
      const float px = x + shift + dx, py = y + shift + dy;
      const float tx = px * m[0] + py * m[3] + m[6], ty = px * m[1] + py * m[4] + m[7];
      x0 = std::min(x0, tx), y0 = std::min(y0, ty), x1 = std::max(x1, tx), y1 = std::max(y1, ty);
    }
  auto clampTo = [](float v, int32_t lo, int32_t hi) {
    return int32_t(std::clamp(v, float(lo) - 1.0f, float(hi) + 1.0f));
  };
  return {std::max(clampTo(std::floor(x0) - 4, c.x0, c.x1), int32_t(c.x0)),
          std::max(clampTo(std::floor(y0) - 4, c.y0, c.y1), int32_t(c.y0)),
          std::min(clampTo(std::ceil(x1) + 4, c.x0, c.x1), int32_t(c.x1)),
          std::min(clampTo(std::ceil(y1) + 4, c.y0, c.y1), int32_t(c.y1))};
}

// The screen rectangle the paste at S0 can touch under the stroke's screen transform, widened
// by a few pixels, within the canvas rectangle; the canvas rectangle itself on displays of
// non-square pixels. Outside it the paste's alpha is 0 and a blend leaves the canvas.
Rect pasteRect(const PasteGeometry& g) {
  if (p_nonSquarePixelRatio()) return canvasRect();
  return boundOnScreen(g, g.x0, g.y0, float(g.paste->width) * 0.5f * g.zf + 1,
                       float(g.paste->height) * 0.5f * g.zf + 1);
}

// The copies of a trail that can reach the screen. Copy k (k = 0 .. count - 1) lies at
// (x1, y1) - k step (ux, uy), placed by the affine matrix m (rows as p_genScreenMatrix gives
// them) after moving it by `shift`, and reaches at most `radius` pixels from there before m.
// The copies wholly off the canvas, the screen and its mask draw nothing; a far point puts
// billions of them there. Returns the first and last k that may reach any of them (first >
// last when none); the distance is any double, so no integer conversion overflows.
struct CopyRange {
  int64_t first, last;
};

CopyRange visibleCopies(const float* m, float shift, double x1, double y1, double ux, double uy,
                        double step, double count, double radius) {
  if (!(count >= 1) || !std::isfinite(count) || !std::isfinite(x1) || !std::isfinite(y1) ||
      !std::isfinite(ux) || !std::isfinite(uy))
    return {0, -1};
  const Rect c = canvasRect();
  Screencoord ml, mr, mb, mt;
  getscrmask(&ml, &mr, &mb, &mt);
  const double reach = radius * std::sqrt(double(m[0]) * m[0] + double(m[1]) * m[1] +
                                          double(m[3]) * m[3] + double(m[4]) * m[4]) + 4;
  const double lo[2] = {std::min({double(c.x0), double(ml), 0.0}) - reach,
                        std::min({double(c.y0), double(mb), 0.0}) - reach};
  const double hi[2] = {std::max({double(c.x1), double(mr), double(GraphicsMaxX)}) + reach,
                        std::max({double(c.y1), double(mt), double(GraphicsMaxY)}) + reach};
  const double px = x1 + shift, py = y1 + shift;
  const double at[2] = {px * m[0] + py * m[3] + m[6], px * m[1] + py * m[4] + m[7]};
  const double by[2] = {-step * (ux * m[0] + uy * m[3]), -step * (ux * m[1] + uy * m[4])};
  double k0 = 0, k1 = count - 1;
  for (int i = 0; i < 2; ++i) {
    if (by[i] == 0) {
      if (at[i] < lo[i] || at[i] > hi[i]) return {0, -1};
      continue;
    }
    const double a = (lo[i] - at[i]) / by[i], b = (hi[i] - at[i]) / by[i];
    k0 = std::max(k0, std::min(a, b));
    k1 = std::min(k1, std::max(a, b));
  }
  if (!(k0 <= k1)) return {0, -1};
  // A copy either side for the float steps the walk takes.
  k0 = std::max(0.0, std::ceil(k0) - 1);
  k1 = std::min(count - 1, std::floor(k1) + 1);
  // Only a transform squeezing the trail to nothing leaves more in view than this.
  if (k1 - k0 > 1e8) k1 = k0 + 1e8;
  return {int64_t(k0), int64_t(k1)};
}

// The trail's copies that can reach the screen, from S1 towards S0 on the step grid of the
// whole trail (n image pixels, a copy while n > 0, n decreasing by step), the paste's pixels
// reaching `radius` screen pixels from each before the matrix m. draw(x, y) draws one copy.
template <typename Draw>
void walkTrail(const float* m, float shift, float x0, float y0, float x1, float y1, double n,
               int32_t step, double radius, Draw draw) {
  if (!(n > 0)) return;
  const float ux = (x1 - x0) / float(n), uy = (y1 - y0) / float(n);
  const CopyRange k = visibleCopies(m, shift, x1, y1, ux, uy, step, std::ceil(n / step), radius);
  if (k.first > k.last) return;
  float x = float(double(x1) - double(k.first) * step * ux);
  float y = float(double(y1) - double(k.first) * step * uy);
  for (int64_t i = k.first; i <= k.last; ++i, x -= ux * float(step), y -= uy * float(step)) draw(x, y);
}

// The rectangle the shadow's shape at S1 can touch, under its scale and shear: the texture's
// and the meshes' corners lie within half the paste and a pixel, plus the shear, of S1.
Rect shadowRect(const PasteGeometry& g) {
  const float sx = std::fabs(g.zf * g.shadowScaleX), sy = std::fabs(g.zf * g.shadowScaleY);
  return boundOnScreen(g, g.x1, g.y1, (float(g.paste->width / 2 + 1) + 1 + std::fabs(g.shearX)) * sx,
                       (float(g.paste->height / 2 + 1) + 1 + std::fabs(g.shearY)) * sy);
}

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

// Bytes alpha, blue, green, red of n pixels: the red byte moved to alpha, the colour
// (0xBBGGRR) in the others.
IP_LOOP_TARGETS void colourThroughRed(uint8_t* __restrict image, size_t n, uint32_t colour) {
  const uint8_t r = uint8_t(colour), g = uint8_t(colour >> 8), b = uint8_t(colour >> 16);
  for (size_t p = 0; p < n; ++p) {
    uint8_t* q = image + p * 4;
    q[0] = q[3];
    q[1] = b, q[2] = g, q[3] = r;
  }
}

// Bytes alpha, blue, green, red of n pixels: the red byte moved to alpha, the colours those
// of `colours`.
IP_LOOP_TARGETS void alphaFromRed(uint8_t* __restrict image, const uint8_t* __restrict colours, size_t n) {
  for (size_t p = 0; p < n; ++p) {
    uint8_t* q = image + p * 4;
    const uint8_t* c = colours + p * 4;
    q[0] = q[3];
    q[1] = c[1], q[2] = c[2], q[3] = c[3];
  }
}

IP_LOOP_TARGETS void addWords(uint32_t* __restrict sums, const uint32_t* __restrict row, int32_t n) {
  for (int32_t x = 0; x < n; ++x) sums[x] += row[x];
}

IP_LOOP_TARGETS void takeWords(uint32_t* __restrict sums, const uint32_t* __restrict row, int32_t n) {
  for (int32_t x = 0; x < n; ++x) sums[x] -= row[x];
}

// The sums of n boxes of `span` columns from the running sums e: a[x] = e[x + span] - e[x].
IP_LOOP_TARGETS void acrossRow(uint32_t* __restrict a, const uint32_t* __restrict e, int32_t n, int32_t span) {
  for (int32_t x = 0; x < n; ++x) a[x] = e[x + span] - e[x];
}

// The sums from a[x] = total - e[x] of n columns whose boxes reach the end of the row.
IP_LOOP_TARGETS void fromTotal(uint32_t* __restrict a, const uint32_t* __restrict e, int32_t n, uint32_t total) {
  for (int32_t x = 0; x < n; ++x) a[x] = total - e[x];
}

// The quotients of one row of the region, through the reciprocals as quotientsOf gives them.
IP_LOOP_TARGETS void regionQuotients(const uint32_t* __restrict sums, const uint32_t* __restrict columns,
                                     const double* __restrict reciprocals, uint8_t* __restrict out, int32_t n,
                                     uint32_t rows, double rowReciprocal, double slack) {
  for (int32_t x = 0; x < n; ++x) {
    const double q = double(sums[x] + rows * columns[x] / 2);
    out[x] = uint8_t(int32_t(q * (rowReciprocal * reciprocals[x]) + slack));
  }
}

// p_boxFilterRed over a region of the frame where all the red outside a rectangle within it
// is 0: the red of `shape` (rows of its pixels packed, the rectangle `s`) filtered by the
// size x size box clipped to the frame, into `out` (a byte for each pixel of `d`, the
// rectangle s widened by the box within the frame, rows packed). Frame coordinates; the
// result equals that of the whole frame's filter on d, and the whole frame's is 0 beyond it.
// Each row of the shape is summed across the columns the box covers at each column of d,
// then those sums down the rows the box covers as the box moves down d.
void regionBoxFilter(const uint8_t* shape, const Rect& s, uint8_t* out, const Rect& d, int32_t size,
                     int32_t frameW, int32_t frameH) {
  const int32_t before = size / 2, after = size - 1 - size / 2;
  const int32_t sw = s.x1 - s.x0 + 1, sh = s.y1 - s.y0 + 1, dw = d.x1 - d.x0 + 1;
  const uint8_t* red = shape + IpChannelByte(IP_RED, 4);
  // Every sum is written before it is read: the storage is kept from call to call, so that
  // its pages are not mapped afresh each time, and what it holds is never read.
  static std::vector<uint32_t> acrossStore;
  if (acrossStore.size() < size_t(sh) * size_t(dw)) acrossStore.resize(size_t(sh) * size_t(dw));
  uint32_t* const across = acrossStore.data();
  std::vector<uint32_t> counts(static_cast<size_t>(dw)), sums(static_cast<size_t>(dw), 0);
  std::vector<double> reciprocals(static_cast<size_t>(dw));
  for (int32_t x = 0; x < dw; ++x) {
    const int32_t fx = d.x0 + x;
    counts[size_t(x)] = uint32_t(std::min(fx + after, frameW - 1) - std::max(fx - before, 0) + 1);
    reciprocals[size_t(x)] = 1.0 / double(counts[size_t(x)]);
  }
  // The running sums of a row of the shape, held constant before and after it, over the
  // columns the boxes of d's columns reach: 0 before it (set once), the row's total from
  // `last` on (never stored: the boxes that reach it take the total instead).
  const int32_t lead = d.x0 - before - s.x0, span = before + after + 1;
  std::vector<uint32_t> running(static_cast<size_t>(dw + span), 0u);
  const int32_t first = std::clamp(-lead, 0, dw + span), last = std::clamp(sw - lead, 0, dw + span);
  // Boxes of columns below `reach` end before `last`; those from `last` on hold no part of the row.
  const int32_t reach = std::clamp(last - span, 0, dw), beyond = std::clamp(last, reach, dw);
  for (int32_t r = 0; r < sh; ++r) {
    const uint8_t* row = red + size_t(r) * size_t(sw) * 4;
    uint32_t* e = running.data();
    uint32_t run = 0;
    for (int32_t k = first; k < last; ++k) {
      e[k] = run;
      run += row[size_t(k + lead) * 4];
    }
    uint32_t* a = across + size_t(r) * size_t(dw);
    acrossRow(a, e, reach, span);
    fromTotal(a + reach, e + reach, beyond - reach, run);
    std::fill(a + beyond, a + dw, 0u);
  }
  const int64_t largest = int64_t(std::min(size, frameW)) * std::min(size, frameH);
  const bool reciprocal = largest < (int64_t(1) << 23);
  const double slack = 0.25 / double(largest);
  // Shape rows r0 .. r1 are in the sums.
  int32_t r0 = s.y0, r1 = s.y0 - 1;
  for (int32_t y = d.y0; y <= d.y1; ++y) {
    const int32_t want0 = std::max(y - before, s.y0), want1 = std::min(y + after, s.y1);
    for (; r1 < want1; ++r1) addWords(sums.data(), across + size_t(r1 + 1 - s.y0) * size_t(dw), dw);
    for (; r0 < want0; ++r0)
      if (r0 <= r1) takeWords(sums.data(), across + size_t(r0 - s.y0) * size_t(dw), dw);
    const uint32_t rows = uint32_t(std::min(y + after, frameH - 1) - std::max(y - before, 0) + 1);
    uint8_t* q = out + size_t(y - d.y0) * size_t(dw);
    if (reciprocal) {
      regionQuotients(sums.data(), counts.data(), reciprocals.data(), q, dw, rows, 1.0 / double(rows), slack);
    } else {
      for (int32_t x = 0; x < dw; ++x) {
        const uint32_t area = rows * counts[size_t(x)];
        q[x] = uint8_t((sums[size_t(x)] + area / 2) / area);
      }
    }
  }
}

// The colour channel of a blend by alpha as the graphics layer computes it: v x w + d x (255 -
// w), each product scaled to 0 .. 255 with rounding, limited to 255.
inline uint32_t alphaMix(uint32_t v, uint32_t d, uint32_t w) {
  return std::min(lanes::Div255(v * w) + lanes::Div255(d * (255 - w)), 255u);
}

// A vector of pixels as bytes (B bytes, MixPixels<B> pixels), and its bytes on 16-bit lanes,
// in two vectors of half of them each: every product and rounding term of a blend of bytes
// fits 16 bits. The kernels below run at the processors' vector width
// (platform/process/lanes.h).
template <int B>
using MixBytes = lanes::Vector<uint8_t, B>;
template <int B>
using MixLanes = lanes::Vector<uint16_t, B>;
template <int B>
using MixHalf = lanes::Vector<uint8_t, B / 2>;
template <int B>
constexpr int MixPixels = B / 4;

// 0xFF in byte `byte` of each pixel of a vector, 0 elsewhere.
template <int B>
LANES_INLINE void pixelByteMask(MixBytes<B>& m, int byte) {
  m = MixBytes<B>{};
  for (int i = byte; i < B; i += 4) m[i] = 0xFF;
}

// Byte First + (i / 4) x Step of `in` in byte i of `out`, I... the bytes 0 .. B - 1: one byte
// of `in` in all four bytes of each pixel of `out`.
template <int First, int Step, int B, int... I>
LANES_INLINE void eachOf(MixBytes<B>& out, const MixBytes<B>& in, std::integer_sequence<int, I...>) {
  out = __builtin_shufflevector(in, in, (First + I / 4 * Step)...);
}

// Byte `Byte` of each pixel of a vector, in all four of the pixel's bytes.
template <int Byte, int B>
LANES_INLINE void spreadByte(MixBytes<B>& out, const MixBytes<B>& in) {
  eachOf<Byte, 4, B>(out, in, std::make_integer_sequence<int, B>{});
}

// The bytes of `in` on 16-bit lanes, those of its first half in out[0] and of its second in
// out[1], each with a zero byte above it. At 16 bytes the compiler makes these the unpacks of
// the low and high bytes with zeros, wider the zero extensions of the halves, one instruction
// each; from a conversion between the vector types it makes more.
template <int B, int Half, int... I>
LANES_INLINE void halfOf(MixHalf<B>& out, const MixBytes<B>& in, std::integer_sequence<int, I...>) {
  out = __builtin_shufflevector(in, in, (Half * B / 2 + I)...);
}
template <int B, int... I>
LANES_INLINE void zeroAbove(MixLanes<B>& out, const MixHalf<B>& in, std::integer_sequence<int, I...>) {
  out = (MixLanes<B>)__builtin_shufflevector(in, MixHalf<B>{}, (I % 2 ? B / 2 : I / 2)...);
}
template <int B, int... I>
LANES_INLINE void widenOf(MixLanes<B>* out, const MixBytes<B>& in, std::integer_sequence<int, I...> bytes) {
  static_assert(std::endian::native == std::endian::little, "a lane's low byte comes first");
  if constexpr (B == 16) {
    out[0] = (MixLanes<B>)__builtin_shufflevector(in, MixBytes<B>{}, (I % 2 ? B + I / 2 : I / 2)...);
    out[1] = (MixLanes<B>)__builtin_shufflevector(in, MixBytes<B>{}, (I % 2 ? B + B / 2 + I / 2 : B / 2 + I / 2)...);
  } else {
    MixHalf<B> lo, hi;
    halfOf<B, 0>(lo, in, std::make_integer_sequence<int, B / 2>{});
    halfOf<B, 1>(hi, in, std::make_integer_sequence<int, B / 2>{});
    zeroAbove<B>(out[0], lo, bytes);
    zeroAbove<B>(out[1], hi, bytes);
  }
}
template <int B>
LANES_INLINE void widen(MixLanes<B>* out, const MixBytes<B>& in) {
  widenOf<B>(out, in, std::make_integer_sequence<int, B>{});
}

// The low bytes of the lanes of in[0] and then in[1].
template <int B, int... I>
LANES_INLINE void narrowOf(MixBytes<B>& out, const MixLanes<B>* in, std::integer_sequence<int, I...>) {
  out = __builtin_shufflevector((MixBytes<B>)in[0], (MixBytes<B>)in[1], (2 * I)...);
}
template <int B>
LANES_INLINE void narrow(MixBytes<B>& out, const MixLanes<B>* in) {
  narrowOf<B>(out, in, std::make_integer_sequence<int, B>{});
}

// alphaMix on lanes. The limit is never reached: each term grows with its byte, and at 255
// the terms are w and 255 - w.
template <int B>
LANES_INLINE void alphaMixLanes(MixLanes<B>& out, const MixLanes<B>& v, const MixLanes<B>& d, const MixLanes<B>& w) {
  const MixLanes<B> x = v * w, y = d * (255 - w);
  MixLanes<B> a;
  lanes::Div255(a, x), lanes::Div255(out, y);
  out += a;
}

// A vector of pixels of layColour, their alphas bytes First .. First + MixPixels<B> - 1 of
// `alphas`.
template <int First, int B>
LANES_INLINE void layPixels(uint8_t* pixels, const MixBytes<B>& alphas, const MixLanes<B>& colours,
                            const MixBytes<B>& alphaBytes) {
  MixBytes<B> q;
  std::memcpy(&q, pixels, sizeof q);
  MixBytes<B> a;
  eachOf<First, 1, B>(a, alphas, std::make_integer_sequence<int, B>{});
  MixLanes<B> wq[2], wa[2], laid[2];
  widen<B>(wq, q);
  widen<B>(wa, a);
  for (int h = 0; h < 2; ++h) alphaMixLanes<B>(laid[h], colours, wq[h], wa[h]);
  MixBytes<B> out;
  narrow<B>(out, laid);
  out = (out & ~alphaBytes) | (a & alphaBytes);
  std::memcpy(pixels, &out, sizeof out);
}

// n pixels of frame memory under the alphas `alpha`, their colours the colour (0xBBGGRR) laid
// through those over theirs, as a rectangle of the colour drawn by (BF_DA, BF_MDA) over them
// leaves them.
template <int B>
LANES_INLINE void layColourOf(uint8_t* __restrict pixels, const uint8_t* __restrict alpha, size_t n,
                              uint32_t colour) {
  constexpr size_t P = MixPixels<B>;
  const uint32_t b = colour >> 16 & 0xFF, g = colour >> 8 & 0xFF, r = colour & 0xFF;
  MixBytes<B> alphaBytes;
  pixelByteMask<B>(alphaBytes, 0);
  MixLanes<B> colours;
  for (int i = 0; i < B / 2; ++i) colours[i] = uint16_t(i % 4 == 0 ? 0 : i % 4 == 1 ? b : i % 4 == 2 ? g : r);
  size_t p = 0;
  // A vector of alphas at a time, for four vectors of pixels.
  for (; p + 4 * P <= n; p += 4 * P) {
    MixBytes<B> alphas;
    std::memcpy(&alphas, alpha + p, sizeof alphas);
    layPixels<0, B>(pixels + p * 4, alphas, colours, alphaBytes);
    layPixels<P, B>(pixels + (p + P) * 4, alphas, colours, alphaBytes);
    layPixels<2 * P, B>(pixels + (p + 2 * P) * 4, alphas, colours, alphaBytes);
    layPixels<3 * P, B>(pixels + (p + 3 * P) * 4, alphas, colours, alphaBytes);
  }
  for (; p < n; ++p) {
    uint8_t* q = pixels + p * 4;
    const uint32_t a = alpha[p];
    q[0] = uint8_t(a);
    q[1] = uint8_t(alphaMix(b, q[1], a));
    q[2] = uint8_t(alphaMix(g, q[2], a));
    q[3] = uint8_t(alphaMix(r, q[3], a));
  }
}
LANES_KERNEL(layColour, layColourOf)

// The alpha bytes of a row of n pixels in frame memory set from `alpha`.
IP_LOOP_TARGETS void setAlpha(uint8_t* __restrict pixels, const uint8_t* __restrict alpha, int32_t n) {
  for (int32_t p = 0; p < n; ++p) pixels[size_t(p) * 4] = alpha[p];
}

// One row of the shape where the paste's texels fall on the pixels one for one: the red of
// each texel (bytes alpha, blue, green, red) under its alpha under the opacity's alpha o,
// each product rounded as the rasteriser's (t + t / 256 + 128) / 256, as the texture drawn by
// (BF_SA, BF_MSA) on black leaves it, in byte `redByte`; the other bytes 0.
template <int B>
LANES_INLINE void shapeRowOf(uint8_t* __restrict out, const uint8_t* __restrict texels, int32_t n, uint32_t o,
                             int redByte) {
  constexpr int32_t P = MixPixels<B>;
  MixBytes<B> keep;
  pixelByteMask<B>(keep, redByte);
  const MixLanes<B> opacity = MixLanes<B>{} + uint16_t(o);
  int32_t p = 0;
  for (; p + P <= n; p += P) {
    MixBytes<B> t, alpha, red;
    std::memcpy(&t, texels + size_t(p) * 4, sizeof t);
    spreadByte<0, B>(alpha, t);
    spreadByte<3, B>(red, t);
    MixLanes<B> wa[2], wr[2], v[2];
    widen<B>(wa, alpha);
    widen<B>(wr, red);
    for (int h = 0; h < 2; ++h) {
      MixLanes<B> a;
      lanes::Div255(a, wa[h] * opacity);
      lanes::Div255(v[h], wr[h] * a);
    }
    MixBytes<B> bytes;
    narrow<B>(bytes, v);
    bytes &= keep;
    std::memcpy(out + size_t(p) * 4, &bytes, sizeof bytes);
  }
  for (; p < n; ++p) {
    const uint8_t* t = texels + size_t(p) * 4;
    const uint32_t a = lanes::Div255(t[0] * o), red = lanes::Div255(t[3] * a);
    uint8_t* q = out + size_t(p) * 4;
    q[0] = q[1] = q[2] = q[3] = 0;
    q[redByte] = uint8_t(red);
  }
}
LANES_KERNEL(shapeRow, shapeRowOf)

// The pixels the paste's texture holds where drawing it at (x, y) through p_drawPasteImage
// (not quick) would put one texel on each pixel: the texture path, no shear, a scale of 1 and
// a screen transform of the stroke that only moves by whole pixels; texel (i, j) then falls on
// pixel (x0 + i, y0 + j). Null for any other drawing. The texture is defined as the drawing
// would define it.
const uint8_t* alignedTexels(const PasteGeometry& g, float x, float y, float scaleX, float scaleY, float shearX,
                             float shearY, int32_t corrected, int32_t* x0, int32_t* y0) {
  PaintPaste* p = g.paste;
  if (!paintTextureCutPaste || !p->data || p->depth != 4 || p->width > PaintPasteTextureWidth ||
      p->height > PaintPasteTextureHeight || std::fabs(shearX) > 0.0001f || std::fabs(shearY) > 0.0001f ||
      scaleX != 1.0f || scaleY != 1.0f)
    return nullptr;
  float m[9];
  p_genScreenMatrix(g.s, m);
  if (m[0] != 1.0f || m[1] != 0.0f || m[2] != 0.0f || m[3] != 0.0f || m[4] != 1.0f || m[5] != 0.0f ||
      m[8] != 1.0f)
    return nullptr;
  const float tx = x + m[6], ty = y + m[7];
  if (!(std::fabs(tx) < 1e6f) || !(std::fabs(ty) < 1e6f) || tx != std::floor(tx) || ty != std::floor(ty))
    return nullptr;
  // Without a texture name the paste is drawn as a mesh.
  const int32_t wish = corrected == 1 && p->cdata ? 1 : 0;
  p_definePasteTexture(p, wish);
  if (!p->texture_name || p->corrected != wish) return nullptr;
  *x0 = int32_t(tx) - p->width / 2, *y0 = int32_t(ty) - p->height / 2;
  return wish ? p->cdata : p->data;
}

// The shape of the soft shadow in the rectangle s, as renderShadowShape's drawing on black of
// the paste's texture and its reading would give it (rows of s packed into `shape`), made from
// the paste's pixels where the texture falls on the pixels one for one. False, and nothing
// done, for any other drawing.
bool shapeFromPaste(const PasteGeometry& g, const Rect& s, uint8_t* shape) {
  int32_t x0 = 0, y0 = 0;
  const uint8_t* texels =
      alignedTexels(g, g.x1, g.y1, g.zf * g.shadowScaleX, g.zf * g.shadowScaleY, g.shearX, g.shearY, 0, &x0, &y0);
  if (!texels) return false;
  const int32_t w = g.paste->width, h = g.paste->height;
  const uint32_t o = uint32_t(std::clamp(g.so, 0, 100) * 255 / 100);
  const int redByte = IpChannelByte(IP_RED, 4);
  const int32_t sw = s.x1 - s.x0 + 1, i0 = std::max(s.x0, x0), i1 = std::min(s.x1, x0 + w - 1);
  for (int32_t y = s.y0; y <= s.y1; ++y) {
    uint8_t* row = shape + size_t(y - s.y0) * size_t(sw) * 4;
    if (y < y0 || y >= y0 + h || i0 > i1) {
      std::memset(row, 0, size_t(sw) * 4);
      continue;
    }
    std::memset(row, 0, size_t(i0 - s.x0) * 4);
    shapeRow(row + size_t(i0 - s.x0) * 4, texels + (size_t(y - y0) * size_t(w) + size_t(i0 - x0)) * 4, i1 - i0 + 1, o,
             redByte);
    std::memset(row + size_t(i1 - s.x0 + 1) * 4, 0, size_t(s.x1 - i1) * 4);
  }
  return true;
}

// The soft shadow of a full-colour display at zoom 1 without tiles, where the screen mask is
// the canvas and the canvas is the frame: as softShadow's whole-frame sequence, on the part of
// the frame the blurred shape reaches. The shape is made from the paste's pixels where its
// texture falls on the pixels one for one, else drawn and read within its rectangle; the
// canvas is read within that widened by the box, the colour laid through the blurred alpha
// there in memory and the region written once; beyond it the alpha is cleared and the colours
// stay, as the whole frame's blur of 0 leaves them.
bool regionSoftShadow(PasteGeometry& g, int32_t size) {
  if (!GraphicsRGB || Tiles || zoom() != 1 || PaintWideScreen || TileCurrent == 2 || p_nonSquarePixelRatio() ||
      !PaintZBuffer || !PaintTmp2)
    return false;
  p_setImageBufferCoord();
  const Rect c = canvasRect();
  if (c.x1 - c.x0 + 1 != FrameWidth || c.y1 - c.y0 + 1 != FrameHeight) return false;
  Screencoord ml, mr, mb, mt;
  getscrmask(&ml, &mr, &mb, &mt);
  if (ml != c.x0 || mr != c.x1 || mb != c.y0 || mt != c.y1) return false;
  const Rect s = shadowRect(g);
  const int32_t before = size / 2, after = size - 1 - size / 2;
  const Rect d = s.empty() ? s
                           : Rect{std::max(s.x0 - after, c.x0), std::max(s.y0 - after, c.y0),
                                  std::min(s.x1 + before, c.x1), std::min(s.y1 + before, c.y1)};
  if (!d.empty()) {
    const int32_t dw = d.x1 - d.x0 + 1, dh = d.y1 - d.y0 + 1;
    readsource(SRC_AUTO);
    lrectread(Screencoord(d.x0), Screencoord(d.y0), Screencoord(d.x1), Screencoord(d.y1),
              reinterpret_cast<uint32_t*>(PaintZBuffer));
    blendfunction(BF_ONE, BF_ZERO);
    if (!shapeFromPaste(g, s, PaintTmp2)) {
      scrmask(Screencoord(s.x0), Screencoord(s.x1), Screencoord(s.y0), Screencoord(s.y1));
      // The alpha too: the shape is drawn and read through the colours alone, and the whole
      // region is written below.
      wmpack(AllMask);
      cpack(0);
      clear();
      wmpack(ColourMask);
      blendfunction(BF_SA, BF_MSA);
      g.shadowShape(g.x1, g.y1);
      blendfunction(BF_ONE, BF_ZERO);
      readsource(SRC_AUTO);
      lrectread(Screencoord(s.x0), Screencoord(s.y0), Screencoord(s.x1), Screencoord(s.y1),
                reinterpret_cast<uint32_t*>(PaintTmp2));
    }
    const size_t pixels = size_t(dw) * size_t(dh);
    // Kept from call to call as the filter's sums are; every byte is written before it is read.
    static std::vector<uint8_t> alphaStore;
    if (alphaStore.size() < pixels) alphaStore.resize(pixels);
    uint8_t* const alpha = alphaStore.data();
    regionBoxFilter(PaintTmp2, {s.x0 - c.x0, s.y0 - c.y0, s.x1 - c.x0, s.y1 - c.y0}, alpha,
                    {d.x0 - c.x0, d.y0 - c.y0, d.x1 - c.x0, d.y1 - c.y0}, size, FrameWidth, FrameHeight);
    scrmask(Screencoord(c.x0), Screencoord(c.x1), Screencoord(c.y0), Screencoord(c.y1));
    // The colour laid through the blurred alpha over the canvas's colours, under that alpha.
    layColour(PaintZBuffer, alpha, pixels, g.colour);
    wmpack(AllMask);
    pixmode(PM_SIZE, 32);
    lrectwrite(Screencoord(d.x0), Screencoord(d.y0), Screencoord(d.x1), Screencoord(d.y1),
               reinterpret_cast<const uint32_t*>(PaintZBuffer));
  }
  // Alpha 0 beyond the region: the bands below and above it and the columns beside it.
  wmpack(AlphaMask);
  cpack(0);
  blendfunction(BF_ONE, BF_ZERO);
  const Rect none{0, 0, -1, -1};
  const Rect bands[4] = {d.empty() ? c : Rect{c.x0, c.y0, c.x1, d.y0 - 1},
                         d.empty() ? none : Rect{c.x0, d.y1 + 1, c.x1, c.y1},
                         d.empty() ? none : Rect{c.x0, d.y0, d.x0 - 1, d.y1},
                         d.empty() ? none : Rect{d.x1 + 1, d.y0, c.x1, d.y1}};
  for (const Rect& b : bands) {
    if (b.empty()) continue;
    scrmask(Screencoord(b.x0), Screencoord(b.x1), Screencoord(b.y0), Screencoord(b.y1));
    clear();
  }
  // The frame's display leaves the frame's mask and the main window current.
  PaintGraphicsFrameMask();
  if (WindowGID > 0) winset(WindowGID);
  wmpack(ColourMask);
  popmatrix();
  cpack(g.colour);
  blendfunction(BF_SA, BF_MSA);
  pushmatrix();
  p_loadTRS(g.s);
  return true;
}

void softShadow(PasteGeometry& g, int32_t softness) {
  if (!PaintZBuffer || !PaintTmp2) return;
  if (regionSoftShadow(g, std::min(softness, SoftShadowLimit))) return;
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
    // The blurred red becomes the canvas's alpha under the canvas's colours, written at once;
    // the colour is laid through it.
    alphaFromRed(PaintTmp2, PaintZBuffer, size_t(FramePixelSize));
    wmpack(AllMask);
    PaintDisplayBuffer(PaintTmp2, TileCurrent, 32, 0, 0);
    wmpack(ColourMask);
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
  colourThroughRed(PaintTmp2, size_t(FramePixelSize), g.colour);
  PaintDisplayBuffer(PaintZBuffer, TileCurrent, 32, 0, 0);
  blendfunction(BF_SA, BF_MSA);
  PaintDisplayBuffer(PaintTmp2, TileCurrent, 32, 0, 0);
  if (g.mode != 3) p_unhidePaintWindow();
}

// For the time of a blend: its rectangle, also as the screen mask.
class BlendScope {
 public:
  explicit BlendScope(const Rect& r) {
    getscrmask(&l_, &r_, &b_, &t_);
    blendRect = r;
    if (!r.empty())
      scrmask(Screencoord(r.x0), Screencoord(r.x1), Screencoord(r.y0), Screencoord(r.y1));
  }
  ~BlendScope() {
    scrmask(l_, r_, b_, t_);
    blendRect = canvasRect();
  }
  BlendScope(const BlendScope&) = delete;
  BlendScope& operator=(const BlendScope&) = delete;

 private:
  Screencoord l_ = 0, r_ = 0, b_ = 0, t_ = 0;
};

// The software accumulation of the blend rectangle from the z-buffer plane: at zoom 1 without
// tiles only the rectangle is read and summed, else the whole canvas.
bool rectAccumulation() { return zoom() == 1 && !Tiles; }

void softwareAccumulate(int32_t op, float weight) {
  if (rectAccumulation()) {
    const Rect& r = blendRect;
    lrectread(Screencoord(r.x0), Screencoord(r.y0), Screencoord(r.x1), Screencoord(r.y1),
              reinterpret_cast<uint32_t*>(PaintTmp2));
    IP_acbuf_32_Rect(op, weight, r.x0 - PaintImageBufferX, r.y0 - PaintImageBufferY,
                     r.x1 - PaintImageBufferX, r.y1 - PaintImageBufferY, PaintTmp2);
    return;
  }
  PaintReadBuffer(PaintTmp2, TileCurrent, 32, SRC_ZBUFFER, 0, 0);
  IP_acbuf_32(op, weight, PaintTmp2);
}

void softwareReturn() {
  if (rectAccumulation()) {
    const Rect& r = blendRect;
    IP_acbuf_32_Rect(IP_AC_RETURN, 1.0f, r.x0 - PaintImageBufferX, r.y0 - PaintImageBufferY,
                     r.x1 - PaintImageBufferX, r.y1 - PaintImageBufferY, PaintTmp2);
    pixmode(PM_SIZE, 32);
    lrectwrite(Screencoord(r.x0), Screencoord(r.y0), Screencoord(r.x1), Screencoord(r.y1),
               reinterpret_cast<const uint32_t*>(PaintTmp2));
    return;
  }
  IP_acbuf_32(IP_AC_RETURN, 1.0f, PaintTmp2);
  PaintDisplayBuffer(PaintTmp2, TileCurrent, 32, 0, 0);
}

void accumulate(const PasteGeometry& g, int32_t type, int32_t corrected);
void readBlendImage(uint8_t* image, int32_t source);
void writeBlendImage(const uint8_t* image);

void layTexels(uint8_t* z, const uint8_t* c, const Rect& r, const uint8_t* texels, int32_t x0, int32_t y0,
               int32_t w, int32_t h);

// One byte of the canvas c with that of the canvas under the paste q: c + q (add), q - c
// (difference) or c - q (subtract), limited to 0 .. 255 (top).
template <int32_t Type, typename T>
__attribute__((always_inline)) inline void clampedOf(T& out, const T& c, const T& q, const T& top) {
  if constexpr (Type == PasteBlendAdd) {
    const T t = c + q;
    out = t < top ? t : top;
  } else if constexpr (Type == PasteBlendDifference) {
    out = q > c ? q - c : T{} + 0;
  } else {
    out = c > q ? c - q : T{} + 0;
  }
}

// One pixel of frame memory (bytes alpha, blue, green, red) of each plane, q the z-buffer
// plane's with the paste drawn, c the canvas's: q's colours become the clamped sum of those of
// c and q, mixed with c's by the opacity o as a write of c under alpha o by (BF_MSA, BF_SA)
// leaves them (at 255 not mixed); c's become those laid through q's alpha over c's, as a copy
// of q by (BF_SA, BF_MSA) leaves them; c's alpha becomes o below 255. q's alpha stays.
template <int32_t Type>
inline void sumPixel(uint8_t* __restrict q, uint8_t* __restrict c, uint32_t o) {
  for (int i = 1; i < 4; ++i) {
    uint32_t v = 0;
    clampedOf<Type, uint32_t>(v, c[i], q[i], 255u);
    if (o != 255) v = alphaMix(v, c[i], o);
    q[i] = uint8_t(v);
    c[i] = uint8_t(alphaMix(v, c[i], q[0]));
  }
  if (o != 255) c[0] = uint8_t(o);
}

// sumPixel over n pixels, a vector of pixels at a time.
template <int B, int32_t Type>
LANES_INLINE void sumPixels(uint8_t* __restrict k, uint8_t* __restrict c, size_t n, uint32_t o) {
  constexpr size_t P = MixPixels<B>;
  MixBytes<B> alphaBytes;
  pixelByteMask<B>(alphaBytes, 0);
  const MixLanes<B> opacity = MixLanes<B>{} + uint16_t(o), top = MixLanes<B>{} + 255;
  const MixBytes<B> cAlpha = o != 255 ? alphaBytes : MixBytes<B>{};
  size_t p = 0;
  for (; p + P <= n; p += P) {
    MixBytes<B> q, b;
    std::memcpy(&q, k + p * 4, sizeof q);
    std::memcpy(&b, c + p * 4, sizeof b);
    MixBytes<B> a;
    spreadByte<0, B>(a, q);
    MixLanes<B> bl[2], ql[2], al[2], v[2], laid[2];
    widen<B>(bl, b);
    widen<B>(ql, q);
    widen<B>(al, a);
    for (int h = 0; h < 2; ++h) {
      clampedOf<Type, MixLanes<B>>(v[h], bl[h], ql[h], top);
      if (o != 255) alphaMixLanes<B>(v[h], v[h], bl[h], opacity);
      alphaMixLanes<B>(laid[h], v[h], bl[h], al[h]);
    }
    MixBytes<B> vk, vc;
    narrow<B>(vk, v);
    narrow<B>(vc, laid);
    const MixBytes<B> outK = (vk & ~alphaBytes) | (q & alphaBytes);
    const MixBytes<B> outC = (vc & ~alphaBytes) | (b & alphaBytes & ~cAlpha) | (cAlpha & uint8_t(o));
    std::memcpy(k + p * 4, &outK, sizeof outK);
    std::memcpy(c + p * 4, &outC, sizeof outC);
  }
  for (; p < n; ++p) sumPixel<Type>(k + p * 4, c + p * 4, o);
}

template <int B>
LANES_INLINE void sumAndMixOf(uint8_t* __restrict k, uint8_t* __restrict c, size_t n, uint32_t o, int32_t type) {
  if (type == PasteBlendAdd) sumPixels<B, PasteBlendAdd>(k, c, n, o);
  else if (type == PasteBlendDifference) sumPixels<B, PasteBlendDifference>(k, c, n, o);
  else sumPixels<B, PasteBlendSubtract>(k, c, n, o);
}
LANES_KERNEL(sumAndMix, sumAndMixOf)

// Types 1, 2 and 9 in the accumulation: canvas x w1 + paste x w2, clamped on return.
void accumulatedBlend(const PasteGeometry& g, int32_t type, int32_t corrected) {
  if (!PaintTmp2 && !GraphicsAcbuf) return;
  const BlendScope scope(pasteRect(g));
  if (blendRect.empty()) return;
  if (!GraphicsAcbuf && rectAccumulation() && PaintZBuffer) {
    // The sum of weights 1 and -1 clamped on return is a clamped sum or difference of bytes:
    // the canvas and the canvas with the paste drawn over it, read and combined here. The
    // canvas is read once, written into the z-buffer plane's colours from memory and kept for
    // the opacity's mix (the alpha bytes are summed too but never written).
    // Both planes' pixels of the rectangle are then in memory: the sum, the opacity's mix and
    // the copy through the paste's alpha are made here and each plane written once.
    readBlendImage(PaintTmp2, SRC_AUTO);
    int32_t px0 = 0, py0 = 0;
    const uint8_t* texels = alignedTexels(g, g.x0, g.y0, g.zf, g.zf, 0, 0, corrected, &px0, &py0);
    if (texels) {
      // The texture drawn one texel to a pixel by (BF_ONE, BF_ZERO) leaves its texels where it
      // falls and the canvas's colours under the plane's alpha elsewhere.
      p_zbufferActive();
      readBlendImage(PaintZBuffer, SRC_ZBUFFER);
      layTexels(PaintZBuffer, PaintTmp2, blendRect, texels, px0, py0, g.paste->width, g.paste->height);
      cpack(0xFFFFFFFFu);  // as the texture's drawing leaves the colour
    } else {
      writeCanvasIntoZ(PaintTmp2);
      readsource(SRC_ZBUFFER);
      wmpack(AllMask);
      blendfunction(BF_ONE, BF_ZERO);
      p_drawPasteImage(g.paste, false, g.x0, g.y0, 0, g.colour, 100, g.zf, g.zf, 0, 0, corrected);
      readBlendImage(PaintZBuffer, SRC_ZBUFFER);
    }
    const Rect& r = blendRect;
    const uint32_t o = g.po == 100 ? 255u : uint32_t(std::trunc(double(g.po) * 2.55));
    sumAndMix(PaintZBuffer, PaintTmp2, size_t(r.x1 - r.x0 + 1) * size_t(r.y1 - r.y0 + 1), o, type);
    p_zbufferActive();
    wmpack(AllMask);
    blendfunction(BF_ONE, BF_ZERO);
    writeBlendImage(PaintZBuffer);
    p_backbufferActive();
    writeBlendImage(PaintTmp2);
    if (g.po != 100) cpack(o << 24);
    readsource(SRC_ZBUFFER);
    blendfunction(BF_SA, BF_MSA);
    wmpack(ColourMask);
    return;
  } else {
    copyCanvasIntoZ();
    readsource(SRC_ZBUFFER);
    accumulate(g, type, corrected);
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

// The canvas of the z-buffer plane and the paste drawn there accumulated, into the z-buffer
// plane's colours.
void accumulate(const PasteGeometry& g, int32_t type, int32_t corrected) {
  const float canvasWeight = type == PasteBlendDifference ? -1.0f : 1.0f;
  const float pasteWeight = type == PasteBlendSubtract ? -1.0f : 1.0f;
  if (GraphicsAcbuf)
    acbuf(AC_CLEAR_ACCUMULATE, canvasWeight);
  else
    softwareAccumulate(IP_AC_CLEAR_ACCUMULATE, canvasWeight);
  wmpack(AllMask);
  blendfunction(BF_ONE, BF_ZERO);
  p_drawPasteImage(g.paste, false, g.x0, g.y0, 0, g.colour, 100, g.zf, g.zf, 0, 0, corrected);
  if (GraphicsAcbuf) {
    acbuf(AC_ACCUMULATE, pasteWeight);
    wmpack(ColourMask);
    acbuf(AC_RETURN, 1.0f);
  } else {
    softwareAccumulate(IP_AC_ACCUMULATE, pasteWeight);
    wmpack(ColourMask);
    softwareReturn();
  }
}

// The blend rectangle (at zoom 1 without tiles) or the canvas of the current tile, read into
// an image and written back from one: rows of the rectangle packed from the image's start, or
// the whole frame.
void readBlendImage(uint8_t* image, int32_t source) {
  readsource(source);
  if (rectAccumulation()) {
    const Rect& r = blendRect;
    lrectread(Screencoord(r.x0), Screencoord(r.y0), Screencoord(r.x1), Screencoord(r.y1),
              reinterpret_cast<uint32_t*>(image));
    return;
  }
  PaintReadBuffer(image, TileCurrent, 32, source, 0, 0);
}

void writeBlendImage(const uint8_t* image) {
  if (rectAccumulation()) {
    const Rect& r = blendRect;
    pixmode(PM_SIZE, 32);
    lrectwrite(Screencoord(r.x0), Screencoord(r.y0), Screencoord(r.x1), Screencoord(r.y1),
               reinterpret_cast<const uint32_t*>(image));
    return;
  }
  PaintDisplayBuffer(image, TileCurrent, 32, 0, 0);
}

// One pixel of frame memory (bytes alpha, blue, green, red): the colours of the kernels'
// result k (with the multiply, the product of the canvas's and those of k) laid through k's
// alpha over those of the canvas c, as a write of k into the plane holding c and k's alpha by
// (BF_DA, BF_MDA) leaves them; then the canvas mixed with those by the opacity o, as a write
// of c under alpha o by (BF_MSA, BF_SA) leaves them. Into the colours of k and c; c's alpha
// becomes o. An opacity of 255 leaves the colours laid through the alpha.
template <bool Multiply>
inline void mixPixel(uint8_t* __restrict q, uint8_t* __restrict b, uint32_t o) {
  const uint32_t a = q[0];
  for (int i = 1; i < 4; ++i) {
    const uint32_t v = Multiply ? (uint32_t(b[i]) * q[i]) >> 8 : q[i];
    const uint32_t laid = alphaMix(v, b[i], a);
    q[i] = b[i] = uint8_t(alphaMix(laid, b[i], o));
  }
  b[0] = uint8_t(o);
}

// mixPixel over n pixels, a vector of pixels at a time.
template <int B, bool Multiply>
LANES_INLINE void mixPixels(uint8_t* __restrict k, uint8_t* __restrict c, size_t n, uint8_t o) {
  constexpr size_t P = MixPixels<B>;
  MixBytes<B> alphaBytes;
  pixelByteMask<B>(alphaBytes, 0);
  const MixLanes<B> opacity = MixLanes<B>{} + uint16_t(o);
  size_t p = 0;
  for (; p + P <= n; p += P) {
    MixBytes<B> q, b;
    std::memcpy(&q, k + p * 4, sizeof q);
    std::memcpy(&b, c + p * 4, sizeof b);
    MixBytes<B> a;
    spreadByte<0, B>(a, q);
    MixLanes<B> bl[2], v[2], al[2], mixed[2];
    widen<B>(bl, b);
    widen<B>(v, q);
    widen<B>(al, a);
    for (int h = 0; h < 2; ++h) {
      MixLanes<B> laid;
      if (Multiply) v[h] = (v[h] * bl[h]) >> 8;
      alphaMixLanes<B>(laid, v[h], bl[h], al[h]);
      alphaMixLanes<B>(mixed[h], laid, bl[h], opacity);
    }
    MixBytes<B> colours;
    narrow<B>(colours, mixed);
    colours &= ~alphaBytes;
    const MixBytes<B> outK = colours | (q & alphaBytes), outC = colours | (alphaBytes & o);
    std::memcpy(k + p * 4, &outK, sizeof outK);
    std::memcpy(c + p * 4, &outC, sizeof outC);
  }
  for (; p < n; ++p) mixPixel<Multiply>(k + p * 4, c + p * 4, o);
}

// mixPixel over n pixels, the kernels' result already in k.
template <int B>
LANES_INLINE void mixKernelResultOf(uint8_t* __restrict k, uint8_t* __restrict c, size_t n, uint8_t o) {
  mixPixels<B, false>(k, c, n, o);
}
LANES_KERNEL(mixKernelResult, mixKernelResultOf)

// mixPixel over n pixels, k the canvas with the paste drawn in it: the multiply's result
// (IP_Multiply_Buffer of c and k: (c x k) >> 8 on the colours, k's alpha kept) formed on the way.
template <int B>
LANES_INLINE void mixMultipliedOf(uint8_t* __restrict k, uint8_t* __restrict c, size_t n, uint8_t o) {
  mixPixels<B, true>(k, c, n, o);
}
LANES_KERNEL(mixMultiplied, mixMultipliedOf)

IP_LOOP_TARGETS void alphaOf(const uint8_t* __restrict pixels, uint8_t* __restrict alpha, size_t n) {
  for (size_t p = 0; p < n; ++p) alpha[p] = pixels[p * 4];
}

// The colours of n pixels of frame memory z replaced by those of c, z's alpha kept.
IP_LOOP_TARGETS void coloursOf(uint8_t* __restrict z, const uint8_t* __restrict c, size_t n) {
  for (size_t p = 0; p < n; ++p)
    for (int i = 1; i < 4; ++i) z[p * 4 + i] = c[p * 4 + i];
}

// The pixels z of the rectangle r (rows packed) with the canvas's colours from c and their own
// alpha, and the w x h texels (rows packed, texel (0, 0) on pixel (x0, y0)) where they fall.
void layTexels(uint8_t* z, const uint8_t* c, const Rect& r, const uint8_t* texels, int32_t x0, int32_t y0,
               int32_t w, int32_t h) {
  const int32_t rw = r.x1 - r.x0 + 1;
  coloursOf(z, c, size_t(rw) * size_t(r.y1 - r.y0 + 1));
  const int32_t i0 = std::max(r.x0, x0), i1 = std::min(r.x1, x0 + w - 1);
  if (i0 > i1) return;
  for (int32_t y = std::max(r.y0, y0); y <= std::min(r.y1, y0 + h - 1); ++y)
    std::memcpy(z + (size_t(y - r.y0) * size_t(rw) + size_t(i0 - r.x0)) * 4,
                texels + (size_t(y - y0) * size_t(w) + size_t(i0 - x0)) * 4, size_t(i1 - i0 + 1) * 4);
}

// The kernels over the pixels readBlendImage gave.
class KernelPixels {
 public:
  KernelPixels() : saved_(FramePixelSize) {
    if (rectAccumulation())
      FramePixelSize = (blendRect.x1 - blendRect.x0 + 1) * (blendRect.y1 - blendRect.y0 + 1);
  }
  ~KernelPixels() { FramePixelSize = saved_; }
  KernelPixels(const KernelPixels&) = delete;
  KernelPixels& operator=(const KernelPixels&) = delete;

 private:
  int32_t saved_;
};

// Types 6, 7 and 8: the kernels combine the canvas and the canvas with the paste in it.
void kernelBlend(const PasteGeometry& g, int32_t type, int32_t corrected) {
  if (!PaintZBuffer || !PaintTmp2) return;
  const BlendScope scope(rectAccumulation() ? pasteRect(g) : canvasRect());
  if (blendRect.empty()) return;
  readBlendImage(PaintTmp2, SRC_AUTO);
  // At zoom 1 without tiles the canvas just read goes into the z-buffer plane from memory.
  const bool fromMemory = rectAccumulation();
  int32_t px0 = 0, py0 = 0;
  const uint8_t* texels = fromMemory ? alignedTexels(g, g.x0, g.y0, g.zf, g.zf, 0, 0, corrected, &px0, &py0) : nullptr;
  if (texels) {
    // The texture drawn one texel to a pixel by (BF_ONE, BF_ZERO) would leave its texels where
    // it falls and the canvas's colours under the plane's alpha elsewhere: laid in memory over
    // the z-buffer plane's pixels, which the mix below writes whole below opacity 100.
    p_zbufferActive();
    wmpack(AllMask);
    blendfunction(BF_ONE, BF_ZERO);
    pixmode(PM_SIZE, 32);
    readBlendImage(PaintZBuffer, SRC_ZBUFFER);
    layTexels(PaintZBuffer, PaintTmp2, blendRect, texels, px0, py0, g.paste->width, g.paste->height);
    // At opacity 100 the z-buffer plane keeps the paste as drawn.
    if (g.po == 100) writeBlendImage(PaintZBuffer);
    cpack(0xFFFFFFFFu);  // as the texture's drawing leaves the colour
  } else {
    if (fromMemory) writeCanvasIntoZ(PaintTmp2);
    else copyCanvasIntoZ();
    wmpack(AllMask);
    p_drawPasteImage(g.paste, false, g.x0, g.y0, 0, g.colour, 100, g.zf, g.zf, 0, 0, corrected);
    readBlendImage(PaintZBuffer, SRC_ZBUFFER);
  }
  if (fromMemory) {
    // Both planes' pixels of the rectangle are in memory: the rest of the sequence is mixed
    // here and each plane written once.
    const size_t n = size_t(blendRect.x1 - blendRect.x0 + 1) * size_t(blendRect.y1 - blendRect.y0 + 1);
    const uint32_t o = g.po == 100 ? 255u : uint32_t(std::trunc(double(g.po) * 2.55));
    if (type == PasteBlendMultiply) {
      mixMultiplied(PaintZBuffer, PaintTmp2, n, uint8_t(o));
    } else {
      // The paste's alpha as drawn, which the choosing kernels replace with the canvas's
      // where they take its pixel whole.
      std::vector<uint8_t> drawnAlpha(n);
      alphaOf(PaintZBuffer, drawnAlpha.data(), n);
      {
        const KernelPixels pixels;
        if (type == PasteBlendDarker) IP_Non_Add_Min_Buffer(PaintTmp2, PaintZBuffer, 32);
        else IP_Non_Add_Max_Buffer(PaintTmp2, PaintZBuffer, 32);
      }
      setAlpha(PaintZBuffer, drawnAlpha.data(), int32_t(n));
      mixKernelResult(PaintZBuffer, PaintTmp2, n, uint8_t(o));
    }
    wmpack(AllMask);
    blendfunction(BF_ONE, BF_ZERO);
    if (g.po == 100) {
      // The z-buffer plane keeps the paste drawn; the back plane takes its alpha.
      p_backbufferActive();
      writeBlendImage(PaintZBuffer);
      blendfunction(BF_DA, BF_MDA);
    } else {
      writeBlendImage(PaintZBuffer);
      p_backbufferActive();
      writeBlendImage(PaintTmp2);
      cpack(o << 24);
    }
    wmpack(ColourMask);
    return;
  }
  {
    const KernelPixels pixels;
    if (type == PasteBlendDarker) IP_Non_Add_Min_Buffer(PaintTmp2, PaintZBuffer, 32);
    else if (type == PasteBlendLighter) IP_Non_Add_Max_Buffer(PaintTmp2, PaintZBuffer, 32);
    else IP_Multiply_Buffer(PaintTmp2, PaintZBuffer, PaintZBuffer, 32);
  }
  if (g.po == 100) {
    p_backbufferActive();
    wmpack(AlphaMask);
    copyCanvasRect();  // the paste's alpha
    wmpack(ColourMask);
    blendfunction(BF_DA, BF_MDA);
    writeBlendImage(PaintZBuffer);
  } else {
    readsource(SRC_AUTO);
    wmpack(ColourMask);
    // Colour only: the paste's alpha stays.
    copyCanvasRect();
    blendfunction(BF_DA, BF_MDA);
    writeBlendImage(PaintZBuffer);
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
  const BlendScope scope(pasteRect(g));
  if (blendRect.empty()) return;
  copyCanvasIntoZ();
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

// The box filter of p_boxFilterRed in one sweep down the rows, giving the bytes of sum / area
// rounded that the box's sum over the clipped rows and columns gives. The sums of each column
// over the rows the box covers at the current row are kept as the box moves down: the row the
// box reaches is added, the row it leaves taken off from a copy of its red bytes made before
// they were written over (the copies of the last `before + 1` rows, in turn). Each row is then
// summed across the columns the box covers, divided and written.
struct BoxFilter {
  uint8_t* red;  // the red byte of the first pixel; pixels 4 bytes apart
  int32_t w, h, before, after;
  // Below 2^23 pixels a box every sum and its rounding term fit 31 bits, and the quotients
  // through the reciprocals are exact.
  bool reciprocal;
  double slack;
  std::vector<double> columnReciprocals;  // 1 / the columns the box covers at each column
  std::vector<uint32_t> columns, prefix;
  std::vector<uint8_t> quotients;

  BoxFilter(uint8_t* image, int32_t size, int32_t width, int32_t height)
      : red(image + IpChannelByte(IP_RED, 4)),
        w(width),
        h(height),
        before(size / 2),
        after(size - 1 - size / 2),
        columnReciprocals(static_cast<size_t>(width)),
        columns(static_cast<size_t>(width)),
        prefix(static_cast<size_t>(width) + 1),
        quotients(static_cast<size_t>(width)) {
    const int64_t largest = int64_t(std::min(size, w)) * std::min(size, h);
    reciprocal = largest < (int64_t(1) << 23);
    slack = 0.25 / double(largest);
    for (int32_t x = 0; x < w; ++x) columnReciprocals[size_t(x)] = 1.0 / double(clippedColumns(x));
  }
  uint32_t clippedColumns(int32_t x) const {
    return uint32_t(std::min(x + after, w - 1) - std::max(x - before, 0) + 1);
  }
  uint32_t clippedSum(int32_t x) const {
    return prefix[size_t(std::min(x + after, w - 1)) + 1] - prefix[size_t(std::max(x - before, 0))];
  }
  uint8_t* row(int32_t y) const { return red + size_t(y) * size_t(w) * 4; }
  void run(uint8_t* copies);
  void quotientsOf(int32_t y);
};

IP_LOOP_TARGETS void addRed(uint32_t* __restrict sums, const uint8_t* __restrict red, int32_t n) {
  for (int32_t x = 0; x < n; ++x) sums[x] += red[size_t(x) * 4];
}

IP_LOOP_TARGETS void takeRow(uint32_t* __restrict sums, const uint8_t* __restrict copy, int32_t n) {
  for (int32_t x = 0; x < n; ++x) sums[x] -= copy[x];
}

IP_LOOP_TARGETS void copyRed(uint8_t* __restrict copy, const uint8_t* __restrict red, int32_t n) {
  for (int32_t x = 0; x < n; ++x) copy[x] = red[size_t(x) * 4];
}

IP_LOOP_TARGETS void writeRed(uint8_t* __restrict red, const uint8_t* __restrict q, int32_t n) {
  for (int32_t x = 0; x < n; ++x) red[size_t(x) * 4] = q[x];
}

// The quotients of one row where the box lies whole within the row: floor((sum + area / 2) /
// area) for the sums of columns x - before .. x + after, all of one area, through its
// reciprocal (see quotientsOf).
IP_LOOP_TARGETS void boxInterior(const uint32_t* __restrict prefix, uint8_t* __restrict out, int32_t lo,
                                 int32_t hi, int32_t before, int32_t after, uint32_t half, double reciprocal,
                                 double slack) {
  for (int32_t x = lo; x <= hi; ++x) {
    const auto n = int32_t(prefix[x + after + 1] - prefix[x - before] + half);
    out[x] = uint8_t(int32_t(double(n) * reciprocal + slack));
  }
}

void BoxFilter::quotientsOf(int32_t y) {
  uint32_t s = 0;
  prefix[0] = 0;
  for (int32_t x = 0; x < w; ++x) prefix[size_t(x) + 1] = s += columns[size_t(x)];
  const uint32_t rows = uint32_t(std::min(y + after, h - 1) - std::max(y - before, 0) + 1);
  uint8_t* q = quotients.data();
  if (!reciprocal) {
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t area = rows * clippedColumns(x);
      q[x] = uint8_t((clippedSum(x) + area / 2) / area);
    }
    return;
  }
  // floor((sum + area / 2) / area) through the reciprocals: the products are within 2^-40 of
  // the quotient, and a quotient that is not whole is at least 1 / area below the next whole
  // number, so adding a quarter of that brings each product to the quotient's floor.
  const double rowReciprocal = 1.0 / double(rows);
  const int32_t lo = before, hi = w - 1 - after;  // the box whole within the row
  for (int32_t x = 0; x < w; ++x) {
    if (x == lo && lo <= hi) {
      const uint32_t area = rows * uint32_t(before + after + 1);
      boxInterior(prefix.data(), q, lo, hi, before, after, area / 2, rowReciprocal * columnReciprocals[size_t(lo)],
                  slack);
      x = hi;
      continue;
    }
    const uint32_t area = rows * clippedColumns(x);
    const double n = double(clippedSum(x) + area / 2);
    q[x] = uint8_t(int32_t(n * (rowReciprocal * columnReciprocals[size_t(x)]) + slack));
  }
}

void BoxFilter::run(uint8_t* copies) {
  const int32_t kept = std::min(before + 1, h);
  for (int32_t y = 0; y <= std::min(after, h - 1); ++y) addRed(columns.data(), row(y), w);
  for (int32_t y = 0; y < h; ++y) {
    if (y > 0) {
      if (y + after < h) addRed(columns.data(), row(y + after), w);
      if (y - before - 1 >= 0) takeRow(columns.data(), copies + size_t((y - before - 1) % kept) * size_t(w), w);
    }
    // Row y - before - 1 has just been taken off, and its copy is no longer needed.
    if (before > 0 && y + before + 1 < h) copyRed(copies + size_t(y % kept) * size_t(w), row(y), w);
    quotientsOf(y);
    writeRed(row(y), quotients.data(), w);
  }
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
  BoxFilter filter(image, size, w, h);
  filter.run(static_cast<uint8_t*>(IP_Buffer));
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
      // The pixels are written untransformed, within the paste's rectangle about each copy.
      float identity[9];
      p_identityMatrix(identity);
      const double n = std::trunc(double(std::hypot(g.x1 - g.x0, g.y1 - g.y0)));
      const double radius = std::hypot(double(paste->width), double(paste->height)) * 0.5 + 1;
      walkTrail(identity, 0, g.x0, g.y0, g.x1, g.y1, n, pasteStep(), radius, [&](float x, float y) {
        p_fastPaste(paste, x, y, 0, trailSilhouette, colour, g.po, PaintMask);
      });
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
    // Image pixels of the trail: the screen distance in whole pixels over the zoom, in whole
    // numbers.
    double n = std::trunc(double(std::hypot(g.x1 - g.x0, g.y1 - g.y0)));
    if (zoom() > 0) n = std::trunc(n / zoom());
    if (n > 0) {
      const int32_t step = mode == 0 ? pasteStep() : 1;
      const int32_t corrected = mode == 0 ? 0 : p_correctPasteBuffer(s->colour_correct_name, paste);
      float m[9];
      p_genScreenMatrix(s, m);
      const float shift = zoom() >= 2 ? 0.5f * float(zoom()) : 0.0f;
      const double radius =
          (std::hypot(double(paste->width), double(paste->height)) * 0.5 + 2) * std::fabs(g.zf);
      walkTrail(m, shift, g.x0, g.y0, g.x1, g.y1, n, step, radius, [&](float x, float y) {
        p_drawPasteImage(paste, g.quick(), x, y, trailSilhouette, colour, g.po, g.zf, g.zf, 0, 0,
                         corrected);
      });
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
