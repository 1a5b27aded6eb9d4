// bench-libs: zelko_cliplib
// A 100-frame video segment of 256 x 256 x 3 frames written to an archive file and read back
// through the file device (its segment cache, one synchronous write or read of a frame at a
// time through the work buffer, frame ids tagged and looked up), against pwrite and pread of
// the same frames on a file opened with O_SYNC.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <cstdlib>
#include <string>
#include <vector>

#include "cliplib/deviceDataVideo.h"
#include "cliplib/fileDevice.h"
#include "base/eval.h"
#include "shell/graphics.h"
#include "zevezazave/frameIdMap.h"
#include "frames/frames.h"
#include "zevezazave/sharedArena.h"

namespace {

constexpr int32_t kFrames = 100;
// 220 frames: 100 for the source pictures, which stay allocated for the whole run, 100 for one
// pass of a read benchmark, and 20 to spare.
constexpr int32_t kPartitionFrames = 2 * kFrames + 20;

std::string scratch() {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/zelko_bench_filedevice_" + std::to_string(getpid());
}

// One frame store shared by the four benchmarks. A failed step of the constructor leaves ok false,
// and each benchmark checks it before touching frames or FrameA.
struct Store {
  Store() : dir(scratch()) {
    mkdir(dir.c_str(), 0700);
    mkdir((dir + "/run").c_str(), 0700);
    mkdir((dir + "/clips").c_str(), 0700);
    SharedArena::SetArenaDirectory(dir + "/run");
    SharedArena::ConfigFile = dir + "/libvexaSA.cfg";
    VKPartitionTable t;
    // The && chain stops at the first failure, and its order matters: ComputePartitionL fills t,
    // whose frameblocksize then sizes the partition for CreatePartitionL. The pixels of 220 frames
    // take 220 * 196,608 = 43.3 million bytes, within the volume's 96 << 20 = 100.7 million.
    ok = OpenVolume((dir + "/volume").c_str(), uint64_t(96) << 20, 1, 1) == 0 &&
         ComputePartitionL(&t, 0, "Bench", (dir + "/clips").c_str(), 1u << 20, uint32_t(GetVolumeHeaderDiskBlockSize()),
                           256, 256, 3, 1.0f, 1.0f, 3, 0) == 0 &&
         CreatePartitionL(0, 0, "Bench", (dir + "/clips").c_str(), kPartitionFrames * t.frameblocksize,
                          uint32_t(GetVolumeHeaderDiskBlockSize()), 256, 256, 3, 1.0f, 1.0f, 3, 0) == 0 &&
         WriteVolumeHeaderL() == 0 && OpenPartition(0) == 0;
    if (!ok) return;
    ScreenMAX_X = 1280;
    ScreenMAX_Y = 1024;
    MenuFrameCenterX = 640;
    MenuFrameCenterY = 512;
    ZevezAzavePartition = 0;
    FramesMainPid = getpid();
    FramesSetGeometry(1);
    ok = initFrameIdMap(FramesTotal) == 0;
    // The buffers are sized by the transfer, not by FrameByteSize, because ReadFrame and
    // WriteFrame are given no length. FrameA points into work, so work must not be resized after
    // this.
    const size_t io = FrameTransferSize();
    work.assign(io, 0);
    FrameA = work.data();
    std::vector<uint8_t> picture(io, 0x5C);
    for (int32_t i = 0; i < kFrames && ok; ++i) {
      frames.push_back(allocFreeFrame());
      WriteFrame(frames.back(), picture.data());
      setFrameId(frames.back(), FrameId());
    }
  }
  // FrameA is cleared before work is freed, and the volume is closed before its directory is
  // removed. The error_code overload keeps a failed removal from throwing out of a destructor.
  ~Store() {
    FrameA = nullptr;
    CloseVolume();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  std::string dir;
  std::vector<int32_t> frames;
  std::vector<uint8_t> work;
  bool ok = false;
};

// Built on the first call, which each benchmark makes ahead of its timed loop, so the set-up is
// not measured.
Store& store() {
  static Store s;
  return s;
}

void BM_FileDeviceWriteSegment(benchmark::State& state) {
  Store& s = store();
  if (!s.ok) return state.SkipWithError("frame store");
  FileDevice* d = FileDevice::open((s.dir + "/archive").c_str());
  if (!d) return state.SkipWithError("file device");
  for (auto _ : state) {
    // Going back to position 0 makes each pass write over the same segment instead of lengthening
    // the archive.
    d->seek(ArchivingDevice::AREA_SEGMENTS, 0, ArchivingDevice::IO_WRITE);
    DeviceData* data = nullptr;
    d->writeVideoSeg(s.frames.data(), kFrames, ArchivingDevice::VIDEO_ENCODING_DEFAULT, nullptr, data);
    // The flush belongs to the timed work: without it, frames still in the segment cache would go
    // uncounted.
    if (d->flushSegCache() != 0) state.SkipWithError("flush");
    data->unref();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * FrameByteSize);
  delete d;
}
BENCHMARK(BM_FileDeviceWriteSegment)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FileDeviceReadSegment(benchmark::State& state) {
  Store& s = store();
  if (!s.ok) return state.SkipWithError("frame store");
  FileDevice* d = FileDevice::open((s.dir + "/archive").c_str());
  if (!d) return state.SkipWithError("file device");
  // The segment is written here, untimed, so this benchmark does not depend on the write benchmark
  // having run. data describes the segment to every readVideoSeg below and is released only after
  // the loop.
  d->seek(ArchivingDevice::AREA_SEGMENTS, 0, ArchivingDevice::IO_WRITE);
  DeviceData* data = nullptr;
  d->writeVideoSeg(s.frames.data(), kFrames, ArchivingDevice::VIDEO_ENCODING_DEFAULT, nullptr, data);
  d->flushSegCache();
  // The store forgets the ids so that every picture is read into a new frame.
  for (int32_t f : s.frames) resetFrameId(f);
  std::vector<int32_t> got(kFrames);
  for (auto _ : state) {
    d->seek(ArchivingDevice::AREA_SEGMENTS, 0, ArchivingDevice::IO_READ);
    d->readVideoSeg(got.data(), kFrames, data);
    // got is used only after grabSegCache, which completes the read and so is timed with it.
    if (d->grabSegCache() != 0) state.SkipWithError("grab");
    state.PauseTiming();
    // Forgetting the ids makes the next pass read the pictures again, and dropping the references
    // gives the frames back. With 100 of the 220 frames held by the store, a second pass of 100
    // would not fit without this.
    for (int32_t f : got) {
      resetFrameId(f);
      decFrameRef(f);
    }
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * FrameByteSize);
  data->unref();
  delete d;
}
BENCHMARK(BM_FileDeviceReadSegment)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PwriteSync(benchmark::State& state) {
  Store& s = store();
  if (!s.ok) return state.SkipWithError("frame store");
  // With O_SYNC each pwrite returns only once the data has been handed to the storage, to match
  // the synchronous writes of the file device.
  const int fd = open((s.dir + "/plain").c_str(), O_RDWR | O_CREAT | O_SYNC, 0600);
  for (auto _ : state)
    for (int32_t i = 0; i < kFrames; ++i) {
      // Fetching the picture from the frame store is timed too, since the file device also starts
      // from frame numbers and not from pixels in memory.
      ReadFrame(s.frames[size_t(i)], FrameA);
      if (pwrite(fd, FrameA, size_t(FrameByteSize), off_t(i) * FrameByteSize) != FrameByteSize)
        state.SkipWithError("pwrite");
    }
  state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * FrameByteSize);
  close(fd);
}
BENCHMARK(BM_PwriteSync)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PreadSync(benchmark::State& state) {
  Store& s = store();
  if (!s.ok) return state.SkipWithError("frame store");
  // This reads the file BM_PwriteSync leaves behind, so that benchmark must run first, as the
  // registration order has it. Run alone, O_CREAT makes an empty file, pread returns 0 and the run
  // is reported as an error.
  const int fd = open((s.dir + "/plain").c_str(), O_RDWR | O_CREAT | O_SYNC, 0600);
  std::vector<int32_t> got(kFrames);
  for (auto _ : state) {
    for (int32_t i = 0; i < kFrames; ++i) {
      if (pread(fd, FrameA, size_t(FrameByteSize), off_t(i) * FrameByteSize) != FrameByteSize)
        state.SkipWithError("pread");
      got[size_t(i)] = allocFreeFrame();
      WriteFrame(got[size_t(i)], FrameA);
    }
    state.PauseTiming();
    for (int32_t f : got) decFrameRef(f);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * FrameByteSize);
  close(fd);
}
BENCHMARK(BM_PreadSync)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
