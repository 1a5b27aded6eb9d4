// Keys and interpolation.
#include "warp/mesh/mesh_keys.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "warp/mesh/mesh_editing.h"
#include "warp/mesh/mesh_lock.h"

namespace {

// Keeps ordered, doubly linked key lists for vertices and tangents, and moves meshes along them or
// between two others. Insert, delete and replace share one function pointer type, so a single path
// serves one element or a whole kind. A whole-kind insertion stocks the shared reserve first and
// touches the lists only after that succeeded. List edits recompute the Bezier handles around the
// change, and curve interpolation relies on them being current. Vertices are placed before
// tangents, because a tangent is rebuilt as an offset from its vertex. The reserve has no locking,
// so insertions must not run concurrently.
constexpr double HandleLength = 0.3;    // of the distance to the neighbouring key
constexpr float DroppedFraction = 0.0001f;  // key fractions up to this act as 0

MeshKey* reserve = nullptr;  // keys made ahead of a run of insertions

// Both sources give a zeroed key: the reserved one still carries its reserve link in next and is
// cleared, the other comes zeroed from MeshAllocate. MeshKeyInsert relies on this, as it leaves
// prev unset for a key at the front.
MeshKey* NewKey() {
  if (reserve != nullptr) {
    MeshKey* k = reserve;
    reserve = k->next;
    *k = MeshKey{};
    return k;
  }
  return static_cast<MeshKey*>(MeshAllocate(sizeof(MeshKey)));
}

// The p-th key counted from 0, or null when p is negative or the list shorter.
MeshKey* KeyIn(MeshKey* first, int32_t p) {
  if (p < 0) return nullptr;
  MeshKey* k = first;
  for (; k != nullptr && p > 0; --p) k = k->next;
  return k;
}

// A key's handles depend on its own value and on both neighbours, so a changed key affects up to
// three sets of handles and no more.
void HandlesAround(MeshKey* key) {
  MeshKeyHandles(key);
  if (key->prev != nullptr) MeshKeyHandles(key->prev);
  if (key->next != nullptr) MeshKeyHandles(key->next);
}

// Returns the address of the list head, not the head itself, so that an operation can replace the
// first key. The value points at the element's live coordinates.
MeshKey** KeyListOf(MeshElement* element, float** value) {
  switch (element->type) {
    case MESH_VERTEX: {
      auto* v = static_cast<MeshVertex*>(element);
      *value = v->Point;
      return &v->KeyList;
    }
    case MESH_TANGENT: {
      auto* t = static_cast<MeshTangent*>(element);
      *value = t->Point;
      return &t->KeyList;
    }
    default: return nullptr;
  }
}

int32_t* GlobalCount(MeshMesh* mesh, int32_t kind) {
  if (kind == MESH_VERTEX) return &mesh->NumGlobalVertexKeys;
  if (kind == MESH_TANGENT) return &mesh->NumGlobalTangentKeys;
  return nullptr;
}

// Sets a vertex with MeshRecordZ off, so that its save_z keeps the depth given directly.
class RecordZOff {
 public:
  RecordZOff() : saved_(MeshRecordZ) { MeshRecordZ = 0; }
  ~RecordZOff() { MeshRecordZ = saved_; }
  RecordZOff(const RecordZOff&) = delete;
  RecordZOff& operator=(const RecordZOff&) = delete;

 private:
  int32_t saved_;
};

// Goes through a copy, so that the argument does not point into the vertex being set.
void PlaceAgain(MeshVertex* v) {
  const float p[3] = {v->Point[0], v->Point[1], v->Point[2]};
  MeshSetVertex(v, p);
}

}  // namespace

bool MeshKeyReserve(int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    auto* k = static_cast<MeshKey*>(MeshAllocate(sizeof(MeshKey)));
    if (k == nullptr) {
      // Frees the keys made so far, along with any left from an earlier call, so a failure leaves
      // the reserve empty.
      MeshKeyReleaseReserve();
      return false;
    }
    k->next = reserve;
    reserve = k;
  }
  return true;
}

void MeshKeyReleaseReserve() {
  while (reserve != nullptr) {
    MeshKey* next = reserve->next;
    free(reserve);
    reserve = next;
  }
}

bool MeshKeyInsert(MeshKey** list, const float value[3], int32_t position) {
  MeshKey* key = NewKey();
  if (key == nullptr) {
    MeshDiagnostic("Not enough memory for a key");
    return false;
  }
  for (int k = 0; k < 3; ++k) key->Point[k] = value[k];
  // The first key has no predecessor to link from, so the head pointer itself must change. An
  // empty list takes this path for every position.
  if (position <= 0 || *list == nullptr) {
    key->next = *list;
    if (*list != nullptr) (*list)->prev = key;
    *list = key;
  } else {
    MeshKey* after = *list;  // the position-th key counted from 1, or the last
    // In a list A, B, C, position 2 stops at B and the new key lands between B and C, at index 2.
    // Position 9 stops at C and appends.
    for (int32_t p = 1; p < position && after->next != nullptr; ++p) after = after->next;
    key->prev = after;
    key->next = after->next;
    if (after->next != nullptr) after->next->prev = key;
    after->next = key;
  }
  // Must follow the linking, since the handles are read off the prev and next pointers.
  HandlesAround(key);
  return true;
}

bool MeshKeyDelete(MeshKey** list, const float* /*value*/, int32_t position) {
  MeshKey* key = KeyIn(*list, position);
  if (key == nullptr) return true;
  MeshKey* prev = key->prev;
  MeshKey* next = key->next;
  (prev != nullptr ? prev->next : *list) = next;
  if (next != nullptr) next->prev = prev;
  free(key);
  // The former neighbours now adjoin each other, so their handles are derived afresh from the new
  // links. The deleted key is already out of reach of both.
  if (prev != nullptr) MeshKeyHandles(prev);
  if (next != nullptr) MeshKeyHandles(next);
  return true;
}

bool MeshKeyReplace(MeshKey** list, const float value[3], int32_t position) {
  MeshKey* key = KeyIn(*list, position);
  if (key == nullptr) return true;
  for (int k = 0; k < 3; ++k) key->Point[k] = value[k];
  HandlesAround(key);
  return true;
}

void MeshKeyHandles(MeshKey* key) {
  if (key == nullptr) return;
  const MeshKey* p = key->prev;
  const MeshKey* n = key->next;
  const float* k = key->Point;
  if (p != nullptr && n != nullptr) {
    const float cx = n->Point[0] - p->Point[0], cy = n->Point[1] - p->Point[1];
    const float length = MeshLength(cx, cy);
    float ux = 1, uy = 1;
    if (length != 0) {
      const float inverse = float(1.0 / double(length));
      ux = cx * inverse, uy = cy * inverse;
    }
    const float out = float(HandleLength * double(MeshLength(k[0] - n->Point[0], k[1] - n->Point[1])));
    const float in = float(HandleLength * double(MeshLength(p->Point[0] - k[0], p->Point[1] - k[1])));
    key->OutHandle[0] = k[0] + ux * out, key->OutHandle[1] = k[1] + uy * out;
    key->InHandle[0] = k[0] - ux * in, key->InHandle[1] = k[1] - uy * in;
  } else if (p != nullptr) {
    for (int c = 0; c < 2; ++c)
      key->InHandle[c] = float(double(k[c]) + HandleLength * (double(p->Point[c]) - double(k[c])));
  } else if (n != nullptr) {
    for (int c = 0; c < 2; ++c)
      key->OutHandle[c] = float(double(k[c]) + HandleLength * (double(n->Point[c]) - double(k[c])));
  }
}

MeshKey* MeshKeyAt(MeshKey* first, int32_t position) {
  MeshKey* k = first;
  if (k == nullptr) return nullptr;
  // Stops on the last key rather than running off the list, so its null next tells the
  // interpolation to hold that key's value.
  for (; position > 0 && k->next != nullptr; --position) k = k->next;
  return k;
}

int32_t MeshKeyCount(const MeshKey* first) {
  int32_t n = 0;
  for (; first != nullptr; first = first->next) ++n;
  return n;
}

void MeshKeyApply(MeshElement* element, int32_t position, MeshKeyOperation operation) {
  float* value = nullptr;
  MeshKey** list = KeyListOf(element, &value);
  if (list != nullptr) operation(list, value, position);
}

void MeshInsertKeyBeforeGeneric(MeshElement* element, int32_t position) {
  MeshKeyApply(element, position, MeshKeyInsert);
}

void MeshDeleteKeyGeneric(MeshElement* element, int32_t position) {
  MeshKeyApply(element, position, MeshKeyDelete);
}

void MeshReplaceKeyGeneric(MeshElement* element, int32_t position) {
  MeshKeyApply(element, position, MeshKeyReplace);
}

namespace {

// MeshKeyApplyAll; false when an insertion could not get a key for every element.
bool ApplyAll(MeshMesh* mesh, int32_t kind, int32_t position, MeshKeyOperation operation) {
  if (kind != MESH_VERTEX && kind != MESH_TANGENT) return false;
  const MeshElementList& list = *MeshKindList(mesh, kind);
  // All keys are allocated before the first list changes, one per element. Without this, memory
  // running out midway would leave elements with different numbers of keys.
  if (operation == MeshKeyInsert && !MeshKeyReserve(list.Count)) {
    MeshDiagnostic("Not enough memory for the keys: no key inserted");
    return false;
  }
  // Each insertion here draws on the reserve, so the result of the single operation needs no
  // check.
  for (MeshElement* e = list.Head; e != nullptr; e = e->next) MeshKeyApply(e, position, operation);
  MeshKeyReleaseReserve();
  return true;
}

}  // namespace

void MeshKeyApplyAll(MeshMesh* mesh, int32_t kind, int32_t position, MeshKeyOperation operation) {
  ApplyAll(mesh, kind, position, operation);
}

void MeshInsertKeyBeforeGlobal(MeshMesh* mesh, int32_t kind, int32_t position) {
  // The counter moves only after a successful run. A true result also means the kind is vertex or
  // tangent, so GlobalCount is not null here.
  if (ApplyAll(mesh, kind, position, MeshKeyInsert)) ++*GlobalCount(mesh, kind);
}

void MeshDeleteKeyGlobal(MeshMesh* mesh, int32_t kind, int32_t position) {
  if (ApplyAll(mesh, kind, position, MeshKeyDelete)) --*GlobalCount(mesh, kind);
}

void MeshReplaceKeyGlobal(MeshMesh* mesh, int32_t kind, int32_t position) {
  ApplyAll(mesh, kind, position, MeshKeyReplace);
}

void MeshNumberOfGlobalMeshKeys(const MeshMesh* mesh, int32_t* vertexKeys, int32_t* tangentKeys) {
  *vertexKeys = mesh->NumGlobalVertexKeys;
  *tangentKeys = mesh->NumGlobalTangentKeys;
}

// Both keys must exist. Any mode other than MESH_CURVE is taken as straight. For two keys at x = 0
// and 10 with handles at 3 and 7, t = 0.25 gives about 2.41 on the curve against 2.5 on the
// straight line, so the motion eases out of the key.
void MeshKeyCurvePoint(const MeshKey* k0, const MeshKey* k1, float t, int32_t mode,
                       float out[3]) {
  if (mode == MESH_CURVE) {
    const double u = t, s = 1.0 - u;
    for (int c = 0; c < 2; ++c)
      out[c] = float(s * s * s * k0->Point[c] + 3.0 * u * s * s * k0->OutHandle[c] +
                     3.0 * u * u * s * k1->InHandle[c] + u * u * u * k1->Point[c]);
  } else {
    for (int c = 0; c < 2; ++c) out[c] = k0->Point[c] + t * (k1->Point[c] - k0->Point[c]);
  }
  out[2] = k0->Point[2] + t * (k1->Point[2] - k0->Point[2]);
}

namespace {

void InterpolateVertex(MeshVertex* vertex, const MeshKey* k0, float t, int32_t mode) {
  // A vertex without keys stays where it is.
  if (k0 == nullptr) return;
  float p[3];
  if (k0->next == nullptr) {
    for (int c = 0; c < 3; ++c) p[c] = k0->Point[c];
  } else {
    MeshKeyCurvePoint(k0, k0->next, t, mode, p);
  }
  // The interpolated depth is recorded even when MeshZInterpolation is 0 and the vertex is placed
  // at save_z instead.
  vertex->intrp_z = p[2];
  if (MeshZInterpolation == 0) p[2] = vertex->save_z;
  // Lives until the function returns, so the old MeshRecordZ is back in force right after the
  // vertex is set.
  RecordZOff off;
  MeshSetVertex(vertex, p);
}

// v0 is the tangent's vertex's key at the tangent's key position.
void InterpolateTangent(MeshTangent* tangent, const MeshKey* t0, const MeshKey* v0, float t,
                        int32_t mode) {
  // Automatic tangents are not driven by their keys and are left alone.
  if (tangent->AutoTangentFlag || t0 == nullptr) return;
  if (t0->next == nullptr) {
    MeshSetTangent(tangent, t0->Point);
    return;
  }
  const MeshKey* t1 = t0->next;
  const MeshVertex* v = tangent->Vertex;
  float a[2], b[2], base[3];
  // Without a second vertex key the vertex does not travel, so both offsets are measured from one
  // point: its last key, or its current position when it has no keys.
  if (v0 == nullptr || v0->next == nullptr) {
    const float* at = v0 == nullptr ? v->Point : v0->Point;
    for (int c = 0; c < 2; ++c) a[c] = t0->Point[c] - at[c], b[c] = t1->Point[c] - at[c];
    base[0] = at[0], base[1] = at[1];
  } else {
    const MeshKey* v1 = v0->next;
    // The tangent is blended as an offset from its vertex, not as a free point. With vertex keys
    // (1,0) and (10,0) and tangent keys (4,0) and (10,3), the offsets are (3,0) and (0,3). At t =
    // 0.5 in linear mode the base is (5.5,0), the offset turns 45 degrees at length 3, and the
    // tangent lands near (7.62,2.12).
    for (int c = 0; c < 2; ++c)
      a[c] = t0->Point[c] - v0->Point[c], b[c] = t1->Point[c] - v1->Point[c];
    MeshKeyCurvePoint(v0, v1, t, mode, base);
  }
  float blended[2];
  MeshBlendVectors(a, b, t, blended);
  const float p[2] = {base[0] + blended[0], base[1] + blended[1]};
  MeshSetTangent(tangent, p);
}

}  // namespace

void MeshInterpolateVertexKeys(MeshVertex* vertex, int32_t i, float t, int32_t mode) {
  InterpolateVertex(vertex, MeshKeyAt(vertex->KeyList, i), t, mode);
}

// Turning keeps the length from collapsing midway. For a = (2,0), b = (0,4) and t = 0.5 the result
// points at 45 degrees with length 3, about (2.12,2.12); a plain average (1,2) would have length
// 2.24.
void MeshBlendVectors(const float a[2], const float b[2], float t, float out[2]) {
  const float la = MeshLength(a[0], a[1]), lb = MeshLength(b[0], b[1]);
  const float angle = MeshSignedAngle(a, b);
  float u[2] = {1, 1};
  if (la != 0) {
    const float inverse = float(1.0 / double(la));
    u[0] = a[0] * inverse, u[1] = a[1] * inverse;
  }
  const float theta = float(double(t) * double(angle));
  const float length = la + (lb - la) * t;
  float turned[2];
  MeshTurn(u, std::cos(theta), std::sin(theta), turned);
  out[0] = turned[0] * length, out[1] = turned[1] * length;
}

void MeshInterpolateTangentKeys(MeshTangent* tangent, int32_t i, float t, int32_t mode) {
  if (tangent->AutoTangentFlag || tangent->Vertex == nullptr) return;
  InterpolateTangent(tangent, MeshKeyAt(tangent->KeyList, i), MeshKeyAt(tangent->Vertex->KeyList, i),
                     t, mode);
}

void MeshInterpolateKey(MeshMesh* mesh, float position, int32_t mode) {
  if (mode != MESH_LINEAR && mode != MESH_CURVE) {
    char text[80];
    snprintf(text, sizeof text, "Invalid key interpolation mode %d", mode);
    MeshDiagnostic(text);
    return;
  }
  // Key positions beyond the counter's range all lie past the last key.
  if (!(std::fabs(position) < 2.0e9f)) {
    if (std::isnan(position)) {
      MeshDiagnostic("Invalid key position");
      return;
    }
    position = position < 0 ? -2.0e9f : 2.0e9f;
  }
  // Truncation goes towards zero: 2.35 gives key 2 and a fraction near 0.35, while -0.5 gives key
  // 0 and a fraction of -0.5, which is then dropped to 0.
  const float whole = std::trunc(position);
  const auto i = int32_t(whole);
  float t = position - whole;
  if (t <= DroppedFraction) t = 0;  // negative fractions too
  // The keys at i are looked up in a first pass over each list: the walks down the key lists,
  // one independent of the next, then overlap in memory. The tangents find their vertex's key
  // there again by the vertex's index.
  std::vector<const MeshKey*> vertexKey(size_t(mesh->vertices.Count) + 1);
  for (MeshElement* e = mesh->vertices.Head; e != nullptr; e = e->next)
    if (e->index > 0 && e->index <= mesh->vertices.Count)
      vertexKey[size_t(e->index)] = MeshKeyAt(static_cast<MeshVertex*>(e)->KeyList, i);
  for (MeshElement* e = mesh->vertices.Head; e != nullptr; e = e->next) {
    auto* v = static_cast<MeshVertex*>(e);
    const bool listed = v->index > 0 && v->index <= mesh->vertices.Count;
    // An index outside the table falls back to walking the vertex's own list, which yields the
    // same key at the cost of a second walk.
    InterpolateVertex(v, listed ? vertexKey[size_t(v->index)] : MeshKeyAt(v->KeyList, i), t, mode);
  }
  {
    // Every vertex placed again once all its neighbours have moved.
    RecordZOff off;
    for (MeshElement* e = mesh->vertices.Head; e != nullptr; e = e->next)
      PlaceAgain(static_cast<MeshVertex*>(e));
  }
  std::vector<const MeshKey*> tangentKey;
  tangentKey.reserve(size_t(mesh->tangents.Count));
  for (MeshElement* e = mesh->tangents.Head; e != nullptr; e = e->next)
    tangentKey.push_back(MeshKeyAt(static_cast<MeshTangent*>(e)->KeyList, i));
  size_t n = 0;
  for (MeshElement* e = mesh->tangents.Head; e != nullptr; e = e->next) {
    auto* tangent = static_cast<MeshTangent*>(e);
    // Advances for every tangent, including those skipped below; otherwise the following tangents
    // would get the wrong keys.
    const MeshKey* t0 = n < tangentKey.size() ? tangentKey[n++] : nullptr;
    const MeshVertex* v = tangent->Vertex;
    if (tangent->AutoTangentFlag || v == nullptr) continue;
    // The table covers this mesh only, so a vertex of another mesh must not be looked up by its
    // index.
    const bool listed = v->index > 0 && v->index <= mesh->vertices.Count && v->mesh == mesh;
    const MeshKey* v0 = listed ? vertexKey[size_t(v->index)] : MeshKeyAt(v->KeyList, i);
    InterpolateTangent(tangent, t0, v0, t, mode);
  }
}

void MeshInterpolateVertex(MeshVertex* destination, const MeshVertex* a, const MeshVertex* b,
                           float t) {
  // At fraction 1 the sum a + (b - a) can miss b by a rounding; the end meshes are met exactly.
  float p[3];
  for (int c = 0; c < 3; ++c) p[c] = t == 1 ? b->Point[c] : a->Point[c] + t * (b->Point[c] - a->Point[c]);
  MeshSetVertex(destination, p);
}

void MeshInterpolateTangent(MeshTangent* destination, const MeshTangent* a, const MeshTangent* b,
                            float t) {
  // Done before any placing: it marks the tangent and its opposite as broken and clears their
  // automatic mode.
  MeshSetBreakTangent(destination, 1);
  if (a->Vertex == nullptr || b->Vertex == nullptr) return;
  const float* av = a->Vertex->Point;
  const float* bv = b->Vertex->Point;
  const float va[2] = {a->Point[0] - av[0], a->Point[1] - av[1]};
  const float vb[2] = {b->Point[0] - bv[0], b->Point[1] - bv[1]};
  // The ends take the handles themselves: vertex + (handle - vertex) can miss the handle by a
  // rounding.
  if (t == 0 || t == 1) {
    MeshSetTangent(destination, t == 0 ? a->Point : b->Point);
    return;
  }
  float blended[2];
  MeshBlendVectors(va, vb, t, blended);
  const float p[2] = {av[0] + t * (bv[0] - av[0]) + blended[0],
                      av[1] + t * (bv[1] - av[1]) + blended[1]};
  MeshSetTangent(destination, p);
}

void MeshInterpolateMesh(MeshMesh* destination, MeshMesh* a, MeshMesh* b, float fraction,
                         int32_t /*mode*/) {
  // The walk starts after a and stops on return to it, so a itself is never counted. Passing a as
  // b or as the destination therefore leaves the count below 2, and the call is refused.
  int32_t met = 0;
  for (MeshMesh* m = a->circular; m != nullptr && m != a; m = m->circular)
    met += (m == b ? 1 : 0) + (m == destination ? 1 : 0);
  if (met != 2) {
    MeshDiagnostic("Source, destination and interpolation meshes are not locked. Can not interpolate.");
    return;
  }
  MeshWalkInStep<3>("Mesh interpolation",
                    {a->vertices.Head, b->vertices.Head, destination->vertices.Head},
                    [&](const std::array<MeshElement*, 3>& e) {
                      MeshInterpolateVertex(static_cast<MeshVertex*>(e[2]),
                                            static_cast<MeshVertex*>(e[0]),
                                            static_cast<MeshVertex*>(e[1]), fraction);
                    });
  // Runs after all vertices have moved and before the tangents are set.
  for (MeshElement* e = destination->vertices.Head; e != nullptr; e = e->next)
    PlaceAgain(static_cast<MeshVertex*>(e));
  MeshWalkInStep<3>("Mesh interpolation",
                    {a->tangents.Head, b->tangents.Head, destination->tangents.Head},
                    [&](const std::array<MeshElement*, 3>& e) {
                      MeshInterpolateTangent(static_cast<MeshTangent*>(e[2]),
                                             static_cast<MeshTangent*>(e[0]),
                                             static_cast<MeshTangent*>(e[1]), fraction);
                    });
}
