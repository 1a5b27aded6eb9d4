// The pacing rules of the player: every swap-interval row plays R x counts / sum frames a
// second, except the rows that only show their rate; the refresh-rate choice and its
// measurement thresholds; late-frame detection; the shuttle's rate.
#include <gtest/gtest.h>

#include <set>

#include "desktop/play.h"

namespace {

struct Table {
  int16_t refresh;
  const SwapIntervalEntry* rows;
  std::set<int> shownOnly;  // requested rates whose cycle gives another rate
};

std::vector<Table> tables() {
  auto range = [](std::set<int> s, int lo, int hi) {
    for (int i = lo; i <= hi; ++i) s.insert(i);
    return s;
  };
  return {
      {60, SwapInterval_60.data(), {48, 49}},
      {50, SwapInterval_50.data(), range({}, 6, 9)},
      {30, SwapInterval_30.data(), range(range({4}, 12, 14), 20, 29)},
      {72, SwapInterval_72.data(), range(range({}, 0, 23), 30, 60)},
      {75, SwapInterval_75.data(), range(range(range({}, 0, 4), 6, 23), 30, 60)},
      {25, SwapInterval_25.data(), range(range({}, 2, 4), 6, 23)},
  };
}

double cycleRate(int16_t refresh, const int16_t* cycle) {
  int n = 0, sum = 0;
  for (; cycle[n]; ++n) sum += cycle[n];
  return sum ? double(refresh) * n / sum : 0;
}

TEST(SwapIntervals, EveryRowPlaysItsShownRateUnlessMarked) {
  for (const Table& t : tables()) {
    for (int row = 0; row < SwapIntervalRows; ++row) {
      const SwapIntervalEntry& e = t.rows[row];
      ASSERT_NE(e.Cycle, nullptr) << t.refresh << " Hz row " << row;
      ASSERT_NE(e.Cycle[0], 0) << t.refresh << " Hz row " << row;
      const double played = cycleRate(t.refresh, e.Cycle);
      // A rate above the refresh plays one frame a refresh.
      const double shown = e.Rate > t.refresh ? t.refresh : e.Rate;
      if (t.shownOnly.count(row)) {
        EXPECT_NE(played, shown) << t.refresh << " Hz row " << row;
      } else {
        EXPECT_DOUBLE_EQ(played, shown) << t.refresh << " Hz row " << row;
      }
    }
  }
  // On a 50 Hz display a request of 7 shows 6 and plays 5 frames a second.
  EXPECT_EQ(SwapInterval_50[7].Rate, 6);
  EXPECT_DOUBLE_EQ(cycleRate(50, SwapInterval_50[7].Cycle), 5.0);
  EXPECT_EQ(SwapInterval_60[24].Cycle[0], 2);
  EXPECT_EQ(SwapInterval_60[24].Cycle[1], 3);
}

TEST(SwapIntervals, RefreshFromTheHiresRateOrTheRetraceCount) {
  struct Case {
    int32_t code;
    int16_t refresh;
  };
  for (const Case& c : {Case{0, 60}, Case{1, 60}, Case{2, 30}, Case{3, 50}, Case{4, 50}, Case{5, 25}, Case{6, 72},
                        Case{7, 75}})
    EXPECT_EQ(PlayRefreshForHiresRate(c.code), c.refresh) << c.code;
  struct Count {
    int32_t n;
    int16_t refresh;
  };
  for (const Count& c : {Count{0, 25}, Count{25, 25}, Count{26, 30}, Count{30, 30}, Count{31, 50}, Count{50, 50},
                         Count{51, 60}, Count{60, 60}, Count{61, 72}, Count{72, 72}, Count{73, 75}, Count{75, 75},
                         Count{76, 60}, Count{500, 60}})
    EXPECT_EQ(PlayRefreshForCount(c.n), c.refresh) << c.n;
  // Codes that select no table measure, so that a table is always in force.
  for (int32_t code : {8, 9, 10, 42, -1}) {
    SwapInterval = nullptr;
    PlaySelectRefresh(code, [] { return int32_t(49); });
    EXPECT_EQ(PlayRefreshRate, 50) << code;
    EXPECT_EQ(SwapInterval, SwapInterval_50.data()) << code;
    EXPECT_EQ(PlayEffectiveRate, 50) << code;
  }
  PlaySelectRefresh(9, nullptr);
  EXPECT_EQ(SwapInterval, SwapInterval_60.data());
}

TEST(PlayTransport, LateFramesAndTheShuttleRate) {
  // 25 fps: a frame period is 40000 us, late beyond 50000.
  EXPECT_EQ(PlayDroppedAfter(50000, 25), 0);
  EXPECT_EQ(PlayDroppedAfter(50001, 25), 1);
  // 30 fps: 1000000 / 30 = 33333 (unsigned division), late beyond 41666.25.
  EXPECT_EQ(PlayDroppedAfter(41666, 30), 0);
  EXPECT_EQ(PlayDroppedAfter(41667, 30), 1);
  EXPECT_EQ(PlayDroppedAfter(0, 0), 0) << "a zero rate is not divided by";
  struct Case {
    int32_t pixels, rate;
  };
  for (const Case& c : {Case{300, 30}, Case{-300, 30}, Case{600, 60}, Case{900, 60}, Case{1, 0}, Case{9, 0},
                        Case{-9, 0}, Case{10, 1}})
    EXPECT_EQ(PlayShuttleRate(c.pixels, 60), c.rate) << c.pixels;
}

}  // namespace
