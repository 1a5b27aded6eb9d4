// Seeded random polygons with holes and GLU's tessellation of them: the independent check
// of the geometry library's convex decomposition and triangulator, and their benchmark input.
#pragma once

#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <random>
#include <vector>

namespace polygons {

struct Point {
  double x, y;
};
using Loop = std::vector<Point>;

// The signed area of a loop, positive when counter-clockwise.
inline double SignedArea(const Loop& loop) {
  double sum = 0;
  for (size_t k = 0; k < loop.size(); ++k) {
    const Point& a = loop[k];
    const Point& b = loop[(k + 1) % loop.size()];
    sum += a.x * b.y - b.x * a.y;
  }
  return sum / 2;
}

// The area inside the outer loop and outside the holes.
inline double ShoelaceArea(const std::vector<Loop>& loops) {
  double area = 0;
  for (size_t k = 0; k < loops.size(); ++k)
    area += k == 0 ? std::fabs(SignedArea(loops[k])) : -std::fabs(SignedArea(loops[k]));
  return area;
}

// A loop of n points at jittered angles round (cx, cy), at radii between r0 and r1. Each edge
// spans less than half a turn, so the loop is star-shaped round the centre: simple,
// counter-clockwise, and concave wherever the radius dips. Coordinates are rounded to floats,
// the precision of the code under test.
inline Loop StarLoop(std::mt19937& rng, int n, double cx, double cy, double r0, double r1) {
  std::uniform_real_distribution<double> jitter(-0.2, 0.2), radius(r0, r1);
  const double start = std::uniform_real_distribution<double>(0, 2 * M_PI)(rng);
  Loop loop;
  for (int k = 0; k < n; ++k) {
    const double a = start + (k + jitter(rng)) * 2 * M_PI / n;
    const double r = radius(rng);
    loop.push_back({double(float(cx + r * std::cos(a))), double(float(cy + r * std::sin(a)))});
  }
  return loop;
}

// An outer loop of 3 to maxOuter points round the origin with radii 6 to 10 (counter-clockwise)
// and up to maxHoles holes of 3 to 10 points (clockwise) that stay clear of it and of each other.
inline std::vector<Loop> RandomPolygon(uint32_t seed, int maxOuter, int maxHoles) {
  std::mt19937 rng(seed);
  std::vector<Loop> loops;
  loops.push_back(StarLoop(rng, 3 + int(rng() % uint32_t(maxOuter - 2)), 0, 0, 6, 10));
  // A triangle of radius 6 or more still holds a circle of radius 3 round the origin only when
  // its points are spread: holes go in only where the outer loop is that round.
  double inner = 1e9;
  const Loop& outer = loops[0];
  for (size_t k = 0; k < outer.size(); ++k) {
    const Point& a = outer[k];
    const Point& b = outer[(k + 1) % outer.size()];
    // Distance of the origin from the edge's line.
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    inner = std::min(inner, std::fabs(a.x * b.y - b.x * a.y) / len);
  }
  const int holes = inner > 4.5 ? int(rng() % uint32_t(maxHoles + 1)) : 0;
  const double start = std::uniform_real_distribution<double>(0, 2 * M_PI)(rng);
  for (int h = 0; h < holes; ++h) {
    const double a = start + h * 2 * M_PI / 3;
    Loop hole = StarLoop(rng, 3 + int(rng() % 8), 2.6 * std::cos(a), 2.6 * std::sin(a), 0.5, 1.4);
    std::reverse(hole.begin(), hole.end());
    loops.push_back(hole);
  }
  return loops;
}

// A glyph-like outline: a wavy ring of n points with one wavy hole of n/2 points.
inline std::vector<Loop> GlyphOutline(int n) {
  std::vector<Loop> loops(2);
  for (int k = 0; k < n; ++k) {
    const double a = 2 * M_PI * k / n;
    const double r = 10 + 1.5 * std::sin(7 * a);
    loops[0].push_back({double(float(r * std::cos(a))), double(float(r * std::sin(a)))});
  }
  for (int k = n / 2 - 1; k >= 0; --k) {
    const double a = 2 * M_PI * k / (n / 2);
    const double r = 4 + 0.8 * std::sin(5 * a);
    loops[1].push_back({double(float(r * std::cos(a))), double(float(r * std::sin(a)))});
  }
  return loops;
}

// GLU's tessellation of the loops with the odd winding rule, as triangles of points.
class GluTessellation {
 public:
  std::vector<Point> triangles;  // three points a triangle

  explicit GluTessellation(const std::vector<Loop>& loops) {
    GLUtesselator* tess = gluNewTess();
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<void (*)()>(&Begin));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<void (*)()>(&Vertex));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<void (*)()>(&End));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<void (*)()>(&Combine));
    // An edge-flag callback makes GLU emit separate triangles only.
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<void (*)()>(&EdgeFlag));
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    gluTessNormal(tess, 0, 0, 1);
    size_t total = 0;
    for (const Loop& loop : loops) total += loop.size();
    coords_.reserve(total);
    gluTessBeginPolygon(tess, this);
    for (const Loop& loop : loops) {
      gluTessBeginContour(tess);
      for (const Point& p : loop) {
        coords_.push_back({p.x, p.y, 0});
        gluTessVertex(tess, coords_.back().data(), coords_.back().data());
      }
      gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
  }

  double Area() const {
    double area = 0;
    for (size_t k = 0; k + 2 < triangles.size(); k += 3)
      area += std::fabs(SignedArea({triangles[k], triangles[k + 1], triangles[k + 2]}));
    return area;
  }

 private:
  std::vector<std::array<GLdouble, 3>> coords_;
  std::deque<std::array<GLdouble, 3>> combined_;

  static void Begin(GLenum, void*) {}
  static void End(void*) {}
  static void EdgeFlag(GLboolean, void*) {}
  static void Vertex(void* vertex, void* self) {
    const auto* v = static_cast<const GLdouble*>(vertex);
    static_cast<GluTessellation*>(self)->triangles.push_back({v[0], v[1]});
  }
  static void Combine(GLdouble coords[3], void* /*data*/[4], GLfloat /*weight*/[4], void** out,
                      void* self) {
    auto* me = static_cast<GluTessellation*>(self);
    me->combined_.push_back({coords[0], coords[1], coords[2]});
    *out = me->combined_.back().data();
  }
};

}  // namespace polygons
