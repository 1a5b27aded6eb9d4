// bench-libs: zelko_imgproc
// Each kernel on a 2048 x 1556 frame with one worker and with one per processor, and the cost of
// an empty fork. Each kernel reports the bytes it moves (every buffer it reads and every buffer
// it writes, whole rows for the zooms, which touch every cache line of the rows they sample) and,
// measured in the same run with the same workers, the rate of a copy moving as many bytes
// (memcpy_bytes_per_second) and its own rate as a share of that (vs_memcpy).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <functional>
#include <vector>

#include "zevezazave/frameGeometry.h"
#include "imgproc/ip.h"
#include "bench/bench_smoke.h"
#include "bench/bench_workers.h"
#include "imgproc/mp.h"
#include "platform/forkjoin/forkjoin.h"

namespace {

constexpr int Width = 2048, Height = 1556;

constexpr int64_t Pixels = int64_t(Width) * Height;

// Every measurement, of a kernel and of its reference copy, works on buffers that are not in
// the caches: the kernels rotate through a ring of frames and accumulators, the copy through a
// ring of source and destination regions, each ring several times the size of the last-level
// cache, so that each call reads and writes memory as a call on a fresh frame does.
// A test run fills shorter rings (each copy region still holds twice the largest copy).
const size_t FrameRing = size_t(BenchSmokeOr(8, 2)), AccumulatorRing = size_t(BenchSmokeOr(4, 1));
const size_t CopyArena = size_t(BenchSmokeOr(512, 128)) << 20;

struct Frames {
  // The operands of the current call.
  uint8_t *a = nullptr, *b = nullptr, *r = nullptr;
  std::vector<uint8_t> as, bs, rs;
  std::vector<int32_t> accs;
  std::vector<uint8_t> from, to;
  size_t slot = 0;
  Frames()
      : as(FrameRing * size_t(Pixels) * 4), bs(as.size()), rs(as.size()), accs(AccumulatorRing * size_t(Pixels) * 4),
        from(CopyArena), to(CopyArena) {
    for (size_t i = 0; i < as.size(); ++i) as[i] = uint8_t(i * 7), bs[i] = uint8_t(i * 13 + 5), rs[i] = 0;
    for (size_t i = 0; i < from.size(); ++i) from[i] = uint8_t(i), to[i] = 0;
    next();
  }
  // Moves the operands and the accumulator to the next frames of the rings.
  void next() {
    size_t frame = slot % FrameRing, accumulator = slot % AccumulatorRing;
    ++slot;
    a = as.data() + frame * size_t(Pixels) * 4;
    b = bs.data() + frame * size_t(Pixels) * 4;
    r = rs.data() + frame * size_t(Pixels) * 4;
    IP_AcbufBuffer = accs.data() + accumulator * size_t(Pixels) * 4;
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
  frames().next();
  // The start-up line of the pool would interleave with the benchmark table.
  BenchWorkersStart(workers);
}

void tearDown() { BenchWorkersStop(); }

void EmptyFork(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}

using Kernel = std::function<void(Frames&)>;

struct Entry {
  const char* name;
  Kernel kernel;
  int64_t bytes;  // moved by one call; 0 for no reference
};

void CopyFork(const uint8_t* from, uint8_t* to) {
  int32_t offset, count;
  MpForkInfo(&offset, &count);
  memcpy(to + offset, from + offset, size_t(count));
}

// Bytes a second that a copy moves (read and written) with the pool set up: `bytes` moved,
// that is bytes / 2 copied, split over the workers, each copy from and to the next regions of
// the copy rings.
double copyRate(Frames& f, int64_t bytes, int64_t repeats) {
  auto copied = int32_t(bytes / 2);
  size_t slots = std::max<size_t>(2, CopyArena / size_t(copied));
  auto copy = [&](int64_t i) {
    size_t at = size_t(i) % slots * size_t(copied);
    MpForkVar(CopyFork, copied, 2, static_cast<const uint8_t*>(f.from.data() + at), f.to.data() + at);
  };
  copy(0);
  auto start = std::chrono::steady_clock::now();
  for (int64_t i = 1; i <= repeats; ++i) {
    copy(i);
    benchmark::ClobberMemory();
  }
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return double(copied) * 2 * double(repeats) / took.count();
}

void runKernel(benchmark::State& state, const Entry& e) {
  setUp(int(state.range(0)));
  Frames& f = frames();
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    f.next();
    e.kernel(f);
    benchmark::DoNotOptimize(f.r);
    benchmark::ClobberMemory();
  }
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (e.bytes > 0 && state.iterations() > 0) {
    state.SetBytesProcessed(int64_t(state.iterations()) * e.bytes);
    double rate = double(e.bytes) * double(state.iterations()) / took.count();
    double reference = copyRate(f, e.bytes, std::max<int64_t>(5, std::min<int64_t>(state.iterations(), 50)));
    state.counters["memcpy_bytes_per_second"] = benchmark::Counter(reference);
    state.counters["vs_memcpy"] = benchmark::Counter(rate / reference);
  }
  tearDown();
}

// Bytes of a frame of the given bytes a pixel, and of its rows.
constexpr int64_t frame(int bytes) { return Pixels * bytes; }
constexpr int64_t rows(int64_t count, int bytes) { return count * Width * bytes; }

const std::vector<Entry>& entries() {
  static const std::vector<Entry> list = {
      {"Add32", [](Frames& f) { IP_Add_Buffer(f.a, f.b, f.r, 32); }, 3 * frame(4)},
      {"Add24", [](Frames& f) { IP_Add_Buffer(f.a, f.b, f.r, 24); }, 3 * frame(3)},
      {"Subtract32", [](Frames& f) { IP_Subtract_Buffer(f.a, f.b, f.r, 32); }, 3 * frame(4)},
      {"Mix32", [](Frames& f) { IP_Mix_Buffer(f.a, f.b, f.r, 0.3f, 32); }, 3 * frame(4)},
      {"Blend32", [](Frames& f) { IP_Blend_Buffer(f.a, f.b, f.r, 0.4f, 32); }, 3 * frame(4)},
      {"Xor32", [](Frames& f) { IP_Xor_Buffer(f.a, f.b, f.r, 32); }, 3 * frame(4)},
      {"Multiply32", [](Frames& f) { IP_Multiply_Buffer(f.a, f.b, f.r, 32); }, 3 * frame(4)},
      {"Max24", [](Frames& f) { MpForkVar(IP_Max_Buffer, FramePixelSize, 3, f.a, f.b, f.r); },
       3 * frame(3)},
      {"Min24", [](Frames& f) { MpForkVar(IP_Min_Buffer, FramePixelSize, 3, f.a, f.b, f.r); },
       3 * frame(3)},
      {"NonAddMin32", [](Frames& f) { IP_Non_Add_Min_Buffer(f.a, f.r, 32); }, 3 * frame(4)},
      {"NonAddMax24", [](Frames& f) { IP_Non_Add_Max_Buffer(f.a, f.r, 24); }, 3 * frame(3)},
      {"Superimpose24", [](Frames& f) { IP_Superimpose_Buffer(f.a, f.b, f.r, 60, 40); },
       3 * frame(3)},
      {"ZoomHalf32", [](Frames& f) { IP_Zoom_Buffer(f.a, Width, Height, Width / 2, Height / 2, f.r, 32); },
       rows(Height / 2, 4) + frame(4) / 4},
      {"ZoomTo720x486x24", [](Frames& f) { IP_Zoom_Buffer(f.a, Width, Height, 720, 486, f.r, 24); },
       rows(486, 3) + 720 * 486 * 3},
      {"CopyChannel32", [](Frames& f) { IP_CopyChannel_Buffer(f.a, f.r, 1, 7, 32, 32); }, 3 * frame(4)},
      {"PixSizeChange32to24", [](Frames& f) { IP_PixSizeChange_Buffer(f.a, f.r, 32, 24); },
       frame(4) + frame(3)},
      {"PixSizeChangeSoft24to32", [](Frames& f) { IP_PixSizeChange_Buffer_Soft(f.a, f.r, 24, 32); },
       frame(3) + 2 * frame(4)},
      {"Reframe32", [](Frames& f) { IP_Reframe_Buffer(f.a, -100, -50, 1899, 1499, f.r, 0, 0, Width - 1, Height - 1, 32); },
       frame(4) + 1900 * 1500 * 4},
      {"Clear32", [](Frames& f) { IP_Clear_Buffer(f.r, 0x11223344, 32); }, frame(4)},
      {"AcbufAccumulate32", [](Frames& f) { IP_acbuf_32(IP_AC_ACCUMULATE, 0.25f, f.a); },
       2 * frame(16) + frame(4)},
      {"AcbufReturn24", [](Frames& f) { IP_acbuf(IP_AC_RETURN, 0.5f, f.r); }, frame(16) + frame(3)},
      {"AcbufOffset32", [](Frames& f) { IP_acbuf_32_offset(IP_AC_ACCUMULATE, 1.0f, f.a, 3, -2); },
       2 * frame(16) + frame(4)},
      {"ChannelAcbuf32", [](Frames& f) { IP_Channel_acbuf_32(IP_AC_ACCUMULATE, 0.5f, f.a, 3); },
       2 * frame(16) + frame(4)},
      {"EmptyForkVar", [](Frames&) { MpForkVar(EmptyFork, FramePixelSize, 6, 1, 2, 3, 4, 5, 6); }, 0},
  };
  return list;
}

const bool Registered = [] {
  for (const auto& e : entries())
    benchmark::RegisterBenchmark(e.name, [&e](benchmark::State& s) { runKernel(s, e); })
        ->Arg(1)
        ->Arg(fj_machine_processors())
        ->ArgName("workers")
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
  return true;
}();

}  // namespace
