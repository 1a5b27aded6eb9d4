/*
 * Keeps the canvas's zoom code and pan, changes them from menu actions, pen drags and keys held
 * during a stroke, and writes frame buffers to the screen at the resulting view. A view change
 * runs in a fixed order: strokes are saved at the old view, the code or pan changes, the image
 * rectangle is recomputed, the pan is clamped, and the canvas is redrawn. Codes of 1 and above
 * magnify and use the pan, while lower codes show the whole frame reduced. The write routine
 * chooses between a zoom path and a direct tile path, borrowing the shell's frame-buffer rectangle
 * for full-size writes.
 */
#include "paint/zoom.h"

#include <algorithm>

#include "imgproc/ip_buffer.h"
#include "paint/buffers.h"
#include "paint/canvas.h"
#include "paint/cursor.h"
#include "paint/display.h"
#include "paint/modes.h"
#include "paint/paint.h"
#include "paint/rubber.h"
#include "paint/runs.h"
#include "paint/save_buffers.h"
#include "paint/show.h"
#include "paint/undo.h"
#include "paint/unzoom.h"
#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/menu_draw.h"
#include "shell/menu_window.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "shell/viewer.h"
#include "zevezazave/frameGeometry.h"

NumericRecord PaintZoomNumeric = {{1}, {1}, {30}, 1};
int16_t LastPaintX = 0, LastPaintY = 0;
int32_t saveHomeValid = 0;
int16_t savedHomePanX = 0, savedHomePanY = 0;
int32_t savedHomeZoom = 1;

namespace {

// Devices of the keys the stroke loops watch.
constexpr Device KeyCtrl = 3, KeyCtrlRight = 145, KeyShift = 6, KeyShiftRight = 5,
                 KeyLeft = 73, KeyRight = 80, KeyUp = 81, KeyDown = 74, KeyHome = 162,
                 KeySpace = 83;

// What p_setResetFrameBufferCoord saved.
struct SavedFrameBuffer {
  // There is one slot, so a set must be followed by its reset before the next set; a nested set
  // would overwrite the outer values.
  int16_t x, xx, y, yy, cx, cy;
  uint32_t offset24;
  int32_t zoom, tile;
} saved{};

// Returns a reference, so assignments and increments through it change the record itself.
int32_t& zoomCode() { return PaintZoomNumeric.Value; }

// Pan so that (LastPaintX, LastPaintY) is in the centre of a magnified view.
void recentre() {
  // With an image rectangle 720 wide at zoom 4 the view spans 180 frame pixels; a last point at x
  // 400 gives a pan of 400 - 90 = 310.
  const int32_t z = zoomCode();
  if (z < 1) return;
  TilePanX = int16_t(LastPaintX - (PaintImageBufferWidth / z) / 2);
  TilePanY = int16_t(LastPaintY - (PaintImageBufferHeight / z) / 2);
  // Reading the centre back limits the point to the frame. This happens before the caller clamps
  // the pan, so a point near an edge stays the target of the next zoom even when the view cannot
  // centre on it.
  p_getViewCentre(&LastPaintX, &LastPaintY);
  TileCurrent = 1;
}

// The start of every zoom and pan off the graphics page: the strokes painted on the screen
// since the last read-back go into the memory canvases, which the redisplay shows.
void saveScreen() {
  if (PaintMenu != 1) PaintSaveBuffers();
}

// The end of every zoom and pan: the canvas shown at its new view, the grid and guides over
// it, and off the graphics page the planes the dabs are laid against prepared for that view.
void redisplay() {
  PaintDisplayCanvas();
  PaintRedrawOverlay();
  if (PaintMenu != 1) PaintRefreshView();
  // Forgets the remembered view, so the next PaintZoomHome goes home instead of returning.
  // PaintZoomHome itself has to put the flag back after calling this.
  saveHomeValid = 0;
}

void mainWindowCurrent() {
  if (WindowGID > 0) winset(WindowGID);
}

bool held(Device key) { return getbutton(key) != 0; }

// After a key handled in a stroke loop: wait for it to be let go, the pointer kept current.
void waitRelease(Device key) {
  while (held(key)) PointerRead();
}

}  // namespace

void p_getViewCentre(int16_t* x, int16_t* y) {
  // Codes of 0 and below are treated as 1 here, which also keeps the divisions below from dividing
  // by zero.
  const int32_t z = std::max<int32_t>(zoomCode(), 1);
  const int32_t cx = TilePanX + (PaintImageBufferWidth / z) / 2;
  const int32_t cy = TilePanY + (PaintImageBufferHeight / z) / 2;
  *x = int16_t(std::clamp<int32_t>(cx, 0, FrameWidth));
  *y = int16_t(std::clamp<int32_t>(cy, 0, FrameHeight));
}

void p_clampPan() {
  if (TilePanX < 0) TilePanX = 0;
  if (TilePanY < 0) TilePanY = 0;
  p_setImageBufferCoord();
  const int32_t z = zoomCode();
  if (z >= 1) {
    // The largest pan that still fills the view: a 720-pixel frame and rectangle at zoom 4 give
    // 720 - 180 = 540. The outer max gives 0 when the view is wider than the frame.
    const int32_t maxX = std::max<int32_t>(0, FrameWidth - PaintImageBufferWidth / z);
    const int32_t maxY = std::max<int32_t>(0, FrameHeight - PaintImageBufferHeight / z);
    if (TilePanX > maxX) TilePanX = int16_t(maxX);
    if (TilePanY > maxY) TilePanY = int16_t(maxY);
  }
  if (Tiles == 0 && z == 1) TilePanX = TilePanY = 0;
}

int32_t p_canPan() {
  const int32_t z = zoomCode();
  return z >= 2 || (z >= 1 && Tiles != 0);
}

void PaintZoomIn() {
  if (zoomCode() >= PaintZoomNumeric.Max) return;
  RemovePaintCursor();
  // Must come before the code changes, because the strokes on the screen were painted at the old
  // zoom and are read back at it.
  saveScreen();
  ++zoomCode();
  // The image rectangle depends on the zoom code, so it is refreshed before recentre and
  // p_clampPan use its width and height.
  p_setImageBufferCoord();
  recentre();
  p_clampPan();
  redisplay();
  DrawPaintCursor();
}

void PaintZoomOut() {
  // From code 1 the graphics page steps on into the reduced views, while elsewhere the step is a
  // temporary look that ends with the code at 1 again.
  if (zoomCode() <= PaintZoomMinimum) return;
  RemovePaintCursor();
  saveScreen();
  if (zoomCode() == 1) {
    PaintGraphicsFrameMask();
    if (PaintMenu == 1) {
      TileCurrent = 2;
      TilePanX = TilePanY = 0;
      saveHomeValid = 0;
    } else {
      // A look at the whole frame for as long as the pen or the down arrow is held; the
      // next redisplay brings the canvas back. The wait reads no queue, and a replay script
      // moves on only while the program waits for input: each pass lets it go on.
      const int32_t oldTile = TileCurrent;
      zoomCode() = 0;
      TileCurrent = 2;
      MenuDisplay();
      // Tile, code and rectangle are put back before the wait, so the program's state is already
      // that of the full-size view while the reduced frame is still on the screen.
      TileCurrent = oldTile;
      zoomCode() = 1;
      p_setImageBufferCoord();
      while (PointerRead() || held(KeyDown)) PointerIdle();
      DrawPaintCursor();
      return;
    }
  }
  --zoomCode();
  p_setImageBufferCoord();
  // Does nothing when the step led to a code below 1, so the zero pan and tile 2 set above stay in
  // force.
  recentre();
  p_clampPan();
  redisplay();
  DrawPaintCursor();
}

void PaintZoomHome() {
  RemovePaintCursor();
  saveScreen();
  // Works as a toggle: from code 4 with pan (310, 200) the first call stores that view and shows
  // code 1, and a second call restores it if no other zoom or pan came between.
  if (saveHomeValid == 1) {
    zoomCode() = savedHomeZoom;
    p_setImageBufferCoord();
    if (zoomCode() >= 1) {
      TilePanX = savedHomePanX;
      TilePanY = savedHomePanY;
    } else {
      TilePanX = TilePanY = 0;
    }
    saveHomeValid = 0;
  } else {
    saveHomeValid = 1;
    savedHomePanX = TilePanX;
    savedHomePanY = TilePanY;
    savedHomeZoom = zoomCode();
    zoomCode() = 1;
    p_setImageBufferCoord();
    // Centres the view: a frame 2000 wide in a rectangle 1000 wide gives a pan of 1000 - 500 =
    // 500. The clamp below turns it back to 0 when the frame has no tiles.
    TilePanX = PaintImageBufferWidth < FrameWidth
                   ? int16_t(FrameWidth / 2 - PaintImageBufferWidth / 2) : int16_t(0);
    TilePanY = PaintImageBufferHeight < FrameHeight
                   ? int16_t(FrameHeight / 2 - PaintImageBufferHeight / 2) : int16_t(0);
  }
  TileCurrent = zoomCode() >= 1 ? 1 : 2;
  p_clampPan();
  // Taken after the clamp, so the next zoom centres on the view really shown.
  if (zoomCode() >= 1) p_getViewCentre(&LastPaintX, &LastPaintY);
  // The redisplay must not clear the flag just set.
  const int32_t valid = saveHomeValid;
  redisplay();
  saveHomeValid = valid;
  DrawPaintCursor();
}

void PaintPan() {
  saveScreen();
  // Each pass is one press and drag. The loop ends when the pen is outside the image rectangle or
  // the view cannot be panned.
  while (p_panCanvas(1, 0) == 1) {
  }
}

int32_t p_panCanvas(int32_t waitPress, int32_t redrawMenus) {
  if (!p_canPan()) return 0;
  RemovePaintCursor();
  const int32_t cursorEnabled = p_getCursorEnable();
  p_setCursorEnable(0);
  saveScreen();
  PaintGraphicsFrameMask();
  p_backbufferActive();
  readsource(SRC_AUTO);
  // Masks off the top byte, so the frames drawn during the pan leave the alpha on the screen
  // unwritten. The full mask is restored before the final redisplay.
  wmpack(0x00FFFFFF);
  // What is panned: the destination, or with the mask being drawn its tinted view.
  const uint8_t* shown = PaintDestination;
  if (MaskMode == 1 && !GraphicsRGB && PaintMenu == 1) shown = PaintDestMaskBuffer;
  if (waitPress == 1) PointerWaitOn();
  int32_t result = 1;
  while (PointerRead()) {
    if (PointerX < PaintImageBufferX || PointerX >= PaintImageBufferXX ||
        PointerY < PaintImageBufferY || PointerY >= PaintImageBufferYY) {
      result = 0;
      break;
    }
    if (PointerDeltaX != 0 || PointerDeltaY != 0) {
      // Subtracting makes the picture follow the pen: a pan of 100 and a delta of +5 give 95,
      // which shifts the picture to the right.
      TilePanX = int16_t(TilePanX - PointerDeltaX);
      TilePanY = int16_t(TilePanY - PointerDeltaY);
      p_clampPan();
      // Direct 0 selects the path that honours the current zoom and pan. Canvas and overlay are
      // both drawn in the back buffer before the swap, so no half-drawn view appears.
      PaintDisplayBuffer(shown, TileCurrent, 32, 0, 1);
      PaintRedrawOverlay();
      swapbuffers();
    }
  }
  // Waits for the space bar to be let go after a normal release, or the stroke loop's next poll
  // would start another pan.
  while (result == 1 && held(KeySpace)) {
    if (PointerRead()) continue;
  }
  wmpack(0xFFFFFFFF);
  p_frontbufferActive();
  if (zoomCode() >= 1) {
    p_setImageBufferCoord();
    p_getViewCentre(&LastPaintX, &LastPaintY);
  }
  redisplay();
  if (redrawMenus == 1) MenuDisplay();
  p_setCursorEnable(cursorEnabled);
  DrawPaintCursor();
  return result;
}

int32_t p_zoomPanWhileCreating() {
  const bool ctrl = held(KeyCtrl) || held(KeyCtrlRight);
  const bool shift = held(KeyShift) || held(KeyShiftRight);
  const bool pan = p_canPan() != 0;
  Device key = 0;
  // Tested before control alone, since otherwise control, shift and an arrow would be taken for a
  // zoom key.
  if (ctrl && shift) {
    if (!pan) return 0;
    // When several arrows are held, the first in this list wins and the others are ignored.
    for (Device arrow : {KeyLeft, KeyRight, KeyUp, KeyDown})
      if (held(arrow)) {
        key = arrow;
        break;
      }
    if (!key) return 0;
    if (key == KeyLeft) TilePanX = int16_t(TilePanX - 4);
    if (key == KeyRight) TilePanX = int16_t(TilePanX + 4);
    // The pan counts rows from the bottom of the frame, so moving up adds to it.
    if (key == KeyUp) TilePanY = int16_t(TilePanY + 1);
    if (key == KeyDown) TilePanY = int16_t(TilePanY - 1);
    p_clampPan();
    // The next zoom centres on the panned view, as after a pan key at other times.
    if (PaintZoomNumeric.Value > 0) {
      p_setImageBufferCoord();
      p_getViewCentre(&LastPaintX, &LastPaintY);
    }
    redisplay();
  } else if (ctrl) {
    if (held(KeyUp)) {
      key = KeyUp;
      PaintZoomIn();
    } else if (pan && held(KeyDown)) {
      // Zooming out needs a view that can be panned, so on an untiled frame at code 1 this key is
      // not handled.
      key = KeyDown;
      PaintZoomOut();
    } else if (held(KeyHome)) {
      key = KeyHome;
      PaintZoomHome();
    } else {
      return 0;
    }
    MenuDisplay();
  } else {
    if (!pan || !held(KeySpace)) return 0;
    p_panCanvas(0, 1);
    // The redisplay can leave the main window current; the stroke continues in the paint window,
    // so that one is selected again.
    if (!GraphicsRGB && PaintGID != -1) winset(PaintGID);
    return 1;
  }
  // Without this wait one key press would be handled again at each poll of the stroke loop.
  waitRelease(key);
  return 1;
}

void PaintCanvasPick() {
  if (PaintMenu == 1 && PaintWideScreen == 1)
    rectf(PaintFrameBufferX, PaintFrameBufferY, PaintFrameBufferXX, PaintFrameBufferYY);
  else
    rectf(PaintImageBufferX, PaintImageBufferY, PaintImageBufferXX, PaintImageBufferYY);
}

void p_setResetFrameBufferCoord(int32_t set, int32_t setTile, int32_t tile, int32_t setZoom,
                                int32_t zoom) {
  if (set == 1) {
    // Code and tile are changed before the rectangle is recomputed from them. They are saved only
    // under their flags, so the reset must be called with the same flags as the set.
    if (setZoom == 1) {
      saved.zoom = zoomCode();
      zoomCode() = zoom;
    }
    if (setTile == 1) {
      saved.tile = TileCurrent;
      TileCurrent = tile;
    }
    p_setImageBufferCoord();
    saved.x = FrameBufferX;
    saved.xx = FrameBufferXX;
    saved.y = FrameBufferY;
    saved.yy = FrameBufferYY;
    saved.cx = FrameBufferCX;
    saved.cy = FrameBufferCY;
    saved.offset24 = TileOffset_24_15;
    FrameBufferX = PaintImageBufferX;
    FrameBufferXX = PaintImageBufferXX;
    FrameBufferY = PaintImageBufferY;
    FrameBufferYY = PaintImageBufferYY;
    if (TileCurrent == 1) {
      FrameBufferCX = int16_t((PaintImageBufferX + PaintImageBufferXX) / 2);
      FrameBufferCY = int16_t((PaintImageBufferY + PaintImageBufferYY) / 2);
      // The offset in 32-bit words of the centre row in packed 24-bit data: width 720 and 243 rows
      // give 720 * 243 * 3 / 4 = 131220. The 64-bit product cannot overflow before the division.
      TileOffset_24_15 =
          uint32_t((int64_t(FrameWidth) * (FrameBufferCY - FrameBufferY) * 3) / 4);
    }
    return;
  }
  FrameBufferX = saved.x;
  FrameBufferXX = saved.xx;
  FrameBufferY = saved.y;
  FrameBufferYY = saved.yy;
  FrameBufferCX = saved.cx;
  FrameBufferCY = saved.cy;
  TileOffset_24_15 = saved.offset24;
  if (setZoom == 1) zoomCode() = saved.zoom;
  if (setTile == 1) TileCurrent = saved.tile;
  p_setImageBufferCoord();
}

void p_clearCanvasBorder() {
  Screencoord l, r, b, t;
  getscrmask(&l, &r, &b, &t);
  scrmask(PaintFrameBufferX, PaintFrameBufferXX, PaintFrameBufferY, PaintFrameBufferYY);
  int16_t x0, x1, y0, y1;
  p_getImageCoord(&x0, &x1, &y0, &y1);
  cpack(ViewingGetBackColor());
  // The side strips run the full height and the lower and upper ones span just x0 to x1, so
  // corners are filled once. With a canvas of 0 to 719 and an image of 180 to 539, the sides are 0
  // to 179 and 540 to 719.
  if (x0 > PaintFrameBufferX) rectfs(PaintFrameBufferX, PaintFrameBufferY, x0 - 1, PaintFrameBufferYY);
  if (x1 < PaintFrameBufferXX) rectfs(x1 + 1, PaintFrameBufferY, PaintFrameBufferXX, PaintFrameBufferYY);
  if (y0 > PaintFrameBufferY) rectfs(x0, PaintFrameBufferY, x1, y0 - 1);
  if (y1 < PaintFrameBufferYY) rectfs(x0, y1 + 1, x1, PaintFrameBufferYY);
  scrmask(l, r, b, t);
}

void PaintDisplayBuffer(const void* buffer, int32_t tile, int32_t bits, int32_t direct,
                        int32_t resetZoom) {
  p_displayBuffer(buffer, tile, bits, 0, 0, direct, resetZoom);
}

void PaintDisplayBufferAt(const void* buffer, int32_t tile, int32_t bits, int32_t x, int32_t y) {
  p_displayBuffer(buffer, tile, bits, x, y, 1, 1);
}

void p_displayBuffer(const void* buffer, int32_t tile, int32_t bits, int32_t x, int32_t y,
                     int32_t direct, int32_t resetZoom) {
  if (!buffer || (bits != 24 && bits != 32)) return;
  if (!GraphicsRGB) {
    // -1 means the RGB window has not been opened yet; the first write opens it and later ones
    // reuse it.
    if (PaintGID == -1)
      Window_openRGB(PaintFrameBufferX, PaintFrameBufferXX, PaintFrameBufferY, PaintFrameBufferYY,
                     ViewingGetBackColor(), &PaintGID, 0);
    if (direct == 0) winset(PaintGID);
  }
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  // Tile 2 takes this path even for a direct write.
  if (direct == 0 || tile == 2) {
    if (PaintWideScreen || TileCurrent == 2) p_clearCanvasBorder();
    PaintGraphicsFrameMask();
    const int32_t z = zoomCode();
    if (z <= 0) {
      // The whole frame through the pixel zoom: screen pixel k shows frame pixel k / f.
      const float f = p_getZfactor(z);
      const int32_t dx = bits == 24 ? int32_t(float(x) * f) : x;
      const int32_t dy = bits == 24 ? int32_t(float(y) * f) : y;
      rectzoom(f, f);
      pixmode(PM_SIZE, bits);
      // The corners are given in unzoomed source pixels, and rectzoom scales what reaches the
      // screen. Zoom and pixel modes persist in the graphics library, so they are reset after the
      // write.
      lrectwrite(Screencoord(PaintImageBufferX + dx), Screencoord(PaintImageBufferY + dy),
                 Screencoord(PaintImageBufferX + dx + FrameWidth - 1),
                 Screencoord(PaintImageBufferY + dy + FrameHeight - 1),
                 reinterpret_cast<const uint32_t*>(bytes));
      pixmode(PM_SIZE, 32);
      rectzoom(1, 1);
    } else if (z == 1) {
      p_setResetFrameBufferCoord(1, 0, TileCurrent, 0, 1);
      lrectwriteBufferAt(buffer, int16_t(TileCurrent), int16_t(bits), int16_t(x), int16_t(y));
      p_setResetFrameBufferCoord(0, 0, TileCurrent, 0, 1);
    } else if (TilePanX >= 0 && TilePanY >= 0 && TilePanX < FrameWidth && TilePanY < FrameHeight) {
      // One pixel beyond the view in each direction is written (the screen mask cuts it),
      // but never beyond the frame's last column and row.
      int32_t columns = PaintImageBufferWidth / z + 1, rows = PaintImageBufferHeight / z + 1;
      if (!GraphicsRGB && bits == 32) --columns, --rows;
      // At pan 540 in a 720-pixel frame at zoom 4, the 181 columns asked for are cut to the 180
      // that exist.
      columns = std::min<int32_t>(columns, FrameWidth - TilePanX);
      rows = std::min<int32_t>(rows, FrameHeight - TilePanY);
      size_t start, strideWords;
      int32_t offsetBits = 0;
      if (bits == 32) {
        start = (size_t(FrameWidth) * size_t(TilePanY) + size_t(TilePanX)) * 4;
        strideWords = size_t(FrameWidth);
      } else {
        const size_t row = px::rowBytes(size_t(FrameWidth), 24);
        const size_t byte = size_t(TilePanY) * row + size_t(TilePanX) * 3;
        // The write starts at a 32-bit word, so the rest of the byte position goes into the bit
        // offset: column 5 of row 0 is byte 15, giving start 12 and an offset of 24 bits.
        start = byte / 4 * 4;
        offsetBits = int32_t(byte % 4) * 8;
        strideWords = row / 4;
      }
      rectzoom(float(z), float(z));
      pixmode(PM_SIZE, bits);
      pixmode(PM_STRIDE, int32_t(strideWords));
      pixmode(PM_OFFSET, offsetBits);
      if (columns > 0 && rows > 0)
        lrectwrite(Screencoord(PaintImageBufferX + x), Screencoord(PaintImageBufferY + y),
                   Screencoord(PaintImageBufferX + x + columns - 1),
                   Screencoord(PaintImageBufferY + y + rows - 1),
                   reinterpret_cast<const uint32_t*>(bytes + start));
      pixmode(PM_STRIDE, 0);
      pixmode(PM_OFFSET, 0);
      pixmode(PM_SIZE, 32);
      rectzoom(1, 1);
    }
  } else {
    // Switches to the requested tile, and to zoom 1 when resetZoom is 1, for this write; the
    // matching call below passes the same flags to undo it.
    p_setResetFrameBufferCoord(1, 1, tile, resetZoom, 1);
    if (PaintWideScreen || TileCurrent == 2) p_clearCanvasBorder();
    lrectwriteBufferAt(buffer, int16_t(tile), int16_t(bits), int16_t(x), int16_t(y));
    p_setResetFrameBufferCoord(0, 1, tile, resetZoom, 1);
    PaintGraphicsFrameMask();
  }
  // Direct writes did not select the paint window, so they leave the current window as the caller
  // had it.
  if (direct == 0) mainWindowCurrent();
}
