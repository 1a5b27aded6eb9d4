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

// One leaf of state.range(0) keys evaluated at 1,000 frames spread over its keys: the cost of
// finding the segment. The leaf of 10 keys is the reference for the leaf of 1,000.
void BM_EvaluateLeaf(benchmark::State& state) {
  const int32_t keys = static_cast<int32_t>(state.range(0));
  ChannelStruct* leaf = ChAllocate("Param");
  ChKeyAllocate(leaf, keys);
  for (int32_t k = 0; k < keys; ++k) {
    leaf->keys[k].frame = static_cast<float>(k * 10);
    leaf->keys[k].value = std::sin(0.37f * static_cast<float>(k));
  }
  leaf->dirty = 1;
  const float span = static_cast<float>((keys - 1) * 10);
  for (auto _ : state) {
    float sum = 0;
    for (int i = 0; i < 1000; ++i) sum += ChGetInterpolatedValue(leaf, span * (static_cast<float>(i) + 0.5f) / 1000);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
  ChDispose(&leaf);
}

}  // namespace

BENCHMARK(BM_EvaluateLeaf)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EvaluateHermite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EvaluateLinear)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EvaluateHermiteAfterEdit)->Unit(benchmark::kMicrosecond);
