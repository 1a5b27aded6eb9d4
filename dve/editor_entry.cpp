// The channel-editor value entry and layout that the DVE and the composite share.
#include "dve/editor_entry.h"

#include <cfloat>

#include "channels/chCanvas.h"
#include "platform/irisgl/gl.h"
#include "shell/menu.h"
#include "shell/menu_draw.h"
#include "shell/numeric.h"
#include "shell/pointer.h"

// Modes 6, 7 and 8 make the keypad number an amount to apply; in other modes it is the channel's
// own value. The field set-up and the entry handling both ask here, so they must agree.
bool EditorKeyMode(int32_t channelMode) {
  return channelMode == EditorKeyFramesScale || channelMode == EditorKeyValuesScale ||
         channelMode == EditorKeyValuesOffset;
}

// With 100 frames the view runs from -10 to 110. The track height is taken from the menu font's
// height at the time of the call.
void EditorFirstLayout(ChannelEditorStruct* editor, int32_t frames) {
  CeSetOrtho(editor, -10.0f, float(frames) + 10.0f, -1100.0f, 1100.0f);
  CeInitTrackDisplay(editor, 20, int16_t(MenuCurrentFontHeight));
  CeInitHierarchyDisplay(editor, 200, 15);
  CcSetXGridStep(CeGetTrackCanvas(editor), 1.0f);
  CcSetYGridStep(CeGetTrackCanvas(editor), 0.0f);
  CeSetFontHandle(editor, MenuCurrentFont);
}

void EditorValueUpdate(const EditorEntryModule& m) {
  PointerNap(25);
  ChannelEditorStruct* editor = *m.editor;
  ChannelStruct* channel = CeGetCurrentChannel(editor);
  if (!channel) return;
  const float frame = CeGetCurrentFrame(editor);
  // The first read tells a click from a drag: with the pen already up the keypad opens, otherwise
  // the loop below follows the pen.
  if (!PointerRead()) {
    NumericEnd();
    NumericRecord& f = *m.field;
    if (EditorKeyMode(*m.channelMode)) {
      f.FloatValue = 0, f.FloatMin = -FLT_MAX, f.FloatMax = FLT_MAX;
    } else {
      // The full float range stands wherever the clipping call sets no limit.
      float lo = -FLT_MAX, hi = FLT_MAX;
      ChGetValueClipping(channel, &lo, &hi);
      f.FloatValue = ChGetCurrentValue(channel), f.FloatMin = lo, f.FloatMax = hi;
    }
    NumericInit(m.field, MENU_FLOAT, PickItem ? &PickItem->Status : nullptr, m.entered, nullptr, 0);
    return;
  }
  int16_t x0 = PointerX, seen = PointerX;
  int32_t p = PointerPressure;
  bool backedUp = false;
  while (PointerRead()) {
    if (PointerX == seen) {
      PointerIdle();
      continue;
    }
    seen = PointerX;
    p = (PointerPressure + p) / 2;
    // A move of 10 pixels at an averaged pressure of 50 gives 10 / 2 = 5 steps. When the result
    // truncates to 0, x0 stays put, so slow movement adds up until it makes a step.
    const int32_t step = int32_t(double(PointerX - x0) * double(p) / 50.0) / 2;
    if (step == 0) continue;
    // Copied before the first change, so undo returns to the value before the drag; a drag too
    // short for a step makes no copy.
    if (!backedUp) CeBackupChannel(editor);
    backedUp = true;
    ChSetValue(channel, ChGetCurrentValue(channel) + float(step) * m.dragFactor(channel));
    if (*m.autoKey) m.key(channel, frame);
    x0 = PointerX;
    m.redraw();
  }
}

void EditorApplyKeyAmount(ChannelStruct* channel, int32_t channelMode, float amount, float frame) {
  // An amount of 0 is refused here because the keypad opens on 0 in these modes, and scaling by it
  // would collapse the keys.
  if (!channel || amount == 0) return;
  switch (channelMode) {
    case EditorKeyFramesScale: {
      // About the channel's first key: on a group, the earliest first key of its leaves.
      bool keyed = false;
      float pivot = 0;
      ChForEachLeaf(channel, [&](ChannelStruct* leaf) {
        const ChKeyStruct* first = ChGetKeyFromIndex(leaf, 0);
        if (!first) return;
        const float f = ChKeyGetFrame(first);
        // The flag lets the first key found replace the initial 0, which would otherwise win over
        // later frames. Leaves starting at 12 and 5 give pivot 5; an amount of 2 then moves the
        // key at 12 to 19.
        if (!keyed || f < pivot) pivot = f;
        keyed = true;
      });
      ChScaleFrames(channel, pivot, amount);
      break;
    }
    // The library's value scale works on one leaf: a group has each of its leaves scaled.
    case EditorKeyValuesScale:
      ChForEachLeaf(channel, [amount](ChannelStruct* leaf) { ChScaleValues(leaf, 0, amount); });
      break;
    case EditorKeyValuesOffset: ChOffset(channel, 0, amount); break;
    default: return;
  }
  ChCallPrivateCallback(channel, 1, -1, frame);
  ChCallUpdateCallback(channel, frame);
}

void EditorValueEntered(const EditorEntryModule& m, int32_t reason) {
  if (reason == NUMERIC_OPENED) {
    *m.editing = 0;
    return;
  }
  ChannelEditorStruct* editor = *m.editor;
  // Opening the keypad clears the flag, so the undo copy waits for the first change and is made
  // once per entry, before the channel is touched.
  if (!*m.editing) {
    CeBackupChannel(editor);
    *m.editing = 1;
    *m.start = m.field->FloatValue;
  }
  ChannelStruct* channel = CeGetCurrentChannel(editor);
  const float frame = CeGetCurrentFrame(editor);
  if (channel && EditorKeyMode(*m.channelMode)) {
    if (reason == NUMERIC_ENDED) EditorApplyKeyAmount(channel, *m.channelMode, *m.start, frame);
  } else if (channel) {
    ChSetValue(channel, m.field->FloatValue);
    // Drag steps set the value without keying it; another reason, such as the end of the entry,
    // sets the key.
    if (*m.autoKey && reason != NUMERIC_DRAG_STEP) m.key(channel, frame);
  }
  if (reason == NUMERIC_ADDED || reason == NUMERIC_SUBTRACTED) m.redraw();
}
