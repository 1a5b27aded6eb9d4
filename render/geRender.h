// Adaptive subdivided drawing: triangles and quadrilaterals cut into smaller pieces until no
// drawn edge is longer on screen than the accuracy, every new vertex with interpolated normal
// and texture coordinate, each leaf piece sent as its own short strip. One module state for
// all callers; main process only, not re-entrant.
#pragma once

#include <cstdint>

// Recursion depth beyond which a piece is drawn unsplit.
constexpr int32_t geRenderMaxDepth = 40;
// Leaves one outermost call may draw split; the pieces after them are drawn unsplit, so that
// no piece (one seen from very close, say) can take the depth limit's 2^40 leaves.
extern int64_t geRenderMaxLeaves;
// The smallest accuracy in pixels; a smaller or invalid one is raised to it.
constexpr float geRenderMinAccuracy = 0.5f;

// A corner or midpoint projected with the view matrix: X, Y scaled by the viewport halves, Z
// the third transformed component, and sx = X / Z, sy = Y / Z.
struct geProjected {
  float X, Y, Z, sx, sy;
};

// Current recursion depths of the three routines; 0 between calls.
struct geRenderDepths {
  int32_t triangle;
  int32_t triangleNoN;
  int32_t quadriliteral;
};
extern geRenderDepths geRenderDepth;

void geRenderSetAccuracy(float pixels);
// Captures the view matrix and viewport and has the graphics normalise normals.
void geRenderInit();
void geRenderExit();

// A null N0 sends no normals; a null T0 no texture coordinates.
void geRenderTriangle(const float* P0, const float* P1, const float* P2, const float* N0,
                      const float* N1, const float* N2, const float* T0, const float* T1,
                      const float* T2);
// A planar convex quadrilateral, corners in order around it.
void geRenderQuadriliteral(const float* P0, const float* P1, const float* P2, const float* P3,
                           const float* N0, const float* N1, const float* N2, const float* N3,
                           const float* T0, const float* T1, const float* T2, const float* T3);

// The recursive routines: corners, their projected records, normals (not for NoN), texture
// coordinates and squared screen lengths of the edges.
void SubdivTriangleRender2(const float* P0, const float* P1, const float* P2,
                           const geProjected* R0, const geProjected* R1, const geProjected* R2,
                           const float* N0, const float* N1, const float* N2, const float* T0,
                           const float* T1, const float* T2, float d01, float d12, float d20);
void SubdivTriangleRender2NoN(const float* P0, const float* P1, const float* P2,
                              const geProjected* R0, const geProjected* R1,
                              const geProjected* R2, const float* T0, const float* T1,
                              const float* T2, float d01, float d12, float d20);
void SubdivQuadriliteralRender(const float* P0, const float* P1, const float* P2,
                               const float* P3, const geProjected* R0, const geProjected* R1,
                               const geProjected* R2, const geProjected* R3, const float* N0,
                               const float* N1, const float* N2, const float* N3,
                               const float* T0, const float* T1, const float* T2,
                               const float* T3, float d01, float d12, float d23, float d30);
