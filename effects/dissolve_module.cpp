// The dissolve editor: the curve of one dissolve transition on the effect-module framework,
// entered from the soft edit or the Editing menu and left by handing the result back.
#include <algorithm>
#include <cstdint>

#include "channels/chEdit.h"
#include "channels/channel.h"
#include "desktop/editing.h"
#include "desktop/play.h"
#include "desktop/softedit.h"
#include "effects/dissolve.h"
#include "effects/effects.h"
#include "effects/spline_keys.h"
#include "base/message.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/viewer.h"

namespace {

void fillEntry(int32_t frame, ClipFrame* entry) { DissolveFill(frame, entry); }

ModuleInfoStruct dissolveRecord() {
  ModuleInfoStruct i;
  i.name = "DISSOLVE";
  i.display = 15;
  i.setMenu = 1;
  i.autoKey = 1;
  i.quick = 0;
  i.interpType = 1;
  i.extrapType = 0;
  i.render = DissolveRender;
  i.check = DissolveCheck;
  i.defaultKeys = DissolveSetDefaultKeys;
  i.reset = DissolveResetAll;
  i.backup = DissolveBackup;
  i.save = fillEntry;
  return i;
}

// The rate shown and the length the curve was made for when the channel editor last took its
// undo copy of the curve (the module's backup or an edit of the editor's own), or without an
// editor when the module last backed up.
int32_t savedLength = 10, savedCurveLength = 10;
float rendered1 = -1.0f, rendered2 = -1.0f;

int32_t framesOf(int i) {
  const ClipRecord* c = DissolveInfo.clip[i];
  return c && c->Frames > 0 ? c->Frames : 0;
}

// A key with its frame, value and delete locks.
void lockedKey(ChannelStruct* c, float frame, float value) {
  ChSetValue(c, value);
  ChKey(c, frame, 1);
  if (ChKeyStruct* k = ChGetKeyFromFrame(c, frame)) {
    ChKeySetFrameLock(k, 1);
    ChKeySetValueLock(k, 1);
    ChKeySetDeleteLock(k, 1);
  }
}

float curveValue(float frame) { return ChGetInterpolatedValue(DissolveChannels, frame); }

// The curve's events from the channel editor. Its undo exchanges the live curve with its copy,
// so the length is exchanged with it: the curve given back comes with the length it was made
// for, and the one it replaces is kept for the next undo, which redoes. The length is taken
// back before the rate is set, so that the rate scales only what the backup left unscaled (a
// rate differing from the curve's length), not the curve a second time. A key the editor is
// about to set is set here, as the editor leaves that to a curve with events.
void curveEvent(ChannelStruct* c, int32_t reason, int32_t, float frame) {
  switch (reason) {
    case ChReasonAboutToKey: ChKey(c, frame, 1); break;
    case ChReasonBackedUp:
      savedLength = DissolveRateNumeric.Value;
      savedCurveLength = DissolveLength;
      break;
    case ChReasonRestored: {
      if (!DissolveInfo.channelEditor || !DissolveInfo.channelEditor->undo) break;
      const int32_t rate = DissolveRateNumeric.Value, length = DissolveLength;
      DissolveLength = savedCurveLength;
      DissolveSetLength(savedLength);
      savedLength = rate;
      savedCurveLength = length;
      break;
    }
    default: break;
  }
}

// Keys within the key spacing of `frame` (where a scaling toward it may put them) stop that
// far short of it on their own side, as a key move stops short of a neighbour, so that keying
// there takes no key's place; keys then too near the one moved follow it, keeping the order.
void clearFrame(ChannelStruct* c, float frame) {
  ChKeyStruct* k = c->keys;
  const int32_t n = c->size;
  int32_t first = 0;
  while (first < n && k[first].frame < frame) ++first;
  float edge = frame;
  for (int32_t i = first; i < n && k[i].frame < ChSpacedAfter(edge); ++i) {
    edge = k[i].frame = ChSpacedAfter(edge);
    c->dirty = 1;
  }
  edge = frame;
  for (int32_t i = first - 1; i >= 0 && k[i].frame > ChSpacedBefore(edge); --i) {
    edge = k[i].frame = ChSpacedBefore(edge);
    c->dirty = 1;
  }
}

}  // namespace

ModuleInfoStruct DissolveInfo = dissolveRecord();
int32_t DissolveOperation = 0;
ChannelStruct* DissolveChannels = nullptr;
ModuleParamRecord DissolveMixParam = {{{.FloatValue = 0.0f}, {.FloatMin = 0.0f}, {.FloatMax = 100.0f}, 0.1f}, nullptr};
NumericRecord DissolveRateNumeric = {{10}, {1}, {10000}, 1.0f};
NumericRecord QuickDissolveRateNumeric = {{10}, {1}, {10000}, 1.0f};
int32_t DissolveStartFrame = 0;
int32_t DissolveLength = 10;
int32_t CrossFadeType = 0;
NumericRecord CrossFadeTrail = {{1}, {1}, {10000}, 1.0f};
int32_t ShowCrossFadeTrail = 0;
int32_t ShowCrossFadeLength = 0;
int32_t DissolveEditCurve = 0;

void DissolveInit() {
  if (!DissolveInfo.channelEditor) DissolveInfo.channelEditor = CeAllocate();
  ModuleInit(&DissolveInfo, 3);
  if (!DissolveChannels) {
    DissolveChannels = ChAllocate("Dissolve");
    ChSetUpdateCallback(DissolveChannels, ModuleUpdateCallback, &DissolveMixParam);
    ChSetPrivateCallback(DissolveChannels, curveEvent, nullptr);
    DissolveMixParam.channel = DissolveChannels;
    ChSetSelected(DissolveChannels, 1);
    CeAddChannel(DissolveInfo.channelEditor, DissolveChannels);
    CeSetTopLevelChannel(DissolveInfo.channelEditor, DissolveChannels);
  }
  DissolveChannelDefault();
  ModuleBackup(&DissolveInfo, 1);
  GlobalComputeMode = RealTimePossible();
}

void DissolveUnInit() {}

void DissolveChannelDefault() {
  DissolveInfo.interpType = 1;
  DissolveInfo.extrapType = 0;
  DissolveInfo.editMode = 0;
  DissolveSetDefaultKeys(1);
}

void DissolveSetDefaultKeys(int32_t all) {
  ChannelStruct* c = DissolveChannels;
  if (!c) return;
  if (all || ChGetSelected(c)) {
    ChClear(c);
    lockedKey(c, float(DissolveStartFrame), 100.0f);
    lockedKey(c, float(DissolveStartFrame) + float(DissolveLength) + 1.0f, 0.0f);
    ChSetValueClipping(c, 1, DissolveMixParam.numeric.FloatMin, DissolveMixParam.numeric.FloatMax);
    ChSetInterpType(c, DissolveInfo.interpType);
    ChSetExtrapType(c, DissolveInfo.extrapType);
    ChSetSelected(c, 1);
  }
  if (!DissolveInfo.quick && DissolveInfo.channelEditor) {
    CeFrameCanvas(DissolveInfo.channelEditor, 1);
    CeSetCurrentFrame(DissolveInfo.channelEditor, 1.0f);
    CeSetCurrentChannel(DissolveInfo.channelEditor, c);
  }
}

void DissolveResetAll(ModuleInfoStruct*) {
  DissolveOperation = 0;
  DissolveChannelDefault();
}

void DissolveClipGoing(const ClipRecord* record) {
  if (!record) return;
  for (ClipRecord*& input : DissolveInfo.clip)
    if (input == record) input = nullptr;
}

void DissolveSetInputs(ClipRecord* first, int32_t firstStart, int32_t firstSlip, ClipRecord* second,
                       int32_t secondStart, int32_t secondSlip) {
  DissolveInfo.clip[0] = first;
  DissolveInfo.clip[1] = second;
  DissolveInfo.frontFrame = firstStart;
  DissolveInfo.backFrame = secondStart;
  DissolveInfo.slip[0] = firstSlip;
  DissolveInfo.slip[1] = secondSlip;
}

void DissolveSetup(long length) {
  if (!DissolveChannels) DissolveInit();
  ModuleSetup(&DissolveInfo);
  const int32_t a = framesOf(0), b = framesOf(1);
  ModuleFramesNumeric.Min = std::max(a, b);
  ModuleFramesNumeric.Max = std::max(ModuleFramesNumeric.Min, a + b - 1);
  DissolveRateNumeric.Min = 1;
  DissolveRateNumeric.Max = std::max(1, a + b - std::max(a, b));
  const int32_t n = int32_t(std::clamp<long>(length, 1, 10000));
  DissolveLength = n;
  DissolveSetLength(n);
  DissolveUpdate();
  ModuleFrameSelection();
  ModuleBackup(&DissolveInfo, 1);
}

void DissolveUpdate() {
  rendered1 = rendered2 = -1.0f;
  DissolveSetDefaultKeys(1);
  ModuleUpdateSetup(&DissolveInfo);
}

void DissolveSetLength(int32_t n) {
  ChannelStruct* c = DissolveChannels;
  if (!c || n < 1) return;
  ChRemoveKey(c, float(DissolveStartFrame));
  DissolveRateNumeric.Value = n;
  if (n != DissolveLength) {
    // In 64 bits: a length read from a file may be the largest int.
    const float factor = float(int64_t(n) + 1) / float(int64_t(DissolveLength) + 1);
    ChScaleSpline(c, float(DissolveStartFrame), factor, factor);
  }
  DissolveLength = n;
  DissolveStartFrame = 0;
  clearFrame(c, float(DissolveStartFrame));
  lockedKey(c, float(DissolveStartFrame), 100.0f);
  ModuleFramesNumeric.Value = n;
  Module_NC_Frames(3);
}

void Dissolve_NC_Rate(int32_t code) {
  if (code != 2 && code != 3 && code != 5 && code != 6) return;
  DissolveSetLength(DissolveRateNumeric.Value);
  ModuleCurrentFrame();
}

void Dissolve_NC_Frames(int32_t code) {
  if (code != 2 && code != 3 && code != 5 && code != 6) return;
  const int32_t total = ModuleFramesNumeric.Value;
  if (ModuleFrameNumeric.Value > total) {
    ModuleFrameNumeric.Value = total;
    ModuleFrameChanged();
  }
  ModuleFrameNumeric.Max = total;
  // The value entered is the length of the two clips joined; the dissolve takes the rest.
  DissolveSetLength(std::max(1, framesOf(0) + framesOf(1) - total));
  MenuUpdate(reinterpret_cast<const void*>(ModuleChannelEditor), 1);
  ModuleCurrentFrame();
}

// With a channel editor the curve's callback keeps the length with the editor's undo copy,
// however the copy was taken; without one the length alone is saved and given back.
void DissolveBackup(int32_t save) {
  if (DissolveInfo.channelEditor) return;
  if (save) savedLength = DissolveRateNumeric.Value;
  else DissolveSetLength(savedLength);
}

int32_t DissolveFill(int32_t frame, ClipFrame* entry) {
  const int32_t mid = DissolveStartFrame + DissolveLength - DissolveLength / 2;
  const int input = frame < mid ? 0 : 1;
  const ClipRecord* clip = DissolveInfo.clip[input];
  int32_t index = frame + DissolveInfo.slip[input];
  const int32_t n = clip ? clip->Frames : 0;
  index = std::clamp(index, 0, std::max(0, n - 1));
  if (entry && clip && clip->Frame && n > 0) *entry = clip->Frame[index];
  return index;
}

void DissolveRender(int32_t frame, int32_t draw) {
  ModuleInfoStruct& info = DissolveInfo;
  const float m1 = curveValue(float(frame)) / 100.0f;
  const float m2 = info.fieldMode ? curveValue(float(frame) + 0.5f) / 100.0f : m1;
  DissolveMixParam.numeric.FloatValue = m1 * 100.0f;
  MenuUpdate(&DissolveMixParam, 1);
  if (!draw) return;
  DissolveMixPictures(info.buffer[0], info.buffer[1], info.result, m1, m2, int16_t(DissolveOperation));
  rendered1 = m1;
  rendered2 = m2;
}

int32_t DissolveCheck(int32_t frame) {
  if (frame != DissolveInfo.rendered) return 1;
  if (curveValue(float(frame)) / 100.0f != rendered1) return 1;
  return DissolveInfo.fieldMode && curveValue(float(frame) + 0.5f) / 100.0f != rendered2 ? 1 : 0;
}

namespace {
// What leaving the page ends, however it is left.
void endCurveEdit() {
  SoftEditTrxCurveEditing = 0;
  DissolveFileName[0] = 0;
  MenuGhostFunction = nullptr;
}
}  // namespace

void DissolveEnd() {
  const bool discard = PickItem && PickItem->TitleCurrent != 0;
  if (discard && !MenuCheckConfirm(nullptr)) {
    MessageDisplay(0, "CONFIRM : ABORTED");
    return;
  }
  // The module's viewer lets its keys go while the page is current, so that the menu returned
  // to has the handlers it had; the soft edit's viewer alone takes its own keys back.
  const bool softEdit = SoftEditTrxCurveEditing;
  ModuleEnd(&DissolveInfo);
  if (softEdit) {
    if (SoftEditViewer) ViewingSetViewer(SoftEditViewer);
    PlayResetViewer(-1);
    ViewingDraw(1);
  }
  PushMenu(-1);
  MenuDisplay();
  if (softEdit) ViewingKeyboardSet(SoftEditKeyPress, SoftEditKeyEvent);
  if (!discard) {
    DissolveParams.Length = ModuleFramesNumeric.Value;
    DissolveParams.Type = DissolveTypes(DissolveOperation);
    DissolveParams.Mode = RenderingModes(DissolveInfo.fieldMode);
    DissolveParams.Curve = DissolveChannels;
    // A render that fails (a full store) has closed the page all the same: the curve edit ends
    // too, so that the next Done makes its dissolve.
    try {
      SoftEditTrxCurveSave();
    } catch (...) {
      endCurveEdit();
      throw;
    }
  } else {
    // Cancel: the Editing menu's request is not made, and lets go of its clips.
    EditingDissolveRequestEnd();
  }
  endCurveEdit();
  MenuDisplay();
}

void UpdateShowCrossFadeTrail() {
  switch (CrossFadeType) {
    case 0: ShowCrossFadeTrail = 0, ShowCrossFadeLength = 0; break;
    case 1: ShowCrossFadeTrail = 0, ShowCrossFadeLength = 1; break;
    case 2:
    case 3: ShowCrossFadeTrail = 1, ShowCrossFadeLength = 1; break;
    default: break;
  }
}
