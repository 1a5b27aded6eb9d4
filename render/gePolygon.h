// One polygon of a polyhedron: index lists into the polyhedron's vertex, normal, texture and
// edge arrays, with its normal, material and concave flag. The vertex index list holds the
// outer contour first, then each hole, contours separated by a negative index. Also the small
// 2D and 3D tests the polygon code and the convex decomposition are built on, the cleaning of
// repeated vertices and the split of a concave polygon into convex pieces.
#pragma once

#include <cstdint>

#include "channels/math.h"

struct gePolygon {
  int32_t nvert;              // entries of each index list
  int32_t outNvert;           // entries of the outer contour
  int32_t* vertexIdx;         // vertex indices; a negative entry separates contours
  int32_t* edgeIdx;           // polyhedron edge from outer entry k to entry k+1
  int32_t* uvIdx;             // texture-coordinate indices, or null
  int32_t* normalIdx;         // vertex-normal indices
  MathVector normal;          // unit normal of the outer contour
  int32_t material;           // -1 for none
  int32_t concave;            // 1 possibly concave, 0 known convex
  int32_t degenerateChecked;  // repeated vertices were removed against coordinates
  int32_t hasVertexNormals;   // added with its own vertex normals
  int32_t normalValid;        // normal has been computed
};

// A polygon of nvert entries with zeroed index lists and no uv list; fewer than 3 entries
// print a message and give null, as does a failed allocation.
gePolygon* gePolygonCreate(int32_t nvert);
// 1 when the uv list exists or could be made, 0 when the allocation failed.
int32_t gePolygonCreateUvlist(gePolygon* polygon);
void gePolygonDispose(gePolygon* polygon);
// outNvert = position of the first negative vertex index, or nvert.
void gePolygonSetOutNvert(gePolygon* polygon);
gePolygon* gePolygonCopy(const gePolygon* polygon);
// Newell's normal of the outer contour, normalised when longer than 0.0001.
void gePolygonCompNormal(gePolygon* polygon, const MathVector* vertices);
// 1 when the polygon is concave or has holes, 0 when convex.
int32_t gePolygonChkConcave(const gePolygon* polygon, const MathVector* vertices);
// 1 when twice the signed area of the 2D triangle a, b, c is below the tolerance.
int32_t gePolygonColinear(const float* a, const float* b, const float* c, float tolerance);
// 1 when the segments a-b and c-d cross; touching reports any contact.
int32_t intersectLine(const float* a, const float* b, const float* c, const float* d,
                      int32_t* touching);

// Drops entries that repeat the last one kept (each contour's first entry is compared with
// its own last); with vertices, also entries at exactly the position of the last one kept. 1
// when at least 3 entries remain, 0 when fewer do or the scratch storage could not be had.
int32_t gePolygonCleanDegenerate(gePolygon* polygon, int32_t vertexCount,
                                 const MathVector* vertices);

// Receives one convex piece, which it owns from then on.
typedef void (*gePolygonConvexCallback)(void* context, gePolygon* piece);

// Splits the polygon with its holes into convex pieces handed to the callback; the polygon
// is left unchanged. 0 for bad arguments or a failed split.
int32_t gePolygonToConvex(const gePolygon* polygon, const MathVector* vertices,
                          gePolygonConvexCallback callback, void* context);
