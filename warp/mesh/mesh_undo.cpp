// Topology undo: the records and their two lists, and the reversals of patch creation and
// deletion, of spline and patch splits and of their removal.
#include "warp/mesh/mesh_undo.h"

#include <cstdlib>
#include <vector>

#include "warp/mesh/mesh_delete.h"
#include "warp/mesh/mesh_lock.h"
#include "warp/mesh/mesh_subdivide.h"
#include "warp/mesh/mesh_topology.h"

int32_t MeshUndoMode = MESH_UNDO_NORMAL;

namespace {

// The argument block the next record takes its element from; cleared after every record.
struct PendingBlock {
  MeshElement* element;
  void* unused[4];
};
PendingBlock pending;

constexpr const char* SplineNotRetired = "Spline must not be in list before reinstating it.";

bool Retired(const MeshElement* e) { return e->index <= 0; }

// The element of a record as the kind its reversal takes, or null.
MeshPatch* AsPatch(MeshElement* e) {
  return e != nullptr && e->type == MESH_PATCH ? static_cast<MeshPatch*>(e) : nullptr;
}
MeshSpline* AsSpline(MeshElement* e) {
  return e != nullptr && e->type == MESH_SPLINE ? static_cast<MeshSpline*>(e) : nullptr;
}

// Runs a reversal with the undo mode at 2, so that it records on the redo list.
template <class F>
int32_t Reversing(const char* failure, F&& reversal) {
  MeshSetUndoMode(MESH_UNDO_REVERSING);
  const int32_t result = reversal();
  if (result == -1) MeshDiagnostic(failure);
  MeshSetUndoMode(MESH_UNDO_NORMAL);
  return result;
}

// The older record of a pair, taken off the list: its element, the record freed.
MeshElement* Companion(MeshMesh* mesh) {
  MeshUndo* companion = MeshPopUndo(mesh);
  if (companion == nullptr) return nullptr;
  MeshElement* element = companion->element;
  free(companion);
  return element;
}

void RecordOne(MeshMesh* mesh, int32_t kind, MeshElement* element, MeshUndoOperation operation) {
  MeshSetUndoPending(element);
  MeshRecordUndo(mesh, kind, operation);
}

// The two splines a spline split left, or null: the one leaving the begin vertex in the
// spline's direction and the one reaching the end vertex from the other side.
MeshSpline* LeavingBegin(const MeshSpline* s) {
  return s->BgnVertex != nullptr ? s->BgnVertex->spline[s->stag ? PR : PU] : nullptr;
}
MeshSpline* ReachingEnd(const MeshSpline* s) {
  return s->EndVertex != nullptr ? s->EndVertex->spline[s->stag ? PL : PD] : nullptr;
}

// J retired and the retired parts a and b taken back in its place, in every edge J's sides
// name. False, with nothing changed, when J is missing from such an edge or memory is short.
bool ResplitInPlace(MeshSpline* j, MeshSpline* a, MeshSpline* b) {
  MeshEdge* edges[2] = {j->LeftSideSegment.Edge, j->RightSideSegment.Edge};
  if (edges[1] == edges[0]) edges[1] = nullptr;
  MeshESpline* links[2] = {};
  MeshESpline* made[2] = {};
  for (int k = 0; k < 2; ++k) {
    if (edges[k] == nullptr) continue;
    links[k] = MeshEdgeLinkOf(edges[k], j);
    made[k] = links[k] != nullptr ? MeshMakeEdgeLink() : nullptr;
    if (made[k] == nullptr) {
      if (links[k] == nullptr) MeshDiagnostic("Spline can not be found in edge?!");
      free(made[0]);
      return false;
    }
  }
  MeshRetireSpline(j);
  MeshReinstateSpline(a);
  MeshReinstateSpline(b);
  for (int k = 0; k < 2; ++k) {
    if (links[k] == nullptr) continue;
    links[k]->spline = a;
    made[k]->spline = b;
    made[k]->next = links[k]->next;
    links[k]->next = made[k];
  }
  for (MeshSpline* s : {a, b}) {
    s->Fmodified = 1;
    MeshTouchSegment(&s->LeftSideSegment);
    MeshTouchSegment(&s->RightSideSegment);
  }
  return true;
}

// Every spline of the patch's four edges faces it on that side.
void FacePatch(MeshPatch* patch) {
  for (int32_t tag = VL; tag <= HU; ++tag) {
    if (patch->edge[tag] == nullptr) continue;
    for (MeshESpline* l = patch->edge[tag]->SplineList; l != nullptr; l = l->next) {
      MeshSplineSegment(l->spline, MeshSegmentOfTag(tag)).Patch = patch;
      l->spline->Fmodified = 1;
    }
  }
  patch->Fmodified = 1;
}

// The children of a patch's last split, at its corners 0 and 2.
void ChildrenOf(const MeshPatch* p, MeshPatch** c1, MeshPatch** c2) {
  const MeshSpline* up = p->vertex[0] != nullptr ? p->vertex[0]->spline[PU] : nullptr;
  const MeshSpline* down = p->vertex[2] != nullptr ? p->vertex[2]->spline[PD] : nullptr;
  *c1 = up != nullptr ? up->RightSideSegment.Patch : nullptr;
  *c2 = down != nullptr ? down->LeftSideSegment.Patch : nullptr;
}

// The edge between two children of one split: c1's right edge when it is c2's left one (the
// cut sides are bottom and top), else c1's top edge when it is c2's bottom one (left and right).
MeshEdge* DividingEdge(const MeshPatch* c1, const MeshPatch* c2, bool* cutBottomTop) {
  *cutBottomTop = c1->edge[VR] != nullptr && c1->edge[VR] == c2->edge[VL];
  if (*cutBottomTop) return c1->edge[VR];
  if (c1->edge[HU] != nullptr && c1->edge[HU] == c2->edge[HD]) return c1->edge[HU];
  return nullptr;
}

// Takes a retired edge back into the live list as new, its old links freed, so that the next
// edge split finds it and gives it its run of splines.
void TakeBackAsNew(MeshEdge* edge) {
  if (edge == nullptr || !Retired(edge)) return;
  for (MeshESpline* l = edge->SplineList; l != nullptr;) {
    MeshESpline* next = l->next;
    free(l);
    l = next;
  }
  edge->SplineList = nullptr;
  MeshListTakeBack(edge->mesh->edges, edge);
  edge->Fnew = 1;
}

}  // namespace

void MeshSetUndoMode(int32_t mode) { MeshUndoMode = mode; }

int32_t MeshGetUndoMode() { return MeshUndoMode; }

void MeshSetUndoPending(MeshElement* element) { pending.element = element; }

MeshElement* MeshUndoPending() { return pending.element; }

MeshUndo* MeshRecordUndo(MeshMesh* mesh, int32_t kind, MeshUndoOperation operation) {
  MeshElement* element = pending.element;
  pending = PendingBlock{};
  auto* record = static_cast<MeshUndo*>(MeshAllocate(sizeof(MeshUndo)));
  if (record == nullptr) {
    MeshDiagnostic("Not enough memory for an undo record");
    return nullptr;
  }
  record->kind = kind;
  record->mesh = mesh;
  record->operation = operation;
  record->element = element;
  const bool redo = MeshUndoMode == MESH_UNDO_REVERSING;
  MeshUndo*& head = redo ? mesh->RedoHead : mesh->UndoHead;
  MeshUndo*& tail = redo ? mesh->RedoTail : mesh->UndoTail;
  record->next = head;
  head = record;
  if (tail == nullptr) tail = record;
  ++(redo ? mesh->RedoCount : mesh->UndoCount);
  return record;
}

MeshUndo* MeshPopUndo(MeshMesh* mesh) {
  MeshUndo* record = mesh->UndoHead;
  if (record == nullptr) return nullptr;
  mesh->UndoHead = record->next;
  if (mesh->UndoHead == nullptr) mesh->UndoTail = nullptr;
  --mesh->UndoCount;
  record->next = nullptr;
  return record;
}

int32_t MeshUndoOne(MeshMesh* mesh) {
  MeshUndo* record = MeshPopUndo(mesh);
  if (record == nullptr) return 0;
  if (record->operation != nullptr) record->operation(mesh, record);
  free(record);
  return 1;
}

int32_t MeshUndoCreatePatch(MeshMesh* /*mesh*/, MeshUndo* record) {
  return Reversing("Error: can not undo create patch", [&] {
    MeshPatch* patch = AsPatch(record->element);
    return MeshDeletePatch(&patch);
  });
}

int32_t MeshUndoDeletePatch(MeshMesh* /*mesh*/, MeshUndo* record) {
  return Reversing("Error: can not undo delete patch",
                   [&] { return MeshReattachPatch(AsPatch(record->element)); });
}

int32_t MeshUndoSplitSpline(MeshMesh* /*mesh*/, MeshUndo* record) {
  return Reversing("Can not uno split spline",
                   [&] { return MeshRejoinSpline(AsSpline(record->element)); });
}

int32_t MeshRedoSplitSpline(MeshMesh* mesh, MeshUndo* record) {
  MeshSpline* first = AsSpline(Companion(mesh));
  return Reversing("Can not re-split spline",
                   [&] { return MeshResplitSpline(first, AsSpline(record->element)); });
}

int32_t MeshUndoSplitPatch(MeshMesh* /*mesh*/, MeshUndo* record) {
  return Reversing("Can not uno split patch",
                   [&] { return MeshRejoinPatch(AsPatch(record->element)); });
}

int32_t MeshRedoSplitPatch(MeshMesh* mesh, MeshUndo* record) {
  MeshPatch* first = AsPatch(Companion(mesh));
  return Reversing("Can not re-split patch",
                   [&] { return MeshResplitPatch(first, AsPatch(record->element)); });
}

int32_t MeshReattachPatch(MeshPatch* patch) {
  MeshDepthScope depth(MeshDepth.ReattachPatch);
  if (patch == nullptr) {
    MeshDiagnostic("Trying to reattach (undo delete) a null patch");
    return -1;
  }
  MeshMesh* mesh = patch->mesh;
  // The twins are found by the patch's place in the deleted list, before any mesh changes.
  std::vector<MeshTwins> twins;
  if (depth.Outermost() && !MeshFindRingTwins(mesh, {patch}, twins)) {
    MeshDiagnostic("Error in reattaching (undo delete) locked patch");
    return -1;
  }
  const MeshReserveScope reserve(2, 0, 0);
  if (!reserve.Ok()) return -1;
  if (MeshFindPatch(mesh, patch->vertex[0], patch->vertex[1], patch->vertex[2], patch->vertex[3]) != nullptr)
    MeshDiagnostic("Reattch patch already exists. This should never happen");
  if (patch->index < 0) MeshListTakeBack(mesh->patches, patch);
  for (int32_t tag = VL; tag <= HU; ++tag) {
    MeshEdge* edge = patch->edge[tag];
    if (edge == nullptr) continue;
    if (edge->Fnew) {
      if (Retired(edge)) MeshListTakeBack(mesh->edges, edge);
      edge->Fnew = 0;
    }
    for (MeshESpline* l = edge->SplineList; l != nullptr; l = l->next) MeshReinstateSpline(l->spline);
  }
  FacePatch(patch);
  if (depth.Outermost()) {
    RecordOne(mesh, MESH_PATCH, patch, MeshUndoCreatePatch);
    for (const MeshTwins& t : twins)
      if (MeshReattachPatch(static_cast<MeshPatch*>(t.element[0])) != 0) {
        MeshDiagnostic("Error in reattaching (undo delete) locked patch");
        return -1;
      }
  }
  return 0;
}

int32_t MeshRejoinSpline(MeshSpline* spline) {
  MeshDepthScope depth(MeshDepth.RejoinSpline);
  if (spline == nullptr || !spline->Fnew || !Retired(spline)) {
    MeshDiagnostic(SplineNotRetired);
    return -1;
  }
  MeshSpline* first = LeavingBegin(spline);
  MeshSpline* second = ReachingEnd(spline);
  if (first == nullptr || second == nullptr || first->EndVertex != second->BgnVertex) return -1;
  MeshMesh* mesh = spline->mesh;
  std::vector<MeshTwins> twins;
  if (depth.Outermost() && !MeshFindRingTwins(mesh, {spline}, twins)) {
    MeshDiagnostic("Error in Rejoining spline on locked mesh");
    return -1;
  }
  const MeshSubdivisionNeed need = MeshSplineJoinNeed(mesh);
  const MeshReserveScope reserve(need.small, need.large, need.largeBytes);
  if (!reserve.Ok()) return -1;
  if (MeshJoinSplines(spline, first, second) == nullptr) return -1;
  if (depth.Outermost()) {
    RecordOne(mesh, MESH_SPLINE, first, MeshRedoSplitSpline);
    RecordOne(mesh, MESH_SPLINE, second, MeshRedoSplitSpline);
    for (const MeshTwins& t : twins)
      if (MeshRejoinSpline(static_cast<MeshSpline*>(t.element[0])) != 0) {
        MeshDiagnostic("Error in Rejoining spline on locked mesh");
        return -1;
      }
  }
  return 0;
}

int32_t MeshResplitSpline(MeshSpline* first, MeshSpline* second) {
  MeshDepthScope depth(MeshDepth.ResplitSpline);
  if (first == nullptr || second == nullptr || !first->Fnew || !second->Fnew || !Retired(first) ||
      !Retired(second)) {
    MeshDiagnostic(SplineNotRetired);
    return -1;
  }
  MeshSpline* joined = LeavingBegin(first);
  if (joined == nullptr || joined->EndVertex != second->EndVertex || first->EndVertex != second->BgnVertex)
    return -1;
  MeshMesh* mesh = first->mesh;
  std::vector<MeshTwins> twins;
  if (depth.Outermost() && !MeshFindRingTwins(mesh, {first, second}, twins)) {
    MeshDiagnostic("Error in subdividing spline on locked mesh");
    return -1;
  }
  const MeshSubdivisionNeed need = MeshSplineSplitNeed(mesh);
  const MeshReserveScope reserve(need.small, need.large, need.largeBytes);
  if (!reserve.Ok() || !ResplitInPlace(joined, first, second)) return -1;
  if (depth.Outermost()) {
    RecordOne(mesh, MESH_SPLINE, joined, MeshUndoSplitSpline);
    for (const MeshTwins& t : twins)
      if (MeshResplitSpline(static_cast<MeshSpline*>(t.element[0]), static_cast<MeshSpline*>(t.element[1])) != 0) {
        MeshDiagnostic("Error in subdividing spline on locked mesh");
        return -1;
      }
  }
  return 0;
}

int32_t MeshRejoinPatch(MeshPatch* parent) {
  MeshDepthScope depth(MeshDepth.RejoinPatch);
  if (parent == nullptr) return -1;
  MeshPatch *c1, *c2;
  ChildrenOf(parent, &c1, &c2);
  if (c1 == nullptr || c2 == nullptr || c1 == c2) return -1;
  bool cutBottomTop;
  MeshEdge* dividing = DividingEdge(c1, c2, &cutBottomTop);
  MeshSpline* divider = dividing != nullptr && dividing->SplineList != nullptr ? dividing->SplineList->spline : nullptr;
  // The divider's edges are found before anything changes: a split that cannot be merged is
  // refused whole.
  MeshEdge* side[4];
  if (divider == nullptr || MeshDividerEdges(divider, &side[0], &side[1], &side[2], &side[3]) != 0 ||
      side[0]->EndVertex != side[1]->BgnVertex || side[2]->EndVertex != side[3]->BgnVertex)
    return -1;
  MeshMesh* mesh = parent->mesh;
  std::vector<MeshTwins> twins;
  if (depth.Outermost() && !MeshFindRingTwins(mesh, {parent}, twins)) {
    MeshDiagnostic("Error in Rejoining patch on locked mesh");
    return -1;
  }
  int32_t links = 0;
  for (const MeshEdge* e : side) links += MeshEdgeLinkCount(e);
  const MeshSubdivisionNeed need = MeshPatchJoinNeed(mesh, links);
  const MeshReserveScope reserve(need.small, need.large, need.largeBytes);
  if (!reserve.Ok()) return -1;

  const int32_t low = cutBottomTop ? HD : VL, high = cutBottomTop ? HU : VR;
  MeshRetireEdge(dividing);
  if (MeshMergeEdges(parent->edge[low], side[0], side[1], low) == nullptr ||
      MeshMergeEdges(parent->edge[high], side[2], side[3], high) == nullptr)
    return -1;
  if (parent->ChildPatchFlag) {
    if (Retired(parent)) MeshListTakeBack(mesh->patches, parent);
  } else {
    parent->ParentPatchFlag = 0;
  }
  FacePatch(parent);
  MeshListMoveToDeleted(mesh->patches, c1);
  MeshListMoveToDeleted(mesh->patches, c2);
  if (depth.Outermost()) {
    RecordOne(mesh, MESH_PATCH, c1, MeshRedoSplitPatch);
    RecordOne(mesh, MESH_PATCH, c2, MeshRedoSplitPatch);
    for (const MeshTwins& t : twins)
      if (MeshRejoinPatch(static_cast<MeshPatch*>(t.element[0])) != 0) {
        MeshDiagnostic("Error in Rejoining patch on locked mesh");
        return -1;
      }
  }
  return 0;
}

int32_t MeshResplitPatch(MeshPatch* first, MeshPatch* second) {
  MeshDepthScope depth(MeshDepth.ResplitPatch);
  MeshPatch* parent = nullptr;
  if (first != nullptr && second != nullptr) {
    const MeshSpline* up = first->vertex[0] != nullptr ? first->vertex[0]->spline[PU] : nullptr;
    const MeshSpline* down = second->vertex[2] != nullptr ? second->vertex[2]->spline[PD] : nullptr;
    if (up != nullptr && down != nullptr && up->RightSideSegment.Patch == down->LeftSideSegment.Patch)
      parent = up->RightSideSegment.Patch;
  }
  if (parent == nullptr) {
    MeshDiagnostic("The patch pair given do not makeup a parent patch");
    return -1;
  }
  if (!Retired(first) || !Retired(second)) return -1;
  bool cutBottomTop;
  MeshEdge* dividing = DividingEdge(first, second, &cutBottomTop);
  if (dividing == nullptr || dividing->SplineList == nullptr) return -1;
  const int32_t cut[2] = {cutBottomTop ? HD : VL, cutBottomTop ? HU : VR};
  MeshVertex* at[2] = {dividing->BgnVertex, dividing->EndVertex};
  // The former parts of each cut side's spline, when the merge joined them, and the spline
  // joining them now: found before anything changes.
  MeshMesh* mesh = parent->mesh;
  MeshSpline* parts[2][3] = {};
  for (int k = 0; k < 2; ++k) {
    if (parent->edge[cut[k]] == nullptr || at[k] == nullptr) return -1;
    if (!at[k]->Fnew) continue;
    MeshSpline *ending, *starting;
    MeshFindSplinesAt(mesh, at[k], MeshTagIsHorizontal(cut[k]), &ending, &starting);
    MeshSpline* joined = ending != nullptr && starting != nullptr
                             ? MeshFindSpline(mesh, ending->BgnVertex, starting->EndVertex)
                             : nullptr;
    if (joined == nullptr || Retired(joined) || !Retired(ending) || !Retired(starting)) return -1;
    parts[k][0] = joined, parts[k][1] = ending, parts[k][2] = starting;
  }
  std::vector<MeshTwins> twins;
  if (depth.Outermost() && !MeshFindRingTwins(mesh, {first, second}, twins)) {
    MeshDiagnostic("Error in subdividing patch on locked mesh");
    return -1;
  }
  const MeshSubdivisionNeed need = MeshPatchSplitNeed(
      mesh, MeshEdgeLinkCount(parent->edge[cut[0]]) + MeshEdgeLinkCount(parent->edge[cut[1]]));
  const MeshReserveScope reserve(need.small, need.large, need.largeBytes);
  if (!reserve.Ok()) return -1;

  for (int k = 0; k < 2; ++k) {
    if (parts[k][0] != nullptr && !ResplitInPlace(parts[k][0], parts[k][1], parts[k][2])) return -1;
    // The children's sub-edges of this side take back their runs of the parent's edge.
    TakeBackAsNew(first->edge[cut[k]]);
    TakeBackAsNew(second->edge[cut[k]]);
    MeshSplitEdgeAt(parent->edge[cut[k]], cut[k], at[k]);
  }
  if (Retired(dividing)) MeshListTakeBack(mesh->edges, dividing);
  dividing->Fnew = 0;
  for (MeshESpline* l = dividing->SplineList; l != nullptr; l = l->next) MeshReinstateSpline(l->spline);
  if (parent->ChildPatchFlag)
    MeshListMoveToDeleted(mesh->patches, parent);
  else
    parent->ParentPatchFlag = 1;
  parent->Fmodified = 1;
  FacePatch(first);
  FacePatch(second);
  MeshListTakeBack(mesh->patches, first);
  MeshListTakeBack(mesh->patches, second);
  if (depth.Outermost()) {
    RecordOne(mesh, MESH_PATCH, parent, MeshUndoSplitPatch);
    for (const MeshTwins& t : twins)
      if (MeshResplitPatch(static_cast<MeshPatch*>(t.element[0]), static_cast<MeshPatch*>(t.element[1])) != 0) {
        MeshDiagnostic("Error in subdividing patch on locked mesh");
        return -1;
      }
  }
  return 0;
}
