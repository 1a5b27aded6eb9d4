/*
 * Brings the memory canvases up to date with what was painted on the screen. The undo copies are
 * taken before the planes are read, since the reads overwrite the pictures they keep.
 * ScreenModified guards the whole step: a second call without new painting does nothing, and so
 * does not replace the undo picture with the current one.
 */
#include "paint/save_buffers.h"

#include <cstring>

#include "paint/buffers.h"
#include "paint/canvas.h"
#include "paint/modes.h"
#include "paint/paint.h"
#include "paint/show.h"
#include "paint/unzoom.h"
#include "paint/zoom.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/menu_window.h"
#include "shell/tile.h"
#include "shell/viewer.h"
#include "zevezazave/frameGeometry.h"

int32_t ScreenModified = 0;
int32_t SaveBuffersMaskMode = 0;

namespace {

int32_t tile() { return TileCurrent & 0xffff; }

// A plane of the canvas, at the current zoom, into a memory canvas.
void readPlane(uint8_t* buffer, int32_t source) {
  if (buffer) PaintReadBuffer(buffer, tile(), 32, source, 0, 1);
}

void copy(uint8_t* to, const uint8_t* from) {
  if (to && from) std::memcpy(to, from, size_t(FrameBufferSize));
}

// Colour-index graphics keep the back canvas only in memory: it is drawn into the z-buffer
// plane and read from there.
void backCanvasThroughZ(uint8_t* into) {
  // The z-buffer plane is left as the drawing target, so the callers below select their own buffer
  // again afterwards.
  p_zbufferActive();
  wmpack(0xffffff);
  PaintDisplayBuffer(PaintBackBuffer, 0, 32, 1, PaintWideScreen == 0);
  readPlane(into, SRC_ZBUFFER);
}

}  // namespace

void PaintSaveBuffers() {
  if (!ScreenModified) return;
  if (!GraphicsRGB) Window_winset(PaintGID, 0, 0);
  PaintGraphicsFrameMask();
  if (PaintMenu == 1) {
    // On page 1 only the back canvas is refreshed, and no undo copies are taken.
    readPlane(PaintBackBuffer, SRC_FRONT);
  } else {
    // The mask's undo copy is renewed only in the cases where the mask itself is read again below.
    if (PaintBoth || SaveBuffersMaskMode == 1) copy(PaintUndoMaskSave, PaintMask);
    copy(PaintUndoSave, PaintDestination);
    if (SaveBuffersMaskMode == 1) {
      if (GraphicsRGB) {
        readPlane(PaintMask, SRC_BACK);
        copy(PaintBackBuffer, PaintMask);
      } else {
        backCanvasThroughZ(PaintMask);
        p_backbufferActive();
      }
      copy(PaintMaskSource, PaintDestination);
    } else if (SaveBuffersMaskMode == 0 || SaveBuffersMaskMode == 2) {
      if (GraphicsRGB) {
        if (PaintBoth) {
          readPlane(PaintMask, SRC_BACK);
          readPlane(PaintDestination, SRC_FRONT);
          // Copied after the read, so the mask source holds the newly painted picture.
          copy(PaintMaskSource, PaintDestination);
        } else {
          readPlane(PaintDestination, PaintShow == 1 ? SRC_BACK : SRC_FRONT);
        }
      } else if (PaintBoth) {
        readPlane(PaintDestination, SRC_FRONT);
        backCanvasThroughZ(PaintMask);
        p_frontbufferActive();
        copy(PaintMaskSource, PaintDestination);
      } else if (PaintShow == 1) {
        backCanvasThroughZ(PaintDestination);
        p_frontbufferActive();
      } else {
        readPlane(PaintDestination, SRC_FRONT);
      }
    }
  }
  ScreenModified = 0;
  if (!GraphicsRGB) Window_winset(WindowGID, 0, 0);
}
