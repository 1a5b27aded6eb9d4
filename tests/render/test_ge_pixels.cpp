// Drawn pictures of the geometry library: a face with a hole filled in flat colour against
// ImageMagick's even-odd fill of the same samples, its triangles against the ring's area, and
// screenshots of the face and of an accurately drawn lit cylinder against golden pictures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/irisgl/calllog.h"
#include "platform/irisgl/gl.h"
#include "render/geCurve.h"
#include "render/geFace.h"
#include "render/gePHedron.h"
#include "render/geRender.h"
#include "tests/channels/golden.h"
#include "tests/support/offscreen.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;

const char* const Convert = "/usr/bin/convert";
const std::string Fixtures = ZELKO_SOURCE_PATH("/tests/render/fixtures");
// The face is drawn large: ImageMagick's fill without antialiasing takes every pixel the
// shape touches, the graphics one every pixel whose centre it holds, and the band between
// them must stay small against the area.
constexpr int FaceSize = 512;
constexpr int Size = 128;

fs::path scratch(const std::string& name) {
  fs::path dir = fs::path(ZELKO_TEST_TMP) / "ge-pixels";
  fs::create_directories(dir);
  return dir / name;
}

// A closed Catmull-Rom curve through n points of a circle.
CurveStruct* Circle(float cx, float cy, float r, int n) {
  CurveStruct* c = CrvBeginClosed(CATROM, 2);
  for (int k = 0; k < n; ++k) {
    const double a = 2 * M_PI * k / n;
    const float p[2] = {float(cx + r * std::cos(a)), float(cy + r * std::sin(a))};
    CrvAddLinPt(c, p);
  }
  CrvEnd(c);
  return c;
}

// The samples the face hands the triangulator: all but the last (which closes the curve).
std::vector<std::pair<float, float>> Samples(CurveStruct* c) {
  std::vector<std::pair<float, float>> out;
  const int32_t n = CrvPolyBegin(c);
  float p[4];
  for (int32_t k = 0; k < n; ++k) {
    CrvPolyPt(c, p);
    if (k + 1 < n) out.emplace_back(p[0], p[1]);
  }
  CrvPolyEnd(c);
  return out;
}

double Shoelace(const std::vector<std::pair<float, float>>& ring) {
  double sum = 0;
  for (size_t i = 0; i < ring.size(); ++i) {
    const auto& [x0, y0] = ring[i];
    const auto& [x1, y1] = ring[(i + 1) % ring.size()];
    sum += double(x0) * y1 - double(x1) * y0;
  }
  return std::fabs(sum) / 2;
}

// An outline circle with a circular hole off its centre, sampled by chords.
geFace* RingFace() {
  geFace* f = geFaceBeginNew();
  geFaceAddCurve(f, Circle(256, 256, 240, 8), 0, 0);
  geFaceAddCurve(f, Circle(300, 220, 90, 6), 1, 0);
  geFaceEndNew(f);
  geFaceChangeSubDiv(f, CHORD, 0.25f);
  return f;
}

struct GePixels : ::testing::Test {
  int32_t gid = 0;
  int size = 0;
  void Open(int n) {
    size = n;
    gid = OffscreenWindowOpen(n, n, "geometry pixels");
    ASSERT_GT(gid, 0);
    frontbuffer(TRUE);
    backbuffer(FALSE);
    readsource(SRC_FRONT);
    viewport(0, Screencoord(n - 1), 0, Screencoord(n - 1));
    cpack(0xff000000u);
    clear();
  }
  void TearDown() override {
    lmbind(MATERIAL, 0);
    lmbind(LIGHT0, 0);
    lmbind(LMODEL, 0);
    zbuffer(FALSE);
    if (gid > 0) winclose(gid);
  }
  // Pixel centres on whole world coordinates.
  void PixelView() const {
    mmode(MSINGLE);
    ortho2(-0.5f, float(size) - 0.5f, -0.5f, float(size) - 0.5f);
  }
  // Pixel memory holds the bytes A, B, G, R.
  std::vector<bool> Coverage() const {
    std::vector<uint32_t> px(size_t(size) * size_t(size));
    lrectread(0, 0, Screencoord(size - 1), Screencoord(size - 1), px.data());
    std::vector<bool> on(px.size());
    for (size_t i = 0; i < px.size(); ++i) on[i] = (px[i] & 0xffffff00u) != 0;
    return on;
  }
};

// ImageMagick's even-odd fill of the rings, rows bottom first like the screen. Its pixel
// centres are on whole coordinates, as the view's are, with rows from the top.
std::vector<bool> TheirFill(const std::vector<std::vector<std::pair<float, float>>>& rings, int n) {
  std::ostringstream path;
  path << "fill-rule evenodd path '";
  for (const auto& ring : rings) {
    for (size_t i = 0; i < ring.size(); ++i)
      path << (i == 0 ? "M " : "L ") << ring[i].first << "," << n - 1 - ring[i].second << " ";
    path << "Z ";
  }
  path << "'";
  const fs::path out = scratch("theirs.pgm");
  std::string errors;
  EXPECT_EQ(RunProgram({Convert, "-size", std::to_string(n) + "x" + std::to_string(n), "xc:black",
                        "+antialias", "-fill", "white", "-draw", path.str(), "-depth", "8", out.string()},
                       scratch("stderr.txt").string(), &errors),
            0)
      << errors;
  std::ifstream in(out, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  in.get();
  std::vector<bool> on(size_t(n) * n, false);
  if (magic != "P5" || w != n || h != n || max != 255) {
    ADD_FAILURE() << "unexpected picture " << magic << " " << w << "x" << h;
    return on;
  }
  for (int y = n - 1; y >= 0; --y)
    for (int x = 0; x < n; ++x) on[size_t(y) * n + size_t(x)] = in.get() > 127;
  return on;
}

TEST_F(GePixels, FaceWithAHoleFillsLikeAnEvenOddPath) {
  if (access(Convert, X_OK) != 0) GTEST_SKIP() << "ImageMagick missing";
  Open(FaceSize);
  geFace* f = RingFace();
  PixelView();
  cpack(0xffffffffu);
  geFaceRender(f, 0, 0);
  ASSERT_NE(f->mesh, nullptr);
  const std::vector<bool> ours = Coverage();
  const auto outer = Samples(f->curves[0]), hole = Samples(f->curves[1]);
  ASSERT_GT(outer.size(), 16u);
  ASSERT_GT(hole.size(), 12u);
  const std::vector<bool> theirs = TheirFill({outer, hole}, size);
  size_t both = 0, either = 0;
  for (size_t i = 0; i < ours.size(); ++i) both += ours[i] && theirs[i], either += ours[i] || theirs[i];
  ASSERT_GT(either, 0u);
  EXPECT_GE(double(both) / double(either), 0.99) << both << " of " << either;
  // The triangles add up to the ring between the sampled curves.
  double area = 0;
  geTMeshWalk(
      f->mesh,
      [](const MathVector* a, const MathVector* b, const MathVector* c, void* user) {
        *static_cast<double*>(user) +=
            std::fabs((b->x - a->x) * double(c->y - a->y) - (c->x - a->x) * double(b->y - a->y)) / 2;
      },
      &area);
  const double ring = Shoelace(outer) - Shoelace(hole);
  EXPECT_NEAR(area, ring, ring * 1e-5);
  const std::string shot = scratch("face.png").string();
  ASSERT_TRUE(irisgl::screenshot(shot.c_str()));
  EXPECT_TRUE(MatchesGolden(shot, Fixtures + "/face.png"));
  geFaceDispose(f);
}

// A cylinder of 24 sides with radial vertex normals, lit from the upper left.
gePHedron* Cylinder() {
  constexpr int Sides = 24;
  std::vector<MathVector> v, n;
  for (int k = 0; k < Sides; ++k) {
    const double a = 2 * M_PI * k / Sides;
    const float x = float(std::cos(a)), z = float(std::sin(a));
    v.push_back({x, -1, z});
    v.push_back({x, 1, z});
    n.push_back({x, 0, z});
  }
  gePHedron* ph = gePHedronBeginNew();
  gePHedronAddVertices(ph, int32_t(v.size()), v.data());
  gePHedronAddVertexNormals(ph, int32_t(n.size()), n.data());
  for (int k = 0; k < Sides; ++k) {
    const int j = (k + 1) % Sides;
    const int32_t idx[4] = {2 * k, 2 * j, 2 * j + 1, 2 * k + 1};
    const int32_t nrm[4] = {k, j, j, k};
    gePHedronIndexAddPolygon(ph, 4, idx, nrm, nullptr, -1, -1);
  }
  gePHedronEndNew(ph);
  gePHedronUseShading(ph, 1);
  gePHedronSetSingleMaterial(ph, 1);
  return ph;
}

TEST_F(GePixels, AccurateLitCylinder) {
  Open(Size);
  const float material[] = {DIFFUSE, 0.8f, 0.5f, 0.3f, SPECULAR, 0.6f, 0.6f, 0.6f, SHININESS, 30, LMNULL};
  const float model[] = {AMBIENT, 0.1f, 0.1f, 0.1f, LMNULL};
  const float light[] = {LCOLOR, 1, 1, 1, POSITION, -0.6f, 0.5f, 1, 0, LMNULL};
  lmdef(DEFMATERIAL, 1, 0, material);
  lmdef(DEFLMODEL, 1, 0, model);
  lmdef(DEFLIGHT, 1, 0, light);
  mmode(MVIEWING);
  perspective(300, 1, 1, 100);
  Matrix identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  loadmatrix(identity);
  lmbind(LMODEL, 1);
  lmbind(LIGHT0, 1);
  translate(0, 0, -5);
  rot(25, 'x');
  zbuffer(TRUE);
  zclear();
  shademodel(GOURAUD);
  gePHedron* ph = Cylinder();
  geRenderSetAccuracy(4);
  std::vector<irisgl::GLCall> calls;
  irisgl::setCallLog(&calls);
  gePHedronRenderAccurate(ph, 0, 0, 1);
  irisgl::setCallLog(nullptr);
  // Split finer than the 24 quadrilaterals, and shaded across the cylinder.
  size_t strips = 0;
  for (const auto& c : calls) strips += c.name == "bgnqstrip";
  EXPECT_GT(strips, 24u * 4);
  std::vector<uint32_t> px(size_t(Size) * Size);
  lrectread(0, 0, Size - 1, Size - 1, px.data());
  auto red = [&](int x, int y) { return int(px[size_t(y) * Size + size_t(x)] >> 24); };
  EXPECT_GT(red(50, 64), red(78, 64)) << "lit from the left";
  EXPECT_EQ(red(4, 64), 0) << "background";
  const std::string shot = scratch("cylinder.png").string();
  ASSERT_TRUE(irisgl::screenshot(shot.c_str()));
  EXPECT_TRUE(MatchesGolden(shot, Fixtures + "/cylinder.png"));
  gePHedronDispose(ph);
}

}  // namespace
