// The geometry rows' callbacks on the graphics page: which stroke field each writes, only in the
// Edit pointer mode and only into the selected strokes, with one redraw; the auxiliary draw
// type; the line draw type; the selection title; the "all" toggle; the reset of transform and
// frames; the shape interpolation written into both lists.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "paint/controls.h"
#include "paint/stroke_params.h"
#include "paint/stroke_update.h"
#include "tests/paint/geometry_page_fixture.h"

namespace {

using geometry_page::GeometryPage;
using paint_test::Calls;
using paint_test::Keep;

class GeometrySettings : public GeometryPage {
 protected:
  Keep<int32_t> ks1{BrushSizeSource}, ks2{BrushRateSource}, ks3{BrushPressureSource}, ks4{BrushJitterSource},
      ks5{BrushDirectionSource}, ks6{BrushRollSource}, ks7{BrushColorSource}, kfg{PaintFillChannelG};
  void SetUp() override {
    GeometryPage::SetUp();
    PaintFillChannelG = 1;  // new strokes fill green
  }
};

// Each row callback writes its setting into the selected stroke only, in Edit mode, and redraws
// once; in the Add mode, or outside the graphics and cut-paste menus, nothing is written and
// nothing redrawn (no other list shows strokes behind).
TEST_F(GeometrySettings, EachRowWritesItsSettingIntoTheSelectedStrokesInEditModeOnly) {
  struct Case {
    const char* name;
    void (*callback)();
    int32_t* live;
    int32_t value;
    std::function<int32_t(const PaintStroke*)> field;
  } cases[] = {
      {"size source", p_updateBrushSizeSource, &BrushSizeSource, 3, [](const PaintStroke* s) { return s->brush_size_source; }},
      {"rate source", p_updateBrushRateSource, &BrushRateSource, 2, [](const PaintStroke* s) { return s->brush_rate_source; }},
      {"pressure source", p_updateBrushPressureSource, &BrushPressureSource, 4,
       [](const PaintStroke* s) { return s->brush_pressure_source; }},
      {"jitter source", p_updateBrushJitterSource, &BrushJitterSource, 5,
       [](const PaintStroke* s) { return s->brush_jitter_source; }},
      {"direction source", p_updateBrushDirectionSource, &BrushDirectionSource, 6,
       [](const PaintStroke* s) { return s->brush_direction_source; }},
      {"roll source", p_updateBrushRollSource, &BrushRollSource, 7, [](const PaintStroke* s) { return s->brush_roll_source; }},
      {"colour source", p_updateBrushColourSource, &BrushColorSource, 5,
       [](const PaintStroke* s) { return s->brush_colour_source; }},
      {"draw type", p_updateGeometryDrawType, &paintGeometryDrawType, 3, [](const PaintStroke* s) { return int32_t(s->draw_type1); }},
      {"paste blend", p_updateGeometryPasteBlendType, &paintGeometryPasteBlendType, 4,
       [](const PaintStroke* s) { return int32_t(s->paste_blend_type); }},
      {"fill colour space", p_updateGeometryFillColourSpace, &PaintFillColourSpace, 1,
       [](const PaintStroke* s) { return int32_t(s->fill_colour_space); }},
      {"fill channel", p_updateGeometryFillChannel, &PaintFillChannelG, 0,
       [](const PaintStroke* s) { return int32_t(s->fill_channel_select >> 1 & 1); }},
      {"point interpolation", p_updateGeometryInterpType, &paintGeometryInterpType, 1,
       [](const PaintStroke* s) { return int32_t(s->point_interp); }},
      {"gradient", p_updateGeometryGradient, &paintGeometryGradient, 2, [](const PaintStroke* s) { return s->gradient_type; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int32_t editType : {2, 0}) {
      for (int32_t menu : {1, 0}) {
        SCOPED_TRACE("edit type " + std::to_string(editType) + " menu " + std::to_string(menu));
        p_disposeAllStrokes(&paintStrokes, 0);
        PaintStroke* a = add(5, {10, 10, 30, 10, 30, 30, 10, 30}, true);
        PaintStroke* b = add(5, {40, 10, 50, 10, 50, 20, 40, 20}, false);
        const int32_t before = c.field(a), other = c.field(b);
        ASSERT_NE(before, c.value) << "the case must change the field";
        Keep<int32_t> live{*c.live};
        *c.live = c.value;
        paintGeometryEditType = editType;
        PaintMenu = menu;
        Calls calls;
        c.callback();
        const bool writes = editType == 2 && menu == 1;
        EXPECT_EQ(c.field(a), writes ? c.value : before);
        EXPECT_EQ(c.field(b), other);
        EXPECT_EQ(calls.count("swapbuffers"), writes ? 1u : 0u);
        EXPECT_EQ(a->savedFlag, writes ? 1 : 0) << "the edit can be cancelled";
      }
    }
  }
  // The noise source is kept by no stroke: its row does nothing at all.
  PaintStroke* a = add(5, {10, 10, 30, 10, 30, 30}, true);
  Calls calls;
  p_updateBrushNoiseSource();
  EXPECT_EQ(calls.log.size(), 0u);
  EXPECT_EQ(a->savedFlag, 0);
}

// The auxiliary draw type by primitive type, the drop-shadow row and the two toggles; the paste
// effects first put the selected strokes' paste blend back to 0.
TEST_F(GeometrySettings, AuxiliaryDrawTypeFollowsThePrimitiveAndTheShadowRows) {
  struct Case {
    int32_t type, openPoly, dropShadow, extrude;
    int32_t aux;
    bool blendReset;
  } cases[] = {
      {5, 1, 0, 0, 2, false}, {5, 0, 0, 0, 0, false}, {0, 1, 0, 0, 0, false}, {6, 0, 1, 0, 1, true},
      {6, 0, 2, 0, 3, true},  {6, 0, 3, 0, 5, true},  {6, 0, 3, 1, 6, true},  {6, 0, 4, 0, 7, true},
      {6, 0, 0, 1, 0, false}, {6, 0, 5, 0, 0, false}, {8, 1, 3, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + " open " + std::to_string(c.openPoly) + " shadow " +
                 std::to_string(c.dropShadow) + " extrude " + std::to_string(c.extrude));
    p_disposeAllStrokes(&paintStrokes, 0);
    PaintStroke* s = add(c.type == 6 ? 6 : 5, {10, 10, 30, 10, 30, 30}, true);
    PaintStroke* other = add(5, {40, 10, 50, 10, 50, 20}, false);
    s->paste_blend_type = other->paste_blend_type = 5;
    s->aux_draw_type = other->aux_draw_type = 4;
    paintGeometryPasteBlendType = 5;
    paintGeometryType = c.type, paintGeometryOpenPoly = c.openPoly, paintGeometryDropShadow = c.dropShadow;
    paintGeometryExtrudeColour = c.extrude;
    p_updateGeometryAuxDrawType();
    EXPECT_EQ(paintGeometryAuxDrawType, c.aux);
    EXPECT_EQ(s->aux_draw_type, c.aux);
    EXPECT_EQ(other->aux_draw_type, 4);
    EXPECT_EQ(paintGeometryPasteBlendType, c.blendReset ? 0 : 5);
    EXPECT_EQ(s->paste_blend_type, c.blendReset ? 0 : 5);
    EXPECT_EQ(other->paste_blend_type, 5);
  }
}

// Draw types 1 and 2 carry over to lines one lower; 0 and 3 leave the line's draw type; the
// line's row sets the draw type one higher.
TEST_F(GeometrySettings, DrawTypeAndTheLinesDrawTypeFollowEachOther) {
  struct Case {
    int32_t drawType, lineBefore, lineAfter;
  } cases[] = {{1, 2, 0}, {2, 0, 1}, {3, 1, 1}, {0, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drawType);
    paintGeometryDrawType = c.drawType;
    paintLineGeometryDrawType = c.lineBefore;
    p_updateGeometryDrawType();
    EXPECT_EQ(paintLineGeometryDrawType, c.lineAfter);
  }
  PaintStroke* line = add(8, {10, 10, 30, 30}, true);
  paintGeometryType = 8;
  paintLineGeometryDrawType = 1;
  p_updateLineGeometryDrawType();
  EXPECT_EQ(paintGeometryDrawType, 2);
  EXPECT_EQ(line->draw_type1, 2) << "a line is written its line draw type + 1";
}

TEST_F(GeometrySettings, SelectionTitleNamesAllTheCountOrNone) {
  char title[40];
  auto titleNow = [&] {
    p_geometrySelectionTitle(title, sizeof title);
    return std::string(title);
  };
  EXPECT_EQ(titleNow(), "   None") << "no strokes";
  PaintStroke* a = add(5, {10, 10, 30, 10, 30, 30}, true);
  add(5, {40, 10, 50, 10, 50, 20}, true);
  paintGeometrySelectionNumeric.Value = 2;
  currentPaintStroke = nullptr;
  EXPECT_EQ(titleNow(), "   None") << "selected strokes but no current one";
  currentPaintStroke = a;
  EXPECT_EQ(titleNow(), "2 Selected");
  paintGeometryAll = 1;
  EXPECT_EQ(titleNow(), "     All");
  for (PaintStroke* s = paintStrokes; s; s = s->next) s->hide = 1;
  EXPECT_EQ(titleNow(), "   None") << "every stroke hidden";
}

// The all toggle selects every unhidden stroke in the Edit and Select modes; in Add (and the
// other modes), or with no strokes, it snaps back off; off it selects none.
TEST_F(GeometrySettings, AllToggleSelectsInEditAndSelectAndSnapsBackElsewhere) {
  struct Case {
    int32_t editType;
    bool strokes, stays;
  } cases[] = {{2, true, true}, {3, true, true}, {0, true, false}, {8, true, false},
               {9, true, false}, {10, true, false}, {2, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.editType) + (c.strokes ? " strokes" : " empty"));
    p_disposeAllStrokes(&paintStrokes, 0);
    currentPaintStroke = nullptr;
    PaintStroke* hidden = nullptr;
    if (c.strokes) {
      add(5, {10, 10, 30, 10, 30, 30});
      hidden = add(5, {40, 10, 50, 10, 50, 20});
      hidden->hide = 1;
      add(0, {5, 5, 9, 9});
    }
    paintGeometryEditType = c.editType;
    paintGeometryAll = 1;
    PaintGeometrySelectAllChange();
    EXPECT_EQ(paintGeometryAll, c.stays ? 1 : 0);
    int32_t selected = 0;
    for (PaintStroke* s = paintStrokes; s; s = s->next) selected += s->selected;
    EXPECT_EQ(selected, c.stays ? 2 : 0);
    if (hidden) {
      EXPECT_EQ(hidden->selected, 0);
    }
    if (c.stays) {
      EXPECT_EQ(currentPaintStroke, paintStrokes);
    }
    paintGeometryAll = 0;
    PaintGeometrySelectAllChange();
    selected = 0;
    for (PaintStroke* s = paintStrokes; s; s = s->next) selected += s->selected;
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(currentPaintStroke, nullptr);
  }
  // Leaving the Edit mode for Add switches the toggle off and deselects.
  add(5, {10, 10, 30, 10, 30, 30});
  paintGeometryEditType = 2;
  p_setGeometrySelectAll(1, 1);
  EXPECT_EQ(paintStrokes->selected, 1);
  paintGeometryEditType = 0;
  p_updateGeometryEditType();
  EXPECT_EQ(paintGeometryAll, 0);
  EXPECT_EQ(paintStrokes->selected, 0);
}

// The reset writes translation 0, scale 1, rotation 0 and the frames 1 to 90000 (not a new
// stroke's 10000) into the selected strokes only.
TEST_F(GeometrySettings, ResetWritesTheTransformAndFramesOneTo90000IntoTheSelected) {
  Keep<float> ktx{paintGeometryTransformTXNumeric.FloatValue}, ksx{paintGeometryTransformSXNumeric.FloatValue},
      krz{paintGeometryTransformRZNumeric.FloatValue};
  Keep<int32_t> kst{paintGeometryStartFrameNumeric.Value}, ken{paintGeometryEndFrameNumeric.Value};
  paintGeometryTransformTXNumeric.FloatValue = 7;
  paintGeometryTransformSXNumeric.FloatValue = 3;
  paintGeometryTransformRZNumeric.FloatValue = 45;
  paintGeometryStartFrameNumeric.Value = 4;
  paintGeometryEndFrameNumeric.Value = 8;
  PaintStroke* s = add(0, {10, 10, 20, 20}, true);
  PaintStroke* other = add(0, {30, 30, 40, 40}, false);
  p_updateStroke(0, 1, 0, 0);  // both take the moved transform and the frames 4 to 8
  ASSERT_EQ(s->end_frame, 8);
  p_resetTransformSEFrameGeometry();
  EXPECT_EQ(paintGeometryEndFrameNumeric.Value, 90000);
  EXPECT_EQ(s->start_frame, 1);
  EXPECT_EQ(s->end_frame, 90000);
  EXPECT_EQ(other->end_frame, 8);
  float tx, ty, tz, sx, sy, sz, rx, ry, rz, cx, cy;
  p_getTrans(s, &tx, &ty, &tz, &sx, &sy, &sz, &rx, &ry, &rz, &cx, &cy);
  EXPECT_EQ(tx, 0.0f);
  EXPECT_EQ(sx, 1.0f);
  EXPECT_EQ(rz, 0.0f);
  p_getTrans(other, &tx, &ty, &tz, &sx, &sy, &sz, &rx, &ry, &rz, &cx, &cy);
  EXPECT_EQ(tx, 7.0f);
  EXPECT_EQ(sx, 3.0f);
}

// The shape interpolation goes into every stroke of both lists whatever the menu, without a
// saved state or a redraw; outside Edit mode the setting rows write nothing.
TEST_F(GeometrySettings, ShapeInterpolationGoesIntoBothListsWithoutRedraw) {
  PaintStroke* g = p_addStroke(&paintGeometryStrokes, 5, 0, 3, 0, 0, 0, nullptr, nullptr);
  PaintStroke* c = p_addStroke(&paintCutPasteStrokes, 6, 0, 2, 0, 0, 0, nullptr, nullptr);
  PaintMenu = 0, paintGeometryMenu = 0;  // both lists parked: neither is the working list
  paintGeometryShapeInterpType = 1;
  Calls calls;
  p_updateGeometryShapeInterpType();
  EXPECT_EQ(g->shape_interp, 1);
  EXPECT_EQ(c->shape_interp, 1);
  EXPECT_EQ(g->savedFlag, 0);
  EXPECT_EQ(calls.count("swapbuffers"), 0u);
}

// Inside the geometry or cut-paste menu the shape interpolation goes into the list being
// edited, not the head saved on entry: that head may have been deleted and freed since.
TEST_F(GeometrySettings, ShapeInterpolationInsideAMenuGoesIntoTheWorkingList) {
  for (int32_t menu : {1, 2}) {
    SCOPED_TRACE(menu);
    PaintStroke* other = p_addStroke(menu == 1 ? &paintCutPasteStrokes : &paintGeometryStrokes, 7, 0, 2,
                                     0, 0, 0, nullptr, nullptr);
    PaintStroke* a = p_addStroke(&paintStrokes, 5, 0, 3, 0, 0, 0, nullptr, nullptr);
    PaintStroke* b = p_addStroke(&paintStrokes, 6, 0, 3, 0, 0, 0, nullptr, nullptr);
    (menu == 1 ? paintGeometryStrokes : paintCutPasteStrokes) = paintStrokes;  // saved on entry
    paintGeometryMenu = menu;
    p_deleteStroke(&paintStrokes, a);
    paintGeometryShapeInterpType = 1;
    p_updateGeometryShapeInterpType();
    EXPECT_EQ(b->shape_interp, 1);
    EXPECT_EQ(other->shape_interp, 1);
    PaintStroke* c = p_addStroke(&paintStrokes, 8, 0, 3, 0, 0, 0, nullptr, nullptr);
    p_deleteStroke(&paintStrokes, b);  // the undo copy lets go of the first deleted stroke
    paintGeometryShapeInterpType = 2;
    p_updateGeometryShapeInterpType();  // under ASan a write through the saved head is caught
    EXPECT_EQ(c->shape_interp, 2);
    EXPECT_EQ(other->shape_interp, 2);
    (menu == 1 ? paintGeometryStrokes : paintCutPasteStrokes) = nullptr;
    p_disposeAllStrokes(&paintStrokes, 0);
    p_disposeAllStrokes(menu == 1 ? &paintCutPasteStrokes : &paintGeometryStrokes, 0);
    p_clearUndoBuffer();
  }
}

// The mask mode goes into every stroke, selected or not, whatever the pointer mode.
TEST_F(GeometrySettings, MaskModeGoesIntoEveryStroke) {
  Keep<int32_t> kmm{MaskMode};
  PaintStroke* a = add(0, {10, 10, 20, 20}, false);
  PaintStroke* b = add(0, {30, 30, 40, 40}, false);
  paintGeometryEditType = 0;
  MaskMode = 2;
  p_updateStroke(20, 0, 0, 0);
  EXPECT_EQ(a->maskmode, 2);
  EXPECT_EQ(b->maskmode, 2);
}

}  // namespace
