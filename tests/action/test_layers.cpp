// The Action layer list: its size from the buffer pool, the pool buffers of each slot, the
// channel trees and attributes, presence and the look-ups, the current layer, the resets,
// the cache and binding slots to desktop clips and finding them again.
#include <cstring>
#include <string>

#include "colour/corr.h"
#include "keyer/keyInstance.h"
#include "layers_fixture.h"

namespace {

using Layers = LayersFixture;

// The list has two layers until the pool reaches 20 buffers, then gains one for each further
// three, up to 100. With 22 buffers the count is 3 + (22 - 20) / 3 = 3, with 23 it is 4, and with
// 311 it is 3 + 97 = 100, so 400 buffers add nothing.
TEST_F(Layers, SizeFollowsThePool) {
  struct Case {
    int16_t buffers, layers;
  };
  for (Case c : {Case{0, 2}, Case{19, 2}, Case{20, 3}, Case{22, 3}, Case{23, 4}, Case{311, 100}, Case{400, 100}}) {
    pool(c.buffers);
    EXPECT_EQ(ActionLayers->MaxLayers, c.layers) << c.buffers << " buffers";
    EXPECT_EQ(ActionLayers->CurrentLayer, -1);
    // Every used slot has its own three buffers, and the last one is still inside the pool.
    if (c.buffers >= 20) {
      const ActionLayer& last = slot(int16_t(c.layers - 1));
      // Slots from index 2 on take three table entries each, starting at entry 17. For 3 layers
      // the last entry is 17 + 0 + 2 = 19, the end of a 20-buffer pool; for 100 layers it is 17 +
      // 291 + 2 = 310, the end of a 311-buffer pool.
      EXPECT_EQ(last.FrontBuffer32, table[size_t(17 + 3 * (c.layers - 3) + 2)]) << c.buffers;
    }
  }
}

TEST_F(Layers, BuffersComeFromThePoolInOrder) {
  EXPECT_EQ(ActionLayers->MaxLayers, 5);
  EXPECT_EQ(ActionLayers->Back.Buffer, FrameC);
  // Each row is one slot: front, matte, then the 32-bit front. The first two slots use named
  // frames, so the table entries start with the third slot, which takes 17 to 19.
  uint8_t* const expected[5][3] = {{FrameD, FrameE, FrameF},
                                   {FrameG, FrameH, FrameI},
                                   {table[17], table[18], table[19]},
                                   {table[20], table[21], table[22]},
                                   {table[23], table[24], table[25]}};
  for (int16_t i = 0; i < 5; ++i) {
    EXPECT_EQ(slot(i).Front.Buffer, expected[i][0]) << i;
    EXPECT_EQ(slot(i).Matte.Buffer, expected[i][1]) << i;
    EXPECT_EQ(slot(i).FrontBuffer32, expected[i][2]) << i;
  }
  // Slots beyond the limit get no buffers.
  EXPECT_EQ(slot(5).Front.Buffer, nullptr);
}

TEST_F(Layers, ChannelTreesHangUnderTheGroupForUsedSlotsOnly) {
  ChannelStruct* group = ActionLayers->channel;
  ASSERT_NE(group, nullptr);
  EXPECT_STREQ(ChGetName(group), "layers");
  int n = 0;
  for (ChannelStruct* c = ChGetChild(group); c; c = ChGetBrother(c)) {
    // Siblings must come in slot order with names counted from 1, so slot 0 is "layer1" and slot
    // 99 is "layer100".
    EXPECT_EQ(std::string(ChGetName(c)), "layer" + std::to_string(++n));
  }
  EXPECT_EQ(n, 5);
  // All 100 trees exist; the ones beyond the limit stand alone.
  EXPECT_STREQ(ChGetName(slot(99).channel), "layer100");
  EXPECT_EQ(ChGetFather(slot(99).channel), nullptr);
  // Full names are built relative to the group passed in, so they start at the layer and leave out
  // "layers".
  char name[ChFullNameSize];
  ChGetFullName(slot(2).blurLeaf[3], group, name);
  EXPECT_STREQ(name, "layer3/blur/my");
  ChGetFullName(slot(2).cropLeaf[4], group, name);
  EXPECT_STREQ(name, "layer3/crop/softness");
  ChGetFullName(slot(2).shadowSoftness, group, name);
  EXPECT_STREQ(name, "layer3/shadowSoftness");
  // Ten leaves make up a layer: four crop margins and the crop softness, four blur values, and the
  // shadow softness.
  EXPECT_EQ(ChGetLeafNumber(slot(2).channel), 10);
  EXPECT_TRUE(ChGetCollapsed(group));
  EXPECT_TRUE(ChGetCollapsed(slot(2).blur));
}

TEST_F(Layers, AttributesSetTheirChannelsWithinTheirRanges) {
  present(1);
  struct Case {
    int32_t code;
    float value, expected;
  };
  // Codes 0 to 3 are the crop margins, 4 the crop softness, 5 to 8 the blurs and 9 the shadow
  // softness. Values outside a range are clamped to its end, not refused: 20000 becomes 10000 and
  // -1 becomes 0 for margins. Codes 7 and 8, the matte blurs, accept negative values, so -20 stays
  // while -300 becomes -200. The unknown codes 10 and -1 read back as 0.
  for (Case c : {Case{0, 20000, 10000}, Case{1, 12.5f, 12.5f}, Case{2, -1, 0}, Case{3, 40, 40}, Case{4, 7, 7},
                 Case{5, 300, 200}, Case{6, -3, 0}, Case{7, -300, -200}, Case{8, -20, -20}, Case{9, 250, 200},
                 Case{10, 5, 0}, Case{-1, 5, 0}}) {
    // The fourth argument asks for a key at the frame given last. With 0 only the current value
    // changes, which is why the layer still has no keys after the loop.
    ActionLayerSetAttribute(1, c.code, c.value, 0, 1.0f);
    EXPECT_FLOAT_EQ(ActionLayerGetAttribute(1, c.code), c.expected) << "code " << c.code;
  }
  EXPECT_FLOAT_EQ(ChGetCurrentValue(slot(1).cropLeaf[0]), 10000);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(slot(1).blurLeaf[2]), -200);
  EXPECT_EQ(ChGetSize(slot(1).channel), 0);  // nothing keyed
}

TEST_F(Layers, KeyingOneMarginKeysTheWholeRectangle) {
  present(0);
  // Only the bottom margin is given, yet the other three must get a key at frame 12 as well, so
  // that the rectangle is defined as a whole there.
  ActionLayerSetAttribute(0, ActionLayerCropBottom, 30, 1, 12.0f);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(ChGetSize(slot(0).cropLeaf[k]), 1) << "margin " << k;
    EXPECT_GE(ChGetKeyIndexFromFrame(slot(0).cropLeaf[k], 12.0f), 0) << "margin " << k;
  }
  EXPECT_EQ(ChGetSize(slot(0).cropLeaf[4]), 0);  // softness is no margin
  // Blur leaves have no such tie: keying the matte's x blur leaves the blur group with a single
  // key.
  ActionLayerSetAttribute(0, ActionLayerBlurMatteX, 4, 1, 3.0f);
  EXPECT_EQ(ChGetSize(slot(0).blur), 1);
  EXPECT_EQ(ChGetSize(slot(0).blurLeaf[2]), 1);
  // The update callback brings a leaf to its animated value.
  ChSetValue(slot(0).cropLeaf[2], 1);
  // The current value was moved to 1 without touching the key, so evaluating at frame 12 has to
  // bring back the keyed 30.
  ChCallUpdateCallback(slot(0).channel, 12.0f);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(slot(0).cropLeaf[2]), 30);
}

TEST_F(Layers, AbsentLayersAnswerTheirDefaults) {
  // A matte alone does not make a layer.
  ActionLayerRecord(2, nullptr, clip("matte"));
  ASSERT_NE(slot(2).Matte.ClipPtr, nullptr);
  slot(2).Loaded = 0;
  // Loaded 0 and matte mode 1 are the opposite of the defaults expected below, so an answer taken
  // from the absent slot's record would show up.
  slot(2).MatteMode = 1;
  // Slot 2 has only a matte, 5 and 99 lie beyond the five usable layers, and -1, 100 and -7 are
  // outside the array. They must all be handled alike: getters give defaults and setters do
  // nothing.
  for (int16_t i : {int16_t(2), int16_t(-1), int16_t(5), int16_t(99), int16_t(100), int16_t(-7)}) {
    EXPECT_EQ(ActionLayerGetFromIndex(i), nullptr) << i;
    EXPECT_EQ(ActionLayerGetImage(i), nullptr) << i;
    EXPECT_EQ(ActionLayerGetMatteOn(i), 0) << i;
    EXPECT_EQ(ActionLayerGetLoaded(i), 1) << i;
    EXPECT_FLOAT_EQ(ActionLayerGetAttribute(i, ActionLayerBlurX), 0) << i;
    ActionLayerSetAttribute(i, ActionLayerBlurX, 9, 1, 1);
    ActionLayerSetLoaded(i, 0);
    ActionLayerResetLoaded(i);
  }
  // Slot 2 is the one index here with a real record in the usable range, so it shows that the
  // setters in the loop wrote nothing to it.
  EXPECT_FLOAT_EQ(ChGetCurrentValue(slot(2).blurLeaf[0]), 0);
  EXPECT_EQ(slot(2).ImageTaken, 0);
  // Present, the same slot answers from its record.
  ActionLayerRecord(2, clip("front"), slot(2).Matte.ClipPtr);
  slot(2).Loaded = 0;
  EXPECT_EQ(ActionLayerGetLoaded(2), 0);
  EXPECT_EQ(ActionLayerGetImage(2), slot(2).FrontBuffer32);
  EXPECT_EQ(ActionLayerGetMatteOn(2), 1);
  ActionLayerSetLoaded(2, 1);
  EXPECT_EQ(slot(2).ShadowTaken, 1);
  EXPECT_EQ(slot(2).ImageTaken, 0);
}

TEST_F(Layers, TheCurrentLayer) {
  // The sevens are markers: their sum stays 21 only if a refused index leaves the three outputs
  // alone.
  int32_t front = 7, matte = 7, crop = 7;
  ActionLayerSetCurrent(-1, &front, &matte, &crop);
  ActionLayerSetCurrent(5, &front, &matte, &crop);
  EXPECT_EQ(ActionLayerGetCurrent(), -1);
  EXPECT_EQ(front + matte + crop, 21);  // untouched
  EXPECT_EQ(ActionLayerRemoveCurrent(), 0);
  // A slot in range may become current while it is absent. The outputs are then written as zeros,
  // unlike for the refused indexes -1 and 5.
  ActionLayerSetCurrent(3, &front, &matte, &crop);  // not present: zeros
  EXPECT_EQ(ActionLayerGetCurrent(), 3);
  EXPECT_EQ(front + matte + crop, 0);
  EXPECT_EQ(ActionLayerGetCurrentPointer(), nullptr);
  EXPECT_EQ(ActionLayerGetCurrentFront(), nullptr);

  ActionLayer* layer = present(3);
  layer->FrontMode = 2, layer->MatteMode = 2, layer->CropMode = 1;
  ActionLayerSetCurrent(3, &front, &matte, &crop);
  EXPECT_EQ(front, 2);
  EXPECT_EQ(matte, 2);
  EXPECT_EQ(crop, 1);
  EXPECT_EQ(ActionLayerGetCurrentPointer(), layer);
  EXPECT_EQ(ActionLayerGetCurrentFront(), layer->Front.Buffer);
  EXPECT_EQ(ActionLayerGetCurrentMatte(), layer->Matte.Buffer);
  EXPECT_EQ(ActionLayerGetCurrentImage(), layer->FrontBuffer32);
  EXPECT_EQ(ActionLayerGetCurrentMatteOn(), 1);

  // Removal clears the bindings, locks and slips; modes, channels, keyer and corrections stay.
  layer->Front.Lock = layer->Matte.Lock = 4;
  layer->Front.Slip = 3;
  layer->Keyer = KeyOpen();
  layer->FrontCorrection = CorrAllocate("ActionFront");
  ActionLayerSetAttribute(3, ActionLayerCropLeft, 5, 0, 1);
  EXPECT_EQ(ActionLayerRemoveCurrent(), 1);
  EXPECT_EQ(ActionLayerGetCurrent(), -1);
  EXPECT_EQ(ActionLayerGetFromIndex(3), nullptr);
  EXPECT_EQ(layer->Front.ClipID.host, 0);
  EXPECT_STREQ(layer->Matte.ClipName, "Untitled");
  EXPECT_EQ(layer->Front.Lock, -1);
  EXPECT_EQ(layer->Matte.Lock, -1);
  EXPECT_EQ(layer->Front.Slip, 0);
  // The pool buffer belongs to the slot and not to the clip, so it outlives the removal.
  EXPECT_NE(layer->Front.Buffer, nullptr);
  EXPECT_EQ(layer->FrontMode, 2);
  EXPECT_NE(layer->Keyer, nullptr);
  EXPECT_NE(layer->FrontCorrection, nullptr);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(layer->cropLeaf[0]), 5);
}

// An index of -1 means the whole array of 100 slots, not just the five usable ones, so slots 60
// and 99 must be reset too.
TEST_F(Layers, ResetsOfAllSlotsReachBeyondTheLimit) {
  for (int16_t i : {int16_t(0), int16_t(4), int16_t(60), int16_t(99)}) {
    ActionLayer& l = slot(i);
    l.CropMode = 1, l.CropDirty = 0, l.CropUsed[1] = 3, l.CropSoftnessUsed = 2, l.Matte.Dirty = 0;
    l.BlurDirty = 0, l.BlurUsed[3] = 8;
    l.FrontMode = 0, l.MatteMode = 2, l.Front.Lock = 6, l.Matte.Lock = 6;
    l.Front.Slip = 2, l.Matte.Slip = -2;
    ChSetValue(l.cropLeaf[3], 9);
    // A key is set besides the plain value because the reset has to delete animation as well as
    // return the value to 0.
    ChKey(l.cropLeaf[3], 5, 1);
    ChSetValue(l.blurLeaf[1], 9);
    ChSetValue(l.shadowSoftness, 9);
  }
  ActionLayerResetCrop(-1);
  ActionLayerResetBlur(-1);
  ActionLayerResetLock(-1);
  ActionLayerResetSlip(-1);
  ActionLayerResetShadowSoftness(-1);
  for (int16_t i : {int16_t(0), int16_t(4), int16_t(60), int16_t(99)}) {
    const ActionLayer& l = slot(i);
    EXPECT_EQ(l.CropMode, 0) << i;
    EXPECT_EQ(l.CropDirty, 1) << i;
    EXPECT_EQ(l.CropUsed[1], -1) << i;
    EXPECT_EQ(l.CropSoftnessUsed, -1) << i;
    EXPECT_EQ(l.Matte.Dirty, 1) << i;
    EXPECT_EQ(l.BlurDirty, 1) << i;
    EXPECT_EQ(l.BlurUsed[3], -1) << i;
    EXPECT_EQ(l.FrontMode + l.MatteMode, 2) << i;
    // Two unlocked clips at -1 each add up to -2.
    EXPECT_EQ(l.Front.Lock + l.Matte.Lock, -2) << i;
    EXPECT_EQ(l.Front.Slip + l.Matte.Slip, 0) << i;
    EXPECT_EQ(ChGetSize(l.channel), 0) << i;
    EXPECT_FLOAT_EQ(ChGetCurrentValue(l.cropLeaf[3]), 0) << i;
    EXPECT_FLOAT_EQ(ChGetCurrentValue(l.blurLeaf[1]), 0) << i;
    EXPECT_FLOAT_EQ(ChGetCurrentValue(l.shadowSoftness), 0) << i;
  }
  // One index resets that slot alone, present or not.
  slot(7).CropMode = 1, slot(8).CropMode = 1;
  ActionLayerResetCrop(7);
  EXPECT_EQ(slot(7).CropMode, 0);
  EXPECT_EQ(slot(8).CropMode, 1);
  ActionLayers->Back.Slip = 4;
  ActionLayerBackResetSlip();
  EXPECT_EQ(ActionLayers->Back.Slip, 0);
}

TEST_F(Layers, EnteringKeepsLocksSlipsAndModesAFullInitClearsThem) {
  ActionLayer* layer = present(1);
  layer->Front.Lock = 5, layer->Matte.Slip = 3, layer->FrontMode = 2, layer->MatteMode = 0;
  ActionLayers->Back.Slip = 2, ActionLayers->BackMode = 0;
  ActionLayers->CurrentLayer = 1;
  // With 0 the bindings and the current layer are cleared, while locks, slips and the front and
  // matte modes survive. The back mode is the exception among the modes: it returns to 1 here too.
  ActionLayersInit(ActionLayers, 0);
  EXPECT_EQ(ActionLayerGetFromIndex(1), nullptr);
  EXPECT_EQ(ActionLayers->CurrentLayer, -1);
  EXPECT_EQ(layer->Front.ClipID.host, 0);
  EXPECT_EQ(layer->Front.Lock, 5);
  EXPECT_EQ(layer->Matte.Slip, 3);
  EXPECT_EQ(layer->FrontMode, 2);
  EXPECT_EQ(layer->MatteMode, 0);
  EXPECT_EQ(ActionLayers->Back.Slip, 2);
  EXPECT_EQ(ActionLayers->BackMode, 1);
  EXPECT_EQ(layer->Front.Buffer, FrameG);
  // Set away from 1 again, so that the second init has to restore it itself.
  ActionLayers->BackMode = 0;
  ActionLayersInit(ActionLayers, 1);
  EXPECT_EQ(layer->Front.Lock, -1);
  EXPECT_EQ(layer->Matte.Slip, 0);
  EXPECT_EQ(layer->FrontMode + layer->MatteMode, 2);
  EXPECT_EQ(ActionLayers->Back.Slip, 0);
  EXPECT_EQ(ActionLayers->BackMode, 1);
}

TEST_F(Layers, InvalidateForcesEveryUsedFrameToBeReadAgain) {
  for (int16_t i = 0; i < 5; ++i) slot(i).Front.CurrentFrame = slot(i).Matte.CurrentFrame = 40 + i;
  ActionLayers->Back.CurrentFrame = 9;
  ActionLayersInvalidate(ActionLayers);
  // A current frame of -1 means nothing is loaded; front and matte together give -2.
  for (int16_t i = 0; i < 5; ++i) EXPECT_EQ(slot(i).Front.CurrentFrame + slot(i).Matte.CurrentFrame, -2) << i;
  EXPECT_EQ(ActionLayers->Back.CurrentFrame, -1);
}

TEST_F(Layers, TheCacheKeepsTheLoadedFrameOnlyWhenThereIsOne) {
  ActionLayerClip& clipRef = slot(0).Front;
  std::vector<uint8_t> cache(size_t(FrameBufferSize), 0);
  // The cache starts as zeros and the frame's first byte is 1, so a copy made too early is visible
  // in cache[0].
  for (int32_t k = 0; k < FrameByteSize; ++k) clipRef.Buffer[k] = uint8_t(k + 1);
  clipRef.CurrentFrame = -1;
  ActionLayerClipSetCache(&clipRef, cache.data(), 1);
  EXPECT_EQ(clipRef.Cache, cache.data());
  EXPECT_EQ(clipRef.CachedFrame, -1);
  EXPECT_EQ(cache[0], 0);
  clipRef.CurrentFrame = 17;
  // A frame is loaded now, but the last argument is 0, so the cache is attached without being
  // marked as holding frame 17.
  ActionLayerClipSetCache(&clipRef, cache.data(), 0);
  EXPECT_EQ(clipRef.CachedFrame, -1);
  ActionLayerClipSetCache(&clipRef, cache.data(), 1);
  EXPECT_EQ(clipRef.CachedFrame, 17);
  EXPECT_EQ(std::memcmp(cache.data(), clipRef.Buffer, size_t(FrameByteSize)), 0);
  EXPECT_EQ(cache[size_t(FrameByteSize)], 0);  // one 24-bit frame, no more
  // Detaching also forgets the cached frame, and leaves the clip with no pointer into the local
  // vector, which is freed when the test ends.
  ActionLayerClipSetCache(&clipRef, nullptr, 1);
  EXPECT_EQ(clipRef.Cache, nullptr);
  EXPECT_EQ(clipRef.CachedFrame, -1);
  // A null clip must be accepted quietly; there is nothing to check afterwards.
  ActionLayerClipSetCache(nullptr, cache.data(), 1);
}

TEST_F(Layers, ScalingReachesKeysAndStillMargins) {
  present(0);
  ActionLayerSetAttribute(0, ActionLayerCropLeft, 100, 1, 1);  // keys all four margins
  ActionLayerSetAttribute(0, ActionLayerCropSoftness, 10, 0, 1);
  slot(99).CropMode = 1;
  ChSetValue(slot(99).cropLeaf[3], 50);
  // The first factor is for x and the second for y. The left margin goes from 100 to 200, in its
  // key as well as its current value, and the softness follows x from 10 to 20. Margin 3 follows y
  // from 50 to 25, even in slot 99, which is beyond the limit and has no keys.
  const float scale[2] = {2.0f, 0.5f};
  ActionLayerScaleAnimation(scale);
  EXPECT_FLOAT_EQ(ChGetInterpolatedValue(slot(0).cropLeaf[0], 1), 200);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(slot(0).cropLeaf[0]), 200);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(slot(0).cropLeaf[4]), 20);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(slot(99).cropLeaf[3]), 25);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(slot(0).blurLeaf[0]), 0);
}

TEST_F(Layers, DisposeFreesWhatTheListOwns) {
  present(0)->Keyer = KeyOpen();
  // Ownership covers slots beyond the usable limit as well, so slot 99 is given something to free.
  slot(99).MatteCorrection = CorrAllocate("ActionMatte");
  ActionLayers->BackCorrection = CorrAllocate("ActionBack");
  ActionLayerList* list = ActionLayers;
  ActionLayersUnInit(&list);
  EXPECT_EQ(list, nullptr);
  // UnInit nulls only the pointer it is handed, here the local copy. The global would still point
  // at the disposed list, so it is cleared by hand.
  ActionLayers = nullptr;
  // Disposing twice is allowed: both a pointer that is already null and a null address must be
  // accepted.
  ActionLayersDispose(&list);
  ActionLayersDispose(nullptr);
}

}  // namespace
