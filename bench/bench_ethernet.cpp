// bench-libs: zelko_ddr zelko_test_support
// The Ethernet rcp drivers against the loopback recorder of the tests (its copies are scp's
// remote mode): a 3-frame save with the A66 (paced by its naps, 1.74 s a frame) and with the
// unpaced A60, and a 20-frame A66 load against one plain recv loop of the same bytes over a
// loopback connection. 25 frames a second of 625-line video need 20.7 MB/s.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ddr/ethernet.h"
#include "tests/ddr/rsh_peer.h"
#include "zevezazave/frameGeometry.h"

namespace {

// 720 * 576 pixels at 2 bytes each; 25 of these a second make the 20.7 MB/s named above.
constexpr size_t FrameBytes = 829440;
// Linux lets a program bind any loopback address without configuring it, so the recorder and the
// plain receiver can each have their own.
constexpr char Recorder[] = "127.60.51.1";

// Every call in one process returns the same path, so each Setup makes the folder again after the
// previous one removed it.
std::string Folder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/zelko_bench_ethernet_" + std::to_string(getpid());
  mkdir(dir.c_str(), 0700);
  return dir;
}

// Holds the recorder's folder and one driver record. The Init call hands the record back through
// the pointer, and from then on it is released here.
struct Setup {
  std::string folder = Folder();
  char host[64] = {};
  EthernetFunctionStruct* record = nullptr;
  Setup(bool a60) {
    FrameWidth = 720;
    FrameHeight = 576;
    std::snprintf(host, sizeof host, "%s", Recorder);
    if (a60) EthernetA60Init(host, 0, 0, &record);
    else EthernetA66Init(host, 0, 0, &record);
    std::vector<char> frame(FrameBytes, 'f');
    // Files "0" to "19" match the frame numbers the load asks for. Each temporary stream is closed
    // at the end of its statement, so the data is flushed before the peer starts.
    for (int k = 0; k < 20; ++k) std::ofstream(folder + "/" + std::to_string(k), std::ios::binary).write(frame.data(), long(frame.size()));
  }
  ~Setup() {
    // name and state are reached through the record, so the record itself goes last.
    std::free(const_cast<char*>(record->name));
    std::free(record->state);
    std::free(record);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

void Save(benchmark::State& state, bool a60) {
  if (access(rsh_test::Scp, X_OK) != 0) return state.SkipWithError("scp is needed");
  Setup s(a60);
  // Declared after s, so the peer is destroyed first and the folder outlives it.
  rsh_test::RshPeer peer(Recorder, s.folder, a60);
  if (!peer.ok()) return state.SkipWithError("the recorder's port is taken");
  std::vector<uint8_t> frame(FrameBytes, 7);
  // Calling through the record's own table lets one loop time either driver.
  const auto& op = s.record->op;
  for (auto _ : state) {
    op.OpenWrite(s.record, 100);
    for (int32_t i = 0; i < 3; ++i) op.Write(s.record, i, frame.data());
    // The close is inside the timing, so work a driver puts off until then is counted too.
    op.CloseWrite(s.record);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 3 * int64_t(FrameBytes));
  // A rate inverted gives seconds per frame: 2 iterations are 6 frames, and 10.44 s over 6 is
  // 1.74.
  state.counters["s/frame"] = benchmark::Counter(double(state.iterations()) * 3,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
void BM_A66Save3(benchmark::State& state) { Save(state, false); }
void BM_A60Save3(benchmark::State& state) { Save(state, true); }
// Naps use no processor time, so only the wall clock shows the pacing. The fixed count bounds the
// run to about 2 * 3 * 1.74 = 10.4 s.
BENCHMARK(BM_A66Save3)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_A60Save3)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_A66Load20(benchmark::State& state) {
  if (access(rsh_test::Scp, X_OK) != 0) return state.SkipWithError("scp is needed");
  Setup s(false);
  rsh_test::RshPeer peer(Recorder, s.folder);
  if (!peer.ok()) return state.SkipWithError("the recorder's port is taken");
  std::vector<uint8_t> frame(FrameBytes);
  for (auto _ : state) {
    EthernetA66OpenRead(s.record, 0);
    for (int32_t i = 0; i < 20; ++i) EthernetA66Read(s.record, i, frame.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 20 * int64_t(FrameBytes));
}
BENCHMARK(BM_A66Load20)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same 20 frames sent on one loopback connection and taken by one recv loop.
void BM_PlainRecv20(benchmark::State& state) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  inet_pton(AF_INET, "127.60.51.2", &a.sin_addr);
  socklen_t length = sizeof a;
  // The port is left at 0, so the system picks a free one; getsockname writes it back into the
  // address that connect uses below.
  if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length) != 0)
    return state.SkipWithError("no loopback port");
  std::vector<uint8_t> frame(FrameBytes, 3);
  for (auto _ : state) {
    // The socket is already listening, so connect can succeed before this thread reaches accept.
    // Starting the thread and making the connection are part of the measured time.
    std::thread sender([&] {
      const int fd = accept(listener, nullptr, nullptr);
      for (int k = 0; k < 20; ++k) EthernetSend(fd, frame.data(), frame.size());
      close(fd);
    });
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    std::vector<uint8_t> in(FrameBytes);
    for (int k = 0; k < 20; ++k) benchmark::DoNotOptimize(EthernetReceive(fd, in.data(), in.size()));
    close(fd);
    // The thread borrows listener and frame by reference and must be joined before its object is
    // destroyed, or the program terminates.
    sender.join();
  }
  close(listener);
  state.SetBytesProcessed(int64_t(state.iterations()) * 20 * int64_t(FrameBytes));
}
// By default the processor time covers the main thread alone and would miss the sender, hence real
// time.
BENCHMARK(BM_PlainRecv20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
