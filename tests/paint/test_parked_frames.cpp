// The save picture, saved mask and mask parked in data frames 0, 1 and 2 of a file-backed
// partition of 2048 x 1556 frames: what each operation reads and writes, the stored 24-bit
// bytes and the flags.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/eval.h"
#include "frames/frames.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "paint/buffers.h"
#include "paint/parked.h"
#include "shell/graphics.h"
#include "tests/zevezazave/fixtures.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr int W = 2048, H = 1556;

// One parked picture: its operations, the buffer its callers pass, its flag and its frame.
struct Parked {
  const char* name;
  void (*ensure)();
  void (*write)(void*);
  void (*read)(void*);
  uint8_t** buffer;
  int32_t* flag;
  int32_t frame;
};
const Parked Pictures[] = {
    {"save", SaveInMemory, WriteSave, ReadSave, &PaintSave, &PaintSaveInMemory, 0},
    {"mask save", MaskSaveInMemory, WriteMaskSave, ReadMaskSave, &PaintMaskSave, &PaintMaskSaveInMemory, 1},
    {"mask", MaskInMemory, WriteMask, ReadMask, &PaintMask, &PaintMaskInMemory, 2},
};

class ParkedFrames : public VolumeFixture {
 protected:
  void SetUp() override {
    savedIP_ = IP_Buffer;
    VolumeFixture::SetUp();
    openVolumeOf(FramesDataFrames + 2, W, H);
    if (HasFatalFailure()) return;
    ZevezAzavePartition = 0;
    FramesMainPid = getpid();
    // A screen the whole frame fits on.
    ScreenMAX_X = 2559, ScreenMAX_Y = 1999;
    MenuFrameCenterX = 1280, MenuFrameCenterY = 1000;
    Tiles = 0;
    FramesSetGeometry(1);
    ASSERT_EQ(FrameWidth, W);
    ASSERT_EQ(FrameHeight, H);
    const size_t size = std::max(size_t(FramePageSize), FrameTransferSize());
    for (auto& b : buffers_) b.assign(size, 0);
    ip_.assign(size, 0);
    IP_Buffer = ip_.data();
    PaintSave = buffers_[0].data();
    PaintMaskSave = buffers_[1].data();
    PaintMask = buffers_[2].data();
    PaintSaveInMemory = PaintMaskSaveInMemory = PaintMaskInMemory = 0;
  }
  void TearDown() override {
    IP_Buffer = savedIP_;
    PaintSave = PaintMaskSave = PaintMask = nullptr;
    PaintSaveInMemory = PaintMaskSaveInMemory = PaintMaskInMemory = 0;
    VolumeFixture::TearDown();
  }

  // The alpha byte of a 32-bit pixel as a mask of the pixel's word.
  static uint32_t alphaMask() { return uint32_t(0xFF) << (8 * IpChannelByte(IP_ALPHA, 4)); }
  // A 32-bit picture whose bytes differ from pixel to pixel and from picture to picture, with
  // every alpha byte `alpha`.
  static void pattern(uint8_t* p, int seed, uint8_t alpha) {
    const uint32_t mask = alphaMask(), a = uint32_t(alpha) * 0x01010101u & mask;
    for (uint32_t i = 0; i < uint32_t(W) * H; ++i) {
      const uint32_t word = (i * 0x01030507u + uint32_t(seed) * 0x4D3B2917u + (i >> 11)) & ~mask;
      const uint32_t full = word | a;
      std::memcpy(p + 4 * size_t(i), &full, 4);
    }
  }
  // Whether the colour bytes of two 32-bit pictures agree.
  static bool sameColours(const uint8_t* x, const uint8_t* y) {
    const uint32_t keep = ~alphaMask();
    for (size_t i = 0; i < size_t(W) * H; ++i) {
      uint32_t u, v;
      std::memcpy(&u, x + 4 * i, 4);
      std::memcpy(&v, y + 4 * i, 4);
      if ((u & keep) != (v & keep)) return false;
    }
    return true;
  }

  template <typename T>
  struct Keep {
    explicit Keep(T& v) : v(v), old(v) {}
    ~Keep() { v = old; }
    T& v;
    T old;
  };
  Keep<int32_t> screenX_{ScreenMAX_X}, screenY_{ScreenMAX_Y}, tiles_{Tiles};
  Keep<int16_t> centreX_{MenuFrameCenterX}, centreY_{MenuFrameCenterY};
  std::vector<uint8_t> buffers_[3], ip_;
  void* savedIP_ = nullptr;
};

TEST_F(ParkedFrames, EachPictureGoesToItsOwnFrameAsTwentyFourBits) {
  std::vector<uint8_t> written[3], stored(FrameTransferSize()), want(size_t(W) * H * 3);
  for (int k = 0; k < 3; ++k) {
    written[k].assign(size_t(W) * H * 4, 0);
    pattern(written[k].data(), k, uint8_t(0x10 + k));
    *Pictures[k].flag = k % 2;
    Pictures[k].write(written[k].data());
    EXPECT_EQ(*Pictures[k].flag, k % 2) << Pictures[k].name;  // a write leaves the flag
  }
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(Pictures[k].name);
    // The frame holds the converter's 24-bit form of what was written.
    ReadFrame(Pictures[k].frame, stored.data());
    IP_PixSizeChange_Buffer(written[k].data(), want.data(), 32, 24);
    EXPECT_EQ(std::memcmp(stored.data(), want.data(), want.size()), 0);
    // Read back, the colour bytes are those written and the alpha bytes the converter's.
    uint8_t* buffer = *Pictures[k].buffer;
    std::memset(buffer, 0xEE, size_t(W) * H * 4);
    *Pictures[k].flag = 0;
    Pictures[k].read(buffer);
    EXPECT_EQ(*Pictures[k].flag, 1);
    EXPECT_TRUE(sameColours(buffer, written[k].data()));
    std::vector<uint8_t> converted(size_t(W) * H * 4);
    IP_PixSizeChange_Buffer(want.data(), converted.data(), 24, 32);
    EXPECT_EQ(std::memcmp(buffer, converted.data(), converted.size()), 0);
  }
}

TEST_F(ParkedFrames, AlphaAfterAReadIsTheConvertersWhateverWasWritten) {
  std::vector<uint8_t> first(size_t(W) * H * 4), second(size_t(W) * H * 4);
  pattern(first.data(), 5, 0x00);
  WriteSave(first.data());
  ReadSave(PaintSave);
  std::memcpy(first.data(), PaintSave, first.size());
  pattern(second.data(), 5, 0xA5);
  WriteSave(second.data());
  ReadSave(PaintSave);
  EXPECT_EQ(std::memcmp(first.data(), PaintSave, first.size()), 0);
}

TEST_F(ParkedFrames, EnsureReadsOnlyWhileTheFrameCopyIsCurrent) {
  std::vector<uint8_t> picture(size_t(W) * H * 4);
  for (const Parked& p : Pictures) {
    SCOPED_TRACE(p.name);
    pattern(picture.data(), p.frame + 10, 0);
    p.write(picture.data());
    uint8_t* buffer = *p.buffer;
    std::memset(buffer, 0xEE, size_t(W) * H * 4);
    p.ensure();
    EXPECT_EQ(*p.flag, 1);
    EXPECT_TRUE(sameColours(buffer, picture.data()));
    // The memory copy is current now: a second call reads nothing over a change made to it.
    std::memset(buffer, 0x11, size_t(W) * H * 4);
    p.ensure();
    EXPECT_EQ(buffer[0], 0x11);
    EXPECT_EQ(buffer[size_t(W) * H * 4 - 1], 0x11);
  }
}

}  // namespace
