// Cursor glyphs: defined with defcursor and curorigin, selected with setcursor, coloured by
// the cursor colour map (mapcolor in CURSORDRAW), and drawn over the composed screen at the
// pointer (MOUSEX, MOUSEY) with the glyph's origin on it. Cursor 0 is the window system's
// own pointer, which the layer does not draw.
#include "platform/irisgl/internal.h"

using namespace irisgl::detail;

void curstype(int32_t type) {
  openScreen();
  if (screenOpen() && type >= C16X1 && type <= CCROSS) screen().cursorType = type;
}

void defcursor(short n, const unsigned short* glyph) {
  openScreen();
  if (!screenOpen() || n <= 0 || n > 255) return;
  Screen& s = screen();
  Cursor& c = s.cursors[n];
  c = Cursor{};
  c.type = s.cursorType;
  c.defined = true;
  if (c.type == CCROSS || !glyph) return;
  bool wide = c.type == C32X1 || c.type == C32X2;
  int planes = c.type == C32X2 || c.type == C16X2 ? 2 : 1;
  int rows = wide ? 32 : 16;
  // Rows bottom first; a 32-pixel row is two 16-bit words, the leftmost pixel in the most
  // significant bit of the first; the second plane follows the first.
  for (int p = 0; p < planes; ++p)
    for (int r = 0; r < rows; ++r)
      c.rows[p][r] = wide ? uint32_t(glyph[p * 64 + 2 * r]) << 16 | glyph[p * 64 + 2 * r + 1]
                          : uint32_t(glyph[p * 16 + r]) << 16;
  markChanged();
}

void curorigin(short n, short xorigin, short yorigin) {
  openScreen();
  if (!screenOpen() || n <= 0 || n > 255) return;
  screen().cursors[n].hotX = xorigin;
  screen().cursors[n].hotY = yorigin;
  markChanged();
}

void setcursor(short n, Colorindex, Colorindex) {
  openScreen();
  if (!screenOpen() || n < 0 || n > 255) return;
  screen().cursorIndex = n;
  screen().backend->systemCursor(n == 0);
  markChanged();
}

void cursoff() {
  if (!screenOpen()) return;
  screen().cursorOn = false;
  markChanged();
}

void curson() {
  if (!screenOpen()) return;
  screen().cursorOn = true;
  markChanged();
}

namespace irisgl::detail {

void composeCursor(uint32_t* image) {
  Screen& s = screen();
  if (!s.cursorOn || s.cursorIndex <= 0) return;
  const Cursor& c = s.cursors[s.cursorIndex];
  if (!c.defined) return;
  int px = int(valuatorValue(MOUSEX)) - c.hotX, py = int(valuatorValue(MOUSEY)) - c.hotY;
  auto put = [&](int x, int y, int index) {
    if (index == 0 || x < 0 || y < 0 || x >= s.width || y >= s.height) return;
    image[size_t(y) * size_t(s.width) + size_t(x)] = s.cursorMap[index & 3];
  };
  if (c.type == CCROSS) {
    for (int k = -15; k <= 15; ++k) {
      put(px + c.hotX + k, py + c.hotY, 1);
      put(px + c.hotX, py + c.hotY + k, 1);
    }
    return;
  }
  int size = c.type == C32X1 || c.type == C32X2 ? 32 : 16;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      int index = int((c.rows[0][y] >> (31 - x)) & 1) | int((c.rows[1][y] >> (31 - x)) & 1) << 1;
      put(px + x, py + y, index);
    }
}

}  // namespace irisgl::detail
