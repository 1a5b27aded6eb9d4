// bench-libs: zelko_paint
// The RGB range fill on a 2048 x 1556 film frame, of one flat colour and of a maze of one-pixel
// corridors, beside OpenCV's floodFill of the same frame (4-connected, fixed range) where it is
// installed. Both fill in place with the same tolerance of 12 a channel; the region stays the
// same from one iteration to the next.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#ifdef ZELKO_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include "bench/bench_smoke.h"
#include "paint/floodfill.h"

namespace {

const int W = BenchSmokeOr(2048, 256), H = BenchSmokeOr(1556, 196);
constexpr int32_t Range = 12;
constexpr uint8_t Wall = 0, Corridor = 200, FillValue = 100;

// Byte 1 to 3 values of each pixel: flat corridor colour, or a perfect maze (cells at even
// columns and rows joined through the walls between them) dug from a fixed seed.
std::vector<uint8_t> Grey(bool maze) {
  std::vector<uint8_t> g(size_t(W) * H, maze ? Wall : Corridor);
  if (!maze) return g;
  const int cw = (W + 1) / 2, ch = (H + 1) / 2;
  std::vector<uint8_t> seen(size_t(cw) * ch, 0);
  std::vector<int> stack = {0};
  std::mt19937 rng(5);
  seen[0] = 1;
  g[0] = Corridor;
  while (!stack.empty()) {
    const int c = stack.back(), cx = c % cw, cy = c / cw;
    int next[4], n = 0;
    const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
    for (int d = 0; d < 4; ++d) {
      const int nx = cx + dx[d], ny = cy + dy[d];
      if (nx >= 0 && nx < cw && ny >= 0 && ny < ch && !seen[size_t(ny) * cw + nx]) next[n++] = d;
    }
    if (!n) {
      stack.pop_back();
      continue;
    }
    const int d = next[rng() % n], nx = cx + dx[d], ny = cy + dy[d];
    seen[size_t(ny) * cw + nx] = 1;
    g[size_t(2 * cy + dy[d]) * W + 2 * cx + dx[d]] = Corridor;
    g[size_t(2 * ny) * W + 2 * nx] = Corridor;
    stack.push_back(ny * cw + nx);
  }
  return g;
}

void Fill(benchmark::State& state, bool maze) {
  const std::vector<uint8_t> grey = Grey(maze);
  std::vector<uint8_t> frame(grey.size() * 4);
  for (size_t i = 0; i < grey.size(); ++i)
    frame[4 * i] = 255, frame[4 * i + 1] = frame[4 * i + 2] = frame[4 * i + 3] = grey[i];
  int32_t x0, y0, x1, y1;
  for (auto _ : state) {
    p_fillImageRGB(frame.data(), frame.data(), nullptr, 0, 0, W, H, 4, Range, 0, FillValue, FillValue, FillValue,
                   &x0, &y0, &x1, &y1, 1.0f, 1, 1, 1);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * W * H);
}
BENCHMARK_CAPTURE(Fill, flat, false)->Name("Fill/flat")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Fill, maze, true)->Name("Fill/maze")->Unit(benchmark::kMillisecond);

#ifdef ZELKO_OPENCV
void CvFloodFill(benchmark::State& state, bool maze) {
  cv::setNumThreads(1);
  const std::vector<uint8_t> grey = Grey(maze);
  cv::Mat image(H, W, CV_8UC3);
  for (size_t i = 0; i < grey.size(); ++i) image.data[3 * i] = image.data[3 * i + 1] = image.data[3 * i + 2] = grey[i];
  const cv::Scalar diff(Range, Range, Range);
  for (auto _ : state) {
    cv::floodFill(image, cv::Point(0, 0), cv::Scalar(FillValue, FillValue, FillValue), nullptr, diff, diff,
                  4 | cv::FLOODFILL_FIXED_RANGE);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * W * H);
}
BENCHMARK_CAPTURE(CvFloodFill, flat, false)->Name("CvFloodFill/flat")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CvFloodFill, maze, true)->Name("CvFloodFill/maze")->Unit(benchmark::kMillisecond);
#endif

}  // namespace
