// bench-libs: zelko_desktop zelko_zevezazave samplerate
// The audio resampler at ratio 1.5 over a minute of 48 kHz stereo, fed in chunks of one
// video frame as the playback child feeds it, against libsamplerate's fastest sinc
// converter on the same samples (as floats, its own format).
#include <benchmark/benchmark.h>
#include <samplerate.h>

#include <cmath>
#include <vector>

#include "desktop/audio.h"

namespace {

// Counts here mix two units: kPairs is stereo pairs, while kChunk is single 16-bit samples, so
// 3200 is 1600 pairs, or 1/30 second at 48 kHz.
constexpr int kPairs = 48000 * 60;
constexpr double kRatio = 1.5;
constexpr int32_t kChunk = 3200;

const std::vector<int16_t>& minute() {
  // Built once, on the first call, which both benchmarks make before their timed loops.
  static const std::vector<int16_t> samples = [] {
    std::vector<int16_t> v(size_t(2 * kPairs));
    for (int i = 0; i < kPairs; ++i) {
      v[2 * i] = int16_t(12000.0 * std::sin(i * 0.0575));
      v[2 * i + 1] = int16_t(9000.0 * std::sin(i * 0.0131 + 1.0));
    }
    return v;
  }();
  return samples;
}

void BM_reSample(benchmark::State& state) {
  const auto& source = minute();
  std::vector<int16_t> out(kChunk);
  int64_t produced = 0;
  for (auto _ : state) {
    int32_t taken = 0;
    reSample(nullptr, nullptr, kRatio, &taken, 0);
    int32_t position = 0;
    const int32_t end = int32_t(source.size());
    // Stops within 16 samples (eight pairs) of the end, so a short tail is never fed.
    while (position < end - 16) {
      int32_t n = 0;
      while (n < kChunk && position < end - 16) {
        // A call may fill only part of the chunk, so the rest is asked for again behind it. taken
        // counts pairs, hence the doubling: a full chunk of 1600 pairs at ratio 1.5 uses about
        // 2400 pairs and moves position by about 4800.
        n += reSample(source.data() + position, out.data() + n, kRatio, &taken, kChunk - n);
        position += 2 * taken;
      }
      produced += n;
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kPairs);
  state.counters["output pairs"] = double(produced) / 2.0 / double(state.iterations());
}
BENCHMARK(BM_reSample)->Unit(benchmark::kMillisecond);

void BM_libsamplerateSincFastest(benchmark::State& state) {
  const auto& source = minute();
  std::vector<float> in(source.size());
  src_short_to_float_array(source.data(), in.data(), int(source.size()));
  std::vector<float> out(kChunk);
  int64_t produced = 0;
  for (auto _ : state) {
    int error = 0;
    // A new converter for each pass keeps filter history from carrying over; its creation and
    // deletion are part of the measured time.
    SRC_STATE* converter = src_new(SRC_SINC_FASTEST, 2, &error);
    SRC_DATA data{};
    // libsamplerate's ratio is output over input, the inverse of kRatio: 48000 pairs in give about
    // 32000 out.
    data.src_ratio = 1.0 / kRatio;
    int64_t at = 0;
    while (at < kPairs) {
      data.data_in = in.data() + 2 * at;
      // All the remaining input is offered; the output room of 1600 pairs is what limits a call.
      data.input_frames = long(kPairs - at);
      data.data_out = out.data();
      data.output_frames = kChunk / 2;
      data.end_of_input = 0;
      if (src_process(converter, &data) != 0) break;
      at += data.input_frames_used;
      produced += data.output_frames_gen * 2;
      benchmark::DoNotOptimize(out.data());
      // Without this exit, a call that neither reads nor writes would repeat forever.
      if (data.input_frames_used == 0 && data.output_frames_gen == 0) break;
    }
    src_delete(converter);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kPairs);
  state.counters["output pairs"] = double(produced) / 2.0 / double(state.iterations());
}
BENCHMARK(BM_libsamplerateSincFastest)->Unit(benchmark::kMillisecond);

}  // namespace
