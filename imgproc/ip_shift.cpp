// Sub-pixel shifts with bilinear weights: a horizontal pass of two weighted copies, then a
// vertical one, summed in an accumulation buffer (the graphics one when there is one, the
// software one otherwise). Weights are in hundredths, so that the software accumulator's whole
// numbers keep two decimal places, and sums come back with 0.01.
#include <algorithm>
#include <cmath>

#include "imgproc/ip.h"
#include "imgproc/ip_hardware.h"
#include "platform/irisgl/gl.h"
#include "zevezazave/frameGeometry.h"

namespace {

// 0.01 in single precision, bits 0x3C23D70A.
constexpr float Hundredth = 0.01f;

struct Shift {
  int32_t ix, iy;
  int16_t sx, sy;
  float fx, fy, wx0, wx1, wy0, wy1;
};

// The shift limited to a frame upwards, and downwards to `lowX`, `lowY` (a frame for a whole
// frame, whose picture is then wholly off it, so that the whole part fits 16 bits).
Shift derive(float dx, float dy, float lowX, float lowY) {
  float w = float(FrameWidth), h = float(FrameHeight);
  if (!(dx <= w)) dx = std::isnan(dx) ? 0.0f : w;
  if (dx < lowX) dx = lowX;
  if (!(dy <= h)) dy = std::isnan(dy) ? 0.0f : h;
  if (dy < lowY) dy = lowY;
  Shift s;
  s.ix = int32_t(dx);
  s.iy = int32_t(dy);
  s.sx = dx < 0 ? -1 : 1;
  s.sy = dy < 0 ? -1 : 1;
  s.fx = std::fabs(dx - float(s.ix));
  s.fy = std::fabs(dy - float(s.iy));
  s.wx0 = float((1.0 - double(s.fx)) * 100.0);
  s.wx1 = float(double(s.fx) * 100.0);
  s.wy0 = float((1.0 - double(s.fy)) * 100.0);
  s.wy1 = float(double(s.fy) * 100.0);
  return s;
}

Shift derive(float dx, float dy) { return derive(dx, dy, -float(FrameWidth), -float(FrameHeight)); }

using WholeFrame = void (*)(int32_t, float, void*);
using OffsetAccumulate = void (*)(int32_t, float, const void*, int32_t, int32_t);

void frameRect(Screencoord ox, Screencoord oy, Screencoord* x2, Screencoord* y2) {
  *x2 = Screencoord(ox + FrameWidth - 1);
  *y2 = Screencoord(oy + FrameHeight - 1);
}

// One pass of the tiled graphics shift: the frame drawn twice at the tile's origin moved by
// (ax, ay) and by (bx, by), weighted, into `to`'s part of the tile.
void tiledPass(const void* from, void* to, int16_t pixelSize, int16_t ax, int16_t ay, float wa, int16_t bx, int16_t by,
               float wb) {
  for (int16_t tile = 3; tile <= 6; ++tile) {
    Screencoord ox = FrameBufferX, oy = FrameBufferY;
    if (tile == 4 || tile == 6) ox = Screencoord(ox - FrameWidth / 2);
    if (tile == 5 || tile == 6) oy = Screencoord(oy - FrameHeight / 2);
    Screencoord x2, y2;
    pixmode(PM_SIZE, pixelSize);
    cpack(0);
    clear();
    frameRect(Screencoord(ox + ax), Screencoord(oy + ay), &x2, &y2);
    lrectwrite(Screencoord(ox + ax), Screencoord(oy + ay), x2, y2, static_cast<const uint32_t*>(from));
    acbuf(AC_CLEAR_ACCUMULATE, wa);
    cpack(0);
    clear();
    frameRect(Screencoord(ox + bx), Screencoord(oy + by), &x2, &y2);
    lrectwrite(Screencoord(ox + bx), Screencoord(oy + by), x2, y2, static_cast<const uint32_t*>(from));
    pixmode(PM_SIZE, 32);
    acbuf(AC_ACCUMULATE, wb);
    acbuf(AC_RETURN, Hundredth);
    ip_hw::read(to, tile, pixelSize);
  }
}

void copyFrameArea(int16_t dx, int16_t dy) {
  rectcopy(FrameBufferX, FrameBufferY, FrameBufferXX, FrameBufferYY, Screencoord(FrameBufferX + dx),
           Screencoord(FrameBufferY + dy));
}

}  // namespace

void IP_SubPixShift_Buffer(const void* source, void* destination, float dx, float dy, int16_t pixelSize) {
  if (ip_hw::accumulationBuffer())
    IP_SubPixShift_Buffer_Hard(source, destination, dx, dy, pixelSize);
  else
    IP_SubPixShift_Buffer_Soft(source, destination, dx, dy, pixelSize);
}

void IP_SubPixShift_Buffer_Soft(const void* source, void* destination, float dx, float dy, int16_t pixelSize) {
  if (ip_hw::accumulationBuffer() || IP_AcbufBuffer == nullptr || IP_Buffer == nullptr) return;
  WholeFrame whole;
  OffsetAccumulate offset;
  if (pixelSize == 24) {
    whole = IP_acbuf;
    offset = IP_acbuf_offset;
  } else if (pixelSize == 32) {
    whole = IP_acbuf_32;
    offset = IP_acbuf_32_offset;
  } else {
    return;
  }
  Shift s = derive(dx, dy);
  whole(IP_AC_CLEAR, 0.0f, nullptr);
  offset(IP_AC_ACCUMULATE, s.wx0, source, s.ix, 0);
  offset(IP_AC_ACCUMULATE, s.wx1, source, s.ix + s.sx, 0);
  whole(IP_AC_RETURN, Hundredth, IP_Buffer);
  whole(IP_AC_CLEAR, 0.0f, nullptr);
  offset(IP_AC_ACCUMULATE, s.wy0, IP_Buffer, 0, s.iy);
  offset(IP_AC_ACCUMULATE, s.wy1, IP_Buffer, 0, s.iy + s.sy);
  whole(IP_AC_RETURN, Hundredth, destination);
}

void IP_SubPixShift_Buffer_Hard(const void* source, void* destination, float dx, float dy, int16_t pixelSize) {
  Shift s = derive(dx, dy);
  zbuffer(FALSE);
  ip_hw::backBufferOnly();
  wmpack(0xFFFFFFFFu);
  cpack(0);
  clear();
  if (ip_hw::tiled()) {
    if (IP_Buffer == nullptr) return;
    tiledPass(source, IP_Buffer, pixelSize, s.ix, 0, s.wx0, int16_t(s.ix + s.sx), 0, s.wx1);
    tiledPass(IP_Buffer, destination, pixelSize, 0, s.iy, s.wy0, 0, int16_t(s.iy + s.sy), s.wy1);
    return;
  }
  ip_hw::writeAt(source, 0, pixelSize, s.ix, s.iy);
  acbuf(AC_CLEAR_ACCUMULATE, s.wx0);
  copyFrameArea(s.sx, 0);
  acbuf(AC_ACCUMULATE, s.wx1);
  acbuf(AC_RETURN, Hundredth);
  acbuf(AC_MULT, float(1.0 - double(s.fy)));
  copyFrameArea(0, s.sy);
  acbuf(AC_ACCUMULATE, s.wy1);
  acbuf(AC_RETURN, Hundredth);
  ip_hw::read(destination, 0, pixelSize);
}

void IP_SubPixRoll_Buffer(const void* source, void* destination, void* scratch, float dx, float dy,
                          int16_t pixelSize) {
  float w = float(FrameWidth), h = float(FrameHeight);
  if (w <= 0 || h <= 0) return;
  auto wrap = [](float d, float size) {
    // A shift that is not a number, or infinite, moves nothing: it wraps no part around.
    if (!std::isfinite(d)) return 0.0f;
    float r = float(std::fmod(double(d), double(size)));
    if (r < 0) r += size;
    return r >= size ? 0.0f : r;  // a tiny negative shift rounds up to the size
  };
  float rx = wrap(dx, w), ry = wrap(dy, h);
  bool hard = ip_hw::accumulationBuffer();
  auto shift = [&](void* to, float x, float y) {
    if (hard)
      IP_SubPixShift_Buffer_Hard(source, to, x, y, pixelSize);
    else
      IP_SubPixShift_Buffer_Soft(source, to, x, y, pixelSize);
  };
  // The wrapped parts are pictures black outside their own area, added to the shifted frame.
  auto add = [&](float x, float y) {
    shift(scratch, x, y);
    IP_Add_Buffer(scratch, destination, destination, pixelSize);
  };
  shift(destination, rx, ry);
  if (rx != 0.0f) {
    if (ry != 0.0f) add(rx - w, ry - h);
    add(rx - w, ry);
  }
  if (ry != 0.0f) add(rx, ry - h);
}

void IP_RectSubPixShift_Buffer(const void* source, void* destination, float dx, float dy, int16_t x1, int16_t y1,
                               int16_t x2, int16_t y2, int16_t x3, int16_t y3, int16_t x4, int16_t y4) {
  if (ip_hw::accumulationBuffer() || IP_AcbufBuffer == nullptr) return;
  // The rectangle is placed in 16-bit frame coordinates and may lie off the frame, so a move
  // left or down by more than a frame can bring it on: only a move taking every placement
  // off the 16-bit range is held there.
  Shift s = derive(dx, dy, -131072.0f, -131072.0f);
  float a = float((1.0 - double(s.fx)) * 10.0), b = s.fx * 10.0f;
  float c = float((1.0 - double(s.fy)) * 10.0), d = s.fy * 10.0f;
  int32_t mx1 = x1 + s.ix, my1 = y1 + s.iy, mx2 = x2 + s.ix, my2 = y2 + s.iy;
  void* from = const_cast<void*>(source);
  IP_acbuf_32(IP_AC_CLEAR, 0.0f, nullptr);
  IP_acbuf_32_Rect(IP_AC_ACCUMULATE, a * c, mx1, my1, mx2, my2, from);
  IP_acbuf_32_Rect(IP_AC_ACCUMULATE, b * c, mx1 + s.sx, my1, mx2 + s.sx, my2, from);
  IP_acbuf_32_Rect(IP_AC_ACCUMULATE, a * d, mx1, my1 + s.sy, mx2, my2 + s.sy, from);
  IP_acbuf_32_Rect(IP_AC_ACCUMULATE, b * d, mx1 + s.sx, my1 + s.sy, mx2 + s.sx, my2 + s.sy, from);
  IP_acbuf_32_Rect(IP_AC_RETURN, Hundredth, x3, y3, x4, y4, destination);
}

void IP_SubPixShift(float dx, float dy, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  // The rectangle may be wider or higher than the frame: a move left or down is held only
  // where every copy is off it, and within the 16 bits the copy's move is passed in.
  Shift s = derive(dx, dy, std::max(-32768.0f, std::min(-float(FrameWidth), -float(x2 - x1 + 2))),
                   std::max(-32768.0f, std::min(-float(FrameHeight), -float(y2 - y1 + 2))));
  scrmask(x1, x2, y1, y2);
  auto copy = [&](int16_t mx, int16_t my) {
    rectcopy(x1, y1, x2, y2, Screencoord(x1 + mx), Screencoord(y1 + my));
  };
  copy(s.ix, 0);
  acbuf(AC_CLEAR_ACCUMULATE, s.wx0);
  copy(s.sx, 0);
  acbuf(AC_ACCUMULATE, s.wx1);
  acbuf(AC_RETURN, Hundredth);
  copy(0, s.iy);
  acbuf(AC_CLEAR_ACCUMULATE, s.wy0);
  copy(0, s.sy);
  acbuf(AC_ACCUMULATE, s.wy1);
  acbuf(AC_RETURN, Hundredth);
}
