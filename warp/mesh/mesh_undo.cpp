// Topology undo records.
#include "warp/mesh/mesh_undo.h"

namespace {

// The argument block the next record takes its element from; cleared after every record.
struct PendingBlock {
  MeshElement* element;
  void* unused[4];
};
PendingBlock pending;

}  // namespace

void MeshSetUndoPending(MeshElement* element) { pending.element = element; }

MeshElement* MeshUndoPending() { return pending.element; }

MeshUndo* MeshRecordUndo(MeshMesh* /*mesh*/, int32_t /*kind*/, MeshUndoOperation /*operation*/) {
  pending = PendingBlock{};
  return nullptr;
}
