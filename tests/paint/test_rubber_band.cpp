// Rubber-band outlines on an off-screen screen driven by a scripted pen: the shapes the
// gestures give, their constraints, and a screen that reads back as it was after each one
// while the outline showed during it.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "paint/canvas.h"
#include "paint/paint.h"
#include "paint/rubber.h"
#include "platform/irisgl/gl.h"
#include "platform/process/process.h"
#include "shell/graphics.h"
#include "shell/pointer.h"
#include "tests/paint/keep.h"
#include "tests/support/offscreen.h"

namespace {

// One scripted pen reading: a position in screen pixels and whether the tip is down.
struct Sample {
  int16_t x, y;
  bool pressed;
};

// Feeds the script to the pointer module one sample per read. Once the script is empty the pen
// stays at its last position with the tip up, so a gesture that reads past its samples sees a
// release rather than a stuck press.
class Pen : public PointerTablet {
 public:
  // Static because the tablet object is made inside the PointerTabletOpen hook, where a test has
  // no handle on it.
  static inline std::deque<Sample> script;
  static inline Sample last{0, 0, false};
  static inline std::function<void()> beforeRead;
  const char* name() const override { return "Scripted pen"; }
  int16_t maxPressure() override { return 1023; }
  bool data(int16_t* x, int16_t* y, int16_t* pressure) override {
    // Runs before the next sample is taken, so the hook sees the screen as the handling of the
    // previous sample left it.
    if (beforeRead) beforeRead();
    if (!script.empty()) {
      last = script.front();
      script.pop_front();
    } else {
      last.pressed = false;
    }
    *x = last.x, *y = last.y, *pressure = last.pressed ? 1018 : 0;
    return true;
  }
};

class RubberBand : public testing::Test {
 protected:
  static constexpr int SW = 320, SH = 240;
  static void SetUpTestSuite() {
    // The hook has to be in place before SetUp calls PointerInit.
    PointerTabletOpen = [](const char*) -> std::unique_ptr<PointerTablet> { return std::make_unique<Pen>(); };
    PointerDevice = -1;
    // Returns at once, so naps between pen reads cost the tests no time.
    PointerNap = [](long) { return 0L; };
  }
  static void TearDownTestSuite() { PointerNap = sginap; }

  // Members are constructed before SetUp runs, so these are bound to the globals before SetUp
  // overwrites them.
  paint_test::Keep<int32_t> kwin{WindowGID}, krgb{GraphicsRGB}, kmx{GraphicsMaxX}, kmy{GraphicsMaxY}, kgid{PaintGID};
  paint_test::Keep<int16_t> kfy{PaintFrameBufferY};

  void SetUp() override {
    gid_ = OffscreenWindowOpen(SW, SH, "rubber");
    ASSERT_GT(gid_, 0);
    WindowGID = gid_;
    GraphicsMaxX = SW - 1, GraphicsMaxY = SH - 1;
    GraphicsRGB = 1;
    PaintGID = -1;
    // Puts the canvas bottom at y 20, which lets a sample at y 10 fall below it while still on the
    // screen.
    PaintFrameBufferY = 20;
    // The half-unit margins give 320 units over 320 pixels, with whole coordinates on pixel
    // centres.
    ortho2(-0.5f, SW - 0.5f, -0.5f, SH - 0.5f);
    PointerInit();
    // A screen of random colours to invert and restore.
    std::mt19937 gen(5);
    // The fixed seed gives the same picture on each run, and random colours make a misplaced or
    // half-restored outline pixel very likely to show up.
    std::vector<uint32_t> pixels(size_t(SW) * SH);
    for (auto& p : pixels) p = uint32_t(gen());
    // The picture goes to the front buffer alone; drawing is then switched to the back buffer
    // again.
    frontbuffer(TRUE);
    backbuffer(FALSE);
    lrectwrite(0, 0, SW - 1, SH - 1, pixels.data());
    frontbuffer(FALSE);
    backbuffer(TRUE);
    // The reference is read back rather than taken from the pixels written, so both sides of later
    // comparisons have passed through the same frame buffer.
    before_ = screen();
    showed_ = false;
    Pen::script.clear();
    Pen::beforeRead = [this] {
      // Once an outline has been seen, the short circuit spares a full read of 76800 pixels per
      // sample.
      if (!showed_ && screen() != before_) showed_ = true;
    };
  }
  void TearDown() override {
    // The hook captures this and is static, so it must be dropped before the fixture goes away.
    Pen::beforeRead = nullptr;
    EXPECT_EQ(screen(), before_) << "the screen reads back as it was";
    PointerUnInit();
    winclose(gid_);
  }

  static std::vector<uint32_t> screen() {
    std::vector<uint32_t> v(size_t(SW) * SH);
    readsource(SRC_FRONT);
    lrectread(0, 0, SW - 1, SH - 1, v.data());
    return v;
  }
  // The press that starts the gesture, read as the paint module reads it, then the rest.
  void gesture(int16_t x, int16_t y, std::initializer_list<Sample> rest) {
    // Replacing the script discards samples left over from an earlier gesture. The press is
    // consumed by PointerRead before the rest is queued, so the shape function starts with the pen
    // already down at (x, y).
    Pen::script = {{x, y, true}};
    PointerRead();
    Pen::script.insert(Pen::script.end(), rest);
  }

  int32_t gid_ = 0;
  std::vector<uint32_t> before_;
  bool showed_ = false;
};

TEST_F(RubberBand, PressAndReleaseGivesZeroSizeShapes) {
  // Starting from -1 makes an output that is never written fail the comparison.
  int32_t x0 = -1, y0 = -1, x1 = -1, y1 = -1, r = -1;
  gesture(50, 60, {{50, 60, true}, {50, 60, false}});
  p_getScreenRect(&x0, &y0, &x1, &y1, 0);
  EXPECT_EQ(std::vector<int32_t>({x0, y0, x1, y1}), std::vector<int32_t>({50, 60, 50, 60}));
  gesture(70, 80, {{70, 80, false}});
  int32_t cx, cy;
  p_getScreenCircle(&cx, &cy, &x1, &y1, &r);
  EXPECT_EQ(std::vector<int32_t>({cx, cy, x1, y1, r}), std::vector<int32_t>({70, 80, 70, 80, 0}));
  gesture(90, 100, {{90, 100, false}});
  p_getScreenLine(&x0, &y0, &x1, &y1, 0, 0, 0);
  EXPECT_EQ(std::vector<int32_t>({x0, y0, x1, y1}), std::vector<int32_t>({90, 100, 90, 100}));
}

TEST_F(RubberBand, LineConstraints) {
  struct Case {
    int32_t constraint;
    float angle;
    int16_t px, py;
    std::vector<int32_t> expect;
  } cases[] = {
      {0, 0, 80, 90, {40, 40, 80, 90}},  {1, 0, 80, 90, {40, 40, 80, 40}}, {2, 0, 80, 90, {40, 40, 40, 90}},
      {3, 90, 70, 80, {40, 40, 40, 90}},  // straight above at the pointer's distance, 50
      {3, 0, 70, 80, {40, 40, 90, 40}},   {7, 0, 80, 90, {40, 40, 40, 40}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.constraint);
    // Reset for each case, or the first visible outline would satisfy the check for the later
    // ones.
    showed_ = false;
    gesture(40, 40, {{60, 50, true}, {c.px, c.py, true}, {c.px, c.py, true}, {c.px, c.py, false}});
    int32_t x0, y0, x1, y1;
    p_getScreenLine(&x0, &y0, &x1, &y1, c.constraint, c.angle, 0);
    EXPECT_EQ(std::vector<int32_t>({x0, y0, x1, y1}), c.expect);
    EXPECT_EQ(screen(), before_);
    // Constraint 7 gives a line of no length at the start point, so no visible outline is
    // demanded.
    if (c.constraint != 7) {
      EXPECT_TRUE(showed_);
    }
  }
}

TEST_F(RubberBand, LineContinuesAndEndsBelowTheCanvas) {
  // Continue mode 1: from the point passed in, following the pointer until it is pressed.
  Pen::script = {{200, 150, false}};
  PointerRead();
  Pen::script = {{210, 160, false}, {220, 170, false}, {220, 170, true}};
  int32_t x0 = 30, y0 = 35, x1 = 0, y1 = 0;
  p_getScreenLine(&x0, &y0, &x1, &y1, 0, 0, 1);
  EXPECT_EQ(std::vector<int32_t>({x0, y0, x1, y1}), std::vector<int32_t>({30, 35, 220, 170}));
  // A horizontal line ended with the pointer below the canvas area gives the pointer's y.
  gesture(100, 100, {{150, 10, true}, {150, 10, false}});
  // Constraint 1 would otherwise hold y at the start's 100, as in LineConstraints; here y 10 is
  // under the canvas bottom of 20.
  p_getScreenLine(&x0, &y0, &x1, &y1, 1, 0, 0);
  EXPECT_EQ(std::vector<int32_t>({x0, y0, x1, y1}), std::vector<int32_t>({100, 100, 150, 10}));
}

TEST_F(RubberBand, SquareFollowsTheHorizontalExtent) {
  // The side is the horizontal distance and the vertical direction follows the pointer: from (100,
  // 100), a pointer at (130, 60) gives side 30 downwards, hence y 70, and one at (60, 110) gives
  // side 40 upwards, hence y 140.
  struct Case {
    int16_t px, py;
    int32_t square;
    std::vector<int32_t> expect;
  } cases[] = {{130, 60, 1, {100, 100, 130, 70}},
               {130, 180, 1, {100, 100, 130, 130}},
               {60, 110, 1, {100, 100, 60, 140}},
               {130, 60, 0, {100, 100, 130, 60}}};
  for (const auto& c : cases) {
    gesture(100, 100, {{115, 80, true}, {c.px, c.py, true}, {c.px, c.py, false}});
    int32_t x0, y0, x1, y1;
    p_getScreenRect(&x0, &y0, &x1, &y1, c.square);
    EXPECT_EQ(std::vector<int32_t>({x0, y0, x1, y1}), c.expect);
    EXPECT_EQ(screen(), before_);
  }
  // The flag is not reset between cases, so this asks for an outline in at least one of them.
  EXPECT_TRUE(showed_);
}

TEST_F(RubberBand, CircleRadiusTruncates) {
  // The radius grows to 50 at (130, 140) and then shrinks to 5, so the larger outline has to be
  // erased as well.
  gesture(100, 100, {{110, 110, true}, {130, 140, true}, {103, 104, true}, {103, 104, false}});
  int32_t cx, cy, ex, ey, r;
  p_getScreenCircle(&cx, &cy, &ex, &ey, &r);
  EXPECT_EQ(std::vector<int32_t>({cx, cy, ex, ey, r}), std::vector<int32_t>({100, 100, 103, 104, 5}));
  gesture(100, 100, {{107, 107, true}, {107, 107, false}});
  p_getScreenCircle(&cx, &cy, &ex, &ey, &r);
  EXPECT_EQ(r, 9);  // 9.899
  EXPECT_TRUE(showed_);
}

TEST_F(RubberBand, EquilateralTriangle) {
  gesture(100, 100, {{120, 120, true}, {140, 150, true}, {140, 150, false}});
  int32_t c[6];
  p_getScreenTri(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], 1);
  // The second corner keeps the first one's y. With side 40 the height is 40 x 0.866 = 34.64, so
  // the apex at 134.64 truncates to 134; downwards, 65.36 gives 65.
  EXPECT_EQ(std::vector<int32_t>(c, c + 6), std::vector<int32_t>({100, 100, 140, 100, 120, 134}));
  EXPECT_TRUE(showed_);
  // Below a: the apex goes down.
  gesture(100, 100, {{140, 60, true}, {140, 60, false}});
  p_getScreenTri(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], 1);
  EXPECT_EQ(std::vector<int32_t>(c, c + 6), std::vector<int32_t>({100, 100, 140, 100, 120, 65}));
  // Released near a: the outline keeps following until the next press.
  gesture(100, 100, {{101, 100, false}, {160, 120, false}, {160, 120, true}, {160, 120, false}});
  p_getScreenTri(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], 1);
  // Side 60 gives a height of 51.96, and 151.96 truncates to 151.
  EXPECT_EQ(std::vector<int32_t>(c, c + 6), std::vector<int32_t>({100, 100, 160, 100, 130, 151}));
}

TEST_F(RubberBand, FreeTriangleByDragOrByClicks) {
  int32_t c[6];
  // A drag fixes b at the release; one click fixes c.
  gesture(50, 50, {{80, 60, true}, {90, 50, true}, {90, 50, false}, {70, 90, false}, {70, 90, true}, {70, 90, false}});
  p_getScreenTri(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], 0);
  EXPECT_EQ(std::vector<int32_t>(c, c + 6), std::vector<int32_t>({50, 50, 90, 50, 70, 90}));
  EXPECT_TRUE(showed_);
  // A click: b takes a second click and c a third.
  gesture(50, 50, {{51, 50, false}, {100, 40, false}, {100, 40, true}, {100, 40, false}, {120, 100, false},
                   {120, 100, true}, {120, 100, false}});
  p_getScreenTri(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], 0);
  EXPECT_EQ(std::vector<int32_t>(c, c + 6), std::vector<int32_t>({50, 50, 100, 40, 120, 100}));
}

// The first check needs the flag untouched by earlier tests in the process, and the last set
// leaves it on for later ones.
TEST(CursorSwitch, StartsOnAndKeepsTheFlag) {
  EXPECT_EQ(p_getCursorEnable(), 1);
  p_setCursorEnable(0);
  EXPECT_EQ(p_getCursorEnable(), 0);
  p_setCursorEnable(1);
  EXPECT_EQ(p_getCursorEnable(), 1);
}

}  // namespace
