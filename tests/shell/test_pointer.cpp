// Pointer reads from a pressure tablet: the pressure scale with its threshold, the pen-down
// rule and the evenly spaced points of a stroke.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <functional>
#include <memory>

#include "shell/pointer.h"
#include "platform/irisgl/internal.h"
#include "platform/process/process.h"
#include "tests/support/xvfb.h"

// After the shell's headers: the X headers define macros (Status, Bool) that would change
// their declarations.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace {

struct Pen {
  int16_t x = 0, y = 0, pressure = 0;
  int reads = 0;
} pen;

class FakeTablet : public PointerTablet {
 public:
  const char* name() const override { return "Fake pen"; }
  int16_t maxPressure() override { return 1023; }
  bool data(int16_t* x, int16_t* y, int16_t* pressure) override {
    pen.reads++;
    *x = pen.x;
    *y = pen.y;
    *pressure = pen.pressure;
    return true;
  }
};

class Tablet : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    PointerTabletOpen = [](const char*) -> std::unique_ptr<PointerTablet> {
      return std::make_unique<FakeTablet>();
    };
    PointerDevice = -1;
    pen = Pen{};  // lifted: the start waits for the pen to be off
    // The pointer's second of rest after it starts and ends passes at once.
    PointerNap = [](long) { return sginap(0); };
    PointerInit();
  }
  static void TearDownTestSuite() {
    PointerUnInit();
    PointerNap = sginap;
  }
  void SetUp() override {
    pen = Pen{};
    PointerSetRate(0);
    PointerFlowSetSpacing(0);
    PointerRead();
  }
};

TEST_F(Tablet, OpensWithItsPressureScale) {
  EXPECT_EQ(PointerDevice, -1);
  EXPECT_STREQ(tabletName, "Fake pen");
  EXPECT_FLOAT_EQ(DeviceMaxPressure, 1018.0f);  // 1023 less the threshold 5
  EXPECT_FLOAT_EQ(DevicePressureEpsilon, 1.0f / 1018);
}

TEST_F(Tablet, PressureAndPenDown) {
  struct {
    int16_t raw;
    int16_t pressure;
    int32_t down;
  } cases[] = {
      {0, 0, 0},
      {1, 1, 0},  // one raw unit shows as 1 but leaves the pen up
      {2, 1, 1},
      {509, 25, 1},
      {1018, 50, 1},
      {1023, 50, 1},  // clamped
  };
  for (const auto& c : cases) {
    pen.pressure = c.raw;
    EXPECT_EQ(PointerRead(), c.pressure) << c.raw;
    EXPECT_EQ(PointerPressureOn, c.down) << c.raw;
  }
}

TEST_F(Tablet, ReadFollowsThePenAndQueuedPressWins) {
  pen = Pen{300, 200, 400};
  PointerRead();
  EXPECT_EQ(PointerX, 300);
  EXPECT_EQ(PointerY, 200);
  PointerReProcess(10, 20);
  EXPECT_EQ(PointerRead(), 1);
  EXPECT_EQ(PointerX, 10);
  EXPECT_EQ(PointerY, 20);
  EXPECT_EQ(PointerPressureOn, 1);
  // Only once.
  PointerRead();
  EXPECT_EQ(PointerX, 300);
}

TEST_F(Tablet, FlowHandsOutEvenlySpacedPoints) {
  PointerSetRate(2);
  pen = Pen{100, 100, 500};
  PointerRead();
  EXPECT_EQ(PointerFlow(), 1);  // the stroke starts where the pen is
  EXPECT_EQ(PointerX, 100);
  pen.x = 107;
  const int reads = pen.reads;
  const int16_t expected[] = {102, 104, 106};
  for (int16_t x : expected) {
    EXPECT_EQ(PointerFlow(), 1);
    EXPECT_EQ(PointerX, x);
    EXPECT_EQ(PointerY, 100);
    EXPECT_EQ(PointerSample, 0);
  }
  EXPECT_EQ(pen.reads, reads + 1);  // one device read for the three points
  // Less than the rate left: the pointer goes to the pen.
  PointerFlow();
  EXPECT_EQ(PointerX, 107);
  EXPECT_EQ(PointerSample, 1);
  EXPECT_EQ(PointerSubX, 4 * 107);
}

TEST_F(Tablet, FlowWithPenUpStaysAtTheAnchor) {
  PointerSetRate(2);
  pen = Pen{50, 50, 500};
  PointerRead();
  PointerFlow();
  pen = Pen{90, 50, 0};
  EXPECT_EQ(PointerFlow(), 0);
  EXPECT_EQ(PointerX, 50);
  EXPECT_EQ(PointerDeltaX, 0);
}

// A stroke whose loop ended with interpolated points still pending: after the reads between
// strokes, the next stroke starts where the pen is, not on the old stroke's path.
TEST_F(Tablet, AReadRestartsTheFlow) {
  PointerSetRate(2);
  pen = Pen{100, 100, 500};
  PointerRead();
  PointerFlow();
  pen.x = 107;
  PointerFlow();  // 102, with 104 and 106 pending
  ASSERT_EQ(PointerX, 102);
  pen = Pen{300, 300, 0};
  PointerRead();
  pen = Pen{300, 300, 500};
  PointerRead();
  EXPECT_EQ(PointerFlow(), 1);
  EXPECT_EQ(PointerX, 300);
  EXPECT_EQ(PointerY, 300);
  EXPECT_EQ(PointerSample, 1);
}

TEST(PointerConfigLine, TabletDriverNamesTheDevice) {
  EXPECT_EQ(PointerConfig("TabletDriver /usr/drivers, StylusPen, ttyd2"), 1);
  EXPECT_STREQ(TabletDriverName, "StylusPen");
  EXPECT_STREQ(TabletPortName, "ttyd2");
}

// On a server without a pen, a mouse user (no tablet configured) is told nothing; a
// configured tablet that is missing is named.
TEST(PointerXInput, OnlyAConfiguredTabletIsReportedMissing) {
  if (!haveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
  Xvfb server;
  ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
  setenv("DISPLAY", server.display.c_str(), 1);
  struct Case {
    const char* configured;
    const char* err;
  };
  for (const Case c : {Case{"", ""}, Case{"StylusPen", "Device\t    :\"StylusPen\" not found.\n"}}) {
    SCOPED_TRACE(c.configured);
    testing::internal::CaptureStderr();
    EXPECT_EQ(PointerTabletOpenX(c.configured), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
  }
  unsetenv("DISPLAY");
}

// The X input tablet on a private server. The test server has no pen, so a master pointer
// added for the test stands in for one: its x position (moved by warping it) is the valuator
// read as the pressure, out of 1023. The server is the suite's and held statically, so that
// it also ends when an X error ends the run.
class XInputPen : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (haveXvfb()) server = std::make_unique<Xvfb>();
  }
  static void TearDownTestSuite() { server.reset(); }
  void SetUp() override {
    if (!server) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_FALSE(server->display.empty()) << "Xvfb did not start";
    setenv("DISPLAY", server->display.c_str(), 1);
    admin = XOpenDisplay(nullptr);
    ASSERT_NE(admin, nullptr);
    PointerNap = [](long) { return sginap(0); };
  }
  void TearDown() override {
    if (PointerTabletCurrent()) PointerUnInit();
    if (plugged) unplug();
    PointerDevice = -1;
    PointerTabletOpen = PointerTabletOpenDefault;
    PointerNap = sginap;
    if (admin) XCloseDisplay(admin);
    unsetenv("DISPLAY");
  }
  // Adds the pen and opens it as the pointer's tablet.
  void openPen() {
    XIAddMasterInfo add{XIAddMaster, const_cast<char*>("Pen"), True, True};
    XIChangeHierarchy(admin, reinterpret_cast<XIAnyHierarchyChangeInfo*>(&add), 1);
    XSync(admin, False);
    plugged = true;
    penId = -1;
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(admin, XIAllDevices, &count);
    for (int i = 0; i < count; i++)
      if (!strcmp(devices[i].name, "Pen pointer")) penId = devices[i].deviceid;
    XIFreeDeviceInfo(devices);
    ASSERT_GE(penId, 0);
    press(0);
    PointerTabletOpen = [](const char*) { return PointerTabletOpenXDevice("Pen pointer", penId, 0, 1023); };
    PointerDevice = -1;
    PointerInit();
    ASSERT_EQ(PointerDevice, -1);
    ASSERT_STREQ(tabletName, "Pen pointer");
  }
  void press(int raw) {
    XIWarpPointer(admin, penId, None, DefaultRootWindow(admin), 0, 0, 0, 0, raw, 10);
    XSync(admin, False);
  }
  // The pen goes from the server, as an unplugged one does.
  void unplug() {
    XIRemoveMasterInfo remove{XIRemoveMaster, penId, XIFloating, 0, 0};
    XIChangeHierarchy(admin, reinterpret_cast<XIAnyHierarchyChangeInfo*>(&remove), 1);
    XSync(admin, False);
    plugged = false;
  }

  static std::unique_ptr<Xvfb> server;
  static int penId;
  Display* admin = nullptr;
  bool plugged = false;
};

std::unique_ptr<Xvfb> XInputPen::server;
int XInputPen::penId = -1;

// The pen held down asks to stop a long operation, as a mouse button does; exactly when the
// pointer's reads see it down.
TEST_F(XInputPen, APressedPenAsksToStop) {
  openPen();
  struct {
    int raw;
    int32_t down;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {600, 1}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    press(c.raw);
    PointerRead();
    EXPECT_EQ(PointerPressureOn, c.down);
    EXPECT_EQ(PointerGetUserInterrupt() != 0, c.down != 0);
  }
}

// A pen that goes while the program runs: whichever read meets it, the program goes on with
// the mouse, and that read already gives the mouse button.
TEST_F(XInputPen, APenThatGoesLeavesTheMouse) {
  struct Case {
    const char* read;
    std::function<int()> call;
    int pressed;  // the left button's answer
  };
  const Case cases[] = {
      {"PointerRead", [] { return int(PointerRead()); }, 5},
      {"PointerReadPressure", [] { return int(PointerReadPressure()); }, 5},
      {"PointerFlow", [] { return int(PointerFlow()); }, 1},
      {"PointerGetUserInterrupt", [] { return int(PointerGetUserInterrupt()); }, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.read);
    openPen();
    press(600);
    EXPECT_EQ(PointerRead(), 29);
    unplug();
    irisgl::detail::pushEvent(LEFTMOUSE, 1);
    EXPECT_EQ(c.call(), c.pressed);
    irisgl::detail::pushEvent(LEFTMOUSE, 0);
    EXPECT_EQ(PointerDevice, 0);
    EXPECT_EQ(PointerDeviceOriginal, -1);
    EXPECT_EQ(PointerTabletCurrent(), nullptr);
    EXPECT_FLOAT_EQ(DevicePressureEpsilon, 1.0f / 45);  // the mouse's scale
    EXPECT_EQ(PointerRead(), 0);
    PointerUnInit();
  }
}

}  // namespace
