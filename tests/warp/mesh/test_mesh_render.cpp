// Patch rendering: the step counts of cell sides, the fans a cell becomes, the colour sampled
// for a picture position, the limit's cull test, the stored settings and z interpolation; and
// whole pictures rendered off-screen against the picture itself and its affine warp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/bytes/pixel.h"
#include "tests/warp/mesh/mesh_calls.h"
#include "tests/warp/mesh/mesh_test.h"
#include "tests/warp/mesh/mesh_window.h"
#include "warp/mesh/mesh_draw.h"
#include "warp/mesh/mesh_render.h"

#ifdef ZELKO_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

using namespace meshfix;

constexpr float Identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class MeshRender : public MeshTest {
 protected:
  void SetUp() override {
    MeshTest::SetUp();
    MeshResetPatchRender();
  }
  void TearDown() override {
    MeshResetPatchRender();
    MeshTest::TearDown();
  }
};

// The triangle meshes of a drawing: the number of vertices and swaps of each.
struct Fan {
  size_t vertices = 0, swaps = 0;
  std::vector<std::vector<double>> points;
};
std::vector<Fan> Fans(const std::vector<irisgl::GLCall>& calls) {
  std::vector<Fan> out;
  for (const Primitive& p : Primitives(calls)) {
    if (p.kind != "tmesh") continue;
    Fan f;
    f.points = Args(p, "v3f");
    f.vertices = f.points.size();
    f.swaps = Args(p, "swaptmesh").size();
    out.push_back(f);
  }
  return out;
}

TEST_F(MeshRender, SideStepCounts) {
  struct Case {
    float length, precision;
    int32_t steps;
  } cases[] = {
      {3.5f, 1, 2},    {3.6f, 1, 4},      {7, 1, 4},       {1.75f, 1, 1},  {0.5f, 1, 1},
      {17.5f, 0.3f, 4}, {100, 0.3f, 32},  {1000, 0, 1},    {14, 1, 8},     {14.1f, 1, 16},
      {1e30f, 1, 16384}, {std::numeric_limits<float>::quiet_NaN(), 1, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MeshSideSteps(c.length, c.precision), c.steps) << c.length << " at " << c.precision;
}

// A cell becomes fans of Gouraud triangles around their centres: one fan of four triangles at
// precision 0; 16 fans for a 7-pixel square at precision 1 (4 steps a side); a side of one step
// against three of eight is one fan carrying seven inner points on each of the three.
TEST_F(MeshRender, CellsBecomeFans) {
  const float p0[3] = {0, 0, 5}, p1[3] = {7, 0, 5}, p2[3] = {7, 7, 5}, p3[3] = {0, 7, 5};
  struct Case {
    float precision;
    size_t fans, vertices;
  } cases[] = {{0, 1, 6}, {1, 16, 6}, {0.3f, 4, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.precision);
    MeshSetPatchRenderPrecision(c.precision);
    MeshCalls log;
    MeshRenderPatchCell(p0, p1, p2, p3, p0, p1, p2, p3);
    auto fans = Fans(log.calls);
    ASSERT_EQ(fans.size(), c.fans);
    for (const Fan& f : fans) {
      EXPECT_EQ(f.vertices, c.vertices);
      EXPECT_EQ(f.swaps, 4u);
    }
  }
  MeshSetPatchRenderPrecision(0);
  MeshCalls log;
  MeshRenderPatchCell(p0, p1, p2, p3, p0, p1, p2, p3);
  auto fans = Fans(log.calls);
  ASSERT_EQ(fans.size(), 1u);
  EXPECT_EQ(fans[0].points, (std::vector<std::vector<double>>{
                                {3.5, 3.5, 5}, {0, 0, 5}, {7, 0, 5}, {7, 7, 5}, {0, 7, 5}, {0, 0, 5}}));

  const float T[4][2] = {{0, 0}, {16, 0}, {16, 16}, {0, 16}};
  const float G[4][3] = {{0, 0, 0}, {16, 0, 0}, {16, 16, 0}, {0, 16, 0}};
  const int32_t k[4] = {1, 8, 8, 8};
  MeshCalls one;
  MeshRenderQuad(T, G, k);
  fans = Fans(one.calls);
  ASSERT_EQ(fans.size(), 1u);
  EXPECT_EQ(fans[0].vertices, 1u + 1 + 8 + 8 + 8 + 1);
  EXPECT_EQ(fans[0].swaps, 25u);
  // Side 1-2 from (16, 0): its first point and seven inner ones, two units apart.
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(fans[0].points[size_t(2 + i)], (std::vector<double>{16, 2.0 * i, 0})) << i;
}

// A 720 x 486 picture whose pixel (x, y) holds blue x mod 256, green y mod 256 and red
// x / 256 + 16 (y / 256); the matte's middle byte is x mod 256.
struct Picture {
  std::vector<uint8_t> image, matte;
  Picture() : image(720 * 486 * 3), matte(720 * 486 * 3) {
    for (int y = 0; y < 486; ++y)
      for (int x = 0; x < 720; ++x) {
        uint8_t* p = &image[size_t(3 * (y * 720 + x))];
        p[0] = uint8_t(x % 256), p[1] = uint8_t(y % 256), p[2] = uint8_t(x / 256 + 16 * (y / 256));
        matte[size_t(3 * (y * 720 + x)) + 1] = uint8_t(x % 256);
      }
  }
};

// The pixel a colour came from, "border" for the black border.
std::string Source(uint32_t colour) {
  const uint32_t r = colour & 0xff, g = (colour >> 8) & 0xff, b = (colour >> 16) & 0xff;
  if (r == 0 && g == 0 && b == 0) return "border";
  const uint32_t x = b + 256 * (r % 16), y = g + 256 * (r / 16);
  return std::to_string(x) + "," + std::to_string(y);
}

TEST_F(MeshRender, SampledPixelByPositionOperationAndField) {
  Picture pic;
  MeshSetPatchRenderMode(255, 255, pic.image.data(), nullptr, 720, 486, Identity, Identity);
  struct Case {
    int32_t operation, field;
    float x, y;
    const char* source;
  } cases[] = {
      {0, 2, -0.5f, 10, "border"}, {0, 2, 719.4f, 10, "719,10"}, {0, 2, 719.5f, 10, "border"},
      {0, 2, 5.5f, 10, "6,10"},    {0, 2, 5, -0.6f, "border"},   {0, 2, 5, 485.4f, "5,485"},
      {1, 2, -1, 10, "719,10"},    {1, 2, -720, 10, "0,10"},     {1, 2, 720, 10, "0,10"},
      {1, 2, 3, -1, "3,485"},      {0, 0, 3, 3.0f, "3,4"},       {0, 1, 3, 3.0f, "3,3"},
      {0, 1, 3, 0.2f, "3,1"},      {0, 0, 3, 2.9f, "3,2"},       {1, 0, 3, 485.5f, "3,0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.operation) + " " + std::to_string(c.field) + " " +
                 std::to_string(c.x) + "," + std::to_string(c.y));
    MeshSetPatchRenderOperation(c.operation, 1, c.field);
    const float t[2] = {c.x, c.y};
    const uint32_t colour = MeshSampleColour(t);
    EXPECT_EQ(Source(colour), c.source);
    EXPECT_EQ(colour >> 24, 255u);
  }
}

// A position that is not a number, or lies beyond any picture, takes the border under every
// operation and field; so does a cell corner a texture mesh puts there.
TEST_F(MeshRender, PositionsFarOutsideTakeTheBorder) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  constexpr float inf = std::numeric_limits<float>::infinity();
  Picture pic;
  MeshSetPatchRenderMode(255, 255, pic.image.data(), nullptr, 720, 486, Identity, Identity);
  const float positions[][2] = {{nan, 10}, {10, nan}, {inf, 10}, {10, -inf}, {1e30f, 10},
                                {-1e30f, 10}, {10, 1e30f}, {3e38f, -3e38f}, {1e19f, 10}};
  for (int32_t operation : {0, 1})
    for (int32_t field : {0, 1, 2}) {
      MeshSetPatchRenderOperation(operation, 1, field);
      for (const auto& p : positions) {
        const uint32_t colour = MeshSampleColour(p);
        EXPECT_EQ(Source(colour), "border") << operation << " " << field << " " << p[0] << "," << p[1];
        EXPECT_EQ(colour >> 24, 255u);
      }
    }
  // One fan (precision 0): the centre, corners 0 .. 3 and corner 0 again; texture corner 1 far
  // out takes the centre with it.
  MeshSetPatchRenderOperation(1, 0, 2);
  MeshSetPatchRenderPrecision(0);
  const float p0[3] = {0, 0, 0}, p1[3] = {8, 0, 0}, p2[3] = {8, 8, 0}, p3[3] = {0, 8, 0};
  for (float far : {1e30f, -inf, nan}) {
    SCOPED_TRACE(far);
    const float t0[3] = {2, 3, 0}, t1[3] = {far, 0, 0}, t2[3] = {8, 8, 0}, t3[3] = {2, 8, 0};
    MeshCalls log;
    MeshRenderPatchCell(p0, p1, p2, p3, t0, t1, t2, t3);
    std::vector<std::string> sources;
    for (const Primitive& f : Primitives(log.calls))
      for (const auto& c : Args(f, "cpack")) sources.push_back(Source(uint32_t(c.at(0))));
    EXPECT_EQ(sources, (std::vector<std::string>{"border", "2,3", "border", "8,8", "2,8", "2,3"}));
  }
}

// Intensity scales the colour bytes through its table; alpha is the alpha byte, or with a matte
// the alpha table's entry for the matte value (the border's matte is 255).
TEST_F(MeshRender, IntensityAndAlphaTables) {
  Picture pic;
  pic.image[3 * 200 + 0] = 255, pic.image[3 * 200 + 1] = 128, pic.image[3 * 200 + 2] = 1;
  struct Case {
    int32_t alpha, intensity;
    bool matte;
    float x;
    uint32_t colour;
  } cases[] = {
      {255, 255, false, 200, 0xffff8001u},
      {255, 128, false, 200, 0xff804001u},   // 255 -> 128, 128 -> 64, 1 -> 1
      {0x1c0, 255, false, 200, 0xc0ff8001u}, // the low byte of alpha
      {255, 255, true, 200, 0xc8ff8001u},    // matte value 200
      {128, 255, true, 200, 0x64ff8001u},    // 200 x 128 / 255 = 100.4
      {128, 255, true, -1, 0x80000000u},     // the border: black, matte 255
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    MeshSetPatchRenderMode(c.alpha, c.intensity, pic.image.data(),
                           c.matte ? pic.matte.data() : nullptr, 720, 486, Identity, Identity);
    const float t[2] = {c.x, 0};
    EXPECT_EQ(MeshSampleColour(t), c.colour);
  }
  EXPECT_EQ(MeshPatchRender().intensityTable[255], 255);
  MeshSetPatchRenderMode(255, 128, pic.image.data(), nullptr, 720, 486, Identity, Identity);
  EXPECT_EQ(MeshPatchRender().intensityTable[255], 128);
  EXPECT_EQ(MeshPatchRender().intensityTable[0], 0);
}

// Stored settings: precision never negative; an operation other than 0 or 1 is stored as 0 and
// a field other than 0 to 2 as 2, so sampling never leaves the picture.
TEST_F(MeshRender, SettingsAreStoredSafely) {
  const MeshPatchRenderSettings& s = MeshPatchRender();
  EXPECT_EQ(s.width, 720);
  EXPECT_EQ(s.height, 486);
  EXPECT_FLOAT_EQ(s.precision, 0.3f);
  EXPECT_EQ(s.field, 2);
  EXPECT_FALSE(s.renderReady);
  MeshSetPatchRenderPrecision(-2);
  EXPECT_EQ(s.precision, 0.0f);
  struct Case {
    int32_t operation, fieldOnly, field;
    int32_t storedOperation, storedField;
  } cases[] = {{1, 1, 1, 1, 1}, {1, 0, 1, 1, 2}, {7, 1, 5, 0, 2}, {-1, 1, -3, 0, 2}, {0, 1, 0, 0, 0}};
  for (const Case& c : cases) {
    MeshSetPatchRenderOperation(c.operation, c.fieldOnly, c.field);
    EXPECT_EQ(s.operation, c.storedOperation) << c.operation;
    EXPECT_EQ(s.field, c.storedField) << c.field;
  }
  // A 4 x 2 picture: operation 7 and field 5 take the border outside it.
  std::vector<uint8_t> tiny(4 * 2 * 3, 0x7f);
  MeshSetPatchRenderMode(255, 255, tiny.data(), nullptr, 4, 2, Identity, Identity);
  EXPECT_TRUE(s.renderReady);
  MeshSetPatchRenderOperation(7, 1, 5);
  for (float x : {-3.0f, 1.0f, 4.0f, 100.0f})
    for (float y : {-2.0f, 1.0f, 2.0f, 50.0f}) {
      const float t[2] = {x, y};
      const bool inside = x >= 0 && x < 4 && y >= 0 && y < 2;
      EXPECT_EQ(MeshSampleColour(t), inside ? 0xff7f7f7fu : 0xff000000u) << x << "," << y;
    }
  // A later call without a picture keeps render-ready.
  MeshSetPatchRenderMode(255, 255, nullptr, nullptr, 4, 2, Identity, Identity);
  EXPECT_TRUE(s.renderReady);
  const float t[2] = {1, 1};
  EXPECT_EQ(MeshSampleColour(t), 0xff000000u) << "no picture: the border";
}

// The limit's cull test on the square (10, 10) .. (20, 20).
TEST_F(MeshRender, LimitCullsCells) {
  const float l0[2] = {10, 10}, l1[2] = {20, 10}, l2[2] = {20, 20}, l3[2] = {10, 20};
  struct Case {
    const char* what;
    float c[4][3];
    bool outside;
  } cases[] = {
      {"beyond the box", {{30, 30, 0}, {40, 30, 0}, {40, 40, 0}, {30, 40, 0}}, true},
      {"holding the whole limit", {{0, 0, 0}, {30, 0, 0}, {30, 30, 0}, {0, 30, 0}}, false},
      {"a corner inside", {{15, 15, 0}, {25, 15, 0}, {25, 25, 0}, {15, 25, 0}}, false},
      {"crossing without corners inside", {{5, 12, 0}, {25, 12, 0}, {25, 18, 0}, {5, 18, 0}}, true},
      {"touching the box's edge", {{20, 12, 0}, {25, 12, 0}, {25, 18, 0}, {20, 18, 0}}, false},
  };
  MeshSetPatchRenderPrecision(0);  // one fan a drawn cell
  MeshSetPatchRenderLimit(1, l0, l1, l2, l3);
  EXPECT_EQ(MeshPatchRender().limitMin[0], 10);
  EXPECT_EQ(MeshPatchRender().limitMax[1], 20);
  for (const Case& c : cases) {
    EXPECT_EQ(MeshCellOutsideLimit(c.c[0], c.c[1], c.c[2], c.c[3]), c.outside) << c.what;
    MeshCalls log;
    MeshRenderPatchCell(c.c[0], c.c[1], c.c[2], c.c[3], c.c[0], c.c[1], c.c[2], c.c[3]);
    EXPECT_EQ(log.count("bgntmesh"), c.outside ? 0u : 1u) << c.what;
  }
  MeshSetPatchRenderLimit(0, nullptr, nullptr, nullptr, nullptr);
  EXPECT_FALSE(MeshCellOutsideLimit(cases[0].c[0], cases[0].c[1], cases[0].c[2], cases[0].c[3]));
  EXPECT_EQ(MeshPatchRender().limit[2][0], 20) << "the corners stay";
}

// Z interpolation on gives every vertex its keyed depth at once and keeps its own; off moves
// nothing.
TEST_F(MeshRender, ZInterpolation) {
  MeshMesh* mesh = MeshCreateMesh();
  const float square[4][3] = {{0, 0, 0}, {8, 0, 0}, {8, 8, 0}, {0, 8, 0}};
  AddGrid(mesh, 1, 1, square);
  float k = 1;
  for (MeshElement* e = mesh->vertices.Head; e; e = e->next, k += 1) {
    auto* v = static_cast<MeshVertex*>(e);
    v->save_z = -k, v->intrp_z = k, v->Point[2] = 0;
  }
  MeshSetZInterpolation(mesh, 0);
  EXPECT_EQ(MeshZInterpolation, 0);
  for (MeshElement* e = mesh->vertices.Head; e; e = e->next)
    EXPECT_EQ(static_cast<MeshVertex*>(e)->Point[2], 0);
  MeshSetZInterpolation(mesh, 1);
  EXPECT_EQ(MeshZInterpolation, 1);
  EXPECT_EQ(MeshRecordZ, 1);
  k = 1;
  for (MeshElement* e = mesh->vertices.Head; e; e = e->next, k += 1) {
    auto* v = static_cast<MeshVertex*>(e);
    EXPECT_EQ(v->Point[2], k);
    EXPECT_EQ(v->save_z, -k);
    EXPECT_EQ(v->Point[0], e->index % 2 ? 0 : 8) << "x kept";
  }
}

}  // namespace

namespace {

using namespace meshfix;

// Rendering a whole picture into the 2048 x 1556 off-screen window and reading it back.
constexpr int W = ScreenWidth, H = ScreenHeight;

// A smooth picture: blue rises with x, green with y, red waves slowly in x and y.
std::vector<uint8_t> SmoothPicture() {
  std::vector<uint8_t> out(size_t(W) * H * 3);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      uint8_t* p = &out[3 * (size_t(y) * W + size_t(x))];
      p[0] = uint8_t(x * 255 / (W - 1));
      p[1] = uint8_t(y * 255 / (H - 1));
      p[2] = uint8_t(std::lround(127.5 + 100 * std::sin(x / 300.0) * std::cos(y / 250.0)));
    }
  return out;
}

class MeshRenderPicture : public MeshTest {
 protected:
  static void SetUpTestSuite() {
    window_ = new MeshWindow();
    picture_ = new std::vector<uint8_t>(SmoothPicture());
  }
  static void TearDownTestSuite() {
    delete window_;
    delete picture_;
    window_ = nullptr;
    picture_ = nullptr;
  }
  void SetUp() override {
    MeshTest::SetUp();
    MeshResetPatchRender();
    MeshWindow::View();
    cpack(0);
    clear();
    shademodel(GOURAUD);
  }
  void TearDown() override {
    MeshResetPatchRender();
    MeshTest::TearDown();
  }
  // Draws `drawn` in render mode with the identity-placed texture mesh over the picture and
  // reads the screen back, bottom row first.
  static std::vector<uint32_t> Render(const float drawn[4][3], const std::vector<uint8_t>& picture) {
    const float whole[4][3] = {{0, 0, 0}, {W - 1, 0, 0}, {W - 1, H - 1, 0}, {0, H - 1, 0}};
    MeshMesh* mesh = MeshCreateMesh();
    MeshMesh* texture = MeshCreateMesh();
    AddGrid(mesh, 1, 1, drawn);
    AddGrid(texture, 1, 1, whole);
    MeshSetPatchRenderMode(255, 255, picture.data(), nullptr, W, H, Identity, Identity);
    MeshSetPatchRenderPrecision(0.02f);  // 4 steps a cell side: fans about 50 pixels wide
    MeshDrawAllPatches(mesh, MESH_DRAW_ALL | MESH_DRAW_RENDER, texture);
    std::vector<uint32_t> out(size_t(W) * H);
    lrectread(0, 0, W - 1, H - 1, out.data());
    return out;
  }
  static inline MeshWindow* window_ = nullptr;
  static inline std::vector<uint8_t>* picture_ = nullptr;  // made once for the suite
};

int Channel(uint32_t pixel, int c) {  // c: 0 blue, 1 green, 2 red of a read-back pixel
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&pixel);
  const uint32_t packed = px::load32(b);
  return c == 0 ? px::blue(packed) : c == 1 ? px::green(packed) : px::red(packed);
}

// The identity texture mesh over the picture gives the picture back within one level.
TEST_F(MeshRenderPicture, IdentityGivesThePictureBack) {
  const float whole[4][3] = {{0, 0, 0}, {W - 1, 0, 0}, {W - 1, H - 1, 0}, {0, H - 1, 0}};
  const std::vector<uint8_t>& picture = *picture_;
  const std::vector<uint32_t> screen = Render(whole, picture);
  int worst = 0;
  for (int y = 1; y < H - 1; ++y)
    for (int x = 1; x < W - 1; ++x)
      for (int c = 0; c < 3; ++c)
        worst = std::max(worst, std::abs(Channel(screen[size_t(y) * W + size_t(x)], c) -
                                         int(picture[3 * (size_t(y) * W + size_t(x)) + size_t(c)])));
  EXPECT_LE(worst, 1);
}

#ifdef ZELKO_OPENCV
// A mesh placed by an affine map shows the picture as the affine warp of it does, within two
// levels inside the patch.
TEST_F(MeshRenderPicture, AffineMeshMatchesTheAffineWarp) {
  const double a = 0.8, b = 0.1, tx = 150, c = -0.05, d = 0.75, ty = 200;
  auto map = [&](float x, float y, float out[3]) {
    out[0] = float(a * x + b * y + tx), out[1] = float(c * x + d * y + ty), out[2] = 0;
  };
  float drawn[4][3];
  map(0, 0, drawn[0]), map(W - 1, 0, drawn[1]), map(W - 1, H - 1, drawn[2]), map(0, H - 1, drawn[3]);
  std::vector<uint8_t>& picture = *picture_;
  const std::vector<uint32_t> screen = Render(drawn, picture);
  cv::Mat source(H, W, CV_8UC3, picture.data()), warped;
  const cv::Mat m = (cv::Mat_<double>(2, 3) << a, b, tx, c, d, ty);
  cv::warpAffine(source, warped, m, cv::Size(W, H), cv::INTER_LINEAR);
  const double det = a * d - b * c;
  int worst = 0, compared = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const double u = (d * (x - tx) - b * (y - ty)) / det, v = (-c * (x - tx) + a * (y - ty)) / det;
      if (u < 2 || v < 2 || u > W - 3 || v > H - 3) continue;
      ++compared;
      const cv::Vec3b ref = warped.at<cv::Vec3b>(y, x);
      for (int k = 0; k < 3; ++k)
        worst = std::max(worst, std::abs(Channel(screen[size_t(y) * W + size_t(x)], k) - int(ref[k])));
    }
  EXPECT_GT(compared, W * H / 3);
  EXPECT_LE(worst, 2);
}
#endif

}  // namespace

namespace {

using namespace meshfix;

// Which cells lie wholly outside the window: only those beyond one side by more than a few
// pixels; never under perspective, nor with a corner at NaN.
TEST_F(MeshRenderPicture, CellsOutsideTheWindow) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    float x0, y0, x1, y1;
    bool outside;
  } cases[] = {
      {"inside", 100, 100, 140, 130, false},
      {"across the left edge", -10, 100, 5, 130, false},
      {"left within the margin", -3, 100, -1, 130, false},
      {"wholly left", -60, 100, -6, 130, true},
      {"wholly right", W + 6, 100, W + 60, 130, true},
      {"wholly below", 100, -40, 140, -6, true},
      {"wholly above", 100, H + 6, 140, H + 40, true},
      {"over the whole screen", -500, -500, W + 500, H + 500, false},
      {"a corner at NaN", nan, -40, 140, -6, false},
  };
  MeshSetPatchRenderWindowFromScreen();
  for (const Case& c : cases) {
    const float p0[3] = {c.x0, c.y0, 0}, p1[3] = {c.x1, c.y0, 0}, p2[3] = {c.x1, c.y1, 0}, p3[3] = {c.x0, c.y1, 0};
    EXPECT_EQ(MeshCellOutsideWindow(p0, p1, p2, p3), c.outside) << c.what;
  }
  const float l0[3] = {-60, 100, 0}, l1[3] = {-6, 100, 0}, l2[3] = {-6, 130, 0}, l3[3] = {-60, 130, 0};
  Matrix m;
  getmatrix(m);
  m[0][3] = 0.001f;  // a perspective column
  Screencoord vp[4], mask[4];
  getviewport(&vp[0], &vp[1], &vp[2], &vp[3]);
  getscrmask(&mask[0], &mask[1], &mask[2], &mask[3]);
  MeshSetPatchRenderWindow(&m[0][0], vp, mask);
  EXPECT_FALSE(MeshCellOutsideWindow(l0, l1, l2, l3)) << "under perspective";
  MeshSetPatchRenderWindow(nullptr, nullptr, nullptr);
  EXPECT_FALSE(MeshCellOutsideWindow(l0, l1, l2, l3)) << "without a window";
}

// A patch three screens wide drawn with the window set: most fans are never sent, and the
// screen is the same to the bit as when every fan is drawn; under the single matrix, and under
// a projection with a rotated and magnified viewing matrix.
TEST_F(MeshRenderPicture, SkippedCellsLeaveThePictureUnchanged) {
  const float drawn[4][3] = {{-W, -H, 0}, {2 * W, -H / 2, 0}, {2 * W - 100, 2 * H, 0}, {-W + 50, 2 * H, 0}};
  for (bool viewing : {false, true}) {
    SCOPED_TRACE(viewing ? "viewing and projection" : "single matrix");
    if (viewing) {
      mmode(MVIEWING);
      translate(W / 2.0f, H / 2.0f, 0);
      rot(20, 'z');
      scale(1.5f, 1.5f, 1);
      translate(-W / 2.0f, -H / 2.0f, 0);
    }
    size_t all = 0, sent = 0;
    std::vector<uint32_t> every, skipping;
    {
      MeshCalls log;
      every = Render(drawn, *picture_);
      all = log.count("bgntmesh");
    }
    cpack(0);
    clear();
    MeshSetPatchRenderWindowFromScreen();
    {
      MeshCalls log;
      skipping = Render(drawn, *picture_);
      sent = log.count("bgntmesh");
    }
    MeshSetPatchRenderWindow(nullptr, nullptr, nullptr);
    if (viewing) mmode(MSINGLE);
    MeshWindow::View();
    cpack(0);
    clear();
    EXPECT_GT(sent, 0u);
    EXPECT_LT(sent * 4, all) << sent << " of " << all << " fans sent";
    EXPECT_TRUE(every == skipping) << "the screen changed";
  }
}

// Within one cell too, the parts wholly outside the window are never sent, and the screen is
// the same to the bit as when every fan is drawn: for a cell three screens wide, and for cells
// with a corner far out (at a coarse precision, so that drawing every fan stays cheap).
TEST_F(MeshRenderPicture, SkippedPartsOfACellLeaveThePictureUnchanged) {
  const float whole[4][3] = {{0, 0, 0}, {W - 1, 0, 0}, {W - 1, H - 1, 0}, {0, H - 1, 0}};
  struct Case {
    const char* what;
    float drawn[4][3];
    float precision;
    size_t most;  // fans sent with the window at most
  } cases[] = {
      {"three screens wide",
       {{-W, -H, 0}, {2 * W, -H / 2, 0}, {2 * W - 100, 2 * H, 0}, {-W + 50, 2 * H, 0}}, 0.02f, 1024},
      {"a corner 1e5 to the right", {{0, 0, 0}, {1e5f, 0, 0}, {W - 1, H - 1, 0}, {0, H - 1, 0}}, 0.003f, 64},
      {"a corner 3e9 down and left",
       {{-3e9f, -3e9f, 0}, {W - 1, 0, 0}, {W - 1, H - 1, 0}, {0, H - 1, 0}}, 1e-7f, 16},
  };
  auto render = [&](const Case& c, size_t& fans) {
    cpack(0);
    clear();
    MeshSetPatchRenderMode(255, 255, picture_->data(), nullptr, W, H, Identity, Identity);
    MeshSetPatchRenderPrecision(c.precision);
    MeshCalls log;
    MeshRenderPatchCell(c.drawn[0], c.drawn[1], c.drawn[2], c.drawn[3], whole[0], whole[1], whole[2],
                        whole[3]);
    fans = log.count("bgntmesh");
    std::vector<uint32_t> out(size_t(W) * H);
    lrectread(0, 0, W - 1, H - 1, out.data());
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    size_t all = 0, sent = 0;
    const std::vector<uint32_t> every = render(c, all);
    MeshSetPatchRenderWindowFromScreen();
    const std::vector<uint32_t> skipping = render(c, sent);
    MeshSetPatchRenderWindow(nullptr, nullptr, nullptr);
    const size_t lit = size_t(std::count_if(every.begin(), every.end(), [](uint32_t p) {
      return Channel(p, 0) + Channel(p, 1) + Channel(p, 2) > 0;
    }));
    EXPECT_GT(lit, size_t(W) * H / 4) << "the cell covers much of the screen";
    EXPECT_GT(sent, 0u);
    EXPECT_LE(sent, c.most) << sent << " of " << all << " fans sent";
    EXPECT_LT(sent * 4, all) << sent << " of " << all << " fans sent";
    EXPECT_TRUE(every == skipping) << "the screen changed";
  }
}

}  // namespace
