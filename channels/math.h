// Vector, matrix and cubic-curve arithmetic for the camera, motion paths, trackball and the 3D
// modules. Row vectors multiplied on the left (p' = p M), translation in row 3: the layout of
// the IRIS GL Matrix, so a MathMatrix goes to loadmatrix and getmatrix as it is. Lengths use
// the fast root MathSqrtf (never too long, about 1 % short). Geometric tests use MathEpsilon;
// a vector "normalised when longer than epsilon" is left as it is when shorter.
#pragma once

#include <cstdint>
#include <limits>

struct MathVector {
  float x, y, z;
};
typedef float MathMatrix[4][4];

constexpr float MathEpsilon = 0.0001f;

extern const MathMatrix MathIdentityMatrix;

// A value truncated toward zero into T: beyond T's range it stops at the nearer end, and one
// of no number gives 0, so that the conversion is always defined.
template <typename T>
T MathTruncSaturated(double v) {
  if (!(v == v)) return 0;
  if (v <= double(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (v >= double(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return T(v);
}

// Scalars and interpolation.
int32_t IntLimit(int32_t v, int32_t lo, int32_t hi);
float FloatLimit(float v, float lo, float hi);
int32_t int_lerp(int32_t a, int32_t b, float t);
float float_lerp(float a, float b, float t);
float flerp4(float a, float b, float c, float d, float u, float v);
void vct_lerp(const MathVector* A, const MathVector* B, float t, MathVector* out);
void vct_lerp4(const MathVector* A, const MathVector* B, const MathVector* C, const MathVector* D,
               float u, float v, MathVector* out);

// Vectors; out may be an input.
void VctZero(MathVector* v);
void VctOne(MathVector* v);
void VctSet(MathVector* v, float x, float y, float z);
void VctCopy(const MathVector* src, MathVector* dst);
void VctAdd(const MathVector* a, const MathVector* b, MathVector* out);
void VctSub(const MathVector* a, const MathVector* b, MathVector* out);
void VctMult(const MathVector* a, const MathVector* b, MathVector* out);
void VctDiv(const MathVector* a, const MathVector* b, MathVector* out);
void VctScale(float s, const MathVector* v, MathVector* out);
void VctAddScale(float s, const MathVector* v, const MathVector* base, MathVector* out);
void VctComb(float a, const MathVector* u, float b, const MathVector* w, MathVector* out);
float VctLen(const MathVector* v);
float VctUnit(MathVector* v);
float VctDst(const MathVector* a, const MathVector* b);
float VctDot(const MathVector* a, const MathVector* b);
void VctCross(const MathVector* a, const MathVector* b, MathVector* out);
void VctPrint(const MathVector* v);

// Optics and geometry.
void VctSpecular(const MathVector* I, const MathVector* N, MathVector* out);
int VctTransmission(float n1, float n2, const MathVector* I, const MathVector* N, MathVector* T);
int VctTriNormal(const MathVector* p0, const MathVector* p1, const MathVector* p2,
                 MathVector* out, float eps);
float VctAngle(const MathVector* a, const MathVector* b);
float VctSignedAngle(const MathVector* a, const MathVector* b);
float MathPointLineDistance(const MathVector* p, const MathVector* a, const MathVector* d);
void MathPlaneEquation(const MathVector* p, const MathVector* n, float* a, float* b, float* c,
                       float* d);
float MathPointPlaneDistance(const MathVector* p, const MathVector* q, const MathVector* n);
int MathPlaneIntersection(const MathVector* o, const MathVector* dir, float a, float b, float c,
                          float d, MathVector* out);
int MathSphereIntersection(const MathVector* o, const MathVector* dir, const MathVector* centre,
                           float r, MathVector* out);
int MathSphereClosest(const MathVector* o, const MathVector* dir, const MathVector* centre,
                      float r, MathVector* out);

// Matrices.
void VctMultMatrix(const MathMatrix m, const MathVector* v, MathVector* out);
void MathMatrixIdentity(MathMatrix m);
void MathMatrixLoadIdentity();
int MathMatrixIsEqual(const MathMatrix a, const MathMatrix b);
int MathMatrixIsIdentity(const MathMatrix m);
int MathMatrixIsOrthogonal(const MathMatrix m);
int MathMatrixIsOrthoNormal(const MathMatrix m);
void MathMatrixCopy(const MathMatrix src, MathMatrix dst);
int MathMatrixInvert(const MathMatrix m, MathMatrix out);
void MathMatrixInvertOrthoNormal(const MathMatrix m, MathMatrix out);
void MathMatrixMult(const MathMatrix a, const MathMatrix b, MathMatrix out);
void MathMatrixRotation(const MathVector* axis, float angle, MathMatrix out);
// Euler angles in degrees of m = Rz(z) Ry(y) Rx(x); *x, *y and *z are read as well as written:
// each result is the multiple of 360 nearest the value held on entry.
void MathMatrixExtractXYZRotation(const MathMatrix m, float prevX, float prevY, float prevZ,
                                  float* x, float* y, float* z);
// Viewing times projection of the current GL matrices: world point times it gives clip space.
void MathMatrixGetCurrent(MathMatrix out);
void MatrixGetShear(float a, float b, float c, MathMatrix out);
void MathWorldToScreen(float x, float y, float z, float* sx, float* sy);
void MathMatrixDump(const MathMatrix m);

// Cubic curves over n components: P(t) = ((c3 t + c2) t + c1) t + c0.
void MathBezierCubicCoeff(int32_t n, const float* p0, const float* p1, const float* p2,
                          const float* p3, float* c3, float* c2, float* c1, float* c0);
void MathBsplineCubicCoeff(int32_t n, const float* p0, const float* p1, const float* p2,
                           const float* p3, float* c3, float* c2, float* c1, float* c0);
void MathCardinalCubicCoeff(int32_t n, float s, const float* p0, const float* p1,
                            const float* p2, const float* p3, float* c3, float* c2, float* c1,
                            float* c0);
void MathEvaluateCubic(int32_t n, float t, const float* c3, const float* c2, const float* c1,
                       const float* c0, float* out);
int MathCatmullRomTangent(int32_t dim, const float* prev, const float* next, float* out);
void MathBezierAutoTangents(int32_t dim, int32_t mode, int32_t isFirst, int32_t isLast,
                            const float* prev, const float* cur, const float* next,
                            float* inPoint, float* outPoint);

// Solves a x = b in place by Gauss-Jordan elimination with full pivoting: a (n rows) becomes
// its inverse and b (n rows of m) the solutions. 0 when singular or out of memory.
int MathMatrixSolveLinearSystem(float** a, int32_t n, float** b, int32_t m);
