// Tessellation of surface patches: grid counts over an image, the parameter step sequences,
// the square, bilinear and bicubic evaluators and the grid's face normals. The arithmetic is
// single precision in the order given here, so that every grid (and the meshes that walk the
// same sequences) comes out the same to the bit.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "channels/fast_sqrt.h"
#include "scene/coPatch.h"

const float last_poly_add = 0.00125f;

namespace {

void put(int32_t* out, int32_t value) {
  if (out) *out = value;
}

// Aligned start, end and length of a span, or false when the arguments make no span.
bool alignedSpan(int32_t n, int32_t first, int32_t last, int32_t step, int32_t* start,
                 int32_t* length) {
  if (n < 1 || step < 1 || first < 0 || last < first || last >= n) return false;
  *start = first - first % step;
  // For last >= 1 the smallest multiple of step at or above last; step itself for last 0.
  int64_t end = int64_t(last) + step - ((last - 1) % step) - 1;
  if (end >= n) end = n - 1;
  *length = int32_t(end - *start);
  return true;
}

// A grid of columns x rows points fits in memory sizes the caller can have allocated.
bool gridFits(int32_t columns, int32_t rows) {
  return columns >= 1 && rows >= 1 && int64_t(columns) * rows <= INT32_MAX / 3;
}

// Steps along one axis of `count` positions spanning `size`, the last partial step `rem`
// pixels wide of `pixels`. alongY: the last value is the last step itself rather than the
// partial step less a full one.
void axisSteps(float size, int32_t pixels, int32_t count, int32_t rem, bool alongY, float* step,
               float* last) {
  if (count < 2) {
    *step = 0.0f;
    *last = 0.0f;
    return;
  }
  if (rem != 0 && count >= 3) {
    *step = size * float(pixels - rem) / float(pixels) / float(count - 2);
    *last = size * float(rem) / float(pixels);
    if (!alongY) *last -= *step;
  } else {
    // No partial step, or a partial step with no full one before it: one whole step.
    *step = size / float(count - 1);
    *last = alongY ? *step : 0.0f;
  }
  *last += size * last_poly_add;
}

// Walks the grid's parameters: x restarts at 0 on every row and grows by stepX, the last
// column adding lastX; y grows by stepY from row to row, the last row by lastY.
template <class Row>
void walkRows(int32_t rows, float stepY, float lastY, Row row) {
  float y = 0.0f;
  for (int32_t r = 0; r < rows; ++r) {
    if (r > 0) y += r == rows - 1 ? lastY : stepY;
    row(r, y);
  }
}

template <class Column>
void walkColumns(int32_t columns, float stepX, float lastX, Column column) {
  float x = 0.0f;
  for (int32_t c = 0; c < columns; ++c) {
    if (c > 0) x += stepX;
    column(c, c == columns - 1 && c > 0 ? x + lastX : x);
  }
}

// The arguments every evaluator needs; the steps of the grid when they hold.
bool evaluatorSteps(const CoPatchControlNet* net, int32_t width, int32_t height, int32_t columns,
                    int32_t rows, int32_t remX, int32_t remY, const float (*vertices)[3],
                    float sizeX, float sizeY, float* stepX, float* lastX, float* stepY,
                    float* lastY) {
  if (!net || !vertices || !gridFits(columns, rows)) return false;
  return CoPatchComputeXYSteps(sizeX, sizeY, width, height, columns, rows, remX, remY, stepX,
                               lastX, stepY, lastY) != 0;
}

void flatNormals(int32_t columns, int32_t rows, float (*normals)[3], int32_t flip) {
  const float z = flip ? -1.0f : 1.0f;
  const size_t n = size_t(columns) * size_t(rows);
  for (size_t i = 0; i < n; ++i) {
    normals[i][0] = 0.0f;
    normals[i][1] = 0.0f;
    normals[i][2] = z;
  }
}

}  // namespace

int32_t CoPatchComputeSpanX(int32_t n, int32_t first, int32_t last, int32_t step, int32_t* start,
                            int32_t* count, int32_t* rem, int32_t* total) {
  int32_t s = 0, length = 0;
  if (!alignedSpan(n, first, last, step, &s, &length)) {
    put(start, 0), put(count, 0), put(rem, 0), put(total, 0);
    return -1;
  }
  put(total, int32_t((int64_t(n) - 1 + step - 1) / step + 1));
  put(start, s);
  put(count, length / step + 1);
  put(rem, length % step);
  return length;
}

int32_t CoPatchComputeSpanY(int32_t n, int32_t first, int32_t last, int32_t step, int32_t exact,
                            int32_t* start, int32_t* count, int32_t* rem) {
  int32_t s = 0, length = 0;
  if (!alignedSpan(n, first, last, step, &s, &length)) {
    put(start, 0), put(count, 0), put(rem, 0);
    return -1;
  }
  if (exact) {
    s = first;
    length = last - first;
  }
  put(start, s);
  put(count, length / step + (length % step != 0));
  put(rem, length % step);
  return length;
}

int32_t CoPatchComputeGrid(int32_t width, int32_t height, int32_t step, int32_t* columns,
                           int32_t* rows, int32_t* remX, int32_t* remY) {
  int32_t countX = 0, rx = 0, countY = 0, ry = 0;
  if (CoPatchComputeSpanX(width, 0, width - 1, step, nullptr, &countX, &rx, nullptr) < 0 ||
      CoPatchComputeSpanY(height, 0, height - 1, step, 0, nullptr, &countY, &ry) < 0) {
    put(columns, 0), put(rows, 0), put(remX, 0), put(remY, 0);
    return -1;
  }
  put(columns, countX + (rx != 0));
  put(rows, countY + 1);
  put(remX, rx);
  put(remY, ry);
  return 0;
}

int32_t CoPatchComputeSize(int32_t width, int32_t height, int32_t step, int32_t* columns,
                           int32_t* rows) {
  return CoPatchComputeGrid(width, height, step, columns, rows, nullptr, nullptr);
}

int32_t CoPatchComputeXYSteps(float sizeX, float sizeY, int32_t width, int32_t height,
                              int32_t columns, int32_t rows, int32_t remX, int32_t remY,
                              float* stepX, float* lastX, float* stepY, float* lastY) {
  if (!stepX || !lastX || !stepY || !lastY) return 0;
  if (width < 1 || height < 1 || columns < 1 || rows < 1 || remX < 0 || remX >= width ||
      remY < 0 || remY >= height) {
    *stepX = *lastX = *stepY = *lastY = 0.0f;
    return 0;
  }
  axisSteps(sizeX, width, columns, remX, false, stepX, lastX);
  axisSteps(sizeY, height, rows, remY, true, stepY, lastY);
  return 1;
}

void CoPatchEvaluateSquare(const CoPatchControlNet* net, int32_t width, int32_t height,
                           int32_t columns, int32_t rows, int32_t remX, int32_t remY,
                           float (*vertices)[3], float (*normals)[3], int32_t flip) {
  if (!net) return;
  const float* p0 = net->points[0];
  const float sizeX = net->points[12][0] - p0[0];
  const float sizeY = net->points[3][1] - p0[1];
  float stepX, lastX, stepY, lastY;
  if (!evaluatorSteps(net, width, height, columns, rows, remX, remY, vertices, sizeX, sizeY,
                      &stepX, &lastX, &stepY, &lastY))
    return;
  walkRows(rows, stepY, lastY, [&](int32_t r, float y) {
    float(*row)[3] = vertices + size_t(r) * size_t(columns);
    const float vy = p0[1] + y;
    walkColumns(columns, stepX, lastX, [&](int32_t c, float x) {
      row[c][0] = p0[0] + x;
      row[c][1] = vy;
      row[c][2] = p0[2];
    });
  });
  if (normals) flatNormals(columns, rows, normals, flip);
}

void CoPatchEvaluateBilinear(const CoPatchControlNet* net, int32_t width, int32_t height,
                             int32_t columns, int32_t rows, int32_t remX, int32_t remY,
                             float (*vertices)[3], float (*normals)[3], int32_t flip) {
  float stepX, lastX, stepY, lastY;
  if (!evaluatorSteps(net, width, height, columns, rows, remX, remY, vertices, 1.0f, 1.0f,
                      &stepX, &lastX, &stepY, &lastY))
    return;
  const float(*p)[3] = net->points;
  walkRows(rows, stepY, lastY, [&](int32_t r, float v) {
    // The row's left and right ends; the (1 - v) products in double as the tessellator has
    // always formed them.
    const double w = 1.0 - double(v);
    float left[3], delta[3];
    for (int k = 0; k < 3; ++k) {
      left[k] = float(w * double(p[0][k])) + v * p[3][k];
      const float right = float(w * double(p[12][k])) + v * p[15][k];
      delta[k] = right - left[k];
    }
    float(*row)[3] = vertices + size_t(r) * size_t(columns);
    walkColumns(columns, stepX, lastX, [&](int32_t c, float u) {
      for (int k = 0; k < 3; ++k) row[c][k] = left[k] + u * delta[k];
    });
  });
  if (normals) CoPatchComputeNormals(columns, rows, vertices, normals, flip);
}

void CoPatchEvaluateBicubic(const CoPatchControlNet* net, int32_t width, int32_t height,
                            int32_t columns, int32_t rows, int32_t remX, int32_t remY,
                            float (*vertices)[3], float (*normals)[3], int32_t flip) {
  float stepX, lastX, stepY, lastY;
  if (!evaluatorSteps(net, width, height, columns, rows, remX, remY, vertices, 1.0f, 1.0f,
                      &stepX, &lastX, &stepY, &lastY))
    return;
  const float(*p)[3] = net->points;
  walkRows(rows, stepY, lastY, [&](int32_t r, float v) {
    // Bernstein weights of v, then the four curves along Y evaluated at v give the control
    // points of the row's Bezier curve in u, turned into power form for Horner's rule.
    const double dv = v, w = 1.0 - dv;
    const float b0 = float(w * w * w), b1 = float(3.0 * dv * w * w);
    const float b2 = float(3.0 * dv * dv * w), b3 = float(dv * dv * dv);
    float c3[3], c2[3], c1[3], c0[3];
    for (int k = 0; k < 3; ++k) {
      float t[4];
      for (int i = 0; i < 4; ++i)
        t[i] = b0 * p[4 * i][k] + b1 * p[4 * i + 1][k] + b2 * p[4 * i + 2][k] +
               b3 * p[4 * i + 3][k];
      const double t0 = t[0], t1 = t[1], t2 = t[2], t3 = t[3];
      c3[k] = float(-t0 + 3.0 * t1 - 3.0 * t2 + t3);
      c2[k] = float(3.0 * t0 - 6.0 * t1 + 3.0 * t2);
      c1[k] = float(-3.0 * t0 + 3.0 * t1);
      c0[k] = t[0];
    }
    float(*row)[3] = vertices + size_t(r) * size_t(columns);
    walkColumns(columns, stepX, lastX, [&](int32_t c, float u) {
      for (int k = 0; k < 3; ++k) row[c][k] = ((c3[k] * u + c2[k]) * u + c1[k]) * u + c0[k];
    });
  });
  if (normals) CoPatchComputeNormals(columns, rows, vertices, normals, flip);
}

void CoPatchComputeNormals(int32_t columns, int32_t rows, const float (*vertices)[3],
                           float (*normals)[3], int32_t flip) {
  if (!vertices || !normals || !gridFits(columns, rows)) return;
  if (columns < 2 || rows < 2) {
    flatNormals(columns, rows, normals, flip);
    return;
  }
  const float flatZ = flip ? -1.0f : 1.0f;
  const size_t cols = size_t(columns);
  for (size_t r = 0; r + 1 < size_t(rows); ++r) {
    // Unflipped, the quad's edges run from its lower-left corner along the lower row and up;
    // flipped, from its upper-left corner along the upper row and down.
    const float(*lower)[3] = vertices + r * cols;
    const float(*base)[3] = flip ? lower + cols : lower;
    const float(*other)[3] = flip ? lower : lower + cols;
    float(*out)[3] = normals + r * cols;
    for (size_t c = 0; c + 1 < cols; ++c) {
      const float ax = base[c + 1][0] - base[c][0], ay = base[c + 1][1] - base[c][1],
                  az = base[c + 1][2] - base[c][2];
      const float bx = other[c][0] - base[c][0], by = other[c][1] - base[c][1],
                  bz = other[c][2] - base[c][2];
      const float n[3] = {ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
      const float square = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
      const float root = std::isfinite(square) ? MathSqrtf(square) : 0.0f;
      if (root > 0.0f) {
        const float scale = 1.0f / root;
        for (int k = 0; k < 3; ++k) out[c][k] = n[k] * scale;
      } else {
        // A quad of no area (or out of range) has no direction of its own.
        out[c][0] = 0.0f, out[c][1] = 0.0f, out[c][2] = flatZ;
      }
    }
    for (int k = 0; k < 3; ++k) out[cols - 1][k] = out[cols - 2][k];
  }
  float(*last)[3] = normals + (size_t(rows) - 1) * cols;
  const float(*before)[3] = last - cols;
  for (size_t c = 0; c < cols; ++c)
    for (int k = 0; k < 3; ++k) last[c][k] = before[c][k];
}

void CoPatchComputeSquare(const CoPatchControlNet* net, int32_t columns, int32_t rows,
                          float (*vertices)[3], float (*normals)[3], int32_t flip) {
  CoPatchEvaluateSquare(net, columns, rows, columns, rows, 0, 0, vertices, normals, flip);
}

void CoPatchComputeBilinear(const CoPatchControlNet* net, int32_t columns, int32_t rows,
                            float (*vertices)[3], float (*normals)[3], int32_t flip) {
  CoPatchEvaluateBilinear(net, columns, rows, columns, rows, 0, 0, vertices, normals, flip);
}

void CoPatchComputeBicubic(const CoPatchControlNet* net, int32_t columns, int32_t rows,
                           float (*vertices)[3], float (*normals)[3], int32_t flip) {
  CoPatchEvaluateBicubic(net, columns, rows, columns, rows, 0, 0, vertices, normals, flip);
}

void CoPatchComputeSquareQuick(const CoPatchControlNet* net, int32_t width, int32_t height,
                               int32_t step, float (*vertices)[3], float (*normals)[3],
                               int32_t flip) {
  int32_t columns, rows, remX, remY;
  if (CoPatchComputeGrid(width, height, step, &columns, &rows, &remX, &remY) < 0) return;
  CoPatchEvaluateSquare(net, width, height, columns, rows, remX, remY, vertices, normals, flip);
}

void CoPatchComputeBilinearQuick(const CoPatchControlNet* net, int32_t width, int32_t height,
                                 int32_t step, float (*vertices)[3], float (*normals)[3],
                                 int32_t flip) {
  int32_t columns, rows, remX, remY;
  if (CoPatchComputeGrid(width, height, step, &columns, &rows, &remX, &remY) < 0) return;
  CoPatchEvaluateBilinear(net, width, height, columns, rows, remX, remY, vertices, normals,
                          flip);
}

void CoPatchComputeBicubicQuick(const CoPatchControlNet* net, int32_t width, int32_t height,
                                int32_t step, float (*vertices)[3], float (*normals)[3],
                                int32_t flip) {
  int32_t columns, rows, remX, remY;
  if (CoPatchComputeGrid(width, height, step, &columns, &rows, &remX, &remY) < 0) return;
  CoPatchEvaluateBicubic(net, width, height, columns, rows, remX, remY, vertices, normals,
                         flip);
}
