#include "paint/geometry_commands.h"

#include <algorithm>
#include <vector>

#include "paint/canvas.h"
#include "paint/controls.h"
#include "paint/correct.h"
#include "paint/entry.h"
#include "paint/paint.h"
#include "paint/palette.h"
#include "paint/paste.h"
#include "paint/paste_draw.h"
#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "shell/menu_window.h"
#include "shell/pointer.h"

int32_t paintTextureCutPaste = 1;

namespace {

// The palette area's rectangle, the paste to place and the correction to draw it with.
struct AreaPlacement {
  int16_t left, right, bottom, top;
  PaintPaste* paste = nullptr;
  int32_t corrected = 0;
};

// The current paste's image for the frame before the current one; null without one.
PaintPaste* areaPaste() {
  const char* name = p_getCurrentPasteName();
  return name ? p_getPasteBySequenceName(name, PaintFrameNumeric.Value - 1) : nullptr;
}

void drawPasteAtPen(const AreaPlacement& a) {
  blendfunction(BF_SA, BF_MSA);
  const float x = PointerX, y = PointerY;
  const int32_t opacity = BrushPressureNumeric.Value;
  if (paintTextureCutPaste) p_objectDrawTexture(a.paste, x, y, 0, 0, opacity, 1.0f, 1.0f, 0.0f, 0.0f, a.corrected);
  else p_objectDrawQuad(a.paste, x, y, 0, 0, opacity, 1.0f, 1.0f, 0.0f, 0.0f, a.corrected);
  blendfunction(BF_ONE, BF_ZERO);
}

// Reads the area from the front plane into the palette picture: 24-bit rows from byte 1024,
// as many rows as the palette data holds.
void readAreaIntoPalette(const AreaPlacement& a) {
  if (!Palette) return;
  const int32_t w = a.right - a.left + 1, h = a.top - a.bottom + 1;
  const size_t row = px::rowBytes(size_t(std::max(w, 0)), 24);
  if (w < 1 || h < 1 || row == 0) return;
  const size_t room = size_t(PaletteDataBytes - PaletteColourWords * 4);
  const int32_t rows = int32_t(std::min(size_t(h), room / row));
  if (rows < 1) return;
  blendfunction(BF_ONE, BF_ZERO);
  readsource(SRC_FRONT);
  pixmode(PM_SIZE, 24);
  lrectread(a.left, a.bottom, a.right, Screencoord(a.bottom + rows - 1),
            reinterpret_cast<uint32_t*>(Palette + PaletteColourWords * 4));
  pixmode(PM_SIZE, 32);
  PaletteModified = 1;
}

bool moved() { return PointerDeltaX != 0 || PointerDeltaY != 0; }

// The canvas mask, the paste's correction, drawing limited to the area; null paste: nothing.
bool beginPlacement(AreaPlacement* a) {
  a->paste = areaPaste();
  if (!a->paste) return false;
  PaintGraphicsFrameMask();
  a->corrected = p_correctPasteBuffer(paintCorrectPasteName, a->paste);
  scrmask(a->left, a->right, a->bottom, a->top);
  wmpack(0xFFFFFFFF);
  blendfunction(BF_ONE, BF_ZERO);
  return true;
}

}  // namespace

void p_paintPasteInArea(int16_t left, int16_t right, int16_t bottom, int16_t top) {
  Window_winset(PaintPaletteGID, 0, 0);
  AreaPlacement a{left, right, bottom, top};
  const int32_t w = right - left + 1, h = top - bottom + 1;
  if (w < 1 || h < 1 || !beginPlacement(&a)) return;
  // The clean background, kept in memory; the composite is made in the z-buffer plane.
  p_zbufferActive();
  readsource(SRC_FRONT);
  rectcopy(left, bottom, right, top, left, bottom);
  std::vector<uint32_t> background(size_t(w) * size_t(h));
  lrectread(left, bottom, right, top, background.data());
  // A press without movement places the paste where it was pressed.
  bool first = true;
  while (PointerRead()) {
    if (!first && !moved()) continue;
    first = false;
    p_zbufferActive();
    blendfunction(BF_ONE, BF_ZERO);
    lrectwrite(left, bottom, right, top, background.data());
    drawPasteAtPen(a);
    p_frontbufferActive();
    readsource(SRC_ZBUFFER);
    gsync();
    blendfunction(BF_ONE, BF_ZERO);
    rectcopy(left, bottom, right, top, left, bottom);
  }
  readAreaIntoPalette(a);
}

void p_graphicsPasteInArea(int16_t left, int16_t right, int16_t bottom, int16_t top) {
  AreaPlacement a{left, right, bottom, top};
  if (!beginPlacement(&a)) return;
  // The clean background is kept in the z-buffer plane.
  p_zbufferActive();
  readsource(SRC_FRONT);
  rectcopy(left, bottom, right, top, left, bottom);
  bool first = true;
  while (PointerRead()) {
    if (!first && !moved()) continue;
    first = false;
    p_backbufferActive();
    blendfunction(BF_ONE, BF_ZERO);
    readsource(SRC_ZBUFFER);
    rectcopy(left, bottom, right, top, left, bottom);
    drawPasteAtPen(a);
    swapbuffers();
  }
  p_backbufferActive();
  blendfunction(BF_ONE, BF_ZERO);
  readsource(SRC_FRONT);
  rectcopy(left, bottom, right, top, left, bottom);
  readAreaIntoPalette(a);
}
