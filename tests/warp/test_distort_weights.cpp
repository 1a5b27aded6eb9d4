// The distort module's weight fields on the graphics layer's depth buffer, against the same
// triangles rasterised here at the pixel centres through the pass's projection: one inner
// circle with the frame area as boundary (plain, pull and stretch layouts, a press on the
// centre), on frames shown whole and on a film frame shown as its bottom-left quarter; and the
// sampling of a synthetic depth map as a table.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "tests/warp/distort_fixture.h"

namespace {

// The pass's projection: the window x of object x.
double ToWindow(double x, double maxX) { return -50.0 + (x + 50.5) * (maxX + 51.0) / (maxX + 50.0); }

// The weight of every pixel of the frame area as the pass draws A's flat top and its ramp to
// B (the quadrilateral split on its diagonal from A's point i to B's point i + 1), exact at
// the pixel centres, the last triangle drawn at a pixel deciding, `clear` where none is.
std::vector<double> Rasterised(const LassoShape& a, const LassoShape& b, double clear) {
  const int w = FrameBufferXX - FrameBufferX + 1, h = FrameBufferYY - FrameBufferY + 1;
  std::vector<double> out(size_t(w) * size_t(h), clear);
  const double mx = GraphicsMaxX, my = GraphicsMaxY;
  struct P {
    double x, y, w;
  };
  const auto window = [&](P p) { return P{ToWindow(p.x, mx), ToWindow(p.y, my), p.w}; };
  const auto tri = [&](P q0, P q1, P q2) {
    const P p0 = window(q0), p1 = window(q1), p2 = window(q2);
    const int i0 = std::max(0, int(std::floor(std::min({p0.x, p1.x, p2.x}))) - 1 - FrameBufferX);
    const int i1 = std::min(w - 1, int(std::ceil(std::max({p0.x, p1.x, p2.x}))) + 1 - FrameBufferX);
    const int j0 = std::max(0, int(std::floor(std::min({p0.y, p1.y, p2.y}))) - 1 - FrameBufferY);
    const int j1 = std::min(h - 1, int(std::ceil(std::max({p0.y, p1.y, p2.y}))) + 1 - FrameBufferY);
    const double d = (p1.x - p0.x) * (p2.y - p0.y) - (p2.x - p0.x) * (p1.y - p0.y);
    if (std::fabs(d) < 1e-12) return;
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i) {
        const double x = FrameBufferX + i + 0.5, y = FrameBufferY + j + 0.5;
        const double l1 = ((x - p0.x) * (p2.y - p0.y) - (p2.x - p0.x) * (y - p0.y)) / d;
        const double l2 = ((p1.x - p0.x) * (y - p0.y) - (x - p0.x) * (p1.y - p0.y)) / d;
        const double l0 = 1.0 - l1 - l2;
        if (l0 < -1e-9 || l1 < -1e-9 || l2 < -1e-9) continue;
        out[size_t(j) * size_t(w) + size_t(i)] = l0 * p0.w + l1 * p1.w + l2 * p2.w;
      }
  };
  const int n = a.Count;
  const P c{a.Centre[0], a.Centre[1], a.CentreWeight};
  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;
    const P ai{a.Points[i].x, a.Points[i].y, a.Points[i].weight}, aj{a.Points[j].x, a.Points[j].y, a.Points[j].weight};
    const P bi{b.Points[i].x, b.Points[i].y, b.Points[i].weight}, bj{b.Points[j].x, b.Points[j].y, b.Points[j].weight};
    tri(c, ai, aj);
    tri(bj, aj, ai);
    tri(bj, ai, bi);
  }
  return out;
}

// The rasteriser interpolates depth in single precision: across the long, thin ramp triangles
// its depths lie up to some 200 depth steps (1.2e-5 of weight) from the exact linear fall,
// with plain OpenGL as through the layer, so that is the bound against the exact weights.
// Drawn with plain OpenGL into a depth buffer like the layer's, the depths are the layer's
// within one step.
constexpr double RampSteps = 256;

class Weights : public DistortFixture {
 protected:
  using DistortFixture::DistortFixture;

  // The inner circle about (300, 200) of the frame area, resampled and clamped as a drag does,
  // and its falloff outline on the frame area's rectangle.
  void Prepare(float radius = 100.0f) {
    centre[0] = sx(300), centre[1] = sy(200);
    LassoCircle(&DistortInnerShape, centre, radius);
    LassoResample(&DistortInnerShape, 1.0f);
    LassoInsideFrame(&DistortInnerShape);
    LassoSquare(&DistortOuterShape, float(FrameBufferX), float(FrameBufferY), float(FrameBufferXX - 1),
                float(FrameBufferYY - 1));
    LassoProjectInternal(&DistortScratchShape, &DistortInnerShape, &DistortOuterShape);
    DistortCopyMap(DistortMapCopy, DistortMap);
  }
  // The screen weight of frame-area pixel (i, j).
  static double Screen(int i, int j) { return DistortZFMap[at(i, j)]; }

  // The largest difference of the read-back weights from the rasterised ones, in depth steps.
  double Worst(double clear, bool signedWeights) {
    const std::vector<double> want = Rasterised(DistortInnerShape, DistortScratchShape, clear);
    const int w = FrameBufferXX - FrameBufferX + 1, h = FrameBufferYY - FrameBufferY + 1;
    double worst = 0.0;
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) {
        const double expect = signedWeights ? 2.0 * want[size_t(j) * size_t(w) + size_t(i)] - 1.0
                                            : want[size_t(j) * size_t(w) + size_t(i)];
        worst = std::max(worst, std::fabs(Screen(i, j) - expect));
      }
    return worst / (signedWeights ? 2.0 : 1.0) / double(DistortZScale);
  }

  // Plain, pull and stretch on one inner circle, and a press on its centre.
  void Layouts() {
    Prepare();
    const double step = DistortZScale;
    DistortWeightsPlain(&DistortInnerShape, &DistortScratchShape);
    DistortSampleWeights(DistortFMap);
    EXPECT_LE(Worst(0.0, false), RampSteps) << "plain";
    // 1 inside, falling along each ramp to the frame area's edge, 0 on its last column and row.
    EXPECT_EQ(Screen(300, 200), 1.0);
    EXPECT_EQ(Screen(300 + 97, 200), 1.0);
    for (int i = 300 + 102; i < FrameBufferXX - FrameBufferX - 1; ++i)
      ASSERT_LE(Screen(i, 200), Screen(i - 1, 200) + step) << i;
    // The map is the identity: each entry takes its own pixel's weight, the border 0.
    EXPECT_EQ(DistortFMap[at(300, 200)], DistortZFMap[at(300, 200)]);
    EXPECT_EQ(DistortFMap[at(410, 200)], DistortZFMap[at(410, 200)]);
    EXPECT_EQ(DistortFMap[at(0, 200)], 0.0f);
    EXPECT_EQ(DistortFMap[at(300, 0)], 0.0f);
    if (Tiles) {
      // What the shown quarter leaves out has weight 0.
      EXPECT_EQ(DistortZFMap[at(FrameWidth - 10, FrameHeight - 10)], 0.0f);
      EXPECT_EQ(DistortFMap[at(FrameWidth / 2 + 100, 200)], 0.0f);
    }

    // Pull towards a press 50 pixels right of the centre: rising across the circle.
    const float press[2] = {centre[0] + 50.0f, centre[1]};
    DistortWeightsPull(&DistortInnerShape, &DistortScratchShape, press);
    DistortSampleWeights(DistortFMap);
    EXPECT_LE(Worst(0.0, false), RampSteps) << "pull";
    EXPECT_NEAR(Screen(300 - 99, 200), 0.0, 0.02);
    for (int i = 300 - 98; i <= 300 + 98; ++i) ASSERT_GT(Screen(i, 200), Screen(i - 1, 200)) << i;
    EXPECT_NEAR(Screen(300, 200), 100.0 / 150.0, 0.01);

    // Stretch: -1 ... 1 through the centre line, opposite on the two sides.
    const int rang = bells([&] { DistortWeightsStretch(&DistortInnerShape, &DistortScratchShape, press); });
    EXPECT_EQ(rang, 0);
    DistortSampleSignedWeights(DistortFMap);
    EXPECT_LE(Worst(0.5, true), RampSteps) << "stretch";
    EXPECT_NEAR(Screen(300, 200), 0.0, 0.01);
    for (int d : {20, 60, 95}) {
      EXPECT_LT(Screen(300 - d, 200), 0.0) << d;
      EXPECT_NEAR(Screen(300 + d, 200), -Screen(300 - d, 200), 0.02) << d;
    }
    EXPECT_EQ(DistortFMap[at(300, 0)], 0.0f);

    // A press on the centre finds no far point: zeros, and the stretch rings the bell once.
    const float middle[2] = {DistortInnerShape.Centre[0], DistortInnerShape.Centre[1]};
    DistortWeightsPull(&DistortInnerShape, &DistortScratchShape, middle);
    DistortSampleWeights(DistortFMap);
    for (int i = 0; i < FrameBufferXX - FrameBufferX; i += 7) ASSERT_EQ(Screen(i, 200), 0.0) << i;
    EXPECT_EQ(bells([&] { DistortWeightsStretch(&DistortInnerShape, &DistortScratchShape, middle); }), 1);
    DistortSampleSignedWeights(DistortFMap);
    for (int i = 0; i < FrameBufferXX - FrameBufferX; i += 7) ASSERT_NEAR(Screen(i, 200), 0.0, 2 * step) << i;
  }

  float centre[2] = {0, 0};
};

class WeightsSD : public Weights {
 protected:
  WeightsSD() : Weights(720, 486) {}
};
class WeightsFilm : public Weights {
 protected:
  WeightsFilm() : Weights(2048, 1556) {}
};

TEST_F(WeightsSD, LayoutsOnAFrameShownWhole) {
  ASSERT_EQ(Tiles, 0);
  Layouts();
}

TEST_F(WeightsFilm, LayoutsOnAFilmFrameShownAsItsQuarter) {
  ASSERT_EQ(Tiles, 2);
  ASSERT_EQ(DistortShownTile(), 3);
  Layouts();
}

// A far point closer than 0.0001 to the press point counts as none. A flat outline through
// its own centre, pressed a hair's breadth above the centre, crosses the segment right at the
// centre: the stretch rings the bell and leaves 0 rather than measuring along a zero length.
TEST_F(WeightsSD, AFarPointAtThePressPointCountsAsNone) {
  Prepare();
  LassoShape& a = DistortInnerShape;
  const float cy = sy(200.0f);
  a.Count = 101;
  for (int32_t i = 0; i < a.Count; ++i) a.Points[i].x = sx(250.0f + float(i)), a.Points[i].y = cy;
  LassoGeoCenter(&a, a.Centre);
  ASSERT_EQ(a.Centre[0], sx(300.0f));
  // The crossing at the segment's start lies half a pixel up and right of it, where the
  // press is.
  const float p[2] = {a.Centre[0] + 0.5f, cy + 0.5f};
  float h[2];
  const float q[2] = {float(double(a.Centre[0]) + double(a.Centre[0] - p[0]) * 1000.0),
                      float(double(cy) + double(cy - p[1]) * 1000.0)};
  ASSERT_EQ(LassoIntersectSegment(&a, a.Centre, q, h), 1);
  ASSERT_LT(std::hypot(double(p[0] - h[0]), double(p[1] - h[1])), 0.0001);
  EXPECT_EQ(bells([&] { DistortWeightsStretch(&a, &DistortScratchShape, p); }), 1);
  DistortSampleSignedWeights(DistortFMap);
  for (int32_t k = FrameWidth; k < FrameWidth * (FrameHeight - 1); k += 97) ASSERT_NEAR(DistortFMap[k], 0.0f, 1e-6) << k;
  DistortWeightsPull(&a, &DistortScratchShape, p);
  DistortSampleWeights(DistortFMap);
  for (int32_t k = 0; k < FrameWidth * FrameHeight; k += 97) ASSERT_EQ(DistortZFMap[k], 0.0f) << k;
}

// Sampling a synthetic depth map: each entry takes the screen weight where the base map draws
// it; the border and what is drawn on or beyond it get 0; a depth that converts out of range
// gives the entry before it.
TEST_F(WeightsSD, SamplingASyntheticDepthMap) {
  const int32_t W = FrameWidth, H = FrameHeight;
  const uint32_t range = uint32_t(DistortZFar - DistortZNear);
  const auto depth = [&](double w) { return uint32_t(DistortZNear) + uint32_t(std::lround(w * range)); };
  for (int32_t k = 0; k < W * H; ++k) DistortZMap[k] = depth(0.25);
  DistortZMap[at(50, 60)] = depth(0.75);
  DistortZMap[at(51, 60)] = 0;  // below the near depth: far out of range
  WarpMapZero(DistortWarp);
  DistortCopyMap(DistortMapCopy, DistortMap);
  // Entry (10, 10) drawn at pixel (50, 60); (11, 10) at (51, 60); (12, 10) beyond the edge;
  // (13, 10) on the last column.
  DistortMapCopy[at(10, 10)] = {500, 600};
  DistortMapCopy[at(11, 10)] = {510, 600};
  DistortMapCopy[at(12, 10)] = {int16_t(10 * W + 40), 100};
  DistortMapCopy[at(13, 10)] = {int16_t(10 * (W - 1)), 100};
  DistortMapCopy[at(14, 10)] = {-30, 100};
  DistortSampleWeights(DistortFMap);
  const float quarter = DistortZFMap[at(5, 5)];
  EXPECT_NEAR(quarter, 0.25, 1e-6);
  struct Case {
    int32_t i, j;
    float weight;
  } cases[] = {
      {5, 5, quarter},       {10, 10, DistortZFMap[at(50, 60)]},
      {11, 10, DistortZFMap[at(50, 60)]},  // out of range: the entry before
      {12, 10, 0.0f},        {13, 10, 0.0f}, {14, 10, 0.0f},
      {15, 10, quarter},     {0, 40, 0.0f},  {W - 1, 40, 0.0f},
      {40, 0, 0.0f},         {40, H - 1, 0.0f},
  };
  EXPECT_NEAR(DistortZFMap[at(50, 60)], 0.75, 1e-6);
  EXPECT_GT(DistortZFMap[at(51, 60)], 1.0f);
  for (const Case& c : cases) EXPECT_EQ(DistortFMap[at(c.i, c.j)], c.weight) << c.i << ", " << c.j;

  // Signed: the near depth is -1, the far one 1, the middle 0.
  DistortZMap[at(50, 60)] = uint32_t(DistortZNear);
  DistortZMap[at(5, 5)] = uint32_t(DistortZFar);
  DistortZMap[at(6, 5)] = uint32_t(DistortZMid);
  DistortSampleSignedWeights(DistortFMap);
  EXPECT_EQ(DistortFMap[at(10, 10)], -1.0f);
  EXPECT_EQ(DistortFMap[at(11, 10)], -1.0f);  // the entry before
  EXPECT_EQ(DistortFMap[at(5, 5)], 1.0f);
  EXPECT_NEAR(DistortFMap[at(6, 5)], 0.0f, 1e-6);
  EXPECT_NEAR(DistortFMap[at(7, 5)], -0.5f, 1e-6);
  EXPECT_EQ(DistortFMap[at(40, 0)], 0.0f);
}

// The sampling against its plain formulation (one pass zeroing the entries and converting every
// word, then each interior entry in order), on words and entries spread over the whole range:
// depths below the near one and beyond the far one, entries on, inside and beyond the border.
// Both results equal it bit for bit, for plain and signed weights.
TEST_F(WeightsSD, SamplingEqualsItsPlainFormulation) {
  const int32_t W = FrameWidth, H = FrameHeight;
  const size_t n = size_t(W) * size_t(H);
  uint32_t seed = 7;
  const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  const uint32_t nearDepth = uint32_t(DistortZNear), range = uint32_t(DistortZFar - DistortZNear);
  for (size_t k = 0; k < n; ++k) {
    const uint32_t r = next();
    // Mostly inside the range, with words at and beyond both ends and anywhere at all.
    switch (r % 8) {
      case 0: DistortZMap[k] = r; break;
      case 1: DistortZMap[k] = nearDepth - 1 - (r >> 20); break;
      case 2: DistortZMap[k] = uint32_t(DistortZFar) + (r >> 20); break;
      case 3: DistortZMap[k] = (r & 8) ? nearDepth : uint32_t(DistortZFar); break;
      default: DistortZMap[k] = nearDepth + (r >> 8) % (range + 1); break;
    }
    const uint32_t e = next();
    DistortMapCopy[k] = {int16_t(int32_t(e % uint32_t(10 * W + 60)) - 30), int16_t(int32_t((e >> 16) % uint32_t(10 * H + 60)) - 30)};
  }
  const auto former = [&](bool signedWeights, std::vector<float>& f, std::vector<float>& screen) {
    f.assign(n, 1.0f);
    screen.assign(n, 1.0f);
    const float k = float(1.0 / double(WarpMapGetScalar()));
    const double scale = 1.0 / double(DistortZRange);
    for (size_t i = 0; i < n; ++i) {
      f[i] = 0.0f;
      const float zn = float(double(DistortZMap[i] - nearDepth) * scale);
      screen[i] = signedWeights ? float(2.0 * double(zn) - 1.0) : zn;
    }
    const double lo = signedWeights ? -1.0 : 0.0;
    for (size_t i = size_t(W); i < size_t(W) * size_t(H - 1); ++i) {
      const WarpEntry e = DistortMapCopy[i];
      const int16_t x = int16_t(int32_t(float(e.x) * k)), y = int16_t(int32_t(float(e.y) * k));
      if (0 < x && x < W - 1 && 0 < y && y < H - 1) f[i] = screen[size_t(y) * size_t(W) + size_t(x)];
      if (double(f[i]) < lo || double(f[i]) > 1.0) f[i] = f[i - 1];
    }
  };
  for (bool signedWeights : {false, true}) {
    std::vector<float> f, screen;
    former(signedWeights, f, screen);
    std::fill_n(DistortFMap, n, 1.0f);
    if (signedWeights) DistortSampleSignedWeights(DistortFMap);
    else DistortSampleWeights(DistortFMap);
    size_t taken = 0, carried = 0;
    for (size_t i = size_t(W); i < size_t(W) * size_t(H - 1); ++i) {
      taken += f[i] != 0.0f;
      carried += f[i] != 0.0f && f[i] == f[i - 1];
    }
    // The fixture reaches both ways of filling an entry.
    EXPECT_GT(taken, n / 2) << signedWeights;
    EXPECT_GT(carried, n / 100) << signedWeights;
    EXPECT_EQ(std::memcmp(DistortZFMap, screen.data(), n * sizeof(float)), 0) << signedWeights;
    EXPECT_EQ(std::memcmp(DistortFMap, f.data(), n * sizeof(float)), 0) << signedWeights;
  }
}

#ifdef ZELKO_OSMESA
}  // namespace
#include <GL/osmesa.h>
namespace {

// The same polygons drawn with plain OpenGL in a context of the test's own, into a depth
// renderbuffer of 24 bits as the layer's planes are: the depth read back there equals
// DistortZMap within one depth step, plain, pull and stretch. (The context's own buffer is
// rasterised with other rounding: there the same polygons come out up to 90 depth steps from
// the layer's, and as far from the exact fall as the layer's are.)
class OwnContext {
 public:
  explicit OwnContext(int w, int h) : w_(w), h_(h), colour_(size_t(w) * size_t(h)) {
    saved_ = OSMesaGetCurrentContext();
    GLint sw = 0, sh = 0, format = 0;
    OSMesaGetColorBuffer(saved_, &sw, &sh, &format, &savedBuffer_);
    savedW_ = sw, savedH_ = sh;
    ctx_ = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
    if (ctx_) OSMesaMakeCurrent(ctx_, colour_.data(), GL_UNSIGNED_BYTE, w, h);
  }
  ~OwnContext() {
    if (ctx_) OSMesaDestroyContext(ctx_);
    if (saved_) OSMesaMakeCurrent(saved_, savedBuffer_, GL_UNSIGNED_BYTE, savedW_, savedH_);
  }
  bool ok() const { return ctx_ != nullptr; }
  template <class F>
  F fn(const char* name) {
    return reinterpret_cast<F>(OSMesaGetProcAddress(name));
  }
  // The depths of the frame area after the ramp of A to B is drawn as the pass draws it, on
  // depth `clear`.
  std::vector<uint32_t> Depths(const LassoShape& a, const LassoShape& b, int32_t clear) {
    using V = void (*)();
    auto viewport = fn<void (*)(GLint, GLint, GLsizei, GLsizei)>("glViewport");
    auto matrixMode = fn<void (*)(GLenum)>("glMatrixMode");
    auto loadIdentity = fn<V>("glLoadIdentity");
    auto loadMatrix = fn<void (*)(const GLfloat*)>("glLoadMatrixf");
    auto depthRange = fn<void (*)(GLdouble, GLdouble)>("glDepthRange");
    auto enable = fn<void (*)(GLenum)>("glEnable");
    auto depthFunc = fn<void (*)(GLenum)>("glDepthFunc");
    auto clearDepth = fn<void (*)(GLdouble)>("glClearDepth");
    auto clearGl = fn<void (*)(GLbitfield)>("glClear");
    auto colorMask = fn<void (*)(GLboolean, GLboolean, GLboolean, GLboolean)>("glColorMask");
    auto readPixels = fn<void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*)>("glReadPixels");
    auto finish = fn<V>("glFinish");
    auto genFramebuffers = fn<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers");
    auto bindFramebuffer = fn<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer");
    auto genRenderbuffers = fn<PFNGLGENRENDERBUFFERSPROC>("glGenRenderbuffers");
    auto bindRenderbuffer = fn<PFNGLBINDRENDERBUFFERPROC>("glBindRenderbuffer");
    auto renderbufferStorage = fn<PFNGLRENDERBUFFERSTORAGEPROC>("glRenderbufferStorage");
    auto framebufferRenderbuffer = fn<PFNGLFRAMEBUFFERRENDERBUFFERPROC>("glFramebufferRenderbuffer");
    auto checkFramebufferStatus = fn<PFNGLCHECKFRAMEBUFFERSTATUSPROC>("glCheckFramebufferStatus");
    auto drawBuffers = fn<PFNGLDRAWBUFFERSPROC>("glDrawBuffers");
    auto readBuffer = fn<void (*)(GLenum)>("glReadBuffer");
    if (!framebuffer_) {
      genFramebuffers(1, &framebuffer_);
      bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
      genRenderbuffers(1, &depth_);
      bindRenderbuffer(GL_RENDERBUFFER, depth_);
      renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w_, h_);
      framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
      drawBuffers(0, nullptr);
      readBuffer(GL_NONE);
    }
    if (checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return {};
    const double mx = GraphicsMaxX, my = GraphicsMaxY;
    viewport(-50, -50, GLsizei(mx + 51), GLsizei(my + 51));
    // The projection in single precision, as the layer forms it.
    const float l = -50.5f, r = float(mx) - 0.5f, bt = -50.5f, t = float(my) - 0.5f, n = 0.0f, f = -1.0f;
    float m[16] = {};
    m[0] = 2 / (r - l), m[5] = 2 / (t - bt), m[10] = -2 / (f - n);
    m[12] = -(r + l) / (r - l), m[13] = -(t + bt) / (t - bt), m[14] = -(f + n) / (f - n), m[15] = 1;
    matrixMode(GL_PROJECTION);
    loadIdentity();
    matrixMode(GL_MODELVIEW);
    loadMatrix(m);
    depthRange(double(DistortZNear) / double(0xffffff), double(DistortZFar) / double(0xffffff));
    clearDepth(double(clear) / double(0xffffff));
    enable(GL_DEPTH_TEST);
    depthFunc(GL_ALWAYS);
    colorMask(0, 0, 0, 0);
    clearGl(GL_DEPTH_BUFFER_BIT);
    // Each polygon as one array of (x, y, weight, 1), as the layer sends it.
    auto enableClient = fn<void (*)(GLenum)>("glEnableClientState");
    auto vertexPointer = fn<void (*)(GLint, GLenum, GLsizei, const void*)>("glVertexPointer");
    auto drawArrays = fn<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
    enableClient(GL_VERTEX_ARRAY);
    std::vector<float> vs;
    const auto v = [&](float x, float y, float z) { vs.insert(vs.end(), {x, y, z, 1.0f}); };
    const auto polygon = [&] {
      vertexPointer(4, GL_FLOAT, 0, vs.data());
      drawArrays(GL_POLYGON, 0, GLsizei(vs.size() / 4));
      vs.clear();
    };
    for (int32_t i = 0; i < a.Count; ++i) {
      const int32_t j = (i + 1) % a.Count;
      v(a.Centre[0], a.Centre[1], a.CentreWeight);
      v(a.Points[i].x, a.Points[i].y, a.Points[i].weight);
      v(a.Points[j].x, a.Points[j].y, a.Points[j].weight);
      polygon();
      v(b.Points[j].x, b.Points[j].y, b.Points[j].weight);
      v(a.Points[j].x, a.Points[j].y, a.Points[j].weight);
      v(a.Points[i].x, a.Points[i].y, a.Points[i].weight);
      v(b.Points[i].x, b.Points[i].y, b.Points[i].weight);
      polygon();
    }
    finish();
    const int fw = FrameBufferXX - FrameBufferX + 1, fh = FrameBufferYY - FrameBufferY + 1;
    std::vector<uint32_t> z(size_t(fw) * size_t(fh));
    readPixels(FrameBufferX, FrameBufferY, fw, fh, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, z.data());
    for (uint32_t& d : z) d >>= 8;
    return z;
  }

 private:
  int w_, h_;
  std::vector<uint32_t> colour_;
  OSMesaContext saved_ = nullptr, ctx_ = nullptr;
  GLuint framebuffer_ = 0, depth_ = 0;
  void* savedBuffer_ = nullptr;
  GLint savedW_ = 0, savedH_ = 0;
};

TEST_F(WeightsSD, PlainOpenGLGivesTheSameDepths) {
  Prepare();
  const float press[2] = {centre[0] + 50.0f, centre[1]};
  for (int layout = 0; layout < 3; ++layout) {
    SCOPED_TRACE(layout == 0 ? "plain" : layout == 1 ? "pull" : "stretch");
    if (layout == 0) DistortWeightsPlain(&DistortInnerShape, &DistortScratchShape);
    else if (layout == 1) DistortWeightsPull(&DistortInnerShape, &DistortScratchShape, press);
    else DistortWeightsStretch(&DistortInnerShape, &DistortScratchShape, press);
    const std::vector<uint32_t> layer(DistortZMap, DistortZMap + size_t(FrameWidth) * size_t(FrameHeight));
    std::vector<uint32_t> own;
    {
      OwnContext gl(GraphicsMaxX + 1, GraphicsMaxY + 1);
      ASSERT_TRUE(gl.ok());
      own = gl.Depths(DistortInnerShape, DistortScratchShape, layout == 2 ? DistortZMid : DistortZNear);
    }
    const int fw = FrameBufferXX - FrameBufferX + 1, fh = FrameBufferYY - FrameBufferY + 1;
    ASSERT_EQ(own.size(), size_t(fw) * size_t(fh));
    int64_t worst = 0;
    for (int j = 0; j < fh; ++j)
      for (int i = 0; i < fw; ++i)
      {
        const int64_t d = std::llabs(int64_t(layer[at(i, j)]) - int64_t(own[size_t(j) * fw + size_t(i)]));
        worst = std::max<int64_t>(worst, d);
      }
    EXPECT_LE(worst, 1);
  }
  // The layer draws on afterwards.
  DistortWeightsPlain(&DistortInnerShape, &DistortScratchShape);
  EXPECT_EQ(DistortZMap[at(300, 200)], uint32_t(DistortZFar));
}
#endif

}  // namespace
