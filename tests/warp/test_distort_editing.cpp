// The distort module's editing with a scripted pen: presses in the picture before any define
// row, outlines drawn as circles, rectangles and freehand strokes, the handle taken where both
// are in reach, the rows that prepare an edit; undo as an exchange and reset behind its
// confirmation.
#include <cmath>
#include <cstring>
#include <functional>

#include "base/error.h"
#include "shell/menu.h"
#include "shell/menu_dispatch.h"
#include "tests/warp/distort_fixture.h"

namespace {

class Editing : public DistortFixture {
 protected:
  Editing() : DistortFixture(720, 486) {}

  void SetUp() override {
    DistortFixture::SetUp();
    if (HasFatalFailure()) return;
    WarpMapZero(DistortWarp);
    identity.assign(DistortMap, DistortMap + size_t(FrameWidth) * size_t(FrameHeight));
  }

  std::vector<WarpEntry> map() const { return {DistortMap, DistortMap + identity.size()}; }
  static bool same(const std::vector<WarpEntry>& a, const std::vector<WarpEntry>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(WarpEntry)) == 0;
  }
  static bool sameShape(const LassoShape& a, const LassoShape& b) {
    if (a.Count != b.Count) return false;
    for (int32_t i = 0; i < a.Count; ++i)
      if (a.Points[i].x != b.Points[i].x || a.Points[i].y != b.Points[i].y) return false;
    return true;
  }

  // A press at c dragged through the offsets given (each a pen sample held down), released
  // where the last ended; then the image item's action.
  void press(const float c[2], std::initializer_list<std::pair<float, float>> path) {
    const int16_t x = int16_t(c[0]), y = int16_t(c[1]);
    pen({{x, y, 1018}});
    float dx = 0, dy = 0;
    for (auto [px, py] : path) {
      dx = px, dy = py;
      pen({{int16_t(x + dx), int16_t(y + dy), 1018}});
    }
    pen({{int16_t(x + dx), int16_t(y + dy), 0}});
    DistortPC();
  }

  // A translate drag of 20 pixels to the right in an inner circle of radius 60.
  void translateDrag(const float c[2]) {
    DistortTool = 0;
    Define1();
    press(c, {{60, 0}});
    DistortMode = 3;
    const float in[2] = {c[0] + 25, c[1] + 10};  // inside, away from both handles
    press(in, {{10, 0}, {20, 0}});
  }

  std::vector<WarpEntry> identity;
};

float Distance(const LassoPointRecord& a, const LassoPointRecord& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Every turn of the outline the same way round: a convex outline.
bool Convex(const LassoShape& s) {
  int sign = 0;
  for (int32_t i = 0; i < s.Count; ++i) {
    const LassoPointRecord &a = s.Points[i], &b = s.Points[(i + 1) % s.Count], &c = s.Points[(i + 2) % s.Count];
    const float cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
    if (std::fabs(cross) < 1e-2f) continue;
    const int s1 = cross > 0 ? 1 : -1;
    if (sign != 0 && s1 != sign) return false;
    sign = s1;
  }
  return true;
}

// Each drawing press as one table: the tool, the define row before it (none: the state after
// selection), the path of the pen from the press, and what the outline must be.
TEST_F(Editing, DrawingPressesAsOneTable) {
  const float c[2] = {sx(300), sy(200)};
  // A five-pointed star of radius 100 about c, traced through its points and inner corners in
  // 1-pixel steps.
  std::vector<std::pair<float, float>> star;
  for (int k = 0; k <= 10; ++k) {
    const double a0 = M_PI / 2 + k * M_PI / 5, a1 = M_PI / 2 + (k + 1) * M_PI / 5;
    const double r0 = k % 2 ? 40 : 100, r1 = k % 2 ? 100 : 40;
    if (k == 10) break;
    for (int s = 0; s < 60; ++s) {
      const double t = s / 60.0;
      star.push_back({float((1 - t) * r0 * std::cos(a0) + t * r1 * std::cos(a1)),
                      float((1 - t) * r0 * std::sin(a0) + t * r1 * std::sin(a1))});
    }
  }
  struct Case {
    const char* name;
    int32_t tool;
    int32_t define;  // 1 or 2: the define row first; 0: none
    std::vector<std::pair<float, float>> path;
    std::function<void(const LassoShape&)> check;
  } cases[] = {
      {"a press before any define row", 0, 0, {{40, 0}}, [](const LassoShape& s) { EXPECT_EQ(s.Count, 0); }},
      {"a circle tap", 0, 1, {}, [&](const LassoShape& s) {
         EXPECT_EQ(s.Count, 10);
         for (int32_t i = 0; i < s.Count; ++i) EXPECT_NEAR(std::hypot(s.Points[i].x - c[0], s.Points[i].y - c[1]), 5, 1e-3);
       }},
      {"a circle dragged 600 pixels", 0, 2, {{200, 0}, {600, 0}}, [&](const LassoShape& s) {
         EXPECT_EQ(s.Count, 838);
         EXPECT_NEAR(std::hypot(s.Points[0].x - c[0], s.Points[0].y - c[1]), 400, 1e-2);
         EXPECT_EQ(s.Handle2[0], c[0] + 600);
         EXPECT_EQ(s.Handle2[1], c[1]);
       }},
      {"a rectangle tap", 2, 1, {}, [](const LassoShape& s) { EXPECT_EQ(s.Count, 1); }},
      {"a rectangle", 2, 1, {{30, 0}, {90, 60}}, [&](const LassoShape& s) {
         ASSERT_GT(s.Count, 50);
         for (int32_t i = 0; i < s.Count; ++i) {
           EXPECT_GE(s.Points[i].x, c[0] - 1e-3);
           EXPECT_LE(s.Points[i].x, c[0] + 90 + 1e-3);
         }
       }},
      {"a star stroke", 1, 1, star, [&](const LassoShape& s) {
         ASSERT_GT(s.Count, 100);
         EXPECT_TRUE(Convex(s));
         // 3 pixels apart along the outline: as the crow flies, less only across a corner.
         int32_t even = 0;
         for (int32_t i = 0; i + 1 < s.Count; ++i) {
           const float d = Distance(s.Points[i], s.Points[i + 1]);
           EXPECT_LE(d, 3.001f) << i;
           EXPECT_GT(d, 1.5f) << i;
           even += std::fabs(d - 3.0f) < 1e-3f;
         }
         EXPECT_GT(even, s.Count - 12);
         // The hull passes through the five points of the star and no closer in than the
         // straight lines between them.
         float nearest = 1e9, farthest = 0;
         for (int32_t i = 0; i < s.Count; ++i) {
           const float r = std::hypot(s.Points[i].x - c[0], s.Points[i].y - c[1]);
           nearest = std::min(nearest, r), farthest = std::max(farthest, r);
         }
         EXPECT_NEAR(farthest, 100, 3);
         EXPECT_GT(nearest, 100 * std::cos(M_PI / 5) - 3);
         EXPECT_EQ(s.Handle1[0], s.Centre[0]);
         EXPECT_EQ(s.Handle2[0], s.Points[s.Count - 1].x);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ScriptedPen::script.clear();
    DistortShape1.Count = DistortShape2.Count = 0;
    DistortDefineState = 3;
    DistortTool = k.tool;
    if (k.define == 1) Define1();
    if (k.define == 2) Define2();
    EXPECT_EQ(DistortWeightMode, 7);
    const int16_t x = int16_t(c[0]), y = int16_t(c[1]);
    pen({{x, y, 1018}});
    for (auto [dx, dy] : k.path) pen({{int16_t(x + dx), int16_t(y + dy), 1018}});
    const auto& end = k.path.empty() ? std::pair<float, float>{0, 0} : k.path.back();
    pen({{int16_t(x + end.first), int16_t(y + end.second), 0}});
    DistortPC();
    const LassoShape& drawn = k.define == 2 ? DistortShape2 : DistortShape1;
    k.check(drawn);
    EXPECT_EQ(DistortDefineState, k.define ? 2 : 3);
    EXPECT_TRUE(same(map(), identity));
  }
}

// A freehand point is taken only 3 pixels (after truncation) from the last one in x or y; a
// stroke stops taking points at 2000.
TEST_F(Editing, FreehandStepsAndItsLimit) {
  DistortTool = 1;
  Define1();
  const int16_t x = int16_t(sx(100)), y = int16_t(sy(100));
  pen({{x, y, 1018}, {int16_t(x + 2), y, 1018}, {int16_t(x + 2), int16_t(y + 2), 1018}, {int16_t(x + 3), y, 1018}});
  // Stop before the release: the outline as the stroke left it, before its hull.
  ScriptedPen::beforeRead = [&] {
    if (ScriptedPen::script.empty() && DistortShape1.Count == 2) {
      EXPECT_EQ(DistortShape1.Points[1].x, float(x + 3));
      EXPECT_EQ(DistortShape1.Handle2[0], float(x + 3));
    }
  };
  pen({{int16_t(x + 3), y, 0}});
  DistortPC();
  ScriptedPen::beforeRead = nullptr;

  // A spiral inwards from radius 200 in 6-pixel steps: taken up to 2000 points.
  Define1();
  const float c[2] = {sx(300), sy(240)};
  pen({{int16_t(c[0] + 200), int16_t(c[1]), 1018}});
  double a = 0;
  for (int i = 1; i <= 2500; ++i) {
    const double r = 200 - i * 0.05;
    a += 6.0 / r;
    pen({{int16_t(std::lround(c[0] + r * std::cos(a))), int16_t(std::lround(c[1] + r * std::sin(a))), 1018}});
  }
  int32_t countAtRelease = 0;
  ScriptedPen::beforeRead = [&] {
    if (ScriptedPen::script.size() == 1) countAtRelease = DistortShape1.Count;
  };
  pen({{int16_t(c[0]), int16_t(c[1]), 0}});
  DistortPC();
  ScriptedPen::beforeRead = nullptr;
  EXPECT_EQ(countAtRelease, DistortLassoPoints);
  EXPECT_GT(DistortShape1.Count, 350);
  EXPECT_TRUE(Convex(DistortShape1));
  EXPECT_LE(DistortShape1.Count, DistortLassoPoints);
}

// Where both handles of one outline are in reach handle 2 is taken; shape 1 is tried before
// shape 2; a handle drag sets no undo state and forces a new weight field.
TEST_F(Editing, TheHandleTaken) {
  const float c[2] = {sx(300), sy(200)};
  DistortTool = 0;
  Define1();
  press(c, {});  // radius 5: handle 1 on the centre, handle 2 five pixels above it
  ASSERT_EQ(DistortShape1.Count, 10);
  ASSERT_EQ(DistortShape1.Handle2[1], c[1] + 5);
  const float grab[2] = {c[0], c[1] + 3};
  ASSERT_TRUE(HandlePick(DistortShape1.Handle1, grab[0], grab[1]));
  ASSERT_TRUE(HandlePick(DistortShape1.Handle2, grab[0], grab[1]));
  EXPECT_FALSE(HandlePick(DistortShape1.Handle1, c[0] + 7.5f, c[1]));
  EXPECT_TRUE(HandlePick(DistortShape1.Handle1, c[0] + 7.0f, c[1] - 7.0f));

  // Shape 2 over the same place, drawn after.
  Define2();
  press(c, {});
  const LassoShape second = DistortShape2;
  DistortWeightMode = 3;
  const std::vector<WarpEntry> undoBefore(DistortMapUndo, DistortMapUndo + identity.size());
  press(grab, {{0, 20}, {0, 37}});
  // Handle 2 scaled shape 1 about its centre: radius 40, the centre kept.
  EXPECT_NEAR(DistortShape1.Centre[0], c[0], 1e-3);
  EXPECT_NEAR(DistortShape1.Centre[1], c[1], 1e-3);
  EXPECT_NEAR(std::hypot(DistortShape1.Points[0].x - c[0], DistortShape1.Points[0].y - c[1]), 40, 0.01);
  EXPECT_TRUE(sameShape(DistortShape2, second));
  EXPECT_EQ(DistortWeightMode, 7);
  EXPECT_TRUE(same(map(), identity));
  EXPECT_TRUE(same(std::vector<WarpEntry>(DistortMapUndo, DistortMapUndo + identity.size()), undoBefore));

  // Handle 1 (now alone in reach at the centre) moves the outline.
  const float centre[2] = {c[0], c[1]};
  press(centre, {{30, 0}, {50, 10}});
  EXPECT_NEAR(DistortShape1.Centre[0], c[0] + 50, 1e-2);
  EXPECT_NEAR(DistortShape1.Centre[1], c[1] + 10, 1e-2);
  EXPECT_TRUE(sameShape(DistortShape2, second));
}

// The rows that prepare an edit; no mode makes a press do nothing.
TEST_F(Editing, RowsAsOneTable) {
  const float c[2] = {sx(300), sy(200)};
  struct Case {
    const char* name;
    void (*row)();
    int32_t mode, define, count1, count2;
  } cases[] = {
      {"pull", PullOn, 0, 2, 10, 10},      {"stretch", StretchOn, 1, 2, 10, 10}, {"scale", ScaleOn, 2, 2, 10, 10},
      {"translate", TranslateOn, 3, 2, 10, 10}, {"rotate", RotateOn, 4, 2, 10, 10},
      {"remove 1", RemoveLasso1, 3, 2, 0, 10}, {"remove 2", RemoveLasso2, 3, 2, 10, 0},
      {"define 1", Define1, 3, 0, 0, 10},      {"define 2", Define2, 3, 1, 10, 0},
      {"lasso", DistortLasso, 3, 2, 10, 10},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    DistortMode = 3;
    DistortTool = 0;
    Define1();
    press(c, {});
    Define2();
    press(c, {});
    DistortWeightMode = 3;
    // The row waits for the pen to be lifted first.
    pen({{5, 5, 1018}, {5, 5, 1018}, {5, 5, 0}});
    k.row();
    EXPECT_TRUE(ScriptedPen::script.empty());
    EXPECT_EQ(DistortMode, k.mode);
    EXPECT_EQ(DistortDefineState, k.define);
    EXPECT_EQ(DistortShape1.Count, k.count1);
    EXPECT_EQ(DistortShape2.Count, k.count2);
    EXPECT_EQ(DistortWeightMode, k.row == DistortLasso ? 3 : 7);
  }
  DistortWeightMode = 3;
  ChangeMode();
  EXPECT_EQ(DistortWeightMode, 7);

  DistortDefineState = 2;
  DistortMode = 7;
  press(c, {{20, 0}});
  EXPECT_TRUE(same(map(), identity));
}

// Undo exchanges the map and outlines with the state before the last edit: twice is the
// identity. Reset asks first; unconfirmed it raises error 10 and changes nothing; confirmed,
// it keeps the outlines and keys, and undo brings the warp back.
TEST_F(Editing, UndoAndReset) {
  const float c[2] = {sx(300), sy(200)};
  translateDrag(c);
  const std::vector<WarpEntry> warped = map();
  ASSERT_FALSE(same(warped, identity));
  const LassoShape moved = DistortShape1;

  DistortUndo();
  EXPECT_TRUE(same(map(), identity));
  EXPECT_NEAR(DistortShape1.Centre[0], c[0], 1e-2);
  DistortUndo();
  EXPECT_TRUE(same(map(), warped));
  EXPECT_TRUE(sameShape(DistortShape1, moved));

  WarpAnimSetKey(DistortWarp, 1);
  MenuWireEngineRows();
  MenuFunctionRecord* confirmRow = nullptr;
  for (MenuFunctionRecord* r = MenuMenuFunctions; r->Name[0]; r++)
    if (!std::strcmp(r->Name, "Confirm")) confirmRow = r;
  ASSERT_NE(confirmRow, nullptr);
  MenuItems[5] = MenuItemRecord{};
  MenuItems[5].Function = confirmRow;
  const MenuDispatchHooks kept = MenuDispatch;
  static int16_t picked;
  MenuDispatch.pick = [] { return picked; };

  picked = -1;
  ScriptedPen::script = {{5, 5, 0}, {5, 5, 1018}, {5, 5, 0}};
  int32_t raised = 0;
  try {
    DistortReset();
  } catch (const ErrorUnwind& e) {
    raised = e.number;
  }
  EXPECT_EQ(raised, 10);
  EXPECT_TRUE(same(map(), warped));

  picked = 5;
  ScriptedPen::script = {{5, 5, 0}, {5, 5, 1018}, {5, 5, 0}};
  DistortReset();
  MenuDispatch = kept;
  MenuItems[5] = MenuItemRecord{};
  EXPECT_TRUE(same(map(), identity));
  EXPECT_TRUE(same(std::vector<WarpEntry>(DistortMapCopy, DistortMapCopy + identity.size()), identity));
  EXPECT_TRUE(sameShape(DistortShape1, moved));
  EXPECT_NE(GetKey(DistortWarp, 1), nullptr);
  EXPECT_EQ(DistortWeightMode, 3);

  DistortUndo();
  EXPECT_TRUE(same(map(), warped));
  DistortUndo();
  EXPECT_TRUE(same(map(), identity));

  // After the reset a drag in the same mode, without other changes, goes on from the last
  // displacement, applied to the identity map: a press and release in place gives the warp.
  const float from[2] = {DistortShape1.Centre[0] + 30, DistortShape1.Centre[1]};
  press(from, {{0, 0}});
  EXPECT_TRUE(same(map(), warped));
}

}  // namespace

namespace {

// Over the picture with the pen up the item waits: a press that follows is handled, and the
// pointer leaving the picture ends the wait with nothing done.
TEST_F(Editing, TheHoverWaitsForThePressOrTheLeaving) {
  const int16_t x = int16_t(sx(300)), y = int16_t(sy(200));
  DistortTool = 0;
  Define1();
  pen({{x, y, 0}, {int16_t(x + 1), y, 0}, {5, 5, 0}, {5, 5, 1018}, {5, 5, 0}});
  DistortPC();
  EXPECT_EQ(DistortShape1.Count, 0);
  EXPECT_EQ(DistortDefineState, 0);
  ScriptedPen::script.clear();
  pen({{x, y, 0}, {int16_t(x + 1), y, 0}, {x, y, 1018}, {x, y, 0}});
  DistortPC();
  EXPECT_EQ(DistortShape1.Count, 10);
  EXPECT_EQ(DistortDefineState, 2);
}

}  // namespace
