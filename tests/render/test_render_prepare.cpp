// The layer's pictures: the raised-cosine crop softening, the matte extent, the combine of
// front, matte and transparency, the shadow, the order of the preparation and what an
// interrupted preparation leaves, and the graphics combine against the software one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "render/render.h"
#include "shell/pointer.h"
#include "tests/imgproc/gl_fixture.h"
#include "tests/render/render_fixture.h"

namespace {

// The ring weight as the softening computes it.
float ringWeight(int i, int s) {
  // The weight is 0 for the outermost ring and would reach 1 at i = s, one ring past the last that
  // is softened. The narrowing to float after each step is part of the result: the tests compare
  // truncated bytes exactly, so a different rounding here could move an expected value by one.
  const float fraction = float(i) / float(s);
  const float cosine = std::cos(float(double(fraction) * M_PI));
  return float((1.0 - double(cosine)) * 0.5);
}

// Rows are counted by the current FrameWidth, so the picture must be as wide as the frame in force
// at the call. Gives the first byte of the pixel; nothing checks x and y.
uint8_t byteAt(const std::vector<uint8_t>& p, int x, int y, int stride = 3) {
  return p[(size_t(y) * size_t(FrameWidth) + size_t(x)) * size_t(stride)];
}

TEST(RenderSoftenMatte, RaisedCosineRingsInsideTheBox) {
  RenderState state(120, 40);
  auto matte = greyPicture([](int, int) { return 255; });
  const int x0 = 10, x1 = 109, y0 = 5, y1 = 34;  // 100 pixels wide
  RenderSoftenMatte(matte.data(), 4, int16_t(x0), int16_t(x1), int16_t(y0), int16_t(y1), 0);
  // Quarter steps of the cosine, (1 - cos(i * 45 degrees)) / 2. On a matte of 255 they give 0,
  // 37.3, 127.5 and 217.7, and the bytes below are those values truncated, not rounded.
  const float weights[4] = {0.0f, 0.146447f, 0.5f, 0.853553f};
  const uint8_t rings[4] = {0, 37, 127, 217};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(ringWeight(i, 4), weights[i], 1e-6) << i;
    const uint8_t want = uint8_t(255.0f * ringWeight(i, 4));
    EXPECT_EQ(want, rings[i]) << i;
    EXPECT_EQ(byteAt(matte, x0 + i, 20), want) << "left ring " << i;
    EXPECT_EQ(byteAt(matte, x1 - i, 20), want) << "right ring " << i;
    EXPECT_EQ(byteAt(matte, 60, y0 + i), want) << "bottom ring " << i;
    EXPECT_EQ(byteAt(matte, 60, y1 - i), want) << "top ring " << i;
    // The corner pixel lies on both the column and the row of its ring. Scaled by both it would go
    // 255, 37, 5 for ring 1; the expected value is the 37 of a single scaling.
    EXPECT_EQ(byteAt(matte, x0 + i, y0 + i), want) << "corner of ring " << i << " scaled once";
  }
  // Four rings take the offsets 0 to 3, so offset 4 is the first pixel inside that must keep its
  // full value.
  EXPECT_EQ(byteAt(matte, x0 + 4, 20), 255);
  EXPECT_EQ(byteAt(matte, 60, 20), 255);
  EXPECT_EQ(byteAt(matte, x0 - 1, 20), 255) << "outside the box";
  EXPECT_EQ(byteAt(matte, 60, y1 + 1), 255) << "outside the box";
  // Only the first byte of a pixel is the matte's.
  EXPECT_EQ(matte[(size_t(20) * 120 + size_t(x0)) * 3 + 1], 255);
}

TEST(RenderSoftenMatte, SoftnessHeldToTheBox) {
  RenderState state(40, 60);
  auto matte = greyPicture([](int, int) { return 200; });
  // The softness of 50 is cut to the smaller side, 9. The box is 56 rows high, so the bottom and
  // top rings end at rows 10 and 49 and row 30, read below, is scaled by the left and right rings
  // alone.
  RenderSoftenMatte(matte.data(), 50, 5, 14, 2, 57, 0);  // x1 - x0 = 9
  // Nine rings on a box ten pixels across: the left and right rings cross in the middle, so
  // a column there is scaled by both of its rings, in ring order.
  for (int x = 5; x <= 14; ++x) {
    uint8_t want = 200;
    // The byte is truncated after each scaling, so the order counts. Column 9 is the left column
    // of ring 4 and the right column of ring 5: 200 becomes 82, then 48. Columns 5 and 14 belong
    // to ring 0 and end at 0.
    for (int i = 0; i < 9; ++i) {
      if (x == 5 + i) want = uint8_t(float(want) * ringWeight(i, 9));
      if (x == 14 - i) want = uint8_t(float(want) * ringWeight(i, 9));
    }
    EXPECT_EQ(byteAt(matte, x, 30), want) << x;
  }
  EXPECT_EQ(byteAt(matte, 15, 30), 200);
}

TEST(RenderSoftenMatte, PixelSizesTouchOnlyTheFirstByte) {
  for (int stride : {3, 4}) {
    RenderState state(16, 12);
    std::vector<uint8_t> picture(size_t(16) * 12 * size_t(stride), 255);
    // The last argument chooses the pixel size: 0 steps by three bytes, 1 by four.
    RenderSoftenMatte(picture.data(), 3, 0, 15, 0, 11, stride == 4);
    for (size_t i = 0; i < picture.size(); ++i) {
      if (i % size_t(stride) != 0) {
        ASSERT_EQ(picture[i], 255) << stride << " byte " << i;
      }
    }
    EXPECT_EQ(picture[0], 0);
    // Ring 0 covers the whole bottom row, so pixel 1 is cleared too. A step of the wrong size
    // would clear some other byte instead.
    EXPECT_EQ(picture[size_t(stride)], 0) << "the next pixel's first byte";
    // Pixel (1, 1) is the corner of ring 1 of 3, with weight 0.25: 63.75, kept as 63.
    EXPECT_EQ(picture[(size_t(1) * 16 + 1) * size_t(stride)], uint8_t(255.0f * ringWeight(1, 3)));
  }
}

TEST(RenderSoftenMatte, BoxPastTheFrameSoftensItsPartInside) {
  RenderState state(24, 16);
  std::vector<uint8_t> matte(size_t(24) * 16 * 3, 255);  // exactly the frame: ASan sees any overrun
  // The box is cut to the frame before the rings are counted. Counted from -100, ring 0 would fall
  // outside and column 0 would stay 255; the checks want it at 0, as on the other edges.
  RenderSoftenMatte(matte.data(), 4, -100, 3000, -50, 2000, 0);
  EXPECT_EQ(byteAt(matte, 0, 8), 0);
  EXPECT_EQ(byteAt(matte, 23, 8), 0);
  EXPECT_EQ(byteAt(matte, 12, 15), 0);
  EXPECT_EQ(byteAt(matte, 12, 8), 255);
  // No check follows this call or the next: they need only return without reaching outside the
  // buffer, the second with no matte at all.
  RenderSoftenMatte(matte.data(), 4, 30, 40, 2, 9, 0);  // wholly beyond: nothing
  RenderSoftenMatte(nullptr, 4, 0, 10, 0, 10, 0);
}

TEST(RenderMatteExtent, MarginsAroundTheMatte) {
  RenderState state(100, 60);
  auto matte = greyPicture([](int x, int y) { return x >= 30 && x <= 40 && y >= 20 && y <= 25 ? 255 : 0; });
  // With the shadow on and its softness above the blur, the margin is the softness; otherwise it
  // is twice the blur. It is not the larger of the two: softness 8 with blur 5 gives 8, though
  // twice the blur is 10. With the shadow off the softness does not count, as the last row shows
  // with 9 against 3.
  struct Case {
    const char* name;
    int32_t shadowMode;
    int16_t shadowSoftness, blur;
    int margin;
  } cases[] = {
      {"shadow softness below the blur", 1, 3, 5, 10},
      {"shadow softness above the blur", 1, 8, 5, 8},
      {"no shadow, no blur", 0, 0, 0, 0},
      {"no shadow, blur", 0, 9, 3, 6},
  };
  for (const auto& k : cases) {
    RenderContext* c = RenderAllocate();
    RenderSetBuffers(c, nullptr, nullptr, matte.data(), nullptr, matte.data(), nullptr, nullptr);
    // The corners go in as x0, y0, x1, y1 after the mode and the softness, while RenderSoftenMatte
    // and RenderGetCropBox take x0, x1, y0, y1.
    RenderSetCrop(c, 2, 0, 0, 0, 99, 59);
    c->shadowMode = k.shadowMode;
    c->shadowSoftness = k.shadowSoftness;
    c->blur = k.blur;
    RenderComputeMatteExtent(c);
    EXPECT_EQ(c->extentX0, 30 - k.margin) << k.name;
    EXPECT_EQ(c->extentX1, 40 + k.margin) << k.name;
    EXPECT_EQ(c->extentY0, 20 - k.margin) << k.name;
    EXPECT_EQ(c->extentY1, 25 + k.margin) << k.name;
    RenderDispose(&c);
  }
  // Held to the frame, and the whole frame for an empty matte.
  RenderContext* c = RenderAllocate();
  RenderSetCrop(c, 2, 0, 0, 0, 99, 59);
  // The margin is 40: x runs from 30 - 40, held to 0, to 40 + 40 = 80, and y from 0 to 25 + 40 =
  // 65, held to 59.
  c->blur = 20;
  // Only the work matte is given here, which shows that the extent is measured on it and not on
  // the source matte.
  RenderSetBuffers(c, nullptr, nullptr, nullptr, nullptr, matte.data(), nullptr, nullptr);
  RenderComputeMatteExtent(c);
  EXPECT_EQ(c->extentX0, 0);
  EXPECT_EQ(c->extentX1, 80);
  EXPECT_EQ(c->extentY0, 0);
  EXPECT_EQ(c->extentY1, 59);
  // With no pixel set there is no box to grow, and the result falls back to the whole frame rather
  // than to an empty or inverted box.
  auto empty = greyPicture([](int, int) { return 0; });
  c->blur = 0;
  c->workMatte = empty.data();
  RenderComputeMatteExtent(c);
  EXPECT_EQ(c->extentX0, 0);
  EXPECT_EQ(c->extentX1, 99);
  EXPECT_EQ(c->extentY0, 0);
  EXPECT_EQ(c->extentY1, 59);
  RenderDispose(&c);
}

TEST(RenderCombine, TransparencyThroughTheAlphaTable) {
  RenderState state(8, 4);
  Workers workers(3);
  auto front = greyPicture([](int x, int y) { return 10 * x + y; });
  // Three different bytes in pixel 0, so that the checks on layer bytes 1 to 3 also catch a
  // swapped colour order; the rest of the picture is grey and would hide it.
  front[0] = 1, front[1] = 2, front[2] = 3;
  auto matte = greyPicture([](int x, int) { return x == 0 ? 255 : 32 * x; });
  // Filled with a value none of the checks expect, so a byte the combine fails to write shows up.
  std::vector<uint8_t> layer(size_t(8) * 4 * 4, 0xEE);
  struct Case {
    float transparency;
    // The table truncates: 255 at 50 % is 127.5 and gives 127, 255 at 25 % is 191.25 and gives
    // 191. Transparencies outside 0 to 100 are held to the range, so -5 acts as 0 and 150 as 100.
    uint8_t full, half;  // the alpha of matte 255 and of matte 128
  } cases[] = {{50, 127, 64}, {0, 255, 128}, {-5, 255, 128}, {150, 0, 0}, {25, 191, 96}};
  for (const auto& k : cases) {
    RenderCombineFrontMatteTransparency(front.data(), matte.data(), k.transparency, layer.data());
    EXPECT_EQ(layer[0], k.full) << k.transparency;
    // Pixel 4, whose matte is 32 * 4 = 128.
    EXPECT_EQ(layer[4 * 4], k.half) << k.transparency;
    EXPECT_EQ(layer[1], 1);
    EXPECT_EQ(layer[2], 2);
    EXPECT_EQ(layer[3], 3);
  }
  RenderCombineFrontMatteTransparency(front.data(), nullptr, 50, layer.data());
  // Pixel 7 has a matte of 224, which would give 112 at 50 %; 127 shows that the missing matte
  // counts as 255.
  EXPECT_EQ(layer[4 * 7], 127) << "no matte: opaque through the table";
  EXPECT_EQ(layer[4 * 7 + 1], front[3 * 7]);
  RenderCombineFrontMatteTransparency(nullptr, matte.data(), 0, layer.data());
  EXPECT_EQ(layer[4 * 2], 64);
  EXPECT_EQ(layer[4 * 2 + 1], 255) << "no front: white";
  EXPECT_EQ(layer[4 * 2 + 3], 255);
  // With neither picture there is nothing to combine, and the layer must keep its old content
  // rather than turn white and opaque.
  std::vector<uint8_t> untouched = layer;
  RenderCombineFrontMatteTransparency(nullptr, nullptr, 0, layer.data());
  EXPECT_EQ(layer, untouched);
}

TEST(RenderCombine, EveryWorkerCountGivesTheSameLayer) {
  RenderState state(37, 23);
  auto front = randomBytes(size_t(37) * 23 * 3, 5);
  auto matte = randomBytes(size_t(37) * 23 * 3, 6);
  std::vector<uint8_t> reference;
  for (int n : workerCounts()) {
    Workers workers(n);
    std::vector<uint8_t> layer(size_t(37) * 23 * 4, 0);
    RenderCombineFrontMatteTransparency(front.data(), matte.data(), 33, layer.data());
    // The first worker count sets the reference and the later ones are held to it byte for byte.
    // The 23 rows do not divide evenly among a few workers, so uneven shares are covered.
    if (reference.empty()) reference = layer;
    EXPECT_EQ(layer, reference) << n << " workers";
  }
}

TEST(RenderShadow, UniformFillWithoutAMatte) {
  RenderState state(6, 5);
  Workers workers(2);
  std::vector<uint8_t> shadow(size_t(6) * 5 * 4, 0);
  // 50 * 2.55 is cut to 127, and the alpha is 255 - 127 = 128. The colour is given as 10, 20, 30
  // but stored backwards after the alpha, so 10 is the pixel's last byte.
  RenderGenerateShadowBuffer(nullptr, shadow.data(), nullptr, 10, 20, 30, int16_t(50 * 2.55f), 4, 0, 0, 1);
  for (size_t i = 0; i < shadow.size(); i += 4) {
    ASSERT_EQ(shadow[i], 128) << i;
    ASSERT_EQ(shadow[i + 1], 30);
    ASSERT_EQ(shadow[i + 2], 20);
    ASSERT_EQ(shadow[i + 3], 10);
  }
}

TEST(RenderShadow, BoxFilteredMatteAsAlpha) {
  RenderState state(21, 13);
  Workers workers(2);
  auto matte = greyPicture([](int x, int y) { return (x * 37 + y * 11) % 256; });
  std::vector<uint8_t> filtered(size_t(FrameBufferSize), 0), shadow(size_t(21) * 13 * 4, 0);
  const int soft = 2, T = 60;
  RenderGenerateShadowBuffer(matte.data(), shadow.data(), filtered.data(), 200, 100, 50, T, soft, 0, 1, 1);
  // The shadow's transparency runs from 0 to 255 here, not in percent: 60 leaves 195 / 255, so a
  // mean of 100 gives an alpha of 76.
  const float s = 1.0f - float(T) / 255.0f;
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 21; ++x) {
      // The mean over the window clipped at the frame edges, truncated.
      float sum = 0;
      // The divisor is the number of pixels really inside the frame: 25 in the middle but 9 in a
      // corner, so the edges do not darken.
      int area = 0;
      for (int v = std::max(0, y - soft); v <= std::min(12, y + soft); ++v)
        for (int u = std::max(0, x - soft); u <= std::min(20, x + soft); ++u, ++area)
          sum += float(byteAt(matte, u, v));
      // Truncated twice: the mean is cut to a byte for the kept matte, and the alpha is then
      // scaled from that byte, not from the exact mean.
      const uint8_t mean = uint8_t(sum / float(area));
      ASSERT_EQ(byteAt(filtered, x, y), mean) << x << ", " << y;
      const uint8_t* p = &shadow[(size_t(y) * 21 + size_t(x)) * 4];
      ASSERT_EQ(p[0], uint8_t(float(mean) * s)) << x << ", " << y;
      ASSERT_EQ(p[1], 50);
      ASSERT_EQ(p[2], 100);
      ASSERT_EQ(p[3], 200);
    }
  // Without refiltering the kept matte is reused; without softness the matte is copied.
  auto other = greyPicture([](int, int) { return 9; });
  // The last argument, 0, turns the refiltering off, so the new matte of 9 is not looked at. The
  // transparency is 0, so the alpha equals the kept byte.
  RenderGenerateShadowBuffer(other.data(), shadow.data(), filtered.data(), 0, 0, 0, 0, soft, 0, 1, 0);
  EXPECT_NE(byteAt(filtered, 5, 5), 9);
  EXPECT_EQ(shadow[(size_t(5) * 21 + 5) * 4], byteAt(filtered, 5, 5));
  RenderGenerateShadowBuffer(other.data(), shadow.data(), filtered.data(), 0, 0, 0, 0, 0, 0, 1, 1);
  EXPECT_EQ(filtered, other);
}

// A context over fixture pictures, every flag set as after creation.
struct Layer {
  // The context works directly in these vectors' storage, so they must outlive it and must not be
  // reallocated; tests change the matte by copying into it. Their sizes come from the frame
  // globals, so a RenderState has to exist first.
  std::vector<uint8_t> front, matte, layer, work, shadow, shadowMatte;
  RenderContext* c = nullptr;
  Layer() {
    front = greyPicture([](int x, int y) { return (x * 7 + y * 3) % 256; });
    // Clear on each pixel whose x + y is a multiple of 3, and 200 elsewhere. The tests choose
    // their pixels by this sum.
    matte = greyPicture([](int x, int y) { return (x + y) % 3 == 0 ? 0 : 200; });
    layer.assign(size_t(FramePixelSize) * 4, 0);
    shadow.assign(size_t(FramePixelSize) * 4, 0);
    work.assign(size_t(FrameBufferSize), 0);
    shadowMatte.assign(size_t(FrameBufferSize), 0);
    c = RenderAllocate();
    RenderSetBuffers(c, front.data(), nullptr, matte.data(), layer.data(), work.data(), shadow.data(),
                     shadowMatte.data());
  }
  ~Layer() { RenderDispose(&c); }
  uint8_t alpha(int x, int y) const { return layer[(size_t(y) * size_t(FrameWidth) + size_t(x)) * 4]; }
};

TEST(RenderGenerateFront, BuildsTheLayerAndClearsWhatItConsumed) {
  RenderState state(30, 20);
  Workers workers(2);
  Layer l;
  RenderContext* c = l.c;
  // The switches are, in order, front, back, matte, inverted matte and shadow.
  RenderSetModes(c, 1, 1, 1, 1, 1);  // inverted matte, shadow on
  RenderSetCrop(c, 1, 3, 5, 4, 24, 15);
  RenderSetShadowColour(c, 9, 8, 7);
  RenderGenerateFront(c, 0);
  EXPECT_EQ(c->frontDirty, 0);
  EXPECT_EQ(c->matteDirty, 0);
  EXPECT_EQ(c->shadowDirty, 0);
  EXPECT_EQ(c->shadowFilterDirty, 0);
  EXPECT_EQ(l.work[(size_t(10) * 30 + 12) * 3], 255 - l.matte[(size_t(10) * 30 + 12) * 3]) << "inverted";
  // The matte is 0 at (5, 10) since 15 is a multiple of 3, so inverted it is 255: the 0 found here
  // can come only from the crop ring.
  EXPECT_EQ(l.alpha(5, 10), 0) << "the crop edge is faded";
  // (12, 10) is at least 5 pixels from each side of the crop box, beyond its three rings, so its
  // alpha is the inverted matte, 255 - 200 = 55.
  EXPECT_EQ(l.alpha(12, 10), 255 - l.matte[(size_t(10) * 30 + 12) * 3]);
  EXPECT_EQ(l.layer[(size_t(10) * 30 + 12) * 4 + 1], l.front[(size_t(10) * 30 + 12) * 3]);
  EXPECT_EQ(l.shadow[(size_t(10) * 30 + 12) * 4 + 3], 9);

  RenderSetModes(c, 1, 1, 0, 0, 0);  // matte off: white work matte, opaque layer
  RenderSetCrop(c, 0, 0, 0, 0, 29, 19);
  RenderGenerateFront(c, 0);
  EXPECT_EQ(l.work[0], 255);
  // The source matte is 0 at (0, 0), so 255 shows that it is ignored once the matte is switched
  // off.
  EXPECT_EQ(l.alpha(0, 0), 255);
  EXPECT_EQ(l.alpha(7, 7), 255);
}

// In matte-extent crop mode the box is taken again after a change of matte or blur.
TEST(RenderGenerateFront, TheMatteExtentFollowsTheMatteAndTheBlur) {
  RenderState state(30, 20);
  Workers workers(2);
  struct Case {
    const char* name;
    int32_t matteOn;
    int16_t blur;
    int16_t x0, x1, y0, y1;
  } cases[] = {
      {"blur 3 widens the box by 6", 1, 3, 4, 20, 0, 15},
      {"matte off: the whole frame", 0, 0, 0, 29, 0, 19},
  };
  for (const auto& k : cases) {
    Layer l;
    RenderContext* c = l.c;
    const auto box = greyPicture([](int x, int y) { return x >= 10 && x <= 14 && y >= 6 && y <= 9 ? 255 : 0; });
    std::copy(box.begin(), box.end(), l.matte.begin());
    RenderSetModes(c, 1, 1, 1, 0, 0);
    RenderSetCrop(c, 2, 0, 0, 0, 29, 19);
    // This first preparation stores the tight box. The crop is not set again below, so a wider box
    // afterwards can come only from the change of matte or blur.
    RenderGenerateFront(c, 0);
    int16_t x0 = -1, x1 = -1, y0 = -1, y1 = -1;
    RenderGetCropBox(c, &x0, &x1, &y0, &y1);
    ASSERT_EQ(x0, 10) << k.name;
    ASSERT_EQ(x1, 14) << k.name;
    ASSERT_EQ(y0, 6) << k.name;
    ASSERT_EQ(y1, 9) << k.name;
    RenderSetModes(c, 1, 1, k.matteOn, 0, 0);
    RenderSetBlur(c, k.blur);
    RenderGenerateFront(c, 0);
    RenderGetCropBox(c, &x0, &x1, &y0, &y1);
    EXPECT_EQ(x0, k.x0) << k.name;
    EXPECT_EQ(x1, k.x1) << k.name;
    EXPECT_EQ(y0, k.y0) << k.name;
    EXPECT_EQ(y1, k.y1) << k.name;
  }
}

// In matte-extent crop mode with a crop softness, a change that moves the box (the blur, the
// shadow softness, the shadow mode) gives the layer a context set so from the start would.
TEST(RenderGenerateFront, TheCropSofteningFollowsAMovedExtentBox) {
  constexpr int W = 40, H = 24;
  RenderState state(W, H);
  Workers workers(2);
  struct Settings {
    int32_t shadowMode;
    int16_t blur, shadowSoftness;
  };
  struct Case {
    const char* name;
    Settings before, after;
  } cases[] = {
      {"blur 0 to 3", {0, 0, 0}, {0, 3, 0}},
      {"shadow softness 0 to 5", {1, 0, 0}, {1, 0, 5}},
      {"shadow on with softness 5", {0, 0, 5}, {1, 0, 5}},
  };
  const auto box = greyPicture([](int x, int y) { return x >= 12 && x <= 24 && y >= 6 && y <= 15 ? 255 : 0; });
  // Without a first setting this gives the reference: a new context prepared once with the final
  // values.
  const auto run = [&](const Settings* first, const Settings& last) {
    Layer l;
    std::copy(box.begin(), box.end(), l.matte.begin());
    RenderSetCrop(l.c, 2, 3, 0, 0, W - 1, H - 1);
    for (const Settings* s : {first, &last}) {
      if (!s) continue;
      RenderSetModes(l.c, 1, 1, 1, 0, s->shadowMode);
      RenderSetBlur(l.c, s->blur);
      RenderSetShadowSoftness(l.c, s->shadowSoftness);
      // Must run for each setting. Prepared only at the end, the old box would never have been
      // softened, and both runs would be the same by construction.
      RenderGenerateFront(l.c, 0);
    }
    return l.layer;
  };
  for (const auto& k : cases) {
    const std::vector<uint8_t> changed = run(&k.before, k.after), fresh = run(nullptr, k.after);
    size_t differing = 0, first = 0;
    // The count is raised only on a difference, and the index is kept only for the first one. With
    // no difference the index stays 0, which is still valid for the message below.
    for (size_t i = 0; i < changed.size(); ++i)
      if (changed[i] != fresh[i] && differing++ == 0) first = i;
    EXPECT_EQ(differing, 0u) << k.name << ": first at (" << first / 4 % W << ", " << first / 4 / W << ") byte "
                             << first % 4 << ", " << int(changed[first]) << " after the change, "
                             << int(fresh[first]) << " set from the start";
  }
}

TEST(RenderGenerateFront, APenPressLeavesTheWorkToRedo) {
  RenderState state(30, 20);
  Workers workers(2);
  Layer l;
  RenderContext* c = l.c;
  RenderSetModes(c, 1, 1, 1, 0, 1);
  RenderSetCrop(c, 0, 4, 0, 0, 29, 19);
  RenderSetBlur(c, 2);
  PointerReProcess(5, 5);  // the pen is down at the next read
  // Passing 1 lets the pen cut the preparation short; the other tests pass 0.
  RenderGenerateFront(c, 1);
  EXPECT_EQ(c->frontDirty, 1);
  EXPECT_EQ(c->matteDirty, 1);
  EXPECT_EQ(c->shadowDirty, 1) << "the shadow is skipped";
  // The layer began as zeros, so 200 shows that front and matte were still combined. With the
  // softness of 4 applied, column 0 would be 0.
  EXPECT_EQ(l.alpha(0, 10), 200) << "no crop softening";
  // x + y is 12, a clear pixel among neighbours of 200; a blur would have raised it.
  EXPECT_EQ(l.alpha(2, 10), 0) << "no blur";
  // The flags left set by the first call are what make this one do the skipped work; no setter is
  // called in between.
  RenderGenerateFront(c, 1);  // the pen is up again
  EXPECT_EQ(c->frontDirty, 0);
  EXPECT_EQ(c->matteDirty, 0);
  EXPECT_EQ(c->shadowDirty, 0);
}

TEST(RenderGenerateFront, GraphicsCombineMatchesTheSoftwareOne) {
  constexpr int W = 40, H = 24;
  RenderState state(W, H);
  Workers workers(2);
  GraphicsWindow window(W, H, 3);
  ASSERT_TRUE(window.open());
  GraphicsMaxX = GraphicsWindow::ScreenWidth - 1;
  GraphicsMaxY = GraphicsWindow::ScreenHeight - 1;
  struct Case {
    int32_t frontOn, matteOn;
    float transparency;
    int16_t shadowT;
  } cases[] = {{1, 1, 0, 0}, {1, 1, 30, 40}, {1, 1, 70, 200}, {1, 0, 10, 0}, {1, 1, 150, 300}};
  for (const auto& k : cases) {
    std::vector<uint8_t> results[2], shadows[2];
    for (int graphics = 0; graphics < 2; ++graphics) {
      // These two globals choose the path and carry over from one run to the next, so both are set
      // each time, before the context is made.
      GraphicsAlpha = graphics;
      GraphicsVersion = graphics ? 3 : 12;
      Layer l;
      RenderSetModes(l.c, k.frontOn, 1, k.matteOn, 0, 1);
      RenderSetTransparency(l.c, k.transparency);
      RenderSetShadowColour(l.c, 90, 60, 30);
      RenderSetShadowSoftness(l.c, 1);
      // The setter takes percent while the case is on the 0 to 255 scale, hence the division.
      RenderSetShadowTransparency(l.c, k.shadowT / 2.55f);
      RenderGenerateFront(l.c, 0);
      RenderGLEnd();
      results[graphics] = l.layer;
      shadows[graphics] = l.shadow;
    }
    for (size_t i = 0; i < results[0].size(); ++i) {
      // One step is allowed because the two paths may round differently; the software result is
      // the reference.
      ASSERT_NEAR(results[1][i], results[0][i], 1) << "layer byte " << i << " front " << k.frontOn << " t "
                                                   << k.transparency;
      ASSERT_NEAR(shadows[1][i], shadows[0][i], 1) << "shadow byte " << i << " T " << k.shadowT;
    }
  }
}

// Blending mode 1 takes the layer's colour as weighted by its alpha: the transparency scales the
// colour as it scales the alpha, and the shadow colour (never weighted by its matte) is weighted
// by the shadow's alpha; the alpha bytes are those of mode 0. The same in software and graphics,
// with the matte, without it, and with the shadow's uniform fill.
TEST(RenderGenerateFront, AWeightedLayerAndShadowCarryTheirAlphaInTheColour) {
  constexpr int W = 40, H = 24;
  RenderState state(W, H);
  Workers workers(2);
  GraphicsWindow window(W, H, 3);
  ASSERT_TRUE(window.open());
  GraphicsMaxX = GraphicsWindow::ScreenWidth - 1;
  GraphicsMaxY = GraphicsWindow::ScreenHeight - 1;
  struct Case {
    int32_t frontOn, matteOn;
    float transparency;
    int16_t shadowT;
  } cases[] = {{1, 1, 0, 0}, {1, 1, 50, 40}, {1, 1, 100, 0}, {1, 0, 30, 100}, {0, 1, 60, 0}};
  for (const auto& k : cases) {
    for (int graphics = 0; graphics < 2; ++graphics) {
      SCOPED_TRACE(testing::Message() << "front " << k.frontOn << " matte " << k.matteOn << " t " << k.transparency
                                      << " shadow t " << k.shadowT << (graphics ? " graphics" : " software"));
      GraphicsAlpha = graphics;
      GraphicsVersion = graphics ? 3 : 12;
      std::vector<uint8_t> layers[2], shadows[2];
      // Mode 0 gives the unweighted colour and the alpha from which the expected bytes of mode 1
      // are worked out below, so both must be prepared with the same settings.
      for (int mode = 0; mode < 2; ++mode) {
        Layer l;
        RenderSetModes(l.c, k.frontOn, 1, k.matteOn, 0, 1);
        RenderSetBlendingMode(l.c, mode);
        RenderSetTransparency(l.c, k.transparency);
        RenderSetShadowColour(l.c, 250, 160, 30);
        RenderSetShadowSoftness(l.c, 1);
        RenderSetShadowTransparency(l.c, k.shadowT / 2.55f);
        RenderGenerateFront(l.c, 0);
        RenderGLEnd();
        layers[mode] = l.layer;
        shadows[mode] = l.shadow;
      }
      // The share of the colour that remains: 0.4 at 60 %, so the white that stands in for a
      // missing front becomes 102. At 100 % it is 0 and the colour must go black.
      const float kept = 1.0f - std::min(k.transparency, 100.0f) / 100.0f;
      int worst = 0;
      size_t at = 0;
      for (size_t i = 0; i < layers[0].size(); i += 4) {
        // The alpha gets no tolerance: the blending mode may change the colour bytes only.
        ASSERT_EQ(layers[1][i], layers[0][i]) << "layer alpha " << i / 4;
        ASSERT_EQ(shadows[1][i], shadows[0][i]) << "shadow alpha " << i / 4;
        for (size_t b = 1; b < 4; ++b) {
          const int layer = int(std::lround(layers[0][i + b] * kept));
          // Adding 127 rounds the division to the nearest: colour 250 at alpha 128 gives 125. The
          // alpha used already includes the shadow's matte and transparency.
          const int shadow = (shadows[0][i + b] * shadows[0][i] + 127) / 255;
          const int d = std::max(std::abs(layers[1][i + b] - layer), std::abs(shadows[1][i + b] - shadow));
          // Keeps the largest error and its pixel instead of stopping at the first, so a failure
          // reports the worst place in the picture.
          if (d > worst) worst = d, at = i / 4;
        }
      }
      EXPECT_LE(worst, 1) << "pixel " << at;
    }
  }
}

}  // namespace
