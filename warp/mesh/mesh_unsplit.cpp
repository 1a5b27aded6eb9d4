// Removing subdivisions: the join of two splines at a vertex made on a spline, the merge of two
// child patches across their interior spline with the merge of their cut edges, and the taking
// back of a retired spline.
#include <cstdio>
#include <cstdlib>
#include <tuple>
#include <utility>
#include <vector>

#include "warp/mesh/mesh_delete.h"
#include "warp/mesh/mesh_lock.h"
#include "warp/mesh/mesh_quad.h"
#include "warp/mesh/mesh_subdivide.h"
#include "warp/mesh/mesh_topology.h"
#include "warp/mesh/mesh_undo.h"

namespace {

// The distinct edges a spline's two side segments name (the second null when they agree).
void SideEdges(const MeshSpline* s, MeshEdge* edges[2]) {
  edges[0] = s->LeftSideSegment.Edge;
  edges[1] = s->RightSideSegment.Edge != edges[0] ? s->RightSideSegment.Edge : nullptr;
}

// True when s2 follows s1 in every edge s1 names.
bool Consecutive(const MeshSpline* s1, const MeshSpline* s2) {
  MeshEdge* edges[2];
  SideEdges(s1, edges);
  for (MeshEdge* edge : edges) {
    if (edge == nullptr) continue;
    const MeshESpline* l = MeshEdgeLinkOf(edge, s1);
    if (l == nullptr || l->next == nullptr || l->next->spline != s2) return false;
  }
  return true;
}

bool Retired(const MeshElement* e) { return e->index <= 0; }

// Whether the first spline of the edge still names it on a side: a patch still uses it.
bool InUse(const MeshEdge* edge) {
  const MeshSpline* first = edge->SplineList != nullptr ? edge->SplineList->spline : nullptr;
  return first != nullptr &&
         (first->LeftSideSegment.Edge == edge || first->RightSideSegment.Edge == edge);
}

// The two children on the sides of an interior spline, first the lower (horizontal spline) or
// left (vertical) one, with the four divider edges; false when the split cannot be removed.
struct Removal {
  MeshEdge* edge;  // the dividing edge
  MeshPatch* first;
  MeshPatch* second;
  MeshEdge* side[4];  // a, b, c, d
};

bool RemovalOf(MeshSpline* s, Removal& r) {
  if (s == nullptr || Retired(s)) return false;
  r.edge = s->LeftSideSegment.Edge;
  if (r.edge == nullptr || r.edge != s->RightSideSegment.Edge || r.edge->SplineList == nullptr ||
      r.edge->SplineList->spline != s || r.edge->SplineList->next != nullptr)
    return false;
  const bool horizontal = s->stag != 0;
  r.first = horizontal ? s->RightSideSegment.Patch : s->LeftSideSegment.Patch;
  r.second = horizontal ? s->LeftSideSegment.Patch : s->RightSideSegment.Patch;
  if (r.first == nullptr || r.second == nullptr || !r.first->ChildPatchFlag ||
      !r.second->ChildPatchFlag || r.first->ParentPatch != r.second->ParentPatch)
    return false;
  if (MeshDividerEdges(s, &r.side[0], &r.side[1], &r.side[2], &r.side[3]) != 0) return false;
  return r.side[0]->EndVertex == r.side[1]->BgnVertex && r.side[2]->EndVertex == r.side[3]->BgnVertex;
}

// The two records of a removal: one for each element it took out.
void RecordPair(MeshMesh* mesh, int32_t kind, MeshUndoOperation operation, MeshElement* first,
                MeshElement* second) {
  MeshSetUndoPending(first);
  MeshRecordUndo(mesh, kind, operation);
  MeshSetUndoPending(second);
  MeshRecordUndo(mesh, kind, operation);
}

bool SplineSplitRemovable(MeshVertex* v) {
  MeshSpline *first, *second;
  return v != nullptr && !Retired(v) && MeshCollinearPair(v, &first, &second) == 0 &&
         Consecutive(first, second);
}

}  // namespace

int32_t MeshCollinearPair(MeshVertex* vertex, MeshSpline** first, MeshSpline** second) {
  MeshSpline* const* q = vertex->spline;
  if (q[PD] != nullptr && q[PU] != nullptr) {
    if (q[PL] != nullptr || q[PR] != nullptr) return -1;
    *first = q[PD], *second = q[PU];
  } else if (q[PL] != nullptr && q[PR] != nullptr) {
    if (q[PD] != nullptr || q[PU] != nullptr) return -1;
    *first = q[PL], *second = q[PR];
  } else {
    return -1;
  }
  if ((*first)->LeftSideSegment.Edge != (*second)->LeftSideSegment.Edge ||
      (*first)->RightSideSegment.Edge != (*second)->RightSideSegment.Edge)
    return -1;
  return 0;
}

void MeshReinstateSpline(MeshSpline* s) {
  if (s == nullptr || !s->Fnew || !Retired(s)) return;
  MeshMesh* mesh = s->mesh;
  MeshListTakeBack(mesh->splines, s);
  s->Fnew = 0;
  for (MeshVertex* v : {s->BgnVertex, s->EndVertex})
    if (v != nullptr && v->Fnew && Retired(v)) {
      MeshListTakeBack(mesh->vertices, v);
      v->Fnew = 0;
    }
  const uint32_t dB = s->stag ? PR : PU, dE = s->stag ? PL : PD;
  for (auto [v, d] : {std::pair{s->BgnVertex, dB}, std::pair{s->EndVertex, dE}}) {
    if (v == nullptr) continue;
    if (MeshVertexTangentSlot(v, d) != nullptr) MeshDiagnostic("Vertex tangent already used. It should not be.");
    v->spline[d] = s;
  }
  for (MeshTangent* t : {s->BgnTangent, s->EndTangent}) {
    if (t == nullptr || t->Vertex == nullptr) continue;
    if (Retired(t)) MeshListTakeBack(mesh->tangents, t);
    MeshTangent* o = MeshVertexTangentSlot(t->Vertex, t->dtag ^ 1u);  // left with right, down with up
    t->opposite = o;
    if (o != nullptr) o->opposite = t;
    MeshVertexTangentSlot(t->Vertex, t->dtag) = t;
    // Not while a restore's reversal runs: its exchange has given every handle its value.
    if (t->AutoTangentFlag) {
      if (MeshGetUndoMode() != MESH_UNDO_REVERSING) MeshAutoTangent(t);
      MeshTouchTangent(t);
    }
  }
}

MeshSpline* MeshJoinSplines(MeshSpline* former, MeshSpline* s1, MeshSpline* s2) {
  if (!Consecutive(s1, s2)) {
    MeshDiagnostic("Splines to join do not follow one another in their edges");
    return nullptr;
  }
  MeshMesh* mesh = s1->mesh;
  MeshVertex* x = s1->BgnVertex;
  MeshVertex* y = s2->EndVertex;
  MeshRetireSpline(s1);
  MeshRetireSpline(s2);
  MeshSpline* joined = former;
  if (joined == nullptr) {
    joined = MeshFindSpline(mesh, x, y);
    if (joined != nullptr && !Retired(joined))
      fprintf(stderr, "Spline must be in deleted list if any thing\n");
  }
  if (joined != nullptr) {
    const bool retired = Retired(joined);
    MeshReinstateSpline(joined);
    // A spline taken back from the deleted list missed the global keys added or deleted while
    // it lay there: its handles are brought to the mesh's count, as every live handle carries
    // one key per global key (the join's reserve holds their keys). A restore's exchange has
    // already given them their backed-up lists.
    if (former == nullptr && retired && MeshGetUndoMode() != MESH_UNDO_REVERSING)
      for (MeshTangent* t : {joined->BgnTangent, joined->EndTangent})
        if (t != nullptr) MeshKeysToCount(&t->KeyList, mesh->NumGlobalTangentKeys, t->Point);
  } else {
    joined = MeshFindOrMakeSpline(mesh, x, y);
    if (joined == nullptr) return nullptr;
    MeshSetUpSpline(joined, x, y, s1->stag, mesh);
  }
  joined->InteriorFlag = s1->InteriorFlag;
  for (MeshSideSegment MeshSpline::*side : {&MeshSpline::LeftSideSegment, &MeshSpline::RightSideSegment}) {
    MeshSideSegment& j = joined->*side;
    j = s1->*side;
    j.max = (s2->*side).max;
    MeshTouchSegment(&j);
  }
  joined->gmin = s1->gmin, joined->gmax = s2->gmax;
  joined->Fmodified = 1;
  MeshEdge* edges[2];
  SideEdges(s1, edges);
  for (MeshEdge* edge : edges) {
    if (edge == nullptr) continue;
    MeshESpline* link = MeshEdgeLinkOf(edge, s1);
    MeshESpline* gone = link->next;
    link->spline = joined;
    link->next = gone->next;
    free(gone);
  }
  return joined;
}

int32_t MeshRemoveSplineSplit(MeshVertex* vertex) {
  MeshDepthScope depth(MeshDepth.RemoveSplineSplit);
  if (!SplineSplitRemovable(vertex)) return -1;
  MeshMesh* mesh = vertex->mesh;
  std::vector<MeshTwins> twins;
  if (depth.Outermost()) {
    bool found = MeshFindRingTwins(mesh, {vertex}, twins);
    for (const MeshTwins& t : twins)
      found = found && SplineSplitRemovable(static_cast<MeshVertex*>(t.element[0]));
    if (!found) {
      MeshDiagnostic("Error in deleting spline split on locked spline");
      return -1;
    }
  }
  const MeshSubdivisionNeed need = MeshSplineJoinNeed(mesh);
  MeshReserveScope reserve(need.small, need.large, need.largeBytes);
  if (!reserve.Ok()) return -1;
  MeshSpline *first, *second;
  MeshCollinearPair(vertex, &first, &second);
  if (MeshJoinSplines(nullptr, first, second) == nullptr) return -1;
  if (depth.Outermost()) {
    RecordPair(mesh, MESH_SPLINE, MeshRedoSplitSpline, first, second);
    for (const MeshTwins& t : twins)
      if (MeshRemoveSplineSplit(static_cast<MeshVertex*>(t.element[0])) != 0) {
        MeshDiagnostic("Error in deleting spline split on locked spline");
        return -1;
      }
  }
  return 0;
}

int32_t MeshDividerEdges(MeshSpline* spline, MeshEdge** a, MeshEdge** b, MeshEdge** c,
                         MeshEdge** d) {
  MeshVertex* bgn = spline->BgnVertex;
  MeshVertex* end = spline->EndVertex;
  if (bgn == nullptr || end == nullptr || !bgn->ParametricFlag || !end->ParametricFlag) return -1;
  for (const MeshPatch* p : {spline->LeftSideSegment.Patch, spline->RightSideSegment.Patch})
    if (p == nullptr || !p->ChildPatchFlag) return -1;
  // Vertical: the left and right splines at each end; horizontal: the down and up ones.
  const bool vertical = spline->stag == 0;
  const int32_t lowSlot = vertical ? PL : PD, highSlot = vertical ? PR : PU;
  MeshSpline* s[4] = {bgn->spline[lowSlot], bgn->spline[highSlot], end->spline[lowSlot],
                      end->spline[highSlot]};
  for (const MeshSpline* x : s)
    if (x == nullptr) return -1;
  // Bottom edges lie above (left segment of) horizontal splines, left edges right of vertical
  // ones; the far ends take the other segment.
  auto near = [&](MeshSpline* x) { return vertical ? x->LeftSideSegment.Edge : x->RightSideSegment.Edge; };
  auto far = [&](MeshSpline* x) { return vertical ? x->RightSideSegment.Edge : x->LeftSideSegment.Edge; };
  *a = near(s[0]), *b = near(s[1]), *c = far(s[2]), *d = far(s[3]);
  return *a != nullptr && *b != nullptr && *c != nullptr && *d != nullptr ? 0 : -1;
}

MeshEdge* MeshMergeEdges(MeshEdge* parent, MeshEdge* a, MeshEdge* b, int32_t side) {
  if (a->EndVertex != b->BgnVertex) {
    MeshDiagnostic("Edges are not ordered correctly or they don't have common vertex");
    return nullptr;
  }
  MeshMesh* mesh = a->mesh;
  side = MeshCheckTag(side);
  const int32_t facing = MeshSegmentOfTag(side);
  MeshEdge* result = parent;
  if (result == nullptr) {
    // The edge that stood there before the side was split, when it lies retired, is taken back
    // rather than a new one made: the older undo records name it, and a restore that took it
    // back beside a new one would leave two edges between the same corners.
    result = MeshFindEdge(mesh, a->BgnVertex, b->EndVertex);
    for (MeshElement* e = mesh->edges.DeletedHead; result == nullptr && e != nullptr; e = e->next) {
      auto* retired = static_cast<MeshEdge*>(e);
      if (retired->BgnVertex == a->BgnVertex && retired->EndVertex == b->EndVertex) result = retired;
    }
    if (result == nullptr) result = MeshAllocEdge(mesh);
    if (result == nullptr) return nullptr;
  }
  if (result->Fnew) {
    // A new edge, or a retired parent, takes the splines of both: fresh links first, so that a
    // shortage of memory changes nothing.
    MeshESpline* head = nullptr;
    MeshESpline** tail = &head;
    for (const MeshEdge* e : {a, b})
      for (const MeshESpline* l = e->SplineList; l != nullptr; l = l->next) {
        MeshESpline* link = MeshMakeEdgeLink();
        if (link == nullptr) {
          while (head != nullptr) {
            MeshESpline* next = head->next;
            free(head);
            head = next;
          }
          return nullptr;
        }
        link->spline = l->spline;
        *tail = link, tail = &link->next;
      }
    if (Retired(result)) MeshListTakeBack(mesh->edges, result);
    for (MeshESpline* l = result->SplineList; l != nullptr;) {
      MeshESpline* next = l->next;
      free(l);
      l = next;
    }
    result->SplineList = head;
    result->BgnVertex = a->BgnVertex, result->EndVertex = b->EndVertex;
    result->Fnew = 0;
    float a0 = 0, a1 = 1, b0 = 0, b1 = 1;
    const MeshPatch* pa = MeshSplineSegment(a->SplineList->spline, facing).Patch;
    const MeshPatch* pb = MeshSplineSegment(b->SplineList->spline, facing).Patch;
    if (pa != nullptr) MeshPatchSideRange(pa, side, &a0, &a1);
    if (pb != nullptr) MeshPatchSideRange(pb, side, &b0, &b1);
    const float span = b1 - a0;
    for (auto [e, lo, hi] : {std::tuple{a, a0, a1}, std::tuple{b, b0, b1}})
      for (MeshESpline* l = e->SplineList; l != nullptr; l = l->next) {
        MeshSideSegment& seg = MeshSplineSegment(l->spline, facing);
        if (span != 0) {
          seg.min = (lo + seg.min * (hi - lo) - a0) / span;
          seg.max = (lo + seg.max * (hi - lo) - a0) / span;
        }
        seg.Edge = result;
      }
  } else {
    // A neighbour still uses the edge: its splines take its range on that side too.
    for (MeshESpline* l = result->SplineList; l != nullptr; l = l->next) {
      MeshSideSegment& seg = MeshSplineSegment(l->spline, facing);
      const MeshSideSegment& other = MeshSplineSegment(l->spline, 1 - facing);
      seg.Edge = other.Edge, seg.min = other.min, seg.max = other.max;
    }
  }
  // A sub-edge a neighbour still bounds stays.
  for (MeshEdge* e : {a, b})
    if (e != result && !InUse(e)) MeshRetireEdgeOnly(e);
  MeshSpline *first, *second;
  MeshVertex* common = a->EndVertex;
  if (MeshCollinearPair(common, &first, &second) == 0 && Consecutive(first, second)) {
    MeshSpline* former =
        parent != nullptr ? MeshFindSpline(mesh, first->BgnVertex, second->EndVertex) : nullptr;
    MeshJoinSplines(former, first, second);
  }
  return result;
}

int32_t MeshRemovePatchSplit(MeshSpline* spline) {
  MeshDepthScope depth(MeshDepth.RemovePatchSplit);
  Removal r;
  if (!RemovalOf(spline, r)) return -1;
  MeshMesh* mesh = spline->mesh;
  std::vector<MeshTwins> twins;
  if (depth.Outermost()) {
    bool found = MeshFindRingTwins(mesh, {spline}, twins);
    for (const MeshTwins& t : twins) {
      Removal other;
      found = found && RemovalOf(static_cast<MeshSpline*>(t.element[0]), other);
    }
    if (!found) {
      MeshDiagnostic("Error in deleting patch split on locked patch");
      return -1;
    }
  }
  int32_t links = 0;
  for (const MeshEdge* e : r.side) links += MeshEdgeLinkCount(e);
  const MeshSubdivisionNeed need = MeshPatchJoinNeed(mesh, links);
  MeshReserveScope reserve(need.small, need.large, need.largeBytes);
  if (!reserve.Ok()) return -1;

  const bool vertical = spline->stag == 0;
  MeshRetireEdge(r.edge);
  MeshEdge* low = MeshMergeEdges(nullptr, r.side[0], r.side[1], vertical ? HD : VL);
  MeshEdge* high = low != nullptr ? MeshMergeEdges(nullptr, r.side[2], r.side[3], vertical ? HU : VR) : nullptr;
  if (high == nullptr) return -1;
  MeshVertex* c[4];
  if (vertical) {
    c[0] = low->BgnVertex, c[1] = low->EndVertex, c[2] = high->EndVertex, c[3] = high->BgnVertex;
  } else {
    c[0] = low->BgnVertex, c[1] = high->BgnVertex, c[2] = high->EndVertex, c[3] = low->EndVertex;
  }
  const float(*q1)[3] = r.first->st;
  const float(*q2)[3] = r.second->st;
  const float* st[4] = {q1[0], vertical ? q2[1] : q1[1], q2[2], vertical ? q1[3] : q2[3]};
  MeshPatch* merged = MeshFindPatch(mesh, c[0], c[1], c[2], c[3]);
  if (merged != nullptr) {
    merged->edge[VL] = MeshFindEdge(mesh, c[0], c[3]);
    merged->edge[VR] = MeshFindEdge(mesh, c[1], c[2]);
    merged->edge[HD] = MeshFindEdge(mesh, c[0], c[1]);
    merged->edge[HU] = MeshFindEdge(mesh, c[3], c[2]);
    merged->ParentPatchFlag = 0;
  } else {
    merged = MeshMakePatch(mesh, c[0], c[1], c[2], c[3]);
    if (merged == nullptr) return -1;
    merged->ChildPatchFlag = 1;
    merged->ParentPatch = r.first->ParentPatch;
    MeshSetPatchParameters(merged, st[0], st[1], st[2], st[3]);
  }
  merged->Fmodified = 1;
  for (int32_t tag = VL; tag <= HU; ++tag)
    if (merged->edge[tag] != nullptr)
      for (MeshESpline* l = merged->edge[tag]->SplineList; l != nullptr; l = l->next)
        MeshSplineSegment(l->spline, MeshSegmentOfTag(tag)).Patch = merged;
  MeshListMoveToDeleted(mesh->patches, r.first);
  MeshListMoveToDeleted(mesh->patches, r.second);
  if (depth.Outermost()) {
    RecordPair(mesh, MESH_PATCH, MeshRedoSplitPatch, r.first, r.second);
    for (const MeshTwins& t : twins)
      if (MeshRemovePatchSplit(static_cast<MeshSpline*>(t.element[0])) != 0) {
        MeshDiagnostic("Error in deleting patch split on locked patch");
        return -1;
      }
  }
  return 0;
}
