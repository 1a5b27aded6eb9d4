/*
 * Turns a text's outlines into polyhedra in two ways. Extrusion builds each character's caps from
 * its strip stream and its walls from its outline paths. Bevelling sorts a character's paths into
 * outer contours with their holes, offsets them once per profile point, joins the rings with quads
 * and sends the result through callbacks into one static mesh list. makeBevelChar empties that
 * list before it builds, so finished meshes must be taken out before the next character. Both text
 * functions shift every mesh by the same whole-text box, which keeps the characters in place
 * relative to each other, and return a malloc'd array.
 */
#include "action/extrude.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "render/geDebug.h"
#include "render/gePHedron.h"
#include "render/gePolygon.h"
#include "text/gfont/gfcache.h"
#include "text/gfont/gfpath.h"
#include "text/gfont/textindirect.h"

namespace {

// The meshes of the character being bevelled, reused from one character to the next. The
// slot at count holds the mesh being built between an open and its close.
struct MeshList {
  // Grown with realloc and kept between characters, so a pointer to it obtained earlier may be
  // stale after the next ActionMeshOpen.
  gePHedron** slots = nullptr;
  int32_t capacity = 0;
  // Counts finished meshes only; ActionMeshClose is the one place that raises it.
  int32_t count = 0;
  // The same pointer as slots[count] while a mesh is being built, and null otherwise. The add and
  // close callbacks test it, so they do nothing when an open has failed.
  gePHedron* open = nullptr;
};
// One list serves the whole module, so two characters cannot be bevelled at the same time.
MeshList meshList;
constexpr int32_t MeshListStep = 16;

// Forgets every mesh of the list; an unfinished one is freed, finished ones were handed on.
void MeshListReset() {
  // Only the open mesh still belongs to the list here. Freeing the finished ones too would destroy
  // meshes that a caller has already put in its result.
  if (meshList.open) gePHedronDispose(meshList.open);
  meshList.open = nullptr;
  meshList.count = 0;
  if (meshList.slots)
    std::memset(meshList.slots, 0, size_t(meshList.capacity) * sizeof(gePHedron*));
}

// Frees the meshes of the list, finished or not.
void MeshListDisposeAll() {
  // For the error path, where no caller has received the meshes yet and the list is still their
  // owner. The loop stops before slots[count], which MeshListReset frees through open, so an
  // unfinished mesh is not freed twice.
  for (int32_t i = 0; i < meshList.count; ++i) {
    gePHedronDispose(meshList.slots[i]);
    meshList.slots[i] = nullptr;
  }
  MeshListReset();
}

// Moves a mesh by minus the middle of the box in x and y and minus half the depth in z; the
// translation sits in the matrix's fourth row. With a box from 0,0 to 40,20 and depth 10 the shift
// is -20, -10, -5, so walls running from z 0 to 10 end up between -5 and 5.
void Centre(gePHedron* ph, const float box[4], float depth) {
  MathMatrix m;
  std::memcpy(m, MathIdentityMatrix, sizeof m);
  m[3][0] = -(box[0] + box[2]) / 2;
  m[3][1] = -(box[1] + box[3]) / 2;
  m[3][2] = -depth / 2;
  gePHedronTransform(ph, m);
}

// A finished polyhedron, or null (and freed) when nothing of it survived.
gePHedron* Finish(gePHedron* ph) {
  // The polygon count is read after gePHedronEndNew, so it is the finished mesh that decides, and
  // callers need only test for null.
  gePHedronEndNew(ph);
  if (ph->numPolygons > 0) return ph;
  gePHedronDispose(ph);
  return nullptr;
}

// Outline of the text with the flattening size set to the text's size for the call.
TextSegments* GetOutline(const char* text, int32_t size, int32_t kern, int32_t italic,
                         int32_t fill) {
  // The screen size is shared state of the text module, so the earlier value is put back once the
  // segments are built. The caller owns the segments and returns them with
  // TextIndirectFreeSegments.
  const float previous = TextIndirectSetScreenSize(float(size));
  TextSegments* segments = TextIndirectGetSegments(text, size, kern, italic, fill);
  TextIndirectSetScreenSize(previous);
  return segments;
}

// One outline path of a character in the contour tree.
struct ContourNode {
  std::vector<float> points;  // x, y pairs of the whole path
  // Taken from the sign of the path's area, and what makes a contour a hole further on.
  int32_t clockwise = 0;
  // Set when the last point repeats the first within 0.0001 in x and y. A square stored as five
  // points is closed, with a pointCount of 5 and a usedCount of 4.
  int32_t closed = 0;
  int32_t outer = 1;
  std::vector<int32_t> children;  // child node numbers, -1 for a free slot
  float box[4] = {0, 0, 0, 0};
  int32_t pointCount() const { return int32_t(points.size() / 2); }
  // Points of the contour as a record holds them: a closing repeat of the first is left out.
  int32_t usedCount() const { return pointCount() - (closed ? 1 : 0); }
};

// Odd crossings of the ray from p: the ray's direction is fixed, its length reaches past
// the contour's box whatever the size of the text.
bool PointInContour(const ContourNode& c, float px, float py) {
  const int32_t n = c.pointCount();
  // k stretches the ray for large text. If the box reaches 30000 beyond the point, k is 6 and the
  // ray runs about 60000 in x and y, well past it; k never drops below 1, so small text uses about
  // 10000.
  const double k =
      std::max(1.0, 2 * std::max(double(c.box[2]) - px, double(c.box[3]) - py) / 10000.0);
  const float p[2] = {px, py};
  const float q[2] = {float(px + 10000.1 * k), float(py + 10000.0 * k)};
  int32_t crossings = 0;
  // A closed contour already holds its last edge through the repeated point, so wrapping round
  // would add an edge of almost no length. An open one needs the wrap to be sealed.
  const int32_t edges = c.closed ? n - 1 : n;
  for (int32_t e = 0; e < edges; ++e) {
    const float* a = &c.points[size_t(2 * e)];
    const float* b = &c.points[size_t(2 * ((e + 1) % n))];
    int32_t touching = 0;
    // Only crossings reported with touching at 0 count towards the parity.
    if (intersectLine(p, q, a, b, &touching) && touching == 0) ++crossings;
  }
  return (crossings & 1) != 0;
}

// Depth-first search for a node anywhere below another. The visited marks keep it from searching a
// node twice and also end the search if containment ever runs in a circle. The caller clears them
// before each new wanted node.
bool FoundBelow(const std::vector<ContourNode>& nodes, int32_t under, int32_t wanted,
                std::vector<char>& visited) {
  if (visited[size_t(under)]) return false;
  visited[size_t(under)] = 1;
  for (int32_t c : nodes[size_t(under)].children) {
    if (c < 0) continue;
    if (c == wanted || FoundBelow(nodes, c, wanted, visited)) return true;
  }
  return false;
}

// The contour tree of a character: nodes in list order (the last path first), each holding
// the contours it immediately contains. Paths of fewer than 3 distinct points bound nothing
// and are left out.
std::vector<ContourNode> BuildContourTree(const GfPath* paths) {
  std::vector<ContourNode> nodes;
  for (const GfPath* p = paths; p; p = p->next) {
    ContourNode node;
    for (const GfVertex* v = p->first; v; v = v->next) {
      node.points.push_back(v->x);
      node.points.push_back(v->y);
    }
    const int32_t n = node.pointCount();
    if (n == 0) continue;
    // These pointers look into the node's own vector, so they are used only before the node is
    // moved into the list.
    const float* first = node.points.data();
    const float* last = first + 2 * (n - 1);
    node.closed = n > 1 && std::fabs(last[0] - first[0]) <= 0.0001f &&
                  std::fabs(last[1] - first[1]) <= 0.0001f;
    // usedCount depends on closed, so this test has to follow it. A path of three points whose
    // last repeats the first has only two distinct points and is dropped.
    if (node.usedCount() < 3) continue;
    double area = 0;
    node.box[0] = node.box[2] = first[0];
    node.box[1] = node.box[3] = first[1];
    for (int32_t i = 0; i < n; ++i) {
      const float* a = first + 2 * i;
      const float* b = first + 2 * ((i + 1) % n);
      // The shoelace sum gives twice the signed area, positive for a counter-clockwise path with y
      // upwards. The wrapped edge of a closed path adds almost nothing. The box is gathered in the
      // same pass because PointInContour needs it.
      area += double(a[0]) * b[1] - double(b[0]) * a[1];
      node.box[0] = std::min(node.box[0], a[0]), node.box[1] = std::min(node.box[1], a[1]);
      node.box[2] = std::max(node.box[2], a[0]), node.box[3] = std::max(node.box[3], a[1]);
    }
    node.clockwise = area < 0;
    nodes.push_back(std::move(node));
  }
  std::reverse(nodes.begin(), nodes.end());
  const int32_t count = int32_t(nodes.size());
  // Room for every node as a child, so the slots below can be filled without growing; unused ones
  // stay -1.
  for (ContourNode& node : nodes) node.children.assign(size_t(count), -1);

  for (int32_t a = 0; a < count; ++a) {
    ContourNode& container = nodes[size_t(a)];
    int32_t slot = 0;
    for (int32_t b = 0; b < count; ++b) {
      const ContourNode& inner = nodes[size_t(b)];
      // Only contours of opposite direction can contain one another here. Take outer A, hole B in
      // it, island C in B and hole D in C: A gets B and D, B gets C, and C gets D.
      if (a == b || inner.clockwise == container.clockwise) continue;
      // The first point stands for the whole inner contour, which is enough as long as contours do
      // not cross each other.
      if (PointInContour(container, inner.points[0], inner.points[1]))
        container.children[size_t(slot++)] = b;
    }
  }
  // Each contour stays only with its nearest container.
  std::vector<char> visited(static_cast<size_t>(count));
  // Drops a child that can also be reached through a sibling. In the A, B, C, D case, A holds B
  // and D, but D is found below B by way of C, so A keeps only B. D then remains a hole of C alone
  // and is not cut twice.
  for (int32_t a = 0; a < count; ++a) {
    std::vector<int32_t>& slots = nodes[size_t(a)].children;
    for (int32_t& c : slots) {
      if (c < 0) continue;
      // A node searched once without finding c need not be searched again.
      std::fill(visited.begin(), visited.end(), 0);
      for (int32_t other : slots) {
        if (other < 0 || other == c) continue;
        if (FoundBelow(nodes, other, c, visited)) {
          c = -1;
          break;
        }
      }
    }
  }
  // A contour without area counts as outer, since clockwise needs a negative area.
  for (ContourNode& node : nodes) node.outer = !node.clockwise;
  return nodes;
}

// Copies the points without their closing repeat, since rings are closed by index later. The
// record's pointer stays null until makeBevelChar has added every record and sets them all from
// storage. The hole flag is the contour's clockwise direction.
void AppendRecord(const ContourNode& node, std::vector<std::vector<float>>& storage,
                  std::vector<ActionGeomContour>& records) {
  const int32_t used = node.usedCount();
  storage.emplace_back(node.points.begin(), node.points.begin() + 2 * used);
  records.push_back({used, 2, nullptr, node.clockwise});
}

}  // namespace

// Mesh list callbacks.

void ActionMeshOpen(const char*) {
  // An open without a close abandons the earlier mesh. Its slot is used again, because count has
  // not moved.
  if (meshList.open) {
    gePHedronDispose(meshList.open);
    meshList.open = nullptr;
  }
  if (meshList.count >= meshList.capacity) {
    const int32_t grown = meshList.capacity + MeshListStep;
    auto* slots = static_cast<gePHedron**>(
        meshList.capacity < INT32_MAX - MeshListStep
            ? std::realloc(meshList.slots, size_t(grown) * sizeof(gePHedron*))
            : nullptr);
    // realloc leaves the old array intact on failure, so the finished meshes are still reachable.
    // open stays null and the callbacks for this mesh have no effect.
    if (!slots) {
      std::fprintf(stderr, "ActionMeshOpen: too many phedron\n");
      return;
    }
    // Clears only the added part; the slots before it hold finished meshes.
    std::memset(slots + meshList.capacity, 0, size_t(MeshListStep) * sizeof(gePHedron*));
    meshList.slots = slots;
    meshList.capacity = grown;
  }
  meshList.open = gePHedronCreate(0, 0, 0, 0, 0);
  meshList.slots[meshList.count] = meshList.open;
}

// Each mesh starts empty, so the indices passed later count from the first vertex added after its
// open.
void ActionMeshAddVertices(int32_t count, const MathVector* xyz) {
  if (meshList.open) gePHedronAddVertices(meshList.open, count, xyz);
}

// The index list may hold -1 between rings, as the bevel caps do to separate an outline from its
// holes.
void ActionMeshAddPolygon(int32_t count, const int32_t* indices) {
  if (meshList.open)
    gePHedronIndexAddPolygon(meshList.open, count, indices, nullptr, nullptr, -1, -1);
}

// The index lists lie end to end: with counts 4 and 4, the second polygon starts at index 4. A
// negative count ends the call, and the polygons before it stay in the mesh.
void ActionMeshAddPolygons(int32_t polygons, const int32_t* counts, const int32_t* indices) {
  if (!meshList.open || !counts || !indices) return;
  size_t at = 0;
  for (int32_t p = 0; p < polygons; ++p) {
    if (counts[p] < 0) return;
    ActionMeshAddPolygon(counts[p], indices + at);
    at += size_t(counts[p]);
  }
}

// Raising count moves the next open on to a fresh slot and makes this mesh one of those that
// makeBevelChar reports.
void ActionMeshClose() {
  if (!meshList.open) return;
  gePHedronEndNew(meshList.open);
  meshList.open = nullptr;
  ++meshList.count;
}

// Contour offset.

int32_t ActionGeomOffsetContour(const ActionGeomContour& contour, MathVector* out, float d,
                                float z) {
  // Moves a contour sideways by d while keeping one output point per input point, so out needs
  // room for count entries. Positive d moves to the right of the path's direction: outwards for a
  // counter-clockwise outline, into the opening for a clockwise hole, so the solid between them
  // grows. An empty contour succeeds and writes nothing; bad arguments return 0.
  const int32_t n = contour.count;
  if (n == 0) return 1;
  if (n < 0 || !contour.points || !out || (contour.dim != 2 && contour.dim != 3) ||
      !std::isfinite(d))
    return 0;
  const int32_t dim = contour.dim;
  const size_t un = static_cast<size_t>(n);
  std::vector<double> px(un), py(un), ex(un), ey(un), len(un), bx(un), by(un), rate(un);
  // next and prev link the vertices still moving into a ring. target names the vertex that a
  // removed one merged into, so that its final position can be found at the end.
  std::vector<int32_t> next(un), prev(un), target(un);
  std::vector<char> live(un, 1);
  for (int32_t i = 0; i < n; ++i) {
    px[size_t(i)] = contour.points[size_t(i) * size_t(dim)];
    py[size_t(i)] = contour.points[size_t(i) * size_t(dim) + 1];
    next[size_t(i)] = (i + 1) % n;
    prev[size_t(i)] = (i + n - 1) % n;
    target[size_t(i)] = i;
  }
  // Unlinks i from the ring but keeps its arrays, and records where it went. Its neighbours' edges
  // are out of date until they are measured again.
  auto kill = [&](int32_t i, int32_t into) {
    live[size_t(i)] = 0;
    target[size_t(i)] = into;
    next[size_t(prev[size_t(i)])] = next[size_t(i)];
    prev[size_t(next[size_t(i)])] = prev[size_t(i)];
  };
  auto forLive = [&](auto&& body) {
    for (int32_t i = 0; i < n; ++i)
      if (live[size_t(i)]) body(size_t(i));
  };

  // The ring's area keeps the sign of the contour's own: a step that would take it through
  // zero ends there, where the ring has closed up, rather than turning it inside out.
  double area = 0;
  for (int32_t i = 0; i < n; ++i) {
    const size_t j = size_t((i + 1) % n);
    area += px[size_t(i)] * py[j] - px[j] * py[size_t(i)];
  }
  // Makes the area calculations the same for both directions by turning the starting area
  // positive. It is taken once, from the input, so later passes still compare with the original
  // direction.
  const double sense = area > 0 ? 1 : area < 0 ? -1 : 0;
  // The part of a step, 0 to 1, after which the ring has no area left; above 1 when it keeps
  // some to the end of the step.
  auto closesAt = [&](double step) {
    // With every vertex moving in a straight line, twice the area is a quadratic in the distance.
    // c0 is its present value, c1 its slope and c2 its curvature; scaling by step makes u run from
    // 0 to 1 over the step. A 10 by 10 square with step -5 gives 200, -400 and 200, which reaches
    // zero at u = 1.
    double c0 = 0, c1 = 0, c2 = 0;
    forLive([&](size_t i) {
      const size_t j = size_t(next[i]);
      c0 += px[i] * py[j] - px[j] * py[i];
      c1 += px[i] * by[j] + bx[i] * py[j] - px[j] * by[i] - bx[j] * py[i];
      c2 += bx[i] * by[j] - bx[j] * by[i];
    });
    c0 *= sense, c1 *= sense * step, c2 *= sense * step * step;
    // No direction to preserve, or no area left to lose: 2 tells the caller that nothing closes
    // within the step.
    if (sense == 0 || c0 <= 0) return 2.0;
    if (c0 + c1 + c2 <= 0) {
      // Goes through zero within the step: the first root in (0, 1].
      if (std::fabs(c2) < 1e-12 * (std::fabs(c0) + std::fabs(c1))) return -c0 / c1;
      const double root = std::sqrt(std::max(0.0, c1 * c1 - 4 * c2 * c0));
      // Adding numbers of the same sign avoids the loss of digits that the usual root formula has
      // when the two terms nearly cancel. The other root then follows from c0 / q.
      const double q = -(c1 + (c1 < 0 ? -root : root)) / 2;
      double u = 2.0;
      for (double r : {q / c2, q != 0 ? c0 / q : 2.0})
        if (r > 0 && r <= 1) u = std::min(u, r);
      return u;
    }
    // Positive at both ends: a dip below zero between them.
    if (c2 > 0 && c1 < 0 && -c1 < 2 * c2 && c1 * c1 - 4 * c2 * c0 >= 0) {
      const double root = std::sqrt(c1 * c1 - 4 * c2 * c0);
      return (-c1 - root) / (2 * c2);
    }
    return 2.0;
  };

  // Every pass that does not finish removes at least one vertex; the bound only guards
  // against arithmetic that has gone wrong.
  double remaining = d;
  // Each pass measures the ring, moves it to the next event and removes what has collapsed. A
  // distance of 0 skips the loop, so the points come out unmoved.
  for (int32_t pass = 0; remaining != 0 && pass <= 2 * n + 2; ++pass) {
    // Unit edges; edges too short to keep merge their start into their end.
    bool stop = false;
    for (int32_t i = 0; i < n && !stop;) {
      if (!live[size_t(i)]) {
        ++i;
        continue;
      }
      const int32_t j = next[size_t(i)];
      // A vertex that is its own successor is the last one left, and it has no edge to give it a
      // direction.
      if (j == i) {
        stop = true;
        break;
      }
      const double dx = px[size_t(j)] - px[size_t(i)], dy = py[size_t(j)] - py[size_t(i)];
      const double l = std::sqrt(dx * dx + dy * dy);
      // The direction of such a short edge is unreliable, and dividing by its length would magnify
      // rounding errors.
      if (l < 0.012) {
        const int32_t k = prev[size_t(i)];
        kill(i, j);
        if (k == j) {
          stop = true;
          break;
        }
        // The previous edge now ends at j, so it has to be measured again if it was already done.
        // If k lies further on in the order, the loop will still reach it.
        i = k < i ? k : j;
        continue;
      }
      ex[size_t(i)] = dx / l, ey[size_t(i)] = dy / l, len[size_t(i)] = l;
      ++i;
    }
    if (stop) break;

    // Moving directions, scaled so that both edges of a vertex move by one per unit. A
    // spike folds into a neighbour, which changes the edges: they are measured again.
    bool folded = false;
    for (int32_t i = 0; i < n && !stop; ++i) {
      if (!live[size_t(i)]) continue;
      const size_t k = size_t(prev[size_t(i)]), s = size_t(i);
      const double dx = ex[k] - ex[s], dy = ey[k] - ey[s];
      const double l = std::sqrt(dx * dx + dy * dy);
      // Nearly parallel edges leave too small a difference to give a direction, so the right-hand
      // normal of the edge is used instead.
      if (l < 0.01) {
        bx[s] = ey[s], by[s] = -ex[s];
      } else {
        bx[s] = dx / l, by[s] = dy / l;
        // The difference of the edges points outwards at a left turn and inwards at a right turn.
        // The flip at right turns keeps every vertex moving to the same side.
        if (ex[k] * ey[s] < ex[s] * ey[k]) bx[s] = -bx[s], by[s] = -by[s];
      }
      // The cosine of half the turning angle. At a square's corner it is 0.707, which lengthens
      // the unit direction to (-1, -1) at the lower left, so an offset of 2 moves both edges by
      // exactly 2.
      const double half = std::sqrt(std::max(0.0, (1 + ex[k] * ex[s] + ey[k] * ey[s]) / 2));
      if (half >= 0.01) {
        bx[s] /= half, by[s] /= half;
        continue;
      }
      const int32_t j = next[s];
      if (j == int32_t(k)) {
        stop = true;
        break;
      }
      // The path turns straight back on itself here and the divisor would be close to zero. The
      // tip goes to the nearer neighbour, at the end of the shorter edge.
      kill(i, len[s] < len[k] ? j : int32_t(k));
      folded = true;
      break;
    }
    if (stop) break;
    if (folded) continue;

    forLive([&](size_t i) {
      const size_t j = size_t(next[i]);
      // The change in an edge's length per unit of offset. The ends' directions differ only along
      // the edge, so one component is enough, and the test picks one that is not near zero. A
      // square's edge gives 2: moved by -3, a side of 10 becomes 4.
      rate[i] = std::fabs(ex[i]) > 0.5 ? (bx[j] - bx[i]) / ex[i] : (by[j] - by[i]) / ey[i];
    });
    // The step up to the first edge that shrinks to nothing.
    double t = remaining > 0 ? remaining + 1 : remaining - 1;
    forLive([&](size_t i) {
      if (remaining > 0 && rate[i] < 0) t = std::min(t, -len[i] / rate[i]);
      if (remaining < 0 && rate[i] > 0) t = std::max(t, -len[i] / rate[i]);
    });
    const bool last = std::fabs(remaining) < std::fabs(t);
    const double step = last ? remaining : t;
    const double closing = closesAt(step);
    // Moves only as far as the point where the area is gone. A 10 by 10 square asked for -6 stops
    // at -5 with all four corners at (5, 5), instead of reappearing inside out.
    if (closing <= 1) {
      forLive([&](size_t i) { px[i] += bx[i] * step * closing, py[i] += by[i] * step * closing; });
      break;
    }
    if (last) {
      forLive([&](size_t i) { px[i] += bx[i] * remaining, py[i] += by[i] * remaining; });
      break;
    }
    forLive([&](size_t i) { px[i] += bx[i] * t, py[i] += by[i] * t; });
    for (int32_t i = 0; i < n; ++i) {
      // len and rate still describe the edges as they were before the move, so this gives their
      // new lengths without measuring. Edges left just above the limit are caught by the merge at
      // the start of the next pass.
      if (!live[size_t(i)] || len[size_t(i)] + rate[size_t(i)] * t > 0.01) continue;
      // Two vertices bound nothing, so the ring stops moving here.
      if (next[size_t(i)] == prev[size_t(i)]) {
        stop = true;
        break;
      }
      kill(i, next[size_t(i)]);
    }
    if (stop) break;
    // t has the sign of remaining and is not larger in size, so the distance left runs down
    // towards 0.
    remaining -= t;
  }

  for (int32_t i = 0; i < n; ++i) {
    int32_t at = i;
    // Follows merges from one vertex to the next until a live one is reached, with hops bounding
    // the walk. Merged points share one position but are still written separately, so every ring
    // of a bevel has the same count and point j matches point j of the next ring.
    for (int32_t hops = 0; !live[size_t(at)] && target[size_t(at)] != at && hops < n; ++hops)
      at = target[size_t(at)];
    const float own = dim == 3 ? contour.points[size_t(at) * 3 + 2] : 0.0f;
    out[i] = {float(px[size_t(at)]), float(py[size_t(at)]), z + own};
  }
  return 1;
}

// Bevel mesh builder.

int32_t ActionGeomBevelMesh(int32_t recordCount, const ActionGeomContour* records,
                            const ActionGeomContour* profile, int32_t withFront,
                            int32_t withBack, ActionGeomOpenFunc open,
                            ActionGeomVerticesFunc addVertices, ActionGeomPolygonFunc addPolygon,
                            ActionGeomPolygonsFunc addPolygons, ActionGeomCloseFunc close) {
  // Holes join the group opened by the outer record before them, so the list has to begin with an
  // outer one; otherwise there would be no group to add to.
  if (recordCount <= 0 || !records || records[0].hole) return 0;
  if (!profile || !profile->points || profile->count < 2 || profile->dim < 2) return 0;
  if (!open || !addVertices || !addPolygon || !addPolygons || !close) return 0;
  const int32_t n = profile->count;
  const size_t stride = size_t(profile->dim);

  // Groups: an outer record and the holes after it.
  struct Group {
    int32_t first, end;
    // Points in all records of the group together, which is also the length of one ring.
    int64_t size;
  };
  std::vector<Group> groups;
  int64_t largest = 0;
  for (int32_t r = 0; r < recordCount; ++r) {
    const ActionGeomContour& rec = records[r];
    if (rec.count < 1 || !rec.points || (rec.dim != 2 && rec.dim != 3)) return 0;
    if (!rec.hole) groups.push_back({r, r, 0});
    groups.back().end = r + 1;
    groups.back().size += rec.count;
    largest = std::max(largest, groups.back().size);
  }
  // Keeps the quad index count, four per point and step, within 32 bits. The sizes were summed in
  // 64 bits, so the test itself does not overflow.
  if (largest * n > INT32_MAX / 4) return 0;

  std::vector<MathVector> vertices;
  std::vector<int32_t> counts, quads, polygon;
  try {
    // The arrays are sized for the largest group and overwritten by each one. Reserving polygon
    // with one extra place per record covers the -1 separators, so it does not grow while the caps
    // are written.
    vertices.resize(size_t(largest * n));
    counts.assign(size_t(largest * (n - 1)), 4);
    quads.resize(size_t(largest * (n - 1) * 4));
    polygon.reserve(size_t(largest + recordCount));
  } catch (const std::bad_alloc&) {
    return 0;
  }

  char name[64];
  for (size_t g = 0; g < groups.size(); ++g) {
    const Group& group = groups[g];
    const int32_t size = int32_t(group.size);
    int32_t* quad = quads.data();
    for (int32_t k = 0; k < n; ++k) {
      const float* point = profile->points + size_t(k) * stride;
      // Vertices are numbered ring by ring, then record by record. With an outer of 4 points and a
      // hole of 3, size is 7, and the hole's first point in ring 2 has index 14 + 4 = 18.
      const int32_t ring = k * size;
      int32_t offset = 0;
      for (int32_t r = group.first; r < group.end; ++r) {
        const int32_t m = records[r].count;
        // A profile point gives the depth first and the offset second; the depth is negated to
        // become z. Failure here can leave earlier groups already delivered through the callbacks,
        // so the receiver has to discard them.
        if (!ActionGeomOffsetContour(records[r], &vertices[size_t(ring + offset)], point[1],
                                     -point[0]))
          return 0;
        // The first ring has nothing before it to join. For one record of 4 points, ring 1 gives
        // the quads 4 5 1 0 up to 7 4 0 3, where the remainder closes the ring.
        for (int32_t j = 0; k > 0 && j < m; ++j) {
          const int32_t after = (j + 1) % m;
          *quad++ = ring + offset + j;
          *quad++ = ring + offset + after;
          *quad++ = ring - size + offset + after;
          *quad++ = ring - size + offset + j;
        }
        offset += m;
      }
    }
    std::snprintf(name, sizeof name, "Bevel_%d", int(g));
    open(name);
    addVertices(size * n, vertices.data());
    addPolygons(size * (n - 1), counts.data(), quads.data());
    close();

    // Caps: the first or last ring, its records one after another, -1 between them; the
    // back runs each record backwards so that it faces the other way.
    for (int32_t side = 0; side < 2; ++side) {
      // Each cap is a mesh of its own with a copy of its ring, so it shares no vertices with the
      // wall and its indices start at 0. A group gives up to three meshes.
      if (!(side == 0 ? withFront : withBack)) continue;
      polygon.clear();
      int32_t offset = 0;
      for (int32_t r = group.first; r < group.end; ++r) {
        const int32_t m = records[r].count;
        if (r > group.first) polygon.push_back(-1);
        // For records of 4 and 3 points the front reads 0 1 2 3 -1 4 5 6 and the back 3 2 1 0 -1 6
        // 5 4.
        for (int32_t j = 0; j < m; ++j) polygon.push_back(offset + (side == 0 ? j : m - 1 - j));
        offset += m;
      }
      std::snprintf(name, sizeof name, side == 0 ? "Bevel_%d_front" : "Bevel_%d_back", int(g));
      open(name);
      addVertices(size, vertices.data() + (side == 0 ? 0 : size_t(n - 1) * size_t(size)));
      addPolygon(int32_t(polygon.size()), polygon.data());
      close();
    }
  }
  return 1;
}

// Per character.

gePHedron** makeBevelChar(GfPath* paths, int32_t character, const ActionGeomContour* profile,
                          float /*depth*/, int32_t withFront, int32_t withBack, int32_t* count) {
  int32_t unused = 0;
  // The return value is the list's own slot array in every case, so count is the only sign of
  // success. It stays 0 when there are no usable paths or something fails.
  if (!count) count = &unused;
  *count = 0;
  geDebugPrint(0, "makeBevelChar: doing '%c'\n", character);
  if (!paths) return meshList.slots;
  std::vector<ContourNode> nodes;
  try {
    nodes = BuildContourTree(paths);
  } catch (const std::bad_alloc&) {
    return meshList.slots;
  }
  if (nodes.empty()) return meshList.slots;
  // The list still has the last character's slots; they are forgotten here so that count starts
  // again from 0.
  MeshListReset();

  bool error = false;
  for (const ContourNode& node : nodes) {
    // Clockwise contours are reached as children of an outer one, so they start no solid
    // themselves. One that lies in no outer contour adds nothing.
    if (!node.outer) continue;
    // A contour and its holes, as many as it has: the record array grows with them.
    std::vector<std::vector<float>> storage;
    std::vector<ActionGeomContour> records;
    try {
      // The outer contour goes in first because ActionGeomBevelMesh refuses a list that starts
      // with a hole.
      AppendRecord(node, storage, records);
      for (int32_t c : node.children)
        if (c >= 0) AppendRecord(nodes[size_t(c)], storage, records);
    } catch (const std::bad_alloc&) {
      error = true;
      break;
    }
    for (size_t r = 0; r < records.size(); ++r) records[r].points = storage[r].data();
    if (!ActionGeomBevelMesh(int32_t(records.size()), records.data(), profile, withFront,
                             withBack, ActionMeshOpen, ActionMeshAddVertices,
                             ActionMeshAddPolygon, ActionMeshAddPolygons, ActionMeshClose)) {
      error = true;
      break;
    }
  }
  // A character is delivered whole or not at all: meshes finished before the failure are freed
  // too.
  if (error) {
    MeshListDisposeAll();
    return meshList.slots;
  }
  *count = meshList.count;
  return meshList.slots;
}

// Extrusion.

gePHedron* ActionGeomFillCap(const unsigned char* stream, int32_t commands, float z,
                             int32_t windingFlag) {
  // Reads a triangle strip of byte commands, where commands counts commands and not bytes, so the
  // stream has to hold that many. A nonzero windingFlag turns every triangle over, which lets the
  // two ends of a solid face opposite ways.
  if (!stream || commands <= 0) return nullptr;
  gePHedron* ph = gePHedronBeginNew();
  if (!ph) return nullptr;
  int32_t toGo = 2, before = -1, previous = -1;
  bool winding = windingFlag != 0;
  size_t at = 0;
  for (int32_t c = 0; c < commands; ++c) {
    switch (stream[at]) {
      case GfMeshBegin:
        // The next two vertices only prime the strip; the third makes the first triangle.
        toGo = 2, before = previous = -1;
        winding = windingFlag != 0;
        break;
      case GfMeshSwap:
        // Exchanging the two held vertices reverses the order of the next triangle, so the winding
        // flips with it to keep the facing.
        std::swap(before, previous);
        winding = !winding;
        break;
      case GfMeshVertex: {
        float xy[2];
        // Coordinates follow the command byte directly and may be unaligned, so they are copied
        // instead of read through a float pointer.
        std::memcpy(xy, stream + at + 1, sizeof xy);
        // One byte less than the record, because the ++at shared by all commands adds the last
        // one.
        at += GfMeshVertexBytes - 1;
        const MathVector v = {xy[0], xy[1], z};
        const int32_t added = gePHedronAddVertices(ph, 1, &v);
        if (added < 0) {
          gePHedronDispose(ph);
          return nullptr;
        }
        if (toGo > 0) {
          --toGo;
        } else if (before >= 0 && previous >= 0) {
          // Strip triangles alternate in direction, and the flip after each one evens that out.
          // Without windingFlag, vertices 0 to 3 give 0 1 2 and then 3 2 1; with it, 2 1 0 and
          // then 1 2 3.
          const int32_t tri[3] = {winding ? added : before, previous, winding ? before : added};
          gePHedronIndexAddPolygon(ph, 3, tri, nullptr, nullptr, -1, 1);
          winding = !winding;
        }
        before = previous;
        previous = added;
        break;
      }
      default:
        break;
    }
    ++at;
  }
  return Finish(ph);
}

gePHedron* ActionGeomSideWalls(const GfPath* paths, float depth) {
  if (!paths) return nullptr;
  gePHedron* ph = gePHedronBeginNew();
  if (!ph) return nullptr;
  for (const GfPath* path = paths; path; path = path->next) {
    int32_t first = -1, last = -1;
    for (const GfVertex* p = path->first; p; p = p->next) {
      // Every outline point becomes two vertices, i at z 0 and i + 1 at depth, and consecutive
      // pairs form a quad. Points 0 to 2 give vertices 0 to 5 and the quads 0 2 3 1 and 2 4 5 3.
      const MathVector pair[2] = {{p->x, p->y, 0}, {p->x, p->y, depth}};
      const int32_t i = gePHedronAddVertices(ph, 2, pair);
      if (i < 0) {
        gePHedronDispose(ph);
        return nullptr;
      }
      if (last >= 0) {
        const int32_t quad[4] = {last, i, i + 1, last + 1};
        gePHedronIndexAddPolygon(ph, 4, quad, nullptr, nullptr, -1, 1);
      }
      if (first < 0) first = i;
      last = i;
    }
    // Joins the last pair back to the first, 4 0 1 5 in the case of three points. A path of a
    // single point has no wall.
    if (first >= 0 && last != first) {
      const int32_t quad[4] = {last, first, first + 1, last + 1};
      gePHedronIndexAddPolygon(ph, 4, quad, nullptr, nullptr, -1, 1);
    }
  }
  return Finish(ph);
}

gePHedron** ActionGeomExtrudeText(const char* text, int32_t size, int32_t kern, int32_t italic,
                                  float depth, int32_t* count) {
  int32_t unused = 0;
  if (!count) count = &unused;
  *count = 0;
  if (!text) return nullptr;
  TextSegments* outline = GetOutline(text, size, kern, italic, 1);
  if (!outline) return nullptr;
  // Written as a negation so that a NaN depth counts as flat, as zero and negative depths do.
  const bool flat = !(depth >= 0.000001f);
  // The most meshes an entry can give: two caps and a wall when filled and deep, one cap when
  // flat, only a wall when unfilled. Five filled entries with depth reserve 15 slots. Unfilled
  // flat text reserves none and returns null.
  const int32_t each = outline->fill ? (flat ? 1 : 3) : (flat ? 0 : 1);
  const size_t slots = size_t(std::max(outline->count, 0)) * size_t(each);
  auto* result = slots ? static_cast<gePHedron**>(std::malloc(slots * sizeof(gePHedron*))) : nullptr;
  if (!result) {
    TextIndirectFreeSegments(outline);
    return nullptr;
  }
  size_t used = 0;
  // Parts that came out empty are skipped, so the results lie close together and count may be
  // lower than the number of slots.
  auto append = [&](gePHedron* ph) {
    if (!ph) return;
    Centre(ph, outline->bbox, depth);
    result[used++] = ph;
  };
  for (int32_t i = 0; i < outline->count; ++i) {
    const TextSegment* entry = outline->entries[i];
    if (!entry) continue;
    if (outline->fill) {
      // The cap at z 0 is turned over only when there is another at depth, so that the two face
      // away from each other. Flat text keeps the unturned winding.
      append(ActionGeomFillCap(entry->mesh, entry->meshRecords, 0, flat ? 0 : 1));
      if (!flat) append(ActionGeomFillCap(entry->mesh, entry->meshRecords, depth, 0));
    }
    if (!flat) append(ActionGeomSideWalls(entry->paths, depth));
  }
  // Freed only after the loop, because the caps, the walls and the box used for centring are all
  // read from it.
  TextIndirectFreeSegments(outline);
  if (used == 0) {
    std::free(result);
    return nullptr;
  }
  *count = int32_t(used);
  return result;
}

gePHedron** ActionGeomBeveledText(const char* text, int32_t size, int32_t kern, int32_t italic,
                                  float* profile, int32_t profileCount, int32_t* count) {
  int32_t unused = 0;
  if (!count) count = &unused;
  *count = 0;
  if (!text || !profile || profileCount < 2) return nullptr;
  // Asks for an outline without fill, since the bevel builds its caps from the contours
  // themselves.
  TextSegments* outline = GetOutline(text, size, kern, italic, 0);
  if (!outline) return nullptr;
  // The last profile point's first value is the depth handed to Centre.
  const float depth = profile[2 * (profileCount - 1)];
  // The profile's offsets are percentages of the text's height.
  const float scale = (outline->bbox[3] - outline->bbox[1]) * 0.01f;
  // Changes the caller's own array, so another call needs fresh percentages. For text 50 high the
  // scale is 0.5, and an offset of 4 becomes 2 units.
  for (int32_t k = 0; k < profileCount; ++k) profile[2 * k + 1] *= scale;
  const ActionGeomContour shape = {profileCount, 2, profile, 0};

  gePHedron** result = nullptr;
  int32_t used = 0;
  const size_t length = std::strlen(text);
  for (int32_t i = 0; i < outline->count; ++i) {
    const TextSegment* entry = outline->entries[i];
    if (!entry) continue;
    // Used only in makeBevelChar's debug message; entries beyond the end of the string are shown
    // as a space.
    const int32_t character = size_t(i) < length ? static_cast<unsigned char>(text[i]) : ' ';
    int32_t n = 0;
    gePHedron** meshes = makeBevelChar(entry->paths, character, &shape, depth, 1, 1, &n);
    if (n <= 0 || !meshes) continue;
    auto* grown = static_cast<gePHedron**>(
        std::realloc(result, size_t(used + n) * sizeof(gePHedron*)));
    // The old result block survives a failed realloc, so only this character is lost. Its meshes
    // have not been handed over yet and are freed here.
    if (!grown) {
      for (int32_t j = 0; j < n; ++j) gePHedronDispose(meshes[j]), meshes[j] = nullptr;
      continue;
    }
    result = grown;
    for (int32_t j = 0; j < n; ++j) {
      if (!meshes[j]) continue;
      Centre(meshes[j], outline->bbox, depth);
      result[used++] = meshes[j];
      // Ownership passes to the result, and clearing the slot leaves the mesh with a single
      // holder.
      meshes[j] = nullptr;
    }
  }
  TextIndirectFreeSegments(outline);
  // No character gave a mesh, so the caller gets null and a count of 0 instead of an empty array.
  if (used == 0) {
    std::free(result);
    return nullptr;
  }
  *count = used;
  return result;
}
