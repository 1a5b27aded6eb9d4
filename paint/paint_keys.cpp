/*
 * Turns a typed character or a device number into one paint action. Characters go through a single
 * switch; device numbers first go to the pan, zoom, preview or plain handler by the state of Ctrl
 * and Shift. The handlers work on the shared paint, tile and cursor globals and then redraw what
 * changed. Several of them spin until the key state changes, running PaintKeyIdle meanwhile, so
 * the call can last as long as the press. The flipbook borrows the paint buffers and the main
 * window and has to put both back.
 */
#include "paint/paint_keys.h"

#include <cstring>

#include "paint/brushes.h"
#include "paint/buffers.h"
#include "paint/canvas.h"
#include "paint/cursor.h"
#include "paint/entry.h"
#include "paint/frame_load.h"
#include "paint/geometry.h"
#include "paint/geometry_display.h"
#include "paint/geometry_mode.h"
#include "paint/lookup.h"
#include "paint/modes.h"
#include "paint/navigation.h"
#include "paint/canvas_dispatch.h"
#include "paint/paint.h"
#include "paint/palette.h"
#include "paint/parked.h"
#include "paint/result_clips.h"
#include "paint/rubber.h"
#include "paint/runs.h"
#include "paint/save_buffers.h"
#include "paint/show.h"
#include "paint/stroke_list.h"
#include "paint/stroke_transform.h"
#include "paint/undo.h"
#include "paint/zoom.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/menu_draw.h"
#include "shell/menu_window.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"

int32_t PaintFlipType = 0;
void (*PaintKeyIdle)() = PointerIdle;

namespace {

bool held(Device d) { return getbutton(d) != 0; }
bool ctrlHeld() { return held(LEFTCTRLKEY) || held(RIGHTCTRLKEY); }
bool shiftHeld() { return held(LEFTSHIFTKEY) || held(RIGHTSHIFTKEY); }

// The loop ends only when getbutton reports the release, so whatever PaintKeyIdle points at has to
// let that state change.
void waitWhileHeld(Device d) {
  while (held(d)) PaintKeyIdle();
}
// Holds while the keyboard state is exactly `bits`, so that one press acts once.
void waitWhileStatus(int32_t bits) {
  while (KeyboardCheckStatus() == bits) PaintKeyIdle();
}

void redisplayCanvas() {
  if (PaintMenu == 1)
    p_displayGeometry(p_geometryRegenMode(), 1, 1, 1);
  else
    PaintPrepareNow();
}

// Lends the working buffers to p_flipBook, so the masks are written out before it and read back
// after it. With all, the saved picture and saved mask make the same trip and the frames are
// loaded again. The window and viewport are put back before the canvas is redrawn, the cursor
// shape last.
void flipBook(bool all) {
  const int16_t cursor = CursorCurrent;
  CursorChange(0);
  PaintSaveCurrentFrame();
  if (PaintMaskInMemory == 1) WriteMask(PaintMask);
  if (all) {
    if (PaintMaskSaveInMemory == 1) WriteMaskSave(PaintMaskSave);
    if (PaintSaveInMemory == 1) WriteSave(PaintSave);
  }
  if (!GraphicsRGB) {
    // In colour-index graphics the canvas has a sub-window of its own. It is closed so that
    // playing happens in the main window, whose number PaintGID borrows meanwhile, with the
    // viewport opened to the full screen.
    Window_close(PaintFrameBufferX, PaintFrameBufferXX, PaintFrameBufferY, PaintFrameBufferYY, nullptr, 0,
                 &PaintGID);
    PaintGID = WindowGID;
    if (WindowGID > 0) winset(WindowGID);
    pushviewport();
    viewport(0, Screencoord(GraphicsMaxX), 0, Screencoord(GraphicsMaxY));
  } else {
    if (WindowGID > 0) winset(WindowGID);
    pushviewport();
  }
  uint8_t* const buffers[PaintFlipBuffers] = {PaintZBuffer, PaintFilterBuffer, PaintTmp2, PaintBackBuffer, PaintMask,
                                              PaintSave,    PaintMaskSave,     PaintFront, PaintBack};
  p_flipBook(PaintFrameNumeric.Value, all ? 4 : 2, 30, FKEY, MaskColor, PaintClipSelect == 2 || PaintClipSelect == 3,
             PaintFlipType, buffers, PaintDestMaskBuffer, PaintMaskSource);
  // The pop has to match the push made in the main window, so that window is made current first.
  if (WindowGID > 0) winset(WindowGID);
  popviewport();
  if (!GraphicsRGB) {
    // The borrowed number is dropped before Window_openRGB is given PaintGID to fill; -1 marks the
    // sub-window as closed.
    PaintGID = -1;
    Window_openRGB(PaintFrameBufferX, PaintFrameBufferXX, PaintFrameBufferY, PaintFrameBufferYY, 0, &PaintGID, 0);
    if (WindowGID > 0) winset(WindowGID);
  }
  CursorChange(0);
  ReadMask(PaintMask);
  if (all) {
    ReadMaskSave(PaintMaskSave);
    ReadSave(PaintSave);
    PaintLoadFrames();
  } else if (PaintMaskSource && PaintDestination && PaintMaskSource != PaintDestination) {
    // Without a reload of the frames, the mask source is refreshed from the destination. The test
    // above rules out null pointers and copying a buffer onto itself, which memcpy does not allow.
    std::memcpy(PaintMaskSource, PaintDestination, size_t(uint32_t(FrameBufferSize)));
  }
  DisplayDestMaskModified = 1;
  redisplayCanvas();
  MenuDisplay();
  CursorChange(cursor);
}

void characterKey(int16_t code) {
  switch (code) {
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
      // The digit gives the set number, '3' - '0' = 3; the number of the set already in use does
      // nothing.
      if (PaintSet != code - '0') {
        PaintSet = code - '0';
        PaintSetSelect();
        MenuDisplay();
      }
      break;
    case 'z':
    case 'Z':
      PaintUndo();
      MenuDisplay();
      waitWhileHeld(ZKEY);
      break;
    case '`':
      PaintSwipeLayout();
      waitWhileHeld(ACCENTGRAVEKEY);
      break;
    case '\\':
      PaintSwipeLayout();
      waitWhileHeld(BACKSLASHKEY);
      break;
    case 'w':
    case 'W':
      if (!GraphicsRGB) {
        const int16_t cursor = CursorCurrent;
        CursorChange(0);
        PaintDelayPrepare = PaintDelayPrepare ? 0 : 1;
        PaletteNap(20);
        CursorChange(cursor);
      }
      break;
    case 'R':
      if (PaintMenu == 0) {
        RemovePaintCursor();
        CursorChange(27);
      }
      break;
    case 'f':
    case 'F':
      flipBook(code == 'F');
      break;
    default:
      break;
  }
}

// One press moves the view by 4 sideways or by 1 up or down, and p_clampPan runs before anything
// uses the new values. Other keys return before any redraw.
void panKey(int16_t device) {
  switch (device) {
    case LEFTARROWKEY: TilePanX = int16_t(TilePanX - 4); break;
    case RIGHTARROWKEY: TilePanX = int16_t(TilePanX + 4); break;
    case DOWNARROWKEY: TilePanY = int16_t(TilePanY - 1); break;
    case UPARROWKEY: TilePanY = int16_t(TilePanY + 1); break;
    default: return;
  }
  p_clampPan();
  if (PaintZoomNumeric.Value > 0) {
    // While zoomed, the image buffer coordinates and the last paint position are renewed for the
    // moved view before it is drawn.
    p_setImageBufferCoord();
    p_getViewCentre(&LastPaintX, &LastPaintY);
  }
  if (PaintMenu == 1)
    p_displayGeometry(p_geometryRegenMode(), 1, 1, 1);
  else
    PaintPrepareCanvasNow();
  MenuDisplay();
}

void zoomKey(int16_t device) {
  switch (device) {
    case UPARROWKEY: PaintZoomIn(); break;
    case DOWNARROWKEY: PaintZoomOut(); break;
    case HOMEKEY: PaintZoomHome(); break;
    default: return;
  }
  MenuDisplay();
}

void previewKey(int16_t device) {
  switch (device) {
    case F1KEY: p_previewSource(0, device, 4); break;
    case F2KEY: p_previewSource(0, device, 5); break;
    case F3KEY: p_previewSource(0, device, 8); break;
    case F4KEY: p_previewSource(0, device, 6); break;
    default: break;
  }
}

// The keypad acts only with PaintMenu 1 and edit type 2. The strokes are moved first, then the
// current stroke's transform and brush are updated, and the redraw comes after both.
void nudgeStrokes(float dx, float dy) {
  if (PaintMenu != 1 || paintGeometryEditType != 2) return;
  p_translateStrokes(paintStrokes, dx, dy, 1);
  p_paintUpdateTransformAndBrush(currentPaintStroke);
  p_displayGeometry(p_geometryRegenMode(), 1, 1, 1);
  CursorChange(1);
}

void previousPicture(int16_t device) {
  const bool mouse = device == LEFTMOUSE || device == MIDDLEMOUSE || device == RIGHTMOUSE;
  if (mouse && PointerDevice == 0) return;
  // The window system gives the tablet pen's tip as the left button: its press is a stroke or a
  // pick already handled, not a request for the previous picture.
  if (device == LEFTMOUSE) return;
  PaintSaveBuffers();
  p_backbufferActive();
  const uint8_t* picture = device == F1KEY || device == LEFTMOUSE     ? PaintPrevious1
                           : device == F2KEY || device == MIDDLEMOUSE ? PaintPrevious2
                                                                      : PaintPrevious3;
  if (picture) PaintDisplayBuffer(picture, TileCurrent & 0xFFFF, 32, 0, 1);
  swapbuffers();
  auto anyHeld = [] {
    // All six are watched, not just the one pressed: sliding from F1 to F2 keeps the first picture
    // up until both are released.
    for (Device d : {F1KEY, F2KEY, F3KEY, LEFTMOUSE, MIDDLEMOUSE, RIGHTMOUSE})
      if (held(d)) return true;
    return false;
  };
  while (anyHeld()) PaintKeyIdle();
  MenuDisplay();
}

void plainKey(int16_t device) {
  switch (device) {
    case LEFTARROWKEY: PaintStepBackward(); MenuDisplay(); break;
    case RIGHTARROWKEY: PaintStepForward(); MenuDisplay(); break;
    case HOMEKEY: PaintFirst(); MenuDisplay(); break;
    case ENDKEY: PaintLast(); MenuDisplay(); break;
    case UPARROWKEY: PaintZoomIn(); MenuDisplay(); break;
    case DOWNARROWKEY: PaintZoomOut(); MenuDisplay(); break;
    case PAD4: nudgeStrokes(-1.0f, 0.0f); break;
    case PAD6: nudgeStrokes(1.0f, 0.0f); break;
    case PAD2: nudgeStrokes(0.0f, -1.0f); break;
    case PAD8: nudgeStrokes(0.0f, 1.0f); break;
    case RKEY:
      if (PaintMenu == 1 || PaintMenu == 2) {
        CursorChange(0);
        paintGeometryRegen = paintGeometryRegen ? 0 : 1;
        p_updateGeometry();
        waitWhileStatus(0x2000);
      }
      break;
    case HKEY:
      // The cursor is removed while still enabled, and drawn only once it is enabled again.
      if (p_getCursorEnable()) {
        RemovePaintCursor();
        p_setCursorEnable(0);
      } else {
        p_setCursorEnable(1);
        DrawPaintCursor();
      }
      waitWhileStatus(0x100);
      break;
    case TKEY:
      CursorChange(0);
      PaintShowTransp = PaintShowTransp ? 0 : 1;
      PaintShowTranspAction();
      if (WindowGID > 0) winset(WindowGID);
      if (MaskMode == 1 || PaintShow == 1) MenuDisplay();
      waitWhileStatus(0x8000);
      break;
    case F1KEY:
    case F2KEY:
    case F3KEY:
    case LEFTMOUSE:
    case MIDDLEMOUSE:
    case RIGHTMOUSE:
      previousPicture(device);
      break;
    default:
      break;
  }
}

}  // namespace

void PaintKeyCharacter(int16_t code) {
  characterKey(code);
  qreset();
}

void PaintKeyDevice(int16_t device) {
  // The modifiers are read once, as the event is handled, so they show the keys down now rather
  // than at the moment of the press. Both together are tested first, or Ctrl with Shift would end
  // in zoomKey.
  const bool ctrl = ctrlHeld(), shift = shiftHeld();
  if (ctrl && shift)
    panKey(device);
  else if (ctrl)
    zoomKey(device);
  else if (shift)
    previewKey(device);
  else
    plainKey(device);
  qreset();
}
