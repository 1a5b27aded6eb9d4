// The drawing settings of a mesh: colours, the size of the point rectangles, the number of
// segments a spline is drawn with and the size of every patch's tessellation grid.
#pragma once

#include <cstdint>

#include "warp/mesh/mesh.h"

// Kind 1 patches, 3 splines, 4 vertices, 5 tangents; any other kind changes nothing.
void MeshSetColor(MeshMesh* mesh, int32_t kind, uint32_t colour, uint32_t pickColour);
// Kind 1 PatchSpecialColor, 3 SplineInteriorColor, 4 VertexSpecialColor, 5 TangentSpecialColor.
void MeshSetSpecialColor(MeshMesh* mesh, int32_t kind, uint32_t colour);
void MeshSetPointDimension(MeshMesh* mesh, float width, float height);
// SplineStep and its StepSize; every live spline becomes dirty. Fewer than 1 step is refused.
void MeshSetSplineDrawing(MeshMesh* mesh, int32_t steps);
// The s x t grid of every patch, for the mesh and every other mesh of its lock ring: 0, or 0 at
// once when the size is unchanged. -1, with nothing changed, for a size below 2 or when memory
// for the new grids is short.
int32_t MeshSetPatchDecimation(MeshMesh* mesh, int32_t s, int32_t t);
