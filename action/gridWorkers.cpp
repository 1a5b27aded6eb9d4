#include "action/gridWorkers.h"

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "action/action.h"
#include "imgproc/ip_colour.h"
#include "imgproc/ip_filters.h"
#include "imgproc/mp.h"
#include "scene/coPatch.h"
#include "scene/coSurface.h"
#include "zevezazave/frameGeometry.h"

namespace {

using Point = float[3];

// What one fork works on; set before the fork and left alone until it returns.
int32_t Columns = 0, Rows = 0;
Point* Vertices = nullptr;
Point* Normals = nullptr;
const Point* Original = nullptr;  // the grid before a displacement, for its tangents
int32_t Flipped = 0;
CoPatchControlNet Net;
std::vector<float> ParameterU, ParameterV;
// Displacement: one float per frame pixel, the step, the amounts and the centre.
const float* Displacement = nullptr;
int32_t Step = 1;
float AmountX = 0, AmountY = 0, AmountZ = 0, Centre = 0;
bool Sideways = false;  // the x and y amounts are large enough to move the vertices sideways

// The grid sizes every worker refuses to go beyond.
bool GridFits(int32_t columns, int32_t rows) {
  return columns >= 1 && rows >= 1 && int64_t(columns) * rows <= INT32_MAX / 3;
}

// Pixels of a frame as the work size of a fork (at least one, so that a fork runs).
int32_t WorkSize() { return FramePixelSize > 0 ? FramePixelSize : 1; }

template <class Row>
void ForEachRow(int32_t rows, Row row) {
  for (int32_t r = MpForkNext(); r < rows; r = MpForkNext()) row(r);
}

// The parameters of the grid's columns and rows, walked as the surface kind's own evaluators
// walk them: each column and row one step further, the last column past the edge by the last
// step, the last row by its own step.
bool PatchParameters(int32_t columns, int32_t rows) {
  float stepU, lastU, stepV, lastV;
  if (!CoPatchComputeXYSteps(1.0f, 1.0f, columns, rows, columns, rows, 0, 0, &stepU, &lastU, &stepV,
                             &lastV))
    return false;
  ParameterU.resize(size_t(columns));
  ParameterV.resize(size_t(rows));
  float u = 0.0f;
  for (int32_t c = 0; c < columns; ++c) {
    if (c > 0) u += stepU;
    ParameterU[size_t(c)] = c == columns - 1 && c > 0 ? u + lastU : u;
  }
  float v = 0.0f;
  for (int32_t r = 0; r < rows; ++r) {
    if (r > 0) v += r == rows - 1 ? lastV : stepV;
    ParameterV[size_t(r)] = v;
  }
  return true;
}

void BilinearWorker() {
  ForEachRow(Rows, [](int32_t r) {
    const float(*q)[3] = Net.points;
    const float v = ParameterV[size_t(r)];
    // The (1 - v) products in double, as the surface kind forms them.
    const double w = 1.0 - double(v);
    float left[3], delta[3];
    for (int k = 0; k < 3; ++k) {
      left[k] = float(w * double(q[0][k])) + v * q[3][k];
      const float right = float(w * double(q[12][k])) + v * q[15][k];
      delta[k] = right - left[k];
    }
    Point* row = Vertices + size_t(r) * size_t(Columns);
    for (int32_t c = 0; c < Columns; ++c) {
      const float u = ParameterU[size_t(c)];
      for (int k = 0; k < 3; ++k) row[c][k] = left[k] + u * delta[k];
    }
  });
}

void BicubicWorker() {
  ForEachRow(Rows, [](int32_t r) {
    const float(*p)[3] = Net.points;
    // Bernstein weights of v; the four column curves at v are the control points of the
    // row's curve in u, in power form for Horner's rule.
    const double dv = ParameterV[size_t(r)], w = 1.0 - dv;
    const float b0 = float(w * w * w), b1 = float(3.0 * dv * w * w);
    const float b2 = float(3.0 * dv * dv * w), b3 = float(dv * dv * dv);
    float c3[3], c2[3], c1[3], c0[3];
    for (int k = 0; k < 3; ++k) {
      float t[4];
      for (int i = 0; i < 4; ++i)
        t[i] = b0 * p[4 * i][k] + b1 * p[4 * i + 1][k] + b2 * p[4 * i + 2][k] + b3 * p[4 * i + 3][k];
      const double t0 = t[0], t1 = t[1], t2 = t[2], t3 = t[3];
      c3[k] = float(-t0 + 3.0 * t1 - 3.0 * t2 + t3);
      c2[k] = float(3.0 * t0 - 6.0 * t1 + 3.0 * t2);
      c1[k] = float(-3.0 * t0 + 3.0 * t1);
      c0[k] = t[0];
    }
    Point* row = Vertices + size_t(r) * size_t(Columns);
    for (int32_t c = 0; c < Columns; ++c) {
      const float u = ParameterU[size_t(c)];
      for (int k = 0; k < 3; ++k) row[c][k] = ((c3[k] * u + c2[k]) * u + c1[k]) * u + c0[k];
    }
  });
}

// A unit vector, or false for one of no length (or not finite).
bool Unit(const float in[3], float out[3]) {
  const float square = in[0] * in[0] + in[1] * in[1] + in[2] * in[2];
  if (!(square > 0.0f) || !std::isfinite(square)) return false;
  const float length = std::sqrt(square);
  for (int k = 0; k < 3; ++k) out[k] = in[k] / length;
  return true;
}

void FlatNormal(float n[3]) {
  n[0] = 0.0f, n[1] = 0.0f, n[2] = Flipped ? -1.0f : 1.0f;
}

void NormalsWorker() {
  const size_t cols = size_t(Columns);
  ForEachRow(Rows - 1, [cols](int32_t r) {
    const Point* near = Vertices + size_t(r) * cols;
    const Point* far = near + cols;
    if (Flipped) std::swap(near, far);
    Point* out = Normals + size_t(r) * cols;
    for (size_t k = 0; k + 1 < cols; ++k) {
      const float e1[3] = {near[k + 1][0] - near[k][0], near[k + 1][1] - near[k][1], near[k + 1][2] - near[k][2]};
      const float e2[3] = {far[k][0] - near[k + 1][0], far[k][1] - near[k + 1][1], far[k][2] - near[k + 1][2]};
      const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                          e1[0] * e2[1] - e1[1] * e2[0]};
      // A quad of no area has no direction of its own.
      if (!Unit(n, out[k])) FlatNormal(out[k]);
    }
    for (int k = 0; k < 3; ++k) out[cols - 1][k] = out[cols - 2][k];
    if (r == Rows - 2) {
      Point* last = out + cols;
      for (size_t k = 0; k < cols; ++k)
        for (int c = 0; c < 3; ++c) last[k][c] = out[k][c];
    }
  });
}

// The displacement sample of vertex (k, j).
float Sample(int32_t k, int32_t j) {
  const int32_t w = FrameWidth, h = FrameHeight;
  int64_t x = k < Columns - 1 ? int64_t(k) * Step : w - 1;
  int64_t y = int64_t(j) * Step;
  if (x > w - 1) x = w - 1;
  if (y > h - 1) y = h - 1;
  return Displacement[size_t(y) * size_t(w) + size_t(x)];
}

void DisplaceFixedWorker() {
  ForEachRow(Rows, [](int32_t j) {
    Point* row = Vertices + size_t(j) * size_t(Columns);
    for (int32_t k = 0; k < Columns; ++k) {
      const float d = Sample(k, j);
      if (Sideways) {
        row[k][0] += (d - Centre) * AmountX;
        row[k][1] += (d - Centre) * AmountY;
      }
      row[k][2] += d * AmountZ;
    }
  });
}

void DisplaceAlongWorker() {
  ForEachRow(Rows, [](int32_t j) {
    const size_t cols = size_t(Columns);
    const Point* here = Original + size_t(j) * cols;
    const Point* next = j + 1 < Rows ? here + cols : nullptr;
    const Point* previous = j > 0 ? here - cols : nullptr;
    Point* row = Vertices + size_t(j) * cols;
    const Point* normal = Normals + size_t(j) * cols;
    float rowOffset[3] = {0.0f, 0.0f, 0.0f};
    for (size_t k = 0; k < cols; ++k) {
      const float d = Sample(int32_t(k), j);
      float move[3];
      for (int c = 0; c < 3; ++c) move[c] = normal[k][c] * (d * AmountZ);
      if (Sideways) {
        // The last vertex of a row moves sideways as the one before it does.
        if (k + 1 < cols) {
          const float along[3] = {here[k + 1][0] - here[k][0], here[k + 1][1] - here[k][1],
                                  here[k + 1][2] - here[k][2]};
          float unit[3];
          const bool has = Unit(along, unit);
          for (int c = 0; c < 3; ++c) rowOffset[c] = has ? unit[c] * ((d - Centre) * AmountX) : 0.0f;
        }
        float across[3];
        for (int c = 0; c < 3; ++c)
          across[c] = next ? next[k][c] - here[k][c] : previous ? here[k][c] - previous[k][c] : 0.0f;
        float unit[3];
        const bool has = Unit(across, unit);
        for (int c = 0; c < 3; ++c) move[c] += rowOffset[c] + (has ? unit[c] * ((d - Centre) * AmountY) : 0.0f);
      }
      for (int c = 0; c < 3; ++c) row[k][c] += move[c];
    }
  });
}

// The byte of a 32-bit A, B, G, R pixel (or of its A, U, Y, V conversion) a source code reads.
int32_t SourceByte(int32_t source) {
  switch (source) {
    case 1: return 3;  // red
    case 2: return 2;  // green
    case 3: return 1;  // blue
    case 4: return 2;  // Y
    case 5: return 3;  // V
    case 6: return 1;  // U
    default: return -1;
  }
}

}  // namespace

void ActionSurfaceNormals(int32_t columns, int32_t rows, float (*vertices)[3], float (*normals)[3],
                          int32_t smooth, int32_t flipped) {
  if (!vertices || !normals || !GridFits(columns, rows)) return;
  Columns = columns, Rows = rows, Vertices = vertices, Normals = normals, Flipped = flipped;
  if (columns < 2 || rows < 2) {
    for (size_t i = 0; i < size_t(columns) * size_t(rows); ++i) FlatNormal(normals[i]);
    return;
  }
  MpFork(NormalsWorker, WorkSize(), 0);
  if (!smooth) return;
  const size_t cols = size_t(columns);
  for (size_t j = 0; j + 1 < size_t(rows); ++j) {
    for (size_t k = 0; k + 1 < cols; ++k) {
      float* n = normals[j * cols + k];
      const float* a = normals[j * cols + k + 1];
      const float* b = normals[(j + 1) * cols + k];
      const float* c = normals[(j + 1) * cols + k + 1];
      const float sum[3] = {n[0] + a[0] + b[0] + c[0], n[1] + a[1] + b[1] + c[1], n[2] + a[2] + b[2] + c[2]};
      if (!Unit(sum, n)) FlatNormal(n);
    }
  }
}

void ActionSurfaceBilinear(const CoPatchControlNet* net, int32_t columns, int32_t rows,
                           float (*vertices)[3], float (*normals)[3], int32_t flipped) {
  if (!net || !vertices || !GridFits(columns, rows) || !PatchParameters(columns, rows)) return;
  Net = *net, Columns = columns, Rows = rows, Vertices = vertices;
  MpFork(BilinearWorker, WorkSize(), 0);
  if (normals) ActionSurfaceNormals(columns, rows, vertices, normals, 0, flipped);
}

void ActionSurfaceBicubic(const CoPatchControlNet* net, int32_t columns, int32_t rows,
                          float (*vertices)[3], float (*normals)[3], int32_t flipped) {
  if (!net || !vertices || !GridFits(columns, rows) || !PatchParameters(columns, rows)) return;
  Net = *net, Columns = columns, Rows = rows, Vertices = vertices;
  MpFork(BicubicWorker, WorkSize(), 0);
  if (normals) ActionSurfaceNormals(columns, rows, vertices, normals, 0, flipped);
}

void ActionSurfaceDisplace(void* image, int32_t alphaWeighted, int32_t source, int32_t direction,
                           int32_t surfaceType, const float parameters[5], int32_t columns,
                           int32_t rows, int32_t step, float (*vertices)[3], float (*normals)[3],
                           int32_t updateNormals, int32_t flipped) {
  const int32_t byte = SourceByte(source);
  float* values = reinterpret_cast<float*>(ActionTextureBuffer);
  if (!image || !parameters || !vertices || byte < 0 || step < 1 || !values || !GridFits(columns, rows))
    return;
  if (FrameWidth <= 0 || FrameHeight <= 0) return;

  // The channel as one float per pixel, box-filtered over its summed-area table when soft.
  const void* picture = image;
  if (source >= 4) {
    if (!IP_Buffer) return;
    IP_YUV_Buffer32(image, IP_Buffer);
    picture = IP_Buffer;
  }
  const int32_t softness = int32_t(parameters[4] + 0.5f);
  if (softness > 0) {
    if (!IP_Buffer) return;
    uint32_t* table = static_cast<uint32_t*>(IP_Buffer);
    IP_Sum_Area_Table_Channel(picture, table, byte, 4, alphaWeighted);
    IP_Rect_Filter_Float(table, softness, softness, values);
  } else {
    IP_Channel_To_Float(picture, values, byte, 4, alphaWeighted);
  }

  Displacement = values, Step = step, Columns = columns, Rows = rows, Vertices = vertices;
  Normals = normals, Flipped = flipped;
  AmountX = float(double(parameters[0]) * 0.01);
  AmountY = float(double(parameters[1]) * 0.01);
  AmountZ = parameters[2] / 255.0f;
  Centre = parameters[3];
  Sideways = std::fabs(AmountX) >= 0.01f || std::fabs(AmountY) >= 0.01f;

  const bool along = surfaceType != CO_SURFACE_SQUARE && direction == 1 && normals;
  if (!along) {
    MpFork(DisplaceFixedWorker, WorkSize(), 0);
  } else {
    if (!updateNormals) ActionSurfaceNormals(columns, rows, vertices, normals, 0, flipped);
    // Tangents come from the grid as it was: no row's new positions feed another's.
    static std::vector<float> before;
    const size_t n = size_t(columns) * size_t(rows) * 3;
    before.assign(&vertices[0][0], &vertices[0][0] + n);
    Original = reinterpret_cast<const Point*>(before.data());
    Displacement = values, Step = step, Columns = columns, Rows = rows, Vertices = vertices;
    Normals = normals, Flipped = flipped;
    MpFork(DisplaceAlongWorker, WorkSize(), 0);
    Original = nullptr;
  }
  Displacement = nullptr;
  if (normals && updateNormals) ActionSurfaceNormals(columns, rows, vertices, normals, 0, flipped);
}
