/*
 * Moves pictures between memory and the window's frame area, and reads the shell's state through
 * the IpNeighbours pointers at every call, so a changed value shows at once. Kernels call
 * backBufferOnly first, since the transfers rely on the mask, draw buffer and read source it
 * leaves set.
 */
#include "imgproc/ip_hardware.h"

#include "imgproc/ip_filters.h"
#include "platform/irisgl/gl.h"
#include "zevezazave/frameGeometry.h"

IpNeighbourHooks IpNeighbours;

namespace ip_hw {

namespace {
int32_t valueOf(const int32_t* v) { return v ? *v : 0; }
int16_t valueOf(const int16_t* v) { return v ? *v : 0; }
}  // namespace

bool accumulationBuffer() { return valueOf(IpNeighbours.GraphicsAcbuf) != 0; }
bool alphaPlanes() { return valueOf(IpNeighbours.GraphicsAlpha) != 0; }
int16_t currentTile() { return int16_t(valueOf(IpNeighbours.TileCurrent)); }
bool tiled() { return Tiles != 0; }

void writeAt(const void* buffer, int16_t tile, int16_t pixelSize, int16_t dx, int16_t dy) {
  // The hook replaces the whole transfer, pixel size included; the fallback ignores `tile`.
  if (IpNeighbours.lrectwriteBufferAt) {
    IpNeighbours.lrectwriteBufferAt(buffer, tile, pixelSize, dx, dy);
    return;
  }
  pixmode(PM_SIZE, pixelSize);
  // Corners are inclusive: a 640-wide frame at x = 10 covers 10 to 649.
  Screencoord x = Screencoord(FrameBufferX + dx), y = Screencoord(FrameBufferY + dy);
  lrectwrite(x, y, Screencoord(x + FrameWidth - 1), Screencoord(y + FrameHeight - 1),
             static_cast<const uint32_t*>(buffer));
  // Pixel size is lasting GL state, so it goes back to 32 for later transfers; a PM_SHIFT set by
  // the caller is left alone.
  pixmode(PM_SIZE, 32);
}

void write(const void* buffer, int16_t tile, int16_t pixelSize) { writeAt(buffer, tile, pixelSize, 0, 0); }

void read(void* buffer, int16_t tile, int16_t pixelSize) {
  if (IpNeighbours.lrectreadBuffer) {
    IpNeighbours.lrectreadBuffer(buffer, tile, pixelSize);
    return;
  }
  pixmode(PM_SIZE, pixelSize);
  lrectread(FrameBufferX, FrameBufferY, Screencoord(FrameBufferX + FrameWidth - 1),
            Screencoord(FrameBufferY + FrameHeight - 1), static_cast<uint32_t*>(buffer));
  pixmode(PM_SIZE, 32);
}

// scrmask takes left, right, bottom, top, not corner pairs.
void frameMask() { scrmask(FrameBufferX, FrameBufferXX, FrameBufferY, FrameBufferYY); }

void screenMask() {
  int32_t w = 0, h = 0;
  getsize(&w, &h);
  scrmask(0, Screencoord(w - 1), 0, Screencoord(h - 1));
}

void tileMarginMask() {
  scrmask(valueOf(IpNeighbours.TileMarginX), valueOf(IpNeighbours.TileMarginXX), valueOf(IpNeighbours.TileMarginY),
          valueOf(IpNeighbours.TileMarginYY));
}

void backBufferOnly() {
  frameMask();
  backbuffer(TRUE);
  frontbuffer(FALSE);
  // Rectangle copies read from this source too, not just ip_hw::read.
  readsource(SRC_BACK);
}

}  // namespace ip_hw
