#include "scene/coDatabase.h"

#include <cstdlib>

#include "channels/channel.h"
#include "scene/coNodeInternal.h"
#include "scene/coSelection.h"

CoPointerList* CoCopyPairs = nullptr;

namespace {

// Schematic rows of new nodes, one below the other.
constexpr int32_t SchematicRowStep = 86;

void FreeNodeRecord(CoNode* node) {
  CoPointerListDispose(&node->parents);
  CoPointerListDispose(&node->children);
  ChDispose(&node->channel);
  std::free(node->name);
  std::free(node->node3D);
  std::free(node);
}

}  // namespace

void CoDatabaseInit() {
  if (!CoCopyPairs) CoCopyPairs = CoPointerListAllocate(5);
}

CoDatabase* CoDatabaseAllocate() {
  auto* database = static_cast<CoDatabase*>(std::calloc(1, sizeof(CoDatabase)));
  if (!database) return nullptr;
  database->nodes = CoPointerListAllocate(5);
  database->selection = CoSelectionAllocate();
  CoNode* root = database->nodes && database->selection
                     ? CoDatabaseNewNode(database, "scene", CO_NODE_GROUP, 0)
                     : nullptr;
  if (root) CoPointerListAdd(database->nodes, root);
  if (!root || CoPointerListGetSize(database->nodes) != 1) {
    if (root) FreeNodeRecord(root);
    CoPointerListDispose(&database->nodes);
    CoSelectionDispose(&database->selection);
    std::free(database);
    return nullptr;
  }
  CoNodeFlag(root, SCHEMATIC_HIDDEN | PROTECTED);
  database->root = root;
  return database;
}

void CoDatabaseDispose(CoDatabase** database) {
  if (!database || !*database) return;
  CoDatabaseClear(*database);
  std::free(*database);
  *database = nullptr;
}

CoNode* CoDatabaseGetRoot(const CoDatabase* database) { return database ? database->root : nullptr; }

int32_t CoDatabaseGetSize(const CoDatabase* database) {
  return database ? CoPointerListGetSize(database->nodes) : 0;
}

int32_t CoDatabaseCountNodes(const CoDatabase* database, int32_t type) {
  int32_t n = 0;
  for (int32_t i = 0; i < CoDatabaseGetSize(database); ++i)
    if (CoNodeGetType(CoDatabaseGetNode(database, i)) == type) ++n;
  return n;
}

CoNode* CoDatabaseGetNode(const CoDatabase* database, int32_t index) {
  return database ? static_cast<CoNode*>(CoPointerListGet(database->nodes, index)) : nullptr;
}

int32_t CoDatabaseGetIndexFromNode(const CoDatabase* database, const CoNode* node) {
  return database ? CoPointerListFind(database->nodes, node) : -1;
}

void CoDatabaseSetSchematic(CoDatabase* database, int32_t schematic) {
  if (database) database->schematic = schematic;
}

void CoDatabaseSetCamera(CoDatabase* database, ChCameraStruct* camera) {
  if (database) database->camera = camera;
}

ChCameraStruct* CoDatabaseGetCamera(const CoDatabase* database) {
  return database ? database->camera : nullptr;
}

void CoDatabaseAddNode(CoDatabase* database, CoNode* node) {
  if (!database || !node || CoPointerListFind(database->nodes, node) != -1) return;
  CoPointerListAdd(database->nodes, node);
  if (node == database->root || !database->root) return;
  // The channel layer appends without cutting: a group still hanging elsewhere is cut first,
  // and a stale brother link would carry its old siblings along.
  ChCutChildFromParent(node->channel);
  if (node->channel) node->channel->brother = nullptr;
  ChSetFather(node->channel, database->root->channel);
}

void CoDatabaseRemoveNode(CoDatabase* database, CoNode* node) {
  if (!database || !node) return;
  CoPointerListRemovePtr(database->nodes, node);
  ChCutChildFromParent(node->channel);
  if (node->channel) node->channel->brother = nullptr;
}

void CoDatabaseClear(CoDatabase* database) {
  if (!database) return;
  CoNodeUnFlagAll(database, PROTECTED);
  CoNode* root = database->root;
  // The root goes last: its channel group frees whatever still hangs under it.
  if (root) {
    for (int32_t i = CoNodeGetNumChildren(root) - 1; i >= 0; --i) {
      if (i >= CoNodeGetNumChildren(root)) continue;  // a branch took more than one child
      CoNode* child = CoNodeGetChild(root, i);
      CoNodeDisposeBranch(&child, 0);
    }
  }
  // Nodes outside the root's branch, which the graph's invariants leave none of.
  for (int32_t i = CoDatabaseGetSize(database) - 1; i >= 0; --i) {
    CoNode* node = CoDatabaseGetNode(database, i);
    if (node && node != root) CoNodeDispose(&node);
  }
  CoNodeDispose(&database->root);
  CoPointerListDispose(&database->nodes);
  CoSelectionDispose(&database->selection);
}

CoNode* CoDatabaseNewNode(CoDatabase* database, const char* name, int32_t type, int32_t with3D) {
  if (!database) return nullptr;
  auto* node = static_cast<CoNode*>(std::calloc(1, sizeof(CoNode)));
  if (!node) return nullptr;
  node->database = database;
  node->name = coscene::CopyText(name);
  node->type = type;
  node->partOwner = -1;
  node->parents = CoPointerListAllocate(5);
  node->children = CoPointerListAllocate(5);
  node->channel = ChAllocate(node->name ? node->name : "");
  if (with3D) node->node3D = CoNode3DAllocate();
  if (!node->name || !node->parents || !node->children || !node->channel ||
      (with3D && !node->node3D)) {
    FreeNodeRecord(node);
    return nullptr;
  }
  CoDatabaseInsertNode(database, node);
  return node;
}

void CoDatabaseInsertNode(CoDatabase* database, CoNode* node) {
  if (!database || !node || !database->root) return;
  const int32_t size = CoDatabaseGetSize(database);
  if (size >= 2) {
    const CoNode* last = CoDatabaseGetNode(database, size - 1);
    node->PosX = last->PosX;
    node->PosY = int16_t(last->PosY - SchematicRowStep);
  }
  CoDatabaseLinkChild(database, database->root, node, 1, 0);
  CoDatabaseAddNode(database, node);
}

int32_t CoDatabaseLinkChild(CoDatabase* database, CoNode* parent, CoNode* child, int32_t append,
                            int32_t index) {
  if (!database || !database->root || !parent || !child || parent == child || index < 0) return 0;
  // A link across databases would leave a node reachable from a store that does not own it.
  if (parent->database != database || child->database != database) return 0;
  if (CoPointerListFind(parent->children, child) != -1) return 0;
  CoNode* root = database->root;
  if (child == root) return 0;  // every node hangs below the root: always a cycle
  const bool leftRoot = CoNodeGetNumParents(child) == 1 && CoNodeGetParent(child, 0) == root;
  if (leftRoot) {
    // The parent that takes the root's place takes its index too: a part copied under its
    // owner's copy keeps naming its first parent as owner.
    CoPointerListRemovePtr(root->children, child);
    CoPointerListRemovePtr(child->parents, root);
  }
  const int32_t before = CoPointerListGetSize(parent->children);
  if (!append && index < before)
    CoPointerListInsert(parent->children, child, index);
  else
    CoPointerListAdd(parent->children, child);
  bool linked = CoPointerListGetSize(parent->children) > before;
  if (linked && CoPointerListFind(child->parents, parent) == -1) {
    CoPointerListAdd(child->parents, parent);
    linked = CoPointerListFind(child->parents, parent) != -1;
  }
  if (!linked) {
    // Out of memory: undo what was done, so that the refusal changes nothing.
    CoPointerListRemovePtr(parent->children, child);
    if (leftRoot) {
      CoPointerListAdd(root->children, child);
      CoPointerListAdd(child->parents, root);
    }
    return 0;
  }
  return 1;
}

int32_t CoDatabaseWouldCycle(CoDatabase* database, CoNode* parent, CoNode* child) {
  if (!database || !database->root || !parent || !child || parent == child) return 0;
  if (parent->database != database || child->database != database) return 0;
  if (CoPointerListFind(parent->children, child) != -1) return 0;
  // The link would close a cycle exactly when the parent lies in the child's branch. The
  // branch is marked without linking first, so that the test leaves the graph and the
  // selection as they were.
  CoNodeUnFlagAll(database, MARKED);
  CoNodeFlagChildren(child, MARKED);
  const int32_t cycle = CoNodeCompareFlag(parent, MARKED) ? 1 : 0;
  CoNodeUnFlagAll(database, MARKED);
  return cycle;
}

CoNode3D* CoNode3DAllocate() {
  auto* record = static_cast<CoNode3D*>(std::calloc(1, sizeof(CoNode3D)));
  if (!record) return nullptr;
  record->motionPathMode = 1;
  CoPickRecordReset(&record->lastPicked);
  return record;
}

CoNode3D* CoNode3DCopy(const CoNode3D* source) {
  if (!source) return nullptr;
  CoNode3D* copy = CoNode3DAllocate();
  if (!copy) return nullptr;
  // The layer, image and shadow slots are the kind's to install again on the copy.
  copy->motionPathMode = source->motionPathMode;
  copy->getMatrix = source->getMatrix;
  copy->reserved = source->reserved;
  copy->draw = source->draw;
  copy->render = source->render;
  copy->pick = source->pick;
  copy->setPosition = source->setPosition;
  copy->getPosition = source->getPosition;
  copy->setRotation = source->setRotation;
  copy->getRotation = source->getRotation;
  copy->setPositionPart = source->setPositionPart;
  copy->getPositionPart = source->getPositionPart;
  copy->deletePart = source->deletePart;
  copy->getMotionPath = source->getMotionPath;
  copy->scaleAnimation = source->scaleAnimation;
  return copy;
}

void CoPickRecordReset(CoPickRecord* record) {
  if (record) *record = CoPickRecord{-1, -1, -1, {-1, -1}};
}

void CoPickRecordCopy(const CoPickRecord* record, CoPickRecord* destination) {
  if (record && destination) *destination = *record;
}
