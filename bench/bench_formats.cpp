// bench-libs: zelko_imagefiles
// A 2048x1556 RGB picture saved and loaded as TIFF, Targa, Cineon and Wavefront RLA through
// the image library, against a bare libtiff scanline loop over the same TIFF and a plain read
// of each file's bytes.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <tiffio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "imagefiles/im.h"

namespace {

constexpr int W = 2048, H = 1556;
constexpr int Cineon = 1, Targa = 5, Tiff = 7, Wave = 8;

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

std::string path(int type) {
  return std::string("/tmp/zelko-bench-") + std::to_string(getpid()) + "." + IM_TypeExt(type);
}

void BM_Save(benchmark::State& state) {
  Picture p;
  const int type = int(state.range(0));
  const std::string file = path(type);
  for (auto _ : state)
    if (IM_Write(file.c_str(), type, &p.image) != 0) state.SkipWithError("write failed");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.data.size()));
  state.SetLabel(IM_TypeName(type));
  unlink(file.c_str());
}

void BM_Load(benchmark::State& state) {
  Picture p;
  const int type = int(state.range(0));
  const std::string file = path(type);
  IM_Write(file.c_str(), type, &p.image);
  for (auto _ : state)
    if (IM_Read(file.c_str(), type, &p.image, 0, 0) != 0) state.SkipWithError("read failed");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.data.size()));
  state.SetLabel(IM_TypeName(type));
  unlink(file.c_str());
}

// libtiff alone: every scanline of the same file read into one buffer.
void BM_TiffScanlines(benchmark::State& state) {
  Picture p;
  const std::string file = path(Tiff);
  IM_Write(file.c_str(), Tiff, &p.image);
  std::vector<uint8_t> line(size_t(W) * 3);
  for (auto _ : state) {
    TIFF* tif = TIFFOpen(file.c_str(), "r");
    for (uint32_t r = 0; r < uint32_t(H); ++r) TIFFReadScanline(tif, line.data(), r, 0);
    TIFFClose(tif);
    benchmark::DoNotOptimize(line.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.data.size()));
  unlink(file.c_str());
}

// The floor: the file's bytes read into memory, nothing decoded.
void BM_PlainRead(benchmark::State& state) {
  Picture p;
  const int type = int(state.range(0));
  const std::string file = path(type);
  IM_Write(file.c_str(), type, &p.image);
  std::vector<uint8_t> buffer(p.data.size() * 2 + 1024 * 1024);
  for (auto _ : state) {
    int fd = open(file.c_str(), O_RDONLY);
    ssize_t n = 0, got;
    while ((got = read(fd, buffer.data() + n, buffer.size() - size_t(n))) > 0) n += got;
    close(fd);
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.data.size()));
  state.SetLabel(IM_TypeName(type));
  unlink(file.c_str());
}

}  // namespace

BENCHMARK(BM_Save)->Arg(Tiff)->Arg(Targa)->Arg(Cineon)->Arg(Wave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Arg(Tiff)->Arg(Targa)->Arg(Cineon)->Arg(Wave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiffScanlines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead)->Arg(Tiff)->Arg(Targa)->Arg(Cineon)->Arg(Wave)->Unit(benchmark::kMillisecond);
