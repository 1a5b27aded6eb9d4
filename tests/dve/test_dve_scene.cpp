// The DVE scene: the axis, object and shadow matrices against products built here from the
// channels, idle axes, links and labels, the paths' transforms, the trackball's place and
// radius, and the overlay as the viewer draws it.
#include <array>
#include <cmath>
#include <string>

#include "channels/chPath.h"
#include "platform/bytes/pixel.h"
#include "platform/irisgl/calllog.h"
#include "shell/graphics.h"
#include "shell/menu_draw.h"
#include "shell/viewer.h"
#include "tests/dve/dve_fixture.h"

namespace {

using Mat = std::array<std::array<double, 4>, 4>;

Mat identity() {
  Mat m{};
  for (int i = 0; i < 4; ++i) m[i][i] = 1;
  return m;
}
Mat mult(const Mat& a, const Mat& b) {
  Mat r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r[i][j] += a[i][k] * b[k][j];
  return r;
}
Mat translation(double x, double y, double z) {
  Mat m = identity();
  m[3][0] = x, m[3][1] = y, m[3][2] = z;
  return m;
}
Mat scaling(double x, double y, double z) {
  Mat m = identity();
  m[0][0] = x, m[1][1] = y, m[2][2] = z;
  return m;
}
// Rotations of row vectors (p' = p R) by degrees about an axis.
Mat rotation(double degrees, char axis) {
  const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
  Mat m = identity();
  const int i = axis == 'x' ? 1 : 0, j = axis == 'z' ? 1 : 2;
  m[i][i] = c, m[j][j] = c;
  if (axis == 'y') m[i][j] = -s, m[j][i] = s;
  else m[i][j] = s, m[j][i] = -s;
  return m;
}
Mat of(const MathMatrix m) {
  Mat r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r[i][j] = m[i][j];
  return r;
}

class DveSceneTest : public DveFixture {
 protected:
  void TearDown() override {
    GraphicsPixelAspectRatio = aspect;
    DveCameraType = 0;
    DveFixture::TearDown();
  }
  static void set(const std::string& group, float x, float y, float z) {
    ChSetValue(channel((group + "/x").c_str()), x);
    ChSetValue(channel((group + "/y").c_str()), y);
    ChSetValue(channel((group + "/z").c_str()), z);
  }
  static Mat value(const std::string& group, Mat (*make)(double, double, double), double factor = 1) {
    const auto v = [&](const char* c) { return double(ChGetCurrentValue(channel((group + "/" + c).c_str()))) * factor; };
    return make(v("x"), v("y"), v("z"));
  }
  // The matrix p' = p M of translate, rotate x, y, z, scale and shear of a group, applied in
  // that order to the points.
  static Mat placed(const std::string& g) {
    const auto r = [&](const char* c) { return double(ChGetCurrentValue(channel((g + "/rotate/" + c).c_str()))); };
    Mat m = value(g + "/translate", translation);
    m = mult(rotation(r("x"), 'x'), m);
    m = mult(rotation(r("y"), 'y'), m);
    m = mult(rotation(r("z"), 'z'), m);
    m = mult(value(g + "/scale", scaling, 0.01), m);
    const auto s = [&](const char* c) { return ChGetCurrentValue(channel((g + "/shear/" + c).c_str())) * 0.01f; };
    if (s("x") != 0 || s("y") != 0 || s("z") != 0) {
      MathMatrix shear;
      MatrixGetShear(s("x"), s("y"), s("z"), shear);
      m = mult(of(shear), m);
    }
    return m;
  }
  static void expectNear(const Mat& a, const Mat& b, const char* what) {
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) EXPECT_NEAR(a[i][j], b[i][j], 1e-3) << what << " [" << i << "][" << j << "]";
  }
  float aspect = GraphicsPixelAspectRatio;
};

TEST_F(DveSceneTest, ObjectAndShadowMatricesAreTheProductsOfTheirChannels) {
  set("axes/axis1/translate", 10, -20, 30);
  set("axes/axis1/rotate", 15, 0, 0);
  set("axes/axis3/scale", 50, 200, 100);
  set("axes/axis4/rotate", 0, 25, -40);
  set("object/translate", 5, 6, 7);
  set("object/rotate", 10, 20, 30);
  set("object/scale", 120, 80, 100);
  set("object/shear", 10, 0, 0);
  set("object/offset", 1, 2, 3);
  set("object/shadow/translate", -4, 8, 0);
  set("object/shadow/rotate", 0, 0, 12);
  set("object/shadow/scale", 90, 90, 100);
  GraphicsPixelAspectRatio = 1.25f;
  DveComputeAxes();

  Mat axes[4];
  Mat m = identity();
  for (int n = 0; n < 4; ++n) {
    const std::string g = "axes/axis" + std::to_string(n + 1);
    const auto r = [&](const char* c) { return double(ChGetCurrentValue(channel((g + "/rotate/" + c).c_str()))); };
    m = mult(value(g + "/translate", translation), m);
    m = mult(rotation(r("x"), 'x'), m);
    m = mult(rotation(r("y"), 'y'), m);
    m = mult(rotation(r("z"), 'z'), m);
    m = mult(value(g + "/scale", scaling, 0.01), m);
    axes[n] = m;
    expectNear(of(DveAxisMatrices[n]), m, ("axis " + std::to_string(n + 1)).c_str());
  }
  const Mat placement = mult(placed("object"), axes[3]);
  const Mat object = mult(scaling(1.25, 1, 1), mult(value("object/offset", translation), placement));
  const Mat shadow = placed("object/shadow");

  // As the GL builds them on the current matrix.
  const auto gl = [](void (*apply)()) {
    MathMatrix out;
    pushmatrix();
    loadmatrix(MathIdentityMatrix);
    apply();
    getmatrix(out);
    popmatrix();
    return of(out);
  };
  expectNear(gl(DveObjectPlacement), placement, "placement");
  expectNear(gl(DveObjectTransform), object, "object");
  expectNear(gl(DveShadowTransform), shadow, "shadow");
  // Each axis's path lives in the axis above it, the object's in axis 4.
  float p[3] = {1, 2, 3};
  ChPathLocalToWorld(DveMotionPaths[0], p);
  EXPECT_NEAR(p[0], 1 * axes[3][0][0] + 2 * axes[3][1][0] + 3 * axes[3][2][0] + axes[3][3][0], 1e-3);
  float q[3] = {1, 2, 3};
  ChPathLocalToWorld(DveMotionPaths[11], q);
  EXPECT_FLOAT_EQ(q[0], 1) << "axis 1's path is in the world";
}

TEST_F(DveSceneTest, IdleAxesDrawAndPickNothing) {
  std::vector<irisgl::GLCall> calls;
  const auto count = [&](const char* name) {
    size_t n = 0;
    for (const auto& c : calls) n += c.name == name;
    return n;
  };
  irisgl::setCallLog(&calls);
  DveDrawAxisOverlay();
  irisgl::setCallLog(nullptr);
  for (int n = 0; n < 4; ++n) EXPECT_EQ(DveAxisIdle[n], 1) << n;
  EXPECT_EQ(count("loadname"), 0u);
  EXPECT_EQ(count("bgnline"), 0u);

  // A key at rest wakes axis 2; axis 3 is moved: both draw, one link joins them.
  ChKey(channel("axes/axis2/translate/x"), 1, 1);
  ChSetValue(channel("axes/axis3/translate/x"), 40);
  calls.clear();
  irisgl::setCallLog(&calls);
  DveDrawAxisOverlay();
  irisgl::setCallLog(nullptr);
  EXPECT_EQ(DveAxisIdle[0], 1);
  EXPECT_EQ(DveAxisIdle[1], 0);
  EXPECT_EQ(DveAxisIdle[2], 0);
  EXPECT_EQ(DveAxisIdle[3], 0) << "axis 4 sits under the moved axis 3";
  std::vector<double> names;
  for (const auto& c : calls)
    if (c.name == "loadname") names.push_back(c.args.at(0));
  EXPECT_EQ(names, (std::vector<double>{3, 2, 1}));
  // Three axis icons of two lines each per arrow, and one link from axis 2 to axis 3; axis 3
  // and 4 share their origin and the object sits at axis 4's.
  EXPECT_EQ(count("bgnline"), 3u * 6 + 1);
}

TEST_F(DveSceneTest, TheTrackballSitsOnItsTargetWithinItsRadiusLimits) {
  set("axes/axis1/translate", 100, 0, 0);
  set("object/translate", 0, 50, 0);
  DveComputeAxes();
  CeSetCurrentChannel(DveEditor, DveChannel.objectRotate);
  ASSERT_TRUE(DveTrackballSelect());
  float centre[3], rotation[3];
  DveTrackballPlace(centre, rotation);
  EXPECT_FLOAT_EQ(centre[0], 100);
  EXPECT_FLOAT_EQ(centre[1], 50);
  ChCameraStruct* camera = DveCameras[0];
  ChCameraStruct saved[2];
  ChCameraCopy(DveCameras[0], &saved[0]);
  ChCameraCopy(DveCameras[1], &saved[1]);
  struct Case {
    float eyeZ, radius;
  } cases[] = {{0.5f, 0.25f}, {400, 100}, {9000, 1250}};
  for (const Case& k : cases) {
    ChCameraSetPosition(camera, 100, 50, k.eyeZ);
    // Distances come from the fast square root, about 1 % short.
    EXPECT_NEAR(DveTrackballRadius(centre), k.radius, k.radius * 0.015) << "eye at " << k.eyeZ;
  }
  DveCameraType = 1;
  ChCameraSetOrtho(DveCameras[1], 0, -float(FrameWidth), float(FrameWidth), -10, 10, 1, 100);
  EXPECT_FLOAT_EQ(DveTrackballRadius(centre), FrameWidth * 0.25f * 2);
  ChCameraSetOrtho(DveCameras[1], 0, 0, 1e7f, -10, 10, 1, 100);
  EXPECT_FLOAT_EQ(DveTrackballRadius(centre), FrameWidth * 0.25f * 100);
  CeSetCurrentChannel(DveEditor, nullptr);
  ChCameraCopy(&saved[0], DveCameras[0]);
  ChCameraCopy(&saved[1], DveCameras[1]);
}

}  // namespace

namespace {

// The quick mesh of a picture and the overlay over it, in the viewer, as the user sees them:
// the picture in the middle, the grid under it, axis 1 moved off with its symbol, label and
// link, a lit light's sphere and rays, and both safe frames.
TEST_F(DveSceneTest, TheOverlayDrawsOverTheQuickMesh) {
  Dve(0);
  for (int32_t y = 0; y < FrameHeight; ++y)
    for (int32_t x = 0; x < FrameWidth; ++x)
      px::store32(DveFrontMatte + (size_t(y) * FrameWidth + x) * 4,
                  px::pack(uint8_t(x * 4), uint8_t(y * 5), uint8_t(160), 255));
  set("axes/axis1/translate", -20, 10, 0);
  ChSetValue(channel("lights/light1/enable"), 1);
  set("lights/light1/position", 25, 15, 10);
  DveSafeActionMode = DveSafeTitleMode = 1;
  DveGridType = 1;
  const float screenAspect = GraphicsScreenAspectRatio;
  GraphicsScreenAspectRatio = float(FrameWidth) / float(FrameHeight);
  frontbuffer(TRUE);
  backbuffer(FALSE);
  GraphicsScreen();
  cpack(0xff202020u);
  clear();
  mmode(MVIEWING);
  DveSetupCamera(1);
  ViewingGraphicsFrameMask();
  ChCameraStruct* view = DveCurrentCamera();
  ChCameraViewport(view);
  ChCameraSetup(view);
  cpack(MenuColors[7].Display);
  clear();
  DveDrawGrid(DveGridSize, DveGridStep);
  pushmatrix();
  DveComputeAxes();
  DveObjectTransform();
  shademodel(GOURAUD);
  DveDrawMeshQuick(1, 4, 0);
  shademodel(FLAT);
  popmatrix();
  DveDrawOverlays();
  mmode(MSINGLE);
  GraphicsScreen();
  const std::string shot = std::string(ZELKO_TEST_TMP) + "/dve_overlay.png";
  ASSERT_TRUE(irisgl::screenshot(shot.c_str()));
  // The action-safe frame's left side, in overlay green, halfway up.
  int16_t x0, y0, x1, y1;
  ViewingImageToWindow(3, 2, &x0, &y0);
  ViewingImageToWindow(float(FrameWidth - 3), float(FrameHeight - 2), &x1, &y1);
  uint32_t pixel = 0;
  readsource(SRC_FRONT);
  lrectread(x0, Screencoord((y0 + y1) / 2), x0, Screencoord((y0 + y1) / 2), &pixel);
  readsource(SRC_AUTO);
  EXPECT_EQ(px::load32(reinterpret_cast<const uint8_t*>(&pixel)) & 0xFFFFFFu, 0x1f901fu) << "at " << x0;
  GraphicsScreenAspectRatio = screenAspect;
  DveSafeActionMode = DveSafeTitleMode = 0;
  frontbuffer(FALSE);
  backbuffer(TRUE);
}

}  // namespace

namespace {

TEST_F(DveSceneTest, ACollapsedGroupHidesThePathOfItsSpeed) {
  const float a[3] = {0, 0, 0}, b[3] = {100, 50, 0}, c[3] = {200, 0, 0};
  ChPathAddKey(DveMotionPaths[0], 1, a);
  ChPathAddKey(DveMotionPaths[0], 10, b);
  ChPathAddKey(DveMotionPaths[0], 20, c);
  DveComputeAxes();
  ChannelStruct* translate = channel("object/translate");
  std::vector<irisgl::GLCall> calls;
  const auto drawn = [&] {
    calls.clear();
    irisgl::setCallLog(&calls);
    DveDrawPaths();
    irisgl::setCallLog(nullptr);
    size_t n = 0;
    for (const auto& k : calls) n += k.name == "v3f" || k.name == "v2f";
    return n;
  };
  ChSetCollapsed(translate, 0);
  EXPECT_GT(drawn(), 0u) << "the open group shows the object's path";
  ChSetCollapsed(translate, 1);
  EXPECT_EQ(drawn(), 0u);
  ChSetCollapsed(translate, 0);
  DvePathModes[0] = 0;
  EXPECT_EQ(drawn(), 0u) << "a path whose mode is off";
}

}  // namespace
