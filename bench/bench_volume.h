// A file volume for the benchmarks that run effects over clips: a scratch directory, one
// partition of width x height x 3 frames, a screen the frame geometry fits, the desktop wired
// to the store, an input clip on reel 1 whose frames hold their numbers, and every other
// frame's blocks written once so that no timed loop pays for the file growing.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/eval.h"
#include "desktop/desktop.h"
#include "frames/frames.h"
#include "platform/bytes/bigendian.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "zevezazave/frameRefMap.h"
#include "zevezazave/sharedArena.h"

struct BenchVolume {
  // Room for `frames` frames beyond the store's own; `inputs` of them in the input clip.
  BenchVolume(const char* name, int32_t width, int32_t height, int32_t frames, int32_t inputs)
      : dir(scratch(name)), path(dir + "/volume") {
    mkdir(dir.c_str(), 0700);
    mkdir((dir + "/run").c_str(), 0700);
    mkdir((dir + "/clips").c_str(), 0700);
    SharedArena::SetArenaDirectory(dir + "/run");
    SharedArena::ConfigFile = dir + "/libvexaSA.cfg";
    const uint32_t frameBlocks = uint32_t(width * height * 3 + 16 + 511) / 512;
    const int32_t total = frames + FramesDataFrames + 4;
    ok = OpenVolume(path.c_str(), uint64_t(total) * frameBlocks * 512 + (uint64_t(4) << 20), 1, 1) == 0 &&
         CreatePartitionL(0, 0, "Bench", (dir + "/clips").c_str(), uint32_t(total) * frameBlocks,
                          uint32_t(GetVolumeHeaderDiskBlockSize()), width, height, 3, 1.0f, 1.0f, 3, 0) == 0 &&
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
    input = ReelDoAllocateClip(1, inputs, -1);
    std::vector<uint8_t> picture(size_t(FramePageSize), 0x5A);
    for (int32_t i = 0; i < inputs; ++i) {
      const int32_t no = ::allocFreeFrame();
      be::put32(picture.data(), uint32_t(no));
      WriteFrame(no, picture.data());
      input->Frame[i].No = no;
    }
    std::vector<int32_t> spare;
    for (int32_t f = ::allocFreeFrame(); f >= 0; f = ::allocFreeFrame()) {
      WriteFrame(f, picture.data());
      spare.push_back(f);
    }
    for (int32_t f : spare) decFrameRef(f);
  }
  ~BenchVolume() {
    for (int16_t r = 0; r < ReelCount; ++r)
      while (Reel[r].ClipCount) ClipDelete(r, int16_t(Reel[r].ClipCount - 1));
    CloseVolume();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  static std::string scratch(const char* name) {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/zelko_bench_" + name + "_" + std::to_string(getpid());
  }

  std::string dir, path;
  bool ok = false;
  ClipRecord* input = nullptr;
};
