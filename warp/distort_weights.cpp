// The distort module's weight fields and its warp drag. A weight field is rendered as depth:
// a flat top over the inner outline and a ramp of quadrilaterals out to the falloff outline,
// read back from the depth buffer, turned into one weight per screen pixel and then sampled
// per map entry where that entry is drawn now. A drag rebuilds the map from its base copy,
// the weights and the drag vector: translated, scaled or turned about the inner outline's
// centre, on the preview's sample grid while the pen moves and whole at release.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "warp/distort.h"
#include "zevezazave/frameGeometry.h"

namespace {

// The depth the current pass cleared to: the weight of every pixel no polygon covers, and of
// the parts of a tiled frame that are not shown.
int32_t PassClearDepth = 0;

size_t FramePixels() { return size_t(FrameWidth) * size_t(FrameHeight); }

void Vertex(float x, float y, float weight) {
  const float v[3] = {x, y, weight};
  v3f(v);
}

// The far point of the pull and stretch layouts: where the segment from A's centre away from
// the press point, 1000 times as long as their distance, leaves A. A crossing closer than
// 0.0001 to the press point gives no direction to measure along and counts as none.
bool FarPoint(const LassoShape* a, const float p[2], float h[2], double* len, double u[2]) {
  const float c[2] = {a->Centre[0], a->Centre[1]};
  const float q[2] = {float(double(c[0]) + double(c[0] - p[0]) * 1000.0),
                      float(double(c[1]) + double(c[1] - p[1]) * 1000.0)};
  if (!LassoIntersectSegment(a, c, q, h)) return false;
  const float dx = p[0] - h[0], dy = p[1] - h[1];
  *len = std::sqrt(double(dx) * double(dx) + double(dy) * double(dy));
  if (!(*len >= 0.0001)) return false;
  const double k = 1.0 / *len;
  u[0] = double(dx) * k;
  u[1] = double(dy) * k;
  return true;
}

void OutlineWeights(LassoShape* a, LassoShape* b, float outline) {
  for (int32_t i = 0; i < std::clamp(a->Count, 0, DistortLassoPoints); ++i) b->Points[i].weight = outline;
}

template <bool Signed>
void Sample(float* f) {
  const int32_t W = FrameWidth, H = FrameHeight;
  const size_t n = FramePixels();
  const float k = float(1.0 / double(WarpMapGetScalar()));
  const uint32_t near = uint32_t(DistortZNear);
  // The product is formed in double: in single precision the largest depth would read as one
  // rounding below 1, and a full-weight entry would move by 199 units of a 200-unit drag.
  const double scale = 1.0 / double(DistortZRange);
  // The buffers are held here: read through the globals, every store could have moved them.
  const uint32_t* const depth = DistortZMap;
  float* const screen = DistortZFMap;
  const WarpEntry* const base = DistortMapCopy;
  for (size_t i = 0; i < n; ++i) {
    // The word as a signed one plus 2^31: the same double, by a conversion that vectorises.
    const double word = double(int32_t((depth[i] - near) ^ 0x80000000u)) + 2147483648.0;
    const float zn = float(word * scale);
    screen[i] = Signed ? float(2.0 * double(zn) - 1.0) : zn;
  }
  if (H < 3) {
    std::fill(f, f + n, 0.0f);
    return;
  }
  // The first and last rows keep 0; an interior entry drawn on or beyond the border takes 0,
  // and one whose weight is out of range the entry's before it.
  const size_t first = size_t(W), last = size_t(W) * size_t(H - 1);
  std::fill(f, f + first, 0.0f);
  std::fill(f + last, f + n, 0.0f);
  const double lo = Signed ? -1.0 : 0.0;
  float before = 0.0f;
  for (size_t i = first; i < last; ++i) {
    const WarpEntry e = base[i];
    const int16_t x = int16_t(int32_t(float(e.x) * k)), y = int16_t(int32_t(float(e.y) * k));
    float v = 0.0f;
    if (0 < x && x < W - 1 && 0 < y && y < H - 1) v = screen[size_t(y) * size_t(W) + size_t(x)];
    if (double(v) < lo || double(v) > 1.0) v = before;
    f[i] = v;
    before = v;
  }
}

// Calls f with the index of every entry the step chooses: all of them below 2, else those of
// the step's sample grid.
template <class F>
void ForChosen(int32_t step, F f) {
  const int32_t W = DistortWarp->width, H = DistortWarp->height;
  if (step < 2) {
    const size_t n = size_t(W) * size_t(H);
    for (size_t i = 0; i < n; ++i) f(i);
    return;
  }
  const WarpGrid g = WarpSampleGrid(DistortWarp, step);
  for (int32_t r : g.rows)
    for (int32_t c : g.columns) f(size_t(r) * size_t(W) + size_t(c));
}

// The inner and outer outlines of a drag into DistortInnerShape, DistortInnerBase and
// DistortOuterShape; false when the two shapes cross or lie apart.
bool ChooseShapes() {
  const bool one = DistortShape1.Count > 0, two = DistortShape2.Count > 0;
  const LassoShape* inner = nullptr;
  if (one != two) {
    inner = one ? &DistortShape1 : &DistortShape2;
    LassoSquare(&DistortOuterShape, float(FrameBufferX), float(FrameBufferY), float(FrameBufferXX - 1),
                float(FrameBufferYY - 1));
    DistortInnerIsShape1 = one ? 1 : 0;
  } else {
    if (LassoCrosses(&DistortShape1, &DistortShape2)) return false;
    const float p1[2] = {DistortShape1.Points[0].x, DistortShape1.Points[0].y};
    const float p2[2] = {DistortShape2.Points[0].x, DistortShape2.Points[0].y};
    if (LassoContains(&DistortShape2, p1)) {
      inner = &DistortShape1;
      DistortOuterShape = DistortShape2;
      DistortInnerIsShape1 = 1;
    } else if (LassoContains(&DistortShape1, p2)) {
      inner = &DistortShape2;
      DistortOuterShape = DistortShape1;
      DistortInnerIsShape1 = 0;
    } else {
      return false;
    }
  }
  DistortInnerShape = *inner;
  DistortInnerBase = *inner;
  return true;
}

void NewWeightField(float px, float py) {
  CursorChange(0);
  LassoResample(&DistortInnerShape, 1.0f);
  LassoInsideFrame(&DistortInnerShape);
  LassoProjectInternal(&DistortScratchShape, &DistortInnerShape, &DistortOuterShape);
  DistortTransformCentre[0] = DistortInnerShape.Centre[0];
  DistortTransformCentre[1] = DistortInnerShape.Centre[1];
  DistortCopyMap(DistortMapCopy, DistortMap);
  DistortDragStart[0] = px, DistortDragStart[1] = py;
  DistortKeyedDrag[0] = DistortKeyedDrag[1] = 0.0f;
  DistortWeightMode = DistortMode;
  switch (DistortMode) {
    case 0:
      DistortWeightsPull(&DistortInnerShape, &DistortScratchShape, DistortDragStart);
      DistortSampleWeights(DistortFMap);
      break;
    case 1:
      DistortWeightsStretch(&DistortInnerShape, &DistortScratchShape, DistortDragStart);
      DistortSampleSignedWeights(DistortFMap);
      break;
    default:
      DistortWeightsPlain(&DistortInnerShape, &DistortScratchShape);
      DistortSampleWeights(DistortFMap);
      break;
  }
  CursorChange(1);
}

// The user's inner shape moved from its base as the image under it moves.
void MoveInnerShape(float dx, float dy) {
  LassoShape* shape = DistortInnerIsShape1 ? &DistortShape1 : &DistortShape2;
  switch (DistortMode) {
    case 0:
    case 1:
    case 3: LassoDisplace(shape, dx, dy, &DistortInnerBase); break;
    case 2: {
      const float sx = std::max(0.0f, float(double(dx) / 400.0 + 1.0));
      const float sy = std::max(0.0f, float(double(dy) / 400.0 + 1.0));
      LassoScale(shape, sx, sy, &DistortInnerBase);
      break;
    }
    case 4: LassoRotate(shape, std::clamp(float(double(dx) / 400.0), -1.0f, 1.0f), &DistortInnerBase); break;
    default: break;
  }
}

}  // namespace

// ---- Weight fields ----

void DistortWeightPassBegin(int32_t clearDepth) {
  backbuffer(0);
  frontbuffer(0);
  GraphicsFrameMask();
  lsetdepth(DistortZNear, DistortZFar);
  zbuffer(1);
  czclear(0, clearDepth);
  zfunction(ZF_ALWAYS);
  const int16_t maxX = int16_t(GraphicsMaxX), maxY = int16_t(GraphicsMaxY);
  viewport(-50, maxX, -50, maxY);
  ortho(-50.5f, float(maxX) - 0.5f, -50.5f, float(maxY) - 0.5f, 0.0f, -1.0f);
  PassClearDepth = clearDepth;
}

void DistortWeightPassEnd() {
  // A tiled frame is read in its shown quarter; the rest keeps the cleared depth. The words
  // are read as frame memory and turned into depth values.
  uint8_t* const bytes = reinterpret_cast<uint8_t*>(DistortZMap);
  const size_t n = FramePixels();
  if (Tiles)
    for (size_t i = 0; i < n; ++i) px::store32(bytes + 4 * i, uint32_t(PassClearDepth));
  readsource(SRC_ZBUFFER);
  lrectreadBuffer(DistortZMap, DistortShownTile(), 32);
  for (size_t i = 0; i < n; ++i) DistortZMap[i] = px::load32(bytes + 4 * i);
  readsource(SRC_BACK);
  zbuffer(0);
  backbuffer(1);
  GraphicsScreen();
}

void DistortDrawRamp(const LassoShape* a, const LassoShape* b) {
  const int32_t n = std::clamp(a->Count, 0, DistortLassoPoints);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t j = (i + 1) % n;
    const LassoPointRecord &ai = a->Points[i], &aj = a->Points[j], &bi = b->Points[i], &bj = b->Points[j];
    bgnpolygon();
    Vertex(a->Centre[0], a->Centre[1], a->CentreWeight);
    Vertex(ai.x, ai.y, ai.weight);
    Vertex(aj.x, aj.y, aj.weight);
    endpolygon();
    // The quadrilateral starts at B's point j: it is split on the same diagonal (A's i to B's
    // j), and the rasteriser's depths of its long, thin triangles stay within some 200 depth
    // steps of the exact linear fall. Started at A's point i they were up to 522 steps off on
    // a frame of 720 x 486 and 1,778 on a film frame.
    bgnpolygon();
    Vertex(bj.x, bj.y, bj.weight);
    Vertex(aj.x, aj.y, aj.weight);
    Vertex(ai.x, ai.y, ai.weight);
    Vertex(bi.x, bi.y, bi.weight);
    endpolygon();
  }
}

void DistortWeightsPlain(LassoShape* a, LassoShape* b) {
  DistortWeightPassBegin(DistortZNear);
  for (int32_t i = 0; i < std::clamp(a->Count, 0, DistortLassoPoints); ++i) a->Points[i].weight = 1.0f;
  OutlineWeights(a, b, 0.0f);
  a->CentreWeight = 1.0f;
  DistortDrawRamp(a, b);
  DistortWeightPassEnd();
}

void DistortWeightsPull(LassoShape* a, LassoShape* b, const float p[2]) {
  DistortWeightPassBegin(DistortZNear);
  float h[2];
  double len = 0.0, u[2];
  if (!FarPoint(a, p, h, &len, u)) {
    DistortWeightPassEnd();
    return;
  }
  const auto along = [&](float x, float y) { return u[0] * double(x - h[0]) + u[1] * double(y - h[1]); };
  for (int32_t i = 0; i < std::clamp(a->Count, 0, DistortLassoPoints); ++i) {
    const double proj = along(a->Points[i].x, a->Points[i].y);
    a->Points[i].weight = len <= proj ? 1.0f : proj >= 0.0 ? float(proj / len) : 0.0f;
  }
  OutlineWeights(a, b, 0.0f);
  const double centre = along(a->Centre[0], a->Centre[1]);
  a->CentreWeight = centre >= 0.0 ? float(centre / len) : 0.0f;
  DistortDrawRamp(a, b);
  DistortWeightPassEnd();
}

void DistortWeightsStretch(LassoShape* a, LassoShape* b, const float p[2]) {
  DistortWeightPassBegin(DistortZMid);
  float h[2];
  double len = 0.0, u[2];
  if (!FarPoint(a, p, h, &len, u)) {
    ringbell();
    DistortWeightPassEnd();
    return;
  }
  for (int32_t i = 0; i < std::clamp(a->Count, 0, DistortLassoPoints); ++i) {
    const double proj = u[0] * double(a->Points[i].x - a->Centre[0]) + u[1] * double(a->Points[i].y - a->Centre[1]);
    const double w = len <= proj ? 1.0 : proj <= -len ? -1.0 : proj / len;
    a->Points[i].weight = float((w + 1.0) * 0.5);
  }
  OutlineWeights(a, b, 0.5f);
  a->CentreWeight = 0.5f;
  DistortDrawRamp(a, b);
  DistortWeightPassEnd();
}

void DistortSampleWeights(float* f) { Sample<false>(f); }
void DistortSampleSignedWeights(float* f) { Sample<true>(f); }

// ---- The warp drag ----

void DistortPC_Drag() {
  DistortCopyMap(DistortMapUndo, DistortMap);
  DistortShape1Undo = DistortShape1;
  DistortShape2Undo = DistortShape2;
  DistortShapeUndoHeld = true;
  if (DistortMode == 7 || (DistortShape1.Count == 0 && DistortShape2.Count == 0)) return;
  const float px = PointerX, py = PointerY;
  if (DistortMode == DistortWeightMode) {
    // The field still holds: the drag goes on from where the last one left the map.
    DistortDragStart[0] = px - (DistortDragPoint[0] - DistortDragStart[0]);
    DistortDragStart[1] = py - (DistortDragPoint[1] - DistortDragStart[1]);
  } else {
    if (!ChooseShapes()) return;
    NewWeightField(px, py);
  }
  zbuffer(0);
  if (!PointerRead()) {
    DistortDragPoint[0] = PointerX, DistortDragPoint[1] = PointerY;
    return;
  }
  DistortPreviewStep = 12;
  for (bool down = true; down;) {
    down = PointerRead() != 0;
    if (down && PointerDeltaX == 0 && PointerDeltaY == 0) {
      PointerIdle();
      continue;
    }
    DistortDragPoint[0] = PointerX, DistortDragPoint[1] = PointerY;
    DistortApplyCurrentFMap(DistortPreviewStep);
    DistortDrawAll(0, DistortPreviewStep);
    DistortClearOverlay();
    MoveInnerShape(float(PointerX) - DistortDragStart[0] + DistortKeyedDrag[0],
                   float(PointerY) - DistortDragStart[1] + DistortKeyedDrag[1]);
    DistortDrawShapes();
    swapbuffers();
  }
  DistortPreviewStep = 1;
  DistortApplyCurrentFMap(1);
}

void DistortApplyCurrentFMap(int32_t step) {
  if (DistortMode != DistortWeightMode || DistortWarp == nullptr) return;
  if (step == 1) CursorChange(0);
  const float gx = DistortDragPoint[0] - DistortDragStart[0], gy = DistortDragPoint[1] - DistortDragStart[1];
  const float cx = DistortTransformCentre[0], cy = DistortTransformCentre[1];
  switch (DistortMode) {
    case 2:
      DistortMapScale(step, cx, cy, std::max(0.0f, float(double(gx) / 400.0 + 1.0)),
                      std::max(0.0f, float(double(gy) / 400.0 + 1.0)));
      break;
    case 4: DistortMapRotate(step, cx, cy, std::clamp(float(double(gx) / 400.0), -1.0f, 1.0f)); break;
    default: DistortMapTranslate(step, gx, gy); break;
  }
  if (step == 1) CursorChange(1);
}

void DistortMapTranslate(int32_t step, float dx, float dy) {
  const float DX = dx * WarpMapGetScalar(), DY = dy * WarpMapGetScalar();
  // The entries as pairs of 16-bit coordinates, which the whole-map loop runs over in vectors.
  const int16_t* __restrict base = &DistortMapCopy[0].x;
  const float* __restrict weight = DistortFMap;
  int16_t* __restrict map = &DistortMap[0].x;
  const auto one = [=](size_t i) {
    const float w = weight[i];
    map[2 * i] = int16_t(int32_t(base[2 * i]) + int32_t(w * DX));
    map[2 * i + 1] = int16_t(int32_t(base[2 * i + 1]) + int32_t(w * DY));
  };
  if (step < 2) {
    const size_t n = size_t(DistortWarp->width) * size_t(DistortWarp->height);
    size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
      // Four entries at a time, each as one 32-bit word with x in its low half.
      typedef float F4 __attribute__((vector_size(16)));
      typedef int32_t I4 __attribute__((vector_size(16)));
      const F4 dx4 = {DX, DX, DX, DX}, dy4 = {DY, DY, DY, DY};
      for (; i + 4 <= n; i += 4) {
        F4 w;
        I4 e;
        std::memcpy(&w, weight + i, sizeof w);
        std::memcpy(&e, base + 2 * i, sizeof e);
        const I4 x = (e << 16) >> 16, y = e >> 16;
        const I4 nx = (x + __builtin_convertvector(w * dx4, I4)) & 0xffff;
        const I4 ny = (y + __builtin_convertvector(w * dy4, I4)) << 16;
        const I4 out = nx | ny;
        std::memcpy(map + 2 * i, &out, sizeof out);
      }
    }
    for (; i < n; ++i) one(i);
  } else {
    ForChosen(step, one);
  }
  WarpMapClampBorders(DistortWarp);
}

void DistortMapRotate(int32_t step, float cx, float cy, float turn) {
  const float CX = WarpMapGetScalar() * (cx - float(FrameBufferX)), CY = WarpMapGetScalar() * (cy - float(FrameBufferY));
  ForChosen(step, [&](size_t i) {
    const WarpEntry e = DistortMapCopy[i];
    const float w = DistortFMap[i];
    const int32_t k = std::clamp(int32_t((w * turn) * 360.0f + 360.0f), 0, DistortTableSize - 1);
    const float s = DistortSin[k], c = DistortCos[k];
    const int32_t dx = int32_t(float(e.x) - CX), dy = int32_t(float(e.y) - CY);
    const float rx = float(int16_t(int32_t(float(dx) * c - float(dy) * s)));
    const float ry = float(int16_t(int32_t(float(dx) * s + float(dy) * c)));
    DistortMap[i].x = int16_t(int32_t(rx + CX));
    DistortMap[i].y = int16_t(int32_t(ry + CY));
  });
  WarpMapClampBorders(DistortWarp);
}

void DistortMapScale(int32_t step, float cx, float cy, float sx, float sy) {
  sx = std::max(sx, 0.0f);
  sy = std::max(sy, 0.0f);
  const float kx = float(1.0 - double(sx)), ky = float(1.0 - double(sy));
  const float CX = WarpMapGetScalar() * (cx - float(FrameBufferX)), CY = WarpMapGetScalar() * (cy - float(FrameBufferY));
  ForChosen(step, [&](size_t i) {
    const WarpEntry e = DistortMapCopy[i];
    const float w = DistortFMap[i];
    const int32_t dx = int32_t(float(e.x) - CX), dy = int32_t(float(e.y) - CY);
    DistortMap[i].x = int16_t(int32_t(e.x) - int32_t(w * (float(dx) * w) * kx));
    DistortMap[i].y = int16_t(int32_t(e.y) - int32_t(w * (float(dy) * w) * ky));
  });
  WarpMapClampBorders(DistortWarp);
}
