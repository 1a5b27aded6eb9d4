// Mesh backup and restore.
#include "warp/mesh/mesh_backup.h"

#include <cstdlib>
#include <utility>

#include "warp/mesh/mesh_delete.h"
#include "warp/mesh/mesh_topology.h"
#include "warp/mesh/mesh_undo.h"

namespace {

// The keys of the list beyond the length of its backup list.
int32_t Shortfall(const MeshKey* keys, const MeshKey* backup) {
  int32_t n = 0;
  for (; keys != nullptr; keys = keys->next) {
    if (backup != nullptr)
      backup = backup->next;
    else
      ++n;
  }
  return n;
}

// Takes n nodes of the pool onto the end of the backup list, so that copying onto it needs no
// memory.
void Extend(MeshKey** backup, int32_t n, MeshKey*& pool) {
  MeshKey* prev = nullptr;
  MeshKey** at = backup;
  while (*at != nullptr) prev = *at, at = &(*at)->next;
  for (; n > 0 && pool != nullptr; --n) {
    MeshKey* k = pool;
    pool = k->next;
    k->next = nullptr;
    k->prev = prev;
    *at = k;
    prev = k;
    at = &k->next;
  }
}

template <class T, class F>
void EachLive(const MeshElementList& list, F&& f) {
  for (MeshElement* e = list.Head; e != nullptr; e = e->next) f(static_cast<T*>(e));
}

// Every backed-up element, live or retired since the backup: a retired one that a topology
// reversal takes back returns with its remembered values too.
template <class T, class F>
void EachBackedUp(const MeshElementList& list, F&& f) {
  for (MeshElement* head : {list.Head, list.DeletedHead})
    for (MeshElement* e = head; e != nullptr; e = e->next)
      if (static_cast<T*>(e)->Fbackup) f(static_cast<T*>(e));
}

// Exchanges two one-bit fields.
#define MESH_SWAP_BITS(record, a, b) \
  do {                               \
    const unsigned bit = (record)->a; \
    (record)->a = (record)->b;       \
    (record)->b = bit;               \
  } while (0)

}  // namespace

int32_t MeshBackupMesh(MeshMesh* mesh) {
  // The key nodes the copies lack are taken first, so that a shortage changes nothing.
  int32_t needed = 0;
  EachLive<MeshVertex>(mesh->vertices, [&](MeshVertex* v) { needed += Shortfall(v->KeyList, v->BackupKeyList); });
  EachLive<MeshTangent>(mesh->tangents, [&](MeshTangent* t) { needed += Shortfall(t->KeyList, t->BackupKeyList); });
  MeshKey* pool = nullptr;
  for (int32_t k = 0; k < needed; ++k) {
    auto* key = static_cast<MeshKey*>(MeshAllocate(sizeof(MeshKey)));
    if (key == nullptr) {
      while (pool != nullptr) {
        MeshKey* next = pool->next;
        free(pool);
        pool = next;
      }
      MeshDiagnostic("Not enough memory for the backup keys");
      return -1;
    }
    key->next = pool;
    pool = key;
  }
  mesh->BackupNumGlobalTangentKeys = mesh->NumGlobalTangentKeys;
  mesh->BackupNumGlobalVertexKeys = mesh->NumGlobalVertexKeys;
  EachLive<MeshVertex>(mesh->vertices, [&](MeshVertex* v) {
    if (pool != nullptr) Extend(&v->BackupKeyList, Shortfall(v->KeyList, v->BackupKeyList), pool);
    MeshBackupVertex(v);
  });
  EachLive<MeshTangent>(mesh->tangents, [&](MeshTangent* t) {
    if (pool != nullptr) Extend(&t->BackupKeyList, Shortfall(t->KeyList, t->BackupKeyList), pool);
    MeshBackupTangent(t);
  });
  EachLive<MeshSpline>(mesh->splines, [](MeshSpline* s) { MeshBackupSpline(s); });
  MeshMesh* m = mesh;
  do {
    MeshFreeUndoLists(m);
    MeshFreeDeletedElements(m);
    m = m->circular;
  } while (m != nullptr && m != mesh);
  return 0;
}

void MeshRestoreMesh(MeshMesh* mesh) {
  std::swap(mesh->NumGlobalTangentKeys, mesh->BackupNumGlobalTangentKeys);
  std::swap(mesh->NumGlobalVertexKeys, mesh->BackupNumGlobalVertexKeys);
  EachBackedUp<MeshVertex>(mesh->vertices, [](MeshVertex* v) {
    for (int c = 0; c < 3; ++c) std::swap(v->Point[c], v->BackupPoint[c]);
    MESH_SWAP_BITS(v, Fpick, BFpick);
    std::swap(v->KeyList, v->BackupKeyList);
    std::swap(v->UParameter, v->BackupUParameter);
  });
  EachBackedUp<MeshTangent>(mesh->tangents, [](MeshTangent* t) {
    for (int c = 0; c < 2; ++c) std::swap(t->Point[c], t->BackupPoint[c]);
    MESH_SWAP_BITS(t, BrokenTangentFlag, BFbroken);
    MESH_SWAP_BITS(t, AutoTangentFlag, BFauto);
    MESH_SWAP_BITS(t, Fpick, BFpick);
    std::swap(t->KeyList, t->BackupKeyList);
  });
  EachBackedUp<MeshSpline>(mesh->splines, [](MeshSpline* s) { MESH_SWAP_BITS(s, Fpick, BFpick); });
#undef MESH_SWAP_BITS
  MeshTouchAll(mesh);
  while (MeshUndoOne(mesh) != 0) {
  }
  std::swap(mesh->UndoHead, mesh->RedoHead);
  std::swap(mesh->UndoTail, mesh->RedoTail);
  std::swap(mesh->UndoCount, mesh->RedoCount);
}
