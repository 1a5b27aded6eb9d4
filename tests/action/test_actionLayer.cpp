// The Action layer list: its limits, channel trees and buffers, which layers are present, the
// current layer and its removal, and the resets that reach every slot.
#include "action/actionLayer.h"

#include <gtest/gtest.h>

#include "action/action.h"
#include "channels/channel.h"
#include "keyer/keyInstance.h"
#include "tests/action/action_fixture.h"

namespace {

using ActionLayerTest = ActionFixture;

int32_t Children(ChannelStruct* group) {
  int32_t n = 0;
  for (ChannelStruct* c = ChGetChild(group); c != nullptr; c = ChGetBrother(c)) ++n;
  return n;
}

TEST(ActionLayersMax, PoolSizeGivesTheNumberOfLayers) {
  const std::pair<int32_t, int16_t> cases[] = {{0, 2}, {19, 2}, {20, 3}, {22, 3}, {23, 4}, {311, 100}, {2000, 100}};
  for (auto [buffers, layers] : cases) EXPECT_EQ(ActionLayersMaxFor(buffers), layers) << buffers << " buffers";
}

// Only the used slots hang under "layers"; the other trees exist on their own, and both kinds
// are freed with the list. Layers from 2 on take three pool entries each from entry 17.
TEST_F(ActionLayerTest, ListHangsItsUsedTreesAndTakesThePoolsBuffers) {
  UsePool(23);
  ActionLayerList* list = ActionLayersAllocate();
  ASSERT_NE(list, nullptr);
  ActionLayersInit(list, 1);
  ChannelStruct* group = ActionLayerChannelsInit(list);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(list->MaxLayers, 4);
  EXPECT_EQ(Children(group), 4);
  EXPECT_STREQ(ChGetName(ChGetChild(group)), "layer1");
  EXPECT_EQ(ChGetFather(list->Layers[99].channel), nullptr);
  EXPECT_STREQ(ChGetName(list->Layers[99].channel), "layer100");
  EXPECT_EQ(Children(list->Layers[99].crop), 5);
  EXPECT_EQ(Children(list->Layers[99].blur), 4);

  EXPECT_EQ(list->Back.Buffer, FrameC);
  EXPECT_EQ(list->Layers[1].Matte.Buffer, FrameH);
  EXPECT_EQ(list->Layers[2].Front.Buffer, FrameBuffers[17]);
  EXPECT_EQ(list->Layers[3].FrontBuffer32, FrameBuffers[22]);
  EXPECT_EQ(list->Layers[4].Front.Buffer, nullptr);

  ActionLayersDispose(&list);
  EXPECT_EQ(list, nullptr);
  ActionLayersDispose(&list);
}

TEST_F(ActionLayerTest, ALayerIsPresentOnlyWithFrontAndMatte) {
  ClipRecord* matte = NewClip(5);
  ActionLayerRecord(0, nullptr, matte);
  EXPECT_EQ(ActionLayerGetFromIndex(0), nullptr);
  int32_t front = 9, matteMode = 9, crop = 9;
  ActionLayerSetCurrent(0, &front, &matteMode, &crop);
  EXPECT_EQ(ActionLayerGetCurrent(), 0);
  EXPECT_EQ((std::vector<int32_t>{front, matteMode, crop}), (std::vector<int32_t>{0, 0, 0}));

  // An index out of range changes neither the current layer nor the outputs.
  front = matteMode = crop = 9;
  ActionLayerSetCurrent(-1, &front, &matteMode, &crop);
  ActionLayerSetCurrent(ActionLayers->MaxLayers, &front, &matteMode, &crop);
  EXPECT_EQ(ActionLayerGetCurrent(), 0);
  EXPECT_EQ((std::vector<int32_t>{front, matteMode, crop}), (std::vector<int32_t>{9, 9, 9}));

  ActionLayerRecord(0, NewClip(5), matte);
  ASSERT_NE(ActionLayerGetFromIndex(0), nullptr);
  EXPECT_EQ(ActionLayerGetFromIndex(ActionLayers->MaxLayers), nullptr);
}

TEST_F(ActionLayerTest, RemovingTheCurrentLayerKeepsItsKeyerAndModes) {
  EXPECT_EQ(ActionLayerRemoveCurrent(), 0);
  ActionLayer& layer = ActionLayers->Layers[1];
  ActionLayerRecord(1, NewClip(3), NewClip(3));
  layer.Front.Lock = 2, layer.Front.Slip = 1, layer.MatteMode = 2;
  layer.Keyer = KeyOpen();
  ActionLayerSetCurrent(1, nullptr, nullptr, nullptr);
  EXPECT_EQ(ActionLayerRemoveCurrent(), 1);
  EXPECT_EQ(ActionLayerGetCurrent(), -1);
  EXPECT_EQ(layer.Front.ClipPtr, nullptr);
  EXPECT_STREQ(layer.Front.ClipName, "Untitled");
  EXPECT_EQ((std::vector<int32_t>{layer.Front.Lock, layer.Front.Slip, layer.MatteMode}),
            (std::vector<int32_t>{-1, 0, 2}));
  EXPECT_NE(layer.Keyer, nullptr);
  KeyClose(&layer.Keyer);
}

// Entering again keeps locks, slips and modes, clears the bindings and turns the back on.
TEST_F(ActionLayerTest, InitialisingWithoutFullKeepsLocksSlipsAndModes) {
  ActionLayer& layer = ActionLayers->Layers[0];
  ActionLayerRecord(0, NewClip(3), NewClip(3));
  layer.Front.Lock = 3, layer.Matte.Slip = 2, layer.FrontMode = 2;
  ActionLayers->BackMode = 0;
  ActionLayersInit(ActionLayers, 0);
  EXPECT_EQ(ActionLayerGetFromIndex(0), nullptr);
  EXPECT_EQ((std::vector<int32_t>{layer.Front.Lock, layer.Matte.Slip, layer.FrontMode, ActionLayers->BackMode}),
            (std::vector<int32_t>{3, 2, 2, 1}));
  ActionLayersInit(ActionLayers, 1);
  EXPECT_EQ((std::vector<int32_t>{layer.Front.Lock, layer.Matte.Slip, layer.FrontMode}),
            (std::vector<int32_t>{-1, 0, 1}));
}

}  // namespace
