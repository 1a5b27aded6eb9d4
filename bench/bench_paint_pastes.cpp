// bench-libs: zelko_paint
// Paste strokes on a 1920 x 1080 canvas in the coverage composite: a 512 x 512 paste of noise
// with alpha drawn with blend 0 (normal), 1 (add), 2 (difference) and 8 (multiply), beside
// the plain per-pixel mix C + (R - C) a o of the same pixels in memory (blends 0, 1 and 8);
// the soft shadow of 200 pixels beside OpenCV's box blur of one 1920 x 1080 plane; and an RGB
// fill stroke of a large region beside OpenCV's fixed-range flood fill of the same seed and
// range, where OpenCV is installed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#ifdef ZELKO_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include "bench/bench_screen.h"
#include "bench/paint_bench_fixture.h"
#include "bench/bench_smoke.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "paint/alloc.h"
#include "paint/buffers.h"
#include "paint/canvas.h"
#include "paint/entry.h"
#include "paint/fill_stroke.h"
#include "paint/geometry.h"
#include "paint/modes.h"
#include "paint/paint.h"
#include "paint/paste.h"
#include "paint/paste_stroke.h"
#include "paint/stroke.h"
#include "paint/stroke_channels.h"
#include "paint/stroke_matrix.h"
#include "paint/zoom.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"

namespace {

// Sets paste, shadow and fill strokes against plain or OpenCV versions of similar work, all on one
// shared canvas. The first call of TheCanvas opens the screen, points the paint globals at buffers
// it owns and builds one paste and one stroke. The paste and shadow benchmarks choose the stroke's
// blend and channel values, lay the canvas down once with showCanvas and time render; the fill
// turns the same stroke into a fill and turns it back afterwards. A setting that another benchmark
// changes must therefore be set again before use.
constexpr int W = 1920, H = 1080;
// The brief run shrinks only the paste; the canvas and its buffers keep their full size.
const int PasteSize = BenchSmokeOr(512, 64);

// Advances the caller's state in place, so successive calls continue one repeatable sequence. The
// state must start nonzero, as zero would yield zero for good.
uint32_t Noise(uint32_t* x) {
  *x ^= *x << 13, *x ^= *x >> 17, *x ^= *x << 5;
  return *x;
}

// Owns the memory behind the paint globals, so it has to outlive every drawing call made through
// them.
struct Canvas {
  std::vector<uint8_t> ip = std::vector<uint8_t>(size_t(W) * H * 4);
  std::vector<uint8_t> z = std::vector<uint8_t>(size_t(W) * H * 4);
  std::vector<uint8_t> tmp = std::vector<uint8_t>(size_t(W) * H * 4);
  std::vector<uint8_t> filter = std::vector<uint8_t>(size_t(W) * H * 4);
  std::vector<uint8_t> back = std::vector<uint8_t>(size_t(W) * H * 4);
  std::vector<int32_t> acc = std::vector<int32_t>(size_t(W) * H * 4);
  std::vector<uint8_t> canvas = std::vector<uint8_t>(size_t(W) * H * 4);
  PaintStroke stroke;
  PaintPaste* paste = nullptr;
  Canvas() {
    BenchScreenOpen(W, H);
    PaintBenchCanvas(W, H);
    GraphicsAcbuf = 0;
    IP_Buffer = ip.data();
    IP_AcbufBuffer = acc.data();
    PaintZBuffer = z.data(), PaintTmp2 = tmp.data(), PaintFilterBuffer = filter.data();
    PaintBackBuffer = back.data();
    paintTextureCutPaste = 1;
    // In IRIS GL viewport also sets the screen mask, so scrmask must follow it to cut drawing back
    // to the visible 1920 x 1080 pixels.
    viewport(-200, W - 1, -200, H - 1);
    scrmask(0, W - 1, 0, H - 1);
    p_setOrtho(0, 0);
    uint32_t x = 99;
    for (size_t i = 0; i < canvas.size(); i += 4) {
      const uint32_t v = Noise(&x);
      std::memcpy(&canvas[i], &v, 4);
    }
    paste = p_addPaste(0, 0, PasteSize, PasteSize, 4, PaintPasteSingle, "bench");
    for (int32_t i = 0; i < PasteSize * PasteSize; ++i) {
      const uint32_t v = Noise(&x);
      std::memcpy(paste->data + size_t(i) * 4, &v, 4);
    }
    stroke.name = p_strdup("bench");
    stroke.type = 6;
    // The stroke carries the paste's name, not its pointer, so this must match the name given to
    // p_addPaste.
    stroke.paste_name = p_strdup("bench");
    p_allocateStrokeChannels(&stroke);
    p_setStrokeChannelDefaults(&stroke);
    ChResetToDefault(stroke.chRoot);
    setPoints({960, 540, 700, 500});
  }
  // Replaces the stroke's points with x, y pairs: four floats make two points. The old array goes
  // to p_free, so the new one has to come from p_malloc.
  void setPoints(std::initializer_list<float> xy) {
    p_free(&stroke.data_points);
    stroke.data_points_size = 2;
    stroke.pointCount = stroke.pointCapacity = int32_t(xy.size() / 2);
    stroke.data_points = p_malloc(xy.size() * sizeof(float));
    std::memcpy(stroke.data_points, xy.begin(), xy.size() * sizeof(float));
  }
  void showCanvas() {
    p_backbufferActive();
    wmpack(0xFFFFFFFF);
    // One and zero replace the old pixels instead of mixing with them, and the full write mask
    // above lets alpha through too.
    blendfunction(BF_ONE, BF_ZERO);
    pixmode(PM_SIZE, 32);
    lrectwrite(0, 0, W - 1, H - 1, reinterpret_cast<const uint32_t*>(canvas.data()));
  }
  // As the stroke renderer draws a paste stroke in the coverage composite; its clearing of
  // the z-buffer plane's alpha is not timed.
  void render(benchmark::State& state) {
    state.PauseTiming();
    p_zbufferActive();
    wmpack(0xFF000000);
    cpack(0);
    clear();
    // Waits for the clear to complete, so that none of its cost falls into the timed part.
    finish();
    state.ResumeTiming();
    p_backbufferActive();
    // Only the colour bytes may be written from here on; the alpha already in the buffer stays.
    wmpack(0x00FFFFFF);
    // The saved matrix keeps the stroke's transform from piling up over the iterations.
    pushmatrix();
    p_loadTRS(&stroke);
    p_paintDrawPaste(&stroke, 2, 0x3080C0);
    popmatrix();
    // Drawing may still be queued when the calls return; waiting here puts its whole cost in the
    // measurement.
    finish();
  }
};

// Built on first use and then kept, since the paint globals can point at only one canvas at a
// time.
Canvas& TheCanvas() {
  static Canvas c;
  return c;
}

void BM_Paste(benchmark::State& state) {
  Canvas& c = TheCanvas();
  // Set explicitly because BM_SoftShadow leaves it at 1 on the shared stroke.
  c.stroke.aux_draw_type = 0;
  c.stroke.paste_blend_type = uint8_t(state.range(0));
  ChSetValue(c.stroke.chBrushColor, 50);
  c.showCanvas();
  for (auto _ : state) c.render(state);
  state.SetItemsProcessed(int64_t(state.iterations()) * PasteSize * PasteSize);
}
BENCHMARK(BM_Paste)->Arg(0)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same mix of the same pixels in memory, blend 0, 1 or 8, opacity 50.
void BM_PlainBlend(benchmark::State& state) {
  Canvas& c = TheCanvas();
  const int type = int(state.range(0));
  std::vector<uint8_t> out(size_t(PasteSize) * PasteSize * 4);
  // The paste is centred on the stroke's first point: at size 512 it starts at 704, 284.
  const int x0 = 960 - PasteSize / 2, y0 = 540 - PasteSize / 2;
  for (auto _ : state) {
    for (int r = 0; r < PasteSize; ++r) {
      const uint8_t* cv = c.canvas.data() + (size_t(y0 + r) * W + x0) * 4;
      const uint8_t* pv = c.paste->data + size_t(r) * PasteSize * 4;
      uint8_t* o = out.data() + size_t(r) * PasteSize * 4;
      for (int k = 0; k < PasteSize; ++k, cv += 4, pv += 4, o += 4) {
        // Byte 0 is alpha; an opaque pixel gives 0.5.
        const float ao = float(pv[0]) / 255.0f * 0.5f;
        o[0] = cv[0];
        for (int b = 1; b < 4; ++b) {
          const int C = cv[b], P = pv[b];
          // With C = 200 and P = 100, normal gives R = 100, add 255 (clamped from 300) and
          // multiply 78; at ao = 0.5 the bytes stored are 150, 228 and 139. Any type but 0 and 1
          // lands in the multiply case.
          const int R = type == 0 ? P : type == 1 ? std::min(C + P, 255) : C * P / 256;
          o[b] = uint8_t(float(C) + float(R - C) * ao + 0.5f);
        }
      }
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * PasteSize * PasteSize);
}
BENCHMARK(BM_PlainBlend)->Arg(0)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The softness of 200 matches the 200 x 200 box in BM_CvBlur.
void BM_SoftShadow(benchmark::State& state) {
  Canvas& c = TheCanvas();
  c.stroke.aux_draw_type = 1;
  c.stroke.paste_blend_type = 0;
  ChSetValue(c.stroke.chBrushColor, 100);
  ChSetValue(c.stroke.chShadSoftness, 200);
  ChSetValue(c.stroke.chShadColour, 60);
  c.showCanvas();
  for (auto _ : state) c.render(state);
}
BENCHMARK(BM_SoftShadow)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef ZELKO_OPENCV
void BM_CvBlur(benchmark::State& state) {
  Canvas& c = TheCanvas();
  cv::Mat plane(H, W, CV_8UC1), out;
  // One colour byte of each pixel becomes the plane, copied before timing starts.
  for (size_t i = 0; i < size_t(W) * H; ++i) plane.data[i] = c.canvas[i * 4 + 3];
  for (auto _ : state) {
    cv::blur(plane, out, cv::Size(200, 200));
    benchmark::DoNotOptimize(out.data);
  }
}
BENCHMARK(BM_CvBlur)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// A grey canvas with a darker frame: the fill covers all of it but the frame.
std::vector<uint8_t> FillCanvas() {
  std::vector<uint8_t> v(size_t(W) * H * 4);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const bool frame = x < 20 || y < 20 || x >= W - 20 || y >= H - 20;
      // Inside the frame the grey runs from 120 to 128, a spread of 8 that stays within the fill
      // range of 12, while the frame's 20 lies far outside it.
      const uint8_t g = frame ? 20 : uint8_t(120 + (x * 7 + y * 3) % 9);
      uint8_t* p = v.data() + (size_t(y) * W + x) * 4;
      p[0] = 0, p[1] = p[2] = p[3] = g;
    }
  return v;
}

// Borrows the shared stroke as a fill seeded at 960, 540. The fill changes the buffer, so the
// image is written afresh in each iteration with the clock paused.
void BM_Fill(benchmark::State& state) {
  Canvas& c = TheCanvas();
  const auto canvas = FillCanvas();
  PaintStroke& s = c.stroke;
  s.type = 3;
  s.fill_colour_space = 0, s.fill_channel_select = 7;
  c.setPoints({960, 540});
  ChSetValue(s.chFillRange, 12);
  ChSetValue(s.chFillSoftness, 0);
  float identity[9];
  p_identityMatrix(identity);
  for (auto _ : state) {
    state.PauseTiming();
    p_backbufferActive();
    wmpack(0xFFFFFFFF);
    blendfunction(BF_ONE, BF_ZERO);
    pixmode(PM_SIZE, 32);
    lrectwrite(0, 0, W - 1, H - 1, reinterpret_cast<const uint32_t*>(canvas.data()));
    wmpack(0x00FFFFFF);
    state.ResumeTiming();
    int32_t box[4] = {0, 0, 0, 0};
    p_paintDrawFill(&s, 0, identity, 0xFFFFFF, c.back.data(), c.back.data(), &box[0], &box[1], &box[2],
                    &box[3]);
    finish();
  }
  // BM_Paste and BM_SoftShadow set neither type nor points, so both go back to what the
  // constructor gave them.
  s.type = 6;
  c.setPoints({960, 540, 700, 500});
}
BENCHMARK(BM_Fill)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef ZELKO_OPENCV
void BM_CvFloodFill(benchmark::State& state) {
  const auto canvas = FillCanvas();
  cv::Mat image(H, W, CV_8UC3);
  // floodFill takes one or three channels, so the alpha byte is dropped.
  for (size_t i = 0; i < size_t(W) * H; ++i)
    for (int b = 0; b < 3; ++b) image.data[i * 3 + b] = canvas[i * 4 + 1 + b];
  cv::Mat work;
  for (auto _ : state) {
    state.PauseTiming();
    // The fill works in place; without a fresh copy the next pass would start on an already white
    // region.
    image.copyTo(work);
    state.ResumeTiming();
    // The fixed range compares each pixel with the seed, not with its neighbour: the seed's grey
    // is 126, so 114 to 138 is accepted.
    cv::floodFill(work, cv::Point(960, 540), cv::Scalar(255, 255, 255), nullptr, cv::Scalar::all(12),
                  cv::Scalar::all(12), 4 | cv::FLOODFILL_FIXED_RANGE);
    benchmark::DoNotOptimize(work.data);
  }
}
BENCHMARK(BM_CvFloodFill)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace
