#include "channels/chCamera.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

#include "channels/chPathDisplay.h"
#include "channels/chUtils.h"
#include "channels/mh3d.h"
#include "platform/irisgl/calllog.h"
#include "platform/irisgl/device.h"
#include "platform/irisgl/gl.h"

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

void ExpectNear(const MathMatrix a, const MathMatrix b, float tolerance, const char* what) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(a[i][j], b[i][j], tolerance) << what << " " << i << j;
}

// An off-screen window of 200 x 200 pixels in single-matrix mode, in which the picks load
// the cameras' whole world-to-clip matrices.
class Headless : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    unsetenv("ZELKO_EVENTS");
    irisgl::setScreenSize(200, 200);
    prefposition(0, 199, 0, 199);
    noborder();
    gid_ = winopen("camera");
    ASSERT_GT(gid_, 0);
    RGBmode();
    gconfig();
  }
  // The pointer's valuators get their full range back: later tests of the program drag
  // beyond this window.
  void TearDown() override {
    setvaluator(MOUSEX, 0, -32768, 32767);
    setvaluator(MOUSEY, 0, -32768, 32767);
    winclose(gid_);
  }
  void PointerAt(short x, short y) {
    setvaluator(MOUSEX, x, 0, 199);
    setvaluator(MOUSEY, y, 0, 199);
  }
  int32_t gid_ = 0;
};

}  // namespace

TEST(ChUtils, ProjectPointTable) {
  MathMatrix m;
  MathMatrixIdentity(m);
  m[3][3] = 2;  // w = 2: the view volume is the cube of half side 2
  struct Case {
    float p[3];
    int32_t inside;
    float x, y;
  } cases[] = {
      {{0, 0, 0}, 1, 0, 0},       {{1, -1, 0.5f}, 1, 0.5f, -0.5f},
      {{2, 2, 2}, 1, 1, 1},       {{-2, -2, -2}, 1, -1, -1},  // boundaries are inside
      {{0, 0, -2.1f}, 0, 9, 9},   {{0, 0, 2.1f}, 0, 9, 9},
      {{-2.1f, 0, 0}, 0, 9, 9},   {{2.1f, 0, 0}, 0, 9, 9},
      {{0, -2.1f, 0}, 0, 9, 9},   {{0, 2.1f, 0}, 0, 9, 9},
      {{NaN, 0, 0}, 0, 9, 9},     {{0, NaN, 0}, 0, 9, 9},  // not a number: in no volume
      {{0, 0, NaN}, 0, 9, 9},     {{NaN, NaN, NaN}, 0, 9, 9},
  };
  for (const Case& c : cases) {
    float x = 9, y = 9;
    EXPECT_EQ(ChProjectPoint(c.p, m, &x, &y), c.inside) << c.p[0] << " " << c.p[1] << " " << c.p[2];
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
}

// A matrix with a NaN entry in any place, or one that takes every point to w = 0, leaves
// the point outside, with x and y untouched.
TEST(ChUtils, ProjectPointUnderADegenerateMatrix) {
  const float point[3] = {1, -1, 0.5f};
  for (int entry = -1; entry < 16; ++entry) {
    MathMatrix m;
    MathMatrixIdentity(m);
    m[3][3] = 2;
    if (entry < 0) {
      for (auto& row : m)
        for (float& v : row) v = 0;
    } else {
      m[entry / 4][entry % 4] = NaN;
    }
    float x = 9, y = 9;
    EXPECT_EQ(ChProjectPoint(point, m, &x, &y), 0) << "entry " << entry;
    EXPECT_EQ(x, 9) << "entry " << entry;
    EXPECT_EQ(y, 9) << "entry " << entry;
  }
}

TEST(ChCamera, AttributesZoomDollyOrbit) {
  ChCameraStruct* cam = ChCameraAllocate();
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(ChCameraGetAttribute(cam, ChCameraEyeZ), 500);
  ChCameraSetAttribute(cam, 21, 5);
  EXPECT_EQ(ChCameraGetAttribute(cam, 21), 0.0f);
  ChCameraSetAttribute(cam, ChCameraJitterY, 0.25f);
  EXPECT_EQ(cam->jitterY, 0.25f);

  ChCameraSetOrtho(cam, 0, -10, 10, -5, 5, -100, 100);
  ChCameraZoom(cam, -1);
  EXPECT_EQ(cam->winLeft, 10);
  EXPECT_FLOAT_EQ(cam->winRight, 10.0001f);
  EXPECT_EQ(cam->winBottom, 5);
  EXPECT_FLOAT_EQ(cam->winTop, 5.0001f);
  ChCameraZoom(cam, 0);
  EXPECT_EQ(cam->winRight, 0);
  EXPECT_EQ(cam->winTop, 0);

  // Orbit does nothing on an orthographic camera or without movement.
  MathVector from = {10, 0, 0}, to = {0, 0, 0};
  MathVector eye = cam->eye;
  ChCameraOrbit(cam, &from, &to);
  EXPECT_EQ(cam->eye.x, eye.x);
  ChCameraSetPerspective(cam, 45, 1, 1, 1000);
  ChCameraOrbit(cam, &to, &to);
  EXPECT_EQ(cam->eye.x, eye.x);
  ChCameraOrbit(cam, &from, &to);  // back on the sphere of radius 500
  EXPECT_GT(cam->eye.x, 0);
  EXPECT_NEAR(VctDst(&cam->eye, &cam->interest), 500, 500 * 0.025f);

  // A dolly longer than the distance takes the eye past the point of interest.
  ChCameraSetPosition(cam, 0, 0, 100);
  MathVector d = {150, 0, 0};
  ChCameraDoily(cam, &d);
  EXPECT_LT(cam->eye.z, 0);
  ChCameraZoom(cam, 2);
  EXPECT_LT(cam->eye.z, -60);

  MathVector p = {5, 2, 3};
  ChCameraSetOrtho(cam, 1, -1, 1, -1, 1, -1, 1);
  ChCameraSetAutoWorkingPlane(cam, &p, 0);
  EXPECT_EQ(cam->plane[0], 1);
  EXPECT_EQ(cam->plane[3], -5);

  // A copy keeps the destination's GL object and post matrix.
  ChCameraStruct* other = ChCameraAllocate();
  other->postMatrix[0][0] = 3;
  int32_t object = other->glObject;
  EXPECT_NE(object, cam->glObject);
  ChCameraCopy(cam, other);
  EXPECT_EQ(other->glObject, object);
  EXPECT_EQ(other->postMatrix[0][0], 3);
  EXPECT_EQ(other->orthoType, 1);
  ChCameraDispose(&other);
  ChCameraDispose(&cam);
  EXPECT_EQ(cam, nullptr);
}

// The stored matrix is lookat x projection: equal to the product of the homogeneous
// builders and to what Mesa's own calls leave.
TEST_F(Headless, StoredMatrixEqualsBuildersAndMesa) {
  struct Case {
    const char* what;
    std::function<void(ChCameraStruct*)> set;
    std::function<void(mh3d_matrix)> builder;
    std::function<void()> mesa;
  } cases[] = {
      {"perspective", [](ChCameraStruct* c) { ChCameraSetPerspective(c, 45, 1.5f, 0.5f, 100); },
       [](mh3d_matrix m) { mh3d_gl_perspective(450, 1.5f, 0.5f, 100, m); },
       [] { gluPerspective(45, 1.5, 0.5, 100); }},
      {"ortho", [](ChCameraStruct* c) { ChCameraSetOrtho(c, 0, -20, 30, -10, 15, 1, 80); },
       [](mh3d_matrix m) { mh3d_gl_ortho(-20, 30, -10, 15, 1, 80, m); },
       [] { glOrtho(-20, 30, -10, 15, 1, 80); }},
      {"window", [](ChCameraStruct* c) { ChCameraSetWindow(c, -1, 2, -1.5f, 1, 1, 50); },
       [](mh3d_matrix m) { mh3d_gl_window(-1, 2, -1.5f, 1, 1, 50, m); },
       [] { glFrustum(-1, 2, -1.5, 1, 1, 50); }},
  };
  for (const Case& c : cases) {
    ChCameraStruct* cam = ChCameraAllocate();
    c.set(cam);
    ChCameraSetViewport(cam, 0, 199, 0, 199);
    ChCameraSetPosition(cam, 10, 20, 30);
    ChCameraSetPointOfInterest(cam, -4, 0.5f, -2);
    ChCameraSetup(cam);
    MathMatrix stored, look, projection, product;
    ChCameraGetMatrix(cam, stored);
    mh3d_gl_lookat(10, 20, 30, -4, 0.5f, -2, 0, look);
    c.builder(projection);
    MathMatrixMult(look, projection, product);
    float scale = 0;
    for (auto& row : product)
      for (float v : row) scale = std::fmax(scale, std::fabs(v));
    ExpectNear(stored, product, 1e-5f * scale, c.what);

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    c.mesa();
    gluLookAt(10, 20, 30, -4, 0.5, -2, 0, 1, 0);
    MathMatrix mesa;
    glGetFloatv(GL_PROJECTION_MATRIX, &mesa[0][0]);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    ExpectNear(stored, mesa, 1e-5f * scale, c.what);
    ChCameraDispose(&cam);
  }
}

// A roll and that roll plus whole turns store the same matrix, also past the +-3276.7
// degrees the GL's twist holds in tenths, and when the roll times ten overflows a float.
TEST_F(Headless, RollWholeTurnsGiveTheSameMatrix) {
  const auto matrixFor = [](float roll, MathMatrix out) {
    ChCameraStruct* cam = ChCameraAllocate();
    ChCameraSetViewport(cam, 0, 199, 0, 199);
    ChCameraSetPerspective(cam, 40, 1, 1, 10000);
    const MathVector eye = {0, 0, 500}, interest = {0, 0, 0};
    ChCameraSetLookat(cam, &eye, &interest, roll);
    ChCameraSetup(cam);
    ChCameraGetMatrix(cam, out);
    ChCameraDispose(&cam);
  };
  const float rolls[][2] = {
      {60, 420}, {60, -3180},                                 // within the twist's range
      {60, 3300}, {10, 360010}, {0, 3600}, {36.7f, 3636.7f},  // beyond it
      {36.8f, 3276.8f}, {37, 3277}, {-36.8f, -3276.8f},       // at its ends
      {280, 1e9f}, {0, FLT_MAX}, {0, -FLT_MAX},               // huge, and ten times overflows
  };
  for (const auto& r : rolls) {
    MathMatrix a, b;
    matrixFor(r[0], a);
    matrixFor(r[1], b);
    char what[64];
    std::snprintf(what, sizeof what, "%g and %g", r[0], r[1]);
    ExpectNear(a, b, 1e-4f, what);
  }
}

// A field of view as the GL's angle in tenths: one past the short's range is held at its
// end, and one that is not a number is 0, as the equal frustums the setup gives show.
TEST_F(Headless, FieldOfViewBeyondTheAngleIsHeldAtItsEnds) {
  const auto frustumFor = [](float fov) {
    ChCameraStruct* cam = ChCameraAllocate();
    ChCameraSetViewport(cam, 0, 199, 0, 199);
    ChCameraSetPerspective(cam, fov, 1, 1, 100);
    std::vector<irisgl::GLCall> calls;
    irisgl::setCallLog(&calls);
    ChCameraSetup(cam);
    irisgl::setCallLog(nullptr);
    ChCameraDispose(&cam);
    for (const irisgl::GLCall& c : calls)
      if (c.name == "window") return c.args;
    return std::vector<double>();
  };
  const float fovs[][2] = {
      {4000, 3276.7f},   {1e9f, 3276.7f},   {1e10f, 3276.7f}, {Inf, 3276.7f},
      {-4000, -3276.8f}, {-1e10f, -3276.8f}, {-Inf, -3276.8f}, {NaN, 0},
  };
  for (const auto& v : fovs) {
    const std::vector<double> held = frustumFor(v[1]);
    ASSERT_EQ(held.size(), 6u) << "fov " << v[1];
    EXPECT_EQ(frustumFor(v[0]), held) << "fov " << v[0] << " as " << v[1];
  }
}

TEST_F(Headless, JitterRayAndProjection) {
  ChCameraStruct* cam = ChCameraAllocate();
  ChCameraSetViewport(cam, 0, 199, 0, 199);
  ChCameraSetOrtho(cam, 0, -50, 50, -50, 50, 1, 1000);
  ChCameraSetup(cam);
  MathMatrix plain, jittered;
  ChCameraGetMatrix(cam, plain);
  ChCameraSetJitter(cam, 0.5f, 0.5f);
  ChCameraSetup(cam);
  ChCameraGetMatrix(cam, jittered);
  // Bounds moved by -0.25: a world point lands 0.25 further right, 0.005 in clip units.
  EXPECT_NEAR(jittered[3][0] - plain[3][0], 0.25f * 2 / 100, 1e-6f);
  ChCameraSetJitter(cam, 0, 0);

  ChCameraSetPerspective(cam, 40, 1, 1, 1000);
  ChCameraSetPosition(cam, 30, 40, 200);
  ChCameraSetPointOfInterest(cam, 5, -5, 10);
  MathVector origin, dir;
  ChCameraScreenRay(cam, 100, 100, &origin, &dir);
  // The ray through the viewport centre passes within a pixel of the point of interest.
  MathVector toPoi;
  VctSub(&cam->interest, &origin, &toPoi);
  MathVector across;
  VctCross(&toPoi, &dir, &across);
  float pixel = 2 * VctDst(&cam->eye, &cam->interest) * std::tan(20 * M_PI / 180) / 200;
  EXPECT_LT(VctLen(&across) / VctLen(&dir), pixel);

  // Near and far points agree with gluUnProject at depths 0 and 1.
  MathMatrix m;
  ChCameraGetMatrix(cam, m);
  double model[16], proj[16];
  for (int i = 0; i < 16; ++i) {
    model[i] = i % 5 == 0 ? 1 : 0;
    proj[i] = (&m[0][0])[i];
  }
  const GLint vp[4] = {0, 0, 200, 200};
  double nx, ny, nz, fx, fy, fz;
  gluUnProject(37, 150, 0, model, proj, vp, &nx, &ny, &nz);
  gluUnProject(37, 150, 1, model, proj, vp, &fx, &fy, &fz);
  Coord n[3], f[3];
  mapw(cam->glObject, 37, 150, &n[0], &n[1], &n[2], &f[0], &f[1], &f[2]);
  EXPECT_NEAR(n[0], nx, 1e-3);
  EXPECT_NEAR(n[2], nz, 1e-3);
  EXPECT_NEAR(f[0], fx, 1e-3 * std::fabs(fx) + 1e-3);
  EXPECT_NEAR(f[1], fy, 1e-3 * std::fabs(fy) + 1e-3);

  // A point behind the eye does not project; the point of interest lands in the centre.
  int16_t sx = -1, sy = -1;
  MathVector behind = {60, 85, 400};
  EXPECT_EQ(ChCameraProjectPoint(cam, &behind, &sx, &sy), 0);
  EXPECT_EQ(ChCameraProjectPoint(cam, &cam->interest, &sx, &sy), 1);
  EXPECT_NEAR(sx, 100, 1);
  EXPECT_NEAR(sy, 100, 1);
  // Nor does a point that is not a number; the pixel stays as it was.
  const MathVector notANumber = {NaN, -5, 10};
  EXPECT_EQ(ChCameraProjectPoint(cam, &notANumber, &sx, &sy), 0);
  EXPECT_NEAR(sx, 100, 1);

  // The working plane z = 0 under the centre is near the point of interest's shadow.
  MathVector hit = {7, 7, 7};
  ChCameraSetWorkingPlane(cam, 0, 0, 1, -10);
  EXPECT_EQ(ChCameraScreenToWorld(cam, 100, 100, &hit), 1);
  EXPECT_NEAR(hit.z, 10, 0.01f);
  EXPECT_NEAR(hit.x, 5, 1.5f);
  ChCameraDispose(&cam);
}

TEST_F(Headless, PickingCameraPartsAndPathHandles) {
  ChCameraStruct* view = ChCameraAllocate();
  ChCameraSetViewport(view, 0, 199, 0, 199);
  ChCameraSetOrtho(view, 0, -100, 100, -100, 100, -1000, 1000);
  ChCameraStruct* target = ChCameraAllocate();
  ChCameraSetPerspective(target, 45, 1, 10, 60);
  ChCameraSetPosition(target, -50, 0, 0);
  ChCameraSetPointOfInterest(target, 50, 0, 0);
  int32_t part = 9;
  PointerAt(100 + 50, 100);  // world (50, 0): the point of interest's cross
  EXPECT_EQ(ChCameraPick(target, 10, view, &part), 1);
  EXPECT_EQ(part, 1);
  PointerAt(100 - 50, 100);
  EXPECT_EQ(ChCameraPick(target, 10, view, &part), 1);
  EXPECT_EQ(part, 0);
  PointerAt(5, 190);
  EXPECT_EQ(ChCameraPick(target, 10, view, &part), 0);
  EXPECT_EQ(part, -1);

  // A closed four-key path shows three key handles; a tangent handle beats the key under it.
  ChannelStruct* timing = ChAllocate("timing");
  ChPathStruct* path = ChPathAllocate("p", 3, timing, nullptr);
  const float keys[4][3] = {{-60, -60, 0}, {60, -60, 0}, {60, 60, 0}, {-60, 60, 0}};
  for (int i = 0; i < 4; ++i) ChPathAddKey(path, float(i * 10), keys[i]);
  ChPathSetClosed(path, 1);
  ChPathUpdateCurve(path);
  pushmatrix();
  ChCameraSetup(view);
  popmatrix();
  int32_t what = 0, index = 0;
  // One world unit is one pixel in this view.
  PointerAt(100 + 60, 100 + 60);  // world (60, 60): key 2
  EXPECT_EQ(ChPathHandlesPick(path, view, 0, &what, &index), 1);
  EXPECT_EQ(what, ChPathWhatKey);
  EXPECT_EQ(index, 2);
  PointerAt(100 - 60, 100 + 60);  // the closing duplicate's place shows no handle of its own
  EXPECT_EQ(ChPathHandlesPick(path, view, 0, &what, &index), 0);
  EXPECT_EQ(index, -1);
  // Put key 1's right handle on key 2 and pick there with tangents.
  ChPathKeyStruct* k1 = ChPathGetKeyByIndex(path, 1);
  ChPathSetContinuity(path, k1, 0);
  const float onKey2[3] = {60, 60, 0};
  ChPathMoveTangent(path, k1, 1, onKey2);
  PointerAt(100 + 60, 100 + 60);
  EXPECT_EQ(ChPathHandlesPick(path, view, 1, &what, &index), 1);
  EXPECT_EQ(what, ChPathWhatRightTangent);
  EXPECT_EQ(index, 1);
  // The curve passes under a sample point, not through the centre.
  ChPathUpdateCurve(path);
  const short cx = short(100 + std::lround(path->samples[50][0]));
  const short cy = short(100 + std::lround(path->samples[50][1]));
  PointerAt(cx, cy);
  EXPECT_EQ(ChPathPick(path, view), 1);
  PointerAt(100, 100);
  EXPECT_EQ(ChPathPick(path, view), 0);
  ChPathStruct* two[2] = {nullptr, path};
  PointerAt(cx, cy);
  EXPECT_EQ(ChPathArrayPick(two, 2, view, &index), 1);
  EXPECT_EQ(index, 1);

  ChPathDispose(&path);
  ChDispose(&timing);
  ChCameraDispose(&target);
  ChCameraDispose(&view);
}

// By frames, a path is one vertex a frame of its timing channel's span, drawn and picked
// alike; keys further apart than a channel holds keys, or at frames where a step of one
// frame no longer advances, give the sampled curve instead (as a one-key channel does).
TEST_F(Headless, PathByFramesOverTimingSpans) {
  ChCameraStruct* view = ChCameraAllocate();
  ChCameraSetViewport(view, 0, 199, 0, 199);
  ChCameraSetOrtho(view, 0, -100, 100, -100, 100, -1000, 1000);
  const double far53 = 9007199254740992.0;  // 2^53
  const int Sampled = -1;
  struct Case {
    const char* name;
    double first, last;
    int vertices;
  } cases[] = {
      {"ten frames apart", 0, 10, 11},
      {"negative and fractional frames", -2.5, 7, 10},
      {"two keys on one frame", 3, 3, 1},
      {"two thousand frames", 0, 2000, 2001},
      {"just over a channel's keys apart", 0, double(ChMaxKeys) + 1, Sampled},
      {"1e7 frames apart", 0, 1e7, Sampled},
      {"from -1e30 to 1e30", -1e30, 1e30, Sampled},
      {"a first key at -2^53", -far53, 0, Sampled},
      {"two keys on one frame at -2^54", -2 * far53, -2 * far53, Sampled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChannelStruct* timing = ChAllocate("timing");
    ChPathStruct* path = ChPathAllocate("p", 3, timing, nullptr);
    const float a[3] = {-60, -60, 0}, b[3] = {60, 40, 0};
    ChPathAddKey(path, 0, a);
    ChPathAddKey(path, 10, b);
    ASSERT_EQ(ChGetSize(timing), 2);
    // The timing keys' frames as a setup file may give them (any finite frame, keys may share
    // one).
    timing->keys[0].frame = float(c.first);
    timing->keys[1].frame = float(c.last);
    timing->dirty = 1;
    ChPathUpdateCurve(path);
    const size_t expected =
        c.vertices == Sampled ? size_t(path->sampleCount) + 1 : size_t(c.vertices);
    std::vector<irisgl::GLCall> calls;
    const auto vertices = [&](const std::function<void()>& draw) {
      calls.clear();
      irisgl::setCallLog(&calls);
      draw();
      irisgl::setCallLog(nullptr);
      size_t n = 0;
      for (const auto& call : calls) n += call.name == "v3f";
      return n;
    };
    EXPECT_EQ(vertices([&] { ChPathDrawSpline(path, 1); }), expected);
    EXPECT_EQ(vertices([&] { ChPathPick(path, view); }), expected);
    ChPathDispose(&path);
    ChDispose(&timing);
  }
  ChCameraDispose(&view);
}
