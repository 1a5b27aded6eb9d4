// Capturing a tracker's reference patch and the correlation values it gives against itself,
// and the reference key that governs a frame.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "stabilizer/spectrum.h"
#include "stabilizer/stabInternal.h"
#include "zevezazave/frameGeometry.h"

using stabilizer::RgbComplex;

int32_t lmax(int32_t a, int32_t b) { return a > b ? a : b; }
int32_t lmin(int32_t a, int32_t b) { return a < b ? a : b; }

namespace {
// The latest position key strictly before a frame given as a float, rounded; 0 when none.
int32_t previousRefKey(const StabTrackerStruct* t, float frame) {
  bool found = false;
  float best = 0;
  for (ChannelStruct* c : {t->refX, t->refY}) {
    float f = 0;
    if (ChPreviousKey(c, frame, &f) && (!found || f > best)) {
      best = f;
      found = true;
    }
  }
  return found ? stRound(best) : 0;
}
}  // namespace

int32_t chPreviousRefKey(StabStruct* ctx, int32_t tracker, int32_t frame) {
  StabTrackerStruct* t = stTrackerOf(ctx, tracker);
  return t ? previousRefKey(t, float(frame)) : 0;
}

int32_t chNextRefKey(StabStruct* ctx, int32_t tracker, int32_t frame) {
  StabTrackerStruct* t = stTrackerOf(ctx, tracker);
  if (!t) return 0;
  bool found = false;
  float best = 0;
  for (ChannelStruct* c : {t->refX, t->refY, t->refWidth, t->refHeight}) {
    float f = 0;
    if (ChNextKey(c, float(frame), &f) && (!found || f < best)) {
      best = f;
      found = true;
    }
  }
  return found ? stRound(best) : 0;
}

int32_t stGetRefFrame(StabStruct* ctx, int32_t tracker, int32_t frame) {
  StabTrackerStruct* t = stTrackerOf(ctx, tracker);
  if (!t) return 0;
  // A key at or before the frame. At the int range's end, where frame + 1 overflows, that is
  // every key: key frames round to at most INT32_MAX.
  if (int32_t f = previousRefKey(t, frame < INT32_MAX ? float(frame + 1) : HUGE_VALF)) return f;
  if (int32_t f = chNextRefKey(ctx, tracker, frame)) return f;
  return t->defaultRefFrame;
}

void stCopyPatch(const uint8_t* frame, int32_t width, int32_t height, int32_t x0, int32_t y0, int32_t x1,
                 int32_t y1, uint8_t* patch) {
  if (x1 < x0 || y1 < y0) return;
  // Written from the end backwards: the patch is the box turned by 180 degrees.
  uint8_t* p = patch + (size_t(x1 - x0 + 1) * size_t(y1 - y0 + 1) - 1) * 3;
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x, p -= 3) {
      if (x < 0 || x >= width || y < 0 || y >= height) {
        p[0] = p[1] = p[2] = 0;
        continue;
      }
      const uint8_t* s = frame + (size_t(y) * size_t(width) + size_t(x)) * 3;
      p[0] = s[0];
      p[1] = s[1];
      p[2] = s[2];
    }
}

void stGrabReference(StabStruct* ctx, int32_t tracker, int32_t frame, float x, float y, int32_t rw, int32_t rh) {
  StabTrackerStruct* t = stTrackerOf(ctx, tracker);
  if (!t || rw < 0 || rh < 0) return;
  // The patch must fit the tracker's share of the lent patch area. It is counted in 64 bits, since
  // a half size may be anywhere in the int range: its pixels always fit there (their three bytes
  // each need not), so they are compared with the pixels the share holds.
  const uint64_t pixels = (2 * uint64_t(rw) + 1) * (2 * uint64_t(rh) + 1), bytes = pixels * 3;
  if (!t->patchBuffer || !ctx->image[1].buffer || pixels > ctx->patchBufferSize / uint32_t(ctx->nbTrackers) / 3) {
    t->cachedRefFrame = -1;
    return;
  }
  t->cachedRefFrame = frame;
  t->refCentreX = stRound(x);
  t->refCentreY = stRound(y);
  t->refHalfWidth = rw;
  t->refHalfHeight = rh;
  t->refOffsetX = x - float(t->refCentreX);
  t->refOffsetY = y - float(t->refCentreY);
  // The tracked frame is walked at the store's size (a loaded setup sets ctx->frameWidth and
  // frameHeight to the size it was made for). The box in 64 bits, since a centre may be anywhere
  // in the int range (a saturated position); a box wholly off the frame is all black.
  const int64_t x0 = int64_t(t->refCentreX) - rw, x1 = int64_t(t->refCentreX) + rw;
  const int64_t y0 = int64_t(t->refCentreY) - rh, y1 = int64_t(t->refCentreY) + rh;
  if (x1 < 0 || y1 < 0 || x0 >= FrameWidth || y0 >= FrameHeight)
    std::memset(t->patchBuffer, 0, size_t(bytes));
  else
    stCopyPatch(ctx->image[1].buffer, FrameWidth, FrameHeight, int32_t(x0), int32_t(y0), int32_t(x1), int32_t(y1),
                t->patchBuffer);
  const int32_t G = stGetRefFrame(ctx, tracker, frame);
  const int32_t tw = stRound(stGetTrackWidth(ctx, tracker, G));
  const int32_t th = stRound(stGetTrackHeight(ctx, tracker, G));
  t->fftWidth = stTransformSize(tw, rw);
  t->fftHeight = stTransformSize(th, rh);
}

void stabParameters(StabStruct* ctx, int32_t tracker, CorrelationValues values, ColourStatistics statistics,
                    int32_t, int32_t) {
  StabTrackerStruct* t = stTrackerOf(ctx, tracker);
  if (!t) return;
  t->autoValues = values;
  t->refStatistics = statistics;
  t->crossValues = t->autoValues;
}

void stabAutoCorrelate(StabStruct* ctx, int32_t tracker, const uint8_t* frame, int32_t cx, int32_t cy,
                       int32_t width, int32_t height, const uint8_t* patch, int32_t rw, int32_t rh,
                       RgbComplex* area, int32_t N, int32_t M) {
  if (!stTrackerOf(ctx, tracker)) return;
  const StabWindow window = stClipWindow(cx, cy, N, M, width, height);
  const ColourStatistics statistics = stStatistics(frame, width, window);
  // Against itself the patch is normalised like the window it was cut from.
  stLoadWindow(area, N, M, frame, width, window, statistics);
  stLoadPatch(area, N, M, patch, rw, rh, statistics);
  stabilizer::rgbfft2d(area, 1, unsigned(N), unsigned(M));
  stabilizer::rgbfftmatch2d(area, unsigned(N), unsigned(M));
  const float nm = float(N) * float(M);
  CorrelationValues values{};
  if (window.cX == N / 2 && window.cY == M / 2) {
    // Zero displacement is the sum of the spectrum: no inverse transform needed.
    for (int c = 0; c < 3; ++c) {
      const stabilizer::Complex s = stabilizer::sumcv(&area[0].c[c], 3, unsigned(N) * unsigned(M));
      values[2 * c] = s.re / nm;
      values[2 * c + 1] = s.im / nm;
    }
  } else {
    stabilizer::rgbifft2d(area, 1, unsigned(N), unsigned(M));
    for (int c = 0; c < 3; ++c) stabilizer::fftshift2d(&area[0].c[c], 3, unsigned(N), unsigned(M));
    const RgbComplex& s = area[size_t(window.cY) * size_t(N) + size_t(window.cX)];
    for (int c = 0; c < 3; ++c) {
      values[2 * c] = s.c[c].re / nm;
      values[2 * c + 1] = s.c[c].im / nm;
    }
  }
  stabParameters(ctx, tracker, values, statistics, N, M);
}
