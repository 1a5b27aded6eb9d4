// Front suppression by hue: the hue cases, the spill pull and push, saturation and gains,
// against a per-pixel reference on random pictures and tables, on every worker count.
#include <algorithm>
#include <array>
#include <cstring>
#include <random>

#include "colour/colour.h"
#include "imgproc/ip_colour.h"
#include "keyer/keyPipeline.h"
#include "tests/keyer/key_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Points the keyer's front at a buffer the test owns and reads the suppressed pixels from out. A
// test that assigns a new vector to front must set KeyBuffers.front again, because the assignment
// can replace the storage the pointer refers to.
class KeySuppress : public KeyFixture {
 protected:
  void SetUp() override {
    KeyFixture::SetUp();
    IP_MakeHueLut();
    k->curvesOn = 1;
    front.assign(size_t{uint32_t(FrameBufferSize)}, 0);
    out.assign(size_t{uint32_t(FrameBufferSize)}, 0);
    KeyBuffers.front = front.data();
  }
  // Every hue gets the same table values.
  static void tables(float s, float t, float g0 = 1, float g1 = 1, float g2 = 1) {
    // Row 0 is the spill amount, row 1 the saturation, and the gains run backwards: row 5 scales
    // byte 0, row 4 byte 1 and row 3 byte 2. Spill 0, saturation 0 and gains of 1 leave a pixel
    // unchanged.
    for (int h = 0; h < 256; ++h) {
      KeySuppressTables[0][h] = s, KeySuppressTables[1][h] = t, KeySuppressTables[2][h] = 1;
      KeySuppressTables[3][h] = g2, KeySuppressTables[4][h] = g1, KeySuppressTables[5][h] = g0;
    }
  }
  // The suppressed first pixel of a front whose pixels are all (c0, c1, c2).
  std::array<int, 3> one(int c0, int c1, int c2) {
    // The whole picture gets the one colour, so reading back the first pixel is enough.
    for (int p = 0; p < FramePixelSize; ++p) front[3 * size_t(p)] = uint8_t(c0), front[3 * size_t(p) + 1] = uint8_t(c1), front[3 * size_t(p) + 2] = uint8_t(c2);
    KeySuppressFront(out.data());
    return {out[0], out[1], out[2]};
  }
  Bytes front, out;
};

TEST_F(KeySuppress, NeutralCurvesCopyTheFrontExactly) {
  KeyResetSuppressCurves(k);
  // Set again after the reset, so the front goes through the tables rather than the plain copy
  // made with curvesOn at 0.
  k->curvesOn = 1;
  KeyBuildSuppressTables(k);
  front = randomBytes(front.size(), 5);
  KeyBuffers.front = front.data();
  KeySuppressFront(out.data());
  EXPECT_EQ(0, std::memcmp(out.data(), front.data(), size_t(3 * FramePixelSize)));
}

TEST_F(KeySuppress, HuesOfGreyBlueRedAndGreen) {
  // Only the hue under test passes its pixel; every other hue is darkened to 0.
  struct Case {
    // Bytes run blue, green, red. Grey has no largest channel and fails every strict comparison in
    // referencePixel, so it falls through to the last case and shares 213 with pure blue.
    int c0, c1, c2, hue;
  } cases[] = {{77, 77, 77, 213}, {255, 0, 0, 213}, {0, 0, 255, 42}, {0, 255, 0, 128}};
  for (const Case& c : cases) {
    tables(0, 0, 0, 0, 0);
    // Gain 1 at this hue alone: a pixel looked up under any other hue is multiplied by 0 and comes
    // out black.
    KeySuppressTables[5][c.hue] = KeySuppressTables[4][c.hue] = KeySuppressTables[3][c.hue] = 1;
    EXPECT_EQ(one(c.c0, c.c1, c.c2), (std::array<int, 3>{c.c0, c.c1, c.c2})) << c.hue;
  }
}

// The pull target r is the smaller of the two channels not being suppressed. For (120, 100, 150)
// with S 2, r is 100 and blue becomes 120 * (1 - 2) + 100 * 2 = 80. Above 2 the channel is
// replaced even when it lies below r: S 2.5 gives 100 * (2 - 2.5) = -50, clamped to 0.
TEST_F(KeySuppress, SpillPullPushAndSaturation) {
  struct Case {
    const char* what;
    float s, t;
    int supp;
    int in[3], out[3];
  } cases[] = {
      {"S 2: blue to 2r - c0", 2, 0, 0, {120, 100, 150}, {80, 100, 150}},
      {"S 2 clamps at 0", 2, 0, 0, {200, 100, 150}, {0, 100, 150}},
      {"S 2 leaves a channel at r", 2, 0, 0, {90, 100, 150}, {90, 100, 150}},
      {"S 2 on green", 2, 0, 1, {100, 140, 120}, {100, 60, 120}},
      {"S -2: 3c - 2r", -2, 0, 0, {120, 100, 150}, {160, 100, 150}},
      {"S -2 clamps at 255", -2, 0, 0, {200, 100, 150}, {255, 100, 150}},
      {"S 1 pulls to r", 1, 0, 0, {200, 100, 150}, {100, 100, 150}},
      {"S above 2 scales r", 2.5f, 0, 0, {10, 100, 150}, {0, 100, 150}},
      {"T -1 greys by the mean", 0, -1, 0, {30, 60, 90}, {60, 60, 60}},
      {"T -1 after the pull", 2, -1, 0, {120, 100, 150}, {110, 110, 110}},
  };
  for (const Case& c : cases) {
    // supp picks the suppressed byte: 0 for blue, 1 for green.
    k->curvesSupp = c.supp;
    tables(c.s, c.t);
    EXPECT_EQ(one(c.in[0], c.in[1], c.in[2]), (std::array<int, 3>{c.out[0], c.out[1], c.out[2]})) << c.what;
  }
}

// The suppression of one pixel written out case by case: hue, spill, saturation and gains.
std::array<uint8_t, 3> referencePixel(const uint8_t* px, int supp) {
  // Each hue case indexes the table by largest minus smallest, then middle minus smallest. The
  // comparisons are strict, so equal channels drop to a later case. (30, 60, 90) takes the first:
  // 42 + L[60][30].
  const int c0 = px[0], c1 = px[1], c2 = px[2];
  const auto& L = IP_HueLut;
  int h;
  if (c1 < c2 && c0 < c2 && c0 < c1) h = 42 + L[c2 - c0][c1 - c0];
  else if (c1 < c2 && c0 < c2) h = 42 - L[c2 - c1][c0 - c1];
  else if (c1 < c2) h = 213 + L[c0 - c1][c2 - c1];
  else if (c0 < c1 && c2 < c0) h = 128 + L[c1 - c2][c0 - c2];
  else if (c0 < c1) h = 128 - L[c1 - c0][c2 - c0];
  else h = 213 - L[c0 - c2][c1 - c2];
  int c[3] = {c0, c1, c2};
  const int r = supp == 0 ? std::min(c1, c2) : std::min(c0, c2);
  const float f = KeySuppressTables[0][h];
  // Tested before the comparison with r, since above 2 the result no longer depends on the
  // channel's own value.
  if (f > 2.0f) c[supp] = int(float(r) * (2.0f - f));
  else if (r < c[supp]) c[supp] = int(float(c[supp]) * (1.0f - f) + float(r) * f);
  const float s = KeySuppressTables[1][h];
  // The mean is taken after the spill step and from unclamped channels, so the pull changes the
  // grey too: (120, 100, 150) becomes (80, 100, 150), whose mean is 110.
  const int m = int((double(c[0] + c[1] + c[2]) / 3.0) * -double(s));
  const float g[3] = {KeySuppressTables[5][h], KeySuppressTables[4][h], KeySuppressTables[3][h]};
  std::array<uint8_t, 3> o{};
  // Truncates once after the saturation and again after the gain, and clamps only at the end. The
  // test compares bytes exactly, so merging or reordering these steps would shift some results by
  // one.
  for (int j = 0; j < 3; ++j) o[size_t(j)] = uint8_t(std::clamp(int(float(int(float(c[j]) * (1.0f + s) + float(m))) * g[j]), 0, 255));
  return o;
}

TEST_F(KeySuppress, RandomPicturesAndTablesMatchThePerPixelReferenceOnEveryWorkerCount) {
  std::mt19937 random(1213);
  // The spill range reaches past 2 so that the replacing branch is exercised as well as the blend.
  // The seed is fixed, which makes a failure repeatable.
  std::uniform_real_distribution<float> sd(-2.0f, 2.6f), td(-1.0f, 1.0f), gd(0.0f, 2.0f);
  for (int h = 0; h < 256; ++h) {
    KeySuppressTables[0][h] = sd(random), KeySuppressTables[1][h] = td(random), KeySuppressTables[2][h] = 1;
    for (int j = 3; j < 6; ++j) KeySuppressTables[j][h] = gd(random);
  }
  front = randomBytes(front.size(), 121);
  KeyBuffers.front = front.data();
  for (int supp = 0; supp < 2; ++supp) {
    k->curvesSupp = supp;
    Bytes expected(size_t(3 * FramePixelSize));
    for (int p = 0; p < FramePixelSize; ++p) {
      const auto o = referencePixel(&front[3 * size_t(p)], supp);
      std::copy(o.begin(), o.end(), expected.begin() + 3 * p);
    }
    for (int workers : workerCounts()) {
      Workers pool(workers);
      // Refilled for each worker count, so a pixel that no worker writes shows up instead of
      // keeping the right value from the previous run.
      std::fill(out.begin(), out.end(), uint8_t(0xA5));
      // The crop box of the matte work does not restrict the front.
      MpSpanSetBox(1);
      MpSpanSetCrop(4, 4, 8, 8);
      KeySuppressFront(out.data());
      ASSERT_EQ(0, std::memcmp(out.data(), expected.data(), expected.size())) << supp << " on " << workers;
      // The caller's box and crop must still be in force after the call, not just be ignored by
      // it.
      EXPECT_EQ(MpSpanModeBox, 1);
      EXPECT_EQ(MpCropX2, 8);
      MpSpanSetBox(0);
    }
  }
}

TEST_F(KeySuppress, WithoutSuppressionTheFrontIsCopied) {
  k->curvesOn = 0;
  front = randomBytes(front.size(), 9);
  KeyBuffers.front = front.data();
  KeySuppressFront(out.data());
  EXPECT_EQ(0, std::memcmp(out.data(), front.data(), size_t(FrameByteSize)));
}

}  // namespace

namespace {

TEST_F(KeySuppress, TheResultViewsFrontIsSuppressedOnlyWithTheCurvesOn) {
  Bytes cache(front.size()), picture(front.size());
  KeyBuffers.cache = cache.data();
  // The view has four bytes to a pixel, with blue, green and red in bytes 1 to 3.
  KeyBuffers.frontMatte = picture.data();
  tables(2, 0);
  front = randomBytes(front.size(), 44);
  KeyBuffers.front = front.data();
  for (int on = 1; on >= 0; --on) {
    k->curvesOn = on;
    KeyDirty.frontStale = 1;
    KeyUpdateFront();
    EXPECT_EQ(KeyDirty.frontStale, 0);
    int suppressed = 0;
    for (int p = 0; p < FramePixelSize; ++p) {
      const uint8_t* px = &front[3 * size_t(p)];
      const int r = std::min(px[1], px[2]);
      // Same arithmetic as spill 2 in the tables: r 100 and blue 120 give 80. Since r is below
      // blue, the result stays under r and only the lower clamp is needed.
      const int blue = on && r < px[0] ? std::max(0, 2 * r - px[0]) : px[0];
      const uint8_t* q = &picture[4 * size_t(p)];
      ASSERT_EQ((std::array<int, 3>{q[1], q[2], q[3]}), (std::array<int, 3>{blue, px[1], px[2]})) << on << " at " << p;
      suppressed += blue != px[0];
    }
    // Keeps the comparison from passing emptily: some pixel must change with the curves on, and
    // none with them off.
    EXPECT_EQ(suppressed > 0, on == 1);
  }
  // Not stale: nothing is rebuilt.
  std::fill(picture.begin(), picture.end(), uint8_t(1));
  KeyUpdateFront();
  EXPECT_EQ(picture[1], 1);
  // Corrected, with every colour context taken, the correction writes nothing: the front shown
  // is the uncorrected one, not what the result buffer held (the last composite read back).
  Bytes stale(front.size(), 0x77);
  uint8_t* const result = KeyBuffers.result;
  KeyBuffers.result = stale.data();
  k->curvesOn = 0, k->correctFront = 1;
  const int32_t depth = ColourStackDepth;
  // A full stack leaves no colour context for the correction to take.
  ColourStackDepth = ColourStackSize;
  KeyDirty.frontStale = 1;
  KeyUpdateFront();
  // Everything global is put back before the checks, because a failing ASSERT returns at once and
  // would leave KeyBuffers.result pointing into a destroyed vector.
  ColourStackDepth = depth;
  k->correctFront = 0;
  KeyBuffers.result = result;
  for (int p = 0; p < FramePixelSize; ++p) {
    const uint8_t* px = &front[3 * size_t(p)];
    const uint8_t* q = &picture[4 * size_t(p)];
    ASSERT_EQ((std::array<int, 3>{q[1], q[2], q[3]}), (std::array<int, 3>{px[0], px[1], px[2]})) << "at " << p;
  }
}

}  // namespace
