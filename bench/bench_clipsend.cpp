// bench-libs: zelko_cliplib
// clipsend of 30 SD frames (720 x 486) of a clip to 30 SGI files through OpenSSH's own
// "scp -t" run here in place of the remote host, one copy for each file, against one plain
// scp of the same 30 files over the same stand-in for ssh; frames a second for each.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <string>

#include "bench_volume.h"
#include "cliplib/archive.h"
#include "cliplib/archiveSeg.h"
#include "cliplib/clipLibDevice.h"
#include "cliplib/deviceDataVideo.h"

namespace {

constexpr int kFrames = 30;

// The clip tools beside this benchmark in the build tree.
std::string toolPath(const char* tool) {
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return tool;
  self[n] = 0;
  std::string dir(self);
  dir.erase(dir.find_last_of('/'));
  return dir + "/../tools/clip/" + tool;
}

// A volume whose library "Bench.library" holds the clip "shot" of 30 SD frames, the marker
// that leads the clip tools to the volume, and an ssh that runs the remote command here.
struct SendSetUp {
  BenchVolume volume{"clipsend", 720, 486, kFrames, kFrames};
  std::string library, remote, plain, env;
  bool ok = false;
  SendSetUp() {
    if (!volume.ok) return;
    const std::string clips = volume.dir + "/clips";
    library = clips + "/Bench.library";
    remote = volume.dir + "/remote";
    plain = volume.dir + "/plain";
    mkdir(remote.c_str(), 0700);
    mkdir(plain.c_str(), 0700);
    mkdir((volume.dir + "/bin").c_str(), 0700);
    std::ofstream(volume.dir + "/.zevezazave") << volume.path << "\n";
    std::ofstream(volume.dir + "/bin/ssh") << "#!/bin/sh\nwhile [ \"$1\" != -- ]; do shift; done\nshift 2\n"
                                             "exec sh -c \"$*\"\n";
    chmod((volume.dir + "/bin/ssh").c_str(), 0700);
    ClipLibDevice* device =
        ClipLibDevice::open(library.c_str(), 1, getCurrentPartitionManager()->getFrameRefMapSA(), 0);
    if (!device) return;
    Archive* archive = Archive::format(*device, 720, 486, 3, "Bench", "", "", 0, nullptr);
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
      ok = archive->update().success;
      delete archive;
    }
    delete device;
    env = "ZELKO_ARENA_DIR='" + volume.dir + "/run' PATH='" + volume.dir + "/bin:" + std::getenv("PATH") + "' ";
  }
};

bool run(const std::string& command) {
  const int st = system(command.c_str());
  return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

void BM_ClipSendThroughScp(benchmark::State& state) {
  SendSetUp s;
  if (!s.ok) {
    state.SkipWithError("no clip library");
    return;
  }
  const std::string command = s.env + toolPath("clipsend") + " '" + s.library + "@shot' 'far:" + s.remote +
                              "/shot.%04d.sgi' 1 " + std::to_string(kFrames);
  for (auto _ : state)
    if (!run(command)) state.SkipWithError("clipsend failed");
  state.counters["frames/s"] = benchmark::Counter(double(kFrames) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ClipSendThroughScp)->Unit(benchmark::kMillisecond)->UseRealTime();

// The 30 files clipsend wrote, copied again by one scp over the same stand-in for ssh.
void BM_PlainScpOfTheSameFiles(benchmark::State& state) {
  SendSetUp s;
  if (!s.ok || !run(s.env + toolPath("clipsend") + " '" + s.library + "@shot' 'far:" + s.remote +
                    "/shot.%04d.sgi' 1 " + std::to_string(kFrames))) {
    state.SkipWithError("no files to copy");
    return;
  }
  const std::string command = "scp -O -q -S '" + s.volume.dir + "/bin/ssh' '" + s.remote + "'/shot.*.sgi 'far:" +
                              s.plain + "/'";
  for (auto _ : state)
    if (!run(command)) state.SkipWithError("scp failed");
  state.counters["frames/s"] = benchmark::Counter(double(kFrames) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainScpOfTheSameFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
