// The Batch node record: a new record and its binding to the scene node, the kind table's
// defaults through each kind's reset, the dirty marks a reset sends downstream, the kind tests
// and classification, the operator of a port, the child of a kind, the specifics hooks and the
// scene-file registration.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "action/batch_node.h"
#include "scene/coNodeIO.h"
#include "tests/action/batch_fixture.h"

namespace {

using BatchNodeTest = BatchTest;

TEST_F(BatchNodeTest, NewNodeCarriesAFreshRecordAndTheBatchHooks) {
  const int32_t before = CoDatabaseGetSize(db);
  CoNode* node = Make(BATCH_OUTPUT, "output1");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(CoNodeGetType(node), CO_NODE_BATCH);
  EXPECT_EQ(node->node3D, nullptr);
  EXPECT_STREQ(CoNodeGetName(node), "output1");
  EXPECT_EQ(CoNodeGetParent(node, 0), root);
  EXPECT_EQ(CoDatabaseGetSize(db), before + 1);
  BNode* b = B(node);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->kind, BATCH_OUTPUT);
  EXPECT_EQ(b->state, BATCH_STATE_DIRTY);
  EXPECT_EQ(b->iconDirty, 1);
  EXPECT_EQ(b->frame, -1);
  EXPECT_EQ(b->setupNameSet, 0);
  EXPECT_STREQ(b->setupName, "");
  // Not reset: the parameters are zeros.
  EXPECT_EQ(b->param.output.LocalStartEnd, 0);
  EXPECT_EQ(b->param.output.StartFrame, 0);
  EXPECT_EQ(b->param.output.EndFrame, 0);
  const BatchKind* kind = BatchGetKind(BATCH_OUTPUT);
  EXPECT_EQ(b->read, kind->read);
  EXPECT_EQ(b->write, kind->write);
  EXPECT_EQ(b->reset, kind->reset);
  EXPECT_EQ(node->disposeHook, BatchNodeDisposeHook);
  EXPECT_EQ(node->readSpecificsHook, BatchNodeReadSpecifics);
  EXPECT_EQ(node->writeSpecificsHook, BatchNodeWriteSpecifics);
  // The dispose hook frees the record (the sanitiser sees a leak otherwise).
  CoNodeDispose(&node);
  EXPECT_EQ(CoDatabaseGetSize(db), before);
}

TEST_F(BatchNodeTest, UnknownKindCodesMakeNoNode) {
  const int32_t before = CoDatabaseGetSize(db);
  for (int32_t code : {-1, 13, 14, 19}) {
    Capture();
    EXPECT_EQ(BatchNodeAllocate(db, code, "x", nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr),
              nullptr);
    EXPECT_EQ(Captured(), "BatchNodeAllocate: Error, unknown node " + std::to_string(code) + "\n");
    EXPECT_EQ(BatchGetKind(code), nullptr);
  }
  EXPECT_EQ(CoDatabaseGetSize(db), before);
  EXPECT_EQ(BatchNodeAllocate(nullptr, BATCH_OUTPUT, "x", nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr),
            nullptr);
}

// Each kind's reset brings the kind table's defaults over scrambled parameters and a missing
// state; Monochrome and Negative have none.
TEST_F(BatchNodeTest, ResetsGiveEachKindItsDefaults) {
  struct Case {
    int32_t code;
    std::vector<int32_t> words;  // the parameter area's first words after the reset
    bool setupFromName;
  };
  auto f = [](float v) {
    int32_t w;
    std::memcpy(&w, &v, 4);
    return w;
  };
  const Case cases[] = {
      {BATCH_QUICK_COMPOSITE, {f(100), f(100), 0, 0}, false},
      {BATCH_POSTERISE, {0, 2}, false},
      {BATCH_OUTPUT, {0, 1, 100}, false},
      {BATCH_LOGIC_OP, {0}, false},
      {BATCH_KEYER, {0}, true},
      {BATCH_FLIP, {0}, false},
      {BATCH_FILTER, {}, true},
      {BATCH_COLOURED, {0, 0x00FFFFFF}, false},
      {BATCH_CC, {}, true},
      {BATCH_AUTO_MATTE, {f(0), f(255), f(100)}, false},
      {BATCH_ACTION, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(BatchGetKind(c.code)->name);
    CoNode* node = Make(c.code, "keyer7");
    BNode* b = B(node);
    std::memset(&b->param, 0x5A, sizeof b->param);
    b->state = BATCH_STATE_MISSING;
    b->setupNameSet = BatchSetupNameFile;
    std::strcpy(b->setupName, "warm");
    ASSERT_NE(b->reset, nullptr);
    b->reset(b, node);
    EXPECT_EQ(b->state, BATCH_STATE_DIRTY);
    int32_t words[4];
    std::memcpy(words, &b->param, sizeof words);
    EXPECT_EQ(std::vector<int32_t>(words, words + c.words.size()), c.words);
    EXPECT_STREQ(b->setupName, c.setupFromName ? "keyer7" : "warm");
    EXPECT_EQ(b->setupNameSet, c.setupFromName ? 0 : BatchSetupNameFile);
  }
  EXPECT_EQ(BatchGetKind(BATCH_MONOCHROME)->reset, nullptr);
  EXPECT_EQ(BatchGetKind(BATCH_NEGATIVE)->reset, nullptr);
}

TEST_F(BatchNodeTest, PortResetForgetsTheClipButKeepsTheLowerIdentityWords) {
  for (int32_t code : {BATCH_FRONT_CLIP, BATCH_BACK_CLIP, BATCH_MATTE_CLIP, BATCH_DISP_CLIP}) {
    CoNode* port = Make(code, "front");
    BNode* b = B(port);
    EXPECT_EQ(b->reset, BatchClipReset);
    b->param.clip = {{7, 1000, 2000}, "shot 12", 3, 1};
    b->frame = 42;
    b->state = BATCH_STATE_MISSING;
    b->iconDirty = 0;
    b->reset(b, port);
    EXPECT_EQ(b->param.clip.clipId.host, 0);
    EXPECT_EQ(b->param.clip.clipId.seconds, 1000);
    EXPECT_EQ(b->param.clip.clipId.microseconds, 2000);
    EXPECT_STREQ(b->param.clip.clipName, "None");
    EXPECT_EQ(b->param.clip.clipOffset, 0);
    EXPECT_EQ(b->param.clip.clipSet, 0);
    EXPECT_EQ(b->frame, -1);
    EXPECT_EQ(b->state, BATCH_STATE_DIRTY);
    EXPECT_EQ(b->iconDirty, 1);
  }
}

// output1 <- front <- cc1 <- (front, back, matte): a reset of cc1 dirties what uses its
// result, once, and leaves its own inputs alone; a missing node stays missing.
TEST_F(BatchNodeTest, ResetMarksEverythingDownstreamDirty) {
  CoNode* output = MakeWithPorts(BATCH_OUTPUT, "output1");
  CoNode* cc = MakeWithPorts(BATCH_CC, "cc1");
  CoNode* feed = CoNodeGetChild(output, 0);
  ASSERT_EQ(CoNodeAddChild(feed, cc), 1);
  // A second consumer of cc1 whose result is missing.
  CoNode* flip = MakeWithPorts(BATCH_FLIP, "flip1");
  ASSERT_EQ(CoNodeAddChild(CoNodeGetChild(flip, 0), cc), 1);
  for (int32_t i = 0; i < CoDatabaseGetSize(db); ++i)
    if (BNode* b = B(CoDatabaseGetNode(db, i))) b->state = BATCH_STATE_DONE, b->iconDirty = 0;
  B(flip)->state = BATCH_STATE_MISSING;

  B(cc)->reset(B(cc), cc);
  EXPECT_EQ(B(cc)->state, BATCH_STATE_DIRTY);
  for (CoNode* n : {cc, feed, output, CoNodeGetChild(flip, 0), flip}) {
    SCOPED_TRACE(CoNodeGetName(n));
    EXPECT_EQ(B(n)->iconDirty, 1);
  }
  EXPECT_EQ(B(feed)->state, BATCH_STATE_DIRTY);
  EXPECT_EQ(B(output)->state, BATCH_STATE_DIRTY);
  EXPECT_EQ(B(flip)->state, BATCH_STATE_MISSING);
  for (int32_t i = 0; i < CoNodeGetNumChildren(cc); ++i) {
    EXPECT_EQ(B(CoNodeGetChild(cc, i))->state, BATCH_STATE_DONE);
    EXPECT_EQ(B(CoNodeGetChild(cc, i))->iconDirty, 0);
  }
  // The downward mark reaches cc1's ports from output1 and leaves flip1 alone.
  for (int32_t i = 0; i < CoNodeGetNumChildren(cc); ++i) B(CoNodeGetChild(cc, i))->state = 0;
  B(flip)->iconDirty = 0;
  BatchMarkDirty(output);
  for (int32_t i = 0; i < CoNodeGetNumChildren(cc); ++i)
    EXPECT_EQ(B(CoNodeGetChild(cc, i))->state, BATCH_STATE_DIRTY);
  EXPECT_EQ(B(flip)->iconDirty, 0);
}

TEST_F(BatchNodeTest, KindTestsAndClassification) {
  CoNode* logic = Make(BATCH_LOGIC_OP, "logic1");
  CoNode* port = Make(BATCH_MATTE_CLIP, "matte");
  // A node of another type with a kind record of its own is no Batch node.
  CoNode* axis = CoNodeAllocate(db, "axis1", CO_NODE_AXIS, 0);
  int32_t foreign[64] = {BATCH_LOGIC_OP};
  axis->kindRecord = foreign;
  // A Batch-typed node whose record has gone (a copy made without one).
  CoNode* bare = CoNodeAllocate(db, "bare", CO_NODE_BATCH, 0);
  struct Case {
    CoNode* node;
    int32_t isLogic, isMatte, isBatch, isPort;
  };
  const Case cases[] = {
      {logic, 1, 0, 1, 0}, {port, 0, 1, 1, 1}, {axis, 0, 0, 0, 0},
      {bare, 0, 0, 0, 0},  {nullptr, 0, 0, 0, 0},
  };
  const BatchKind* logicKind = BatchGetKind(BATCH_LOGIC_OP);
  const BatchKind* matteKind = BatchGetKind(BATCH_MATTE_CLIP);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.node ? CoNodeGetName(c.node) : "null");
    EXPECT_EQ(logicKind->recognise(c.node), c.isLogic);
    EXPECT_EQ(matteKind->recognise(c.node), c.isMatte);
    EXPECT_EQ(BatchIsBatchNode(c.node), c.isBatch);
    EXPECT_EQ(BatchIsPortNode(c.node), c.isPort);
  }
  axis->kindRecord = nullptr;
  // The specifics hooks refuse nodes without record.
  EXPECT_EQ(BatchNodeReadSpecifics(bare, stdin), 0);
  EXPECT_EQ(BatchNodeWriteSpecifics(nullptr, stdout), 0);
}

TEST_F(BatchNodeTest, OperatorOfANode) {
  CoNode* cc = MakeWithPorts(BATCH_CC, "cc1");
  CoNode* back = CoNodeGetChild(cc, 1);
  CoNode* orphan = Make(BATCH_FRONT_CLIP, "front");  // under the root only
  CoNode* axis = CoNodeAllocate(db, "axis1", CO_NODE_AXIS, 0);
  CoNode* underAxis = Make(BATCH_BACK_CLIP, "back");
  ASSERT_EQ(CoNodeAddChild(axis, underAxis), 1);
  struct Case {
    CoNode* node;
    CoNode* op;
  };
  const Case cases[] = {{cc, cc}, {back, cc}, {orphan, nullptr}, {underAxis, nullptr},
                        {axis, nullptr}, {nullptr, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.node ? CoNodeGetName(c.node) : "null");
    CoNode* op = axis;
    BNode* opB = B(cc);
    EXPECT_EQ(BatchGetOperator(c.node, &op, &opB), c.op ? 1 : 0);
    EXPECT_EQ(op, c.op);
    EXPECT_EQ(opB, c.op ? B(c.op) : nullptr);
  }
}

TEST_F(BatchNodeTest, ChildOfAKind) {
  CoNode* logic = MakeWithPorts(BATCH_LOGIC_OP, "logic1");
  CoNode* child = nullptr;
  BNode* childB = nullptr;
  EXPECT_EQ(BatchFindChildOfKind(logic, BATCH_MATTE_CLIP, &child, &childB), 0);
  EXPECT_EQ(BatchFindChildOfKind(logic, BATCH_BACK_CLIP, &child, &childB), 1);
  EXPECT_EQ(child, CoNodeGetChild(logic, 1));
  EXPECT_EQ(childB, B(child));
  EXPECT_STREQ(CoNodeGetName(child), "back");
  EXPECT_EQ(BatchFindChildOfKind(CoNodeGetChild(logic, 0), BATCH_FRONT_CLIP, &child, &childB), 0);
  // The walk stops at a child without record.
  CoNode* axis = CoNodeAllocate(db, "axis1", CO_NODE_AXIS, 0);
  ASSERT_EQ(CoNodeInsertChild(logic, axis, 0), 1);
  EXPECT_EQ(BatchFindChildOfKind(logic, BATCH_BACK_CLIP, &child, &childB), 0);
  EXPECT_EQ(child, axis);
  EXPECT_EQ(childB, nullptr);
}

// The kinds join the scene file in the order Batch files were written with, one run after
// whatever kinds other modules registered before; a file's node is recognised by the kind it
// carries and made bare by its creator.
TEST_F(BatchNodeTest, RegistrationOrderAndCreators) {
  BatchRegisterNodeKinds();
  std::vector<std::string> names;
  const CoPointerList* methods = CoNodeIOGetMethods();
  for (int32_t i = 0; i < CoPointerListGetSize(methods); ++i)
    names.push_back(static_cast<CoNodeIOMethod*>(CoPointerListGet(methods, i))->name);
  const std::vector<std::string> expected = {
      "Output", "Monochrome", "Negative", "Coloured", "LogicOp", "Flip", "AutoMatte", "Posterise",
      "CC", "Keyer", "Filter", "QuickComposite", "Action", "FrontClip", "BackClip", "MatteClip",
      "DispClip"};
  const auto first = std::find(names.begin(), names.end(), expected[0]);
  ASSERT_NE(first, names.end());
  const size_t from = size_t(first - names.begin());
  ASSERT_GE(names.size(), from + expected.size());
  EXPECT_EQ(std::vector<std::string>(first, first + std::ptrdiff_t(expected.size())), expected);
  for (size_t i = 0; i < names.size(); ++i) {  // no Batch kind outside the run
    if (i < from || i >= from + expected.size()) {
      EXPECT_EQ(std::find(expected.begin(), expected.end(), names[i]), expected.end()) << names[i];
    }
  }

  // The creators fill the database being read; any read sets it.
  char text[] = "ConcreteEnd\n";
  FILE* file = fmemopen(text, std::strlen(text), "r");
  CoNodeReadFileOne(file, db);
  std::fclose(file);
  ASSERT_EQ(CoNodeReadGetDatabase(), db);
  for (const BatchKind& kind : BatchKinds) {
    SCOPED_TRACE(kind.name);
    CoNode* node = kind.create();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(CoNodeGetDatabase(node), db);
    EXPECT_STREQ(CoNodeGetName(node), "");
    EXPECT_EQ(CoNodeGetNumChildren(node), 0);
    EXPECT_EQ(B(node)->kind, kind.code);
    EXPECT_EQ(B(node)->state, BATCH_STATE_DIRTY);
    EXPECT_STREQ(CoNodeIOGetKindName(node), kind.name);
  }
}

}  // namespace
