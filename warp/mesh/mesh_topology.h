// Building the topology of a mesh: the first patch from four points, patches tiled against a
// side of a patch or dragged out of a border spline, and the machinery every topology change
// shares: finding or making vertices, edges, splines and tangents, binding an edge to a patch
// side, setting up a new spline with its two tangents, automatic tangent handles, marking what
// a change makes stale, the finders and a few geometric helpers.
#pragma once

#include <cstdint>

#include "warp/mesh/mesh.h"

// The side segments of a spline.
enum MeshSegment : int32_t { LU = 0, RD = 1 };

// The tag tables. A tag outside 0 to 3 is reported ("Internal error: Invalid edge tag") and
// gives 0, 1, 2 and 3 in this order.
int32_t MeshSegmentOfTag(int32_t tag);     // the spline side that holds the patch
int32_t MeshTagIsHorizontal(int32_t tag);  // 1 for bottom and top sides
int32_t MeshOppositeTag(int32_t tag);
int32_t MeshCheckTag(int32_t tag);
MeshSideSegment& MeshSplineSegment(MeshSpline* spline, int32_t segment);  // LU or RD

// The first patch of a mesh, corners bottom-left, bottom-right, top-right, top-left, at grid
// indices 10000 and 10001; repeated on every mesh of the lock ring. Null, with nothing changed,
// when the mesh already has a patch or memory is short.
MeshPatch* MeshNewPatch(MeshMesh* mesh, const float p1[3], const float p2[3], const float p3[3],
                        const float p4[3]);
// A new patch against side tag of the patch, repeated on the lock ring; the given patch when
// the place is already taken by a live patch. Null, with nothing changed, when memory is short.
MeshPatch* MeshTilePatch(MeshMesh* mesh, MeshPatch* patch, int32_t tag);
// A new patch on the empty side of a border spline (a child's parent is tiled); null when both
// sides hold a patch.
MeshPatch* MeshDragPatch(MeshMesh* mesh, MeshSpline* spline);

// Shared operations; every maker returns null when memory is short.
MeshPatch* MeshMakePatch(MeshMesh* mesh, MeshVertex* w0, MeshVertex* w1, MeshVertex* w2,
                         MeshVertex* w3);
MeshEdge* MeshFindOrMakeEdge(MeshMesh* mesh, MeshVertex* bgn, MeshVertex* end);
MeshESpline* MeshMakeEdgeLink();
// A live spline between the two, else a new one; a retired spline is never used again here.
MeshSpline* MeshFindOrMakeSpline(MeshMesh* mesh, MeshVertex* bgn, MeshVertex* end);
MeshVertex* MeshFindOrMakeGridVertex(MeshMesh* mesh, int32_t i, int32_t j);
MeshVertex* MeshFindOrMakeSplineVertex(MeshMesh* mesh, MeshSpline* spline, float u);
// The live vertex made on the spline within 0.0001 of u, or null.
MeshVertex* MeshFindSplineVertex(MeshMesh* mesh, const MeshSpline* spline, float u);
MeshTangent* MeshMakeTangent(MeshMesh* mesh);
void MeshAttachEdge(MeshEdge* edge, MeshPatch* patch, int32_t tag, MeshVertex* bgn,
                    MeshVertex* end);
void MeshSubstituteEdge(MeshEdge* edge, MeshEdge* parent, int32_t tag, MeshVertex* bgn,
                        MeshVertex* end);
void MeshSetUpSpline(MeshSpline* spline, MeshVertex* bgn, MeshVertex* end, int32_t horizontal,
                     MeshMesh* mesh);
void MeshSetUpTangent(MeshTangent* tangent, MeshVertex* bgn, MeshVertex* end, int32_t atEnd,
                      int32_t direction, MeshTangent* opposite);
// A key list brought to n keys: keys of the value appended, or the last ones dropped.
void MeshKeysToCount(MeshKey** list, int32_t n, const float value[3]);
void MeshPlaceVertex(MeshVertex* vertex, const float point[3]);
void MeshAutoTangent(MeshTangent* tangent);

// Staleness marking.
void MeshTouchSegment(MeshSideSegment* segment);
void MeshTouchVertex(MeshVertex* vertex);
void MeshTouchTangent(MeshTangent* tangent);
void MeshTouchAll(MeshMesh* mesh);

// The finders: each walks its list from the head and returns the first match.
MeshElement* MeshFindByIndex(MeshMesh* mesh, int32_t kind, int32_t index);
// Null at once when a corner is unpositioned.
MeshPatch* MeshFindPatch(MeshMesh* mesh, MeshVertex* w0, MeshVertex* w1, MeshVertex* w2,
                         MeshVertex* w3);
MeshVertex* MeshFindGridVertex(MeshMesh* mesh, int32_t i, int32_t j);
MeshSpline* MeshFindSpline(MeshMesh* mesh, MeshVertex* bgn, MeshVertex* end);  // live, deleted
MeshEdge* MeshFindEdge(MeshMesh* mesh, MeshVertex* bgn, MeshVertex* end);
// 1 when neither spline was found, else 0.
int32_t MeshFindSplinesAt(MeshMesh* mesh, MeshVertex* vertex, int32_t horizontal,
                          MeshSpline** ending, MeshSpline** starting);
int32_t MeshEdgeHasSpline(const MeshEdge* edge, const MeshSpline* spline);
// The vertex's tangent slot PL, PR, PD or PU (any other value: PU).
MeshTangent*& MeshVertexTangentSlot(MeshVertex* vertex, uint32_t slot);
// The number of splines in the edge's list; 0 for no edge.
int32_t MeshEdgeLinkCount(const MeshEdge* edge);
// The link of the edge's list that names the spline, or null.
MeshESpline* MeshEdgeLinkOf(const MeshEdge* edge, const MeshSpline* spline);
// The patch's parameter corners (x and y of each, z 0) and its inverse map.
void MeshSetPatchParameters(MeshPatch* patch, const float* q0, const float* q1, const float* q2,
                            const float* q3);

// out = x m, m four rows of four floats.
void MeshVectorTimesMatrix(const float m[16], const float x[4], float out[4]);
