// bench-libs: zelko_cliplib zelko_clip-tools
// clipcopy's copy of 100 SD frames (720 x 486) of a 3-byte clip into 4-byte frames: every
// frame read with ClipReadFrame and converted through the copy window (the frame store holds
// one frame geometry, so the 4-byte frames are kept, not written), against ClipReadFrame of
// the same 100 frames alone; frames a second for each.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench_volume.h"
#include "cliplib/archive.h"
#include "cliplib/archiveSeg.h"
#include "cliplib/clipCalls.h"
#include "cliplib/clipLibDevice.h"
#include "cliplib/deviceDataVideo.h"
#include "tools/clip/clipCopy.h"

namespace {

constexpr int kFrames = 100;

// A volume whose library "Bench.library" holds the clip "shot" of 100 SD frames, opened for
// reading through libvexa's clip calls.
struct CopySetUp {
  BenchVolume volume{"clipcopy", 720, 486, kFrames, kFrames};
  ClipDescriptor clip{};
  bool ok = false;
  CopySetUp() {
    if (!volume.ok) return;
    const std::string library = volume.dir + "/clips/Bench.library";
    ClipLibDevice* device =
        ClipLibDevice::open(library.c_str(), 1, getCurrentPartitionManager()->getFrameRefMapSA(), 0);
    if (!device) return;
    Archive* archive = Archive::format(*device, 720, 486, 3, "Bench", "", "", 0, nullptr);
    bool saved = false;
    if (archive) {
      auto* seg = new VideoArchiveSeg(PbUId(), "shot", "", "", 1000);
      auto* data = new DeviceDataVideo;
      std::vector<int32_t> frames;
      for (int i = 0; i < kFrames; ++i) frames.push_back(volume.input->Frame[i].No);
      data->setNbTable(frames.data(), kFrames);
      data->ref();
      seg->devData = data;
      seg->nbFrames = kFrames;
      archive->getTOC()->addSegment(seg);
      saved = archive->update().success;
      delete archive;
    }
    delete device;
    ok = saved && ClipOpen(&clip, (library + "@shot").c_str(), "r") == 0 && clip.frames == kFrames;
  }
  ~CopySetUp() {
    if (ok) ClipClose(&clip);
  }
};

// The converted frame is the copy's result; keeping it stands for the write.
int keepFrame(ClipDescriptor*, int32_t, const void* buffer) {
  benchmark::DoNotOptimize(buffer);
  return 0;
}

void BM_ClipCopyThreeToFourBytes(benchmark::State& state) {
  CopySetUp s;
  if (!s.ok) {
    state.SkipWithError("no clip");
    return;
  }
  ClipDescriptor four = s.clip;
  four.depth = 4;
  four.bytes = 720 * 486 * 4;
  const cliptools::ClipFrameCalls calls{ClipReadFrame, keepFrame};
  for (auto _ : state)
    if (cliptools::ClipCopyFrames(s.clip, four, 1, kFrames, calls) != 0) state.SkipWithError("copy failed");
  state.counters["frames/s"] = benchmark::Counter(double(kFrames) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ClipCopyThreeToFourBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ClipReadFrameAlone(benchmark::State& state) {
  CopySetUp s;
  if (!s.ok) {
    state.SkipWithError("no clip");
    return;
  }
  std::vector<uint8_t> frame(size_t(s.clip.bytes));
  for (auto _ : state)
    for (int32_t n = 1; n <= kFrames; ++n) {
      if (ClipReadFrame(&s.clip, n, frame.data()) != 0) state.SkipWithError("read failed");
      benchmark::DoNotOptimize(frame.data());
    }
  state.counters["frames/s"] = benchmark::Counter(double(kFrames) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ClipReadFrameAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
