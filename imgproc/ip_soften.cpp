// Soften and sharpen in the graphics: shifted copies of a picture summed in the accumulation
// buffer. The z-buffer, drawn into as a second colour buffer, holds an untouched copy of the
// picture while the shifted copies are laid into the back buffer and accumulated.
#include "imgproc/ip.h"
#include "imgproc/ip_hardware.h"
#include "platform/irisgl/gl.h"
#include "zevezazave/frameGeometry.h"

namespace {

// Copy (i, j) of a size x size grid is shifted by i x step - size / 2 (and j likewise).
template <class Copy>
void grid(int16_t size, int16_t step, Copy copy) {
  int32_t h = size / 2;
  for (int32_t i = 0; i < size; ++i)
    for (int32_t j = 0; j < size; ++j) copy(int16_t(i * step - h), int16_t(j * step - h));
}

float gridWeight(int16_t size) { return float(1.0 / (double(size) * double(size))); }

struct Rectangle {
  Screencoord x1, y1, x2, y2;
};

Rectangle frameArea() { return {FrameBufferX, FrameBufferY, FrameBufferXX, FrameBufferYY}; }

Rectangle tileMargin() {
  auto v = [](const int16_t* p) { return Screencoord(p ? *p : 0); };
  return {v(IpNeighbours.TileMarginX), v(IpNeighbours.TileMarginY), v(IpNeighbours.TileMarginXX),
          v(IpNeighbours.TileMarginYY)};
}

void copyOnto(const Rectangle& r, int16_t dx, int16_t dy) {
  rectcopy(r.x1, r.y1, r.x2, r.y2, Screencoord(r.x1 + dx), Screencoord(r.y1 + dy));
}

// Accumulates the shifted copies of `r` from the z-buffer into the back buffer's frame area
// and returns their mean there.
void accumulateCopies(const Rectangle& r, int16_t size, int16_t step) {
  backbuffer(TRUE);
  zdraw(FALSE);
  acbuf(AC_CLEAR, 0.0f);
  ip_hw::frameMask();
  grid(size, step, [&](int16_t dx, int16_t dy) {
    readsource(SRC_ZBUFFER);
    copyOnto(r, dx, dy);
    readsource(SRC_BACK);
    acbuf(AC_ACCUMULATE, 1.0f);
  });
  readsource(SRC_BACK);
  acbuf(AC_RETURN, gridWeight(size));
}

// The picture on screen copied into the z-buffer, under `mask`, the rest of the z-buffer black.
template <class Mask>
void keepInZBuffer(const Rectangle& r, Mask mask) {
  backbuffer(FALSE);
  frontbuffer(FALSE);
  readsource(SRC_BACK);
  zdraw(TRUE);
  ip_hw::screenMask();
  cpack(0);
  clear();
  mask();
  copyOnto(r, 0, 0);
}

// The rectangle of 32-bit pixels, copies shifted by -r..r both ways, summed with the weight of
// each offset in the z-buffer, and returned with `scale` into the buffer.
template <class Weight>
void regionSum(void* buffer, int16_t radius, int16_t x1, int16_t y1, int16_t x2, int16_t y2, Weight weight,
               float scale) {
  if (radius < 0 || x2 < x1 || y2 < y1) return;
  readsource(SRC_ZBUFFER);
  backbuffer(FALSE);
  frontbuffer(FALSE);
  zdraw(TRUE);
  scrmask(x1, x2, y1, y2);
  acbuf(AC_CLEAR, 0.0f);
  const uint32_t* pixels = static_cast<const uint32_t*>(buffer);
  for (int32_t dx = -radius; dx <= radius; ++dx)
    for (int32_t dy = -radius; dy <= radius; ++dy) {
      // Where a shifted copy leaves the region uncovered it counts as black.
      cpack(0);
      clear();
      lrectwrite(Screencoord(x1 + dx), Screencoord(y1 + dy), Screencoord(x2 + dx), Screencoord(y2 + dy), pixels);
      acbuf(AC_ACCUMULATE, weight(dx, dy));
    }
  acbuf(AC_RETURN, scale);
  lrectread(x1, y1, x2, y2, static_cast<uint32_t*>(buffer));
  zdraw(FALSE);
  backbuffer(TRUE);
  readsource(SRC_BACK);
  ip_hw::frameMask();
}

}  // namespace

void IP_Soften(int16_t size, int16_t step) {
  if (size < 1) return;
  Rectangle f = frameArea();
  keepInZBuffer(f, [] { ip_hw::frameMask(); });
  accumulateCopies(f, size, step);
}

void IP_SoftenTile(int16_t size, int16_t step) {
  if (size < 1) return;
  // The tile's margin shows its neighbours, so the tile's edges are softened with them.
  Rectangle t = tileMargin();
  keepInZBuffer(t, [] { ip_hw::tileMarginMask(); });
  accumulateCopies(t, size, step);
}

void IP_Soften_Buffer(const void* source, void* destination, int16_t size, int16_t step) {
  if (size < 1) return;
  if (ip_hw::tiled()) {
    Rectangle t = tileMargin();
    for (int16_t tile = 3; tile <= 6; ++tile) {
      backbuffer(FALSE);
      frontbuffer(FALSE);
      zdraw(TRUE);
      wmpack(0x00FFFFFFu);
      ip_hw::tileMarginMask();
      cpack(0);
      clear();
      // The whole frame placed so that this tile falls on the frame area.
      Screencoord x = FrameBufferX, y = FrameBufferY;
      if (tile == 4 || tile == 6) x = Screencoord(x - FrameWidth / 2);
      if (tile == 5 || tile == 6) y = Screencoord(y - FrameHeight / 2);
      pixmode(PM_SIZE, 24);
      lrectwrite(x, y, Screencoord(x + FrameWidth - 1), Screencoord(y + FrameHeight - 1),
                 static_cast<const uint32_t*>(source));
      pixmode(PM_SIZE, 32);
      accumulateCopies(t, size, step);
      readsource(SRC_BACK);
      ip_hw::read(destination, tile, 24);
    }
    wmpack(0xFFFFFFFFu);
    return;
  }
  ip_hw::backBufferOnly();
  wmpack(0xFFFFFFFFu);
  cpack(0);
  clear();
  acbuf(AC_CLEAR, 0.0f);
  grid(size, step, [&](int16_t dx, int16_t dy) {
    ip_hw::writeAt(source, 0, 24, dx, dy);
    acbuf(AC_ACCUMULATE, 1.0f);
  });
  acbuf(AC_RETURN, gridWeight(size));
  ip_hw::read(destination, 0, 24);
}

void IP_Soften_Region(void* buffer, int16_t radius, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  double copies = (2.0 * radius + 1.0) * (2.0 * radius + 1.0);
  regionSum(buffer, radius, x1, y1, x2, y2, [](int32_t, int32_t) { return 1.0f; }, float(1.0 / copies));
}

// The centre weighs (2r + 1)^2 + 1 against -1 for each neighbour: the weights add up to 2, so
// a flat area comes back at twice its value, clamped at 255. Callers rely on that look.
void IP_Sharpen_Region(void* buffer, int16_t radius, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  float centre = float((2 * radius + 1) * (2 * radius + 1) + 1);
  regionSum(
      buffer, radius, x1, y1, x2, y2,
      [centre](int32_t dx, int32_t dy) { return dx == 0 && dy == 0 ? centre : -1.0f; }, 1.0f);
}
