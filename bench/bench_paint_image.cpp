// bench-libs: zelko_paint
// The rotated-brush cache filled at every degree for a 128 x 128 brush beside OpenCV's affine
// warp of the same brush at the same 360 angles, and the nearest-neighbour resampling of a
// 2048 x 1556 frame to 720 x 486 beside OpenCV's nearest resize, both on one thread.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#ifdef ZELKO_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include "paint/brushcache.h"

namespace {

constexpr int Brush = 128;

std::vector<uint8_t> Noise(size_t bytes) {
  std::vector<uint8_t> v(bytes);
  uint32_t x = 12345;
  for (auto& b : v) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    b = uint8_t(x);
  }
  return v;
}

void BM_LoadBrushCache(benchmark::State& state) {
  const std::vector<uint8_t> brush = Noise(size_t(Brush) * Brush);
  std::vector<uint8_t> work(size_t(p_rotImageSize(Brush, Brush, 45).workBytes));
  p_allocateBrushCache(1);
  for (auto _ : state) {
    p_loadBrushCache(1, brush.data(), work.data(), Brush, Brush);
    benchmark::DoNotOptimize(brushCache);
  }
  p_disposeBrushCache();
}
BENCHMARK(BM_LoadBrushCache)->Unit(benchmark::kMillisecond);

void BM_ResizeImage(benchmark::State& state) {
  const std::vector<uint8_t> src = Noise(size_t(2048) * 1556 * 4);
  std::vector<uint8_t> dst(size_t(720) * 486 * 4);
  for (auto _ : state) {
    p_resizeImage(src.data(), 2048, 1556, 4, dst.data(), 720, 486, 4);
    benchmark::DoNotOptimize(dst.data());
  }
}
BENCHMARK(BM_ResizeImage)->Unit(benchmark::kMillisecond);

#ifdef ZELKO_OPENCV
void BM_WarpAffine(benchmark::State& state) {
  cv::setNumThreads(1);
  const std::vector<uint8_t> brush = Noise(size_t(Brush) * Brush);
  const cv::Mat in(Brush, Brush, CV_8UC1, const_cast<uint8_t*>(brush.data()));
  cv::Mat out;
  for (auto _ : state) {
    for (int a = 0; a < 360; ++a) {
      // The rotated brush's bounding box, as the cache keeps it.
      const RotatedSize size = p_rotImageSize(Brush, Brush, float(a));
      cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(Brush / 2.0f, Brush / 2.0f), a, 1.0);
      m.at<double>(0, 2) += (size.width - Brush) / 2.0;
      m.at<double>(1, 2) += (size.height - Brush) / 2.0;
      cv::warpAffine(in, out, m, cv::Size(size.width, size.height), cv::INTER_LINEAR);
      benchmark::DoNotOptimize(out.data);
    }
  }
}
BENCHMARK(BM_WarpAffine)->Unit(benchmark::kMillisecond);

void BM_ResizeNearest(benchmark::State& state) {
  cv::setNumThreads(1);
  const std::vector<uint8_t> src = Noise(size_t(2048) * 1556 * 4);
  const cv::Mat in(1556, 2048, CV_8UC4, const_cast<uint8_t*>(src.data()));
  cv::Mat out;
  for (auto _ : state) {
    cv::resize(in, out, cv::Size(720, 486), 0, 0, cv::INTER_NEAREST);
    benchmark::DoNotOptimize(out.data);
  }
}
BENCHMARK(BM_ResizeNearest)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
