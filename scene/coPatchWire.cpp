// The editor's overlays of a surface: the outline and corner tangent lines of its control
// net, the lines of its quick grid, and the control-point handles whose pick names are the
// handle numbers (lines are named -1 so that a pick never takes them for a handle).
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "channels/chCamera.h"
#include "channels/chUtils.h"
#include "channels/math.h"
#include "platform/irisgl/gl.h"
#include "scene/coPatch.h"

namespace {

void line(const float (*points)[3], std::initializer_list<int> order) {
  bgnline();
  for (int i : order) v3f(points[i]);
  endline();
}

// The quick grid of width x height at step, or false.
bool quickGrid(int32_t width, int32_t height, int32_t step, int32_t* columns, int32_t* rows) {
  return CoPatchComputeSize(width, height, step, columns, rows) == 0;
}

void gridLine(const float (*vertices)[3], size_t first, size_t stride, int32_t count) {
  bgnline();
  for (int32_t i = 0; i < count; ++i) v3f(vertices[first + size_t(i) * stride]);
  endline();
}

// Handles are numbered along X first; the net is stored along Y first.
int handlePoint(int handle) { return (handle % 4) * 4 + handle / 4; }

}  // namespace

void CoPatchDrawWireFrame(const CoPatchControlNet* net, int32_t mode) {
  if (!net || (mode != 2 && mode != 4)) return;
  const float(*p)[3] = net->points;
  loadname(-1);
  if (mode == 2) {
    bgnclosedline();
    for (int i : {0, 12, 15, 3}) v3f(p[i]);
    endclosedline();
    return;
  }
  line(p, {1, 0, 4});
  line(p, {8, 12, 13});
  line(p, {2, 3, 7});
  line(p, {11, 15, 14});
}

void CoPatchDrawWireFrameQuick(const float (*vertices)[3], int32_t width, int32_t height,
                               int32_t step, int32_t outlineOnly) {
  int32_t columns, rows;
  if (!vertices || !quickGrid(width, height, step, &columns, &rows)) return;
  const size_t cols = size_t(columns);
  if (outlineOnly) {
    gridLine(vertices, 0, 1, columns);
    gridLine(vertices, (size_t(rows) - 1) * cols, 1, columns);
    gridLine(vertices, 0, cols, rows);
    gridLine(vertices, cols - 1, cols, rows);
    return;
  }
  for (int32_t r = 0; r < rows; ++r) gridLine(vertices, size_t(r) * cols, 1, columns);
  for (int32_t c = 0; c < columns; ++c) gridLine(vertices, size_t(c), cols, rows);
}

void CoPatchDrawHandles(const ChCameraStruct* camera, const MathMatrix matrix,
                        const CoPatchControlNet* net, int32_t mode, int32_t index) {
  if (!camera || !matrix || !net || index < -1 || index > 15) return;
  int16_t left = 0, right = 0, bottom = 0, top = 0;
  ChCameraGetViewport(camera, &left, &right, &bottom, &top);
  const int32_t width = int32_t(right) - left, height = int32_t(top) - bottom;
  // A viewport with no extent has no pixel size to make the handles of.
  if (width <= 0 || height <= 0) return;
  // Half sizes in the -1..1 projection of a square 5 pixels across.
  const float hx = float(5.0 / double(width));
  const float hy = hx * float(width) / float(height);
  MathMatrix m;
  ChCameraGetMatrix(camera, m);
  MathMatrixMult(matrix, m, m);
  if (index >= 0) {
    ChDrawHandle(net->points[handlePoint(index)], hx, hy, m, 1);
    return;
  }
  auto named = [&](int h) {
    loadname(int16_t(h));
    ChDrawHandle(net->points[handlePoint(h)], hx, hy, m, 1);
  };
  for (int h : {0, 3, 12, 15}) named(h);
  if (mode == 2) return;
  for (int h : {1, 2, 4, 7, 8, 11, 13, 14}) named(h);
}

void CoPatchDrawBilinear(const CoPatchControlNet* net) {
  if (!net) return;
  const float(*p)[3] = net->points;
  auto across = [](const float* a0, const float* a1, const float* b0, const float* b1, float t) {
    float from[3], to[3];
    for (int k = 0; k < 3; ++k) {
      from[k] = a0[k] + t * (a1[k] - a0[k]);
      to[k] = b0[k] + t * (b1[k] - b0[k]);
    }
    bgnline();
    v3f(from);
    v3f(to);
    endline();
  };
  for (float t : {0.33f, 0.67f}) {
    across(p[0], p[12], p[3], p[15], t);
    across(p[0], p[3], p[12], p[15], t);
  }
}

void CoPatchDrawBicubic(const CoPatchControlNet*, int32_t) {}

void CoPatchDrawNormals(const float (*vertices)[3], const float (*normals)[3], int32_t width,
                        int32_t height, int32_t step) {
  int32_t columns, rows;
  if (!vertices || !normals || !quickGrid(width, height, step, &columns, &rows)) return;
  cpack(0xffffffffu);
  const size_t n = size_t(columns) * size_t(rows);
  for (size_t i = 0; i < n; ++i) {
    float tip[3];
    for (int k = 0; k < 3; ++k) tip[k] = vertices[i][k] + 20.0f * normals[i][k];
    bgnline();
    v3f(vertices[i]);
    v3f(tip);
    endline();
  }
}

void CoPatchDrawMeshQuickTexture(const float (*vertices)[3], const float (*normals)[3],
                                 int32_t width, int32_t height, int32_t step, uint32_t colour) {
  if (width < 1 || height < 1) return;
  CoPatchDrawMeshTextureNew(vertices, normals, width, height, 0, 0, width - 1, height - 1, step,
                            0.0f, 1.0f / float(width), 0.0f, 1.0f / float(height), 1, 1, 1,
                            colour);
}
