// bench-libs: zelko_frames
// The player's rings of 1 MB frames read from a file volume with ReadFrameList (sorted into
// disk order, runs of consecutive frames in one request), against a plain pread loop over the
// same bytes, frame by frame in play order.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <cstdlib>
#include <string>
#include <vector>

#include "frames/frames.h"
#include "zevezazave/sharedArena.h"

namespace {

constexpr int32_t kRingFrames = 10;
constexpr int32_t kFrames = 60;

std::string scratch() {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/zelko_bench_frames_" + std::to_string(getpid());
}

// A file volume filled once and shared by both benchmarks: ReadFrameList reaches it through the
// opened partition, the plain loop through fd and the block numbers in entry.
struct Volume {
  Volume() : dir(scratch()), path(dir + "/volume") {
    mkdir(dir.c_str(), 0700);
    mkdir((dir + "/run").c_str(), 0700);
    SharedArena::SetArenaDirectory(dir + "/run");
    SharedArena::ConfigFile = dir + "/libvexaSA.cfg";
    // GetPartitionParameters comes last because entry can only be read once the partition exists.
    // Its firstlbn and frameblocksize place every later read and write.
    ok = OpenVolume(path.c_str(), uint64_t(80) << 20, 1, 1) == 0 &&
         CreatePartitionL(0, 0, "Bench", (dir + "/clips").c_str(), kFrames * 2049,
                          uint32_t(GetVolumeHeaderDiskBlockSize()), 512, 512, 4, 1.0f, 1.0f, 4, 0) == 0 &&
         WriteVolumeHeaderL() == 0 && OpenPartition(0) == 0 && GetPartitionParameters(0, &entry) == 0;
    if (!ok) return;
    // The size of a frame as stored, in whole 512-byte blocks, so both benchmarks move and count
    // the same bytes, padding included.
    frameBytes = size_t(entry.frameblocksize) * 512;
    std::vector<uint8_t> frame(frameBytes, 0x3C);
    // Every frame is written beforehand so that the reads meet real data and not holes in a sparse
    // file.
    for (int32_t f = 0; f < kFrames && ok; ++f)
      ok = BlockWrite(frame.data(), entry.firstlbn + uint32_t(f) * entry.frameblocksize, entry.frameblocksize,
                      0) == 0;
    // An ordinary buffered descriptor, so the plain loop may be served from the page cache.
    fd = open(path.c_str(), O_RDONLY);
  }
  ~Volume() {
    // fd is still -1 when the constructor returned early.
    if (fd >= 0) close(fd);
    CloseVolume();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  std::string dir, path;
  VKPartitionTable entry{};
  size_t frameBytes = 0;
  int fd = -1;
  bool ok = false;
};

Volume& volume() {
  static Volume v;
  return v;
}

// Ring r plays frames 10 + 10r ... in a shuffled order: 3 2 1 0 4 5 9 8 7 6 (two runs on disk).
int32_t playFrame(int32_t ring, int32_t k) {
  static const int32_t order[kRingFrames] = {3, 2, 1, 0, 4, 5, 9, 8, 7, 6};
  // The modulo wraps over the whole rings that fit, keeping every frame number below kFrames. With
  // FramesDataFrames at 10 there are 5 rings: ring 7 wraps to 2 and its first frame is 10 + 2 * 10
  // + 3 = 33.
  return FramesDataFrames + (ring % ((kFrames - FramesDataFrames) / kRingFrames)) * kRingFrames + order[k];
}

void BM_ReadFrameList(benchmark::State& state) {
  Volume& v = volume();
  if (!v.ok) return state.SkipWithError("volume");
  std::vector<uint8_t> buffer(kRingFrames * v.frameBytes);
  std::vector<int32_t> reads(kRingFrames), numbers(kRingFrames);
  std::vector<PlayFrameEntry> entries(kRingFrames);
  PlayFrameList ring{};
  ring.Count = kRingFrames;
  ring.Buffer = buffer.data();
  // BufferSize is the size of one frame, while Buffer has room for all ten. The ring only points
  // into the vectors above, so they must neither be resized nor go away while it is in use.
  ring.BufferSize = int32_t(v.frameBytes);
  ring.ZevezaZaVead = reads.data();
  ring.FrameNo = numbers.data();
  ring.Frame = entries.data();
  int32_t r = 0;
  for (auto _ : state) {
    for (int32_t k = 0; k < kRingFrames; ++k) entries[size_t(k)].Frame = playFrame(r, k);
    ReadFrameList(&ring);
    // Loaded goes back to the zero it had at first, so that each pass starts from the same state.
    ring.Loaded.store(0, std::memory_order_relaxed);
    benchmark::DoNotOptimize(buffer.data());
    ++r;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kRingFrames * int64_t(v.frameBytes));
}

void BM_PlainPreadLoop(benchmark::State& state) {
  Volume& v = volume();
  if (!v.ok) return state.SkipWithError("volume");
  std::vector<uint8_t> buffer(kRingFrames * v.frameBytes);
  int32_t r = 0;
  for (auto _ : state) {
    for (int32_t k = 0; k < kRingFrames; ++k) {
      // The same placing as in the constructor, widened to 64 bits before multiplying. Picture k
      // goes to slot k of the buffer, so the disk is visited in play order, with one request a
      // frame.
      const uint64_t block = uint64_t(v.entry.firstlbn) + uint64_t(playFrame(r, k)) * v.entry.frameblocksize;
      const off_t at = off_t(block * 512);
      if (pread(v.fd, buffer.data() + size_t(k) * v.frameBytes, v.frameBytes, at) != ssize_t(v.frameBytes))
        state.SkipWithError("pread");
    }
    benchmark::DoNotOptimize(buffer.data());
    ++r;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kRingFrames * int64_t(v.frameBytes));
}

BENCHMARK(BM_ReadFrameList);
BENCHMARK(BM_PlainPreadLoop);

}  // namespace
