/*
 * Turns pointer input on the canvas item into painting, editing or view changes. PaintCanvasAction
 * handles a press: it compares the whole KeyboardStatus with five key values first, and without a
 * match goes on by PaintMenu and then by canvas mode or geometry type. PaintCanvasGhost makes a
 * similar choice while the pointer hovers, mostly to set the cursor, although the two roll key
 * values already act there. State passes through globals: pointer position, brush size, clone
 * offset and crop values. Several routines run a pointer loop of their own and return only when it
 * ends.
 */
#include "paint/canvas_dispatch.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "paint/brushes.h"
#include "paint/canvas.h"
#include "paint/canvas_loop.h"
#include "paint/controls.h"
#include "paint/crop.h"
#include "paint/cursor.h"
#include "paint/display.h"
#include "paint/entry.h"
#include "paint/fill.h"
#include "paint/geometry_create.h"
#include "paint/geometry_edit.h"
#include "paint/modes.h"
#include "paint/palette.h"
#include "paint/paint.h"
#include "paint/roll.h"
#include "paint/runs.h"
#include "paint/save_buffers.h"
#include "paint/shapes.h"
#include "paint/show.h"
#include "paint/stamp.h"
#include "paint/stroke_list.h"
#include "paint/stroke_update.h"
#include "paint/zoom.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/menu_draw.h"
#include "shell/menu_window.h"
#include "shell/pointer.h"
#include "zevezazave/frameGeometry.h"

int32_t PaintCanvasMode = 1, PaintCanvasGeomMode = 0, PaintCanvasGeomEqualSides = 0;
int32_t paintGeometryEditType = 0;

namespace {

bool paintPage() { return PaintMenu == 0; }
bool graphicsPage() { return PaintMenu == 1; }

// Reads the image rectangle as it stands, so it must already match the current zoom and pan.
// p_penDragSize also receives this function as its mask callback.
void imageMask() {
  scrmask(PaintImageBufferX, PaintImageBufferXX, PaintImageBufferY, PaintImageBufferYY);
}

// Ctrl with clone or recursive clone: the offset from the source press to the next, then the
// page's follow-up from that second press.
void setCloneOffset() {
  p_penCloneOffset(PaintZoomNumeric.Value);
  if (graphicsPage()) {
    // The second press is still down here, so its release is awaited before the stroke update; the
    // loop after it then holds until Ctrl is up.
    PointerWaitOff();
    p_updateStroke(41, 1, 1, 1);
    while (KeyboardCheckStatus() & CanvasKeyCtrl) PointerIdle();
    return;
  }
  if (PaintCanvasMode < 1 || PaintCanvasMode > 4) return;
  PaintPrepareNow();
  if (PaintZoomNumeric.Value >= 2) PaintPostDisplay();
  // Mode 1 paints on from the second press itself, so that press both fixes the offset and starts
  // a stroke. Modes 2 to 4 wait for the release instead.
  if (PaintCanvasMode == 1)
    PaintCanvasNow();
  else
    PointerWaitOff();
}

void cropItems() {
  MenuUpdate(&PaintCropLeftNumeric, 1);
  MenuUpdate(&PaintCropRightNumeric, 1);
  MenuUpdate(&PaintCropBottomNumeric, 1);
  MenuUpdate(&PaintCropTopNumeric, 1);
}

// Library page: the crop box dragged from the press, ordered and clamped to the frame after.
void dragCrop() {
  // Offsets from the image's lower left corner in screen pixels, with no zoom or pan applied.
  int32_t left = PointerX - PaintImageBufferX, bottom = PointerY - PaintImageBufferY;
  int32_t right = left, top = bottom;
  auto store = [&] {
    PaintCropLeftNumeric.Value = left;
    PaintCropRightNumeric.Value = right;
    PaintCropBottomNumeric.Value = bottom;
    PaintCropTopNumeric.Value = top;
  };
  auto box = [&](int16_t colour) {
    GraphicsOverlayBox(colour, int16_t(PaintImageBufferX + left), int16_t(PaintImageBufferY + bottom),
                       int16_t(PaintImageBufferX + right), int16_t(PaintImageBufferY + top));
  };
  store();
  cropItems();
  // With colour-index graphics the box is drawn in PaintGID and the crop items in WindowGID, so
  // the current window has to change around each of the two.
  if (!GraphicsRGB) Window_winset(PaintGID, 0, 0);
  box(3);
  while (PointerRead()) {
    if (!PointerDeltaX && !PointerDeltaY) {
      PointerIdle();
      continue;
    }
    gsync();
    // Erases the outline at the old corner; moving right and top first would leave the previous
    // box on the screen.
    box(0);
    right = PointerX - PaintImageBufferX;
    top = PointerY - PaintImageBufferY;
    box(3);
    if (!GraphicsRGB) Window_winset(WindowGID, 0, 0);
    store();
    cropItems();
    if (!GraphicsRGB) Window_winset(PaintGID, 0, 0);
  }
  // Ordered only after the drag, because left and bottom must stay at the press while the loop
  // runs. A drag from 300 back to 120 ends as left 120, right 300.
  if (right < left) std::swap(left, right);
  if (top < bottom) std::swap(bottom, top);
  // Swapped corners describe the same outline, so this still erases the last box; after the
  // clamping below it could miss it.
  box(0);
  if (!GraphicsRGB) Window_winset(WindowGID, 0, 0);
  // Every edge into the frame, so that a box wholly outside the picture collapses onto its
  // nearest edge column or row and stays ordered.
  auto into = [](int32_t v, int32_t size) { return std::max(0, std::min(v, size - 1)); };
  // With a frame 640 wide, a box from 700 to 900 becomes 639 to 639.
  left = into(left, FrameWidth);
  right = into(right, FrameWidth);
  bottom = into(bottom, FrameHeight);
  top = into(top, FrameHeight);
  store();
  MenuDisplay();
}

void ctrlPress() {
  switch (PaintMedium) {
    case 0:
    case 3:
    case 4:
      // Taken once before the loop, so the colours passed over during the drag do not replace it.
      OldPaintColor = PaintColor;
      while (PointerRead()) {
        PaintPickScreenColour(PointerX, PointerY);
        PointerIdle();
      }
      if (graphicsPage())
        p_updateStroke(38, 1, 1, 1);
      else
        PaintPrepareOrDefer();
      break;
    case 1:
    case 9:
      setCloneOffset();
      break;
    case 10:
      CursorChange(1);
      RemovePaintCursor();
      PaintLoadStampImage(PointerX, PointerY);
      DrawPaintCursor();
      PointerWaitOff();
      MenuUpdate(&PaintStampMediumDummy, 1);
      break;
    default:
      break;
  }
}

// R held: on the paint page the canvas follows the pen.
void rollWithPen() {
  if (!paintPage()) return;
  RemovePaintCursor();
  CursorChange(27);
  PaintRollInteractive();
}

// Alt and R: the applied roll taken back and the roll controls shown again.
void resetRoll() {
  PaintResetRollFrame();
  MenuUpdate(&PaintRollXNumeric, 1);
  MenuUpdate(&PaintRollYNumeric, 1);
}

void paintPagePress() {
  switch (PaintCanvasMode) {
    case 1:
      PaintPrepareIfPending();
      PaintCanvasNow();
      break;
    case 2:
      switch (PaintCanvasGeomMode) {
        case 0: PaintLinesOnCanvas(); break;
        case 1: PaintRectangleOnCanvas(); break;
        case 2: PaintCircleOnCanvas(); break;
        case 3: PaintTriangleOnCanvas(); break;
        default: break;
      }
      break;
    case 3:
      PaintAutoPaint();
      break;
    case 4:
      PaintFillAt();
      break;
    case 5:
      PaintRollInteractive();
      break;
    default:
      break;
  }
}

void graphicsPagePress() {
  // The other pointer modes edit the strokes; an unknown type is only reported.
  if (paintGeometryEditType) {
    p_modifyOneGeometry(&paintStrokes, paintGeometryEditType);
    return;
  }
  switch (paintGeometryType) {
    case 0: p_graphicsRectangle(); break;
    case 1: p_graphicsCircle(); break;
    case 2: p_graphicsEllipse(); break;
    case 3: p_graphicsFill(); break;
    case 4: p_graphicsTriangle(); break;
    case 5: p_graphicsPolygon(); break;
    case 6: p_graphicsPaste(); break;
    case 7: p_graphicsText(); break;
    case 8: p_graphicsLine(); break;
    default: std::printf("Paint Graphics : unknown type %d\n", paintGeometryType); break;
  }
}

}  // namespace

void p_cloneOffset(int32_t medium, int32_t zoom, int16_t ox, int16_t oy, int16_t x, int16_t y, int16_t* dx,
                   int16_t* dy) {
  // Source minus second press, so adding the offset to the second position leads back to the
  // source. For a distance of 90 screen pixels, medium 1 gives 30 at zoom 3, 180 at zoom 0 (half
  // size) and 270 at zoom -1 (a third).
  int32_t ddx = ox - x, ddy = oy - y;
  if (medium == 1) {
    if (zoom >= 1) {
      // Integer division truncates toward zero: at zoom 3, distances of 8 and -8 give 2 and -2.
      ddx /= zoom;
      ddy /= zoom;
    } else {
      ddx *= 2 - zoom;
      ddy *= 2 - zoom;
    }
  }
  *dx = int16_t(ddx);
  *dy = int16_t(ddy);
}

void p_penCloneOffset(int32_t zoom) {
  CloneOriginX = PointerX;
  CloneOriginY = PointerY;
  CursorChange(8);
  // The source press must end before the next one is awaited, otherwise the same press could count
  // as both. The origin is stored before this, as PointerX and PointerY are read again for the
  // second position.
  PointerWaitOff();
  PointerWaitOn();
  CursorChange(1);
  p_cloneOffset(PaintMedium, zoom, CloneOriginX, CloneOriginY, PointerX, PointerY, &CloneX, &CloneY);
}

void p_penDragSize(bool rate, void (*mask)()) {
  while (PointerRead()) {
    // Purely vertical movement counts as idle.
    if (!PointerDeltaX) {
      PointerIdle();
      continue;
    }
    RemovePaintCursor();
    // Movement beyond the range is not remembered: with a maximum of 100, 95 plus 10 gives 100,
    // and a following -3 gives 97 at once.
    BrushSizeNumeric.Value =
        std::clamp(BrushSizeNumeric.Value + PointerDeltaX, BrushSizeNumeric.Min, BrushSizeNumeric.Max);
    DrawPaintCursor();
    MenuUpdate(&BrushSizeNumeric, 1);
    if (rate) PaintSetRate(BrushSizeNumeric.Value);
    mask();
  }
}

void PaintCanvasAction() {
  // Combined keys match only if their sum is listed: Ctrl with the size key is 0x4001, which falls
  // through to the ordinary press below.
  switch (KeyboardStatus) {
    case CanvasKeyCtrl:
      ctrlPress();
      return;
    case CanvasKeyRoll:
      rollWithPen();
      return;
    case CanvasKeyRollReset:
      resetRoll();
      return;
    case CanvasKeySize:
      p_penDragSize(true, imageMask);
      return;
    case CanvasKeyPan:
      p_frontbufferActive();
      imageMask();
      p_panCanvas(0, 1);
      return;
    default:
      break;
  }
  // Reached only by presses without a listed key value, so the keyed actions leave the saved mask
  // mode alone.
  SaveBuffersMaskMode = MaskMode;
  if (paintPage())
    paintPagePress();
  else if (graphicsPage())
    graphicsPagePress();
  else if (PaintMenu == 3)
    dragCrop();
}

void PaintCanvasGhost(int32_t) {
  // A brush selection left pending is carried out on the next hover, ahead of any pending
  // preparation.
  if (paintSameBrushPending == 1) {
    PaintSelectBrush();
    paintSameBrushPending = 0;
  }
  PaintPrepareIfPending();
  if (!GraphicsRGB) Window_winset(PaintGID, 0, 0);
  imageMask();
  KeyboardCheckStatus();
  // Each case ends in break rather than return, so that the window switch after the switch is
  // reached.
  switch (KeyboardStatus) {
    case CanvasKeyCtrl:
      RemovePaintCursor();
      CursorChange(PaintMedium == 1 || PaintMedium == 9 ? 8 : 10);
      break;
    case CanvasKeyPan:
      RemovePaintCursor();
      CursorChange(14);
      break;
    case CanvasKeyRoll:
      rollWithPen();
      break;
    case CanvasKeyRollReset:
      resetRoll();
      break;
    default:
      if (graphicsPage()) {
        CursorChange(25);
      } else if (paintPage()) {
        // Indexed directly by canvas mode, hence the unused entry 0; mode 3, for example, shows
        // cursor 29.
        static const int16_t glyphs[6] = {0, 11, 28, 29, 26, 27};
        // Tested before the table, since mode 4 would otherwise get its ordinary cursor. The
        // boundary colour is picked at the hovering position, without a press.
        if (PaintCanvasMode == 4 && PaintBoundaryFill && FillPickBoundary) {
          CursorChange(10);
          PaintPickBoundaryColour(PointerX, PointerY);
        } else if (PaintCanvasMode >= 1 && PaintCanvasMode <= 5) {
          CursorChange(glyphs[PaintCanvasMode]);
        }
      }
      break;
  }
  if (!GraphicsRGB) Window_winset(WindowGID, 0, 0);
}

void PaintMenuGhost(int32_t) {
  PaintSwipeCheck();
  RemovePaintCursor();
  CursorChange(1);
}
