// Output of clips to tape on the simulated board: the deck of the capture tests, in an insert
// edit, records at each tape position the picture the screen shows when the frame after it
// is due (the frames it shows carry their number in their picture); a frame shown late
// backs the edit up five frames; the last attempt's late frame, a range longer than the
// clip, the cue back, and the dump on the second board. The tape's timecode runs over
// midnight: a timecode given to the deck stands for the nearest position of that time of day.
#include <algorithm>
#include <map>
#include <tuple>

#include "tests/support/replay_pointer.h"
#include "tests/vtr/capture_fixture.h"
#include "desktop/play.h"
#include "model/timecode.h"
#include "shell/tile.h"
#include "vtr/vtr_output.h"

namespace {

constexpr int64_t OneHour = 90000;  // 01:00:00:00 at 25 frames a second
constexpr int64_t OneDay = 24 * OneHour;

// The position of the tape nearest to where it is now that shows this timecode.
int64_t onTape(int32_t h, int32_t m, int32_t s, int32_t f) {
  const int64_t now = Tape::at(Tape::now());
  int64_t p = Tape::frames(h, m, s, f);
  while (p + OneDay / 2 <= now) p += OneDay;
  while (p - OneDay / 2 > now) p -= OneDay;
  return p;
}

struct Recorder {
  static inline bool editing = false;
  static inline std::map<int64_t, std::vector<int64_t>> tape;  // position: what it recorded, in order
  static inline int64_t out = 0;
  static inline int32_t slowAt = -1;  // the entry after which the front end is late 3 periods
  static inline int32_t lastShown = -1;
  static inline int32_t stopAt = -1;  // the entry on whose showing the deck stops
  // The deck lays a frame down four periods after it is shown (the deck's record delay of 0
  // puts it at the in point).
  static constexpr int64_t Lag = 4;

  static void shown(int32_t entry) {
    lastShown = entry;
    if (entry == stopAt) Tape::move(0);
    if (entry == slowAt) {
      slowAt = -1;
      vl::sim::skipRetraces(3);
    }
    if (!editing) return;
    const int64_t p = Tape::at(Tape::now()) - Lag;
    if (p < Tape::in || p >= out) return;
    // The picture on show, read from the front buffer as the board sends it.
    std::vector<uint8_t> frame(static_cast<size_t>(FrameBufferSize));
    readsource(SRC_FRONT);
    lrectreadBuffer(frame.data(), 0, int16_t(PIX_FS));
    pixmode(PM_SIZE, 24);
    tape[p].push_back(TapeStampDecode(frame.data()));
  }
};

class OutputTest : public CaptureFixture {
 protected:
  void SetUp() override {
    CaptureFixture::SetUp();
    if (HasFatalFailure()) return;
    // The retrace counter moves only as the output waits for it: a frame is late only where
    // a test makes it so.
    vl::sim::stepRetrace(false);
    ASSERT_TRUE(vl::sim::stepByWaits(dir.path + "/retrace"));
    doublebuffer();
    gconfig();
    swapinterval(1);
    Recorder::editing = false;
    Recorder::tape.clear();
    Recorder::slowAt = Recorder::lastShown = Recorder::stopAt = -1;
    deck_.Auto = [](VtrFunctionStruct*, int32_t) { return int32_t(0); };
    deck_.EditVideo = [](VtrFunctionStruct*, int32_t) { return int32_t(0); };
    deck_.EditOff = [](VtrFunctionStruct*) {
      Recorder::editing = false;
      return int32_t(0);
    };
    deck_.AutoEdit = [](VtrFunctionStruct*) {
      Tape::move(1);
      Tape::cued = false;
      Recorder::editing = true;
      return int32_t(0);
    };
    deck_.SetIn = [](VtrFunctionStruct*, int32_t h, int32_t m, int32_t s, int32_t f, int32_t) {
      Tape::in = onTape(h, m, s, f);
      return int32_t(0);
    };
    deck_.SetOut = [](VtrFunctionStruct*, int32_t h, int32_t m, int32_t s, int32_t f, int32_t) {
      Recorder::out = onTape(h, m, s, f);
      return int32_t(0);
    };
    deck_.CueTo = [](VtrFunctionStruct*, int32_t h, int32_t m, int32_t s, int32_t f, int32_t) {
      const int64_t p = onTape(h, m, s, f);
      Tape::move(0);
      Tape::position = p;
      return int32_t(0);
    };
    Vtr[0].preRoll = 10;
    Vtr[0].recordDelay = 0;
    VtrPreRollNumeric.Value = 10;
    VtrOutputFrameHook = Recorder::shown;
    VtrOutputNap = NapAtOnce;
  }
  void TearDown() override {
    VtrOutputFrameHook = nullptr;
    VtrOutputNap = sginap;
    KillPlayReadAhead();
    // The play range's start and stop modes go back to their start values.
    VtrPlayStartOn = 0;
    VtrPlayStopOn = 3;
    CaptureFixture::TearDown();
  }
  // A front clip of n frames, frame k showing the number 1000 + k.
  void frontClip(int32_t n) {
    front(DestinationReel, clipOf(DestinationReel, n, [](int32_t k) {
      const uint32_t v = uint32_t(1000 + k);
      return flat(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v));
    }));
  }
  static void playRange(int32_t frames) {
    VtrPlayInHoursNumeric.head.Value = 1;
    VtrPlayInMinutesNumeric.head.Value = VtrPlayInSecondsNumeric.head.Value = VtrPlayInFramesNumeric.head.Value = 0;
    int h = 1, m = 0, s = 0, f = 0;
    TCIntsAddDuration(&h, &m, &s, &f, VtrFCM, frames);
    VtrPlayOutHoursNumeric.head.Value = h;
    VtrPlayOutMinutesNumeric.head.Value = m;
    VtrPlayOutSecondsNumeric.head.Value = s;
    VtrPlayOutFramesNumeric.head.Value = f;
    VtrPlayStartOn = VtrPlayStopOn = 0;
  }
  // What the tape holds from the in point: the last frame recorded at each position.
  static std::vector<int64_t> held(int64_t n, int64_t from = OneHour) {
    std::vector<int64_t> out;
    for (int64_t p = from; p < from + n; ++p)
      out.push_back(Recorder::tape.count(p) ? Recorder::tape[p].back() : -1);
    return out;
  }
  static int32_t external(int32_t frames) { return VtrOutputClip(1, 0, 0, 0, 0, 0, 0, 0, frames, 1); }
};

TEST_F(OutputTest, AClipLandsOnTapeFrameForFrameAndTheDeckParksBeforePlayOut) {
  frontClip(50);
  playRange(50);
  EXPECT_EQ(RaisedError([] { VtrOutputEdit(); }), 0) << logText();
  EXPECT_EQ(Tape::ins.front(), OneHour);
  EXPECT_EQ(held(50), run(1000, 50));
  // One attempt: each position got its frame once.
  EXPECT_EQ(Tape::ins.size(), 1u);
  for (const auto& [p, frames] : Recorder::tape) EXPECT_EQ(frames.size(), 1u) << p;
  // Parked one frame before play out, the edit ended.
  EXPECT_EQ(Tape::position, OneHour + 49);
  EXPECT_FALSE(Recorder::editing);
  EXPECT_EQ(VtrEditInProgress, 0);
  EXPECT_EQ(IsVolumeLock(), 0);
  EXPECT_EQ(PlayReadAheadPid.load(), -1);
}

TEST_F(OutputTest, ALateFrameBacksTheEditUpFiveFrames) {
  frontClip(50);
  Recorder::slowAt = 20;
  EXPECT_EQ(external(50), 0);
  // Entry 21 was due while 20 was still on show: the next edit starts at entry 16.
  EXPECT_EQ(Tape::ins, (std::vector<int64_t>{OneHour, OneHour + 16}));
  EXPECT_EQ(held(50), run(1000, 50));
}

TEST_F(OutputTest, ALateFrameInTheFirstFiveStartsAgainAtTheFirst) {
  frontClip(20);
  Recorder::slowAt = 2;
  EXPECT_EQ(external(20), 0);
  EXPECT_EQ(Tape::ins, (std::vector<int64_t>{OneHour, OneHour}));
  EXPECT_EQ(held(20), run(1000, 20));
}

// A retry resumes five frames before the late one and lays down the rest of the range, the
// range crossing midnight or not: the tape ends up holding every frame. A deck pre-rolled to
// before midnight waits for a roll point after it: the in point just before midnight, less
// than a pre-roll after it, or a retry's in point backed up to just after it (late at -1:
// no late frame, one attempt).
TEST_F(OutputTest, ARetryLaysDownTheRestOfARangeOverMidnight) {
  frontClip(50);
  for (auto [h, m, s, f, frames, lateAt] : std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t, int32_t>>{
           {1, 0, 0, 0, 50, 20},
           {23, 59, 59, 0, 50, 20},
           {23, 59, 59, 0, 50, 3},
           {23, 59, 59, 24, 10, -1},  // the roll point at 00:00:00:00
           {0, 0, 0, 5, 10, -1},      // pre-rolled to 23:59:59:20
           {23, 59, 59, 0, 50, 30}}) {  // the retry's in point at 00:00:00:01
    SCOPED_TRACE(testing::Message() << h << ":" << m << ":" << s << ":" << f << " late at " << lateAt);
    Tape::reset();
    // The tape waits at the in point a day in, so that its pre-roll before midnight is on it.
    const int64_t in = Tape::frames(h, m, s, f) + OneDay;
    Tape::position = in;
    Recorder::tape.clear();
    Recorder::slowAt = lateAt;
    EXPECT_EQ(VtrOutputClip(h, m, s, f, 0, 0, 0, 0, frames, 1), 0);
    std::vector<int64_t> ins{in};
    if (lateAt >= 0) ins.push_back(in + std::max(0, lateAt - 4));
    EXPECT_EQ(Tape::ins, ins);
    EXPECT_EQ(held(frames, in), run(1000, frames));
  }
}

// Frame 0 of an attempt goes out two retraces after the one at which the deck showed the
// roll point, however long the set-up after the roll wait took: a count already there starts
// the attempt at once; one past it makes the attempt late at its first frame, and it is done
// again.
TEST_F(OutputTest, TheFirstFrameGoesOutTwoRetracesAfterTheRollPoint) {
  static int32_t drawn = 0, slow = 0;
  for (auto [skip, attempts] : std::vector<std::tuple<int32_t, size_t>>{{0, 1}, {1, 1}, {2, 1}, {3, 2}}) {
    SCOPED_TRACE(testing::Message() << skip << " retraces spent on the recording message");
    frontClip(30);
    playRange(30);
    Tape::reset();
    Tape::position = OneHour - 100;
    Recorder::tape.clear();
    drawn = 0;
    slow = skip;
    MessageDrawBox = [](const char* text) {
      Messages.push_back(text);
      // The first attempt's fourth message, the one shown as recording starts.
      if (++drawn == 4 && slow) vl::sim::skipRetraces(slow);
    };
    EXPECT_EQ(RaisedError([] { VtrOutputEdit(); }), 0);
    EXPECT_EQ(Tape::ins.size(), attempts);
    EXPECT_EQ(held(30), run(1000, 30));
  }
}

// A pen press while frames go out stops the deck, ends the edit and gives the screen back in
// the 32-bit pixel mode, from the deck menu (unwinding with 205) or from another caller
// (result 1).
TEST_F(OutputTest, APenPressMidRecordLeavesTheDeckStoppedAndThePixelModeRestored) {
  for (auto [menu, result, error] : std::vector<std::tuple<bool, int32_t, int32_t>>{{false, 1, 0}, {true, 0, 205}}) {
    SCOPED_TRACE(menu ? "menu" : "external");
    frontClip(50);
    playRange(50);
    Tape::reset();
    Recorder::tape.clear();
    VtrOutputFrameHook = [](int32_t entry) {
      Recorder::shown(entry);
      if (entry == 20) irisgl::detail::pushEvent(LEFTMOUSE, 1);
    };
    int32_t got = 0;
    EXPECT_EQ(RaisedError([&] { menu ? VtrOutputEdit() : void(got = external(50)); }), error);
    if (menu) VtrError();
    irisgl::detail::pushEvent(LEFTMOUSE, 0);
    VtrOutputFrameHook = Recorder::shown;
    EXPECT_EQ(got, result);
    EXPECT_EQ(Recorder::lastShown, 20);
    EXPECT_EQ(Tape::speed, 0);
    EXPECT_FALSE(Recorder::editing);
    EXPECT_EQ(VtrEditInProgress, 0);
    EXPECT_EQ(VtrEditActive, 0);
    EXPECT_EQ(IsVolumeLock(), 0);
    EXPECT_EQ(PlayReadAheadPid.load(), -1);
    ASSERT_NE(irisgl::detail::current(), nullptr);
    EXPECT_EQ(irisgl::detail::current()->ds.pmSize, 32);
    pixmode(PM_SIZE, 32);
  }
}

// A deck that stopped before the end of the range fails the output, the range crossing
// midnight or not; one that ran to the end does not.
TEST_F(OutputTest, ADeckStoppedBeforeTheEndFailsTheOutput) {
  frontClip(50);
  for (auto [h, stopAt, result] : std::vector<std::tuple<int32_t, int32_t, int32_t>>{
           {1, 10, 2}, {23, 10, 2}, {23, -1, 0}, {1, -1, 0}}) {
    SCOPED_TRACE(testing::Message() << h << " h, stopped at " << stopAt);
    Tape::reset();
    const int32_t m = h == 23 ? 59 : 0, s = h == 23 ? 59 : 0;
    Tape::position = Tape::frames(h, m, s, 0);
    Recorder::tape.clear();
    Recorder::stopAt = stopAt;
    EXPECT_EQ(VtrOutputClip(h, m, s, 0, 0, 0, 0, 0, 50, 1), result);
  }
}

TEST_F(OutputTest, WithOneTryALateFrameGivesThreeWithTheDeckCuedFiveBefore) {
  VtrOutputRetryNumeric.Value = 1;
  frontClip(30);
  Recorder::slowAt = 20;
  EXPECT_EQ(external(30), 3);
  // The frame after the last one shown was late (21): the deck waits five before it.
  EXPECT_EQ(Recorder::lastShown, 20);
  EXPECT_EQ(Tape::position, OneHour + 16);
  EXPECT_EQ(VtrEditInProgress, 0);
  EXPECT_EQ(IsVolumeLock(), 0);
  EXPECT_EQ(PlayReadAheadPid.load(), -1);
}

TEST_F(OutputTest, ADeckPastTheRollPointOnEveryAttemptFailsTheOutput) {
  VtrOutputRetryNumeric.Value = 2;
  frontClip(10);
  Tape::late = 2;
  EXPECT_EQ(external(10), 3);
  EXPECT_EQ(Tape::prerolls, 2);
  EXPECT_TRUE(Recorder::tape.empty());
  EXPECT_EQ(Tape::position, OneHour);
  EXPECT_EQ(IsVolumeLock(), 0);
}

TEST_F(OutputTest, ARangeLongerThanTheClipHoldsItsLastFrame) {
  frontClip(10);
  EXPECT_EQ(external(16), 0);
  std::vector<int64_t> want = run(1000, 10);
  want.insert(want.end(), 6, 1009);
  EXPECT_EQ(held(16), want);
}

TEST_F(OutputTest, RefusalsAndTheDumpOnTheSecondBoard) {
  frontClip(5);
  EXPECT_EQ(RaisedError([] { external(-2); }), 209);
  EXPECT_EQ(RaisedError([] { external(0); }), 210);
  const auto status = deck_.StatusRequest;
  deck_.StatusRequest = [](VtrFunctionStruct*, int32_t* st) {
    *st = VTR_REC_INHIBIT;
    return int32_t(0);
  };
  EXPECT_EQ(RaisedError([] { external(5); }), 219);
  deck_.StatusRequest = status;
  for (auto [start, stop, error] : std::vector<std::tuple<int, int, int>>{{1, 0, 8}, {0, 1, 8}, {2, 3, 8}, {4, 0, 0}}) {
    VtrPlayStartOn = start, VtrPlayStopOn = stop;
    EXPECT_EQ(RaisedError([] { VtrOutputMode(); }), error) << start << " " << stop;
  }
  VideoDevice = 1;
  DestinationClipPtr = FrontClipPtr;
  EXPECT_EQ(VtrDump(1, 0, 0, 0, 5), 0);
  VideoDevice = 0;
  EXPECT_TRUE(Recorder::tape.empty());
  EXPECT_EQ(Tape::prerolls, 0);
}

// The deck page's capture and output rows run their action on the press, without waiting for
// the release; with a mouse a held button is a stop, so the edit lets that press go before it
// waits on the deck. Each case runs in a process of its own, handed its script in
// ZELKO_DECK_EVENTS, which holds at its first "idle" until the row's press is read; it prints
// the edit's error and the frames it moved.
void clickTheRowThen(void (*edit)(), int32_t (*moved)()) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  WriteReplayScript("ZELKO_DECK_EVENTS", ReplayClick);
  EXPECT_EXIT(
      {
        UseReplayMouse("ZELKO_DECK_EVENTS");
        short v = 0;
        if (qread(&v) != LEFTMOUSE || v != 1) std::exit(4);  // the row's press
        const int32_t e = RaisedError(edit);
        std::fprintf(stderr, "[error %d, frames %d]\n", int(e), int(moved()));
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "\\[error 0, frames 50\\]");
}

class DeckReplayedCapture : public CaptureFixture {
 protected:
  static void SetUpTestSuite() { TakeReplayScriptFrom("ZELKO_DECK_EVENTS"); }
};
class DeckReplayedOutput : public OutputTest {
 protected:
  static void SetUpTestSuite() { TakeReplayScriptFrom("ZELKO_DECK_EVENTS"); }
};

TEST_F(DeckReplayedCapture, TheClickOnCaptureDoesNotStopIt) {
  recordRange(2);
  clickTheRowThen(VtrInputEdit, [] {
    ClipRecord* kept = lastClip(DestinationReel);
    return kept ? int32_t(kept->Frames) : -1;
  });
}

TEST_F(DeckReplayedOutput, TheClickOnOutputDoesNotStopIt) {
  frontClip(50);
  playRange(50);
  clickTheRowThen(VtrOutputEdit, [] {
    int32_t n = 0;
    for (int64_t p = OneHour; p < OneHour + 50; ++p) n += Recorder::tape.count(p) ? 1 : 0;
    return n;
  });
}

}  // namespace
