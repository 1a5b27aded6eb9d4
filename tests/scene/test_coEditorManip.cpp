// Dragging nodes with the editor: snapping, the point and matrix helpers, schematic box moves
// and drags, part and position drags in 3D, the rotation trackball, and drags replayed from a
// script.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "scene/coEditorDraw.h"
#include "scene/coSurface.h"
#include "tests/scene/manip_fixture.h"
#include "tests/support/replay_pointer.h"

namespace {

using manipfix::Double;
using manipfix::doubleOf;
using manipfix::ManipTest;
using manipfix::Translation;

TEST_F(ManipTest, SnapTakesEachCoordinateToTheNearestStepHalvesAwayFromZero) {
  struct Case {
    float in, out;
  };
  // 50-unit steps; -25 is the half step below zero, which goes to -50 like -75 goes to -100.
  const Case cases[] = {{74.9f, 50}, {75, 100}, {-75, -100}, {-74.9f, -50}, {25, 50},
                        {-25, -50},  {-24.9f, 0}, {0, 0},     {-125, -150}, {1000.1f, 1000}};
  // With a step of 50 the input is counted in steps: -74.9 is -1.498 steps and goes to -1, which
  // is -50, while 75 is exactly 1.5 steps and goes up to 2, which is 100.
  CoEditorSetSnapMode(editor, 1, 50.0f);
  for (const Case& c : cases) {
    // The y coordinate gets the mirrored input, so each row tests both signs: 25 must give 50 in x
    // and -50 in y. A rounding that sends halves upwards would give 0 in y.
    MathVector p = {c.in, -c.in, c.in};
    CoEditorSnap(editor, &p);
    EXPECT_EQ(p.x, c.out) << c.in;
    EXPECT_EQ(p.y, c.in == 0 ? 0 : -c.out) << -c.in;
    EXPECT_EQ(p.z, c.out) << c.in;
  }
  // The step stays at 50, so it is the mode alone that turns snapping off. With snapping on, the
  // point below would become 50, 0, 0.
  CoEditorSetSnapMode(editor, 0, 50.0f);
  MathVector p = {74.9f, -3, 0.5f};
  CoEditorSnap(editor, &p);
  EXPECT_EQ(p.x, 74.9f) << "snap mode 0 leaves points alone";
  EXPECT_EQ(p.y, -3);
}

TEST_F(ManipTest, PointsTransformAsRowVectorsAndTheInverseBringsThemBack) {
  MathMatrix m;
  Translation(m, 10, 20, 30);
  // The off-diagonal term tells the two conventions apart. As a row vector the point (1, 2, 3)
  // gets x = 1*2 + 2*1 + 10 = 14 and keeps y = 22; read as a column vector, x would feed y
  // instead.
  m[0][0] = 2;  // x doubled, then moved
  m[1][0] = 1;  // y feeds x
  MathVector p = {1, 2, 3};
  CoEditorTransformPoint(m, &p);
  EXPECT_FLOAT_EQ(p.x, 1 * 2 + 2 * 1 + 10);
  EXPECT_FLOAT_EQ(p.y, 22);
  EXPECT_FLOAT_EQ(p.z, 33);
  MathMatrix inverse;
  // The point still holds (14, 22, 33) here. Getting back to x = 1 takes all three parts of the
  // inverse: (14 - 10 - 2*1) / 2.
  CoEditorInvertMatrix(m, inverse);
  CoEditorTransformPoint(inverse, &p);
  EXPECT_NEAR(p.x, 1, 1e-5);
  EXPECT_NEAR(p.y, 2, 1e-5);
  EXPECT_NEAR(p.z, 3, 1e-5);
}

TEST_F(ManipTest, TheSurfaceOffsetMovesPointsBeforeTheMatrixAndOnlyForSurfaces) {
  CoNode* surface = CoSurfaceAllocate(Database(), "surface");
  ASSERT_NE(surface, nullptr);
  CoSurfaceSetAttribute(CoSurfaceGet(surface), SURFACE_OFFSET_X, 3, 0, 0);
  CoSurfaceSetAttribute(CoSurfaceGet(surface), SURFACE_OFFSET_Y, 4, 0, 0);
  CoNode* axis = add("axis");
  MathMatrix m;
  Translation(m, 10, 0, 0);
  // The scale makes the order visible: an offset of 3 applied before the matrix gives (0 + 3) * 2
  // + 10 = 16, applied after it only 10 + 3 = 13.
  m[0][0] = m[1][1] = m[2][2] = 2;
  CoEditorAddSurfaceOffset(surface, m);
  MathVector origin = {0, 0, 0};
  CoEditorTransformPoint(m, &origin);
  EXPECT_NEAR(origin.x, (0 + 3) * 2 + 10, 1e-5);
  EXPECT_NEAR(origin.y, (0 + 4) * 2, 1e-5);
  EXPECT_NEAR(origin.z, 0, 1e-5);

  // By now m carries the scale and the surface offset, so it is built afresh before the axis node
  // gets its turn.
  Translation(m, 10, 0, 0);
  CoEditorAddSurfaceOffset(axis, m);
  MathMatrix expected;
  Translation(expected, 10, 0, 0);
  EXPECT_TRUE(MathMatrixIsEqual(m, expected)) << "other nodes keep the matrix";
}

// top ─┬─ a ─┐
//      └─ b ─┴─ shared
TEST_F(ManipTest, ABoxMoveReachesEveryNodeOnceAndRespectsTheSelection) {
  CoNode* top = add("top");
  CoNode* a = add("a", top);
  CoNode* b = add("b", top);
  CoNode* shared = add("shared", a);
  // The second parent makes shared reachable along two paths, through a and through b. A walk that
  // does not notice this moves it twice, to 10 instead of 5.
  ASSERT_EQ(CoNodeAddChild(b, shared), 1);
  for (CoNode* n : {top, a, b, shared}) n->PosX = n->PosY = 0;

  // The marks are cleared before each of the moves in this test, because a node still marked from
  // an earlier walk counts as already visited.
  CoNodeUnFlagAll(Database(), MARKED);
  CoEditorSchematicMoveNode(top, 5, -7, 1, 0);
  for (CoNode* n : {top, a, b, shared}) {
    EXPECT_EQ(n->PosX, 5) << CoNodeGetName(n);
    EXPECT_EQ(n->PosY, -7) << CoNodeGetName(n);
  }

  CoNodeUnFlagAll(Database(), MARKED);
  CoEditorSchematicMoveNode(top, 5, 0, 0, 0);
  EXPECT_EQ(top->PosX, 10);
  EXPECT_EQ(a->PosX, 5) << "without recursion the children stay";

  CoNodeUnFlagAll(Database(), MARKED);
  // The walk starts at top, which is not selected, and still has to get down to b. Being below a
  // selected node is not enough to move: shared stays at 5.
  CoNodeFlag(b, SELECTED);
  CoEditorSchematicMoveNode(top, 1, 0, 1, 1);
  EXPECT_EQ(top->PosX, 10);
  EXPECT_EQ(a->PosX, 5);
  EXPECT_EQ(b->PosX, 6) << "selected-only moves the selected nodes of the branch";
  EXPECT_EQ(shared->PosX, 5);

  // The box positions are 16-bit: they stop at the ends instead of wrapping round.
  CoNodeUnFlagAll(Database(), MARKED);
  // 32760 + 100 is 32860, which would wrap to -32676 in 16 bits; the y position has the same
  // problem at the lower end, where -32860 would turn into 32676.
  top->PosX = 32760;
  top->PosY = -32760;
  CoEditorSchematicMoveNode(top, 100, -100, 0, 0);
  EXPECT_EQ(top->PosX, 32767);
  EXPECT_EQ(top->PosY, -32768);
}

TEST_F(ManipTest, ASchematicDragMovesWholeUnitsAndDropsTheFractionOfEachStep) {
  CoEditorSetCamera(editor, CoEditorViewSchematic);
  ChCameraStruct* camera = CoEditorGetCamera(editor, CoEditorViewSchematic);
  // 1.07 units a pixel, so each 10-pixel step is 10.7 units.
  ChCameraSetOrtho(camera, 0, -53.5f, 53.5f, -53.5f, 53.5f, 1.0f, 10000.0f);
  CoNode* node = add("node");
  node->PosX = node->PosY = 0;
  const float w1 = World(camera, 40, 50).x, w2 = World(camera, 50, 50).x;
  // The start lies one step to the left of the first sample, so the drag consists of two equal
  // steps of 10.7: from the start to w1 and from w1 to w2.
  const float start = w1 - 10.7f;
  // Truncating each step gives 10 + 10 = 20, truncating the whole way gives int(21.4) = 21. If the
  // two agreed, the check on PosX could not tell which one the drag does.
  ASSERT_NE(int32_t(w1 - start) + int32_t(w2 - w1), int32_t(w2 - start))
      << "the steps must lose a fraction for the case to show anything";
  Drag({{40, 50, 1}, {50, 50, 1}, {50, 50, 0}});
  CoEditorSchematicDrag(editor, node, 0, 0, nullptr, 1, start, 0);
  EXPECT_EQ(node->PosX, 20) << "10.7 and 10.7 move by 10 each";
  EXPECT_EQ(redraws, (Redraws{{1, 1}, {1, 1}})) << "one redraw a step and none after release";

  // A given start: the first step runs from it.
  redraws.clear();
  Drag({{40, 50, 1}, {40, 50, 0}});
  // The start is a whole number 3 to 4 units left of the only sample, so the truncated step is 3
  // whatever the fraction of w1 is, and the box goes from 20 to 23.
  CoEditorMovePicked(editor, node, 0, 0, nullptr, int16_t(std::floor(w1)) - 3, 0);
  EXPECT_EQ(node->PosX, 20 + int32_t(w1 - (std::floor(w1) - 3)));
  redraws.clear();
  // The box position belongs to the schematic, so the same call in a view of the 3D scene must
  // return without touching it.
  CoEditorSetCamera(editor, CoEditorViewFront);
  Drag({{40, 50, 1}, {60, 50, 1}, {60, 50, 0}});
  const int16_t before = node->PosX;
  CoEditorMovePicked(editor, node, 0, 0, nullptr, 0, 0);
  EXPECT_EQ(node->PosX, before) << "nothing in 3D";
  EXPECT_TRUE(redraws.empty());
}

// root ── r ─┬─ n ── c (selected)
//            └─ s (selected)
TEST_F(ManipTest, AltAndTheSelectedOnlyFlagDecideWhichBoxesADragMoves) {
  struct Case {
    const char* what;
    bool viaMove;  // CoEditorMove's pick, else CoEditorMovePicked with the flags
    int32_t recursive, selectedOnly;
    bool withRoot, alt;
    // The names stand in the order r, n, c, s, since that is the order in which the loop at the
    // end of each case collects the boxes that moved.
    const char* moved;
  };
  // The rows that go through CoEditorMove do not use the flags or withRoot; those columns matter
  // only for the direct calls. In the fourth row Alt turns 1, 1 into 0, 0, so the picked n moves
  // alone although a root is given.
  const Case cases[] = {
      {"move picks the box alone", true, 0, 0, false, false, "n"},
      {"alt takes its branch", true, 0, 0, false, true, "n c"},
      {"selected in the root's branch", false, 1, 1, true, false, "c s"},
      {"alt inverts both flags", false, 1, 1, true, true, "n"},
      {"no root: the node, when selected", false, 0, 1, false, false, "c"},
  };
  CoEditorSetCamera(editor, CoEditorViewSchematic);
  CoEditorSetEditMode(editor, CoEditorModeMove);
  ChCameraStruct* camera = CoEditorGetCurrentCamera(editor);
  const MathVector press = World(camera, 50, 50);
  // The 5-pixel motion is cut to whole units just as the drag does it. It must not come out as 0,
  // because then no box would count as moved and every case would fail.
  const int32_t step = int32_t(World(camera, 55, 50).x - press.x);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case builds its graph anew, so positions and flags of the case before cannot reach it.
    CoEditorDoDeleteAll(editor, 0);
    doubles_.clear();
    CoNode* r = add("r");
    CoNode* n = add("n", r);
    CoNode* child = add("c", n);
    CoNode* s = add("s", r);
    Place(r, 20, 80);
    Place(n, 50, 50);
    Place(child, 20, 20);
    Place(s, 80, 20);
    // With 0 the node replaces the selection and with 1 it is added to it, so c and s end up
    // selected together.
    CoSelectionAddNodePaths(child, 0);
    CoSelectionAddNodePaths(s, 1);
    std::vector<int16_t> before;
    for (CoNode* x : {r, n, child, s}) before.push_back(x->PosX);
    // The key has to be down before the press is handled. The event is sent in every case, also
    // with 0, because otherwise Alt would stay down from the row before.
    irisgl::detail::pushEvent(LEFTALTKEY, c.alt ? 1 : 0);
    Drag({{50, 50, 1}, {55, 50, 1}, {55, 50, 0}});
    if (c.viaMove) {
      CoEditorMove(editor);
    } else {
      // Without a root only the given node is considered, and n is not selected, so the selected
      // child is handed over instead.
      CoNode* picked = c.selectedOnly && !c.withRoot ? child : n;
      CoEditorMovePicked(editor, picked, c.recursive, c.selectedOnly, c.withRoot ? r : nullptr,
                         int16_t(press.x), int16_t(press.y));
    }
    std::string moved;
    int32_t i = 0;
    for (CoNode* x : {r, n, child, s}) {
      const int32_t delta = x->PosX - before[size_t(i++)];
      // Boxes that stayed are left out of the list. One that moved must have moved by exactly one
      // step; twice that would mean it was reached twice.
      if (delta == 0) continue;
      EXPECT_EQ(delta, step) << CoNodeGetName(x);
      moved += (moved.empty() ? "" : " ") + std::string(CoNodeGetName(x));
    }
    EXPECT_EQ(moved, c.moved);
    // The marks are only the walk's working state. Any left behind would make a later walk pass
    // over those nodes.
    for (CoNode* x : {r, n, child, s}) EXPECT_FALSE(CoNodeCompareFlag(x, MARKED));
  }
}

// A part of node p, whose parent g doubles and moves by 10 along X, dragged in the front view.
class PartDragTest : public ManipTest {
 protected:
  void SetUp() override {
    ManipTest::SetUp();
    g_ = add("g");
    p_ = add("p", g_);
    Translation(doubleOf(g_)->matrix, 10, 0, 0);
    for (int i = 0; i < 3; ++i) doubleOf(g_)->matrix[i][i] = 2;
    // The pixels from 40 to 60 in both directions are where a press hits p; the drags of this
    // class press at (50, 50).
    Box(p_, 40, 40, 60, 60);
    doubleOf(p_)->part = {1, 1, 0, {-1, -1}};
    // Through g's matrix this local position lies at world (5 * 2 + 10, 5 * 2, 0) = (20, 10, 0).
    float* q = doubleOf(p_)->partPosition;
    q[0] = 5, q[1] = 5, q[2] = 0;
    CoEditorSetCurrentFrame(editor, 12);
    CoEditorSetEditMode(editor, CoEditorModeMove);
  }
  CoNode *g_, *p_;
};

TEST_F(PartDragTest, ThePartFollowsThePointerInItsParentsFrameAndKeysAtTheFrame) {
  ChCameraStruct* camera = CoEditorGetCurrentCamera(editor);
  Drag({{50, 50, 1}, {60, 50, 1}, {70, 56, 1}, {70, 56, 0}});
  CoEditorMove(editor);
  // Only the first and the last pointer position enter the expected value. Unlike a schematic
  // drag, the part keeps fractions, so the steps in between must add up to the whole motion.
  const MathVector a = World(camera, 50, 50), b = World(camera, 70, 56);
  const Double* d = doubleOf(p_);
  // World motion halves in the doubled frame of g.
  EXPECT_NEAR(d->partPosition[0], 5 + (b.x - a.x) / 2, 1e-3);
  EXPECT_NEAR(d->partPosition[1], 5 + (b.y - a.y) / 2, 1e-3);
  EXPECT_NEAR(d->partPosition[2], 0, 1e-3);
  EXPECT_EQ(d->setKey, 1);
  EXPECT_EQ(d->setFrame, 12);
  // There is one redraw of {1, 1} for each of the three samples with the button down, and one of
  // {0, 1} once it is released.
  EXPECT_EQ(redraws, (Redraws{{1, 1}, {1, 1}, {1, 1}, {0, 1}}));
  EXPECT_EQ(CoSelectionGetCurrentNode(Database()), p_) << "the press selects the node";
}

TEST_F(PartDragTest, WithSnappingThePartLandsOnTheWorldGrid) {
  CoEditorSetSnapMode(editor, 1, 50.0f);
  // The pointer's world point snaps from 0 to 50 along X; the part starts at world (20, 10).
  Drag({{50, 50, 1}, {80, 50, 1}, {80, 50, 0}});
  CoEditorMove(editor);
  const Double* d = doubleOf(p_);
  // The part's own world position is snapped as well as the pointer's: 20 + 50 = 70 is 1.4 steps
  // and goes to 50, which g's inverse turns into the local value 20.
  EXPECT_NEAR(d->partPosition[0], (50 - 10) / 2.0f, 1e-4) << "world 70 snaps to 50";
  // The pointer does not move along Y, yet the part does, because its starting height of 10 is not
  // on the grid.
  EXPECT_NEAR(d->partPosition[1], 0, 1e-4) << "world 10 snaps to 0";
}

TEST_F(PartDragTest, ThePickedNodeMovesInItsOwnFrameWhenShiftTookItOutOfTheSelection) {
  CoNode* other = add("other");
  CoSelectionAddNodePaths(p_, 0);
  CoSelectionAddNodePaths(other, 1);  // other is current; p stays selected
  irisgl::detail::pushEvent(LEFTSHIFTKEY, 1);
  Drag({{50, 50, 1}, {60, 50, 1}, {60, 50, 0}});
  CoEditorMove(editor);
  irisgl::detail::pushEvent(LEFTSHIFTKEY, 0);
  ASSERT_NE(CoSelectionGetCurrentNode(Database()), p_) << "the Shift pick toggled p off";
  const MathVector a = World(CoEditorGetCurrentCamera(editor), 50, 50);
  const MathVector b = World(CoEditorGetCurrentCamera(editor), 60, 50);
  // The node other is not below g, so taking the frame of the current node instead of the picked
  // one would give the full motion rather than half of it.
  EXPECT_NEAR(doubleOf(p_)->partPosition[0], 5 + (b.x - a.x) / 2, 1e-3);
}

TEST_F(PartDragTest, PressesThatCannotDragOnlyRedraw) {
  struct Case {
    const char* what;
    bool translate;
    // partPicked decides whether the pick names a part, and slot whether the node offers functions
    // to read its position and its part's position.
    bool partPicked, slot;
    int16_t pressure;  // of the first sample
    Redraws expected;
    int32_t sets;
  };
  const Case cases[] = {
      {"no picked part", false, false, true, 1, {{1, 1}}, 0},
      {"no part position", false, true, false, 1, {{1, 1}}, 0},
      {"button up before the first step", false, true, true, 0, {{1, 1}}, 0},
      {"no position to translate", true, true, false, 1, {{1, 1}}, 0},
      {"translate with the button up", true, true, true, 0, {{0, 1}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Double* d = doubleOf(p_);
    // With -1 the press still hits the node through its box, but the pick names no part of it.
    d->part.part = c.partPicked ? 1 : -1;
    d->sets = 0;
    // Both slots are written in every case, so a null from one row does not last into the next.
    p_->node3D->getPositionPart = c.slot ? manipfix::getPartSlot : nullptr;
    p_->node3D->getPosition = c.slot ? manipfix::getPositionSlot : nullptr;
    CoEditorSetEditMode(editor, c.translate ? CoEditorModeTranslate : CoEditorModeMove);
    redraws.clear();
    // The second sample already has the button up, so nothing after the first sample can move the
    // part.
    Drag({{50, 50, c.pressure}, {60, 50, 0}});
    if (c.translate) {
      CoEditorTranslate(editor);
    } else {
      CoEditorMove(editor);
    }
    EXPECT_EQ(redraws, c.expected);
    EXPECT_EQ(d->sets, c.sets);
  }
}

TEST_F(PartDragTest, EveryChangingPressFirstTakesTheUndoCopy) {
  struct Case {
    const char* what;
    int32_t mode;
  };
  const Case cases[] = {
      {"move", CoEditorModeMove},
      {"translate", CoEditorModeTranslate},
      {"rotate", CoEditorModeRotate},
      {"delete, even without a part to delete", CoEditorModeDelete},
  };
  // The frame goes up before each new key, two per case, because a key set at a frame that already
  // has one would replace it and leave the count unchanged.
  float frame = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    doubleOf(p_)->part.part = c.mode == CoEditorModeDelete ? -1 : 1;
    // The fov channel gains a key after the last copy, and another after the press: undoing
    // goes back to the keys at the press only when the press took the copy.
    CoEditorBackup(editor);
    CoEditorSetCurrentFrame(editor, frame++);
    CoEditorCameraSetAttribute(editor, CoEditorCameraFov, 30, 1);
    const int32_t atPress = KeyCount(editor->fov);
    CoEditorSetEditMode(editor, c.mode);
    Drag({{50, 50, 1}, {55, 50, 1}, {55, 50, 0}});
    CoEditorHandlePointerPress(editor);
    CoEditorSetCurrentFrame(editor, frame++);
    CoEditorCameraSetAttribute(editor, CoEditorCameraFov, 40, 1);
    // This makes sure there is something to undo; without the extra key the check after the undo
    // would pass for any press.
    ASSERT_EQ(KeyCount(editor->fov), atPress + 1);
    // Say the channel has n keys at the backup: it has n + 1 at the press and n + 2 now. Undoing
    // gives n + 1 if the press took a copy and n if the backup above is still the last one.
    CeUndoChannel(Curves());
    EXPECT_EQ(KeyCount(editor->fov), atPress);
  }
}

TEST_F(PartDragTest, TranslateMovesTheNodesPositionAndEndsWithAFinalRedraw) {
  float* q = doubleOf(p_)->position;
  q[0] = 1, q[1] = 2, q[2] = 3;
  // Auto-key has to be off before the drag, since the drag hands the setting on with each position
  // it sets.
  CoEditorSetAutoKey(editor, 0);
  CoEditorSetEditMode(editor, CoEditorModeTranslate);
  Drag({{50, 50, 1}, {54, 58, 1}, {54, 58, 0}});
  CoEditorTranslate(editor);
  ChCameraStruct* camera = CoEditorGetCurrentCamera(editor);
  const MathVector a = World(camera, 50, 50), b = World(camera, 54, 58);
  // The position of p is given in the frame of g, so the world motion is halved here too and added
  // to the value from before the press.
  EXPECT_NEAR(q[0], 1 + (b.x - a.x) / 2, 1e-3);
  EXPECT_NEAR(q[1], 2 + (b.y - a.y) / 2, 1e-3);
  EXPECT_NEAR(q[2], 3, 1e-3);
  EXPECT_EQ(doubleOf(p_)->setKey, 0) << "auto-key off";
  EXPECT_EQ(redraws, (Redraws{{1, 1}, {1, 1}, {0, 1}}));
  EXPECT_EQ(doubleOf(p_)->partPosition[0], 5) << "the part is left alone";
}

// A replayed press-drag-release from (50, 50) to (70, 50) with "idle" lines between its
// changes, as a user's session is written: each drag loop of the editor lets the script go on
// while it waits for the pointer, so it sees the moves and the release and returns. Each case
// runs in a process of its own, since the script is read once, when input is first needed.
TEST_F(PartDragTest, ReplayedDragsSeeTheMovesAndTheRelease) {
  // In this style gtest starts the test binary again for each death test, so every case begins
  // with a process that has not read any input yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Values are compared as text from another process, so they are rounded to whole tenths first:
  // 15.0 becomes 150 and small float errors disappear.
  auto tenths = [](float v) { return std::to_string(std::lround(v * 10)); };
  const struct {
    const char* name;
    std::function<std::string()> drag;  // runs the press; what it made
    const char* want;
  } cases[] = {
      // 20 world units in the doubled frame of g.
      {"a part", [&] { CoEditorMove(editor); return "part x " + tenths(doubleOf(p_)->partPosition[0]); },
       "part x 150"},
      {"a pan of the view",
       [&] {
         // Panning moves the camera against the pointer, which makes the scene follow it: 20 units
         // to the right leave the interest point at -20.0.
         CoEditorPanCamera(editor);
         return "interest x " + tenths(CoEditorGetCurrentCamera(editor)->interest.x);
       },
       "interest x -200"},
      {"a value in the curve editor",
       [&] {
         // Only the difference is reported, so the expected text does not depend on the value the
         // channel starts with.
         const float before = ChGetCurrentValue(editor->fov);
         CeSetCurrentChannel(Curves(), editor->fov);
         CeCallValueUpdateCallback(Curves());
         return "fov up " + tenths(ChGetCurrentValue(editor->fov) - before);
       },
       "fov up 200"},
      {"a press that cannot break a key",
       [&] {
         // Nothing changes here that could be printed. What counts is that the call returns, which
         // it does only after it has seen the release.
         CoEditorBreak(editor);
         return std::string("released");
       },
       "released"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The child writes and closes the script before naming it in the environment, so the whole of
    // it can be read. Exit code 4 means the first event was not the press, and "button 0" in the
    // output shows that the release was taken in before the handler returned.
    EXPECT_EXIT(
        {
          const std::string path = std::string(ZELKO_TEST_TMP) + "/drag.events";
          std::ofstream script(path);
          script << "move 50 50\npress LEFTMOUSE\nidle\nmove 60 51\nidle\nmove 70 50\nidle\n"
                 << "release LEFTMOUSE\nidle\n";
          script.close();
          setenv("ZELKO_EVENTS", path.c_str(), 1);
          CeSetPointerFunction(Curves(), ReplayPointer<1>);
          qdevice(LEFTMOUSE);
          short v = 0;
          if (qread(&v) != LEFTMOUSE || v != 1) std::exit(4);
          const std::string made = c.drag();
          std::fprintf(stderr, "[%s, button %d]\n", made.c_str(), int(getbutton(LEFTMOUSE)));
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), "\\[" + std::string(c.want) + ", button 0\\]");
  }
}

// Node p under g, which is turned 90 degrees about Z, both with angles.
class TrackballTest : public ManipTest {
 protected:
  void SetUp() override {
    ManipTest::SetUp();
    g_ = add("g");
    p_ = add("p", g_);
    doubleOf(g_)->rotation[2] = 90;
    // The matrix only translates, so the turn of the parent that the set-up finds can come only
    // from the angles.
    Translation(doubleOf(g_)->matrix, 5, 6, 7);
    Box(p_, 0, 0, 99, 99);
    CoSelectionAddNodePaths(p_, 0);
    CoEditorSetEditMode(editor, CoEditorModeRotate);
    // The set-up memory is shared by all editors: start from a set-up of another frame.
    CoEditorSetCurrentFrame(editor, -7);
    CoEditorTrackballSetup(editor);
    // Frame 3 differs from the frame of the set-up just made, so the first set-up in a test has to
    // take a new reference.
    CoEditorSetCurrentFrame(editor, 3);
  }
  void angles(float x, float y, float z) {
    float* r = doubleOf(p_)->rotation;
    r[0] = x, r[1] = y, r[2] = z;
  }
  CoNode *g_, *p_;
};

TEST_F(TrackballTest, SetUpCentresOnTheNodeAndKeepsTheReferenceWhileNodeAndFrameStay) {
  ChTrackballStruct* tb = editor->trackball;
  angles(10, 20, 30);
  ASSERT_EQ(CoEditorTrackballSetup(editor), 1);
  EXPECT_EQ(tb->radius, 200.0f);
  EXPECT_EQ(tb->centre[0], 5);
  EXPECT_EQ(tb->centre[1], 6);
  EXPECT_EQ(tb->centre[2], 7);
  EXPECT_EQ(tb->rotation[2], 30);
  EXPECT_EQ(tb->prevRotation[0], 10);
  // For a turn of 90 degrees this element is the sine, 1 or -1 depending on the sense of rotation,
  // which the test leaves open.
  EXPECT_NEAR(std::fabs(tb->fatherRotation[0][1]), 1, 1e-6) << "the parent's turn about Z";

  // rotation follows the node at every set-up, while prevRotation changes only with the node or
  // the frame: it stays 10 here and becomes 40 at frame 4.
  angles(40, 0, 0);
  CoEditorTrackballSetup(editor);
  EXPECT_EQ(tb->rotation[0], 40);
  EXPECT_EQ(tb->prevRotation[0], 10) << "same node, same frame: the first reference stays";
  CoEditorSetCurrentFrame(editor, 4);
  CoEditorTrackballSetup(editor);
  EXPECT_EQ(tb->prevRotation[0], 40) << "another frame takes the angles as reference";

  angles(50, 0, 0);
  CoSelectionAddNodePaths(g_, 0);
  CoEditorTrackballSetup(editor);
  EXPECT_EQ(tb->prevRotation[2], 90) << "another node too";

  // Without this function the node has no angles to start from, so the set-up has to report 0 even
  // though a node is current.
  p_->node3D->getRotation = nullptr;
  CoSelectionAddNodePaths(p_, 0);
  EXPECT_EQ(CoEditorTrackballSetup(editor), 0) << "a node without angles";
  CoSelectionDeselectAll(Database());
  EXPECT_EQ(CoEditorTrackballSetup(editor), 0) << "no current node";
}

TEST_F(TrackballTest, RotatingTurnsTheCurrentNodeThroughTheTrackballAndKeysIt) {
  EXPECT_EQ(editor->trackball->expose, CoEditorTrackballExpose) << "installed by the editor";
  Drag({{50, 50, 1}, {60, 50, 1}, {70, 52, 1}, {70, 52, 0}});
  CoEditorRotate(editor);
  const Double* d = doubleOf(p_);
  // If nothing had been set, node and trackball could both still hold zeros and the comparisons
  // below would pass without any rotation.
  ASSERT_GT(d->sets, 0);
  const ChTrackballStruct* tb = editor->trackball;
  EXPECT_EQ(d->rotation[0], tb->rotation[0]);
  EXPECT_EQ(d->rotation[1], tb->rotation[1]);
  EXPECT_EQ(d->rotation[2], tb->rotation[2]);
  EXPECT_GT(std::fabs(d->rotation[0]) + std::fabs(d->rotation[1]) + std::fabs(d->rotation[2]),
            1.0f);
  EXPECT_EQ(d->setKey, 1);
  EXPECT_EQ(d->setFrame, 3);
  EXPECT_FALSE(redraws.empty());
  // Unlike moving a part, rotating ends without a {0, 1} redraw.
  for (const auto& r : redraws) EXPECT_EQ(r, std::make_pair(1, 1));

  // Without angles the press turns nothing.
  const int32_t sets = d->sets;
  p_->node3D->getRotation = nullptr;
  redraws.clear();
  Drag({{50, 50, 1}, {60, 50, 1}, {60, 50, 0}});
  CoEditorRotate(editor);
  EXPECT_EQ(d->sets, sets);
  EXPECT_EQ(redraws, (Redraws{{1, 1}}));
}

TEST_F(TrackballTest, TheTrackballIsDrawnOnlyInRotateModeOutsideTheSchematic) {
  struct Case {
    const char* what;
    int32_t view, mode;
    bool selected;
    int32_t circles;
  };
  const Case cases[] = {
      {"rotate mode", CoEditorViewFront, CoEditorModeRotate, true, 3},
      {"another mode", CoEditorViewFront, CoEditorModeMove, true, 0},
      {"the schematic", CoEditorViewSchematic, CoEditorModeRotate, true, 0},
      {"no selection", CoEditorViewFront, CoEditorModeRotate, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CoEditorSetCamera(editor, c.view);
    CoEditorSetEditMode(editor, c.mode);
    if (c.selected) {
      CoSelectionAddNodePaths(p_, 0);
    } else {
      CoSelectionDeselectAll(Database());
    }
    // The log covers the draw call alone, so colours set while the view or the selection changes
    // are not counted.
    startLog();
    CoEditorTrackballDraw(editor);
    irisgl::setCallLog(nullptr);
    EXPECT_EQ(logged("cpack"), c.circles) << "one colour a ring";
  }
}

}  // namespace
