// The time line widget on an off-screen screen, driven by a scripted pen: the nearest-frame
// scrub and its ends, the marker, the buttons with and without an owner, the two fields'
// keypad callbacks and the rows that follow the owner's fields.
#include "effects/timeline.h"
#include "platform/process/process.h"

#include <string>
#include <vector>

#include "shell/menu_draw.h"
#include "tests/effects/module_fixture.h"

namespace {

std::vector<std::string> calls;
NumericRecord ownFrame, ownFrames;

void note(const char* what) { calls.emplace_back(what); }

class TimeLineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    unsetenv("DISPLAY");
    unsetenv("ZELKO_EVENTS");
    irisgl::setScreenSize(320, 64);
    prefposition(0, 319, 0, 63);
    noborder();
    window = winopen("timeline");
    RGBmode();
    doublebuffer();
    gconfig();
    PointerTabletOpen = [](const char*) -> std::unique_ptr<PointerTablet> { return std::make_unique<ScriptedPen>(); };
    PointerDevice = -1;
    // The pointer's second of rest after it starts and ends passes at once.
    PointerNap = [](long) { return sginap(0); };
    PointerInit();
  }
  static void TearDownTestSuite() {
    PointerUnInit();
    PointerNap = sginap;
    winclose(window);
  }
  void SetUp() override {
    calls.clear();
    ownFrame = {{5}, {1}, {20}, 1};
    ownFrames = {{20}, {1}, {1800}, 1};
    ScriptedPen::script.clear();
    ScriptedPen::last = {0, 0, 0};
    PointerRead();
  }
  void TearDown() override {
    TimeLineClearCallback();
    PickItem = nullptr;
    MenuItem = nullptr;
  }
  static void install() {
    TimeLineSetCallback([] { note("first"); }, [] { note("previous key"); }, [] { note("step backward"); },
                        [] { note("backward"); }, [] { note("forward"); }, [] { note("step forward"); },
                        [] { note("next key"); }, [] { note("last"); }, &ownFrame, &ownFrames,
                        [] { calls.push_back("changed " + std::to_string(ownFrame.Value)); });
  }
  static inline int32_t window = -1;
};

using S = std::vector<std::string>;

TEST_F(TimeLineTest, ScrubbingGivesTheNearestFrameAndTheEndsBeyondTheBar) {
  struct Case {
    int32_t x, left, width, minimum, count, frame;
  } cases[] = {
      {99, 100, 200, 1, 20, 1},      // left of the bar: the minimum
      {300, 100, 200, 1, 20, 20},    // right of it: the count
      {100, 100, 200, 1, 20, 1},     // the left edge
      {299, 100, 200, 1, 20, 20},    // 1 + 0.5 + 19 x 199 / 200 = 20.405
      {110, 100, 200, 1, 20, 2},     // 1 + 0.5 + 0.95: rounded up
      {105, 100, 200, 1, 20, 1},     // 1 + 0.5 + 0.475: rounded down
      {150, 100, 200, -30, 1800, 428},  // a minimum below zero
      {150, 100, 200, 7, 7, 7},      // one frame
  };
  for (const Case& c : cases) {
    const float part = float(c.count - c.minimum) * float(c.x - c.left) / float(c.width);
    const int32_t direct = c.x < c.left ? c.minimum
                           : c.x >= c.left + c.width ? c.count
                                                     : int32_t(double(c.minimum) + 0.5 + double(part));
    EXPECT_EQ(direct, c.frame) << "case x " << c.x;
    EXPECT_EQ(TimeLineFrameAt(c.x, c.left, c.width, c.minimum, c.count), c.frame) << "x " << c.x;
  }

  // The drag: every change stores the frame and runs the changed slot, and the release runs
  // it once more; moves that land on the frame shown change nothing.
  install();
  MenuItemRecord item{};
  item.ScreenX = 100;
  item.Width = 200;
  PickItem = &item;
  ScriptedPen::script.push_back({150, 10, 800});
  PointerRead();
  for (int16_t x : {50, 50, 104, 110, 310, 200}) ScriptedPen::script.push_back({x, 10, 800});
  TimeLine();
  EXPECT_EQ(ownFrame.Value, TimeLineFrameAt(200, 100, 200, 1, 20));
  EXPECT_EQ(calls, (S{"changed 1", "changed 2", "changed 20", "changed 11", "changed 11"}));

  // Without both fields the bar does nothing.
  TimeLineSetCallback(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &ownFrame, nullptr,
                      [] { note("changed"); });
  calls.clear();
  ScriptedPen::script.push_back({150, 10, 800});
  PointerRead();
  ScriptedPen::script.push_back({120, 10, 800});
  TimeLine();
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(ownFrame.Value, 11);
}

TEST_F(TimeLineTest, TheMarkerStandsAtTheFrameAndAtTheLeftForOneFrame) {
  struct Case {
    int32_t value, minimum, count, offset;
  } cases[] = {
      {1, 1, 20, 0},
      {20, 1, 20, 97},           // the whole width less 3
      {8, 1, 20, 35},            // trunc(7 / 19 x 97)
      {5, 5, 5, 0},              // a count equal to the minimum
      {0, -30, 1800, 1},         // trunc(30 / 1830 x 97)
      {25, 1, 20, 97},           // beyond the count: kept on the canvas
  };
  for (const Case& c : cases) {
    const int32_t direct = c.count > c.minimum
                               ? int32_t(float(c.value - c.minimum) / float(c.count - c.minimum) * float(100 - 3))
                               : 0;
    if (c.value <= c.count) {
      EXPECT_EQ(direct, c.offset) << "value " << c.value;
    }
    EXPECT_EQ(TimeLineMarkerOffset(c.value, c.minimum, c.count, 0, 100), c.offset) << "value " << c.value;
  }

  // Drawn: five columns in the item's released colour, none while no owner is installed.
  uint32_t colour = 0;
  auto markerRow = [&colour] {
    frontbuffer(1);
    backbuffer(0);
    cpack(0);
    clear();
    ButtonCanvasLeft = 10, ButtonCanvasRight = 110, ButtonCanvasBottom = 0, ButtonCanvasTop = 9;
    TimeLineDisplay();
    std::vector<uint32_t> row(128);
    readsource(SRC_FRONT);
    lrectread(0, 5, 127, 5, row.data());
    readsource(SRC_AUTO);
    std::vector<int> lit;
    for (int i = 0; i < 128; ++i)
      if (row[size_t(i)] & 0xFFFFFF) lit.push_back(i);
    colour = lit.empty() ? 0 : row[size_t(lit[0])] & 0xFFFFFF;
    return lit;
  };
  MenuItemRecord item{};
  item.InActiveColor = 1;
  item.ActiveColor = 2;
  MenuItem = &item;
  const uint32_t saved1 = MenuColors[1].Display, saved2 = MenuColors[2].Display;
  MenuColors[1].Display = 0xFF00FFFF;
  MenuColors[2].Display = 0xFFFF0000;
  EXPECT_TRUE(markerRow().empty()) << "no owner, no marker";
  install();
  ownFrame.Value = 8;
  EXPECT_EQ(markerRow(), (std::vector<int>{45, 46, 47, 48, 49}));
  // The colours as the screen holds them, drawn directly.
  auto shown = [](uint32_t packed) {
    frontbuffer(1);
    backbuffer(0);
    cpack(packed);
    rectfi(0, 0, 3, 3);
    uint32_t p = 0;
    readsource(SRC_FRONT);
    lrectread(1, 1, 1, 1, &p);
    readsource(SRC_AUTO);
    return p & 0xFFFFFF;
  };
  const uint32_t released = colour;
  EXPECT_EQ(released, shown(0xFF00FFFF)) << "the released colour";
  item.Status = 1;
  markerRow();
  EXPECT_EQ(colour, shown(0xFFFF0000)) << "the pressed colour";
  EXPECT_NE(colour, released);
  item.Status = 0;
  ownFrames.Value = 1;
  ownFrame.Value = 1;
  EXPECT_EQ(markerRow(), (std::vector<int>{10, 11, 12, 13, 14})) << "one frame: at the left edge";
  MenuColors[1].Display = saved1;
  MenuColors[2].Display = saved2;
}

TEST_F(TimeLineTest, ButtonsMoveTheFrameThenRunTheirSlots) {
  struct Case {
    void (*button)();
    int32_t from, to;
    const char* slot;
  } cases[] = {
      {TimeLineFirst, 5, 1, "first"},
      {TimeLineLast, 5, 18, "last"},  // the frame count, not the field's maximum 20
      {TimeLineStepBackward, 5, 4, "step backward"},
      {TimeLineStepBackward, 1, 1, "step backward"},
      {TimeLineStepForward, 5, 6, "step forward"},
      {TimeLineStepForward, 20, 20, "step forward"},  // at the maximum the slot still runs
      {TimeLinePreviousKey, 5, 5, "previous key"},
      {TimeLineBackward, 5, 5, "backward"},
      {TimeLineForward, 5, 5, "forward"},
      {TimeLineNextKey, 5, 5, "next key"},
  };
  install();
  ownFrames.Value = 18;
  for (const Case& c : cases) {
    calls.clear();
    ownFrame.Value = c.from;
    c.button();
    EXPECT_EQ(ownFrame.Value, c.to) << c.slot;
    EXPECT_EQ(calls, S{c.slot});
  }

  // With no owner the buttons move nothing and run nothing.
  TimeLineClearCallback();
  calls.clear();
  ownFrame.Value = 5;
  for (const Case& c : cases) c.button();
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(ownFrame.Value, 5);
  EXPECT_EQ(TimeLineFrameNumeric.Value, 1);
  EXPECT_EQ(TimeLineFramesNumeric.Value, 100);
}

TEST_F(TimeLineTest, AHeldStepReturnsAfterItsPauseWithThePenStillDown) {
  install();
  ScriptedPen::script.push_back({10, 10, 800});
  PointerRead();
  // Far more held samples than half a second of one-tick naps reads.
  for (int i = 0; i < 2000; ++i) ScriptedPen::script.push_back({10, 10, 800});
  TimeLineStepForward();
  EXPECT_EQ(ownFrame.Value, 6);
  EXPECT_FALSE(ScriptedPen::script.empty()) << "the pause ended before the release";
  EXPECT_GT(PointerRead(), 0);
  ScriptedPen::script.clear();

  // Released at once: no pause.
  ScriptedPen::script.push_back({10, 10, 0});
  PointerRead();
  TimeLineStepBackward();
  EXPECT_EQ(ownFrame.Value, 5);
}

TEST_F(TimeLineTest, TheFieldsFollowTheOwnerAndTheCountLowersTheFrame) {
  EXPECT_EQ(TimeLineMenuFunctions[8].Data, &TimeLineFrameNumeric);
  EXPECT_EQ(TimeLineMenuFunctions[9].Data, &TimeLineFrameNumeric);
  EXPECT_EQ(TimeLineMenuFunctions[10].Data, &TimeLineFramesNumeric);
  install();
  EXPECT_EQ(TimeLineMenuFunctions[8].Data, &ownFrame);
  EXPECT_EQ(TimeLineMenuFunctions[9].Data, &ownFrame);
  EXPECT_EQ(TimeLineMenuFunctions[10].Data, &ownFrames);

  // The count typed below the current frame lowers it, then the changed slot runs, for every
  // keypad code.
  ownFrame.Value = 15;
  ownFrames.Value = 12;
  TimeLineFramesNC(1);
  EXPECT_EQ(ownFrame.Max, 12);
  EXPECT_EQ(ownFrame.Value, 12);
  ownFrames.Value = 30;
  TimeLineFramesNC(4);
  EXPECT_EQ(ownFrame.Max, 30);
  EXPECT_EQ(ownFrame.Value, 12);
  TimeLineFrameNC(0);
  EXPECT_EQ(calls, (S{"changed 12", "changed 12", "changed 12"}));

  // The owner's own update does the same without running anything.
  calls.clear();
  ownFrames.Value = 7;
  TimeLineUpdate();
  EXPECT_EQ(ownFrame.Max, 7);
  EXPECT_EQ(ownFrame.Value, 7);
  EXPECT_TRUE(calls.empty());

  TimeLineClearCallback();
  EXPECT_EQ(TimeLineMenuFunctions[9].Data, &TimeLineFrameNumeric);
  EXPECT_EQ(TimeLineMenuFunctions[10].Data, &TimeLineFramesNumeric);
  TimeLineUpdate();
  TimeLineFramesNC(1);
  EXPECT_EQ(TimeLineFrameNumeric.Max, 2147483647) << "no owner: the defaults stay";
  EXPECT_TRUE(calls.empty());
}

}  // namespace
