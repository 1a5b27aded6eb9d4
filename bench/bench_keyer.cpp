// bench-libs: zelko_keyer
// The four key workers (RGB, YUV, HLS ranges and channel difference) on 720 x 486 and
// 2048 x 1556 blue-screen pictures, with one worker and with one per processor, beside a copy
// of the picture split the same way and, where OpenCV is installed, its range test of the
// same picture against the same key box, run on one thread or on all.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#ifdef ZELKO_OPENCV
#include <opencv2/core.hpp>
#endif

#include "bench/bench_workers.h"
#include "channels/channel.h"
#include "imgproc/mp.h"
#include "keyer/keyInstance.h"
#include "platform/forkjoin/forkjoin.h"
#include "zevezazave/frameGeometry.h"

namespace {

// Each benchmark builds a Setup, which sizes the global frame, starts the workers, opens a key and
// points KeyBuffers at its own picture and matte. The timed loop then holds only the work being
// measured, and the destructor clears the buffers, closes the key and stops the workers. Frame
// geometry, KeyBuffers and KeyNoHistogram are globals, so one Setup must be gone before the next
// is built. range(0) picks the entry of Sizes and range(1) the thread count.
struct Size {
  int width, height;
};
constexpr Size Sizes[2] = {{720, 486}, {2048, 1556}};

// A blue screen with a disc of subject in the middle, three bytes a pixel (blue, green, red).
std::vector<uint8_t> Picture(int w, int h) {
  std::vector<uint8_t> p(size_t(w) * size_t(h) * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* px = &p[(size_t(y) * size_t(w) + size_t(x)) * 3];
      // Comparing squared distances gives a disc of radius h / 3 without a square root: at h = 486
      // the limit is 26244, which is 162 squared.
      const bool subject = (x - w / 2) * (x - w / 2) + (y - h / 2) * (y - h / 2) < h * h / 9;
      px[0] = subject ? uint8_t(40 + x % 60) : uint8_t(200 + (x ^ y) % 40);
      px[1] = subject ? uint8_t(120 + y % 80) : uint8_t(30 + (x + y) % 30);
      px[2] = subject ? uint8_t(150 + (x * y) % 90) : uint8_t(20 + y % 20);
    }
  return p;
}

struct Setup {
  KeyStruct* k = nullptr;
  std::vector<uint8_t> picture, matte, copy;
  explicit Setup(const benchmark::State& state, int method) {
    const Size s = Sizes[state.range(0)];
    FrameWidth = int16_t(s.width);
    FrameHeight = int16_t(s.height);
    FrameDepth = 4;
    FramePixelSize = s.width * s.height;
    FrameByteSize = FramePixelSize * 4;
    FrameBufferSize = FrameByteSize;
    BenchWorkersStart(state.range(1) ? 0 : 1, true);
    picture = Picture(s.width, s.height);
    matte.assign(size_t(FramePixelSize), 0);
    copy.assign(picture.size(), 0);
    k = KeyOpen();
    k->keyRange = method;
    const char* spaces[3] = {"RGB", "YUV", "HLS"};
    // Methods 0 to 2 index both spaces and states. Channel difference, method 3, has no entry in
    // either, so its channels stay as KeyOpen left them.
    if (method < 3) {
      KeySpaceState* states[3] = {&k->rgb, &k->yuv, &k->hls};
      states[method]->keySet = 1;
      const std::string space = spaces[method];
      for (int c = 0; c < 3; ++c) {
        // For method 1 and c = 2 the group is Key_Range/YUV/V, which leads to the channels
        // Key_Range/YUV/V_Key and Key_Range/YUV/V/Low_Tol.
        const std::string group = "Key_Range/" + space + "/" + space[size_t(c)];
        ChSetValue(ChGetFromFullName(k->channels.root, (group + "_Key").c_str()), 128);
        for (const char* leaf : {"/Low_Tol", "/High_Tol", "/Low_Soft", "/High_Soft"})
          ChSetValue(ChGetFromFullName(k->channels.root, (group + leaf).c_str()), 20);
      }
    }
    KeyBuildLuts();
    KeyBuildOutputLut();
    KeyBuffers = {};
    // KeyBuffers only borrows the memory of these vectors, so they must not be resized while it
    // points at them.
    KeyBuffers.converted = picture.data();
    KeyBuffers.matte = matte.data();
    KeyNoHistogram = 1;
  }
  // Members are destroyed after this body, so KeyBuffers lets go of picture and matte while they
  // still exist.
  ~Setup() {
    KeyNoHistogram = 0;
    KeyBuffers = {};
    KeyClose(&k);
    BenchWorkersStop();
  }
};

void Worker(benchmark::State& state, int method) {
  Setup s(state, method);
  for (auto _ : state) {
    KeyRunKeyWorker();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(FramePixelSize));
}
void WorkerRGB(benchmark::State& state) { Worker(state, 0); }
void WorkerYUV(benchmark::State& state) { Worker(state, 1); }
void WorkerHLS(benchmark::State& state) { Worker(state, 2); }
void WorkerCHAN(benchmark::State& state) { Worker(state, 3); }

// Runs once in each worker on that worker's share. The share is counted in pixels, so offset and
// count are both scaled by 3 to reach bytes.
void CopyFork(const uint8_t* from, uint8_t* to) {
  int32_t offset, count;
  MpForkInfo(&offset, &count);
  std::memcpy(to + size_t(offset) * 3, from + size_t(offset) * 3, size_t(count) * 3);
}

void Memcpy(benchmark::State& state) {
  Setup s(state, 0);
  for (auto _ : state) {
    MpForkVar(CopyFork, FramePixelSize, 2, static_cast<const uint8_t*>(s.picture.data()), s.copy.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(FramePixelSize));
}

#ifdef ZELKO_OPENCV
void OpenCvInRange(benchmark::State& state) {
  Setup s(state, 0);
  cv::setNumThreads(state.range(1) ? fj_machine_processors() : 1);
  const cv::Mat picture(FrameHeight, FrameWidth, CV_8UC3, s.picture.data());
  // This header wraps matte without copying it. Its size and type already match the result of
  // inRange, so the loop writes there and allocates no new mask.
  cv::Mat mask(FrameHeight, FrameWidth, CV_8UC1, s.matte.data());
  for (auto _ : state) {
    // The bounds are 128 - 20 and 128 + 20, both inclusive, from the key and tolerances in Setup;
    // the soft ranges have no counterpart here.
    cv::inRange(picture, cv::Scalar(108, 108, 108), cv::Scalar(148, 148, 148), mask);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(FramePixelSize));
}
#endif

void Arguments(benchmark::internal::Benchmark* b) {
  b->ArgNames({"size", "all"});
  for (int size : {0, 1})
    for (int all : {0, 1}) b->Args({size, all});
}

}  // namespace

BENCHMARK(Memcpy)->Apply(Arguments);
BENCHMARK(WorkerRGB)->Apply(Arguments);
BENCHMARK(WorkerYUV)->Apply(Arguments);
BENCHMARK(WorkerHLS)->Apply(Arguments);
BENCHMARK(WorkerCHAN)->Apply(Arguments);
#ifdef ZELKO_OPENCV
BENCHMARK(OpenCvInRange)->Apply(Arguments);
#endif
