#include "paint/stroke_continuity.h"

#include <algorithm>
#include <cstring>

void p_initStrokeAutoContinuity(PaintStroke* s, int32_t count) {
  if (!s || s->data_points_type != 0 || !s->auto_continuity_tangent_data_points) return;
  const int32_t size = s->data_points_size;
  if (size < 2) return;
  float* entries = static_cast<float*>(s->auto_continuity_tangent_data_points);
  const int32_t n = std::min(count, s->pointCount);
  for (int32_t i = 0; i < n; ++i) entries[i * size] = entries[i * size + 1] = 1.0f;
}

void p_copyDataPoints(PaintStroke* from, PaintStroke* to) {
  if (!from || !to || from->pointCount < 1) return;
  const size_t bytes = size_t(from->pointCount) * from->data_points_size *
                       (from->data_points_type == 1 ? 2 : 4);
  void* const source[] = {from->data_points, from->left_tangent_data_points,
                          from->right_tangent_data_points,
                          from->auto_continuity_tangent_data_points};
  void* const target[] = {to->data_points, to->left_tangent_data_points,
                          to->right_tangent_data_points, to->auto_continuity_tangent_data_points};
  for (int i = 0; i < 4; ++i)
    if (source[i] && target[i]) std::memcpy(target[i], source[i], bytes);
}
