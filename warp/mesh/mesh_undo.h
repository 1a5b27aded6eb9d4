// Topology undo records. A topology change started from outside the library leaves a record on
// its mesh: the element concerned and the operation that reverses the change. The changing
// operation names the element first (the pending element), then records.
#pragma once

#include <cstdint>

#include "warp/mesh/mesh.h"

using MeshUndoOperation = int32_t (*)(MeshMesh* mesh, MeshUndo* record);

struct MeshUndo {
  MeshUndo* next;  // the next older record of the same list
  int32_t kind;    // 1 a patch change, 3 a spline change
  MeshMesh* mesh;
  MeshUndoOperation operation;
  MeshElement* element;
};

// The element the next record carries.
void MeshSetUndoPending(MeshElement* element);
MeshElement* MeshUndoPending();

// Takes the pending element and clears the pending block. The reversals (patch deletion and
// reattachment, the split removals) are not part of the library yet, so no record is kept:
// null.
MeshUndo* MeshRecordUndo(MeshMesh* mesh, int32_t kind, MeshUndoOperation operation);
