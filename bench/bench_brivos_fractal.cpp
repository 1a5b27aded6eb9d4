// bench-libs: zelko_pluginhost zelko_effects zelko_zevezazave
// The delivered fractal plug-in, loaded by the host, generating a frame of 720 x 486 in each
// look (Color makes three fields, the others one), against a copy of the frame with memcpy in
// the same run. "ratio" is the plug-in's time over the copy's.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/bench_brivos.h"

namespace {

void BM_FractalLookAgainstMemcpy(benchmark::State& state) {
  BenchPlugin b("brivoFractal", 720, 486);
  if (!b.ok) return state.SkipWithError("the plug-in");
  BenchPlugin::symbol<BrivoPupControl>("BrivoPup11")->value = int32_t(state.range(0));
  BrivoMasterInfo.ModuleFlag = 1;
  BrivoInfoStruct info;
  BrivoInfoGet(&info, 1);
  BenchProcessAgainst(state, &info, [] { std::memcpy(FrameBuffers[2], FrameBuffers[1], size_t(FrameByteSize)); });
  state.SetBytesProcessed(state.iterations() * int64_t(FrameByteSize));
}
BENCHMARK(BM_FractalLookAgainstMemcpy)->ArgName("look")->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
