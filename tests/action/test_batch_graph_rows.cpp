// The Batch rows that add and reset nodes: a new node named from the node-type counter with
// every row at its default, the CC ports hidden by the module's toggles, the confirmed reset
// of a selection, and the clip-slot resets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>

#include "action/batch_graph.h"
#include "action/batch.h"
#include "action/batch_edit.h"
#include "action/batch_node.h"
#include "action/batch_params.h"
#include "base/message.h"
#include "platform/process/process.h"
#include "scene/coEditor.h"
#include "scene/coSelection.h"
#include "shell/menu_dispatch.h"
#include "shell/pointer.h"
#include "tests/action/batch_fixture.h"
#include "tests/support/offscreen.h"
#include "tests/support/test_tmp.h"

namespace {

// A pen that plays a script of pressures and is lifted once the script is done.
class ScriptPen : public PointerTablet {
 public:
  static inline std::deque<int16_t> script;
  const char* name() const override { return "script"; }
  int16_t maxPressure() override { return 1023; }
  bool data(int16_t* x, int16_t* y, int16_t* pressure) override {
    *x = 5, *y = 5;
    *pressure = 0;
    if (!script.empty()) *pressure = script.front(), script.pop_front();
    return true;
  }
};

class BatchRowsTest : public BatchTest {
 protected:
  static void SetUpTestSuite() {
    window = OffscreenWindowOpen(320, 240, "batch");
    PointerTabletOpen = [](const char*) -> std::unique_ptr<PointerTablet> {
      return std::make_unique<ScriptPen>();
    };
    PointerDevice = -1;
    PointerNap = [](long) { return 0L; };
    PointerInit();
    MenuWireEngineRows();
    MessageRead(ZELKO_SOURCE_PATH("/home/bin/res/message.res"));
  }
  static void TearDownTestSuite() {
    PointerUnInit();
    PointerNap = sginap;
    // The small screen goes with the suite: while its window is open a later fixture's
    // screen size is not taken, and the frame areas they draw in would fall outside it.
    winclose(window);
    irisgl::setScreenSize(1280, 1024);
  }
  static inline int32_t window = 0;

  void SetUp() override {
    editor = CoEditorAllocate();
    ASSERT_NE(editor, nullptr);
    kept = BatchModule.editor;
    BatchModule.editor = editor;
    db = CoEditorGetDatabase(editor);
    root = CoDatabaseGetRoot(db);
    std::fill(std::begin(BatchNodeNameCounters), std::end(BatchNodeNameCounters), 1u);
    BatchModule.clip2IsHidden = BatchModule.clip3IsHidden = 0;
    keptHooks = MenuDispatch;
    ScriptPen::script.clear();
  }
  void TearDown() override {
    MenuDispatch = keptHooks;
    MenuItems[Answer] = MenuItemRecord{};
    BatchModule.editor = kept;
    CoEditorDispose(&editor);
    db = nullptr;
  }

  CoNode* Add(int32_t kind) {
    BatchModule.nodeType = kind;
    return BatchAddNode(kind);
  }
  // Runs the reset row, answering its confirmation with a new press on the confirm item or
  // on nothing.
  void Reset(bool confirm) {
    static MenuFunctionRecord* confirmRow = nullptr;
    for (MenuFunctionRecord* r = MenuMenuFunctions; r->Name[0]; ++r)
      if (!std::strcmp(r->Name, "Confirm")) confirmRow = r;
    ASSERT_NE(confirmRow, nullptr);
    MenuItems[Answer] = MenuItemRecord{};
    MenuItems[Answer].Function = confirmRow;
    static int16_t picked;
    picked = confirm ? Answer : -1;
    Asked.clear();
    MenuDispatch.pick = [] {
      Asked = MessageBuffer;  // the question as the press answers it
      return picked;
    };
    ScriptPen::script = {0, 1018, 1018, 0};
    BatchResetNode();
  }
  void Select(std::initializer_list<CoNode*> nodes) {
    CoSelectionDeselectAll(db);
    for (CoNode* n : nodes) CoSelectionAddNodePaths(n, 1);
  }
  static inline std::string Asked;
  static const char* Clip(CoNode* port) { return B(port)->param.clip.clipName; }
  static void Name(CoNode* port, const char* name) {
    std::snprintf(B(port)->param.clip.clipName, BatchClipNameSize, "%s", name);
  }

  static constexpr int16_t Answer = MenuItemsMax - 1;
  CoEditor* editor = nullptr;
  CoEditor* kept = nullptr;
  MenuDispatchHooks keptHooks;
};

TEST_F(BatchRowsTest, AddingANodeNamesItAndShowsEveryRowAtItsDefault) {
  BatchModule.logicOpType = 3;  // the rows still show the node shown last
  std::snprintf(BatchModule.clipName[0], BatchPathSize, "%s", "shot");
  BatchModule.clipLoaded[0] = 1;
  BatchKeyTypeValue = 1;
  CoNode* logic = Add(BATCH_LOGIC_OP);
  ASSERT_NE(logic, nullptr);
  EXPECT_STREQ(CoNodeGetName(logic), "logic1");
  EXPECT_STREQ(BatchModule.nodeName, "logic1");
  EXPECT_EQ(B(logic)->param.typed.Type, 0);
  ASSERT_EQ(CoNodeGetNumChildren(logic), 2);
  EXPECT_STREQ(CoNodeGetName(CoNodeGetChild(logic, 0)), "front");
  EXPECT_STREQ(CoNodeGetName(CoNodeGetChild(logic, 1)), "back");
  // The slots were emptied first, so the new ports name no clip.
  EXPECT_STREQ(Clip(CoNodeGetChild(logic, 0)), "None");
  EXPECT_EQ(B(CoNodeGetChild(logic, 0))->param.clip.clipSet, 0);
  EXPECT_EQ(BatchModule.logicOpType, 0);
  EXPECT_EQ(BatchKeyTypeValue, 0);
  EXPECT_STREQ(BatchCCSetupName, "None (logic1)");

  EXPECT_STREQ(CoNodeGetName(Add(BATCH_LOGIC_OP)), "logic2");
  CoNode* action = Add(BATCH_ACTION);
  ASSERT_EQ(CoNodeGetNumChildren(action), 1);
  EXPECT_EQ(B(CoNodeGetChild(action, 0))->kind, BATCH_BACK_CLIP);
  EXPECT_STREQ(CoNodeGetName(CoNodeGetChild(action, 0)), "back");
  EXPECT_STREQ(B(action)->setupName, "action1");

  // A refused code uses up no name and leaves the rows as they are.
  const int32_t before = CoDatabaseGetSize(db);
  BatchModule.logicOpType = 4;
  for (int32_t kind : {13, 15, -1}) {
    BatchModule.nodeType = kind;
    Capture();
    EXPECT_EQ(BatchAddNode(kind), nullptr);
    EXPECT_EQ(Captured(), "BatchAddNode: Error, unknown node " + std::to_string(kind) + "\n");
  }
  EXPECT_EQ(CoDatabaseGetSize(db), before);
  EXPECT_EQ(BatchModule.logicOpType, 4);
  EXPECT_STREQ(BatchModule.nodeName, "action1");
  EXPECT_STREQ(CoNodeGetName(Add(BATCH_ACTION)), "action2");
}

TEST_F(BatchRowsTest, TheHideTogglesHideOnlyTheInputsOfNewCCNodes) {
  struct Case {
    int32_t back, matte;
  };
  for (const Case c : {Case{0, 0}, Case{1, 0}, Case{0, 1}, Case{1, 1}}) {
    SCOPED_TRACE(testing::Message() << c.back << c.matte);
    BatchModule.clip2IsHidden = c.back, BatchModule.clip3IsHidden = c.matte;
    CoNode* cc = Add(BATCH_CC);
    EXPECT_EQ(CoNodeCompareFlag(CoNodeGetChild(cc, 0), SCHEMATIC_HIDDEN), 0);
    EXPECT_EQ(CoNodeCompareFlag(CoNodeGetChild(cc, 1), SCHEMATIC_HIDDEN) != 0, c.back == 1);
    EXPECT_EQ(CoNodeCompareFlag(CoNodeGetChild(cc, 2), SCHEMATIC_HIDDEN) != 0, c.matte == 1);
    EXPECT_EQ(CoNodeCompareFlag(cc, SCHEMATIC_HIDDEN), 0);
  }
  BatchModule.clip2IsHidden = BatchModule.clip3IsHidden = 1;
  CoNode* qcomp = Add(BATCH_QUICK_COMPOSITE);
  for (int32_t i = 0; i < 3; ++i)
    EXPECT_EQ(CoNodeCompareFlag(CoNodeGetChild(qcomp, i), SCHEMATIC_HIDDEN), 0);
}

// flip1 feeds mono1's port; output1's port is fed by neg1.
class BatchResetRowTest : public BatchRowsTest {
 protected:
  void SetUp() override {
    BatchRowsTest::SetUp();
    flip = Add(BATCH_FLIP), mono = Add(BATCH_MONOCHROME);
    output = Add(BATCH_OUTPUT), neg = Add(BATCH_NEGATIVE);
    flipFront = CoNodeGetChild(flip, 0), monoFront = CoNodeGetChild(mono, 0);
    outputFront = CoNodeGetChild(output, 0);
    ASSERT_EQ(CoNodeAddChild(monoFront, flip), 1);
    ASSERT_EQ(CoNodeAddChild(outputFront, neg), 1);
    for (CoNode* port : {flipFront, monoFront, outputFront}) Name(port, "shot");
    B(flip)->param.typed.Type = 2;
  }
  CoNode *flip, *mono, *output, *neg, *flipFront, *monoFront, *outputFront;
};

TEST_F(BatchResetRowTest, AConfirmedResetResetsTheSelectionAndThePortsItFeeds) {
  Select({flip, flipFront, outputFront});
  MessageClear();
  Reset(true);
  EXPECT_EQ(Asked, "BATCH : Reset the selected nodes ?");
  EXPECT_STREQ(MessageBuffer, "") << "the answered question stays";
  EXPECT_EQ(B(flip)->param.typed.Type, 0);
  EXPECT_STREQ(Clip(flipFront), "None");    // a selected port without input
  EXPECT_STREQ(Clip(monoFront), "None");    // the port the reset operator feeds
  EXPECT_STREQ(Clip(outputFront), "shot");  // a selected port fed by an operator
}

TEST_F(BatchResetRowTest, NothingIsResetUnconfirmedOrWithoutACurrentNode) {
  Select({flip, flipFront});
  Reset(false);
  EXPECT_EQ(B(flip)->param.typed.Type, 2);
  EXPECT_STREQ(Clip(flipFront), "shot");

  CoSelectionDeselectAll(db);
  ScriptPen::script = {7};
  BatchResetNode();
  EXPECT_EQ(ScriptPen::script.size(), 1u);  // no confirmation was asked for
  EXPECT_EQ(B(flip)->param.typed.Type, 2);
}

// After a confirmed reset the panel shows the reset node: an edit of one row writes the whole
// panel back into the node, and must not bring back what the reset cleared.
TEST_F(BatchRowsTest, ResetShowsTheResetNodeSoALaterEditKeepsTheReset) {
  struct Case {
    const char* name;
    int32_t kind;
    BNodeParameters before;  // shown in the panel before the reset
    void (*edit)();          // the user changes one row afterwards
    BNodeParameters want;    // the reset values with that one change
    size_t bytes;
  };
  const Case cases[] = {
      {"auto matte", BATCH_AUTO_MATTE, {.autoMatte = {40.0f, 200.0f, 150.0f}},
       [] { BatchAutoGainNumeric.FloatValue = 120.0f; }, {.autoMatte = {0.0f, 255.0f, 120.0f}},
       sizeof(BNodeAutoMatte)},
      {"posterise", BATCH_POSTERISE, {.posterise = {2, 8}}, [] { BatchPostLevelNumeric.Value = 5; },
       {.posterise = {0, 5}}, sizeof(BNodePosterise)},
      {"quick composite", BATCH_QUICK_COMPOSITE, {.quickComposite = {30.0f, 40.0f, 0, 2}},
       [] { BatchQCompInvertValue = 1; }, {.quickComposite = {100.0f, 100.0f, 1, 0}},
       sizeof(BNodeQuickComposite)},
      {"output", BATCH_OUTPUT, {.output = {1, 10, 20}}, [] { BatchOutputEndNumeric.Value = 50; },
       {.output = {0, 1, 50}}, sizeof(BNodeOutput)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CoNode* node = Add(c.kind);
    ASSERT_NE(node, nullptr);
    std::memcpy(&B(node)->param, &c.before, c.bytes);
    Select({node});
    BatchShowCurrentNode();
    Reset(true);
    c.edit();
    BatchParameterChange();
    EXPECT_EQ(std::memcmp(&B(node)->param, &c.want, c.bytes), 0) << "the edit brought back values the reset cleared";
  }

  // A reset port shows no clip in its slot any more.
  CoNode* flip = Add(BATCH_FLIP);
  CoNode* front = CoNodeGetChild(flip, 0);
  Name(front, "shot");
  B(front)->param.clip.clipSet = 1;
  Select({front});
  BatchShowCurrentNode();
  ASSERT_STREQ(BatchModule.clipName[0], "shot");
  Reset(true);
  EXPECT_STREQ(Clip(front), "None");
  EXPECT_STREQ(BatchModule.clipName[0], "None");
}

TEST_F(BatchResetRowTest, ClipResetsEmptyTheSlotAndTheCurrentOperatorsPort) {
  void (*const rows[])() = {BatchClip1Reset, BatchClip2Reset, BatchClip3Reset, BatchClip4Reset};
  // Without a current node only the slot changes.
  CoSelectionDeselectAll(db);
  std::snprintf(BatchModule.clipName[1], BatchPathSize, "%s", "shot");
  BatchModule.clipHasInput[1] = 1, BatchModule.clipLoaded[1] = 1;
  BatchModule.clipOffset[1].Value = 4;
  BatchClip2Reset();
  EXPECT_STREQ(BatchModule.clipName[1], "None");
  EXPECT_EQ(BatchModule.clipHasInput[1], 0);
  EXPECT_EQ(BatchModule.clipLoaded[1], 0);
  EXPECT_EQ(BatchModule.clipOffset[1].Value, 0);

  // With a port current, its operator's port of the slot is reset, and only that one.
  CoNode* keyer = Add(BATCH_KEYER);
  for (int32_t i = 0; i < 3; ++i) Name(CoNodeGetChild(keyer, i), "shot");
  Select({CoNodeGetChild(keyer, 0)});
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k + 1);
    rows[k]();
    for (int32_t i = 0; i < 3; ++i)
      EXPECT_STREQ(Clip(CoNodeGetChild(keyer, i)), i <= k ? "None" : "shot");
  }
}

}  // namespace
