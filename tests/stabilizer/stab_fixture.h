// A stabilizer context over a frame of the test's size, with its own image, FFT and patch
// areas lent as a tracking owner lends them, and random 24-bit textures to track.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "stabilizer/rgbfft.h"
#include "stabilizer/stabContext.h"
#include "zevezazave/frameGeometry.h"

namespace stab_test {

// Every byte uniform, then each pixel the mean of itself and its right and upper neighbours
// (wrapping), so that neighbouring placements differ smoothly but no two patches match.
inline std::vector<uint8_t> texture(int width, int height, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> u(0, 255);
  std::vector<uint8_t> raw(size_t(width) * height * 3), out(raw.size());
  for (uint8_t& b : raw) b = uint8_t(u(rng));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) {
        auto px = [&](int xx, int yy) { return int(raw[(size_t((yy + height) % height) * width + (xx + width) % width) * 3 + c]); };
        out[(size_t(y) * width + x) * 3 + c] = uint8_t((px(x, y) * 2 + px(x + 1, y) + px(x, y + 1)) / 4);
      }
  return out;
}

class StabContext : public ::testing::Test {
 protected:
  static constexpr int Trackers = 4;
  // Room for a 512 x 512 transform and 4 patches of 101 x 101.
  static constexpr uint32_t FftBytes = 24u * 512u * 512u;
  static constexpr uint32_t PatchBytes = 3u * 101u * 101u * Trackers;

  void open(int width, int height, int trackers = Trackers) {
    FrameWidth = int16_t(width);
    FrameHeight = int16_t(height);
    ctx = stabOpen(trackers);
    ASSERT_NE(ctx, nullptr);
    image.assign(size_t(width) * height * 3, 0);
    fft.assign(FftBytes / 24, {});
    patches.assign(PatchBytes, 0);
  }
  // Lends the buffers as tracking does, without entering the mode.
  void lend() {
    stabSetBuffers(ctx, nullptr, 0, image.data(), ctx->frameWidth, nullptr, 0, nullptr, 0, nullptr, 0, nullptr,
                   reinterpret_cast<uint8_t*>(fft.data()), FftBytes, patches.data(), PatchBytes);
  }
  void TearDown() override {
    stabClose(ctx);
    ctx = nullptr;
    FrameWidth = FrameHeight = 0;
  }

  StabStruct* ctx = nullptr;
  std::vector<uint8_t> image, patches;
  std::vector<stabilizer::RgbComplex> fft;
};

}  // namespace stab_test
