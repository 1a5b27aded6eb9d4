// The frame store of the targets that need one: a file volume in a folder of the scratch
// folder, whose partition 0 holds `frames` frames of 64 x 48 x 3 pictures with its clip
// directory beside it, the shared arena in the folder, the screen and frame geometry the
// program sets, and the reels wired to the store as the program wires them.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "desktop/desktop.h"
#include "frames/frames.h"
#include "model/clip_desktop.h"
#include "shell/graphics.h"
#include "tests/fuzz/fuzz.h"
#include "zevezazave/frameIdMap.h"
#include "zevezazave/frameRefMap.h"
#include "zevezazave/frameStore.h"
#include "zevezazave/sharedArena.h"
#include "tests/support/arena_scratch.h"
#include "tests/support/frame_screen.h"

constexpr int32_t FuzzFrameWidth = 64, FuzzFrameHeight = 48, FuzzFrameDepth = 3;
constexpr uint32_t FuzzFrameBlocks = (FuzzFrameWidth * FuzzFrameHeight * FuzzFrameDepth + 16 + 511) / 512;

// The folder every target's scratch files go to.
inline std::string FuzzScratchFolder() {
  const std::string probe = FuzzFile(nullptr, 0, "probe");
  return probe.substr(0, probe.rfind('/'));
}

// The volume "volume" of volumeBytes and the clip directory "clips" in `dir`, the partition
// opened and the frame geometry set; the reels come after the caller's buffers, with
// FuzzWireReels.
inline void FuzzOpenFrameStore(const std::string& dir, int32_t frames, uint64_t volumeBytes) {
  PointArenaAt(dir);
  const std::string volume = dir + "/volume", clips = dir + "/clips";
  mkdir(clips.c_str(), 0700);
  if (OpenVolume(volume.c_str(), volumeBytes, 1, 1) != 0 ||
      CreatePartitionL(0, VKPtype(0), "Main", clips.c_str(), uint32_t(frames) * FuzzFrameBlocks,
                       uint32_t(GetVolumeHeaderDiskBlockSize()), FuzzFrameWidth, FuzzFrameHeight,
                       FuzzFrameDepth, 1.0f, 1.0f, 3, 0) != 0 ||
      WriteVolumeHeaderL() != 0 || OpenPartition(0) != 0)
    FuzzFail("no frame store");
  FrameStoreScreen();
  FramesSetGeometry(1);
  if (getFrameIdMapSize() == 0 && initFrameIdMap(FramesTotal) != 0) FuzzFail("no frame-id map");
}

// The reels, and the model's frame references through the store.
inline void FuzzWireReels() {
  ReelInit();
  ModelNeighbourHooks& m = ModelNeighbours;
  m = ModelNeighbourHooks{};
  m.incFrameRef = [](int32_t f) { incFrameRef(f); };
  m.decFrameRef = [](int32_t f) { decFrameRef(f); };
  m.allocFreeFrame = [] { return allocFreeFrame(); };
  m.FrameByteSize = &FrameByteSize;
  DesktopWireModelHooks(m);
}
