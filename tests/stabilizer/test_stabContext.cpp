// Stabilizer contexts: the records after opening, the channel tree, the set, removal and reset
// operations, the size limits and patch shares derived from the lent buffers, the cache
// flushes, the shift keys and the channel filters.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "desktop/desktop.h"
#include "tests/stabilizer/stab_fixture.h"

namespace {

using stab_test::StabContext;

// Opens a context per test, writes keys, fields or lent buffers into it, runs one operation and
// reads the channels and cache fields back. Most expectations are worked out in the test itself,
// from the frame size, the buffer sizes or the values keyed before the call. Some tests open
// further contexts and close them themselves, and the globals for frame size, current context and
// redraw are shared with the code under test. The filter tests at the end compare whole channels
// frame by frame, including spans that must be left alone.
float at(ChannelStruct* c, float f) { return ChGetInterpolatedValue(c, f); }

void keyAt(ChannelStruct* c, float frame, float value) {
  // The key takes the channel's current value, so the value is set first; it also stays the
  // current value afterwards.
  ChSetValue(c, value);
  ChKey(c, frame, 1);
}

TEST_F(StabContext, OpenGivesTheFrameCentreAndNoShiftKey) {
  open(720, 486);
  EXPECT_EQ(stabOpen(0), nullptr) << "a context needs a tracker";
  // Neither -1 is a possible result here, so the checks below prove that both values were written
  // although the call returns no key.
  float x = -1, y = -1;
  EXPECT_EQ(stabGetPos(ctx, 0, 1, &x, &y), nullptr);
  EXPECT_FLOAT_EQ(x, 360);
  EXPECT_FLOAT_EQ(y, 243);
  EXPECT_EQ(stabGetShift(ctx, 4, 1, &x, &y), nullptr) << "tracker out of range";
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);

  EXPECT_EQ(ctx->nbTrackers, 4);
  EXPECT_EQ(ctx->mode, StabModeTracking);
  EXPECT_EQ(ctx->entered, 0);
  EXPECT_EQ(ctx->frameWidth, 720);
  EXPECT_EQ(ctx->frameHeight, 486);
  // -1 stands for no frame in the cache fields, here and in the trackers below.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(ctx->loadedFrame[k], -1);
  EXPECT_EQ(ctx->resultFrame, -1);
  EXPECT_EQ(ctx->menuPage, 1);
  EXPECT_EQ(ctx->autoKey, 1);
  EXPECT_FLOAT_EQ(ctx->tolerance, 100.0f);
  EXPECT_EQ(ctx->average, 1);
  EXPECT_EQ(ctx->matchLuminance, 1);
  EXPECT_EQ(ctx->matchEdges, 1);
  EXPECT_EQ(ctx->fftBuffer, nullptr);
  EXPECT_EQ(ctx->readFrame[1].callback, nullptr);
  for (int i = 0; i < 4; ++i) {
    const StabTrackerStruct& t = ctx->trackers[i];
    SCOPED_TRACE("tracker " + std::to_string(i));
    EXPECT_EQ(t.active, i == 0 ? 1 : 0);
    EXPECT_EQ(ChGetCollapsed(t.channel), i == 0 ? 0 : 1);
    EXPECT_EQ(ChGetCollapsed(t.refChannel), 1);
    EXPECT_EQ(t.fixedRef, 1);
    EXPECT_EQ(t.fixedX, 0);
    EXPECT_EQ(t.cachedRefFrame, -1);
    EXPECT_EQ(t.refCentreX, -1);
    EXPECT_EQ(t.refHalfHeight, -1);
    EXPECT_EQ(t.rejectedFrame, -1);
    EXPECT_EQ(t.defaultRefFrame, 1);
    EXPECT_EQ(t.patchBuffer, nullptr);
    EXPECT_NE(ChGetKeyFromFrame(t.refDx, 0), nullptr) << "dx is keyed 0 at frame 0";
  }
}

// The tree in walk order, with each leaf's default, clipping, ease and types after a reset.
TEST_F(StabContext, TreeHoldsTheNamedChannelsWithTheirSettings) {
  open(720, 486, 2);
  // Depth counts from the tracker's own node, which sits at 1 in the whole tree, hence the + 1 in
  // the check. Groups hold no value, so their zeros are placeholders that are not compared.
  struct Node {
    int depth;
    const char* name;
    float value;
    int clipped;
    int ease;
    int interp, extrap;
  };
  const int H = ChInterpHermite, L = ChInterpLinear, C = ChInterpConstant, XL = ChExtrapLinear,
            XC = ChExtrapConstant;
  // The positions default to the centre of the 720 by 486 frame, 360 and 243. Widths and heights
  // are half sizes.
  const std::vector<Node> tracker = {
      {1, "ref", 0, 0, 0, 0, 0},      {2, "x", 360, 1, 1, C, XC},     {2, "y", 243, 1, 1, C, XC},
      {2, "width", 10, 0, 1, C, XC},  {2, "height", 10, 0, 1, C, XC}, {2, "dx", 0, 0, 1, C, XC},
      {2, "dy", 0, 0, 1, C, XC},      {1, "track", 0, 0, 0, 0, 0},    {2, "x", 360, 1, 0, H, XL},
      {2, "y", 243, 1, 0, H, XL},     {2, "width", 15, 0, 0, C, XC},  {2, "height", 15, 0, 0, C, XC},
      {1, "shift", 0, 0, 0, 0, 0},    {2, "x", 0, 1, 0, L, XL},       {2, "y", 0, 1, 0, L, XL},
      {1, "offset", 0, 0, 0, 0, 0},   {2, "x", 0, 1, 0, L, XL},       {2, "y", 0, 1, 0, L, XL},
  };
  std::vector<std::string> walk;
  int depth = 0;
  ASSERT_STREQ(ctx->channels->name, "trackers");
  // The walk goes depth first from the root; each call returns the node after the one given,
  // updates the depth and ends with null.
  ChannelStruct* node = ChGetNext(ctx->channels, ctx->channels, &depth);
  for (int t = 1; t <= 2; ++t) {
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(depth, 1);
    EXPECT_STREQ(node->name, ("tracker" + std::to_string(t)).c_str());
    node = ChGetNext(ctx->channels, node, &depth);
    for (const Node& n : tracker) {
      ASSERT_NE(node, nullptr) << n.name;
      SCOPED_TRACE(std::string("tracker") + std::to_string(t) + " " + n.name);
      EXPECT_EQ(depth, n.depth + 1);
      EXPECT_STREQ(node->name, n.name);
      if (!ChIsGroup(node)) {
        float lo = 0, hi = 0;
        EXPECT_FLOAT_EQ(ChGetCurrentValue(node), n.value);
        EXPECT_FLOAT_EQ(ChGetDefaultValue(node), n.value);
        EXPECT_EQ(ChGetValueClipping(node, &lo, &hi), n.clipped);
        if (n.clipped) {
          EXPECT_EQ(lo, -10000);
          EXPECT_EQ(hi, 10000);
        }
        EXPECT_EQ(ChGetEaseInOut(node), n.ease);
        EXPECT_EQ(ChGetInterpType(node), n.interp);
        EXPECT_EQ(ChGetExtrapType(node), n.extrap);
      }
      node = ChGetNext(ctx->channels, node, &depth);
    }
  }
  // The walk must be used up: an extra channel after the last offset would show here.
  EXPECT_EQ(node, nullptr);
  int16_t r, g, b;
  ChGetColour(ctx->trackers[1].shiftY, &r, &g, &b);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(g, 255) << "the second tracker's shift is green";
  EXPECT_EQ(b, 0);
  for (int i = 0; i < 2; ++i) {
    const StabTrackerStruct& t = ctx->trackers[i];
    EXPECT_EQ(stFindTracker(ctx, t.shiftY), i);
    EXPECT_EQ(stFindTracker(ctx, t.refDy), i);
    EXPECT_EQ(stFindTracker(ctx, t.channel), i);
  }
  // The root belongs to no tracker, whereas a tracker's group and its leaves lead back to its
  // index.
  EXPECT_EQ(stFindTracker(ctx, ctx->channels), -1);
}

TEST_F(StabContext, SetRefAndTrackStoreHalfSizes) {
  open(720, 486);
  // The half is rounded down to a whole number: widths 21 and 20 both store 10, and 9 stores 4.
  struct Case {
    float width, height;
    float half[2];
  } cases[] = {{21, 31, {10, 15}}, {20, 20, {10, 10}}, {9, 8, {4, 4}}};
  for (const Case& c : cases) {
    stabSetRef(ctx, 1, 7, 100.5f, 50.25f, c.width, c.height);
    stabSetTrack(ctx, 1, 7, 99, 51, c.width, c.height);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(ctx->trackers[1].refWidth), c.half[0]) << c.width;
    EXPECT_FLOAT_EQ(ChGetCurrentValue(ctx->trackers[1].refHeight), c.half[1]) << c.height;
    EXPECT_FLOAT_EQ(ChGetCurrentValue(ctx->trackers[1].trackWidth), c.half[0]) << c.width;
    EXPECT_FLOAT_EQ(ChGetCurrentValue(ctx->trackers[1].trackHeight), c.half[1]) << c.height;
  }
  EXPECT_FLOAT_EQ(ChGetCurrentValue(ctx->trackers[1].refX), 100.5f);
  EXPECT_EQ(ctx->trackers[1].refX->size, 0) << "values are set, not keyed";
  stabSetRef(ctx, 9, 1, 1, 1, 1, 1);  // ignored
}

// The limits of the boxes, and the transform that the largest boxes call for, which must fit
// the FFT area.
TEST_F(StabContext, BuffersGiveSizeLimitsAndConsecutivePatchShares) {
  // The FFT area takes 24 bytes a point: 24 * 8192 holds 128 x 64 points, so the half sizes are 63
  // and 31, since 2 * 63 + 1 = 127 fits 128. A patch takes 3 bytes a pixel: a share of 3 * 101 *
  // 101 allows a half size of 50. The reference gets the smaller of the two limits, here 50 by 31.
  struct Case {
    int width, height, trackers;
    uint32_t fft, patch;
    int halfW, halfH, refW, refH;
  } cases[] = {
      {720, 486, 4, 24 * 4096, 3 * 101 * 101 * 4, 31, 31, 31, 31},  // a power of four
      {720, 486, 4, 24 * 8192, 3 * 101 * 101 * 4, 63, 31, 50, 31},  // wide: the width gets more
      {486, 720, 4, 24 * 8192, 3 * 101 * 101 * 4, 31, 63, 31, 31},  // tall
      {720, 486, 3, 24 * 4096, 3 * 41 * 41 * 3, 31, 31, 20, 20},
      {720, 486, 2, 24 * 4096 + 23, 3 * 41 * 41 * 2 + 5, 31, 31, 20, 20},  // remainders round down
      {720, 486, 1, 24 * 256, 3 * 101 * 101, 7, 7, 7, 7},                  // the search bounds the reference
      {720, 486, 4, 24 * 131072, 3 * 256 * 256 * 4, 255, 127, 127, 127},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " fft " + std::to_string(c.fft) +
                 " patch " + std::to_string(c.patch));
    // stabOpen is given no size, so the frame globals must be set before it.
    FrameWidth = int16_t(c.width);
    FrameHeight = int16_t(c.height);
    StabStruct* s = stabOpen(c.trackers);
    ASSERT_NE(s, nullptr);
    // The context borrows both buffers, so they must live until stabClose at the end of the pass.
    std::vector<uint8_t> area(c.patch), frame(size_t(c.width) * c.height * 3);
    // The FFT area is passed as null with a size, because the limits follow from its byte count
    // alone.
    stabSetBuffers(s, nullptr, 0, frame.data(), c.width, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, c.fft,
                   area.data(), c.patch);
    for (int i = 0; i < c.trackers; ++i) {
      StabTrackerStruct& t = s->trackers[i];
      float lo = 0, hi = 0;
      EXPECT_EQ(ChGetValueClipping(t.refWidth, &lo, &hi), 1);
      EXPECT_EQ(lo, 4);
      EXPECT_EQ(hi, c.refW);
      ChGetValueClipping(t.refHeight, &lo, &hi);
      EXPECT_EQ(hi, c.refH);
      ChGetValueClipping(t.trackWidth, &lo, &hi);
      EXPECT_EQ(hi, c.halfW);
      ChGetValueClipping(t.trackHeight, &lo, &hi);
      EXPECT_EQ(hi, c.halfH);
      // Each share is rounded down and the shares follow one another without gaps. In the fifth
      // row 10091 bytes for 2 trackers give 5045 each, which still holds the 5043 bytes of a 41 x
      // 41 patch.
      EXPECT_EQ(t.patchBuffer, area.data() + size_t(i) * (c.patch / uint32_t(c.trackers))) << "tracker " << i;
      // The largest boxes the clipping lets through.
      for (ChannelStruct* ch : {t.refWidth, t.refHeight, t.trackWidth, t.trackHeight}) ChSetValue(ch, 10000);
      // Read back through the channels, so these are the sizes after clipping, not the 10000 just
      // set.
      const int rw = stRound(stGetRefWidth(s, i, 1)), rh = stRound(stGetRefHeight(s, i, 1));
      stGrabReference(s, i, 1, c.width / 2.0f, c.height / 2.0f, rw, rh);
      EXPECT_EQ(t.cachedRefFrame, 1) << "the patch fits its share";
      // Multiplied in 64 bits so that the check itself cannot overflow.
      EXPECT_LE(uint64_t(t.fftWidth) * uint64_t(t.fftHeight) * 24, c.fft) << "tracker " << i;
    }
    stabClose(s);
  }
}

// Removing the first reference key keeps the track continuous from the next reference on.
TEST_F(StabContext, RemovingTheFirstReferenceKeyZeroesTheShiftAtTheNext) {
  open(720, 486);
  StabTrackerStruct& t = ctx->trackers[0];
  for (ChannelStruct* c : {t.refX, t.refY}) {
    keyAt(c, 1, 100);
    keyAt(c, 5, 110);
  }
  // The delta at frame 5 joins the second reference to the first. Once frame 5 is the first
  // reference there is nothing to join, so the removal has to take these keys along.
  keyAt(t.refDx, 5, 3.5f);
  keyAt(t.refDy, 5, -2);
  // The x shift is 2.5 at frame 5 and 4 at frame 8. Removing the reference at frame 1 subtracts
  // 2.5 everywhere, which leaves 0 and 1.5.
  for (int f = 1; f <= 8; ++f) {
    keyAt(t.shiftX, float(f), 0.5f * f);
    keyAt(t.shiftY, float(f), -0.25f * f);
    keyAt(t.trackX, float(f), 100);
  }
  stabRemRef(ctx, 0, 1);
  EXPECT_FLOAT_EQ(at(t.shiftX, 5), 0.0f);
  EXPECT_FLOAT_EQ(at(t.shiftY, 5), 0.0f);
  EXPECT_FLOAT_EQ(at(t.shiftX, 8), 1.5f) << "the whole shift moves by its value at the next key";
  EXPECT_EQ(ChGetKeyFromFrame(t.refDx, 5), nullptr);
  EXPECT_EQ(ChGetKeyFromFrame(t.refDy, 5), nullptr);
  EXPECT_EQ(ChGetKeyFromFrame(t.refX, 1), nullptr);
  EXPECT_NE(ChGetKeyFromFrame(t.refX, 5), nullptr);
  // Track keys of the removed reference go: frame 1 and those before the next reference key.
  for (int f = 1; f <= 8; ++f)
    EXPECT_EQ(ChGetKeyFromFrame(t.trackX, float(f)) != nullptr, f >= 5) << "track key " << f;

  // The last reference key takes every later track key with it; the shift stays.
  stabRemRef(ctx, 0, 5);
  EXPECT_EQ(t.trackX->size, 0);
  EXPECT_EQ(t.refX->size, 0);
  EXPECT_FLOAT_EQ(at(t.shiftX, 8), 1.5f);
  stabRemRef(ctx, 0, 3);  // no key there: nothing happens
  // All eight shift keys are still there: removing references moves their values but deletes none.
  EXPECT_EQ(t.shiftX->size, 8);
}

TEST_F(StabContext, KeyShiftRoundsToHundredths) {
  open(720, 486);
  StabTrackerStruct& t = ctx->trackers[2];
  keyAt(t.refX, 1, 200);
  keyAt(t.refY, 1, 100);
  keyAt(t.refDx, 3, 1.5f);  // read one frame before the key
  t.refOffsetX = 0.25f;
  t.refOffsetY = -0.5f;
  // The difference is how far the feature lies from where the reference expects it. x gets it as
  // given and y negated, so every row tests the rounding in both directions.
  struct Case {
    float difference, shift;
  } cases[] = {{0, 0}, {0.004f, 0}, {0.006f, 0.01f}, {-0.006f, -0.01f}, {2.347f, 2.35f}, {-0.004f, 0}};
  // The reference is read one frame back, so frame 2 is the first that reads the keys at frame 1.
  int frame = 2;
  for (const Case& c : cases) {
    const float g = float(frame - 1);
    // This solves the shift formula for the found position. At frame 2 the delta is still 0, so x
    // is 200 + 0 - 0.25 - 0 = 199.75; from frame 4 on, the delta keyed at frame 3 counts and adds
    // 1.5.
    const float fx = at(t.refX, g) + at(t.refDx, g) - t.refOffsetX - c.difference;
    const float fy = at(t.refY, g) + at(t.refDy, g) - t.refOffsetY + c.difference;
    stKeyShift(ctx, 2, frame, fx, fy);
    EXPECT_NEAR(at(t.shiftX, float(frame)), c.shift, 1e-6) << c.difference << " at frame " << frame;
    EXPECT_NEAR(at(t.shiftY, float(frame)), -c.shift, 1e-6) << c.difference;
    EXPECT_NE(ChGetKeyFromFrame(t.shiftX, float(frame)), nullptr);
    ++frame;
  }
  // The reference offset does not enter the position read back: it is reference plus delta minus
  // shift.
  EXPECT_FLOAT_EQ(stGetFoundX(ctx, 2, 5), 200 + 1.5f - at(t.shiftX, 5));
}

TEST_F(StabContext, FlushClearsOnlyTheMaskedCaches) {
  open(720, 486, 2);
  // Each bit clears one thing: the lowest three a loaded frame slot each, then the rejected match,
  // the result and the reference patch. The last two of these rows set all six bits and none.
  struct Case {
    uint32_t mask;
    bool slot[3], rejected, result, reference;
  } cases[] = {
      {0x01, {1, 0, 0}, 0, 0, 0}, {0x02, {0, 1, 0}, 0, 0, 0}, {0x04, {0, 0, 1}, 0, 0, 0},
      {0x08, {0, 0, 0}, 1, 0, 0}, {0x10, {0, 0, 0}, 0, 1, 0}, {0x20, {0, 0, 0}, 0, 0, 1},
      {0x3f, {1, 1, 1}, 1, 1, 1}, {0x00, {0, 0, 0}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Set again for every row, as the flush before has left some fields at -1. Both trackers are
    // filled because a flush must reach all of them.
    for (int k = 0; k < 3; ++k) ctx->loadedFrame[k] = 7;
    ctx->resultFrame = 7;
    for (int i = 0; i < 2; ++i) ctx->trackers[i].rejectedFrame = ctx->trackers[i].cachedRefFrame = 7;
    stabFlush(ctx, c.mask);
    SCOPED_TRACE("mask " + std::to_string(c.mask));
    for (int k = 0; k < 3; ++k) EXPECT_EQ(ctx->loadedFrame[k], c.slot[k] ? -1 : 7) << "slot " << k;
    EXPECT_EQ(ctx->resultFrame, c.result ? -1 : 7);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(ctx->trackers[i].rejectedFrame, c.rejected ? -1 : 7);
      EXPECT_EQ(ctx->trackers[i].cachedRefFrame, c.reference ? -1 : 7);
    }
  }
}

TEST_F(StabContext, ResetsClearKeysAndRestoreDefaults) {
  open(720, 486);
  StabTrackerStruct& t = ctx->trackers[1];
  keyAt(t.refX, 3, 12);
  keyAt(t.refWidth, 3, 20);
  keyAt(t.trackX, 3, 12);
  keyAt(t.shiftX, 3, 1);
  t.refOffsetX = 0.5f;
  t.cachedRefFrame = 3;
  stabSetState(ctx, 1, 1);
  // A new box size makes the cached patch wrong, so the reset must drop it along with the width
  // keys.
  stResetRefWidth(ctx, 1);
  EXPECT_EQ(t.refWidth->size, 0);
  EXPECT_EQ(t.refX->size, 1) << "a size reset keeps the position";
  EXPECT_EQ(t.cachedRefFrame, -1);
  t.cachedRefFrame = 3;
  stResetRefX(ctx, 1);
  EXPECT_EQ(t.refX->size, 0);
  EXPECT_EQ(t.trackX->size, 0) << "the search follows its reference";
  // The shift key outlives a reset of the reference; it goes with the reset of the whole tracker
  // below.
  EXPECT_EQ(t.shiftX->size, 1);
  EXPECT_EQ(t.cachedRefFrame, -1);
  // The tracker was switched on above, so finding it inactive shows that the state is reset too,
  // not just the channels.
  stabResetTracker(ctx, 1);
  EXPECT_EQ(t.active, 0);
  EXPECT_EQ(t.shiftX->size, 0);
  EXPECT_EQ(t.refOffsetX, 0.0f);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(t.trackX), 360);
}

TEST_F(StabContext, ModeEntryLendsBuffersAndLoadsTheFirstFrame) {
  open(64, 48);
  // A lambda converts to a plain function pointer only if it captures nothing, so the list it
  // fills is static. It therefore outlives the test and is cleared before use.
  static std::vector<int> reads;
  reads.clear();
  StabReadFrame read = [](StabStruct* s, int32_t frame, uint8_t* buffer) -> int32_t {
    EXPECT_EQ(buffer, s->image[1].buffer);
    // The user pointer must already be stored in the context when the first read happens, since
    // the entry call itself reads a frame.
    EXPECT_EQ(s->readFrame[1].data, &reads);
    reads.push_back(frame);
    return 1;
  };
  ReelReDraw = 0;
  // Page 4 exists in this context with four trackers and has to survive the entry; in the context
  // with two it falls back.
  ctx->menuPage = 4, ctx->currentTrack = 3;
  StabStruct* two = stabOpen(2);
  ASSERT_NE(two, nullptr);
  two->menuPage = 4, two->currentTrack = 3;
  stabTracking(two, image.data(), 64, nullptr, reinterpret_cast<uint8_t*>(fft.data()), FftBytes, patches.data(),
               PatchBytes, 3, 9, read, &reads, nullptr);
  EXPECT_EQ(StabilizerCurrent, two);
  EXPECT_EQ(two->menuPage, 2) << "a page beyond the trackers falls back to the last";
  stabClose(two);
  // Closing the current context clears the global, which would otherwise point at freed memory.
  EXPECT_EQ(StabilizerCurrent, nullptr);
  stabStabilizing(ctx, image.data(), 64, patches.data(), 64, patches.data(), 64, nullptr,
                  reinterpret_cast<uint8_t*>(fft.data()), FftBytes, patches.data(), PatchBytes, 5, 12, read, &reads,
                  nullptr, nullptr, nullptr);
  EXPECT_EQ(StabilizerCurrent, ctx);
  EXPECT_EQ(ctx->mode, StabModeStabilizing);
  EXPECT_EQ(ctx->entered, 1);
  EXPECT_EQ(ctx->nbFrames, 12);
  EXPECT_EQ(ctx->currentFrame, 5);
  EXPECT_EQ(ctx->menuPage, 4);
  EXPECT_EQ(ctx->image[0].buffer, nullptr);
  EXPECT_EQ(ctx->image[3].buffer, patches.data());
  EXPECT_EQ(ctx->readFrame[0].callback, nullptr);
  EXPECT_EQ(ctx->trackers[3].patchBuffer, patches.data() + 3 * (PatchBytes / 4));
  // Each entry reads one frame, the one it starts on: 3 for tracking, then 5 for stabilizing.
  EXPECT_EQ(reads, (std::vector<int>{3, 5}));
  EXPECT_EQ(ReelReDraw, 1);
  ReelReDraw = 0;
  // The fixture's context ends with this test, so the global must not go on pointing at it.
  StabilizerCurrent = nullptr;
}

TEST_F(StabContext, ReverseKeepsValuesInReverseFrameOrder) {
  open(720, 486);
  ChannelStruct* c = ctx->trackers[0].offsetX;
  keyAt(c, 1, 4);
  keyAt(c, 2, -1);
  keyAt(c, 3, 9);
  // The value of frame f moves to frame first + last - f: with keys at 1 to 3, 4 and 9 change
  // places and -1 stays.
  stReverseChannel(c);
  ASSERT_EQ(c->size, 3);
  EXPECT_FLOAT_EQ(at(c, 1), 9);
  EXPECT_FLOAT_EQ(at(c, 2), -1);
  EXPECT_FLOAT_EQ(at(c, 3), 4);
  ChannelStruct* empty = ctx->trackers[0].offsetY;
  stReverseChannel(empty);
  EXPECT_EQ(empty->size, 0);
}

// Average and Jitter against triangle-weighted means over the channel as it was.
TEST_F(StabContext, SmoothAndResidualAreTriangleWeightedMeans) {
  open(720, 486);
  const float values[] = {0, 3, -1, 4, 4, 10, 2, 7};
  for (int n : {1, 2, 3, 4, 5}) {
    SCOPED_TRACE("n " + std::to_string(n));
    ChannelStruct* smooth = ctx->trackers[0].shiftX;
    ChannelStruct* residual = ctx->trackers[0].shiftY;
    // Each pass needs the original keys again, since the filters replace the channel's contents.
    ChClear(smooth);
    ChClear(residual);
    // Keys at 2, 4, ... 16: the linear channel between them is part of the mean.
    for (int k = 0; k < 8; ++k) {
      keyAt(smooth, float(2 + 2 * k), values[k]);
      keyAt(residual, float(2 + 2 * k), values[k]);
    }
    // Linear between the keys and, as the shift channels extrapolate, beyond them.
    auto v = [&](double f) {
      // The segment is held within 0 to 6, so frames outside the keys continue the first or last
      // line. Frame 17 takes segment 6 with t = 1.5, giving 2 + 1.5 * 5 = 9.5.
      const int k = f < 2 ? 0 : f >= 14 ? 6 : int((f - 2) / 2);
      const double t = (f - 2 - 2 * k) / 2;
      return values[k] + t * (values[k + 1] - values[k]);
    };
    // Worked out from the values as keyed, so a filter that averaged frames it had already
    // smoothed would fail.
    std::vector<double> want;
    for (int f = 2; f <= 16; ++f) {
      const int h = n / 2;
      double s = 0, w = 0;
      for (int i = 0; i < n; ++i) {
        // For n = 3 the weights are 1, 2, 1: frame 4 gives (1.5 + 2 * 3 + 1) / 4 = 2.125. An even
        // n is lopsided: 4 gives 1, 2, 3, 1 over the offsets -2 to 1.
        const double wi = i <= h ? i + 1 : n - i;
        s += wi * v(f + i - h);
        w += wi;
      }
      want.push_back(s / w);
    }
    stSmoothChannel(smooth, n);
    stSmoothResidualChannel(residual, n);
    // Eight keys become fifteen, one for each frame from 2 to 16.
    ASSERT_EQ(smooth->size, 15);
    ASSERT_EQ(residual->size, 15);
    for (int f = 2; f <= 16; ++f) {
      EXPECT_NEAR(at(smooth, float(f)), want[size_t(f - 2)], 1e-4) << "frame " << f;
      // The residual is the value less its mean, so the two results add up to the original
      // channel.
      EXPECT_NEAR(at(residual, float(f)), v(f) - want[size_t(f - 2)], 1e-4) << "frame " << f;
    }
  }
}

// The filters key every frame between the first key and the last: keys a damaged setup puts
// more frames apart than a channel may hold keys (or beyond the frames a float steps through)
// leave the channel as it was.
TEST_F(StabContext, SmoothingAcrossTooManyFramesLeavesTheChannel) {
  open(720, 486);
  ChannelStruct* c = ctx->trackers[0].shiftX;
  // The first span would need ChMaxKeys + 2 keys, two too many. The second ends beyond 2^24, where
  // adding 1 to a float frame can leave it unchanged.
  for (float last : {float(ChMaxKeys) + 2.0f, 3e7f}) {
    SCOPED_TRACE(last);
    ChClear(c);
    keyAt(c, 1, 2.0f);
    keyAt(c, last, 5.0f);
    stSmoothChannel(c, 3);
    stSmoothResidualChannel(c, 3);
    ASSERT_EQ(c->size, 2);
    EXPECT_EQ(ChKeyGetFrame(ChGetKeyFromIndex(c, 1)), last);
  }
  // Frames 1 to ChMaxKeys need exactly ChMaxKeys keys, the longest span that is still filtered.
  ChClear(c);
  keyAt(c, 1, 2.0f);
  keyAt(c, float(ChMaxKeys), 5.0f);
  stSmoothChannel(c, 1);
  EXPECT_EQ(c->size, ChMaxKeys) << "a span of as many frames as a channel holds keys is filtered";
}

// Near 2^24 a float frame stops stepping by one (16777216 + 1 rounds back): the filters walk
// the frames below it one key a frame and leave keys at or beyond it as they are. A walk that
// never ends would run until memory fails; the alarm ends the binary then.
TEST_F(StabContext, SmoothingAtTheFloatFrameLimitEndsAndLeavesTheChannel) {
  open(720, 486);
  // Crossing 2^23 = 8388608 is harmless, as whole frames are still exact there. The rows marked
  // false have their last key beyond 2^24, even where the first lies below it.
  struct Case {
    float first, last;
    bool filtered;
  } cases[] = {{100, 103, true},           {8388607, 8388610, true},   {16777215, 16777218, false},
               {16777000, 16777300, false}, {16777216, 16777220, false}, {33554432, 33554440, false}};
  ChannelStruct* c = ctx->trackers[0].shiftX;
  for (const Case& k : cases) {
    for (bool residual : {false, true}) {
      SCOPED_TRACE(std::to_string(k.first) + " to " + std::to_string(k.last) + (residual ? " jitter" : " average"));
      ChClear(c);
      keyAt(c, k.first, 1.0f);
      keyAt(c, k.last, 4.0f);
      // SIGALRM is not handled here, so by default it ends the process after ten seconds. The
      // alarm(0) after the filter cancels it, or it would strike a later test.
      alarm(10);
      if (residual)
        stSmoothResidualChannel(c, 3);
      else
        stSmoothChannel(c, 3);
      alarm(0);
      if (k.filtered) {
        // Both ends count: 100 to 103 makes 4 keys.
        ASSERT_EQ(c->size, int32_t(k.last - k.first) + 1);
        for (int32_t i = 0; i < c->size; ++i) EXPECT_EQ(ChKeyGetFrame(ChGetKeyFromIndex(c, i)), k.first + float(i));
      } else {
        // Left alone means both keys with their frames and values, not just the same count.
        ASSERT_EQ(c->size, 2);
        EXPECT_EQ(ChKeyGetFrame(ChGetKeyFromIndex(c, 0)), k.first);
        EXPECT_EQ(ChKeyGetValue(ChGetKeyFromIndex(c, 0)), 1.0f);
        EXPECT_EQ(ChKeyGetFrame(ChGetKeyFromIndex(c, 1)), k.last);
        EXPECT_EQ(ChKeyGetValue(ChGetKeyFromIndex(c, 1)), 4.0f);
      }
    }
  }
}

// 0.5 and -10.5 tell this rule from rounding halves to even, which would give 0 and -10. A value
// beyond the integer range, such as 1e12, is held at INT32_MAX, as a plain cast of it would be
// undefined.
TEST(StabRound, HalvesGoAwayFromZero) {
  struct Case {
    float v;
    int32_t r;
  } cases[] = {{0, 0}, {0.49f, 0}, {0.5f, 1}, {9.5f, 10}, {-0.5f, -1}, {-10.5f, -11}, {-0.49f, 0}, {1e12f, INT32_MAX}};
  for (const Case& c : cases) EXPECT_EQ(stRound(c.v), c.r) << c.v;
}

}  // namespace
