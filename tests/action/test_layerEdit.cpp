// The layer editors: keying and correcting freshly loaded pictures with a layer's own records,
// what the colour-correction and keyer modules are handed and what their exits put back, and
// the layer reset rows.
#include <cstring>
#include <vector>

#include "action/actionLayerSetups.h"
#include "action/layerEdit.h"
#include "action/layerRows.h"
#include "action/nodes.h"
#include "base/error.h"
#include "colour/colour.h"
#include "colour/corr.h"
#include "keyer/keyInstance.h"
#include "keyer/keyModule.h"
#include "keyer/keyPipeline.h"
#include "layer_picture_fixture.h"
#include "tests/action/action_fixture.h"
#include "tests/action/setupFile_fixture.h"

namespace {

// ---- applying to freshly loaded pictures, on 8 x 4 frames ----

class LayerApply : public ::testing::Test, protected LayerPictures {
 protected:
  // Front bytes rise from 10 and matte bytes fall from 200 along the buffer, so neighbouring bytes
  // differ and a shifted or swapped picture shows up in a comparison. No byte equals its own
  // inverse, since 255 - v is never v for a whole number, so an inversion changes every byte.
  void SetUp() override {
    start();
    layer = present(0, clip(10), clip(10));
    ASSERT_NE(layer, nullptr);
    savedResult = ActionResultBuffer;
    // The vector is sized once, with four bytes a pixel, before its address is handed out;
    // resizing it later could leave ActionResultBuffer pointing at freed memory.
    result.assign(Pixels * 4, 0);
    ActionResultBuffer = result.data();
    for (size_t k = 0; k < Pixels * 3; ++k) {
      layer->Front.Buffer[k] = uint8_t(10 + k);
      layer->Matte.Buffer[k] = uint8_t(200 - k);
    }
  }
  void TearDown() override {
    ActionResultBuffer = savedResult;
    // The correction belongs to the fixture and not to the layer, so a test must clear the layer's
    // pointer to it before it ends.
    if (negative) CorrDispose(&negative);
    stop();
  }
  // A correction that turns every byte v into 255 - v.
  Correction* Negative() {
    // Made on first use and then shared by all later calls in the same test, so TearDown has at
    // most one to dispose of.
    if (!negative) negative = CorrAllocate("negative");
    negative->negative = 1;
    return negative;
  }
  // Returns a copy of the three-byte pixels, which stays as it was when the buffer is changed
  // afterwards. In a buffer of four bytes a pixel, the last quarter is not looked at.
  static std::vector<uint8_t> Picture(const uint8_t* buffer) { return {buffer, buffer + Pixels * 3}; }
  static std::vector<uint8_t> Inverted(const std::vector<uint8_t>& p) {
    std::vector<uint8_t> out(p);
    for (uint8_t& v : out) v = uint8_t(255 - v);
    return out;
  }

  ActionLayer* layer = nullptr;
  Correction* negative = nullptr;
  std::vector<uint8_t> result;
  uint8_t* savedResult = nullptr;
};

TEST_F(LayerApply, CorrectionsApplyOnlyToAPresentLayerWhoseModeIsOn) {
  // The answer and the change are separate columns because they can differ: a present layer with
  // its mode on but no correction answers 1 and leaves the bytes alone.
  struct Case {
    const char* what;
    bool matte;          // the matte's correction, else the front's
    int16_t index;
    int32_t mode;        // of the picture concerned
    bool withCorrection;
    int32_t answer;
    bool changed;
  } cases[] = {
      {"front corrected", false, 0, 1, true, 1, true},
      {"front off", false, 0, 0, true, 0, false},
      {"front without correction", false, 0, 1, false, 1, false},
      {"absent layer", false, 3, 1, true, 0, false},
      {"matte corrected", true, 0, 2, true, 1, true},
      {"matte off", true, 0, 0, true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ActionLayerClip& clip = c.matte ? layer->Matte : layer->Front;
    // A reference to the layer's own pointer, so that setting it here and clearing it at the end
    // of the case both reach the layer.
    Correction*& correction = c.matte ? layer->MatteCorrection : layer->FrontCorrection;
    (c.matte ? layer->MatteMode : layer->FrontMode) = c.mode;
    correction = c.withCorrection ? Negative() : nullptr;
    int32_t& applied = c.matte ? layer->MatteCorrectionFrame : layer->FrontCorrectionFrame;
    // -7 is neither the frame passed below nor a frame number, so it survives only if the call
    // records nothing.
    applied = -7;
    // Layer 0's picture is watched even when the case names layer 3, which shows that a call for
    // an absent layer does not touch another one.
    const std::vector<uint8_t> before = Picture(clip.Buffer);
    const int32_t answer = c.matte ? ActionLayerCorrectMatte(c.index, 6) : ActionLayerCorrectFront(c.index, 6);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(Picture(clip.Buffer), c.changed ? Inverted(before) : before);
    EXPECT_EQ(applied, c.changed ? 6 : -7);
    correction = nullptr;  // the fixture owns it
    // Puts the bytes back so that each case starts from the same picture, whatever the one before
    // did to it.
    std::memcpy(clip.Buffer, before.data(), before.size());
  }
}

TEST_F(LayerApply, KeyingTheFrontTakesTheCacheWhenAskedAndOneExists) {
  EXPECT_EQ(ActionLayerKeyFront(0, 4, 0), 0) << "no keyer";
  layer->Keyer = KeyOpen();
  ASSERT_NE(layer->Keyer, nullptr);
  // The keyer's front correction is what keys the front here: a negative.
  layer->Keyer->correctFront = 1;
  // The keyer's existing correction is disposed of before its pointer is overwritten, otherwise
  // nothing would refer to it any more and it would leak.
  CorrDispose(&layer->Keyer->frontCorrection);
  layer->Keyer->frontCorrection = CorrAllocate("keyFront");
  layer->Keyer->frontCorrection->negative = 1;

  const std::vector<uint8_t> front = Picture(layer->Front.Buffer);
  EXPECT_EQ(ActionLayerKeyFront(0, 4, 1), 1) << "no cache: the buffer";
  EXPECT_EQ(Picture(layer->Front.Buffer), Inverted(front));
  EXPECT_EQ(layer->KeyerCorrectionFrame, 4);

  std::vector<uint8_t> cache(Pixels * 4, 0x40);
  // The cache is a local vector that the clip only borrows. It has to be detached again before the
  // test returns, or the layer would go on pointing at freed memory.
  ActionLayerClipSetCache(&layer->Front, cache.data(), 1);
  // Both pictures are copied after the first keying, so the buffer is compared with its once
  // inverted state. The cache bytes go from 0x40 to 0xBF, which is 255 - 64 = 191.
  const std::vector<uint8_t> cached = Picture(cache.data()), buffer = Picture(layer->Front.Buffer);
  EXPECT_EQ(ActionLayerKeyFront(0, 5, 1), 1);
  EXPECT_EQ(Picture(cache.data()), Inverted(cached));
  EXPECT_EQ(Picture(layer->Front.Buffer), buffer) << "the buffer stays";
  EXPECT_EQ(ActionLayerKeyFront(0, 6, 0), 1);
  EXPECT_EQ(Picture(layer->Front.Buffer), Inverted(buffer)) << "not from the cache: the buffer";
  ActionLayerClipSetCache(&layer->Front, nullptr, 0);

  layer->FrontMode = 0;
  EXPECT_EQ(ActionLayerKeyFront(0, 7, 0), 0) << "front off";
  // The refused call for frame 7 leaves the frame recorded by the last keying that succeeded.
  EXPECT_EQ(layer->KeyerCorrectionFrame, 6);
}

TEST_F(LayerApply, KeyingTheMatteReplacesItByTheKeyersMatte) {
  EXPECT_EQ(ActionLayerKeyMatte(0, 2), 0) << "no keyer";
  layer->Keyer = KeyOpen();
  ASSERT_NE(layer->Keyer, nullptr);
  // What the keyer makes of the same matte on its own.
  std::vector<uint8_t> input = Picture(layer->Matte.Buffer), output(Pixels * 4, 0), work(Pixels * 4, 0);
  input.resize(Pixels * 4, 0);
  // The expected matte is worked out first, from a copy, because ActionLayerKeyMatte overwrites
  // the layer's matte buffer. The copy is padded with zeros to four bytes a pixel, and the output
  // is cut back to three for the comparison.
  KeyProcessMatte(layer->Keyer, input.data(), output.data(), work.data(), 2);
  output.resize(Pixels * 3);
  // Dirties the shared result buffer, while the expected run started from zeros, so a matte that
  // took in old contents of the buffer would not match.
  std::fill(result.begin(), result.end(), 0xAB);
  EXPECT_EQ(ActionLayerKeyMatte(0, 2), 1);
  EXPECT_EQ(Picture(layer->Matte.Buffer), output);
  layer->MatteMode = 0;
  const std::vector<uint8_t> kept = Picture(layer->Matte.Buffer);
  EXPECT_EQ(ActionLayerKeyMatte(0, 2), 0) << "matte off";
  EXPECT_EQ(Picture(layer->Matte.Buffer), kept);
}

// ---- the editors and the reset, on the module ----

class LayerEditors : public ActionFixture {
 protected:
  void SetUp() override {
    ActionFixture::SetUp();
    saved[0] = FramePixelSize, saved[1] = FrameByteSize, saved[2] = FrameBufferSize;
    FramePixelSize = 64 * 48, FrameByteSize = 64 * 48 * 3, FrameBufferSize = 64 * 48 * 4;
    uint8_t** more[] = {&FrameL, &FrameM, &FrameN, &FrameO, &FrameP, &FrameQ};
    // The comma expression saves each pointer before replacing it. The pool comes from the base
    // fixture, so these buffers are set after its SetUp and put back before its TearDown.
    for (size_t k = 0; k < std::size(more); ++k) savedPool[k] = *more[k], *more[k] = pool[11 + k];
    savedFrame = ActionFrameNumeric, savedFrames = ActionFramesNumeric;
    // Ten frames with the current one at 3: a frame beyond 10 brought back by an editor has to be
    // brought within this range.
    ActionFramesNumeric.Value = 10, ActionFrameNumeric.Max = 10, ActionFrameNumeric.Value = 3;
    ActionLayerRecord(0, NewClip(10), NewClip(10));
    ActionLayerRecordBack(NewClip(10));
    ActionLayerSetCurrent(0, &ActionFrontMode, &ActionMatteMode, &ActionCropMode);
    layer = ActionLayerGetFromIndex(0);
    ASSERT_NE(layer, nullptr);
  }
  void TearDown() override {
    // The layers' keyers and corrections go: the list's next set-up does not free them.
    ActionLayerReset(-1);
    ActionResetLayerMode = 8, ActionResetLayerAll = 0, ActionSelectionMode = 0;
    ActionEditedLayer = -1;
    ActionFrameNumeric = savedFrame, ActionFramesNumeric = savedFrames;
    uint8_t** more[] = {&FrameL, &FrameM, &FrameN, &FrameO, &FrameP, &FrameQ};
    for (size_t k = 0; k < std::size(more); ++k) *more[k] = savedPool[k];
    FramePixelSize = saved[0], FrameByteSize = saved[1], FrameBufferSize = saved[2];
    ActionFixture::TearDown();
  }
  // Runs a menu row and turns its refusal, thrown as ErrorUnwind, into the error number. 0 means
  // that the row returned normally.
  static int32_t ErrorOf(void (*row)()) {
    try {
      row();
    } catch (const ErrorUnwind& e) {
      return e.number;
    }
    return 0;
  }

  ActionLayer* layer = nullptr;
  int32_t saved[3] = {0, 0, 0};
  uint8_t* savedPool[6] = {};
  NumericRecord savedFrame{}, savedFrames{};
};

TEST_F(LayerEditors, TheFrontCorrectionGetsTheBackAndMatteOnlyWithTheMatteOn) {
  // Both settings run on the same layer, so the second pass also depends on the first editor exit
  // having cleaned up after itself.
  for (int32_t matteMode : {0, 1}) {
    SCOPED_TRACE(matteMode);
    layer->MatteMode = matteMode;
    ActionCorrectFront();
    ASSERT_EQ(ColourIndirect, 1);
    ASSERT_NE(layer->FrontCorrection, nullptr);
    EXPECT_STREQ(layer->FrontCorrection->name, "ActionFront");
    EXPECT_EQ(ColourCurrent.correction, layer->FrontCorrection);
    EXPECT_EQ(layer->Front.Cache, ActionSpareBuffer);
    EXPECT_EQ(ColourCurrent.front, ActionSpareBuffer) << "the front through its cache";
    EXPECT_EQ(ColourCurrent.frontLoader != nullptr, true);
    // With the matte off the back is the same spare buffer as the front and has no loader, so the
    // editor has no separate back picture to show.
    EXPECT_EQ(ColourCurrent.back, matteMode ? ActionLayers->Back.Buffer : ActionSpareBuffer);
    EXPECT_EQ(ColourCurrent.matte, matteMode ? layer->Matte.Buffer : nullptr);
    EXPECT_EQ(ColourCurrent.backLoader != nullptr, matteMode != 0);
    EXPECT_EQ(ColourCurrent.matteLoader != nullptr, matteMode != 0);
    ASSERT_NE(ActionCorrectionSnapshot, nullptr);
    EXPECT_STREQ(ActionCorrectionSnapshot->name, "temp");
    EXPECT_EQ(ActionCorrectionSnapshotOf, layer->FrontCorrection);
    EXPECT_EQ(ActionEditedLayer, 0);

    ColourIndirectEnd();
    EXPECT_EQ(ColourIndirect, 0);
    EXPECT_EQ(ActionCorrectionSnapshot, nullptr) << "the snapshot goes with the editor";
    EXPECT_EQ(ActionCorrectionSnapshotOf, nullptr);
    EXPECT_EQ(layer->Front.Cache, nullptr);
    EXPECT_EQ(layer->Matte.Cache, nullptr);
    EXPECT_EQ(ActionLayers->Back.Cache, nullptr);
    EXPECT_EQ(layer->Front.CurrentFrame, -1) << "the layer reads its front again";
  }
}

TEST_F(LayerEditors, EditorsRefuseWhatIsNotThere) {
  ActionLayers->BackMode = 0;
  EXPECT_EQ(ErrorOf(ActionCorrectBack), 458);
  EXPECT_EQ(ActionLayers->BackCorrection, nullptr) << "no correction made";
  EXPECT_EQ(ColourIndirect, 0);

  // Layer 2 can be made current although no clips were recorded for it; the refusal comes from the
  // rows, with another number than for the back.
  ActionLayerSetCurrent(2, &ActionFrontMode, &ActionMatteMode, &ActionCropMode);
  for (void (*row)() : {ActionKeyer, ActionCorrectFront, ActionCorrectMatte}) EXPECT_EQ(ErrorOf(row), 455);
  EXPECT_EQ(ColourIndirect, 0);
  EXPECT_EQ(KeyIndirect, 0);
  EXPECT_EQ(ActionLayers->Layers[2].Keyer, nullptr);
}

TEST_F(LayerEditors, TheBackCorrectionEditsTheBackAndComesBackAtAFrameWithinTheClip) {
  ActionLayers->BackMode = 1;
  ActionCorrectBack();
  ASSERT_EQ(ColourIndirect, 1);
  ASSERT_NE(ActionLayers->BackCorrection, nullptr);
  EXPECT_STREQ(ActionLayers->BackCorrection->name, "ActionBack");
  EXPECT_EQ(ColourCurrent.front, ActionLayers->Back.Cache);
  // -1 stands for no layer here, because the back belongs to the whole list; the front correction
  // of layer 0 gives 0 instead.
  EXPECT_EQ(ActionEditedLayer, -1);
  // The editor left at a frame past Action's last.
  ColourFrame.Max = 40, ColourFrame.Value = 25;
  ColourIndirectEnd();
  // The editor's frame 25 is cut to Action's maximum of 10, even though the editor's own range
  // went up to 40.
  EXPECT_EQ(ActionFrameNumeric.Value, 10);
  EXPECT_EQ(ActionLayers->Back.Cache, nullptr);
  EXPECT_EQ(ActionCorrectionSnapshot, nullptr);
}

TEST_F(LayerEditors, TheKeyerTakesTheLayersSlipsAndGivesThemBack) {
  // Three different slips, so that a mix-up between front, back and matte shows. The keyer's calls
  // take them in the order front, back, matte.
  layer->Front.Slip = 2, ActionLayers->Back.Slip = 3, layer->Matte.Slip = 4;
  ActionKeyer();
  ASSERT_EQ(KeyIndirect, 1);
  ASSERT_NE(layer->Keyer, nullptr);
  EXPECT_EQ(KeyCurrent, layer->Keyer);
  EXPECT_EQ(KeyBuffers.front, layer->Front.Buffer);
  EXPECT_EQ(KeyBuffers.back, ActionLayers->Back.Buffer);
  EXPECT_EQ(KeyBuffers.keyIn, layer->Matte.Buffer);
  int32_t front = 0, back = 0, matte = 0;
  KeyStructGetSlip(layer->Keyer, &front, &back, &matte);
  EXPECT_EQ(front, 2);
  EXPECT_EQ(back, 3);
  EXPECT_EQ(matte, 4);
  // Changes only the keyer's record; the layer and the back receive 5, 6 and 7 when the keyer
  // ends.
  KeyStructSetSlip(layer->Keyer, 5, 6, 7);
  try {
    // The throw is swallowed, so the checks below hold only if the slips are copied back and
    // KeyIndirect is cleared before the menu change fails.
    KeyEnd();  // the keyer goes back to a menu this test never showed
  } catch (const ErrorUnwind&) {
  }
  EXPECT_EQ(KeyIndirect, 0);
  EXPECT_EQ(layer->Front.Slip, 5);
  EXPECT_EQ(ActionLayers->Back.Slip, 6);
  EXPECT_EQ(layer->Matte.Slip, 7);
}

TEST_F(LayerEditors, ResetEverythingOfEveryLayer) {
  ActionLayerRecord(1, NewClip(10), NewClip(10));
  for (int16_t i : {0, 1}) {
    ActionLayer& l = ActionLayers->Layers[i];
    l.Keyer = KeyOpen();
    l.FrontCorrection = CorrAllocate("ActionFront");
    l.MatteCorrection = CorrAllocate("ActionMatte");
    l.Front.Slip = 3, l.Matte.Slip = 4, l.Front.Lock = 2;
    ActionLayerSetAttribute(i, ActionLayerCropLeft, 5.0f, 0, 1.0f);
    ActionLayerSetAttribute(i, ActionLayerBlurX, 6.0f, 0, 1.0f);
    ActionLayerSetAttribute(i, ActionLayerShadowSoftness, 7.0f, 0, 1.0f);
  }
  ActionLayers->BackCorrection = CorrAllocate("ActionBack");
  ActionLayers->Back.Slip = 9;

  // The current layer alone first: the other keeps what it has.
  ActionResetLayerMode = 0;
  ActionResetLayerConfirmed();
  EXPECT_EQ(ActionLayers->Layers[0].Keyer, nullptr);
  EXPECT_NE(ActionLayers->Layers[1].Keyer, nullptr);

  ActionResetLayerMode = 8, ActionResetLayerAll = 1;
  // Layer 0 has already lost its keyer in the reset above, so this also covers resetting a layer
  // that has none.
  ActionResetLayerConfirmed();
  for (int16_t i : {0, 1}) {
    SCOPED_TRACE(i);
    const ActionLayer& l = ActionLayers->Layers[i];
    EXPECT_EQ(l.Keyer, nullptr);
    EXPECT_EQ(l.FrontCorrection, nullptr);
    EXPECT_EQ(l.MatteCorrection, nullptr);
    EXPECT_EQ(l.Front.Slip, 0);
    EXPECT_EQ(l.Matte.Slip, 0);
    // The lock goes back to -1, not to 0 like the slips.
    EXPECT_EQ(l.Front.Lock, -1);
    EXPECT_EQ(ActionLayerGetAttribute(i, ActionLayerCropLeft), 0.0f);
    EXPECT_EQ(ActionLayerGetAttribute(i, ActionLayerBlurX), 0.0f);
    EXPECT_EQ(ActionLayerGetAttribute(i, ActionLayerShadowSoftness), 0.0f);
  }
  EXPECT_EQ(ActionLayers->BackCorrection, nullptr);
  EXPECT_EQ(ActionLayers->Back.Slip, 0);
}

TEST_F(LayerEditors, ResetOfTheLinksOverTheWholeSceneClearsEveryNodeAndNoLayer) {
  ActionCreateNode(0);
  ActionCreateNode(0);
  // The layer slots of every node that shows layers: how many show one.
  auto linked = [] {
    int32_t count = 0;
    for (int32_t n = 0; n < CoDatabaseGetSize(Scene()); ++n) {
      // Both slots start at -1 for each node, so a node for which the call fills in nothing adds
      // 0. A node with slots 0 and -1 adds 1.
      int32_t layers[2] = {-1, -1}, visible = 0;
      CoNodeGetLayers(CoDatabaseGetNode(Scene(), n), layers, &visible);
      count += (layers[0] != -1) + (layers[1] != -1);
    }
    return count;
  };
  // Without links to begin with, the count of 0 after the reset would prove nothing.
  ASSERT_GE(linked(), 2) << "the new surfaces show the current layer";
  layer->Keyer = KeyOpen();
  ActionResetLayerMode = 9, ActionSelectionMode = 2;
  ActionResetLayerConfirmed();
  EXPECT_EQ(linked(), 0);
  EXPECT_NE(layer->Keyer, nullptr) << "the layer itself keeps its keyer";
}

// The setup loaders start every layer afresh, but only once the file is known to be whole.
class LayerEditSetups : public SetupFileFixture {
 protected:
  void TearDown() override {
    ActionLayerReset(-1);
    SetupFileFixture::TearDown();
  }
};

TEST_F(LayerEditSetups, ALoadDropsTheLayersRecordsButADamagedFileKeepsThem) {
  Distinct();
  // Saved before the layer gets its keyer, correction and slip, so the file holds none of them and
  // a whole load has to remove them.
  ActionSaveAll("plain", 0);
  ActionLayer& l = ActionLayers->Layers[0];
  l.Keyer = KeyOpen();
  l.FrontCorrection = CorrAllocate("ActionFront");
  l.Front.Slip = 4;
  // Keeps the first 600 characters of a good file, so the start reads normally and the damage is
  // only met further on. The saved setup must be longer than that for the copy to be damaged at
  // all.
  WriteText(Path("damaged"), ReadText(Path("plain")).substr(0, 600));
  EXPECT_EQ(ActionLoadAll("damaged", 1), 0);
  EXPECT_NE(l.Keyer, nullptr) << "a file that is not read whole changes nothing";
  EXPECT_NE(l.FrontCorrection, nullptr);
  EXPECT_EQ(l.Front.Slip, 4);

  ASSERT_EQ(ActionLoadAll("plain", 1), 1);
  EXPECT_EQ(l.Keyer, nullptr) << "the setup has no keyer for the layer";
  EXPECT_EQ(l.FrontCorrection, nullptr);
  EXPECT_EQ(l.Front.Slip, 0);
}

}  // namespace
