// The clip-to-clip menu operations over a real frame store: a file volume of small 24-bit
// frames, the desktop reels wired to the clip model, the work buffers and frame cache of a
// small pool, the software accumulation buffer and a few workers. Source clips are made of
// painted frames; results are read back from the store.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desktop/desktop.h"
#include "imgproc/ip.h"
#include "model/libclip.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/neighbours.h"
#include "shell/graphics.h"
#include "shell/neighbours.h"
#include "shell/pointer.h"
#include "tests/imgproc/kernel_fixture.h"
#include "tests/zevezazave/fixtures.h"
#include "zevezazave/frameRefMap.h"
#include "frames/frames.h"
#include "frames/memory.h"
#include "tests/support/frame_screen.h"

using Picture = std::vector<uint8_t>;

template <class F>
int32_t RaisedError(F f) {
  try {
    f();
  } catch (const ErrorUnwind& e) {
    return e.number ? e.number : -1;
  }
  return 0;
}

class RenderFixture : public VolumeFixture {
 protected:
  static constexpr int16_t Width = 8, Height = 6;
  static constexpr int PoolBuffers = 8;
  // The frame height of the partition: Height unless a test needs another.
  virtual int16_t partitionHeight() const { return Height; }
  // The frame width, the partition's blocks and the volume's bytes, for tests of full-size frames.
  virtual int16_t partitionWidth() const { return Width; }
  virtual uint32_t partitionBlocks() const { return 1200; }
  virtual uint64_t volumeBytes() const { return uint64_t(8) << 20; }

  void SetUp() override {
    VolumeFixture::SetUp();
    device = dir.path + "/volume";
    clips = dir.path + "/clips";
    mkdir(clips.c_str(), 0700);
    ASSERT_EQ(OpenVolume(device.c_str(), volumeBytes(), 1, 1), 0);
    const uint32_t first = uint32_t(GetVolumeHeaderDiskBlockSize());
    ASSERT_EQ(CreatePartitionL(0, 0, "Main", clips.c_str(), partitionBlocks(), first, partitionWidth(), partitionHeight(),
                               3, 1.0f, 1.0f, 3, 0),
              0);
    ASSERT_EQ(WriteVolumeHeaderL(), 0);
    ASSERT_EQ(OpenPartition(0), 0);
    FrameStoreScreen();
    FramesSetGeometry(1);
    ASSERT_EQ(FrameWidth, partitionWidth());
    workers.emplace(3);

    zeroed(pool, size_t(PoolBuffers) * size_t(FramePageSize));
    for (int i = 0; i < PoolBuffers; ++i) buffers[i] = pool.data() + size_t(FramePageSize) * size_t(i);
    savedBuffers = FrameBuffers;
    FrameBuffers = buffers;
    FrameBuffersUsed = used;
    MemoryTotalBuffers = PoolBuffers;
    FrameA = buffers[0], FrameB = buffers[1], FrameC = buffers[2], FrameD = buffers[3];
    zeroed(acbuf, size_t(FramePixelSize) * 4);
    IP_AcbufBuffer = acbuf.data();
    IP_Init();
    GraphicsAcbuf = 0;

    ReelInit();
    ModelNeighbourHooks& m = ModelNeighbours;
    m = ModelNeighbourHooks{};
    m.incFrameRef = [](int32_t f) { incFrameRef(f); };
    m.decFrameRef = [](int32_t f) { decFrameRef(f); };
    m.allocFreeFrame = [] { return allocFreeFrame(); };
    DesktopWireModelHooks(m);
    BaseNeighbours.VideoStandard = &standard;
    BaseNeighbours.VideoFieldDominance = &dominance;
    ShellNeighbours.VideoFieldDominance = &dominance;
    for (int16_t* c : {&SelectClip, &FrontClip, &BackClip, &MatteClip, &EffectClip, &ViewClip}) *c = -1;
    for (int16_t* r : {&SelectReel, &FrontReel, &BackReel, &MatteReel, &EffectReel, &ViewReel}) *r = -1;
    FrontClipPtr = BackClipPtr = MatteClipPtr = nullptr;
    FrontFrame = 0;
    DestinationReel = 0;
    DestinationClip = -1;
    ReProcess = 0;
  }

  void TearDown() override {
    for (int16_t r = 0; r < ReelCount; ++r)
      while (Reel[r].ClipCount) {
        const int16_t before = Reel[r].ClipCount;
        ClipDelete(r, int16_t(before - 1));
        if (Reel[r].ClipCount == before) ClipDoDelete(r, int16_t(before - 1));
      }
    ReelInit();
    ModelNeighbours = ModelNeighbourHooks{};
    BaseNeighbours = BaseNeighbourHooks{};
    ShellNeighbours.VideoFieldDominance = nullptr;
    IP_AcbufBuffer = nullptr;
    FrameA = FrameB = FrameC = FrameD = nullptr;
    FrameBuffers = savedBuffers;
    FrameBuffersUsed = nullptr;
    MemoryTotalBuffers = MemoryNamedBuffers;
    FrameCacheFlush();
    workers.reset();
    CloseVolume();
  }

  static size_t bytes() { return size_t(FramePixelSize) * 3; }
  static Picture flat(uint8_t b, uint8_t g, uint8_t r) {
    Picture p(bytes());
    for (size_t i = 0; i < p.size(); i += 3) p[i] = b, p[i + 1] = g, p[i + 2] = r;
    return p;
  }
  static Picture grey(uint8_t v) { return flat(v, v, v); }

  // A clip on `reel` whose frame i holds picture(i), appended; it becomes the Destination.
  static ClipStruct* clipOf(int16_t reel, int32_t n, const std::function<Picture(int32_t)>& picture) {
    ClipStruct* rec = ReelAllocateClip(reel, n, Reel[reel].ClipCount ? int16_t(Reel[reel].ClipCount - 1) : -1);
    for (int32_t i = 0; i < n; ++i) {
      rec->Frame[i].No = allocFreeFrame();
      Picture p = picture(i);
      p.resize(size_t(FramePageSize));
      WriteFrame(rec->Frame[i].No, p.data());
    }
    return rec;
  }
  // A clip whose entries show the given source frames of `from` (several entries may hold one).
  static ClipStruct* heldClip(int16_t reel, ClipStruct* from, const std::vector<int32_t>& indices) {
    ClipStruct* rec = ReelAllocateClip(reel, int32_t(indices.size()), int16_t(Reel[reel].ClipCount - 1));
    for (size_t i = 0; i < indices.size(); ++i) rec->Frame[i].No = incFrameRef(from->Frame[indices[i]].No);
    return rec;
  }
  static int16_t indexOf(int16_t reel, const ClipStruct* rec) {
    for (int16_t c = 0; c < Reel[reel].ClipCount; ++c)
      if (Clip[reel][c] == rec) return c;
    return -1;
  }
  static void setRole(int16_t* reel, int16_t* clip, ClipStruct** ptr, int16_t r, ClipStruct* rec) {
    *reel = r;
    *clip = indexOf(r, rec);
    *ptr = rec;
  }
  static void front(int16_t r, ClipStruct* rec) { setRole(&FrontReel, &FrontClip, &FrontClipPtr, r, rec); }
  static void back(int16_t r, ClipStruct* rec) { setRole(&BackReel, &BackClip, &BackClipPtr, r, rec); }
  static void matte(int16_t r, ClipStruct* rec) { setRole(&MatteReel, &MatteClip, &MatteClipPtr, r, rec); }
  // The result goes after the last clip of the reel.
  static void destination(int16_t r) {
    DestinationReel = r;
    DestinationClip = int16_t(Reel[r].ClipCount - 1);
  }
  static ClipStruct* lastClip(int16_t r) { return Reel[r].ClipCount ? Clip[r][Reel[r].ClipCount - 1] : nullptr; }

  static Picture read(int32_t frame) {
    Picture p(static_cast<size_t>(FramePageSize));
    ReadFrame(frame, p.data());
    p.resize(bytes());
    return p;
  }
  // Entries of all desktop records that hold the frame.
  static int32_t holders(int32_t frame) {
    int32_t n = 0;
    for (int r = 0; r < ReelCount; ++r)
      for (int c = 0; c < Reel[r].ClipCount; ++c)
        for (int32_t i = 0; i < Clip[r][c]->Frames; ++i) n += Clip[r][c]->Frame[i].No == frame;
    return n;
  }
  static void expectReferencesMatchHolders() {
    for (int r = 0; r < ReelCount; ++r)
      for (int c = 0; c < Reel[r].ClipCount; ++c)
        for (int32_t i = 0; i < Clip[r][c]->Frames; ++i) {
          const int32_t f = Clip[r][c]->Frame[i].No;
          if (f < FramesDataFrames) continue;
          ASSERT_EQ(getFrameRef(f), holders(f)) << "frame " << f;
        }
  }

  // Large buffers are kept from test to test and cleared for each: fresh frame-sized ones cost
  // every test of full-size frames hundreds of megabytes of page faults.
  template <class T>
  static void zeroed(std::vector<T>& b, size_t n) {
    if (b.size() != n) b.assign(n, T{});
    else std::memset(b.data(), 0, n * sizeof(T));
  }

  int32_t standard = 0, dominance = 1;
  std::optional<Workers> workers;
  static inline std::vector<uint8_t> pool;
  uint8_t* buffers[PoolBuffers] = {};
  int32_t used[PoolBuffers] = {};
  uint8_t** savedBuffers = nullptr;
  static inline std::vector<int32_t> acbuf;
};
