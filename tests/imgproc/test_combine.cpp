#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "imgproc/ip.h"
#include "tests/imgproc/kernel_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Plain references, one pixel byte at a time.
Bytes perByte(const Bytes& a, const Bytes& b, const std::function<uint8_t(uint8_t, uint8_t, size_t)>& f) {
  Bytes r(a.size());
  for (size_t i = 0; i < a.size(); ++i) r[i] = f(a[i], b[i], i);
  return r;
}

int luminance(const uint8_t* p, int bytes) { return p[bytes - 1] * 79 + p[bytes - 2] * 156 + p[bytes - 3] * 21; }

struct Kernel {
  const char* name;
  std::function<void(const Bytes&, const Bytes&, Bytes&, int16_t)> run;
  // Expected result from the two sources and the result's old contents.
  std::function<Bytes(const Bytes&, const Bytes&, const Bytes&, int)> reference;
  std::vector<int> sizes;
  // Kernels that round instead: the real value of each byte, which the result must be within 1
  // of, and the alpha a 32-bit result carries (-1: alpha is a byte like the others).
  std::function<double(uint8_t, uint8_t)> real = nullptr;
  int alpha = -1;
};

// Bytes of the result further than 1 from the real value of the kernel, or with another alpha.
size_t farFromReal(const Kernel& k, const Bytes& a, const Bytes& b, const Bytes& r, int bytes) {
  size_t far = 0;
  for (size_t i = 0; i < r.size(); ++i) {
    if (bytes == 4 && i % 4 == 0 && k.alpha >= 0)
      far += r[i] != k.alpha;
    else
      far += std::fabs(double(r[i]) - k.real(a[i], b[i])) > 1.0;
  }
  return far;
}

const float MixFactor = 0.3f;
const float BlendFactor = 0.37f;

std::vector<Kernel> kernels() {
  return {
      {"add", [](auto& a, auto& b, auto& r, int16_t s) { IP_Add_Buffer(a.data(), b.data(), r.data(), s); },
       [](auto& a, auto& b, auto&, int) {
         return perByte(a, b, [](uint8_t x, uint8_t y, size_t) { return uint8_t(std::min(255, x + y)); });
       },
       {8, 24, 32}},
      {"subtract",
       [](auto& a, auto& b, auto& r, int16_t s) { IP_Subtract_Buffer(a.data(), b.data(), r.data(), s); },
       [](auto& a, auto& b, auto&, int) {
         return perByte(a, b, [](uint8_t x, uint8_t y, size_t) { return uint8_t(std::max(0, x - y)); });
       },
       {8, 24, 32}},
      {"xor", [](auto& a, auto& b, auto& r, int16_t s) { IP_Xor_Buffer(a.data(), b.data(), r.data(), s); },
       [](auto& a, auto& b, auto&, int) {
         return perByte(a, b, [](uint8_t x, uint8_t y, size_t) { return uint8_t(x ^ y); });
       },
       {8, 24, 32}},
      {"mix",
       [](auto& a, auto& b, auto& r, int16_t s) { IP_Mix_Buffer(a.data(), b.data(), r.data(), MixFactor, s); },
       nullptr,
       {8, 24, 32},
       [](uint8_t x, uint8_t y) { return double(MixFactor) * x + (1.0 - double(MixFactor)) * y; }},
      {"blend",
       [](auto& a, auto& b, auto& r, int16_t s) { IP_Blend_Buffer(a.data(), b.data(), r.data(), BlendFactor, s); },
       nullptr,
       {8, 24, 32},
       [](uint8_t x, uint8_t y) {
         double a = std::trunc((1.0 - double(BlendFactor)) * 255.0) / 255.0;
         return a * x + (1.0 - a) * y;
       },
       int(std::trunc((1.0 - double(BlendFactor)) * 255.0))},
      {"multiply",
       [](auto& a, auto& b, auto& r, int16_t s) { IP_Multiply_Buffer(a.data(), b.data(), r.data(), s); },
       [](auto& a, auto& b, auto& old, int bytes) {
         return perByte(a, b, [&, bytes](uint8_t x, uint8_t y, size_t i) {
           return bytes == 4 && i % 4 == 0 ? old[i] : uint8_t((x * y) >> 8);
         });
       },
       {8, 24, 32}},
      {"max",
       [](auto& a, auto& b, auto& r, int16_t) {
         MpForkVar(IP_Max_Buffer, FramePixelSize, 3, a.data(), b.data(), r.data());
       },
       [](auto& a, auto& b, auto& old, int) {
         return perByte(a, b, [&](uint8_t x, uint8_t y, size_t i) {
           return i < size_t(FramePixelSize) * 3 ? std::max(x, y) : old[i];
         });
       },
       {24, 32}},
      {"min",
       [](auto& a, auto& b, auto& r, int16_t) {
         MpForkVar(IP_Min_Buffer, FramePixelSize, 3, a.data(), b.data(), r.data());
       },
       [](auto& a, auto& b, auto& old, int) {
         return perByte(a, b, [&](uint8_t x, uint8_t y, size_t i) {
           return i < size_t(FramePixelSize) * 3 ? std::min(x, y) : old[i];
         });
       },
       {24, 32}},
      {"superimpose",
       [](auto& a, auto& b, auto& r, int16_t) { IP_Superimpose_Buffer(a.data(), b.data(), r.data(), 70.0f, 45.5f); },
       [](auto& a, auto& b, auto& old, int) {
         return perByte(a, b, [&](uint8_t x, uint8_t y, size_t i) {
           if (i >= size_t(FramePixelSize) * 3) return old[i];
           int sum = int(float(x) * float(70.0 / 100.0)) + int(float(y) * float(45.5 / 100.0));
           return uint8_t(std::min(sum, 255));
         });
       },
       {24, 32}},
  };
}

TEST(Combine, EveryKernelMatchesItsReferenceOnRandomFrames) {
  setGeometry(97, 61);
  for (int workers : {1, 3, fj_machine_processors()}) {
    Workers pool(workers);
    for (const auto& k : kernels())
      for (int size : k.sizes) {
        SCOPED_TRACE(std::string(k.name) + " " + std::to_string(size) + " bits, " + std::to_string(workers) +
                     " workers");
        size_t n = size_t(FramePixelSize) * size_t(size / 8);
        Bytes a = randomBytes(n, 1 + size), b = randomBytes(n, 2 + size), r = randomBytes(n, 3);
        Bytes inPlace = a;
        if (k.real) {
          k.run(a, b, r, int16_t(size));
          EXPECT_EQ(farFromReal(k, a, b, r, size / 8), 0u);
          // The result may be one of the sources, and the rounding is the same.
          k.run(inPlace, b, inPlace, int16_t(size));
          EXPECT_EQ(inPlace, r);
          continue;
        }
        Bytes expected = k.reference(a, b, r, size / 8);
        k.run(a, b, r, int16_t(size));
        EXPECT_EQ(r, expected);
        // The result may be one of the sources.
        k.run(inPlace, b, inPlace, int16_t(size));
        EXPECT_EQ(inPlace, k.reference(a, b, a, size / 8));
      }
  }
}

TEST(Combine, NonAdditiveMixesKeepTheDarkerOrBrighterPixelByLuminance) {
  setGeometry(53, 29);
  for (int workers : {1, fj_machine_processors()}) {
    Workers pool(workers);
    for (int size : {24, 32})
      for (bool darker : {true, false}) {
        SCOPED_TRACE(std::to_string(size) + (darker ? " min" : " max"));
        int bytes = size / 8;
        size_t n = size_t(FramePixelSize) * size_t(bytes);
        Bytes source = randomBytes(n, 7), destination = randomBytes(n, 8);
        // Pixel 0: equal luminance from other colours (79 x 156 = 156 x 79) keeps the destination.
        source[size_t(bytes - 1)] = 156, source[size_t(bytes - 2)] = 79, source[size_t(bytes - 3)] = 0;
        destination[size_t(bytes - 1)] = 79, destination[size_t(bytes - 2)] = 0, destination[size_t(bytes - 3)] = 0;
        Bytes expected = destination;
        for (size_t p = 0; p < size_t(FramePixelSize); ++p) {
          const uint8_t* s = &source[p * size_t(bytes)];
          const uint8_t* d = &destination[p * size_t(bytes)];
          int ls = luminance(s, bytes), ld = luminance(d, bytes);
          if (darker ? ls < ld : ld < ls) std::copy(s, s + bytes, &expected[p * size_t(bytes)]);
        }
        (darker ? IP_Non_Add_Min_Buffer : IP_Non_Add_Max_Buffer)(source.data(), destination.data(), int16_t(size));
        EXPECT_EQ(destination, expected);
      }
  }
}

// Non-additive mixes go four and eight pixels at a time through 16-byte and 32-byte moves: at
// every frame length around the sizes of the groups, over one worker or several, each pixel is
// chosen as the plain rule says (ties included) and no byte past either frame is written.
TEST(Combine, NonAdditiveGroupsStayInsideTheFrames) {
  for (int size : {24, 32})
    for (int pixels = 1; pixels <= 40; ++pixels)
      for (int workers : {1, 3}) {
        setGeometry(pixels, 1);
        Workers pool(workers);
        const size_t bytes = size_t(size / 8);
        for (bool darker : {true, false}) {
          const size_t n = size_t(pixels) * bytes, guard = 32;
          Bytes source = randomBytes(n + guard, uint32_t(pixels)), destination = randomBytes(n + guard, 99);
          // Every third pixel has the luminance of its destination pixel.
          for (size_t p = 0; p < size_t(pixels); p += 3) std::copy_n(&destination[p * bytes], bytes, &source[p * bytes]);
          source[0] ^= 1;
          Bytes expected = destination;
          for (size_t p = 0; p < size_t(pixels); ++p) {
            int ls = luminance(&source[p * bytes], int(bytes)), ld = luminance(&destination[p * bytes], int(bytes));
            if (darker ? ls < ld : ld < ls) std::copy_n(&source[p * bytes], bytes, &expected[p * bytes]);
          }
          (darker ? IP_Non_Add_Min_Buffer : IP_Non_Add_Max_Buffer)(source.data(), destination.data(), int16_t(size));
          ASSERT_EQ(destination, expected) << size << " bits, " << pixels << " pixels, " << workers << " workers, "
                                           << darker;
        }
      }
}

TEST(Combine, ValuesAtTheEdges) {
  setGeometry(8, 8);
  Workers pool(2);
  struct Case {
    const char* name;
    std::function<void(Bytes&, Bytes&, Bytes&)> run;
    uint8_t first, second, old, expected;
  } cases[] = {
      {"add clamps", [](auto& a, auto& b, auto& r) { IP_Add_Buffer(a.data(), b.data(), r.data(), 24); }, 200, 100, 0,
       255},
      {"subtract clamps", [](auto& a, auto& b, auto& r) { IP_Subtract_Buffer(a.data(), b.data(), r.data(), 24); },
       50, 100, 9, 0},
      {"white times white", [](auto& a, auto& b, auto& r) { IP_Multiply_Buffer(a.data(), b.data(), r.data(), 24); },
       255, 255, 0, 254},
      {"times zero", [](auto& a, auto& b, auto& r) { IP_Multiply_Buffer(a.data(), b.data(), r.data(), 24); }, 255, 0,
       9, 0},
      {"superimpose 50 50",
       [](auto& a, auto& b, auto& r) { IP_Superimpose_Buffer(a.data(), b.data(), r.data(), 50, 50); }, 255, 255, 0,
       254},
      {"superimpose 100 100 is a clamped add",
       [](auto& a, auto& b, auto& r) { IP_Superimpose_Buffer(a.data(), b.data(), r.data(), 100, 100); }, 200, 100,
       0, 255},
      {"superimpose negative saturates at 0",
       [](auto& a, auto& b, auto& r) { IP_Superimpose_Buffer(a.data(), b.data(), r.data(), -50, 10); }, 200, 100, 0,
       10},
      {"multiply on 16 bits changes nothing",
       [](auto& a, auto& b, auto& r) { IP_Multiply_Buffer(a.data(), b.data(), r.data(), 16); }, 255, 255, 7, 7},
      {"add on 16 bits changes nothing",
       [](auto& a, auto& b, auto& r) { IP_Add_Buffer(a.data(), b.data(), r.data(), 16); }, 1, 1, 7, 7},
      {"non-additive on 8 bits changes nothing",
       [](auto& a, auto&, auto& r) { IP_Non_Add_Min_Buffer(a.data(), r.data(), 8); }, 0, 0, 7, 7},
      {"mix 1.0 is the first", [](auto& a, auto& b, auto& r) { IP_Mix_Buffer(a.data(), b.data(), r.data(), 1.0f, 32); },
       201, 3, 0, 201},
      {"blend 0.0 is the first colour",
       [](auto& a, auto& b, auto& r) { IP_Blend_Buffer(a.data(), b.data(), r.data(), 0.0f, 24); }, 201, 3, 0, 201},
  };
  for (const auto& c : cases) {
    size_t n = size_t(FramePixelSize) * 4;
    Bytes a(n, c.first), b(n, c.second), r(n, c.old);
    c.run(a, b, r);
    EXPECT_EQ(std::count(r.begin(), r.begin() + FramePixelSize * 3, c.expected), FramePixelSize * 3) << c.name;
  }
  // A 32-bit multiply keeps the result's own alpha.
  Bytes a(256, 255), b(256, 255), r(256, 17);
  IP_Multiply_Buffer(a.data(), b.data(), r.data(), 32);
  for (size_t p = 0; p < 64; ++p) EXPECT_EQ((std::vector<int>{r[p * 4], r[p * 4 + 1], r[p * 4 + 3]}),
                                            (std::vector<int>{17, 254, 254}));
}

// The 32-bit multiply and blend over every pair of bytes, each pair on a colour byte at one of
// the shifts, at frame lengths around the vector width (the vectors go through the range, the
// last pixels one at a time), into a separate result and into each source: each colour byte is
// (x * y) >> 8, or the rounded blend at the blend's alpha; alpha the result's own for the
// multiply, the blend's alpha for the blend.
TEST(Combine, MultiplyAndBlendGiveTheFormulaForEveryPairOfBytes) {
  const size_t pairs = 256 * 256;
  Bytes a(pairs + 64), b(pairs + 64);
  for (size_t i = 0; i < a.size(); ++i) a[i] = uint8_t(i >> 8), b[i] = uint8_t(i * 7 + (i >> 8));
  struct Case {
    std::string name;
    std::function<void(Bytes&, Bytes&, Bytes&)> run;
    std::function<uint8_t(uint8_t, uint8_t)> colour;
    int alpha;  // -1: the result's own
  };
  std::vector<Case> cases{{"multiply", [](auto& x, auto& y, auto& r) { IP_Multiply_Buffer(x.data(), y.data(), r.data(), 32); },
                           [](uint8_t x, uint8_t y) { return uint8_t((x * y) >> 8); }, -1}};
  for (float blend : {0.0f, 1.0f, 0.37f, 0.5f, 0.999f, 0.002f, 0.73f}) {
    int alpha = int(std::trunc(double(1.0f - blend) * 255.0));
    cases.push_back({"blend " + std::to_string(blend),
                     [blend](auto& x, auto& y, auto& r) { IP_Blend_Buffer(x.data(), y.data(), r.data(), blend, 32); },
                     [alpha](uint8_t x, uint8_t y) { return uint8_t((x * alpha + y * (255 - alpha) + 127) / 255); },
                     alpha});
  }
  Workers pool(3);
  for (const Case& c : cases)
    for (size_t pixels : {size_t(pairs / 4), size_t(pairs / 4 + 1), size_t(pairs / 4 + 7), size_t(1), size_t(9)})
      for (size_t offset : {0, 1, 2, 3, 13}) {
        SCOPED_TRACE(c.name + ", " + std::to_string(pixels) + " pixels from byte " + std::to_string(offset));
        setGeometry(int(pixels), 1, 4);
        const size_t n = pixels * 4;
        Bytes x(a.begin() + long(offset), a.begin() + long(offset + n));
        Bytes y(b.begin() + long(offset), b.begin() + long(offset + n));
        auto expected = [&](const Bytes& old) {
          Bytes r(old);
          for (size_t i = 0; i < r.size(); ++i)
            r[i] = i % 4 != 0 ? c.colour(x[i], y[i]) : c.alpha < 0 ? old[i] : uint8_t(c.alpha);
          return r;
        };
        Bytes r = randomBytes(n, uint32_t(pixels + offset));
        Bytes want = expected(r);
        c.run(x, y, r);
        EXPECT_EQ(r, want);
        Bytes first = x, second = y;
        c.run(first, y, first);
        EXPECT_EQ(first, expected(x));
        c.run(x, second, second);
        EXPECT_EQ(second, expected(y));
      }
}

// The mix and the superimpose compute each byte on the fly; every pair of source bytes, at
// weights inside, at and past the ends of the range and NaN, gives the byte of the plain
// single-precision formula.
TEST(Combine, MixAndSuperimposeGiveTheFormulaForEveryPairOfBytes) {
  setGeometry(256, 256, 4);
  Workers pool(3);
  const size_t n = size_t(FramePixelSize) * 3;
  Bytes a(n), b(n);
  for (size_t i = 0; i < n; ++i) a[i] = uint8_t(i >> 8), b[i] = uint8_t(i);
  const float nan = std::nanf("");
  for (float mix : {0.3f, 0.5f, 0.0f, 1.0f, -0.25f, 1.7f, 1e-7f, nan}) {
    float rest = float(1.0 - double(mix));
    Bytes expected = perByte(a, b, [=](uint8_t x, uint8_t y, size_t) {
      float sum = mix * float(x) + rest * float(y);
      return sum > 0.0f ? (sum < 255.0f ? uint8_t(sum + 0.5f) : uint8_t(255)) : uint8_t(0);
    });
    Bytes r(size_t(FramePixelSize) * 4, 9);
    IP_Mix_Buffer(a.data(), b.data(), r.data(), mix, 24);
    r.resize(n);
    EXPECT_EQ(r, expected) << "mix " << mix;
  }
  struct Percents {
    float first, second;
  };
  std::vector<Percents> percents{{60, 40}, {70, 45.5f}, {100, 100}, {-50, 10}, {250, 0.4f}, {nan, 30}, {33.3f, nan}};
  // A sweep of factors whose products fall on, just under and just over whole numbers.
  for (int i = 0; i < 60; ++i) percents.push_back({float(i) * 3.7f, 100.0f - float(i) * 1.3f});
  for (float p : {10.0f, 20.0f, 30.0f, 70.0f, 90.0f, 99.9f, 100.1f, 0.01f, 1e6f}) percents.push_back({p, 100.0f - p});
  for (Percents p : percents) {
    float f1 = float(double(p.first) / 100.0), f2 = float(double(p.second) / 100.0);
    auto part = [](uint8_t x, float factor) {
      float product = float(x) * factor;
      return unsigned(product > 0.0f ? (product < 255.0f ? product : 255.0f) : 0.0f);
    };
    Bytes expected = perByte(a, b, [&](uint8_t x, uint8_t y, size_t) {
      unsigned sum = part(x, f1) + part(y, f2);
      return uint8_t(sum < 256 ? sum : 255);
    });
    Bytes r(n, 9);
    IP_Superimpose_Buffer(a.data(), b.data(), r.data(), p.first, p.second);
    EXPECT_EQ(r, expected) << "superimpose " << p.first << " " << p.second;
  }
}

}  // namespace
