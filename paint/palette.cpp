/*
 * Draws and handles the paint menu's palette area, colour boxes and colour ramp, picks colours
 * from the screen, and wipes the canvas or the mask with one colour. The display functions record
 * the rectangles that the pointer functions later test against. PaintColor is shared by nearly
 * everything here: after it changes, PaintColorYuv must be recomputed and then either the selected
 * strokes or the prepared canvas buffers brought up to date. PaintMenu chooses between those two,
 * and GraphicsRGB between drawing straight on the screen and going through sub-windows. The wipe
 * borrows global paint settings for its own run and puts them back before the page is shown again.
 */
#include "paint/palette.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "imgproc/colorspace.h"
#include "imgproc/ip_buffer.h"
#include "paint/area_loop.h"
#include "paint/brushedit.h"
#include "paint/brushes.h"
#include "paint/buffers.h"
#include "paint/canvas.h"
#include "paint/canvas_dispatch.h"
#include "paint/controls.h"
#include "paint/cursor.h"
#include "paint/display.h"
#include "paint/entry.h"
#include "paint/geometry_commands.h"
#include "paint/geometry_mode.h"
#include "paint/modes.h"
#include "paint/paint.h"
#include "paint/parked.h"
#include "paint/runs.h"
#include "paint/save_buffers.h"
#include "paint/show.h"
#include "paint/stamp.h"
#include "paint/stroke_update.h"
#include "paint/unzoom.h"
#include "paint/zoom.h"
#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "platform/process/process.h"
#include "shell/graphics.h"
#include "shell/menu.h"
#include "shell/menu_draw.h"
#include "shell/cursor.h"
#include "shell/keyboard.h"
#include "shell/menu_window.h"
#include "shell/numeric.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"

uint32_t PaintColor = 0x00FFFFFF;
uint8_t* Palette = nullptr;
int32_t PaletteModified = 0;
int16_t PaletteLeft = 0, PaletteRight = 0, PaletteBottom = 0, PaletteTop = 0;


// The products are taken in 64 bits so that large frames do not overflow. With 720 x 486 pixels of
// 4 bytes, tile 6 starts at (243 * 720 + 360) * 4 = 701280. Tile 3, the bottom left quadrant,
// starts at byte 0 and so falls under the default.
int64_t PaintTileOrigin(int32_t tile, int32_t width, int32_t height, int32_t bytesPerPixel) {
  const int64_t w = width, h = height, b = bytesPerPixel;
  switch (tile) {
    case 1: return (int64_t(TilePanY) * w + TilePanX) * b;
    case 4: return (w / 2) * b;
    case 5: return (h / 2) * w * b;
    case 6: return ((h / 2) * w + w / 2) * b;
    default: return 0;
  }
}

uint32_t WipeColor = 0x00FFFFFF, OldPaintColor = 0x00FFFFFF, PaintColorYuv = 0xFF00;
int16_t PaintColorLeft = 0, PaintColorRight = 0, PaintColorBottom = 0, PaintColorTop = 0;
int32_t PaletteType = 0;
int32_t PaletteGraduatedBoxItem = 0;
int32_t SwipeY = 0, Swipe3Y = 1, WipeMedium = 0;
long (*PaletteNap)(long ticks) = sginap;

namespace {
// The wait between a press and the look at the pen that tells a click from a held press. A
// replayed pen's input comes in as a polling loop takes it: the press is read, then its next
// change (the release or a move) arrives.
void paletteWait() {
  PaletteNap(20);
  for (int pass = 0; pass < 2; ++pass) {
    PointerRead();
    PointerIdle();
  }
}
}  // namespace

namespace {

// Palette word n as a packed colour, alpha forced to 255.
uint32_t paletteWord(int32_t n) {
  // A missing palette or a number outside 0 to 255 reads as opaque black, so the display functions
  // can draw without checking first.
  if (!Palette || n < 0 || n >= PaletteColourWords) return 0xFF000000;
  return px::load32(Palette + size_t(n) * 4) | 0xFF000000;
}

// Rows of the palette image that the palette data holds for a rectangle `width` wide.
int32_t paletteRows(int32_t width, int32_t height) {
  // Rows are padded to 4 bytes: a width of 101 takes 303 bytes, padded to 304. The image has
  // 262144 - 1024 = 261120 bytes, so at most 858 such rows fit, however tall the rectangle is.
  // Reading and writing both go through this limit, which keeps them inside the palette data.
  const size_t row = px::rowBytes(size_t(std::max(width, 0)), 24);
  if (row == 0) return 0;
  const size_t room = size_t(PaletteDataBytes - PaletteColourWords * 4);
  return int32_t(std::min<size_t>(size_t(std::max(height, 0)), room / row));
}

// The pointer position the swipe detector saw last.
int16_t swipeX = 0, swipeY = 0;

uint8_t* paletteImage() { return Palette + PaletteColourWords * 4; }

void closePaletteWindow() {
  if (GraphicsRGB || PaletteType != 1) return;
  Window_close(PaletteLeft, PaletteRight, PaletteBottom, PaletteTop, nullptr, 0, &PaintPaletteGID);
}

}  // namespace

// The rectangle is recorded before the palette is checked, because picking, masking and the swipe
// detector use it too. In RGB the image goes straight to the screen; otherwise it goes to the
// palette sub-window, which is opened here when it is not there yet.
void PaletteDisplay() {
  PaletteLeft = ButtonCanvasLeft;
  PaletteRight = ButtonCanvasRight;
  PaletteBottom = ButtonCanvasBottom;
  PaletteTop = ButtonCanvasTop;
  wmpack(0xFFFFFFFF);
  if (!Palette) return;
  const int32_t w = PaletteRight - PaletteLeft + 1;
  const int32_t rows = paletteRows(w, PaletteTop - PaletteBottom + 1);
  if (rows <= 0) return;
  const uint8_t* image = Palette + PaletteColourWords * 4;
  if (GraphicsRGB) {
    pixmode(PM_SIZE, 24);
    lrectwrite(PaletteLeft, PaletteBottom, PaletteRight, Screencoord(PaletteBottom + rows - 1),
               reinterpret_cast<const uint32_t*>(image));
    pixmode(PM_SIZE, 32);
    // The 24-bit pixels carry no alpha, so a second pass with the write mask open for alpha alone
    // sets it to 255 over the whole area and leaves the colours as they are.
    wmpack(0xFF000000);
    cpack(0xFFFFFFFF);
    rectfs(PaletteLeft, PaletteBottom, PaletteRight, PaletteTop);
    wmpack(0xFFFFFFFF);
    return;
  }
  if (PaintBrushEditGID != -1)
    Window_close(BrushEditType.left, BrushEditType.right, BrushEditType.bottom, BrushEditType.top,
                 nullptr, 0, &PaintBrushEditGID);
  if (PaintPaletteGID == -1)
    Window_openRGB(PaletteLeft, PaletteRight, PaletteBottom, PaletteTop, 0, &PaintPaletteGID, 0);
  // Drawing now uses the sub-window's own coordinates, which is why the write below starts at (0,
  // 0). The main window is selected again at the end, since later drawing expects it.
  winset(PaintPaletteGID);
  // Expanded into 32-bit pixels: blue, green and red into bytes 1, 2 and 3.
  std::vector<uint8_t> pixels(size_t(w) * size_t(rows) * 4, 0);
  // The source rows are padded and the expanded rows are not, so the two need separate strides.
  const size_t row = px::rowBytes(size_t(w), 24);
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < w; ++c)
      px::store32(&pixels[(size_t(r) * size_t(w) + size_t(c)) * 4],
                  px::load24(image + size_t(r) * row + size_t(c) * 3));
  lrectwrite(0, 0, Screencoord(w - 1), Screencoord(rows - 1),
             reinterpret_cast<const uint32_t*>(pixels.data()));
  if (WindowGID > 0) winset(WindowGID);
}

void PaletteTypeAction() { closePaletteWindow(); }
void BrushEditTypeAction() { closePaletteWindow(); }

void PaintColorDisplay() { MenuDrawColor(); }

void PaletteBoxDisplay() {
  // An item of its own number (a menu line's value) names its box; else the row's value.
  const int32_t n = MenuItem && MenuItem->Function == MenuFunction ? MenuChoiceValue(MenuItem)
                    : MenuFunction                                  ? MenuFunction->Value
                                                                    : 0;
  cpack(paletteWord(n));
  rectfs(ButtonCanvasLeft, ButtonCanvasBottom, ButtonCanvasRight, ButtonCanvasTop);
}

// Besides drawing, this records the ramp's rectangle, whose right edge bounds the swipe detector.
void PaletteGraduatedBoxDisplay() {
  PaintColorLeft = ButtonCanvasLeft;
  PaintColorRight = ButtonCanvasRight;
  PaintColorBottom = ButtonCanvasBottom;
  PaintColorTop = ButtonCanvasTop;
  if (WindowGID > 0 && !GraphicsRGB) winset(WindowGID);
  const uint32_t bottom = paletteWord(1), top = paletteWord(0);
  // The recorded rectangle includes its last pixel while polygon corners lie on pixel edges, hence
  // the added 1: a box from 10 to 19 is drawn from 10 to 20 and covers ten pixels.
  const int32_t l = PaintColorLeft, r = PaintColorRight + 1, b = PaintColorBottom,
                t = PaintColorTop + 1;
  const int32_t corners[4][2] = {{l, b}, {r, b}, {r, t}, {l, t}};
  shademodel(GOURAUD);
  bgnpolygon();
  for (int i = 0; i < 4; ++i) {
    // Corners 0 and 1 are the bottom edge and 2 and 3 the top, so Gouraud shading blends from
    // bottom to top.
    cpack(i < 2 ? bottom : top);
    v2i(corners[i]);
  }
  endpolygon();
}

void WipeColorAction() {
  // The picked colour has to be saved before the next line overwrites it. With red picked over an
  // earlier blue, the wipe colour becomes red and the paint colour is blue again.
  WipeColor = PaintColor;
  PaintColor = OldPaintColor;
  PaintColorYuv = RgbToYuvPack(OldPaintColor);
  if (PaintMenu == 0) PaintPrepareOrDefer();
}

namespace {

// All four edges belong to the rectangle, matching the inclusive screen rectangles kept for the
// menu items.
bool inRect(int16_t x, int16_t y, int16_t l, int16_t r, int16_t b, int16_t t) {
  return x >= l && x <= r && y >= b && y <= t;
}

void paletteMask() { scrmask(PaletteLeft, PaletteRight, PaletteBottom, PaletteTop); }

// The strokes shown again on the graphics page after a change of the whole canvas.
void redisplay() {
  if (PaintMenu == 1)
    p_displayGeometry(p_geometryRegenMode(), 1, 1, 1);
  else
    PaintPrepareNow();
}

// The palette area on the screen back into the palette image.
void readPaletteArea() {
  const int32_t w = PaletteRight - PaletteLeft + 1;
  const int32_t rows = paletteRows(w, PaletteTop - PaletteBottom + 1);
  if (!Palette || rows <= 0) return;
  uint8_t* image = paletteImage();
  if (GraphicsRGB) {
    readsource(SRC_FRONT);
    pixmode(PM_SIZE, 24);
    lrectread(PaletteLeft, PaletteBottom, PaletteRight, Screencoord(PaletteBottom + rows - 1),
              reinterpret_cast<uint32_t*>(image));
    pixmode(PM_SIZE, 32);
    return;
  }
  // With no palette sub-window open there is nothing to read, and the stored image stays as it
  // was.
  if (PaintPaletteGID == -1) return;
  winset(PaintPaletteGID);
  readsource(SRC_FRONT);
  std::vector<uint8_t> pixels(size_t(w) * size_t(rows) * 4, 0);
  lrectread(0, 0, Screencoord(w - 1), Screencoord(rows - 1), reinterpret_cast<uint32_t*>(pixels.data()));
  const size_t row = px::rowBytes(size_t(w), 24);
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < w; ++c)
      px::store24(image + size_t(r) * row + size_t(c) * 3,
                  px::load32(&pixels[(size_t(r) * size_t(w) + size_t(c)) * 4]));
  if (WindowGID > 0) winset(WindowGID);
}

// Painting happens on the screen first, and the palette image is then taken from the screen. The
// paint cursor must therefore be gone before the read, or it would become part of the stored
// image; the menu cursor returns only afterwards.
void paintInPalette() {
  CursorOff();
  RemovePaintCursor();
  if (PaintMenu == 0) {
    PaintAreaNow(PaletteLeft, PaletteRight, PaletteBottom, PaletteTop);
  } else if (PaintMenu == 1) {
    // Geometry type 6 pastes into the area; the other types on the graphics page paint with the
    // brush as the paint page does.
    if (paintGeometryType == 6) {
      if (GraphicsRGB)
        p_graphicsPasteInArea(PaletteLeft, PaletteRight, PaletteBottom, PaletteTop);
      else
        p_paintPasteInArea(PaletteLeft, PaletteRight, PaletteBottom, PaletteTop);
    } else {
      PaintAreaNow(PaletteLeft, PaletteRight, PaletteBottom, PaletteTop);
    }
  }
  RemovePaintCursor();
  readPaletteArea();
  wmpack(0xFFFFFFFF);
  blendfunction(BF_ONE, BF_ZERO);
  CursorOn();
  PaletteModified = 1;
}

void copyFrame(uint8_t* to, const uint8_t* from) {
  // Identical pointers are skipped because memcpy does not allow overlapping buffers. The size
  // goes through uint32_t so that a value above the signed 32-bit range is not sign-extended into
  // a huge count.
  if (to && from && to != from) std::memcpy(to, from, size_t(uint32_t(FrameBufferSize)));
}

// The tiles a tiled RGB canvas is worked in, one quarter at a time.
bool rgbTiled() { return Tiles != 0 && GraphicsRGB; }

// Saves the canvas for undo, prepares the paint planes with WipeColor standing in for PaintColor,
// and makes the prepared result the new canvas. PaintColor has to hold the wipe colour for as long
// as PaintPrepareNow runs and is put back at the end.
void wipeDestination() {
  // In mask mode 2 the mask source is brought up to the present canvas before anything is prepared
  // from it.
  if (MaskMode == 2) copyFrame(PaintMaskSource, PaintDestination);
  const uint32_t colour = PaintColor;
  PaintColor = WipeColor;
  copyFrame(PaintUndoSave, PaintDestination);
  if (rgbTiled()) {
    const int32_t kept = TileCurrent;
    // Tiles 3 to 6 are the four quadrants, so one pass over them covers the frame. Each is
    // prepared, drawn into the back buffer and read from there into the canvas before the next one
    // reuses the planes.
    for (int32_t tile = 3; tile <= 6; ++tile) {
      TileCurrent = tile;
      PaintPrepareNow();
      p_backbufferActive();
      wmpack(0x00FFFFFF);
      blendfunction(BF_ONE, BF_ZERO);
      PaintDisplayBuffer(PaintZBuffer, tile, 32, 1, 1);
      PaintReadBuffer(PaintDestination, tile, 32, SRC_BACK, 1, 1);
    }
    TileCurrent = kept;
    wmpack(0xFFFFFFFF);
  } else {
    const int32_t tiles = Tiles;
    // With tiling switched off the planes are prepared for the frame as a whole, and a single copy
    // finishes the job. The flag is restored at once, before other code can see it.
    Tiles = 0;
    PaintPrepareNow();
    Tiles = tiles;
    copyFrame(PaintDestination, PaintZBuffer);
  }
  // The mask source follows the wiped canvas, so later masked painting starts from the new
  // picture.
  copyFrame(PaintMaskSource, PaintDestination);
  PaintColor = colour;
  CanvasModified = 1;
}

// The prepared back canvas's green byte (the mask value laid) into the mask.
void wipeMaskTile(int32_t tile) {
  PaintPrepareNow();
  if (GraphicsRGB) {
    p_backbufferActive();
    wmpack(0x000000FF);
    blendfunction(BF_ONE, BF_ZERO);
    // The shift moves green, bits 8 to 15, down into red, bits 0 to 7, the only bits the write
    // mask lets through: 0x00008000 arrives as 0x00000080. It must be set back to 0 before the
    // mask is read.
    pixmode(PM_SHIFT, -8);
    PaintDisplayBuffer(PaintBackBuffer, tile, 32, 1, 1);
    pixmode(PM_SHIFT, 0);
    wmpack(0xFFFFFFFF);
    PaintReadBuffer(PaintMask, tile, 32, SRC_BACK, 1, 1);
    return;
  }
  const size_t n = size_t(std::max(FramePixelSize, 0));
  // Pixels lie in memory as A, B, G, R, so byte 2 is green and byte 3 is red. The copy is made in
  // place, which changes the prepared back canvas as well.
  for (size_t i = 0; i < n; ++i) PaintBackBuffer[i * 4 + 3] = PaintBackBuffer[i * 4 + 2];
  copyFrame(PaintMask, PaintBackBuffer);
}

// Only the YUV colour is exchanged here, as the mask value comes from it; PaintColor keeps its
// value and is used to recompute the YUV colour afterwards. The old mask is saved for undo before
// the first tile is written.
void wipeMask() {
  copyFrame(PaintMaskSource, PaintDestination);
  PaintColorYuv = RgbToYuvPack(WipeColor);
  copyFrame(PaintUndoMaskSave, PaintMask);
  if (rgbTiled()) {
    const int32_t kept = TileCurrent;
    for (int32_t tile = 3; tile <= 6; ++tile) {
      TileCurrent = tile;
      wipeMaskTile(tile);
    }
    TileCurrent = kept;
  } else {
    const int32_t tiles = Tiles;
    Tiles = 0;
    wipeMaskTile(TileCurrent & 0xFFFF);
    Tiles = tiles;
  }
  PaintColorYuv = RgbToYuvPack(PaintColor);
  // The copy in memory is now the current mask. Without this flag MaskInMemory would read the
  // parked frame over it.
  PaintMaskInMemory = 1;
  MaskModified = 1;
  if (!GraphicsRGB) DisplayDestMaskModified = 1;
}

}  // namespace

void PaintColorChanged() {
  // The YUV copy comes first, so that whatever is updated next finds both forms of the colour in
  // agreement.
  PaintColorYuv = RgbToYuvPack(PaintColor);
  if (PaintMenu == 1)
    p_updateStroke(38, 1, 1, 1);
  else
    PaintColourChanged();
}

void PaintPickScreenColour(int16_t x, int16_t y) {
  // One frame-memory pixel, read as bytes (A, B, G, R) into the packed colour.
  uint8_t pixel[4] = {};
  auto read = [&](int16_t px0, int16_t py0) {
    readsource(SRC_FRONT);
    lrectread(px0, py0, px0, py0, reinterpret_cast<uint32_t*>(pixel));
    PaintColor = px::load32(pixel);
  };
  if (GraphicsRGB) {
    read(x, y);
  } else {
    // Each sub-window has its own coordinates, from its lower left corner.
    int32_t window = -1;
    int16_t ox = 0, oy = 0;
    // The hit test uses the visible image rectangle, but the offset is taken from the frame
    // buffer's origin. For the palette, with its left edge at 400, screen x 412 becomes column 12
    // of the sub-window.
    if (PaintGID != -1 &&
        inRect(x, y, PaintImageBufferX, PaintImageBufferXX, PaintImageBufferY, PaintImageBufferYY)) {
      window = PaintGID, ox = PaintFrameBufferX, oy = PaintFrameBufferY;
    } else if (!BrushMenu && inRect(x, y, PaletteLeft, PaletteRight, PaletteBottom, PaletteTop)) {
      window = PaintPaletteGID, ox = PaletteLeft, oy = PaletteBottom;
    } else if (BrushMenu && inRect(x, y, BrushEditType.left, BrushEditType.right, BrushEditType.bottom,
                                   BrushEditType.top)) {
      window = PaintBrushEditGID, ox = BrushEditType.left, oy = BrushEditType.bottom;
    }
    // A sub-window that is not open leaves the point to the main window.
    if (window != -1) {
      winset(window);
      read(int16_t(x - ox), int16_t(y - oy));
    } else {
      read(x, y);
    }
    if (WindowGID > 0) winset(WindowGID);
  }
  PaintColorYuv = RgbToYuvPack(PaintColor);
  MenuUpdate(&PaintColor, 1);
}

void PaletteGraduatedBoxAction() {
  const int16_t cursor = CursorCurrent;
  // Saved once, before the loop, so that a long drag over many colours still leaves the colour
  // from before the press to go back to.
  OldPaintColor = PaintColor;
  CursorChange(10);
  // The body runs before the pen is tested, so even a short click picks once. Strokes or canvas
  // buffers are updated after the pen lifts, not at every sample.
  do {
    if (PaintMedium == 10) {
      PaintLoadStampImage(PointerX, PointerY);
      MenuUpdate(&PaintStampMediumDummy, 1);
    } else {
      PaintPickScreenColour(PointerX, PointerY);
    }
    PointerIdle();
  } while (PointerRead());
  if (PaintMenu == 1)
    p_updateStroke(38, 1, 1, 1);
  else
    PaintPrepareOrDefer();
  CursorChange(cursor);
}

void PaletteBox() {
  const int32_t n = PickItem ? MenuChoiceValue(PickItem) : 0;
  if (!Palette || n < 0 || n >= PaletteColourWords) return;
  paletteWait();
  if (PointerRead()) {
    // Held on box 5 with paint colour 0x000000FF, this writes 0xFF0000FF at byte 20 of the
    // palette.
    px::store32(Palette + size_t(n) * 4, PaintColor | 0xFF000000u);
    if (PickItem) MenuUpdateItem(PickItem, 1);
    PaletteModified = 1;
    // The ramp is drawn from words 0 and 1, so a change to either one must redraw it too.
    if (n == 0 || n == 1) {
      MenuUpdate(&PaletteGraduatedBoxItem, 1);
      if (PaintMenu == 1) p_updateStroke(n == 0 ? 40 : 39, 1, 1, 1);
    }
    return;
  }
  OldPaintColor = PaintColor;
  PaintColor = px::load32(Palette + size_t(n) * 4);
  MenuUpdate(&PaintColor, 1);
  PaintColorChanged();
}

void PalettePick() {
  // The position is taken before the wait, which reads the pointer again and could move it away
  // from the pixel that was pressed.
  const int16_t x = PointerX, y = PointerY;
  paletteWait();
  paletteMask();
  if (!PointerRead()) {
    // The cursors are taken off the screen first, since the colour is read from the front buffer
    // and would otherwise be the cursor's own.
    CursorOff();
    RemovePaintCursor();
    OldPaintColor = PaintColor;
    PaintPickScreenColour(x, y);
    CursorOn();
    PaintColorChanged();
    return;
  }
  KeyboardCheckStatus();
  if (KeyboardStatus == 1 && (PaintMedium == 1 || PaintMedium == 9)) {
    p_penCloneOffset(1);
    PointerWaitOff();
    return;
  }
  if (KeyboardStatus == 0x4000) {
    p_penDragSize(false, paletteMask);
    return;
  }
  paintInPalette();
}

void PaintSwipeLayout() {
  if (PaintDisplayMenu == 1 && (paintGeometryDrawType == 2 || paintGeometryDrawType == 3) && paintSubMenu == 0) {
    // Steps 1, 2, 3 and back to 1. In colour-index graphics the palette and brush sub-windows are
    // closed for layouts 1 and 3, before the menu is drawn anew.
    Swipe3Y = Swipe3Y % 3 + 1;
    if (!GraphicsRGB && (Swipe3Y == 1 || Swipe3Y == 3)) PaintWindowClosePaletteBrush();
  } else {
    SwipeY = SwipeY ? 0 : 1;
    if (!GraphicsRGB && SwipeY == 1) PaintWindowClosePaletteBrush();
  }
  MenuDisplay();
}

void PaintSwipeCheck() {
  const int16_t x = PointerX, y = PointerY;
  // Fires on the crossing alone: going from y 9 to y 4 changes the layout, while moving on from 4
  // to 3 does not. The pointer has to leave the bottom rows before it can fire again.
  if (y < 6 && swipeY >= 6 && swipeY < GraphicsMaxY && x >= PaletteLeft && x <= PaintColorRight)
    PaintSwipeLayout();
  swipeX = x;
  swipeY = y;
}

void PaletteGhost(int32_t) {
  PaintSwipeCheck();
  paletteMask();
  CursorChange(11);
}

void PaintColorPicked(int32_t reason) {
  if (reason == 0) {
    // Recorded when the picker starts, so that the changes reported later leave the earlier colour
    // in place for WipeColorAction.
    OldPaintColor = PaintColor;
    paletteWait();
    if (PointerRead()) {
      ColorPickerAbort();
      MenuDisplay();
    }
  } else if (reason == 1) {
    PaintColorChanged();
  }
}

// Medium, filter, zoom and mask mode are globals read by the code called below, so they are
// changed for the wipe and restored before the page is shown again; restoring them later would
// show it with the wipe's settings.
void Wipe() {
  const int32_t medium = PaintMedium, filter = PaintFilter;
  // Solid paint also drops the filter. With WipeMedium set, media below 5 and the filter are kept,
  // and a medium of 5 or more becomes 0.
  if (!WipeMedium) {
    PaintMedium = 0;
    PaintFilter = 0;
  } else if (PaintMedium >= 5) {
    PaintMedium = 0;
  }
  PaintSaveBuffers();
  const int32_t zoom = PaintZoomNumeric.Value;
  // At zoom 1 the frame is prepared unmagnified, so the wipe does not depend on the view the user
  // has zoomed to.
  PaintZoomNumeric.Value = 1;
  if (MaskMode == 0 || MaskMode == 2) {
    wipeDestination();
    if (PaintBoth) {
      const int32_t mode = MaskMode;
      // When both are painted, the mask is wiped as though mask mode 1 were chosen, and the user's
      // mode returns straight after.
      MaskMode = 1;
      wipeMask();
      MaskMode = mode;
    }
  } else if (MaskMode == 1) {
    wipeMask();
  }
  PaintZoomNumeric.Value = zoom;
  PaintMedium = medium;
  PaintFilter = filter;
  redisplay();
}
