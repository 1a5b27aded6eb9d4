// A keyer instance on a small frame: the frame geometry, the buffers of the matte engine's
// slots, and the instance opened for each test and closed after it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "channels/channel.h"
#include "keyer/keyInstance.h"
#include "tests/imgproc/kernel_fixture.h"

class KeyFixture : public ::testing::Test {
 protected:
  static constexpr int W = 32, H = 16;

  void SetUp() override { open(W, H); }
  void TearDown() override {
    KeyClose(&k);
    KeyBuffers = {};
    KeyRows.frame.Value = 1;
    KeyNoHistogram = KeyPlaying = KeyEngineMode = 0;
    MpSpanSetBox(0);
  }

  void open(int w, int h) {
    setGeometry(w, h);
    // The plane after a 24-bit picture starts on a 4-byte boundary, up to 3 bytes past
    // three-quarters of the buffer.
    for (auto& b : buffers) b.assign(size_t(FrameBufferSize) + 4, 0);
    KeyBuffers = {};
    KeyBuffers.converted = buffers[0].data();
    KeyBuffers.matte = KeyMatteFromBuffer(buffers[1].data());
    KeyBuffers.view = buffers[1].data();
    KeyBuffers.mask = buffers[2].data();
    KeyBuffers.frontMatte = buffers[3].data();
    KeyBuffers.backMatte = buffers[4].data();
    KeyBuffers.result = buffers[5].data();
    MpSpanSetBox(0);
    KeyRows.frame = {};
    KeyRows.frame.Value = 1, KeyRows.frame.Max = 1000, KeyRows.frame.Min = 1;
    KeyClose(&k);
    k = KeyOpen();
  }

  // The node at a path of names below "Keyer", or null.
  ChannelStruct* at(const char* path) { return ChGetFromFullName(k->channels.root, path); }

  static float value(ChannelStruct* c) { return ChGetCurrentValue(c); }

  KeyStruct* k = nullptr;
  std::vector<uint8_t> buffers[6];
};
