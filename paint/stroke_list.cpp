#include "paint/stroke_list.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "paint/alloc.h"
#include "paint/canvas.h"
#include "paint/controls.h"
#include "paint/modes.h"
#include "paint/stroke_channels.h"
#include "paint/stroke_continuity.h"
#include "paint/stroke_params.h"
#include "paint/stroke_shapes.h"
#include "paint/stroke_undo.h"
#include "paint/zoom.h"
#include "text/gfont/textindirect.h"
#include "zevezazave/frameGeometry.h"

PaintStroke* paintGeometryStrokes = nullptr;
PaintStroke* paintCutPasteStrokes = nullptr;
PaintStroke* paintStrokes = nullptr;
PaintStroke* currentPaintStroke = nullptr;
int32_t paintGeometryMenu = 0;

namespace {

// Recorded strokes grow their points by this many at a time.
constexpr int32_t ShortPointBlock = 64;

uint32_t lastSerial = 0;

size_t valueBytes(uint8_t pointType) { return pointType == 1 ? 2 : 4; }

void freeArrays(PaintStroke* s) {
  for (int i = 0; i < 4; ++i) p_free(p_strokeArray(s, i));
}

// "stroke" and the active counter, which then advances.
char* generatedName() {
  char name[32];
  std::snprintf(name, sizeof name, "%s%d", "stroke", int(p_getStrokeNameCount()));
  char* copy = p_strdup(name);
  if (copy) p_incrementStrokeNameCount();
  return copy;
}

// Moves `count` points of `size` values of `bytes` each within an array.
void movePoints(void* array, int32_t to, int32_t from, int32_t count, size_t pointBytes) {
  if (!array || count < 1) return;
  uint8_t* base = static_cast<uint8_t*>(array);
  std::memmove(base + size_t(to) * pointBytes, base + size_t(from) * pointBytes,
               size_t(count) * pointBytes);
}

}  // namespace

// --- records ---

PaintStroke* p_allocateStroke(uint8_t pointSize, uint8_t pointType) {
  void* block = p_calloc(1, sizeof(PaintStroke));
  if (!block) return nullptr;
  PaintStroke* s = new (block) PaintStroke{};
  s->data_points_size = pointSize;
  s->data_points_type = pointType;
  s->framebuffer_size[0] = FrameWidth;
  s->framebuffer_size[1] = FrameHeight;
  p_getImageCenter(&s->framebuffer_center[0], &s->framebuffer_center[1]);
  s->serial = ++lastSerial;
  return s;
}

PaintStroke* p_createStroke(int32_t type, int32_t drawType, int32_t count, uint32_t colour1,
                            uint32_t colour2, uint32_t colour3, const char* name,
                            const char* pasteName, const char* correctName,
                            const char* pastePrefixName, uint8_t pointSize, uint8_t pointType) {
  PaintStroke* s = p_allocateStroke(pointSize, pointType);
  if (!s) return nullptr;
  bool ok = (s->name = name ? p_strdup(name) : generatedName()) != nullptr;
  if (ok && pasteName) ok = (s->paste_name = p_strdup(pasteName)) != nullptr;
  if (ok && correctName) ok = (s->colour_correct_name = p_strdup(correctName)) != nullptr;
  if (ok && pastePrefixName) ok = (s->paste_prefix_name = p_strdup(pastePrefixName)) != nullptr;
  if (ok && count >= 1) {
    for (int i = 0; ok && i < 4; ++i)
      ok = (*p_strokeArray(s, i) = p_newStrokeData(count, pointSize, pointType)) != nullptr;
    s->pointCapacity = count;
  }
  if (ok) {
    s->type = uint8_t(type);
    p_allocateStrokeChannels(s);
    ok = s->chRoot != nullptr;
  }
  if (!ok) {
    p_disposeStroke(&s);
    return nullptr;
  }
  p_setStrokeChannelDefaults(s);
  p_setStrokeChannelClipping(s);

  PaintStrokeArgs args;
  std::memset(&args, 0, sizeof args);
  p_loadStrokeArgs(&args);
  args.code = 0;
  args.type = type;
  args.drawType = drawType;
  args.gradientType = 0;
  args.colour1 = colour1;
  args.colour2 = colour2;
  args.colour3 = colour3;
  args.gradientStartAlpha = args.gradientEndAlpha = 100;
  args.gradientStartX = args.gradientStartY = args.gradientEndX = args.gradientEndY = 0;
  args.rotateX = args.rotateY = args.rotateZ = 0;
  args.scaleX = args.scaleY = args.scaleZ = 1;
  args.translateX = args.translateY = args.translateZ = 0;
  args.centreX = args.centreY = 0;
  args.startFrame = 1;
  args.endFrame = 10000;
  p_setStrokeArgs(s, &args);
  if (!s->colour_correct_name) {  // its copy of the paste correction name could not be made
    p_disposeStroke(&s);
    return nullptr;
  }

  s->pointCount = count >= 1 ? count : 0;
  return s;
}

PaintStroke* p_addStroke(PaintStroke** list, int32_t type, int32_t drawType, int32_t count,
                         uint32_t colour1, uint32_t colour2, uint32_t colour3,
                         const char* pasteName, const char* correctName) {
  // Applying the settings takes the brush size as screen units.
  const int32_t size = BrushSizeNumeric.Value;
  BrushSizeNumeric.Value =
      int32_t(p_worldToScreenBrushSize(PaintZoomNumeric.Value, float(size)));
  PaintStroke* s = p_createStroke(type, drawType, count, colour1, colour2, colour3, nullptr,
                                  pasteName, correctName, nullptr, 2, 0);
  BrushSizeNumeric.Value = size;
  if (!s) return nullptr;
  p_initStrokeAutoContinuity(s, s->pointCount);
  p_appendStroke(list, s);
  return s;
}

PaintStroke* p_duplicateStroke(PaintStroke** list, PaintStroke* from, const char* name,
                               int32_t withShapes) {
  if (!from) return nullptr;
  const uint32_t c1 = p_getColour1(from), c2 = p_getColour2(from), c3 = p_getColour3(from);
  PaintStroke* s =
      p_createStroke(from->type, from->draw_type1, from->pointCount, c1, c2, c3, name,
                     from->paste_name, nullptr, from->paste_prefix_name, from->data_points_size,
                     from->data_points_type);
  if (!s) return nullptr;
  char* ownName = s->name;
  char* ownPaste = s->paste_name;
  char* ownPrefix = s->paste_prefix_name;
  char* ownCorrect = from->colour_correct_name ? p_strdup(from->colour_correct_name) : nullptr;
  if (from->colour_correct_name && !ownCorrect) {
    p_disposeStroke(&s);
    return nullptr;
  }
  void* own[4];
  for (int i = 0; i < 4; ++i) own[i] = *p_strokeArray(s, i);
  const int32_t capacity = s->pointCapacity;
  const uint32_t serial = s->serial;
  // The copy takes the source's channels as its own below, in place of those it was made with.
  p_free(&s->colour_correct_name);
  p_disposeStrokeChannels(s);

  *s = *from;
  s->name = ownName;
  s->paste_name = ownPaste;
  s->paste_prefix_name = ownPrefix;
  s->colour_correct_name = ownCorrect;
  for (int i = 0; i < 4; ++i) *p_strokeArray(s, i) = own[i];
  s->pointCapacity = capacity;
  s->serial = serial;
  s->next = s->previous = nullptr;
  s->textOutline = nullptr;
  s->shapes = nullptr;
  s->shapeCount = 0;
  p_clearStrokeSaveFields(s);
  p_copyStrokeChannels(from, s);
  if (!s->chRoot) {
    p_disposeStroke(&s);
    return nullptr;
  }
  for (int i = 0; i < 4; ++i)
    if (*p_strokeArray(from, i) && *p_strokeArray(s, i))
      p_copyDataPoints(*p_strokeArray(from, i), p_strokeArray(s, i), from->pointCount,
                       from->data_points_size, from->data_points_type, 0);
  if (withShapes == 1) {
    s->shapes = p_copyAllShapes(from->shapes);
    s->shapeCount = p_countShapes(s->shapes);
  }
  p_appendStroke(list, s);
  return s;
}

PaintStroke* p_copyOneStroke(PaintStroke** list, PaintStroke* stroke) {
  if (!list || !*list || !stroke || !p_strokeInList(*list, stroke)) return nullptr;
  return p_duplicateStroke(list, stroke, nullptr, 1);
}

PaintStroke* p_copyAllStrokes(PaintStroke* list) {
  PaintStroke* copies = nullptr;
  for (PaintStroke* s = list; s; s = s->next)
    if (!p_duplicateStroke(&copies, s, nullptr, 1)) break;
  return copies;
}

void p_disposeStroke(PaintStroke** stroke) {
  if (!stroke || !*stroke) return;
  PaintStroke* s = *stroke;
  freeArrays(s);
  p_free(&s->name);
  p_free(&s->paste_prefix_name);
  p_free(&s->paste_name);
  p_free(&s->colour_correct_name);
  p_disposeStrokeChannels(s);
  p_disposeAllShapes(&s->shapes);
  PaintStrokeSaved& v = s->saved;
  p_free(&v.data_points);
  p_free(&v.left_tangent_data_points);
  p_free(&v.right_tangent_data_points);
  p_free(&v.auto_continuity_tangent_data_points);
  p_disposeAllShapes(&v.shapes);
  p_free(&v.colour_correct_name);
  if (s->textOutline) TextIndirectFreeSegments(s->textOutline);
  s->textOutline = nullptr;
  p_free(stroke);
}

void p_disposeAllStrokes(PaintStroke** list, int32_t mode) {
  if (!list) return;
  if (mode == 1) {
    p_setUndoStrokes(*list);
  } else {
    PaintStroke* s = *list;
    while (s) {
      PaintStroke* next = s->next;
      p_disposeStroke(&s);
      s = next;
    }
  }
  *list = nullptr;
}

// --- points ---

void** p_strokeArray(PaintStroke* s, int which) {
  switch (which) {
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

void* p_newStrokeData(int32_t count, uint8_t pointSize, uint8_t pointType) {
  if (count < 1 || pointSize < 1) return nullptr;
  return p_calloc(size_t(count) * pointSize, valueBytes(pointType));
}

void* p_copyPointArray(const void* points, int32_t count, uint8_t pointSize, uint8_t pointType) {
  if (!points) return nullptr;
  void* copy = p_newStrokeData(count, pointSize, pointType);
  if (copy) std::memcpy(copy, points, size_t(count) * pointSize * valueBytes(pointType));
  return copy;
}

int32_t p_reallocStrokeData(PaintStroke* s, int32_t count) {
  if (!s || count < 1 || s->data_points_type != 0) return 0;
  // All four are made before any is replaced, so that a failure changes nothing.
  void* made[4] = {};
  for (int i = 0; i < 4; ++i) {
    made[i] = p_newStrokeData(count, s->data_points_size, 0);
    if (!made[i]) {
      for (void*& m : made) p_free(&m);
      return 0;
    }
  }
  const int32_t kept = std::min(count, s->pointCount);
  for (int i = 0; i < 4; ++i) {
    void** a = p_strokeArray(s, i);
    if (*a && kept > 0) std::memcpy(made[i], *a, size_t(kept) * s->data_points_size * 4);
    p_free(a);
    *a = made[i];
  }
  s->pointCapacity = count;
  return 1;
}

void p_addStrokeShortPoint(PaintStroke* s, int16_t a, int16_t b, int16_t c, int16_t d) {
  if (!s || s->data_points_type != 1 || s->data_points_size < 4) return;
  const size_t pointBytes = size_t(s->data_points_size) * 2;
  const int32_t room = s->data_points ? std::max(s->pointCapacity, s->pointCount) : 0;
  if (s->pointCount >= room) {
    // Grows every array the stroke has (the recorder's strokes have no tangents) to the next
    // whole block, all or none.
    const int32_t grown = (s->pointCount / ShortPointBlock + 1) * ShortPointBlock;
    void* made[4] = {};
    for (int i = 0; i < 4; ++i) {
      if (i > 0 && !*p_strokeArray(s, i)) continue;
      made[i] = p_newStrokeData(grown, s->data_points_size, 1);
      if (!made[i]) {
        for (void*& m : made) p_free(&m);
        return;
      }
    }
    for (int i = 0; i < 4; ++i) {
      if (!made[i]) continue;
      void** array = p_strokeArray(s, i);
      if (*array && s->pointCount > 0) std::memcpy(made[i], *array, s->pointCount * pointBytes);
      p_free(array);
      *array = made[i];
    }
    s->pointCapacity = grown;
  }
  int16_t* point = static_cast<int16_t*>(s->data_points) + size_t(s->pointCount) * s->data_points_size;
  point[0] = a;
  point[1] = b;
  point[2] = c;
  point[3] = d;
  s->pointCount++;
}

void p_getStrokeShortPoint(PaintStroke* s, int32_t number, int16_t* a, int16_t* b, int16_t* c,
                           int16_t* d) {
  if (!s || !s->data_points || s->data_points_type != 1 || s->data_points_size < 4) return;
  if (number < 1 || number > s->pointCount) return;
  const int16_t* p = static_cast<int16_t*>(s->data_points) + size_t(number - 1) * s->data_points_size;
  if (a) *a = p[0];
  if (b) *b = p[1];
  if (c) *c = p[2];
  if (d) *d = p[3];
}

int32_t p_countStrokePoints(PaintStroke* list) {
  int32_t total = 0;
  for (PaintStroke* s = list; s; s = s->next) total += s->pointCount;
  return total;
}

namespace {

// x and y of point i as floats, whatever the point type.
void pointXY(PaintStroke* s, int32_t i, float* x, float* y) {
  const size_t at = size_t(i) * s->data_points_size;
  if (s->data_points_type == 1) {
    const int16_t* p = static_cast<int16_t*>(s->data_points);
    *x = p[at];
    *y = p[at + 1];
  } else {
    const float* p = static_cast<float*>(s->data_points);
    *x = p[at];
    *y = p[at + 1];
  }
}

}  // namespace

float p_getStrokePathLength(PaintStroke* list, int32_t stop, float limit, int32_t* samples) {
  if (!list) return 0;
  int32_t count = 0;
  float length = 0;
  for (PaintStroke* s = list; s; s = s->next) {
    if (!s->data_points || s->pointCount < 1 || s->data_points_size < 2) continue;
    float px, py;
    pointXY(s, 0, &px, &py);
    ++count;
    for (int32_t i = 1; i < s->pointCount; ++i) {
      float x, y;
      pointXY(s, i, &x, &y);
      ++count;
      length += std::sqrt((x - px) * (x - px) + (y - py) * (y - py));
      px = x;
      py = y;
      if (stop == 1 && length + 0.0001f >= limit) {
        if (samples) *samples = count;
        return length;
      }
    }
  }
  if (samples) *samples = count;
  return length;
}

int32_t p_getUserMaxSamples(PaintStroke* list, int32_t byLength, float fraction) {
  if (byLength == 1) {
    int32_t samples = 0;
    const float total = p_getStrokePathLength(list, 0, 0, &samples);
    samples = 0;
    p_getStrokePathLength(list, 1, fraction * total, &samples);
    return samples;
  }
  return int32_t(float(p_countStrokePoints(list)) * fraction);
}

// --- counting and lookup ---

int32_t p_countStrokes(PaintStroke* list, int32_t withHidden) {
  int32_t n = 0;
  for (PaintStroke* s = list; s; s = s->next)
    if (withHidden == 1 || !s->hide) ++n;
  return n;
}

int32_t p_getStrokeNumber(PaintStroke* list, PaintStroke* stroke, int32_t withHidden) {
  if (!list || !stroke) return 0;
  int32_t n = 0;
  for (PaintStroke* s = list; s; s = s->next) {
    if (s == stroke) return n + 1;
    if (withHidden == 1 || !s->hide) ++n;
  }
  return 0;
}

int32_t p_strokeInList(PaintStroke* list, PaintStroke* stroke) {
  if (!list || !stroke) return 0;
  for (PaintStroke* s = list; s; s = s->next)
    if (s == stroke) return 1;
  return 0;
}

int32_t p_strokePasteNameInList(PaintStroke* list, const char* pasteName) {
  if (!pasteName) return 0;
  for (PaintStroke* from : {p_getUndoStrokes(), list})
    for (PaintStroke* s = from; s; s = s->next)
      if (s->paste_name && std::strcmp(s->paste_name, pasteName) == 0) return 1;
  return 0;
}

void p_setStrokeNames(PaintStroke* list) {
  p_resetStrokeNameCount();
  for (PaintStroke* s = list; s; s = s->next) {
    char* name = generatedName();
    if (!name) continue;  // keeps its old name
    p_free(&s->name);
    s->name = name;
    ChSetName(s->chRoot, name);
  }
}

// --- order and removal ---

void p_deleteStroke(PaintStroke** list, PaintStroke* stroke) {
  if (!list || !p_strokeInList(*list, stroke)) return;
  p_unlinkStroke(list, stroke);
  p_setUndoStrokes(stroke);
}

void p_deleteSelectedStroke(PaintStroke** list) {
  if (!list) return;
  PaintStroke* removed = nullptr;
  PaintStroke* s = *list;
  while (s) {
    PaintStroke* next = s->next;
    if (s->selected == 1) {
      s->selected = 0;
      p_unlinkStroke(list, s);
      p_appendStroke(&removed, s);
    }
    s = next;
  }
  if (removed) p_setUndoStrokes(removed);
}

void p_popStroke(PaintStroke** list, PaintStroke* s) {
  if (!list || !p_strokeInList(*list, s)) return;
  PaintStroke* next = s->next;
  if (next) {
    PaintStroke* before = s->previous;
    PaintStroke* after = next->next;
    if (before) before->next = next;
    else *list = next;
    next->previous = before;
    next->next = s;
    s->previous = next;
    s->next = after;
    if (after) after->previous = s;
  } else if (s->previous) {
    p_unlinkStroke(list, s);
    p_prependStroke(list, s);
  }
}

void p_pushStroke(PaintStroke** list, PaintStroke* s) {
  if (!list || !p_strokeInList(*list, s)) return;
  PaintStroke* before = s->previous;
  if (before) {
    PaintStroke* first = before->previous;
    PaintStroke* after = s->next;
    if (first) first->next = s;
    else *list = s;
    s->previous = first;
    s->next = before;
    before->previous = s;
    before->next = after;
    if (after) after->previous = before;
  } else if (s->next) {
    p_unlinkStroke(list, s);
    p_appendStroke(list, s);
  }
}

// --- list steps ---

void p_unlinkStroke(PaintStroke** list, PaintStroke* s) {
  if (!list || !*list || !s) return;
  if (*list == s) {
    *list = s->next;
    if (s->next) s->next->previous = nullptr;
  } else {
    if (s->previous) s->previous->next = s->next;
    if (s->next) s->next->previous = s->previous;
  }
  s->next = s->previous = nullptr;
}

void p_appendStroke(PaintStroke** list, PaintStroke* s) {
  if (!list || !s) return;
  if (!*list) {
    *list = s;
    return;
  }
  PaintStroke* last = p_lastStroke(*list);
  last->next = s;
  s->previous = last;
}

void p_prependStroke(PaintStroke** list, PaintStroke* s) {
  if (!list || !s) return;
  s->next = s->previous = nullptr;
  if (*list) {
    s->next = *list;
    (*list)->previous = s;
  }
  *list = s;
}

// --- selection and hiding ---

void p_updateStrokeArgs(int32_t selectedOnly, PaintStroke* list, const PaintStrokeArgs* args) {
  for (PaintStroke* s = list; s; s = s->next)
    if (!selectedOnly || s->selected == 1) p_setStrokeArgs(s, args);
}

void p_selectAllUnhiddenStrokes(PaintStroke* list) {
  for (PaintStroke* s = list; s; s = s->next)
    if (!s->hide) s->selected = 1;
}

void p_selectNoneStroke(PaintStroke* list) {
  for (PaintStroke* s = list; s; s = s->next) s->selected = 0;
}

void p_hideSelectedStrokes(PaintStroke* list) {
  for (PaintStroke* s = list; s; s = s->next)
    if (s->selected == 1) {
      s->selected = 0;
      s->hide = 1;
    }
}

void p_hideUnselectedStrokes(PaintStroke* list) {
  for (PaintStroke* s = list; s; s = s->next)
    if (s->selected == 0) s->hide = 1;
}

void p_unhideStrokes(PaintStroke* list) {
  for (PaintStroke* s = list; s; s = s->next) s->hide = 0;
}

void p_selectCurrentStroke(PaintStroke* list, PaintStroke* stroke) {
  if (!list || !stroke) return;
  p_selectNoneStroke(list);
  stroke->selected = 1;
}

void p_selectLastStroke(PaintStroke* list) {
  if (!list) return;
  p_selectNoneStroke(list);
  p_lastStroke(list)->selected = 1;
}

int32_t p_selectedStrokes(PaintStroke* list) {
  for (PaintStroke* s = list; s; s = s->next)
    if (s->selected == 1) return 1;
  return 0;
}

int32_t p_anySelectedStroke(PaintStroke* list) { return p_selectedStrokes(list); }

PaintStroke* p_getFirstSelectedStroke(PaintStroke* list, int32_t type, int32_t anyType) {
  for (PaintStroke* s = list; s; s = s->next)
    if (s->selected == 1 && (anyType == 1 || s->type == type)) return s;
  return nullptr;
}

PaintStroke* p_selectStroke(PaintStroke* list, int32_t number) {
  if (!list) return nullptr;
  int32_t visible = 0;
  for (PaintStroke* s = list; s; s = s->next) {
    if (s->hide) {
      s->selected = 0;
      continue;
    }
    if (++visible == number) {
      s->selected = 1;
      p_selectNoneStroke(s->next);
      return s;
    }
    s->selected = 0;
  }
  return nullptr;
}

// --- single points ---

void p_deleteStrokePoint(PaintStroke* s, int32_t index) {
  if (!s || !s->data_points || index < 0 || index >= s->pointCount) return;
  const size_t pointBytes = size_t(s->data_points_size) * valueBytes(s->data_points_type);
  s->pointCount--;
  if (s->pointCount < 1) return;
  for (int i = 0; i < 4; ++i)
    movePoints(*p_strokeArray(s, i), index, index + 1, s->pointCount - index, pointBytes);
}

void p_copyStrokePoint(PaintStroke* s, int32_t index) {
  if (!s || !s->data_points || index < 0 || index >= s->pointCount) return;
  const int32_t old = s->pointCount;
  if (!p_reallocStrokeData(s, old + 1)) return;
  s->pointCount = old + 1;
  const size_t pointBytes = size_t(s->data_points_size) * 4;
  for (int i = 0; i < 4; ++i) movePoints(*p_strokeArray(s, i), index + 1, index, old - index, pointBytes);
}
