// The DVE viewer's display and the editor's value entry, the idle task's hot keys, and the
// transport: play at both ends, the play lock, and the time line's scrub.
#include <cfloat>

#include "platform/irisgl/internal.h"
#include "shell/keyboard.h"
#include "shell/menu_dispatch.h"
#include "shell/numeric.h"
#include "tests/dve/dve_render_fixture.h"

namespace {

class DveDisplayTest : public DveRenderFixture {
 protected:
  void TearDown() override {
    for (Device d : {Device(LEFTCTRLKEY), Device(AKEY), Device(BKEY), Device(ZKEY)}) hold(d, false);
    KeyboardCheckStatus();
    ScriptedPen::beforeRead = nullptr;
    PickItem = nullptr;
    DvePlayLock = 1;
    DveChannelMode = 0;
    DveApplyChannelMode();
    IdleFunction = nullptr;
    MenuGhostFunction = nullptr;
    DveRenderFixture::TearDown();
  }
  static void hold(Device d, bool on) { irisgl::detail::pushEvent(d, on ? 1 : 0); }
  // A press that the menu engine has read, the moves, then the release; `run` is the handler.
  static void drag(std::initializer_list<int> steps, void (*run)(), int16_t raw = 1018) {
    int16_t x = 100;
    ScriptedPen::script.clear();
    pen({{x, 100, raw}});
    PointerRead();
    pen({{x, 100, raw}});
    for (int dx : steps) {
      x = int16_t(x + dx);
      pen({{x, 100, raw}, {x, 100, raw}, {x, 100, raw}});
    }
    pen({{x, 100, 0}});
    run();
  }
  // The frames shown by a play: the current frame at each of its pointer reads.
  static inline std::vector<int32_t> shown;
  static void watchFrames() {
    shown.clear();
    ScriptedPen::beforeRead = [] {
      if (shown.empty() || shown.back() != DveFrameNumeric.Value) shown.push_back(DveFrameNumeric.Value);
    };
  }
};

TEST_F(DveDisplayTest, TheDisplayInstallsTheIdleTaskAndDrawsByMode) {
  scene();
  DveDisplay();
  EXPECT_EQ(IdleFunction, DveEffectBackgroundTask);
  EXPECT_EQ(MenuGhostFunction, DveGhost);
  EXPECT_EQ(DveRenderLevel, 1) << "an invalid result shows the quick render";
  DveRenderRefine();
  ASSERT_EQ(DveRenderLevel, 2);
  record();
  DveDisplayImage();
  stop();
  EXPECT_EQ(DveRenderLevel, 2) << "a valid result is shown as it is";
  EXPECT_EQ(count("lrectwrite"), 1u);
  // The other modes write their picture; 5 draws nothing.
  for (int32_t mode : {0, 1, 2, 4, 5}) {
    DveDisplayMode = mode;
    record();
    DveDisplayImage();
    stop();
    EXPECT_EQ(count("lrectwrite"), mode == 5 ? 0u : 1u) << mode;
  }
}

TEST_F(DveDisplayTest, TheValueDragFollowsThePressure) {
  ChannelStruct* focal = channel("camera/focal");  // drag step 0.5
  CeSetCurrentChannel(DveEditor, focal);
  // Full pressure (50): twenty units give 20 x 50 / 50 = 20, halved to 10, so 5.
  drag({20}, [] { DveValueEntry(DveEditor); });
  EXPECT_FLOAT_EQ(ChGetCurrentValue(focal), 40);
  EXPECT_EQ(ChGetSize(focal), 1) << "keyed with auto key";
  EXPECT_EQ(DveFullRedraw, 1);
  // Light pressure, one-unit moves: every step truncates to nothing.
  drag({1, 1, 1}, [] { DveValueEntry(DveEditor); }, 200);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(focal), 40);
}

TEST_F(DveDisplayTest, TheKeypadInModeSevenScalesTheUnlockedKeyValues) {
  ChannelStruct* x = channel("object/translate/x");
  DvePathModes[0] = 0;
  ChSetValue(x, 10);
  ChKey(x, 2, 1);
  ChSetValue(x, -30);
  ChKey(x, 6, 1);
  ChSetValue(x, 7);
  ChKey(x, 9, 1);
  ChKeySetValueLock(ChGetKeyFromIndex(x, 2), 1);
  CeSetCurrentChannel(DveEditor, x);
  DveChannelMode = 7;
  // A click opens the keypad on an amount of 0 without limits.
  ScriptedPen::script.clear();
  DveValueEntry(DveEditor);
  EXPECT_EQ(DveValueNumeric.FloatValue, 0);
  EXPECT_EQ(DveValueNumeric.FloatMin, -FLT_MAX);
  EXPECT_EQ(DveValueNumeric.FloatMax, FLT_MAX);
  NumericEnd();
  const auto values = [x] {
    std::vector<float> v;
    for (int32_t i = 0; i < ChGetSize(x); ++i) v.push_back(ChKeyGetValue(ChGetKeyFromIndex(x, i)));
    return v;
  };
  for (float amount : {2.0f, 0.0f}) {
    DveValueEntryDone(NUMERIC_OPENED);
    DveValueNumeric.FloatValue = amount;
    DveValueEntryDone(NUMERIC_UPDATED);
    DveValueEntryDone(NUMERIC_ENDED);
    EXPECT_EQ(values(), (std::vector<float>{20, -60, 7})) << amount;
  }
}

TEST_F(DveDisplayTest, AHotKeyAloneChoosesItsEditMode) {
  DveActive = 0;
  hold(Device(AKEY), true);
  DveEffectBackgroundTask();
  EXPECT_EQ(DveChannelMode, 1);
  EXPECT_EQ(CeGetEditMode(DveEditor), 1);
  hold(Device(BKEY), true);  // two hot keys
  DveEffectBackgroundTask();
  EXPECT_EQ(DveChannelMode, 1);
  hold(Device(AKEY), false);
  hold(Device(LEFTCTRLKEY), true);  // Ctrl with a hot key
  DveEffectBackgroundTask();
  EXPECT_EQ(DveChannelMode, 1);
  hold(Device(LEFTCTRLKEY), false);
  hold(Device(BKEY), false);
  hold(Device(ZKEY), true);
  DveEffectBackgroundTask();
  EXPECT_EQ(DveChannelMode, 11);
  EXPECT_EQ(CeGetEditMode(DveEditor), 10);
}

TEST_F(DveDisplayTest, AnIdleRefineMakesTheResultValid) {
  scene();
  DveRenderLevel = 1;
  DveEffectBackgroundTask();
  EXPECT_EQ(DveRenderLevel, 2);
  EXPECT_EQ(DveResultIsValid(), 1);
}

TEST_F(DveDisplayTest, PlayWrapsAtBothEnds) {
  DveFramesNumeric.Value = 5;
  DveFrameNumeric.Value = 5;
  watchFrames();
  DveForward();
  EXPECT_EQ(shown, (std::vector<int32_t>{5, 1, 2, 3, 4, 5})) << "the first read is the wait for the release";
  EXPECT_EQ(DveFrameNumeric.Value, 5);
  DveFrameNumeric.Value = 1;
  watchFrames();
  DveBackward();
  EXPECT_EQ(shown, (std::vector<int32_t>{1, 5, 4, 3, 2, 1}));
  EXPECT_EQ(DveFrameNumeric.Value, 1);
  EXPECT_EQ(DveFullRedraw, 1);
  EXPECT_EQ(DveClippingMode, 0);

  // A press stops play at the frame shown.
  DveClippingMode = 1;
  DveFrameNumeric.Value = 1;
  ScriptedPen::beforeRead = [] {
    if (DveFrameNumeric.Value == 3 && ScriptedPen::script.empty()) pen({{50, 60, 900}});
  };
  DveForward();
  EXPECT_EQ(DveFrameNumeric.Value, 3);
  EXPECT_EQ(ReProcess, 1) << "the press is handled again";
  EXPECT_EQ(DveClippingMode, 1) << "the clipping comes back";
  ReProcess = 0;
}

TEST_F(DveDisplayTest, PlayLockKeepsTheInputsAndTheScrubReloadsOnlyTheBack) {
  FrontClipPtr = input(1, 5);
  BackClipPtr = input(2, 5);
  DveFramesNumeric.Value = 5;
  DveFrameNumeric.Value = 1;
  DveLoadFrame(1);
  served.clear();
  DvePlayLock = 1;
  DveForward();
  EXPECT_TRUE(served.empty()) << "locked play moves the channels only";
  DvePlayLock = 0;
  DveFrameNumeric.Value = 1;
  DveForward();
  EXPECT_EQ(served.size(), 8u) << "front and back of frames 2 to 5";

  // Scrubbing the time line: the back follows the pointer, the front comes at the release.
  DveFrameNumeric.Value = 1;
  DveLoadFrame(1);
  served.clear();
  static MenuItemRecord bar{};
  bar.ScreenX = 100, bar.Width = 40;
  PickItem = &bar;
  static size_t servedBeforeRelease;
  ScriptedPen::beforeRead = [] {
    if (ScriptedPen::script.size() == 1) servedBeforeRelease = served.size();
  };
  ScriptedPen::script.clear();
  pen({{100, 100, 900}});
  PointerRead();
  // Each place comes three times: the redraws between the scrub's reads may take a sample.
  for (int16_t x : {115, 125, 150}) pen({{x, 100, 900}, {x, 100, 900}, {x, 100, 900}});
  pen({{150, 100, 0}});
  DveTimeLine();
  EXPECT_EQ(DveFrameNumeric.Value, 5);
  ASSERT_EQ(servedBeforeRelease, 3u) << "frames 2, 3 and 5 of the back";
  for (size_t i = 0; i < 3; ++i) {
    const int32_t frame[] = {2, 3, 5};
    EXPECT_EQ(served[i], no(BackClipPtr, frame[i] - 1)) << i;
  }
  ASSERT_EQ(served.size(), 4u);
  EXPECT_EQ(served[3], no(FrontClipPtr, 4)) << "the front at the release";
  EXPECT_EQ(DveFullRedraw, 1);
}

}  // namespace
