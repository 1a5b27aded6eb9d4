// The cubic Bezier curves of a mesh: power-form coefficients, forward differencing and its
// line drawing, splitting at a parameter, and the points of splines, patch sides and chains of
// split splines. Points are three floats (x, y, z); the curves follow x and y, and z runs
// linearly between the two vertex depths.
#pragma once

#include <cstdint>

#include "warp/mesh/mesh.h"

// The coefficients a, b, c, d of x(u) = a u³ + b u² + c u + d for control points P0 .. P3.
void MeshBezierCoefficients(float coefficients[4][3], const float control[4][3]);
// The point and its first to third differences for the steps (h, h², h³).
void MeshForwardDiffSetup(float differences[4][3], const float coefficients[4][3],
                          const float steps[3]);
void MeshForwardDiffStep(float differences[4][3]);
// One GL line strip of n segments (n + 1 points) from a copy of the differences.
void MeshDrawForwardDiff(int32_t n, const float differences[4][3]);
// Rebuilds the spline's ForwardDiff for its mesh's StepSize and clears Fmodified.
void MeshSplineForwardDiff(MeshSpline* spline);
// The control points of the two halves of the cubic split at u.
void MeshBezierSplit(const float control[4][3], float u, float left[4][3], float right[4][3]);

// The spline's control points: begin vertex, begin handle, end handle, end vertex.
void MeshSplineControlPoints(const MeshSpline* spline, float control[4][3]);

// The point of the spline at u, clamped to [0, 1]; nothing for a null spline.
void MeshSplineEvaluate(float u, const MeshSpline* spline, float result[3]);
// The first local minimum of the distance to the 2D point, walking from the begin vertex in
// steps of 0.001.
float MeshSplineNearestParameter(const MeshSpline* spline, const float point[2]);
// The point of the spline nearest to the 2D point: -1 for a null spline, else 0.
int32_t MeshSplineVector(const MeshSpline* spline, const float point[2], float result[3]);
// The point of an edge at edge parameter w; side (0 left, 1 right, 2 bottom, 3 top) names the
// patch side the edge bounds. "Can not find spline" and no result when no spline covers w.
void MeshEdgeEvaluate(float w, const MeshEdge* edge, int32_t side, float result[3]);
// The point at r of the curve a chain of split splines came from, walking up (sides 0, 1) or
// right (sides 2, 3) from the start vertex towards the end vertex.
void MeshChainEvaluate(float r, const MeshVertex* start, const MeshVertex* end, int32_t side,
                       float result[3]);
