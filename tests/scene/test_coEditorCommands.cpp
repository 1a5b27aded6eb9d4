/*
 * Runs the editor's commands on small scenes and checks what they leave behind: deleting, stepping
 * the selection, reordering, hiding, collapsing, copying, resetting and setting layers. A test
 * builds nodes, links them, selects some and calls a command, which works on the current node, the
 * selected paths or a node passed in. The results are read from the database, the selection, the
 * curve editor's current channel and the recorded redraw requests. The undo tests depend on order:
 * the backup is taken first, then the new node is made, and then the undo runs.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "channels/chPath.h"
#include "editor_fixture.h"
#include "scene/coAxis.h"
#include "scene/coLight.h"
#include "scene/coNodeIO.h"
#include "scene/coSelection.h"
#include "scene/coSurface.h"

namespace {

// A scene for the commands: root, then nodes made in the order given, each hung under the
// root until the test links it.
class CommandTest : public EditorTest {
 protected:
  // New nodes go to the end of the database, behind the root at index 0, so the order of these
  // calls is the database order that later checks rely on.
  CoNode* Make(const char* name, int32_t type = CO_NODE_GROUP, int32_t with3D = 0) {
    return CoNodeAllocate(Database(), name, type, with3D);
  }
  // With extend 0 the node replaces the selection; with 1 its path is added to those already
  // there.
  void Select(CoNode* node, int32_t extend = 0) { CoSelectionAddNodePaths(node, extend); }
  CoNode* Current() { return CoSelectionGetCurrentNode(Database()); }
  int32_t Size() { return CoDatabaseGetSize(Database()); }
  // Searches by name instead of taking a pointer, because a pointer to a deleted node must not be
  // read.
  bool Alive(const char* name) {
    for (int32_t i = 0; i < Size(); ++i)
      if (std::string(CoNodeGetName(CoDatabaseGetNode(Database(), i))) == name) return true;
    return false;
  }
  // Returns the first node of that name, or null if there is none, so the names within one scene
  // have to differ.
  CoNode* Find(const std::string& name) {
    for (int32_t i = 0; i < Size(); ++i) {
      CoNode* node = CoDatabaseGetNode(Database(), i);
      if (CoNodeGetName(node) == name) return node;
    }
    return nullptr;
  }
  bool Hidden(CoNode* node) { return CoNodeCompareFlag(node, HIDDEN) != 0; }
};

using CoEditorDelete = CommandTest;

TEST_F(CoEditorDelete, DeleteAllLeavesTheRootAndNothingSelected) {
  Make("a");
  CoNodeAddChild(Make("b"), Make("c"));
  CoEditorDoSelectAll(editor);
  // Makes sure the curve editor holds a channel of the scene, so that the deletion has to deal
  // with one that is in use.
  ASSERT_NE(CeGetCurrentChannel(Curves()), nullptr);
  // The last argument asks for the redraw: 1 gives a single request, and 0, further down, gives
  // none. The size of 1 that remains is the root.
  CoEditorDoDeleteAll(editor, 1);
  EXPECT_EQ(Size(), 1);
  EXPECT_EQ(CoSelectionGetNum(Database()), 0);
  EXPECT_EQ(redraws, (std::vector<std::pair<int32_t, int32_t>>{{1, 1}}));
  redraws.clear();
  CoEditorDoDeleteAll(editor, 0);
  EXPECT_TRUE(redraws.empty());
}

TEST_F(CoEditorDelete, DeleteKeepsTheChildrenUnlessTheBranchGoes) {
  CoNode* group = Make("group");
  CoNode* one = Make("one");
  CoNode* two = Make("two");
  CoNodeAddChild(group, one);
  CoNodeAddChild(group, two);
  Select(group);
  CoEditorDoDelete(editor, 0);
  EXPECT_FALSE(Alive("group"));
  CoNode* root = CoEditorGetRoot(editor);
  // The children move up to the deleted group's parent. Their pointers stay valid because the
  // nodes themselves survive.
  EXPECT_EQ(CoNodeGetParent(one, 0), root);
  EXPECT_EQ(CoNodeGetParent(two, 0), root);
  EXPECT_EQ(redraws, (std::vector<std::pair<int32_t, int32_t>>{{1, 1}}));

  // Builds the chain top, one, two from the survivors, so that the branch flag has to reach two
  // levels down.
  CoNode* top = Make("top");
  CoNodeAddChild(top, one);
  CoNodeAddChild(one, two);
  Select(top);
  CoEditorDoDelete(editor, 1);
  EXPECT_EQ(Size(), 1);

  // Nothing selected: nothing happens.
  redraws.clear();
  CoEditorDoDelete(editor, 1);
  EXPECT_TRUE(redraws.empty());
}

TEST_F(CoEditorDelete, DeleteSelectedSparesUnselectedChildrenWithoutTheBranchFlag) {
  struct Case {
    int32_t branch;
    bool childSurvives;
  };
  for (const Case c : {Case{0, true}, Case{1, false}}) {
    SCOPED_TRACE(c.branch);
    // Empties the scene for the next round, so that the same names can be used again and an old
    // node is not found in place of a new one.
    CoEditorDoDeleteAll(editor, 0);
    CoNode* group = Make("group");
    CoNode* child = Make("child");
    CoNode* other = Make("other");
    CoNodeAddChild(group, child);
    Select(group);
    Select(other, 1);
    ASSERT_EQ(CoSelectionGetNum(Database()), 2);
    CoEditorDoDeleteSelected(editor, c.branch);
    EXPECT_FALSE(Alive("group"));
    EXPECT_FALSE(Alive("other"));
    // The child is not selected itself. With branch 0 it outlives its group, and with branch 1 it
    // goes along.
    EXPECT_EQ(Alive("child"), c.childSurvives);
    EXPECT_EQ(CoSelectionGetNum(Database()), 0);
  }
}

// Deleting one node shifts the child indices of its later siblings; the nodes selected
// after it must go all the same, whatever order they were clicked in.
TEST_F(CoEditorDelete, DeleteSelectedTakesEverySelectedNodeWhateverTheClickOrder) {
  struct Case {
    const char* what;
    std::vector<std::string> nodes;                            // made under the root, in order
    std::vector<std::pair<std::string, std::string>> links;    // (parent, child)
    std::vector<std::string> clicks;                           // a click, then shift-clicks
    int32_t branch;
    std::vector<std::string> survivors;                        // in database order
  };
  // In the second case the root's children are a, b, c, d. Taking c and then a leaves b, d, and
  // b's old child index 1 now names d, yet b must go and d must stay. The fourth case passes
  // branch 0 but leaves nothing, because the child is selected in its own right.
  const Case cases[] = {
      {"click b, shift-click a", {"a", "b", "c"}, {}, {"b", "a"}, 1, {"c"}},
      {"three in mixed order", {"a", "b", "c", "d"}, {}, {"c", "a", "b"}, 1, {"d"}},
      {"other, then the group without its branch",
       {"group", "child", "other"}, {{"group", "child"}}, {"other", "group"}, 0, {"child"}},
      {"a selected child goes with its group's branch",
       {"group", "child", "other"}, {{"group", "child"}}, {"child", "other", "group"}, 0, {}},
      {"a later root child, then an earlier one's child",
       {"a", "b", "c", "d"}, {{"a", "b"}}, {"d", "b"}, 1, {"a", "c"}},
      {"one node", {"a", "b", "c"}, {}, {"b"}, 0, {"a", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CoEditorDoDeleteAll(editor, 0);
    for (const std::string& name : c.nodes) Make(name.c_str());
    for (const auto& [parent, child] : c.links)
      ASSERT_EQ(CoNodeAddChild(Find(parent), Find(child)), 1);
    // The first click replaces the selection and the later ones extend it, so the paths stand in
    // click order.
    for (size_t i = 0; i < c.clicks.size(); ++i) Select(Find(c.clicks[i]), i > 0);
    ASSERT_EQ(CoSelectionGetNum(Database()), static_cast<int32_t>(c.clicks.size()));
    CoEditorDoDeleteSelected(editor, c.branch);
    std::vector<std::string> survivors;
    // Starts at 1 to leave out the root, which is not deleted.
    for (int32_t i = 1; i < Size(); ++i)
      survivors.push_back(CoNodeGetName(CoDatabaseGetNode(Database(), i)));
    EXPECT_EQ(survivors, c.survivors);
    EXPECT_EQ(CoSelectionGetNum(Database()), 0);
  }
}

TEST_F(CoEditorDelete, TheRootsEmptyPathBlocksNoSelectedNode) {
  CoNode* a = Make("a");
  CoNodeAddChild(a, Make("b"));
  Make("c");
  CoEditorDoSelectAll(editor);
  // Selecting everything includes the root, whose path has no nodes in it. Such a path leads to no
  // deletion itself and must not keep a, b and c from going.
  CoEditorDoDeleteSelected(editor, 0);
  EXPECT_EQ(Size(), 1);

  // The root's empty path last in the list.
  Select(Make("d"));
  Select(Make("e"), 1);
  CoSelectionAppendPath(Database(), CoSelectionAllocatePath());
  // Two node paths and the empty one. After the deletion the empty path is the one that remains,
  // hence the count of 1 below.
  ASSERT_EQ(CoSelectionGetNum(Database()), 3);
  CoEditorDoDeleteSelected(editor, 1);
  EXPECT_EQ(Size(), 1);
  EXPECT_EQ(CoSelectionGetNum(Database()), 1);
}

TEST_F(CoEditorDelete, TheCurveEditorKeepsNoChannelOfADeletedNode) {
  Make("a");
  CoEditorDoSelectNext(editor);
  ASSERT_EQ(CeGetCurrentChannel(Curves()), CoNodeGetChannel(Current()));
  CoEditorDoDelete(editor, 0);
  // The channel belonged to the deleted node, so the curve editor has to let go of it or it would
  // point at something that no longer exists.
  EXPECT_EQ(CeGetCurrentChannel(Curves()), nullptr);

  // The camera channels are not the scene's: deleting a node leaves them current.
  Make("b");
  Select(Make("c"));
  // Set after the selection, so that the current channel and the current node differ when the node
  // is deleted.
  CeSetCurrentChannel(Curves(), editor->fov);
  CoEditorDoDeleteSelected(editor, 1);
  EXPECT_EQ(CeGetCurrentChannel(Curves()), editor->fov);
}

using CoEditorSelectCommands = CommandTest;

TEST_F(CoEditorSelectCommands, StepsCarryTheChannelSelectionAlong) {
  CoNode* a = Make("a");
  CoNode* b = Make("b");
  // With nothing selected, the step goes to the first node after the root.
  CoEditorDoSelectNext(editor);
  EXPECT_EQ(Current(), a);
  EXPECT_TRUE(ChGetSelected(CoNodeGetChannel(a)));
  CoEditorDoSelectNext(editor);
  EXPECT_EQ(Current(), b);
  // A step moves the channel selection instead of adding to it: a's channel is released when b's
  // is taken.
  EXPECT_FALSE(ChGetSelected(CoNodeGetChannel(a)));
  EXPECT_EQ(CeGetCurrentChannel(Curves()), CoNodeGetChannel(b));
  CoEditorDoSelectPrevious(editor);
  EXPECT_EQ(CeGetCurrentChannel(Curves()), CoNodeGetChannel(a));

  CoEditorDoSelectAll(editor);
  ChannelStruct* top = CeGetTopLevelChannel(Curves());
  EXPECT_EQ(CeGetCurrentChannel(Curves()), top);
  EXPECT_TRUE(ChGetSelected(CoNodeGetChannel(b)));
  // Selecting all goes down the whole channel tree from the top-level channel, so the camera's
  // channels are selected too, although they belong to no scene node.
  EXPECT_TRUE(ChGetSelected(editor->fov));
  CoEditorDoDeselectAll(editor);
  EXPECT_EQ(CeGetCurrentChannel(Curves()), nullptr);
  EXPECT_FALSE(ChGetSelected(CoNodeGetChannel(a)));
  EXPECT_FALSE(ChGetSelected(top));
  EXPECT_EQ(CoSelectionGetNum(Database()), 0);
  // The selection commands leave redrawing to their caller.
  EXPECT_TRUE(redraws.empty());
}

TEST_F(CoEditorSelectCommands, TypeSearchStepsToTheNextNodeOfTheType) {
  // Database order: root, s1, s2, axis, s3.
  Make("s1", CO_NODE_SURFACE);
  Make("s2", CO_NODE_SURFACE);
  CoNode* axis = Make("axis", CO_NODE_AXIS);
  CoNode* s3 = Make("s3", CO_NODE_SURFACE);

  CoEditorDoSelectNextType(editor, CO_NODE_AXIS);
  EXPECT_EQ(Current(), axis);
  // It always moves, also from a node of the type: round the database back to it.
  CoEditorDoSelectNextType(editor, CO_NODE_AXIS);
  EXPECT_EQ(Current(), axis);
  // Backwards from the axis at index 3, the first surface is s2 at index 2.
  CoEditorDoSelectPreviousType(editor, CO_NODE_SURFACE);
  EXPECT_EQ(CoNodeGetName(Current()), std::string("s2"));
  CoEditorDoSelectPreviousType(editor, CO_NODE_SURFACE);
  // The first of these two steps goes from s2 to s1. The second passes the root and comes round
  // from the end of the database, where s3 is.
  CoEditorDoSelectPreviousType(editor, CO_NODE_SURFACE);
  EXPECT_EQ(Current(), s3);

  // No node of the type: nothing happens. Only the root of the type: the search ends.
  CoEditorDoSelectNextType(editor, CO_NODE_LIGHT);
  EXPECT_EQ(Current(), s3);
  // The root is itself a group, so this search does have a match. What is checked is that the
  // search returns and that some node is still current.
  CoEditorDoSelectNextType(editor, CO_NODE_GROUP);
  EXPECT_NE(Current(), nullptr);
  CoEditorDoSelectPreviousType(editor, CO_NODE_GROUP);
  EXPECT_NE(Current(), nullptr);
}

TEST_F(CoEditorSelectCommands, PushOfAnOnlyChildChangesNothing) {
  // Linking the node called only under first leaves the root with two children, first and then
  // second.
  CoNode* first = Make("first");
  CoNode* only = Make("only");
  CoNode* second = Make("second");
  CoNodeAddChild(first, only);
  Select(only);
  CoEditorDoPush(editor);
  // The only child cannot move and its parent is already first.
  EXPECT_EQ(CoNodeGetChild(CoEditorGetRoot(editor), 0), first);
  EXPECT_EQ(CoNodeGetChild(first, 0), only);
  // The only child has no place to move to here either, so its parent moves instead: first goes
  // behind second.
  CoEditorDoPop(editor);
  EXPECT_EQ(CoNodeGetChild(CoEditorGetRoot(editor), 1), first);
  EXPECT_EQ(CoNodeGetChild(CoEditorGetRoot(editor), 0), second);
  EXPECT_TRUE(redraws.empty());
}

using CoEditorNodeCommands = CommandTest;

TEST_F(CoEditorNodeCommands, ToggleHideOfABranchGivesEveryNodeTheNewState) {
  CoNode* top = Make("top");
  CoNode* left = Make("left");
  CoNode* right = Make("right");
  CoNode* below = Make("below");
  CoNodeAddChild(top, left);
  CoNodeAddChild(top, right);
  CoNodeAddChild(left, below);
  CoNodeAddChild(right, below);  // reached through two parents
  // A mixed start: top and below are hidden, left and right are not. Toggling each node by itself
  // would hide left and right, and would turn below twice, back to hidden.
  CoNodeFlag(top, HIDDEN);
  CoNodeFlag(below, HIDDEN);

  // The new state is taken from top and given to the whole branch. Top was hidden, so all four
  // nodes are shown.
  CoEditorToggleHide(editor, top, 1);
  for (CoNode* n : {top, left, right, below}) EXPECT_FALSE(Hidden(n)) << CoNodeGetName(n);
  CoEditorToggleHide(editor, top, 1);
  for (CoNode* n : {top, left, right, below}) EXPECT_TRUE(Hidden(n)) << CoNodeGetName(n);
  CoEditorToggleHide(editor, top, 0);
  EXPECT_FALSE(Hidden(top));
  EXPECT_TRUE(Hidden(left));
  // The marks used during the walk must be gone afterwards, or a later walk could take the node
  // for one already visited.
  EXPECT_EQ(CoNodeCompareFlag(below, MARKED), 0);
  // One request for each of the three calls, however many nodes changed. The null node after that
  // adds none.
  EXPECT_EQ(redraws, (std::vector<std::pair<int32_t, int32_t>>(3, {0, 1})));
  CoEditorToggleHide(editor, nullptr, 1);
  EXPECT_EQ(redraws.size(), 3u);
}

TEST_F(CoEditorNodeCommands, PartsShowAndHideWhateverTheirOwnersState) {
  CoNode* owner = Make("owner");
  CoNode* part = Make("part");
  CoNode* child = Make("child");
  CoNodeAddChild(owner, part);
  // Being a child does not make a node a part; it has to be registered with its owner as well. The
  // plain child is there for comparison.
  CoNodeSetPart(owner, part);
  CoNodeAddChild(owner, child);
  Select(owner);

  // The owner hidden alone, then its parts hidden: the part follows, the plain child does not.
  CoNodeFlag(owner, HIDDEN);
  CoEditorDoHideParts(editor);
  EXPECT_TRUE(Hidden(part));
  EXPECT_FALSE(Hidden(child));

  // The owner shown alone: showing its parts still reaches the hidden part.
  CoNodeUnFlag(owner, HIDDEN);
  CoEditorDoShowParts(editor);
  EXPECT_FALSE(Hidden(part));
  EXPECT_FALSE(Hidden(owner));
  EXPECT_EQ(redraws.size(), 2u);
}

TEST_F(CoEditorNodeCommands, CollapseCopyAndReset) {
  CoNode* a = Make("a");
  CoNodeAddChild(a, Make("b"));
  Select(a);
  CoEditorDoCollapse(editor);
  EXPECT_TRUE(CoNodeCompareFlag(a, COLLAPSED));
  CoEditorDoCollapse(editor);
  EXPECT_FALSE(CoNodeCompareFlag(a, COLLAPSED));

  CoEditorDoCopy(editor, 0);
  // The root, a and b make three nodes, and a copy without the branch adds one. The copy with the
  // branch then adds two, a group and its child, which gives 6.
  EXPECT_EQ(Size(), 4);
  CoEditorDoCopy(editor, 1);
  EXPECT_EQ(Size(), 6);
  // Two collapse commands and two copies, with one redraw each.
  EXPECT_EQ(redraws.size(), 4u);

  // The nodes made here need a channel with a value of its own, so one is hung under a's channel
  // with a default, a different value and a key for the reset to remove.
  ChannelStruct* leaf = ChAllocate("gain");
  ChSetFather(leaf, CoNodeGetChannel(a));
  ChSetDefaultValue(leaf, 3.0f);
  ChSetValue(leaf, 9.0f);
  ChKey(leaf, 1.0f, 1);
  CoEditorDoReset(editor);
  EXPECT_EQ(KeyCount(leaf), 0);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(leaf), 3.0f);
  // The reset is undoable: the curve editor backed the channels up first.
  ASSERT_NE(Curves()->undo, nullptr);
  // The one key that the reset removed from the channel is still in the backup.
  EXPECT_EQ(KeysBelow(Curves()->undo), 1);
}

// The copy is made after the undo copy is taken, so an undo right after it must leave the
// copy's motion path as copied rather than trade it for an empty backup.
TEST_F(CoEditorNodeCommands, AnUndoRightAfterACopyKeepsTheCopysMotionPath) {
  struct Case {
    const char* kind;
    // Making a node and finding its path differ between an axis and a light, so each row supplies
    // both as functions.
    CoNode* (*make)(CoDatabase*, const char*);
    ChPathStruct* (*path)(CoNode*);
  };
  const Case cases[] = {
      {"axis", CoAxisAllocate, [](CoNode* n) { return CoAxisGet(n)->path; }},
      {"light", CoLightAllocate, [](CoNode* n) { return CoLightGet(n)->path; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    CoEditorDoDeleteAll(editor, 0);
    CoNode* source = c.make(Database(), c.kind);
    CoNodeSetMotionPathMode(source, 1);
    const float p0[3] = {0, 0, 0}, p1[3] = {100, 0, 0};
    ChPathAddKey(c.path(source), 0, p0);
    ChPathAddKey(c.path(source), 10, p1);
    // Taken while the source exists and the copy does not, so the undo state knows nothing of the
    // copy's path.
    CoEditorBackup(editor);
    Select(source);
    CoEditorDoCopy(editor, 0);
    ASSERT_EQ(Size(), 3);
    // The root is at 0 and the source at 1, which puts the copy at 2.
    CoNode* copy = CoDatabaseGetNode(Database(), 2);
    ASSERT_EQ(ChPathGetSize(c.path(copy)), 2);
    CeChannelUndo(Curves());
    EXPECT_EQ(ChPathGetSize(c.path(source)), 2);
    EXPECT_EQ(ChPathGetSize(c.path(copy)), 2);
  }
}

// A surface copied or read from a scene file is newer than the undo copy taken before: an
// undo right after either leaves its shapes, which its shape channel's keys name.
TEST_F(CoEditorNodeCommands, AnUndoRightAfterACopyOrALoadKeepsTheSurfacesShapes) {
  // Registers how this kind of surface is handled in scene files: one function tells whether a
  // node is of the kind, the other makes the empty node that reading fills. The second takes no
  // arguments, so it asks the reader for the database.
  CoNodeIOAddMethod(
      "SurfaceBilinear",
      [](CoNode* n) -> int32_t { return CoSurfaceGetType(CoSurfaceGet(n)) == CO_SURFACE_BILINEAR; },
      []() -> CoNode* {
        CoNode* n = CoSurfaceAllocate(CoNodeReadGetDatabase(), "read");
        CoSurfaceSetType(CoSurfaceGet(n), CO_SURFACE_BILINEAR);
        return n;
      });
  // Makes a surface with two shapes, by telling its shape channel that keys are about to be set at
  // frames 0 and 10.
  const auto keyed = [&] {
    CoNode* node = CoSurfaceAllocate(Database(), "surface");
    CoSurface* s = CoSurfaceGet(node);
    CoSurfaceSetType(s, CO_SURFACE_BILINEAR);
    for (float frame : {0.0f, 10.0f}) ChCallPrivateCallback(s->shape, ChReasonAboutToKey, -1, frame);
    return node;
  };
  // New nodes are added at the end, so the last one is the surface just copied or read.
  const auto last = [&] { return CoSurfaceGet(CoDatabaseGetNode(Database(), Size() - 1)); };
  struct Case {
    const char* how;
    // These functions capture the test object, which a plain function pointer could not hold,
    // hence std::function.
    std::function<void(CoNode*)> make;  // the new surface, after the undo copy was taken
  };
  const Case cases[] = {
      {"copied",
       [&](CoNode* source) {
         CoEditorBackup(editor);
         Select(source);
         CoEditorDoCopy(editor, 0);
       }},
      {"read",
       [&](CoNode*) {
         char* bytes = nullptr;
         size_t size = 0;
         FILE* out = open_memstream(&bytes, &size);
         CoNodeSaveHeader(out);
         // Saving starts at the root, so the surface below it is written too. The header has to
         // come first, as it is read first further down.
         ASSERT_EQ(CoNodeSaveFileOne(out, CoEditorGetRoot(editor)), 1);
         // The stream's buffer and size are reliable after a flush or a close, so it is closed
         // before the text is copied out. The buffer then belongs to the caller, who frees it.
         std::fclose(out);
         std::string text(bytes, size);
         std::free(bytes);
         CoEditorDoDeleteAll(editor, 0);  // as a load does, which takes the undo copy
         // The input stream reads straight from text, which therefore has to stay alive until the
         // stream is closed.
         FILE* in = fmemopen(text.data(), text.size(), "r");
         float version = 0;
         ASSERT_EQ(CoNodeReadHeader(in, &version), 1);
         ASSERT_EQ(CoNodeReadFileOne(in, Database()), 1) << CoNodeReadGetError();
         std::fclose(in);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    CoEditorDoDeleteAll(editor, 0);
    // The source surface is made before the row's function runs, so it already exists when the
    // undo copy is taken.
    c.make(keyed());
    CoSurface* made = last();
    ASSERT_NE(made, nullptr);
    // Checked before the undo as well, so that a surface that arrived without its shapes is not
    // blamed on the undo.
    ASSERT_EQ(CoPointerListGetSize(made->current.shapes), 2);
    CeChannelUndo(Curves());
    EXPECT_EQ(CoPointerListGetSize(made->current.shapes), 2);
    // Each key of the shape channel stands for one shape, so the two counts have to match after
    // the undo.
    EXPECT_EQ(KeyCount(made->shape), CoPointerListGetSize(made->current.shapes));
  }
}

TEST_F(CoEditorNodeCommands, SetLayersReachesTheBranchWithTheFlag) {
  // Static, so that the lambda needs no capture and can be stored in the node's function pointer.
  // It outlives a single run of the test, so it is cleared first.
  static std::vector<std::string> calls;
  calls.clear();
  auto setLayers = [](CoNode* node, int32_t first, int32_t count, const int32_t* layers) {
    // Reads the second layer to show that the caller's array arrives, so the array passed in needs
    // at least two entries.
    calls.push_back(std::string(CoNodeGetName(node)) + ":" + std::to_string(first) + "," +
                    std::to_string(count) + "," + std::to_string(layers[1]));
  };
  // The 1 asks for the node's 3D part, whose setLayers pointer is replaced below.
  CoNode* top = Make("top", CO_NODE_SURFACE, 1);
  CoNode* below = Make("below", CO_NODE_SURFACE, 1);
  top->node3D->setLayers = setLayers;
  below->node3D->setLayers = setLayers;
  CoNodeAddChild(top, below);
  Select(top);
  const int32_t layers[2] = {4, 7};
  CoEditorDoSetLayers(editor, 0, 0, 2, layers);
  EXPECT_EQ(calls, (std::vector<std::string>{"top:0,2,7"}));
  CoEditorDoSetLayers(editor, 1, 0, 2, layers);
  // The list still holds the first call's entry. With the branch flag the child is served before
  // its parent: below, then top.
  EXPECT_EQ(calls, (std::vector<std::string>{"top:0,2,7", "below:0,2,7", "top:0,2,7"}));
  EXPECT_EQ(redraws.size(), 2u);
}

}  // namespace
