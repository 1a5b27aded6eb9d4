// bench-libs: zelko_effects zelko_zevezazave
// The filter module's matrix filters, full 3 x 3, 5 x 5, 7 x 7 and 11 x 11 matrices of whole
// cells, on one worker and on a worker per processor, against OpenCV's filter2D of the same
// kernels on one thread; and the effect mix against a plain copy of the frame, on a 2048 x 1556
// frame with a worker per processor.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "effects/filter.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "bench/bench_workers.h"
#include "imgproc/mp.h"
#include "platform/forkjoin/forkjoin.h"
#include "zevezazave/frameGeometry.h"

#ifdef ZELKO_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int Width = 2048, Height = 1556;

struct Frames {
  std::vector<uint8_t> a, b, r;
  std::vector<int32_t> acc;
  Frames() : a(size_t(Width) * Height * 3), b(a.size()), r(a.size()), acc(size_t(Width) * Height * 4) {
    for (size_t i = 0; i < a.size(); ++i) a[i] = uint8_t(i * 7), b[i] = uint8_t(i * 13 + 5);
    IP_AcbufBuffer = acc.data();
  }
};

Frames& frames() {
  static Frames f;
  return f;
}

void setUp(int32_t workers = 0) {
  FrameWidth = Width;
  FrameHeight = Height;
  FrameDepth = 3;
  FramePixelSize = Width * Height;
  FrameByteSize = FramePixelSize * 3;
  FrameBufferSize = FramePixelSize * 4;
  frames();
  BenchWorkersStart(workers, true);
}

void tearDown() { BenchWorkersStop(); }

// Every cell of the size set, small integers, gain 10.
FilterStruct full(int size) {
  FilterStruct f = FilterCleared();
  f.size = size;
  f.enable = 1;
  f.gain = 10.0f;
  int h = size / 2;
  for (int a = 0; a < size; ++a)
    for (int b = 0; b < size; ++b) f.matrix[5 + a - h][5 + b - h] = float((a + b) % 3 - 1 == 0 ? 2 : 1);
  return f;
}

void Matrix(benchmark::State& state) {
  setUp(int32_t(state.range(1)));
  Frames& f = frames();
  FilterStruct filter = full(int(state.range(0)));
  for (auto _ : state) {
    std::memcpy(f.r.data(), f.a.data(), f.a.size());
    FilterMatrix(nullptr, f.r.data(), &filter);
    benchmark::ClobberMemory();
  }
  tearDown();
}

#ifdef ZELKO_OPENCV
void Filter2D(benchmark::State& state) {
  setUp();
  Frames& f = frames();
  int size = int(state.range(0));
  FilterStruct filter = full(size);
  cv::Mat kernel(size, size, CV_32F);
  int h = size / 2;
  for (int a = 0; a < size; ++a)
    for (int b = 0; b < size; ++b) kernel.at<float>(2 * h - b, 2 * h - a) = filter.matrix[5 + a - h][5 + b - h] * 0.1f;
  cv::Mat src(Height, Width, CV_8UC3, f.a.data()), dst(Height, Width, CV_8UC3, f.r.data());
  cv::setNumThreads(1);
  for (auto _ : state) {
    cv::filter2D(src, dst, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_CONSTANT);
    benchmark::ClobberMemory();
  }
  tearDown();
}
BENCHMARK(Filter2D)->Arg(3)->Arg(5)->Arg(7)->Arg(11)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

void EffectMix(benchmark::State& state) {
  setUp();
  Frames& f = frames();
  FilterEffect.FloatValue = 150.0f;
  for (auto _ : state) {
    FilterApplyEffect(f.a.data(), f.b.data(), f.r.data());
    benchmark::ClobberMemory();
  }
  FilterEffect.FloatValue = 100.0f;
  state.SetBytesProcessed(int64_t(state.iterations()) * FrameByteSize * 3);
  tearDown();
}

void Memcpy(benchmark::State& state) {
  Frames& f = frames();
  for (auto _ : state) {
    std::memcpy(f.r.data(), f.a.data(), f.a.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.a.size()) * 2);
}

}  // namespace

// Workers 0: one a processor.
BENCHMARK(Matrix)
    ->ArgsProduct({{3, 5, 7, 11}, {1, 0}})
    ->ArgNames({"size", "workers"})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EffectMix)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
