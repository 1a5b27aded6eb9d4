/*
 * Checks the channel math against literal results worked out by hand and against Eigen's
 * double-precision answers. ToEigen hands a matrix to Eigen for the inverse, while RotationXYZ
 * turns extracted angles back into a matrix to compare with the one they came from. The tests
 * share no state, and the random ones use fixed seeds, so a failing trial can be repeated. Several
 * tolerances are wide because vector lengths rest on an approximate square root.
 */
#include "channels/math.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <limits>
#include <random>

namespace {

// Angles are in degrees. The z and y turns are combined first and x joins last; the extraction
// tests depend on this order, since the same angles composed otherwise give another matrix.
void RotationXYZ(float x, float y, float z, MathMatrix out) {
  const double k = 3.141592653589793 / 180;
  MathVector X = {1, 0, 0}, Y = {0, 1, 0}, Z = {0, 0, 1};
  MathMatrix rx, ry, rz, t;
  MathMatrixRotation(&X, float(x * k), rx);
  MathMatrixRotation(&Y, float(y * k), ry);
  MathMatrixRotation(&Z, float(z * k), rz);
  MathMatrixMult(rz, ry, t);
  MathMatrixMult(t, rx, out);
}

Eigen::Matrix4d ToEigen(const MathMatrix m) {
  Eigen::Matrix4d e;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) e(i, j) = m[i][j];
  return e;
}

}  // namespace

TEST(Math, VectorEdgeCases) {
  MathVector tiny = {0.00005f, 0, 0};
  EXPECT_NEAR(VctUnit(&tiny), 0.00005f, 1e-6);
  EXPECT_EQ(tiny.x, 0.00005f);
  MathVector v = {1, 2, 0};
  // Exact comparison pins the approximate root: the true length is 2.2361. For ones the root is
  // 1.7265625 instead of 1.7321, so each component becomes 0.57919 and the new length 1.0032, not
  // 1; a more accurate root would fail here.
  EXPECT_EQ(VctLen(&v), 2.234375f);
  MathVector ones = {1, 1, 1};
  EXPECT_EQ(VctUnit(&ones), 1.7265625f);
  EXPECT_NEAR(std::sqrt(3.0) * ones.x, 1.0032, 1e-4);

  MathVector a = {0, 0, 0}, b = {1, 0, 0}, c = {0, 1, 0}, d = {2, 0, 0}, n;
  EXPECT_EQ(VctTriNormal(&a, &b, &d, &n, MathEpsilon), 0);
  EXPECT_EQ(n.x, 0);
  EXPECT_EQ(n.z, 0);
  EXPECT_EQ(VctTriNormal(&a, &b, &c, &n, MathEpsilon), 1);
  EXPECT_EQ(n.z, 1);

  // Parallel vectors whose fast-root product would pass 1, and a zero vector.
  MathVector p = {3, 4.0001f, 0}, q = {3, 4, 0}, zero = {0, 0, 0};
  EXPECT_TRUE(std::isfinite(VctAngle(&p, &q)));
  EXPECT_NEAR(VctAngle(&b, &c), M_PI / 2, 1e-6);
  EXPECT_EQ(VctSignedAngle(&zero, &b), 0.0f);
  EXPECT_NEAR(VctSignedAngle(&b, &c), M_PI / 2, 1e-6);
}

TEST(Math, PlaneAndSphereHits) {
  MathVector o = {0, 0, 0}, along = {1, 0, 0}, up = {0, 0, 1}, out = {9, 9, 9};
  EXPECT_EQ(MathPlaneIntersection(&o, &along, 0, 0, 1, -5, &out), 0);  // parallel
  EXPECT_EQ(out.x, 9);
  // The plane is ax + by + cz + d = 0, so d = 5 puts it at z = -5. A crossing at a negative
  // distance along the ray still counts as a hit.
  ASSERT_EQ(MathPlaneIntersection(&o, &up, 0, 0, 1, 5, &out), 1);      // behind the origin
  EXPECT_FLOAT_EQ(out.z, -5);

  MathVector centre = {0, 0, 10}, inside = {0, 0, 9};
  EXPECT_EQ(MathSphereIntersection(&inside, &up, &centre, 2, &out), 0);
  ASSERT_EQ(MathSphereIntersection(&o, &up, &centre, 2, &out), 1);
  EXPECT_FLOAT_EQ(out.z, 8);
  MathVector off = {5, 0, 0};
  // The ray passes 5 units from the centre, so the answer is the surface point facing it: x = 2 at
  // height 10. The 0.03 leaves room for the approximate root.
  ASSERT_EQ(MathSphereClosest(&off, &up, &centre, 2, &out), 1);       // the ray misses
  EXPECT_NEAR(out.x, 2, 0.03);
  EXPECT_NEAR(out.z, 10, 1e-5);
}

TEST(Math, InverseAgreesWithEigen) {
  // The zero at [0][0] cannot serve as a pivot, so an elimination has to exchange rows. zeroColumn
  // has no usable value anywhere in its second column; that inversion returns 0 and leaves the
  // identity in out.
  MathMatrix zeroCorner = {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 2, 0}, {3, 4, 5, 1}};
  MathMatrix zeroColumn = {{1, 0, 2, 0}, {3, 0, 4, 0}, {5, 0, 6, 0}, {7, 0, 8, 1}};
  MathMatrix out;
  ASSERT_EQ(MathMatrixInvert(zeroCorner, out), 1);
  EXPECT_TRUE((ToEigen(out) - ToEigen(zeroCorner).inverse()).cwiseAbs().maxCoeff() < 1e-5);
  EXPECT_EQ(MathMatrixInvert(zeroColumn, out), 0);
  EXPECT_EQ(MathMatrixIsIdentity(out), 1);

  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-2, 2);
  for (int trial = 0; trial < 50; ++trial) {
    MathMatrix m;
    for (auto& row : m)
      for (float& e : row) e = u(rng);
    Eigen::Matrix4d expected = ToEigen(m).inverse();
    ASSERT_EQ(MathMatrixInvert(m, out), 1);
    double scale = expected.cwiseAbs().maxCoeff();
    EXPECT_LT((ToEigen(out) - expected).cwiseAbs().maxCoeff(), 1e-4 * scale) << trial;
  }

  MathMatrix rigid, rigidInverse, product;
  RotationXYZ(10, 20, 30, rigid);
  rigid[3][0] = 4, rigid[3][1] = -5, rigid[3][2] = 6;
  MathMatrixInvertOrthoNormal(rigid, rigidInverse);
  MathMatrixMult(rigid, rigidInverse, product);
  EXPECT_EQ(MathMatrixIsIdentity(product), 1);

  MathMatrix nearlyAffine;
  RotationXYZ(0, 0, 30, nearlyAffine);
  nearlyAffine[3][3] = 0.999f;
  EXPECT_EQ(MathMatrixIsOrthogonal(nearlyAffine), 0);
}

TEST(Math, SolverAgreesWithEigen) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-3, 3);
  const int n = 5, m = 2;
  float aData[n][n], bData[n][m];
  float* a[n];
  float* b[n];
  Eigen::MatrixXd A(n, n), B(n, m);
  for (int i = 0; i < n; ++i) {
    a[i] = aData[i];
    b[i] = bData[i];
    for (int j = 0; j < n; ++j) A(i, j) = aData[i][j] = u(rng);
    for (int j = 0; j < m; ++j) B(i, j) = bData[i][j] = u(rng);
  }
  // The solver works in place through the row pointers: b comes back as the solution and a as its
  // own inverse. A and B hold copies of the inputs, taken while filling, for Eigen to solve.
  ASSERT_EQ(MathMatrixSolveLinearSystem(a, n, b, m), 1);
  Eigen::MatrixXd X = A.fullPivLu().solve(B), Ainv = A.inverse();
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < m; ++j) EXPECT_NEAR(bData[i][j], X(i, j), 1e-3);
    for (int j = 0; j < n; ++j) EXPECT_NEAR(aData[i][j], Ainv(i, j), 1e-3);
  }

  float z0[2] = {0, 0}, z1[2] = {0, 0}, r0[1] = {1}, r1[1] = {2};
  float* za[2] = {z0, z1};
  float* zb[2] = {r0, r1};
  EXPECT_EQ(MathMatrixSolveLinearSystem(za, 2, zb, 1), 0);
}

TEST(Math, EulerAnglesAndContinuity) {
  // At y = 90 the x and z turns share one axis, so only their combination survives: x is expected
  // as 0 and z as 50 + 30 = 80, and at -90 as 50 - 30 = 20. The last case expects 200, not the
  // equivalent -160, because 200 is held.
  struct Case {
    float x, y, z, prevX, held;
    float ex, ey, ez;
  } cases[] = {
      {30, 20, 50, 30, 30, 30, 20, 50},
      {30, 90, 50, 0, 0, 0, 90, 80},
      {30, -90, 50, 0, 0, 0, -90, 20},
      {200, 0, 0, 200, 200, 200, 0, 0},
  };
  for (const Case& c : cases) {
    MathMatrix m;
    RotationXYZ(c.x, c.y, c.z, m);
    float x = c.held, y = c.ey, z = c.ez;
    MathMatrixExtractXYZRotation(m, c.prevX, c.ey, c.ez, &x, &y, &z);
    EXPECT_NEAR(x, c.ex, 0.25) << c.x << " " << c.y << " " << c.z;
    EXPECT_NEAR(y, c.ey, 0.25);
    EXPECT_NEAR(z, c.ez, 0.25);
  }

  // Random angles: the extracted angles rebuild the matrix, -90 degrees included, within
  // what the fast root leaves of y.
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-179, 179), half(-89, 89);
  for (int trial = 0; trial < 200; ++trial) {
    float ax = u(rng), ay = trial == 0 ? -90.0f : half(rng), az = u(rng);
    MathMatrix m, rebuilt;
    RotationXYZ(ax, ay, az, m);
    float x = 0, y = 0, z = 0;
    MathMatrixExtractXYZRotation(m, ax, ay, az, &x, &y, &z);
    RotationXYZ(x, y, z, rebuilt);
    // Matrices are compared instead of angles because different triples can describe the same
    // rotation.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) ASSERT_NEAR(rebuilt[i][j], m[i][j], 0.01) << trial;
  }
}

// Held and previous angles come from channels, files and the user, so they may be of any size
// or none: each extraction returns, keeps every output within half a turn of what it held,
// and a previous angle is read modulo 360.
TEST(Math, EulerAnglesFromAnyHeldOrPreviousValue) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  MathMatrix m;
  RotationXYZ(30, 20, 50, m);
  // The equivalents of 30 around a held 1000 are 750 and 1110; 1110 is only 110 away, so it wins.
  // An infinite or NaN held value has no nearest turn, and the plain 30 is expected.
  struct Case {
    float held, prevX;
    float ex;  // the x written, when it is known exactly
  } cases[] = {
      // 570 and -510 are half a turn from two equivalents: the result keeps the side the
      // angle approached the held value from.
      {1000, 0, 1110},     {570, 0, 390},        {-510, 0, -330},
      {1e9f, 0, nan},      {1e10f, 0, nan},      {1e12f, 0, nan},     {-1e10f, 0, nan},
      {inf, 0, 30},        {-inf, 0, 30},        {nan, 0, 30},
      {0, 1e10f, 30},      {0, -1e12f, 30},      {0, inf, nan},       {0, nan, nan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "held " << c.held << " previous " << c.prevX);
    float x = c.held, y = 0, z = 0;
    MathMatrixExtractXYZRotation(m, c.prevX, 20, 50, &x, &y, &z);
    if (!std::isnan(c.ex)) {
      EXPECT_NEAR(x, c.ex, 1e-3);
    }
    if (std::isfinite(c.held)) {
      // Near 1e10 adjacent floats are 1024 apart, so rounding alone can carry the result more than
      // 180 from the held value; the bound is widened by one spacing.
      const float ulp = std::nextafter(std::fabs(c.held), inf) - std::fabs(c.held);
      EXPECT_LE(std::fabs(double(x) - c.held), 180 + ulp);
    }
    EXPECT_TRUE(std::isfinite(y) && std::isfinite(z));
    if (std::fabs(x) < 1e6f) {  // either solution, a whole number of turns on
      MathMatrix rebuilt;
      RotationXYZ(std::remainder(x, 360.0f), y, z, rebuilt);
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(rebuilt[i][j], m[i][j], 0.01) << i << j;
    }
  }

  // A previous x a whole number of turns from solution 2's picks it.
  float x = 0, y = 0, z = 0;
  // The same rotation has a second triple, (x + 180, 180 - y, z + 180): 30, 20, 50 becomes -150,
  // 160, -130 once wrapped.
  MathMatrixExtractXYZRotation(m, -150 + 360 * 1000, 160, -130, &x, &y, &z);
  EXPECT_NEAR(x, -150, 0.25);
  EXPECT_NEAR(y, 160, 0.25);
  EXPECT_NEAR(z, -130, 0.25);
}

// The interpolation is truncated toward zero; past the int range it stops at the end, and a
// fraction of no number gives 0.
TEST(Math, IntLerpSaturates) {
  // From INT32_MIN to INT32_MAX is 4294967295, more than an int32 difference can hold, and
  // INT32_MAX as a float rounds up to 2147483648, so even t = 1 can land past the range.
  struct Case {
    int32_t a, b;
    float t;
    int32_t expected;
  } cases[] = {
      {0, 10, 0.55f, 5},
      {0, -10, 0.55f, -5},
      {0, INT32_MAX, 1, INT32_MAX},
      {INT32_MIN, INT32_MAX, 1, INT32_MAX},
      {INT32_MAX, INT32_MIN, 1, INT32_MIN},
      {0, 10, 1e10f, INT32_MAX},
      {0, 10, -1e10f, INT32_MIN},
      {0, 10, std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(int_lerp(c.a, c.b, c.t), c.expected) << c.a << " " << c.b << " " << c.t;
}

TEST(Math, CubicsAndTangents) {
  float prev[2] = {1, 0}, next[2] = {1, 0}, out[4] = {7, 7, 7, 7};
  EXPECT_EQ(MathCatmullRomTangent(2, prev, next, out), 0);
  float p4[4] = {0, 0, 0, 0}, n4[4] = {1, 1, 1, 1};
  out[0] = 7;
  // With four dimensions the call returns 1 yet leaves out[0] at 7, so a result of 1 does not
  // prove that a tangent was written.
  EXPECT_EQ(MathCatmullRomTangent(4, p4, n4, out), 1);
  EXPECT_EQ(out[0], 7);

  float a[3] = {-1, 0, 0}, cur[3] = {0, 0, 0}, b[3] = {3, 0, 0}, in[3], outPoint[3];
  MathBezierAutoTangents(3, 2, 0, 0, a, cur, b, in, outPoint);
  EXPECT_FLOAT_EQ(in[0], -0.25f);
  EXPECT_FLOAT_EQ(outPoint[0], 0.25f);
  // The previous point coincides with the current one, so the incoming handle has no length, while
  // the outgoing one is a quarter of the 3 units to b.
  MathBezierAutoTangents(3, 1, 1, 0, cur, cur, b, in, outPoint);
  EXPECT_EQ(in[0], 0);
  EXPECT_FLOAT_EQ(outPoint[0], 0.75f);

  float p0[1] = {0}, p1[1] = {1}, p2[1] = {3}, p3[1] = {4}, c3[1], c2[1], c1[1], c0[1], v[1];
  MathBezierCubicCoeff(1, p0, p1, p2, p3, c3, c2, c1, c0);
  MathEvaluateCubic(1, 0.5f, c3, c2, c1, c0, v);
  EXPECT_FLOAT_EQ(v[0], 0.125f * 0 + 0.375f * 1 + 0.375f * 3 + 0.125f * 4);
  MathCardinalCubicCoeff(1, 0.5f, p0, p1, p2, p3, c3, c2, c1, c0);
  MathEvaluateCubic(1, 1, c3, c2, c1, c0, v);
  EXPECT_FLOAT_EQ(v[0], 3);
}
