// Locked rings of library-built quilts for the topology-change tests and benchmark, and a
// snapshot of a whole ring (topology, positions, flags) to tell whether a step changed it.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/warp/mesh/mesh_fixture.h"
#include "warp/mesh/mesh.h"
#include "warp/mesh/mesh_topology.h"

namespace meshfix {

// n fresh meshes locked into one ring; the first is returned.
inline MeshMesh* Ring(int n) {
  MeshMesh* first = MeshCreateMesh();
  for (int k = 1; k < n; ++k) MeshLockMesh(first, MeshCreateMesh());
  return first;
}

// An nx x ny quilt over (0, 0) .. (nx, ny) built by the library on the mesh and its ring: the
// first patch, the bottom row tiled to the right, each row above tiled up from the one below.
inline void Quilt(MeshMesh* mesh, int nx, int ny) {
  const float c[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  std::vector<MeshPatch*> row{NewPatch(mesh, c)};
  for (int i = 1; i < nx; ++i) row.push_back(MeshTilePatch(mesh, row.back(), VR));
  for (int j = 1; j < ny; ++j)
    for (MeshPatch*& p : row) p = MeshTilePatch(mesh, p, HU);
}

// Everything a topology change may touch in every mesh of the ring.
inline std::vector<float> Snapshot(MeshMesh* mesh) {
  std::vector<float> out;
  MeshMesh* m = mesh;
  do {
    for (int32_t v : Topology(m)) out.push_back(float(v));
    for (MeshElement* head : {m->vertices.Head, m->vertices.DeletedHead})
      for (MeshElement* e = head; e != nullptr; e = e->next) {
        auto* v = static_cast<MeshVertex*>(e);
        out.insert(out.end(), {v->Point[0], v->Point[1], v->Point[2], float(v->Fnew)});
        for (MeshSpline* s : v->spline) out.push_back(s != nullptr ? float(s->index) : 0.5f);
      }
    for (MeshElement* head : {m->tangents.Head, m->tangents.DeletedHead})
      for (MeshElement* e = head; e != nullptr; e = e->next) {
        auto* t = static_cast<MeshTangent*>(e);
        out.insert(out.end(), {t->Point[0], t->Point[1], float(t->opposite != nullptr)});
      }
    for (MeshElement* head : {m->splines.Head, m->splines.DeletedHead})
      for (MeshElement* e = head; e != nullptr; e = e->next) {
        auto* s = static_cast<MeshSpline*>(e);
        for (const MeshSideSegment* seg : {&s->LeftSideSegment, &s->RightSideSegment})
          out.insert(out.end(), {seg->Patch != nullptr ? float(seg->Patch->index) : 0.5f,
                                 seg->Edge != nullptr ? float(seg->Edge->index) : 0.5f, seg->min,
                                 seg->max});
      }
    for (MeshElement* head : {m->edges.Head, m->edges.DeletedHead})
      for (MeshElement* e = head; e != nullptr; e = e->next) {
        out.push_back(float(e->index));
        for (MeshESpline* l = static_cast<MeshEdge*>(e)->SplineList; l != nullptr; l = l->next)
          out.push_back(float(l->spline->index));
      }
    for (MeshElement* e = m->patches.Head; e != nullptr; e = e->next) {
      auto* p = static_cast<MeshPatch*>(e);
      out.insert(out.end(), {float(p->ParentPatchFlag), float(p->ChildPatchFlag)});
      for (MeshEdge* edge : p->edge) out.push_back(edge != nullptr ? float(edge->index) : 0.5f);
    }
    m = m->circular;
  } while (m != nullptr && m != mesh);
  return out;
}

// The live splines of the patch's side (0 left, 1 right, 2 bottom, 3 top), in order.
inline std::vector<MeshSpline*> SideSplines(const MeshPatch* patch, int32_t side) {
  std::vector<MeshSpline*> out;
  for (MeshESpline* l = patch->edge[side]->SplineList; l != nullptr; l = l->next) out.push_back(l->spline);
  return out;
}

inline int32_t Count(MeshMesh* mesh, int32_t kind) { return MeshKindList(mesh, kind)->Count; }

}  // namespace meshfix
