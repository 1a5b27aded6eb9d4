// Topology building: patches, edges, splines, vertices and tangents, their binding and set-up,
// automatic handles, staleness marking and the finders.
#include "warp/mesh/mesh_topology.h"

#include <cstdio>

#include "warp/mesh/mesh_curve.h"
#include "warp/mesh/mesh_editing.h"
#include "warp/mesh/mesh_keys.h"
#include "warp/mesh/mesh_lock.h"
#include "warp/mesh/mesh_quad.h"
#include "warp/mesh/mesh_subdivide.h"
#include "warp/mesh/mesh_undo.h"

namespace {

constexpr double HandleLength = 0.3;  // of the chord, for automatic handles
// Parameters this close on one spline count as the same vertex: with a vertex at 0.5, a request
// for 0.50005 finds that vertex instead of making a second one.
constexpr float SameParameter = 0.0001f;
// Corner indices count up and down from here by one per tile: the first patch spans 10000 to
// 10001, and a tile on its left takes 9999 for its outer corners.
constexpr int32_t FirstGridIndex = 10000;

// Reports a bad tag but stops nothing; the callers each go on with a fallback value. The tags must
// stay consecutive from VL to HU, because they also index the tables below.
bool ValidTag(int32_t tag) {
  if (tag >= VL && tag <= HU) return true;
  MeshDiagnostic("Internal error: Invalid edge tag");
  return false;
}

MeshTangent*& TangentSlot(MeshVertex* v, int32_t slot) {
  return MeshVertexTangentSlot(v, uint32_t(slot));
}

void OutOfMemory() { MeshDiagnostic("Not enough memory for the mesh"); }

// A patch that comes from no split owns the whole parameter plane. Its children are later given
// parts of this same square by MeshSplitPatch, so corner order here must match vertex[0] to
// vertex[3], counter-clockwise from the bottom left.
void SetUnitSquare(MeshPatch* patch) {
  static constexpr float Corners[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  MeshSetPatchParameters(patch, Corners[0], Corners[1], Corners[2], Corners[3]);
}

// Fills a new element's list with n keys of one value, so that it matches the mesh's global key
// count. The reserve comes before the first insert, so a shortage shows while the list is still
// untouched.
void GiveKeys(MeshKey** list, int32_t n, const float value[3]) {
  if (!MeshKeyReserve(n)) {
    MeshDiagnostic("Not enough memory for the keys of a new element");
    return;
  }
  for (int32_t k = 0; k < n; ++k) MeshKeyInsert(list, value, k);
  MeshKeyReleaseReserve();
}

// A changed spline also makes the patches on both its sides stale. Null is accepted because a
// vertex at the rim of the mesh has empty spline slots.
void Touch(MeshSpline* s) {
  if (s == nullptr) return;
  s->Fmodified = 1;
  MeshTouchSegment(&s->LeftSideSegment);
  MeshTouchSegment(&s->RightSideSegment);
}

}  // namespace

// Tells which side segment of a spline faces the patch that has the spline on side `tag`. Splines
// run upwards or to the right, so a patch lies to the right of its VL side and below its HU side,
// both RD; for VR and HD it is LU.
int32_t MeshSegmentOfTag(int32_t tag) {
  if (!ValidTag(tag)) return LU;
  return tag == VL || tag == HU ? RD : LU;
}

int32_t MeshTagIsHorizontal(int32_t tag) {
  if (!ValidTag(tag)) return 1;
  return tag == HD || tag == HU ? 1 : 0;
}

int32_t MeshOppositeTag(int32_t tag) {
  if (!ValidTag(tag)) return HD;
  static constexpr int32_t Opposite[4] = {VR, VL, HU, HD};
  return Opposite[tag];
}

int32_t MeshCheckTag(int32_t tag) { return ValidTag(tag) ? tag : HU; }

MeshSideSegment& MeshSplineSegment(MeshSpline* spline, int32_t segment) {
  return segment == LU ? spline->LeftSideSegment : spline->RightSideSegment;
}

// Makes the first patch of a mesh; further ones come from MeshTilePatch. The outermost call
// records the undo step and repeats itself on the other meshes of the lock ring. Those inner calls
// see a greater depth, so they neither record nor mirror again.
MeshPatch* MeshNewPatch(MeshMesh* mesh, const float p1[3], const float p2[3], const float p3[3],
                        const float p4[3]) {
  MeshDepthScope depth(MeshDepth.NewPatch);
  if (mesh->patches.Count > 0) {
    MeshDiagnostic("Sorry, for now you can not create a new patch in the same mesh");
    return nullptr;
  }
  // What the patch needs on every mesh of the ring is taken first, so that it is made whole on
  // each or not at all.
  const MeshSubdivisionNeed need = MeshPatchMakeNeed(mesh);
  const MeshReserveScope reserve(need.small, need.large, need.largeBytes);
  if (!reserve.Ok()) {
    OutOfMemory();
    return nullptr;
  }
  mesh->Fused = 1;
  MeshVertex* w[4] = {MeshFindOrMakeGridVertex(mesh, FirstGridIndex, FirstGridIndex),
                      MeshFindOrMakeGridVertex(mesh, FirstGridIndex + 1, FirstGridIndex),
                      MeshFindOrMakeGridVertex(mesh, FirstGridIndex + 1, FirstGridIndex + 1),
                      MeshFindOrMakeGridVertex(mesh, FirstGridIndex, FirstGridIndex + 1)};
  if (w[0] == nullptr || w[1] == nullptr || w[2] == nullptr || w[3] == nullptr) {
    OutOfMemory();
    return nullptr;
  }
  const float* p[4] = {p1, p2, p3, p4};
  // A vertex that was found rather than made keeps its position, since MeshPlaceVertex acts on new
  // vertices alone.
  for (int k = 0; k < 4; ++k) MeshPlaceVertex(w[k], p[k]);
  MeshPatch* patch = MeshMakePatch(mesh, w[0], w[1], w[2], w[3]);
  if (patch == nullptr) return nullptr;
  SetUnitSquare(patch);
  if (depth.Outermost()) {
    MeshSetUndoPending(patch);
    MeshRecordUndo(mesh, MESH_PATCH, MeshUndoCreatePatch);
    MeshForOtherLockedMeshes(mesh, [&](MeshMesh* m) { MeshNewPatch(m, p1, p2, p3, p4); });
  }
  return patch;
}

// Corners are given counter-clockwise from the bottom left. Edges that already join the same two
// vertices in the same direction are taken over, which is how neighbouring patches come to share a
// side.
MeshPatch* MeshMakePatch(MeshMesh* mesh, MeshVertex* w0, MeshVertex* w1, MeshVertex* w2,
                         MeshVertex* w3) {
  MeshPatch* patch = MeshAllocPatch(mesh);
  if (patch == nullptr) {
    OutOfMemory();
    return nullptr;
  }
  struct Side {
    int32_t tag;
    MeshVertex *from, *to;
  };
  // Vertical sides run upwards and horizontal ones to the right, whichever patch they bound. HU
  // therefore goes from w3 to w2: a tile above asks for its HD side in that same direction and
  // finds this edge. Reversing one pair would give the neighbours separate edges.
  const Side sides[4] = {{VL, w0, w3}, {VR, w1, w2}, {HD, w0, w1}, {HU, w3, w2}};
  for (const Side& s : sides) {
    MeshEdge* edge = MeshFindOrMakeEdge(mesh, s.from, s.to);
    if (edge == nullptr) {
      OutOfMemory();
      return nullptr;
    }
    MeshAttachEdge(edge, patch, s.tag, s.from, s.to);
    if (edge->Fnew) return nullptr;  // no spline could be bound to it
    patch->edge[s.tag] = edge;
  }
  patch->vertex[0] = w0, patch->vertex[1] = w1, patch->vertex[2] = w2, patch->vertex[3] = w3;
  return patch;
}

void MeshAttachEdge(MeshEdge* edge, MeshPatch* patch, int32_t tag, MeshVertex* bgn,
                    MeshVertex* end) {
  const int32_t s = MeshSegmentOfTag(tag);
  tag = MeshCheckTag(tag);
  // A new edge starts with a single spline over its whole length. An edge that is already set up,
  // as between two tiles, skips this block and just has the patch entered on its facing side.
  if (edge->Fnew) {
    MeshMesh* mesh = edge->mesh;
    edge->BgnVertex = bgn, edge->EndVertex = end;
    MeshSpline* spline = MeshFindOrMakeSpline(mesh, bgn, end);
    MeshESpline* link = spline != nullptr ? MeshMakeEdgeLink() : nullptr;
    if (link == nullptr) {
      OutOfMemory();
      return;
    }
    MeshSetUpSpline(spline, bgn, end, MeshTagIsHorizontal(tag), mesh);
    link->spline = spline;
    edge->SplineList = link;
    spline->gmin = 0, spline->gmax = 1;
    // Both segments name the same edge over the range 0 to 1, but with opposite tags: what is the
    // right side of one patch is the left side of its neighbour. `1 - s` relies on LU and RD being
    // 0 and 1.
    MeshSideSegment& own = MeshSplineSegment(spline, s);
    MeshSideSegment& other = MeshSplineSegment(spline, 1 - s);
    own = MeshSideSegment{nullptr, edge, 0, 1, unsigned(tag)};
    other = MeshSideSegment{nullptr, edge, 0, 1, unsigned(MeshOppositeTag(tag))};
    // Cleared last, so an edge that failed above still has Fnew set. MeshMakePatch reads that as
    // the failure, as this function returns nothing.
    edge->Fnew = 0;
  }
  // The far side's Patch stays as it is. On a new edge it is null until a neighbour attaches, and
  // MeshDragPatch takes that null to mean there is room for a tile.
  for (MeshESpline* l = edge->SplineList; l != nullptr; l = l->next)
    MeshSplineSegment(l->spline, s).Patch = patch;
}

// The caller tells a new edge from a found one by Fnew, and must set up a new one with
// MeshAttachEdge or MeshSubstituteEdge. Null means that no memory was left.
MeshEdge* MeshFindOrMakeEdge(MeshMesh* mesh, MeshVertex* bgn, MeshVertex* end) {
  MeshEdge* edge = MeshFindEdge(mesh, bgn, end);
  return edge != nullptr ? edge : MeshAllocEdge(mesh);
}

MeshESpline* MeshMakeEdgeLink() {
  // The callers leave `next` of a last link unset, so the walks that stop at null depend on the
  // block arriving zeroed.
  return static_cast<MeshESpline*>(MeshAllocate(sizeof(MeshESpline)));
}

MeshSpline* MeshFindOrMakeSpline(MeshMesh* mesh, MeshVertex* bgn, MeshVertex* end) {
  // Only a live spline is used again. A retired one stays as it was retired, with its tangents
  // and sides, for topology undo to take back; set up again here it would no longer be the
  // spline the undo records name.
  for (MeshElement* e = mesh->splines.Head; e != nullptr; e = e->next) {
    auto* s = static_cast<MeshSpline*>(e);
    if (s->BgnVertex == bgn && s->EndVertex == end) return s;
  }
  return MeshAllocSpline(mesh);
}

// The grid index is a corner's identity: neighbouring tiles work out the same index for a shared
// corner and so get the same vertex. A new vertex has no position until MeshPlaceVertex runs.
MeshVertex* MeshFindOrMakeGridVertex(MeshMesh* mesh, int32_t i, int32_t j) {
  MeshVertex* v = MeshFindGridVertex(mesh, i, j);
  if (v != nullptr) return v;
  v = MeshAllocVertex(mesh);
  if (v != nullptr) v->GridIndex[0] = i, v->GridIndex[1] = j;
  return v;
}

MeshVertex* MeshFindSplineVertex(MeshMesh* mesh, const MeshSpline* spline, float u) {
  if (spline != nullptr)
    for (MeshElement* e = mesh->vertices.Head; e != nullptr; e = e->next) {
      auto* v = static_cast<MeshVertex*>(e);
      const float d = v->UParameter - u;
      if (v->ParametricFlag && v->para_spline == spline && d <= SameParameter &&
          d >= -SameParameter)
        return v;
    }
  return nullptr;
}

// A new vertex knows its spline and parameter but not its place; MeshPlaceVertex then evaluates
// the spline. MeshSplitSplineAt uses this before it retires the spline being split.
MeshVertex* MeshFindOrMakeSplineVertex(MeshMesh* mesh, MeshSpline* spline, float u) {
  if (MeshVertex* found = MeshFindSplineVertex(mesh, spline, u)) return found;
  MeshVertex* v = MeshAllocVertex(mesh);
  if (v == nullptr) return nullptr;
  v->para_spline = spline;
  v->UParameter = u;
  v->ParametricFlag = 1;
  return v;
}

MeshTangent* MeshMakeTangent(MeshMesh* mesh) { return MeshAllocTangent(mesh); }

void MeshSetUpSpline(MeshSpline* spline, MeshVertex* bgn, MeshVertex* end, int32_t horizontal,
                     MeshMesh* mesh) {
  // A spline already set up keeps its ends, handles and keys, so callers can pass whatever
  // MeshFindOrMakeSpline returned.
  if (!spline->Fnew) return;
  spline->BgnVertex = bgn, spline->EndVertex = end;
  spline->stag = horizontal != 0 ? 1u : 0u;
  // A horizontal spline leaves its begin vertex to the right and enters its end vertex from the
  // left; a vertical one leaves upwards and enters from below.
  const int32_t dB = horizontal != 0 ? PR : PU, dE = horizontal != 0 ? PL : PD;
  // In a split these assignments hand the outer vertices' slots from the whole spline to its
  // halves. They come before the handles are set up because MeshTouchTangent finds the new spline
  // through them.
  bgn->spline[dB] = spline;
  end->spline[dE] = spline;
  MeshTangent* tb = MeshMakeTangent(mesh);
  // Both handles are made before either is bound, so a shortage leaves the spline with neither and
  // with Fnew still set. MeshSplitSplineAt tests BgnTangent for this.
  MeshTangent* te = tb != nullptr ? MeshMakeTangent(mesh) : nullptr;
  if (te == nullptr) {
    OutOfMemory();
    return;
  }
  // The slot on the other side of the same vertex holds the handle in line with this one. For a
  // horizontal spline, the begin handle points right and its partner is the begin vertex's left
  // tangent, or null if nothing arrives there.
  MeshSetUpTangent(tb, bgn, end, 0, dB, TangentSlot(bgn, dE));
  TangentSlot(bgn, dB) = tb;
  spline->BgnTangent = tb;
  MeshSetUpTangent(te, bgn, end, 1, dE, TangentSlot(end, dB));
  TangentSlot(end, dE) = te;
  spline->EndTangent = te;
  // The handles' keys start at a third of the keyed chord. Every element keeps one key per
  // global key of its kind; the two counts should agree, and where they do not the new
  // tangents get the vertices' count so that the four lists walk together.
  if (mesh->NumGlobalVertexKeys != mesh->NumGlobalTangentKeys) {
    MeshDiagnostic("Global vertex and tangent key counts differ: the new tangents take the vertex count");
    const int32_t n = MeshKeyCount(bgn->KeyList);
    MeshKeysToCount(&tb->KeyList, n, tb->Point);
    MeshKeysToCount(&te->KeyList, n, te->Point);
  }
  MeshKey *kb = bgn->KeyList, *ktb = tb->KeyList, *kte = te->KeyList, *ke = end->KeyList;
  // Gives the handles a place for each keyed shape instead of the single value they were filled
  // with. With vertex keys at x = 0 and x = 100 the handle keys go to 30 and 70. Only x and y are
  // written. In a split, SplitKeyShapes afterwards replaces these with points of the divided
  // curve.
  for (; kb != nullptr && ktb != nullptr && kte != nullptr && ke != nullptr;
       kb = kb->next, ktb = ktb->next, kte = kte->next, ke = ke->next) {
    for (int c = 0; c < 2; ++c) {
      const double b = kb->Point[c], e = ke->Point[c];
      ktb->Point[c] = float(b + HandleLength * (e - b));
      kte->Point[c] = float(e + HandleLength * (b - e));
    }
    for (MeshKey* k : {kb, ktb, kte, ke}) MeshKeyHandles(k);
  }
  spline->Fnew = 0;
}

// Works at the tail, so earlier keys keep their positions: from 2 keys to 4 it inserts at 2 and 3,
// from 5 to 4 it deletes at 4. A failed insert ends it with the list still short.
void MeshKeysToCount(MeshKey** list, int32_t n, const float value[3]) {
  int32_t have = MeshKeyCount(*list);
  for (; have < n; ++have)
    if (!MeshKeyInsert(list, value, have)) return;
  for (; have > n; --have) MeshKeyDelete(list, value, have - 1);
}

// Binds the handle to its own vertex and the far one, pairs it with the handle across the vertex,
// then places it. The pairing must come first because MeshAutoTangent reads `opposite`, and the
// keys last because they copy the finished Point.
void MeshSetUpTangent(MeshTangent* tangent, MeshVertex* bgn, MeshVertex* end, int32_t atEnd,
                      int32_t direction, MeshTangent* opposite) {
  tangent->Vertex = atEnd ? end : bgn;
  tangent->opp_vtx = atEnd ? bgn : end;
  tangent->dtag = unsigned(direction) & 3u;
  tangent->BrokenTangentFlag = 0;
  tangent->AutoTangentFlag = 1;
  tangent->opposite = opposite;
  if (opposite != nullptr) {
    tangent->BrokenTangentFlag = opposite->BrokenTangentFlag;
    tangent->AutoTangentFlag = opposite->AutoTangentFlag;
    // A partner placed by hand must not be moved by a new neighbour. Breaking the pair makes
    // MeshAutoTangent place the new handle along its own chord and leave the partner alone.
    if (!opposite->AutoTangentFlag) tangent->BrokenTangentFlag = opposite->BrokenTangentFlag = 1;
    opposite->opposite = tangent;
  }
  MeshAutoTangent(tangent);
  tangent->Point[2] = 0;
  MeshTouchTangent(tangent);
  GiveKeys(&tangent->KeyList, tangent->mesh->NumGlobalTangentKeys, tangent->Point);
}

// Places a vertex once; later calls do nothing, so corners shared with an existing patch stay put.
// For a vertex on a spline point[0] is the parameter, not x, while point[2] goes to intrp_z in
// both cases.
void MeshPlaceVertex(MeshVertex* vertex, const float point[3]) {
  if (!vertex->Fnew) return;
  if (vertex->ParametricFlag)
    MeshSplineEvaluate(point[0], vertex->para_spline, vertex->Point);
  else
    for (int c = 0; c < 3; ++c) vertex->Point[c] = point[c];
  vertex->intrp_z = point[2];
  GiveKeys(&vertex->KeyList, vertex->mesh->NumGlobalVertexKeys, vertex->Point);
  vertex->Fnew = 0;
}

// Places a handle at 0.3 of the chord to the far vertex. In an unbroken automatic pair both
// handles are placed, on one line through the vertex, so the curve passes through it smoothly. The
// partner is written here too; marking its spline stale is left to MeshTouchTangent.
void MeshAutoTangent(MeshTangent* tangent) {
  if (tangent->Vertex == nullptr || tangent->opp_vtx == nullptr) return;
  const float* v = tangent->Vertex->Point;
  const float* f = tangent->opp_vtx->Point;
  MeshTangent* o = tangent->opposite;
  if (o == nullptr || tangent->BrokenTangentFlag || !tangent->AutoTangentFlag ||
      o->opp_vtx == nullptr) {
    for (int c = 0; c < 2; ++c)
      tangent->Point[c] = float(double(v[c]) + HandleLength * (double(f[c]) - double(v[c])));
    return;
  }
  // The shared direction runs from the partner's far vertex g to this one's far vertex f, and each
  // handle keeps 0.3 of its own chord. With g (0, 0), v (4, 3) and f (8, 0) the direction is (1,
  // 0) and both chords are 5 long, so the handles land at (5.5, 3) and (2.5, 3).
  const float* g = o->opp_vtx->Point;
  const float dx = f[0] - g[0], dy = f[1] - g[1];
  const float length = MeshLength(dx, dy);
  float ux = 1, uy = 1;
  // When both far vertices coincide there is no direction to normalise; the division is skipped
  // and ux and uy stay 1.
  if (length != 0) {
    const float inverse = float(1.0 / double(length));
    ux = dx * inverse, uy = dy * inverse;
  }
  const float near = float(HandleLength * double(MeshLength(v[0] - f[0], v[1] - f[1])));
  const float far = float(HandleLength * double(MeshLength(g[0] - v[0], g[1] - v[1])));
  tangent->Point[0] = v[0] + ux * near, tangent->Point[1] = v[1] + uy * near;
  o->Point[0] = v[0] - ux * far, o->Point[1] = v[1] - uy * far;
}

namespace {

// The grid index of the new patch's corners for a tile against side tag: the corner of the
// given patch it starts from and the step in i and j.
struct TileCorner {
  int8_t from, di, dj;
};
// Rows follow the tag order and columns the new tile's corners 0 to 3. Left of the first patch
// this gives (9999, 10000), (10000, 10000), (10000, 10001) and (9999, 10001); the middle two are
// the shared corners.
constexpr TileCorner TileTable[4][4] = {
    {{0, -1, 0}, {0, 0, 0}, {3, 0, 0}, {3, -1, 0}},  // left
    {{1, 0, 0}, {1, 1, 0}, {2, 1, 0}, {2, 0, 0}},    // right
    {{0, 0, -1}, {1, 0, -1}, {1, 0, 0}, {0, 0, 0}},  // bottom
    {{3, 0, 0}, {2, 0, 0}, {2, 0, 1}, {3, 0, 1}},    // top
};

// For a tile against side tag, the new patch's two outer corners and the given patch's shared
// corners s, s' and the corners f, f' across from them.
struct TileSides {
  int8_t outer, outerPrime, s, sPrime, f, fPrime;
};
// Row VL reads: the new tile's corners 0 and 3 are the outer ones, extended from the given patch's
// shared corners 0 and 3, with 1 and 2 across from them.
constexpr TileSides TileSideTable[4] = {
    {0, 3, 0, 3, 1, 2},
    {1, 2, 1, 2, 0, 3},
    {0, 1, 0, 1, 3, 2},
    {3, 2, 3, 2, 0, 1},
};

// The positions of the unpositioned corners of a new tile.
void TilePositions(MeshPatch* patch, int32_t tag, MeshVertex* const w[4], float pos[4][3]) {
  // The two shared corners belong to the given patch, so at most the two outer ones need a
  // position. With none missing, the copied positions are passed on and MeshPlaceVertex ignores
  // them.
  int unplaced = 0, k0 = 0;
  for (int k = 0; k < 4; ++k) {
    for (int c = 0; c < 3; ++c) pos[k][c] = w[k]->Point[c];
    if (w[k]->Fnew) ++unplaced, k0 = k;
  }
  // The tile fits into a corner between existing patches, so the missing point completes a
  // parallelogram. With neighbours at (0, 10) and (10, 0) and the corner across at (0, 0), it goes
  // to (10, 10).
  if (unplaced == 1) {
    const float* next = w[(k0 + 1) % 4]->Point;
    const float* across = w[(k0 + 2) % 4]->Point;
    const float* prev = w[(k0 + 3) % 4]->Point;
    for (int c = 0; c < 3; ++c) pos[k0][c] = (next[c] - across[c]) + (prev[c] - across[c]) + across[c];
  } else if (unplaced == 2) {
    const TileSides& t = TileSideTable[tag];
    const float* s = patch->vertex[t.s]->Point;
    const float* sp = patch->vertex[t.sPrime]->Point;
    const float* f = patch->vertex[t.f]->Point;
    const float* fp = patch->vertex[t.fPrime]->Point;
    for (int c = 0; c < 3; ++c) {
      // Both outer corners move by one vector, the mean of the given patch's two cross sides, so
      // the outer side is as long as the shared one and parallel to it. For shared corners (0, 0)
      // and (0, 10) with (10, 0) and (12, 10) across, the vector is (-11, 0).
      const auto m = float(double((s[c] - f[c]) + (sp[c] - fp[c])) * 0.5);
      pos[t.outer][c] = s[c] + m;
      pos[t.outerPrime][c] = sp[c] + m;
    }
  }
}

}  // namespace

// Adds the neighbour on side `tag` of a patch whose corners carry grid indices. A tile that is
// already there is no failure: the given patch is returned unchanged. Null means that the tile
// could not be made.
MeshPatch* MeshTilePatch(MeshMesh* mesh, MeshPatch* patch, int32_t tag) {
  MeshDepthScope depth(MeshDepth.TilePatch);
  tag = MeshCheckTag(tag);
  int32_t grid[4][2];
  MeshVertex* w[4];
  for (int k = 0; k < 4; ++k) {
    const TileCorner& t = TileTable[tag][k];
    const MeshVertex* c = patch->vertex[t.from];
    grid[k][0] = c->GridIndex[0] + t.di, grid[k][1] = c->GridIndex[1] + t.dj;
    // Looked up without making anything, so that the test for an existing tile and the memory
    // check can still turn back with the mesh unchanged.
    w[k] = MeshFindGridVertex(mesh, grid[k][0], grid[k][1]);
  }
  if (MeshFindPatch(mesh, w[0], w[1], w[2], w[3]) != nullptr) return patch;
  // As for the first patch: the tile is made whole on every mesh of the ring or not at all.
  const MeshSubdivisionNeed need = MeshPatchMakeNeed(mesh);
  const MeshReserveScope reserve(need.small, need.large, need.largeBytes);
  if (!reserve.Ok()) {
    OutOfMemory();
    return nullptr;
  }
  for (int k = 0; k < 4; ++k) {
    if (w[k] == nullptr) w[k] = MeshFindOrMakeGridVertex(mesh, grid[k][0], grid[k][1]);
    if (w[k] == nullptr) {
      OutOfMemory();
      return nullptr;
    }
  }
  float pos[4][3];
  // All positions are worked out before any vertex is placed, because placing clears the Fnew
  // flags that TilePositions counts.
  TilePositions(patch, tag, w, pos);
  for (int k = 0; k < 4; ++k) MeshPlaceVertex(w[k], pos[k]);
  MeshPatch* result = MeshMakePatch(mesh, w[0], w[1], w[2], w[3]);
  if (result == nullptr) return nullptr;
  SetUnitSquare(result);
  if (depth.Outermost()) {
    MeshSetUndoPending(result);
    MeshRecordUndo(mesh, MESH_PATCH, MeshUndoCreatePatch);
    MeshForOtherLockedMeshes(mesh, [&](MeshMesh* m) {
      // Each mesh extends its own counterpart of the patch, so its tile follows from its own
      // corner positions rather than from this mesh's.
      auto* twin = static_cast<MeshPatch*>(MeshGetLockedGeneric(mesh, m, patch));
      if (twin != nullptr)
        MeshTilePatch(m, twin, tag);
      else
        MeshDiagnostic("Locked mesh has no patch to tile");
    });
  }
  return result;
}

// Adds a tile across a spline on the rim of the mesh. The segment that has a patch supplies both
// the patch and, through EdgeTag, the side to tile against. A spline between two patches has no
// free side and gives null.
MeshPatch* MeshDragPatch(MeshMesh* mesh, MeshSpline* spline) {
  const MeshSideSegment& left = spline->LeftSideSegment;
  const MeshSideSegment& right = spline->RightSideSegment;
  const MeshSideSegment* side = nullptr;
  if (left.Patch == nullptr)
    side = &right;
  else if (right.Patch == nullptr)
    side = &left;
  else
    return nullptr;
  MeshPatch* patch = side->Patch;
  if (patch == nullptr) {
    MeshDiagnostic("Spline lies on no patch");
    return nullptr;
  }
  // The grid indices belong to the root's corners, while a child can have corners made by splits.
  // The tag still holds for the root, because a split copies EdgeTag to both halves of a spline.
  if (patch->ChildPatchFlag && patch->ParentPatch != nullptr) patch = patch->ParentPatch;
  return MeshTilePatch(mesh, patch, int32_t(side->EdgeTag));
}

// Makes `edge` stand for the stretch of `parent` from bgn to end, on side `tag` alone. The splines
// there are pointed at it and their ranges rescaled to 0 to 1. The parent's own list is left
// whole, so MeshSplitEdgeAt can take both halves from it in turn.
void MeshSubstituteEdge(MeshEdge* edge, MeshEdge* parent, int32_t tag, MeshVertex* bgn,
                        MeshVertex* end) {
  const int32_t s = MeshSegmentOfTag(tag);
  MeshESpline* first = parent->SplineList;
  while (first != nullptr && first->spline->BgnVertex != bgn) first = first->next;
  // The search for the end goes on from the first spline found, so the list must run in order from
  // the edge's begin to its end.
  MeshESpline* last = first;
  while (last != nullptr && last->spline->EndVertex != end) last = last->next;
  if (last == nullptr) {
    MeshDiagnostic("Edge to be substituted does not lie on the parent edge.");
    return;
  }
  const float a = MeshSplineSegment(first->spline, s).min;
  const float b = MeshSplineSegment(last->spline, s).max;
  // Guards the division by b - a below.
  if (!(b != a)) {
    MeshDiagnostic("Edge to be substituted covers no part of the parent edge.");
    return;
  }
  // The sub-edge may already exist, for instance when the patch across was divided at the same
  // vertex. It then keeps its list and just this side's segments are changed.
  if (edge->Fnew) {
    edge->BgnVertex = bgn, edge->EndVertex = end;
    MeshESpline** tail = &edge->SplineList;
    for (MeshESpline* l = first;; l = l->next) {
      MeshESpline* link = MeshMakeEdgeLink();
      if (link == nullptr) {
        OutOfMemory();
        return;
      }
      link->spline = l->spline;
      *tail = link;
      tail = &link->next;
      if (l == last) break;
    }
    edge->Fnew = 0;
  }
  for (MeshESpline* l = edge->SplineList; l != nullptr; l = l->next) {
    MeshSideSegment& seg = MeshSplineSegment(l->spline, s);
    // On a parent with splines over 0 to 0.2, 0.2 to 0.5 and 0.5 to 1, the half up to 0.5 has a =
    // 0 and b = 0.5, so its two splines become 0 to 0.4 and 0.4 to 1.
    seg.min = (seg.min - a) / (b - a);
    seg.max = (seg.max - a) / (b - a);
    if (seg.Edge != parent) MeshDiagnostic("Edge to be substituted does not match parent edge.");
    seg.Edge = edge;
  }
}

void MeshTouchSegment(MeshSideSegment* segment) {
  MeshPatch* p = segment->Patch;
  if (p == nullptr) return;
  p->Fmodified = 1;
  // A parent's grid is built from its children, so it is stale as soon as one of them is. One step
  // up is enough because children point straight at the root.
  if (p->ChildPatchFlag && p->ParentPatch != nullptr) p->ParentPatch->Fmodified = 1;
}

void MeshTouchVertex(MeshVertex* vertex) {
  for (MeshSpline* s : vertex->spline) Touch(s);
}

// An unbroken pair moves together, so the spline across the vertex becomes stale as well.
// MeshSkipOwnSpline holds back the handle's own spline but not the partner's.
void MeshTouchTangent(MeshTangent* tangent) {
  if (!MeshSkipOwnSpline && tangent->Vertex != nullptr) Touch(tangent->Vertex->spline[tangent->dtag]);
  const MeshTangent* o = tangent->opposite;
  if (!tangent->BrokenTangentFlag && o != nullptr && o->Vertex != nullptr)
    Touch(o->Vertex->spline[o->dtag]);
}

void MeshTouchAll(MeshMesh* mesh) {
  for (MeshElement* e = mesh->splines.Head; e != nullptr; e = e->next)
    static_cast<MeshSpline*>(e)->Fmodified = 1;
  for (MeshElement* e = mesh->patches.Head; e != nullptr; e = e->next)
    static_cast<MeshPatch*>(e)->Fmodified = 1;
}

MeshElement* MeshFindByIndex(MeshMesh* mesh, int32_t kind, int32_t index) {
  MeshElementList* list = MeshKindList(mesh, kind);
  if (list == nullptr) return nullptr;
  for (MeshElement* e = list->Head; e != nullptr; e = e->next)
    if (e->index == index) return e;
  return nullptr;
}

MeshPatch* MeshFindPatch(MeshMesh* mesh, MeshVertex* w0, MeshVertex* w1, MeshVertex* w2,
                         MeshVertex* w3) {
  // A corner that is missing or not yet placed cannot belong to a finished patch, so MeshTilePatch
  // may pass the results of failed lookups.
  for (const MeshVertex* w : {w0, w1, w2, w3})
    if (w == nullptr || w->Fnew) return nullptr;
  for (MeshElement* e = mesh->patches.Head; e != nullptr; e = e->next) {
    auto* p = static_cast<MeshPatch*>(e);
    if (p->vertex[0] == w0 && p->vertex[1] == w1 && p->vertex[2] == w2 && p->vertex[3] == w3)
      return p;
  }
  return nullptr;
}

MeshVertex* MeshFindGridVertex(MeshMesh* mesh, int32_t i, int32_t j) {
  for (MeshElement* e = mesh->vertices.Head; e != nullptr; e = e->next) {
    auto* v = static_cast<MeshVertex*>(e);
    if (v->GridIndex[0] == i && v->GridIndex[1] == j) return v;
  }
  return nullptr;
}

// Live splines are searched before retired ones, so a retired spline is returned just when no live
// one joins the two vertices in this direction. MeshFindOrMakeSpline, in contrast, passes over the
// retired ones.
MeshSpline* MeshFindSpline(MeshMesh* mesh, MeshVertex* bgn, MeshVertex* end) {
  for (MeshElement* head : {mesh->splines.Head, mesh->splines.DeletedHead})
    for (MeshElement* e = head; e != nullptr; e = e->next) {
      auto* s = static_cast<MeshSpline*>(e);
      if (s->BgnVertex == bgn && s->EndVertex == end) return s;
    }
  return nullptr;
}

MeshEdge* MeshFindEdge(MeshMesh* mesh, MeshVertex* bgn, MeshVertex* end) {
  for (MeshElement* e = mesh->edges.Head; e != nullptr; e = e->next) {
    auto* edge = static_cast<MeshEdge*>(e);
    if (edge->BgnVertex == bgn && edge->EndVertex == end) return edge;
  }
  return nullptr;
}

int32_t MeshFindSplinesAt(MeshMesh* mesh, MeshVertex* vertex, int32_t horizontal,
                          MeshSpline** ending, MeshSpline** starting) {
  *ending = *starting = nullptr;
  const unsigned stag = horizontal != 0 ? 1u : 0u;
  for (MeshElement* head : {mesh->splines.Head, mesh->splines.DeletedHead}) {
    // The two results are filled independently and retired splines fill what the live list left
    // empty, so one may be live and the other retired. The return value is 1 when neither was
    // found, else 0.
    for (MeshElement* e = head; e != nullptr && (*ending == nullptr || *starting == nullptr);
         e = e->next) {
      auto* s = static_cast<MeshSpline*>(e);
      if (s->stag != stag) continue;
      if (*ending == nullptr && s->EndVertex == vertex) *ending = s;
      if (*starting == nullptr && s->BgnVertex == vertex) *starting = s;
    }
    if (*ending != nullptr && *starting != nullptr) break;
  }
  return *ending == nullptr && *starting == nullptr ? 1 : 0;
}

int32_t MeshEdgeHasSpline(const MeshEdge* edge, const MeshSpline* spline) {
  return MeshEdgeLinkOf(edge, spline) != nullptr ? 1 : 0;
}

MeshTangent*& MeshVertexTangentSlot(MeshVertex* v, uint32_t slot) {
  switch (slot) {
    case PL: return v->LeftTangent;
    case PR: return v->RightTangent;
    case PD: return v->DownTangent;
    default: return v->UpTangent;
  }
}

// Sizes the reserve for a patch split, where the sub-edges take a copy of each link of the cut
// sides. A null edge counts as none.
int32_t MeshEdgeLinkCount(const MeshEdge* edge) {
  int32_t n = 0;
  for (const MeshESpline* l = edge != nullptr ? edge->SplineList : nullptr; l != nullptr; l = l->next)
    ++n;
  return n;
}

// Returns the link itself so that MeshSplitSplineAt can put the first half in it and insert the
// second right after, which keeps the list in order along the edge. The edge must not be null.
MeshESpline* MeshEdgeLinkOf(const MeshEdge* edge, const MeshSpline* spline) {
  for (MeshESpline* l = edge->SplineList; l != nullptr; l = l->next)
    if (l->spline == spline) return l;
  return nullptr;
}

void MeshSetPatchParameters(MeshPatch* patch, const float* q0, const float* q1, const float* q2,
                            const float* q3) {
  const float* q[4] = {q0, q1, q2, q3};
  for (int k = 0; k < 4; ++k) patch->st[k][0] = q[k][0], patch->st[k][1] = q[k][1], patch->st[k][2] = 0;
  // The inverse map is derived from the corners just stored, so both must change together; writing
  // `st` elsewhere would leave the map out of step.
  MeshInverseMapSetup(patch->st[0], patch->st[1], patch->st[2], patch->st[3], patch->InverseMap);
}

void MeshVectorTimesMatrix(const float m[16], const float x[4], float out[4]) {
  // The result is gathered here first so that `out` may be the same array as `x`. The vector is a
  // row: m[12] to m[15] are weighted by x[3].
  float r[4];
  for (int j = 0; j < 4; ++j)
    r[j] = ((x[0] * m[j] + x[1] * m[4 + j]) + x[2] * m[8 + j]) + x[3] * m[12 + j];
  for (int j = 0; j < 4; ++j) out[j] = r[j];
}
