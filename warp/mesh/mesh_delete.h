// Elements leaving a mesh: retirement (unlinked from their neighbours and moved to the deleted
// lists, where undo can take them back), the deletions offered on a picked vertex, spline or
// patch, the deletion of a whole mesh, the freeing of records and the copies of element state
// the mesh backup takes.
#pragma once

#include <cstdint>

#include "warp/mesh/mesh.h"

// Each does nothing for no element. A retired tangent's automatic opposite is placed again,
// except while a restore's reversal runs (undo mode 2).
void MeshRetireTangent(MeshTangent* tangent);
void MeshRetireVertex(MeshVertex* vertex);
// Also retires its two tangents and each end vertex it leaves without splines.
void MeshRetireSpline(MeshSpline* spline);
void MeshRetireEdge(MeshEdge* edge);      // with the splines of its list
void MeshRetireEdgeOnly(MeshEdge* edge);  // its links freed, its splines kept

// Deletions on a picked element; the caller's reference is cleared on success (0).
// A vertex made on a spline is deleted by removing the splits that made it; any other vertex
// is refused with -1. A spline is deleted by removing the patch split it divides.
int32_t MeshDeleteVertex(MeshVertex** vertex);
int32_t MeshDeleteSpline(MeshSpline** spline);
// Edges still shared with a neighbour are kept. Repeated on every mesh of the lock ring, with one
// undo record in the given mesh; -1, with every mesh unchanged, for a null, parent or child
// patch or when a mesh of the ring has no twin of it.
int32_t MeshDeletePatch(MeshPatch** patch);
// Takes the mesh out of MeshList and its lock ring (a lone partner is left unlocked) and frees it
// with everything it owns. A pointer that is not a mesh of MeshList is reported and kept.
void MeshDeleteMesh(MeshMesh** mesh);

// Frees the record with what it owns and clears the reference.
void MeshFreeTangent(MeshTangent** tangent);
void MeshFreeVertex(MeshVertex** vertex);
void MeshFreeRecord(MeshSpline** spline);
void MeshFreeEdge(MeshEdge** edge);
void MeshFreePatch(MeshPatch** patch);
void MeshFreeUndoLists(MeshMesh* mesh);

// The backup copies: a key list copied onto the backup list (grown or cut to its length), and
// the saved point, parameter, keys and flags of vertices, tangents and splines.
void MeshBackupKeys(const MeshKey* first, MeshKey** backup);
void MeshBackupVertex(MeshVertex* vertex);
void MeshBackupTangent(MeshTangent* tangent);
void MeshBackupSpline(MeshSpline* spline);
