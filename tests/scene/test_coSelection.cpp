#include <gtest/gtest.h>

#include <string>

#include "scene_fixture.h"

namespace {

class CoSelectionTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    a = Make("a");
    b = Make("b");
    c = Make("c");
  }
  // The last node of every path, in order, with a star on the current one.
  std::string Selection() const {
    std::string s;
    for (int32_t i = 0; i < CoSelectionGetNum(db); ++i) {
      const CoSelectionPath* p = CoSelectionGetPath(db, i);
      const CoNode* last = CoSelectionGetLastNodeFromPath(p);
      s += std::string(s.empty() ? "" : " ") + (last ? CoNodeGetName(last) : "()") +
           (p == CoSelectionGetCurrentPath(db) ? "*" : "");
    }
    return s;
  }
  static std::string Indices(const CoSelectionPath* p) {
    std::string s;
    for (int32_t i = 0; i < CoIntListGetSize(p->indices); ++i) s += std::to_string(CoIntListGet(p->indices, i));
    return s;
  }
  CoNode *a, *b, *c;
};

TEST_F(CoSelectionTest, PathsFollowFirstParents) {
  CoNodeAddChild(a, b);
  CoNodeAddChild(c, b);
  CoNodeAddChild(b, Make("d"));
  CoSelectionPath* p = CoSelectionMakePath(CoNodeGetChild(b, 0));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(CoSelectionGetPathSize(p), 3);
  EXPECT_EQ(CoSelectionGetNodeFromPath(p, 0), a);
  EXPECT_EQ(CoSelectionGetNodeFromPath(p, 1), b);
  EXPECT_STREQ(CoNodeGetName(CoSelectionGetLastNodeFromPath(p)), "d");
  EXPECT_EQ(CoSelectionGetNodeFromPath(p, 3), nullptr);
  EXPECT_EQ(Indices(p), "000");
  EXPECT_EQ(CoSelectionIsPathValid(db, p), 1);
  // The same route built by hand compares equal; through c it does not.
  CoSelectionPath* q = CoSelectionAllocatePath();
  CoSelectionAddEdgeToPath(q, b, CoNodeGetChild(b, 0), 1);
  CoSelectionAddEdgeToPath(q, a, b, 0);
  CoSelectionAddEdgeToPath(q, c, a, 0);  // a is no child of c: nothing happens
  CoSelectionAddEdgeToPath(q, root, a, 0);
  EXPECT_EQ(CoSelectionComparePaths(p, q), 1);
  CoSelectionPath* r = CoSelectionAllocatePath();
  CoSelectionAddEdgeToPath(r, root, c, 1);
  CoSelectionAddEdgeToPath(r, c, b, 1);
  EXPECT_EQ(Indices(r), "10");
  EXPECT_EQ(CoSelectionComparePaths(p, r), 0);
  EXPECT_EQ(CoSelectionComparePaths(p, nullptr), 0);
  CoSelectionPath* rootPath = CoSelectionMakePath(root);
  EXPECT_EQ(CoSelectionGetPathSize(rootPath), 0);
  EXPECT_EQ(CoSelectionGetLastNodeFromPath(rootPath), nullptr);
  EXPECT_EQ(CoSelectionIsPathValid(db, rootPath), 1);
  EXPECT_EQ(CoSelectionMakePath(nullptr), nullptr);
  for (CoSelectionPath** h : {&p, &q, &r, &rootPath}) {
    CoSelectionDisposePath(h);
    EXPECT_EQ(*h, nullptr);
  }
  CoSelectionDisposePath(&p);
}

TEST_F(CoSelectionTest, TheModeDecidesBetweenReplaceAndToggle) {
  // Start with a selected, then pick a again and pick b, each with the extend flag given.
  struct Case {
    int32_t mode, extend;
    const char* again;  // after picking a again
    const char* other;  // after then picking b
  } cases[] = {
      {0, 0, "a*", "b*"},   {0, 1, "", "b*"},  {1, 0, "a*", "b*"}, {1, 1, "a*", "b*"},
      {2, 0, "", "b*"},     {2, 1, "a*", "b*"}, {3, 0, "", "b*"},   {3, 1, "", "b*"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << k.mode << " extend " << k.extend);
    CoSelectionDeselectAll(db);
    CoSelectionSetMode(db, 1);
    CoSelectionAddNodePaths(a, 0);
    CoSelectionSetMode(db, k.mode);
    CoSelectionAddNodePaths(a, k.extend);
    EXPECT_EQ(Selection(), k.again);
    CoSelectionAddNodePaths(b, k.extend);
    const bool toggles = (k.mode == 0 && k.extend) || (k.mode == 2 && !k.extend) || k.mode == 3;
    EXPECT_EQ(Selection(), toggles && std::string(k.again) == "a*" ? "a b*" : k.other);
  }
  // Extending in mode 0 adds a second path; flags follow the ends and the current one.
  CoSelectionSetMode(db, 0);
  CoSelectionAddNodePaths(a, 0);
  CoSelectionAddNodePaths(c, 1);
  EXPECT_EQ(Selection(), "a c*");
  EXPECT_EQ(Flagged(SELECTED), "a c");
  EXPECT_EQ(Flagged(CURRENT), "c");
  // Toggling the current path off leaves no current path although a is still selected.
  CoSelectionAddNodePaths(c, 1);
  EXPECT_EQ(Selection(), "a");
  EXPECT_EQ(CoSelectionGetCurrentNode(db), nullptr);
  EXPECT_EQ(Flagged(CURRENT), "");
  EXPECT_EQ(Flagged(SELECTED), "a");
}

TEST_F(CoSelectionTest, AnEmptyPathClearsTheSelectionExceptInMode2) {
  for (int32_t mode : {0, 1, 2, 3}) {
    SCOPED_TRACE(mode);
    CoSelectionSetMode(db, 0);
    CoSelectionAddNodePaths(a, 0);
    CoSelectionSetMode(db, mode);
    CoSelectionPath* empty = CoSelectionAllocatePath();
    CoSelectionAddPath(db, empty, 0);
    EXPECT_EQ(Selection(), mode == 2 ? "a*" : "");
    EXPECT_EQ(Flagged(SELECTED), mode == 2 ? "a" : "");
    CoSelectionDisposePath(&empty);  // not taken over
    CoSelectionAddNodePaths(root, 0);  // the root's own path is empty too
    EXPECT_EQ(Selection(), mode == 2 ? "a*" : "");
    CoSelectionAddPath(db, nullptr, 0);
    CoSelectionDeselectAll(db);
  }
}

TEST_F(CoSelectionTest, PreviousAndNextWalkTheDatabaseOrderPastTheRoot) {
  struct Case {
    CoNode* current;  // null: nothing selected
    void (*step)(CoDatabase*);
    const char* selected;
  } cases[] = {
      {c, CoSelectionNext, "a*"},     {a, CoSelectionPrevious, "c*"}, {a, CoSelectionNext, "b*"},
      {c, CoSelectionPrevious, "b*"}, {nullptr, CoSelectionNext, "a*"}, {nullptr, CoSelectionPrevious, "c*"},
  };
  for (const Case& k : cases) {
    CoSelectionDeselectAll(db);
    if (k.current) CoSelectionAddNodePaths(k.current, 0);
    k.step(db);
    EXPECT_EQ(Selection(), k.selected);
  }
  CoDatabase* lone = CoDatabaseAllocate();
  CoSelectionNext(lone);
  CoSelectionPrevious(lone);
  EXPECT_EQ(CoSelectionGetNum(lone), 0);
  CoDatabaseDispose(&lone);
}

TEST_F(CoSelectionTest, PushMovesTheNodeOrTheNearestAncestorThatCan) {
  // root: a b c; b: x y. x is first among b's children, so pushing x moves b.
  CoNode* x = Make("x");
  CoNode* y = Make("y");
  CoNodeAddChild(b, x);
  CoNodeAddChild(b, y);
  CoSelectionSetMode(db, 0);
  CoSelectionAddNodePaths(x, 0);
  CoSelectionAddNodePaths(a, 1);  // another path, to a sibling that moves
  CoSelectionSetCurrentNode(db, x);
  CoSelectionPath* path = CoSelectionGetCurrentPath(db);
  EXPECT_EQ(Indices(path), "10");
  CoSelectionPush(db);
  EXPECT_EQ(Children(root), "b a c");
  EXPECT_EQ(Indices(path), "00");
  EXPECT_EQ(Indices(CoSelectionGetPath(db, 1)), "1");  // a's path follows a
  CoSelectionPush(db);  // nothing can move further up
  EXPECT_EQ(Children(root), "b a c");
  CoSelectionPop(db);   // x moves after y
  EXPECT_EQ(Children(b), "y x");
  EXPECT_EQ(Indices(path), "01");
  CoSelectionPop(db);   // x is last: b moves
  EXPECT_EQ(Children(root), "a b c");
  EXPECT_EQ(Indices(path), "11");
  // Every path still follows the links, so nothing was dropped.
  CoSelectionValidate(db);
  EXPECT_EQ(Selection(), "x* a");
  EXPECT_EQ(Indices(CoSelectionGetPath(db, 1)), "0");
  CoSelectionDeselectAll(db);
  CoSelectionPush(db);
  EXPECT_EQ(Children(root), "a b c");
}

TEST_F(CoSelectionTest, ValidationDropsPathsThroughRemovedLinks) {
  CoNode* x = Make("x");
  CoNodeAddChild(a, x);
  CoNodeAddChild(b, x);
  CoSelectionSetMode(db, 3);
  CoSelectionAddNodePaths(x, 0);  // through a
  CoSelectionPath* viaB = CoSelectionAllocatePath();
  CoSelectionAddEdgeToPath(viaB, b, x, 1);
  CoSelectionAddEdgeToPath(viaB, root, b, 0);
  CoSelectionAddPath(db, viaB, 0);
  EXPECT_EQ(Selection(), "x x*");
  // Unlinking x from a drops the path through a; x stays selected through b.
  CoNodeRemoveChild(a, 0);
  EXPECT_EQ(Selection(), "x*");
  EXPECT_EQ(Flagged(SELECTED | CURRENT), "x");
  CoNodeRemoveChild(b, 0);
  EXPECT_EQ(Selection(), "");
  EXPECT_EQ(Flagged(SELECTED | CURRENT), "");
  // Disposing a selected node drops its path before the node goes.
  CoSelectionAddNodePaths(c, 0);
  CoNodeDispose(&c);
  EXPECT_EQ(CoSelectionGetNum(db), 0);
}

TEST_F(CoSelectionTest, SelectAllAndTheCurrentNode) {
  CoSelectionSelectAll(db);
  EXPECT_EQ(Selection(), "() a b c*");
  EXPECT_EQ(CoSelectionGetCurrentNode(db), c);
  // Making a current moves CURRENT with it.
  CoSelectionSetCurrentNode(db, a);
  EXPECT_EQ(Selection(), "() a* b c");
  EXPECT_EQ(Flagged(CURRENT), "a");
  CoSelectionSetCurrentNode(db, Make("unselected"));
  EXPECT_EQ(CoSelectionGetCurrentNode(db), a);
  CoSelectionRemovePath(db, 1);
  EXPECT_EQ(CoSelectionGetCurrentNode(db), nullptr);
  EXPECT_EQ(Flagged(SELECTED | CURRENT), "b c");
  EXPECT_EQ(CoSelectionFindPath(db, CoSelectionGetPath(db, 2)), 2);
  CoSelectionRemovePath(db, 9);
  // A path the selection holds already is not taken again.
  CoSelectionAddPath(db, CoSelectionGetPath(db, 2), 0);
  CoSelectionAppendPath(db, CoSelectionGetPath(db, 2));
  EXPECT_EQ(Selection(), "() b c");
  EXPECT_EQ(CoSelectionGetPath(db, 3), nullptr);

  CoDatabase* lone = CoDatabaseAllocate();
  CoSelectionSelectAll(lone);
  EXPECT_EQ(CoSelectionGetNum(lone), 1);
  EXPECT_EQ(CoSelectionGetPathSize(CoSelectionGetPath(lone, 0)), 0);
  EXPECT_EQ(CoSelectionGetCurrentNode(lone), nullptr);
  CoDatabaseDispose(&lone);
}

TEST(CoSelection, NullArguments) {
  CoSelectionSetMode(nullptr, 1);
  CoSelectionAddPath(nullptr, nullptr, 0);
  CoSelectionAddNodePaths(nullptr, 0);
  CoSelectionSelectAll(nullptr);
  CoSelectionDeselectAll(nullptr);
  CoSelectionPrevious(nullptr);
  CoSelectionNext(nullptr);
  CoSelectionPush(nullptr);
  CoSelectionPop(nullptr);
  CoSelectionValidate(nullptr);
  CoSelectionRemovePath(nullptr, 0);
  CoSelectionAppendPath(nullptr, nullptr);
  CoSelectionSetCurrentNode(nullptr, nullptr);
  EXPECT_EQ(CoSelectionGetNum(nullptr), 0);
  EXPECT_EQ(CoSelectionGetPath(nullptr, 0), nullptr);
  EXPECT_EQ(CoSelectionGetCurrentNode(nullptr), nullptr);
  EXPECT_EQ(CoSelectionFindPath(nullptr, nullptr), -1);
  EXPECT_EQ(CoSelectionIsPathValid(nullptr, nullptr), 0);
  EXPECT_EQ(CoSelectionGetPathSize(nullptr), 0);
  // A path handed to a database without a selection is freed, not leaked.
  CoSelectionPath* p = CoSelectionAllocatePath();
  CoIntListAdd(p->indices, 0);
  CoPointerListAdd(p->nodes, p);
  CoSelectionAddPath(nullptr, p, 0);
  CoSelection* s = CoSelectionAllocate();
  EXPECT_EQ(s->mode, 0);
  CoSelectionDispose(&s);
  EXPECT_EQ(s, nullptr);
  CoSelectionDispose(&s);
  CoSelectionClear(nullptr);
}

}  // namespace
