// The parameter rows of the Batch node kinds: each kind's fields through its rows and back,
// the dirty marks a row change sends downstream, the setup-name fields, the clip slots of the
// ports, and the row defaults.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "action/batch_graph.h"
#include "action/batch.h"
#include "action/batch_params.h"
#include "scene/coEditor.h"
#include "scene/coSelection.h"
#include "tests/action/batch_fixture.h"

namespace {

// The graph lives in the Batch editor's database, where the rows find the current node.
class BatchParamsTest : public BatchTest {
 protected:
  void SetUp() override {
    editor = CoEditorAllocate();
    ASSERT_NE(editor, nullptr);
    kept = BatchModule.editor;
    BatchModule.editor = editor;
    db = CoEditorGetDatabase(editor);
    root = CoDatabaseGetRoot(db);
    std::snprintf(BatchModule.nodeName, sizeof BatchModule.nodeName, "%s", "next1");
    BatchResetAllMenus();
  }
  void TearDown() override {
    BatchModule.editor = kept;
    CoEditorDispose(&editor);
    db = nullptr;
  }

  CoNode* Create(int32_t code, const char* name) {
    const BatchKind* k = BatchGetKind(code);
    return BatchNodeCreate(db, code, name, k->read, k->write, k->fromUI, k->toUI, k->reset,
                           k->process, k->ports, k->portCount);
  }
  static void ToUI(CoNode* n) { B(n)->toUI(B(n), n); }
  static void FromUI(CoNode* n) { B(n)->fromUI(B(n), n); }

  // Every row value and field, as text, to see what a call changed.
  static std::vector<std::string> Rows() {
    std::vector<std::string> v;
    auto i = [&](int64_t x) { v.push_back(std::to_string(x)); };
    auto f = [&](float x) { v.push_back(std::to_string(x)); };
    i(BatchOutputLocalValue), i(BatchOutputStartNumeric.Value), i(BatchOutputEndNumeric.Value);
    i(BatchModule.colourType), i(BatchModule.colour), i(BatchModule.logicOpType);
    i(BatchFlipTypeValue);
    f(BatchAutoMinNumeric.FloatValue), f(BatchAutoMaxNumeric.FloatValue);
    f(BatchAutoGainNumeric.FloatValue), i(BatchPostTypeValue), i(BatchPostLevelNumeric.Value);
    f(BatchQCompFrontNumeric.FloatValue), f(BatchQCompBackNumeric.FloatValue);
    i(BatchQCompInvertValue), i(BatchQCompTypeValue), i(BatchKeyTypeValue);
    for (const char* s : {BatchCCSetupName, BatchKeyerSetupName, BatchFilterSetupName,
                          BatchActionSetupName})
      v.push_back(s);
    for (int k = 0; k < BatchPortSlots; ++k) {
      v.push_back(BatchModule.clipName[k]);
      i(BatchModule.clipOffset[k].Value), i(BatchModule.clipHasInput[k]);
      i(BatchModule.clipId[k].host);
      i(BatchModule.clipId[k].seconds), i(BatchModule.clipLoaded[k]);
    }
    return v;
  }

  CoEditor* editor = nullptr;
  CoEditor* kept = nullptr;
};

TEST_F(BatchParamsTest, EachKindsFieldsGoThroughItsRowsAndBack) {
  struct Case {
    int32_t kind;
    std::function<void(BNodeParameters&)> set;
    std::function<std::vector<double>()> rows;  // the rows, in field order
    std::vector<double> fields;                 // what set stored, in the same order
  };
  const Case cases[] = {
      {BATCH_OUTPUT, [](BNodeParameters& p) { p.output = {1, 7, 90}; },
       [] {
         return std::vector<double>{double(BatchOutputLocalValue),
                                    double(BatchOutputStartNumeric.Value),
                                    double(BatchOutputEndNumeric.Value)};
       },
       {1, 7, 90}},
      {BATCH_COLOURED, [](BNodeParameters& p) { p.coloured = {4, 0x00123456u}; },
       [] {
         return std::vector<double>{double(BatchModule.colourType), double(BatchModule.colour)};
       },
       {4, double(0x00123456u)}},
      {BATCH_LOGIC_OP, [](BNodeParameters& p) { p.typed.Type = 3; },
       [] { return std::vector<double>{double(BatchModule.logicOpType)}; }, {3}},
      {BATCH_FLIP, [](BNodeParameters& p) { p.typed.Type = 2; },
       [] { return std::vector<double>{double(BatchFlipTypeValue)}; }, {2}},
      {BATCH_AUTO_MATTE, [](BNodeParameters& p) { p.autoMatte = {10.5f, 200.0f, 300.0f}; },
       [] {
         return std::vector<double>{BatchAutoMinNumeric.FloatValue,
                                    BatchAutoMaxNumeric.FloatValue,
                                    BatchAutoGainNumeric.FloatValue};
       },
       {10.5, 200, 300}},
      {BATCH_POSTERISE, [](BNodeParameters& p) { p.posterise = {2, 9}; },
       [] {
         return std::vector<double>{double(BatchPostTypeValue),
                                    double(BatchPostLevelNumeric.Value)};
       },
       {2, 9}},
      {BATCH_QUICK_COMPOSITE,
       [](BNodeParameters& p) { p.quickComposite = {-25.0f, 60.0f, 1, 2}; },
       [] {
         return std::vector<double>{BatchQCompFrontNumeric.FloatValue,
                                    BatchQCompBackNumeric.FloatValue,
                                    double(BatchQCompInvertValue), double(BatchQCompTypeValue)};
       },
       {-25, 60, 1, 2}},
      {BATCH_KEYER, [](BNodeParameters& p) { p.typed.Type = 1; },
       [] { return std::vector<double>{double(BatchKeyTypeValue)}; }, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    CoNode* shown = Create(c.kind, "shown");
    c.set(B(shown)->param);
    ToUI(shown);
    EXPECT_EQ(c.rows(), c.fields);
    // A second node of the kind takes the rows, and only its own fields change.
    CoNode* other = Create(c.kind, "other");
    const BNode before = *B(other);
    FromUI(other);
    BNode expected = before;
    c.set(expected.param);
    EXPECT_EQ(std::memcmp(&B(other)->param, &expected.param, sizeof expected.param), 0);
    EXPECT_STREQ(B(other)->setupName, before.setupName);
    EXPECT_EQ(B(other)->setupNameSet, before.setupNameSet);
  }
}

TEST_F(BatchParamsTest, ARowChangeReachesTheCurrentNodeAndEverythingAboveIt) {
  // post1 feeds output1; post1's own input is a clip port.
  CoNode* post = Create(BATCH_POSTERISE, "post1");
  CoNode* output = Create(BATCH_OUTPUT, "output1");
  CoNode* outputFront = CoNodeGetChild(output, 0);
  CoNode* postFront = CoNodeGetChild(post, 0);
  ASSERT_EQ(CoNodeAddChild(outputFront, post), 1);
  for (CoNode* n : {post, output, outputFront, postFront}) B(n)->state = BATCH_STATE_DONE;
  B(post)->param.posterise = {1, 4};
  ToUI(post);
  BatchPostTypeValue = 2;  // the row shows another type than the node holds
  BatchPostLevelNumeric.Value = 7;

  // With a port current, the row acts on the port's operator.
  CoSelectionAddNodePaths(postFront, 0);
  ASSERT_EQ(CoSelectionGetCurrentNode(db), postFront);
  BatchNodeParameterChanged();
  EXPECT_EQ(B(post)->param.posterise.Level, 7);
  EXPECT_EQ(B(post)->param.posterise.Type, 2);
  for (CoNode* n : {post, outputFront, output}) EXPECT_EQ(B(n)->state, BATCH_STATE_DIRTY);
  EXPECT_EQ(B(postFront)->state, BATCH_STATE_DONE);  // below the change: still valid

  // Kinds without rows take nothing and mark nothing; no current node does nothing.
  CoNode* mono = Create(BATCH_MONOCHROME, "mono1");
  B(mono)->state = BATCH_STATE_DONE;
  CoSelectionDeselectAll(db);
  CoSelectionAddNodePaths(mono, 0);
  BatchNodeParameterChanged();
  EXPECT_EQ(B(mono)->state, BATCH_STATE_DONE);
  CoSelectionDeselectAll(db);
  BatchNodeParameterChanged();
}

TEST_F(BatchParamsTest, SetupFieldsShowTheFileOrTheDefaultName) {
  struct Case {
    int32_t kind;
    const char* field;
  };
  const Case cases[] = {{BATCH_CC, BatchCCSetupName},
                        {BATCH_KEYER, BatchKeyerSetupName},
                        {BATCH_FILTER, BatchFilterSetupName},
                        {BATCH_ACTION, BatchActionSetupName}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    CoNode* node = Create(c.kind, "cc2");
    ToUI(node);
    EXPECT_STREQ(c.field, "None (cc2)");
    std::snprintf(B(node)->setupName, BatchSetupNameSize, "%s", "warm");
    B(node)->setupNameSet = BatchSetupNameFile;
    ToUI(node);
    EXPECT_STREQ(c.field, "warm");
    // A default name that fills the whole record is cut to the field, bracket and all.
    std::memset(B(node)->setupName, 'n', BatchSetupNameSize - 1);
    B(node)->setupName[BatchSetupNameSize - 1] = '\0';
    B(node)->setupNameSet = BatchSetupNameDefault;
    ToUI(node);
    EXPECT_EQ(std::strlen(c.field), size_t(BatchSetupFieldSize - 1));
    EXPECT_EQ(std::string(c.field, 7), "None (n");
    // The setup of CC, Filter and Action changes only through its own rows.
    const BNode before = *B(node);
    FromUI(node);
    EXPECT_EQ(std::memcmp(B(node)->setupName, before.setupName, BatchSetupNameSize), 0);
  }
}

TEST_F(BatchParamsTest, ClipSlotsShowThePortsClipOrTheOperatorFeedingIt) {
  CoNode* logic = Create(BATCH_LOGIC_OP, "logic1");
  CoNode* front = CoNodeGetChild(logic, 0);
  CoNode* back = CoNodeGetChild(logic, 1);
  CoNode* mono = Create(BATCH_MONOCHROME, "mono1");
  ASSERT_EQ(CoNodeAddChild(back, mono), 1);
  BNodeClip& clip = B(back)->param.clip;
  std::snprintf(clip.clipName, BatchClipNameSize, "%s", "shot 12");
  clip.clipOffset = 5, clip.clipSet = 1, clip.clipId = {7, 8, 9};
  B(front)->param.clip = clip;

  ToUI(back);
  EXPECT_STREQ(BatchModule.clipName[1], "mono1");
  EXPECT_EQ(BatchModule.clipHasInput[1], 1);
  EXPECT_EQ(BatchModule.clipOffset[1].Value, 0);
  EXPECT_EQ(BatchModule.clipId[1].host, 0);
  EXPECT_EQ(BatchModule.clipLoaded[1], 0);
  EXPECT_STREQ(clip.clipName, "shot 12");  // showing does not change the port

  ToUI(front);
  EXPECT_STREQ(BatchModule.clipName[0], "shot 12");
  EXPECT_EQ(BatchModule.clipHasInput[0], 0);
  EXPECT_EQ(BatchModule.clipOffset[0].Value, 5);
  EXPECT_EQ(BatchModule.clipId[0].host, 7);
  EXPECT_EQ(BatchModule.clipId[0].microseconds, 9);
  EXPECT_EQ(BatchModule.clipLoaded[0], 1);

  // A port whose child is another port is malformed: the slot is left as it is.
  CoNode* stray = Create(BATCH_FLIP, "flip1");
  CoNode* strayFront = CoNodeGetChild(stray, 0);
  ASSERT_EQ(CoNodeAddChild(strayFront, Make(BATCH_BACK_CLIP, "loose")), 1);
  const std::vector<std::string> rows = Rows();
  ToUI(strayFront);
  EXPECT_EQ(Rows(), rows);
}

TEST_F(BatchParamsTest, APortTakesItsSlotAndMarksWhatUsesIt) {
  CoNode* keyer = Create(BATCH_KEYER, "keyer1");
  CoNode* keyin = CoNodeGetChild(keyer, 2);
  for (CoNode* n : {keyer, keyin}) B(n)->state = BATCH_STATE_DONE, B(n)->iconDirty = 0;
  std::string longName(200, 'c');
  std::snprintf(BatchModule.clipName[2], BatchPathSize, "%s", longName.c_str());
  BatchModule.clipOffset[2].Value = -3;
  BatchModule.clipId[2] = {1, 2, 3};
  BatchModule.clipLoaded[2] = 1;
  // The slot's row acts on the current operator's port of that slot only.
  CoSelectionAddNodePaths(keyer, 0);
  BatchClip3Changed();
  for (int32_t i : {0, 1}) EXPECT_STREQ(B(CoNodeGetChild(keyer, i))->param.clip.clipName, "None");
  const BNodeClip& clip = B(keyin)->param.clip;
  EXPECT_EQ(std::string(clip.clipName), longName.substr(0, BatchClipNameSize - 1));
  EXPECT_EQ(clip.clipOffset, -3);
  EXPECT_EQ(clip.clipId.host, 1);
  EXPECT_EQ(clip.clipId.seconds, 2);
  EXPECT_EQ(clip.clipId.microseconds, 3);
  EXPECT_EQ(clip.clipSet, 1);
  EXPECT_EQ(B(keyin)->iconDirty, 1);
  // The port looked for its clip at once: the named clip is on no desktop here.
  EXPECT_EQ(B(keyin)->state, BATCH_STATE_MISSING);
  EXPECT_EQ(B(keyer)->state, BATCH_STATE_DIRTY);
  EXPECT_EQ(B(keyer)->iconDirty, 1);
}

TEST_F(BatchParamsTest, ResetsPutTheRowsToTheirDefaults) {
  // Kinds without rows change nothing.
  BatchOutputStartNumeric.Value = 40;
  BatchModule.clipHasInput[3] = 1;
  std::snprintf(BatchCCSetupName, BatchSetupFieldSize, "%s", "kept");
  const std::vector<std::string> rows = Rows();
  for (int32_t kind : {-1, 3, 4, 13, 14, 19}) {
    BatchResetKindMenus(kind);
    EXPECT_EQ(Rows(), rows) << kind;
  }

  // Everything else goes back to the defaults, the setup fields naming the next node.
  for (int k = 0; k < BatchPortSlots; ++k) {
    std::snprintf(BatchModule.clipName[k], BatchPathSize, "%s", "x");
    BatchModule.clipOffset[k].Value = 9, BatchModule.clipHasInput[k] = 1;
    BatchModule.clipLoaded[k] = 1;
    BatchModule.clipId[k] = {4, 5, 6};
  }
  std::snprintf(BatchModule.nodeName, sizeof BatchModule.nodeName, "%s", "keyer4");
  BatchResetAllMenus();
  std::vector<std::string> expected = {
      "0", "1", "100",                            // Output: local, start, end
      "0", "16777215", "0", "0",                  // Coloured type and colour, LogicOp, Flip
      "0.000000", "255.000000", "100.000000",     // AutoMatte
      "0", "2",                                   // Posterise
      "100.000000", "100.000000", "0", "0", "0",  // QuickComposite, Keyer type
      "None (keyer4)", "None (keyer4)", "None (keyer4)", "None (keyer4)"};
  // A slot forgets its clip's host word only: the other identity words stay.
  for (int k = 0; k < BatchPortSlots; ++k)
    expected.insert(expected.end(), {"None", "0", "0", "0", "5", "0"});
  EXPECT_EQ(Rows(), expected);
}

}  // namespace
