// Moving the control points of a mesh: a vertex set to a point, or scaled or rotated about a
// centre from its backup position, its tangent handles following (automatic ones recomputed,
// manual ones carried along); a handle moved alone, turning its unbroken opposite with it.
#pragma once

#include <cstdint>

#include "warp/mesh/mesh.h"

enum MeshMoveOperation : int32_t { MESH_MOVE_SET = 0, MESH_MOVE_SCALE = 1, MESH_MOVE_ROTATE = 2 };

void MeshSetVertex(MeshVertex* vertex, const float point[3]);
// The vertex keeps its z in both.
void MeshScaleVertex(MeshVertex* vertex, float sx, float sy, float cx, float cy);
void MeshRotateVertex(MeshVertex* vertex, float angle, float cx, float cy);  // degrees
// factors: (sx, sy) for a scale, the angle in radians in factors[0] for a rotation.
void MeshMoveVertex(MeshVertex* vertex, const float target[3], int32_t operation,
                    const float centre[2], const float factors[2]);
MeshTangent* MeshFarTangent(const MeshTangent* tangent);
void MeshSetTangent(MeshTangent* tangent, const float point[2]);

// Plane vector helpers of the library. Lengths are exact single-precision square roots.
float MeshLength(float x, float y);
// The angle from a to b, signed by their cross product; 0 when either is zero or the cross
// product is exactly 0 (also for opposite vectors).
float MeshSignedAngle(const float a[2], const float b[2]);
// d turned by the angle whose cosine and sine are c and s.
void MeshTurn(const float d[2], float c, float s, float out[2]);
