#include "paint/display.h"

#include "paint/buffers.h"
#include "paint/canvas_dispatch.h"
#include "paint/canvas.h"
#include "paint/crop.h"
#include "paint/geometry_display.h"
#include "paint/geometry.h"
#include "paint/geometry_mode.h"
#include "paint/handles.h"
#include "paint/modes.h"
#include "paint/paint_keys.h"
#include "paint/paint.h"
#include "paint/show.h"
#include "paint/stroke_list.h"
#include "paint/undo.h"
#include "paint/zoom.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/menu.h"
#include "shell/menu_draw.h"
#include "shell/menu_window.h"
#include "shell/tile.h"
#include "shell/viewer.h"

uint8_t *PaintBackDisplay = nullptr, *PaintZDisplay = nullptr;
int32_t gRedrawGraphics = 0;

namespace {

constexpr uint32_t CropOutlineColour = 0x0000FFFF;  // yellow

// The canvas's own tile (the low 16 bits of TileCurrent), at the current zoom.
void show(const uint8_t* buffer) { PaintDisplayBuffer(buffer, TileCurrent & 0xFFFF, 32, 0, 1); }

void mainWindowCurrent() {
  if (WindowGID > 0) winset(WindowGID);
}

// The graphics page's quick display (regenerate off, display type 0 or 1) draws the strokes over
// the canvas without keeping the result in PaintBackBuffer: a redraw draws them again.
bool quickGeometryDisplay() {
  return paintGeometryRegen == 0 && (paintGeometryDisplayType == 0 || paintGeometryDisplayType == 1);
}

// The outlines of the strokes across the tile borders, cut at the canvas rectangle.
void borderWireFrames() {
  scrmask(PaintFrameBufferX, PaintFrameBufferXX, PaintFrameBufferY, PaintFrameBufferYY);
  p_paintDrawBorderStrokeWireFrame(paintStrokes, 0, 0);
  PaintGraphicsFrameMask();
}

void displayRgb() {
  if (PaintMenu == 1) {
    if (gRedrawGraphics == 1) {
      p_displayGeometry(p_geometryRegenMode(), 1, 0, 0);
      gRedrawGraphics = 0;
      if (quickGeometryDisplay()) borderWireFrames();
    } else if (quickGeometryDisplay()) {
      p_displayGeometry(paintGeometryDisplayType, 0, 0, 0);
      borderWireFrames();
    } else {
      show(PaintBackBuffer);
      // The kept picture holds the strokes, not their handles or the transform widget.
      p_updateStrokeControls(paintStrokes, 1, 1);
    }
    return;
  }
  show(PaintDestination);
  // The mask tint in mask drawing (or as the show image), else the show image mixed over it.
  if (MaskMode == 1 || (PaintShow == 1 && PaintShowSource == 0))
    PaintMakeDestMaskScreen(0, 1, 0, PaintDestination, nullptr, PaintMask);
  else if (PaintShow == 1)
    PaintMakeShowScreen(0, 1, PaintDestination, PaintShowBuffer);
}

void displayColourIndex() {
  if (PaintMenu == 1) {
    const bool showOn = PaintShow == 1 && MaskMode != 1;
    show(showOn ? PaintZBuffer : PaintBackBuffer);
    gRedrawGraphics = 0;
    PaintGraphicsFrameMask();
    mainWindowCurrent();
    return;
  }
  p_frontbufferActive();
  show(PaintDestination);
  // The canvas window stays current on the paint page.
  if (PaintGID != -1) winset(PaintGID);
}

}  // namespace

void PaintDisplayCanvas() {
  wmpack(0x00FFFFFF);
  blendfunction(BF_ONE, BF_ZERO);
  if (GraphicsRGB)
    displayRgb();
  else
    displayColourIndex();
  wmpack(0xFFFFFFFF);
}

void PaintCanvasDisplay() {
  if (PaintWideScreen == 0) MenuDrawItemBuffer();
  PaintDisplayCanvas();
  if (PaintMenu == 3) {
    if (!GraphicsRGB && PaintGID != -1) winset(PaintGID);
    // The outline may lie beyond the image: it is cut at the canvas area only.
    scrmask(PaintFrameBufferX, PaintFrameBufferXX, PaintFrameBufferY, PaintFrameBufferYY);
    wmpack(0x00FFFFFF);
    cpack(CropOutlineColour);
    rects(Scoord(PaintImageBufferX + PaintCropLeftNumeric.Value),
          Scoord(PaintImageBufferY + PaintCropBottomNumeric.Value),
          Scoord(PaintImageBufferX + PaintCropRightNumeric.Value),
          Scoord(PaintImageBufferY + PaintCropTopNumeric.Value));
    wmpack(0xFFFFFFFF);
    PaintGraphicsFrameMask();
    mainWindowCurrent();
  }
  MenuPostDisplayFunction = PaintPostDisplay;
  MenuGhostFunction = PaintMenuGhost;
  KeyboardSet(PaintKeyCharacter, PaintKeyDevice);
}

void PaintPostDisplay() {
  if (!GraphicsRGB && PaintGID == -1) {
    Window_openRGB(PaintFrameBufferX, PaintFrameBufferXX, PaintFrameBufferY, PaintFrameBufferYY,
                   ViewingGetBackColor(), &PaintGID, 0);
    PaintDisplayCanvas();
    mainWindowCurrent();
  }
  SetupBackBuffer();
  SetupZBuffer();
}

void p_halveCanvasAlpha(int32_t source) {
  readsource(source);
  wmpack(0x7F000000);
  pixmode(PM_SHIFT, -1);
  rectcopy(PaintImageBufferX, PaintImageBufferY, PaintImageBufferXX, PaintImageBufferYY,
           PaintImageBufferX, PaintImageBufferY);
  pixmode(PM_SHIFT, 0);
  wmpack(0x80000000);
  cpack(0);
  clear();
}

void SetupBackBuffer() {
  if (!PaintBackDisplay) return;
  PaintGraphicsFrameMask();
  p_backbufferActive();
  wmpack(0xFFFFFFFF);
  show(PaintBackDisplay);
  if (GraphicsRGB && PaintMenu == 0 && PaintShow == 1 && MaskMode != 1) {
    wmpack(0xFF000000);
    blendfunction(BF_ONE, BF_ZERO);
    if (PaintShowSource == 0) {
      // The mask's red byte, shifted into the alpha byte.
      pixmode(PM_SHIFT, 24);
      show(PaintMask);
      pixmode(PM_SHIFT, 0);
      if (PaintShowTransp == 1) p_halveCanvasAlpha(SRC_BACK);
    } else {
      cpack(0x7F000000);
      clear();
    }
  }
  wmpack(0xFFFFFFFF);
}

void SetupZBuffer() {
  if (!PaintZDisplay) return;
  PaintGraphicsFrameMask();
  p_zbufferActive();
  wmpack(0xFFFFFFFF);
  show(PaintZDisplay);
  zdraw(FALSE);
}
