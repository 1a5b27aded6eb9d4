/*
 * Halves triangles and quadrilaterals by their projected edge lengths and sends the resulting
 * leaves to IRIS GL. The public calls project the corners with the matrix and viewport halves kept
 * in State, measure the edges and start the recursion. A level ends in one leaf, in a strip of
 * two, or in two further calls that take over the lengths already known. geRenderInit therefore
 * has to run before drawing, and again after the view or viewport changes; the accuracy is set
 * apart from it. Lengths stay squared, as do the thresholds.
 */
#include "render/geRender.h"

#include <cmath>
#include <cstdio>

#include "channels/math.h"
#include "platform/irisgl/gl.h"

// Enter raises a counter and each way out of its routine lowers it. A new return path must lower
// it too, or the leaf count would no longer be reset.
geRenderDepths geRenderDepth = {0, 0, 0};
// 4194304 leaves. Once they are reached, the halves still waiting, at most one per level of
// recursion, are drawn whole.
int64_t geRenderMaxLeaves = int64_t(1) << 22;

namespace {

struct RenderState {
  float accuracy2 = 1.0f;   // a squared
  float accuracy2x4 = 4.0f;  // 4 a squared
  // Until geRenderInit has run, this identity view and the halves of 0.5 apply.
  MathMatrix view = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  float halfWidth = 0.5f;
  float halfHeight = 0.5f;
  int64_t leaves = 0;  // leaves of the outermost call under way
};
RenderState State;

// Row vector times matrix, so the translation is in m[3]. X and Y are scaled before the division,
// which lets Middle work on X, Y and Z and divide afresh.
geProjected Project(const float* p) {
  const MathMatrix& m = State.view;
  const float x = p[0], y = p[1], z = p[2];
  geProjected r;
  r.X = (x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0]) * State.halfWidth;
  r.Y = (x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1]) * State.halfHeight;
  r.Z = x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2];
  r.sx = r.X / r.Z;
  r.sy = r.Y / r.Z;
  return r;
}

// The exact projection of the 3D midpoint of the two projected points.
geProjected Middle(const geProjected& a, const geProjected& b) {
  geProjected r;
  // X, Y and Z are linear in the 3D point, sx and sy are not. Ends with X 0, Z 1 and X 30, Z 3
  // give X 15, Z 2 and sx 7.5, while the mean of sx 0 and sx 10 would be 5.
  r.X = (a.X + b.X) * 0.5f;
  r.Y = (a.Y + b.Y) * 0.5f;
  r.Z = (a.Z + b.Z) * 0.5f;
  r.sx = r.X / r.Z;
  r.sy = r.Y / r.Z;
  return r;
}

// Squared pixels: an offset of 3 by 4 gives 25, to be compared with accuracy2 and not with the
// accuracy itself.
float Length2(const geProjected& a, const geProjected& b) {
  const float dy = a.sy - b.sy, dx = a.sx - b.sx;
  return dy * dy + dx * dx;
}

// Serves points and normals. The mean of two unit normals can be shorter than 1, about 0.71 for
// two at right angles; the NNORMALIZE mode set by geRenderInit makes up for it.
void Mean3(const float* a, const float* b, float* out) {
  for (int i = 0; i < 3; ++i) out[i] = (a[i] + b[i]) * 0.5f;
}
void Mean2(const float* a, const float* b, float* out) {
  for (int i = 0; i < 2; ++i) out[i] = (a[i] + b[i]) * 0.5f;
}

// A piece with a corner on or behind the eye plane has no usable screen lengths.
bool InFront(const geProjected* r, int n) {
  // The negated test turns down a NaN Z as well.
  for (int i = 0; i < n; ++i)
    if (!(r[i].Z > 0)) return false;
  return true;
}

// The outermost call of any routine starts a new leaf count.
void Enter(int32_t& depth) {
  // This must be tested before the caller's own counter rises, since a nested call is recognised
  // by a counter above 0.
  if (geRenderDepth.triangle == 0 && geRenderDepth.triangleNoN == 0 &&
      geRenderDepth.quadriliteral == 0)
    State.leaves = 0;
  ++depth;
}

// v3f sends the vertex with the normal and texture coordinate current at that moment, so both are
// set first.
void Vertex(const float* p, const float* n, const float* t) {
  if (n) n3f(n);
  if (t) t2f(t);
  v3f(p);
}

// One corner with its record, normal and texture coordinate.
struct Corner {
  // Pointers only: a midpoint corner refers to arrays in the frame of the call that made it, which
  // stays alive until both recursive calls have returned.
  const float* p;
  const geProjected* r;
  const float* n;
  const float* t;
};

// A triangle, normals sent when `normals` is set.
void Triangle(bool normals, int32_t& depth, const char* name, const Corner* c, float d01,
              float d12, float d20) {
  Enter(depth);
  if (depth > geRenderMaxDepth)
    std::printf("%s: level overflow %d > %d\n", name, depth, geRenderMaxDepth);
  // Rotate so that V0-V1 is the longest edge on screen.
  int first;
  float L, d1, d2;  // V0-V1, V1-V2, V2-V0
  // Turning the corners round keeps their winding. With d01 4, d12 9 and d20 1, V0 is c[1], V1 is
  // c[2], V2 is c[0], L is 9, d1 is 1 and d2 is 4.
  if (d01 >= d12 && d01 >= d20) {
    first = 0, L = d01, d1 = d12, d2 = d20;
  } else if (d12 >= d20) {
    first = 1, L = d12, d1 = d20, d2 = d01;
  } else {
    first = 2, L = d20, d1 = d01, d2 = d12;
  }
  const Corner& V0 = c[first];
  const Corner& V1 = c[(first + 1) % 3];
  const Corner& V2 = c[(first + 2) % 3];
  const float S = d1 > d2 ? d1 : d2;
  const bool textured = V0.t && V1.t && V2.t;
  const float* n0 = normals ? V0.n : nullptr;
  const float* n1 = normals ? V1.n : nullptr;
  const float* n2 = normals ? V2.n : nullptr;
  const geProjected records[3] = {*V0.r, *V1.r, *V2.r};
  // The negated comparison makes a NaN length end here too. Pieces with overflowed lengths or a
  // corner not in front of the eye have no measure to split by, so they are drawn whole like those
  // past the depth or leaf limit.
  if (!(L > State.accuracy2) || depth > geRenderMaxDepth || !std::isfinite(L) ||
      !std::isfinite(S) || !InFront(records, 3) || State.leaves >= geRenderMaxLeaves) {
    ++State.leaves;
    bgntmesh();
    Vertex(V0.p, n0, textured ? V0.t : nullptr);
    Vertex(V1.p, n1, textured ? V1.t : nullptr);
    Vertex(V2.p, n2, textured ? V2.t : nullptr);
    endtmesh();
    --depth;
    return;
  }
  float mp[3], mn[3], mt[2];
  Mean3(V0.p, V1.p, mp);
  if (normals) Mean3(V0.n, V1.n, mn);
  if (textured) Mean2(V0.t, V1.t, mt);
  const float* nm = normals ? mn : nullptr;
  const float* tm = textured ? mt : nullptr;
  // Two leaves suffice when the longest edge is under twice the accuracy and the others are under
  // it. The cut to V2 is no longer than the longer of those others, as it starts on V0-V1. At
  // accuracy 1, L 3 with S 0.8 ends here; L 3 with S 2 goes on.
  if (L < State.accuracy2x4 && S < State.accuracy2) {
    State.leaves += 2;
    bgntmesh();
    // This order makes the triangles V0 M V2 and M V1 V2, both wound like the whole.
    Vertex(V0.p, n0, textured ? V0.t : nullptr);
    Vertex(mp, nm, tm);
    Vertex(V2.p, n2, textured ? V2.t : nullptr);
    Vertex(V1.p, n1, textured ? V1.t : nullptr);
    endtmesh();
    --depth;
    return;
  }
  // The halves share the cut M-V2, so dm2 is measured once. Under perspective M need not fall
  // midway on screen, so dm0 and dm1 are measured separately.
  const geProjected rm = Middle(*V0.r, *V1.r);
  const float dm0 = Length2(*V0.r, rm), dm2 = Length2(rm, *V2.r), dm1 = Length2(rm, *V1.r);
  const Corner m = {mp, &rm, nm, tm};
  const Corner half1[3] = {V0, m, V2};
  Triangle(normals, depth, name, half1, dm0, dm2, d2);
  const Corner half2[3] = {m, V1, V2};
  Triangle(normals, depth, name, half2, dm1, d1, dm2);
  --depth;
}

// Vertices come in pairs across the strip, and each pair after the first closes one quadrilateral,
// so n is even and at least 4.
void QuadStrip(const Corner* const* v, int n, bool normals, bool textured) {
  bgnqstrip();
  for (int i = 0; i < n; ++i)
    Vertex(v[i]->p, normals ? v[i]->n : nullptr, textured ? v[i]->t : nullptr);
  endqstrip();
}

void Quadriliteral(const Corner* c, float d01, float d12, float d23, float d30) {
  int32_t& depth = geRenderDepth.quadriliteral;
  Enter(depth);
  if (depth > geRenderMaxDepth)
    std::printf("SubdivQuadriliteralRender: level overflow %d > %d\n", depth, geRenderMaxDepth);
  const Corner &P0 = c[0], &P1 = c[1], &P2 = c[2], &P3 = c[3];
  // One missing normal or texture coordinate drops that attribute for the whole piece, as the
  // means below need both ends of an edge.
  const bool normals = P0.n && P1.n && P2.n && P3.n;
  const bool textured = P0.t && P1.t && P2.t && P3.t;
  // A pair of opposite edges counts by its longer one: d01 9, d12 1, d23 4 and d30 1 give A 9 and
  // B 1, so P0-P1 and P2-P3 are halved.
  const float A = d01 > d23 ? d01 : d23;
  const float B = d12 > d30 ? d12 : d30;
  const geProjected records[4] = {*P0.r, *P1.r, *P2.r, *P3.r};
  const bool unsplit = depth > geRenderMaxDepth || !std::isfinite(A) || !std::isfinite(B) ||
                       !InFront(records, 4) || State.leaves >= geRenderMaxLeaves;
  // The longer pair of opposite edges is split through its midpoints; on a tie P0-P1, P2-P3.
  const bool acrossB = A < B;
  const float longest = acrossB ? B : A;
  if (unsplit || !(longest > State.accuracy2)) {
    ++State.leaves;
    // Both pairs of a strip run the same way across, hence P3 before P2; order around the outline
    // would cross the sides.
    const Corner* order[4] = {&P0, &P1, &P3, &P2};
    QuadStrip(order, 4, normals, textured);
    --depth;
    return;
  }
  // The two opposite edges split: P1-P2 and P3-P0, or P0-P1 and P2-P3.
  const Corner &e0a = acrossB ? P1 : P0, &e0b = acrossB ? P2 : P1;  // first split edge
  const Corner &e1a = acrossB ? P3 : P2, &e1b = acrossB ? P0 : P3;  // second split edge
  float p0[3], p1[3], n0[3], n1[3], t0[2], t1[2];
  Mean3(e0a.p, e0b.p, p0);
  Mean3(e1a.p, e1b.p, p1);
  if (normals) Mean3(e0a.n, e0b.n, n0), Mean3(e1a.n, e1b.n, n1);
  if (textured) Mean2(e0a.t, e0b.t, t0), Mean2(e1a.t, e1b.t, t1);
  // M0 and M1 point at these records, which stay zero if the piece ends as a strip, since drawing
  // reads no records.
  geProjected r0 = {}, r1 = {};
  // M0 is the midpoint of the first split edge (M12 or M01), M1 of the second (M30 or M23).
  Corner M0 = {p0, &r0, normals ? n0 : nullptr, textured ? t0 : nullptr};
  Corner M1 = {p1, &r1, normals ? n1 : nullptr, textured ? t1 : nullptr};
  if (longest < State.accuracy2x4) {
    State.leaves += 2;
    // The strip holds the same two pieces as the recursive calls below, joined along M1-M0.
    if (acrossB) {
      const Corner* order[6] = {&P0, &P1, &M1, &M0, &P3, &P2};
      QuadStrip(order, 6, normals, textured);
    } else {
      const Corner* order[6] = {&P3, &P0, &M1, &M0, &P2, &P1};
      QuadStrip(order, 6, normals, textured);
    }
    --depth;
    return;
  }
  // The records must be filled before the calls, which test their Z and average them further.
  r0 = Middle(*e0a.r, *e0b.r);
  r1 = Middle(*e1a.r, *e1b.r);
  const float m01 = Length2(r0, r1);
  if (acrossB) {
    // (P0, P1, M12, M30), then (M30, M12, P2, P3).
    const Corner first[4] = {P0, P1, M0, M1};
    Quadriliteral(first, d01, Length2(*P1.r, r0), m01, Length2(r1, *P0.r));
    const Corner second[4] = {M1, M0, P2, P3};
    Quadriliteral(second, m01, Length2(r0, *P2.r), d23, Length2(*P3.r, r1));
  } else {
    // (P3, P0, M01, M23), then (M23, M01, P1, P2).
    const Corner first[4] = {P3, P0, M0, M1};
    Quadriliteral(first, d30, Length2(*P0.r, r0), m01, Length2(r1, *P3.r));
    const Corner second[4] = {M1, M0, P1, P2};
    Quadriliteral(second, m01, Length2(r0, *P1.r), d12, Length2(*P2.r, r1));
  }
  --depth;
}

}  // namespace

void geRenderSetAccuracy(float pixels) {
  // Written as a negated test so that NaN is raised to the minimum too.
  if (!(pixels >= geRenderMinAccuracy)) pixels = geRenderMinAccuracy;
  State.accuracy2 = pixels * pixels;
  // An edge under twice the accuracy has a squared length under four times accuracy2: for 2 pixels
  // the thresholds are 4 and 16.
  State.accuracy2x4 = 4 * State.accuracy2;
}

void geRenderInit() {
  MathMatrixGetCurrent(State.view);
  Screencoord left = 0, right = 0, bottom = 0, top = 0;
  getviewport(&left, &right, &bottom, &top);
  // Viewport bounds are inclusive, hence the added 1: 0 to 1279 is 1280 pixels wide, with a half
  // of 640.
  State.halfWidth = float(right - left + 1) * 0.5f;
  State.halfHeight = float(top - bottom + 1) * 0.5f;
  nmode(NNORMALIZE);
}

// Sets NAUTO whatever mode was in force before geRenderInit. The captured view and viewport stay
// in State.
void geRenderExit() { nmode(NAUTO); }

void geRenderTriangle(const float* P0, const float* P1, const float* P2, const float* N0,
                      const float* N1, const float* N2, const float* T0, const float* T1,
                      const float* T2) {
  if (!P0 || !P1 || !P2) return;
  const geProjected R0 = Project(P0), R1 = Project(P1), R2 = Project(P2);
  const float d01 = Length2(R0, R1), d12 = Length2(R1, R2), d20 = Length2(R2, R0);
  if (!T0) T1 = T2 = nullptr;
  // A single missing normal sends the triangle down the path without normals, which has its own
  // depth counter.
  if (N0 && N1 && N2)
    SubdivTriangleRender2(P0, P1, P2, &R0, &R1, &R2, N0, N1, N2, T0, T1, T2, d01, d12, d20);
  else
    SubdivTriangleRender2NoN(P0, P1, P2, &R0, &R1, &R2, T0, T1, T2, d01, d12, d20);
}

void geRenderQuadriliteral(const float* P0, const float* P1, const float* P2, const float* P3,
                           const float* N0, const float* N1, const float* N2, const float* N3,
                           const float* T0, const float* T1, const float* T2, const float* T3) {
  if (!P0 || !P1 || !P2 || !P3) return;
  const geProjected R0 = Project(P0), R1 = Project(P1), R2 = Project(P2), R3 = Project(P3);
  if (!T0) T1 = T2 = T3 = nullptr;
  SubdivQuadriliteralRender(P0, P1, P2, P3, &R0, &R1, &R2, &R3, N0, N1, N2, N3, T0, T1, T2, T3,
                            Length2(R0, R1), Length2(R1, R2), Length2(R2, R3),
                            Length2(R3, R0));
}

// The lengths must be squared and belong to P0-P1, P1-P2 and P2-P0 in that order; they are used as
// given and not measured again.
void SubdivTriangleRender2(const float* P0, const float* P1, const float* P2,
                           const geProjected* R0, const geProjected* R1, const geProjected* R2,
                           const float* N0, const float* N1, const float* N2, const float* T0,
                           const float* T1, const float* T2, float d01, float d12, float d20) {
  const Corner c[3] = {{P0, R0, N0, T0}, {P1, R1, N1, T1}, {P2, R2, N2, T2}};
  const bool normals = N0 && N1 && N2;
  if (normals)
    Triangle(true, geRenderDepth.triangle, "SubdivTriangleRender2", c, d01, d12, d20);
  else
    Triangle(false, geRenderDepth.triangleNoN, "SubdivTriangleRender2NoN", c, d01, d12, d20);
}

void SubdivTriangleRender2NoN(const float* P0, const float* P1, const float* P2,
                              const geProjected* R0, const geProjected* R1,
                              const geProjected* R2, const float* T0, const float* T1,
                              const float* T2, float d01, float d12, float d20) {
  const Corner c[3] = {{P0, R0, nullptr, T0}, {P1, R1, nullptr, T1}, {P2, R2, nullptr, T2}};
  Triangle(false, geRenderDepth.triangleNoN, "SubdivTriangleRender2NoN", c, d01, d12, d20);
}

void SubdivQuadriliteralRender(const float* P0, const float* P1, const float* P2,
                               const float* P3, const geProjected* R0, const geProjected* R1,
                               const geProjected* R2, const geProjected* R3, const float* N0,
                               const float* N1, const float* N2, const float* N3,
                               const float* T0, const float* T1, const float* T2,
                               const float* T3, float d01, float d12, float d23, float d30) {
  // The lengths go round in the same order as the corners, the last one closing P3-P0.
  const Corner c[4] = {{P0, R0, N0, T0}, {P1, R1, N1, T1}, {P2, R2, N2, T2}, {P3, R3, N3, T3}};
  Quadriliteral(c, d01, d12, d23, d30);
}
