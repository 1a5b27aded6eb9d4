// bench-libs: zelko_imgproc
// Each kernel on a 2048 x 1556 frame with one worker and with one per processor, the cost of an
// empty fork, and a plain copy of a frame for scale.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "zevezazave/frameGeometry.h"
#include "imgproc/ip.h"
#include "imgproc/mp.h"
#include "platform/forkjoin/forkjoin.h"

namespace {

constexpr int Width = 2048, Height = 1556;

struct Frames {
  std::vector<uint8_t> a, b, r;
  std::vector<int16_t> acc;
  Frames() : a(size_t(Width) * Height * 4), b(a.size()), r(a.size()), acc(a.size()) {
    for (size_t i = 0; i < a.size(); ++i) a[i] = uint8_t(i * 7), b[i] = uint8_t(i * 13 + 5);
  }
};

Frames& frames() {
  static Frames f;
  return f;
}

void setUp(int workers) {
  FrameWidth = Width;
  FrameHeight = Height;
  FrameDepth = 4;
  FramePixelSize = Width * Height;
  FrameByteSize = FramePixelSize * 4;
  FrameBufferSize = FrameByteSize;
  IP_AcbufBuffer = frames().acc.data();
  // The start-up line of the pool would interleave with the benchmark table.
  MpProcessors = workers;
  fflush(stdout);
  int saved = dup(1), null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  MpForkInit();
  fflush(stdout);
  dup2(saved, 1);
  close(saved);
  close(null);
}

void tearDown() {
  MpForkUnInit();
  MpProcessors = 0;
}

void EmptyFork(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}

using Kernel = std::function<void(Frames&)>;

void runKernel(benchmark::State& state, const Kernel& kernel) {
  setUp(int(state.range(0)));
  Frames& f = frames();
  for (auto _ : state) {
    kernel(f);
    benchmark::DoNotOptimize(f.r.data());
    benchmark::ClobberMemory();
  }
  tearDown();
}

struct Entry {
  const char* name;
  Kernel kernel;
};

const std::vector<Entry>& entries() {
  static const std::vector<Entry> list = {
      {"Add32", [](Frames& f) { IP_Add_Buffer(f.a.data(), f.b.data(), f.r.data(), 32); }},
      {"Add24", [](Frames& f) { IP_Add_Buffer(f.a.data(), f.b.data(), f.r.data(), 24); }},
      {"Subtract32", [](Frames& f) { IP_Subtract_Buffer(f.a.data(), f.b.data(), f.r.data(), 32); }},
      {"Mix32", [](Frames& f) { IP_Mix_Buffer(f.a.data(), f.b.data(), f.r.data(), 0.3f, 32); }},
      {"Blend32", [](Frames& f) { IP_Blend_Buffer(f.a.data(), f.b.data(), f.r.data(), 0.4f, 32); }},
      {"Xor32", [](Frames& f) { IP_Xor_Buffer(f.a.data(), f.b.data(), f.r.data(), 32); }},
      {"Multiply32", [](Frames& f) { IP_Multiply_Buffer(f.a.data(), f.b.data(), f.r.data(), 32); }},
      {"Max24", [](Frames& f) { MpForkVar(IP_Max_Buffer, FramePixelSize, 3, f.a.data(), f.b.data(), f.r.data()); }},
      {"Min24", [](Frames& f) { MpForkVar(IP_Min_Buffer, FramePixelSize, 3, f.a.data(), f.b.data(), f.r.data()); }},
      {"NonAddMin32", [](Frames& f) { IP_Non_Add_Min_Buffer(f.a.data(), f.r.data(), 32); }},
      {"NonAddMax24", [](Frames& f) { IP_Non_Add_Max_Buffer(f.a.data(), f.r.data(), 24); }},
      {"Superimpose24", [](Frames& f) { IP_Superimpose_Buffer(f.a.data(), f.b.data(), f.r.data(), 60, 40); }},
      {"ZoomHalf32", [](Frames& f) { IP_Zoom_Buffer(f.a.data(), Width, Height, Width / 2, Height / 2, f.r.data(), 32); }},
      {"ZoomTo720x486x24", [](Frames& f) { IP_Zoom_Buffer(f.a.data(), Width, Height, 720, 486, f.r.data(), 24); }},
      {"CopyChannel32", [](Frames& f) { IP_CopyChannel_Buffer(f.a.data(), f.r.data(), 1, 7, 32, 32); }},
      {"PixSizeChange32to24", [](Frames& f) { IP_PixSizeChange_Buffer(f.a.data(), f.r.data(), 32, 24); }},
      {"PixSizeChangeSoft24to32", [](Frames& f) { IP_PixSizeChange_Buffer_Soft(f.a.data(), f.r.data(), 24, 32); }},
      {"Reframe32", [](Frames& f) { IP_Reframe_Buffer(f.a.data(), -100, -50, 1899, 1499, f.r.data(), 0, 0, Width - 1, Height - 1, 32); }},
      {"AcbufAccumulate32", [](Frames& f) { IP_acbuf_32(IP_AC_ACCUMULATE, 0.25f, f.a.data()); }},
      {"AcbufReturn24", [](Frames& f) { IP_acbuf(IP_AC_RETURN, 0.5f, f.r.data()); }},
      {"AcbufOffset32", [](Frames& f) { IP_acbuf_32_offset(IP_AC_ACCUMULATE, 1.0f, f.a.data(), 3, -2); }},
      {"ChannelAcbuf32", [](Frames& f) { IP_Channel_acbuf_32(IP_AC_ACCUMULATE, 0.5f, f.a.data(), 3); }},
      {"EmptyForkVar", [](Frames&) { MpForkVar(EmptyFork, FramePixelSize, 6, 1, 2, 3, 4, 5, 6); }},
  };
  return list;
}

void MemcpyFrame(benchmark::State& state) {
  Frames& f = frames();
  for (auto _ : state) {
    memcpy(f.r.data(), f.a.data(), f.a.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.a.size()));
}

const bool Registered = [] {
  for (const auto& e : entries())
    benchmark::RegisterBenchmark(e.name, [&e](benchmark::State& s) { runKernel(s, e.kernel); })
        ->Arg(1)
        ->Arg(fj_machine_processors())
        ->ArgName("workers")
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
  benchmark::RegisterBenchmark("MemcpyFrame32", MemcpyFrame)->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace
