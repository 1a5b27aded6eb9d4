// Editing a lasso with a scripted pen over the viewer: new shapes, handle and outline drags,
// the box clamp and the box coordinate setters.
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "tests/keyer/lasso_fixture.h"

namespace {

using V = std::vector<float>;

V corners() {
  const LassoBox& b = LassoCurrent->Box;
  return {b.x1, b.y1, b.x2, b.y2};
}

V vertices() {
  V v;
  for (int j = 0; j < LassoCurrent->Poly.NbPoints; ++j)
    v.push_back(LassoCurrent->Poly.Points[j].x), v.push_back(LassoCurrent->Poly.Points[j].y);
  return v;
}

class LassoEditTest : public LassoScreenTest {
 protected:
  void SetUp() override {
    LassoScreenTest::SetUp();
    draws = variables = 0;
  }
  LassoStruct* counted(int32_t mode) {
    LassoStruct* l = lasso(mode);
    LassoSetDrawCallBack([] { ++draws; });
    LassoSetVariablesCallBack([] { ++variables; });
    return l;
  }
  static void ctrl(bool down) {
    irisgl::detail::pushEvent(LEFTCTRLKEY, down ? 1 : 0);
    KeyboardCheckStatus();
  }
  // A press at `from` held through `moves`, then lifted where the last move was; LassoHandle
  // takes the press. A pen gives several samples where it comes down, and the loops that
  // start a shape read more than one of them.
  static int32_t press(PenSample from, std::initializer_list<PenSample> moves) {
    pen({from, from, from});
    PenSample end = from;
    for (const PenSample& m : moves) pen({m}), end = m;
    pen({lifted(end)});
    const int32_t result = LassoHandle();
    LassoPen::script.clear();  // what a press that started nothing left unread
    PointerRead();
    return result;
  }
  static inline int draws = 0, variables = 0;
};

TEST_F(LassoEditTest, AHandleIsHitWithinElevenPixelsAndTheLowerIndexWins) {
  counted(LassoModePoly);
  LassoSetHandles(1);
  struct Case {
    const char* name;
    float dx, dy;  // pointer from vertex 0
    bool hit;
  } cases[] = {
      {"11 down-left", -11, -11, true},  {"11 up-left", -11, 11, true},   {"11 down-right", 11, -11, true},
      {"12 left", -12, -11, false},      {"12 down", -11, -12, false},     {"12 both", -12, -12, false},
      {"on it", 0, 0, true},
  };
  for (const Case& c : cases) {
    polygon({{100, 100}, {300, 100}, {100, 300}});
    // Image and window pixels are the same size here: the offset is whole pixels.
    float ix = 0, iy = 0;
    const PenSample p = at(100 + c.dx, 100 + c.dy);
    ViewingWindowToImage(p.x, p.y, &ix, &iy);
    ASSERT_EQ(std::trunc(ix - 100), c.dx) << c.name;
    EXPECT_EQ(press(p, {at(120 + c.dx, 90 + c.dy)}), c.hit ? 1 : 0) << c.name;
    EXPECT_EQ(vertices(), c.hit ? (V{120, 90, 300, 100, 100, 300}) : (V{100, 100, 300, 100, 100, 300})) << c.name;
  }
  // Two vertices in reach: the first in vertex order moves; the move is absolute from the press.
  polygon({{200, 200}, {100, 100}, {205, 206}, {400, 100}});
  draws = variables = 0;
  EXPECT_EQ(press(at(203, 204), {at(213, 204), at(230, 224), at(233, 214)}), 1);
  EXPECT_EQ(vertices(), (V{230, 210, 100, 100, 205, 206, 400, 100}));
  EXPECT_EQ(variables, 1);
  EXPECT_EQ(draws, 4);  // three moves and the end
  EXPECT_EQ(LassoCurrent->Modified, 0);
}

TEST_F(LassoEditTest, ABoxCornerBeatsTheOutlineAndTheOutlineMovesTheShape) {
  counted(LassoModeBox);
  LassoSetHandles(1);
  struct Case {
    const char* name;
    float px, py, dx, dy;
    int32_t result;
    V box;
  } cases[] = {
      {"corner on the outline", 100, 100, 20, 30, 1, {120, 130, 300, 200}},
      {"corner x2 y1", 305, 95, -20, 10, 1, {100, 110, 280, 200}},
      {"corner x1 y2", 98, 198, 5, 7, 1, {105, 100, 300, 207}},
      {"edge", 200, 100, 15, -25, 1, {115, 75, 315, 175}},
      {"edge dragged out of the frame", 200, 200, 500, 0, 1, {600, 100, 720, 200}},
      {"inside", 200, 150, 15, 15, 0, {100, 100, 300, 200}},
      {"outside", 400, 300, 15, 15, 0, {100, 100, 300, 200}},
  };
  for (const Case& c : cases) {
    LassoCurrent->Box = {100, 100, 300, 200};
    LassoCurrent->Visible = 1;
    EXPECT_EQ(press(at(c.px, c.py), {at(c.px + c.dx, c.py + c.dy)}), c.result) << c.name;
    EXPECT_EQ(corners(), c.box) << c.name;
  }
  // Handles off: presses drag nothing.
  LassoSetHandles(0);
  EXPECT_EQ(press(at(100, 100), {at(150, 150)}), 0);
  // A press outside the viewer starts nothing, Ctrl or not.
  ctrl(true);
  EXPECT_EQ(press({5, 5, 800}, {{40, 40, 800}}), 0);
  ctrl(false);
  EXPECT_EQ(corners(), (V{100, 100, 300, 200}));
}

TEST_F(LassoEditTest, AHandleBeyondTheIntRangeIsOutOfReach) {
  // A crop box wholly outside the frame keeps its corners, as a setup may give them at the
  // largest integers; a polygon vertex may lie anywhere a file or an interpolation puts it.
  constexpr int32_t Max = INT32_MAX, Min = INT32_MIN;
  constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    int32_t mode;
    int32_t corner;  // every box corner
    LassoPoint far;  // vertex 0 of the polygon
  } cases[] = {
      {"box at the largest integers", LassoModeBox, Max, {}},
      {"box at the smallest integers", LassoModeBox, Min, {}},
      {"vertex far right", LassoModePoly, 0, {1e20f, 300}},
      {"vertex far down", LassoModePoly, 0, {300, -1e20f}},
      {"vertex not a number", LassoModePoly, 0, {NaN, 300}},
  };
  for (const Case& c : cases) {
    counted(c.mode);
    LassoSetHandles(1);
    if (c.mode == LassoModeBox) LassoBoxSetCoordinates(c.corner, c.corner, c.corner, c.corner);
    else polygon({c.far, {100, 100}, {300, 100}});
    const V before = c.mode == LassoModeBox ? corners() : vertices();
    EXPECT_EQ(press(at(400, 400), {at(420, 430)}), 0) << c.name;
    const V after = c.mode == LassoModeBox ? corners() : vertices();
    ASSERT_EQ(after.size(), before.size()) << c.name;
    for (size_t i = 0; i < after.size(); ++i)
      EXPECT_TRUE(after[i] == before[i] || (std::isnan(after[i]) && std::isnan(before[i]))) << c.name << " at " << i;
  }
}

TEST_F(LassoEditTest, ATracedBoxIsOrderedAndClampedToTheFrame) {
  counted(LassoModeBox);
  LassoSetHandles(1);
  ctrl(true);
  struct Case {
    const char* name;
    float fx, fy, tx, ty;
    V box;
    int32_t visible;
  } cases[] = {
      {"lower right to upper left", 500, 300, 121, 80, {121, 80, 500, 300}, 1},
      {"past the far corner", 600, 300, 800, 560, {600, 300, 720, 486}, 1},
      {"past the origin", 300, 200, -40, -30, {0, 0, 300, 200}, 1},
      {"a point", 10, 10, 10, 10, {10, 10, 10, 10}, 1},
  };
  for (const Case& c : cases) {
    draws = variables = 0;
    LassoCurrent->Modified = 1;
    EXPECT_EQ(press(at(c.fx, c.fy), {at((c.fx + c.tx) / 2, c.fy), at(c.tx, c.ty)}), 1) << c.name;
    EXPECT_EQ(corners(), c.box) << c.name;
    EXPECT_EQ(LassoCurrent->Visible, c.visible) << c.name;
    EXPECT_EQ(LassoCurrent->HandleOn, 1) << c.name << ": handles are back";
    EXPECT_EQ(LassoCurrent->Active, 1);
    EXPECT_EQ(LassoCurrent->Modified, 0);
    EXPECT_EQ(variables, 1) << c.name;
    EXPECT_GE(draws, 2) << c.name;
  }
}

TEST_F(LassoEditTest, ACtrlPressTracesAPolygonUntilAPressOutsideTheViewer) {
  counted(LassoModePoly);
  const PenSample outside{5, 5, 800};
  // A plain press with handles off does nothing.
  polygon({{1, 2}});
  EXPECT_EQ(press(at(50, 50), {}), 0);
  EXPECT_EQ(vertices(), (V{1, 2}));

  ctrl(true);
  struct Case {
    const char* name;
    std::vector<std::vector<PenSample>> presses;  // each held through its samples, then lifted
    V expected;
  } cases[] = {
      {"one press", {{at(50, 61)}}, {50, 61}},
      {"a vertex follows the pen while held", {{at(50, 60), at(70, 80), at(91, 20)}, {at(300, 300)}},
       {91, 20, 300, 300}},
      {"three", {{at(10, 10)}, {at(200, 10)}, {at(100, 150)}}, {10, 10, 200, 10, 100, 150}},
  };
  for (const Case& c : cases) {
    pen({c.presses[0][0], c.presses[0][0]});
    for (const auto& p : c.presses) {
      for (const PenSample& s : p) pen({s});
      // The pen rests lifted for a while between presses.
      pen({lifted(p.back()), lifted(p.back())});
    }
    pen({outside, lifted(outside)});
    EXPECT_EQ(LassoHandle(), 1) << c.name;
    EXPECT_EQ(vertices(), c.expected) << c.name;
    EXPECT_EQ(LassoCurrent->Visible, 1);
    EXPECT_TRUE(LassoPen::script.size() <= 1) << c.name << ": the trace took every press";
    LassoPen::script.clear();
    PointerRead();
  }

  // 300 presses: the polygon keeps the first 255 and ignores the rest until the trace ends.
  pen({at(0, 0), at(0, 0)});
  for (int k = 0; k < 300; ++k) {
    const PenSample s = at(float(k % 600), float(k / 2));
    pen({s, lifted(s), lifted(s)});
  }
  pen({outside, lifted(outside)});
  EXPECT_EQ(LassoHandle(), 1);
  ASSERT_EQ(LassoCurrent->Poly.NbPoints, LassoMaxPoints);
  EXPECT_EQ(LassoCurrent->Poly.Points[254].x, 254.0f);
  EXPECT_EQ(LassoCurrent->Poly.Points[254].y, 127.0f);
  EXPECT_TRUE(LassoPen::script.size() <= 1);
}

TEST_F(LassoEditTest, ThePolygonOutlineDragsEveryVertex) {
  counted(LassoModePoly);
  LassoSetHandles(1);
  polygon({{100, 100}, {300, 100}, {200, 300}});
  // On the bottom edge, away from the vertices; moved off the frame it stays unclamped.
  EXPECT_EQ(press(at(200, 100), {at(210, 95), at(230, 60), at(-200, 60)}), 1);
  EXPECT_EQ(vertices(), (V{-300, 60, -100, 60, -200, 260}));
  EXPECT_EQ(press(at(150, 250), {at(100, 100)}), 0) << "inside, off the outline";
}

TEST_F(LassoEditTest, BoxSettersKeepTheBoxOrderedAndInTheFrame) {
  counted(LassoModeBox);
  struct Case {
    const char* name;
    char which;  // '1'..'4': x1, y1, x2, y2; 'a': all
    int32_t value;
    V box;
    int32_t visible;
  } cases[] = {
      {"x1 inside", '1', 50, {50, 100, 300, 200}, 1},
      {"x1 past x2", '1', 400, {300, 100, 300, 200}, 1},
      {"y1 below 0", '2', -30, {100, 0, 300, 200}, 1},
      {"y1 past y2", '2', 250, {100, 200, 300, 200}, 1},
      {"x2 past the width", '3', 1000, {100, 100, 720, 200}, 1},
      {"x2 below x1", '3', 20, {100, 100, 100, 200}, 1},
      {"y2 past the height", '4', 900, {100, 100, 300, 486}, 1},
      {"y2 below y1", '4', 0, {100, 100, 300, 100}, 1},
      {"all", 'a', 0, {10, 20, 30, 40}, 1},
  };
  for (const Case& c : cases) {
    LassoCurrent->Box = {100, 100, 300, 200};
    variables = 0;
    switch (c.which) {
      case '1': LassoBoxSetX1(c.value); break;
      case '2': LassoBoxSetY1(c.value); break;
      case '3': LassoBoxSetX2(c.value); break;
      case '4': LassoBoxSetY2(c.value); break;
      default: LassoBoxSetCoordinates(10, 20, 30, 40); break;
    }
    EXPECT_EQ(corners(), c.box) << c.name;
    EXPECT_EQ(LassoCurrent->Visible, c.visible) << c.name;
    EXPECT_EQ(variables, 1) << c.name;
  }
  // The whole box: x2 and y2 at least x1 and y1; wholly outside it is left and hidden.
  LassoBoxSetCoordinates(300, 200, 100, 250);
  EXPECT_EQ(corners(), (V{300, 200, 300, 250}));
  LassoBoxSetCoordinates(800, 10, 900, 20);
  EXPECT_EQ(corners(), (V{800, 10, 900, 20}));
  EXPECT_EQ(LassoCurrent->Visible, 0);
  LassoCurrent->Box = {-1.5f, 2.9f, -0.5f, 700.7f};
  LassoBoxClampToImage();
  int32_t x1, y1, x2, y2;
  EXPECT_EQ(LassoBoxGetImageCoordinates(&x1, &y1, &x2, &y2), 0);
  EXPECT_EQ((std::vector<int32_t>{x1, y1, x2, y2}), (std::vector<int32_t>{-1, 2, 0, 700}));
  LassoCurrent->Box = {300.9f, 200.5f, 10, 5};
  LassoBoxClampToImage();
  EXPECT_EQ(LassoBoxGetImageCoordinates(&x1, &y1, &x2, &y2), 1);
  EXPECT_EQ((std::vector<int32_t>{x1, y1, x2, y2}), (std::vector<int32_t>{10, 5, 300, 200}));
}

}  // namespace
