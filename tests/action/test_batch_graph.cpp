// Batch graph building: unique names from the per-kind counters, an operator made with its
// ports (and nothing left behind when a node cannot be made), and the link rule the schematic
// editor asks before every link and unlink.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "action/batch.h"
#include "action/batch_graph.h"
#include "action/batch_params.h"
#include "platform/irisgl/calllog.h"
#include "scene/coSelection.h"
#include "tests/action/batch_fixture.h"

namespace {

// The name counters and clip slots are module globals that outlive a test, so this fixture puts
// both back to their starting values before each one. The literal names and clip states expected
// below hold only from that start, whatever order the tests run in.
class BatchGraphTest : public BatchTest {
 protected:
  void SetUp() override {
    BatchTest::SetUp();
    // The counters hold the next suffix, not the last one given out: starting at 1, the first
    // Keyer is keyer1.
    std::fill(std::begin(BatchNodeNameCounters), std::end(BatchNodeNameCounters), 1u);
    // The clip slots as the module starts: a port made now takes no clip an earlier test set.
    for (int32_t slot = 0; slot < BatchPortSlots; ++slot) {
      BatchModule.clipName[slot][0] = 0;
      BatchModule.clipOffset[slot].Value = 0;
      BatchModule.clipId[slot] = c_PbUId{};
      BatchModule.clipLoaded[slot] = 0;
      BatchModule.clipHasInput[slot] = 1;
    }
  }

  // The buffer starts as "unchanged", so a call that writes no name shows up in the result instead
  // of returning stray bytes.
  std::string Name(int32_t kind, int32_t reset = 0) {
    char name[BatchSetupNameSize] = "unchanged";
    BatchGetUniqueNodeName(kind, name, reset);
    return name;
  }

  // Makes a node from the kind's own table row, ports included. The row is used without a null
  // check, so code must be a kind that the table holds.
  CoNode* Create(int32_t code, const char* name) {
    const BatchKind* k = BatchGetKind(code);
    return BatchNodeCreate(db, code, name, k->read, k->write, k->fromUI, k->toUI, k->reset,
                           k->process, k->ports, k->portCount);
  }

  // The bells rung while f ran.
  template <typename F>
  static int Bells(F f) {
    std::vector<irisgl::GLCall> log;
    irisgl::setCallLog(&log);
    f();
    // The log is a local, so it has to be detached before this function returns; otherwise later
    // GL calls would be recorded into a dead vector.
    irisgl::setCallLog(nullptr);
    return int(std::count_if(log.begin(), log.end(), [](const irisgl::GLCall& c) {
      return std::string(c.name) == "ringbell";
    }));
  }
};

TEST_F(BatchGraphTest, NamesCountPerKindAndStartAgainAfterAReset) {
  EXPECT_EQ(Name(BATCH_KEYER), "keyer1");
  EXPECT_EQ(Name(BATCH_KEYER), "keyer2");
  EXPECT_EQ(Name(BATCH_OUTPUT), "output1");  // each kind has its own counter
  EXPECT_EQ(Name(BATCH_KEYER), "keyer3");
  // Deleting the last Keyer asks with reset; the next Keyer is keyer1 again.
  EXPECT_EQ(Name(BATCH_KEYER, 1), "keyer0");
  EXPECT_EQ(Name(BATCH_KEYER), "keyer1");
  // Only 1 resets.
  EXPECT_EQ(Name(BATCH_KEYER, 2), "keyer2");

  // The index is the kind code, so the order must follow the codes from 0 to 12. A new operator
  // kind needs its base name here, or the loop reads past the end.
  const char* bases[] = {"qcomp", "post",   "output", "neg", "mono", "logic", "keyer",
                         "flip",  "filter", "col",    "cc",  "auto", "action"};
  // With reset 1 the suffix is 0 wherever the counter stands: Keyer has just reached keyer2 and
  // still answers keyer0.
  for (int32_t kind = 0; kind < BatchOperatorKindCount; ++kind)
    EXPECT_EQ(Name(kind, 1), std::string(bases[kind]) + "0") << kind;
}

TEST_F(BatchGraphTest, UnknownKindsLeaveTheNameAndEveryCounterAlone) {
  for (int32_t kind : {-1, 13, 15, 18}) {
    Capture();
    // Reset is passed as 1 to show that even a reset writes no name for an unknown kind.
    EXPECT_EQ(Name(kind, 1), "unchanged");
    EXPECT_EQ(Captured(),
              "BatchGetUniqueNodeName: Error, unknown node " + std::to_string(kind) + "\n");
  }
  for (uint32_t counter : BatchNodeNameCounters) EXPECT_EQ(counter, 1u);
}

TEST_F(BatchGraphTest, AnOperatorIsMadeWithItsPortsInOrderAndReset) {
  // One operator kind with the ports it should get, listed in child order as kind and name.
  struct Case {
    int32_t kind;
    std::vector<std::pair<int32_t, std::string>> ports;
  };
  // A port's name is separate from its kind: the Keyer's matte port is called keyin, while Quick
  // Composite and CC call theirs matte.
  const Case cases[] = {
      {BATCH_QUICK_COMPOSITE,
       {{BATCH_FRONT_CLIP, "front"}, {BATCH_BACK_CLIP, "back"}, {BATCH_MATTE_CLIP, "matte"}}},
      {BATCH_CC,
       {{BATCH_FRONT_CLIP, "front"}, {BATCH_BACK_CLIP, "back"}, {BATCH_MATTE_CLIP, "matte"}}},
      {BATCH_KEYER,
       {{BATCH_FRONT_CLIP, "front"}, {BATCH_BACK_CLIP, "back"}, {BATCH_MATTE_CLIP, "keyin"}}},
      {BATCH_LOGIC_OP, {{BATCH_FRONT_CLIP, "front"}, {BATCH_BACK_CLIP, "back"}}},
      {BATCH_ACTION, {{BATCH_BACK_CLIP, "back"}}},
      {BATCH_OUTPUT, {{BATCH_FRONT_CLIP, "front"}}},
      {BATCH_MONOCHROME, {{BATCH_FRONT_CLIP, "front"}}},
      {BATCH_NEGATIVE, {{BATCH_FRONT_CLIP, "front"}}},
      {BATCH_FLIP, {{BATCH_FRONT_CLIP, "front"}}},
      {BATCH_FILTER, {{BATCH_FRONT_CLIP, "front"}}},
      {BATCH_AUTO_MATTE, {{BATCH_FRONT_CLIP, "front"}}},
      {BATCH_POSTERISE, {{BATCH_FRONT_CLIP, "front"}}},
      {BATCH_COLOURED, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // Taken again for each case, because the operators of earlier cases stay in the database.
    const int32_t before = CoDatabaseGetSize(db);
    CoNode* op = Create(c.kind, "op");
    ASSERT_NE(op, nullptr);
    // One node for the operator and one for each port: a Keyer adds 4, Coloured with no ports adds
    // 1.
    EXPECT_EQ(CoDatabaseGetSize(db), before + 1 + int32_t(c.ports.size()));
    EXPECT_EQ(CoNodeGetParent(op, 0), root);
    EXPECT_EQ(B(op)->kind, c.kind);
    EXPECT_EQ(B(op)->state, BATCH_STATE_DIRTY);
    EXPECT_EQ(op->drawSchematicCallback, BatchNodeDraw);
    EXPECT_EQ(CoNodeGetAppData(op), nullptr);
    // Only Negative and Monochrome have no parameter rows.
    const bool rows = c.kind != BATCH_NEGATIVE && c.kind != BATCH_MONOCHROME;
    EXPECT_EQ(B(op)->fromUI != nullptr, rows);
    EXPECT_EQ(B(op)->toUI != nullptr, rows);
    // Stops the test on a wrong count, since the loop below fetches children by index.
    ASSERT_EQ(CoNodeGetNumChildren(op), int32_t(c.ports.size()));
    for (size_t i = 0; i < c.ports.size(); ++i) {
      CoNode* port = CoNodeGetChild(op, int32_t(i));
      EXPECT_EQ(B(port)->kind, c.ports[i].first);
      EXPECT_EQ(CoNodeGetName(port), c.ports[i].second);
      EXPECT_EQ(CoNodeGetNumParents(port), 1);  // taken away from the root
      EXPECT_EQ(B(port)->state, BATCH_STATE_DIRTY);
      EXPECT_EQ(B(port)->toUI, BatchClipToUI);
      // Each port has its picture icon, built once it was made.
      EXPECT_NE(CoNodeGetAppData(port), nullptr);
      EXPECT_EQ(B(port)->iconDirty, 0);
      EXPECT_EQ(port->drawSchematicCallback, BatchNodeDraw);
    }
  }
}

TEST_F(BatchGraphTest, NewNodesTakeTheKindDefaultsAndThePortsTheirSlots) {
  BatchResetAllMenus();
  CoNode* logic = Create(BATCH_LOGIC_OP, "logic1");
  ASSERT_NE(logic, nullptr);
  EXPECT_EQ(B(logic)->param.typed.Type, 0);
  CoNode* keyer = Create(BATCH_KEYER, "keyer1");
  EXPECT_STREQ(B(keyer)->setupName, "keyer1");
  EXPECT_EQ(B(keyer)->setupNameSet, BatchSetupNameDefault);
  CoNode* port = nullptr;
  // The port is looked up by kind, so its name keyin does not matter. A failed search would leave
  // port null, hence the assert before it is used.
  ASSERT_EQ(BatchFindChildOfKind(keyer, BATCH_MATTE_CLIP, &port, nullptr), 1);
  // A port with no clip carries the word None, not an empty string.
  EXPECT_STREQ(B(port)->param.clip.clipName, "None");
  EXPECT_EQ(B(port)->param.clip.clipSet, 0);
}

TEST_F(BatchGraphTest, APortThatCannotBeMadeTakesTheWholeOperatorBack) {
  // The bad kind comes last, so the operator and two good ports come before the failure and there
  // is something to take back.
  const BatchPort ports[] = {{BATCH_FRONT_CLIP, "front"}, {BATCH_BACK_CLIP, "back"}, {13, "bad"}};
  const BatchKind* k = BatchGetKind(BATCH_CC);
  const int32_t before = CoDatabaseGetSize(db);
  Capture();
  EXPECT_EQ(BatchNodeCreate(db, BATCH_CC, "cc1", k->read, k->write, k->fromUI, k->toUI,
                            k->reset, k->process, ports, 3),
            nullptr);
  EXPECT_EQ(Captured(), "BatchNodeAllocate: Error, unknown node 13\n");
  EXPECT_EQ(CoDatabaseGetSize(db), before);
  EXPECT_EQ(CoNodeGetNumChildren(root), 0);
  // Without a database nothing is made at all.
  EXPECT_EQ(BatchNodeCreate(nullptr, BATCH_CC, "cc1", k->read, k->write, k->fromUI, k->toUI,
                            k->reset, k->process, ports, 2),
            nullptr);
}

// The link rule over a small graph: output1 feeds the front port of mono1; flip1 stands
// alone with its free front port.
class BatchLinkTest : public BatchGraphTest {
 protected:
  void SetUp() override {
    BatchGraphTest::SetUp();
    output = Create(BATCH_OUTPUT, "output1");
    mono = Create(BATCH_MONOCHROME, "mono1");
    flip = Create(BATCH_FLIP, "flip1");
    monoFront = CoNodeGetChild(mono, 0);
    flipFront = CoNodeGetChild(flip, 0);
    // The port is the parent and the operator feeding it the child, so results pass from child to
    // parent. This link is made directly, without asking the link rule.
    ASSERT_EQ(CoNodeAddChild(monoFront, output), 1);
    // New nodes start dirty. Setting them all to done with clean icons means that any mark seen
    // later was put there by the link check.
    for (CoNode* n : {output, mono, flip, monoFront, flipFront, CoNodeGetChild(output, 0)}) {
      B(n)->state = BATCH_STATE_DONE;
      B(n)->iconDirty = 0;
    }
  }
  CoNode *output, *mono, *flip, *monoFront, *flipFront;
};

TEST_F(BatchLinkTest, RefusedChangesRingTheBellAndMarkNothing) {
  // A change to ask about: mode 0 links child under parent, mode 1 unlinks it.
  struct Case {
    const char* what;
    CoNode* parent;
    CoNode* child;
    int32_t mode;
  };
  const Case cases[] = {
      {"operator under a port that already has one", monoFront,
       flip, 0},
      {"operator under an operator", mono, flip, 0},
      {"port under a port", flipFront, monoFront, 0},
      {"port under another operator", flip, monoFront, 0},
      {"operator under its own port", flipFront, flip, 0},
      {"operator under a port that feeds it", flipFront, output,
       0},
      {"port taken from its operator", mono, monoFront, 1},
  };
  // flip1 feeds output1's port, so output1 under flip1's port would close a loop.
  CoNode* outputFront = CoNodeGetChild(output, 0);
  // The chain is now flip1 into output1 into mono1.
  ASSERT_EQ(CoNodeAddChild(outputFront, flip), 1);
  B(outputFront)->state = BATCH_STATE_DONE;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Bells([&] { EXPECT_EQ(BatchLinkCheck(nullptr, c.parent, c.child,
                                                   c.mode),
                                    0); }),
              1);
    // All six nodes are looked at, not just the pair asked about, since an accepted change also
    // marks the operator that owns the port.
    for (CoNode* n : {output, mono, flip, monoFront, flipFront, outputFront}) {
      EXPECT_EQ(B(n)->state, BATCH_STATE_DONE) << CoNodeGetName(n);
      EXPECT_EQ(B(n)->iconDirty, 0) << CoNodeGetName(n);
    }
  }
  // A node without Batch record (the root) is refused without a bell.
  EXPECT_EQ(Bells([&] { EXPECT_EQ(BatchLinkCheck(nullptr, root, flip, 0), 0); }), 0);
  // The root is tried on both sides, as parent above and as child here.
  EXPECT_EQ(Bells([&] { EXPECT_EQ(BatchLinkCheck(nullptr, flipFront, root, 0), 0); }), 0);
}

TEST_F(BatchLinkTest, AFreePortTakesAnOperatorAndItsState) {
  // The check answers and marks but does not link, so flipFront is still free on the second and
  // third pass.
  for (int32_t opState : {BATCH_STATE_DIRTY, BATCH_STATE_DONE, BATCH_STATE_MISSING}) {
    SCOPED_TRACE(opState);
    B(mono)->state = opState;
    // The pass before left flip1 dirty, so both states go back to done first.
    B(flip)->state = B(flipFront)->state = BATCH_STATE_DONE;
    EXPECT_EQ(Bells([&] { EXPECT_EQ(BatchLinkCheck(nullptr, flipFront, mono, 0), 1); }), 0);
    // Only a done operator leaves the port done. Missing is not copied across: it makes the port
    // dirty, just as dirty does.
    EXPECT_EQ(B(flipFront)->state,
              opState == BATCH_STATE_DONE ? BATCH_STATE_DONE : BATCH_STATE_DIRTY);
    EXPECT_EQ(B(flipFront)->iconDirty, 1);
    EXPECT_EQ(B(mono)->iconDirty, 1);
    EXPECT_EQ(B(flip)->state, BATCH_STATE_DIRTY);  // what uses the port is dirty
    EXPECT_EQ(B(mono)->state, opState);            // the operator's own result stands
  }
}

TEST_F(BatchLinkTest, AnOperatorCanBeTakenFromThePortItFeeds) {
  // Something must be selected beforehand, or the empty selection at the end would prove nothing.
  CoSelectionAddNodePaths(flip, 0);
  ASSERT_GT(CoSelectionGetNum(db), 0);
  EXPECT_EQ(Bells([&] { EXPECT_EQ(BatchLinkCheck(nullptr, monoFront, output, 1), 1); }), 0);
  EXPECT_EQ(B(monoFront)->iconDirty, 1);
  EXPECT_EQ(B(output)->iconDirty, 1);
  // The port loses its input and mono1 depends on that port, so both turn dirty. The operator
  // taken away keeps its result, and flip1 has no part in the link.
  EXPECT_EQ(B(monoFront)->state, BATCH_STATE_DIRTY);
  EXPECT_EQ(B(mono)->state, BATCH_STATE_DIRTY);
  EXPECT_EQ(B(output)->state, BATCH_STATE_DONE);
  EXPECT_EQ(B(flip)->state, BATCH_STATE_DONE);
  // An accepted unlink also empties the selection, even though the selected flip1 was not being
  // unlinked.
  EXPECT_EQ(CoSelectionGetNum(db), 0);
}

}  // namespace
