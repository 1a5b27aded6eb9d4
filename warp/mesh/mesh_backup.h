// Mesh backup and restore: one level of undo over a mesh's values and topology. A backup
// remembers every live vertex's and tangent's position, keys and flags and every live spline's
// pick flag, and empties the topology history and the deleted lists of the mesh and of every
// mesh locked to it. A restore exchanges the current values with the remembered ones and then
// undoes, newest first, every topology change recorded since, so that a second restore redoes
// what the first undid.
#pragma once

#include <cstdint>

#include "warp/mesh/mesh.h"

// 0, or -1 (reported) with every mesh unchanged when memory for the key copies is short.
int32_t MeshBackupMesh(MeshMesh* mesh);
// Only the given mesh's values are exchanged; its topology reversals mirror themselves on the
// meshes locked to it.
void MeshRestoreMesh(MeshMesh* mesh);
