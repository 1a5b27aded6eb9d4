// bench-libs: zelko_effects
// Timewarp output frames per second at mix 2, a 30-frame 720 x 576 source made 60 frames
// (every output frame blends two or three source frames read through the cache), against a
// plain weighted sum of the same source frames with the same weights, in the same run; the
// ratio counter is the engine's time over the plain sum's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "bench/bench_workers.h"
#include "effects/timewarp.h"
#include "frames/memory.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr int Width = 720, Height = 576, Sources = 30, Outputs = 60;

struct Frames {
  std::vector<std::vector<uint8_t>> source, work;
  std::vector<ClipFrame> entries;
  std::vector<uint8_t> out;
  Frames() : source(Sources), work(17), entries(Sources), out(size_t(Width) * Height * 4) {
    for (int k = 0; k < Sources; ++k) {
      source[size_t(k)].resize(size_t(Width) * Height * 4);
      for (size_t i = 0; i < source[size_t(k)].size(); ++i) source[size_t(k)][i] = uint8_t(i * 7 + size_t(k) * 3);
      entries[size_t(k)].No = k;
    }
    for (auto& w : work) w.resize(size_t(Width) * Height * 4);
  }
};

Frames& frames() {
  static Frames f;
  return f;
}

void setUp() {
  FrameWidth = Width;
  FrameHeight = Height;
  FrameDepth = 3;
  FramePixelSize = Width * Height;
  FrameByteSize = FramePixelSize * 3;
  FrameBufferSize = FramePixelSize * 4;
  Frames& f = frames();
  uint8_t** named[17] = {&FrameA, &FrameB, &FrameC, &FrameD, &FrameE, &FrameF, &FrameG, &FrameH, &FrameI,
                         &FrameJ, &FrameK, &FrameL, &FrameM, &FrameN, &FrameO, &FrameP, &FrameQ};
  for (int i = 0; i < 17; ++i) *named[i] = f.work[size_t(i)].data();
  ModelNeighbours.ReadFrame = [](int32_t no, void* b) {
    std::memcpy(b, frames().source[size_t(no)].data(), size_t(FrameByteSize));
  };
  TimewarpMakeChannels();
  TimewarpConstantSpeed = 1;
  TimewarpFieldMode = 0;
  TimewarpLengthNumeric.Value = Outputs;
  TimewarpMixNumeric.FloatValue = 2.0f;
  TimewarpSourceLength = Sources;
  TimewarpSourceFrames = f.entries.data();
  BenchWorkersStart(0, true);
}

// The same blend without the engine: the weights of each output frame, taken once from the
// engine before timing, then a weighted sum per byte of the frames they name.
using Terms = std::vector<std::pair<const uint8_t*, float>>;
std::vector<Terms> weightsOfEveryFrame() {
  std::vector<Terms> all;
  TimewarpSetupRender();
  for (int32_t t = 1; t <= Outputs; ++t) {
    TimewarpRenderFrame(frames().out.data(), float(t));
    const float* w = TimewarpWeights();
    Terms terms;
    for (int k = 0; k < Sources; ++k)
      if (w[2 * k] + w[2 * k + 1] != 0.0f)
        terms.push_back({frames().source[size_t(k)].data(), (w[2 * k] + w[2 * k + 1]) / 100.0f});
    all.push_back(terms);
  }
  return all;
}

void plainSum(const Terms& terms, uint8_t* out) {
  for (size_t i = 0; i < size_t(FrameByteSize); ++i) {
    float v = 0;
    for (const auto& [p, weight] : terms) v += float(p[i]) * weight;
    out[i] = uint8_t(v > 255.0f ? 255.0f : v);
  }
}

void Mix2(benchmark::State& state) {
  setUp();
  std::vector<uint8_t> plain(frames().out.size());
  const std::vector<Terms> terms = weightsOfEveryFrame();
  double engine = 0, reference = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    TimewarpSetupRender();
    for (int32_t t = 1; t <= Outputs; ++t) TimewarpRenderFrame(TimewarpResultA(), float(t));
    auto t1 = std::chrono::steady_clock::now();
    state.PauseTiming();
    auto p0 = std::chrono::steady_clock::now();
    for (const Terms& frame : terms) plainSum(frame, plain.data());
    reference += std::chrono::duration<double>(std::chrono::steady_clock::now() - p0).count();
    benchmark::DoNotOptimize(plain.data());
    state.ResumeTiming();
    engine += std::chrono::duration<double>(t1 - t0).count();
    benchmark::DoNotOptimize(TimewarpResultA());
  }
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()) * Outputs, benchmark::Counter::kIsRate);
  if (reference > 0) state.counters["engine/plain"] = engine / reference;
  BenchWorkersStop();
}
BENCHMARK(Mix2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
