// Locked meshes: the twin of an element in another mesh of the ring, the copy of one mesh's
// shape onto another, the two tangent modes (automatic, broken), and the scaling of a whole
// mesh with its keys.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "warp/mesh/mesh.h"

// The element of `other` with the element's kind and index: an index above 0 in the live list,
// one of 0 or less in the deleted list; null for none or another kind. The first mesh is not
// used.
MeshElement* MeshGetLockedGeneric(MeshMesh* mesh, MeshMesh* other, const MeshElement* element);
// The twins of up to three elements of the mesh in every other mesh of its lock ring, in ring
// order: false, with `out` incomplete, when one is missing.
struct MeshTwins {
  MeshMesh* mesh;
  MeshElement* element[3];
};
bool MeshFindRingTwins(MeshMesh* mesh, std::initializer_list<const MeshElement*> elements,
                       std::vector<MeshTwins>& out);
// True when `member` is met walking the ring from the mesh after `mesh` back to it.
bool MeshInLockRing(const MeshMesh* mesh, const MeshMesh* member);
// The source's positions and tangent modes given to the destination, which must be in the
// source's lock ring; otherwise reported and nothing changes.
void MeshCopyMesh(MeshMesh* destination, MeshMesh* source);
void MeshSetAutoTangent(MeshTangent* tangent, int32_t on);   // the lowest bit counts
void MeshSetBreakTangent(MeshTangent* tangent, int32_t on);  // any non-zero value counts
// Every vertex, tangent and key scaled in x and y (z kept), the key handles recomputed and every
// spline and patch marked stale.
void MeshScaleValues(MeshMesh* mesh, float sx, float sy);

void MeshReportUnequalLists(const char* what);

// Calls f with the elements at equal positions of the lists while every one of them lasts; a
// difference in length is reported ("<what>: lists of different lengths").
template <size_t N, class F>
void MeshWalkInStep(const char* what, std::array<MeshElement*, N> at, F&& f) {
  auto all = [&] {
    for (MeshElement* e : at)
      if (e == nullptr) return false;
    return true;
  };
  while (all()) {
    f(at);
    for (MeshElement*& e : at) e = e->next;
  }
  for (MeshElement* e : at)
    if (e != nullptr) {
      MeshReportUnequalLists(what);
      return;
    }
}
