// bench-libs: zelko_colour
// bench-smoke: --benchmark_filter=/0/[01]/
// The correction kernels on 720 x 486 and 2048 x 1556 frames, with one worker and with one per
// processor, beside a copy of the frame split the same way and, where OpenCV is installed,
// its table look-up (for the table) and its float conversion to HLS and back (for the hue
// shift), run on one thread or on all.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#ifdef ZELKO_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include "bench/bench_workers.h"
#include "colour/corrRender.h"
#include "colour/histogram.h"
#include "imgproc/mp.h"
#include "platform/forkjoin/forkjoin.h"
#include "zevezazave/frameGeometry.h"

namespace {

// Times the correction kernels on frames whose size and worker count come from the two benchmark
// arguments. Run builds a Setup, which sets the global geometry, the current histogram and the
// workers, then the Frames sized from that geometry, and times the kernel after one untimed pass.
// RunOpenCv does the same for OpenCV with its own thread setting and without Setup. The rates all
// count 4 bytes a pixel, so the rows compare directly.
struct Size {
  int width, height;
};
constexpr Size Sizes[2] = {{720, 486}, {2048, 1556}};

// Pixels in a and b take 4 bytes, those in back only 3.
struct Frames {
  std::vector<uint8_t> a, b, back;
  explicit Frames(size_t pixels) : a(pixels * 4), b(pixels * 4), back(pixels * 3) {
    for (size_t i = 0; i < a.size(); ++i) a[i] = uint8_t(i * 7 + i / 4096);
    // Overwrites byte 0 of each pixel, the alpha, after the general fill. Values run from 1 to
    // 255: pixel 254 gets 255 and pixel 255 starts again at 1.
    for (size_t i = 0; i < pixels; ++i) a[i * 4] = uint8_t(1 + i % 255);  // no alpha 0
    for (size_t i = 0; i < back.size(); ++i) back[i] = uint8_t(i * 13);
  }
};

// Frame geometry and a pool of workers for one benchmark's frame size.
struct Setup {
  Histogram* histogram = HistAllocate();
  explicit Setup(const benchmark::State& state) {
    const Size s = Sizes[state.range(0)];
    FrameWidth = int16_t(s.width);
    FrameHeight = int16_t(s.height);
    FrameDepth = 4;
    FramePixelSize = s.width * s.height;
    FrameByteSize = FramePixelSize * 4;
    FrameBufferSize = FrameByteSize;
    CorrRenderSetCurrentHistogram(histogram);
    // The two encodings are opposite: argument 1 passes 0, which asks for one worker per
    // processor, and argument 0 passes 1.
    BenchWorkersStart(state.range(1) ? 0 : 1);
  }
  // The workers stop first, and the current histogram is cleared before it is disposed of, so the
  // module is not left with a dangling pointer.
  ~Setup() {
    BenchWorkersStop();
    CorrRenderSetCurrentHistogram(nullptr);
    HistDispose(&histogram);
  }
};

void CopyFork(const uint8_t* from, uint8_t* to) {
  int32_t offset, count;
  MpForkInfo(&offset, &count);
  std::memcpy(to + size_t(offset) * 4, from + size_t(offset) * 4, size_t(count) * 4);
}

template <class K>
void Run(benchmark::State& state, K kernel) {
  // Setup must come before Frames, because it sets the FramePixelSize that the next line reads.
  Setup setup(state);
  // The braces matter: with parentheses this line would declare a function instead of a variable.
  Frames f{size_t(FramePixelSize)};
  kernel(f);
  for (auto _ : state) {
    kernel(f);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FramePixelSize) * 4);
}

const int32_t Hues[4] = {30, 200, -70, 120};
const float Gains[4] = {40, 25, 60, 80};
const float Saturations[4] = {130, 40, 90, 170};
const int32_t Flags[6] = {1, 0, 1, 0, 0, 1};

// Three runs of 256 entries in one static array, so the pointer stays valid after return.
// CorrRenderInitLut resets the table before the curve is computed, and a later call writes the
// same values again.
uint16_t* Table() {
  static uint16_t lut[768];
  CorrRenderInitLut(lut);
  CorrRenderComputeGBCOLut(lut, 1.7f, 80, 110, 12);
  return lut;
}

void Memcpy(benchmark::State& s) {
  Run(s, [](Frames& f) { MpForkVar(CopyFork, FramePixelSize, 2, static_cast<const uint8_t*>(f.a.data()), f.b.data()); });
}
void ApplyTable(benchmark::State& s) {
  const uint16_t* lut = Table();
  Run(s, [lut](Frames& f) { CorrRenderApplyLut(f.a.data(), f.b.data(), lut); });
}
void Balance(benchmark::State& s) {
  Run(s, [](Frames& f) { CorrRenderColorBalance(f.a.data(), f.b.data(), Hues, Gains); });
}
// CorrRenderSaturate works in place, so b is refilled from a on every pass; otherwise each pass
// would start from the previous result. The time therefore includes a single-threaded copy of the
// frame.
void Saturation(benchmark::State& s) {
  Run(s, [](Frames& f) {
    std::memcpy(f.b.data(), f.a.data(), f.a.size());
    CorrRenderSaturate(f.b.data(), Saturations);
  });
}
void HueShift(benchmark::State& s) {
  Run(s, [](Frames& f) { CorrRenderShiftHueBuffer(f.a.data(), f.b.data(), 77); });
}
// In place as well, with the same copy inside the timed part.
void Suppression(benchmark::State& s) {
  Run(s, [](Frames& f) {
    std::memcpy(f.b.data(), f.a.data(), f.a.size());
    CorrRenderSuppressColours(f.b.data(), Flags);
  });
}
void Blend(benchmark::State& s) {
  Run(s, [](Frames& f) { CorrRenderBlend(f.a.data(), f.back.data(), f.b.data()); });
}

#ifdef ZELKO_OPENCV
template <class K>
void RunOpenCv(benchmark::State& state, K kernel) {
  const Size size = Sizes[state.range(0)];
  // The thread count is global to OpenCV, so it is saved here and put back after the loop.
  const int threads = cv::getNumThreads();
  cv::setNumThreads(state.range(1) ? fj_machine_processors() : 1);
  Frames f{size_t(size.width) * size_t(size.height)};
  // The matrices wrap the vectors without copying; rows come before columns. The kernels must
  // leave b at this size and type, or OpenCV would allocate a new buffer for it.
  cv::Mat a(size.height, size.width, CV_8UC4, f.a.data()), b(size.height, size.width, CV_8UC4, f.b.data());
  kernel(a, b);
  for (auto _ : state) {
    kernel(a, b);
    benchmark::ClobberMemory();
  }
  cv::setNumThreads(threads);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size.width) * size.height * 4);
}

void OpenCvLut(benchmark::State& s) {
  cv::Mat table(1, 256, CV_8UC4);
  const uint16_t* lut = Table();
  // Channel 0 maps to itself, which keeps alpha. Channels 1, 2 and 3 read the table's third,
  // second and first runs: a value of 10 in channel 1 becomes lut[522].
  for (int i = 0; i < 256; ++i)
    table.at<cv::Vec4b>(0, i) = cv::Vec4b(uint8_t(i), uint8_t(lut[512 + i]), uint8_t(lut[256 + i]), uint8_t(lut[i]));
  RunOpenCv(s, [&table](cv::Mat& a, cv::Mat& b) { cv::LUT(a, table, b); });
}

void OpenCvHlsRoundTrip(benchmark::State& s) {
  // Declared outside the lambda so that the untimed pass allocates them and the timed passes reuse
  // the memory.
  cv::Mat bgr, f, hls;
  RunOpenCv(s, [&](cv::Mat& a, cv::Mat& b) {
    cv::cvtColor(a, bgr, cv::COLOR_BGRA2BGR);
    // OpenCV's float HLS conversion expects channels from 0 to 1, so 51 becomes 0.2 here and is
    // scaled back to 51 after the round trip. No hue is changed in between.
    bgr.convertTo(f, CV_32F, 1.0 / 255);
    cv::cvtColor(f, hls, cv::COLOR_BGR2HLS);
    cv::cvtColor(hls, f, cv::COLOR_HLS2BGR);
    f.convertTo(bgr, CV_8U, 255);
    cv::cvtColor(bgr, b, cv::COLOR_BGR2BGRA);
  });
}
#endif

// Arguments: the frame size (0 720 x 486, 1 2048 x 1556), then 0 one worker, 1 one per processor.
void Arguments(benchmark::internal::Benchmark* b) {
  for (int size : {0, 1})
    for (int all : {0, 1}) b->Args({size, all});
  // UseRealTime also adds /real_time to the names, as in Blend/0/1/real_time; the smoke filter
  // needs the slash after the second argument.
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(Memcpy)->Apply(Arguments);
BENCHMARK(ApplyTable)->Apply(Arguments);
BENCHMARK(Balance)->Apply(Arguments);
BENCHMARK(Saturation)->Apply(Arguments);
BENCHMARK(HueShift)->Apply(Arguments);
BENCHMARK(Suppression)->Apply(Arguments);
BENCHMARK(Blend)->Apply(Arguments);
#ifdef ZELKO_OPENCV
BENCHMARK(OpenCvLut)->Apply(Arguments);
BENCHMARK(OpenCvHlsRoundTrip)->Apply(Arguments);
#endif

}  // namespace
