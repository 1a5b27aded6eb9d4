// The deformable layer shape: one vertex and one normal per pixel of a width x height grid,
// flat, rolled onto a disc or wrapped round a sphere, blended with the flat grid by a factor
// and optionally pushed out along the surface normal by a displacement the caller has left in
// each vertex's z. Vertices and normals are float triples, row-major, row 0 first; the flat
// grid puts pixel (x, y) at (x - width / 2, y - height / 2, 0). The shape owns its record and
// angle tables; the vertex and normal arrays are the caller's, width x height triples each.
//
// Every operation does nothing for a null shape.
#pragma once

#include <cstdint>

struct Shape3d {
  int32_t shapeType = 0;  // 0 flat, 1 disc by columns, 2 disc by rows, 3 sphere along x, 4 along y
  int32_t normalsMode = 0;
  int32_t smoothNormals = 1;
  int32_t displacementOn = 0;
  float factor = 0;
  float offsetX = 0, offsetY = 0;
  float spanX = 1, spanY = 1;
  float displaceA = 0, displaceB = 0, displaceC = 0;
  int32_t polygonsDirty = 1;
  int32_t normalsDirty = 1;
  int32_t tablesDirty = 1;
  float* vertices = nullptr;
  float* normals = nullptr;
  int16_t width = 0, height = 0;
  int32_t cropOn = 1;
  int16_t cropX0 = 0, cropX1 = 0, cropY0 = 0, cropY1 = 0;
  float* sinX = nullptr;  // width entries
  float* sinY = nullptr;  // height entries
  float* cosX = nullptr;  // width entries
  float* cosY = nullptr;  // height entries
};

// Null when the record or its tables cannot be allocated, or for a grid less than 1 x 1.
Shape3d* Shape3dAllocate(int16_t width, int16_t height);
void Shape3dDispose(Shape3d** shape);
void Shape3dSetBuffers(Shape3d* s, float* vertices, float* normals);
void Shape3dTouchPolygons(Shape3d* s);
void Shape3dTouchNormals(Shape3d* s);
void Shape3dSetShapeType(Shape3d* s, int32_t type);
void Shape3dSetNormals(Shape3d* s, int32_t normalsMode, int32_t smoothNormals);
void Shape3dSetCropping(Shape3d* s, int32_t on, int16_t x0, int16_t x1, int16_t y0, int16_t y1);
void Shape3dSetFactor(Shape3d* s, float factor);
void Shape3dSetDisplacement(Shape3d* s, int32_t on, float a, float b, float c);
void Shape3dSetTransform(Shape3d* s, float offsetX, float offsetY, float spanX, float spanY);
void Shape3dComputePolygons(Shape3d* s);

// The steps of the computation.
// The box the bent shapes cover, clamped to the grid and in order.
void Shape3dGetCropBox(const Shape3d* s, int16_t* x0, int16_t* x1, int16_t* y0, int16_t* y1);
void Shape3dComputeFlat(Shape3d* s);
void Shape3dComputeDisc(Shape3d* s);
void Shape3dComputeSphereX(Shape3d* s);
void Shape3dComputeSphereY(Shape3d* s);
void Shape3dFlatNormals(Shape3d* s);
void Shape3dGridNormals(Shape3d* s);
void Shape3dSmoothNormals(Shape3d* s);
