// bench-libs: zelko_stabilizer
// The stabilizer's sub-pixel moves of a frame: rgbcshift2d and rgbcroll2d on a 720 x 486
// 24-bit frame, rgbacshift2d on a 2048 x 1556 32-bit one, against a copy of the frame and
// the tests' plain pixel-by-pixel rules (the same X then Y passes), in time per pixel.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_smoke.h"
#include "stabilizer/subpixel.h"
#include "tests/stabilizer/subpixel_rules.h"

namespace {

using subpixel_rules::Image;

// Both offsets have a fraction, so neither pass comes down to copying whole pixels, and their
// signs differ, so one pass moves forwards and the other backwards along its axis.
constexpr float Dx = 2.37f, Dy = -1.61f;
// 32-bit frames use all four values; 24-bit ones skip the first and use 16, 32, 48.
const stabilizer::Colour4 Border = {0, 16, 32, 48};

enum Move { Shift, Roll };

void Report(benchmark::State& state, const Image& im) {
  // kIsRate divides the pixel count by the elapsed time and kInvert turns the result over, giving
  // seconds per pixel. 100 passes over 720 x 486 are 34,992,000 pixels; in 0.35 s that reports
  // about 10 ns. It has to run after the timing loop, when the iteration count and time are final.
  state.counters["s/pixel"] = benchmark::Counter(double(state.iterations()) * im.width * im.height,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The source, the in-between image and the result are all allocated before the loop, so only the
// move itself is timed. The move is looked at for 3-byte pixels alone: with 4 bytes the shift runs
// whatever is asked, and the registered 32-bit runs ask only for Shift.
void Kernel(benchmark::State& state, int w, int h, int bytes, Move move) {
  const Image in = subpixel_rules::randomImage(w, h, bytes, 1);
  Image tmp(w, h, bytes), out(w, h, bytes);
  const stabilizer::Colour3 border3 = {Border[1], Border[2], Border[3]};
  for (auto _ : state) {
    if (bytes == 3 && move == Shift)
      stabilizer::rgbcshift2d(in.px.data(), w, in.pitch, h, Dx, Dy, border3, tmp.px.data(), tmp.pitch, out.px.data(),
                              out.pitch);
    else if (bytes == 3)
      stabilizer::rgbcroll2d(in.px.data(), w, in.pitch, h, Dx, Dy, tmp.px.data(), tmp.pitch, out.px.data(), out.pitch);
    else
      stabilizer::rgbacshift2d(in.px.data(), w, in.pitch, h, Dx, Dy, Border, tmp.px.data(), tmp.pitch, out.px.data(),
                               out.pitch);
    benchmark::DoNotOptimize(out.px.data());
  }
  Report(state, in);
}

void Plain(benchmark::State& state, int w, int h, int bytes, Move move) {
  const Image in = subpixel_rules::randomImage(w, h, bytes, 1);
  // The border must have as many values as a pixel has bytes, hence the start one element later
  // for 24-bit frames.
  const std::vector<uint8_t> border = bytes == 4 ? std::vector<uint8_t>(Border.begin(), Border.end())
                                                 : std::vector<uint8_t>(Border.begin() + 1, Border.end());
  for (auto _ : state) {
    // The flag false selects the pass along X and true the one along Y. The second pass reads the
    // first one's result, so the order matters. Both images are made inside the loop, and their
    // creation counts in the time, unlike in Kernel.
    const Image across = subpixel_rules::plainMove(in, false, move == Roll, Dx, border);
    const Image out = subpixel_rules::plainMove(across, true, move == Roll, Dy, border);
    benchmark::DoNotOptimize(out.px.data());
  }
  Report(state, in);
}

void Copy(benchmark::State& state, int w, int h, int bytes) {
  const Image in = subpixel_rules::randomImage(w, h, bytes, 1);
  Image out(w, h, bytes);
  for (auto _ : state) {
    // Copies the whole pixel buffer in one go, while the report still divides by width times
    // height.
    std::memcpy(out.px.data(), in.px.data(), in.px.size());
    benchmark::DoNotOptimize(out.px.data());
  }
  Report(state, in);
}

// The brief test run moves an eighth of each side: the same passes on a frame of 90 x 61
// or 256 x 195.
int Side(int full) { return BenchSmokeOr(full, (full + 7) / 8); }

// The name gives the full size even when Side cuts the frame down for the brief run; the pixel
// count in the report follows the real size.
void BM_Shift24_720x486(benchmark::State& s) { Kernel(s, Side(720), Side(486), 3, Shift); }
void BM_Roll24_720x486(benchmark::State& s) { Kernel(s, Side(720), Side(486), 3, Roll); }
void BM_Shift32_2048x1556(benchmark::State& s) { Kernel(s, Side(2048), Side(1556), 4, Shift); }
void BM_PlainShift24_720x486(benchmark::State& s) { Plain(s, Side(720), Side(486), 3, Shift); }
void BM_PlainRoll24_720x486(benchmark::State& s) { Plain(s, Side(720), Side(486), 3, Roll); }
void BM_PlainShift32_2048x1556(benchmark::State& s) { Plain(s, Side(2048), Side(1556), 4, Shift); }
void BM_Copy24_720x486(benchmark::State& s) { Copy(s, Side(720), Side(486), 3); }
void BM_Copy32_2048x1556(benchmark::State& s) { Copy(s, Side(2048), Side(1556), 4); }

// The unit applies to the time columns; the s/pixel counter stays in seconds, so it can be
// compared across the two frame sizes.
BENCHMARK(BM_Shift24_720x486)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Roll24_720x486)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Shift32_2048x1556)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainShift24_720x486)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRoll24_720x486)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainShift32_2048x1556)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Copy24_720x486)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Copy32_2048x1556)->Unit(benchmark::kMillisecond);

}  // namespace
