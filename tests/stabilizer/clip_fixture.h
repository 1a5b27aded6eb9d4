// A clip for the stabilizer to follow: a smooth texture moving at a constant sub-pixel
// velocity, each frame rendered at its exact offset, read into the context's tracked slot by
// the callback a tracking owner lends, with a record of the frames read.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "tests/imgproc/kernel_fixture.h"
#include "tests/stabilizer/stab_fixture.h"

namespace stab_test {

// A sum of slanted cosines of wavelengths from about 10 to 40 pixels per colour: smooth at
// every sub-pixel offset, and no two placements within a search box alike.
class SmoothTexture {
 public:
  explicit SmoothTexture(unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> angle(0, 2 * M_PI), frequency(0.16, 0.6), amplitude(8, 20);
    for (auto& channel : waves)
      for (Wave& w : channel) {
        const double a = angle(rng), f = frequency(rng);
        w = {f * std::cos(a), f * std::sin(a), angle(rng), amplitude(rng)};
      }
  }
  uint8_t operator()(double x, double y, int c) const {
    double v = 128;
    for (const Wave& w : waves[c]) v += w.amplitude * std::cos(w.fx * x + w.fy * y + w.phase);
    return uint8_t(std::lround(std::fmin(255.0, std::fmax(0.0, v))));
  }

 private:
  struct Wave {
    double fx, fy, phase, amplitude;
  };
  Wave waves[3][6];
};

struct Clip {
  int width = 0, height = 0;
  double vx = 1.37, vy = -0.62;  // pixels a frame
  SmoothTexture texture{11};
  std::set<int> blank;           // frames read as black
  size_t readsBeforeBlank = SIZE_MAX;  // every read after this many is black
  std::vector<int> reads;        // every frame read, in order

  // Frame k shows the texture moved by (k - 1) times the velocity.
  void render(int frame, uint8_t* buffer) const {
    const bool black = blank.count(frame) != 0 || reads.size() > readsBeforeBlank;
    const double ox = vx * (frame - 1), oy = vy * (frame - 1);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c)
          buffer[(size_t(y) * width + x) * 3 + c] = black ? 0 : texture(x - ox, y - oy, c);
  }
  static int32_t read(StabStruct* ctx, int32_t frame, uint8_t* buffer) {
    Clip* clip = static_cast<Clip*>(ctx->readFrame[1].data);
    clip->reads.push_back(frame);
    clip->render(frame, buffer);
    return 1;
  }
};

// A context over the clip, lent buffers as the stabilizer module lends them when stabilising
// (tracked frame, result and work images), without entering the mode.
class ClipContext : public StabContext {
 protected:
  void openClip(int width, int height, int trackers = Trackers) {
    setGeometry(width, height);
    open(width, height, trackers);
    clip.width = width;
    clip.height = height;
    result.assign(image.size(), 0);
    work.assign(size_t(width) * height * 4, 0);
    stabSetBuffers(ctx, nullptr, 0, image.data(), width, nullptr, 0, result.data(), width, work.data(), width,
                   nullptr, reinterpret_cast<uint8_t*>(fft.data()), FftBytes, patches.data(), PatchBytes);
    stabSetCallbacks(ctx, nullptr, nullptr, Clip::read, &clip, nullptr, nullptr, nullptr, nullptr, nullptr);
    ctx->nbFrames = 30;
  }
  void TearDown() override {
    StabContext::TearDown();
    setGeometry(0, 0);
  }
  // The feature's true position at a frame, for one starting at (x, y) in frame 1.
  double trueX(double x, int frame) const { return x + clip.vx * (frame - 1); }
  double trueY(double y, int frame) const { return y + clip.vy * (frame - 1); }

  Clip clip;
  std::vector<uint8_t> result, work;
};

inline void keyAt(ChannelStruct* c, float frame, float value) {
  ChSetValue(c, value);
  ChKey(c, frame, 1);
}

}  // namespace stab_test
