// Presses of the editor that delete a picked part, change the tangents of a picked motion-path
// key, and link or cut parent-child links with a rubber line in the schematic.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/coEditorDraw.h"
#include "tests/scene/manip_fixture.h"

namespace {

using manipfix::Double;
using manipfix::doubleOf;
using manipfix::ManipTest;

TEST_F(ManipTest, DeleteRemovesOnlyAPickedPartTheKindLetsGo) {
  struct Case {
    const char* what;
    int32_t part, deletable;
    int32_t deletes, updates;
  };
  // deletes counts the requests made to the node and updates the deletions that worked. In the
  // second row the kind is asked and refuses, which gives 1 and 0; without a part it is not even
  // asked.
  const Case cases[] = {
      {"a part the kind removes", 2, 1, 1, 1},
      {"a part the kind keeps", 2, 0, 1, 0},
      {"the node without a part", -1, 1, 0, 0},
  };
  CoEditorSetEditMode(editor, CoEditorModeDelete);
  CoEditorSetCurrentFrame(editor, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CoNode* node = add("node");
    Box(node, 40, 40, 60, 60);
    Double* d = doubleOf(node);
    d->part = {c.part, 1, 3, {-1, -1}};
    d->deletable = c.deletable;
    redraws.clear();
    Drag({{50, 50, 1}, {50, 50, 0}});
    CoEditorDelete(editor);
    EXPECT_EQ(d->deletes, c.deletes);
    EXPECT_EQ(d->updates, c.updates) << "the node's channels follow a deletion";
    EXPECT_EQ(redraws, (Redraws{{1, 1}}));
    EXPECT_EQ(CoSelectionGetNum(Database()), 0) << "the pick selects nothing";
    // The three rows give false, true and false: the first part is gone, the second was kept and
    // stays picked, and the third row never had one.
    CoPickRecord left;
    EXPECT_EQ(CoNodeGetLastPickedPart(node, &left) != 0, c.part >= 0 && !c.deletable)
        << "a deleted part is no longer the picked one";
    // The nodes of earlier cases stay in the scene, so the box is moved out of the window.
    // Otherwise the next press could hit this node again, and the last press below would not land
    // on nothing.
    Box(node, -1, -1, -1, -1);
  }
  redraws.clear();
  Drag({{50, 50, 1}, {50, 50, 0}});
  CoEditorDelete(editor);
  EXPECT_TRUE(redraws.empty()) << "a press on nothing";
}

// Node n whose motion path has three keys; the pick names key 1.
class TangentTest : public ManipTest {
 protected:
  void SetUp() override {
    ManipTest::SetUp();
    path_ = ChPathAllocate("path", 3, nullptr, &editor->autoKey);
    ASSERT_NE(path_, nullptr);
    // The keys lie at times 0, 1 and 2 with x at 0, 10 and 20, so key 1 has a neighbour on either
    // side that must stay as it is.
    for (int i = 0; i < 3; ++i) {
      const float p[3] = {float(10 * i), 0, 0};
      ChPathAddKey(path_, float(i), p);
    }
    n_ = add("n");
    Box(n_, 40, 40, 60, 60);
    Double* d = doubleOf(n_);
    d->part = {1, 1, 1, {-1, -1}};
    // The double only borrows the path. The fixture owns it and disposes of it in TearDown.
    d->path = path_;
    d->keyIndex = 1;
    // The key is looked up after the last one has been added, so no later insertion can shift
    // index 1.
    key_ = ChPathGetKeyByIndex(path_, 1);
  }
  void TearDown() override {
    // The path was given the address of the editor's autoKey, so it goes before the base class
    // takes down its own set-up.
    ChPathDispose(&path_);
    ManipTest::TearDown();
  }
  void press(void (*handler)(CoEditor*)) {
    redraws.clear();
    Drag({{50, 50, 1}, {50, 50, 0}});
    handler(editor);
  }
  ChPathStruct* path_ = nullptr;
  ChPathKeyStruct* key_ = nullptr;
  CoNode* n_ = nullptr;
};

TEST_F(TangentTest, BreakTogglesTheKeysTangentsAndAutoMakesThemAutomatic) {
  // The first press can only show a break if the tangents start out joined.
  ASSERT_NE(key_->continuity, 0);
  press(CoEditorBreak);
  EXPECT_EQ(key_->continuity, 0) << "joined tangents break";
  EXPECT_EQ(doubleOf(n_)->updates, 1);
  EXPECT_EQ(redraws, (Redraws{{1, 1}})) << "one redraw, then the wait for the release";
  press(CoEditorBreak);
  EXPECT_NE(key_->continuity, 0) << "broken ones join";
  EXPECT_NE(ChPathGetKeyByIndex(path_, 0)->continuity, 0) << "only the picked key";
  EXPECT_NE(ChPathGetKeyByIndex(path_, 2)->continuity, 0);

  // Recomputing the curve clears dirty, which the two breaks may have set, so a 1 after the next
  // press comes from CoEditorAuto itself.
  ChPathUpdateCurve(path_);
  key_->automatic = 0;
  ASSERT_EQ(path_->dirty, 0);
  press(CoEditorAuto);
  EXPECT_EQ(key_->automatic, 1);
  EXPECT_EQ(path_->dirty, 1) << "the path is recomputed before it is next used";
  // The count runs on over the whole test: two breaks and one press for automatic tangents.
  EXPECT_EQ(doubleOf(n_)->updates, 3);
}

TEST_F(TangentTest, APartWithoutAKeyChangesNothing) {
  struct Case {
    const char* what;
    int32_t part, keyIndex;
    bool withPath;
  };
  // Index 7 lies beyond the three keys of the path. Each row fails at a different point: finding
  // the key, finding the path, finding the part.
  const Case cases[] = {
      {"no key at the index", 1, 7, true},
      {"no motion path", 1, 1, false},
      {"no picked part", -1, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Double* d = doubleOf(n_);
    d->part.part = c.part;
    d->keyIndex = c.keyIndex;
    d->path = c.withPath ? path_ : nullptr;
    press(CoEditorBreak);
    EXPECT_NE(key_->continuity, 0);
    EXPECT_EQ(d->updates, 0);
    // A press to delete redraws even when the node has no picked part; these presses do not.
    EXPECT_TRUE(redraws.empty());
  }
}

// In the schematic: root ─┬─ x ── y
//                         ├─ z
//                         └─ w
// with their discs side by side along the bottom of the window, 20 pixels apart.
class RelinkTest : public ManipTest {
 protected:
  void SetUp() override {
    ManipTest::SetUp();
    CoEditorSetCamera(editor, CoEditorViewSchematic);
    x_ = add("x");
    y_ = add("y", x_);
    z_ = add("z");
    w_ = add("w");
    Place(x_, 5, 5);
    Place(y_, 25, 5);
    Place(z_, 45, 5);
    Place(w_, 65, 5);
    // The record and the answer are static because the callback is a plain function, so they
    // outlive a test and are reset for each one.
    asked_.clear();
    allow_ = 1;
    CoEditorSetHierarchyCallback(editor, Ask);
  }
  // The nodes' parents, as "child<parent" pairs in database order.
  std::string links() const {
    std::string out;
    for (CoNode* n : {x_, y_, z_, w_}) {
      for (int32_t i = 0; i < CoNodeGetNumParents(n); ++i) {
        const CoNode* p = CoNodeGetParent(n, i);
        if (!out.empty()) out += " ";
        out += std::string(CoNodeGetName(n)) + "<" + CoNodeGetName(p);
      }
    }
    return out;
  }
  // A drag along the row of discs, or across it at another height.
  void drag(void (*handler)(CoEditor*), int16_t fromX, int16_t toX, int16_t fromY = 5,
            int16_t toY = 5) {
    redraws.clear();
    // The drag is a press, a sample halfway, the end with the button still down, and the release
    // at the same place. From 45 to 65 the halfway sample is at 55.
    Drag({{fromX, fromY, 1},
          {int16_t((fromX + toX) / 2), int16_t((fromY + toY) / 2), 1},
          {toX, toY, 1},
          {toX, toY, 0}});
    handler(editor);
  }
  // The callback notes every question before it answers, so a refused link or cut appears in the
  // record too.
  static int32_t Ask(CoEditor*, CoNode* parent, CoNode* child, int32_t cut) {
    asked_ += std::string(CoNodeGetName(parent)) + ">" + CoNodeGetName(child) +
              (cut ? " cut" : " link") + ";";
    return allow_;
  }
  static inline std::string asked_;
  static inline int32_t allow_ = 1;
  CoNode *x_, *y_, *z_, *w_;
};

TEST_F(RelinkTest, DraggingFromNodeToNodeLinksOrCutsAsTheModeSays) {
  struct Case {
    const char* what;
    void (*handler)(CoEditor*);
    int16_t from, to;
    int32_t allow;
    const char* asked;
    const char* links;
    int32_t bells;
  };
  // Pixel 45 is the centre of z and 65 that of w, so the first two rows make the same stroke and
  // differ only in which end becomes the parent. The stroke from 44 to 46 stays on the disc of z.
  const Case cases[] = {
      {"child: the node released on becomes the parent", CoEditorChild, 45, 65, 1,
       "w>z link;", "x<scene y<x z<w w<scene", 0},
      {"parent: the node pressed on becomes the parent", CoEditorParent, 45, 65, 1,
       "z>w link;", "x<scene y<x z<scene w<z", 0},
      {"a node under its own descendant rings", CoEditorParent, 25, 5, 1, "y>x link;",
       "x<scene y<x z<scene w<scene", 1},
      {"an existing link rings", CoEditorParent, 5, 25, 1, "x>y link;",
       "x<scene y<x z<scene w<scene", 1},
      {"the owner refuses", CoEditorParent, 45, 65, 0, "z>w link;",
       "x<scene y<x z<scene w<scene", 0},
      {"cut removes the link", CoEditorCut, 5, 25, 1, "x>y cut;", "x<scene y<scene z<scene w<scene",
       0},
      {"cut of nodes not linked", CoEditorCut, 45, 65, 1, "z>w cut;",
       "x<scene y<x z<scene w<scene", 0},
      {"released on the same node", CoEditorParent, 44, 46, 1, "", "x<scene y<x z<scene w<scene",
       0},
      {"released on nothing", CoEditorParent, 45, 90, 1, "", "x<scene y<x z<scene w<scene", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Back to the graph of the fixture.
    CoNodeRemoveAllChildren(z_);
    CoNodeRemoveAllChildren(w_);
    // Only the row that cuts x from y makes this necessary. Adding y to x also takes it off the
    // scene again, since the rows after it expect y<x and no second parent.
    if (CoNodeFindChild(x_, y_) < 0) {
      ASSERT_EQ(CoNodeAddChild(x_, y_), 1);
    }
    asked_.clear();
    allow_ = c.allow;
    startLog();
    drag(c.handler, c.from, c.to);
    irisgl::setCallLog(nullptr);
    EXPECT_EQ(asked_, c.asked);
    EXPECT_EQ(links(), c.links);
    // The bell stands for a link the graph cannot take, a cycle or a duplicate. A refusal by the
    // callback stays silent, and so does a cut that finds no link.
    EXPECT_EQ(logged("ringbell"), c.bells);
    EXPECT_EQ(redraws.front(), std::make_pair(1, 1)) << "the press on a node redraws first";
    EXPECT_EQ(redraws.back(), std::make_pair(1, 1)) << "and ends with a redraw";
  }
}

TEST_F(RelinkTest, TheRubberLineRunsFromThePressToThePointerOverEachRedraw) {
  startLog();
  drag(CoEditorParent, 45, 65);
  irisgl::setCallLog(nullptr);
  // The press (whose redraw lets the pointer move on), the rubber line at the start and at
  // the one pointer change left, the end.
  EXPECT_EQ(redraws, (Redraws{{1, 1}, {1, 0}, {1, 0}, {1, 1}}));
  // Each {1, 0} redraw leaves the buffers unswapped, so that the line can go over the fresh
  // picture before the editor swaps them itself: two lines, two swaps.
  EXPECT_EQ(logged("bgnline"), 2);
  EXPECT_EQ(logged("swapbuffers"), 2);
  std::vector<std::vector<double>> points;
  for (const auto& call : calls_) {
    if (call.name == "v3f") points.push_back(call.args);
    if (call.name == "cpack") {
      EXPECT_EQ(uint32_t(call.args.at(0)), 0xffffffffu);
    }
  }
  // Two lines have two ends each: entries 0 and 2 are the press, 1 and 3 the pointer, first at the
  // halfway pixel 55 and then at 65.
  ASSERT_EQ(points.size(), 4u);
  ChCameraStruct* camera = CoEditorGetCurrentCamera(editor);
  const MathVector start = World(camera, 45, 5), end = World(camera, 65, 5);
  EXPECT_FLOAT_EQ(float(points[0].at(0)), start.x);
  EXPECT_FLOAT_EQ(float(points[1].at(0)), World(camera, 55, 5).x);
  EXPECT_FLOAT_EQ(float(points[2].at(0)), start.x) << "every line starts at the press";
  EXPECT_FLOAT_EQ(float(points[3].at(0)), end.x);
  EXPECT_FLOAT_EQ(float(points[3].at(1)), end.y);
}

TEST_F(RelinkTest, APressOnEmptySpaceCutsTheLinkTheLineCrossesInEveryMode) {
  struct Case {
    const char* what;
    void (*handler)(CoEditor*);
    int16_t x, toY;  // a stroke up from (x, 0)
    int32_t allow;
    const char* asked;
    const char* links;
    Redraws expected;
  };
  // A press on empty space has no {1, 1} redraw of its own, so all three samples with the button
  // down get a line, and the release adds the last entry.
  const Redraws steps = {{1, 0}, {1, 0}, {1, 0}, {1, 1}};
  Redraws cut = steps;
  // A cut that is carried out redraws once more to show the graph without the link. A refused one
  // does not.
  cut.emplace_back(1, 1);
  const char* linked = "x<scene y<x z<scene w<scene";
  const char* unlinked = "x<scene y<scene z<scene w<scene";
  // The link from x to y runs at height 5 between pixels 5 and 25. A stroke at 15 crosses it when
  // it goes up to 10 but not when it ends at 2, and 35 lies between y and z, which are not linked.
  const Case cases[] = {
      {"cut crossing nothing", CoEditorCut, 35, 10, 1, "", linked, steps},
      {"cut stopping short of x-y", CoEditorCut, 15, 2, 1, "", linked, steps},
      {"cut crossing x-y", CoEditorCut, 15, 10, 1, "x>y cut;", unlinked, cut},
      {"parent crossing x-y", CoEditorParent, 15, 10, 1, "x>y cut;", unlinked, cut},
      {"child crossing x-y", CoEditorChild, 15, 10, 1, "x>y cut;", unlinked, cut},
      {"the owner refuses", CoEditorCut, 15, 10, 0, "x>y cut;", linked, steps},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (CoNodeFindChild(x_, y_) < 0) {
      ASSERT_EQ(CoNodeAddChild(x_, y_), 1);
    }
    asked_.clear();
    allow_ = c.allow;
    drag(c.handler, c.x, c.x, 0, c.toY);
    EXPECT_EQ(links(), c.links);
    EXPECT_EQ(asked_, c.asked) << "asked as a cut in every mode";
    EXPECT_EQ(redraws, c.expected);
  }
}

}  // namespace
