/*
 * Cuts a closed 2D ring of points into convex pieces along diagonals that run inside it. A ring of
 * n points holds n + 1 entries, the last a copy of the first. decomposePolygon marks the reflex
 * corners and groups them into runs; three or more runs are cut here, fewer go to
 * decomposeSimplePolygon, and each half is rebuilt, marked and cut again. A ring with no run left
 * goes to decomposeContext.emit, so that context must be filled before the first call. The bridge
 * search and the perturbation serve the earlier step that joins holes to the outline.
 */
#include "render/gePolygonDecompose.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "render/geDebug.h"

// Shared by the whole recursion instead of being passed down; gePolygonToConvex fills it and puts
// the former value back afterwards. As a plain global it allows only one split at a time.
geDecomposeContext decomposeContext = {nullptr, nullptr, nullptr, emitConvexPiece};
int32_t decomposeLevel = 0;

namespace {

// Corrects by one turn only, so k must lie from -n to 2n - 1.
int32_t Wrap(int32_t k, int32_t n) {
  if (k >= n) return k - n;
  if (k < 0) return k + n;
  return k;
}

bool Neighbours(int32_t a, int32_t b, int32_t n) {
  // Equal indices count as neighbours too. In a ring of 6, points 0 and 5 have gap 5, and 6 - 5 =
  // 1 makes them neighbours across the seam.
  const int32_t gap = std::abs(a - b);
  return gap < 2 || n - gap < 2;
}

// 1 when the ring runs counter-clockwise, -1 when clockwise.
double Orientation(const PolyPoint* ring, int32_t n) {
  // Shoelace sum over the n edges, reading the closing copy at k + 1. The unit square run
  // counter-clockwise gives 2; a ring of no area counts as counter-clockwise.
  double twiceArea = 0;
  for (int32_t k = 0; k < n; ++k)
    twiceArea += double(ring[k].x) * ring[k + 1].y - double(ring[k + 1].x) * ring[k].y;
  return twiceArea < 0 ? -1 : 1;
}

// Whether the direction from ring point k to p points into the ring's inside there. A bridge
// corner stands in the ring twice, once for each side of the bridge: only the copy whose
// corner faces p may take a further bridge.
bool IntoInside(const PolyPoint* ring, int32_t n, int32_t k, const PolyPoint* p, double sign) {
  const PolyPoint& v = ring[k];
  const PolyPoint& a = ring[k > 0 ? k - 1 : n - 1];
  const PolyPoint& b = ring[k + 1];
  const double inX = double(v.x) - a.x, inY = double(v.y) - a.y;
  const double outX = double(b.x) - v.x, outY = double(b.y) - v.y;
  const double dX = double(p->x) - v.x, dY = double(p->y) - v.y;
  // The sign turns a clockwise ring into the counter-clockwise case. At a convex corner the
  // direction must lie left of both edges, at a reflex one left of either. For a corner at (0,0)
  // between (0,1) and (1,0), direction (1,1) gives 1 and 1 and passes; (-1,1) gives 1 and -1 and
  // fails.
  const double turn = sign * (inX * outY - inY * outX);
  const double fromLeaving = sign * (outX * dY - outY * dX);
  const double toEntering = sign * (dY * inX - dX * inY);
  return turn >= 0 ? fromLeaving > 0 && toEntering > 0 : fromLeaving > 0 || toEntering > 0;
}

// A diagonal is accepted when it crosses no ring edge and runs inside the ring.
bool Accepted(const PolyPoint* ring, int32_t n, int32_t a, int32_t b) {
  return !lineCrossesPolyPoints(ring, n, &ring[a], &ring[b], 1) && legalSplitLine(ring, n, a, b);
}

// Takes (a, b) as the diagonal when they are no neighbours and the diagonal is accepted.
bool TryDiagonal(const PolyPoint* ring, int32_t n, int32_t a, int32_t b, int32_t* pa,
                 int32_t* pb) {
  if (Neighbours(a, b, n) || !Accepted(ring, n, a, b)) return false;
  *pa = a;
  *pb = b;
  return true;
}

// A stretch of consecutive reflex corners. It may pass the seam, and then end is smaller than
// start, so loops count by length and wrap each index.
struct Run {
  int32_t start, end, length;
};

// The first accepted diagonal between the points of run r (from its start forwards) and
// those of run s (from its end backwards); pairs closer than two places are skipped.
bool SearchBetween(const PolyPoint* ring, int32_t n, const Run& r, const Run& s, int32_t* a,
                   int32_t* b) {
  for (int32_t i = 0; i < r.length; ++i) {
    const int32_t pa = Wrap(r.start + i, n);
    for (int32_t j = 0; j < s.length; ++j) {
      const int32_t pb = Wrap(s.end - j, n);
      if (std::abs(pa - pb) >= 2 && TryDiagonal(ring, n, pa, pb, a, b)) return true;
    }
  }
  return false;
}

// The first accepted diagonal inside one run: a from its start forwards, b from its end
// backwards down to the point after a.
bool SearchInside(const PolyPoint* ring, int32_t n, const Run& r, int32_t* a, int32_t* b) {
  // Two corners in a row are neighbours, so a run needs three before it can hold a diagonal.
  if (r.length < 3) return false;
  for (int32_t i = 0; i < r.length; ++i) {
    const int32_t pa = Wrap(r.start + i, n);
    for (int32_t j = r.length - 1; j > i; --j) {
      if (TryDiagonal(ring, n, pa, Wrap(r.start + j, n), a, b)) return true;
    }
  }
  return false;
}

// Both halves of the cut along (a, b) are decomposed, and the cut succeeds only when both do:
// a half that failed leaves part of the polygon in no piece.
int32_t SplitBoth(const PolyPoint* ring, int32_t n, int32_t a, int32_t b,
                  int32_t (*split)(const PolyPoint*, int32_t, int32_t, int32_t)) {
  // The two calls walk the ring from a to b and from b round to a, so both halves keep the two cut
  // points. With n = 8, a = 1 and b = 5 the halves are 1..5 and 5,6,7,0,1.
  const int32_t first = split(ring, n, a, b);
  const int32_t second = split(ring, n, b, a);
  return first && second;
}

// A start of -1 gives a run of length 0, which the searches pass over.
Run RunFrom(const PolyPoint* ring, int32_t n, int32_t start, int32_t* wraps) {
  Run run = {start, 0, 0};
  run.end = endOfChange(ring, n, start, &run.length, wraps);
  return run;
}

// The points from s forwards round to e, both included, with repeated points dropped and
// colinear ones merged, closed by a copy of the first.
std::vector<PolyPoint> CutSubRing(const PolyPoint* ring, int32_t n, int32_t s, int32_t e) {
  // Past the seam the count is taken in two parts: n = 8, s = 5, e = 1 gives 8 - 5 + 1 + 1 = 5
  // points.
  const int32_t count = e >= s ? e - s + 1 : n - s + e + 1;
  std::vector<PolyPoint> sub;
  sub.reserve(size_t(count) + 1);
  const auto colinear = [](const PolyPoint& a, const PolyPoint& b, const PolyPoint& c) {
    const float pa[2] = {a.x, a.y}, pb[2] = {b.x, b.y}, pc[2] = {c.x, c.y};
    return gePolygonColinear(pa, pb, pc, 1e-6f);
  };
  for (int32_t k = 0; k < count; ++k) {
    const PolyPoint& p = ring[Wrap(s + k, n)];
    if (!sub.empty() && std::abs(p.x - sub.back().x) < 1e-6f &&
        std::abs(p.y - sub.back().y) < 1e-6f)
      continue;
    if (sub.size() >= 2 && colinear(sub[sub.size() - 2], sub.back(), p)) {
      // The new point takes the place of the middle one, slot i included, so the piece later reads
      // its vertex, normal and uv from the right entry.
      sub.back().x = p.x;
      sub.back().y = p.y;
      sub.back().i = p.i;
    } else {
      sub.push_back({p.x, p.y, p.i, 0});
    }
  }
  // The loop compares only with earlier points, so the corners at the seam are tested here. A last
  // point on the same spot as the first goes too, as the three then span no area.
  if (sub.size() >= 3 && colinear(sub[sub.size() - 2], sub.back(), sub[0])) sub.pop_back();
  if (sub.size() >= 3 && colinear(sub.back(), sub[0], sub[1])) sub.erase(sub.begin());
  if (!sub.empty()) sub.push_back(sub[0]);
  return sub;
}

}  // namespace

void computeTurns(PolyPoint* ring, int32_t n) {
  for (int32_t k = 0; k < n; ++k) {
    const PolyPoint& p = ring[k > 0 ? k - 1 : n - 1];
    const PolyPoint& v = ring[k];
    const PolyPoint& q = ring[k + 1];
    const float e1x = v.x - p.x, e1y = v.y - p.y;
    const float e2x = q.x - v.x, e2y = q.y - v.y;
    // Positive for a right turn, which is reflex on a counter-clockwise ring; a straight corner
    // gives 0 and stays unmarked. From (2,2) over (1,1) to (0,2) the value is 1 + 1 = 2, so the
    // notch at (1,1) is marked.
    ring[k].reflex = e2x * e1y - e1x * e2y > 0;
  }
}

// A run that passes the seam is skipped here and met last: marks 1 0 1 0 1 give 2, not 0. A ring
// with every corner marked, such as a convex one running clockwise, gives -1 like one with no
// marks, and so counts as convex.
int32_t findFirstChange(const PolyPoint* ring, int32_t n) {
  if (n <= 0) return -1;
  int32_t k = 0;
  if (ring[n - 1].reflex && ring[0].reflex)
    while (k < n && ring[k].reflex) ++k;
  while (k < n && !ring[k].reflex) ++k;
  return k < n ? k : -1;
}

int32_t nextChange(const PolyPoint* ring, int32_t n, int32_t k) {
  if (k < 0) return -1;
  for (int32_t j = k + 1; j < n; ++j)
    if (ring[j].reflex) return j;
  return -1;
}

int32_t endOfChange(const PolyPoint* ring, int32_t n, int32_t s, int32_t* length, int32_t* wraps) {
  *wraps = 0;
  if (s < 0) {
    *length = 0;
    return -1;
  }
  const int32_t value = ring[s].reflex;
  int32_t end = s;
  *length = 1;
  while (end + 1 < n && ring[end + 1].reflex == value) {
    ++end;
    ++*length;
  }
  // The run goes on past the seam. With n = 6, s = 4 and marks 1 0 0 0 1 1 it ends at 0 with
  // length 3. The bound s in the loop keeps it from counting its own start again.
  if (end == n - 1 && s > 0 && ring[0].reflex == value) {
    *wraps = 1;
    end = 0;
    ++*length;
    while (end + 1 < s && ring[end + 1].reflex == value) {
      ++end;
      ++*length;
    }
  }
  return end;
}

int32_t countChanges(const PolyPoint* ring, int32_t n, int32_t* first) {
  *first = findFirstChange(ring, n);
  if (*first < 0) return 0;
  int32_t runs = 0;
  for (int32_t k = *first; k >= 0;) {
    int32_t length, wraps;
    const int32_t end = endOfChange(ring, n, k, &length, &wraps);
    ++runs;
    // A run over the seam is the last one; searching on from its end, near the ring's beginning,
    // would find the first run again.
    if (wraps) break;
    k = nextChange(ring, n, end);
  }
  return runs;
}

int32_t pointInPolyPoints(const PolyPoint* ring, int32_t n, const PolyPoint* p) {
  const float a[2] = {p->x, p->y};
  // Even-odd test with a segment in place of an endless ray; it reaches 1000 units along both
  // axes, so the ring has to end within that distance of p.
  const float b[2] = {p->x + 1000.1f, p->y + 1000.0f};
  int32_t crossings = 0;
  for (int32_t k = 0; k < n; ++k) {
    const PolyPoint& from = ring[k > 0 ? k - 1 : n - 1];
    const PolyPoint& to = ring[k];
    const float c[2] = {from.x, from.y}, d[2] = {to.x, to.y};
    int32_t touching;
    crossings += intersectLine(a, b, c, d, &touching);
  }
  return crossings & 1;
}

int32_t lineCrossesPolyPoints(const PolyPoint* ring, int32_t n, const PolyPoint* a,
                              const PolyPoint* b, int32_t strict) {
  const float pa[2] = {a->x, a->y}, pb[2] = {b->x, b->y};
  int32_t touches = 0;
  for (int32_t k = 0; k < n; ++k) {
    const PolyPoint& from = ring[k > 0 ? k - 1 : n - 1];
    const PolyPoint& to = ring[k];
    const float c[2] = {from.x, from.y}, d[2] = {to.x, to.y};
    int32_t touching;
    const int32_t crosses = intersectLine(pa, pb, c, d, &touching);
    if (crosses && (!touching || strict)) return 1;
    // A diagonal between two ring corners touches the two edges meeting at each of its ends, four
    // contacts in all. A fifth means that it also meets the ring somewhere else.
    if (!crosses && touching && ++touches == 5) return 1;
  }
  return 0;
}

int32_t legalSplitLine(const PolyPoint* ring, int32_t n, int32_t s, int32_t e) {
  if (s == e) {
    geDebugPrint(-1, "legalSplitLine: start %d == end %d\n", s, e);
    return 0;
  }
  if (Neighbours(s, e, n)) return 0;
  // The ends of a bridge stand in the ring twice with the same slot. Perturbation may have moved
  // the copies apart, so the slot is compared as well as the position.
  if (ring[s].i == ring[e].i) {
    geDebugPrint(1, "legalSplitLine: start.i %d == end.i %d\n", ring[s].i, ring[e].i);
    return 0;
  }
  // Two visits of one spot (a hole touching the outline there, or the outline touching
  // itself) are no diagonal: cutting there would make a piece of the loop between them.
  if (std::fabs(ring[s].x - ring[e].x) < 1e-6f && std::fabs(ring[s].y - ring[e].y) < 1e-6f) {
    geDebugPrint(1, "legalSplitLine: start %d and end %d coincide\n", s, e);
    return 0;
  }
  // One point is enough to tell inside from outside, since Accepted has already ruled out a
  // crossing of the ring between the two ends.
  const PolyPoint middle = {(ring[s].x + ring[e].x) / 2, (ring[s].y + ring[e].y) / 2, 0, 0};
  return pointInPolyPoints(ring, n, &middle);
}

int32_t oppositeIndex(int32_t n, int32_t s) {
  // For n = 7 and s = 5 this is 5 + 3 = 8, wrapped to 1.
  const int32_t opposite = n < 5 ? s + 2 : s + n / 2;
  return opposite >= n ? opposite - n : opposite;
}

int32_t findSplitPartner(const PolyPoint* ring, int32_t n, int32_t s, int32_t lo, int32_t hi) {
  // Candidates lie strictly between lo and hi going forwards, tried from the middle back towards
  // lo, then on towards hi, which favours halves of similar size. With n = 8, lo = 6 and hi = 2
  // the middle is 16 / 2 = 8, wrapped to 0, and the order is 0, 7, 1.
  const int32_t middle = lo < hi ? (lo + hi) / 2 : Wrap((lo + hi + n) / 2, n);
  if (middle != lo)
    for (int32_t k = middle; k != lo; k = Wrap(k - 1, n))
      if (Accepted(ring, n, s, k)) return k;
  for (int32_t k = Wrap(middle + 1, n); k != hi; k = Wrap(k + 1, n))
    if (Accepted(ring, n, s, k)) return k;
  return -1;
}

int32_t splitSimplePolygon(const PolyPoint* ring, int32_t n, int32_t s, int32_t e) {
  geDebugPrint(1, "splitSimplePolygon: n %2d start %2d end %2d\n", n, s, e);
  std::vector<PolyPoint> sub = CutSubRing(ring, n, s, e);
  if (sub.empty()) return 1;
  const int32_t m = int32_t(sub.size()) - 1;
  // CutSubRing clears the marks, and a cut changes the angle at both its ends, so turns and runs
  // are worked out afresh.
  computeTurns(sub.data(), m);
  int32_t first;
  const int32_t runs = countChanges(sub.data(), m, &first);
  return decomposeSimplePolygon(sub.data(), m, runs, first);
}

int32_t splitPolygon(const PolyPoint* ring, int32_t n, int32_t s, int32_t e) {
  geDebugPrint(1, "splitPolygon: n %2d start %2d end %2d\n", n, s, e);
  std::vector<PolyPoint> sub = CutSubRing(ring, n, s, e);
  // Goes back to decomposePolygon, since a half may still have three or more runs, which
  // decomposeSimplePolygon refuses.
  return decomposePolygon(sub.data(), sub.empty() ? 0 : int32_t(sub.size()) - 1);
}

int32_t decomposeSimplePolygon(PolyPoint* ring, int32_t n, int32_t runs, int32_t first) {
  // Counts nested calls of this method only. The 0 travels up through SplitBoth and makes the
  // whole split fail.
  if (decomposeLevel >= 65) {
    geDebugPrint(-1, "decomposeSimplePolygon: level %3d truncating\n", decomposeLevel);
    return 0;
  }
  struct Nesting {
    // The destructor lowers the level again on every return below.
    Nesting() { ++decomposeLevel; }
    ~Nesting() { --decomposeLevel; }
  } nesting;
  geDebugPrint(0, "decomposeSimplePolygon: n %2d changes %d\n", n, runs);
  printPolyPoints(2, ring, n);

  if (runs == 0) {
    decomposeContext.emit(ring, n);
    return 1;
  }
  if (runs == 1) {
    int32_t wraps;
    const Run run = RunFrom(ring, n, first, &wraps);
    int32_t middle, opposite;
    // From the only reflex corner of a ring all other corners are in view, because nothing but
    // another reflex corner could hide them; the partner is therefore taken without a crossing
    // test.
    if (run.length < 2) {
      middle = first;
      opposite = oppositeIndex(n, first);
    } else {
      // For a run over the seam, n is added before halving: first = 5, end = 1, n = 7 gives 13 / 2
      // = 6.
      middle = wraps ? Wrap((first + run.end + n) / 2, n) : (first + run.end) / 2;
      opposite = -1;
      // A partner outside the run, trying each point of the run from its middle on.
      for (int32_t attempt = 0; attempt < run.length; ++attempt) {
        opposite = findSplitPartner(ring, n, middle, run.end, first);
        if (opposite >= 0) break;
        middle = middle == run.end ? first : Wrap(middle + 1, n);
      }
    }
    if (opposite < 0 || opposite >= n || Neighbours(opposite, middle, n)) {
      geDebugPrint(-1, "decomposeSimplePolygon: n %d opposite %d and middle %d too close\n", n,
                   opposite, middle);
      geDebugPrint(-1, "n %3d firstChange %3d endFirstChange %3d\n", n, first, run.end);
      printPolyPoints(-1, ring, n);
      decomposeContext.emit(ring, n);
      return 1;
    }
    return SplitBoth(ring, n, opposite, middle, splitSimplePolygon);
  }
  if (runs == 2) {
    int32_t wraps;
    const Run a = RunFrom(ring, n, first, &wraps);
    const Run b = RunFrom(ring, n, nextChange(ring, n, a.end), &wraps);
    int32_t pa = -1, pb = -1;
    // A diagonal joining the two runs eases a reflex corner at both ends, so it is tried first;
    // the loops over all pairs below are the last resort.
    bool found = SearchBetween(ring, n, a, b, &pa, &pb) || SearchInside(ring, n, a, &pa, &pb) ||
                 SearchInside(ring, n, b, &pa, &pb);
    for (int32_t i = 0; !found && i < n; ++i)
      for (int32_t j = 0; !found && j < n; ++j)
        found = TryDiagonal(ring, n, i, Wrap(n / 2 + j, n), &pa, &pb);
    if (!found) {
      geDebugPrint(-1, "decomposeSimplePolygon: no split\n");
      return 0;
    }
    return SplitBoth(ring, n, pa, pb, splitSimplePolygon);
  }
  geDebugPrint(-1, "decomposeSimplePolygon: changes %d > 2\n", runs);
  return 0;
}

int32_t decomposePolygon(PolyPoint* ring, int32_t n) {
  computeTurns(ring, n);
  int32_t first;
  const int32_t runs = countChanges(ring, n, &first);
  geDebugPrint(0, "decomposePolygon: n %2d numChanges %d\n", n, runs);
  if (runs < 3) return decomposeSimplePolygon(ring, n, runs, first);
  printPolyPoints(2, ring, n);

  std::vector<Run> list;
  list.reserve(size_t(runs));
  // When the last run passes the seam, nextChange would start over at the first one, so the list's
  // size ends the loop.
  for (int32_t k = first; k >= 0 && int32_t(list.size()) < runs;) {
    int32_t wraps;
    list.push_back(RunFrom(ring, n, k, &wraps));
    k = nextChange(ring, n, list.back().end);
  }
  int32_t pa = -1, pb = -1;
  bool found = false;
  for (size_t r = 0; !found && r < list.size(); ++r)
    for (size_t s = r + 1; !found && s < list.size(); ++s)
      found = SearchBetween(ring, n, list[r], list[s], &pa, &pb);
  for (size_t r = 0; !found && r < list.size(); ++r) found = SearchInside(ring, n, list[r], &pa, &pb);
  for (int32_t i = 0; !found && i < n; ++i)
    for (int32_t j = n - 1; !found && j > i; --j) found = TryDiagonal(ring, n, i, j, &pa, &pb);
  if (!found) {
    geDebugPrint(-1, "decomposePolygon: no split\n");
    return 0;
  }
  return SplitBoth(ring, n, pa, pb, splitPolygon);
}

void emitConvexPiece(const PolyPoint* ring, int32_t n) {
  if (!ring || n == 0) return;
  gePolygon* piece = gePolygonCreate(n);
  if (!piece) return;
  const gePolygon* source = decomposeContext.polygon;
  if (source->uvIdx && !gePolygonCreateUvlist(piece)) {
    gePolygonDispose(piece);
    return;
  }
  for (int32_t k = 0; k < n; ++k) {
    // The ring's i is a position in the source polygon's index lists, not a vertex index. Edge
    // indices, normal and material of the piece stay as gePolygonCreate set them.
    const int32_t slot = ring[k].i;
    piece->vertexIdx[k] = source->vertexIdx[slot];
    piece->normalIdx[k] = source->normalIdx[slot];
    if (source->uvIdx) piece->uvIdx[k] = source->uvIdx[slot];
  }
  decomposeContext.callback(decomposeContext.context, piece);
}

int32_t findClosest(const PolyPoint* ring, int32_t n, const PolyPoint* p, const PolyPoint* ring2,
                    int32_t n2, const PolyRing* others, int32_t numOthers) {
  // The projection may have mirrored the ring, so its direction is measured here.
  const double sign = Orientation(ring, n);
  int32_t best = -1;
  float bestDistance = 0;
  for (int32_t k = 0; k < n; ++k) {
    const float dx = ring[k].x - p->x, dy = ring[k].y - p->y;
    const float distance = dx * dx + dy * dy;
    // Rejects by distance before the costly crossing tests; of equally near points the first
    // accepted one stays.
    if (best >= 0 && !(distance < bestDistance)) continue;
    // The distance is squared, so this bound means nearer than 0.001. Such a point is taken as
    // touching p, and no line between them needs testing.
    if (distance >= 1e-6f) {
      if (!IntoInside(ring, n, k, p, sign) || lineCrossesPolyPoints(ring, n, &ring[k], p, 1) ||
          lineCrossesPolyPoints(ring2, n2, &ring[k], p, 1))
        continue;
      bool clear = true;
      for (int32_t o = 0; clear && o < numOthers; ++o)
        clear = !lineCrossesPolyPoints(others[o].points, others[o].n, &ring[k], p, 1);
      if (!clear) continue;
    }
    best = k;
    bestDistance = distance;
  }
  return best;
}

void perturbPoint(PolyPoint* ring, int32_t n, int32_t k, int32_t j, float f) {
  const PolyPoint& from = ring[j > 0 ? j - 1 : n - 1];
  const PolyPoint& to = ring[j];
  // The moved point may itself be an end of edge j; each axis is read before it is written, so
  // both shifts use the old edge.
  ring[k].x += f * (to.x - from.x);
  ring[k].y += f * (to.y - from.y);
  // The closing copy follows the first point.
  if (k == 0) ring[n] = ring[0];
}

int32_t perturbConnectionOnce(PolyPoint* ring, int32_t n, int32_t p, int32_t dp, int32_t sideP,
                              int32_t q, int32_t dq, int32_t sideQ) {
  // p to p + 1 and q to q + 1 are the two sides of a bridge, lying on each other until a point of
  // each is moved; dp and dq choose which end. The remainder maps the closing copy back to point
  // 0.
  const int32_t pk = (p + dp) % n, qk = (q + dq) % n;
  const PolyPoint savedP = ring[pk], savedQ = ring[qk], savedClose = ring[n];
  const auto move = [&](int32_t k, int32_t side) {
    // Side 1 moves the point a thousandth of the way to its successor, side -1 as far back towards
    // its predecessor; on an edge of length 10 that is 0.01.
    if (side == 1)
      perturbPoint(ring, n, k, k + 1, 0.001f);
    else
      perturbPoint(ring, n, k, k, -0.001f);
  };
  move(pk, sideP);
  move(qk, sideQ);
  if (lineCrossesPolyPoints(ring, n, &ring[p], &ring[p + 1], 0) ||
      lineCrossesPolyPoints(ring, n, &ring[q], &ring[q + 1], 0)) {
    // All three points were saved before either move, so the next attempt starts from an unchanged
    // ring, even when point 0 and its closing copy moved.
    ring[qk] = savedQ;
    ring[pk] = savedP;
    ring[n] = savedClose;
    return 0;
  }
  return 1;
}

int32_t perturbConnection(PolyPoint* ring, int32_t n, int32_t p, int32_t q) {
  // Two sides and two ends for each bridge edge make sixteen attempts, and the first that leaves
  // both edges uncrossed is kept.
  static const int32_t sides[2] = {-1, 1};
  for (int32_t sideP : sides)
    for (int32_t sideQ : sides)
      for (int32_t dp = 0; dp < 2; ++dp)
        for (int32_t dq = 0; dq < 2; ++dq)
          if (perturbConnectionOnce(ring, n, p, dp, sideP, q, dq, sideQ)) return 1;
  return 0;
}

void fixDirections(MathVector* u, MathVector* v) {
  // Negates an axis once as a whole, so mixed signs remain mixed: (0.6, -0.8, 0) becomes (-0.6,
  // 0.8, 0).
  for (MathVector* w : {u, v})
    if (w->x < 0 || w->y < 0 || w->z < 0) *w = {-w->x, -w->y, -w->z};
  if (std::abs(u->y - 1) < 0.0001f && std::abs(v->x - 1) < 0.0001f) {
    const MathVector t = *u;
    *u = *v;
    *v = t;
  }
  geDebugPrint(2, "fixDirections: 1 %6.4f %6.4f %6.4f\n", double(u->x), double(u->y), double(u->z));
  geDebugPrint(2, "fixDirections: 2 %6.4f %6.4f %6.4f\n", double(v->x), double(v->y), double(v->z));
}

void printPolyPoints(int32_t level, const PolyPoint* ring, int32_t n) {
  for (int32_t k = 0; k < n; ++k)
    geDebugPrint(level, "%3d %3d %d %6.4f %6.4f\n", k, ring[k].i, ring[k].reflex,
                 double(ring[k].x), double(ring[k].y));
}
