// bench-libs: zelko_cliplib
// clipMgtSaveDesktop of a full desktop, 18 reels of 50 clips of 100 frames each: the desktop
// entry tree built from the reels, the archive formatted into a temporary file of the clip
// directory, synced and renamed over ".desktop", against one write and fsync of the same
// number of bytes into a file.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cliplib/clipLibMgt.h"
#include "cliplib/cliplib.h"
#include "desktop/desktop.h"
#include "model/mo_video.h"
#include "base/eval.h"
#include "base/neighbours.h"
#include "shell/graphics.h"
#include "zevezazave/frameIdMap.h"
#include "zevezazave/frameRefMap.h"
#include "zevezazave/frameStore.h"
#include "frames/frames.h"
#include "zevezazave/sharedArena.h"

namespace {

// 18 * 50 * 100 gives 90,000 frame entries over all clips, though they name just 100 distinct
// frames.
constexpr int kReels = 18;
constexpr int kClips = 50;
constexpr int32_t kFrames = 100;

// An empty TMPDIR counts as unset, and the process id keeps simultaneous runs in separate
// directories.
std::string scratch() {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/zelko_bench_desktop_" + std::to_string(getpid());
}

// Keep dir declared ahead of clips, whose initialiser reads it. The library is handed a pointer to
// the member standard, so the object has to stay at one address while the library is in use.
struct Desktop {
  Desktop() : dir(scratch()), clips(dir + "/clips") {
    mkdir(dir.c_str(), 0700);
    mkdir((dir + "/run").c_str(), 0700);
    mkdir(clips.c_str(), 0700);
    SharedArena::SetArenaDirectory(dir + "/run");
    SharedArena::ConfigFile = dir + "/libvexaSA.cfg";
    // The chain stops at the first call that does not return 0, so the partition is opened only
    // once the volume header has been written.
    ok = OpenVolume((dir + "/volume").c_str(), uint64_t(8) << 20, 1, 1) == 0 &&
         CreatePartitionL(0, 0, "Bench", clips.c_str(), (kFrames + 20) * 19, uint32_t(GetVolumeHeaderDiskBlockSize()),
                          64, 48, 3, 1.0f, 1.0f, 3, 0) == 0 &&
         WriteVolumeHeaderL() == 0 && OpenPartition(0) == 0;
    // On failure the globals below keep their old values; the benchmarks test ok and skip
    // themselves before saving anything.
    if (!ok) return;
    ScreenMAX_X = 1280;
    ScreenMAX_Y = 1024;
    MenuFrameCenterX = 640;
    MenuFrameCenterY = 512;
    ZevezAzavePartition = 0;
    FramesMainPid = getpid();
    FramesSetGeometry(1);
    ok = initFrameIdMap(FramesTotal) == 0;
    snprintf(ClipDirectory, sizeof ClipDirectory, "%s", clips.c_str());
    BaseNeighbours.VideoStandard = &standard;
    ReelInit();
    ModelNeighbourHooks& m = ModelNeighbours;
    // Emptying the table has to come before DesktopWireModelHooks, or whatever that call sets
    // would be wiped.
    m = ModelNeighbourHooks{};
    m.incFrameRef = [](int32_t f) { incFrameRef(f); };
    m.decFrameRef = [](int32_t f) { decFrameRef(f); };
    m.allocFreeFrame = [] { return allocFreeFrame(); };
    m.FrameByteSize = &FrameByteSize;
    DesktopWireModelHooks(m);
    renameDesktop("Bench");
    clipMgtInit(2);
    std::vector<int32_t> frames;
    for (int32_t i = 0; i < kFrames && ok; ++i) {
      frames.push_back(allocFreeFrame());
      setFrameId(frames.back(), FrameId());
    }
    for (int16_t r = 0; r < kReels && ok; ++r)
      for (int c = 0; c < kClips; ++c) {
        auto* clip = new MoVSource;
        ClipRecord* rec = clip->allocateClip(r, kFrames, -1, 1);
        for (int32_t f = 0; f < kFrames; ++f) {
          rec->Frame[f].No = frames[size_t(f)];
          // Each use is counted: a frame shared by 18 * 50 = 900 clips gets 900 increments here.
          incFrameRef(frames[size_t(f)]);
        }
        clip->rename(("reel " + std::to_string(r) + " clip " + std::to_string(c)).c_str());
      }
  }
  ~Desktop() {
    // The error_code overload does not throw on a file system error, which would end the program
    // if it escaped a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  std::string dir, clips;
  int32_t standard = 0;
  bool ok = false;
};

Desktop& desktop() {
  // Built on the first call and shared by both benchmarks. The library may call a benchmark
  // several times to settle its iteration count, and the static keeps the set-up from being
  // repeated.
  static Desktop d;
  return d;
}

off_t desktopSize(const Desktop& d) {
  struct stat st;
  return stat((d.clips + "/.desktop").c_str(), &st) == 0 ? st.st_size : 0;
}

void BM_SaveDesktop(benchmark::State& state) {
  Desktop& d = desktop();
  if (!d.ok) return state.SkipWithError("frame store");
  for (auto _ : state) clipMgtSaveDesktop();
  // Measured after the loop, when a save has written the file; the last size stands for every
  // iteration.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(desktopSize(d)));
  state.counters["frames"] = double(kReels * kClips * kFrames);
}
BENCHMARK(BM_SaveDesktop)->Unit(benchmark::kMillisecond);

// The same number of bytes in one write, synced.
void BM_WriteAndFsync(benchmark::State& state) {
  Desktop& d = desktop();
  if (!d.ok) return state.SkipWithError("frame store");
  // Saving here gives desktopSize a file to measure even when a filter runs this benchmark alone.
  clipMgtSaveDesktop();
  const std::vector<uint8_t> bytes(size_t(desktopSize(d)), 0x5A);
  const int fd = open((d.dir + "/plain").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  for (auto _ : state) {
    // Writing at offset 0 each time keeps the file at one archive's length; a short write counts
    // as a failure.
    if (pwrite(fd, bytes.data(), bytes.size(), 0) != ssize_t(bytes.size()) || fsync(fd) != 0)
      state.SkipWithError("write");
  }
  close(fd);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_WriteAndFsync)->Unit(benchmark::kMillisecond);

}  // namespace
