// Topology undo records. A topology change started from outside the library leaves a record on
// its mesh: the element concerned and the operation that reverses the change. The changing
// operation names the element first (the pending element), then records. A restore runs the
// records newest first; each reversal records its own reversal on the mesh's redo list, and the
// restore then exchanges the two lists, so that the next restore redoes what this one undid.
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

// 1 while changes record on the undo list, 2 while a reversal runs and records on the redo list.
enum MeshUndoModes : int32_t { MESH_UNDO_NORMAL = 1, MESH_UNDO_REVERSING = 2 };
extern int32_t MeshUndoMode;
void MeshSetUndoMode(int32_t mode);
int32_t MeshGetUndoMode();

// The element the next record carries.
void MeshSetUndoPending(MeshElement* element);
MeshElement* MeshUndoPending();

// A record of the pending element pushed on the mesh's undo list (redo list while reversing);
// the pending block is cleared. Null, reported, when memory is short.
MeshUndo* MeshRecordUndo(MeshMesh* mesh, int32_t kind, MeshUndoOperation operation);
// The newest record taken off the undo list, or null.
MeshUndo* MeshPopUndo(MeshMesh* mesh);
// Runs and frees the newest record: 1, or 0 for an empty undo list.
int32_t MeshUndoOne(MeshMesh* mesh);

// The undo operations: each reverses with the undo mode at 2 and reports a failed reversal.
int32_t MeshUndoCreatePatch(MeshMesh* mesh, MeshUndo* record);
int32_t MeshUndoDeletePatch(MeshMesh* mesh, MeshUndo* record);
int32_t MeshUndoSplitSpline(MeshMesh* mesh, MeshUndo* record);
int32_t MeshUndoSplitPatch(MeshMesh* mesh, MeshUndo* record);
// Run on the newer record of a pair; the older one, taken off the list, names the first part.
int32_t MeshRedoSplitSpline(MeshMesh* mesh, MeshUndo* record);
int32_t MeshRedoSplitPatch(MeshMesh* mesh, MeshUndo* record);

// The reversals, recorded and mirrored by index on the lock ring when run from outside; 0, or
// -1 refused or failed.
// A deleted patch taken back with its retired edges and splines, at the end of the live lists.
int32_t MeshReattachPatch(MeshPatch* patch);
// The retired spline a split replaced taken back in place of its two parts.
int32_t MeshRejoinSpline(MeshSpline* spline);
// Two retired parts taken back in place of the spline that joined them.
int32_t MeshResplitSpline(MeshSpline* first, MeshSpline* second);
// A split patch made whole again from the two children of its last split.
int32_t MeshRejoinPatch(MeshPatch* parent);
// Two retired children taken back in place of the patch they were merged into.
int32_t MeshResplitPatch(MeshPatch* first, MeshPatch* second);
