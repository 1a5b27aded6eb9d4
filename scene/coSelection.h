// The selection of a database: a list of selection paths, each a route from the root down to
// one node (a node may hang under several parents, and its world transform depends on the
// route), one of which is current. The last node of every path carries SELECTED; the last node
// of the current path carries CURRENT, and no other node does.
//
// Functions that take a database do nothing, returning 0 or null, when the database or its
// selection is missing.
#pragma once

#include <cstdint>

#include "scene/coIntList.h"
#include "scene/coPointerList.h"

struct CoDatabase;
struct CoNode;

// Entry i: the node reached at step i and its position among the children of the node before
// (the root for entry 0). The root is not stored: an empty path stands for the root.
struct CoSelectionPath {
  CoIntList* indices;
  CoPointerList* nodes;  // of CoNode
};

struct CoSelection {
  int32_t mode;                  // how CoSelectionAddPath treats the extend flag
  CoPointerList* paths;          // of CoSelectionPath, owned, in the order added
  CoSelectionPath* currentPath;  // one of paths, or null
};

void CoSelectionSetMode(CoDatabase* database, int32_t mode);

// Paths.
CoSelectionPath* CoSelectionAllocatePath();
void CoSelectionDisposePath(CoSelectionPath** path);
int32_t CoSelectionGetPathSize(const CoSelectionPath* path);
CoNode* CoSelectionGetNodeFromPath(const CoSelectionPath* path, int32_t index);
CoNode* CoSelectionGetLastNodeFromPath(const CoSelectionPath* path);
// Adds the step parent-to-child, appended or (append 0) at the start; nothing when the child
// is not a child of the parent.
void CoSelectionAddEdgeToPath(CoSelectionPath* path, CoNode* parent, CoNode* child,
                              int32_t append);
int32_t CoSelectionComparePaths(const CoSelectionPath* a, const CoSelectionPath* b);
// The path from the root to the node along first parents; null for a null node or a database
// without root.
CoSelectionPath* CoSelectionMakePath(CoNode* node);

// Selecting. CoSelectionAddPath takes the path over (a null or empty one is not).
void CoSelectionAddPath(CoDatabase* database, CoSelectionPath* path, int32_t extend);
void CoSelectionAddNodePaths(CoNode* node, int32_t extend);
void CoSelectionSelectAll(CoDatabase* database);
void CoSelectionDeselectAll(CoDatabase* database);
void CoSelectionPrevious(CoDatabase* database);
void CoSelectionNext(CoDatabase* database);
// Move the current node one place earlier / later among its siblings, or its parent when it
// cannot move.
void CoSelectionPush(CoDatabase* database);
void CoSelectionPop(CoDatabase* database);
int32_t CoSelectionGetNum(const CoDatabase* database);
CoSelectionPath* CoSelectionGetPath(const CoDatabase* database, int32_t index);
CoSelectionPath* CoSelectionGetCurrentPath(const CoDatabase* database);
void CoSelectionSetCurrentNode(CoDatabase* database, CoNode* node);
CoNode* CoSelectionGetCurrentNode(const CoDatabase* database);

// The record.
CoSelection* CoSelectionAllocate();
void CoSelectionDispose(CoSelection** selection);
void CoSelectionClear(CoSelection* selection);
int32_t CoSelectionFindPath(const CoDatabase* database, const CoSelectionPath* path);
void CoSelectionAppendPath(CoDatabase* database, CoSelectionPath* path);
void CoSelectionRemovePath(CoDatabase* database, int32_t index);
int32_t CoSelectionIsPathValid(const CoDatabase* database, const CoSelectionPath* path);
// Removes every path that no longer follows existing links.
void CoSelectionValidate(CoDatabase* database);
