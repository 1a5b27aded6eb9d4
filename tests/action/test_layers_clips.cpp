// Binding layer slots and the back to desktop clips, and finding the clips again by identity
// or name after the desktop changed: over the real reels and clip objects.
#include <cstring>
#include <string>

#include "layers_fixture.h"
#include "model/libclip.h"
#include "shell/neighbours.h"
#include "tests/desktop/clip_fixture.h"

namespace {

// The clip look-up clip management gives: by the name alone when it is given one, else by
// the identity.
MoClip* FindOnReels(const c_PbUId* id, const char* name) {
  for (int16_t r = 0; r < ReelCount; ++r)
    for (int16_t c = 0; c < Reel[r].ClipCount; ++c) {
      MoClip* obj = Clip[r][c]->SoftClip;
      if (!obj) continue;
      c_PbUId own{};
      SoftClipGetID(obj, &own);
      if (name && *name ? std::strcmp(obj->getName(0), name) == 0
                        : id && std::memcmp(&own, id, sizeof own) == 0)
        return obj;
    }
  return nullptr;
}

class LayerClips : public ClipFixture, protected LayerPool {
 protected:
  void SetUp() override {
    ClipFixture::SetUp();
    if (HasFatalFailure()) return;
    ShellNeighbours.clipMgtFindClip = FindOnReels;
    pool(PoolBuffers);
    FrontClipPtr = BackClipPtr = MatteClipPtr = nullptr;
    CurrentFrontFrame = CurrentMatteFrame = CurrentBackFrame = -1;
  }
  void TearDown() override {
    release();
    ShellNeighbours.clipMgtFindClip = nullptr;
    for (int16_t r = 0; r < ReelCount; ++r)
      while (Reel[r].ClipCount) {
        MoClip* obj = Clip[r][Reel[r].ClipCount - 1]->SoftClip;
        if (!obj) {
          ClipDoDelete(r, int16_t(Reel[r].ClipCount - 1));
          continue;
        }
        obj->ref();
        obj->removeFromDesktop();
        obj->unref();
      }
    FrontClipPtr = BackClipPtr = MatteClipPtr = nullptr;
    ClipFixture::TearDown();
  }
  // A clip object of `frames` frames at the end of `reel`, named `name`: its desktop record.
  static ClipRecord* place(int16_t reel, int32_t frames, const char* name) {
    auto* s = new MoVSource;
    SoftAllocateClip(s, reel, frames, -1);
    s->rename(name);
    return Clip[reel][Reel[reel].ClipCount - 1];
  }
  static c_PbUId id(ClipRecord* rec) {
    c_PbUId out{};
    SoftClipGetID(rec->SoftClip, &out);
    return out;
  }
};

TEST_F(LayerClips, RecordTakesIdentityNameAndTheRolesFrames) {
  const std::string longName(80, 'n');
  ClipRecord* front = place(1, 5, longName.c_str());
  ClipRecord* matte = place(1, 5, "key");
  CurrentFrontFrame = 31, CurrentMatteFrame = 32;
  slot(2).Front.Dirty = slot(2).Matte.Dirty = slot(2).AlphaChanged = 0;
  ActionLayerRecord(2, front, matte);
  const ActionLayer& l = slot(2);
  EXPECT_EQ(ActionLayerGetFromIndex(2), &l);
  EXPECT_EQ(l.Front.ClipPtr, front);
  const c_PbUId frontId = id(front);
  EXPECT_EQ(std::memcmp(&l.Front.ClipID, &frontId, sizeof frontId), 0);
  EXPECT_NE(l.Front.ClipID.host, 0);
  EXPECT_EQ(std::string(l.Front.ClipName), longName.substr(0, 63));
  EXPECT_STREQ(l.Matte.ClipName, "key");
  EXPECT_EQ(l.Front.CurrentFrame, 31);
  EXPECT_EQ(l.Matte.CurrentFrame, 32);
  EXPECT_EQ(l.Front.Dirty + l.Matte.Dirty + l.AlphaChanged, 3);
  // A null clip unbinds that side only.
  ActionLayerRecord(2, nullptr, matte);
  EXPECT_EQ(slot(2).Front.ClipPtr, nullptr);
  EXPECT_EQ(ActionLayerGetFromIndex(2), nullptr);

  // The back: its lock is dropped; a null clip changes nothing.
  ActionLayers->Back.Lock = 3;
  CurrentBackFrame = 12;
  ActionLayerRecordBack(front);
  EXPECT_EQ(ActionLayers->Back.ClipPtr, front);
  EXPECT_EQ(ActionLayers->Back.Lock, -1);
  EXPECT_EQ(ActionLayers->Back.CurrentFrame, 12);
  ActionLayerRecordBack(nullptr);
  EXPECT_EQ(ActionLayers->Back.ClipPtr, front);
}

TEST_F(LayerClips, FindAllRebindsByIdentityThenNameAndSkipsUnrecordedSlots) {
  ClipRecord* front = place(1, 5, "plate");
  ClipRecord* matte = place(1, 5, "key");
  ActionLayerRecord(0, front, matte);
  ActionLayerRecord(1, front, matte);
  ActionLayerRecord(3, front, matte);
  // Slot 1 is found by name alone, slot 3 lost its matte from the desktop, slot 4 has names
  // but no identities and stays unbound.
  slot(1).Front.ClipID.host = 99;
  slot(1).Matte.ClipID.host = 99;
  std::strcpy(slot(3).Matte.ClipName, "gone");
  slot(3).Matte.ClipID.host = 98;
  std::strcpy(slot(4).Front.ClipName, "plate");
  std::strcpy(slot(4).Matte.ClipName, "key");
  for (int16_t i : {int16_t(0), int16_t(1), int16_t(3)}) slot(i).Front.ClipPtr = slot(i).Matte.ClipPtr = nullptr;
  // The clips move to another reel: new records, the same clip objects.
  softMove(front->SoftClip, 5, -1);
  softMove(Clip[1][0]->SoftClip, 5, -1);
  ActionLayerClipFindAll();
  EXPECT_EQ(slot(0).Front.ClipPtr, Clip[5][0]);
  EXPECT_EQ(slot(0).Matte.ClipPtr, Clip[5][1]);
  EXPECT_EQ(slot(1).Front.ClipPtr, Clip[5][0]);
  EXPECT_EQ(slot(1).Matte.ClipPtr, Clip[5][1]);
  // Rebinding records the identity again.
  EXPECT_EQ(slot(1).Front.ClipID.host, id(Clip[5][0]).host);
  EXPECT_EQ(slot(3).Front.ClipPtr, Clip[5][0]);
  EXPECT_EQ(slot(3).Matte.ClipPtr, nullptr);
  EXPECT_EQ(ActionLayerGetFromIndex(3), nullptr);
  EXPECT_EQ(slot(4).Front.ClipPtr, nullptr);
  EXPECT_EQ(ActionLayerGetFromIndex(4), nullptr);
}

TEST_F(LayerClips, ValidateRebindsTheBackAndTheLayers) {
  ClipRecord* back = place(2, 4, "bg");
  ClipRecord* front = place(1, 5, "plate");
  ClipRecord* matte = place(1, 5, "key");
  ActionLayerRecordBack(back);
  ActionLayerRecord(0, front, matte);
  ActionLayers->Back.ClipPtr = nullptr;
  slot(0).Front.ClipPtr = slot(0).Matte.ClipPtr = nullptr;
  // Renamed since they were bound: their identities find them.
  back->SoftClip->rename("bg_v2");
  front->SoftClip->rename("plate_v2");
  ActionLayerValidate();
  EXPECT_EQ(ActionLayers->Back.ClipPtr, back);
  EXPECT_EQ(BackClipPtr, back);
  EXPECT_EQ(ActionLayerGetFromIndex(0), &slot(0));
}

}  // namespace
