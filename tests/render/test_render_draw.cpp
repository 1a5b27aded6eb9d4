// The mesh drawing of the layer: the strips of the quick, full and final meshes as the
// graphics layer records them, their culling round transparent columns, the field rows, the
// jittered anti-aliasing passes in both accumulators, the wireframe points, the tile order
// and the interruption of the full drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "imgproc/ip_filters.h"
#include "render/render.h"
#include "tests/render/draw_fixture.h"

namespace {

// An opaque 32-bit picture whose colour tells the pixel: red x, green y.
std::vector<uint8_t> opaquePicture() {
  std::vector<uint8_t> p(size_t(FramePixelSize) * 4);
  for (int y = 0; y < FrameHeight; ++y)
    for (int x = 0; x < FrameWidth; ++x)
      px::store32(&p[(size_t(y) * size_t(FrameWidth) + size_t(x)) * 4], px::pack(uint8_t(x), uint8_t(y), 7, 255));
  return p;
}

std::vector<int> range(int first, int last, int step) {
  std::vector<int> out;
  for (int v = first; v <= last; v += step) out.push_back(v);
  return out;
}

// The distinct row boundaries of a list of strips, in order.
std::vector<int> boundaries(const std::vector<Strip>& strips) {
  std::vector<int> out;
  for (const auto& s : strips) {
    auto [a, b] = s.rows();
    if (out.empty() || out.back() != a) out.push_back(a);
    out.push_back(b);
  }
  return out;
}

TEST(RenderMeshQuick, ColumnsAndRowsOfTheAlignedGrid) {
  RenderState state(120, 100);
  RenderComputeSquare();
  const auto picture = opaquePicture();
  std::vector<int> columns{3}, rows{5};
  for (int v : range(8, 96, 8)) columns.push_back(v);
  columns.push_back(100);
  for (int v : range(8, 88, 8)) rows.push_back(v);
  rows.push_back(90);
  const struct {
    int16_t x0, x1, y0, y1, step;
    std::vector<int> columns, rows;
  } cases[] = {
      {3, 100, 5, 90, 8, columns, rows},
      {8, 96, 16, 88, 8, range(8, 96, 8), range(16, 88, 8)},  // aligned: no partial strip
      {3, 6, 3, 6, 8, {3, 6}, {3, 6}},                         // inside one step: one strip
      {3, 16, 90, 99, 8, {3, 8, 16}, {90, 96, 99}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.x0);
    CallLog log;
    RenderMeshQuick(picture.data(), k.x0, k.x1, k.y0, k.y1, k.step, k.step);
    log.stop();
    const auto strips = stripsOf(log.calls);
    ASSERT_EQ(strips.size(), k.rows.size() - 1);
    EXPECT_EQ(boundaries(strips), k.rows);
    for (const auto& s : strips) {
      EXPECT_EQ(s.columns(), k.columns);
      // Each vertex has the colour of its own pixel, given just before it.
      for (size_t i = 0; i < s.vertices.size(); ++i)
        ASSERT_EQ(s.colours[i], px::pack(uint8_t(s.vertices[i].first), uint8_t(s.vertices[i].second), 7, 255));
    }
  }
}

// The columns of each strip for a picture whose opaque pixels a test lists.
std::vector<std::vector<int>> culledColumns(const std::vector<Strip>& strips) {
  std::vector<std::vector<int>> out;
  for (const auto& s : strips) out.push_back(s.columns());
  return out;
}

std::vector<uint8_t> transparentPicture() { return std::vector<uint8_t>(size_t(FramePixelSize) * 4, 0); }
void setOpaque(std::vector<uint8_t>& p, int x, int y) { p[(size_t(y) * size_t(FrameWidth) + size_t(x)) * 4] = 255; }

TEST(RenderMeshCulled, FullStripsBreakRoundTransparentColumns) {
  RenderState state(12, 4);
  RenderComputeSquare();
  // One strip between rows 1 and 2 over columns x0..9; '#' an opaque pixel on row 1, '+' on
  // row 2, '*' on row 0 (outside the strip, never seen).
  const struct {
    const char* pattern;
    int16_t x0;
    std::vector<std::vector<int>> strips;
  } cases[] = {
      {"..........", 0, {}},
      {"....#.....", 0, {{3, 4, 5}}},
      {"....+.....", 0, {{3, 4, 5}}},
      {"#........#", 0, {{0, 1}, {8, 9}}},
      {"...#..#...", 0, {{2, 3, 4, 5, 6, 7}}},
      {"...#...#..", 0, {{2, 3, 4}, {6, 7, 8}}},
      {"****......", 0, {}},
      {"..#.......", 3, {}},  // a pixel left of the box makes no column visible
      {"...#......", 3, {{3, 4}}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.pattern);
    auto picture = transparentPicture();
    for (int x = 0; k.pattern[x]; ++x) {
      if (k.pattern[x] == '#') setOpaque(picture, x, 1);
      if (k.pattern[x] == '+') setOpaque(picture, x, 2);
      if (k.pattern[x] == '*') setOpaque(picture, x, 0);
    }
    CallLog log;
    EXPECT_EQ(RenderMeshFullCulled(picture.data(), k.x0, 9, 1, 2), 1);
    log.stop();
    EXPECT_EQ(culledColumns(stripsOf(log.calls)), k.strips);
    // The final mesh culls the same way on its two rows.
    CallLog final;
    RenderMeshFinalCulled(picture.data(), k.x0, 9, 1, 2, 3);
    final.stop();
    EXPECT_EQ(culledColumns(stripsOf(final.calls)), k.strips);
  }
}

TEST(RenderMeshCulled, QuickStripsSeeTheNeighbouringSteps) {
  RenderState state(20, 20);
  RenderComputeSquare();
  auto picture = transparentPicture();
  setOpaque(picture, 8, 8);
  CallLog log;
  RenderMeshQuickCulled(picture.data(), 0, 16, 0, 16, 4, 4);
  log.stop();
  const auto strips = stripsOf(log.calls);
  // The strip 0-4 is two steps below the pixel and stays empty; the strips 4-8, 8-12 and
  // 12-16 take the pixel's column and its neighbours a step to either side.
  ASSERT_EQ(strips.size(), 3u);
  const std::pair<int, int> rows[] = {{4, 8}, {8, 12}, {12, 16}};
  for (size_t i = 0; i < strips.size(); ++i) {
    EXPECT_EQ(strips[i].rows(), rows[i]);
    EXPECT_EQ(strips[i].columns(), (std::vector<int>{4, 8, 12}));
  }
  // A pixel at the box's edge column has no neighbour beyond the aligned box.
  auto edge = transparentPicture();
  setOpaque(edge, 0, 4);
  CallLog edgeLog;
  RenderMeshQuickCulled(edge.data(), 0, 16, 0, 16, 4, 4);
  edgeLog.stop();
  for (const auto& s : stripsOf(edgeLog.calls)) EXPECT_EQ(s.columns(), (std::vector<int>{0, 4}));
}

TEST(RenderMeshFinal, FieldRowsAndWholeFrames) {
  RenderState state(720, 486);
  RenderComputeSquare();
  const auto picture = opaquePicture();
  int16_t odd = IP_Field_Parity(1) ? 1 : 2, even = int16_t(3 - odd);
  ASSERT_NE(IP_Field_Parity(odd), 0);
  ASSERT_EQ(IP_Field_Parity(even), 0);
  const struct {
    int16_t field;
    int first, count, step;
  } cases[] = {{odd, 1, 242, 2}, {even, 0, 242, 2}, {3, 0, 485, 1}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.field);
    CallLog log;
    RenderMeshFinal(picture.data(), 0, 3, 0, 485, k.field);
    log.stop();
    const auto strips = stripsOf(log.calls);
    ASSERT_EQ(int(strips.size()), k.count);
    for (int i = 0; i < k.count; ++i) {
      const int y = k.first + i * k.step;
      ASSERT_EQ(strips[size_t(i)].rows(), std::pair(y, y + k.step)) << i;
    }
    EXPECT_EQ(strips.back().rows().second, k.step == 1 ? 485 : k.field == odd ? 485 : 484);
  }
}

TEST(RenderEdgePoints, PointsWhereTheRedByteJumps) {
  RenderState state(10, 3);
  RenderComputeSquare();
  // Rows of red values; points stand where the value differs by more than 10 from the previous
  // sample, never at the first pixel.
  const int rows[2][10] = {{255, 0, 5, 20, 20, 9, 9, 200, 190, 0}, {0, 10, 20, 31, 31, 31, 31, 31, 31, 31}};
  auto picture = greyPicture([&](int x, int y) { return y < 2 ? rows[y][x] : 0; });
  CallLog log;
  RenderDrawEdgePoints(picture.data(), 0, 9, 0, 2, 1, 10);
  log.stop();
  std::vector<std::vector<int>> points;
  for (const auto& c : log.calls) {
    if (c.name == "bgnpoint") points.emplace_back();
    if (c.name == "v2f") points.back().push_back(int(c.args[0]) * 10 + int(c.args[1]));
  }
  // Column x of row y as 10 x + y; the last column (9) is not sampled.
  EXPECT_EQ(points, (std::vector<std::vector<int>>{{10, 30, 50, 70}, {31}}));
  EXPECT_EQ(log.named("cpack").at(0).args[0], double(0xFFFFFFFFu));
}

TEST(RenderBlend, ModesAndTheBlendPutBack) {
  RenderContext c;
  const struct {
    int32_t mode;
    double s, d;
  } cases[] = {{1, BF_ONE, BF_MSA}, {0, BF_SA, BF_MSA}, {2, BF_SA, BF_MSA}};
  for (const auto& k : cases) {
    c.blendMode = k.mode;
    CallLog log;
    RenderSetBlend(&c);
    ASSERT_EQ(log.count("blendfunction"), 1u);
    EXPECT_EQ(log.calls[0].args, (std::vector<double>{k.s, k.d})) << k.mode;
  }
}

TEST(RenderJitter, StoredTablesAndThePassOffsets) {
  RenderContext c;
  for (int n = 1; n <= 4; ++n)
    for (int k = 0; k < n * n; ++k) {
      EXPECT_EQ(SubPixelJitter[n - 1][k][0], float(2 * (k % n) - (n - 1))) << n << " " << k;
      EXPECT_EQ(SubPixelJitter[n - 1][k][1], float((n - 1) - 2 * (k / n))) << n << " " << k;
    }
  c.aaLevel = 3;
  c.aaSoftness = 0.5f;
  const float want[9][2] = {{-1, 1}, {0, 1}, {1, 1}, {-1, 0}, {0, 0}, {1, 0}, {-1, -1}, {0, -1}, {1, -1}};
  for (int k = 0; k < 9; ++k) {
    float x, y;
    RenderPassJitter(&c, k, &x, &y);
    EXPECT_EQ(x, want[k][0]);
    EXPECT_EQ(y, want[k][1]);
  }
  // Levels outside 1..4 are held to the tables.
  for (int16_t level : {0, -3, 9}) {
    c.aaLevel = level;
    EXPECT_EQ(RenderAALevel(&c), level > 4 ? 4 : 1);
  }
}

// The pixel-rectangle matte: opaque inside a rectangle of the frame, clear outside.
int boxMatte(int x, int y) { return x >= 6 && x < 34 && y >= 4 && y < 24 ? 255 : 0; }

TEST(RenderFinal, NinePassesInEitherAccumulator) {
  Scene scene(40, 28, boxMatte);
  RenderContext* c = scene.open();
  ASSERT_EQ(c->renderType, 0);
  RenderSetAA(c, 3, 0.5f);
  RenderSetRotation(c, 7);
  std::vector<uint8_t> pictures[2];
  size_t reads[2] = {};
  for (int hardware = 1; hardware >= 0; --hardware) {
    SCOPED_TRACE(hardware);
    GraphicsAcbuf = hardware;
    std::vector<uint8_t> destination(size_t(FrameBufferSize), 0);
    CallLog log;
    RenderFinal(c, destination.data(), 3);
    log.stop();
    // The camera's orthographic bounds (not the screen set-up's) last loaded before each
    // pass is taken in, shifted by the jitter against the unshifted left and bottom bounds.
    std::vector<std::pair<double, double>> jitters;
    std::pair<double, double> current{99, 99};
    for (const auto& k : log.calls) {
      if (k.name == "ortho" && k.args[4] == -1000) current = {-(k.args[0] + 20.5), -(k.args[2] + 14.5)};
      if (k.name == "acbuf" && k.args[0] == AC_ACCUMULATE) jitters.push_back(current);
      if (k.name == "lrectread" && !hardware) jitters.push_back(current);
    }
    ASSERT_EQ(jitters.size(), 9u);
    const float want[9][2] = {{-1, 1}, {0, 1}, {1, 1}, {-1, 0}, {0, 0}, {1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    for (int k = 0; k < 9; ++k) {
      EXPECT_NEAR(jitters[size_t(k)].first, want[k][0], 1e-5) << k;
      EXPECT_NEAR(jitters[size_t(k)].second, want[k][1], 1e-5) << k;
    }
    const auto accumulations = log.named("acbuf");
    if (hardware) {
      ASSERT_EQ(accumulations.size(), 11u);
      EXPECT_EQ(accumulations.front().args, (std::vector<double>{AC_CLEAR, 0.0}));
      for (size_t i = 1; i < 10; ++i) EXPECT_EQ(accumulations[i].args, (std::vector<double>{AC_ACCUMULATE, 1.0}));
      EXPECT_EQ(accumulations.back().args[0], AC_RETURN);
      EXPECT_NEAR(accumulations.back().args[1], 1.0 / 9.0, 1e-7);
    } else {
      EXPECT_TRUE(accumulations.empty());
    }
    reads[hardware] = log.count("lrectread");
    pictures[hardware] = destination;
  }
  EXPECT_GT(reads[1], 0u);
  EXPECT_EQ(reads[0], 9 * reads[1]) << "the software accumulator reads every pass";
  size_t layerPixels = 0;
  for (size_t i = 0; i < size_t(FramePixelSize) * 3; ++i) {
    ASSERT_NEAR(pictures[0][i], pictures[1][i], 1) << "byte " << i;
    layerPixels += pictures[0][i] != scene.back[i];
  }
  EXPECT_GT(layerPixels, 1000u) << "the layer was drawn";
}

TEST(RenderDrawing, WithoutFrontAndMatteOnlyTheBackground) {
  Scene scene(40, 28, boxMatte);
  RenderContext* c = scene.open();
  RenderSetModes(c, 0, 1, 0, 0, 1);
  RenderSetAA(c, 3, 1.0f);
  GraphicsAcbuf = 1;
  for (int final = 0; final < 2; ++final) {
    SCOPED_TRACE(final);
    std::vector<uint8_t> destination(size_t(FrameBufferSize), 0);
    CallLog log;
    if (final) RenderFinal(c, destination.data(), 3);
    else EXPECT_EQ(RenderFull(c, destination.data()), 1);
    log.stop();
    EXPECT_EQ(log.count("bgnqstrip"), 0u);
    EXPECT_EQ(log.count("acbuf"), 0u);
    EXPECT_EQ(log.count("lrectwrite"), 1u) << "one pass, the back written once";
    EXPECT_TRUE(std::equal(destination.begin(), destination.begin() + FramePixelSize * 3, scene.back.begin()));
  }
}

TEST(RenderFull, TilesInOrderAndTheInterruption) {
  Scene scene(40, 28, boxMatte);
  RenderContext* c = scene.open();
  c->boundsClip = 0;
  Tiles = 1;
  // The viewports of the quarter tiles, as the tile set-up gives them.
  std::vector<std::vector<double>> viewports;
  for (int16_t tile : {3, 4, 5, 6}) {
    CallLog log;
    RenderSetViewport(tile);
    viewports.push_back(log.named("viewport").at(0).args);
  }
  std::vector<uint8_t> destination(size_t(FrameBufferSize), 0);
  CallLog log;
  EXPECT_EQ(RenderFull(c, destination.data()), 1);
  log.stop();
  std::vector<std::vector<double>> read;
  std::vector<double> last;
  for (const auto& k : log.calls) {
    if (k.name == "viewport") last = k.args;
    if (k.name == "lrectread") read.push_back(last);
  }
  EXPECT_EQ(read, viewports);

  // A queued event stops the first tile at its first row: nothing is read back.
  qreset();
  qenter(KEYBD, 'a');
  CallLog stopped;
  EXPECT_EQ(RenderFull(c, destination.data()), 0);
  stopped.stop();
  EXPECT_EQ(stopped.count("lrectread"), 0u);
  EXPECT_EQ(stopped.count("bgnqstrip"), 0u);
  qreset();
  Tiles = 0;
  EXPECT_EQ(RenderFull(c, destination.data()), 1) << "the pictures stay valid";
  EXPECT_EQ(RenderFull(nullptr, destination.data()), 0);
}

TEST(RenderQuick, WireframePointsAndTheResolutionMesh) {
  Scene scene(40, 28, boxMatte);
  RenderContext* c = scene.open();
  RenderSetWireframeMode(c, 1);
  CallLog log;
  RenderQuick(c);
  log.stop();
  EXPECT_EQ(RenderViewer, 1);
  // The matte's box edges: one point where a row enters the box (x 6) and one where it leaves
  // (x 34), on the rows 4..23.
  const auto points = log.named("v2f");
  ASSERT_EQ(points.size(), 40u);
  for (const auto& p : points) {
    EXPECT_TRUE(p.args[0] == 6 || p.args[0] == 34) << p.args[0];
    EXPECT_TRUE(p.args[1] >= 4 && p.args[1] < 24) << p.args[1];
  }
  EXPECT_EQ(log.count("bgnqstrip"), 0u);

  RenderSetWireframeMode(c, 0);
  RenderSetResolution(c, 8);
  CallLog mesh;
  RenderQuick(c);
  mesh.stop();
  const auto strips = stripsOf(mesh.calls);
  ASSERT_FALSE(strips.empty());
  for (const auto& s : strips)
    for (int x : s.columns()) EXPECT_TRUE(x % 8 == 0 || x == 39) << x;
  EXPECT_EQ(c->frontDirty, 0) << "the layer was prepared";
}

}  // namespace
