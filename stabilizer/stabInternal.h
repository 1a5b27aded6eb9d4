// Shared by the stabilizer's own units.
#pragma once

#include "stabilizer/stabContext.h"

// The tracker at the index, null when the index is not one of the context's.
inline StabTrackerStruct* stTrackerOf(StabStruct* ctx, int32_t tracker) {
  if (!ctx || !ctx->trackers || tracker < 0 || tracker >= ctx->nbTrackers) return nullptr;
  return &ctx->trackers[tracker];
}

// The transform side that holds a search box and a reference of these half sizes.
inline int32_t stTransformSize(int32_t searchHalf, int32_t refHalf) {
  return lmax(int32_t(stabilizer::ceil2(unsigned(2 * searchHalf + 1))),
              int32_t(stabilizer::ceil2(unsigned(2 * refHalf + 1))));
}

// The lent FFT area as the tracker's transform, null when there is none or the transform the
// tracker's reference calls for does not fit it.
inline stabilizer::RgbComplex* stTrackerArea(StabStruct* ctx, const StabTrackerStruct& t) {
  if (!ctx->fftBuffer || t.fftWidth < 1 || t.fftHeight < 1) return nullptr;
  if (uint64_t(t.fftWidth) * uint64_t(t.fftHeight) * sizeof(stabilizer::RgbComplex) > ctx->fftBufferSize)
    return nullptr;
  return reinterpret_cast<stabilizer::RgbComplex*>(ctx->fftBuffer);
}
