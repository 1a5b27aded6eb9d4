// Editing the Batch graph: the selection modes, the menus filled from the current node, node
// copies with their new names and empty results, deletion and the name numbering, the
// parameter rows' range rules, hiding a colour correction's inputs and the double click.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "action/batch_edit.h"
#include "action/batch_rows.h"
#include "channels/chCamera.h"
#include "desktop/desktop.h"
#include "model/clip.h"
#include "model/libclip.h"
#include "scene/coDatabase.h"
#include "tests/action/batch_edit_fixture.h"

namespace {

// Holds one small graph for the selection tests: mono1 has two parents, so a path to it runs
// through either output, and neg1 is joined to nothing, which separates selecting what is
// connected from selecting all.
class BatchSelectTest : public BatchEditTest {
 protected:
  // out1 and out2 both take mono1's result; neg1 stands alone.
  void SetUp() override {
    BatchEditTest::SetUp();
    out1 = Add(BATCH_OUTPUT), out2 = Add(BATCH_OUTPUT), mono = Add(BATCH_MONOCHROME), neg = Add(BATCH_NEGATIVE);
    Feed(out1, BATCH_FRONT_CLIP, mono);
    Feed(out2, BATCH_FRONT_CLIP, mono);
  }
  // Takes the last node of each selection path. A node reached by two paths is counted twice, so
  // the multiset checks the number of paths as well as the nodes, while ignoring their order.
  std::multiset<CoNode*> SelectedNodes() const {
    std::multiset<CoNode*> nodes;
    for (int32_t i = 0; i < CoSelectionGetNum(db); ++i)
      nodes.insert(CoSelectionGetLastNodeFromPath(CoSelectionGetPath(db, i)));
    return nodes;
  }
  // Scans the whole database rather than the selection, so a CURRENT flag left on a node that is
  // no longer current is counted too.
  int32_t CurrentFlags() const {
    int32_t n = 0;
    for (int32_t i = 0; i < CoDatabaseGetSize(db); ++i) n += CoNodeCompareFlag(CoDatabaseGetNode(db, i), CURRENT) ? 1 : 0;
    return n;
  }
  CoNode *out1, *out2, *mono, *neg;
};

TEST_F(BatchSelectTest, EachModeSelectsItsPartOfTheGraph) {
  CoNode *out1Port = PortOf(out1, BATCH_FRONT_CLIP), *out2Port = PortOf(out2, BATCH_FRONT_CLIP);
  CoNode *monoPort = PortOf(mono, BATCH_FRONT_CLIP), *negPort = PortOf(neg, BATCH_FRONT_CLIP);
  // The rows run one after another on the same graph, so each one also needs the selection before
  // it to be replaced. Modes 0 and 1 return the operator, while 2 and 3 return the root.
  struct Case {
    const char* what;
    CoNode* node;
    int32_t mode;
    CoNode* returned;
    std::multiset<CoNode*> selected;
  } cases[] = {
      {"a port picks its operator and the operator's ports", out1Port, 0, out1, {out1, out1Port}},
      {"one path through each parent", mono, 0, mono, {mono, mono, monoPort}},
      {"the branch", out1, 1, out1, {out1, out1Port, mono, monoPort}},
      {"everything joined", monoPort, 2, root, {out1, out1Port, out2, out2Port, mono, monoPort}},
      {"everything", negPort, 3, root, {out1, out1Port, out2, out2Port, mono, monoPort, neg, negPort}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(BatchSelectNode(k.node, k.mode), k.returned);
    EXPECT_EQ(SelectedNodes(), k.selected);
    // The current node stays the one that was passed in, even a port whose operator is what the
    // call returns: out1Port gives back out1 but remains current itself.
    EXPECT_EQ(CoSelectionGetCurrentNode(db), k.node);
    EXPECT_TRUE(CoNodeCompareFlag(k.node, CURRENT));
    EXPECT_EQ(CurrentFlags(), 1);
  }
  // Mono's two paths run through the two ports that take its result.
  BatchSelectNode(mono, 0);
  std::set<CoNode*> through;
  // The entry at size - 2 is the one just above the last node. For a path ending in out1Port, mono
  // it is out1Port, so two different parents in the set show that the two paths are not the same
  // one twice.
  for (int32_t i = 0; i < CoSelectionGetNum(db); ++i) {
    CoSelectionPath* path = CoSelectionGetPath(db, i);
    if (CoSelectionGetLastNodeFromPath(path) == mono)
      through.insert(CoSelectionGetNodeFromPath(path, CoSelectionGetPathSize(path) - 2));
  }
  EXPECT_EQ(through, (std::set<CoNode*>{out1Port, out2Port}));

  // A null node is accepted: it returns null and also drops the selection that mono left behind.
  EXPECT_EQ(BatchSelectNode(nullptr, 0), nullptr);
  EXPECT_EQ(CoSelectionGetNum(db), 0);
}

TEST_F(BatchSelectTest, TheMenusShowTheCurrentNodeAndWhatItStillNeeds) {
  CoNode* cc = Add(BATCH_CC);
  CoNodeFlag(PortOf(cc, BATCH_BACK_CLIP), SCHEMATIC_HIDDEN);
  CoNode* logic = Add(BATCH_LOGIC_OP);
  // The CC row has to come first. It sets the hidden marks to 1 and 0, and the rows for the other
  // kinds expect to find those same values untouched.
  struct Case {
    CoNode* node;
    const char* label;
    const char* name;
    int32_t clipsToLoad;
    int32_t hasInput[4];
    int32_t hidden2, hidden3;
  } cases[] = {
      // The hidden back port leaves slot 2 without input; the matte is still to load.
      {PortOf(cc, BATCH_MATTE_CLIP), "Colour Correct", "cc1", 1, {0, 0, 0, 0}, 1, 0},
      // Fed by mono1: nothing to load. Output has no back or matte port.
      {out1, "Output", "output1", 0, {1, 0, 0, 0}, 1, 0},
      {logic, "Logic Ops", "logic1", 1, {0, 0, 0, 0}, 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    BatchSelectNode(k.node, 0);
    // Both slots are set to 1 beforehand, so the zeros expected below can only come from
    // BatchShowCurrentNode clearing them.
    BatchModule.clipHasInput[1] = BatchModule.clipHasInput[2] = 1;
    BatchShowCurrentNode();
    const BatchState& s = BatchModule;
    EXPECT_EQ(s.selected, 1);
    EXPECT_STREQ(s.curNode, k.label);
    EXPECT_STREQ(s.nodeName, k.name);
    // A port is shown as its operator: with the matte port current, the label, name and kind are
    // those of cc1.
    EXPECT_EQ(s.nodeType, B(OwnerOf(k.node))->kind);
    EXPECT_EQ(s.previousNodeType, s.nodeType);
    EXPECT_EQ(s.clipsToLoad, k.clipsToLoad);
    for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(s.clipHasInput[slot], k.hasInput[slot]) << slot;
    EXPECT_EQ(s.clip2IsHidden, k.hidden2);  // only a CC changes them
    EXPECT_EQ(s.clip3IsHidden, k.hidden3);
  }
  CoSelectionDeselectAll(db);
  BatchShowCurrentNode();
  EXPECT_EQ(BatchModule.selected, 0);
}

// The panel follows the kind of the current node; another node of the same kind leaves the
// panel the user chose.
TEST_F(BatchSelectTest, ACurrentNodeOfAnotherKindShowsItsKindsPanel) {
  CoNode* cc1 = Add(BATCH_CC);
  CoNode* cc2 = Add(BATCH_CC);
  CoNode* neg = Add(BATCH_NEGATIVE);
  CoNode* comp = Add(BATCH_QUICK_COMPOSITE);
  // No node has kind -1, so the first row counts as a change of kind whatever an earlier test
  // showed.
  BatchModule.panelKind = -1;
  // Here chosen is the panel open before the node is picked and shown is the one expected after.
  // Each row is judged against the kind of the row before it: cc2 follows cc1 and keeps the chosen
  // panel, while cc1 after the composite switches back to the CC panel.
  const struct {
    CoNode* node;
    int32_t chosen, shown;
  } cases[] = {
      {PortOf(cc1, BATCH_BACK_CLIP), BATCH_FRONT_CLIP, BATCH_CC},
      {cc2, BATCH_FRONT_CLIP, BATCH_FRONT_CLIP},
      {neg, BATCH_CC, BATCH_FRONT_CLIP},
      {comp, BATCH_FRONT_CLIP, BATCH_QUICK_COMPOSITE},
      {cc1, BATCH_OUTPUT, BATCH_CC},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(CoNodeGetName(k.node));
    BatchModule.subMenu = k.chosen;
    BatchSelectNode(k.node, 0);
    BatchShowCurrentNode();
    EXPECT_EQ(BatchModule.subMenu, k.shown);
  }
}

TEST_F(BatchSelectTest, HidingACCInputTogglesItsPortAndMarksWhatDependsOnIt) {
  CoNode* cc = Add(BATCH_CC);
  CoNode* out3 = Add(BATCH_OUTPUT);
  Feed(out3, BATCH_FRONT_CLIP, cc);
  CoNode* back = PortOf(cc, BATCH_BACK_CLIP);
  BatchSelectNode(back, 0);
  // Both start as done, so a dirty state afterwards proves that the toggle marked them. The output
  // is included because it takes the correction's result.
  for (CoNode* n : {cc, out3}) B(n)->state = BATCH_STATE_DONE;
  BatchClip2ToggleHide();
  EXPECT_TRUE(CoNodeCompareFlag(back, SCHEMATIC_HIDDEN));
  EXPECT_FALSE(CoNodeCompareFlag(PortOf(cc, BATCH_MATTE_CLIP), SCHEMATIC_HIDDEN));
  EXPECT_EQ(B(cc)->state, BATCH_STATE_DIRTY);
  EXPECT_EQ(B(out3)->state, BATCH_STATE_DIRTY);
  EXPECT_EQ(BatchModule.clip2IsHidden, 1);
  BatchClip2ToggleHide();
  EXPECT_FALSE(CoNodeCompareFlag(back, SCHEMATIC_HIDDEN));
  EXPECT_EQ(BatchModule.clip2IsHidden, 0);

  // Another kind's inputs stay as they are.
  CoNode* keyer = Add(BATCH_KEYER);
  // The keyer has a matte port as well, so this shows that the toggle goes by the operator's kind
  // and not by whether the port exists.
  BatchSelectNode(keyer, 0);
  BatchClip3ToggleHide();
  EXPECT_FALSE(CoNodeCompareFlag(PortOf(keyer, BATCH_MATTE_CLIP), SCHEMATIC_HIDDEN));
}

TEST_F(BatchEditTest, CopyingASelectedChainGivesNewNamesAndNoResults) {
  CoNode* out = Add(BATCH_OUTPUT);
  CoNode* cc = Add(BATCH_CC);
  CoNode* keyer = Add(BATCH_KEYER);
  Feed(out, BATCH_FRONT_CLIP, cc);
  Feed(cc, BATCH_BACK_CLIP, keyer);
  // Only the keyer names a setup file. Its copy must keep "green", while the operators on default
  // names take their copy's new node name as setup name.
  B(keyer)->setupNameSet = BatchSetupNameFile;
  std::snprintf(B(keyer)->setupName, BatchSetupNameSize, "%s", "green");
  // Each node gets a frame number of its own, so a frame that was kept can be told from one that
  // was reset to -1. The root has no Batch data, hence the null check.
  for (int32_t i = 0; i < CoDatabaseGetSize(db); ++i)
    if (BNode* b = B(CoDatabaseGetNode(db, i))) b->state = BATCH_STATE_DONE, b->frame = 40 + i;
  BatchModule.autoSelect = 1;
  const int32_t size = CoDatabaseGetSize(db);
  const void* keyerIcon = CoNodeGetAppData(PortOf(keyer, BATCH_FRONT_CLIP));

  // The current node is the keyer's port: the copy starts at the highest selected node.
  BatchSelectNode(out, BATCH_SELECT_CONNECTED);
  // Only the current node moves; the selection made from the output stays. The copy therefore has
  // to find its starting point from the selection, and the new current node is output2, not a
  // keyer.
  CoSelectionSetCurrentNode(db, PortOf(keyer, BATCH_FRONT_CLIP));
  BatchCopyNode();
  // Every node but the root is copied: size - 1 new ones added to size gives 2 * size - 1.
  ASSERT_EQ(CoDatabaseGetSize(db), 2 * size - 1);
  CoNode* copy = CoSelectionGetCurrentNode(db);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(CoNodeGetName(copy), "output2");
  EXPECT_EQ(CoSelectionGetNum(db), size - 1);  // the copy selected with everything joined to it
  EXPECT_EQ(BatchModule.selectType, BATCH_SELECT_CONNECTED);
  EXPECT_EQ(BatchModule.moveType, 1);

  // Walks down through the copied ports. The names checked below show that the copies are linked
  // to each other and not back to the original cc1 and keyer1.
  CoNode* ccCopy = CoNodeGetChild(PortOf(copy, BATCH_FRONT_CLIP), 0);
  ASSERT_NE(ccCopy, nullptr);
  CoNode* keyerCopy = CoNodeGetChild(PortOf(ccCopy, BATCH_BACK_CLIP), 0);
  ASSERT_NE(keyerCopy, nullptr);
  struct Case {
    CoNode* node;
    const char* name;
    const char* setup;
  } operators[] = {{copy, "output2", "output2"}, {ccCopy, "cc2", "cc2"}, {keyerCopy, "keyer2", "green"}};
  for (const Case& k : operators) {
    SCOPED_TRACE(k.name);
    EXPECT_STREQ(CoNodeGetName(k.node), k.name);
    EXPECT_STREQ(B(k.node)->setupName, k.setup);
    EXPECT_EQ(B(k.node)->frame, -1);
    EXPECT_EQ(B(k.node)->state, BATCH_STATE_DIRTY);
    EXPECT_EQ(k.node->drawSchematicCallback, out->drawSchematicCallback);
  }
  // A port fed by an operator forgets its frame; a clip port keeps its own; each has an icon.
  CoNode* fed = PortOf(copy, BATCH_FRONT_CLIP);
  EXPECT_EQ(B(fed)->frame, -1);
  EXPECT_EQ(B(fed)->state, BATCH_STATE_DIRTY);
  CoNode* clipPort = PortOf(keyerCopy, BATCH_FRONT_CLIP);
  EXPECT_EQ(B(clipPort)->frame, B(PortOf(keyer, BATCH_FRONT_CLIP))->frame);
  EXPECT_EQ(B(clipPort)->state, BATCH_STATE_DONE);
  EXPECT_NE(CoNodeGetAppData(clipPort), nullptr);
  // The copied port must have an icon of its own, not the pointer held by the port it was copied
  // from.
  EXPECT_NE(CoNodeGetAppData(clipPort), keyerIcon);
  EXPECT_STREQ(CoNodeGetName(clipPort), "front");
}

TEST_F(BatchEditTest, DeletingTheLastNodeOfAKindStartsItsNumberingAgain) {
  CoNode* out = Add(BATCH_OUTPUT);
  Add(BATCH_KEYER);
  CoNode* keyer2 = Add(BATCH_KEYER);
  const int32_t size = CoDatabaseGetSize(db);

  // The answer is set before the call because BatchDelNode asks for confirmation. A refusal must
  // leave the database at its full size.
  BatchSelectNode(keyer2, BATCH_SELECT_BRANCH);
  Answer(false);
  BatchDelNode();
  EXPECT_EQ(CoDatabaseGetSize(db), size);  // not confirmed

  BatchSelectNode(keyer2, BATCH_SELECT_BRANCH);
  Answer(true);
  BatchDelNode();
  // The four nodes are keyer2 and its three ports.
  EXPECT_EQ(CoDatabaseGetSize(db), size - 4);
  EXPECT_EQ(BatchModule.selected, 0);
  // While a keyer remains, the number of a deleted one is not given out again: with keyer1 left
  // and keyer2 gone, the next is keyer3.
  EXPECT_STREQ(CoNodeGetName(Add(BATCH_KEYER)), "keyer3");  // keyer1 is still there

  BatchSelectNode(out, BATCH_SELECT_ALL);
  CoNode* last = CoSelectionGetCurrentNode(db);
  ASSERT_NE(last, nullptr);
  Answer(true);
  BatchDelNode();
  // Only the root is left. With no node of either kind in the graph, both numberings begin again
  // at 1.
  EXPECT_EQ(CoDatabaseGetSize(db), 1);
  EXPECT_STREQ(CoNodeGetName(Add(BATCH_KEYER)), "keyer1");
  EXPECT_STREQ(CoNodeGetName(Add(BATCH_OUTPUT)), "output1");
}

// Deleting a branch takes an operator that another output's port still names as its input:
// that port, as after an unlink, holds no frame and is processed again with all it feeds.
TEST_F(BatchEditTest, DeletingAPortsInputLeavesThePortUnfedAndItsOutputDirty) {
  CoNode *out1 = Add(BATCH_OUTPUT), *out2 = Add(BATCH_OUTPUT), *mono = Add(BATCH_MONOCHROME);
  CoNode* lone = Add(BATCH_NEGATIVE);
  Feed(out1, BATCH_FRONT_CLIP, mono);
  Feed(out2, BATCH_FRONT_CLIP, mono);
  CoNode* kept = PortOf(out2, BATCH_FRONT_CLIP);
  // As after processing: every node done, the ports holding mono1's frame.
  int32_t frame = 10;
  // Starts at 1 to pass over the root, which has no Batch data to fill in.
  for (int32_t i = 1; i < CoDatabaseGetSize(db); ++i) {
    BNode* b = B(CoDatabaseGetNode(db, i));
    b->state = BATCH_STATE_DONE, b->iconDirty = 0, b->frame = frame++;
  }
  // The port holds the same frame as the operator feeding it, so a port that is not reset would go
  // on naming the frame of a deleted node.
  B(kept)->frame = B(mono)->frame;
  const int32_t loneFrame = B(lone)->frame;

  // The branch takes mono1 along although out2 still uses it, which is the case this test is
  // about.
  BatchSelectNode(out1, BATCH_SELECT_BRANCH);  // out1 with mono1 below it
  Answer(true);
  BatchDelNode();
  ASSERT_EQ(CoNodeGetNumChildren(kept), 0);
  EXPECT_EQ(B(kept)->frame, -1) << "the deleted operator's frame";
  for (CoNode* n : {kept, out2}) {
    SCOPED_TRACE(CoNodeGetName(n));
    EXPECT_EQ(B(n)->state, BATCH_STATE_DIRTY);
    EXPECT_EQ(B(n)->iconDirty, 1);
  }
  EXPECT_EQ(B(lone)->state, BATCH_STATE_DONE) << "a node the deleted one never fed";
  EXPECT_EQ(B(lone)->frame, loneFrame);
  // The two results are joined so that one check covers both nodes: deletion must not leave its
  // MARKED flag on the port or on the output above it.
  EXPECT_EQ(CoNodeCompareFlag(out2, MARKED) | CoNodeCompareFlag(kept, MARKED), 0);
}

TEST_F(BatchEditTest, ParameterRowsKeepTheRangesInOrder) {
  CoNode* matte = Add(BATCH_AUTO_MATTE);
  CoNode* out = Add(BATCH_OUTPUT);
  // A minimum above the maximum is moved to one below it, but not under zero: 250 against 200
  // becomes 199, and 0.8 against 0.5 becomes 0 instead of -0.5. Equal values are left alone, and
  // the maximum is not changed in any row.
  struct Case {
    float min, max, minAfter;
  } mattes[] = {{0.8f, 0.5f, 0.0f}, {250.0f, 200.0f, 199.0f}, {10.0f, 20.0f, 10.0f}, {20.0f, 20.0f, 20.0f}};
  BatchSelectNode(matte, 0);
  for (const Case& k : mattes) {
    BatchAutoMinNumeric.FloatValue = k.min, BatchAutoMaxNumeric.FloatValue = k.max;
    BatchParameterChange();
    EXPECT_EQ(B(matte)->param.autoMatte.Min, k.minAfter) << k.min << " " << k.max;
    EXPECT_EQ(B(matte)->param.autoMatte.Max, k.max);
  }
  // Frames follow another rule than the matte: a start past the end is set to the end itself, so
  // 20 to 10 becomes 10 to 10, a range of one frame.
  struct Range {
    int32_t start, end, startAfter;
  } ranges[] = {{20, 10, 10}, {5, 30, 5}};
  // The current node is the output's port, yet the values must arrive in the output's own
  // parameters.
  BatchSelectNode(PortOf(out, BATCH_FRONT_CLIP), 0);
  for (const Range& k : ranges) {
    BatchOutputStartNumeric.Value = k.start, BatchOutputEndNumeric.Value = k.end;
    BatchParameterChange();
    EXPECT_EQ(B(out)->param.output.StartFrame, k.startAfter);
    EXPECT_EQ(B(out)->param.output.EndFrame, k.end);
  }

  // The colour picker hands its colour over when it is done (reason 1) only.
  CoNode* col = Add(BATCH_COLOURED);
  BatchSelectNode(col, 0);
  BatchModule.colour = 0x123456;
  // Any colour taken over here would replace the white a new node starts with, so white still
  // being there shows that reason 2 was ignored.
  BatchColourChange(2);
  EXPECT_EQ(B(col)->param.coloured.colour, 0xFFFFFFu);
  BatchColourChange(1);
  EXPECT_EQ(B(col)->param.coloured.colour, 0x123456u);
}

TEST_F(BatchEditTest, AddingAndChangingTheNodeType) {
  BatchModule.autoSelect = 1;
  BatchModule.nodeType = BATCH_LOGIC_OP;
  // The row adds a node of the type held in nodeType and makes it current. With autoSelect on, it
  // also sets the selection and move types that are checked below.
  BatchAddNodeRow();
  CoNode* logic = CoSelectionGetCurrentNode(db);
  ASSERT_TRUE(BatchIsKindNode(logic, BATCH_LOGIC_OP));
  EXPECT_EQ(CoSelectionGetNum(db), 3);  // with its two ports
  EXPECT_EQ(BatchModule.selectType, BATCH_SELECT_CONNECTED);
  EXPECT_EQ(BatchModule.moveType, 1);
  EXPECT_STREQ(BatchModule.curNode, "Logic Ops");

  BatchModule.autoSelect = 0;
  // Switching autoSelect off goes back to branch selection and move type 0, but leaves the three
  // selected nodes as they are.
  BatchAutoSelectChange();
  EXPECT_EQ(BatchModule.selectType, BATCH_SELECT_BRANCH);
  EXPECT_EQ(BatchModule.moveType, 0);

  BatchNodeTypeChange();  // the same type: the selection stays
  EXPECT_EQ(CoSelectionGetNum(db), 3);
  // Only a type that differs from previousNodeType clears the selection; the new type is then
  // remembered for the next comparison.
  BatchModule.nodeType = BATCH_FLIP;
  BatchNodeTypeChange();
  EXPECT_EQ(CoSelectionGetNum(db), 0);
  EXPECT_EQ(BatchModule.previousNodeType, BATCH_FLIP);
}

TEST_F(BatchEditTest, ADoubleClickActsByItsSettings) {
  CoNode* out = Add(BATCH_OUTPUT);
  CoNode* keyer = Add(BATCH_KEYER);
  Feed(out, BATCH_FRONT_CLIP, keyer);
  // Static because the editor hook is a plain function pointer, so the lambda put there cannot
  // capture a local. It has to be set back to zero before each use.
  static int opened;
  opened = 0;
  // The editor table is global, so it is put back at the end for the tests that follow. The checks
  // in between are EXPECTs, which do not leave the function early.
  const BatchNodeEditors keptEditors = BatchEditors;
  BatchEditors.keyer = [] { ++opened; };
  // The value in acted tells whether the click was taken, not whether an editor opened: Output
  // returns 1 with a bell, and the unknown type 7 returns 1 in silence. It is 0 only where the
  // setting for operators or for ports is off.
  struct Case {
    const char* what;
    CoNode* node;
    int32_t process, processType, clip, clipType;
    int32_t acted, bells, opened;
  } cases[] = {
      {"Output has no editor", out, 1, 1, 1, 2, 1, 1, 0},
      {"the Keyer's editor", keyer, 1, 1, 1, 2, 1, 0, 1},
      {"a port opens its owner's editor", PortOf(keyer, BATCH_BACK_CLIP), 1, 1, 1, 1, 1, 0, 1},
      {"operators switched off", keyer, 0, 1, 1, 2, 0, 0, 0},
      {"ports switched off", PortOf(out, BATCH_FRONT_CLIP), 1, 1, 0, 3, 0, 0, 0},
      {"a port fed by an operator takes no clip", PortOf(out, BATCH_FRONT_CLIP), 1, 1, 1, 3, 1, 1, 0},
      {"an unknown action does nothing", keyer, 1, 7, 1, 2, 1, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    BatchModule.doubleClickProcess = k.process, BatchModule.doubleClickProcessType = k.processType;
    BatchModule.doubleClickClip = k.clip, BatchModule.doubleClickClipType = k.clipType;
    opened = 0;
    int32_t acted = -1;
    EXPECT_EQ(Bells([&] { acted = BatchDoubleClick(k.node); }), k.bells);
    EXPECT_EQ(acted, k.acted);
    EXPECT_EQ(opened, k.opened);
  }
  BatchEditors = keptEditors;
}

}  // namespace

namespace {

// The rows spliced into the module's table: none named twice, none already in the table.
TEST(BatchRows, TheSplicedRowsAreInTheModuleTableOnceEach) {
  // The end record has an empty name, which is what stops the loops here and over the module's
  // table.
  static MenuFunctionRecord rows[] = {BATCH_TIMELINE_MENU_ROWS, BATCH_EDIT_MENU_ROWS, MENU_TABLE_END};
  std::set<std::string> names;
  for (const MenuFunctionRecord* r = BatchMenuFunctions; r->Name[0]; ++r)
    EXPECT_TRUE(names.insert(r->Name).second) << r->Name << " twice in the table";
  size_t count = 0;
  for (const MenuFunctionRecord* r = rows; r->Name[0]; ++r, ++count) {
    EXPECT_EQ(names.count(r->Name), 1u) << r->Name;
    EXPECT_TRUE(r->Action || r->SecondAction || r->Kind == MENU_STRING) << r->Name;
  }
  // The loop checks only rows that are still in the macros, so a row dropped from them would go
  // unnoticed without this fixed total of 47. Adding a row means raising it.
  EXPECT_EQ(count, 15u + 32u);
}

}  // namespace

namespace {

// Runs the clip loads without the real clip page: the pick hook is replaced by one that records
// the slots asked for and returns a prepared answer, while the test puts the picked clips in the
// global clip pointers itself.
class BatchClipLoadTest : public BatchEditTest {
 protected:
  void SetUp() override {
    BatchEditTest::SetUp();
    ReelInit();
    keptModel = ModelNeighbours;
    ModelNeighbours = ModelNeighbourHooks{};
    DesktopWireModelHooks(ModelNeighbours);
    keptPick = BatchPickClips;
    // These statics outlive a test, so they are reset each time. An asked of -1 means that the
    // pick was not reached.
    asked = -1;
    answer = 1;
    BatchPickClips = [](int16_t mask, int16_t) -> int32_t {
      asked = mask;
      return answer;
    };
    // The pick comes back to the menu it was made from.
    MenuStackPointer = 1;
    MenuStack[1] = MenuStackEntry{};
    MenuStack[1].Menu = MenuCurrent;
  }
  void TearDown() override {
    BatchPickClips = keptPick;
    // The global pointers are cleared before the clips are removed, so they do not go on naming
    // clips that are gone.
    FrontClipPtr = BackClipPtr = MatteClipPtr = EffectClipPtr = nullptr;
    for (ClipRecord* clip : made) {
      MoClip* object = clip->SoftClip;
      // The extra reference keeps the object valid until removeFromDesktop has returned, whatever
      // references the removal itself gives up. The model hooks are put back only after this loop,
      // so the desktop is still wired while clips leave it.
      object->ref();
      object->removeFromDesktop();
      object->unref();
    }
    MenuStackPointer = 0;
    ModelNeighbours = keptModel;
    ReelInit();
    BatchEditTest::TearDown();
  }
  // Each clip is recorded in made, so TearDown takes it off the desktop even when a check fails.
  ClipRecord* Clip(const char* name) {
    ClipRecord* clip = SoftAllocateClip(SoftVSourceCreate(), 0, 1, -1);
    SoftClipSetName(clip->SoftClip, name);
    made.push_back(clip);
    return clip;
  }
  // Static because the hook is a plain function pointer and its lambda cannot reach members of the
  // fixture object.
  static inline int32_t asked = -1, answer = 1;
  int32_t (*keptPick)(int16_t, int16_t) = nullptr;
  ModelNeighbourHooks keptModel;
  std::vector<ClipRecord*> made;
};

TEST_F(BatchClipLoadTest, PickedClipsGoToThePortsThatNeedThem) {
  CoNode* cc = Add(BATCH_CC);
  CoNode* out = Add(BATCH_OUTPUT);
  Feed(cc, BATCH_BACK_CLIP, out);  // the back has its input
  BatchSelectNode(PortOf(cc, BATCH_FRONT_CLIP), 0);
  BatchShowCurrentNode();
  FrontClipPtr = Clip("shot");
  MatteClipPtr = Clip("");
  ReelReDraw = 0;
  for (CoNode* port : {PortOf(cc, BATCH_FRONT_CLIP), PortOf(cc, BATCH_MATTE_CLIP)}) B(port)->state = BATCH_STATE_DIRTY;

  BatchLoadClipAll();
  // One bit for each slot to fill: 1 for the front and 4 for the matte. The back's bit, 2, is
  // missing because that port is already fed.
  EXPECT_EQ(asked, 1 | 4);
  EXPECT_EQ(ReelReDraw, 1);
  CoNode *front = PortOf(cc, BATCH_FRONT_CLIP), *matte = PortOf(cc, BATCH_MATTE_CLIP);
  EXPECT_STREQ(B(front)->param.clip.clipName, "shot");
  // A clip with an empty name is shown on its port as "Untitled", while the back port, which took
  // no clip, still reads "None".
  EXPECT_STREQ(B(matte)->param.clip.clipName, "Untitled");
  EXPECT_EQ(B(front)->param.clip.clipSet, BatchModule.clipLoaded[0]);
  EXPECT_EQ(B(front)->state, BATCH_STATE_DONE);
  EXPECT_EQ(B(matte)->state, BATCH_STATE_DONE);
  EXPECT_STREQ(B(PortOf(cc, BATCH_BACK_CLIP))->param.clip.clipName, "None");
  EXPECT_EQ(MenuStackPointer, 0);

  // A cancelled pick changes no port.
  answer = 0;
  BatchModule.clipName[0][0] = 0;
  FrontClipPtr = Clip("other");
  // The first load closed the page and left the pointer at 0, so the page is opened again. A
  // cancelled pick must close it too.
  MenuStackPointer = 1;
  BatchLoadClip1();
  EXPECT_EQ(asked, 1);
  EXPECT_STREQ(B(front)->param.clip.clipName, "shot");
  EXPECT_EQ(MenuStackPointer, 0);
}

// The load rows open the clip page before they run: without a current node nothing is
// asked, and the page closes again, whichever load it was.
TEST_F(BatchClipLoadTest, WithoutACurrentNodeThePickPageCloses) {
  Add(BATCH_CC);
  CoSelectionDeselectAll(db);
  // The current node is cleared as well as the selection, since the load rows go by the current
  // node.
  CoSelectionSetCurrentNode(db, nullptr);
  for (void (*load)() : {BatchLoadClip1, BatchLoadClip4, BatchLoadClipAll}) {
    MenuStackPointer = 1;
    load();
    EXPECT_EQ(asked, -1);
    EXPECT_EQ(MenuStackPointer, 0);
  }
}

}  // namespace

namespace {

// Presses in the schematic viewer: nodes drawn at screen positions through a plain 1:1
// camera, the pointer over them.
class BatchPressTest : public BatchEditTest {
 protected:
  // The view spans 320 units from -0.5 to 319.5 over 320 pixels, so a node at position 100 is
  // drawn at the centre of pixel 100 and the pointer can use node positions directly.
  void SetUp() override {
    BatchEditTest::SetUp();
    camera = ChCameraAllocate();
    ChCameraSetViewport(camera, 0, 319, 0, 239);
    ChCameraSetOrtho(camera, 0, -0.5f, 319.5f, -0.5f, 239.5f, -1000, 1000);
    keptCamera = CoDatabaseGetCamera(db);
    CoDatabaseSetCamera(db, camera);
  }
  void TearDown() override {
    // The kept camera goes back first and the test's own is disposed of last, so the database does
    // not hold a disposed camera while the base fixture is torn down.
    CoDatabaseSetCamera(db, keptCamera);
    BatchEditTest::TearDown();
    ChCameraDispose(&camera);
    setvaluator(MOUSEX, 0, -32768, 32767);
    setvaluator(MOUSEY, 0, -32768, 32767);
  }
  // Released, then pressed again and released only after the double-click time.
  static std::vector<PenReading> Late() {
    // Forty readings with the pen up are enough to use up the double-click time, so the press
    // after them belongs to no double click.
    std::vector<PenReading> pen(40, {0, 0, Up});
    pen.push_back({0, 0, Down});
    pen.push_back({0, 0, Up});
    return pen;
  }
  static void PointerAt(int x, int y) {
    setvaluator(MOUSEX, short(x), 0, 319);
    setvaluator(MOUSEY, short(y), 0, 239);
  }
  ChCameraStruct* camera = nullptr;
  ChCameraStruct* keptCamera = nullptr;
};

TEST_F(BatchPressTest, APressSelectsAndADoubleClickWithinTheTimeActs) {
  CoNode* out = Add(BATCH_OUTPUT);
  out->PosX = 100, out->PosY = 100;
  CoNode* port = PortOf(out, BATCH_FRONT_CLIP);
  port->PosX = 200, port->PosY = 100;
  BatchModule.editType = 0;
  BatchModule.selectType = BATCH_SELECT_NODE;
  // The pointer column decides what is hit: 100 is the output, 200 its port and 20 empty space.
  // The bell tells that a double click was acted on, since Output has no editor to open.
  struct Case {
    const char* what;
    int x;
    std::vector<PenReading> pen;  // after the press that started it all
    int bells;
    CoNode* current;
  } cases[] = {
      {"a double click on Output: no editor", 100, {{0, 0, Up}, {0, 0, Down}, {0, 0, Up}}, 1, out},
      {"the second press comes too late", 100, Late(), 0, out},
      {"held down: no double click", 100, std::vector<PenReading>(40, {0, 0, Down}), 0, out},
      {"a press on a port", 200, {{0, 0, Up}}, 0, port},
      {"a press on nothing", 20, {{0, 0, Up}, {0, 0, Down}, {0, 0, Up}}, 0, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Clears the node left by the row before, so a press that selected nothing cannot pass on an
    // old current node.
    CoSelectionDeselectAll(db);
    ScriptedBatchPen::script.assign(k.pen.begin(), k.pen.end());
    PointerAt(k.x, 100);
    EXPECT_EQ(Bells([] { BatchPointerControl(); }), k.bells);
    EXPECT_EQ(CoSelectionGetCurrentNode(db), k.current);
    EXPECT_EQ(BatchModule.selected, k.current ? 1 : 0);
    // The name shown is the operator's in either case, so a press on the port also gives
    // "output1".
    if (k.current) {
      EXPECT_STREQ(BatchModule.nodeName, "output1");
    }
  }
}

}  // namespace
