// Picking as IRIS GL does it: while pick mode is on nothing is drawn; every primitive that
// touches the pick region (picksize pixels around the cursor) marks a hit, and a hit is
// written to the buffer as a record (the depth of the name stack, then its names from the
// bottom) the next time the name stack changes or when endpick ends pick mode. When the
// records overflow the buffer, endpick gives a negative count (at least -1). The test is
// made on the processors over the primitives' window outlines, so picking costs no render.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/irisgl/internal.h"

namespace {

using irisgl::detail::pickHook;

struct PickState {
  bool active = false;
  short* buffer = nullptr;
  int32_t size = 0;
  std::vector<short> records;
  int32_t hits = 0;
  bool overflow = false;
  bool pending = false;
  std::vector<short> names;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // region in window coordinates
};

PickState State;
short PickWidth = 10, PickHeight = 10;

// Writes the pending hit as a record.
void flushHit() {
  if (!State.pending) return;
  State.pending = false;
  if (State.overflow) return;
  size_t need = 1 + State.names.size();
  if (State.records.size() + need > size_t(std::max(State.size, 0))) {
    State.overflow = true;
    return;
  }
  State.records.push_back(short(State.names.size()));
  State.records.insert(State.records.end(), State.names.begin(), State.names.end());
  State.hits++;
}

bool inside(float x, float y, float x0, float y0, float x1, float y1) {
  return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

// Whether the segment (ax, ay)-(bx, by) meets the box (Liang-Barsky clipping).
bool segmentMeets(float ax, float ay, float bx, float by, float x0, float y0, float x1,
                  float y1) {
  float t0 = 0, t1 = 1, dx = bx - ax, dy = by - ay;
  const float p[4] = {-dx, dx, -dy, dy};
  const float q[4] = {ax - x0, x1 - ax, ay - y0, y1 - ay};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    float t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  return true;
}

// Even-odd test of a point against a polygon.
bool pointInPolygon(float x, float y, const float* xy, int n) {
  bool in = false;
  for (int i = 0, j = n - 1; i < n; j = i++) {
    float xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

// Whether a primitive outline of the given kind touches the region. Lines and points are
// taken as one pixel wide.
bool touches(int kind, const float* xy, int n) {
  if (n <= 0) return false;
  float x0 = State.x0, y0 = State.y0, x1 = State.x1, y1 = State.y1;
  if (kind != 3) {
    x0 -= 0.5f;
    y0 -= 0.5f;
    x1 += 0.5f;
    y1 += 0.5f;
  }
  for (int i = 0; i < n; ++i)
    if (inside(xy[2 * i], xy[2 * i + 1], x0, y0, x1, y1)) return true;
  if (kind == 0) return false;
  int edges = kind == 1 ? n - 1 : n;
  for (int i = 0; i < edges; ++i) {
    int j = (i + 1) % n;
    if (segmentMeets(xy[2 * i], xy[2 * i + 1], xy[2 * j], xy[2 * j + 1], x0, y0, x1, y1))
      return true;
  }
  // A filled polygon may hold the whole region.
  return kind == 3 && pointInPolygon((x0 + x1) / 2, (y0 + y1) / 2, xy, n);
}

}  // namespace

void picksize(short width, short height) {
  PickWidth = width > 0 ? width : 1;
  PickHeight = height > 0 ? height : 1;
}

void pick(short* buffer, int32_t size) {
  using namespace irisgl::detail;
  State = PickState{};
  State.active = true;
  State.buffer = buffer;
  State.size = buffer ? size : 0;
  // The region: PickWidth x PickHeight pixels centred on the cursor pixel, in window
  // coordinates where pixel i spans i to i + 1.
  int cx = int(valuatorValue(MOUSEX)), cy = int(valuatorValue(MOUSEY));
  if (Window* w = current()) {
    cx -= w->x;
    cy -= w->y;
  }
  float left = float(cx - PickWidth / 2), bottom = float(cy - PickHeight / 2);
  // Region edges are kept just inside the next pixel, so that a primitive that ends on
  // the region's far edge does not count.
  State.x0 = left;
  State.y0 = bottom;
  State.x1 = left + PickWidth - 1e-3f;
  State.y1 = bottom + PickHeight - 1e-3f;
  pickHook = [](int kind, const float* xy, int n) {
    if (touches(kind, xy, n)) State.pending = true;
  };
}

void initnames() {
  if (State.active) flushHit();
  State.names.clear();
}

void loadname(short name) {
  IRISGL_LOG("loadname", double(name));
  if (State.active) flushHit();
  // On an empty stack the name is pushed, so that initnames followed by loadname names
  // what follows.
  if (State.names.empty()) State.names.push_back(name);
  else State.names.back() = name;
}

void pushname(short name) {
  if (State.active) flushHit();
  State.names.push_back(name);
}

void popname() {
  if (State.active) flushHit();
  if (!State.names.empty()) State.names.pop_back();
}

int32_t endpick(short* buffer) {
  if (!State.active) return 0;
  flushHit();
  irisgl::detail::pickHook = nullptr;
  short* out = buffer ? buffer : State.buffer;
  if (out && State.size > 0)
    std::copy(State.records.begin(), State.records.end(), out);
  int32_t hits = State.overflow ? -std::max(State.hits, 1) : State.hits;
  State.active = false;
  State.names.clear();
  return hits;
}
