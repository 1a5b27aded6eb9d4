/*
 * Keeps a colour gradient as a doubly linked list of coloured points and paints it as straight
 * bands or rings. Every insertion goes through one linking function, and the removals keep first,
 * last, current and size in step; an empty gradient has three null pointers and size 0. The
 * gradient owns its points and frees them on removal. Drawing leaves the list alone: it converts
 * the points to screen positions and places each colour by its distance from the first point.
 */
#include "paint/paintgrad.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/home.h"
#include "paint/alloc.h"
#include "paint/canvas.h"
#include "platform/irisgl/gl.h"

namespace {

// A caller error: the program stops with the condition that failed.
void require(bool holds, const char* condition) {
  if (holds) return;
  std::fprintf(stderr, "paintgrad: assertion \"%s\" failed\n", condition);
  std::fflush(stderr);
  std::abort();
}

// An empty gradient is left as it is; only with Debug set does the program stop.
void emptyRemoval() {
  if (Debug) {
    std::fprintf(stderr, "paintgrad: removal from an empty gradient\n");
    std::abort();
  }
}

// Links a new point between prev and next (either may be none).
int32_t link(Gradient* g, GradientPoint* prev, GradientPoint* next, float x, float y,
             uint32_t colour) {
  // The point is allocated before any link changes, so a failure leaves the gradient as it was. A
  // null prev makes the new point the first and a null next makes it the last; in an empty
  // gradient it becomes both. It also becomes the current point.
  GradientPoint* p = nullptr;
  if (GradientNewPoint(&p, x, y, colour) != GradientOk) return GradientNoMemory;
  p->prev = prev;
  p->next = next;
  if (prev) prev->next = p;
  else g->first = p;
  if (next) next->prev = p;
  else g->last = p;
  g->current = p;
  ++g->size;
  return GradientOk;
}

struct Window {
  float x, y;
};

Window window(int32_t zoom, int32_t panX, int32_t panY, float x, float y) {
  Window w{};
  p_worldToScreen(zoom, panX, panY, &w.x, &w.y, x, y);
  return w;
}

// How far the bands reach from the first point: the area's diagonal, or farther when a corner
// of the area on screen lies farther from the first point (an area seen magnified, or a first
// point outside it), so that the ramp always covers the whole area.
float reach(const Window& f, float x0, float y0, float x1, float y1, int32_t zoom, int32_t panX,
            int32_t panY) {
  // For an area from (0, 0) to (300, 400) the diagonal is 500. If the corners stay there on screen
  // and the first point is at (1000, 0), the corner (0, 400) is about 1077 away, and that is the
  // result.
  float r = std::hypot(x1 - x0, y1 - y0);
  const float xs[2] = {x0, x1}, ys[2] = {y0, y1};
  for (float x : xs)
    for (float y : ys) {
      const Window c = window(zoom, panX, panY, x, y);
      r = std::fmax(r, std::hypot(c.x - f.x, c.y - f.y));
    }
  return r;
}

void vertex(float x, float y) {
  const float v[2] = {x, y};
  v2f(v);
}

// The limit is the length of the rings array in GradientDrawCircle, which takes one entry per
// point.
void checkDrawable(const Gradient* g) {
  require(g != nullptr && g->size <= GradientMaxDrawnPoints, "gptr != NULL && gptr->size < 254");
}

}  // namespace

// Resets the fields without freeing anything, so a gradient that holds points is emptied with
// GradientDeleteAllPoints instead.
void GradientInit(Gradient* g) {
  require(g != nullptr, "gradient");
  g->first = g->last = g->current = nullptr;
  g->size = 0;
  g->type = GRADIENT_LINEAR;
}

int32_t GradientNew(Gradient** g) {
  require(g != nullptr, "gradient address");
  *g = static_cast<Gradient*>(p_malloc(sizeof(Gradient)));
  if (!*g) return GradientNoMemory;
  GradientInit(*g);
  return GradientOk;
}

int32_t GradientNewPoint(GradientPoint** point, float x, float y, uint32_t colour) {
  require(point != nullptr, "point address");
  *point = static_cast<GradientPoint*>(p_malloc(sizeof(GradientPoint)));
  if (!*point) return GradientNoMemory;
  **point = GradientPoint{x, y, colour, nullptr, nullptr};
  return GradientOk;
}

int32_t GradientAddLast(Gradient* g, float x, float y, uint32_t colour) {
  require(g != nullptr, "gradient");
  return link(g, g->last, nullptr, x, y, colour);
}

int32_t GradientAddFirst(Gradient* g, float x, float y, uint32_t colour) {
  require(g != nullptr, "gradient");
  return link(g, nullptr, g->first, x, y, colour);
}

// The given point must already be linked in g, because its neighbours and the ends and size of g
// change together.
int32_t GradientInsertAfter(Gradient* g, GradientPoint* point, float x, float y,
                            uint32_t colour) {
  require(g != nullptr && point != nullptr, "gradient and point");
  return link(g, point, point->next, x, y, colour);
}

int32_t GradientInsertBefore(Gradient* g, GradientPoint* point, float x, float y,
                             uint32_t colour) {
  require(g != nullptr && point != nullptr, "gradient and point");
  return link(g, point->prev, point, x, y, colour);
}

// Current moves to the new first point whatever it was before; when the only point goes, all three
// pointers become null.
void GradientRemoveFirst(Gradient* g) {
  require(g != nullptr, "gradient");
  GradientPoint* p = g->first;
  if (!p) return emptyRemoval();
  g->first = p->next;
  if (g->first) g->first->prev = nullptr;
  else g->last = nullptr;
  g->current = g->first;
  --g->size;
  p_free(&p);
}

void GradientRemoveLast(Gradient* g) {
  require(g != nullptr, "gradient");
  GradientPoint* p = g->last;
  if (!p) return emptyRemoval();
  g->last = p->prev;
  if (g->last) g->last->next = nullptr;
  else g->first = nullptr;
  g->current = g->last;
  --g->size;
  p_free(&p);
}

// The caller's pointer is cleared and the copy in p is unlinked. End points go through the end
// removals, which always move current; an inner point resets it only when it was current itself.
void GradientDeletePoint(Gradient* g, GradientPoint** point) {
  require(g != nullptr && point != nullptr && *point != nullptr, "gradient and point");
  GradientPoint* p = *point;
  *point = nullptr;
  if (p == g->first) return GradientRemoveFirst(g);
  if (p == g->last) return GradientRemoveLast(g);
  p->prev->next = p->next;
  p->next->prev = p->prev;
  if (g->current == p) g->current = g->first;
  --g->size;
  p_free(&p);
}

void GradientDeleteAllPoints(Gradient* g) {
  require(g != nullptr, "gradient");
  for (GradientPoint* p = g->first; p;) {
    GradientPoint* next = p->next;
    p_free(&p);
    p = next;
  }
  g->first = g->last = g->current = nullptr;
  g->size = 0;
}

void GradientDelete(Gradient** g) {
  if (!g || !*g) return;
  GradientDeleteAllPoints(*g);
  p_free(g);
}

// The copy gets points of its own, and its current point is the last one, whatever the original's
// was, because GradientAddLast sets it. If memory runs out, the partial copy is deleted.
int32_t GradientDuplicate(const Gradient* g, Gradient** copy) {
  require(g != nullptr && copy != nullptr, "gradient and copy address");
  if (GradientNew(copy) != GradientOk) return GradientNoMemory;
  (*copy)->type = g->type;
  for (const GradientPoint* p = g->first; p; p = p->next)
    if (GradientAddLast(*copy, p->x, p->y, p->colour) != GradientOk) {
      GradientDelete(copy);
      return GradientNoMemory;
    }
  return GradientOk;
}

int32_t GradientFindPoint(const Gradient* g, float x, float y, GradientPoint** point) {
  require(g != nullptr && point != nullptr, "gradient and point address");
  // The comparison is exact, so a nearby position does not match; of several points at one
  // position the first in the list is returned.
  for (GradientPoint* p = g->first; p; p = p->next)
    if (p->x == x && p->y == y) {
      *point = p;
      return GradientFound;
    }
  *point = nullptr;
  return GradientNotFound;
}

int32_t GradientFindNthPoint(const Gradient* g, int32_t index, GradientPoint** point) {
  require(g != nullptr && point != nullptr, "gradient and point address");
  *point = nullptr;
  if (index < 0) return GradientNotFound;
  GradientPoint* p = g->first;
  // Counting starts at 0: with three points, index 2 gives the last, while 3 runs off the end and
  // gives null and GradientNotFound.
  for (int32_t i = 0; p && i < index; ++i) p = p->next;
  *point = p;
  return p ? GradientFound : GradientNotFound;
}

void GradientDraw(const Gradient* g, float x0, float y0, float x1, float y1, int32_t zoom,
                  int32_t panX, int32_t panY) {
  checkDrawable(g);
  if (g->type == GRADIENT_LINEAR) GradientDrawQuad(g, x0, y0, x1, y1, zoom, panX, panY);
  else if (g->type == GRADIENT_CIRCULAR) GradientDrawCircle(g, x0, y0, x1, y1, zoom, panX, panY);
  else if (Debug) std::printf("Gradient Draw Called while type == GRADIENT_OFF\n");
}

void GradientDrawQuad(const Gradient* g, float x0, float y0, float x1, float y1, int32_t zoom,
                      int32_t panX, int32_t panY) {
  checkDrawable(g);
  if (!g->first) return;
  const Window f = window(zoom, panX, panY, g->first->x, g->first->y);
  const Window l = window(zoom, panX, panY, g->last->x, g->last->y);
  const float r = reach(f, x0, y0, x1, y1, zoom, panX, panY);
  // The bands are built straight up from the first point, so the turn is the direction to the last
  // point less 90 degrees: none for a last point straight above, about -90 for one to the right.
  // rotate takes tenths of a degree.
  const double angle = std::atan2(l.y - f.y, l.x - f.x) - M_PI / 2;
  pushmatrix();
  // The matrix calls reach the vertices in reverse order: the first point is moved to the origin,
  // the turn is made there, and the point is moved back.
  translate(f.x, f.y, 0);
  rotate(Angle(int16_t(angle / 0.01745329252222 * 10)), 'z');
  translate(-f.x, -f.y, 0);
  bgnqstrip();
  cpack(g->first->colour);
  vertex(f.x - r, f.y - r);
  vertex(f.x + r, f.y - r);
  float d = 0;
  for (const GradientPoint* p = g->first; p; p = p->next) {
    const Window w = window(zoom, panX, panY, p->x, p->y);
    // This is the straight distance, even for a point off the line to the last one: 3 across and 4
    // up on screen puts the band at 5.
    d = std::hypot(w.x - f.x, w.y - f.y);
    cpack(p->colour);
    vertex(f.x - r, f.y + d);
    vertex(f.x + r, f.y + d);
  }
  // No new colour is set, so the last one runs on for a further r.
  vertex(f.x - r, f.y + d + r);
  vertex(f.x + r, f.y + d + r);
  endqstrip();
  popmatrix();
}

void GradientDrawCircle(const Gradient* g, float x0, float y0, float x1, float y1,
                        int32_t zoom, int32_t panX, int32_t panY) {
  checkDrawable(g);
  if (!g->first) return;
  if (!inittables) p_initTable();
  const Window f = window(zoom, panX, panY, g->first->x, g->first->y);
  const float r = reach(f, x0, y0, x1, y1, zoom, panX, panY);
  float rings[GradientMaxDrawnPoints];
  int32_t n = 0;
  for (const GradientPoint* p = g->first; p; p = p->next) {
    const Window w = window(zoom, panX, panY, p->x, p->y);
    rings[n++] = std::hypot(w.x - f.x, w.y - f.y);
  }
  for (int32_t k = 0; k < CircleTableSize; ++k) {
    const float* a = circleTable[k];
    // The remainder takes the last sector back to entry 0, which closes the circle.
    const float* b = circleTable[(k + 1) % CircleTableSize];
    bgnqstrip();
    int32_t i = 0;
    for (const GradientPoint* p = g->first; p; p = p->next, ++i) {
      cpack(p->colour);
      vertex(f.x + rings[i] * a[0], f.y + rings[i] * a[1]);
      vertex(f.x + rings[i] * b[0], f.y + rings[i] * b[1]);
    }
    // An empty gradient has already returned, so n is at least 1. When the outermost point lies
    // short of r, its colour is carried on to r to fill the area.
    if (rings[n - 1] < r) {
      vertex(f.x + r * a[0], f.y + r * a[1]);
      vertex(f.x + r * b[0], f.y + r * b[1]);
    }
    endqstrip();
  }
}

// The corners are printed as passed; only the points are also converted to screen positions.
void GradientPrintData(const Gradient* g, float x0, float y0, float x1, float y1, int32_t zoom,
                       int32_t panX, int32_t panY) {
  require(g != nullptr, "gradient");
  std::printf("scr(world) (x1,y1)-(x2,y2) = (%f, %f)-(%f, %f)\n", x0, y0, x1, y1);
  std::printf("zoom = %d, panx = %d, pany = %d\n", zoom, panX, panY);
  std::printf("gradient data:\n");
  for (const GradientPoint* p = g->first; p; p = p->next) {
    const Window w = window(zoom, panX, panY, p->x, p->y);
    std::printf("(x,y) world = (%f,%f)\n", p->x, p->y);
    std::printf("(x,y) screen = (%f, %f)\n", w.x, w.y);
  }
}
