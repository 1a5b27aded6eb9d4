// bench-libs: zelko_ddr
// A foreground load of 200 frames of 720 x 576 through the SCSI front end (device child,
// two buffers, the clip side converting UYVY and writing each frame) from a driver that
// copies a ready UYVY frame, against one thread doing the copy, the conversion and
// WriteFrame in turn.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ddr/ddr.h"
#include "ddr/transfer.h"
#include "desktop/desktop.h"
#include "imgproc/ip_buffer.h"
#include "imgproc/ip_colour.h"
#include "base/eval.h"
#include "shell/graphics.h"
#include "zevezazave/frameGeometry.h"
#include "zevezazave/frameRefMap.h"
#include "frames/frames.h"
#include "zevezazave/sharedArena.h"
#include "tests/support/frame_screen.h"

namespace {

constexpr int32_t kFrames = 200;

// TMPDIR counts only when it is set and not empty, otherwise /tmp is used; the process id in the
// name keeps concurrent runs out of each other's directory.
std::string scratch() {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/zelko_bench_transfer_" + std::to_string(getpid());
}

std::vector<uint8_t> Ready;  // the UYVY frame the driver copies

// The frame index is ignored and the same bytes are copied for each frame. The caller's buffer
// must hold at least Ready.size() bytes, 720 * 576 * 2 = 829440.
int32_t copyFrame(ScsiFunctionStruct*, int32_t, uint8_t* buffer) {
  std::memcpy(buffer, Ready.data(), Ready.size());
  return 0;
}
ScsiFunctionStruct Record{"BENCH", nullptr, {nullptr, nullptr, copyFrame, nullptr, nullptr, nullptr, nullptr}};

// Built once through store() and shared by both benchmarks, which therefore write the same clip
// frames. If the volume cannot be set up, ok stays false and the benchmarks skip, but the
// destructor still runs at exit.
struct Store {
  Store() : dir(scratch()) {
    mkdir(dir.c_str(), 0700);
    mkdir((dir + "/run").c_str(), 0700);
    mkdir((dir + "/clips").c_str(), 0700);
    SharedArena::SetArenaDirectory(dir + "/run");
    SharedArena::ConfigFile = dir + "/libvexaSA.cfg";
    // The 512-byte blocks for one frame and 16 bytes more, rounded up: 1244160 pixel bytes fill
    // exactly 2430 blocks, so the extra 16 make it 2431.
    const uint32_t slot = (720 * 576 * 3 + 16 + 511) / 512;
    // The && chain stops at the first step that fails. The volume has room for 220 slots and 4 MiB
    // more, of which the partition takes 212 slots.
    ok = OpenVolume((dir + "/volume").c_str(), uint64_t(kFrames + 20) * slot * 512 + (uint64_t(4) << 20), 1, 1) ==
             0 &&
         CreatePartitionL(0, 0, "Bench", (dir + "/clips").c_str(), (kFrames + 12) * slot,
                          uint32_t(GetVolumeHeaderDiskBlockSize()), 720, 576, 3, 1.0f, 1.0f, 3, 0) == 0 &&
         WriteVolumeHeaderL() == 0 && OpenPartition(0) == 0;
    if (!ok) return;
    FrameStoreScreen();
    FramesSetGeometry(1);
    ip.assign(size_t(FramePageSize) * 2, 0);
    proxy.assign(size_t(4) << 20, 0);
    IP_Buffer = ip.data();
    ProxyBuffer = proxy.data();
    Ready.assign(size_t(720) * 576 * 2, 0);
    // The second term adds one per row of 1440 bytes, so byte 1440 is 97 where i * 7 alone would
    // give 96.
    for (size_t i = 0; i < Ready.size(); ++i) Ready[i] = uint8_t(i * 7 + i / 1440);
    clip = ClipRecord{};
    frames.assign(kFrames, ClipFrame{});
    // Points into the vector, so frames must not be resized after this.
    clip.Frame = frames.data();
    clip.Frames = kFrames;
    clip.Allocated = kFrames;
    for (ClipFrame& f : frames) f.No = allocFreeFrame();
    ScsiDriverInits[1] = [](ScsiStruct& e) { e.record = &Record; };
    EvalChar[1] = const_cast<char*>("A66");
    ScsiConfig("Scsi A66,bench,1,1000,0");
    ScsiInit();
  }
  ~Store() {
    // The global pointers are cleared before their vectors are freed, and the volume is closed
    // before its directory goes. The error_code overload keeps a failed removal from throwing out
    // of the destructor.
    IP_Buffer = nullptr;
    ProxyBuffer = nullptr;
    CloseVolume();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  std::string dir;
  std::vector<uint8_t> ip, proxy;
  ClipRecord clip{};
  std::vector<ClipFrame> frames;
  bool ok = false;
};

Store& store() {
  static Store s;
  return s;
}

void BM_FrontEndLoad(benchmark::State& state) {
  Store& s = store();
  if (!s.ok) return state.SkipWithError("volume");
  for (auto _ : state) {
    if (ScsiReadFrames(&s.clip, 0, kFrames, kFrames, 0, 393) != 0) return state.SkipWithError("transfer");
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  state.SetBytesProcessed(state.iterations() * kFrames * int64_t(Ready.size()));
}
// Measured in wall time, since the device child's work is not in this process's CPU time.
BENCHMARK(BM_FrontEndLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_OneThreadInTurn(benchmark::State& state) {
  Store& s = store();
  if (!s.ok) return state.SkipWithError("volume");
  std::vector<uint8_t> buffer(size_t(720) * 576 * 4);
  for (auto _ : state) {
    for (int32_t i = 0; i < kFrames; ++i) {
      copyFrame(&Record, i, buffer.data());
      IP_UYVY_to_RGB_Buffer(FrameWidth, FrameHeight, buffer.data(), IP_Buffer);
      WriteFrame(s.clip.Frame[i].No, IP_Buffer);
    }
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  state.SetBytesProcessed(state.iterations() * kFrames * int64_t(Ready.size()));
}
BENCHMARK(BM_OneThreadInTurn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
