/*
 * Builds and maintains polyhedra whose polygons hold indices into arrays of vertices, normals and
 * uvs that the polyhedron owns. Bits in info steer the work: entries and polygons are accepted
 * only while BEING_BUILT or BEING_EDITED is set, so a new polyhedron is filled and then closed by
 * gePHedronEndNew, and a finished one is reopened with gePHedronBeginEdit and closed by
 * gePHedronEndEdit. Closing computes polygon normals and, after building, splits concave polygons.
 * Edges are derived data: changes set edgesDirty, and gePHedronGetNumEdges rebuilds the list on
 * demand. Polygons given by position share vertices through a hash grid that must be dropped
 * whenever vertices move or are renumbered.
 */
#include "render/gePHedron.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "render/geArray.h"
#include "render/geDebug.h"
#include "render/gePHedronUtil.h"

// Greatest distance per axis at which FindVertex treats two positions as one vertex. It is shared
// by all polyhedra; zero or less turns the grid off and makes the search linear.
float floatTol = 1e-6f;
// Nonzero lets gePHedronEndNew replace polygons found concave by convex pieces; at zero they stay
// whole with their concave flag set.
int32_t decomposeConcave = 1;

namespace {

int32_t RefuseAdding() {
  fprintf(stderr, "Polyhedron not being edited\n");
  return -1;
}

// Appends n entries to an array that grows by 200, or by n when n is over 200; the index of
// the first, or -1 when refused or out of memory.
template <typename T>
int32_t AppendEntries(gePHedron* ph, T*& array, int32_t& count, int32_t& capacity, int32_t n,
                      const T* values) {
  // The caller must have ruled out a null ph already, because array, count and capacity are
  // references to its fields.
  if (!(ph->info & (BEING_BUILT | BEING_EDITED))) return RefuseAdding();
  // Nothing to add is no error: the result is the index the next entry would get.
  if (n <= 0 || !values) return count;
  // The sum is taken in 64 bits so that it cannot wrap before the comparison. On failure count is
  // unchanged, and the entries already present keep their indices.
  if (int64_t(count) + n > INT32_MAX ||
      !geGrowArray(array, capacity, count + n, n > 200 ? n : 200)) {
    fprintf(stderr, "gePHedronAddVertices: Cannot allocate memory\n");
    return -1;
  }
  const int32_t first = count;
  memcpy(array + first, values, size_t(n) * sizeof(T));
  count += n;
  return first;
}


bool Refused(const gePHedron* ph) { return !ph || !(ph->info & (BEING_BUILT | BEING_EDITED)); }

// The list owns the polygon only when this returns true; after false the caller still has to
// dispose of it.
bool AppendPolygon(gePHedron* ph, gePolygon* polygon) {
  if (!geGrowArray(ph->polygons, ph->maxPolygons, ph->numPolygons + 1, 100)) return false;
  ph->polygons[ph->numPolygons++] = polygon;
  return true;
}

// Takes the last polygon off the list again and frees it.
void DropLastPolygon(gePHedron* ph) {
  gePolygonDispose(ph->polygons[--ph->numPolygons]);
  ph->polygons[ph->numPolygons] = nullptr;
}

// Closes the gap and keeps the order of the rest, but does not free the polygon: the caller
// disposes of it. Removing entry 1 of 4 moves two pointers down.
void RemovePolygonAt(gePHedron* ph, int32_t i) {
  memmove(ph->polygons + i, ph->polygons + i + 1,
          size_t(ph->numPolygons - i - 1) * sizeof(gePolygon*));
  --ph->numPolygons;
}

}  // namespace

// Vertex positions bucketed in cubes whose side is twice the tolerance, so the vertices within
// the tolerance of a point lie in the at most 8 cubes its tolerance box overlaps. Each cube
// chains its vertices.
struct geVertexGrid {
  // Cube side the grid was built with, compared with the current tolerance to notice a change.
  double cell = 0;
  int32_t indexed = 0;  // vertices 0..indexed-1 are in the grid
  // Cube key to the vertex most recently put in that cube, the start of its chain.
  std::unordered_map<uint64_t, int32_t> heads;
  // Parallel to the indexed vertices: the one put in the same chain before this one, -1 at the
  // chain's end.
  std::vector<int32_t> next;
};

namespace {

// Cube numbers of v shifted by offset on all three axes; false when one is too large to convert
// reliably to an integer.
bool CellOf(const MathVector& v, double offset, double cell, int64_t c[3]) {
  const double p[3] = {(v.x + offset) / cell, (v.y + offset) / cell, (v.z + offset) / cell};
  for (int a = 0; a < 3; ++a) {
    // Written as a negated comparison so that NaN is refused too.
    if (!(std::fabs(p[a]) < 1e12)) return false;
    // floor rather than a plain cast, which rounds toward zero: -0.5 and 0.5 would both land in
    // cube 0 and make it twice as wide as the others.
    c[a] = int64_t(std::floor(p[a]));
  }
  return true;
}

// Mixes three cube numbers into one key. Different cubes may share a key; that only lengthens a
// chain, since FindVertex tests the position of each candidate.
uint64_t CellKey(int64_t x, int64_t y, int64_t z) {
  uint64_t h = uint64_t(x) * 0x9E3779B97F4A7C15ull;
  h ^= uint64_t(y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
  h ^= uint64_t(z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
  return h;
}

// The limit is inclusive and applies per axis, so the region is a box and not a sphere. A NaN
// coordinate matches nothing.
bool Within(const MathVector& a, const MathVector& b, float tol) {
  return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
}

// Index of the first vertex within floatTol of p on every axis, or -1. A vertex whose cube
// cannot be computed (coordinates far beyond the tolerance's scale) makes the search linear.
int32_t FindVertex(gePHedron* ph, const MathVector& p) {
  const double cell = floatTol > 0 ? 2 * double(floatTol) : 0;
  geVertexGrid*& grid = ph->vertexGrid;
  // A grid made for another tolerance, or covering more vertices than now exist, is useless.
  // Vertices that moved while their count stayed the same go unnoticed here, so code that moves
  // them has to call DropVertexGrid.
  if (grid && (grid->cell != cell || grid->indexed > ph->numVertices)) {
    delete grid;
    grid = nullptr;
  }
  bool linear = cell == 0;
  if (!linear) {
    if (!grid) {
      grid = new (std::nothrow) geVertexGrid;
      if (!grid) linear = true;
      else grid->cell = cell;
    }
  }
  if (!linear) {
    try {
      // Catches up with vertices appended since the last search, by whichever method, so adding
      // vertices needs no grid upkeep of its own.
      while (grid->indexed < ph->numVertices) {
        int64_t c[3];
        if (!CellOf(ph->vertices[grid->indexed], 0, cell, c)) {
          linear = true;
          break;
        }
        // A new cube starts with -1, an empty chain. The vertex links to the old head and then
        // becomes the head. The head and indexed change only after push_back succeeded, so running
        // out of memory leaves a consistent grid that a later search can continue.
        auto [it, added] = grid->heads.try_emplace(CellKey(c[0], c[1], c[2]), -1);
        grid->next.push_back(it->second);
        it->second = grid->indexed++;
      }
    } catch (const std::bad_alloc&) {
      linear = true;
    }
  }
  // The tolerance box, widened a little against the rounding of the cube numbers.
  const double reach = double(floatTol) * 1.001;
  // Lowest and highest cube the box touches on each axis. With a tolerance of 0.5 the side is 1,
  // and for x = 3.2 the box runs from 2.6995 to 3.7005, which gives cubes 2 and 3.
  int64_t lo[3], hi[3];
  if (!linear && (!CellOf(p, -reach, cell, lo) || !CellOf(p, reach, cell, hi)))
    linear = true;
  if (linear) {
    for (int32_t i = 0; i < ph->numVertices; ++i)
      if (Within(ph->vertices[i], p, floatTol)) return i;
    return -1;
  }
  // Chains run from newest to oldest and several cubes are visited, so the first hit need not be
  // the lowest index. Keeping the minimum gives the same answer as the linear search above.
  int32_t best = -1;
  for (int64_t x = lo[0]; x <= hi[0]; ++x)
    for (int64_t y = lo[1]; y <= hi[1]; ++y)
      for (int64_t z = lo[2]; z <= hi[2]; ++z) {
        auto it = grid->heads.find(CellKey(x, y, z));
        if (it == grid->heads.end()) continue;
        for (int32_t i = it->second; i >= 0; i = grid->next[size_t(i)])
          if ((best < 0 || i < best) && Within(ph->vertices[i], p, floatTol)) best = i;
      }
  return best;
}

// The next FindVertex builds a new grid from the current positions.
void DropVertexGrid(gePHedron* ph) {
  delete ph->vertexGrid;
  ph->vertexGrid = nullptr;
}

}  // namespace

// The arguments are capacities, not counts: the polyhedron starts empty and already open for
// adding. Null for a negative capacity or when memory runs out.
gePHedron* gePHedronCreate(int32_t polygons, int32_t vertices, int32_t vertexNormals,
                           int32_t vertexUvs, int32_t edges) {
  if (polygons < 0 || vertices < 0 || vertexNormals < 0 || vertexUvs < 0 || edges < 0)
    return nullptr;
  auto* ph = static_cast<gePHedron*>(calloc(1, sizeof(gePHedron)));
  if (!ph) return nullptr;
  bool ok = true;
  auto make = [&ok](auto*& array, int32_t n) {
    // A zero capacity leaves the array null; the first append allocates it.
    if (n == 0) return;
    array = static_cast<std::remove_reference_t<decltype(array)>>(calloc(size_t(n), sizeof(*array)));
    if (!array) ok = false;
  };
  make(ph->polygons, polygons);
  make(ph->vertices, vertices);
  make(ph->vertexNormals, vertexNormals);
  make(ph->vertexUvs, vertexUvs);
  make(ph->edges, edges);
  if (!ok) {
    // Works on a half-made polyhedron because calloc left every count zero and every missing array
    // null.
    gePHedronDispose(ph);
    return nullptr;
  }
  ph->maxPolygons = polygons;
  ph->maxVertices = vertices;
  ph->maxVertexNormals = vertexNormals;
  ph->maxVertexUvs = vertexUvs;
  ph->maxEdges = edges;
  memcpy(ph->genUvMatrix, MathIdentityMatrix, sizeof(MathMatrix));
  ph->smoothAngle = 0.712389f;
  // With BEING_BUILT set from the start, polygons can be added at once, until gePHedronEndNew
  // clears it.
  ph->info = BASIC_DATA | BEING_BUILT | USE_POLYG_NORMALS;
  ph->normalsDirty = 1;
  ph->edgesDirty = 1;
  return ph;
}

// Frees the polygons along with the arrays, so no polygon handed over may be used afterwards. The
// grid comes from new and needs delete; everything else is released with free.
void gePHedronDispose(gePHedron* ph) {
  if (!ph) return;
  free(ph->vertices);
  free(ph->vertexNormals);
  free(ph->vertexUvs);
  free(ph->genUvs);
  free(ph->edges);
  for (int32_t i = 0; i < ph->numPolygons; ++i) gePolygonDispose(ph->polygons[i]);
  free(ph->polygons);
  delete ph->vertexGrid;
  free(ph);
}

// A deep copy with capacities equal to the counts. The info bits come along, so a copy of a
// polyhedron still being built is open for adding as well. The search grid and the generated uvs
// are not carried over.
gePHedron* gePHedronCopy(const gePHedron* ph) {
  if (!ph) return nullptr;
  gePHedron* copy = gePHedronCreate(ph->numPolygons, ph->numVertices, ph->numVertexNormals,
                                    ph->numVertexUvs, ph->numEdges);
  if (!copy) return nullptr;
  for (int32_t i = 0; i < ph->numPolygons; ++i) {
    gePolygon* p = gePolygonCopy(ph->polygons[i]);
    if (p) copy->polygons[copy->numPolygons++] = p;
  }
  // The counts are tested because an empty array may be null, which memcpy does not allow even for
  // zero bytes.
  if (ph->numVertices) memcpy(copy->vertices, ph->vertices, size_t(ph->numVertices) * sizeof(MathVector));
  if (ph->numVertexNormals)
    memcpy(copy->vertexNormals, ph->vertexNormals, size_t(ph->numVertexNormals) * sizeof(MathVector));
  if (ph->numVertexUvs)
    memcpy(copy->vertexUvs, ph->vertexUvs, size_t(ph->numVertexUvs) * sizeof(float[2]));
  if (ph->numEdges) memcpy(copy->edges, ph->edges, size_t(ph->numEdges) * sizeof(geEdge));
  copy->numVertices = ph->numVertices;
  copy->numVertexNormals = ph->numVertexNormals;
  copy->numVertexUvs = ph->numVertexUvs;
  copy->numEdges = ph->numEdges;
  copy->smoothAngle = ph->smoothAngle;
  copy->singleMaterial = ph->singleMaterial;
  copy->useShading = ph->useShading;
  copy->info = ph->info;
  copy->normalsDirty = ph->normalsDirty;
  copy->edgesDirty = ph->edgesDirty;
  copy->minBound = ph->minBound;
  copy->maxBound = ph->maxBound;
  return copy;
}

// The array is lent, not copied: it stays the polyhedron's, and a later append may move it.
void gePHedronGetVertices(const gePHedron* ph, MathVector** vertices, int32_t* count) {
  *vertices = ph ? ph->vertices : nullptr;
  *count = ph ? ph->numVertices : 0;
}

// Hands out the addresses of the fields themselves, so the caller can install or replace the
// generated uvs. gePHedronDispose releases that array with free, so it has to come from malloc or
// its relatives.
void gePHedronGetGenUvs(gePHedron* ph, float (***genUvs)[2], int32_t** genUvCount,
                        int32_t** genUvValid, MathMatrix** genUvMatrix) {
  *genUvs = ph ? &ph->genUvs : nullptr;
  *genUvCount = ph ? &ph->genUvCount : nullptr;
  *genUvValid = ph ? &ph->genUvValid : nullptr;
  *genUvMatrix = ph ? &ph->genUvMatrix : nullptr;
}

int32_t gePHedronGetNumVertices(const gePHedron* ph) { return ph ? ph->numVertices : -1; }

gePHedron* gePHedronBeginNew() {
  gePHedron* ph = gePHedronCreate(100, 200, 0, 0, 0);
  if (!ph) fprintf(stderr, "gePHedronBeginNew: can't create polyhedron\n");
  return ph;
}

// Appends as given, without merging equal positions, so n vertices take n consecutive indices from
// the returned one on. Merging happens only in gePHedronCoordAddPolygon.
int32_t gePHedronAddVertices(gePHedron* ph, int32_t n, const MathVector* positions) {
  if (!ph) return RefuseAdding();
  return AppendEntries(ph, ph->vertices, ph->numVertices, ph->maxVertices, n, positions);
}

int32_t gePHedronAddVertexNormals(gePHedron* ph, int32_t n, const MathVector* normals) {
  if (!ph) return RefuseAdding();
  return AppendEntries(ph, ph->vertexNormals, ph->numVertexNormals, ph->maxVertexNormals, n,
                       normals);
}

int32_t gePHedronAddVertexUvs(gePHedron* ph, int32_t n, const float (*uvs)[2]) {
  if (!ph) return RefuseAdding();
  using Uv = float[2];
  return AppendEntries<Uv>(ph, ph->vertexUvs, ph->numVertexUvs, ph->maxVertexUvs, n, uvs);
}

// Takes ownership of the polygon unless adding is refused: when memory runs out it is disposed of
// here, while after a refusal it is still the caller's. It is not checked for degeneracy now;
// gePHedronEndNew does that for polygons not yet checked.
void gePHedronAddPolygon(gePHedron* ph, gePolygon* polygon) {
  if (Refused(ph)) {
    fprintf(stderr, "Must call one of gePHedronBegin functions first\n");
    return;
  }
  if (!polygon) return;
  if (!AppendPolygon(ph, polygon)) {
    fprintf(stderr, "gePHedronAddPolygon: Cannot allocate memory\n");
    gePolygonDispose(polygon);
  }
}

namespace {

// Creates a polygon of nvert entries and appends it; null (with the message) when it cannot.
gePolygon* StartPolygon(gePHedron* ph, int32_t nvert) {
  // The polygon joins the list before its indices are filled in, so a later failure has to take it
  // back with DropLastPolygon, while it is still the last one.
  gePolygon* polygon = gePolygonCreate(nvert);
  if (polygon && !AppendPolygon(ph, polygon)) {
    gePolygonDispose(polygon);
    polygon = nullptr;
  }
  if (!polygon) fprintf(stderr, "gePHedronAddPolygon: Error creating new polygon\n");
  return polygon;
}

// One polygon with normals of its own switches the whole polyhedron to vertex normals. The
// explicit bit also keeps gePHedronEndEdit from marking the normals for recomputation.
void MarkNormalsAndUvs(gePHedron* ph, gePolygon* polygon, bool normals, bool uvs) {
  polygon->hasVertexNormals = normals ? 1 : 0;
  if (normals) {
    ph->info |= HAS_EXPLICIT_VNORMALS;
    gePHedronSetNormalUsage(ph, USE_VERTEX_NORMALS);
  }
  if (uvs) ph->info |= HAS_EXPLICIT_UVS;
}

// Degenerate check and material, common to both ways of adding; false when the polygon was
// dropped again.
bool FinishAddedPolygon(gePHedron* ph, gePolygon* polygon, int32_t material) {
  if (!gePolygonCleanDegenerate(polygon, ph->numVertices, ph->vertices)) {
    DropLastPolygon(ph);
    return false;
  }
  // -1 means no material was given, so it neither changes the polygon nor sets HAS_SUB_MATERIALS.
  if (material != -1) {
    polygon->material = material;
    ph->info |= HAS_SUB_MATERIALS;
  }
  return true;
}

}  // namespace

// Adds a polygon by indices into arrays filled beforehand with the gePHedronAdd functions.
// normalIdx and uvIdx may be null; when given they hold nvert entries like vertexIdx. Degenerate
// polygons are dropped again.
void gePHedronIndexAddPolygon(gePHedron* ph, int32_t nvert, const int32_t* vertexIdx,
                              const int32_t* normalIdx, const int32_t* uvIdx, int32_t material,
                              int32_t concaveHint) {
  if (Refused(ph)) {
    fprintf(stderr, "Polyhedron not being edited\n");
    return;
  }
  if (!vertexIdx && nvert > 0) return;
  gePolygon* polygon = StartPolygon(ph, nvert);
  if (!polygon) return;
  const size_t bytes = size_t(nvert) * sizeof(int32_t);
  memcpy(polygon->vertexIdx, vertexIdx, bytes);
  gePolygonSetOutNvert(polygon);
  if (normalIdx) memcpy(polygon->normalIdx, normalIdx, bytes);
  if (uvIdx) {
    if (!gePolygonCreateUvlist(polygon)) {
      fprintf(stderr, "gePHedronAddPolygon: Error creating new polygon\n");
      DropLastPolygon(ph);
      return;
    }
    memcpy(polygon->uvIdx, uvIdx, bytes);
  }
  MarkNormalsAndUvs(ph, polygon, normalIdx != nullptr, uvIdx != nullptr);
  if (!FinishAddedPolygon(ph, polygon, material)) return;
  if (concaveHint != -1) {
    // Fewer than four entries cannot form a concave outline, whatever the hint says. A nonzero
    // hint is stored unverified here; gePHedronEndNew tests it against the geometry.
    polygon->concave = polygon->nvert < 4 ? 0 : concaveHint;
    ph->info |= HAS_SHAPE_HINTS;
  }
}

// Adds a polygon by coordinates. Positions within floatTol of an existing vertex reuse it, while
// normals and uvs get a new entry for each corner: two triangles with a common side and normals,
// added to an empty polyhedron, yield 4 vertices but 6 normals.
void gePHedronCoordAddPolygon(gePHedron* ph, int32_t nvert, const MathVector* positions,
                              const MathVector* normals, const float (*uvs)[2], int32_t material,
                              int32_t concaveHint) {
  if (Refused(ph)) {
    fprintf(stderr, "gePHedronCoordAddPolygon %s\n", "Must call one of gePHedronBegin functions first");
    return;
  }
  if (!positions && nvert > 0) return;
  gePolygon* polygon = StartPolygon(ph, nvert);
  if (!polygon) return;
  if (uvs && !gePolygonCreateUvlist(polygon)) {
    fprintf(stderr, "gePHedronAddPolygon: Error creating new polygon\n");
    DropLastPolygon(ph);
    return;
  }
  // One entry appended to an array growing by 200; a failure drops the polygon being added.
  auto Append = [ph](auto*& array, int32_t& count, int32_t& capacity, const void* value) {
    if (!geGrowArray(array, capacity, count + 1, 200)) {
      fprintf(stderr, "gePHedronCoordAddPolygon: Cannot allocate memory\n");
      DropLastPolygon(ph);
      return false;
    }
    // Copied as bytes because a uv entry is a float[2], which cannot be assigned.
    memcpy(&array[count++], value, sizeof(*array));
    return true;
  };
  for (int32_t k = 0; k < nvert; ++k) {
    // Also finds vertices appended for earlier corners of this same polygon.
    int32_t index = FindVertex(ph, positions[k]);
    if (index < 0) {
      if (!Append(ph->vertices, ph->numVertices, ph->maxVertices, &positions[k])) return;
      index = ph->numVertices - 1;
    }
    polygon->vertexIdx[k] = index;
    if (normals) {
      if (!Append(ph->vertexNormals, ph->numVertexNormals, ph->maxVertexNormals, &normals[k])) return;
      polygon->normalIdx[k] = ph->numVertexNormals - 1;
    }
    if (uvs) {
      if (!Append(ph->vertexUvs, ph->numVertexUvs, ph->maxVertexUvs, &uvs[k])) return;
      polygon->uvIdx[k] = ph->numVertexUvs - 1;
    }
  }
  gePolygonSetOutNvert(polygon);
  MarkNormalsAndUvs(ph, polygon, normals != nullptr, uvs != nullptr);
  if (!FinishAddedPolygon(ph, polygon, material)) return;
  if (concaveHint != -1) {
    // Here a nonzero hint only asks for the geometric test, whose result is stored, unlike in
    // gePHedronIndexAddPolygon.
    polygon->concave = (polygon->nvert < 4 || concaveHint == 0)
                           ? 0
                           : gePolygonChkConcave(polygon, ph->vertices);
    ph->info |= HAS_SHAPE_HINTS;
  }
  gePolygonCompNormal(polygon, ph->vertices);
}

namespace {

// Passed through the splitter's untyped context pointer to gePHedronAddPolygonCB.
struct SplitContext {
  gePHedron* ph;
  int32_t replace;  // slot the first usable piece takes, -1 once taken
};

}  // namespace

// Receives the pieces of a split polygon one by one and owns each. The first usable piece takes
// the slot of the original and the others go to the end of the list.
void gePHedronAddPolygonCB(void* context, gePolygon* piece) {
  auto* split = static_cast<SplitContext*>(context);
  gePHedron* ph = split->ph;
  // A degenerate piece leaves replace as it is, so the next usable piece still gets the slot.
  if (!gePolygonCleanDegenerate(piece, ph->numVertices, ph->vertices)) {
    fprintf(stderr, "gePHedronAddPolygonCB: degenerate polygon generated!\n");
    gePolygonDispose(piece);
    return;
  }
  if (split->replace >= 0) {
    gePolygonCompNormal(piece, ph->vertices);
    // The original's pointer is overwritten without being freed: gePHedronEndNew still holds it
    // and needs it if the split fails midway.
    ph->polygons[split->replace] = piece;
    split->replace = -1;
    return;
  }
  gePHedronAddPolygon(ph, piece);
}

// Closes building: drops degenerate polygons, computes normals, verifies concave hints and splits
// what is really concave. BEING_BUILT stays set until the end because the pieces are appended
// through gePHedronAddPolygon, which would refuse them otherwise.
void gePHedronEndNew(gePHedron* ph) {
  if (!ph) return;
  if (!(ph->info & BEING_BUILT)) {
    fprintf(stderr, "Polyhedron not created with gePHedronBeginNew\n");
    return;
  }
  int32_t i = 0;
  // The count is read anew on each round since splitting appends. If polygon 1 of 5 becomes three
  // pieces, one takes slot 1 and the others slots 5 and 6, where this loop reaches them later.
  while (i < ph->numPolygons) {
    gePolygon* polygon = ph->polygons[i];
    if (!polygon->degenerateChecked &&
        !gePolygonCleanDegenerate(polygon, ph->numVertices, ph->vertices)) {
      gePolygonDispose(polygon);
      RemovePolygonAt(ph, i);
      // No increment: the following polygon has moved into slot i.
      continue;
    }
    gePolygonCompNormal(polygon, ph->vertices);
    // Only polygons flagged concave are tested; one flagged convex is trusted to be so and never
    // split.
    if (polygon->concave) polygon->concave = gePolygonChkConcave(polygon, ph->vertices);
    if (polygon->concave && decomposeConcave) {
      SplitContext split = {ph, i};
      if (gePolygonToConvex(polygon, ph->vertices, gePHedronAddPolygonCB, &split)) {
        gePolygonDispose(polygon);
        if (split.replace >= 0) {
          fprintf(stderr,
                  "gePHedronEndNew: gePolygonToConvex did not fail but did not create anything\n");
          // No piece took the slot, so it still points to the polygon just freed and must go.
          RemovePolygonAt(ph, i);
          continue;
        }
      } else {
        fprintf(stderr, "gePHedronEndNew: gePolygonToConvex failed\n");
        // Pieces handed over before the failure stay appended; the slot keeps the polygon.
        if (split.replace < 0) {
          // The first piece sits in the slot of the original; it moves to the end of the list and
          // the original returns.
          gePolygon* first = ph->polygons[i];
          ph->polygons[i] = polygon;
          gePHedronAddPolygon(ph, first);
        }
      }
    }
    ++i;
  }
  ph->normalsDirty = 1;
  ph->edgesDirty = 1;
  ph->info &= ~BEING_BUILT;
}

void gePHedronBeginEdit(gePHedron* ph) {
  if (ph) ph->info |= BEING_EDITED;
}

// Ends editing. Only polygons without a valid normal get one computed, so code that moves the
// vertices of an existing polygon has to clear its normalValid. Explicit vertex normals are kept;
// others are marked for recomputation.
void gePHedronEndEdit(gePHedron* ph) {
  if (!ph) return;
  if (!(ph->info & BEING_EDITED)) {
    fprintf(stderr, "Polyhedron not being edited\n");
    return;
  }
  ph->info &= ~BEING_EDITED;
  for (int32_t i = 0; i < ph->numPolygons; ++i)
    if (!ph->polygons[i]->normalValid) gePolygonCompNormal(ph->polygons[i], ph->vertices);
  ph->edgesDirty = 1;
  if (!(ph->info & HAS_EXPLICIT_VNORMALS)) ph->normalsDirty = 1;
}

// Applies to all polyhedra at once. Vertices already merged stay merged, and existing grids are
// replaced at their next search because their cube side no longer fits.
void gePHedronSetFloatTol(float tolerance) { floatTol = tolerance; }

void gePHedronAddInfo(gePHedron* ph, int32_t bits) {
  if (ph) ph->info |= bits;
}

// Keeps the two usage bits exclusive. Any value other than exactly USE_VERTEX_NORMALS selects
// polygon normals, so that bit must not be combined with others in usage.
void gePHedronSetNormalUsage(gePHedron* ph, int32_t usage) {
  if (!ph) return;
  ph->info |= usage;
  if (usage == USE_VERTEX_NORMALS)
    ph->info = (ph->info | USE_VERTEX_NORMALS) & ~USE_POLYG_NORMALS;
  else
    ph->info = (ph->info | USE_POLYG_NORMALS) & ~USE_VERTEX_NORMALS;
}

// Gives up normals supplied by the caller and the smooth flags of the edges, then marks the
// normals for recomputation.
void gePHedronSmoothAll(gePHedron* ph) {
  if (!ph) return;
  gePHedronSetNormalUsage(ph, USE_VERTEX_NORMALS);
  ph->info &= ~(HAS_EXPLICIT_VNORMALS | HAS_EDGE_FLAGS);
  ph->normalsDirty = 1;
}

void gePHedronUseShading(gePHedron* ph, int32_t on) {
  if (ph) ph->useShading = on;
}

void gePHedronUseDistinctEdges(gePHedron* ph, int32_t on) {
  if (!ph) return;
  if (on) ph->info |= USE_DISTINCT_EDGES;
  else ph->info &= ~USE_DISTINCT_EDGES;
}

// Clearing the bit is enough to make this material count; the values stored in the polygons stay
// but are no longer announced.
void gePHedronSetSingleMaterial(gePHedron* ph, int32_t material) {
  if (!ph) return;
  ph->singleMaterial = material;
  ph->info &= ~HAS_SUB_MATERIALS;
}

// -1 also stands for a polyhedron whose polygons have materials of their own.
int32_t gePHedronGetSingleMaterial(const gePHedron* ph) {
  if (!ph || (ph->info & HAS_SUB_MATERIALS)) return -1;
  return ph->singleMaterial;
}

// materials must hold one entry per polygon, in list order.
void gePHedronSetSubMaterials(gePHedron* ph, const int32_t* materials) {
  if (!ph || !materials) return;
  for (int32_t i = 0; i < ph->numPolygons; ++i) ph->polygons[i]->material = materials[i];
  ph->info |= HAS_SUB_MATERIALS;
}

// Edges.

int geCompareEdges(const void* a, const void* b) {
  // Orders by vertex pair only. The polygon fields are left out so that the sides of neighbouring
  // polygons compare equal and can be merged, and so that a bare pair can serve as a search key.
  // Both vertices must already be in ascending order.
  const auto* x = static_cast<const geEdge*>(a);
  const auto* y = static_cast<const geEdge*>(b);
  if (x->firstVertex != y->firstVertex) return x->firstVertex < y->firstVertex ? -1 : 1;
  if (x->secondVertex != y->secondVertex) return x->secondVertex < y->secondVertex ? -1 : 1;
  return 0;
}

namespace {

// Side k, counted from 1, with its smaller vertex first, so neighbours running along it in
// opposite directions give the same pair. For a triangle 7, 3, 9 side 3 wraps round from 9 to 7
// and gives (7, 9).
void OrderedPair(const gePolygon* p, int32_t k, int32_t* a, int32_t* b) {
  const int32_t u = p->vertexIdx[k - 1];
  const int32_t v = p->vertexIdx[k == p->outNvert ? 0 : k];
  *a = u < v ? u : v;
  *b = u < v ? v : u;
}

}  // namespace

// Collects one record per side, sorts them by vertex pair, merges equal pairs into edges and
// finally looks up each side to fill the polygons' edgeIdx. Only the first outNvert entries of a
// polygon count as sides. Smooth flags start again at 0.
void gePHedronMakeEdgeList(gePHedron* ph) {
  if (!ph) return;
  if (ph->numPolygons == 0) {
    fprintf(stderr, "gePHedronMakeEdgeList: no polygons present\n");
    return;
  }
  // An upper bound, one edge per side; a closed cube of six quads has 24 sides and ends with 12
  // edges.
  int64_t total = 0;
  for (int32_t p = 0; p < ph->numPolygons; ++p) total += ph->polygons[p]->outNvert;
  if (total > INT32_MAX) {
    fprintf(stderr, "gePHedronMakeEdgeList: Cannot allocate memory\n");
    return;
  }
  geEdge* edges = static_cast<geEdge*>(realloc(ph->edges, size_t(total ? total : 1) * sizeof(geEdge)));
  if (!edges) {
    fprintf(stderr, "gePHedronMakeEdgeList: Cannot allocate memory\n");
    return;
  }
  // Stored at once, because realloc may have freed the old block.
  ph->edges = edges;
  ph->maxEdges = int32_t(total);
  int32_t n = 0;
  for (int32_t p = 0; p < ph->numPolygons; ++p) {
    const gePolygon* polygon = ph->polygons[p];
    for (int32_t k = 1; k <= polygon->outNvert; ++k) {
      int32_t a, b;
      OrderedPair(polygon, k, &a, &b);
      if (a != b) edges[n++] = {a, b, p, -1, 0};
    }
  }
  qsort(edges, size_t(n), sizeof(geEdge), geCompareEdges);
  int32_t kept = 0;
  bool shared = false;
  for (int32_t i = 0; i < n; ++i) {
    // Equal pairs are adjacent after sorting. If polygons 0 and 3 both have side (2, 5), their two
    // records become one edge naming both. With both places taken, a further record from a polygon
    // other than the first is not stored and only raises the shared flag.
    if (kept > 0 && geCompareEdges(&edges[kept - 1], &edges[i]) == 0) {
      geEdge& e = edges[kept - 1];
      if (edges[i].firstPolygon == e.firstPolygon) continue;
      if (e.secondPolygon == -1) e.secondPolygon = edges[i].firstPolygon;
      else shared = true;
      continue;
    }
    edges[kept++] = edges[i];
  }
  if (shared) ph->info |= HAS_SHARED_EDGES;
  ph->numEdges = kept;
  for (int32_t p = 0; p < ph->numPolygons; ++p) {
    gePolygon* polygon = ph->polygons[p];
    for (int32_t k = 1; k <= polygon->outNvert; ++k) {
      geEdge key = {0, 0, 0, 0, 0};
      OrderedPair(polygon, k, &key.firstVertex, &key.secondVertex);
      // A side from a vertex to itself has no edge: its entry names none rather than a
      // neighbour's edge or one past the list.
      if (key.firstVertex == key.secondVertex) {
        polygon->edgeIdx[k - 1] = -1;
        continue;
      }
      // Finds the first edge not below the key. Every side with two different vertices was entered
      // above, so that edge is the side's own and lo stays below kept.
      int32_t lo = 0, hi = kept;
      while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (geCompareEdges(&edges[mid], &key) < 0) lo = mid + 1;
        else hi = mid;
      }
      polygon->edgeIdx[k - 1] = lo;
    }
  }
  if (kept > 0) {
    // If shrinking fails, ph->edges still points to the larger block, which stays valid.
    if (auto* shrunk = static_cast<geEdge*>(realloc(edges, size_t(kept) * sizeof(geEdge))))
      ph->edges = shrunk;
  }
  ph->maxEdges = kept > 0 ? kept : ph->maxEdges;
}

// The way to get an up-to-date edge list: call it before reading edges or edgeIdx after a change.
int32_t gePHedronGetNumEdges(gePHedron* ph) {
  if (!ph) return -1;
  if (ph->edgesDirty) {
    gePHedronMakeEdgeList(ph);
    ph->edgesDirty = 0;
  }
  return ph->numEdges;
}

// Answers from the list as it stands, without rebuilding it. It is 0 as well when no flags have
// been computed, and for the -1 that edgeIdx holds for a side without an edge.
int32_t geEdgeIsSmooth(const gePHedron* ph, int32_t index) {
  if (!ph) return 0;
  if (index >= ph->numEdges) {
    fprintf(stderr, "Error: Edge Index %d >= than number of edges %d\n", index, ph->numEdges);
    return 0;
  }
  if (index < 0 || !(ph->info & HAS_EDGE_FLAGS)) return 0;
  return ph->edges[index].smooth;
}

void gePHedronSetSmoothAngle(gePHedron* ph, float angle) {
  if (!ph) return;
  // Stored before the flags are computed, since that call receives only the polyhedron.
  ph->smoothAngle = angle;
  gePolyhedronSetSmoothFlags(ph);
  ph->info |= HAS_EDGE_FLAGS;
  gePHedronSetNormalUsage(ph, USE_VERTEX_NORMALS);
  ph->normalsDirty = 1;
}

// Bounds and transforms.

int32_t gePHedronBoundingBox(gePHedron* ph, MathVector* min, MathVector* max) {
  if (!ph) return 0;
  // Once both bits are set the stored box is returned without looking at the vertices.
  if ((ph->info & HAS_MIN_BOUND) && (ph->info & HAS_MAX_BOUND)) {
    *min = ph->minBound;
    *max = ph->maxBound;
    return 1;
  }
  // min and max stay untouched in this case, so the result must be tested before they are used.
  if (ph->numVertices == 0) return 0;
  MathVector lo = ph->vertices[0], hi = ph->vertices[0];
  for (int32_t i = 1; i < ph->numVertices; ++i) {
    const MathVector& v = ph->vertices[i];
    // fmin and fmax return the other operand when one is NaN, so such a coordinate does not spread
    // into the box.
    lo.x = std::fmin(lo.x, v.x), lo.y = std::fmin(lo.y, v.y), lo.z = std::fmin(lo.z, v.z);
    hi.x = std::fmax(hi.x, v.x), hi.y = std::fmax(hi.y, v.y), hi.z = std::fmax(hi.z, v.z);
  }
  ph->minBound = lo;
  ph->maxBound = hi;
  ph->info |= HAS_MIN_BOUND | HAS_MAX_BOUND;
  *min = lo;
  *max = hi;
  return 1;
}

void gePHedronListBoundingBox(gePHedron* const* list, int32_t count, MathVector* min,
                              MathVector* max) {
  *min = {0, 0, 0};
  *max = {0, 0, 0};
  if (!list || count <= 0) return;
  gePHedronBoundingBox(list[0], min, max);
  for (int32_t i = 1; i < count; ++i) {
    MathVector lo, hi;
    // An entry without a box leaves lo and hi unset and must not be merged.
    if (!gePHedronBoundingBox(list[i], &lo, &hi)) continue;
    min->x = std::fmin(min->x, lo.x), min->y = std::fmin(min->y, lo.y), min->z = std::fmin(min->z, lo.z);
    max->x = std::fmax(max->x, hi.x), max->y = std::fmax(max->y, hi.y), max->z = std::fmax(max->z, hi.z);
  }
}

namespace {

// Multiplies a row vector by the matrix, with the translation in row 3; the fourth column is
// ignored. An identity with m[3][0] = 5 takes (1, 2, 3) to (6, 2, 3).
void TransformPoint(MathVector* v, const MathMatrix m) {
  // Copied first because each result overwrites a coordinate the next lines still need.
  const float x = v->x, y = v->y, z = v->z;
  v->x = x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0];
  v->y = x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1];
  v->z = x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2];
}

}  // namespace

void gePHedronTransform(gePHedron* ph, const MathMatrix matrix) {
  if (!ph || ph->numVertices == 0) return;
  for (int32_t i = 0; i < ph->numVertices; ++i) TransformPoint(&ph->vertices[i], matrix);
  TransformPoint(&ph->minBound, matrix);
  TransformPoint(&ph->maxBound, matrix);
  // The positions changed but not their count, which FindVertex could not detect by itself.
  DropVertexGrid(ph);
}

// Scales the whole list by one factor about the origin, so the entries keep their relative places
// and the largest absolute coordinate becomes size. Coordinates from -4 to 2 with size 10 give a
// factor of 2.5 and end at -10 to 5.
void gePHedronScaleToMax(gePHedron* const* list, int32_t count, float size) {
  if (!list || count <= 0) return;
  MathVector lo, hi;
  gePHedronListBoundingBox(list, count, &lo, &hi);
  float m = 0;
  for (float c : {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z}) m = std::fmax(m, std::fabs(c));
  // A list boxed at the origin, or with an infinite coordinate, has no scale that reaches the
  // size; nor has one so small that the scale overflows. Such a list is left as it is.
  if (!(m > 0) || !std::isfinite(m)) return;
  const float s = size / m;
  // Also leaves the list alone for a size that is zero, negative or NaN.
  if (!(s > 0) || !std::isfinite(s)) return;
  MathMatrix scale;
  memcpy(scale, MathIdentityMatrix, sizeof(MathMatrix));
  scale[0][0] = scale[1][1] = scale[2][2] = s;
  for (int32_t i = 0; i < count; ++i) gePHedronTransform(list[i], scale);
}

// Clean-up.

namespace {

// Marks what the index lists use, packs the used entries and renumbers the lists. One array
// (vertices, normals or uvs) at a time.
template <typename T>
void PackUsed(T*& array, int32_t& count, int32_t& capacity, const std::vector<char>& used,
              std::vector<int32_t>& map) {
  // With used = 1, 0, 1 the map becomes 0, -1, 1 and entry 2 moves to slot 1. n never passes i, so
  // no entry is overwritten before it has been read.
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i) {
    map[size_t(i)] = used[size_t(i)] ? n : -1;
    if (used[size_t(i)]) memmove(&array[n++], &array[i], sizeof(T));
  }
  // Nothing was dropped, so the map changes no index and the caller can skip renumbering.
  if (n == count) return;
  count = n;
  capacity = n;
  if (n == 0) {
    // Freed explicitly, because realloc to size zero has no dependable result.
    free(array);
    array = nullptr;
  } else if (T* shrunk = static_cast<T*>(realloc(array, size_t(n) * sizeof(T)))) {
    array = shrunk;
  }
}

// Renumbers an index through the map; an index outside it (one left unchecked because its
// corner's vertex was reset) becomes 0.
int32_t Renumber(int32_t index, const std::vector<int32_t>& map) {
  if (index < 0 || size_t(index) >= map.size()) return 0;
  return map[size_t(index)] < 0 ? 0 : map[size_t(index)];
}

}  // namespace

// Resets indices that name nothing, then removes vertices, normals and uvs no polygon uses. All
// marking is done before any packing, since the checks need the old counts.
void gePHedronCleanUp(gePHedron* ph) {
  if (!ph) return;
  const bool hasNormals = ph->numVertexNormals > 0;
  const bool hasUvs = ph->numVertexUvs > 0;
  std::vector<char> usedV, usedN, usedT;
  std::vector<int32_t> mapV, mapN, mapT;
  // All working memory is obtained before anything is changed, so running out of it leaves the
  // polyhedron as it was.
  try {
    // One spare entry lets a reset index mark slot 0 even when there are no vertices. The map has
    // no spare, so its size is the exact limit Renumber checks against.
    usedV.assign(size_t(ph->numVertices) + 1, 0);
    mapV.assign(size_t(ph->numVertices), -1);
    if (hasNormals) usedN.assign(size_t(ph->numVertexNormals) + 1, 0), mapN.assign(size_t(ph->numVertexNormals), -1);
    if (hasUvs) usedT.assign(size_t(ph->numVertexUvs) + 1, 0), mapT.assign(size_t(ph->numVertexUvs), -1);
  } catch (const std::bad_alloc&) {
    fprintf(stderr, "gePHedronCleanUp: Cannot allocate memory\n");
    return;
  }
  for (int32_t p = 0; p < ph->numPolygons; ++p) {
    gePolygon* polygon = ph->polygons[p];
    // Runs over all nvert entries, not just the outNvert ones that form edges.
    for (int32_t k = 0; k < polygon->nvert; ++k) {
      // Values from -5 to -1 are accepted as they are: they mark no vertex and the renumbering
      // below skips them.
      int32_t& v = polygon->vertexIdx[k];
      // The normal and texture indices of an entry whose vertex was reset are checked too:
      // left as they are they could name nothing.
      if (v < -5 || v >= ph->numVertices) {
        geDebugPrint(-1, "gePHedronCleanup: pgn %d vertex id %d (%d) reset\n", p, k, v);
        v = 0;
        usedV[0] = 1;
      } else if (v >= 0) {
        usedV[size_t(v)] = 1;
      }
      if (hasNormals) {
        int32_t& n = polygon->normalIdx[k];
        if (n < 0 || n >= ph->numVertexNormals) {
          geDebugPrint(-1, "gePHedronCleanup: pgn %d normal id %d (%d) reset\n", p, k, n);
          n = 0;
        }
        usedN[size_t(n)] = 1;
      }
      if (hasUvs && polygon->uvIdx) {
        int32_t& t = polygon->uvIdx[k];
        if (t < 0 || t >= ph->numVertexUvs) {
          geDebugPrint(-1, "gePHedronCleanup: pgn %d text id %d (%d) reset\n", p, k, t);
          t = 0;
        }
        usedT[size_t(t)] = 1;
      }
    }
  }
  const int32_t oldV = ph->numVertices, oldN = ph->numVertexNormals, oldT = ph->numVertexUvs;
  PackUsed(ph->vertices, ph->numVertices, ph->maxVertices, usedV, mapV);
  if (ph->numVertices != oldV) {
    // The grid stores vertex indices, which packing has just changed.
    DropVertexGrid(ph);
    for (int32_t p = 0; p < ph->numPolygons; ++p) {
      gePolygon* polygon = ph->polygons[p];
      for (int32_t k = 0; k < polygon->nvert; ++k)
        if (polygon->vertexIdx[k] >= 0) polygon->vertexIdx[k] = Renumber(polygon->vertexIdx[k], mapV);
    }
  }
  if (hasNormals) {
    PackUsed(ph->vertexNormals, ph->numVertexNormals, ph->maxVertexNormals, usedN, mapN);
    // The count alone tells whether anything moved, as packing keeps the order: with an equal
    // count each entry is still in its place.
    if (ph->numVertexNormals != oldN)
      for (int32_t p = 0; p < ph->numPolygons; ++p) {
        gePolygon* polygon = ph->polygons[p];
        for (int32_t k = 0; k < polygon->nvert; ++k)
          polygon->normalIdx[k] = Renumber(polygon->normalIdx[k], mapN);
      }
  }
  if (hasUvs) {
    PackUsed(ph->vertexUvs, ph->numVertexUvs, ph->maxVertexUvs, usedT, mapT);
    if (ph->numVertexUvs != oldT)
      for (int32_t p = 0; p < ph->numPolygons; ++p) {
        gePolygon* polygon = ph->polygons[p];
        if (!polygon->uvIdx) continue;
        for (int32_t k = 0; k < polygon->nvert; ++k)
          polygon->uvIdx[k] = Renumber(polygon->uvIdx[k], mapT);
      }
  }
}
