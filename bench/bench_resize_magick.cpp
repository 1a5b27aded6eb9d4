// bench-libs: zelko_image PkgConfig::MAGICKPP
// The Mitchell resize of a 2048x1556 RGB picture to 720x486 as an import runs it (filterzoom
// over each of the three channels in turn), against ImageMagick's Mitchell resize of the
// same picture.
#include <benchmark/benchmark.h>

#include <Magick++.h>

#include <cstring>
#include <vector>

#include "platform/image/filterzoom.h"

namespace {

// Times the same Mitchell reduction of an interleaved RGB picture done in two ways.
// BM_ImportMitchell runs filterzoom once a channel, with source and sink carrying rows between the
// interleaved bytes and 16-bit rows, while BM_MagickMitchell resizes all channels in one call.
// Both count the bytes of the source picture, so their rates compare directly.
constexpr int SW = 2048, SH = 1556, DW = 720, DH = 486;

std::vector<uint8_t> Picture() {
  std::vector<uint8_t> p(size_t(SW) * SH * 3);
  for (int y = 0; y < SH; ++y)
    for (int x = 0; x < SW; ++x)
      for (int c = 0; c < 3; ++c) p[(size_t(y) * SW + x) * 3 + c] = uint8_t((x * (7 + c) + y * 3) & 255);
  return p;
}

struct Channel {
  const uint8_t* in;
  uint8_t* out;
  int byte;
};

void source(void* c, int16_t* row, int32_t y) {
  auto* ch = static_cast<Channel*>(c);
  // Row 1 of channel 2 starts at byte 1 * 6144 + 2 = 6146.
  const uint8_t* p = ch->in + size_t(y) * SW * 3 + ch->byte;
  for (int x = 0; x < SW; ++x) row[x] = p[3 * x];
}

void sink(void* c, const int16_t* row, int32_t y) {
  auto* ch = static_cast<Channel*>(c);
  uint8_t* p = ch->out + size_t(y) * DW * 3 + ch->byte;
  // The Mitchell filter has negative lobes, so values can overshoot the byte range; without the
  // clamp -3 would wrap to 253.
  for (int x = 0; x < DW; ++x) p[3 * x] = uint8_t(row[x] < 0 ? 0 : row[x] > 255 ? 255 : row[x]);
}

void BM_ImportMitchell(benchmark::State& state) {
  const std::vector<uint8_t> in = Picture();
  std::vector<uint8_t> out(size_t(DW) * DH * 3);
  for (auto _ : state) {
    for (int byte = 0; byte < 3; ++byte) {
      Channel ch{in.data(), out.data(), byte};
      filterzoom(source, sink, &ch, SW, SH, DW, DH, FilterMitchell, 1.0f);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * SW * SH * 3);
}
BENCHMARK(BM_ImportMitchell)->Unit(benchmark::kMillisecond);

void BM_MagickMitchell(benchmark::State& state) {
  Magick::InitializeMagick(nullptr);
  const std::vector<uint8_t> in = Picture();
  const Magick::Image original(SW, SH, "RGB", Magick::CharPixel, in.data());
  for (auto _ : state) {
    // resize changes the image in place, so each iteration needs its own copy of the original.
    Magick::Image image(original);
    image.filterType(Magick::MitchellFilter);
    // The "!" forces the exact size; without it the aspect ratio would be kept, giving about 640 x
    // 486.
    image.resize(Magick::Geometry("720x486!"));
    benchmark::DoNotOptimize(image.columns());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * SW * SH * 3);
}
BENCHMARK(BM_MagickMitchell)->Unit(benchmark::kMillisecond);

}  // namespace
