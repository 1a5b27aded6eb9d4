// The polyhedron of the geometry library: polygons indexing shared arrays of vertices, vertex
// normals and texture coordinates, with an edge list, a crease angle for smoothing, materials
// and a cached bounding box. Building and editing, edges, bounds, transforms and clean-up, and
// the keyword-token block that stores a polyhedron inside setup files.
#pragma once

#include <cstdint>
#include <cstdio>

#include "channels/chIO.h"
#include "channels/math.h"
#include "render/gePolygon.h"

// Info flags. The first nine are written to files by name; the last five never are.
constexpr int32_t BASIC_DATA = 0x1;
constexpr int32_t HAS_SHAPE_HINTS = 0x2;
constexpr int32_t HAS_SUB_MATERIALS = 0x4;
constexpr int32_t HAS_EDGE_FLAGS = 0x8;
constexpr int32_t HAS_EXPLICIT_VNORMALS = 0x10;
constexpr int32_t USE_VERTEX_NORMALS = 0x80;
constexpr int32_t USE_POLYG_NORMALS = 0x100;
constexpr int32_t USE_DISTINCT_EDGES = 0x400;
constexpr int32_t HAS_EXPLICIT_UVS = 0x1000;
constexpr int32_t BEING_EDITED = 0x20;
constexpr int32_t BEING_BUILT = 0x40;
constexpr int32_t HAS_SHARED_EDGES = 0x800;
constexpr int32_t HAS_MIN_BOUND = 0x2000;
constexpr int32_t HAS_MAX_BOUND = 0x4000;

// One edge: the two vertices (smaller first), the polygons on either side (-1 when only one
// uses it) and whether normals are interpolated across it.
struct geEdge {
  int32_t firstVertex;
  int32_t secondVertex;
  int32_t firstPolygon;
  int32_t secondPolygon;
  int32_t smooth;
};

struct gePHedron {
  int32_t numPolygons;
  gePolygon** polygons;
  int32_t numVertices;
  MathVector* vertices;
  int32_t numVertexNormals;
  MathVector* vertexNormals;
  int32_t numVertexUvs;
  float (*vertexUvs)[2];
  int32_t genUvCount;
  float (*genUvs)[2];
  int32_t genUvValid;
  MathMatrix genUvMatrix;
  int32_t numEdges;
  geEdge* edges;
  float smoothAngle;
  int32_t singleMaterial;
  int32_t useShading;
  int32_t info;
  int32_t normalsDirty;
  int32_t edgesDirty;
  MathVector minBound;
  MathVector maxBound;
  int32_t maxVertices;
  int32_t maxPolygons;
  int32_t maxVertexNormals;
  int32_t maxVertexUvs;
  int32_t maxEdges;
  // Lookup of vertex positions for gePHedronCoordAddPolygon, owned; rebuilt when stale.
  struct geVertexGrid* vertexGrid;
};

// Tolerance within which a coordinate added by gePHedronCoordAddPolygon reuses a vertex.
extern float floatTol;
// gePHedronEndNew splits concave polygons into convex pieces while this is non-zero.
extern int32_t decomposeConcave;
// The Info names of the token block, in the order they are written, ending in "END_OF_TABLE".
extern const ChFlagTableEntry gePHedronInfoTable[];

// Creation, copy, access.
gePHedron* gePHedronCreate(int32_t polygons, int32_t vertices, int32_t vertexNormals,
                           int32_t vertexUvs, int32_t edges);
void gePHedronDispose(gePHedron* ph);
gePHedron* gePHedronCopy(const gePHedron* ph);
void gePHedronGetVertices(const gePHedron* ph, MathVector** vertices, int32_t* count);
void gePHedronGetGenUvs(gePHedron* ph, float (***genUvs)[2], int32_t** genUvCount,
                        int32_t** genUvValid, MathMatrix** genUvMatrix);
int32_t gePHedronGetNumVertices(const gePHedron* ph);

// Building and editing; the adding functions are refused unless the polyhedron is being built
// or edited.
gePHedron* gePHedronBeginNew();
int32_t gePHedronAddVertices(gePHedron* ph, int32_t n, const MathVector* positions);
int32_t gePHedronAddVertexNormals(gePHedron* ph, int32_t n, const MathVector* normals);
int32_t gePHedronAddVertexUvs(gePHedron* ph, int32_t n, const float (*uvs)[2]);
void gePHedronAddPolygon(gePHedron* ph, gePolygon* polygon);
void gePHedronIndexAddPolygon(gePHedron* ph, int32_t nvert, const int32_t* vertexIdx,
                              const int32_t* normalIdx, const int32_t* uvIdx, int32_t material,
                              int32_t concaveHint);
void gePHedronCoordAddPolygon(gePHedron* ph, int32_t nvert, const MathVector* positions,
                              const MathVector* normals, const float (*uvs)[2], int32_t material,
                              int32_t concaveHint);
// Receives each convex piece of a split polygon during gePHedronEndNew.
void gePHedronAddPolygonCB(void* context, gePolygon* piece);
void gePHedronEndNew(gePHedron* ph);
void gePHedronBeginEdit(gePHedron* ph);
void gePHedronEndEdit(gePHedron* ph);
void gePHedronSetFloatTol(float tolerance);

// Flags, normals and materials.
void gePHedronAddInfo(gePHedron* ph, int32_t bits);
void gePHedronSetNormalUsage(gePHedron* ph, int32_t usage);
void gePHedronSmoothAll(gePHedron* ph);
void gePHedronUseShading(gePHedron* ph, int32_t on);
void gePHedronUseDistinctEdges(gePHedron* ph, int32_t on);
void gePHedronSetSingleMaterial(gePHedron* ph, int32_t material);
int32_t gePHedronGetSingleMaterial(const gePHedron* ph);
void gePHedronSetSubMaterials(gePHedron* ph, const int32_t* materials);

// Edges, bounds, transforms and clean-up.
void gePHedronMakeEdgeList(gePHedron* ph);
int geCompareEdges(const void* a, const void* b);
int32_t gePHedronGetNumEdges(gePHedron* ph);
int32_t geEdgeIsSmooth(const gePHedron* ph, int32_t index);
void gePHedronSetSmoothAngle(gePHedron* ph, float angle);
int32_t gePHedronBoundingBox(gePHedron* ph, MathVector* min, MathVector* max);
void gePHedronListBoundingBox(gePHedron* const* list, int32_t count, MathVector* min,
                              MathVector* max);
void gePHedronTransform(gePHedron* ph, const MathMatrix matrix);
void gePHedronScaleToMax(gePHedron* const* list, int32_t count, float size);
void gePHedronCleanUp(gePHedron* ph);

// Drawing in the current graphics window, inside the caller's set-up. The fill functions take
// texture coordinates when textured (from the generated ones with generatedUvs) and normals
// when lit; they leave the concave state at defaultConcaveMode and texture generation off.
extern int32_t defaultConcaveMode;
extern int32_t showVertexNormals;
void gePHedronRender(gePHedron* ph, int32_t textured, int32_t generatedUvs, int32_t lit);
// Triangles and quadrilaterals through the adaptive drawing, other convex polygons fanned
// around their centre; without useShading the same as gePHedronRender.
void gePHedronRenderAccurate(gePHedron* ph, int32_t textured, int32_t generatedUvs, int32_t lit);
void gePHedronRenderEdgesOnTheFly(gePHedron* ph);
void gePHedronRenderOutline(gePHedron* ph);
void geDisplayBox(MathVector min, MathVector max);
void gePHedronDisplayBoundingBox(gePHedron* ph);
void gePHedronShowVertexNormals(int32_t on);
void gePHedronSetDefaultConcaveMode(int32_t mode);

// Token blocks. The writers write at the token writer's current indentation; the readers give
// null for a block they cannot read, freeing whatever they made. Nothing is written for a
// polyhedron without polygons or vertices, and no such polyhedron is read.
void gePHedronWrite(FILE* file, gePHedron* ph);
gePHedron* gePHedronRead(FILE* file);
void gePolygonWrite(FILE* file, const gePolygon* polygon, int32_t withNormals, int32_t withEdges);
gePolygon* gePolygonRead(FILE* file);
