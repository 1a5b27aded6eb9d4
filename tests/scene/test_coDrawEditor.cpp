// The 3D editor's drawing, picking, press dispatch and camera drags, with node doubles in the
// editor's own database and a scripted pointer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "channels/chEdit.h"
#include "platform/irisgl/device.h"
#include "scene/coEditor.h"
#include "scene/coEditorDraw.h"
#include "tests/scene/draw_fixture.h"

namespace {

// The pointer as a drag sees it: the press position, then one position per redraw the drag
// asks for; the button is released after the last.
struct Pointer {
  // Must hold at least one position before read is called, since read falls back on the last
  // element.
  static inline std::vector<std::pair<int16_t, int16_t>> path;
  // Index of the position the next read reports. start sets it to 1 and the fixture's expose
  // callback advances it, so the pointer moves only when a redraw is asked for.
  static inline size_t next = 0;
  // Sets the mouse valuators in window pixels; 0 to 199 is the range of the 200 by 200 window.
  static void place(int16_t x, int16_t y) {
    setvaluator(MOUSEX, x, 0, 199);
    setvaluator(MOUSEY, y, 0, 199);
  }
  // Counts the reads made with the button down since start.
  static inline int reads = 0;
  // A drag that stops asking for redraws lets go after many reads rather than hang the test.
  static void read(int16_t* x, int16_t* y, int16_t* pressure) {
    // Once next has run past the path, the position stays at the last one and the pressure drops
    // to 0. With the path {100,100}, {140,120} a drag sees 140,120 pressed, asks for a redraw,
    // then sees 140,120 released.
    const auto& p = path[next < path.size() ? next : path.size() - 1];
    *x = p.first;
    *y = p.second;
    *pressure = next < path.size() && ++reads < 10000 ? 1 : 0;
    // Keeps the valuators in step with the reported position, for code that takes the pointer from
    // the devices instead of this function.
    place(p.first, p.second);
  }
  // The press position becomes the last one the curve editor saw.
  static void start(CoEditor* editor, std::vector<std::pair<int16_t, int16_t>> positions) {
    path = std::move(positions);
    next = 0;
    reads = 0;
    int16_t x, y;
    // Has to run while next is 0: the call comes back through read and so reports path[0], the
    // press.
    CeGetPointer(CoEditorGetChannelEditor(editor), &x, &y);
    // For a path of one position this is already past the end, so the first read of the press
    // reports the button as released.
    next = 1;
    place(path[0].first, path[0].second);
  }
};

// The arguments of one redraw request and the camera as it stood then, so that a test can look at
// the steps within a drag and not just its outcome.
struct Redraw {
  int32_t interactive, swap;
  MathVector eye, interest;
  float winLeft;
};

// One window serves the whole suite, while each test gets a new editor. The expose callback stands
// in for the owner's redraw and also drives the scripted pointer, so the number of entries in
// redraws_ tells how many steps a drag took.
class EditorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gid_ = OffscreenWindowOpen(200, 200, "editor"); }
  static void TearDownTestSuite() {
    if (gid_ > 0) winclose(gid_);
    gid_ = 0;
    // The screen size belongs to the library and not to the window, so it is set again here for
    // whatever runs next in the process.
    irisgl::setScreenSize(1280, 1024);
  }
  void SetUp() override {
    // A fatal failure in SetUp makes googletest skip the test body, so no test draws without a
    // window.
    ASSERT_GT(gid_, 0);
    CoDatabaseInit();
    editor_ = CoEditorAllocate();
    ASSERT_NE(editor_, nullptr);
    CoEditorSetViewport(editor_, 0, 199, 0, 199);
    CoEditorSetCamera(editor_, CoEditorViewPerspective);
    // The fixture goes in as client data, which is how the static callback finds its way back to
    // the test's members.
    CoEditorSetExposeCallback(editor_, expose, this);
    CeSetPointerFunction(CoEditorGetChannelEditor(editor_), Pointer::read);
    db_ = CoEditorGetDatabase(editor_);
    // The node doubles record their calls through this global pointer; TearDown resets it before
    // visits_ goes away.
    drawfix::visits = &visits_;
  }
  void TearDown() override {
    drawfix::visits = nullptr;
    irisgl::setCallLog(nullptr);
    // Device state outlives the test. A test that stops at a failed ASSERT could otherwise leave a
    // key held for the next one.
    for (Device key : {SPACEKEY, LEFTSHIFTKEY}) setvaluator(key, 0, 0, 1);
    setvaluator(MOUSEX, 0, -32768, 32767);
    setvaluator(MOUSEY, 0, -32768, 32767);
    CoEditorDispose(&editor_);
  }
  // Draws nothing. It records the request and moves the script on by one position; without that
  // step a drag would keep reading the same position until the read limit releases it.
  static void expose(CoEditor* e, int32_t interactive, int32_t swap) {
    auto* self = static_cast<EditorTest*>(CoEditorGetClientData(e));
    const ChCameraStruct* cam = CoEditorGetCurrentCamera(e);
    self->redraws_.push_back({interactive, swap, cam->eye, cam->interest, cam->winLeft});
    ++Pointer::next;
  }
  CoNode* add(const char* name, int32_t flags = 0, int32_t type = CO_NODE_AXIS) {
    return drawfix::AddNode(db_, doubles_, name, nullptr, flags, type);
  }
  // Index 0 is the root, so the root has to carry the flag as well. The opposite of this is not
  // noneFlagged: with a flag on some of the nodes both return false.
  bool allFlagged(int32_t bit) const {
    for (int32_t i = 0; i < CoDatabaseGetSize(db_); ++i)
      if (!CoNodeCompareFlag(CoDatabaseGetNode(db_, i), bit)) return false;
    return true;
  }
  bool noneFlagged(int32_t bit) const {
    for (int32_t i = 0; i < CoDatabaseGetSize(db_); ++i)
      if (CoNodeCompareFlag(CoDatabaseGetNode(db_, i), bit)) return false;
    return true;
  }
  // The log keeps arguments as doubles, which hold 32-bit values exactly, so the cast back gives
  // the colour that was packed.
  bool packed(uint32_t colour) const {
    for (const auto& c : calls_)
      if (c.name == "cpack" && uint32_t(c.args[0]) == colour) return true;
    return false;
  }
  // Whether lines were drawn after the last cpack of the colour.
  bool linesIn(uint32_t colour) const {
    // Two states: in is whether the colour is current, drawn whether a primitive began under it.
    // Green, bgnline, Grey gives true, because another colour leaves drawn alone.
    bool in = false, drawn = false;
    for (const auto& c : calls_) {
      if (c.name == "cpack") {
        in = uint32_t(c.args[0]) == colour;
        // Choosing the colour again starts over: Green, bgnline, Green gives false.
        if (in) drawn = false;
      } else if (in && c.name.rfind("bgn", 0) == 0) {
        // The prefix matches each bgn call, polygons as well as lines.
        drawn = true;
      }
    }
    return drawn;
  }
  static int32_t gid_;
  CoEditor* editor_ = nullptr;
  CoDatabase* db_ = nullptr;
  // Appending to a deque leaves references to its earlier elements valid, which a vector would not
  // promise as nodes are added.
  std::deque<drawfix::Double> doubles_;
  std::vector<drawfix::Visit> visits_;
  std::vector<irisgl::GLCall> calls_;
  std::vector<Redraw> redraws_;
};
int32_t EditorTest::gid_ = 0;

// cpack colours hold alpha, blue, green and red from the high byte down, so Green is red 1f, green
// 90, blue 1f, opaque.
constexpr uint32_t Grey = 0xff3f3f3fu, Green = 0xff1f901fu;

TEST_F(EditorTest, DrawFlagsTheNodesAndDrawsObjectsBeforeTheRest) {
  struct Case {
    int32_t view, mode, icons;
    bool handles;
    const char* order;
    bool grid, overlay;
  };
  // Among these rows only the translate mode takes the handles away. Turning the icons off removes
  // both the axis node and the grid, and the green overlay shows in the front view with the icons
  // on but not in the perspective view itself.
  const Case cases[] = {
      {0, CoEditorModeSelect, 1, true, "Z obj axis", true, false},
      {0, CoEditorModeTranslate, 1, false, "Z obj axis", true, false},
      {1, CoEditorModeBreak, 1, true, "Z obj axis", true, true},
      {1, CoEditorModeAuto, 0, true, "Z obj", false, false},
      {0, CoEditorModeMove, 0, true, "Z obj", false, false},
  };
  add("obj", OBJECT, CO_NODE_SURFACE);
  add("axis");
  // Needed for the LIT checks below: with the lighting on, the first pass is lit and the second is
  // not.
  editor_->lighting = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "view " << c.view << " mode " << c.mode << " icons "
                                    << c.icons);
    CoEditorSetCamera(editor_, c.view);
    CoEditorSetEditMode(editor_, c.mode);
    CoEditorSetIcons(editor_, c.icons);
    visits_.clear();
    calls_.clear();
    irisgl::setCallLog(&calls_);
    CoEditorDraw(editor_, 1, 1);
    irisgl::setCallLog(nullptr);
    EXPECT_EQ(drawfix::DrawOrder(calls_, doubles_), c.order);
    EXPECT_TRUE(c.handles ? allFlagged(HANDLES) : noneFlagged(HANDLES));
    EXPECT_TRUE(c.icons ? noneFlagged(NO_ICON) : allFlagged(NO_ICON));
    EXPECT_EQ(packed(Grey), c.grid);
    EXPECT_EQ(linesIn(Green), c.overlay) << "the perspective camera's icons";
    // Guards the back() that follows, which is undefined on an empty log.
    ASSERT_FALSE(calls_.empty());
    EXPECT_EQ(calls_.back().name, "swapbuffers");
    ASSERT_GE(visits_.size(), 1u);
    EXPECT_EQ(visits_[0].a, 1) << "the style word";
    EXPECT_TRUE(visits_[0].flags & LIT) << "objects are drawn with the editor's lighting";
    // With the icons off the axis node is not visited, and there is no second entry to look at.
    if (visits_.size() > 1) {
      EXPECT_FALSE(visits_[1].flags & LIT) << "the others unlit";
    }
  }
}

TEST_F(EditorTest, GridPlaneFollowsTheViewAndGridMode) {
  struct Case {
    int32_t view, gridMode;
    char axis;
  };
  // The perspective view takes its plane from the grid mode: 1 gives z, 2 gives y, 3 gives x, 5
  // none. The rows for views 1 to 3 show a fixed axis of their own, as view 3 gives y under mode
  // 4, and mode 0 turns the grid off there.
  const Case cases[] = {{4, 2, 'z'}, {0, 1, 'z'}, {0, 2, 'y'}, {0, 3, 'x'}, {0, 5, 0},
                        {1, 1, 'z'}, {2, 1, 'x'}, {3, 4, 'y'}, {1, 0, 0}};
  for (const Case& c : cases) {
    // Sets the fields directly, so view and grid mode are the only things that change between
    // rows.
    editor_->view = c.view;
    editor_->gridMode = c.gridMode;
    EXPECT_EQ(CoEditorGridAxis(editor_), c.axis) << c.view << " " << c.gridMode;
    calls_.clear();
    irisgl::setCallLog(&calls_);
    CoEditorDrawGrid(editor_);
    irisgl::setCallLog(nullptr);
    size_t lines = 0;
    for (const auto& call : calls_) lines += call.name == "bgnline";
    // Ties the two functions together: an axis of 0 must mean that no line is drawn.
    EXPECT_EQ(lines > 0, c.axis != 0) << c.view << " " << c.gridMode;
  }
}

TEST_F(EditorTest, SchematicViewIsDrawnBlendedAndRenderDrawsEveryNodeForOutput) {
  add("obj", OBJECT, CO_NODE_SURFACE);
  add("axis");
  CoEditorSetCamera(editor_, CoEditorViewSchematic);
  irisgl::setCallLog(&calls_);
  CoEditorDraw(editor_, 0, 0);
  irisgl::setCallLog(nullptr);
  EXPECT_TRUE(visits_.empty()) << "the nodes' own drawing is not used";
  // The schematic's discs lie between the blending's start and end.
  std::vector<std::vector<double>> blends;
  // Counts primitives only while exactly one blendfunction call has been logged, which is the
  // stretch between the first and the second.
  size_t lines = 0;
  for (const auto& c : calls_) {
    if (c.name == "blendfunction") blends.push_back(c.args);
    if (c.name.rfind("bgn", 0) == 0 && blends.size() == 1) ++lines;
  }
  EXPECT_EQ(blends, (std::vector<std::vector<double>>{{4, 5}, {1, 0}}));
  EXPECT_GT(lines, 0u);

  // Back to a 3D view, since the schematic would bypass the nodes' render slots checked next.
  CoEditorSetCamera(editor_, CoEditorViewPerspective);
  calls_.clear();
  irisgl::setCallLog(&calls_);
  CoEditorRender(editor_, 2, 0);
  irisgl::setCallLog(nullptr);
  EXPECT_EQ(drawfix::DrawOrder(calls_, doubles_), "Z obj axis");
  ASSERT_EQ(visits_.size(), 2u);
  for (const auto& v : visits_) {
    EXPECT_EQ(v.slot, "render");
    EXPECT_EQ(v.a, 2);
    EXPECT_EQ(v.b, 0);
  }
}

TEST_F(EditorTest, PressesSelectByModeAndWithTheSpaceBar) {
  CoNode* a = add("a");
  CoNode* b = add("b");
  // hit makes the double answer a pick, so the press lands on a wherever the pointer is.
  drawfix::doubleOf(a)->hit = 1;
  const ChCameraStruct before = *CoEditorGetCurrentCamera(editor_);
  // Space held in pan mode: a select, no drag.
  CoEditorSetEditMode(editor_, CoEditorModePan);
  setvaluator(SPACEKEY, 1, 0, 1);
  // The second position is there to be ignored: a drag would follow it and ask for more than one
  // redraw.
  Pointer::start(editor_, {{100, 100}, {150, 120}});
  CoEditorHandlePointerPress(editor_);
  setvaluator(SPACEKEY, 0, 0, 1);
  EXPECT_EQ(CoSelectionGetCurrentNode(db_), a);
  // Selecting a node in the scene also makes its channel the current one in the curve editor.
  EXPECT_EQ(CeGetCurrentChannel(CoEditorGetChannelEditor(editor_)), CoNodeGetChannel(a));
  ASSERT_EQ(redraws_.size(), 1u);
  EXPECT_EQ(redraws_[0].interactive, 1);
  EXPECT_EQ(CoEditorGetCurrentCamera(editor_)->eye.x, before.eye.x);
  // Select mode; Shift extends the selection.
  CoEditorSetEditMode(editor_, CoEditorModeSelect);
  drawfix::doubleOf(a)->hit = 0;
  drawfix::doubleOf(b)->hit = 1;
  setvaluator(LEFTSHIFTKEY, 1, 0, 1);
  CoEditorHandlePointerPress(editor_);
  setvaluator(LEFTSHIFTKEY, 0, 0, 1);
  EXPECT_EQ(CoSelectionGetNum(db_), 2);
  EXPECT_EQ(CoSelectionGetCurrentNode(db_), b);
  // Mode 2 does nothing.
  CoEditorSetEditMode(editor_, CoEditorModeNone);
  // Drops the records of the two presses above, so that an empty list speaks for this press alone.
  redraws_.clear();
  CoEditorHandlePointerPress(editor_);
  EXPECT_TRUE(redraws_.empty());
}

// Each mode's handler picks with its own pick argument (1: the kinds hit node parts too); a
// miss ends every one of them at once.
TEST_F(EditorTest, PressesReachTheHandlerOfTheEditMode) {
  add("a");
  struct Case {
    int32_t mode;
    std::vector<int32_t> picks;  // the pick argument of each pick the press made
  };
  // The last row uses CoEditorModeCount as a mode no handler answers to; like CoEditorModeNone it
  // must not pick at all.
  const Case cases[] = {
      {CoEditorModeSelect, {1}},    {CoEditorModeMove, {1}},   {CoEditorModeNone, {}},
      {CoEditorModeDelete, {1}},    {CoEditorModeTranslate, {0}}, {CoEditorModeRotate, {0}},
      {CoEditorModeParent, {0}},    {CoEditorModeChild, {0}},  {CoEditorModeCut, {0}},
      {CoEditorModeBreak, {1}},     {CoEditorModeAuto, {1}},   {CoEditorModeCount, {}},
  };
  for (const Case& c : cases) {
    CoEditorSetEditMode(editor_, c.mode);
    visits_.clear();
    Pointer::start(editor_, {{100, 100}});
    CoEditorHandlePointerPress(editor_);
    std::vector<int32_t> picks;
    for (const auto& v : visits_)
      if (v.slot == "pick") picks.push_back(v.a);
    EXPECT_EQ(picks, c.picks) << "mode " << c.mode;
  }
}

// The trackball sits on the current node, at the view's centre, where the pointer presses.
TEST_F(EditorTest, ARotatePressOnTheTrackballTurnsTheCurrentNodeWithoutPicking) {
  CoNode* a = add("a");
  drawfix::doubleOf(add("b"))->hit = 1;
  CoSelectionAddNodePaths(a, 0);
  CoEditorSetEditMode(editor_, CoEditorModeRotate);
  // CoEditorPick is called directly here instead of through a press, so the test sets up the
  // camera itself.
  ChCameraSetup(CoEditorGetCurrentCamera(editor_));
  Pointer::place(100, 100);
  for (bool angles : {false, true}) {
    SCOPED_TRACE(angles ? "a node with angles" : "a node without angles");
    // Without getRotation there is no trackball to hit, and the pick falls through to the scene,
    // where b answers.
    a->node3D->getRotation = nullptr;
    if (angles) {
      a->node3D->getRotation = [](CoNode*, float* x, float* y, float* z) { *x = *y = *z = 0; };
    }
    visits_.clear();
    CoNode* picked = CoEditorPick(editor_, 0, 0);
    // Nodes are numbered in the order they were added after the root: a is 1 and b is 2.
    EXPECT_EQ(picked, angles ? a : CoDatabaseGetNode(db_, 2));
    EXPECT_EQ(visits_.empty(), angles) << "the scene is picked only off the trackball";
  }
}

// Front view: orthographic, looking down -Z, so screen x is world x.
TEST_F(EditorTest, PanLetsTheSceneFollowThePointerAndReturnsExactlyToThePress) {
  CoEditorSetCamera(editor_, CoEditorViewFront);
  CoEditorSetEditMode(editor_, CoEditorModePan);
  ChCameraStruct* cam = CoEditorGetCurrentCamera(editor_);
  ChCameraSetup(cam);
  const ChCameraStruct before = *cam;
  Pointer::place(100, 100);
  MathVector p0;
  // The reference point: the world position under the press, taken with the camera as it was
  // before the drag.
  ASSERT_TRUE(ChCameraGetMouseWorld(cam, &p0));
  Pointer::start(editor_, {{100, 100}, {140, 120}});
  CoEditorHandlePointerPress(editor_);
  // One redraw for the move to 140,120 and a last, non-interactive one at the release.
  ASSERT_EQ(redraws_.size(), 2u);
  EXPECT_EQ(redraws_[0].interactive, 1);
  EXPECT_EQ(redraws_[1].interactive, 0);
  EXPECT_EQ(redraws_[1].swap, 1);
  // The world point pressed on lies under the pointer where it was released.
  ChCameraSetup(cam);
  Pointer::place(140, 120);
  MathVector p1;
  ASSERT_TRUE(ChCameraGetMouseWorld(cam, &p1));
  EXPECT_NEAR(p1.x, p0.x, 1e-3);
  EXPECT_NEAR(p1.y, p0.y, 1e-3);
  EXPECT_NE(cam->eye.x, before.eye.x);
  // Out and back again: every step starts from the press.
  redraws_.clear();
  const ChCameraStruct moved = *cam;
  // Three moves and the release make four redraws. The last position equals the press, so the
  // offset is zero and the comparison below can be exact; steps added up one by one could leave
  // rounding errors.
  Pointer::start(editor_, {{140, 120}, {20, 30}, {170, 60}, {140, 120}});
  CoEditorHandlePointerPress(editor_);
  EXPECT_EQ(redraws_.size(), 4u);
  EXPECT_EQ(cam->eye.x, moved.eye.x);
  EXPECT_EQ(cam->eye.y, moved.eye.y);
  EXPECT_EQ(cam->interest.x, moved.interest.x);
  EXPECT_EQ(cam->interest.y, moved.interest.y);
}

TEST_F(EditorTest, CameraDragsThatDoNotApplyChangeNothing) {
  // A zoom in the schematic view; an orbit of an orthographic camera; a dolly with the eye on
  // the point of interest.
  struct Case {
    const char* what;
    int32_t view, mode;
    bool eyeOnInterest;
  };
  const Case cases[] = {{"schematic zoom", 4, CoEditorModeZoom, false},
                        {"orthographic orbit", 1, CoEditorModeOrbit, false},
                        {"dolly onto the point of interest", 0, CoEditorModeZoom, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CoEditorSetCamera(editor_, c.view);
    CoEditorSetEditMode(editor_, c.mode);
    ChCameraStruct* cam = CoEditorGetCurrentCamera(editor_);
    // Leaves no distance between eye and interest for the dolly to scale and no direction to move
    // along.
    if (c.eyeOnInterest) cam->eye = cam->interest;
    const ChCameraStruct before = *cam;
    redraws_.clear();
    Pointer::start(editor_, {{100, 100}, {150, 150}});
    CoEditorHandlePointerPress(editor_);
    // Not even the redraw at the release is asked for: the press returns without entering a drag.
    EXPECT_TRUE(redraws_.empty());
    EXPECT_EQ(cam->eye.x, before.eye.x);
    EXPECT_EQ(cam->eye.z, before.eye.z);
    EXPECT_EQ(cam->winLeft, before.winLeft);
  }
}

TEST_F(EditorTest, ZoomAndOrbitMoveTheirCamerasAndPanWorksInTheSchematic) {
  struct Case {
    const char* what;
    int32_t view, mode;
  };
  // Each row pairs a view with a drag that does apply to it, the counterpart of the rows in the
  // test above.
  const Case cases[] = {{"orthographic zoom", 1, CoEditorModeZoom},
                        {"dolly", 0, CoEditorModeZoom},
                        {"orbit", 0, CoEditorModeOrbit},
                        {"schematic pan", 4, CoEditorModePan}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CoEditorSetCamera(editor_, c.view);
    CoEditorSetEditMode(editor_, c.mode);
    ChCameraStruct* cam = CoEditorGetCurrentCamera(editor_);
    ChCameraSetup(cam);
    const ChCameraStruct before = *cam;
    redraws_.clear();
    Pointer::start(editor_, {{100, 100}, {160, 130}, {100, 100}});
    CoEditorHandlePointerPress(editor_);
    ASSERT_EQ(redraws_.size(), 3u);
    // The state at 160,130, the first move; the camera itself is back at its start by the time the
    // press returns.
    const Redraw& mid = redraws_[0];
    // winLeft is compared too because a zoom of an orthographic view changes the window and need
    // not move the eye.
    const bool moved = mid.eye.x != before.eye.x || mid.eye.y != before.eye.y ||
                       mid.eye.z != before.eye.z || mid.winLeft != before.winLeft;
    EXPECT_TRUE(moved) << "the first step changes the camera";
    EXPECT_NEAR(cam->eye.x, before.eye.x, 1e-3) << "back at the press";
    EXPECT_NEAR(cam->eye.y, before.eye.y, 1e-3);
    EXPECT_NEAR(cam->eye.z, before.eye.z, 1e-3);
    EXPECT_NEAR(cam->winLeft, before.winLeft, 1e-3);
  }
}

// Front view, 100 pixels wide over a window 100 units wide: one unit a pixel, so a drag of
// the whole width is an exact world distance of 100. A zoom step the pointer takes a window
// width or more to the right would scale the window by 0 or less; it is skipped and the
// window stays as at the last step that zoomed.
TEST_F(EditorTest, OrthographicZoomKeepsAUsableWindowAcrossTheViewWidth) {
  struct Case {
    const char* what;
    std::vector<std::pair<int16_t, int16_t>> path;
    float width;  // the window's width after the drag
  };
  // The factor is 1 minus the drag over the width. 50 pixels right gives 0.5 and a width of 50;
  // 100 left gives 2 and 200. 100 right gives 0 and 150 right gives -0.5, both skipped, so the
  // third row stays at 50.
  const Case cases[] = {
      {"the whole width to the right", {{0, 100}, {100, 100}}, 100.0f},
      {"one and a half widths to the right", {{0, 100}, {150, 100}}, 100.0f},
      {"half the width, then the whole width", {{0, 100}, {50, 100}, {100, 100}}, 50.0f},
      {"the whole width to the left", {{100, 100}, {0, 100}}, 200.0f},
  };
  CoEditorSetViewport(editor_, 0, 99, 0, 199);
  CoEditorSetCamera(editor_, CoEditorViewFront);
  CoEditorSetEditMode(editor_, CoEditorModeZoom);
  ChCameraStruct* cam = CoEditorGetCurrentCamera(editor_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each row from the same window. It is 200 units high over 200 pixels, so height stays
    // twice the width as long as both are scaled alike.
    ChCameraSetOrtho(cam, 0, -50, 50, -100, 100, 1.0f, 10000.0f);
    Pointer::start(editor_, c.path);
    CoEditorHandlePointerPress(editor_);
    EXPECT_FLOAT_EQ(cam->winRight - cam->winLeft, c.width);
    EXPECT_FLOAT_EQ(cam->winTop - cam->winBottom, 2.0f * c.width);
    EXPECT_FLOAT_EQ(cam->winLeft + cam->winRight, 0.0f) << "still centred";
    // A later small zoom divides by the window's width.
    Pointer::start(editor_, {{50, 100}, {60, 100}});
    CoEditorHandlePointerPress(editor_);
    // A window of zero width would turn up here as infinity or NaN, from the division in the small
    // zoom just made.
    ASSERT_TRUE(std::isfinite(cam->winLeft) && std::isfinite(cam->winRight) &&
                std::isfinite(cam->winBottom) && std::isfinite(cam->winTop));
    EXPECT_GT(cam->winRight, cam->winLeft);
    EXPECT_GT(cam->winTop, cam->winBottom);
    // Mapping the pointer to the world also relies on the window's size, so it is checked on the
    // camera the zooms left behind.
    Pointer::place(50, 100);
    MathVector p = {0, 0, 0};
    ASSERT_TRUE(ChCameraGetMouseWorld(cam, &p));
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  }
}

// An editor whose owner set no expose callback redraws its view itself, solid.
TEST_F(EditorTest, ARedrawWithoutACallbackDrawsTheViewSolid) {
  add("axis");
  CoEditorSetCamera(editor_, CoEditorViewFront);
  // Replaces the fixture's callback, so redraws_ stays empty and the evidence has to come from the
  // call log and visits_.
  CoEditorSetExposeCallback(editor_, nullptr, nullptr);
  const ChCameraStruct* cam = CoEditorGetCurrentCamera(editor_);
  for (int32_t swap : {1, 0}) {
    SCOPED_TRACE(testing::Message() << "swap " << swap);
    visits_.clear();
    calls_.clear();
    irisgl::setCallLog(&calls_);
    CoEditorCallExposeCallback(editor_, 1, swap);
    irisgl::setCallLog(nullptr);
    size_t swaps = 0, projections = 0;
    // The ortho arguments were floats widened to double, so they can be compared exactly with the
    // camera's fields. The projection may be set more than once, hence the lower bound below.
    for (const auto& call : calls_) {
      swaps += call.name == "swapbuffers";
      projections += call.name == "ortho" && call.args.size() == 6 &&
                     call.args[0] == cam->winLeft && call.args[1] == cam->winRight &&
                     call.args[2] == cam->winBottom && call.args[3] == cam->winTop;
    }
    // The swap argument is passed on: one swapbuffers for 1, none for 0.
    EXPECT_EQ(swaps, size_t(swap));
    EXPECT_GE(projections, 1u) << "the view's camera is set up";
    ASSERT_EQ(visits_.size(), 1u);
    EXPECT_EQ(visits_[0].slot, "draw");
    EXPECT_EQ(visits_[0].a, 2) << "the style word";
  }
}

}  // namespace
