// The tessellation grid of a patch: PatchStepS x PatchStepT points stored row by row, row 0
// along the bottom side from corner 0 to corner 1, column 0 along the left side from corner 0
// to corner 3. An ordinary patch's grid is the Coons patch of its four sides; a subdivided
// patch's grid is assembled from its children.
#pragma once

#include "warp/mesh/mesh.h"

// Rebuilds the grid of a dirty patch (Fmodified) and clears Fmodified. A grid of the wrong size
// is replaced first; when memory for it is short the patch stays as it was, still dirty.
void MeshDecimatePatch(MeshPatch* patch);
void MeshDecimateAllPatches(MeshMesh* mesh);
// The two grid builders; a step count below 2, or a patch of the other sort, leaves the grid
// untouched (false).
bool MeshCoonsGrid(MeshPatch* patch);
bool MeshParentGrid(MeshPatch* patch);
