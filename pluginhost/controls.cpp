// What the module keeps of the plug-in's controls while the plug-in runs: the edit values
// the control rows edit, the control being updated, and the animation channels of the
// animatable slots with the values they give the controls frame by frame.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "channels/channel.h"
#include "pluginhost/pluginhost.h"
#include "shell/menu_draw.h"

// Moves values between the plug-in's controls, the shared edit values and the animation channels.
// BrivoChannelsToControls writes the channels' values at a frame into the int and float controls,
// and BrivoAutoKeyControl goes the other way, keying a control's value at the current frame.
// BrivoControlUpdate copies one control into the edit value of its kind and redraws its row. Both
// channel paths leave out the slots below 6.
int32_t BrivoCurrentControl = -1;
int32_t BrivoDrawOne = 0;
NumericRecord BrivoIntEdit = {{0}, {0}, {0}, 1};
NumericRecord BrivoFloatEdit = {{0}, {0}, {0}, 1};
int32_t BrivoPupEdit = 0;
uint32_t BrivoColorEdit = 0;
int32_t BrivoBooleanEdit = 0;
char BrivoStringEdit[BRIVO_STRING_SIZE];
// The last phase seen of an int edit (index 0) and of a float edit (index 1); -1 matches no real
// phase.
int32_t BrivoEditPhase[2] = {-1, -1};
int32_t BrivoAutoKey = 0;
int32_t BrivoAnimationChanged = 0;
ChannelStruct* BrivoChannels[BRIVO_CONTROL_SLOTS];

namespace {

bool controlPage() { return BrivoPage == 1 || BrivoPage == 3; }

float controlValue(const BrivoControlEntry& e) {
  if (e.Kind == BrivoKindInt) return float(static_cast<BrivoIntControl*>(e.Control)->value);
  return static_cast<BrivoFloatControl*>(e.Control)->value;
}

}  // namespace

void BrivoResetNumericEdit() { BrivoEditPhase[0] = BrivoEditPhase[1] = -1; }

// Halves round upwards: 2.5 gives 3 and -2.5 gives -2. NaN gives 0.
int32_t BrivoRoundedControlValue(float value) {
  if (std::isnan(value)) return 0;
  const float rounded = std::floor(value + 0.5f);
  // The limits are tested before the cast, since converting a float outside the int32_t range is
  // undefined. 2147483648.0f is used because INT32_MAX itself has no exact float.
  if (rounded <= -2147483648.0f) return INT32_MIN;
  if (rounded >= 2147483648.0f) return INT32_MAX;
  return int32_t(rounded);
}

void BrivoChannelsToControls(float frame) {
  for (int32_t slot = 6; slot < BRIVO_CONTROL_SLOTS; ++slot) {
    ChannelStruct* channel = BrivoChannels[slot];
    const BrivoControlEntry& e = BrivoControls[slot];
    // With no channel or an empty one the control keeps the value it has.
    if (!channel || ChGetSize(channel) < 1) continue;
    const float value = ChGetInterpolatedValue(channel, frame);
    if (e.Kind == BrivoKindFloat) static_cast<BrivoFloatControl*>(e.Control)->value = value;
    if (e.Kind == BrivoKindInt) static_cast<BrivoIntControl*>(e.Control)->value = BrivoRoundedControlValue(value);
  }
}

void BrivoAutoKeyControl(int32_t slot) {
  if (!BrivoAutoKey || slot < 6 || slot >= BRIVO_CONTROL_SLOTS || !BrivoAnimatable[slot] || !BrivoChannels[slot])
    return;
  // The channel takes the value first and is then keyed. controlValue reads every kind but int as
  // a float control, so the slot must hold one of those two.
  ChSetValue(BrivoChannels[slot], controlValue(BrivoControls[slot]));
  ChKey(BrivoChannels[slot], float(BrivoFrameNumeric.Value), 1);
  BrivoAnimationChanged = 1;
}

void BrivoControlUpdate(int32_t slot) {
  const BrivoControlEntry& e = BrivoControls[slot];
  BrivoCurrentControl = slot;
  // Rows of one kind share one edit value, so this flag makes drawable() refuse all rows but the
  // current control's during the update.
  BrivoDrawOne = 1;
  const void* edited = nullptr;
  switch (e.Kind) {
    case BrivoKindInt: {
      const auto* c = static_cast<BrivoIntControl*>(e.Control);
      BrivoIntEdit = {{c->value}, {c->minimum}, {c->maximum}, float(c->increment)};
      BrivoAutoKeyControl(slot);
      edited = &BrivoIntEdit;
      break;
    }
    case BrivoKindFloat: {
      const auto* c = static_cast<BrivoFloatControl*>(e.Control);
      BrivoFloatEdit.FloatValue = c->value;
      BrivoFloatEdit.FloatMin = c->minimum;
      BrivoFloatEdit.FloatMax = c->maximum;
      BrivoFloatEdit.Step = c->increment;
      BrivoAutoKeyControl(slot);
      edited = &BrivoFloatEdit;
      break;
    }
    case BrivoKindPup:
      BrivoPupEdit = static_cast<BrivoPupControl*>(e.Control)->value;
      edited = &BrivoPupEdit;
      break;
    case BrivoKindColor:
      BrivoColorEdit = static_cast<BrivoColorControl*>(e.Control)->value;
      edited = &BrivoColorEdit;
      break;
    case BrivoKindBoolean:
      BrivoBooleanEdit = static_cast<BrivoBooleanControl*>(e.Control)->value;
      edited = &BrivoBooleanEdit;
      break;
    case BrivoKindString:
      BrivoCopyText(BrivoStringEdit, static_cast<BrivoStringControl*>(e.Control)->value, sizeof BrivoStringEdit);
      edited = BrivoStringEdit;
      break;
    default: break;
  }
  if (edited && controlPage()) MenuUpdate(edited, 1);
  BrivoDrawOne = 0;
}
