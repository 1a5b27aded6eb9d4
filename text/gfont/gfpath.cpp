#include "text/gfont/gfpath.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "channels/crv.h"

namespace {

bool Same(const GfVertex* a, const GfVertex* b) { return a->x == b->x && a->y == b->y; }

GfVertex* Mark(float x, float y) {
  GfVertex* v = AllocVertex(x, y);
  v->mark = 1;
  return v;
}

GfVertex* LastVertex(GfVertex* v) {
  while (v && v->next) v = v->next;
  return v;
}

void FreeChain(GfVertex* v) {
  while (v) {
    GfVertex* next = v->next;
    delete v;
    v = next;
  }
}

// Float steps between two values: the distance of their bit patterns along the number line.
int64_t FloatSteps(float a, float b) {
  auto ordered = [](float f) {
    int32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits < 0 ? int64_t(INT32_MIN) - bits : int64_t(bits);
  };
  const int64_t d = ordered(a) - ordered(b);
  return d < 0 ? -d : d;
}

// Whether a crossing of A-B with C-D at (x, y) is one already made. A crossing vertex is
// rounded to float, so it lies a hair off the lines it was cut from, and an edge that ends
// there or starts there finds "a crossing" with its old partner again, a float step or two
// from that vertex; taking it would cut again one step further along, without end.
bool MadeBefore(const GfVertex* b, const GfVertex* c, const GfVertex* d, float x, float y) {
  for (const GfVertex* v : {b, c, d}) {
    if (v->mark && !(v->x == x && v->y == y) && FloatSteps(v->x, x) <= 2 &&
        FloatSteps(v->y, y) <= 2) {
      return true;
    }
  }
  return false;
}

// One walk over the crossings: at most `budget` cuts and exchanges, and whether a crossing a
// float step from one already made counts as that one (the second walk, for an outline the
// first did not finish).
struct Walk {
  int64_t budget = 0;
  bool nearSame = false;
};

// LineIntersect, with a crossing already made answered as 0 when the walk says so.
int32_t NewCrossing(const Walk& w, const GfVertex* a, const GfVertex* b, const GfVertex* c,
                    const GfVertex* d, float* x, float* y) {
  const int32_t r = LineIntersect(a, b, c, d, x, y);
  return r == 1 && w.nearSame && MadeBefore(b, c, d, *x, *y) ? 0 : r;
}

void DropDuplicates(GfPath* list) {
  for (GfPath* p = list; p; p = p->next) {
    for (GfVertex* v = p->first; v && v->next;) {
      GfVertex* n = v->next;
      if (Same(v, n)) {
        v->next = n->next;
        delete n;
      } else {
        v = n;
      }
    }
  }
}

// Edge a->b against the later edges of its own path p. Answers the edge's new end when the
// path was cut, else b. Every cut takes one of the walk's budget; none is made once it is spent.
GfVertex* CutOwnLoops(GfPath* p, GfVertex* a, GfVertex* b, Walk& w) {
  GfVertex* c = b;
  while (c && c->next && w.budget > 0) {
    GfVertex* d = c->next;
    if (c == b || (a == p->first && !d->next && Same(d, a))) {
      c = d;
      continue;
    }
    float x = 0, y = 0;
    int32_t r = NewCrossing(w, a, b, c, d, &x, &y);
    if (r == 1 || (r == 21 && !b->mark && !d->mark)) --w.budget;
    if (r == 1) {
      // The piece between the two crossing edges becomes a path of its own, to be dropped.
      GfVertex* loopStart = Mark(x, y);
      GfVertex* loopEnd = Mark(x, y);
      GfVertex* cut = Mark(x, y);
      loopStart->next = b;
      c->next = loopEnd;
      AllocPath(p, loopStart)->keep = 0;
      a->next = cut;
      cut->next = d;
      b = cut;
      c = d;
    } else if (r == 21 && !b->mark && !d->mark) {
      GfVertex* loopEnd = Mark(d->x, d->y);
      c->next = loopEnd;
      AllocPath(p, b)->keep = 0;
      a->next = d;
      b = d;
      c = d;
    } else {
      c = d;
    }
  }
  return b;
}

// The edge of the chain from `from` on that a->b crosses nearest to a, with the crossing.
GfVertex* NearestCrossing(const Walk& w, const GfVertex* a, const GfVertex* b, GfVertex* from,
                          float* x, float* y) {
  GfVertex* nearest = nullptr;
  double best = 0;
  for (GfVertex* c = from; c && c->next; c = c->next) {
    float cx = 0, cy = 0;
    if (NewCrossing(w, a, b, c, c->next, &cx, &cy) != 1) continue;
    const double dx = double(cx) - a->x, dy = double(cy) - a->y;
    const double distance = dx * dx + dy * dy;
    if (!nearest || distance < best) {
      nearest = c;
      best = distance;
      *x = cx;
      *y = cy;
    }
  }
  return nearest;
}

// Edge a->b against every edge of the paths after p; crossing contours exchange their tails.
// An edge that crosses a path more than once exchanges at the crossing nearest its start:
// exchanging at a farther one would leave the nearer crossing edge in the new tail of a's
// own path. Once an exchange is made, the chain from d on is a's own path, so the search of
// that path ends there: a crossing or touching found in it is the path meeting itself (left
// to CutOwnLoops), and exchanging with it would close that chain into a ring no path holds,
// its points lost from the outline and never freed. Every exchange takes one of the walk's
// budget; none is made once it is spent.
GfVertex* ExchangeTails(GfPath* p, GfVertex* a, GfVertex* b, Walk& w) {
  for (GfPath* r = p->next; r && w.budget > 0; r = r->next) {
    float x = 0, y = 0;
    if (GfVertex* c = NearestCrossing(w, a, b, r->first, &x, &y)) {
      --w.budget;
      GfVertex* d = c->next;
      GfVertex* mine = Mark(x, y);
      GfVertex* theirs = Mark(x, y);
      a->next = mine;
      mine->next = d;
      c->next = theirs;
      theirs->next = b;
      r->keep = 0;
      b = mine;
    }
    for (GfVertex* c = r->first; c && c->next && w.budget > 0; c = c->next) {
      GfVertex* d = c->next;
      if (LineIntersect(a, b, c, d, &x, &y) == 21 && !b->mark && !d->mark) {
        --w.budget;
        a->next = d;
        c->next = b;
        r->keep = 0;
        b = d;
        break;
      }
    }
  }
  return b;
}

// False when more crossings and touchings were met than the list has pairs of edges: no
// resolution needs more, so the walk is caught in a loop and was stopped.
bool ResolveCrossings(GfPath* list, bool nearSame) {
  int64_t edges = 0;
  for (const GfPath* p = list; p; p = p->next)
    for (const GfVertex* v = p->first; v && v->next; v = v->next) ++edges;
  const int64_t pairs = edges * (edges - 1) / 2;
  Walk w{pairs + 1, nearSame};
  for (GfPath* p = list; p && w.budget > 0; p = p->next) {
    for (GfVertex* a = p->first; a && a->next && w.budget > 0; a = a->next) {
      GfVertex* b = CutOwnLoops(p, a, a->next, w);
      ExchangeTails(p, a, b, w);
    }
  }
  return w.budget > 0;
}

using Contours = std::vector<std::vector<std::pair<float, float>>>;

Contours CopyContours(const GfPath* list) {
  Contours contours;
  for (const GfPath* p = list; p; p = p->next) {
    contours.emplace_back();
    for (const GfVertex* v = p->first; v; v = v->next) contours.back().emplace_back(v->x, v->y);
  }
  return contours;
}

// Puts the contours back into the list whose head is `list`, one path each, all kept.
void RestoreContours(GfPath* list, const Contours& contours) {
  freePath(list->next);
  FreeChain(list->first);
  list->next = nullptr;
  list->first = nullptr;
  list->keep = 1;
  GfPath* path = list;
  for (size_t i = 0; i < contours.size(); ++i) {
    if (i > 0) path = AllocPath(path, nullptr);
    GfVertex* last = nullptr;
    for (const auto& [x, y] : contours[i]) {
      GfVertex* v = AllocVertex(x, y);
      (last ? last->next : path->first) = v;
      last = v;
    }
  }
}

// An open path is closed with the later open paths that continue it: each whose first
// vertex has the coordinates of the path's current last vertex is appended without that
// first vertex, until the path ends where it began. Two contours that cross twice leave two
// such pieces; three or more overlapping contours leave more, which close in turn.
void JoinOpenPaths(GfPath* list) {
  for (GfPath* p = list; p; p = p->next) {
    if (!p->first) continue;
    GfVertex* last = LastVertex(p->first);
    for (bool joined = true; joined && !Same(last, p->first);) {
      joined = false;
      GfPath* before = p;
      for (GfPath* r = p->next; r; before = r, r = r->next) {
        if (!r->first || !Same(r->first, last)) continue;
        GfVertex* rLast = LastVertex(r->first);
        if (Same(rLast, r->first)) continue;
        last->next = r->first->next;
        last = LastVertex(last);
        delete r->first;
        before->next = r->next;
        delete r;
        joined = true;
        break;
      }
    }
  }
}

void DropUnkept(GfPath* list) {
  if (!list) return;
  for (GfPath* before = list; before->next;) {
    GfPath* r = before->next;
    if (r->keep == 0) {
      before->next = r->next;
      FreeChain(r->first);
      delete r;
    } else {
      before = r;
    }
  }
}

}  // namespace

GfVertex* AllocVertex(float x, float y) { return new GfVertex{nullptr, x, y, 0}; }

GfPath* AllocPath(GfPath* after, GfVertex* first) {
  GfPath* path = new GfPath{nullptr, first, 1};
  if (after) {
    path->next = after->next;
    after->next = path;
  }
  return path;
}

void freePath(GfPath* list) {
  while (list) {
    GfPath* next = list->next;
    FreeChain(list->first);
    delete list;
    list = next;
  }
}

int32_t LineIntersect(const GfVertex* a, const GfVertex* b, const GfVertex* c, const GfVertex* d,
                      float* x, float* y) {
  const GfVertex* shared = nullptr;
  int32_t code = 0;
  if (Same(c, a)) {
    shared = a, code = 11;
  } else if (Same(d, a)) {
    shared = a, code = 19;
  } else if (Same(c, b)) {
    shared = b, code = 13;
  } else if (Same(d, b)) {
    shared = b, code = 21;
  }
  if (shared) {
    *x = shared->x;
    *y = shared->y;
    return code;
  }
  const double ax = a->x, ay = a->y, bx = b->x, by = b->y;
  const double cx = c->x, cy = c->y, dx = d->x, dy = d->y;
  const double a1 = by - ay, b1 = ax - bx, c1 = bx * ay - ax * by;
  if ((a1 * cx + b1 * cy + c1) * (a1 * dx + b1 * dy + c1) > 0) return 0;
  const double a2 = dy - cy, b2 = cx - dx, c2 = dx * cy - cx * dy;
  if ((a2 * ax + b2 * ay + c2) * (a2 * bx + b2 * by + c2) > 0) return 0;
  const double denominator = a1 * b2 - a2 * b1;
  if (a1 * b2 == a2 * b1) return -1;
  *x = static_cast<float>((b1 * c2 - b2 * c1) / denominator);
  *y = static_cast<float>((a2 * c1 - a1 * c2) / denominator);
  return 1;
}

void PathFind(GfPath* list) {
  DropDuplicates(list);
  if (!list) return;
  // A walk that does not end is given up and walked again from the same contours, a crossing
  // a float step from one already made counting as that one (a crossing vertex rounded to
  // float lies a hair off its lines, and the edges through it can find it again without end).
  // Should that not end either, the contours stay as they were, crossings and all, which the
  // triangulator's jittered retries cope with as for any outline left tangled.
  const Contours contours = CopyContours(list);
  if (!ResolveCrossings(list, false)) {
    RestoreContours(list, contours);
    if (!ResolveCrossings(list, true)) {
      RestoreContours(list, contours);
      return;
    }
  }
  JoinOpenPaths(list);
  DropUnkept(list);
}

GfPath* GfPathsFromCurves(CurveStruct** curves, int32_t count) {
  GfPath* head = nullptr;
  GfPath* tail = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    GfPath* path = AllocPath(tail, nullptr);
    if (!head) head = path;
    tail = path;
    CurveStruct* curve = curves ? curves[i] : nullptr;
    const int32_t n = CrvPolyBegin(curve);
    GfVertex* last = nullptr;
    float point[4] = {0, 0, 0, 0};
    for (int32_t k = 0; k < n && CrvPolyPt(curve, point); ++k) {
      GfVertex* v = AllocVertex(point[0], point[1]);
      if (last) {
        last->next = v;
      } else {
        path->first = v;
      }
      last = v;
    }
    CrvPolyEnd(curve);
  }
  return head;
}

void ResolvePathIntersection(CurveStruct** curves, int32_t count, std::vector<float>& points,
                             std::vector<int32_t>& loopSizes, int32_t* loopCount, int32_t debug) {
  if (count <= 0) {
    *loopCount = 0;
    return;
  }
  GfPath* list = GfPathsFromCurves(curves, count);
  if (debug == 1) PrintPath(list);
  PathFind(list);
  if (debug == 1) PrintPath(list);
  points.clear();
  loopSizes.clear();
  for (const GfPath* p = list; p; p = p->next) {
    int32_t size = 0;
    for (const GfVertex* v = p->first; v; v = v->next, ++size) {
      points.push_back(v->x);
      points.push_back(v->y);
    }
    loopSizes.push_back(size);
  }
  *loopCount = static_cast<int32_t>(loopSizes.size());
  freePath(list);
}

GfPath* NewResolvePathIntersection(CurveStruct** curves, int32_t count) {
  GfPath* list = GfPathsFromCurves(curves, count);
  PathFind(list);
  return list;
}

void PrintPath(const GfPath* list) {
  int i = 0;
  for (const GfPath* p = list; p; p = p->next, ++i) {
    const GfVertex* v = p->first;
    std::printf("Path[%d] = {\n\tMove[0] to (%f, %f);\n", i, v ? v->x : 0.0, v ? v->y : 0.0);
    int j = 1;
    for (v = v ? v->next : nullptr; v; v = v->next, ++j)
      std::printf("\tLine[%d] to (%f, %f);\n", j, v->x, v->y);
    std::printf("} (%s)\n", p->keep ? "PROCESS" : "DONTPROCESSED");
  }
}

void PrintVertex(const char* label, const GfVertex* vertex) {
  const GfVertex* next = vertex->next;
  std::printf("%s(%f, %f) -> (%f, %f)\n", label, vertex->x, vertex->y, next ? next->x : 0.0,
              next ? next->y : 0.0);
}
