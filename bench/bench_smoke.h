// The brief test run of a benchmark (CTest sets ZELKO_BENCH_SMOKE) runs its set-up and every
// kernel once on the small form of a figure; its timings mean nothing there.
#pragma once

#include <cstdlib>

inline int BenchSmokeOr(int full, int smoke) { return std::getenv("ZELKO_BENCH_SMOKE") ? smoke : full; }
