// bench-libs: zelko_channels
// The table square root against the library's over 4,096 arguments spread across exponents.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "channels/fast_sqrt.h"

namespace {

// Mantissas run over [1, 2) in steps of 1/97 and exponents over -20 to 19: entry 41 is (1 + 41/97)
// * 2^-19. As 97 and 40 share no factor, a pair comes back only after 3,880 entries.
std::vector<float> Arguments() {
  std::vector<float> v(4096);
  for (size_t i = 0; i < v.size(); ++i) v[i] = std::ldexp(1.0f + float(i % 97) / 97, int(i % 40) - 20);
  return v;
}

void FastSqrt(benchmark::State& state) {
  std::vector<float> v = Arguments();
  for (auto _ : state) {
    // The sum uses every root, so the compiler cannot drop the calls as dead code.
    float s = 0;
    for (float x : v) s += MathSqrtf(x);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(v.size()));
}

void LibrarySqrt(benchmark::State& state) {
  std::vector<float> v = Arguments();
  for (auto _ : state) {
    float s = 0;
    for (float x : v) s += std::sqrt(x);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(v.size()));
}

}  // namespace

BENCHMARK(FastSqrt);
BENCHMARK(LibrarySqrt);
