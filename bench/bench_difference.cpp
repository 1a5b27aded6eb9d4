// bench-libs: zelko_keyer
// The difference matte of a front over its clean plate on 720 x 486 and 2048 x 1556 frames,
// in RGB and in YUV slots, with one worker and with one per processor, beside a copy of the
// picture split the same way and, where OpenCV is installed, its per-byte absolute difference
// followed by a table look-up of the same pictures, on one thread or on all.
#include <benchmark/benchmark.h>

#include <vector>

#ifdef ZELKO_OPENCV
#include <opencv2/core.hpp>
#endif

#include "bench/bench_workers.h"
#include "imgproc/mp.h"
#include "keyer/difference.h"
#include "platform/forkjoin/forkjoin.h"

namespace {

struct Size {
  int width, height;
};
constexpr Size Sizes[2] = {{720, 486}, {2048, 1556}};

// A textured plate, and the same plate with a disc of subject in the middle.
std::vector<uint8_t> Picture(int w, int h, bool subject) {
  std::vector<uint8_t> p(size_t(w) * size_t(h) * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* px = &p[(size_t(y) * size_t(w) + size_t(x)) * 3];
      const bool in = subject && (x - w / 2) * (x - w / 2) + (y - h / 2) * (y - h / 2) < h * h / 9;
      px[0] = in ? uint8_t(40 + x % 60) : uint8_t(100 + (x ^ y) % 40);
      px[1] = in ? uint8_t(120 + y % 80) : uint8_t(90 + (x + y) % 30);
      px[2] = in ? uint8_t(150 + (x * y) % 90) : uint8_t(80 + y % 20);
    }
  return p;
}

struct Setup {
  std::vector<uint8_t> front, back, result;
  explicit Setup(const benchmark::State& state, int space) {
    const Size s = Sizes[state.range(0)];
    BenchFrameGeometry24(s.width, s.height);
    BenchWorkersStart(state.range(1) ? 0 : 1);
    front = Picture(s.width, s.height, true);
    back = Picture(s.width, s.height, false);
    result.assign(front.size(), 0);
    DifferenceSpace = space;
    DifferenceResetSettings();
    for (int c = 0; c < DiffChannels; ++c) DifferenceTolerance[c].Value = 8, DifferenceSoftness[c].Value = 40;
    DifferenceBuildMatteTable();
    DifferenceBuildOutputTable();
    // The YUV slots read the YUV copies; the benchmark gives them the same pictures.
    DifferenceFront = DifferenceFrontYUV = front.data();
    DifferenceBack = DifferenceBackYUV = back.data();
    DifferenceResult = result.data();
  }
  ~Setup() {
    DifferenceFront = DifferenceFrontYUV = DifferenceBack = DifferenceBackYUV = DifferenceResult = nullptr;
    BenchWorkersStop();
  }
};

void Matte(benchmark::State& state, int space) {
  Setup s(state, space);
  for (auto _ : state) {
    DifferenceComputeMatte();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(FramePixelSize));
}
void MatteRGB(benchmark::State& state) { Matte(state, 0); }
void MatteYUV(benchmark::State& state) { Matte(state, 1); }

void Memcpy(benchmark::State& state) {
  Setup s(state, 0);
  for (auto _ : state) {
    MpForkVar(BenchCopyFork24, FramePixelSize, 2, static_cast<const uint8_t*>(s.front.data()), s.result.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(FramePixelSize));
}

#ifdef ZELKO_OPENCV
void OpenCvAbsdiffLut(benchmark::State& state) {
  Setup s(state, 0);
  cv::setNumThreads(state.range(1) ? fj_machine_processors() : 1);
  const cv::Mat front(FrameHeight, FrameWidth, CV_8UC3, s.front.data());
  const cv::Mat back(FrameHeight, FrameWidth, CV_8UC3, s.back.data());
  cv::Mat result(FrameHeight, FrameWidth, CV_8UC3, s.result.data()), diff;
  // The coverage of one channel difference: the matte table's row for front value 0.
  cv::Mat lut(1, 256, CV_8UC1);
  for (int d = 0; d < 256; ++d) lut.at<uint8_t>(d) = DifferenceMatteTable[d * 3];
  for (auto _ : state) {
    cv::absdiff(front, back, diff);
    cv::LUT(diff, lut, result);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(FramePixelSize));
}
#endif

}  // namespace

BENCHMARK(Memcpy)->Apply(BenchSizeAndWorkers);
BENCHMARK(MatteRGB)->Apply(BenchSizeAndWorkers);
BENCHMARK(MatteYUV)->Apply(BenchSizeAndWorkers);
#ifdef ZELKO_OPENCV
BENCHMARK(OpenCvAbsdiffLut)->Apply(BenchSizeAndWorkers);
#endif
