// Keys of vertices and tangents: ordered key lists with Bezier handles derived from the values,
// key operations on one element or on every element of a kind (global keys, counted by the
// mesh), moving a mesh to a fractional key position, and blending a mesh between two others
// of its lock ring.
#pragma once

#include <cstdint>

#include "warp/mesh/mesh.h"

enum MeshInterpolation : int32_t { MESH_LINEAR = 0, MESH_CURVE = 1 };

// Key lists. Positions count from 0. Each returns false, with the list unchanged, when memory
// for a new key is short.
using MeshKeyOperation = bool (*)(MeshKey** list, const float value[3], int32_t position);
// Becomes the key at position; 0 or less inserts at the front, beyond the end appends.
bool MeshKeyInsert(MeshKey** list, const float value[3], int32_t position);
// Outside the list (negative or beyond the last key) both do nothing.
bool MeshKeyDelete(MeshKey** list, const float value[3], int32_t position);
bool MeshKeyReplace(MeshKey** list, const float value[3], int32_t position);
void MeshKeyHandles(MeshKey* key);
// The first key for a negative position, the last beyond the end, null for an empty list.
MeshKey* MeshKeyAt(MeshKey* first, int32_t position);
int32_t MeshKeyCount(const MeshKey* first);
// Keys made ahead of a run of insertions, so that the run cannot fail half done; false, with
// none kept, when memory is short. Insertions take them before allocating; the rest are
// freed by MeshKeyReleaseReserve.
bool MeshKeyReserve(int32_t n);
void MeshKeyReleaseReserve();

// One vertex or tangent, with its current Point as the value; other kinds do nothing.
void MeshKeyApply(MeshElement* element, int32_t position, MeshKeyOperation operation);
void MeshInsertKeyBeforeGeneric(MeshElement* element, int32_t position);
void MeshDeleteKeyGeneric(MeshElement* element, int32_t position);
void MeshReplaceKeyGeneric(MeshElement* element, int32_t position);

// Every vertex (kind 4) or tangent (kind 5) of the mesh, in list order; other kinds do nothing.
// An insertion that cannot get memory for every key is reported and changes nothing.
void MeshKeyApplyAll(MeshMesh* mesh, int32_t kind, int32_t position, MeshKeyOperation operation);
void MeshInsertKeyBeforeGlobal(MeshMesh* mesh, int32_t kind, int32_t position);
void MeshDeleteKeyGlobal(MeshMesh* mesh, int32_t kind, int32_t position);
void MeshReplaceKeyGlobal(MeshMesh* mesh, int32_t kind, int32_t position);
void MeshNumberOfGlobalMeshKeys(const MeshMesh* mesh, int32_t* vertexKeys, int32_t* tangentKeys);

// Every vertex and tangent moved to the key position (2.35: 35 % from key 2 to key 3), along
// straight lines (mode 0) or the key curves (mode 1); another mode is reported and ignored.
void MeshInterpolateKey(MeshMesh* mesh, float position, int32_t mode);
void MeshInterpolateVertexKeys(MeshVertex* vertex, int32_t i, float t, int32_t mode);
void MeshInterpolateTangentKeys(MeshTangent* tangent, int32_t i, float t, int32_t mode);
// The point at t between two keys: straight, or on the Bezier curve of their handles (in
// double); z always straight.
void MeshKeyCurvePoint(const MeshKey* k0, const MeshKey* k1, float t, int32_t mode,
                       float out[3]);
// The vector a turned towards b by t of the angle between them, its length blended by t.
void MeshBlendVectors(const float a[2], const float b[2], float t, float out[2]);

// The destination placed between a (fraction 0) and b (fraction 1); all three must be locked
// together, else reported and nothing changes.
void MeshInterpolateMesh(MeshMesh* destination, MeshMesh* a, MeshMesh* b, float fraction,
                         int32_t mode);
void MeshInterpolateVertex(MeshVertex* destination, const MeshVertex* a, const MeshVertex* b,
                           float t);
void MeshInterpolateTangent(MeshTangent* destination, const MeshTangent* a, const MeshTangent* b,
                            float t);
