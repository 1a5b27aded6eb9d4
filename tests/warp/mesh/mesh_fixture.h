// Small meshes built record by record for the mesh library's tests and benchmark: grids of
// patches with straight or bent sides, and a patch split in two by a straight spline.
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "warp/mesh/mesh.h"
#include "warp/mesh/mesh_delete.h"
#include "warp/mesh/mesh_quad.h"
#include "warp/mesh/mesh_topology.h"

namespace meshfix {

// Every mesh freed and the library's lists empty again, so no test leaves a mesh behind.
inline void FreeAllMeshes() {
  for (MeshElement* e = MeshList.Head; e != nullptr;) {
    MeshElement* next = e->next;
    MeshFreeElements(static_cast<MeshMesh*>(e));
    MeshFreeUndoLists(static_cast<MeshMesh*>(e));
    free(e);
    e = next;
  }
  for (MeshElement* e = MeshList.DeletedHead; e != nullptr;) {
    MeshElement* next = e->next;
    MeshFreeElements(static_cast<MeshMesh*>(e));
    MeshFreeUndoLists(static_cast<MeshMesh*>(e));
    free(e);
    e = next;
  }
  MeshList = MeshElementList{};
}

inline MeshVertex* Vertex(MeshMesh* mesh, float x, float y, float z = 0) {
  MeshVertex* v = MeshAllocVertex(mesh);
  v->Point[0] = x, v->Point[1] = y, v->Point[2] = z;
  v->Fnew = 0;
  return v;
}

inline MeshTangent* Handle(MeshMesh* mesh, MeshVertex* owner, MeshVertex* other, int32_t slot,
                           float x, float y) {
  MeshTangent* t = MeshAllocTangent(mesh);
  t->Vertex = owner, t->opp_vtx = other, t->dtag = unsigned(slot) & 3u;
  t->Point[0] = x, t->Point[1] = y;
  switch (slot) {
    case PL: owner->LeftTangent = t; break;
    case PR: owner->RightTangent = t; break;
    case PD: owner->DownTangent = t; break;
    default: owner->UpTangent = t; break;
  }
  return t;
}

// A spline from b to e, horizontal (b's right to e's left) or vertical (b's up to e's down),
// with its handles displaced from the thirds of the chord by (bend x, bend y) and minus that.
inline MeshSpline* Spline(MeshMesh* mesh, MeshVertex* b, MeshVertex* e, bool horizontal,
                          float bendX = 0, float bendY = 0) {
  MeshSpline* s = MeshAllocSpline(mesh);
  s->BgnVertex = b, s->EndVertex = e, s->stag = horizontal ? 1u : 0u;
  const float dx = e->Point[0] - b->Point[0], dy = e->Point[1] - b->Point[1];
  s->BgnTangent = Handle(mesh, b, e, horizontal ? PR : PU, b->Point[0] + dx / 3 + bendX,
                         b->Point[1] + dy / 3 + bendY);
  s->EndTangent = Handle(mesh, e, b, horizontal ? PL : PD, b->Point[0] + 2 * dx / 3 - bendX,
                         b->Point[1] + 2 * dy / 3 - bendY);
  b->spline[horizontal ? PR : PU] = s;
  e->spline[horizontal ? PL : PD] = s;
  s->Fnew = 0;
  return s;
}

inline MeshEdge* Edge(MeshMesh* mesh, std::initializer_list<MeshSpline*> splines) {
  MeshEdge* edge = MeshAllocEdge(mesh);
  for (MeshSpline* s : splines) MeshEdgeAppendSpline(edge, s);
  edge->BgnVertex = (*splines.begin())->BgnVertex;
  edge->EndVertex = (*(splines.end() - 1))->EndVertex;
  edge->Fnew = 0;
  return edge;
}

// The spline's side segment that faces side `tag` of the patch.
inline void Face(MeshSpline* s, MeshPatch* patch, MeshEdge* edge, int32_t tag, float min = 0,
                 float max = 1) {
  MeshSideSegment& seg = tag == VL || tag == HU ? s->RightSideSegment : s->LeftSideSegment;
  seg.Patch = patch, seg.Edge = edge, seg.min = min, seg.max = max,
  seg.EdgeTag = unsigned(tag) & 3u;
}

// A patch with the given corners, sides, parameter corners and inverse map.
inline MeshPatch* Patch(MeshMesh* mesh, MeshVertex* c0, MeshVertex* c1, MeshVertex* c2,
                        MeshVertex* c3, MeshEdge* left, MeshEdge* right, MeshEdge* bottom,
                        MeshEdge* top, const float st[4][2]) {
  MeshPatch* p = MeshAllocPatch(mesh);
  p->vertex[0] = c0, p->vertex[1] = c1, p->vertex[2] = c2, p->vertex[3] = c3;
  p->edge[VL] = left, p->edge[VR] = right, p->edge[HD] = bottom, p->edge[HU] = top;
  for (int k = 0; k < 4; ++k) p->st[k][0] = st[k][0], p->st[k][1] = st[k][1], p->st[k][2] = 0;
  MeshInverseMapSetup(p->st[0], p->st[1], p->st[2], p->st[3], p->InverseMap);
  mesh->Fused = 1;
  return p;
}

constexpr float UnitSquare[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// The point of the quadrilateral c0 .. c3 (bottom-left, bottom-right, top-right, top-left)
// at (u, v) of its bilinear map, z included.
inline void Bilinear(const float c[4][3], float u, float v, float out[3]) {
  for (int k = 0; k < 3; ++k) {
    const float bottom = c[0][k] + u * (c[1][k] - c[0][k]);
    const float top = c[3][k] + u * (c[2][k] - c[3][k]);
    out[k] = bottom + v * (top - bottom);
  }
}

// nx x ny patches over the bilinear map of the corners, in rows from the bottom, every side a
// single spline bent by `bend` (0: straight, handles at the thirds). Adjacent patches share
// their vertices, splines and edges. Patch (i, j) is the (j nx + i + 1)-th of the mesh.
inline void AddGrid(MeshMesh* mesh, int nx, int ny, const float corners[4][3], float bend = 0) {
  using Row = std::vector<MeshVertex*>;
  std::vector<Row> vertex(size_t(ny) + 1, Row(size_t(nx) + 1));
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i) {
      float p[3];
      Bilinear(corners, float(i) / float(nx), float(j) / float(ny), p);
      vertex[j][i] = Vertex(mesh, p[0], p[1], p[2]);
      vertex[j][i]->GridIndex[0] = 10000 + i, vertex[j][i]->GridIndex[1] = 10000 + j;
    }
  using Edges = std::vector<MeshEdge*>;
  std::vector<Edges> horizontal(size_t(ny) + 1, Edges(size_t(nx)));
  std::vector<Edges> vertical(size_t(ny), Edges(size_t(nx) + 1));
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i < nx; ++i)
      horizontal[j][i] = Edge(mesh, {Spline(mesh, vertex[j][i], vertex[j][i + 1], true, 0, bend)});
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i <= nx; ++i)
      vertical[j][i] = Edge(mesh, {Spline(mesh, vertex[j][i], vertex[j + 1][i], false, bend, 0)});
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      MeshEdge *l = vertical[j][i], *r = vertical[j][i + 1], *b = horizontal[j][i],
               *t = horizontal[j + 1][i];
      MeshPatch* p = Patch(mesh, vertex[j][i], vertex[j][i + 1], vertex[j + 1][i + 1],
                           vertex[j + 1][i], l, r, b, t, UnitSquare);
      Face(l->SplineList->spline, p, l, VL);
      Face(r->SplineList->spline, p, r, VR);
      Face(b->SplineList->spline, p, b, HD);
      Face(t->SplineList->spline, p, t, HU);
    }
}

inline MeshPatch* PatchNumber(MeshMesh* mesh, int32_t index) {
  for (MeshElement* e = mesh->patches.Head; e != nullptr; e = e->next)
    if (e->index == index) return static_cast<MeshPatch*>(e);
  return nullptr;
}

// One patch over the corners split by a straight vertical spline at parameter a of its bottom
// and top sides: the parent (patch 1, ParentPatchFlag) and its two children (patches 2 and 3),
// every side straight with handles at the thirds, as splitting straight splines leaves them.
inline MeshPatch* AddSplitPatch(MeshMesh* mesh, const float c[4][3], float a) {
  MeshVertex* c0 = Vertex(mesh, c[0][0], c[0][1], c[0][2]);
  MeshVertex* c1 = Vertex(mesh, c[1][0], c[1][1], c[1][2]);
  MeshVertex* c2 = Vertex(mesh, c[2][0], c[2][1], c[2][2]);
  MeshVertex* c3 = Vertex(mesh, c[3][0], c[3][1], c[3][2]);
  float mb[3], mt[3];
  Bilinear(c, a, 0, mb);
  Bilinear(c, a, 1, mt);
  MeshVertex* b = Vertex(mesh, mb[0], mb[1], mb[2]);
  MeshVertex* t = Vertex(mesh, mt[0], mt[1], mt[2]);
  MeshSpline* h1 = Spline(mesh, c0, b, true);
  MeshSpline* h2 = Spline(mesh, b, c1, true);
  MeshSpline* h3 = Spline(mesh, c3, t, true);
  MeshSpline* h4 = Spline(mesh, t, c2, true);
  MeshSpline* vl = Spline(mesh, c0, c3, false);
  MeshSpline* vr = Spline(mesh, c1, c2, false);
  MeshSpline* vm = Spline(mesh, b, t, false);
  vm->InteriorFlag = 1;
  h1->gmax = h3->gmax = a;
  h2->gmin = h4->gmin = a;
  MeshEdge* left = Edge(mesh, {vl});
  MeshEdge* right = Edge(mesh, {vr});
  MeshEdge* middle = Edge(mesh, {vm});
  MeshEdge* bottom = Edge(mesh, {h1, h2});
  MeshEdge* top = Edge(mesh, {h3, h4});
  MeshEdge* b1 = Edge(mesh, {h1});
  MeshEdge* b2 = Edge(mesh, {h2});
  MeshEdge* t1 = Edge(mesh, {h3});
  MeshEdge* t2 = Edge(mesh, {h4});
  MeshPatch* parent = Patch(mesh, c0, c1, c2, c3, left, right, bottom, top, UnitSquare);
  parent->ParentPatchFlag = 1;
  const float stLeft[4][2] = {{0, 0}, {a, 0}, {a, 1}, {0, 1}};
  const float stRight[4][2] = {{a, 0}, {1, 0}, {1, 1}, {a, 1}};
  MeshPatch* k1 = Patch(mesh, c0, b, t, c3, left, middle, b1, t1, stLeft);
  MeshPatch* k2 = Patch(mesh, b, c1, c2, t, middle, right, b2, t2, stRight);
  for (MeshPatch* k : {k1, k2}) k->ParentPatch = parent, k->ChildPatchFlag = 1;
  Face(vl, k1, left, VL);
  Face(vm, k1, middle, VR);
  Face(h1, k1, b1, HD);
  Face(h3, k1, t1, HU);
  Face(vm, k2, middle, VL);
  Face(vr, k2, right, VR);
  Face(h2, k2, b2, HD);
  Face(h4, k2, t2, HU);
  return parent;
}

// The first patch of a mesh over the four corners (bottom-left, bottom-right, top-right,
// top-left), built by the library.
inline MeshPatch* NewPatch(MeshMesh* mesh, const float c[4][3]) {
  return MeshNewPatch(mesh, c[0], c[1], c[2], c[3]);
}

// The i-th live element of a kind, counted from 1.
template <class T>
T* Nth(MeshMesh* mesh, int32_t kind, int32_t i) {
  return static_cast<T*>(MeshFindByIndex(mesh, kind, i));
}

// Every live spline and patch marked up to date.
inline void ClearModified(MeshMesh* mesh) {
  for (MeshElement* e = mesh->splines.Head; e != nullptr; e = e->next)
    static_cast<MeshSpline*>(e)->Fmodified = 0;
  for (MeshElement* e = mesh->patches.Head; e != nullptr; e = e->next)
    static_cast<MeshPatch*>(e)->Fmodified = 0;
}

// Every list's counts and indices, live then deleted, of the five kinds in order, with each
// patch's corners, each spline's ends and each tangent's vertex and slot: equal for meshes that
// share one topology.
inline std::vector<int32_t> Topology(MeshMesh* mesh) {
  std::vector<int32_t> out;
  for (int32_t kind = MESH_PATCH; kind <= MESH_TANGENT; ++kind) {
    const MeshElementList& list = *MeshKindList(mesh, kind);
    out.insert(out.end(), {-1000, kind, list.Count, list.DeletedCount});
    for (MeshElement* head : {list.Head, list.DeletedHead})
      for (MeshElement* e = head; e != nullptr; e = e->next) {
        out.push_back(e->index);
        if (kind == MESH_PATCH)
          for (MeshVertex* v : static_cast<MeshPatch*>(e)->vertex) out.push_back(v->index);
        if (kind == MESH_SPLINE) {
          auto* s = static_cast<MeshSpline*>(e);
          out.insert(out.end(), {s->BgnVertex->index, s->EndVertex->index});
        }
        if (kind == MESH_TANGENT) {
          auto* t = static_cast<MeshTangent*>(e);
          out.insert(out.end(), {t->Vertex->index, int32_t(t->dtag)});
        }
      }
  }
  return out;
}

}  // namespace meshfix
