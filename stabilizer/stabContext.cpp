/*
 * Builds, resets, edits and disposes of a stabilizer context: its trackers, the channel tree that
 * holds their keys and the editor on that tree. stabOpen makes one with default settings;
 * stabStabilizing, stabCompositing or stabTracking then makes it current, hands it callbacks and
 * buffers and ends in stEnter, which shows the first frame. A found position is not stored: it is
 * reference plus delta minus shift, so stKeyShift writes shifts and the getters rebuild positions
 * from them. Removing a reference key can therefore also change deltas, search keys and shifts. A
 * frame number of -1 marks a cached image or patch as absent.
 */
#include "stabilizer/stabInternal.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "shell/cursor.h"
#include "shell/pointer.h"
#include "shell/vu.h"
#include "desktop/desktop.h"
#include "zevezazave/frameGeometry.h"

// Set by the three entry functions and cleared by stabClose when the closed context is the current
// one. The menu commands return at once while it is null.
StabStruct* StabilizerCurrent = nullptr;
// stabOpen copies this pointer into the new context, so it has to be set before the context is
// opened.
Viewer* StabilizerViewer = nullptr;

namespace {

ChannelStruct* child(ChannelStruct* father, const char* name) {
  ChannelStruct* c = ChAllocate(name);
  ChSetFather(c, father);
  return c;
}

// A leaf with its default value and, where given, its value clipping and ease in/out.
enum Ease { EaseUnchanged, EaseOff };
ChannelStruct* leaf(ChannelStruct* father, const char* name, float defaultValue, bool clipped, Ease ease) {
  ChannelStruct* c = child(father, name);
  ChSetDefaultValue(c, defaultValue);
  // Positions, shifts and offsets share this range. Box sizes get their limits later, in
  // stabSetBuffers, because those depend on the memory handed in; reference deltas get none.
  if (clipped) ChSetValueClipping(c, 1, -10000.0f, 10000.0f);
  if (ease == EaseOff) ChSetEaseInOut(c, 0);
  return c;
}

// All keys removed, the default value, then the given interpolation and extrapolation.
void resetChannel(ChannelStruct* c, int32_t interp, int32_t extrap) {
  ChClear(c);
  ChResetToDefault(c);
  ChSetInterpType(c, interp);
  ChSetExtrapType(c, extrap);
}

float at(ChannelStruct* c, float frame) { return ChGetInterpolatedValue(c, frame); }

// The member pointer picks the channel, so one body serves the channels whose keys can go without
// touching another channel. An index that names no tracker does nothing.
void removeKey(StabStruct* ctx, int32_t tracker, int32_t frame, ChannelStruct* StabTrackerStruct::*field) {
  if (StabTrackerStruct* t = stTrackerOf(ctx, tracker)) ChRemoveKey(t->*field, float(frame));
}

// Removes every key of the channel strictly after `after` and, when `before` is given, strictly
// before it.
void removeKeysBetween(ChannelStruct* c, float after, const float* before) {
  // The frames are collected first because removing a key while walking the array by index would
  // move the keys still to be visited.
  std::vector<float> frames;
  for (int32_t i = 0; i < c->size; ++i) {
    const float f = c->keys[i].frame;
    if (f > after && (!before || f < *before)) frames.push_back(f);
  }
  for (float f : frames) ChRemoveKey(c, f);
}

// Removal of a reference key on one axis: keeps the shift continuous where the first reference
// key goes, and drops the search keys that belonged to that reference.
void removeRefKey(StabStruct* ctx, int32_t tracker, int32_t frame, bool xAxis) {
  StabTrackerStruct* t = stTrackerOf(ctx, tracker);
  if (!t) return;
  ChannelStruct* ref = xAxis ? t->refX : t->refY;
  ChannelStruct* delta = xAxis ? t->refDx : t->refDy;
  ChannelStruct* track = xAxis ? t->trackX : t->trackY;
  ChannelStruct* shift = xAxis ? t->shiftX : t->shiftY;
  const float F = float(frame);
  // Without a reference key at this frame on this axis, the delta and search keys are left alone
  // as well.
  if (!ChGetKeyFromFrame(ref, F)) return;
  float N = 0;
  // Both tests have to run before the key goes, since they ask which reference governs the frame.
  // They hold when the key belongs to the reference in force at frame 1 and another reference
  // follows at N.
  if (stGetRefFrame(ctx, tracker, frame) == stGetRefFrame(ctx, tracker, 1) && ChNextKey(ref, F, &N)) {
    // The reference at N becomes the first one, and a first reference has shift 0 at its own
    // frame. With a shift of 12.5 at N, every shift value drops by 12.5, so N reads 0 and the
    // motion between frames is unchanged. The delta at N tied it to the reference now going, so it
    // goes too.
    ChOffset(shift, 0.0f, -at(shift, N));
    ChRemoveKey(delta, N);
  }
  ChRemoveKey(ref, F);
  ChRemoveKey(delta, F);
  ChRemoveKey(track, F);
  float next = 0;
  // Search keys up to the next reference were placed for the one removed. With no later reference,
  // that means every search key after this frame.
  if (ChNextKey(ref, F, &next))
    removeKeysBetween(track, F, &next);
  else
    removeKeysBetween(track, F, nullptr);
}

// The temporary channel of the filters: keys collected there replace the channel's at the end.
struct FilterTarget {
  // Owned by this object, so the early returns of the filters dispose of it too. The filters read
  // the source channel to the end before calling replace, which clears it; otherwise later values
  // would be computed from filtered ones.
  ChannelStruct* tmp = ChAllocate("tmp");
  ~FilterTarget() { ChDispose(&tmp); }
  void replace(ChannelStruct* channel) {
    ChClear(channel);
    ChCopyKeys(tmp, channel, 0);
  }
};

// The triangle-weighted mean over n frames centred on f, of the channel before filtering.
float smoothAt(ChannelStruct* c, float f, int32_t n) {
  // For n = 5 the weights are 1, 2, 3, 2, 1 over f - 2 to f + 2. An even n leans towards the
  // earlier frames: n = 4 gives 1, 2, 3, 1 over f - 2 to f + 1. Dividing by the summed weights
  // keeps a constant channel constant. Frames outside the keys are read through the channel's
  // extrapolation.
  const int32_t h = n / 2;
  double sum = 0, weights = 0;
  for (int32_t i = 0; i < n; ++i) {
    const double w = i <= h ? i + 1 : n - i;
    sum += w * at(c, f + float(i - h));
    weights += w;
  }
  return float(sum / weights);
}

// Replaces the keys with one a frame, holding the weighted mean or, with residual set, the
// original minus that mean. The walk starts at the first key after frame 0, so earlier keys are
// not carried over. A channel with no key after frame 0 is left as it is.
void smooth(ChannelStruct* channel, int32_t n, bool residual) {
  float first = 0;
  if (!channel || !ChNextKey(channel, 0.0f, &first)) return;
  // A width of 1 makes the mean the value itself, so smoothing keeps the values and the residual
  // is 0.
  if (n < 1) n = 1;
  // A key for every frame from the first key to the last (keys stay ascending, so the last is
  // the latest): keys further apart than a channel holds keys (only a damaged setup's) leave
  // the channel as it is.
  const ChKeyStruct* lastKey = ChGetKeyFromIndex(channel, ChGetSize(channel) - 1);
  if (!lastKey) return;
  const float last = ChKeyGetFrame(lastKey);
  if (double(last) - double(first) >= double(ChMaxKeys)) return;
  // From 2^24 up a float frame cannot step by one (f + 1 rounds back to f): keys there leave
  // the channel as it is. Below it, with first >= 0, every frame of the walk is exact.
  if (!(double(last) < 16777216.0)) return;
  // Collected in frame order and put in at once: keying them one at a time looks each place
  // up from the first key. Keys that cannot be had leave the channel as it is.
  std::vector<std::pair<float, float>> keys;
  // The end test comes after the push, so a lone key still yields one key, and a last key between
  // frames is covered by the whole step past it: keys at 1 and 3.5 give 1, 2, 3 and 4.
  for (float f = first;; f += 1.0f) {
    const float s = smoothAt(channel, f, n);
    keys.emplace_back(f, residual ? at(channel, f) - s : s);
    if (!(f < last)) break;
  }
  // Created only after the values are computed. If its keys cannot be allocated the function
  // returns before replace, with the source channel untouched.
  FilterTarget target;
  if (!ChKeyAllocate(target.tmp, int32_t(keys.size()))) return;
  for (size_t i = 0; i < keys.size(); ++i) {
    ChKeyStruct* k = ChGetKeyFromIndex(target.tmp, int32_t(i));
    ChKeySetFrame(k, keys[i].first);
    ChKeySetValue(k, keys[i].second);
  }
  target.replace(channel);
}

}  // namespace

// Rounds to the nearest integer with halves away from zero: 2.5 gives 3 and -2.5 gives -3. The
// cast truncates towards zero, hence the half added or subtracted by sign.
int32_t stRound(float v) {
  // Values beyond the int range (never a channel's) saturate instead of overflowing.
  constexpr float limit = 2147483520.0f;
  // Only NaN differs from itself; it becomes 0, because converting it to an integer is undefined.
  if (!(v == v)) return 0;
  // The limit is the largest float below 2^31, so everything that reaches the casts below fits an
  // int32_t.
  if (v >= limit) return std::numeric_limits<int32_t>::max();
  if (v <= -limit) return std::numeric_limits<int32_t>::min();
  return v >= 0 ? int32_t(v + 0.5f) : int32_t(v - 0.5f);
}

// Returns a context the caller owns and gives back through stabClose, or null for fewer than one
// tracker or a failed allocation. Until an entry function is called it has no buffers, callbacks
// or frames.
StabStruct* stabOpen(int32_t nbTrackers) {
  if (nbTrackers < 1) return nullptr;
  StabStruct* ctx = new (std::nothrow) StabStruct{};
  if (!ctx) return nullptr;
  // The trackers have to exist before stabReset and stabFlush below, which walk them.
  if (!stAllocateHierarchy(ctx, nbTrackers)) {
    delete ctx;
    return nullptr;
  }
  ctx->mode = StabModeTracking;
  ctx->entered = 0;
  ctx->nbFrames = 0;
  ctx->currentFrame = 0;
  ctx->frameWidth = FrameWidth;
  ctx->frameHeight = FrameHeight;
  for (StabImageSlot& s : ctx->image) s = {nullptr, 0};
  ctx->displayBuffer = nullptr;
  ctx->fftBuffer = nullptr;
  ctx->fftBufferSize = 0;
  ctx->patchBufferSize = 0;
  stabSetCallbacks(ctx, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  ctx->viewer = StabilizerViewer;
  stabReset(ctx);
  // Marks every cached frame and patch as absent, so that the zeros of a fresh context are not
  // taken for a loaded frame 0.
  stabFlush(ctx, StabFlushAll);
  return ctx;
}

// Frees the hierarchy and the context, not the image, FFT and patch buffers, which belong to
// whoever passed them to stabSetBuffers.
void stabClose(StabStruct* ctx) {
  if (!ctx) return;
  stDisposeHierarchy(ctx);
  // The commands work on StabilizerCurrent, so leaving it set would have them use freed memory.
  if (StabilizerCurrent == ctx) StabilizerCurrent = nullptr;
  delete ctx;
}

int32_t stAllocateHierarchy(StabStruct* ctx, int32_t nbTrackers) {
  if (!ctx || nbTrackers < 1) return 0;
  // Value-initialised, so pointers and flags start at zero until the loop below and
  // stabResetTrackers fill them in.
  StabTrackerStruct* trackers = new (std::nothrow) StabTrackerStruct[size_t(nbTrackers)]{};
  if (!trackers) return 0;
  ctx->trackers = trackers;
  ctx->nbTrackers = nbTrackers;
  stEnsureTrackerFields(nbTrackers);
  ctx->editor = CeAllocate();
  // The editor keeps the context as callback data, so the context has to outlive it; stabClose
  // disposes of the hierarchy before deleting the context.
  CeSetExposeCallback(ctx->editor, stEditorExpose, ctx);
  CeSetValueUpdateCallback(ctx->editor, stEditorValueUpdate);
  CeSetPointerFunction(ctx->editor, PointerGet);
  CeSetPrefFlag(ctx->editor, 6, 1);
  CeSetPrefFlag(ctx->editor, 3, 2);
  CeSetEditMode(ctx->editor, 0);
  ctx->channels = ChAllocate("trackers");
  CeAddChannel(ctx->editor, ctx->channels);
  // The frame's centre is the default for both the reference and the search, so a tracker without
  // keys sits in the middle of the picture.
  const float cx = float(FrameWidth) * 0.5f, cy = float(FrameHeight) * 0.5f;
  for (int32_t i = 0; i < nbTrackers; ++i) {
    StabTrackerStruct& t = trackers[i];
    char name[24];
    // Names count from 1 while indices count from 0. The longest name, with ten digits, takes 18
    // bytes with its terminator.
    std::snprintf(name, sizeof name, "tracker%d", int(i + 1));
    t.channel = child(ctx->channels, name);
    t.refChannel = child(t.channel, "ref");
    t.refX = leaf(t.refChannel, "x", cx, true, EaseUnchanged);
    t.refY = leaf(t.refChannel, "y", cy, true, EaseUnchanged);
    // Sizes are half sizes: 10 stands for a box of 21 pixels, centre included, and the search
    // default of 15 for one of 31.
    t.refWidth = leaf(t.refChannel, "width", 10, false, EaseUnchanged);
    t.refHeight = leaf(t.refChannel, "height", 10, false, EaseUnchanged);
    t.trackChannel = child(t.channel, "track");
    t.trackX = leaf(t.trackChannel, "x", cx, true, EaseOff);
    t.trackY = leaf(t.trackChannel, "y", cy, true, EaseOff);
    t.trackWidth = leaf(t.trackChannel, "width", 15, false, EaseOff);
    t.trackHeight = leaf(t.trackChannel, "height", 15, false, EaseOff);
    t.shiftChannel = child(t.channel, "shift");
    t.shiftX = leaf(t.shiftChannel, "x", 0, true, EaseOff);
    t.shiftY = leaf(t.shiftChannel, "y", 0, true, EaseOff);
    t.offsetChannel = child(t.channel, "offset");
    t.offsetX = leaf(t.offsetChannel, "x", 0, true, EaseOff);
    t.offsetY = leaf(t.offsetChannel, "y", 0, true, EaseOff);
    // The deltas carry the shift across a change of reference: a found position is reference plus
    // delta minus shift.
    t.refDx = leaf(t.refChannel, "dx", 0, false, EaseUnchanged);
    t.refDy = leaf(t.refChannel, "dy", 0, false, EaseUnchanged);
    uint8_t colour[3];
    // Depends on nbTrackers, which is why the count is stored in the context before this loop.
    stTrackerColour(colour, ctx, i);
    ChSetColour(t.shiftX, colour[0], colour[1], colour[2]);
    ChSetColour(t.shiftY, colour[0], colour[1], colour[2]);
    t.patchBuffer = nullptr;
  }
  stabResetTrackers(ctx);
  return 1;
}

void stDisposeHierarchy(StabStruct* ctx) {
  if (!ctx) return;
  // With the count at zero first, loops over nbTrackers find nothing while the editor and the
  // array go away.
  ctx->nbTrackers = 0;
  CeDispose(&ctx->editor);
  // The root was handed to the editor by CeAddChannel, so the pointer is dropped here together
  // with the editor.
  ctx->channels = nullptr;
  delete[] ctx->trackers;
  ctx->trackers = nullptr;
}

// With up to four trackers, indices 0, 1 and 2 light the first, second and third component and
// index 3 the first again. With five or more every tracker stays black.
void stTrackerColour(uint8_t colour[3], StabStruct* ctx, int32_t tracker) {
  colour[0] = colour[1] = colour[2] = 0;
  if (!ctx || ctx->nbTrackers >= 5 || tracker < 0) return;
  colour[tracker % 3] = 255;
}

void stabSetState(StabStruct* ctx, int32_t tracker, int32_t active) {
  if (StabTrackerStruct* t = stTrackerOf(ctx, tracker)) t->active = active;
}

// Sets current values without keying them; the caller keys them where wanted, as stSnapReference
// does. The frame argument is not used.
void stabSetRef(StabStruct* ctx, int32_t tracker, int32_t, float x, float y, float width, float height) {
  StabTrackerStruct* t = stTrackerOf(ctx, tracker);
  if (!t) return;
  ChSetValue(t->refX, x);
  ChSetValue(t->refY, y);
  // Turns a full box size into a half size: 21 gives 10 and 15 gives 7. An even size rounds up, so
  // 20 gives 9.5, then 10, a box of 21.
  ChSetValue(t->refWidth, float(stRound((width - 1) / 2)));
  ChSetValue(t->refHeight, float(stRound((height - 1) / 2)));
}

// The search box counterpart of stabSetRef: full sizes in, half sizes stored, nothing keyed and
// the frame not used.
void stabSetTrack(StabStruct* ctx, int32_t tracker, int32_t, float x, float y, float width, float height) {
  StabTrackerStruct* t = stTrackerOf(ctx, tracker);
  if (!t) return;
  ChSetValue(t->trackX, x);
  ChSetValue(t->trackY, y);
  ChSetValue(t->trackWidth, float(stRound((width - 1) / 2)));
  ChSetValue(t->trackHeight, float(stRound((height - 1) / 2)));
}

void stabSetOffset(StabStruct* ctx, int32_t tracker, int32_t, float x, float y) {
  StabTrackerStruct* t = stTrackerOf(ctx, tracker);
  if (!t) return;
  ChSetValue(t->offsetX, x);
  ChSetValue(t->offsetY, y);
}

void stRemTrackX(StabStruct* ctx, int32_t tracker, int32_t frame) { removeKey(ctx, tracker, frame, &StabTrackerStruct::trackX); }
void stRemTrackY(StabStruct* ctx, int32_t tracker, int32_t frame) { removeKey(ctx, tracker, frame, &StabTrackerStruct::trackY); }
void stRemTrackWidth(StabStruct* ctx, int32_t tracker, int32_t frame) {
  removeKey(ctx, tracker, frame, &StabTrackerStruct::trackWidth);
}
void stRemTrackHeight(StabStruct* ctx, int32_t tracker, int32_t frame) {
  removeKey(ctx, tracker, frame, &StabTrackerStruct::trackHeight);
}
// Reference positions go through removeRefKey because deltas, search keys and shifts hang on them;
// the reference sizes below are plain removals.
void stRemRefX(StabStruct* ctx, int32_t tracker, int32_t frame) { removeRefKey(ctx, tracker, frame, true); }
void stRemRefY(StabStruct* ctx, int32_t tracker, int32_t frame) { removeRefKey(ctx, tracker, frame, false); }
void stRemRefWidth(StabStruct* ctx, int32_t tracker, int32_t frame) { removeKey(ctx, tracker, frame, &StabTrackerStruct::refWidth); }
void stRemRefHeight(StabStruct* ctx, int32_t tracker, int32_t frame) {
  removeKey(ctx, tracker, frame, &StabTrackerStruct::refHeight);
}
void stRemShiftX(StabStruct* ctx, int32_t tracker, int32_t frame) { removeKey(ctx, tracker, frame, &StabTrackerStruct::shiftX); }
void stRemShiftY(StabStruct* ctx, int32_t tracker, int32_t frame) { removeKey(ctx, tracker, frame, &StabTrackerStruct::shiftY); }
void stRemOffsetX(StabStruct* ctx, int32_t tracker, int32_t frame) { removeKey(ctx, tracker, frame, &StabTrackerStruct::offsetX); }
void stRemOffsetY(StabStruct* ctx, int32_t tracker, int32_t frame) { removeKey(ctx, tracker, frame, &StabTrackerStruct::offsetY); }

void stabRemTrack(StabStruct* ctx, int32_t tracker, int32_t frame) {
  stRemTrackX(ctx, tracker, frame);
  stRemTrackY(ctx, tracker, frame);
  stRemTrackWidth(ctx, tracker, frame);
  stRemTrackHeight(ctx, tracker, frame);
}

void stabRemRef(StabStruct* ctx, int32_t tracker, int32_t frame) {
  stRemRefX(ctx, tracker, frame);
  stRemRefY(ctx, tracker, frame);
  stRemRefWidth(ctx, tracker, frame);
  stRemRefHeight(ctx, tracker, frame);
}

void stabRemShift(StabStruct* ctx, int32_t tracker, int32_t frame) {
  stRemShiftX(ctx, tracker, frame);
  stRemShiftY(ctx, tracker, frame);
}

void stabRemOffset(StabStruct* ctx, int32_t tracker, int32_t frame) {
  stRemOffsetX(ctx, tracker, frame);
  stRemOffsetY(ctx, tracker, frame);
}

void stabRemTracker(StabStruct* ctx, int32_t tracker, int32_t frame) {
  // The reference goes first: removing it may read the shift at the next reference, and that value
  // can be interpolated from the shift key dropped two steps later.
  stabRemRef(ctx, tracker, frame);
  stabRemTrack(ctx, tracker, frame);
  stabRemShift(ctx, tracker, frame);
  stabRemOffset(ctx, tracker, frame);
}

// Works on inactive trackers as well as active ones.
void stabRemTrackers(StabStruct* ctx, int32_t frame) {
  if (!ctx) return;
  for (int32_t i = 0; i < ctx->nbTrackers; ++i) stabRemTracker(ctx, i, frame);
}

void stResetTrackX(StabStruct* ctx, int32_t tracker) {
  // Hermite interpolation moves the search position smoothly between keys, and linear
  // extrapolation carries the motion on past the last one.
  if (StabTrackerStruct* t = stTrackerOf(ctx, tracker)) resetChannel(t->trackX, ChInterpHermite, ChExtrapLinear);
}
void stResetTrackY(StabStruct* ctx, int32_t tracker) {
  if (StabTrackerStruct* t = stTrackerOf(ctx, tracker)) resetChannel(t->trackY, ChInterpHermite, ChExtrapLinear);
}
void stResetTrackWidth(StabStruct* ctx, int32_t tracker) {
  // Sizes hold their value from one key to the next, so a box does not change size gradually
  // between references.
  if (StabTrackerStruct* t = stTrackerOf(ctx, tracker)) resetChannel(t->trackWidth, ChInterpConstant, ChExtrapConstant);
}
void stResetTrackHeight(StabStruct* ctx, int32_t tracker) {
  if (StabTrackerStruct* t = stTrackerOf(ctx, tracker)) resetChannel(t->trackHeight, ChInterpConstant, ChExtrapConstant);
}

// Constant interpolation makes each delta hold from its reference key until the next one, matching
// the reference positions it is added to.
void stResetRefDelta(StabStruct* ctx, int32_t tracker) {
  StabTrackerStruct* t = stTrackerOf(ctx, tracker);
  if (!t) return;
  for (ChannelStruct* c : {t->refDx, t->refDy}) {
    resetChannel(c, ChInterpConstant, ChExtrapConstant);
    // The key at frame 0 pins a delta of 0 before the first change of reference. Without it, a
    // first delta keyed at frame 40 would be extrapolated back over frames 1 to 39 and move their
    // found positions.
    ChKey(c, 0.0f, 1);
  }
}

// This offset is added to match positions in stKeyShift, so one left over from an earlier patch
// would move the next key.
void stResetRefOffset(StabStruct* ctx, int32_t tracker) {
  StabTrackerStruct* t = stTrackerOf(ctx, tracker);
  if (!t) return;
  t->refOffsetX = t->refOffsetY = 0.0f;
}

// Losing the reference positions of one axis makes the deltas and the search box meaningless on
// both, so these are reset too. Shift keys stay.
void stResetRefX(StabStruct* ctx, int32_t tracker) {
  StabTrackerStruct* t = stTrackerOf(ctx, tracker);
  if (!t) return;
  resetChannel(t->refX, ChInterpConstant, ChExtrapConstant);
  stResetRefDelta(ctx, tracker);
  stabResetTrack(ctx, tracker);
  // The cached patch was taken at the old reference; -1 keeps the search from matching against it
  // until a reference is prepared again.
  t->cachedRefFrame = -1;
}

void stResetRefY(StabStruct* ctx, int32_t tracker) {
  StabTrackerStruct* t = stTrackerOf(ctx, tracker);
  if (!t) return;
  resetChannel(t->refY, ChInterpConstant, ChExtrapConstant);
  stResetRefDelta(ctx, tracker);
  stabResetTrack(ctx, tracker);
  t->cachedRefFrame = -1;
}

// A new size leaves the reference where it is, so the search channels are kept, but the cached
// patch has the old size and is given up.
void stResetRefWidth(StabStruct* ctx, int32_t tracker) {
  StabTrackerStruct* t = stTrackerOf(ctx, tracker);
  if (!t) return;
  resetChannel(t->refWidth, ChInterpConstant, ChExtrapConstant);
  stResetRefDelta(ctx, tracker);
  t->cachedRefFrame = -1;
}

void stResetRefHeight(StabStruct* ctx, int32_t tracker) {
  StabTrackerStruct* t = stTrackerOf(ctx, tracker);
  if (!t) return;
  resetChannel(t->refHeight, ChInterpConstant, ChExtrapConstant);
  stResetRefDelta(ctx, tracker);
  t->cachedRefFrame = -1;
}

void stResetShiftX(StabStruct* ctx, int32_t tracker) {
  // stPredictPosition reads the shift at the frame about to be tracked, past the last key, so
  // linear extrapolation predicts steady motion: keys of -2 at frame 10 and -4 at frame 11 give -6
  // at frame 12.
  if (StabTrackerStruct* t = stTrackerOf(ctx, tracker)) resetChannel(t->shiftX, ChInterpLinear, ChExtrapLinear);
}
void stResetShiftY(StabStruct* ctx, int32_t tracker) {
  if (StabTrackerStruct* t = stTrackerOf(ctx, tracker)) resetChannel(t->shiftY, ChInterpLinear, ChExtrapLinear);
}
void stResetOffsetX(StabStruct* ctx, int32_t tracker) {
  if (StabTrackerStruct* t = stTrackerOf(ctx, tracker)) resetChannel(t->offsetX, ChInterpLinear, ChExtrapLinear);
}
void stResetOffsetY(StabStruct* ctx, int32_t tracker) {
  if (StabTrackerStruct* t = stTrackerOf(ctx, tracker)) resetChannel(t->offsetY, ChInterpLinear, ChExtrapLinear);
}

void stabResetTrack(StabStruct* ctx, int32_t tracker) {
  stResetTrackX(ctx, tracker);
  stResetTrackY(ctx, tracker);
  stResetTrackWidth(ctx, tracker);
  stResetTrackHeight(ctx, tracker);
}

// Clears the four reference channels directly instead of calling the single resets, so the deltas
// and search channels are reset once. It also clears the patch offset and the default reference
// frame, which the single resets leave alone.
void stabResetRef(StabStruct* ctx, int32_t tracker) {
  StabTrackerStruct* t = stTrackerOf(ctx, tracker);
  if (!t) return;
  resetChannel(t->refX, ChInterpConstant, ChExtrapConstant);
  resetChannel(t->refY, ChInterpConstant, ChExtrapConstant);
  resetChannel(t->refWidth, ChInterpConstant, ChExtrapConstant);
  resetChannel(t->refHeight, ChInterpConstant, ChExtrapConstant);
  stResetRefDelta(ctx, tracker);
  stResetRefOffset(ctx, tracker);
  stabResetTrack(ctx, tracker);
  t->cachedRefFrame = -1;
  t->defaultRefFrame = 1;
}

void stabResetShift(StabStruct* ctx, int32_t tracker) {
  stResetShiftX(ctx, tracker);
  stResetShiftY(ctx, tracker);
}

void stabResetOffset(StabStruct* ctx, int32_t tracker) {
  stResetOffsetX(ctx, tracker);
  stResetOffsetY(ctx, tracker);
}

void stabResetTracker(StabStruct* ctx, int32_t tracker) {
  StabTrackerStruct* t = stTrackerOf(ctx, tracker);
  if (!t) return;
  // Only the first tracker starts active, with its channel group open in the editor; the others
  // start inactive and collapsed.
  t->active = tracker == 0 ? 1 : 0;
  ChSetCollapsed(t->channel, t->active ? 0 : 1);
  for (ChannelStruct* g : {t->refChannel, t->trackChannel, t->shiftChannel, t->offsetChannel}) ChSetCollapsed(g, 1);
  // With a fixed reference, trackFrame keeps comparing with the same patch instead of taking a new
  // one from every accepted frame.
  t->fixedRef = 1;
  t->fixedX = t->fixedY = 0;
  // No patch is cached and its box is undefined until a reference is prepared.
  t->cachedRefFrame = t->refCentreX = t->refCentreY = t->refHalfWidth = t->refHalfHeight = -1;
  stabResetRef(ctx, tracker);
  stabResetTrack(ctx, tracker);
  stabResetShift(ctx, tracker);
  stabResetOffset(ctx, tracker);
}

void stabResetTrackers(StabStruct* ctx) {
  if (!ctx) return;
  for (int32_t i = 0; i < ctx->nbTrackers; ++i) stabResetTracker(ctx, i);
}

// Restores the user settings and the trackers, which deletes every tracker's keys. Mode,
// callbacks, buffers and frame numbers are kept.
void stabReset(StabStruct* ctx) {
  if (!ctx) return;
  ctx->currentTrack = 0;
  ctx->menuPage = 1;
  ctx->autoKey = 1;
  ctx->editMode = 0;
  ctx->showPath = 0;
  ctx->matchLuminance = 1;
  ctx->matchEdges = 1;
  ctx->oversampling = 0;
  ctx->wrapAround = 0;
  ctx->color[0] = ctx->color[1] = ctx->color[2] = 0;
  ctx->average = 1;
  // In percent: stRejudgeMatch divides by 100, so this default is judged as 1.0.
  ctx->tolerance = 100.0f;
  stabResetTrackers(ctx);
}

// Replaces the whole set, so a null argument removes a callback left from an earlier mode. Reader
// k and its data belong to image slot k.
void stabSetCallbacks(StabStruct* ctx, StabReadFrame read0, void* data0, StabReadFrame read1, void* data1,
                      StabReadFrame read2, void* data2, StabWriteFrame write, void* writeData,
                      StabExitCallback exit) {
  if (!ctx) return;
  ctx->readFrame[0] = {read0, data0};
  ctx->readFrame[1] = {read1, data1};
  ctx->readFrame[2] = {read2, data2};
  ctx->writeFrame = write;
  ctx->writeData = writeData;
  ctx->exitCallback = exit;
}

// Stores the buffers and derives from the memory sizes how large the reference and search boxes
// may become. To be called again whenever the buffers change, since the limits and the patch
// slices both depend on them.
void stabSetBuffers(StabStruct* ctx, uint8_t* image0, int32_t width0, uint8_t* image1, int32_t width1,
                    uint8_t* image2, int32_t width2, uint8_t* image3, int32_t width3, uint8_t* image4,
                    int32_t width4, uint8_t* displayBuffer, uint8_t* fftBuffer, uint32_t fftBufferSize,
                    uint8_t* patchArea, uint32_t patchBufferSize) {
  // At least one tracker is needed for the patch area's owner and for the division by the count
  // below.
  if (!ctx || ctx->nbTrackers < 1) return;
  ctx->image[0] = {image0, width0};
  ctx->image[1] = {image1, width1};
  ctx->image[2] = {image2, width2};
  ctx->image[3] = {image3, width3};
  ctx->image[4] = {image4, width4};
  ctx->displayBuffer = displayBuffer;
  ctx->fftBuffer = fftBuffer;
  ctx->fftBufferSize = fftBufferSize;
  ctx->patchBufferSize = patchBufferSize;
  ctx->patchArea = patchArea;
  ctx->trackers[0].patchBuffer = patchArea;

  // The patch area is shared equally. With 480000 bytes and 4 trackers, 480000 / 12 is 40000
  // pixels a tracker, a side of 200 and a half size of (200 - 1) / 2 = 99, that is a box of 199.
  const uint32_t n = uint32_t(ctx->nbTrackers);
  // A reference patch holds 3 bytes a pixel; an FFT sample is 24 bytes.
  const int32_t refLimit = (int32_t(std::sqrt(double(patchBufferSize / (3u * n)))) - 1) / 2;
  // The transform area is counted in whole samples and brought down to a power of two, so that it
  // can be split into two power-of-two sides.
  const unsigned N = stabilizer::floor2(fftBufferSize / 24u);
  int32_t halfW, halfH;
  // ffs numbers the lowest set bit from 1, so an odd result means an even exponent and a square
  // transform. For 65536 samples (2^16) ffs gives 17, the side is 256 and the half size 127.
  if (ffs(int(N)) % 2 == 1) {
    halfW = halfH = (int32_t(std::sqrt(double(N))) - 1) / 2;
  } else {
    // With an odd exponent one side is twice the other. For 32768 samples (2^15) the root
    // truncates to 181, giving sides of 256 and 128 and half sizes of 127 and 63; 256 x 128 uses
    // exactly the 32768 samples.
    const unsigned s = unsigned(std::sqrt(double(N)));
    const int32_t big = (int32_t(stabilizer::ceil2(s)) - 1) >> 1;
    const int32_t small = (int32_t(stabilizer::floor2(s)) - 1) >> 1;
    // The longer side goes along the frame's longer dimension. A square frame gets it on the
    // height.
    if (ctx->frameHeight < ctx->frameWidth) {
      halfW = big;
      halfH = small;
    } else {
      halfW = small;
      halfH = big;
    }
  }
  // The reference height also stays within the search height, so that the transform a
  // reference calls for fits the FFT area on frames wider than high as well.
  const int32_t refLimitX = lmin(refLimit, halfW), refLimitY = lmin(refLimitX, halfH);
  for (int32_t i = 0; i < ctx->nbTrackers; ++i) {
    StabTrackerStruct& t = ctx->trackers[i];
    // The lower limit of 4 keeps a box at 9 pixels a side or more.
    ChSetValueClipping(t.refWidth, 1, 4.0f, float(refLimitX));
    ChSetValueClipping(t.refHeight, 1, 4.0f, float(refLimitY));
    ChSetValueClipping(t.trackWidth, 1, 4.0f, float(halfW));
    ChSetValueClipping(t.trackHeight, 1, 4.0f, float(halfH));
    // Each slice starts where the one before it ends, so the loop has to run upwards from tracker
    // 0, set above. With 480000 bytes and 4 trackers the slices start at 0, 120000, 240000 and
    // 360000, and a 199 x 199 patch takes 118803 bytes of its 120000. A null area stays null for
    // every tracker.
    if (i > 0) t.patchBuffer = ctx->trackers[i - 1].patchBuffer ? ctx->trackers[i - 1].patchBuffer + patchBufferSize / n : nullptr;
  }
}

// Forgets what the mask names without freeing anything; -1 is used because it matches no frame of
// a clip. Bits 0 to 2 stand for the frames loaded in image slots 0 to 2.
void stabFlush(StabStruct* ctx, uint32_t mask) {
  if (!ctx) return;
  for (int k = 0; k < 3; ++k)
    if (mask & (1u << k)) ctx->loadedFrame[k] = -1;
  if (mask & StabFlushResult) ctx->resultFrame = -1;
  for (int32_t i = 0; i < ctx->nbTrackers; ++i) {
    // With the record gone, stRejudgeMatch searches the frame again before judging it.
    if (mask & StabFlushRejected) ctx->trackers[i].rejectedFrame = -1;
    if (mask & StabFlushReference) ctx->trackers[i].cachedRefFrame = -1;
  }
}

// Enters the context to stabilize one clip: only slot 1 has a reader, and results go to slot 3 and
// the writer. Mode, callbacks and buffers have to be in place before stEnter, which already
// displays a frame.
void stabStabilizing(StabStruct* ctx, uint8_t* image1, int32_t width1, uint8_t* image3, int32_t width3,
                     uint8_t* image4, int32_t width4, uint8_t* displayBuffer, uint8_t* fftBuffer,
                     uint32_t fftBufferSize, uint8_t* patchArea, uint32_t patchBufferSize, int32_t firstFrame,
                     int32_t nbFrames, StabReadFrame read1, void* data1, StabWriteFrame write, void* writeData,
                     StabExitCallback exit) {
  if (!ctx) return;
  StabilizerCurrent = ctx;
  ctx->mode = StabModeStabilizing;
  stabSetCallbacks(ctx, nullptr, nullptr, read1, data1, nullptr, nullptr, write, writeData, exit);
  stabSetBuffers(ctx, nullptr, 0, image1, width1, nullptr, 0, image3, width3, image4, width4, displayBuffer,
                 fftBuffer, fftBufferSize, patchArea, patchBufferSize);
  stEnter(ctx, firstFrame, nbFrames);
}

// As stabStabilizing, but with readers and buffers for all three input slots.
void stabCompositing(StabStruct* ctx, uint8_t* image0, int32_t width0, uint8_t* image1, int32_t width1,
                     uint8_t* image2, int32_t width2, uint8_t* image3, int32_t width3, uint8_t* image4,
                     int32_t width4, uint8_t* displayBuffer, uint8_t* fftBuffer, uint32_t fftBufferSize,
                     uint8_t* patchArea, uint32_t patchBufferSize, int32_t firstFrame, int32_t nbFrames,
                     StabReadFrame read0, void* data0, StabReadFrame read1, void* data1, StabReadFrame read2,
                     void* data2, StabWriteFrame write, void* writeData, StabExitCallback exit) {
  if (!ctx) return;
  StabilizerCurrent = ctx;
  ctx->mode = StabModeCompositing;
  stabSetCallbacks(ctx, read0, data0, read1, data1, read2, data2, write, writeData, exit);
  stabSetBuffers(ctx, image0, width0, image1, width1, image2, width2, image3, width3, image4, width4,
                 displayBuffer, fftBuffer, fftBufferSize, patchArea, patchBufferSize);
  stEnter(ctx, firstFrame, nbFrames);
}

// Enters without a writer or result buffers. In this mode Auto and Apply run uiAnalyze, so nothing
// is written.
void stabTracking(StabStruct* ctx, uint8_t* image1, int32_t width1, uint8_t* displayBuffer, uint8_t* fftBuffer,
                  uint32_t fftBufferSize, uint8_t* patchArea, uint32_t patchBufferSize, int32_t firstFrame,
                  int32_t nbFrames, StabReadFrame read1, void* data1, StabExitCallback exit) {
  if (!ctx) return;
  StabilizerCurrent = ctx;
  ctx->mode = StabModeTracking;
  stabSetCallbacks(ctx, nullptr, nullptr, read1, data1, nullptr, nullptr, nullptr, nullptr, exit);
  stabSetBuffers(ctx, nullptr, 0, image1, width1, nullptr, 0, nullptr, 0, nullptr, 0, displayBuffer, fftBuffer,
                 fftBufferSize, patchArea, patchBufferSize);
  stEnter(ctx, firstFrame, nbFrames);
}

void stEnter(StabStruct* ctx, int32_t firstFrame, int32_t nbFrames) {
  if (!ctx) return;
  CursorChange(0);
  ctx->entered = 1;
  ctx->nbFrames = nbFrames;
  // Comes before anything is shown, so that frames and patches kept from an earlier entry are not
  // taken for this clip's.
  stabFlush(ctx, StabFlushAll);
  ViewingSetViewer(ctx->viewer);
  VuSetBuffer(ctx->displayBuffer);
  uiSetup(ctx);
  uiSetFrame(ctx, firstFrame);
  stRefreshResult(ctx, ctx->currentTrack, ctx->currentFrame, ctx->oversampling);
  CursorChange(1);
  ReelReDraw = 1;
}

// Reads the shift at any frame, between keys as well. The returned key tells a keyed frame from an
// interpolated one and is looked up on the x channel alone. Without such a tracker both values are
// 0 and the result is null.
ChKeyStruct* stabGetShift(StabStruct* ctx, int32_t tracker, float frame, float* x, float* y) {
  StabTrackerStruct* t = stTrackerOf(ctx, tracker);
  if (!t) {
    *x = *y = 0.0f;
    return nullptr;
  }
  *x = at(t->shiftX, frame);
  *y = at(t->shiftY, frame);
  return ChGetKeyFromFrame(t->shiftX, frame);
}

// The shift keeps running across changes of reference, so the path is measured from the reference
// at frame 1: with 360 there and a shift of -5, the position is 365.
ChKeyStruct* stabGetPos(StabStruct* ctx, int32_t tracker, float frame, float* x, float* y) {
  StabTrackerStruct* t = stTrackerOf(ctx, tracker);
  if (!t) {
    *x = *y = 0.0f;
    return nullptr;
  }
  *x = at(t->refX, 1.0f) - at(t->shiftX, frame);
  *y = at(t->refY, 1.0f) - at(t->shiftY, frame);
  return ChGetKeyFromFrame(t->shiftX, frame);
}

// The edges count as inside. A NaN coordinate fails the comparisons and gives 0.
int32_t stabIsInside(float x, float y, float x0, float y0, float x1, float y1) {
  return x0 <= x && x <= x1 && y0 <= y && y <= y1 ? 1 : 0;
}

// Generates getters that return 0 when the index names no tracker. The cast to void covers
// expressions that do not use f, such as the box sizes, which are read at the governing reference
// frame so that they agree with the patch in use.
#define ST_GETTER(name, expression)                                 \
  float name(StabStruct* ctx, int32_t tracker, int32_t frame) {     \
    StabTrackerStruct* t = stTrackerOf(ctx, tracker);                 \
    if (!t) return 0.0f;                                            \
    const float f = float(frame);                                   \
    (void)f;                                                        \
    return expression;                                              \
  }

// The tracked pair measures from the reference at frame 1, the found pair from the reference and
// delta in force at the frame itself. The applied shifts read 0 on a fixed axis, while the plain
// ones still return the keyed value.
ST_GETTER(stGetTrackedX, at(t->refX, 1.0f) - at(t->shiftX, f))
ST_GETTER(stGetTrackedY, at(t->refY, 1.0f) - at(t->shiftY, f))
ST_GETTER(stGetFoundX, at(t->refX, f) + at(t->refDx, f) - at(t->shiftX, f))
ST_GETTER(stGetFoundY, at(t->refY, f) + at(t->refDy, f) - at(t->shiftY, f))
ST_GETTER(stGetRefX, at(t->refX, f))
ST_GETTER(stGetRefY, at(t->refY, f))
ST_GETTER(stGetRefWidth, at(t->refWidth, float(stGetRefFrame(ctx, tracker, frame))))
ST_GETTER(stGetRefHeight, at(t->refHeight, float(stGetRefFrame(ctx, tracker, frame))))
ST_GETTER(stGetTrackX, at(t->trackX, f))
ST_GETTER(stGetTrackY, at(t->trackY, f))
ST_GETTER(stGetTrackWidth, at(t->trackWidth, float(stGetRefFrame(ctx, tracker, frame))))
ST_GETTER(stGetTrackHeight, at(t->trackHeight, float(stGetRefFrame(ctx, tracker, frame))))
ST_GETTER(stGetShiftX, at(t->shiftX, f))
ST_GETTER(stGetShiftY, at(t->shiftY, f))
ST_GETTER(stGetAppliedShiftX, t->fixedX ? 0.0f : at(t->shiftX, f))
ST_GETTER(stGetAppliedShiftY, t->fixedY ? 0.0f : at(t->shiftY, f))
ST_GETTER(stGetOffsetX, at(t->offsetX, f))
ST_GETTER(stGetOffsetY, at(t->offsetY, f))

#undef ST_GETTER

void stKeyShift(StabStruct* ctx, int32_t tracker, int32_t frame, float x, float y) {
  // Turns a match position into shift keys, overwriting what the channels held at the frame. The
  // fixed axis flags play no part here: they act in the applied shift getters, so freeing an axis
  // brings its track back.
  StabTrackerStruct* t = stTrackerOf(ctx, tracker);
  if (!t) return;
  // The reference terms are read one frame before the key (in 64 bits: any int frame has one).
  const float g = float(int64_t(frame) - 1);
  // The frame before is used because a reference key may begin at this very frame, while the match
  // was made against the old reference. Values are kept to hundredths of a pixel: reference 360,
  // delta 0, patch offset 0.25 and x 362.118 give -2.368, stored as -2.37.
  const float sx = float(stRound((at(t->refX, g) + at(t->refDx, g) - (t->refOffsetX + x)) * 100.0f)) / 100.0f;
  const float sy = float(stRound((at(t->refY, g) + at(t->refDy, g) - (t->refOffsetY + y)) * 100.0f)) / 100.0f;
  ChSetValue(t->shiftX, sx);
  ChKey(t->shiftX, float(frame), 1);
  ChSetValue(t->shiftY, sy);
  ChKey(t->shiftY, float(frame), 1);
}

void stSmoothChannel(ChannelStruct* channel, int32_t n) { smooth(channel, n, false); }
// What stSmoothChannel takes away: at each frame the smoothed value and this residual add up to
// the original.
void stSmoothResidualChannel(ChannelStruct* channel, int32_t n) { smooth(channel, n, true); }

// Mirrors the keys in time about the number of keys: with five keys at frames 1 to 5, the one at 1
// moves to 5, the one at 2 to 4, and the one at 3 stays. A channel with no key after frame 0 is
// left alone.
void stReverseChannel(ChannelStruct* channel) {
  float first = 0;
  if (!channel || !ChNextKey(channel, 0.0f, &first)) return;
  const int32_t k = channel->size;
  // The new frames k + 1 - f fall as f rises, so each key goes in front of those before it:
  // collected in that order (the front last) and put in at once, the way keying them one at a
  // time would leave them, a frame within the key spacing of the front key replacing it.
  std::vector<std::pair<float, float>> keys;
  keys.reserve(size_t(k));
  for (int32_t i = 0; i < k; ++i) {
    const float f = channel->keys[i].frame;
    const float frame = float(k + 1) - f, value = at(channel, f);
    // A key whose new frame or value is not finite is dropped rather than copied.
    if (!std::isfinite(frame) || !std::isfinite(value)) continue;
    if (!keys.empty() && std::fabs(keys.back().first - frame) < ChKeySpacing)
      keys.back() = {frame, value};
    else
      keys.emplace_back(frame, value);
  }
  FilterTarget target;
  // If no key survived, nothing is allocated and replace leaves the channel empty.
  if (!keys.empty()) {
    if (!ChKeyAllocate(target.tmp, int32_t(keys.size()))) return;
    for (size_t i = 0; i < keys.size(); ++i) {
      ChKeyStruct* key = ChGetKeyFromIndex(target.tmp, int32_t(i));
      // The list runs from the latest new frame to the earliest, so it is read backwards to store
      // the keys in ascending order.
      ChKeySetFrame(key, keys[keys.size() - 1 - i].first);
      ChKeySetValue(key, keys[keys.size() - 1 - i].second);
    }
  }
  target.replace(channel);
}

// Finds the tracker a channel belongs to by comparing pointers. A tracker's group channels count
// as its own; the root above the trackers belongs to none and gives -1. No channel is shared
// between trackers, so looking through the shift channels first does not change the answer.
int32_t stFindTracker(StabStruct* ctx, ChannelStruct* channel) {
  if (!ctx || !channel) return -1;
  for (int32_t i = 0; i < ctx->nbTrackers; ++i) {
    const StabTrackerStruct& t = ctx->trackers[i];
    if (channel == t.shiftX || channel == t.shiftY || channel == t.shiftChannel) return i;
  }
  for (int32_t i = 0; i < ctx->nbTrackers; ++i) {
    const StabTrackerStruct& t = ctx->trackers[i];
    for (const ChannelStruct* c :
         {t.trackX, t.trackY, t.trackWidth, t.trackHeight, t.trackChannel, t.refX, t.refY, t.refWidth, t.refHeight,
          t.refDx, t.refDy, t.refChannel, t.offsetX, t.offsetY, t.offsetChannel, t.channel})
      if (channel == c) return i;
  }
  return -1;
}
