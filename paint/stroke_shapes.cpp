/*
 * Keeps copies of a stroke's four point arrays keyed at frames and turns them back into stroke
 * points for a given frame. p_addShape and p_deleteShape change the list and, in the same call,
 * shift the key values of chShapeN, because a key holds a shape's position in the list.
 * p_evalShape reads that channel, finds the shape by number and either loads it or blends it with
 * its neighbours, giving the stroke new arrays. List order, shapeCount and key values must
 * therefore change together.
 */
#include "paint/stroke_shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "paint/alloc.h"
#include "paint/stroke_channels.h"
#include "paint/stroke_list.h"
#include "paint/stroke_transform.h"

// Lets callers loop over the four arrays by index. The order must match p_strokeArray, since
// p_loadShape copies array i of a shape to array i of the stroke. An index outside 0 to 2 gives
// the continuity array.
void** p_shapeArray(PaintShape* s, int i) {
  switch (i) {
    case 0:
      return &s->data_points;
    case 1:
      return &s->left_tangent_data_points;
    case 2:
      return &s->right_tangent_data_points;
    default:
      return &s->auto_continuity_tangent_data_points;
  }
}

namespace {


// Bytes of one point: two floats give 2 * 4 = 8, four 16-bit values 4 * 2 = 8. The cast keeps the
// products with a point count in size_t.
size_t pointBytes(uint8_t size, uint8_t type) { return size_t(size) * (type == 1 ? 2 : 4); }

bool sameFrame(float a, float b) { return std::fabs(a - b) < PaintShapeTolerance; }

// Copies of four arrays of count points; false (none made) when one cannot be made. A null
// source array gives a zeroed copy.
bool copyFour(void* const from[4], int32_t count, uint8_t size, uint8_t type, void* to[4]) {
  for (int i = 0; i < 4; ++i) {
    to[i] = from[i] ? p_copyPointArray(from[i], count, size, type)
                    : p_newStrokeData(count, size, type);
    if (!to[i]) {
      // All four slots are released, also those the loop has not reached, so callers must pass
      // `to` filled with null pointers.
      for (int j = 0; j < 4; ++j) p_free(&to[j]);
      return false;
    }
  }
  return true;
}

void freeShapeArrays(PaintShape* s) {
  for (int i = 0; i < 4; ++i) p_free(p_shapeArray(s, i));
}

// Shapes hold float points of the stroke's point size; a stroke of 16-bit points has none.
bool keyableLayout(PaintStroke* s) { return s->data_points_type == 0 && s->data_points_size >= 1; }

// Makes the shape's arrays copies of the stroke's, in the stroke's layout; on failure the shape
// is left without points.
void takeStrokePoints(PaintShape* shape, PaintStroke* s) {
  void* from[4] = {s->data_points, s->left_tangent_data_points, s->right_tangent_data_points,
                   s->auto_continuity_tangent_data_points};
  void* made[4] = {};
  // The copies are complete before the shape's old arrays go. A stroke without points takes the
  // same path as a failed copy: the shape ends with count 0, which p_loadShape refuses and where
  // p_copyAllShapes stops.
  const bool ok = s->pointCount > 0 && copyFour(from, s->pointCount, s->data_points_size, 0, made);
  freeShapeArrays(shape);
  if (!ok) {
    shape->pointCount = 0;
    return;
  }
  for (int i = 0; i < 4; ++i) *p_shapeArray(shape, i) = made[i];
  shape->pointCount = s->pointCount;
  shape->data_points_size = s->data_points_size;
  shape->data_points_type = 0;
}

// Replaces the stroke's four arrays by the given ones (owned from now on) of count points.
void replaceStrokePoints(PaintStroke* s, void* arrays[4], int32_t count) {
  for (int i = 0; i < 4; ++i) {
    p_free(p_strokeArray(s, i));
    *p_strokeArray(s, i) = arrays[i];
  }
  // The new arrays hold exactly count points, so the capacity follows the count; the old capacity
  // could promise room that is no longer there.
  s->pointCount = count;
  s->pointCapacity = count;
}

// 1 for strokes whose shapes carry automatic tangents: curves through tangent handles.
bool curveWithHandles(PaintStroke* s) { return s->type == 5 && s->point_interp == 3; }

// Arrays, count and point size come from the shape, since its count may differ from the stroke's;
// only the aux_draw_type test is taken from the stroke.
void shapeTangent(PaintStroke* s, PaintShape* shape, int32_t index) {
  p_findOnePointTangent(static_cast<float*>(shape->data_points),
                        static_cast<float*>(shape->left_tangent_data_points),
                        static_cast<float*>(shape->right_tangent_data_points),
                        static_cast<float*>(shape->auto_continuity_tangent_data_points),
                        shape->pointCount, shape->data_points_size, index,
                        s->aux_draw_type == 2);
}

// The index is not checked here: both callers keep it below pointCount. All values of the left and
// right tangent are cleared, while the continuity entry stays.
void zeroTangent(PaintShape* shape, int32_t index) {
  const int32_t size = shape->data_points_size;
  for (void* a : {shape->left_tangent_data_points, shape->right_tangent_data_points}) {
    if (!a || size < 1) continue;
    float* p = static_cast<float*>(a) + size_t(index) * size;
    std::fill(p, p + size, 0.0f);
  }
}

}  // namespace

// --- records and lists ---

PaintShape* p_allocateShape(int32_t count, uint8_t pointSize, uint8_t pointType, float frame,
                            const char* name) {
  // A count below 1 is answered with null before anything is allocated, so a new shape starts with
  // at least one point.
  if (count < 1) return nullptr;
  void* block = p_calloc(1, sizeof(PaintShape));
  if (!block) return nullptr;
  PaintShape* s = new (block) PaintShape{};
  s->frame = frame;
  s->pointCount = count;
  s->data_points_size = pointSize;
  s->data_points_type = 0;
  bool ok = true;
  for (int i = 0; ok && i < 4; ++i)
    ok = (*p_shapeArray(s, i) = p_newStrokeData(count, pointSize, pointType)) != nullptr;
  if (ok && name && *name) ok = (s->name = p_strdup(name)) != nullptr;
  // A failed array or name is undone through p_disposeShape, which relies on the pointers not yet
  // filled still being null.
  if (!ok) {
    p_disposeShape(&s);
    return nullptr;
  }
  return s;
}

// Releases the shape's own memory but does not unlink it, so a shape in a list must be taken out
// first, as p_deleteShape does.
void p_disposeShape(PaintShape** shape) {
  if (!shape || !*shape) return;
  p_free(&(*shape)->name);
  freeShapeArrays(*shape);
  p_free(shape);
}

void p_disposeAllShapes(PaintShape** list) {
  if (!list) return;
  PaintShape* s = *list;
  while (s) {
    // The link has to be read before the shape that holds it is freed.
    PaintShape* next = s->next;
    p_disposeShape(&s);
    s = next;
  }
  *list = nullptr;
}

PaintShape* p_copyAllShapes(PaintShape* list) {
  PaintShape* first = nullptr;
  PaintShape* last = nullptr;
  for (PaintShape* s = list; s; s = s->next) {
    if (s->pointCount < 1 || !s->data_points) break;
    PaintShape* c = p_allocateShape(s->pointCount, s->data_points_size, s->data_points_type,
                                    s->frame, s->name);
    if (!c) break;
    const size_t bytes = size_t(s->pointCount) * pointBytes(s->data_points_size, s->data_points_type);
    for (int i = 0; i < 4; ++i)
      if (*p_shapeArray(s, i)) std::memcpy(*p_shapeArray(c, i), *p_shapeArray(s, i), bytes);
    // p_allocateShape records type 0 whatever type it made the arrays for, so the source's type is
    // set afterwards.
    c->data_points_type = s->data_points_type;
    c->previous = last;
    if (last) last->next = c;
    else first = c;
    last = c;
  }
  return first;
}

int32_t p_countShapes(PaintShape* list) {
  int32_t n = 0;
  for (PaintShape* s = list; s; s = s->next) ++n;
  return n;
}

// Compares the stored shapeCount with the real length of the list. A null stroke counts as
// consistent and gives 1.
int32_t p_checkShapeNum(PaintStroke* stroke) {
  if (!stroke) return 1;
  return stroke->shapeCount == p_countShapes(stroke->shapes) ? 1 : 0;
}

void p_moveAllShapes(PaintShape* list, float dx, float dy) {
  for (PaintShape* s = list; s; s = s->next) {
    if (s->pointCount < 1) continue;
    // The tangents get the same shift as the points. The fourth array holds continuity entries,
    // not positions, and is left alone.
    for (void* a : {s->data_points, s->left_tangent_data_points, s->right_tangent_data_points})
      p_addPointDelta(static_cast<float*>(a), dx, dy, s->pointCount, s->data_points_size);
  }
}

// The first shape within the tolerance wins. p_addShape asks here before inserting, which keeps a
// second shape from being made at the same frame.
PaintShape* p_findShapeAtFrame(PaintShape* list, float frame) {
  for (PaintShape* s = list; s; s = s->next)
    if (sameFrame(s->frame, frame)) return s;
  return nullptr;
}

// Looks only at the two ends of the list, so it is right only while the list is ordered by frame.
// An empty list gives 0 and 0, and either pointer may be null.
void p_getShapeFrameRange(PaintShape* list, float* first, float* last) {
  const PaintShape* end = p_lastShape(list);
  if (first) *first = list ? list->frame : 0;
  if (last) *last = end ? end->frame : 0;
}

PaintShape* p_lastShape(PaintShape* list) {
  if (!list) return nullptr;
  while (list->next) list = list->next;
  return list;
}

// Numbers out of range go to the nearest end: in a list of three, 0 gives the first shape and 7
// the third.
PaintShape* p_getShapeAt(int32_t number, PaintShape* list) {
  if (!list) return nullptr;
  PaintShape* s = list;
  for (int32_t i = 1; i < number && s->next; ++i) s = s->next;
  return s;
}

// Finds the shape by address, not by frame, and gives 0 for one that is not in the list, a number
// no listed shape has.
int32_t p_getShapeNumber(PaintShape* list, PaintShape* shape) {
  int32_t n = 1;
  for (PaintShape* s = list; s; s = s->next, ++n)
    if (s == shape) return n;
  return 0;
}

// Shifts key values, not key times, to follow an insertion or removal in the list. With from 3 and
// delta 1, keys of value 1, 2, 3 and 4 become 1, 2, 4 and 5; the tolerance makes sure a stored 3
// that is slightly low still counts as 3.
void p_renumberShapeKeys(ChannelStruct* channel, float from, float delta) {
  if (!channel) return;
  for (int32_t i = 0; ChKeyStruct* key = ChGetKeyFromIndex(channel, i); ++i)
    if (ChKeyGetValue(key) > from - PaintShapeTolerance) ChKeySetValue(key, ChKeyGetValue(key) + delta);
  channel->dirty = 1;  // new values need new slopes
}

void p_loadShape(PaintStroke* s, PaintShape* shape) {
  if (!s || !shape || shape->pointCount < 1 || !shape->data_points) return;
  // The stroke's arrays must keep the layout its point size and type declare: a shape of
  // another layout is not loaded and the stroke keeps its points.
  if (!keyableLayout(s) || shape->data_points_type != 0 ||
      shape->data_points_size != s->data_points_size)
    return;
  void* from[4] = {shape->data_points, shape->left_tangent_data_points,
                   shape->right_tangent_data_points, shape->auto_continuity_tangent_data_points};
  // With equal counts the values go into the stroke's present arrays, whose addresses and capacity
  // stay as they are. An array that either side lacks is passed over.
  if (shape->pointCount == s->pointCount) {
    const size_t bytes = size_t(shape->pointCount) * pointBytes(shape->data_points_size, 0);
    for (int i = 0; i < 4; ++i) {
      void** to = p_strokeArray(s, i);
      if (from[i] && *to) std::memcpy(*to, from[i], bytes);
    }
    return;
  }
  void* made[4] = {};
  // Another count needs new arrays. When they cannot be made the stroke is left with count 0 and
  // four null arrays, so that count and arrays still agree.
  if (!copyFour(from, shape->pointCount, shape->data_points_size, 0, made)) {
    void* none[4] = {};
    replaceStrokePoints(s, none, 0);
    return;
  }
  replaceStrokePoints(s, made, shape->pointCount);
}

// --- keys ---

void p_addShape(PaintStroke* s, float frame) {
  if (!s || !s->chRoot || !keyableLayout(s)) return;
  ChannelStruct* n = s->chShapeN;
  // A frame that already has a shape only gets new points. Its number does not change, so the keys
  // and shapeCount stay as they are.
  if (PaintShape* at = p_findShapeAtFrame(s->shapes, frame)) {
    takeStrokePoints(at, s);
    return;
  }
  PaintShape* shape = p_allocateShape(s->pointCount, s->data_points_size, 0, frame, nullptr);
  if (!shape) return;
  {
    void* from[4] = {s->data_points, s->left_tangent_data_points, s->right_tangent_data_points,
                     s->auto_continuity_tangent_data_points};
    const size_t bytes = size_t(s->pointCount) * pointBytes(s->data_points_size, 0);
    for (int i = 0; i < 4; ++i)
      if (from[i]) std::memcpy(*p_shapeArray(shape, i), from[i], bytes);
  }
  if (!s->shapes) {
    s->shapes = shape;
    s->shapeCount = 1;
    // Keys left in the channel would number shapes that do not exist, so the first shape starts
    // with an empty channel. shapeCount is set in this branch because it returns before the
    // increment at the end.
    ChClear(n);
    ChSetValue(n, 1);
    if (paintGeometryAutoKey == 1) ChKey(n, frame, 1);
    return;
  }
  float first, last;
  p_getShapeFrameRange(s->shapes, &first, &last);
  if (frame < first) {
    shape->next = s->shapes;
    s->shapes->previous = shape;
    s->shapes = shape;
    // Every shape already in the list moves up by one, so the old keys are raised before the key
    // for the new shape is made below; in the other order the new key would be raised as well.
    p_renumberShapeKeys(n, 1, 1);
    ChSetValue(n, 1);
  } else if (frame > last) {
    PaintShape* end = p_lastShape(s->shapes);
    end->next = shape;
    shape->previous = end;
    ChSetValue(n, float(s->shapeCount + 1));
  } else {
    // Walks to the last shape before the frame. With shapes at 1, 10 and 20 and frame 15 it stops
    // at 10 with i = 2: the new shape becomes number 3, and keys of value 3 are raised to 4 for
    // the shape at 20.
    PaintShape* at = s->shapes;
    int32_t i = 1;
    while (at->next && at->next->frame < frame) {
      at = at->next;
      ++i;
    }
    shape->next = at->next;
    shape->previous = at;
    if (at->next) at->next->previous = shape;
    at->next = shape;
    p_renumberShapeKeys(n, float(i + 1), 1);
    ChSetValue(n, float(i + 1));
  }
  if (paintGeometryAutoKey == 1) ChKey(n, frame, 1);
  s->shapeCount++;
}

void p_deleteShape(PaintStroke* s, float frame) {
  if (!s || !s->shapes) return;
  PaintShape* shape = p_findShapeAtFrame(s->shapes, frame);
  if (!shape) return;
  // The number has to be taken while the shape is still linked; afterwards it could not be
  // counted.
  const int32_t i = p_getShapeNumber(s->shapes, shape);
  if (shape->previous) shape->previous->next = shape->next;
  else s->shapes = shape->next;
  if (shape->next) shape->next->previous = shape->previous;
  if (!s->shapes) {
    ChClear(s->chShapeN);
  } else {
    // The key at the shape's own frame goes first, then the higher numbers close the gap: deleting
    // shape 2 of 4 turns keys of 3 and 4 into 2 and 3.
    ChRemoveKey(s->chShapeN, shape->frame);
    p_renumberShapeKeys(s->chShapeN, float(i + 1), -1);
  }
  s->shapeCount--;
  p_disposeShape(&shape);
}

// Loads the first shape after the frame and returns its frame. The search starts with the first
// shape as its answer, so it wraps round at the end: with shapes at 1, 10 and 20, frame 10 gives
// 20 and frame 20 gives 1. The tolerance stops a shape at the current frame from being found
// again.
float p_nextShape(PaintStroke* s, float frame) {
  if (!s || !s->shapes) return frame;
  PaintShape* to = s->shapes;
  for (PaintShape* sh = s->shapes; sh; sh = sh->next)
    if (sh->frame > frame + PaintShapeTolerance) {
      to = sh;
      break;
    }
  p_loadShape(s, to);
  return to->frame;
}

// The mirror of p_nextShape, walking back through the previous links: with shapes at 1, 10 and 20,
// frame 10 gives 1 and frame 1 wraps to 20.
float p_previousShape(PaintStroke* s, float frame) {
  if (!s || !s->shapes) return frame;
  PaintShape* to = p_lastShape(s->shapes);
  for (PaintShape* sh = p_lastShape(s->shapes); sh; sh = sh->previous)
    if (sh->frame < frame - PaintShapeTolerance) {
      to = sh;
      break;
    }
  p_loadShape(s, to);
  return to->frame;
}

// --- evaluation ---

void p_evalShape(PaintStroke* list, float frame) {
  for (PaintStroke* s = list; s; s = s->next) {
    if (!s->shapes || s->shapeCount < 1) continue;
    float v = ChGetInterpolatedValue(s->chShapeN, frame);
    // The clamp keeps the number within the list. A value of 2.25 then splits into shape 2 and t =
    // 0.25 on the way to shape 3.
    v = std::clamp(v, 1.0f, float(s->shapeCount));
    const int32_t i = int32_t(v);
    PaintShape* shape = p_getShapeAt(i, s->shapes);
    const float t = v - float(i);
    // On a whole number these two modes copy the shape as it is. That also serves points of more
    // than two values, which the blend refuses.
    if (t < PaintShapeTolerance && (s->shape_interp == 0 || s->shape_interp == 1)) {
      p_loadShape(s, shape);
    } else {
      // At the ends of the list a missing neighbour is filled by a shape that exists, because
      // p_interpolateShapes makes nothing when one is null.
      PaintShape* p0 = shape->previous ? shape->previous : shape;
      PaintShape* p2 = shape->next ? shape->next : shape;
      PaintShape* p3 = p2->next ? p2->next : shape;
      float* made[4] = {};
      const int32_t count = p_interpolateShapes(s->shape_interp, p0, shape, p2, p3, t, &made[0],
                                                &made[1], &made[2], &made[3]);
      // The blend is of x, y float points: a stroke of another layout keeps its points.
      if (count >= 1 && (s->data_points_type != 0 || s->data_points_size != 2)) {
        for (float*& m : made) p_free(&m);
      } else if (count >= 1) {
        // The stroke takes these arrays over, so only the refused branch above frees them. A count
        // of 0 comes with null outputs and the stroke keeps its points.
        void* arrays[4] = {made[0], made[1], made[2], made[3]};
        replaceStrokePoints(s, arrays, count);
      }
    }
    p_findOneStrokeBBox(s);
  }
}

float* p_getPaddedPoints(PaintShape* shape, const void* points, int32_t wanted) {
  if (!shape || wanted < 1) return nullptr;
  const int32_t c = shape->pointCount;
  if (c >= wanted) {
    std::printf("Fatal Error: p_getPaddedPoints %d want %d\n", int(c), int(wanted));
    return nullptr;
  }
  const int32_t size = shape->data_points_size;
  float* padded = static_cast<float*>(p_newStrokeData(wanted, uint8_t(size), 0));
  if (!padded || c < 1 || !points) return padded;
  const float* from = static_cast<const float*>(points);
  // Shares the wanted places out evenly, the first r points getting one copy more. Three points
  // padded to 8 give q = 2 and r = 2, so they are repeated 3, 3 and 2 times, in order.
  const int32_t q = wanted / c, r = wanted % c;
  float* to = padded;
  for (int32_t i = 0; i < c; ++i)
    for (int32_t k = 0; k < q + (i < r ? 1 : 0); ++k, to += size)
      std::memcpy(to, from + size_t(i) * size, size_t(size) * sizeof(float));
  return padded;
}

namespace {

// The array `which` of the shape padded to n points: the shape's own when it has n points
// already, else a padded copy left in *owned for the caller to free.
const float* paddedArray(PaintShape* shape, int which, int32_t n, float** owned) {
  *owned = nullptr;
  const void* a = *p_shapeArray(shape, which);
  if (shape->pointCount >= n) return static_cast<const float*>(a);
  *owned = p_getPaddedPoints(shape, a, n);
  return *owned;
}

void interpolateShapeArray(int32_t k, PaintShape* const shapes[4], int which, int32_t n,
                           float t, float* result) {
  if (k != 0 && k != 1 && k != 2) return;
  float* owned[4] = {};
  const float* a[4] = {};
  // The linear blend uses only shapes 1 and 2, so only these are padded; the cubic one needs all
  // four. A shape's own array is never put into `owned`, so the loop at the end frees padded
  // copies alone.
  const int first = k == 0 ? 1 : 0, end = k == 0 ? 3 : 4;
  for (int i = first; i < end; ++i) a[i] = paddedArray(shapes[i], which, n, &owned[i]);
  // The blend runs over x and y of every point.
  if (k == 0) p_blendPointsLinear(a[1], a[2], result, 2 * n, t);
  else p_blendPointsCatmullRom(a[0], a[1], a[2], a[3], result, 2 * n, t);
  for (float*& o : owned) p_free(&o);
}

}  // namespace

int32_t p_interpolateShapes(int32_t k, PaintShape* p0, PaintShape* p1, PaintShape* p2,
                            PaintShape* p3, float t, float** points, float** left, float** right,
                            float** autoContinuity) {
  float** out[4] = {points, left, right, autoContinuity};
  for (float** o : out)
    if (o) *o = nullptr;
  if (!p0 || !p1 || !p2 || !p3) return 0;
  // The result is as long as the longest shape that takes part. With counts 12, 5, 8 and 6 the
  // linear blend gives 8 points, the cubic one 12.
  int32_t n = std::max(p1->pointCount, p2->pointCount);
  if (k == 1 || k == 2) n = std::max({n, p0->pointCount, p3->pointCount});
  if (n < 1) return 0;
  // Shapes are stored with x, y points; any other size is not blended.
  for (PaintShape* s : {p0, p1, p2, p3})
    if (s->pointCount > 0 && s->data_points_size != 2) return 0;
  float* made[4] = {};
  for (int i = 0; i < 4; ++i) {
    made[i] = static_cast<float*>(p_newStrokeData(n, 2, 0));
    if (!made[i]) {
      for (float*& m : made) p_free(&m);
      return 0;
    }
  }
  PaintShape* const shapes[4] = {p0, p1, p2, p3};
  for (int which = 0; which < 3; ++which) interpolateShapeArray(k, shapes, which, n, t, made[which]);
  float* owned = nullptr;
  // Continuity entries are flags and are not blended. They come from p1, padded in the same way as
  // its points so that each entry stays with its point.
  const float* entries = paddedArray(p1, 3, n, &owned);
  if (entries) std::memcpy(made[3], entries, size_t(n) * 2 * sizeof(float));
  p_free(&owned);
  for (int i = 0; i < 4; ++i) {
    // An array the caller gave no pointer for has no other owner and is freed here.
    if (out[i]) *out[i] = made[i];
    else p_free(&made[i]);
  }
  return n;
}

// Clamping t keeps the result between a and b: 10 and 20 at 0.25 give 12.5. With a null array
// nothing is written and the result keeps what it held.
void p_blendPointsLinear(const float* a, const float* b, float* result, int32_t count, float t) {
  if (!a || !b || !result || count < 1) return;
  t = std::clamp(t, 0.0f, 1.0f);
  for (int32_t i = 0; i < count; ++i) result[i] = a[i] + (b[i] - a[i]) * t;
}

void p_blendPointsCatmullRom(const float* a0, const float* a1, const float* a2, const float* a3,
                             float* result, int32_t count, float t) {
  if (!a0 || !a1 || !a2 || !a3 || !result || count < 1) return;
  t = std::clamp(t, 0.0f, 1.0f);
  const float t2 = t * t, t3 = t2 * t;
  // The four weights add up to 1, so moving all shapes moves the blend equally. At t = 0 they are
  // 0, 1, 0, 0, which gives a1 exactly; at t = 0.5 they are -0.0625, 0.5625, 0.5625 and -0.0625,
  // so the result can lie outside the range of a1 and a2.
  const float w0 = t2 - t3 / 2 - t / 2;
  const float w1 = 1.5f * t3 - 2.5f * t2 + 1;
  const float w2 = -1.5f * t3 + 2 * t2 + t / 2;
  const float w3 = t3 / 2 - t2 / 2;
  for (int32_t i = 0; i < count; ++i)
    result[i] = w0 * a0[i] + w1 * a1[i] + w2 * a2[i] + w3 * a3[i];
}

// --- points in all shapes ---

void p_addShapePointToAllShapes(PaintStroke* s, int32_t x, int32_t fromBefore) {
  if (!s || !s->shapes) return;
  for (PaintShape* shape = s->shapes; shape; shape = shape->next) {
    if (shape->data_points_type != 0 || !shape->data_points) continue;
    const int32_t old = shape->pointCount;
    // The index x may equal the old count, which appends. Shapes can differ in length, so one that
    // is too short for x is skipped while the others still get the point.
    if (x < 0 || x > old) continue;
    const int32_t c = old + 1;
    const int32_t size = shape->data_points_size;
    if (size < 2) continue;
    // Resize all four first, so that a failure leaves the shape as it was.
    void* made[4] = {};
    bool ok = true;
    for (int i = 0; ok && i < 4; ++i) {
      if (!*p_shapeArray(shape, i)) continue;
      made[i] = p_newStrokeData(c, uint8_t(size), 0);
      ok = made[i] != nullptr;
    }
    if (!ok) {
      for (void*& m : made) p_free(&m);
      continue;
    }
    for (int i = 0; i < 4; ++i) {
      void** a = p_shapeArray(shape, i);
      if (!*a) continue;
      float* to = static_cast<float*>(made[i]);
      const float* from = static_cast<float*>(*a);
      // Entries before x stay, entries from x move one place back.
      std::memcpy(to, from, size_t(x) * size * sizeof(float));
      std::memcpy(to + size_t(x + 1) * size, from + size_t(x) * size,
                  size_t(old - x) * size * sizeof(float));
      float* at = to + size_t(x) * size;
      auto P = [&](int32_t j) { return to + size_t(j) * size; };
      int32_t src1 = -1, src2 = -1;
      if (i == 0) {
        // The new point goes halfway between its neighbours, counted after the move. The first and
        // last places take a neighbour from across the ends: inserting at 0 into three points (c =
        // 4) averages entries 1 and 3.
        if (x > 0 && x < c - 1) src1 = x - 1, src2 = x + 1;
        else if (x == 0 && c > 2) src1 = 1, src2 = c - 1;
        else if (x == c - 1 && c > 2) src1 = 0, src2 = c - 2;
        if (src1 >= 0) {
          at[0] = (P(src1)[0] + P(src2)[0]) / 2;
          at[1] = (P(src1)[1] + P(src2)[1]) / 2;
        } else {
          // With two points after the insertion the only neighbour is copied. For a single point n
          // is -1 and nothing is copied.
          const int32_t n = x < c - 1 ? x + 1 : x - 1;
          if (n >= 0) std::memcpy(at, P(n), 2 * sizeof(float));
        }
      } else {
        // Tangents and continuity entries are copied from one neighbour instead of averaged.
        // fromBefore picks the entry before x, except at x = 0, where only the one after exists;
        // at the end the one before is used either way.
        int32_t n;
        if (x == 0) n = 1;
        else if (fromBefore == 1) n = x - 1;
        else n = x + 1 < c ? x + 1 : x - 1;
        if (n >= 0 && n < c) std::memcpy(at, P(n), 2 * sizeof(float));
      }
      p_free(a);
      *a = made[i];
    }
    shape->pointCount = c;
  }
}

void p_deleteShapePointFromAllShapes(PaintStroke* s, int32_t x) {
  if (!s) return;
  for (PaintShape* shape = s->shapes; shape; shape = shape->next) {
    if (shape->pointCount < 1 || shape->data_points_type != 0 || x < 0 || x >= shape->pointCount)
      continue;
    // The count is lowered first, so pointCount - x is the number of points behind the removed
    // one. Deleting point 2 of 5 leaves a count of 4 and moves two points down. The arrays keep
    // their size.
    shape->pointCount--;
    const size_t bytes = pointBytes(shape->data_points_size, 0);
    for (int i = 0; i < 4; ++i) {
      uint8_t* a = static_cast<uint8_t*>(*p_shapeArray(shape, i));
      if (a) std::memmove(a + x * bytes, a + (x + 1) * bytes, (shape->pointCount - x) * bytes);
    }
  }
}

// --- tangents ---

void p_findShapeTangent(PaintStroke* s) {
  if (!s) return;
  // Works on every point of every shape. Strokes that are not curves with handles get zeros, so
  // tangents from an earlier setting do not stay behind.
  for (PaintShape* shape = s->shapes; shape; shape = shape->next)
    for (int32_t i = 0; i < shape->pointCount; ++i)
      if (curveWithHandles(s)) shapeTangent(s, shape, i);
      else zeroTangent(shape, i);
}

void p_findShapeOnePointTangent(PaintStroke* s, int32_t index) {
  if (!s) return;
  for (PaintShape* shape = s->shapes; shape; shape = shape->next) {
    // Each shape is checked on its own, since the index may exist in one shape and not in a
    // shorter one.
    if (index < 0 || index >= shape->pointCount) continue;
    if (curveWithHandles(s)) shapeTangent(s, shape, index);
    else zeroTangent(shape, index);
  }
}

void p_initShapeAutoContinuity(PaintStroke* s, int32_t) {
  if (!s) return;
  const int32_t size = s->data_points_size;
  // Each entry gets 1.0 in its first two values. With fewer than two values a point the second
  // write would land in the next entry, so such strokes are left out.
  if (size < 2) return;
  for (PaintShape* shape = s->shapes; shape; shape = shape->next) {
    float* e = static_cast<float*>(shape->auto_continuity_tangent_data_points);
    if (!e) continue;
    for (int32_t i = 0; i < shape->pointCount; ++i) e[i * size] = e[i * size + 1] = 1.0f;
  }
}
