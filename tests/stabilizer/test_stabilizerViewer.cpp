// The viewer's boxes under a scripted pen: what a press picks at the tolerance and size limits,
// how each pick code drags a box with and without the proportional key, which tracker a Ctrl,
// Alt or plain press drags, and where the time line's marker stands.
#include <vector>

#include "tests/stabilizer/module_fixture.h"

namespace {

using stab_test::PenSample;
using stab_test::StabModule;

TEST(StabilizerPickBox, CodesAtTheToleranceAndSizeLimits) {
  struct Case {
    int16_t x0, y0, x1, y1, px, py;
    int32_t code;
  } cases[] = {
      // A 40-pixel box: corners, edge middles, inside, and just beyond the 3-pixel tolerance.
      {100, 100, 140, 140, 96, 120, 0}, {100, 100, 140, 140, 144, 120, 0}, {100, 100, 140, 140, 120, 96, 0},
      {100, 100, 140, 140, 120, 144, 0}, {100, 100, 140, 140, 97, 97, 4},   {100, 100, 140, 140, 97, 143, 6},
      {100, 100, 140, 140, 143, 143, 8}, {100, 100, 140, 140, 143, 97, 10}, {100, 100, 140, 140, 97, 120, 5},
      {100, 100, 140, 140, 143, 123, 9}, {100, 100, 140, 140, 117, 97, 11}, {100, 100, 140, 140, 123, 143, 7},
      {100, 100, 140, 140, 97, 124, 3},  {100, 100, 140, 140, 124, 97, 3},  {100, 100, 140, 140, 120, 120, 3},
      {100, 100, 140, 140, 103, 103, 4}, {100, 100, 140, 140, 104, 103, 3},
      // Below 10 pixels either way a box only moves; from 10 it has corners, from 16 middles.
      {100, 100, 109, 140, 100, 100, 3}, {100, 100, 140, 109, 140, 109, 3}, {100, 100, 110, 110, 100, 100, 4},
      {100, 100, 115, 115, 100, 107, 3}, {100, 100, 115, 130, 107, 100, 3}, {100, 100, 116, 130, 108, 100, 11},
      {100, 100, 130, 116, 130, 108, 9}, {100, 100, 130, 115, 130, 107, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vuPickBox(c.x0, c.y0, c.x1, c.y1, c.px, c.py), c.code)
        << "box " << c.x0 << "," << c.y0 << "-" << c.x1 << "," << c.y1 << " at " << c.px << "," << c.py;
}

TEST_F(StabModule, DragCodesMoveOrResizeWithAndWithoutTheProportionalKey) {
  enterStabilising(4);
  // The pen moves by 10 and 6 window pixels: as many image pixels at the home zoom.
  float ix0, iy0, ix1, iy1;
  ViewingWindowToImage(300, 500, &ix0, &iy0);
  ViewingWindowToImage(310, 506, &ix1, &iy1);
  ASSERT_FLOAT_EQ(ix1 - ix0, 10);
  ASSERT_FLOAT_EQ(iy1 - iy0, 6);
  struct Case {
    int32_t code;
    bool proportional;
    float x, y, w, h;
  } cases[] = {
      {1, false, 60, 40, 20, 10},  {2, false, 50, 46, 20, 10},  {3, false, 60, 46, 20, 10},
      {4, false, 50, 40, 10, 4},   {5, false, 50, 40, 10, 10},  {5, true, 50, 40, 10, 5},
      {6, false, 50, 40, 10, 16},  {7, false, 50, 40, 20, 16},  {7, true, 50, 40, 32, 16},
      {8, false, 50, 40, 30, 16},  {9, false, 50, 40, 30, 10},  {9, true, 50, 40, 30, 15},
      {10, false, 50, 40, 30, 4},  {11, false, 50, 40, 20, 4},  {11, true, 50, 40, 8, 4},
      {0, true, 50, 40, 20, 10},   {12, false, 50, 40, 20, 10},
  };
  for (const Case& c : cases) {
    NumericRecord f[4];
    const float start[4] = {50, 40, 20, 10};
    for (int i = 0; i < 4; ++i) f[i] = {{.FloatValue = start[i]}, {.FloatMin = -1000}, {.FloatMax = 1000}, 1};
    hold(Device(48), c.proportional);
    drag({300, 500, 800}, {{310, 506, 800}, {310, 506, 800}}, [&] { vuDragBox(&f[0], &f[1], &f[2], &f[3], c.code); });
    hold(Device(48), false);
    EXPECT_EQ((std::vector<float>{f[0].FloatValue, f[1].FloatValue, f[2].FloatValue, f[3].FloatValue}),
              (std::vector<float>{c.x, c.y, c.w, c.h}))
        << "code " << c.code << (c.proportional ? " proportional" : "");
  }
}

class StabPointer : public StabModule {
 protected:
  void SetUp() override {
    StabModule::SetUp();
    enterStabilising(10);
    uiSetFrame(ctx, 3);
    ctx->trackers[0].defaultRefFrame = 0;
    place(0, 60, 60, 100, 60);
    place(1, 180, 120, 180, 120);
    uiRefresh(ctx, 3, 0);
  }
  // A tracker's reference box at (rx, ry) and its search box placed at (sx, sy) by keys at
  // frame 3 (unkeyed, the search box shows where the tracker was found).
  void place(int32_t i, float rx, float ry, float sx, float sy) {
    stabSetRef(ctx, i, 3, rx, ry, 6, 6);
    stabSetTrack(ctx, i, 3, sx, sy, 12, 12);
    ChKey(ctx->trackers[i].trackX, 3, 1);
    ChKey(ctx->trackers[i].trackY, 3, 1);
  }
  struct Boxes {
    float refX, refY, trackX, trackY;
    bool operator==(const Boxes&) const = default;
  };
  Boxes boxes(int32_t i) {
    return {ChGetCurrentValue(ctx->trackers[i].refX), ChGetCurrentValue(ctx->trackers[i].refY),
            ChGetCurrentValue(ctx->trackers[i].trackX), ChGetCurrentValue(ctx->trackers[i].trackY)};
  }
  // A press at the image point, dragged by (10, 6) pixels, under the held key.
  void press(float x, float y, Device key = Device(0)) {
    if (key) hold(key, true);
    const PenSample p = at(x, y);
    drag(p, {{int16_t(p.x + 10), int16_t(p.y + 6), 800}, {int16_t(p.x + 10), int16_t(p.y + 6), 800}},
         vuPointerControl);
    if (key) hold(key, false);
  }
};

TEST_F(StabPointer, CtrlOnEmptyImageDragsTheCurrentReferenceAndMakesItsFrameTheDefault) {
  press(20, 170, Device(LEFTCTRLKEY));
  EXPECT_EQ(boxes(0), (Boxes{70, 66, 100, 60}));
  EXPECT_EQ(ctx->trackers[0].defaultRefFrame, 3);
  EXPECT_NE(ChGetKeyFromFrame(ctx->trackers[0].refX, 3), nullptr);
  EXPECT_EQ(boxes(1), (Boxes{180, 120, 180, 120}));
}

TEST_F(StabPointer, PlainPressDragsSearchBoxesAndSkipsInactiveTrackers) {
  press(20, 170);
  EXPECT_EQ(boxes(0), (Boxes{60, 60, 110, 66})) << "empty image: the current search box";
  EXPECT_EQ(ctx->trackers[0].defaultRefFrame, 0);

  press(180, 120);
  EXPECT_EQ(boxes(1), (Boxes{180, 120, 180, 120})) << "tracker 1 is inactive";
  EXPECT_EQ(boxes(0), (Boxes{60, 60, 120, 72}));

  stabSetState(ctx, 1, 1);
  press(180, 120);
  EXPECT_EQ(boxes(1), (Boxes{180, 120, 190, 126}));
  // Outside any search box, a reference box is picked next.
  press(60, 60);
  EXPECT_EQ(boxes(0), (Boxes{70, 66, 120, 72}));
  EXPECT_EQ(ctx->trackers[0].defaultRefFrame, 3);
}

TEST_F(StabPointer, AltDragsTheOffsetInTheResultViewOnly) {
  press(20, 170, Device(LEFTALTKEY));
  EXPECT_EQ(ChGetCurrentValue(ctx->trackers[0].offsetX), 0);
  StabilizerView = 3;
  press(20, 170, Device(LEFTALTKEY));
  EXPECT_EQ(ChGetCurrentValue(ctx->trackers[0].offsetX), 10);
  EXPECT_EQ(ChGetCurrentValue(ctx->trackers[0].offsetY), 6);
  press(20, 170, Device(LEFTCTRLKEY));
  press(20, 170);
  EXPECT_EQ(boxes(0), (Boxes{60, 60, 100, 60})) << "no box drags in the result view";
}

TEST(StabilizerTimeLine, MarkerPlaces) {
  struct Case {
    int32_t frame, frames;
    int16_t x;
  } cases[] = {{1, 1, 100}, {5, 1, 100}, {1, 11, 100}, {6, 11, 200}, {11, 11, 300}};
  for (const Case& c : cases)
    EXPECT_EQ(uiTimeLineMarker(100, 203, c.frame, c.frames), c.x) << c.frame << " of " << c.frames;
}

}  // namespace
