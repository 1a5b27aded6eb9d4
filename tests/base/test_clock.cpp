#include "base/clock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

namespace {

// The real timer calls, before any fixture replaces them.
int (*const RealSetTimer)(const struct itimerval*) = ClockSetTimer;
int (*const RealGetTimer)(struct itimerval*) = ClockGetTimer;

// A fake interval timer counting down from what was last set, moved by the test.
struct itimerval FakeTimer = {};
long ElapsedUsec = 0;
int Reads = 0;

int fakeGet(struct itimerval* value) {
  ++Reads;
  *value = FakeTimer;
  long remaining = FakeTimer.it_value.tv_sec * 1000000L + FakeTimer.it_value.tv_usec - ElapsedUsec;
  if (remaining < 0) remaining = 0;  // a single shot stops at zero
  value->it_value.tv_sec = remaining / 1000000;
  value->it_value.tv_usec = remaining % 1000000;
  return 0;
}

int fakeSet(const struct itimerval* value) {
  FakeTimer = *value;
  ElapsedUsec = 0;
  return 0;
}

class Clock : public ::testing::Test {
 protected:
  void SetUp() override {
    ClockGetTimer = fakeGet;
    ClockSetTimer = fakeSet;
    ElapsedUsec = 0;
    UsecRead(1);
  }
};

TEST_F(Clock, UsecReadGrowsAndStopsAt500Seconds) {
  ElapsedUsec = 1500;
  EXPECT_EQ(UsecRead(0), 1500);
  ElapsedUsec = 2500;
  EXPECT_EQ(UsecRead(0), 2500);
  ElapsedUsec = 600000000L;
  EXPECT_EQ(UsecRead(1), 500000000);
  EXPECT_EQ(ClockTimerStart.it_value.tv_sec, 500);
  EXPECT_EQ(ClockTimerStart.it_interval.tv_sec, 0);
  EXPECT_EQ(UsecRead(0), 0);
}

// A restart without a read: the timer is set to 500 s and not read, and the clock counts from it.
TEST_F(Clock, UsecRestartSetsTheTimerWithoutReadingIt) {
  ElapsedUsec = 1500;
  const int reads = Reads;
  UsecRestart();
  EXPECT_EQ(Reads, reads);
  EXPECT_EQ(FakeTimer.it_value.tv_sec, 500);
  EXPECT_EQ(FakeTimer.it_value.tv_usec, 0);
  EXPECT_EQ(FakeTimer.it_interval.tv_sec, 0);
  ElapsedUsec = 700;
  EXPECT_EQ(UsecRead(0), 700);
}

// Each thread (a process of the share group) has its own timer: a child that restarts its
// clock leaves the parent's alone. Read without waiting: a timer set to 500 s still holds
// nearly all of it, one set to 100 s no more than that.
TEST(ClockTimer, EachThreadHasItsOwnTimer) {
  struct itimerval long_ = {}, short_ = {}, read = {};
  long_.it_value.tv_sec = 500;
  short_.it_value.tv_sec = 100;
  ASSERT_EQ(RealSetTimer(&long_), 0);
  std::thread child([&] {
    struct itimerval own = {};
    EXPECT_EQ(RealGetTimer(&own), 0);
    EXPECT_EQ(own.it_value.tv_sec, 0) << "a new thread's timer is disarmed";
    EXPECT_EQ(own.it_value.tv_usec, 0);
    EXPECT_EQ(RealSetTimer(&short_), 0);
    EXPECT_EQ(RealGetTimer(&own), 0);
    EXPECT_LE(own.it_value.tv_sec, 100);
  });
  child.join();
  ASSERT_EQ(RealGetTimer(&read), 0);
  EXPECT_GE(read.it_value.tv_sec, 400) << "the child's restart reached this thread's timer";
  EXPECT_LE(read.it_value.tv_sec, 500);
  EXPECT_EQ(read.it_interval.tv_sec, 0);
  struct itimerval bad = {};
  bad.it_value.tv_usec = 1000000;
  errno = 0;
  EXPECT_EQ(RealSetTimer(&bad), -1);
  EXPECT_EQ(errno, EINVAL);
  const struct itimerval off = {};
  EXPECT_EQ(RealSetTimer(&off), 0);
  ASSERT_EQ(RealGetTimer(&read), 0);
  EXPECT_EQ(read.it_value.tv_sec, 0);
  EXPECT_EQ(read.it_value.tv_usec, 0);
}

TEST_F(Clock, ProgressEstimate) {
  ProcessTimer t;
  ProcessTimerStart(&t, 10);
  EXPECT_EQ(ProcessTime(&t), 0.0f);
  EXPECT_EQ(t.itemsLeft, 10);
  EXPECT_EQ(t.itemsDone, 1);

  struct Step {
    long usec;
    float perItem;
    int minutes, seconds, left;
  };
  const Step steps[] = {
      {2000000, 2.0f, 0, 20, 9},   // 2 s for the first item, 10 items to go
      {4000000, 3.0f, 0, 27, 8},   // 6 s for two, 9 to go
      {63000000, 23.0f, 3, 4, 7},  // 69 s for three, 8 to go: 184 s
  };
  for (const Step& s : steps) {
    ElapsedUsec = s.usec;
    EXPECT_FLOAT_EQ(ProcessTime(&t), s.perItem);
    EXPECT_EQ(t.minutesLeft, s.minutes);
    EXPECT_EQ(t.secondsLeft, s.seconds);
    EXPECT_EQ(t.itemsLeft, s.left);
  }
}

TEST_F(Clock, DurationsFollowTheVideoStandard) {
  ClockSetStandard(1);
  EXPECT_EQ(ClockUsecPerField, 16683);
  EXPECT_EQ(ClockUsecPerFrame, 33366);
  ClockSetStandard(7);
  EXPECT_EQ(ClockUsecPerFrame, 33366);
  ClockSetStandard(0);
  EXPECT_EQ(ClockUsecPerField, 20000);
  EXPECT_EQ(ClockUsecPerFrame, 40000);
}

}  // namespace
