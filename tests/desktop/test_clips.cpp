/*
 * Exercises the clip record functions straight on the global reel tables: growing entries, placing
 * and moving records, and shortening names. Reel, Clip and the role variables are shared by the
 * tests, so the fixture runs ReelInit before each one and empties the reels after it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "desktop/desktop.h"

namespace {

class ReelClipsTest : public ::testing::Test {
 protected:
  void SetUp() override { ReelInit(); }
  void TearDown() override {
    // Clip 0 is deleted until the count reaches 0, so no index goes stale as the reel shrinks.
    for (int16_t r = 0; r < ReelCount; ++r)
      while (Reel[r].ClipCount) ClipDoDelete(r, 0);
  }
};

TEST_F(ReelClipsTest, EntriesGrowInStepsOfTwentyFiveAsBlackFrames) {
  struct Case {
    int32_t delta, frames, allocated;
  };
  ClipRecord* rec = ReelDoAllocateClip(3, 0, -1);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->Tag, ClipRecordTag);
  // The deltas run on one record: 1, 25, 26, 86, 6, then 6 - 10 stops at 0. Growth rounds up to
  // steps of 25 (86 gives 100), and shrinking leaves the allocation at 100.
  for (Case k : {Case{1, 1, 25}, Case{24, 25, 25}, Case{1, 26, 50}, Case{60, 86, 100}, Case{-80, 6, 100},
                 Case{-10, 0, 100}}) {
    ClipAllocateFrames(rec, k.delta);
    EXPECT_EQ(rec->Frames, k.frames) << k.delta;
    EXPECT_EQ(rec->Allocated, k.allocated) << k.delta;
    for (int32_t i = 0; i < rec->Frames; ++i) {
      EXPECT_EQ(rec->Frame[i].No, FrameBlack);
      EXPECT_EQ(rec->Frame[i].State, 0);
    }
  }
}

TEST_F(ReelClipsTest, RecordsGoAfterThePositionAndIndicesFollow) {
  struct Case {
    int16_t position, expected;
  };
  ClipRecord* first = ReelDoAllocateClip(2, 1, 5);  // an empty reel takes it at 0
  EXPECT_EQ(DestinationClip, 0);
  EXPECT_EQ(DestinationClipPtr, first);
  BackReel = 2;
  BackClip = 0;
  BackClipPtr = first;
  // -1 appends, 0 inserts after the first record, and 7, past the end of a reel of three, lands at
  // index 3.
  for (Case k : {Case{-1, 1}, Case{0, 1}, Case{7, 3}}) {
    ReelDoAllocateClip(2, 1, k.position);
    EXPECT_EQ(DestinationClip, k.expected) << k.position;
  }
  EXPECT_EQ(Reel[2].ClipCount, 4);
  EXPECT_EQ(Clip[2][0], first);
  EXPECT_EQ(BackClip, 0);
  ClipDoMove(2, 0, 5, -1);
  // The source side of a move adjusts no role; the record lives on, so its pointer holds.
  EXPECT_EQ(BackClip, 0);
  EXPECT_EQ(BackClipPtr, first);
  EXPECT_EQ(Clip[5][0], first);
  EXPECT_EQ(DestinationReel, 5);
  ClipDoMove(5, 0, ReelHidden, -1);
  EXPECT_EQ(DestinationReel, 5);  // the hidden reels are never the Destination
  EXPECT_TRUE(Reel[5].Dirty && Reel[ReelHidden].Dirty);
}

TEST_F(ReelClipsTest, AbbreviatedNames) {
  struct Case {
    std::string name, abbreviated;
  };
  std::string long30 = "abcdefghijklmnopqrstuvwxyz0123";
  // 23 characters still fit whole; from 24 on, "... " and the last 19 make 23 again.
  for (const Case& k : {Case{"", ""}, Case{"short", "short"}, Case{std::string(23, 'x'), std::string(23, 'x')},
                        Case{long30, "... " + long30.substr(11)}, Case{std::string(24, 'y'), "... " + std::string(19, 'y')}}) {
    ClipRecord rec{};
    std::snprintf(rec.Name, sizeof rec.Name, "%s", k.name.c_str());
    SetAbbreviatedClipName(&rec);
    EXPECT_EQ(std::string(rec.AbbreviatedName), k.abbreviated) << k.name;
  }
}

}  // namespace
