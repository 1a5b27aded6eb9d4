#include "render/gePolygon.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "channels/fast_sqrt.h"
#include "render/geDebug.h"
#include "render/gePolygonDecompose.h"

gePolygon* gePolygonCreate(int32_t nvert) {
  if (nvert < 3) {
    fprintf(stderr, "gePolygonCreate: nvert %d < 3\n", nvert);
    return nullptr;
  }
  auto* p = static_cast<gePolygon*>(calloc(1, sizeof(gePolygon)));
  if (!p) return nullptr;
  p->vertexIdx = static_cast<int32_t*>(calloc(size_t(nvert), sizeof(int32_t)));
  p->edgeIdx = static_cast<int32_t*>(calloc(size_t(nvert), sizeof(int32_t)));
  p->normalIdx = static_cast<int32_t*>(calloc(size_t(nvert), sizeof(int32_t)));
  if (!p->vertexIdx || !p->edgeIdx || !p->normalIdx) {
    gePolygonDispose(p);
    return nullptr;
  }
  p->nvert = nvert;
  p->outNvert = nvert;
  p->material = -1;
  p->concave = 1;
  return p;
}

int32_t gePolygonCreateUvlist(gePolygon* polygon) {
  if (polygon->uvIdx) return 1;
  polygon->uvIdx = static_cast<int32_t*>(calloc(size_t(polygon->nvert), sizeof(int32_t)));
  return polygon->uvIdx != nullptr;
}

void gePolygonDispose(gePolygon* polygon) {
  if (!polygon) return;
  free(polygon->vertexIdx);
  free(polygon->edgeIdx);
  free(polygon->uvIdx);
  free(polygon->normalIdx);
  free(polygon);
}

void gePolygonSetOutNvert(gePolygon* polygon) {
  if (!polygon) return;
  polygon->outNvert = polygon->nvert;
  for (int32_t k = 0; k < polygon->nvert; ++k)
    if (polygon->vertexIdx[k] < 0) {
      polygon->outNvert = k;
      break;
    }
}

gePolygon* gePolygonCopy(const gePolygon* polygon) {
  if (!polygon) return nullptr;
  gePolygon* copy = gePolygonCreate(polygon->nvert);
  if (!copy) return nullptr;
  const size_t bytes = size_t(polygon->nvert) * sizeof(int32_t);
  memcpy(copy->vertexIdx, polygon->vertexIdx, bytes);
  memcpy(copy->normalIdx, polygon->normalIdx, bytes);
  memcpy(copy->edgeIdx, polygon->edgeIdx, bytes);
  if (polygon->uvIdx) {
    if (!gePolygonCreateUvlist(copy)) {
      gePolygonDispose(copy);
      return nullptr;
    }
    memcpy(copy->uvIdx, polygon->uvIdx, bytes);
  }
  copy->outNvert = polygon->outNvert;
  copy->normal = polygon->normal;
  copy->material = polygon->material;
  copy->concave = polygon->concave;
  copy->hasVertexNormals = polygon->hasVertexNormals;
  copy->normalValid = polygon->normalValid;
  return copy;
}

void gePolygonCompNormal(gePolygon* polygon, const MathVector* vertices) {
  MathVector n = {0, 0, 0};
  const int32_t count = polygon->outNvert;
  for (int32_t i = 0; i < count; ++i) {
    const MathVector& a = vertices[polygon->vertexIdx[i]];
    const MathVector& b = vertices[polygon->vertexIdx[i + 1 < count ? i + 1 : 0]];
    n.x += (a.y - b.y) * (a.z + b.z);
    n.y += (a.z - b.z) * (a.x + b.x);
    n.z += (a.x - b.x) * (a.y + b.y);
  }
  n.x *= 0.5f;
  n.y *= 0.5f;
  n.z *= 0.5f;
  const float length = MathSqrtf(n.x * n.x + n.y * n.y + n.z * n.z);
  if (length > 0.0001f) {
    n.x /= length;
    n.y /= length;
    n.z /= length;
  }
  polygon->normal = n;
  polygon->normalValid = 1;
}

int32_t gePolygonChkConcave(const gePolygon* polygon, const MathVector* vertices) {
  if (polygon->outNvert != polygon->nvert) {
    geDebugPrint(2, "gePolygonChkConcave: nvert != outNvert\n");
    return 1;
  }
  const int32_t n = polygon->nvert;
  MathVector previous = {0, 0, 0};
  for (int32_t i = 0; i < n; ++i) {
    const MathVector& p = vertices[polygon->vertexIdx[i > 0 ? i - 1 : n - 1]];
    const MathVector& v = vertices[polygon->vertexIdx[i]];
    const MathVector& q = vertices[polygon->vertexIdx[i + 1 < n ? i + 1 : 0]];
    const MathVector in = {v.x - p.x, v.y - p.y, v.z - p.z};
    const MathVector out = {q.x - v.x, q.y - v.y, q.z - v.z};
    MathVector cross;
    VctCross(&in, &out, &cross);
    if (i > 0 && VctDot(&cross, &previous) < 0) return 1;
    // A straight or repeated corner turns neither way: the corners either side of it are
    // compared with each other, so a reflex corner between two straight ones is still seen.
    if (cross.x != 0 || cross.y != 0 || cross.z != 0) previous = cross;
  }
  return 0;
}

int32_t gePolygonColinear(const float* a, const float* b, const float* c, float tolerance) {
  const float dx = a[0] - c[0];
  const float dy = a[1] - c[1];
  return std::fabs(dy * (b[0] - a[0]) - dx * (b[1] - a[1])) < tolerance;
}

namespace {

// Side of p against the line through a and b, dy p.x - dx p.y - k with k = dy a.x - dx a.y,
// taken relative to a: so evaluated, a and b themselves give exactly 0, which the direct form
// misses by rounding as soon as the coordinates pass a few units, making segments that share
// an end cross.
template <typename T>
T SideOfLine(const float* a, const float* b, const float* p) {
  const T dx = T(a[0]) - T(b[0]);
  const T dy = T(a[1]) - T(b[1]);
  return dy * (T(p[0]) - T(a[0])) - dx * (T(p[1]) - T(a[1]));
}

}  // namespace

int32_t intersectLine(const float* a, const float* b, const float* c, const float* d,
                      int32_t* touching) {
  *touching = 0;
  const float sc = SideOfLine<float>(a, b, c);
  const float sd = SideOfLine<float>(a, b, d);
  const bool cOn = std::fabs(sc) < 1e-6f;
  const bool dOn = std::fabs(sd) < 1e-6f;
  if (cOn && dOn) {
    // c-d lies on the line a-b: compare the intervals along it.
    const float ux = a[0] - b[0], uy = a[1] - b[1];
    float a0 = a[0] * ux + a[1] * uy, a1 = b[0] * ux + b[1] * uy;
    float c0 = c[0] * ux + c[1] * uy, c1 = d[0] * ux + d[1] * uy;
    if (a0 > a1) std::swap(a0, a1);
    if (c0 > c1) std::swap(c0, c1);
    *touching = c0 < a1 && a0 <= c1;
    return c0 < a1 && a0 < c1;
  }
  if (cOn || dOn) {
    const double sa = SideOfLine<double>(c, d, a);
    const double sb = SideOfLine<double>(c, d, b);
    if (sa == 0 || sb == 0) {
      *touching = 1;
      return 0;
    }
    if ((sa < 0) != (sb < 0)) {
      *touching = 1;
      return 1;
    }
    return 0;
  }
  if ((sc < 0) == (sd < 0)) return 0;
  const float sa = SideOfLine<float>(c, d, a);
  const float sb = SideOfLine<float>(c, d, b);
  if (std::fabs(sa) < 1e-6f || std::fabs(sb) < 1e-6f) {
    *touching = 1;
    return 0;
  }
  return (sa < 0) != (sb < 0);
}

namespace {

// Marks of the cleaner, one per entry; grows to the largest entry count seen.
char* cleanMarks = nullptr;
int32_t cleanMarksSize = 0;

}  // namespace

int32_t gePolygonCleanDegenerate(gePolygon* polygon, int32_t vertexCount,
                                 const MathVector* vertices) {
  polygon->degenerateChecked = vertices != nullptr;
  const int32_t n = polygon->nvert;
  if (n < 3) return 0;
  if (n > cleanMarksSize) {
    auto* grown = static_cast<char*>(realloc(cleanMarks, size_t(n)));
    if (!grown) {
      fprintf(stderr, "gePolygonCleanDegenerate: Cannot allocate memory\n");
      return 0;
    }
    cleanMarks = grown;
    cleanMarksSize = n;
  }
  const auto inRange = [vertexCount](int32_t v) { return v >= 0 && v < vertexCount; };
  int32_t prev = INT32_MIN;
  int32_t removed = 0;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t v = polygon->vertexIdx[k];
    if (v >= 0 && (k == 0 || polygon->vertexIdx[k - 1] < 0)) {
      // Each contour closes on itself: its first entry is compared with its own last one,
      // never with the end of the hole after it or of the contour before it.
      int32_t last = k;
      while (last + 1 < n && polygon->vertexIdx[last + 1] >= 0) ++last;
      prev = polygon->vertexIdx[last];
    }
    bool drop = v == prev;
    if (!drop && vertices && inRange(prev) && inRange(v) && vertices[prev].x == vertices[v].x &&
        vertices[prev].y == vertices[v].y && vertices[prev].z == vertices[v].z) {
      geDebugPrint(2, "gePolygonCleanDegenerate: %s\n", "Identical vertices --> removed");
      drop = true;
    }
    cleanMarks[k] = drop;
    if (drop)
      ++removed;
    else
      prev = v;
  }
  // A face needs an outline of three corners, the entries before the first separator: a
  // polygon of separators alone, or of a shorter outline, would be written and not read back.
  if (!removed) {
    gePolygonSetOutNvert(polygon);
    return polygon->outNvert >= 3;
  }
  int32_t kept = 0;
  for (int32_t k = 0; k < n; ++k) {
    if (cleanMarks[k]) continue;
    polygon->vertexIdx[kept] = polygon->vertexIdx[k];
    polygon->normalIdx[kept] = polygon->normalIdx[k];
    if (polygon->uvIdx) polygon->uvIdx[kept] = polygon->uvIdx[k];
    ++kept;
  }
  polygon->nvert = kept;
  gePolygonSetOutNvert(polygon);
  return polygon->outNvert >= 3;
}

namespace {

bool Colinear(const PolyPoint& a, const PolyPoint& b, const PolyPoint& c) {
  const float pa[2] = {a.x, a.y}, pb[2] = {b.x, b.y}, pc[2] = {c.x, c.y};
  return gePolygonColinear(pa, pb, pc, 1e-6f);
}

// One contour projected into the polygon's plane as a closed ring: repeated points are
// skipped and a point colinear with the last two replaces the last one.
void ProjectContour(const gePolygon* polygon, const MathVector* vertices, int32_t begin,
                    int32_t end, const MathVector& origin, const MathVector& d,
                    const MathVector& e, std::vector<PolyPoint>& ring) {
  ring.clear();
  for (int32_t k = begin; k < end; ++k) {
    const MathVector& p = vertices[polygon->vertexIdx[k]];
    const MathVector rel = {p.x - origin.x, p.y - origin.y, p.z - origin.z};
    const PolyPoint point = {VctDot(&rel, &d), VctDot(&rel, &e), k, 0};
    if (!ring.empty() && std::fabs(point.x - ring.back().x) < 1e-6f &&
        std::fabs(point.y - ring.back().y) < 1e-6f)
      continue;
    if (ring.size() >= 2 && Colinear(ring[ring.size() - 2], ring.back(), point))
      ring.back() = point;
    else
      ring.push_back(point);
  }
  if (ring.size() >= 3 && Colinear(ring[ring.size() - 2], ring.back(), ring[0])) ring.pop_back();
  if (ring.size() >= 3 && Colinear(ring.back(), ring[0], ring[1])) ring.erase(ring.begin());
  if (!ring.empty()) ring.push_back(ring[0]);
}

void KeepPiece(void* pieces, gePolygon* piece) {
  static_cast<std::vector<gePolygon*>*>(pieces)->push_back(piece);
}

}  // namespace

int32_t gePolygonToConvex(const gePolygon* polygon, const MathVector* vertices,
                          gePolygonConvexCallback callback, void* context) {
  if (!polygon || !vertices || !callback) return 0;
  // Contour bounds; any number of holes.
  std::vector<int32_t> separators;
  for (int32_t k = 0; k < polygon->nvert; ++k)
    if (polygon->vertexIdx[k] < 0) separators.push_back(k);
  const int32_t outerEnd = separators.empty() ? polygon->nvert : separators[0];
  // The projection frame reads the first two corners: an outer contour of fewer than three
  // entries has no plane to project into.
  if (outerEnd < 3) return 0;

  // Projection frame: the first edge's direction (or the first edges' that are not too
  // short), the second axis in the plane at right angles to it.
  const MathVector& origin = vertices[polygon->vertexIdx[0]];
  const auto absDiff = [&](int32_t from, int32_t to) {
    const MathVector& a = vertices[polygon->vertexIdx[from]];
    const MathVector& b = vertices[polygon->vertexIdx[to]];
    return MathVector{std::fabs(b.x - a.x), std::fabs(b.y - a.y), std::fabs(b.z - a.z)};
  };
  MathVector d = absDiff(0, 1);
  const auto allShort = [](const MathVector& v) {
    return v.x < 1e-6f && v.y < 1e-6f && v.z < 1e-6f;
  };
  int32_t last = 1;  // the corner the edges making up d reach
  for (; allShort(d) && last + 1 < outerEnd; ++last) {
    const MathVector more = absDiff(last, last + 1);
    d = {d.x + more.x, d.y + more.y, d.z + more.z};
  }
  const auto normalise = [](MathVector& v) {
    const float length = MathSqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length > 1e-4f) v = {v.x / length, v.y / length, v.z / length};
  };
  normalise(d);
  MathVector e;
  VctCross(&d, &polygon->normal, &e);
  // The absolute differences leave the plane when the edge's components differ in sign; on
  // planes such as x + y = c or y + z = c they can point along the normal, and every corner
  // would project onto one point. Then the signed edges themselves give the first axis.
  if (VctDot(&e, &e) < 1e-6f * VctDot(&d, &d) * VctDot(&polygon->normal, &polygon->normal)) {
    const MathVector& a = vertices[polygon->vertexIdx[0]];
    const MathVector& b = vertices[polygon->vertexIdx[last]];
    d = {b.x - a.x, b.y - a.y, b.z - a.z};
    normalise(d);
    VctCross(&d, &polygon->normal, &e);
  }
  fixDirections(&d, &e);

  // Room for the outer ring, every hole with its two bridge points and the closing point.
  const size_t capacity = size_t(polygon->nvert) + separators.size() + 1;
  std::vector<PolyPoint> ring;
  try {
    ring.reserve(capacity);
  } catch (const std::bad_alloc&) {
    geDebugPrint(-1, "gePolygonToConvex: Couldnot allocate %d PolyPoints\n", int32_t(capacity));
    return 0;
  }
  ProjectContour(polygon, vertices, 0, outerEnd, origin, d, e, ring);
  int32_t count = ring.empty() ? 0 : int32_t(ring.size()) - 1;

  // Every hole's ring first: a bridge must stay clear of the holes not joined yet.
  std::vector<std::vector<PolyPoint>> holes;
  for (size_t h = 0; h < separators.size(); ++h) {
    const int32_t begin = separators[h] + 1;
    const int32_t end = h + 1 < separators.size() ? separators[h + 1] : polygon->nvert;
    if (end - begin < 3) continue;
    holes.emplace_back();
    holes.back().reserve(size_t(end - begin) + 2);
    ProjectContour(polygon, vertices, begin, end, origin, d, e, holes.back());
  }
  std::vector<PolyRing> waiting;
  for (const std::vector<PolyPoint>& hole : holes)
    waiting.push_back({hole.data(), hole.empty() ? 0 : int32_t(hole.size()) - 1});

  for (size_t h = 0; h < holes.size(); ++h) {
    std::vector<PolyPoint>& hole = holes[h];
    const int32_t holeCount = waiting[h].n;
    const PolyRing* later = waiting.data() + h + 1;
    const int32_t numLater = int32_t(waiting.size() - h - 1);
    int32_t start = 0, insertPos = -1;
    // A hole that touches the ring is joined where it touches: a bridge from elsewhere would
    // leave the touching point as a pinch that no diagonal may cut through.
    for (int32_t k = 0; k < holeCount && insertPos < 0; ++k)
      for (int32_t o = 0; o < count; ++o)
        if (std::fabs(ring[size_t(o)].x - hole[size_t(k)].x) < 1e-6f &&
            std::fabs(ring[size_t(o)].y - hole[size_t(k)].y) < 1e-6f) {
          start = k;
          insertPos = o;
          break;
        }
    for (; insertPos < 0 && start < holeCount; ++start) {
      insertPos = findClosest(ring.data(), count, &hole[size_t(start)], hole.data(), holeCount,
                              later, numLater);
      if (insertPos >= 0) break;
      geDebugPrint(1, "findClosest: startIdx %d not valid\n", start);
    }
    geDebugPrint(0, "gePolygonToConvex: insertPos %d\n", insertPos);
    if (insertPos < 0) continue;
    // After the outer point: the hole from its start point round to it again, then the outer
    // point again.
    const PolyPoint outer = ring[size_t(insertPos)];
    std::rotate(hole.begin(), hole.begin() + start, hole.begin() + holeCount);
    hole[size_t(holeCount)] = hole[0];
    hole.push_back(outer);
    ring.insert(ring.begin() + insertPos + 1, hole.begin(), hole.end());
    count += holeCount + 2;
    const int32_t repeatedStart = insertPos + holeCount + 1;
    if (!perturbConnection(ring.data(), count, insertPos, repeatedStart))
      geDebugPrint(-1, "gePolygonToConvex: perturbConnection %d - %d failed!\n", insertPos,
                   repeatedStart);
    std::vector<PolyPoint>().swap(hole);
  }
  // The pieces reach the caller only when the whole polygon was split: after a failed branch
  // part of it would be in no piece, so the caller keeps the polygon instead.
  std::vector<gePolygon*> pieces;
  const geDecomposeContext outer = decomposeContext;
  decomposeContext = {polygon, &KeepPiece, &pieces, emitConvexPiece};
  const int32_t result = decomposePolygon(ring.data(), count);
  decomposeContext = outer;
  for (gePolygon* piece : pieces)
    if (result)
      callback(context, piece);
    else
      gePolygonDispose(piece);
  return result;
}
