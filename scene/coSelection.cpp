/*
 * Keeps the list of selected routes through a node graph in step with the SELECTED and CURRENT
 * flags on the nodes where those routes end. CoSelectionMakePath builds a route upwards from a
 * node; CoSelectionAddPath or CoSelectionAppendPath then takes it over, and the selection frees
 * it. Single paths leave through DropPath, the whole list through CoSelectionDeselectAll. Paths
 * store child positions as well as nodes, so a change in sibling order has to be carried into
 * them, as Shift does, or CoSelectionValidate drops them.
 */
#include "scene/coSelection.h"

#include <cstdlib>

#include "scene/coDatabase.h"
#include "scene/coNode.h"

namespace {

CoSelection* SelectionOf(const CoDatabase* database) {
  return database ? database->selection : nullptr;
}

CoSelectionPath* PathAt(const CoSelection* selection, int32_t index) {
  return static_cast<CoSelectionPath*>(CoPointerListGet(selection->paths, index));
}

// The node a step of the path hangs from: the node of the step before, the root for step 0.
CoNode* StepParent(const CoDatabase* database, const CoSelectionPath* path, int32_t step) {
  return step == 0 ? database->root : CoSelectionGetNodeFromPath(path, step - 1);
}

// Takes the path out of the list and frees it. SELECTED stays on its node while another path
// still ends there, and CURRENT while the current path does.
void DropPath(CoDatabase* database, int32_t index) {
  CoSelection* selection = database->selection;
  CoSelectionPath* path = PathAt(selection, index);
  if (!path) return;
  // The last node is read now because the path is freed before the flags are settled.
  CoNode* last = CoSelectionGetLastNodeFromPath(path);
  // With the current path null, the test at the end finds no current node and lets CURRENT go.
  if (selection->currentPath == path) selection->currentPath = nullptr;
  CoPointerListRemove(selection->paths, index);
  CoSelectionDisposePath(&path);
  if (!last) return;
  bool stillSelected = false;
  for (int32_t i = 0; i < CoPointerListGetSize(selection->paths); ++i)
    if (CoSelectionGetLastNodeFromPath(PathAt(selection, i)) == last) stillSelected = true;
  if (!stillSelected) CoNodeUnFlag(last, SELECTED);
  if (CoSelectionGetLastNodeFromPath(selection->currentPath) != last) CoNodeUnFlag(last, CURRENT);
}

void MarkCurrent(CoDatabase* database, CoNode* node) {
  CoNodeUnFlagAll(database, CURRENT);
  CoNodeFlag(node, CURRENT);
}

// Moves the current node, or the nearest ancestor on the current path that can move, one
// place among its siblings (by -1 or +1), keeping every path's indices on the moved links.
void Shift(CoDatabase* database, int32_t by) {
  CoSelection* selection = SelectionOf(database);
  CoSelectionPath* path = CoSelectionGetCurrentPath(database);
  if (!path || !database->root) return;
  // Climbs from the end of the path towards the root until a level allows the move. With by = -1 a
  // node at position 0 stays put and its parent is tried next; when no level can move, nothing
  // changes.
  for (int32_t i = CoSelectionGetPathSize(path) - 1; i >= 0; --i) {
    CoNode* parent = StepParent(database, path, i);
    CoNode* node = CoSelectionGetNodeFromPath(path, i);
    const int32_t k = CoIntListGet(path->indices, i);
    const int32_t n = CoNodeGetNumChildren(parent);
    if (CoNodeGetChild(parent, k) != node) return;  // the path no longer follows the links
    // An only child has no sibling to change places with, and the new position must lie within 0
    // to n - 1.
    if (n < 2 || k + by < 0 || k + by > n - 1) continue;
    CoNode* other = CoNodeGetChild(parent, k + by);
    // The neighbour was fetched first because this write overwrites its slot. With children A, B,
    // C, k = 2 and by = -1 the list becomes A, C, B.
    CoPointerListReplace(parent->children, k + by, node);
    CoPointerListReplace(parent->children, k, other);
    // Other paths may run through the same parent, so their steps below it are renumbered too. In
    // the example a stored 2 becomes 1 and a stored 1 becomes 2; without this
    // CoSelectionIsPathValid would reject those paths.
    for (int32_t p = 0; p < CoPointerListGetSize(selection->paths); ++p) {
      CoSelectionPath* q = PathAt(selection, p);
      for (int32_t s = 0; s < CoSelectionGetPathSize(q); ++s) {
        if (StepParent(database, q, s) != parent) continue;
        const int32_t at = CoIntListGet(q->indices, s);
        if (at == k) CoIntListReplace(q->indices, s, k + by);
        else if (at == k + by) CoIntListReplace(q->indices, s, k);
      }
    }
    // One level moves per call; the ancestors above it keep their places.
    return;
  }
}

}  // namespace

void CoSelectionSetMode(CoDatabase* database, int32_t mode) {
  if (CoSelection* selection = SelectionOf(database)) selection->mode = mode;
}

CoSelectionPath* CoSelectionAllocatePath() {
  auto* path = static_cast<CoSelectionPath*>(std::malloc(sizeof(CoSelectionPath)));
  if (!path) return nullptr;
  path->indices = CoIntListAllocate(5);
  path->nodes = CoPointerListAllocate(5);
  // A path lacking one of its lists is given up. Disposing nulls the local pointer, so the return
  // below yields null.
  if (!path->indices || !path->nodes) CoSelectionDisposePath(&path);
  return path;
}

void CoSelectionDisposePath(CoSelectionPath** path) {
  if (!path || !*path) return;
  CoIntListDispose(&(*path)->indices);
  CoPointerListDispose(&(*path)->nodes);
  std::free(*path);
  *path = nullptr;
}

int32_t CoSelectionGetPathSize(const CoSelectionPath* path) {
  return path ? CoPointerListGetSize(path->nodes) : 0;
}

CoNode* CoSelectionGetNodeFromPath(const CoSelectionPath* path, int32_t index) {
  return path ? static_cast<CoNode*>(CoPointerListGet(path->nodes, index)) : nullptr;
}

CoNode* CoSelectionGetLastNodeFromPath(const CoSelectionPath* path) {
  // A null path has size 0 and yields null, so an unset current path can be passed in.
  return CoSelectionGetNodeFromPath(path, CoSelectionGetPathSize(path) - 1);
}

void CoSelectionAddEdgeToPath(CoSelectionPath* path, CoNode* parent, CoNode* child,
                              int32_t append) {
  if (!path || !parent || !child) return;
  const int32_t k = CoNodeFindChild(parent, child);
  if (k == -1) return;
  // Both lists change together, so entry i of one belongs to entry i of the other.
  if (append) {
    CoIntListAdd(path->indices, k);
    CoPointerListAdd(path->nodes, child);
  } else {
    CoIntListInsert(path->indices, k, 0);
    CoPointerListInsert(path->nodes, child, 0);
  }
}

int32_t CoSelectionComparePaths(const CoSelectionPath* a, const CoSelectionPath* b) {
  if (!a || !b) return 0;
  // Positions and nodes must both match, so two routes to one node through different parents count
  // as different paths.
  return CoIntListCompare(a->indices, b->indices) == 1 && CoPointerListCompare(a->nodes, b->nodes) == 1;
}

CoSelectionPath* CoSelectionMakePath(CoNode* node) {
  CoDatabase* database = CoNodeGetDatabase(node);
  if (!database || !database->root) return nullptr;
  CoSelectionPath* path = CoSelectionAllocatePath();
  if (!path) return nullptr;
  // The graph has no cycles, so a route of first parents is at most one step per node.
  CoNode* at = node;
  // The walk climbs, so each step goes in at the front: for a root with child A and grandchild B,
  // first B and then A are inserted, leaving A, B. For the root itself the loop does not run and
  // the path stays empty.
  for (int32_t steps = CoDatabaseGetSize(database); at != database->root && steps > 0; --steps) {
    CoNode* parent = CoNodeGetParent(at, 0);
    if (!parent) break;
    CoSelectionAddEdgeToPath(path, parent, at, 0);
    at = parent;
  }
  return path;
}

void CoSelectionAddPath(CoDatabase* database, CoSelectionPath* path, int32_t extend) {
  CoSelection* selection = SelectionOf(database);
  // A null path has size 0 and counts as empty too.
  const bool empty = CoSelectionGetPathSize(path) == 0;
  if (!selection) {
    // Taken over with nowhere to keep it.
    if (!empty) CoSelectionDisposePath(&path);
    return;
  }
  if (empty) {
    // Choosing the root or nothing clears the selection, except in mode 2, where a plain pick
    // toggles.
    if (selection->mode != 2) CoSelectionDeselectAll(database);
    return;
  }
  // A path the selection holds already is not its caller's to hand over.
  if (CoPointerListFind(selection->paths, path) != -1) return;
  bool toggle;
  // Toggling adds the path or removes an equal one; otherwise the path replaces the selection.
  // Mode 0 toggles with extend set, mode 1 always replaces, mode 2 toggles with extend clear, and
  // any other mode always toggles.
  switch (selection->mode) {
    case 0: toggle = extend != 0; break;
    case 1: toggle = false; break;
    case 2: toggle = extend == 0; break;
    default: toggle = true; break;
  }
  if (!toggle) {
    // The new path is not in the list, as tested above, so emptying the list does not free it.
    CoSelectionDeselectAll(database);
    CoSelectionAppendPath(database, path);
    return;
  }
  // The search goes by content, not address, so a newly built path finds an older one along the
  // same route.
  const int32_t found = CoSelectionFindPath(database, path);
  if (found == -1) {
    CoSelectionAppendPath(database, path);
  } else {
    // The held path goes, and the one passed in is freed as well because it was taken over.
    CoSelectionRemovePath(database, found);
    CoSelectionDisposePath(&path);
  }
}

void CoSelectionAddNodePaths(CoNode* node, int32_t extend) {
  CoSelectionPath* path = CoSelectionMakePath(node);
  if (!path) return;
  // Must be read before the call, since CoSelectionAddPath may have freed the path by the time it
  // returns.
  const bool empty = CoSelectionGetPathSize(path) == 0;
  CoSelectionAddPath(CoNodeGetDatabase(node), path, extend);
  if (empty) CoSelectionDisposePath(&path);  // an empty path is not taken over
}

void CoSelectionSelectAll(CoDatabase* database) {
  if (!SelectionOf(database)) return;
  // Each append makes its path the current one, so the last path appended ends up current.
  for (int32_t i = 0; i < CoDatabaseGetSize(database); ++i)
    CoSelectionAppendPath(database, CoSelectionMakePath(CoDatabaseGetNode(database, i)));
}

void CoSelectionDeselectAll(CoDatabase* database) {
  CoSelection* selection = SelectionOf(database);
  if (!selection) return;
  // Clearing frees the paths but leaves the node flags alone, so the flags are wiped separately
  // afterwards.
  CoSelectionClear(selection);
  CoNodeUnFlagAll(database, SELECTED | CURRENT);
}

void CoSelectionPrevious(CoDatabase* database) {
  const int32_t n = CoDatabaseGetSize(database);
  // Index 0 is left out of the stepping, so at least two nodes are needed.
  if (!SelectionOf(database) || n < 2) return;
  CoNode* current = CoSelectionGetCurrentNode(database);
  int32_t target = n - 1;
  if (current) {
    // With 4 nodes repeated calls give 3, 2, 1 and then 3 again.
    target = CoDatabaseGetIndexFromNode(database, current) - 1;
    if (target <= 0) target = n - 1;
  }
  CoSelectionDeselectAll(database);
  CoSelectionAppendPath(database, CoSelectionMakePath(CoDatabaseGetNode(database, target)));
}

void CoSelectionNext(CoDatabase* database) {
  const int32_t n = CoDatabaseGetSize(database);
  if (!SelectionOf(database) || n < 2) return;
  CoNode* current = CoSelectionGetCurrentNode(database);
  int32_t target = 1;
  if (current) {
    // With 4 nodes repeated calls give 1, 2, 3 and then 1 again.
    target = CoDatabaseGetIndexFromNode(database, current) + 1;
    if (target >= n || target <= 0) target = 1;
  }
  // The target is worked out before this call because deselecting drops the current path it is
  // derived from.
  CoSelectionDeselectAll(database);
  CoSelectionAppendPath(database, CoSelectionMakePath(CoDatabaseGetNode(database, target)));
}

void CoSelectionPush(CoDatabase* database) { Shift(database, -1); }

void CoSelectionPop(CoDatabase* database) { Shift(database, +1); }

int32_t CoSelectionGetNum(const CoDatabase* database) {
  const CoSelection* selection = SelectionOf(database);
  return selection ? CoPointerListGetSize(selection->paths) : 0;
}

CoSelectionPath* CoSelectionGetPath(const CoDatabase* database, int32_t index) {
  const CoSelection* selection = SelectionOf(database);
  return selection ? PathAt(selection, index) : nullptr;
}

CoSelectionPath* CoSelectionGetCurrentPath(const CoDatabase* database) {
  const CoSelection* selection = SelectionOf(database);
  return selection ? selection->currentPath : nullptr;
}

void CoSelectionSetCurrentNode(CoDatabase* database, CoNode* node) {
  CoSelection* selection = SelectionOf(database);
  if (!selection || !node || CoSelectionGetCurrentNode(database) == node) return;
  bool found = false;
  for (int32_t i = 0; i < CoPointerListGetSize(selection->paths); ++i) {
    CoSelectionPath* path = PathAt(selection, i);
    // The loop runs on after a match, so of several paths ending at the node the last in the list
    // becomes current.
    if (CoSelectionGetLastNodeFromPath(path) == node) {
      selection->currentPath = path;
      found = true;
    }
  }
  // CURRENT follows the current path's node.
  if (found) MarkCurrent(database, node);
}

CoNode* CoSelectionGetCurrentNode(const CoDatabase* database) {
  if (CoDatabaseGetSize(database) == 0 || CoSelectionGetNum(database) == 0) return nullptr;
  // Null while paths remain but none is current, as after the current one was removed.
  return CoSelectionGetLastNodeFromPath(CoSelectionGetCurrentPath(database));
}

CoSelection* CoSelectionAllocate() {
  auto* selection = static_cast<CoSelection*>(std::malloc(sizeof(CoSelection)));
  if (!selection) return nullptr;
  *selection = CoSelection{0, CoPointerListAllocate(5), nullptr};
  if (!selection->paths) {
    std::free(selection);
    return nullptr;
  }
  return selection;
}

void CoSelectionDispose(CoSelection** selection) {
  if (!selection || !*selection) return;
  // The paths have to be freed while the list still leads to them.
  CoSelectionClear(*selection);
  CoPointerListDispose(&(*selection)->paths);
  std::free(*selection);
  *selection = nullptr;
}

// Leaves SELECTED and CURRENT on the nodes; CoSelectionDeselectAll is the call that removes them
// too.
void CoSelectionClear(CoSelection* selection) {
  if (!selection) return;
  for (int32_t i = 0; i < CoPointerListGetSize(selection->paths); ++i) {
    CoSelectionPath* path = PathAt(selection, i);
    CoSelectionDisposePath(&path);
  }
  // Until here the list still holds the addresses of freed paths.
  CoPointerListClear(selection->paths);
  selection->currentPath = nullptr;
}

int32_t CoSelectionFindPath(const CoDatabase* database, const CoSelectionPath* path) {
  const CoSelection* selection = SelectionOf(database);
  if (!selection) return -1;
  for (int32_t i = 0; i < CoPointerListGetSize(selection->paths); ++i)
    if (CoSelectionComparePaths(PathAt(selection, i), path)) return i;
  return -1;
}

void CoSelectionAppendPath(CoDatabase* database, CoSelectionPath* path) {
  CoSelection* selection = SelectionOf(database);
  // A path held twice would be freed twice, so a second append of the same one is ignored.
  if (!selection || !path || CoPointerListFind(selection->paths, path) != -1) return;
  const int32_t before = CoPointerListGetSize(selection->paths);
  CoPointerListAdd(selection->paths, path);
  // An unchanged length is how a failed add is noticed.
  if (CoPointerListGetSize(selection->paths) == before) {
    CoSelectionDisposePath(&path);  // out of memory: the path is taken over all the same
    return;
  }
  selection->currentPath = path;
  CoNode* last = CoSelectionGetLastNodeFromPath(path);
  CoNodeFlag(last, SELECTED);
  MarkCurrent(database, last);
}

void CoSelectionRemovePath(CoDatabase* database, int32_t index) {
  // DropPath reads the database's selection without a check of its own, so the check is made here.
  if (!SelectionOf(database)) return;
  DropPath(database, index);
}

int32_t CoSelectionIsPathValid(const CoDatabase* database, const CoSelectionPath* path) {
  if (!database || !database->root || !path) return 0;
  const int32_t n = CoSelectionGetPathSize(path);
  if (CoIntListGetSize(path->indices) != n) return 0;
  const CoNode* at = database->root;
  for (int32_t i = 0; i < n; ++i) {
    const CoNode* next = CoSelectionGetNodeFromPath(path, i);
    // The stored node is merely compared here; it is followed as the next parent only once a link
    // has been seen to lead to it. An empty path, the root, passes without a step.
    if (CoNodeGetChild(at, CoIntListGet(path->indices, i)) != next) return 0;
    at = next;
  }
  return 1;
}

void CoSelectionValidate(CoDatabase* database) {
  CoSelection* selection = SelectionOf(database);
  if (!selection) return;
  // Runs backwards because dropping entry i moves the later entries down by one.
  for (int32_t i = CoPointerListGetSize(selection->paths) - 1; i >= 0; --i)
    if (!CoSelectionIsPathValid(database, PathAt(selection, i))) DropPath(database, i);
}
