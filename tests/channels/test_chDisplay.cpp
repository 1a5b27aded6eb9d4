// The channel-editor drawing: its texts, the sampling step, tangent handles and key markers,
// hierarchy picking, and pictures of the spline, track and hierarchy views of a fixture tree.
#include <cstring>
#include <string>

#include "channels/chDisplay.h"
#include "channels/chEdit_internal.h"
#include "tests/channels/canvas_fixture.h"
#include "tests/channels/editor_fixture.h"
#include "tests/channels/golden.h"

namespace {

TEST(ChDisplayText, FramesLabelsAndValuesAreFormedAndCutToFit) {
  char frame[ChFrameTextSize];
  ChDisplayFrameText(3, frame);
  EXPECT_STREQ(frame, "3");
  ChDisplayFrameText(10.5f, frame);
  EXPECT_STREQ(frame, "10.50");
  ChDisplayFrameText(7.0004f, frame);
  EXPECT_STREQ(frame, "7.0004");  // within 0.001 of a whole number: "%g"
  ChDisplayFrameText(-3e30f, frame);
  EXPECT_STREQ(frame, "-3e+30");

  char label[ChTrackLabelSize];
  ChDisplayTrackLabel("X", 3, 10.5f, label);
  EXPECT_STREQ(label, "X [3,10.50]");
  ChDisplayTrackLabel("X", 5, 5, label);
  EXPECT_STREQ(label, "X [5]");
  // At 400 characters the name alone overfills both the track label and the leaf text, so each
  // result must come out one short of its buffer's size, the last place being left for the
  // terminator. A buffer raised past that length needs a longer name here.
  std::string longName(400, 'n');
  ChDisplayTrackLabel(longName.c_str(), 1, 2, label);
  EXPECT_EQ(std::strlen(label), size_t(ChTrackLabelSize - 1));

  struct Case {
    float value;
    const char* text;
  } cases[] = {{0.1f, "v 0.1"}, {1234567.0f, "v 1.23457e+06"}, {2.0f, "v 2"},
               {0.12345f, "v 0.123"}, {-1.5f, "v -1.5"}};
  char leaf[ChLeafTextSize];
  for (const Case& c : cases) {
    ChDisplayLeafText("v", c.value, leaf);
    EXPECT_STREQ(leaf, c.text) << c.value;
  }
  ChDisplayLeafText(longName.c_str(), 1, leaf);
  EXPECT_EQ(std::strlen(leaf), size_t(ChLeafTextSize - 1));
  ChDisplayLeafText("v", 3e38f, leaf);  // "%.3f" would take 43 characters
  EXPECT_STREQ(leaf, "v 3e+38");
}

// The step is four pixels' worth of frames. The viewport spans 100, so a range of 50 frames gives
// 50 / 100 * 4 = 2 frames, while a range of one frame falls below the floor of 0.1 and is raised
// to it.
TEST(ChDisplayText, SamplingStepIsFourPixelsAndAtLeastATenthOfAFrame) {
  CanvasStruct* c = CcAllocate();
  CcSetViewport(c, 0, 100, 0, 100);
  CcSetOrtho(c, 0, 1, 0, 1);  // one frame on 100 pixels: 0.04 would be the 4 pixels
  EXPECT_FLOAT_EQ(ChDisplaySampleStep(c), 0.1f);
  CcSetOrtho(c, 0, 50, 0, 1);
  EXPECT_FLOAT_EQ(ChDisplaySampleStep(c), 2.0f);
  CcDispose(&c);
}

// Gives each test one empty leaf and a canvas on which frame and value equal the pixel column and
// row, so a key at (100, 100) is picked by pointing at (100, 100). The canvas holds a GL object,
// so it is released before the base class's teardown.
class DisplayTest : public GlWindowTest {
 protected:
  void SetUp() override {
    Open(200, 200);
    canvas_ = CcAllocate();
    CcSetViewport(canvas_, 0, 199, 0, 199);
    CcSetOrtho(canvas_, 0, 199, 0, 199);  // one unit a pixel
    CcViewport(canvas_);
    CcOrtho(canvas_);
    leaf_ = ChAllocate("leaf");
  }
  void TearDown() override {
    ChDispose(&leaf_);
    CcDispose(&canvas_);
    GlWindowTest::TearDown();
  }
  // The hits of drawing fn with the pointer at (x, y), decoded as the spline view does.
  template <typename Fn>
  ceinternal::Hit PickAt(int x, int y, Fn&& fn) {
    // pick() takes its region round the pointer, whose position comes from the queued mouse
    // events, so both are pushed before it. With a 7 by 7 region, a hit means something was drawn
    // within 3 pixels of (x, y).
    irisgl::detail::pushEvent(MOUSEX, short(x));
    irisgl::detail::pushEvent(MOUSEY, short(y));
    short buffer[100] = {};
    picksize(7, 7);
    initnames();
    pick(buffer, 100);
    loadname(7);
    fn();
    int32_t hits = endpick(buffer);
    return ceinternal::DecodeHits(buffer, 100, hits, 1);
  }
  // The new key is found through the last modified index, not by assuming it comes last.
  // ChKeySetValue is handed only the key and cannot mark its channel, hence the dirty flag set by
  // hand.
  ChKeyStruct* AddKey(float frame, float value) {
    ChKey(leaf_, frame, 1);
    ChKeyStruct* k = ChGetKeyFromIndex(leaf_, ChGetLastModifiedKey(leaf_));
    ChKeySetValue(k, value);
    leaf_->dirty = 1;
    return k;
  }
  CanvasStruct* canvas_ = nullptr;
  ChannelStruct* leaf_ = nullptr;
};

// Automatic velocities are off and both slopes 0, so the handles lie level with the key at (100,
// 100) and are looked for 40 pixels to either side. The index -1 names no particular key and key 0
// still gets its handles, whereas 1, past the only key, draws nothing. A channel of -1 in the hit
// means nothing was picked.
TEST_F(DisplayTest, LeftTangentHandleOnlyWithTheBreakFlag) {
  ChKeyStruct* k = AddKey(100, 100);
  ChKeySetAutoRightVel(k, 0);
  ChKeySetAutoLeftVel(k, 0);
  ChKeySetRightVel(k, 0);
  ChKeySetLeftVel(k, 0);
  auto draw = [&] { ChSplineDrawTangents(leaf_, canvas_, -1); };
  ceinternal::Hit right = PickAt(140, 100, draw);
  EXPECT_EQ(right.channel, 7);
  EXPECT_EQ(right.part, CePartRightTangent);
  EXPECT_EQ(right.key, 0);
  EXPECT_EQ(PickAt(60, 100, draw).channel, -1) << "no left handle";
  ChKeySetBreakVel(k, 1);
  ceinternal::Hit left = PickAt(60, 100, draw);
  EXPECT_EQ(left.part, CePartLeftTangent);
  EXPECT_EQ(left.key, 0);
  // An index outside the keys draws nothing; so does a channel that is not hermite.
  EXPECT_EQ(PickAt(140, 100, [&] { ChSplineDrawTangents(leaf_, canvas_, 1); }).channel, -1);
  ChSetInterpType(leaf_, ChInterpLinear);
  EXPECT_EQ(PickAt(140, 100, draw).channel, -1);
}

// The marker reaches three rows above the curve at row 100: row 103 is its outline and row 101 its
// inside. On black, the inside is lit for the locked key at 150 and dark for the key at 50.
TEST_F(DisplayTest, KeyMarkersAreFilledForLockedKeysAndNamedByIndex) {
  ChSetInterpType(leaf_, ChInterpLinear);
  ChSetColour(leaf_, 255, 255, 255);
  AddKey(50, 100);
  ChKeyStruct* locked = AddKey(150, 100);
  ChKeySetValueLock(locked, 1);
  cpack(0);
  clear();
  ChSplineDrawOne(leaf_, canvas_);
  gflush();
  std::vector<uint32_t> px = Pixels();
  // One row above the curve: inside the square only a filled marker is lit.
  EXPECT_EQ(At(px, 50, 101), 0u) << "outlined";
  EXPECT_NE(At(px, 50, 103), 0u) << "its outline";
  EXPECT_NE(At(px, 150, 101), 0u) << "filled";
  // The pick region covers rows 99 to 105 and so takes in the curve as well. The last hit record
  // decides, so the key is reported only if its marker is drawn after the line.
  ceinternal::Hit hit = PickAt(151, 102, [&] { ChSplineDrawOne(leaf_, canvas_); });
  EXPECT_EQ(hit.part, CePartKey);
  EXPECT_EQ(hit.key, 1);
  // While the editor picks, keys past the name space are left out.
  ChDisplaySetPickMode(1);
  leaf_->pickId = 1000;
  EXPECT_EQ(PickAt(151, 102, [&] { ChSplineDrawOne(leaf_, canvas_); }).channel, -1);
  // The mode belongs to no canvas or channel, so without this reset later tests would draw in pick
  // mode.
  ChDisplaySetPickMode(0);
}

TEST_F(DisplayTest, KeysPastTheNameSpaceAreLeftOutOfPicks) {
  // Key 9000 would be named 10000, the right handle of key 0.
  ChSetInterpType(leaf_, ChInterpLinear);
  // The keys are written straight into the array, with frames rising by 0.01. The last two are
  // then moved to 100 and 150, which keeps the frames in order and leaves just one key within
  // reach of each pointer position; key 8998 stays at 89.98.
  ChKeyAllocate(leaf_, ChPickMaxKeys + 1);
  for (int32_t i = 0; i <= ChPickMaxKeys; ++i) {
    leaf_->keys[i].frame = float(i) * 0.01f;
    leaf_->keys[i].value = 100;
  }
  leaf_->keys[ChPickMaxKeys].frame = 150;
  leaf_->keys[ChPickMaxKeys - 1].frame = 100;
  leaf_->dirty = 1;
  auto draw = [&] { ChSplineDrawOne(leaf_, canvas_); };
  ChDisplaySetPickMode(1);
  // Key names start at 1000, so key 8999 gets 9999, the last one below the handles. Key 9000 has
  // no marker in the pick, and the pointer on it finds just the line coming from key 8999.
  ceinternal::Hit last = PickAt(150, 100, draw);
  ceinternal::Hit before = PickAt(100, 100, draw);
  ChDisplaySetPickMode(0);
  EXPECT_EQ(last.part, CePartCurve) << "only the line to it";
  EXPECT_EQ(before.part, CePartKey);
  EXPECT_EQ(before.key, ChPickMaxKeys - 1);
}

TEST_F(DisplayTest, HierarchyPickingReturnsTheRowAndThePart) {
  fminit();
  fmfonthandle font = fmscalefont(fmfindfont("Sans"), 12);
  ASSERT_NE(font, nullptr);
  ChannelStruct* root = ChAllocate("scene");
  EditorTree t;
  ASSERT_TRUE(BuildEditorTree(root, &t));
  const int16_t x = 10, y = 170, h = 20, indent = 15;
  // Rows: scene 170, Move 150, X 130, Y 110, Gain 90; leaves at depth 2 start at x 40.
  struct Case {
    int px, py;
    ChannelStruct* channel;
    int32_t part;
  } cases[] = {
      {32, 155, t.move, 1},  // Move's box
      {50, 155, t.move, 2},  // Move's name
      {43, 135, t.x, 1},     // X's name
      {40 + fmgetstrwidth(font, "X ") + 4, 135, t.x, 2},  // X's value
      {30, 95, t.gain, 1},
      {190, 135, nullptr, -1},
      {30, 20, nullptr, -1},
  };
  CanvasStruct* list = canvas_;
  for (const Case& c : cases) {
    irisgl::detail::pushEvent(MOUSEX, short(c.px));
    irisgl::detail::pushEvent(MOUSEY, short(c.py));
    int32_t part = 99;
    ChannelStruct* hit = ChHierarchyPicking(root, list, x, y, h, indent, font, &part);
    EXPECT_EQ(hit, c.channel) << c.px << "," << c.py;
    EXPECT_EQ(part, c.part) << c.px << "," << c.py;
  }
  // A collapsed group's children have no rows: Gain moves up to X's row.
  ChSetCollapsed(t.move, 1);
  irisgl::detail::pushEvent(MOUSEX, 30);
  irisgl::detail::pushEvent(MOUSEY, 135);
  int32_t part = 0;
  // The x of 30 lies left of X's text, which starts at 40, but on Gain's, one level further out,
  // so a hit here shows that the row now belongs to Gain.
  EXPECT_EQ(ChHierarchyPicking(root, list, x, y, h, indent, font, &part), t.gain);
  ChDispose(&root);
  fmfreefont(font);
}

// Pictures of the three views of the fixture tree, 160 x 120 pixels.
TEST_F(DisplayTest, ViewsOfTheFixtureTreeMatchGoldenPictures) {
  winclose(gid_);
  Open(160, 120);
  fminit();
  fmfonthandle font = fmscalefont(fmfindfont("Sans"), 11);
  ASSERT_NE(font, nullptr);
  fmsetfont(font);
  ChannelStruct* root = ChAllocate("scene");
  EditorTree t;
  ASSERT_TRUE(BuildEditorTree(root, &t));
  ChSetSelected(t.x, 1);
  ChSetLastModifiedKey(t.x, 1);
  ceinternal::NumberChannels(root);
  CanvasStruct* view = CcAllocate();
  CcSetViewport(view, 0, 159, 0, 119);
  struct Case {
    const char* name;
    void (*draw)(ChannelStruct*, CanvasStruct*, fmfonthandle);
  } cases[] = {
      {"spline_view",
       [](ChannelStruct* r, CanvasStruct* v, fmfonthandle) {
         CcSetOrtho(v, -3, 29, -7, 7);
         CcViewport(v);
         CcOrtho(v);
         ChSplineDraw(r, v);
       }},
      {"track_view",
       [](ChannelStruct* r, CanvasStruct* v, fmfonthandle) {
         CcSetOrtho(v, -3, 40, 0, 119);
         CcViewport(v);
         CcOrtho(v);
         ChTrackDraw(r, v, 105, 20);
       }},
      {"hierarchy_view",
       [](ChannelStruct* r, CanvasStruct* v, fmfonthandle f) {
         CcSetOrtho(v, 0, 159, 0, 119);
         CcViewport(v);
         CcOrtho(v);
         ChHierarchyDraw(r, 6, 100, 20, 15, f);
       }},
  };
  // Each view starts from the same cleared grey and sets its own world range on the shared canvas.
  // The assertion on the screenshot stops the test before a picture left from an earlier run could
  // be compared.
  for (const Case& c : cases) {
    cpack(0xff787878);
    clear();
    c.draw(root, view, font);
    gflush();
    std::string shot = std::string(ZELKO_TEST_TMP) + "/" + c.name + ".png";
    ASSERT_TRUE(irisgl::screenshot(shot.c_str()));
    EXPECT_TRUE(MatchesGolden(shot, FixturePath((std::string(c.name) + ".png").c_str())));
  }
  CcDispose(&view);
  ChDispose(&root);
  fmfreefont(font);
}

}  // namespace
