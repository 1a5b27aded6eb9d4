// Pixel rectangles: lrectwrite, lrectread and rectcopy under pixmode and rectzoom.
//
// Pixel memory has the frame-buffer layout: a pixel of `size` bits is read as a big-endian
// value (32 bits: bytes A, B, G, R = packed 0xAABBGGRR; 24: B, G, R; 16 and 8 bits: the low
// bits of the packed value), rows run bottom to top (PM_TTOB: top to bottom), pixels left to
// right (PM_RTOL: right to left). A row is PM_STRIDE 32-bit words long when the stride is
// set, else the packed row (24-bit rows padded to 4 bytes). PM_OFFSET skips bits (whole
// bytes) at the start of each row. PM_SHIFT shifts each value left (negative: right) on the
// way to and from the screen. PM_ADD24 is then added to the low 24 bits of each written
// value, without carry into the top byte; reads and copies ignore it. rectzoom repeats (or
// drops) pixels: screen pixel k of a zoomed row shows source pixel floor(k / zoom), so a
// zoom of 0.5 shows the even pixels.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/bytes/pixel.h"
#include "platform/irisgl/glapi.h"
#include "platform/irisgl/internal.h"

using namespace irisgl::detail;

namespace {

// Rectangles above 16384 x 16384 pixels are refused rather than allocated.
constexpr size_t kMaxPixels = size_t(1) << 28;

struct Layout {
  int size;
  size_t bpp, rowBytes, offset;
};

Layout layoutOf(const DrawState& d, int w) {
  Layout l;
  l.size = d.pmSize;
  l.bpp = size_t(d.pmSize / 8);
  l.rowBytes = d.pmStride > 0 ? size_t(d.pmStride) * 4
               : d.pmSize == 16 ? size_t(w) * 2
                                : px::rowBytes(size_t(w), d.pmSize);
  l.offset = size_t(std::max(0, d.pmOffset) / 8);
  return l;
}

inline uint32_t shifted(uint32_t v, int shift) {
  if (shift >= 32 || shift <= -32) return 0;
  return shift >= 0 ? v << shift : v >> -shift;
}

inline uint32_t loadValue(const uint8_t* p, int size) {
  switch (size) {
    case 32: return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    case 24: return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    case 16: return uint32_t(p[0]) << 8 | p[1];
    default: return p[0];
  }
}

inline void storeValue(uint8_t* p, int size, uint32_t v) {
  switch (size) {
    case 32: p[0] = uint8_t(v >> 24); p[1] = uint8_t(v >> 16); p[2] = uint8_t(v >> 8); p[3] = uint8_t(v); break;
    case 24: p[0] = uint8_t(v >> 16); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v); break;
    case 16: p[0] = uint8_t(v >> 8); p[1] = uint8_t(v); break;
    default: p[0] = uint8_t(v); break;
  }
}

// A pixel buffer of at least `n` pixels kept from call to call, so that a frame-sized
// transfer neither allocates nor clears a frame each time. It holds what the last user left.
uint32_t* scratchPixels(size_t n) {
  static std::vector<uint32_t> buffer;
  if (buffer.size() < n) buffer.resize(n);
  return buffer.data();
}

// The overlay and pop-up planes keep only their bits of an index (the red byte).
void keepPlaneBits(const DrawState& d, uint32_t* v, size_t n) {
  uint32_t bits = d.mode == OVERDRAW ? (1u << kOverlayBits) - 1
                  : d.mode == PUPDRAW ? (1u << kPupBits) - 1
                                      : 0xffffffffu;
  if (bits == 0xffffffffu) return;
  for (size_t i = 0; i < n; ++i) v[i] &= bits;
}

// Start of memory row `row` (0 = the bottom row on the screen).
size_t rowStart(const DrawState& d, const Layout& l, int h, int row) {
  return size_t(d.pmTtoB ? h - 1 - row : row) * l.rowBytes + l.offset;
}

// `ahead`: the bytes from this row to the next, whose start is asked for on the way (0: none).
template <int Size>
void unpackRow(const uint8_t* src, int w, bool rtol, int shift, uint32_t* out, size_t ahead) {
  constexpr int bpp = Size / 8;
  if (Size == 32 && !rtol) {
    // Frame memory left to right: its words reversed, then shifted, several at a time.
    reverseFrameWords(out, src, size_t(w), ahead);
    if (shift != 0) shiftPacked(out, size_t(w), shift);
    return;
  }
  if (shift == 0 && !rtol) {
    // The common row of a frame, left to right and unshifted, without a test per pixel.
    for (int c = 0; c < w; ++c) out[c] = loadValue(src + size_t(c) * bpp, Size);
    return;
  }
  if (!rtol && shift > -32 && shift < 32) {
    // Left to right under one shift: its direction is chosen once for the row.
    if (shift > 0)
      for (int c = 0; c < w; ++c) out[c] = loadValue(src + size_t(c) * bpp, Size) << shift;
    else
      for (int c = 0; c < w; ++c) out[c] = loadValue(src + size_t(c) * bpp, Size) >> -shift;
    return;
  }
  for (int c = 0; c < w; ++c) {
    const uint8_t* p = src + size_t(rtol ? w - 1 - c : c) * bpp;
    out[c] = shifted(loadValue(p, Size), shift);
  }
}

template <int Size>
void packRow(const uint32_t* in, int w, bool rtol, int shift, uint8_t* dst) {
  constexpr int bpp = Size / 8;
  if (shift == 0 && !rtol) {
    // The common row, left to right and unshifted, without a test per pixel.
    for (int c = 0; c < w; ++c) storeValue(dst + size_t(c) * bpp, Size, in[c]);
    return;
  }
  for (int c = 0; c < w; ++c)
    storeValue(dst + size_t(rtol ? w - 1 - c : c) * bpp, Size, shifted(in[c], shift));
}

void unpack(const DrawState& d, const Layout& l, const uint8_t* mem, int w, int h,
            uint32_t* out) {
  auto fn = l.size == 32 ? unpackRow<32> : l.size == 24 ? unpackRow<24>
            : l.size == 16 ? unpackRow<16> : unpackRow<8>;
  for (int r = 0; r < h; ++r)
    fn(mem + rowStart(d, l, h, r), w, d.pmRtoL, d.pmShift, out + size_t(r) * size_t(w),
       !d.pmTtoB && r + 1 < h ? l.rowBytes : 0);
  if (d.pmAdd24 != 0) {
    const uint32_t add = uint32_t(d.pmAdd24);
    const size_t n = size_t(w) * size_t(h);
    for (size_t i = 0; i < n; ++i) out[i] = (out[i] & 0xff000000u) | ((out[i] + add) & 0x00ffffffu);
  }
}

void pack(const DrawState& d, const Layout& l, const uint32_t* in, int w, int h, uint8_t* mem) {
  auto fn = l.size == 32 ? packRow<32> : l.size == 24 ? packRow<24>
            : l.size == 16 ? packRow<16> : packRow<8>;
  for (int r = 0; r < h; ++r)
    fn(in + size_t(r) * size_t(w), w, d.pmRtoL, d.pmShift, mem + rowStart(d, l, h, r));
}

// Held to 2^30, far past any window, so that a huge zoom neither overflows int nor the box
// built from it; only the visible part is ever zoomed.
int zoomedLength(int n, float zoom) {
  return int(std::clamp(std::ceil(double(n) * double(zoom) - 1e-4), 0.0, double(1 << 30)));
}

int zoomSource(int k, float zoom, int n) {
  return std::min(n - 1, int(std::floor(double(k) / double(zoom) + 1e-4)));
}

// Draws w x h packed pixels with their lower left corner at window pixel (x, y), zoomed,
// through the current state (masks, blending, logic operation, screen mask).
void drawPackedRect(int x, int y, int w, int h, const uint32_t* packed, float zx, float zy) {
  Window* win = current();
  if (!win || w <= 0 || h <= 0) return;
  int ow = zx == 1 ? w : zoomedLength(w, zx), oh = zy == 1 ? h : zoomedLength(h, zy);
  if (ow <= 0 || oh <= 0) return;
  int sx = win->x + x, sy = win->y + y;
  int box[4] = {sx, sy, sx + ow - 1, sy + oh - 1};
  int sb[4];
  if (!scissorBox(*win, sb)) return;
  // Only the visible part is zoomed.
  int kx0 = std::max(0, sb[0] - sx), kx1 = std::min(ow - 1, sb[2] - sx);
  int ky0 = std::max(0, sb[1] - sy), ky1 = std::min(oh - 1, sb[3] - sy);
  if (kx0 > kx1 || ky0 > ky1) return;
  std::vector<uint32_t> zoomed;
  const uint32_t* src = packed;
  int rowLength = w, dx = 0, dy = 0, dw = w, dh = h;
  if (zx != 1 || zy != 1) {
    dw = kx1 - kx0 + 1;
    dh = ky1 - ky0 + 1;
    zoomed.resize(size_t(dw) * size_t(dh));
    std::vector<int> cols(static_cast<size_t>(dw));
    for (int k = 0; k < dw; ++k) cols[size_t(k)] = zoomSource(kx0 + k, zx, w);
    for (int r = 0; r < dh; ++r) {
      const uint32_t* s = packed + size_t(zoomSource(ky0 + r, zy, h)) * size_t(w);
      uint32_t* o = zoomed.data() + size_t(r) * size_t(dw);
      for (int k = 0; k < dw; ++k) o[k] = s[cols[size_t(k)]];
    }
    src = zoomed.data();
    rowLength = dw;
    dx = kx0;
    dy = ky0;
  }
  if (writeDirect(sx + dx, sy + dy, dw, dh, GL_UNSIGNED_BYTE, src, rowLength)) return;
  drawGuarded(
      [&] {
        const GlApi& g = gl();
        g.glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
        g.glWindowPos2i(sx + dx, sy + dy);
        g.glDrawPixels(dw, dh, GL_RGBA, GL_UNSIGNED_BYTE, src);
        g.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
      },
      DrawKind::Pixels, true, box);
}

// Reads w x h packed pixels of `plane` at window pixel (x, y) of `win` into `out`; pixels
// outside the screen read as 0.
void readPackedRect(const Window& win, Plane plane, int x, int y, int w, int h, uint32_t* out) {
  int sx = win.x + x, sy = win.y + y;
  int x0 = std::max(0, sx), y0 = std::max(0, sy);
  int x1 = std::min(screen().width, sx + w), y1 = std::min(screen().height, sy + h);
  if (x0 == sx && y0 == sy && x1 == sx + w && y1 == sy + h) {
    readPacked(plane, sx, sy, w, h, out);
    return;
  }
  if (x0 >= x1 || y0 >= y1) {
    std::fill_n(out, size_t(w) * size_t(h), 0u);
    return;
  }
  // Rows below and above the screen, and the ends of the rows on it, are 0; the part on the
  // screen is read in place.
  const size_t below = size_t(y0 - sy), onScreen = size_t(y1 - y0);
  std::fill_n(out, below * size_t(w), 0u);
  std::fill_n(out + (below + onScreen) * size_t(w), size_t(sy + h - y1) * size_t(w), 0u);
  if (x0 != sx || x1 != sx + w)
    for (size_t r = below; r < below + onScreen; ++r) {
      uint32_t* row = out + r * size_t(w);
      std::fill_n(row, size_t(x0 - sx), 0u);
      std::fill_n(row + (x1 - sx), size_t(sx + w - x1), 0u);
    }
  readPacked(plane, x0, y0, x1 - x0, y1 - y0, out + below * size_t(w) + size_t(x0 - sx), w);
}

DrawState* ds() { return current() ? &current()->ds : nullptr; }

}  // namespace

void pixmode(int32_t mode, int32_t value) {
  IRISGL_LOG("pixmode", double(mode), double(value));
  DrawState* d = ds();
  if (!d) return;
  switch (mode) {
    case PM_SHIFT: d->pmShift = std::clamp<int32_t>(value, -32, 32); break;
    case PM_SIZE:
      if (value == 8 || value == 16 || value == 24 || value == 32) d->pmSize = value;
      break;
    case PM_STRIDE: d->pmStride = std::max<int32_t>(0, value); break;
    case PM_OFFSET: d->pmOffset = std::clamp<int32_t>(value, 0, 31); break;
    case PM_ADD24: d->pmAdd24 = value; break;
    case PM_TTOB: d->pmTtoB = value != 0; break;
    case PM_RTOL: d->pmRtoL = value != 0; break;
    default: break;
  }
}

void rectzoom(float xfactor, float yfactor) {
  DrawState* d = ds();
  if (!d || !(xfactor > 0) || !(yfactor > 0)) return;
  d->zoomX = xfactor;
  d->zoomY = yfactor;
}

void lrectwrite(Screencoord x1, Screencoord y1, Screencoord x2, Screencoord y2,
                const uint32_t* pixels) {
  IRISGL_LOG("lrectwrite", double(x1), double(y1), double(x2), double(y2));
  Window* win = current();
  if (!win || !pixels || !screenOpen() || pickHook) return;
  const DrawState& d = win->ds;
  int w = x2 - x1 + 1, h = y2 - y1 + 1;
  if (w <= 0 || h <= 0 || size_t(w) * size_t(h) > kMaxPixels) return;
  const auto* mem = reinterpret_cast<const uint8_t*>(pixels);
  Layout l = layoutOf(d, w);
  if (d.mode == NORMALDRAW && d.pmSize == 32 && d.pmShift == 0 && d.pmAdd24 == 0 &&
      l.offset == 0 && !d.pmTtoB && !d.pmRtoL && d.zoomX == 1 && d.zoomY == 1) {
    // Frame memory as it is: bytes A, B, G, R are one native word R<<24|G<<16|B<<8|A.
    int sx = win->x + x1, sy = win->y + y1;
    int box[4] = {sx, sy, sx + w - 1, sy + h - 1};
    int rowLength = int(l.rowBytes / 4);
    if (writeDirect(sx, sy, w, h, GL_UNSIGNED_INT_8_8_8_8, mem, rowLength)) return;
    drawGuarded(
        [&] {
          const GlApi& g = gl();
          g.glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
          g.glWindowPos2i(sx, sy);
          g.glDrawPixels(w, h, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8, mem);
          g.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        },
        DrawKind::Pixels, true, box);
    return;
  }
  if (d.zoomX == 1 && d.zoomY == 1 && !d.pmTtoB && !d.pmRtoL) {
    // Only the part inside the screen mask is unpacked: the rest would be cut when drawn.
    int sb[4];
    if (!scissorBox(*win, sb)) return;
    const int sx = win->x + x1, sy = win->y + y1;
    const int c0 = std::max(0, sb[0] - sx), c1 = std::min(w - 1, sb[2] - sx);
    const int r0 = std::max(0, sb[1] - sy), r1 = std::min(h - 1, sb[3] - sy);
    if (c0 > c1 || r0 > r1) return;
    if (c0 > 0 || r0 > 0 || c1 < w - 1 || r1 < h - 1) {
      const int cw = c1 - c0 + 1, ch = r1 - r0 + 1;
      const size_t n = size_t(cw) * size_t(ch);
      uint32_t* packed = scratchPixels(n);
      l.offset += size_t(c0) * l.bpp;
      unpack(d, l, mem + size_t(r0) * l.rowBytes, cw, ch, packed);
      keepPlaneBits(d, packed, n);
      drawPackedRect(x1 + c0, y1 + r0, cw, ch, packed, 1, 1);
      return;
    }
  }
  size_t n = size_t(w) * size_t(h);
  uint32_t* packed = scratchPixels(n);
  unpack(d, l, mem, w, h, packed);
  keepPlaneBits(d, packed, n);
  drawPackedRect(x1, y1, w, h, packed, d.zoomX, d.zoomY);
}

int32_t lrectread(Screencoord x1, Screencoord y1, Screencoord x2, Screencoord y2,
                  uint32_t* pixels) {
  IRISGL_LOG("lrectread", double(x1), double(y1), double(x2), double(y2));
  Window* win = current();
  int w = x2 - x1 + 1, h = y2 - y1 + 1;
  if (!win || !pixels || !screenOpen() || w <= 0 || h <= 0 ||
      size_t(w) * size_t(h) > kMaxPixels)
    return 0;
  const DrawState& d = win->ds;
  auto* mem = reinterpret_cast<uint8_t*>(pixels);
  Layout l = layoutOf(d, w);
  Plane plane = readPlaneOf(*win);
  int sx = win->x + x1, sy = win->y + y1;
  bool inside = sx >= 0 && sy >= 0 && sx + w <= screen().width && sy + h <= screen().height;
  if (d.pmSize == 32 && d.pmShift == 0 && l.offset == 0 && !d.pmTtoB && !d.pmRtoL) {
    // Frame memory as OpenGL packs it; what lies beyond the screen reads as 0.
    const int x0 = std::max(0, sx), y0 = std::max(0, sy);
    const int x1 = std::min(screen().width, sx + w), y1 = std::min(screen().height, sy + h);
    if (!inside) {
      for (int r = 0; r < h; ++r) {
        uint8_t* row = mem + size_t(r) * l.rowBytes;
        if (sy + r < y0 || sy + r >= y1 || x0 >= x1) {
          std::fill_n(row, size_t(w) * 4, uint8_t(0));
          continue;
        }
        std::fill_n(row, size_t(x0 - sx) * 4, uint8_t(0));
        std::fill_n(row + size_t(x1 - sx) * 4, size_t(sx + w - x1) * 4, uint8_t(0));
      }
      if (x0 >= x1 || y0 >= y1) return w * h;
    }
    // Read as bytes R, G, B, A, the planes' own layout (a packed type is converted pixel by
    // pixel on the way), then reversed into frame memory here.
    uint8_t* first = mem + size_t(y0 - sy) * l.rowBytes + size_t(x0 - sx) * 4;
    readPacked(plane, x0, y0, x1 - x0, y1 - y0, reinterpret_cast<uint32_t*>(first), int(l.rowBytes / 4));
    for (int r = 0; r < y1 - y0; ++r)
      reverseFrameWords(first + size_t(r) * l.rowBytes, first + size_t(r) * l.rowBytes, size_t(x1 - x0),
                        r + 1 < y1 - y0 ? l.rowBytes : 0);
    return w * h;
  }
  if (inside && d.pmSize == 24 && d.pmStride == 0 && d.pmShift == 0 && l.offset == 0 &&
      !d.pmTtoB && !d.pmRtoL) {
    // Bytes B, G, R with rows padded to 4 bytes are what OpenGL packs as they are.
    if (plane == Plane::ZColour) useZColour(false);
    const GlApi& g = gl();
    g.glBindFramebuffer(GL_FRAMEBUFFER, screen().fbo);
    neutralState();
    g.glReadBuffer(planeAttachment(plane));
    g.glReadPixels(sx, sy, w, h, GL_BGR, GL_UNSIGNED_BYTE, mem);
    return w * h;
  }
  uint32_t* packed = scratchPixels(size_t(w) * size_t(h));
  readPackedRect(*win, plane, x1, y1, w, h, packed);
  pack(d, l, packed, w, h, mem);
  return w * h;
}

void rectcopy(Screencoord x1, Screencoord y1, Screencoord x2, Screencoord y2, Screencoord newx,
              Screencoord newy) {
  Window* win = current();
  if (!win || !screenOpen() || pickHook) return;
  int xa = std::min(x1, x2), ya = std::min(y1, y2);
  int w = std::abs(x2 - x1) + 1, h = std::abs(y2 - y1) + 1;
  const DrawState& d = win->ds;
  Plane source = readPlaneOf(*win);
  if (d.zoomX == 1 && d.zoomY == 1 &&
      copyDirect(source, win->x + xa, win->y + ya, w, h, win->x + newx, win->y + newy, d.pmShift))
    return;
  size_t n = size_t(w) * size_t(h);
  if (n > kMaxPixels) return;
  uint32_t* packed = scratchPixels(n);
  readPackedRect(*win, source, xa, ya, w, h, packed);
  // A copy onto itself blends into the pixels just read (kept apart from the shifted ones).
  static std::vector<uint32_t> unshifted;
  PlaneRead read{source, nullptr};
  if (newx == xa && newy == ya) read.pixels = packed;
  if (d.pmShift != 0) {
    if (read.pixels) {
      unshifted.assign(packed, packed + n);
      read.pixels = unshifted.data();
    }
    shiftPacked(packed, n, d.pmShift);
  }
  keepPlaneBits(d, packed, n);
  if (d.zoomX == 1 && d.zoomY == 1 &&
      blendDirect(win->x + newx, win->y + newy, w, h, packed, read.pixels ? &read : nullptr))
    return;
  drawPackedRect(newx, newy, w, h, packed, d.zoomX, d.zoomY);
}
