// The timewarp module's length modes and the clips it makes: constant speed from a
// percentage, and the animated curve forced from the current frame on.
#include <cmath>
#include <cstring>

#include "base/neighbours.h"
#include "model/clip.h"
#include "model/edit.h"
#include "model/mo_edit.h"
#include "desktop/editing.h"
#include "desktop/softedit.h"
#include "desktop/play.h"
#include "model/libclip.h"
#include "model/timecode.h"
#include "shell/menu_dispatch.h"
#include "shell/viewer.h"
#include "tests/effects/timewarp_fixture.h"

namespace {

class TimewarpModule : public TimewarpEngine {
 protected:
  void TearDown() override {
    TimewarpLengthMode = 1;
    TimewarpPercentNumeric.Value = 100;
    TimewarpTimeNumeric.FloatValue = 1.0f;
    TimewarpFrameNumeric.Value = 1;
    FrontClipPtr = nullptr;
    TimewarpEngine::TearDown();
  }
  // The process of `rec` at 100 % with a mix of 2 onto reel 2: its error.
  static int processToReel2(ClipRecord* rec) {
    FrontClipPtr = rec;
    TimewarpSourceLength = rec->Frames;
    TimewarpSourceFrames = rec->Frame;
    TimewarpLengthMode = 1;
    TimewarpPercentNumeric.Value = 100;
    TimewarpMixNumeric.FloatValue = 2.0f;
    DestinationReel = 2;
    return errorOf([] { TimewarpProcess(); });
  }
  static float fps() { return GetDefaultFCM() == 30 ? 30.0f : 25.0f; }
  // The source frame (0-based) a result picture shows, by its first byte.
  static int shown(const std::vector<uint8_t>& p) { return p[0] / 3; }
};

// A process that fills the store leaves no clip, seen or hidden, and gives back the frames it
// had rendered; with room again it makes its clip.
TEST_F(TimewarpModule, AProcessStoppedByAFullStoreGivesItsFramesBack) {
  MoVSource* in = sourceClip(1, 8);
  ClipRecord* rec = in->getClipStructPtr(nullptr, nullptr);
  auto process = [&] { return processToReel2(rec); };
  std::vector<int32_t> held;
  while (getNbFreeFrames() > 3) held.push_back(::allocFreeFrame());
  const int32_t before = getNbFreeFrames();
  const int16_t hidden = Reel[ReelHidden].ClipCount;
  EXPECT_EQ(process(), 113);
  EXPECT_EQ(Reel[2].ClipCount, 0);
  EXPECT_EQ(Reel[ReelHidden].ClipCount, hidden) << "no clip object is left behind";
  EXPECT_EQ(getNbFreeFrames(), before);
  for (int32_t f : held) decFrameRef(f);
  EXPECT_EQ(process(), 0);
  EXPECT_EQ(Reel[2].ClipCount, 1);
  EXPECT_EQ(Clip[1][0], rec);
  while (Reel[2].ClipCount) ClipDelete(2, int16_t(Reel[2].ClipCount - 1));
  while (Reel[1].ClipCount) ClipDelete(1, 0);
}

// A process onto a reel that cannot take another clip is refused once rendered: no clip is
// left, seen or hidden, and the rendered frames go back; with room again it makes its clip.
TEST_F(TimewarpModule, AProcessOntoAFullReelLeavesNoClipAndGivesItsFramesBack) {
  MoVSource* in = sourceClip(1, 8);
  ClipRecord* rec = in->getClipStructPtr(nullptr, nullptr);
  auto process = [&] {
    DestinationClip = int16_t(Reel[2].ClipCount - 1);
    return processToReel2(rec);
  };
  while (Reel[2].ClipCount < ReelClipLimit) ReelDoAllocateClip(2, 0, -1);
  const int32_t before = getNbFreeFrames();
  const int16_t hidden = Reel[ReelHidden].ClipCount;
  EXPECT_EQ(process(), 322);
  EXPECT_EQ(Reel[2].ClipCount, ReelClipLimit);
  EXPECT_EQ(Reel[ReelHidden].ClipCount, hidden) << "no clip object is left behind";
  EXPECT_EQ(getNbFreeFrames(), before) << "the rendered frames go back";
  while (Reel[2].ClipCount) ClipDoDelete(2, int16_t(Reel[2].ClipCount - 1));
  EXPECT_EQ(process(), 0);
  ASSERT_EQ(Reel[2].ClipCount, 1);
  EXPECT_EQ(Clip[2][0]->Frames, 8);
  EXPECT_EQ(Clip[1][0], rec);
  while (Reel[2].ClipCount) ClipDelete(2, int16_t(Reel[2].ClipCount - 1));
  EXPECT_EQ(getNbFreeFrames(), before);
  while (Reel[1].ClipCount) ClipDelete(1, 0);
}

TEST_F(TimewarpModule, LengthModesConvertIntoEachOther) {
  struct Case {
    const char* what;
    int32_t mode, frames, percent;
    float seconds;
    int32_t wantFrames, wantPercent;
    float wantFrameTimes;  // the seconds wanted, in frames
  };
  const Case cases[] = {
      {"frames give percent and seconds", 0, 100, 0, 0, 100, 200, 100},
      {"no frames: the least reversed length", 0, 0, 0, 0, 0, -1, -1},
      {"percent gives frames", 1, 0, 200, 0, 100, 200, 100},
      {"a percentage under one frame gives one", 1, 0, 1, 0, 1, 1, 1},
      {"a negative one gives one reversed", 1, 0, -1, 0, -1, -1, -1},
      {"seconds give frames", 2, 0, 0, 2.0f, -2, -2, 2},
      {"seconds under one frame give one", 2, 0, 0, 0.01f, 1, 2, 0.25f},
  };
  TimewarpSourceLength = 50;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TimewarpLengthMode = k.mode;
    TimewarpLengthNumeric.Value = k.frames;
    TimewarpPercentNumeric.Value = k.percent;
    TimewarpTimeNumeric.FloatValue = k.seconds;
    TimewarpUpdateLengths();
    // Two seconds are 2 x fps frames, which the percentage follows.
    const int32_t frames = k.wantFrames == -2 ? int32_t(2 * fps()) : k.wantFrames;
    const int32_t percent = k.wantPercent == -2 ? frames * 100 / 50 : k.wantPercent;
    EXPECT_EQ(TimewarpLengthNumeric.Value, frames);
    EXPECT_EQ(TimewarpPercentNumeric.Value, percent);
    if (k.mode != 2) {
      EXPECT_FLOAT_EQ(TimewarpTimeNumeric.FloatValue, k.wantFrameTimes / fps());
    }
  }
}

TEST_F(TimewarpModule, ZeroLengthsJumpPastZero) {
  TimewarpSourceLength = 50;
  TimewarpLengthMode = 0;
  TimewarpLengthNumeric.Value = 30;
  TimewarpLengthChanged(3);
  for (int32_t want : {-1, 1, -1}) {
    TimewarpLengthNumeric.Value = 0;
    TimewarpLengthChanged(3);
    EXPECT_EQ(TimewarpLengthNumeric.Value, want);
  }
  TimewarpLengthMode = 1;
  TimewarpPercentNumeric.Value = 100;
  TimewarpPercentChanged(3);
  for (int32_t want : {-5, 5}) {
    TimewarpPercentNumeric.Value = 0;
    TimewarpPercentChanged(3);
    EXPECT_EQ(TimewarpPercentNumeric.Value, want);
  }
  // A time under a frame goes to one frame in the direction it moved.
  TimewarpLengthMode = 2;
  TimewarpTimeNumeric.FloatValue = 1.0f;
  TimewarpTimeChanged(3);
  TimewarpTimeNumeric.FloatValue = 0.001f;
  TimewarpTimeChanged(3);
  EXPECT_FLOAT_EQ(TimewarpTimeNumeric.FloatValue, -1.0f / fps());
  TimewarpTimeNumeric.FloatValue = 0.001f;
  TimewarpTimeChanged(3);
  EXPECT_FLOAT_EQ(TimewarpTimeNumeric.FloatValue, 1.0f / fps());
}

// Seconds are held in single precision, so most whole numbers of frames are stored a hair
// under their value (2.12 s is 2.11999989). A length shown as seconds and then read in the
// seconds mode keeps its frames, forward and reversed, and a typed time that is a whole number
// of frames gives that number; a time truly under a frame count still truncates.
TEST_F(TimewarpModule, ALengthShownInSecondsComesBackInWholeFrames) {
  int32_t standard = 0;
  const int32_t* saved = BaseNeighbours.VideoStandard;
  BaseNeighbours.VideoStandard = &standard;
  TimewarpSourceLength = 1000;
  const int32_t lengths[] = {1, 50, 53, 59, 60, 63, 105, 106, 125, 126, 127, 249999, -1, -53, -63, -126};
  for (int32_t s : {0, 1}) {
    standard = s;
    for (int32_t frames : lengths) {
      TimewarpLengthMode = 0;
      TimewarpLengthNumeric.Value = frames;
      TimewarpUpdateLengths();
      const float shown = TimewarpTimeNumeric.FloatValue;
      TimewarpLengthMode = 2;
      TimewarpUpdateLengths();
      EXPECT_EQ(TimewarpLengthNumeric.Value, frames) << "at " << fps() << " fps, shown as " << shown << " s";
    }
  }
  struct Typed {
    int32_t standard;
    float seconds;
    int32_t frames;
  };
  const Typed typed[] = {{0, 2.12f, 53},  {0, 2.36f, 59},   {0, 4.2f, 105},  {0, 2.0f, 50},
                         {0, 2.119f, 52}, {0, -2.12f, -53}, {0, 0.04f, 1},   {1, 2.1f, 63},
                         {1, 4.2f, 126},  {1, 2.0f, 60},    {1, -4.2f, -126}, {1, 2.0999f, 62}};
  for (const Typed& t : typed) {
    standard = t.standard;
    TimewarpLengthMode = 2;
    TimewarpTimeNumeric.FloatValue = t.seconds;
    TimewarpTimeChanged(3);
    EXPECT_EQ(TimewarpLengthNumeric.Value, t.frames) << "at " << fps() << " fps, typed " << t.seconds << " s";
    EXPECT_EQ(TimewarpTimeNumeric.FloatValue, t.seconds) << "a time of a frame or more is kept as typed";
  }
  BaseNeighbours.VideoStandard = saved;
}

TEST_F(TimewarpModule, ConstantSpeedAt200PercentShowsEachFrameTwice) {
  MoVSource* in = sourceClip(1, 6);
  FrontClipPtr = in->getClipStructPtr(nullptr, nullptr);
  TimewarpSourceLength = 6;
  TimewarpSourceFrames = FrontClipPtr->Frame;
  TimewarpLengthMode = 1;
  TimewarpPercentNumeric.Value = 200;
  TimewarpMixNumeric.FloatValue = 0.0f;
  DestinationReel = 2;
  TimewarpProcess();
  ASSERT_EQ(Reel[2].ClipCount, 1);
  ClipRecord* out = Clip[2][0];
  ASSERT_EQ(out->Frames, 12);
  for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(shown(picture(out, i)), i / 2) << "output frame " << i + 1;
  TimewarpMixNumeric.FloatValue = 2.0f;
}

// A percentage under one frame gives the one frame (reversed when negative) that the length
// field shows, not an empty clip.
TEST_F(TimewarpModule, APercentageUnderOneFrameMakesTheOneFrameTheLengthShows) {
  struct Case {
    int32_t percent, shows;
  };
  const Case cases[] = {{5, 1}, {-5, -1}, {9, 1}};
  MoVSource* in = sourceClip(1, 10);
  FrontClipPtr = in->getClipStructPtr(nullptr, nullptr);
  TimewarpMixNumeric.FloatValue = 0.0f;
  DestinationReel = 2;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.percent);
    TimewarpSourceLength = 10;
    TimewarpSourceFrames = FrontClipPtr->Frame;
    TimewarpLengthMode = 1;
    TimewarpPercentNumeric.Value = k.percent;
    TimewarpUpdateLengths();
    ASSERT_EQ(TimewarpLengthNumeric.Value, k.shows);
    const int16_t before = Reel[2].ClipCount;
    TimewarpProcess();
    ASSERT_EQ(Reel[2].ClipCount, before + 1);
    ClipRecord* out = Clip[2][before];
    EXPECT_EQ(out->Frames, 1);
  }
  TimewarpMixNumeric.FloatValue = 2.0f;
}

TEST_F(TimewarpModule, ForcingAtFrame5Of20MakesTheLast16Frames) {
  MoVSource* in = sourceClip(1, 20);
  TimewarpSourceLength = 20;
  TimewarpSourceFrames = in->getClipStructPtr(nullptr, nullptr)->Frame;
  TimewarpConstantSpeed = 0;
  TimewarpFramesNumeric.Value = 20;
  TimewarpMixNumeric.FloatValue = 0.0f;
  TimewarpResetChannels();
  TimewarpFrameNumeric.Value = 5;
  TWParams params{in, 0.0f, 20, 0, nullptr, 2, ChCopy(TimewarpChannels[0])};
  MoClip* clip = TimewarpCreateClip(&params);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(params.clip, clip);
  EXPECT_EQ(clip->GetLength(), 16);
  ClipRecord* out = clip->render(COMPUTE_MISSING);
  ASSERT_EQ(out->Frames, 16);
  // The straight line of the default keys shows source frame t + 1 at output frame t, from
  // output frame 5 on; the last output frame keeps the last source frame.
  for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(shown(picture(out, i)), std::min(i + 5, 19)) << "entry " << i;
  ChDispose(&params.channel);
  TimewarpMixNumeric.FloatValue = 2.0f;
}

}  // namespace

namespace {

MenuFunctionRecord* row(const char* name) {
  for (MenuFunctionRecord* r = TimewarpMenuFunctions; r->Kind != MENU_END; ++r)
    if (std::strcmp(r->Name, name) == 0) return r;
  ADD_FAILURE() << "no row " << name;
  return nullptr;
}
void runRow(const char* name) {
  if (MenuFunctionRecord* r = row(name)) r->Action();
}

TEST_F(TimewarpModule, TheSoftEditOpensAShotsCurveAndItsMontageRendersTheEditedCurve) {
  MoVSource* in = sourceClip(1, 10);
  MoClip* shot = timewarpCreate(in, 0.0f, RENDER_FRAMES, 10, TimewarpChannels[0], 0);
  objRef(shot);
  MoClip* montage = montageView(shot, 0, 9);
  objRef(montage);
  softMove(montage, 19, -1);
  SoftEditMontage = montage;
  SoftEditClip = softGetCoordinates(montage, nullptr, nullptr);
  MoClip* edited = nullptr;
  montageGetShotAt(montage, 0, 1, &edited, nullptr, nullptr, nullptr);
  ASSERT_NE(edited, nullptr);
  SoftEditCurrentTW = edited;
  TimewarpMixNumeric.FloatValue = 2.0f;
  runRow("SoftEditTWCurve");
  // The module takes the shot's length, mix, mode and curve.
  EXPECT_EQ(TimewarpConstantSpeed, 0);
  EXPECT_EQ(TimewarpFramesNumeric.Value, 10);
  EXPECT_EQ(TimewarpSourceLength, 10);
  EXPECT_EQ(TimewarpMixNumeric.FloatValue, 0.0f);
  EXPECT_EQ(ChGetSize(TimewarpChannels[1]), 2);
  // The curve held at source frame 3 and handed to the shot as leaving the page does: every
  // frame of the montage, rendered again, shows it.
  ChClear(TimewarpChannels[1]);
  ChSetValue(TimewarpChannels[1], 3.0f);
  timewarpSetChannel(edited, TimewarpChannels[0]);
  SoftEditRender(montage, 19, -1);
  ClipRecord* rec = softGetCoordinates(SoftEditMontage, nullptr, nullptr);
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(rec->Frames, 10);
  for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(shown(picture(rec, i)), 2) << "frame " << i;
  SoftEditCurrentTW = nullptr;
  SoftEditMontage = nullptr;
  SoftEditClip = nullptr;
  // Off the desktop and released, the clips leave no hidden records behind.
  SoftClipRemoveFromDesktop(montage);
  objUnref(montage);
  objUnref(shot);
  EXPECT_EQ(Reel[ReelHidden].ClipCount, 0);
}

// The module's edit page (menu 1), opened by "TimewarpEdit" once a press on a row that stands
// for reel 2 gives it its destination.
class TimewarpEditPage : public TimewarpModule {
 protected:
  void SetUp() override {
    TimewarpModule::SetUp();
    MenuList[1] = MenuListEntry{0, 0, "TimewarpEdit", nullptr, 0, 0, nullptr, 0};
    FlexMenuListCount = 2;
    MenuCurrent = 0;
    MenuStackPointer = 0;
    MenuItems[5] = MenuItemRecord{};
    MenuItems[5].Function = &reelRow;
    keptDispatch = MenuDispatch;
  }
  void TearDown() override {
    // A selection whose pick finds nothing leaves the module out of its editing state.
    picked = -1;
    ScriptedPen::script = {{5, 5, 0}, {5, 5, 1018}, {5, 5, 0}};
    runRow("TimewarpSelect");
    MenuDispatch = keptDispatch;
    MenuItems[5] = MenuItemRecord{};
    MenuList[1] = MenuListEntry{};
    FlexMenuListCount = 0;
    MenuCurrent = 0;
    MenuStackPointer = 0;
    TimewarpModule::TearDown();
  }
  // "TimewarpEdit" picked, its destination taken from a press on reel 2.
  void edit() {
    picked = 5;
    MenuDispatch.pick = [] { return picked; };
    ScriptedPen::script = {{5, 5, 0}, {5, 5, 1018}, {5, 5, 0}};
    runRow("TimewarpEdit");
  }

  static void pickReel2() {
    SelectedReel = 2, SelectedClip = -1, SelectedFrame = 0;
    ReelSelectFlag = 0;
  }

  static inline int16_t picked = -1;
  MenuFunctionRecord reelRow{"PickReel2", MENU_BUTTON, 0, nullptr, pickReel2, nullptr, 0, nullptr, nullptr, nullptr};
  MenuDispatchHooks keptDispatch;
};

// A reversed length opens the page over one frame; the frames typed then stretch the curve
// from that one frame.
TEST_F(TimewarpEditPage, FramesTypedAfterAReversedLengthStretchTheCurve) {
  MoVSource* in = sourceClip(1, 10);
  FrontClipPtr = in->getClipStructPtr(nullptr, nullptr);
  TimewarpLengthMode = 0;
  TimewarpLengthNumeric.Value = -30;
  TimewarpMixNumeric.FloatValue = 0.0f;
  edit();
  ASSERT_EQ(TimewarpEditing(), 1);
  ASSERT_EQ(TimewarpFramesNumeric.Value, 1);
  TimewarpFramesNumeric.Value = 30;
  row("TimewarpFrames")->Action(3);  // the keypad's entry finished
  ChannelStruct* timing = TimewarpChannels[1];
  ASSERT_EQ(ChGetSize(timing), 2);
  EXPECT_FLOAT_EQ(ChKeyGetFrame(ChGetKeyFromIndex(timing, 0)), 0.5f);
  EXPECT_FLOAT_EQ(ChKeyGetFrame(ChGetKeyFromIndex(timing, 1)), 30.5f);
  // The curve runs over the thirty frames: frame 15 is not yet at the last source frame.
  EXPECT_LT(TimewarpSourcePosition(1.0f), TimewarpSourcePosition(15.0f));
  EXPECT_LT(TimewarpSourcePosition(15.0f), 11.0f);
  TimewarpMixNumeric.FloatValue = 2.0f;
}

// The page's front clip cut short (a background load ending early) or deleted (one ending
// with nothing) while the page is open: every way the page reads its source (the result at
// the current frame, the source shown, a forced process) reads only what the clip still
// holds, and a deleted clip reads as none.
TEST_F(TimewarpEditPage, AFrontClipCutOrDeletedUnderThePageIsReadOnlyAsFarAsItGoes) {
  struct Case {
    const char* what;
    int32_t keep;  // the frames the clip keeps; -1 deleted
    int32_t show;  // the viewer shows 0 the result, 1 the source
    int32_t processed;  // frames a forced process from frame 8 of 10 makes; -1 none
  };
  const Case cases[] = {
      {"cut to 3, result shown", 3, 0, 3},
      {"cut to 3, source shown", 3, 1, 3},
      {"deleted, result shown", -1, 0, -1},
      {"deleted, source shown", -1, 1, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    MoVSource* in = sourceClip(1, 10);
    ClipRecord* rec = in->getClipStructPtr(nullptr, nullptr);
    FrontClipPtr = rec;
    TimewarpLengthMode = 0;
    TimewarpLengthNumeric.Value = 10;
    TimewarpMixNumeric.FloatValue = 0.0f;
    TimewarpShow = k.show;
    edit();
    ASSERT_EQ(TimewarpEditing(), 1);
    ASSERT_EQ(TimewarpFramesNumeric.Value, 10);
    std::vector<int32_t> dropped;
    const int32_t keep = k.keep < 0 ? 0 : k.keep;
    for (int32_t i = keep; i < rec->Frames; ++i) dropped.push_back(rec->Frame[i].No);
    if (k.keep >= 0) {
      for (int32_t i = k.keep; i < rec->Frames; ++i) decFrameRef(rec->Frame[i].No);
      rec->Frames = k.keep;
    } else {
      ClipDelete(1, 0);
    }
    reads.clear();
    TimewarpFrameNumeric.Value = 8;
    row("TimewarpFrame")->Action(3);
    ViewingDraw(1);
    TimewarpRenderCurrent();
    // Past the cut, the straight curve holds the last frame kept.
    if (k.keep > 0 && k.show == 0) {
      EXPECT_EQ(shown(std::vector<uint8_t>(TimewarpResultA(), TimewarpResultA() + 1)), k.keep - 1);
    }
    const int16_t before = Reel[2].ClipCount;
    EXPECT_EQ(errorOf([] { runRow("TimewarpForceProcess"); }), 0);
    if (k.processed < 0) {
      EXPECT_EQ(Reel[2].ClipCount, before);
    } else {
      ASSERT_EQ(Reel[2].ClipCount, before + 1);
      ClipRecord* out = Clip[2][before];
      ASSERT_EQ(out->Frames, k.processed);
      for (int32_t i = 0; i < out->Frames; ++i) EXPECT_EQ(shown(picture(out, i)), k.keep - 1) << "entry " << i;
    }
    for (int32_t d : dropped) EXPECT_EQ(reads[d], 0) << "read dropped frame " << d;
    while (Reel[2].ClipCount) ClipDelete(2, 0);
    while (Reel[1].ClipCount) ClipDelete(1, 0);
  }
  TimewarpShow = 0;
  TimewarpMixNumeric.FloatValue = 2.0f;
}

// The edit page opened once over no front clip, and again over a clip with the same settings,
// keeps the curve it made: the curve then reads the new clip's frames, not the first frame of
// a source of none.
TEST_F(TimewarpEditPage, ACurveKeptFromAPageOverNothingReadsTheNextClip) {
  FrontClipPtr = nullptr;
  TimewarpLengthMode = 0;
  TimewarpLengthNumeric.Value = 10;
  TimewarpMixNumeric.FloatValue = 0.0f;
  TimewarpShow = 0;
  edit();
  ASSERT_EQ(TimewarpEditing(), 1);
  MoVSource* in = sourceClip(1, 10);
  FrontClipPtr = in->getClipStructPtr(nullptr, nullptr);
  edit();
  ASSERT_EQ(TimewarpFramesNumeric.Value, 10);
  // The straight curve over ten frames of ten: frame 8 shows source frame 9.
  TimewarpFrameNumeric.Value = 8;
  row("TimewarpFrame")->Action(3);
  TimewarpRenderCurrent();
  EXPECT_EQ(shown(std::vector<uint8_t>(TimewarpResultA(), TimewarpResultA() + 1)), 8);
  while (Reel[1].ClipCount) ClipDelete(1, 0);
  TimewarpMixNumeric.FloatValue = 2.0f;
}

// The module reached with no front clip: "Edit" after a selection whose front pick was
// cancelled, then "Same" over the selection that saved. Neither makes a clip, and the edit
// page it opens over nothing shows, steps and forces without reading a frame.
TEST_F(TimewarpEditPage, NoFrontClipMakesNothing) {
  struct Case {
    const char* what;
    const char* rowName;
    int32_t show;     // the viewer shows 0 the result, 1 the source
    int32_t editing;  // the edit page is open after the row
  };
  const Case cases[] = {
      {"edit, result shown", "TimewarpEdit", 0, 1},
      {"edit, source shown", "TimewarpEdit", 1, 1},
      {"same, after a cancelled selection", "TimewarpSame", 0, 0},
  };
  sourceClip(1, 10);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A selection whose front pick is cancelled leaves no front clip and no editing state.
    picked = -1;
    ScriptedPen::script = {{5, 5, 0}, {5, 5, 1018}, {5, 5, 0}};
    runRow("TimewarpSelect");
    ASSERT_EQ(FrontClipPtr, nullptr);
    TimewarpLengthMode = 0;
    TimewarpLengthNumeric.Value = 10;
    TimewarpMixNumeric.FloatValue = 0.0f;
    TimewarpShow = k.show;
    TimewarpFramesNumeric.Value = 0;
    reads.clear();
    picked = 5;
    MenuDispatch.pick = [] { return picked; };
    ScriptedPen::script = {{5, 5, 0}, {5, 5, 1018}, {5, 5, 0}};
    EXPECT_EQ(errorOf([&] { runRow(k.rowName); }), 0);
    EXPECT_EQ(TimewarpFramesNumeric.Value, 10) << "the destination was picked and the process ran";
    EXPECT_EQ(TimewarpEditing(), k.editing);
    EXPECT_EQ(Reel[2].ClipCount, 0) << "no clip of nothing";
    if (k.editing) {
      TimewarpFrameNumeric.Value = 5;
      row("TimewarpFrame")->Action(3);
      ViewingDraw(1);
      TimewarpRenderCurrent();
      EXPECT_EQ(errorOf([] { runRow("TimewarpForceProcess"); }), 0);
      EXPECT_EQ(Reel[2].ClipCount, 0);
    }
    EXPECT_TRUE(reads.empty()) << "no frame is read";
  }
  while (Reel[1].ClipCount) ClipDelete(1, 0);
  TimewarpShow = 0;
  TimewarpMixNumeric.FloatValue = 2.0f;
}

// The soft edit's menu (1) and the module's edit page (2), read as the menu files name them;
// the soft edit's menu is current when its curve row is picked.
class TimewarpSoftCurve : public TimewarpModule {
 protected:
  void SetUp() override {
    TimewarpModule::SetUp();
    MenuList[1] = MenuListEntry{0, 0, "SoftEdit", nullptr, 0, 0, nullptr, 0};
    MenuList[2] = MenuListEntry{0, 0, "TimewarpEdit", nullptr, 0, 0, nullptr, 0};
    FlexMenuListCount = 3;
    MenuCurrent = 1;
    MenuStackPointer = 0;
    // Leaving resets the soft edit's player, whose read-ahead reads nothing here.
    PlayReadListFunction = [](PlayFrameList*, int32_t) {};
    in = sourceClip(1, 10);
    shot = timewarpCreate(in, 0.0f, RENDER_FRAMES, 10, TimewarpChannels[0], 0);
    objRef(shot);
    montage = montageView(shot, 0, 9);
    objRef(montage);
    // The soft edit's working montage, rendered on its reel.
    SoftEditMontage = montage;
    SoftEditRender(montage, 19, -1);
    montageGetShotAt(montage, 0, 1, &edited, nullptr, nullptr, nullptr);
    SoftEditCurrentTW = edited;
  }
  void TearDown() override {
    KillPlayReadAhead();
    FramesFreeFrameLists(&PlayFrameLists);
    PlayReadListFunction = nullptr;
    PickItem = nullptr;
    SoftEditCurrentTW = nullptr;
    SoftEditMontage = nullptr;
    SoftEditClip = nullptr;
    // The soft edit's undo copy goes as leaving the soft edit lets it go.
    if (SoftEditBackup) softUnrefServer(SoftEditBackup);
    SoftEditBackup = nullptr;
    SoftClipRemoveFromDesktop(montage);
    objUnref(montage);
    objUnref(shot);
    MenuList[1] = MenuList[2] = MenuListEntry{};
    FlexMenuListCount = 0;
    MenuCurrent = 0;
    MenuStackPointer = 0;
    TimewarpModule::TearDown();
  }
  // What the montage shows at each frame, rendered again from its shots.
  std::vector<int> montageShows() {
    SoftEditRender(montage, 19, -1);
    ClipRecord* rec = softGetCoordinates(montage, nullptr, nullptr);
    std::vector<int> v;
    for (int32_t i = 0; rec && i < rec->Frames; ++i) v.push_back(shown(picture(rec, i)));
    return v;
  }
  // The curve held at source frame 3 and a mix of 1, edited on the page.
  static void editCurve() {
    ChClear(TimewarpChannels[1]);
    ChSetValue(TimewarpChannels[1], 3.0f);
    TimewarpMixNumeric.FloatValue = 1.0f;
  }
  // "TimewarpEnd" picked with title `title` of the Done item.
  void leave(int16_t title) {
    MenuFunctionRecord* done = row("TimewarpEnd");
    ASSERT_NE(done, nullptr);
    item = MenuItemRecord{};
    item.Function = done;
    item.TitleCount = 2;
    item.TitleCurrent = title;
    PickItem = &item;
    done->SecondAction();
  }

  MoVSource* in = nullptr;
  MoClip *shot = nullptr, *montage = nullptr, *edited = nullptr;
  MenuItemRecord item{};
};

TEST_F(TimewarpSoftCurve, DoneWritesTheCurveIntoTheShotAndReturnsToTheSoftEdit) {
  ASSERT_NE(edited, nullptr);
  ASSERT_NE(SoftEditGetClipStruct(), nullptr);
  runRow("SoftEditTWCurve");
  ASSERT_EQ(MenuCurrent, 2);
  ASSERT_EQ(MenuStackPointer, 1);
  editCurve();
  leave(0);
  EXPECT_EQ(MenuCurrent, 1);
  EXPECT_EQ(MenuStackPointer, 0);
  TimewarpInfoStruct info{};
  timewarpGetInfo(edited, &info);
  EXPECT_EQ(info.mixFactor, 1.0f);
  EXPECT_EQ(info.renderMode, RENDER_FRAMES);
  EXPECT_EQ(info.length, 10);
  ASSERT_NE(info.channel, nullptr);
  // The soft edit's montage was rendered again on leaving: its record holds the held frame.
  ClipRecord* rec = SoftEditGetClipStruct();
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(rec->Frames, 10);
  for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(shown(picture(rec, i)), 2) << "frame " << i;
  EXPECT_EQ(montageShows(), std::vector<int>(10, 2));
  // Left, the module no longer writes into the soft edit's shot: a timewarp edited and left
  // from its own page keeps the shot as it is.
  MenuCurrent = 2;
  MenuStackPointer = 1;
  MenuStack[1].Menu = 1;
  TimewarpMixNumeric.FloatValue = 0.0f;
  leave(0);
  timewarpGetInfo(edited, &info);
  EXPECT_EQ(info.mixFactor, 1.0f);
}

// The item the menu engine's pick gives, in place of the one under the pen.
int16_t PickedItem = -1;

// The Done item's second title discards the page's edits, after a confirmation: a press
// elsewhere keeps the page up with the edits; Confirm leaves without touching the shot.
TEST_F(TimewarpSoftCurve, DiscardLeavesOnlyOnConfirmationAndKeepsTheShot) {
  ASSERT_NE(edited, nullptr);
  runRow("SoftEditTWCurve");
  ASSERT_EQ(MenuCurrent, 2);
  editCurve();
  MenuWireEngineRows();
  MenuFunctionRecord* confirmRow = nullptr;
  for (MenuFunctionRecord* r = MenuMenuFunctions; r->Name[0]; r++)
    if (!std::strcmp(r->Name, "Confirm")) confirmRow = r;
  ASSERT_NE(confirmRow, nullptr);
  MenuItems[5] = MenuItemRecord{};
  MenuItems[5].Function = confirmRow;
  const MenuDispatchHooks kept = MenuDispatch;
  MenuDispatch.pick = [] { return PickedItem; };
  for (const int16_t answer : {int16_t(-1), int16_t(5)}) {
    PickedItem = answer;
    ScriptedPen::script = {{5, 5, 0}, {5, 5, 1018}, {5, 5, 0}};
    leave(1);
    if (answer < 0) {
      // Refused: still on the edit page, with its edits.
      EXPECT_EQ(MenuCurrent, 2);
      EXPECT_EQ(MenuStackPointer, 1);
      EXPECT_EQ(TimewarpMixNumeric.FloatValue, 1.0f);
    }
  }
  MenuDispatch = kept;
  MenuItems[5] = MenuItemRecord{};
  EXPECT_EQ(MenuCurrent, 1);
  EXPECT_EQ(MenuStackPointer, 0);
  // The shot keeps the mix and curve it had: every frame still the blend of its neighbours,
  // none of them the held frame 3 of the discarded curve.
  TimewarpInfoStruct info{};
  timewarpGetInfo(edited, &info);
  EXPECT_EQ(info.mixFactor, 0.0f);
  EXPECT_NE(montageShows(), std::vector<int>(10, 2));
}

// A new length typed into the soft edit's timewarp field makes the shot and its montage
// that long, and the timewarp module's curve follows the new length.
TEST_F(TimewarpSoftCurve, ALengthTypedInTheSoftEditLengthensTheShotAndItsCurve) {
  ASSERT_NE(edited, nullptr);
  EditingNeighbourHooks& e = EditingNeighbours;
  const EditingNeighbourHooks kept = e;
  e.TimewarpSoftEditCurveInit = TimewarpSoftEditCurveInit;
  e.TimewarpUpdateLastEditedLength = TimewarpUpdateLastEditedLength;
  e.TimewarpScaleChannel = TimewarpScaleChannel;
  e.TimewarpChannel = [] { return TimewarpChannels[0]; };
  TimewarpInfoStruct before{};
  timewarpGetInfo(edited, &before);
  ASSERT_EQ(before.length, 10);
  ASSERT_NE(before.channel, nullptr);
  // The shot's curve as the module reads it: its first and last keys.
  TimewarpSoftEditCurveInit();
  const int keys = ChGetSize(TimewarpChannels[1]);
  ASSERT_GE(keys, 2);
  const float first = ChKeyGetFrame(ChGetKeyFromIndex(TimewarpChannels[1], 0));
  const float last = ChKeyGetFrame(ChGetKeyFromIndex(TimewarpChannels[1], keys - 1));
  SETWQuickFramesNumeric.Value = 20;
  SETWLengthChange();
  SoftEditTaskProcess();
  e = kept;
  TimewarpInfoStruct after{};
  timewarpGetInfo(edited, &after);
  EXPECT_EQ(after.length, 20);
  ClipRecord* rec = softGetCoordinates(montage, nullptr, nullptr);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->Frames, 20);
  // The curve, stretched about its first key to the doubled length, is the shot's now.
  ASSERT_EQ(ChGetSize(TimewarpChannels[1]), keys);
  EXPECT_FLOAT_EQ(ChKeyGetFrame(ChGetKeyFromIndex(TimewarpChannels[1], 0)), first);
  EXPECT_FLOAT_EQ(ChKeyGetFrame(ChGetKeyFromIndex(TimewarpChannels[1], keys - 1)), first + (last - first) * 2.0f);
  EXPECT_TRUE(MoCurvesEqual(after.channel, TimewarpChannels[0]));
  // The soft edit took its undo copy of the montage before the change.
  EXPECT_NE(SoftEditBackup, nullptr);
}

// Done whose montage render finds the store full: the page is gone and the error shows, and
// the curve edit is over too, so that the module's next Done is not taken for one.
TEST_F(TimewarpSoftCurve, ADoneWhoseRenderFillsTheStoreStillEndsTheCurveEdit) {
  runRow("SoftEditTWCurve");
  ASSERT_EQ(MenuCurrent, 2);
  editCurve();  // mix 1: blended, each output frame takes a store frame
  std::vector<int32_t> held;
  while (getNbFreeFrames() > 3) held.push_back(::allocFreeFrame());
  EXPECT_EQ(errorOf([&] { leave(0); }), 113);
  EXPECT_EQ(MenuCurrent, 1);
  EXPECT_EQ(MenuGhostFunction, nullptr);
  EXPECT_STREQ(Library_File, "");
  for (int32_t f : held) decFrameRef(f);
  // With room again the montage shows the curve the Done kept.
  EXPECT_EQ(montageShows(), std::vector<int>(10, 2));
}

}  // namespace
