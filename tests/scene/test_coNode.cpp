/*
 * Exercises the scene graph's node functions: creating nodes, linking them under several parents,
 * disposing, copying, flag walks, part ownership, names and kind hooks. The tests build a small
 * graph below the scene root and compare children, parents, nodes and flags as strings of names,
 * so a wrong order fails as surely as a wrong member. They lean on one rule: a node from Make
 * hangs under root until it gets another parent, and returns to the end of root's list when it
 * loses its last one. Hooks are captureless lambdas, so what they record goes through
 * function-local statics that the test resets first.
 */
#include <gtest/gtest.h>

#include <string>

#include "channels/channel.h"
#include "scene_fixture.h"

namespace {

using CoNodeTest = SceneTest;

TEST_F(CoNodeTest, ANewNodeStartsEmpty) {
  // The last argument asks for the 3D record: with 1 node3D is set, while the node from Make
  // further down has none.
  CoNode* a = CoNodeAllocate(db, "a", CO_NODE_SURFACE, 1);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Number, 0);
  EXPECT_EQ(CoNodeGetType(a), CO_NODE_SURFACE);
  EXPECT_EQ(a->flags, 0);
  EXPECT_EQ(a->kindRecord, nullptr);
  EXPECT_EQ(CoNodeGetDatabase(a), db);
  EXPECT_EQ(a->isPart, 0);
  EXPECT_EQ(a->partOwner, -1);
  EXPECT_EQ(CoNodeGetAppData(a), nullptr);
  EXPECT_EQ(a->disposeHook, nullptr);
  EXPECT_EQ(a->drawSchematicCallback, nullptr);
  ASSERT_NE(a->node3D, nullptr);
  EXPECT_EQ(CoNodeGetMotionPathMode(a), 1);
  EXPECT_EQ(Make("b")->node3D, nullptr);
  EXPECT_EQ(CoNodeGetType(nullptr), 0);
}

TEST_F(CoNodeTest, LinkingMovesARootOnlyChildAndUnlinkingPutsItBack) {
  CoNode* a = Make("a");
  CoNode* b = Make("b");
  CoNode* c = Make("c");
  ASSERT_EQ(CoNodeAddChild(a, b), 1);
  EXPECT_EQ(Children(root), "a c");
  EXPECT_EQ(Parents(b), "a");
  // Losing its last parent sends b back to root, at the end: it was created before c but now
  // follows it.
  CoNodeRemoveChild(a, 0);
  EXPECT_EQ(Children(root), "a c b");
  EXPECT_EQ(Parents(b), "scene");
  // A node with a real parent gains the root as a second one, and keeps it.
  ASSERT_EQ(CoNodeAddChild(a, b), 1);
  // The order of links matters. b already hangs under a, so root joins as an ordinary second
  // parent, and the later link to c no longer takes it away.
  ASSERT_EQ(CoNodeAddChild(root, b), 1);
  ASSERT_EQ(CoNodeAddChild(c, b), 1);
  EXPECT_EQ(Parents(b), "a scene c");
  CoNodeRemoveChild(a, 0);
  EXPECT_EQ(Parents(b), "scene c");
  CoNodeRemoveChild(a, 5);
  CoNodeRemoveChild(a, -1);
  EXPECT_EQ(CoNodeFindChild(root, b), 2);
  EXPECT_EQ(CoNodeFindChild(root, nullptr), -1);
  EXPECT_EQ(CoNodeFindParent(b, c), 1);
  EXPECT_EQ(CoNodeGetChild(root, -1), nullptr);
  EXPECT_EQ(CoNodeGetParent(b, 2), nullptr);
}

TEST_F(CoNodeTest, RefusedLinksChangeNothing) {
  CoNode* a = Make("a");
  CoNode* b = Make("b");
  CoNode* c = Make("c");
  CoNode* d = Make("d");
  ASSERT_EQ(CoNodeAddChild(a, b), 1);
  ASSERT_EQ(CoNodeAddChild(b, c), 1);
  struct Case {
    const char* what;
    CoNode* parent;
    CoNode* child;
    // The marker can't be -1, because that is itself an index under test.
    int32_t index;  // -2: append with CoNodeAddChild
  } cases[] = {
      {"parent under its child", b, a, -2}, {"under a grandchild", c, a, -2}, {"under itself", a, a, -2},
      {"twice", a, b, -2},                  {"null child", a, nullptr, -2},   {"null parent", nullptr, a, -2},
      {"index -1", d, a, -1},               {"insert a cycle", c, b, 0},
  };
  // All cases run on the same graph, so the checks after each one also show that it left nothing
  // behind for the next.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(k.index == -2 ? CoNodeAddChild(k.parent, k.child) : CoNodeInsertChild(k.parent, k.child, k.index), 0);
    EXPECT_EQ(Children(root), "a d");
    EXPECT_EQ(Children(a), "b");
    EXPECT_EQ(Children(b), "c");
    EXPECT_EQ(Children(d), "");
    EXPECT_EQ(Parents(a), "scene");
  }
  CoNode* e = Make("e");
  // An index past the end appends: a has one child, so 7 puts d after b. Index 0 then puts e in
  // front of both.
  EXPECT_EQ(CoNodeInsertChild(a, d, 7), 1);
  EXPECT_EQ(CoNodeInsertChild(a, e, 0), 1);
  EXPECT_EQ(Children(a), "e b d");
}

TEST_F(CoNodeTest, ReplaceChildKeepsThePlace) {
  CoNode* a = Make("a");
  CoNode* b = Make("b");
  CoNode* c = Make("c");
  CoNode* x = Make("x");
  CoNodeAddChild(a, b);
  CoNodeAddChild(a, c);
  // x takes slot 0 and leaves root, while b loses its last parent and goes to the end of root's
  // list, which turns "a x" into "a b".
  EXPECT_EQ(CoNodeReplaceChild(a, 0, x), 1);
  EXPECT_EQ(Children(a), "x c");
  EXPECT_EQ(Children(root), "a b");  // b had no other parent
  // A refusal leaves the old child where it was: c listed twice, a cycle, bad arguments.
  EXPECT_EQ(CoNodeReplaceChild(a, 0, c), 0);
  EXPECT_EQ(CoNodeReplaceChild(a, 0, root), 0);
  EXPECT_EQ(CoNodeReplaceChild(a, 0, a), 0);
  // a has children at 0 and 1, so 2 is the first index past the end. Replacing refuses it, where
  // CoNodeInsertChild would append.
  EXPECT_EQ(CoNodeReplaceChild(a, 2, b), 0);
  EXPECT_EQ(CoNodeReplaceChild(a, -1, b), 0);
  EXPECT_EQ(CoNodeReplaceChild(a, 0, nullptr), 0);
  EXPECT_EQ(Children(a), "x c");
  EXPECT_EQ(Parents(x), "a");
}

TEST_F(CoNodeTest, DisposingANodeKeepsItsChildren) {
  static std::string order;
  order.clear();
  CoNode* a = Make("a");
  CoNode* b = Make("b");
  CoNode* c = Make("c");
  CoNode* d = Make("d");
  CoNodeAddChild(a, c);
  CoNodeAddChild(b, c);
  CoNodeAddChild(c, d);
  // Both hooks read the node's name, so they have to run while c is still intact, the kind's
  // before the application's.
  c->disposeHook = [](CoNode* n) { order += std::string("kind ") + CoNodeGetName(n) + ";"; };
  CoNodeSetAppData(c, nullptr, nullptr, [](CoNode* n) { order += std::string("app ") + CoNodeGetName(n) + ";"; });
  // Fetched before the disposal, since c can't be asked afterwards. Later the pointer is only
  // compared, not dereferenced.
  ChannelStruct* group = CoNodeGetChannel(c);
  // Disposing sets the pointer it is given to null, so it gets a copy here. c itself keeps its old
  // value and must not be used after the call.
  CoNode* handle = c;
  CoNodeDispose(&handle);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(order, "kind c;app c;");
  EXPECT_EQ(Children(a), "");
  EXPECT_EQ(Children(b), "");
  EXPECT_EQ(Children(root), "a b d");
  EXPECT_EQ(Nodes(), "scene a b d");
  for (ChannelStruct* ch = ChGetChild(CoNodeGetChannel(root)); ch; ch = ChGetBrother(ch)) EXPECT_NE(ch, group);
  // The root refuses.
  CoNode* r = root;
  CoNodeDispose(&r);
  EXPECT_EQ(r, root);
  CoNodeDispose(nullptr);
}

TEST_F(CoNodeTest, DisposeBranch) {
  // a -> b (selected) -> d ; a -> c ; b -> e (selected), e shared with c
  CoNode* a = Make("a");
  CoNode* b = Make("b");
  CoNode* c = Make("c");
  CoNode* d = Make("d");
  CoNode* e = Make("e");
  CoNodeAddChild(a, b);
  CoNodeAddChild(a, c);
  CoNodeAddChild(b, d);
  CoNodeAddChild(b, e);
  CoNodeAddChild(c, e);
  CoNodeFlag(b, SELECTED);
  CoNodeFlag(e, SELECTED);
  CoNode* h = a;
  // The starting node goes although it isn't selected; below it only selected nodes go. e is
  // disposed even though the unselected c still holds it. d reaches root before c because b is
  // disposed before a.
  CoNodeDisposeBranch(&h, 1);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(Nodes(), "scene c d");
  EXPECT_EQ(Children(root), "d c");
  EXPECT_EQ(Children(c), "");

  // A child that an earlier-disposed sibling's branch takes along: children [y, x], x -> y.
  for (int32_t selectedOnly : {0, 1}) {
    CoNode* n = Make("n");
    CoNode* x = Make("x");
    CoNode* y = Make("y");
    CoNodeAddChild(n, y);
    CoNodeAddChild(n, x);
    CoNodeAddChild(x, y);
    // Both are selected so that the two passes must dispose the same nodes. y hangs under n and
    // under x, so disposing x's branch also shortens n's list, and a child count or pointer taken
    // beforehand would be stale.
    CoNodeFlag(x, SELECTED);
    CoNodeFlag(y, SELECTED);
    h = n;
    CoNodeDisposeBranch(&h, selectedOnly);
    EXPECT_EQ(Nodes(), "scene c d");
  }
  // The root's branch empties the scene and keeps the root.
  h = root;
  CoNodeDisposeBranch(&h, 0);
  EXPECT_EQ(Nodes(), "scene");
  EXPECT_EQ(h, root);
}

TEST_F(CoNodeTest, CopyTakesTheNodesOwnState) {
  static int copies;
  copies = 0;
  CoNode* a = CoNodeAllocate(db, "a", CO_NODE_LIGHT, 1);
  CoNode* p = Make("p");
  CoNodeAddChild(p, a);
  a->PosX = 100;
  a->PosY = 50;
  a->flags = HIDDEN | OBJECT | 0x80;
  CoNodeSetMotionPathMode(a, 0);
  // Set on the source so that its absence on the copy means something: draw is carried over,
  // setLayers is not.
  a->node3D->setLayers = [](CoNode*, int32_t, int32_t, const int32_t*) {};
  a->node3D->draw = [](ChCameraStruct*, CoNode*, const MathMatrix, int32_t) {};
  a->frameHook = [](CoNode*, float) {};
  a->drawSchematicCallback = [](CoNode*, int32_t, int32_t) {};
  a->copyHook = [](CoNode* source, CoNode* copy) {
    ++copies;
    EXPECT_STREQ(CoNodeGetName(source), "a");
    copy->kindRecord = copy;  // the kind rebuilds its record on the copy
  };
  int data = 7;
  CoNodeSetAppData(a, &data, nullptr, nullptr);
  CoNode* copy = CoNodeCopy(a);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(CoNodeGetName(copy), "a");
  EXPECT_EQ(CoNodeGetType(copy), CO_NODE_LIGHT);
  // The copy is shifted by 20 in x and by -20 in y, so 100, 50 becomes 120, 30.
  EXPECT_EQ(copy->PosX, 120);
  EXPECT_EQ(copy->PosY, 30);
  EXPECT_EQ(copy->flags, a->flags);
  EXPECT_EQ(Parents(copy), "scene");
  EXPECT_EQ(Children(p), "a");
  EXPECT_EQ(copies, 1);
  EXPECT_EQ(copy->kindRecord, copy);
  EXPECT_EQ(copy->frameHook, a->frameHook);
  EXPECT_EQ(copy->copyHook, a->copyHook);
  EXPECT_EQ(copy->drawSchematicCallback, nullptr);
  EXPECT_EQ(CoNodeGetAppData(copy), nullptr);
  EXPECT_EQ(CoNodeGetMotionPathMode(copy), 0);
  EXPECT_EQ(copy->node3D->draw, a->node3D->draw);
  EXPECT_EQ(copy->node3D->setLayers, nullptr);
  EXPECT_EQ(ChGetFather(CoNodeGetChannel(copy)), CoNodeGetChannel(root));
  // A selected node's copy is on no selection path: it is neither SELECTED nor CURRENT.
  CoSelectionAddNodePaths(a, 0);
  CoNode* second = CoNodeCopy(a);
  EXPECT_EQ(CoNodeCompareFlag(second, SELECTED | CURRENT), 0);
  // The copies are called a as well, so one that had kept the flag would show up as "a a".
  EXPECT_EQ(Flagged(CURRENT), "a");
  EXPECT_EQ(CoNodeCopy(nullptr), nullptr);
}

TEST_F(CoNodeTest, BranchCopyKeepsTheShapeOfTheGraph) {
  // a -> b -> s, a -> c -> s: the shared s is copied once and hangs under both copies.
  CoNode* a = Make("a");
  CoNode* b = Make("b");
  CoNode* c = Make("c");
  CoNode* s = Make("s");
  CoNodeAddChild(a, b);
  CoNodeAddChild(a, c);
  CoNodeAddChild(b, s);
  CoNodeAddChild(c, s);
  CoNode* copy = CoNodeCopyBranch(a, 0);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, a);
  EXPECT_EQ(Children(copy), "b c");
  CoNode* s1 = CoNodeGetChild(CoNodeGetChild(copy, 0), 0);
  CoNode* s2 = CoNodeGetChild(CoNodeGetChild(copy, 1), 0);
  // Only the pointers can prove this: two separate copies of s would carry the same name.
  EXPECT_EQ(s1, s2);
  EXPECT_NE(s1, s);
  // The root, four originals and four copies make 9; copying s twice would give 10.
  EXPECT_EQ(CoDatabaseGetSize(db), 9);
  EXPECT_EQ(Children(root), "a a");
  // No working state may remain: a leftover mark or pair could mislead the next branch copy, which
  // follows below.
  EXPECT_EQ(Flagged(MARKED), "");
  EXPECT_EQ(CoPointerListGetSize(CoCopyPairs), 0);

  // Selected only: an unselected node is neither copied nor linked, wherever it is met.
  CoNodeFlag(a, SELECTED);
  CoNodeFlag(c, SELECTED);
  CoNodeFlag(b, SELECTED);
  // s is the one unselected node and is met twice, through b and through c, so both copies must
  // come out without children.
  CoNode* part = CoNodeCopyBranch(a, 1);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(Children(part), "b c");
  EXPECT_EQ(CoNodeGetNumChildren(CoNodeGetChild(part, 0)), 0);
  EXPECT_EQ(CoNodeGetNumChildren(CoNodeGetChild(part, 1)), 0);
  // Here the selected-only rule covers the starting node too, unlike in CoNodeDisposeBranch.
  EXPECT_EQ(CoNodeCopyBranch(s, 1), nullptr);
}

TEST_F(CoNodeTest, BranchCopyOfTheRootCopiesEachBranchOnce) {
  EXPECT_EQ(CoNodeCopyBranch(root, 0), nullptr);
  CoNode* a = Make("a");
  CoNode* b = Make("b");
  CoNode* c = Make("c");
  CoNodeAddChild(a, c);
  // The copies are appended to the very list being copied, so the walk has to end after the two
  // original branches. It returns the copy of the last one, b, at index 3.
  CoNode* last = CoNodeCopyBranch(root, 0);
  EXPECT_EQ(Children(root), "a b a b");
  EXPECT_EQ(last, CoNodeGetChild(root, 3));
  EXPECT_EQ(Children(CoNodeGetChild(root, 2)), "c");
  EXPECT_EQ(CoDatabaseGetSize(db), 7);
  (void)b;
}

TEST_F(CoNodeTest, FlagWalksStopAtNodesAlreadyInTheWantedState) {
  // a -> b -> c -> d and e -> c; b is a part of a and d of c, c is no part.
  CoNode* a = Make("a");
  CoNode* b = Make("b");
  CoNode* c = Make("c");
  CoNode* d = Make("d");
  CoNode* e = Make("e");
  CoNodeAddChild(a, b);
  CoNodeAddChild(b, c);
  CoNodeAddChild(c, d);
  CoNodeAddChild(e, c);
  CoNodeSetPart(a, b);
  CoNodeSetPart(c, d);
  constexpr int32_t Bit = 0x10000;
  // With c preset, the walk from a sets a and b, meets c and turns back, so d stays clear. With b
  // preset, the upward walk from d misses a, yet still reaches scene through e.
  struct Case {
    const char* what;
    void (*walk)(CoNode*, int32_t);
    CoNode* from;
    CoNode* preset;   // carries the bit beforehand (set walks) or lacks it (clear walks)
    const char* flagged;
  } cases[] = {
      {"children", CoNodeFlagChildren, a, nullptr, "a b c d"},
      {"children, c already set", CoNodeFlagChildren, a, c, "a b c"},
      {"parts", CoNodeFlagParts, a, nullptr, "a b"},
      {"parents", CoNodeFlagParents, d, nullptr, "scene a b c d e"},
      {"parents, b already set", CoNodeFlagParents, d, b, "scene b c d e"},
      {"clear children", CoNodeUnFlagChildren, a, nullptr, "scene e"},
      {"clear children, c already clear", CoNodeUnFlagChildren, a, c, "scene d e"},
      {"clear parts", CoNodeUnFlagParts, a, nullptr, "scene c d e"},
      {"clear parents", CoNodeUnFlagParents, c, nullptr, "d"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The direction is read from the case's text: a row beginning with "clear" starts with the bit
    // on every node, any other with it on none. The text is more than a label, and new rows must
    // keep to this.
    const bool clearing = std::string(k.what).rfind("clear", 0) == 0;
    if (clearing) CoNodeFlagAll(db, Bit); else CoNodeUnFlagAll(db, Bit);
    if (k.preset) {
      if (clearing) CoNodeUnFlag(k.preset, Bit); else CoNodeFlag(k.preset, Bit);
    }
    k.walk(k.from, Bit);
    EXPECT_EQ(Flagged(Bit), k.flagged);
  }
  CoNodeUnFlagAll(db, Bit);
  CoNodeFlag(d, Bit | CURRENT);
  // The result is the overlap of flags and mask, not 0 or 1: d holds Bit and CURRENT, the mask
  // asks for Bit and SELECTED, and Bit remains.
  EXPECT_EQ(CoNodeCompareFlag(d, Bit | SELECTED), Bit);
  EXPECT_EQ(CoNodeCompareFlagChildren(a, Bit), 1);
  EXPECT_EQ(CoNodeCompareFlagChildren(a, SELECTED), 0);
  EXPECT_EQ(CoNodeCompareFlagParents(e, Bit), 0);
  // The starting node counts as well: CURRENT is set on d alone.
  EXPECT_EQ(CoNodeCompareFlagParents(d, CURRENT), 1);
  CoNodeFlag(root, Bit);
  EXPECT_EQ(CoNodeCompareFlagParents(c, Bit), 1);
  EXPECT_EQ(CoNodeCompareFlagChildren(nullptr, Bit), 0);
  // A mask of 0 does nothing.
  CoNodeFlagChildren(a, 0);
  CoNodeUnFlag(d, 0);
  // -1 has every bit set, so this lists the nodes with any flag at all: scene with Bit, d with Bit
  // and CURRENT.
  EXPECT_EQ(Flagged(-1), "scene d");
}

TEST_F(CoNodeTest, PartsFollowTheirOwner) {
  CoNode* a = Make("a");
  CoNode* b = Make("b");
  CoNode* p = Make("p");
  CoNodeAddChild(a, p);
  CoNodeAddChild(b, p);
  // p's parents are a at 0 and b at 1, so the owner index is 1. Removing a moves b to 0 and the
  // index must follow; left at 1 it would point past the end.
  CoNodeSetPart(b, p);
  EXPECT_EQ(CoNodeGetPartOwner(p), b);
  // When an earlier parent goes, the owner index still names b; when b goes, there is none.
  CoNodeRemoveChild(a, 0);
  EXPECT_EQ(CoNodeGetPartOwner(p), b);
  CoNodeRemoveChild(b, 0);
  EXPECT_EQ(CoNodeGetPartOwner(p), nullptr);
  EXPECT_EQ(p->isPart, 0);
  CoNodeSetPart(a, p);  // not a parent
  EXPECT_EQ(p->partOwner, -1);
  EXPECT_EQ(CoNodeGetPartOwner(p), nullptr);

  // A branch copy makes the part's copy a part of the owner's copy.
  CoNode* o = Make("o");
  CoNode* q = Make("q");
  CoNodeAddChild(o, q);
  CoNodeSetPart(o, q);
  CoNode* copy = CoNodeCopyBranch(o, 0);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(CoNodeGetPartOwner(CoNodeGetChild(copy, 0)), copy);
}

TEST_F(CoNodeTest, NamesAndKindHooks) {
  CoNode* a = Make("a");
  // A writable array, because passing 1 replaces spaces and tabs in the caller's own buffer, not
  // just in the stored name.
  char name[] = "my node\tone";
  CoNodeSetName(a, name, 1);
  EXPECT_STREQ(name, "my_node_one");
  EXPECT_STREQ(CoNodeGetName(a), "my_node_one");
  EXPECT_STREQ(ChGetName(CoNodeGetChannel(a)), "my_node_one");
  char plain[] = "two words";
  CoNodeSetName(a, plain, 0);
  EXPECT_STREQ(CoNodeGetName(a), "two words");
  CoNodeSetName(a, nullptr, 1);
  EXPECT_STREQ(CoNodeGetName(a), "two words");

  // Without a hook both calls return 1. With one, its result is passed on unchanged, so the 0 and
  // the 5 below come through.
  EXPECT_EQ(CoNodeRead(a, nullptr), 1);
  EXPECT_EQ(CoNodeWrite(a, nullptr), 1);
  a->readSpecificsHook = [](CoNode*, FILE*) { return int32_t(0); };
  a->writeSpecificsHook = [](CoNode*, FILE*) { return int32_t(5); };
  EXPECT_EQ(CoNodeRead(a, nullptr), 0);
  EXPECT_EQ(CoNodeWrite(a, nullptr), 5);
  EXPECT_EQ(CoNodeRead(nullptr, nullptr), 0);

  EXPECT_EQ(CoNodeFlagNames[0].value, HIDDEN);
  EXPECT_STREQ(CoNodeFlagNames[0].name, "HIDDEN");
  EXPECT_EQ(CoNodeFlagNames[1].value, SCHEMATIC_HIDDEN);
  EXPECT_STREQ(CoNodeFlagNames[1].name, "SCHEMATIC_HIDDEN");
  // The table ends with an entry of value -1, so a loop over it needs no length but must stop
  // there.
  EXPECT_EQ(CoNodeFlagNames[2].value, -1);
  EXPECT_STREQ(CoNodeFlagNames[2].name, "END_OF_TABLE");
}

}  // namespace
