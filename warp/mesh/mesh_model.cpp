// The mesh records' lists and numbering, the library-wide state, and the small whole-mesh
// operations: create, lock, visit, count, read-outs and the diagnostic channel.
#include "warp/mesh/mesh.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/home.h"
#include "warp/mesh/mesh_settings.h"

// Owns the storage of mesh records: allocation, membership in lists, numbering and release. Each
// kind has a live list numbered from 1 upwards and a deleted chain numbered from -1 downwards, and
// the list functions keep indices and counts in step. Record memory passes through one allocator,
// which can serve from a reserve stocked in advance so that a longer change does not run short
// halfway. Freeing an element does not unlink it, so callers must drop or reset the list
// themselves. The state is global and unlocked.
MeshElementList MeshList;
float MeshPickMatrix[16];
int32_t MeshRecordZ = 1;
int32_t MeshZInterpolation = 1;
int32_t MeshSkipOwnSpline = 0;
MeshDepthCounters MeshDepth;

namespace {

// Counts down requests that reach calloc; 0 means no forced failure is pending.
int32_t allocationsBeforeFailure = 0;

// The reserve of MeshReserveScope: two stacks of blocks chained through their first word.
struct Reserve {
  bool held = false;
  void* small = nullptr;
  void* large = nullptr;
  size_t largeBytes = 0;
};
Reserve reserve;

// The size of the largest of these records, at least 64, so that any one small block can hold
// whichever record is asked for.
constexpr size_t SmallBlock =
    std::max({sizeof(MeshPatch), sizeof(MeshEdge), sizeof(MeshSpline), sizeof(MeshVertex),
              sizeof(MeshTangent), sizeof(MeshKey), sizeof(MeshESpline), sizeof(MeshMesh), 64ul});

// The stack must not be empty. Clearing wipes the chain link in the first word, so the caller gets
// zeroed memory as from calloc. Every block is an allocation of its own and can be freed singly
// later.
void* Pop(void*& stack, size_t bytes) {
  void* block = stack;
  stack = *static_cast<void**>(block);
  memset(block, 0, bytes);
  return block;
}

void FreeStack(void*& stack) {
  while (stack != nullptr) {
    void* next = *static_cast<void**>(stack);
    free(stack);
    stack = next;
  }
}

// Blocks must be large enough to hold a pointer, as the link is stored inside them.
bool Push(void*& stack, size_t bytes) {
  void* block = MeshAllocate(bytes);
  if (block == nullptr) return false;
  *static_cast<void**>(block) = stack;
  stack = block;
  return true;
}

void ReportNotInList(const MeshElement* element) {
  MeshDiagnostic("Not in linked list");
  fprintf(stderr, "Type : %1d Index : %1d\n", element->type, element->index);
}

// Takes the element out of the singly linked chain that starts at head; tail (when given) is
// moved back when the element was the last. The element before it, or null, goes to before.
bool UnlinkFromChain(MeshElement*& head, MeshElement** tail, MeshElement* element) {
  MeshElement* before = nullptr;
  MeshElement* e = head;
  while (e != nullptr && e != element) {
    before = e;
    e = e->next;
  }
  if (e == nullptr) return false;
  (before != nullptr ? before->next : head) = element->next;
  if (tail != nullptr && *tail == element) *tail = before;
  // Cuts the element's link, so a caller that still needs its successor must save it beforehand.
  element->next = nullptr;
  return true;
}

// The kind must be one that MeshKindList knows, and T its record type. When memory is short the
// list is left untouched.
template <class T>
T* AllocElement(MeshMesh* mesh, int32_t kind) {
  auto* e = static_cast<T*>(MeshAllocate(sizeof(T)));
  if (e == nullptr) return nullptr;
  e->type = kind;
  e->mesh = mesh;
  MeshListAppend(*MeshKindList(mesh, kind), e);
  return e;
}

void FreeKeys(MeshKey* key) {
  while (key != nullptr) {
    MeshKey* next = key->next;
    free(key);
    key = next;
  }
}

void FreeList(MeshElement* e) {
  while (e != nullptr) {
    MeshElement* next = e->next;
    MeshFreeElement(e);
    e = next;
  }
}

}  // namespace

void* MeshAllocate(size_t bytes) {
  // A small request can also take a large block once the small stack is empty, as large blocks are
  // never smaller than SmallBlock. Whatever the reserve cannot serve falls through to calloc.
  if (reserve.held) {
    if (bytes <= SmallBlock && reserve.small != nullptr) return Pop(reserve.small, bytes);
    if (bytes <= reserve.largeBytes && reserve.large != nullptr) return Pop(reserve.large, bytes);
  }
  // With a count of 3, two requests succeed, the third returns null, and the count is then 0, so
  // later ones succeed again. Requests met by the reserve are not counted.
  if (allocationsBeforeFailure > 0 && --allocationsBeforeFailure == 0) return nullptr;
  return calloc(1, bytes);
}

MeshReserveScope::MeshReserveScope(int32_t small, int32_t large, size_t largeBytes) {
  // An inner scope adds nothing and shares the outer reserve. Since it does not become the owner,
  // its end leaves the outer reserve in place.
  if (reserve.held) return;
  owner_ = true;
  largeBytes = std::max(largeBytes, SmallBlock);
  for (int32_t i = 0; ok_ && i < small; ++i) ok_ = Push(reserve.small, SmallBlock);
  for (int32_t i = 0; ok_ && i < large; ++i) ok_ = Push(reserve.large, largeBytes);
  reserve.largeBytes = largeBytes;
  // Switched on only once both stacks are full; until then the blocks being pushed come from
  // calloc and not from the reserve itself.
  reserve.held = ok_;
  if (!ok_) FreeStack(reserve.small), FreeStack(reserve.large);
}

MeshReserveScope::~MeshReserveScope() {
  // Leftover blocks are freed here, while those already handed out belong to their users.
  if (!owner_) return;
  reserve.held = false;
  FreeStack(reserve.small);
  FreeStack(reserve.large);
}

void MeshFailAllocation(int32_t n) { allocationsBeforeFailure = n > 0 ? n : 0; }

// Silent unless Debug is set, so callers must signal a failure through their own result.
void MeshDiagnostic(const char* text) {
  if (Debug != 0) fprintf(stderr, "%s\n", text);
}

MeshElementList* MeshKindList(MeshMesh* mesh, int32_t kind) {
  switch (kind) {
    case MESH_PATCH: return &mesh->patches;
    case MESH_EDGE: return &mesh->edges;
    case MESH_SPLINE: return &mesh->splines;
    case MESH_VERTEX: return &mesh->vertices;
    case MESH_TANGENT: return &mesh->tangents;
    default: return nullptr;
  }
}

void MeshListAppend(MeshElementList& list, MeshElement* element) {
  element->next = nullptr;
  // Appending always takes the next free number, which keeps live indices running from 1 to Count
  // in list order.
  element->index = list.Count + 1;
  (list.Tail != nullptr ? list.Tail->next : list.Head) = element;
  list.Tail = element;
  ++list.Count;
}

bool MeshListUnlink(MeshElementList& list, MeshElement* element) {
  // Saved first, because unlinking clears the element's next pointer.
  MeshElement* after = element->next;
  if (!UnlinkFromChain(list.Head, &list.Tail, element)) {
    ReportNotInList(element);
    return false;
  }
  // Closes the gap: removing number 3 of 5 turns 4 and 5 into 3 and 4. The removed element keeps
  // its old index until it is appended or moved elsewhere.
  for (MeshElement* e = after; e != nullptr; e = e->next) --e->index;
  --list.Count;
  return true;
}

bool MeshListMoveToDeleted(MeshElementList& list, MeshElement* element) {
  if (!MeshListUnlink(list, element)) return false;
  element->next = list.DeletedHead;
  list.DeletedHead = element;
  // DeletedCount runs downwards: the first deleted element gets -1, the next -2. As new ones go to
  // the front, the head of the chain has the most negative index.
  element->index = --list.DeletedCount;
  return true;
}

bool MeshListTakeBack(MeshElementList& list, MeshElement* element) {
  // Every deleted element ahead of it is more negative: one step up each.
  MeshElement* e = list.DeletedHead;
  while (e != nullptr && e != element) e = e->next;
  if (e == nullptr) {
    ReportNotInList(element);
    return false;
  }
  // With -3, -2, -1 in the chain, taking back -2 turns -3 into -2, and the count goes from -3 to
  // -2. The element rejoins the live list at its end with a new index, not at its former place.
  for (e = list.DeletedHead; e != element; e = e->next) ++e->index;
  UnlinkFromChain(list.DeletedHead, nullptr, element);
  ++list.DeletedCount;
  MeshListAppend(list, element);
  return true;
}

MeshPatch* MeshAllocPatch(MeshMesh* mesh) {
  const int32_t s = mesh->PatchStepS, t = mesh->PatchStepT;
  float* grid = nullptr;
  if (s > 0 && t > 0) {
    // The grid is allocated before the patch, so a failure here leaves the mesh's list unchanged.
    // It holds three floats per grid point: 11 by 11 steps take 363.
    grid = static_cast<float*>(MeshAllocate(sizeof(float) * 3 * size_t(s) * size_t(t)));
    if (grid == nullptr) return nullptr;
  }
  auto* patch = AllocElement<MeshPatch>(mesh, MESH_PATCH);
  if (patch == nullptr) {
    free(grid);
    return nullptr;
  }
  patch->p_vertices = grid;
  // Records the size actually allocated, since the mesh's steps may change later; without a grid
  // both are 0.
  patch->GridS = grid != nullptr ? s : 0;
  patch->GridT = grid != nullptr ? t : 0;
  patch->Fmodified = 1;
  return patch;
}

MeshEdge* MeshAllocEdge(MeshMesh* mesh) {
  auto* edge = AllocElement<MeshEdge>(mesh, MESH_EDGE);
  if (edge != nullptr) edge->Fnew = 1;
  return edge;
}

MeshSpline* MeshAllocSpline(MeshMesh* mesh) {
  auto* spline = AllocElement<MeshSpline>(mesh, MESH_SPLINE);
  if (spline != nullptr) {
    spline->Fnew = 1;
    spline->Fmodified = 1;
    spline->gmax = 1;
  }
  return spline;
}

MeshVertex* MeshAllocVertex(MeshMesh* mesh) {
  auto* vertex = AllocElement<MeshVertex>(mesh, MESH_VERTEX);
  if (vertex != nullptr) vertex->Fnew = 1;
  return vertex;
}

MeshTangent* MeshAllocTangent(MeshMesh* mesh) {
  return AllocElement<MeshTangent>(mesh, MESH_TANGENT);
}

bool MeshEdgeAppendSpline(MeshEdge* edge, MeshSpline* spline) {
  auto* link = static_cast<MeshESpline*>(MeshAllocate(sizeof(MeshESpline)));
  if (link == nullptr) return false;
  link->spline = spline;
  // Walks the addresses of the links, so an empty list and a longer one are extended by the same
  // assignment.
  MeshESpline** end = &edge->SplineList;
  while (*end != nullptr) end = &(*end)->next;
  *end = link;
  return true;
}

// The element must already be out of its list, or the whole list must be on its way out. An edge
// gives up its links but not the splines they name.
void MeshFreeElement(MeshElement* element) {
  switch (element->type) {
    case MESH_PATCH: free(static_cast<MeshPatch*>(element)->p_vertices); break;
    case MESH_EDGE:
      for (MeshESpline* l = static_cast<MeshEdge*>(element)->SplineList; l != nullptr;) {
        MeshESpline* next = l->next;
        free(l);
        l = next;
      }
      break;
    case MESH_VERTEX: {
      auto* v = static_cast<MeshVertex*>(element);
      FreeKeys(v->KeyList);
      FreeKeys(v->BackupKeyList);
      break;
    }
    case MESH_TANGENT: {
      auto* t = static_cast<MeshTangent*>(element);
      FreeKeys(t->KeyList);
      FreeKeys(t->BackupKeyList);
      break;
    }
    default: break;
  }
  free(element);
}

void MeshFreeElements(MeshMesh* mesh) {
  MeshFreeLiveElements(mesh);
  MeshFreeDeletedElements(mesh);
}

void MeshFreeLiveElements(MeshMesh* mesh) {
  for (int32_t kind : {MESH_VERTEX, MESH_TANGENT, MESH_SPLINE, MESH_EDGE, MESH_PATCH}) {
    MeshElementList& list = *MeshKindList(mesh, kind);
    FreeList(list.Head);
    // FreeList leaves the pointers dangling, so head, tail and count are reset together.
    list.Head = list.Tail = nullptr;
    list.Count = 0;
  }
}

void MeshFreeDeletedElements(MeshMesh* mesh) {
  // A vertex made on a spline names it for the lookup of the vertex at a parameter; the name
  // goes with the spline, so that a spline later allocated at the same address does not find
  // the old vertex as its own.
  for (MeshElement* e = mesh->vertices.Head; e != nullptr; e = e->next) {
    auto* v = static_cast<MeshVertex*>(e);
    // The inner search ends as soon as the name is cleared. It compares addresses, so it must run
    // before the splines are freed below.
    for (MeshElement* s = mesh->splines.DeletedHead; s != nullptr && v->para_spline != nullptr;
         s = s->next)
      if (s == v->para_spline) v->para_spline = nullptr;
  }
  for (int32_t kind : {MESH_VERTEX, MESH_TANGENT, MESH_SPLINE, MESH_EDGE, MESH_PATCH}) {
    MeshElementList& list = *MeshKindList(mesh, kind);
    FreeList(list.DeletedHead);
    list.DeletedHead = nullptr;
    list.DeletedCount = 0;
  }
}

MeshMesh* MeshCreateMesh() {
  auto* mesh = static_cast<MeshMesh*>(MeshAllocate(sizeof(MeshMesh)));
  if (mesh == nullptr) return nullptr;
  mesh->type = MESH_MESH;
  // Joins the global list, which assigns the mesh its index, before the defaults are set.
  MeshListAppend(MeshList, mesh);
  MeshSetDefaults(mesh);
  return mesh;
}

void MeshSetDefaults(MeshMesh* mesh) {
  MeshSetPointDimension(mesh, 0.5f, 0.5f);
  MeshSetColor(mesh, MESH_PATCH, 0xff00bb33, 0xff0000ff);
  MeshSetColor(mesh, MESH_SPLINE, 0xff555555, 0xff0000ff);
  MeshSetColor(mesh, MESH_VERTEX, 0xff7777ff, 0xff0000ff);
  MeshSetColor(mesh, MESH_TANGENT, 0xffff4000, 0xff0000ff);
  MeshSetSpecialColor(mesh, MESH_SPLINE, 0xff44bbbb);
  MeshSetSplineDrawing(mesh, 10);
  MeshSetPatchDecimation(mesh, 11, 11);
}

int32_t MeshLockMesh(MeshMesh* a, MeshMesh* b) {
  if (a->Fused || b->Fused) return -1;
  // A mesh in two rings, or in a ring with itself, would make the ring walks endless or lose
  // meshes from their rings.
  if (a == b || b->circular != nullptr) {
    MeshDiagnostic("The mesh to lock is already locked");
    return -1;
  }
  // Two unlocked meshes form a ring of two. Otherwise b goes in right after a: locking C to A in
  // the ring A, B gives A, C, B and back to A. Only b has to be unlocked.
  if (a->circular == nullptr) {
    a->circular = b;
    b->circular = a;
  } else {
    b->circular = a->circular;
    a->circular = b;
  }
  return 0;
}

void MeshLoop(MeshMesh* mesh, int32_t kind, void (*function)(MeshElement*)) {
  MeshElementList* list = MeshKindList(mesh, kind);
  if (list == nullptr) return;
  // The successor is read after the call, so the function must not free the element or take it out
  // of the list.
  for (MeshElement* e = list->Head; e != nullptr; e = e->next) function(e);
}

// Counts live elements only. An edge is not among the accepted kinds and gets the report and 0.
int32_t MeshNumberOfEntries(MeshMesh* mesh, int32_t kind) {
  switch (kind) {
    case MESH_PATCH: return mesh->patches.Count;
    case MESH_SPLINE: return mesh->splines.Count;
    case MESH_VERTEX: return mesh->vertices.Count;
    case MESH_TANGENT: return mesh->tangents.Count;
    default: MeshDiagnostic("Internal Error : Invalid Mesh Element type"); return 0;
  }
}

// This and the read-outs below write every output without a test, so none of the output pointers
// may be null.
void MeshGetPatchVertices(const MeshPatch* patch, MeshVertex** v0, MeshVertex** v1, MeshVertex** v2,
                          MeshVertex** v3) {
  *v0 = patch->vertex[0];
  *v1 = patch->vertex[1];
  *v2 = patch->vertex[2];
  *v3 = patch->vertex[3];
}

void MeshGetSplineVertices(const MeshSpline* spline, MeshVertex** bgn, MeshVertex** end) {
  *bgn = spline->BgnVertex;
  *end = spline->EndVertex;
}

void MeshGetSplineTangents(const MeshSpline* spline, MeshTangent** bgn, MeshTangent** end) {
  *bgn = spline->BgnTangent;
  *end = spline->EndTangent;
}

void MeshGetVertexTangents(const MeshVertex* vertex, MeshTangent** left, MeshTangent** right,
                           MeshTangent** down, MeshTangent** up) {
  *left = vertex->LeftTangent;
  *right = vertex->RightTangent;
  *down = vertex->DownTangent;
  *up = vertex->UpTangent;
}

void MeshGetVertex(const MeshVertex* vertex, float* x, float* y, float* z) {
  *x = vertex->Point[0];
  *y = vertex->Point[1];
  *z = vertex->Point[2];
}

void MeshGetBackupVertex(const MeshVertex* vertex, float* x, float* y, float* z) {
  *x = vertex->BackupPoint[0];
  *y = vertex->BackupPoint[1];
  *z = vertex->BackupPoint[2];
}

// A tangent is read out in x and y only, unlike a vertex, which also has a depth.
void MeshGetTangent(const MeshTangent* tangent, float* x, float* y) {
  *x = tangent->Point[0];
  *y = tangent->Point[1];
}

void MeshGetBackupTangent(const MeshTangent* tangent, float* x, float* y) {
  *x = tangent->BackupPoint[0];
  *y = tangent->BackupPoint[1];
}
