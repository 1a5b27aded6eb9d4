// The geometry menu's commands: placing the current paste into the palette area with a scripted
// pen on the off-screen screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "paint/controls.h"
#include "paint/correct.h"
#include "paint/entry.h"
#include "paint/geometry_commands.h"
#include "paint/palette.h"
#include "paint/paste.h"
#include "platform/bytes/pixel.h"
#include "tests/paint/canvas_screen.h"
#include "tests/paint/pen_fixture.h"

namespace {

using paint_test::Keep;
using paint_test::ScriptedPen;

class PalettePlacement : public canvas_test::CanvasScreen {
 protected:
  static constexpr int L = 100, R = 139, B = 10, T = 39;  // the palette area
  Keep<uint8_t*> kpal{Palette};
  Keep<int32_t> kmod{PaletteModified}, ktex{paintTextureCutPaste}, kpr{BrushPressureNumeric.Value},
      kframe{PaintFrameNumeric.Value};
  Keep<int16_t> kl{PaletteLeft}, kr{PaletteRight}, kb{PaletteBottom}, kt{PaletteTop};
  std::vector<uint8_t> palette_ = std::vector<uint8_t>(PaletteDataBytes, 0);

  static void SetUpTestSuite() { paint_test::UseScriptedPen(); }
  void SetUp() override {
    CanvasScreen::SetUp();
    PointerInit();
    ScriptedPen::script.clear();
    ScriptedPen::last = {0, 0, 0};
    Palette = palette_.data();
    PaletteModified = 0;
    BrushPressureNumeric.Value = 100;
    PaintFrameNumeric.Value = 1;
    p_deleteAllPaste();
    std::strcpy(paintCorrectPasteName, "");
  }
  void TearDown() override {
    p_deleteAllPaste();
    PointerUnInit();
    CanvasScreen::TearDown();
  }
  // A w x h paste whose colour and alpha vary over it.
  static PaintPaste* graded(const char* name, int w, int h) {
    PaintPaste* p = p_addPaste(0, 0, w, h, 4, PaintPasteSingle, name);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        px::store32(p->data + (size_t(y) * w + x) * 4,
                    px::pack(uint8_t(30 * x), uint8_t(200 - 20 * y), uint8_t(90 + x * y), uint8_t(40 + 25 * x + 10 * y)));
    return p;
  }
};

// The pen pressed at (120, 25), moved to (121, 26) and lifted: the palette picture from byte 1024
// is the background with the paste composited over it by its alpha at the last pen position,
// every other pixel of the area the background; outside the area the screen is untouched.
// (The paste's last column and row, on the edge of its quads, are left out.)
TEST_F(PalettePlacement, PastesOverTheAreaByAlphaIntoThePalettePicture) {
  const int w = R - L + 1, h = T - B + 1;
  const auto noise = canvas_test::randomPixels(size_t(SW) * SH, 7);
  std::vector<uint32_t> front(size_t(SW) * SH);
  for (size_t i = 0; i < front.size(); ++i) front[i] = px::load32(&noise[i * 4]) | 0xFF000000;
  std::vector<uint32_t> raw(front.size());
  for (size_t i = 0; i < raw.size(); ++i) px::store32(reinterpret_cast<uint8_t*>(&raw[i]), front[i]);
  frontbuffer(TRUE);
  lrectwrite(0, 0, SW - 1, SH - 1, raw.data());
  const int pw = 8, ph = 6;
  PaintPaste* paste = graded("p", pw, ph);
  // Drawn as shaded quads, whose pixels the test can compute exactly.
  paintTextureCutPaste = 0;
  {
    ScriptedPen::last = {120, 25, 1000};
    ScriptedPen::script = {{120, 25, 1000}, {121, 26, 1000}, {121, 26, 0}};
    PointerX = 120, PointerY = 25;
    p_graphicsPasteInArea(L, R, B, T);
    EXPECT_EQ(PaletteModified, 1);
    const size_t row = px::rowBytes(size_t(w), 24);
    int worst = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int sx = L + x, sy = B + y;
        uint32_t want = front[size_t(sy) * SW + sx];
        const int c = sx - (121 - pw / 2), r = sy - (26 - ph / 2);
        if (c == pw - 1 || r == ph - 1) continue;
        if (c >= 0 && c < pw && r >= 0 && r < ph) {
          const uint32_t p = px::load32(paste->data + (size_t(r) * pw + c) * 4);
          const uint32_t a = p >> 24;
          uint32_t mixed = 0;
          for (int s = 0; s < 24; s += 8) {
            const uint32_t v = (((p >> s) & 0xFF) * a + ((want >> s) & 0xFF) * (255 - a) + 127) / 255;
            mixed |= v << s;
          }
          want = mixed;
        }
        const uint32_t got = px::load24(&palette_[1024 + size_t(y) * row + size_t(x) * 3]);
        for (int s = 0; s < 24; s += 8)
          worst = std::max(worst, std::abs(int((got >> s) & 0xFF) - int((want >> s) & 0xFF)));
      }
    EXPECT_LE(worst, 1);
    const auto after = screen(0, 0, SW - 1, SH - 1);
    size_t outside = 0;
    for (int y = 0; y < SH; ++y)
      for (int x = 0; x < SW; ++x)
        if ((x < L || x > R || y < B || y > T) && (after[size_t(y) * SW + x] & 0xFFFFFF) != (front[size_t(y) * SW + x] & 0xFFFFFF))
          ++outside;
    EXPECT_EQ(outside, 0u);
  }
}

// Without a current paste, or with the pen already up over an empty sequence, nothing changes.
TEST_F(PalettePlacement, NoPasteChangesNothing) {
  paintCurrentPaste = nullptr;
  ScriptedPen::script = {{120, 25, 1000}, {120, 25, 0}};
  p_graphicsPasteInArea(L, R, B, T);
  p_paintPasteInArea(L, R, B, T);
  EXPECT_EQ(PaletteModified, 0);
  EXPECT_EQ(ScriptedPen::script.size(), 2u);  // the pen was never read
  for (size_t i = 1024; i < 1024 + 4000; ++i) ASSERT_EQ(palette_[i], 0) << i;
}

}  // namespace
