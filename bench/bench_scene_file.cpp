// bench-libs: zelko_scene
// Scene files of 10,000 nodes (1,000 axes under the root, each holding nine lights, every
// tenth light shared with the next axis): writing one into memory, reading it into a fresh
// database, and, as the lower bound of any reader of the format, splitting the same bytes
// into words.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_smoke.h"
#include "scene/coNodeIO.h"

namespace {

// Builds a scene, saves it as text in memory, and times the saving, the reading back and a bare
// split into words. These four functions are registered with the node reader and writer by
// buildScene: the tests recognise a node's type, and the makers allocate into the database being
// read. So buildScene must run before any text is written or read, even where its database is
// disposed of before the loop.
int32_t isAxis(CoNode* node) { return CoNodeGetType(node) == CO_NODE_AXIS; }
int32_t isLight(CoNode* node) { return CoNodeGetType(node) == CO_NODE_LIGHT; }
CoNode* newAxis() { return CoNodeAllocate(CoNodeReadGetDatabase(), "", CO_NODE_AXIS, 1); }
CoNode* newLight() { return CoNodeAllocate(CoNodeReadGetDatabase(), "", CO_NODE_LIGHT, 0); }

CoDatabase* buildScene(int axes) {
  CoDatabaseInit();
  CoNodeIOAddMethod("Axis", isAxis, newAxis);
  CoNodeIOAddMethod("Light", isLight, newLight);
  CoDatabase* db = CoDatabaseAllocate();
  CoNode* previous = nullptr;
  char name[32];
  for (int i = 0; i < axes; ++i) {
    std::snprintf(name, sizeof name, "axis%d", i + 1);
    CoNode* axis = CoNodeAllocate(db, name, CO_NODE_AXIS, 1);
    for (int k = 0; k < 9; ++k) {
      // Numbers run on across axes, so names are unique: the second axis starts at light10.
      std::snprintf(name, sizeof name, "light%d", i * 9 + k + 1);
      CoNode* light = CoNodeAllocate(db, name, CO_NODE_LIGHT, 0);
      CoNodeAddChild(axis, light);
      // An axis's first light also goes under the axis before it: light10 hangs under axis2 and
      // axis1. Every axis but the last thus has ten children.
      if (k == 0 && previous) CoNodeAddChild(previous, light);
    }
    previous = axis;
  }
  return db;
}

std::string sceneText(CoDatabase* db) {
  char* bytes = nullptr;
  size_t size = 0;
  FILE* file = open_memstream(&bytes, &size);
  CoNodeSaveHeader(file);
  CoNodeSaveFileOne(file, CoDatabaseGetRoot(db));
  // The stream must be closed before bytes and size are used, as only a flush or close brings them
  // up to date. The buffer then belongs to the caller, who frees it.
  std::fclose(file);
  std::string text(bytes, size);
  std::free(bytes);
  return text;
}

int axesOfRun() { return BenchSmokeOr(1000, 10); }

void SceneFileWrite(benchmark::State& state) {
  CoDatabase* db = buildScene(axesOfRun());
  size_t bytes = 0;
  // The time includes copying the finished text into a string.
  for (auto _ : state) bytes = sceneText(db).size();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
  CoDatabaseDispose(&db);
}

void SceneFileRead(benchmark::State& state) {
  CoDatabase* db = buildScene(axesOfRun());
  const std::string text = sceneText(db);
  CoDatabaseDispose(&db);
  for (auto _ : state) {
    CoDatabase* into = CoDatabaseAllocate();
    // The const_cast is sound because the stream is opened for reading only.
    FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    float version;
    // Moves the stream past the header, so it must come before the nodes are read.
    CoNodeReadHeader(file, &version);
    if (!CoNodeReadFileOne(file, into)) state.SkipWithError(CoNodeReadGetError());
    std::fclose(file);
    // Taking down the tree is not part of reading, so it is left out of the time.
    state.PauseTiming();
    CoDatabaseDispose(&into);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void SceneFileWords(benchmark::State& state) {
  CoDatabase* db = buildScene(axesOfRun());
  const std::string text = sceneText(db);
  CoDatabaseDispose(&db);
  for (auto _ : state) {
    FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    // One byte more than the 1023 characters fscanf may store, for the terminator.
    char word[1024];
    int words = 0;
    while (std::fscanf(file, "%1023s", word) == 1) ++words;
    std::fclose(file);
    benchmark::DoNotOptimize(words);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

}  // namespace

BENCHMARK(SceneFileWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(SceneFileRead)->Unit(benchmark::kMillisecond);
BENCHMARK(SceneFileWords)->Unit(benchmark::kMillisecond);
