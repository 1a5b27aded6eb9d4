// Frame geometry, worker pools and random pictures for the kernel tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "zevezazave/frameGeometry.h"
#include "imgproc/mp.h"
#include "platform/forkjoin/forkjoin.h"

inline void setGeometry(int width, int height, int depth = 4) {
  FrameWidth = int16_t(width);
  FrameHeight = int16_t(height);
  FrameDepth = int16_t(depth);
  FramePixelSize = width * height;
  FrameByteSize = FramePixelSize * depth;
  FrameBufferSize = FramePixelSize * (depth > 4 ? depth : 4);
}

// A pool of `workers` for the frame geometry set before; ended when the scope ends.
struct Workers {
  explicit Workers(int workers) {
    MpProcessors = workers;
    MpForkInit();
    MpSpanInit();
  }
  ~Workers() {
    MpForkUnInit();
    MpProcessors = 0;
  }
};

// The kernels split their work over the pool whether or not a test set one up: the pool ends
// with the tests, before the program does.
struct PoolEnd : testing::Environment {
  void TearDown() override { m_kill_procs(); }
};
inline testing::Environment* const PoolEnded = testing::AddGlobalTestEnvironment(new PoolEnd);

// Worker counts every split must survive: one, a few, an odd prime, and the machine's count.
inline std::vector<int> workerCounts() { return {1, 2, 3, 7, fj_machine_processors()}; }

inline std::vector<uint8_t> randomBytes(size_t n, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(n);
  for (auto& b : bytes) b = uint8_t(random());
  return bytes;
}

inline int bytesOfSize(int bits) { return bits / 8; }
