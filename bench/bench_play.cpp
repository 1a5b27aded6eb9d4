// bench-libs: zelko_desktop zelko_zevezazave
// The clip player: a 200-frame clip of 1 MB frames read through the read-ahead ring (the
// child process fills lists with pread, the consumer takes them slot by slot) against a
// sequential pread of the same frames; and a full-frame dissolve drawn through the alpha
// plane against a plain lrectwrite of the frame, off-screen.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "desktop/play.h"
#include "imgproc/ip_buffer.h"
#include "platform/irisgl/gl.h"
#include "base/eval.h"
#include "shell/graphics.h"
#include "shell/vu.h"
#include "zevezazave/frameGeometry.h"
#include "frames/memory.h"

namespace {

constexpr int32_t ClipFrames = 200;
constexpr int32_t W = 720, H = 486, Bytes = W * H * 3;
constexpr size_t FrameStride = (size_t(Bytes) + 4095) & ~size_t(4095);  // frames page-aligned in the file

std::string clipPath() {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/zelko_bench_play.clip";
}

int ClipFd = -1;

struct ClipFile {
  ClipFile() {
    ClipFd = open(clipPath().c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    std::vector<uint8_t> frame(FrameStride);
    for (int32_t f = 0; f < ClipFrames; ++f) {
      std::memset(frame.data(), f & 0xff, frame.size());
      if (pwrite(ClipFd, frame.data(), frame.size(), off_t(f) * off_t(FrameStride)) != ssize_t(frame.size())) break;
    }
  }
  ~ClipFile() {
    close(ClipFd);
    unlink(clipPath().c_str());
  }
};

ClipFile& clipFile() {
  static ClipFile f;
  return f;
}

// The ring's reader: each slot's frame from the file, in the order the frame store would use.
void preadList(PlayFrameList* list, int32_t) {
  ReadFrameReOrderList(list);
  for (int32_t k = 0; k < list->Count; ++k) {
    const ssize_t n = pread(ClipFd, list->Frame[k].Buffer, size_t(Bytes), off_t(list->Frame[k].Frame) * off_t(FrameStride));
    (void)n;
  }
  ReadFrameOrderList(list);
}

void BM_SequentialPread(benchmark::State& state) {
  clipFile();
  std::vector<uint8_t> frame(static_cast<size_t>(Bytes));
  for (auto _ : state) {
    for (int32_t f = 0; f < ClipFrames; ++f) {
      if (pread(ClipFd, frame.data(), frame.size(), off_t(f) * off_t(FrameStride)) != ssize_t(frame.size()))
        state.SkipWithError("pread");
      benchmark::DoNotOptimize(frame.data());
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * ClipFrames);
  state.SetBytesProcessed(int64_t(state.iterations()) * ClipFrames * Bytes);
}
BENCHMARK(BM_SequentialPread)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same reads into the buffers of a ring of 6 lists of 10 frames in turn, in this process:
// what the read-ahead's reader costs once its frames land in memory that is not in the cache.
void BM_SequentialPreadIntoRingBuffers(benchmark::State& state) {
  clipFile();
  constexpr int32_t Buffers = 60;
  std::vector<uint8_t> pool(size_t(Buffers) * FrameStride);
  for (auto _ : state) {
    for (int32_t f = 0; f < ClipFrames; ++f) {
      uint8_t* to = pool.data() + size_t(f % Buffers) * FrameStride;
      if (pread(ClipFd, to, size_t(Bytes), off_t(f) * off_t(FrameStride)) != ssize_t(Bytes)) state.SkipWithError("pread");
      benchmark::DoNotOptimize(to[0]);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * ClipFrames);
  state.SetBytesProcessed(int64_t(state.iterations()) * ClipFrames * Bytes);
}
BENCHMARK(BM_SequentialPreadIntoRingBuffers)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadAheadRing(benchmark::State& state) {
  clipFile();
  std::vector<ClipFrame> frames(ClipFrames);
  for (int32_t k = 0; k < ClipFrames; ++k) frames[size_t(k)] = ClipFrame{k, 0, {}, 0, 0};
  ClipStruct clip{};
  clip.Frames = ClipFrames, clip.Frame = frames.data();
  ViewClipPtr = &clip, ViewFramePtr = clip.Frame, ViewFrames = &clip.Frames;
  // A pool of 64 frame-size buffers, as a 64 MB frame memory gives, allocated as the frame
  // memory is (within the share of memory the program may pin).
  MemoryTotalBuffers = 64, FramePageSize = int32_t(FrameStride), FrameByteSizeIO = Bytes, ProxyByteSizeIO = Bytes;
  MemoryPhysical = 1024.0f;
  const uint64_t poolBytes = uint64_t(MemoryTotalBuffers) * FrameStride;
  auto* pool = static_cast<uint8_t*>(MemoryMallocIO(poolBytes));
  FrameA = pool;
  PlayReadListFunction = preadList;
  PlayHires = 1;
  PlayEffectiveRate = PlayRefreshRate = 60;
  InitPlayReadAhead(0);
  for (auto _ : state) {
    state.PauseTiming();
    PlayFrameNumeric.Value = 0;
    StartPlayReadAhead(1);
    state.ResumeTiming();
    for (int32_t i = 0; i < ClipFrames; ++i) {
      PlayFrameList* list = PlayWaitCurrentList();
      benchmark::DoNotOptimize(list->Frame[PlayRingWord(PlayReadSlot)].Buffer[0]);
      PlayForwardsIncrement();
    }
  }
  KillPlayReadAhead();
  FramesFreeFrameLists(&PlayFrameLists);
  PlayReadListFunction = nullptr;
  FrameA = nullptr;
  MemoryFreeIO(pool, poolBytes);
  ViewClipPtr = nullptr, ViewFramePtr = nullptr, ViewFrames = nullptr;
  state.SetItemsProcessed(int64_t(state.iterations()) * ClipFrames);
  state.SetBytesProcessed(int64_t(state.iterations()) * ClipFrames * Bytes);
}
BENCHMARK(BM_ReadAheadRing)->Unit(benchmark::kMillisecond)->UseRealTime();

std::vector<uint8_t> SourceA, SourceB, Ip;

void openScreen() {
  static bool open = false;
  if (open) return;
  open = true;
  unsetenv("DISPLAY");
  unsetenv("ZELKO_EVENTS");
  irisgl::setScreenSize(1280, 1024);
  prefposition(0, 1279, 0, 1023);
  noborder();
  winopen("bench");
  RGBmode();
  doublebuffer();
  gconfig();
  defpattern(2, 16, OddFieldPattern);
  defpattern(3, 16, EvenFieldPattern);
  GraphicsMaxX = 1279, GraphicsMaxY = 1023;
  GraphicsRGB = 1, GraphicsAlpha = 1, GraphicsPixelAspectRatio = 1;
  MenuFrameCenterX = 640, MenuFrameCenterY = 600;
  FrameWidth = W, FrameHeight = H, FrameByteSize = Bytes;
  ProxyWidth = W, ProxyHeight = H;
  Tiles = 0;
  FrameBufferX = 640 - W / 2, FrameBufferY = 600 - H / 2;
  FrameBufferXX = int16_t(FrameBufferX + W - 1), FrameBufferYY = int16_t(FrameBufferY + H - 1);
  PIX_FS = 24, PIX_PS = 24;
  SourceA.assign(size_t(Bytes), 200);
  SourceB.assign(size_t(Bytes), 40);
  Ip.assign(size_t(Bytes), 0);
  IP_Buffer = Ip.data();
  PlayOpenViewers();
  ViewingSetViewer(PlayViewers[2]);
  VuSetZoom(1);
  backbuffer(1);
  frontbuffer(0);
}

void BM_PlainFrameWrite(benchmark::State& state) {
  openScreen();
  for (auto _ : state) {
    ViewingRectWriteBuffer(SourceA.data(), 0, 24);
    finish();
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_PlainFrameWrite)->Unit(benchmark::kMillisecond);

void BM_DissolveFrame(benchmark::State& state) {
  openScreen();
  PlayFrameList list{};
  PlayFrameList* lists[1] = {&list};
  int32_t frameNo[2] = {0, 0};
  PlayFrameEntry entries[2] = {};
  list.Rings = 1, list.Count = 2, list.BufferSize = Bytes, list.FrameNo = frameNo, list.Frame = entries;
  entries[0].Buffer = SourceA.data(), entries[1].Buffer = SourceB.data();
  list.Loaded.store(1);
  PlayFrameLists = lists;
  for (auto _ : state) {
    // Back on the pair's first half: the draw consumes the second.
    list.Words[PlayReadSlot] = 0;
    PlayDrawDissolve(SourceA.data(), 0.25f, 0.75f, 1);
    finish();
  }
  PlayFrameLists = nullptr;
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_DissolveFrame)->Unit(benchmark::kMillisecond);

}  // namespace
