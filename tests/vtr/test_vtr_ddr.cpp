// Capture through a disk recorder and from a network deck, and output to a network deck, on
// the simulated board, deck and recorder: a range longer than the recorder's recording
// range goes in chunks each cued to its own start less the pre-roll, and the clip holds
// the tape, next to midnight too; the start clock's pre-roll check; the read-back of no
// frames; an error in the middle of the edit; a writer that fails; a full destination reel;
// a network capture and output in transfers, each cued first; a failed transfer keeps or
// removes the clip.
#include <signal.h>

#include <atomic>
#include <cmath>

#include <string>
#include <vector>

#include "model/clip.h"
#include "platform/arena/arena.h"
#include "base/clock.h"
#include "tests/vtr/capture_fixture.h"
#include "tests/vtr/ddr_sim.h"
#include "tests/vtr/wsd_recorder.h"
#include "vtr/vtrWsd.h"
#include "vtr/vtr_capture.h"
#include "vtr/vtr_ddr.h"
#include "vtr/vtr_output.h"

namespace {

constexpr int64_t OneHour = 90000;  // 01:00:00:00 at 25 frames a second
// Retraces a second of the stepped counter, and the microseconds of one retrace.
constexpr double DdrRate = 20;
constexpr int64_t UsecPerRetrace = int64_t(1e6 / DdrRate);

// The interval timer over the stepped retrace counter. Its clock runs a millisecond a read and
// lets the counter follow it, so the trigger's busy wait ends in the retrace a real clock would
// end it in: as many retraces after the deck's position was read as the wait asked for.
int64_t TimerUsec = 0, TimerStartUsec = 0;
itimerval TimerStart{};
int64_t retraces() { return int64_t(std::floor(irisgl::retraceTime())); }
void timerFollowsTheCounter() {
  const int64_t counter = retraces() * UsecPerRetrace + UsecPerRetrace / 2;
  if (TimerUsec / UsecPerRetrace < retraces()) TimerUsec = counter;
}
int steppedSetTimer(const itimerval* v) {
  timerFollowsTheCounter();
  TimerStart = *v;
  TimerStartUsec = TimerUsec;
  return 0;
}
int steppedGetTimer(itimerval* v) {
  timerFollowsTheCounter();
  TimerUsec += 1000;
  while (retraces() < TimerUsec / UsecPerRetrace) vl::sim::skipRetraces(1);
  const int64_t left = int64_t(TimerStart.it_value.tv_sec) * 1000000 + TimerStart.it_value.tv_usec -
                       (TimerUsec - TimerStartUsec);
  *v = {};
  v->it_value.tv_sec = left / 1000000;
  v->it_value.tv_usec = left % 1000000;
  return 0;
}

template <typename F>
int32_t Raised(F f) {
  try {
    f();
  } catch (const ErrorUnwind& e) {
    return e.number ? e.number : ERROR_Number;
  }
  return 0;
}

bool tapeAt(int64_t retrace, int w, int h, uint32_t* out) {
  const uint32_t v = TapeStamp(Tape::at(retrace));
  std::fill(out, out + size_t(w) * size_t(h), v);
  return true;
}

class DdrCaptureTest : public CaptureFixture {
 protected:
  void SetUp() override {
    CaptureFixture::SetUp();
    if (HasFatalFailure()) return;
    irisgl::setRetraceRate(DdrRate);
    VtrDdrNap = NapAtOnce;
    ClockTicksPerFrame = float(UsecPerRetrace);
    oldGet_ = ClockGetTimer;
    oldSet_ = ClockSetTimer;
    ClockGetTimer = steppedGetTimer;
    ClockSetTimer = steppedSetTimer;
    // The recorder records what the deck's tape shows; the board sees the deck through it.
    sim.deck = tapeAt;
    sim.recordDelay = -3.0f;
    sim.recordMin = 10;
    sim.recordMax = 22;  // 12 frames a chunk
    sim.attachBoard();
    sim.wireVtr(VtrNeighbours);
    Vtr[0].preRoll = 16;
    Vtr[0].playDelay = 0;
    VtrPreRollNumeric.Value = 16;
    VtrPostRollNumeric.Value = 1;
    deck_.CueTo = [](VtrFunctionStruct*, int32_t h, int32_t m, int32_t s, int32_t f, int32_t) {
      Tape::move(0);
      Tape::position = Tape::frames(h, m, s, f);
      Tape::ins.push_back(Tape::position);
      return int32_t(0);
    };
  }
  void TearDown() override {
    VtrNeighbours = VtrNeighbourHooks{};
    ClockTicksPerFrame = 40000.0f;
    ClockGetTimer = oldGet_;
    ClockSetTimer = oldSet_;
    VtrDdrNap = sginap;
    CaptureFixture::TearDown();
  }
  DdrSim sim{100};
  int (*oldGet_)(itimerval*) = nullptr;
  int (*oldSet_)(const itimerval*) = nullptr;
};

TEST_F(DdrCaptureTest, ARangeLongerThanTheRecordingRangeGoesInChunksAndTheClipHoldsTheTape) {
  const int32_t free = getNbFreeFrames();
  ClipRecord* clip = VtrCaptureDdr(1, 0, 0, 0, 30, 1);
  ASSERT_NE(clip, nullptr) << VtrCaptureStatus;
  EXPECT_EQ(VtrCaptureStatus, 0);
  // Three chunks of 12, 12 and 6, each cued at its start less the pre-roll.
  EXPECT_EQ(Tape::ins, (std::vector<int64_t>{OneHour - 16, OneHour + 12 - 16, OneHour + 24 - 16}));
  EXPECT_EQ(positions(clip), run(OneHour, 30));
  int32_t prerecords = 0;
  for (const std::string& l : sim.log()) prerecords += l.rfind("prerecord ", 0) == 0;
  EXPECT_EQ(prerecords, 3);
  EXPECT_EQ(sim.triggers().size(), 3u);
  // Every chunk records at the start of the range and is read back from there.
  int32_t located = 0;
  for (const std::string& l : sim.log()) located += l == "goto 10";
  EXPECT_EQ(located, 3 * 3);
  char tc[32] = {};
  EXPECT_STREQ(softGetTimecode(clip->SoftClip, 0, 0, tc, nullptr), "01:00:00:00");
  EXPECT_EQ(clip->Frames, 30);
  EXPECT_EQ(getNbFreeFrames(), free - 30);
  EXPECT_EQ(sim.input(), 1) << "the board sees the deck again";
  EXPECT_EQ(sim.reference(), 1);
  EXPECT_EQ(VtrEditInProgress, 0);
  EXPECT_EQ(InputClipSprocDone.load(), 1);
  EXPECT_EQ(ProcessChildren(), 0);
  expectReferencesMatchHolders();
}

TEST_F(DdrCaptureTest, TheStartClockNeedsTheDeckWithinThePreRoll) {
  constexpr int64_t OneDay = 24 * OneHour;
  struct Case {
    int32_t ahead;  // frames from the deck to the start point
    int32_t error;
    int64_t deck = OneHour;  // where the deck stands
  };
  // Next to midnight the frames are counted the short way round the day.
  for (const Case c : {Case{0, 207}, Case{-3, 207}, Case{1, 0}, Case{16, 0}, Case{17, 207}, Case{5, 0, OneDay - 3},
                       Case{16, 0, OneDay - 1}, Case{17, 207, OneDay - 3}, Case{-5, 207, OneDay + 2}}) {
    SCOPED_TRACE(testing::Message() << c.ahead << " from " << c.deck);
    Tape::reset();
    Tape::position = c.deck;
    Tape::since = Tape::now();
    int32_t h, m, s, f, usec = -1;
    Tape::toTime(c.deck + c.ahead, &h, &m, &s, &f);
    EXPECT_EQ(Raised([&] { usec = VtrGetStartClockCount(h, m, s, f); }), c.error);
    if (c.error == 0) {
      EXPECT_EQ(usec, int32_t(float(c.ahead) * ClockTicksPerFrame));
    }
  }
}

// A tape running over midnight: the deck pre-rolled to before midnight waits for a roll point
// and a start after it, and a range whose end or whose later chunk is past midnight is
// captured whole, each chunk cued a pre-roll before its start.
TEST_F(DdrCaptureTest, ARangeNextToMidnightIsCapturedWhole) {
  constexpr int64_t OneDay = 24 * OneHour;
  // Times of the morning are a day in on the tape, so that the evening before is on it.
  deck_.CueTo = [](VtrFunctionStruct*, int32_t h, int32_t m, int32_t s, int32_t f, int32_t) {
    Tape::move(0);
    Tape::position = Tape::frames(h, m, s, f) + (h < 12 ? OneDay : 0);
    Tape::ins.push_back(Tape::position);
    return int32_t(0);
  };
  struct Case {
    const char* name;
    int32_t h, m, s, f, count;
    int64_t first;  // on the tape
  };
  const Case cases[] = {
      {"start 5 frames after midnight", 0, 0, 0, 5, 10, OneDay + 5},
      {"end past midnight", 23, 59, 59, 15, 10, OneDay - 10},
      {"the second chunk's pre-roll before midnight", 23, 59, 59, 20, 30, OneDay - 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tape::reset();
    VtrCaptureStatus = -1;
    ClipRecord* clip = nullptr;
    const int32_t error = Raised([&] { clip = VtrCaptureDdr(c.h, c.m, c.s, c.f, c.count, 1); });
    if (error) VtrError();  // as the main loop does with the error
    EXPECT_EQ(error, 0);
    EXPECT_EQ(VtrCaptureStatus, 0);
    EXPECT_EQ(clip ? positions(clip) : std::vector<int64_t>{}, run(c.first, c.count));
    std::vector<int64_t> cues;
    for (int32_t done = 0; done < c.count; done += 12) cues.push_back(c.first + done - 16);
    EXPECT_EQ(Tape::ins, cues);
    EXPECT_EQ(VtrEditInProgress, 0);
    EXPECT_EQ(ProcessChildren(), 0);
  }
  expectReferencesMatchHolders();
}

TEST_F(DdrCaptureTest, ADeckBeyondThePreRollStopsTheEditAndTheErrorRecoveryEndsTheWriter) {
  // The start clock is read some frames after the roll point, 12 frames before the trigger:
  // still more than this pre-roll.
  VtrPreRollNumeric.Value = 3;
  const int32_t free = getNbFreeFrames();
  EXPECT_EQ(Raised([] { VtrCaptureDdr(1, 0, 0, 0, 30, 0); }), 207);
  EXPECT_EQ(VtrEditInProgress, 7);
  VtrError();  // as the main loop does with the error
  EXPECT_EQ(VtrEditInProgress, 0);
  EXPECT_EQ(InputClipSprocDone.load(), 1);
  EXPECT_EQ(ProcessChildren(), 0) << "the writer has ended";
  EXPECT_EQ(getNbFreeFrames(), free) << "nothing was read back: the clip is gone";
  EXPECT_EQ(sim.input(), 1);
  EXPECT_TRUE(sim.triggers().empty());
}

TEST_F(DdrCaptureTest, RefusedCountsAndAReadBackOfNoFrames) {
  EXPECT_EQ(Raised([] { VtrCaptureDdr(1, 0, 0, 0, -1, 1); }), 209);
  EXPECT_EQ(Raised([] { VtrCaptureDdr(1, 0, 0, 0, 0, 1); }), 210);
  EXPECT_EQ(Raised([] { VtrCaptureDdr(1, 0, 0, 0, getNbFreeFrames() + 1, 1); }), 113);
  sim.recordMax = sim.recordMin;
  EXPECT_EQ(Raised([] { VtrCaptureDdr(1, 0, 0, 0, 5, 1); }), 208) << "an empty recording range";
  EXPECT_EQ(VtrEditInProgress, 0);

  sim.clearLog();
  int32_t ring = 3;
  sim.frameNumber = 50;
  EXPECT_EQ(VtrReadDdrFrames(42, 0, &ring, 1), 0);
  EXPECT_EQ(sim.log(), (std::vector<std::string>{"goto 42"}));
  EXPECT_EQ(sim.frameNumber, 42);
  EXPECT_EQ(ring, 3);
}

TEST_F(DdrCaptureTest, APressWhileRecordingLeavesAnExternalCaptureWithStatusTwo) {
  // A press two frames into the first chunk's recording.
  const int32_t free = getNbFreeFrames();
  deck_.LocationRequest = [](VtrFunctionStruct*, int32_t* h, int32_t* m, int32_t* s, int32_t* f, int32_t* field,
                             int32_t* st, int32_t withStatus) {
    const int64_t p = Tape::at(Tape::now());
    Tape::toTime(p, h, m, s, f);
    *field = 0;
    if (withStatus) *st = Tape::status();
    if (VtrEditActive && p >= OneHour + 2) irisgl::detail::pushEvent(LEFTMOUSE, 1);
    return int32_t(0);
  };
  EXPECT_EQ(VtrCaptureDdr(1, 0, 0, 0, 30, 1), nullptr);
  EXPECT_EQ(VtrCaptureStatus, 2);
  EXPECT_EQ(getNbFreeFrames(), free);
  EXPECT_EQ(VtrEditInProgress, 0);
  EXPECT_EQ(ProcessChildren(), 0);
}

// The writer's frame store fails at one entry, ending the writer there. Once it has
// failed, a read-back that waits on the ring without looking at the writer gets a press of
// the pen after FailedNapLimit naps, so that it ends.
int32_t DdrWriterFailsAt = -1;
std::atomic<bool> DdrWriterFailed{false};
int32_t NapsAfterTheFailure = 0;
constexpr int32_t FailedNapLimit = 100000;
long napNoticingTheFailure(long ticks) {
  if (ticks == 0 && DdrWriterFailed.load() && ++NapsAfterTheFailure == FailedNapLimit)
    irisgl::detail::pushEvent(LEFTMOUSE, 1);
  return NapAtOnce(ticks);
}

TEST_F(DdrCaptureTest, AWriterThatFailsStopsTheEditAndTheClipKeepsWhatItWrote) {
  VtrCaptureWriterHook = [](int32_t k) {
    if (k != DdrWriterFailsAt) return;
    DdrWriterFailed = true;
    Error(113);
  };
  VtrDdrNap = napNoticingTheFailure;
  struct Case {
    int32_t failsAt;
    bool menu;
  };
  // Failing in the first chunk, the read-back finds the ring full; in the last chunk (six
  // frames, fewer than the ring holds) it never does, and the end of the edit finds it.
  ASSERT_GT(MemoryTotalBuffers, 6);
  for (const Case c : {Case{5, true}, Case{5, false}, Case{27, true}, Case{27, false}}) {
    SCOPED_TRACE(std::to_string(c.failsAt) + (c.menu ? " (menu)" : " (external)"));
    Tape::reset();
    irisgl::detail::pushEvent(LEFTMOUSE, 0);
    DdrWriterFailsAt = c.failsAt;
    DdrWriterFailed = false;
    NapsAfterTheFailure = 0;
    VtrCaptureStatus = 0;
    const int32_t free = getNbFreeFrames();
    const int16_t clips = Reel[DestinationReel].ClipCount;
    ClipRecord* got = nullptr;
    const int32_t error = Raised([&] { got = VtrCaptureDdr(1, 0, 0, 0, 30, c.menu ? 0 : 1); });
    VtrError();  // as the main loop does with the error
    EXPECT_LT(NapsAfterTheFailure, FailedNapLimit) << "the read-back looks at the writer";
    EXPECT_EQ(got, nullptr);
    if (c.menu) {
      EXPECT_EQ(error, 205);
      ASSERT_EQ(Reel[DestinationReel].ClipCount, clips + 1);
      EXPECT_EQ(positions(lastClip(DestinationReel)), run(OneHour, c.failsAt));
      EXPECT_EQ(getNbFreeFrames(), free - c.failsAt);
      // The kept frames start at the record in.
      char tc[32] = {};
      EXPECT_STREQ(softGetTimecode(lastClip(DestinationReel)->SoftClip, 0, 0, tc, nullptr), "01:00:00:00");
    } else {
      EXPECT_EQ(error, 0);
      EXPECT_EQ(VtrCaptureStatus, 1);
      EXPECT_EQ(Reel[DestinationReel].ClipCount, clips);
      EXPECT_EQ(getNbFreeFrames(), free);
    }
    EXPECT_EQ(sim.input(), 1) << "the board sees the deck again";
    EXPECT_EQ(VtrEditInProgress, 0);
    EXPECT_EQ(ProcessChildren(), 0);
  }
  DdrWriterFailsAt = -1;
}

// An edit refused by a full destination reel (322, before its clip exists) leaves every clip
// of the reel as it was, the one the destination points at included (a clip of the user's or
// the one the last edit made), and the board sees the deck again.
TEST_F(DdrCaptureTest, AnEditOntoAFullReelKeepsTheClipsThere) {
  ClipStruct* user = clipOf(0, 3, [](int32_t i) { return grey(uint8_t(40 + i)); });
  // Room for one clip more, which an edit takes: the reel is then full.
  while (Reel[0].ClipCount < ReelClipLimit - 1) ReelDoAllocateClip(0, 0, -1);
  destination(0);
  ASSERT_NE(VtrCaptureDdr(1, 0, 0, 0, 30, 1), nullptr) << VtrCaptureStatus;
  ClipStruct* captured = lastClip(0);
  ASSERT_EQ(captured->Frames, 30);
  ASSERT_EQ(Reel[0].ClipCount, ReelClipLimit);
  struct Case {
    int32_t external;
    ClipStruct* at;  // the destination
  };
  for (const Case c : {Case{0, user}, Case{1, user}, Case{0, captured}}) {
    SCOPED_TRACE(std::to_string(c.external) + (c.at == user ? " onto the user's clip" : " onto the last edit's"));
    Tape::reset();
    DestinationReel = 0;
    DestinationClip = indexOf(0, c.at);
    const int32_t free = getNbFreeFrames();
    EXPECT_EQ(Raised([&] { VtrCaptureDdr(1, 0, 0, 0, 30, c.external); }), 322);
    VtrError();  // as the main loop does with the error
    EXPECT_EQ(Reel[0].ClipCount, ReelClipLimit);
    // The records are the same and no frame went back to the store.
    EXPECT_EQ(Clip[0][0], user);
    EXPECT_EQ(lastClip(0), captured);
    EXPECT_EQ(getNbFreeFrames(), free);
    EXPECT_EQ(sim.input(), 1) << "the board sees the deck again";
    EXPECT_EQ(VtrEditInProgress, 0);
    EXPECT_EQ(ProcessChildren(), 0);
  }
  expectReferencesMatchHolders();
}

// The network deck: the recorder behind the remote login records the tape at the address
// an edit line names, and the frame transfers load the frames from there.
class WsdCaptureTest : public CaptureFixture {
 protected:
  void SetUp() override {
    CaptureFixture::SetUp();
    if (HasFatalFailure()) return;
    if (!login.listening()) GTEST_SKIP() << "the recorder needs a service table of the test's own (root)";
    ArenaSetDirectory(dir.path + "/run");
    VtrDdrNap = NapAtOnce;
    signal(SIGPIPE, SIG_IGN);
    std::snprintf(vtrWsdUser, sizeof vtrWsdUser, "zelko");
    sim.tape = [](int64_t frame, int w, int h, uint32_t* out) {
      std::fill(out, out + size_t(w) * size_t(h), TapeStamp(frame));
      return true;
    };
    sim.editInfo[0] = 5;
    sim.editInfo[1] = 40;
    sim.editInfo[2] = 0;
    login.watch([this](const std::string& line) { sim.networkLine(line); });
    sim.wireVtr(VtrNeighbours);
    VtrNeighbours.EthernetGetId = [](const char*) { return int32_t(0); };
    VtrNeighbours.EthernetReadFrames = [](ClipRecord* c, int32_t a, int32_t n, int32_t t, int32_t d, int32_t code,
                                          int32_t flag) { return DdrSim::current()->readFrames(c, a, n, t, d, code, flag); };
    VtrNeighbours.EthernetWriteFrames = [](ClipRecord* c, int32_t a, int32_t n, int32_t t, int32_t d, int32_t code,
                                           int32_t flag) { return DdrSim::current()->writeFrames(c, a, n, t, d, code, flag); };
    wsd_ = vtrWsdInit(login.host().c_str(), 0);
    ASSERT_NE(wsd_, nullptr);
    Vtr[0].protocol = VtrProtocolWsd;
    Vtr[0].driver = wsd_;
    VideoDevice = 1;
  }
  void TearDown() override {
    login.watch(nullptr);
    if (wsd_) {
      wsd_->Close(wsd_);
      wsd_->UnInit(wsd_);
      Vtr[0].driver = nullptr;
    }
    VideoDevice = 0;
    VtrNeighbours = VtrNeighbourHooks{};
    VtrDdrNap = sginap;
    CaptureFixture::TearDown();
  }
  // The edit lines the recorder got, without the logouts.
  std::vector<std::string> edits() {
    std::vector<std::string> out;
    for (const std::string& l : login.lines())
      if (l != "logout") out.push_back(l);
    return out;
  }
  std::vector<std::pair<int32_t, int32_t>> sizes() {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const DdrSim::Transfer& t : sim.transfers()) out.push_back({t.n, t.done});
    return out;
  }
  SimWsdRecorder login;
  DdrSim sim{200};
  VtrFunctionStruct* wsd_ = nullptr;
};

TEST_F(WsdCaptureTest, ACaptureOfAHundredAtFortyTransfersFortyFortyAndTwentyEachCuedFirst) {
  ClipRecord* clip = VtrCaptureWsd(1, 0, 0, 0, 100, 0);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(edits(), (std::vector<std::string>{"edit 01:00:00:00 5 1 780", "edit 01:00:00:00 5 40 780",
                                               "edit 01:00:01:15 5 1 780", "edit 01:00:01:15 5 40 780",
                                               "edit 01:00:03:05 5 1 780", "edit 01:00:03:05 5 20 780"}));
  EXPECT_EQ(sizes(), (std::vector<std::pair<int32_t, int32_t>>{{40, 0}, {40, 40}, {20, 80}}));
  for (const DdrSim::Transfer& t : sim.transfers()) {
    EXPECT_TRUE(t.load);
    EXPECT_EQ(t.address, 5);
    EXPECT_EQ(t.total, 100);
    EXPECT_EQ(t.code, 52);
    EXPECT_EQ(t.flag, 1);
  }
  EXPECT_EQ(positions(clip), run(OneHour, 100));
  char tc[32] = {};
  EXPECT_STREQ(softGetTimecode(clip->SoftClip, 0, 0, tc, nullptr), "01:00:00:00");
  expectReferencesMatchHolders();
}

// Either way a capture fails: a transfer that fails ten frames in, or a recorder that drops
// the session at the second transfer's cue (the fifth line: cue, logout, edit, logout, cue).
TEST_F(WsdCaptureTest, AFailedTransferRemovesTheClipOnlyWithDeleteOnError) {
  struct Case {
    const char* name;
    bool viaCapture;  // VtrCapture takes this path on the second board, removing on error
    bool dropped;     // the session drops, else the transfer fails
    int32_t kept;     // frames the kept clip holds, -1: removed
  };
  for (const Case c : {Case{"kept", false, false, 10}, Case{"removed", true, false, -1},
                       Case{"dropped session, kept", false, true, 40}, Case{"dropped session, removed", true, true, -1}}) {
    SCOPED_TRACE(c.name);
    const int32_t free = getNbFreeFrames();
    const int16_t clips = Reel[DestinationReel].ClipCount;
    sim.failTransfers = c.dropped ? 0 : 1;
    sim.transferredBefore = 10;
    sim.transferError = 219;
    if (c.dropped) login.dropAfter(5);
    ClipRecord* got = nullptr;
    const int32_t error =
        Raised([&] { got = c.viaCapture ? VtrCapture(1, 0, 0, 0, 100, 1) : VtrCaptureWsd(1, 0, 0, 0, 100, 0); });
    if (c.dropped) EXPECT_NE(error, 0);
    else EXPECT_EQ(error, 219);
    EXPECT_EQ(got, nullptr);
    if (c.kept < 0) {
      EXPECT_EQ(Reel[DestinationReel].ClipCount, clips);
      EXPECT_EQ(getNbFreeFrames(), free);
    } else {
      ASSERT_EQ(Reel[DestinationReel].ClipCount, clips + 1);
      ClipRecord* clip = lastClip(DestinationReel);
      EXPECT_EQ(clip->Frames, c.kept);
      EXPECT_EQ(positions(clip), run(OneHour, c.kept));
      char tc[32] = {};
      EXPECT_STREQ(softGetTimecode(clip->SoftClip, 0, 0, tc, nullptr), "01:00:00:00");
      ClipDelete(DestinationReel, int16_t(Reel[DestinationReel].ClipCount - 1));
    }
    sim.clearLog();
    login.clear();
  }
}

TEST_F(WsdCaptureTest, RefusalsOfTheNetworkDeck) {
  struct Case {
    const char* name;
    int32_t address, size;
    bool path;
    int32_t count, error;
  };
  const Case cases[] = {
      {"negative count", 5, 40, true, -1, 209}, {"zero count", 5, 40, true, 0, 210},
      {"no address", -1, 40, true, 10, 211},    {"no transfer size", 5, -1, true, 10, 212},
      {"a zero transfer size", 5, 0, true, 10, 212}, {"no path", 5, 40, false, 10, 222},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim.editInfo[0] = c.address;
    sim.editInfo[1] = c.size;
    VtrNeighbours.EthernetGetId = c.path ? [](const char*) { return int32_t(0); } : [](const char*) { return int32_t(-1); };
    EXPECT_EQ(Raised([&] { VtrCaptureWsd(1, 0, 0, 0, c.count, 0); }), c.error);
  }
  EXPECT_TRUE(sim.transfers().empty());
}

TEST_F(WsdCaptureTest, OutputSendsThePlayRangeInTransfersEachLaidToTape) {
  front(DestinationReel, clipOf(DestinationReel, 100, [](int32_t k) {
    const uint32_t v = uint32_t(1000 + k);
    return flat(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v));
  }));
  VtrPlayInHoursNumeric.head.Value = 1;
  VtrPlayInMinutesNumeric.head.Value = VtrPlayInSecondsNumeric.head.Value = VtrPlayInFramesNumeric.head.Value = 0;
  VtrPlayOutHoursNumeric.head.Value = 1;
  VtrPlayOutMinutesNumeric.head.Value = 0;
  VtrPlayOutSecondsNumeric.head.Value = 4;  // 100 frames
  VtrPlayOutFramesNumeric.head.Value = 0;
  sim.editInfo[0] = 0;
  EXPECT_EQ(Raised([] { VtrOutputEdit(); }), 0);
  EXPECT_EQ(sizes(), (std::vector<std::pair<int32_t, int32_t>>{{40, 0}, {40, 40}, {20, 80}}));
  for (const DdrSim::Transfer& t : sim.transfers()) {
    EXPECT_FALSE(t.load);
    EXPECT_EQ(t.code, 53);
  }
  EXPECT_EQ(edits(), (std::vector<std::string>{"edit 0 01:00:00:00 1 780", "edit 0 01:00:00:00 40 780",
                                               "edit 0 01:00:01:15 1 780", "edit 0 01:00:01:15 40 780",
                                               "edit 0 01:00:03:05 1 780", "edit 0 01:00:03:05 20 780"}));
  // Each transfer goes to the recorder's address and is laid to tape from its timecode.
  for (int32_t k = 0; k < 100; ++k) {
    const DdrSim::Picture p = sim.laid(OneHour + k);
    ASSERT_FALSE(p.empty()) << k;
    ASSERT_EQ(p.at(0) & 0xFFFFFF, uint32_t(1000 + k)) << k;
  }
  EXPECT_TRUE(sim.laid(OneHour + 100).empty());

  // A front clip shorter than the range is refused before anything moves.
  VtrPlayOutSecondsNumeric.head.Value = 5;
  sim.clearLog();
  EXPECT_EQ(Raised([] { VtrOutputEdit(); }), 216);
  EXPECT_TRUE(sim.transfers().empty());
}

}  // namespace
