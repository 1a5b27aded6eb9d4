// Desktop records: where an insertion or a move puts a record and how the roles follow it,
// the growth of the reel and frame arrays, locks and collapse, and the faults mended: roles
// never keep pointers into a moved or freed array, a full reel refuses a record, and the
// delete-result button removes the clip the play-result button plays.
#include <cstring>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "desktop/audio.h"
#include "desktop/editing.h"
#include "desktop_fixture.h"
#include "edit_fixture.h"
#include "shell/keyboard.h"

namespace {

using Records = DesktopFixture;

TEST_F(Records, InsertionIndex) {
  struct Case {
    const char* name;
    int existing;
    int16_t position, index;
  };
  for (const Case& k : {Case{"EmptyReelIgnoresThePosition", 0, 5, 0}, Case{"AfterTheSecond", 3, 1, 2},
                        Case{"MinusOneAppends", 3, -1, 3}, Case{"CountAppends", 3, 3, 3},
                        Case{"PastTheEndAppends", 3, 7, 3}}) {
    SetUp();
    fill(4, k.existing);
    std::vector<ClipStruct*> before(Clip[4], Clip[4] + Reel[4].ClipCount);
    ClipStruct* rec = ReelDoAllocateClip(4, 0, k.position);
    EXPECT_EQ(DestinationClip, k.index) << k.name;
    EXPECT_EQ(Clip[4][k.index], rec) << k.name;
    EXPECT_EQ(Reel[4].ClipCount, k.existing + 1) << k.name;
    before.insert(before.begin() + k.index, rec);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), Clip[4])) << k.name;
    TearDown();
  }
}

TEST_F(Records, NewRecordAndTheDestination) {
  ClipStruct* rec = ReelDoAllocateClip(3, 0, -1);
  EXPECT_EQ(rec->Tag, ClipRecordTag);
  EXPECT_EQ(rec->Frames, 0);
  EXPECT_EQ(rec->Allocated, 0);
  EXPECT_EQ(rec->Frame, nullptr);
  EXPECT_EQ(DestinationReel, 3);
  EXPECT_EQ(DestinationClipPtr, rec);
  EXPECT_EQ(DestinationFrames, &rec->Frames);
  EXPECT_EQ(CurrentDestinationFrame, -1);
  // The hidden reels change only DestinationClip.
  for (int16_t hidden : {ReelHidden, ReelHiddenSecond}) {
    fill(hidden, 2);
    EXPECT_EQ(DestinationClip, 1);
    EXPECT_EQ(DestinationReel, 3);
    EXPECT_EQ(DestinationClipPtr, rec);
  }
}

TEST_F(Records, RolesFollowAnInsertion) {
  fill(2, 4);
  ClipStruct* third = Clip[2][2];
  FrontReel = BackReel = MatteReel = ViewReel = EffectReel = SelectReel = 2;
  FrontClip = 2, BackClip = 1, MatteClip = 3, ViewClip = 2, EffectClip = 2, SelectClip = 2;
  ReelDoAllocateClip(2, 1, 1);  // lands at index 2
  EXPECT_EQ(FrontClip, 3);
  EXPECT_EQ(Clip[2][FrontClip], third);
  EXPECT_EQ(BackClip, 1);
  EXPECT_EQ(MatteClip, 4);
  EXPECT_EQ(ViewClip, 3);
  EXPECT_EQ(EffectClip, 2);  // Effect and Select are not adjusted
  EXPECT_EQ(SelectClip, 2);
  // Another reel's roles stay.
  FrontReel = 5;
  ReelDoAllocateClip(2, 1, -1);
  EXPECT_EQ(FrontClip, 3);
}

TEST_F(Records, MovesAndTheRolesOfBothKinds) {
  struct Case {
    const char* name;
    int16_t from, toReel, position;
    std::vector<int> order2, order6;  // record numbers on reels 2 and 6 afterwards
    int16_t back, matte, view, front;  // roles afterwards (Back on reel 2, Matte and View
                                       // on the target reel, Front on reel 2)
  };
  const Case cases[] = {
      {"TowardsTheEnd", 0, 2, 2, {1, 2, 0, 3}, {10, 11}, 1, 0, 1, 1},
      {"TowardsTheStart", 3, 2, 0, {0, 3, 1, 2}, {10, 11}, 3, 2, 3, 1},
      {"OntoItself", 1, 2, 1, {0, 1, 2, 3}, {10, 11}, 2, 1, 2, 1},
      {"ToAnotherReel", 1, 6, 0, {0, 2, 3}, {10, 1, 11}, 2, 2, 3, 1},
      {"ToAnotherReelsEnd", 0, 6, -1, {1, 2, 3}, {10, 11, 0}, 2, 1, 3, 1},
  };
  for (const Case& k : cases) {
    SetUp();
    fill(2, 4);
    fill(6, 2);
    std::vector<ClipStruct*> records(Clip[2], Clip[2] + 4);
    records.resize(10);
    records.push_back(Clip[6][0]);
    records.push_back(Clip[6][1]);
    // Back holds record 2 of reel 2; Matte record 1 and View record 2 of the target reel.
    const int16_t target = k.toReel;
    BackReel = 2, BackClip = 2;
    MatteReel = target, MatteClip = 1;
    ViewReel = target, ViewClip = 2;
    FrontReel = 2, FrontClip = 1;
    ClipStruct* moved = ClipDoMove(2, k.from, target, k.position);
    EXPECT_EQ(moved, records[k.from]) << k.name;
    EXPECT_EQ(Clip[target][DestinationClip], moved) << k.name;
    ASSERT_EQ(Reel[2].ClipCount, int16_t(k.order2.size())) << k.name;
    for (size_t i = 0; i < k.order2.size(); ++i) EXPECT_EQ(Clip[2][i], records[k.order2[i]]) << k.name << " " << i;
    ASSERT_EQ(Reel[6].ClipCount, int16_t(k.order6.size())) << k.name;
    for (size_t i = 0; i < k.order6.size(); ++i) EXPECT_EQ(Clip[6][i], records[k.order6[i]]) << k.name << " " << i;
    EXPECT_EQ(BackClip, k.back) << k.name;
    EXPECT_EQ(MatteClip, k.matte) << k.name;
    EXPECT_EQ(ViewClip, k.view) << k.name;
    EXPECT_EQ(FrontClip, k.front) << k.name;  // never adjusted by a move
    EXPECT_EQ(DestinationReel, target) << k.name;
    EXPECT_EQ(DestinationClipPtr, moved) << k.name;
    EXPECT_TRUE(Reel[2].Dirty && Reel[target].Dirty) << k.name;
    TearDown();
  }
  fill(2, 1);
  EXPECT_EQ(ClipDoMove(2, 1, 3, -1), nullptr);  // no such record
}

TEST_F(Records, ReelAndFrameArraysGrowInSteps) {
  fill(1, 50, 0);
  EXPECT_EQ(Reel[1].ClipAlloc, 50);
  fill(1, 1, 0);
  EXPECT_EQ(Reel[1].ClipAlloc, 100);
  struct Case {
    int32_t n, allocated;
  };
  for (Case k : {Case{1, 25}, Case{26, 50}, Case{30, 50}}) {
    ClipStruct* rec = ReelDoAllocateClip(0, 0, -1);
    ClipFrame* frames = ClipAllocateFrames(rec, k.n);
    EXPECT_EQ(rec->Allocated, k.allocated) << k.n;
    EXPECT_EQ(rec->Frames, k.n) << k.n;
    EXPECT_EQ(frames, rec->Frame);
    EXPECT_EQ(ClipFramePtr, &rec->Frame[0]);
    for (int32_t i = 0; i < rec->Allocated; ++i) EXPECT_EQ(rec->Frame[i].No, FrameBlack) << k.n << " " << i;
  }
  // The 26th frame of a clip grows it to 50 and ClipFramePtr points at that entry.
  ClipStruct* rec = ReelDoAllocateClip(0, 25, -1);
  EXPECT_EQ(rec->Allocated, 25);
  ClipAllocateFrames(rec, 1);
  EXPECT_EQ(rec->Allocated, 50);
  EXPECT_EQ(ClipFramePtr, &rec->Frame[25]);
  // A negative count shortens without giving entries back.
  ClipAllocateFrames(rec, -6);
  EXPECT_EQ(rec->Frames, 20);
  EXPECT_EQ(rec->Allocated, 50);
}

TEST_F(Records, RolesFollowTheFrameArrayWhenItMoves) {
  ClipStruct* rec = ReelDoAllocateClip(2, 25, -1);
  FrontReel = 2, FrontClip = 0, FrontClipPtr = rec, FrontFramePtr = rec->Frame, FrontFrames = &rec->Frames;
  // Grow until the allocator has to move the array at least once.
  for (int i = 0; i < 40; ++i) {
    ClipAllocateFrames(rec, 25);
    ASSERT_EQ(FrontFramePtr, rec->Frame) << i;
    ASSERT_EQ(DestinationFramePtr, rec->Frame) << i;
  }
  // A role holding the entries alone, as the player leaves the front one, follows them too;
  // one on another record's entries stays.
  ClipStruct* other = ReelDoAllocateClip(2, 25, -1);
  FrontClipPtr = nullptr, FrontFramePtr = rec->Frame;
  ViewClipPtr = nullptr, ViewFramePtr = other->Frame;
  for (int i = 0; i < 40; ++i) {
    ClipAllocateFrames(rec, 25);
    ASSERT_EQ(FrontFramePtr, rec->Frame) << i;
    ASSERT_EQ(ViewFramePtr, other->Frame) << i;
  }
}

TEST_F(Records, DeletionLeavesNoPointerIntoTheRecord) {
  fill(2, 3);
  ClipStruct* rec = Clip[2][1];
  FrontReel = 2, FrontClip = 1, FrontClipPtr = rec, FrontFramePtr = rec->Frame, FrontFrames = &rec->Frames;
  ViewReel = 2, ViewClip = 2, ViewClipPtr = Clip[2][2], ViewFramePtr = Clip[2][2]->Frame;
  AudioClipPtr = rec;  // the sound track's time line was set up for it
  ClipDoMove(2, 1, 2, -1);  // the record becomes the destination
  ClipDoDelete(2, 2);
  for (ClipStruct* p : {FrontClipPtr, DestinationClipPtr, AudioClipPtr}) EXPECT_EQ(p, nullptr);
  EXPECT_EQ(FrontFramePtr, nullptr);
  EXPECT_EQ(FrontFrames, nullptr);
  EXPECT_EQ(DestinationFramePtr, nullptr);
  EXPECT_EQ(DestinationFrames, nullptr);
  EXPECT_EQ(FrontClip, 1);  // indices stay as they were
  EXPECT_NE(ViewClipPtr, nullptr);
  // The reel's name goes with its last clip.
  std::strcpy(Reel[2].Name, "rushes");
  ClipDoDelete(2, 0);
  EXPECT_STREQ(Reel[2].Name, "rushes");
  ClipDoDelete(2, 0);
  EXPECT_STREQ(Reel[2].Name, "");
  // A role holding the entries alone, as the player leaves the front one, lets go of them.
  fill(3, 1);
  FrontFramePtr = Clip[3][0]->Frame;
  ClipDoDelete(3, 0);
  EXPECT_EQ(FrontFramePtr, nullptr);
}

TEST_F(Records, AFullReelRefusesARecordWithError322) {
  fill(7, ReelClipLimit, 0);
  EXPECT_EQ(Reel[7].ClipCount, ReelClipLimit);
  EXPECT_EQ(ErrorOf([] { ReelDoAllocateClip(7, 0, -1); }), 322);
  EXPECT_EQ(Reel[7].ClipCount, ReelClipLimit);
  fill(8, 1, 0);
  EXPECT_EQ(ErrorOf([] { ClipDoMove(8, 0, 7, -1); }), 322);
  EXPECT_EQ(Reel[8].ClipCount, 1);
  // A move inside the full reel needs no room.
  EXPECT_EQ(ErrorOf([] { ClipDoMove(7, 0, 7, -1); }), 0);
}

// The toggle reads the Alt key held now: the mask of the last read says the opposite in
// every case (Alt held then and let go since, or pressed since).
TEST_F(Records, LockTable) {
  struct Case {
    int32_t state;
    int16_t alt;  // the Alt key held now, 0: none
    int32_t after, error;
  };
  for (Case k : {Case{0, 0, 1, 0}, Case{1, 0, 0, 0}, Case{2, 0, 2, 31}, Case{3, 0, 3, 31},
                 Case{2, LEFTALTKEY, 0, 0}, Case{3, RIGHTALTKEY, 0, 0}, Case{4, 0, 4, 32},
                 Case{4, LEFTALTKEY, 4, 32}, Case{5, 0, 5, 33}, Case{6, 0, 6, 0}, Case{9, LEFTALTKEY, 9, 0}}) {
    ClipStruct rec{};
    rec.Lock = k.state;
    KeyboardStatus = k.alt ? 0 : 4;
    HeldKey alt(k.alt);
    EXPECT_EQ(ErrorOf([&] { ReelClipToggleLock(&rec); }), k.error) << k.state << " " << k.alt;
    EXPECT_EQ(rec.Lock, k.after) << k.state << " " << k.alt;
  }
  KeyboardStatus = 0;
}

TEST_F(Records, CollapseNeedsTwoFrames) {
  for (int32_t frames : {0, 1, 2, 5}) {
    ClipStruct* rec = ReelDoAllocateClip(0, frames, -1);
    ReelClipToggleCollapsed(rec);
    EXPECT_EQ((rec->Display & ClipDisplayCollapsed) != 0, frames >= 2) << frames;
    ReelClipToggleCollapsed(rec);
    EXPECT_EQ(rec->Display & ClipDisplayCollapsed, 0u) << frames;
  }
}

TEST_F(Records, ClearingTheDesktop) {
  fill(0, 2);
  fill(17, 1);
  fill(ReelHidden, 1);
  Reel[0].Scroll = 500;
  Reel[0].Home = 40;
  std::strcpy(Reel[0].Name, "a");
  renameDesktop("job");
  KeyboardStatus = 0;  // as last read, before Shift went down
  std::string listing;
  {
    HeldKey shift(LEFTSHIFTKEY);  // Shift only lists
    testing::internal::CaptureStdout();
    ReelsClear();
    listing = testing::internal::GetCapturedStdout();
  }
  EXPECT_NE(listing.find("00/1 -> "), std::string::npos);
  EXPECT_NE(listing.find("18/0 -> "), std::string::npos);
  EXPECT_EQ(Reel[0].ClipCount, 2);
  KeyboardStatus = 2;  // as last read, while Shift was still held
  ReelReDraw = 0;
  ReelsClear();
  EXPECT_EQ(Reel[0].ClipCount + Reel[17].ClipCount, 0);
  EXPECT_EQ(Reel[ReelHidden].ClipCount, 1);  // only the operator's reels
  EXPECT_EQ(Reel[0].Scroll, 40);
  EXPECT_STREQ(getDesktopName(), "");
  EXPECT_EQ(ReelReDraw, 1);
  // What must empty the reels does so with Shift held, listing nothing.
  fill(5, 1);
  renameDesktop("job");
  {
    HeldKey shift(RIGHTSHIFTKEY);
    KeyboardStatus = 2;
    testing::internal::CaptureStdout();
    ReelsEmpty();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  }
  EXPECT_EQ(Reel[5].ClipCount, 0);
  EXPECT_STREQ(getDesktopName(), "");
  KeyboardStatus = 0;
  // Empty clips go one a reel a call.
  fill(3, 2, 0);
  testing::internal::CaptureStdout();
  ReelRemoveEmptyClips();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Empty Clip ! Reel 3 Clip 0\n");
  EXPECT_EQ(Reel[3].ClipCount, 1);
}

// A clip marked busy by a transfer is kept by every deletion (error 33 before anything
// goes); one that two transfers use stays busy until both have let it go.
TEST_F(Records, BusyClipsAreNotDeleted) {
  fill(1, 2);
  fill(5, 1);
  ClipStruct* busy = Clip[1][0];
  ReelClipSetBusy(busy, true);
  ReelClipSetBusy(busy, true);
  for (auto deletion : {+[] { ClipDelete(1, 0); }, +[] { ReelErase(1); }, +[] { ReelsClear(); }})
    EXPECT_EQ(ErrorOf(deletion), 33);
  EXPECT_EQ(Reel[1].ClipCount, 2);
  EXPECT_EQ(Reel[5].ClipCount, 1);
  EXPECT_EQ(ErrorOf([] { ClipDelete(1, 1); }), 0) << "its neighbour is not busy";
  ReelClipSetBusy(busy, false);
  EXPECT_TRUE(ReelClipIsBusy(busy)) << "still used by the second transfer";
  ReelClipSetBusy(busy, false);
  EXPECT_FALSE(ReelClipIsBusy(busy));
  EXPECT_EQ(ErrorOf([] { ReelsClear(); }), 0);
  EXPECT_EQ(Reel[1].ClipCount + Reel[5].ClipCount, 0);
}

TEST_F(Records, DesktopNameKeepsSixtyFourCharacters) {
  renameDesktop(std::string(80, 'n').c_str());
  EXPECT_EQ(std::strlen(getDesktopName()), 64u);
  renameDesktop(nullptr);
  EXPECT_EQ(std::strlen(getDesktopName()), 64u);
}

// Soft clips over the clip model, so that edits and the removal of empty results take their
// clips off the desktop as the program does.
class DeleteResult : public EditFixture {
 protected:
  struct Roles : DesktopFixture {
    using DesktopFixture::resetRoles;
  };
  void SetUp() override {
    EditFixture::SetUp();
    Roles::resetRoles();
  }
  void TearDown() override {
    clearDesktop();
    ClipPlayResultEnable = 0;
    EditFixture::TearDown();
  }
  static void clearDesktop() {
    for (int16_t r = 0; r < ReelCount; ++r)
      while (r != ReelHidden && Reel[r].ClipCount) SoftClipRemoveFromDesktop(Clip[r][Reel[r].ClipCount - 1]->SoftClip);
    Roles::resetRoles();
  }
  static void put(char letter, int frames, int16_t reel) { softMove(source(letter, frames), reel, -1); }
  // Every clip of a reel by its frames, each followed by "|".
  static std::string reelOrder(int16_t reel) {
    std::string s;
    for (int16_t c = 0; c < Reel[reel].ClipCount; ++c) {
      const ClipRecord* rec = Clip[reel][c];
      for (int32_t i = 0; i < rec->Frames; ++i) s += (i ? " " : "") + name(rec->Frame[i].No);
      s += "|";
    }
    return s;
  }
};

TEST_F(DeleteResult, RemovesTheClipPlayResultPlaysOrNothing) {
  struct Case {
    const char* what;
    void (*make)();
    const char *reel0, *reel17;  // after the button
  } cases[] = {
      // The cut's input goes to the holding reel, whose index the destination then takes.
      {"after a cut", [] {
         put('X', 1, 0), put('Y', 1, 0), put('A', 5, 0);
         FrontReel = 0, FrontClip = 2, FrontFrame = 2, FrontClipPtr = Clip[0][2];
         EditingDoCut();  // X | Y | A0-A2 | A3-A4, the tail the result
       }, "X0|Y0|A0 A1 A2|", ""},
      // An interrupted module's result stayed empty and was taken away: no result is left.
      {"after an empty result was removed", [] {
         put('X', 1, 0), put('Y', 1, 0);
         DestinationReel = 0, DestinationClip = 1;
         ReelAllocateNamedClip("Glow");
         testing::internal::CaptureStdout();
         ReelRemoveEmptyClips();
         testing::internal::GetCapturedStdout();
       }, "X0|Y0|", ""},
      {"after the result left the desktop", [] {
         put('X', 1, 0), put('Y', 1, 0), put('Z', 1, 0);
         SoftClipRemoveFromDesktop(Clip[0][2]->SoftClip);
       }, "X0|Y0|", ""},
      // Finding the centre of reels 0 to 17 went through the destination's clip and frame.
      {"after a layout change", [] {
         put('Q', 1, 17), put('R', 3, 17);
         put('X', 1, 0), put('Y', 1, 0), put('Z', 1, 0);
         ChangeReelMenu();
         EXPECT_EQ(DestinationClip, 2) << "the picked destination is kept";
         EXPECT_EQ(DestinationFrame, 0) << "the picked destination is kept";
       }, "X0|Y0|", "Q0|R0 R1 R2|"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    k.make();
    ClipPlayResultEnable = 1;  // as any allocation leaves it with enough frames free
    ClipDeleteResult();
    EXPECT_EQ(reelOrder(0), k.reel0);
    EXPECT_EQ(reelOrder(17), k.reel17);
    EXPECT_EQ(ClipPlayResultEnable, 0);
    expectCountsMatchHolders();
    clearDesktop();
  }
}

// A new clip a full reel refuses: the error, the reels as they were and no clip object left
// behind (nothing holds it once the reel has refused its record).
using NewClips = EditFixture;

TEST_F(NewClips, AFullReelRefusesANewClipAndLeavesNoObject) {
  for (int32_t frames : {0, 2}) {
    SCOPED_TRACE(frames);
    while (Reel[7].ClipCount < ReelClipLimit) ReelDoAllocateClip(7, 0, -1);
    const int16_t hidden = Reel[ReelHidden].ClipCount;
    EXPECT_EQ(ErrorOf([&] { ReelAllocateClip(7, frames, -1); }), 322);
    EXPECT_EQ(Reel[7].ClipCount, ReelClipLimit);
    EXPECT_EQ(Reel[ReelHidden].ClipCount, hidden);
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "the refused clip object is freed";
#endif
    while (Reel[7].ClipCount) ClipDoDelete(7, int16_t(Reel[7].ClipCount - 1));
    ClipStruct* rec = ReelAllocateClip(7, frames, -1);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->Frames, frames);
    ClipDelete(7, 0);
    EXPECT_EQ(Reel[7].ClipCount, 0);
  }
}

}  // namespace
