// bench-libs: zelko_imgproc swscale avutil
// The colour kernels and the YUV colour change of 32-bit pixels on a 2048 x 1556 frame, with
// one worker and with one per processor, beside a copy of the frame split the same way and, for
// the 4:2:2 packing, libswscale's RGB24 to UYVY422 conversion in one thread.
#include <benchmark/benchmark.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <cstring>
#include <vector>

#include "zevezazave/frameGeometry.h"
#include "imgproc/ip.h"
#include "imgproc/ip_colour.h"
#include "bench/bench_workers.h"
#include "imgproc/mp.h"
#include "platform/forkjoin/forkjoin.h"

namespace {

// Times one whole-frame kernel per benchmark over a pair of static buffers. A benchmark body hands
// runKernel a lambda; runKernel starts a Pool, which sets the global frame geometry and the
// workers, calls the lambda once untimed, then times it and reports bytes per second. The
// libswscale benchmark shares the buffers but bypasses the pool. Both buffers have room for 4
// bytes a pixel, so the 24-bit kernels fill only part of them.
constexpr int Width = 2048, Height = 1556;
constexpr size_t Pixels = size_t(Width) * Height;

struct Frames {
  std::vector<uint8_t> a, b;
  Frames() : a(Pixels * 4), b(Pixels * 4) {
    // The i / 4096 term shifts the pattern by one every 4096 bytes; i * 7 alone repeats every 256.
    // Byte 0 is 0 and byte 4096 is 28672 + 1, which wraps to 1.
    for (size_t i = 0; i < a.size(); ++i) a[i] = uint8_t(i * 7 + i / 4096);
  }
};

// Built on the first call and kept until exit, so b still holds the output of whichever benchmark
// ran before.
Frames& frames() {
  static Frames f;
  return f;
}

// A pool of `workers` for the frame, its start-up line kept out of the table.
struct Pool {
  // The geometry globals are set before IP_Init and the workers start, so both find this frame's
  // sizes: 3,186,688 pixels and 12,746,752 bytes. The destructor stops the workers but leaves the
  // globals set.
  explicit Pool(int workers) {
    FrameWidth = Width;
    FrameHeight = Height;
    FrameDepth = 4;
    FramePixelSize = Width * Height;
    FrameByteSize = FramePixelSize * 4;
    FrameBufferSize = FrameByteSize;
    IP_Init();
    BenchWorkersStart(workers);
  }
  ~Pool() { BenchWorkersStop(); }
};

// Reads argument 0, so a benchmark that goes through runKernel must be registered with an Arg.
int workersOf(const benchmark::State& state) { return state.range(0) ? fj_machine_processors() : 1; }

// Runs in each worker. MpForkInfo gives that worker's share in pixels, and the factor 3 turns it
// into bytes: an offset of 1000 pixels starts at byte 3000.
void CopyFork(const uint8_t* from, uint8_t* to) {
  int32_t offset, count;
  MpForkInfo(&offset, &count);
  memcpy(to + size_t(offset) * 3, from + size_t(offset) * 3, size_t(count) * 3);
}

// The kernel over the frame, counted as `bytes` a pixel.
template <class K>
void runKernel(benchmark::State& state, K kernel, int64_t bytes = 3) {
  Pool pool(workersOf(state));
  Frames& f = frames();
  // This untimed pass touches the pages of both buffers and takes any first-call cost out of the
  // measurement.
  kernel(f);
  for (auto _ : state) {
    kernel(f);
    benchmark::ClobberMemory();
  }
  // The default of 3 bytes counts 9,560,064 bytes a pass; the 32-bit kernels pass 4, or their rate
  // would come out a quarter too low.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Pixels) * bytes);
}

void Memcpy24(benchmark::State& s) {
  runKernel(s, [](Frames& f) { MpForkVar(CopyFork, FramePixelSize, 2, static_cast<const uint8_t*>(f.a.data()), f.b.data()); });
}
void RgbToYuv24(benchmark::State& s) { runKernel(s, [](Frames& f) { IP_RGB_to_YUV_Buffer(f.a.data(), f.b.data()); }); }
void YuvToRgb24(benchmark::State& s) { runKernel(s, [](Frames& f) { IP_YUV_to_RGB_Buffer(f.a.data(), f.b.data(), 24); }); }
void RgbToHls24(benchmark::State& s) { runKernel(s, [](Frames& f) { IP_RGB_to_HLS_Buffer(f.a.data(), f.b.data()); }); }
void HlsToRgb24(benchmark::State& s) { runKernel(s, [](Frames& f) { IP_HLS_to_RGB_Buffer(f.a.data(), f.b.data(), 0); }); }
void Monochrome24(benchmark::State& s) { runKernel(s, [](Frames& f) { IP_Monochrome_Buffer(f.a.data(), f.b.data()); }); }
void Monochrome32(benchmark::State& s) {
  runKernel(s, [](Frames& f) { IP_Monochrome_Buffer32(f.a.data(), f.b.data()); }, 4);
}
void Chroma32(benchmark::State& s) {
  runKernel(s, [](Frames& f) { IP_ChromaBufferFrom(0x00306090, f.a.data(), f.b.data(), 0, int32_t(Pixels)); }, 4);
}
void Posterise24(benchmark::State& s) { runKernel(s, [](Frames& f) { IP_PosteriseYUV_Buffer(f.a.data(), f.b.data(), 4, 8); }); }
// The 4:2:2 conversions run in the caller whatever the pool.
void PackUyvy(benchmark::State& s) { runKernel(s, [](Frames& f) { IP_RGB_to_UYVY_Buffer(Width, Height, f.a.data(), f.b.data()); }); }
// The rate counts the 3 bytes a pixel of RGB written, not the 2 bytes of UYVY read, so it compares
// directly with PackUyvy.
void UnpackUyvy(benchmark::State& s) { runKernel(s, [](Frames& f) { IP_UYVY_to_RGB_Buffer(Width, Height, f.a.data(), f.b.data()); }); }

// Takes no argument and starts no pool. The context is made and freed outside the loop, so only
// sws_scale is timed.
void SwscaleRgb24ToUyvy(benchmark::State& state) {
  Frames& f = frames();
  SwsContext* context = sws_getContext(Width, Height, AV_PIX_FMT_RGB24, Width, Height, AV_PIX_FMT_UYVY422, SWS_POINT,
                                       nullptr, nullptr, nullptr);
  const uint8_t* in[4] = {f.a.data(), nullptr, nullptr, nullptr};
  uint8_t* out[4] = {f.b.data(), nullptr, nullptr, nullptr};
  // Strides are bytes a row: 6144 for RGB24 and 4096 for UYVY422. Both formats are packed, so only
  // plane 0 is used.
  const int inStride[4] = {Width * 3, 0, 0, 0}, outStride[4] = {Width * 2, 0, 0, 0};
  for (auto _ : state) {
    sws_scale(context, in, inStride, 0, Height, out, outStride);
    benchmark::ClobberMemory();
  }
  sws_freeContext(context);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Pixels) * 3);
}

// Argument 0: one worker; 1: one per processor.
BENCHMARK(Memcpy24)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// Real time is needed because the library's default CPU time covers the calling thread alone and
// would miss the work done in the pool.
BENCHMARK(RgbToYuv24)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(YuvToRgb24)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RgbToHls24)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HlsToRgb24)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Monochrome24)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Monochrome32)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Chroma32)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Posterise24)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PackUyvy)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(UnpackUyvy)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SwscaleRgb24ToUyvy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
