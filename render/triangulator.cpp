#include "render/triangulator.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The failure exit of in_error, caught by the public entry that is running.
struct TriAbort {};

// Pools.

TriPool* new_pool(size_t elementSize, size_t count, const char* /*name*/) {
  auto* pool = new TriPool{};
  pool->elementSize = elementSize < sizeof(void*) ? sizeof(void*) : elementSize;
  pool->nextBlockSize = pool->elementSize * count;
  return pool;
}

void* new_buffer(TriPool* pool) {
  if (pool->freeList) {
    void* element = pool->freeList;
    memcpy(&pool->freeList, element, sizeof(void*));
    return element;
  }
  if (pool->bytesLeft < pool->elementSize) {
    if (pool->numBlocks == 32) throw std::bad_alloc();
    auto* block = static_cast<char*>(malloc(pool->nextBlockSize));
    if (!block) throw std::bad_alloc();
    pool->blocks[pool->numBlocks++] = block;
    pool->current = block;
    pool->bytesLeft = pool->nextBlockSize;
    pool->nextBlockSize *= 2;
  }
  pool->bytesLeft -= pool->elementSize;
  return pool->current + pool->bytesLeft;
}

void free_buffer(TriPool* pool, void* element) {
  memcpy(element, &pool->freeList, sizeof(void*));
  pool->freeList = element;
}

// Frees every block; the next polygon's first block has the size of the last one used.
void clear_pool(TriPool* pool) {
  for (int32_t k = 0; k < pool->numBlocks; ++k) free(pool->blocks[k]);
  pool->numBlocks = 0;
  pool->freeList = nullptr;
  pool->current = nullptr;
  pool->bytesLeft = 0;
  if (pool->nextBlockSize >= 2 * pool->elementSize) pool->nextBlockSize /= 2;
}

void free_pool(TriPool* pool) {
  if (!pool) return;
  for (int32_t k = 0; k < pool->numBlocks; ++k) free(pool->blocks[k]);
  delete pool;
}

// Event queue.

void init_priorityq(Triangulator* t, int32_t capacity) {
  if (capacity < 1) capacity = 1;
  t->queue = static_cast<TriVert**>(malloc(size_t(capacity) * sizeof(TriVert*)));
  if (!t->queue) throw std::bad_alloc();
  t->queueCapacity = capacity;
  t->queueHead = 0;
  t->queueCount = 0;
}

void add_priorityq(Triangulator* t, TriVert* v) {
  if (t->queueCount == t->queueCapacity) {
    const int32_t capacity = t->queueCapacity * 2;
    auto* grown = static_cast<TriVert**>(realloc(t->queue, size_t(capacity) * sizeof(TriVert*)));
    if (!grown) throw std::bad_alloc();
    t->queue = grown;
    t->queueCapacity = capacity;
  }
  t->queue[t->queueCount++] = v;
}

void sort_priorityq(Triangulator* t) {
  msort(t, t->queue + t->queueHead, t->queueCount - t->queueHead);
}

bool more_priorityq(const Triangulator* t) { return t->queueHead < t->queueCount; }

TriVert* remove_priorityq(Triangulator* t) { return t->queue[t->queueHead++]; }

void free_priorityq(Triangulator* t) {
  free(t->queue);
  t->queue = nullptr;
  t->queueCapacity = t->queueCount = t->queueHead = 0;
}

// Vertices and loops.

void init_verts(Triangulator* t) {
  if (!t->vertPool) t->vertPool = new_pool(sizeof(TriVert), 256, "vert_pool");
}

TriVert* new_vert(Triangulator* t) { return static_cast<TriVert*>(new_buffer(t->vertPool)); }

void free_verts(Triangulator* t) {
  if (t->vertPool) clear_pool(t->vertPool);
}

void reverse_vert(TriVert* loop) {
  TriVert* v = loop;
  do {
    TriVert* next = v->next;
    v->next = v->prev;
    v->prev = next;
    v = next;
  } while (v != loop);
}

int32_t classify_all(TriVert* loop) {
  int32_t codes = 0;
  TriVert* v = loop;
  do {
    v->cls = classify_vert(v);
    codes |= v->cls;
    v = v->next;
  } while (v != loop);
  return codes;
}

void unclassify_all(TriVert* loop) {
  TriVert* v = loop;
  do {
    v->cls = TRI_UNCLASSIFIED;
    v = v->next;
  } while (v != loop);
}

int32_t orient_vert(TriVert* loop, int32_t type) {
  switch (type) {
    case 0:
      if (ccw_vert(first_vert(loop)) == 1) reverse_vert(loop);
      break;
    case 1:
      if (ccw_vert(first_vert(loop)) == 0) reverse_vert(loop);
      break;
    case 2:
      reverse_vert(loop);
      break;
    case 3:
      break;
    default:
      unclassify_all(loop);
      return 0;
  }
  return classify_all(loop);
}

// Rays.

TriRay* new_ray(Triangulator* t, int32_t inside) {
  auto* r = static_cast<TriRay*>(new_buffer(t->rayPool));
  r->next = r->prev = nullptr;
  r->anchor = nullptr;
  r->merge = 0;
  r->inside = inside;
  r->a = r->b = r->c = 0;
  return r;
}

// A freed ray keeps no place in the list: its first word chains the pool's free elements, and
// its prev is cleared, so that a vertex still naming it (edges that cross) is told apart.
void delete_ray(Triangulator* t, TriRay* r) {
  r->prev = nullptr;
  free_buffer(t->rayPool, r);
}

void init_raylist(Triangulator* t) {
  TriRay* top = new_ray(t, 1);
  TriRay* bottom = new_ray(t, 0);
  top->c = -1;
  bottom->c = 1;
  top->next = top->prev = bottom;
  bottom->next = bottom->prev = top;
  t->rays = top;
}

void free_raylist(Triangulator* t) {
  if (t->rayPool) clear_pool(t->rayPool);
  t->rays = nullptr;
}

// Inserts r1 then r2 between r0.prev and r0.
void add2_raylist(TriRay* r0, TriRay* r1, TriRay* r2) {
  TriRay* above = r0->prev;
  above->next = r1;
  r1->prev = above;
  r1->next = r2;
  r2->prev = r1;
  r2->next = r0;
  r0->prev = r2;
}

void remove2_raylist(Triangulator* t, TriRay* r) {
  TriRay* top = t->rays;
  TriRay* bottom = top->prev;
  TriRay* s = r->next;
  if (r == top || r == bottom || s == top || s == bottom) in_error(t, "illegal data");
  r->prev->next = s->next;
  s->next->prev = r->prev;
  delete_ray(t, r);
  delete_ray(t, s);
}

int32_t above_ray(const TriRay* r, const TriVert* v) {
  const float value = r->c + r->a * v->x + r->b * v->y;
  return value > 0 ? 1 : value < 0 ? -1 : 0;
}

void recalc_ray(TriRay* r, const TriVert* p, const TriVert* q) {
  r->a = p->y - q->y;
  r->b = q->x - p->x;
  r->c = -r->b * q->y - r->a * q->x;
}

TriRay* findray_raylist(Triangulator* t, const TriVert* v) {
  TriRay* r = t->rays;
  while (above_ray(r, v) == -1) r = r->next;
  return r;
}

void checkray_vert(Triangulator* t, const TriVert* v, const TriRay* upper, const TriRay* lower) {
  // Loops that share an edge can leave the vertex with no ray on one side.
  if (!upper || !lower) in_error(t, "intersecting edges");
  if (above_ray(lower, v) == -1 || above_ray(upper, v) == 1) in_error(t, "intersecting edges");
}

// The diagonal a-b: one loop now runs ..., a, b, ... and the other a2, (a's old next), ...,
// (b's old prev), b2. Returns a2.
TriVert* connect_vert(Triangulator* t, TriVert* a, TriVert* b) {
  if (!a || !b || !b->prev || !a->next) in_error(t, "misoriented or self-intersecting loops");
  TriVert* a2 = new_vert(t);
  TriVert* b2 = new_vert(t);
  *a2 = *a;
  *b2 = *b;
  a2->prev = b2;
  a2->next = a->next;
  b2->next = a2;
  b2->prev = b->prev;
  a2->next->prev = a2;
  b2->prev->next = b2;
  a->next = b;
  b->prev = a;
  return a2;
}

void check_edge(Triangulator* t, const TriVert* p, const TriVert* a, const TriVert* b) {
  if (p->x * (a->y - b->y) - a->x * (p->y - b->y) + b->x * (p->y - a->y) < 0)
    in_error(t, "intersecting edges");
}

// Consistency of a single loop taken as x-monotone: every vertex of one chain lies on the
// inner side of the other chain's edge across from it.
void checktriangulate(Triangulator* t, TriVert* loop) {
  TriVert* first = first_vert(loop);
  TriVert* last = last_vert(loop);
  TriVert* lower = first->next;
  TriVert* upper = first->prev;
  if (lower == upper) return;
  for (;;) {
    while (upper->x < lower->x) {
      check_edge(t, upper, lower->prev, lower);
      upper = upper->prev;
      if (upper == last) {
        for (TriVert* v = lower; v != last; v = v->next) check_edge(t, v, last, last->next);
        return;
      }
    }
    check_edge(t, lower, upper, upper->next);
    lower = lower->next;
    if (lower == last) {
      for (TriVert* v = upper; v != last; v = v->prev) check_edge(t, v, last->prev, last);
      return;
    }
  }
}

// The sweep: events by x then y; each start, split, end, merge and regular vertex updates the
// rays and adds the diagonals that cut the polygon into x-monotone pieces, each triangulated
// as soon as it is closed.
void monotonize(Triangulator* t) {
  sort_priorityq(t);
  while (more_priorityq(t)) {
    TriVert* v = remove_priorityq(t);
    if (v->cls == TRI_UNCLASSIFIED) {
      // The leftmost point of a loop of type 4: outside it runs counter-clockwise, inside
      // clockwise.
      const TriRay* below = findray_raylist(t, v);
      if (ccw_vert(v) == below->inside) reverse_vert(v);
      classify_all(v);
    }
    TriVert* p = v->prev;
    TriVert* n = v->next;
    switch (v->cls) {
      case TRI_DEGENERATE:
        in_error(t, "vertex/edge intersection");
      case TRI_START: {
        TriRay* r0 = findray_raylist(t, v);
        if (r0->inside != 0) in_error(t, "bad orientation or intersecting edges");
        TriRay* r1 = new_ray(t, 0);
        recalc_ray(r1, v, p);
        if (p->cls != TRI_MERGE) p->ray = r1;
        TriRay* r2 = new_ray(t, 1);
        recalc_ray(r2, v, n);
        if (n->cls != TRI_END) n->ray = r2;
        r2->anchor = v;
        add2_raylist(r0, r1, r2);
        break;
      }
      case TRI_SPLIT: {
        TriRay* r0 = findray_raylist(t, v);
        if (r0->inside != 1) in_error(t, "bad orientation or intersecting edges");
        TriRay* r1 = new_ray(t, 1);
        recalc_ray(r1, v, n);
        if (n->cls != TRI_END) n->ray = r1;
        TriRay* r2 = new_ray(t, 0);
        recalc_ray(r2, v, p);
        if (p->cls != TRI_MERGE) p->ray = r2;
        r1->anchor = connect_vert(t, v, r0->anchor);
        r0->merge = 0;
        r0->anchor = v;
        add2_raylist(r0, r1, r2);
        break;
      }
      case TRI_END: {
        TriRay* r = v->ray;
        if (!r || !r->prev) in_error(t, "vertex/edge intersection");
        checkray_vert(t, v, r->prev, r->next->next);
        if (r->next->merge) {
          TriVert* copy = connect_vert(t, v, r->next->anchor);
          triangulateloop(t, copy);
        }
        triangulateloop(t, v);
        remove2_raylist(t, r);
        break;
      }
      case TRI_MERGE: {
        TriRay* r = v->ray;
        if (!r || !r->prev) in_error(t, "vertex/edge intersection");
        checkray_vert(t, v, r->prev, r->next->next);
        TriVert* w = v;
        if (r->merge) {
          TriVert* anchor = r->anchor;
          w = connect_vert(t, v, anchor);
          triangulateloop(t, anchor->next);
        }
        TriRay* rb = r->next->next;
        if (rb->merge) triangulateloop(t, connect_vert(t, w, rb->anchor));
        rb->anchor = w;
        rb->merge = 1;
        remove2_raylist(t, r);
        break;
      }
      case TRI_REGULAR_RIGHT: {
        TriRay* r = v->ray;
        if (!r || !r->prev) in_error(t, "vertex/edge intersection");
        checkray_vert(t, v, r->prev, r->next);
        recalc_ray(r, v, n);
        if (n->cls != TRI_END) n->ray = r;
        if (r->merge) {
          r->anchor = connect_vert(t, v, r->anchor);
          r->merge = 0;
          triangulateloop(t, v);
        } else {
          r->anchor = v;
        }
        break;
      }
      case TRI_REGULAR_LEFT: {
        TriRay* r = v->ray;
        if (!r || !r->prev) in_error(t, "vertex/edge intersection");
        checkray_vert(t, v, r->prev, r->next);
        recalc_ray(r, v, p);
        if (p->cls != TRI_MERGE) p->ray = r;
        TriRay* rb = r->next;
        if (rb->merge) {
          triangulateloop(t, connect_vert(t, v, rb->anchor));
          rb->merge = 0;
        }
        rb->anchor = v;
        break;
      }
      default:
        break;
    }
  }
}

bool Less(const TriVert* a, const TriVert* b) {
  return a->x < b->x || (a->x == b->x && a->y < b->y);
}

void init_sort(Triangulator* t, int32_t count) {
  if (t->sortAllocated && count <= t->sortCapacity) return;
  const int32_t capacity = t->sortAllocated ? 2 * count : count;
  free(t->sortWork);
  free(t->sortRuns);
  free(t->sortRunType);
  t->sortWork = static_cast<TriVert**>(malloc(size_t(capacity) * sizeof(TriVert*)));
  t->sortRuns = static_cast<int32_t*>(malloc(size_t(capacity + 1) * sizeof(int32_t)));
  t->sortRunType = static_cast<int32_t*>(malloc(size_t(capacity) * sizeof(int32_t)));
  if (!t->sortWork || !t->sortRuns || !t->sortRunType) throw std::bad_alloc();
  t->sortCapacity = capacity;
  t->sortAllocated = 1;
}

void clear_sort(Triangulator* t) {
  free(t->sortWork);
  free(t->sortRuns);
  free(t->sortRunType);
  t->sortWork = nullptr;
  t->sortRuns = nullptr;
  t->sortRunType = nullptr;
  t->sortCapacity = 0;
  t->sortAllocated = 0;
}

// One run of a merge pass, read backwards when it descends.
struct RunView {
  TriVert** base;
  int32_t lo, hi;
  bool descending;
  int32_t size() const { return hi - lo; }
  TriVert* at(int32_t k) const { return descending ? base[hi - 1 - k] : base[lo + k]; }
};

// Merges two runs into out; on equal keys the earlier run's element goes first.
void MergeRuns(const RunView& a, const RunView& b, TriVert** out) {
  int32_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (Less(b.at(j), a.at(i)))
      *out++ = b.at(j++);
    else
      *out++ = a.at(i++);
  }
  while (i < a.size()) *out++ = a.at(i++);
  while (j < b.size()) *out++ = b.at(j++);
}

// Triangulator state shared by every piece, and the emission of the stack walk.

// The pending swap of the mesh being emitted: issued just before the next vertex, and two
// requests cancel. One flag for the whole process.
int32_t pendingSwap = 0;

void EmitVertex(Triangulator* t, const TriVert* v) {
  if (pendingSwap) {
    t->meshSwap();
    pendingSwap = 0;
  }
  t->meshVertex(v->user);
}

void ToggleSwap() { pendingSwap ^= 1; }

void NewMesh(Triangulator* t) {
  if (t->heldFirst) t->meshEnd();
  t->meshBegin();
  pendingSwap = 0;
}

void Hold(Triangulator* t, TriVert* first, TriVert* second) {
  t->heldFirst = first;
  t->heldSecond = second;
}

// Minus twice the signed area of b, a, c.
float Turn(const TriVert* b, const TriVert* a, const TriVert* c) {
  return (a->y - b->y) * c->x - a->x * (c->y - b->y) + b->x * (c->y - a->y);
}

bool CanCut(int32_t side, const TriVert* b, const TriVert* a, const TriVert* c) {
  const float w = Turn(b, a, c);
  return side == 1 ? w >= 0 : w <= 0;
}

// A fan around v cut off the same chain: triangles (s[i-1], s[i], v) for i = k-1 down to t.
void EmitSameChain(Triangulator* t, int32_t side, int32_t k, int32_t tt, TriVert* v) {
  TriVert** s = t->stack;
  if (side == 1) {
    if (t->heldFirst == s[k - 1] && t->heldSecond == s[k - 2]) {
      EmitVertex(t, v);
      ToggleSwap();
      for (int32_t i = k - 3; i >= tt - 1; --i) {
        ToggleSwap();
        EmitVertex(t, s[i]);
      }
      Hold(t, v, s[tt - 1]);
    } else if (t->heldFirst == s[tt] && t->heldSecond == s[tt - 1]) {
      ToggleSwap();
      EmitVertex(t, v);
      for (int32_t i = tt + 1; i <= k - 1; ++i) {
        EmitVertex(t, s[i]);
        ToggleSwap();
      }
      Hold(t, s[k - 1], v);
    } else {
      NewMesh(t);
      EmitVertex(t, v);
      EmitVertex(t, s[k - 1]);
      for (int32_t i = k - 2; i >= tt - 1; --i) {
        ToggleSwap();
        EmitVertex(t, s[i]);
      }
      Hold(t, v, s[tt - 1]);
    }
  } else {
    if (t->heldFirst == s[k - 2] && t->heldSecond == s[k - 1]) {
      ToggleSwap();
      EmitVertex(t, v);
      for (int32_t i = k - 3; i >= tt - 1; --i) {
        EmitVertex(t, s[i]);
        ToggleSwap();
      }
      Hold(t, s[tt - 1], v);
    } else if (t->heldFirst == s[tt - 1] && t->heldSecond == s[tt]) {
      EmitVertex(t, v);
      ToggleSwap();
      for (int32_t i = tt + 1; i <= k - 1; ++i) {
        ToggleSwap();
        EmitVertex(t, s[i]);
      }
      Hold(t, v, s[k - 1]);
    } else {
      NewMesh(t);
      EmitVertex(t, s[k - 1]);
      EmitVertex(t, v);
      for (int32_t i = k - 2; i >= tt - 1; --i) {
        EmitVertex(t, s[i]);
        ToggleSwap();
      }
      Hold(t, s[tt - 1], v);
    }
  }
}

// A fan joining v to the whole stack: triangles (s[i], s[i+1], v) for i = 0 .. k-2.
void EmitOtherChain(Triangulator* t, int32_t k, TriVert* v) {
  TriVert** s = t->stack;
  if (t->stackSide == 1) {
    if (t->heldFirst == s[1] && t->heldSecond == s[0]) {
      ToggleSwap();
      EmitVertex(t, v);
      for (int32_t i = 2; i <= k - 1; ++i) {
        EmitVertex(t, s[i]);
        ToggleSwap();
      }
      Hold(t, s[k - 1], v);
    } else if (t->heldFirst == s[k - 1] && t->heldSecond == s[k - 2]) {
      EmitVertex(t, v);
      ToggleSwap();
      for (int32_t i = k - 3; i >= 0; --i) {
        ToggleSwap();
        EmitVertex(t, s[i]);
      }
      Hold(t, v, s[0]);
    } else {
      NewMesh(t);
      EmitVertex(t, s[0]);
      EmitVertex(t, v);
      for (int32_t i = 1; i <= k - 1; ++i) {
        EmitVertex(t, s[i]);
        ToggleSwap();
      }
      Hold(t, s[k - 1], v);
    }
  } else {
    if (t->heldFirst == s[0] && t->heldSecond == s[1]) {
      EmitVertex(t, v);
      ToggleSwap();
      for (int32_t i = 2; i <= k - 1; ++i) {
        ToggleSwap();
        EmitVertex(t, s[i]);
      }
      Hold(t, v, s[k - 1]);
    } else if (t->heldFirst == s[k - 2] && t->heldSecond == s[k - 1]) {
      ToggleSwap();
      EmitVertex(t, v);
      for (int32_t i = k - 3; i >= 0; --i) {
        EmitVertex(t, s[i]);
        ToggleSwap();
      }
      Hold(t, s[0], v);
    } else {
      NewMesh(t);
      EmitVertex(t, v);
      EmitVertex(t, s[0]);
      for (int32_t i = 1; i <= k - 1; ++i) {
        ToggleSwap();
        EmitVertex(t, s[i]);
      }
      Hold(t, v, s[k - 1]);
    }
  }
}

// Places v of the given chain (0 next-chain, 1 prev-chain, 2 the piece's last vertex).
void PlaceVertex(Triangulator* t, TriVert* v, int32_t side) {
  TriVert** s = t->stack;
  s[++t->top] = v;
  t->placing = t->top;
  if (t->top < 2) {
    t->stackSide = side;
    return;
  }
  const int32_t k = t->top;
  if (side == t->stackSide) {
    if (!CanCut(side, s[k - 2], s[k - 1], v)) return;
    int32_t top = k - 1;
    while (top >= 2 && CanCut(side, s[top - 2], s[top - 1], v)) --top;
    EmitSameChain(t, side, k, top, v);
    s[top] = v;
    t->top = top;
  } else {
    EmitOtherChain(t, k, v);
    t->stackSide = t->stackSide == 1 ? 0 : 1;
    s[0] = s[k - 1];
    s[1] = v;
    t->top = 1;
  }
}

// The next vertex of a cursor: none at the piece's last vertex or on the other cursor's.
TriVert* StepCursor(const Triangulator* t, TriVert* cursor, bool prevChain, const TriVert* other) {
  if (cursor == t->lastVert) return nullptr;
  TriVert* next = prevChain ? cursor->prev : cursor->next;
  return next == other ? nullptr : next;
}

}  // namespace

int32_t classify_vert(const TriVert* v) {
  const TriVert* p = v->prev;
  const TriVert* n = v->next;
  if (p->x < v->x && v->x < n->x) return TRI_REGULAR_RIGHT;
  if (n->x < v->x && v->x < p->x) return TRI_REGULAR_LEFT;
  // A vertical edge counts as if its end with the larger y lay to the right.
  if (p->x == v->x) {
    if (v->x == n->x) {
      if (p->y < v->y) return TRI_REGULAR_RIGHT;
      if (p->y == v->y) return TRI_VERTICAL_REPEAT;
      return TRI_REGULAR_LEFT;
    }
    if (p->y < v->y) return n->x < v->x ? TRI_END : TRI_REGULAR_RIGHT;
    if (v->y < p->y) return n->x < v->x ? TRI_REGULAR_LEFT : TRI_START;
    return TRI_DEGENERATE;
  }
  if (v->x == n->x) {
    if (n->y < v->y) return v->x < p->x ? TRI_REGULAR_LEFT : TRI_MERGE;
    if (v->y < n->y) return p->x < v->x ? TRI_REGULAR_RIGHT : TRI_SPLIT;
    return TRI_DEGENERATE;
  }
  const float cross = (n->y - p->y) * v->x + n->x * (p->y - v->y) + p->x * (v->y - n->y);
  if (p->x < v->x && n->x < v->x) {
    if (cross < 0) return TRI_MERGE;
    if (cross > 0) return TRI_END;
  } else if (v->x < p->x && v->x < n->x) {
    if (cross < 0) return TRI_SPLIT;
    if (cross > 0) return TRI_START;
  }
  return TRI_DEGENERATE;
}

int32_t ccw_vert(const TriVert* v) {
  const TriVert* n = v->next;
  const TriVert* p = v->prev;
  const float s = v->x * (n->y - p->y) + n->x * (p->y - v->y) + p->x * (v->y - n->y);
  if (s == 0) return n->y < p->y;
  return s > 0;
}

TriVert* first_vert(TriVert* loop) {
  TriVert* best = loop;
  for (TriVert* v = loop->next; v != loop; v = v->next)
    if (Less(v, best)) best = v;
  return best;
}

TriVert* last_vert(TriVert* loop) {
  TriVert* best = loop;
  for (TriVert* v = loop->next; v != loop; v = v->next)
    if (Less(best, v)) best = v;
  return best;
}

// Natural merge sort: alternating strictly descending and non-descending runs, the first pass
// reading descending runs backwards into the work array, later passes merging pairs of runs
// between the two arrays until one run is left.
void msort(Triangulator* t, TriVert** array, int32_t count) {
  if (count < 2) return;
  init_sort(t, count);
  int32_t* runs = t->sortRuns;
  int32_t* type = t->sortRunType;
  int32_t numRuns = 0;
  runs[0] = 0;
  bool descending = true;
  for (int32_t i = 0; i < count; descending = !descending) {
    ++i;
    if (descending)
      while (i < count && Less(array[i], array[i - 1])) ++i;
    else
      while (i < count && !Less(array[i], array[i - 1])) ++i;
    type[numRuns] = descending;
    runs[++numRuns] = i;
  }
  TriVert** src = array;
  TriVert** dst = t->sortWork;
  bool firstPass = true;
  while (numRuns > 1 || firstPass) {
    int32_t merged = 0;
    for (int32_t r = 0; r < numRuns; r += 2) {
      const RunView a = {src, runs[r], runs[r + 1], firstPass && type[r]};
      RunView b = {src, runs[r + 1], runs[r + 1], false};
      if (r + 1 < numRuns) b = {src, runs[r + 1], runs[r + 2], firstPass && type[r + 1]};
      MergeRuns(a, b, dst + runs[r]);
      runs[++merged] = b.hi;
    }
    t->runCount = numRuns;
    t->nextRunCount = numRuns = merged;
    TriVert** swap = src;
    src = dst;
    dst = swap;
    firstPass = false;
  }
  if (src != array) memcpy(array, src, size_t(count) * sizeof(TriVert*));
}

void init_triangulate(Triangulator* t, int32_t count) {
  if (t->stackAllocated && count <= t->stackCapacity) return;
  const int32_t capacity = t->stackAllocated ? 2 * count : count;
  free(t->stack);
  t->stack = static_cast<TriVert**>(malloc(size_t(capacity) * sizeof(TriVert*)));
  if (!t->stack) throw std::bad_alloc();
  t->stackCapacity = capacity;
  t->stackAllocated = 1;
}

void clear_triangulate(Triangulator* t) {
  free(t->stack);
  t->stack = nullptr;
  t->stackCapacity = 0;
  t->stackAllocated = 0;
}

void triangulateloop(Triangulator* t, TriVert* piece) {
  int32_t count = 1;
  for (TriVert* v = piece->next; v != piece; v = v->next) ++count;
  // An x-monotone piece turns back at its leftmost vertex only. A loop that crosses itself
  // can pass the shortcut's class test, or be left unsplit by the sweep, with several such
  // turns; the stack walk would then fill area outside it. Equal neighbours never count,
  // the order being strict.
  int32_t leftmostTurns = 0;
  TriVert* v = piece;
  do {
    leftmostTurns += Less(v, v->prev) && Less(v, v->next);
    v = v->next;
  } while (v != piece);
  if (leftmostTurns > 1) in_error(t, "intersecting edges");
  triangulate(t, piece, count);
}

// The stack walk over one x-monotone piece: the two chains from the leftmost to the rightmost
// vertex are merged by x, and every vertex placed cuts off the triangles it can see.
void triangulate(Triangulator* t, TriVert* piece, int32_t count) {
  init_triangulate(t, count);
  t->lastVert = last_vert(piece);
  TriVert* first = first_vert(piece);
  t->top = -1;
  t->stack[++t->top] = first;
  t->prevCursor = t->nextCursor = first;
  t->prevCursor = StepCursor(t, first, true, t->nextCursor);
  t->nextCursor = StepCursor(t, first, false, t->prevCursor);
  Hold(t, nullptr, nullptr);
  int32_t placed = 1;
  while (t->prevCursor && t->nextCursor) {
    if (t->prevCursor->x < t->nextCursor->x) {
      PlaceVertex(t, t->prevCursor, 1);
      t->prevCursor = StepCursor(t, t->prevCursor, true, t->nextCursor);
    } else {
      PlaceVertex(t, t->nextCursor, 0);
      t->nextCursor = StepCursor(t, t->nextCursor, false, t->prevCursor);
    }
    ++placed;
  }
  // The rest of one chain; its last vertex closes the piece. A loop that is not truly
  // monotone still places no vertex twice.
  const bool prevChain = t->prevCursor != nullptr;
  TriVert* rest = prevChain ? t->prevCursor : t->nextCursor;
  while (rest && placed < count) {
    TriVert* next = StepCursor(t, rest, prevChain, nullptr);
    const bool final = !next || placed + 1 == count;
    PlaceVertex(t, rest, final ? 2 : (prevChain ? 1 : 0));
    ++placed;
    rest = final ? nullptr : next;
  }
  if (t->heldFirst) t->meshEnd();
  Hold(t, nullptr, nullptr);
}

void in_error(Triangulator* t, const char* message) {
  clear_sort(t);
  clear_triangulate(t);
  free_raylist(t);
  free_verts(t);
  free_priorityq(t);
  t->loop = nullptr;
  t->polyDepth = 0;
  t->loopDepth = 0;
  t->error(message);
  throw TriAbort{};
}

Triangulator* newTriangulator(TriCallback polygonBegin, TriCallback polygonEnd,
                              TriCallback meshBegin, TriCallback meshSwap,
                              TriVertexCallback meshVertex, TriCallback meshEnd,
                              TriErrorCallback error) {
  auto* t = new Triangulator{};
  t->polygonBegin = polygonBegin;
  t->polygonEnd = polygonEnd;
  t->meshBegin = meshBegin;
  t->meshSwap = meshSwap;
  t->meshVertex = meshVertex;
  t->meshEnd = meshEnd;
  t->error = error;
  t->top = -1;
  return t;
}

void freeTriangulator(Triangulator* t) {
  if (!t) return;
  clear_sort(t);
  clear_triangulate(t);
  free_priorityq(t);
  free_pool(t->vertPool);
  free_pool(t->rayPool);
  delete t;
}

void in_bgnpoly(Triangulator* t, int32_t sizeHint) {
  try {
    if (t->loopDepth != 0) in_error(t, "missing in_endloop/in_endpoly");
    if (t->polyDepth != 0) in_error(t, "missing in_endpoly");
    ++t->polyDepth;
    free_priorityq(t);
    init_priorityq(t, sizeHint < 1 ? 1 : sizeHint);
    init_verts(t);
    if (!t->rayPool)
      t->rayPool = new_pool(sizeof(TriRay), 32, "tobj->raypool");
    else
      clear_pool(t->rayPool);
    init_raylist(t);
    t->loopsEnded = 0;
    t->classOr = 0;
    t->loop = nullptr;
  } catch (const TriAbort&) {
  }
}

void in_bgnloop(Triangulator* t, int32_t type) {
  try {
    if (t->loopDepth != 0) in_error(t, "missing in_endloop");
    if (t->polyDepth == 0) in_error(t, "missing in_bgnpoly");
    // Loop types outside the table are refused rather than left to chance.
    if (type < 0 || type > 4) in_error(t, "illegal data");
    ++t->loopDepth;
    t->loop = nullptr;
    t->loopType = int16_t(type);
  } catch (const TriAbort&) {
  }
}

void in_vertex(Triangulator* t, float x, float y, void* user) {
  // Outside an open loop (never begun, or ended by an error) there are no pools to take a
  // vertex from: the point is dropped, the error having been reported already.
  if (t->loopDepth == 0) return;
  TriVert* v = new_vert(t);
  v->x = x;
  v->y = y;
  v->user = user;
  v->ray = nullptr;
  v->cls = TRI_UNCLASSIFIED;
  if (!t->loop) {
    t->loop = v;
    v->next = v->prev = v;
  } else {
    TriVert* last = t->loop->prev;
    last->next = v;
    v->prev = last;
    v->next = t->loop;
    t->loop->prev = v;
  }
  add_priorityq(t, v);
}

void in_endloop(Triangulator* t) {
  try {
    if (t->polyDepth == 0) in_error(t, "missing in_bgnpoly");
    if (--t->loopDepth != 0) in_error(t, "missing in_bgnloop");
    if (!t->loop) in_error(t, "illegal data");
    ++t->loopsEnded;
    t->classOr |= orient_vert(t->loop, t->loopType);
  } catch (const TriAbort&) {
  }
}

void in_endpoly(Triangulator* t) {
  try {
    if (t->loopDepth != 0) in_error(t, "missing in_endloop");
    if (--t->polyDepth != 0) in_error(t, "missing in_bgnpoly");
    t->polygonBegin();
    if (t->loopsEnded == 1) {
      if (t->loopType == 4) t->classOr |= orient_vert(t->loop, 1);
      if (!(t->classOr & TRI_NOT_MONOTONE)) {
        checktriangulate(t, t->loop);
        triangulateloop(t, t->loop);
      } else {
        monotonize(t);
      }
    } else {
      monotonize(t);
    }
    t->polygonEnd();
    free_verts(t);
    free_priorityq(t);
    free_raylist(t);
    t->loop = nullptr;
  } catch (const TriAbort&) {
  }
}
