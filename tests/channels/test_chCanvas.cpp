// The 2D canvas: initial state, setters, conversions, snapping and the drawn grid and labels.
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "channels/chCanvas.h"
#include "tests/channels/canvas_fixture.h"

namespace {

class CanvasTest : public GlWindowTest {
 protected:
  void SetUp() override { canvas_ = CcAllocate(); }
  void TearDown() override {
    CcDispose(&canvas_);
    GlWindowTest::TearDown();
  }
  // Draws the canvas into a window of its viewport's size, one world unit a pixel.
  std::vector<uint32_t> Draw(int width, int height, float left) {
    Open(width, height);
    CcSetViewport(canvas_, 0, int16_t(width - 1), 0, int16_t(height - 1));
    CcSetOrtho(canvas_, left, left + float(width), -0.5f, float(height) - 0.5f);
    CcViewport(canvas_);
    CcDraw(canvas_);
    gflush();
    return Pixels();
  }
  // A 10-point font for the labels, fixed steps of 10 without major lines.
  fmfonthandle LabelSetUp() {
    fminit();
    fmfonthandle font = fmscalefont(fmfindfont("Sans"), 10);
    if (font) fmsetfont(font);
    CcSetPrefFlag(canvas_, CcFlagAdaptive, 0);
    CcSetPrefFlag(canvas_, CcFlagMajor, 0);
    CcSetXGridStep(canvas_, 10);
    return font;
  }
  // The pixels in the labels' colour, as (column, row), in rows fromRow up to toRow and the
  // first `columns` columns.
  std::set<std::pair<int, int>> LabelPixels(const std::vector<uint32_t>& px, int fromRow, int toRow, int columns) {
    std::set<std::pair<int, int>> at;
    for (int y = fromRow; y < toRow; ++y)
      for (int x = 0; x < columns; ++x)
        if (At(px, x, y) == Packed(CcColours[CcColourLabels])) at.insert({x, y});
    return at;
  }
  // Draws the canvas into a window of its viewport's size over the given world range.
  std::vector<uint32_t> DrawView(int width, int height, float left, float right, float bottom, float top) {
    Open(width, height);
    CcSetViewport(canvas_, 0, int16_t(width - 1), 0, int16_t(height - 1));
    CcSetOrtho(canvas_, left, right, bottom, top);
    CcViewport(canvas_);
    CcDraw(canvas_);
    gflush();
    return Pixels();
  }
  // The number of label-coloured pixels of `text` written alone in the current font (the
  // window is cleared for it).
  int Alone(const char* text) {
    const auto px = TextAlone(text, CcColours[CcColourBackground], CcColours[CcColourLabels]);
    return int(LabelPixels(px, 0, height_, width_).size());
  }
  // The columns of row y whose colour is not the background.
  std::set<int> LitColumns(const std::vector<uint32_t>& px, int y) {
    std::set<int> lit;
    for (int x = 0; x < width_; ++x)
      if (At(px, x, y) != Packed(CcColours[CcColourBackground])) lit.insert(x);
    return lit;
  }
  CanvasStruct* canvas_ = nullptr;
};

TEST_F(CanvasTest, StartsAsDescribedAndSettersMarkTheRedraw) {
  ASSERT_NE(canvas_, nullptr);
  const int32_t flags[CcFlagCount] = {1, 0, 1, 1, 1, 1, 1};
  for (int i = 0; i < CcFlagCount; ++i) EXPECT_EQ(CcGetPrefFlag(canvas_, i), flags[i]) << i;
  EXPECT_EQ(CcGetPrefFlag(canvas_, 7), 0);
  EXPECT_EQ(CcGetPrefFlag(nullptr, 0), 0);
  EXPECT_EQ(canvas_->xGridStep, 1.0f);
  EXPECT_TRUE(isobj(canvas_->object));

  // Toggling twice leaves 1, not an earlier value other than 1.
  CcSetPrefFlag(canvas_, 2, 5);
  CcTogglePrefFlag(canvas_, 2);
  EXPECT_EQ(CcGetPrefFlag(canvas_, 2), 0);
  CcTogglePrefFlag(canvas_, 2);
  EXPECT_EQ(CcGetPrefFlag(canvas_, 2), 1);
  CcSetPrefFlag(canvas_, 9, 0);  // ignored

  CcSetOrtho(canvas_, -1, 3, -1, 3);
  CcScaleOrtho(canvas_, 2, 2);
  float l, r, b, t;
  CcGetOrtho(canvas_, &l, &r, &b, &t);
  EXPECT_EQ(l, -2);
  EXPECT_EQ(r, 6);
  EXPECT_EQ(b, -2);
  EXPECT_EQ(t, 6);
  CcOffsetOrtho(canvas_, 1, -1);
  CcGetOrtho(canvas_, &l, &r, &b, &t);
  EXPECT_EQ(l, -1);
  EXPECT_EQ(t, 5);

  struct Setter {
    const char* name;
    void (*call)(CanvasStruct*);
  } setters[] = {
      {"flag", [](CanvasStruct* c) { CcSetPrefFlag(c, 0, 1); }},
      {"toggle", [](CanvasStruct* c) { CcTogglePrefFlag(c, 0); }},
      {"x step", [](CanvasStruct* c) { CcSetXGridStep(c, 2); }},
      {"y step", [](CanvasStruct* c) { CcSetYGridStep(c, 2); }},
      {"clipping", [](CanvasStruct* c) { CcSetClipping(c, 1, 0, 1, 0, 1); }},
      {"viewport", [](CanvasStruct* c) { CcSetViewport(c, 0, 1, 0, 1); }},
      {"ortho", [](CanvasStruct* c) { CcSetOrtho(c, 0, 1, 0, 1); }},
      {"left right", [](CanvasStruct* c) { CcSetOrthoLeftRight(c, 0, 1); }},
      {"bottom top", [](CanvasStruct* c) { CcSetOrthoBottomTop(c, 0, 1); }},
      {"offset", [](CanvasStruct* c) { CcOffsetOrtho(c, 0, 0); }},
      {"scale", [](CanvasStruct* c) { CcScaleOrtho(c, 1, 1); }},
  };
  for (const Setter& s : setters) {
    canvas_->redraw = 0;
    s.call(canvas_);
    EXPECT_EQ(canvas_->redraw, 1) << s.name;
  }
  CcDispose(&canvas_);
  EXPECT_EQ(canvas_, nullptr);
  CcDispose(&canvas_);  // a null canvas only stores null
}

TEST_F(CanvasTest, ConversionsMapTheViewportOntoTheWorldRange) {
  CcSetViewport(canvas_, 100, 300, 50, 150);
  CcSetOrtho(canvas_, 0, 20, -5, 5);
  float wx, wy;
  CcScreenToWorld(canvas_, 300, 150, &wx, &wy);
  EXPECT_EQ(wx, 20);  // pixel vr maps exactly to the right
  EXPECT_EQ(wy, 5);
  CcScreenToWorld(canvas_, 150, 100, &wx, &wy);
  EXPECT_FLOAT_EQ(wx, 5);
  EXPECT_FLOAT_EQ(wy, 0);
  int16_t x, y;
  CcWorldToScreen(canvas_, 9.99f, -2.51f, &x, &y);
  EXPECT_EQ(x, 199);  // truncated toward zero
  EXPECT_EQ(y, 74);
  CcScreenToWorldDistance(canvas_, 10, -10, &wx, &wy);
  EXPECT_FLOAT_EQ(wx, 1);
  EXPECT_FLOAT_EQ(wy, -1);
  CcWorldToScreenDistance(canvas_, 1.05f, -0.55f, &x, &y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, -5);

  // Over an empty viewport or world range an axis returns its input.
  CcSetViewport(canvas_, 100, 100, 50, 150);
  CcScreenToWorld(canvas_, 123, 150, &wx, &wy);
  EXPECT_EQ(wx, 123);
  EXPECT_EQ(wy, 5);
  CcScreenToWorldDistance(canvas_, 7, 10, &wx, &wy);
  EXPECT_EQ(wx, 7);
  EXPECT_FLOAT_EQ(wy, 1);
  CcSetViewport(canvas_, 100, 300, 50, 150);
  CcSetOrtho(canvas_, 4, 4, -5, 5);
  CcWorldToScreen(canvas_, 42.7f, 0, &x, &y);
  EXPECT_EQ(x, 42);
  EXPECT_EQ(y, 100);
  CcWorldToScreenDistance(canvas_, 3.9f, 1, &x, &y);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 10);
}

// Pixels times a span near the float limit overflow a float; the distance itself does not.
TEST_F(CanvasTest, DistancesInAViewNearTheFloatLimitStayFinite) {
  CcSetViewport(canvas_, 0, 399, 0, 199);
  CcSetOrtho(canvas_, -1.5e38f, 1.5e38f, 0, 2.8e37f);
  float wx, wy;
  CcScreenToWorldDistance(canvas_, 20, 13, &wx, &wy);
  EXPECT_FLOAT_EQ(wx, 20 * (3e38f / 399));
  EXPECT_FLOAT_EQ(wy, 13 * (2.8e37f / 199));
  CcScreenToWorldDistance(canvas_, -20, -13, &wx, &wy);
  EXPECT_FLOAT_EQ(wx, -20 * (3e38f / 399));
  EXPECT_FLOAT_EQ(wy, -13 * (2.8e37f / 199));
  int16_t x, y;
  CcWorldToScreenDistance(canvas_, 1.5e38f, -1.4e37f, &x, &y);
  EXPECT_EQ(x, 199);
  EXPECT_EQ(y, -99);
}

TEST_F(CanvasTest, SnapRoundsToTheGridOrWithAltToUnitsAndTens) {
  EXPECT_EQ(CcSnapFloor(-1.0f), -2);
  EXPECT_EQ(CcSnapFloor(-0.5f), -1);
  EXPECT_EQ(CcSnapFloor(2.7f), 2);
  struct Case {
    bool snapX, alt, ctrl;
    float x, y, wantX, wantY;
  } cases[] = {
      {true, false, false, 2.5f, 0.3f, 3, 0.3f},
      {true, false, false, -1.5f, 0.3f, -2, 0.3f},
      {true, false, false, -0.5f, 0.3f, 0, 0.3f},
      {true, false, false, -2.0f, 0.3f, -2, 0.3f},
      {true, true, true, 2.4f, 16.0f, 2, 20},   // grid snapping wins over Alt on x
      {false, false, false, 2.4f, 16.0f, 2.4f, 16.0f},
      {false, true, false, 12.4f, -3.6f, 12, -4},
      {false, true, true, 17.0f, -14.0f, 20, -10},
  };
  for (const Case& c : cases) {
    CcSetPrefFlag(canvas_, CcFlagSnapX, c.snapX);
    Hold(LEFTALTKEY, c.alt);
    Hold(RIGHTCTRLKEY, c.ctrl);
    float x = c.x, y = c.y;
    CcSnapPoint(canvas_, &x, &y);
    EXPECT_EQ(x, c.wantX) << c.x;
    EXPECT_EQ(y, c.wantY) << c.y;
  }
  Hold(LEFTALTKEY, false);
  Hold(RIGHTCTRLKEY, false);
  CcSetPrefFlag(canvas_, CcFlagSnapX, 1);
  CcSetPrefFlag(canvas_, CcFlagSnapY, 1);
  // A value whose count of grid steps leaves the float range stays as it is.
  struct Grid {
    float xStep, yStep, x, y, wantX, wantY;
  } grids[] = {
      {1, 0.25f, 1.3f, 0.3f, 1, 0.25f},
      {1, 1e-39f, 1.3f, 7, 1, 7},
      {1e-39f, 0.25f, -7, 0.3f, -7, 0.25f},
      {1e-39f, 1e-39f, 3.4e38f, -3.4e38f, 3.4e38f, -3.4e38f},
      {0.5f, 0.5f, 3.4e38f, -3.4e38f, 3.4e38f, -3.4e38f},
  };
  for (const Grid& g : grids) {
    CcSetXGridStep(canvas_, g.xStep);
    CcSetYGridStep(canvas_, g.yStep);
    float x = g.x, y = g.y;
    CcSnapPoint(canvas_, &x, &y);
    EXPECT_EQ(x, g.wantX) << g.x << " on a step of " << g.xStep;
    EXPECT_EQ(y, g.wantY) << g.y << " on a step of " << g.yStep;
  }
}

TEST_F(CanvasTest, AdaptiveGridGrowsTenfoldThenHundredfold) {
  CcSetPrefFlag(canvas_, CcFlagLabels, 0);
  CcSetYGridStep(canvas_, 0);
  struct Case {
    int width;
    int step;
  } cases[] = {{1000, 10}, {1001, 100}, {100, 1}};
  for (const Case& c : cases) {
    std::vector<uint32_t> px = Draw(c.width, 8, -0.5f);
    std::set<int> want;
    for (int x = 0; x < c.width; x += c.step) want.insert(x);
    EXPECT_EQ(LitColumns(px, 4), want) << c.width;
    winclose(gid_);
    gid_ = 0;
  }
}

TEST_F(CanvasTest, FixedGridHasMinorMajorLinesAndAxesWithFlagFive) {
  CcSetPrefFlag(canvas_, CcFlagLabels, 0);
  CcSetPrefFlag(canvas_, CcFlagAdaptive, 0);
  CcSetXGridStep(canvas_, 10);
  CcSetYGridStep(canvas_, 0);
  for (int major : {1, 0}) {
    CcSetPrefFlag(canvas_, CcFlagMajor, major);
    std::vector<uint32_t> px = Draw(250, 8, -20.5f);  // world -20.5 .. 229.5
    const uint32_t minor = Packed(CcColours[CcColourGrid]), big = Packed(CcColours[CcColourMajor]),
                   axis = Packed(CcColours[CcColourAxes]), back = Packed(CcColours[CcColourBackground]);
    EXPECT_EQ(At(px, 10, 4), minor);   // x = -10
    EXPECT_EQ(At(px, 30, 4), minor);   // x = 10
    EXPECT_EQ(At(px, 31, 4), back);
    EXPECT_EQ(At(px, 20, 4), major ? axis : back) << "axis at 0";
    EXPECT_EQ(At(px, 120, 4), major ? big : minor) << "x = 100";
    EXPECT_EQ(At(px, 220, 4), major ? big : minor) << "x = 200";
    winclose(gid_);
    gid_ = 0;
  }
  // No positive step in either direction: nothing drawn and the canvas stays marked.
  CcSetXGridStep(canvas_, 0);
  std::vector<uint32_t> px = Draw(50, 8, -0.5f);
  EXPECT_TRUE(LitColumns(px, 4).empty());
  EXPECT_EQ(canvas_->redraw, 1);
}

TEST_F(CanvasTest, GridIsCachedUntilASetterMarksTheCanvas) {
  CcSetPrefFlag(canvas_, CcFlagLabels, 0);
  CcSetYGridStep(canvas_, 0);
  CcSetXGridStep(canvas_, 10);
  CcSetPrefFlag(canvas_, CcFlagAdaptive, 0);
  std::vector<uint32_t> px = Draw(100, 8, -0.5f);
  EXPECT_EQ(canvas_->redraw, 0);
  EXPECT_EQ(LitColumns(px, 4).size(), 10u);
  // The step changes behind the canvas's back: the recorded lines stay.
  canvas_->xGridStep = 20;
  cpack(0);
  clear();
  CcDraw(canvas_);
  gflush();
  EXPECT_EQ(LitColumns(Pixels(), 4), LitColumns(px, 4));
  // Once marked, the grid follows.
  CcSetXGridStep(canvas_, 20);
  CcDraw(canvas_);
  gflush();
  std::set<int> moved = LitColumns(Pixels(), 4);
  EXPECT_EQ(moved.count(20), 1u);
}

TEST_F(CanvasTest, ClippingLimitsLinesToItsRectangleAndLabelsToTheOverlap) {
  fmfonthandle font = LabelSetUp();
  ASSERT_NE(font, nullptr);
  CcSetYGridStep(canvas_, 0);
  auto labelColumns = [&](const std::vector<uint32_t>& px) {
    std::set<int> cols;
    for (const auto& [x, y] : LabelPixels(px, 0, height_, width_)) cols.insert(x);
    return cols;
  };
  std::vector<uint32_t> open = Draw(300, 40, -0.5f);
  std::set<int> labels = labelColumns(open);
  EXPECT_GT(labels.count(*labels.lower_bound(195)), 0u) << "the label 200";
  EXPECT_GE(*labels.rbegin(), 195);
  winclose(gid_);
  gid_ = 0;

  // Lines: the clipping rectangle alone, also beyond the world range (x = -10 here).
  CcSetClipping(canvas_, 1, -20, 120, 20, 60);
  std::vector<uint32_t> clipped = Draw(300, 70, -0.5f);
  std::set<int> lower = LitColumns(clipped, 17), upper = LitColumns(clipped, 50);
  EXPECT_TRUE(LitColumns(clipped, 65).empty()) << "no grid above the clipping top";
  EXPECT_EQ(upper, (std::set<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120}));
  EXPECT_TRUE(lower.empty()) << "no grid below the clipping bottom";
  // Labels: only up to the clipping right, so "200" is gone while "100" stays.
  std::set<int> clippedLabels = labelColumns(clipped);
  ASSERT_FALSE(clippedLabels.empty());
  EXPECT_LT(*clippedLabels.rbegin(), 140);
  EXPECT_GT(*clippedLabels.rbegin(), 90);
  fmfreefont(font);
}

// With the world's left and bottom on grid multiples, the "0" labels of both axes sit in the
// bottom-left corner: the x label starts on the left edge instead of left of it, and the y
// labels start above the x labels' row.
TEST_F(CanvasTest, CornerLabelsNeitherStackNorStartOutsideTheCanvas) {
  fmfonthandle font = LabelSetUp();
  ASSERT_NE(font, nullptr);
  CcSetYGridStep(canvas_, 0);
  const std::vector<uint32_t> xOnly = Draw(300, 60, -0.5f);
  winclose(gid_);
  gid_ = 0;
  CcSetYGridStep(canvas_, 1);  // y labels every 10
  const std::vector<uint32_t> both = Draw(300, 60, -0.5f);

  const auto corner = LabelPixels(xOnly, 0, CcXLabelRowPixels, 12);
  EXPECT_FALSE(corner.empty()) << "the x label 0 in the corner";
  if (!corner.empty()) {
    EXPECT_LE(corner.begin()->first, 2) << "the x label 0 starts on the left edge";
  }
  EXPECT_EQ(LabelPixels(both, 0, CcXLabelRowPixels, 40), LabelPixels(xOnly, 0, CcXLabelRowPixels, 40))
      << "no y label inside the x labels' row";
  EXPECT_FALSE(LabelPixels(both, 20, 30, 40).empty()) << "the y label 20";
  EXPECT_FALSE(LabelPixels(both, 40, 50, 40).empty()) << "the y label 40";
  fmfreefont(font);
}

// An editor's track canvas only 70 pixels wide over 70 frames, and narrow views like it, keep
// their label step of ten grid steps: a label that would touch one drawn before it is left
// out, so the row holds separate whole labels, never text run together.
TEST_F(CanvasTest, FrameLabelsThatWouldTouchInANarrowCanvasAreLeftOut) {
  fminit();
  fmfonthandle font = fmscalefont(fmfindfont("Sans"), 11);
  ASSERT_NE(font, nullptr);
  fmsetfont(font);
  CcSetYGridStep(canvas_, 0);
  struct View {
    int width;
    float left, right, step;
    const char* rightmost;  // the text of the rightmost label, when it is certain
  } views[] = {
      {70, -10, 60, 1, nullptr},    // frames -10 to 60: labels every 10 frames, 10 pixels
      {70, -60, 10, 1, nullptr},    // mostly negative labels
      {70, -80, -10, 1, "-10"},     // no frame 0 in the view, so no label "0"
      {120, 0, 700, 10, nullptr},   // three-digit labels every 100 frames, 17 pixels
  };
  for (const View& v : views) {
    CcSetXGridStep(canvas_, v.step);
    const std::vector<uint32_t> px = DrawView(v.width, 40, v.left, v.right, -0.5f, 39.5f);
    // Runs of inked columns in the labels' row; a blank column or two inside a label (between
    // its digits) does not end its run.
    std::set<int> columns;
    for (const auto& [x, y] : LabelPixels(px, 0, CcXLabelRowPixels, width_)) columns.insert(x);
    struct Run {
      int from, to, ink;
    };
    std::vector<Run> runs;
    for (int x : columns) {
      if (runs.empty() || x > runs.back().to + 3) runs.push_back({x, x, 0});
      runs.back().to = x;
    }
    for (Run& run : runs)
      for (int y = 0; y < CcXLabelRowPixels; ++y)
        for (int x = run.from; x <= run.to; ++x) run.ink += At(px, x, y) == Packed(CcColours[CcColourLabels]);
    // The texts the view can label and their ink written alone.
    std::vector<std::pair<std::string, int>> texts;
    const float labelStep = 10 * v.step;
    for (float f = std::ceil(v.left / labelStep) * labelStep; f <= v.right; f += labelStep) {
      const std::string text = std::to_string(int(f));
      texts.push_back({text, Alone(text.c_str())});
    }
    const std::string view = std::to_string(int(v.left)) + " to " + std::to_string(int(v.right));
    EXPECT_GE(runs.size(), 3u) << view;
    for (const Run& run : runs) {
      bool whole = false;
      for (const auto& [text, ink] : texts) whole = whole || run.ink == ink;
      EXPECT_TRUE(whole) << view << ": columns " << run.from << " to " << run.to << " hold " << run.ink
                         << " pixels, no single label";
    }
    if (v.rightmost && !runs.empty()) {
      int want = 0;
      for (const auto& [text, ink] : texts)
        if (text == v.rightmost) want = ink;
      EXPECT_EQ(runs.back().ink, want) << view << ": the rightmost label is " << v.rightmost;
    }
    winclose(gid_);
    gid_ = 0;
  }
  fmfreefont(font);
}

// A value label whose text would reach above the canvas's top is moved down inside it whole,
// as the frame labels are at the right edge; none stands for a value outside the view.
TEST_F(CanvasTest, AValueLabelAtTheTopIsWhole) {
  fmfonthandle font = LabelSetUp();
  ASSERT_NE(font, nullptr);
  CcSetXGridStep(canvas_, 0);
  CcSetYGridStep(canvas_, 10);  // value labels every 100, 100 pixels apart
  struct View {
    float bottom, top;
    const char* label;  // the label nearest the top
  } views[] = {
      {-0.5f, 300, "300"},  // the top on the label's line
      {-0.5f, 305, "300"},  // the line just under the top
      {-400, -100, "-100"},  // all below zero: no "0" at the top
  };
  for (const View& v : views) {
    const std::vector<uint32_t> px = DrawView(200, 301, -0.5f, 199.5f, v.bottom, v.top);
    const int top = int(LabelPixels(px, height_ - 40, height_, 60).size());
    EXPECT_EQ(top, Alone(v.label)) << "the label " << v.label << " in the view " << v.bottom << " to " << v.top;
    winclose(gid_);
    gid_ = 0;
  }
  fmfreefont(font);
}

}  // namespace
