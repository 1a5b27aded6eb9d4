// Whether the processors run the 256-bit integer vector instructions (AVX2) that the kernels'
// vector forms use; asked once.
#pragma once

inline bool ProcessProcessorsHaveAvx2() {
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
#else
  return false;
#endif
}
