// What the DVE and the composite share of their embedded channel editors: the layout on the
// first display, the value drag under the pen's pressure, and the keypad entry on the current
// channel, which in the key modes scales the key frames, scales the key values or offsets them.
#pragma once

#include <cstdint>

#include "base/numeric_record.h"
#include "channels/chEdit.h"
#include "channels/channel.h"

// A module's side of the value entry: its editor, keypad field, channel mode, auto-key switch
// and entry state, with the calls that differ (keying, the drag step of a channel, the redraw).
struct EditorEntryModule {
  ChannelEditorStruct** editor;
  NumericRecord* field;
  const int32_t* channelMode;
  const int32_t* autoKey;
  int32_t* editing;  // the entry has made its undo copy
  float* start;      // the field's value when the entry's first change arrived
  void (*key)(ChannelStruct* channel, float frame);
  float (*dragFactor)(ChannelStruct* channel);
  void (*redraw)();
  void (*entered)(int32_t reason);  // the keypad callback handed to NumericInit
};

// Channel modes 6 to 8: the keypad gives an amount for the key frames or values.
constexpr int32_t EditorKeyFramesScale = 6, EditorKeyValuesScale = 7, EditorKeyValuesOffset = 8;
bool EditorKeyMode(int32_t channelMode);

// The editor's first layout: frames -10 to `frames` + 10, values -1100 to 1100, the track and
// hierarchy sizes, the track canvas's grid steps and the menu font.
void EditorFirstLayout(ChannelEditorStruct* editor, int32_t frames);

// The value-update callback's body: a click opens the keypad on the current channel's value
// (on an amount without limits in the key modes); a drag moves the value by steps that the
// pressure scales, one undo copy on the first step.
void EditorValueUpdate(const EditorEntryModule& m);

// The keypad callback's body for `reason` (NUMERIC_OPENED .. NUMERIC_SUBTRACTED).
void EditorValueEntered(const EditorEntryModule& m, int32_t reason);

// Applies a key-mode amount to the channel (and its leaves): mode 6 scales the key frames about
// the first key's frame (on a group, the earliest key of any leaf), 7 scales the key values
// about 0, 8 adds the amount to them. An amount of 0 changes nothing.
void EditorApplyKeyAmount(ChannelStruct* channel, int32_t channelMode, float amount, float frame);
