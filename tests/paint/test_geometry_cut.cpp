// Cutting image areas into pastes: the box fitted to the image with even sides, colour and alpha
// by mask mode, no paste for a shape off the image; on a 2048 x 1556 clip
// a cut with the geometry strokes against an ImageMagick crop, sequence cuts stopped by a press,
// and on a small page the cut tools driven by the pen and the whole-frame cut.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "paint/canvas.h"
#include "paint/canvas_dispatch.h"
#include "paint/entry.h"
#include "paint/geometry_create.h"
#include "paint/geometry_cut.h"
#include "paint/geometry_display.h"
#include "paint/geometry_mode.h"
#include "paint/modes.h"
#include "paint/paste.h"
#include "paint/stroke_list.h"
#include "paint/stroke_matrix.h"
#include "paint/stroke_shapes.h"
#include "paint/stroke_transform.h"
#include "paint/stroke_undo.h"
#include "shell/cursor.h"
#include "tests/paint/clip_fixture.h"
#include "tests/paint/geometry_fixture.h"
#include "tests/paint/geometry_page_fixture.h"
#include "tests/paint/stroke_list_fixture.h"
#include "tests/support/offscreen.h"

namespace {

using frame_screen::Bytes;
using paint_test::Keep;

constexpr int Alpha = 0, Blue = 1, Green = 2, Red = 3;

int32_t pasteCount() {
  int32_t n = 0;
  for (PaintPaste* p = paintPasteList; p; p = p->next) ++n;
  return n;
}

const uint8_t* pastePixel(const PaintPaste* p, int32_t x, int32_t y) {
  return p->data + (size_t(y) * size_t(p->width) + size_t(x)) * 4;
}

// A selected rectangle stroke of the working list, drawn as a cut shape at `opacity`.
PaintStroke* addShape(PaintStroke** list, std::vector<float> xy, float opacity = 100) {
  PaintStroke* s = stroke_list_test::appendNew(list, "shape", 0, std::move(xy));
  s->start_frame = 1, s->end_frame = 100;
  s->selected = 1;
  s->chBrushColor->value = opacity;
  s->chMaskA->value = 100;  // drawn white in mask mode 1 too
  p_findOneStrokeCenter(s);
  p_findOneStrokeBBox(s);
  return s;
}

// ---- a small odd-width frame ----

class CutScreen : public geometry_test::GeometryScreen {
 protected:
  CutScreen() : GeometryScreen(63, 40) {}
  Keep<int32_t> kmm{MaskMode};
  PaintStroke* list_ = nullptr;

  void TearDown() override {
    paintStrokes = nullptr;
    p_disposeAllStrokes(&list_, 0);
    p_deleteAllPaste();
    GeometryScreen::TearDown();
  }
  // Cuts the current frame with the strokes of list_ drawn white; the new paste, or null when
  // none was made.
  PaintPaste* cut() {
    paintStrokes = list_;
    PaintPaste* before = paintCurrentPaste;
    const int32_t count = pasteCount();
    p_setCutParameters(list_, 0, 0, 0, 0, 100, 0xffffff, 0);
    p_cutOneFrame(0, nullptr, 0);
    p_unsetCutParameters(list_, 0);
    paintStrokes = nullptr;
    if (paintCurrentPaste == before) {
      EXPECT_EQ(pasteCount(), count) << "no paste is listed without becoming current";
      return nullptr;
    }
    return paintCurrentPaste;
  }
};

TEST_F(CutScreen, TheBoxIsFittedToTheImageWithEvenSides) {
  // The rectangle's box reaches 5 pixels beyond its points; the image is 63 x 40.
  struct Case {
    const char* what;
    std::vector<float> points;
    float x, y;
    int32_t w, h;
  };
  const Case cases[] = {
      {"even inside stays", {10, 10, 29, 19}, 5, 5, 30, 20},
      {"odd width grows right, odd height up", {10, 10, 28, 18}, 5, 5, 30, 20},
      {"odd width at the right edge grows left", {51, 10, 70, 19}, 45, 5, 18, 20},
      {"odd height at the top edge grows down", {10, 28, 29, 50}, 5, 22, 30, 18},
      {"the whole odd width stays odd", {-10, 10, 80, 19}, 0, 5, 63, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    addShape(&list_, c.points);
    PaintPaste* p = cut();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->origin_x, c.x);
    EXPECT_EQ(p->origin_y, c.y);
    EXPECT_EQ(p->width, c.w);
    EXPECT_EQ(p->height, c.h);
    EXPECT_EQ(p->depth, 4);
    EXPECT_EQ(p->kind, PaintPasteSingle);
    EXPECT_GT(p->outline_count, 0) << "the outline is computed";
    paintStrokes = nullptr;
    p_disposeAllStrokes(&list_, 0);
  }
}

TEST_F(CutScreen, NoPasteForAShapeOffTheImageOrNoShapeDrawn) {
  addShape(&list_, {10, 10, 29, 19});
  PaintPaste* kept = cut();
  ASSERT_TRUE(kept);
  struct Case {
    const char* what;
    std::vector<float> points;
    bool selected;
    int32_t firstFrame;
  };
  const Case cases[] = {
      {"right of the image", {100, 10, 120, 19}, true, 1},
      {"below the image", {10, -60, 29, -30}, true, 1},
      {"not selected", {10, 10, 29, 19}, false, 1},
      {"not in its frame range", {10, 10, 29, 19}, true, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PaintStroke* other = nullptr;
    PaintStroke* s = addShape(&other, c.points);
    s->selected = c.selected ? 1 : 0;
    s->start_frame = c.firstFrame;
    std::swap(other, list_);
    EXPECT_EQ(cut(), nullptr);
    EXPECT_EQ(paintCurrentPaste, kept) << "the current paste stays";
    EXPECT_EQ(PaintZoomNumeric.Value, 1);
    EXPECT_EQ(paintProcessing, 0);
    std::swap(other, list_);
    p_disposeAllStrokes(&other, 0);
  }
}

TEST_F(CutScreen, ColourAndAlphaFollowTheMaskMode) {
  // Half opacity gives partial coverage; the random mask holds 0 and 255 among its values.
  addShape(&list_, {10, 8, 40, 30}, 50);
  {
    const Bytes destination = t_, mask = k_;
    MaskMode = 0;
    PaintPaste* coverage = cut();
    ASSERT_TRUE(coverage);
    const int32_t w = coverage->width, h = coverage->height, x0 = int32_t(coverage->origin_x),
                  y0 = int32_t(coverage->origin_y);
    ASSERT_EQ(w, 42);
    ASSERT_EQ(h, 34);
    MaskMode = 1;
    PaintPaste* grey = cut();
    MaskMode = 2;
    PaintPaste* held = cut();
    ASSERT_TRUE(grey && held);
    int partial = 0, fullMask = 0, bad = 0;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const size_t i = (size_t(y + y0) * size_t(W) + size_t(x + x0)) * 4;
        const uint8_t* c = pastePixel(coverage, x, y);
        const uint8_t* g = pastePixel(grey, x, y);
        const uint8_t* m = pastePixel(held, x, y);
        const int cover = c[Alpha], maskRed = mask[i + Red];
        partial += cover > 0 && cover < 255;
        fullMask += cover > 0 && maskRed == 255;
        const int want = (255 - maskRed) * cover / 255;
        const bool ok = c[Blue] == destination[i + Blue] && c[Green] == destination[i + Green] &&
                        c[Red] == destination[i + Red] && g[Blue] == maskRed && g[Green] == maskRed &&
                        g[Red] == maskRed && g[Alpha] == cover && m[Blue] == destination[i + Blue] &&
                        m[Green] == destination[i + Green] && m[Red] == destination[i + Red] && m[Alpha] == want;
        if (!ok && ++bad <= 4) {
          ADD_FAILURE() << "pixel " << x << ", " << y << ": coverage " << cover << " mask " << maskRed
                        << " held alpha " << int(m[Alpha]) << " want " << want << ", grey alpha " << int(g[Alpha]);
        }
      }
    EXPECT_GT(partial, 500) << "half opacity covers partly";
    EXPECT_GT(fullMask, 10) << "a full mask under the shape gives alpha 0";
  }
}

// ---- a 2048 x 1556 clip in the cut-paste menu ----

class GeometryCut : public paint_clips::PaintClipFixture {
 protected:
  Keep<PaintStroke*> kg{paintGeometryStrokes}, kcp{paintCutPasteStrokes}, kcur{currentPaintStroke};
  Keep<int32_t> kgm{paintGeometryMenu}, kwin{WindowGID}, kmx{GraphicsMaxX}, kmy{GraphicsMaxY},
      kacbuf{GraphicsAcbuf}, kmm{MaskMode}, kseq{paintGeometryCutSequence}, kmed{paintGeometryCutMedium},
      kkeep{paintKeepCutSelected}, krect{paintRectGeometryCut}, kedit{paintGeometryEditType},
      ktype{paintGeometryType}, ktiles{Tiles};
  Keep<int32_t*> kacc{IP_AcbufBuffer};
  // Paint points these at its pool buffers, which the fixture frees: a later test must not
  // find them.
  Keep<uint8_t*> ktmp{PaintTmp2}, kz{PaintZBuffer}, kbb{PaintBackBuffer}, kus{PaintUndoSave},
      kdm{PaintDestMaskBuffer};
  // The cut-paste menu loads the strokes' settings into the live ones.
  paint_test::KeptStrokeSettings kept_;
  std::vector<int32_t> acc_;
  int32_t gid_ = 0;

  void SetUp() override {
    PaintClipFixture::SetUp();
    if (HasFatalFailure()) return;
    gid_ = OffscreenWindowOpen(W, H, "cut");
    ASSERT_GT(gid_, 0);
    WindowGID = gid_;
    acc_.assign(size_t(W) * H * 4, 0);
    IP_AcbufBuffer = acc_.data();
    GraphicsAcbuf = 1;  // the grey of white is 255 through the accumulation
    paintGeometryCutSequence = 0, paintGeometryCutMedium = 0, paintKeepCutSelected = 0;
    inputs(PAINT_FRONT_CLIP, 12);
  }
  void TearDown() override {
    if (paintGeometryMenu) p_leavePaintGeometry();
    paintStrokes = nullptr;
    p_disposeAllStrokes(&paintGeometryStrokes, 0);
    p_disposeAllStrokes(&paintCutPasteStrokes, 0);
    p_clearUndoBuffer();
    p_deleteAllPaste();
    if (gid_ > 0) winclose(gid_);
    PaintClipFixture::TearDown();
  }
  // Paint at `frame`, the cut-paste menu entered with `shapes` as the geometry strokes.
  void cutPasteMenu(int32_t frame, PaintStroke* shapes) {
    enter(frame);
    GraphicsMaxX = W - 1, GraphicsMaxY = H - 1;
    viewport(-200, Screencoord(W - 1), -200, Screencoord(H - 1));
    p_setOrtho(0, 0);
    p_changePixelRatio(0);
    // The screen holds the whole frame: no quarter tiles.
    Tiles = 0;
    TileCurrent = 1;
    p_setImageBufferCoord();
    paintGeometryStrokes = shapes;
    PaintMenu = 1;
    p_enterPaintGeometry(0);
  }
  static bool haveImageMagick() { return std::system("convert -version >/dev/null 2>&1") == 0; }
  // The destination as a picture file top row first, cropped by ImageMagick to w x h at the image
  // pixel (x, y) counted from the bottom; the crop's B, G, R bytes by row from the top.
  std::vector<uint8_t> crop(int32_t w, int32_t h, int32_t x, int32_t y) const {
    const std::string in = std::string(ZELKO_TEST_TMP) + "/cut_destination.ppm",
                      out = std::string(ZELKO_TEST_TMP) + "/cut_crop.ppm";
    FILE* f = std::fopen(in.c_str(), "wb");
    if (!f) return {};
    std::fprintf(f, "P6\n%d %d\n255\n", int(W), int(H));
    for (int32_t row = H - 1; row >= 0; --row)
      for (int32_t col = 0; col < W; ++col) {
        const uint8_t* p = PaintDestination + (size_t(row) * W + col) * 4;
        std::fputc(p[Red], f), std::fputc(p[Green], f), std::fputc(p[Blue], f);
      }
    std::fclose(f);
    const std::string command = "convert '" + in + "' -crop " + std::to_string(w) + "x" + std::to_string(h) + "+" +
                                std::to_string(x) + "+" + std::to_string(H - y - h) + " +repage '" + out + "'";
    if (std::system(command.c_str()) != 0) return {};
    f = std::fopen(out.c_str(), "rb");
    if (!f) return {};
    int cw = 0, ch = 0, depth = 0;
    std::vector<uint8_t> bgr;
    if (std::fscanf(f, "P6 %d %d %d", &cw, &ch, &depth) == 3 && cw == w && ch == h && std::fgetc(f) != EOF) {
      std::vector<uint8_t> rgb(size_t(w) * h * 3);
      if (std::fread(rgb.data(), 1, rgb.size(), f) == rgb.size()) {
        bgr.resize(rgb.size());
        for (size_t i = 0; i < rgb.size(); i += 3) bgr[i] = rgb[i + 2], bgr[i + 1] = rgb[i + 1], bgr[i + 2] = rgb[i];
      }
    }
    std::fclose(f);
    return bgr;
  }
};

TEST_F(GeometryCut, ACutWithTheLastGeometryStrokeEqualsACropOfTheDestination) {
  if (!haveImageMagick()) GTEST_SKIP() << "no ImageMagick";
  PaintStroke* shapes = nullptr;
  const int32_t X = 700, Y = 400;
  addShape(&shapes, {0, 0, 20, 20})->selected = 0;
  addShape(&shapes, {float(X), float(Y), float(X + 99), float(Y + 49)})->selected = 0;
  cutPasteMenu(1, shapes);
  MaskMode = 0;
  p_cutGeometry();
  PaintPaste* p = paintCurrentPaste;
  ASSERT_TRUE(p);
  ASSERT_EQ(pasteCount(), 1);
  // The box reaches 5 pixels beyond the rectangle.
  EXPECT_EQ(p->origin_x, float(X - 5));
  EXPECT_EQ(p->origin_y, float(Y - 5));
  ASSERT_EQ(p->width, 110);
  ASSERT_EQ(p->height, 60);
  const std::vector<uint8_t> want = crop(100, 50, X, Y);
  ASSERT_EQ(want.size(), size_t(100 * 50 * 3));
  int bad = 0;
  for (int32_t y = -5; y < 55 && bad < 4; ++y)
    for (int32_t x = -5; x < 105 && bad < 4; ++x) {
      const uint8_t* got = pastePixel(p, x + 5, y + 5);
      const bool inside = x >= 0 && x < 100 && y >= 0 && y < 50;
      if (!inside) {
        if (got[Alpha] != 0) ++bad, ADD_FAILURE() << "alpha outside at " << x << ", " << y;
        continue;
      }
      // The antialiased edges cover their pixels partly.
      const bool edge = x == 0 || x == 99 || y == 0 || y == 49;
      const uint8_t* w = &want[(size_t(49 - y) * 100 + x) * 3];
      if ((!edge && got[Alpha] != 255) || got[Blue] != w[0] || got[Green] != w[1] || got[Red] != w[2])
        ++bad, ADD_FAILURE() << "pixel " << x << ", " << y << " alpha " << int(got[Alpha]) << " " << int(got[Blue]) << "," << int(got[Green]) << "," << int(got[Red]) << " want " << int(w[0]) << "," << int(w[1]) << "," << int(w[2]);
    }
  for (PaintStroke* s = paintGeometryStrokes; s; s = s->next) EXPECT_EQ(s->selected, 0) << "none stays selected";
  // The paste stroke: in the cut-paste list, naming the paste, selected and current.
  PaintStroke* last = p_lastStroke(paintStrokes);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->type, 6);
  EXPECT_STREQ(last->paste_name, p->name);
  EXPECT_EQ(last->selected, 1);
  EXPECT_EQ(currentPaintStroke, last);
  EXPECT_EQ(paintGeometryEditType, 2) << "the Edit pointer mode after one cut";
}

TEST_F(GeometryCut, ASequenceCutMakesAFrameForEachFrameUntilAPress) {
  struct Case {
    const char* what;
    std::vector<bool> presses;  // read after each frame
    int16_t end;
  };
  const Case cases[] = {
      {"frames 10 to 12", {}, 2},
      {"a press during frame 11", {false, true}, 1},
  };
  GraphicsAcbuf = 0;  // the shapes drawn once, without the antialiasing passes
  PaintStroke* shapes = nullptr;
  addShape(&shapes, {300, 200, 339, 229});
  cutPasteMenu(10, shapes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(PaintFrameNumeric.Value, 10);
    PaintFramesNumeric.Value = 12;
    paintGeometryCutSequence = 1;
    paint_clips::ScriptedPen::script = c.presses;
    PaintStroke* cutPaste = paintStrokes;
    paintStrokes = paintGeometryStrokes;
    p_cutGeometryFrames();
    paintStrokes = cutPaste;
    EXPECT_EQ(PaintFrameNumeric.Value, 10) << "back at the first frame";
    PaintPaste* head = paintCurrentPaste;
    ASSERT_TRUE(head);
    EXPECT_EQ(head->kind, PaintPasteSequence);
    EXPECT_EQ(head->start_frame, 0);
    EXPECT_EQ(head->end_frame, c.end);
    std::vector<uint8_t> firstPixel;
    int16_t n = 0;
    for (PaintPaste* m = head->members; m; m = m->next, ++n) {
      EXPECT_EQ(std::string(m->name), std::string(head->name) + "." + std::to_string(n));
      EXPECT_EQ(m->width, 50);
      EXPECT_EQ(m->height, 40);
      EXPECT_GT(pastePixel(m, 10, 10)[Alpha], 0) << "member " << n << " holds the coverage";
      firstPixel.push_back(pastePixel(m, 10, 10)[Blue]);
    }
    EXPECT_EQ(n, c.end + 1);
    for (int16_t k = 1; k < n; ++k) EXPECT_NE(firstPixel[k], firstPixel[0]) << "member " << k << " is its own frame";
    p_deleteAllPaste();
  }
}

// ---- the cut-paste page with the pen ----

class CutPage : public geometry_page::GeometryPage {
 protected:
  Keep<int32_t> kmm{MaskMode}, kseq{paintGeometryCutSequence}, kmed{paintGeometryCutMedium},
      kkeep{paintKeepCutSelected}, krect{paintRectGeometryCut}, kpoly{paintPolyGeometryCut},
      kcp{paintGeometryPrefControlPoints}, kthick{paintGeometryPrefThickLine}, kbc{BrushColorNumeric.Value};
  Keep<int16_t> kcxx{PaintFrameBufferXX};

  void SetUp() override {
    GeometryPage::SetUp();
    paintGeometryMenu = 2;
    paintGeometryType = 6;
    paintGeometryEditType = 0;
    paintGeometryCutSequence = paintGeometryCutMedium = paintKeepCutSelected = 0;
    paintGeometryDisplayType = 0, paintGeometryPrefControlPoints = 1, paintGeometryPrefThickLine = 0;
    BrushColorNumeric.Value = 60;
    MaskMode = 0;
    // Presses right of column 50 lie off the canvas.
    PaintFrameBufferXX = 50;
    // The canvas projection the paint module draws strokes with.
    viewport(-200, Screencoord(W - 1), -200, Screencoord(H - 1));
    p_setOrtho(0, 0);
  }
  void TearDown() override {
    p_deleteAllPaste();
    GeometryPage::TearDown();
  }
  using PenSample = paint_test::PenSample;
  static void script(std::initializer_list<PenSample> samples) {
    for (const PenSample& p : samples) paint_test::ScriptedPen::script.push_back(p);
  }
  // A fresh press at (x, y): the pen lifted (read twice) then pressed.
  static void pressAt(int x, int y) { script({pen(x, y, false), pen(x, y, false), pen(x, y, true)}); }
  // One rectangle drawn with the pen: pressed at (x0, y0), dragged to (x1, y1), lifted.
  static void dragRectangle(int x0, int y0, int x1, int y1) {
    pressAt(x0, y0);
    script({pen(x0, y0, true), pen((x0 + x1) / 2, (y0 + y1) / 2, true), pen(x1, y1, true), pen(x1, y1, false)});
  }
  static void pressOffCanvas() { pressAt(60, 10); }
  // A polygon point placed with a click at (x, y).
  static void clickAt(int x, int y) { script({pen(x, y, false), pen(x, y, true), pen(x, y, false)}); }
};

TEST_F(CutPage, TheRectangleToolCutsTheDraggedAreaAndPlacesItsPaste) {
  struct Case {
    const char* what;
    int32_t keep;
    int32_t cuts;
    int32_t editType;  // the pointer mode afterwards
  };
  const Case cases[] = {
      {"one cut", 0, 1, 2},
      {"cuts until a press off the canvas", 1, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    paintKeepCutSelected = c.keep;
    paintGeometryEditType = 0;
    dragRectangle(20, 10, 40, 25);
    if (c.keep) {
      dragRectangle(5, 30, 14, 39);
      pressOffCanvas();
    }
    paintRectGeometryCut = 1;
    p_selectRectGeometryCut();
    EXPECT_EQ(paintRectGeometryCut, 0) << "the toggle goes off";
    EXPECT_EQ(pasteCount(), c.cuts);
    // The settings of the cut are put back; only paste strokes are left.
    EXPECT_EQ(paintGeometryDisplayType, 0);
    EXPECT_EQ(paintGeometryPrefControlPoints, 1);
    EXPECT_EQ(BrushColorNumeric.Value, 60);
    EXPECT_EQ(paintGeometryEditType, c.editType);
    EXPECT_EQ(paintGeometryType, 6);
    ASSERT_EQ(p_countStrokes(paintStrokes, 1), c.cuts);
    for (PaintStroke* s = paintStrokes; s; s = s->next) EXPECT_EQ(s->type, 6);
    // The first cut: the box of (20, 10) .. (40, 25) and its 5-pixel margin, made even.
    PaintPaste* first = paintPasteList;
    ASSERT_TRUE(first);
    EXPECT_EQ(first->origin_x, 15);
    EXPECT_EQ(first->origin_y, 5);
    EXPECT_EQ(first->width, 32);
    EXPECT_EQ(first->height, 26);
    EXPECT_EQ(pastePixel(first, 15, 12)[Alpha], 254) << "inside the rectangle";
    EXPECT_EQ(pastePixel(first, 2, 12)[Alpha], 0) << "in the margin";
    PaintStroke* placed = p_lastStroke(paintStrokes);
    EXPECT_STREQ(placed->paste_name, p_getCurrentPasteName());
    EXPECT_EQ(placed->selected, 1);
    EXPECT_EQ(currentPaintStroke, placed);
    p_disposeAllStrokes(&paintStrokes, 0);
    currentPaintStroke = nullptr;
    p_clearUndoBuffer();
    p_deleteAllPaste();
  }
}

TEST_F(CutPage, ThePolygonToolCutsWithThreePointsOrMore) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> points;
    int32_t pastes;
  };
  const Case cases[] = {
      {"two points make no cut", {{10, 10}, {30, 10}}, 0},
      {"a triangle cuts", {{10, 10}, {30, 10}, {20, 30}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The first press places the first point; a press off the canvas ends the polygon.
    pressAt(c.points[0].first, c.points[0].second);
    script({pen(c.points[0].first, c.points[0].second, true), pen(c.points[0].first, c.points[0].second, false)});
    for (size_t k = 1; k < c.points.size(); ++k) clickAt(c.points[k].first, c.points[k].second);
    clickAt(60, 10);
    paintGeometryOpenPoly = 1, paintGeometryInterpType = 1;
    paintPolyGeometryCut = 1;
    p_selectPolyGeometryCut();
    EXPECT_EQ(paintPolyGeometryCut, 0);
    EXPECT_EQ(pasteCount(), c.pastes);
    EXPECT_EQ(p_countStrokes(paintStrokes, 1), c.pastes) << "the polygon is gone, a paste stroke per cut";
    if (c.pastes) {
      // The triangle's box (10, 10) .. (30, 30) with the margin.
      EXPECT_EQ(paintCurrentPaste->origin_x, 5);
      EXPECT_EQ(paintCurrentPaste->width, 32);
      EXPECT_EQ(paintCurrentPaste->height, 32);
      EXPECT_EQ(pastePixel(paintCurrentPaste, 15, 8)[Alpha], 254) << "inside the closed polygon";
      EXPECT_EQ(pastePixel(paintCurrentPaste, 5, 20)[Alpha], 0) << "outside it";
    }
    if (!c.pastes) {
      // With a cut the menu then shows the new paste stroke's settings.
      EXPECT_EQ(paintGeometryOpenPoly, 1) << "the polygon settings are put back";
      EXPECT_EQ(paintGeometryInterpType, 1);
    }
    EXPECT_EQ(paintGeometryPrefControlPoints, 1);
    EXPECT_EQ(BrushColorNumeric.Value, 60);
    p_disposeAllStrokes(&paintStrokes, 0);
    currentPaintStroke = nullptr;
    p_clearUndoBuffer();
    p_deleteAllPaste();
  }
}

TEST_F(CutPage, TheWholeFrameCutTakesTheMaskModesAlpha) {
  for (int32_t mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    MaskMode = mode;
    p_cutFrame();
    PaintPaste* p = paintCurrentPaste;
    ASSERT_TRUE(p);
    ASSERT_EQ(p->width, W);
    ASSERT_EQ(p->height, H);
    EXPECT_EQ(p->origin_x, 0);
    EXPECT_EQ(p->origin_y, 0);
    const uint8_t* source = mode == 1 ? PaintMask : PaintDestination;
    int bad = 0;
    for (size_t i = 0; i < size_t(W) * H; ++i) {
      const uint8_t* got = p->data + i * 4;
      const int alpha = mode == 2 ? 255 - PaintMask[i * 4 + Red] : 255;
      if ((got[Alpha] != alpha || got[Blue] != source[i * 4 + Blue] || got[Green] != source[i * 4 + Green] ||
           got[Red] != source[i * 4 + Red]) &&
          ++bad <= 4)
        ADD_FAILURE() << "pixel " << i << " alpha " << int(got[Alpha]) << " want " << alpha;
    }
    EXPECT_GT(p->outline_count, 0);
    PaintStroke* placed = p_lastStroke(paintStrokes);
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->type, 6);
    EXPECT_STREQ(placed->paste_name, p->name);
    EXPECT_EQ(PaintZoomNumeric.Value, 1);
  }
}

}  // namespace
