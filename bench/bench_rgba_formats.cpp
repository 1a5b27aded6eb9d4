// bench-libs: zelko_imagefiles
// A 2048x1556 RGBA picture saved and loaded as TDI and as Softimage through the image
// library, against a plain read of each file's bytes.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "imagefiles/im.h"

namespace {

// Saves one synthetic picture in the format chosen by the benchmark argument and times writing it,
// decoding it, and reading its raw bytes. The two reading benchmarks write their file before the
// loop, and each benchmark deletes its file at the end. All rates use the same in-memory picture
// size, not the file's size, so they compare across formats.
constexpr int W = 2048, H = 1556;
constexpr int Softimage = 4, Tdi = 6;

// image points into data and alpha, which must be declared before it; a copied Picture would still
// point at the original's pixels.
struct Picture {
  std::vector<uint8_t> data = std::vector<uint8_t>(size_t(W) * H * 3);
  std::vector<uint8_t> alpha = std::vector<uint8_t>(size_t(W) * H * 3);
  IM_Image image{data.data(), alpha.data(), W, H, 2, 0};
  Picture() {
    // Smooth gradients with flat areas, as film frames have; a matte with a soft edge.
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const size_t at = size_t(3 * (y * W + x));
        // Past the flat quarter, x = 800, y = 60, b = 1 gives 100 + 10 + 40 = 150; sums above 255
        // wrap.
        for (int b = 0; b < 3; ++b)
          data[at + size_t(b)] = uint8_t(x < W / 4 ? 16 : (x / 8 + y / 6 + b * 40));
        // Only the third byte of each alpha pixel is set. The edge falls from 255 at x = 1024 to 1
        // at x = 1278.
        alpha[at + 2] = uint8_t(x < W / 2 ? 255 : x < W / 2 + 255 ? W / 2 + 255 - x : 0);
      }
  }
};

std::string path(int type) {
  // The process id keeps simultaneous runs off each other's files.
  return std::string("/tmp/zelko-bench-") + std::to_string(getpid()) + "." + IM_TypeExt(type);
}

int64_t pictureBytes() { return int64_t(W) * H * 4; }

void BM_Save(benchmark::State& state) {
  Picture p;
  const int type = int(state.range(0));
  const std::string file = path(type);
  for (auto _ : state)
    if (IM_Write(file.c_str(), type, &p.image) != 0) state.SkipWithError("write failed");
  state.SetBytesProcessed(int64_t(state.iterations()) * pictureBytes());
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
  state.SetBytesProcessed(int64_t(state.iterations()) * pictureBytes());
  state.SetLabel(IM_TypeName(type));
  unlink(file.c_str());
}

// The floor: the file's bytes read into memory, nothing decoded.
void BM_PlainRead(benchmark::State& state) {
  Picture p;
  const int type = int(state.range(0));
  const std::string file = path(type);
  IM_Write(file.c_str(), type, &p.image);
  // Room to spare over the picture's size, because a full buffer would end the read loop before
  // the end of the file.
  std::vector<uint8_t> buffer(size_t(pictureBytes()) * 2 + 1024 * 1024);
  for (auto _ : state) {
    int fd = open(file.c_str(), O_RDONLY);
    // read may return less than was asked, so the loop adds up the pieces until it gets 0 or an
    // error.
    ssize_t n = 0, got;
    while ((got = read(fd, buffer.data() + n, buffer.size() - size_t(n))) > 0) n += got;
    close(fd);
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * pictureBytes());
  state.SetLabel(IM_TypeName(type));
  unlink(file.c_str());
}

}  // namespace

BENCHMARK(BM_Save)->Arg(Tdi)->Arg(Softimage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Arg(Tdi)->Arg(Softimage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead)->Arg(Tdi)->Arg(Softimage)->Unit(benchmark::kMillisecond);
