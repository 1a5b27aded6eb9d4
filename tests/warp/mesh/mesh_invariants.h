// The invariants every mesh keeps after each topology change: the numbering of the live and
// deleted lists, the links between patches, edges, splines, vertices and tangents, and equal
// topology in every mesh of a lock ring. Each check gives the first fault found, or "".
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "tests/warp/mesh/mesh_fixture.h"
#include "warp/mesh/mesh.h"
#include "warp/mesh/mesh_topology.h"

namespace meshfix {

// Follows the links between a mesh's records in both directions and describes the first one that
// does not agree. `RingFault` runs `MeshFault` on each mesh of the ring and then compares
// topologies. `MeshFault` checks list numbering first, because the later checks judge a record by
// the sign of its index. An empty string means no fault, so a caller can compare the result with
// "" and get a readable message on failure.
inline std::string Fault(const char* what, const MeshElement* e) {
  return std::string(what) + " (kind " + std::to_string(e != nullptr ? e->type : -1) + ", index " +
         std::to_string(e != nullptr ? e->index : 0) + ")";
}

// Live records are numbered from 1 and deleted ones below zero, so the sign alone tells them
// apart. Null counts as not live.
inline bool Live(const MeshElement* e) { return e != nullptr && e->index > 0; }

// The array order has to match the slot numbers `PL` to `PU`, which also index
// `MeshVertex::spline`. A slot outside 0 to 3 would read past the array.
inline MeshTangent* SlotTangent(const MeshVertex* v, int32_t slot) {
  const MeshTangent* const t[4] = {v->LeftTangent, v->RightTangent, v->DownTangent, v->UpTangent};
  return const_cast<MeshTangent*>(t[slot]);
}

inline std::string ListFault(const MeshElementList& list) {
  int32_t i = 0;
  const MeshElement* last = nullptr;
  for (const MeshElement* e = list.Head; e != nullptr; last = e, e = e->next)
    if (e->index != ++i) return Fault("live element out of number", e);
  // `last` trails the walk by one record, so an empty list passes only with a count of 0 and a
  // null tail.
  if (i != list.Count || list.Tail != last) return "live count or tail wrong";
  // The deleted count is negative and the numbers climb towards -1. With two deleted records the
  // count is -2, the head has index -2, the next -1, and `d` ends at 0.
  int32_t d = list.DeletedCount;
  for (const MeshElement* e = list.DeletedHead; e != nullptr; e = e->next, ++d)
    if (e->index != d || d >= 0) return Fault("deleted element out of number", e);
  if (d != 0) return "deleted count wrong";
  return "";
}

inline std::string PatchFault(MeshPatch* p) {
  if (p->ParentPatchFlag) return "";  // drawn from its children; its sides are theirs
  if (p->ChildPatchFlag && (p->ParentPatch == nullptr || !p->ParentPatch->ParentPatchFlag ||
                            !Live(p->ParentPatch)))
    return Fault("child without a live parent", p);
  struct Side {
    int32_t tag, from, to;
  };
  // Opposite sides run the same way: left and right go from the bottom corners to the top ones,
  // bottom and top from left to right.
  static constexpr Side Sides[4] = {{VL, 0, 3}, {VR, 1, 2}, {HD, 0, 1}, {HU, 3, 2}};
  for (const Side& side : Sides) {
    MeshEdge* edge = p->edge[side.tag];
    if (!Live(edge) || edge->Fnew) return Fault("patch side not a live edge", p);
    if (edge->BgnVertex != p->vertex[side.from] || edge->EndVertex != p->vertex[side.to])
      return Fault("patch side and corners disagree", p);
    const MeshVertex* at = edge->BgnVertex;
    // Segment ranges must cover the edge from 0 to 1 without a break. Ranges 0 to 0.4 and 0.4 to 1
    // pass; a second range starting at 0.5 is a gap. The tolerance absorbs the rounding left by
    // splitting and merging edges.
    float reached = 0;
    for (const MeshESpline* l = edge->SplineList; l != nullptr; l = l->next) {
      MeshSpline* s = l->spline;
      if (!Live(s) || s->BgnVertex != at) return Fault("edge splines do not chain", edge);
      // A spline can border two patches, so the side tag selects the segment that must name this
      // patch and edge.
      const MeshSideSegment& seg = MeshSplineSegment(s, MeshSegmentOfTag(side.tag));
      if (seg.Patch != p || seg.Edge != edge || int32_t(seg.EdgeTag) != side.tag)
        return Fault("spline side does not face its patch", s);
      if (std::fabs(seg.min - reached) > 1e-4f) return Fault("segment ranges leave a gap", s);
      reached = seg.max;
      at = s->EndVertex;
    }
    // This also catches an edge with no splines, where `reached` is still 0.
    if (at != edge->EndVertex || std::fabs(reached - 1) > 1e-4f)
      return Fault("edge splines stop short", edge);
  }
  return "";
}

inline std::string SplineFault(MeshSpline* s) {
  if (s->Fnew) return Fault("live spline flagged new", s);
  if (!Live(s->BgnVertex) || !Live(s->EndVertex)) return Fault("spline end not live", s);
  // A spline with `stag` set leaves its first vertex by the right slot and enters its last by the
  // left one; otherwise it goes from up to down slot.
  const int32_t b = s->stag ? PR : PU, e = s->stag ? PL : PD;
  if (s->BgnVertex->spline[b] != s || s->EndVertex->spline[e] != s)
    return Fault("spline not in its vertices' slots", s);
  if (SlotTangent(s->BgnVertex, b) != s->BgnTangent || SlotTangent(s->EndVertex, e) != s->EndTangent)
    return Fault("spline tangents not in their vertices' slots", s);
  if (!Live(s->BgnTangent) || !Live(s->EndTangent)) return Fault("spline tangent not live", s);
  // A side without a patch is allowed, as on the border of the mesh.
  for (const MeshSideSegment* seg : {&s->LeftSideSegment, &s->RightSideSegment})
    if (seg->Patch != nullptr && (!Live(seg->Patch) || !Live(seg->Edge) ||
                                  MeshEdgeHasSpline(seg->Edge, s) == 0))
      return Fault("spline side names a dead patch or an edge without it", s);
  return "";
}

inline std::string VertexFault(MeshVertex* v) {
  if (v->Fnew) return Fault("live vertex flagged new", v);
  for (int32_t d = PL; d <= PU; ++d) {
    const MeshSpline* s = v->spline[d];
    const MeshTangent* t = SlotTangent(v, d);
    // A slot holds both a spline and a tangent or neither.
    if ((s == nullptr) != (t == nullptr)) return Fault("vertex slot has spline xor tangent", v);
    if (s == nullptr) continue;
    if (!Live(s)) return Fault("vertex names a retired spline", v);
    // Splines in the right and up slots begin at this vertex; those in the left and down slots end
    // at it.
    if ((d == PR || d == PU ? s->BgnVertex : s->EndVertex) != v)
      return Fault("vertex spline does not end at it", v);
    if (!Live(t) || t->Vertex != v || int32_t(t->dtag) != d) return Fault("vertex tangent wrong", v);
  }
  return "";
}

inline std::string TangentFault(MeshTangent* t) {
  if (!Live(t->Vertex) || SlotTangent(t->Vertex, int32_t(t->dtag)) != t)
    return Fault("tangent not in its vertex's slot", t);
  // Flipping the lowest bit of `dtag` gives the facing slot: 0 and 1 swap, as do 2 and 3.
  if (t->opposite != nullptr &&
      (t->opposite->opposite != t || t->opposite != SlotTangent(t->Vertex, int32_t(t->dtag ^ 1u))))
    return Fault("tangent opposites disagree", t);
  // A missing opposite is right only while the facing slot is empty.
  if (t->opposite == nullptr && SlotTangent(t->Vertex, int32_t(t->dtag ^ 1u)) != nullptr)
    return Fault("tangent misses its opposite", t);
  return "";
}

// The first fault of one mesh, or "".
inline std::string MeshFault(MeshMesh* mesh) {
  for (int32_t kind = MESH_PATCH; kind <= MESH_TANGENT; ++kind)
    if (std::string f = ListFault(*MeshKindList(mesh, kind)); !f.empty())
      return f + " in kind " + std::to_string(kind);
  // The checks cast without testing the type, so each list must be passed with the check for its
  // own kind.
  auto each = [](MeshElement* head, auto check) -> std::string {
    for (MeshElement* e = head; e != nullptr; e = e->next)
      if (std::string f = check(e); !f.empty()) return f;
    return "";
  };
  std::string f;
  if (f = each(mesh->patches.Head, [](MeshElement* e) { return PatchFault(static_cast<MeshPatch*>(e)); }); !f.empty()) return f;
  if (f = each(mesh->splines.Head, [](MeshElement* e) { return SplineFault(static_cast<MeshSpline*>(e)); }); !f.empty()) return f;
  if (f = each(mesh->vertices.Head, [](MeshElement* e) { return VertexFault(static_cast<MeshVertex*>(e)); }); !f.empty()) return f;
  if (f = each(mesh->tangents.Head, [](MeshElement* e) { return TangentFault(static_cast<MeshTangent*>(e)); }); !f.empty()) return f;
  if (f = each(mesh->edges.Head, [](MeshElement* e) -> std::string {
        for (const MeshESpline* l = static_cast<MeshEdge*>(e)->SplineList; l != nullptr; l = l->next)
          if (!Live(l->spline)) return Fault("live edge holds a retired spline", e);
        return "";
      });
      !f.empty())
    return f;
  // Only the three kinds cast below are tested for the flag on their deleted records.
  for (MeshElementList* list : {&mesh->vertices, &mesh->splines, &mesh->edges})
    if (f = each(list->DeletedHead, [](MeshElement* e) -> std::string {
          const bool fnew = e->type == MESH_VERTEX   ? static_cast<MeshVertex*>(e)->Fnew
                            : e->type == MESH_SPLINE ? static_cast<MeshSpline*>(e)->Fnew
                                                     : static_cast<MeshEdge*>(e)->Fnew;
          return fnew ? "" : Fault("retired element not flagged new", e);
        });
        !f.empty())
      return f;
  return "";
}

// The first fault of any mesh of the ring, or of their topologies' agreement.
inline std::string RingFault(MeshMesh* mesh) {
  if (std::string f = MeshFault(mesh); !f.empty()) return f;
  const std::vector<int32_t> topology = Topology(mesh);
  // A null `circular`, or one that leads back to the mesh itself, makes a ring of one and ends the
  // loop at once.
  for (MeshMesh* m = mesh->circular; m != nullptr && m != mesh; m = m->circular) {
    if (std::string f = MeshFault(m); !f.empty()) return "locked mesh " + std::to_string(m->index) + ": " + f;
    if (Topology(m) != topology) return "locked mesh " + std::to_string(m->index) + " has another topology";
  }
  return "";
}

}  // namespace meshfix
