/*
 * Builds the affine matrices that place a stroke on the image or the screen, and uses them for
 * points, boxes and the graphics modelling matrix. The p_gen functions read the stroke's transform
 * at the geometry frame through p_getTrans and hand it to buildMatrix, differing in the angle,
 * centre and move they pass. The box functions carry the stroke's stored box through p_genMatrix,
 * widen it and clip it to a rectangle. Screen results depend on the shared zoom and pan, so they
 * hold only until either changes.
 */
#include "paint/stroke_matrix.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <numbers>
#include <utility>

#include "channels/math.h"
#include "paint/canvas.h"
#include "paint/stroke_params.h"
#include "paint/zoom.h"
#include "platform/irisgl/gl.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr uint8_t PasteStroke = 6;

struct Trans {
  float tx, ty, tz, sx, sy, sz, rx, ry, rz, cx, cy;
};

Trans readTrans(PaintStroke* s) {
  Trans t;
  p_getTrans(s, &t.tx, &t.ty, &t.tz, &t.sx, &t.sy, &t.sz, &t.rx, &t.ry, &t.rz, &t.cx, &t.cy);
  return t;
}

// Scale (stretched by the pixel ratio for a paste) and rotation about the centre, compressed by
// the pixel ratio, then moved to centre + move.
void buildMatrix(PaintStroke* s, const Trans& t, float angle, float cx, float cy, float moveX,
                 float moveY, float* m) {
  // Both ratios must be nonzero, since their reciprocals are taken below.
  float px, py;
  p_getPixelRatio(&px, &py);
  float sx = t.sx, sy = t.sy;
  // For a paste at angle 0 the stretch here and the squeeze below cancel: with px = 2 and sx = 1
  // the width factor is 2 x 1/2 = 1. Any other stroke keeps the squeeze and gets 1/2.
  if (s->type == PasteStroke) {
    sx *= px;
    sy *= py;
  }
  float a[9];
  p_genScaleRotateMatrix(a, cx, cy, sx, sy, angle);
  p_identityMatrix(m);
  m[0] = float(1.0 / double(px));
  m[4] = float(1.0 / double(py));
  // The scale and rotation must act before the squeeze, so they go in as the first factor;
  // swapping the two would shear a turned stroke differently.
  p_multMatrix(a, m);
  // The centre sits at the origin up to this point, so the squeeze happened about it. The move is
  // added afterwards and is therefore not divided by the pixel ratio.
  m[6] += cx + moveX;
  m[7] += cy + moveY;
}

// Widens the stroke's transformed box, truncates it into the outputs, and clips it to the
// inclusive rectangle; 0 when it lies wholly outside.
int32_t clipBox(const float* box, float widen, int32_t* x0, int32_t* y0, int32_t* x1,
                int32_t* y1, int32_t left, int32_t bottom, int32_t right, int32_t top) {
  *x0 = p_truncateSaturated(box[0] - widen);
  *y0 = p_truncateSaturated(box[1] - widen);
  *x1 = p_truncateSaturated(box[2] + widen);
  *y1 = p_truncateSaturated(box[3] + widen);
  // Both edges are compared with each limit, so the test holds whichever of the two is larger. On
  // this return the outputs keep their truncated, unclipped values.
  if ((*x0 < left && *x1 < left) || (*x0 > right && *x1 > right) ||
      (*y0 < bottom && *y1 < bottom) || (*y0 > top && *y1 > top))
    return 0;
  // With limits 0 and 719, edges 696 and 734 become 696 and 719.
  auto clamp = [](int32_t* v, int32_t lo, int32_t hi) { *v = *v < lo ? lo : *v > hi ? hi : *v; };
  clamp(x0, left, right);
  clamp(x1, left, right);
  clamp(y0, bottom, top);
  clamp(y1, bottom, top);
  return 1;
}

// Works on a copy because p_transformBBox overwrites its box; the stroke's own untransformed box
// must survive for the next call.
void transformedBox(PaintStroke* s, float* box) {
  float m[9];
  for (int i = 0; i < 4; ++i) box[i] = s->bbox[i];
  p_genMatrix(s, m);
  p_transformBBox(box, m);
}

}  // namespace

// The last row is chosen so that the centre lands on (0, 0). With centre (10, 0), scale 1 and 90
// degrees, the point (11, 0) goes to (0, 1); the caller adds the final position.
void p_genScaleRotateMatrix(float* m, float cx, float cy, float sx, float sy, float angle) {
  const float radians = float(double(angle) / 180.0 * std::numbers::pi);
  const float c = std::cos(radians), s = std::sin(radians);
  m[0] = sx * c;
  m[1] = sx * s;
  m[2] = 0;
  m[3] = -sy * s;
  m[4] = sy * c;
  m[5] = 0;
  m[6] = -cx * sx * c + cy * sy * s;
  m[7] = -cx * sx * s - cy * sy * c;
  m[8] = 1;
}

void p_genMatrix(PaintStroke* s, float* m) {
  const Trans t = readTrans(s);
  buildMatrix(s, t, t.rz, t.cx, t.cy, t.tx, t.ty, m);
}

// Leaving out the rotation keeps the box's height and width independent of how far the stroke is
// turned, which p_getTextSubdivisionSize relies on.
void p_genTranslateScaleMatrix(PaintStroke* s, float* m) {
  const Trans t = readTrans(s);
  buildMatrix(s, t, 0.0f, t.cx, t.cy, t.tx, t.ty, m);
}

void p_genScreenMatrix(PaintStroke* s, float* m) {
  const Trans t = readTrans(s);
  const int32_t zoom = PaintZoomNumeric.Value;
  const float z = p_getZfactor(zoom);
  float cx, cy;
  // The centre is a position and needs zoom and pan; the move is a distance, so it takes the zoom
  // factor alone.
  p_worldToScreen(zoom, TilePanX, TilePanY, &cx, &cy, t.cx, t.cy);
  buildMatrix(s, t, t.rz, cx, cy, t.tx * z, t.ty * z, m);
}

void p_loadModelingMatrix(PaintStroke* s, int32_t zoom, int32_t panX, int32_t panY) {
  if (!s) return;
  const Trans t = readTrans(s);
  const float z = p_getZfactor(zoom);
  float cx, cy, px, py;
  p_worldToScreen(zoom, panX, panY, &cx, &cy, t.cx, t.cy);
  p_getPixelRatio(&px, &py);
  // Each call multiplies onto the current matrix, and the last one issued acts first on a vertex.
  // Read upwards: centre to origin, scale, turn about x, y and z, squeeze by the pixel ratio, then
  // place at centre plus move. Reordering the calls changes the picture.
  translate(z * t.tx + cx, z * t.ty + cy, t.tz);
  scale(float(1.0 / double(px)), float(1.0 / double(py)), 1.0f);
  rot(t.rz, 'z');
  rot(t.ry, 'y');
  rot(t.rx, 'x');
  if (s->type == PasteStroke)
    scale(t.sx * px, t.sy * py, t.sz);
  else
    scale(t.sx, t.sy, t.sz);
  translate(-cx, -cy, 0.0f);
}

void p_loadTRS(PaintStroke* s) {
  p_loadModelingMatrix(s, PaintZoomNumeric.Value, TilePanX, TilePanY);
}

// The product is collected in a local array because every element of b is still needed while the
// rows are computed.
void p_multMatrix(const float* a, float* b) {
  float r[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
  for (int i = 0; i < 9; ++i) b[i] = r[i];
}

void p_identityMatrix(float* m) {
  for (int i = 0; i < 9; ++i) m[i] = (i % 4 == 0) ? 1.0f : 0.0f;
}

// Scale 2 with move (5, 0) has determinant 4 and gives first row 0.5, 0, -2.5. In mode 0 the point
// x = 9 returns to 4.5 - 2.5 = 2, and forwards 2 x 2 + 5 = 9. The result is not transposed, so
// mode 1 would not undo the matrix.
int32_t p_inverseMatrix(const float* m, float* r) {
  const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7],
               k = m[8];
  const double cof[9] = {e * k - f * h, -(d * k - f * g), d * h - e * g,
                         -(b * k - c * h), a * k - c * g, -(a * h - b * g),
                         b * f - c * e, -(a * f - c * d), a * e - b * d};
  const double det = a * (e * k - f * h) - b * (d * k - f * g) + c * (d * h - e * g);
  if (std::fabs(det) < 0.0001) {
    for (int i = 0; i < 9; ++i) r[i] = float(cof[i]);
    return 0;
  }
  for (int i = 0; i < 9; ++i) r[i] = float(cof[i] / det);
  return 1;
}

void p_transformPoint(const float* m, float* x, float* y, int32_t mode) {
  // Both old coordinates are kept, since the second formula needs x after *x has been replaced.
  const float px = *x, py = *y;
  if (mode == 1) {
    *x = px * m[0] + py * m[3] + m[6];
    *y = px * m[1] + py * m[4] + m[7];
  } else {
    *x = px * m[0] + py * m[1] + m[2];
    *y = px * m[3] + py * m[4] + m[5];
  }
}

void p_transformBBox(float* box, const float* m) {
  // The corners are copied before the loop starts to overwrite the box. All four are needed,
  // because under rotation any of them can become an extreme.
  const float corners[4][2] = {
      {box[0], box[1]}, {box[0], box[3]}, {box[2], box[3]}, {box[2], box[1]}};
  for (int i = 0; i < 4; ++i) {
    float x = corners[i][0], y = corners[i][1];
    p_transformPoint(m, &x, &y, 1);
    // The first corner replaces the old limits outright; otherwise the untransformed box would
    // stay inside the result.
    if (i == 0 || x < box[0]) box[0] = x;
    if (i == 0 || y < box[1]) box[1] = y;
    if (i == 0 || x > box[2]) box[2] = x;
    if (i == 0 || y > box[3]) box[3] = y;
  }
}

int32_t p_strokeScreenBBox(PaintStroke* s, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
  float box[4];
  transformedBox(s, box);
  const int32_t zoom = PaintZoomNumeric.Value;
  p_worldToScreen(zoom, TilePanX, TilePanY, &box[0], &box[1], box[0], box[1]);
  p_worldToScreen(zoom, TilePanX, TilePanY, &box[2], &box[3], box[2], box[3]);
  // Widening comes after the mapping, so the margin is 2 screen pixels at any zoom.
  return clipBox(box, 2.0f, x0, y0, x1, y1, PaintImageBufferX, PaintImageBufferY,
                 PaintImageBufferXX, PaintImageBufferYY);
}

int32_t p_strokeWorldBBox(PaintStroke* s, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
  float box[4];
  transformedBox(s, box);
  return clipBox(box, 4.0f, x0, y0, x1, y1, 0, 0, int32_t(FrameWidth) - 1,
                 int32_t(FrameHeight) - 1);
}

// Scales are factors compared with 1, and differences up to 0.0001 count as none. A full turn of
// 360 still counts as active; rx, ry and sz are not considered.
int32_t p_isTRSActive(PaintStroke* s) {
  if (!s) return 0;
  const Trans t = readTrans(s);
  for (float v : {t.tx, t.ty, t.tz, t.sx - 1.0f, t.sy - 1.0f, t.rz})
    if (std::fabs(v) > 0.0001f) return 1;
  return 0;
}

void p_getMinMax(float* x0, float* y0, float* x1, float* y1) {
  if (*x0 > *x1) std::swap(*x0, *x1);
  if (*y0 > *y1) std::swap(*y0, *y1);
}

void p_printMatrix(const float* m) {
  for (int i = 0; i < 3; ++i) std::printf("%g %g %g\n", double(m[i * 3]), double(m[i * 3 + 1]), double(m[i * 3 + 2]));
  std::printf("\n");
}

int32_t p_truncateSaturated(float v) { return MathTruncSaturated<int32_t>(v); }

int32_t p_screenPixel(float v) {
  constexpr float Limit = 1e9f;
  // Written as a negated comparison so that NaN, which fails every comparison, takes this branch
  // too.
  if (!(v > -Limit)) return -int32_t(Limit);
  return int32_t(std::min(v, Limit));
}
