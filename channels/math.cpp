/*
 * Turns vectors, 4 x 4 matrices and curve control points into new ones, handing results back
 * through pointers or the return value. The component-wise vector functions work out x, y and z
 * before VctSet stores them, and the matrix product, rotation and rigid inverse build in a local
 * array that MathMatrixCopy stores, so an output may also be an input. Directions and normals are
 * brought to unit length on local copies, which leaves the caller's vectors alone. Nothing is kept
 * here between calls, but MathMatrixGetCurrent, MathWorldToScreen and MathMatrixLoadIdentity work
 * on the matrices held by GL.
 */
#include "channels/math.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "channels/fast_sqrt.h"
#include "platform/irisgl/gl.h"

const MathMatrix MathIdentityMatrix = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

namespace {

constexpr double DegreesPerRadian = 180.0 / 3.141592653589793;

// Divides v by its length when that is above epsilon; a shorter vector stays as it is.
void NormaliseIfLong(MathVector* v) {
  // This length may be up to about 1.2 % short, so the divided vector can come out slightly longer
  // than 1.
  float len = VctLen(v);
  if (len > MathEpsilon) {
    v->x /= len;
    v->y /= len;
    v->z /= len;
  }
}

// Distance between two points of dim components; callers here pass 2 or 3.
float Length(int32_t dim, const float* a, const float* b) {
  float s = 0;
  for (int32_t i = 0; i < dim; ++i) s += (a[i] - b[i]) * (a[i] - b[i]);
  return MathSqrtf(s);
}

// The equivalent of angle (plus a multiple of 360) nearest the value held. The multiple is
// found in one step in double, since a held value from a file or the user may be any size:
// stepping by 360 would take |held| / 360 turns and never end once a float step of 360 no
// longer changes the angle. A difference of exactly 180 left over keeps the sign the angle
// approached from (held - result in (-180, 180] coming from below the held value, [-180, 180)
// from above). A held value that is not finite leaves the angle as it is; a result beyond
// float precision is the float nearest it.
float NearestTurn(float angle, float held) {
  // With angle 10 and held 725, d is 715, left is 715 - 720 = -5, and the result is 725 + 5 = 730,
  // which is 10 plus two turns.
  const double d = double(held) - angle;
  if (!std::isfinite(held) || !std::isfinite(angle) || !(std::fabs(d) > 180)) return angle;
  double left = std::remainder(d, 360.0);  // d less the nearest multiple of 360, exactly
  if (left == -180 && d > 0) left = 180;
  if (left == 180 && d < 0) left = -180;
  return float(double(held) - left);
}

// The angle brought into [-180, 180] by whole turns: one above 180 ends in (-180, 180], one
// below -180 in [-180, 180). Not a number, or infinite, it is returned as it is.
float WrapHalfTurn(float angle) {
  if (!std::isfinite(angle) || !(std::fabs(angle) > 180)) return angle;
  // An angle of 540 lies halfway between two multiples; remainder picks the even one, 2 x 360, and
  // gives -180, which the next line turns into 180 because the angle was positive.
  double wrapped = std::remainder(double(angle), 360.0);
  if (wrapped == -180 && angle > 0) wrapped = 180;
  if (wrapped == 180 && angle < 0) wrapped = -180;
  return float(wrapped);
}

}  // namespace

int32_t IntLimit(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (hi < v ? hi : v); }
// Both comparisons are false for NaN, so NaN passes through unchanged.
float FloatLimit(float v, float lo, float hi) { return v < lo ? lo : (hi < v ? hi : v); }
// The difference is taken in 64 bits because b - a can overflow 32, as with a negative a and a
// large positive b. The result is cut toward zero, not rounded: from 0 to 10 at t = 0.25 gives 2,
// and from 0 to -10 gives -2.
int32_t int_lerp(int32_t a, int32_t b, float t) {
  return MathTruncSaturated<int32_t>(float(a) + t * float(int64_t(b) - a));
}
// At t = 0 this is exactly a, while at t = 1 rounding in b - a can leave it a little off b. t is
// not limited, so values outside 0..1 extrapolate.
float float_lerp(float a, float b, float t) { return (b - a) * t + a; }
// Bilinear blend over a unit square: a sits at (u, v) = (0, 0), b at (1, 0), c at (0, 1) and d at
// (1, 1). At u = v = 0.5 each corner weighs a quarter.
float flerp4(float a, float b, float c, float d, float u, float v) {
  double first = double(1 - u) * (1 - v) * a + double(u) * (1 - v) * b + double(1 - u) * v * c;
  return float(first + double(u * v * d));
}
void vct_lerp(const MathVector* A, const MathVector* B, float t, MathVector* out) {
  VctSet(out, float_lerp(A->x, B->x, t), float_lerp(A->y, B->y, t), float_lerp(A->z, B->z, t));
}
void vct_lerp4(const MathVector* A, const MathVector* B, const MathVector* C, const MathVector* D,
               float u, float v, MathVector* out) {
  VctSet(out, flerp4(A->x, B->x, C->x, D->x, u, v), flerp4(A->y, B->y, C->y, D->y, u, v),
         flerp4(A->z, B->z, C->z, D->z, u, v));
}

void VctZero(MathVector* v) { VctSet(v, 0, 0, 0); }
void VctOne(MathVector* v) { VctSet(v, 1, 1, 1); }
void VctSet(MathVector* v, float x, float y, float z) {
  v->x = x;
  v->y = y;
  v->z = z;
}
void VctCopy(const MathVector* src, MathVector* dst) { *dst = *src; }
void VctAdd(const MathVector* a, const MathVector* b, MathVector* out) {
  VctSet(out, a->x + b->x, a->y + b->y, a->z + b->z);
}
void VctSub(const MathVector* a, const MathVector* b, MathVector* out) {
  VctSet(out, a->x - b->x, a->y - b->y, a->z - b->z);
}
void VctMult(const MathVector* a, const MathVector* b, MathVector* out) {
  VctSet(out, a->x * b->x, a->y * b->y, a->z * b->z);
}
// Divides without testing for zero; a zero component in b gives an infinity or NaN in that
// component of out.
void VctDiv(const MathVector* a, const MathVector* b, MathVector* out) {
  VctSet(out, a->x / b->x, a->y / b->y, a->z / b->z);
}
void VctScale(float s, const MathVector* v, MathVector* out) {
  VctSet(out, s * v->x, s * v->y, s * v->z);
}
void VctAddScale(float s, const MathVector* v, const MathVector* base, MathVector* out) {
  VctSet(out, base->x + s * v->x, base->y + s * v->y, base->z + s * v->z);
}
// Computes a * u + b * w.
void VctComb(float a, const MathVector* u, float b, const MathVector* w, MathVector* out) {
  VctSet(out, b * w->x + a * u->x, b * w->y + a * u->y, b * w->z + a * u->z);
}
float VctLen(const MathVector* v) { return MathSqrtf(v->x * v->x + v->y * v->y + v->z * v->z); }
// Returns the length measured before the division. A vector no longer than MathEpsilon is left
// unscaled, so callers can tell that case from the returned value.
float VctUnit(MathVector* v) {
  float len = VctLen(v);
  if (len > MathEpsilon) {
    v->x /= len;
    v->y /= len;
    v->z /= len;
  }
  return len;
}
float VctDst(const MathVector* a, const MathVector* b) {
  MathVector d;
  VctSub(a, b, &d);
  return VctLen(&d);
}
float VctDot(const MathVector* a, const MathVector* b) {
  return a->x * b->x + a->y * b->y + a->z * b->z;
}
// Right-handed product: x cross y gives z. All three components are evaluated before the store, so
// out may be a or b.
void VctCross(const MathVector* a, const MathVector* b, MathVector* out) {
  VctSet(out, a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x);
}
void VctPrint(const MathVector* v) { std::printf("x: %f y: %f z: %f\n", v->x, v->y, v->z); }

void VctSpecular(const MathVector* I, const MathVector* N, MathVector* out) {
  float k = 2 * VctDot(I, N);
  VctSet(out, I->x - k * N->x, I->y - k * N->y, I->z - k * N->z);
}

int VctTransmission(float n1, float n2, const MathVector* I, const MathVector* N, MathVector* T) {
  float eta = n2 == 0.0f ? 1.0f : n1 / n2;
  float c = -VctDot(I, N);
  float k = float(1.0 - double(eta) * eta * (1.0 - double(c) * c));
  // k is the squared cosine of the refracted ray, and a negative one means total internal
  // reflection. For n1 = 1.5, n2 = 1 and c = 0.5 it is 1 - 2.25 * 0.75 = -0.6875, so the function
  // returns 0 and T keeps its old contents.
  if (k < 0) return 0;
  float f = eta * c - MathSqrtf(k);
  VctSet(T, eta * I->x + f * N->x, eta * I->y + f * N->y, eta * I->z + f * N->z);
  return 1;
}

// Sums a term for each edge, which yields the normal without choosing a corner as origin. Points
// running counter-clockwise as seen from the tip of the normal give the positive direction:
// (0,0,0), (1,0,0), (0,1,0) gives +z.
int VctTriNormal(const MathVector* p0, const MathVector* p1, const MathVector* p2,
                 MathVector* out, float eps) {
  const MathVector* p[3] = {p0, p1, p2};
  double nx = 0, ny = 0, nz = 0;
  for (int i = 0; i < 3; ++i) {
    const MathVector& a = *p[i];
    const MathVector& b = *p[(i + 1) % 3];
    nx += (double(a.y) - b.y) * (double(a.z) + b.z);
    ny += (double(a.z) - b.z) * (double(a.x) + b.x);
    nz += (double(a.x) - b.x) * (double(a.y) + b.y);
  }
  // The length is twice the triangle's area, so eps is a limit on area, not on edge length. The
  // library root in double is used here, not the fast one.
  double len = std::sqrt(nx * nx + ny * ny + nz * nz);
  if (len < eps) {
    VctZero(out);
    return 0;
  }
  VctSet(out, float(nx / len), float(ny / len), float(nz / len));
  return 1;
}

// Angle in radians, 0 to pi. If one vector is zero the product is 0 and the result is pi / 2.
float VctAngle(const MathVector* a, const MathVector* b) {
  MathVector ua = *a, ub = *b;
  NormaliseIfLong(&ua);
  NormaliseIfLong(&ub);
  // The fast root runs short, so nearly parallel vectors can give a product just past 1.
  return std::acos(FloatLimit(VctDot(&ua, &ub), -1.0f, 1.0f));
}

// The first argument of atan2 is a length and so never negative: the result lies in 0..pi and does
// not tell which way the turn from a to b goes. Two zero vectors, or one, give 0.
float VctSignedAngle(const MathVector* a, const MathVector* b) {
  float lens = VctLen(a) * VctLen(b);
  if (lens == 0.0f) return 0.0f;
  MathVector c;
  VctCross(a, b, &c);
  return std::atan2(VctLen(&c) / lens, VctDot(a, b) / lens);
}

// For a unit direction u, the length of u x (p - a) is the perpendicular distance from p to the
// endless line through a.
float MathPointLineDistance(const MathVector* p, const MathVector* a, const MathVector* d) {
  MathVector u = *d, ap, c;
  NormaliseIfLong(&u);
  VctSub(p, a, &ap);
  VctCross(&u, &ap, &c);
  return VctLen(&c);
}

// Gives a x + b y + c z + d = 0 with (a, b, c) the unit normal. For p = (0, 0, 3) and n = (0, 0,
// 2) the outputs are 0, 0, 1 and -3.
void MathPlaneEquation(const MathVector* p, const MathVector* n, float* a, float* b, float* c,
                       float* d) {
  MathVector u = *n;
  NormaliseIfLong(&u);
  *a = u.x;
  *b = u.y;
  *c = u.z;
  *d = -VctDot(p, &u);
}

// The sign tells the side: positive where n points, negative behind the plane.
float MathPointPlaneDistance(const MathVector* p, const MathVector* q, const MathVector* n) {
  MathVector u = *n, pq;
  NormaliseIfLong(&u);
  VctSub(p, q, &pq);
  return VctDot(&pq, &u);
}

// The line through o is taken in both directions, so a plane behind the origin still counts as a
// hit, with t negative. d is used as given while the normal is scaled, so d must belong to a
// normal of unit length, as MathPlaneEquation delivers it.
int MathPlaneIntersection(const MathVector* o, const MathVector* dir, float a, float b, float c,
                          float d, MathVector* out) {
  MathVector n = {a, b, c};
  NormaliseIfLong(&n);
  float denom = VctDot(&n, dir);
  // A direction almost parallel to the plane would divide by nearly zero; it returns 0 and leaves
  // out unwritten.
  if (std::fabs(denom) < MathEpsilon) return 0;
  float t = -(VctDot(&n, o) + d) / denom;
  VctAddScale(t, dir, o, out);
  return 1;
}

// First hit of a ray on a sphere. dir must be of unit length, since tca is used as a distance
// along it. An origin inside the sphere, a centre behind the origin and a miss all return 0 with
// out unwritten.
int MathSphereIntersection(const MathVector* o, const MathVector* dir, const MathVector* centre,
                           float r, MathVector* out) {
  MathVector L;
  VctSub(centre, o, &L);
  float l2 = VctDot(&L, &L), r2 = r * r;
  if (l2 < r2) return 0;
  float tca = VctDot(&L, dir);
  if (tca < 0) return 0;
  // h is the squared half chord. From the origin along +z to a centre at (0, 0, 5) with r = 1, tca
  // is 5, h is 1 - 25 + 25 = 1, and the hit lies at 5 - 1 = 4.
  float h = r2 - l2 + tca * tca;
  if (h < 0) return 0;
  VctAddScale(tca - MathSqrtf(h), dir, o, out);
  return 1;
}

int MathSphereClosest(const MathVector* o, const MathVector* dir, const MathVector* centre,
                      float r, MathVector* out) {
  MathVector L, Q, V;
  VctSub(centre, o, &L);
  if (VctDot(&L, &L) < r * r) return 0;
  float t = VctDot(&L, dir);
  if (t < 0) return 0;
  // Q is the point of the ray nearest the centre. It is then moved along its own radius to the
  // surface, so a ray that misses the sphere still gets a result. dir must be of unit length here
  // too.
  VctAddScale(t, dir, o, &Q);
  VctSub(&Q, centre, &V);
  NormaliseIfLong(&V);
  VctAddScale(r, &V, centre, out);
  return 1;
}

void VctMultMatrix(const MathMatrix m, const MathVector* v, MathVector* out) {
  // The components are copied first so that out may be v. The fourth component is neither computed
  // nor divided by, so this suits matrices whose last column is 0, 0, 0, 1.
  float x = v->x, y = v->y, z = v->z;
  VctSet(out, x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0],
         x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1],
         x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2]);
}

void MathMatrixIdentity(MathMatrix m) { MathMatrixCopy(MathIdentityMatrix, m); }
void MathMatrixLoadIdentity() { loadmatrix(MathIdentityMatrix); }

int MathMatrixIsEqual(const MathMatrix a, const MathMatrix b) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (std::fabs(a[i][j] - b[i][j]) > MathEpsilon) return 0;
  return 1;
}

// The negated less-than makes a NaN element fail the test.
int MathMatrixIsIdentity(const MathMatrix m) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (!(std::fabs(m[i][j] - MathIdentityMatrix[i][j]) < MathEpsilon)) return 0;
  return 1;
}

// Tests for a right-handed set of perpendicular axes, plus translation, which is not looked at.
// The last column must match exactly. A mirrored matrix fails, since the cross product of its
// first two rows is then the opposite of the third.
int MathMatrixIsOrthogonal(const MathMatrix m) {
  if (m[0][3] != 0.0f || m[1][3] != 0.0f || m[2][3] != 0.0f || m[3][3] != 1.0f) return 0;
  MathVector r[3];
  for (int i = 0; i < 3; ++i) {
    VctSet(&r[i], m[i][0], m[i][1], m[i][2]);
    NormaliseIfLong(&r[i]);
  }
  MathVector c;
  VctCross(&r[0], &r[1], &c);
  return std::fabs(c.x - r[2].x) < MathEpsilon && std::fabs(c.y - r[2].y) < MathEpsilon &&
         std::fabs(c.z - r[2].z) < MathEpsilon;
}

// Adds unit row lengths to the test above: a uniform scale by 2 passes MathMatrixIsOrthogonal but
// returns 0 here.
int MathMatrixIsOrthoNormal(const MathMatrix m) {
  if (!MathMatrixIsOrthogonal(m)) return 0;
  for (int i = 0; i < 3; ++i) {
    MathVector r = {m[i][0], m[i][1], m[i][2]};
    if (!(std::fabs(VctLen(&r) - 1.0f) < MathEpsilon)) return 0;
  }
  return 1;
}

void MathMatrixCopy(const MathMatrix src, MathMatrix dst) {
  if (src != dst) std::memmove(dst, src, sizeof(MathMatrix));
}

// Gauss-Jordan elimination in double. m is fully read into w before out is touched, so out may be
// m. A singular matrix returns 0 and leaves the identity in out.
int MathMatrixInvert(const MathMatrix m, MathMatrix out) {
  // The transpose of m beside the identity; the right half ends as the transposed inverse.
  double w[4][8];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      w[i][j] = m[j][i];
      w[i][j + 4] = i == j ? 1.0 : 0.0;
    }
  MathMatrixIdentity(out);
  for (int k = 0; k < 4; ++k) {
    // A row exchange only on an exact zero pivot, with the first non-zero row below.
    if (w[k][k] == 0.0) {
      int r = k + 1;
      while (r < 4 && w[r][k] == 0.0) ++r;
      if (r == 4) return 0;
      for (int j = 0; j < 8; ++j) std::swap(w[k][j], w[r][j]);
    }
    // Running j downwards leaves w[k][k], the divisor, until last; going upwards would turn it
    // into 1 before the other columns were divided. The loop over the other rows keeps w[r][k]
    // intact in the same way.
    for (int j = 7; j >= k; --j) w[k][j] /= w[k][k];
    for (int r = 0; r < 4; ++r) {
      if (r == k) continue;
      for (int j = 7; j >= k; --j) w[r][j] -= w[k][j] * w[r][k];
    }
  }
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out[i][j] = float(w[j][i + 4]);
  return 1;
}

// Valid for a rotation plus translation only: the rotation is inverted by transposing it. A matrix
// within MathEpsilon of the identity is copied as it is.
void MathMatrixInvertOrthoNormal(const MathMatrix m, MathMatrix out) {
  if (MathMatrixIsIdentity(m)) {
    MathMatrixCopy(m, out);
    return;
  }
  MathMatrix r;
  MathMatrixIdentity(r);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = m[j][i];
  // The old translation, negated and taken through the transposed rotation. With no rotation, (1,
  // 2, 3) becomes (-1, -2, -3).
  for (int j = 0; j < 3; ++j)
    r[3][j] = -(m[3][0] * m[j][0] + m[3][1] * m[j][1] + m[3][2] * m[j][2]);
  MathMatrixCopy(r, out);
}

// With row vectors the product applies a first and then b. The sums go into r so that out may be a
// or b.
void MathMatrixMult(const MathMatrix a, const MathMatrix b, MathMatrix out) {
  MathMatrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a[i][k] * b[k][j];
      r[i][j] = s;
    }
  MathMatrixCopy(r, out);
}

// The angle is in radians. A positive turn about +z takes x towards y: at 90 degrees the first row
// becomes (0, 1, 0).
void MathMatrixRotation(const MathVector* axis, float angle, MathMatrix out) {
  MathVector u = *axis;
  NormaliseIfLong(&u);
  float x = u.x, y = u.y, z = u.z;
  float c = std::cos(angle), s = std::sin(angle), t = 1 - c;
  const MathMatrix r = {{x * x * t + c, x * y * t + z * s, x * z * t - y * s, 0},
                        {x * y * t - z * s, y * y * t + c, y * z * t + x * s, 0},
                        {x * z * t + y * s, y * z * t - x * s, z * z * t + c, 0},
                        {0, 0, 0, 1}};
  MathMatrixCopy(r, out);
}

// prevX, prevY and prevZ decide which of two equivalent angle triples is taken; the values held in
// *x, *y and *z decide only how many whole turns are added to it.
void MathMatrixExtractXYZRotation(const MathMatrix m, float prevX, float prevY, float prevZ,
                                  float* x, float* y, float* z) {
  auto deg = [](double radians) { return float(radians * DegreesPerRadian); };
  // For the rotation described in the header m[2][0] is sin y, and this root is the size of cos y.
  // Its sign is lost, so both signs are tried: y1 lies within -90..90, and y2 is its supplement,
  // as 30 and 150.
  float root = MathSqrtf(m[2][1] * m[2][1] + m[2][2] * m[2][2]);
  float y1 = deg(std::atan2(m[2][0], root));
  float y2 = deg(std::atan2(m[2][0], -root));
  MathVector s1, s2;
  // At y = 90 the x and z axes coincide and only z + x is determined. x is set to 0 and z takes
  // the whole turn, read from m[0][1] and m[1][1].
  if (std::fabs(y1 - 90) < MathEpsilon) {
    VctSet(&s1, 0, 90, deg(std::atan2(m[0][1], m[1][1])));
    s2 = s1;
  } else if (std::fabs(y1 + 90) < MathEpsilon) {
    // Here m[0][1] and m[1][1] are sin and cos of z - x; with x = 0 the plain angle
    // rebuilds the matrix.
    VctSet(&s1, 0, -90, deg(std::atan2(m[0][1], m[1][1])));
    s2 = s1;
  } else {
    VctSet(&s1, deg(std::atan2(-m[2][1], m[2][2])), y1, deg(std::atan2(-m[1][0], m[0][0])));
    // The second triple describes the same rotation with x and z each half a turn away.
    VctSet(&s2, deg(std::atan2(m[2][1], -m[2][2])), y2, deg(std::atan2(m[1][0], -m[0][0])));
  }
  MathVector prev = {WrapHalfTurn(prevX), WrapHalfTurn(prevY), WrapHalfTurn(prevZ)};
  // The earlier angles were wrapped because both triples lie within half a turn of zero. A tie
  // goes to s2.
  const MathVector& pick = VctDst(&s1, &prev) < VctDst(&s2, &prev) ? s1 : s2;
  *x = NearestTurn(pick.x, *x);
  *y = NearestTurn(pick.y, *y);
  *z = NearestTurn(pick.z, *z);
}

// In MSINGLE mode the one matrix already holds the whole transformation. Otherwise GL does the
// multiplication on a pushed copy of the viewing matrix, so the stack needs a free level;
// afterwards the viewing matrix and the matrix mode are as before.
void MathMatrixGetCurrent(MathMatrix out) {
  int32_t mode = getmmode();
  if (mode == MSINGLE) {
    getmatrix(out);
    return;
  }
  Matrix projection, viewing;
  mmode(MPROJECTION);
  getmatrix(projection);
  mmode(MVIEWING);
  getmatrix(viewing);
  pushmatrix();
  loadmatrix(projection);
  // multmatrix puts its argument on the left, which makes the product viewing times projection.
  multmatrix(viewing);
  getmatrix(out);
  popmatrix();
  mmode(short(mode));
}

void MatrixGetShear(float a, float b, float c, MathMatrix out) {
  MathMatrixIdentity(out);
  out[1][0] = a;
  out[0][1] = b;
  out[0][2] = c;
  out[1][2] = c;
}

// The outputs are clip-space x and y, before any division by w, and not pixels.
void MathWorldToScreen(float x, float y, float z, float* sx, float* sy) {
  MathMatrix m;
  MathMatrixGetCurrent(m);
  *sx = x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0];
  *sy = x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1];
}

void MathMatrixDump(const MathMatrix m) {
  for (int i = 0; i < 4; ++i)
    std::printf("\t%10.4f \t%10.4f \t%10.4f \t%10.4f\n", m[i][0], m[i][1], m[i][2], m[i][3]);
  std::printf("\n");
}

void MathBezierCubicCoeff(int32_t n, const float* p0, const float* p1, const float* p2,
                          const float* p3, float* c3, float* c2, float* c1, float* c0) {
  for (int32_t i = 0; i < n; ++i) {
    double a = p0[i], b = p1[i], c = p2[i], d = p3[i];
    c3[i] = float(-a + 3 * b - 3 * c + d);
    c2[i] = float(3 * a - 6 * b + 3 * c);
    c1[i] = float(-3 * a + 3 * b);
    c0[i] = float(a);
  }
}

// A uniform B-spline segment starts at (p0 + 4 p1 + p2) / 6 and generally misses its control
// points: 0, 6, 0, 0 starts at 4.
void MathBsplineCubicCoeff(int32_t n, const float* p0, const float* p1, const float* p2,
                           const float* p3, float* c3, float* c2, float* c1, float* c0) {
  for (int32_t i = 0; i < n; ++i) {
    double a = p0[i], b = p1[i], c = p2[i], d = p3[i];
    c3[i] = float((-a + 3 * b - 3 * c + d) / 6);
    c2[i] = float(a / 2 - b + c / 2);
    c1[i] = float((c - a) / 2);
    c0[i] = float(a / 6 + 2 * b / 3 + c / 6);
  }
}

// The segment runs from p1 to p2, with end slopes s (p2 - p0) and s (p3 - p1); s = 0.5 gives the
// Catmull-Rom curve.
void MathCardinalCubicCoeff(int32_t n, float s, const float* p0, const float* p1,
                            const float* p2, const float* p3, float* c3, float* c2, float* c1,
                            float* c0) {
  double t = s;
  for (int32_t i = 0; i < n; ++i) {
    double a = p0[i], b = p1[i], c = p2[i], d = p3[i];
    c3[i] = float(-t * a + (2 - t) * b + (t - 2) * c + t * d);
    c2[i] = float(2 * t * a + (t - 3) * b + (3 - 2 * t) * c - t * d);
    c1[i] = float(t * (c - a));
    c0[i] = float(b);
  }
}

void MathEvaluateCubic(int32_t n, float t, const float* c3, const float* c2, const float* c1,
                       const float* c0, float* out) {
  for (int32_t i = 0; i < n; ++i) out[i] = ((c3[i] * t + c2[i]) * t + c1[i]) * t + c0[i];
}

// Unit direction from prev to next. Points closer than MathEpsilon return 0 with the raw
// difference left in out, so the result must be tested. out must not be prev or next, which are
// read again for the length.
int MathCatmullRomTangent(int32_t dim, const float* prev, const float* next, float* out) {
  if (dim != 2 && dim != 3) return 1;
  for (int32_t i = 0; i < dim; ++i) out[i] = next[i] - prev[i];
  float len = Length(dim, next, prev);
  if (len < MathEpsilon) return 0;
  float k = 1 / len;
  for (int32_t i = 0; i < dim; ++i) out[i] *= k;
  return 1;
}

// Places the two Bezier handles of a key a quarter of the way along. At an end of the curve the
// outer handle sits on the key and the missing neighbour is not read. Mode 0 aims each handle at
// its neighbour; other modes align both with the direction from prev to next.
void MathBezierAutoTangents(int32_t dim, int32_t mode, int32_t isFirst, int32_t isLast,
                            const float* prev, const float* cur, const float* next,
                            float* inPoint, float* outPoint) {
  if (dim != 2 && dim != 3) return;
  auto quarterTowards = [&](const float* to, float* out) {
    for (int32_t i = 0; i < dim; ++i) out[i] = cur[i] + 0.25f * (to[i] - cur[i]);
  };
  auto copy = [&](float* out) {
    for (int32_t i = 0; i < dim; ++i) out[i] = cur[i];
  };
  if (isFirst && isLast) {
    copy(inPoint);
    copy(outPoint);
  } else if (isFirst) {
    copy(inPoint);
    quarterTowards(next, outPoint);
  } else if (isLast) {
    quarterTowards(prev, inPoint);
    copy(outPoint);
  } else if (mode == 0) {
    quarterTowards(prev, inPoint);
    quarterTowards(next, outPoint);
  } else {
    float T[3];
    if (!MathCatmullRomTangent(dim, prev, next, T)) {
      copy(inPoint);
      copy(outPoint);
      return;
    }
    float dP = Length(dim, prev, cur), dN = Length(dim, cur, next);
    // Mode 2 makes both handles as long as the shorter side allows: distances of 4 and 8 give
    // handles of about 1 and 2 in the other aligned modes, but about 1 and 1 here.
    if (mode == 2) dP = dN = dP < dN ? dP : dN;
    // cur is read before either output is written, so an output may alias it.
    float c[3];
    for (int32_t i = 0; i < dim; ++i) c[i] = cur[i];
    for (int32_t i = 0; i < dim; ++i) {
      inPoint[i] = c[i] - 0.25f * dP * T[i];
      outPoint[i] = c[i] + 0.25f * dN * T[i];
    }
  }
}

// Row contents are exchanged, not the row pointers. A failure found during elimination leaves a
// and b partly reduced, so a caller needing them must keep copies.
int MathMatrixSolveLinearSystem(float** a, int32_t n, float** b, int32_t m) {
  if (n < 0 || m < 0) return 0;
  // Three lists of n entries share one block; the extra entry keeps the size above zero when n is
  // 0.
  int32_t* work = new (std::nothrow) int32_t[size_t(n) * 3 + 1];
  if (!work) return 0;
  int32_t* used = work;
  int32_t* pivotRow = work + n;
  int32_t* pivotColumn = work + 2 * n;
  auto fail = [&] {
    delete[] work;
    return 0;
  };
  for (int32_t j = 0; j < n; ++j) used[j] = 0;
  for (int32_t i = 0; i < n; ++i) {
    float big = 0;
    int32_t row = 0, column = 0;
    for (int32_t j = 0; j < n; ++j) {
      if (used[j] == 1) continue;
      for (int32_t k = 0; k < n; ++k) {
        if (used[k] == 0) {
          // The largest element among the unused rows and columns becomes the pivot, which keeps
          // rounding errors small.
          if (std::fabs(a[j][k]) >= big) {
            big = std::fabs(a[j][k]);
            row = j;
            column = k;
          }
        } else if (used[k] > 1) {
          // If NaN elements defeat every comparison, row and column stay 0; column 0 can then be
          // counted twice, which is caught here on the next pass.
          return fail();
        }
      }
    }
    ++used[column];
    if (row != column) {
      // Brings the pivot onto the diagonal at [column][column].
      for (int32_t l = 0; l < n; ++l) std::swap(a[row][l], a[column][l]);
      for (int32_t l = 0; l < m; ++l) std::swap(b[row][l], b[column][l]);
    }
    pivotRow[i] = row;
    pivotColumn[i] = column;
    if (a[column][column] == 0.0f) return fail();
    float inverse = 1.0f / a[column][column];
    // Writing 1 before scaling lets the inverse grow in the place of the matrix. For a = 4 and b =
    // 8, a ends as 0.25 and b as 2.
    a[column][column] = 1.0f;
    for (int32_t l = 0; l < n; ++l) a[column][l] *= inverse;
    for (int32_t l = 0; l < m; ++l) b[column][l] *= inverse;
    for (int32_t r = 0; r < n; ++r) {
      if (r == column) continue;
      float factor = a[r][column];
      a[r][column] = 0.0f;
      for (int32_t l = 0; l < n; ++l) a[r][l] -= a[column][l] * factor;
      for (int32_t l = 0; l < m; ++l) b[r][l] -= b[column][l] * factor;
    }
  }
  // The row exchanges left the inverse with its columns permuted; undoing them in reverse order
  // restores it. b needs no such step.
  for (int32_t l = n - 1; l >= 0; --l)
    if (pivotRow[l] != pivotColumn[l])
      for (int32_t k = 0; k < n; ++k) std::swap(a[k][pivotRow[l]], a[k][pivotColumn[l]]);
  delete[] work;
  return 1;
}
