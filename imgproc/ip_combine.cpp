// Two-image combinations. Add, subtract, mix, blend and exclusive or were sums, blends and
// logic operations of the graphics hardware on every channel the transfer carries; here they
// run as workers over every byte of the frame.
#include <cmath>
#include <cstddef>
#include <vector>

#include "zevezazave/frameGeometry.h"
#include "imgproc/ip.h"
#include "imgproc/mp.h"

namespace {

struct Range {
  size_t begin, end;
};

Range myBytes(int32_t bytes) {
  int32_t offset, count;
  MpForkInfo(&offset, &count);
  return {size_t(offset) * size_t(bytes), (size_t(offset) + size_t(count)) * size_t(bytes)};
}

inline uint8_t addClamped(uint8_t a, uint8_t b) {
  unsigned s = unsigned(a) + b;
  return uint8_t(s > 255 ? 255 : s);
}
inline uint8_t subtractClamped(uint8_t a, uint8_t b) { return uint8_t(a > b ? a - b : 0); }
inline uint8_t exclusiveOr(uint8_t a, uint8_t b) { return uint8_t(a ^ b); }

template <uint8_t (*Op)(uint8_t, uint8_t)>
void BytesFork(const uint8_t* first, const uint8_t* second, uint8_t* result, int32_t bytes) {
  Range r = myBytes(bytes);
  for (size_t i = r.begin; i < r.end; ++i) result[i] = Op(first[i], second[i]);
}

template <uint8_t (*Op)(uint8_t, uint8_t)>
void forkBytes(const void* first, const void* second, void* result, int16_t pixelSize) {
  int bytes = IpPixelBytes(pixelSize);
  if (bytes == 0) return;
  MpForkVar(BytesFork<Op>, FramePixelSize, 4, static_cast<const uint8_t*>(first),
            static_cast<const uint8_t*>(second), static_cast<uint8_t*>(result), int32_t(bytes));
}

// Weighted sums of the accumulation buffer, returned rounded and clamped to 0..255, looked up
// in a table of every pair of bytes.
void MixFork(const uint8_t* first, const uint8_t* second, uint8_t* result, const uint8_t* sums, int32_t bytes) {
  Range r = myBytes(bytes);
  for (size_t i = r.begin; i < r.end; ++i) result[i] = sums[size_t(first[i]) << 8 | second[i]];
}

// The frame area's alpha holds `alpha`; the colour is first x alpha + second x (1 - alpha),
// and a 32-bit read brings that alpha back with the colour.
void BlendFork(const uint8_t* first, const uint8_t* second, uint8_t* result, const uint8_t* sums, int32_t alpha,
               int32_t bytes) {
  Range r = myBytes(bytes);
  for (size_t i = r.begin; i < r.end; ++i) result[i] = sums[size_t(first[i]) << 8 | second[i]];
  if (bytes == 4)
    for (size_t i = r.begin; i < r.end; i += 4) result[i] = uint8_t(alpha);
}

template <bool Larger>
void extremeOf(const void* first, const void* second, void* result) {
  auto* a = static_cast<const uint8_t*>(first);
  auto* b = static_cast<const uint8_t*>(second);
  auto* out = static_cast<uint8_t*>(result);
  Range r = myBytes(3);
  for (size_t i = r.begin; i < r.end; ++i) out[i] = Larger ? (a[i] > b[i] ? a[i] : b[i]) : (a[i] < b[i] ? a[i] : b[i]);
}

// Luminance weights of the non-additive mixes: red 79, green 156, blue 21 (a sum of 256).
struct LuminanceTables {
  int32_t red[256], green[256], blue[256];
  LuminanceTables() {
    for (int i = 0; i < 256; ++i) {
      red[i] = i * 79;
      green[i] = i * 156;
      blue[i] = i * 21;
    }
  }
};

template <bool TakeDarker>
void nonAdditive(const void* source, void* destination, const int32_t* red, const int32_t* green,
                 const int32_t* blue, int32_t pixelSize) {
  int16_t size = int16_t(pixelSize);
  if (size != 24 && size != 32) return;
  size_t bytes = size == 24 ? 3 : 4;
  size_t r0 = bytes - 1, g0 = bytes - 2, b0 = bytes - 3;
  auto* src = static_cast<const uint8_t*>(source);
  auto* dst = static_cast<uint8_t*>(destination);
  Range r = myBytes(int32_t(bytes));
  for (size_t i = r.begin; i < r.end; i += bytes) {
    int32_t s = red[src[i + r0]] + green[src[i + g0]] + blue[src[i + b0]];
    int32_t d = red[dst[i + r0]] + green[dst[i + g0]] + blue[dst[i + b0]];
    if (TakeDarker ? s < d : d < s)
      for (size_t k = 0; k < bytes; ++k) dst[i + k] = src[i + k];
  }
}

template <bool TakeDarker>
void forkNonAdditive(const void* source, void* destination, int16_t pixelSize) {
  if (pixelSize != 24 && pixelSize != 32) return;
  LuminanceTables tables;
  MpForkVar(TakeDarker ? IP_Non_Add_Min_Fork : IP_Non_Add_Max_Fork, FramePixelSize, 6, source, destination,
            tables.red, tables.green, tables.blue, int32_t(pixelSize));
}

// Operands of the multiply workers, set just before the fork.
const uint8_t* MultiplyFirst;
const uint8_t* MultiplySecond;
uint8_t* MultiplyResult;
int16_t MultiplyPixelSize;

}  // namespace

void IP_Add_Buffer(const void* first, const void* second, void* result, int16_t pixelSize) {
  forkBytes<addClamped>(first, second, result, pixelSize);
}

void IP_Subtract_Buffer(const void* first, const void* second, void* result, int16_t pixelSize) {
  forkBytes<subtractClamped>(first, second, result, pixelSize);
}

void IP_Xor_Buffer(const void* first, const void* second, void* result, int16_t pixelSize) {
  forkBytes<exclusiveOr>(first, second, result, pixelSize);
}

void IP_Mix_Buffer(const void* first, const void* second, void* result, float mix, int16_t pixelSize) {
  int bytes = IpPixelBytes(pixelSize);
  if (bytes == 0) return;
  float rest = float(1.0 - double(mix));
  std::vector<uint8_t> sums(65536);
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) {
      float sum = mix * float(a) + rest * float(b);
      sums[size_t(a) << 8 | size_t(b)] = sum <= 0.0f ? 0 : sum >= 255.0f ? 255 : uint8_t(sum + 0.5f);
    }
  MpForkVar(MixFork, FramePixelSize, 5, static_cast<const uint8_t*>(first), static_cast<const uint8_t*>(second),
            static_cast<uint8_t*>(result), static_cast<const uint8_t*>(sums.data()), int32_t(bytes));
}

void IP_Blend_Buffer(const void* first, const void* second, void* result, float blend, int16_t pixelSize) {
  int bytes = IpPixelBytes(pixelSize);
  if (bytes == 0) return;
  float rest = 1.0f - blend;
  double scaled = double(rest) * 255.0;
  int32_t alpha = scaled <= 0.0 ? 0 : scaled >= 255.0 ? 255 : int32_t(scaled);
  unsigned a = unsigned(alpha), b = 255 - a;
  std::vector<uint8_t> sums(65536);
  for (unsigned x = 0; x < 256; ++x)
    for (unsigned y = 0; y < 256; ++y) sums[x << 8 | y] = uint8_t((x * a + y * b + 127) / 255);
  MpForkVar(BlendFork, FramePixelSize, 6, static_cast<const uint8_t*>(first), static_cast<const uint8_t*>(second),
            static_cast<uint8_t*>(result), static_cast<const uint8_t*>(sums.data()), alpha, int32_t(bytes));
}

namespace {

// Every byte of the range, except that alpha (byte 0 of each 32-bit pixel) keeps its value.
template <bool KeepAlpha>
void multiplyRange(const uint8_t* a, const uint8_t* b, uint8_t* out, Range r) {
  for (size_t i = r.begin; i < r.end; ++i) {
    uint8_t product = uint8_t((unsigned(a[i]) * b[i]) >> 8);
    out[i] = KeepAlpha && (i & 3) == 0 ? out[i] : product;
  }
}

}  // namespace

void IP_Multiply_Fork() {
  int16_t size = MultiplyPixelSize;
  if (size != 8 && size != 24 && size != 32) return;
  Range r = myBytes(IpPixelBytes(size));
  if (size == 32)
    multiplyRange<true>(MultiplyFirst, MultiplySecond, MultiplyResult, r);
  else
    multiplyRange<false>(MultiplyFirst, MultiplySecond, MultiplyResult, r);
}

void IP_Multiply_Buffer(const void* first, const void* second, void* result, int16_t pixelSize) {
  MultiplyFirst = static_cast<const uint8_t*>(first);
  MultiplySecond = static_cast<const uint8_t*>(second);
  MultiplyResult = static_cast<uint8_t*>(result);
  MultiplyPixelSize = pixelSize;
  MpFork(IP_Multiply_Fork, FramePixelSize, 0);
}

void IP_Max_Buffer(const void* first, const void* second, void* result) { extremeOf<true>(first, second, result); }

void IP_Min_Buffer(const void* first, const void* second, void* result) { extremeOf<false>(first, second, result); }

void IP_Non_Add_Min_Fork(const void* source, void* destination, const int32_t* red, const int32_t* green,
                         const int32_t* blue, int32_t pixelSize) {
  nonAdditive<true>(source, destination, red, green, blue, pixelSize);
}

void IP_Non_Add_Max_Fork(const void* source, void* destination, const int32_t* red, const int32_t* green,
                         const int32_t* blue, int32_t pixelSize) {
  nonAdditive<false>(source, destination, red, green, blue, pixelSize);
}

void IP_Non_Add_Min_Buffer(const void* source, void* destination, int16_t pixelSize) {
  forkNonAdditive<true>(source, destination, pixelSize);
}

void IP_Non_Add_Max_Buffer(const void* source, void* destination, int16_t pixelSize) {
  forkNonAdditive<false>(source, destination, pixelSize);
}

void IP_Superimpose_Buffer(const void* first, const void* second, void* result, float percent1, float percent2) {
  uint16_t scaled1[256], scaled2[256];
  float factor1 = float(double(percent1) / 100.0);
  float factor2 = float(double(percent2) / 100.0);
  // Negative or enormous percentages saturate instead of wrapping the 16-bit entries.
  auto entry = [](float product) -> uint16_t {
    float t = std::trunc(product);
    return t <= 0.0f ? 0 : t >= 65535.0f ? 65535 : uint16_t(t);
  };
  for (int i = 0; i < 256; ++i) {
    scaled1[i] = entry(float(i) * factor1);
    scaled2[i] = entry(float(i) * factor2);
  }
  auto* a = static_cast<const uint8_t*>(first);
  auto* b = static_cast<const uint8_t*>(second);
  auto* out = static_cast<uint8_t*>(result);
  size_t n = size_t(FramePixelSize) * 3;
  for (size_t i = 0; i < n; ++i) {
    unsigned sum = unsigned(scaled1[a[i]]) + scaled2[b[i]];
    out[i] = uint8_t(sum < 256 ? sum : 255);
  }
}
