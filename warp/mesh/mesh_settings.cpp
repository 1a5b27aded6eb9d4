// The drawing settings of a mesh.
#include "warp/mesh/mesh_settings.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct NewGrids {
  MeshMesh* mesh;
  std::vector<float*> grids;  // one per live patch, in list order
};

// Grids of s x t points for every live patch of the mesh; false, with none kept, when memory
// is short.
bool AllocateGrids(NewGrids& pending, int32_t s, int32_t t) {
  const size_t bytes = sizeof(float) * 3 * size_t(s) * size_t(t);
  for (MeshElement* e = pending.mesh->patches.Head; e != nullptr; e = e->next) {
    float* grid = static_cast<float*>(MeshAllocate(bytes));
    if (grid == nullptr) {
      for (float* g : pending.grids) free(g);
      pending.grids.clear();
      return false;
    }
    pending.grids.push_back(grid);
  }
  return true;
}

void InstallGrids(NewGrids& pending, int32_t s, int32_t t) {
  MeshMesh* mesh = pending.mesh;
  mesh->PatchStepS = s;
  mesh->PatchStepT = t;
  size_t k = 0;
  for (MeshElement* e = mesh->patches.Head; e != nullptr; e = e->next) {
    auto* patch = static_cast<MeshPatch*>(e);
    free(patch->p_vertices);
    patch->p_vertices = pending.grids[k++];
    patch->GridS = s;
    patch->GridT = t;
    patch->Fmodified = 1;
  }
}

}  // namespace

void MeshSetColor(MeshMesh* mesh, int32_t kind, uint32_t colour, uint32_t pickColour) {
  switch (kind) {
    case MESH_PATCH: mesh->PatchColor = colour, mesh->PatchPickColor = pickColour; break;
    case MESH_SPLINE: mesh->SplineColor = colour, mesh->SplinePickColor = pickColour; break;
    case MESH_VERTEX: mesh->VertexColor = colour, mesh->VertexPickColor = pickColour; break;
    case MESH_TANGENT: mesh->TangentColor = colour, mesh->TangentPickColor = pickColour; break;
    default: break;
  }
}

void MeshSetSpecialColor(MeshMesh* mesh, int32_t kind, uint32_t colour) {
  switch (kind) {
    case MESH_PATCH: mesh->PatchSpecialColor = colour; break;
    case MESH_SPLINE: mesh->SplineInteriorColor = colour; break;
    case MESH_VERTEX: mesh->VertexSpecialColor = colour; break;
    case MESH_TANGENT: mesh->TangentSpecialColor = colour; break;
    default: break;
  }
}

void MeshSetPointDimension(MeshMesh* mesh, float width, float height) {
  mesh->DrawPointWidth = width;
  mesh->DrawPointHeight = height;
}

void MeshSetSplineDrawing(MeshMesh* mesh, int32_t steps) {
  if (steps < 1) {
    char text[80];
    snprintf(text, sizeof text, "Spline drawing with %d steps refused: at least 1", steps);
    MeshDiagnostic(text);
    return;
  }
  mesh->SplineStep = steps;
  const float d = float(1.0 / double(float(steps)));
  mesh->StepSize[0] = d;
  mesh->StepSize[1] = d * d;
  mesh->StepSize[2] = d * (d * d);
  for (MeshElement* e = mesh->splines.Head; e != nullptr; e = e->next)
    static_cast<MeshSpline*>(e)->Fmodified = 1;
}

int32_t MeshSetPatchDecimation(MeshMesh* mesh, int32_t s, int32_t t) {
  if (s < 2 || t < 2) {
    char text[80];
    snprintf(text, sizeof text, "Patch grid of %d x %d points refused: at least 2 x 2", s, t);
    MeshDiagnostic(text);
    return -1;
  }
  if (s == mesh->PatchStepS && t == mesh->PatchStepT) return 0;
  MeshDepthScope depth(MeshDepth.SetPatchDecimation);
  // Every grid of the ring is allocated before any is replaced, so that a shortage leaves all
  // the locked meshes with the size they had. A locked mesh that already has the size is left
  // alone, as its own call would return at once.
  std::vector<NewGrids> pending{{mesh, {}}};
  if (depth.Outermost())
    MeshForOtherLockedMeshes(mesh, [&](MeshMesh* m) {
      if (m->PatchStepS != s || m->PatchStepT != t) pending.push_back({m, {}});
    });
  for (NewGrids& p : pending)
    if (!AllocateGrids(p, s, t)) {
      for (NewGrids& q : pending)
        for (float* g : q.grids) free(g);
      return -1;
    }
  for (NewGrids& p : pending) InstallGrids(p, s, t);
  return 0;
}
