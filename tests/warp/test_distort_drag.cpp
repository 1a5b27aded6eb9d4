// The distort module's warp drag with a scripted pen: translate, scale and rotate drags on one
// inner circle with the frame area as boundary, a drag continued in a second press, the
// presses that change nothing but the undo state, a one-point shape 2, a new warp after a
// drag, a pen already up, an inner circle cut at 2000 points; and the three map operations on
// weights of the test's own.
#include <cmath>
#include <cstring>
#include <tuple>

#include "tests/warp/distort_fixture.h"

namespace {

class Drag : public DistortFixture {
 protected:
  Drag() : DistortFixture(720, 486) {}

  void SetUp() override {
    DistortFixture::SetUp();
    if (HasFatalFailure()) return;
    WarpMapZero(DistortWarp);
    identity.assign(DistortMap, DistortMap + size_t(FrameWidth) * size_t(FrameHeight));
    centre[0] = sx(300), centre[1] = sy(200);
  }

  // A press at (x, y) of the frame area, moves by the steps given, and the release where the
  // last step ended.
  void drag(float x, float y, std::initializer_list<std::pair<int, int>> steps) {
    const int16_t px = int16_t(sx(x)), py = int16_t(sy(y));
    pen({{px, py, 1018}});
    int dx = 0, dy = 0;
    for (auto [sx_, sy_] : steps) {
      dx = sx_, dy = sy_;
      pen({{int16_t(px + dx), int16_t(py + dy), 1018}});
    }
    pen({{int16_t(px + dx), int16_t(py + dy), 0}});
    ASSERT_TRUE(PointerRead());
    DistortPC_Drag();
  }

  std::vector<WarpEntry> map() const { return {DistortMap, DistortMap + identity.size()}; }
  bool bordersAtIdentity() const {
    const int32_t W = FrameWidth, H = FrameHeight;
    for (int32_t i = 0; i < W; ++i)
      if (!(DistortMap[at(i, 0)] == identity[at(i, 0)]) || !(DistortMap[at(i, H - 1)] == identity[at(i, H - 1)]))
        return false;
    for (int32_t j = 0; j < H; ++j)
      if (!(DistortMap[at(0, j)] == identity[at(0, j)]) || !(DistortMap[at(W - 1, j)] == identity[at(W - 1, j)]))
        return false;
    return true;
  }

  std::vector<WarpEntry> identity;
  float centre[2];
};

// Each drag on a fresh identity map with one inner circle of radius 60 about (300, 200).
TEST_F(Drag, DragsInEachModeAsOneTable) {
  struct Case {
    const char* name;
    int32_t mode;
    float radius;            // of shape 1
    float second[3];         // shape 2's centre (frame area) and radius; radius 0: none
    int dx, dy;              // the drag, in pixels
    float press;             // its x in the frame area (row 200)
    bool changes;            // the map changes
  } cases[] = {
      {"translate +20", 3, 60, {0, 0, 0}, 20, 0, 300, true},
      {"scale +400", 2, 60, {0, 0, 0}, 400, 0, 300, true},
      {"scale -400", 2, 60, {0, 0, 0}, -400, 0, 300, true},
      {"rotate +400", 4, 60, {0, 0, 0}, 400, 0, 300, true},
      {"pull +30", 0, 60, {0, 0, 0}, 30, 0, 330, true},
      {"pull on the centre", 0, 60, {0, 0, 0}, 30, 0, 300, false},
      {"crossing shapes", 3, 60, {340, 200, 60}, 20, 0, 300, false},
      {"disjoint shapes", 3, 60, {600, 400, 30}, 20, 0, 300, false},
      {"no mode", 7, 60, {0, 0, 0}, 20, 0, 300, false},
      {"inside shape 2", 3, 40, {300, 200, 150}, 20, 0, 300, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPen::script.clear();
    WarpMapZero(DistortWarp);
    DistortWeightMode = 7;
    DistortMode = c.mode;
    LassoCircle(&DistortShape1, centre, c.radius);
    DistortShape2.Count = 0;
    if (c.second[2] > 0) {
      const float at2[2] = {sx(c.second[0]), sy(c.second[1])};
      LassoCircle(&DistortShape2, at2, c.second[2]);
    }
    const LassoShape before1 = DistortShape1;
    drag(c.press, 200, {{c.dx / 2, c.dy / 2}, {c.dx, c.dy}});
    // The undo state is the state before the press, whatever happened.
    EXPECT_EQ(std::memcmp(DistortMapUndo, identity.data(), identity.size() * sizeof(WarpEntry)), 0);
    EXPECT_EQ(DistortShape1Undo.Count, before1.Count);
    EXPECT_EQ(DistortShape1Undo.Points[0].x, before1.Points[0].x);
    EXPECT_TRUE(bordersAtIdentity());
    if (!c.changes) {
      EXPECT_EQ(map(), identity);
      continue;
    }
    ASSERT_EQ(DistortWeightMode, c.mode);
    EXPECT_NE(map(), identity);
    // The inner circle moved with the image.
    EXPECT_NE(std::memcmp(DistortShape1.Points, before1.Points, size_t(before1.Count) * sizeof(LassoPointRecord)), 0);
    const float gx = float(c.dx), gy = float(c.dy);
    const float CX = 10 * (DistortTransformCentre[0] - float(FrameBufferX));
    const float CY = 10 * (DistortTransformCentre[1] - float(FrameBufferY));
    // Every entry off the border as the mode's formula gives it from its weight.
    size_t checked = 0;
    for (int32_t j = 1; j < FrameHeight - 1; j += 3)
      for (int32_t i = 1; i < FrameWidth - 1; i += 3) {
        const WarpEntry e = identity[at(i, j)], got = DistortMap[at(i, j)];
        const float w = DistortFMap[at(i, j)];
        WarpEntry want = e;
        if (c.mode == 2) {
          const float sxv = std::max(0.0f, float(double(gx) / 400.0 + 1.0));
          const float kx = float(1.0 - double(sxv));
          const int32_t dx = int32_t(float(e.x) - CX);
          want.x = int16_t(e.x - int32_t(w * (float(dx) * w) * kx));
        } else if (c.mode == 4) {
          const int32_t k = int32_t((w * 1.0f) * 360.0f + 360.0f);
          const float s = DistortSin[k], co = DistortCos[k];
          const int32_t dx = int32_t(float(e.x) - CX), dy = int32_t(float(e.y) - CY);
          want.x = int16_t(int32_t(float(int16_t(int32_t(float(dx) * co - float(dy) * s))) + CX));
          want.y = int16_t(int32_t(float(int16_t(int32_t(float(dx) * s + float(dy) * co))) + CY));
        } else {
          want.x = int16_t(e.x + int32_t(w * gx * 10.0f));
          want.y = int16_t(e.y + int32_t(w * gy * 10.0f));
        }
        ASSERT_EQ(got, want) << i << ", " << j << " weight " << w;
        ++checked;
      }
    EXPECT_GT(checked, 30000u);
    // The centre of the inner circle has weight 1 (pull: rising towards the press).
    const WarpEntry mid = DistortMap[at(310, 200)], e = identity[at(310, 200)];
    if (c.mode != 0) {
      ASSERT_EQ(DistortFMap[at(310, 200)], 1.0f);
    }
    if (c.mode == 3) {
      EXPECT_EQ(mid.x - e.x, 200);
    }
    if (c.mode == 2) {
      EXPECT_EQ(mid.x - e.x, c.dx > 0 ? 100 : -100);  // sx 2 and 0
    }
    if (c.mode == 4) {
      // Table index 720: about +135 degrees about the centre.
      const int32_t dx = int32_t(float(e.x) - CX), dy = int32_t(float(e.y) - CY);
      EXPECT_EQ(mid.x, int16_t(int32_t(float(int16_t(int32_t(float(dx) * DistortCos[720] - float(dy) * DistortSin[720]))) + CX)));
    }
  }
}

// A one-point shape 2, as a rectangle press without movement leaves it, has no inside: apart
// from shape 1 or within it, a drag in shape 1 leaves the map.
TEST_F(Drag, AOnePointShapeTwoHoldsNothing) {
  DistortMode = 3;
  for (const auto& [name, x, y] : {std::tuple{"apart", 600.0f, 400.0f}, std::tuple{"within shape 1", 320.0f, 200.0f}}) {
    SCOPED_TRACE(name);
    WarpMapZero(DistortWarp);
    DistortWeightMode = 7;
    LassoCircle(&DistortShape1, centre, 60);
    LassoSquare(&DistortShape2, sx(x), sy(y), sx(x), sy(y));
    LassoResample(&DistortShape2, 3.0f);
    ASSERT_EQ(DistortShape2.Count, 1);
    drag(300, 200, {{10, 0}, {20, 0}});
    EXPECT_EQ(map(), identity);
  }
}

// A new warp keeps nothing of the old one: the map, its undo copy and the drag to go on with
// are gone, so undo shows the identity, keeps the outlines drawn since and the next press
// starts a drag of its own.
TEST_F(Drag, ANewWarpKeepsNothingOfTheOldOne) {
  DistortMode = 3;
  LassoCircle(&DistortShape1, centre, 60);
  drag(300, 200, {{20, 0}});
  drag(300, 200, {{0, 30}});
  DistortNew();
  EXPECT_EQ(map(), identity);
  LassoCircle(&DistortShape1, centre, 90);  // an outline drawn for the new warp
  const LassoShape outline = DistortShape1;
  DistortUndo();
  EXPECT_EQ(map(), identity) << "undo after the new warp";
  EXPECT_EQ(DistortShape1.Count, outline.Count) << "undo keeps the new warp's outline";
  EXPECT_EQ(std::memcmp(DistortShape1.Points, outline.Points, sizeof outline.Points), 0);
  DistortUndo();
  drag(300, 200, {{5, 0}});
  const WarpEntry e = DistortMap[at(300, 200)], i = identity[at(300, 200)];
  EXPECT_EQ(e.x - i.x, 50);
  EXPECT_EQ(e.y - i.y, 0);
}

// +10 and then, in a second press in the same mode, +5 give the map of one +15 drag.
TEST_F(Drag, ASecondPressContinuesTheDrag) {
  DistortMode = 3;
  LassoCircle(&DistortShape1, centre, 60);
  const LassoShape shape = DistortShape1;
  drag(300, 200, {{5, 0}, {10, 0}});
  drag(250, 150, {{5, 0}});
  const std::vector<WarpEntry> twice = map();
  WarpMapZero(DistortWarp);
  DistortWeightMode = 7;
  DistortShape1 = shape;
  drag(300, 200, {{7, 0}, {15, 0}});
  EXPECT_EQ(map(), twice);
  EXPECT_NE(map(), identity);
}

// A pen already up at the drag's first read leaves the map but still computes the field; an
// inner circle of radius 400 is cut at 2000 points of 1-pixel spacing.
TEST_F(Drag, APenAlreadyUpAndALongOutline) {
  DistortMode = 3;
  LassoCircle(&DistortShape1, centre, 60);
  pen({{int16_t(sx(300)), int16_t(sy(200)), 1018}});
  ASSERT_TRUE(PointerRead());
  DistortPC_Drag();
  EXPECT_EQ(map(), identity);
  EXPECT_EQ(DistortWeightMode, 3);
  EXPECT_EQ(DistortFMap[at(300, 200)], 1.0f);
  EXPECT_EQ(DistortDragPoint[0], sx(300));

  DistortWeightMode = 7;
  const float middle[2] = {sx(360), sy(243)};
  LassoCircle(&DistortShape1, middle, 400);
  ASSERT_EQ(DistortShape1.Count, 838);
  drag(360, 243, {{4, 0}});
  EXPECT_EQ(DistortInnerShape.Count, 2000);
  EXPECT_TRUE(bordersAtIdentity());
}

// The map operations on the base, weights of the test's own and the step's entries.
TEST_F(Drag, MapOperationsOnTheStepsEntries) {
  DistortCopyMap(DistortMapCopy, DistortMap);
  const size_t n = identity.size();
  for (size_t i = 0; i < n; ++i) DistortFMap[i] = 0.0f;
  DistortFMap[at(100, 100)] = 1.0f;
  DistortFMap[at(101, 100)] = 0.5f;
  DistortFMap[at(110, 100)] = 1.0f;
  DistortFMap[at(0, 100)] = 1.0f;  // a border entry: put back
  DistortMapTranslate(1, 20, 0);
  EXPECT_EQ(DistortMap[at(100, 100)].x, identity[at(100, 100)].x + 200);
  EXPECT_EQ(DistortMap[at(101, 100)].x, identity[at(101, 100)].x + 100);
  EXPECT_EQ(DistortMap[at(101, 100)].y, identity[at(101, 100)].y);
  EXPECT_EQ(DistortMap[at(0, 100)], identity[at(0, 100)]);

  // Scale about (100, 50) of the frame area: sx 2 doubles the distance at weight 1, and at
  // weight 0.5 a quarter of that (the weight acts squared).
  const float cx = sx(100), cy = sy(50);
  DistortMapScale(1, cx, cy, 2.0f, 1.0f);
  EXPECT_EQ(DistortMap[at(110, 100)].x, 1200);
  EXPECT_EQ(DistortMap[at(101, 100)].x, 1010 - int32_t(0.5f * (10.0f * 0.5f) * -1.0f));
  EXPECT_EQ(DistortMap[at(100, 100)], identity[at(100, 100)]);
  DistortMapScale(1, cx, cy, 1.0f, -3.0f);  // below 0: collapses onto the centre row
  EXPECT_EQ(DistortMap[at(100, 100)].y, 500);

  // Rotate a quarter turn's worth of the table about (100, 50): index 720 at weight 1.
  DistortMapRotate(1, cx, cy, 1.0f);
  const float s = DistortSin[720], c = DistortCos[720];
  EXPECT_EQ(DistortMap[at(100, 100)].x, int16_t(int32_t(float(int16_t(int32_t(0 * c - 500 * s))) + 1000.0f)));
  EXPECT_EQ(DistortMap[at(100, 100)].y, int16_t(int32_t(float(int16_t(int32_t(0 * s + 500 * c))) + 500.0f)));

  // Step 12: only the sample grid's entries are written.
  WarpMapZero(DistortWarp);
  for (size_t i = 0; i < n; ++i) DistortFMap[i] = 1.0f;
  DistortMapTranslate(12, 1, 0);
  const WarpGrid g = WarpSampleGrid(DistortWarp, 12);
  size_t moved = 0;
  for (size_t i = 0; i < n; ++i) moved += !(DistortMap[i] == identity[i]);
  const size_t inner = (g.rows.size() - 2) * (g.columns.size() - 2);
  EXPECT_EQ(moved, inner);
  EXPECT_EQ(DistortMap[at(g.columns[1], g.rows[1])].x, identity[at(g.columns[1], g.rows[1])].x + 10);
  EXPECT_TRUE(bordersAtIdentity());
}

#ifdef ZELKO_OPENCV
}  // namespace
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
namespace {

// After a translate drag of +20 pixels on a film frame, the warped picture drawn at full
// quality and read back is OpenCV's remap of the front by the inverse shift where the weights
// are 1, and the front itself where they are 0, within 1 level.
class FilmDrag : public DistortFixture {
 protected:
  FilmDrag() : DistortFixture(2048, 1556) {}
};

TEST_F(FilmDrag, ATranslateDragIsAShiftOfTheFront) {
  const int32_t W = FrameWidth, H = FrameHeight;
  ASSERT_EQ(Tiles, 2);
  for (int32_t j = 0; j < H; ++j)
    for (int32_t i = 0; i < W; ++i) {
      uint8_t* p = DistortFront + (size_t(j) * size_t(W) + size_t(i)) * 3;
      p[0] = uint8_t(3 * i + j), p[1] = uint8_t(5 * j), p[2] = uint8_t(i ^ j);
    }
  DistortSetup(1);
  WarpMapZero(DistortWarp);
  DistortMode = 3;
  const float c[2] = {sx(400), sy(300)};
  LassoCircle(&DistortShape1, c, 120);
  pen({{int16_t(c[0]), int16_t(c[1]), 1018}, {int16_t(c[0] + 10), int16_t(c[1]), 1018},
       {int16_t(c[0] + 20), int16_t(c[1]), 1018}, {int16_t(c[0] + 20), int16_t(c[1]), 0}});
  ASSERT_TRUE(PointerRead());
  DistortPC_Drag();
  DistortDrawAll(1, 1);

  cv::setNumThreads(1);
  cv::Mat front(H, W, CV_8UC3, DistortFront), shifted;
  cv::Mat mapX(H, W, CV_32FC1), mapY(H, W, CV_32FC1);
  for (int32_t j = 0; j < H; ++j)
    for (int32_t i = 0; i < W; ++i) mapX.at<float>(j, i) = float(i - 20), mapY.at<float>(j, i) = float(j);
  cv::remap(front, shifted, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
  // A pixel counts where every weight about it (and about where it came from) is exactly 0
  // or 1: a weight one rounding below 1 moves its entry by 199 units.
  const auto flat = [&](int32_t i, int32_t j, float w) {
    for (int32_t dj = -2; dj <= 2; ++dj)
      for (int32_t di = -2; di <= 2; ++di)
        if (DistortFMap[at(i + di, j + dj)] != w) return false;
    return true;
  };
  size_t ones = 0, zeros = 0, bad = 0;
  for (int32_t j = 3; j < H - 3; j += 2)
    for (int32_t i = 23; i < W - 3; i += 2) {
      const uint8_t* got = DistortResult + (size_t(j) * size_t(W) + size_t(i)) * 3;
      const uint8_t* want = nullptr;
      if (flat(i - 20, j, 1.0f)) {
        want = shifted.ptr<uint8_t>(j, i);
        ++ones;
      } else if (flat(i, j, 0.0f) && flat(i - 20, j, 0.0f)) {
        want = front.ptr<uint8_t>(j, i);
        ++zeros;
      } else {
        continue;
      }
      for (int k = 0; k < 3; ++k)
        if (std::abs(int(got[k]) - int(want[k])) > 1 && bad++ < 5)
          ADD_FAILURE() << i << ", " << j << " byte " << k << ": " << int(got[k]) << " for " << int(want[k]);
    }
  EXPECT_GT(ones, 5000u);
  EXPECT_GT(zeros, 500000u);
  EXPECT_EQ(bad, 0u);
}
#endif

}  // namespace
