// bench-libs: zelko_effects zelko_zevezazave
// One 720 x 576 glow at the default settings with a worker per processor, against OpenCV's
// filter2D of the matte with the 21 x 21 ring-weight kernel and with the 81 x 81 kernel the
// default spread and jitter make of the same 257 copies (one channel each).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "effects/optics.h"
#include "imgproc/ip_colour.h"
#include "bench/bench_workers.h"
#include "imgproc/mp.h"
#include "platform/forkjoin/forkjoin.h"
#include "zevezazave/frameGeometry.h"

#ifdef ZELKO_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int Width = 720, Height = 576;

struct Frames {
  std::vector<uint8_t> front, back, matte, result;
  Frames() : front(size_t(Width) * Height * 3), back(front.size()), matte(front.size()), result(front.size()) {
    for (size_t i = 0; i < front.size(); ++i) front[i] = uint8_t(i * 7), back[i] = uint8_t(i * 13 + 5);
    // An ellipse of a third of the frame.
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x) {
        const double dx = (x - Width / 2) / (Width / 6.0), dy = (y - Height / 2) / (Height / 6.0);
        if (dx * dx + dy * dy <= 1.0) std::memset(&matte[(size_t(y) * Width + size_t(x)) * 3], 255, 3);
      }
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
  OpticsFront = f.front.data(), OpticsBack = f.back.data(), OpticsMatte = f.matte.data(), OpticsResult = f.result.data();
  MatteEdgeDetect(OpticsMatte, &MatteLeft, &MatteRight, &MatteBottom, &MatteTop);
  BenchWorkersStart(0, true);
}

void tearDown() { BenchWorkersStop(); }

void Glow(benchmark::State& state) {
  setUp();
  OpticsInvertMatte = int32_t(state.range(0));
  for (auto _ : state) {
    OpticsCurrentFrameTile(0);
    benchmark::DoNotOptimize(OpticsResult[0]);
  }
  OpticsInvertMatte = 0;
  state.SetLabel(state.range(0) ? "inverted matte" : "matte box");
  tearDown();
}
BENCHMARK(Glow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef ZELKO_OPENCV
void Filter2D(benchmark::State& state) {
  setUp();
  const int side = int(state.range(0)), half = side / 2;
  // 21: the ring weights on the profile's grid (no noise, size 5); 81: where the default
  // settings put the copies.
  const float noise = GlowNoiseNumeric.numeric.FloatValue, size = GlowSizeNumeric.numeric.FloatValue;
  if (side == 21) GlowNoiseNumeric.numeric.FloatValue = 0, GlowSizeNumeric.numeric.FloatValue = 5;
  GlowSample samples[GlowSampleCount];
  GlowSamples(1, samples);
  GlowNoiseNumeric.numeric.FloatValue = noise, GlowSizeNumeric.numeric.FloatValue = size;
  cv::Mat k = cv::Mat::zeros(side, side, CV_32F);
  for (const GlowSample& s : samples)
    if (std::abs(s.sx) <= half && std::abs(s.sy) <= half) k.at<float>(s.sy + half, s.sx + half) += s.gain[0];
  cv::Mat m(Height, Width, CV_8U), out;
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) m.at<uint8_t>(y, x) = OpticsMatte[(size_t(y) * Width + size_t(x)) * 3];
  for (auto _ : state) {
    cv::filter2D(m, out, CV_32F, k, cv::Point(-1, -1), 0, cv::BORDER_CONSTANT);
    benchmark::DoNotOptimize(out.data);
  }
  state.SetLabel(side == 21 ? "21 x 21, one channel" : "81 x 81, one channel");
  tearDown();
}
BENCHMARK(Filter2D)->Arg(21)->Arg(81)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace
