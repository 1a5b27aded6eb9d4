/*
 * Builds and combines 4 x 4 matrices in memory in the manner of the IRIS GL calls, and converts
 * points between viewport and normalised coordinates. Points are row vectors, so in a chain of
 * mh3d_mul calls the leftmost factor acts first and each new step is multiplied on the right. The
 * product, inverse and transpose go through a local matrix, which lets the view builders use out
 * as both operand and result. Nothing is stored between calls, and only stereo_perspective changes
 * the state of GL itself.
 */
#include "channels/mh3d.h"

#include <cmath>
#include <cstring>

#include "channels/math.h"
#include "platform/irisgl/gl.h"

namespace {

constexpr double RadiansPerDegree = 0.017453292519943295;
constexpr double Pi = 3.141592653589793;

void Identity(mh3d_matrix m) {
  std::memset(m, 0, sizeof(mh3d_matrix));
  m[0][0] = m[1][1] = m[2][2] = m[3][3] = 1;
}

void Zero(mh3d_matrix m) { std::memset(m, 0, sizeof(mh3d_matrix)); }

// Uses memcpy, so the two matrices must not overlap; the callers pass a local source.
void Store(const mh3d_matrix src, mh3d_matrix dst) { std::memcpy(dst, src, sizeof(mh3d_matrix)); }

void RotationZ(float c, float s, mh3d_matrix out) {
  Identity(out);
  out[0][0] = c, out[0][1] = s, out[1][0] = -s, out[1][1] = c;
}

}  // namespace

void mh3d_gl_translate(float x, float y, float z, mh3d_matrix out) {
  Identity(out);
  out[3][0] = x, out[3][1] = y, out[3][2] = z;
}

void mh3d_gl_scale(float x, float y, float z, mh3d_matrix out) {
  Identity(out);
  out[0][0] = x, out[1][1] = y, out[2][2] = z;
}

// Takes degrees, while mh3d_gl_rotate takes tenths. An axis letter other than x, y or z in either
// case leaves the identity.
void mh3d_gl_rot(float degrees, char axis, mh3d_matrix out) {
  float a = float(degrees * RadiansPerDegree);
  float c = float(std::cos(double(a))), s = float(std::sin(double(a)));
  Identity(out);
  switch (axis) {
    case 'x':
    case 'X':
      out[1][1] = c, out[1][2] = s, out[2][1] = -s, out[2][2] = c;
      break;
    case 'y':
    case 'Y':
      // The signs are the reverse of the x and z cases because a positive turn about y takes z
      // towards x.
      out[0][0] = c, out[0][2] = -s, out[2][0] = s, out[2][2] = c;
      break;
    case 'z':
    case 'Z':
      RotationZ(c, s, out);
      break;
    default:
      break;
  }
}

void mh3d_gl_rotate(int32_t tenths, char axis, mh3d_matrix out) {
  // Dividing by 10.0 keeps the fraction: 455 becomes 45.5 degrees.
  mh3d_gl_rot(float(tenths / 10.0), axis, out);
}

// Maps l..r and b..t onto -1..1 and negates z. With l = 0 and r = 640 the scale is 2 / 640 and the
// offset -1, so x = 640 lands on 1.
void mh3d_gl_ortho2(float l, float r, float b, float t, mh3d_matrix out) {
  Zero(out);
  out[0][0] = float(2.0 / (double(r) - l));
  out[1][1] = float(2.0 / (double(t) - b));
  out[2][2] = -1;
  out[3][0] = -(r + l) / (r - l);
  out[3][1] = -(t + b) / (t - b);
  out[3][3] = 1;
}

void mh3d_gl_ortho(float l, float r, float b, float t, float n, float f, mh3d_matrix out) {
  mh3d_gl_ortho2(l, r, b, t, out);
  // Replaces the plain z negation so that z = -n maps to -1 and z = -f to 1.
  out[2][2] = float(-2.0 / (double(f) - n));
  out[3][2] = -(f + n) / (f - n);
}

void mh3d_gl_window(float l, float r, float b, float t, float n, float f, mh3d_matrix out) {
  Zero(out);
  out[0][0] = float(2.0 * n / (double(r) - l));
  out[1][1] = float(2.0 * n / (double(t) - b));
  out[2][0] = (r + l) / (r - l);
  out[2][1] = (t + b) / (t - b);
  out[2][2] = -(f + n) / (f - n);
  // Puts -z into w, so the later division by w makes distant things smaller. At z = -n the z
  // result is -n and w is n, which gives -1.
  out[2][3] = -1;
  out[3][2] = float(-2.0 * f * n / (double(f) - n));
}

void mh3d_gl_perspective(int32_t fovy, float aspect, float n, float f, mh3d_matrix out) {
  // fovy is in tenths of a degree, and fovy / 3600 * Pi is half of it in radians: 900 gives pi / 4
  // and k = 1.
  float k = 1.0f / float(std::tan(double(fovy) / 3600.0 * Pi));
  Zero(out);
  out[0][0] = k / aspect;
  out[1][1] = k;
  out[2][2] = -(f + n) / (f - n);
  out[2][3] = -1;
  out[3][2] = float(-2.0 * f * n / (double(f) - n));
}

// eye is the signed sideways offset of the eye. Both vertical edges shift by eye / convergence *
// n, so that after the view is moved by -eye, a point straight ahead at the convergence distance
// falls in the middle of the frustum for either eye. The convergence must not be zero.
void stereo_frustum(int32_t fovy, float aspect, float n, float, float convergence, float eye,
                    float* left, float* right, float* bottom, float* top) {
  float ty = float(std::tan(fovy * 0.5 / 10 * RadiansPerDegree));
  float tx = float(std::tan(fovy * double(aspect) * 0.5 / 10 * RadiansPerDegree));
  *top = n * ty;
  *bottom = -*top;
  *left = -tx * n - (eye / convergence) * n;
  *right = tx * n - (eye / convergence) * n;
}

void stereo_perspective(int32_t fovy, float aspect, float n, float f, float convergence,
                        float eye) {
  float l, r, b, t;
  stereo_frustum(fovy, aspect, n, f, convergence, eye, &l, &r, &b, &t);
  window(l, r, b, t, n, f);
  // GL multiplies the translation on the left, so points are shifted before the frustum applies,
  // the order mh3d_stereo_perspective gets by passing shift first.
  translate(-eye, 0, 0);
}

void mh3d_stereo_perspective(int32_t fovy, float aspect, float n, float f, float convergence,
                             float eye, mh3d_matrix out) {
  float l, r, b, t;
  stereo_frustum(fovy, aspect, n, f, convergence, eye, &l, &r, &b, &t);
  mh3d_gl_window(l, r, b, t, n, f, out);
  mh3d_matrix shift;
  mh3d_gl_translate(-eye, 0, 0, shift);
  mh3d_mul(out, shift, out);
}

// The pan is in normalised units before zooming, hence its product with zoom: x becomes (x + panX)
// * zoom.
void mh3d_normalized_zoom_pan(float panX, float panY, float zoom, mh3d_matrix out) {
  mh3d_gl_scale(zoom, zoom, 1, out);
  out[3][0] = panX * zoom;
  out[3][1] = panY * zoom;
}

void mh3d_viewport_zoom_pan(float x, float y, float panX, float panY, float zoom,
                            const float vp[4], float* outX, float* outY, mh3d_matrix out) {
  // The zoom centre is cut to a whole pixel: a viewport of 0..639 gives 319, not 319.5.
  float cx = float(std::trunc((double(vp[0]) + vp[1]) * 0.5));
  float cy = float(std::trunc((double(vp[2]) + vp[3]) * 0.5));
  *outX = std::trunc(((x + panX) - cx) * zoom);
  *outY = std::trunc(((y + panY) - cy) * zoom);
  float n1x, n1y, n2x, n2y;
  viewport_to_normalized_v2d(x, y, vp, &n1x, &n1y);
  // The truncated position is taken back through the zoom, so the matrix pans by the same
  // whole-pixel step as the returned point. For vp 0..639, x = 319, panX = 10 and zoom = 2, *outX
  // is 20 here, the normalised pan is 2 * 10 / 640 = 0.03125 and *outX ends as 339. The centre is
  // added only afterwards, because this line needs the offset alone.
  viewport_to_normalized_v2d(*outX / zoom + cx, *outY / zoom + cy, vp, &n2x, &n2y);
  mh3d_normalized_zoom_pan(n2x - n1x, n2y - n1y, zoom, out);
  *outX += cx;
  *outY += cy;
}

// Pixels count as having width: -1 and 1 lie half a pixel outside the first and last ones. In
// 0..639, x = 319.5 gives 0 and x = 0 gives -0.9984375.
void viewport_to_normalized_v2d(float x, float y, const float vp[4], float* nx, float* ny) {
  *nx = float(2.0 * (double(x) - (double(vp[0]) - 0.5)) / (double(vp[1]) - vp[0] + 1) - 1);
  *ny = float(2.0 * (double(y) - (double(vp[2]) - 0.5)) / (double(vp[3]) - vp[2] + 1) - 1);
}

void v2d_normalized_to_viewport(float nx, float ny, const float vp[4], float* x, float* y) {
  *x = float((double(vp[0]) - 0.5) + (double(nx) + 1) * 0.5 * (double(vp[1]) - vp[0] + 1));
  *y = float((double(vp[2]) - 0.5) + (double(ny) + 1) * 0.5 * (double(vp[3]) - vp[2] + 1));
}

// Unlike the 2D conversion, this one maps the viewport limits themselves to -1 and 1, with no
// half-pixel margin: in 0..639, 639 gives exactly 1.
void viewport_to_normalized_vh3d(int16_t x, int16_t y, int32_t z, const float vp[4],
                                 int32_t zMin, int32_t zMax, H3D* out) {
  out->x = float((x - (double(vp[0]) + vp[1]) * 0.5) / ((double(vp[1]) - vp[0]) * 0.5));
  out->y = float((y - (double(vp[2]) + vp[3]) * 0.5) / ((double(vp[3]) - vp[2]) * 0.5));
  out->z = float((z - (double(zMin) + zMax) * 0.5) / ((double(zMax) - zMin) * 0.5));
  out->w = 1;
}

// Divides by w, then truncates and limits to the integer range. A quotient that is NaN gives 0,
// and an infinite one stops at an end of the range.
void vh3d_normalized_to_viewport(const H3D* h, const float vp[4], int32_t zMin, int32_t zMax,
                                 int16_t* x, int16_t* y, int32_t* z) {
  *x = MathTruncSaturated<int16_t>(double(h->x / h->w) * (double(vp[1]) - vp[0]) * 0.5 +
                                   (double(vp[1]) + vp[0]) * 0.5);
  *y = MathTruncSaturated<int16_t>(double(h->y / h->w) * (double(vp[3]) - vp[2]) * 0.5 +
                                   (double(vp[3]) + vp[2]) * 0.5);
  *z = MathTruncSaturated<int32_t>(double(h->z / h->w) * (double(zMax) - zMin) * 0.5 +
                                   (double(zMin) + zMax) * 0.5);
}

// Angles are in tenths of a degree. The world is turned by the negated azimuth, incidence and
// twist in that order and then pushed back by distance, which amounts to moving the viewer the
// other way.
void mh3d_gl_polarview(float distance, int32_t azimuth, int32_t incidence, int32_t twist,
                       mh3d_matrix out) {
  mh3d_matrix r;
  mh3d_gl_rotate(-azimuth, 'z', out);
  mh3d_gl_rotate(-incidence, 'x', r);
  mh3d_mul(out, out, r);
  mh3d_gl_rotate(-twist, 'z', r);
  mh3d_mul(out, out, r);
  mh3d_gl_translate(0, 0, -distance, r);
  mh3d_mul(out, out, r);
}

void mh3d_gl_lookat(float ex, float ey, float ez, float px, float py, float pz, int32_t twist,
                    mh3d_matrix out) {
  float dx = px - ex, dy = py - ey, dz = pz - ez;
  float sx = dx * dx, sy = dy * dy, sz = dz * dz;
  float rxz = float(std::sqrt(double(sx) + sz));
  float r = float(std::sqrt(double(sx) + sy + sz));
  mh3d_gl_translate(-ex, -ey, -ez, out);
  mh3d_matrix m;
  // Turns about y until the target has x = 0 and lies on the -z side. When looking straight up or
  // down rxz is near zero and there is no heading, so the step is skipped to avoid the division.
  if (rxz >= 0.0001f) {
    Identity(m);
    m[0][0] = (ez - pz) / rxz, m[0][2] = -dx / rxz;
    m[2][0] = dx / rxz, m[2][2] = (ez - pz) / rxz;
    mh3d_mul(out, out, m);
  }
  // Tilts about x so the target ends at (0, 0, -r). If the eye and the target coincide this is
  // skipped too, leaving only the translation and the twist.
  if (r >= 0.0001f) {
    Identity(m);
    m[1][1] = rxz / r, m[1][2] = (ey - py) / r;
    m[2][1] = -(ey - py) / r, m[2][2] = rxz / r;
    mh3d_mul(out, out, m);
  }
  double a = -twist / 1800.0 * Pi;
  RotationZ(float(std::cos(a)), float(std::sin(a)), m);
  mh3d_mul(out, out, m);
}

void mh3d_add(mh3d_matrix out, const mh3d_matrix a, const mh3d_matrix b) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out[i][j] = a[i][j] + b[i][j];
}

void mh3d_sub(mh3d_matrix out, const mh3d_matrix a, const mh3d_matrix b) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out[i][j] = a[i][j] - b[i][j];
}

void mh3d_scale(mh3d_matrix out, float s, const mh3d_matrix a) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out[i][j] = s * a[i][j];
}

void mh3d_mul(mh3d_matrix out, const mh3d_matrix a, const mh3d_matrix b) {
  mh3d_matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a[i][k] * b[k][j];
      r[i][j] = s;
    }
  Store(r, out);
}

float mh3d_determinant(const mh3d_matrix m) {
  float d = 0;
  for (int j = 0; j < 4; ++j) {
    // The 3 x 3 minor without row 0 and column j.
    float n[3][3];
    for (int r = 1; r < 4; ++r)
      for (int c = 0, k = 0; c < 4; ++c)
        if (c != j) n[r - 1][k++] = m[r][c];
    // Expansion along row 0; the sign alternates with the column.
    float minor = n[0][0] * (n[1][1] * n[2][2] - n[1][2] * n[2][1]) -
                  n[0][1] * (n[1][0] * n[2][2] - n[1][2] * n[2][0]) +
                  n[0][2] * (n[1][0] * n[2][1] - n[1][1] * n[2][0]);
    d += (j % 2 ? -1.0f : 1.0f) * m[0][j] * minor;
  }
  return d;
}

float mh3d_cofactor(const mh3d_matrix m, int row, int column) {
  static const float sign[4] = {1, -1, 1, -1};
  mh3d_matrix minor;
  // The nine kept elements fill the upper left corner, and the identity's last row and column make
  // the 4 x 4 determinant equal to that of the 3 x 3 part.
  Identity(minor);
  for (int r = 0, i = 0; r < 4; ++r) {
    if (r == row) continue;
    for (int c = 0, j = 0; c < 4; ++c)
      if (c != column) minor[i][j++] = m[r][c];
    ++i;
  }
  return mh3d_determinant(minor) * sign[row] * sign[column];
}

// determinant must be that of m, as mh3d_determinant returns it, and must not be zero; it is not
// checked.
void mh3d_invert(mh3d_matrix out, float determinant, const mh3d_matrix m) {
  float k = float(1.0 / double(determinant));
  mh3d_matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r[i][j] = mh3d_cofactor(m, j, i) * k;
  Store(r, out);
}

void mh3d_transpose(mh3d_matrix out, const mh3d_matrix m) {
  mh3d_matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r[i][j] = m[j][i];
  Store(r, out);
}

void mh3d_transform_point_H3D(H3D* out, const mh3d_matrix m, const H3D* p) {
  // Collected locally because out may be p, as in mh3d_transform_point_3D.
  float v[4];
  for (int j = 0; j < 4; ++j)
    v[j] = p->x * m[0][j] + p->y * m[1][j] + p->z * m[2][j] + p->w * m[3][j];
  *out = {v[0], v[1], v[2], v[3]};
}

// Row 3 is left out, so translation has no effect on a vector; w is passed through unchanged.
void mh3d_transform_vector_H3D(H3D* out, const mh3d_matrix m, const H3D* v) {
  float r[3];
  for (int j = 0; j < 3; ++j) r[j] = v->x * m[0][j] + v->y * m[1][j] + v->z * m[2][j];
  *out = {r[0], r[1], r[2], v->w};
}

void mh3d_transform_point_3D(float out[3], const mh3d_matrix m, const float p[3]) {
  H3D h = {p[0], p[1], p[2], 1};
  mh3d_transform_point_H3D(&h, m, &h);
  // The division by w applies perspective; for a matrix whose last column is 0, 0, 0, 1 it divides
  // by 1.
  out[0] = h.x / h.w, out[1] = h.y / h.w, out[2] = h.z / h.w;
}

void mh3d_transform_vector_3D(float out[3], const mh3d_matrix m, const float v[3]) {
  H3D h = {v[0], v[1], v[2], 1};
  mh3d_transform_vector_H3D(&h, m, &h);
  out[0] = h.x, out[1] = h.y, out[2] = h.z;
}
