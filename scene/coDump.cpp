// Debug listings of the selection, a node branch and a database on standard output.
#include <cstdio>

#include "scene/coDatabase.h"
#include "scene/coDraw.h"
#include "scene/coNode.h"
#include "scene/coSelection.h"

namespace {

// A null name becomes an empty string, because giving printf a null for %s is undefined behaviour.
const char* nameOf(const CoNode* node) {
  const char* name = CoNodeGetName(node);
  return name ? name : "";
}

}  // namespace

void CoSelectionDump(CoDatabase* database) {
  if (!database) return;
  printf("CoSelectionDump ---------\n");
  const int32_t n = CoSelectionGetNum(database);
  printf(" Size: %d\n", n);
  for (int32_t i = 0; i < n; ++i) {
    const CoSelectionPath* path = CoSelectionGetPath(database, i);
    printf(" Path %d:\n", i);
    const int32_t size = CoSelectionGetPathSize(path);
    for (int32_t k = 0; k < size; ++k)
      printf("  node: %s\n", nameOf(CoSelectionGetNodeFromPath(path, k)));
  }
  // The line is left out when the selection has no current node; the paths above are listed either
  // way.
  if (const CoNode* current = CoSelectionGetCurrentNode(database))
    printf(" Current Node: %s\n", nameOf(current));
  printf("\n");
}

// A node reached through two parents is printed under each.
void CoNodeDump(CoNode* node) {
  if (!node) return;
  printf("Node: %s\n", nameOf(node));
  printf("\tflags: %d\n", node->flags);
  const int32_t parents = CoNodeGetNumParents(node);
  if (parents > 0) {
    printf("  parents:");
    for (int32_t i = 0; i < parents; ++i) printf(" %s", nameOf(CoNodeGetParent(node, i)));
    printf("\n");
  }
  const int32_t children = CoNodeGetNumChildren(node);
  if (children > 0) {
    printf("  kids:");
    for (int32_t i = 0; i < children; ++i) printf(" %s", nameOf(CoNodeGetChild(node, i)));
    printf("\n");
  }
  printf("\n");
  // The recursion starts after this node's own block is finished, so listings follow one another
  // and never nest. No record of visited nodes is kept: the walk ends only while no node lies
  // inside its own branch, the condition CoDatabaseWouldCycle tests before a link.
  for (int32_t i = 0; i < children; ++i) CoNodeDump(CoNodeGetChild(node, i));
}

void CoDatabaseDump(CoDatabase* database) {
  CoNode* root = CoDatabaseGetRoot(database);
  // A null database also gives a null root, so this one test covers both cases and nothing is
  // printed.
  if (!root) return;
  printf("--------------------------\n");
  CoNodeDump(root);
  printf("\n");
}
