// bench-libs: zelko_keyer
// bench-smoke: --benchmark_filter=/size:0/
// The keyer's engine matte (channel difference, shrink 3, erode 5, blur 5) and its front
// suppression on 720 x 486 and 2048 x 1556 blue-screen pictures, with one worker and with one
// per processor, beside a copy of the frame and, where OpenCV is installed, its box filter of
// the matte plane with the same box (radius 5: 11 x 11), on one thread or on all.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#ifdef ZELKO_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include "bench/bench_workers.h"
#include "channels/channel.h"
#include "imgproc/ip_buffer.h"
#include "keyer/keyPipeline.h"
#include "zevezazave/frameGeometry.h"

namespace {

struct Size {
  int width, height;
};
// Indexed by the first benchmark argument, so size:0 is the video frame and size:1 the film frame.
constexpr Size Sizes[2] = {{720, 486}, {2048, 1556}};

// Sets up the global frame geometry, the workers and a keyer for one run. The globals point into
// its vectors, so it must outlive the timed loop.
struct Setup {
  KeyStruct* k = nullptr;
  std::vector<uint8_t> keyIn, output, scratch, sat, copy;
  explicit Setup(const benchmark::State& state) {
    const Size s = Sizes[state.range(0)];
    FrameWidth = int16_t(s.width);
    FrameHeight = int16_t(s.height);
    FrameDepth = 4;
    // For the smaller size this is 349,920 pixels and 1,399,680 bytes at 4 bytes a pixel.
    FramePixelSize = s.width * s.height;
    FrameByteSize = FramePixelSize * 4;
    FrameBufferSize = FrameByteSize;
    BenchWorkersStart(state.range(1) ? 0 : 1, true);
    // Room for 4 bytes a pixel, but the picture is packed at 3, so the last quarter stays zero.
    keyIn.assign(size_t(FrameBufferSize), 0);
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) {
        uint8_t* px = &keyIn[(size_t(y) * size_t(s.width) + size_t(x)) * 3];
        // The subject is a disc in the middle with a radius of a third of the height, 162 pixels
        // for 486 rows.
        const bool subject = (x - s.width / 2) * (x - s.width / 2) + (y - s.height / 2) * (y - s.height / 2) <
                             s.height * s.height / 9;
        // Outside the disc the first byte is 200 to 239 and the others at most 59 and 39; inside
        // it the first is at most 99. No sum passes 255, so the casts lose nothing.
        px[0] = subject ? uint8_t(40 + x % 60) : uint8_t(200 + (x ^ y) % 40);
        px[1] = subject ? uint8_t(120 + y % 80) : uint8_t(30 + (x + y) % 30);
        px[2] = subject ? uint8_t(150 + (x * y) % 90) : uint8_t(20 + y % 20);
      }
    output.assign(size_t(FrameBufferSize), 0);
    scratch.assign(size_t(FrameBufferSize), 0);
    copy.assign(size_t(FrameBufferSize), 0);
    sat.assign(size_t(FrameBufferSize) * 2, 0);
    IP_Buffer = sat.data();
    KeyBuildPipelineTables();
    k = KeyOpen();
    k->keyRange = 3;
    k->shrinkOn = k->erodeOn = k->matteFilter = 1;
    ChSetValue(k->channels.shrinkWidth, 3);
    ChSetValue(k->channels.erodeWidth, 5);
    ChSetValue(k->channels.matteBlurWidth, 5);
    ChSetValue(k->channels.matteBlurHeight, 5);
  }
  ~Setup() {
    // The global pointers are dropped here, while the vectors still exist; members are destroyed
    // only after this body ends.
    KeyBuffers = {};
    KeyClose(&k);
    IP_Buffer = nullptr;
    BenchWorkersStop();
  }
};

void ProcessMatte(benchmark::State& state) {
  Setup s(state);
  for (auto _ : state) {
    KeyProcessMatte(s.k, s.keyIn.data(), s.output.data(), s.scratch.data(), 1);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(FramePixelSize));
}

void Suppress(benchmark::State& state) {
  Setup s(state);
  s.k->curvesOn = 1;
  KeyBuildSuppressTables(s.k);
  // Must follow the table build, which would otherwise replace these values.
  for (int h = 0; h < 256; ++h) KeySuppressTables[0][h] = 1.0f;  // pull the spill to the others
  // KeySuppressFront is given only the output, so its input picture is handed over through this
  // global.
  KeyBuffers.front = s.keyIn.data();
  for (auto _ : state) {
    KeySuppressFront(s.output.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(FramePixelSize));
}

void Memcpy(benchmark::State& state) {
  Setup s(state);
  for (auto _ : state) {
    // Copies the packed picture, 3 bytes a pixel. It runs on the calling thread, so the "all"
    // argument does not change the work.
    std::memcpy(s.copy.data(), s.keyIn.data(), size_t(3 * FramePixelSize));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(FramePixelSize));
}

#ifdef ZELKO_OPENCV
void OpenCvBoxFilter(benchmark::State& state) {
  Setup s(state);
  cv::setNumThreads(state.range(1) ? fj_machine_processors() : 1);
  // Both matrices are views of the Setup buffers, one byte a pixel, and own no memory.
  const cv::Mat plane(FrameHeight, FrameWidth, CV_8UC1, s.scratch.data());
  cv::Mat out(FrameHeight, FrameWidth, CV_8UC1, s.output.data());
  for (auto _ : state) {
    // A radius of 5 gives 5 + 1 + 5 = 11 a side. The depth stays that of the source, the anchor is
    // the centre, and the sum is divided by 121.
    cv::boxFilter(plane, out, -1, cv::Size(11, 11), cv::Point(-1, -1), true, cv::BORDER_REPLICATE);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(FramePixelSize));
}
#endif

void Arguments(benchmark::internal::Benchmark* b) {
  // The order matters: Setup reads the size as range(0) and the worker choice as range(1).
  b->ArgNames({"size", "all"});
  for (int size : {0, 1})
    for (int all : {0, 1}) b->Args({size, all});
}

}  // namespace

BENCHMARK(Memcpy)->Apply(Arguments);
BENCHMARK(ProcessMatte)->Apply(Arguments);
BENCHMARK(Suppress)->Apply(Arguments);
#ifdef ZELKO_OPENCV
BENCHMARK(OpenCvBoxFilter)->Apply(Arguments);
#endif
