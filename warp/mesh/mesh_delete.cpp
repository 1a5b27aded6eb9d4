// Retirement of mesh elements, the deletions on picked elements and of whole meshes, the frees
// and the backup copies.
#include "warp/mesh/mesh_delete.h"

#include <cstdlib>
#include <vector>

#include "warp/mesh/mesh_lock.h"
#include "warp/mesh/mesh_subdivide.h"
#include "warp/mesh/mesh_topology.h"
#include "warp/mesh/mesh_undo.h"

namespace {

// The refusals of a patch deletion, with their message; null when the patch may go.
const char* DeleteRefusal(const MeshPatch* patch) {
  if (patch == nullptr) return "Trying to delete a null patch";
  if (patch->ParentPatchFlag) return "Can not delete subdivided patch before its children.";
  if (patch->ChildPatchFlag) return "Deleting subdivision patches is not supported directly.";
  return nullptr;
}

void FreeLinks(MeshEdge* edge) {
  for (MeshESpline* l = edge->SplineList; l != nullptr;) {
    MeshESpline* next = l->next;
    free(l);
    l = next;
  }
  edge->SplineList = nullptr;
}

}  // namespace

void MeshRetireTangent(MeshTangent* tangent) {
  if (tangent == nullptr) return;
  MeshTangent* o = tangent->opposite;
  if (o != nullptr) o->opposite = nullptr;
  if (tangent->Vertex != nullptr) {
    MeshTangent*& slot = MeshVertexTangentSlot(tangent->Vertex, tangent->dtag);
    if (slot == tangent) slot = nullptr;
  }
  // A reversal of a restore leaves handles where the restore's exchange put them.
  if (o != nullptr && o->AutoTangentFlag && MeshGetUndoMode() != MESH_UNDO_REVERSING) {
    MeshAutoTangent(o);
    MeshTouchTangent(o);
  }
  MeshListMoveToDeleted(tangent->mesh->tangents, tangent);
}

void MeshRetireVertex(MeshVertex* vertex) {
  if (vertex == nullptr) return;
  for (MeshTangent* t : {vertex->LeftTangent, vertex->RightTangent, vertex->DownTangent,
                         vertex->UpTangent})
    MeshRetireTangent(t);
  if (MeshSpline* s = vertex->spline[PD]; s != nullptr && s->EndVertex == vertex) s->EndVertex = nullptr;
  if (MeshSpline* s = vertex->spline[PL]; s != nullptr && s->EndVertex == vertex) s->EndVertex = nullptr;
  if (MeshSpline* s = vertex->spline[PU]; s != nullptr && s->BgnVertex == vertex) s->BgnVertex = nullptr;
  if (MeshSpline* s = vertex->spline[PR]; s != nullptr && s->BgnVertex == vertex) s->BgnVertex = nullptr;
  vertex->Fnew = 1;
  MeshListMoveToDeleted(vertex->mesh->vertices, vertex);
}

void MeshRetireSpline(MeshSpline* spline) {
  if (spline == nullptr) return;
  MeshRetireTangent(spline->BgnTangent);
  MeshRetireTangent(spline->EndTangent);
  for (MeshVertex* v : {spline->BgnVertex, spline->EndVertex}) {
    if (v == nullptr) continue;
    int32_t count = 0;
    for (MeshSpline*& s : v->spline) {
      if (s == nullptr) continue;
      ++count;
      if (s == spline) s = nullptr;
    }
    if (count == 1) MeshRetireVertex(v);
  }
  spline->Fmodified = 1;
  spline->Fnew = 1;
  MeshListMoveToDeleted(spline->mesh->splines, spline);
}

void MeshRetireEdge(MeshEdge* edge) {
  if (edge == nullptr) return;
  for (MeshESpline* l = edge->SplineList; l != nullptr; l = l->next) MeshRetireSpline(l->spline);
  edge->Fnew = 1;
  MeshListMoveToDeleted(edge->mesh->edges, edge);
}

void MeshRetireEdgeOnly(MeshEdge* edge) {
  if (edge == nullptr) return;
  FreeLinks(edge);
  MeshRetireEdge(edge);
}

int32_t MeshDeleteVertex(MeshVertex** reference) {
  MeshVertex* v = *reference;
  if (v == nullptr || !v->ParametricFlag) return -1;
  MeshSpline* q[4] = {v->spline[PL], v->spline[PD], v->spline[PR], v->spline[PU]};
  int k = 0;
  while (k < 4 && !(q[k] != nullptr && q[(k + 1) % 4] != nullptr && q[(k + 3) % 4] != nullptr))
    ++k;
  int32_t result = 0;
  if (k == 4) {
    result = MeshRemoveSplineSplit(v);
  } else {
    MeshSpline* n = q[(k + 1) % 4];
    MeshSpline* p = q[(k + 3) % 4];
    MeshSpline* o = q[(k + 2) % 4];
    MeshMesh* mesh = v->mesh;
    MeshVertex* a = k == 0 || k == 3 ? n->BgnVertex : p->BgnVertex;
    MeshVertex* b = k == 0 || k == 3 ? p->EndVertex : n->EndVertex;
    result = MeshRemovePatchSplit(q[k]);
    if (result == 0 && o != nullptr) result = MeshRemovePatchSplit(o);
    if (result != 0) return result;
    MeshSpline* s = MeshFindSpline(mesh, a, b);
    if (s == nullptr || s->index <= 0) {
      MeshDiagnostic("Spline must exists in main list after above operations");
      return -1;
    }
    if (s->BgnVertex->ParametricFlag && s->EndVertex->ParametricFlag)
      result = MeshRemovePatchSplit(s);
  }
  if (result == 0) *reference = nullptr;
  return result;
}

int32_t MeshDeleteSpline(MeshSpline** reference) {
  const int32_t result = *reference != nullptr ? MeshRemovePatchSplit(*reference) : -1;
  if (result == 0) *reference = nullptr;
  return result;
}

int32_t MeshDeletePatch(MeshPatch** reference) {
  MeshDepthScope depth(MeshDepth.DeletePatch);
  MeshPatch* patch = *reference;
  if (const char* refusal = DeleteRefusal(patch)) {
    MeshDiagnostic(refusal);
    return -1;
  }
  MeshMesh* mesh = patch->mesh;
  // Every twin is found and checked before any mesh changes, so that a ring that does not hold
  // the patch everywhere is refused whole.
  std::vector<MeshTwins> twins;
  if (depth.Outermost()) {
    bool found = MeshFindRingTwins(mesh, {patch}, twins);
    for (const MeshTwins& t : twins)
      if (found && DeleteRefusal(static_cast<MeshPatch*>(t.element[0])) != nullptr) found = false;
    if (!found) {
      MeshDiagnostic("Error in deleting locked patch");
      return -1;
    }
  }
  // The undo record's block is taken before anything changes, so that a deletion short of
  // memory is refused whole rather than done with nothing left to reverse it.
  const MeshReserveScope reserve(1, 0, 0);
  if (!reserve.Ok()) {
    MeshDiagnostic("Not enough memory for the mesh");
    return -1;
  }
  for (MeshEdge* edge : patch->edge) {
    if (edge == nullptr) continue;
    bool shared = false;
    for (MeshESpline* l = edge->SplineList; l != nullptr; l = l->next)
      for (MeshSideSegment* seg : {&l->spline->LeftSideSegment, &l->spline->RightSideSegment}) {
        if (seg->Patch == patch) seg->Patch = nullptr;
        if (seg->Patch != nullptr) shared = true;
      }
    if (!shared) MeshRetireEdge(edge);
  }
  patch->Fmodified = 1;
  MeshListMoveToDeleted(mesh->patches, patch);
  if (depth.Outermost()) {
    MeshSetUndoPending(patch);
    MeshRecordUndo(mesh, MESH_PATCH, MeshUndoDeletePatch);
    for (const MeshTwins& t : twins)
      if (auto* twin = static_cast<MeshPatch*>(t.element[0]); MeshDeletePatch(&twin) != 0) {
        MeshDiagnostic("Error in deleting locked patch");
        return -1;
      }
  }
  *reference = nullptr;
  return 0;
}

void MeshDeleteMesh(MeshMesh** reference) {
  MeshMesh* mesh = *reference;
  if (mesh == nullptr) return;
  MeshElement* before = nullptr;
  MeshElement* e = MeshList.Head;
  while (e != nullptr && e != mesh) before = e, e = e->next;
  if (e == nullptr) {
    MeshDiagnostic("Not a valid mesh pointer. Mesh is not in list");
    return;
  }
  // Taken out without renumbering: the other meshes keep their index.
  (before != nullptr ? before->next : MeshList.Head) = mesh->next;
  if (MeshList.Tail == mesh) MeshList.Tail = before;
  --MeshList.Count;
  if (mesh->circular != nullptr) {
    MeshMesh* prior = mesh->circular;
    while (prior->circular != mesh) prior = prior->circular;
    prior->circular = prior == mesh->circular ? nullptr : mesh->circular;
  }
  MeshFreeLiveElements(mesh);
  MeshFreeDeletedElements(mesh);
  MeshFreeUndoLists(mesh);
  free(mesh);
  *reference = nullptr;
}

template <class T>
static void FreeAndClear(T** reference) {
  if (*reference == nullptr) return;
  MeshFreeElement(*reference);
  *reference = nullptr;
}

void MeshFreeTangent(MeshTangent** tangent) { FreeAndClear(tangent); }
void MeshFreeVertex(MeshVertex** vertex) { FreeAndClear(vertex); }
void MeshFreeRecord(MeshSpline** spline) { FreeAndClear(spline); }
void MeshFreeEdge(MeshEdge** edge) { FreeAndClear(edge); }
void MeshFreePatch(MeshPatch** patch) { FreeAndClear(patch); }

void MeshFreeUndoLists(MeshMesh* mesh) {
  for (MeshUndo* head : {mesh->UndoHead, mesh->RedoHead})
    while (head != nullptr) {
      MeshUndo* next = head->next;
      free(head);
      head = next;
    }
  mesh->UndoHead = mesh->UndoTail = mesh->RedoHead = mesh->RedoTail = nullptr;
  mesh->UndoCount = mesh->RedoCount = 0;
}

void MeshBackupKeys(const MeshKey* first, MeshKey** backup) {
  MeshKey** at = backup;
  MeshKey* prev = nullptr;
  for (const MeshKey* k = first; k != nullptr; k = k->next) {
    if (*at == nullptr) {
      auto* made = static_cast<MeshKey*>(MeshAllocate(sizeof(MeshKey)));
      if (made == nullptr) {
        MeshDiagnostic("Not enough memory for the backup keys");
        return;
      }
      made->prev = prev;
      *at = made;
    }
    MeshKey* b = *at;
    for (int c = 0; c < 3; ++c) b->Point[c] = k->Point[c];
    for (int c = 0; c < 2; ++c) b->InHandle[c] = k->InHandle[c], b->OutHandle[c] = k->OutHandle[c];
    prev = b;
    at = &b->next;
  }
  for (MeshKey* rest = *at; rest != nullptr;) {
    MeshKey* next = rest->next;
    free(rest);
    rest = next;
  }
  *at = nullptr;
}

void MeshBackupVertex(MeshVertex* vertex) {
  vertex->BFpick = vertex->Fpick;
  for (int c = 0; c < 3; ++c) vertex->BackupPoint[c] = vertex->Point[c];
  vertex->BackupUParameter = vertex->UParameter;
  MeshBackupKeys(vertex->KeyList, &vertex->BackupKeyList);
  vertex->Fbackup = 1;
}

void MeshBackupTangent(MeshTangent* tangent) {
  tangent->BFbroken = tangent->BrokenTangentFlag;
  tangent->BFauto = tangent->AutoTangentFlag;
  tangent->BFpick = tangent->Fpick;
  tangent->BackupPoint[0] = tangent->Point[0], tangent->BackupPoint[1] = tangent->Point[1];
  MeshBackupKeys(tangent->KeyList, &tangent->BackupKeyList);
  tangent->Fbackup = 1;
}

void MeshBackupSpline(MeshSpline* spline) {
  spline->BFpick = spline->Fpick;
  spline->Fbackup = 1;
}
