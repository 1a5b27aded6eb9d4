// Patch and spline subdivision: the geometric spline split with its keys, the split of patch
// sides into sub-edges, the patch split in the root patch's parameter plane, the choice of the
// patch and order from two picked elements, and the recording and mirroring on the lock ring.
#include "warp/mesh/mesh_subdivide.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>
#include <vector>

#include "warp/mesh/mesh_curve.h"
#include "warp/mesh/mesh_delete.h"
#include "warp/mesh/mesh_editing.h"
#include "warp/mesh/mesh_keys.h"
#include "warp/mesh/mesh_lock.h"
#include "warp/mesh/mesh_quad.h"
#include "warp/mesh/mesh_topology.h"
#include "warp/mesh/mesh_undo.h"

namespace {

constexpr float SameParameter = 0.0001f;

bool NearZero(float u) { return std::fabs(u) <= SameParameter; }
bool NearOne(float u) { return std::fabs(u - 1) <= SameParameter; }

// The side segment of the first spline (bottom or left side) or the second (top or right side)
// that faces the patch between them.
MeshSideSegment& Facing(MeshSpline* s, bool first) {
  const bool horizontal = s->stag != 0;
  return horizontal == first ? s->LeftSideSegment : s->RightSideSegment;
}

// The vertex a split of the spline at u would use, when it exists already.
MeshVertex* SplitVertexAhead(MeshSpline* s, float u) {
  if (NearZero(u)) return s->BgnVertex;
  if (NearOne(u)) return s->EndVertex;
  return MeshFindSplineVertex(s->mesh, s, u);
}

void Lerp2(const float a[3], const float b[3], float t, float out[3]) {
  for (int c = 0; c < 2; ++c) out[c] = a[c] + t * (b[c] - a[c]);
  out[2] = 0;
}

// The keys of the seven lists a split writes: each list's key at one position.
struct SplitKeys {
  MeshKey* at[9];  // begin vertex, old begin and end handles, end vertex, new vertex, four handles
  bool Valid() const {
    for (MeshKey* k : at)
      if (k == nullptr) return false;
    return true;
  }
  void Step() {
    for (MeshKey*& k : at) k = k->next;
  }
};

void SplitKeyShapes(MeshSpline* s, MeshVertex* v, MeshSpline* s1, MeshSpline* s2, float u) {
  SplitKeys keys{{s->BgnVertex->KeyList, s->BgnTangent->KeyList, s->EndTangent->KeyList,
                  s->EndVertex->KeyList, v->KeyList, s1->BgnTangent->KeyList,
                  s1->EndTangent->KeyList, s2->BgnTangent->KeyList, s2->EndTangent->KeyList}};
  for (; keys.Valid(); keys.Step()) {
    float control[4][3], left[4][3], right[4][3];
    for (int k = 0; k < 4; ++k)
      for (int c = 0; c < 3; ++c) control[k][c] = keys.at[k]->Point[c];
    MeshBezierSplit(control, u, left, right);
    for (int c = 0; c < 3; ++c) keys.at[4]->Point[c] = left[3][c];
    for (int c = 0; c < 2; ++c) {
      keys.at[5]->Point[c] = left[1][c], keys.at[6]->Point[c] = left[2][c];
      keys.at[7]->Point[c] = right[1][c], keys.at[8]->Point[c] = right[2][c];
    }
  }
  for (MeshKey* list : {s->BgnVertex->KeyList, s1->BgnTangent->KeyList, s1->EndTangent->KeyList,
                        v->KeyList, s2->BgnTangent->KeyList, s2->EndTangent->KeyList,
                        s->EndVertex->KeyList})
    for (MeshKey* k = list; k != nullptr; k = k->next) MeshKeyHandles(k);
}

// The spline a picked element stands for: a spline, or a vertex made on a spline that does not
// have four splines (its down spline when it lies on a vertical line, else its left one). The
// vertex, or null for a spline, goes to `vertex`.
MeshSpline* PickedSpline(MeshElement* e, MeshVertex** vertex) {
  *vertex = nullptr;
  if (e == nullptr) return nullptr;
  if (e->type == MESH_SPLINE) return static_cast<MeshSpline*>(e);
  if (e->type != MESH_VERTEX) return nullptr;
  auto* v = static_cast<MeshVertex*>(e);
  if (!v->ParametricFlag || MeshVertexHasFourSplines(v)) return nullptr;
  *vertex = v;
  if (v->spline[PD] != nullptr && v->spline[PU] != nullptr) return v->spline[PD];
  if (v->spline[PL] != nullptr && v->spline[PR] != nullptr) return v->spline[PL];
  return nullptr;
}

// The patch between two picked splines and their order: the first is the patch's bottom or
// left side. Vertices and points follow their splines.
struct Pick {
  MeshPatch* patch = nullptr;
  MeshSpline* spline[2] = {};
  MeshVertex* vertex[2] = {};
  const float* point[2] = {};
};

bool ChoosePatch(MeshSpline* a, MeshVertex* va, const float* pa, MeshSpline* b, MeshVertex* vb,
                 const float* pb, Pick& pick) {
  if (a == nullptr || b == nullptr || a->stag != b->stag) return false;
  const bool horizontal = a->stag != 0;
  bool aFirst;
  if (a->LeftSideSegment.Patch != nullptr && a->LeftSideSegment.Patch == b->RightSideSegment.Patch) {
    pick.patch = a->LeftSideSegment.Patch;
    aFirst = horizontal;
  } else if (a->RightSideSegment.Patch != nullptr &&
             a->RightSideSegment.Patch == b->LeftSideSegment.Patch) {
    pick.patch = a->RightSideSegment.Patch;
    aFirst = !horizontal;
  } else {
    return false;
  }
  pick.spline[0] = aFirst ? a : b, pick.spline[1] = aFirst ? b : a;
  pick.vertex[0] = aFirst ? va : vb, pick.vertex[1] = aFirst ? vb : va;
  pick.point[0] = aFirst ? pa : pb, pick.point[1] = aFirst ? pb : pa;
  // A vertex with a spline running into the patch already divides it there.
  const MeshVertex* v0 = pick.vertex[0];
  const MeshVertex* v1 = pick.vertex[1];
  if (v0 != nullptr && v0->spline[horizontal ? PU : PR] != nullptr) return false;
  if (v1 != nullptr && v1->spline[horizontal ? PD : PL] != nullptr) return false;
  return true;
}

bool ChooseFromElements(MeshElement* a, const float* pa, MeshElement* b, const float* pb,
                        Pick& pick) {
  if (a == nullptr || b == nullptr) return false;
  MeshVertex *va, *vb;
  MeshSpline* sa = PickedSpline(a, &va);
  MeshSpline* sb = PickedSpline(b, &vb);
  return ChoosePatch(sa, va, pa, sb, vb, pb, pick);
}

// The split parameter of a picked element: 0 or 1 at the spline's ends, else the nearest
// parameter of the point; false when that lies at an end.
bool PickParameter(const MeshSpline* s, const MeshVertex* v, const float* point, float* u) {
  if (v != nullptr && v == s->BgnVertex) return *u = 0, true;
  if (v != nullptr && v == s->EndVertex) return *u = 1, true;
  if (v != nullptr) return false;
  *u = MeshSplineNearestParameter(s, point);
  return !NearZero(*u) && !NearOne(*u);
}

// The blocks of a change summed over the ring: per mesh a number of records, a number of new
// vertices and handles that each carry the mesh's keys, and patch grids (with their records).
MeshSubdivisionNeed RingNeed(MeshMesh* mesh, int32_t records, int32_t keyed, int32_t grids) {
  MeshSubdivisionNeed need{0, 0, 0};
  auto add = [&](MeshMesh* m) {
    const int32_t keys = std::max({m->NumGlobalVertexKeys, m->NumGlobalTangentKeys, 0});
    need.small += records + keyed * keys + grids;
    need.large += grids;
    const size_t bytes = sizeof(float) * 3 * size_t(std::max(m->PatchStepS, 0)) *
                         size_t(std::max(m->PatchStepT, 0));
    need.largeBytes = std::max(need.largeBytes, bytes);
  };
  add(mesh);
  MeshForOtherLockedMeshes(mesh, add);
  return need;
}

// A spline split makes a vertex, two splines, four handles and two edge links, with a little to
// spare.
constexpr int32_t SplineSplitRecords = 9 + 2;

}  // namespace

MeshSubdivisionNeed MeshSplineSplitNeed(MeshMesh* mesh) {
  return RingNeed(mesh, SplineSplitRecords, 5, 0);
}

// Two spline splits; four sub-edges taking copies of the cut sides' links, one more each after
// the splits; two children with the dividing edge, its spline, two handles and a link.
MeshSubdivisionNeed MeshPatchSplitNeed(MeshMesh* mesh, int32_t links) {
  return RingNeed(mesh, 2 * SplineSplitRecords + 4 + links + 2 + 5, 2 * 5 + 2, 2);
}

// A join may make a spline with two handles.
MeshSubdivisionNeed MeshSplineJoinNeed(MeshMesh* mesh) { return RingNeed(mesh, 3 + 2, 2, 0); }

// Two merged edges taking copies of the four divider edges' links, two joins and a merged patch.
MeshSubdivisionNeed MeshPatchJoinNeed(MeshMesh* mesh, int32_t links) {
  return RingNeed(mesh, 2 + links + 2 * 3 + 2, 4, 1);
}

// Four corners, four edges each with a spline, its link and two handles, the undo record, and
// the patch with its grid.
MeshSubdivisionNeed MeshPatchMakeNeed(MeshMesh* mesh) {
  return RingNeed(mesh, 4 + 4 * 5 + 1, 4 + 4 * 2, 1);
}

int32_t MeshVertexHasFourSplines(const MeshVertex* vertex) {
  for (const MeshSpline* s : vertex->spline)
    if (s == nullptr) return 0;
  return 1;
}

MeshVertex* MeshSplitSplineAt(MeshSpline* s, float u) {
  if (NearZero(u)) return s->BgnVertex;
  if (NearOne(u)) return s->EndVertex;
  MeshMesh* mesh = s->mesh;
  MeshEdge* edges[2] = {s->LeftSideSegment.Edge, s->RightSideSegment.Edge};
  if (edges[1] == edges[0]) edges[1] = nullptr;
  MeshESpline* links[2] = {};
  for (int k = 0; k < 2; ++k)
    if (edges[k] != nullptr && (links[k] = MeshEdgeLinkOf(edges[k], s)) == nullptr) {
      MeshDiagnostic("Spline can not be found in edge?!");
      return nullptr;
    }
  float control[4][3], left[4][3], right[4][3];
  MeshSplineControlPoints(s, control);
  MeshBezierSplit(control, u, left, right);
  MeshVertex* v = MeshFindOrMakeSplineVertex(mesh, s, u);
  if (v == nullptr) return nullptr;
  const float at[3] = {u, 0, left[3][2]};
  MeshPlaceVertex(v, at);
  MeshVertex* bgn = s->BgnVertex;
  MeshVertex* end = s->EndVertex;
  MeshRetireSpline(s);
  MeshSpline* s1 = MeshFindOrMakeSpline(mesh, bgn, v);
  if (s1 == nullptr) return nullptr;
  MeshSetUpSpline(s1, bgn, v, s->stag, mesh);
  MeshSpline* s2 = MeshFindOrMakeSpline(mesh, v, end);
  if (s2 == nullptr) return nullptr;
  MeshSetUpSpline(s2, v, end, s->stag, mesh);
  if (s1->BgnTangent == nullptr || s2->BgnTangent == nullptr) return nullptr;
  s1->InteriorFlag = s2->InteriorFlag = s->InteriorFlag;
  MeshTangent* handles[4] = {s1->BgnTangent, s1->EndTangent, s2->BgnTangent, s2->EndTangent};
  const float* places[4] = {left[1], left[2], right[1], right[2]};
  for (int k = 0; k < 4; ++k) MeshSetTangent(handles[k], places[k]);
  for (MeshTangent* t : handles) MeshSetBreakTangent(t, 0);
  SplitKeyShapes(s, v, s1, s2, u);
  for (MeshESpline* link : links) {
    if (link == nullptr) continue;
    MeshESpline* second = MeshMakeEdgeLink();
    if (second == nullptr) return nullptr;
    link->spline = s1;
    second->spline = s2;
    second->next = link->next;
    link->next = second;
  }
  for (MeshSideSegment MeshSpline::*side : {&MeshSpline::LeftSideSegment, &MeshSpline::RightSideSegment}) {
    const MeshSideSegment& whole = s->*side;
    const float mid = whole.min + u * (whole.max - whole.min);
    s1->*side = whole, (s1->*side).max = mid;
    s2->*side = whole, (s2->*side).min = mid;
  }
  const float g = s->gmin + u * (s->gmax - s->gmin);
  s1->gmin = s->gmin, s1->gmax = g;
  s2->gmin = g, s2->gmax = s->gmax;
  return v;
}

void MeshSplitEdgeAt(MeshEdge* edge, int32_t side, MeshVertex* vertex) {
  MeshMesh* mesh = edge->mesh;
  MeshVertex* bgn = edge->BgnVertex;
  MeshVertex* end = edge->EndVertex;
  MeshEdge* low = MeshFindOrMakeEdge(mesh, bgn, vertex);
  if (low == nullptr) return;
  MeshSubstituteEdge(low, edge, side, bgn, vertex);
  MeshEdge* high = MeshFindOrMakeEdge(mesh, vertex, end);
  if (high == nullptr) return;
  MeshSubstituteEdge(high, edge, side, vertex, end);
  const MeshSpline* first = edge->SplineList != nullptr ? edge->SplineList->spline : nullptr;
  if (first == nullptr || (first->LeftSideSegment.Edge != edge && first->RightSideSegment.Edge != edge))
    MeshRetireEdgeOnly(edge);
}

int32_t MeshSplitPatch(MeshPatch* patch, MeshSpline* s1, float u1, MeshSpline* s2, float u2) {
  MeshDepthScope depth(MeshDepth.SplitPatch);
  if (patch == nullptr || s1 == nullptr || s2 == nullptr) return -1;
  if (s1->stag != s2->stag) {
    MeshDiagnostic("Division must be across opposite splines.");
    return -1;
  }
  // s1 and s2 must bound the patch on opposite sides, in the patch's edges.
  const bool vertical = s1->stag == 0;
  const int32_t side1 = vertical ? VL : HD, side2 = vertical ? VR : HU;
  const MeshSideSegment& f1 = Facing(s1, true);
  const MeshSideSegment& f2 = Facing(s2, false);
  if (patch->index <= 0 || f1.Patch != patch || f2.Patch != patch || f1.Edge != patch->edge[side1] ||
      f2.Edge != patch->edge[side2])
    return -1;
  const float w1 = f1.min + u1 * (f1.max - f1.min);
  const float w2 = f2.min + u2 * (f2.max - f2.min);
  for (auto [s, u] : {std::pair{s1, u1}, std::pair{s2, u2}}) {
    if (NearZero(u) && !s->BgnVertex->ParametricFlag) return -1;
    if (NearOne(u) && !s->EndVertex->ParametricFlag) return -1;
  }
  // A split point with a tangent into the patch already divides it: refused before anything
  // is split.
  const MeshVertex* a0 = SplitVertexAhead(s1, u1);
  const MeshVertex* b0 = SplitVertexAhead(s2, u2);
  if (a0 != nullptr && (vertical ? a0->RightTangent : a0->UpTangent) != nullptr) return -1;
  if (b0 != nullptr && (vertical ? b0->LeftTangent : b0->DownTangent) != nullptr) return -1;
  MeshMesh* mesh = patch->mesh;
  std::vector<MeshTwins> twins;
  if (depth.Outermost() && !MeshFindRingTwins(mesh, {patch, s1, s2}, twins)) {
    MeshDiagnostic("Error in subdividing locked patch");
    return -1;
  }
  const MeshSubdivisionNeed need = MeshPatchSplitNeed(mesh, MeshEdgeLinkCount(patch->edge[side1]) +
                                                                MeshEdgeLinkCount(patch->edge[side2]));
  MeshReserveScope reserve(need.small, need.large, need.largeBytes);
  if (!reserve.Ok()) return -1;

  MeshVertex* a = MeshSplitSplineAt(s1, u1);
  MeshVertex* b = a != nullptr ? MeshSplitSplineAt(s2, u2) : nullptr;
  if (b == nullptr) return -1;
  const float(*q)[3] = patch->st;
  float ap[3], bp[3];
  if (vertical) {
    Lerp2(q[0], q[3], w1, ap), Lerp2(q[1], q[2], w2, bp);
  } else {
    Lerp2(q[0], q[1], w1, ap), Lerp2(q[3], q[2], w2, bp);
  }
  MeshSplitEdgeAt(patch->edge[side1], side1, a);
  MeshSplitEdgeAt(patch->edge[side2], side2, b);
  patch->ParentPatchFlag = patch->ChildPatchFlag ? 0u : 1u;
  patch->Fmodified = 1;  // a parent's grid is rebuilt from its children
  MeshVertex* const* c = patch->vertex;
  MeshPatch* k1 = vertical ? MeshMakePatch(mesh, c[0], c[1], b, a) : MeshMakePatch(mesh, c[0], a, b, c[3]);
  MeshPatch* k2 = k1 == nullptr ? nullptr
                  : vertical    ? MeshMakePatch(mesh, a, b, c[2], c[3])
                                : MeshMakePatch(mesh, a, c[1], c[2], b);
  if (k2 == nullptr) return -1;
  if (MeshSpline* divider = MeshFindSpline(mesh, a, b)) divider->InteriorFlag = 1;
  if (vertical) {
    MeshSetPatchParameters(k1, q[0], q[1], bp, ap);
    MeshSetPatchParameters(k2, ap, bp, q[2], q[3]);
  } else {
    MeshSetPatchParameters(k1, q[0], ap, bp, q[3]);
    MeshSetPatchParameters(k2, ap, q[1], q[2], bp);
  }
  MeshPatch* root = patch->ChildPatchFlag ? patch->ParentPatch : patch;
  for (MeshPatch* k : {k1, k2}) k->ChildPatchFlag = 1, k->ParentPatch = root;
  if (patch->ChildPatchFlag) MeshListMoveToDeleted(mesh->patches, patch);
  if (depth.Outermost()) {
    MeshSetUndoPending(patch);
    MeshRecordUndo(mesh, MESH_PATCH, MeshUndoSplitPatch);
    for (const MeshTwins& t : twins)
      if (MeshSplitPatch(static_cast<MeshPatch*>(t.element[0]), static_cast<MeshSpline*>(t.element[1]),
                         u1, static_cast<MeshSpline*>(t.element[2]), u2) != 0) {
        MeshDiagnostic("Error in subdividing locked patch");
        return -1;
      }
  }
  return 0;
}

int32_t MeshSplitSpline(MeshSpline* spline, float u) {
  MeshDepthScope depth(MeshDepth.SplitSpline);
  if (spline == nullptr || spline->index <= 0) return -1;
  MeshMesh* mesh = spline->mesh;
  std::vector<MeshTwins> twins;
  if (depth.Outermost() && !MeshFindRingTwins(mesh, {spline}, twins)) {
    MeshDiagnostic("Error in subdividing spline on locked patch");
    return -1;
  }
  const MeshSubdivisionNeed need = MeshSplineSplitNeed(mesh);
  MeshReserveScope reserve(need.small, need.large, need.largeBytes);
  if (!reserve.Ok()) return -1;
  if (MeshSplitSplineAt(spline, u) == nullptr) return -1;
  if (depth.Outermost()) {
    MeshSetUndoPending(spline);
    MeshRecordUndo(mesh, MESH_SPLINE, MeshUndoSplitSpline);
    for (const MeshTwins& t : twins)
      if (MeshSplitSpline(static_cast<MeshSpline*>(t.element[0]), u) != 0) {
        MeshDiagnostic("Error in subdividing spline on locked patch");
        return -1;
      }
  }
  return 0;
}

int32_t MeshSubdivideSpline(MeshSpline* spline, const float point[2]) {
  if (spline == nullptr) return -1;
  return MeshSplitSpline(spline, MeshSplineNearestParameter(spline, point));
}

int32_t MeshSubdividePatchOk(MeshElement* a, MeshElement* b) {
  Pick pick;
  return ChooseFromElements(a, nullptr, b, nullptr, pick) ? 1 : 0;
}

int32_t MeshSubdividePatch(MeshElement* a, const float pointA[2], MeshElement* b,
                           const float pointB[2]) {
  Pick pick;
  if (!ChooseFromElements(a, pointA, b, pointB, pick)) return -1;
  float u[2];
  for (int k = 0; k < 2; ++k)
    if (!PickParameter(pick.spline[k], pick.vertex[k], pick.point[k], &u[k])) return -1;
  return MeshSplitPatch(pick.patch, pick.spline[0], u[0], pick.spline[1], u[1]);
}

int32_t MeshSubdividePatch2(MeshSpline* a, const float pointA[2], MeshSpline* b,
                            const float pointB[2]) {
  Pick pick;
  if (!ChoosePatch(a, nullptr, pointA, b, nullptr, pointB, pick)) return -1;
  return MeshSplitPatch(pick.patch, pick.spline[0],
                        MeshSplineNearestParameter(pick.spline[0], pick.point[0]), pick.spline[1],
                        MeshSplineNearestParameter(pick.spline[1], pick.point[1]));
}

int32_t MeshSubdividePatch3(MeshPatch* patch, MeshSpline* a, const float pointA[2], MeshSpline* b,
                            const float pointB[2]) {
  if (patch == nullptr || a == nullptr || b == nullptr) return -1;
  auto holds = [&](int32_t tag, const MeshSpline* s) {
    return patch->edge[tag] != nullptr && MeshEdgeHasSpline(patch->edge[tag], s) != 0;
  };
  bool aFirst;
  if (holds(VL, a) && holds(VR, b))
    aFirst = true;
  else if (holds(VL, b) && holds(VR, a))
    aFirst = false;
  else if (holds(HD, a) && holds(HU, b))
    aFirst = true;
  else if (holds(HD, b) && holds(HU, a))
    aFirst = false;
  else
    return -1;
  MeshSpline* first = aFirst ? a : b;
  MeshSpline* second = aFirst ? b : a;
  return MeshSplitPatch(patch, first, MeshSplineNearestParameter(first, aFirst ? pointA : pointB),
                        second, MeshSplineNearestParameter(second, aFirst ? pointB : pointA));
}
