// bench-libs: zelko_scene
// The scene graph's lists and node operations: filling and emptying the integer and pointer
// lists of a selection path's size and of a large scene's node store, and linking and copying
// a branch of shared nodes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "scene/coDatabase.h"
#include "scene/coIntList.h"
#include "scene/coNode.h"
#include "scene/coPointerList.h"

namespace {

void IntListFillAndEmpty(benchmark::State& state) {
  const int32_t n = int32_t(state.range(0));
  for (auto _ : state) {
    CoIntList* list = CoIntListAllocate(5);
    for (int32_t i = 0; i < n; ++i) CoIntListAdd(list, i);
    int64_t sum = CoIntListFind(list, n - 1);
    while (CoIntListGetSize(list) > 0) CoIntListRemove(list, CoIntListGetSize(list) - 1);
    benchmark::DoNotOptimize(sum);
    CoIntListDispose(&list);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

void PointerListFillAndEmpty(benchmark::State& state) {
  const int32_t n = int32_t(state.range(0));
  std::vector<int> cells(size_t(n) + 1);
  for (auto _ : state) {
    CoPointerList* list = CoPointerListAllocate(5);
    for (int32_t i = 0; i < n; ++i) CoPointerListAdd(list, &cells[size_t(i)]);
    int64_t at = CoPointerListFind(list, &cells[size_t(n - 1)]);
    while (CoPointerListGetSize(list) > 0) CoPointerListRemove(list, CoPointerListGetSize(list) - 1);
    benchmark::DoNotOptimize(at);
    CoPointerListDispose(&list);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

// A lattice of n nodes in rows of four, every node of a row a child of every node of the row
// above: shared children everywhere. The bench links it and copies the top node's branch.
void LinkAndCopyBranch(benchmark::State& state) {
  const int32_t n = int32_t(state.range(0));
  CoDatabaseInit();
  for (auto _ : state) {
    CoDatabase* db = CoDatabaseAllocate();
    std::vector<CoNode*> nodes;
    CoNode* top = CoNodeAllocate(db, "top", CO_NODE_AXIS, 1);
    for (int32_t i = 0; i < n; ++i) nodes.push_back(CoNodeAllocate(db, "n", CO_NODE_AXIS, 1));
    for (int32_t i = 0; i < 4 && i < n; ++i) CoNodeAddChild(top, nodes[size_t(i)]);
    for (int32_t i = 4; i < n; ++i)
      for (int32_t j = (i / 4 - 1) * 4; j < (i / 4) * 4; ++j) CoNodeAddChild(nodes[size_t(j)], nodes[size_t(i)]);
    benchmark::DoNotOptimize(CoNodeCopyBranch(top, 0));
    CoDatabaseDispose(&db);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

}  // namespace

BENCHMARK(IntListFillAndEmpty)->Arg(8)->Arg(4096);
BENCHMARK(PointerListFillAndEmpty)->Arg(8)->Arg(4096);
BENCHMARK(LinkAndCopyBranch)->Arg(64)->Arg(256);
