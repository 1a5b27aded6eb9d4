// Shared by the stabilizer's own units.
#pragma once

#include "stabilizer/stabContext.h"

// The tracker at the index, null when the index is not one of the context's.
inline StabTrackerStruct* stTrackerOf(StabStruct* ctx, int32_t tracker) {
  if (!ctx || !ctx->trackers || tracker < 0 || tracker >= ctx->nbTrackers) return nullptr;
  return &ctx->trackers[tracker];
}
