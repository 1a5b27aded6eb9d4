// Screen tiling: the frame area on screen filled with nx x ny reduced copies of itself, made
// with the accumulation buffer from shifted, zoomed-down copies of the frame area.
#include "zevezazave/frameGeometry.h"
#include "imgproc/ip.h"
#include "platform/irisgl/gl.h"

// The frame area of the program's window (inclusive window coordinates), set by the shell.
extern int16_t FrameBufferX, FrameBufferY, FrameBufferXX, FrameBufferYY;

namespace {

void frameMask() { scrmask(FrameBufferX, FrameBufferXX, FrameBufferY, FrameBufferYY); }

}  // namespace

void IP_TileFrame(int16_t nx, int16_t ny) {
  if (nx < 1 || ny < 1) return;
  Screencoord tw = Screencoord(FrameWidth / nx), th = Screencoord(FrameHeight / ny);
  if (tw < 1 || th < 1) return;

  // The reduced frame is built in the window's corner: the mean of nx x ny samples a pixel.
  scrmask(0, Screencoord(tw - 1), 0, Screencoord(th - 1));
  backbuffer(TRUE);
  frontbuffer(FALSE);
  readsource(SRC_BACK);
  acbuf(AC_CLEAR, 0.0f);
  rectzoom(float(1.0 / nx), float(1.0 / ny));
  for (int16_t i = 0; i < nx; ++i)
    for (int16_t j = 0; j < ny; ++j) {
      rectcopy(Screencoord(FrameBufferX + i), Screencoord(FrameBufferY + j), Screencoord(FrameBufferXX + i),
               Screencoord(FrameBufferYY + j), 0, 0);
      acbuf(AC_ACCUMULATE, 1.0f);
    }
  acbuf(AC_RETURN, float(1.0 / (double(nx) * double(ny))));

  rectzoom(1.0f, 1.0f);
  frameMask();
  for (int16_t i = 0; i < nx; ++i)
    for (int16_t j = 0; j < ny; ++j)
      rectcopy(0, 0, Screencoord(tw - 1), Screencoord(th - 1), Screencoord(FrameBufferX + i * tw),
               Screencoord(FrameBufferY + j * th));

  // The corner of the back buffer gets back what the front buffer shows there.
  readsource(SRC_FRONT);
  scrmask(0, Screencoord(tw - 1), 0, Screencoord(th - 1));
  rectcopy(0, 0, Screencoord(tw - 1), Screencoord(th - 1), 0, 0);
  frameMask();
  readsource(SRC_BACK);
}
