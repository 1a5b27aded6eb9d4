// The save picture, saved mask and mask parked in data frames 0, 1 and 2 of a file-backed
// partition of 2048 x 1556 frames: what each operation reads and writes, the stored 24-bit
// bytes and the flags; and their write at the end of a stay with a wide canvas.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/eval.h"
#include "frames/frames.h"
#include "frames/memory.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "paint/buffers.h"
#include "paint/entry.h"
#include "paint/paint.h"
#include "paint/parked.h"
#include "shell/graphics.h"
#include "shell/viewer.h"
#include "tests/paint/keep.h"
#include "tests/zevezazave/fixtures.h"
#include "tests/paint/paint_volume_screen.h"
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

// The end of a stay writes the parked pictures held in memory. On colour-index graphics with a
// viewer larger than the frame the saved mask lies in the wide block, here from the allocator
// (no auxiliary pool), which the release frees: the pictures are written first.
class ParkedAtTheEnd : public VolumeFixture {
 protected:
  template <typename T>
  using Keep = paint_test::Keep<T>;
  static inline uint8_t** const named_[] = {&FrameA, &FrameB, &FrameC, &FrameD, &FrameE, &FrameF,
                                            &FrameG, &FrameH, &FrameI, &FrameJ, &FrameK, &FrameL,
                                            &FrameM, &FrameN, &FrameO, &FrameP, &FrameQ};
  Keep<uint8_t*> kA{FrameA}, kB{FrameB}, kC{FrameC}, kD{FrameD}, kE{FrameE}, kF{FrameF}, kG{FrameG}, kH{FrameH},
      kI{FrameI}, kJ{FrameJ}, kK{FrameK}, kL{FrameL}, kM{FrameM}, kN{FrameN}, kO{FrameO}, kP{FrameP}, kQ{FrameQ};
  Keep<uint8_t*> kd{PaintDestination}, kz{PaintZBuffer}, kbb{PaintBackBuffer}, kum{PaintUndoMaskSave},
      ks{PaintSave}, km{PaintMask}, kms{PaintMaskSave}, ksh{PaintShowBuffer}, ksrc{PaintMaskSource},
      ku{PaintUndoSave}, kdm{PaintDestMaskBuffer}, kt2{PaintTmp2}, kfb{PaintFilterBuffer}, kp1{PaintPrevious1},
      kp2{PaintPrevious2}, kp3{PaintPrevious3};
  Keep<uint8_t**> ktable{FrameBuffers};
  Keep<void*> kip{IP_Buffer};
  Keep<int16_t> kaux{MemoryAuxBuffers}, kvx{ViewingFrameBufferX}, kvxx{ViewingFrameBufferXX},
      kvy{ViewingFrameBufferY}, kvyy{ViewingFrameBufferYY}, kcx{PaintFrameBufferX}, kcxx{PaintFrameBufferXX},
      kcy{PaintFrameBufferY}, kcyy{PaintFrameBufferYY}, kcw{PaintFrameBufferWidth}, kch{PaintFrameBufferHeight},
      kmcx{MenuFrameCenterX}, kmcy{MenuFrameCenterY};
  Keep<int32_t> krgb{GraphicsRGB}, kwide{PaintWideScreen}, ksim{PaintSaveInMemory}, kmsim{PaintMaskSaveInMemory},
      kmim{PaintMaskInMemory}, kscreenX{ScreenMAX_X}, kscreenY{ScreenMAX_Y}, ktiles{Tiles};
  uint8_t* table_[MemoryNamedBuffers] = {};
  std::vector<uint8_t> pool_, ip_;

  void SetUp() override {
    VolumeFixture::SetUp();
    openVolume(FramesDataFrames + 2);
    if (HasFatalFailure()) return;
    paint_test::PaintVolumeScreen();
    const size_t page = std::max(size_t(FramePageSize), FrameTransferSize());
    pool_.assign(size_t(MemoryNamedBuffers) * page, 0);
    for (int i = 0; i < MemoryNamedBuffers; ++i) *named_[i] = table_[i] = pool_.data() + size_t(i) * page;
    FrameBuffers = table_;
    MemoryAuxBuffers = 0;
    ip_.assign(page, 0);
    IP_Buffer = ip_.data();
    // A viewer of twice the frame each way: a wide block of 16 canvas areas, large enough that
    // the allocator returns it to the system when it is freed.
    ViewingFrameBufferX = 0, ViewingFrameBufferXX = int16_t(2 * FrameWidth - 1);
    ViewingFrameBufferY = 0, ViewingFrameBufferYY = int16_t(2 * FrameHeight);
    GraphicsRGB = 0;
  }
  void TearDown() override {
    if (PaintIP_Buffer) PaintReleaseBuffers();
    VolumeFixture::TearDown();
  }
};

TEST_F(ParkedAtTheEnd, ThePicturesAreWrittenBeforeTheWideBlockIsFreed) {
  PaintSetupBuffers();
  ASSERT_EQ(gPaintUseMallocBuffers, 1);
  ASSERT_EQ(PaintMaskSave, PaintWideShowBuffer);
  const size_t bytes = size_t(FramePixelSize) * 4;
  std::vector<uint8_t> pictures[3];
  uint8_t* const buffers[3] = {PaintSave, PaintMaskSave, PaintMask};
  for (int k = 0; k < 3; ++k) {
    pictures[k].resize(bytes);
    for (size_t i = 0; i < bytes; ++i) pictures[k][i] = uint8_t(i * (k + 3) + i / 251 + 40 * k);
    std::memcpy(buffers[k], pictures[k].data(), bytes);
  }
  PaintSaveInMemory = PaintMaskSaveInMemory = PaintMaskInMemory = 1;
  p_parkAndReleaseBuffers();
  EXPECT_EQ(PaintIP_Buffer, nullptr);
  EXPECT_EQ(IP_Buffer, ip_.data());
  std::vector<uint8_t> stored(ip_.size()), want(static_cast<size_t>(FrameByteSize));
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    ReadFrame(k, stored.data());
    IP_PixSizeChange_Buffer(pictures[k].data(), want.data(), 32, 24);
    EXPECT_EQ(std::memcmp(stored.data(), want.data(), want.size()), 0) << "frame " << k;
  }
}

}  // namespace
