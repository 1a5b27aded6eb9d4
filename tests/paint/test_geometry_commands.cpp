// The geometry menu's commands: deleting, selecting, hiding, keeping and restoring strokes, their
// shape keys, and placing the current paste into the palette area with a scripted pen on the
// off-screen screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "paint/controls.h"
#include "paint/correct.h"
#include "paint/entry.h"
#include "paint/geometry.h"
#include "paint/geometry_commands.h"
#include "paint/palette.h"
#include "paint/paste.h"
#include "platform/bytes/pixel.h"
#include "tests/paint/canvas_screen.h"
#include "tests/paint/pen_fixture.h"
#include "tests/paint/geometry_page_fixture.h"
#include "paint/stroke_shapes.h"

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
  Keep<char[PaintNameSize]> kpaste{paintCorrectPasteName};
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

namespace {

using geometry_page::GeometryPage;

class GeometryList : public GeometryPage {
 protected:
  static std::string names(PaintStroke* list) {
    std::string out;
    for (PaintStroke* s = list; s; s = s->next) out += (out.empty() ? "" : " ") + std::to_string(int(points(s)[0]));
    return out;
  }
  static int32_t selectedCount() {
    int32_t n = 0;
    for (PaintStroke* s = paintStrokes; s; s = s->next) n += s->selected;
    return n;
  }
};

// Deleting the selection makes the first remaining stroke the selected and current one and
// hands the deleted strokes to the undo; deleting the last leaves no current stroke; with
// nothing selected nothing changes, not even the screen.
TEST_F(GeometryList, DeletingTheSelectionMakesTheFirstRemainingStrokeCurrent) {
  add(5, {10, 10, 30, 10, 30, 30}, true);
  PaintStroke* b = add(5, {20, 10, 30, 10, 30, 30});
  add(5, {30, 10, 30, 20, 40, 30}, true);
  add(0, {40, 40, 44, 44});
  currentPaintStroke = paintStrokes;
  p_deleteGeometry();
  EXPECT_EQ(names(paintStrokes), "20 40");
  EXPECT_EQ(currentPaintStroke, b);
  EXPECT_EQ(b->selected, 1);
  EXPECT_EQ(selectedCount(), 1);
  EXPECT_EQ(paintGeometrySelectionNumeric.Value, 1);
  EXPECT_EQ(names(p_getUndoStrokes()), "10 30");
  {
    b->selected = 0;
    paint_test::Calls calls;
    p_deleteGeometry();
    EXPECT_EQ(names(paintStrokes), "20 40");
    EXPECT_EQ(calls.log.size(), 0u);
  }
  paintGeometryAll = 1;
  p_deleteGeometry();
  EXPECT_EQ(paintStrokes, nullptr);
  EXPECT_EQ(currentPaintStroke, nullptr);
  EXPECT_EQ(paintGeometryAll, 0);
}

// Keep, delete everything, restore twice: two copies of the kept strokes, the second after the
// first; the kept list stays for more; without a kept list restore does nothing.
TEST_F(GeometryList, KeepDeleteAllRestoreTwiceHoldsTwoCopies) {
  p_restoreGeometry();
  EXPECT_EQ(paintStrokes, nullptr);
  add(5, {10, 10, 30, 10, 30, 30}, true);
  add(0, {20, 20, 24, 24});
  p_saveGeometry();
  paintGeometryAll = 1;
  p_deleteGeometry();
  ASSERT_EQ(paintStrokes, nullptr);
  p_restoreGeometry();
  p_restoreGeometry();
  EXPECT_EQ(names(paintStrokes), "10 20 10 20");
  EXPECT_EQ(names(savePaintGeometryStrokes), "10 20");
  EXPECT_NE(paintStrokes, savePaintGeometryStrokes);
  EXPECT_EQ(p_getUndoStrokes(), nullptr) << "a restore clears the geometry undo";
  // A second keep replaces the first.
  p_saveGeometry();
  EXPECT_EQ(names(savePaintGeometryStrokes), "10 20 10 20");
}

TEST_F(GeometryList, HidingAndSelectingActOnTheFlags) {
  PaintStroke* a = add(5, {10, 10, 30, 10, 30, 30}, true);
  PaintStroke* b = add(5, {20, 10, 30, 10, 30, 30});
  PaintStroke* c = add(0, {30, 30, 34, 34});
  p_hideUnselectedGeometry();
  EXPECT_EQ(std::make_tuple(a->hide, b->hide, c->hide), std::make_tuple(0, 1, 1));
  p_unhideGeometry();
  b->hide = 1;
  p_selectAllGeometry();
  EXPECT_EQ(std::make_tuple(a->selected, b->selected, c->selected), std::make_tuple(1, 0, 1));
  EXPECT_EQ(currentPaintStroke, a);
  b->hide = 0;
  paintGeometryAll = 1;
  p_hideSelectedGeometry();
  EXPECT_EQ(std::make_tuple(a->hide, b->hide, c->hide), std::make_tuple(1, 0, 1));
  EXPECT_EQ(selectedCount(), 0);
  EXPECT_EQ(currentPaintStroke, nullptr);
  EXPECT_EQ(paintGeometryAll, 0);
  p_unhideGeometry();
  p_selectGeometry();  // all off: none
  EXPECT_EQ(selectedCount(), 0);
}

// Shape keys: added and deleted at the current frame for the selected strokes; stepping to
// the next key goes from stroke to stroke, and a key past the clip's last frame stops there.
TEST_F(GeometryList, ShapeKeysAreAddedDeletedAndSteppedWithinTheClip) {
  PaintStroke* a = add(5, {10, 10, 30, 10, 30, 30}, true);
  PaintStroke* b = add(5, {20, 10, 30, 10, 30, 30}, true);
  PaintStroke* c = add(5, {30, 10, 40, 10, 40, 30});
  PaintFrameNumeric.Value = 1;
  p_addGeometryShape();
  PaintFrameNumeric.Value = 5;
  p_addShape(a, 3);
  p_addShape(b, 7);
  p_addShape(a, 12);
  p_addGeometryShape();
  EXPECT_EQ(p_countShapes(a->shapes), 4);
  EXPECT_EQ(p_countShapes(b->shapes), 3);
  EXPECT_EQ(p_countShapes(c->shapes), 0);
  p_deleteGeometryShape();
  EXPECT_EQ(p_countShapes(a->shapes), 3);
  EXPECT_EQ(p_countShapes(b->shapes), 2);
  PaintFramesNumeric.Value = 10;
  // From 1: a's next key is 3, from there b's is 7.
  EXPECT_EQ(p_stepShapeFrames(paintStrokes, 1, 1), 7);
  b->selected = 0;
  // From 7, a's next key is at 12, past the clip's 10 frames.
  EXPECT_EQ(p_stepShapeFrames(paintStrokes, 7, 1), 10);
  EXPECT_EQ(p_stepShapeFrames(paintStrokes, 7, 0), 3);
}

// Shape keys a stroke file holds between frames or far out: a step lands on a whole frame of the
// clip, Next moves on past a key just after the frame, and the shapes still wrap round.
// Three steps each.
TEST_F(GeometryList, ShapeKeyStepsPassKeysBetweenFramesAndStopWithinTheClip) {
  PaintFramesNumeric.Value = 10;
  struct Case {
    const char* name;
    std::vector<float> keys;
    int32_t next, from;
    std::vector<int32_t> want;
  } cases[] = {
      {"a key just after the frame is passed", {1, 6.7f, 9}, 1, 3, {6, 7, 9}},
      {"previous over a key between frames, then round", {1, 6.7f, 9}, 0, 9, {6, 1, 9}},
      {"next round to the first", {2, 5}, 1, 5, {2, 5, 2}},
      {"a key beyond the int range", {1, 1e10f}, 1, 2, {10, 10, 10}},
      {"a key below the int range", {-1e10f, 5}, 0, 5, {1, 1, 1}},
      {"a key before frame 1", {-40.5f, 5}, 0, 5, {1, 1, 1}},
      {"a key past the end", {1, 12.5f}, 1, 4, {10, 10, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p_disposeAllStrokes(&paintStrokes, 0);
    PaintStroke* a = add(5, {10, 10, 30, 10, 30, 30}, true);
    for (float k : c.keys) p_addShape(a, k);
    ASSERT_EQ(p_countShapes(a->shapes), int32_t(c.keys.size()));
    int32_t frame = c.from;
    std::vector<int32_t> got;
    for (size_t step = 0; step < c.want.size(); ++step) got.push_back(frame = p_stepShapeFrames(paintStrokes, frame, c.next));
    EXPECT_EQ(got, c.want);
  }
}

// The paste command with its second press outside both the canvas and the palette area ends
// without a change.
TEST_F(GeometryList, PastingWithAPressOutsideCanvasAndPaletteChangesNothing) {
  Keep<int16_t> kl{PaletteLeft}, kr{PaletteRight}, kb{PaletteBottom}, kt{PaletteTop};
  PaletteLeft = 0, PaletteRight = 5, PaletteBottom = 0, PaletteTop = 5;
  p_setImageBufferCoord();
  Keep<int16_t> kx{PaintImageBufferX};
  PaintImageBufferX = 20;  // the canvas image from x 20
  PaintPaste* paste = p_addPaste(0, 0, 4, 4, 4, PaintPasteSingle, "p");
  ASSERT_NE(paste, nullptr);
  ScriptedPen::script = {pen(10, 10, true), pen(10, 10, false), pen(10, 10, true), pen(10, 10, false)};
  p_pasteGeometry();
  EXPECT_EQ(paintStrokes, nullptr);
  EXPECT_EQ(PaletteModified, 0);
  p_deleteAllPaste();
}

}  // namespace
