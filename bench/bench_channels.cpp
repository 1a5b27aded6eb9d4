// bench-libs: zelko_channels
// Evaluating every animated parameter at one frame: a group of 10,000 leaf channels with 100
// keys each, brought to the frame the way modules do before they render.
#include <benchmark/benchmark.h>

#include <cmath>

#include "channels/channel.h"

namespace {

ChannelStruct* BuildTree(int32_t leaves, int32_t keys, int32_t interp) {
  ChannelStruct* root = ChAllocate("Module");
  for (int32_t l = 0; l < leaves; ++l) {
    ChannelStruct* leaf = ChAllocate("Param");
    ChSetFather(leaf, root);
    ChKeyAllocate(leaf, keys);
    for (int32_t k = 0; k < keys; ++k) {
      leaf->keys[k].frame = static_cast<float>(k * 10 + (l % 7));
      leaf->keys[k].value = std::sin(0.37f * static_cast<float>(k + l));
    }
    leaf->interpType = interp;
    leaf->dirty = 1;
  }
  return root;
}

void Evaluate(benchmark::State& state, int32_t interp, bool editEveryFrame) {
  ChannelStruct* root = BuildTree(10000, 100, interp);
  float frame = 0;
  for (auto _ : state) {
    if (editEveryFrame) ChSetInterpType(root, interp);
    ChUpdateMotion(root, 500.5f + frame);
    frame = frame > 400 ? 0 : frame + 1.25f;
    benchmark::DoNotOptimize(root->child->value);
  }
  state.SetItemsProcessed(state.iterations() * 10000);
  ChDispose(&root);
}

void BM_EvaluateHermite(benchmark::State& state) { Evaluate(state, ChInterpHermite, false); }
void BM_EvaluateLinear(benchmark::State& state) { Evaluate(state, ChInterpLinear, false); }
// Every leaf dirty at every frame: automatic slopes and coefficients recomputed too.
void BM_EvaluateHermiteAfterEdit(benchmark::State& state) { Evaluate(state, ChInterpHermite, true); }

}  // namespace

BENCHMARK(BM_EvaluateHermite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EvaluateLinear)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EvaluateHermiteAfterEdit)->Unit(benchmark::kMicrosecond);
