// The Action module frame: the configuration line, the state start-up builds, entering from
// the effects menu, the layer load and delete rows, leaving, and the exclusion of texturing
// and multisampling.
#include "action/action.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "action/actionLayer.h"
#include "base/error.h"
#include "base/eval.h"
#include "channels/channel.h"
#include "scene/coEditor.h"
#include "scene/coIntList.h"
#include "scene/coNode.h"
#include "scene/coSurface.h"
#include "shell/menu_dispatch.h"
#include "shell/viewer.h"
#include "tests/action/action_fixture.h"

namespace {

using ActionModuleTest = ActionFixture;

TEST_F(ActionModuleTest, ConfigurationLineSetsSetupAndImportDirectoriesAndExtension) {
  ASSERT_EQ(ActionConfig("Action /tmp/setups/action, act"), 1);
  EXPECT_STREQ(ActionDirectory, "/tmp/setups/action");
  EXPECT_STREQ(ActionImportDirectory, "/tmp/setups/action");
  EXPECT_STREQ(ActionExtension, "act");
  // Values too long for their fields are refused and the fields keep what they held.
  std::string longDirectory(1500, 'd'), longExtension(40, 'e');
  char* const saved[2] = {EvalChar[1], EvalChar[2]};
  EvalChar[1] = longDirectory.data();
  EvalChar[2] = longExtension.data();
  ActionPath();
  EvalChar[1] = saved[0];
  EvalChar[2] = saved[1];
  EXPECT_STREQ(ActionDirectory, "/tmp/setups/action");
  EXPECT_STREQ(ActionImportDirectory, "/tmp/setups/action");
  EXPECT_STREQ(ActionExtension, "act");
  ActionDirectory[0] = ActionImportDirectory[0] = '\0';
  std::strcpy(ActionExtension, "action");
}

TEST_F(ActionModuleTest, StartUpBuildsTheStateIntoTheModule) {
  ASSERT_NE(ActionEditor, nullptr);
  EXPECT_EQ(ActionChannelEditor, CoEditorGetChannelEditor(ActionEditor));
  ASSERT_NE(ActionLayers, nullptr);
  EXPECT_EQ(ChGetFather(ActionLayers->channel), CoNodeGetChannel(CoEditorGetRoot(ActionEditor)));
  EXPECT_NE(ActionLayersUsed, nullptr);
  EXPECT_EQ(ActionResultBuffer, FrameA);
  EXPECT_EQ(ActionViewBuffer, FrameB);
  EXPECT_EQ(ActionTextureBuffer, FrameK);
  EXPECT_EQ(ActionSpareBuffer, FrameJ);
  // The schematic has the single-buffered viewer, every other view the other one.
  ASSERT_NE(ActionViewers[0], ActionViewers[1]);
  for (int32_t camera = 0; camera <= 4; ++camera) {
    ActionCurrentSettings.CurrentCamera = camera;
    EXPECT_EQ(ActionCurrentViewer(), ActionViewers[camera == 4 ? 0 : 1]) << "camera " << camera;
  }
  ActionCurrentSettings.CurrentCamera = 0;

  // Surfaces report the pictures and shadows they took to the layers.
  ActionLayerRecord(1, NewClip(2), NewClip(2));
  CoSurfaceState* surfaces = CoSurfaceGetState();
  ASSERT_NE(surfaces, nullptr);
  ASSERT_NE(surfaces->layerLoadedCallback, nullptr);
  surfaces->layerLoadedCallback(1, 1);
  EXPECT_EQ(ActionLayers->Layers[1].ShadowTaken, 1);
  EXPECT_EQ(ActionLayers->Layers[1].ImageTaken, 0);
}

// The frame count is the longest input, the current frame the front's own plus one; layer 0
// takes the front and the matte, the back the back, and the layer rows show layer 0's modes
// whether or not the scene already maps layers.
TEST_F(ActionModuleTest, EnteringBindsThePickedClips) {
  for (const bool mapped : {false, true}) {
    SCOPED_TRACE(mapped ? "scene with a surface" : "empty scene");
    if (mapped) {
      ASSERT_NE(CoNodeAllocate(Scene(), "image1", CO_NODE_SURFACE, 1), nullptr);
    }
    asked.clear();
    ActionFrontMode = ActionMatteMode = 7;
    picks.push_back({30, 50, 10, 4});
    ActionEffects();
    EXPECT_EQ(asked, (std::vector<std::pair<int16_t, int16_t>>{{39, 6}}));
    EXPECT_EQ(ActionFramesNumeric.Value, 50);
    EXPECT_EQ(ActionFrameNumeric.Value, 5);
    EXPECT_EQ(ActionFrameNumeric.Max, 50);
    EXPECT_EQ(ActionLayerGetCurrent(), 0);
    const ActionLayer* layer = ActionLayerGetFromIndex(0);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->Front.ClipPtr, FrontClipPtr);
    EXPECT_EQ(layer->Matte.ClipPtr, MatteClipPtr);
    EXPECT_STREQ(layer->Front.ClipName, FrontClipPtr->Name);
    EXPECT_EQ(ActionLayers->Back.ClipPtr, BackClipPtr);
    EXPECT_EQ(ActionFrontMode, 1);
    EXPECT_EQ(ActionMatteMode, 1);
    EXPECT_EQ(CurrentFrontFrame, -1);
  }
}

TEST_F(ActionModuleTest, CancelledPickAbandonsEnteringAndChangesNothing) {
  ActionFrameNumeric.Value = 3;
  EXPECT_THROW(ActionEffects(), ErrorUnwind);
  EXPECT_THROW(ActionSame(), ErrorUnwind);
  EXPECT_EQ(asked, (std::vector<std::pair<int16_t, int16_t>>{{39, 6}, {32, 6}}));
  EXPECT_EQ(ActionFrameNumeric.Value, 3);
  EXPECT_EQ(ActionLayerGetCurrent(), -1);
}

// An empty clip still leaves one frame to work on.
TEST_F(ActionModuleTest, EnteringWithEmptyClipsKeepsOneFrame) {
  picks.push_back({0, 0, 0, 0});
  ActionEffects();
  EXPECT_EQ(ActionFramesNumeric.Value, 1);
  EXPECT_EQ(ActionFrameNumeric.Max, 1);
}

class ActionLayerRowsTest : public ActionFixture {
 protected:
  void SetUp() override {
    ActionFixture::SetUp();
    // The clip pick runs in a menu the row pushed; the row returns from it.
    PushMenu(0);
  }
  void TearDown() override {
    while (MenuStackPointer > 0) PushMenu(-1);
    ActionFixture::TearDown();
  }
};

TEST_F(ActionLayerRowsTest, LoadingWithoutACurrentLayerIsRefusedBeforeAnyPick) {
  try {
    ActionLoadLayerCheck();
    FAIL() << "no error";
  } catch (const ErrorUnwind& e) {
    EXPECT_EQ(e.number, 455);
  }
  EXPECT_TRUE(asked.empty());
}

TEST_F(ActionLayerRowsTest, LoadingBindsTheCurrentLayerOnlyWhenClipsWerePicked) {
  ActionLayerSetCurrent(1, &ActionFrontMode, &ActionMatteMode, &ActionCropMode);
  ActionLoadLayerCheck();
  EXPECT_EQ(ActionLoadLayerPick(), 0);
  EXPECT_EQ(ActionLayerGetFromIndex(1), nullptr);
  EXPECT_EQ(MenuStackPointer, 0);

  PushMenu(0);
  picks.push_back({12, -1, 12, 0});
  EXPECT_EQ(ActionLoadLayerPick(), 1);
  EXPECT_EQ(asked.back(), (std::pair<int16_t, int16_t>{5, 2}));
  const ActionLayer* layer = ActionLayerGetFromIndex(1);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->Front.ClipPtr, FrontClipPtr);
  EXPECT_EQ(layer->Matte.ClipPtr, MatteClipPtr);
  EXPECT_EQ(MenuStackPointer, 0);

  ActionDeleteLayer();
  EXPECT_EQ(ActionLayerGetFromIndex(1), nullptr);
  EXPECT_EQ(ActionLayerGetCurrent(), -1);
}

TEST_F(ActionLayerRowsTest, BackIsTheCallersWhileWorkingForAnotherModule) {
  ActionCurrentSettings.Indirect = 1;
  try {
    ActionLoadBackLayerCheck();
    FAIL() << "no error";
  } catch (const ErrorUnwind& e) {
    EXPECT_EQ(e.number, 459);
  }
  EXPECT_EQ(ActionLoadBackLayerPick(), 0);
  EXPECT_TRUE(asked.empty());

  ActionCurrentSettings.Indirect = 0;
  ActionLoadBackLayerCheck();
  picks.push_back({-1, 20, -1, 0});
  EXPECT_EQ(ActionLoadBackLayerPick(), 1);
  EXPECT_EQ(asked.back(), (std::pair<int16_t, int16_t>{2, 2}));
  EXPECT_EQ(ActionLayers->Back.ClipPtr, BackClipPtr);
  EXPECT_EQ(ActionLayers->Back.Lock, -1);
}

TEST_F(ActionModuleTest, LeavingRemovesTheHooksAndEndsAnIndirectEdit) {
  IdleFunction = [] {};
  MenuGhostFunction = [](int32_t) {};
  ActionEnd();
  EXPECT_EQ(IdleFunction, nullptr);
  EXPECT_EQ(MenuGhostFunction, nullptr);

  PushMenu(0);
  ActionCalledIndirect = 1;
  ActionEnd();
  EXPECT_EQ(ActionCalledIndirect, 0);
  EXPECT_EQ(MenuStackPointer, 0);  // back in the caller's menu

  // Left by an item that returns to the menu before it itself, the row leaves that to it.
  MenuItemRecord done{};
  done.Bits = ITEM_POP;
  MenuItemRecord* const picked = PickItem;
  PickItem = &done;
  PushMenu(0);
  ActionCalledIndirect = 1;
  ActionEnd();
  PickItem = picked;
  EXPECT_EQ(ActionCalledIndirect, 0);
  EXPECT_EQ(MenuStackPointer, 1);
  PushMenu(-1);
}

// Where the graphics cannot texture and multisample at once, switching one on switches the
// other off.
TEST_F(ActionModuleTest, TexturingAndMultisamplingExcludeEachOther) {
  ASSERT_FALSE(GraphicsMSandTexture());
  ActionCurrentSettings.TextureMode = 1;
  GraphicsMultiSampleEnable = 1;
  ActionMultiSampleStateChange();
  EXPECT_EQ(ActionCurrentSettings.TextureMode, 0);
  EXPECT_EQ(GraphicsMultiSampleEnable, 1);

  ActionCurrentSettings.TextureMode = 1;
  ActionTextureModeChange();
  EXPECT_EQ(GraphicsMultiSampleEnable, 0);
  EXPECT_EQ(ActionCurrentSettings.TextureMode, 1);

  // Either alone stays on.
  ActionMultiSampleStateChange();
  EXPECT_EQ(ActionCurrentSettings.TextureMode, 1);
}

}  // namespace
