// The result image: the border strip a move uncovers, the result view's refresh and its cache,
// the movement of a tracker with fixed axes, a tracked clip held still, and the front with its
// matte laid over the back in the graphics, untiled and in tiles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "imgproc/ip.h"
#include "shell/tile.h"
#include "stabilizer/subpixel.h"
#include "tests/stabilizer/clip_fixture.h"
#include "tests/support/offscreen.h"

namespace {

using stab_test::keyAt;

// The software accumulator and scratch frame the interpolating shift needs.
struct KernelBuffers {
  // The vectors own the memory and the two globals only point into it, so this object must outlive
  // every interpolating shift.
  std::vector<int32_t> accumulator;
  std::vector<uint8_t> scratch;
  // The sizes are taken from FramePixelSize at construction. After a change of frame size the
  // object has to be built anew.
  KernelBuffers() : accumulator(size_t(FramePixelSize) * 4), scratch(size_t(FramePixelSize) * 4) {
    IP_AcbufBuffer = accumulator.data();
    IP_Buffer = scratch.data();
  }
  ~KernelBuffers() {
    // Cleared so that the globals do not point into freed vectors.
    IP_AcbufBuffer = nullptr;
    IP_Buffer = nullptr;
  }
};

TEST(StabFillBorder, PaintsTheStripAMoveUncovers) {
  // Rows are two pixels longer than the picture; those two must keep their bytes.
  const int width = 10, height = 6, rowWidth = 12;
  struct Case {
    float rx, ry;
    // A move other than zero paints its whole part plus one, at most the full size: 2 and 2.4 both
    // paint three columns, 1.6 paints two rows, and 9 paints all ten columns. A positive move
    // paints from the left or from row 0, a negative one from the opposite side.
    int c0, c1, r0, r1;  // painted columns [c0, c1) of every row, rows [r0, r1) whole
  } cases[] = {
      {2, 0, 0, 3, 0, 0},      {2.4f, -0.4f, 0, 3, 5, 6}, {-2.4f, 0, 7, 10, 0, 0}, {0, 1.6f, 0, 0, 0, 2},
      {0, -3, 0, 0, 2, 6},     {8.5f, 0, 0, 9, 0, 0},     {9, 0, 0, 10, 0, 0},     {-40, 0, 0, 10, 0, 0},
      {0, -6, 0, 0, 0, 6},     {0, 0, 0, 0, 0, 0},        {-0.2f, 0.3f, 9, 10, 0, 1},
  };
  const uint8_t colour[3] = {200, 100, 50};
  for (int bits : {24, 32})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(bits) + " bits, move " + std::to_string(c.rx) + ", " + std::to_string(c.ry));
      const int bytes = bits / 8;
      std::vector<uint8_t> image(size_t(rowWidth * height * bytes), 7);
      if (bits == 24)
        stFillBorder24(image.data(), width, height, rowWidth, c.rx, c.ry, colour);
      else
        stFillBorder32(image.data(), width, height, rowWidth, c.rx, c.ry, colour);
      // The colour is given as red, green, blue but stored in reverse, and with 32 bits a zero
      // byte comes first.
      const uint8_t want24[3] = {50, 100, 200}, want32[4] = {0, 50, 100, 200};
      const uint8_t* want = bits == 24 ? want24 : want32;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < rowWidth; ++x) {
          const bool painted = x < width && ((x >= c.c0 && x < c.c1) || (y >= c.r0 && y < c.r1));
          const uint8_t* p = &image[size_t((y * rowWidth + x) * bytes)];
          for (int k = 0; k < bytes; ++k) ASSERT_EQ(p[k], painted ? want[k] : 7) << x << ", " << y << " byte " << k;
        }
    }
}

class StabResult : public stab_test::ClipContext {
 protected:
  static constexpr int W = 64, H = 48;
  void SetUp() override {
    // The clip is opened before the kernel buffers are made, since they are sized for its frame.
    openClip(W, H);
    kernels.emplace();
    // The refresh draws only while this view is shown; with view 1 it returns 0.
    StabilizerView = 3;
    clip.render(1, image.data());
  }
  void TearDown() override {
    StabilizerView = 1;
    // Released before the base class takes the clip down, which leaves the globals null by then.
    kernels.reset();
    stab_test::ClipContext::TearDown();
  }
  void move(float x, float y) {
    ChSetValue(ctx->trackers[0].offsetX, x);
    ChSetValue(ctx->trackers[0].offsetY, y);
  }
  void colour(uint8_t r, uint8_t g, uint8_t b) {
    ctx->color[0] = r;
    ctx->color[1] = g;
    ctx->color[2] = b;
  }
  // Valid only for frames W pixels wide; the test that opens a larger clip indexes the result
  // itself.
  const uint8_t* pixel(int x, int y) const { return &result[size_t((y * W + x) * 3)]; }
  bool is(int x, int y, uint8_t r, uint8_t g, uint8_t b) const {
    const uint8_t* p = pixel(x, y);
    return p[0] == b && p[1] == g && p[2] == r;
  }
  // The columns painted in the colour, all rows alike; -1 when some row differs.
  int paintedColumns(uint8_t r, uint8_t g, uint8_t b) const {
    // Row 0 gives the count, then every pixel is checked against it, so a painted row at the
    // bottom or a stray pixel of the colour gives -1.
    int columns = 0;
    while (columns < W && is(columns, 0, r, g, b)) ++columns;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (is(x, y, r, g, b) != (x < columns)) return -1;
    return columns;
  }
  std::optional<KernelBuffers> kernels;
};

TEST_F(StabResult, MovedFrameGetsItsBorderPainted) {
  struct Case {
    float x, y;
    // A move by the whole width leaves no picture, so all 64 columns take the colour, with either
    // resampler.
    int oversampling, columns;
  } cases[] = {{2.4f, -0.4f, 0, 3}, {2.4f, -0.4f, 1, 3}, {float(W), 0, 0, W}, {float(W), 0.3f, 1, W}};
  colour(255, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE("move " + std::to_string(c.x) + ", " + std::to_string(c.y) + " oversampling " +
                 std::to_string(c.oversampling));
    move(c.x, c.y);
    EXPECT_EQ(stRefreshResult(ctx, 0, 1, c.oversampling), 1);
    EXPECT_EQ(paintedColumns(255, 0, 0), c.columns);
  }
}

TEST_F(StabResult, RefreshRedrawsOnlyWhatChanged) {
  colour(255, 0, 0);
  move(2.4f, -0.4f);
  ASSERT_EQ(stRefreshResult(ctx, 0, 1, 0), 1);
  EXPECT_EQ(stRefreshResult(ctx, 0, 1, 0), 0);
  // A colour change repaints the strip alone: a mark inside the picture stays.
  uint8_t* mark = &result[size_t((20 * W + 30) * 3)];
  std::memset(mark, 1, 3);
  colour(0, 0, 255);
  EXPECT_EQ(stRefreshResult(ctx, 0, 1, 0), 1);
  EXPECT_EQ(paintedColumns(0, 0, 255), 3);
  EXPECT_TRUE(is(30, 20, 1, 1, 1));
  // Another frame, tracker or resampler is redrawn in full.
  for (auto [tracker, frame, oversampling] : {std::array{1, 1, 0}, std::array{0, 2, 0}, std::array{0, 2, 1}}) {
    std::memset(mark, 1, 3);
    EXPECT_EQ(stRefreshResult(ctx, tracker, frame, oversampling), 1);
    EXPECT_FALSE(is(30, 20, 1, 1, 1)) << tracker << " " << frame << " " << oversampling;
  }
  // Rolled, a colour change changes nothing.
  ctx->wrapAround = 1;
  // Switching to rolling is itself a change and redraws. Rolled, the picture leaves no strip to
  // paint, so the colour change below returns 0.
  EXPECT_EQ(stRefreshResult(ctx, 0, 2, 1), 1);
  const std::vector<uint8_t> rolled = result;
  colour(0, 255, 0);
  EXPECT_EQ(stRefreshResult(ctx, 0, 2, 1), 0);
  EXPECT_EQ(result, rolled);
  // Nothing is drawn or recorded without the work slot, or with another view shown.
  ctx->image[4].buffer = nullptr;
  ctx->wrapAround = 0;
  EXPECT_EQ(stRefreshResult(ctx, 0, 5, 1), 0);
  // The refused frame 5 must not be recorded, or a later refresh would take it for drawn.
  EXPECT_EQ(ctx->resultFrame, 2);
  EXPECT_EQ(result, rolled);
  // The slot is lent again so that the other view is the only reason left for the refusal.
  ctx->image[4].buffer = work.data();
  StabilizerView = 1;
  EXPECT_EQ(stRefreshResult(ctx, 0, 5, 1), 0);
  EXPECT_EQ(ctx->resultFrame, 2);
}

TEST_F(StabResult, FixedAxesMoveByTheOffsetAlone) {
  StabTrackerStruct& t = ctx->trackers[0];
  keyAt(t.shiftX, 1, 5.5f);
  keyAt(t.shiftY, 1, -3.25f);
  move(3, 2);
  colour(0, 0, 0);
  for (int oversampling : {0, 1}) {
    SCOPED_TRACE("oversampling " + std::to_string(oversampling));
    // Set inside the loop because each round ends with the x axis freed.
    t.fixedX = t.fixedY = 1;
    // Rendering takes the resampler from the context, while the refresh is handed it as an
    // argument.
    ctx->oversampling = oversampling;
    stRenderResult(ctx, 0, 1);
    EXPECT_FLOAT_EQ(ctx->resultShiftX, 3);
    EXPECT_FLOAT_EQ(ctx->resultShiftY, 2);
    std::vector<uint8_t> want(result.size()), temporary(work.size());
    stShiftImage(image.data(), W, want.data(), W, temporary.data(), W, W, H, 3, 2, ctx->color, 24, oversampling);
    EXPECT_EQ(result, want);
    t.fixedX = 0;
    stRenderResult(ctx, 0, 1);
    // With x free the tracked shift is added to the offset, 3 + 5.5 = 8.5; y is still fixed and
    // stays at 2.
    EXPECT_FLOAT_EQ(ctx->resultShiftX, 8.5f);
    EXPECT_FLOAT_EQ(ctx->resultShiftY, 2);
    EXPECT_NE(result, want);
  }
}

TEST_F(StabResult, StabilisedClipHoldsTheTextureStill) {
  // The buffers were sized for the 64 by 48 frame, so they are dropped and made again around the
  // opening of the larger clip.
  kernels.reset();
  stabClose(ctx);
  openClip(160, 120);
  kernels.emplace();
  StabTrackerStruct& t = ctx->trackers[0];
  keyAt(t.refX, 1, 50);
  keyAt(t.refY, 1, 75);
  for (int f = 1; f <= 30; ++f) stabAnalyzeTracks(ctx, f);
  ctx->oversampling = 1;
  const int w = 160;
  auto centre = [&](const std::vector<uint8_t>& frame, int x, int y, int c) {
    return double(frame[size_t((y * w + x) * 3 + c)]);
  };
  stRenderResult(ctx, 0, 1);
  // A copy, because every later render overwrites the result.
  const std::vector<uint8_t> first = result;
  for (int f = 2; f <= 30; ++f) {
    stRenderResult(ctx, 0, f);
    double sum = 0;
    int n = 0;
    // The inner window keeps clear of the frame's edges, where a move brings in border colour
    // instead of texture.
    for (int y = 30; y < 90; ++y)
      for (int x = 45; x < 115; ++x)
        for (int c = 0; c < 3; ++c, ++n) sum += std::pow(centre(result, x, y, c) - centre(first, x, y, c), 2);
    // The root mean square over 70 * 60 * 3 = 12600 bytes, in byte levels; a texture that drifts
    // with the clip would raise it.
    EXPECT_LT(std::sqrt(sum / n), 2.0) << "frame " << f;
  }
}

// The composite in an off-screen window: the frame area inside the screen, the front, matte
// and back read through the owner's callbacks as compositing lends them.
class StabComposite : public ::testing::Test {
 protected:
  static constexpr int W = 48, H = 32;
  // One window serves the whole suite; the contexts are opened and closed per test inside it.
  static void SetUpTestSuite() { window = OffscreenWindowOpen(128, 96, "composite"); }
  static void TearDownTestSuite() { winclose(window); }
  void SetUp() override {
    setGeometry(W, H);
    ctx = stabOpen(2);
    ASSERT_NE(ctx, nullptr);
    StabilizerView = 3;
    const size_t pixels = size_t(W) * H;
    front.resize(pixels * 4);
    back.resize(pixels * 3);
    matte.resize(pixels * 3);
    result.resize(pixels * 4);
    work.resize(pixels * 4);
    // The context works in vectors the fixture owns, so it is closed in TearDown before they are
    // destroyed.
    stabSetBuffers(ctx, front.data(), W, back.data(), W, matte.data(), W, result.data(), W, work.data(), W, nullptr,
                   nullptr, 0, nullptr, 0);
    stabSetCallbacks(ctx, readFront, this, readBack, this, readMatte, this, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    stabClose(ctx);
    StabilizerView = 1;
    // Tiles and the geometry are globals, so they are put back for the tests that follow.
    Tiles = 0;
    setGeometry(0, 0);
  }
  void frameArea(bool tiled) {
    Tiles = tiled ? 1 : 0;
    // Tiled, the area is 24 by 16 for a picture of 48 by 32, so the picture needs two pieces each
    // way.
    const int bw = tiled ? W / 2 : W, bh = tiled ? H / 2 : H;
    FrameBufferX = 20;
    FrameBufferY = 16;
    // The far corner is inclusive: 20 + 48 - 1 = 67.
    FrameBufferXX = int16_t(FrameBufferX + bw - 1);
    FrameBufferYY = int16_t(FrameBufferY + bh - 1);
    FrameBufferCX = int16_t(FrameBufferX + bw / 2);
    FrameBufferCY = int16_t(FrameBufferY + bh / 2);
    FrameBufferWidth = int16_t(bw);
    FrameBufferHeight = int16_t(bh);
    TileInit();
  }
  static uint8_t frontByte(int x, int y, int c) { return uint8_t(40 + ((x * 7 + y * 3 + c * 50) % 180)); }
  static uint8_t backByte(int x, int y, int c) { return uint8_t(30 + ((x * 2 + y * 9 + c * 70) % 200)); }
  // Row 0 runs from 0 at the left to 255 at the right; the rows below start 40 higher each and
  // wrap, so the alpha also has sharp jumps.
  static uint8_t matteByte(int x, int y) { return uint8_t((x * 255 / (W - 1) + y * 40) % 256); }
  static int32_t readFront(StabStruct*, int32_t, uint8_t* b) { return fill(b, [](int x, int y, int c) { return frontByte(x, y, c); }); }
  static int32_t readBack(StabStruct*, int32_t, uint8_t* b) { return fill(b, [](int x, int y, int c) { return backByte(x, y, c); }); }
  static int32_t readMatte(StabStruct*, int32_t, uint8_t* b) {
    // Only the first byte of a pixel carries the matte. Alpha taken from another byte would be
    // zero and show the back alone.
    return fill(b, [](int x, int y, int c) { return c == 0 ? matteByte(x, y) : uint8_t(0); });
  }
  template <class F>
  static int32_t fill(uint8_t* b, F byte) {
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        for (int c = 0; c < 3; ++c) b[(y * W + x) * 3 + c] = byte(x, y, c);
    return 1;
  }
  // The front with the matte in its alpha moved by (dx, dy), over the back.
  std::vector<uint8_t> expected(float dx, float dy) const {
    std::vector<uint8_t> front32(size_t(W) * H * 4), temporary(front32.size()), moved(front32.size());
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        uint8_t* p = &front32[size_t((y * W + x) * 4)];
        // Alpha comes first in the pixel, so it is moved and interpolated together with the colour
        // bytes.
        p[0] = matteByte(x, y);
        for (int c = 0; c < 3; ++c) p[1 + c] = frontByte(x, y, c);
      }
    // The border colour has alpha 0, so pixels the move uncovers show the back whatever ctx->color
    // holds.
    stabilizer::rgbacshift2d(front32.data(), W, W, H, dx, dy, {0, ctx->color[2], ctx->color[1], ctx->color[0]},
                             temporary.data(), W, moved.data(), W);
    std::vector<uint8_t> out(size_t(W) * H * 3);
    for (int p = 0; p < W * H; ++p) {
      const double a = moved[size_t(p * 4)] / 255.0;
      for (int c = 0; c < 3; ++c) {
        const int y = p / W, x = p % W;
        // For example, a front byte of 200 with alpha 51 over a back byte of 100 gives 200 * 0.2 +
        // 100 * 0.8 = 120.
        out[size_t(p * 3 + c)] = uint8_t(std::lround(moved[size_t(p * 4 + 1 + c)] * a + backByte(x, y, c) * (1 - a)));
      }
    }
    return out;
  }

  static inline int32_t window = 0;
  StabStruct* ctx = nullptr;
  std::vector<uint8_t> front, back, matte, result, work;
};

TEST_F(StabComposite, FrontIsBlendedOverTheBackByItsMatte) {
  StabTrackerStruct& t = ctx->trackers[0];
  ChSetValue(t.offsetX, 1.5f);
  ChSetValue(t.offsetY, -0.75f);
  ChSetValue(t.shiftX, 0.25f);
  ChSetValue(t.shiftY, 0.5f);
  ctx->color[0] = 255;
  ctx->oversampling = 1;
  for (bool tiled : {false, true}) {
    SCOPED_TRACE(tiled ? "tiled" : "untiled");
    frameArea(tiled);
    // Cleared so that the tiled pass cannot succeed on the picture left by the untiled one.
    std::fill(result.begin(), result.end(), 0);
    stRenderResult(ctx, 0, 1);
    // Here the shift is taken off the offset: 1.5 - 0.25 = 1.25 and -0.75 - 0.5 = -1.25.
    EXPECT_FLOAT_EQ(ctx->resultShiftX, 1.25f);
    EXPECT_FLOAT_EQ(ctx->resultShiftY, -1.25f);
    const std::vector<uint8_t> want = expected(1.25f, -1.25f);
    int worst = 0;
    // The result is read as packed three-byte pixels, so only the first W * H * 3 bytes of the
    // larger buffer are compared.
    for (size_t i = 0; i < want.size(); ++i) worst = std::max(worst, std::abs(int(result[i]) - int(want[i])));
    // One level of difference is allowed, as the blend in the graphics may round otherwise than
    // lround.
    EXPECT_LE(worst, 1);
  }
  // The same movement again is not redrawn; the colour plays no part in the test.
  ctx->color[1] = 255;
  EXPECT_EQ(stRefreshResult(ctx, 0, 1, 1), 0);
  // The resampler does count as a change, even with the movement unchanged.
  EXPECT_EQ(stRefreshResult(ctx, 0, 1, 0), 1);
}

}  // namespace
