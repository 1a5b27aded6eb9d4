// The mesh file: a mesh stored as keyword lines (a header, the mesh settings, then the tangent,
// vertex, spline, edge and patch lists, every link written as the index of the element it
// names), and the forward-only reader that builds a new mesh from such a stream.
#pragma once

#include <cstdint>
#include <cstdio>

#include "warp/mesh/mesh.h"

constexpr int MeshFileKeywordCount = 60;
extern const char* const MeshFileKeywords[MeshFileKeywordCount];

// Writes the mesh to the open text stream; floats in the C form whatever the locale.
void MeshSaveMesh(MeshMesh* mesh, FILE* stream);
// Reads one mesh from the stream's current position. Null, with MeshList as it was before the
// call, when the text cannot be built into a mesh.
MeshMesh* MeshRetrieveMesh(FILE* stream);

// The largest list, key or link count and the largest patch grid (points) a file may give.
constexpr int32_t MeshFileMaxCount = 1000000;
