// Tracking every active tracker into one frame, or one tracker alone as Auto does: the
// prediction, the search, the shift keys of accepted frames, the reference deltas where a new
// reference key begins, and Snap.
#include <initializer_list>

#include "stabilizer/stabInternal.h"
#include "zevezazave/frameGeometry.h"

namespace {

float at(ChannelStruct* c, int32_t frame) { return ChGetInterpolatedValue(c, float(frame)); }

void keyValue(ChannelStruct* c, int32_t frame, float value) {
  ChSetValue(c, value);
  ChKey(c, float(frame), 1);
}

void removeKeys(int32_t frame, std::initializer_list<ChannelStruct*> channels) {
  for (ChannelStruct* c : channels) ChRemoveKey(c, float(frame));
}

bool changesReference(StabStruct* ctx, int32_t tracker, int32_t F) {
  return stGetRefFrame(ctx, tracker, F - 1) != stGetRefFrame(ctx, tracker, F);
}

// The search from the prediction in the frame of slot 1: 1 with the position found.
int32_t search(StabStruct* ctx, int32_t tracker, int32_t F, ColourStatistics* statistics, float* x, float* y) {
  StabTrackerStruct& t = ctx->trackers[tracker];
  stabilizer::RgbComplex* area = stTrackerArea(ctx, t);
  const uint8_t* image = ctx->image[1].buffer;
  if (!area || !image || !t.patchBuffer || t.cachedRefFrame < 0) return 0;
  float px = 0, py = 0;
  stPredictPosition(ctx, tracker, F, &px, &py);
  // The frame is the store's size, whatever size a loaded setup was made for.
  return stabCrossCorrelate(ctx, tracker, image, stRound(px), stRound(py), FrameWidth, FrameHeight,
                            t.patchBuffer, t.refHalfWidth, t.refHalfHeight, area, t.fftWidth, t.fftHeight,
                            statistics, x, y, F);
}

// A tracker entering a new reference key at F: the old reference tracked into F keys the
// shift, and the deltas put the found position on the new reference so the shift goes on.
// Alone, the tracker takes the previous frame's reference and reads F itself.
void trackReferenceChange(StabStruct* ctx, int32_t i, int32_t F, bool alone) {
  StabTrackerStruct& t = ctx->trackers[i];
  ChKeyStruct* snapped = ChGetKeyFromFrame(t.refDx, float(F));
  if (snapped && ChKeyGetValueLock(snapped)) {
    // Snap made the position found at F the reference: it is exact, not a match against the
    // cached patch, so the patch's sub-pixel offset that stKeyShift adds is taken off first.
    stKeyShift(ctx, i, F, at(t.refX, F) - t.refOffsetX, at(t.refY, F) - t.refOffsetY);
    return;
  }
  if (alone) {
    stPrepareReference(ctx, i, F - 1);
    stLoadTrackedFrame(ctx, F, ctx->image[1].buffer);
  }
  ColourStatistics statistics{};
  float x = 0, y = 0;
  if (!search(ctx, i, F, &statistics, &x, &y)) {
    removeKeys(F, {t.refDx, t.refDy, t.shiftX, t.shiftY});
    return;
  }
  stKeyShift(ctx, i, F, x, y);
  keyValue(t.refDx, F, float(stRound(at(t.refX, F - 1))) + at(t.refDx, F - 1) - x);
  keyValue(t.refDy, F, float(stRound(at(t.refY, F - 1))) + at(t.refDy, F - 1) - y);
}

// A tracker within one reference: its own match on the reference frame, else the search.
// Alone, the tracker reads F itself once it knows it must search.
void trackFrame(StabStruct* ctx, int32_t i, int32_t F, bool alone) {
  StabTrackerStruct& t = ctx->trackers[i];
  const StabTrackerFieldBlock& fields = StabilizerTrackerFields[size_t(i)];
  // The reference box in 64 bits: its centre may be anywhere in the int range.
  const int64_t cx = t.refCentreX, cy = t.refCentreY;
  if (F == t.cachedRefFrame &&
      stabIsInside(fields.TrackX.FloatValue, fields.TrackY.FloatValue, float(cx - t.refHalfWidth),
                   float(cy - t.refHalfHeight), float(cx + t.refHalfWidth), float(cy + t.refHalfHeight))) {
    // The reference frame with the search shown on the reference: its own match.
    t.crossValues = t.autoValues;
    stKeyShift(ctx, i, F, float(t.refCentreX), float(t.refCentreY));
    return;
  }
  if (alone) stLoadTrackedFrame(ctx, F, ctx->image[1].buffer);
  ColourStatistics statistics{};
  float x = 0, y = 0;
  if (!search(ctx, i, F, &statistics, &x, &y)) {
    removeKeys(F, {t.shiftX, t.shiftY});
    return;
  }
  stKeyShift(ctx, i, F, x, y);
  if (t.fixedRef) return;
  // The reference follows the track: the next frame is compared with this one, with this
  // match's values as the expected ones.
  stGrabReference(ctx, i, F, t.refOffsetX + x, t.refOffsetY + y, t.refHalfWidth, t.refHalfHeight);
  stabParameters(ctx, i, t.crossValues, statistics, t.fftWidth, t.fftHeight);
}

}  // namespace

void stPredictPosition(StabStruct* ctx, int32_t tracker, int32_t F, float* x, float* y) {
  StabTrackerStruct* t = stTrackerOf(ctx, tracker);
  if (!t) {
    *x = *y = 0.0f;
    return;
  }
  if (ChGetKeyFromFrame(t->trackX, float(F)) || ChGetKeyFromFrame(t->trackY, float(F))) {
    *x = at(t->trackX, F);
    *y = at(t->trackY, F);
    return;
  }
  *x = at(t->refX, F - 1) + at(t->refDx, F - 1) - at(t->shiftX, F);
  *y = at(t->refY, F - 1) + at(t->refDy, F - 1) - at(t->shiftY, F);
}

void stabAnalyzeTracks(StabStruct* ctx, int32_t F) {
  if (!ctx || !ctx->trackers) return;
  const int32_t n = ctx->nbTrackers;
  for (int32_t i = 0; i < n; ++i)
    if (ctx->trackers[i].active && stGetRefFrame(ctx, i, F) != 0 && changesReference(ctx, i, F))
      stPrepareReference(ctx, i, F - 1);

  stLoadTrackedFrame(ctx, F, ctx->image[1].buffer);
  for (int32_t i = 0; i < n; ++i) {
    StabTrackerStruct& t = ctx->trackers[i];
    if (!t.active)
      removeKeys(F, {t.refDx, t.refDy});
    else if (changesReference(ctx, i, F))
      trackReferenceChange(ctx, i, F, false);
  }

  for (int32_t i = 0; i < n; ++i)
    if (ctx->trackers[i].active && !changesReference(ctx, i, F)) stPrepareReference(ctx, i, F);
  // The preparation may have loaded another frame.
  stLoadTrackedFrame(ctx, F, ctx->image[1].buffer);
  for (int32_t i = 0; i < n; ++i)
    if (ctx->trackers[i].active && !changesReference(ctx, i, F)) trackFrame(ctx, i, F, false);
}

void stTrackFrame(StabStruct* ctx, int32_t tracker, int32_t F) {
  StabTrackerStruct* t = stTrackerOf(ctx, tracker);
  if (!t || stGetRefFrame(ctx, tracker, F) == 0) return;
  if (changesReference(ctx, tracker, F)) {
    trackReferenceChange(ctx, tracker, F, true);
    return;
  }
  removeKeys(F, {t->refDx, t->refDy});
  stPrepareReference(ctx, tracker, F);
  trackFrame(ctx, tracker, F, true);
}

void stSnapReference(StabStruct* ctx, int32_t tracker, int32_t F) {
  StabTrackerStruct* t = stTrackerOf(ctx, tracker);
  if (!t) return;
  const float sx = at(t->shiftX, F), sy = at(t->shiftY, F);
  const float x = at(t->refX, F - 1) + at(t->refDx, F - 1) - sx;
  const float y = at(t->refY, F - 1) + at(t->refDy, F - 1) - sy;
  stEditorBackup(ctx->editor, 1);
  // The search half sizes go in as full box sizes: a half size of 15 gives a reference of 7.
  stabSetRef(ctx, tracker, F, x, y, stGetTrackWidth(ctx, tracker, F), stGetTrackHeight(ctx, tracker, F));
  ChSetValue(t->refDx, sx);
  ChSetValue(t->refDy, sy);
  if (!ctx->autoKey) return;
  for (ChannelStruct* c : {t->refX, t->refY, t->refDx, t->refDy}) ChKey(c, float(F), 1);
  // The locked deltas tell the analysis not to track this change of reference again.
  for (ChannelStruct* c : {t->refDx, t->refDy})
    if (ChKeyStruct* k = ChGetKeyFromFrame(c, float(F))) ChKeySetValueLock(k, 1);
}
