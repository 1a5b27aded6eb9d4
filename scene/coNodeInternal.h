// Helpers shared by the node, database and selection units of the scene graph.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "scene/coNode.h"
#include "scene/coPointerList.h"

namespace coscene {

// A private copy of the text ("" for null), or null when memory is exhausted.
inline char* CopyText(const char* text) {
  if (!text) text = "";
  const size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

// Takes the parent at index out of the child's parents and keeps the part owner index naming
// the same parent (or none once that parent is gone).
inline void DropParent(CoNode* child, int32_t index) {
  if (!CoPointerListRemove(child->parents, index)) return;
  if (child->partOwner == index) {
    child->isPart = 0;
    child->partOwner = -1;
  } else if (child->partOwner > index) {
    --child->partOwner;
  }
}

}  // namespace coscene
