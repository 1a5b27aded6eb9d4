// Action states: full and light setups, their rollback on a failed allocation, names, the
// settings record's reset, copy, capture and apply, the editor and channel editor of a state,
// and the reset of all module settings.
#include "action/setup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "action/action.h"
#include "action/actionLayer.h"
#include "action/render.h"
#include "channels/channel.h"
#include "scene/coEditor.h"
#include "scene/coNode.h"
#include "shell/pointer.h"
#include "tests/action/action_fixture.h"

namespace {

using ActionSetupTest = ActionFixture;

// Compares the whole record byte by byte, so a failure tells only that some field differs, not
// which one. The expected values stand in the order ActionSettings declares its fields: a field
// inserted there shifts the ones after it, and one added at the end without a value here is
// expected to be zero. The 6 is QuickResolution before any doubling for a tiled system.
void ExpectResetValues(const ActionSettings& s) {
  const ActionSettings expected = {0, 1, 100, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 6, 0, 1.0f, 0, 1.0f, 5};
  EXPECT_EQ(0, std::memcmp(&s, &expected, sizeof s));
}

TEST_F(ActionSetupTest, FullSetupOwnsLayersEditorAndChannelEditorAndFreesThem) {
  // Set before the allocation because the new editor takes its time from this field; the 7.0
  // checked below comes from here.
  ActionFrameNumeric.Value = 7;
  ActionTotalSetup* setup = ActionTotalSetupAllocate(0);
  ASSERT_NE(setup, nullptr);
  EXPECT_STREQ(setup->Name, "");
  ExpectResetValues(*setup->Settings);
  ASSERT_NE(setup->Layers, nullptr);
  ASSERT_NE(setup->Editor, nullptr);
  // The record's channel editor is a second pointer to the one inside its editor, not a separate
  // object.
  EXPECT_EQ(setup->ChannelEditor, CoEditorGetChannelEditor(setup->Editor));
  // The layer channels hang under the scene's root, as the state's own tree.
  EXPECT_EQ(ChGetFather(setup->Layers->channel), CoNodeGetChannel(CoEditorGetRoot(setup->Editor)));
  EXPECT_EQ(setup->Layers->CurrentLayer, -1);

  // The camera sees a frame-sized image at the origin fill the height: 24 / tan 20 degrees.
  EXPECT_NEAR(CoEditorCameraGetAttribute(setup->Editor, CoEditorCameraPositionZ), 24.0 / std::tan(M_PI / 9), 1e-3);
  // In degrees, and twice the half angle used above: half the 48-line frame is 24, and 24 / tan 20
  // puts the camera at a z of about 65.9.
  EXPECT_FLOAT_EQ(CoEditorCameraGetAttribute(setup->Editor, CoEditorCameraFov), 40.0f);
  EXPECT_FLOAT_EQ(CoEditorCameraGetAttribute(setup->Editor, CoEditorCameraNear), 1.0f);
  EXPECT_FLOAT_EQ(CoEditorCameraGetAttribute(setup->Editor, CoEditorCameraFar), 10000.0f);
  EXPECT_EQ(CoEditorGetEditMode(setup->Editor), 1);
  EXPECT_FLOAT_EQ(CoEditorGetCurrentFrame(setup->Editor), 7.0f);
  int16_t left, right, bottom, top;
  CoEditorGetViewport(setup->Editor, &left, &right, &bottom, &top);
  // Both ends are inclusive: 100 to 163 is 64 columns and 200 to 247 is 48 lines, the size of the
  // frame.
  EXPECT_EQ((std::vector<int16_t>{left, right, bottom, top}), (std::vector<int16_t>{100, 163, 200, 247}));

  // Takes the address of the caller's pointer so that it can clear it as well as free the setup.
  ActionTotalSetupDispose(&setup);
  EXPECT_EQ(setup, nullptr);
}

TEST_F(ActionSetupTest, LightSetupHasOnlyNameAndSettings) {
  ActionTotalSetup* setup = ActionTotalSetupAllocate(1);
  ASSERT_NE(setup, nullptr);
  EXPECT_EQ(setup->Layers, nullptr);
  EXPECT_EQ(setup->Editor, nullptr);
  EXPECT_EQ(setup->ChannelEditor, nullptr);
  ExpectResetValues(*setup->Settings);
  // Parking the module's state lends it its objects; disposing the record leaves them alone.
  setup->Layers = ActionLayers;
  setup->Editor = ActionEditor;
  setup->ChannelEditor = ActionChannelEditor;
  ActionTotalSetupDispose(&setup);
  EXPECT_EQ(setup, nullptr);
  // These checks read through the lent objects after the record is gone, so a dispose that freed
  // them would show here.
  EXPECT_EQ(ActionLayers->MaxLayers, ActionLayersMaxFor(MemoryTotalBuffers));
  EXPECT_EQ(CoEditorGetChannelEditor(ActionEditor), ActionChannelEditor);
}

// Each record the allocation makes fails in turn: nothing is returned, nothing leaks (the
// leak checker sees the rest), and the next allocation works again.
TEST_F(ActionSetupTest, FailedAllocationFreesWhatWasBuilt) {
  struct Case {
    int32_t light, failing;
  };
  for (const Case c : {Case{0, 1}, Case{0, 2}, Case{1, 1}, Case{1, 2}}) {
    SCOPED_TRACE(testing::Message() << "light " << c.light << ", allocation " << c.failing);
    // The number counts allocations from 1, and 0 turns the failure off. It has to be off again
    // before the second allocation below, which is meant to succeed.
    ActionSetupFailAllocation(c.failing);
    EXPECT_EQ(ActionTotalSetupAllocate(c.light), nullptr);
    ActionSetupFailAllocation(0);
    ActionTotalSetup* again = ActionTotalSetupAllocate(c.light);
    // A plain expectation is enough, since disposing through a pointer that holds null does
    // nothing.
    EXPECT_NE(again, nullptr);
    ActionTotalSetupDispose(&again);
  }
}

// The calls on null have no expectations of their own; the test passes them by not crashing.
// Dispose has to accept both a pointer to null and a null pointer.
TEST_F(ActionSetupTest, DisposeAndNameIgnoreNulls) {
  ActionTotalSetup* none = nullptr;
  ActionTotalSetupDispose(&none);
  ActionTotalSetupDispose(nullptr);
  ActionTotalSetupSetName(nullptr, "x");
  ActionSettings* noSettings = nullptr;
  ActionSettingsDispose(&noSettings);
  ActionSettingsReset(nullptr);
  // Only a null destination is ignored. A null source has a meaning of its own: it resets the
  // destination.
  ActionSettingsCopy(nullptr, &ActionCurrentSettings);
  ActionSettingsCapture(nullptr);
  ActionSettingsApply(nullptr);

  ActionTotalSetup* setup = ActionTotalSetupAllocate(1);
  ASSERT_NE(setup, nullptr);
  ActionTotalSetupSetName(setup, "kept");
  // A null name leaves the old one in place and does not empty it.
  ActionTotalSetupSetName(setup, nullptr);
  EXPECT_STREQ(setup->Name, "kept");
  ActionTotalSetupDispose(&setup);
}

TEST_F(ActionSetupTest, LongNameKeepsItsFirst1023Characters) {
  ActionTotalSetup* setup = ActionTotalSetupAllocate(1);
  ASSERT_NE(setup, nullptr);
  std::string name(2000, 'a');
  // A repeating alphabet, unlike a run of one letter, shows a copy that starts at the wrong place.
  // The last character kept, at index 1022, is 'i' because 1022 % 26 is 8.
  for (size_t i = 0; i < name.size(); ++i) name[i] = char('a' + i % 26);
  ActionTotalSetupSetName(setup, name.c_str());
  EXPECT_EQ(std::string(setup->Name), name.substr(0, 1023));
  ActionTotalSetupDispose(&setup);
}

TEST_F(ActionSetupTest, CopyFromNullResetsWithoutTheTiledQuickResolution) {
  ActionSettings s{};
  // 12 is what a full module reset gives on a tiled system, so neither leaving this value alone
  // nor doubling the 6 would pass, although Tiles is set below.
  s.QuickResolution = 12;
  s.ZBufferMode = 2;
  s.MotionBlurSamples = 40;
  Tiles = 1;
  ActionSettingsCopy(&s, nullptr);
  ExpectResetValues(s);

  ActionSettings source{};
  // The record still holds the reset values from above, so the fields left at zero here test the
  // copy too: it must overwrite them and not just carry over the ones that are set.
  source.Indirect = 1, source.ZBufferMode = 2, source.AntiAliasingSoftness = 3.5f, source.MotionBlurSamples = 9;
  ActionSettingsCopy(&s, &source);
  EXPECT_EQ(0, std::memcmp(&s, &source, sizeof s));
}

// Capture and apply move exactly the six numeric fields; the other settings stay.
TEST_F(ActionSetupTest, CaptureAndApplyMoveTheSixNumericFields) {
  // The four integers differ from one another, as do the two floats, so two fields exchanged in
  // the capture would be noticed.
  ActionFrameNumeric.Value = 12;
  ActionFramesNumeric.Value = 40;
  ActionQuickResolutionNumeric.Value = 9;
  ActionSoftnessNumeric.FloatValue = 2.5f;
  ActionMotionBlurShutterNumeric.FloatValue = 0.5f;
  ActionMotionBlurStepNumeric.Value = 7;
  ActionSettings s{};
  ActionSettingsReset(&s);
  // The reset gives ZBufferMode 1, so a 2 that survives shows that capture neither resets the
  // record first nor touches this field.
  s.ZBufferMode = 2;
  s.Indirect = 1;
  ActionSettingsCapture(&s);
  EXPECT_EQ(s.CurrentFrame, 12);
  EXPECT_EQ(s.MaxFrames, 40);
  EXPECT_EQ(s.QuickResolution, 9);
  EXPECT_FLOAT_EQ(s.AntiAliasingSoftness, 2.5f);
  EXPECT_FLOAT_EQ(s.MotionBlurShutter, 0.5f);
  EXPECT_EQ(s.MotionBlurSamples, 7);
  EXPECT_EQ(s.ZBufferMode, 2);
  EXPECT_EQ(s.Indirect, 1);

  ActionSettings other{};
  ActionSettingsReset(&other);
  other.CurrentFrame = 3, other.MaxFrames = 8, other.QuickResolution = 20;
  other.AntiAliasingSoftness = 4.0f, other.MotionBlurShutter = 2.0f, other.MotionBlurSamples = 11;
  // A numeric field outside the six, there to show that apply leaves it alone. It is global, so it
  // goes back to its reset value of 50 at the end.
  ActionGridSizeNumeric.Value = 77;
  ActionSettingsApply(&other);
  EXPECT_EQ(ActionFrameNumeric.Value, 3);
  EXPECT_EQ(ActionFramesNumeric.Value, 8);
  EXPECT_EQ(ActionFrameNumeric.Max, 8);  // the current frame runs up to the frame count
  EXPECT_EQ(ActionQuickResolutionNumeric.Value, 20);
  EXPECT_FLOAT_EQ(ActionSoftnessNumeric.FloatValue, 4.0f);
  EXPECT_FLOAT_EQ(ActionMotionBlurShutterNumeric.FloatValue, 2.0f);
  EXPECT_EQ(ActionMotionBlurStepNumeric.Value, 11);
  EXPECT_EQ(ActionGridSizeNumeric.Value, 77);
  ActionGridSizeNumeric.Value = 50;
}

TEST_F(ActionSetupTest, ChannelEditorOfAStateTakesThePointerAndTheModeOfTheTable) {
  CoEditor* editor = ActionEditorAllocate();
  ASSERT_NE(editor, nullptr);
  // Channel mode 5 is the channel editor's mode 1.
  ActionChannelMode = 5;
  ChannelEditorStruct* ce = ActionChannelEditorInit(editor);
  // The mode is read during the init call, so it can go back at once, before an assertion that
  // could leave the test early with 5 still set.
  ActionChannelMode = 0;
  ASSERT_EQ(ce, CoEditorGetChannelEditor(editor));
  EXPECT_EQ(ce->pointerFunction, PointerGet);
  EXPECT_EQ(ce->prefFlags[6], 1);
  EXPECT_EQ(ce->editMode, 1);
  EXPECT_FLOAT_EQ(ce->currentFrame, 1.0f);
  EXPECT_EQ(ActionChannelEditorInit(nullptr), nullptr);
  // Only the editor is disposed: the channel editor returned above belongs to it.
  CoEditorDispose(&editor);
}

// The reset brings the module values, the live settings and the layers back, and on a tiled
// system shows the doubled quick resolution.
TEST_F(ActionSetupTest, SetupResetBringsEverySettingBack) {
  for (int32_t tiled : {0, 1}) {
    SCOPED_TRACE(tiled ? "tiled" : "not tiled");
    Tiles = tiled;
    // Every value set from here on differs from the one expected after the reset, so a setting the
    // reset forgets fails the test. They are set inside the loop because the first pass has
    // already reset them.
    ActionShowMode = 1, ActionBlendingMode = 1, ActionInterpType = 0, ActionExtrapType = 3;
    ActionYGridSizeNumeric.Value = 9, ActionGridSizeNumeric.Value = 300;
    ActionYSnapMode = 1, ActionAutoKeyMode = 0, ActionUpdateMode = 0, ActionGridSnap = 1, ActionChannelMode = 7;
    ActionCurrentSettings.ZBufferMode = 0;
    ActionCurrentSettings.QuickResolution = 3;
    // A high index shows that the reset goes beyond the first layers. The reference is used again
    // after the reset, which therefore has to change the layers in place and not allocate them
    // anew.
    ActionLayer& far = ActionLayers->Layers[99];
    far.Front.Slip = 4, far.Front.Lock = 8, far.FrontMode = 0, far.CropMode = 1;
    ChSetValue(ChGetByName(far.crop, "left"), 30.0f);
    ActionLayers->Back.Slip = 5;

    // Static because the hook below is a lambda without captures, which could not reach an
    // ordinary local. It outlives a pass of the loop, hence the clear.
    static std::vector<int32_t> loaded;
    loaded.clear();
    const auto load = ActionServices.layersLoadFrame;
    ActionServices.layersLoadFrame = [](int32_t frame, int32_t) { loaded.push_back(frame); };
    // Starting away from frame 1 tests the order inside the reset: loading the layers before
    // setting the frame field would record 4 instead of 1. The list must also hold exactly one
    // load.
    ActionFrameNumeric.Value = 4;
    ActionSetupReset();
    ActionServices.layersLoadFrame = load;

    EXPECT_EQ(ActionFrameNumeric.Value, 1);
    EXPECT_EQ(loaded, std::vector<int32_t>{1}) << "the layers are brought to the reset's current frame";
    // The reset value of 6 is doubled to 12 on a tiled system, and the live settings and the
    // numeric field must both show it.
    EXPECT_EQ(ActionCurrentSettings.QuickResolution, tiled ? 12 : 6);
    EXPECT_EQ(ActionQuickResolutionNumeric.Value, tiled ? 12 : 6);
    EXPECT_EQ(ActionCurrentSettings.ZBufferMode, 1);
    EXPECT_EQ((std::vector<int32_t>{ActionShowMode, ActionBlendingMode, ActionInterpType, ActionExtrapType,
                                    ActionYGridSizeNumeric.Value, ActionGridSizeNumeric.Value, ActionYSnapMode,
                                    ActionAutoKeyMode, ActionUpdateMode, ActionGridSnap, ActionChannelMode}),
              (std::vector<int32_t>{3, 0, 2, 0, 1, 50, 0, 1, 1, 0, 0}));
    EXPECT_EQ((std::vector<int32_t>{far.Front.Slip, far.Front.Lock, far.FrontMode, far.CropMode,
                                    ActionLayers->Back.Slip}),
              (std::vector<int32_t>{0, -1, 1, 0, 0}));
    EXPECT_FLOAT_EQ(ChGetCurrentValue(ChGetByName(far.crop, "left")), 0.0f);
    // The editors follow the modes: channel mode 0 is the 3D editor's mode 1.
    EXPECT_EQ(ActionEditor->autoKey, 1);
    EXPECT_EQ(CoEditorGetEditMode(ActionEditor), 1);
    // The editor's snap step follows the grid size after its reset to 50, not the 300 set above.
    EXPECT_FLOAT_EQ(ActionEditor->snapStep, 50.0f);
  }
}

}  // namespace
