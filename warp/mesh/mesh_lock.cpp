// Locked meshes, tangent modes and scaling.
#include "warp/mesh/mesh_lock.h"

#include <cstdio>

#include "warp/mesh/mesh_keys.h"
#include "warp/mesh/mesh_topology.h"

namespace {

// Carries shape, modes and scale across meshes that are chained into a ring through their circular
// pointers. Elements of two ring members correspond either by kind and index, for single lookups,
// or by position in their lists, for whole-mesh copies. Membership is checked before a copy writes
// anything. Copying and scaling write coordinates directly into the records, so both end by
// marking the whole mesh as touched. Key handles are derived data and are recomputed after
// scaling.
void ScaleKeys(MeshKey* first, float sx, float sy) {
  // All values are scaled before any handle is computed, because MeshKeyHandles reads both
  // neighbours; a single pass would mix scaled and unscaled keys.
  for (MeshKey* k = first; k != nullptr; k = k->next) k->Point[0] *= sx, k->Point[1] *= sy;
  // The handles follow from the scaled values, as a mesh file of those values reads them.
  for (MeshKey* k = first; k != nullptr; k = k->next) MeshKeyHandles(k);
}

void SetModes(MeshTangent* t, unsigned autoFlag, unsigned brokenFlag) {
  t->AutoTangentFlag = autoFlag & 1u;
  t->BrokenTangentFlag = brokenFlag & 1u;
}

}  // namespace

void MeshReportUnequalLists(const char* what) {
  char text[160];
  snprintf(text, sizeof text, "%s: lists of different lengths", what);
  MeshDiagnostic(text);
}

MeshElement* MeshGetLockedGeneric(MeshMesh* /*mesh*/, MeshMesh* other,
                                  const MeshElement* element) {
  if (other == nullptr || element == nullptr) return nullptr;
  MeshElementList* list = MeshKindList(other, element->type);
  if (list == nullptr) return nullptr;
  // Deleted elements carry negative indices in a chain of their own, so the sign of the index
  // picks the list to search. The search is linear.
  for (MeshElement* e = element->index > 0 ? list->Head : list->DeletedHead; e != nullptr;
       e = e->next)
    if (e->index == element->index) return e;
  return nullptr;
}

// At most three elements may be passed, since each result has three slots. The walk goes on after
// a missing twin, and that slot holds null, so callers must test the result before using the
// pointers.
bool MeshFindRingTwins(MeshMesh* mesh, std::initializer_list<const MeshElement*> elements,
                       std::vector<MeshTwins>& out) {
  out.clear();
  bool found = true;
  MeshForOtherLockedMeshes(mesh, [&](MeshMesh* m) {
    MeshTwins twins{m, {}};
    int k = 0;
    for (const MeshElement* e : elements) {
      twins.element[k] = MeshGetLockedGeneric(mesh, m, e);
      if (twins.element[k++] == nullptr) found = false;
    }
    out.push_back(twins);
  });
  return found;
}

// A mesh is not reported as a member of its own ring, because the walk ends before comparing it.
// An unlocked mesh has no successor and gives false.
bool MeshInLockRing(const MeshMesh* mesh, const MeshMesh* member) {
  for (const MeshMesh* m = mesh->circular; m != nullptr && m != mesh; m = m->circular)
    if (m == member) return true;
  return false;
}

void MeshCopyMesh(MeshMesh* destination, MeshMesh* source) {
  // Also refuses a copy of a mesh onto itself.
  if (!MeshInLockRing(source, destination)) {
    MeshDiagnostic("Source and destination meshes are not locked. Can not copy.");
    return;
  }
  MeshWalkInStep<2>("Mesh copy", {source->vertices.Head, destination->vertices.Head},
                    [](const std::array<MeshElement*, 2>& e) {
                      auto* s = static_cast<MeshVertex*>(e[0]);
                      auto* d = static_cast<MeshVertex*>(e[1]);
                      for (int k = 0; k < 3; ++k) d->Point[k] = s->Point[k];
                      d->UParameter = s->UParameter;
                    });
  MeshWalkInStep<2>("Mesh copy", {source->tangents.Head, destination->tangents.Head},
                    [](const std::array<MeshElement*, 2>& e) {
                      auto* s = static_cast<MeshTangent*>(e[0]);
                      auto* d = static_cast<MeshTangent*>(e[1]);
                      d->Point[0] = s->Point[0], d->Point[1] = s->Point[1];
                      d->BrokenTangentFlag = s->BrokenTangentFlag;
                      d->AutoTangentFlag = s->AutoTangentFlag;
                    });
  MeshTouchAll(destination);
}

void MeshSetAutoTangent(MeshTangent* tangent, int32_t on) {
  // Read before the loop overwrites the flag, so that a tangent which was already automatic is not
  // computed again.
  const unsigned old = tangent->AutoTangentFlag;
  for (MeshTangent* t : {tangent, tangent->opposite})
    if (t != nullptr) SetModes(t, unsigned(on), on == 1 ? 0u : t->BrokenTangentFlag);
  if (old == 0 && on == 1) {
    MeshAutoTangent(tangent);
    MeshTouchTangent(tangent);
  }
}

void MeshSetBreakTangent(MeshTangent* tangent, int32_t on) {
  for (MeshTangent* t : {tangent, tangent->opposite})
    if (t != nullptr) SetModes(t, on != 0 ? 0u : t->AutoTangentFlag, unsigned(on));
}

void MeshScaleValues(MeshMesh* mesh, float sx, float sy) {
  for (MeshElement* e = mesh->vertices.Head; e != nullptr; e = e->next) {
    auto* v = static_cast<MeshVertex*>(e);
    v->Point[0] *= sx, v->Point[1] *= sy;
    ScaleKeys(v->KeyList, sx, sy);
  }
  for (MeshElement* e = mesh->tangents.Head; e != nullptr; e = e->next) {
    auto* t = static_cast<MeshTangent*>(e);
    t->Point[0] *= sx, t->Point[1] *= sy;
    ScaleKeys(t->KeyList, sx, sy);
  }
  MeshTouchAll(mesh);
}
