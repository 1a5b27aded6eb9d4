// The quad mapping of a patch: the inverse of the bilinear map from the unit square onto the
// quadrilateral of its four parameter corners, the parameter range of a patch side, and the
// turn and inside tests of points.
#pragma once

#include <cstdint>

#include "warp/mesh/mesh.h"

constexpr int MeshInverseMapSize = 31;

// The map's coefficients for corners q0 .. q3 (x and y used), in the patch's InverseMap order.
void MeshInverseMapSetup(const float q0[3], const float q1[3], const float q2[3], const float q3[3],
                         float map[MeshInverseMapSize]);
// The (u, v) whose bilinear image is the 2D point; (-1, -1), outside every patch, when the
// point has no real solution.
void MeshInverseMapSolve(const float point[2], const float map[MeshInverseMapSize],
                         float result[2]);
// The range of a patch side (0 left, 1 right, 2 bottom, 3 top) in the root patch's parameter
// plane; any other side writes nothing.
void MeshPatchSideRange(const MeshPatch* patch, int32_t side, float* first, float* second);

// -1, 0 or 1: the turn from p through q to r, 0 within 0.0001.
int32_t MeshOrientation(const float p[2], const float q[2], const float r[2]);
// 1 when p lies in the quadrilateral a b c d (counter-clockwise) or on its sides, else 0.
int32_t MeshPointInQuad(const float p[2], const float a[2], const float b[2], const float c[2],
                        const float d[2]);
