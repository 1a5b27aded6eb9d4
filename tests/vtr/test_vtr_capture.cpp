// Capture from the deck into clips on the simulated board: the stretch read back from the
// store frame by frame, the restart at the first frame the board missed, the last attempt's
// drop, the pen, late and short cues, a deck that stops answering and a writer that fails,
// the writer skipping the store's data frames, the range modes, the entry points'
// refusals and a full destination reel.
#include <sys/time.h>

#include <algorithm>
#include <tuple>

#include "model/clip.h"
#include "base/clock.h"
#include "platform/irisgl/retrace.h"
#include "tests/vtr/capture_fixture.h"

namespace {

constexpr int64_t OneHour = 90000;  // 01:00:00:00 at 25 frames a second


TEST_F(CaptureFixture, AStretchReadsBackFrameByFrameWithOneReferenceEach) {
  const int32_t free = getNbFreeFrames();
  ClipRecord* clip = VtrCapture(1, 0, 0, 0, 50, 1);
  ASSERT_NE(clip, nullptr) << VtrCaptureStatus << " " << Tape::prerolls << "\n" << logText();
  EXPECT_EQ(VtrCaptureStatus, 0);
  EXPECT_EQ(clip->Frames, 50);
  EXPECT_EQ(positions(clip), run(OneHour, 50));  // 01:00:00:00 to 01:00:01:24
  for (int32_t k = 0; k < clip->Frames; ++k) EXPECT_EQ(getFrameRef(clip->Frame[k].No), 1) << k;
  EXPECT_EQ(getNbFreeFrames(), free - 50);
  EXPECT_EQ(VtrEditInProgress, 0);
  EXPECT_EQ(InputClipSprocDone.load(), 1);
  EXPECT_EQ(ProcessChildren(), 0);
  EXPECT_EQ(IsVolumeLock(), 0);
  expectReferencesMatchHolders();
}

TEST_F(CaptureFixture, AMissedFrameRestartsTheCaptureAtIt) {
  Tape::slowAt = OneHour + 20;
  ClipRecord* clip = VtrCapture(1, 0, 0, 0, 50, 1);
  ASSERT_NE(clip, nullptr) << logText();
  EXPECT_EQ(VtrCaptureStatus, 0);
  EXPECT_EQ(Tape::prerolls, 2);
  // The attempt after the drop is cued to start + 20 and fills the clip from entry 20.
  EXPECT_EQ(Tape::ins, (std::vector<int64_t>{OneHour, OneHour + 20}));
  EXPECT_EQ(positions(clip), run(OneHour, 50));
  const std::string log = logText();
  EXPECT_NE(log.find(" : Dropped 20,  Count = "), std::string::npos) << log;
  EXPECT_NE(log.find(", at 01:00:00:"), std::string::npos) << log;
}

TEST_F(CaptureFixture, WithOneTryADropEndsTheCapture) {
  VtrOutputRetryNumeric.Value = 1;
  const int32_t free = getNbFreeFrames();
  // An external capture gives null with status 3, the partial clip removed.
  Tape::slowAt = OneHour + 20;
  const int16_t clips = Reel[DestinationReel].ClipCount;
  EXPECT_EQ(VtrCapture(1, 0, 0, 0, 50, 1), nullptr);
  EXPECT_EQ(VtrCaptureStatus, 3);
  EXPECT_EQ(getNbFreeFrames(), free);
  EXPECT_EQ(Reel[DestinationReel].ClipCount, clips);
  EXPECT_EQ(IsVolumeLock(), 0);
  EXPECT_EQ(ProcessChildren(), 0);
  // A menu capture keeps the frames before the drop and reports 206.
  Tape::slowAt = OneHour + 20;
  recordRange(2);
  EXPECT_EQ(RaisedError([] { VtrInputEdit(); }), 206);
  ClipRecord* kept = lastClip(DestinationReel);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->Frames, 20);
  EXPECT_EQ(positions(kept), run(OneHour, 20));
  EXPECT_EQ(getNbFreeFrames(), free - 20);
  EXPECT_EQ(IsVolumeLock(), 0);
  EXPECT_EQ(ProcessChildren(), 0);
}

TEST_F(CaptureFixture, APenPressKeepsTheFramesWrittenAndFreesTheRest) {
  const int32_t free = getNbFreeFrames();
  Tape::pressAtFrame = 30;
  recordRange(4);
  EXPECT_EQ(RaisedError([] { VtrInputEdit(); }), 205);
  ClipRecord* kept = lastClip(DestinationReel);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->Frames, 30);
  EXPECT_EQ(positions(kept), run(OneHour, 30));
  EXPECT_EQ(getNbFreeFrames(), free - 30);
  EXPECT_EQ(ProcessChildren(), 0);
  expectReferencesMatchHolders();
}

TEST_F(CaptureFixture, PenStopCutsTheClipAndSetsRecordOut) {
  VtrRecStopOn = 1;
  Tape::pressAtFrame = 12;
  recordRange(4);
  const int32_t free = getNbFreeFrames();
  EXPECT_EQ(RaisedError([] { VtrInputEdit(); }), 0);
  ClipRecord* kept = lastClip(DestinationReel);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->Frames, 12);
  EXPECT_EQ(positions(kept), run(OneHour, 12));
  EXPECT_EQ(getNbFreeFrames(), free - 12);
  EXPECT_EQ(VtrRecOutFramesNumeric.head.Value, 12);
  EXPECT_EQ(VtrRecOutSecondsNumeric.head.Value, 0);
}

TEST_F(CaptureFixture, ALateCueCostsAnAttemptSilently) {
  Tape::late = 1;
  ClipRecord* clip = VtrCapture(1, 0, 0, 0, 20, 1);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(Tape::prerolls, 2);
  EXPECT_EQ(positions(clip), run(OneHour, 20));
  // The late attempt is neither a drop nor a message.
  EXPECT_EQ(logText().find("Dropped"), std::string::npos);
  EXPECT_EQ(Messages, std::vector<std::string>{});
}

TEST_F(CaptureFixture, ADeckPastTheRollPointOnEveryAttemptFailsTheCapture) {
  VtrOutputRetryNumeric.Value = 2;
  const int32_t free = getNbFreeFrames();
  Tape::late = 2;
  EXPECT_EQ(VtrCapture(1, 0, 0, 0, 20, 1), nullptr);
  EXPECT_EQ(VtrCaptureStatus, 3);
  EXPECT_EQ(Tape::prerolls, 2);
  EXPECT_EQ(getNbFreeFrames(), free);
  Tape::late = 2;
  recordRange(1);
  EXPECT_EQ(RaisedError([] { VtrInputEdit(); }), 206);
  EXPECT_EQ(getNbFreeFrames(), free);
  EXPECT_EQ(IsVolumeLock(), 0);
  EXPECT_EQ(ProcessChildren(), 0);
}

// A deck pre-rolled to before midnight waits for a roll point after it: a start within a
// pre-roll after midnight is captured whole in one attempt, the roll point ten frames
// before the start on either side of midnight.
TEST_F(CaptureFixture, AStartJustAfterMidnightIsCapturedFromAPreRollBeforeIt) {
  constexpr int64_t OneDay = 24 * OneHour;
  // The tape's in point a day in, so that its pre-roll before midnight is on it.
  deck_.SetIn = [](VtrFunctionStruct*, int32_t h, int32_t m, int32_t s, int32_t f, int32_t) {
    Tape::in = Tape::frames(h, m, s, f) + OneDay;
    return int32_t(0);
  };
  for (int32_t f : {5, 20}) {
    SCOPED_TRACE(testing::Message() << "start " << f << " frames after midnight");
    Tape::reset();
    const ClipRecord* clip = VtrCapture(0, 0, 0, f, 20, 1);
    EXPECT_EQ(VtrCaptureStatus, 0);
    EXPECT_EQ(Tape::prerolls, 1);
    EXPECT_EQ(clip ? positions(clip) : std::vector<int64_t>{}, run(OneDay + f, 20));
  }
}

// A deck that stops answering: from the first `GoneOn` command sent once the capture has
// handed `GoneAt` frames, every stop and pause times out (200), the recovery's own too.
enum class Command { Stop, Pause };
Command GoneOn = Command::Stop;
int32_t GoneAt = 0;
bool Gone = false;
int32_t answer(Command c) {
  if (c == GoneOn && InputFrames >= GoneAt) Gone = true;
  return Gone ? 200 : 0;
}

TEST_F(CaptureFixture, ADeckGoneMidCaptureStillLetsTheRecoveryKeepTheFramesWritten) {
  deck_.Stop = [](VtrFunctionStruct*) {
    if (const int32_t r = answer(Command::Stop)) return r;
    Tape::move(0);
    Tape::cued = false;
    return int32_t(0);
  };
  deck_.Pause = [](VtrFunctionStruct*) {
    if (const int32_t r = answer(Command::Pause)) return r;
    Tape::move(0);
    return int32_t(0);
  };
  struct Case {
    const char* what;
    Command on;
    int32_t at;
    int64_t slowAt;  // a drop there
    int late;        // cues past the in point
    int32_t retries;
    bool menu;
    int32_t error;
    int32_t kept;  // -1: no clip
  };
  const Case cases[] = {
      // The stop of the attempt after a drop at frame 20 fails; the handler keeps the 20.
      {"stop after a drop", Command::Stop, 20, OneHour + 20, 0, 10, false, 200, 20},
      {"stop after a drop", Command::Stop, 20, OneHour + 20, 0, 10, true, 200, 20},
      // The post-roll's pause fails once every frame was handed.
      {"post-roll pause", Command::Pause, 50, -1, 0, 10, false, 200, 50},
      {"post-roll pause", Command::Pause, 50, -1, 0, 10, true, 200, 50},
      // Every attempt is late and the pause of the clean-up fails: an external capture is
      // still left with status 3 and no clip, a menu one with 206 and no clip.
      {"clean-up pause", Command::Pause, 0, -1, 2, 2, false, 0, -1},
      {"clean-up pause", Command::Pause, 0, -1, 2, 2, true, 206, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + (c.menu ? " (menu)" : " (external)"));
    Tape::reset();
    GoneOn = c.on;
    GoneAt = c.at;
    Gone = false;
    Tape::slowAt = c.slowAt;
    Tape::late = c.late;
    VtrOutputRetryNumeric.Value = c.retries;
    const auto [free, clips, got, error] = capture(c.menu);
    EXPECT_EQ(error, c.error);
    if (c.kept < 0) {
      EXPECT_EQ(got, nullptr);
      if (!c.menu) {
        EXPECT_EQ(VtrCaptureStatus, 3);
      }
      EXPECT_EQ(Reel[DestinationReel].ClipCount, clips);
      EXPECT_EQ(getNbFreeFrames(), free);
    } else {
      ASSERT_EQ(Reel[DestinationReel].ClipCount, clips + 1);
      EXPECT_EQ(positions(lastClip(DestinationReel)), run(OneHour, c.kept));
      EXPECT_EQ(getNbFreeFrames(), free - c.kept);
    }
    EXPECT_EQ(VtrEditInProgress, 0);
    EXPECT_EQ(ProcessChildren(), 0) << "the writer is joined";
    EXPECT_EQ(IsVolumeLock(), 0);
  }
  Gone = false;
}

// The writer's frame store fails at one entry: the writer ends there, having written the
// entries before it.
int32_t WriterFailsAt = -1;

TEST_F(CaptureFixture, AWriterThatFailsFailsTheCaptureAndTheClipKeepsWhatItWrote) {
  VtrCaptureWriterHook = [](int32_t k) {
    if (k == WriterFailsAt) Error(113);
  };
  struct Case {
    int32_t failsAt;
    bool menu;
  };
  // Early: the front end finds the writer gone on a full ring. Late (fewer entries left
  // than the ring holds): only the end of the capture finds it.
  ASSERT_TRUE(5 + MemoryTotalBuffers < 50 && 46 + MemoryTotalBuffers > 50) << MemoryTotalBuffers;
  for (const Case c : {Case{5, false}, Case{5, true}, Case{46, false}, Case{46, true}}) {
    SCOPED_TRACE(std::to_string(c.failsAt) + (c.menu ? " (menu)" : " (external)"));
    WriterFailsAt = c.failsAt;
    const auto [free, clips, got, error] = capture(c.menu);
    if (c.menu) {
      // Aborted; the clip keeps the entries written, each holding its tape frame.
      EXPECT_EQ(error, 205);
      ASSERT_EQ(Reel[DestinationReel].ClipCount, clips + 1);
      EXPECT_EQ(positions(lastClip(DestinationReel)), run(OneHour, c.failsAt));
      EXPECT_EQ(getNbFreeFrames(), free - c.failsAt);
    } else {
      EXPECT_EQ(error, 0);
      EXPECT_EQ(got, nullptr);
      EXPECT_NE(VtrCaptureStatus, 0);
      EXPECT_EQ(Reel[DestinationReel].ClipCount, clips);
      EXPECT_EQ(getNbFreeFrames(), free);
    }
    EXPECT_EQ(VtrEditInProgress, 0);
    EXPECT_EQ(ProcessChildren(), 0);
    EXPECT_EQ(IsVolumeLock(), 0);
  }
  WriterFailsAt = -1;
}

// The last frame is handed over and the exit flag set after the writer found its buffer
// empty and before it looked at the flag: the writer still writes that frame.
TEST_F(CaptureFixture, AFrameHandedOverJustBeforeTheExitIsWritten) {
  ASSERT_TRUE(FrameBuffers && FrameBuffers[0] && MemoryTotalBuffers > 0);
  InputDuration = 1;
  ClipRecord* clip = VtrCaptureNewClip(1);
  const uint32_t stamp = TapeStamp(OneHour);
  const uint8_t bgr[3] = {uint8_t(stamp >> 16), uint8_t(stamp >> 8), uint8_t(stamp)};
  std::copy(bgr, bgr + 3, FrameBuffers[0]);
  VtrCaptureWriterWaitHook = [](int32_t) {
    MemoryBufferReady[0].store(1, std::memory_order_release);
    InputClipSprocExit.store(1);
  };
  VtrCaptureStartWriter(clip, "InputClipSproc");
  EXPECT_TRUE(VtrCaptureJoinWriter());
  EXPECT_EQ(InputClipSprocWritten.load(), 1);
  EXPECT_EQ(positions(clip), run(OneHour, 1));
  EXPECT_EQ(ProcessChildren(), 0);
}

TEST_F(CaptureFixture, ACueTheDeckStopsShortOfEndsOnAPenPress) {
  Tape::shortCues = 1;
  const int32_t free = getNbFreeFrames();
  // The press comes while the front end waits for the cue.
  Tape::pressAt = OneHour - 26;
  EXPECT_EQ(VtrCapture(1, 0, 0, 0, 20, 1), nullptr);
  EXPECT_EQ(VtrCaptureStatus, 1);
  EXPECT_EQ(getNbFreeFrames(), free);
  EXPECT_EQ(ProcessChildren(), 0);
}

TEST_F(CaptureFixture, EntriesOnTheBlackFrameStayBlack) {
  // An existing destination: entries on the black frame and on frames of their own.
  ClipRecord* clip = ReelAllocateClip(DestinationReel, 6, -1);
  for (int32_t k = 0; k < 6; ++k) clip->Frame[k].No = k % 2 ? FrameBlack : allocFreeFrame();
  const Picture black = read(FrameBlack);
  ClipRecord* got = VtrCapture(1, 0, 0, 0, 6, 0);
  ASSERT_EQ(got, clip);
  EXPECT_EQ(read(FrameBlack), black);
  for (int32_t k = 0; k < 6; k += 2) {
    const Picture p = read(clip->Frame[k].No);
    EXPECT_EQ(TapeStampDecode(p.data()), OneHour + k) << k;
  }
}

TEST_F(CaptureFixture, APenStartedCaptureTakesTheStopAfterCount) {
  VtrRecStartOn = 1, VtrRecStopOn = 3;
  VtrRecStopAfterNumeric.Value = 10;
  Tape::position = OneHour;
  Tape::since = Tape::now();
  Tape::speed = 1;
  Tape::pressAt = OneHour + 5;
  // The board's own late-grab check times the grabs by the clock, which the stepped counter
  // leaves behind: it is given all the time it wants.
  const int32_t usec = ClockUsecPerFrame;
  ClockUsecPerFrame = INT32_MAX / 2;
  const int32_t free = getNbFreeFrames();
  EXPECT_EQ(RaisedError([] { VtrInputEdit(); }), 0);
  ClipRecord* clip = lastClip(DestinationReel);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(positions(clip), run(OneHour + 6, 10));
  EXPECT_EQ(getNbFreeFrames(), free - 10);
  EXPECT_EQ(VtrEditInProgress, 0);
  EXPECT_EQ(ProcessChildren(), 0);
  // More than the free frames is refused; so is a count never typed (the field starts at 0,
  // below its minimum), which would leave a clip of no frame.
  VtrRecStopAfterNumeric.Value = int32_t(getNbFreeFrames()) + 1;
  EXPECT_EQ(RaisedError([] { VtrInputEdit(); }), 213);
  const int16_t clips = ReelClipCount(DestinationReel);
  const int32_t before = getNbFreeFrames();
  VtrRecStopAfterNumeric.Value = 0;
  Tape::position = OneHour;
  Tape::since = Tape::now();
  Tape::pressAt = OneHour + 5;
  EXPECT_EQ(RaisedError([] { VtrInputEdit(); }), 210);
  EXPECT_EQ(ReelClipCount(DestinationReel), clips);
  EXPECT_EQ(getNbFreeFrames(), before);
  EXPECT_EQ(VtrEditInProgress, 0);
  ClockUsecPerFrame = usec;
}

// The board's late-grab check with a clock that keeps pace with the frames (40 ms a retrace
// period, read off the stepped counter): the live video shown while waiting for the pen is no
// late grab, so the first frame after the press is not a drop, for a stop-after count and for
// the pen to pen variant.
int64_t PacedTimerSetAt = 0, PacedTimerValue = 0;
int64_t pacedNow() { return int64_t(irisgl::retraceTime() * 40000.0); }
int pacedGet(struct itimerval* v) {
  const int64_t left = std::max<int64_t>(0, PacedTimerValue - (pacedNow() - PacedTimerSetAt));
  v->it_interval = {};
  v->it_value = timeval{time_t(left / 1000000), suseconds_t(left % 1000000)};
  return 0;
}
int pacedSet(const struct itimerval* v) {
  PacedTimerSetAt = pacedNow();
  PacedTimerValue = int64_t(v->it_value.tv_sec) * 1000000 + v->it_value.tv_usec;
  return 0;
}

TEST_F(CaptureFixture, TheWaitForThePenIsNoLateGrab) {
  const auto get = ClockGetTimer;
  const auto set = ClockSetTimer;
  const int32_t usec = ClockUsecPerFrame;
  ClockGetTimer = pacedGet;
  ClockSetTimer = pacedSet;
  ClockUsecPerFrame = 40000;
  for (const int32_t stopOn : {1, 3}) {  // pen to pen, the stop-after count
    SCOPED_TRACE(stopOn);
    VtrRecStartOn = 1;
    VtrRecStopOn = stopOn;
    VtrRecStopAfterNumeric.Value = 10;
    Tape::position = OneHour;
    Tape::since = Tape::now();
    Tape::speed = 1;
    Tape::pressAt = OneHour + 5;  // five frames into the live video
    if (stopOn == 1) Tape::releaseAtFrame = 2, Tape::pressAtFrame = 10;
    UsecRead(1);
    EXPECT_EQ(RaisedError([] { VtrInputEdit(); }), 0) << "dropped " << VideoDroppedFrame;
    VtrError();
    EXPECT_EQ(ProcessChildren(), 0);
    irisgl::detail::pushEvent(LEFTMOUSE, 0);  // the stopping press released
  }
  ClockGetTimer = get;
  ClockSetTimer = set;
  ClockUsecPerFrame = usec;
}

// The pen variants time nothing by the deck: the board's own late-grab check, which times
// grabs by the clock the stepped counter leaves behind, is given all the time it wants.
class PenCaptureFixture : public CaptureFixture {
 protected:
  void SetUp() override {
    CaptureFixture::SetUp();
    usec_ = ClockUsecPerFrame;
    ClockUsecPerFrame = INT32_MAX / 2;
    Tape::position = OneHour;
    Tape::since = Tape::now();
    Tape::speed = 1;
  }
  void TearDown() override {
    ClockUsecPerFrame = usec_;
    CaptureFixture::TearDown();
  }
  int32_t usec_ = 0;
  static std::string timecode(ClipRecord* clip) {
    char tc[32] = {};
    return softGetTimecode(clip->SoftClip, 0, 0, tc, nullptr);
  }
  static std::string text(int64_t frames) {
    int32_t h, m, s, f;
    Tape::toTime(frames, &h, &m, &s, &f);
    char tc[32];
    std::snprintf(tc, sizeof tc, "%02d:%02d:%02d:%02d", h, m, s, f);
    return tc;
  }
};

TEST_F(PenCaptureFixture, PenToPenLooksForTheSecondPressOnEvenFramesAfterARelease) {
  VtrRecStartOn = 1, VtrRecStopOn = 1;
  const int32_t free = getNbFreeFrames();
  // A press starts it; the button held through the first frames stops nothing; a press
  // seen after 11 frames stops it at the next even count.
  for (auto [pressAt, kept] : std::vector<std::pair<int32_t, int32_t>>{{10, 12}, {11, 12}}) {
    Tape::pressAt = Tape::at(Tape::now()) + 5;
    Tape::releaseAtFrame = 3;
    Tape::pressAtFrame = pressAt;
    EXPECT_EQ(RaisedError([] { VtrInputEdit(); }), 0);
    ClipRecord* clip = lastClip(DestinationReel);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->Frames, kept) << pressAt;
    const std::vector<int64_t> got = positions(clip);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got, run(got.front(), kept));
    EXPECT_GT(got.front(), Tape::pressAt);
    EXPECT_EQ(timecode(clip), "00:00:00:00");
    EXPECT_EQ(VtrEditInProgress, 0);
    EXPECT_EQ(ProcessChildren(), 0);
    irisgl::detail::pushEvent(LEFTMOUSE, 0);
  }
  EXPECT_EQ(getNbFreeFrames(), free - 24);
  expectReferencesMatchHolders();
}

TEST_F(PenCaptureFixture, PenToRecordOutTakesRecordInTwoAfterThePress) {
  VtrRecStartOn = 1, VtrRecStopOn = 0;
  recordRange(2);  // record out at 01:00:02:00
  const int32_t free = getNbFreeFrames();
  Tape::pressAt = OneHour + 5;
  EXPECT_EQ(RaisedError([] { VtrInputEdit(); }), 0);
  ClipRecord* clip = lastClip(DestinationReel);
  ASSERT_NE(clip, nullptr);
  const int64_t in = Tape::frames(VtrRecInHoursNumeric.head.Value, VtrRecInMinutesNumeric.head.Value,
                                  VtrRecInSecondsNumeric.head.Value, VtrRecInFramesNumeric.head.Value);
  // The deck showed the pressed frame or the next one when the press was read.
  EXPECT_GE(in, OneHour + 7);
  EXPECT_LE(in, OneHour + 8);
  EXPECT_EQ(clip->Frames, OneHour + 50 - in);
  const std::vector<int64_t> got = positions(clip);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got, run(got.front(), clip->Frames));
  EXPECT_EQ(timecode(clip), text(in));
  // The record range is amended to what was captured.
  EXPECT_EQ(VtrRecDurSecondsNumeric.head.Value * 25 + VtrRecDurFramesNumeric.head.Value, clip->Frames);
  EXPECT_EQ(getNbFreeFrames(), free - clip->Frames);
  EXPECT_EQ(VtrEditInProgress, 0);
  EXPECT_EQ(ProcessChildren(), 0);
  expectReferencesMatchHolders();

  // A deck that passes record out before the press gives 214 and keeps no frames.
  irisgl::detail::pushEvent(LEFTMOUSE, 0);
  Tape::pressAt = -1;
  recordRange(1);
  Tape::position = OneHour + 20;
  Tape::since = Tape::now();
  const int32_t before = getNbFreeFrames();
  EXPECT_EQ(RaisedError([] { VtrInputEdit(); }), 214);
  EXPECT_EQ(VtrEditInProgress, 0);
  EXPECT_EQ(ProcessChildren(), 0);
  EXPECT_EQ(IsVolumeLock(), 0);
  EXPECT_EQ(getNbFreeFrames(), before);
}

// A press at record out or within the two frames before it leaves nothing to capture: refused
// as a press after record out, with no clip left and the record range as it was. One frame more
// captures that frame. With record out on the day's last frame the deck's two frames would put
// record in after midnight, and a deck rolled on past midnight has passed record out: refused too.
TEST_F(PenCaptureFixture, APressTooNearRecordOutIsRefused) {
  VtrRecStartOn = 1, VtrRecStopOn = 0;
  constexpr int64_t Day = 24 * OneHour;  // 24:00:00:00
  struct Case {
    int64_t in, out, press;  // tape frames: record in (where the tape starts), record out, press
    int32_t kept;
  };
  for (auto [in, out, press, kept] : std::vector<Case>{{OneHour, OneHour + 50, OneHour + 47, 1},
                                                       {OneHour, OneHour + 50, OneHour + 48, 0},
                                                       {OneHour, OneHour + 50, OneHour + 49, 0},
                                                       {Day - 25, Day - 1, Day - 4, 1},
                                                       {Day - 25, Day - 1, Day - 2, 0},
                                                       {Day - 25, Day - 1, Day + 10, 0}}) {
    SCOPED_TRACE(text(press) + " to " + text(out));
    irisgl::detail::pushEvent(LEFTMOUSE, 0);
    Tape::toTime(in, &VtrRecInHoursNumeric.head.Value, &VtrRecInMinutesNumeric.head.Value,
                 &VtrRecInSecondsNumeric.head.Value, &VtrRecInFramesNumeric.head.Value);
    Tape::toTime(out, &VtrRecOutHoursNumeric.head.Value, &VtrRecOutMinutesNumeric.head.Value,
                 &VtrRecOutSecondsNumeric.head.Value, &VtrRecOutFramesNumeric.head.Value);
    Tape::position = in;
    Tape::since = Tape::now();
    Tape::pressAt = press;
    const int16_t clips = Reel[DestinationReel].ClipCount;
    const int32_t free = getNbFreeFrames();
    EXPECT_EQ(RaisedError([] { VtrInputEdit(); }), kept ? 0 : 214);
    if (kept) {
      ASSERT_EQ(Reel[DestinationReel].ClipCount, clips + 1);
      EXPECT_EQ(lastClip(DestinationReel)->Frames, kept);
      ClipDelete(DestinationReel, int16_t(clips));
    } else {
      EXPECT_EQ(Reel[DestinationReel].ClipCount, clips);
      EXPECT_EQ(Tape::frames(VtrRecInHoursNumeric.head.Value, VtrRecInMinutesNumeric.head.Value,
                             VtrRecInSecondsNumeric.head.Value, VtrRecInFramesNumeric.head.Value),
                in);
      EXPECT_EQ(getNbFreeFrames(), free);
      while (Reel[DestinationReel].ClipCount > clips) ClipDelete(DestinationReel, int16_t(clips));
    }
    EXPECT_EQ(VtrEditInProgress, 0);
    EXPECT_EQ(IsVolumeLock(), 0);
    EXPECT_EQ(ProcessChildren(), 0);
  }
  expectReferencesMatchHolders();
}

// The deck's poller actions, as its slot is asked for them.
std::vector<int32_t> PollerActions;

// A capture refused by a full destination reel (322, before its clip exists) leaves every
// clip of the reel as it was, the one the destination points at included, and the deck's
// poller running again: by each entry point and range mode, with the destination on a
// clip of the user's or on the clip the last capture made.
TEST_F(CaptureFixture, ACaptureOntoAFullReelKeepsTheClipsThereAndRestartsThePoller) {
  deck_.LocationProcess = [](VtrFunctionStruct*, int32_t action) {
    PollerActions.push_back(action);
    return int32_t(0);
  };
  ClipStruct* user = clipOf(0, 3, [](int32_t i) { return grey(uint8_t(40 + i)); });
  // Room for one clip more, which a capture takes: the reel is then full.
  while (Reel[0].ClipCount < ReelClipLimit - 1) ReelDoAllocateClip(0, 0, -1);
  destination(0);
  ASSERT_EQ(capture(true).error, 0);
  ClipStruct* captured = lastClip(0);
  ASSERT_EQ(captured->Frames, 50);
  ASSERT_EQ(Reel[0].ClipCount, ReelClipLimit);
  VtrRecStopAfterNumeric.Value = 10;
  struct Case {
    const char* what;
    int32_t startOn, stopOn;
    bool external;
    ClipStruct* at;  // the destination
  };
  const Case cases[] = {
      {"pen to record out", 1, 0, false, user},
      {"pen to pen", 1, 1, false, user},
      {"pen to count", 1, 3, false, user},
      {"pen to pen, after a capture", 1, 1, false, captured},
      {"timecode", 0, 0, false, user},
      {"timecode to the pen", 0, 1, false, user},
      {"external", 0, 0, true, user},
      {"timecode, after a capture", 0, 0, false, captured},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VtrRecStartOn = c.startOn, VtrRecStopOn = c.stopOn;
    DestinationReel = 0;
    DestinationClip = indexOf(0, c.at);
    PollerActions.clear();
    const auto [free, clips, got, error] = capture(!c.external);
    EXPECT_EQ(error, 322);
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(Reel[0].ClipCount, clips);
    // The records are the same and no frame went back to the store.
    EXPECT_EQ(Clip[0][0], user);
    EXPECT_EQ(lastClip(0), captured);
    EXPECT_EQ(getNbFreeFrames(), free);
    EXPECT_EQ(VtrEditInProgress, 0);
    ASSERT_FALSE(PollerActions.empty());
    EXPECT_EQ(PollerActions.back(), 0) << "the poller is running again";
    EXPECT_EQ(ProcessChildren(), 0);
    EXPECT_EQ(IsVolumeLock(), 0);
  }
  expectReferencesMatchHolders();
}

TEST_F(CaptureFixture, EntryPointsRefuseWhatTheyCannotCapture) {
  VtrCurrent = VtrNoneIndex;
  EXPECT_EQ(RaisedError([] { VtrCapture(1, 0, 0, 0, 5, 1); }), 223);
  VtrCurrent = 0;
  EXPECT_EQ(RaisedError([] { VtrCapture(1, 0, 0, 0, -1, 1); }), 209);
  EXPECT_EQ(RaisedError([] { VtrCapture(1, 0, 0, 0, 0, 1); }), 210);
  EXPECT_EQ(RaisedError([] { VtrCapture(1, 0, 0, 0, getNbFreeFrames() + 1, 1); }), 113);
  // A range mode of 2 is refused; other values do nothing.
  for (auto [start, stop, error] : std::vector<std::tuple<int, int, int>>{
           {2, 0, 8}, {2, 1, 8}, {2, 3, 8}, {0, 2, 8}, {1, 2, 8}, {4, 0, 0}, {0, 7, 0}}) {
    VtrRecStartOn = start, VtrRecStopOn = stop;
    EXPECT_EQ(RaisedError([] { VtrCaptureMode(); }), error) << start << " " << stop;
  }
  // The second board captures only from a network deck, which is not offered here.
  VideoDevice = 1;
  testing::internal::CaptureStderr();
  EXPECT_EQ(VtrCapture(1, 0, 0, 0, 5, 1), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "this VTR protocol is not supported\n");
  VideoDevice = 0;
  EXPECT_EQ(ProcessChildren(), 0);
}

}  // namespace
