// The surface grid workers: patches placed exactly as the surface kind places them, on any
// number of processors; normals, their direction when flipped, their edges and smoothing;
// displacement by each picture channel along the axes or along the surface.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "action/action.h"
#include "action/gridWorkers.h"
#include "imgproc/ip_buffer.h"
#include "imgproc/ip_colour.h"
#include "scene/coPatch.h"
#include "scene/coSurface.h"
#include "tests/imgproc/kernel_fixture.h"

namespace {

using Grid = std::vector<float>;  // columns x rows points of three floats
// Views the flat float storage as rows of three without copying. The pointer belongs to the
// vector, so it goes stale once the vector is resized or reallocated.
float (*points(Grid& g))[3] { return reinterpret_cast<float(*)[3]>(g.data()); }

// Each test runs on a 16 x 8 frame with its own scratch, texture and picture memory. The frame
// size and buffer pointers are process-wide, so SetUp keeps the old values and TearDown puts them
// back for the tests that follow.
class GridWorkers : public ::testing::Test {
 protected:
  static constexpr int W = 16, H = 8;

  void SetUp() override {
    // The order of these six values is the contract with TearDown, which restores them by index.
    // They must be read before setGeometry installs the test frame.
    const int32_t now[6] = {FrameWidth, FrameHeight, FrameDepth, FramePixelSize, FrameByteSize, FrameBufferSize};
    std::copy(now, now + 6, saved);
    savedScratch = IP_Buffer;
    savedTexture = ActionTextureBuffer;
    setGeometry(W, H, 3);
    scratch.assign(size_t(W) * H * 4, 0);
    texture.assign(size_t(W) * H * 4, 0);
    image.assign(size_t(W) * H * 4, 0);
    // The globals only borrow the vectors' storage, so they are set after the assigns, which may
    // reallocate.
    IP_Buffer = scratch.data();
    ActionTextureBuffer = texture.data();
    MpSpanInit();
  }
  void TearDown() override {
    // The first three globals are 16 bits wide and were widened into the saved array, hence the
    // casts back.
    FrameWidth = int16_t(saved[0]), FrameHeight = int16_t(saved[1]), FrameDepth = int16_t(saved[2]);
    FramePixelSize = saved[3], FrameByteSize = saved[4], FrameBufferSize = saved[5];
    // Restored while the vectors still live, so the globals are not left pointing at freed memory.
    IP_Buffer = savedScratch;
    ActionTextureBuffer = savedTexture;
  }

  // A curved net: the flat square of 100 x 60 with its points lifted by different heights.
  static CoPatchControlNet curved() {
    CoPatchControlNet net{};
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        float* p = net.points[4 * i + j];
        // Index i steps x from -50 to 50 and j steps y from -30 to 30. The small extra terms skew
        // the net, so a swap of the two directions changes the result.
        p[0] = -50.0f + 100.0f * float(i) / 3.0f + 3.0f * float(j);
        p[1] = -30.0f + 60.0f * float(j) / 3.0f - 2.0f * float(i);
        // Heights run between -5 and 5 without a regular slope: i = 1, j = 1 gives 20 % 11 - 5 =
        // 4.
        p[2] = float((i * 7 + j * 13) % 11) - 5.0f;
      }
    return net;
  }
  // A net on the plane z = 0.5 x + 0.25 y + 3.
  static CoPatchControlNet planar() {
    CoPatchControlNet net{};
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        float* p = net.points[4 * i + j];
        // x spans 0 to 30 and y 0 to 24, so the far corner lies at z = 15 + 6 + 3 = 24.
        p[0] = 10.0f * float(i), p[1] = 8.0f * float(j), p[2] = 0.5f * p[0] + 0.25f * p[1] + 3.0f;
      }
    return net;
  }
  static Grid grid(int columns, int rows, float value = 0.0f) { return Grid(size_t(columns) * rows * 3, value); }
  static float length(const float* n) { return std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]); }

  // Picture pixel (x, y): A, B, G, R.
  void paint(int x, int y, uint8_t a, uint8_t b, uint8_t g, uint8_t r) {
    uint8_t* p = &image[(size_t(y) * W + size_t(x)) * 4];
    p[0] = a, p[1] = b, p[2] = g, p[3] = r;
  }
  void paintAll() {
    // Blue changes with x and green with y, so a sample from the wrong column or row shows up. The
    // largest values, 151 and 142, still fit a byte.
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) paint(x, y, 200, uint8_t(10 * x + 1), uint8_t(20 * y + 2), 77);
  }

  int32_t saved[6] = {};
  void* savedScratch = nullptr;
  uint8_t* savedTexture = nullptr;
  std::vector<uint8_t> scratch, texture, image;
};

TEST_F(GridWorkers, PatchesLieWhereTheSurfaceKindPutsThemOnAnyNumberOfProcessors) {
  using Patch = void (*)(const CoPatchControlNet*, int32_t, int32_t, float (*)[3], float (*)[3], int32_t);
  // Pairs each worker with the surface kind's own routine, which shares its signature and serves
  // as the reference.
  struct Kind {
    const char* name;
    Patch worker, own;
  } kinds[] = {{"bilinear", ActionSurfaceBilinear, CoPatchComputeBilinear},
               {"bicubic", ActionSurfaceBicubic, CoPatchComputeBicubic}};
  const CoPatchControlNet net = curved();
  // The sizes start at the smallest grid with one cell and include grids with fewer rows than the
  // seven workers, where some may have nothing to do.
  for (const Kind& kind : kinds)
    for (auto [columns, rows] : std::vector<std::pair<int, int>>{{2, 2}, {3, 5}, {17, 9}, {64, 3}}) {
      Grid expected = grid(columns, rows), expectedNormals = grid(columns, rows);
      kind.own(&net, columns, rows, points(expected), points(expectedNormals), 0);
      for (int workers : {1, 3, 7}) {
        Workers pool(workers);
        // Filled with -1 so that a skipped point is noticed: an untouched normal would have length
        // 1.73 and fail the unit length check.
        Grid v = grid(columns, rows, -1.0f), n = grid(columns, rows, -1.0f);
        kind.worker(&net, columns, rows, points(v), points(n), 0);
        // Positions must agree bit for bit, whatever the split between workers; only the normals
        // get a tolerance.
        ASSERT_EQ(0, std::memcmp(v.data(), expected.data(), v.size() * sizeof(float)))
            << kind.name << " " << columns << "x" << rows << " on " << workers;
        // The same directions, at unit length (the surface kind's root is approximate).
        for (size_t p = 0; p < n.size() / 3; ++p) {
          ASSERT_NEAR(length(&n[3 * p]), 1.0f, 1e-5f) << p;
          for (int c = 0; c < 3; ++c) ASSERT_NEAR(n[3 * p + c], expectedNormals[3 * p + c], 0.02f) << p;
        }
      }
    }
}

TEST_F(GridWorkers, APlanarNetReproducesItsPlaneAndItsNormal) {
  const CoPatchControlNet net = planar();
  // The plane's upward normal is (-dz/dx, -dz/dy, 1). Its length is about 1.146, which makes the
  // unit normal about (-0.436, -0.218, 0.873).
  float unit[3] = {-0.5f, -0.25f, 1.0f};
  const float l = length(unit);
  for (float& c : unit) c /= l;
  for (int flipped : {0, 1})
    for (auto worker : {ActionSurfaceBilinear, ActionSurfaceBicubic}) {
      Grid v = grid(9, 6), n = grid(9, 6);
      worker(&net, 9, 6, points(v), points(n), flipped);
      for (size_t p = 0; p < v.size() / 3; ++p) {
        const float* q = &v[3 * p];
        // Tested against the point's own x and y, so this holds wherever on the plane the point
        // falls.
        ASSERT_NEAR(q[2], 0.5f * q[0] + 0.25f * q[1] + 3.0f, 1e-4f) << p;
        for (int c = 0; c < 3; ++c) ASSERT_NEAR(n[3 * p + c], flipped ? -unit[c] : unit[c], 1e-5f) << p;
      }
      // The corners of the net are the corners of the grid, the last column and row just past.
      EXPECT_NEAR(v[0], 0.0f, 1e-6f);
      // The far corner lands at x = 30.0375 rather than 30. The tolerance is much smaller than
      // that overshoot, so a grid ending exactly on the net would fail.
      EXPECT_NEAR(v[(6 * 9 - 1) * 3], 30.0f * 1.00125f, 1e-3f);
      EXPECT_NEAR(v[(6 * 9 - 1) * 3 + 1], 24.0f * 1.00125f, 1e-3f);
    }
}

TEST_F(GridWorkers, NormalsRepeatAtTheEdgesAndSmoothingAveragesTheRest) {
  const CoPatchControlNet net = curved();
  const int columns = 7, rows = 5;
  Grid v = grid(columns, rows), n = grid(columns, rows);
  // Passing null for the normals asks for positions alone; the normals are then derived from the
  // finished grid by the next call.
  ActionSurfaceBicubic(&net, columns, rows, points(v), nullptr, 0);
  ActionSurfaceNormals(columns, rows, points(v), points(n), 0, 0);
  auto at = [&](Grid& g, int k, int j) { return &g[(size_t(j) * columns + size_t(k)) * 3]; };
  // A point in the last column has no right neighbour to span a cell with, so it carries the
  // normal of the column before. Twelve bytes are one normal.
  for (int j = 0; j < rows; ++j)
    EXPECT_EQ(0, std::memcmp(at(n, columns - 1, j), at(n, columns - 2, j), 12)) << "last column, row " << j;
  EXPECT_EQ(0, std::memcmp(at(n, 0, rows - 1), at(n, 0, rows - 2), size_t(columns) * 12)) << "last row";

  Grid s = grid(columns, rows);
  ActionSurfaceNormals(columns, rows, points(v), points(s), 1, 0);
  // Smoothed in order: each takes its right and upper neighbours as they were then.
  Grid expected = n;
  // Working in place is sound only in this ascending order: the four normals summed for a point
  // have not been smoothed yet. Going backwards would feed smoothed values into later sums. The
  // last row and column are left as they were.
  for (int j = 0; j + 1 < rows; ++j)
    for (int k = 0; k + 1 < columns; ++k) {
      float sum[3];
      for (int c = 0; c < 3; ++c)
        sum[c] = at(expected, k, j)[c] + at(expected, k + 1, j)[c] + at(expected, k, j + 1)[c] +
                 at(expected, k + 1, j + 1)[c];
      // Dividing by the length of the sum, not by four, keeps the result a unit normal.
      const float l = length(sum);
      for (int c = 0; c < 3; ++c) at(expected, k, j)[c] = sum[c] / l;
    }
  for (size_t p = 0; p < s.size(); ++p) ASSERT_NEAR(s[p], expected[p], 1e-6f) << p;
  EXPECT_EQ(0, std::memcmp(at(s, 0, rows - 1), at(n, 0, rows - 1), size_t(columns) * 12)) << "last row kept";
}

TEST_F(GridWorkers, DisplacementAlongTheAxesSamplesTheChosenChannel) {
  paintAll();
  // A grid of one vertex every 4 pixels: 5 columns (the last on column 15) and 3 rows (the
  // last beyond the frame, on its top row).
  const int step = 4, columns = 5, rows = 3;
  int32_t c = 0, r = 0;
  ASSERT_EQ(CoPatchComputeSize(W, H, step, &c, &r), 0);
  ASSERT_EQ(c, columns);
  ASSERT_EQ(r, rows);
  // The fifth column would sample pixel 16, one past the frame, so it takes pixel 15. The third
  // row likewise takes row 7 instead of 8.
  auto column = [&](int k) { return k < columns - 1 ? k * step : W - 1; };
  auto row = [&](int j) { return std::min(j * step, H - 1); };
  // The expected channel value of a pixel for each source code.
  auto value = [&](int source, int x, int yy) -> float {
    const uint8_t* p = &image[(size_t(yy) * W + size_t(x)) * 4];
    int32_t ly = 0, lu = 0, lv = 0;
    // The pixel is stored A, B, G, R, so bytes 3, 2, 1 are passed as red, green, blue. Below,
    // source 5 takes V and source 6 takes U.
    IP_RGB_to_YUV_Pixel(p[3], p[2], p[1], &ly, &lu, &lv);
    switch (source) {
      case 1: return p[3];
      case 2: return p[2];
      case 3: return p[1];
      case 4: return float(ly);
      case 5: return float(lv);
      default: return float(lu);
    }
  };
  for (int source = 1; source <= 6; ++source) {
    // X and Y below one percent point move nothing sideways; Z of 255 moves z by the value.
    const float parameters[5] = {0.9f, -0.9f, 255.0f, 50.0f, 0.0f};
    Grid v = grid(columns, rows, 1.0f);
    ActionSurfaceDisplace(image.data(), 0, source, 0, CO_SURFACE_SQUARE, parameters, columns, rows, step, points(v),
                          nullptr, 0, 0);
    for (int j = 0; j < rows; ++j)
      for (int k = 0; k < columns; ++k) {
        const float* q = &v[(size_t(j) * columns + size_t(k)) * 3];
        ASSERT_EQ(q[0], 1.0f);
        ASSERT_EQ(q[1], 1.0f);
        ASSERT_NEAR(q[2], 1.0f + value(source, column(k), row(j)), 1e-3f) << "source " << source << " at " << k << "," << j;
      }
  }
  // Luminance is the picture's Y, not its alpha.
  EXPECT_NE(value(4, 0, 0), 200.0f);

  // Sideways by the value less the centre, weighted by alpha when asked.
  paint(4, 4, 51, 0, 0, 250);
  const float parameters[5] = {100.0f, 50.0f, 0.0f, 60.0f, 0.0f};
  for (int weighted : {0, 1}) {
    Grid v = grid(columns, rows);
    ActionSurfaceDisplace(image.data(), weighted, 1, 1, CO_SURFACE_SQUARE, parameters, columns, rows, step, points(v),
                          nullptr, 0, 0);
    // Alpha scales the value before the centre is taken off. Unweighted, x moves by 250 - 60 = 190
    // and y by 95; with alpha 51 the value becomes 50, so x moves by -10 and y by -5.
    const float d = weighted ? 250.0f * 51.0f / 255.0f : 250.0f;
    const float* q = &v[(size_t(1) * columns + 1) * 3];
    EXPECT_NEAR(q[0], d - 60.0f, 1e-3f) << weighted;
    EXPECT_NEAR(q[1], (d - 60.0f) * 0.5f, 1e-3f) << weighted;
    EXPECT_EQ(q[2], 0.0f);
  }
}

TEST_F(GridWorkers, SoftnessBoxFiltersTheChannel) {
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) paint(x, y, 255, 0, 90, 0);
  const int columns = W, rows = H;
  // The z amount of 255 passes the channel value through unchanged, so the grid's z shows the
  // filtered picture directly.
  const float soft[5] = {0, 0, 255.0f, 0, 2.6f};
  Grid v = grid(columns, rows);
  ActionSurfaceDisplace(image.data(), 0, 2, 0, CO_SURFACE_SQUARE, soft, columns, rows, 1, points(v), nullptr, 0, 0);
  // This includes the border vertices, so the average must stay correct where the box reaches over
  // the edge of the frame.
  for (size_t p = 0; p < v.size() / 3; ++p) ASSERT_NEAR(v[3 * p + 2], 90.0f, 1e-4f) << "a uniform picture stays";

  paint(8, 4, 255, 0, 250, 0);
  Grid sharp = grid(columns, rows), blurred = grid(columns, rows);
  // A softness of 0.4 is too small to filter: the spike stays at 250 and its surroundings at
  // exactly 90.
  const float none[5] = {0, 0, 255.0f, 0, 0.4f};
  ActionSurfaceDisplace(image.data(), 0, 2, 0, CO_SURFACE_SQUARE, none, columns, rows, 1, points(sharp), nullptr, 0, 0);
  ActionSurfaceDisplace(image.data(), 0, 2, 0, CO_SURFACE_SQUARE, soft, columns, rows, 1, points(blurred), nullptr, 0, 0);
  auto z = [&](Grid& g, int x, int y) { return g[(size_t(y) * columns + size_t(x)) * 3 + 2]; };
  EXPECT_EQ(z(sharp, 8, 4), 250.0f);
  EXPECT_EQ(z(sharp, 10, 4), 90.0f);
  EXPECT_LT(z(blurred, 8, 4), 250.0f);
  // A softness of 2.6 reaches three pixels to the side: column 11 picks up some of the spike at
  // column 8, while column 12 does not.
  EXPECT_GT(z(blurred, 11, 4), 90.0f) << "within the softness";
  EXPECT_EQ(z(blurred, 12, 4), 90.0f) << "beyond it";
}

TEST_F(GridWorkers, DisplacementAlongTheSurfaceFollowsItsNormalsAndTangents) {
  // A flat bilinear grid of 16 x 8 units, one vertex a pixel, and a picture whose red rises
  // along x.
  CoPatchControlNet net{};
  // Each entry is a net index followed by x and y. Indices 0, 3, 12 and 15 are the net's four
  // corners; the other points stay zero, so this net suits only the bilinear kind.
  const float corners[4][4] = {{0, 0, 0}, {3, 0, 8}, {12, 16, 0}, {15, 16, 8}};
  for (const auto& c : corners) net.points[int(c[0])][0] = c[1], net.points[int(c[0])][1] = c[2];
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) paint(x, y, 255, 0, 0, uint8_t(10 * x));
  const int columns = W, rows = H;
  auto at = [&](Grid& g, int k, int j) { return &g[(size_t(j) * columns + size_t(k)) * 3]; };

  for (int flipped : {0, 1}) {
    Grid flat = grid(columns, rows), n = grid(columns, rows);
    ActionSurfaceBilinear(&net, columns, rows, points(flat), points(n), flipped);
    // Displacement changes the grid in place, so the flat one is kept to measure the movement
    // against.
    Grid v = flat;
    const float out[5] = {0, 0, 255.0f, 0, 0};
    ActionSurfaceDisplace(image.data(), 0, 1, 1, CO_SURFACE_BILINEAR, out, columns, rows, 1, points(v), points(n), 0,
                          flipped);
    for (int k = 0; k < columns; ++k) {
      // The normals of this flat grid point along z, so column 5 rises by 50, or sinks by 50 when
      // flipped.
      EXPECT_NEAR(at(v, k, 3)[2], flipped ? -10.0f * k : 10.0f * k, 1e-3f) << "along the normal at " << k;
      EXPECT_EQ(at(v, k, 3)[0], at(flat, k, 3)[0]);
    }
  }

  // Sideways along the unit tangents: the row's by (d - c) x 1, the column's by (d - c) x 0.5.
  Grid flat = grid(columns, rows), n = grid(columns, rows);
  ActionSurfaceBilinear(&net, columns, rows, points(flat), points(n), 0);
  Grid v = flat;
  const float side[5] = {100.0f, 50.0f, 0.0f, 20.0f, 0.0f};
  ActionSurfaceDisplace(image.data(), 0, 1, 1, CO_SURFACE_BILINEAR, side, columns, rows, 1, points(v), points(n), 1, 0);
  // Checks the first and last rows, the latter having no row beyond it to take a tangent from. Red
  // does not vary with y, so the expected shifts are the same for both.
  for (int j : {0, rows - 1})
    for (int k = 0; k < columns; ++k) {
      // Only the shift along the row repeats at the end: column 15 moves in x by 140 - 20 = 120
      // like column 14, yet in y by its own (150 - 20) / 2 = 65.
      const float rowShift = 10.0f * float(k < columns - 1 ? k : k - 1) - 20.0f;  // the last as the one before
      EXPECT_NEAR(at(v, k, j)[0] - at(flat, k, j)[0], rowShift, 1e-3f) << k << "," << j;
      EXPECT_NEAR(at(v, k, j)[1] - at(flat, k, j)[1], (10.0f * k - 20.0f) * 0.5f, 1e-3f) << k << "," << j;
    }
  // With the normals updated they are those of the displaced grid: still flat here.
  EXPECT_NEAR(at(n, 2, 2)[2], 1.0f, 1e-5f);

  // On a square surface the same request moves along the axes.
  Grid square = flat;
  ActionSurfaceDisplace(image.data(), 0, 1, 1, CO_SURFACE_SQUARE, side, columns, rows, 1, points(square), points(n), 0, 0);
  // Here the last column uses its own value and moves by 130, not the 120 seen along the surface.
  EXPECT_NEAR(at(square, columns - 1, 0)[0] - at(flat, columns - 1, 0)[0], 10.0f * 15 - 20.0f, 1e-3f);
}

TEST_F(GridWorkers, DisplacementGivesTheSameGridOnAnyNumberOfProcessors) {
  paintAll();
  const CoPatchControlNet net = curved();
  const int columns = W, rows = H;
  // Sideways movement, height, centre and softness are all in use, together with alpha weighting,
  // flipping and updated normals, so each stage must be independent of how the work is split.
  const float parameters[5] = {30.0f, -40.0f, 100.0f, 33.0f, 1.0f};
  Grid first;
  for (int workers : {1, 2, 7}) {
    Workers pool(workers);
    Grid v = grid(columns, rows), n = grid(columns, rows);
    ActionSurfaceBicubic(&net, columns, rows, points(v), points(n), 1);
    ActionSurfaceDisplace(image.data(), 1, 4, 1, CO_SURFACE_BICUBIC, parameters, columns, rows, 1, points(v), points(n),
                          1, 1);
    // Appending the normals lets one comparison cover both arrays; the single-worker run becomes
    // the reference for the others.
    v.insert(v.end(), n.begin(), n.end());
    if (first.empty()) first = v;
    else EXPECT_EQ(0, std::memcmp(v.data(), first.data(), v.size() * sizeof(float))) << workers;
  }
}

TEST_F(GridWorkers, RequestsWithoutAPictureOrChannelLeaveTheGrid) {
  paintAll();
  const float parameters[5] = {100.0f, 100.0f, 255.0f, 0, 0};
  const Grid before = grid(4, 2, 3.0f);
  // Each case spoils one input: no picture, a source just below or above the valid 1 to 6, or a
  // step of zero. The parameters are large enough for an accepted request to move the grid.
  struct Case {
    void* picture;
    int32_t source, step;
  } cases[] = {{nullptr, 1, 1}, {image.data(), 0, 1}, {image.data(), 7, 1}, {image.data(), 1, 0}};
  for (const Case& c : cases) {
    Grid v = before;
    ActionSurfaceDisplace(c.picture, 0, c.source, 0, 0, parameters, 4, 2, c.step, points(v), nullptr, 0, 0);
    EXPECT_EQ(v, before) << c.source << " step " << c.step;
  }
  Grid v = before;
  // A missing net and a grid of no columns must both return without writing; the one comparison at
  // the end covers the two calls.
  ActionSurfaceBilinear(nullptr, 4, 2, points(v), nullptr, 0);
  const CoPatchControlNet net = curved();
  ActionSurfaceBicubic(&net, 0, 2, points(v), nullptr, 0);
  EXPECT_EQ(v, before);
}

}  // namespace
