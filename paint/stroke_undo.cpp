/*
 * Works on whole stroke lists, whose nodes pass between the live list and one file-local undo list
 * instead of being copied. p_undoStroke either swaps saved states, appends the held strokes or
 * takes a group out again, so a second call reverses the first. The mask and cut-out passes borrow
 * the strokes: a set call stores fields in s->saved and parks colour channels, and its unset call
 * puts them back. Both passes share those stores, so one must be unset before another is set on
 * the same strokes.
 */
#include "paint/stroke_undo.h"

#include <algorithm>
#include <cmath>

#include "paint/alloc.h"
#include "paint/stroke_args.h"
#include "paint/stroke_channels.h"
#include "paint/stroke_list.h"
#include "paint/stroke_matrix.h"
#include "paint/stroke_params.h"
#include "paint/stroke_transform.h"

int32_t geometryUndoBufferValid = 0;

namespace {

int32_t geometryNameCount = 1;
int32_t pasteNameCount = 1;

// Owned here until p_undoStroke hands them to a list; p_clearUndoBuffer disposes whatever is still
// held.
PaintStroke* undoStrokes = nullptr;
// Serial of the first stroke of the group last deleted or brought back; 0 for none.
uint32_t undoMark = 0;

int32_t* activeCounter() {
  if (paintGeometryMenu == 1) return &geometryNameCount;
  if (paintGeometryMenu == 2) return &pasteNameCount;
  return nullptr;
}

bool acts(PaintStroke* s, int32_t selectedOnly) { return !selectedOnly || s->selected == 1; }

// The stroke's own channels in the parked slots' order: colour1, colour2, colour3 "r", "g",
// "b", then the brush "color".
ChannelStruct** colourSlot(PaintStroke* s, int i) {
  // Addresses of the members, so that callers can replace the pointer in the stroke. Index 4 is
  // chColour2G; i must lie in 0 to 9.
  ChannelStruct** slots[] = {&s->chColour1R, &s->chColour1G, &s->chColour1B,
                             &s->chColour2R, &s->chColour2G, &s->chColour2B,
                             &s->chColour3R, &s->chColour3G, &s->chColour3B,
                             &s->chBrushColor};
  return slots[i];
}

// Parks the stroke's channels of slots first .. first + count - 1 and puts new free-standing
// channels named as they are in their place; 0 (nothing changed) when one cannot be made.
bool parkChannels(PaintStroke* s, int first, int count) {
  // All new channels are made before the stroke is touched, which lets a failure part-way dispose
  // them and leave the stroke as it was.
  ChannelStruct* made[PaintStrokeParkedChannels] = {};
  for (int i = 0; i < count; ++i) {
    ChannelStruct* own = *colourSlot(s, first + i);
    made[i] = ChAllocate(own ? ChGetName(own) : "");
    if (!made[i]) {
      for (ChannelStruct*& m : made) ChDispose(&m);
      return false;
    }
  }
  for (int i = 0; i < count; ++i) {
    ChannelStruct** slot = colourSlot(s, first + i);
    s->parkedChannels[first + i] = *slot;
    *slot = made[i];
  }
  return true;
}

void unparkChannels(PaintStroke* s, int first, int count) {
  for (int i = first; i < first + count; ++i) {
    // An empty slot means nothing was parked, as after a failed parkChannels, so the channel in
    // place is kept. Clearing the slot below makes a repeated call do nothing.
    if (!s->parkedChannels[i]) continue;
    ChannelStruct** slot = colourSlot(s, i);
    ChDispose(slot);
    *slot = s->parkedChannels[i];
    s->parkedChannels[i] = nullptr;
  }
}

}  // namespace

PaintStroke* p_lastStroke(PaintStroke* list) {
  if (!list) return nullptr;
  while (list->next) list = list->next;
  return list;
}

void p_resetStrokeNameCount() {
  if (int32_t* c = activeCounter()) *c = 1;
}

void p_incrementStrokeNameCount() {
  if (int32_t* c = activeCounter()) ++*c;
}

int32_t p_getStrokeNameCount() {
  const int32_t* c = activeCounter();
  return c ? *c : 0;
}

// --- undo ---

void p_clearUndoBuffer() {
  p_disposeAllStrokes(&undoStrokes, 0);
  undoMark = 0;
  paintStrokeStateSaved = 0;
}

void p_setUndoStrokes(PaintStroke* list) {
  // Clearing comes first because it also resets the mark. The list must not be the one already
  // held, which would be disposed here.
  p_clearUndoBuffer();
  undoStrokes = list;
  undoMark = list ? list->serial : 0;
}

PaintStroke* p_getUndoStrokes() { return undoStrokes; }

void p_undoStroke(PaintStroke** list) {
  if (!list) return;
  if (paintStrokeStateSaved == 1) {
    // The swap exchanges points, shapes and the attributes the box depends on, not the box.
    for (PaintStroke* s = *list; s; s = s->next)
      if (s->savedFlag) {
        p_swapStrokeState(s);
        p_findOneStrokeBBox(s);
      }
    return;
  }
  // With A and B held and C, D in the list, this undo gives C, D, A, B and marks A; the next one
  // cuts at A, leaving C, D and holding A, B again.
  if (undoStrokes) {
    undoMark = undoStrokes->serial;
    p_appendStroke(list, undoStrokes);
    // The list owns the strokes now; a pointer kept here would let p_clearUndoBuffer dispose live
    // strokes.
    undoStrokes = nullptr;
    return;
  }
  if (!*list) return;
  PaintStroke* mark = nullptr;
  // Matching by serial means a mark whose stroke is gone is just not found, without touching a
  // stale pointer; a mark of 0 ends the search at once.
  for (PaintStroke* s = *list; s && undoMark; s = s->next)
    if (s->serial == undoMark) {
      mark = s;
      break;
    }
  if (mark) {
    if (mark == *list) {
      *list = nullptr;
    } else {
      mark->previous->next = nullptr;
      mark->previous = nullptr;
    }
    undoStrokes = mark;
  } else {
    // Without a marked stroke in the list, the last stroke alone is taken out, to be appended
    // again by the next call.
    PaintStroke* last = p_lastStroke(*list);
    p_unlinkStroke(list, last);
    undoStrokes = last;
  }
}

// --- scaling and colour ---

void p_scaleOneStroke(PaintStroke* s, float sx, float sy, float cx, float cy, float ox, float oy) {
  // Maps (cx, cy) to (ox, oy): with cx 10, sx 2 and ox 5, an x of 30 becomes 45. Only the first
  // two values of each point change; tangents, channels and the box stay as they were.
  if (!s || !s->data_points || s->pointCount < 1 || s->data_points_size < 2) return;
  const int32_t size = s->data_points_size;
  if (s->data_points_type == 1) {
    // Recorded strokes hold 16-bit values: scaled as such, rounded and kept within 16 bits.
    int16_t* p = static_cast<int16_t*>(s->data_points);
    auto scaled = [](float v) {
      // Halves round away from zero and the limit applies before narrowing: -2.5 becomes -3 and
      // 40000 becomes 32767.
      return int16_t(std::clamp(std::lround(v), long(INT16_MIN), long(INT16_MAX)));
    };
    for (int32_t i = 0; i < s->pointCount; ++i) {
      int16_t* q = p + size_t(i) * size;
      q[0] = scaled((float(q[0]) - cx) * sx + ox);
      q[1] = scaled((float(q[1]) - cy) * sy + oy);
    }
    return;
  }
  float* p = static_cast<float*>(s->data_points);
  for (int32_t i = 0; i < s->pointCount; ++i) {
    float* q = p + size_t(i) * size;
    q[0] = (q[0] - cx) * sx + ox;
    q[1] = (q[1] - cy) * sy + oy;
  }
}

void p_scaleAllStrokes(PaintStroke* list, float sx, float sy, float cx, float cy, float ox,
                       float oy) {
  for (PaintStroke* s = list; s; s = s->next) p_scaleOneStroke(s, sx, sy, cx, cy, ox, oy);
}

void p_setSelectedStrokeColour(PaintStroke* list, uint32_t colour, int32_t selectedOnly) {
  for (PaintStroke* s = list; s; s = s->next) {
    if (!acts(s, selectedOnly) || s->gradient_type != 0) continue;
    ChClear(s->chColour1R);
    ChClear(s->chColour1G);
    ChClear(s->chColour1B);
    p_setStrokeChannelColour(&s->chColour1R, &s->chColour1G, &s->chColour1B, colour);
  }
}

// --- boxes ---

int32_t p_boxInBox(int32_t ax0, int32_t ay0, int32_t ax1, int32_t ay1, int32_t bx0, int32_t by0,
                   int32_t bx1, int32_t by1) {
  // Ranges overlap when an end of the first lies in the second or the first covers the second.
  // Limits are inclusive: 0 to 10 and 10 to 20 meet.
  auto endsIn = [](int32_t a0, int32_t a1, int32_t b0, int32_t b1) {
    return (a0 >= b0 && a0 <= b1) || (a1 >= b0 && a1 <= b1);
  };
  auto spans = [](int32_t a0, int32_t a1, int32_t b0, int32_t b1) { return a0 <= b0 && a1 >= b1; };
  const bool x = endsIn(ax0, ax1, bx0, bx1) || spans(ax0, ax1, bx0, bx1);
  const bool y = endsIn(ay0, ay1, by0, by1) || spans(ay0, ay1, by0, by1);
  return x && y ? 1 : 0;
}

int32_t p_strokeInBox(PaintStroke* list, float x0, float y0, float x1, float y1,
                      int32_t selectedOnly) {
  const int32_t bx0 = p_truncateSaturated(x0), by0 = p_truncateSaturated(y0),
                bx1 = p_truncateSaturated(x1), by1 = p_truncateSaturated(y1);
  for (PaintStroke* s = list; s; s = s->next) {
    if (!acts(s, selectedOnly)) continue;
    // A type 3 stroke counts as inside whatever the box, so it is not measured.
    if (s->type == 3) return 1;
    p_findOneStrokeBBox(s);
    // A copy is transformed, because s->bbox has to stay in point coordinates.
    float box[4] = {s->bbox[0], s->bbox[1], s->bbox[2], s->bbox[3]};
    float matrix[9];
    p_genMatrix(s, matrix);
    p_transformBBox(box, matrix);
    if (p_boxInBox(p_truncateSaturated(box[0]), p_truncateSaturated(box[1]),
                   p_truncateSaturated(box[2]), p_truncateSaturated(box[3]), bx0, by0, bx1, by1))
      return 1;
  }
  return 0;
}

// --- merging ---

void p_mergeStrokes(PaintStroke** result, PaintStroke* geometry, PaintStroke* paste) {
  if (!result) return;
  if (!geometry || !paste) {
    *result = geometry ? geometry : paste;
    return;
  }
  // The nodes are joined in place, so the geometry list itself runs on into the paste strokes
  // until p_splitStrokes separates them.
  PaintStroke* last = p_lastStroke(geometry);
  last->next = paste;
  paste->previous = last;
  *result = geometry;
}

void p_splitStrokes(PaintStroke* list, PaintStroke** geometry, PaintStroke** paste) {
  if (!geometry || !paste) return;
  PaintStroke* s = list;
  while (s) {
    // The successor is read before the links are cleared, or the walk would end here. Strokes are
    // appended, so both outputs must hold a valid list or null on entry.
    PaintStroke* next = s->next;
    s->next = s->previous = nullptr;
    p_appendStroke(s->type == 6 ? paste : geometry, s);
    s = next;
  }
}

// --- mask and cut-out passes ---

void p_setPaintBothParameters(PaintStroke* list, int32_t medium, int32_t filterOn,
                              int32_t pasteBlendType) {
  for (PaintStroke* s = list; s; s = s->next) {
    s->saved.medium = s->medium;
    s->saved.filter_on = s->filter_on;
    s->saved.aux_draw_type = s->aux_draw_type;
    s->saved.paste_blend_type = s->paste_blend_type;
    s->medium = int16_t(medium);
    s->filter_on = int16_t(filterOn);
    // Order matters: a gradient stroke is reset to 0 first and so is not turned from 3 into 4 or
    // from 5 into 6.
    if (s->gradient_type != 0) s->aux_draw_type = 0;
    if (s->aux_draw_type == 3) s->aux_draw_type = 4;
    else if (s->aux_draw_type == 5) s->aux_draw_type = 6;
    s->paste_blend_type = uint8_t(pasteBlendType);
    const uint32_t grey = p_getMaskColour(s);
    if (parkChannels(s, 0, 3))
      p_setStrokeChannelColour(&s->chColour1R, &s->chColour1G, &s->chColour1B, grey);
  }
}

void p_unsetPaintBothParameters(PaintStroke* list) {
  for (PaintStroke* s = list; s; s = s->next) {
    s->medium = s->saved.medium;
    s->filter_on = s->saved.filter_on;
    s->aux_draw_type = s->saved.aux_draw_type;
    s->paste_blend_type = s->saved.paste_blend_type;
    unparkChannels(s, 0, 3);
  }
}

void p_setCutParameters(PaintStroke* list, int32_t drawType, int32_t auxDrawType, int32_t medium,
                        int32_t filterOn, float brushColour, uint32_t colour,
                        int32_t drawTypeFlag) {
  for (PaintStroke* s = list; s; s = s->next) {
    s->saved.medium = s->medium;
    s->saved.filter_on = s->filter_on;
    s->medium = int16_t(medium);
    s->filter_on = int16_t(filterOn);
    if (drawTypeFlag == 1) {
      s->saved.draw_type1 = s->draw_type1;
      s->saved.aux_draw_type = s->aux_draw_type;
      s->draw_type1 = uint8_t(drawType);
      s->aux_draw_type = uint8_t(auxDrawType);
      // The brush channel is parked apart from the nine colour channels and only with drawTypeFlag
      // 1, so p_unsetCutParameters needs the same flag to bring it and the draw types back.
      if (parkChannels(s, 9, 1)) p_setStrokeChannelValue(&s->chBrushColor, brushColour);
    }
    if (parkChannels(s, 0, 9)) {
      p_setStrokeChannelColour(&s->chColour1R, &s->chColour1G, &s->chColour1B, colour);
      p_setStrokeChannelColour(&s->chColour2R, &s->chColour2G, &s->chColour2B, colour);
      p_setStrokeChannelColour(&s->chColour3R, &s->chColour3G, &s->chColour3B, colour);
    }
  }
}

void p_unsetCutParameters(PaintStroke* list, int32_t drawTypeFlag) {
  for (PaintStroke* s = list; s; s = s->next) {
    s->medium = s->saved.medium;
    s->filter_on = s->saved.filter_on;
    if (drawTypeFlag == 1) {
      s->draw_type1 = s->saved.draw_type1;
      s->aux_draw_type = s->saved.aux_draw_type;
      unparkChannels(s, 9, 1);
    }
    unparkChannels(s, 0, 9);
  }
}

// --- tests over a list ---

int32_t p_anyTransparentStroke(PaintStroke* list) {
  // A value of 100 counts as opaque with a tolerance of a half: 99.6 passes, 99.4 makes the result
  // 1.
  for (PaintStroke* s = list; s; s = s->next)
    if (std::fabs(p_getBrushColour(s) - 100.0f) > 0.5f) return 1;
  return 0;
}

int32_t p_anyOutlineFuzzyStroke(PaintStroke* list) {
  for (PaintStroke* s = list; s; s = s->next)
    if ((s->draw_type1 == 2 || s->draw_type1 == 3) && s->type != 3 && s->type != 6) return 1;
  return 0;
}

int32_t p_anyGradientOrPasteStroke(PaintStroke* list) {
  for (PaintStroke* s = list; s; s = s->next)
    if (s->type == 6 || s->gradient_type != 0) return 1;
  return 0;
}

int32_t p_anyNonWhiteStroke(PaintStroke* list) {
  for (PaintStroke* s = list; s; s = s->next)
    if (p_getColour1(s) != 0xFFFFFFu) return 1;
  return 0;
}

int32_t p_anyBackgroundStroke(PaintStroke* geometry, PaintStroke* paste, int32_t showAll,
                              int32_t menu) {
  if (showAll == 0) return 0;
  // The list that the menu does not edit is the background: paste strokes for menu 1, geometry
  // strokes for menu 2.
  if (menu == 1 && paste) return 1;
  if (menu == 2 && geometry) return 1;
  return 0;
}

void p_setPastePrefixName(PaintStroke* list, const char* name) {
  for (PaintStroke* s = list; s; s = s->next) {
    // Each stroke gets a copy of its own to free. The name must not point at one of these strings,
    // since the old one is freed before the copy is made.
    p_free(&s->paste_prefix_name);
    s->paste_prefix_name = p_strdup(name);
  }
}
