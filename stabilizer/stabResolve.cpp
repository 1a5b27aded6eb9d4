// Choosing the reference patch a tracker is searched with at a frame: the governing reference
// key's with a fixed reference, else the accepted frame nearest to the frame being tracked.
#include <cstdlib>

#include "stabilizer/stabInternal.h"
#include "zevezazave/frameGeometry.h"

namespace {

using KeyLookup = int32_t (*)(ChannelStruct*, float, float*);

// The nearest keys of the two shift channels from the frame, stepping past the nearer one
// while they differ (a key of one channel without a partner in the other), until they meet
// or either channel runs out of keys.
int32_t matchKey(StabStruct* ctx, int32_t tracker, int32_t frame, KeyLookup lookup) {
  StabTrackerStruct* t = stTrackerOf(ctx, tracker);
  if (!t) return 0;
  float x = 0, y = 0;
  if (!lookup(t->shiftX, float(frame), &x) || !lookup(t->shiftY, float(frame), &y)) return 0;
  const bool backwards = lookup == ChPreviousKey;
  while (x != y) {
    const bool xNearer = backwards ? x > y : x < y;
    if (xNearer ? !lookup(t->shiftX, x, &x) : !lookup(t->shiftY, y, &y)) return 0;
  }
  return stRound(x);
}

void keyPosition(StabStruct* ctx, int32_t tracker, int32_t frame, float* x, float* y) {
  *x = stGetRefX(ctx, tracker, frame);
  *y = stGetRefY(ctx, tracker, frame);
}

void foundPosition(StabStruct* ctx, int32_t tracker, int32_t frame, float* x, float* y) {
  *x = stGetFoundX(ctx, tracker, frame);
  *y = stGetFoundY(ctx, tracker, frame);
}

}  // namespace

int32_t chPreviousMatchKey(StabStruct* ctx, int32_t tracker, int32_t frame) {
  return matchKey(ctx, tracker, frame, ChPreviousKey);
}

int32_t chNextMatchKey(StabStruct* ctx, int32_t tracker, int32_t frame) {
  return matchKey(ctx, tracker, frame, ChNextKey);
}

int32_t stabReferenceOk(StabStruct* ctx, int32_t tracker, int32_t frame) {
  StabTrackerStruct* t = stTrackerOf(ctx, tracker);
  if (!t || frame != t->cachedRefFrame) return 0;
  const float x = t->fixedRef ? stGetRefX(ctx, tracker, frame) : stGetFoundX(ctx, tracker, frame);
  const float y = t->fixedRef ? stGetRefY(ctx, tracker, frame) : stGetFoundY(ctx, tracker, frame);
  if (stRound(x) != t->refCentreX || stRound(y) != t->refCentreY) return 0;
  const int32_t rw = stRound(stGetRefWidth(ctx, tracker, frame));
  const int32_t rh = stRound(stGetRefHeight(ctx, tracker, frame));
  if (rw != t->refHalfWidth || rh != t->refHalfHeight) return 0;
  const int32_t tw = stRound(stGetTrackWidth(ctx, tracker, frame));
  const int32_t th = stRound(stGetTrackHeight(ctx, tracker, frame));
  return stTransformSize(tw, rw) == t->fftWidth && stTransformSize(th, rh) == t->fftHeight ? 1 : 0;
}

int32_t stabResolveReference(StabStruct* ctx, int32_t tracker, int32_t F, int32_t* refFrame, float* x, float* y) {
  StabTrackerStruct* t = stTrackerOf(ctx, tracker);
  if (!t) {
    *refFrame = 0;
    *x = *y = 0.0f;
    return 0;
  }
  const int32_t G = stGetRefFrame(ctx, tracker, F);
  const int32_t C = t->cachedRefFrame;
  // The cached patch at its frame (it stays), a found position or a key's (taken anew).
  const auto cached = [&](int32_t frame) {
    *refFrame = frame;
    *x = float(t->refCentreX) + t->refOffsetX;
    *y = float(t->refCentreY) + t->refOffsetY;
    return 1;
  };
  const auto found = [&](int32_t frame) {
    *refFrame = frame;
    foundPosition(ctx, tracker, frame, x, y);
    return 0;
  };
  const auto key = [&](int32_t frame, int32_t answer) {
    *refFrame = frame;
    keyPosition(ctx, tracker, frame, x, y);
    return answer;
  };
  if (t->fixedRef) return key(G, stabReferenceOk(ctx, tracker, G));
  if (F == G) return key(F, stabReferenceOk(ctx, tracker, F));
  const int32_t f = F >= 2 ? F - 1 : F;
  if (stabReferenceOk(ctx, tracker, f)) return cached(f);
  // Only match keys within the stretch of the current reference key count.
  int32_t P = chPreviousMatchKey(ctx, tracker, f + 1);
  if (P && chPreviousRefKey(ctx, tracker, f + 1) > P) P = 0;
  int32_t N = chNextMatchKey(ctx, tracker, f);
  if (N) {
    const int32_t nextRef = chNextRefKey(ctx, tracker, f);
    if (nextRef && nextRef < N) N = 0;
  }
  // Strict comparisons: on equal distances N wins over P, a valid C over both, G over all.
  const int32_t toC = std::abs(f - C), toG = std::abs(f - G);
  if (P && (!N || f - P < std::abs(f - N)) && f - P < toC && f - P < toG) return found(P);
  if (N && N - f < toC && N - f < toG) return found(N);
  if (C > 0 && C < ctx->nbFrames && toC < toG && stabReferenceOk(ctx, tracker, C)) return cached(C);
  return key(G, 0);
}

void stPrepareReference(StabStruct* ctx, int32_t tracker, int32_t frame) {
  StabTrackerStruct* t = stTrackerOf(ctx, tracker);
  if (!t) return;
  int32_t K = 0;
  float x = 0, y = 0;
  if (stabResolveReference(ctx, tracker, frame, &K, &x, &y)) {
    // The cached patch stays (same rounded centre), but a key moved within it keeps its own
    // fraction: the shifts are keyed from the position answered, not the one first grabbed.
    t->refOffsetX = x - float(t->refCentreX);
    t->refOffsetY = y - float(t->refCentreY);
    return;
  }
  uint8_t* image = ctx->image[1].buffer;
  stLoadTrackedFrame(ctx, K, image);
  const int32_t rw = stRound(stGetRefWidth(ctx, tracker, K));
  const int32_t rh = stRound(stGetRefHeight(ctx, tracker, K));
  stGrabReference(ctx, tracker, K, x, y, rw, rh);
  // A patch that could not be taken, or a transform larger than the lent area, leaves the
  // tracker without a reference.
  stabilizer::RgbComplex* area = stTrackerArea(ctx, *t);
  if (t->cachedRefFrame != K || !area) {
    t->cachedRefFrame = -1;
    return;
  }
  // The frame is the store's size, whatever size a loaded setup was made for.
  stabAutoCorrelate(ctx, tracker, image, t->refCentreX, t->refCentreY, FrameWidth, FrameHeight,
                    t->patchBuffer, t->refHalfWidth, t->refHalfHeight, area, t->fftWidth, t->fftHeight);
}
