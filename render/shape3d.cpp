// The deformable layer shape: the record with its change tracking, and the flat grid, disc
// and sphere geometry with flat, analytic or grid normals. The flat grid, the flat normals
// and the grid normals are shared out row by row over all processors; the bent shapes and
// the smoothing run in the caller.
#include "render/shape3d.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "imgproc/mp.h"

namespace {

// Turns a grid of points into a flat, disc or sphere shape, with normals when asked. The setters
// compare new values with the stored ones and mark what has become stale; Shape3dComputePolygons
// then does the work, if any is due, and clears the marks. The bent shapes read sine and cosine
// tables that belong to the shape and are rebuilt only when marked. The vertex and normal arrays
// come from the caller, and with displacement on the vertices are input as well as output.
constexpr float Pi = float(M_PI);

// The shape the row workers compute; one shape at a time.
Shape3d* CurrentShape = nullptr;

// Points lie row by row, three floats each: at width 100, point (2, 1) starts at float 306.
// Normals use the same layout, and neither function checks its range.
float* vertexAt(const Shape3d* s, int32_t x, int32_t y) {
  return s->vertices + (size_t(y) * size_t(s->width) + size_t(x)) * 3;
}
float* normalAt(const Shape3d* s, int32_t x, int32_t y) {
  return s->normals + (size_t(y) * size_t(s->width) + size_t(x)) * 3;
}

// Divides v by its length; a vector of no length is left as it is.
void normalise(float* v) {
  const double length = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
  if (length <= 0.0) return;
  v[0] = float(v[0] / length);
  v[1] = float(v[1] / length);
  v[2] = float(v[2] / length);
}

// Runs row(y) for every row of the current shape, rows taken in turn by the workers.
template <void (*Row)(Shape3d*, int32_t)>
void rowsFork() {
  Shape3d* s = CurrentShape;
  for (int32_t y = MpForkNext(); y < s->height; y = MpForkNext()) Row(s, y);
}

template <void (*Row)(Shape3d*, int32_t)>
void forkRows(Shape3d* s) {
  CurrentShape = s;
  // The fork is sized by the number of points, but the workers take row numbers and stop at the
  // height. The shape may be cleared only after all of them have finished.
  MpFork(rowsFork<Row>, int32_t(s->width) * int32_t(s->height), 0);
  CurrentShape = nullptr;
}

void flatRow(Shape3d* s, int32_t y) {
  const float hx = float(s->width) * 0.5f, hy = float(s->height) * 0.5f;
  float* v = vertexAt(s, 0, y);
  for (int32_t x = 0; x < s->width; ++x, v += 3) {
    // Centred on half the width, so four columns lie at -2, -1, 0 and 1.
    v[0] = float(x) - hx;
    v[1] = float(y) - hy;
    v[2] = 0.0f;
  }
}

void flatNormalRow(Shape3d* s, int32_t y) {
  float* n = normalAt(s, 0, y);
  for (int32_t x = 0; x < s->width; ++x, n += 3) {
    n[0] = 0.0f;
    n[1] = 0.0f;
    n[2] = 1.0f;
  }
}

void gridNormalRow(Shape3d* s, int32_t y) {
  const int32_t w = s->width, h = s->height;
  // The last row has no row above it to form a cell; the worker of the row before fills it.
  if (y > h - 2) return;
  for (int32_t x = 0; x < w - 1; ++x) {
    const float* v = vertexAt(s, x, y);
    const float* right = vertexAt(s, x + 1, y);
    const float* up = vertexAt(s, x, y + 1);
    const float a[3] = {right[0] - v[0], right[1] - v[1], right[2] - v[2]};
    const float b[3] = {up[0] - right[0], up[1] - right[1], up[2] - right[2]};
    float* n = normalAt(s, x, y);
    // The cross product of the edge to the right and the edge from there to the upper point. On a
    // flat grid (1, 0, 0) and (-1, 1, 0) give (0, 0, 1), the same direction as the flat normals.
    n[0] = a[1] * b[2] - a[2] * b[1];
    n[1] = a[2] * b[0] - a[0] * b[2];
    n[2] = a[0] * b[1] - a[1] * b[0];
    normalise(n);
  }
  std::copy_n(normalAt(s, w - 2, y), 3, normalAt(s, w - 1, y));
  // Copied by the worker that has just finished row h - 2, so the source is complete and no other
  // worker writes the last row.
  if (y == h - 2) std::copy_n(normalAt(s, 0, y), size_t(w) * 3, normalAt(s, 0, y + 1));
}

// The normals after the vertices of the flat grid or a disc.
void planeNormals(Shape3d* s) {
  if (!s->normalsMode) return;
  // Displaced points need normals measured from the grid on each computation. Undisplaced, the
  // shape lies in the plane z = 0, so constant normals hold and are written only when marked.
  if (s->displacementOn) Shape3dGridNormals(s);
  else if (s->normalsDirty) Shape3dFlatNormals(s);
}

// Fills the angle tables of the box from the first column's (row's) angle by the step, the
// sum kept in single precision.
void fillTables(float* sines, float* cosines, int32_t first, int32_t last, float start, float step) {
  // The start angle belongs to the first index of the box, not to index 0. Entries outside the box
  // are not written.
  float a = start;
  for (int32_t i = first; i <= last; ++i, a += step) {
    sines[i] = std::sin(a);
    cosines[i] = std::cos(a);
  }
}

// The crop box, the centre of the whole grid (not of the box), the box's extents, the radius and
// the bend factor, where 0 is flat and 1 fully bent.
struct Bend {
  int32_t x0, x1, y0, y1;
  float cx, cy, dx, dy, r, f;
};

Bend bendOf(const Shape3d* s) {
  int16_t x0, x1, y0, y1;
  Shape3dGetCropBox(s, &x0, &x1, &y0, &y1);
  Bend b{x0, x1, y0, y1, float(s->width) * 0.5f, float(s->height) * 0.5f, 0, 0, 0, s->factor};
  // At least 1, so that a box of one column or row does not divide by zero.
  b.dx = std::max(float(x1 - x0), 1.0f);
  b.dy = std::max(float(y1 - y0), 1.0f);
  // A box of 0..99 by 0..49 gives (99 + 49 + 2) * 0.2 = 30.
  b.r = (b.dx + b.dy + 2.0f) * 0.2f;
  return b;
}

// Along x the columns cover half a turn and the rows a full one; otherwise the two are swapped. At
// factor 1, span 1 and offset 0 the half turn runs from -Pi/2 to Pi/2 and the full one from -Pi to
// Pi. The factor scales the angles as well as blending the positions.
void sphere(Shape3d* s, bool alongX) {
  const Bend b = bendOf(s);
  const float f = b.f, R = b.r;
  if (s->tablesDirty) {
    if (alongX) {
      const float cs = f * Pi / b.dx * s->spanX, rs = f * 2.0f * Pi / b.dy * s->spanY;
      fillTables(s->sinX, s->cosX, b.x0, b.x1, s->offsetX * (f * Pi / b.dx) - (Pi / 2) * s->spanX * f, cs);
      fillTables(s->sinY, s->cosY, b.y0, b.y1, s->offsetY * (f * 2.0f * Pi / b.dy) - Pi * s->spanY * f, rs);
    } else {
      const float cs = f * 2.0f * Pi / b.dx * s->spanX, rs = f * Pi / b.dy * s->spanY;
      fillTables(s->sinX, s->cosX, b.x0, b.x1, s->offsetX * (f * 2.0f * Pi / b.dx) - Pi * s->spanX * f, cs);
      fillTables(s->sinY, s->cosY, b.y0, b.y1, s->offsetY * (f * Pi / b.dy) - (Pi / 2) * s->spanY * f, rs);
    }
    s->tablesDirty = 0;
  }
  const bool depthOn = s->displacementOn && s->displaceC != 0;
  const bool analytic = (depthOn || s->normalsMode) && s->normals;
  const float depth = s->displaceC / 255.0f;
  for (int32_t y = b.y0; y <= b.y1; ++y) {
    for (int32_t x = b.x0; x <= b.x1; ++x) {
      float A, B;
      if (alongX) {
        A = f * R * s->sinX[x];
        B = R * s->cosX[x] * s->sinY[y];
      } else {
        A = R * s->cosY[y] * s->sinX[x];
        B = f * R * s->sinY[y];
      }
      const float C = R * s->cosX[x] * s->cosY[y] - R;
      // At factor 1 this is the vector from the sphere's centre; smaller factors lengthen z and
      // turn the normal towards the viewer's axis. The factor must not be zero here, and
      // Shape3dComputePolygons sends factors below 0.0001 to the flat grid.
      float n[3] = {A, B, C + R / f};
      const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      if (length > 0.0001f) {
        n[0] /= length;
        n[1] /= length;
        n[2] /= length;
      }
      float* v = vertexAt(s, x, y);
      // The flat position fades out as the factor rises, so the grid bends into the sphere without
      // a jump.
      float p[3] = {A + (1.0f - f) * (float(x) - b.cx), B + (1.0f - f) * (float(y) - b.cy), C + f * R};
      if (depthOn) {
        // The vertex's incoming z is the height, so it is read before the copy below overwrites
        // it. The heights must be supplied afresh before each computation. With displaceC at 51
        // the depth is 0.2, and a height of 10 moves the point 2 units along its normal.
        const float along = depth * v[2];
        p[0] += n[0] * along;
        p[1] += n[1] * along;
        p[2] += n[2] * along;
      }
      std::copy_n(p, 3, v);
      if (analytic) std::copy_n(n, 3, normalAt(s, x, y));
    }
  }
  // Displacement makes the sphere's own normals wrong for the new surface, so they are replaced by
  // measured ones.
  if (s->normalsMode && depthOn) Shape3dGridNormals(s);
}

}  // namespace

Shape3d* Shape3dAllocate(int16_t width, int16_t height) {
  if (width < 1 || height < 1) return nullptr;
  auto* s = new (std::nothrow) Shape3d;
  if (!s) return nullptr;
  s->width = width;
  s->height = height;
  s->sinX = new (std::nothrow) float[size_t(width)]();
  s->cosX = new (std::nothrow) float[size_t(width)]();
  s->sinY = new (std::nothrow) float[size_t(height)]();
  s->cosY = new (std::nothrow) float[size_t(height)]();
  // Disposal frees whichever tables were obtained and sets s to null, so the caller gets null and
  // not a partial shape.
  if (!s->sinX || !s->cosX || !s->sinY || !s->cosY) Shape3dDispose(&s);
  return s;
}

// Frees the tables and the record only; the vertex and normal arrays stay with the caller.
void Shape3dDispose(Shape3d** shape) {
  if (!shape || !*shape) return;
  Shape3d* s = *shape;
  delete[] s->sinX;
  delete[] s->cosX;
  delete[] s->sinY;
  delete[] s->cosY;
  delete s;
  *shape = nullptr;
}

// Each array needs width * height * 3 floats. Nothing is marked here, so new arrays are filled
// only after the polygons and normals have been touched.
void Shape3dSetBuffers(Shape3d* s, float* vertices, float* normals) {
  if (!s) return;
  s->vertices = vertices;
  s->normals = normals;
}

void Shape3dTouchPolygons(Shape3d* s) {
  if (s) s->polygonsDirty = 1;
}

void Shape3dTouchNormals(Shape3d* s) {
  if (s) s->normalsDirty = 1;
}

namespace {
// The first two marks are cleared by Shape3dComputePolygons, the table mark only by a disc or
// sphere, so it survives while the shape is flat.
void markAll(Shape3d* s) { s->polygonsDirty = s->normalsDirty = s->tablesDirty = 1; }
}  // namespace

void Shape3dSetShapeType(Shape3d* s, int32_t type) {
  if (!s) return;
  if (type != s->shapeType) markAll(s);
  s->shapeType = type;
}

void Shape3dSetNormals(Shape3d* s, int32_t normalsMode, int32_t smoothNormals) {
  if (!s) return;
  // Either mark makes Shape3dComputePolygons run the whole shape again, not just its normals.
  if (normalsMode != s->normalsMode || smoothNormals != s->smoothNormals) s->normalsDirty = 1;
  s->normalsMode = normalsMode;
  s->smoothNormals = smoothNormals;
}

void Shape3dSetCropping(Shape3d* s, int32_t on, int16_t x0, int16_t x1, int16_t y0, int16_t y1) {
  if (!s) return;
  const bool changed = on != s->cropOn || x0 != s->cropX0 || x1 != s->cropX1 || y0 != s->cropY0 || y1 != s->cropY1;
  // The flat grid ignores the crop box. The new box is stored all the same, and a later change of
  // type marks everything.
  if (changed && s->shapeType != 0) markAll(s);
  s->cropOn = on;
  s->cropX0 = x0;
  s->cropX1 = x1;
  s->cropY0 = y0;
  s->cropY1 = y1;
}

void Shape3dSetFactor(Shape3d* s, float factor) {
  if (!s) return;
  if (factor != s->factor && s->shapeType != 0) markAll(s);
  s->factor = factor;
}

void Shape3dSetDisplacement(Shape3d* s, int32_t on, float a, float b, float c) {
  if (!s) return;
  const auto moved = [](float from, float to) { return std::fabs(to - from) >= 0.0001f; };
  // The tables are left alone, as no angle depends on displacement. While it stays off, changed
  // amounts are stored without marking anything.
  if (on != s->displacementOn ||
      (on && (moved(s->displaceA, a) || moved(s->displaceB, b) || moved(s->displaceC, c)))) {
    s->polygonsDirty = 1;
    s->normalsDirty = 1;
  }
  s->displacementOn = on;
  s->displaceA = a;
  s->displaceB = b;
  s->displaceC = c;
}

void Shape3dSetTransform(Shape3d* s, float offsetX, float offsetY, float spanX, float spanY) {
  if (!s) return;
  const bool changed = offsetX != s->offsetX || offsetY != s->offsetY || spanX != s->spanX || spanY != s->spanY;
  // Offsets and spans enter only through the angle tables, which a nearly zero factor leaves
  // unused; raising the factor later marks them.
  if (changed && s->shapeType != 0 && s->factor > 0.0001f) markAll(s);
  s->offsetX = offsetX;
  s->offsetY = offsetY;
  s->spanX = spanX;
  s->spanY = spanY;
}

void Shape3dComputePolygons(Shape3d* s) {
  if (!s || !s->vertices || (!s->polygonsDirty && !s->normalsDirty)) return;
  // Types 1 and 2 are discs, 3 and 4 spheres; other types and tiny factors give the flat grid.
  if (s->factor < 0.0001f || s->shapeType <= 0 || s->shapeType > 4) Shape3dComputeFlat(s);
  else if (s->shapeType <= 2) Shape3dComputeDisc(s);
  else if (s->shapeType == 3) Shape3dComputeSphereX(s);
  else Shape3dComputeSphereY(s);
  s->polygonsDirty = 0;
  s->normalsDirty = 0;
}

void Shape3dGetCropBox(const Shape3d* s, int16_t* x0, int16_t* x1, int16_t* y0, int16_t* y1) {
  if (!s) return;
  if (!s->cropOn) {
    *x0 = 0, *x1 = int16_t(s->width - 1), *y0 = 0, *y1 = int16_t(s->height - 1);
    return;
  }
  // A box reaching past the grid would index the tables and arrays outside: only its part
  // inside the grid is taken.
  const auto inGrid = [](int16_t v, int16_t size) { return int16_t(std::clamp<int32_t>(v, 0, size - 1)); };
  // The corners may come in either order: at width 100, 120 and -5 become 99 and 0 and are then
  // sorted to 0..99.
  const int16_t ax = inGrid(s->cropX0, s->width), bx = inGrid(s->cropX1, s->width);
  const int16_t ay = inGrid(s->cropY0, s->height), by = inGrid(s->cropY1, s->height);
  *x0 = std::min(ax, bx), *x1 = std::max(ax, bx), *y0 = std::min(ay, by), *y1 = std::max(ay, by);
}

void Shape3dComputeFlat(Shape3d* s) {
  if (!s || !s->vertices) return;
  // With displacement on the vertices already hold the caller's displaced grid and must not be
  // overwritten.
  if (!s->displacementOn) forkRows<flatRow>(s);
  planeNormals(s);
}

void Shape3dComputeDisc(Shape3d* s) {
  if (!s || !s->vertices) return;
  const Bend b = bendOf(s);
  const bool byRows = s->shapeType == 2;
  if (s->tablesDirty) {
    // With no offset and span 1 the columns run from 0 to Pi. A span of 0.5 narrows this about the
    // middle, to Pi/4..3Pi/4.
    const float colStart = s->offsetX * Pi / b.dx + Pi / 2 - (Pi / 2) * s->spanX;
    const float rowStart = byRows ? s->offsetY * Pi / b.dy + Pi / 2 - (Pi / 2) * s->spanY
                                  : s->offsetY * Pi / b.dy - (Pi / 2) * s->spanY;
    fillTables(s->sinX, s->cosX, b.x0, b.x1, colStart, Pi / b.dx * s->spanX);
    fillTables(s->sinY, s->cosY, b.y0, b.y1, rowStart, Pi / b.dy * s->spanY);
    s->tablesDirty = 0;
  }
  const float f = b.f, R = b.r;
  for (int32_t y = b.y0; y <= b.y1; ++y) {
    for (int32_t x = b.x0; x <= b.x1; ++x) {
      float X, Y;
      // In type 2 each row becomes a horizontal chord of the circle; in type 1 each column becomes
      // a vertical one.
      if (byRows) {
        X = -R * s->cosX[x] * s->sinY[y];
        Y = -R * s->cosY[y];
      } else {
        X = -R * s->cosX[x];
        Y = R * s->sinX[x] * s->sinY[y];
      }
      float* v = vertexAt(s, x, y);
      if (s->displacementOn) {
        // Starts from the x and y already in the array and keeps z, so a second run without
        // refilling would bend the points further. The other branch starts from the flat grid and
        // can be repeated.
        v[0] += f * (X - v[0]);
        v[1] += f * (Y - v[1]);
      } else {
        const float px = float(x) - b.cx, py = float(y) - b.cy;
        v[0] = px + f * (X - px);
        v[1] = py + f * (Y - py);
        v[2] = 0.0f;
      }
    }
  }
  planeNormals(s);
}

void Shape3dComputeSphereX(Shape3d* s) {
  if (s && s->vertices) sphere(s, true);
}

void Shape3dComputeSphereY(Shape3d* s) {
  if (s && s->vertices) sphere(s, false);
}

void Shape3dFlatNormals(Shape3d* s) {
  if (s && s->normals) forkRows<flatNormalRow>(s);
}

void Shape3dGridNormals(Shape3d* s) {
  if (!s || !s->vertices || !s->normals || s->width < 2 || s->height < 2) return;
  forkRows<gridNormalRow>(s);
  if (s->smoothNormals) Shape3dSmoothNormals(s);
}

void Shape3dSmoothNormals(Shape3d* s) {
  if (!s || !s->normals) return;
  // Works in place: the right, upper and upper right neighbours are still unsmoothed when read,
  // because the scan goes upwards in x and y. Another order, or rows shared among workers, would
  // mix in smoothed values. The last row and column keep their normals.
  for (int32_t y = 0; y < s->height - 1; ++y) {
    for (int32_t x = 0; x < s->width - 1; ++x) {
      float* n = normalAt(s, x, y);
      const float* r = normalAt(s, x + 1, y);
      const float* u = normalAt(s, x, y + 1);
      const float* d = normalAt(s, x + 1, y + 1);
      for (int k = 0; k < 3; ++k) n[k] = n[k] + r[k] + u[k] + d[k];
      // Scales the sum of four back to unit length, so no division by four is needed.
      normalise(n);
    }
  }
}
