// bench-libs: zelko_ddr zelko_test_support
// 100-frame loads of 625-line video from the loopback Accom and QuickFrame recorders of the
// tests, whose drivers take every frame line by line (576 readn calls of 1440 bytes), against
// one recv loop of the same bytes a frame over a loopback connection. The counter "frames" is
// the rate to set beside the need of 25 frames a second (829,440 bytes each: 20.7 MB/s).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "ddr/ethernet.h"
#include "tests/ddr/recorder_peer.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr size_t FrameBytes = 829440;
constexpr int32_t Frames = 100;

void Rates(benchmark::State& state) {
  const double bytes = double(state.iterations()) * Frames * FrameBytes;
  state.SetBytesProcessed(int64_t(bytes));
  state.counters["frames"] = benchmark::Counter(double(state.iterations()) * Frames, benchmark::Counter::kIsRate);
}

void Load(benchmark::State& state, recorder_test::Kind kind, const char* address) {
  FrameWidth = 720;
  FrameHeight = 576;
  recorder_test::RecorderPeer peer(address, kind);
  if (!peer.ok()) return state.SkipWithError("the recorder's port is taken");
  for (int32_t k = 0; k < Frames; ++k) peer.store(k, std::vector<uint8_t>(FrameBytes, uint8_t(k)));
  char host[64];
  std::snprintf(host, sizeof host, "%s", address);
  EthernetFunctionStruct* record = nullptr;
  if (kind == recorder_test::Kind::Accom) EthernetAccomInit(host, 0, 0, &record);
  else EthernetQfInit(host, 0, 0, &record);
  std::vector<uint8_t> frame(FrameBytes);
  const auto& op = record->op;
  for (auto _ : state) {
    op.OpenRead(record, 0);
    for (int32_t i = 0; i < Frames; ++i) op.Read(record, i, frame.data());
    op.CloseRead(record);
  }
  Rates(state);
  std::free(const_cast<char*>(record->name));
  std::free(record->state);
  std::free(record);
}
void BM_AccomLoad100(benchmark::State& state) { Load(state, recorder_test::Kind::Accom, "127.61.250.1"); }
void BM_QfLoad100(benchmark::State& state) { Load(state, recorder_test::Kind::Qf, "127.63.250.1"); }
BENCHMARK(BM_AccomLoad100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QfLoad100)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same 100 frames on one loopback connection, each taken by one recv loop.
void BM_PlainRecv100(benchmark::State& state) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  inet_pton(AF_INET, "127.61.250.2", &a.sin_addr);
  socklen_t length = sizeof a;
  if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length) != 0)
    return state.SkipWithError("no loopback port");
  std::vector<uint8_t> out(FrameBytes, 3), in(FrameBytes);
  for (auto _ : state) {
    std::thread sender([&] {
      const int fd = accept(listener, nullptr, nullptr);
      for (int32_t k = 0; k < Frames; ++k) EthernetSend(fd, out.data(), out.size());
      close(fd);
    });
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    for (int32_t k = 0; k < Frames; ++k) benchmark::DoNotOptimize(EthernetReceive(fd, in.data(), in.size()));
    close(fd);
    sender.join();
  }
  close(listener);
  Rates(state);
}
BENCHMARK(BM_PlainRecv100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
