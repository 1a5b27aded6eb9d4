// The keyer's matte shaping and setting rows: pages and key method, component switches, the
// key-in pre-filter, gain and lift, invert, shrink or grow, erode, blur, channel difference,
// composite mode and colour, and the input slips. Each row copies its value into KeyCurrent and
// either recomputes at once or marks what the next display recomputes.
#include <cstring>

#include "channels/channel.h"
#include "imgproc/ip_filters.h"
#include "keyer/keyPipeline.h"
#include "shell/cursor.h"
#include "shell/menu_draw.h"
#include "shell/viewer.h"
#include "zevezazave/frameGeometry.h"

namespace {
// The value-field pattern: backup when editing starts, nothing while dragging, otherwise the
// value goes to its channel, the row's own effect runs and the viewer follows a step.
template <class Effect>
void ValueField(int32_t code, NumericRecord* field, int32_t clampTo, Effect effect) {
  // A missing KeyCurrent ends every code here, so the effects passed in may use KeyCurrent without
  // testing it.
  if (!KeyCurrent) return;
  if (code == 0) {
    KeyBackup();
    return;
  }
  if (code == 1) return;
  // The clamp comes before the copy so that the field and its channel end up with the same limited
  // value. A clampTo of 0 means the row has no size limit.
  if (clampTo > 0) KeyClampBlurSize(field, clampTo);
  KeyIntFieldToChannel(field);
  effect();
  // Codes 5 and 6 redraw the viewer here. After the other codes a stale mark simply waits for the
  // next recompute.
  if (code == 5 || code == 6) ViewingDraw(1);
}

// Marks the matte stale and recomputes it at once, with the busy glyph meanwhile.
void RecomputeNow() {
  CursorChange(0);
  KeyDirty.matteStale = 1;
  KeyComputeMatte();
  CursorChange(1);
}

// Returns null when there is no key or when keyRange lies outside 0 to 2, so callers must test it.
// The array order has to match CurrentSpaceState, because both are indexed by the same keyRange.
KeySpaceFields* CurrentSpaceFields() {
  KeySpaceFields* spaces[3] = {&KeyRows.rgb, &KeyRows.yuv, &KeyRows.hls};
  const int32_t r = KeyCurrent ? KeyCurrent->keyRange : -1;
  return r >= 0 && r <= 2 ? spaces[r] : nullptr;
}
const KeySpaceState* CurrentSpaceState() {
  KeyStruct* k = KeyCurrent;
  if (!k || k->keyRange < 0 || k->keyRange > 2) return nullptr;
  const KeySpaceState* states[3] = {&k->rgb, &k->yuv, &k->hls};
  return states[k->keyRange];
}
}  // namespace

// The largest value kept is half the frame size less one: with a frameSize of 720, 400 becomes 359
// and 359 stays. Smaller values pass through unchanged.
void KeyClampBlurSize(NumericRecord* field, int32_t frameSize) {
  const int32_t half = frameSize / 2;
  if (field && field->Value >= half) field->Value = half - 1;
}

void KeyGainRow(int32_t code) { ValueField(code, &KeyRows.gain, 0, KeyBuildOutputLut); }
void KeyLiftRow(int32_t code) { ValueField(code, &KeyRows.lift, 0, KeyBuildOutputLut); }
void KeyDiffSoftRow(int32_t code) {
  ValueField(code, &KeyRows.diffSoft, 0, [] { KeyDirty.matteStale = 1; });
}

namespace {
// The size reaches its channel even while the pre-filter is off, but only an active filter is
// marked stale. Nothing is lost, since KeyFilterRow marks it stale whenever the switch is used.
void FilterSizeRow(int32_t code, NumericRecord* field, int32_t frameSize) {
  ValueField(code, field, frameSize, [] {
    if (KeyCurrent->keyInFilter) KeyDirty.filterStale = 1;
  });
}
void MatteFilterSizeRow(int32_t code, NumericRecord* field, int32_t frameSize) {
  ValueField(code, field, frameSize, [] {
    if (KeyCurrent->matteFilter) KeyDirty.matteStale = 1;
  });
}
}  // namespace

void KeyFilterWidthRow(int32_t code) { FilterSizeRow(code, &KeyRows.filterWidth, FrameWidth); }
void KeyFilterHeightRow(int32_t code) { FilterSizeRow(code, &KeyRows.filterHeight, FrameHeight); }
void KeyMatteFilterWidthRow(int32_t code) { MatteFilterSizeRow(code, &KeyRows.matteFilterWidth, FrameWidth); }
void KeyMatteFilterHeightRow(int32_t code) { MatteFilterSizeRow(code, &KeyRows.matteFilterHeight, FrameHeight); }

// The recompute runs inside the effect, so for codes 5 and 6 the matte is already renewed when
// ValueField redraws the viewer. With erode off only the channel changes.
void KeyErodeWidthRow(int32_t code) {
  ValueField(code, &KeyRows.erodeWidth, 0, [] {
    if (KeyCurrent->erodeOn) RecomputeNow();
  });
}
void KeyShrinkWidthRow(int32_t code) {
  ValueField(code, &KeyRows.shrinkWidth, 0, [] {
    if (KeyCurrent->shrinkOn) RecomputeNow();
  });
}

// Switching the filter off needs the stale mark too: KeyFilterKeyIn must run once more to pass the
// change on to the key-in and matte stages.
void KeyFilterRow() {
  if (!KeyCurrent) return;
  KeyCurrent->keyInFilter = KeyRows.keyInFilter;
  KeyDirty.filterStale = 1;
}

void KeyMatteFilterRow() {
  if (!KeyCurrent) return;
  KeyCurrent->matteFilter = KeyRows.matteFilter;
  KeyDirty.matteStale = 1;
}

void KeyErodeRow() {
  if (!KeyCurrent) return;
  KeyCurrent->erodeOn = KeyRows.erodeOn;
  RecomputeNow();
}

void KeyShrinkRow() {
  if (!KeyCurrent) return;
  KeyCurrent->shrinkOn = KeyRows.shrinkOn;
  RecomputeNow();
}

void KeyInvertRow() {
  if (!KeyCurrent) return;
  KeyCurrent->invertOn = KeyRows.invertOn;
  KeyBuildOutputLut();
  KeyDirty.matteStale = 1;
}

void KeyCompMenuRow() {
  if (!KeyCurrent) return;
  KeyCurrent->punch = KeyRows.punch;
  KeyDirty.matteStale = 1;
  ViewingDraw(1);
}

// The colour is stored for every code, while only codes 2 and 3 redraw the viewer.
void KeyCompColorRow(int32_t code) {
  if (!KeyCurrent) return;
  KeyCurrent->compColour = KeyRows.compColour;
  if (code == 2 || code == 3) ViewingDraw(1);
}

void KeyDiffRow() {
  if (!KeyCurrent) return;
  KeyCurrent->chanChannel = KeyRows.chanChannel;
  KeyCurrent->chanMore = KeyRows.chanMore;
  KeyDirty.matteStale = 1;
}

void KeySetMenuRow() {
  if (!KeyCurrent) return;
  KeyCurrent->setMenu = KeyRows.setMenu;
  KeyLassoActivate();
  KeyLassoDraw();
}

void KeyMatteMenuRow() {
  if (!KeyCurrent) return;
  KeyCurrent->matteMenu = KeyRows.matteMenu;
  KeyLassoActivate();
  KeyLassoDraw();
}

// The sampling rows read the converted picture with the byte order of the current space, so a new
// keyRange also makes the key-in stale.
void KeyRangeMenuRow() {
  if (!KeyCurrent) return;
  KeyCurrent->keyRange = KeyRows.keyRange;
  KeyDirty.keyInStale = 1;
  KeyBuildLuts();
}

void KeyComponentRow() {
  KeyStruct* k = KeyCurrent;
  if (!k) return;
  // The backup is taken before the switches are copied, so it still holds the old ones. All three
  // spaces are copied, not just the one in use.
  KeyBackup();
  KeySpaceState* states[3] = {&k->rgb, &k->yuv, &k->hls};
  const KeySpaceFields* fields[3] = {&KeyRows.rgb, &KeyRows.yuv, &KeyRows.hls};
  for (int s = 0; s < 3; ++s) {
    states[s]->flag1 = fields[s]->flag[0];
    states[s]->flag2 = fields[s]->flag[1];
    states[s]->flag3 = fields[s]->flag[2];
  }
  KeyBuildLuts();
  KeyBuildOutputLut();
}

void KeySlipRow(int32_t code) {
  KeyStruct* k = KeyCurrent;
  if (!k) return;
  k->frontSlip = KeyRows.frontSlip.Value;
  k->backSlip = KeyRows.backSlip.Value;
  k->keyInSlip = KeyRows.keyInSlip.Value;
  // Codes 0 and 1 stop after storing the numbers, so the inputs are not loaded again at every step
  // of a drag.
  if (code == 0 || code == 1) return;
  KeyLoadInputs();
  KeyDirty.matteStale = 1;
  ViewingDraw(1);
}

void KeyComponentFieldRow(int32_t code, NumericRecord* field, int32_t component) {
  const KeySpaceState* s = CurrentSpaceState();
  KeySpaceFields* f = CurrentSpaceFields();
  if (!s || !f || component < 0 || component > 2) return;
  const int32_t flags[3] = {s->flag1, s->flag2, s->flag3};
  if (code == 0) KeyBackup();
  else if (code != 1) {
    KeyIntFieldToChannel(field);
    // A switched-off component still gets its new value in the channel, but the tables are left
    // alone.
    if (flags[component]) KeyBuildLuts();
    if (code == 5 || code == 6) ViewingDraw(1);
  }
  MenuUpdate(field, 0);
  // The low tolerance row is redrawn whichever field of the component changed. The test avoids
  // drawing it twice when it is the edited field itself.
  if (field != &f->lowTol[component]) MenuUpdate(&f->lowTol[component], 0);
}

void KeyThirdLowSoftnessRow(int32_t code) {
  if (KeySpaceFields* f = CurrentSpaceFields()) KeyComponentFieldRow(code, &f->lowSoft[2], 2);
}
void KeyThirdHighSoftnessRow(int32_t code) {
  if (KeySpaceFields* f = CurrentSpaceFields()) KeyComponentFieldRow(code, &f->highSoft[2], 2);
}

void KeyFilterKeyIn() {
  KeyStruct* k = KeyCurrent;
  if (!k || !KeyDirty.filterStale) return;
  uint8_t *in = KeyBuffers.keyIn, *out = KeyBuffers.keyInFiltered;
  if (k->keyInFilter && in && out) {
    // With cropping on, the unfiltered picture is copied first, so a pixel the filter leaves
    // unwritten holds the current key-in and not an older result. Equal buffers are skipped, as
    // memcpy must not overlap.
    if (k->cropOn && in != out) std::memcpy(out, in, size_t(FrameByteSize));
    IP_Channel_Rect_Filter(in, int32_t(ChGetCurrentValue(k->channels.keyInBlurWidth)),
                           int32_t(ChGetCurrentValue(k->channels.keyInBlurHeight)), 7, out, 24);
  }
  // This runs even when the filter is off or a buffer is missing. Clearing one mark and setting
  // the next two hands the work down the chain, from filter to key-in to matte.
  KeyDirty.filterStale = 0;
  KeyDirty.keyInStale = KeyDirty.matteStale = 1;
}
