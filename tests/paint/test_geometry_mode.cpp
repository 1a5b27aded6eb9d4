// Geometry mode: what entering, switching lists and leaving record and restore, the stroke
// counters, the quarter tiles of a large frame, tacking selected or all strokes and undoing a
// tack, and processing an animated stroke into the frames of a 2048 x 1556 clip (whole frames
// and fields, to the last frame or until a press), the moving rectangle found in the stored
// frames by ImageMagick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "paint/animation.h"
#include "paint/brushedit.h"
#include "paint/brushes.h"
#include "paint/canvas_dispatch.h"
#include "paint/brushset.h"
#include "paint/controls.h"
#include "paint/entry.h"
#include "paint/geometry_mode.h"
#include "paint/modes.h"
#include "paint/palette.h"
#include "paint/stroke_args.h"
#include "paint/stroke_channels.h"
#include "paint/stroke_list.h"
#include "paint/stroke_shapes.h"
#include "paint/stroke_transform.h"
#include "paint/stroke_undo.h"
#include "paint/stroke_update.h"
#include "paint/undo.h"
#include "paint/zoom.h"
#include "shell/tile.h"
#include "channels/channel.h"
#include "imgproc/ip.h"
#include "paint/canvas.h"
#include "tests/paint/clip_fixture.h"
#include "tests/paint/geometry_fixture.h"
#include "tests/support/offscreen.h"
#include "tests/paint/stroke_list_fixture.h"
#include "zevezazave/frameGeometry.h"

namespace {

using frame_screen::Bytes;
using geometry_test::GeometryScreen;
using paint_test::Keep;
using stroke_list_test::appendNew;

int32_t countOf(PaintStroke* list) { return p_countStrokes(list, 1); }

class GeometryMode : public geometry_test::GeometryModeScreen {};

TEST_F(GeometryMode, EnteringSwitchingAndLeavingSaveAndRestoreTheirState) {
  appendNew(&geometry_, "rectangle", 0, {1, 1, 4, 4});
  appendNew(&pastes_, "paste", 6, {2, 2});
  paintGeometryStrokes = geometry_, paintCutPasteStrokes = pastes_;
  paintGeometryLastType = 2;
  slotRate(2, 22), slotRate(6, 66);
  BrushRateNumeric.Value = 50;
  PaintMedium = 1, PaintDisplayMedium = 1, PaintCustomMedium = 0;
  geometryUndoBufferValid = 1;

  // From free-hand painting into the geometry list.
  p_enterPaintGeometry(1);
  EXPECT_EQ(paintGeometryMenu, 1);
  EXPECT_EQ(paintStrokes, geometry_);
  EXPECT_EQ(paintGeometryType, 2);
  EXPECT_EQ(BrushRateNumeric.Value, 22) << "the type's brush settings";
  EXPECT_EQ(GeometryBrushArg[10].rate, 50) << "free-hand settings kept in slot 10";
  EXPECT_EQ(paintGeometrySavedMedium, 1);
  EXPECT_EQ(geometryUndoBufferValid, 0);
  EXPECT_EQ(paintGeometryCountNumeric.Value, 1);
  currentPaintStroke = geometry_;
  BrushRateNumeric.Value = 23;

  // Geometry list to cut-and-paste list.
  p_enterPaintGeometry(0);
  EXPECT_EQ(paintGeometryMenu, 2);
  EXPECT_EQ(paintStrokes, pastes_);
  EXPECT_EQ(paintGeometryStrokes, geometry_);
  EXPECT_EQ(paintGeometryType, 6);
  EXPECT_EQ(currentPaintStroke, nullptr) << "not a member of the new working list";
  EXPECT_EQ(GeometryBrushArg[2].rate, 23);
  EXPECT_EQ(BrushRateNumeric.Value, 66);

  // The same list again changes no list but records the media again.
  PaintMedium = 3;
  p_enterPaintGeometry(0);
  EXPECT_EQ(paintGeometryMenu, 2);
  EXPECT_EQ(paintStrokes, pastes_);
  EXPECT_EQ(paintGeometrySavedMedium, 3);

  // Back to the geometry list, with the type last used there.
  BrushRateNumeric.Value = 67;
  p_enterPaintGeometry(1);
  EXPECT_EQ(paintGeometryMenu, 1);
  EXPECT_EQ(paintStrokes, geometry_);
  EXPECT_EQ(paintCutPasteStrokes, pastes_);
  EXPECT_EQ(paintGeometryType, 2);
  EXPECT_EQ(GeometryBrushArg[6].rate, 67);
  EXPECT_EQ(BrushRateNumeric.Value, 23);

  // Leaving: the list written back, free-hand brush and recorded media back.
  PaintMedium = 4;
  paintGeometryType = 4;
  BrushRateNumeric.Value = 44;
  geometryUndoBufferValid = 1;
  p_leavePaintGeometry();
  EXPECT_EQ(paintGeometryMenu, 0);
  EXPECT_EQ(paintStrokes, nullptr);
  EXPECT_EQ(paintGeometryStrokes, geometry_);
  EXPECT_EQ(BrushRateNumeric.Value, 50);
  EXPECT_EQ(GeometryBrushArg[4].rate, 44);
  EXPECT_EQ(paintGeometryLastType, 4);
  EXPECT_EQ(PaintMedium, 3);
  EXPECT_EQ(geometryUndoBufferValid, 0);

  // Outside the mode leaving changes nothing.
  p_leavePaintGeometry();
  EXPECT_EQ(BrushRateNumeric.Value, 50);
  EXPECT_EQ(paintGeometryMenu, 0);
}

// Entered with the brush editor open, the palette area goes back to the palette and the page
// layout to its own.
TEST_F(GeometryMode, EnteringWithTheBrushEditorOpenGoesBackToThePalette) {
  Keep<int32_t> kbrush{BrushMenu}, kswipe{SwipeY}, kswipe3{Swipe3Y};
  paintGeometryStrokes = nullptr;
  BrushMenu = 1, SwipeY = 1, Swipe3Y = 2;
  p_enterPaintGeometry(1);
  EXPECT_EQ(BrushMenu, 0);
  EXPECT_EQ(SwipeY, 0);
  EXPECT_EQ(Swipe3Y, 1);
  p_leavePaintGeometry();
}

TEST_F(GeometryMode, LeavingAReducedViewGoesToZoomOneAMagnifiedOneStays) {
  for (int32_t zoom : {-1, 0, 2}) {
    SCOPED_TRACE(zoom);
    p_enterPaintGeometry(1);
    PaintZoomNumeric.Value = zoom;
    TileCurrent = zoom >= 1 ? 1 : 2;
    saveHomeValid = 1;
    p_leavePaintGeometry();
    EXPECT_EQ(PaintZoomNumeric.Value, zoom > 0 ? zoom : 1);
    EXPECT_EQ(saveHomeValid, zoom > 0 ? 1 : 0);
    if (zoom <= 0) {
      EXPECT_EQ(TileCurrent, 1);
    }
  }
}

TEST_F(GeometryMode, StrokeCountersFollowTheWorkingList) {
  struct Case {
    std::vector<bool> hidden;
    int32_t selection, count, countMin, selectionMax, selectionAfter;
  };
  const Case cases[] = {
      {{}, 3, 0, 0, 1, 1},
      {{false, true, false}, 5, 3, 1, 2, 2},
      {{false, false, false}, 2, 3, 1, 3, 2},
      {{true}, 0, 1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hidden.size());
    PaintStroke* list = nullptr;
    for (bool h : c.hidden) appendNew(&list, "s")->hide = h ? 1 : 0;
    paintStrokes = list;
    paintGeometrySelectionNumeric.Min = 1;
    paintGeometrySelectionNumeric.Value = c.selection;
    p_setStrokeCount();
    EXPECT_EQ(paintGeometryCountNumeric.Value, c.count);
    EXPECT_EQ(paintGeometryCountNumeric.Max, c.count);
    EXPECT_EQ(paintGeometryCountNumeric.Min, c.countMin);
    EXPECT_EQ(paintGeometrySelectionNumeric.Max, c.selectionMax);
    EXPECT_EQ(paintGeometrySelectionNumeric.Value, c.selectionAfter);
    paintStrokes = nullptr;
    p_disposeAllStrokes(&list, 0);
  }
}

// The working list's channels hang under the paint channel alone: whatever hung there before
// is let go (kept, not freed), a rebuild replaces the last hierarchy, and every channel of it
// reports its changes to the paint module.
TEST_F(GeometryMode, TheGeometryHierarchyReplacesEveryChildOfThePaintChannel) {
  Keep<ChannelStruct*> kchn{PaintChn}, kgeo{geometryChannel};
  ChannelStruct* paint = ChAllocate("Paint");
  ChannelStruct* earlier = ChAllocate("earlier");
  ChSetFather(earlier, paint);
  PaintChn = paint, geometryChannel = nullptr;
  appendNew(&geometry_, "a"), appendNew(&geometry_, "b");
  paintStrokes = geometry_;
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    p_updateGeometryAnimation();
    ASSERT_NE(geometryChannel, nullptr);
    EXPECT_EQ(ChGetChild(paint), geometryChannel);
    EXPECT_EQ(ChGetBrother(geometryChannel), nullptr);
    EXPECT_EQ(ChGetFather(earlier), nullptr);
    int32_t depth = 0;
    for (ChannelStruct* c = paint; c; c = ChGetNext(paint, c, &depth)) EXPECT_EQ(c->updateCallback, Paint_UpdateCallback);
  }
  ChCutLink(paint);
  p_freeAnimHier(&geometryChannel);
  ChDispose(&earlier);
  ChDispose(&paint);
}

TEST_F(GeometryMode, QuarterTilesOfALargeFramePanAndFindTheirStrokes) {
  FrameWidth = 2048, FrameHeight = 1556;
  struct Case {
    const char* what;
    int32_t type;
    std::vector<float> points;
    bool selected;
    int32_t selectedOnly;
    bool in[4];  // tiles 3, 4, 5, 6
  };
  const Case cases[] = {
      {"lower left", 0, {100, 100, 200, 200}, false, 0, {true, false, false, false}},
      {"upper right", 0, {1500, 1000, 1600, 1100}, false, 0, {false, false, false, true}},
      {"across the middle", 0, {1000, 700, 1030, 790}, false, 0, {true, true, true, true}},
      {"at the seam columns", 0, {1023, 100, 1024, 120}, false, 0, {true, true, false, false}},
      {"a fill counts everywhere", 3, {10, 10}, false, 0, {true, true, true, true}},
      {"unselected, selected only", 0, {100, 100, 200, 200}, false, 1, {false, false, false, false}},
      {"selected, selected only", 0, {100, 100, 200, 200}, true, 1, {true, false, false, false}},
  };
  const int16_t pans[4][2] = {{0, 0}, {1024, 0}, {0, 778}, {1024, 778}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PaintStroke* list = nullptr;
    appendNew(&list, "s", c.type, c.points)->selected = c.selected ? 1 : 0;
    for (int32_t tile = 3; tile <= 6; ++tile) {
      TilePanX = TilePanY = -1;
      EXPECT_EQ(p_setTilePan(list, tile, c.selectedOnly), c.in[tile - 3] ? 1 : 0) << "tile " << tile;
      EXPECT_EQ(TilePanX, pans[tile - 3][0]);
      EXPECT_EQ(TilePanY, pans[tile - 3][1]);
    }
    TilePanX = TilePanY = 5;
    EXPECT_EQ(p_setTilePan(list, 2, 0), 0);
    EXPECT_EQ(TilePanX, 5) << "another tile changes nothing";
    p_disposeAllStrokes(&list, 0);
  }
}

// A box reaching beyond the integer range (a point from a file, an unclipped transform leaf)
// stops at the range's end: a stroke running from the lower left far to the right is still in
// the lower right quarter, and one moved wholly off is in none.
TEST_F(GeometryMode, StrokesReachingBeyondTheIntegerRangeAreInTheTilesTheyCross) {
  FrameWidth = 2048, FrameHeight = 1556;
  struct Case {
    const char* what;
    int32_t type;
    std::vector<float> points;
    float sx, tx;
    bool in[4];  // tiles 3, 4, 5, 6
  };
  const Case cases[] = {
      {"a corner at x 3e9", 4, {100, 100, 3e9f, 100, 100, 700}, 1, 0, {true, true, false, false}},
      {"scaled by 1e8 about its centre", 0, {100, 100, 200, 200}, 1e8f, 0, {true, true, false, false}},
      {"moved 3e9 right", 0, {100, 100, 200, 200}, 1, 3e9f, {false, false, false, false}},
      {"moved 3e9 left", 0, {100, 100, 200, 200}, 1, -3e9f, {false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PaintStroke* list = nullptr;
    PaintStroke* s = appendNew(&list, "s", c.type, c.points);
    ChSetValue(s->chSX, c.sx), ChSetValue(s->chTX, c.tx);
    ChSetValue(s->chCX, 150), ChSetValue(s->chCY, 150);
    for (int32_t tile = 3; tile <= 6; ++tile)
      EXPECT_EQ(p_setTilePan(list, tile, 0), c.in[tile - 3] ? 1 : 0) << "tile " << tile;
    p_disposeAllStrokes(&list, 0);
  }
}

TEST_F(GeometryMode, TackingPaintsSelectedStrokesOrAllAndRemovesThem) {
  struct Case {
    const char* what;
    int32_t all;
    std::vector<bool> selected;
    int32_t left, undone;
    bool tacked;
  };
  const Case cases[] = {
      {"only the selected", 0, {false, true, false}, 2, 1, true},
      {"all", 1, {false, true, false}, 0, 3, true},
      {"all with none selected", 1, {false, false}, 0, 2, true},
      {"none selected", 0, {false, false}, 2, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    p_clearUndoBuffer();
    for (bool s : c.selected) appendNew(&geometry_, "r", 0, {1, 1, 4, 3})->selected = s ? 1 : 0;
    paintGeometryMenu = 1;
    paintStrokes = geometry_;
    paintGeometryAll = c.all;
    geometryUndoBufferValid = 0;
    CanvasModified = 0;
    MaskMode = 0;
    p_tackGeometry();
    geometry_ = paintStrokes;
    EXPECT_EQ(countOf(paintStrokes), c.left);
    EXPECT_EQ(countOf(p_getUndoStrokes()), c.undone);
    EXPECT_EQ(geometryUndoBufferValid, c.tacked ? 1 : 0);
    EXPECT_EQ(CanvasModified, c.tacked ? 1 : 0);
    EXPECT_EQ(paintGeometryAll, 0) << "the all toggle goes off after tacking all";
    for (PaintStroke* s = paintStrokes; s; s = s->next) EXPECT_EQ(s->selected, 0) << "only unselected stay";
    paintStrokes = nullptr;
    p_disposeAllStrokes(&geometry_, 0);
    paintGeometryMenu = 0;
  }
}

// Tacking and undoing over a picture of two greys, 40 left of column 32 and 200 right of it, so
// that a fill seeded at (10, 20) floods the left half, and a mask ramp of reds. Both undo
// copies start as the last change left them, equal to the picture and the mask: a tack that
// draws the mask alone takes no copy of the picture, yet undo with Paint Both swaps it back.
class TackUndo : public GeometryMode {
 protected:
  Keep<int32_t> kboth{PaintBoth}, kmode{MaskMode}, kdraw{paintGeometryDrawType};
  Bytes picture_, mask_;

  void SetUp() override {
    GeometryMode::SetUp();
    const size_t n = size_t(FrameBufferSize);
    picture_.assign(n, 0), mask_.assign(n, 0);
    for (int32_t y = 0; y < FrameHeight; ++y)
      for (int32_t x = 0; x < FrameWidth; ++x) {
        const size_t i = pixel(x, y);
        picture_[i] = 0xFF, picture_[i + 1] = picture_[i + 2] = picture_[i + 3] = x < 32 ? 40 : 200;
        mask_[i + 1] = mask_[i + 2] = mask_[i + 3] = uint8_t((x * 3 + y * 2) % 200);
      }
    load();
  }
  void TearDown() override {
    p_clearUndoBuffer();  // the strokes the last tack took
    GeometryMode::TearDown();
  }
  // The picture, the mask and their undo copies as before the tack; no undo kept.
  void load() {
    std::copy(picture_.begin(), picture_.end(), PaintDestination);
    std::copy(mask_.begin(), mask_.end(), PaintMask);
    std::copy(picture_.begin(), picture_.end(), PaintUndoSave);
    std::copy(mask_.begin(), mask_.end(), PaintUndoMaskSave);
    p_clearUndoBuffer();
    paintGeometryMenu = 1;
    geometryUndoBufferValid = 0;
  }
  static size_t pixel(int32_t x, int32_t y) { return (size_t(y) * size_t(FrameWidth) + size_t(x)) * 4; }
  PaintStroke* add(const char* name, int32_t type, std::vector<float> xy) {
    PaintStroke* s = appendNew(&geometry_, name, type, std::move(xy));
    s->start_frame = 1, s->end_frame = 100;
    s->chMaskA->value = 100;
    if (type == 3) {
      s->fill_channel_select = 7;
      ChSetValueClipping(s->chFillRange, 0, 0, 0);
      ChSetValue(s->chFillRange, 10);
      ChSetValue(s->chFillSoftness, 0);
    }
    paintStrokes = geometry_;
    return s;
  }
  Bytes picture() const { return Bytes(PaintDestination, PaintDestination + picture_.size()); }
  // Bytes of the picture that differ from `from`.
  static size_t differing(const Bytes& from) {
    size_t n = 0;
    for (size_t i = 0; i < from.size(); ++i) n += PaintDestination[i] != from[i];
    return n;
  }
  void tackAll() {
    paintGeometryAll = 1;
    p_tackGeometry();
    geometry_ = paintStrokes;
  }
  // The Edit mode's point drag: the Cancel state taken, the points moved, the box measured.
  static void drag(PaintStroke* s, float dx, float dy) {
    p_clearSaveStrokeState(paintStrokes);
    p_saveStrokeState(s);
    float* p = static_cast<float*>(s->data_points);
    for (int32_t i = 0; i < s->pointCount; ++i) p[i * s->data_points_size] += dx, p[i * s->data_points_size + 1] += dy;
    p_findOneStrokeBBox(s);
  }
  void expectRestored() const {
    size_t picture = 0, mask = 0;
    for (size_t i = 0; i < picture_.size(); ++i) picture += PaintDestination[i] != picture_[i];
    for (size_t i = 0; i < mask_.size(); ++i) mask += PaintMask[i] != mask_[i];
    EXPECT_EQ(picture, 0u) << "bytes of the picture that differ from the picture before the tack";
    EXPECT_EQ(mask, 0u) << "bytes of the mask that differ from the mask before the tack";
  }
};

TEST_F(TackUndo, UndoPutsBackThePictureAndTheMaskWithOrWithoutAFill) {
  for (int32_t maskDraw : {0, 1})
    for (int32_t both : {0, 1})
      for (bool fill : {false, true}) {
        SCOPED_TRACE(testing::Message() << "mask draw " << maskDraw << ", paint both " << both << ", fill " << fill);
        load();
        add("box", 0, {40, 30, 50, 40});
        if (fill) add("fill", 3, {10, 20});
        paintGeometryAll = 1;
        MaskMode = maskDraw, PaintBoth = both;
        p_tackGeometry();
        geometry_ = paintStrokes;
        ASSERT_EQ(geometryUndoBufferValid, 1);
        if (fill && (maskDraw == 1 || both == 1)) {
          // The fill flooded the left half of the mask with one value.
          const uint8_t seed = PaintMask[pixel(10, 20) + 3];
          EXPECT_NE(seed, mask_[pixel(10, 20) + 3]);
          int32_t other = 0;
          for (int32_t y = 0; y < FrameHeight; ++y)
            for (int32_t x = 0; x < 32; ++x) other += PaintMask[pixel(x, y) + 3] != seed;
          EXPECT_EQ(other, 0) << "pixels of the flooded half of the mask another value";
        }
        PaintUndo();
        expectRestored();
        geometry_ = paintStrokes;  // the undo put the tacked strokes back
        paintStrokes = nullptr;
        p_disposeAllStrokes(&geometry_, 0);
      }
}

// A redraw with the mask drawn and a fill in the list, after a tack of the picture, leaves the
// picture's undo copy alone.
TEST_F(TackUndo, AMaskRedrawWithAFillKeepsThePicturesUndoCopy) {
  add("box", 0, {40, 30, 50, 40})->selected = 1;
  add("fill", 3, {10, 20});
  MaskMode = 0;
  p_tackGeometry();
  geometry_ = paintStrokes;
  ASSERT_EQ(p_countStrokes(paintStrokes, 1), 1) << "the fill stays";
  MaskMode = 1;
  p_displayGeometry(3, 0, 0, 1);
  MaskMode = 0;
  PaintUndo();
  expectRestored();
  geometry_ = paintStrokes;
}

// Undo of a point drag or a settings change measures the stroke's box again, so that a tack
// after it paints the whole stroke where it was: only a stroke with shape keys is measured by
// the shape evaluation that follows.
TEST_F(TackUndo, UndoOfAStrokeChangeMeasuresItsBoxAgain) {
  enum Keys { None, Deleted, Kept };
  struct Case {
    const char* what;
    std::vector<float> points;
    Keys keys;
    bool toSolid;  // else a drag
  };
  const Case cases[] = {
      {"a point drag, no shape keys", {10, 10, 20, 20}, None, false},
      {"wire 16 to solid, the only shape key deleted", {15, 15, 35, 30}, Deleted, true},
      {"a point drag, a shape key", {10, 10, 20, 20}, Kept, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto make = [&] {
      PaintStroke* s = add("s", 0, c.points);
      s->selected = 1;
      if (c.toSolid) s->draw_type1 = 1, ChSetValue(s->chWireWidth, 16);
      if (c.keys != None) p_addShape(s, 1);
      if (c.keys == Deleted) p_deleteShape(s, 1);
      p_findOneStrokeBBox(s);
      return s;
    };
    load();
    const PaintStroke* unchanged = make();
    const std::vector<float> box(unchanged->bbox, unchanged->bbox + 4);
    tackAll();
    const Bytes expected = picture();
    ASSERT_GT(differing(picture_), 0u) << "the stroke never changed paints";

    load();
    PaintStroke* s = make();
    ASSERT_EQ(s->shapes != nullptr, c.keys == Kept);
    if (c.toSolid) {
      paintGeometryType = 0, paintGeometryDrawType = 0;
      p_updateStroke(37, 0, 1, 0);
      ASSERT_EQ(s->draw_type1, 0);
    } else {
      drag(s, 30, 16);
    }
    PaintUndo();
    ASSERT_EQ(paintStrokes, s);
    EXPECT_EQ(stroke_list_test::points(s), c.points);
    EXPECT_EQ(std::vector<float>(s->bbox, s->bbox + 4), box);
    tackAll();
    EXPECT_EQ(differing(expected), 0u) << "bytes that differ from a tack of the stroke never changed";
  }
}

// After a tack, a change of a stroke left in the list is the last thing done: Undo takes back
// that change alone and the tacked strokes stay painted; a second Undo does the change again.
TEST_F(TackUndo, UndoAfterATackAndAChangeTakesBackTheChangeAlone) {
  enum Change { Setting, Drag, MaskModeAgain };
  const struct {
    const char* what;
    Change change;
  } cases[] = {{"a draw type change", Setting}, {"a point drag", Drag}, {"the mask mode applied again", MaskModeAgain}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    load();
    PaintStroke* a = add("A", 0, {10, 10, 20, 20});
    PaintStroke* b = add("B", 0, {40, 26, 50, 36});
    a->selected = 1;
    p_findAllStrokeBBox(paintStrokes);
    paintGeometryAll = 0, MaskMode = 0, PaintBoth = 0;
    p_tackGeometry();
    geometry_ = paintStrokes;
    ASSERT_EQ(paintStrokes, b);
    const Bytes tacked = picture();
    ASSERT_GT(differing(picture_), 0u) << "A painted";
    const std::vector<float> points = stroke_list_test::points(b);
    const uint8_t drawType = b->draw_type1;
    switch (c.change) {
      case Setting:
        b->selected = 1;
        paintGeometryType = 0, paintGeometryDrawType = 1;
        p_updateStroke(37, 0, 1, 0);
        ASSERT_EQ(b->draw_type1, 1);
        break;
      case Drag:
        drag(b, 5, 3);
        break;
      case MaskModeAgain:
        p_updateStroke(20, 0, 0, 0);
        break;
    }
    const std::vector<float> changedPoints = stroke_list_test::points(b);
    const uint8_t changedType = b->draw_type1;
    PaintUndo();
    EXPECT_EQ(differing(tacked), 0u) << "bytes of the tacked picture that Undo changed";
    ASSERT_EQ(paintStrokes, b);
    EXPECT_EQ(countOf(paintStrokes), 1);
    EXPECT_EQ(p_getUndoStrokes(), a) << "A stays in the undo copy";
    EXPECT_EQ(countOf(p_getUndoStrokes()), 1);
    EXPECT_EQ(stroke_list_test::points(b), points);
    EXPECT_EQ(b->draw_type1, drawType);
    PaintUndo();
    EXPECT_EQ(differing(tacked), 0u) << "bytes of the tacked picture that a second Undo changed";
    EXPECT_EQ(stroke_list_test::points(b), changedPoints);
    EXPECT_EQ(b->draw_type1, changedType);
    paintStrokes = nullptr;
    p_disposeAllStrokes(&geometry_, 0);
  }
}

// The bounding box of the pixels that differ between two 24-bit frames.
struct Box {
  int32_t x = -1, y = -1, w = 0, h = 0;
};

class GeometryProcess : public paint_clips::PaintClipFixture {
 protected:
  Keep<PaintStroke*> kg{paintGeometryStrokes}, kcur{currentPaintStroke};
  Keep<int32_t> kfield{paintGeometryField}, kgm{paintGeometryMenu}, kwin{WindowGID}, kregen{paintGeometryRegen},
      kmx{GraphicsMaxX}, kmy{GraphicsMaxY};
  Keep<long (*)(long)> knap{paintGeometryRecordNap};
  Keep<int32_t*> kacc{IP_AcbufBuffer};
  PaintStroke* list_ = nullptr;
  int32_t gid_ = 0;

  void SetUp() override {
    PaintClipFixture::SetUp();
    if (HasFatalFailure()) return;
    gid_ = OffscreenWindowOpen(W, H, "process");
    ASSERT_GT(gid_, 0);
    WindowGID = gid_;
    // The base fixture's accumulation buffer, four sums a frame pixel, takes the antialiasing
    // passes.
    ASSERT_EQ(acbuf.size(), size_t(W) * H * 4);
    IP_AcbufBuffer = acbuf.data();
    paintGeometryRecordNap = [](long) { return 0L; };
    paintGeometryField = 0;
    inputs(PAINT_FRONT_CLIP, 10);
  }
  void TearDown() override {
    if (paintGeometryMenu) p_leavePaintGeometry();
    paintGeometryStrokes = nullptr;
    p_disposeAllStrokes(&list_, 0);
    p_clearUndoBuffer();
    if (gid_ > 0) winclose(gid_);
    PaintClipFixture::TearDown();
  }
  // A filled white rectangle whose "tx" moves it 0 at frame 1 to 90 at frame 10, in the
  // graphics page at `frame`.
  void rectangleOnTheGraphicsPage(int32_t frame) {
    enter(frame);
    GraphicsMaxX = W - 1, GraphicsMaxY = H - 1;
    viewport(-200, Screencoord(W - 1), -200, Screencoord(H - 1));
    p_setOrtho(0, 0);
    p_changePixelRatio(0);  // square pixels
    PaintStroke* s = stroke_list_test::makeStroke("box", 0, {200, 300, 260, 340});
    s->start_frame = 1, s->end_frame = 100;
    ASSERT_EQ(ChKeyAllocate(s->chTX, 2), 1);
    ChKeySetFrame(ChGetKeyFromIndex(s->chTX, 0), 1), ChKeySetValue(ChGetKeyFromIndex(s->chTX, 0), 0);
    ChKeySetFrame(ChGetKeyFromIndex(s->chTX, 1), 10), ChKeySetValue(ChGetKeyFromIndex(s->chTX, 1), 90);
    ChSetInterpType(s->chTX, ChInterpLinear);
    p_appendStroke(&list_, s);
    paintGeometryStrokes = list_;
    PaintMenu = 1;
    p_enterPaintGeometry(1);
  }
  // The box of the pixels where the stored frame differs from the input frame, found by
  // ImageMagick on a mask of the differences.
  Box changed(int32_t frameIndex) const {
    const Picture out = stored(DestinationFramePtr[frameIndex].No);
    const Picture in = stored(FrontFramePtr[frameIndex].No);
    const std::string path = std::string(ZELKO_TEST_TMP) + "/changed.pgm";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return {};
    std::fprintf(f, "P5\n%d %d\n255\n", int(W), int(H));
    const size_t row = (size_t(W) * 3 + 3) & ~size_t(3);
    std::vector<uint8_t> line(static_cast<size_t>(W));
    for (int32_t y = H - 1; y >= 0; --y) {  // frames run bottom to top
      const uint8_t *o = out.data() + size_t(y) * row, *n = in.data() + size_t(y) * row;
      for (size_t x = 0; x < size_t(W); ++x, o += 3, n += 3) {
        const bool differs = std::abs(o[0] - n[0]) > 8 || std::abs(o[1] - n[1]) > 8 || std::abs(o[2] - n[2]) > 8;
        line[x] = differs ? 255 : 0;
      }
      std::fwrite(line.data(), 1, line.size(), f);
    }
    std::fclose(f);
    const std::string command = "convert '" + path + "' -trim -format '%w %h %X %Y' info:";
    FILE* p = popen(command.c_str(), "r");
    Box b;
    if (p) {
      if (std::fscanf(p, "%d %d %d %d", &b.w, &b.h, &b.x, &b.y) != 4) b = {};
      pclose(p);
    }
    return b;
  }
  // The leftmost changed column of row y (from the bottom), -1 when the row is unchanged.
  int32_t leftEdge(int32_t frameIndex, int32_t y) const {
    const Picture out = stored(DestinationFramePtr[frameIndex].No);
    const Picture in = stored(FrontFramePtr[frameIndex].No);
    const size_t row = (size_t(W) * 3 + 3) & ~size_t(3);
    for (int32_t x = 0; x < W; ++x) {
      const size_t i = size_t(y) * row + size_t(x) * 3;
      if (std::abs(out[i] - in[i]) > 8) return x;
    }
    return -1;
  }
  static bool haveImageMagick() { return std::system("convert -version >/dev/null 2>&1") == 0; }
};

TEST_F(GeometryProcess, ProcessingStoresEveryFrameWithTheStrokeWhereItsChannelPutsIt) {
  if (!haveImageMagick()) GTEST_SKIP() << "no ImageMagick";
  rectangleOnTheGraphicsPage(1);
  p_processGeometry();
  ASSERT_TRUE(DestinationClipAllocated);
  ASSERT_EQ(DestinationClipPtr->Frames, 10);
  EXPECT_EQ(PaintFrameNumeric.Value, 10) << "the last frame is current afterwards";
  const Box first = changed(0);
  ASSERT_GT(first.w, 50) << "the rectangle is drawn";
  for (int32_t k = 1; k < 10; ++k) {
    const Box b = changed(k);
    EXPECT_EQ(b.x - first.x, 10 * k) << "frame " << k + 1;
    EXPECT_EQ(b.y, first.y) << "frame " << k + 1;
    EXPECT_EQ(b.w, first.w) << "frame " << k + 1;
  }
  // From the last frame exactly one frame is processed.
  const int32_t free = getNbFreeFrames();
  p_processGeometry();
  EXPECT_EQ(PaintFrameNumeric.Value, 10);
  EXPECT_EQ(free - getNbFreeFrames(), 0) << "frame 10 is stored in place";
}

// Drawing the mask, a processed frame's strokes are rendered over the mask in the back plane
// and read from there: what the front plane shows (here a colour of its own) is no part of it.
TEST_F(GeometryProcess, AProcessedMaskIsTheRenderedOneNotTheScreen) {
  Keep<int32_t> kmask{MaskMode};
  rectangleOnTheGraphicsPage(1);
  MaskMode = 1;
  std::fill_n(PaintMask, size_t(FrameBufferSize), uint8_t(0));
  p_frontbufferActive();
  wmpack(0xffffffff);
  cpack(0x00405060);
  clear();
  p_renderGeometryFrame();
  // The mask's value is its red (the pixel's last byte).
  auto red = [](int32_t x, int32_t y) { return PaintMask[(size_t(y) * size_t(W) + size_t(x)) * 4 + 3]; };
  EXPECT_GT(red(230, 320), 128) << "inside the rectangle";
  EXPECT_EQ(red(100, 100), 0) << "outside it";
  EXPECT_EQ(red(1000, 1200), 0) << "outside it";
}

TEST_F(GeometryProcess, APressStopsAfterTheFrameInProgress) {
  rectangleOnTheGraphicsPage(1);
  // Released while processing starts, then pressed during frame 4.
  paint_clips::ScriptedPen::script = {false, false, false, false, true};
  p_processGeometry();
  ASSERT_TRUE(DestinationClipAllocated);
  EXPECT_EQ(PaintFrameNumeric.Value, 5) << "the next unprocessed frame is current";
  for (int32_t k = 0; k < 4; ++k) EXPECT_GE(leftEdge(k, 320), 0) << "frame " << k + 1 << " stored";
  if (DestinationClipPtr->Frames > 4) {
    EXPECT_EQ(leftEdge(4, 320), -1) << "frame 5 untouched";
  }
}

TEST_F(GeometryProcess, WithFieldsTheSecondFieldIsHalfAFrameLater) {
  rectangleOnTheGraphicsPage(5);
  paintGeometryField = 1;
  PaintFramesNumeric.Value = 5;  // process frame 5 alone
  p_processGeometry();
  ASSERT_TRUE(DestinationClipAllocated);
  const int32_t a = leftEdge(4, 320), b = leftEdge(4, 321);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_EQ(std::abs(a - b), 5) << "tx moves 10 a frame: the fields are 5 apart";
}

}  // namespace
