// A delivered plug-in as the benchmarks run it: the frame geometry of `width` x `height`, a pool
// of frame buffers, and the plug-in copied into a directory of the benchmark's own (its state
// and setup files land there) and opened on button 0 with its inputs counted.
#pragma once

#include <dlfcn.h>
#include <stdlib.h>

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
};
