// The Editing menu's rules as tables, and its actions on picked roles over the clip model.
#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "desktop/editing.h"
#include "desktop/softedit.h"
#include "desktop_fixture.h"
#include "edit_fixture.h"
#include "shell/neighbours.h"
#include "shell/pointer.h"
#include "tests/support/replay_pointer.h"

namespace {

TEST(EditingCurve, SCurveAgainstItsFormula) {
  EXPECT_FLOAT_EQ(SCurve(0.2f, 0.2f, 0.5f), 0.5f);
  EXPECT_EQ(SCurve(0.3f, 0.1f, 1.0f), 1.0f);
  EXPECT_EQ(SCurve(0.3f, 0.1f, 0.0f), 0.0f);
  EXPECT_EQ(ErrorOf([] { SCurve(0.6f, 0.5f, 0.5f); }), 25);
  EXPECT_EQ(ErrorOf([] { SCurve(0.6f, 0.5f, 1.0f); }), 0);  // the ends come first
  const double pi = 3.14159265358979323846;
  struct Case {
    double a, b, t;
  } cases[] = {{0.2, 0.2, 0.1}, {0.2, 0.2, 0.2}, {0.25, 0.4, 0.5}, {0.1, 0.3, 0.85}, {0.5, 0.5, 0.75}, {0.0, 0.4, 0.3}};
  for (const Case& k : cases) {
    const double K = 1.0 / (1.0 - (k.a + k.b) * (1.0 - 2.0 / pi));
    double want;
    if (k.t < k.a) want = K * (2 * k.a / pi) * (1 - std::cos(pi * k.t / (2 * k.a)));
    else if (k.t <= 1 - k.b) want = K * (2 * k.a / pi + k.t - k.a);
    else want = K * (2 * k.a / pi + (1 - k.a - k.b) + (2 * k.b / pi) * std::sin(pi * (k.t - (1 - k.b)) / (2 * k.b)));
    EXPECT_NEAR(SCurve(float(k.a), float(k.b), float(k.t)), want, 1e-6) << k.a << " " << k.b << " " << k.t;
  }
}

TEST(EditingRules, InsertPointCompletionForEverySyntax) {
  // Picked: source in 2, source out 6, destination in 10, destination out 20; the source clip
  // has 8 frames.
  struct Case {
    int32_t syntax, insert;
    EditingPoints want;
  } cases[] = {
      {0, 1, {0, 7, 11, 10}}, {0, 0, {0, 7, 11, 17}}, {1, 1, {2, 6, 11, 10}}, {1, 0, {2, 6, 11, 14}},
      {2, 1, {2, 6, 17, 16}}, {2, 0, {2, 6, 17, 20}}, {3, 1, {2, 12, 11, 10}}, {3, 0, {2, 12, 11, 20}},
      {4, 1, {-4, 6, 11, 10}}, {4, 0, {-4, 6, 11, 20}}, {5, 1, {0, 7, 11, 10}}, {5, 0, {0, 7, 11, 17}},
  };
  for (const Case& k : cases) {
    const EditingPoints p = EditingCompletePoints(k.syntax, {2, 6, 10, 20}, 8, k.insert);
    EXPECT_EQ(p.SourceIn, k.want.SourceIn) << k.syntax << " " << k.insert;
    EXPECT_EQ(p.SourceOut, k.want.SourceOut) << k.syntax << " " << k.insert;
    EXPECT_EQ(p.DestinationIn, k.want.DestinationIn) << k.syntax << " " << k.insert;
    EXPECT_EQ(p.DestinationOut, k.want.DestinationOut) << k.syntax << " " << k.insert;
  }
  EXPECT_EQ(InsertSyntaxRoles[0], 5);
  EXPECT_EQ(InsertSyntaxRoles[5], 15);
}

TEST(EditingRules, DissolveByCrossFadeTypeAndSyntax) {
  // Front 100 frames at F 20, back 100 frames at B 30, length 10, black of trail 2 + 10.
  struct Case {
    int32_t type, syntax;
    int32_t outFrame, inFrame, inLast, length, outBlack, inBlack;
  } cases[] = {
      {0, 1, 99, 0, 99, 31, 0, 0},   {1, 0, 29, 30, 99, 10, 0, 0}, {1, 1, 25, 26, 99, 10, 0, 0},
      {1, 2, 20, 21, 99, 10, 0, 0},  {1, 3, 29, 30, 99, 10, 0, 0}, {2, 0, 11, 20, 99, 10, 1, 0},
      {2, 1, 11, 16, 99, 10, 1, 0},  {2, 2, 11, 11, 99, 10, 1, 0}, {3, 1, 25, 0, 11, 10, 0, 1},
  };
  for (const Case& k : cases) {
    const EditingDissolvePlan p = EditingDissolvePlanFor(k.type, k.syntax, 100, 20, 100, 30, 10, 12);
    EXPECT_EQ(p.OutFrame, k.outFrame) << k.type << " " << k.syntax;
    EXPECT_EQ(p.InFrame, k.inFrame) << k.type << " " << k.syntax;
    EXPECT_EQ(p.InLast, k.inLast) << k.type << " " << k.syntax;
    EXPECT_EQ(p.Length, k.length) << k.type << " " << k.syntax;
    EXPECT_EQ(p.OutgoingIsBlack, k.outBlack) << k.type << " " << k.syntax;
    EXPECT_EQ(p.IncomingIsBlack, k.inBlack) << k.type << " " << k.syntax;
  }
  ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
  auto text = [](auto f) {
    try {
      f();
    } catch (const ErrorUnwind& e) {
      return std::to_string(e.number) + " " + e.what();
    }
    return std::string("none");
  };
  const std::string outgoing = "27 EDITING : OUTGOING CLIP TOO SHORT.", incoming = "27 EDITING : INCOMING CLIP TOO SHORT.";
  // The out frame past the outgoing clip, even by one frame; one below the length.
  EXPECT_EQ(text([] { EditingDissolvePlanFor(1, 0, 25, 16, 100, 30, 10, 12); }), outgoing);
  EXPECT_EQ(text([] { EditingDissolvePlanFor(1, 2, 100, 8, 100, 30, 10, 12); }), outgoing);
  EXPECT_EQ(text([] { EditingDissolvePlanFor(1, 0, 26, 16, 100, 30, 10, 12); }), "none");
  // The in frame before the incoming clip; too few incoming frames after it.
  EXPECT_EQ(text([] { EditingDissolvePlanFor(1, 2, 100, 20, 100, 3, 10, 12); }), incoming);
  EXPECT_EQ(text([] { EditingDissolvePlanFor(1, 0, 100, 20, 35, 30, 10, 12); }), incoming);
}

TEST(EditingRules, RepeatOrders) {
  auto order = [](int32_t mode) {
    std::string s;
    for (int32_t k = 0; k < EditingRepeatLength(mode, 2, 3); ++k) s += char('a' + EditingRepeatSource(mode, k, 2, 3, 1));
    return s;
  };
  EXPECT_EQ(order(0), "bbb");
  EXPECT_EQ(order(1), "ababab");
  EXPECT_EQ(order(2), "aaabbb");
}

TEST(EditingRules, RepeatLengthPastARecordIsRefused) {
  struct Case {
    int32_t mode, count, repeats;
    int64_t want;  // -1: error 323
  } cases[] = {
      {1, 2147483, 1000, 2147483000}, {2, 2147483, 1000, 2147483000}, {1, 2147484, 1000, -1},
      {2, 2147484, 1000, -1},         {1, INT32_MAX, 2, -1},          {0, 2147484, 1000, 1000},
  };
  for (const Case& k : cases) {
    int32_t got = 0;
    const int32_t error = ErrorOf([&] { got = EditingRepeatLength(k.mode, k.count, k.repeats); });
    if (k.want < 0) EXPECT_EQ(error, 323) << k.mode << " " << k.count << " " << k.repeats;
    else EXPECT_EQ(got, k.want) << k.mode << " " << k.count << " " << k.repeats;
  }
}

class EditingTest : public EditFixture {
 protected:
  static inline int erased = 0;
  void SetUp() override {
    EditFixture::SetUp();
    erased = 0;
    EditingInteraction.EraseAllReels = [] { ++erased; };
    DesktopFixture::resetRoles();
  }
  void TearDown() override {
    EditingInteraction = EditingHooks();
    for (int16_t r = 0; r < ReelCount; ++r)
      while (r != ReelHidden && Reel[r].ClipCount) SoftClipRemoveFromDesktop(Clip[r][Reel[r].ClipCount - 1]->SoftClip);
    EditFixture::TearDown();
  }
  static void front(int16_t reel, int16_t clip, int32_t frame) {
    FrontReel = reel, FrontClip = clip, FrontFrame = frame, FrontClipPtr = Clip[reel][clip];
  }
  // Sources A and B of 8 frames on reel 0 and a dissolve of them laid out only (dirty) on reel 1.
  static MoClip* laidOutDissolve() {
    MoVSource* a = source('A', 8);
    MoVSource* b = source('B', 8);
    softMove(a, 0, -1);
    softMove(b, 0, -1);
    MoClip* d = montageDissolve(a, 0, 6, b, 1, 7, 4, DISSOLVE_BLEND, RENDER_FRAMES, nullptr);
    softRender(d, COMPUTE_LAYOUT);
    softMove(d, 1, -1);
    return d;
  }
  static std::string reelFrames(int16_t reel, int16_t clip) {
    ClipRecord* rec = Clip[reel][clip];
    std::string s;
    for (int32_t i = 0; i < rec->Frames; ++i) s += (i ? " " : "") + name(rec->Frame[i].No);
    return s;
  }
  // Every clip of a reel by its frames, each followed by "|".
  static std::string reelOrder(int16_t reel) {
    std::string s;
    for (int16_t c = 0; c < Reel[reel].ClipCount; ++c) s += reelFrames(reel, c) + "|";
    return s;
  }
  static void clearDesktop() {
    for (int16_t r = 0; r < ReelCount; ++r)
      while (r != ReelHidden && Reel[r].ClipCount) SoftClipRemoveFromDesktop(Clip[r][Reel[r].ClipCount - 1]->SoftClip);
    DesktopFixture::resetRoles();
  }
  static std::vector<int32_t> frameCounts() {
    std::vector<int32_t> v;
    for (int32_t f = 10; f < Frames; ++f) v.push_back(map->getRef(f));
    return v;
  }
  static std::vector<int16_t> clipCounts() {
    std::vector<int16_t> v;
    for (const ReelRecord& r : Reel) v.push_back(r.ClipCount);
    return v;
  }
  struct DesktopFixture : ::DesktopFixture {
    using ::DesktopFixture::resetRoles;
  };
};

// Commit and Force Render render the clip picked on a reel, and a pick returns with its press
// still held; with a mouse a held button is a stop, so each lets the press go first and a
// laid-out dissolve is rendered whole (and committed). The replay script is read once a process,
// at the first poll: each case runs in a process of its own, handed its script in
// ZELKO_PICK_EVENTS, which holds at its first "idle" until the pick waits; its press is the
// pick's, taken in while the pick polls.
class EditingReplayedPick : public EditingTest {
 protected:
  static void SetUpTestSuite() { TakeReplayScriptFrom("ZELKO_PICK_EVENTS"); }
};

TEST_F(EditingReplayedPick, ThePickThatStartsARenderDoesNotStopIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  WriteReplayScript("ZELKO_PICK_EVENTS", ReplayClick);
  struct Case {
    const char* what;
    void (*run)();
    const char* outcome;
  } const cases[] = {
      {"force render", EditingForceRender, "\\[error 0, dissolve rendered, a montage\\]"},
      {"commit", EditingCommit, "\\[error 0, dissolve rendered, committed\\]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(
        {
          laidOutDissolve();
          ForceRenderMode = 0;
          CommitMode = 0;
          ModelNeighbours.PointerGetUserInterrupt = PointerGetUserInterrupt;
          UseReplayMouse("ZELKO_PICK_EVENTS");
          // The first pick lands on the dissolve; the next one is abandoned, which ends the loop.
          ShellNeighbours.QueueCheck = [] {
            static int picks = 0;
            if (picks++) ErrorAbort();
            SelectedReel = 1;
            SelectedClip = 0;
            SelectedFrame = 0;
            ClipSelectFlag = 0;
            PointerReProcess(0, 0);
          };
          LiveCursor cursor;
          const int32_t error = ErrorOf(c.run);
          MoClip* shown = Clip[1][0]->SoftClip;
          const bool montage = objIsA(shown, MB_CLASS_MONTAGE);
          std::fprintf(stderr, "[error %d, dissolve %s, %s]\n", int(error),
                       shown->GetZelkoClipDirtiness() == CLIP_CLEAN ? "rendered" : "left dirty",
                       montage ? "a montage" : "committed");
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), c.outcome);
  }
}

// Force Render's mark goes however it ends: an error raised by a render (a full store), in the
// pick's wait, or an abort of the pick reaches the main loop with the renderers that test the
// mark behaving as outside Force Render again.
TEST_F(EditingTest, AnErrorEndsForceRenderAndItsMark) {
  static int budget;         // transition frames before the store is full; -1 never
  static int32_t waitError;  // raised in the pick's wait (0 an abort); -1 picks clip 0 of reel 1
  ModelNeighbours.DissolveRenderFrame = [](DissolveTypes, ClipFrame*, ClipFrame*, float, float, ClipFrame* result) {
    if (budget >= 0 && budget-- == 0) Error(113);
    result->No = map->allocFreeFrame();
  };
  ShellNeighbours.QueueCheck = [] {
    if (waitError >= 0) {
      if (waitError) Error(waitError);
      ErrorAbort();
    }
    SelectedReel = 1, SelectedClip = 0, SelectedFrame = 0;
    ClipSelectFlag = 0;
    PointerReProcess(0, 0);
  };
  struct Case {
    const char* what;
    int budget;
    int32_t waitError;
    int32_t error;  // what reaches the main loop
  } const cases[] = {
      {"store full while the dissolve renders", 1, -1, 113},
      {"an error in the pick's wait", -1, 356, 356},
      {"the pick abandoned by an abort", -1, 0, 0},
  };
  LiveCursor cursor;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    laidOutDissolve();
    ForceRenderMode = 0;
    budget = c.budget, waitError = c.waitError;
    EXPECT_EQ(ErrorOf(EditingForceRender), c.error);
    EXPECT_EQ(ForceRenderEnabled, 0);
    budget = -1, waitError = -1;
    clearDesktop();
  }
  ShellNeighbours.QueueCheck = nullptr;
  ForceRenderEnabled = 0;
}

TEST_F(EditingTest, CutOnTheLastAndSecondLastFrame) {
  MoVSource* a = source('A', 5);
  a->ref();
  softMove(a, 0, -1);
  front(0, 0, 4);
  ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
  EXPECT_EQ(ErrorOf(EditingDoCut), 27);
  EXPECT_STREQ(ERROR_Buffer, "EDITING : CAN'T CUT");
  Clip[0][0]->Lock = 1;
  front(0, 0, 3);
  EXPECT_EQ(ErrorOf(EditingDoCut), 30);
  Clip[0][0]->Lock = 0;
  EXPECT_EQ(ErrorOf(EditingDoCut), 0);
  ASSERT_EQ(Reel[0].ClipCount, 2);
  EXPECT_EQ(reelFrames(0, 0), "A0 A1 A2 A3");
  EXPECT_EQ(reelFrames(0, 1), "A4");
  expectCountsMatchHolders();
  a->unref();
}

TEST_F(EditingTest, InsertAndReplaceThroughTheModel) {
  MoVSource* a = source('A', 10);
  MoVSource* b = source('B', 10);
  a->ref(), b->ref();
  for (int32_t replace : {0, 1}) {
    softMove(b, 0, -1);
    InsertReplace = replace;
    EditingDoInsertReplace(1, a->getClipStructPtr(nullptr, nullptr), Clip[0][0], 0, 0, {2, 4, 5, 0});
    ASSERT_EQ(Reel[0].ClipCount, 1) << replace;
    EXPECT_EQ(reelFrames(0, 0), replace ? "B0 B1 B2 B3 B4 B5 A2 A3 A4 B8 B9" : "B0 B1 B2 B3 B4 B5 A2 A3 A4 B6 B7 B8 B9");
    SoftClipRemoveFromDesktop(Clip[0][0]->SoftClip);
  }
  expectCountsMatchHolders();
  a->unref(), b->unref();
}

TEST_F(EditingTest, RepeatEntriesEachHoldAReference) {
  MoVSource* s = source('X', 2);
  s->ref();
  softMove(s, 0, -1);
  RepeatNumeric.Value = 3;
  const char* const want[] = {"X1 X1 X1", "X0 X1 X0 X1 X0 X1", "X0 X0 X0 X1 X1 X1"};
  for (int32_t mode : {0, 1, 2}) {
    front(0, 0, 1);
    DestinationReel = 1, DestinationClip = -1;
    RepeatMode = mode;
    EditingDoRepeat();
    EXPECT_EQ(reelFrames(1, int16_t(Reel[1].ClipCount - 1)), want[mode]) << mode;
  }
  expectCountsMatchHolders();
  RepeatMode = 0, RepeatNumeric.Value = 25;
  s->unref();
}

TEST_F(EditingTest, DeleteModeTitleFourErasesAllReelsAndComesBack) {
  DeleteMode = 1;
  EditingDeleteModeChanged();
  EXPECT_EQ(DeleteModePrevious, 1);
  DeleteMode = 4;
  EditingDeleteModeChanged();
  EXPECT_EQ(erased, 1);
  EXPECT_EQ(DeleteMode, 1);
  EXPECT_EQ(DeleteModePrevious, 1);
  // Deleting a frame of a clip of one frame deletes the clip.
  MoVSource* s = source('Y', 1);
  s->ref();
  softMove(s, 0, -1);
  front(0, 0, 0);
  EditingDoDelete();
  EXPECT_EQ(Reel[0].ClipCount, 0);
  // A middle frame of a longer clip leaves the others in its place.
  MoVSource* t = source('Z', 4);
  t->ref();
  softMove(t, 0, -1);
  front(0, 0, 2);
  EditingDoDelete();
  ASSERT_EQ(Reel[0].ClipCount, 1);
  EXPECT_EQ(reelFrames(0, 0), "Z0 Z1 Z3");
  expectCountsMatchHolders();
  DeleteMode = DeleteModePrevious = 2;
  s->unref(), t->unref();
}

TEST_F(EditingTest, DissolveCreatePlacesTheMontage) {
  MoVSource* a = source('A', 10);
  MoVSource* b = source('B', 10);
  a->ref(), b->ref();
  DissolveDestinationClip = -1;
  DissolveParamsStruct r{a, 0, 7, b, 2, 9, 3, DISSOLVE_BLEND, RENDER_FRAMES, 0, 1, nullptr, 0};
  MoClip* m = EditingDissolveCreate(&r);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(Reel[1].ClipCount, 1);
  EXPECT_EQ(Clip[1][0]->SoftClip, m);
  EXPECT_EQ(reelFrames(1, 0), "A0 A1 A2 A3 A4 T T T B5 B6 B7 B8 B9");
  a->unref(), b->unref();
}

// A length the clips have no room for (the curve editor's Done hands back a length the plan
// never saw) is refused with the plan's error and places nothing; the longest that fits is made.
TEST_F(EditingTest, DissolveCreateRefusesALengthTheClipsHaveNoRoomFor) {
  ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
  MoVSource* a = source('A', 10);
  MoVSource* b = source('B', 10);
  a->ref(), b->ref();
  DissolveDestinationClip = -1;
  struct Case {
    int32_t outFrame, inFrame, length;
    const char* want;
  } cases[] = {
      {7, 2, 8, "27 EDITING : OUTGOING CLIP TOO SHORT."},
      {7, 4, 6, "27 EDITING : INCOMING CLIP TOO SHORT."},
      {7, 2, 7, "made"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.length);
    const int16_t before = Reel[1].ClipCount;
    DissolveParamsStruct r{a, 0, k.outFrame, b, k.inFrame, 9, k.length, DISSOLVE_BLEND, RENDER_FRAMES, 0, 1, nullptr, 0};
    std::string got = "made";
    try {
      EditingDissolveCreate(&r);
    } catch (const ErrorUnwind& e) {
      got = std::to_string(e.number) + " " + e.what();
    }
    EXPECT_EQ(got, k.want);
    EXPECT_EQ(Reel[1].ClipCount, before + (got == "made" ? 1 : 0));
  }
  a->unref(), b->unref();
}

// The dissolve editor opened from the menu on A and B of ten frames (reel 0), then left: the
// request keeps the clips it names while the editor is open, however they leave the desktop,
// and a black source it made goes when it ends unmade. `kept` counts the clips the hidden reel
// holds afterwards: inputs of the dissolve made, or the black of a request still open.
TEST_F(EditingTest, TheDissolveEditorsRequestHoldsItsClipsUntilItEnds) {
  ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
  label[FrameBlackSecond] = "k";
  static int32_t type = 1, editCurve = 1;
  static NumericRecord quick = {{3}, {1}, {10000}, 1.0f}, trail = {{1}, {1}, {10000}, 1.0f};
  EditingNeighbourHooks& e = EditingNeighbours;
  e.CrossFadeType = &type, e.QuickDissolveRateNumeric = &quick, e.CrossFadeTrail = &trail;
  e.DissolveEditCurve = &editCurve;
  // What the editor's Done and Cancel call.
  auto done = [] { SoftEditTrxCurveSave(); };
  auto cancel = [] { EditingDissolveRequestEnd(); };
  // A background load into the outgoing clip ends with nothing: the empty clip goes.
  auto outgoingLoadsNothing = [] {
    ClipRecord* rec = Clip[0][0];
    for (int32_t i = 0; i < rec->Frames; ++i) map->decRef(rec->Frame[i].No);
    rec->Frames = 0;
    ReelRemoveEmptyClips();
  };
  struct Case {
    const char* what;
    int32_t type, mode;
    std::function<void()> meanwhile, end;
    const char* raised;  // the error the end raises, if any
    const char* reel1;   // the dissolve placed
    int16_t kept;
  } cases[] = {
      {"from black, cancelled", 2, 0, nullptr, cancel, "", "", 0},
      {"to black, opened again", 3, 0, nullptr, [] { EditingDissolve(); }, "", "", 1},
      {"to black, Done with a length past the black", 3, 0, nullptr,
       [] { DissolveParams.Length = 6, SoftEditTrxCurveSave(); }, "27 EDITING : INCOMING CLIP TOO SHORT.", "", 0},
      {"from black, Done", 2, 0, nullptr, done, "", "k T T T A8 A9|", 1},
      {"the outgoing clip's load ends with nothing, Done", 1, 0, outgoingLoadsNothing, done,
       "27 EDITING : OUTGOING CLIP TOO SHORT.", "", 0},
      {"the incoming clip deleted, Done taking the inputs off", 1, 1, [] { ClipDelete(0, 1); }, done, "",
       "A0 A1 A2 A3 A4 T T T B5 B6 B7 B8 B9|", 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    type = k.type;
    softMove(source('A', 10), 0, -1);
    softMove(source('B', 10), 0, -1);
    front(0, 0, 5);
    BackReel = 0, BackClip = 1, BackFrame = 2, BackClipPtr = Clip[0][1];
    DestinationReel = 1, DestinationClip = -1, DissolveDestinationClip = -1;
    const int16_t hidden = Reel[ReelHidden].ClipCount;
    EditingDissolve();
    if (k.meanwhile) k.meanwhile();
    DissolveMode = k.mode;
    std::string got;
    try {
      k.end();
    } catch (const ErrorUnwind& error) {
      got = std::to_string(error.number) + " " + error.what();
    }
    EXPECT_EQ(got, k.raised);
    EXPECT_EQ(reelOrder(1), k.reel1);
    EXPECT_EQ(Reel[ReelHidden].ClipCount - hidden, k.kept);
    EditingDissolveRequestEnd();
    DissolveMode = 0;
    clearDesktop();
  }
  EditingNeighbours = EditingNeighbourHooks{};
  expectNothingReferenced();
}

// A transfer still reading or writing a clip's record: every edit that would take the clip
// off the desktop refuses before it builds anything.
TEST_F(EditingTest, EditsThatTakeABusyClipOffTheDesktopAreRefused) {
  EditingInteraction.Confirm = [] { return int32_t(1); };
  auto matte = [](int16_t reel, int16_t clip, int32_t frame) {
    MatteReel = reel, MatteClip = clip, MatteFrame = frame, MatteClipPtr = Clip[reel][clip];
  };
  auto back = [](int16_t reel, int16_t clip, int32_t frame) {
    BackReel = reel, BackClip = clip, BackFrame = frame, BackClipPtr = Clip[reel][clip];
  };
  auto toReel2 = [] { DestinationReel = 2, DestinationClip = -1; };
  auto dissolve = [] {
    DissolveMode = 1;
    DissolveDestinationClip = -1;
    DissolveParamsStruct r{Clip[0][0]->SoftClip, 0, 3, Clip[0][1]->SoftClip, 1, 4, 2, DISSOLVE_BLEND,
                           RENDER_FRAMES, 0, 2, nullptr, 0};
    EditingDissolveCreate(&r);
  };
  // Reel 0 holds A and B of five frames, reel 1 a splice of them; `busy` is reel and clip.
  struct Case {
    const char* what;
    int16_t busyReel, busyClip;
    std::function<void()> act;
  } cases[] = {
      {"cut", 0, 0, [&] { front(0, 0, 1), EditingDoCut(); }},
      {"move frame 0", 0, 0, [&] { MoveMode = 1, front(0, 0, 0), toReel2(), EditingDoMove(); }},
      {"move the last frame", 0, 0, [&] { MoveMode = 1, front(0, 0, 4), toReel2(), EditingDoMove(); }},
      {"move a middle frame", 0, 0, [&] { MoveMode = 1, front(0, 0, 2), toReel2(), EditingDoMove(); }},
      {"swap shot over the matte", 0, 0, [&] { front(0, 1, 0), matte(0, 0, 0), EditingDoSwapShot(); }},
      {"insert into the destination", 0, 0,
       [] { EditingDoInsertReplace(1, Clip[0][1], Clip[0][0], 0, 0, {0, 1, 2, 0}); }},
      {"insert the whole source", 0, 0, [] { EditingDoInsertReplace(0, Clip[0][0], Clip[0][1], 0, 1, {0, 0, 2, 0}); }},
      {"splice taking the front off", 0, 0,
       [&] { SpliceMode = 1, front(0, 0, 1), back(0, 1, 2), toReel2(), EditingDoSplice(); }},
      {"splice taking the back off", 0, 1,
       [&] { SpliceMode = 1, front(0, 0, 1), back(0, 1, 2), toReel2(), EditingDoSplice(); }},
      {"dissolve taking the outgoing clip off", 0, 0, dissolve},
      {"dissolve taking the incoming clip off", 0, 1, dissolve},
      {"commit the clip", 1, 0, [&] { CommitMode = 0, front(1, 0, 0), EditingDoCommit(); }},
      {"commit the reel", 1, 0, [&] { CommitMode = 1, front(1, 0, 0), EditingDoCommit(); }},
      {"commit the desktop", 1, 0, [&] { CommitMode = 2, front(0, 0, 0), EditingDoCommit(); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    MoVSource* a = source('A', 5);
    MoVSource* b = source('B', 5);
    softMove(a, 0, -1);
    softMove(b, 0, -1);
    MoClip* splice = montageSplice(a, 0, 1, b, 2, 4);
    softRender(splice, COMPUTE_LAYOUT);
    softMove(splice, 1, -1);
    ClipStruct* busy = Clip[k.busyReel][k.busyClip];
    ReelClipSetBusy(busy, true);
    const std::vector<int32_t> frames = frameCounts();
    const std::vector<int16_t> clips = clipCounts();
    EXPECT_EQ(ErrorOf(k.act), 33);
    EXPECT_EQ(Clip[k.busyReel][k.busyClip], busy);
    EXPECT_EQ(clipCounts(), clips);
    EXPECT_EQ(frameCounts(), frames);
    ReelClipSetBusy(busy, false);
    MoveMode = 2, SpliceMode = 0, DissolveMode = 0, CommitMode = 0;
    clearDesktop();
  }
  expectNothingReferenced();
}

// The pen pressed while a commit renders a dissolve (reel 1: splice, dissolve, splice, all
// laid out only): the commit stops there with error 5. The dissolve stays a dirty montage that
// a later render completes; the clips before it stay committed, the clips after are left.
TEST_F(EditingTest, ACommitInterruptedWhileItRendersLeavesTheEditOnTheDesktop) {
  EditingInteraction.Confirm = [] { return int32_t(1); };
  struct Case {
    int32_t mode;
    bool firstCommitted;
  } cases[] = {{0, false}, {1, true}, {2, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE("commit mode " + std::to_string(k.mode));
    MoVSource* a = source('A', 8);
    MoVSource* b = source('B', 8);
    softMove(a, 0, -1);
    softMove(b, 0, -1);
    for (MoClip* c : {montageSplice(a, 0, 1, b, 2, 4), montageDissolve(a, 0, 6, b, 1, 7, 4, DISSOLVE_BLEND, RENDER_FRAMES, nullptr),
                      montageSplice(b, 0, 1, a, 2, 4)}) {
      softRender(c, COMPUTE_LAYOUT);
      softMove(c, 1, -1);
    }
    MoClip* dissolve = Clip[1][1]->SoftClip;
    MoClip* last = Clip[1][2]->SoftClip;
    interruptAfter = 1;
    CommitMode = k.mode;
    front(1, k.mode == 0 ? 1 : 0, 0);
    EXPECT_EQ(ErrorOf(EditingDoCommit), 5);
    interruptAfter = -1;
    ASSERT_EQ(Reel[1].ClipCount, 3);
    EXPECT_EQ(objIsA(Clip[1][0]->SoftClip, MB_CLASS_MONTAGE), !k.firstCommitted);
    ASSERT_EQ(Clip[1][1]->SoftClip, dissolve) << "the dissolve was committed";
    EXPECT_EQ(dissolve->GetZelkoClipDirtiness(), CLIP_DIRTY);
    EXPECT_EQ(Clip[1][2]->SoftClip, last);
    EXPECT_EQ(frames(dissolve), "A0 A1 A2 T T T T B5 B6 B7");
    CommitMode = 0;
    clearDesktop();
  }
  expectNothingReferenced();
}

// A store that runs out while a new result renders (error 113 after `budget` frames): the
// result goes with the error and holds none of its sources' frames.
TEST_F(EditingTest, AFullStoreWhileAResultRendersLeavesNothingHeld) {
  static int budget;
  ModelNeighbours.DissolveRenderFrame = [](DissolveTypes, ClipFrame*, ClipFrame*, float, float, ClipFrame* result) {
    if (budget-- <= 0) Error(113);
    result->No = map->allocFreeFrame();
  };
  GlobalComputeMode = 1;
  DissolveDestinationClip = -1;
  DissolveMode = 0;
  // A dissolve of length 3 between A and B on reel 0.
  auto dissolve = [] {
    DissolveParamsStruct r{Clip[0][0]->SoftClip, 0, 6, Clip[0][1]->SoftClip, 1, 7, 3, DISSOLVE_BLEND,
                           RENDER_FRAMES, 0, 1, nullptr, 0};
    return EditingDissolveCreate(&r);
  };
  for (int k : {0, 1, 2}) {
    for (bool swap : {false, true}) {
      SCOPED_TRACE(std::to_string(k) + (swap ? " swap shot" : " dissolve"));
      softMove(source('A', 8), 0, -1);
      softMove(source('B', 8), 0, -1);
      if (swap) {
        // C swapped over the first shot of a dissolve: the dissolve renders again.
        budget = 3;
        ASSERT_NE(dissolve(), nullptr);
        softMove(source('C', 8), 0, -1);
        front(0, 2, 0);
        MatteReel = 1, MatteClip = 0, MatteFrame = 0, MatteClipPtr = Clip[1][0];
      }
      const std::vector<int16_t> clips = clipCounts();
      budget = k;
      EXPECT_EQ(ErrorOf([&] { swap ? EditingDoSwapShot() : void(dissolve()); }), 113);
      EXPECT_EQ(clipCounts(), clips);
      clearDesktop();
      expectNothingReferenced();
    }
  }
}

// The edits show the busy glyph 0 while they work (the desktop is saved under it) and hand back
// the normal glyph 1.
TEST_F(EditingTest, TheBusyGlyphShowsWhileAnEditRunsAndTheNormalOneAfter) {
  static std::vector<int16_t> savedUnder;  // the glyph shown at each desktop save
  ShellNeighbours.clipMgtSaveDesktop = [] { savedUnder.push_back(CursorCurrent); };
  static NumericRecord rate;
  rate.Value = 3;
  EditingNeighbours.QuickDissolveRateNumeric = &rate;
  DissolveDestinationClip = -1;
  struct Case {
    const char* what;
    void (*run)();
  } cases[] = {
      {"insert",
       [] {
         MoVSource* a = source('A', 10);
         softMove(source('B', 10), 0, -1);
         EditingDoInsertReplace(1, a->getClipStructPtr(nullptr, nullptr), Clip[0][0], 0, 0, {2, 4, 5, 0});
       }},
      {"dissolve",
       [] {
         softMove(source('A', 10), 0, -1);
         softMove(source('B', 10), 0, -1);
         front(0, 0, 5);
         BackReel = 0, BackClip = 1, BackFrame = 2, BackClipPtr = Clip[0][1];
         EditingDissolve();
       }},
      {"swap shot",
       [] {
         DissolveParamsStruct r{source('A', 10), 0, 7, source('B', 10), 2, 9, 3, DISSOLVE_BLEND, RENDER_FRAMES, 0, 1,
                                nullptr, 0};
         ASSERT_NE(EditingDissolveCreate(&r), nullptr);
         softMove(source('C', 10), 0, -1);
         front(0, 0, 0);
         MatteReel = 1, MatteClip = 0, MatteFrame = 0, MatteClipPtr = Clip[1][0];
         EditingDoSwapShot();
       }},
  };
  LiveCursor cursor;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    LiveCursor::reset();
    savedUnder.clear();
    k.run();
    EXPECT_EQ(savedUnder, std::vector<int16_t>{0});
    EXPECT_EQ(CursorCurrent, 1) << "the normal glyph after";
    EXPECT_EQ(CursorPrevious, 0) << "the busy glyph until then";
    clearDesktop();
  }
  ShellNeighbours.clipMgtSaveDesktop = nullptr;
  EditingNeighbours.QuickDissolveRateNumeric = nullptr;
}

// With Alt the Front role can be on the holding or soft-edit reel, whose clips hold no desktop
// reference: moving that reel is refused. Between desktop reels every clip keeps its count.
TEST_F(EditingTest, MoveReelTakesDesktopReelsOnlyAndKeepsReferences) {
  ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
  MoVSource* a = source('A', 4);
  MoVSource* b = source('B', 4);
  softMove(a, 0, -1);
  softMove(b, 0, -1);
  MoClip* splice = montageSplice(a, 0, 1, b, 2, 3);  // Splice, taking its sources off
  softRender(splice, COMPUTE_LAYOUT);
  softMove(splice, 1, -1);
  SoftClipRemoveFromDesktop(a);
  SoftClipRemoveFromDesktop(b);
  MoVSource* working = source('W', 1);
  softMove(working, ReelHiddenSecond, -1);
  MoveMode = 3;
  for (int16_t from : {ReelHidden, ReelHiddenSecond}) {
    SCOPED_TRACE(from);
    short r = -1, p = -1;
    softGetCoordinates(from == ReelHidden ? static_cast<MoClip*>(a) : working, &r, &p);
    front(r, p, 0);
    DestinationReel = 2, DestinationClip = -1;
    const int refs = objNRefs(a), held = Reel[from].ClipCount;
    EXPECT_EQ(ErrorOf(EditingDoMove), 27);
    EXPECT_STREQ(ERROR_Buffer, "EDITING : CAN'T MOVE THIS REEL");
    EXPECT_EQ(Reel[2].ClipCount, 0);
    EXPECT_EQ(Reel[from].ClipCount, held);
    EXPECT_EQ(objNRefs(a), refs);
  }
  SoftClipRemoveFromDesktop(working);

  struct Case {
    int16_t after;
    const char* want;
  } cases[] = {{0, "A0 A1 B2 B3|X0|Y0|Z0|"}, {1, "A0 A1 B2 B3|Z0|X0|Y0|"}, {-1, "A0 A1 B2 B3|Z0|X0|Y0|"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.after);
    MoVSource* x = source('X', 1);
    MoVSource* y = source('Y', 1);
    MoVSource* z = source('Z', 1);
    softMove(x, 0, -1);
    softMove(y, 0, -1);
    softMove(z, 1, -1);
    std::vector<std::pair<MoClip*, int>> refs;
    for (MoClip* c : {static_cast<MoClip*>(a), static_cast<MoClip*>(b), splice, static_cast<MoClip*>(x),
                      static_cast<MoClip*>(y), static_cast<MoClip*>(z)})
      refs.push_back({c, objNRefs(c)});
    front(0, 0, 0);
    DestinationReel = 1, DestinationClip = k.after;
    EditingDoMove();
    EXPECT_EQ(Reel[0].ClipCount, 0);
    EXPECT_EQ(reelOrder(1), k.want);
    for (auto [c, n] : refs) EXPECT_EQ(objNRefs(c), n) << softGetName(c, 0);
    for (MoClip* c : {static_cast<MoClip*>(x), static_cast<MoClip*>(y), static_cast<MoClip*>(z)})
      SoftClipRemoveFromDesktop(c);
  }
  MoveMode = 2;
  clearDesktop();
  expectNothingReferenced();
}

// Copy and Move of audio from the Front clip to the Back clip. Back picked on the Front clip
// itself is refused at once: the clip keeps its track and no further pick is asked for.
// Otherwise the loop asks for the next Front clip (the third pick, which ends it).
TEST_F(EditingTest, AudioGoesToTheBackClipAndNeverLeavesItsOwnClip) {
  static std::vector<std::pair<int16_t, int32_t>> picks;  // clip on reel 0, frame
  static size_t asked = 0;
  ShellNeighbours.QueueCheck = [] {
    if (asked < picks.size()) SelectedReel = 0, SelectedClip = picks[asked].first, SelectedFrame = picks[asked].second;
    else SelectedClip = -1;
    ++asked;
    ClipSelectFlag = 0;
    PointerReProcess(0, 0);
  };
  struct Case {
    const char* what;
    int32_t* mode;
    void (*action)();
    int16_t back;  // the clip picked as Back, -1: the roles are set and the move done directly
    bool frontKeeps, backGets;
    size_t picksAsked;
  } cases[] = {
      {"move onto its own clip", &MoveMode, EditingMove, 0, true, false, 2},
      {"copy onto its own clip", &CopyMode, EditingCopy, 0, true, false, 2},
      {"move onto its own clip, roles already picked", &MoveMode, EditingDoMove, -1, true, false, 0},
      {"move onto another clip", &MoveMode, EditingMove, 1, false, true, 3},
      {"copy onto another clip", &CopyMode, EditingCopy, 1, true, true, 3},
  };
  LiveCursor cursor;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    MoVSource* a = source('A', 5);
    MoVSource* b = source('B', 5);
    softMove(a, 0, -1);
    softMove(b, 0, -1);
    AudioParams p;
    resetAudioParams(&p);
    p.width = 2;
    MoClip* track = SoftARecordCreate(&p, "take");
    std::vector<int16_t> samples(size_t(frameBytes), 7);
    ASSERT_EQ(SoftAudioWrite(track, samples.data(), 8), 16);
    setSoftAudioClip(a, track, "take", 3, 30);
    picks = {{0, 0}, {k.back, 2}};
    asked = 0;
    if (k.back < 0) {
      front(0, 0, 0);
      BackReel = 0, BackClip = 0, BackFrame = 2, BackClipPtr = Clip[0][0];
    }
    *k.mode = 0;
    k.action();
    EXPECT_EQ(asked, k.picksAsked);
    EXPECT_EQ(getSoftAudioClip(a), k.frontKeeps ? track : nullptr);
    EXPECT_EQ(getSoftAudioClip(b), k.backGets ? track : nullptr);
    if (k.frontKeeps) {
      EXPECT_EQ(getSoftAudioSlip(a), 3);
    }
    if (k.backGets) {
      EXPECT_EQ(getSoftAudioSlip(b), 3);
    }
    EXPECT_EQ(CursorCurrent, 1) << "the normal glyph after";
    clearDesktop();
  }
  ShellNeighbours.QueueCheck = nullptr;
  MoveMode = 2, CopyMode = 2;
  expectNothingReferenced();
}

// Copies and moved frames go after the clip picked, whatever record a copy made on the
// holding reel first, and a reel copied onto itself copies each of its clips once.
TEST_F(EditingTest, CopiesAndMovedFramesGoWhereTheyArePicked) {
  // Clips on the holding reel, as a session has: its indices are not the desktop's.
  std::vector<MoVSource*> held;
  for (int i = 0; i < 3; ++i) held.push_back(source('H', 1)), held.back()->ref();
  struct Case {
    const char* what;
    int32_t* mode;
    int32_t value;
    void (*act)();
    int16_t frontClip;
    int32_t frontFrame;
    int16_t toReel, after;
    const char *reel0, *reel1;
  } cases[] = {
      {"copy Y after X", &CopyMode, 2, EditingDoCopy, 1, 0, 0, 0, "X0|Y0 Y1 Y2|Y0 Y1 Y2|Z0|", "P0|"},
      {"copy Y after Z", &CopyMode, 2, EditingDoCopy, 1, 0, 0, 2, "X0|Y0 Y1 Y2|Z0|Y0 Y1 Y2|", "P0|"},
      {"copy Y to another reel", &CopyMode, 2, EditingDoCopy, 1, 0, 1, 0, "X0|Y0 Y1 Y2|Z0|", "P0|Y0 Y1 Y2|"},
      {"copy the reel after its first", &CopyMode, 3, EditingDoCopy, 0, 0, 0, 0,
       "X0|X0|Y0 Y1 Y2|Z0|Y0 Y1 Y2|Z0|", "P0|"},
      {"copy the reel after its middle", &CopyMode, 3, EditingDoCopy, 0, 0, 0, 1,
       "X0|Y0 Y1 Y2|X0|Y0 Y1 Y2|Z0|Z0|", "P0|"},
      {"copy the reel after its last", &CopyMode, 3, EditingDoCopy, 0, 0, 0, 2,
       "X0|Y0 Y1 Y2|Z0|X0|Y0 Y1 Y2|Z0|", "P0|"},
      {"copy the reel to another", &CopyMode, 3, EditingDoCopy, 0, 0, 1, 0, "X0|Y0 Y1 Y2|Z0|",
       "P0|X0|Y0 Y1 Y2|Z0|"},
      {"move a middle frame after X", &MoveMode, 1, EditingDoMove, 1, 1, 0, 0, "X0|Y1|Y0 Y2|Z0|", "P0|"},
      {"move frame 0 after Z", &MoveMode, 1, EditingDoMove, 1, 0, 0, 2, "X0|Y1 Y2|Z0|Y0|", "P0|"},
      {"move the last frame to another reel", &MoveMode, 1, EditingDoMove, 1, 2, 1, 0, "X0|Y0 Y1|Z0|", "P0|Y2|"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    softMove(source('X', 1), 0, -1);
    softMove(source('Y', 3), 0, -1);
    softMove(source('Z', 1), 0, -1);
    softMove(source('P', 1), 1, -1);
    const int32_t kept = *k.mode;
    *k.mode = k.value;
    front(0, k.frontClip, k.frontFrame);
    DestinationReel = k.toReel, DestinationClip = k.after;
    k.act();
    *k.mode = kept;
    EXPECT_EQ(reelOrder(0), k.reel0);
    EXPECT_EQ(reelOrder(1), k.reel1);
    expectCountsMatchHolders();
    clearDesktop();
  }
  for (MoVSource* h : held) h->unref();
  expectNothingReferenced();
}

// A reversed timewarp (A9 ... A0) has a negative length but ten frames: every edit of it
// works on those ten. B is on reel 1.
TEST_F(EditingTest, EditsOfAReversedTimewarpTakeAllItsFrames) {
  ModelNeighbours.TimewarpDoProcess = [](ClipRecord* in, ClipRecord* out, long, float, RenderingModes, ChannelStruct*,
                                         long) {
    for (int32_t i = 0; i < out->Frames; ++i) {
      out->Frame[i].No = in->Frame[in->Frames - 1 - i].No;
      map->incRef(out->Frame[i].No);
    }
    return 1;
  };
  auto matte = [](int16_t reel, int16_t clip) {
    MatteReel = reel, MatteClip = clip, MatteFrame = 0, MatteClipPtr = Clip[reel][clip];
  };
  struct Case {
    const char* what;
    std::function<void(MoClip* warp, MoClip* b)> act;
    const char *reel0, *reel1;
  } cases[] = {
      {"delete frame 0", [](MoClip*, MoClip*) { DeleteMode = 1, front(0, 0, 0), EditingDoDelete(); },
       "A8 A7 A6 A5 A4 A3 A2 A1 A0|", "B0 B1 B2 B3 B4 B5 B6 B7 B8 B9|"},
      {"delete frame 5", [](MoClip*, MoClip*) { DeleteMode = 1, front(0, 0, 5), EditingDoDelete(); },
       "A9 A8 A7 A6 A5 A3 A2 A1 A0|", "B0 B1 B2 B3 B4 B5 B6 B7 B8 B9|"},
      {"delete the last frame", [](MoClip*, MoClip*) { DeleteMode = 1, front(0, 0, 9), EditingDoDelete(); },
       "A9 A8 A7 A6 A5 A4 A3 A2 A1|", "B0 B1 B2 B3 B4 B5 B6 B7 B8 B9|"},
      {"move frame 5 to reel 1",
       [](MoClip*, MoClip*) {
         MoveMode = 1, front(0, 0, 5), DestinationReel = 1, DestinationClip = 0;
         EditingDoMove();
       },
       "A9 A8 A7 A6 A5 A3 A2 A1 A0|", "B0 B1 B2 B3 B4 B5 B6 B7 B8 B9|A4|"},
      {"cut after frame 3", [](MoClip*, MoClip*) { front(0, 0, 3), EditingDoCut(); },
       "A9 A8 A7 A6|A5 A4 A3 A2 A1 A0|", "B0 B1 B2 B3 B4 B5 B6 B7 B8 B9|"},
      {"dissolve from it",
       [](MoClip* warp, MoClip* b) {
         DissolveDestinationClip = 0;
         DissolveParamsStruct r{warp, 0, 7, b, 2, 9, 3, DISSOLVE_BLEND, RENDER_FRAMES, 0, 1, nullptr, 0};
         EditingDissolveCreate(&r);
       },
       "A9 A8 A7 A6 A5 A4 A3 A2 A1 A0|", "B0 B1 B2 B3 B4 B5 B6 B7 B8 B9|A9 A8 A7 A6 A5 T T T B5 B6 B7 B8 B9|"},
      {"swap a shot onto it", [&](MoClip*, MoClip*) { matte(0, 0), front(1, 0, 0), EditingDoSwapShot(); },
       "B0 B1 B2 B3 B4 B5 B6 B7 B8 B9|", "B0 B1 B2 B3 B4 B5 B6 B7 B8 B9|"},
      {"swap it onto a clip", [&](MoClip*, MoClip*) { matte(1, 0), front(0, 0, 0), EditingDoSwapShot(); },
       "A9 A8 A7 A6 A5 A4 A3 A2 A1 A0|", "A9 A8 A7 A6 A5 A4 A3 A2 A1 A0|"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    MoClip* warp = timewarpCreate(source('A', 10), 0.0f, RENDER_FRAMES, -10, nullptr, 0);
    softRender(warp, COMPUTE_MISSING);
    softMove(warp, 0, -1);
    MoVSource* b = source('B', 10);
    softMove(b, 1, -1);
    ASSERT_EQ(softGetLength(warp), -10);
    ASSERT_EQ(reelOrder(0), "A9 A8 A7 A6 A5 A4 A3 A2 A1 A0|");
    k.act(warp, b);
    DeleteMode = 2, MoveMode = 2;
    EXPECT_EQ(reelOrder(0), k.reel0);
    EXPECT_EQ(reelOrder(1), k.reel1);
    std::vector<MoMontage*> montages;
    for (int16_t r : {0, 1})
      for (int16_t c = 0; c < Reel[r].ClipCount; ++c)
        if (auto* m = dynamic_cast<MoMontage*>(Clip[r][c]->SoftClip)) montages.push_back(m);
    expectCountsMatchAllHolders(montages);
    clearDesktop();
  }
  expectNothingReferenced();
}

// A repeat past what a record holds is refused before any clip is made.
TEST_F(EditingTest, ARepeatPastARecordChangesNothing) {
  ClipStruct* big = ReelDoAllocateClip(0, 2147484, -1);  // entries of the black frame
  ASSERT_NE(big, nullptr);
  RepeatNumeric.Value = 1000;
  const std::vector<int16_t> clips = clipCounts();
  for (int32_t mode : {1, 2}) {
    RepeatMode = mode;
    front(0, 0, 0);
    DestinationReel = 1, DestinationClip = -1;
    EXPECT_EQ(ErrorOf(EditingDoRepeat), 323) << mode;
    EXPECT_EQ(clipCounts(), clips) << mode;
  }
  RepeatMode = 0, RepeatNumeric.Value = 25;
  big->Frames = 0;
  ClipDoDelete(0, 0);
}

}  // namespace
