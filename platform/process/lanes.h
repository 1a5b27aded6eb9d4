// Integer pixel kernels written once over a vector width and run at the processors' own: 64
// bytes where they have the 512-bit instructions, 32 where they have AVX2, 16 on every other
// x86-64. A vector wider than the registers is not split cleanly by the compiler: unsigned
// 16-bit compares and casts between lane sizes go element by element through memory, several
// times slower than the narrow form. The kernels use integer operations only, so every width
// gives the same bits.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/process/avx2.h"

namespace lanes {

// T's vector of B bytes (B / sizeof(T) lanes).
template <typename T, int B>
struct VectorOf {
  typedef T type __attribute__((vector_size(B)));
};
template <typename T, int B>
using Vector = typename VectorOf<T, B>::type;

}  // namespace lanes

// A kernel's body and its helpers: inlined into each width's build of the kernel, never called
// with vectors as arguments.
#define LANES_INLINE inline __attribute__((always_inline))

namespace lanes {

// t / 255 rounded as the 8-bit blender rounds it, (t + t / 256 + 128) / 256, for t up to
// 255 x 255: on one value, and on every lane of a vector, into `out` (16-bit lanes hold it,
// the sum staying below 65536).
inline uint32_t Div255(uint32_t t) { return (t + (t >> 8) + 128) >> 8; }
template <class V>
LANES_INLINE void Div255(V& out, const V& t) {
  out = (t + (t >> 8) + 128) >> 8;
}

}  // namespace lanes

// LANES_KERNEL(name, kernel) defines name(args...), running kernel<B>(args...) at the
// processors' width B, chosen once.
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__) && !defined(__clang__)
namespace lanes {
// The widest the processors run, and the width the kernels run at.
inline int Widest() {
  static const int widest = __builtin_cpu_supports("x86-64-v4") ? 64 : ProcessProcessorsHaveAvx2() ? 32 : 16;
  return widest;
}
inline int& WidthInUse() {
  static int width = Widest();
  return width;
}
inline int Width() { return WidthInUse(); }
// Runs the kernels at `width` bytes (16, 32 or 64; at most the widest), so that the tests can
// hold every width to the same bits; returns the width it replaces.
inline int SetWidth(int width) {
  const int was = WidthInUse();
  WidthInUse() = width >= 64 ? Widest() : width >= 32 ? std::min(32, Widest()) : 16;
  return was;
}
}  // namespace lanes
#define LANES_KERNEL(name, kernel)                                                              \
  template <typename... A>                                                                      \
  __attribute__((target("arch=x86-64-v4"))) decltype(auto) name##Lanes64(A... a) {              \
    return kernel<64>(a...);                                                                    \
  }                                                                                             \
  template <typename... A>                                                                      \
  __attribute__((target("avx2"))) decltype(auto) name##Lanes32(A... a) {                        \
    return kernel<32>(a...);                                                                    \
  }                                                                                             \
  template <typename... A>                                                                      \
  decltype(auto) name##Lanes16(A... a) {                                                        \
    return kernel<16>(a...);                                                                    \
  }                                                                                             \
  template <typename... A>                                                                      \
  inline decltype(auto) name(A... a) {                                                          \
    const int width = lanes::Width();                                                           \
    return width == 64 ? name##Lanes64(a...) : width == 32 ? name##Lanes32(a...) : name##Lanes16(a...); \
  }
#else
// One build (the thread-checking and fuzzing trees, other processors).
namespace lanes {
inline int Widest() { return 16; }
inline int Width() { return 16; }
inline int SetWidth(int) { return 16; }
}  // namespace lanes
#define LANES_KERNEL(name, kernel)   \
  template <typename... A>           \
  inline decltype(auto) name(A... a) { \
    return kernel<16>(a...);         \
  }
#endif
