/*
 * Keeps scene nodes in a graph where one node may hang under several parents, and creates, copies,
 * links, flags and disposes of them. A link is stored twice, in the parent's children and in the
 * child's parents, and both sides have to change together. New links are tested for cycles first,
 * and a child that loses its last parent is hung under the database's root while there is one.
 * Changes to the structure end by validating the selection. What differs between node types runs
 * through the hooks stored on the node. Copying a branch uses the MARKED flag and the global
 * CoCopyPairs list as working state, so two such copies must not overlap.
 */
#include "scene/coNode.h"

#include <cctype>
#include <cstdlib>
#include <unordered_set>
#include <vector>

#include "channels/channel.h"
#include "scene/coDatabase.h"
#include "scene/coNodeInternal.h"
#include "scene/coSelection.h"

// The entry with flag -1 ends the table, so new names go before it and the array size grows with
// them.
const ChFlagTableEntry CoNodeFlagNames[3] = {
    {HIDDEN, "HIDDEN"},
    {SCHEMATIC_HIDDEN, "SCHEMATIC_HIDDEN"},
    {-1, "END_OF_TABLE"},
};

namespace {

// A copy lands this far right of and below its source in the schematic.
constexpr int32_t CopyOffset = 20;

// Stands in the copy map for "visited, not copied": the map never stores null.
int32_t NotCopied;

// Sources stand at even indices of the list, each followed by its copy; the two adds must stay
// together or every later pair is read out of step.
void RecordCopy(CoNode* source, CoNode* copy) {
  CoPointerListAdd(CoCopyPairs, source);
  CoPointerListAdd(CoCopyPairs, copy ? static_cast<void*>(copy) : &NotCopied);
}

// Null means either that the node was visited without being copied or that it was never recorded.
// CopyOneBranch asks only about marked nodes, for which it is the first.
CoNode* RecordedCopy(const CoNode* source) {
  for (int32_t i = 0; i + 1 < CoPointerListGetSize(CoCopyPairs); i += 2)
    if (CoPointerListGet(CoCopyPairs, i) == source) {
      void* copy = CoPointerListGet(CoCopyPairs, i + 1);
      return copy == &NotCopied ? nullptr : static_cast<CoNode*>(copy);
    }
  return nullptr;
}

CoNode* CopyOneBranch(CoNode* node, int32_t selectedOnly) {
  // Keeps shared nodes shared. If A has children B and C and both hold D, D is copied on the way
  // through B; on the way through C the same copy comes back and is linked a second time.
  if (node->flags & MARKED) return RecordedCopy(node);
  CoNode* copy = !selectedOnly || (node->flags & SELECTED) ? CoNodeCopy(node) : nullptr;
  node->flags |= MARKED;
  RecordCopy(node, copy);
  // A node left out by selectedOnly ends the walk here, so selected nodes reachable only through
  // it are not copied either.
  if (!copy) return nullptr;
  for (int32_t i = 0; i < CoNodeGetNumChildren(node); ++i) {
    CoNode* childCopy = CopyOneBranch(CoNodeGetChild(node, i), selectedOnly);
    if (childCopy) CoDatabaseLinkChild(node->database, copy, childCopy, 1, 0);
  }
  return copy;
}

// The walks stop at a node already in the wanted state, so a node reached twice is handled
// once. Parts: only children whose part flag is set are followed.
enum class Walk { Children, Parts, Parents };

void FlagWalk(CoNode* node, int32_t mask, Walk walk) {
  // Any one bit of the mask is enough to stop. With two bits in the mask, a node that has just one
  // of them is left as it is and nothing beyond it is visited.
  if (!node || !mask || (node->flags & mask)) return;
  node->flags |= mask;
  const CoPointerList* next = walk == Walk::Parents ? node->parents : node->children;
  for (int32_t i = 0; i < CoPointerListGetSize(next); ++i) {
    auto* n = static_cast<CoNode*>(CoPointerListGet(next, i));
    if (walk != Walk::Parts || n->isPart) FlagWalk(n, mask, walk);
  }
}

void UnFlagWalk(CoNode* node, int32_t mask, Walk walk) {
  if (!node || !mask || !(node->flags & mask)) return;
  node->flags &= ~mask;
  const CoPointerList* next = walk == Walk::Parents ? node->parents : node->children;
  for (int32_t i = 0; i < CoPointerListGetSize(next); ++i) {
    auto* n = static_cast<CoNode*>(CoPointerListGet(next, i));
    if (walk != Walk::Parts || n->isPart) UnFlagWalk(n, mask, walk);
  }
}

// Visits each node once: a graph of shared nodes would otherwise be walked once per route.
int32_t AnyFlagged(const CoNode* node, int32_t mask, bool parents,
                   std::unordered_set<const CoNode*>& seen) {
  // The insert reports whether the node is new; one seen before has already been tested together
  // with all that lies beyond it.
  if (!seen.insert(node).second) return 0;
  if (node->flags & mask) return 1;
  const CoPointerList* next = parents ? node->parents : node->children;
  for (int32_t i = 0; i < CoPointerListGetSize(next); ++i)
    if (AnyFlagged(static_cast<const CoNode*>(CoPointerListGet(next, i)), mask, parents, seen))
      return 1;
  return 0;
}

}  // namespace

CoNode* CoNodeAllocate(CoDatabase* database, const char* name, int32_t type, int32_t with3D) {
  return CoDatabaseNewNode(database, name, type, with3D);
}

void CoNodeDispose(CoNode** handle) {
  if (!handle || !*handle) return;
  CoNode* node = *handle;
  // A protected node stays whole and the handle keeps its value, which is how a caller can tell
  // that nothing was disposed of.
  if (node->flags & PROTECTED) return;
  CoDatabase* database = node->database;
  // The root's children are not hung back under the root that is going.
  if (database && database->root == node) database->root = nullptr;
  // Needs the database and both link lists intact, so it runs before anything is released.
  // Children left without a parent move under the root.
  CoNodeRemoveAllChildren(node);
  for (int32_t i = 0; i < CoPointerListGetSize(node->parents); ++i) {
    auto* parent = static_cast<CoNode*>(CoPointerListGet(node->parents, i));
    // Loops until the removal finds nothing more, so a parent that lists the node repeatedly keeps
    // no pointer to it.
    while (CoPointerListRemovePtr(parent->children, node)) {
    }
  }
  CoPointerListClear(node->parents);
  // The node leaves the database before the selection is validated, while its memory still exists;
  // it is freed only at the end.
  CoDatabaseRemoveNode(database, node);
  CoSelectionValidate(database);
  // Runs while type, record and channel are still there. The light's hook, for one, finds its
  // record through the node's type and disposes of channels that hang under the node's channel.
  if (node->disposeHook) node->disposeHook(node);
  if (node->appDispose) node->appDispose(node);
  CoPointerListDispose(&node->parents);
  CoPointerListDispose(&node->children);
  ChDispose(&node->channel);
  std::free(node->name);
  std::free(node->node3D);
  std::free(node);
  *handle = nullptr;
}

void CoNodeDisposeBranch(CoNode** handle, int32_t selectedOnly) {
  if (!handle || !*handle) return;
  CoNode* node = *handle;
  // Going from the last child to the first keeps the remaining indices valid when a child drops
  // out of the list.
  for (int32_t i = CoNodeGetNumChildren(node) - 1; i >= 0; --i) {
    // Disposing one child's branch may take later siblings with it (a child shared with a
    // sibling's branch).
    if (i >= CoNodeGetNumChildren(node)) continue;
    CoNode* child = CoNodeGetChild(node, i);
    // An unselected child is passed over with its whole branch and loses its link to this node
    // below. If that was its only parent, it goes under the root.
    if (selectedOnly && !(child->flags & SELECTED)) continue;
    CoNodeDisposeBranch(&child, selectedOnly);
  }
  // The starting node goes last and without a test of SELECTED; selectedOnly applies to what lies
  // below it.
  CoNodeDispose(handle);
}

// Copies the one node without its children or parents; CoNodeCopyBranch adds the links between
// copies.
CoNode* CoNodeCopy(CoNode* node) {
  if (!node) return nullptr;
  CoNode* copy = CoNodeAllocate(node->database, node->name, node->type, node->node3D != nullptr);
  if (!copy) return nullptr;
  if (node->node3D) {
    CoNode3D* record = CoNode3DCopy(node->node3D);
    if (!record) {
      CoNodeDispose(&copy);
      return nullptr;
    }
    // Allocation has already given the copy a fresh 3D record, which is freed before the copied
    // one takes its place.
    std::free(copy->node3D);
    copy->node3D = record;
  }
  // The copy is on no selection path, is not the root and is not part of a running walk.
  copy->flags = node->flags & ~(SELECTED | CURRENT | PROTECTED | MARKED);
  copy->PosX = int16_t(node->PosX + CopyOffset);
  copy->PosY = int16_t(node->PosY - CopyOffset);
  copy->isPart = node->isPart;
  copy->partOwner = node->partOwner;
  copy->disposeHook = node->disposeHook;
  copy->copyHook = node->copyHook;
  copy->frameHook = node->frameHook;
  copy->readSpecificsHook = node->readSpecificsHook;
  copy->writeSpecificsHook = node->writeSpecificsHook;
  // Called after flags, hooks and the 3D record are in place. The hook builds the part that
  // belongs to the node's type, as the light's does by making its own channels and path.
  if (copy->copyHook) copy->copyHook(node, copy);
  if (copy->appCopy) copy->appCopy(node, copy);
  return copy;
}

CoNode* CoNodeCopyBranch(CoNode* node, int32_t selectedOnly) {
  if (!node || !node->database) return nullptr;
  CoDatabase* database = node->database;
  CoDatabaseInit();
  // A mark left from earlier would make CopyOneBranch take the node for done and look up a copy
  // that was never recorded.
  CoNodeUnFlagAll(database, MARKED);
  CoPointerListClear(CoCopyPairs);
  CoNode* result = nullptr;
  if (node == database->root) {
    // Copies hang under the root as they are made: only the children it had at the start
    // are copied.
    std::vector<CoNode*> top;
    for (int32_t i = 0; i < CoNodeGetNumChildren(node); ++i) top.push_back(CoNodeGetChild(node, i));
    // The root itself is not copied. The result is that of its last child, so it can be null
    // although earlier children were copied.
    for (CoNode* child : top) result = CopyOneBranch(child, selectedOnly);
  } else {
    result = CopyOneBranch(node, selectedOnly);
  }
  CoNodeUnFlagAll(database, MARKED);
  CoPointerListClear(CoCopyPairs);
  CoSelectionValidate(database);
  return result;
}

CoDatabase* CoNodeGetDatabase(const CoNode* node) { return node ? node->database : nullptr; }

int32_t CoNodeGetType(const CoNode* node) { return node ? node->type : 0; }

const char* CoNodeGetName(const CoNode* node) { return node ? node->name : nullptr; }

void CoNodeSetName(CoNode* node, char* name, int32_t replaceBlanks) {
  if (!node || !name) return;
  // Blanks are replaced in the caller's own buffer, so "key light" reads "key_light" there too
  // after the call. The cast to unsigned char is needed because isspace is undefined for negative
  // values.
  if (replaceBlanks)
    for (char* c = name; *c; ++c)
      if (std::isspace(static_cast<unsigned char>(*c))) *c = '_';
  // The new text is made before the old one is freed, so a lack of memory leaves the old name
  // standing, and passing the node's own name works too.
  char* copy = coscene::CopyText(name);
  if (!copy) return;
  std::free(node->name);
  node->name = copy;
  ChSetName(node->channel, copy);
}

ChannelStruct* CoNodeGetChannel(const CoNode* node) { return node ? node->channel : nullptr; }

// Replaces data and functions together. The dispose function set earlier is not called for the
// data it belonged to, so that stays with the caller.
void CoNodeSetAppData(CoNode* node, void* data, CoNodeAppCopyFunction copy,
                      CoNodeAppDisposeFunction dispose) {
  if (!node) return;
  node->appData = data;
  node->appCopy = copy;
  node->appDispose = dispose;
}

void* CoNodeGetAppData(const CoNode* node) { return node ? node->appData : nullptr; }

void CoNodeSetDrawSchematicCallback(CoNode* node, CoNodeDrawSchematicFunction function) {
  if (node) node->drawSchematicCallback = function;
}

int32_t CoNodeAddChild(CoNode* parent, CoNode* child) {
  if (!parent || !child || parent == child) return 0;
  if (CoDatabaseWouldCycle(parent->database, parent, child)) return 0;
  const int32_t linked = CoDatabaseLinkChild(parent->database, parent, child, 1, 0);
  // Runs even when the link was refused.
  CoSelectionValidate(parent->database);
  return linked;
}

int32_t CoNodeInsertChild(CoNode* parent, CoNode* child, int32_t index) {
  if (!parent || !child || parent == child || index < 0) return 0;
  if (CoDatabaseWouldCycle(parent->database, parent, child)) return 0;
  const int32_t linked = CoDatabaseLinkChild(parent->database, parent, child, 0, index);
  CoSelectionValidate(parent->database);
  return linked;
}

CoNode* CoNodeGetChild(const CoNode* node, int32_t index) {
  return node ? static_cast<CoNode*>(CoPointerListGet(node->children, index)) : nullptr;
}

int32_t CoNodeFindChild(const CoNode* node, const CoNode* child) {
  return node ? CoPointerListFind(node->children, child) : -1;
}

int32_t CoNodeGetNumChildren(const CoNode* node) {
  return node ? CoPointerListGetSize(node->children) : 0;
}

void CoNodeRemoveChild(CoNode* node, int32_t index) {
  CoNode* child = CoNodeGetChild(node, index);
  if (!child) return;
  CoPointerListRemove(node->children, index);
  // The parents list is the other half of the link; an entry left there would keep the child from
  // counting as parentless in the test below.
  coscene::DropParent(child, CoPointerListFind(child->parents, node));
  CoDatabase* database = node->database;
  // CoNodeDispose clears database->root before it takes the root's children off, which makes this
  // test fail and leaves them unlinked.
  if (CoNodeGetNumParents(child) == 0 && database && database->root && child != database->root)
    CoDatabaseLinkChild(database, database->root, child, 1, 0);
  CoSelectionValidate(database);
}

void CoNodeRemoveAllChildren(CoNode* node) {
  // Counts down instead of running until the list is empty: on the root itself, a child without
  // other parents is hung straight back, and the list would never empty.
  for (int32_t i = CoNodeGetNumChildren(node) - 1; i >= 0; --i) CoNodeRemoveChild(node, i);
}

int32_t CoNodeReplaceChild(CoNode* node, int32_t index, CoNode* newChild) {
  CoNode* old = CoNodeGetChild(node, index);
  if (!old || !newChild || newChild == node) return 0;
  if (newChild == old) return 1;
  // A child already elsewhere in the list cannot be listed twice: refused before anything
  // is unlinked.
  if (CoNodeFindChild(node, newChild) != -1) return 0;
  // All refusals come before the old child is unlinked, because a later one would leave the node
  // without either child.
  if (CoDatabaseWouldCycle(node->database, node, newChild)) return 0;
  if (newChild->database != node->database) return 0;
  CoNodeRemoveChild(node, index);
  const int32_t linked = CoDatabaseLinkChild(node->database, node, newChild, 0, index);
  CoSelectionValidate(node->database);
  return linked;
}

int32_t CoNodeGetNumParents(const CoNode* node) {
  return node ? CoPointerListGetSize(node->parents) : 0;
}

int32_t CoNodeFindParent(const CoNode* node, const CoNode* parent) {
  return node ? CoPointerListFind(node->parents, parent) : -1;
}

CoNode* CoNodeGetParent(const CoNode* node, int32_t index) {
  return node ? static_cast<CoNode*>(CoPointerListGet(node->parents, index)) : nullptr;
}

// A part remembers its owner as an index into its own parents. If the owner is not among them, the
// part state is cleared: isPart becomes 0 and partOwner -1.
void CoNodeSetPart(CoNode* owner, CoNode* part) {
  if (!owner || !part) return;
  const int32_t index = CoNodeFindParent(part, owner);
  part->isPart = index != -1 ? 1 : 0;
  part->partOwner = index;
}

CoNode* CoNodeGetPartOwner(const CoNode* node) {
  if (!node || !node->isPart || node->partOwner == -1) return nullptr;
  return CoNodeGetParent(node, node->partOwner);
}

void CoNodeFlag(CoNode* node, int32_t mask) {
  if (node) node->flags |= mask;
}

void CoNodeUnFlag(CoNode* node, int32_t mask) {
  if (node) node->flags &= ~mask;
}

// Goes by the database's list of nodes and not by links, so it visits nodes however they are
// connected.
void CoNodeFlagAll(CoDatabase* database, int32_t mask) {
  for (int32_t i = 0; i < CoDatabaseGetSize(database); ++i) CoNodeFlag(CoDatabaseGetNode(database, i), mask);
}

void CoNodeUnFlagAll(CoDatabase* database, int32_t mask) {
  for (int32_t i = 0; i < CoDatabaseGetSize(database); ++i)
    CoNodeUnFlag(CoDatabaseGetNode(database, i), mask);
}

// These six walks start with the node itself: if it is already in the wanted state, nothing beyond
// it is touched, even where nodes further on differ.
void CoNodeFlagChildren(CoNode* node, int32_t mask) { FlagWalk(node, mask, Walk::Children); }
void CoNodeFlagParts(CoNode* node, int32_t mask) { FlagWalk(node, mask, Walk::Parts); }
void CoNodeFlagParents(CoNode* node, int32_t mask) { FlagWalk(node, mask, Walk::Parents); }
void CoNodeUnFlagChildren(CoNode* node, int32_t mask) { UnFlagWalk(node, mask, Walk::Children); }
void CoNodeUnFlagParts(CoNode* node, int32_t mask) { UnFlagWalk(node, mask, Walk::Parts); }
void CoNodeUnFlagParents(CoNode* node, int32_t mask) { UnFlagWalk(node, mask, Walk::Parents); }

// Returns the matching bits themselves and not 1, so test the result against 0.
int32_t CoNodeCompareFlag(const CoNode* node, int32_t mask) { return node ? node->flags & mask : 0; }

// The node's own flags count as well, so the answer can be 1 for a node without children. The same
// holds for the search through the parents.
int32_t CoNodeCompareFlagChildren(const CoNode* node, int32_t mask) {
  if (!node) return 0;
  std::unordered_set<const CoNode*> seen;
  return AnyFlagged(node, mask, false, seen);
}

int32_t CoNodeCompareFlagParents(const CoNode* node, int32_t mask) {
  if (!node) return 0;
  std::unordered_set<const CoNode*> seen;
  return AnyFlagged(node, mask, true, seen);
}

// A node whose type has nothing of its own to read counts as read and gives 1; 0 means a null node
// or a failed hook. Writing follows the same rule.
int32_t CoNodeRead(CoNode* node, FILE* reader) {
  if (!node) return 0;
  return node->readSpecificsHook ? node->readSpecificsHook(node, reader) : 1;
}

int32_t CoNodeWrite(CoNode* node, FILE* writer) {
  if (!node) return 0;
  return node->writeSpecificsHook ? node->writeSpecificsHook(node, writer) : 1;
}
