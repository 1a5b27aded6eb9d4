/*
 * Keeps triangle strips as a vertex array with one tag per vertex, and draws, reads and writes
 * them. A tag tells whether a vertex starts a new strip, swaps the vertex to be replaced or
 * carries on. geTMeshRender turns the tags into IRIS GL calls, while geTMeshWalk follows them in
 * memory and hands out single triangles to the accurate and outline drawing. A mesh fresh from
 * geTMeshCreate has counts of 0 and is not drawn until its caller fills them in.
 */
#include "render/geTMesh.h"

#include <cstdlib>
#include <cstring>

#include "platform/irisgl/gl.h"
#include "render/geArray.h"
#include "render/geRender.h"

// Used for both reading and writing, so a changed name would no longer match files written before.
const ChFlagTableEntry geTMeshTagTable[] = {
    {GE_TMESH_NEW, "NEW"}, {GE_TMESH_SWAP, "SWAP"}, {GE_TMESH_CONT, "CONT"}, {-1, "END_OF_TABLE"},
};
const ChFlagTableEntry geTMeshInfoTable[] = {
    {BASIC_DATA, "BASIC_DATA"}, {USE_SINGLE_NORMAL, "USE_SINGLE_NORMAL"}, {-1, "END_OF_TABLE"},
};

namespace {

// Vertices given room at creation while reading; more arrive by doubling.
constexpr int32_t kInitialVertices = 4096;

geTMesh* Create(int32_t room, int32_t info) {
  auto* mesh = static_cast<geTMesh*>(calloc(1, sizeof(geTMesh)));
  if (!mesh) {
    fprintf(stderr, "Cannot allocate memory for new tmesh structure\n");
    return nullptr;
  }
  // With room 0 both arrays stay null, which Drawable turns down later; a negative room is refused
  // below.
  if (room > 0) {
    mesh->vertexInfo = static_cast<int32_t*>(calloc(size_t(room), sizeof(int32_t)));
    mesh->vertices = static_cast<MathVector*>(calloc(size_t(room), sizeof(MathVector)));
  }
  if (room < 0 || (room > 0 && (!mesh->vertexInfo || !mesh->vertices))) {
    fprintf(stderr, "Cannot allocate memory for tmesh vertices/descr\n");
    // Works on a half-built mesh, because calloc left the pointers null and free accepts null.
    geTMeshDispose(mesh);
    return nullptr;
  }
  mesh->info = info;
  return mesh;
}

void BindMaterial(const geTMesh* mesh) { lmbind(MATERIAL, short(mesh->material & 0xffff)); }

// Switches generation for both coordinates without giving new parameters, hence the null pointer.
void Texgen(int32_t mode) {
  texgen(TX_S, mode, nullptr);
  texgen(TX_T, mode, nullptr);
}

bool Drawable(const geTMesh* mesh) {
  return mesh->numVertices > 0 && mesh->numTriangles > 0 && mesh->vertices && mesh->vertexInfo;
}

}  // namespace

geTMesh* geTMeshCreate(int32_t n, int32_t info) { return Create(n, info); }

void geTMeshDispose(geTMesh* mesh) {
  if (!mesh) return;
  free(mesh->vertices);
  free(mesh->vertexInfo);
  free(mesh);
}

void geTMeshSetMaterial(geTMesh* mesh, int32_t material) {
  if (mesh) mesh->material = material;
}
void geTMeshUseShading(geTMesh* mesh, int32_t on) {
  if (mesh) mesh->useShading = on;
}
void geTMeshAddInfo(geTMesh* mesh, int32_t bits) {
  if (mesh) mesh->info |= bits;
}

int32_t geTMeshWalk(const geTMesh* mesh, geTMeshTriangleFn fn, void* user) {
  if (!mesh || !Drawable(mesh) || mesh->numVertices < 3) return 0;
  const MathVector* v = mesh->vertices;
  // The two vertices kept back. Plain tags give (v0, v1, v2), (v2, v1, v3), (v2, v3, v4): each new
  // vertex replaces the older of the two in its slot, which keeps the winding the same throughout.
  const MathVector* slot[2] = {v + 0, v + 1};
  int due = 0;  // the slot a new vertex replaces
  int32_t formed = 0;
  for (int32_t i = 2; i < mesh->numVertices && formed < mesh->numTriangles; ++i) {
    const int32_t tag = mesh->vertexInfo[i];
    if (tag == GE_TMESH_NEW) {
      // A new strip takes this vertex and the next as its first two, without reading the next
      // one's tag; a lone last vertex forms nothing.
      if (i + 1 >= mesh->numVertices) break;
      slot[0] = v + i;
      slot[1] = v + i + 1;
      due = 0;
      ++i;
      continue;
    }
    // The swap comes before the vertex is stored. Tagged on v3, it makes v3 replace v2 instead of
    // v1, so the next triangle is (v3, v1, v4).
    if (tag == GE_TMESH_SWAP) due = 1 - due;
    // Without a callback the walk only counts the triangles.
    if (fn) fn(slot[0], slot[1], v + i, user);
    ++formed;
    slot[due] = v + i;
    due = 1 - due;
  }
  return formed;
}

void geTMeshRender(const geTMesh* mesh, int32_t texgenOn, int32_t forceNormal) {
  if (!mesh) return;
  if (mesh->useShading) BindMaterial(mesh);
  if (!Drawable(mesh)) return;
  if (texgenOn) Texgen(TG_ON);
  // The normal goes out only if the mesh is flagged as having a single one, even when forceNormal
  // is set.
  const bool normal = (forceNormal || mesh->useShading) && (mesh->info & USE_SINGLE_NORMAL);
  const float* n = &mesh->normal.x;
  if (normal) n3f(n);
  const MathVector* v = mesh->vertices;
  auto vertex = [&](int32_t i) {
    if (normal) n3f(n);
    v3f(&v[i].x);
  };
  bgntmesh();
  v3f(&v[0].x);
  if (mesh->numVertices > 1) v3f(&v[1].x);
  for (int32_t i = 2; i < mesh->numVertices; ++i) {
    switch (mesh->vertexInfo[i]) {
      case GE_TMESH_NEW:
        // A new strip must not join the vertices held from the last one, so the mesh is closed and
        // reopened.
        endtmesh();
        bgntmesh();
        vertex(i);
        if (i + 1 < mesh->numVertices) vertex(++i);
        break;
      case GE_TMESH_SWAP:
        // swaptmesh acts on the vertices already held, so it has to precede the new one.
        swaptmesh();
        vertex(i);
        break;
      default: vertex(i); break;
    }
  }
  endtmesh();
  if (texgenOn) Texgen(TG_OFF);
}

void geTMeshRenderAccurate(const geTMesh* mesh, int32_t texgenOn, int32_t forceNormal) {
  if (!mesh) return;
  if (!mesh->useShading) {
    geTMeshRender(mesh, texgenOn, forceNormal);
    return;
  }
  // Captures the view anew for each mesh, so the view matrix must be current by now. From here on
  // control must reach geRenderExit, which resets the normal mode.
  geRenderInit();
  BindMaterial(mesh);
  if (Drawable(mesh)) {
    if (texgenOn) Texgen(TG_ON);
    n3f(&mesh->normal.x);
    // Each triangle is an outermost call with a leaf count of its own. The callback captures
    // nothing, as it becomes a plain function pointer, so the normal travels through user.
    geTMeshWalk(
        mesh,
        [](const MathVector* a, const MathVector* b, const MathVector* c, void* user) {
          const float* n = static_cast<const float*>(user);
          geRenderTriangle(&a->x, &b->x, &c->x, n, n, n, nullptr, nullptr, nullptr);
        },
        const_cast<float*>(&mesh->normal.x));
    if (texgenOn) Texgen(TG_OFF);
  }
  geRenderExit();
}

// Each triangle is outlined by itself, so an edge shared by two is drawn twice.
void geTMeshRenderOutline(const geTMesh* mesh) {
  if (!mesh) return;
  if (mesh->useShading) BindMaterial(mesh);
  geTMeshWalk(
      mesh,
      [](const MathVector* a, const MathVector* b, const MathVector* c, void*) {
        bgnclosedline();
        v3f(&a->x);
        v3f(&b->x);
        v3f(&c->x);
        endclosedline();
      },
      nullptr);
}

// The TriangleMesh keyword that geTMeshWrite puts first is not consumed here, so the file must
// stand just after it. The normal and useShading are not in the file and stay zero.
geTMesh* geTMeshRead(FILE* file) {
  int32_t triangles = 0, vertices = 0, info = 0, material = 0;
  if (!ChGetIntToken(file, "NumTriangles", &triangles) ||
      !ChGetIntToken(file, "NumVertices", &vertices))
    return nullptr;
  if (triangles <= 0 || vertices <= 0) return nullptr;
  if (!ChGetFlagsToken(file, "VertexInfo", &info, geTMeshInfoTable)) return nullptr;
  // A large count claims no memory before its vertices are read: 10000 starts with room for 4096
  // and grows at index 4096.
  int32_t room = vertices < kInitialVertices ? vertices : kInitialVertices;
  geTMesh* mesh = Create(room, info);
  if (!mesh) return nullptr;
  mesh->numTriangles = triangles;
  mesh->numVertices = vertices;
  bool ok = ChGetIntToken(file, "Material", &material) && ChGetToken(file, "Vertices");
  mesh->material = material;
  for (int32_t i = 0; ok && i < vertices; ++i) {
    if (i >= room) {
      // Both arrays grow from the same old room, so the tags work on a copy and leave room
      // unchanged for the vertices.
      int32_t tagRoom = room;
      if (!geGrowArray(mesh->vertexInfo, tagRoom, i + 1, room) ||
          !geGrowArray(mesh->vertices, room, i + 1, room)) {
        fprintf(stderr, "Cannot allocate memory for tmesh vertices/descr\n");
        ok = false;
        break;
      }
    }
    MathVector& v = mesh->vertices[i];
    ok = ChGetMix(file, &mesh->vertexInfo[i], geTMeshTagTable) &&
         ChGetVector(file, &v.x, &v.y, &v.z);
  }
  // A mesh cut short is freed whole; the caller gets a complete mesh, which it then owns, or null.
  if (!ok) {
    geTMeshDispose(mesh);
    return nullptr;
  }
  return mesh;
}

void geTMeshWrite(FILE* file, const geTMesh* mesh) {
  if (!file || !mesh || mesh->numTriangles == 0) return;
  ChPutString(file, "TriangleMesh");
  ChPutIntToken(file, "NumTriangles", mesh->numTriangles);
  ChPutIntToken(file, "NumVertices", mesh->numVertices);
  // The normal is not written, so the flag is BASIC_DATA whatever info holds.
  ChPutStringToken(file, "VertexInfo", "BASIC_DATA");
  ChPutIntToken(file, "Material", mesh->material);
  ChPutString(file, "Vertices");
  for (int32_t i = 0; i < mesh->numVertices; ++i) {
    ChPutMix(file, mesh->vertexInfo[i], geTMeshTagTable);
    ChPutVector(file, mesh->vertices[i].x, mesh->vertices[i].y, mesh->vertices[i].z);
  }
}
