// The correction kernels: their edge values as tables, each buffer operation against its
// single-colour twin on random pixels, and one worker against many, byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "colour/corrRender.h"
#include "colour/histogram.h"
#include "tests/colour/render_fixture.h"

namespace {

// The table the kernels take: three arrays of 256 entries one after another, red first, so the
// second array starts at 256 and the third at 512. The constructor fills in the identity table,
// where a level maps to itself. The tests lean on that when they expect an entry no builder
// touched to equal its index.
struct Lut {
  uint16_t e[3 * 256];
  Lut() { CorrRenderInitLut(e); }
};

// A current histogram widget for the tests that blend the tonal layers; none afterwards.
struct CurrentWidget {
  // The member is allocated before the constructor body runs, so there is a widget to hand over.
  Histogram* h = HistAllocate();
  CurrentWidget() { CorrRenderSetCurrentHistogram(h); }
  ~CurrentWidget() {
    // The kernels reach the widget through a process-wide pointer, so it is cleared before the
    // widget is disposed. The other order would leave the pointer aimed at freed memory for a
    // moment.
    CorrRenderSetCurrentHistogram(nullptr);
    HistDispose(&h);
  }
};

// A builder reports whether it changed the table: 0 for neutral settings, 1 otherwise. Results are
// cut to whole levels, not rounded. Levels 50..200 take 125 to (125 - 50) / 150 * 255 = 127.5,
// stored as 127, and gamma 2 takes 64 to 255 * sqrt(64 / 255) = 127.7, also 127. Results below 0
// stop at 0, as offset -256 shows.
TEST(ToneTables, EdgeValues) {
  struct Case {
    const char* name;
    std::function<int32_t(uint16_t*)> build;
    int32_t changed;
    std::vector<std::pair<int, int>> entries;  // input level, output level of the red array
  } cases[] = {
      {"ggo neutral", [](uint16_t* a) { return CorrRenderComputeGGOLut(a, 1, 100, 0); }, 0, {{0, 0}, {77, 77}, {255, 255}}},
      {"gain 50", [](uint16_t* a) { return CorrRenderComputeGGOLut(a, 1, 50, 0); }, 1, {{255, 127}, {100, 50}, {0, 0}}},
      {"offset -256", [](uint16_t* a) { return CorrRenderComputeGGOLut(a, 1, 100, -256); }, 1, {{0, 0}, {128, 0}, {255, 0}}},
      {"gbco neutral", [](uint16_t* a) { return CorrRenderComputeGBCOLut(a, 1, 100, 100, 0); }, 0, {{0, 0}, {200, 200}}},
      {"contrast 0", [](uint16_t* a) { return CorrRenderComputeGBCOLut(a, 1, 0, 100, 0); }, 1, {{0, 127}, {128, 127}, {255, 127}}},
      {"gamma 2", [](uint16_t* a) { return CorrRenderComputeGBCOLut(a, 2, 100, 100, 0); }, 1, {{0, 0}, {64, 127}, {128, 180}, {255, 255}}},
      {"levels neutral", [](uint16_t* a) { return CorrRenderComputeHistLut(a, 0, 255, 0, 255); }, 0, {{3, 3}}},
      {"levels 50..200", [](uint16_t* a) { return CorrRenderComputeHistLut(a, 50, 200, 0, 255); }, 1, {{49, 0}, {50, 0}, {125, 127}, {200, 255}, {201, 255}}},
      {"levels empty input", [](uint16_t* a) { return CorrRenderComputeHistLut(a, 100, 100, 0, 255); }, 1, {{99, 0}, {100, 0}, {101, 255}}},
      {"levels output 20..120", [](uint16_t* a) { return CorrRenderComputeHistLut(a, 0, 255, 20, 120); }, 1, {{0, 20}, {255, 120}}},
  };
  for (const Case& c : cases) {
    // A fresh identity table per case is needed because the builders read the entries they
    // replace. A shared one would carry the previous case's curve along.
    Lut lut;
    EXPECT_EQ(c.build(lut.e), c.changed) << c.name;
    for (auto [in, out] : c.entries) EXPECT_EQ(lut.e[in], out) << c.name << " at " << in;
    // For a neutral setting the listed entries are only a sample, so the full 768 entries are
    // compared with a second identity table.
    if (!c.changed) {
      Lut identity;
      EXPECT_EQ(std::memcmp(lut.e, identity.e, sizeof lut.e), 0) << c.name << " left the table";
    }
  }
}

// The builders work on the entries in place, so they chain: gain after a levels table.
TEST(ToneTables, BuildersTakeTheEntriesTheyFind) {
  // Level 200 becomes 255 in the levels step and 127 after the 50 percent gain. Had the gain
  // started from the input level instead of the entry found, it would give 100.
  Lut lut;
  CorrRenderComputeHistLut(lut.e, 50, 200, 0, 255);
  CorrRenderComputeGGOLut(lut.e, 1, 50, 0);
  EXPECT_EQ(lut.e[200], 127);
  EXPECT_EQ(lut.e[125], 63);  // 127 halved
  EXPECT_EQ(lut.e[256 + 200], 200) << "a single-array builder leaves the others";
}

TEST(LumBlend, WithoutWidgetPrintsAndGivesZero) {
  // The pointer is cleared here rather than taken to be null, so the result does not depend on
  // which test ran before.
  CorrRenderSetCurrentHistogram(nullptr);
  testing::internal::CaptureStdout();
  const float v = CorrRenderLumBlend(10, 200, 200, 200);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "CorrRenderLumBlend: fatal error\n");
  EXPECT_EQ(v, 0);
  // Both the inputs and the output start as identity tables. The zeros expected below must
  // therefore have been written by the blend, since neither leftovers nor a plain copy would give
  // them.
  Lut s, m, h, out;
  // This capture only keeps the message out of the test log; its text was checked above for the
  // single value.
  testing::internal::CaptureStdout();
  CorrRenderBlendLuts(s.e, m.e, h.e, out.e);
  testing::internal::GetCapturedStdout();
  for (uint16_t e : out.e) ASSERT_EQ(e, 0);
}

TEST(LumBlend, WeightsComeFromTheWidgetsRange) {
  CurrentWidget w;
  // Levels 64 and 192 bound the transition. Level 10 lies below it and takes the shadow value
  // alone, and 250 lies above it and takes the highlight value alone.
  HistSetRange(w.h, 64, 192, -0.01f, 0.01f);
  EXPECT_EQ(CorrRenderLumBlend(10, 30, 60, 90), 30);   // shadows only
  EXPECT_EQ(CorrRenderLumBlend(250, 30, 60, 90), 90);  // highlights only
  float b = 0, hi = 0;
  HistGetBlackWhiteValue(w.h, 128, &b, &hi);
  // The widget supplies only the shadow and highlight weights. The midtones get what is left, so
  // the three weights add up to 1.
  EXPECT_FLOAT_EQ(CorrRenderLumBlend(128, 30, 60, 90), b * 30 + (1 - b - hi) * 60 + hi * 90);
  EXPECT_EQ(CorrRenderLumBlend(10, 400, 0, 0), 255) << "limited to 255";
  Lut s, m, h, out;
  // With constant tables an output entry depends only on its input level, through the weights at
  // that level. It must then be 10 at the dark end, 30 at the bright end and a mixture at 128.
  for (int i = 0; i < 768; ++i) s.e[i] = 10, m.e[i] = 20, h.e[i] = 30;
  CorrRenderBlendLuts(s.e, m.e, h.e, out.e);
  EXPECT_EQ(out.e[0], 10);
  EXPECT_EQ(out.e[512 + 255], 30);
  // The blended value is a float and the table holds whole numbers, hence the cut to int before
  // comparing.
  EXPECT_EQ(out.e[256 + 128], int(CorrRenderLumBlend(128, 10, 20, 30)));
}

// Hue 0 is red, not "no tint". Together with a gain of 100 these angles still turn grey 128 into
// (240, 80, 80), so what makes a balance neutral is its gains.
const int32_t NoHues[4] = {0, 0, 0, 0};

// Suppress red lowers red to the larger of the other two: (200, 100, 50) gives (100, 100, 50).
// Suppress cyan raises red to the smaller of the others: (50, 100, 200) gives (100, 100, 200).
// Solo red sets green and blue to the larger of the two and lifts red to at least that. An index
// outside 0..5 changes nothing.
TEST(PixelKernels, EdgeValues) {
  Workers pool(2);
  const int32_t masterRed[4] = {0, 0, 0, 0};
  const float masterGain[4] = {100, 0, 0, 0}, noGain[4] = {0, 0.0005f, 0, 0};
  // Only the first entry is 0; the others stay at the neutral 100. The grey is the whole weighted
  // sum cut once: 59.8 + 58.7 + 5.7 = 124.2 gives 124. Cutting the three terms separately would
  // give 122.
  const float sat0[4] = {0, 100, 100, 100};
  struct Case {
    const char* name;
    uint32_t in;
    // Alpha 0 makes saturate, monochrome, negative and the hue shift pass over a pixel. Suppress
    // and solo still work on it as long as it holds some colour.
    uint8_t alpha;
    std::function<void(uint8_t*)> run;
    uint32_t want;
  } cases[] = {
      {"balance grey", Rgb(128, 128, 128), 255, [&](uint8_t* f) { CorrRenderColorBalance(f, f, masterRed, masterGain); }, Rgb(240, 80, 80)},
      {"balance black", 0, 255, [&](uint8_t* f) { CorrRenderColorBalance(f, f, masterRed, masterGain); }, 0},
      {"balance no gain", Rgb(1, 2, 3), 255, [&](uint8_t* f) { CorrRenderColorBalance(f, f, masterRed, noGain); }, Rgb(1, 2, 3)},
      {"saturation 0", Rgb(200, 100, 50), 255, [&](uint8_t* f) { CorrRenderSaturate(f, sat0); }, Rgb(124, 124, 124)},
      {"saturation 0 alpha 0", Rgb(200, 100, 50), 0, [&](uint8_t* f) { CorrRenderSaturate(f, sat0); }, Rgb(200, 100, 50)},
      {"monochrome red", Rgb(255, 0, 0), 255, [](uint8_t* f) { CorrRenderMonochrome(f); }, Rgb(76, 76, 76)},
      {"monochrome white", Rgb(255, 255, 255), 255, [](uint8_t* f) { CorrRenderMonochrome(f); }, Rgb(255, 255, 255)},
      {"monochrome alpha 0", Rgb(255, 0, 0), 0, [](uint8_t* f) { CorrRenderMonochrome(f); }, Rgb(255, 0, 0)},
      {"negative", Rgb(0, 100, 255), 9, [](uint8_t* f) { CorrRenderNegative(f); }, Rgb(255, 155, 0)},
      {"negative alpha 0", Rgb(0, 100, 255), 0, [](uint8_t* f) { CorrRenderNegative(f); }, Rgb(0, 100, 255)},
      {"suppress red", Rgb(200, 100, 50), 255, [](uint8_t* f) { CorrRenderSuppress(f, 0); }, Rgb(100, 100, 50)},
      {"solo red", Rgb(200, 100, 50), 255, [](uint8_t* f) { CorrRenderSolo(f, 0); }, Rgb(200, 100, 100)},
      {"solo red of blue", Rgb(50, 100, 200), 255, [](uint8_t* f) { CorrRenderSolo(f, 0); }, Rgb(200, 200, 200)},
      {"suppress cyan", Rgb(50, 100, 200), 255, [](uint8_t* f) { CorrRenderSuppress(f, 3); }, Rgb(100, 100, 200)},
      {"suppress yellow", Rgb(200, 150, 50), 255, [](uint8_t* f) { CorrRenderSuppress(f, 5); }, Rgb(200, 150, 150)},
      {"suppress green", Rgb(10, 90, 40), 255, [](uint8_t* f) { CorrRenderSuppress(f, 1); }, Rgb(10, 40, 40)},
      {"suppress blue", Rgb(10, 20, 90), 255, [](uint8_t* f) { CorrRenderSuppress(f, 2); }, Rgb(10, 20, 20)},
      {"suppress magenta", Rgb(90, 20, 80), 255, [](uint8_t* f) { CorrRenderSuppress(f, 4); }, Rgb(90, 80, 80)},
      {"suppress bad index", Rgb(200, 100, 50), 255, [](uint8_t* f) { CorrRenderSuppress(f, 6); }, Rgb(200, 100, 50)},
      {"solo bad index", Rgb(200, 100, 50), 255, [](uint8_t* f) { CorrRenderSolo(f, -1); }, Rgb(200, 100, 50)},
      {"suppress alpha 0 with colour", Rgb(200, 100, 50), 0, [](uint8_t* f) { CorrRenderSuppress(f, 0); }, Rgb(100, 100, 50)},
      {"solo alpha 0 with colour", Rgb(50, 100, 200), 0, [](uint8_t* f) { CorrRenderSolo(f, 0); }, Rgb(200, 200, 200)},
      {"hue 120 of red", Rgb(255, 0, 0), 255, [](uint8_t* f) { CorrRenderShiftHueBuffer(f, f, 120); }, Rgb(0, 129, 0)},
      {"hue of black", 0, 255, [](uint8_t* f) { CorrRenderShiftHueBuffer(f, f, 120); }, 0},
      {"hue alpha 0", Rgb(255, 0, 0), 0, [](uint8_t* f) { CorrRenderShiftHueBuffer(f, f, 120); }, Rgb(255, 0, 0)},
  };
  for (const Case& c : cases) {
    Bytes f = Frame32({c.in}, c.alpha);
    c.run(f.data());
    EXPECT_EQ(PixelColour(f.data()), c.want) << c.name << ": got " << std::hex << PixelColour(f.data());
    // In a 32-bit pixel the alpha is the first byte, and these operations may write only the three
    // bytes after it.
    EXPECT_EQ(f[0], c.alpha) << c.name << " keeps the alpha";
  }
}

TEST(PixelKernels, TransparentBlackIsLeftBySuppressAndSolo) {
  Workers pool(1);
  for (int k = 0; k < 6; ++k) {
    Bytes f = Frame32({0}, 0);
    // A destination of the same buffer: nothing may be written, not even zeros elsewhere.
    CorrRenderSuppress(f.data(), k);
    CorrRenderSolo(f.data(), k);
    EXPECT_EQ(f, Bytes(4, 0));
    // The start value 1 proves that the single-colour form writes its result. The buffer form may
    // skip a transparent black pixel, but here the caller would be left with an unset value.
    uint32_t out = 1;
    CorrRenderSuppressOne(0, &out, k);
    EXPECT_EQ(out, 0u);
  }
}

TEST(PixelKernels, BalanceCopiesTheColourUnderAlphaZeroAndKeepsDestinationAlpha) {
  Workers pool(2);
  const float gains[4] = {100, 0, 0, 0};
  Bytes src = Frame32({Rgb(10, 20, 30), Rgb(128, 128, 128)}, 0);
  // Only the second pixel is opaque. The first one shows what happens to colour under alpha 0 when
  // source and destination differ.
  src[4] = 255;
  Bytes dst(8, 0x77);
  CorrRenderColorBalance(src.data(), dst.data(), NoHues, gains);
  // The balance does not tint a pixel with alpha 0 but still copies its colour, so the destination
  // holds a complete picture. Its alpha bytes stay at 0x77, because alpha is not copied.
  EXPECT_EQ(PixelColour(&dst[0]), Rgb(10, 20, 30));
  EXPECT_EQ(PixelColour(&dst[4]), Rgb(240, 80, 80));
  EXPECT_EQ(dst[0], 0x77);
  EXPECT_EQ(dst[4], 0x77);
  Lut lut;
  for (auto& e : lut.e) e = 0x1ff;  // only the low byte counts
  // The table step differs from the balance in that it writes nothing for a source alpha of 0. The
  // first pixel therefore still shows the colour left by the balance above.
  CorrRenderApplyLut(src.data(), dst.data(), lut.e);
  EXPECT_EQ(PixelColour(&dst[0]), Rgb(10, 20, 30)) << "alpha 0: untouched";
  EXPECT_EQ(PixelColour(&dst[4]), Rgb(255, 255, 255));
  EXPECT_EQ(dst[4], 0x77);
}

// With neutral settings the balance returns without even copying source to destination. A caller
// that passes two different buffers cannot count on the second one being filled.
TEST(PixelKernels, NeutralSaturationAndBalanceWriteNothing) {
  Workers pool(2);
  const float hundred[4] = {100, 100, 100, 100}, none[4] = {0, 0, 0, 0};
  Bytes f = Frame32({Rgb(1, 2, 3), Rgb(200, 10, 60)});
  const Bytes before = f;
  CorrRenderSaturate(f.data(), hundred);
  Bytes other(8, 0x55);
  CorrRenderColorBalance(f.data(), other.data(), NoHues, none);
  EXPECT_EQ(f, before);
  EXPECT_EQ(other, Bytes(8, 0x55));
}

TEST(PixelKernels, SuppressColoursCombinesTheFlags) {
  Workers pool(2);
  const std::vector<uint32_t> colours = {Rgb(200, 100, 50), Rgb(50, 100, 200), Rgb(30, 220, 90),
                                         Rgb(250, 250, 10), Rgb(10, 240, 250)};
  struct Case {
    const char* name;
    // The flags stand in the order of the colour index: red, green, blue, cyan, magenta, yellow.
    int32_t flags[6];
    // The sequence of simpler operations that must give the same bytes. Five flags set amount to a
    // solo of the colour left out, and six to monochrome.
    std::function<void(uint8_t*)> same;
  } cases[] = {
      {"none", {0, 0, 0, 0, 0, 0}, [](uint8_t*) {}},
      {"all but blue", {1, 1, 0, 1, 1, 1}, [](uint8_t* f) { CorrRenderSolo(f, 2); }},
      {"all", {1, 1, 1, 1, 1, 1}, [](uint8_t* f) { CorrRenderMonochrome(f); }},
      {"red and cyan", {1, 0, 0, 1, 0, 0}, [](uint8_t* f) { CorrRenderSuppress(f, 0); CorrRenderSuppress(f, 3); }},
      {"green, magenta, yellow", {0, 1, 0, 0, 1, 1}, [](uint8_t* f) { CorrRenderSuppress(f, 1); CorrRenderSuppress(f, 4); CorrRenderSuppress(f, 5); }},
  };
  for (const Case& c : cases) {
    Bytes got = Frame32(colours), want = got;
    CorrRenderSuppressColours(got.data(), c.flags);
    c.same(want.data());
    EXPECT_EQ(got, want) << c.name;
  }
  Bytes f = Frame32({Rgb(200, 100, 50), Rgb(50, 100, 200)});
  const int32_t redCyan[6] = {1, 0, 0, 1, 0, 0};
  // Red and cyan do not cancel each other, since they act on different pixels. The first has red
  // above both other components and it drops from 200 to 100; the second has red below both and it
  // rises from 50 to 100.
  CorrRenderSuppressColours(f.data(), redCyan);
  EXPECT_EQ(PixelColour(&f[0]), Rgb(100, 100, 50));
  EXPECT_EQ(PixelColour(&f[4]), Rgb(100, 100, 200));
}

TEST(PixelKernels, HueRotation) {
  Workers pool(2);
  Bytes colours = randomBytes(64 * 3, 5);
  std::vector<uint32_t> pixels;
  for (size_t i = 0; i < colours.size(); i += 3) pixels.push_back(Rgb(colours[i], colours[i + 1], colours[i + 2]));
  const Bytes original = Frame32(pixels);
  // Each shift starts from the original pixels, so the angles compared below do not build up on
  // one another.
  auto shifted = [&](int32_t angle) {
    Bytes f = original;
    CorrRenderShiftHueBuffer(f.data(), f.data(), angle);
    return f;
  };
  EXPECT_EQ(shifted(200), shifted(-160));
  EXPECT_EQ(shifted(-200), shifted(160));
  // Whole turns are compared with a shift by 0 and not with the original, because even a shift by
  // 0 may move a byte by one in the buffer form.
  EXPECT_EQ(shifted(360), shifted(0));
  EXPECT_EQ(shifted(720 + 30), shifted(30));
  const Bytes same = shifted(0);
  for (size_t i = 0; i < same.size(); ++i)
    EXPECT_LE(std::abs(int(same[i]) - int(original[i])), 1) << "byte " << i;
  uint32_t out = 0;
  // The single-colour form gets no such tolerance: angle 0 must return the colour exactly.
  CorrRenderShiftHueOne(Rgb(1, 2, 3), &out, 0);
  EXPECT_EQ(out, Rgb(1, 2, 3));
  CorrRenderShiftHueOne(Rgb(255, 0, 0), &out, 120);
  EXPECT_EQ(out, Rgb(0, 129, 0));
}

TEST(PixelKernels, RewireChoosesSourceChannels) {
  Workers pool(2);
  // The kernel gets bare pointers and no length, so the frame geometry has to match the buffers
  // before the call. Here that is two pixels, three bytes each in the source and four in the
  // destination.
  setGeometry(2, 1);
  const Bytes src = {30, 20, 10, 3, 2, 1};  // (10, 20, 30) and (1, 2, 3), blue first
  struct Case {
    // For each output component, the source component it is taken from: 0 red, 1 green, 2 blue.
    // With 1, 2, 2 the pixel (10, 20, 30) becomes (20, 30, 30).
    int32_t r, g, b;
    uint32_t first, second;
  } cases[] = {{0, 1, 2, Rgb(10, 20, 30), Rgb(1, 2, 3)},
               {0, 0, 0, Rgb(10, 10, 10), Rgb(1, 1, 1)},
               {2, 1, 0, Rgb(30, 20, 10), Rgb(3, 2, 1)},
               {1, 2, 2, Rgb(20, 30, 30), Rgb(2, 3, 3)}};
  for (const Case& c : cases) {
    Bytes dst(8, 0x44);
    CorrRenderRewire(src.data(), dst.data(), c.r, c.g, c.b);
    EXPECT_EQ(PixelColour(&dst[0]), c.first);
    EXPECT_EQ(PixelColour(&dst[4]), c.second);
    EXPECT_EQ(dst[0], 0x44) << "alpha not written";
    uint32_t one = 0;
    CorrRenderRewireOne(Rgb(10, 20, 30), &one, c.r, c.g, c.b);
    EXPECT_EQ(one, c.first);
  }
  // The buffer against its single-colour twin on random pixels.
  const int pixels = 999;
  setGeometry(pixels, 1);
  const Bytes random = randomBytes(size_t(pixels) * 3, 21);
  Bytes out(size_t(pixels) * 4);
  CorrRenderRewire(random.data(), out.data(), 2, 2, 1);
  for (int p = 0; p < pixels; ++p) {
    uint32_t one = 0;
    CorrRenderRewireOne(Rgb(random[p * 3 + 2], random[p * 3 + 1], random[p * 3]), &one, 2, 2, 1);
    ASSERT_EQ(PixelColour(&out[size_t(p) * 4]), one) << "pixel " << p;
  }
  // The geometry must shrink again before the small buffers are used. With 999 pixels still set,
  // the kernel would run past their ends.
  setGeometry(2, 1);
  Bytes dst(8, 0x44);
  // One source index out of range stops the whole operation, so red and blue are not written
  // either, although their index 0 is valid.
  CorrRenderRewire(src.data(), dst.data(), 0, 3, 0);
  EXPECT_EQ(dst, Bytes(8, 0x44)) << "a source outside the pixel reads nothing";
}

TEST(HistogramCount, CountsEveryPixel) {
  setGeometry(6, 1);
  Bytes f = Frame32({Rgb(255, 255, 255), Rgb(255, 255, 255), Rgb(255, 255, 255), Rgb(255, 0, 0),
                     Rgb(0, 0, 0), Rgb(10, 20, 30)},
                    0);
  int32_t counts[4][256];
  // The junk fill shows that the kernel clears the counts itself. Without that, the small exact
  // numbers below could not come out.
  std::memset(counts, 0x5a, sizeof counts);
  CorrRenderUpdateHistogram(f.data(), counts);
  EXPECT_EQ(counts[0][254], 3) << "white's luminance is 76 + 149 + 29";
  EXPECT_EQ(counts[1][255], 4);
  EXPECT_EQ(counts[2][255], 3);
  EXPECT_EQ(counts[3][255], 3);
  EXPECT_EQ(counts[0][76], 1);
  // The three terms are cut separately before adding: 2 + 11 + 3 = 16. White therefore lands in
  // bin 254, while the monochrome kernel keeps it at 255.
  EXPECT_EQ(counts[0][int(10 * 0.299) + int(20 * 0.587) + int(30 * 0.114)], 1);
  EXPECT_EQ(counts[0][0], 1);
  int32_t total = 0;
  for (int i = 0; i < 256; ++i) total += counts[0][i];
  // The six pixels have alpha 0 and still count, once each.
  EXPECT_EQ(total, 6);
}

TEST(MatteKernels, AddMatte) {
  Workers pool(2);
  setGeometry(2, 1);
  // Both buffers have three bytes per pixel, and the matte value is the first of them. The matte
  // thus reads 200 and 0, and the 9s must have no effect.
  const Bytes src = {30, 20, 10, 3, 2, 1}, matte = {200, 0, 0, 0, 9, 9};
  struct Case {
    const Bytes* source;
    const Bytes* matte;
    int32_t invert;
    // The alpha comes first, then the source bytes in unchanged order. No source gives white and
    // no matte gives alpha 255. Inverting takes the matte value from 255, so 200 becomes 55.
    Bytes want;
  } cases[] = {
      {nullptr, nullptr, 0, {255, 255, 255, 255, 255, 255, 255, 255}},
      {nullptr, nullptr, 1, {0, 255, 255, 255, 0, 255, 255, 255}},
      {&src, nullptr, 0, {255, 30, 20, 10, 255, 3, 2, 1}},
      {&src, &matte, 0, {200, 30, 20, 10, 0, 3, 2, 1}},
      {&src, &matte, 1, {55, 30, 20, 10, 255, 3, 2, 1}},
  };
  for (const Case& c : cases) {
    Bytes dst(8, 0x11);
    CorrRenderAddMatte(c.source ? c.source->data() : nullptr, c.matte ? c.matte->data() : nullptr,
                       c.invert, dst.data());
    EXPECT_EQ(dst, c.want);
  }
}

TEST(MatteKernels, CropTruthTableOnAFullFrame) {
  const int w = 720, h = 486;
  setGeometry(w, h);
  Workers pool(3);
  const Bytes matte = [&] {
    Bytes m(size_t(w) * h * 3);
    // Because 7 is odd, p * 7 runs through all 256 byte values, so the rules are tested at every
    // matte level.
    for (size_t p = 0; p < size_t(w) * h; ++p) m[p * 3] = uint8_t(p * 7);
    return m;
  }();
  struct Case {
    // With the crop on and a matte given, invertBox decides what invert acts on. Set, it turns the
    // box round and leaves the matte: 0 inside, m outside. Clear, it inverts the matte and keeps
    // the box: 255 - m inside, 0 outside.
    int32_t cropOn, invert, invertBox;
    bool withMatte;
    std::function<int(int m, bool inside)> alpha;
  } cases[] = {
      {0, 0, 1, false, [](int, bool) { return 255; }},
      {0, 1, 1, false, [](int, bool) { return 0; }},
      {1, 0, 1, false, [](int, bool in) { return in ? 255 : 0; }},
      {1, 1, 1, false, [](int, bool in) { return in ? 0 : 255; }},
      {0, 0, 0, true, [](int m, bool) { return m; }},
      {0, 1, 0, true, [](int m, bool) { return 255 - m; }},
      {1, 0, 0, true, [](int m, bool in) { return in ? m : 0; }},
      {1, 1, 1, true, [](int m, bool in) { return in ? 0 : m; }},
      {1, 1, 0, true, [](int m, bool in) { return in ? 255 - m : 0; }},
  };
  const Bytes start = randomBytes(size_t(w) * h * 4, 3);
  // The margins passed below are 10, 20, 5 and 0. The last column kept is 720 - 1 - 20 = 699, the
  // first row kept is 5, and the last row, 485, stays in.
  std::vector<uint8_t> inside(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) inside[size_t(y) * w + x] = x >= 10 && x <= 699 && y >= 5 && y <= 485;
  for (const Case& c : cases) {
    Bytes f = start;
    CorrRenderCropMatte(f.data(), c.withMatte ? matte.data() : nullptr, c.invert, c.invertBox,
                        c.cropOn, 10, 20, 5, 0);
    // Every alpha of the case's rule, and nothing but the alpha written.
    int wanted[2][256];
    // The rule is worked out once per matte level, inside and outside, so the loop over some
    // 350,000 pixels only looks values up.
    for (int m = 0; m < 256; ++m) wanted[0][m] = c.alpha(m, false), wanted[1][m] = c.alpha(m, true);
    int wrong = 0;
    for (size_t p = 0; p < size_t(w) * h; ++p) {
      const int m = c.withMatte ? matte[p * 3] : 255;
      wrong += f[p * 4] != wanted[inside[p]][m];
      // Putting the old alpha back after checking it lets one comparison of the whole buffer prove
      // that no colour byte moved.
      f[p * 4] = start[p * 4];
    }
    EXPECT_EQ(wrong, 0) << "crop " << c.cropOn << " invert " << c.invert << " box " << c.invertBox
                        << " matte " << c.withMatte;
    EXPECT_TRUE(f == start) << "only the alpha changes";
  }
}

TEST(MatteKernels, BlendByTheFrontAlpha) {
  Workers pool(2);
  setGeometry(4, 1);
  Bytes front = {255, 255, 255, 255, 128, 255, 255, 255, 0, 255, 255, 255, 64, 100, 150, 200};
  const Bytes back = {0, 0, 0, 0, 0, 0, 7, 8, 9, 40, 50, 60};
  Bytes dst(16, 0x33);
  CorrRenderBlend(front.data(), back.data(), dst.data());
  // The weights are floats as the expected bytes are cut, not rounded, and precision can decide a
  // level. For alpha 64 the first byte is 100 * 0.251 + 40 * 0.749 = 55.06, giving 55.
  const float a = float(64 / 255.0), b = float(191 / 255.0);
  const Bytes want = {255, 255, 255, 255, 128, 128, 128, 128, 0, 7, 8, 9, 64,
                      uint8_t(int(100 * a + 40 * b)), uint8_t(int(150 * a + 50 * b)),
                      uint8_t(int(200 * a + 60 * b))};
  EXPECT_EQ(dst, want);
  // The destination may be the front buffer itself, since its alpha is passed through unchanged.
  CorrRenderBlend(front.data(), back.data(), front.data());
  EXPECT_EQ(front, want) << "in place";
}

// Random 32-bit pixels with every alpha but 0, and a few with alpha 0 or all bytes 0.
Bytes RandomFrame(int pixels, uint32_t seed) {
  setGeometry(pixels, 1);
  Bytes f = randomBytes(size_t(pixels) * 4, seed);
  for (int p = 0; p < pixels; ++p) {
    // The order of these three steps matters. Chance zeros are removed first, then alpha 0 is
    // placed at multiples of 97 and full zeros at multiples of 101. Pixel 0 meets both conditions
    // and ends up all zero.
    if (f[p * 4] == 0) f[p * 4] = 1;
    if (p % 97 == 0) f[p * 4] = 0;
    if (p % 101 == 0) std::memset(&f[p * 4], 0, 4);
  }
  return f;
}

struct Operation {
  const char* name;
  std::function<void(const uint8_t*, uint8_t*)> buffer;  // source, destination (32-bit)
  std::function<uint32_t(uint32_t)> one;
  // True where the buffer form passes over alpha 0. The single-colour form knows no alpha, so such
  // pixels cannot be compared.
  bool skipsAlphaZero;
  int tolerance = 0;  // per component
};

std::vector<Operation> Operations() {
  // The lambdas returned use these tables after this function has ended, so they must be static.
  static Lut lut = [] {
    Lut l;
    CorrRenderComputeGBCOLut(l.e, 1.7f, 80, 110, 12);
    // The second array gets a different curve and the third stays the identity, so a kernel that
    // mixed up the components would be noticed.
    CorrRenderComputeHistLut(l.e + 256, 20, 230, 5, 250);
    return l;
  }();
  static const int32_t hues[4] = {30, 200, -70, 120};
  static const float gains[4] = {40, 25, 60, 80}, sats[4] = {130, 40, 90, 170};
  static const int32_t flags[6] = {1, 0, 1, 0, 0, 1};
  // Wraps an operation that works in place so that it fits the source and destination form. The
  // copy takes its length from the current frame size, so the geometry must be set before the
  // operation runs.
  auto inPlace = [](void (*op)(uint8_t*)) {
    return [op](const uint8_t* s, uint8_t* d) {
      std::memcpy(d, s, size_t(FramePixelSize) * 4);
      op(d);
    };
  };
  std::vector<Operation> ops = {
      {"apply table", [](const uint8_t* s, uint8_t* d) { CorrRenderApplyLut(s, d, lut.e); },
       [](uint32_t c) { uint32_t r; CorrRenderApplyLutOne(c, &r, lut.e); return r; }, true},
      {"balance", [](const uint8_t* s, uint8_t* d) { CorrRenderColorBalance(s, d, hues, gains); },
       [](uint32_t c) { uint32_t r; CorrRenderColorBalanceOne(c, &r, hues, gains); return r; }, true},
      {"saturate", [](const uint8_t* s, uint8_t* d) { std::memcpy(d, s, size_t(FramePixelSize) * 4); CorrRenderSaturate(d, sats); },
       [](uint32_t c) { uint32_t r; CorrRenderSaturateOne(c, &r, sats); return r; }, true},
      {"monochrome", inPlace(CorrRenderMonochrome), [](uint32_t c) { uint32_t r; CorrRenderMonochromeOne(c, &r); return r; }, true},
      {"negative", inPlace(CorrRenderNegative), [](uint32_t c) { uint32_t r; CorrRenderNegativeOne(c, &r); return r; }, true},
      {"suppress colours", [](const uint8_t* s, uint8_t* d) { std::memcpy(d, s, size_t(FramePixelSize) * 4); CorrRenderSuppressColours(d, flags); },
       [](uint32_t c) { uint32_t r; CorrRenderSuppressColoursOne(c, &r, flags); return r; }, false},
      {"hue shift", [](const uint8_t* s, uint8_t* d) { CorrRenderShiftHueBuffer(s, d, 77); },
       // The buffer scales by the float nearest 1/255, the single colour divides by 255 in
       // double: a last-bit difference that can move a truncated component by one.
       [](uint32_t c) { uint32_t r; CorrRenderShiftHueOne(c, &r, 77); return r; }, true, 1},
  };
  for (int k = 0; k < 6; ++k) {
    static const char* const names[6][2] = {{"suppress red", "solo red"}, {"suppress green", "solo green"},
                                            {"suppress blue", "solo blue"}, {"suppress cyan", "solo cyan"},
                                            {"suppress magenta", "solo magenta"}, {"suppress yellow", "solo yellow"}};
    ops.push_back({names[k][0], [k](const uint8_t* s, uint8_t* d) { std::memcpy(d, s, size_t(FramePixelSize) * 4); CorrRenderSuppress(d, k); },
                   [k](uint32_t c) { uint32_t r; CorrRenderSuppressOne(c, &r, k); return r; }, false});
    ops.push_back({names[k][1], [k](const uint8_t* s, uint8_t* d) { std::memcpy(d, s, size_t(FramePixelSize) * 4); CorrRenderSolo(d, k); },
                   [k](uint32_t c) { uint32_t r; CorrRenderSoloOne(c, &r, k); return r; }, false});
  }
  return ops;
}

TEST(Twins, BufferOperationsEqualTheirSingleColourTwins) {
  // The balance and saturation settings differ between the tonal layers, so these operations need
  // a current widget to weigh them.
  CurrentWidget widget;
  HistSetRange(widget.h, 40, 210, -0.02f, 0.005f);
  const int pixels = 3000;
  Workers pool(3);
  const Bytes src = RandomFrame(pixels, 77);
  for (const Operation& op : Operations()) {
    Bytes dst(src.size(), 0);
    op.buffer(src.data(), dst.data());
    int wrong = 0;
    // Stops after five wrong pixels per operation, so that one broken kernel does not flood the
    // log.
    for (int p = 0; p < pixels && wrong < 5; ++p) {
      const uint8_t* s = &src[p * 4];
      if (s[0] == 0 && op.skipsAlphaZero) continue;
      // A pixel of four zero bytes is left alone by suppress and solo, so 0 is expected without
      // asking the twin. Elsewhere the mask drops the top byte, which is not part of the colour.
      const uint32_t want = (s[0] | s[1] | s[2] | s[3]) == 0 && !op.skipsAlphaZero
                                ? 0
                                : op.one(PixelColour(s)) & 0xffffff;
      const uint32_t got = PixelColour(&dst[p * 4]);
      bool off = false;
      for (int c = 0; c < 3; ++c)
        off = off || std::abs(int((got >> (8 * c)) & 0xff) - int((want >> (8 * c)) & 0xff)) > op.tolerance;
      if (off) {
        ++wrong;
        ADD_FAILURE() << op.name << " pixel " << p << " " << std::hex << PixelColour(s) << ": "
                      << PixelColour(&dst[p * 4]) << " against " << want;
      }
    }
  }
}

TEST(Workers, OneWorkerEqualsAll) {
  CurrentWidget widget;
  HistSetRange(widget.h, 30, 220, -0.015f, 0.02f);
  const int w = 321, h = 37;
  std::vector<Operation> ops = Operations();
  std::vector<Bytes> results[2];
  // The second run must use more than one worker even on a machine with a single processor, hence
  // the 4.
  const std::vector<int> counts = {1, fj_machine_processors() > 1 ? fj_machine_processors() : 4};
  for (int run = 0; run < 2; ++run) {
    setGeometry(w, h);
    Workers pool(counts[size_t(run)]);
    Bytes src = RandomFrame(w * h, 8);
    // RandomFrame has set the geometry to one long row. The real width and height are needed
    // again, because the crop below works by rows and columns.
    setGeometry(w, h);
    for (const Operation& op : ops) {
      // Both runs start from the same fill, so bytes an operation leaves alone compare equal and
      // only the work done by the kernels can differ.
      Bytes dst(src.size(), 0x5c);
      op.buffer(src.data(), dst.data());
      results[run].push_back(dst);
    }
    Bytes src24 = randomBytes(size_t(w) * h * 3, 9), matte = randomBytes(size_t(w) * h * 3, 10);
    Bytes dst(src.size(), 0x5c);
    CorrRenderRewire(src24.data(), dst.data(), 2, 0, 1);
    results[run].push_back(dst);
    CorrRenderAddMatte(src24.data(), matte.data(), 1, dst.data());
    results[run].push_back(dst);
    // This step changes the alpha of the picture the matte step has just built, so the order of
    // the calls is part of the expected result.
    CorrRenderCropMatte(dst.data(), matte.data(), 1, 0, 1, 7, 9, 3, 4);
    results[run].push_back(dst);
    CorrRenderBlend(src.data(), src24.data(), dst.data());
    results[run].push_back(dst);
  }
  ASSERT_EQ(results[0].size(), results[1].size());
  // The results lie in call order, the operations first and the rewire, matte, crop and blend
  // steps after them. An index past the operations therefore has no name of its own.
  for (size_t i = 0; i < results[0].size(); ++i)
    EXPECT_EQ(results[0][i], results[1][i]) << (i < ops.size() ? ops[i].name : "matte step");
}

}  // namespace
