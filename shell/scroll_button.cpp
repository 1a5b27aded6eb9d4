/*
 * Draws a strip of square icon cells in the current menu item's canvas and turns pen input into
 * scrolling or a choice. Drawing stores the canvas in the button and limits the offset; the limit
 * and index helpers and the pick loop then work from those stored sizes, so a strip has to be
 * displayed before it is picked. Cells are as wide as the strip's short side. The offset and the
 * chosen value are the state that picking changes and drawing reads, with MenuUpdate called after
 * each change.
 */
#include "shell/scroll_button.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "base/tools.h"
#include "shell/menu.h"
#include "shell/menu_draw.h"
#include "shell/numeric.h"
#include "shell/pointer.h"

namespace {

void takeCanvas(ScrollButton* b) {
  b->left = ButtonCanvasLeft;
  b->bottom = ButtonCanvasBottom;
  b->right = ButtonCanvasRight;
  b->top = ButtonCanvasTop;
  b->width = int16_t(b->right - b->left + 1);
  b->height = int16_t(b->top - b->bottom + 1);
  b->horizontal = b->height < b->width;
}

uint32_t displayColour(uint8_t index) { return MenuColors[index].Display; }

// Pixel mode and zoom are global GL state, so they are put back to shift 0, size 32 and zoom 1
// before returning. A missing or empty icon draws nothing.
void writeIcon(const IconRecord& icon, int x, int y, float zoom) {
  if (!icon.pixels || icon.width <= 0 || icon.height <= 0) return;
  const size_t w = size_t(icon.width), h = size_t(icon.height), row = px::rowBytes(w, 8);
  // The icon is written as a square of its width: rows past its own are black, never memory
  // past its pixels.
  const size_t rows = std::max(w, h);
  // The 8-bit size is rounded up to whole 32-bit words, as row * rows counts bytes.
  std::vector<uint32_t> memory(icon.depth == 8 ? (row * rows + 3) / 4 : w * rows);
  uint8_t* bytes = reinterpret_cast<uint8_t*>(memory.data());
  // An 8-bit icon holds one value a pixel word and is written one byte a pixel.
  if (icon.depth == 8)
    for (size_t y = 0; y < h; y++)
      for (size_t x = 0; x < w; x++) bytes[y * row + x] = uint8_t(icon.pixels[y * w + x]);
  else
    for (size_t i = 0; i < w * h; i++) px::store32(bytes + 4 * i, icon.pixels[i]);
  rectzoom(zoom, zoom);
  pixmode(PM_SHIFT, icon.shift);
  pixmode(PM_SIZE, icon.depth);
  // The icon is written as a square of its width.
  lrectwrite(Screencoord(x), Screencoord(y), Screencoord(x + icon.width - 1),
             Screencoord(y + icon.width - 1), memory.data());
  pixmode(PM_SHIFT, 0);
  pixmode(PM_SIZE, 32);
  rectzoom(1, 1);
}

}  // namespace

// Ten cells of 50 in a room of 300 overflow by 200: a horizontal offset is held in -200 to 0, a
// vertical one in 0 to 200. A strip that fits stays at 0.
int32_t ScrollButtonLimit(const ScrollButton* b, int32_t offset) {
  const int32_t cell = b->horizontal ? b->height : b->width;
  const int32_t room = b->horizontal ? b->width : b->height;
  const int32_t length = b->count * cell;
  if (length <= room) return 0;
  if (b->horizontal) return offset < room - length ? room - length : offset > 0 ? 0 : offset;
  return offset < 0 ? 0 : offset > length - room ? length - room : offset;
}

// With left 100, cell 50 and offset -60, a click at x 100 gives (100 + 60 - 100) / 50 = 1.
// Vertical strips count down from the top.
int16_t ScrollButtonIndex(const ScrollButton* b, int16_t x, int16_t y) {
  const int32_t cell = b->horizontal ? b->height : b->width;
  if (cell <= 0 || b->count <= 0) return 0;
  int32_t index = b->horizontal ? (x - b->offset - b->left) / cell : (b->offset + b->top - y) / cell;
  if (index >= b->count) index = b->count - 1;
  // A click before the strip's first cell chooses the first icon.
  if (index < 0) index = 0;
  return int16_t(index);
}

void MenuDisplayScrollButton(ScrollButton* b) {
  if (!b || !MenuItem) return;
  takeCanvas(b);
  scrmask(b->left, b->right, b->bottom, b->top);
  wmpack(0xffffffff);
  cpack(displayColour(MenuItem->InActiveColor));
  rectfi(b->left, b->bottom, b->right, b->top);
  // Needs the sizes takeCanvas has just stored, and catches offsets left out of range by
  // MenuScrollScrollButton.
  b->offset = ScrollButtonLimit(b, b->offset);
  const int32_t cell = b->horizontal ? b->height : b->width;
  for (int i = 0; i < b->count; i++) {
    int x0, y0;
    if (b->horizontal) {
      x0 = b->left + b->offset + i * cell;
      // A cell is drawn if at least one of its columns is in the canvas; the screen mask cuts off
      // the rest.
      if (!(b->left - cell < x0 && x0 <= b->right)) continue;
      y0 = b->bottom;
    } else {
      y0 = b->top + b->offset - (i + 1) * cell + 1;
      if (!(b->bottom - cell <= y0 - 1 && y0 - 1 < b->top)) continue;
      x0 = b->left;
    }
    const IconRecord& icon = b->icons[i];
    const bool matte = icon.shift != 0;
    // A matte goes to the alpha planes alone, where the blend below reads it as coverage.
    wmpack(matte ? 0xff000000 : 0x00ffffff);
    writeIcon(icon, x0, y0, icon.width > 0 ? float(cell) / icon.width : 1.0f);
    if (matte) {
      // The matte in alpha shows as white over the background.
      wmpack(0x00ffffff);
      blendfunction(BF_DA, BF_MDA);
      cpack(0xffffff);
      rectfi(x0, y0, x0 + cell - 1, y0 + cell - 1);
      blendfunction(BF_ONE, BF_ZERO);
      wmpack(0xffffffff);
    }
    if (b->value && i == *b->value) {
      cpack(displayColour(MenuItem->ActiveColor));
      recti(x0, y0, x0 + cell - 1, y0 + cell - 1);
      recti(x0 + 1, y0 + 1, x0 + cell - 2, y0 + cell - 2);
    } else {
      cpack(displayColour(MenuItem->InActiveColor));
      recti(x0, y0, x0 + cell - 1, y0 + cell - 1);
    }
  }
  wmpack(0xffffffff);
}

// Returns 1 for a click, which chooses an icon and runs the callback, and 0 for a drag.
int32_t MenuPickScrollButton(ScrollButton* b) {
  if (!b) return 0;
  const int16_t start = b->horizontal ? PointerX : PointerY;
  bool click = true;
  while (EntryInput.read()) {
    PointerIdle();  // a replayed pen moves on only while the program waits
    const int16_t now = b->horizontal ? PointerX : PointerY;
    // Ten pixels of travel along the strip still count as a click; the eleventh makes it a drag
    // for good.
    if (std::abs(now - start) >= (click ? 11 : 1)) click = false;
    if (click) continue;
    b->offset = ScrollButtonLimit(b, b->offset + (b->horizontal ? PointerDeltaX : PointerDeltaY));
    MenuUpdate(b->value, 1);
  }
  if (!click) return 0;
  if (b->value) *b->value = ScrollButtonIndex(b, PointerX, PointerY);
  MenuUpdate(b->value, 1);
  CallFunction(b->callback);
  return 1;
}

void MenuScrollScrollButton(ScrollButton* b) {
  if (!b) return;
  frontbuffer(FALSE);
  backbuffer(TRUE);
  readsource(SRC_FRONT);
  wmpack(0x00ffffff);
  // Copies the front picture to the back buffer, so that swapping does not alternate between
  // different surroundings.
  rectcopy(0, 0, Screencoord(getgdesc(GD_XPMAX) - 1), Screencoord(getgdesc(GD_YPMAX) - 1), 0, 0);
  readsource(SRC_AUTO);
  const bool add = PickItem && PickItem->OwnValue != 0;
  while (EntryInput.read()) {
    // A pressure of 100 moves the strip 25 pixels a pass. The limit is left to the next display.
    b->offset += add ? (PointerPressure >> 2) : -(PointerPressure >> 2);
    MenuUpdate(b->value, 0);
    swapbuffers();
  }
}
