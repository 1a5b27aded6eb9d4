// Deck transport, location and the timecode fields: every operation against a driver
// record of counting slots (ready check, retries, recovery, error report, audio monitor),
// the disk recorder as the device, timecode sums and durations, and the range handlers.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "desktop/deck_services.h"
#include "model/timecode.h"
#include "base/error.h"
#include "base/home.h"
#include "base/neighbours.h"
#include "platform/process/process.h"
#include "shell/graphics.h"
#include "shell/menu_dispatch.h"
#include "shell/pointer.h"
#include "vtr/video.h"
#include "vtr/vtr.h"
#include "vtr/vtr_menu.h"

namespace {

// The error number f unwinds with, or 0 when it returns normally. An unwind that carries 0 itself
// falls back on ERROR_Number. What f returns is dropped, so a test that also wants the result
// checks or stores it inside the lambda.
template <typename F>
int32_t ErrorOf(F f) {
  try {
    f();
  } catch (const ErrorUnwind& e) {
    return e.number ? e.number : ERROR_Number;
  }
  return 0;
}

// Slots that log their calls; the next `failures` calls fail with 199 (all of them while
// `always` is set).
struct Slots {
  // One entry a call, the slot's name and its arguments in one string ("Jog -1"); tests compare
  // whole strings, so the format of f() and t() is part of every expectation.
  static inline std::vector<std::string> calls;
  // Counts down one a call: with 3 set, calls one to three fail and the fourth succeeds.
  static inline int failures = 0;
  static inline bool always = false;
  static inline int32_t failure = 199;  // what a failing call returns
  static inline int32_t status = 0;
  // Hours, minutes, seconds, frames: where the deck says it is when asked for its location.
  static inline int32_t at[4] = {0, 0, 0, 0};
  // The call is logged before it can fail, so failed tries count too. While `always` is set,
  // `failures` is not used up and keeps its value for later calls.
  static int32_t op(const std::string& name) {
    calls.push_back(name);
    if (always) return failure;
    if (failures > 0) {
      --failures;
      return failure;
    }
    return 0;
  }
  static std::string f(float v) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", double(v));
    return text;
  }
  // The fields are not padded with zeros: one hour is "1:0:0:0".
  static std::string t(int32_t h, int32_t m, int32_t s, int32_t fr) {
    return std::to_string(h) + ":" + std::to_string(m) + ":" + std::to_string(s) + ":" + std::to_string(fr);
  }
  // A driver record whose slots all end in op(). The lambdas capture nothing and work on the
  // static members alone, so every record made here shares one log and one failure state, which
  // SetUp has to reset between tests.
  static VtrFunctionStruct record() {
    VtrFunctionStruct d = {};
    d.fd = -1;
    d.locationPid = -1;
    d.Stop = [](VtrFunctionStruct*) { return op("Stop"); };
    d.Play = [](VtrFunctionStruct*, float v) { return op("Play " + f(v)); };
    d.Roll = [](VtrFunctionStruct*, float v) { return op("Roll " + f(v)); };
    d.Pause = [](VtrFunctionStruct*) { return op("Pause"); };
    d.Shuttle = [](VtrFunctionStruct*, float v) { return op("Shuttle " + f(v)); };
    d.FastForward = [](VtrFunctionStruct*) { return op("FastForward"); };
    d.Rewind = [](VtrFunctionStruct*) { return op("Rewind"); };
    d.Jog = [](VtrFunctionStruct*, int32_t n) { return op("Jog " + std::to_string(n)); };
    d.SetTimeCodeType = [](VtrFunctionStruct*, int32_t n) { return op("SetTimeCodeType " + std::to_string(n)); };
    d.TapeEE = [](VtrFunctionStruct*, int32_t n) { return op("TapeEE " + std::to_string(n)); };
    d.Standby = [](VtrFunctionStruct*, int32_t n) { return op("Standby " + std::to_string(n)); };
    d.CueTo = [](VtrFunctionStruct*, int32_t h, int32_t m, int32_t s, int32_t fr, int32_t) {
      return op("CueTo " + t(h, m, s, fr));
    };
    d.ResetInOut = [](VtrFunctionStruct*) { return op("ResetInOut"); };
    d.SetIn = [](VtrFunctionStruct*, int32_t h, int32_t m, int32_t s, int32_t fr, int32_t) {
      return op("SetIn " + t(h, m, s, fr));
    };
    d.SetOut = [](VtrFunctionStruct*, int32_t h, int32_t m, int32_t s, int32_t fr, int32_t) {
      return op("SetOut " + t(h, m, s, fr));
    };
    d.Auto = [](VtrFunctionStruct*, int32_t n) { return op("Auto " + std::to_string(n)); };
    d.AutoEdit = [](VtrFunctionStruct*) { return op("AutoEdit"); };
    d.EditVideo = [](VtrFunctionStruct*, int32_t n) { return op("EditVideo " + std::to_string(n)); };
    d.EditOn = [](VtrFunctionStruct*) { return op("EditOn"); };
    d.EditOff = [](VtrFunctionStruct*) { return op("EditOff"); };
    d.LocationProcess = [](VtrFunctionStruct*, int32_t n) { return op("LocationProcess " + std::to_string(n)); };
    // The outputs are filled in before op() decides on failure, so a failing request still
    // delivers a position. The status is written only when it is asked for.
    d.LocationRequest = [](VtrFunctionStruct*, int32_t* h, int32_t* m, int32_t* s, int32_t* fr,
                           int32_t* field, int32_t* st, int32_t withStatus) {
      *h = at[0], *m = at[1], *s = at[2], *fr = at[3], *field = 0;
      if (withStatus) *st = status;
      return op("LocationRequest " + std::to_string(withStatus));
    };
    d.QuickLocationRequest = [](VtrFunctionStruct*, int32_t* s, int32_t* fr) {
      *s = at[2], *fr = at[3];
      return op("QuickLocationRequest");
    };
    d.StatusRequest = [](VtrFunctionStruct*, int32_t* st) {
      *st = status;
      return op("StatusRequest");
    };
    d.Preroll = [](VtrFunctionStruct*, int32_t n) { return op("Preroll " + std::to_string(n)); };
    // The node list is left out of the log; only the recorder node and the count of sources show.
    d.SrcNodeSelect = [](VtrFunctionStruct*, int32_t rec, const int32_t*, int32_t n) {
      return op("SrcNodeSelect " + std::to_string(rec) + " " + std::to_string(n));
    };
    return d;
  }
};

// One deck in the table, driven by the counting slots, at 25 frames a second. Each test starts
// from the same globals because the code under test keeps its state in them.
class VtrTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VtrTableClear();
    // Static, because BaseNeighbours keeps the address after SetUp has returned.
    static const int32_t pal = 0;
    BaseNeighbours.VideoStandard = &pal;
    VideoStandard = 0;
    VtrFCM = FCM_25;
    VtrStatus = 0;
    VtrDevice = 1;
    // More tries than the three failures a test injects, so a retried operation reaches its
    // success on the fourth call.
    VtrOutputRetryNumeric.Value = 10;
    VtrPreRollNumeric.Value = 75;
    VtrAudioCapture = 1;
    VtrEditInProgress = 0;
    VtrNeighbours = VtrNeighbourHooks{};
    IdleFunction = nullptr;
    Slots::calls.clear();
    Slots::failures = 0;
    Slots::always = false;
    Slots::failure = 199;
    Slots::status = 0;
    // The deck starts at 0:0:0:0: a cue test left it a frame short of its own target, and a
    // later cue to the start then waited for the deck for ever.
    std::fill(std::begin(Slots::at), std::end(Slots::at), 0);
    // The deck's driver points at this member, so a test can replace a single slot by assigning to
    // slots_ and the deck uses it from the next call on.
    slots_ = Slots::record();
    Vtr[0] = VtrStruct{};
    Vtr[0].defined = 1;
    Vtr[0].protocol = VtrProtocolNone;
    Vtr[0].driver = &slots_;
    Vtr[0].timeCodeType = 1;
    Vtr[0].videoInputPort = -1;
    VtrTotal = 1;
    VtrCurrent = 0;
  }
  void TearDown() override {
    VtrTableClear();
    VtrFCM = FCM_30;
  }
  VtrFunctionStruct slots_;
};

// What one transport operation is expected to do; EveryOperationFollowsItsRow runs each row
// through success, refusal, passing failure and lasting failure.
struct Op {
  const char* name;
  std::function<int32_t()> call;
  // The first entry is the operation's own call, the one counted in the failure cases; later
  // entries are what follows once it has succeeded.
  std::vector<std::string> calls;  // on success
  // ready: a deck in local or without a cassette refuses it before the driver is called. retried:
  // a failed call is repeated up to the retry count. recover: a final failure also clears
  // VtrEditInProgress.
  bool ready, retried, recover;
  int32_t monitor;  // AudioMonitorFlag afterwards, -1 untouched
  // False for operations that swallow the driver's failure instead of raising it as an error.
  bool reported = true;
};

// The arguments in the expected calls come from the globals SetUp sets: the 75 of Preroll from
// VtrPreRollNumeric, the 1 of SetTimeCodeType from the deck's record. The VtrCueTo row expects a
// single location reading, which holds only if the deck already stands at 1:0:0:0.
std::vector<Op> Ops() {
  return {
      {"VtrPlay", [] { return VtrPlay(); }, {"Play 1.0"}, true, true, true, 1},
      {"VtrRoll", [] { return VtrRoll(); }, {"Roll 1.0"}, true, true, true, 0},
      {"VtrReverse", [] { return VtrReverse(); }, {"Play -1.0"}, true, false, true, 1},
      {"VtrShuttle", [] { return VtrShuttle(0.5f); }, {"Shuttle 0.5"}, true, false, false, 0},
      {"VtrStop", [] { return VtrStop(); }, {"Stop"}, true, true, true, 0},
      {"VtrPause", [] { return VtrPause(); }, {"Pause"}, true, true, true, 0},
      {"VtrFastForward", [] { return VtrFastForward(); }, {"FastForward"}, true, true, true, 0},
      {"VtrRewind", [] { return VtrRewind(); }, {"Rewind"}, true, true, true, 0},
      {"VtrJogForward", [] { return VtrJogForward(); }, {"Jog 1", "Pause"}, true, false, false, 0},
      {"VtrJogReverse", [] { return VtrJogReverse(); }, {"Jog -1", "Pause"}, true, false, false, 0},
      {"VtrAutoEdit", [] { return VtrAutoEdit(); }, {"AutoEdit"}, true, true, true, -1},
      {"VtrAuto", [] { return VtrAuto(1); }, {"Auto 1"}, false, true, true, -1},
      {"VtrEditVideo", [] { return VtrEditVideo(1); }, {"EditVideo 1"}, false, true, true, -1},
      {"VtrEditOn", [] { return VtrEditOn(); }, {"EditOn"}, false, true, true, -1},
      {"VtrEditOff", [] { return VtrEditOff(); }, {"EditOff"}, false, true, true, -1},
      {"VtrSetTimeCodeType", [] { return VtrSetTimeCodeType(); }, {"SetTimeCodeType 1"}, false, true, false, -1},
      {"VtrTapeEE", [] { return VtrTapeEE(); }, {"TapeEE 1"}, true, false, false, -1},
      {"VtrStandby", [] { return VtrStandby(); }, {"Standby 1"}, true, false, false, -1},
      {"VtrStandbySet", [] { return VtrStandbySet(0); }, {"Standby 0"}, false, false, false, -1, false},
      {"VtrPreroll", [] { return VtrPreroll(); }, {"Preroll 75"}, false, true, false, -1},
      {"VtrResetInOut", [] { return VtrResetInOut(); }, {"ResetInOut"}, false, false, false, -1, false},
      {"VtrSetIn", [] { return VtrSetIn(1, 2, 3, 4, 0); }, {"SetIn 1:2:3:4"}, false, true, false, -1},
      {"VtrSetOut", [] { return VtrSetOut(1, 2, 3, 5, 0); }, {"SetOut 1:2:3:5"}, false, true, false, -1},
      {"VtrCueTo", [] { return VtrCueTo(1, 0, 0, 0, 0); }, {"CueTo 1:0:0:0", "LocationRequest 1"}, false, false, false, -1},
      {"VtrLocationRequest", [] { return VtrLocationRequest(1); }, {"LocationRequest 1"}, false, true, false, -1},
      {"VtrQuickLocationRequest", [] { return VtrQuickLocationRequest(); }, {"QuickLocationRequest"}, false, false, false, -1},
      {"VtrStatusRequest", [] { return VtrStatusRequest(); }, {"StatusRequest"}, false, false, false, -1},
      {"VtrSrcNodeSelect", [] { return VtrSrcNodeSelect(4, nullptr, 0); }, {"SrcNodeSelect 4 0"}, false, false, false, -1},
  };
}

// Whole strings are compared, arguments included: "Jog 1" does not count "Jog -1".
int Count(const std::vector<std::string>& calls, const std::string& name) {
  int n = 0;
  for (const std::string& c : calls) n += c == name;
  return n;
}

TEST_F(VtrTransportTest, EveryOperationFollowsItsRow) {
  // Puts the deck at 1:0:0:0, the target of the VtrCueTo row. Anywhere else the cue would go on
  // reading the location, waiting for a deck that does not move.
  Slots::at[0] = 1;
  for (const Op& op : Ops()) {
    SCOPED_TRACE(op.name);
    // Success, and the audio monitor.
    Slots::calls.clear();
    VtrStatus = 0;
    // The operations set the monitor to 0 or 1, so a 7 still there afterwards shows that it was
    // left alone.
    AudioMonitorFlag = 7;
    // Two checks in one: the inner one that the operation returns 0, the outer one that it raised
    // no error on the way.
    EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(op.call(), 0); }), 0);
    EXPECT_EQ(Slots::calls, op.calls);
    EXPECT_EQ(AudioMonitorFlag, op.monitor < 0 ? 7 : op.monitor);
    // Local and no cassette refuse the ready-checked operations without a call.
    for (int32_t bit : {int32_t(VTR_LOCAL), int32_t(VTR_NO_CASSETTE)}) {
      Slots::calls.clear();
      VtrStatus = bit;
      int32_t result = -1;
      EXPECT_EQ(ErrorOf([&] { result = op.call(); }), 0);
      if (op.ready) {
        // The refusal comes back as the result, 217 for local and 218 for no cassette; ErrorOf has
        // just shown that nothing was raised.
        EXPECT_EQ(result, bit == VTR_LOCAL ? 217 : 218);
        EXPECT_TRUE(Slots::calls.empty());
      } else {
        EXPECT_EQ(Count(Slots::calls, op.calls[0]), 1);
      }
    }
    VtrStatus = 0;
    // Three failures, then success: a retried operation calls four times.
    Slots::calls.clear();
    // With 10 tries allowed, a retried row makes 3 failed calls and a good one, 4 in all, and
    // raises nothing. A row without retries stops at its first call.
    Slots::failures = 3;
    int32_t error = ErrorOf([&] { op.call(); });
    if (op.retried) {
      EXPECT_EQ(error, 0);
      EXPECT_EQ(Count(Slots::calls, op.calls[0]), 4);
    } else {
      EXPECT_EQ(Count(Slots::calls, op.calls[0]), 1);
      EXPECT_EQ(error, op.reported ? 199 : 0);
    }
    // A row without retries leaves some of the three failures unused. They would outlast the next
    // part, which fails through `always`, and spoil the success case of the following row.
    Slots::failures = 0;
    // With one try a failure is final: VtrError runs only where the row says.
    VtrOutputRetryNumeric.Value = 1;
    Slots::calls.clear();
    Slots::always = true;
    // 99 is a marker: recovery sets it to 0, and a row without recovery must leave it standing.
    VtrEditInProgress = 99;
    error = ErrorOf([&] { op.call(); });
    Slots::always = false;
    EXPECT_EQ(Count(Slots::calls, op.calls[0]), 1);
    EXPECT_EQ(error, op.reported ? 199 : 0);
    EXPECT_EQ(VtrEditInProgress, op.recover ? 0 : 99);
    VtrEditInProgress = 0;
    VtrOutputRetryNumeric.Value = 10;
  }
}

// A driver's refusal of the deck's timecode type is reported with the type's name.
TEST_F(VtrTransportTest, ARefusedTimecodeTypeIsReportedByName) {
  // Loads the message texts, so that ERROR_Buffer holds a readable report to search for the type's
  // name.
  ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
  Slots::always = true;
  Slots::failure = 193;
  Vtr[0].timeCodeType = 1;
  EXPECT_EQ(ErrorOf([] { VtrSetTimeCodeType(); }), 193);
  EXPECT_NE(std::string(ERROR_Buffer).find("LTC"), std::string::npos) << ERROR_Buffer;
}

// Two ways of having no deck: a record with the null driver, and one not marked as defined
// although its driver is live. Every operation must then succeed without a call, so callers need
// no check of their own.
TEST_F(VtrTransportTest, TheNoDeckRecordDoesNothing) {
  Vtr[0].driver = &VtrNullFunctions;
  for (const Op& op : Ops()) {
    Slots::calls.clear();
    EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(op.call(), 0) << op.name; }), 0) << op.name;
    EXPECT_TRUE(Slots::calls.empty()) << op.name;
  }
  // The counting slots are back as the driver, so only the cleared flag can keep the calls from
  // reaching them.
  Vtr[0].defined = 0;
  Vtr[0].driver = &slots_;
  for (const Op& op : Ops()) EXPECT_EQ(op.call(), 0) << op.name;
  EXPECT_TRUE(Slots::calls.empty());
}

TEST_F(VtrTransportTest, TheDiskRecorderTakesShuttleCueAndLocation) {
  static std::vector<std::string> recorder;
  // Static because the lambdas below capture nothing and VtrNeighbours keeps the addresses of
  // these variables.
  static int32_t device = 1, menu = 1, frame = 0, start = -1;
  recorder.clear();
  VtrNeighbours.DdrDevice = &device;
  VtrNeighbours.DdrValid = [] { return int32_t(1); };
  VtrNeighbours.DdrVariablePlay = [](float speed) {
    recorder.push_back("DdrVariablePlay " + Slots::f(speed));
    return int32_t(0);
  };
  VtrNeighbours.DdrGoTo = [](int32_t n) {
    recorder.push_back("DdrGoTo " + std::to_string(n));
    return int32_t(0);
  };
  // The frame number changes only when this is called, so a location of 1525 shows that the
  // recorder was asked afresh and the old value was not reused.
  VtrNeighbours.DdrUpdateFrameNumber = [] {
    frame = 1525;
    return int32_t(0);
  };
  VtrNeighbours.DdrFrame = &frame;
  VtrNeighbours.DdrRecordStartFrame = &start;
  VtrNeighbours.DdrMenu = &menu;
  // With device 0 and a valid recorder the same operations go to the disk recorder: the deck's
  // slots stay uncalled, and the cue to 0:0:2:0 becomes frame 2 * 25 = 50.
  VtrDevice = 0;
  EXPECT_EQ(VtrShuttle(0.5f), 0);
  EXPECT_EQ(VtrCueTo(0, 0, 2, 0, 0), 0);
  EXPECT_EQ(recorder, (std::vector<std::string>{"DdrVariablePlay 0.5", "DdrGoTo 50"}));
  EXPECT_TRUE(Slots::calls.empty());
  EXPECT_EQ(VtrLocationRequest(1), 0);
  EXPECT_EQ(start, 1525);
  // The three fields are packed into one number, two digits each: 1525 / 25 = 61 seconds, that is
  // 1 minute, 1 second and 0 frames, or 10100.
  EXPECT_EQ(VtrMinutes * 10000 + VtrSeconds * 100 + VtrFrames, 10100);  // 1525 frames at 25
  // Everything is cleared first, so the same position can come back only if VtrUpdateTimeCode
  // fetches the frame number itself.
  VtrHours = VtrMinutes = VtrSeconds = VtrFrames = 0;
  frame = 0;
  VtrUpdateTimeCode(1);
  EXPECT_EQ(VtrMinutes * 10000 + VtrSeconds * 100 + VtrFrames, 10100);
}

TEST_F(VtrTransportTest, CueToWaitsForTheExactTimecode) {
  // The deck gets there on the third reading.
  static int readings = 0;
  readings = 0;
  // Readings one and two give frames 1 and 2, the third gives the target, 10. This slot does not
  // log, which is why the log holds the cue alone.
  slots_.LocationRequest = [](VtrFunctionStruct*, int32_t* h, int32_t* m, int32_t* s, int32_t* f,
                              int32_t* field, int32_t*, int32_t) {
    ++readings;
    *h = 1, *m = 0, *s = 0, *f = readings >= 3 ? 10 : readings;
    *field = 0;
    return int32_t(0);
  };
  EXPECT_EQ(VtrCueTo(1, 0, 0, 10, 0), 0);
  EXPECT_EQ(readings, 3);
  EXPECT_EQ(Slots::calls, (std::vector<std::string>{"CueTo 1:0:0:10"}));
  // With the live video up, the shell's idle function does the reading.
  static int idles = 0;
  idles = 0;
  // Each idle call moves the timecode on one frame, so frame 4 is reached on the fourth. The cue
  // has to look at the timecode again after every call and stop at once: a fifth call would carry
  // it past the target.
  IdleFunction = [] {
    ++idles;
    VtrHours = 2, VtrMinutes = 0, VtrSeconds = 0, VtrFrames = idles;
  };
  EXPECT_EQ(VtrCueTo(2, 0, 0, 4, 0), 0);
  EXPECT_EQ(idles, 4);
  IdleFunction = nullptr;
}

// An independent count to check against: 30 frames a second, less two for each minute not
// divisible by ten. 0:10:0:0 gives 18000 - 2 * (10 - 1) = 17982. It holds only for timecodes that
// exist: the dropped 0:1:0:0 would give 1798, the same as 0:0:59:28.
long DropFrameFormula(int h, int m, int s, int f) {
  long minutes = h * 60L + m;
  return (minutes * 60 + s) * 30 + f - 2 * (minutes - minutes / 10);
}

TEST_F(VtrTransportTest, SumsAndDurationsInEveryFrameCode) {
  struct Sum {
    FrameCodeModes fcm;
    // The start, and the frames to add to it; a negative number steps back.
    int h, m, s, f, add;
    int eh, em, es, ef;
  } sums[] = {
      {FCM_25, 0, 0, 0, 24, 1, 0, 0, 1, 0},      {FCM_30, 0, 0, 59, 29, 1, 0, 1, 0, 0},
      {FCM_30_DROP, 0, 0, 59, 29, 1, 0, 1, 0, 2}, {FCM_30_DROP, 0, 9, 59, 29, 1, 0, 10, 0, 0},
      {FCM_30_DROP, 0, 1, 0, 2, -1, 0, 0, 59, 29}, {FCM_25, 23, 59, 59, 24, 25, 0, 0, 0, 24},
  };
  for (const Sum& c : sums) {
    VtrFCM = c.fcm;
    int32_t h, m, s, f;
    // The frames go in as the last field of the second timecode, far beyond a field's normal range
    // if need be: 25 added to 23:59:59:24 carries through every field and wraps past midnight to
    // 0:0:0:24.
    VtrTimeCodeAdd(&h, &m, &s, &f, c.h, c.m, c.s, c.f, 0, 0, 0, c.add);
    EXPECT_EQ(Slots::t(h, m, s, f), Slots::t(c.eh, c.em, c.es, c.ef)) << c.fcm << " " << c.add;
  }
  VtrFCM = FCM_30_DROP;
  for (int h : {0, 1, 10})
    for (int m : {0, 1, 9, 10, 11, 59})
      for (int s : {0, 30, 59})
        for (int f : {0, 15, 29}) {
          // Frames 0 and 1 do not exist at the start of these minutes, so there is no right
          // duration to compare.
          if (s == 0 && f < 2 && m % 10 != 0) continue;  // dropped frame numbers
          EXPECT_EQ(VtrTimeCodeDuration(0, 0, 0, 0, h, m, s, f), DropFrameFormula(h, m, s, f))
              << h << ":" << m << ":" << s << ";" << f;
        }
  // An end before the start gives a negative duration and is not taken as the next day. Minute 60
  // drops no frame numbers, so the step back over the hour is exactly one frame.
  EXPECT_EQ(VtrTimeCodeDuration(1, 0, 0, 0, 0, 59, 59, 29), -1);
  VtrFCM = FCM_25;
  EXPECT_EQ(VtrTimeCodeDuration(1, 0, 0, 0, 0, 59, 59, 0), -25);
  EXPECT_EQ(VtrTimeCodeDuration(0, 0, 0, 0, 1, 0, 0, 0), 90000);
  VtrFCM = FCM_30;
  EXPECT_EQ(VtrTimeCodeDuration(0, 0, 0, 0, 0, 1, 0, 0), 1800);
}

// The hours field carries pointers to all four fields of its timecode, itself included, so passing
// it alone is enough to set or read the whole group.
void SetGroup(NumericTcStruct& hours, int h, int m, int s, int f) {
  hours.Hours->Value = h, hours.Minutes->Value = m, hours.Seconds->Value = s, hours.Frames->Value = f;
}
std::string Group(const NumericTcStruct& hours) {
  return Slots::t(hours.Hours->Value, hours.Minutes->Value, hours.Seconds->Value, hours.Frames->Value);
}

TEST_F(VtrTransportTest, RangeHandlersKeepInOutAndCountTogether) {
  // In stop mode 3 the count rules: entering the in point puts out 100 frames later, which is 4
  // seconds at 25 frames a second.
  VtrRecStopOn = 3;
  VtrRecStopAfterNumeric.Value = 100;
  VtrHours = 1, VtrMinutes = 0, VtrSeconds = 0, VtrFrames = 0;
  VtrRecInEntry();
  EXPECT_EQ(Group(VtrRecInHoursNumeric), "1:0:0:0");
  EXPECT_EQ(Group(VtrRecOutHoursNumeric), "1:0:4:0");
  EXPECT_EQ(Group(VtrRecDurHoursNumeric), "0:0:4:0");
  // Out before in is pulled up to in; the duration is zero.
  VtrRecStopOn = 0;
  SetGroup(VtrRecInHoursNumeric, 1, 0, 10, 0);
  SetGroup(VtrRecOutHoursNumeric, 1, 0, 5, 0);
  VtrRecAmendDurNC(-1);
  EXPECT_EQ(Group(VtrRecOutHoursNumeric), "1:0:10:0");
  EXPECT_EQ(Group(VtrRecDurHoursNumeric), "0:0:0:0");
  // Other stop modes take the count from the range.
  SetGroup(VtrRecOutHoursNumeric, 1, 0, 12, 5);
  // From 1:0:10:0 to 1:0:12:5 is 2 * 25 + 5 = 55 frames. In this mode the typed out point stands
  // and the count follows it, the reverse of mode 3.
  VtrRecAmendDurNC(-1);
  EXPECT_EQ(VtrRecStopAfterNumeric.Value, 55);
  EXPECT_EQ(Group(VtrRecDurHoursNumeric), "0:0:2:5");
  // A duration sets out and the count; a count sets out.
  SetGroup(VtrRecDurHoursNumeric, 0, 0, 1, 0);
  VtrRecDurNC(-1);
  EXPECT_EQ(Group(VtrRecOutHoursNumeric), "1:0:11:0");
  EXPECT_EQ(VtrRecStopAfterNumeric.Value, 25);
  VtrRecStopAfterNumeric.Value = 50;
  VtrRecStopAfterNC(-1);
  EXPECT_EQ(Group(VtrRecOutHoursNumeric), "1:0:12:0");
  // An increment at 65534 moves the timecode but keeps the count.
  SetGroup(VtrRecInHoursNumeric, 0, 0, 0, 0);
  // 65534 is the most the count field takes. The range itself may grow past it, so out and count
  // can part by a frame here.
  VtrRecStopAfterNumeric.Value = 65534;
  VtrRecStopAfterNC(-1);
  std::string before = Group(VtrRecOutHoursNumeric);
  VtrRecOutInc();
  EXPECT_NE(Group(VtrRecOutHoursNumeric), before);
  EXPECT_EQ(VtrRecStopAfterNumeric.Value, 65534);
  // A decrement steps the count down, and the range (65534 frames again) sets it back.
  VtrRecOutDec();
  EXPECT_EQ(Group(VtrRecOutHoursNumeric), before);
  EXPECT_EQ(VtrRecStopAfterNumeric.Value, 65534);
  // The play range works alike, its stop mode 3 by default.
  EXPECT_EQ(VtrPlayStopOn, 3);
  VtrPlayStopAfterNumeric.Value = 25;
  VtrHours = 2, VtrMinutes = 0, VtrSeconds = 0, VtrFrames = 0;
  VtrPlayInEntry();
  EXPECT_EQ(Group(VtrPlayOutHoursNumeric), "2:0:1:0");
  EXPECT_EQ(Group(VtrPlayDurHoursNumeric), "0:0:1:0");
  // Cue entry and steps.
  VtrHours = 0, VtrMinutes = 0, VtrSeconds = 0, VtrFrames = 24;
  VtrCueEntry();
  VtrCueInc();
  EXPECT_EQ(Group(VtrCueHoursNumeric), "0:0:1:0");
  VtrCueDec();
  EXPECT_EQ(Group(VtrCueHoursNumeric), "0:0:0:24");
  // SetUp does not reset the range fields, so what this test changed must be put back for the
  // tests after it.
  VtrRecStopOn = 0;
  VtrRecStopAfterNumeric.Value = 0;
  VtrPlayStopAfterNumeric.Value = 0;
}

// Ranges that would cross midnight are held at the day's last frame; the duration and the
// count follow, so that the capture and the output measure what the menu shows.
TEST_F(VtrTransportTest, RangesStayWithinTheDay) {
  // Which field the user has just changed; this decides the handler to run.
  enum Change { InPoint, Duration, Count, Clip };
  struct Row {
    const char* what;
    FrameCodeModes fcm;
    bool play;
    int32_t stopOn;
    int in[4];
    Change change;
    // The length asked for, before any limit. The expected count and duration in the same row are
    // what is left of it.
    int32_t frames;
    // At 25 frames a second 23:59:50:0 has 9 * 25 + 24 = 249 frames to the day's last one, so 500
    // is cut to 249. A count held at 65534 is 2621 seconds and 9 frames, which puts out 43:41:9
    // after in.
    const char* out;
    int32_t count, duration;
  } rows[] = {
      {"in entered, counting", FCM_25, false, 3, {23, 59, 50, 0}, InPoint, 500, "23:59:59:24", 249, 249},
      {"duration typed", FCM_25, false, 0, {23, 59, 50, 0}, Duration, 500, "23:59:59:24", 249, 249},
      {"duration typed, counting", FCM_25, false, 3, {23, 59, 50, 0}, Duration, 500, "23:59:59:24", 249, 249},
      {"count typed", FCM_25, false, 0, {23, 59, 50, 0}, Count, 500, "23:59:59:24", 249, 249},
      {"count typed, counting", FCM_25, false, 3, {23, 59, 50, 0}, Count, 500, "23:59:59:24", 249, 249},
      // A duration beyond the count's field: the count is held at its limit; counting, so is
      // the range.
      {"long duration", FCM_25, false, 0, {1, 0, 0, 0}, Duration, 90000, "2:0:0:0", 65534, 90000},
      {"long duration, counting", FCM_25, false, 3, {1, 0, 0, 0}, Duration, 90000, "1:43:41:9", 65534, 65534},
      {"clip, counting", FCM_25, true, 3, {23, 59, 59, 0}, Clip, 100, "23:59:59:24", 24, 24},
      {"clip", FCM_25, true, 0, {23, 59, 59, 0}, Clip, 100, "23:59:59:24", 24, 24},
      {"clip, drop-frame", FCM_30_DROP, true, 3, {23, 59, 59, 0}, Clip, 100, "23:59:59:29", 29, 29},
      {"clip within the day", FCM_25, true, 3, {1, 0, 0, 0}, Clip, 100, "1:0:4:0", 100, 100},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    VtrFCM = row.fcm;
    // References to the fields of the chosen range, so that one body serves both. The InPoint,
    // Duration and Count cases call the record range's handlers, so a play row has to use Clip.
    NumericTcStruct& in = row.play ? VtrPlayInHoursNumeric : VtrRecInHoursNumeric;
    NumericTcStruct& out = row.play ? VtrPlayOutHoursNumeric : VtrRecOutHoursNumeric;
    NumericTcStruct& dur = row.play ? VtrPlayDurHoursNumeric : VtrRecDurHoursNumeric;
    NumericRecord& count = row.play ? VtrPlayStopAfterNumeric : VtrRecStopAfterNumeric;
    (row.play ? VtrPlayStopOn : VtrRecStopOn) = row.stopOn;
    SetGroup(in, row.in[0], row.in[1], row.in[2], row.in[3]);
    // The range starts out empty, so the out point checked below can only come from the handler.
    SetGroup(out, row.in[0], row.in[1], row.in[2], row.in[3]);
    count.Value = 100;
    int h, m, s, f;
    switch (row.change) {
      case InPoint:
        count.Value = row.frames;
        VtrRecAmendDurNC(-1);
        break;
      case Duration:
        TCFramesToInts(row.frames, &h, &m, &s, &f, VtrFCM);
        SetGroup(dur, h, m, s, f);
        VtrRecDurNC(-1);
        break;
      case Count:
        count.Value = row.frames;
        VtrRecStopAfterNC(-1);
        break;
      case Clip:
        VtrPlayRangeForClip(row.frames);
        break;
    }
    EXPECT_EQ(Group(out), row.out);
    EXPECT_EQ(count.Value, row.count);
    // The length is measured twice, from in to out and from the duration fields, since a handler
    // could correct one and leave the other as typed.
    const int32_t length = VtrTimeCodeDuration(in.Hours->Value, in.Minutes->Value, in.Seconds->Value,
                                               in.Frames->Value, out.Hours->Value, out.Minutes->Value,
                                               out.Seconds->Value, out.Frames->Value);
    EXPECT_EQ(length, row.duration);
    EXPECT_EQ(VtrTimeCodeDuration(0, 0, 0, 0, dur.Hours->Value, dur.Minutes->Value, dur.Seconds->Value,
                                  dur.Frames->Value),
              row.duration);
  }
  VtrRecStopOn = 0;
  VtrPlayStopOn = 3;
  VtrRecStopAfterNumeric.Value = 0;
  VtrPlayStopAfterNumeric.Value = 0;
}

TEST_F(VtrTransportTest, DropFrameCountingFollowsTheTapeOnlyInVideoDebug) {
  static const int32_t ntsc = 1;
  BaseNeighbours.VideoStandard = &ntsc;
  VtrFCM = FCM_30;
  VideoDebug = 0;
  // The tape reports drop-frame, but with VideoDebug off the frame code stays as it is.
  Slots::status = VTR_DROP_FRAME | VTR_PLAY;
  VtrUpdateTimeCode(1);
  EXPECT_EQ(VtrFCM, FCM_30);
  // The bit goes away before VideoDebug is turned on, so the reading that follows has it newly
  // set.
  Slots::status = VTR_PLAY;
  VtrUpdateTimeCode(1);
  testing::internal::CaptureStdout();
  VideoDebug = 1;
  Slots::status = VTR_DROP_FRAME | VTR_PLAY;
  VtrUpdateTimeCode(1);
  EXPECT_EQ(VtrFCM, FCM_30_DROP);
  // A cassette change goes back to the default.
  Slots::status = VTR_NO_CASSETTE | VTR_DROP_FRAME;
  VtrUpdateTimeCode(1);
  EXPECT_EQ(VtrFCM, FCM_30);
  VideoDebug = 0;
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Status :  PLAY DROP_FRAME"), std::string::npos);
  static const int32_t pal = 0;
  BaseNeighbours.VideoStandard = &pal;
  // The names come in the function's own order, not that of the argument, each after a space. The
  // driver's bit and bit 30 leave nothing in the text.
  EXPECT_STREQ(PrintStatus(VTR_LOCAL | VTR_EOT | VTR_REC_INHIBIT | VTR_DROP_FRAME | VTR_DRIVER_BIT | (1 << 30)),
               " LOCAL DROP_FRAME REC_INHIBIT EOT");
}

TEST_F(VtrTransportTest, TheEditCheckRefusesAnUnreadyDeckAndAnInhibitedTape) {
  Slots::status = VTR_REC_INHIBIT;
  // The same inhibited tape passes with 1 and is refused with 219 with 12; both ask the deck for
  // its status once.
  EXPECT_EQ(ErrorOf([] { VtrEditCheck(1); }), 0);
  EXPECT_EQ(ErrorOf([] { VtrEditCheck(12); }), 219);
  EXPECT_EQ(Count(Slots::calls, "StatusRequest"), 2);
  Slots::calls.clear();
  // The ready check comes before the status request: a deck in local is refused with 217 and gets
  // no call.
  VtrStatus = VTR_LOCAL;
  EXPECT_EQ(ErrorOf([] { VtrEditCheck(1); }), 217);
  EXPECT_TRUE(Slots::calls.empty());
}

// A pen whose pressure follows a script, one value a read (up once the script is done).
struct ScriptedPen {
  // One value is used up by each read of the tablet, so the length of the script sets how many
  // times a waiting loop goes round.
  static inline std::deque<int16_t> pressures;
  static inline int16_t x = 0;
};
class ScriptedTablet : public PointerTablet {
 public:
  const char* name() const override { return "Scripted pen"; }
  int16_t maxPressure() override { return 1023; }
  // A read succeeds even when the script has run out; it then reports the pen up, so a loop that
  // waits for the release can end.
  bool data(int16_t* x, int16_t* y, int16_t* pressure) override {
    *x = ScriptedPen::x;
    *y = 100;
    *pressure = 0;
    if (!ScriptedPen::pressures.empty()) {
      *pressure = ScriptedPen::pressures.front();
      ScriptedPen::pressures.pop_front();
    }
    return true;
  }
};

class VtrPenTest : public VtrTransportTest {
 protected:
  // The pointer is opened once for the whole suite, with the scripted tablet in place of a real
  // one. The factory must be set before PointerInit, which opens the tablet.
  static void SetUpTestSuite() {
    PointerTabletOpen = [](const char*) -> std::unique_ptr<PointerTablet> {
      return std::make_unique<ScriptedTablet>();
    };
    PointerDevice = -1;
    // The device's messages need no time to be read here.
    PointerNap = [](long) { return sginap(0); };
    PointerInit();
  }
  static void TearDownTestSuite() {
    PointerUnInit();
    PointerNap = sginap;
  }
  void SetUp() override {
    VtrTransportTest::SetUp();
    ScriptedPen::pressures.clear();
    // With the script empty this reads the pen as up, so a press left over from the test before
    // cannot end the first wait.
    PointerRead();
    Slots::calls.clear();
  }
};

TEST_F(VtrPenTest, ACueTheDeckStopsOneShortOfEndsOnAPenPress) {
  // One frame short of the target, and the deck does not move: the cue can end only through the
  // pen.
  Slots::at[0] = 1, Slots::at[1] = 0, Slots::at[2] = 0, Slots::at[3] = 9;
  ScriptedPen::pressures = {0, 0, 0, 0, 800};
  EXPECT_EQ(VtrCueTo(1, 0, 0, 10, 0), 1);
  ASSERT_GE(Slots::calls.size(), 3u);
  EXPECT_EQ(Slots::calls.front(), "CueTo 1:0:0:10");
  EXPECT_EQ(Slots::calls.back(), "Pause");
  // Each turn of the wait reads the location once and the pen once: four readings with the pen up,
  // the fifth with it down. The cue then pauses the deck and returns 1.
  EXPECT_EQ(Count(Slots::calls, "LocationRequest 1"), 5);
}

TEST_F(VtrPenTest, AStatusWaitEndsWhenTheBitsAgreeOrOnThePen) {
  Slots::status = VTR_PLAY | VTR_STANDBY_ON;
  EXPECT_EQ(VtrAwaitStatus(VTR_PLAY, 1, 0), 1);
  // PLAY is still on, yet the wait for 0 is over: it is enough that the two bits are not both set.
  EXPECT_EQ(VtrAwaitStatus(VTR_PLAY | VTR_REC, 0, 0), 1);
  // REC does not come on, so the third reading, the press, ends the wait with 0.
  ScriptedPen::pressures = {0, 0, 800};
  EXPECT_EQ(VtrAwaitStatus(VTR_REC, 1, 0), 0);
}

TEST_F(VtrPenTest, PointerControlShuttlesByThePointerAndStopsOnRelease) {
  MenuFrameCenterX = 400;
  VideoWidth = 720;
  ScriptedPen::x = 400;
  // Takes in the new position before the script is loaded, so this read uses up none of its
  // values.
  PointerRead();
  Slots::calls.clear();
  // Two readings with the pen down; the script is then empty, which counts as the release. The
  // last command has to be speed 0, or the tape would run on.
  ScriptedPen::pressures = {800, 800};
  VtrPointerControl();
  ASSERT_GE(Slots::calls.size(), 2u);
  EXPECT_EQ(Slots::calls.front(), "Shuttle 0.0");
  EXPECT_EQ(Slots::calls.back(), "Shuttle 0.0");
  // At the right edge of the picture the speed is 1.0.
  ScriptedPen::x = 760;
  // The speed is the distance from the centre over half the width: (760 - 400) / 360 = 1.0. No
  // script is loaded this time, so the pen is already up, and the speed is still sent once before
  // the stop.
  PointerRead();
  Slots::calls.clear();
  VtrPointerControl();
  EXPECT_EQ(Slots::calls.front(), "Shuttle 1.0");
  EXPECT_EQ(Slots::calls.back(), "Shuttle 0.0");
}

TEST_F(VtrPenTest, AJogRunsWhileThePenIsDownThenPauses) {
  // Two readings with the pen down give two location updates; the third finds it up and the jog
  // ends in a pause.
  ScriptedPen::pressures = {800, 800, 0};
  EXPECT_EQ(VtrJogForward(), 0);
  EXPECT_EQ(Slots::calls.front(), "Jog 1");
  EXPECT_EQ(Slots::calls.back(), "Pause");
  EXPECT_EQ(Count(Slots::calls, "LocationRequest 1"), 2);
}

}  // namespace
