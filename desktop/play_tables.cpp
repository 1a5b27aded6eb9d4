// The swap-interval tables that pace the player, the refresh-rate choice, and the small
// rules of the transport (late frames, the shuttle's rate).
#include <array>

#include "desktop/play.h"
#include "base/clock.h"

// Turns a requested playing rate into a shown rate and a repeating cycle of refresh counts, one
// count for each frame held on screen. Short range lists, one set for each monitor refresh, are
// expanded at start into tables indexed directly by the requested rate. PlaySelectRefresh chooses
// the refresh from a code or a measurement and points SwapInterval at the matching table, which
// the rate field then indexes. The remaining functions judge whether a frame came late and turn a
// shuttle drag into a rate.
constexpr uint32_t ClockUsecPerSec = 1000000;

namespace {

// One run of requested rates, both ends included, sharing a shown rate and a cycle. A cycle's true
// rate is refresh times its entries divided by their sum.
struct SwapRange {
  int lo, hi, rate;
  // Ends with a 0, which is not a hold count; a reader starts over there.
  const int16_t* cycle;
  bool shownOnly;  // the cycle plays another rate than the one shown
};

// 60 Hz
constexpr int16_t Swap_60_1[] = {60, 0};
constexpr int16_t Swap_60_2[] = {30, 0};
constexpr int16_t Swap_60_3[] = {20, 0};
constexpr int16_t Swap_60_4[] = {15, 0};
constexpr int16_t Swap_60_5[] = {12, 0};
constexpr int16_t Swap_60_6[] = {10, 0};
// Uneven holds average out: two frames in 15 refreshes are 8 a second.
constexpr int16_t Swap_60_8[] = {7,8, 0};
constexpr int16_t Swap_60_9[] = {7,7,6, 0};
constexpr int16_t Swap_60_10[] = {6, 0};
constexpr int16_t Swap_60_12[] = {5, 0};
constexpr int16_t Swap_60_15[] = {4, 0};
// Four frames in 15 refreshes make 16 a second.
constexpr int16_t Swap_60_16[] = {4,4,4,3, 0};
constexpr int16_t Swap_60_18[] = {3,3,4, 0};
constexpr int16_t Swap_60_20[] = {3, 0};
// Two frames in 5 refreshes, 24 a second: the usual film pulldown.
constexpr int16_t Swap_60_24[] = {2,3, 0};
// Five frames in 12 refreshes make 25; the long holds are spread out to keep the motion even.
constexpr int16_t Swap_60_25[] = {2,2,3,2,3, 0};
// Seven frames in 15 refreshes make 28.
constexpr int16_t Swap_60_28[] = {2,2,2,2,2,2,3, 0};
constexpr int16_t Swap_60_30[] = {2, 0};
// Eight frames in 15 refreshes make 32.
constexpr int16_t Swap_60_32[] = {2,2,2,2,2,2,2,1, 0};
constexpr int16_t Swap_60_36[] = {2,2,1, 0};
constexpr int16_t Swap_60_40[] = {1,2, 0};
// Eleven frames in 15 refreshes make 44.
constexpr int16_t Swap_60_44[] = {1,1,2,1,1,2,1,1,2,1,2, 0};
constexpr int16_t Swap_60_45[] = {1,1,2, 0};
// Nine frames in 11 refreshes play about 49.1 a second, hence the mark on its range.
constexpr int16_t Swap_60_48[] = {1,1,1,2,1,1,1,1,2, 0};
constexpr int16_t Swap_60_50[] = {1,1,1,1,2, 0};
// Nine frames in 10 refreshes make 54.
constexpr int16_t Swap_60_54[] = {1,1,1,1,1,1,1,1,2, 0};
constexpr int16_t Swap_60_60[] = {1, 0};
// The ranges must follow on from 0 to 60 without a gap, since a row left out would keep rate 0 and
// a null cycle. Requests go down to the start of their range, except that 0 becomes 1.
constexpr SwapRange Ranges_60[] = {
    {0, 1, 1, Swap_60_1, false},
    {2, 2, 2, Swap_60_2, false},
    {3, 3, 3, Swap_60_3, false},
    {4, 4, 4, Swap_60_4, false},
    {5, 5, 5, Swap_60_5, false},
    {6, 7, 6, Swap_60_6, false},
    {8, 8, 8, Swap_60_8, false},
    {9, 9, 9, Swap_60_9, false},
    {10, 11, 10, Swap_60_10, false},
    {12, 14, 12, Swap_60_12, false},
    {15, 15, 15, Swap_60_15, false},
    {16, 17, 16, Swap_60_16, false},
    {18, 19, 18, Swap_60_18, false},
    {20, 23, 20, Swap_60_20, false},
    {24, 24, 24, Swap_60_24, false},
    {25, 27, 25, Swap_60_25, false},
    {28, 29, 28, Swap_60_28, false},
    {30, 31, 30, Swap_60_30, false},
    {32, 35, 32, Swap_60_32, false},
    {36, 39, 36, Swap_60_36, false},
    {40, 43, 40, Swap_60_40, false},
    {44, 44, 44, Swap_60_44, false},
    {45, 47, 45, Swap_60_45, false},
    {48, 49, 48, Swap_60_48, true},
    {50, 53, 50, Swap_60_50, false},
    {54, 59, 54, Swap_60_54, false},
    {60, 60, 60, Swap_60_60, false}};
// 50 Hz
constexpr int16_t Swap_50_1[] = {50, 0};
constexpr int16_t Swap_50_2[] = {25, 0};
// Three holds adding up to the 50 refreshes of one second.
constexpr int16_t Swap_50_3[] = {17,17,16, 0};
constexpr int16_t Swap_50_4[] = {12,13, 0};
constexpr int16_t Swap_50_5[] = {10, 0};
// Plays 5 a second while showing 6.
constexpr int16_t Swap_50_6[] = {10, 0};
constexpr int16_t Swap_50_10[] = {5, 0};
// Six frames in 25 refreshes make 12.
constexpr int16_t Swap_50_12[] = {4,4,4,4,4,5, 0};
constexpr int16_t Swap_50_15[] = {3,3,4, 0};
constexpr int16_t Swap_50_20[] = {2,3, 0};
constexpr int16_t Swap_50_25[] = {2, 0};
constexpr int16_t Swap_50_30[] = {2,2,1, 0};
// Four frames in 5 refreshes make 40.
constexpr int16_t Swap_50_40[] = {1,1,1,2, 0};
constexpr int16_t Swap_50_50[] = {1, 0};
constexpr int16_t Swap_50_60[] = {1, 0};
// Here 24 goes up to 25, the rate that two refreshes a frame give exactly.
constexpr SwapRange Ranges_50[] = {
    {0, 1, 1, Swap_50_1, false},
    {2, 2, 2, Swap_50_2, false},
    {3, 3, 3, Swap_50_3, false},
    {4, 4, 4, Swap_50_4, false},
    {5, 5, 5, Swap_50_5, false},
    {6, 9, 6, Swap_50_6, true},
    {10, 11, 10, Swap_50_10, false},
    {12, 14, 12, Swap_50_12, false},
    {15, 19, 15, Swap_50_15, false},
    {20, 23, 20, Swap_50_20, false},
    {24, 29, 25, Swap_50_25, false},
    {30, 39, 30, Swap_50_30, false},
    {40, 49, 40, Swap_50_40, false},
    {50, 59, 50, Swap_50_50, false},
    {60, 60, 60, Swap_50_60, false}};
// 30 Hz
constexpr int16_t Swap_30_1[] = {30, 0};
constexpr int16_t Swap_30_2[] = {15, 0};
constexpr int16_t Swap_30_3[] = {10, 0};
// Ten refreshes a frame play 3 a second, though 4 is shown.
constexpr int16_t Swap_30_4[] = {10, 0};
constexpr int16_t Swap_30_5[] = {6, 0};
constexpr int16_t Swap_30_6[] = {5, 0};
constexpr int16_t Swap_30_10[] = {3, 0};
constexpr int16_t Swap_30_12[] = {3, 0};
constexpr int16_t Swap_30_15[] = {2, 0};
// With whole refreshes at 30 Hz the choice near here is 15 or 30 a second; this row and those for
// 24 and 25 take 15.
constexpr int16_t Swap_30_20[] = {2, 0};
constexpr int16_t Swap_30_24[] = {2, 0};
constexpr int16_t Swap_30_25[] = {2, 0};
// One refresh is the shortest hold, so this and the higher rows all play 30 a second.
constexpr int16_t Swap_30_30[] = {1, 0};
constexpr int16_t Swap_30_40[] = {1, 0};
constexpr int16_t Swap_30_50[] = {1, 0};
constexpr int16_t Swap_30_60[] = {1, 0};
constexpr SwapRange Ranges_30[] = {
    {0, 1, 1, Swap_30_1, false},
    {2, 2, 2, Swap_30_2, false},
    {3, 3, 3, Swap_30_3, false},
    {4, 4, 4, Swap_30_4, true},
    {5, 5, 5, Swap_30_5, false},
    {6, 9, 6, Swap_30_6, false},
    {10, 11, 10, Swap_30_10, false},
    {12, 14, 12, Swap_30_12, true},
    {15, 19, 15, Swap_30_15, false},
    {20, 23, 20, Swap_30_20, true},
    {24, 24, 24, Swap_30_24, true},
    {25, 29, 25, Swap_30_25, true},
    {30, 39, 30, Swap_30_30, false},
    {40, 49, 40, Swap_30_40, false},
    {50, 59, 50, Swap_30_50, false},
    {60, 60, 60, Swap_30_60, false}};
// 72 Hz
constexpr int16_t Swap_72_1[] = {50, 0};
constexpr int16_t Swap_72_2[] = {25, 0};
constexpr int16_t Swap_72_3[] = {17,17,16, 0};
constexpr int16_t Swap_72_4[] = {12,13, 0};
constexpr int16_t Swap_72_5[] = {10, 0};
constexpr int16_t Swap_72_6[] = {10, 0};
constexpr int16_t Swap_72_10[] = {5, 0};
constexpr int16_t Swap_72_12[] = {4,4,4,4,4,5, 0};
constexpr int16_t Swap_72_15[] = {3,3,4, 0};
constexpr int16_t Swap_72_20[] = {2,3, 0};
// Three refreshes a frame give exactly 24, the one row that plays what it shows.
constexpr int16_t Swap_72_24[] = {3, 0};
constexpr int16_t Swap_72_30[] = {2,2,1, 0};
constexpr int16_t Swap_72_40[] = {1,1,1,2, 0};
constexpr int16_t Swap_72_50[] = {1, 0};
constexpr int16_t Swap_72_60[] = {1, 0};
// Apart from the 24 row these cycles equal the 50 Hz ones, so on this faster screen they run
// quicker than shown: row 30 plays three frames in 5 refreshes, 43.2 a second.
constexpr SwapRange Ranges_72[] = {
    {0, 1, 1, Swap_72_1, true},
    {2, 2, 2, Swap_72_2, true},
    {3, 3, 3, Swap_72_3, true},
    {4, 4, 4, Swap_72_4, true},
    {5, 5, 5, Swap_72_5, true},
    {6, 9, 6, Swap_72_6, true},
    {10, 11, 10, Swap_72_10, true},
    {12, 14, 12, Swap_72_12, true},
    {15, 19, 15, Swap_72_15, true},
    {20, 23, 20, Swap_72_20, true},
    {24, 29, 24, Swap_72_24, false},
    {30, 39, 30, Swap_72_30, true},
    {40, 49, 40, Swap_72_40, true},
    {50, 59, 50, Swap_72_50, true},
    {60, 60, 60, Swap_72_60, true}};
// 75 Hz
constexpr int16_t Swap_75_1[] = {50, 0};
constexpr int16_t Swap_75_2[] = {25, 0};
constexpr int16_t Swap_75_3[] = {17,17,16, 0};
constexpr int16_t Swap_75_4[] = {12,13, 0};
// Fifteen refreshes a frame are exactly 5 a second; the row for 6 shares this pace.
constexpr int16_t Swap_75_5[] = {15, 0};
constexpr int16_t Swap_75_6[] = {15, 0};
constexpr int16_t Swap_75_10[] = {5, 0};
constexpr int16_t Swap_75_12[] = {4,4,4,4,4,5, 0};
// Plays 25 a second while showing 15.
constexpr int16_t Swap_75_15[] = {3, 0};
constexpr int16_t Swap_75_20[] = {2,3, 0};
// Three refreshes a frame give exactly 25.
constexpr int16_t Swap_75_25[] = {3, 0};
constexpr int16_t Swap_75_30[] = {2,2,1, 0};
constexpr int16_t Swap_75_40[] = {1,1,1,2, 0};
constexpr int16_t Swap_75_50[] = {1, 0};
constexpr int16_t Swap_75_60[] = {1, 0};
// Just the rows for 5 and 25 play the rate they show; the others are marked.
constexpr SwapRange Ranges_75[] = {
    {0, 1, 1, Swap_75_1, true},
    {2, 2, 2, Swap_75_2, true},
    {3, 3, 3, Swap_75_3, true},
    {4, 4, 4, Swap_75_4, true},
    {5, 5, 5, Swap_75_5, false},
    {6, 9, 6, Swap_75_6, true},
    {10, 11, 10, Swap_75_10, true},
    {12, 14, 12, Swap_75_12, true},
    {15, 19, 15, Swap_75_15, true},
    {20, 23, 20, Swap_75_20, true},
    {24, 29, 25, Swap_75_25, false},
    {30, 39, 30, Swap_75_30, true},
    {40, 49, 40, Swap_75_40, true},
    {50, 59, 50, Swap_75_50, true},
    {60, 60, 60, Swap_75_60, true}};
// 25 Hz
constexpr int16_t Swap_25_1[] = {25, 0};
// This cycle and the next two hold a frame for a whole second, so requests of 2 to 4 play 1 a
// second.
constexpr int16_t Swap_25_2[] = {25, 0};
constexpr int16_t Swap_25_3[] = {25, 0};
constexpr int16_t Swap_25_4[] = {25, 0};
constexpr int16_t Swap_25_5[] = {5, 0};
// From here to the row for 20 the pace stays at 5 a second.
constexpr int16_t Swap_25_6[] = {5, 0};
constexpr int16_t Swap_25_10[] = {5, 0};
constexpr int16_t Swap_25_12[] = {5, 0};
constexpr int16_t Swap_25_15[] = {5, 0};
constexpr int16_t Swap_25_20[] = {5, 0};
constexpr int16_t Swap_25_25[] = {1, 0};
constexpr int16_t Swap_25_30[] = {1, 0};
constexpr int16_t Swap_25_40[] = {1, 0};
constexpr int16_t Swap_25_50[] = {1, 0};
constexpr int16_t Swap_25_60[] = {1, 0};
// The paces used are 1, 5 and 25 a second; the shown rate still follows the request's range.
constexpr SwapRange Ranges_25[] = {
    {0, 1, 1, Swap_25_1, false},
    {2, 2, 2, Swap_25_2, true},
    {3, 3, 3, Swap_25_3, true},
    {4, 4, 4, Swap_25_4, true},
    {5, 5, 5, Swap_25_5, false},
    {6, 9, 6, Swap_25_6, true},
    {10, 11, 10, Swap_25_10, true},
    {12, 14, 12, Swap_25_12, true},
    {15, 19, 15, Swap_25_15, true},
    {20, 23, 20, Swap_25_20, true},
    {24, 29, 25, Swap_25_25, false},
    {30, 39, 30, Swap_25_30, false},
    {40, 49, 40, Swap_25_40, false},
    {50, 59, 50, Swap_25_50, false},
    {60, 60, 60, Swap_25_60, false}};

// Expands the ranges so that a lookup is one index with no search. Entries keep a pointer to the
// cycle, not a copy, so the cycle arrays must have static lifetime.
template <size_t N>
constexpr std::array<SwapIntervalEntry, SwapIntervalRows> build(const SwapRange (&ranges)[N]) {
  std::array<SwapIntervalEntry, SwapIntervalRows> table{};
  for (const SwapRange& r : ranges)
    for (int i = r.lo; i <= r.hi; ++i) table[size_t(i)] = {r.rate, r.cycle};
  return table;
}

}  // namespace

const std::array<SwapIntervalEntry, SwapIntervalRows> SwapInterval_60 = build(Ranges_60);
const std::array<SwapIntervalEntry, SwapIntervalRows> SwapInterval_50 = build(Ranges_50);
const std::array<SwapIntervalEntry, SwapIntervalRows> SwapInterval_30 = build(Ranges_30);
const std::array<SwapIntervalEntry, SwapIntervalRows> SwapInterval_72 = build(Ranges_72);
const std::array<SwapIntervalEntry, SwapIntervalRows> SwapInterval_75 = build(Ranges_75);
const std::array<SwapIntervalEntry, SwapIntervalRows> SwapInterval_25 = build(Ranges_25);
// Starts on the 60 Hz table, so that lookups work before a refresh has been selected.
const SwapIntervalEntry* SwapInterval = SwapInterval_60.data();

// Takes a measured count up to the next known refresh: 59 gives 60, 61 gives 72. Counts above 75
// fall back to 60.
int16_t PlayRefreshForCount(int32_t n) {
  if (n < 26) return 25;
  if (n < 31) return 30;
  if (n < 51) return 50;
  if (n < 61) return 60;
  if (n < 73) return 72;
  if (n < 76) return 75;
  return 60;
}

// A result of 0 is no refresh rate but asks PlaySelectRefresh to measure.
int16_t PlayRefreshForHiresRate(int32_t code) {
  switch (code) {
    case 0: case 1: return 60;
    case 2: return 30;
    case 3: case 4: return 50;
    case 5: return 25;
    case 6: return 72;
    case 7: return 75;
    default: return 0;  // 9 measures; so do 8 and unknown codes, so that a table is always chosen
  }
}

// The default covers 60 and any unlisted refresh, so the result is never null.
const SwapIntervalEntry* PlaySwapTableFor(int16_t refresh) {
  switch (refresh) {
    case 25: return SwapInterval_25.data();
    case 30: return SwapInterval_30.data();
    case 50: return SwapInterval_50.data();
    case 72: return SwapInterval_72.data();
    case 75: return SwapInterval_75.data();
    default: return SwapInterval_60.data();
  }
}

// Sets the refresh, the table and the effective rate together, so that the table always matches
// the refresh. Without a measuring function an unknown code means 60.
void PlaySelectRefresh(int32_t hiresRate, int32_t (*measure)()) {
  int16_t rate = PlayRefreshForHiresRate(hiresRate);
  if (rate == 0) rate = measure ? PlayRefreshForCount(measure()) : 60;
  // Stored as the read-ahead reads them, which may be running.
  std::atomic_ref<int16_t>(PlayRefreshRate).store(rate, std::memory_order_relaxed);
  SwapInterval = PlaySwapTableFor(rate);
  // Equal to the refresh to begin with, which makes the read-ahead's ratio 1: it steps one frame
  // at a time until the transport sets another rate.
  std::atomic_ref<int16_t>(PlayEffectiveRate).store(rate, std::memory_order_relaxed);
}

// Returns 1 when the time exceeds the frame period by more than a quarter. At 30 a second the
// period is 33333 microseconds and the limit 41666.25, so 41666 is on time and 41667 late. A rate
// of 0 or less counts as 1, which also avoids a division by zero.
int32_t PlayDroppedAfter(uint32_t usec, int32_t requestedRate) {
  const uint32_t rate = uint32_t(requestedRate > 0 ? requestedRate : 1);
  return double(usec) > 1.25 * double(uint32_t(ClockUsecPerSec) / rate) ? 1 : 0;
}

// Called through a pointer so that another clock can be put in its place.
int32_t (*PlayUsecRead)(int restart) = UsecRead;

// Reading the clock also restarts it, so each call measures from the one before: call it once per
// frame shown.
int32_t PlayDroppedFrame() {
  return PlayDroppedAfter(uint32_t(PlayUsecRead(1)), PlayFramesPerSecondNumeric.Value);
}

// Ten pixels of drag add one to the rate: 57 pixels either way give 5, and fewer than 10 give 0.
// The sign is dropped, so the caller has to take the direction from the drag itself.
int32_t PlayShuttleRate(int32_t pixels, int32_t max) {
  const int32_t rate = (pixels < 0 ? -pixels : pixels) / 10;
  return rate > max ? max : rate;
}
