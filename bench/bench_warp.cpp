// bench-libs: zelko_warp
// The warp map's key blends on a cinema-sized map (2048 x 1556) against a one-thread copy of
// the two key maps they read: the linear blend on all workers should cost within 1.25 times
// the copy, the cubic within 2.5 times. Full-quality drawing of the map (one coloured
// quadrilateral a pixel) with the read-back of the frame, against a bilinear remap of the same
// frame on one thread: within ten times. The distort module's weight field from a press to its
// first preview (depth pass, read-back, sampling) against a one-thread distance transform of
// the same outline's mask: within five times; one full translate rebuild of the map against a
// one-thread copy of the map and weight buffers: within two times. One frame of the distort
// module's process run (the map rebuilt from two keys, the front drawn through it at full
// quality and read back) against a one-thread remap of the same frame: within twelve times.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "bench/bench_screen.h"
#include "bench/bench_smoke.h"
#include "bench/bench_workers.h"
#include "shell/graphics.h"
#include "shell/tile.h"
#include "warp/distort.h"
#include "warp/warp_anim.h"
#include "warp/warp_map.h"
#include "zevezazave/frameGeometry.h"

#ifdef ZELKO_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// The brief test run takes a frame of a quarter of each side, its outlines scaled alike.
const int32_t Scale = BenchSmokeOr(1, 4);
const int32_t W = 2048 / Scale, H = 1556 / Scale;
const size_t Entries = size_t(W) * H;

// A map with two keys of random displacements around the identity, and a frame of colours.
struct Keyed {
  std::vector<WarpEntry> map = std::vector<WarpEntry>(Entries);
  std::vector<uint32_t> colours = std::vector<uint32_t>(Entries);
  Warp* warp = WarpNew(W, H, colours.data(), map.data());
  Keyed() {
    std::mt19937 random(3);
    for (int key = 0; key < 2; ++key) {
      for (int32_t j = 0; j < H; ++j)
        for (int32_t i = 0; i < W; ++i)
          map[size_t(j) * W + size_t(i)] = {int16_t(10 * i + int(random() % 41) - 20),
                                            int16_t(10 * j + int(random() % 41) - 20)};
      WarpAnimSetKey(warp, key * 10);
    }
    for (size_t k = 0; k < Entries; ++k) colours[k] = 0xFF000000u | uint32_t(random() & 0xFFFFFF);
  }
  ~Keyed() { WarpDelete(warp); }
};

Keyed& keyed() {
  static Keyed k;
  return k;
}

void startWorkers(int32_t workers) {
  FrameWidth = int16_t(W);
  FrameHeight = int16_t(H);
  FrameDepth = 4;
  FramePixelSize = W * H;
  FrameByteSize = FramePixelSize * 4;
  FrameBufferSize = FrameByteSize;
  BenchWorkersStart(workers);
}

void BM_WarpKeysMemcpy(benchmark::State& state) {
  Keyed& k = keyed();
  std::vector<WarpEntry> a(Entries), b(Entries);
  for (auto _ : state) {
    std::memcpy(a.data(), k.warp->keys->map, Entries * sizeof(WarpEntry));
    std::memcpy(b.data(), k.warp->keys->next->map, Entries * sizeof(WarpEntry));
    benchmark::DoNotOptimize(a.data());
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(2 * Entries * sizeof(WarpEntry)));
}
BENCHMARK(BM_WarpKeysMemcpy)->Unit(benchmark::kMillisecond);

template <void (*Blend)(Warp*, float, int32_t)>
void blendBench(benchmark::State& state) {
  Keyed& k = keyed();
  startWorkers(0);
  float frame = 1.5f;
  for (auto _ : state) {
    Blend(k.warp, frame, 1);
    frame = frame > 8 ? 1.5f : frame + 1;
    benchmark::DoNotOptimize(k.map.data());
    benchmark::ClobberMemory();
  }
  BenchWorkersStop();
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(Entries));
}

void BM_WarpLinear(benchmark::State& state) { blendBench<WarpAnimCurrentFromLinear>(state); }
BENCHMARK(BM_WarpLinear)->Unit(benchmark::kMillisecond);
void BM_WarpCubic(benchmark::State& state) { blendBench<WarpAnimCurrentFromCubic>(state); }
BENCHMARK(BM_WarpCubic)->Unit(benchmark::kMillisecond);

void BM_WarpMapDraw(benchmark::State& state) {
  Keyed& k = keyed();
  BenchScreenOpen(W, H);
  std::vector<uint32_t> frame(Entries);
  ortho2(-0.5f, W - 0.5f, -0.5f, H - 0.5f);
  WarpAnimCurrentFromKey(k.warp, 0);
  for (auto _ : state) {
    pushmatrix();
    WarpMapDraw(k.warp, 1);
    popmatrix();
    lrectread(0, 0, W - 1, H - 1, frame.data());
    benchmark::DoNotOptimize(frame.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(Entries));
}
BENCHMARK(BM_WarpMapDraw)->Unit(benchmark::kMillisecond);

#ifdef ZELKO_OPENCV
void BM_WarpCvRemap(benchmark::State& state) {
  Keyed& k = keyed();
  cv::setNumThreads(1);
  cv::Mat in(H, W, CV_8UC4, k.colours.data()), out;
  cv::Mat mapX(H, W, CV_32FC1), mapY(H, W, CV_32FC1);
  const WarpEntry* key = k.warp->keys->map;
  for (int32_t j = 0; j < H; ++j)
    for (int32_t i = 0; i < W; ++i) {
      mapX.at<float>(j, i) = float(key[size_t(j) * W + size_t(i)].x) / 10.0f;
      mapY.at<float>(j, i) = float(key[size_t(j) * W + size_t(i)].y) / 10.0f;
    }
  for (auto _ : state) {
    cv::remap(in, out, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    benchmark::DoNotOptimize(out.data);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(Entries));
}
BENCHMARK(BM_WarpCvRemap)->Unit(benchmark::kMillisecond);
#endif

// The distort module's buffers on a 2048 x 1556 frame shown whole on the benchmark screen, an
// identity map, and an inner circle of radius 300 with the frame area as its boundary.
struct DistortBench {
  std::vector<uint32_t> buffers[9];
  DistortBench() {
    BenchScreenOpen(W, H);
    FrameWidth = int16_t(W), FrameHeight = int16_t(H);
    GraphicsMaxX = W - 1, GraphicsMaxY = H - 1;
    Tiles = 0;
    FrameBufferX = 0, FrameBufferY = 0, FrameBufferXX = int16_t(W - 1), FrameBufferYY = int16_t(H - 1);
    TileInit();
    for (auto& b : buffers) b.assign(Entries, 0);
    DistortFront = reinterpret_cast<uint8_t*>(buffers[0].data());
    DistortMap = reinterpret_cast<WarpEntry*>(buffers[1].data());
    DistortMapCopy = reinterpret_cast<WarpEntry*>(buffers[2].data());
    DistortResult = reinterpret_cast<uint8_t*>(buffers[3].data());
    DistortFMap = reinterpret_cast<float*>(buffers[4].data());
    DistortZMap = buffers[5].data();
    DistortFront32 = buffers[6].data();
    DistortMapUndo = reinterpret_cast<WarpEntry*>(buffers[7].data());
    DistortZFMap = reinterpret_cast<float*>(buffers[8].data());
    DistortFrameBytes = int32_t(Entries * 4);
    DistortZFar = getgdesc(GD_ZMAX);
    DistortZRange = float(uint32_t(DistortZFar - DistortZNear));
    DistortZScale = float(1.0 / double(DistortZRange));
    DistortZMid = int32_t(double(DistortZFar - 10000) * 0.5 + 10000.0);
    DistortWarp = WarpNew(W, H, DistortFront32, DistortMap);
    WarpMapZero(DistortWarp);
    DistortCopyMap(DistortMapCopy, DistortMap);
    const float c[2] = {1000.0f / float(Scale), 700.0f / float(Scale)};
    LassoCircle(&DistortInnerShape, c, 300.0f / float(Scale));
    LassoResample(&DistortInnerShape, 1.0f);
    LassoSquare(&DistortOuterShape, 0.0f, 0.0f, float(W - 2), float(H - 2));
    LassoProjectInternal(&DistortScratchShape, &DistortInnerShape, &DistortOuterShape);
  }
};

DistortBench& distort() {
  static DistortBench d;
  return d;
}

void BM_DistortWeightField(benchmark::State& state) {
  distort();
  for (auto _ : state) {
    DistortWeightsPlain(&DistortInnerShape, &DistortScratchShape);
    DistortSampleWeights(DistortFMap);
    benchmark::DoNotOptimize(DistortFMap);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(Entries));
}
BENCHMARK(BM_DistortWeightField)->Unit(benchmark::kMillisecond);

void BM_DistortRebuild(benchmark::State& state) {
  distort();
  for (size_t i = 0; i < Entries; ++i) DistortFMap[i] = float(i % 1001) / 1000.0f;
  DistortMode = DistortWeightMode = 3;
  for (auto _ : state) {
    DistortMapTranslate(1, 20.0f, -7.0f);
    benchmark::DoNotOptimize(DistortMap);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(Entries));
}
BENCHMARK(BM_DistortRebuild)->Unit(benchmark::kMillisecond);

void BM_DistortMapMemcpy(benchmark::State& state) {
  DistortBench& d = distort();
  std::vector<uint32_t> map(Entries), weights(Entries);
  for (auto _ : state) {
    std::memcpy(map.data(), d.buffers[2].data(), Entries * 4);
    std::memcpy(weights.data(), d.buffers[4].data(), Entries * 4);
    benchmark::DoNotOptimize(map.data());
    benchmark::DoNotOptimize(weights.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(2 * Entries * 4));
}
BENCHMARK(BM_DistortMapMemcpy)->Unit(benchmark::kMillisecond);

// Keys at frames 1 and 10 of random displacements about the identity, the current frame
// between them, and a front of random colours.
void distortKeys() {
  DistortBench& d = distort();
  static bool keyed = false;
  if (keyed) return;
  keyed = true;
  std::mt19937 random(5);
  for (int32_t key : {1, 10}) {
    for (int32_t j = 0; j < H; ++j)
      for (int32_t i = 0; i < W; ++i)
        DistortMap[size_t(j) * W + size_t(i)] = {int16_t(10 * i + int(random() % 41) - 20),
                                                 int16_t(10 * j + int(random() % 41) - 20)};
    WarpAnimSetKey(DistortWarp, key);
  }
  uint8_t* front = reinterpret_cast<uint8_t*>(d.buffers[0].data());
  for (size_t k = 0; k < Entries * 3; ++k) front[k] = uint8_t(random());
  DistortFramesNumeric.Value = 10;
  DistortFrameNumeric.Value = 4;
}

void BM_DistortProcess(benchmark::State& state) {
  distortKeys();
  for (auto _ : state) {
    Distort_Interp(1);
    DistortSetup(1);
    benchmark::DoNotOptimize(DistortResult);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(Entries));
}
BENCHMARK(BM_DistortProcess)->Unit(benchmark::kMillisecond);

#ifdef ZELKO_OPENCV
void BM_DistortProcessCvRemap(benchmark::State& state) {
  distortKeys();
  Distort_Interp(1);
  cv::setNumThreads(1);
  cv::Mat in(H, W, CV_8UC3, DistortFront), out;
  cv::Mat mapX(H, W, CV_32FC1), mapY(H, W, CV_32FC1);
  for (int32_t j = 0; j < H; ++j)
    for (int32_t i = 0; i < W; ++i) {
      mapX.at<float>(j, i) = float(DistortMap[size_t(j) * W + size_t(i)].x) / 10.0f;
      mapY.at<float>(j, i) = float(DistortMap[size_t(j) * W + size_t(i)].y) / 10.0f;
    }
  for (auto _ : state) {
    cv::remap(in, out, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    benchmark::DoNotOptimize(out.data);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(Entries));
}
BENCHMARK(BM_DistortProcessCvRemap)->Unit(benchmark::kMillisecond);

void BM_DistortCvDistance(benchmark::State& state) {
  distort();
  cv::setNumThreads(1);
  // The inner circle's outline as a mask: the distance of every pixel outside it.
  cv::Mat mask(H, W, CV_8UC1, cv::Scalar(255)), distance;
  cv::circle(mask, cv::Point(1000 / Scale, 700 / Scale), 300 / Scale, cv::Scalar(0), cv::FILLED);
  for (auto _ : state) {
    cv::distanceTransform(mask, distance, cv::DIST_L2, cv::DIST_MASK_PRECISE);
    benchmark::DoNotOptimize(distance.data);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(Entries));
}
BENCHMARK(BM_DistortCvDistance)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
