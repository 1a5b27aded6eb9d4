// Locked rings of library-built quilts for the topology-change tests and benchmark, and a
// snapshot of a whole ring (topology, positions, flags) to tell whether a step changed it.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/warp/mesh/mesh_fixture.h"
#include "warp/mesh/mesh.h"
#include "warp/mesh/mesh_backup.h"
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

// A quilt's unit-square points (and their key shapes) placed over (x0, y0) .. (x1, y1).
inline void PlaceQuilt(MeshMesh* mesh, float x0, float y0, float x1, float y1) {
  const auto place = [&](float* p) { p[0] = x0 + p[0] * (x1 - x0), p[1] = y0 + p[1] * (y1 - y0); };
  const auto keys = [&](MeshKey* k) {
    for (; k != nullptr; k = k->next) place(k->Point);
  };
  for (MeshElement* e = mesh->vertices.Head; e != nullptr; e = e->next) {
    place(static_cast<MeshVertex*>(e)->Point);
    keys(static_cast<MeshVertex*>(e)->KeyList);
  }
  for (MeshElement* e = mesh->tangents.Head; e != nullptr; e = e->next) {
    place(static_cast<MeshTangent*>(e)->Point);
    keys(static_cast<MeshTangent*>(e)->KeyList);
  }
}

// Every mesh of the ring backed up: 0, or the first failure.
inline int32_t BackupRing(MeshMesh* mesh) {
  MeshMesh* m = mesh;
  do {
    if (MeshBackupMesh(m) != 0) return -1;
    m = m->circular;
  } while (m != nullptr && m != mesh);
  return 0;
}

// Every mesh of the ring restored, in ring order.
inline void RestoreRing(MeshMesh* mesh) {
  MeshMesh* m = mesh;
  do {
    MeshRestoreMesh(m);
    m = m->circular;
  } while (m != nullptr && m != mesh);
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

// The live elements of each mesh of the ring, by record, each with the records it names and its
// values (floats by their bits): equal for rings that hold the same records in the same state,
// whatever their places in the lists. Segment ranges are left out: merging and splitting edges
// re-expresses them in floating point.
using ElementState = std::map<const void*, std::vector<uint64_t>>;

inline uint64_t Bits(float f) {
  uint32_t u;
  memcpy(&u, &f, sizeof u);
  return u;
}
inline uint64_t Ref(const void* p) { return uint64_t(reinterpret_cast<uintptr_t>(p)); }

inline void AddKeys(std::vector<uint64_t>& out, const MeshKey* k) {
  for (; k != nullptr; k = k->next)
    for (float f : {k->Point[0], k->Point[1], k->Point[2], k->InHandle[0], k->InHandle[1],
                    k->OutHandle[0], k->OutHandle[1]})
      out.push_back(Bits(f));
  out.push_back(0xfffffffful);
}

inline std::vector<ElementState> LiveState(MeshMesh* mesh) {
  std::vector<ElementState> out;
  MeshMesh* m = mesh;
  do {
    ElementState& state = out.emplace_back();
    state[m] = {uint64_t(m->NumGlobalVertexKeys), uint64_t(m->NumGlobalTangentKeys)};
    for (MeshElement* e = m->patches.Head; e != nullptr; e = e->next) {
      auto* p = static_cast<MeshPatch*>(e);
      std::vector<uint64_t>& d = state[p];
      for (int k = 0; k < 4; ++k) d.insert(d.end(), {Ref(p->vertex[k]), Ref(p->edge[k])});
      d.insert(d.end(), {p->ParentPatchFlag, p->ChildPatchFlag, Ref(p->ParentPatch)});
    }
    for (MeshElement* e = m->edges.Head; e != nullptr; e = e->next) {
      auto* edge = static_cast<MeshEdge*>(e);
      std::vector<uint64_t>& d = state[edge];
      d.insert(d.end(), {Ref(edge->BgnVertex), Ref(edge->EndVertex)});
      for (const MeshESpline* l = edge->SplineList; l != nullptr; l = l->next) d.push_back(Ref(l->spline));
    }
    for (MeshElement* e = m->splines.Head; e != nullptr; e = e->next) {
      auto* s = static_cast<MeshSpline*>(e);
      std::vector<uint64_t>& d = state[s];
      d.insert(d.end(), {Ref(s->BgnVertex), Ref(s->EndVertex), Ref(s->BgnTangent), Ref(s->EndTangent),
                         s->stag, s->InteriorFlag, s->Fpick});
      for (const MeshSideSegment* seg : {&s->LeftSideSegment, &s->RightSideSegment})
        d.insert(d.end(), {Ref(seg->Patch), Ref(seg->Edge), seg->EdgeTag});
    }
    for (MeshElement* e = m->vertices.Head; e != nullptr; e = e->next) {
      auto* v = static_cast<MeshVertex*>(e);
      std::vector<uint64_t>& d = state[v];
      d.insert(d.end(), {Bits(v->Point[0]), Bits(v->Point[1]), Bits(v->Point[2]), Bits(v->UParameter),
                         v->Fpick, v->ParametricFlag, Ref(v->LeftTangent), Ref(v->RightTangent),
                         Ref(v->DownTangent), Ref(v->UpTangent)});
      for (const MeshSpline* s : v->spline) d.push_back(Ref(s));
      AddKeys(d, v->KeyList);
    }
    for (MeshElement* e = m->tangents.Head; e != nullptr; e = e->next) {
      auto* t = static_cast<MeshTangent*>(e);
      std::vector<uint64_t>& d = state[t];
      d.insert(d.end(), {Bits(t->Point[0]), Bits(t->Point[1]), Ref(t->Vertex), Ref(t->opp_vtx),
                         Ref(t->opposite), t->dtag, t->BrokenTangentFlag, t->AutoTangentFlag, t->Fpick});
      AddKeys(d, t->KeyList);
    }
    m = m->circular;
  } while (m != nullptr && m != mesh);
  return out;
}

// The first difference of two ring states, or "".
inline std::string StateDifference(const std::vector<ElementState>& a, const std::vector<ElementState>& b) {
  if (a.size() != b.size()) return "ring sizes differ";
  for (size_t m = 0; m < a.size(); ++m) {
    for (const auto& [record, d] : a[m]) {
      auto it = b[m].find(record);
      const int32_t type = static_cast<const MeshElement*>(record)->type;
      const std::string where = "mesh " + std::to_string(m) + " kind " + std::to_string(type);
      if (it == b[m].end()) return where + ": a record is no longer live";
      if (it->second != d) {
        size_t k = 0;
        while (k < d.size() && k < it->second.size() && d[k] == it->second[k]) ++k;
        return where + " index " + std::to_string(static_cast<const MeshElement*>(record)->index) +
               ": differs at value " + std::to_string(k);
      }
    }
    for (const auto& [record, d] : b[m])
      if (a[m].count(record) == 0)
        return "mesh " + std::to_string(m) + " kind " +
               std::to_string(static_cast<const MeshElement*>(record)->type) + ": a record is newly live";
  }
  return "";
}

}  // namespace meshfix
