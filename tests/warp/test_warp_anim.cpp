// Keys of the warp map: the ordered list and its queries, the choice of keys for a frame and
// the linear and cubic blends, whole and on the sample grid, on one worker and on all.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/imgproc/kernel_fixture.h"
#include "tests/warp/warp_fixture.h"

using warpfix::Map;
using warpfix::WarpTest;

namespace {

using WarpAnimTest = WarpTest;

// ShowKeys prints to standard output, so the text is captured there. Captures cannot be nested, so
// do not call this while another one is open.
std::string keysOf(const Warp* w) {
  testing::internal::CaptureStdout();
  ShowKeys(w);
  return testing::internal::GetCapturedStdout();
}

// Sets the whole map to one value and keys it at the frame.
void keyConstant(Map& m, int32_t frame, int16_t x, int16_t y) {
  m.fill([&](int32_t, int32_t) { return WarpEntry{x, y}; });
  // A failed ASSERT leaves only this helper. The calling test carries on without the key.
  ASSERT_EQ(WarpAnimSetKey(m.warp, frame), 1);
}

TEST_F(WarpAnimTest, KeysStayInFrameOrderAndAFrameIsKeyedOnce) {
  Map m(6, 4);
  EXPECT_EQ(keysOf(m.warp), "Keys ()\n");
  // The keys go in as 10, 5, 20, which covers an insertion at the front and one at the end.
  keyConstant(m, 10, 1, 1);
  keyConstant(m, 5, 2, 2);
  keyConstant(m, 20, 3, 3);
  EXPECT_EQ(keysOf(m.warp), "Keys (5 10 20 )\n");
  keyConstant(m, 10, 9, 9);
  EXPECT_EQ(keysOf(m.warp), "Keys (5 10 20 )\n");
  ASSERT_NE(GetKey(m.warp, 10), nullptr);
  // Index 23 is the last of the 6 by 4 entries, so the overwrite has to reach the end of the map.
  EXPECT_EQ(GetKey(m.warp, 10)->map[23].x, 9) << "overwritten";
  EXPECT_NE(GetKey(m.warp, 10)->map, m.warp->map) << "a key owns its copy";
  // Clears the working map so that the 2 read below can only come from key 5.
  m.fill([](int32_t, int32_t) { return WarpEntry{0, 0}; });
  WarpAnimCurrentFromKey(m.warp, 5);
  EXPECT_EQ(m.at(3, 2).x, 2);
  WarpAnimCurrentFromKey(m.warp, 7);
  EXPECT_EQ(m.at(3, 2).x, 2) << "no key at 7: nothing";
}

// The next and previous queries are strict: a key at the asked frame is not its own neighbour. The
// frame itself need not be keyed, and -1 means there is no such key.
TEST_F(WarpAnimTest, KeyQueries) {
  Map m(3, 3);
  EXPECT_EQ(WarpAnimGetFirstKey(m.warp), -1);
  EXPECT_EQ(WarpAnimGetLastKey(m.warp), -1);
  EXPECT_EQ(WarpAnimGetNextKey(m.warp, 0), -1);
  for (int32_t f : {10, 5, 20}) keyConstant(m, f, 0, 0);
  struct Case {
    const char* query;
    int32_t got, want;
  };
  const Case cases[] = {{"next after 10", WarpAnimGetNextKey(m.warp, 10), 20},
                        {"next after 7", WarpAnimGetNextKey(m.warp, 7), 10},
                        {"next after 20", WarpAnimGetNextKey(m.warp, 20), -1},
                        {"previous before 10", WarpAnimGetPreviousKey(m.warp, 10), 5},
                        {"previous before 5", WarpAnimGetPreviousKey(m.warp, 5), -1},
                        {"previous before 99", WarpAnimGetPreviousKey(m.warp, 99), 20},
                        {"first", WarpAnimGetFirstKey(m.warp), 5},
                        {"last", WarpAnimGetLastKey(m.warp), 20}};
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.query;
  EXPECT_EQ(GetKey(m.warp, 7), nullptr);
  ASSERT_NE(GetKey(m.warp, 20), nullptr);
  EXPECT_EQ(GetKey(m.warp, 20)->frame, 20);
}

TEST_F(WarpAnimTest, RemovingAKey) {
  Map m(3, 3);
  EXPECT_EQ(WarpAnimRemoveKey(m.warp, 7), 0) << "empty list";
  for (int32_t f : {10, 5, 20}) keyConstant(m, f, 0, 0);
  EXPECT_EQ(WarpAnimRemoveKey(m.warp, 7), 0);
  EXPECT_EQ(keysOf(m.warp), "Keys (5 10 20 )\n");
  // The removals take a middle key, then the head of the list, then the sole key left, after which
  // the list pointer must be null.
  EXPECT_EQ(WarpAnimRemoveKey(m.warp, 10), 1);
  EXPECT_EQ(keysOf(m.warp), "Keys (5 20 )\n");
  EXPECT_EQ(WarpAnimRemoveKey(m.warp, 5), 1);
  EXPECT_EQ(WarpAnimRemoveKey(m.warp, 20), 1);
  EXPECT_EQ(m.warp->keys, nullptr);
}

using Blender = void (*)(Warp*, float, int32_t);
// Both blends have the same signature and the same rules for end keys and sample steps, so shared
// tests loop over them.
const Blender Blends[] = {WarpAnimCurrentFromLinear, WarpAnimCurrentFromCubic};

TEST_F(WarpAnimTest, OutsideTheKeysTheNearestEndKeyIsLoaded) {
  struct Case {
    std::vector<int32_t> keys;
    float frame;
    int32_t loaded;  // -1: the map is left as it was
  };
  // Before the first key or after the last, the nearest end key is loaded, with no extrapolation.
  // A single key therefore serves every frame, and a map without keys is not touched.
  const Case cases[] = {{{5, 10}, 3, 5},          {{5, 10, 20}, 25, 20}, {{50}, 0, 50},
                        {{50}, 50, 50},           {{50}, 1000, 50},      {{}, 7, -1},
                        {{5, 10, 20}, 20.5f, 20}, {{5, 10}, 4.99f, 5}};
  for (Blender blend : Blends)
    for (int32_t step : {1, 4})
      for (const Case& c : cases) {
        Map m(9, 7);
        // Each key holds its own frame number in x and the negative in y, so the entries tell
        // which key was loaded.
        for (int32_t f : c.keys) keyConstant(m, f, int16_t(f), int16_t(-f));
        m.fill([](int32_t, int32_t) { return WarpEntry{-1, -1}; });
        blend(m.warp, c.frame, step);
        const int16_t x = int16_t(c.loaded), y = int16_t(c.loaded < 0 ? -1 : -c.loaded);
        // All entries are checked even for step 4: an end key is loaded whole, not just on the
        // sample grid.
        for (const WarpEntry& e : m.entries) ASSERT_TRUE((e == WarpEntry{x, y})) << c.frame << " step " << step;
      }
}

TEST_F(WarpAnimTest, LinearBlendTruncatesTowardsZero) {
  struct Case {
    int16_t a, b;
    float frame;
    int16_t want;
  };
  // Halfway from 100 to 101 is 100.5, which gives 100, and -100.5 gives -100, where rounding down
  // would give -101. Frame 6 lies 0.2 of the way from 5 to 10, so 0 to 1000 gives 200.
  const Case cases[] = {{100, 200, 7.5f, 150}, {100, 101, 7.5f, 100}, {-100, -101, 7.5f, -100},
                        {100, 200, 5, 100},    {100, 200, 10, 200},   {0, 1000, 6, 200}};
  // A step of 0 or below must give the same result as a step of 1.
  for (int32_t step : {1, 0, -3})
    for (const Case& c : cases) {
      Map m(2, 2);
      keyConstant(m, 5, c.a, c.a);
      // The y values cross zero in most cases: 100 to -200 at frame 7.5 gives -50.
      keyConstant(m, 10, c.b, int16_t(-c.b));
      WarpAnimCurrentFromLinear(m.warp, c.frame, step);
      const float t = (c.frame - 5.0f) / 5.0f;
      EXPECT_EQ(m.at(1, 1).x, c.want) << c.a << " to " << c.b << " at " << c.frame;
      // Worked in single precision like the blend, since the comparison is exact and a result near
      // a whole number could truncate differently in double.
      EXPECT_EQ(m.at(1, 1).y, int16_t(int32_t(float(c.a) * (1 - t) + float(-c.b) * t)));
    }
}

TEST_F(WarpAnimTest, CubicBlendReproducesKeysAndUsesTheTangentControlPoints) {
  Map m(16, 8);
  // The fixed seed gives the same keys on each run.
  std::mt19937 random(7);
  std::vector<std::vector<WarpEntry>> keys;
  for (int32_t f : {0, 10, 20, 30}) {
    m.fill([&](int32_t, int32_t) { return WarpEntry{int16_t(random() % 20000), int16_t(random() % 20000 - 10000)}; });
    keys.push_back(m.entries);
    ASSERT_EQ(WarpAnimSetKey(m.warp, f), 1);
  }
  for (size_t k = 0; k < 4; ++k) {
    WarpAnimCurrentFromCubic(m.warp, float(k * 10), 1);
    // On a key's own frame the result must equal the key byte for byte, including the first and
    // last keys.
    EXPECT_EQ(std::memcmp(m.entries.data(), keys[k].data(), m.entries.size() * sizeof(WarpEntry)), 0) << k;
  }

  // Between two keys only, an entry moving from 0 to 100 has the control points 30 and 70.
  Map two(1, 1);
  // At the ends the missing neighbour is replaced by the end key itself, so the first control
  // point is 0 + 0.3 * (100 - 0) = 30 and the second is 100 + 0.3 * (0 - 100) = 70. The y entry
  // runs the other way to check the mirrored case.
  keyConstant(two, 0, 0, 100);
  keyConstant(two, 100, 100, 0);
  for (int32_t f = 0; f <= 100; f += 5) {
    WarpAnimCurrentFromCubic(two.warp, float(f), 1);
    // The weights are looked up rather than computed for each frame: t picks row t * 199,
    // truncated. Frame 50 gives 99.5 and so row 99.
    const float* w = WarpAnimTm[int32_t(float(f) / 100.0f * 199.0f)];
    EXPECT_EQ(two.at(0, 0).x, int16_t(int32_t(((w[0] * 0 + w[1] * 30) + w[2] * 70) + w[3] * 100))) << f;
    EXPECT_EQ(two.at(0, 0).y, int16_t(int32_t(((w[0] * 100 + w[1] * 70) + w[2] * 30) + w[3] * 0))) << f;
  }
  WarpAnimCurrentFromCubic(two.warp, 50, 1);
  // Row 99 is t = 0.4975, where the curve is at about 49.7, and truncation makes it 49. The exact
  // midpoint would give 50.
  EXPECT_EQ(two.at(0, 0).x, 49) << "t is quantised to row 99 of 199";
}

TEST_F(WarpAnimTest, TheWeightTableHoldsTheBernsteinWeights) {
  WarpAnimComputeTm();
  for (int i = 0; i < WarpAnimTmRows; ++i) {
    // Row 0 is t = 0 and row 199 is t = 1, so the table includes both ends and a blend can
    // reproduce the keys exactly.
    const double t = i / 199.0, u = 1 - t;
    const double want[4] = {u * u * u, 3 * t * u * u, 3 * t * t * u, t * t * t};
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(WarpAnimTm[i][k], want[k], 1e-6) << i << " " << k;
  }
}

TEST_F(WarpAnimTest, AStepBlendsExactlyTheSampleEntries) {
  for (Blender blend : Blends) {
    Map m(720, 486);
    keyConstant(m, 0, 0, 0);
    keyConstant(m, 10, 1000, 2000);
    // Both blends give positive values halfway between these keys, so -7 can only mean an entry
    // that was not written.
    m.fill([](int32_t, int32_t) { return WarpEntry{-7, -7}; });
    blend(m.warp, 5, 4);
    const WarpGrid g = WarpSampleGrid(m.warp, 4);
    // Marks each crossing of a sample row and a sample column. Entries are stored row by row, 720
    // to a row.
    std::vector<char> sample(m.entries.size(), 0);
    for (int32_t r : g.rows)
      for (int32_t c : g.columns) sample[size_t(r) * 720 + size_t(c)] = 1;
    size_t changed = 0;
    for (size_t e = 0; e < m.entries.size(); ++e) {
      const bool moved = !(m.entries[e] == WarpEntry{-7, -7});
      changed += moved;
      ASSERT_EQ(moved, sample[e] == 1) << e;
    }
    // That is 21780 of the 349920 entries. The count also catches an empty or short grid, which
    // the comparison above would accept.
    EXPECT_EQ(changed, size_t(180 * 121));
  }
}

// Keys with entries of the whole 16-bit range over a cinema-sized map, blended on one worker
// and on all, against the blends' formulas in double: the truncation may differ by one where
// single precision rounds across a whole number.
struct BigKeys {
  static constexpr int32_t W = 2048, H = 1556;
  Map m{W, H};
  std::vector<std::vector<WarpEntry>> keys;
  BigKeys() {
    setGeometry(W, H);
    std::mt19937 random(11);
    // Frames 8 and 20 enclose the tested frame and become keys[1] and keys[2]. Frames 0 and 30
    // supply the outer neighbours for the cubic tangents.
    for (int32_t f : {0, 8, 20, 30}) {
      // The cast keeps the low 16 bits of each random number, so negative and extreme values
      // occur.
      for (WarpEntry& e : m.entries) e = WarpEntry{int16_t(random()), int16_t(random())};
      keys.push_back(m.entries);
      WarpAnimSetKey(m.warp, f);
    }
  }
};

// Entries of the blends' formulas in double that the blended values miss by more than one.
size_t linearMisses(const BigKeys& big, const std::vector<WarpEntry>& got, double t) {
  // The entries are read as one flat run of x, y, x, y, hence twice as many values as entries.
  // This relies on WarpEntry being two 16-bit numbers with nothing between them.
  const int16_t *a = &big.keys[1][0].x, *z = &big.keys[2][0].x, *o = &got[0].x;
  size_t bad = 0;
  for (size_t i = 0, n = 2 * got.size(); i < n; ++i)
    bad += std::fabs(double(o[i]) - std::trunc(a[i] * (1 - t) + z[i] * t)) > 1;
  return bad;
}

size_t cubicMisses(const BigKeys& big, const std::vector<WarpEntry>& got, const float* w) {
  const int16_t *k0 = &big.keys[0][0].x, *k1 = &big.keys[1][0].x, *k2 = &big.keys[2][0].x, *k3 = &big.keys[3][0].x;
  const int16_t* o = &got[0].x;
  size_t bad = 0;
  for (size_t i = 0, n = 2 * got.size(); i < n; ++i) {
    // Each control point lies 0.3 of the difference between the key's two neighbours away from its
    // key.
    const double c1 = k1[i] + 0.3 * (k2[i] - k0[i]), c2 = k2[i] + 0.3 * (k1[i] - k3[i]);
    // Control points can leave the 16-bit range: keys of -32768, 32767 and 32767 put the first at
    // 32767 + 0.3 * 65535 = 52427.5. The blend has to stop at the limits, as wrapping would flip
    // the sign.
    const double v = std::clamp(std::trunc(w[0] * k1[i] + w[1] * c1 + w[2] * c2 + w[3] * k2[i]), -32768.0, 32767.0);
    bad += std::fabs(double(o[i]) - v) > 1;
  }
  return bad;
}

TEST_F(WarpAnimTest, BlendsOnACinemaMapMatchTheirFormulasOnAnyWorkerCount) {
  BigKeys big;
  const float frame = 13.3f;  // between keys 8 and 20, with 0 and 30 around them
  const float t = (frame - 8.0f) / 12.0f;
  // t is 5.3 / 12, about 0.4417, which picks row 87. The cubic check uses that row's weights, so
  // the table's quantisation does not count as a miss.
  const float* w = WarpAnimTm[int32_t(t * 199.0f)];
  std::vector<WarpEntry> linearFirst, cubicFirst;
  // One worker comes first because its results become the baseline for the other count.
  for (int workers : {1, fj_machine_processors()}) {
    Workers pool(workers);
    WarpAnimCurrentFromLinear(big.m.warp, frame, 1);
    // Copied at once, since the cubic blend writes into the same map.
    const std::vector<WarpEntry> linear = big.m.entries;
    WarpAnimCurrentFromCubic(big.m.warp, frame, 1);
    const std::vector<WarpEntry> cubic = big.m.entries;
    if (linearFirst.empty()) {
      // The slow comparison with the formulas is done for the first count only. Later results must
      // match that one byte for byte, which covers them too.
      EXPECT_EQ(linearMisses(big, linear, double(t)), 0u);
      EXPECT_EQ(cubicMisses(big, cubic, w), 0u);
      linearFirst = linear;
      cubicFirst = cubic;
    } else {
      // Any split of the rows gives the same bytes.
      EXPECT_EQ(std::memcmp(linear.data(), linearFirst.data(), linear.size() * 4), 0) << workers;
      EXPECT_EQ(std::memcmp(cubic.data(), cubicFirst.data(), cubic.size() * 4), 0) << workers;
    }
  }
}

}  // namespace
