// Pixel rectangles in frame-buffer memory layout: byte order of 32- and 24-bit pixels and of
// packed colours, exact round trips, and pixmode shifts, strides and orders, rectzoom and
// rectcopy.
#include <functional>
#include <random>

#include "tests/platform/irisgl/reference_gl.h"
#include "tests/platform/irisgl/screen_fixture.h"

namespace {

class Pixels : public ScreenTest {
 protected:
  void TearDown() override {
    pixmode(PM_SIZE, 32);
    pixmode(PM_SHIFT, 0);
    pixmode(PM_STRIDE, 0);
    pixmode(PM_OFFSET, 0);
    pixmode(PM_ADD24, 0);
    pixmode(PM_TTOB, 0);
    pixmode(PM_RTOL, 0);
    rectzoom(1, 1);
    ScreenTest::TearDown();
  }
  static std::vector<uint8_t> randomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = uint8_t(rng());
    return v;
  }
};

TEST_F(Pixels, FrameMemoryByteOrder) {
  // A 32-bit pixel is the bytes A, B, G, R; a 24-bit pixel B, G, R; an 8-bit pixel is red.
  struct Case {
    int size;
    std::vector<uint8_t> bytes;
    uint32_t packed;
  } cases[] = {
      {32, {0x11, 0x22, 0x33, 0x44}, 0x11223344},
      {24, {0x22, 0x33, 0x44, 0x00}, 0x00223344},
      {8, {0x44, 0, 0, 0}, 0x00000044},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    pixmode(PM_SIZE, c.size);
    lrectwrite(3, 4, 3, 4, reinterpret_cast<const uint32_t*>(c.bytes.data()));
    EXPECT_EQ(at(3, 4), c.packed) << std::hex << at(3, 4);
    uint8_t back[4] = {0xee, 0xee, 0xee, 0xee};
    lrectread(3, 4, 3, 4, reinterpret_cast<uint32_t*>(back));
    for (int i = 0; i < c.size / 8; ++i) EXPECT_EQ(back[i], c.bytes[size_t(i)]) << i;
    for (int i = c.size / 8; i < 4; ++i) EXPECT_EQ(back[i], 0xee) << "wrote past the pixel";
  }
  // cpack takes 0xAABBGGRR; read as 32-bit memory it is the bytes AA BB GG RR.
  pixmode(PM_SIZE, 32);
  cpack(0x80402010);
  rectf(0, 0, 0, 0);
  uint8_t m[4];
  lrectread(0, 0, 0, 0, reinterpret_cast<uint32_t*>(m));
  EXPECT_EQ(px::load32(m), 0x80402010u);
  EXPECT_EQ(m[0], 0x80);
  EXPECT_EQ(m[3], 0x10);
}

TEST_F(Pixels, RoundTripsAreExact) {
  for (int size : {8, 16, 24, 32}) {
    SCOPED_TRACE(size);
    const int w = 37, h = 11;  // odd width: 24-bit rows carry padding
    size_t row = size == 16 ? size_t(w) * 2 : px::rowBytes(w, size);
    std::vector<uint8_t> in = randomBytes(row * h, unsigned(size));
    pixmode(PM_SIZE, size);
    lrectwrite(5, 7, 5 + w - 1, 7 + h - 1, reinterpret_cast<const uint32_t*>(in.data()));
    std::vector<uint8_t> out(row * h, 0);
    EXPECT_EQ(lrectread(5, 7, 5 + w - 1, 7 + h - 1, reinterpret_cast<uint32_t*>(out.data())),
              w * h);
    for (int y = 0; y < h; ++y)
      for (size_t b = 0; b < size_t(w) * size_t(size / 8); ++b)
        ASSERT_EQ(out[size_t(y) * row + b], in[size_t(y) * row + b]) << y << " " << b;
  }
}

// Frame memory rows wide enough to go several pixels at a time, and ending part-way: each
// pixel reaches the plane as the packed value of its bytes A, B, G, R, strided and cut by the
// screen mask; read back, each plane pixel gives those bytes again, beside what a read leaves.
TEST_F(Pixels, FrameMemoryRowsKeepEachPixelsBytes) {
  const struct {
    int x, y, w, h, stride;
    bool masked;
  } cases[] = {{2, 3, 8, 2, 0, false}, {1, 0, 19, 5, 0, false}, {4, 6, 21, 7, 24, false},
               {0, 1, 33, 9, 40, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    const int row = c.stride ? c.stride : c.w;
    const std::vector<uint8_t> in = randomBytes(size_t(row) * size_t(c.h) * 4, unsigned(c.w));
    cpack(0x5A5A5A5A);
    clear();
    if (c.masked) scrmask(c.x + 3, c.x + c.w - 6, c.y + 1, c.y + c.h - 3);
    pixmode(PM_STRIDE, c.stride);
    lrectwrite(c.x, c.y, c.x + c.w - 1, c.y + c.h - 1, reinterpret_cast<const uint32_t*>(in.data()));
    scrmask(0, W - 1, 0, H - 1);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const bool drawn = !c.masked || (x >= 3 && x <= c.w - 6 && y >= 1 && y <= c.h - 3);
        const uint32_t want = drawn ? px::load32(&in[(size_t(y) * row + size_t(x)) * 4]) : 0x5A5A5A5A;
        ASSERT_EQ(at(c.x + x, c.y + y), want) << std::hex << x << "," << y;
      }
    std::vector<uint8_t> out(in.size(), 0xEE);
    lrectread(c.x, c.y, c.x + c.w - 1, c.y + c.h - 1, reinterpret_cast<uint32_t*>(out.data()));
    pixmode(PM_STRIDE, 0);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < row; ++x) {
        uint8_t want[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        if (x < c.w) px::store32(want, at(c.x + x, c.y + y));
        for (int b = 0; b < 4; ++b)
          ASSERT_EQ(out[(size_t(y) * row + size_t(x)) * 4 + size_t(b)], want[b]) << x << "," << y << " " << b;
      }
  }
}

// A read of a rectangle hanging over the screen's edges gives 0 beyond them and the screen's
// pixels in their places, in every layout.
TEST_F(Pixels, ReadsBeyondTheScreenAreZero) {
  std::vector<uint8_t> screenBytes = randomBytes(size_t(W) * H * 4, 7);
  lrectwrite(0, 0, W - 1, H - 1, reinterpret_cast<const uint32_t*>(screenBytes.data()));
  const struct {
    const char* name;
    int size, stride;
    bool ttob;
    int x1, y1, x2, y2;
  } cases[] = {
      {"32-bit over the left and bottom edges", 32, 0, false, -5, -3, 9, 6},
      {"32-bit over the right and top edges, strided", 32, 80, false, W - 7, H - 4, W + 2, H + 5},
      {"32-bit top to bottom over all four edges", 32, 0, true, -2, -1, W + 1, H},
      {"32-bit wholly beyond the screen", 32, 0, false, W + 3, 2, W + 9, 5},
      {"24-bit over the left and top edges", 24, 0, false, -3, H - 5, 6, H + 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pixmode(PM_SIZE, c.size);
    pixmode(PM_STRIDE, c.stride);
    pixmode(PM_TTOB, c.ttob);
    const int w = c.x2 - c.x1 + 1, h = c.y2 - c.y1 + 1, bpp = c.size / 8;
    const size_t row = c.stride ? size_t(c.stride) * 4 : px::rowBytes(size_t(w), c.size);
    std::vector<uint8_t> out(row * size_t(h), 0xee);
    EXPECT_EQ(lrectread(c.x1, c.y1, c.x2, c.y2, reinterpret_cast<uint32_t*>(out.data())), w * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int sx = c.x1 + x, sy = c.y1 + y;
        const bool on = sx >= 0 && sx < W && sy >= 0 && sy < H;
        // The screen's pixel in the layout of 32-bit memory: bytes A, B, G, R.
        const uint8_t* want = screenBytes.data() + (size_t(sy) * W + size_t(sx)) * 4;
        const uint8_t* got = out.data() + size_t(c.ttob ? h - 1 - y : y) * row + size_t(x) * bpp;
        for (int b = 0; b < bpp; ++b)
          ASSERT_EQ(got[b], on ? want[b + 4 - bpp] : 0) << x << " " << y << " " << b;
      }
  }
}

TEST_F(Pixels, ShiftsStridesAndOrders) {
  const uint8_t rgb[4] = {0x30, 0x20, 0x10, 0};  // B, G, R
  struct Case {
    const char* name;
    int size, shift;
    uint32_t packed;
  } cases[] = {
      {"24-bit shifted 8 lands blue in alpha", 24, 8, 0x30201000},
      {"24-bit shifted 24 lands red in alpha", 24, 24, 0x10000000},
      {"24-bit shifted -8", 24, -8, 0x00003020},
      {"8-bit shifted 16 is blue", 8, 16, 0x00300000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pixmode(PM_SIZE, c.size);
    pixmode(PM_SHIFT, c.shift);
    lrectwrite(0, 0, 0, 0, reinterpret_cast<const uint32_t*>(rgb));
    pixmode(PM_SHIFT, 0);
    EXPECT_EQ(at(0, 0), c.packed) << std::hex << at(0, 0);
  }
  // Reading with a shift moves the screen value left before it is stored.
  cpack(0x00332211);
  rectf(1, 1, 1, 1);
  pixmode(PM_SIZE, 32);
  pixmode(PM_SHIFT, 8);
  uint8_t m[4];
  lrectread(1, 1, 1, 1, reinterpret_cast<uint32_t*>(m));
  pixmode(PM_SHIFT, 0);
  EXPECT_EQ(px::load32(m), 0x33221100u);

  // A stride in 32-bit words picks a sub-rectangle of a larger buffer; TTOB and RTOL
  // reverse the rows and pixels of memory.
  std::vector<uint32_t> big(8 * 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) px::store32(reinterpret_cast<uint8_t*>(&big[size_t(y * 8 + x)]), uint32_t(0xff000000 | (y << 8) | x));
  pixmode(PM_STRIDE, 8);
  lrectwrite(10, 10, 12, 11, big.data() + 8 + 2);  // rows 1-2, columns 2-4
  EXPECT_EQ(at(10, 10), 0xff000102u);
  EXPECT_EQ(at(12, 11), 0xff000204u);
  pixmode(PM_TTOB, 1);
  pixmode(PM_RTOL, 1);
  lrectwrite(20, 10, 22, 11, big.data() + 8 + 2);
  EXPECT_EQ(at(20, 10), 0xff000204u);
  EXPECT_EQ(at(22, 11), 0xff000102u);
  // Reads lay the rows and pixels out the same way.
  std::vector<uint32_t> back(8 * 4, 0);
  lrectread(20, 10, 22, 11, back.data() + 8 + 2);
  for (int y = 1; y <= 2; ++y)
    for (int x = 2; x <= 4; ++x)
      EXPECT_EQ(back[size_t(y * 8 + x)], big[size_t(y * 8 + x)]) << x << "," << y;
  EXPECT_EQ(back[0], 0u);
  EXPECT_EQ(back[8 + 5], 0u);  // beyond the stride's rectangle: untouched
}

// PM_ADD24 adds to the low 24 bits of each written value after the shift, never carrying into
// the top byte; reads and copies ignore it.
TEST_F(Pixels, Add24OnWrites) {
  struct Case {
    const char* name;
    int size, shift, add, offset, x;
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> want;  // packed, from screen pixel (x, row); 0: a clipped pixel
  } cases[] = {
      {"matte bytes in the top byte over white", 8, 24, -1, 0, 0,
       {0x80, 0x40, 0xff, 0x00}, {0x80ffffff, 0x40ffffff, 0xffffffff, 0x00ffffff}},
      {"matte past a byte offset", 8, 24, -1, 8, 0,
       {0xaa, 0x80, 0x01, 0, 0, 0, 0, 0}, {0x80ffffff, 0x01ffffff}},
      {"8-bit add carries into green", 8, 0, 0x10, 0, 0, {0x05, 0xf8, 0, 0}, {0x15, 0x108}},
      {"24-bit add wraps within 24 bits", 24, 0, 1, 0, 0,
       {0xff, 0xff, 0xff, 0x00, 0x00, 0x01, 0, 0}, {0x00000000, 0x00000002}},
      {"24-bit shifted right then added", 24, -8, -1, 0, 0,
       {0x30, 0x20, 0x10, 0, 0, 0, 0, 0}, {0x0000301f, 0x00ffffff}},
      {"32-bit unshifted leaves the direct path", 32, 0, -1, 0, 0,
       {0x80, 0, 0, 0, 0x12, 0x34, 0x56, 0x78}, {0x80ffffff, 0x12345677}},
      {"32-bit shifted 24", 32, 24, 0x10, 0, 0, {0x11, 0x22, 0x33, 0x44}, {0x44000010}},
      {"clipped at the window's edge", 8, 24, -1, 0, W - 1, {0x80, 0x40, 0, 0}, {0x80ffffff, 0}},
      {"no add writes as before", 32, 0, 0, 0, 0, {0x80, 0, 0, 0}, {0x80000000}},
  };
  int row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = int(c.want.size());
    pixmode(PM_SIZE, c.size);
    pixmode(PM_SHIFT, c.shift);
    pixmode(PM_OFFSET, c.offset);
    pixmode(PM_ADD24, c.add);
    lrectwrite(Screencoord(c.x), Screencoord(row), Screencoord(c.x + n - 1), Screencoord(row),
               reinterpret_cast<const uint32_t*>(c.bytes.data()));
    for (int i = 0; i < n && c.x + i < W; ++i)
      EXPECT_EQ(at(c.x + i, row), c.want[size_t(i)]) << "pixel " << i << " " << std::hex << at(c.x + i, row);
    ++row;
  }
  pixmode(PM_SIZE, 32);
  pixmode(PM_SHIFT, 0);
  pixmode(PM_OFFSET, 0);
  pixmode(PM_ADD24, -1);
  cpack(0x00332211);
  rectf(40, 40, 41, 40);
  uint8_t m[4];
  lrectread(40, 40, 40, 40, reinterpret_cast<uint32_t*>(m));
  EXPECT_EQ(px::load32(m), 0x00332211u);
  readsource(SRC_FRONT);
  rectcopy(40, 40, 41, 40, 40, 41);
  EXPECT_EQ(at(41, 41), 0x00332211u);
}

TEST_F(Pixels, ZoomAndCopy) {
  std::vector<uint32_t> src(4 * 2);
  for (int i = 0; i < 8; ++i) px::store32(reinterpret_cast<uint8_t*>(&src[size_t(i)]), 0xff000000u | uint32_t(i + 1));
  rectzoom(2, 3);
  lrectwrite(0, 0, 3, 1, src.data());
  EXPECT_EQ(at(0, 0), 0xff000001u);
  EXPECT_EQ(at(1, 2), 0xff000001u);
  EXPECT_EQ(at(2, 0), 0xff000002u);
  EXPECT_EQ(at(7, 5), 0xff000008u);
  EXPECT_EQ(at(8, 0), 0u);
  EXPECT_EQ(at(0, 6), 0u);
  // Half size shows every second pixel, starting with the first.
  cpack(0);
  clear();
  rectzoom(0.5f, 0.5f);
  lrectwrite(0, 0, 3, 1, src.data());
  EXPECT_EQ(at(0, 0), 0xff000001u);
  EXPECT_EQ(at(1, 0), 0xff000003u);
  EXPECT_EQ(at(2, 0), 0u);
  EXPECT_EQ(at(0, 1), 0u);
  // A zoom far past the window fills it with the first pixel: the zoomed size passes 2^31.
  rectzoom(1e10f, 1e10f);
  lrectwrite(0, 0, 3, 1, src.data());
  EXPECT_EQ(at(0, 0), 0xff000001u);
  EXPECT_EQ(at(50, 45), 0xff000001u);
  cpack(0);
  clear();
  // rectcopy moves a rectangle of the read source, shifted like a write.
  rectzoom(1, 1);
  cpack(0x00563412);
  rectf(30, 30, 31, 31);
  readsource(SRC_FRONT);
  rectcopy(30, 30, 31, 31, 40, 20);
  EXPECT_EQ(at(40, 20), 0x00563412u);
  EXPECT_EQ(at(41, 21), 0x00563412u);
  pixmode(PM_SHIFT, 8);
  wmpack(0xff000000);
  rectcopy(30, 30, 30, 30, 50, 20);
  wmpack(0xffffffff);
  EXPECT_EQ(at(50, 20), 0x56000000u);
}

TEST_F(Pixels, WriteMasksOnWritesCopiesAndClearsOfBothBuffers) {
  using irisgl::detail::Plane;
  doublebuffer();
  gconfig();
  const uint32_t dst = 0x5a6b7c8d, src = 0xc3d2e1f0, colour = 0x11223344;
  std::vector<uint32_t> frame(size_t(W) * H), memory(size_t(W) * H);
  for (size_t i = 0; i < frame.size(); ++i) {
    frame[i] = src ^ uint32_t(i);
    px::store32(reinterpret_cast<uint8_t*>(&memory[i]), frame[i]);
  }
  const std::vector<uint32_t> old(frame.size(), dst);
  struct Op {
    const char* name;
    std::function<void()> run;
    std::function<uint32_t(int x, int y)> source;  // what lands at (x, y) unmasked
  } ops[] = {
      {"lrectwrite", [&] { lrectwrite(0, 0, W - 1, H - 1, memory.data()); },
       [&](int x, int y) { return frame[size_t(y) * W + size_t(x)]; }},
      {"rectcopy from the other buffer, moved by (3, 2)",
       [&] {
         readsource(SRC_FRONT);
         rectcopy(0, 0, W - 4, H - 3, 3, 2);
         readsource(SRC_AUTO);
       },
       [&](int x, int y) { return frame[size_t(y - 2) * W + size_t(x - 3)]; }},
      {"clear", [] { clear(); }, [&](int, int) { return colour; }},
  };
  // Whole channels, and bits of channels (the mask display's halves of the alpha).
  for (uint32_t mask : {0xffffffffu, 0x00ffffffu, 0xff00ff00u, 0x000000ffu, 0u, 0x7f000000u, 0x80ff10f0u}) {
    for (const Op& op : ops) {
      SCOPED_TRACE(testing::Message() << op.name << ", mask " << std::hex << mask);
      irisgl::detail::writePacked(Plane::Front, 0, 0, W, H, frame.data());
      irisgl::detail::writePacked(Plane::Back, 0, 0, W, H, old.data());
      frontbuffer(FALSE);
      backbuffer(TRUE);
      scrmask(3, W - 5, 2, H - 4);  // what lies outside is left alone
      wmpack(mask);
      cpack(colour);
      op.run();
      wmpack(0xffffffff);
      scrmask(0, W - 1, 0, H - 1);
      std::vector<uint32_t> got(frame.size()), front(frame.size());
      irisgl::detail::readPacked(Plane::Back, 0, 0, W, H, got.data());
      irisgl::detail::readPacked(Plane::Front, 0, 0, W, H, front.data());
      ASSERT_TRUE(front == frame) << "the front buffer is not a target";
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          bool in = x >= 3 && x <= W - 5 && y >= 2 && y <= H - 4;
          uint32_t want = in ? (dst & ~mask) | (op.source(x, y) & mask) : dst;
          ASSERT_EQ(got[size_t(y) * W + size_t(x)], want) << x << "," << y;
        }
    }
  }
}

// Copies and writes blended through the destination's alpha or the source's land as the same
// pixels written through the rasteriser's blending (a write of rows top to bottom takes that
// path): over every source value and destination alpha, for rectangles inside, across the
// screen mask and past the screen's edges, under whole-channel masks.
TEST_F(Pixels, CopiesAndWritesBlendedThroughAnAlphaMatchTheRasteriser) {
  using irisgl::detail::Plane;
  doublebuffer();
  gconfig();
  const size_t n = size_t(W) * H;
  struct Case {
    int x1, y1, x2, y2, newx, newy;
    uint32_t mask;
    bool screenMask;
  } cases[] = {
      {0, 0, W - 1, H - 1, 0, 0, 0xffffffffu, false},  // the whole screen, alpha blended too
      {0, 0, W - 1, H - 1, 0, 0, 0x00ffffffu, false},
      {5, 3, 24, 14, 30, 20, 0x00ffffffu, true},       // across the screen mask's edges
      {0, 0, 16, 12, W - 9, H - 5, 0x00ff00ffu, false},  // past the right and top edges
      {10, 10, 30, 30, -7, -4, 0xff0000ffu, false},   // past the left and bottom edges
      {2, 2, 2, 2, 40, 40, 0x00ffffffu, false},       // one pixel
      {0, 0, 6, 4, 1, 1, 0x00000000u, false},          // nothing written
  };
  // Through the destination's alpha, and through the source's either way round.
  const std::pair<int32_t, int32_t> blends[] = {{BF_DA, BF_MDA}, {BF_SA, BF_MSA}, {BF_MSA, BF_SA}};
  int32_t sourceFactor = BF_DA, planeFactor = BF_MDA;
  // Each pass covers 3072 pairs of source value and destination alpha: all of them in 22.
  for (int pass = 0; pass < 22 + int(std::size(cases)); ++pass) {
    const bool sweep = pass < 22;
    const Case c = sweep ? Case{0, 0, W - 1, H - 1, 0, 0, 0xffffffffu, false} : cases[pass - 22];
    SCOPED_TRACE(testing::Message() << "pass " << pass);
    std::vector<uint32_t> source(n), destination(n);
    std::mt19937 rng{unsigned(pass)};
    for (size_t i = 0; i < n; ++i) {
      if (sweep) {
        const uint32_t k = uint32_t(pass) * uint32_t(n) + uint32_t(i), v = k & 0xff, a = (k >> 8) & 0xff;
        source[i] = v | (v ^ 0x5a) << 8 | (255 - v) << 16 | v << 24;
        destination[i] = (rng() & 0xffffff) | a << 24;
      } else {
        source[i] = uint32_t(rng());
        destination[i] = uint32_t(rng());
        if (i % 7 == 0) destination[i] |= 0xff000000u;  // full and empty alphas too
        if (i % 7 == 1) destination[i] &= 0x00ffffffu;
      }
    }
    enum Op { Copy, Write, RasterisedWrite };
    auto run = [&](Op op) {
      irisgl::detail::writePacked(Plane::Front, 0, 0, W, H, source.data());
      irisgl::detail::writePacked(Plane::Back, 0, 0, W, H, destination.data());
      frontbuffer(FALSE);
      backbuffer(TRUE);
      if (c.screenMask) scrmask(8, W - 9, 6, H - 7);
      wmpack(c.mask);
      blendfunction(sourceFactor, planeFactor);
      const int w = c.x2 - c.x1 + 1, h = c.y2 - c.y1 + 1;
      if (op == Copy) {
        readsource(SRC_FRONT);
        rectcopy(Screencoord(c.x1), Screencoord(c.y1), Screencoord(c.x2), Screencoord(c.y2), Screencoord(c.newx),
                 Screencoord(c.newy));
        readsource(SRC_AUTO);
      } else {
        const bool topFirst = op == RasterisedWrite;
        std::vector<uint32_t> memory(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x)
            px::store32(reinterpret_cast<uint8_t*>(&memory[size_t(topFirst ? h - 1 - y : y) * size_t(w) + size_t(x)]),
                        source[size_t(c.y1 + y) * W + size_t(c.x1 + x)]);
        pixmode(PM_TTOB, topFirst);
        lrectwrite(Screencoord(c.newx), Screencoord(c.newy), Screencoord(c.newx + w - 1), Screencoord(c.newy + h - 1),
                   memory.data());
        pixmode(PM_TTOB, 0);
      }
      blendfunction(BF_ONE, BF_ZERO);
      wmpack(0xffffffff);
      scrmask(0, W - 1, 0, H - 1);
      std::vector<uint32_t> got(n);
      irisgl::detail::readPacked(Plane::Back, 0, 0, W, H, got.data());
      return got;
    };
    for (const auto& [bs, bd] : blends) {
      SCOPED_TRACE(testing::Message() << "blend " << bs << "," << bd);
      sourceFactor = bs, planeFactor = bd;
      const std::vector<uint32_t> rasterised = run(RasterisedWrite);
      for (Op op : {Copy, Write}) {
        const std::vector<uint32_t> got = run(op);
        for (size_t i = 0; i < n; ++i)
          ASSERT_EQ(got[i], rasterised[i]) << (op == Copy ? "copy" : "write") << ", pixel " << i % W << "," << i / W
                                           << std::hex << " source " << source[i] << " destination " << destination[i];
      }
    }
  }
}

// Filled rectangles that write their colour as it is, or blend it through the destination's
// alpha, give the pixels the rasteriser gives them (drawn through a pattern of every pixel,
// which keeps them on its path), under each kind of write mask, in both buffers, across the
// screen mask and the screen's edges.
TEST_F(Pixels, PlainFilledRectanglesMatchTheRasteriser) {
  using irisgl::detail::Plane;
  doublebuffer();
  gconfig();
  static const unsigned short every[16] = {0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff,
                                           0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff};
  defpattern(9, 16, every);
  const size_t n = size_t(W) * H;
  std::vector<uint32_t> before(n);
  std::mt19937 rng(7);
  for (auto& p : before) p = uint32_t(rng());
  struct Case {
    float x1, y1, x2, y2;
    uint32_t mask;
    bool front, back, screenMask, blended = false;
  } cases[] = {
      {3, 2, 40, 30, 0xffffffffu, false, true, false},
      {3, 2, 40, 30, 0xffffffffu, true, true, false, true},  // blended through the destination's alpha
      {-10, -6, 20, 12, 0x00ffffffu, false, true, true, true},
      {3, 2, 40, 30, 0xff000000u, false, true, true},  // the coverage dab's alpha clear
      {3, 2, 40, 30, 0x80000000u, true, true, true},   // bits of channels
      {-10, -6, 20, 12, 0x7f00f00fu, false, true, false},
      {-10, -6, 20, 12, 0x00ffffffu, true, true, false},
      {50, 30, 90, 70, 0x00ff00ffu, true, false, true},
      {7.4f, 3.6f, 9.6f, 5.4f, 0xffffffffu, false, true, false},  // edges between pixel centres
      {12, 9, 20, 15, 0u, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " mask " << std::hex << c.mask);
    auto run = [&](bool patterned) {
      irisgl::detail::writePacked(Plane::Front, 0, 0, W, H, before.data());
      irisgl::detail::writePacked(Plane::Back, 0, 0, W, H, before.data());
      frontbuffer(c.front);
      backbuffer(c.back);
      if (c.screenMask) scrmask(5, W - 7, 4, H - 9);
      wmpack(c.mask);
      setpattern(patterned ? 9 : 0);
      if (c.blended) blendfunction(BF_DA, BF_MDA);
      cpack(0x806040c0);
      rectf(c.x1, c.y1, c.x2, c.y2);
      blendfunction(BF_ONE, BF_ZERO);
      setpattern(0);
      wmpack(0xffffffff);
      scrmask(0, W - 1, 0, H - 1);
      frontbuffer(FALSE);
      backbuffer(TRUE);
      std::vector<uint32_t> planes(2 * n);
      irisgl::detail::readPacked(Plane::Front, 0, 0, W, H, planes.data());
      irisgl::detail::readPacked(Plane::Back, 0, 0, W, H, planes.data() + n);
      return planes;
    };
    const std::vector<uint32_t> direct = run(false), drawn = run(true);
    ASSERT_EQ(direct, drawn);
    // The rectangle is drawn (or, under an empty mask, nothing is).
    std::vector<uint32_t> untouched(before);
    untouched.insert(untouched.end(), before.begin(), before.end());
    EXPECT_EQ(direct == untouched, c.mask == 0);
  }
}

TEST_F(Pixels, WritesHonourMasksAndScreenMask) {
  std::vector<uint32_t> src(16);
  for (auto& p : src) px::store32(reinterpret_cast<uint8_t*>(&p), 0xffffffff);
  cpack(0);
  clear();
  scrmask(2, 47, 0, 47);
  wmpack(0x000000f0);
  lrectwrite(0, 0, 3, 3, src.data());
  wmpack(0xffffffff);
  scrmask(0, W - 1, 0, H - 1);
  EXPECT_EQ(at(1, 1), 0u);
  EXPECT_EQ(at(2, 1), 0xf0u);
  EXPECT_EQ(at(3, 3), 0xf0u);
}

// Pixel rectangles blended by the destination's alpha or the source's, either way round, leave
// the bytes plain OpenGL's rasteriser leaves: every plane value and alpha (256 x 256 of them)
// under varied source bytes and alphas, through frame memory as it is and through a top-to-bottom row order, under
// whole-channel write masks. The pictures are compared block by block of the screen, 61
// pixels wide so that rows end part-way through a vector.
TEST_F(Pixels, AlphaBlendsGiveTheRasterisersBytes) {
  constexpr int N = 256;
  std::vector<uint32_t> plane(size_t(N) * N), source(size_t(N) * N);
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      const uint32_t r = uint32_t(x), g = uint32_t(255 - x), b = uint32_t(x * 7 + y) & 255;
      plane[size_t(y) * N + size_t(x)] = r | g << 8 | b << 16 | uint32_t(y) << 24;
      source[size_t(y) * N + size_t(x)] = (uint32_t(x * y + 3) & 255) | uint32_t(y) << 8 |
                                          uint32_t(x ^ y) << 16 | (uint32_t(x + 2 * y) & 255) << 24;
    }
  struct Pair {
    int32_t s, d;
    GLenum gs, gd;
  } pairs[] = {{BF_DA, BF_MDA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA},
               {BF_MDA, BF_DA, GL_ONE_MINUS_DST_ALPHA, GL_DST_ALPHA},
               {BF_SA, BF_MSA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
               {BF_MSA, BF_SA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA}};
  for (const Pair& pair : pairs) {
    const ReferencePicture ref = drawReference(N, N, [&](const irisgl::detail::GlApi& g) {
      g.glWindowPos2i(0, 0);
      g.glDrawPixels(N, N, GL_RGBA, GL_UNSIGNED_BYTE, plane.data());
      g.glEnable(GL_BLEND);
      g.glBlendFunc(pair.gs, pair.gd);
      g.glDrawPixels(N, N, GL_RGBA, GL_UNSIGNED_BYTE, source.data());
      g.glDisable(GL_BLEND);
    });
    ASSERT_EQ(ref.colour.size(), plane.size());
    for (uint32_t mask : {0xffffffffu, 0x00ffffffu, 0xff000000u, 0x0000ff00u})
      for (bool topDown : {false, true}) {
        SCOPED_TRACE(testing::Message() << "blend " << pair.s << "," << pair.d << " mask "
                                        << std::hex << mask << (topDown ? " top down" : ""));
        for (int by = 0; by < N; by += H)
          for (int bx = 0; bx < N; bx += W - 3) {
            const int w = std::min(W - 3, N - bx), h = std::min(H, N - by);
            std::vector<uint32_t> before(size_t(w) * h), memory(size_t(w) * h), got(size_t(w) * h);
            for (int y = 0; y < h; ++y)
              for (int x = 0; x < w; ++x) {
                const size_t i = size_t(by + y) * N + size_t(bx + x), j = size_t(y) * w + size_t(x);
                before[j] = plane[i];
                const int row = topDown ? h - 1 - y : y;
                px::store32(reinterpret_cast<uint8_t*>(&memory[size_t(row) * w + size_t(x)]),
                            source[i]);
              }
            irisgl::detail::writePacked(irisgl::detail::Plane::Front, 0, 0, w, h, before.data());
            pixmode(PM_TTOB, topDown);
            blendfunction(pair.s, pair.d);
            wmpack(mask);
            lrectwrite(0, 0, Screencoord(w - 1), Screencoord(h - 1), memory.data());
            wmpack(0xffffffff);
            blendfunction(BF_ONE, BF_ZERO);
            pixmode(PM_TTOB, 0);
            irisgl::detail::readPacked(irisgl::detail::Plane::Front, 0, 0, w, h, got.data());
            for (int y = 0; y < h; ++y)
              for (int x = 0; x < w; ++x) {
                const size_t i = size_t(by + y) * N + size_t(bx + x), j = size_t(y) * w + size_t(x);
                const uint32_t want = (before[j] & ~mask) | (ref.colour[i] & mask);
                ASSERT_EQ(got[j], want) << "plane " << std::hex << before[j] << " source "
                                        << source[i];
              }
          }
      }
  }
}

// A copy of a plane onto itself blended through its alpha, shifted or not, gives what writing
// the same pixels, as read and shifted, through the same blend gives: inside the screen, across
// the screen mask and past the screen's corner, under whole-channel masks.
TEST_F(Pixels, BlendedCopiesOntoThemselvesMatchWritesOfThePixelsRead) {
  using irisgl::detail::Plane;
  const size_t n = size_t(W) * H;
  std::vector<uint32_t> plane(n);
  std::mt19937 rng{7};
  for (size_t i = 0; i < n; ++i) {
    plane[i] = uint32_t(rng());
    if (i % 5 == 0) plane[i] |= 0xff000000u;
    if (i % 5 == 1) plane[i] &= 0x00ffffffu;
  }
  struct Case {
    int x1, y1, x2, y2, shift;
    uint32_t mask;
    int32_t s, d;
    bool screenMask;
  } cases[] = {
      {4, 3, 40, 30, -8, 0x000000ffu, BF_DA, BF_MDA, false},
      {4, 3, 40, 30, 0, 0x00ffffffu, BF_DA, BF_MDA, false},
      {0, 0, W - 1, H - 1, 8, 0x00ffffffu, BF_MDA, BF_DA, true},
      {-5, -3, 20, 17, -24, 0x000000ffu, BF_DA, BF_MDA, false},
      {50, 40, W + 6, H + 4, 16, 0xffffffffu, BF_MDA, BF_DA, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rectangle " << c.x1 << "," << c.y1 << " shift " << c.shift);
    const int w = c.x2 - c.x1 + 1, h = c.y2 - c.y1 + 1;
    auto run = [&](bool copy) {
      irisgl::detail::writePacked(Plane::Front, 0, 0, W, H, plane.data());
      if (c.screenMask) scrmask(6, W - 9, 5, H - 7);
      wmpack(c.mask);
      blendfunction(c.s, c.d);
      if (copy) {
        readsource(SRC_FRONT);
        pixmode(PM_SHIFT, c.shift);
        rectcopy(Screencoord(c.x1), Screencoord(c.y1), Screencoord(c.x2), Screencoord(c.y2), Screencoord(c.x1),
                 Screencoord(c.y1));
        pixmode(PM_SHIFT, 0);
        readsource(SRC_AUTO);
      } else {
        std::vector<uint32_t> memory(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            const int px = c.x1 + x, py = c.y1 + y;
            uint32_t v = px >= 0 && py >= 0 && px < W && py < H ? plane[size_t(py) * W + size_t(px)] : 0;
            v = c.shift >= 0 ? v << c.shift : v >> -c.shift;
            px::store32(reinterpret_cast<uint8_t*>(&memory[size_t(h - 1 - y) * size_t(w) + size_t(x)]), v);
          }
        pixmode(PM_TTOB, 1);
        lrectwrite(Screencoord(c.x1), Screencoord(c.y1), Screencoord(c.x2), Screencoord(c.y2), memory.data());
        pixmode(PM_TTOB, 0);
      }
      blendfunction(BF_ONE, BF_ZERO);
      wmpack(0xffffffff);
      scrmask(0, W - 1, 0, H - 1);
      std::vector<uint32_t> got(n);
      irisgl::detail::readPacked(Plane::Front, 0, 0, W, H, got.data());
      return got;
    };
    const std::vector<uint32_t> written = run(false), copied = run(true);
    ASSERT_NE(written, plane);
    for (size_t i = 0; i < n; ++i)
      ASSERT_EQ(copied[i], written[i]) << "pixel " << i % W << "," << i / W << std::hex << " plane " << plane[i];
  }
}

// A screen large enough that masked or shifted copies and masked writes go in several bands of
// rows (the last one short): each band lands where it belongs, from the front, the z plane or
// the back into one or two buffers, moved or in place, under masks of whole channels and of
// bits, and the screen mask.
class WidePixels : public SizedScreenTest<1024, 300> {
 protected:
  // The whole screen copied onto itself from `source` through the screen mask x1..x2, y1..y2,
  // under the write mask and the shift; the state is left as it was.
  static void copyInPlace(int32_t source, uint32_t mask, int shift, int x1, int x2, int y1, int y2) {
    scrmask(Screencoord(x1), Screencoord(x2), Screencoord(y1), Screencoord(y2));
    wmpack(mask);
    readsource(source);
    pixmode(PM_SHIFT, shift);
    rectcopy(0, 0, W - 1, H - 1, 0, 0);
    pixmode(PM_SHIFT, 0);
    readsource(SRC_AUTO);
    wmpack(0xffffffff);
    scrmask(0, W - 1, 0, H - 1);
  }
};

TEST_F(WidePixels, MaskedCopiesAndWritesInBandsOfRows) {
  using irisgl::detail::Plane;
  doublebuffer();
  gconfig();
  const size_t n = size_t(W) * H;
  std::vector<uint32_t> front(n), z(n), back(n), memory(n);
  for (size_t i = 0; i < n; ++i) {
    front[i] = 0xc3d2e1f0u ^ uint32_t(i * 2654435761u);
    z[i] = 0x0f1e2d3cu ^ uint32_t(i * 40503u);
    back[i] = 0x5a6b7c8du ^ uint32_t(i);
    px::store32(reinterpret_cast<uint8_t*>(&memory[i]), front[i]);
  }
  struct Op {
    const char* name;
    int32_t source;
    bool both;
    int shift = 0;
    bool onItself = false;
  } ops[] = {{"copy from the front", SRC_FRONT, false},
             {"copy from the z plane into both buffers", SRC_ZBUFFER, true},
             {"write into both buffers", -1, true},
             {"copy from the front shifted right by 8", SRC_FRONT, false, -8},
             {"copy of the back onto itself and the front shifted left by 24", SRC_BACK, true, 24, true},
             {"copy of the back onto itself shifted right by 1", SRC_BACK, false, -1, true}};
  for (uint32_t mask : {0xffffffffu, 0x00ffffffu, 0xff000000u, 0x00ff00ffu, 0x7f0000f0u}) {
    for (const Op& op : ops) {
      SCOPED_TRACE(testing::Message() << op.name << ", mask " << std::hex << mask);
      irisgl::detail::writePacked(Plane::Front, 0, 0, W, H, front.data());
      irisgl::detail::writePacked(Plane::Back, 0, 0, W, H, back.data());
      irisgl::detail::writePacked(Plane::ZColour, 0, 0, W, H, z.data());
      frontbuffer(op.both);
      backbuffer(TRUE);
      scrmask(3, W - 6, 2, H - 4);
      wmpack(mask);
      // Moved by (2, 1): the source of (x, y) is (x - 2, y - 1); or in place.
      if (op.source >= 0) {
        readsource(op.source);
        pixmode(PM_SHIFT, op.shift);
        if (op.onItself)
          rectcopy(0, 0, W - 1, H - 1, 0, 0);
        else
          rectcopy(0, 0, W - 3, H - 2, 2, 1);
        pixmode(PM_SHIFT, 0);
        readsource(SRC_AUTO);
      } else {
        pixmode(PM_STRIDE, W);
        lrectwrite(2, 1, W - 1, H - 1, memory.data());
        pixmode(PM_STRIDE, 0);
      }
      wmpack(0xffffffff);
      scrmask(0, W - 1, 0, H - 1);
      frontbuffer(FALSE);
      const std::vector<uint32_t>& from = op.source == SRC_ZBUFFER ? z : op.source == SRC_BACK ? back : front;
      const auto shifted = [&](uint32_t v) { return op.shift >= 0 ? v << op.shift : v >> -op.shift; };
      std::vector<uint32_t> got(n);
      for (Plane p : {Plane::Back, Plane::Front}) {
        if (p == Plane::Front && !op.both) continue;
        const std::vector<uint32_t>& old = p == Plane::Back ? back : front;
        irisgl::detail::readPacked(p, 0, 0, W, H, got.data());
        for (int y = 0; y < H; ++y)
          for (int x = 0; x < W; ++x) {
            const bool in = x >= 3 && x <= W - 6 && y >= 2 && y <= H - 4;
            const size_t i = size_t(y) * W + size_t(x);
            const uint32_t want = in ? (old[i] & ~mask) | (shifted(from[op.onItself ? i : i - W - 2]) & mask) : old[i];
            ASSERT_EQ(got[i], want) << (p == Plane::Back ? "back " : "front ") << x << "," << y;
          }
      }
    }
  }
}

// Masked copies onto planes that already hold the copied bits but for a pixel or none (a
// canvas and its copy kept in step): the pixel that differs, in a full band, in the short last
// band or in the last pixel of all, in one bit of the mask only, comes from the source, with
// one target equal and the other not; the bits outside the mask stay (the front's differ from
// the source's, the back's not).
TEST_F(WidePixels, MaskedCopiesOntoPlanesAlreadyHoldingTheBits) {
  using irisgl::detail::Plane;
  doublebuffer();
  gconfig();
  const size_t n = size_t(W) * H;
  const int x1 = 3, x2 = W - 7, y1 = 2, y2 = H - 4;  // copies in bands of 129, 129 and 37 rows
  struct Case {
    const char* name;
    uint32_t mask;
    int shift;
    int x, y;  // the pixel of the back plane whose masked bits differ; x < 0: none
    uint32_t flip;
  } cases[] = {{"equal colour", 0x00ffffffu, 0, -1, 0, 0},
               {"colour differing in a full band", 0x00ffffffu, 0, 500, 150, 0x00000100u},
               {"alpha differing in the short last band", 0xff000000u, 0, 17, 280, 0x80000000u},
               {"bits differing in the last pixel", 0x7f0000f0u, 0, x2, y2, 0x00000010u},
               {"shifted bits differing in the first band", 0xff000000u, 24, 40, 5, 0x01000000u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> z(n), back(n), front(n);
    const auto shifted = [&](uint32_t v) { return c.shift >= 0 ? v << c.shift : v >> -c.shift; };
    for (size_t i = 0; i < n; ++i) {
      z[i] = 0x0f1e2d3cu ^ uint32_t(i * 2654435761u);
      back[i] = shifted(z[i]);
      front[i] = (shifted(z[i]) & c.mask) | ((0x5a6b7c8du ^ uint32_t(i * 40503u)) & ~c.mask);
    }
    if (c.x >= 0) back[size_t(c.y) * W + size_t(c.x)] ^= c.flip;
    irisgl::detail::writePacked(Plane::Front, 0, 0, W, H, front.data());
    irisgl::detail::writePacked(Plane::Back, 0, 0, W, H, back.data());
    irisgl::detail::writePacked(Plane::ZColour, 0, 0, W, H, z.data());
    frontbuffer(TRUE);
    backbuffer(TRUE);
    copyInPlace(SRC_ZBUFFER, c.mask, c.shift, x1, x2, y1, y2);
    frontbuffer(FALSE);
    std::vector<uint32_t> got(n);
    for (Plane p : {Plane::Back, Plane::Front}) {
      const std::vector<uint32_t>& old = p == Plane::Back ? back : front;
      irisgl::detail::readPacked(p, 0, 0, W, H, got.data());
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          const bool in = x >= x1 && x <= x2 && y >= y1 && y <= y2;
          const size_t i = size_t(y) * W + size_t(x);
          const uint32_t want = in ? (old[i] & ~c.mask) | (shifted(z[i]) & c.mask) : old[i];
          ASSERT_EQ(got[i], want) << (p == Plane::Back ? "back " : "front ") << x << "," << y;
        }
    }
  }
}

// A large copy repeated over planes that changed between the two takes what changed, however
// it was written: each change below lies inside the copied rectangle, in the copy's source or
// in its target. The second copy must leave the planes as one copy of what they held just
// before it would.
TEST_F(WidePixels, RepeatedCopiesTakeWhatChangedBetweenThem) {
  using irisgl::detail::Plane;
  doublebuffer();
  gconfig();
  const size_t n = size_t(W) * H;
  const int x1 = 3, x2 = W - 7, y1 = 2, y2 = H - 4;
  struct Copy {
    const char* name;
    int32_t source;
    bool front, back;  // targets
    uint32_t mask;
    int shift;
  } copies[] = {{"the back's alpha to the front's", SRC_BACK, true, false, 0xff000000u, 0},
                {"the back's green onto its red", SRC_BACK, false, true, 0x000000ffu, -8},
                {"the back's green and blue onto its red and green, feeding itself", SRC_BACK, false, true,
                 0x0000ffffu, -8},
                {"the z plane's colour to both buffers", SRC_ZBUFFER, true, true, 0x00ffffffu, 0}};
  const auto into = [](bool front, bool back) {
    frontbuffer(front);
    backbuffer(back);
  };
  std::vector<uint32_t> square(40 * 30, 0x11223344u);
  struct Change {
    const char* name;
    std::function<void()> make;
  } changes[] = {
      {"nothing", [] {}},
      {"pixels written into the back", [&] { into(false, true), lrectwrite(100, 50, 139, 79, square.data()); }},
      {"pixels written into the front", [&] { into(true, false), lrectwrite(700, 200, 739, 229, square.data()); }},
      {"a rectangle filled in the back", [&] { into(false, true), cpack(0x80402010u), rectfi(300, 100, 350, 180); }},
      {"a rectangle blended into the front",
       [&] {
         into(true, false), blendfunction(BF_SA, BF_MSA), cpack(0x80402010u), rectfi(20, 20, 90, 60);
         blendfunction(BF_ONE, BF_ZERO);
       }},
      {"triangles drawn in the back",
       [&] {
         into(false, true), cpack(0xff00ff00u);
         const float a[2] = {400.5f, 40.2f}, b[2] = {470.1f, 120.7f}, c[2] = {380.3f, 150.9f}, d[2] = {900.f, 250.f};
         bgnpolygon(), v2f(a), v2f(b), v2f(c), endpolygon();
         bgnpolygon(), v2f(b), v2f(c), v2f(d), endpolygon();
       }},
      {"a triangle drawn in the front under the z-buffer",
       [&] {
         into(true, false), zbuffer(TRUE), cpack(0xff0000ffu);
         const float a[3] = {10.5f, 10.5f, 0}, b[3] = {600.f, 30.f, 0}, c[3] = {200.f, 280.f, 0};
         bgnpolygon(), v3f(a), v3f(b), v3f(c), endpolygon();  // held back as the copy comes
       }},
      {"a triangle reaching far past the screen drawn in the back",  // held back as the copy comes
       [&] {
         into(false, true), cpack(0xff00ffffu);
         const float a[2] = {500.f, 100.f}, b[2] = {1e8f, 150.f}, c[2] = {520.f, 290.f};
         bgnpolygon(), v2f(a), v2f(b), v2f(c), endpolygon();
       }},
      {"a copy into the back", [&] { into(false, true), readsource(SRC_FRONT), rectcopy(500, 100, 600, 200, 520, 110); }},
      {"the buffers swapped", [] { swapbuffers(); }},
  };
  for (const Copy& copy : copies)
    for (const Change& change : changes) {
      SCOPED_TRACE(testing::Message() << copy.name << ", " << change.name);
      const Plane order[3] = {Plane::Front, Plane::Back, Plane::ZColour};
      const auto copyOnce = [&] {
        into(copy.front, copy.back);
        copyInPlace(copy.source, copy.mask, copy.shift, x1, x2, y1, y2);
      };
      // The planes after copy, change, copy; with `before`, read just before the second copy
      // as well (a read draws what is held back first, so the second copy cannot come before it).
      const auto run = [&](std::vector<uint32_t>* before) {
        for (int p = 0; p < 3; ++p) {
          std::vector<uint32_t> v(n);
          for (size_t i = 0; i < n; ++i) v[i] = (0x0f1e2d3cu + uint32_t(p) * 0x01020304u) ^ uint32_t(i * (2654435761u + p));
          irisgl::detail::writePacked(order[p], 0, 0, W, H, v.data());
        }
        copyOnce();
        change.make();
        if (before)
          for (int p = 0; p < 3; ++p) irisgl::detail::readPacked(order[p], 0, 0, W, H, before[p].data());
        copyOnce();
        zbuffer(FALSE);
        std::vector<uint32_t> after(2 * n);
        for (int p = 0; p < 2; ++p) irisgl::detail::readPacked(order[p], 0, 0, W, H, after.data() + size_t(p) * n);
        return after;
      };
      std::vector<uint32_t> planes[3] = {std::vector<uint32_t>(n), std::vector<uint32_t>(n), std::vector<uint32_t>(n)};
      const std::vector<uint32_t> read = run(planes), straight = run(nullptr);
      EXPECT_TRUE(read == straight) << "the second copy went before the change";
      const std::vector<uint32_t>& from = planes[copy.source == SRC_ZBUFFER ? 2 : 1];
      const auto shifted = [&](uint32_t v) { return copy.shift >= 0 ? v << copy.shift : v >> -copy.shift; };
      for (int p = 0; p < 2; ++p) {
        const bool target = p == 0 ? copy.front : copy.back;
        const uint32_t* got = read.data() + size_t(p) * n;
        for (int y = 0; y < H; ++y)
          for (int x = 0; x < W; ++x) {
            const size_t i = size_t(y) * W + size_t(x);
            const bool in = target && x >= x1 && x <= x2 && y >= y1 && y <= y2;
            const uint32_t want = in ? (planes[p][i] & ~copy.mask) | (shifted(from[i]) & copy.mask) : planes[p][i];
            ASSERT_EQ(got[i], want) << (p == 0 ? "front " : "back ") << x << "," << y;
          }
      }
    }
}

}  // namespace
