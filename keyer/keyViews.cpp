// The keyer's seven views (front, back, key-in, result, key, comp, back key), the rows and
// keys that choose one, the same pictures drawn over the frame area for rendering, and the
// callbacks of the keyer's viewer by page.
#include "channels/chEdit.h"
#include "keyer/keyModule.h"
#include "keyer/keyPipeline.h"
#include "platform/irisgl/device.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/menu_draw.h"
#include "shell/tile.h"
#include "shell/viewer.h"
#include "zevezazave/frameGeometry.h"

// Draws the picture of the current display mode, either in the viewer or over the frame area for
// rendering, and answers the viewer's pointer and keys according to the menu page. Both drawing
// paths share picture and differ in the draw function handed to it. Stale mattes, fronts and views
// are brought up to date just before they are drawn. The comp colour of mode 5 must be laid down
// first, because the keyed front is blended over it.
int16_t KeyRenderTile = 0;

namespace {

// True on the page of the three colour spaces; range 3 has no tolerance fields to sample into or
// drag.
bool rangePage(const KeyStruct* k) { return k->setMenu == 1 && k->matteMenu == 0 && k->keyRange != 3; }

using Draw = void (*)(const void* buffer, int32_t pixelSize);

void viewerDraw(const void* buffer, int32_t pixelSize) {
  if (buffer) ViewingRectWriteBuffer(buffer, TileCurrent, pixelSize);
}
void screenDraw(const void* buffer, int32_t pixelSize) {
  if (buffer) lrectwriteBuffer(buffer, KeyRenderTile, int16_t(pixelSize));
}

// The keyed front over whatever the picture area holds (the back, or the comp colour):
// straight over when the matte curves leave the mattes alone, else weighted by the back matte
// and added.
void keyed(Draw draw, bool overColour) {
  KeyStruct* k = KeyCurrent;
  const KeyBufferSet& b = KeyBuffers;
  // Matte and front must both be current before drawing, as frontMatte carries the key in its
  // alpha and the corrected front in its colour.
  KeyComputeMatte();
  KeyUpdateFront();
  if (k->frontCurveIdentity && k->backCurveInverse) {
    if (!overColour) {
      blendfunction(BF_ONE, BF_ZERO);
      draw(b.back, 24);
    }
    // Punch 1 multiplies the front by its alpha, punch 0 adds it as it stands. Front 200 at alpha
    // 51 over back 100 gives 40 + 80 = 120 with punch 1, but 200 + 80, held at 255, with punch 0.
    if (k->punch == 1) blendfunction(BF_SA, BF_MSA);
    else if (k->punch == 0) blendfunction(BF_ONE, BF_MSA);
    draw(b.frontMatte, 32);
    return;
  }
  if (overColour) {
    // The source colour is dropped and the laid colour is scaled by the back matte's alpha: 200
    // under alpha 51 becomes 40.
    blendfunction(BF_ZERO, BF_SA);
  } else {
    blendfunction(BF_ONE, BF_ZERO);
    draw(b.back, 24);
    blendfunction(BF_SA, BF_ZERO);
  }
  draw(b.backMatte, 32);
  if (k->punch == 1) blendfunction(BF_SA, BF_ONE);
  else if (k->punch == 0) blendfunction(BF_ONE, BF_ONE);
  draw(b.frontMatte, 32);
}

// The picture of the display mode (the comp colour already laid for mode 5).
void picture(Draw draw) {
  KeyStruct* k = KeyCurrent;
  const KeyBufferSet& b = KeyBuffers;
  switch (k->displayMode) {
    case 0: draw(b.front, 24); break;
    case 1: draw(b.back, 24); break;
    case 2:
      if (k->keyInFilter) {
        KeyFilterKeyIn();
        draw(b.keyInFiltered, 24);
      } else {
        draw(b.keyIn, 24);
      }
      break;
    case 4:
    case 6:
      KeyUpdateView();
      draw(b.view, 24);
      break;
    case 3: keyed(draw, false); break;
    case 5: keyed(draw, true); break;
    default: break;
  }
}

void ghost(int32_t) { KeyViewGhost(); }

}  // namespace

void KeyShowMode() {
  KeyStruct* k = KeyCurrent;
  if (!k) return;
  k->displayMode = KeyRows.displayMode;
  MenuUpdate(&KeyRows.displayMode, 0);
  MenuUpdate(&KeyRows.displayMode, 1);
  // Modes 4 and 6 share one view buffer, and viewShowsFront tells which matte it holds. Switching
  // to the other one forces a rebuild.
  if ((k->displayMode == 4 && !KeyDirty.viewShowsFront) || (k->displayMode == 6 && KeyDirty.viewShowsFront))
    KeyDirty.viewStale = 1;
  KeyLoadInputs();
  ViewingDraw(1);
  ViewingDraw(0);
}

void KeyViewKey(int16_t device) {
  int32_t mode = -1;
  switch (device) {
    case F1KEY: mode = 0; break;
    case F2KEY: mode = 1; break;
    case F3KEY: mode = 4; break;
    case F4KEY: mode = 3; break;
    default: return;
  }
  // The mode is written to the menu row first because KeyShowMode copies it from there into the
  // instance.
  KeyRows.displayMode = mode;
  KeyShowMode();
}

void KeyViewDisplay() {
  KeyStruct* k = KeyCurrent;
  if (!k) return;
  // Masks off alpha while drawing, so the blends change colour alone; the full mask is put back at
  // the end.
  wmpack(0x00FFFFFF);
  readsource(SRC_AUTO);
  blendfunction(BF_ONE, BF_ZERO);
  if (k->displayMode == 5) {
    int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ViewingImageToWindow(0, 0, &x1, &y1);
    ViewingImageToWindow(float(FrameWidth), float(FrameHeight), &x2, &y2);
    GraphicsScreen();
    ViewingGraphicsFrameMask();
    cpack(k->compColour);
    // rectfi includes its end corner, hence the - 1 on both axes.
    rectfi(x1, y1, x2 - 1, y2 - 1);
  }
  picture(viewerDraw);
  blendfunction(BF_ONE, BF_ZERO);
  KeyLassoDraw();
  MenuGhostFunction = ghost;
  blendfunction(BF_ONE, BF_ZERO);
  wmpack(0xFFFFFFFF);
}

void KeyViewRender() {
  KeyStruct* k = KeyCurrent;
  if (!k) return;
  wmpack(0x00FFFFFF);
  blendfunction(BF_ONE, BF_ZERO);
  if (k->displayMode == 5) {
    GraphicsFrameMask();
    cpack(k->compColour);
    clear();
  }
  picture(screenDraw);
  blendfunction(BF_ONE, BF_ZERO);
  wmpack(0xFFFFFFFF);
}

void KeyViewPointer() {
  KeyStruct* k = KeyCurrent;
  if (!k) return;
  if (k->setMenu == 1 && k->matteMenu == 3) {
    LassoSet(k->maskLasso);
    // A press the lasso does not handle leaves the shape keys and stale flags as they were.
    if (!LassoHandle()) return;
    if (k->autoKey) KeyMaskSetShapeKey();
    KeyDirty.maskStale = KeyDirty.outputsStale = 1;
    ViewingDraw(1);
  } else if (rangePage(k)) {
    if (!KeySampleBox) return;
    LassoSet(KeySampleBox);
    // The sample box is active for this one drag, and KeyRectSample runs before it is switched off
    // and cleared.
    LassoSetActive(1);
    if (LassoHandle()) KeyRectSample();
    LassoSet(KeySampleBox);
    LassoSetActive(0);
    LassoClear();
  } else if (k->setMenu == 0) {
    LassoSet(k->cropLasso);
    // The box can be redrawn with the crop off; it is then not applied here.
    if (LassoHandle() && k->cropOn) KeyApplyCrop();
  }
}

void KeyViewInput(int16_t character) {
  KeyStruct* k = KeyCurrent;
  if (!k) return;
  if (!rangePage(k)) {
    // Away from the colour-range page, typed characters go to the channel editor.
    KeyChEditorKey(character);
    return;
  }
  switch (KeyboardCheckStatus()) {
    case 4096: KeyPlotColour(); break;
    case 16384: KeySoftnessDrag(0); break;
    case 32768: KeyToleranceDrag(0); break;
    default: break;
  }
}

void KeyViewGhost() { CursorChange(1); }

void KeyViewContext(int32_t, float) { LassoClear(); }
