// The palette and the paint colour: tile origins of the read-back, the palette boxes' click and
// long press and the palette area's pick with a scripted pen, the screen colour pick of the
// canvas under Ctrl, the swipe gesture, and the wipe of a film frame.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "imgproc/colorspace.h"
#include "paint/brushes.h"
#include "paint/canvas_dispatch.h"
#include "paint/controls.h"
#include "paint/entry.h"
#include "paint/geometry_mode.h"
#include "paint/modes.h"
#include "paint/palette.h"
#include "paint/runs.h"
#include "platform/bytes/pixel.h"
#include "platform/irisgl/internal.h"
#include "shell/graphics.h"
#include "shell/menu.h"
#include "tests/paint/pen_fixture.h"
#include "tests/paint/prepare_fixture.h"
#include "zevezazave/frameGeometry.h"

namespace {

// The colours as the program starts, read before any test changes them: these globals are
// constant-initialised, so this dynamic initialiser sees their start values.
struct StartColours {
  uint32_t paint = PaintColor, old = OldPaintColor, yuv = PaintColorYuv, wipe = WipeColor;
} const startColours;

// A fresh session starts as a reset one does: the wipe colour, which fills the blank frame of a
// paint without a clip and the wipe, is white, and the paint colour's luminance form matches it.
TEST(PaletteStart, TheWipeColourIsWhiteAndTheLuminanceFormMatchesThePaintColour) {
  EXPECT_EQ(startColours.paint, 0x00FFFFFFu);
  EXPECT_EQ(startColours.old, 0x00FFFFFFu);
  EXPECT_EQ(startColours.wipe, 0x00FFFFFFu);
  EXPECT_EQ(startColours.yuv, RgbToYuvPack(startColours.paint));
}

using paint_test::Keep;
using paint_test::ScriptedPen;
using frame_screen::Bytes;

TEST(PaletteTileOrigin, EachTileStartsWhereItsQuarterOrThePannedViewDoes) {
  Keep<int16_t> kx{TilePanX}, ky{TilePanY};
  TilePanX = 37, TilePanY = 11;
  struct Size {
    int32_t w, h;
  } sizes[] = {{2048, 1556}, {720, 486}};
  for (const Size& s : sizes)
    for (int32_t b : {3, 4}) {
      // Row and column of each tile's first pixel; -1 for a tile without an origin.
      struct Case {
        int32_t tile;
        int64_t row, column;
      } cases[] = {{1, 11, 37},
                   {3, 0, 0},
                   {4, 0, s.w / 2},
                   {5, s.h / 2, 0},
                   {6, s.h / 2, s.w / 2},
                   {2, -1, -1},
                   {0, -1, -1},
                   {7, -1, -1}};
      for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << s.w << " x " << s.h << ", " << b << " bytes, tile " << c.tile);
        const int64_t want = c.row < 0 ? 0 : (c.row * s.w + c.column) * b;
        EXPECT_EQ(PaintTileOrigin(c.tile, s.w, s.h, b), want);
      }
    }
  // Odd sizes round the halves toward zero: 721 x 487 has its right half from column 360.
  EXPECT_EQ(PaintTileOrigin(6, 721, 487, 4), (243 * 721 + 360) * 4);
}

// A palette, its area at the window's lower left and a colour row beside it, on a scripted pen;
// the 20-tick waits are counted and pass at once. Colour-index graphics with the deferred
// preparation: the colour epilogue of the paint page marks the buffers pending.
class PalettePen : public paint_test::PenFixture {
 protected:
  Keep<uint8_t*> kpal{Palette};
  Keep<uint32_t> kpc{PaintColor}, kold{OldPaintColor}, kyuv{PaintColorYuv};
  Keep<int32_t> kmod{PaletteModified}, kmenu{PaintMenu}, krgb{GraphicsRGB}, kdel{PaintDelayPrepare},
      kpend{PaintPreparePending}, kmed{PaintMedium}, kswy{SwipeY}, ksw3{Swipe3Y}, kdm{PaintDisplayMenu},
      kgdt{paintGeometryDrawType}, ksub{paintSubMenu}, kmaxy{GraphicsMaxY}, kgid{PaintGID}, ksize{BrushSizeNumeric.Value};
  Keep<int16_t> kl{PaletteLeft}, kr{PaletteRight}, kb{PaletteBottom}, kt{PaletteTop}, kcr{PaintColorRight},
      kpx{PointerX}, kpy{PointerY}, kcx{CloneX}, kcy{CloneY}, kox{CloneOriginX}, koy{CloneOriginY};
  Keep<long (*)(long)> knap{PaletteNap};
  Keep<MenuItemRecord*> kitem{PickItem};
  static inline std::vector<long> naps;
  std::vector<uint8_t> palette_ = std::vector<uint8_t>(PaletteDataBytes, 0);
  MenuItemRecord box_{};

  void SetUp() override {
    PenFixture::SetUp();
    ortho2(-0.5f, 399.5f, -0.5f, 299.5f);
    scrmask(0, 399, 0, 299);
    naps.clear();
    PaletteNap = [](long ticks) {
      naps.push_back(ticks);
      return 0L;
    };
    Palette = palette_.data();
    for (int n = 0; n < PaletteColourWords; ++n) px::store32(&palette_[size_t(n) * 4], 0x00102030u + uint32_t(n));
    PaletteLeft = 10, PaletteRight = 109, PaletteBottom = 10, PaletteTop = 59;
    PaintColorRight = 200;
    GraphicsMaxY = 299;
    GraphicsRGB = 0, PaintDelayPrepare = 1, PaintPreparePending = 0, PaintGID = -1;
    PaintMenu = 0, PaintMedium = 0, PaletteModified = 0;
    PaintColor = 0x00ABCDEF, OldPaintColor = 0;
    box_.Bits = ITEM_OWN_VALUE;
    PickItem = &box_;
  }
  // Pen samples at (x, y): `down` of them pressed, then one up.
  static void press(int16_t x, int16_t y, int down) {
    for (int i = 0; i < down; ++i) ScriptedPen::script.push_back({x, y, 1000});
    ScriptedPen::script.push_back({x, y, 0});
  }
  uint32_t word(int n) const { return px::load32(&palette_[size_t(n) * 4]); }
};

TEST_F(PalettePen, AClickTakesTheBoxColourAndAHeldPressStoresThePaintColour) {
  struct Case {
    int box;
    bool held;
  } cases[] = {{7, false}, {0, false}, {7, true}, {1, true}, {255, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "box " << c.box << (c.held ? " held" : " clicked"));
    naps.clear();
    PaintColor = 0x00ABCDEF, OldPaintColor = 0, PaletteModified = 0, PaintPreparePending = 0;
    const uint32_t before = word(c.box);
    box_.OwnValue = c.box;
    // The press that picked the item, still down as the wait ends; then what the pen does.
    ScriptedPen::script.clear();
    press(20, 20, c.held ? 3 : 1);
    PaletteBox();
    EXPECT_EQ(naps, std::vector<long>{20});
    if (c.held) {
      EXPECT_EQ(word(c.box), 0xFFABCDEFu);
      EXPECT_EQ(PaintColor, 0x00ABCDEFu);
      EXPECT_EQ(OldPaintColor, 0u);
      EXPECT_EQ(PaletteModified, 1);
      EXPECT_EQ(PaintPreparePending, 0);
    } else {
      EXPECT_EQ(word(c.box), before);
      EXPECT_EQ(PaintColor, before);
      EXPECT_EQ(OldPaintColor, 0x00ABCDEFu);
      EXPECT_EQ(PaletteModified, 0);
      EXPECT_EQ(PaintColorYuv, RgbToYuvPack(before));
      EXPECT_EQ(PaintPreparePending, 1);
    }
  }
  // A box number beyond the palette's words changes nothing and does not wait.
  naps.clear();
  box_.OwnValue = 256;
  PaletteBox();
  EXPECT_TRUE(naps.empty());
  EXPECT_EQ(PaintColor, 0x00ABCDEFu);
}

TEST_F(PalettePen, AClickInTheAreaPicksThePixelUnderThePressAndCtrlWithCloneSetsTheOffset) {
  // The front buffer under the palette area: one pixel of its own.
  frontbuffer(TRUE);
  wmpack(0xFFFFFFFF);
  cpack(0xFF000000);
  clear();
  cpack(0xFF3366CC);
  rectfi(40, 30, 40, 30);
  PointerX = 40, PointerY = 30;
  press(40, 30, 1);
  PalettePick();
  EXPECT_EQ(PaintColor & 0xFFFFFF, 0x3366CCu);
  EXPECT_EQ(OldPaintColor, 0x00ABCDEFu);
  EXPECT_EQ(PaintColorYuv, RgbToYuvPack(PaintColor));
  EXPECT_EQ(PaintPreparePending, 1);

  // Ctrl held with clone: the held press marks the source, the next press the target.
  irisgl::detail::pushEvent(LEFTCTRLKEY, 1);
  PaintMedium = 1;
  PointerX = 50, PointerY = 40;
  ScriptedPen::script = {{50, 40, 1000}, {50, 40, 1000}, {50, 40, 1000}, {50, 40, 1000}, {50, 40, 0},
                         {30, 25, 0},    {30, 25, 1000}, {30, 25, 0}};
  PointerRead();
  PalettePick();
  irisgl::detail::pushEvent(LEFTCTRLKEY, 0);
  EXPECT_EQ(CloneX, 20);
  EXPECT_EQ(CloneY, 15);
}

TEST_F(PalettePen, SHeldDragsTheBrushSizeWithinItsBounds) {
  irisgl::detail::pushEvent(SKEY, 1);
  BrushSizeNumeric.Value = 10;
  PointerX = 50, PointerY = 40;
  ScriptedPen::script = {{50, 40, 1000}, {50, 40, 1000}, {50, 40, 1000}, {50, 40, 1000},
                         {80, 40, 1000}, {70, 45, 1000}, {70, 45, 0}};
  PointerRead();
  PalettePick();
  EXPECT_EQ(BrushSizeNumeric.Value, 30);
  ScriptedPen::script = {{70, 45, 1000}, {70, 45, 1000}, {70, 45, 1000}, {70, 45, 1000}, {0, 45, 1000}, {0, 45, 0}};
  PointerRead();
  PalettePick();
  irisgl::detail::pushEvent(SKEY, 0);
  EXPECT_EQ(BrushSizeNumeric.Value, BrushSizeNumeric.Min);
}

TEST_F(PalettePen, CtrlOnTheCanvasWithSolidPicksTheColourUnderThePenTillItLifts) {
  Keep<int32_t> kcm{PaintCanvasMode};
  frontbuffer(TRUE);
  wmpack(0xFFFFFFFF);
  cpack(0xFF000000);
  clear();
  cpack(0xFF112233);
  rectfi(150, 100, 150, 100);
  cpack(0xFF445566);
  rectfi(160, 100, 160, 100);
  KeyboardStatus = 1;
  // Held over the first pixel, then the second: the colour follows the pen; released over it.
  ScriptedPen::script = {{150, 100, 1000}, {160, 100, 1000}, {160, 100, 0}};
  PaintCanvasAction();
  EXPECT_EQ(PaintColor & 0xFFFFFF, 0x445566u);
  EXPECT_EQ(OldPaintColor, 0x00ABCDEFu);
  EXPECT_EQ(PaintPreparePending, 1);
}

TEST_F(PalettePen, TheSwipeFiresOnceOnCrossingIntoTheBottomRowsBelowThePalette) {
  GraphicsRGB = 1;
  struct Step {
    int16_t x, y;
    int32_t swipeY;  // after the step
  } steps[] = {
      {50, 100, 0}, {50, 3, 1},    // crossing in below the palette
      {50, 2, 1},   {50, 0, 1},    // staying inside: nothing
      {50, 6, 1},   {50, 5, 0},    // out to row 6 and in again
      {300, 40, 0}, {300, 2, 0},   // beyond the colour row
      {9, 40, 0},   {9, 2, 0},     // left of the palette
      {200, 40, 0}, {200, 1, 1},   // at the colour row's right end
      {60, 299, 1}, {60, 2, 1},    // from the screen's top row
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "to " << s.x << ", " << s.y);
    PointerX = s.x, PointerY = s.y;
    PaletteGhost(0);
    EXPECT_EQ(SwipeY, s.swipeY);
  }
  EXPECT_EQ(Swipe3Y, 1);
}

TEST_F(PalettePen, OnTheGraphicsLayoutWithADrawnShapeTheSwipeStepsThroughThreeLayouts) {
  struct Case {
    int32_t displayMenu, drawType, subMenu;
    int32_t swipeY, swipe3Y;  // after one change from 0 and 1
  } cases[] = {{1, 2, 0, 0, 2}, {1, 3, 0, 0, 2}, {1, 1, 0, 1, 1}, {1, 2, 1, 1, 1}, {0, 2, 0, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.displayMenu << " " << c.drawType << " " << c.subMenu);
    PaintDisplayMenu = c.displayMenu, paintGeometryDrawType = c.drawType, paintSubMenu = c.subMenu;
    SwipeY = 0, Swipe3Y = 1;
    PaintSwipeLayout();
    EXPECT_EQ(SwipeY, c.swipeY);
    EXPECT_EQ(Swipe3Y, c.swipe3Y);
  }
  PaintDisplayMenu = 1, paintGeometryDrawType = 2, paintSubMenu = 0;
  Swipe3Y = 1;
  for (int32_t want : {2, 3, 1, 2}) {
    PaintSwipeLayout();
    EXPECT_EQ(Swipe3Y, want);
  }
}

// The wipe of a film frame on a screen it fits on, untiled, in RGB graphics.
class FilmWipe : public prepare_test::PrepareScreen {
 protected:
  FilmWipe() : PrepareScreen(2048, 1556) {}
  Keep<uint32_t> kwc{WipeColor};
  Keep<int32_t> kwm{WipeMedium}, kcm{CanvasModified};
  Keep<uint8_t*> kus{PaintUndoSave}, kums{PaintUndoMaskSave};
  Bytes undo_, undoMask_;
  void SetUp() override {
    PrepareScreen::SetUp();
    undo_.assign(t_.size(), 0), undoMask_.assign(t_.size(), 0);
    PaintUndoSave = undo_.data(), PaintUndoMaskSave = undoMask_.data();
    BrushColorNumeric.Value = 100;
    WipeColor = 0x00204080;
    CanvasModified = 0;
  }
  size_t differing(const Bytes& b, uint32_t colour) const {
    size_t n = 0;
    for (size_t i = 0; i < pixels(); ++i) n += (at(b, i) & 0xFFFFFF) != (colour & 0xFFFFFF);
    return n;
  }
};

TEST_F(FilmWipe, WithTheMediumOffTheFrameTakesTheWipeColourAndTheSettingsStay) {
  struct Case {
    int32_t wipeMedium, medium, filter;
    bool solid;
  } cases[] = {{0, 3, 1, true}, {1, 5, 0, true}, {0, 0, 1, true}, {1, 3, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "wipe medium " << c.wipeMedium << ", medium " << c.medium);
    seed(uint32_t(c.medium + 10 * c.wipeMedium));
    const Bytes before = t_;
    WipeMedium = c.wipeMedium;
    PaintMedium = c.medium;
    PaintFilter = c.filter;
    PaintZoomNumeric.Value = 2;
    PaintColor = 0x00FFEEDD;
    CanvasModified = 0;
    Wipe();
    if (c.solid)
      EXPECT_EQ(differing(t_, WipeColor), 0u);
    else
      EXPECT_GT(differing(t_, WipeColor), pixels() / 2);
    EXPECT_EQ(undo_, before);
    EXPECT_EQ(CanvasModified, 1);
    EXPECT_EQ(PaintColor, 0x00FFEEDDu);
    EXPECT_EQ(PaintZoomNumeric.Value, 2);
    EXPECT_EQ(PaintMedium, c.medium);
    EXPECT_EQ(PaintFilter, c.filter);
  }
}

// In mask drawing the wipe lays the mask value into the mask's red byte over the whole frame
// and leaves the canvas; the mask before is kept for undo.
TEST_F(FilmWipe, InMaskDrawingTheMaskTakesTheMaskValueAndTheCanvasStays) {
  Keep<int32_t> kmm{MaskModified};
  MaskMode = 1;
  PaintMaskNumeric.Value = 30;
  MaskModified = 0;
  const Bytes canvas = t_, mask = k_;
  Wipe();
  size_t off = 0;
  for (size_t i = 0; i < pixels(); ++i) off += px::red(at(k_, i)) != p_maskValueByte(30);
  EXPECT_EQ(off, 0u);
  EXPECT_EQ(t_, canvas);
  EXPECT_EQ(undoMask_, mask);
  EXPECT_EQ(MaskModified, 1);
  EXPECT_EQ(CanvasModified, 0);
}

}  // namespace
