// The soft edit over a montage of three shots joined by two dissolves, built through the clip
// model and placed on reel 0 between two other clips.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "desktop/editing.h"
#include "desktop/play.h"
#include "desktop/softedit.h"
#include "desktop_fixture.h"
#include "edit_fixture.h"
#include "frames/frames.h"
#include "frames/memory.h"
#include "imgproc/ip_buffer.h"
#include "scene/coIntList.h"
#include "base/eval.h"
#include "shell/menu.h"
#include "shell/pointer.h"
#include "zevezazave/frameGeometry.h"

namespace {

class SoftEditTest : public EditFixture {
 protected:
  static inline int bells = 0;
  static inline int confirm = 1;
  MoVSource *a = nullptr, *b = nullptr, *c = nullptr, *before = nullptr, *after = nullptr;
  MoMontage* edited = nullptr;

  void SetUp() override {
    EditFixture::SetUp();
    bells = 0;
    confirm = 1;
    SoftEditInteraction.Bell = [] { ++bells; };
    SoftEditInteraction.Confirm = [] { return int32_t(confirm); };
    // Cells 90 wide with gaps, so that centring and finding the centre are inverses.
    for (int16_t r : {int16_t(0), SoftEditReel}) {
      Reel[r].Vertical = 0, Reel[r].FrameWidth = 90, Reel[r].FrameHeight = 72;
      Reel[r].FrameGap = 2, Reel[r].ClipGap = 45, Reel[r].Home = 304;
    }
    a = source('A', 20), b = source('B', 20), c = source('C', 20);
    before = source('N', 3), after = source('P', 2);
    edited = MoMontage::dissolve(a, 2, 11, b, 2, 11, 2, DISSOLVE_BLEND, RENDER_FRAMES, nullptr);
    MoDissolve d(2, DISSOLVE_BLEND, RENDER_FRAMES, nullptr);
    edited->append(c, 2, 11, &d);
    softMove(before, 0, -1);
    edited->render(COMPUTE_MISSING);
    softMove(edited, 0, 0);
    softMove(after, 0, 1);
    ASSERT_EQ(Reel[0].ClipCount, 3);
    for (MoVSource* s : {a, b, c, before, after}) s->ref();
    HotKey_Softedit_TrimAddFrameOut = 'o', HotKey_Softedit_TrimDelFrameOut = 'O';
    HotKey_Softedit_TrimAddFrameIn = 'i', HotKey_Softedit_SlideFwdTrx = 'f', HotKey_Softedit_SlideBwdTrx = 'b';
    HotKey_Softedit_SlideFwdFrameOut = 's';
    // What the Play menu's entry leaves: the clip centred on reel 0 remembered.
    OriginalReel = 0, OriginalClip = 1, OriginalFrame = 0;
    PlayFrameNumeric = {{0}, {0}, {100}, 1.0f};
    SoftEditTrimMode = 0;
    SoftEditLoadReel();
    SoftEditMenuEnabled = 1;
    ASSERT_EQ(SoftEditLoaded, 1);
    ASSERT_NE(SoftEditMontage, nullptr);
  }
  void TearDown() override {
    SoftEditCommitMontage();
    SoftEditMenuEnabled = 0;
    for (int16_t* key : {&HotKey_Softedit_TrimAddFrameOut, &HotKey_Softedit_TrimDelFrameOut, &HotKey_Softedit_TrimAddFrameIn,
                         &HotKey_Softedit_SlideFwdTrx, &HotKey_Softedit_SlideBwdTrx, &HotKey_Softedit_SlideFwdFrameOut})
      *key = -1;
    SoftEditInteraction = SoftEditHooks();
    for (int16_t r = 0; r < ReelCount; ++r)
      while (r != ReelHidden && Reel[r].ClipCount) SoftClipRemoveFromDesktop(Clip[r][Reel[r].ClipCount - 1]->SoftClip);
    for (MoVSource* s : {a, b, c, before, after}) s->unref();
    expectNothingReferenced();
    EditFixture::TearDown();
  }

  static MoMontage* working() { return static_cast<MoMontage*>(SoftEditMontage); }
  static std::vector<long> lengths() {
    std::vector<long> v;
    for (long i = 0; i < working()->getNbShots(); ++i) v.push_back(working()->getShot(i).getLength());
    return v;
  }
  static std::vector<long> ins() {
    std::vector<long> v;
    for (long i = 0; i < working()->getNbShots(); ++i) v.push_back(working()->getShot(i).in);
    return v;
  }
  // Moves the current frame into transition n and recomputes the rows.
  static void goToTransition(long n) {
    for (int32_t f = 0; f < SoftEditClip->Frames; ++f)
      if (montageGetTrxAt(SoftEditMontage, f, TRX_INSIDE, nullptr, nullptr) == n) {
        PlayFrameNumeric.Value = f;
        SoftEditUpdateMenus();
        ASSERT_EQ(currTrxNb, n);
        return;
      }
    FAIL() << "no frame in transition " << n;
  }
  static void runField(NumericRecord& field, int32_t value, void (*action)()) {
    field.Value = value;
    action();
    SoftEditTaskProcess();
  }
};

TEST_F(SoftEditTest, TasksChangeTheShotsByTheOffsetsGiven) {
  struct Case {
    const char* what;
    int32_t mode;
    NumericRecord* field;
    int32_t value;
    void (*action)();
    std::vector<long> lengths, ins;
  } cases[] = {
      {"trim out shortens the outgoing shot", 0, &SoftEditOutClipOffset, -2, SoftEditOutOffsetNC, {8, 10, 10}, {2, 2, 2}},
      {"trim out lengthens it", 0, &SoftEditOutClipOffset, 3, SoftEditOutOffsetNC, {13, 10, 10}, {2, 2, 2}},
      {"trim in", 0, &SoftEditInClipOffset, 2, SoftEditInOffsetNC, {10, 8, 10}, {2, 4, 2}},
      {"slide moves both shots' ends", 1, &SoftEditOutClipOffset, 2, SoftEditOutOffsetNC, {12, 8, 10}, {2, 4, 2}},
      {"shot slide of the outgoing shot", 2, &SoftEditScrollOut, -2, SoftEditScrollOutNC, {10, 10, 10}, {0, 2, 2}},
      {"shot slide of the incoming shot", 2, &SoftEditScrollIn, 1, SoftEditScrollInNC, {10, 10, 10}, {2, 3, 2}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SoftEditReset();
    SoftEditTrimMode = k.mode;
    goToTransition(1);
    SoftEditTrimBounds(k.mode);
    runField(*k.field, k.value, k.action);
    EXPECT_EQ(lengths(), k.lengths);
    EXPECT_EQ(ins(), k.ins);
    EXPECT_EQ(SoftEditClip->Frames, formulaLength(working()));
    EXPECT_EQ(bells, 0);
  }
}

TEST_F(SoftEditTest, TrimModeOneCouplesTheInOffset) {
  SoftEditTrimMode = 1;
  goToTransition(1);
  SoftEditTrimBounds(1);
  SoftEditOutClipOffset.Value = 2;
  SoftEditOutOffsetNC();
  EXPECT_EQ(SoftEditInClipOffset.Value, 2);
  EXPECT_EQ(SoftEditTask, 4);
  // Beyond its bounds the in field stays.
  SoftEditOutClipOffset.Value = SoftEditInClipOffset.Max + 5;
  SoftEditOutOffsetNC();
  EXPECT_EQ(SoftEditInClipOffset.Value, 2);
  // Trim mode 2 cancels the pending task and queues none.
  SoftEditTrimMode = 2;
  SoftEditOutOffsetNC();
  EXPECT_EQ(SoftEditTask, 0);
}

TEST_F(SoftEditTest, UndoIsItsOwnRedoAndResetCannotBeUndone) {
  goToTransition(1);
  runField(SoftEditOutClipOffset, -2, SoftEditOutOffsetNC);
  const std::vector<long> changed = lengths();
  ASSERT_EQ(changed, (std::vector<long>{8, 10, 10}));
  SoftEditUndo();
  EXPECT_EQ(lengths(), (std::vector<long>{10, 10, 10}));
  goToTransition(1);
  EXPECT_EQ(SoftEditOutClipOffset.Value, 0);  // the offset held before the change
  SoftEditUndo();
  EXPECT_EQ(lengths(), changed);
  goToTransition(1);
  EXPECT_EQ(SoftEditOutClipOffset.Value, -2);
  EXPECT_EQ(SoftEditClip->Frames, formulaLength(working()));

  confirm = 0;  // a refused reset changes nothing
  SoftEditReset();
  EXPECT_EQ(lengths(), changed);
  confirm = 1;
  SoftEditReset();
  EXPECT_EQ(lengths(), (std::vector<long>{10, 10, 10}));
  SoftEditUndo();
  EXPECT_EQ(lengths(), (std::vector<long>{10, 10, 10}));
  goToTransition(1);
  EXPECT_EQ(SoftEditOutClipOffset.Value, 0);
  EXPECT_EQ(Reel[SoftEditReel].ClipCount, 1);
}

// Every change replaces the backup. Undoing one that is no offset edit puts back a montage
// that still holds the earlier trim, so the offsets stay with it and a later trim counts from
// them; a reset after such a change forgets them all the same.
TEST_F(SoftEditTest, UndoOfAChangeThatIsNoOffsetEditKeepsTheOffsets) {
  struct Case {
    const char* what;
    void (*change)();
  } cases[] = {
      {"dissolve render mode", [] {
         SEDissRenderMode = RENDER_FIELDS;
         SEDissRenderModeChange();
       }},
      {"the same offset typed again",
       [] { runField(SoftEditOutClipOffset, SoftEditOutClipOffsetOld, SoftEditOutOffsetNC); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SoftEditReset();
    goToTransition(1);
    runField(SoftEditOutClipOffset, -2, SoftEditOutOffsetNC);
    ASSERT_EQ(lengths(), (std::vector<long>{8, 10, 10}));
    goToTransition(1);
    k.change();
    SoftEditUndo();
    EXPECT_EQ(lengths(), (std::vector<long>{8, 10, 10}));
    goToTransition(1);
    EXPECT_EQ(SoftEditOutClipOffset.Value, -2);
    // Giving back one of the two frames taken.
    runField(SoftEditOutClipOffset, -1, SoftEditOutOffsetNC);
    EXPECT_EQ(lengths(), (std::vector<long>{9, 10, 10}));
    SoftEditUndo();
    EXPECT_EQ(lengths(), (std::vector<long>{8, 10, 10}));
    goToTransition(1);
    EXPECT_EQ(SoftEditOutClipOffset.Value, -2);
    k.change();
    SoftEditReset();
    EXPECT_EQ(lengths(), (std::vector<long>{10, 10, 10}));
    goToTransition(1);
    EXPECT_EQ(SoftEditOutClipOffset.Value, 0);
  }
}

// Undo swaps the current frame with the frame of the change, so that its redo goes back to the
// frame undone from, whether or not the player's menu lays out the working reel.
TEST_F(SoftEditTest, UndoSwapsTheCurrentFrameWithTheFrameOfTheChange) {
  for (bool laidOut : {true, false}) {
    SCOPED_TRACE(laidOut ? "working reel laid out" : "no working reel layout");
    SoftEditReset();
    if (!laidOut) Reel[SoftEditReel].FrameWidth = 0, Reel[SoftEditReel].FrameGap = 0;
    goToTransition(1);
    SoftEditUpdateReel();
    const int32_t changedAt = PlayFrameNumeric.Value;
    runField(SoftEditOutClipOffset, -2, SoftEditOutOffsetNC);
    const int32_t left = 1;
    ASSERT_NE(left, changedAt);
    PlayFrameNumeric.Value = left;
    SoftEditUpdateReel();
    SoftEditUndo();
    EXPECT_EQ(PlayFrameNumeric.Value, changedAt);
    SoftEditUndo();
    EXPECT_EQ(PlayFrameNumeric.Value, left);
  }
}

TEST_F(SoftEditTest, OffsetsComeBackPerTransition) {
  goToTransition(1);
  runField(SoftEditOutClipOffset, -2, SoftEditOutOffsetNC);
  goToTransition(2);
  EXPECT_EQ(SoftEditOutClipOffset.Value, 0);
  EXPECT_EQ(SoftEditInClipOffset.Value, 0);
  runField(SoftEditInClipOffset, 1, SoftEditInOffsetNC);
  goToTransition(1);
  EXPECT_EQ(SoftEditOutClipOffset.Value, -2);
  EXPECT_EQ(SoftEditInClipOffset.Value, 0);
  goToTransition(2);
  EXPECT_EQ(SoftEditInClipOffset.Value, 1);
  EXPECT_EQ(CoIntListGetSize(SoftEditOffsetLists[0]), 2);
}

// A load after an edit that ended on transition 2 starts with fresh offsets: the first update
// on transition 1 must still record it (the remembered transition, 2 - 1, must not match).
TEST_F(SoftEditTest, AFreshLoadRecordsTheFirstTransition) {
  goToTransition(2);
  SoftEditCommitMontage();
  ASSERT_EQ(currTrxNb, 2);
  OriginalClip = 1;
  SoftEditLoadReel();
  SoftEditMenuEnabled = 1;
  goToTransition(1);
  runField(SoftEditOutClipOffset, -1, SoftEditOutOffsetNC);
  goToTransition(2);
  goToTransition(1);
  EXPECT_EQ(SoftEditOutClipOffset.Value, -1);
}

TEST_F(SoftEditTest, HotKeysWithinAndBeyondTheBounds) {
  goToTransition(1);
  SoftEditKeyPress('o');  // trim out: out offset - 1
  EXPECT_EQ(lengths(), (std::vector<long>{9, 10, 10}));
  EXPECT_EQ(SoftEditOutClipOffset.Value, -1);
  // The slide back is bounded by the incoming shot's in frame 2.
  SoftEditKeyPress('f');
  SoftEditKeyPress('f');
  const std::vector<long> atLimit = lengths();
  EXPECT_EQ(ins()[1], 0);
  EXPECT_EQ(bells, 0);
  SoftEditKeyPress('f');
  EXPECT_EQ(bells, 1);
  EXPECT_EQ(lengths(), atLimit);
  EXPECT_EQ(SoftEditTask, 0);
  EXPECT_EQ(SoftEditTrimMode, 0);  // a key works in its own mode and leaves the row's mode
  // A key nobody is bound to does nothing.
  EXPECT_EQ(SoftEditHotKey('z'), 0);
  // Outside a transition the editing keys do nothing.
  PlayFrameNumeric.Value = 0;
  SoftEditUpdateMenus();
  ASSERT_EQ(currTrxNb, -1);
  SoftEditKeyPress('O');
  EXPECT_EQ(lengths(), atLimit);
}

// The player's menu shows no working reel: the current frame must follow the trims all the same.
TEST_F(SoftEditTest, HotKeysWithoutALaidOutWorkingReel) {
  Reel[SoftEditReel].FrameWidth = 0, Reel[SoftEditReel].FrameGap = 0;
  goToTransition(1);
  const int32_t frame = PlayFrameNumeric.Value;
  SoftEditKeyPress('O');
  SoftEditKeyPress('O');
  SoftEditKeyPress('i');
  EXPECT_EQ(lengths(), (std::vector<long>{12, 9, 10}));
  EXPECT_EQ(PlayFrameNumeric.Value, frame + 2);
  EXPECT_EQ(currTrxNb, 1);
}

TEST_F(SoftEditTest, RefusedChangesAndTransitionZero) {
  goToTransition(1);
  SoftEditTrimMode = 1;
  SoftEditTrimBounds(1);
  // A slide beyond what the model allows rings the bell and leaves the montage.
  runField(SoftEditOutClipOffset, 50, SoftEditOutOffsetNC);
  EXPECT_EQ(bells, 1);
  EXPECT_EQ(lengths(), (std::vector<long>{10, 10, 10}));
  // Trim out on transition 0 has no shot before it: the field goes back.
  SoftEditTrimMode = 0;
  currTrxNb = 0;
  SoftEditOutClipOffsetOld = 0;
  runField(SoftEditOutClipOffset, -1, SoftEditOutOffsetNC);
  EXPECT_EQ(SoftEditOutClipOffset.Value, 0);
  EXPECT_EQ(lengths(), (std::vector<long>{10, 10, 10}));
  EXPECT_EQ(bells, 1);
}

TEST_F(SoftEditTest, LeavingPutsTheMontageWhereTheEditedClipWas) {
  for (bool change : {false, true}) {
    SCOPED_TRACE(change);
    if (change) {
      TearDown();
      SetUp();
      goToTransition(2);
      runField(SoftEditOutClipOffset, -3, SoftEditOutOffsetNC);
    }
    MoClip* montage = SoftEditMontage;
    const int32_t frames = SoftEditClip->Frames;
    SoftEditCommitMontage();
    ASSERT_EQ(Reel[0].ClipCount, 3);
    EXPECT_EQ(Clip[0][0]->SoftClip, before);
    EXPECT_EQ(Clip[0][1]->SoftClip, montage);
    EXPECT_EQ(Clip[0][2]->SoftClip, after);
    EXPECT_EQ(Clip[0][1]->Frames, frames);
    EXPECT_EQ(frames, change ? 23 : 26);
    EXPECT_EQ(Reel[SoftEditReel].ClipCount, 0);
    EXPECT_EQ(SoftEditLoaded, 0);
    expectCountsMatchAllHolders({static_cast<MoMontage*>(montage)});
  }
}

TEST_F(SoftEditTest, LocateTransitionAndShotLength) {
  ClipStruct* rec = SoftEditClip;
  std::vector<int32_t> stops;
  for (int32_t f = 0; f < rec->Frames; ++f)
    if (rec->Frame[f].State & FrameStateSegmentFirst) stops.push_back(f);
  ASSERT_GE(stops.size(), 2u);
  const int32_t s = stops[0];
  EXPECT_EQ(LocateTransition(rec, s, 0), s);
  EXPECT_EQ(LocateTransition(rec, s + 1, 0), s);
  EXPECT_EQ(LocateTransition(rec, s, 1), stops[1]);
  EXPECT_EQ(LocateTransition(rec, stops.back(), 1), rec->Frames);
  EXPECT_EQ(GetShotLength(rec, s), stops[1] - s);
  EXPECT_EQ(LocateTransition(nullptr, 7, 1), 7);
  char text[64];
  SoftEditOffsetText("3", 3, text, sizeof text);
  EXPECT_STREQ(text, "+3");
  SoftEditOffsetText("0", 0, text, sizeof text);
  EXPECT_STREQ(text, " 0");
  SoftEditOffsetText("-2", -2, text, sizeof text);
  EXPECT_STREQ(text, "-2");
  PlayFrameNumeric.Value = 0;
  SoftEditUpdateMenus();
  SoftEditShotLengthText(0, text, sizeof text);
  EXPECT_STREQ(text, "Shot Len: 10");
  SoftEditShotLengthText(1, text, sizeof text);
  EXPECT_STREQ(text, "Src Len:   20");
  SoftEditShotLengthText(2, text, sizeof text);
  EXPECT_STREQ(text, "");  // no transition at frame 0
}

// A reversed timewarp has a negative length: loaded, it is a working montage of all its
// frames, and the length rows count frames, also for a timewarp over a reversed one.
TEST_F(SoftEditTest, AReversedTimewarpLoadsWithAllItsFrames) {
  ModelNeighbours.TimewarpDoProcess = [](ClipRecord* in, ClipRecord* out, long length, float, RenderingModes,
                                         ChannelStruct*, long) {
    for (int32_t i = 0; i < out->Frames; ++i) {
      int32_t j = int32_t(long(i) * in->Frames / std::labs(length));
      if (length < 0) j = in->Frames - 1 - j;
      out->Frame[i].No = in->Frame[j].No;
      map->incRef(out->Frame[i].No);
    }
    return 1;
  };
  SoftEditCommitMontage();
  auto reversed = [this] { return timewarpCreate(c, 0.0f, RENDER_FRAMES, -10, nullptr, 0); };
  struct Case {
    const char* what;
    std::function<MoClip*()> make;
    const char* source;
  } cases[] = {
      {"reversed timewarp", reversed, "Src Len:   20"},
      {"timewarp over a reversed one", [&] { return timewarpCreate(reversed(), 0.0f, RENDER_FRAMES, 10, nullptr, 0); },
       "Src Len:   10"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    MoClip* warp = k.make();
    softRender(warp, COMPUTE_MISSING);
    softMove(warp, 0, 0);
    ASSERT_EQ(Clip[0][1]->SoftClip, warp);
    OriginalClip = 1;
    SoftEditLoadReel();
    ASSERT_EQ(SoftEditLoaded, 1);
    EXPECT_EQ(frames(SoftEditMontage), "C19 C17 C15 C13 C11 C9 C7 C5 C3 C1");
    PlayFrameNumeric.Value = 0;
    SoftEditUpdateMenus();
    char text[64];
    SoftEditShotLengthText(0, text, sizeof text);
    EXPECT_STREQ(text, "Shot Len: 10");
    SoftEditShotLengthText(1, text, sizeof text);
    EXPECT_STREQ(text, k.source);
    SoftEditCommitMontage();
    EXPECT_EQ(Clip[0][1]->Frames, 10);
    SoftClipRemoveFromDesktop(Clip[0][1]->SoftClip);
  }
}

// An empty clip loads as a working montage of no frames: the current frame stays at 0, also
// when the player's menu does not lay out the working reel and the soft edit sets it.
TEST_F(SoftEditTest, AnEmptyClipKeepsTheCurrentFrameAtZero) {
  SoftEditCommitMontage();
  for (bool laidOut : {true, false}) {
    SCOPED_TRACE(laidOut ? "working reel laid out" : "no working reel layout");
    Reel[SoftEditReel].FrameWidth = laidOut ? 90 : 0, Reel[SoftEditReel].FrameGap = laidOut ? 2 : 0;
    MoVSource* empty = source('E', 0);
    softMove(empty, 0, 0);
    ASSERT_EQ(Clip[0][1]->SoftClip, empty);
    empty->ref();
    OriginalClip = 1, OriginalFrame = 0;
    PlayFrameNumeric.Value = 0;
    SoftEditLoadReel();
    SoftEditMenuEnabled = 1;
    ASSERT_EQ(SoftEditLoaded, 1);
    EXPECT_EQ(SoftEditClip->Frames, 0);
    EXPECT_EQ(PlayFrameNumeric.Value, 0);
    SoftEditReset();
    EXPECT_EQ(PlayFrameNumeric.Value, 0);
    SoftEditCommitMontage();
    SoftClipRemoveFromDesktop(Clip[0][1]->SoftClip);
    empty->unref();
  }
}

// A clip a transfer still reads or writes is not loaded; one that became busy while loaded
// stays when the soft edit ends, with the working montage after it, on which the reel is left
// centred.
TEST_F(SoftEditTest, ABusyEditedClipStaysOnTheDesktop) {
  SoftEditCommitMontage();
  ClipStruct* rec = Clip[0][1];
  ReelClipSetBusy(rec, true);
  OriginalClip = 1;
  EXPECT_EQ(ErrorOf(SoftEditLoadReel), 33);
  EXPECT_EQ(SoftEditLoaded, 0);
  EXPECT_EQ(Reel[SoftEditReel].ClipCount, 0);
  ReelClipSetBusy(rec, false);

  SoftEditLoadReel();
  ASSERT_EQ(SoftEditLoaded, 1);
  MoClip* montage = SoftEditMontage;
  ReelClipSetBusy(rec, true);
  SoftEditCommitMontage();
  ReelClipSetBusy(rec, false);
  ASSERT_EQ(Reel[0].ClipCount, 4);
  EXPECT_EQ(Clip[0][1], rec);
  EXPECT_EQ(Clip[0][2]->SoftClip, montage);
  EXPECT_EQ(SoftEditLoaded, 0);
  ReelFindCenterClip(0);
  EXPECT_EQ(DestinationClip, 2);
}

// Empty records after the clips of reel 0 until it holds `count`; and their removal, before
// the fixture takes the clips away.
void fillReel(int16_t count) {
  while (Reel[0].ClipCount < count) ReelDoAllocateClip(0, 0, -1);
}
void removeFillers() {
  for (int16_t c = int16_t(Reel[0].ClipCount - 1); c >= 0; --c)
    if (!Clip[0][c]->SoftClip) ClipDoDelete(0, c);
}

// The montage replaces the edited clip, so a reel filled to its limit takes it all the same:
// it holds as many clips as before, the montage at the edited clip's index, centred on it.
TEST_F(SoftEditTest, LeavingAFullReelPutsTheMontageInTheEditedClipsPlace) {
  struct Case {
    const char* what;
    bool first;     // the clip before the edited one was taken away
    int16_t spare;  // places the reel has left
  } cases[] = {
      {"between two clips, one place left", false, 1},
      {"between two clips, no place left", false, 0},
      {"first on its reel, no place left", true, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    if (&k != cases) {
      TearDown();
      SetUp();
    }
    if (k.first) SoftClipRemoveFromDesktop(before);
    const int16_t at = k.first ? 0 : 1;
    ASSERT_EQ(Clip[0][at]->SoftClip, edited);
    fillReel(int16_t(ReelClipLimit - k.spare));
    MoClip* montage = SoftEditMontage;
    EXPECT_EQ(ErrorOf(SoftEditCommitMontage), 0);
    EXPECT_EQ(SoftEditLoaded, 0);
    EXPECT_EQ(Reel[0].ClipCount, ReelClipLimit - k.spare);
    if (!k.first) {
      EXPECT_EQ(Clip[0][0]->SoftClip, before);
    }
    EXPECT_EQ(Clip[0][at]->SoftClip, montage);
    EXPECT_EQ(Clip[0][at + 1]->SoftClip, after);
    ReelFindCenterClip(0);
    EXPECT_EQ(DestinationClip, at);
    removeFillers();
  }
}

// A leave the full reel refuses (the edited clip busy, so staying beside the montage) leaves
// the soft edit whole: a trimmed transition still shows its offset, and a retry once the
// transfer has ended and the clip before has gone takes off the edited clip, not the clip
// now at its former index.
TEST_F(SoftEditTest, ALeaveAFullReelRefusedLeavesTheSoftEditWhole) {
  goToTransition(1);
  runField(SoftEditOutClipOffset, -3, SoftEditOutOffsetNC);
  ASSERT_EQ(SoftEditOutClipOffsetOld, -3);
  ClipStruct* rec = Clip[0][1];
  MoClip* montage = SoftEditMontage;
  fillReel(ReelClipLimit);
  ReelClipSetBusy(rec, true);
  const int32_t code = ErrorOf(SoftEditCommitMontage);
  ReelClipSetBusy(rec, false);
  EXPECT_EQ(code, 322);
  EXPECT_EQ(SoftEditLoaded, 1);
  EXPECT_EQ(SoftEditMontage, montage);
  EXPECT_EQ(Reel[0].ClipCount, ReelClipLimit);
  EXPECT_EQ(Clip[0][1], rec);
  SoftEditPreviousTrx = -1;
  goToTransition(1);
  EXPECT_EQ(SoftEditOutClipOffset.Value, -3);

  SoftClipRemoveFromDesktop(before);
  EXPECT_EQ(ErrorOf(SoftEditCommitMontage), 0);
  EXPECT_EQ(SoftEditLoaded, 0);
  EXPECT_EQ(Reel[0].ClipCount, ReelClipLimit - 1);
  EXPECT_EQ(Clip[0][0]->SoftClip, montage);
  EXPECT_EQ(Clip[0][1]->SoftClip, after);
  removeFillers();
}

// A store that runs out while a new working montage renders (error 113 after `budget`
// frames): the montage goes with the error and leaves no record on the holding reel. The view
// of a timewarp renders it on loading; a reset renders a montage loaded laid out only.
TEST_F(SoftEditTest, AFullStoreWhileAWorkingMontageRendersLeavesNothingHeld) {
  static int budget;
  ModelNeighbours.DissolveRenderFrame = [](DissolveTypes, ClipFrame*, ClipFrame*, float, float, ClipFrame* result) {
    if (budget-- <= 0) Error(113);
    result->No = map->allocFreeFrame();
  };
  ModelNeighbours.TimewarpDoProcess = [](ClipRecord*, ClipRecord*, long, float, RenderingModes, ChannelStruct*,
                                         long) -> int { Error(113); };
  SoftEditCommitMontage();
  MoClip* warp = timewarpCreate(c, 0.5f, RENDER_FRAMES, 10, nullptr, 0);
  softRender(warp, COMPUTE_LAYOUT);
  softMove(warp, 0, 0);
  ASSERT_EQ(Clip[0][1]->SoftClip, warp);
  int16_t hidden = Reel[ReelHidden].ClipCount;
  OriginalClip = 1;
  GlobalComputeMode = 1;
  EXPECT_EQ(ErrorOf(SoftEditLoadReel), 113);
  EXPECT_EQ(SoftEditLoaded, 0);
  EXPECT_EQ(Reel[ReelHidden].ClipCount, hidden);
  SoftClipRemoveFromDesktop(warp);

  MoMontage* laidOut = MoMontage::dissolve(a, 2, 11, b, 2, 11, 2, DISSOLVE_BLEND, RENDER_FRAMES, nullptr);
  laidOut->render(COMPUTE_LAYOUT);
  softMove(laidOut, 0, 0);
  hidden = Reel[ReelHidden].ClipCount;
  for (int k : {0, 1}) {
    SCOPED_TRACE(k);
    OriginalClip = 1;
    GlobalComputeMode = 0;
    SoftEditLoadReel();
    ASSERT_EQ(SoftEditLoaded, 1);
    GlobalComputeMode = 1;
    budget = k;
    EXPECT_EQ(ErrorOf(SoftEditReset), 113);
    EXPECT_EQ(SoftEditMontage, nullptr);
    SoftEditCommitMontage();
    EXPECT_EQ(Clip[0][1]->SoftClip, laidOut);
    EXPECT_EQ(Reel[ReelHidden].ClipCount, hidden);
  }
}

// The player open in the Play menu: a ring of a few buffers, filled by a reader that reads
// nothing, and no picture buffer, so that its redraws read nothing either. The soft edit shows
// its working clip in it.
struct Player {
  std::vector<uint8_t> pool;
  int16_t buffers = MemoryTotalBuffers;
  int32_t page = FramePageSize, proxy = ProxyByteSizeIO;
  uint8_t* frameA = FrameA;
  void* picture = IP_Buffer;
  Player() {
    IP_Buffer = nullptr;
    MemoryTotalBuffers = 8, FramePageSize = 4096, ProxyByteSizeIO = 256;
    pool.assign(size_t(MemoryTotalBuffers) * size_t(FramePageSize), 0);
    FrameA = pool.data();
    PlayReadListFunction = [](PlayFrameList* list, int32_t) {
      ReadFrameReOrderList(list);
      ReadFrameOrderList(list);
    };
    PlayHires = 0;
    PlayEffectiveRate = PlayRefreshRate = 60;
    PlayMenuMode = 1;
  }
  ~Player() {
    KillPlayReadAhead();
    FramesFreeFrameLists(&PlayFrameLists);
    PlayReadListFunction = nullptr;
    PlayMenuMode = 0;
    MemoryTotalBuffers = buffers, FramePageSize = page, ProxyByteSizeIO = proxy;
    FrameA = frameA;
    IP_Buffer = picture;
    ViewClipPtr = nullptr, ViewFramePtr = nullptr, ViewFrames = nullptr;
  }
};

// A background load that ends with no frame leaves its clip empty and no longer busy; the next
// reel redraw takes it away and closes the gap. Before the edited clip on its reel, that moves
// the edited clip's index: the soft edit must still load the clip the Play menu was entered on
// and leave its montage in that clip's place, with both neighbours kept.
TEST_F(SoftEditTest, AnEmptyClipTakenAwayBeforeTheEditedOneMovesNothingElse) {
  struct Case {
    const char* what;
    bool beforeLoading;  // the load ends before the soft edit is switched on
  } cases[] = {
      {"the load ends before the soft edit is switched on", true},
      {"the load ends while the montage is loaded", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SoftEditCommitMontage();
    Player player;
    MoClip* editedSoft = Clip[0][1]->SoftClip;
    const std::string editedFrames = frames(editedSoft);
    // The load's clip goes after the destination clip, here the first one, and is busy
    // until the load ends.
    ClipStruct* load = ReelAllocateClip(0, 2, 0);
    ASSERT_EQ(Clip[0][1], load);
    ReelClipSetBusy(load, true);
    ReelCenterClip(0, 2, 0);
    SoftEditMenuInit();
    ASSERT_EQ(OriginalClip, 2);
    const auto loadEndsEmpty = [load] {
      ReelClipSetBusy(load, false);
      ClipAllocateFrames(load, -load->Frames);
      ReelRemoveEmptyClips();
      ASSERT_EQ(Reel[0].ClipCount, 3);
    };
    if (k.beforeLoading) loadEndsEmpty();
    SoftEditLoadReel();
    SoftEditMenuEnabled = 1;
    ASSERT_EQ(SoftEditLoaded, 1);
    EXPECT_EQ(frames(SoftEditMontage), editedFrames);
    if (!k.beforeLoading) loadEndsEmpty();
    MoClip* montage = SoftEditMontage;
    SoftEditMenuUnInit();
    ASSERT_EQ(Reel[0].ClipCount, 3);
    EXPECT_EQ(Clip[0][0]->SoftClip, before);
    EXPECT_EQ(Clip[0][1]->SoftClip, montage);
    EXPECT_EQ(Clip[0][2]->SoftClip, after);
    EXPECT_EQ(SoftEditLoaded, 0);
  }
}

// An edited clip no longer on its reel when the soft edit ends takes no other clip with it:
// the montage joins the reel and every other clip stays.
TEST_F(SoftEditTest, AnEditedClipAlreadyGoneTakesNoNeighbourWithIt) {
  MoClip* montage = SoftEditMontage;
  SoftClipRemoveFromDesktop(Clip[0][1]->SoftClip);
  ASSERT_EQ(Reel[0].ClipCount, 2);
  SoftEditCommitMontage();
  ASSERT_EQ(Reel[0].ClipCount, 3);
  std::vector<MoClip*> left;
  for (int16_t c = 0; c < Reel[0].ClipCount; ++c) left.push_back(Clip[0][c]->SoftClip);
  EXPECT_EQ(std::count(left.begin(), left.end(), before), 1);
  EXPECT_EQ(std::count(left.begin(), left.end(), after), 1);
  EXPECT_EQ(std::count(left.begin(), left.end(), montage), 1);
  EXPECT_EQ(SoftEditLoaded, 0);
}

// The edited clip becomes N, [A 2-11 ~2~ B 2-11 ~2~ TW(C) 0-9], P: its third shot is a timewarp
// that takes a new frame per output frame, or raises 113 as a full store makes it while `full`
// is set. A mix change that fails leaves the timewarp dirty, so that every later render of the
// montage fails for as long as the store stays full.
class SoftEditFullStore : public SoftEditTest {
 protected:
  static inline int full = 0;
  static inline int32_t operation = 0;
  ChannelStruct* channel = nullptr;

  void SetUp() override {
    SoftEditTest::SetUp();
    full = 0;
    operation = 0;
    ModelNeighbours.TimewarpDoProcess = [](ClipRecord*, ClipRecord* out, long, float, RenderingModes, ChannelStruct*,
                                           long) -> int {
      if (full) Error(113);
      for (int32_t i = 0; i < out->Frames; ++i) out->Frame[i].No = map->allocFreeFrame();
      return 1;
    };
    channel = ChAllocate("curve");
    EditingNeighbours.DissolveOperation = &operation;
    EditingNeighbours.DissolveChannels = &channel;
    SoftEditCommitMontage();
  }
  void TearDown() override {
    full = 0;
    GlobalComputeMode = 1;
    EditingNeighbours.DissolveOperation = nullptr;
    EditingNeighbours.DissolveChannels = nullptr;
    ChDispose(&channel);
    SoftEditTest::TearDown();
  }

  void loadWarpMontage(ComputeModes mode) {
    MoMontage* m = MoMontage::dissolve(a, 2, 11, b, 2, 11, 2, DISSOLVE_BLEND, RENDER_FRAMES, nullptr);
    MoDissolve d(2, DISSOLVE_BLEND, RENDER_FRAMES, nullptr);
    m->append(timewarpCreate(c, 0.0f, RENDER_FRAMES, 10, nullptr, 0), 0, 9, &d);
    m->render(mode);
    softMove(m, 0, 0);
    ASSERT_EQ(Clip[0][1]->SoftClip, m);
    OriginalClip = 1;
    SoftEditLoadReel();
    SoftEditMenuEnabled = 1;
    ASSERT_EQ(SoftEditLoaded, 1);
  }
  static void goToWarp() {
    PlayFrameNumeric.Value = SoftEditClip->Frames - 3;
    SoftEditUpdateMenus();
    ASSERT_EQ(SETWInProcess, 1);
    ASSERT_NE(SoftEditCurrentTW, nullptr);
  }
  static void failMixChange() {
    goToWarp();
    full = 1;
    SETWQuickMixNumeric.FloatValue = 0.5f;
    SETWMixChange();
    ASSERT_EQ(ErrorOf(SoftEditTaskProcess), 113);
  }
  static std::string shown() {
    std::string s;
    for (int32_t i = 0; i < SoftEditClip->Frames; ++i) s += (i ? " " : "") + name(SoftEditClip->Frame[i].No);
    return s;
  }
};

// Loading, tasks, undo, reset and the direct changes show the busy glyph 0 while they work
// and hand back the normal glyph 1.
TEST_F(SoftEditFullStore, TheBusyGlyphShowsWhileAChangeRunsAndTheNormalOneAfter) {
  struct Case {
    const char* what;
    std::function<void()> run;
  } cases[] = {
      {"loading the reel", [this] { loadWarpMontage(COMPUTE_MISSING); }},
      {"a task",
       [] {
         goToTransition(1);
         runField(SoftEditOutClipOffset, -2, SoftEditOutOffsetNC);
       }},
      {"undo", [] { SoftEditUndo(); }},
      {"reset", [] { SoftEditReset(); }},
      {"the dissolve type",
       [] {
         goToTransition(1);
         operation = DISSOLVE_BLEND + 1;
         SEUpdateTrxType();
       }},
      {"the dissolve's frame/field toggle",
       [] {
         goToTransition(1);
         SEDissRenderMode = 1;
         SEDissRenderModeChange();
       }},
      {"the timewarp's render mode",
       [] {
         goToWarp();
         SETWRenderMode = 1;
         SETWRenderModeChange();
       }},
  };
  LiveCursor cursor;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    LiveCursor::reset();
    k.run();
    EXPECT_EQ(CursorCurrent, 1) << "the normal glyph after";
    EXPECT_EQ(CursorPrevious, 0) << "the busy glyph until then";
  }
  SEDissRenderMode = SETWRenderMode = 0;
}

// Each change puts a new dissolve in the montage in place of the current one: after a render
// that fails, the rows still act on the montage's own dissolve, once and again.
TEST_F(SoftEditFullStore, ADissolveChangeWhoseRenderFailsKeepsTheCurrentDissolve) {
  struct Case {
    const char* what;
    void (*set)(int k);
    void (*change)();
  } cases[] = {
      {"the type row", [](int k) { operation = k; }, SEUpdateTrxType},
      {"the frame/field toggle", [](int k) { SEDissRenderMode = k % 2; }, SEDissRenderModeChange},
      {"the length of a dissolve with a curve", [](int k) { SETrxLength.Value = 2 + k; },
       [] {
         SETrxLengthChange();
         SoftEditTaskProcess();
       }},
  };
  loadWarpMontage(COMPUTE_MISSING);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    full = 0;
    SoftEditReset();
    goToTransition(1);
    dissolveSetParameters(working()->getTrx(1), 2, DISSOLVE_BLEND, RENDER_FRAMES, channel);
    failMixChange();
    goToTransition(1);
    for (int step : {1, 2}) {
      k.set(step);
      EXPECT_EQ(ErrorOf(k.change), 113);
      ASSERT_EQ(currTrxNb, 1);
      EXPECT_EQ(currTrx, working()->getTrx(1));
    }
  }
}

// The dropped montage takes its timewarp with it: no row is left to act on it.
TEST_F(SoftEditFullStore, AResetWhoseRenderFailsLeavesNoTimewarpRow) {
  GlobalComputeMode = 0;
  loadWarpMontage(COMPUTE_LAYOUT);
  goToWarp();
  GlobalComputeMode = 1;
  full = 1;
  EXPECT_EQ(ErrorOf(SoftEditReset), 113);
  EXPECT_EQ(SoftEditMontage, nullptr);
  EXPECT_EQ(SoftEditGetTWSoftClip(), nullptr);
  EXPECT_EQ(currTrx, nullptr);
  EXPECT_EQ(SETWInProcess, 0);
}

// A Reset whose render fails drops the record the player shows and has none to show in its
// place: the player is left on no clip, and a drag along its time line moves nothing.
TEST_F(SoftEditFullStore, AResetWhoseRenderFailsLeavesThePlayerOnNoClip) {
  Player player;
  GlobalComputeMode = 0;
  loadWarpMontage(COMPUTE_LAYOUT);
  ASSERT_EQ(ViewClipPtr, SoftEditClip);
  PlayFrameNumeric.Value = 5;
  GlobalComputeMode = 1;
  full = 1;
  ASSERT_EQ(ErrorOf(SoftEditReset), 113);
  EXPECT_EQ(ViewFramePtr, nullptr);
  EXPECT_EQ(PlayFrameNumeric.Max, 0);
  EXPECT_EQ(PlayDissolveSources[0].outgoing, nullptr);
  EXPECT_EQ(PlayDissolveSources[0].incoming, nullptr);
  EXPECT_EQ(PlayMixA[0], 1.0f);

  DragTimeLine(30);
  EXPECT_EQ(PlayFrameNumeric.Value, 5);
}

// The player's tables point into the working clip's record and into its shots': a task that
// resizes either, which may move its entries, does so with the read-ahead stopped.
TEST_F(SoftEditFullStore, ATaskGrowsRecordsOnlyWithTheReadAheadStopped) {
  static std::vector<pid_t> readers;  // the read-ahead running at each resize
  static void (*allocate)(ClipRecord*, int32_t) = nullptr;
  struct Case {
    const char* what;
    void (*set)();
  } cases[] = {
      {"a longer timewarp", [] {
         goToWarp();
         SETWQuickFramesNumeric.Value = 20;
         SETWLengthChange();
       }},
      {"a trim out that lengthens the outgoing shot", [] {
         goToTransition(1);
         SoftEditTrimBounds(0);
         SoftEditOutClipOffset.Value = 3;
         SoftEditOutOffsetNC();
       }},
  };
  Player player;
  loadWarpMontage(COMPUTE_MISSING);
  struct Wrapped {
    Wrapped() {
      allocate = ModelNeighbours.ClipAllocateFrames;
      ModelNeighbours.ClipAllocateFrames = [](ClipRecord* clip, int32_t n) {
        readers.push_back(PlayReadAheadPid.load());
        allocate(clip, n);
      };
    }
    ~Wrapped() { ModelNeighbours.ClipAllocateFrames = allocate; }
  } wrapped;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SoftEditReset();
    ASSERT_NE(PlayReadAheadPid.load(), -1);
    k.set();
    readers.clear();
    SoftEditTaskProcess();
    EXPECT_EQ(bells, 0);
    EXPECT_FALSE(readers.empty());
    EXPECT_EQ(std::count(readers.begin(), readers.end(), -1), std::ptrdiff_t(readers.size()));
    EXPECT_EQ(ViewClipPtr, SoftEditClip);
  }
}

// A longer timewarp grows the record past its spare entries, which moves them, and then fails
// to render: the player's tables follow the record all the same.
TEST_F(SoftEditFullStore, ALengthenedMontageWhoseRenderFailsStaysInThePlayer) {
  Player player;
  loadWarpMontage(COMPUTE_MISSING);
  ASSERT_EQ(ViewClipPtr, SoftEditClip);
  const int32_t allocated = SoftEditClip->Allocated;
  goToWarp();
  full = 1;
  SETWQuickFramesNumeric.Value = 10 + allocated;
  SETWLengthChange();
  EXPECT_EQ(ErrorOf(SoftEditTaskProcess), 113);
  ASSERT_GT(SoftEditClip->Frames, allocated);
  EXPECT_EQ(ViewFramePtr, SoftEditClip->Frame);
  EXPECT_EQ(PlayDissolveSources[0].outgoing, &ViewFramePtr[0]);
  EXPECT_EQ(PlayFrameNumeric.Max + 1, *ViewFrames);
}

// A change the timewarp refuses (a value its stream could not hold) is not acted on: the shot
// keeps its length, the clip its frames and the timewarp its mix.
TEST_F(SoftEditFullStore, AChangeTheTimewarpRefusesLeavesTheShotAsItWas) {
  const int32_t keptFrames = SETWQuickFramesNumeric.Value;
  const float keptMix = SETWQuickMixNumeric.FloatValue;
  loadWarpMontage(COMPUTE_MISSING);
  goToWarp();
  const int32_t frames = SoftEditClip->Frames;
  TimewarpInfoStruct before{};
  timewarpGetInfo(SoftEditCurrentTW, &before);
  SETWQuickFramesNumeric.Value = MaxStoredEditLength + 1;
  SETWLengthChange();
  EXPECT_EQ(ErrorOf(SoftEditTaskProcess), 0);
  SETWQuickMixNumeric.FloatValue = std::numeric_limits<float>::infinity();
  SETWMixChange();
  EXPECT_EQ(ErrorOf(SoftEditTaskProcess), 0);
  TimewarpInfoStruct after{};
  timewarpGetInfo(SoftEditCurrentTW, &after);
  EXPECT_EQ(after.length, before.length);
  EXPECT_EQ(after.mixFactor, before.mixFactor);
  EXPECT_EQ(SoftEditClip->Frames, frames) << "the shot keeps its frames";
  SETWQuickFramesNumeric.Value = keptFrames;
  SETWQuickMixNumeric.FloatValue = keptMix;
}

// Undo places the montage the backup holds and renders it: a montage left dirty by a failed
// render shows in full once the store has room, and one that fails again stays the working
// montage with its offsets.
TEST_F(SoftEditFullStore, UndoRendersAMontageAFailedTaskLeftDirty) {
  loadWarpMontage(COMPUTE_MISSING);
  failMixChange();
  goToTransition(2);
  SoftEditTrimBounds(0);
  SoftEditOutClipOffset.Value = -2;
  SoftEditOutOffsetNC();
  ASSERT_EQ(ErrorOf(SoftEditTaskProcess), 113);
  ASSERT_EQ(lengths(), (std::vector<long>{10, 8, 10}));

  EXPECT_EQ(ErrorOf(SoftEditUndo), 113);  // still full
  ASSERT_NE(SoftEditMontage, nullptr);
  EXPECT_EQ(lengths(), (std::vector<long>{10, 10, 10}));
  EXPECT_EQ(CoIntListGet(SoftEditOffsetLists[2], CoIntListFind(SoftEditOffsetLists[0], 2)), 0);
  EXPECT_EQ(Reel[SoftEditReel].ClipCount, 1);

  full = 0;
  for (const std::vector<long>& expected : {std::vector<long>{10, 8, 10}, std::vector<long>{10, 10, 10}}) {
    SoftEditUndo();
    EXPECT_EQ(lengths(), expected);
    EXPECT_EQ(SoftEditClip->Frames, formulaLength(working()));
    EXPECT_EQ(shown().find('K'), std::string::npos) << shown();
  }
}

}  // namespace
