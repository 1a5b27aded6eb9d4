// Pointer reads from a pressure tablet: the pressure scale with its threshold, the pen-down
// rule and the evenly spaced points of a stroke.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <memory>

#include "shell/pointer.h"
#include "platform/process/process.h"
#include "tests/support/xvfb.h"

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

}  // namespace
