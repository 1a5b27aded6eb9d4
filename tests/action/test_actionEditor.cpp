// The Action editor's viewer pointer, keys and hot keys, and the channel value editing: crop
// corner drags, channel modes from held keys, the schematic toggle, value drags by pen
// pressure and the keypad's offset and scale modes.
#include "action/actionEditor.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>

#include "action/actionLayer.h"
#include "action/panels.h"
#include "channels/chEdit.h"
#include "channels/channel.h"
#include "platform/irisgl/internal.h"
#include "platform/process/process.h"
#include "scene/coEditor.h"
#include "scene/coSelection.h"
#include "scene/coSurface.h"
#include "shell/keyboard.h"
#include "shell/pointer.h"
#include "shell/viewer.h"
#include "tests/action/action_fixture.h"

namespace {

struct PenSample {
  int16_t x, y, raw;
};

// The pen a test scripts: each read takes the next sample; with none left it is lifted.
class ScriptedPen : public PointerTablet {
 public:
  static inline std::deque<PenSample> script;
  static inline PenSample last{0, 0, 0};
  const char* name() const override { return "Scripted pen"; }
  int16_t maxPressure() override { return 1023; }
  bool data(int16_t* x, int16_t* y, int16_t* pressure) override {
    if (!script.empty()) {
      last = script.front();
      script.pop_front();
    } else {
      last.raw = 0;
    }
    *x = last.x, *y = last.y, *pressure = last.raw;
    return true;
  }
};

// Raw pen pressure that reads as p of 50.
constexpr int16_t Raw(int p) { return int16_t((p * 1023 + 49) / 50); }

class ActionEditorTest : public ActionFixture {
 protected:
  static inline std::unique_ptr<PointerTablet> (*savedOpen)(const char*) = nullptr;

  static void SetUpTestSuite() {
    ActionFixture::SetUpTestSuite();
    savedOpen = PointerTabletOpen;
    PointerTabletOpen = [](const char*) -> std::unique_ptr<PointerTablet> { return std::make_unique<ScriptedPen>(); };
    PointerDevice = -1;
    PointerNap = [](long) { return sginap(0); };
    PointerInit();
  }
  static void TearDownTestSuite() {
    PointerUnInit();
    PointerNap = sginap;
    PointerTabletOpen = savedOpen;
    GraphicsMaxX = 1279;
    GraphicsMaxY = 1023;
  }

  void SetUp() override {
    ActionFixture::SetUp();
    ScriptedPen::script.clear();
    ScriptedPen::last = {0, 0, 0};
    PointerRead();
    ActionChannelMode = 0;
    ActionAutoKeyMode = 1;
    ActionFrameNumeric.Value = 1;
    ActionChannelModeApply();
  }
  void TearDown() override {
    ScriptedPen::script.clear();
    if (channel != nullptr) {
      CeSetCurrentChannel(ActionChannelEditor, nullptr);
      ChDispose(&channel);
    }
    ActionChannelMode = 0;
    ActionChannelModeApply();
    ActionFixture::TearDown();
  }

  // A leaf the channel editor edits, keyed at frames 1 and 5 when keyed is set.
  ChannelStruct* edited(float value, bool keyed) {
    channel = ChAllocate("value");
    ChSetValue(channel, value);
    CeSetCurrentChannel(ActionChannelEditor, channel);
    if (keyed) {
      CeSetCurrentFrame(ActionChannelEditor, 1.0f);
      CeChannelSetKey(ActionChannelEditor, channel);
      CeSetCurrentFrame(ActionChannelEditor, 5.0f);
      ChSetValue(channel, value * 2);
      CeChannelSetKey(ActionChannelEditor, channel);
      CeSetCurrentFrame(ActionChannelEditor, 1.0f);
    }
    return channel;
  }

  static void HoldKeys(int32_t status, short value) {
    for (const KeyboardStatusKey* k = KeyboardStatusKeys; k->bit; ++k)
      if (status & k->bit) irisgl::detail::pushEvent(k->devices[0], value);
  }

  ChannelStruct* channel = nullptr;
};

TEST_F(ActionEditorTest, HeldKeysSelectChannelModesOnlyWhenTheyChange) {
  struct Case {
    int32_t status, mode;
  } cases[] = {{8, 5},         {16, 8},     {32, 15},     {64, 6},      {1024, 0},
               {2048, 12},     {0x1000, 3}, {0x1004, 13}, {0x2000, 2},  {0x4000, 7},
               {0x8000, 1},    {0x10000, 9}, {0x100000, 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    ActionChannelMode = c.mode == 0 ? 5 : 0;
    HoldKeys(c.status, 1);
    ActionHotKeys();
    EXPECT_EQ(ActionChannelMode, c.mode);
    int32_t editorMode = -1, channelEditorMode = -1;
    ActionChannelModeEditModes(c.mode, &editorMode, &channelEditorMode);
    EXPECT_EQ(CeGetEditMode(ActionChannelEditor), channelEditorMode);
    // Held on, the same mode is not applied again: the result stays valid.
    ActionResultValidate();
    ActionHotKeys();
    EXPECT_EQ(ActionResultIsValid(), 1);
    HoldKeys(c.status, 0);
  }
  // A combination of the table's keys that is not in it does nothing.
  ActionChannelMode = 4;
  HoldKeys(8 | 16, 1);
  ActionHotKeys();
  HoldKeys(8 | 16, 0);
  EXPECT_EQ(ActionChannelMode, 4);
}

TEST_F(ActionEditorTest, KeysToggleIconsSchematicAndShowModes) {
  ActionCurrentSettings.CurrentCamera = 2;
  ActionKeyboardCharacter('\\');
  EXPECT_EQ(ActionCurrentSettings.CurrentCamera, 4);
  EXPECT_EQ(ActionCurrentViewer(), ActionViewers[0]);
  ActionKeyboardCharacter('`');
  EXPECT_EQ(ActionCurrentSettings.CurrentCamera, 2);
  EXPECT_EQ(ActionCurrentViewer(), ActionViewers[1]);

  const int32_t icons = ActionDrawIconsMode;
  ActionKeyboardCharacter('i');
  EXPECT_EQ(ActionDrawIconsMode, !icons);
  ActionKeyboardCharacter('I');
  EXPECT_EQ(ActionDrawIconsMode, icons);
  ActionKeyboardCharacter('x');
  EXPECT_EQ(ActionDrawIconsMode, icons);

  for (int16_t key = 146; key <= 149; ++key) {
    ActionKeyboardDevice(key);
    EXPECT_EQ(ActionShowMode, key - 146);
  }
  for (int16_t other : {145, 150, 74, 81}) ActionKeyboardDevice(other);
  EXPECT_EQ(ActionShowMode, 3);
  ActionCurrentSettings.CurrentCamera = 0;
  ActionCameraTypeApply();
}

TEST_F(ActionEditorTest, ViewerCursorFollowsTheChannelEditorMode) {
  const struct {
    int32_t channelMode;
    int16_t cursor;
  } cases[] = {{0, 20}, {1, -1}, {5, 18}, {6, 19}, {7, -1}, {13, 14}, {14, 15}, {15, -1}};
  for (const auto& c : cases) {
    ActionChannelMode = c.channelMode;
    ActionChannelModeApply();
    EXPECT_EQ(ActionViewerCursor(), c.cursor) << c.channelMode;
  }
}

TEST_F(ActionEditorTest, CropCornerDragsSetTheirEdges) {
  ActionLayerRecord(0, NewClip(10), NewClip(10));
  ActionLayerSetCurrent(0, &ActionFrontMode, &ActionMatteMode, &ActionCropMode);
  ActionAutoKeyMode = 0;
  struct Case {
    int32_t corner, horizontal, vertical;
    bool fromLeft, fromBottom;
  } cases[] = {{0, ActionLayerCropLeft, ActionLayerCropBottom, true, true},
               {1, ActionLayerCropRight, ActionLayerCropBottom, false, true},
               {2, ActionLayerCropLeft, ActionLayerCropTop, true, false},
               {3, ActionLayerCropRight, ActionLayerCropTop, false, false}};
  // A point well inside the picture, whatever the viewer's zoom.
  int16_t px = 0, py = 0;
  ViewingImageToWindow(20.0f, 12.0f, &px, &py);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.corner);
    ActionLayerResetCrop(-1);
    ScriptedPen::script = {{int16_t(px - 4), py, Raw(50)}, {px, py, Raw(50)}};
    ASSERT_TRUE(PointerRead());
    float x = 0, y = 0;
    ViewingWindowToImage(px, py, &x, &y);
    ActionLayerCropDrag(c.corner);
    EXPECT_FLOAT_EQ(ActionLayerGetAttribute(0, c.horizontal), c.fromLeft ? x : float(FrameWidth) - x);
    EXPECT_FLOAT_EQ(ActionLayerGetAttribute(0, c.vertical), c.fromBottom ? y : float(FrameHeight) - y);
    // The other two edges stay where they were.
    EXPECT_FLOAT_EQ(ActionLayerGetAttribute(0, c.fromLeft ? ActionLayerCropRight : ActionLayerCropLeft), 0.0f);
    EXPECT_FLOAT_EQ(ActionLayerGetAttribute(0, c.fromBottom ? ActionLayerCropTop : ActionLayerCropBottom), 0.0f);
  }
  // No corner under the pen, and no present layer, drag nothing.
  ActionLayerResetCrop(-1);
  for (int16_t layer : {int16_t(0), int16_t(1)}) {
    ActionLayerSetCurrent(layer, &ActionFrontMode, &ActionMatteMode, &ActionCropMode);
    ScriptedPen::script = {{px, py, Raw(50)}, {int16_t(px + 9), py, Raw(50)}};
    ActionLayerCropDrag(layer == 0 ? -1 : 0);
    EXPECT_FLOAT_EQ(ActionLayerGetAttribute(0, ActionLayerCropLeft), 0.0f);
  }
  ActionAutoKeyMode = 1;
}

TEST_F(ActionEditorTest, ValueDragsScaleWithPressure) {
  struct Case {
    int16_t dx;
    int pressure;
    float change;
  } cases[] = {{30, 50, 15.0f}, {5, 10, 0.0f}, {-30, 50, -15.0f}, {40, 25, 10.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dx);
    ChannelStruct* leaf = edited(100.0f, false);
    ScriptedPen::script = {{200, 100, Raw(c.pressure)}, {200, 100, Raw(c.pressure)},
                           {int16_t(200 + c.dx), 100, Raw(c.pressure)}};
    ASSERT_TRUE(PointerRead());
    ActionValueEdit(ActionChannelEditor);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(leaf), 100.0f + c.change);
    CeSetCurrentChannel(ActionChannelEditor, nullptr);
    ChDispose(&channel);
  }
  EXPECT_EQ(ActionValueDragStep(3, 50), 1);
  EXPECT_EQ(ActionValueDragStep(-3, 50), -1);  // halved toward zero
  EXPECT_EQ(ActionLayerLongEffects, 1);
}

TEST_F(ActionEditorTest, KeypadScalesOffsetsOrSetsTheValue) {
  // A click in the value-scale mode opens the keypad at 0 over the whole float range.
  ActionChannelMode = 11;
  ChannelStruct* leaf = edited(10.0f, true);
  ActionValueEdit(ActionChannelEditor);
  EXPECT_EQ(ActionValueNumeric.FloatValue, 0.0f);
  EXPECT_EQ(ActionValueNumeric.FloatMin, -FLT_MAX);
  EXPECT_EQ(ActionValueNumeric.FloatMax, FLT_MAX);
  // A drag step of the keypad first: the scale is the value it ends on.
  ActionValueNumeric.FloatValue = 1.5f;
  ActionValueKeypad(1);
  ActionValueNumeric.FloatValue = 2.0f;
  ActionValueKeypad(3);
  ActionValueKeypad(0);
  EXPECT_FLOAT_EQ(ChKeyGetValue(ChGetKeyFromIndex(leaf, 0)), 20.0f);
  EXPECT_FLOAT_EQ(ChKeyGetValue(ChGetKeyFromIndex(leaf, 1)), 40.0f);

  // Entering 0 leaves the curve alone; so does any reason but 3.
  for (const auto& [value, reason] : {std::pair{0.0f, 3}, std::pair{2.0f, 1}}) {
    ActionValueNumeric.FloatValue = value;
    ActionValueKeypad(reason);
    ActionValueKeypad(0);
    EXPECT_FLOAT_EQ(ChKeyGetValue(ChGetKeyFromIndex(leaf, 1)), 40.0f);
  }

  // The value offset moves every key by the value.
  ActionChannelMode = 1;
  ActionValueNumeric.FloatValue = 5.0f;
  ActionValueKeypad(3);
  ActionValueKeypad(0);
  EXPECT_FLOAT_EQ(ChKeyGetValue(ChGetKeyFromIndex(leaf, 0)), 25.0f);
  EXPECT_FLOAT_EQ(ChKeyGetValue(ChGetKeyFromIndex(leaf, 1)), 45.0f);

  // In the other modes the keypad sets the value and keys it at the current frame.
  ActionChannelMode = 0;
  ActionValueEdit(ActionChannelEditor);
  EXPECT_FLOAT_EQ(ActionValueNumeric.FloatValue, ChGetCurrentValue(leaf));
  ActionValueNumeric.FloatValue = 7.0f;
  ActionValueKeypad(2);
  ActionValueKeypad(0);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(leaf), 7.0f);
  EXPECT_FLOAT_EQ(ChKeyGetValue(ChGetKeyFromIndex(leaf, 0)), 7.0f);
  NumericEnd();
}

// Deletion by selection mode: 2 takes every node, a mode outside 0 .. 2 none, and with nothing
// selected modes 0 and 1 delete nothing.
TEST_F(ActionEditorTest, DeleteNodeBySelectionMode) {
  ASSERT_NE(CoNodeAllocate(Scene(), "axis1", CO_NODE_AXIS, 1), nullptr);
  ASSERT_NE(CoNodeAllocate(Scene(), "axis2", CO_NODE_AXIS, 1), nullptr);
  for (int32_t mode : {3, 0, 1}) {
    ActionSelectionMode = mode;
    ActionDeleteNodeConfirmed();
    EXPECT_EQ(CoDatabaseCountNodes(Scene(), CO_NODE_AXIS), 2) << mode;
  }
  ActionSelectionMode = 2;
  ActionDeleteNodeConfirmed();
  EXPECT_EQ(CoDatabaseCountNodes(Scene(), CO_NODE_AXIS), 0);
  ActionSelectionMode = 0;
}

// Tab and the arrows step the selection; the hide keys hide and show the current node.
TEST_F(ActionEditorTest, NodeKeysStepAndHide) {
  CoNode* first = CoNodeAllocate(Scene(), "axis1", CO_NODE_AXIS, 1);
  CoNode* second = CoNodeAllocate(Scene(), "axis2", CO_NODE_AXIS, 1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  CoSelectionAddPath(Scene(), CoSelectionMakePath(first), 0);
  ActionKeyboardDevice(9);
  EXPECT_EQ(CoSelectionGetCurrentNode(Scene()), second);
  ActionKeyboardDevice(73);
  EXPECT_EQ(CoSelectionGetCurrentNode(Scene()), first);
  ActionKeyboardDevice(80);
  EXPECT_EQ(CoSelectionGetCurrentNode(Scene()), second);
  ActionKeyboardDevice(74);  // the down arrow does nothing
  EXPECT_EQ(CoSelectionGetCurrentNode(Scene()), second);

  HoldKeys(256, 1);
  ActionHotKeys();
  HoldKeys(256, 0);
  EXPECT_NE(CoNodeCompareFlag(second, HIDDEN), 0);
  EXPECT_EQ(CoNodeCompareFlag(first, HIDDEN), 0);
  CoSelectionDeselectAll(Scene());
}

}  // namespace

namespace {

// The keys of the corner's x channel.
int32_t CornerKeys(const CoSurface* surface) {
  const ChannelStruct* x = ChGetChild(surface->upperRight);
  return x != nullptr ? x->size : -1;
}

TEST_F(ActionEditorTest, CornerHandleDragsMoveTheirCornerOnlyWhenThePenMoves) {
  CoNode* node = CoSurfaceAllocate(CoEditorGetDatabase(ActionEditor), "bilinear1");
  CoSurface* surface = CoSurfaceGet(node);
  CoSurfaceSetType(surface, CO_SURFACE_BILINEAR);
  ActionFrameNumeric.Value = 3;
  int16_t px = 0, py = 0;
  ViewingImageToWindow(20.0f, 12.0f, &px, &py);
  float x0 = 0, y0 = 0;
  CoSurfaceGetOffset(surface, CO_SURFACE_UPPER_RIGHT, &x0, &y0);

  // Held without moving: nothing changes and nothing is keyed.
  ScriptedPen::script = {{px, py, Raw(50)}, {px, py, Raw(50)}, {px, py, Raw(50)}};
  ASSERT_TRUE(PointerRead());
  ActionSurfaceOffsetsDrag(surface, CO_SURFACE_UPPER_RIGHT);
  float x = 0, y = 0;
  CoSurfaceGetOffset(surface, CO_SURFACE_UPPER_RIGHT, &x, &y);
  EXPECT_FLOAT_EQ(x, x0);
  EXPECT_FLOAT_EQ(y, y0);
  EXPECT_EQ(CornerKeys(surface), 0);

  // No corner: nothing either.
  ScriptedPen::script = {{int16_t(px - 5), py, Raw(50)}, {px, py, Raw(50)}};
  ASSERT_TRUE(PointerRead());
  ActionSurfaceOffsetsDrag(surface, -1);
  CoSurfaceGetOffset(surface, CO_SURFACE_UPPER_RIGHT, &x, &y);
  EXPECT_FLOAT_EQ(x, x0);

  // Moved: the corner lands under the pen, keyed at the current frame.
  ScriptedPen::script = {{int16_t(px - 5), py, Raw(50)}, {px, py, Raw(50)}};
  ASSERT_TRUE(PointerRead());
  ActionSurfaceOffsetsDrag(surface, CO_SURFACE_UPPER_RIGHT);
  float ix = 0, iy = 0;
  ViewingWindowToImage(px, py, &ix, &iy);
  CoSurfaceGetOffset(surface, CO_SURFACE_UPPER_RIGHT, &x, &y);
  EXPECT_NEAR(x, ix, 0.01f);
  EXPECT_NEAR(y, iy, 0.01f);
  EXPECT_EQ(CornerKeys(surface), 1);
  ActionFrameNumeric.Value = 1;
}

TEST_F(ActionEditorTest, CornerHandlesArePickedUnderThePen) {
  CoNode* node = CoSurfaceAllocate(CoEditorGetDatabase(ActionEditor), "bilinear1");
  CoSurface* surface = CoSurfaceGet(node);
  CoSurfaceSetType(surface, CO_SURFACE_BILINEAR);
  // The corners well apart and inside the window, whatever the viewer's placing.
  int16_t ox = 0, oy = 0;
  ViewingImageToWindow(0.0f, 0.0f, &ox, &oy);
  const float left = 10.0f - ox, bottom = 10.0f - oy;
  const float at[4][2] = {{left, bottom + 50}, {left + 50, bottom + 50}, {left, bottom}, {left + 50, bottom}};
  for (int32_t corner = 0; corner < 4; ++corner)
    CoSurfaceSetOffset(surface, corner, at[corner][0], at[corner][1], 0, 1.0f);
  // Each corner's cross-hair, just beside its centre along an arm; and a point far from all.
  for (int32_t corner = 0; corner < 4; ++corner) {
    SCOPED_TRACE(corner);
    float x = 0, y = 0;
    CoSurfaceGetOffset(surface, corner, &x, &y);
    int16_t wx = 0, wy = 0;
    ViewingImageToWindow(x, y, &wx, &wy);
    ScriptedPen::script = {{int16_t(wx + 8), wy, Raw(50)}};
    ASSERT_TRUE(PointerRead());
    EXPECT_EQ(ActionSurfaceOffsetsPick(), corner);
  }
  int16_t cx = 0, cy = 0;
  ViewingImageToWindow(left + 25, bottom + 25, &cx, &cy);
  ScriptedPen::script = {{cx, cy, Raw(50)}};
  ASSERT_TRUE(PointerRead());
  EXPECT_EQ(ActionSurfaceOffsetsPick(), -1);
}

}  // namespace
