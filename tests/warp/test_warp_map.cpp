// The warp map: records, identity, border clamp, spacing, look-up, the sample grid and the
// failure of a key copy.
#include <cmath>
#include <set>
#include <utility>

#include "tests/warp/warp_fixture.h"

using warpfix::Map;
using warpfix::WarpTest;

namespace {

using WarpMapTest = WarpTest;

TEST_F(WarpMapTest, ANewRecordHoldsItsFieldsRangeOneAndNoKeys) {
  Map m(720, 486);
  ASSERT_NE(m.warp, nullptr);
  EXPECT_EQ(m.warp->keys, nullptr);
  EXPECT_EQ(m.warp->width, 720);
  EXPECT_EQ(m.warp->height, 486);
  EXPECT_EQ(m.warp->map, m.entries.data());
  EXPECT_EQ(m.warp->colours, m.colours.data());
  EXPECT_EQ(m.warp->textureRange, 1.0f);
  // The fixture fills its entries with -1, so finding that value shows that WarpNew wrote nothing
  // into the map.
  EXPECT_EQ(m.at(5, 5).x, -1) << "the map is not initialised";
  EXPECT_EQ(WarpMapGetScalar(), 10.0f);
  // The weight table is built with the record.
  EXPECT_EQ(WarpAnimTm[0][0], 1.0f);
  EXPECT_EQ(WarpAnimTm[199][3], 1.0f);

  uint32_t other = 0;
  WarpEntry otherMap[1];
  WarpSetTexture(m.warp, &other, 0.75f);
  WarpMapSet(m.warp, otherMap);
  EXPECT_EQ(m.warp->colours, &other);
  EXPECT_EQ(m.warp->textureRange, 0.75f);
  EXPECT_EQ(m.warp->map, otherMap);
  WarpMapSet(m.warp, m.entries.data());
}

TEST_F(WarpMapTest, SidesBeyondSixteenBitIdentityValuesAreRefused) {
  struct Case {
    int32_t w, h;
    bool made;
  };
  // Identity values are ten times the index and must fit in 16 signed bits. Side 3277 ends at 10 x
  // 3276 = 32760, below the limit of 32767, while 3278 would need 32770.
  const Case cases[] = {{3277, 2, true}, {2, 3277, true}, {3278, 2, false}, {2, 3278, false},
                        {0, 10, false},  {10, 0, false},  {-5, 10, false},  {1, 1, true}};
  for (const Case& c : cases) {
    Warp* w = WarpNew(c.w, c.h, nullptr, nullptr);
    EXPECT_EQ(w != nullptr, c.made) << c.w << " x " << c.h;
    // Refused sizes arrive here as null, which WarpDelete accepts.
    WarpDelete(w);
  }
  // The widest map's identity reaches the largest value without wrapping.
  Map wide(3277, 2);
  WarpMapZero(wide.warp);
  EXPECT_EQ(wide.at(3276, 1).x, 32760);
  WarpDelete(nullptr);
}

TEST_F(WarpMapTest, ZeroMakesTheIdentityAndLeavesANullMapAlone) {
  Map m(7, 5);
  WarpMapZero(m.warp);
  for (int32_t j = 0; j < 5; ++j)
    for (int32_t i = 0; i < 7; ++i) EXPECT_TRUE((m.at(i, j) == WarpEntry{int16_t(10 * i), int16_t(10 * j)}));
  // With no map attached, both calls below must return without writing through the null pointer.
  WarpMapSet(m.warp, nullptr);
  WarpMapZero(m.warp);
  WarpMapClampBorders(m.warp);
  WarpMapSet(m.warp, m.entries.data());
}

TEST_F(WarpMapTest, ClampRestoresTheFourBordersAndNoInteriorEntry) {
  Map m(2048, 1556);
  // No entry keeps an identity value in either coordinate, so a missed border or a touched
  // interior entry is visible. Entry (0, 5) starts as (7, 47) and must return to (0, 50).
  auto moved = [](int32_t i, int32_t j) { return WarpEntry{int16_t(10 * i + 7), int16_t(10 * j - 3)}; };
  m.fill(moved);
  WarpMapClampBorders(m.warp);
  for (int32_t j = 0; j < 1556; ++j)
    for (int32_t i = 0; i < 2048; ++i) {
      const bool border = i == 0 || j == 0 || i == 2047 || j == 1555;
      const WarpEntry want = border ? WarpEntry{int16_t(10 * i), int16_t(10 * j)} : moved(i, j);
      if (!(m.at(i, j) == want)) {
        ADD_FAILURE() << "entry (" << i << ", " << j << ")";
        // Stopping at the first mismatch avoids up to three million failure messages.
        return;
      }
    }
}

TEST_F(WarpMapTest, SampleGridCountsAndColumns) {
  struct Case {
    int32_t w, h, step, cols, rows;
  };
  // The count is the side divided by the step, rounded down but at least 2: 486 / 4 gives 121
  // rows, and 3 / 2 gives 1, raised to 2.
  const Case cases[] = {{720, 486, 4, 180, 121}, {720, 486, 1000, 2, 2}, {720, 486, 2, 360, 243},
                        {720, 486, 12, 60, 40},  {3, 3, 2, 2, 2}};
  for (const Case& c : cases) {
    Warp* w = WarpNew(c.w, c.h, nullptr, nullptr);
    const WarpGrid g = WarpSampleGrid(w, c.step);
    ASSERT_EQ(int32_t(g.columns.size()), c.cols) << c.step;
    ASSERT_EQ(int32_t(g.rows.size()), c.rows) << c.step;
    EXPECT_EQ(g.columns.front(), 0);
    EXPECT_EQ(g.columns.back(), c.w - 1);
    EXPECT_EQ(g.rows.front(), 0);
    EXPECT_EQ(g.rows.back(), c.h - 1);
    for (size_t k = 0; k < g.columns.size(); ++k)
      EXPECT_EQ(g.columns[k], int32_t(float(k) / float(c.cols - 1) * float(c.w - 1)));
    // Two equal rows would make a strip of no height.
    for (size_t k = 1; k < g.rows.size(); ++k) EXPECT_LT(g.rows[k - 1], g.rows[k]);
    WarpDelete(w);
  }
}

TEST_F(WarpMapTest, DisplaceTruncatesClampsAndReadsTheEntryInPixels) {
  Map m(20, 10);
  // The x values differ for every entry, so a wrong look-up cannot pass. Entry (4, 1) holds (1041,
  // 15), read back as (104.1, 1.5).
  m.fill([](int32_t i, int32_t j) { return WarpEntry{int16_t(10 * i + 1000 + j), int16_t(10 * j + 5)}; });
  struct Case {
    float px, py, ox, oy;
    int32_t i, j;
  };
  // The offset is added before truncation: 3.0 + 1.5 and 2.5 - 1.0 select entry (4, 1). Values off
  // the map take the nearest edge. Converting 1e30 or NaN straight to an integer is undefined in
  // C++, so the limits must be applied while the value is still a float, with NaN going to 0.
  const Case cases[] = {{-0.5f, 3.9f, 0, 0, 0, 3},    {20 + 7, 0, 0, 0, 19, 0},     {4.99f, 2.0f, 0, 0, 4, 2},
                        {3.0f, 2.5f, 1.5f, -1.0f, 4, 1}, {-40, -40, 0, 0, 0, 0},    {5, 10, 0, 0, 5, 9},
                        {1e30f, 1e30f, 0, 0, 19, 9},    {NAN, 2, 0, 0, 0, 2}};
  for (const Case& c : cases) {
    const float point[2] = {c.px, c.py}, offset[2] = {c.ox, c.oy};
    float out[2] = {0, 0};
    EXPECT_EQ(WarpMapDisplace(m.warp, point, offset, out), 1);
    const WarpEntry e = m.at(c.i, c.j);
    EXPECT_EQ(out[0], float(e.x) / 10.0f) << c.px << ", " << c.py;
    EXPECT_EQ(out[1], float(e.y) / 10.0f) << c.px << ", " << c.py;
  }
}

// The entries the spacing walk may move on a w x h identity map at an increment d: the right
// neighbours of the visited entries in the first pass, the upper ones in the second.
std::set<std::pair<int32_t, int32_t>> visitedNeighbours(int32_t w, int32_t h, int32_t d, bool across) {
  // The increment must be positive, or the loops would not end; the caller asks only for d above
  // 10. For w = 40 and d = 11 the visited columns are 0, 11, 22 and 33, so the neighbours are 1,
  // 12, 23 and 34.
  std::set<std::pair<int32_t, int32_t>> out;
  if (across) {
    for (int32_t j = 0; j < h; j += d)
      for (int32_t i = 0; i < w - 1; i += d) out.insert({i + 1, j});
  } else {
    for (int32_t i = 0; i < w; i += d)
      for (int32_t j = 0; j < h - 1; j += d) out.insert({i, j + 1});
  }
  return out;
}

TEST_F(WarpMapTest, IncrementsSpaceOnlyTheVisitedNeighbours) {
  const int32_t w = 40, h = 30;
  // Identity neighbours lie 10 apart, so increments up to 10 find nothing to widen, and 0 and -3
  // must also leave the map alone.
  for (int32_t d : {1, 5, 10, 11, 17, 0, -3}) {
    Map m(w, h);
    WarpMapZero(m.warp);
    WarpMapIncrements(m.warp, 0, w - 1, 0, h - 1, d);
    const auto xs = d > 10 ? visitedNeighbours(w, h, d, true) : std::set<std::pair<int32_t, int32_t>>{};
    const auto ys = d > 10 ? visitedNeighbours(w, h, d, false) : std::set<std::pair<int32_t, int32_t>>{};
    for (int32_t j = 0; j < h; ++j)
      for (int32_t i = 0; i < w; ++i) {
        // A moved entry is placed d beyond its left neighbour: at d = 11, column 12 goes from 120
        // to 110 + 11 = 121. Strides this long never visit an entry they have moved, so the
        // neighbour's value is still the identity.
        const int16_t x = xs.count({i, j}) ? int16_t(10 * (i - 1) + d) : int16_t(10 * i);
        const int16_t y = ys.count({i, j}) ? int16_t(10 * (j - 1) + d) : int16_t(10 * j);
        EXPECT_TRUE((m.at(i, j) == WarpEntry{x, y})) << "increment " << d << " at (" << i << ", " << j << ")";
      }
  }
}

TEST_F(WarpMapTest, IncrementsPushACrowdedNeighbourAndStayInTheirRectangle) {
  Map m(8, 6);
  WarpMapZero(m.warp);
  m.at(3, 2).x = 25;  // closer than 10 to its left neighbour (20)
  m.at(2, 3).y = 21;  // closer than 10 to its lower neighbour (20)
  const std::vector<WarpEntry> before = m.entries;
  // A stride of 10 from (2, 2) visits that entry alone within the rectangle. Its right and upper
  // neighbours are 5 and 1 units away, and both are pushed to 20 + 10.
  WarpMapIncrements(m.warp, 2, 6, 2, 4, 10);
  EXPECT_EQ(m.at(3, 2).x, 30);
  EXPECT_EQ(m.at(2, 3).y, 30);
  // The rectangle may reach beyond the map: only the map is read and written.
  m.at(3, 2).x = 25;
  m.at(2, 3).y = 21;
  WarpMapIncrements(m.warp, -50, 500, -50, 500, 1);
  EXPECT_EQ(m.at(3, 2).x, 25) << "a gap of 5 is more than 1";
  // From -50 at stride 6 the walk visits columns and rows 4 and 10 of the map.
  m.at(5, 4).x = 41;
  m.at(4, 5).y = 41;
  // The stride is counted from the rectangle's own start, not from the map's edge: -50 + 9 x 6 =
  // 4. Entry (4, 4) holds 40 in both coordinates, so the neighbours at 41 move to 46. Starting
  // again at 0 would visit 0 and 6 and miss them.
  WarpMapIncrements(m.warp, -50, 500, -50, 500, 6);
  EXPECT_EQ(m.at(3, 2).x, 25) << "column 2 is not visited";
  EXPECT_EQ(m.at(5, 4).x, 46);
  EXPECT_EQ(m.at(4, 5).y, 46);
}

TEST_F(WarpMapTest, AKeyCopyThatCannotBeMadeKeepsTheList) {
  Map m(64, 32);
  WarpMapZero(m.warp);
  ASSERT_EQ(WarpAnimSetKey(m.warp, 5), 1);
  ASSERT_EQ(WarpAnimSetKey(m.warp, 10), 1);
  for (int32_t failing : {1, 2}) {
    // Frame 7 belongs between 5 and 10, so a record linked in before its map copy succeeded would
    // show up in the checks on the list below.
    WarpFailAllocation(failing);  // the key record, then its copy of the map
    EXPECT_EQ(WarpAnimSetKey(m.warp, 7), 0) << failing;
    // The failure is switched off before the list is examined, so it cannot reach a later
    // allocation.
    WarpFailAllocation(0);
    ASSERT_NE(m.warp->keys, nullptr);
    EXPECT_EQ(m.warp->keys->frame, 5);
    ASSERT_NE(m.warp->keys->next, nullptr);
    EXPECT_EQ(m.warp->keys->next->frame, 10);
    EXPECT_EQ(m.warp->keys->next->next, nullptr);
  }
  // Overwriting a key needs no memory.
  WarpFailAllocation(1);
  EXPECT_EQ(WarpAnimSetKey(m.warp, 10), 1);
  // Armed afresh, the failure now meets WarpNew, which must report it as null.
  WarpFailAllocation(1);
  EXPECT_EQ(WarpNew(4, 4, nullptr, nullptr), nullptr);
}

}  // namespace
