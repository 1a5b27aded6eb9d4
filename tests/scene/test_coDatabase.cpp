/*
 * Checks the scene database through its public calls: how nodes are stored and hung under the
 * root, which links are refused, how cycles are detected, and what disposal and null databases do.
 * The database tests share a fixture whose db and root exist before each body runs, and its
 * helpers turn child, parent and flag lists into name strings, so one comparison covers both
 * membership and order. The last two tests need no fixture: one passes null databases, the other
 * works on standalone 3D records, their slots and their picked part.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "channels/channel.h"
#include "scene_fixture.h"

namespace {

using CoDatabaseTest = SceneTest;

TEST_F(CoDatabaseTest, AFreshDatabaseHoldsOnlyItsRoot) {
  EXPECT_EQ(CoDatabaseGetSize(db), 1);
  EXPECT_EQ(CoDatabaseGetNode(db, 0), root);
  EXPECT_STREQ(CoNodeGetName(root), "scene");
  EXPECT_EQ(CoNodeGetType(root), CO_NODE_GROUP);
  EXPECT_EQ(CoDatabaseCountNodes(db, CO_NODE_GROUP), 1);
  // The mask -1 has every bit set, so equality also shows that the root carries no other flag.
  EXPECT_EQ(CoNodeCompareFlag(root, -1), SCHEMATIC_HIDDEN | PROTECTED);
  EXPECT_EQ(root->node3D, nullptr);
  EXPECT_EQ(CoNodeGetNumParents(root), 0);
  EXPECT_EQ(CoDatabaseGetNode(db, 1), nullptr);
  EXPECT_EQ(CoDatabaseGetNode(db, -1), nullptr);
  EXPECT_EQ(CoDatabaseGetCamera(db), nullptr);
  EXPECT_EQ(db->schematic, 0);
  EXPECT_EQ(CoSelectionGetNum(db), 0);
  EXPECT_EQ(db->selection->mode, 0);
}

TEST_F(CoDatabaseTest, NewNodesHangUnderTheRootAndStackInTheSchematic) {
  CoNode* a = Make("a");
  EXPECT_EQ(a->PosX, 0);
  EXPECT_EQ(a->PosY, 0);
  a->PosX = 100;
  a->PosY = 50;
  CoNode* b = Make("b");
  CoNode* c = CoNodeAllocate(db, "c", CO_NODE_LIGHT, 1);
  EXPECT_EQ(b->PosX, 100);
  // Each new node takes the previous one's column and sits 86 lower: 50 - 86 = -36 for b, then -36
  // - 86 = -122 for c.
  EXPECT_EQ(b->PosY, -36);
  EXPECT_EQ(c->PosX, 100);
  EXPECT_EQ(c->PosY, -122);
  EXPECT_EQ(Children(root), "a b c");
  EXPECT_EQ(Parents(c), "scene");
  EXPECT_EQ(Nodes(), "scene a b c");
  EXPECT_EQ(CoDatabaseGetIndexFromNode(db, c), 3);
  EXPECT_EQ(CoDatabaseCountNodes(db, CO_NODE_AXIS), 2);
  // Each node's channel group is named like it and hangs under the root's.
  EXPECT_EQ(ChGetFather(CoNodeGetChannel(c)), CoNodeGetChannel(root));
  EXPECT_STREQ(ChGetName(CoNodeGetChannel(c)), "c");
  EXPECT_EQ(CoNodeAllocate(nullptr, "x", 1, 0), nullptr);
  EXPECT_EQ(CoDatabaseNewNode(nullptr, "x", 1, 0), nullptr);

  CoDatabase* other = CoDatabaseAllocate();
  CoNode* foreign = CoNodeAllocate(other, "f", CO_NODE_AXIS, 0);
  EXPECT_EQ(CoDatabaseGetIndexFromNode(db, foreign), -1);
  // A node of another store is not linked in: disposing either store would leave the other
  // pointing at freed nodes.
  EXPECT_EQ(CoNodeAddChild(a, foreign), 0);
  EXPECT_EQ(CoDatabaseLinkChild(db, a, foreign, 1, 0), 0);
  CoDatabaseDispose(&other);
}

TEST_F(CoDatabaseTest, LinkChildRefusesAndMoves) {
  CoNode* a = Make("a");
  CoNode* b = Make("b");
  CoNode* c = Make("c");
  struct Case {
    CoNode* parent;
    CoNode* child;
    int32_t append, index;
  } refused[] = {
      {nullptr, a, 1, 0}, {a, nullptr, 1, 0}, {a, a, 1, 0}, {a, b, 1, -1}, {root, b, 1, 0}, {a, root, 1, 0},
  };
  // The rows cover a missing parent, a missing child, a node under itself, a negative index even
  // when appending, a link that already exists, and the root under its own descendant. The tree is
  // compared after each row, so a refusal that left half a link behind shows up at the row that
  // caused it.
  for (const Case& r : refused) {
    EXPECT_EQ(CoDatabaseLinkChild(db, r.parent, r.child, r.append, r.index), 0);
    EXPECT_EQ(Children(root), "a b c");
    EXPECT_EQ(Children(a), "");
  }
  EXPECT_EQ(CoDatabaseLinkChild(nullptr, a, b, 1, 0), 0);

  // Hanging only under the root, b moves; c then gains a second parent instead.
  EXPECT_EQ(CoDatabaseLinkChild(db, a, b, 1, 0), 1);
  EXPECT_EQ(Children(root), "a c");
  EXPECT_EQ(Parents(b), "a");
  EXPECT_EQ(CoDatabaseLinkChild(db, a, c, 0, 0), 1);  // inserted in front
  EXPECT_EQ(Children(a), "c b");
  // By now c hangs under a and no longer under the root, so this link adds a parent where the
  // previous one moved the node.
  EXPECT_EQ(CoDatabaseLinkChild(db, b, c, 0, 9), 1);  // an index past the end appends
  EXPECT_EQ(Parents(c), "a b");
  EXPECT_EQ(Children(root), "a");
  EXPECT_EQ(CoDatabaseLinkChild(db, a, c, 1, 0), 0);  // already there
}

// With the chain a > b > c and d apart, a under c would close a loop, while c directly under a is
// only a second route down. A node over itself reports no cycle here; refusing that pair is left
// to the link call.
TEST_F(CoDatabaseTest, TheCycleTestChangesNothing) {
  CoNode* a = Make("a");
  CoNode* b = Make("b");
  CoNode* c = Make("c");
  CoNode* d = Make("d");
  ASSERT_EQ(CoNodeAddChild(a, b), 1);
  ASSERT_EQ(CoNodeAddChild(b, c), 1);
  CoSelectionAddNodePaths(d, 0);
  struct Case {
    CoNode* parent;
    CoNode* child;
    int32_t cycle;
  } cases[] = {
      {c, a, 1}, {b, a, 1}, {c, b, 1}, {d, a, 0}, {a, d, 0}, {a, c, 0}, {a, b, 0}, {a, a, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << CoNodeGetName(k.parent) << " over " << CoNodeGetName(k.child));
    EXPECT_EQ(CoDatabaseWouldCycle(db, k.parent, k.child) != 0, k.cycle != 0);
    // A mark left on a node would carry over into the next row, since all rows query the same
    // graph.
    EXPECT_EQ(Flagged(MARKED), "");
    // The graph keeps its order and the selection of d survives: the test links nothing.
    EXPECT_EQ(Children(root), "a d");
    EXPECT_EQ(Children(a), "b");
    EXPECT_EQ(Children(b), "c");
    EXPECT_EQ(Children(d), "");
    EXPECT_EQ(CoSelectionGetCurrentNode(db), d);
  }
}

TEST_F(CoDatabaseTest, DisposingTheDatabaseFreesEveryNodeOnce) {
  static int disposed;
  // The hook is a plain function pointer, so its lambda cannot capture and counts in a static.
  // That outlives one run of the test, hence the reset.
  disposed = 0;
  CoNode* a = Make("a", 1);
  CoNode* b = Make("b");
  CoNode* c = Make("c");
  CoNodeAddChild(a, c);
  CoNodeAddChild(b, c);  // shared
  CoNodeAddChild(root, b);
  for (CoNode* n : {a, b, c}) n->disposeHook = [](CoNode*) { ++disposed; };
  CoNodeFlag(c, PROTECTED);
  CoSelectionSelectAll(db);
  CoDatabaseDispose(&db);
  EXPECT_EQ(db, nullptr);
  // c is reachable through both a and b, yet counts once: 3, not 4. Being protected and selected
  // does not spare it.
  EXPECT_EQ(disposed, 3);
  // The first call cleared db, so this passes the address of a null pointer, while the next line
  // passes no address at all.
  CoDatabaseDispose(&db);
  CoDatabaseDispose(nullptr);
}

TEST(CoDatabase, NullDatabases) {
  EXPECT_EQ(CoDatabaseGetRoot(nullptr), nullptr);
  EXPECT_EQ(CoDatabaseGetSize(nullptr), 0);
  EXPECT_EQ(CoDatabaseCountNodes(nullptr, 0), 0);
  EXPECT_EQ(CoDatabaseGetNode(nullptr, 0), nullptr);
  EXPECT_EQ(CoDatabaseGetIndexFromNode(nullptr, nullptr), -1);
  EXPECT_EQ(CoDatabaseGetCamera(nullptr), nullptr);
  EXPECT_EQ(CoDatabaseWouldCycle(nullptr, nullptr, nullptr), 0);
  // These calls return nothing to compare; the check is that they come back without touching the
  // null database.
  CoDatabaseSetSchematic(nullptr, 1);
  CoDatabaseSetCamera(nullptr, nullptr);
  CoDatabaseAddNode(nullptr, nullptr);
  CoDatabaseRemoveNode(nullptr, nullptr);
  CoDatabaseClear(nullptr);
  CoDatabaseInsertNode(nullptr, nullptr);
}

TEST(CoNode3DRecord, FreshCopiedAndGivenAKindsSlots) {
  CoNode3D* fresh = CoNode3DAllocate();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->motionPathMode, 1);
  const CoPickRecord none{-1, -1, -1, {-1, -1}};
  EXPECT_EQ(std::memcmp(&fresh->lastPicked, &none, sizeof none), 0);
  // Every slot starts empty.
  const char* slots = reinterpret_cast<const char*>(&fresh->getLayers);
  // Reads the slots as raw bytes, which relies on 19 pointer-sized members lying in a row from
  // getLayers. A slot added to the record needs this count raised, or it goes unchecked.
  for (size_t i = 0; i < 19 * sizeof(void*); ++i) EXPECT_EQ(slots[i], 0);

  // A source with every slot set: the copy keeps all but the layer, image and shadow slots.
  CoNode3D source;
  // The fill makes every slot non-null, so a match below means copied and not merely empty on both
  // sides. These pointers are only compared, never called. The mode and picked part are set
  // afterwards because the fill overwrites them.
  std::memset(static_cast<void*>(&source), 0x11, sizeof source);
  source.motionPathMode = 0;
  source.lastPicked = CoPickRecord{3, 4, 5, {6, 7}};
  CoNode3D* copy = CoNode3DCopy(&source);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->motionPathMode, 0);
  // The picked part starts over in the copy instead of carrying the source's 3, unlike the mode,
  // whose 0 differs from the fresh default of 1.
  EXPECT_EQ(copy->lastPicked.part, -1);
  EXPECT_EQ(copy->getLayers, nullptr);
  EXPECT_EQ(copy->setLayers, nullptr);
  EXPECT_EQ(copy->setImages, nullptr);
  EXPECT_EQ(copy->drawShadow, nullptr);
  EXPECT_EQ(copy->renderShadow, nullptr);
  EXPECT_EQ(copy->getMatrix, source.getMatrix);
  EXPECT_EQ(copy->reserved, source.reserved);
  EXPECT_EQ(copy->draw, source.draw);
  EXPECT_EQ(copy->render, source.render);
  EXPECT_EQ(copy->pick, source.pick);
  EXPECT_EQ(copy->setPosition, source.setPosition);
  EXPECT_EQ(copy->getPosition, source.getPosition);
  EXPECT_EQ(copy->setRotation, source.setRotation);
  EXPECT_EQ(copy->getRotation, source.getRotation);
  EXPECT_EQ(copy->setPositionPart, source.setPositionPart);
  EXPECT_EQ(copy->getPositionPart, source.getPositionPart);
  EXPECT_EQ(copy->deletePart, source.deletePart);
  EXPECT_EQ(copy->getMotionPath, source.getMotionPath);
  EXPECT_EQ(copy->scaleAnimation, source.scaleAnimation);
  EXPECT_EQ(CoNode3DCopy(nullptr), nullptr);

  // A kind's slots replace every slot, and leave the record's mode and picked part.
  CoNode holder{};
  holder.node3D = copy;
  copy->motionPathMode = 0;
  copy->lastPicked = CoPickRecord{3, 4, 5, {6, 7}};
  // Only draw is named, so the other slots in the temporary are null, and pick and scaleAnimation,
  // filled by the copy above, must end up empty.
  CoNode3DSetSlots(&holder, CoNode3D{.draw = source.draw});
  EXPECT_EQ(copy->motionPathMode, 0);
  EXPECT_EQ(copy->lastPicked.data[1], 7);
  EXPECT_EQ(copy->draw, source.draw);
  EXPECT_EQ(copy->pick, nullptr);
  EXPECT_EQ(copy->scaleAnimation, nullptr);
  CoNode3DSetSlots(nullptr, CoNode3D{});
  // The holder lives on the stack and does not release its record, so both records are freed by
  // hand.
  std::free(copy);
  std::free(fresh);

  CoPickRecord a{1, 2, 3, {4, 5}}, b;
  CoPickRecordCopy(&a, &b);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  CoPickRecordReset(&b);
  EXPECT_EQ(std::memcmp(&b, &none, sizeof b), 0);
  CoPickRecordReset(nullptr);
  CoPickRecordCopy(nullptr, &b);
}

}  // namespace
