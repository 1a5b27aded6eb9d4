// The DVE's inputs: the readers' frame choice with lock frames and empty clips, the reloads
// that input corrections cause, what a change of the channels re-prepares, and the prepared
// front's colour and alpha by matte mode, transparency and front mode, in software and in
// the alpha planes, and a crop softness too large for 16 bits.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "colour/corr.h"
#include "dve/input_frames.h"
#include "imgproc/ip_buffer.h"
#include "platform/bytes/bigendian.h"
#include "shell/graphics.h"
#include "tests/dve/dve_fixture.h"
#include "zevezazave/frameGeometry.h"

namespace {

class DveInputsTest : public DveFixture {
 protected:
  void SetUp() override {
    DveFixture::SetUp();
    Dve(0);
    scratch.emplace();
    CurrentFrontFrame = CurrentBackFrame = CurrentMatteFrame = CurrentEffectFrame = -1;
    served.clear();
  }
  void TearDown() override {
    scratch.reset();
    for (Correction** c : {&DveFrontCorrection, &DveBackCorrection, &DveMatteCorrection})
      if (*c) CorrDispose(c);
    DveDisplacementClipIn = 0;
    DveShadowMode = 0;
    GraphicsAlpha = 0;
    DveFixture::TearDown();
  }
  // The frame number the buffer's first four bytes carry (the store's frames hold their own).
  static int32_t held(const uint8_t* buffer) { return int32_t(be::get32(buffer)); }
  static void fill24(uint8_t* buffer, uint8_t b, uint8_t g, uint8_t r) {
    for (int32_t i = 0; i < FramePixelSize; ++i) buffer[i * 3] = b, buffer[i * 3 + 1] = g, buffer[i * 3 + 2] = r;
  }
  // A matte that grows across the columns: 4 x column.
  static void ramp(uint8_t* buffer) {
    for (int32_t y = 0; y < FrameHeight; ++y)
      for (int32_t x = 0; x < FrameWidth; ++x) std::fill_n(buffer + (size_t(y) * FrameWidth + x) * 3, 3, uint8_t(x * 4));
  }
  static const uint8_t* frontMattePixel(int32_t x, int32_t y) {
    return DveFrontMatte + (size_t(y) * size_t(FrameWidth) + size_t(x)) * 4;
  }
  std::optional<DveScratch> scratch;
};

TEST_F(DveInputsTest, ReadersClampToTheClipAndReadOnlyANewFrame) {
  ClipRecord* front = input(1, 10);
  FrontClipPtr = front;
  struct Case {
    int32_t frame, entry, answer;
  } cases[] = {{5, 4, 1}, {5, 4, 0}, {50, 9, 1}, {11, 9, 0}, {0, 0, 1}, {-4, 0, 0}, {1, 0, 0}, {2, 1, 1}};
  for (const Case& k : cases) {
    served.clear();
    EXPECT_EQ(DveLoadFront(k.frame, DveFrontBuffer), k.answer) << "frame " << k.frame;
    EXPECT_EQ(CurrentFrontFrame, no(front, k.entry)) << "frame " << k.frame;
    EXPECT_EQ(held(DveFrontBuffer), no(front, k.entry)) << "frame " << k.frame;
    EXPECT_EQ(served.size(), size_t(k.answer)) << "frame " << k.frame;
  }
}

// A lock frame read from a setup may be any number: it reads the clip's nearest end.
TEST_F(DveInputsTest, ALockFrameFarOutsideTheClipReadsItsNearestEnd) {
  ClipRecord* front = input(1, 5);
  ClipRecord* back = input(2, 5);
  FrontClipPtr = front;
  BackClipPtr = back;
  struct Case {
    int32_t lock, entry;
  } cases[] = {{INT32_MIN, 0}, {-5, 0}, {0, 0}, {1, 0}, {3, 2}, {5, 4}, {6, 4}, {INT32_MAX, 4}};
  for (const Case& k : cases) {
    CurrentFrontFrame = CurrentBackFrame = -1;
    DveFrontLockFrame = DveBackLockFrame = k.lock;
    EXPECT_EQ(DveLoadFront(3, DveFrontBuffer), 1) << "lock " << k.lock;
    EXPECT_EQ(DveLoadBackFrame(3, DveBackBuffer), 1) << "lock " << k.lock;
    EXPECT_EQ(CurrentFrontFrame, no(front, k.entry)) << "lock " << k.lock;
    EXPECT_EQ(CurrentBackFrame, no(back, k.entry)) << "lock " << k.lock;
    EXPECT_EQ(held(DveFrontBuffer), no(front, k.entry)) << "lock " << k.lock;
  }
}

TEST_F(DveInputsTest, AClipWithNoFramesReadsNothing) {
  ClipRecord empty{};
  empty.Frames = 0;
  FrontClipPtr = BackClipPtr = MatteClipPtr = EffectClipPtr = &empty;
  EXPECT_EQ(DveLoadFront(3, DveFrontBuffer), 0);
  EXPECT_EQ(DveLoadBackFrame(3, DveBackBuffer), 0);
  EXPECT_EQ(DveLoadMatte(3, DveMatteBuffer), 0);
  EXPECT_EQ(DveLoadEffect(3, DveDisplacementSource), 0);
  FrontClipPtr = BackClipPtr = MatteClipPtr = EffectClipPtr = nullptr;
  EXPECT_EQ(DveLoadFront(3, DveFrontBuffer), 0);
  EXPECT_TRUE(served.empty());
  EXPECT_EQ(CurrentFrontFrame, -1);
}

TEST_F(DveInputsTest, ALockedFrontHoldsMatteAndDisplacementOnItsFrame) {
  ClipRecord* front = input(1, 10);
  ClipRecord* back = input(2, 40);
  ClipRecord* matte = input(3, 25);
  ClipRecord* effect = input(4, 8);
  FrontClipPtr = front, BackClipPtr = back, MatteClipPtr = matte, EffectClipPtr = effect;
  DveDisplacementSource = FrameF;
  DveDisplacementClipIn = 1, DveDisplacementMode = 1;
  DveFrontMode = 2, DveFrontLockFrame = 3;
  DveFrameNumeric.Value = 7;
  DveLoadFrame(7);
  EXPECT_EQ(held(DveFrontBuffer), no(front, 2));
  EXPECT_EQ(held(DveMatteBuffer), no(matte, 2));
  EXPECT_EQ(held(DveDisplacementSource), no(effect, 2));
  EXPECT_EQ(held(DveBackBuffer), no(back, 6)) << "the back follows the current frame";
  EXPECT_EQ(DveLoadedAt, 7);
  served.clear();
  DveFrameNumeric.Value = 30;
  DveLoadFrame(30);
  EXPECT_EQ(served, std::vector<int32_t>{no(back, 29)}) << "only the back moves";
  EXPECT_EQ(held(DveFrontBuffer), no(front, 2));
}

TEST_F(DveInputsTest, OnlyAnAnimatedCorrectionCausesAReread) {
  ClipRecord* front = input(1, 1);
  ClipRecord* back = input(2, 1);
  FrontClipPtr = front, BackClipPtr = back;
  DveFrontCorrection = CorrAllocate("DveFront");
  DveBackCorrection = CorrAllocate("DveBack");
  DveLoadFrame(1);
  EXPECT_EQ(served.size(), 2u);
  // Frames 1 and 5 are the same clip frame: a constant correction reads nothing again.
  served.clear();
  DveFrameNumeric.Value = 5;
  DveLoadFrame(5);
  EXPECT_TRUE(served.empty());
  for (Correction* c : {DveFrontCorrection, DveBackCorrection}) {
    CorrSetAutoKey(c, 1);
    CorrSetCurrentFrame(c, 1);
    CorrSetSaturation(c, 0, 50);
    CorrSetCurrentFrame(c, 9);
    CorrSetSaturation(c, 0, 90);
  }
  DveFrameNumeric.Value = 7;
  DveLoadFrame(7);
  EXPECT_EQ(served.size(), 2u) << "front and back read again for their new correction";
  served.clear();
  DveFrameNumeric.Value = 7;
  DveLoadFrame(7);
  EXPECT_TRUE(served.empty()) << "the same frame again";
}

// A still, or a clip held on its last entry, is the same clip frame at every later frame: with
// its mode turned off while the frame moves and on again, it is read and corrected again for the
// frame shown.
TEST_F(DveInputsTest, AHeldFrontOrMatteTurnedBackOnIsCorrectedForTheCurrentFrame) {
  struct Case {
    const char* name;
    bool matte;
    int32_t frames, firstFrame;
  } cases[] = {{"still front", false, 1, 1},
               {"short front held", false, 3, 4},
               {"still matte", true, 1, 1},
               {"short matte held", true, 3, 4}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ClipRecord* held = input(k.matte ? 3 : 1, k.frames);
    (k.matte ? MatteClipPtr : FrontClipPtr) = held;
    (k.matte ? FrontClipPtr : MatteClipPtr) = input(k.matte ? 1 : 3, 10);
    CurrentFrontFrame = CurrentMatteFrame = -1;
    Correction*& slot = k.matte ? DveMatteCorrection : DveFrontCorrection;
    slot = CorrAllocate("held");
    ASSERT_NE(slot, nullptr);
    CorrSetAutoKey(slot, 1);
    CorrSetCurrentFrame(slot, 1);
    CorrSetOffset(slot, 0, 10);
    CorrSetCurrentFrame(slot, 5);
    CorrSetOffset(slot, 0, 40);  // constant from frame 5 on
    int32_t& mode = k.matte ? DveMatteMode : DveFrontMode;
    void (*modeChange)() = k.matte ? DveMatteModeChange : DveFrontModeChange;
    const uint8_t* buffer = k.matte ? DveMatteBuffer : DveFrontBuffer;
    mode = 1;
    DveFrameNumeric.Value = k.firstFrame;
    modeChange();
    DveLoadFrame(k.firstFrame);
    mode = 0;
    modeChange();
    DveFrameNumeric.Value = 5;
    DveLoadFrame(5);
    served.clear();
    mode = 1;
    modeChange();
    EXPECT_EQ(served, std::vector<int32_t>{no(held, k.frames - 1)});

    std::vector<uint8_t> want(static_cast<size_t>(FrameBufferSize)), work(want.size());
    int32_t none = -1;
    InputReadFrame(held, k.frames, want.data(), none);
    std::vector<uint8_t> atFirst = want;
    InputCorrect(slot, want.data(), 5, work.data());
    InputCorrect(slot, atFirst.data(), k.firstFrame, work.data());
    ASSERT_NE(want, atFirst) << "the correction moves between the two frames";
    EXPECT_TRUE(std::equal(want.begin(), want.begin() + FrameByteSize, buffer)) << "corrected for frame 5";
    CorrDispose(&slot);
  }
}

TEST_F(DveInputsTest, ACropMoveReprepatesOnlyWithSoftnessAndEdgeMode) {
  ChannelStruct* left = channel("object/crop/left");
  ChannelStruct* softness = channel("object/crop/softness");
  DvePrepareFront();
  struct Case {
    int32_t edge;
    float softness, left;
    bool prepared;
  } cases[] = {{1, 0, 10, false}, {0, 5, 10, true}, {0, 5, 20, false}, {1, 5, 30, true}, {1, 5, 30, false}};
  for (const Case& k : cases) {
    DveEdgeMode = k.edge;
    ChSetValue(softness, k.softness);
    ChSetValue(left, k.left);
    DveFrontPrepared = 0;
    DveUpdateInputs();
    EXPECT_EQ(DveFrontPrepared != 0, k.prepared) << "edge " << k.edge << " softness " << k.softness << " left "
                                                 << k.left;
  }
  DveFullRedraw = 0;
  ChSetValue(channel("object/material/transparency"), 40);
  DveUpdateInputs();
  EXPECT_EQ(DveFrontPrepared, 0) << "nothing while the pointer edits";
  DveFullRedraw = 1;
}

TEST_F(DveInputsTest, MatteModeTransparencyAndFrontModeMakeThePreparedFront) {
  fill24(DveFrontBuffer, 10, 20, 30);
  ramp(DveMatteBuffer);
  struct Case {
    int32_t front, matte;
    float transparency;
    uint8_t alpha40;  // alpha at column 40 (matte 160)
    uint8_t blue;
  } cases[] = {
      {1, 1, 0, 160, 10}, {1, 1, 100, 0, 10},  {1, 0, 0, 255, 10},
      {1, 2, 0, 95, 10},  {0, 1, 0, 160, 255}, {1, 1, 50, 80, 10},
  };
  for (const Case& k : cases) {
    DveFrontMode = k.front, DveMatteMode = k.matte;
    ChSetValue(channel("object/material/transparency"), k.transparency);
    DvePrepareFront();
    const uint8_t* p = frontMattePixel(40, 7);
    EXPECT_EQ(p[0], k.alpha40) << "front " << k.front << " matte " << k.matte << " t " << k.transparency;
    EXPECT_EQ(p[1], k.blue) << "front " << k.front << " matte " << k.matte;
    if (k.transparency == 100) {
      for (int32_t i = 0; i < FramePixelSize; ++i) ASSERT_EQ(DveFrontMatte[i * 4], 0) << "pixel " << i;
    }
  }
  EXPECT_FLOAT_EQ(DveFrontCache.transparency, 50);
  EXPECT_EQ(DveFrontPrepared, 1);
}

TEST_F(DveInputsTest, BlurFiltersTheMatteWithTheFront) {
  fill24(DveFrontBuffer, 10, 20, 30);
  for (int32_t i = 0; i < FramePixelSize; ++i)
    std::fill_n(DveMatteBuffer + size_t(i) * 3, 3, uint8_t(i % FrameWidth >= 32 ? 255 : 0));
  ChSetValue(channel("object/material/blur"), 0.6f);  // a box of radius 1
  DvePrepareFront();
  EXPECT_EQ(DveFrontCache.blur, 1);
  EXPECT_EQ(frontMattePixel(30, 9)[0], 0);
  EXPECT_EQ(frontMattePixel(31, 9)[0], 85);
  EXPECT_EQ(frontMattePixel(32, 9)[0], 170);
  EXPECT_EQ(frontMattePixel(33, 9)[0], 255);
  EXPECT_EQ(frontMattePixel(31, 9)[3], 30) << "a flat colour stays flat";
}

TEST_F(DveInputsTest, TheAlphaPlaneCombineEqualsTheSoftwareOne) {
  for (int32_t i = 0; i < FrameByteSize; ++i) DveFrontBuffer[i] = uint8_t(i * 7 + 3);
  ramp(DveMatteBuffer);
  struct Case {
    int32_t front, matte;
    float transparency;
  } cases[] = {{1, 1, 0}, {1, 1, 30}, {1, 2, 70}, {0, 1, 10}, {1, 0, 45}, {1, 1, 100}};
  for (const Case& k : cases) {
    DveFrontMode = k.front, DveMatteMode = k.matte;
    ChSetValue(channel("object/material/transparency"), k.transparency);
    std::vector<uint8_t> result[2];
    for (int alpha = 0; alpha < 2; ++alpha) {
      GraphicsAlpha = alpha;
      std::fill_n(DveFrontMatte, FrameBufferSize, uint8_t(0x55));
      DvePrepareFront();
      result[alpha].assign(DveFrontMatte, DveFrontMatte + size_t(FramePixelSize) * 4);
    }
    for (size_t i = 0; i < result[0].size(); ++i)
      ASSERT_NEAR(result[1][i], result[0][i], 1) << "byte " << i << " front " << k.front << " matte " << k.matte
                                                 << " t " << k.transparency;
  }
}

// A crop softness beyond 16 bits (the channel takes any value from 0 up) softens the whole crop
// box, as any softness larger than the box does, for the front's matte and for the shadow.
TEST_F(DveInputsTest, ACropSoftnessBeyondSixteenBitsSoftensTheWholeBox) {
  DveEdgeMode = 1;
  DveShadowMode = 1;
  DveMatteMode = 0;  // a white matte; the shadow is flat unless the crop is softened
  ChSetValue(channel("object/crop/left"), 4);
  ChSetValue(channel("object/crop/right"), 59);
  ChSetValue(channel("object/crop/bottom"), 3);
  ChSetValue(channel("object/crop/top"), 44);
  const auto prepared = [&](float softness) {
    ChSetValue(channel("object/crop/softness"), softness);
    DvePrepareFront();
    DvePrepareShadow();
    std::vector<uint8_t> out(DveMatteWork, DveMatteWork + FrameByteSize);
    out.insert(out.end(), DveShadowBuffer, DveShadowBuffer + size_t(FramePixelSize) * 4);
    return out;
  };
  const std::vector<uint8_t> none = prepared(0), some = prepared(5), whole = prepared(30000);
  EXPECT_TRUE(some != none);
  EXPECT_TRUE(whole != some);
  for (float softness : {32767.0f, 32768.0f, 40000.0f, 65537.0f, 1e10f})
    EXPECT_TRUE(prepared(softness) == whole) << "softness " << softness;
}

TEST_F(DveInputsTest, TheShadowIsPreparedOnlyWhenItsValuesMove) {
  DveShadowMode = 1;
  ramp(DveMatteBuffer);
  DvePrepareFront();
  EXPECT_EQ(DveFrontPrepared, 1);
  DveCheckShadow();
  EXPECT_EQ(DveFrontPrepared, 0) << "a new front makes a new shadow";
  EXPECT_FLOAT_EQ(DveShadowCache.red, 0);
  std::fill_n(DveShadowBuffer, FrameBufferSize, uint8_t(0xEE));
  DveCheckShadow();
  EXPECT_EQ(DveShadowBuffer[0], 0xEE) << "nothing moved";
  ChSetValue(channel("object/shadow/color/r"), 100);
  DveCheckShadow();
  EXPECT_FLOAT_EQ(DveShadowCache.red, 100);
  EXPECT_EQ(DveShadowBuffer[3], 255) << "red of the shadow colour";
  EXPECT_EQ(DveShadowBuffer[size_t(40) * 4], 160) << "alpha from the matte";
}

// The blending that takes colour as already weighted by its alpha: the front's transparency
// fades its colour with its alpha (else a front made wholly transparent would still add its
// colour over the back), on both ways of combining, and the shadow's colour is weighted by its
// alpha. Turning the blending to it or from it prepares the front and the shadow again.
TEST_F(DveInputsTest, WeightedBlendingFadesTheColourWithTheAlpha) {
  fill24(DveFrontBuffer, 10, 20, 200);
  ramp(DveMatteBuffer);
  DveShadowMode = 1;
  ChSetValue(channel("object/shadow/color/r"), 100);
  struct Case {
    int32_t blending;
    float transparency;
    uint8_t alpha40, red, shadowRed40;  // at column 40 (matte 160)
  } cases[] = {
      {0, 50, 80, 200, 255}, {1, 50, 80, 100, 160}, {1, 100, 0, 0, 160}, {1, 0, 160, 200, 160}, {0, 100, 0, 200, 255},
  };
  for (int32_t alphaPlanes = 0; alphaPlanes < 2; ++alphaPlanes) {
    GraphicsAlpha = alphaPlanes;
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << "alpha planes " << alphaPlanes << ", blending " << k.blending << ", t "
                                      << k.transparency);
      DveFrontMode = 1, DveMatteMode = 1;
      DveBlendingMode = k.blending;
      ChSetValue(channel("object/material/transparency"), k.transparency);
      DveFullRedraw = 1;
      DveUpdateInputs();
      const uint8_t* p = frontMattePixel(40, 7);
      EXPECT_EQ(p[0], k.alpha40);
      EXPECT_NEAR(p[3], k.red, 1);
      EXPECT_NEAR(DveShadowBuffer[size_t(7 * FrameWidth + 40) * 4 + 3], k.shadowRed40, 1);
    }
  }
  DveBlendingMode = 0;
}

}  // namespace
