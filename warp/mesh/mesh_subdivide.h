// Subdivision: a spline split at a parameter by a new vertex on it, a patch split in two by a
// new spline between points of two opposite sides, and the removal of both. Split patches form
// a flat hierarchy: every child points at the root patch it came from, and a split root stays
// live as a parent. Every split and removal started from outside is recorded for undo and
// repeated, by element index, on every mesh of the lock ring; the ring is checked and the memory
// the change needs on every mesh is taken before any mesh changes, so that a refusal or a
// shortage of memory leaves the whole ring as it was.
#pragma once

#include <cstddef>
#include <cstdint>

#include "warp/mesh/mesh.h"

// The patch between two elements, each a spline (split at its point nearest to the 2D point
// given with it) or a vertex made on a spline (split there; its point is not used). 0 done, -1
// refused or failed.
int32_t MeshSubdividePatch(MeshElement* a, const float pointA[2], MeshElement* b,
                           const float pointB[2]);
int32_t MeshSubdividePatch2(MeshSpline* a, const float pointA[2], MeshSpline* b,
                            const float pointB[2]);
// For a named patch whose opposite sides hold the two splines, in either order.
int32_t MeshSubdividePatch3(MeshPatch* patch, MeshSpline* a, const float pointA[2], MeshSpline* b,
                            const float pointB[2]);
// 1 when MeshSubdividePatch would take the two elements (the points are not tested), else 0.
int32_t MeshSubdividePatchOk(MeshElement* a, MeshElement* b);
// At the spline's point nearest to the 2D point: -1 for a null spline or a refusal, else 0.
int32_t MeshSubdivideSpline(MeshSpline* spline, const float point[2]);

// The patch split, first spline s1 (bottom or left side) at u1 and second s2 (top or right) at
// u2; recorded and mirrored.
int32_t MeshSplitPatch(MeshPatch* patch, MeshSpline* s1, float u1, MeshSpline* s2, float u2);
// The spline split, recorded and mirrored; a parameter within 0.0001 of an end splits nothing.
int32_t MeshSplitSpline(MeshSpline* spline, float u);
// The geometric split: the vertex at u (an end vertex near an end), the spline replaced by two
// that keep the curve and every keyed shape of it. Null when the spline is missing from an edge
// it names.
MeshVertex* MeshSplitSplineAt(MeshSpline* spline, float u);
// The part of the edge bounding side `side` of a patch replaced by two sub-edges meeting at the
// vertex.
void MeshSplitEdgeAt(MeshEdge* edge, int32_t side, MeshVertex* vertex);
int32_t MeshVertexHasFourSplines(const MeshVertex* vertex);

// The two splines of one direction meeting at the vertex (down and up, or left and right, with
// nothing across) whose side segments name the same edges: 0, else -1.
int32_t MeshCollinearPair(MeshVertex* vertex, MeshSpline** first, MeshSpline** second);
// Joins the two splines meeting at a vertex made on a spline; 0, or -1 refused.
int32_t MeshRemoveSplineSplit(MeshVertex* vertex);
// Merges the two children on the sides of an interior spline; 0, or -1 refused.
int32_t MeshRemovePatchSplit(MeshSpline* spline);
// The spline replacing s1 and s2 (consecutive, in the same edges): the former spline taken
// back when given, else a retired spline between their outer ends taken back, else a new one.
MeshSpline* MeshJoinSplines(MeshSpline* former, MeshSpline* s1, MeshSpline* s2);
// The edge replacing two consecutive edges of patch side `side`: the parent when given, else
// the live edge between their outer ends, else the retired one taken back, else a new one.
// Null when they do not meet.
MeshEdge* MeshMergeEdges(MeshEdge* parent, MeshEdge* a, MeshEdge* b, int32_t side);
// The children's edges beside the ends of an interior spline: their bottom (a, b) and top
// (c, d) edges for a vertical spline, their left and right edges for a horizontal one; 0, or
// -1 when an end is not a vertex made on a spline or a side is no child.
int32_t MeshDividerEdges(MeshSpline* spline, MeshEdge** a, MeshEdge** b, MeshEdge** c,
                         MeshEdge** d);
// A retired spline taken back with its retired end vertices and tangents, and put back into
// its vertices' slots; automatic tangents are placed again, except while a restore's reversal
// runs (undo mode 2). Nothing for a spline that is not retired.
void MeshReinstateSpline(MeshSpline* spline);

// The blocks a change needs on every mesh of the ring, taken ahead through MeshReserveScope:
// a patch split whose two cut sides hold `links` splines, a spline split, the removal of a
// spline split, the removal of a patch split whose four divider edges hold `links` splines, and
// a first patch or a tile.
struct MeshSubdivisionNeed {
  int32_t small, large;
  size_t largeBytes;
};
MeshSubdivisionNeed MeshPatchSplitNeed(MeshMesh* mesh, int32_t links);
MeshSubdivisionNeed MeshSplineSplitNeed(MeshMesh* mesh);
MeshSubdivisionNeed MeshSplineJoinNeed(MeshMesh* mesh);
MeshSubdivisionNeed MeshPatchJoinNeed(MeshMesh* mesh, int32_t links);
MeshSubdivisionNeed MeshPatchMakeNeed(MeshMesh* mesh);
