// bench-libs: zelko_cliplib
// One 12-frame group of video-tape data at 720 x 486 x 3: coding a group's bytes into its bit
// frames (cleared, drawn and handed on), decoding them back (frames taken in, normalized by
// luminance, cells read), and the luminance pass of one frame alone, against a memcpy of the
// 12 frames, the least any of them can cost.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "cliplib/videoTapeCoding.h"

namespace {

constexpr int32_t kWidth = 720, kHeight = 486, kDepth = 3;
constexpr size_t kFrameBytes = size_t(kWidth) * kHeight * kDepth;

// Twelve frame slots that the coder writes into and reads back from, like frames of the store.
struct SlotFrames : VideoTapeFrames {
  int32_t appendFrame(const uint8_t* b) override {
    std::memcpy(slots[out++ % 12].data(), b, kFrameBytes);
    return 1;
  }
  int32_t nextFrame(uint8_t* b) override {
    std::memcpy(b, slots[in++ % 12].data(), kFrameBytes);
    return 1;
  }
  std::array<std::vector<uint8_t>, 12> slots;
  size_t out = 0, in = 0;
};

struct Bench {
  Bench() {
    for (auto& s : frames.slots) s.assign(kFrameBytes, 0);
    for (auto& b : buffers) b.assign(kFrameBytes, 0);
    uint8_t* p[13];
    for (int i = 0; i < 13; ++i) p[i] = buffers[size_t(i)].data();
    coding = std::make_unique<VideoTapeCoding>(kWidth, kHeight, kDepth, p);
    coding->setFrames(&frames);
    // One group's worth, without the empty group a full one would add.
    bytes.resize(size_t(coding->capacity() - 1));
    std::mt19937 rng(11);
    for (auto& v : bytes) v = uint8_t(rng());
  }
  std::array<std::vector<uint8_t>, 13> buffers;
  SlotFrames frames;
  std::unique_ptr<VideoTapeCoding> coding;
  std::vector<uint8_t> bytes;
};

void BM_VideoTapeEncodeGroup(benchmark::State& state) {
  Bench b;
  for (auto _ : state) {
    b.coding->encodeBuffer(b.bytes.data(), int64_t(b.bytes.size()));
    benchmark::DoNotOptimize(b.frames.slots[11].data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.bytes.size()));
}

void BM_VideoTapeDecodeGroup(benchmark::State& state) {
  Bench b;
  b.coding->encodeBuffer(b.bytes.data(), int64_t(b.bytes.size()));
  std::vector<uint8_t> back(b.bytes.size());
  for (auto _ : state) {
    b.frames.in = 0;
    if (b.coding->decodeBytes(back.data(), int64_t(back.size()), true) != VideoTapeDecode::Done)
      state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(back.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.bytes.size()));
}

void BM_VideoTapeNormalizeFrame(benchmark::State& state) {
  Bench b;
  std::vector<uint8_t> frame(kFrameBytes);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint8_t(i * 13 + i / 4091);
  const std::vector<uint8_t> source = frame;
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(frame.data(), source.data(), kFrameBytes);
    state.ResumeTiming();
    b.coding->normalizeFrameBuffer(frame.data());
    benchmark::DoNotOptimize(frame.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes));
}

void BM_TwelveFramesMemcpy(benchmark::State& state) {
  std::array<std::vector<uint8_t>, 12> from, to;
  for (auto& f : from) f.assign(kFrameBytes, 1);
  for (auto& f : to) f.assign(kFrameBytes, 0);
  for (auto _ : state) {
    for (size_t i = 0; i < 12; ++i) std::memcpy(to[i].data(), from[i].data(), kFrameBytes);
    benchmark::DoNotOptimize(to[11].data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(12 * kFrameBytes));
}

}  // namespace

BENCHMARK(BM_VideoTapeEncodeGroup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VideoTapeDecodeGroup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VideoTapeNormalizeFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwelveFramesMemcpy)->Unit(benchmark::kMillisecond);
