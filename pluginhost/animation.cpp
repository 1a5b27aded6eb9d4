// Control animation: one channel per animatable Int or Float control in slots 6 .. 63, edited
// with the curve editor on the module's animation page; the channels give the controls their
// values frame by frame.
#include <cctype>
#include <cmath>
#include <cstring>

#include "base/error.h"
#include "channels/chEdit.h"
#include "channels/channel.h"
#include "pluginhost/pluginhost.h"
#include "shell/pointer.h"

ChannelEditorStruct* BrivoChannelEditor = nullptr;
int32_t BrivoAnimatableCount = 0;
int32_t BrivoChannelSlot = -1;
int32_t BrivoInterpType = 2;
int32_t BrivoExtrapType = 0;
int32_t BrivoEditMode = 0;
int32_t BrivoAutoUpdate = 0;

namespace {

bool animated(int32_t slot) {
  if (slot < 6 || slot >= BRIVO_CONTROL_SLOTS || !BrivoAnimatable[slot]) return false;
  const int32_t kind = BrivoControls[slot].Kind;
  return kind == BrivoKindInt || kind == BrivoKindFloat;
}

float controlValue(int32_t slot) {
  const BrivoControlEntry& e = BrivoControls[slot];
  if (e.Kind == BrivoKindInt) return float(static_cast<BrivoIntControl*>(e.Control)->value);
  return static_cast<BrivoFloatControl*>(e.Control)->value;
}

void controlLimits(int32_t slot, float* minimum, float* maximum) {
  const BrivoControlEntry& e = BrivoControls[slot];
  if (e.Kind == BrivoKindInt) {
    const auto* c = static_cast<BrivoIntControl*>(e.Control);
    *minimum = float(c->minimum);
    *maximum = float(c->maximum);
  } else {
    const auto* c = static_cast<BrivoFloatControl*>(e.Control);
    *minimum = c->minimum;
    *maximum = c->maximum;
  }
}

// Set when channels were made and module entry has not yet set the editor up for them: a
// setup load may make them before the module is first entered.
bool EditorPending = false;

// What every channel takes when it is made, and again when the channels are reset: the
// interpolation and extrapolation, its values clipped to the control's range, and the
// control's present value (not keyed).
void setUpChannel(int32_t slot) {
  ChannelStruct* channel = BrivoChannels[slot];
  ChSetInterpType(channel, BrivoInterpType);
  ChSetExtrapType(channel, BrivoExtrapType);
  float minimum = 0, maximum = 0;
  controlLimits(slot, &minimum, &maximum);
  ChSetValueClipping(channel, 1, minimum, maximum);
  ChSetValue(channel, controlValue(slot));
}

int32_t slotOf(const ChannelStruct* channel) {
  for (int32_t slot = 6; channel && slot < BRIVO_CONTROL_SLOTS; ++slot)
    if (BrivoChannels[slot] == channel) return slot;
  return -1;
}

}  // namespace

void BrivoChannelName(int32_t slot, char* out, size_t size) {
  char title[BrivoTextMax + 1];
  BrivoControlTitle(slot, -1, title);
  if (!title[0]) {
    BrivoCopyText(out, "<no name>", size);
    return;
  }
  size_t end = 0;
  for (size_t i = 0; title[i]; ++i)
    if (std::isspace(static_cast<unsigned char>(title[i]))) end = i;
  title[end] = 0;
  // A setup holds the name as the rest of its channel's first line: it ends at a line break.
  title[std::strcspn(title, "\r\n")] = 0;
  BrivoCopyText(out, title, size);
}

void BrivoControlTakesChannel(int32_t slot) {
  if (!animated(slot) || !BrivoChannels[slot]) return;
  const float value = ChGetInterpolatedValue(BrivoChannels[slot], float(BrivoFrameNumeric.Value));
  const BrivoControlEntry& e = BrivoControls[slot];
  if (e.Kind == BrivoKindFloat) static_cast<BrivoFloatControl*>(e.Control)->value = value;
  else static_cast<BrivoIntControl*>(e.Control)->value = BrivoRoundedControlValue(value);
}

void BrivoChannelChanged(ChannelStruct* channel, float) {
  BrivoAnimationChanged = 1;
  const int32_t size = ChGetSize(channel);
  if (size == 1) ChKeySetDeleteLock(ChGetKeyFromIndex(channel, 0), 1);
  if (size == 2)
    for (int32_t k = 0; k < 2; ++k) ChKeySetDeleteLock(ChGetKeyFromIndex(channel, k), 0);
  const int32_t slot = slotOf(channel);
  if (slot < 0) return;
  BrivoChannelSlot = slot;
  BrivoControlTakesChannel(slot);
}

int32_t BrivoBuildChannels() {
  if (BrivoChannelEditor) return 0;
  BrivoChannelEditor = CeAllocate();
  CeSetPrefFlag(BrivoChannelEditor, 6, 1);
  BrivoAnimatableCount = 0;
  for (int32_t slot = 6; slot < BRIVO_CONTROL_SLOTS; ++slot) {
    if (!animated(slot)) continue;
    char name[BrivoTextMax + 1];
    BrivoChannelName(slot, name, sizeof name);
    BrivoChannels[slot] = ChAllocate(name);
    CeAddChannel(BrivoChannelEditor, BrivoChannels[slot]);
    ChSetUpdateCallback(BrivoChannels[slot], BrivoChannelChanged, nullptr);
    setUpChannel(slot);
    ++BrivoAnimatableCount;
  }
  CeSetPointerFunction(BrivoChannelEditor, PointerGet);
  CeSetExposeCallback(BrivoChannelEditor, BrivoChannelExposed, nullptr);
  CeSetEditMode(BrivoChannelEditor, BrivoEditMode);
  CeSetValueUpdateCallback(BrivoChannelEditor, BrivoChannelValueEdit);
  EditorPending = true;
  return 1;
}

void BrivoResetChannels(int32_t force) {
  BrivoBuildChannels();
  BrivoAnimationChanged = 1;
  // Channels made here or by a setup load since are set up already and keep what that load
  // gave them; the editor is set up for them once, at the first entry.
  if (!EditorPending && !force) return;
  EditorPending = false;
  for (int32_t slot = 6; slot < BRIVO_CONTROL_SLOTS; ++slot) {
    ChannelStruct* channel = BrivoChannels[slot];
    if (!channel) continue;
    if (force) ChClear(channel);
    if (!animated(slot)) continue;
    if (force) setUpChannel(slot);
    CeSetCurrentChannel(BrivoChannelEditor, channel);
  }
  CeSetCurrentFrame(BrivoChannelEditor, 1.0f);
  CeBackupChannel(BrivoChannelEditor);
  const float length = float(BrivoFrameNumeric.Max);
  CeSetOrtho(BrivoChannelEditor, -0.1f * length, 1.15f * length, -15.0f, 115.0f);
  BrivoChannelSlot = -1;
  for (int32_t slot = 6; slot < BRIVO_CONTROL_SLOTS; ++slot)
    if (BrivoChannels[slot]) {
      CeSelectChannel(BrivoChannelEditor, BrivoChannels[slot]);
      CeSetCurrentChannel(BrivoChannelEditor, BrivoChannels[slot]);
      BrivoChannelSlot = slot;
      break;
    }
}

void BrivoControlsToChannels() {
  for (int32_t slot = 6; slot < BRIVO_CONTROL_SLOTS; ++slot)
    if (animated(slot) && BrivoChannels[slot]) ChSetValue(BrivoChannels[slot], controlValue(slot));
}

void BrivoSetKey() {
  const int32_t slot = BrivoChannelSlot;
  if (!animated(slot) || !BrivoChannels[slot]) return;
  ChSetValue(BrivoChannels[slot], controlValue(slot));
  ChKey(BrivoChannels[slot], float(BrivoFrameNumeric.Value), 1);
  BrivoAnimationChanged = 1;
}

void BrivoChannelExposed(ChannelEditorStruct* editor, int32_t, int32_t) {
  const int32_t slot = slotOf(editor ? CeGetCurrentChannel(editor) : nullptr);
  if (slot < 6) return;
  BrivoControlTakesChannel(slot);
  BrivoCallCallback(slot, 0);
}

void BrivoChannelValueEdit(ChannelEditorStruct* editor) {
  const int32_t slot = slotOf(editor ? CeGetCurrentChannel(editor) : nullptr);
  if (slot < 6) return;
  ChannelStruct* channel = BrivoChannels[slot];
  if (CeGetPointerDown(editor)) {
    ChKey(channel, CeGetCurrentFrame(editor), 1);
    BrivoControlTakesChannel(slot);
    BrivoStartPending = 1;
    if (void* buffer = BrivoCallCallback(slot, 0)) BrivoShownBuffer = buffer;
  } else if (void* buffer = BrivoCallCallback(slot, 1)) {
    BrivoShownBuffer = buffer;
  }
}

void BrivoFreeChannels() {
  for (ChannelStruct*& channel : BrivoChannels)
    if (channel) ChDispose(&channel);
  if (BrivoChannelEditor) CeDispose(&BrivoChannelEditor);
  BrivoChannelEditor = nullptr;
  EditorPending = false;
  BrivoAnimatableCount = 0;
  BrivoChannelSlot = -1;
}
