// Shared by the stabilizer's own units.
#pragma once

#include "stabilizer/stabContext.h"

// The tracker at the index, null when the index is not one of the context's.
inline StabTrackerStruct* stTrackerOf(StabStruct* ctx, int32_t tracker) {
  if (!ctx || !ctx->trackers || tracker < 0 || tracker >= ctx->nbTrackers) return nullptr;
  return &ctx->trackers[tracker];
}

// The transform side that holds a search box and a reference of these half sizes, worked in 64
// bits since a half size may be anywhere in the int range. A side no power of two in an int
// holds gives 0, which fits no lent area; negative half sizes give 0 as well.
inline int32_t stTransformSize(int32_t searchHalf, int32_t refHalf) {
  const int64_t n = 2 * int64_t(lmax(searchHalf, refHalf)) + 1;
  if (n < 1 || n > (int64_t(1) << 30)) return 0;
  return int32_t(stabilizer::ceil2(unsigned(n)));
}

// The lent FFT area as the tracker's transform, null when there is none or the transform the
// tracker's reference calls for does not fit it.
inline stabilizer::RgbComplex* stTrackerArea(StabStruct* ctx, const StabTrackerStruct& t) {
  if (!ctx->fftBuffer || t.fftWidth < 1 || t.fftHeight < 1) return nullptr;
  if (uint64_t(t.fftWidth) * uint64_t(t.fftHeight) * sizeof(stabilizer::RgbComplex) > ctx->fftBufferSize)
    return nullptr;
  return reinterpret_cast<stabilizer::RgbComplex*>(ctx->fftBuffer);
}
