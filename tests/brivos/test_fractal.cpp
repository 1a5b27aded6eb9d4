// The fractal plug-in in its module on frames of 600 x 520: its transform against a direct sum,
// its noise, the three looks with Zero Set and seed, the tiling with period 256 and the frames
// too small for its field.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/brivos/brivos_fixture.h"

namespace {

struct Complex {
  float re, im;
};
using IftFunction = void (*)(Complex*, int, int);
using ButterflyFunction = void (*)(Complex*, int, int);
using FlipFunction = int (*)(int, int);
using SeedFunction = void (*)(int);
using GaussFunction = float (*)();
using FieldFunction = void (*)(Complex*, int, float);

constexpr int Tile = 256;

class Fractal : public Brivos {
 protected:
  Fractal() {
    StoreWidth = 600, StoreHeight = 520;
    StoreFrames = 30;
  }
  void SetUp() override {
    Brivos::SetUp();
    load("brivoFractal");
  }
  template <class F>
  static F entry(const char* name) {
    return reinterpret_cast<F>(dlsym(BrivoHandle, name));
  }
  static void set(const char* name, float value) { symbol<BrivoFloatControl>(name)->value = value; }
  static void look(int32_t value) { symbol<BrivoPupControl>("BrivoPup11")->value = value; }
  // The picture the module shows: a start, then the process.
  Picture render() {
    choose({}, true);
    BrivoInfoStruct info = callInfo();
    EXPECT_EQ(BrivoCallProcessStart(&info), 1);
    auto* out = static_cast<uint8_t*>(BrivoCallProcess(&info));
    EXPECT_EQ(out, FrameBuffers[1]);
    return out ? Picture(out, out + bytes()) : Picture(bytes(), 0);
  }
  static const uint8_t* pixel(const Picture& p, int x, int y) { return &p[(size_t(y) * FrameWidth + size_t(x)) * 3]; }
};

// The transform leaves the sum over j of x[j] e^(-2 pi i jk/n) at k, unscaled, for every size
// and stride, and its last step is the bit reversal of the indices.
TEST_F(Fractal, TheTransformIsTheDirectSumAndItsReorderTheBitReversal) {
  const auto ift = entry<IftFunction>("ift");
  const auto butterfly = entry<ButterflyFunction>("butterfly");
  const auto flip = entry<FlipFunction>("flip");
  ASSERT_TRUE(ift && butterfly && flip);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  for (int stride : {1, 3})
    for (int n = 2; n <= 256; n *= 2) {
      SCOPED_TRACE("n " + std::to_string(n) + " stride " + std::to_string(stride));
      std::vector<Complex> x(size_t(n) * size_t(stride), Complex{99.0f, 99.0f});
      std::vector<std::complex<double>> in(static_cast<size_t>(n));
      for (int j = 0; j < n; ++j) {
        x[size_t(j * stride)] = {uniform(random), uniform(random)};
        in[size_t(j)] = {x[size_t(j * stride)].re, x[size_t(j * stride)].im};
      }
      ift(x.data(), stride, n);
      double error = 0, power = 0;
      for (int k = 0; k < n; ++k) {
        std::complex<double> sum = 0;
        for (int j = 0; j < n; ++j) sum += in[size_t(j)] * std::polar(1.0, -2.0 * M_PI * double(j) * k / n);
        const Complex got = x[size_t(k * stride)];
        error += std::norm(std::complex<double>(got.re, got.im) - sum);
        power += std::norm(sum);
      }
      EXPECT_LT(std::sqrt(error / power), 1e-4);
      for (size_t k = 0; k < x.size(); ++k)
        if (k % size_t(stride) != 0 && x[k].re != 99.0f) ADD_FAILURE() << "written between the elements: " << k;
    }
  for (int bits = 0; bits <= 9; ++bits) {
    const int n = 1 << bits;
    std::vector<Complex> x(size_t(n) * 2);
    for (int k = 0; k < n; ++k) x[size_t(k) * 2] = {float(k), 0.0f};
    butterfly(x.data(), 2, bits);
    for (int k = 0; k < n; ++k) {
      int reversed = 0;
      for (int b = 0; b < bits; ++b) reversed |= (k >> b & 1) << (bits - 1 - b);
      ASSERT_EQ(x[size_t(k) * 2].re, float(reversed)) << bits << " bits, index " << k;
    }
  }
  EXPECT_EQ(flip(0b1011, 4), 0b1101);
  EXPECT_EQ(flip(0b1011, 3), 0b110);  // the lowest bits only
}

// The noise is the plug-in's own sample generator: seed 1 gives 16838, 5758, 10113, 17515
// whatever the C library's generator gives, and the program's own sequence is left alone
// while the noisy plug-ins load and the fractal draws.
TEST_F(Fractal, TheNoiseIsThePlugInsOwnGenerator) {
  std::srand(1);
  const int c1 = std::rand(), c2 = std::rand(), c3 = std::rand();
  std::srand(1);
  ASSERT_EQ(std::rand(), c1);
  const auto seed = entry<SeedFunction>("sGauss");
  const auto gauss = entry<GaussFunction>("Gauss");
  ASSERT_TRUE(seed && gauss);
  seed(1);
  const float add = float(std::sqrt(12.0)), fac = float(2.0 * add / 131068.0);
  const int32_t first[4] = {16838, 5758, 10113, 17515};
  float sum = 0.0f;
  for (int32_t v : first) sum += float(v);
  EXPECT_EQ(gauss(), fac * sum - add);
  SampleRandom reference;
  for (int32_t v : first) EXPECT_EQ(reference(), v);
  sum = 0.0f;
  for (int i = 0; i < 4; ++i) sum += float(reference());
  EXPECT_EQ(gauss(), fac * sum - add);
  render();
  load("brivoWipe");
  BrivoClosePlugin();
  EXPECT_EQ(std::rand(), c2);
  EXPECT_EQ(std::rand(), c3);
}

// One look, H, Zero Set and seed give the same bytes every time, after a reload too; the seed
// control scaled by 32767 is the generator's seed.
TEST_F(Fractal, TheSameSettingsGiveTheSameBytesAndTheSeedIsScaled) {
  for (int32_t l : {0, 1, 2}) {
    SCOPED_TRACE(l);
    look(l);
    set("BrivoFloat12", 1.2f);
    set("BrivoFloat13", 0.1f);
    set("BrivoFloat14", 0.3f);
    const Picture once = render();
    EXPECT_EQ(render(), once);
    BrivoClosePlugin();
    load("brivoFractal");
    set("BrivoFloat13", 0.1f);  // Zero Set starts at 0 at each load
    EXPECT_EQ(render(), once);
    set("BrivoFloat14", 0.31f);
    EXPECT_NE(render(), once);
  }
  // Monochrome from the plug-in's own field: the seed 0, 32767 or trunc(0.5 x 32767).
  const auto seed = entry<SeedFunction>("sGauss");
  const auto field = entry<FieldFunction>("FM2D");
  ASSERT_TRUE(seed && field);
  look(1);
  set("BrivoFloat12", 0.75f);
  set("BrivoFloat13", 0.0f);
  const struct {
    float control;
    int generator;
  } seeds[] = {{0.0f, 0}, {1.0f, 32767}, {0.5f, 16383}};
  for (const auto& [control, generator] : seeds) {
    SCOPED_TRACE(control);
    set("BrivoFloat14", control);
    const Picture got = render();
    std::vector<Complex> x(size_t(Tile) * Tile);
    seed(generator);
    field(x.data(), Tile, 0.75f);
    float lo = x[0].re, hi = x[0].re;
    for (const Complex& c : x) lo = std::min(lo, c.re), hi = std::max(hi, c.re);
    int differ = 0;
    for (int y = 0; y < Tile; ++y)
      for (int xx = 0; xx < Tile; ++xx) {
        const uint8_t grey = uint8_t((x[size_t(xx + Tile * y)].re - lo) / (hi - lo) * 255.0);
        differ += pixel(got, xx, y)[0] != grey;
      }
    EXPECT_EQ(differ, 0);
  }
}

// Each look with Zero Set 0 and 0.5: the higher Zero Set lifts every height below it to it,
// half the colour or half the grey, and leaves the others; Clouds keeps blue full, Monochrome
// grey, Color the colour control's components as the caps.
TEST_F(Fractal, EachLookAndZeroSet) {
  struct Case {
    const char* name;
    int32_t look;
    uint8_t cap[3];  // blue, green, red at the highest point
  } cases[] = {{"Color", 0, {63, 127, 255}}, {"Monochrome", 1, {255, 255, 255}}, {"Clouds", 2, {255, 255, 255}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    look(c.look);
    set("BrivoFloat13", 0.0f);
    const Picture full = render();
    set("BrivoFloat13", 0.5f);
    const Picture lifted = render();
    uint8_t high[3] = {0, 0, 0}, low[3] = {255, 255, 255};
    int wrong = 0, flat = 0;
    for (int y = 0; y < FrameHeight; ++y)
      for (int x = 0; x < FrameWidth; ++x) {
        const uint8_t* p = pixel(full, x, y);
        const uint8_t* q = pixel(lifted, x, y);
        for (int k = 0; k < 3; ++k) {
          high[k] = std::max(high[k], p[k]);
          low[k] = std::min(low[k], p[k]);
          const uint8_t half = uint8_t(float(c.cap[k]) * 0.5f);
          wrong += q[k] != std::max(p[k], half);
        }
        flat += q[2] == uint8_t(float(c.cap[2]) * 0.5f);
        if (c.look == 1) wrong += p[0] != p[1] || p[1] != p[2];
        if (c.look == 2) wrong += p[0] != 255 || q[0] != 255 || p[1] != p[2];
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(flat, FrameWidth * FrameHeight / 10) << "the lower heights stand at one level";
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(high[k], c.cap[k]) << k;
      EXPECT_EQ(low[k], c.look == 2 && k == 0 ? 255 : 0) << k;
    }
  }
  // A look the pop-up does not offer draws nothing. The host brings the value back into the
  // pop-up's range after every call, so it is set just before the process.
  choose({}, true);
  BrivoInfoStruct info = callInfo();
  BrivoCallProcessStart(&info);
  look(3);
  auto* out = static_cast<uint8_t*>(BrivoCallProcess(&info));
  ASSERT_EQ(out, FrameBuffers[1]);
  EXPECT_EQ(Picture(out, out + bytes()), Picture(bytes(), 0));
  EXPECT_EQ(symbol<BrivoPupControl>("BrivoPup11")->value, 2);
}

// Pixel (x, y) equals pixel (x + 256, y) and (x, y + 256) wherever both lie in the frame; the
// tiles cut out of the picture by ImageMagick are the same to the pixel.
TEST_F(Fractal, TheTileRepeatsWithPeriod256) {
  set("BrivoFloat14", 0.6f);
  const Picture p = render();
  int differ = 0;
  for (int y = 0; y < FrameHeight; ++y)
    for (int x = 0; x < FrameWidth; ++x) {
      if (x + Tile < FrameWidth) differ += std::memcmp(pixel(p, x, y), pixel(p, x + Tile, y), 3) != 0;
      if (y + Tile < FrameHeight) differ += std::memcmp(pixel(p, x, y), pixel(p, x, y + Tile), 3) != 0;
    }
  EXPECT_EQ(differ, 0);
  // The frame as a picture file, top row first.
  const std::string ppm = dir + "/fractal.ppm";
  {
    std::ofstream out(ppm, std::ios::binary);
    out << "P6\n" << FrameWidth << " " << FrameHeight << "\n255\n";
    for (int y = FrameHeight - 1; y >= 0; --y)
      for (int x = 0; x < FrameWidth; ++x) {
        const uint8_t* q = pixel(p, x, y);
        out << char(q[2]) << char(q[1]) << char(q[0]);
      }
  }
  if (std::system("command -v compare >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick is not installed";
  const auto crop = [&](const char* at) {
    const std::string out = dir + "/tile" + at + ".png";
    const std::string command = "convert '" + ppm + "' -crop 256x256" + at + " +repage '" + out + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return out;
  };
  const std::string origin = crop("+0+0");
  for (const char* at : {"+256+0", "+0+256", "+256+256"}) {
    SCOPED_TRACE(at);
    const std::string result = dir + "/compare.txt";
    const std::string command =
        "compare -metric AE '" + origin + "' '" + crop(at) + "' null: 2>'" + result + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(fileBytes(result), "0");
  }
}

// Frames the field or the tile do not fit are refused before anything is written.
class FractalSmall : public Brivos, public testing::WithParamInterface<std::tuple<int, int, const char*>> {
 protected:
  FractalSmall() {
    StoreWidth = int16_t(std::get<0>(GetParam())), StoreHeight = int16_t(std::get<1>(GetParam()));
    StoreFrames = 30;
  }
};

TEST_P(FractalSmall, IsRefused) {
  load("brivoFractal");
  choose({}, true);
  BrivoInfoStruct info = callInfo();
  ASSERT_EQ(BrivoCallProcessStart(&info), 1);
  const Picture before(FrameBuffers[0], FrameBuffers[0] + FrameBufferSize);
  std::memset(FrameBuffers[1], 0x55, size_t(FrameBufferSize));
  std::string text;
  EXPECT_EQ(RaisedError([&] { BrivoCallProcess(&info); }, &text), 662);
  EXPECT_NE(text.find(std::get<2>(GetParam())), std::string::npos) << text;
  EXPECT_EQ(Picture(FrameBuffers[0], FrameBuffers[0] + FrameBufferSize), before);
  for (int32_t k = 0; k < FrameBufferSize; ++k) ASSERT_EQ(FrameBuffers[1][k], 0x55) << k;
}

INSTANTIATE_TEST_SUITE_P(Frames, FractalSmall,
                         testing::Values(std::tuple{240, 240, "frame smaller than 256 x 256"},
                                         std::tuple{600, 255, "frame smaller than 256 x 256"},
                                         std::tuple{300, 256, "frame smaller than 131072 pixels"}));

}  // namespace
