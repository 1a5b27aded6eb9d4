// bench-libs: zelko_cliplib
// Archive::update of an archive of 10,000 video segments of 100 frames each (the table of
// contents with every segment's device data, the block table and the header, each data
// segment with its CRC trailer) into a device held in memory, against a plain buffered
// write of the same number of bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "cliplib/archive.h"
#include "cliplib/deviceDataVideo.h"

namespace {

constexpr int kSegments = 10000;
constexpr int kFrames = 100;

class MemoryDevice : public ArchivingDevice {
 public:
  MemoryDevice() : ArchivingDevice("bench") {}
  uint32_t format(int32_t) override { return 0; }
  uint32_t seek(Areas area, uint32_t position, IOTypes) override {
    curArea = area;
    curPos = position;
    return position;
  }
  uint32_t getSlateSegDevData(const Slate* const*, int32_t, DeviceData*& devData) override {
    devData = nullptr;
    return 0;
  }
  uint32_t writeDataSeg(uint8_t* buffer, uint32_t n) override {
    addDataSegTrail(buffer, n);
    size_t at = size_t(curPos) * 512;
    if (bytes.size() < at + n) bytes.resize(at + n);
    memcpy(bytes.data() + at, buffer, n);
    curPos += (n + 511) / 512;
    return (n + 511) / 512;
  }
  int flushSegCache() override { return 0; }
  std::vector<uint8_t> bytes;
};

struct Library {
  MemoryDevice device;
  Archive* archive = nullptr;
  Library() {
    archive = Archive::format(device, 720, 486, 4, "bench", "", "", 0, nullptr);
    std::vector<int32_t> frames(kFrames);
    for (int s = 0; s < kSegments; ++s) {
      auto* seg = new VideoArchiveSeg(PbUId(), "clip name", "", "", 0);
      auto* data = new DeviceDataVideo;
      for (int f = 0; f < kFrames; ++f) frames[size_t(f)] = 10 + s * kFrames + f;
      data->setNbTable(frames.data(), kFrames);
      data->ref();
      seg->devData = data;
      seg->nbFrames = kFrames;
      archive->getTOC()->addSegment(seg);
    }
  }
  ~Library() { delete archive; }
};

void BM_ArchiveUpdate(benchmark::State& state) {
  Library lib;
  for (auto _ : state) {
    VkStatus st = lib.archive->update();
    if (!st.success) state.SkipWithError(st.message.text());
    benchmark::DoNotOptimize(lib.device.bytes.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(lib.device.bytes.size()));
}
BENCHMARK(BM_ArchiveUpdate)->Unit(benchmark::kMillisecond);

// The same bytes written through a stdio buffer to a scratch file.
void BM_PlainBufferedWrite(benchmark::State& state) {
  Library lib;
  lib.archive->update();
  const std::vector<uint8_t> bytes = lib.device.bytes;
  FILE* f = tmpfile();
  std::vector<char> buffer(1 << 16);
  setvbuf(f, buffer.data(), _IOFBF, buffer.size());
  for (auto _ : state) {
    rewind(f);
    for (size_t at = 0; at < bytes.size(); at += 4096)
      fwrite(bytes.data() + at, 1, std::min<size_t>(4096, bytes.size() - at), f);
    fflush(f);
  }
  fclose(f);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_PlainBufferedWrite)->Unit(benchmark::kMillisecond);

}  // namespace
