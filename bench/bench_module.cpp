// bench-libs: zelko_effects zelko_zevezazave
// The effect-module framework's process loop over 200 frames of 720 x 576 on a file volume,
// through a module that copies input 1 into its result, against a plain ReadFrame and
// WriteFrame loop over the same frames into newly taken frames.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "desktop/desktop.h"
#include "effects/module.h"
#include "platform/bytes/bigendian.h"
#include "platform/irisgl/gl.h"
#include "base/eval.h"
#include "shell/graphics.h"
#include "zevezazave/frameRefMap.h"
#include "frames/frames.h"
#include "zevezazave/sharedArena.h"

namespace {

constexpr int32_t kFrames = 200;

std::string scratch() {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/zelko_bench_module_" + std::to_string(getpid());
}

// A partition of 720 x 576 x 3 frames with room for the inputs and one result, and a clip of
// 200 input frames on reel 1.
struct Store {
  Store() : dir(scratch()), path(dir + "/volume") {
    mkdir(dir.c_str(), 0700);
    mkdir((dir + "/run").c_str(), 0700);
    mkdir((dir + "/clips").c_str(), 0700);
    SharedArena::SetArenaDirectory(dir + "/run");
    SharedArena::ConfigFile = dir + "/libvexaSA.cfg";
    const uint32_t frameBlocks = (720 * 576 * 3 + 16 + 511) / 512;
    const int32_t total = 2 * kFrames + FramesDataFrames + 4;
    ok = OpenVolume(path.c_str(), uint64_t(total) * frameBlocks * 512 + (uint64_t(4) << 20), 1, 1) == 0 &&
         CreatePartitionL(0, 0, "Bench", (dir + "/clips").c_str(), uint32_t(total) * frameBlocks,
                          uint32_t(GetVolumeHeaderDiskBlockSize()), 720, 576, 3, 1.0f, 1.0f, 3, 0) == 0 &&
         WriteVolumeHeaderL() == 0 && OpenPartition(0) == 0;
    if (!ok) return;
    unsetenv("DISPLAY");
    unsetenv("ZELKO_EVENTS");
    irisgl::setScreenSize(1280, 1024);
    prefposition(0, 1279, 0, 1023);
    noborder();
    winopen("bench");
    RGBmode();
    doublebuffer();
    gconfig();
    GraphicsMaxX = 1279;
    GraphicsMaxY = 1023;
    ScreenMAX_X = 1279;
    ScreenMAX_Y = 1023;
    MenuFrameCenterX = 640;
    MenuFrameCenterY = 512;
    Tiles = 0;
    ZevezAzavePartition = 0;
    FramesMainPid = getpid();
    FramesSetGeometry(1);

    ReelInit();
    ModelNeighbourHooks& m = ModelNeighbours;
    m.incFrameRef = [](int32_t f) { incFrameRef(f); };
    m.decFrameRef = [](int32_t f) { decFrameRef(f); };
    m.allocFreeFrame = [] { return ::allocFreeFrame(); };
    m.FrameByteSize = &FrameByteSize;
    m.ReadFrame = ReadFrame;
    m.WriteFrame = WriteFrame;
    DesktopWireModelHooks(m);
    for (int i = 0; i < 5; ++i) {
      buffers[i].assign(size_t(FramePageSize), 0);
      pointers[i] = buffers[i].data();
      ModuleNeighbours.Frame[i] = &pointers[i];
    }
    input = ReelDoAllocateClip(1, kFrames, -1);
    std::vector<uint8_t> picture(size_t(FramePageSize), 0x5A);
    for (int32_t i = 0; i < kFrames; ++i) {
      const int32_t no = ::allocFreeFrame();
      be::put32(picture.data(), uint32_t(no));
      WriteFrame(no, picture.data());
      input->Frame[i].No = no;
    }
    // The result frames' blocks written once, so that neither loop pays for the file growing.
    std::vector<int32_t> spare;
    for (int32_t f = ::allocFreeFrame(); f >= 0 && spare.size() < size_t(kFrames) + 4; f = ::allocFreeFrame()) {
      WriteFrame(f, picture.data());
      spare.push_back(f);
    }
    for (int32_t f : spare) decFrameRef(f);
    info.name = "Copy";
    info.quick = 1;
    info.render = [](int32_t, int32_t) {
      std::memcpy(ModuleInfo->result, ModuleInfo->buffer[0], size_t(FrameByteSize));
    };
    ModuleInit(&info, 1);
  }
  ~Store() {
    for (int16_t r = 0; r < ReelCount; ++r)
      while (Reel[r].ClipCount) ClipDelete(r, int16_t(Reel[r].ClipCount - 1));
    CloseVolume();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  std::string dir, path;
  bool ok = false;
  std::vector<uint8_t> buffers[5];
  uint8_t* pointers[5] = {};
  ClipRecord* input = nullptr;
  ModuleInfoStruct info;
};

Store& store() {
  static Store s;
  return s;
}

void BM_ModuleProcessCopy(benchmark::State& state) {
  Store& s = store();
  if (!s.ok) return state.SkipWithError("volume");
  for (auto _ : state) {
    s.info.clip[0] = s.input;
    for (int32_t& l : s.info.loaded) l = -1;
    DestinationReel = 5;
    DestinationClip = -1;
    ModuleSetup(&s.info);
    ModuleProcess();
    if (!DestinationClipPtr || DestinationClipPtr->Frames != kFrames) return state.SkipWithError("result clip");
    state.PauseTiming();
    ClipDelete(5, 0);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  state.SetBytesProcessed(state.iterations() * kFrames * 2 * int64_t(FrameByteSize));
}
BENCHMARK(BM_ModuleProcessCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadWriteLoop(benchmark::State& state) {
  Store& s = store();
  if (!s.ok) return state.SkipWithError("volume");
  std::vector<int32_t> made(kFrames);
  for (auto _ : state) {
    for (int32_t i = 0; i < kFrames; ++i) {
      ReadFrame(s.input->Frame[i].No, s.pointers[0]);
      std::memcpy(s.pointers[4], s.pointers[0], size_t(FrameByteSize));
      made[size_t(i)] = ::allocFreeFrame();
      WriteFrame(made[size_t(i)], s.pointers[4]);
    }
    state.PauseTiming();
    for (int32_t f : made) decFrameRef(f);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  state.SetBytesProcessed(state.iterations() * kFrames * 2 * int64_t(FrameByteSize));
}
BENCHMARK(BM_ReadWriteLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
