// The delivered plug-ins' test fixture: each plug-in loaded by the host from its built file
// and run over clips of a file-backed frame store, with a pool of frame buffers of the test's
// own and the helpers that make input pictures, run a plug-in and compare its results.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/message.h"
#include "imgproc/ip.h"
#include "model/libclip.h"
#include "model/mo_video.h"
#include "pluginhost/pluginhost.h"
#include "tests/effects/module_fixture.h"
#include "tests/pluginhost/plugin_files.h"

constexpr int PoolBuffers = 10;  // nine for the plug-in, the last the viewer's
using Picture = std::vector<uint8_t>;

class Brivos : public ModuleFixture {
 protected:
  std::string dir;
  std::vector<Picture> pool;
  std::vector<uint8_t*> pointers;
  uint8_t** savedBuffers = nullptr;
  int16_t savedTotal = 0;
  std::vector<uint8_t> scratch;

  void SetUp() override {
    ModuleFixture::SetUp();
    ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
    MessageRead(ZELKO_SOURCE_PATH("/home/bin/res/message.res"));
    savedBuffers = FrameBuffers;
    savedTotal = MemoryTotalBuffers;
    pool.assign(PoolBuffers, Picture(size_t(std::max(FrameBufferSize, FramePageSize)), 0));
    for (auto& b : pool) pointers.push_back(b.data());
    FrameBuffers = pointers.data();
    MemoryTotalBuffers = PoolBuffers;
    IP_Init();
    scratch.assign(size_t(FrameBufferSize) * 4, 0);
    IP_Buffer = scratch.data();
    dir = StartPluginDirectory("brivos");
    BrivoCurrentSlot = 0;
  }
  void TearDown() override {
    try {
      BrivoClosePlugin();
    } catch (const ErrorUnwind&) {
    }
    BrivoMasterInfo = {};
    BrivoFrameNumeric = {{1}, {1}, {100}, 1};
    BrivoFramesNumeric = {{100}, {1}, {100000}, 1};
    BrivoShownBuffer = nullptr;
    for (int16_t r = 0; r < ReelCount; ++r)
      while (Reel[r].ClipCount) ClipDelete(r, int16_t(Reel[r].ClipCount - 1));
    std::free(BrivoClipPtrs);
    std::free(BrivoCurrentFrame);
    BrivoClipPtrs = nullptr;
    BrivoCurrentFrame = nullptr;
    FrameBuffers = savedBuffers;
    MemoryTotalBuffers = savedTotal;
    IP_Buffer = nullptr;
    ModuleFixture::TearDown();
  }

  // The delivered plug-in `name` on button 0, opened afresh (its statics at their compiled-in
  // values, its state file read).
  void load(const std::string& name) {
    BrivoClosePlugin();
    const std::string path = dir + "/" + name + ".so";
    if (!std::filesystem::exists(path)) {
      std::filesystem::copy_file(std::string(ZELKO_BRIVOS_DIR) + "/" + name + ".so", path);
      std::filesystem::permissions(path, std::filesystem::perms(0755));
    }
    BrivoAssignSlot(0, path.c_str());
    BrivoOpenPlugin(BrivoSlotPaths[0]);
    ASSERT_NE(BrivoHandle, nullptr);
  }
  std::string statePath() const { return std::string(BrivoSlotPaths[0]) + ".setup"; }
  template <class T>
  static T* symbol(const char* name) {
    return static_cast<T*>(dlsym(BrivoHandle, name));
  }

  static size_t bytes() { return size_t(FrameByteSize); }
  // A picture of frame `f`: every byte different along the row and from frame to frame.
  static Picture pattern(int32_t f) {
    Picture p(size_t(FramePageSize), 0);
    for (size_t k = 0; k < bytes(); ++k) p[k] = uint8_t((k * 7 + size_t(f) * 31 + (k / 3) * 13) & 0xFF);
    return p;
  }
  static Picture filled(uint8_t b, uint8_t g, uint8_t r) {
    Picture p(size_t(FramePageSize), 0);
    for (size_t k = 0; k < bytes(); k += 3) p[k] = b, p[k + 1] = g, p[k + 2] = r;
    return p;
  }
  // A clip on `reel` of these pictures.
  static ClipRecord* clip(int16_t reel, const std::vector<Picture>& pictures) {
    ClipRecord* rec = SoftAllocateClip(new MoVSource, reel, int32_t(pictures.size()), -1);
    for (size_t i = 0; i < pictures.size(); ++i) {
      const int32_t no = ::allocFreeFrame();
      ::WriteFrame(no, const_cast<uint8_t*>(pictures[i].data()));
      rec->Frame[i].No = no;
    }
    return rec;
  }
  static std::vector<Picture> patterns(int32_t n, int32_t first = 0) {
    std::vector<Picture> v;
    for (int32_t i = 0; i < n; ++i) v.push_back(pattern(first + i));
    return v;
  }
  // The inputs chosen as after a selection, in direct processing (module flag 0) or the module.
  void choose(const std::vector<ClipRecord*>& inputs, bool module = false) {
    BrivoCallClips();
    BrivoResetInputs();
    for (size_t i = 0; i < inputs.size(); ++i) {
      BrivoClipPtrs[i] = inputs[i];
      BrivoLongestInput = std::max(BrivoLongestInput, inputs[i]->Frames);
    }
    BrivoMasterInfo.FrameCount = BrivoLongestInput;
    BrivoMasterInfo.ModuleFlag = module ? 1 : 0;
    BrivoFramesNumeric.Value = BrivoLongestInput;
    BrivoFrameNumeric.Value = 1;
  }
  // The plug-in run over `inputs` directly: the result clip's pictures.
  std::vector<Picture> run(const std::vector<std::vector<Picture>>& inputs) {
    std::vector<ClipRecord*> clips;
    for (size_t i = 0; i < inputs.size(); ++i) clips.push_back(clip(int16_t(1 + i), inputs[i]));
    choose(clips);
    DestinationReel = 5;
    DestinationClip = -1;
    BrivoProcessRun();
    std::vector<Picture> out;
    for (int32_t i = 0; DestinationClipPtr && i < DestinationClipPtr->Frames; ++i) {
      Picture p(size_t(FramePageSize), 0);
      ::ReadFrame(DestinationClipPtr->Frame[i].No, p.data());
      out.push_back(p);
    }
    return out;
  }
  // The largest difference between the pixel bytes of two pictures.
  static int worst(const Picture& a, const Picture& b) {
    int w = 0;
    for (size_t k = 0; k < bytes(); ++k) w = std::max(w, std::abs(int(a[k]) - int(b[k])));
    return w;
  }
  static Picture average(const Picture& earlier, const Picture& middle, const Picture& later) {
    Picture p(size_t(FramePageSize), 0);
    for (size_t k = 0; k < bytes(); ++k) p[k] = uint8_t(later[k] * 0.05 + middle[k] * 0.9 + earlier[k] * 0.05);
    return p;
  }
  std::string fileBytes(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  BrivoInfoStruct callInfo() const {
    BrivoInfoStruct info;
    BrivoInfoGet(&info, 1);
    return info;
  }
};

// The sample generator of the C standard, the reference of the plug-ins' noise: the values
// after seed 1 are 16838, 5758, 10113.
struct SampleRandom {
  uint32_t next = 1;
  int32_t operator()() {
    next = next * 1103515245u + 12345u;
    return int32_t(next / 65536u % 32768u);
  }
};
