/*
 * Applies the settings gathered in a PaintStrokeArgs to a stroke, takes and exchanges the state a
 * stroke returns to on Cancel, and prints strokes to standard output. The code in the arguments
 * picks which settings p_setStrokeArgs writes. p_saveStrokeState has to run before
 * p_swapStrokeState, which trades the live state with the copy in the stroke's saved member, so
 * that a second swap trades it back. Both go through the same settings, so one added to
 * PaintStrokeSaved needs a line in each.
 */
#include "paint/stroke_args.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "channels/chEdit.h"
#include "paint/alloc.h"
#include "paint/canvas.h"
#include "paint/correct.h"
#include "paint/stroke_channels.h"
#include "paint/stroke_continuity.h"
#include "paint/stroke_list.h"
#include "paint/stroke_params.h"
#include "paint/stroke_shapes.h"
#include "paint/stroke_undo.h"
#include "paint/zoom.h"
#include "text/gfont/textindirect.h"

namespace {

// At most size - 1 characters, the rest of the field zeroed.
void copyText(char* to, const char* from, size_t size) {
  // The limit of size - 1 leaves at least one byte for the memset below, so the field is
  // terminated even when the text is cut: a 1025-byte field takes 1024 characters and one zero.
  // The source may not be null.
  const size_t n = strnlen(from, size - 1);
  std::memcpy(to, from, n);
  std::memset(to + n, 0, size - n);
}

// A row applies for code 0 and for each of its codes.
bool row(int32_t code, std::initializer_list<int32_t> codes) {
  if (code == 0) return true;
  for (int32_t c : codes)
    if (c == code) return true;
  return false;
}

// The pointer is nulled after the release, so a second call finds nothing to free.
void freeOutline(PaintStroke* s) {
  if (!s->textOutline) return;
  TextIndirectFreeSegments(s->textOutline);
  s->textOutline = nullptr;
}

}  // namespace

// Runs through the rows from top to bottom, and the order counts where two rows write the same
// place or a later test reads what an earlier row set. The rows are separate tests, not an else
// chain, because one code can belong to several of them.
void p_setStrokeArgs(PaintStroke* s, const PaintStrokeArgs* a) {
  if (!s || !a) return;
  const int32_t c = a->code;
  // The last channel a focus row writes; a never-created slot remembers nothing.
  ChannelStruct* focus = nullptr;
  auto keep = [&focus](ChannelStruct* channel) {
    if (channel) focus = channel;
  };
  // Rows that go through here can move the channel editor to their channel. Rows that call
  // p_setStrokeChannelValue or p_setStrokeChannelColour directly, such as colours, alphas and text
  // sizes, leave the editor where it is.
  auto focused = [&keep](ChannelStruct** slot, float value) {
    p_setStrokeChannelValue(slot, value);
    keep(*slot);
  };
  if (row(c, {36})) s->type = uint8_t(a->type);
  if (row(c, {37})) s->draw_type1 = uint8_t(a->drawType);
  if (row(c, {42})) s->aux_draw_type = uint8_t(a->auxDrawType);
  if (row(c, {70})) s->gradient_type = a->gradientType;
  // The point is two channels, so the group chGradStart is remembered and not one of its leaves.
  if (row(c, {71})) {
    p_setStrokeChannelValues(&s->chGradStartX, &s->chGradStartY, nullptr, a->gradientStartX,
                             a->gradientStartY, 0);
    keep(s->chGradStart);
  }
  if (row(c, {72})) {
    p_setStrokeChannelValues(&s->chGradEndX, &s->chGradEndY, nullptr, a->gradientEndX,
                             a->gradientEndY, 0);
    keep(s->chGradEnd);
  }
  if (row(c, {73}))
    p_setStrokeChannelColour(&s->chGradStartR, &s->chGradStartG, &s->chGradStartB,
                             a->gradientStartColour);
  if (row(c, {74}))
    p_setStrokeChannelColour(&s->chGradEndR, &s->chGradEndG, &s->chGradEndB,
                             a->gradientEndColour);
  if (row(c, {75})) p_setStrokeChannelValue(&s->chGradStartA, float(a->gradientStartAlpha));
  if (row(c, {76})) p_setStrokeChannelValue(&s->chGradEndA, float(a->gradientEndAlpha));
  if (row(c, {48})) s->paste_blend_type = uint8_t(a->pasteBlendType);
  if (row(c, {43})) s->point_interp = uint8_t(a->pointInterp);
  if (row(c, {45})) s->shape_interp = uint8_t(a->shapeInterp);
  if (row(c, {38})) p_setStrokeChannelColour(&s->chColour1R, &s->chColour1G, &s->chColour1B, a->colour1);
  // The second colour doubles as the gradient's start colour, and the third below as its end
  // colour. With code 0 these rows come after those for 73 and 74, so the gradient ends up with
  // colour2 and colour3 and not with gradientStartColour and gradientEndColour.
  if (row(c, {39})) {
    p_setStrokeChannelColour(&s->chColour2R, &s->chColour2G, &s->chColour2B, a->colour2);
    p_setStrokeChannelColour(&s->chGradStartR, &s->chGradStartG, &s->chGradStartB, a->colour2);
  }
  if (row(c, {40})) {
    p_setStrokeChannelColour(&s->chColour3R, &s->chColour3G, &s->chColour3B, a->colour3);
    p_setStrokeChannelColour(&s->chGradEndR, &s->chGradEndG, &s->chGradEndB, a->colour3);
  }
  if (row(c, {64})) p_setStrokeChannelValue(&s->chMaskA, a->maskAlpha);
  if (row(c, {65})) p_setStrokeChannelValue(&s->chTextSize, a->textSize);
  if (row(c, {66})) p_setStrokeChannelValue(&s->chTextKern, a->textKern);
  if (row(c, {67})) p_setStrokeChannelValue(&s->chTextItalic, a->textItalic);
  if (row(c, {68})) copyText(s->text_string, a->textString, sizeof s->text_string);
  if (row(c, {69})) copyText(s->text_font, a->textFont, sizeof s->text_font);
  // The outline was made from the old text settings. textOutlineKey holds size, kern, slant and
  // subdivision but neither string nor font, so a change of those two could not be noticed from
  // the key and the outline has to go here.
  if (row(c, {37, 65, 66, 67, 68, 69})) freeOutline(s);
  // The size arrives as seen on the screen and is stored in world units by way of the current
  // zoom, so the same argument gives a different stored value at another zoom.
  if (row(c, {2}))
    focused(&s->chBrushSize,
                            p_screenToWorldBrushSize(PaintZoomNumeric.Value, float(a->brushSize)));
  if (row(c, {3})) focused(&s->chBrushRate, float(a->brushRate));
  if (row(c, {4})) focused(&s->chBrushPressure, float(a->brushPressure));
  if (row(c, {9})) focused(&s->chBrushColor, float(a->brushColour));
  if (row(c, {17})) s->brush_colour_source = a->brushColourSource;
  // A solid-and-brush stroke that is not a paste is drawn with the plain round brush.
  if (a->drawType == 3 && s->type != 6) {
    // The test above reads the drawType of the arguments whatever the code is, so callers must
    // fill it in even when they change another setting. It reads the stroke's type after row 36
    // may have replaced it. In this branch the rows for brush, jitter, direction, roll and their
    // sources are passed over, and the fixed values do not touch focus.
    s->brush_type = 0;
    p_setStrokeChannelValue(&s->chBrushJitter, 100);
    p_setStrokeChannelValue(&s->chBrushDirection, 100);
    p_setStrokeChannelValue(&s->chBrushRoll, 100);
    s->brush_size_source = s->brush_rate_source = s->brush_pressure_source = 1;
    s->brush_jitter_source = s->brush_direction_source = s->brush_roll_source = 0;
  } else {
    if (row(c, {1})) s->brush_type = a->brush;
    if (row(c, {6})) focused(&s->chBrushJitter, float(a->brushJitter));
    if (row(c, {7})) focused(&s->chBrushDirection, float(a->brushDirection));
    if (row(c, {8})) focused(&s->chBrushRoll, float(a->brushRoll));
    if (row(c, {10})) s->brush_size_source = a->brushSizeSource;
    if (row(c, {11})) s->brush_rate_source = a->brushRateSource;
    if (row(c, {12})) s->brush_pressure_source = a->brushPressureSource;
    if (row(c, {14})) s->brush_jitter_source = a->brushJitterSource;
    if (row(c, {15})) s->brush_direction_source = a->brushDirectionSource;
    if (row(c, {16})) s->brush_roll_source = a->brushRollSource;
  }
  if (row(c, {19})) s->medium = int16_t(a->medium);
  if (row(c, {44})) {
    s->filter_on = int16_t(a->filterOn);
    copyText(s->filter_name, a->filterName, sizeof s->filter_name);
  }
  if (row(c, {20})) s->maskmode = int16_t(a->maskMode);
  if (row(c, {49})) s->fill_colour_space = uint8_t(a->fillColourSpace);
  // One bit a channel, from bit 0: R, G, B, U, Y, V. R and B alone give 1 | 4 = 5, and all six
  // give 63. Only the lowest bit of each argument counts.
  if (row(c, {50}))
    s->fill_channel_select =
        uint8_t((a->fillR & 1) | (a->fillG & 1) << 1 | (a->fillB & 1) << 2 | (a->fillU & 1) << 3 |
                (a->fillY & 1) << 4 | (a->fillV & 1) << 5);
  // Rotation x and y, scale z and translation z have no channels: their rows write nothing.
  if (row(c, {21, 24})) focused(&s->chRX, a->rotateX);
  if (row(c, {22, 24})) focused(&s->chRY, a->rotateY);
  // Codes shared by several rows set a group at once: 24 the rotations, 28 the x and y scales, 32
  // the x and y translations, 35 the centre. Code 46 writes z rotation, x and y scale and x and y
  // translation together, but not the centre.
  if (row(c, {23, 24, 46})) focused(&s->chRZ, a->rotateZ);
  if (row(c, {25, 28, 46})) focused(&s->chSX, a->scaleX);
  if (row(c, {26, 28, 46})) focused(&s->chSY, a->scaleY);
  if (row(c, {27})) focused(&s->chSZ, a->scaleZ);
  if (row(c, {29, 32, 46})) focused(&s->chTX, a->translateX);
  if (row(c, {30, 32, 46})) focused(&s->chTY, a->translateY);
  if (row(c, {31})) focused(&s->chTZ, a->translateZ);
  if (row(c, {33, 35})) focused(&s->chCX, a->centreX);
  if (row(c, {34, 35})) focused(&s->chCY, a->centreY);
  if (row(c, {41})) {
    s->clone[0] = float(a->cloneX);
    s->clone[1] = float(a->cloneY);
    s->clone[2] = float(a->cloneOriginX);
    s->clone[3] = float(a->cloneOriginY);
  }
  // The name comes from the global paintCorrectPasteName, not from the arguments, so it must be
  // set before the call. The stroke keeps its own copy and frees the one it had.
  if (row(c, {47})) {
    p_free(&s->colour_correct_name);
    s->colour_correct_name = p_strdup(paintCorrectPasteName);
  }
  if (row(c, {51})) focused(&s->chWireWidth, a->wireWidth);
  if (row(c, {52})) focused(&s->chShadShearX, a->shadShearX);
  if (row(c, {53})) focused(&s->chShadShearY, a->shadShearY);
  if (row(c, {54})) focused(&s->chShadScaleX, a->shadScaleX);
  if (row(c, {55})) focused(&s->chShadScaleY, a->shadScaleY);
  if (row(c, {58})) focused(&s->chShadColour, a->shadColour);
  if (row(c, {59})) focused(&s->chShadSoftness, a->shadSoftness);
  if (row(c, {62})) focused(&s->chEmbossOffset, a->embossOffset);
  if (row(c, {63})) focused(&s->chEmbossLdir, a->embossLdir);
  if (row(c, {60})) focused(&s->chFillRange, a->fillRange);
  if (row(c, {61})) focused(&s->chFillSoftness, a->fillSoftness);
  if (row(c, {56})) s->start_frame = a->startFrame;
  if (row(c, {57})) s->end_frame = a->endFrame;
  // A single setting's change shows its channel in the paint channel editor.
  if (c != 0 && focus) {
    // When a code wrote several channels, the last one is shown: 46 ends on chTY, and 24 on chRZ
    // because the x and y slots are null. The old selection is cleared first, so that clearing
    // cannot undo the new one. Code 0 leaves selection and editor alone.
    ChSetSelected(PaintChn, 0);
    ChSetSelected(focus, 1);
    CeSetCurrentChannel(PaintChe, focus);
  }
}

// Replaces an earlier snapshot, releasing what it owned, by a deep copy that shares no memory with
// the live stroke. Members without a counterpart in PaintStrokeSaved, such as type, hide and
// clone, are not kept, so a swap does not bring them back.
void p_saveStrokeState(PaintStroke* s) {
  if (!s) return;
  PaintStrokeSaved& v = s->saved;
  s->savedFlag = 1;
  p_free(&v.colour_correct_name);
  v.colour_correct_name = p_strdup(s->colour_correct_name);
  v.paste_blend_type = s->paste_blend_type;
  v.fill_channel_select = s->fill_channel_select;
  v.fill_colour_space = s->fill_colour_space;
  v.draw_type1 = s->draw_type1;
  v.aux_draw_type = s->aux_draw_type;
  v.point_interp = s->point_interp;
  v.medium = s->medium;
  v.maskmode = s->maskmode;
  v.filter_on = s->filter_on;
  std::memcpy(v.filter_name, s->filter_name, sizeof v.filter_name);
  std::memcpy(v.text_string, s->text_string, sizeof v.text_string);
  std::memcpy(v.text_font, s->text_font, sizeof v.text_font);
  v.start_frame = s->start_frame;
  v.end_frame = s->end_frame;
  v.brush_type = s->brush_type;
  v.brush_size_source = s->brush_size_source;
  v.brush_rate_source = s->brush_rate_source;
  v.brush_pressure_source = s->brush_pressure_source;
  v.brush_jitter_source = s->brush_jitter_source;
  v.brush_direction_source = s->brush_direction_source;
  v.brush_roll_source = s->brush_roll_source;
  v.brush_colour_source = s->brush_colour_source;
  v.gradient_type = s->gradient_type;
  ChDispose(&v.channels);
  v.channels = ChCopy(s->chRoot);
  // Each array is copied on its own, so that an absent one drops none of the others.
  void** live[] = {&s->data_points, &s->left_tangent_data_points, &s->right_tangent_data_points,
                   &s->auto_continuity_tangent_data_points};
  void** kept[] = {&v.data_points, &v.left_tangent_data_points, &v.right_tangent_data_points,
                   &v.auto_continuity_tangent_data_points};
  // An array the stroke does not have is no failure; one that is there but could not be copied is.
  // Then all four copies are dropped and the count becomes 0, so the count never promises points
  // that an array lacks.
  bool complete = true;
  for (int i = 0; i < 4; ++i) {
    p_free(kept[i]);
    if (*live[i] && s->pointCount > 0) {
      p_copyDataPoints(*live[i], kept[i], s->pointCount, s->data_points_size,
                       s->data_points_type, 1);
      if (!*kept[i]) complete = false;
    }
  }
  if (!complete)
    for (void** k : kept) p_free(k);
  v.pointCount = complete ? s->pointCount : 0;
  // The copies are made for pointCount points, so the live capacity would be too large: a stroke
  // of 10 points with room for 64 is kept as 10 and 10.
  v.pointCapacity = v.pointCount;
  p_disposeAllShapes(&v.shapes);
  v.shapes = p_copyAllShapes(s->shapes);
  // Counted on the copy and not taken from the stroke, so that the number fits the list actually
  // held.
  v.shapeCount = p_countShapes(v.shapes);
  v.shape_interp = s->shape_interp;
  paintStrokeStateSaved = 1;
  // The snapshot starts the change Undo takes back next: the picture's undo copy (of a tack
  // or a correction) no longer goes with it, and the tacked strokes stay painted.
  geometryUndoBufferValid = 0;
}

// Only the flags are lowered, from the given stroke to the end of the list. The snapshots keep
// their memory until the next save replaces them.
void p_clearSaveStrokeState(PaintStroke* list) {
  for (PaintStroke* s = list; s; s = s->next) s->savedFlag = 0;
}

// Pointers change owner by the swap, so nothing is copied or freed for names, points and shapes.
// savedFlag is not looked at: the caller must know that a snapshot was taken, or the stroke
// receives the empty defaults. data_points_size and data_points_type are not exchanged, so the
// point format must not change between save and swap.
void p_swapStrokeState(PaintStroke* s) {
  if (!s) return;
  PaintStrokeSaved& v = s->saved;
  std::swap(s->paste_blend_type, v.paste_blend_type);
  std::swap(s->fill_channel_select, v.fill_channel_select);
  std::swap(s->fill_colour_space, v.fill_colour_space);
  std::swap(s->draw_type1, v.draw_type1);
  std::swap(s->aux_draw_type, v.aux_draw_type);
  std::swap(s->point_interp, v.point_interp);
  std::swap(s->medium, v.medium);
  std::swap(s->maskmode, v.maskmode);
  std::swap(s->filter_on, v.filter_on);
  std::swap(s->colour_correct_name, v.colour_correct_name);
  std::swap(s->filter_name, v.filter_name);
  std::swap(s->text_string, v.text_string);
  std::swap(s->text_font, v.text_font);
  std::swap(s->start_frame, v.start_frame);
  std::swap(s->end_frame, v.end_frame);
  std::swap(s->brush_type, v.brush_type);
  std::swap(s->brush_size_source, v.brush_size_source);
  std::swap(s->brush_rate_source, v.brush_rate_source);
  std::swap(s->brush_pressure_source, v.brush_pressure_source);
  std::swap(s->brush_jitter_source, v.brush_jitter_source);
  std::swap(s->brush_direction_source, v.brush_direction_source);
  std::swap(s->brush_roll_source, v.brush_roll_source);
  std::swap(s->brush_colour_source, v.brush_colour_source);
  std::swap(s->gradient_type, v.gradient_type);
  std::swap(s->data_points, v.data_points);
  std::swap(s->left_tangent_data_points, v.left_tangent_data_points);
  std::swap(s->right_tangent_data_points, v.right_tangent_data_points);
  std::swap(s->auto_continuity_tangent_data_points, v.auto_continuity_tangent_data_points);
  std::swap(s->pointCount, v.pointCount);
  // The capacity travels with its arrays. If it stayed behind, appending could trust room that the
  // arrays swapped in do not have.
  std::swap(s->pointCapacity, v.pointCapacity);
  std::swap(s->shapes, v.shapes);
  std::swap(s->shapeCount, v.shapeCount);
  std::swap(s->shape_interp, v.shape_interp);
  // The channel values change places; the trees stay where they are.
  if (s->chRoot && v.channels) {
    // The stroke's many ch pointers lead into the tree under chRoot, so exchanging the two roots
    // would leave them pointing into the snapshot. The contents are exchanged instead, through a
    // temporary copy: saved to live, then the former live to saved.
    ChannelStruct* live = ChCopy(s->chRoot);
    if (live) {
      ChCopyInnars(v.channels, s->chRoot);
      ChCopyInnars(live, v.channels);
      ChDispose(&live);
    }
  }
  // The text, font or sizes may just have changed, so an outline made for the former state cannot
  // stay.
  freeOutline(s);
}

// Forgets the snapshot and the set-aside channels without freeing them, unlike p_saveStrokeState,
// which releases what it replaces. It suits only a stroke whose pointers there belong to something
// else or are already released; otherwise their memory is lost.
void p_clearStrokeSaveFields(PaintStroke* s) {
  if (!s) return;
  s->savedFlag = 0;
  s->saved = PaintStrokeSaved{};
  for (ChannelStruct*& parked : s->parkedChannels) parked = nullptr;
}

// An absent or empty array gets a "NO" line, while an unknown type or a size below 1 prints
// nothing. pointSize counts numbers in a point, not bytes.
void p_printStrokePoints(const void* points, int32_t count, int32_t pointType, int32_t pointSize,
                         const char* label) {
  if (!points || count <= 0) {
    std::printf("        NO %s\n", label);
    return;
  }
  if ((pointType != 0 && pointType != 1) || pointSize < 1) return;
  std::printf("        %s %d:\n", label, int(intptr_t(points)));
  std::printf("       ");
  for (int32_t i = 0; i < count; ++i) {
    if (pointType == 0) {
      // The step is in floats: with pointSize 2, point 3 starts at element 6. Only the first two
      // numbers are shown, and a point of one number gets 0 for the second.
      const float* p = static_cast<const float*>(points) + size_t(i) * pointSize;
      std::printf(" %g %g,", p[0], pointSize > 1 ? p[1] : 0.0f);
    } else {
      const int16_t* p = static_cast<const int16_t*>(points) + size_t(i) * pointSize;
      int v[4] = {};
      // Up to four numbers are shown and missing ones print as 0, so a point of three ends in 0;
      // reading stops at pointSize to stay inside the array.
      for (int32_t k = 0; k < std::min<int32_t>(pointSize, 4); ++k) v[k] = p[k];
      std::printf(" %d %d %d %d,", v[0], v[1], v[2], v[3]);
    }
  }
  std::printf("\n");
}

namespace {

// All four arrays share one count and format. The prefix tells saved data from live data, as in
// "save left tangent points".
void printArrays(void* const arrays[4], int32_t count, int32_t type, int32_t size,
                 const char* prefix) {
  static const char* const labels[4] = {"data points", "left tangent points",
                                        "right tangent points", "auto tangent points"};
  char label[64];
  for (int i = 0; i < 4; ++i) {
    std::snprintf(label, sizeof label, "%s%s", prefix, labels[i]);
    p_printStrokePoints(arrays[i], count, type, size, label);
  }
}

void printShapes(PaintShape* shapes, const char* prefix) {
  if (!shapes) {
    std::printf("        NO %sshapes\n", prefix);
    return;
  }
  // Shapes are numbered from 1 here, while p_printStroke numbers strokes from 0.
  int32_t number = 1;
  for (PaintShape* shape = shapes; shape; shape = shape->next, ++number) {
    std::printf("        %sshape %d - frame %g '%s' num %d:\n", prefix, int(number), shape->frame,
                shape->name ? shape->name : "", int(shape->pointCount));
    void* const arrays[4] = {shape->data_points, shape->left_tangent_data_points,
                             shape->right_tangent_data_points,
                             shape->auto_continuity_tangent_data_points};
    // Each shape carries its own count and format, which may differ from those of the stroke.
    printArrays(arrays, shape->pointCount, shape->data_points_type, shape->data_points_size, "");
  }
}

// Passing null to printf for %s is undefined, so a missing name is replaced by a visible word.
const char* text(const char* s) { return s ? s : "(null)"; }

}  // namespace

// Prints the given stroke and those after it; a null list gives just the START and END lines.
void p_printStroke(PaintStroke* list, const char* title) {
  std::printf("START %s ------------------------------\n", text(title));
  int32_t number = 0;
  for (PaintStroke* s = list; s; s = s->next, ++number) {
    std::printf("\n\n---STROKE %d--- pointer %d num %d type %d pntType %d pntSize %d\n",
                int(number), int(intptr_t(s)), int(s->pointCount), int(s->type),
                int(s->data_points_type), int(s->data_points_size));
    std::printf("name %s paste %s correct %s\n", text(s->name), text(s->paste_name),
                text(s->colour_correct_name));
    float v[3];
    p_getTransTXYZ(s, &v[0], &v[1], &v[2]);
    std::printf(" \ttrans %g %g %g\n", v[0], v[1], v[2]);
    p_getTransSXYZ(s, &v[0], &v[1], &v[2]);
    std::printf(" \tscale %g %g %g\n", v[0], v[1], v[2]);
    p_getTransRXYZ(s, &v[0], &v[1], &v[2]);
    std::printf(" \trot %g %g %g\n", v[0], v[1], v[2]);
    p_getTransCXY(s, &v[0], &v[1]);
    std::printf(" \tcenter %g %g\n", v[0], v[1]);
    std::printf("\n    DATA:\n");
    void* const live[4] = {s->data_points, s->left_tangent_data_points,
                           s->right_tangent_data_points, s->auto_continuity_tangent_data_points};
    printArrays(live, s->pointCount, s->data_points_type, s->data_points_size, "");
    std::printf("\n    SHAPES:\n");
    printShapes(s->shapes, "");
    std::printf("\n    SAVE DATA:\n");
    const PaintStrokeSaved& v2 = s->saved;
    void* const kept[4] = {v2.data_points, v2.left_tangent_data_points,
                           v2.right_tangent_data_points, v2.auto_continuity_tangent_data_points};
    // The snapshot holds no point format of its own, so the live stroke's is used. This part is
    // printed whether or not savedFlag is set, and a stroke never saved shows "NO" lines.
    printArrays(kept, v2.pointCount, s->data_points_type, s->data_points_size, "save ");
    std::printf("    SAVE SHAPES:\n");
    printShapes(v2.shapes, "save ");
  }
  std::printf("END ------------------------------\n");
}
