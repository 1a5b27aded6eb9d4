// A delivered plug-in as the benchmarks run it: the frame geometry of `width` x `height`, a pool
// of frame buffers, and the plug-in copied into a directory of the benchmark's own (its state
// and setup files land there) and opened on button 0 with its inputs counted.
#pragma once

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/error.h"
#include "frames/memory.h"
#include "pluginhost/pluginhost.h"
#include "zevezazave/frameGeometry.h"

struct BenchPlugin {
  std::vector<std::vector<uint8_t>> buffers;
  std::vector<uint8_t*> pointers;
  bool ok = false;
  BenchPlugin(const char* name, int16_t width, int16_t height, int buffers = 4) : buffers(size_t(buffers)) {
    namespace fs = std::filesystem;
    FrameWidth = width;
    FrameHeight = height;
    FrameDepth = 3;
    FramePixelSize = int32_t(width) * height;
    FrameByteSize = FramePixelSize * 3;
    FrameBufferSize = FramePixelSize * 4;
    for (auto& b : this->buffers) {
      b.assign(size_t(FrameBufferSize), 0);
      pointers.push_back(b.data());
    }
    FrameBuffers = pointers.data();
    MemoryTotalBuffers = int16_t(buffers);
    char templ[] = "/tmp/zelko-bench-brivos-XXXXXX";
    if (!mkdtemp(templ)) return;
    const std::string dir = templ, file = std::string(name) + ".so";
    fs::copy_file(std::string(ZELKO_BRIVOS_DIR) + "/" + file, dir + "/" + file);
    fs::permissions(dir + "/" + file, fs::perms(0755));
    std::snprintf(BrivoDirectory, sizeof BrivoDirectory, "%s", dir.c_str());
    std::snprintf(BrivoExtension, sizeof BrivoExtension, "so");
    try {
      BrivoInit();
      BrivoAssignSlot(0, name);
      BrivoCurrentSlot = 0;
      BrivoOpenPlugin(BrivoSlotPaths[0]);
      BrivoCallClips();
    } catch (const ErrorUnwind&) {
      return;
    }
    ok = true;
  }
  ~BenchPlugin() {
    const std::string dir = BrivoDirectory;
    try {
      BrivoClosePlugin();
    } catch (const ErrorUnwind&) {
    }
    std::free(BrivoClipPtrs);
    std::free(BrivoCurrentFrame);
    BrivoClipPtrs = nullptr;
    BrivoCurrentFrame = nullptr;
    std::filesystem::remove_all(dir);
  }
  template <class T>
  static T* symbol(const char* name) {
    return static_cast<T*>(dlsym(BrivoHandle, name));
  }
  // Two different pictures in buffers 0 and 1, the inputs of a plug-in of two clips.
  static void twoPictures() {
    for (size_t k = 0; k < size_t(FrameByteSize); ++k) {
      FrameBuffers[0][k] = uint8_t(k * 7);
      FrameBuffers[1][k] = uint8_t(k * 13);
    }
  }
};

// Each iteration runs the open plug-in's BrivoProcess with `info`, then `reference`; "ratio" is
// the plug-in's time over the reference's.
template <class R>
void BenchProcessAgainst(benchmark::State& state, BrivoInfoStruct* info, R reference) {
  using Clock = std::chrono::steady_clock;
  double host = 0, other = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(BrivoCallProcess(info));
    const auto t1 = Clock::now();
    reference();
    const auto t2 = Clock::now();
    benchmark::ClobberMemory();
    host += std::chrono::duration<double>(t1 - t0).count();
    other += std::chrono::duration<double>(t2 - t1).count();
  }
  if (other > 0) state.counters["ratio"] = host / other;
}
