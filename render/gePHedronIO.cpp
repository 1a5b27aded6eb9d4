// The keyword-token block of a polyhedron, with one nested block per polygon. The readers keep
// the block being read in module state (the token loop's handlers take no context) and check
// every count and index before anything uses it: arrays grow with the entries actually read,
// and a block whose indices leave their arrays is refused whole.

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "render/geArray.h"
#include "render/gePHedron.h"

const ChFlagTableEntry gePHedronInfoTable[] = {
    {BASIC_DATA, "BASIC_DATA"},
    {HAS_SUB_MATERIALS, "HAS_SUB_MATERIALS"},
    {HAS_SHAPE_HINTS, "HAS_SHAPE_HINTS"},
    {HAS_EDGE_FLAGS, "HAS_EDGE_FLAGS"},
    {HAS_EXPLICIT_VNORMALS, "HAS_EXPLICIT_VNORMALS"},
    {HAS_EXPLICIT_UVS, "HAS_EXPLICIT_UVS"},
    {USE_VERTEX_NORMALS, "USE_VERTEX_NORMALS"},
    {USE_POLYG_NORMALS, "USE_POLYG_NORMALS"},
    {USE_DISTINCT_EDGES, "USE_DISTINCT_EDGES"},
    {-1, "END_OF_TABLE"},
};

namespace {

// Capacity given at creation for a count read from a file; larger arrays grow as their
// entries are read, so a count alone never makes a large allocation.
constexpr int32_t kInitialCapacityLimit = 4096;

int32_t InitialCapacity(int32_t count) {
  return count < kInitialCapacityLimit ? count : kInitialCapacityLimit;
}

// Arrays read from a file double as their entries arrive.
template <typename T>
bool Reserve(T*& array, int32_t& capacity, int32_t needed) {
  return geGrowArray(array, capacity, needed, capacity > 0 ? capacity : 16);
}

// One whole decimal integer word, within 32 bits.
bool ReadStrictInt(FILE* file, int32_t* value) {
  char word[ChPushSize];
  if (!ChGetString(file, word)) return false;
  errno = 0;
  char* end = nullptr;
  const long v = strtol(word, &end, 10);
  if (end == word || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  *value = int32_t(v);
  return true;
}

void PutKeyword(FILE* file, const char* keyword) { ChPutString(file, keyword); }

// ---- polygon blocks ----

// Unknown words inside a polygon block are skipped, so the end of the polyhedron is a keyword
// here too: a polygon read that meets it stops there instead of going on into the next block.
const char* const PolygonKeywords[] = {"Pgn", "N",   "Vi",  "Ei",           "Par",
                                       "Ni",  "Uvi", "End", "PolyhedronEnd", nullptr};
enum PolygonKeyword { kPgn, kN, kVi, kEi, kPar, kNi, kUvi, kEnd, kEndOfPolyhedron };

// Lists of the polygon block being read; the polygon is made from them at "End".
struct PolygonReadState {
  int32_t nvert = 0;
  bool started = false;
  std::vector<int32_t> lists[4];  // vertex, edge, normal, uv indices
  bool read[4] = {false, false, false, false};
  int32_t material = -1;
  int32_t concave = 1;
  gePolygon* result = nullptr;
};
PolygonReadState* polygonRead = nullptr;

bool ReadIndexList(FILE* file, std::vector<int32_t>& list, int32_t n) {
  list.clear();
  for (int32_t i = 0; i < n; ++i) {
    int32_t v;
    if (!ChGetInt(file, &v)) return false;
    list.push_back(v);
  }
  return true;
}

int PolygonHandler(FILE* file, int index) {
  PolygonReadState& s = *polygonRead;
  switch (index) {
    case kPgn:
      return 0;
    case kN:
      // The entry count sizes every list: once a list was read it cannot change.
      if (s.started || !ChGetInt(file, &s.nvert)) return -1;
      return 0;
    case kVi:
    case kEi:
    case kNi:
    case kUvi:
    case kPar: {
      if (!s.started) {
        if (s.nvert < 3) {
          fprintf(stderr, "gePolygonCreate: nvert %d < 3\n", s.nvert);
          return -1;
        }
        s.started = true;
      }
      if (index == kPar)
        return ChGetInt(file, &s.material) && ChGetInt(file, &s.concave) ? 0 : -1;
      const int list = index == kVi ? 0 : index == kEi ? 1 : index == kNi ? 2 : 3;
      s.read[list] = true;
      return ReadIndexList(file, s.lists[list], s.nvert) ? 0 : -1;
    }
    case kEnd: {
      if (!s.started) return 1;
      // Every block is written with its vertex list, and only a list read bounds the entry
      // count by what the file holds: a block without one is damaged, and its count alone
      // could ask for any amount of memory.
      if (!s.read[0]) {
        fprintf(stderr, "gePolygonRead: a polygon of %d entries without its vertex list\n", s.nvert);
        return -1;
      }
      gePolygon* p = gePolygonCreate(s.nvert);
      if (!p) return -1;
      const size_t bytes = size_t(s.nvert) * sizeof(int32_t);
      if (s.read[0]) memcpy(p->vertexIdx, s.lists[0].data(), bytes);
      if (s.read[1]) memcpy(p->edgeIdx, s.lists[1].data(), bytes);
      if (s.read[2]) memcpy(p->normalIdx, s.lists[2].data(), bytes);
      if (s.read[3]) {
        if (!gePolygonCreateUvlist(p)) {
          gePolygonDispose(p);
          return -1;
        }
        memcpy(p->uvIdx, s.lists[3].data(), bytes);
      }
      gePolygonSetOutNvert(p);
      p->material = s.material;
      p->concave = s.concave;
      p->hasVertexNormals = s.read[2];
      s.result = p;
      return 1;
    }
    case kEndOfPolyhedron:
      // The polyhedron ended before this polygon: its polygon count is more than it holds.
      return -1;
  }
  return 0;
}

// Reads one polygon block; `withEdges` tells whether it held an edge list.
gePolygon* ReadPolygonBlock(FILE* file, bool* withEdges) {
  PolygonReadState state;
  PolygonReadState* outer = polygonRead;
  polygonRead = &state;
  gePolygon* result = nullptr;
  try {
    if (ChTokenParseFile(file, PolygonKeywords, PolygonHandler)) result = state.result;
    else gePolygonDispose(state.result);
  } catch (const std::bad_alloc&) {
    gePolygonDispose(state.result);
    result = nullptr;
  }
  polygonRead = outer;
  if (withEdges) *withEdges = state.read[1];
  return result;
}

// ---- polyhedron blocks ----

const char* const PHedronKeywords[] = {
    "NumPolygons", "NumVertices", "NumVertexNormals", "NumVertexUvs", "NumEdges",
    "Info",        "SmoothAngle", "SingleMaterial",   "Vertices",     "VertexNormals",
    "VertexUvs",   "Edges",       "Polygons",         "MinBound",     "MaxBound",
    "PolyhedronEnd", nullptr};
enum PHedronKeyword {
  kNumPolygons, kNumVertices, kNumVertexNormals, kNumVertexUvs, kNumEdges,
  kInfo, kSmoothAngle, kSingleMaterial, kVertices, kVertexNormals,
  kVertexUvs, kEdges, kPolygons, kMinBound, kMaxBound, kPolyhedronEnd
};

struct PHedronReadState {
  int32_t counts[5] = {0, 0, 0, 0, 0};  // polygons, vertices, normals, uvs, edges
  gePHedron* ph = nullptr;
  bool droppedPolygon = false;
};
PHedronReadState* phRead = nullptr;

bool ReadFloats(FILE* file, float* values, int n) {
  for (int i = 0; i < n; ++i)
    if (!ChGetFloat(file, &values[i])) return false;
  return true;
}

bool ReadVector(FILE* file, MathVector* v) {
  return ChGetFloat(file, &v->x) && ChGetFloat(file, &v->y) && ChGetFloat(file, &v->z);
}

bool ReadVectors(FILE* file, MathVector*& array, int32_t& count, int32_t& capacity, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    MathVector v;
    if (!ReadVector(file, &v)) return false;
    if (!Reserve(array, capacity, count + 1)) return false;
    array[count++] = v;
  }
  return true;
}

bool ValidVertexIndex(int32_t v, int32_t numVertices) { return (v >= 0 && v < numVertices) || (v >= -5 && v < 0); }

bool ReadPolygons(FILE* file, PHedronReadState& s) {
  gePHedron* ph = s.ph;
  for (int32_t i = 0; i < s.counts[0]; ++i) {
    bool withEdges = false;
    gePolygon* p = ReadPolygonBlock(file, &withEdges);
    if (!p) return false;
    for (int32_t k = 0; k < p->nvert; ++k)
      if (!ValidVertexIndex(p->vertexIdx[k], ph->numVertices)) {
        gePolygonDispose(p);
        return false;
      }
    if (!gePolygonCleanDegenerate(p, ph->numVertices, ph->vertices)) {
      gePolygonDispose(p);
      s.droppedPolygon = true;
      continue;
    }
    gePolygonCompNormal(p, ph->vertices);
    if (!Reserve(ph->polygons, ph->maxPolygons, ph->numPolygons + 1)) {
      gePolygonDispose(p);
      return false;
    }
    ph->polygons[ph->numPolygons++] = p;
  }
  return true;
}

int PHedronHandler(FILE* file, int index) {
  PHedronReadState& s = *phRead;
  if (index <= kNumEdges) {
    // Counts come first: a count after the record was made could no longer size its array.
    int32_t n;
    if (s.ph || !ChGetInt(file, &n) || n < 0) return -1;
    s.counts[index] = n;
    return 0;
  }
  if (index == kPolyhedronEnd) return 1;
  if (!s.ph) {
    s.ph = gePHedronCreate(InitialCapacity(s.counts[0]), InitialCapacity(s.counts[1]),
                           InitialCapacity(s.counts[2]), InitialCapacity(s.counts[3]),
                           InitialCapacity(s.counts[4]));
    if (!s.ph) return -1;
  }
  gePHedron* ph = s.ph;
  switch (index) {
    case kInfo:
      return ChGetFlagsToken(file, nullptr, &ph->info, gePHedronInfoTable) ? 0 : -1;
    case kSmoothAngle:
      return ChGetFloat(file, &ph->smoothAngle) ? 0 : -1;
    case kSingleMaterial:
      return ChGetInt(file, &ph->singleMaterial) ? 0 : -1;
    case kVertices:
      return ReadVectors(file, ph->vertices, ph->numVertices, ph->maxVertices, s.counts[1]) ? 0 : -1;
    case kVertexNormals:
      if (!ReadVectors(file, ph->vertexNormals, ph->numVertexNormals, ph->maxVertexNormals,
                       s.counts[2]))
        return -1;
      ph->normalsDirty = 0;
      return 0;
    case kVertexUvs:
      for (int32_t i = 0; i < s.counts[3]; ++i) {
        float uv[2];
        if (!ReadFloats(file, uv, 2) || !Reserve(ph->vertexUvs, ph->maxVertexUvs, ph->numVertexUvs + 1))
          return -1;
        ph->vertexUvs[ph->numVertexUvs][0] = uv[0];
        ph->vertexUvs[ph->numVertexUvs][1] = uv[1];
        ++ph->numVertexUvs;
      }
      return 0;
    case kEdges:
      for (int32_t i = 0; i < s.counts[4]; ++i) {
        int32_t v[5];
        for (int32_t& x : v)
          if (!ReadStrictInt(file, &x)) return -1;
        if (!Reserve(ph->edges, ph->maxEdges, ph->numEdges + 1)) return -1;
        ph->edges[ph->numEdges++] = {v[0], v[1], v[2], v[3], v[4]};
      }
      // Edges smooth the vertex normals only in a block whose Info names them: without it no
      // edge is written, and the block written again would read with the polygon normals.
      if (ph->info & HAS_EDGE_FLAGS) gePHedronSetNormalUsage(ph, USE_VERTEX_NORMALS);
      ph->edgesDirty = 0;
      return 0;
    case kPolygons:
      return ReadPolygons(file, s) ? 0 : -1;
    case kMinBound:
    case kMaxBound: {
      MathVector& bound = index == kMinBound ? ph->minBound : ph->maxBound;
      if (!ReadVector(file, &bound)) return -1;
      ph->info |= index == kMinBound ? HAS_MIN_BOUND : HAS_MAX_BOUND;
      return 0;
    }
  }
  return 0;
}

// Every index the finished block holds lies in its array.
bool IndicesValid(const gePHedron* ph) {
  const bool explicitNormals = (ph->info & HAS_EXPLICIT_VNORMALS) != 0;
  for (int32_t p = 0; p < ph->numPolygons; ++p) {
    const gePolygon* polygon = ph->polygons[p];
    for (int32_t k = 0; k < polygon->nvert; ++k) {
      if (!ValidVertexIndex(polygon->vertexIdx[k], ph->numVertices)) return false;
      if ((explicitNormals || polygon->hasVertexNormals) &&
          (polygon->normalIdx[k] < 0 || polygon->normalIdx[k] >= ph->numVertexNormals))
        return false;
      if (polygon->uvIdx && (polygon->uvIdx[k] < 0 || polygon->uvIdx[k] >= ph->numVertexUvs))
        return false;
      if (!ph->edgesDirty && k < polygon->outNvert &&
          (polygon->edgeIdx[k] < -1 || polygon->edgeIdx[k] >= ph->numEdges))
        return false;
    }
  }
  if (!ph->edgesDirty)
    for (int32_t i = 0; i < ph->numEdges; ++i) {
      const geEdge& e = ph->edges[i];
      if (e.firstVertex < 0 || e.firstVertex >= ph->numVertices || e.secondVertex < 0 ||
          e.secondVertex >= ph->numVertices || e.firstPolygon < 0 ||
          e.firstPolygon >= ph->numPolygons || e.secondPolygon < -1 ||
          e.secondPolygon >= ph->numPolygons)
        return false;
    }
  return true;
}

}  // namespace

void gePolygonWrite(FILE* file, const gePolygon* polygon, int32_t withNormals, int32_t withEdges) {
  if (!file || !polygon) return;
  PutKeyword(file, "Pgn");
  ChPutIntToken(file, "N", polygon->nvert);
  ChPutIntVectorToken(file, "Vi", polygon->nvert, polygon->vertexIdx);
  if (withNormals) ChPutIntVectorToken(file, "Ni", polygon->nvert, polygon->normalIdx);
  if (withEdges) ChPutIntVectorToken(file, "Ei", polygon->nvert, polygon->edgeIdx);
  if (polygon->uvIdx) ChPutIntVectorToken(file, "Uvi", polygon->nvert, polygon->uvIdx);
  ChIOIndent(file);
  fprintf(file, "Par %d %d\n", polygon->material, polygon->concave);
  PutKeyword(file, "End");
}

gePolygon* gePolygonRead(FILE* file) {
  if (!file) return nullptr;
  return ReadPolygonBlock(file, nullptr);
}

void gePHedronWrite(FILE* file, gePHedron* ph) {
  if (!file || !ph || ph->numVertices == 0 || ph->numPolygons == 0) return;
  if ((ph->info & HAS_EDGE_FLAGS) && ph->edgesDirty) {
    gePHedronMakeEdgeList(ph);
    ph->edgesDirty = 0;
  }
  ChPutIntToken(file, "NumPolygons", ph->numPolygons);
  ChPutIntToken(file, "NumVertices", ph->numVertices);
  ChPutIntToken(file, "NumVertexNormals", ph->numVertexNormals);
  ChPutIntToken(file, "NumVertexUvs", ph->numVertexUvs);
  ChPutIntToken(file, "NumEdges", ph->numEdges);
  ChPutFlagsToken(file, "Info", ph->info, gePHedronInfoTable);
  ChPutFloatToken(file, "SmoothAngle", ph->smoothAngle);
  ChPutIntToken(file, "SingleMaterial", ph->singleMaterial);
  PutKeyword(file, "Vertices");
  ChIncrIndentLevel();
  for (int32_t i = 0; i < ph->numVertices; ++i)
    ChPutVector(file, ph->vertices[i].x, ph->vertices[i].y, ph->vertices[i].z);
  ChDecrIndentLevel();
  if (ph->numVertexNormals != 0 && (ph->info & HAS_EXPLICIT_VNORMALS)) {
    PutKeyword(file, "VertexNormals");
    ChIncrIndentLevel();
    for (int32_t i = 0; i < ph->numVertexNormals; ++i)
      ChPutVector(file, ph->vertexNormals[i].x, ph->vertexNormals[i].y, ph->vertexNormals[i].z);
    ChDecrIndentLevel();
  }
  if (ph->vertexUvs && (ph->info & HAS_EXPLICIT_UVS)) {
    PutKeyword(file, "VertexUvs");
    ChIncrIndentLevel();
    for (int32_t i = 0; i < ph->numVertexUvs; ++i) ChPutGenVector(file, 2, ph->vertexUvs[i]);
    ChDecrIndentLevel();
  }
  if (ph->info & HAS_EDGE_FLAGS) {
    PutKeyword(file, "Edges");
    ChIncrIndentLevel();
    for (int32_t i = 0; i < ph->numEdges; ++i) {
      const geEdge& e = ph->edges[i];
      ChIOIndent(file);
      fprintf(file, "%d %d %d %d %d\n", e.firstVertex, e.secondVertex, e.firstPolygon,
              e.secondPolygon, e.smooth);
    }
    ChDecrIndentLevel();
  }
  PutKeyword(file, "Polygons");
  ChIncrIndentLevel();
  for (int32_t i = 0; i < ph->numPolygons; ++i)
    gePolygonWrite(file, ph->polygons[i], (ph->info & HAS_EXPLICIT_VNORMALS) != 0,
                   (ph->info & HAS_EDGE_FLAGS) != 0);
  ChDecrIndentLevel();
  ChPutVectorToken(file, "MinBound", ph->minBound.x, ph->minBound.y, ph->minBound.z);
  ChPutVectorToken(file, "MaxBound", ph->maxBound.x, ph->maxBound.y, ph->maxBound.z);
  PutKeyword(file, "PolyhedronEnd");
}

gePHedron* gePHedronRead(FILE* file) {
  if (!file) return nullptr;
  PHedronReadState state;
  PHedronReadState* outer = phRead;
  phRead = &state;
  bool ok = false;
  try {
    ok = ChTokenParseFile(file, PHedronKeywords, PHedronHandler) == 1;
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  phRead = outer;
  gePHedron* ph = state.ph;
  if (ok && ph) {
    if (state.droppedPolygon) {
      // Dropping polygons renumbers them: an edge list read with them no longer fits.
      ph->numEdges = 0;
      ph->edgesDirty = 1;
    }
    ok = IndicesValid(ph);
  }
  if (!ok) {
    gePHedronDispose(ph);
    return nullptr;
  }
  if (!ph) return nullptr;
  if (state.droppedPolygon) gePHedronCleanUp(ph);
  // Nothing is written for a polyhedron without polygons or vertices: such a block is none, or
  // a list holding it would not read back.
  if (ph->numPolygons == 0 || ph->numVertices == 0) {
    gePHedronDispose(ph);
    return nullptr;
  }
  // Polygons that carry texture indices make the coordinates explicit, so that the block
  // written again holds the coordinates its polygons name.
  for (int32_t p = 0; p < ph->numPolygons; ++p)
    if (ph->polygons[p]->uvIdx) ph->info |= HAS_EXPLICIT_UVS;
  if (!(ph->info & USE_VERTEX_NORMALS)) gePHedronSetNormalUsage(ph, USE_POLYG_NORMALS);
  return ph;
}
