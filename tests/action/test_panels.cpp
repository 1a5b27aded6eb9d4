// The attribute panels: the numeric rows by the keypad's phases (one undo copy per edit, the
// axis panel's proportional scaling, the surface handle rows), the colour rows and their
// packing, the rows without their node, and the corner handles of a bilinear surface.
#include <gtest/gtest.h>

#include <cmath>

#include "action/actionEditor.h"
#include "action/nodeRows.h"
#include "action/panels.h"
#include "action/render.h"
#include "base/error.h"
#include "channels/chEdit.h"
#include "scene/coAxis.h"
#include "scene/coFaceList.h"
#include "scene/coLight.h"
#include "scene/coSelection.h"
#include "scene/coSurface.h"
#include "shell/menu.h"
#include "shell/vu.h"
#include "tests/action/nodes_fixture.h"

namespace {

// The panels keep their numbers, colours and modes in globals, so a change made by one test would
// reach the next. SetUp puts the frame at 1, and TearDown restores the modes and reloads the
// panels from the emptied scene. The helpers play the part of the menu: they build a row, make it
// the picked one and step the handler through its phases.
class ActionPanelsTest : public ActionNodesFixture {
 protected:
  void SetUp() override {
    ActionNodesFixture::SetUp();
    ActionFrameNumeric.Value = 1;
  }
  void TearDown() override {
    // The tests point this at rows that are mostly locals of the test body, which are gone by now,
    // so it is cleared before anything else runs.
    PickFunction = nullptr;
    ActionPanelsReset();
    ActionPropScalingMode = 1;
    ActionAutoKeyMode = 1;
    ActionSurfaceOffsetsEditMode = 0;
    ActionSubMenu = 1;
    ActionFrameNumeric.Value = 1;
    // Done before the base class tears the scene down, so that the channel editor does not keep a
    // channel of a node that goes with it. The editor may not exist, hence the check.
    if (ActionChannelEditor) CeSetCurrentChannel(ActionChannelEditor, nullptr);
    ActionNodesFixture::TearDown();
    // With the scene empty the panels go back to their values at start.
    for (void (*load)() : {ActionSurfaceMenuLoad, ActionShadowMenuLoad, ActionTextureMenuLoad, ActionGeomMenuLoad,
                           ActionAxisMenuLoad, ActionLightMenuLoad})
      load();
  }

  // A row of the panel's records as the menu hands it to the handler.
  static MenuFunctionRecord Row(NumericRecord* record, int32_t code, uint32_t kind = MENU_FLOAT) {
    // Value initialisation zeroes the fields not set here. The row only points at the record, so
    // the record has to outlive it; the tests pass elements of the global arrays.
    MenuFunctionRecord row{};
    row.Kind = kind, row.Data = record, row.Value = code;
    return row;
  }
  // Opens the keypad on the row, sets the value and ends the edit with phase `end`.
  static void Edit(void (*handler)(int32_t), MenuFunctionRecord* row, float value, int32_t end = 2) {
    // The handler receives only the phase and finds its row through this global, so it is set
    // before phase 0. It still points at the row after Edit returns, so the row must live until
    // the global is set again. The new value is written after phase 0, which therefore still sees
    // the old one.
    PickFunction = row;
    handler(0);
    static_cast<NumericRecord*>(row->Data)->FloatValue = value;
    handler(end);
  }

  static CoNode* SelectedAxis() {
    CoNode* axis = CoAxisAllocate(Scene(), "axis1");
    Select(axis);
    return axis;
  }
  // Index 0 is the first child, and each further step moves to the next brother. An index past the
  // last child gives null instead of running off the list.
  static ChannelStruct* Child(ChannelStruct* group, int i) {
    ChannelStruct* c = ChGetChild(group);
    while (i-- > 0 && c) c = ChGetBrother(c);
    return c;
  }
};

TEST_F(ActionPanelsTest, ProportionalScalingCarriesTheOtherScales) {
  // The code names the edited scale: 6 is X, 7 is Y and 8 is Z. In the first row X doubles from
  // 100 to 200, so Y goes from 50 to 100 while Z stays. With Y at 0, Z takes the new X value of
  // 50; scaling its 30 by one half would have given 15.
  struct Case {
    const char* name;
    float x, y, z;
    int32_t code;
    float value;
    float ex, ey, ez;
  } cases[] = {
      {"X with Y at half: Y follows, Z stays", 100, 50, 100, 6, 200, 200, 100, 100},
      {"uniform X: all follow", 100, 100, 100, 6, 200, 200, 200, 200},
      {"Y at 0 counts as uniform", 100, 0, 30, 6, 50, 50, 0, 50},
      {"Y with X at double: X follows", 100, 50, 70, 7, 100, 200, 100, 70},
      {"uniform Z: all follow", 80, 80, 80, 8, 40, 40, 40, 40},
      {"Z alone when not uniform", 80, 40, 80, 8, 10, 80, 40, 10},
  };
  CoAxis* axis = CoAxisGet(SelectedAxis());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All three scales are written for each case, so no result carries over from the case before.
    // The menu load then copies them into the panel records, from which the edit starts.
    CoAxisSetAttribute(axis, 6, c.x, 0, 1.0f);
    CoAxisSetAttribute(axis, 7, c.y, 0, 1.0f);
    CoAxisSetAttribute(axis, 8, c.z, 0, 1.0f);
    ActionAxisMenuLoad();
    MenuFunctionRecord row = Row(&ActionAxisNumeric[c.code], c.code);
    Edit(ActionAxisNumericRow, &row, c.value);
    EXPECT_FLOAT_EQ(CoAxisGetAttribute(axis, 6), c.ex);
    EXPECT_FLOAT_EQ(CoAxisGetAttribute(axis, 7), c.ey);
    EXPECT_FLOAT_EQ(CoAxisGetAttribute(axis, 8), c.ez);
    // The Y record on the panel has to show the carried value too, even when the edited row was X
    // or Z.
    EXPECT_FLOAT_EQ(ActionAxisNumeric[7].FloatValue, c.ey);
  }
  // Off, a scale moves alone.
  ActionPropScalingMode = 0;
  // The last case left the scales at 80, 40 and 10. With the mode on, X going from 80 to 300 would
  // carry Y from 40 to 150; here it must stay at 40.
  ActionAxisMenuLoad();
  MenuFunctionRecord row = Row(&ActionAxisNumeric[6], 6);
  Edit(ActionAxisNumericRow, &row, 300);
  EXPECT_FLOAT_EQ(CoAxisGetAttribute(axis, 6), 300);
  EXPECT_FLOAT_EQ(CoAxisGetAttribute(axis, 7), 40);
}

TEST_F(ActionPanelsTest, OpeningTheKeypadOnAnAxisRowKeysItUnderAutoKey) {
  CoAxis* axis = CoAxisGet(SelectedAxis());
  ActionFrameNumeric.Value = 5;
  ActionAxisMenuLoad();
  MenuFunctionRecord row = Row(&ActionAxisNumeric[4], 4);
  PickFunction = &row;
  // Marks the result valid after the setup, so that each later check sees only what the handler's
  // phases did.
  ActionResultValidate();
  ActionAxisNumericRow(0);
  // Attribute 4 is the second child of the rotation group, hence index 1. Phase 0 alone must have
  // put a key on it at frame 5, before a value is entered.
  ChannelStruct* y = Child(axis->rotation, 1);
  ASSERT_NE(y, nullptr);
  EXPECT_GE(ChFindKey(y, 5.0f, 0.001f), 0);
  EXPECT_TRUE(ActionResultIsValid());  // nothing applied yet
  ActionAxisNumericRow(4);
  EXPECT_TRUE(ActionResultIsValid());
  // Phase 4 has left the result valid; phase 3 is the one that applies this value and invalidates
  // the result.
  ActionAxisNumeric[4].FloatValue = 12;
  ActionAxisNumericRow(3);
  EXPECT_FALSE(ActionResultIsValid());
  EXPECT_FLOAT_EQ(CoAxisGetAttribute(axis, 4), 12);
}

TEST_F(ActionPanelsTest, EveryEditTakesItsOwnUndoCopy) {
  // A step of the increment button is an edit of its own: the drag after it is undone back to
  // the stepped value, not to the value before the step.
  CoAxis* axis = CoAxisGet(SelectedAxis());
  ActionAxisMenuLoad();
  MenuFunctionRecord row = Row(&ActionAxisNumeric[3], 3);
  PickFunction = &row;
  ActionAxisNumericRow(0);
  ActionAxisNumeric[3].FloatValue = 10;
  ActionAxisNumericRow(5);
  ASSERT_FLOAT_EQ(CoAxisGetAttribute(axis, 3), 10);
  // No phase 0 comes between the step and this drag, so phase 1 has to take the undo copy itself,
  // while the axis still holds 10. Phase 2 then ends the same edit at 30, and one undo goes back
  // over both 20 and 30.
  ActionAxisNumeric[3].FloatValue = 20;
  ActionAxisNumericRow(1);
  ActionAxisNumeric[3].FloatValue = 30;
  ActionAxisNumericRow(2);
  ASSERT_FLOAT_EQ(CoAxisGetAttribute(axis, 3), 30);
  ActionUndo();
  ActionSetTime(1.0f, 1);
  EXPECT_FLOAT_EQ(CoAxisGetAttribute(axis, 3), 10);
}

TEST_F(ActionPanelsTest, ColourRowsSetThreeCodesAndLoadPacksThemBack) {
  CoNode* node = CoSurfaceAllocate(Scene(), "image1");
  Select(node);
  CoSurface* surface = CoSurfaceGet(node);
  // Red is the low byte and blue the high one. The row unpacks the bytes into attributes 1 to 3 on
  // a scale of 0 to 100, so a byte of 255 becomes 100.
  ActionSpecularColor = 0x0000ffu;  // pure red
  ActionResultValidate();
  ActionSpecularColorRow(0);  // the picker opening applies nothing
  EXPECT_TRUE(ActionResultIsValid());
  ActionSpecularColorRow(1);
  EXPECT_FALSE(ActionResultIsValid());
  EXPECT_FLOAT_EQ(CoSurfaceGetAttribute(surface, 1), 100);
  EXPECT_FLOAT_EQ(CoSurfaceGetAttribute(surface, 2), 0);
  EXPECT_FLOAT_EQ(CoSurfaceGetAttribute(surface, 3), 0);
  // Cleared so that the check after the load can pass only if the load packs the colour from the
  // surface again.
  ActionSpecularColor = 0;
  ActionSurfaceMenuLoad();
  EXPECT_EQ(ActionSpecularColor, 0x0000ffu);  // 100 x 2.555 = 255.5, truncated
  // Each value is multiplied by 2.555 and truncated: 50 gives 127.75 and so 0x7f, 1 gives 2, and
  // 0.3 gives 0.
  const struct {
    float r, g, b;
    uint32_t packed;
  } packs[] = {{100, 0, 0, 0x0000ff}, {50, 100, 0, 0x00ff7f}, {0, 0, 100, 0xff0000}, {1, 0.3f, 0, 0x000002},
               // Beyond 0..100 each byte saturates; NaN gives 0.
               {150, -50, 0, 0x0000ff}, {-50, 1e10f, 99.9f, 0xffff00}, {-1e10f, 0, 1e38f, 0xff0000},
               {std::nanf(""), 101, -0.3f, 0x00ff00}};
  for (const auto& p : packs)
    EXPECT_EQ(ActionPackColour(p.r, p.g, p.b), p.packed) << p.r << " " << p.g << " " << p.b;
}

// The geometry colours are not clipped, so a face list may hold a colour beyond 100: its
// colour row shows it saturated, not wrapped into another colour.
TEST_F(ActionPanelsTest, GeometryColoursBeyondTheRangeLoadSaturated) {
  CoNode* node = CoFaceListAllocate(Scene(), "face1");
  ASSERT_NE(node, nullptr);
  Select(node);
  CoFaceList* list = CoFaceListGet(node);
  const struct {
    float red;
    uint32_t diffuse;
  } cases[] = {{150, 0xff}, {1e10f, 0xff}, {-50, 0x00}, {50, 0x7f}};
  for (const auto& c : cases) {
    CoFaceListSetAttribute(list, 1, c.red, 0, 1.0f);
    ActionGeomMenuLoad();
    // The number row keeps the value as it is, 150 for example, while the colour made from it
    // stops at 0xff. Only the red byte is compared, since only red is set here.
    EXPECT_FLOAT_EQ(ActionGeomNumeric[1].FloatValue, c.red);
    EXPECT_EQ(ActionGeomDiffuseColor & 0xffu, c.diffuse) << c.red;
  }
}

TEST_F(ActionPanelsTest, RowsWithoutTheirNodeDoNothing) {
  // An empty scene: no row marks the result or raises, except the surface reset.
  struct {
    const char* name;
    void (*run)();
  } rows[] = {
      {"light enable", [] { ActionLightEnableChange(); }},
      {"light colour", [] { ActionLightColorRow(1); }},
      {"shadow colour", [] { ActionShadowColorRow(1); }},
      {"geometry subdivision", [] { ActionGeomScreenSubdivChange(); }},
      {"blending", [] { ActionBlendingModeChange(); }},
      {"surface shininess", [] {
         // Static because Edit leaves PickFunction pointing at the row after this lambda has
         // returned.
         static MenuFunctionRecord row = Row(&ActionSurfaceNumeric[0], 0);
         Edit(ActionSurfaceNumericRow, &row, 40);
       }},
      {"axis scale", [] {
         static MenuFunctionRecord row = Row(&ActionAxisNumeric[6], 6);
         Edit(ActionAxisNumericRow, &row, 40);
       }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // Validated again before each row, so that a mark left by one cannot be blamed on the next.
    ActionResultValidate();
    r.run();
    EXPECT_TRUE(ActionResultIsValid());
  }
  int32_t error = 0;
  try {
    ActionSurfaceReset();
  } catch (const ErrorUnwind& e) {
    error = e.number;
  }
  EXPECT_EQ(error, 456);

  // Each of these starts at a value other than the one expected below, which shows that the loads
  // reset the panel when there is no node to read.
  ActionTextureCtype = 0;
  ActionLightEnable = 1;
  ActionAxisNumeric[3].FloatValue = 7;
  ActionTextureMenuLoad();
  ActionLightMenuLoad();
  ActionAxisMenuLoad();
  EXPECT_EQ(ActionTextureCtype, 1);
  EXPECT_EQ(ActionLightEnable, 0);
  EXPECT_EQ(ActionAxisNumeric[3].FloatValue, 0);

  // With a light the switch acts.
  CoNode* light = CoLightAllocate(Scene(), "light1");
  Select(light);
  ActionResultValidate();
  ActionLightEnable = 0;
  ActionLightEnableChange();
  EXPECT_FALSE(ActionResultIsValid());
  EXPECT_EQ(CoLightIsActive(CoLightGet(light)), 0);
}

TEST_F(ActionPanelsTest, HandleRowsMoveNothingWithoutAPickedControlPoint) {
  CoNode* node = CoSurfaceAllocate(Scene(), "bilinear1");
  CoSurface* surface = CoSurfaceGet(node);
  CoSurfaceSetType(surface, CO_SURFACE_BILINEAR);
  Select(node);
  CoPatchControlNet before, after;
  // Copied after the type is set, so that only the panel load and the edit lie between the two
  // nets.
  CoSurfaceGetNet(surface, &before);
  ActionSurfaceMenuLoad();
  EXPECT_EQ(ActionSurfaceHandleNumeric[0].FloatValue, 0);
  // The handle rows share the handler of the other surface rows and are told apart by this code.
  MenuFunctionRecord row = Row(&ActionSurfaceHandleNumeric[0], ActionSurfaceHandleCode);
  Edit(ActionSurfaceNumericRow, &row, 500);
  CoSurfaceGetNet(surface, &after);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

TEST_F(ActionPanelsTest, CornerHandlesOnlyForABilinearSurfaceOnTheSurfacePanel) {
  CoNode* node = CoSurfaceAllocate(Scene(), "image1");
  CoSurface* surface = CoSurfaceGet(node);
  Select(node);
  // The first case meets all three conditions; each of the others breaks just one of them: the
  // type, the edit mode or the panel.
  struct {
    int32_t type, mode, panel, active;
  } cases[] = {{CO_SURFACE_BILINEAR, 1, 3, 1}, {CO_SURFACE_SQUARE, 1, 3, 0}, {CO_SURFACE_BICUBIC, 1, 3, 0},
               {CO_SURFACE_BILINEAR, 0, 3, 0}, {CO_SURFACE_BILINEAR, 1, 4, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " mode " << c.mode << " panel " << c.panel);
    CoSurfaceSetType(surface, c.type);
    ActionSurfaceOffsetsEditMode = c.mode;
    ActionSubMenu = c.panel;
    EXPECT_EQ(ActionSurfaceOffsetsActive(), c.active);
    // The lookup depends on the type alone, so in the last two cases it finds the surface although
    // the handles are inactive.
    EXPECT_EQ(ActionGetBilinearSurface() != nullptr, c.type == CO_SURFACE_BILINEAR);
  }
  CoSelectionDeselectAll(Scene());
  CoSurfaceAllocate(Scene(), "image2");  // two surfaces and none selected: none found
  EXPECT_EQ(ActionSurfaceOffsetsActive(), 0);
}

TEST_F(ActionPanelsTest, HandleArmsFollowTheViewerZoom) {
  VuContext* saved = VuCurrent;
  // A local context stands in for the viewer, so the saved pointer has to be put back before the
  // test returns.
  VuContext context;
  VuCurrent = &context;
  // The arms are 3 and 15 at zoom 1 and scale with it, truncated: at 0.1 they come to 0.3 and 1.5,
  // giving 0 and 1.
  const struct {
    float zoom;
    int16_t inner, outer;
  } cases[] = {{1, 3, 15}, {2, 6, 30}, {0.1f, 0, 1}};
  for (const auto& c : cases) {
    context.AppliedZoom = c.zoom;
    // Starting at -1, which no case expects, shows up a size that was never written.
    int16_t inner = -1, outer = -1;
    ActionSurfaceHandleSize(&inner, &outer);
    EXPECT_EQ(inner, c.inner) << c.zoom;
    EXPECT_EQ(outer, c.outer) << c.zoom;
  }
  VuCurrent = saved;
}

}  // namespace
