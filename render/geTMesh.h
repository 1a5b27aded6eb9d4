// Triangle meshes: the drawable form of a planar face, a list of vertices whose tags replay
// the triangulator's strip stream (begin, swap, vertex), one normal for the whole mesh, a
// material and a shading switch. Drawn as graphics triangle meshes, through the adaptive
// drawing, or as triangle outlines; stored as keyword tokens.
#pragma once

#include <cstdint>
#include <cstdio>

#include "channels/chIO.h"
#include "channels/math.h"
#include "render/gePHedron.h"

// Vertex tags.
constexpr int32_t GE_TMESH_NEW = 0;   // this vertex and the next start a strip
constexpr int32_t GE_TMESH_SWAP = 1;  // swap the held pair, then as CONT
constexpr int32_t GE_TMESH_CONT = 2;  // a triangle with the held pair

// Info bit beside BASIC_DATA: the normal is valid and is sent before drawing.
constexpr int32_t USE_SINGLE_NORMAL = 512;

extern const ChFlagTableEntry geTMeshTagTable[];
extern const ChFlagTableEntry geTMeshInfoTable[];

struct geTMesh {
  int32_t numTriangles;
  int32_t numVertices;
  int32_t* vertexInfo;   // one tag per vertex
  MathVector* vertices;
  int32_t info;
  MathVector normal;
  int32_t material;      // low 16 bits: the graphics material
  int32_t useShading;
};

// Room for n vertices; counts are the caller's to set.
geTMesh* geTMeshCreate(int32_t n, int32_t info);
void geTMeshDispose(geTMesh* mesh);
void geTMeshSetMaterial(geTMesh* mesh, int32_t material);
void geTMeshUseShading(geTMesh* mesh, int32_t on);
void geTMeshAddInfo(geTMesh* mesh, int32_t bits);

// Replays the strips: the triangles (A, B, vertex) in order, as many as the triangle count
// and the vertices give. Returns the number handed over.
using geTMeshTriangleFn = void (*)(const MathVector* a, const MathVector* b, const MathVector* c,
                                   void* user);
int32_t geTMeshWalk(const geTMesh* mesh, geTMeshTriangleFn fn, void* user);

void geTMeshRender(const geTMesh* mesh, int32_t texgenOn, int32_t forceNormal);
void geTMeshRenderAccurate(const geTMesh* mesh, int32_t texgenOn, int32_t forceNormal);
void geTMeshRenderOutline(const geTMesh* mesh);

// The block after "TriangleMesh"; null for a block it cannot read.
geTMesh* geTMeshRead(FILE* file);
void geTMeshWrite(FILE* file, const geTMesh* mesh);
