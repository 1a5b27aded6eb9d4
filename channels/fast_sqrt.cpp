#include "channels/fast_sqrt.h"

#include <array>
#include <cstring>

namespace {

// Entry i is floor((sqrt(m) - 1) * 128) for the smallest mantissa m that maps to i; computed
// at build time by an exact integer root so that no rounding of a library root can move an
// entry across a step.
constexpr uint32_t IntegerRoot(uint64_t v) {
  uint64_t r = 0;
  while ((r + 1) * (r + 1) <= v) ++r;
  return uint32_t(r);
}

constexpr std::array<uint8_t, 256> BuildTable() {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    // m = (128 + j) / 128 for even exponents, 2 (128 + j) / 128 for odd ones;
    // floor((sqrt(m) - 1) * 128) = floor(sqrt(m * 128^2)) - 128.
    uint64_t scaled = i < 128 ? uint64_t(128 + i) * 128 : uint64_t(2 * (128 + (i - 128))) * 128;
    t[size_t(i)] = uint8_t(IntegerRoot(scaled) - 128);
  }
  return t;
}

constexpr std::array<uint8_t, 256> Table = BuildTable();
static_assert(Table[0] == 0 && Table[72] == 32 && Table[127] == 52 && Table[128] == 53 &&
              Table[255] == 127);

}  // namespace

const uint8_t MathSqrtTable[256] = {
#define ROW(b) Table[b], Table[b + 1], Table[b + 2], Table[b + 3], Table[b + 4], Table[b + 5], \
               Table[b + 6], Table[b + 7]
    ROW(0),   ROW(8),   ROW(16),  ROW(24),  ROW(32),  ROW(40),  ROW(48),  ROW(56),
    ROW(64),  ROW(72),  ROW(80),  ROW(88),  ROW(96),  ROW(104), ROW(112), ROW(120),
    ROW(128), ROW(136), ROW(144), ROW(152), ROW(160), ROW(168), ROW(176), ROW(184),
    ROW(192), ROW(200), ROW(208), ROW(216), ROW(224), ROW(232), ROW(240), ROW(248),
#undef ROW
};

float MathSqrtf(float x) {
  if (x == 0.0f) return 0.0f;
  uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  // The shift takes the sign bit into the exponent, as the original did.
  int16_t e = int16_t(int32_t(bits >> 23) - 127);
  uint32_t m = bits & 0x7FFFFFu;
  if (e & 1) m |= 0x800000u;
  uint32_t i = m >> 16;
  uint32_t out = (uint32_t((e >> 1) + 127) << 23) | (uint32_t(MathSqrtTable[i]) << 16);
  float r;
  std::memcpy(&r, &out, sizeof r);
  return r;
}

uint32_t MathSqrtl(uint32_t x) {
  if (x < 2) return x;
  uint32_t y = x / 2;
  for (;;) {
    uint32_t next = (x / y + y) / 2;
    if (next >= y) return y;
    y = next;
  }
}
