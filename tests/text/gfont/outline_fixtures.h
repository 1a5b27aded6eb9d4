// Small outlines for the crossing resolution and triangulation tests: polygons as point
// lists, made into curves of straight segments or into path lists, read back from a path
// list, and their even-odd and signed areas.
#pragma once

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

#include "channels/crv.h"
#include "text/gfont/gfpath.h"

struct Pt {
  float x, y;
  bool operator==(const Pt& o) const { return x == o.x && y == o.y; }
};
inline std::ostream& operator<<(std::ostream& out, const Pt& p) {
  return out << "(" << p.x << "," << p.y << ")";
}
using Poly = std::vector<Pt>;

// A curve of straight segments through the points, closed by repeating the first one.
inline CurveStruct* LinearCurve(const Poly& points) {
  CurveStruct* curve = CrvBeginOpen(BEZLIN, 2);
  Poly closed = points;
  closed.push_back(points.front());
  for (const Pt& p : closed) {
    const float at[2] = {p.x, p.y};
    CrvAddPt(curve, SEG_LINEAR, at, at, at);
  }
  CrvEnd(curve);
  CrvLinearStraight(curve);
  return curve;
}

// Curves made in a test, killed with it.
struct Curves {
  std::vector<CurveStruct*> list;
  explicit Curves(const std::vector<Poly>& polys) {
    for (const Poly& p : polys) list.push_back(LinearCurve(p));
  }
  ~Curves() {
    for (CurveStruct* c : list) CrvKill(c);
  }
  CurveStruct** data() { return list.data(); }
  int32_t size() const { return static_cast<int32_t>(list.size()); }
};

// A path list holding the point lists as given (no closing point added).
inline GfPath* PathList(const std::vector<Poly>& polys) {
  GfPath* head = nullptr;
  GfPath* tail = nullptr;
  for (const Poly& poly : polys) {
    GfVertex* first = nullptr;
    GfVertex* last = nullptr;
    for (const Pt& p : poly) {
      GfVertex* v = AllocVertex(p.x, p.y);
      (last ? last->next : first) = v;
      last = v;
    }
    tail = AllocPath(tail, first);
    if (!head) head = tail;
  }
  return head;
}

inline std::vector<Poly> Points(const GfPath* list) {
  std::vector<Poly> polys;
  for (const GfPath* p = list; p; p = p->next) {
    Poly poly;
    for (const GfVertex* v = p->first; v; v = v->next) poly.push_back({v->x, v->y});
    polys.push_back(poly);
  }
  return polys;
}

// Twice the signed area (counter-clockwise positive) of a loop; a closing copy adds nothing.
inline double SignedArea(const Poly& poly) {
  double twice = 0;
  for (size_t i = 0; i < poly.size(); ++i) {
    const Pt& a = poly[i];
    const Pt& b = poly[(i + 1) % poly.size()];
    twice += double(a.x) * double(b.y) - double(b.x) * double(a.y);
  }
  return twice / 2;
}

// The area that an odd number of the loops cover, by horizontal slabs between the points'
// y values.
inline double EvenOddArea(const std::vector<Poly>& polys) {
  std::vector<double> ys;
  for (const Poly& p : polys)
    for (const Pt& q : p) ys.push_back(q.y);
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  double area = 0;
  for (size_t s = 0; s + 1 < ys.size(); ++s) {
    const double y0 = ys[s], y1 = ys[s + 1], mid = (y0 + y1) / 2;
    // Every edge crossing the slab is straight within it: its width at the slab's middle
    // times the height gives the exact area of a trapezoid.
    std::vector<double> xs;
    for (const Poly& p : polys) {
      for (size_t i = 0; i < p.size(); ++i) {
        const Pt& a = p[i];
        const Pt& b = p[(i + 1) % p.size()];
        if ((a.y <= mid) == (b.y <= mid)) continue;
        xs.push_back(a.x + (mid - a.y) * (double(b.x) - a.x) / (double(b.y) - a.y));
      }
    }
    std::sort(xs.begin(), xs.end());
    for (size_t i = 0; i + 1 < xs.size(); i += 2) area += (xs[i + 1] - xs[i]) * (y1 - y0);
  }
  return area;
}
