#include "paint/palette.h"

#include <algorithm>
#include <vector>

#include "imgproc/colorspace.h"
#include "imgproc/ip_buffer.h"
#include "paint/brushedit.h"
#include "paint/paint.h"
#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/menu.h"
#include "shell/menu_draw.h"
#include "shell/menu_window.h"
#include "shell/tile.h"

uint32_t PaintColor = 0x00FFFFFF;
uint8_t* Palette = nullptr;
int32_t PaletteModified = 0;
int16_t PaletteLeft = 0, PaletteRight = 0, PaletteBottom = 0, PaletteTop = 0;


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

uint32_t WipeColor = 0, OldPaintColor = 0x00FFFFFF, PaintColorYuv = 0;
int16_t PaintColorLeft = 0, PaintColorRight = 0, PaintColorBottom = 0, PaintColorTop = 0;
int32_t PaletteType = 0;

namespace {

// Palette word n as a packed colour, alpha forced to 255.
uint32_t paletteWord(int32_t n) {
  if (!Palette || n < 0 || n >= PaletteColourWords) return 0xFF000000;
  return px::load32(Palette + size_t(n) * 4) | 0xFF000000;
}

// Rows of the palette image that the palette data holds for a rectangle `width` wide.
int32_t paletteRows(int32_t width, int32_t height) {
  const size_t row = px::rowBytes(size_t(std::max(width, 0)), 24);
  if (row == 0) return 0;
  const size_t room = size_t(PaletteDataBytes - PaletteColourWords * 4);
  return int32_t(std::min<size_t>(size_t(std::max(height, 0)), room / row));
}

void closePaletteWindow() {
  if (GraphicsRGB || PaletteType != 1) return;
  Window_close(PaletteLeft, PaletteRight, PaletteBottom, PaletteTop, nullptr, 0, &PaintPaletteGID);
}

}  // namespace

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
  winset(PaintPaletteGID);
  // Expanded into 32-bit pixels: blue, green and red into bytes 1, 2 and 3.
  std::vector<uint8_t> pixels(size_t(w) * size_t(rows) * 4, 0);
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
  cpack(paletteWord(MenuFunction ? MenuFunction->Value : 0));
  rectfs(ButtonCanvasLeft, ButtonCanvasBottom, ButtonCanvasRight, ButtonCanvasTop);
}

void PaletteGraduatedBoxDisplay() {
  PaintColorLeft = ButtonCanvasLeft;
  PaintColorRight = ButtonCanvasRight;
  PaintColorBottom = ButtonCanvasBottom;
  PaintColorTop = ButtonCanvasTop;
  if (WindowGID > 0 && !GraphicsRGB) winset(WindowGID);
  const uint32_t bottom = paletteWord(1), top = paletteWord(0);
  const int32_t l = PaintColorLeft, r = PaintColorRight + 1, b = PaintColorBottom,
                t = PaintColorTop + 1;
  const int32_t corners[4][2] = {{l, b}, {r, b}, {r, t}, {l, t}};
  shademodel(GOURAUD);
  bgnpolygon();
  for (int i = 0; i < 4; ++i) {
    cpack(i < 2 ? bottom : top);
    v2i(corners[i]);
  }
  endpolygon();
}

void WipeColorAction() {
  WipeColor = PaintColor;
  PaintColor = OldPaintColor;
  PaintColorYuv = RgbToYuvPack(OldPaintColor);
}
