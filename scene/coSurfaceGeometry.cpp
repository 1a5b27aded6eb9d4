// The surface state, the control net and its handles, the animated shapes, the corner offsets
// of a bilinear surface and the full-resolution and quick vertex grids.
#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>

#include "channels/channel.h"
#include "channels/vector.h"
#include "scene/coPointerList.h"
#include "scene/coSurface.h"
#include "scene/coSurfaceInternal.h"
#include "scene/coTextureCache.h"

namespace {

// Keeps a surface's control net and turns it into vertex and normal grids. Channel notices, handle
// moves and shape evaluation change the net or mark the surface dirty; the grid functions later
// check those flags, take the net with its corner offsets from CoSurfaceGetNet, run the patch code
// and then the displacement. The full-resolution grid sits in arrays shared by all surfaces, so
// this state remembers whose grid they hold, while each surface owns its quick grid.
// CoSurfaceInitialize must come first: the setters and grid functions do nothing without the
// state.
CoSurfaceState* State = nullptr;

constexpr int16_t DefaultQuickStep = 10;
constexpr int16_t MaxQuickStep = 100;
// Shapes closer together than this count as one, so keying a frame twice replaces its shape.
constexpr float ShapeFrameTolerance = 0.0001f;
// In percent of the picture; smaller corner offsets are treated as none.
constexpr float OffsetEpsilon = 0.0001f;
// In parameter units, where the picture's side is 1.
constexpr float RetryShift = 0.0002f;

// The two border neighbours that follow a dragged bicubic corner.
struct CornerNeighbours {
  // Indices into the net's 16 points, numbered 4 * column + row, with columns running along x.
  int32_t corner, first, second;
};
// Corner 12, for example, is column 3, row 0; its neighbours on the border are 8 (column 2, row 0)
// and 13 (column 3, row 1).
constexpr CornerNeighbours Neighbours[4] = {{0, 1, 4}, {12, 8, 13}, {3, 2, 7}, {15, 11, 14}};

// Puts everything back to its defaults, callbacks and aspect ratios included. The two arrays are
// kept as pointers, not copied, so they must stay valid while grids are computed. Both touched
// flags start at 1, so the first grid is computed in any case.
void ResetState(CoSurfaceState* s, int32_t width, int32_t height, float (*vertices)[3],
                float (*normals)[3]) {
  *s = CoSurfaceState{};
  s->width = width;
  s->height = height;
  s->vertices = vertices;
  s->normals = normals;
  s->updateVertices = 1;
  s->updateNormals = 1;
  s->verticesTouched = 1;
  s->normalsTouched = 1;
  s->quickStep = DefaultQuickStep;
  s->pixelAspect = 1.0f;
  s->screenAspect = 1.0f;
}

// The displacement channels x, y, z, offset and softness at their current values.
void DisplacementValues(const CoSurface* s, float values[5]) {
  // The order is fixed: CoSurfaceComputeGrid remembers entries 0 to 3 as the displacement and 4 as
  // the softness, and the displace callback gets the same array.
  values[0] = ChGetCurrentValue(s->displacementX);
  values[1] = ChGetCurrentValue(s->displacementY);
  values[2] = ChGetCurrentValue(s->displacementZ);
  values[3] = ChGetCurrentValue(s->displacementOffset);
  values[4] = ChGetCurrentValue(s->softness);
}

// A shape index from the shape channel's value, limited to 0..n - 1 (NaN gives 0).
int32_t ShapeIndex(double v, int32_t n) {
  if (!(v > 0.0)) return 0;
  // Compared before the cast, so a huge value cannot overflow the integer. With n = 3, 1.7 gives
  // 1, and 2.0 and 9 both give 2.
  if (v >= double(n - 1)) return n - 1;
  return int32_t(v);
}

CoSurface* SurfaceOfNode(CoNode* node) { return CoSurfaceGet(node); }

// True for a component of one of the four corner offset vectors, not for the vectors themselves.
bool IsCornerLeaf(const CoSurface* s, ChannelStruct* channel) {
  ChannelStruct* father = ChGetFather(channel);
  return father && (father == s->upperLeft || father == s->upperRight ||
                    father == s->lowerLeft || father == s->lowerRight);
}

// Builds the corner system for the four parameter points (u, v), in the order lower left,
// lower right, upper left, upper right, and solves it into the net's corners.
bool SolveCorners(const float uv[4][2], CoPatchControlNet* net) {
  // Looks for the corners of a larger patch that passes through the present corners at the given
  // parameter points. Each row holds the bilinear weights of one point and sums to 1: for u = v =
  // 0.1 they are 0.81, 0.09, 0.09 and 0.01.
  float a[4][4], b[4][3];
  for (int32_t k = 0; k < 4; ++k) {
    const double u = uv[k][0], v = uv[k][1];
    a[k][0] = float((1.0 - v) * (1.0 - u));
    a[k][1] = float((1.0 - v) * u);
    a[k][2] = float(v * (1.0 - u));
    a[k][3] = float(v * u);
    for (int32_t c = 0; c < 3; ++c) b[k][c] = net->points[cosurface::CornerPoints[k]][c];
  }
  // The solver works in place on local copies, so a singular system leaves the net untouched.
  if (!MatrixSolveLinearSystem(a, b)) return false;
  for (int32_t k = 0; k < 4; ++k)
    for (int32_t c = 0; c < 3; ++c) net->points[cosurface::CornerPoints[k]][c] = b[k][c];
  return true;
}

// Quick-grid arrays of the point count, or false (with none) when memory is exhausted.
bool AllocateQuick(CoSurface* s, int32_t columns, int32_t rows) {
  // The old arrays go first and the step becomes 0, so after a failure no stale grid can be taken
  // for a valid one. The caller sets quickStep once the arrays exist.
  std::free(s->quickVertices);
  std::free(s->quickNormals);
  s->quickVertices = nullptr;
  s->quickNormals = nullptr;
  s->quickStep = 0;
  s->quickColumns = 0;
  s->quickRows = 0;
  const size_t bytes = size_t(columns) * size_t(rows) * 3 * sizeof(float);
  auto* vertices = static_cast<float(*)[3]>(std::malloc(bytes));
  auto* normals = static_cast<float(*)[3]>(std::malloc(bytes));
  // Either allocation may have failed alone; both are freed, and freeing null does nothing.
  if (!vertices || !normals) {
    std::free(vertices);
    std::free(normals);
    return false;
  }
  s->quickVertices = vertices;
  s->quickNormals = normals;
  s->quickColumns = columns;
  s->quickRows = rows;
  return true;
}

}  // namespace

namespace cosurface {

// Shape sets -----------------------------------------------------------------------------------

int32_t ShapeCount(const CoSurface* surface) {
  return surface ? CoPointerListGetSize(surface->current.shapes) : 0;
}

CoSurfaceShape* ShapeAt(const CoSurface* surface, int32_t index) {
  return surface ? static_cast<CoSurfaceShape*>(CoPointerListGet(surface->current.shapes, index))
                 : nullptr;
}

// Copies the net. The caller owns the shape until a list takes it; null means out of memory.
CoSurfaceShape* NewShape(const CoPatchControlNet* net, float frame, int32_t keyIndex) {
  auto* shape = new (std::nothrow) CoSurfaceShape{};
  if (!shape) return nullptr;
  shape->keyIndex = keyIndex;
  shape->frame = frame;
  shape->net = *net;
  return shape;
}

// The set owns its shapes, so they are deleted before the list is emptied. The list itself and the
// net stay usable.
void FreeShapes(CoSurfaceShapeSet* set) {
  for (int32_t i = 0; i < CoPointerListGetSize(set->shapes); ++i)
    delete static_cast<CoSurfaceShape*>(CoPointerListGet(set->shapes, i));
  CoPointerListClear(set->shapes);
}

// The destination is emptied first, so the two must be different sets. After a failure it holds
// the new net and the shapes copied so far, and the answer is 0.
int32_t CopyShapeSet(const CoSurfaceShapeSet* source, CoSurfaceShapeSet* destination) {
  FreeShapes(destination);
  destination->net = source->net;
  for (int32_t i = 0; i < CoPointerListGetSize(source->shapes); ++i) {
    const auto* from = static_cast<const CoSurfaceShape*>(CoPointerListGet(source->shapes, i));
    CoSurfaceShape* copy = NewShape(&from->net, from->frame, from->keyIndex);
    if (!copy) return 0;
    if (!CoPointerListInsert(destination->shapes, copy, i)) {
      delete copy;
      return 0;
    }
  }
  return 1;
}

// Must be called before a surface is freed: a new one at the same address could otherwise be taken
// for the owner of the shared grid.
void ForgetSurface(const CoSurface* surface) {
  if (State && State->lastSurface == surface) State->lastSurface = nullptr;
}

// Channel notices ------------------------------------------------------------------------------

void ShapeEvent(ChannelStruct* channel, int32_t reason, int32_t keyIndex, float frame) {
  auto* s = static_cast<CoSurface*>(ChGetPrivateData(channel));
  if (!s) return;
  switch (reason) {
    case ChReasonKeysMoved:
      for (int32_t i = 0; i < ShapeCount(s); ++i) {
        CoSurfaceShape* shape = ShapeAt(s, i);
        // An index of -1 means that all keys moved; otherwise only the shape of that key takes
        // over its new frame.
        if (keyIndex != -1 && shape->keyIndex != keyIndex) continue;
        if (const ChKeyStruct* key = ChGetKeyFromIndex(s->shape, shape->keyIndex))
          shape->frame = ChKeyGetFrame(key);
      }
      CoSurfaceSetAllDirty(s);
      break;
    case ChReasonSlopes: CoSurfaceSetAllDirty(s); break;
    case ChReasonKeysAdded:
      // New keys shift the indices of later ones, so each shape looks its key up again by frame.
      CoSurfaceRenumberShapes(s);
      CoSurfaceSetAllDirty(s);
      break;
    // Keying the shape channel stores the present net as a shape, and inserting that shape makes
    // the key.
    case ChReasonAboutToKey: CoSurfaceAddShape(s, frame); break;
    case ChReasonKeyRemoved:
      for (int32_t i = 0; i < ShapeCount(s); ++i) {
        CoSurfaceShape* shape = ShapeAt(s, i);
        if (shape->keyIndex != keyIndex) continue;
        // The search ends right after the removal, because the list has become shorter and the
        // loop index no longer fits it.
        delete shape;
        CoPointerListRemove(s->current.shapes, i);
        CoSurfaceRenumberShapes(s);
        CoSurfaceSetAllDirty(s);
        break;
      }
      break;
    case ChReasonReset:
      // The keyed shapes go and the net returns to the flat rectangle, which also marks the grids
      // dirty.
      FreeShapes(&s->current);
      CoSurfaceResetNet(s);
      break;
    case ChReasonBackedUp:
      // A deep copy, so later edits to the current shapes cannot reach the backup.
      if (channel == s->shape) CopyShapeSet(&s->current, &s->backup);
      break;
    case ChReasonRestored:
      if (channel == s->shape) {
        // The lists change places with the nets, so no shape is copied.
        const CoSurfaceShapeSet held = s->current;
        s->current = s->backup;
        s->backup = held;
        CoSurfaceRenumberShapes(s);
        CoSurfaceSetAllDirty(s);
      }
      break;
    default: break;
  }
}

void CornerEvent(ChannelStruct* channel, int32_t reason, int32_t, float frame) {
  auto* s = static_cast<CoSurface*>(ChGetPrivateData(channel));
  if (!s) return;
  switch (reason) {
    case ChReasonAboutToKey:
      // The corner channel is keyed here at its present value; nothing needs storing beside the
      // key, as a shape does.
      ChKey(channel, frame, 1);
      CoSurfaceSetAllDirty(s);
      break;
    case ChReasonKeysMoved:
    case ChReasonSlopes:
    case ChReasonKeysAdded:
    case ChReasonKeyRemoved:
    case ChReasonReset: CoSurfaceSetAllDirty(s); break;
    default: break;
  }
}

void Update(ChannelStruct* channel, float frame) {
  if (!channel || ChIsGroup(channel)) return;
  CoSurface* s = SurfaceOfNode(static_cast<CoNode*>(ChGetClientData(channel)));
  if (s) {
    // The comparison with the new value must come before ChUpdateMotion, which brings the current
    // value up to date.
    if (IsCornerLeaf(s, channel) || ChGetFather(channel) == s->displacement) {
      if (ChGetInterpolatedValue(channel, frame) != ChGetCurrentValue(channel) ||
          ChCheckChanged(channel, 2))
        CoSurfaceSetAllDirty(s);
    } else if (channel == s->flipN) {
      // Only a change between zero or below and above zero flips the normals: going from 0.2 to
      // 0.8 leaves the grids as they are, going from 0 to 1 marks them dirty.
      if ((ChGetCurrentValue(channel) > 0.0f) != (ChGetInterpolatedValue(channel, frame) > 0.0f))
        CoSurfaceSetAllDirty(s);
    }
  }
  ChUpdateMotion(channel, frame);
  // Shapes are evaluated once the shape channel has been updated; other channels do not touch the
  // net.
  if (s && channel == s->shape) CoSurfaceEvaluateShapes(s, frame);
}

// Handles --------------------------------------------------------------------------------------

int32_t SetPositionPart(CoNode* node, float x, float y, float z, const CoPickRecord* part,
                        int32_t setKey, float frame) {
  CoSurface* s = CoSurfaceGet(node);
  if (!s || !part || s->type == CO_SURFACE_SQUARE) return 0;
  const int32_t p = part->part;
  if (p < 0 || p > 15) return 0;
  // Part numbers run along rows, the net's points along columns, so the two digits trade places:
  // part 1 is point 4, part 4 is point 1 and part 13 is point 7.
  const int32_t index = 4 * (p % 4) + p / 4;
  float* point = s->current.net.points[index];
  if (s->type == CO_SURFACE_BICUBIC) {
    // The move is taken before the point is overwritten, because a corner passes the same move on
    // to its two border neighbours and so keeps the shape of the edge near it.
    const float d[3] = {x - point[0], y - point[1], z - point[2]};
    point[0] = x, point[1] = y, point[2] = z;
    for (const CornerNeighbours& n : Neighbours) {
      if (n.corner != index) continue;
      for (int32_t c = 0; c < 3; ++c) {
        s->current.net.points[n.first][c] += d[c];
        s->current.net.points[n.second][c] += d[c];
      }
    }
    // Inner points follow from the border, so they are worked out again after each move.
    CoSurfaceComputeInnerPoints(&s->current.net);
  } else {
    point[0] = x, point[1] = y, point[2] = z;
  }
  // Comes after the net is complete, since the shape stores a copy of it.
  if (setKey) CoSurfaceAddShape(s, frame);
  CoSurfaceSetAllDirty(s);
  return 1;
}

int32_t GetPositionPart(CoNode* node, float* x, float* y, float* z, const CoPickRecord* part) {
  const CoSurface* s = CoSurfaceGet(node);
  if (!s || !part || s->type == CO_SURFACE_SQUARE) return 0;
  const int32_t p = part->part;
  if (p < 0 || p > 15) return 0;
  // The same part numbering as in SetPositionPart. The position is that of the raw net, before any
  // corner offsets, and the caller may pass null for a coordinate it does not need.
  const float* point = s->current.net.points[4 * (p % 4) + p / 4];
  if (x) *x = point[0];
  if (y) *y = point[1];
  if (z) *z = point[2];
  return 1;
}

void ScaleAnimation(CoNode* node, float x, float y, float z) {
  CoSurface* s = CoSurfaceGet(node);
  if (!s) return;
  ChScaleValues(ChVectorGetX(s->offset), 0.0f, x);
  ChScaleValues(ChVectorGetY(s->offset), 0.0f, y);
  ChScaleValues(s->displacementX, 0.0f, x);
  ChScaleValues(s->displacementY, 0.0f, y);
  ChScaleValues(s->displacementZ, 0.0f, z);
  // The displacement offset scales with z. Softness and the corner offsets are not scaled; the
  // latter are percentages and hold at any size.
  ChScaleValues(s->displacementOffset, 0.0f, z);
  const float factors[3] = {x, y, z};
  auto scale = [&](CoPatchControlNet* net) {
    for (auto& point : net->points)
      for (int32_t c = 0; c < 3; ++c) point[c] *= factors[c];
  };
  scale(&s->current.net);
  // Keyed shapes are scaled along with the net, or the next evaluation would bring back the old
  // size.
  for (int32_t i = 0; i < ShapeCount(s); ++i) scale(&ShapeAt(s, i)->net);
  CoSurfaceSetAllDirty(s);
}

}  // namespace cosurface

using namespace cosurface;

// State ------------------------------------------------------------------------------------------

void CoSurfaceInitialize(int32_t width, int32_t height, float (*vertices)[3],
                         float (*normals)[3]) {
  // A second call reuses the state but resets its settings, so aspect ratio, quick step and
  // callbacks have to be set again afterwards. If memory runs out the state stays null.
  if (!State) State = new (std::nothrow) CoSurfaceState{};
  if (State) ResetState(State, width, height, vertices, normals);
  CoTextureInitialize(width, height);
}

CoSurfaceState* CoSurfaceGetState() { return State; }

// With 0 the shared full-resolution grid is frozen as it is; quick grids ignore this switch.
void CoSurfaceUpdateVertices(int32_t on) {
  if (State) State->updateVertices = on;
}

// Read by both grid computations. LightingSet sets it for each surface it prepares, so a value set
// elsewhere lasts only until then.
void CoSurfaceUpdateNormals(int32_t on) {
  if (State) State->updateNormals = on;
}

// Forces the shared grid to be computed again even if the surface is unchanged, for instance after
// its arrays were used for something else.
void CoSurfaceTouchVertices() {
  if (State) State->verticesTouched = 1;
}

void CoSurfaceTouchNormals() {
  if (State) State->normalsTouched = 1;
}

void CoSurfaceSetQuickStep(int16_t step) {
  if (!State) return;
  // Held within 1 to 100: 0 becomes 1 and 250 becomes 100. Quick grids already built keep their
  // old step until CoSurfaceComputeQuickGrid notices the difference.
  State->quickStep = step <= 0 ? int16_t(1) : step > MaxQuickStep ? MaxQuickStep : step;
}

void CoSurfaceSetLineStyle(int16_t style) {
  if (State) State->lineStyle = style;
}

// The screen aspect sets the width of a net in CoSurfaceResetNet; nets that already exist keep
// their size.
void CoSurfaceSetAspectRatio(float screenAspect, float pixelAspect) {
  if (!State) return;
  State->screenAspect = screenAspect;
  State->pixelAspect = pixelAspect;
}

// Null brings back CoPatchComputeBilinear. Only the full-resolution grid uses the callback.
void CoSurfaceSetBilinearCallback(CoSurfacePatchFunction function) {
  if (State) State->bilinearCallback = function;
}

void CoSurfaceSetBicubicCallback(CoSurfacePatchFunction function) {
  if (State) State->bicubicCallback = function;
}

// Used for both the full-resolution and the quick grid; with null a surface stays undisplaced.
void CoSurfaceSetDisplaceCallback(CoSurfaceDisplaceFunction function) {
  if (State) State->displaceCallback = function;
}

// Net --------------------------------------------------------------------------------------------

void CoSurfaceSetAllDirty(CoSurface* surface) {
  if (!surface) return;
  // Vertices and normals have flags of their own because normals may be switched off when the
  // vertices are computed and are then still owed.
  surface->quickVerticesDirty = 1;
  surface->quickNormalsDirty = 1;
  surface->verticesDirty = 1;
  surface->normalsDirty = 1;
}

void CoSurfaceResetNet(CoSurface* surface) {
  if (!surface) return;
  // Size used before the state exists.
  float w = 100.0f, h = 100.0f;
  if (State) {
    w = State->screenAspect * float(State->height);
    h = float(State->height);
  }
  for (int32_t i = 0; i < 4; ++i)
    for (int32_t j = 0; j < 4; ++j) {
      float* p = surface->current.net.points[4 * i + j];
      // Three equal steps, centred on 0. For a width of 600 the columns lie at -300, -100, 100 and
      // 300.
      p[0] = float(double(i) * double(w) / 3.0 - double(w) / 2.0);
      p[1] = float(double(j) * double(h) / 3.0 - double(h) / 2.0);
      p[2] = 0.0f;
    }
  CoSurfaceSetAllDirty(surface);
}

void CoSurfaceComputeInnerPoints(CoPatchControlNet* net) {
  if (!net) return;
  // Inner point, its corner and the corner's two border neighbours.
  static const int32_t rule[4][4] = {{5, 0, 1, 4}, {9, 12, 8, 13}, {6, 3, 2, 7}, {10, 15, 11, 14}};
  for (const auto& r : rule)
    for (int32_t c = 0; c < 3; ++c) {
      const float corner = net->points[r[1]][c];
      const float d1 = net->points[r[2]][c] - corner;
      const float d2 = net->points[r[3]][c] - corner;
      // Completes the parallelogram of corner and neighbours: with a corner at 0 and neighbours at
      // 10 and 2 the inner point is at 12. Border points are only read, so the patch's edges keep
      // their course.
      net->points[r[0]][c] = corner + (d1 + d2);
    }
}

int32_t CoSurfaceResetShape(CoSurface* surface) {
  if (!surface || (surface->type != CO_SURFACE_BILINEAR && surface->type != CO_SURFACE_BICUBIC))
    return 0;
  // Resets the current net only; keyed shapes remain and return with the next evaluation of two or
  // more.
  CoSurfaceResetNet(surface);
  return 1;
}

// Shapes -----------------------------------------------------------------------------------------

int32_t CoSurfaceAddShape(CoSurface* surface, float frame) {
  if (!surface || surface->type == CO_SURFACE_SQUARE) return 0;
  const int32_t n = ShapeCount(surface);
  if (n == 0) return CoSurfaceInsertShape(surface, 0, frame);
  for (int32_t i = 0; i < n; ++i) {
    CoSurfaceShape* shape = ShapeAt(surface, i);
    if (std::fabs(shape->frame - frame) < ShapeFrameTolerance) {
      shape->net = surface->current.net;
      shape->frame = frame;
      return 1;
    }
  }
  if (frame > ShapeAt(surface, n - 1)->frame) return CoSurfaceInsertShape(surface, n, frame);
  if (frame < ShapeAt(surface, 0)->frame) return CoSurfaceInsertShape(surface, 0, frame);
  for (int32_t i = 0; i + 1 < n; ++i)
    if (frame > ShapeAt(surface, i)->frame && frame < ShapeAt(surface, i + 1)->frame)
      return CoSurfaceInsertShape(surface, i + 1, frame);
  // Reached when the frame fits nowhere in the order, as with NaN.
  return 0;
}

int32_t CoSurfaceInsertShape(CoSurface* surface, int32_t k, float frame) {
  if (!surface) return 0;
  const int32_t n = ShapeCount(surface);
  // A position outside the list is moved to its nearest end.
  if (k < 0) k = 0;
  if (k > n) k = n;
  CoSurfaceShape* shape = NewShape(&surface->current.net, frame, -1);
  if (!shape) return 0;
  if (!CoPointerListInsert(surface->current.shapes, shape, k)) {
    delete shape;
    return 0;
  }
  // The channel's value is an index into the shape list, so the key gets the shape's position k.
  // It is then locked, as any other value would point to a different shape.
  ChSetValue(surface->shape, float(k));
  ChKey(surface->shape, frame, 1);
  shape->keyIndex = ChGetKeyIndexFromFrame(surface->shape, frame);
  if (ChKeyStruct* key = ChGetKeyFromIndex(surface->shape, shape->keyIndex))
    ChKeySetValueLock(key, 1);
  // Shapes behind the new one have moved up by one: an insertion at 1 turns the old values 1 and 2
  // into 2 and 3.
  if (k < n) CoSurfaceRenumberShapes(surface);
  ChSetLastModifiedKey(surface->shape, k);
  return 1;
}

// Matches each shape to its key by frame and rewrites the key's value to the shape's position. The
// frames must be right beforehand, which is why moved keys update them first.
void CoSurfaceRenumberShapes(CoSurface* surface) {
  if (!surface) return;
  for (int32_t i = 0; i < ShapeCount(surface); ++i) {
    CoSurfaceShape* shape = ShapeAt(surface, i);
    shape->keyIndex = ChGetKeyIndexFromFrame(surface->shape, shape->frame);
    if (ChKeyStruct* key = ChGetKeyFromIndex(surface->shape, shape->keyIndex))
      ChKeySetValue(key, float(i));
  }
  if (surface->shape) surface->shape->dirty = 1;
}

void CoSurfaceEvaluateShapes(CoSurface* surface, float frame) {
  if (!surface) return;
  const int32_t n = ShapeCount(surface);
  // A single shape has nothing to blend with, so the net keeps what the user has made of it.
  if (n < 2) return;
  const float v = ChGetInterpolatedValue(surface->shape, frame);
  // With four shapes and a value of 1.25 the net lies a quarter of the way from shape 1 to shape
  // 2, with shapes 0 and 3 shaping the curve.
  const int32_t i0 = ShapeIndex(double(v), n);
  const int32_t i1 = ShapeIndex(double(v) + 1.0, n);
  const CoPatchControlNet& a = ShapeAt(surface, i0)->net;
  const CoPatchControlNet& b = ShapeAt(surface, i1)->net;
  CoPatchControlNet& net = surface->current.net;
  // On a shape itself, or at the end of the list, the stored net is copied exactly. NaN ends up
  // here as well, with the first shape.
  if (i0 == i1 || v == std::floor(v)) {
    net = a;
  } else if (n == 2) {
    // Two shapes give no outer neighbours to take tangents from, so the blend is a straight line.
    const float t = v - float(i0);
    for (int32_t p = 0; p < 16; ++p)
      for (int32_t c = 0; c < 3; ++c)
        net.points[p][c] = a.points[p][c] + (b.points[p][c] - a.points[p][c]) * t;
  } else {
    // At either end of the list the missing neighbour is replaced by the end shape itself, and the
    // comparisons below tell the tangent code so.
    const int32_t ip = i0 - 1 < 0 ? 0 : i0 - 1;
    const int32_t in = i1 + 1 > n - 1 ? n - 1 : i1 + 1;
    const CoPatchControlNet& before = ShapeAt(surface, ip)->net;
    const CoPatchControlNet& after = ShapeAt(surface, in)->net;
    const float t = v - float(i0);
    for (int32_t p = 0; p < 16; ++p) {
      float unused[3], outA[3], inB[3], c3[3], c2[3], c1[3], c0[3];
      MathBezierAutoTangents(3, 1, ip == i0, 0, before.points[p], a.points[p], b.points[p],
                             unused, outA);
      MathBezierAutoTangents(3, 1, 0, in == i1, a.points[p], b.points[p], after.points[p], inB,
                             unused);
      // One cubic per point, from the tangent leaving the first shape to the one arriving at the
      // second, evaluated at the fraction t.
      MathBezierCubicCoeff(3, a.points[p], outA, inB, b.points[p], c3, c2, c1, c0);
      MathEvaluateCubic(3, t, c3, c2, c1, c0, net.points[p]);
    }
  }
  // Inner points are derived from the blended border rather than kept from the blend.
  CoSurfaceComputeInnerPoints(&net);
  CoSurfaceSetAllDirty(surface);
}

// Corner offsets ---------------------------------------------------------------------------------

int32_t MatrixSolveLinearSystem(float a[4][4], float b[4][3]) {
  constexpr int32_t n = 4, m = 3;
  int32_t pivotColumn[n], pivotRow[n], used[n] = {0, 0, 0, 0};
  for (int32_t pass = 0; pass < n; ++pass) {
    float big = 0.0f;
    int32_t row = 0, column = 0;
    for (int32_t j = 0; j < n; ++j) {
      if (used[j] == 1) continue;
      for (int32_t k = 0; k < n; ++k) {
        if (used[k] == 0) {
          // The largest remaining entry becomes the pivot, which limits rounding errors. Equality
          // counts too, so an all-zero rest still selects an entry and is caught by the zero test
          // below.
          if (std::fabs(a[j][k]) >= big) {
            big = std::fabs(a[j][k]);
            row = j;
            column = k;
          }
        } else if (used[k] > 1) {
          return 0;
        }
      }
    }
    ++used[column];
    // Brings the pivot onto the diagonal by exchanging rows, on both sides of the system.
    if (row != column) {
      for (int32_t l = 0; l < n; ++l) std::swap(a[row][l], a[column][l]);
      for (int32_t l = 0; l < m; ++l) std::swap(b[row][l], b[column][l]);
    }
    pivotRow[pass] = row;
    pivotColumn[pass] = column;
    if (double(a[column][column]) == 0.0) return 0;
    const float inverse = float(1.0 / double(a[column][column]));
    // Set to 1 before the row is scaled, so the inverse builds up in the place of the matrix.
    a[column][column] = 1.0f;
    for (int32_t l = 0; l < n; ++l) a[column][l] *= inverse;
    for (int32_t l = 0; l < m; ++l) b[column][l] *= inverse;
    for (int32_t r = 0; r < n; ++r) {
      if (r == column) continue;
      const float factor = a[r][column];
      a[r][column] = 0.0f;
      for (int32_t l = 0; l < n; ++l) a[r][l] -= a[column][l] * factor;
      for (int32_t l = 0; l < m; ++l) b[r][l] -= b[column][l] * factor;
    }
  }
  // The row exchanges left the inverse's columns out of order; undoing them in reverse restores
  // it. The solution in b needs no such step.
  for (int32_t pass = n - 1; pass >= 0; --pass)
    if (pivotRow[pass] != pivotColumn[pass])
      for (int32_t k = 0; k < n; ++k) std::swap(a[k][pivotRow[pass]], a[k][pivotColumn[pass]]);
  return 1;
}

void CoSurfaceGetNet(const CoSurface* surface, CoPatchControlNet* net) {
  if (!surface || !net) return;
  *net = surface->current.net;
  // Corner offsets exist for bilinear surfaces only; the other types get their net unchanged.
  if (surface->type != CO_SURFACE_BILINEAR) return;
  float xy[4][2];
  ChannelStruct* corners[4] = {surface->lowerLeft, surface->lowerRight, surface->upperLeft,
                               surface->upperRight};
  bool any = false;
  for (int32_t k = 0; k < 4; ++k) {
    xy[k][0] = ChGetCurrentValue(ChVectorGetX(corners[k]));
    xy[k][1] = ChGetCurrentValue(ChVectorGetY(corners[k]));
    any = any || std::fabs(xy[k][0]) >= OffsetEpsilon || std::fabs(xy[k][1]) >= OffsetEpsilon;
  }
  // With no real offset the solve is skipped, and the net comes back without rounding.
  if (!any) return;
  // Parameter points of the picture's inset corners, each from its own corner's x and y.
  float uv[4][2] = {
      {float(0.01 * xy[0][0]), float(0.01 * xy[0][1])},
      {float(1.0 - 0.01 * xy[1][0]), float(0.01 * xy[1][1])},
      {float(0.01 * xy[2][0]), float(1.0 - 0.01 * xy[2][1])},
      {float(1.0 - 0.01 * xy[3][0]), float(1.0 - 0.01 * xy[3][1])},
  };
  // Solved on a copy, so a failure leaves the plain net as the answer.
  CoPatchControlNet solved = *net;
  if (SolveCorners(uv, &solved)) {
    *net = solved;
    return;
  }
  // Coinciding parameter points: moved apart outward once, then given up.
  static const float shift[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  // Offsets of 50 percent at both lower corners put both points at u = 0.5, which has no solution.
  // The shift moves them to 0.4998 and 0.5002.
  for (int32_t k = 0; k < 4; ++k)
    for (int32_t c = 0; c < 2; ++c) uv[k][c] += shift[k][c] * RetryShift;
  solved = *net;
  if (SolveCorners(uv, &solved)) *net = solved;
}

// Grids ------------------------------------------------------------------------------------------

void CoSurfaceComputeGrid(CoSurface* surface) {
  CoSurfaceState* st = State;
  if (!surface || !st || !st->vertices || !st->updateVertices) return;
  if (st->width <= 0 || st->height <= 0) return;
  const int32_t flip = CoSurfaceGetFlipNormals(surface);
  float values[5];
  DisplacementValues(surface, values);
  void* image = cosurface::DisplacementImage(surface);
  const int32_t mode = surface->displacementMode;
  // The displacement settings matter only while displacement is on.
  const bool same =
      mode == 0 ||
      (st->lastDisplacementDir == surface->displacementDir &&
       st->lastAlphaWeighted == surface->alphaWeighted && st->lastDisplacementImage == image &&
       st->lastSoftness == values[4] && st->lastDisplacement[0] == values[0] &&
       st->lastDisplacement[1] == values[1] && st->lastDisplacement[2] == values[2] &&
       st->lastDisplacement[3] == values[3] && st->lastFlip == flip &&
       st->lastUpdateNormals == st->updateNormals);
  // The shared arrays hold one surface's grid at a time, so drawing two surfaces in turn computes
  // each again.
  const bool current = st->lastSurface == surface && !surface->verticesDirty &&
                       (!st->updateNormals || !surface->normalsDirty) &&
                       st->lastDisplacementMode == mode && same;
  if (!current) {
    st->verticesTouched = 1;
    st->normalsTouched = 1;
    st->lastSurface = surface;
    st->lastDisplacementMode = mode;
    st->lastDisplacementDir = surface->displacementDir;
    st->lastAlphaWeighted = surface->alphaWeighted;
    st->lastDisplacementImage = image;
    st->lastSoftness = values[4];
    for (int32_t c = 0; c < 4; ++c) st->lastDisplacement[c] = values[c];
    st->lastFlip = flip;
    st->lastUpdateNormals = st->updateNormals;
  }
  if (!st->verticesTouched && (!st->updateNormals || !st->normalsTouched)) return;
  float(*normals)[3] = st->updateNormals ? st->normals : nullptr;
  CoPatchControlNet net;
  CoSurfaceGetNet(surface, &net);
  const bool displaced = mode != 0 && image;
  switch (surface->type) {
    case CO_SURFACE_SQUARE:
      // A flat square is drawn directly from its picture and needs no grid.
      if (displaced)
        CoPatchComputeSquare(&net, st->width, st->height, st->vertices, normals, flip);
      break;
    case CO_SURFACE_BILINEAR:
      (st->bilinearCallback ? st->bilinearCallback : CoPatchComputeBilinear)(
          &net, st->width, st->height, st->vertices, normals, flip);
      break;
    case CO_SURFACE_BICUBIC:
      (st->bicubicCallback ? st->bicubicCallback : CoPatchComputeBicubic)(
          &net, st->width, st->height, st->vertices, normals, flip);
      break;
    default: break;
  }
  // Displacement works on the finished base grid, so it has to follow the patch code.
  if (displaced && st->displaceCallback)
    st->displaceCallback(image, surface->alphaWeighted, mode, surface->displacementDir,
                         surface->type, values, st->width, st->height, 1, st->vertices,
                         st->normals, st->updateNormals, flip);
  surface->verticesDirty = 0;
  st->verticesTouched = 0;
  // Normals count as done only if they were computed; otherwise their flags stay set, and the
  // first call with normals on does the work.
  if (normals) {
    surface->normalsDirty = 0;
    st->normalsTouched = 0;
  }
}

void CoSurfaceComputeQuickGrid(CoSurface* surface) {
  const CoSurfaceState* st = State;
  if (!surface || !st) return;
  void* image = cosurface::DisplacementImage(surface);
  const bool displaced = surface->displacementMode != 0 && image;
  const int32_t step = st->quickStep;
  // A flat square gets no arrays, as nothing reads them.
  if (surface->type == CO_SURFACE_BILINEAR || surface->type == CO_SURFACE_BICUBIC || displaced) {
    int32_t columns = 0, rows = 0;
    if (CoPatchComputeSize(st->width, st->height, step, &columns, &rows) < 0 || columns <= 0 ||
        rows <= 0)
      return;
    // The grid fits only one step and frame size. When either changes, the arrays are made anew
    // and marked dirty, as their content is then undefined.
    if (surface->quickStep != step || surface->quickColumns != columns ||
        surface->quickRows != rows || !surface->quickVertices) {
      // After a failed allocation the surface's step is 0, which no shared step equals, so the
      // drawing code passes null instead of a grid.
      if (!AllocateQuick(surface, columns, rows)) return;
      surface->quickStep = step;
      CoSurfaceSetAllDirty(surface);
    }
  }
  // Unlike the full grid, this one belongs to the surface, so its own flags are enough to tell
  // whether it is current.
  if (!surface->quickVerticesDirty && (!st->updateNormals || !surface->quickNormalsDirty)) return;
  float(*normals)[3] = st->updateNormals ? surface->quickNormals : nullptr;
  CoPatchControlNet net;
  CoSurfaceGetNet(surface, &net);
  const int32_t flip = CoSurfaceGetFlipNormals(surface);
  // Only a grid that the size step above just matched to the frame is ever written.
  const bool sized = surface->quickVertices && surface->quickStep == step;
  if (sized) {
    switch (surface->type) {
      case CO_SURFACE_SQUARE:
        if (displaced)
          CoPatchComputeSquareQuick(&net, st->width, st->height, step, surface->quickVertices,
                                    normals, flip);
        break;
      case CO_SURFACE_BILINEAR:
        CoPatchComputeBilinearQuick(&net, st->width, st->height, step, surface->quickVertices,
                                    normals, flip);
        break;
      case CO_SURFACE_BICUBIC:
        CoPatchComputeBicubicQuick(&net, st->width, st->height, step, surface->quickVertices,
                                   normals, flip);
        break;
      default: break;
    }
    // Gets the quick grid's columns, rows and step where the full grid passes the frame size and a
    // step of 1.
    if (displaced && st->displaceCallback) {
      float values[5];
      DisplacementValues(surface, values);
      st->displaceCallback(image, surface->alphaWeighted, surface->displacementMode,
                           surface->displacementDir, surface->type, values,
                           surface->quickColumns, surface->quickRows, step,
                           surface->quickVertices, surface->quickNormals, st->updateNormals,
                           flip);
    }
  }
  surface->quickVerticesDirty = 0;
  // Normals skipped in an unlit draw stay marked and are computed when lighting next asks for
  // them.
  if (normals) surface->quickNormalsDirty = 0;
}
