// The tessellation grid of a patch.
#include "warp/mesh/mesh_grid.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "warp/mesh/mesh_curve.h"
#include "warp/mesh/mesh_quad.h"

namespace {

struct Grid {
  float* points;
  int32_t s, t;
  float* at(int32_t i, int32_t j) const { return points + 3 * (size_t(j) * size_t(s) + size_t(i)); }
};

// The grid of a patch with its mesh's step counts and the parameter steps between points;
// false when the counts leave no step (below 2) or the patch has no grid of that size.
bool GridOf(const MeshPatch* patch, Grid& grid, float& du, float& dv) {
  grid = {patch->p_vertices, patch->mesh->PatchStepS, patch->mesh->PatchStepT};
  if (grid.s < 2 || grid.t < 2 || grid.points == nullptr || patch->GridS != grid.s ||
      patch->GridT != grid.t)
    return false;
  du = float(1.0 / double(grid.s - 1));
  dv = float(1.0 / double(grid.t - 1));
  return true;
}

void SetCorners(const MeshPatch* patch, const Grid& g) {
  memcpy(g.at(0, 0), patch->vertex[0]->Point, 3 * sizeof(float));
  memcpy(g.at(g.s - 1, 0), patch->vertex[1]->Point, 3 * sizeof(float));
  memcpy(g.at(g.s - 1, g.t - 1), patch->vertex[2]->Point, 3 * sizeof(float));
  memcpy(g.at(0, g.t - 1), patch->vertex[3]->Point, 3 * sizeof(float));
}

// The Coons point at (u, v) from the side points L, R (at v), B, U (at u) and the corners.
void Blend(float out[3], float u, float v, const float* l, const float* r, const float* b,
           const float* up, const float* c0, const float* c1, const float* c2, const float* c3) {
  for (int k = 0; k < 2; ++k) {
    const float e = c0[k] + u * (c1[k] - c0[k]);
    const float f = c3[k] + u * (c2[k] - c3[k]);
    out[k] = (b[k] + v * (up[k] - b[k])) + (l[k] + u * (r[k] - l[k])) - (e + v * (f - e));
  }
  out[2] = l[2] + u * (r[2] - l[2]);
}

// Whether the four parameter corners are all finite numbers.
bool FiniteCorners(const float (*st)[3]) {
  for (int k = 0; k < 4; ++k)
    if (!std::isfinite(st[k][0]) || !std::isfinite(st[k][1])) return false;
  return true;
}

// A grid of the mesh's current size for the patch; false when memory is short.
bool EnsureGrid(MeshPatch* patch) {
  const int32_t s = patch->mesh->PatchStepS, t = patch->mesh->PatchStepT;
  if (patch->p_vertices != nullptr && patch->GridS == s && patch->GridT == t) return true;
  if (s < 1 || t < 1) return false;
  auto* grid = static_cast<float*>(MeshAllocate(sizeof(float) * 3 * size_t(s) * size_t(t)));
  if (grid == nullptr) return false;
  free(patch->p_vertices);
  patch->p_vertices = grid;
  patch->GridS = s;
  patch->GridT = t;
  return true;
}

}  // namespace

bool MeshCoonsGrid(MeshPatch* patch) {
  Grid g;
  float du, dv;
  if (patch->ParentPatchFlag || !GridOf(patch, g, du, dv)) return false;
  const float* c0 = patch->vertex[0]->Point;
  const float* c1 = patch->vertex[1]->Point;
  const float* c2 = patch->vertex[2]->Point;
  const float* c3 = patch->vertex[3]->Point;
  SetCorners(patch, g);
  for (int32_t i = 1; i <= g.s - 2; ++i) {
    const float u = float(i) * du;
    MeshEdgeEvaluate(u, patch->edge[HD], HD, g.at(i, 0));
    MeshEdgeEvaluate(u, patch->edge[HU], HU, g.at(i, g.t - 1));
  }
  for (int32_t j = 1; j <= g.t - 2; ++j) {
    const float v = float(j) * dv;
    MeshEdgeEvaluate(v, patch->edge[VL], VL, g.at(0, j));
    MeshEdgeEvaluate(v, patch->edge[VR], VR, g.at(g.s - 1, j));
  }
  for (int32_t j = 1; j <= g.t - 2; ++j) {
    const float v = float(j) * dv;
    const float* l = g.at(0, j);
    const float* r = g.at(g.s - 1, j);
    for (int32_t i = 1; i <= g.s - 2; ++i) {
      const float u = float(i) * du;
      Blend(g.at(i, j), u, v, l, r, g.at(i, 0), g.at(i, g.t - 1), c0, c1, c2, c3);
    }
  }
  return true;
}

bool MeshParentGrid(MeshPatch* patch) {
  Grid g;
  float du, dv;
  if (!patch->ParentPatchFlag || !GridOf(patch, g, du, dv)) return false;
  MeshVertex* const* c = patch->vertex;
  SetCorners(patch, g);
  // A side of a subdivided patch is a chain of split splines.
  for (int32_t i = 1; i <= g.s - 2; ++i) {
    MeshChainEvaluate(float(i) * du, c[0], c[1], HD, g.at(i, 0));
    MeshChainEvaluate(float(i) * du, c[3], c[2], HU, g.at(i, g.t - 1));
  }
  for (int32_t j = 1; j <= g.t - 2; ++j) {
    MeshChainEvaluate(float(j) * dv, c[0], c[3], VL, g.at(0, j));
    MeshChainEvaluate(float(j) * dv, c[1], c[2], VR, g.at(g.s - 1, j));
  }
  // Each child fills the grid points its parameter quadrilateral covers. A child whose
  // parameter corners are not all finite (as a damaged file can give) covers no point: such a
  // corner spans rows and columns of no meaning and passes every inside test. A row or column
  // number that is not a number takes the first.
  auto bound = [](float x, int32_t top) {
    return !(x > 0) ? 1 : !(x <= float(top)) ? top : int32_t(x);
  };
  for (MeshElement* e = patch->mesh->patches.Head; e != nullptr; e = e->next) {
    auto* kid = static_cast<MeshPatch*>(e);
    if (kid->ParentPatch != patch) continue;
    const float(*p)[3] = kid->st;
    if (!FiniteCorners(p)) continue;
    const int32_t rowFirst =
        bound(std::ceil(float(g.t - 1) * std::fmin(p[0][1], p[1][1])), g.t - 1);
    const int32_t rowLast =
        bound(std::floor(float(g.t - 1) * std::fmax(p[3][1], p[2][1])), g.t - 1);
    const int32_t colFirst =
        bound(std::ceil(float(g.s - 1) * std::fmin(p[0][0], p[3][0])), g.s - 1);
    const int32_t colLast =
        bound(std::floor(float(g.s - 1) * std::fmax(p[2][0], p[1][0])), g.s - 1);
    const float* k0 = kid->vertex[0]->Point;
    const float* k1 = kid->vertex[1]->Point;
    const float* k2 = kid->vertex[2]->Point;
    const float* k3 = kid->vertex[3]->Point;
    for (int32_t j = rowFirst; j <= rowLast; ++j)
      for (int32_t i = colFirst; i <= colLast; ++i) {
        const float uv[2] = {float(i) * du, float(j) * dv};
        if (!MeshPointInQuad(uv, p[0], p[1], p[2], p[3])) continue;
        float st[2];
        MeshInverseMapSolve(uv, kid->InverseMap, st);
        const float s = std::fmin(std::fmax(st[0], 0.0f), 1.0f);
        const float t = std::fmin(std::fmax(st[1], 0.0f), 1.0f);
        float l[3] = {}, r[3] = {}, b[3] = {}, up[3] = {};
        MeshEdgeEvaluate(t, kid->edge[VL], VL, l);
        MeshEdgeEvaluate(t, kid->edge[VR], VR, r);
        MeshEdgeEvaluate(s, kid->edge[HD], HD, b);
        MeshEdgeEvaluate(s, kid->edge[HU], HU, up);
        Blend(g.at(i, j), s, t, l, r, b, up, k0, k1, k2, k3);
      }
  }
  return true;
}

void MeshDecimatePatch(MeshPatch* patch) {
  if (!patch->Fmodified || !EnsureGrid(patch)) return;
  if (patch->ParentPatchFlag ? MeshParentGrid(patch) : MeshCoonsGrid(patch)) patch->Fmodified = 0;
}

void MeshDecimateAllPatches(MeshMesh* mesh) {
  for (MeshElement* e = mesh->patches.Head; e != nullptr; e = e->next)
    MeshDecimatePatch(static_cast<MeshPatch*>(e));
}
