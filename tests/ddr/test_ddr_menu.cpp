// The recorder's transport, display loop, keys, record window, start and end, headless,
// over a record whose slots log their calls, with a scripted pen for the shuttle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <utility>

#include "shell/menu_draw.h"
#include "platform/process/process.h"
#include "shell/pointer.h"
#include "tests/ddr/ddr_fixture.h"

namespace {

using namespace ddr_test;
using Calls = std::vector<std::string>;

class DdrMenuTest : public DdrTest {
 protected:
  void SetUp() override {
    DdrTest::SetUp();
    Configure({"Ddr ACCOM, hostA, 0, 1, 0, 300", "Ddr WSD, hostW, 0, 1, 0, 300"});
    DdrInit();
    // The logging record in place of what a driver opened.
    FreeDriverRecord(0);
    FreeDriverRecord(1);
    *Ddr[0].device = logged_;
    *Ddr[1].device = logged_;
    Logged::calls.clear();
  }
  static Calls calls(const std::function<void()>& f) {
    Logged::calls.clear();
    f();
    return Logged::calls;
  }
};

TEST_F(DdrMenuTest, TransportOperationsCallTheSelectedRecordersSlots) {
  struct Case {
    const char* name;
    std::function<int32_t()> op;
    Calls expected;
    bool withoutValidity = false;
  };
  const Case cases[] = {
      {"Play", DdrPlay, {"Play 1.0"}},
      {"Reverse", DdrReverse, {"Play -1.0"}},
      {"PrePlay", DdrPrePlay, {"PrePlay"}},
      {"PostPlay", DdrPostPlay, {"PostPlay"}},
      {"LoopOn", DdrLoopOn, {"LoopOn"}},
      {"LoopOff", DdrLoopOff, {"LoopOff"}},
      {"PostRecordFrames", DdrPostRecordFrames, {"PostRecordFrames"}},
      {"ResetInOut", DdrResetInOut, {"ResetInOut"}},
      {"RecordFrame", DdrRecordFrame, {"Record 1"}},
      {"RecordFrames", [] { return DdrRecordFrames(5); }, {"Record 5"}},
      {"PreRecordFrames", [] { return DdrPreRecordFrames(4); }, {"PreRecordFrames 4"}},
      {"StepBack", DdrStepBack, {"Jog -1"}},
      {"StepForward", DdrStepForward, {"Jog 1"}},
      {"SetIn", [] { return DdrSetIn(3); }, {"SetIn 3"}},
      {"SetOut", [] { return DdrSetOut(4); }, {"SetOut 4"}},
      {"ClearSegment", [] { return DdrClearSegment(1); }, {"ClearSegment 1"}},
      {"GoSegment", [] { return DdrGoSegment(1); }, {"GoSegment 1"}},
      {"Loop", [] { return DdrLoop(1, 2, 0.0f); }, {"Loop 1 2 0.0"}},
      {"DefineSegment", [] { return DdrDefineSegment(1, 2, 1.0f); }, {"DefineSegment 1 2 1.0"}},
      {"VideoInput1", DdrVideoInput1, {"VideoIn 1"}},
      {"VideoInput2", DdrVideoInput2, {"VideoIn 2"}},
      {"VideoDisk", DdrVideoDisk, {"VideoIn 0"}},
      {"VideoReference1", DdrVideoReference1, {"VideoRef 1"}},
      {"VideoReference2", DdrVideoReference2, {"VideoRef 2"}},
      {"GoTo", [] { return DdrGoTo(12); }, {"GoTo 12"}},
      {"GoTo past the last frame", [] { return DdrGoTo(1000); }, {"GoTo 300"}},
      {"SetRecordLength", [] { return DdrSetRecordLength(7); }, {"SetRecordLength 7"}, true},
      {"SetTcTrigger", [] { return DdrSetTcTrigger(1, 2, 3, 4); }, {"SetTcTrigger 1234"}, true},
  };
  for (const Case& c : cases) {
    DdrCurrent = 0;
    Ddr[0].valid = 1;
    Calls got;
    EXPECT_EQ(ErrorOf([&] { got = calls([&] { EXPECT_EQ(c.op(), 0); }); }), 0) << c.name;
    EXPECT_EQ(got, c.expected) << c.name;
    // An entry that is not valid is called only by the two operations without the test.
    Ddr[0].valid = 0;
    got = calls([&] { EXPECT_EQ(c.op(), 0); });
    EXPECT_EQ(got, c.withoutValidity ? c.expected : Calls{}) << c.name << " on an invalid entry";
    Ddr[0].valid = 1;
    DdrCurrent = DdrNone;
    EXPECT_EQ(calls([&] { EXPECT_EQ(c.op(), 0); }), Calls{}) << c.name << " on No DDR selected";
  }
}

TEST_F(DdrMenuTest, VariablePlaySendsEachSpeedOnceAndStopsAtZero) {
  EXPECT_EQ(calls([] { DdrVariablePlay(0.5f), DdrVariablePlay(0.5f); }), (Calls{"Play 0.5"}));
  const Calls stop = calls([] { DdrVariablePlay(0.0f); });
  ASSERT_GE(stop.size(), 2u);
  EXPECT_EQ(stop[0], "Play 0.0");
  EXPECT_EQ(stop[1], "Stop");
  EXPECT_FLOAT_EQ(DdrLastSpeed, 0.0f);
  EXPECT_EQ(calls([] { DdrVariablePlay(0.0f); }), Calls{});
}

// A speed is sent once while the pen holds it, but again once another command may have left
// the recorder at another speed; the frame-number poll changes nothing.
TEST_F(DdrMenuTest, VariablePlayIsSentAgainAfterAnotherCommand) {
  struct Case {
    const char* name;
    void (*between)();
    size_t plays;
  } cases[] = {
      {"stop", [] { DdrStop(); }, 2},
      {"go to", [] { DdrGoTo(5); }, 2},
      {"step", [] { DdrStepForward(); }, 2},
      {"first", [] { DdrFirst(); }, 2},
      {"frame-number poll", [] { DdrUpdateFrameNumber(); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DdrLastSpeed = -99.999f;
    const Calls got = calls([&] {
      DdrVariablePlay(1.0f);
      c.between();
      DdrVariablePlay(1.0f);
    });
    EXPECT_EQ(size_t(std::count(got.begin(), got.end(), "Play 1.0")), c.plays);
  }
}

// DdrStop stops, then re-applies the window: with repeat and preview window on and the
// points taken from the desk top, that is a second stop, the segment cleared and the
// normal mode.
TEST_F(DdrMenuTest, StopReappliesTheRecordWindow) {
  EXPECT_EQ(calls([] { DdrStop(); }), (Calls{"Stop", "Stop", "ClearSegment 1", "SetNormMode"}));
  DdrAutoRecord.repeat = 0;
  Ddr[0].windowStart = 10;
  Ddr[0].windowLength = 20;
  EXPECT_EQ(calls([] { DdrStop(); }), (Calls{"Stop", "Loop 10 29 0.0", "GoTo 10"}));
  DdrAutoRecord.previewWindow = 0;
  Ddr[0].loopIn = 12;
  Ddr[0].loopOut = 18;
  EXPECT_EQ(calls([] { DdrStop(); }), (Calls{"Stop", "Loop 12 18 0.0", "GoTo 12"}));
  DdrAutoRecord.repeat = 1;
  EXPECT_EQ(calls([] { DdrStop(); }), (Calls{"Stop", "Stop", "ClearSegment 1", "DefineSegment 12 18 1.0", "GoSegment 1"}));
  DdrAutoRecord.previewWindow = 1;
  DdrFromDeskTop = 0;
  EXPECT_EQ(calls([] { DdrStop(); }),
            (Calls{"Stop", "Stop", "ClearSegment 1", "DefineSegment 10 29 1.0", "GoSegment 1", "SetNormMode"}));
}

TEST_F(DdrMenuTest, FirstAndLastFollowRepeatPreviewAndProtocol) {
  for (DdrStruct* e : {&Ddr[0], &Ddr[1]}) {
    e->windowStart = 10;
    e->windowLength = 20;
    e->loopIn = 12;
    e->loopOut = 18;
  }
  struct Case {
    int32_t entry, repeat, preview;
    Calls first, last;
  };
  const Case cases[] = {
      {0, 0, 1, {"GoTo 10"}, {"GoTo 29"}},
      {0, 0, 0, {"GoTo 12"}, {"GoTo 18"}},
      {0, 1, 1, {"Stop", "GoSegment 1"}, {"GoTo 29"}},
      {0, 1, 0, {"Stop", "GoSegment 1"}, {"GoTo 18"}},
      {1, 0, 1, {"GoTo 10"}, {"GoTo 29"}},
      {1, 1, 1, {"Stop", "GoSegment 1"}, {"GoSegment 1", "Jog -1"}},
  };
  for (const Case& c : cases) {
    DdrCurrent = c.entry;
    DdrAutoRecord.repeat = c.repeat;
    DdrAutoRecord.previewWindow = c.preview;
    EXPECT_EQ(calls([] { DdrFirst(); }), c.first) << c.entry << c.repeat << c.preview;
    EXPECT_EQ(calls([] { DdrLast(); }), c.last) << c.entry << c.repeat << c.preview;
  }
}

TEST_F(DdrMenuTest, KeysDriveTheTransport) {
  DdrAutoRecord.repeat = 0;
  Ddr[0].windowStart = 5;
  Ddr[0].windowLength = 10;
  const std::pair<int16_t, Calls> cases[] = {
      {73, {"Jog -1"}},   {80, {"Jog 1"}},      {162, {"GoTo 5"}},
      {164, {"GoTo 14"}}, {163, {"Play 1.0"}}, {165, {"Play -1.0"}},
      {27, {}},           {163, {"Play 1.0"}},
  };
  for (const auto& [key, expected] : cases) EXPECT_EQ(calls([key = key] { DdrKeyEvent(key); }), expected) << key;
}

TEST_F(DdrMenuTest, TheDisplayLoopPollsEveryFourthPass) {
  Logged::at = 120;
  int updates = 0;
  for (int pass = 1; pass <= 8; ++pass) {
    Logged::calls.clear();
    DdrIdle();
    updates += Count(Logged::calls, "LocationRequest");
    EXPECT_EQ(updates, pass / 4) << pass;
  }
  EXPECT_EQ(DdrFrameNumeric.Value, 120);
  // A recorder that cannot tell leaves the frame alone.
  Logged::at = -1;
  EXPECT_EQ(DdrUpdateFrameNumber(), 0);
  EXPECT_EQ(DdrFrameNumeric.Value, 120);
}

TEST_F(DdrMenuTest, NumericRowsLocateAndKeepTheDelay) {
  DdrFrameNumeric.Value = 42;
  EXPECT_EQ(calls([] { DdrFrameNC(0); }), Calls{});
  for (int32_t code : {1, 2, 3, 4, 5, 6}) EXPECT_EQ(calls([code] { DdrFrameNC(code); }), Calls{"GoTo 42"}) << code;
  DdrPlayDelayNumeric.FloatValue = 2.5f;
  for (int32_t code : {0, 1, 4, 5}) DdrTransportDelayNC(code);
  EXPECT_FLOAT_EQ(Ddr[0].delay, 0.0f);
  DdrTransportDelayNC(2);
  EXPECT_FLOAT_EQ(Ddr[0].delay, 2.5f);
  DdrPlayDelayNumeric.FloatValue = -1.0f;
  DdrTransportDelayNC(3);
  EXPECT_FLOAT_EQ(Ddr[0].delay, -1.0f);
}

TEST_F(DdrMenuTest, RecordWindowFieldsKeepToTheRecorder) {
  DdrStruct& e = Ddr[0];
  e.windowStart = 0;
  e.windowLength = 100;
  // In and out points.
  DdrAutoRecord.inPoint.Value = 60;
  DdrAutoRecord.outPoint.Value = 40;
  EXPECT_EQ(calls([] { DdrSetInPoint(1); }), Calls{});
  EXPECT_EQ(DdrAutoRecord.inPoint.Value, 40);
  EXPECT_EQ(e.loopIn, 40);
  EXPECT_EQ(DdrAutoRecord.outPoint.Min, 40);
  EXPECT_FALSE(calls([] { DdrSetInPoint(2); }).empty());
  DdrAutoRecord.outPoint.Value = 150;
  DdrFromDeskTop = 0;
  e.windowStart = 7;
  EXPECT_EQ(calls([] { DdrSetOutPoint(4); }), Calls{});
  EXPECT_EQ(DdrAutoRecord.outPoint.Value, 100);
  EXPECT_EQ(e.loopOut, 107);
  EXPECT_EQ(DdrAutoRecord.inPoint.Max, 100);
  // Start frame and duration stay inside the recorder's 300 frames.
  DdrAutoRecord.startFrame.Value = 290;
  DdrAutoRecord.frameDuration.Value = 20;
  DdrSetStartFrame();
  EXPECT_EQ(e.windowStart, 290);
  EXPECT_EQ(DdrAutoRecord.frameDuration.Value, 10);
  EXPECT_EQ(DdrAutoRecord.frameDuration.Max, 10);
  EXPECT_EQ(e.windowEnd, 299);
  DdrAutoRecord.allFrames = 0;
  DdrAutoRecordSelectAll();
  EXPECT_EQ(e.windowStart, 0);
  EXPECT_EQ(e.windowEnd, 299);
  DdrAutoRecord.allFrames = 1;
  DdrAutoRecordSelectAll();
  EXPECT_EQ(e.windowStart, 290);
  EXPECT_EQ(e.windowEnd, 299);
  DdrAutoRecord.recordPath = 4;
  DdrAutoRecordSelectPath();
  EXPECT_EQ(e.recordPath, 4);
  // Edit fields.
  DdrEditFlag.editStart.Value = 250;
  DdrEditFlag.editDuration.Value = 100;
  DdrSetEditStart(1);
  EXPECT_EQ(DdrEditFlag.editDuration.Value, 50);
  EXPECT_EQ(DdrEditFlag.editDuration.Max, 50);
  EXPECT_EQ(e.editInfo[0], -1);
  DdrSetEditStart(3);
  EXPECT_EQ(e.editInfo[0], 250);
  DdrSetEditDuration(5);
  EXPECT_EQ(e.editInfo[1], 30);
  DdrSetEditDuration(2);
  EXPECT_EQ(e.editInfo[1], 50);
  // The toggle and the selection kept by the last one applied.
  DdrAutoRecord.on = 1;
  DdrAutoRecordToggle();
  EXPECT_EQ(DdrAutoRecord.on, 0);
  DdrAutoRecordToggle();
  EXPECT_EQ(DdrAutoRecord.on, 1);
  DdrCurrent = 1;
  DdrSetCurrent();
  EXPECT_EQ(DdrCurrent, 0);
}

// The first start places loop in one frame after the window start, a start after the end
// at the window start itself.
TEST_F(DdrMenuTest, StartAndEnd) {
  DdrStart();
  DdrStruct& e = Ddr[0];
  EXPECT_EQ(e.windowStart, 0);
  EXPECT_EQ(e.windowEnd, 299);
  EXPECT_EQ(e.windowLength, 300);
  EXPECT_EQ(e.loopIn, 1);
  EXPECT_EQ(e.loopOut, 300);
  EXPECT_EQ(DdrAutoRecord.inPoint.Value, 0);
  EXPECT_EQ(DdrAutoRecord.outPoint.Value, 299);
  EXPECT_EQ(DdrAutoRecord.on, 1);
  const Calls ended = calls(DdrEnd);
  ASSERT_GE(ended.size(), 3u);
  EXPECT_EQ(ended[0], "LoopOff");
  EXPECT_EQ(ended[1], "Stop");
  EXPECT_EQ(ended[2], "SetNormMode");
  EXPECT_EQ(IdleFunction, nullptr);
  EXPECT_FLOAT_EQ(DdrFrameNumeric.Step, 0.0f);
  EXPECT_EQ(DdrFromDeskTop, 1);
  EXPECT_EQ(DdrAutoRecord.inPoint.Max, 298);
  EXPECT_EQ(DdrAutoRecord.outPoint.Max, 299);
  EXPECT_EQ(e.device->descriptor, -1);
  EXPECT_EQ(e.device->vlanNode, -1);
  EXPECT_EQ(Ddr[0].valid, 1);
  DdrStart();
  EXPECT_EQ(e.loopIn, 0);
  EXPECT_EQ(e.loopOut, 299);
  // A preview runs only with the entry's preview window, counting from the window start.
  DdrStartPreview();
  EXPECT_EQ(DdrFromDeskTop, 1);
  e.previewWindow = 1;
  DdrStartPreview();
  EXPECT_EQ(DdrFromDeskTop, 0);
  EXPECT_EQ(DdrAutoRecord.inPoint.Max, 299);
  EXPECT_EQ(DdrAutoRecord.outPoint.Max, 299);
}

// The recorder button (start, then select) builds the window from the recorder's real
// capacity: one not known yet is asked first, and one below 30 frames is refused with 179
// before anything reaches the recorder. No position the transport then sends lies outside
// the recorder (the loop out of a first start is one past the window).
TEST_F(DdrMenuTest, AStartBuildsTheWindowFromAKnownCapacityOrNothing) {
  struct Case {
    const char* name;
    int32_t frames;  // the entry's capacity at the start
    bool tells;      // the record answers slot Frames (with 500)
    int32_t window;  // the window length of an accepted start; 0: refused
  };
  const Case cases[] = {
      {"unknown, the recorder tells", -1, true, 500},
      {"unknown, the recorder cannot tell", -1, false, 0},
      {"none", 0, true, 0},
      {"negative", -5, true, 0},
      {"too few", 10, true, 0},
      {"the fewest", 30, true, 30},
  };
  auto position = [](const std::string& call, std::vector<int32_t>* out) {
    int32_t a = 0, b = 0;
    if (std::sscanf(call.c_str(), "GoTo %d", &a) == 1) out->push_back(a);
    else if (std::sscanf(call.c_str(), "Loop %d %d", &a, &b) == 2 ||
             std::sscanf(call.c_str(), "DefineSegment %d %d", &a, &b) == 2)
      out->insert(out->end(), {a, b});
  };
  for (const Case& c : cases) {
    DdrStruct& e = Ddr[0];
    DdrCurrent = 0;
    e.frames = 300;
    e.windowLength = e.loopIn = e.loopOut = 0;
    *e.device = logged_;
    ASSERT_EQ(ErrorOf(DdrSelect), 0) << c.name;
    ASSERT_EQ(DdrFrameNumeric.Max, 300);
    if (!c.tells) e.device->Frames = nullptr;
    e.frames = c.frames;
    DdrAutoRecord.repeat = 1;
    DdrAutoRecord.previewWindow = 1;
    Logged::calls.clear();
    const int32_t started = ErrorOf(DdrStart);
    if (c.window == 0) {
      EXPECT_EQ(started, 179) << c.name;
      EXPECT_EQ(Logged::calls, Calls{}) << c.name;
      EXPECT_EQ(e.windowLength, 0) << c.name;
      EXPECT_EQ(e.loopOut, 0) << c.name;
      // The refused selection leaves the frame field's maximum as it was.
      EXPECT_EQ(ErrorOf(DdrSelect), 179) << c.name;
      EXPECT_EQ(DdrFrameNumeric.Max, 300) << c.name;
      continue;
    }
    ASSERT_EQ(started, 0) << c.name;
    EXPECT_EQ(ErrorOf(DdrSelect), 0) << c.name;
    EXPECT_EQ(Count(Logged::calls, "Frames"), c.frames == -1 ? 1 : 0) << c.name;
    EXPECT_EQ(e.frames, c.window) << c.name;
    EXPECT_EQ(e.windowStart, 0) << c.name;
    EXPECT_EQ(e.windowEnd, c.window - 1) << c.name;
    EXPECT_EQ(e.windowLength, c.window) << c.name;
    EXPECT_EQ(DdrFrameNumeric.Max, c.window) << c.name;
    std::vector<int32_t> sent;
    for (const std::string& call : Logged::calls) position(call, &sent);
    for (int32_t repeat : {0, 1})
      for (int32_t preview : {0, 1}) {
        DdrAutoRecord.repeat = repeat;
        DdrAutoRecord.previewWindow = preview;
        for (const std::string& call : calls([] { DdrFirst(), DdrLast(), DdrStop(); })) position(call, &sent);
      }
    EXPECT_FALSE(sent.empty()) << c.name;
    for (int32_t p : sent) {
      EXPECT_GE(p, 0) << c.name;
      EXPECT_LE(p, c.window) << c.name;
    }
  }
}

// Ending on "No DDR selected" empties that entry, which keeps a port text, a title and a
// record, is never busy, and is refused with 179 when selected again.
TEST_F(DdrMenuTest, EndingOnNoDdrSelectedEmptiesIt) {
  DdrCurrent = DdrNone;
  DdrSelect();
  const int32_t menu = DdrMenu = 1;
  EXPECT_EQ(calls(DdrEnd), Calls{});
  DdrStruct& none = Ddr[DdrNone];
  EXPECT_EQ(none.valid, 0);
  ASSERT_NE(none.port, nullptr);
  EXPECT_STREQ(none.port, "");
  EXPECT_NE(none.title, nullptr);
  EXPECT_EQ(none.frames, 0);
  EXPECT_EQ(none.device, DdrEmptyRecord(DdrNone));
  EXPECT_EQ(DdrMenu, menu);
  EXPECT_EQ(DdrCheckSelection(), 0);
  EXPECT_EQ(ErrorOf(DdrSelect), 179);
  DdrStart();  // nothing to start
  EXPECT_EQ(none.windowLength, 0);
  EXPECT_EQ(DdrGoTo(3), 0);
}

TEST_F(DdrMenuTest, EnablingTheMenusMakesTheRecorderButtonLive) {
  size_t rows = 0;
  while (DdrMenuFunctions[rows].Name && *DdrMenuFunctions[rows].Name) ++rows;
  EXPECT_EQ(rows, 37u);
  EXPECT_EQ(DdrMenuFunctions[rows].Kind, uint32_t(MENU_END));
  MenuFunctionRecord& button = DdrMenuFunctions[0];
  ASSERT_STREQ(button.Name, "DiskRecorder");
  EnableDdrMenus();
  EXPECT_EQ(button.Attributes, 0x4202u);
  EXPECT_EQ(button.Action.Plain, DdrStart);
  EXPECT_EQ(button.SecondAction.Function, DdrSelect);
  EXPECT_EQ(button.Pick, MenuPickRect);
  EXPECT_STREQ(DdrMenuFunctions[1].Name, "DiskRecorderDisplay");
  EXPECT_EQ(DdrMenuFunctions[1].Action.Plain, DdrPointerControl);
}

// A pen that follows a script of positions and pressures, one a read (up once it is done).
struct ScriptedPen {
  static inline std::deque<std::pair<int16_t, int16_t>> script;
  static inline int16_t x = 400;
};
class ScriptedTablet : public PointerTablet {
 public:
  const char* name() const override { return "Scripted pen"; }
  int16_t maxPressure() override { return 1023; }
  bool data(int16_t* x, int16_t* y, int16_t* pressure) override {
    *pressure = 0;
    if (!ScriptedPen::script.empty()) {
      ScriptedPen::x = ScriptedPen::script.front().first;
      *pressure = ScriptedPen::script.front().second;
      ScriptedPen::script.pop_front();
    }
    *x = ScriptedPen::x;
    *y = 300;
    return true;
  }
};

class DdrShuttleTest : public DdrMenuTest {
 protected:
  static void SetUpTestSuite() {
    DdrMenuTest::SetUpTestSuite();
    PointerTabletOpen = [](const char*) -> std::unique_ptr<PointerTablet> {
      return std::make_unique<ScriptedTablet>();
    };
    PointerDevice = -1;
    // The pointer's second of rest after it starts and ends passes at once.
    PointerNap = [](long) { return sginap(0); };
    PointerInit();
  }
  static void TearDownTestSuite() {
    PointerUnInit();
    PointerNap = sginap;
  }
  void SetUp() override {
    DdrMenuTest::SetUp();
    VideoWidth = 720;
    ScriptedPen::script = {{400, 0}};
    PointerRead();  // the press point
  }
  static Calls plays(const Calls& c) {
    Calls p;
    for (const std::string& s : c)
      if (s.rfind("Play", 0) == 0) p.push_back(s);
    return p;
  }
};

TEST_F(DdrShuttleTest, AQuarterOfTheVideoWidthPlaysAtNormalSpeed) {
  ScriptedPen::script = {{580, 800}, {580, 800}, {580, 800}, {400, 800}, {400, 800}, {400, 0}};
  const Calls c = calls(DdrPointerControl);
  EXPECT_EQ(plays(c), (Calls{"Play 1.0", "Play 0.0"}));
  ASSERT_FALSE(c.empty());
  EXPECT_EQ(c[2], "Stop");  // at the press point again the recorder stops
  EXPECT_EQ(Count(c, "Stop"), 4);  // and once more on release, each with the window
}

TEST_F(DdrShuttleTest, AHeldPointerSendsOneCommand) {
  ScriptedPen::script = {{310, 800}};
  for (int i = 0; i < 20; ++i) ScriptedPen::script.push_back({310, 800});
  ScriptedPen::script.push_back({310, 0});
  const Calls c = calls(DdrPointerControl);
  EXPECT_EQ(plays(c), (Calls{"Play -0.5"}));
  // Leftward past the press point plays backwards; the release stops.
  EXPECT_EQ(c.back(), "SetNormMode");
  EXPECT_EQ(Count(c, "Stop"), 2);
}

}  // namespace
