// Loop shapes shared by the kernels. The pixel loops are written so that the compiler runs them
// on vectors: the routine is chosen before the loop, and the pointers a loop reads and writes
// are told not to alias, which holds when the result is a separate buffer or exactly one of the
// sources (that source is then read through the result pointer).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The pixel loops are built three times, for the processors with 512-bit vectors and masked
// operations, for those with 256-bit vectors and byte shuffles, and for every other x86-64; the
// program picks one when it starts. Contraction is off, so all three give the same bits.
// Clang (the fuzz tree) cannot clone templates, so it builds them once.
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__) && !defined(__clang__)
#define IP_LOOP_TARGETS __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define IP_LOOP_TARGETS
#endif

namespace ip_loops {

// The four bytes at p as a word with byte k in bits 8k..8k+7, and back.
inline uint32_t loadWord(const uint8_t* p) {
  uint32_t w;
  memcpy(&w, p, 4);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap32(w);
  return w;
}
inline void storeWord(uint8_t* p, uint32_t w) {
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap32(w);
  memcpy(p, &w, 4);
}

template <class Op>
IP_LOOP_TARGETS void separate(const uint8_t* __restrict a, const uint8_t* __restrict b, uint8_t* __restrict r, size_t n, Op op) {
  for (size_t i = 0; i < n; ++i) r[i] = op(a[i], b[i], r[i], i);
}
template <class Op>
IP_LOOP_TARGETS void intoFirst(uint8_t* __restrict r, const uint8_t* __restrict b, size_t n, Op op) {
  for (size_t i = 0; i < n; ++i) r[i] = op(r[i], b[i], r[i], i);
}
template <class Op>
IP_LOOP_TARGETS void intoSecond(const uint8_t* __restrict a, uint8_t* __restrict r, size_t n, Op op) {
  for (size_t i = 0; i < n; ++i) r[i] = op(a[i], r[i], r[i], i);
}
template <class Op>
IP_LOOP_TARGETS void intoBoth(uint8_t* __restrict r, size_t n, Op op) {
  for (size_t i = 0; i < n; ++i) r[i] = op(r[i], r[i], r[i], i);
}
template <class Op>
void overlapping(const uint8_t* a, const uint8_t* b, uint8_t* r, size_t n, Op op) {
  for (size_t i = 0; i < n; ++i) r[i] = op(a[i], b[i], r[i], i);
}

inline bool disjoint(const uint8_t* p, const uint8_t* q, size_t n) {
  uintptr_t x = reinterpret_cast<uintptr_t>(p), y = reinterpret_cast<uintptr_t>(q);
  return x + n <= y || y + n <= x;
}

// r[i] = op(a[i], b[i], r[i], i) for i in [0, n), the bytes in order: op also sees the byte's
// old value and its index from r, for kernels that treat the bytes of a pixel differently.
template <class Op>
void combine(const uint8_t* a, const uint8_t* b, uint8_t* r, size_t n, Op op) {
  if (r == a && r == b)
    intoBoth(r, n, op);
  else if (r == a && disjoint(r, b, n))
    intoFirst(r, b, n, op);
  else if (r == b && disjoint(r, a, n))
    intoSecond(a, r, n, op);
  else if (disjoint(r, a, n) && disjoint(r, b, n))
    separate(a, b, r, n, op);
  else
    overlapping(a, b, r, n, op);
}

// Four 3-byte pixels in three words, and back.
inline void unpackFour(const uint8_t* p, uint32_t q[4]) {
  uint32_t x0 = loadWord(p), x1 = loadWord(p + 4), x2 = loadWord(p + 8);
  q[0] = x0 & 0xFFFFFFu;
  q[1] = x0 >> 24 | (x1 & 0xFFFFu) << 8;
  q[2] = x1 >> 16 | (x2 & 0xFFu) << 16;
  q[3] = x2 >> 8;
}
inline void packFour(uint8_t* p, const uint32_t q[4]) {
  uint32_t q0 = q[0] & 0xFFFFFFu, q1 = q[1] & 0xFFFFFFu, q2 = q[2] & 0xFFFFFFu, q3 = q[3] & 0xFFFFFFu;
  storeWord(p, q0 | q1 << 24);
  storeWord(p + 4, q1 >> 8 | q2 << 16);
  storeWord(p + 8, q2 >> 16 | q3 << 8);
}

// 32-bit pixels: the colour bytes (1, 2, 3) as combine gives them, byte 0 (alpha) either the
// result's old alpha (keepAlpha) or `alpha`. Worked in blocks: the bytes of a block are
// combined into a scratch block, which then goes into the result a word at a time.
template <class Op>
IP_LOOP_TARGETS void combineColour(const uint8_t* a, const uint8_t* b, uint8_t* r, size_t n, bool keepAlpha, uint8_t alpha, Op op) {
  constexpr size_t Block = 4096;
  alignas(16) uint8_t scratch[Block];
  for (size_t at = 0; at < n; at += Block) {
    size_t length = n - at < Block ? n - at : Block;
    separate(a + at, b + at, scratch, length, op);
    uint8_t* __restrict out = r + at;
    const uint8_t* __restrict colour = scratch;
    for (size_t i = 0; i < length; i += 4) {
      uint32_t old = keepAlpha ? loadWord(out + i) & 0xFFu : alpha;
      storeWord(out + i, (loadWord(colour + i) & ~0xFFu) | old);
    }
  }
}

}  // namespace ip_loops
