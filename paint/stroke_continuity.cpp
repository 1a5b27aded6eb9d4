#include "paint/stroke_continuity.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "channels/channel.h"
#include "paint/alloc.h"
#include "paint/canvas.h"
#include "paint/stroke_channels.h"
#include "paint/stroke_list.h"
#include "paint/stroke_matrix.h"
#include "paint/stroke_params.h"
#include "paint/stroke_points.h"
#include "paint/stroke_undo.h"
#include "paint/text_stroke.h"
#include "paint/zoom.h"
#include "shell/tile.h"
#include "text/gfont/gfpath.h"
#include "text/gfont/textindirect.h"

void p_setStrokeDefaultTransformPosition(PaintStroke* list) {
  for (PaintStroke* s = list; s; s = s->next)
    if (std::fabs(s->transform_position[0]) < 0.0001f &&
        std::fabs(s->transform_position[1]) < 0.0001f)
      p_getTransCXY(s, &s->transform_position[0], &s->transform_position[1]);
}

void p_setOneStrokeTransformPosition(PaintStroke* s, float x, float y) {
  if (!s) return;
  s->transform_position[0] = x;
  s->transform_position[1] = y;
}

void p_getOneStrokeTransformPosition(PaintStroke* s, float* x, float* y) {
  if (!s || !x || !y) return;
  *x = s->transform_position[0];
  *y = s->transform_position[1];
}

void p_initStrokeAutoContinuity(PaintStroke* s, int32_t count) {
  if (!s || s->data_points_type != 0 || !s->auto_continuity_tangent_data_points || count < 1)
    return;
  const int32_t size = s->data_points_size;
  if (size < 2) return;
  float* entries = static_cast<float*>(s->auto_continuity_tangent_data_points);
  const int32_t n = std::min(count, s->pointCount);
  for (int32_t i = 0; i < n; ++i) entries[i * size] = entries[i * size + 1] = 1.0f;
}

void p_toggleStrokeAutoTangent(PaintStroke* s, int32_t index) {
  if (!s || !s->auto_continuity_tangent_data_points || index < 0 || index >= s->pointCount ||
      s->data_points_type != 0 || s->data_points_size < 1)
    return;
  float& flag = static_cast<float*>(s->auto_continuity_tangent_data_points)[index * s->data_points_size];
  // Truncated as a float: a flag from a file may lie beyond the int range, or be NaN.
  flag = std::trunc(flag) == 1.0f ? 0.0f : 1.0f;
}

// --- conversion to auto-paint ---

namespace {

int16_t saturate16(double v) {
  if (!(v > -32768)) return -32768;  // NaN too
  if (v > 32767) return 32767;
  return int16_t(v);
}

int16_t direction(int32_t dx, int32_t dy) {
  if (dx == 0 && dy == 0) return 0;
  return int16_t(std::atan2(double(-dy), double(-dx)) / 0.01745329252222);
}

struct Sampler {
  PaintStroke* source;
  float matrix[9];
  int16_t pressure;

  explicit Sampler(PaintStroke* s) : source(s) {
    p_genMatrix(s, matrix);
    pressure = int16_t(int32_t(p_getBrushPressure(s) * 50 / 100));
  }

  // Appends the outline's points (stride values apart, moved by (ox, oy) first) and sets the
  // direction of the stroke's first point.
  void append(PaintStroke* to, const float* outline, int32_t count, int32_t stride, float ox,
              float oy, bool closedShape) {
    int16_t px = 0, py = 0;
    for (int32_t i = 0; i < count; ++i) {
      float x = outline[i * stride] + ox, y = outline[i * stride + 1] + oy, sx, sy;
      p_transformPoint(matrix, &x, &y, 1);
      p_worldToScreen(PaintZoomNumeric.Value, TilePanX, TilePanY, &sx, &sy, x, y);
      const int16_t qx = saturate16(double(sx) * 4), qy = saturate16(double(sy) * 4);
      const int16_t dir = i == 0 ? 0 : direction(int32_t(qx) - px, int32_t(qy) - py);
      p_addStrokeShortPoint(to, qx, qy, pressure, dir);
      px = qx, py = qy;
    }
    if (to->pointCount < 1) return;
    int16_t* p = static_cast<int16_t*>(to->data_points);
    const int32_t size = to->data_points_size, last = to->pointCount - 1;
    if (to->pointCount == 1)
      p[3] = 0;
    else if (closedShape)
      p[3] = int16_t((int32_t(p[last * size + 3]) + p[size + 3]) / 2);
    else
      p[3] = p[size + 3];
  }
};

PaintStroke* newAutoPaintStroke(PaintStroke** head) {
  PaintStroke* made = p_allocateStroke(4, 1);
  if (made) p_appendStroke(head, made);
  return made;
}

void convertText(PaintStroke* s, float step, PaintStroke** head) {
  if (!s->data_points || s->pointCount < 1 || s->data_points_type != 0) return;
  // In the stroke's own font, as it is drawn.
  if (!s->textOutline) p_getTextOutline(s, 0);
  const TextSegments* text = s->textOutline;
  if (!text) return;
  const float* p0 = static_cast<const float*>(s->data_points);
  // Contours are relative to the text's box: the text is centred on the first point.
  const float ox = p0[0] - (text->bbox[0] + text->bbox[2]) / 2;
  const float oy = p0[1] - (text->bbox[1] + text->bbox[3]) / 2;
  Sampler sampler(s);
  for (int32_t c = 0; c < text->count; ++c) {
    const TextSegment* character = text->entries[c];
    if (!character || !character->paths) continue;
    PaintStroke* made = nullptr;
    for (const GfPath* contour = character->paths; contour; contour = contour->next) {
      float* outline = nullptr;
      const int32_t count = p_getTextPoints(contour, &outline, step);
      if (count > 0 && (made || (made = newAutoPaintStroke(head))))
        sampler.append(made, outline, count, 2, ox, oy, false);
      p_free(&outline);
    }
  }
}

}  // namespace

void p_doConvertPrimitiveToAutoPaint(PaintStroke* list, PaintStroke** result) {
  if (!list || !result) return;
  if (*result) p_disposeAllStrokes(result, 0);
  PaintStroke* head = nullptr;
  for (PaintStroke* s = list; s; s = s->next) {
    if (s->selected != 1 && paintGeometryAll == 0) continue;
    const float rate = p_getBrushRate(s);
    const float step = rate != 0 ? 1 / rate : 1;
    float* outline = nullptr;
    int32_t count = 0;
    switch (s->type) {
      case 8:
        if (s->pointCount < 3) {
          count = p_getLinePoints(s, &outline, step);
        } else {
          s->aux_draw_type = 2;
          count = p_getPolygonPoints(s, &outline, step, 1);
        }
        break;
      case 0:
        count = p_getRectPoints(s, &outline, step);
        break;
      case 1:
      case 2:
        count = p_getEllipsePoints(s, &outline, step);
        break;
      case 4:
      case 5:
        count = p_getPolygonPoints(s, &outline, step, 1);
        break;
      case 7:
        convertText(s, step, &head);
        continue;
      default:
        continue;
    }
    if (count > 0)
      if (PaintStroke* made = newAutoPaintStroke(&head)) {
        const bool closed = (s->type == 4 || s->type == 5) && s->aux_draw_type != 2;
        Sampler(s).append(made, outline, count, std::max<int32_t>(s->data_points_size, 2), 0, 0,
                          closed);
      }
    p_free(&outline);
  }
  *result = head;
}

// --- point arrays ---

void p_copyDataPoints(const void* source, void** target, int32_t count, int32_t pointSize,
                      int32_t pointType, int32_t allocate) {
  if (count < 1 || !source || !target || pointSize < 1) return;
  if (allocate == 1) {
    *target = p_newStrokeData(count, uint8_t(pointSize), uint8_t(pointType));
    if (!*target) return;
  } else if (!*target) {
    return;
  }
  const size_t bytes = pointType == 0 ? 4 : pointType == 1 ? 2 : 0;
  std::memcpy(*target, source, size_t(count) * pointSize * bytes);
}

// --- rescaling ---

namespace {

void p_scaleDataPoints(void* points, int32_t count, int32_t size, int32_t type, float scaleX,
                       float scaleY, float oldX, float oldY, float newX, float newY) {
  if (!points || count < 1 || size < 2) return;
  for (int32_t i = 0; i < count; ++i) {
    if (type == 0) {
      float* p = static_cast<float*>(points) + i * size;
      p[0] = (p[0] - oldX) * scaleX + newX;
      p[1] = (p[1] - oldY) * scaleY + newY;
    } else if (type == 1) {
      int16_t* p = static_cast<int16_t*>(points) + i * size;
      p[0] = saturate16((float(p[0]) - oldX) * scaleX + newX);
      p[1] = saturate16((float(p[1]) - oldY) * scaleY + newY);
    }
  }
}

}  // namespace

void p_scaleStrokePoints(PaintStroke* list, int32_t width, int32_t height) {
  float centreX, centreY;
  p_getImageCenter(&centreX, &centreY);
  for (PaintStroke* s = list; s; s = s->next) {
    const int32_t oldW = s->framebuffer_size[0], oldH = s->framebuffer_size[1];
    if (!s->data_points || s->pointCount < 1) continue;
    if (oldW == width && oldH == height) continue;
    if (oldW <= 0 || oldH <= 0) continue;  // a size that cannot be scaled from
    const float scaleX = float(width) / float(oldW), scaleY = float(height) / float(oldH);
    float ox, oy, nx, ny;
    if (s->data_points_type == 1) {
      ox = s->framebuffer_center[0] * 4, oy = s->framebuffer_center[1] * 4;
      nx = centreX * 4, ny = centreY * 4;
    } else {
      ox = float(oldW) / 2, oy = float(oldH) / 2;
      nx = float(width) / 2, ny = float(height) / 2;
    }
    for (void* a : {s->data_points, s->left_tangent_data_points, s->right_tangent_data_points})
      p_scaleDataPoints(a, s->pointCount, s->data_points_size, s->data_points_type, scaleX, scaleY,
                        ox, oy, nx, ny);
    if (s->shapes && s->shapeCount >= 1)
      for (PaintShape* shape = s->shapes; shape; shape = shape->next)
        for (void* a : {shape->data_points, shape->left_tangent_data_points,
                        shape->right_tangent_data_points})
          p_scaleDataPoints(a, shape->pointCount, shape->data_points_size, shape->data_points_type,
                            scaleX, scaleY, ox, oy, nx, ny);
    for (ChannelStruct* c : {s->chTX, s->chCX})
      if (c) ChScaleValues(c, 0, scaleX);
    for (ChannelStruct* c : {s->chTY, s->chCY})
      if (c) ChScaleValues(c, 0, scaleY);
    s->framebuffer_size[0] = int16_t(width);
    s->framebuffer_size[1] = int16_t(height);
    s->framebuffer_center[0] = centreX;
    s->framebuffer_center[1] = centreY;
  }
}

void p_setUniqueStrokeNameCount(PaintStroke* list) {
  for (int32_t tries = 0; tries < 100000; ++tries) {
    char name[32];
    std::snprintf(name, sizeof name, "stroke%d", int(p_getStrokeNameCount()));
    bool used = false;
    for (PaintStroke* s = list; s && !used; s = s->next) used = s->name && !std::strcmp(s->name, name);
    if (!used) return;
    p_incrementStrokeNameCount();
  }
}
