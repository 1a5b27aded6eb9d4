#include "render/gePHedronUtil.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "channels/fast_sqrt.h"

int32_t do_glassner = 1;

namespace {

float Dot(const MathVector& a, const MathVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

void Add(MathVector* sum, const MathVector& v) {
  sum->x += v.x;
  sum->y += v.y;
  sum->z += v.z;
}

// Stores v as normal k: the array grows by 200 when k is beyond it, v is normalised when
// longer than 0.0001, and the count grows to k + 1.
bool StoreNormal(gePHedron* ph, int32_t k, MathVector v) {
  if (k >= ph->maxVertexNormals) {
    const int32_t grown = k + 200;
    void* p = realloc(ph->vertexNormals, size_t(grown) * sizeof(MathVector));
    if (!p) {
      fprintf(stderr, "Error: can't reallocate vnormals array\n");
      return false;
    }
    ph->vertexNormals = static_cast<MathVector*>(p);
    ph->maxVertexNormals = grown;
  }
  const float length = MathSqrtf(Dot(v, v));
  if (length > 0.0001f) {
    v.x /= length;
    v.y /= length;
    v.z /= length;
  }
  ph->vertexNormals[k] = v;
  if (k >= ph->numVertexNormals) ph->numVertexNormals = k + 1;
  return true;
}

bool ValidVertex(const gePHedron* ph, int32_t v) { return v >= 0 && v < ph->numVertices; }

// Sum of the face normals of the corners at each vertex, normalised.
std::vector<MathVector> PerVertexAverages(const gePHedron* ph) {
  std::vector<MathVector> sums(size_t(ph->numVertices), MathVector{0, 0, 0});
  for (int32_t p = 0; p < ph->numPolygons; ++p) {
    const gePolygon* polygon = ph->polygons[p];
    for (int32_t k = 0; k < polygon->nvert; ++k)
      if (ValidVertex(ph, polygon->vertexIdx[k]))
        Add(&sums[size_t(polygon->vertexIdx[k])], polygon->normal);
  }
  for (MathVector& v : sums) {
    const float length = MathSqrtf(Dot(v, v));
    if (length > 0.0001f) v = {v.x / length, v.y / length, v.z / length};
  }
  return sums;
}

// Other polygon of edge e seen from polygon p (-1 at a border).
int32_t Across(const geEdge& e, int32_t p) { return e.firstPolygon == p ? e.secondPolygon : e.firstPolygon; }

// First edge of polygon q other than e with vertex v as an endpoint, or -1.
int32_t NextEdgeAt(const gePHedron* ph, int32_t q, int32_t e, int32_t v) {
  if (q < 0 || q >= ph->numPolygons) return -1;
  const gePolygon* polygon = ph->polygons[q];
  for (int32_t k = 0; k < polygon->outNvert; ++k) {
    const int32_t idx = polygon->edgeIdx[k];
    if (idx == e || idx < 0 || idx >= ph->numEdges) continue;
    if (ph->edges[idx].firstVertex == v || ph->edges[idx].secondVertex == v) return idx;
  }
  return -1;
}

void GiveCorner(gePHedron* ph, int32_t p, int32_t v, int32_t k) {
  if (p < 0 || p >= ph->numPolygons) return;
  gePolygon* polygon = ph->polygons[p];
  for (int32_t c = 0; c < polygon->nvert; ++c)
    if (polygon->vertexIdx[c] == v) {
      polygon->normalIdx[c] = k;
      return;
    }
}

// Position quantised to thousandths, in 64 bits: trunc(x * 1000), NaN as 0, clamped far out.
int64_t Quantise(float x) {
  const double q = std::trunc(double(x) * 1000.0);
  if (!(q == q)) return 0;
  if (q > 1e15) return int64_t(1e15);
  if (q < -1e15) return -int64_t(1e15);
  return int64_t(q);
}

struct CornerNode {
  int32_t polygon;
  int32_t corner;
  int64_t q[3];
  int32_t state;  // 0 waiting, 1 in the group being formed, 2 done
};

}  // namespace

void gePolyhedronSetSmoothFlags(gePHedron* ph) {
  if (!ph) return;
  if (ph->edgesDirty) {
    gePHedronMakeEdgeList(ph);
    ph->edgesDirty = 0;
  }
  const float c = std::cos(ph->smoothAngle);
  for (int32_t i = 0; i < ph->numEdges; ++i) {
    geEdge& e = ph->edges[i];
    if (e.secondPolygon == -1) {
      e.smooth = 1;
      continue;
    }
    if (e.firstPolygon < 0 || e.firstPolygon >= ph->numPolygons || e.secondPolygon < 0 ||
        e.secondPolygon >= ph->numPolygons) {
      e.smooth = 1;
      continue;
    }
    e.smooth = Dot(ph->polygons[e.firstPolygon]->normal, ph->polygons[e.secondPolygon]->normal) > c;
  }
}

void gePHedronSetVertexNormals(gePHedron* ph) {
  if (!ph) return;
  if (ph->info & HAS_EDGE_FLAGS) {
    if ((ph->info & HAS_SHARED_EDGES) || do_glassner) gePHedronHashVertexNorms(ph);
    else gePHedronWalkVertexNorms(ph);
  } else if (!(ph->info & HAS_EXPLICIT_VNORMALS)) {
    gePHedronSetVertexNormsPerVertex(ph);
  }
}

void gePHedronSetVertexNormsPerVertex(gePHedron* ph) {
  if (!ph) return;
  std::vector<MathVector> sums;
  MathVector* array = nullptr;
  try {
    sums = PerVertexAverages(ph);
  } catch (const std::bad_alloc&) {
    return;
  }
  if (ph->numVertices > 0) {
    array = static_cast<MathVector*>(malloc(size_t(ph->numVertices) * sizeof(MathVector)));
    if (!array) return;
    for (int32_t i = 0; i < ph->numVertices; ++i) array[i] = sums[size_t(i)];
  }
  free(ph->vertexNormals);
  ph->vertexNormals = array;
  ph->numVertexNormals = ph->maxVertexNormals = ph->numVertices;
  for (int32_t p = 0; p < ph->numPolygons; ++p) {
    gePolygon* polygon = ph->polygons[p];
    for (int32_t k = 0; k < polygon->nvert; ++k) polygon->normalIdx[k] = polygon->vertexIdx[k];
  }
}

// Corners are bucketed by their quantised position and grouped with the first waiting corner
// of the bucket when their positions agree within a thousandth of the model's largest extent
// and their face normals lie within the crease angle of that corner's.
void gePHedronHashVertexNorms(gePHedron* ph) {
  if (!ph) return;
  constexpr int kBuckets = 1024;
  std::vector<std::vector<CornerNode>> buckets;
  try {
    buckets.resize(kBuckets);
    for (int32_t p = 0; p < ph->numPolygons; ++p) {
      const gePolygon* polygon = ph->polygons[p];
      for (int32_t k = 0; k < polygon->nvert; ++k) {
        const int32_t v = polygon->vertexIdx[k];
        if (!ValidVertex(ph, v)) continue;
        CornerNode node = {p, k, {0, 0, 0}, 0};
        const MathVector& x = ph->vertices[v];
        node.q[0] = Quantise(x.x), node.q[1] = Quantise(x.y), node.q[2] = Quantise(x.z);
        const uint64_t h = (3 * uint64_t(std::llabs(node.q[0])) + 5 * uint64_t(std::llabs(node.q[1])) +
                            7 * uint64_t(std::llabs(node.q[2]))) *
                           1024 / 1000;
        buckets[h % kBuckets].push_back(node);
      }
    }
  } catch (const std::bad_alloc&) {
    return;
  }
  MathVector lo, hi;
  double extent = 0;
  if (gePHedronBoundingBox(ph, &lo, &hi))
    extent = std::fmax(std::fabs(double(hi.x) - lo.x),
                       std::fmax(std::fabs(double(hi.y) - lo.y), std::fabs(double(hi.z) - lo.z)));
  const double tolerance = 0.001 * extent;
  const float threshold = std::cos(ph->smoothAngle);
  auto close = [tolerance](const CornerNode& a, const CornerNode& b) {
    for (int axis = 0; axis < 3; ++axis) {
      const int64_t d = a.q[axis] - b.q[axis];
      if (d != 0 && !(std::fabs(double(d)) * 0.001 < tolerance)) return false;
    }
    return true;
  };
  // Positions within the tolerance lie in the same or a neighbouring cube of side `cell`
  // (in thousandths): each node is compared with the later nodes of its chain in those cubes
  // only, which gives the same groups as comparing it with every later node of the chain.
  const double tolQ = tolerance * 1000;
  // A model whose extent is not a number (points not a number or infinite on every axis)
  // compares positions by equality alone: cubes of the least side.
  const int64_t cell = !(tolQ >= 1) ? 1 : tolQ > 1e15 ? int64_t(1e15) : int64_t(std::ceil(tolQ));
  auto cubeOf = [cell](int64_t q) { return q >= 0 ? q / cell : -((-q + cell - 1) / cell); };
  struct Entry {
    int64_t cube[3];
    size_t position;  // in chain order
    bool operator<(const Entry& o) const {
      for (int a = 0; a < 3; ++a)
        if (cube[a] != o.cube[a]) return cube[a] < o.cube[a];
      return position < o.position;
    }
  };
  int32_t next = 0;
  std::vector<Entry> entries;
  std::vector<size_t> group;
  for (auto& chain : buckets) {
    // Nodes were pushed at the head of their chain: the chain runs from the last pushed.
    const size_t n = chain.size();
    auto at = [&chain, n](size_t i) -> CornerNode& { return chain[n - 1 - i]; };
    entries.clear();
    for (size_t i = 0; i < n; ++i)
      entries.push_back({{cubeOf(at(i).q[0]), cubeOf(at(i).q[1]), cubeOf(at(i).q[2])}, i});
    std::sort(entries.begin(), entries.end());
    size_t start = 0;
    for (;;) {
      while (start < n && at(start).state == 2) ++start;
      if (start == n) break;
      CornerNode& first = at(start);
      const MathVector& faceN = ph->polygons[first.polygon]->normal;
      group.assign(1, start);
      const int64_t cube[3] = {cubeOf(first.q[0]), cubeOf(first.q[1]), cubeOf(first.q[2])};
      for (int64_t dx = -1; dx <= 1; ++dx)
        for (int64_t dy = -1; dy <= 1; ++dy)
          for (int64_t dz = -1; dz <= 1; ++dz) {
            const Entry key = {{cube[0] + dx, cube[1] + dy, cube[2] + dz}, start + 1};
            for (auto it = std::lower_bound(entries.begin(), entries.end(), key);
                 it != entries.end() && it->cube[0] == key.cube[0] && it->cube[1] == key.cube[1] &&
                 it->cube[2] == key.cube[2];
                 ++it) {
              const CornerNode& q = at(it->position);
              if (close(q, first) && Dot(ph->polygons[q.polygon]->normal, faceN) > threshold)
                group.push_back(it->position);
            }
          }
      std::sort(group.begin(), group.end());
      MathVector sum = {0, 0, 0};
      for (size_t i : group) Add(&sum, ph->polygons[at(i).polygon]->normal);
      const bool stored = StoreNormal(ph, next, sum);
      for (size_t i : group) {
        CornerNode& q = at(i);
        if (stored) ph->polygons[q.polygon]->normalIdx[q.corner] = next;
        q.state = 2;
      }
      ++next;
    }
  }
}

void initHardEdgeInfo(const gePHedron* ph, int32_t* table) {
  for (int32_t v = 0; v < ph->numVertices; ++v) table[v] = -1;
  for (int32_t i = 0; i < ph->numEdges; ++i) {
    if (geEdgeIsSmooth(ph, i)) continue;
    for (int32_t v : {ph->edges[i].firstVertex, ph->edges[i].secondVertex})
      if (ValidVertex(ph, v) && table[v] == -1) table[v] = i;
  }
}

void gePHedronWalkVertexNorms(gePHedron* ph) {
  if (!ph) return;
  ph->numVertexNormals = 0;
  int32_t k = 0;
  if (ph->edgesDirty) {
    gePHedronMakeEdgeList(ph);
    ph->edgesDirty = 0;
  }
  std::vector<int32_t> hard, deferred;
  try {
    hard.resize(size_t(ph->numVertices));
    deferred.assign(size_t(ph->numVertices), -1);
  } catch (const std::bad_alloc&) {
    return;
  }
  initHardEdgeInfo(ph, hard.data());
  // A fan visits each polygon at the vertex at most twice; more steps mean edges that do not
  // form a fan, and the walk stops there.
  const int64_t maxSteps = 2 * int64_t(ph->numPolygons) + 4;
  for (int32_t v = 0; v < ph->numVertices; ++v) {
    const int32_t e0 = hard[size_t(v)];
    if (e0 < 0) {
      deferred[size_t(v)] = k++;
      continue;
    }
    const geEdge& start = ph->edges[e0];
    bool border = false;
    int32_t p, e;
    if (start.secondPolygon == -1) {
      p = start.firstPolygon;
      e = e0;
      border = true;
    } else {
      p = Across(start, start.firstPolygon);
      e = NextEdgeAt(ph, p, e0, v);
    }
    MathVector sum = {0, 0, 0};
    for (int64_t step = 0;; ++step) {
      if (p >= 0 && p < ph->numPolygons) Add(&sum, ph->polygons[p]->normal);
      if (step > maxSteps) {
        StoreNormal(ph, k++, sum);
        break;
      }
      if (e == e0) {
        GiveCorner(ph, p, v, k);
        StoreNormal(ph, k++, sum);
        break;
      }
      if (e < 0) {
        StoreNormal(ph, k++, sum);
        if (border) break;
        border = true;
        sum = {0, 0, 0};
        p = Across(start, start.secondPolygon);
        e = NextEdgeAt(ph, p, e0, v);
        continue;
      }
      GiveCorner(ph, p, v, k);
      if (!geEdgeIsSmooth(ph, e)) {
        StoreNormal(ph, k++, sum);
        sum = {0, 0, 0};
      }
      const int32_t q = Across(ph->edges[e], p);
      e = NextEdgeAt(ph, q, e, v);
      p = q;
    }
  }
  std::vector<MathVector> sums(size_t(ph->numVertices), MathVector{0, 0, 0});
  for (int32_t p = 0; p < ph->numPolygons; ++p) {
    gePolygon* polygon = ph->polygons[p];
    for (int32_t c = 0; c < polygon->nvert; ++c) {
      const int32_t v = polygon->vertexIdx[c];
      if (!ValidVertex(ph, v) || deferred[size_t(v)] < 0) continue;
      Add(&sums[size_t(v)], polygon->normal);
      polygon->normalIdx[c] = deferred[size_t(v)];
    }
  }
  for (int32_t v = 0; v < ph->numVertices; ++v)
    if (deferred[size_t(v)] >= 0) StoreNormal(ph, deferred[size_t(v)], sums[size_t(v)]);
}

void gePHedronCompleteVertexNorms(gePHedron* ph, int32_t smooth) {
  if (!ph) return;
  if (smooth) {
    std::vector<MathVector> averages;
    std::vector<int32_t> made;
    try {
      averages = PerVertexAverages(ph);
      made.assign(size_t(ph->numVertices), -1);
    } catch (const std::bad_alloc&) {
      return;
    }
    for (int32_t p = 0; p < ph->numPolygons; ++p) {
      gePolygon* polygon = ph->polygons[p];
      if (polygon->hasVertexNormals) continue;
      for (int32_t c = 0; c < polygon->nvert; ++c) {
        const int32_t v = polygon->vertexIdx[c];
        if (!ValidVertex(ph, v)) continue;
        if (made[size_t(v)] < 0) {
          if (!StoreNormal(ph, ph->numVertexNormals, averages[size_t(v)])) return;
          made[size_t(v)] = ph->numVertexNormals - 1;
        }
        polygon->normalIdx[c] = made[size_t(v)];
      }
      polygon->hasVertexNormals = 1;
    }
  } else {
    for (int32_t p = 0; p < ph->numPolygons; ++p) {
      gePolygon* polygon = ph->polygons[p];
      if (polygon->hasVertexNormals) continue;
      const int32_t k = ph->numVertexNormals;
      if (!StoreNormal(ph, k, polygon->normal)) return;
      for (int32_t c = 0; c < polygon->nvert; ++c) polygon->normalIdx[c] = k;
    }
  }
  ph->normalsDirty = 0;
}
