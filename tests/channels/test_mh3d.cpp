/*
 * Compares the mh3d matrix builders with the matrices OpenGL and GLU produce for the same
 * arguments, then checks products, inverses, transforms and viewport conversions against values
 * worked out by hand. The first test needs a window, because the reference matrices are read back
 * from the GL matrix stack; the others are plain arithmetic. ExpectNear does the element-wise
 * comparison, and a tolerance of 0 makes it demand equality.
 */
#include "channels/mh3d.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <limits>

#include "platform/irisgl/gl.h"
#include "platform/irisgl/internal.h"

namespace {

void ExpectNear(const mh3d_matrix a, const mh3d_matrix b, float tolerance, const char* what) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(a[i][j], b[i][j], tolerance) << what << " " << i << j;
}

}  // namespace

// The matrices Mesa leaves after its own calls, read back from an off-screen window; OpenGL's
// column-major memory is the row-vector matrix element for element.
TEST(Mh3d, BuildersEqualWhatMesaLoads) {
  unsetenv("DISPLAY");
  unsetenv("ZELKO_EVENTS");
  irisgl::setScreenSize(32, 32);
  prefposition(0, 31, 0, 31);
  int32_t gid = winopen("mh3d");
  ASSERT_GT(gid, 0);
  // Both callbacks of a case must describe the same matrix in their own units: gluPerspective
  // takes 45 degrees where mh3d_gl_perspective takes 450 tenths.
  struct Case {
    const char* what;
    std::function<void()> gl;
    std::function<void(mh3d_matrix)> ours;
  } cases[] = {
      {"ortho", [] { glOrtho(-2, 3, -1, 4, 0.5, 20); },
       [](mh3d_matrix m) { mh3d_gl_ortho(-2, 3, -1, 4, 0.5f, 20, m); }},
      {"frustum", [] { glFrustum(-1, 2, -1.5, 1, 1, 50); },
       [](mh3d_matrix m) { mh3d_gl_window(-1, 2, -1.5f, 1, 1, 50, m); }},
      {"perspective", [] { gluPerspective(45, 1.5, 0.1, 100); },
       [](mh3d_matrix m) { mh3d_gl_perspective(450, 1.5f, 0.1f, 100, m); }},
      {"lookat", [] { gluLookAt(1, 2, 3, -4, 0.5, -2, 0, 1, 0); },
       [](mh3d_matrix m) { mh3d_gl_lookat(1, 2, 3, -4, 0.5f, -2, 0, m); }},
      {"lookat behind", [] { gluLookAt(0, 0, -5, 3, -1, 4, 0, 1, 0); },
       [](mh3d_matrix m) { mh3d_gl_lookat(0, 0, -5, 3, -1, 4, 0, m); }},
  };
  for (const Case& c : cases) {
    glMatrixMode(GL_MODELVIEW);
    // The GL calls multiply onto the current matrix, so each case starts from the identity. The
    // result has to be read before the pop, which brings back the matrix from before the case.
    glPushMatrix();
    glLoadIdentity();
    c.gl();
    mh3d_matrix mesa, ours;
    glGetFloatv(GL_MODELVIEW_MATRIX, &mesa[0][0]);
    glPopMatrix();
    c.ours(ours);
    ExpectNear(ours, mesa, 1e-5f, c.what);
  }
  winclose(gid);
}

TEST(Mh3d, RotationsProductsAndInverse) {
  mh3d_matrix m, r;
  mh3d_gl_rot(90, 'z', m);
  H3D p = {1, 0, 0, 1};
  // Source and destination are the same point, so the transform must not read a coordinate it has
  // already overwritten.
  mh3d_transform_point_H3D(&p, m, &p);
  EXPECT_NEAR(p.x, 0, 1e-6);
  EXPECT_NEAR(p.y, 1, 1e-6);
  EXPECT_EQ(p.w, 1);
  mh3d_gl_rot(37, 'q', m);
  mh3d_matrix identity;
  mh3d_gl_scale(1, 1, 1, identity);
  ExpectNear(m, identity, 0, "axis q");
  mh3d_gl_rotate(900, 'x', m);
  mh3d_gl_rot(90, 'x', r);
  ExpectNear(m, r, 0, "tenths");

  const mh3d_matrix a = {{2, 1, 0, 0}, {0, 3, 1, 0}, {1, 0, 4, 0}, {1, 2, 3, 1}};
  mh3d_matrix square, expected;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      expected[i][j] = 0;
      for (int k = 0; k < 4; ++k) expected[i][j] += a[i][k] * a[k][j];
      square[i][j] = a[i][j];
    }
  // All three arguments are one matrix; expected was computed from the untouched a.
  mh3d_mul(square, square, square);
  ExpectNear(square, expected, 1e-5f, "m m");

  mh3d_matrix inverse, product;
  // The caller supplies the determinant, here 25; the destination comes first and the source last.
  mh3d_invert(inverse, mh3d_determinant(a), a);
  mh3d_mul(product, inverse, a);
  ExpectNear(product, identity, 1e-5f, "inverse");

  mh3d_matrix shift;
  mh3d_gl_translate(5, 6, 7, shift);
  float v[3] = {1, 2, 3}, out[3];
  mh3d_transform_vector_3D(out, shift, v);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[2], 3);
  mh3d_transform_point_3D(out, shift, v);
  EXPECT_EQ(out[0], 6);
}

TEST(Mh3d, ViewportRoundTripAndLookatStraightUp) {
  const float vp[4] = {0, 99, 0, 99};
  float nx, ny, x, y;
  // The viewport bounds are inclusive, giving 100 pixels, and a pixel stands for its centre: pixel
  // 0 maps to 2 * 0.5 / 100 - 1 = -0.99 and pixel 99 to 0.99.
  viewport_to_normalized_v2d(0, 99, vp, &nx, &ny);
  EXPECT_NEAR(nx, -0.99f, 1e-6);
  EXPECT_NEAR(ny, 0.99f, 1e-6);
  v2d_normalized_to_viewport(nx, ny, vp, &x, &y);
  EXPECT_NEAR(x, 0, 1e-5);
  EXPECT_NEAR(y, 99, 1e-5);

  mh3d_matrix m;
  mh3d_gl_lookat(1, 2, 3, 1, 9, 3, 0, m);  // the first rotation is skipped
  EXPECT_NEAR(m[0][0], 1, 1e-6);
  EXPECT_NEAR(m[3][0], -1, 1e-6);
}

// A point far outside the view, on the eye plane (w 0) or of no number still converts: each
// coordinate is truncated toward zero and stops at the end of its integer's range, and one of
// no number gives 0.
TEST(Mh3d, NormalizedToViewportSaturates) {
  // Coordinates scale as (n + 1) * 1919 / 2, so -1.002 gives about -1.92 and truncates to -1,
  // where rounding down would give -2. With w 0, x and y divide to infinities and saturate, while
  // z is 0 / 0 and becomes 0.
  const float vp[4] = {0, 1919, 0, 1079};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    H3D h;
    int16_t x, y;
    int32_t z;
  } cases[] = {
      {"inside", {-1.002f, 0, 0, 1}, -1, 539, 8388607},
      {"far right", {40, 0, 0, 1}, INT16_MAX, 539, 8388607},
      {"far left and below", {-40, -80, 0, 1}, INT16_MIN, INT16_MIN, 8388607},
      {"on the eye plane", {0.5f, -0.5f, 0, 0}, INT16_MAX, INT16_MIN, 0},
      {"deep", {0, 0, 1e4f, 1}, 959, 539, INT32_MAX},
      {"behind", {0, 0, -1e4f, 1}, 959, 539, INT32_MIN},
      {"no number", {nan, 0, 0, 1}, 0, 539, 8388607},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int16_t x = 7, y = 7;
    int32_t z = 7;
    vh3d_normalized_to_viewport(&c.h, vp, 0, 0xffffff, &x, &y, &z);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(z, c.z);
  }
}
