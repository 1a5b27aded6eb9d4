// The DVE's displacement: the vertex grid from a channel of the source with the offset and
// the sideways amounts, the box-filtered heights by softness, odd frame sizes, and the
// recompute rules while the pointer is held.
#include <cmath>

#include "imgproc/ip_buffer.h"
#include "imgproc/ip_colour.h"
#include "render/shape3d.h"
#include "tests/dve/dve_fixture.h"
#include "zevezazave/frameGeometry.h"

namespace {

// Builds on the base fixture: its SetUp runs first and its TearDown last, so the scratch object
// lives strictly inside the base fixture's setup and cleanup.
class DveShapeTest : public DveFixture {
 protected:
  void SetUp() override {
    DveFixture::SetUp();
    Dve(0);
    scratch.emplace();
  }
  // The scratch goes before the base cleanup. The offset is a global that the first test sets to
  // 128, so it is put back to 0 here or it would shift the vertices of later tests.
  void TearDown() override {
    scratch.reset();
    DveDispOffsetNumeric.Value = 0;
    DveFixture::TearDown();
  }
  // The red byte of a 24-bit pixel of the displacement source.
  static uint8_t& red(int32_t x, int32_t y) { return DveDisplacementSource[(size_t(y) * FrameWidth + x) * 3 + 2]; }
  // The grid is read as packed floats, three per vertex (x, y, height), row by row. The stride is
  // the FrameWidth of the moment, so a pointer must be taken while the width that filled the grid
  // is still set.
  static const float* vertex(int32_t x, int32_t y) {
    return reinterpret_cast<const float*>(FrameVertice) + (size_t(y) * FrameWidth + x) * 3;
  }
  std::optional<DveScratch> scratch;
};

// A vertex lies at its pixel less half the frame (32 and 24), plus (height - 128) times a
// hundredth of the sideways amount. With dx 2, pixel (20, 6) of height 255 lands at x = -12 + 127
// * 0.02 = -9.46.
TEST_F(DveShapeTest, HeightsAndOffsetMoveTheVertices) {
  // The heights sit on, above and below the offset of 128, so the shifts are zero, positive and
  // negative. The untouched pixel (0, 0) has height 0 and shifts by -128 steps.
  red(10, 5) = 128;
  red(20, 6) = 255;
  red(3, 2) = 28;
  DveDisplacementMode = 1;
  DveDispOffsetNumeric.Value = 128;
  struct Case {
    float dx, dy;
  } cases[] = {{2, 0}, {0, -3}, {0.005f, 0.005f}, {-0.01f, 0.01f}};
  for (const Case& k : cases) {
    ChSetValue(channel("object/displacement/x"), k.dx);
    ChSetValue(channel("object/displacement/y"), k.dy);
    DveComputeDisplacement();
    // The limit is strict, so the last case, exactly 0.01 either way, still counts as no sideways
    // movement. One amount over it is enough to switch both on.
    const bool sideways = std::fabs(k.dx) > 0.01f || std::fabs(k.dy) > 0.01f;
    const float sx = sideways ? k.dx * 0.01f : 0, sy = sideways ? k.dy * 0.01f : 0;
    struct Point {
      int32_t x, y;
      float h;
    } points[] = {{10, 5, 128}, {20, 6, 255}, {3, 2, 28}, {0, 0, 0}};
    for (const Point& p : points) {
      const float* v = vertex(p.x, p.y);
      EXPECT_FLOAT_EQ(v[0], float(p.x - 32) + (p.h - 128) * sx) << p.x << "," << p.y << " dx " << k.dx;
      EXPECT_FLOAT_EQ(v[1], float(p.y - 24) + (p.h - 128) * sy) << p.x << "," << p.y << " dy " << k.dy;
      EXPECT_FLOAT_EQ(v[2], p.h) << p.x << "," << p.y;
    }
  }
  EXPECT_EQ(DveDisplacementStamp, 0);
}

TEST_F(DveShapeTest, ModesTakeTheirChannel) {
  for (int32_t i = 0; i < FramePixelSize; ++i) {
    // One flat colour fills the frame, so the vertex looked at does not matter and neighbouring
    // pixels cannot alter the chroma.
    uint8_t* p = DveDisplacementSource + size_t(i) * 3;
    p[0] = 40, p[1] = 80, p[2] = 120;  // blue, green, red
  }
  // The values of that colour in the YUV picture, as the conversion kernel makes them.
  std::vector<uint8_t> yuv(size_t(FrameBufferSize), 0);
  IP_YUV_Buffer(DveDisplacementSource, yuv.data());
  // Indexed by mode: 1 to 3 are red, green and blue, 4 to 6 are bytes 1, 2 and 0 of the converted
  // picture. Entry 0 is a filler, as the loop starts at 1.
  const float expected[7] = {0, 120, 80, 40, float(yuv[1]), float(yuv[2]), float(yuv[0])};
  for (int32_t mode = 1; mode <= 6; ++mode) {
    DveDisplacementMode = mode;
    DveComputeDisplacement();
    EXPECT_FLOAT_EQ(vertex(7, 9)[2], expected[mode]) << "mode " << mode;
  }
}

TEST_F(DveShapeTest, SoftnessFiltersOverExactBoxMeans) {
  for (int32_t y = 0; y < FrameHeight; ++y)
    for (int32_t x = 0; x < FrameWidth; ++x) red(x, y) = uint8_t((x * 37 + y * 91) % 256);
  DveDisplacementMode = 1;
  struct Case {
    float softness;
    // The radius is the softness rounded to the nearest whole number, with a half going up: 0.5
    // gives 1 and 2.6 gives 3. The stamp then holds that radius.
    int32_t radius;
  } cases[] = {{0.4f, 0}, {0.5f, 1}, {2.6f, 3}};
  for (const Case& k : cases) {
    ChSetValue(channel("object/displacement/softness"), k.softness);
    DveComputeDisplacement();
    EXPECT_EQ(DveDisplacementStamp, k.radius);
    for (int32_t y = 0; y < FrameHeight; ++y)
      for (int32_t x = 0; x < FrameWidth; ++x) {
        // The box is cut off at the frame's edges and the sum divided by the pixels really inside.
        // With radius 3 the corner (0, 0) averages 4 * 4 = 16 pixels, not 49. Sums of bytes are
        // exact in a double, so rounding enters at the division.
        double sum = 0;
        int32_t area = 0;
        for (int32_t j = std::max(y - k.radius, 0); j <= std::min(y + k.radius, FrameHeight - 1); ++j)
          for (int32_t i = std::max(x - k.radius, 0); i <= std::min(x + k.radius, FrameWidth - 1); ++i)
            sum += red(i, j), ++area;
        ASSERT_FLOAT_EQ(vertex(x, y)[2], float(sum / area)) << x << "," << y << " softness " << k.softness;
      }
  }
}

TEST_F(DveShapeTest, OddFramesGiveEachVertexItsOwnPixel) {
  const int16_t w = FrameWidth, h = FrameHeight;
  const int32_t pixels = FramePixelSize;
  FrameWidth = 63, FrameHeight = 47, FramePixelSize = 63 * 47;
  // The sum x + y peaks at the last pixel, 62 + 46 = 108, so a grid that stops one column or row
  // short would show 107 there.
  for (int32_t y = 0; y < FrameHeight; ++y)
    for (int32_t x = 0; x < FrameWidth; ++x) red(x, y) = uint8_t(x + y);
  DveDisplacementMode = 1;
  DveComputeDisplacement();
  const float* last = vertex(62, 46);
  const float first0 = vertex(0, 0)[0], first1 = vertex(0, 0)[1];
  // The globals are restored before the checks. The pointer to the last vertex was worked out with
  // the width of 63 and stays valid.
  FrameWidth = w, FrameHeight = h, FramePixelSize = pixels;
  // Half of 63 is cut to 31, so the columns run from -31 to 31, and the rows likewise from -23 to
  // 23.
  EXPECT_FLOAT_EQ(first0, -31);
  EXPECT_FLOAT_EQ(first1, -23);
  EXPECT_FLOAT_EQ(last[0], 31);
  EXPECT_FLOAT_EQ(last[1], 23);
  EXPECT_FLOAT_EQ(last[2], 108);
}

TEST_F(DveShapeTest, AHeldPointerSkipsTheRecompute) {
  DveDisplacementMode = 1;
  ChSetValue(channel("object/displacement/softness"), 1);
  DveUpdateShape(0);
  EXPECT_EQ(DveDisplacementStamp, 1);
  ChSetValue(channel("object/displacement/softness"), 3);
  ChSetValue(channel("object/displacement/z"), 40);
  pen({{100, 100, 800}});
  // This call uses up the single scripted pen sample, so it sees the pointer down and keeps both
  // the old radius and the old depth. The next call finds the script empty and takes up both
  // changes.
  DveUpdateShape(1);
  EXPECT_EQ(DveDisplacementStamp, 1) << "the pointer is held";
  EXPECT_FLOAT_EQ(DveShape->displaceC, 0) << "the displacement is left as it was";
  DveUpdateShape(1);  // the pen is up
  EXPECT_EQ(DveDisplacementStamp, 3);
  EXPECT_FLOAT_EQ(DveShape->displaceC, 40);
  DveUpdateShape(0);
  EXPECT_EQ(DveDisplacementStamp, 3);
}

TEST_F(DveShapeTest, TheShapeTakesTypeNormalsAndCrop) {
  DveEdgeMode = 1;
  DveShapeType = 0, DveLightingMode = 2, DveSmoothShade = 0;
  ChSetValue(channel("object/crop/left"), 3.5f);
  ChSetValue(channel("object/crop/right"), 40.4f);
  ChSetValue(channel("object/crop/bottom"), 2.49f);
  ChSetValue(channel("object/crop/top"), 30);
  DveSetShapeParameters(0);
  EXPECT_EQ(DveShape->normalsMode, 2);
  EXPECT_EQ(DveShape->smoothNormals, 0);
  // Crop edges are rounded to the nearest pixel: 3.5 becomes 4, 40.4 becomes 40 and 2.49 becomes
  // 2.
  EXPECT_EQ(DveShape->cropX0, 4);
  EXPECT_EQ(DveShape->cropX1, 40);
  EXPECT_EQ(DveShape->cropY0, 2);
  EXPECT_EQ(DveShape->cropY1, 30);
  // With the edge mode at 0 the crop channels keep their values but are ignored, and the box
  // reaches the last column and row.
  DveEdgeMode = 0;
  DveSetShapeParameters(0);
  EXPECT_EQ(DveShape->cropX1, FrameWidth - 1);
  EXPECT_EQ(DveShape->cropY1, FrameHeight - 1);
  DveLightingMode = 0, DveSmoothShade = 1;
  DveSetShapeParameters(0);
}

}  // namespace
