// The viewer projection layer: zoom mapping, placement and visible part, the correction
// matrix, and the writers' pixels on an off-screen window against a nearest-neighbour zoom
// computed here from the row and column rules.
#include "shell/vu.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <tuple>
#include <random>
#include <string>
#include <vector>

#include "platform/irisgl/gl.h"

namespace {

TEST(VuZoom, MapsZoomValuesToAppliedZooms) {
  VuOpen(0, 0, 99, 99);
  struct Case {
    float zoom, applied;
  } cases[] = {{0, 0.5f},     {-1, 1.0f / 3}, {-2, 0.25f}, {0.4f, 0.5f},
               {2.7f, 2},     {1, 1},         {3, 3},      {0.2f, 0.2f}};
  for (const auto& c : cases) {
    VuSetZoom(c.zoom);
    EXPECT_FLOAT_EQ(VuGetAppliedZoom(), c.applied) << c.zoom;
    EXPECT_EQ(VuGetZoom(), c.zoom);
  }
  VuSetAppliedZoom(0.25f);
  EXPECT_EQ(VuGetZoom(), -2);
  EXPECT_FLOAT_EQ(VuGetAppliedZoom(), 0.25f);
  VuSetAppliedZoom(0);
  EXPECT_EQ(VuGetZoom(), -2) << "a zero applied zoom changes nothing";
  VuSetAppliedZoom(2.5f);
  EXPECT_EQ(VuGetZoom(), 2);
  EXPECT_EQ(VuGetAppliedZoom(), 2);
}

TEST(VuPlacement, ZoomTwoAboutTheCentre) {
  VuOpen(0, 0, 99, 99);
  VuSetZoomCenter(50, 50);
  VuSetZoom(2);
  const VuContext& c = *VuCurrent;
  EXPECT_EQ(c.PlacedLeft, -50);
  EXPECT_EQ(c.PlacedRight, 149);
  int32_t fc, fr, lc, lr;
  VuGetClipping(&fc, &fr, &lc, &lr);
  EXPECT_EQ(fc, 25);
  EXPECT_EQ(lc, 74);
  EXPECT_EQ(fr, 25);
  EXPECT_EQ(lr, 74);
  EXPECT_EQ(c.VisibleX, 0);
  EXPECT_TRUE(c.Visible);
  EXPECT_FALSE(c.SmallerThanWindow);

  // Conversions both ways at that zoom.
  float vx, vy;
  VuWindowToViewer(0, 0, &vx, &vy);
  EXPECT_FLOAT_EQ(vx, 25);
  int16_t x, y;
  VuViewerToWindow(25, 30, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 10);
}

// Window positions beyond 16 bits saturate: a point far off screen stays off screen instead of
// wrapping back into the window.
TEST(VuPlacement, FarViewerPointsSaturateToSixteenBits) {
  VuOpen(0, 0, 99, 99);
  VuSetZoomCenter(50, 50);
  struct Case {
    float zoom, panX, panY, vx, vy;
    int16_t x, y;
  } cases[] = {
      {1, 0, 0, 32767, -32768, 32767, -32768},      // the limits themselves
      {1, 0, 0, 32768, -32769, 32767, -32768},      // one beyond
      {1, 65536, -65536, 0, 0, 32767, -32768},      // by the pan
      {1000, 0, 0, 0, 99, -32768, 32767},           // by the zoom
      {0, 0, 0, 200000, -200000, 32767, -32768},    // at a reduction
      {1, 0, 0, 1e10f, -1e10f, 32767, -32768},      // beyond 32 bits
  };
  for (const Case& c : cases) {
    VuSetZoom(c.zoom);
    VuSetPan(c.panX, c.panY);
    int16_t x = 0, y = 0;
    VuViewerToWindow(c.vx, c.vy, &x, &y);
    EXPECT_EQ(x, c.x) << "zoom " << c.zoom << " pan " << c.panX << " vx " << c.vx;
    EXPECT_EQ(y, c.y) << "zoom " << c.zoom << " pan " << c.panY << " vy " << c.vy;
  }
}

TEST(VuPlacement, CorrectionMatrixFollowsTheZoomCentre) {
  VuOpen(0, 0, 99, 99);
  VuSetViewport(0, 99, 0, 99);
  struct Case {
    float cx, cy, tx, ty;
  } cases[] = {{49.5f, 49.5f, 0, 0}, {74.5f, 49.5f, 0.5f, 0}, {49.5f, 24.5f, 0, -0.5f}};
  for (const auto& c : cases) {
    VuSetZoomCenter(c.cx, c.cy);
    float m[16];
    VuGetCorrection(m);
    const float want[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, c.tx, c.ty, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], want[i], 1e-6) << c.cx << " " << c.cy << " [" << i << "]";
  }
  // Zoom 2 about the middle scales by the zoom the placement gives, (R - L + 1) / w.
  VuSetZoomCenter(49.5f, 49.5f);
  VuSetZoom(2);
  float m[16];
  VuGetCorrection(m);
  EXPECT_NEAR(m[0], float(VuCurrent->PlacedRight - VuCurrent->PlacedLeft + 1) / 100, 1e-6);
  // L = -49 (truncated from -49.5), so the placed corner sits a quarter pixel right of the
  // viewer's origin: (nx(0.25) - nx(0)) x 2 = 0.01.
  EXPECT_EQ(VuCurrent->PlacedLeft, -49);
  EXPECT_NEAR(m[12], 0.01, 1e-6);
  // The combined matrix is the projection times the correction.
  float p[16];
  VuGetProjection(p);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += p[i * 4 + k] * m[k * 4 + j];
      EXPECT_NEAR(VuCurrent->Combined[i][j], sum, 1e-6) << i << "," << j;
    }
}

TEST(VuModes, AnamorphicLimitAndRasterModes) {
  VuOpen(0, 0, 99, 99);
  testing::internal::CaptureStderr();
  VuSetAnamorphic(1, 4.0f);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "VU: Aspect ratio wanted 4, maximum is 3.5.\n");
  EXPECT_EQ(VuCurrent->AnamorphicFactor, 3.5f);
  VuSetRasterMode(2);
  VuSetRasterMode(1);
  EXPECT_EQ(VuCurrent->RasterMode, 2) << "mode 1 is refused";
  VuSetRasterMode(0);
  EXPECT_EQ(VuCurrent->RasterMode, 0);
}

// ---------------------------------------------------------------------------------------
// The writers on a 400 x 300 off-screen screen.

constexpr int ScreenW = 400, ScreenH = 300;
constexpr uint32_t Background = 0x00123456;

class VuWriters : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    unsetenv("DISPLAY");
    unsetenv("ZELKO_EVENTS");
    irisgl::setScreenSize(ScreenW, ScreenH);
    prefposition(0, ScreenW - 1, 0, ScreenH - 1);
    noborder();
    gid_ = winopen("vu");
    RGBmode();
    singlebuffer();
    gconfig();
    readsource(SRC_FRONT);
  }
  // A screen of another size opens for a later suite only once no window is left.
  static void TearDownTestSuite() { winclose(gid_); }
  static inline int32_t gid_ = 0;
};

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

// A source image of w x h random pixels of `bits` bits in frame-buffer layout.
struct Source {
  int w, h, bits, bytes;
  size_t row;
  std::vector<uint8_t> data;
  Source(int w_, int h_, int bits_, unsigned seed) : w(w_), h(h_), bits(bits_) {
    bytes = bits / 8;
    row = bits == 24 ? (size_t(w) * 3 + 3) & ~size_t(3) : size_t(w) * bytes;
    data.resize(row * size_t(h));
    std::mt19937 rng(seed);
    for (auto& b : data) b = uint8_t(rng());
  }
  // The colour the screen shows for pixel (x, y).
  Rgb at(int x, int y) const {
    const uint8_t* p = data.data() + size_t(y) * row + size_t(x) * size_t(bytes);
    if (bits == 32) return {p[3], p[2], p[1]};
    if (bits == 24) return {p[2], p[1], p[0]};
    return {p[1], p[0], 0};  // the low 16 bits of a packed value: green, red
  }
};

int layerLength(int n, float zoom) { return std::max(0, int(std::ceil(double(n) * zoom - 1e-4))); }
int layerSource(int k, float zoom, int n) {
  return std::min(n - 1, int(std::floor(double(k) / double(zoom) + 1e-4)));
}

// What the window should show: -1 where the writer leaves the background.
std::vector<Rgb> expected(const Source& s, int32_t wl, int32_t wb, int32_t wr, int32_t wt) {
  const VuContext& c = *VuCurrent;
  const float zy = c.AppliedZoom, zx = c.Anamorphic ? zy * c.AnamorphicFactor : zy;
  const int ww = wr - wl + 1, wh = wt - wb + 1;
  std::vector<Rgb> e(size_t(ww) * wh, Rgb{-1, -1, -1});
  auto put = [&](int x, int y, int col, int row) {
    if (x < wl || x > wr || y < wb || y > wt) return;
    e[size_t(y - wb) * ww + size_t(x - wl)] = s.at(col, row);
  };
  const int L = c.PlacedLeft, B = c.PlacedBottom;
  const int fc = c.FirstColumn, fr = c.FirstRow, n = c.LastColumn - fc + 1, m = c.LastRow - fr + 1;
  // The hardware rectangle zoom: pixel k of a zoomed row shows source floor(k / zoom).
  auto hardware = [&](int x0, int y0, int c0, int r0, int cols, int rows) {
    for (int r = 0; r < layerLength(rows, zy); ++r)
      for (int k = 0; k < layerLength(cols, zx); ++k)
        put(x0 + k, y0 + r, c0 + layerSource(k, zx, cols), r0 + layerSource(r, zy, rows));
  };
  if (c.RasterMode == 2) {
    if (c.Zoom < 1 || int(s.w * zx) <= 2048) hardware(L, B, 0, 0, s.w, s.h);
    else hardware(c.VisibleX, c.VisibleY, fc, fr, n, m);
    return e;
  }
  const bool partial = fc > 0 || fr > 0 || c.LastColumn < s.w - 1 || c.LastRow < s.h - 1;
  if (zx == 1 && zy == 1 && c.SmallerThanWindow) {
    hardware(L, B, 0, 0, s.w, s.h);
  } else if (c.AppliedZoom >= 1) {
    if (s.bits == 32 && zx == std::trunc(zx)) {
      if (partial) hardware(c.VisibleX, c.VisibleY, fc, fr, n, m);
      else hardware(L, B, 0, 0, s.w, s.h);
    } else {
      // Source column first + integer(position), the position advancing by 1/zx in single
      // precision; each row repeated zy times by the hardware.
      const int dw = int(float(n) * zx);
      const float step = 1.0f / zx;
      float pos = 0;
      for (int k = 0; k < dw; ++k, pos += step)
        for (int j = 0; j < m; ++j)
          for (int r = 0; r < int(zy); ++r)
            put(c.VisibleX + k, c.VisibleY + j * int(zy) + r, std::min(fc + int(pos), s.w - 1), fr + j);
    }
  } else {
    int c0 = fc, r0 = fr, dw = int(float(n) * zx), dh = int(float(m) * zy), x0 = c.VisibleX,
        y0 = c.VisibleY;
    if (c.SmallerThanWindow) {
      c0 = r0 = 0;
      dw = int(float(s.w) * zx);
      dh = int(float(s.h) * zy);
      x0 = L;
      y0 = B;
    }
    for (int i = 0; i < dh; ++i)
      for (int k = 0; k < dw; ++k)
        put(x0 + k, y0 + i, std::min(c0 + int(float(k) / zx), s.w - 1),
            std::min(r0 + int(float(i) / zy), s.h - 1));
  }
  return e;
}

struct WriterCase {
  int bits;
  int raster;
  float zoom;
  float anamorphic;  // 0: off
  int w, h;
  float panX, panY;
};

std::string describe(const WriterCase& c) {
  char text[160];
  std::snprintf(text, sizeof text, "%d bits, raster %d, zoom %g, anamorphic %g, %dx%d, pan %g,%g",
                c.bits, c.raster, double(c.zoom), double(c.anamorphic), c.w, c.h, double(c.panX),
                double(c.panY));
  return text;
}

// With `aliased` the source is itself the layer's scratch buffer, as a viewer's frame is.
void runCase(const WriterCase& wc, int32_t wl, int32_t wb, int32_t wr, int32_t wt,
             bool aliased = false) {
  SCOPED_TRACE(describe(wc) + (aliased ? ", drawn from the scratch buffer" : ""));
  Source s(wc.w, wc.h, wc.bits, unsigned(wc.bits * 131 + wc.w));
  const Source original = s;
  // The screen is cleared, the window masked as the viewer does.
  scrmask(0, ScreenW - 1, 0, ScreenH - 1);
  cpack(Background);
  clear();
  scrmask(Screencoord(wl), Screencoord(wr), Screencoord(wb), Screencoord(wt));

  const int32_t cx = (wl + wr) / 2, cy = (wb + wt) / 2;
  const int32_t l = cx - wc.w / 2, b = cy - wc.h / 2;
  VuOpen(wl, wb, wr, wt);
  std::vector<uint8_t> scratch(size_t(wc.w) * wc.h * 4);
  std::vector<uint8_t>& into = aliased ? s.data : scratch;
  VuSetBuffer(into.data());
  VuSetBufferSize(int32_t(into.size()));
  VuSetRasterMode(wc.raster);
  VuSetPixSize(wc.bits);
  VuSetAnamorphic(wc.anamorphic != 0, wc.anamorphic != 0 ? wc.anamorphic : 1);
  VuSetZoom(wc.zoom);
  VuSetPan(wc.panX, wc.panY);
  VuComputeClipping(l, b, l + wc.w - 1, b + wc.h - 1);
  ASSERT_TRUE(VuCurrent->Visible);
  VuRectWrite(l, b, l + wc.w - 1, b + wc.h - 1, s.data.data());
  EXPECT_TRUE(s.data == original.data) << "the source was written";

  const auto want = expected(original, wl, wb, wr, wt);
  const int ww = wr - wl + 1, wh = wt - wb + 1;
  std::vector<uint32_t> shown(size_t(ScreenW) * ScreenH);
  pixmode(PM_SIZE, 32);
  lrectread(0, 0, ScreenW - 1, ScreenH - 1, shown.data());
  auto colour = [&](int x, int y) {
    const auto* p = reinterpret_cast<const uint8_t*>(&shown[size_t(y) * ScreenW + x]);
    return Rgb{p[3], p[2], p[1]};
  };
  const Rgb back{0x56, 0x34, 0x12};
  int wrong = 0, drawn = 0;
  for (int y = 0; y < wh; ++y)
    for (int x = 0; x < ww; ++x) {
      const Rgb w = want[size_t(y) * ww + x];
      const Rgb got = colour(wl + x, wb + y);
      const Rgb expect = w.r < 0 ? back : w;
      if (w.r >= 0) drawn++;
      if (!(got == expect) && wrong++ < 3)
        ADD_FAILURE() << "window pixel " << x << "," << y << ": got " << got.r << " " << got.g
                      << " " << got.b << ", want " << expect.r << " " << expect.g << " "
                      << expect.b;
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(drawn, 0);
  // Nothing falls outside the window.
  for (int x = 0; x < ScreenW; ++x) {
    if (wb > 0) {
      EXPECT_EQ(colour(x, wb - 1), back) << "below the window at " << x;
    }
    if (wt < ScreenH - 1) {
      EXPECT_EQ(colour(x, wt + 1), back) << "above the window at " << x;
    }
  }
}

TEST_F(VuWriters, SoftwareWritersDrawTheNearestNeighbourZoom) {
  for (int bits : {16, 24, 32})
    for (float zoom : {-2.0f, -1.0f, 0.0f, 1.0f, 2.0f, 3.0f})
      for (auto [w, h, px, py] : {std::tuple{37, 23, 0.0f, 0.0f}, std::tuple{37, 23, 11.0f, -7.0f},
                                  std::tuple{301, 181, 0.0f, 0.0f}, std::tuple{301, 181, 40.0f, 25.0f}})
        runCase({bits, 0, zoom, 0, w, h, px, py}, 20, 30, 139, 119);
}

TEST_F(VuWriters, SoftwareWritersStretchAnamorphicImages) {
  for (int bits : {16, 24, 32})
    for (float zoom : {0.0f, 1.0f, 2.0f})
      for (auto [w, h, px, py] : {std::tuple{37, 23, 0.0f, 0.0f}, std::tuple{101, 61, 9.0f, 4.0f}})
        runCase({bits, 0, zoom, 1.5f, w, h, px, py}, 20, 30, 159, 119);
}

TEST_F(VuWriters, HardwareZoomWriterAndItsVisiblePartRule) {
  for (int bits : {24, 32}) {
    for (float zoom : {-2.0f, 0.0f, 1.0f, 2.0f, 3.0f})
      for (auto [px, py] : {std::pair{0.0f, 0.0f}, std::pair{13.0f, -9.0f}})
        runCase({bits, 2, zoom, 0, 53, 31, px, py}, 20, 30, 179, 129);
    // Zoomed wider than 2048 pixels: only the visible part is transferred.
    runCase({bits, 2, 3, 0, 700, 40, 0, 0}, 20, 30, 179, 129);
    runCase({bits, 2, 3, 0, 700, 40, 120, 5}, 20, 30, 179, 129);
  }
}

// A viewer's scratch buffer is often the frame it shows: the writers must neither read pixels
// they have already overwritten nor copy between overlapping ranges, and must leave the frame
// as it was for the next redraw.
TEST_F(VuWriters, DrawingTheScratchBufferItselfShowsThePicture) {
  const WriterCase cases[] = {
      {24, 0, 2, 0, 37, 23, 0, 0},     // widened rows longer than the source rows
      {24, 0, 3, 0, 101, 61, 9, 4},    // partly visible
      {16, 0, 2, 0, 37, 23, 0, 0},
      {32, 0, 2, 1.25f, 37, 23, 0, 0}, // non-integer zx: widened in software
      {32, 0, 2, 0, 101, 61, 0, 10},   // visible part copied, first visible row 0
      {24, 0, 0, 3, 37, 23, 0, 0},     // a reduction stretched wider than the source
      {24, 2, 3, 0, 700, 40, 322, 5},  // wider than the hardware zoom, first visible row 0
      {32, 2, 3, 0, 700, 40, 322, 5},
  };
  for (const WriterCase& c : cases) runCase(c, 20, 30, 179, 129, true);
}

TEST_F(VuWriters, AnImagePannedOutOfTheWindowIsNotDrawnUntilBackInView) {
  Source s(20, 20, 32, 7);
  scrmask(0, ScreenW - 1, 0, ScreenH - 1);
  cpack(Background);
  clear();
  VuOpen(0, 0, 99, 99);
  std::vector<uint8_t> scratch(20 * 20 * 4);
  VuSetBuffer(scratch.data());
  VuSetBufferSize(int32_t(scratch.size()));
  VuSetPixSize(32);
  VuComputeClipping(40, 40, 59, 59);
  VuSetPan(500, 0);
  EXPECT_FALSE(VuCurrent->Visible);
  VuRectWrite(40, 40, 59, 59, s.data.data());
  uint32_t p;
  lrectread(50, 50, 50, 50, &p);
  EXPECT_EQ(p & 0xFFFFFF00u, 0x56341200u) << "nothing drawn";
  // A new rectangle alone does not bring it back: visibility is the last placement's.
  VuSetPan(0, 0);
  VuRectWrite(40, 40, 59, 59, s.data.data());
  lrectread(50, 50, 50, 50, &p);
  const Rgb want = s.at(10, 10);
  const auto* b = reinterpret_cast<const uint8_t*>(&p);
  EXPECT_EQ((Rgb{b[3], b[2], b[1]}), want);
}

TEST_F(VuWriters, PixelReadersGiveTheBufferAndTheBackBuffer) {
  VuOpen(0, 0, 99, 99);
  Source s32(10, 6, 32, 3), s24(10, 6, 24, 4);
  int32_t r = -1, g = -1, b = -1, a = -1;
  VuSetPixSize(32);
  ASSERT_EQ(VuGetImageRgba(13, 22, 10, 20, 19, 25, s32.data.data(), &r, &g, &b, &a), 1);
  const uint8_t* p = s32.data.data() + (2 * 10 + 3) * 4;
  EXPECT_EQ((Rgb{r, g, b}), (Rgb{p[3], p[2], p[1]}));
  EXPECT_EQ(a, p[0]);
  VuSetPixSize(24);
  ASSERT_EQ(VuGetImageRgba(19, 25, 10, 20, 19, 25, s24.data.data(), &r, &g, &b, &a), 1);
  EXPECT_EQ((Rgb{r, g, b}), s24.at(9, 5));
  EXPECT_EQ(VuGetImageRgba(9, 22, 10, 20, 19, 25, s24.data.data(), &r, &g, &b, &a), 0);
  EXPECT_EQ(VuGetImageRgba(13, 26, 10, 20, 19, 25, s24.data.data(), &r, &g, &b, &a), 0);

  // The back buffer of a single-buffered window is the one drawn on.
  scrmask(0, ScreenW - 1, 0, ScreenH - 1);
  cpack(0x00102030);
  clear();
  std::vector<uint8_t> scratch(64);
  VuSetBuffer(scratch.data());
  VuSetBufferSize(64);
  ASSERT_EQ(VuGetBackRgba(5, 5, &r, &g, &b, &a), 1);
  EXPECT_EQ((Rgb{r, g, b}), (Rgb{0x30, 0x20, 0x10}));
  EXPECT_EQ(VuGetBackRgba(100, 5, &r, &g, &b, &a), 0) << "outside the window";
  readsource(SRC_FRONT);
}

}  // namespace
