// The rows of Action's current layer and back over a file-backed frame store: locking the
// front and the back, the slips with and without Alt, the attribute fields by keypad phase,
// the rows' copy of the current layer, binding the picked clips, the back loader (its mode,
// its widening, another buffer) and the frame update of the layers the scene shows.
#include <algorithm>
#include <cstring>
#include <vector>

#include "action/layerRows.h"
#include "action/stabilize.h"
#include "colour/corr.h"
#include "frames/frames.h"
#include "imgproc/ip.h"
#include "layer_picture_fixture.h"
#include "platform/irisgl/device.h"
#include "platform/irisgl/internal.h"
#include "scene/coEditor.h"
#include "scene/coIntList.h"
#include "scene/coNode.h"
#include "shell/graphics.h"
#include "shell/menu.h"
#include "shell/viewer.h"
#include "tests/zevezazave/fixtures.h"
#include "zevezazave/frameRefMap.h"

namespace {

class LayerRows : public VolumeFixture, protected LayerPictures {
 protected:
  static constexpr int32_t ClipFrames = 10;
  static constexpr size_t BufferBytes = 4096;  // room for a frame's whole disk blocks

  void SetUp() override {
    VolumeFixture::SetUp();
    openVolumeOf(40, W, H);
    start(BufferBytes);
    saved = {ActionFrameNumeric.Value, ActionFrontMode, ActionMatteMode, ActionCropMode, ActionBackMode,
             ActionAutoKeyMode, GraphicsRead24};
    savedPicked = {ActionPickedFront, ActionPickedMatte, ActionPickedBack};
    savedViewer = CV;
    CV = nullptr;  // no viewer to redraw
    // Three clips of ten stored frames; every byte of a picture tells its clip and index.
    for (int32_t c = 0; c < 3; ++c) {
      std::vector<int32_t> numbers;
      for (int32_t k = 0; k < ClipFrames; ++k) {
        const int32_t no = allocFreeFrame();
        ASSERT_GE(no, FramesDataFrames);
        std::vector<uint8_t> picture(BufferBytes, mark(c, k));
        WriteFrame(no, picture.data());
        numbers.push_back(no);
      }
      stored[c] = clip(ClipFrames, numbers);
    }
    layer = present(0, stored[0], stored[1]);
    ASSERT_NE(layer, nullptr);
    ActionLayerSetCurrent(0, &ActionFrontMode, &ActionMatteMode, &ActionCropMode);
    ActionLayerRecordBack(stored[2]);
    ActionBackMode = 1;
    ActionAutoKeyMode = 0;
    GraphicsRead24 = 1;
  }
  void TearDown() override {
    irisgl::detail::pushEvent(LEFTALTKEY, 0);
    ActionFrameNumeric.Value = saved[0], ActionFrontMode = saved[1], ActionMatteMode = saved[2];
    ActionCropMode = saved[3], ActionBackMode = saved[4], ActionAutoKeyMode = saved[5], GraphicsRead24 = saved[6];
    ActionPickedFront = savedPicked[0], ActionPickedMatte = savedPicked[1], ActionPickedBack = savedPicked[2];
    CV = savedViewer;
    PickFunction = nullptr;
    stop();
    VolumeFixture::TearDown();
  }

  static uint8_t mark(int32_t clipIndex, int32_t k) { return uint8_t(1 + 80 * clipIndex + k); }
  // The clip index a buffer holds (-1 for none of the clip's).
  static int32_t shown(const uint8_t* buffer, int32_t clipIndex) {
    const int32_t k = int32_t(buffer[0]) - 1 - 80 * clipIndex;
    return k >= 0 && k < ClipFrames ? k : -1;
  }
  static ActionLayerClip& Back() { return ActionLayers->Back; }

  ClipRecord* stored[3] = {nullptr, nullptr, nullptr};
  ActionLayer* layer = nullptr;
  std::vector<int32_t> saved;
  std::vector<ClipRecord*> savedPicked;
  Viewer* savedViewer = nullptr;
};

// Choosing the locked mode again at another frame moves both locks there and shows that frame;
// another mode unlocks. Without a present current layer nothing changes.
TEST_F(LayerRows, LockingTheFrontAgainMovesTheLock) {
  struct Step {
    int32_t frame, mode;
    int32_t lock, index;  // the locks afterwards and the front's clip index shown
  };
  for (const Step s : {Step{3, 2, 3, 2}, Step{7, 2, 7, 6}, Step{9, 1, -1, 8}, Step{5, 0, -1, 8}}) {
    SCOPED_TRACE(testing::Message() << "mode " << s.mode << " at " << s.frame);
    ActionFrameNumeric.Value = s.frame;
    ActionFrontMode = s.mode;
    ActionFrontModeChange();
    EXPECT_EQ(layer->FrontMode, s.mode);
    EXPECT_EQ(layer->Front.Lock, s.lock);
    EXPECT_EQ(layer->Matte.Lock, s.lock);
    EXPECT_EQ(shown(layer->Front.Buffer, 0), s.index);
  }
  ActionMatteMode = 2;
  ActionMatteModeChange();
  EXPECT_EQ(layer->MatteMode, 2);

  ActionLayerRemoveCurrent();
  ActionFrontMode = 2;
  ActionFrontModeChange();
  ActionMatteMode = 0;
  ActionMatteModeChange();
  ActionCropMode = 1;
  ActionLayerCropModeChange();
  EXPECT_EQ(layer->Front.Lock, -1) << "no current layer";
  EXPECT_EQ(layer->MatteMode, 2);
  EXPECT_EQ(layer->CropMode, 0);
  EXPECT_EQ(ActionLayerSetCurrentAttribute(ActionLayerBlurX, 3.0f), 0);
}

// The back needs no current layer. Locked again at another frame it is read there too.
TEST_F(LayerRows, TheBackRowsLockSlipAndSwitchTheBack) {
  ActionLayerRemoveCurrent();
  ActionFrameNumeric.Value = 4;
  ActionBackMode = 2;
  ActionBackModeChange();
  EXPECT_EQ(Back().Lock, 4);
  EXPECT_EQ(shown(Back().Buffer, 2), 3);
  ActionFrameNumeric.Value = 8;
  ActionBackModeChange();
  EXPECT_EQ(Back().Lock, 8);
  EXPECT_EQ(shown(Back().Buffer, 2), 7) << "the back follows its lock";

  ActionBackMode = 1;
  ActionBackModeChange();
  ActionLayerBackSlipNumeric.Value = -3;
  ActionLayerBackSlipChange();
  EXPECT_EQ(Back().Slip, -3);
  EXPECT_EQ(shown(Back().Buffer, 2), 4);

  // Switched off, the back is neither loaded nor touched.
  ActionBackMode = 0;
  ActionBackModeChange();
  std::memset(Back().Buffer, 0x77, Pixels * 3);
  Back().CurrentFrame = -1;
  EXPECT_EQ(ActionLayerLoadBack(nullptr, 2, 1, 0, 1), 0);
  EXPECT_EQ(Back().Buffer[0], 0x77);
}

TEST_F(LayerRows, AltMovesTheOtherSlipWithTheOneChanged) {
  struct Step {
    bool alt;
    void (*row)();
    NumericRecord* field;
    int32_t value;
    int32_t front, matte;  // slips afterwards
  };
  ActionFrameNumeric.Value = 2;
  for (const Step s : {Step{false, ActionLayerFrontSlipChange, &ActionLayerFrontSlipNumeric, 2, 2, 0},
                       Step{true, ActionLayerFrontSlipChange, &ActionLayerFrontSlipNumeric, 3, 3, 3},
                       Step{false, ActionLayerMatteSlipChange, &ActionLayerMatteSlipNumeric, 5, 3, 5},
                       Step{true, ActionLayerMatteSlipChange, &ActionLayerMatteSlipNumeric, 1, 1, 1}}) {
    SCOPED_TRACE(testing::Message() << "slip " << s.value << (s.alt ? " with Alt" : ""));
    irisgl::detail::pushEvent(RIGHTALTKEY, s.alt ? 1 : 0);
    ActionLayerFrontSlipNumeric.Value = layer->Front.Slip;
    ActionLayerMatteSlipNumeric.Value = layer->Matte.Slip;
    s.field->Value = s.value;
    s.row();
    EXPECT_EQ(layer->Front.Slip, s.front);
    EXPECT_EQ(layer->Matte.Slip, s.matte);
    EXPECT_EQ(ActionLayerFrontSlipNumeric.Value, s.front) << "the rows show both";
    EXPECT_EQ(ActionLayerMatteSlipNumeric.Value, s.matte);
    EXPECT_EQ(shown(layer->Front.Buffer, 0), 1 + s.front) << "reloaded at the current frame";
    EXPECT_EQ(shown(layer->Matte.Buffer, 1), 1 + s.matte);
  }
  irisgl::detail::pushEvent(RIGHTALTKEY, 0);
}

// A drag changes the layer only when the pen is lifted; typed values and the step buttons
// apply at once, also while the keypad's own buttons are the row picked.
TEST_F(LayerRows, AttributeFieldsApplyByKeypadPhase) {
  MenuFunctionRecord blurX{"ActionLayerBlurX", MENU_INT, 0x236, &ActionLayerBlurXNumeric, ActionLayerAttributeRow,
                           nullptr, ActionLayerBlurX, nullptr, nullptr, nullptr};
  MenuFunctionRecord keypad{"NumericAdd", MENU_BUTTON, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr};
  struct Step {
    int32_t phase, value;
    MenuFunctionRecord* picked;
    float blur;  // the layer's blur x afterwards
  };
  for (const Step s : {Step{0, 4, &blurX, 0}, Step{1, 5, &blurX, 0}, Step{1, 6, &blurX, 0}, Step{4, 6, &blurX, 0},
                       Step{2, 6, &blurX, 6}, Step{5, 7, &keypad, 7}, Step{6, 6, &keypad, 6}, Step{3, 12, nullptr, 12},
                       Step{7, 20, &blurX, 12}}) {
    SCOPED_TRACE(testing::Message() << "phase " << s.phase << " value " << s.value);
    PickFunction = s.picked;
    ActionLayerBlurXNumeric.Value = s.value;
    ActionLayerAttributeRow(s.phase);
    EXPECT_EQ(ActionLayerGetAttribute(0, ActionLayerBlurX), s.blur);
  }
  EXPECT_EQ(ActionLayerGetAttribute(0, ActionLayerBlurY), 0.0f) << "only the row's attribute";
}

TEST_F(LayerRows, TheRowsShowTheCurrentLayerRounded) {
  const float values[] = {2.4f, 3.6f, 0.5f, -2.2f, 7.0f, 9.49f};
  for (int32_t k = 0; k < 6; ++k) ActionLayerSetAttribute(0, ActionLayerCropSoftness + k, values[k], 0, 1.0f);
  layer->Front.Slip = 4, layer->Matte.Slip = -2, Back().Slip = 6;
  ActionLayerShowCurrent();
  NumericRecord* const rows[] = {&ActionLayerCropSoftnessNumeric, &ActionLayerBlurXNumeric,
                                 &ActionLayerBlurYNumeric,        &ActionLayerBlurMatteXNumeric,
                                 &ActionLayerBlurMatteYNumeric,   &ActionLayerShadowSoftnessNumeric,
                                 &ActionLayerFrontSlipNumeric,    &ActionLayerMatteSlipNumeric,
                                 &ActionLayerBackSlipNumeric};
  const int32_t expected[] = {2, 4, 1, -1, 7, 9, 4, -2, 6};
  for (size_t k = 0; k < std::size(rows); ++k) EXPECT_EQ(rows[k]->Value, expected[k]) << "row " << k;

  ActionLayerRemoveCurrent();
  ActionLayerShowCurrent();
  for (size_t k = 0; k + 1 < std::size(rows); ++k) EXPECT_EQ(rows[k]->Value, 0) << "row " << k;
  EXPECT_EQ(ActionLayerBackSlipNumeric.Value, 6) << "the back's slip stays";
}

// The picked clips are bound and loaded at once, and the rows take the layer's modes.
TEST_F(LayerRows, RecordingBindsThePickedClipsAndLoadsThem) {
  ActionLayerSetCurrent(1, &ActionFrontMode, &ActionMatteMode, &ActionCropMode);
  EXPECT_EQ(ActionFrontMode, 0) << "an empty slot";
  ActionPickedFront = stored[1], ActionPickedMatte = stored[0], ActionPickedBack = stored[0];
  ActionFrameNumeric.Value = 6;
  ActionLayerRecordCurrent();
  const ActionLayer* second = ActionLayerGetFromIndex(1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(shown(second->Front.Buffer, 1), 5);
  EXPECT_EQ(shown(second->Matte.Buffer, 0), 5);
  EXPECT_EQ(ActionFrontMode, 1);
  EXPECT_EQ(ActionMatteMode, 1);

  ActionLayerRecordBackClip();
  EXPECT_EQ(Back().ClipPtr, stored[0]);
  EXPECT_EQ(shown(Back().Buffer, 0), 5);
}

// Widened only where the graphics cannot take 24-bit pixels. A picture asked for in another
// buffer is read even when the back's own buffer holds that frame, and leaves the own
// buffer's frame and depth as they were.
TEST_F(LayerRows, TheBackIsWidenedOnlyWhenNeededAndAnotherBufferLeavesItsOwn) {
  EXPECT_EQ(ActionLayerLoadBack(nullptr, 3, 1, 0, 1), 1);
  EXPECT_EQ(ActionLayers->BackIs32Bit, 0);
  EXPECT_EQ(shown(Back().Buffer, 2), 2);

  GraphicsRead24 = 0;
  std::vector<uint8_t> picture(Back().Buffer, Back().Buffer + Pixels * 3), widened(Pixels * 4);
  IP_PixSizeChange_Buffer(picture.data(), widened.data(), 24, 32);
  Back().CurrentFrame = -1;
  EXPECT_EQ(ActionLayerLoadBack(nullptr, 3, 1, 0, 1), 1);
  EXPECT_EQ(ActionLayers->BackIs32Bit, 1);
  EXPECT_TRUE(std::equal(widened.begin(), widened.end(), Back().Buffer));
  EXPECT_EQ(ActionLayerLoadBack(nullptr, 3, 1, 0, 1), 0) << "the frame is there already";

  const int32_t held = Back().CurrentFrame;
  std::vector<uint8_t> other(BufferBytes, 0);
  EXPECT_EQ(ActionLayerLoadBack(other.data(), 3, 0, 0, 1), 1);
  EXPECT_EQ(shown(other.data(), 2), 2);
  EXPECT_EQ(ActionLayerLoadBack(other.data(), 9, 0, 0, 0), 1);
  EXPECT_EQ(shown(other.data(), 2), 8);
  EXPECT_EQ(Back().CurrentFrame, held);
  EXPECT_EQ(ActionLayers->BackIs32Bit, 1) << "the own buffer still holds 32-bit pixels";
  EXPECT_TRUE(std::equal(widened.begin(), widened.end(), Back().Buffer));
}

// The frame update brings the back and the layers the scene shows; with all, every layer.
// The stabilizer tracks the back as the viewer shows it: through the back's correction.
TEST_F(LayerRows, TheStabilizerTracksTheBackThroughItsCorrection) {
  ActionLayers->BackCorrection = CorrAllocate("ActionBack");
  ChSetValue(ActionLayers->BackCorrection->layer[0].gain, 150.0f);
  ActionLayers->BackCorrectionFrame = -1;
  std::vector<uint8_t> tracked(BufferBytes, 0);
  ASSERT_EQ(ActionStabilizerLoadBack(nullptr, 3, tracked.data()), 1);
  EXPECT_EQ(ActionLayers->BackCorrectionFrame, 3);
  Back().CurrentFrame = -1;
  ASSERT_EQ(ActionLayerLoadBack(nullptr, 3, 0, 0, 1), 1);
  EXPECT_TRUE(std::equal(tracked.begin(), tracked.begin() + Pixels * 3, Back().Buffer)) << "the corrected back";
  Back().CurrentFrame = -1;
  ASSERT_EQ(ActionLayerLoadBack(nullptr, 3, 0, 1, 1), 1);
  EXPECT_FALSE(std::equal(tracked.begin(), tracked.begin() + Pixels * 3, Back().Buffer)) << "the correction changes it";
  CorrDispose(&ActionLayers->BackCorrection);
}

TEST_F(LayerRows, TheFrameUpdateLoadsTheLayersTheSceneShows) {
  ActionLayer* second = present(1, stored[1], stored[0]);
  ASSERT_NE(second, nullptr);
  CoEditor* const savedEditor = ActionEditor;
  CoIntList* const savedUsed = ActionLayersUsed;
  CoEditor* own = savedEditor == nullptr ? CoEditorAllocate() : nullptr;
  if (own != nullptr) ActionEditor = own;
  if (savedUsed == nullptr) ActionLayersUsed = CoIntListAllocate(16);
  ASSERT_NE(ActionEditor, nullptr);
  CoNode* node = CoNodeAllocate(CoEditorGetDatabase(ActionEditor), "mapped", CO_NODE_SURFACE, 1);
  ASSERT_NE(node, nullptr);
  node->node3D->getLayers = [](CoNode*, int32_t layers[2], int32_t* visible) -> int32_t {
    layers[0] = 1;
    if (visible != nullptr) *visible = 1;
    return 1;
  };
  CoIntListAdd(ActionLayersUsed, 0);  // left from an earlier scene

  ActionLayersLoadFrame(5, 0);
  EXPECT_EQ(shown(Back().Buffer, 2), 4);
  EXPECT_EQ(shown(second->Front.Buffer, 1), 4);
  EXPECT_EQ(second->Loaded, 1);
  EXPECT_EQ(layer->Loaded, 0);
  EXPECT_EQ(shown(layer->Front.Buffer, 0), -1) << "a layer no node shows is not read";

  ActionLayersLoadFrame(7, 1);
  EXPECT_EQ(shown(layer->Front.Buffer, 0), 6);
  EXPECT_EQ(shown(second->Front.Buffer, 1), 6);

  CoNodeDispose(&node);
  if (savedUsed == nullptr) CoIntListDispose(&ActionLayersUsed);
  ActionLayersUsed = savedUsed;
  ActionEditor = savedEditor;
  if (own != nullptr) CoEditorDispose(&own);
}

}  // namespace
