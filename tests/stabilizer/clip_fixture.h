// A clip for the stabilizer to follow: a smooth texture moving at a constant sub-pixel
// velocity, each frame rendered at its exact offset, read into the context's tracked slot by
// the callback a tracking owner lends, with a record of the frames read.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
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
  // The texture moved by (ox, oy) into a 24-bit picture; each wave's cosine split into its
  // row and column terms, so a frame costs a few products a pixel.
  void render(uint8_t* buffer, int width, int height, double ox, double oy) const {
    std::vector<double> value(static_cast<size_t>(width) * size_t(height));
    for (int c = 0; c < 3; ++c) {
      std::fill(value.begin(), value.end(), 128.0);
      for (const Wave& w : waves[c]) {
        std::vector<double> cx(static_cast<size_t>(width)), sx(static_cast<size_t>(width));
        for (int x = 0; x < width; ++x) {
          cx[size_t(x)] = w.amplitude * std::cos(w.fx * (x - ox));
          sx[size_t(x)] = w.amplitude * std::sin(w.fx * (x - ox));
        }
        for (int y = 0; y < height; ++y) {
          const double b = w.fy * (y - oy) + w.phase, cy = std::cos(b), sy = std::sin(b);
          double* row = &value[size_t(y) * width];
          for (int x = 0; x < width; ++x) row[x] += cx[size_t(x)] * cy - sx[size_t(x)] * sy;
        }
      }
      for (size_t p = 0; p < value.size(); ++p) buffer[p * 3 + size_t(c)] = byte(value[p]);
    }
  }

 private:
  static uint8_t byte(double v) { return uint8_t(std::lround(std::fmin(255.0, std::fmax(0.0, v)))); }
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
    if (blank.count(frame) != 0 || reads.size() > readsBeforeBlank)
      std::fill(buffer, buffer + size_t(width) * height * 3, uint8_t(0));
    else
      std::copy_n(picture(frame).data(), size_t(width) * height * 3, buffer);
  }
  // Each frame is rendered once.
  const std::vector<uint8_t>& picture(int frame) const {
    std::vector<uint8_t>& p = rendered[frame];
    if (p.empty()) {
      p.resize(size_t(width) * height * 3);
      texture.render(p.data(), width, height, vx * (frame - 1), vy * (frame - 1));
    }
    return p;
  }
  mutable std::map<int, std::vector<uint8_t>> rendered;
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
    clip.rendered.clear();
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
