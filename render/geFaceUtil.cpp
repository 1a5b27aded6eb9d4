// The triangulation of a face: its curves sampled into loops for the polygon triangulator,
// whose strips are collected as tagged vertices (process-wide: one face at a time, on the
// drawing thread), retried with jittered coordinates when the triangulator fails; and the
// face normal from the finished mesh.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "channels/fast_sqrt.h"
#include "render/geArray.h"
#include "render/geFace.h"
#include "render/triangulator.h"

geFaceCollection geFaceTriangles = {0, 0, 0, nullptr, nullptr};

namespace {

constexpr int32_t kCollectionStep = 100;

int32_t NextTag = GE_TMESH_CONT;
bool TriangulationFailed = false;  // the triangulator reported an error
bool OutOfMemory = false;          // the collection could not grow

bool TriInit() {
  geFaceCollectionRelease();
  geFaceCollection& c = geFaceTriangles;
  c.vertices = static_cast<MathVector*>(malloc(kCollectionStep * sizeof(MathVector)));
  c.tags = static_cast<int32_t*>(malloc(kCollectionStep * sizeof(int32_t)));
  TriangulationFailed = false;
  OutOfMemory = false;
  NextTag = GE_TMESH_CONT;
  if (!c.vertices || !c.tags) {
    fprintf(stderr, "TriInit: can't allocate memory for triangulation\n");
    geFaceCollectionRelease();
    return false;
  }
  c.capacity = kCollectionStep;
  return true;
}

void PolygonBegin() {}
void PolygonEnd() {}
void MeshBegin() { NextTag = GE_TMESH_NEW; }
void MeshSwap() { NextTag = GE_TMESH_SWAP; }
void MeshEnd() { ++geFaceTriangles.strips; }
void MeshError(const char*) { TriangulationFailed = true; }

// The sample's own coordinates, not the jittered ones handed to the triangulator.
void MeshVertex(void* user) {
  geFaceCollection& c = geFaceTriangles;
  if (OutOfMemory) return;
  if (c.count >= c.capacity) {
    // Doubled, so that a face of many samples is not copied over once per hundred of them.
    int32_t tagRoom = c.capacity;
    const int32_t step = c.capacity > kCollectionStep ? c.capacity : kCollectionStep;
    if (!geGrowArray(c.tags, tagRoom, c.count + 1, step) ||
        !geGrowArray(c.vertices, c.capacity, c.count + 1, step)) {
      OutOfMemory = true;
      return;
    }
  }
  const float* p = static_cast<const float*>(user);
  c.tags[c.count] = NextTag;
  c.vertices[c.count] = MathVector{p[0], p[1], 0.0f};
  ++c.count;
  NextTag = GE_TMESH_CONT;
}

// IRIX's rand gives 15 bits; the jitter is a fraction of that range.
float Jitter(float v) {
  const float r = float(rand() % 32768);
  return v + (r / 32767.0f - 0.5f) * 0.01f;
}

// Hands the face's curves to a triangulator; false when it could not be run at all.
bool Attempt(geFace* face, bool jitter) {
  Triangulator* t = nullptr;
  try {
    t = newTriangulator(PolygonBegin, PolygonEnd, MeshBegin, MeshSwap, MeshVertex, MeshEnd,
                        MeshError);
    in_bgnpoly(t, 0);
    const int32_t n = face->numOutlines + face->numHoles;
    for (int32_t i = 0; i < n; ++i) {
      CurveStruct* curve = face->curves[i];
      if (!curve) continue;
      const int32_t samples = CrvPolyBegin(curve);
      // A loop needs points, and a point two coordinates.
      if (samples < 2 || curve->dimension < 2 || !curve->cache || !curve->cache->data) {
        CrvPolyEnd(curve);
        continue;
      }
      in_bgnloop(t, 4);
      float point[4];
      for (int32_t k = 0; k < samples - 1; ++k) {
        float* own = curve->cache->data + size_t(k) * size_t(curve->cache->stride);
        CrvPolyPt(curve, point);
        const float x = jitter ? Jitter(point[0]) : point[0];
        const float y = jitter ? Jitter(point[1]) : point[1];
        in_vertex(t, x, y, own);
      }
      CrvPolyEnd(curve);
      in_endloop(t);
    }
    in_endpoly(t);
  } catch (const std::bad_alloc&) {
    OutOfMemory = true;
  }
  freeTriangulator(t);
  return !OutOfMemory;
}

// A triangle whose cross product is at most this fraction of the product of its two sides
// from the first corner (the sine of its angle there) is taken as flat. Points of one straight
// edge, rounded to floats, stay under about 8e-7 while the face lies within its own size of
// the origin; a triangle thinner than this has no direction single precision can trust.
constexpr float kFlatSine = 1e-6f;
// Farther out, a point rounded onto an edge is off it by the float spacing at its distance from
// the origin: the cross product of such a triangle stays under a few of those spacings times
// its longer side from the first corner.
constexpr float kRoundingSpacings = 4.0f * FLT_EPSILON;

struct NormalSearch {
  bool found = false;
  MathVector normal{0, 0, 0};
};

float Distance(const MathVector* a, const MathVector* b) {
  const float dx = b->x - a->x, dy = b->y - a->y, dz = b->z - a->z;
  return MathSqrtf(dx * dx + dy * dy + dz * dz);
}

}  // namespace

void geFaceCollectionRelease() {
  geFaceCollection& c = geFaceTriangles;
  free(c.vertices);
  free(c.tags);
  c = geFaceCollection{0, 0, 0, nullptr, nullptr};
}

int32_t geFaceTriangulate(geFace* face) {
  if (!face) return 0;
  for (int32_t attempt = 1; attempt <= geFaceTriangulateAttempts; ++attempt) {
    // A collection that cannot be had fails the face at once: retrying will not help.
    if (!TriInit()) return 0;
    if (!Attempt(face, attempt > 1)) {
      geFaceCollectionRelease();
      return 0;
    }
    if (!TriangulationFailed) return 1;
  }
  geFaceCollectionRelease();
  fprintf(stderr, "Could not triangulate after %d attempts\n", geFaceTriangulateAttempts);
  return 0;
}

geTMesh* geFaceGenerateTMesh(geFace* face) {
  if (!face || face->numOutlines + face->numHoles == 0) return nullptr;
  if (!geFaceTriangulate(face)) return nullptr;
  geFaceCollection& c = geFaceTriangles;
  geTMesh* mesh = geTMeshCreate(c.count, BASIC_DATA);
  if (mesh) {
    if (c.count > 0) {
      memcpy(mesh->vertices, c.vertices, size_t(c.count) * sizeof(MathVector));
      memcpy(mesh->vertexInfo, c.tags, size_t(c.count) * sizeof(int32_t));
    }
    mesh->numVertices = c.count;
    const int64_t triangles = int64_t(c.count) - 2 * int64_t(c.strips);
    mesh->numTriangles = triangles > 0 ? int32_t(triangles) : 0;
  }
  geFaceCollectionRelease();
  return mesh;
}

void geFaceComputeNormal(geFace* face) {
  if (!face || !face->mesh || face->mesh->numVertices == 0) return;
  NormalSearch search;
  geTMeshWalk(
      face->mesh,
      [](const MathVector* a, const MathVector* b, const MathVector* c, void* user) {
        auto* s = static_cast<NormalSearch*>(user);
        if (s->found) return;
        const float ab = Distance(a, b), ca = Distance(c, a);
        if (!(ab > 1e-6f && Distance(b, c) > 1e-6f && ca > 1e-6f)) return;
        const float ux = b->x - a->x, uy = b->y - a->y, uz = b->z - a->z;
        const float vx = c->x - a->x, vy = c->y - a->y, vz = c->z - a->z;
        MathVector n{uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
        const float length = MathSqrtf(n.x * n.x + n.y * n.y + n.z * n.z);
        // The triangulator keeps points inside straight edges as zero-area triangles, whose
        // long sides give no direction: skip those too, and those whose area is only the
        // rounding of coordinates far from the origin.
        const float reach = std::max({std::fabs(a->x), std::fabs(a->y), std::fabs(a->z), std::fabs(b->x),
                                      std::fabs(b->y), std::fabs(b->z), std::fabs(c->x), std::fabs(c->y),
                                      std::fabs(c->z)});
        if (!(length > kFlatSine * ab * ca) || !(length > kRoundingSpacings * reach * std::max(ab, ca))) return;
        if (length > 1e-4f) n = MathVector{n.x / length, n.y / length, n.z / length};
        s->normal = n;
        s->found = true;
      },
      &search);
  if (!search.found) {
    fprintf(stderr, "Failed to compute face's normal\n");
    return;
  }
  face->normal = search.normal;
  face->mesh->normal = search.normal;
}
