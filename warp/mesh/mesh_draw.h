// Drawing a mesh with the graphics layer: patches as quadrilateral strips over their grids
// (plain, texture-mapped from a locked mesh, as x or y interpolation maps, or through the
// patch renderer), splines as line strips by forward differences, vertices and tangent
// handles as small rectangles, and the key paths as curves. Every drawn element loads its
// index as pick name first, so the same drawing serves picking.
#pragma once

#include <cstdint>

#include "warp/mesh/mesh.h"

// Bits of the mode word of the draw-all operations and of MeshDrawPatch.
enum : int32_t {
  MESH_DRAW_ALL = 1,           // every element (else only picked ones, with bit 2)
  MESH_DRAW_PICKED = 2,        // picked elements in their pick colour
  MESH_DRAW_TANGENT_LINE = 4,  // tangents: the line from handle to vertex too
  MESH_DRAW_TEXTURE = 4,       // patches: the display modes, at most one of them
  MESH_DRAW_XINTERP = 8,
  MESH_DRAW_YINTERP = 16,
  MESH_DRAW_RENDER = 32,
};
constexpr int32_t MeshDisplayModeBits = 4 | 8 | 16 | 32;

// `locked` is the texture, render or interpolation mesh the display modes need, or none.
void MeshDrawPatch(MeshPatch* patch, int32_t mode, MeshMesh* locked);
void MeshDrawSpline(MeshSpline* spline);
void MeshDrawVertex(const MeshVertex* vertex);
void MeshDrawTangent(const MeshTangent* tangent, int32_t withLine);

void MeshDrawAllPatches(MeshMesh* mesh, int32_t mode, MeshMesh* locked);
void MeshDrawAllSplines(MeshMesh* mesh, int32_t mode);
void MeshDrawAllVertices(MeshMesh* mesh, int32_t mode);
void MeshDrawAllTangents(MeshMesh* mesh, int32_t mode);
// The key paths of every vertex and then every tangent, in 0xff44bbbb, with no pick names.
void MeshDrawAllKeyCurves(MeshMesh* mesh);

// Picking: the element drawn first under the pick region (the lowest index), or none.
void MeshSetPickMatrix(const float matrix[16]);
void MeshSetPickSize(int32_t width, int32_t height);  // each cut to 16 bits
MeshPatch* MeshPickPatch(MeshMesh* mesh, int32_t mode);
MeshSpline* MeshPickSpline(MeshMesh* mesh, int32_t mode);
MeshVertex* MeshPickVertex(MeshMesh* mesh, int32_t mode);
MeshTangent* MeshPickTangent(MeshMesh* mesh, int32_t mode);
// Patches, splines, vertices and tangents only; the lowest bit of `on` counts.
void MeshSetPickGeneric(MeshElement* element, int32_t on);
void MeshSetPickAll(MeshMesh* mesh, int32_t kind, int32_t on);
int32_t MeshInquirePickGeneric(const MeshElement* element);  // 0 and a report for other kinds
