// Curves for the curve tests: built from point lists, freed on scope exit, and the textbook
// forms of their segments in double precision to check them against.
#pragma once

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "channels/crv.h"

using Vec4 = std::array<double, 4>;

struct CurveDeleter {
  void operator()(CurveStruct* c) const { CrvKill(c); }
};
using CurvePtr = std::unique_ptr<CurveStruct, CurveDeleter>;

struct CachePtrDeleter {
  void operator()(CurveCache* c) const { CrvCacheKill(c); }
};
using CachePtr = std::unique_ptr<CurveCache, CachePtrDeleter>;

struct TestPoint {
  std::array<float, 4> position;
  std::array<float, 4> in{};   // handles, used by Bezier segments
  std::array<float, 4> out{};
  int32_t segFlag = SEG_BEZIER;
};

// A curve of `points` added in order.
inline CurvePtr MakeCurve(int32_t type, int32_t dim, bool closed,
                          const std::vector<TestPoint>& points) {
  CurvePtr c(closed ? CrvBeginClosed(type, dim) : CrvBeginOpen(type, dim));
  for (const TestPoint& p : points)
    CrvAddPt(c.get(), p.segFlag, p.in.data(), p.position.data(), p.out.data());
  return c;
}

// Points of a curve with positions only (each handle on its point).
inline CurvePtr MakeCurve(int32_t type, int32_t dim, bool closed,
                          const std::vector<std::array<float, 4>>& positions) {
  std::vector<TestPoint> pts;
  for (const auto& p : positions) pts.push_back({p, p, p, SEG_BEZIER});
  return MakeCurve(type, dim, closed, pts);
}

inline Vec4 ToVec(const float* p) { return {p[0], p[1], p[2], p[3]}; }

// The textbook point of segment s at t: linear interpolation, the Bernstein form, the
// Catmull-Rom formula and the uniform cubic B-spline.
inline Vec4 Textbook(const CurveStruct* c, int32_t s, double t) {
  const int32_t n = c->numPoints;
  auto pt = [&](int32_t k) { return ToVec(c->points[(s + k) % n].position); };
  const CurveControlPoint& p0 = c->points[s % n];
  int32_t type = c->type;
  if (type == BEZLIN) type = p0.segFlag == SEG_BEZIER ? BEZIER : LINEAR;
  Vec4 r{};
  for (int j = 0; j < 4; ++j) {
    double u = 1 - t;
    switch (type) {
      case LINEAR: r[size_t(j)] = u * pt(0)[j] + t * pt(1)[j]; break;
      case BEZIER: {
        const CurveControlPoint& p1 = c->points[(s + 1) % n];
        r[size_t(j)] = u * u * u * p0.position[j] + 3 * u * u * t * p0.outHandle[j] +
                       3 * u * t * t * p1.inHandle[j] + t * t * t * p1.position[j];
        break;
      }
      case CATROM:
        r[size_t(j)] = 0.5 * (2 * pt(1)[j] + (-pt(0)[j] + pt(2)[j]) * t +
                              (2 * pt(0)[j] - 5 * pt(1)[j] + 4 * pt(2)[j] - pt(3)[j]) * t * t +
                              (-pt(0)[j] + 3 * pt(1)[j] - 3 * pt(2)[j] + pt(3)[j]) * t * t * t);
        break;
      case BSPLINE:
        r[size_t(j)] = (u * u * u * pt(0)[j] + (3 * t * t * t - 6 * t * t + 4) * pt(1)[j] +
                        (-3 * t * t * t + 3 * t * t + 3 * t + 1) * pt(2)[j] +
                        t * t * t * pt(3)[j]) / 6;
        break;
    }
  }
  return r;
}

// Distance over the first `dim` coordinates.
inline double Dist(const Vec4& a, const Vec4& b, int dim) {
  double s = 0;
  for (int j = 0; j < dim; ++j) s += (a[size_t(j)] - b[size_t(j)]) * (a[size_t(j)] - b[size_t(j)]);
  return std::sqrt(s);
}

// The curve's polyline, read through CrvPolyBegin/CrvPolyPt/CrvPolyEnd.
inline std::vector<Vec4> Polyline(CurveStruct* c) {
  std::vector<Vec4> out;
  int32_t n = CrvPolyBegin(c);
  float p[4] = {};
  for (int32_t i = 0; i < n && CrvPolyPt(c, p); ++i) out.push_back(ToVec(p));
  CrvPolyEnd(c);
  return out;
}
