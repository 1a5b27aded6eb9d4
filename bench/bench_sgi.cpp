// bench-libs: zelko_imagefiles
// A 2048x1556 RGB SGI picture loaded and saved through the image library, verbatim and
// run-length, against a plain read of the same file's bytes into memory.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "imagefiles/im.h"

namespace {

constexpr int W = 2048, H = 1556;

struct Picture {
  std::vector<uint8_t> data = std::vector<uint8_t>(size_t(W) * H * 3);
  IM_Image image{data.data(), nullptr, W, H, 1, 0};
  Picture() {
    // Smooth gradients with some flat areas, as film frames have.
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        for (int b = 0; b < 3; ++b)
          data[size_t(3 * (y * W + x) + b)] = uint8_t(x < W / 4 ? 16 : (x / 8 + y / 6 + b * 40));
  }
};

std::string path(int compression) {
  return std::string("/tmp/zelko-bench-") + std::to_string(getpid()) + "-" +
         std::to_string(compression) + ".sgi";
}

void BM_SgiSave(benchmark::State& state) {
  Picture p;
  p.image.compression = int32_t(state.range(0));
  const std::string file = path(int(state.range(0)));
  for (auto _ : state)
    if (IM_Write(file.c_str(), 3, &p.image) != 0) state.SkipWithError("write failed");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.data.size()));
  unlink(file.c_str());
}

void BM_SgiLoad(benchmark::State& state) {
  Picture p;
  p.image.compression = int32_t(state.range(0));
  const std::string file = path(int(state.range(0)));
  IM_Write(file.c_str(), 3, &p.image);
  for (auto _ : state)
    if (IM_Read(file.c_str(), 3, &p.image, 0, 0) != 0) state.SkipWithError("read failed");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.data.size()));
  unlink(file.c_str());
}

// The floor: the file's bytes read into memory, nothing decoded.
void BM_PlainRead(benchmark::State& state) {
  Picture p;
  p.image.compression = int32_t(state.range(0));
  const std::string file = path(int(state.range(0)));
  IM_Write(file.c_str(), 3, &p.image);
  std::vector<uint8_t> buffer(p.data.size() + 1024 * 1024);
  for (auto _ : state) {
    int fd = open(file.c_str(), O_RDONLY);
    ssize_t n = 0, got;
    while ((got = read(fd, buffer.data() + n, buffer.size() - size_t(n))) > 0) n += got;
    close(fd);
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.data.size()));
  unlink(file.c_str());
}

}  // namespace

BENCHMARK(BM_SgiSave)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SgiLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
