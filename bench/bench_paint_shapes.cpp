// bench-libs: zelko_paint
// Antialiased geometry shapes on a 1920 x 1080 canvas at 3 samples a side in the coverage
// composite: a filled disc of 200 pixels across and a filled polygon of 256 points, each 9
// jittered passes summed in the software (argument 0) or hardware (1) accumulation and laid
// through the mean coverage; beside OpenCV's antialiased fill of the same outline plus one
// blend of the canvas rectangle, where OpenCV is installed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#ifdef ZELKO_OPENCV
#include <opencv2/imgproc.hpp>
#endif

#include "bench/bench_screen.h"
#include "bench/paint_bench_fixture.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "paint/alloc.h"
#include "paint/buffers.h"
#include "paint/canvas.h"
#include "paint/modes.h"
#include "paint/paint.h"
#include "paint/shape_passes.h"
#include "paint/stroke.h"
#include "paint/stroke_channels.h"
#include "paint/zoom.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"

namespace {

// One Canvas, shared through TheCanvas, holds the buffers, the GL state and a single stroke that
// BM_Disc and BM_Polygon refill before timing. Its run method clears the chosen accumulation,
// draws the shape's passes and then lays them down with p_finishStrokeCoverage, in that order.
// PolygonPoints gives BM_Polygon and the OpenCV reference the same outline.
constexpr int W = 1920, H = 1080, Samples = 3;

std::vector<float> PolygonPoints() {
  std::vector<float> xy;
  for (int k = 0; k < 256; ++k) {
    // Radii alternate between 420 and 300, a star of 128 spikes around (960, 540): point 0 is
    // (1380, 540) and point 1 about (1259.9, 547.4).
    const double a = k * 2 * M_PI / 256, r = k % 2 ? 300 : 420;
    xy.push_back(float(960 + r * std::cos(a)));
    xy.push_back(float(540 + r * std::sin(a)));
  }
  return xy;
}

struct Canvas {
  std::vector<uint8_t> ip = std::vector<uint8_t>(size_t(W) * H * 4);
  std::vector<int32_t> acc = std::vector<int32_t>(size_t(W) * H * 4);
  PaintStroke stroke;
  Canvas() {
    acsize(16);
    BenchScreenOpen(W, H);
    PaintBenchCanvas(W, H);
    IP_Buffer = ip.data();
    IP_AcbufBuffer = acc.data();
    p_initTable();
    viewport(-200, W - 1, -200, H - 1);
    scrmask(0, W - 1, 0, H - 1);
    p_zbufferActive();
    // The write mask is opened to all 32 bits first, since clear writes only the bits the mask
    // lets through.
    wmpack(0xFFFFFFFF);
    // Packed with red in the low byte, this is 64, 128, 192 with alpha 0, the same values as the
    // medium in the OpenCV reference.
    cpack(0x00C08040);
    clear();
    stroke.name = p_strdup("bench");
    p_allocateStrokeChannels(&stroke);
    p_setStrokeChannelDefaults(&stroke);
  }
  ~Canvas() {
    p_free(&stroke.data_points);
    p_disposeStrokeChannels(&stroke);
    p_free(&stroke.name);
  }
  template <class Draw>
  void run(benchmark::State& state, Draw&& draw) {
    GraphicsAcbuf = int32_t(state.range(0));
    for (auto _ : state) {
      // The passes are summed, so the accumulation in use must be emptied each iteration or the
      // previous shape would be counted again.
      if (GraphicsAcbuf) acbuf(AC_CLEAR, 0);
      else IP_Channel_acbuf_32(IP_AC_CLEAR, 0, IP_Buffer, 0);
      readsource(SRC_ZBUFFER);
      p_zbufferActive();
      // One and zero make the source replace the destination; this is set again each time so that
      // every draw starts from the same blend state.
      blendfunction(BF_ONE, BF_ZERO);
      draw();
      p_finishStrokeCoverage(Samples, Samples, 2);
      finish();
    }
  }
};

Canvas& TheCanvas() {
  static Canvas c;
  return c;
}

void BM_Disc(benchmark::State& state) {
  Canvas& c = TheCanvas();
  c.stroke.type = 1, c.stroke.draw_type1 = 0;
  // The box is the centre (960, 540) plus and minus the radius 100 passed to the draw call; change
  // them together.
  c.stroke.bbox[0] = 860, c.stroke.bbox[1] = 440, c.stroke.bbox[2] = 1060, c.stroke.bbox[3] = 640;
  c.run(state, [&] { p_drawCircleShape(&c.stroke, Samples, Samples, 960, 540, 100, 2); });
}
BENCHMARK(BM_Disc)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Polygon(benchmark::State& state) {
  Canvas& c = TheCanvas();
  const auto xy = PolygonPoints();
  // The library may call this function several times and the stroke outlives each call, so the
  // earlier points are released before the pointer is replaced.
  p_free(&c.stroke.data_points);
  // The stroke may still carry the disc's settings, so the type is set anew here.
  c.stroke.type = 5, c.stroke.draw_type1 = 0, c.stroke.point_interp = 0, c.stroke.aux_draw_type = 0;
  c.stroke.data_points_size = 2, c.stroke.pointCount = c.stroke.pointCapacity = 256;
  c.stroke.data_points = p_malloc(xy.size() * sizeof(float));
  std::memcpy(c.stroke.data_points, xy.data(), xy.size() * sizeof(float));
  c.stroke.bbox[0] = 540, c.stroke.bbox[1] = 120, c.stroke.bbox[2] = 1380, c.stroke.bbox[3] = 960;
  c.run(state, [&] { p_drawPolygonShape(&c.stroke, Samples, Samples, 2); });
}
BENCHMARK(BM_Polygon)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

#ifdef ZELKO_OPENCV
// The outline's antialiased fill into a coverage mask, then the medium blended through it
// over the whole canvas rectangle.
void BM_FillPolyAA(benchmark::State& state) {
  const auto xy = PolygonPoints();
  std::vector<cv::Point> points;
  // Coordinates are fixed point with 8 fractional bits, matching the shift of 8 given to fillPoly:
  // (1380, 540) becomes (353280, 138240).
  for (size_t k = 0; k < 256; ++k)
    points.emplace_back(int(std::lround(xy[k * 2] * 256)), int(std::lround(xy[k * 2 + 1] * 256)));
  cv::Mat canvas(H, W, CV_8UC4, cv::Scalar(0, 0, 0, 255)), medium(H, W, CV_8UC4, cv::Scalar(64, 128, 192, 0));
  cv::Mat mask(H, W, CV_8UC1);
  for (auto _ : state) {
    mask.setTo(0);
    const cv::Point* loops[1] = {points.data()};
    const int counts[1] = {256};
    cv::fillPoly(mask, loops, counts, 1, cv::Scalar(255), cv::LINE_AA, 8);
    for (int y = 0; y < H; ++y) {
      const uint8_t* a = mask.ptr<uint8_t>(y);
      const uint8_t* m = medium.ptr<uint8_t>(y);
      uint8_t* d = canvas.ptr<uint8_t>(y);
      // Adding 127 rounds the division to nearest: medium 128 at coverage 129 over 0 gives (16512
      // + 127) / 255 = 65, where plain division gives 64. The fourth channel is left alone.
      for (int x = 0; x < W; ++x)
        for (int k = 0; k < 3; ++k)
          d[x * 4 + k] = uint8_t((m[x * 4 + k] * a[x] + d[x * 4 + k] * (255 - a[x]) + 127) / 255);
    }
    benchmark::DoNotOptimize(canvas.data);
  }
}
BENCHMARK(BM_FillPolyAA)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
