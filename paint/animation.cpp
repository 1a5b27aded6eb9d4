/*
 * Ties the channel editor PaintChe to the paint canvas: a pointer drag, the numeric entry and the
 * menu items change channels, and the editor and stroke geometry are redrawn to match.
 * PaintAnimationInit must run first, as it creates the editor and root channel the rest works on.
 * PaintAnimationValueUpdate chooses between dragging and opening the keypad, whose changes come
 * back through PaintAnimationValueEntered. Geometry is drawn only while PaintMenu is 1, and
 * PaintAnimationExpose remembers the last channel and value it saw to skip needless redraws.
 */
#include "paint/animation.h"

#include <cfloat>
#include <cstring>

#include "base/error.h"
#include "channels/chEdit.h"
#include "channels/channel.h"
#include "dve/editor_entry.h"
#include "paint/brushedit.h"
#include "paint/canvas.h"
#include "paint/display.h"
#include "paint/entry.h"
#include "paint/geometry.h"
#include "paint/geometry_display.h"
#include "paint/geometry_mode.h"
#include "paint/modes.h"
#include "paint/palette.h"
#include "paint/stroke_channels.h"
#include "paint/stroke_list.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/menu.h"
#include "shell/menu_draw.h"
#include "shell/numeric.h"
#include "shell/pointer.h"


ChannelStruct* PaintChn = nullptr;
ChannelEditorStruct* PaintChe = nullptr;
CanvasStruct* PaintCheCanvas = nullptr;
// The starting interpolation 2 and extrapolation 0 are the same types resetChannel gives a
// channel. A reset writes the channel only and leaves these menu settings alone.
int32_t paintGeometryAnimEditMode = 0, paintGeometryAnimInterp = 2, paintGeometryAnimExtrap = 0, trackAnim = 0;
NumericRecord PaintAnimationValueNumeric = {};
int32_t PaintAnimationEditing = 0;
float PaintAnimationStart = 0.0f;
int32_t PaintAnimationRedrawPending = 0;

namespace {

// In these modes the keypad holds an amount for the whole curve, starting from 0, instead of the
// channel's value. No held-key mask selects them, as PaintAnimationModeForKeys returns none of the
// three.
constexpr int32_t WholeCurveOffset = 6, WholeCurveScaleFrames = 7, WholeCurveScaleValues = 8;
// What PaintAnimationExpose saw on its previous call. The null start makes the first current leaf
// count as changed.
ChannelStruct* lastChannel = nullptr;
float lastValue = 0.0f;
int32_t settled = 0;
int32_t firstDisplay = 1;

bool wholeCurveMode(int32_t mode) {
  return mode == WholeCurveOffset || mode == WholeCurveScaleFrames || mode == WholeCurveScaleValues;
}
float currentFrame() { return float(PaintFrameNumeric.Value); }

// The canvas shows the strokes in geometry mode only.
void redisplay() {
  if (PaintMenu == 1) p_displayGeometry(p_geometryRegenMode(), 1, 0, 0);
}
// Brings the transform and brush up to date with the channels before drawing. The drag loop calls
// the lighter redisplay for each step and this once at the end.
void refresh() {
  if (PaintMenu != 1) return;
  p_paintUpdateTransformAndBrush(currentPaintStroke);
  redisplay();
}
void redraw() {
  PaintAnimationRedraw(PaintChe, 1);
  PointerWaitOff();
}

// Keyed at the current frame with auto-key on, else the key there (if any) takes the value.
void keyOrMove(ChannelStruct* channel, float value) {
  const float frame = currentFrame();
  if (paintGeometryAutoKey) {
    ChKey(channel, frame, 1);
  } else {
    // Without auto-key and without a key at this frame nothing enters the curve: the value lives
    // only in the channel until the next evaluation replaces it with the interpolated one.
    const int32_t index = ChGetKeyIndexFromFrame(channel, frame);
    if (index >= 0) ChMoveKey(channel, index, frame, value);
  }
}

void resetChannel(ChannelStruct* channel) {
  // The backup comes before the clear so that it holds the old keys. The auto-key comes after the
  // reset to default, so the new key carries the default value.
  CeBackupChannel(PaintChe);
  ChClear(channel);
  ChResetToDefault(channel);
  if (paintGeometryAutoKey) ChKey(channel, currentFrame(), 1);
  ChSetExtrapType(channel, 0);
  ChSetInterpType(channel, 2);
}

void updateChannelEditItem() { MenuUpdate(&PaintChe, 0); }

}  // namespace

// A second start-up in the same run keeps the editor and its root, with the channels already
// under it, and sets them up again.
void PaintAnimationInit() {
  if (!PaintChe) PaintChe = CeAllocate();
  CeSetPointerFunction(PaintChe, PaintEditorPointer);
  PaintCheCanvas = CeGetSplineCanvas(PaintChe);
  if (!PaintChn) {
    PaintChn = ChAllocate("Paint");
    CeAddChannel(PaintChe, PaintChn);
  }
  ChSetInterpType(PaintChn, 2);
  ChSetValue(PaintChn, 0.0f);
  ChSetUpdateCallback(PaintChn, Paint_UpdateCallback, nullptr);
  CeSetExposeCallback(PaintChe, PaintAnimationExpose, nullptr);
  CeSetEditMode(PaintChe, paintGeometryAnimEditMode);
  CeSetValueUpdateCallback(PaintChe, PaintAnimationValueUpdate);
  CeSetPrefFlag(PaintChe, 6, 1);
}

void PaintAnimationSetFrame(float frame, int32_t evaluate) {
  CeSetCurrentFrame(PaintChe, frame);
  // Evaluation overwrites the current value of each leaf, so a value set but not keyed is lost
  // here. Any evaluate other than 1 moves only the editor's frame.
  if (evaluate != 1 || !PaintChn) return;
  int32_t depth = 0;
  for (ChannelStruct* c = PaintChn; c; c = ChGetNext(PaintChn, c, &depth))
    if (!ChIsGroup(c)) ChSetValue(c, ChGetInterpolatedValue(c, frame));
}

void Paint_UpdateCallback(ChannelStruct* channel, float frame) {
  if (channel && !ChIsGroup(channel)) ChSetValue(channel, ChGetInterpolatedValue(channel, frame));
}

void PaintAnimationRedraw(ChannelEditorStruct* editor, int32_t regenerate) {
  if (!SwipeY) CeDraw(editor);
  if (PaintMenu == 1 && regenerate == 1) {
    GraphicsScreen();
    PaintGraphicsFrameMask();
    p_displayGeometry(p_geometryRegenMode(), 1, 1, 1);
  } else {
    swapbuffers();
  }
}

// Say the same leaf goes from 2 to 3 and stays there. The first call returns 1 and clears the
// flag, the second returns 1 and sets it, and later calls return 0. The extra 1 gives the caller a
// final redraw once the value has come to rest.
int32_t PaintAnimationValueChanged(ChannelEditorStruct* editor, ChannelStruct* last, float value, int32_t* settledFlag) {
  ChannelStruct* current = editor ? CeGetCurrentChannel(editor) : nullptr;
  if (!current || ChIsGroup(current)) return 0;
  if (last && current != last) return 0;
  if (!last || ChGetCurrentValue(current) != value) {
    *settledFlag = 0;
    return 1;
  }
  if (*settledFlag) return 0;
  *settledFlag = 1;
  return 1;
}

void PaintAnimationExpose(ChannelEditorStruct* editor, int32_t swap, int32_t geometry) {
  if (!editor) return;
  if (!SwipeY) {
    if (!editor->font) CeSetFontHandle(editor, MenuCurrentFont);
    if (editor->font) fmsetfont(editor->font);
    CeDraw(editor);
  } else {
    PaintAnimationRedrawPending = 0;
  }
  if (PaintMenu == 1 && geometry == 1) {
    const int32_t changed = PaintAnimationValueChanged(editor, lastChannel, lastValue, &settled);
    // Stored even when nothing is to be redrawn, so after a switch of channel the next call
    // compares against the new channel rather than the old one.
    lastChannel = CeGetCurrentChannel(editor);
    lastValue = lastChannel ? ChGetCurrentValue(lastChannel) : 0.0f;
    if (changed) {
      GraphicsScreen();
      PaintGraphicsFrameMask();
      // While the pointer is down the geometry is not drawn here; gRedrawGraphics is set instead,
      // and PaintAnimationRedrawPending keeps its value.
      if (!PointerRead()) {
        p_paintUpdateTransformAndBrush(currentPaintStroke);
        p_displayGeometry(p_geometryRegenMode(), 1, 0, 0);
        PaintAnimationRedrawPending = 0;
        gRedrawGraphics = 0;
      } else {
        gRedrawGraphics = 1;
      }
      winset(WindowGID);
    } else {
      PaintAnimationRedrawPending = 0;
    }
  } else {
    PaintAnimationRedrawPending = 0;
  }
  if (swap) swapbuffers();
}

// The product is cut to a whole number before halving: dx 7 at pressure 0.5 gives 3.5, then 3,
// then 1. A small move such as dx 3 at 0.5 gives 0, which the drag loop skips.
int32_t PaintAnimationDragStep(int32_t dx, float pressure) { return int32_t(float(dx) * pressure) / 2; }

float PaintAnimationStepFactor(ChannelStruct* channel) {
  const char* name = channel ? ChGetName(channel) : nullptr;
  if (!name) return 1.0f;
  // Only the start of the name is compared, and case matters. A step of 5 moves a matching channel
  // by 0.05 and another by 5.
  const bool scale = !std::strncmp(name, "sx", 2) || !std::strncmp(name, "scale x", 7) ||
                     !std::strncmp(name, "scale y", 7) || !std::strncmp(name, "sy", 2);
  return scale ? 0.01f : 1.0f;
}

void PaintAnimationValueUpdate(ChannelEditorStruct*) {
  const int32_t regen = paintGeometryRegen;
  // The pause separates a click from a drag: if the pointer is up afterwards the keypad opens,
  // otherwise the drag loop below runs.
  PointerNap(25);
  ChannelStruct* channel = CeGetCurrentChannel(PaintChe);
  if (!channel) return;
  if (!PointerRead()) {
    NumericEnd();
    NumericRecord& f = PaintAnimationValueNumeric;
    if (wholeCurveMode(CeGetEditMode(PaintChe))) {
      f.FloatValue = 0.0f, f.FloatMin = -FLT_MAX, f.FloatMax = FLT_MAX;
    } else {
      float lo = -FLT_MAX, hi = FLT_MAX;
      ChGetValueClipping(channel, &lo, &hi);
      f.FloatValue = ChGetCurrentValue(channel), f.FloatMin = lo, f.FloatMax = hi;
    }
    NumericInit(&f, MENU_FLOAT, PickItem ? &PickItem->Status : nullptr, PaintAnimationValueEntered, nullptr, 0);
    return;
  }
  // Regeneration is switched off for display types 0 and 1 during the drag. The saved setting is
  // put back before the final refresh, so that last drawing uses it.
  if (paintGeometryRegen == 1 && (paintGeometryDisplayType == 0 || paintGeometryDisplayType == 1)) {
    paintGeometryRegen = 0;
    redisplay();
  }
  int16_t seen = PointerX;
  float p = FloatPointerPressure;
  bool changed = false;
  while (PointerRead()) {
    if (PointerX == seen) {
      PointerIdle();
      continue;
    }
    const int32_t dx = PointerX - seen;
    seen = PointerX;
    // A running average in which the newest reading weighs half: from 1.0, a reading of 0.5 gives
    // 0.75. It smooths the step size against jumps in pressure.
    p = (p + FloatPointerPressure) / 2;
    const int32_t d = PaintAnimationDragStep(dx, p);
    if (d == 0) continue;
    // Done once, at the first step that moves the value, so the backup holds the curve from before
    // the whole drag and a press without movement makes none.
    if (!changed) {
      MenuDisplay();
      CeBackupChannel(PaintChe);
    }
    changed = true;
    const float value = ChGetCurrentValue(channel) + float(d) * PaintAnimationStepFactor(channel);
    ChSetValue(channel, value);
    // The value is read back so that the key takes what the channel holds after ChSetValue.
    keyOrMove(channel, ChGetCurrentValue(channel));
    redisplay();
  }
  paintGeometryRegen = regen;
  if (changed) refresh();
}

void PaintAnimationValueEntered(int32_t code) {
  if (code == NUMERIC_OPENED) {
    MenuDisplay();
    PaintAnimationEditing = 0;
    return;
  }
  if (code == NUMERIC_UPDATED) {
    updateChannelEditItem();
    return;
  }
  if (code < NUMERIC_DRAG_STEP || code > NUMERIC_SUBTRACTED) return;
  ChannelStruct* channel = CeGetCurrentChannel(PaintChe);
  if (!channel) return;
  // One backup covers the whole keypad edit, however many changes follow. The flag is cleared when
  // the keypad opens, so the next edit makes its own backup.
  if (!PaintAnimationEditing) {
    CeBackupChannel(PaintChe);
    PaintAnimationStart = PaintAnimationValueNumeric.FloatValue;
    PaintAnimationEditing = 1;
  }
  const int32_t mode = CeGetEditMode(PaintChe);
  const float frame = currentFrame();
  if (wholeCurveMode(mode)) {
    if (code == NUMERIC_ENDED && PaintAnimationStart != 0.0f) {
      const float amount = PaintAnimationStart;
      if (mode == WholeCurveOffset) {
        ChOffset(channel, 0.0f, amount);
      } else if (mode == WholeCurveScaleValues) {
        ChScaleValues(channel, 0.0f, amount);
      } else {
        // For a group, the first child is followed down to find a channel whose first key supplies
        // the frame passed to ChScaleFrames. With no key there, frame 0 is used.
        ChannelStruct* leaf = channel;
        while (ChIsGroup(leaf) && ChGetChild(leaf)) leaf = ChGetChild(leaf);
        const ChKeyStruct* first = ChGetKeyFromIndex(leaf, 0);
        ChScaleFrames(channel, first ? ChKeyGetFrame(first) : 0.0f, amount);
      }
      ChCallPrivateCallback(channel, 1, -1, frame);
      ChCallUpdateCallback(channel, frame);
      refresh();
    }
  } else {
    ChSetValue(channel, PaintAnimationValueNumeric.FloatValue);
    // A drag step changes only the channel's current value; the key and the canvas follow on the
    // other codes, which keeps each step cheap.
    if (code != NUMERIC_DRAG_STEP) {
      keyOrMove(channel, ChGetCurrentValue(channel));
      refresh();
    }
  }
  if (code == NUMERIC_DRAG_END || code == NUMERIC_ENDED)
    MenuDisplay();
  else
    updateChannelEditItem();
}

// The whole mask must match: 0x8 gives mode 1, but 0x8 and 0x10 held together make 0x18 and give
// -1. Two masks, 0x1000 and 0x200000, share mode 9.
int32_t PaintAnimationModeForKeys(int32_t keys) {
  switch (keys) {
    case 0x8: return 1;
    case 0x10: return 4;
    case 0x20: return 11;
    case 0x40: return 2;
    case 0x400: return 0;
    case 0x1000: return 9;
    case 0x4000: return 3;
    case 0x10000: return 5;
    case 0x100000: return 10;
    case 0x200000: return 9;
    default: return -1;
  }
}

// ---- menu items ----

void PaintAnimationChannelEdit() {
  CeHandlePointerPress(PaintChe);
  GraphicsScreen();
  frontbuffer(FALSE);
  backbuffer(TRUE);
  readsource(SRC_FRONT);
  // Copies the graphics screen from the front buffer to the back, so that drawing, now directed to
  // the back buffer, starts from the picture on display.
  rectcopy(0, 0, Screencoord(GraphicsMaxX), Screencoord(GraphicsMaxY), 0, 0);
}

void PaintAnimationChannelEditDisplay() {
  // The layout uses the frame count and runs on the first display only; later displays keep the
  // editor's view.
  if (firstDisplay) {
    EditorFirstLayout(PaintChe, PaintFramesNumeric.Value);
    firstDisplay = 0;
  }
  CeSetViewport(PaintChe, ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom, ButtonCanvasTop);
  CeCallExposeCallback(PaintChe, 0, 0);
  GraphicsScreen();
}

void PaintAnimationChannelEditGhost(int32_t) {
  const int32_t mode = PaintAnimationModeForKeys(KeyboardCheckStatus());
  if (mode >= 0 && mode != CeGetEditMode(PaintChe)) {
    // The menu setting follows the mode chosen by key, so the menu and the editor agree. The menu
    // is redrawn only on a change, while the cursor is set on each call.
    paintGeometryAnimEditMode = mode;
    CeSetEditMode(PaintChe, mode);
    MenuDisplay();
  }
  CursorChange(BrushEditGlyphForMode(CeGetEditMode(PaintChe)));
}

void paintGeometryAnimEditModeChanged() { CeSetEditMode(PaintChe, paintGeometryAnimEditMode); }

void paintGeometryAnimInterpChanged() {
  if (ChannelStruct* c = CeGetCurrentChannel(PaintChe)) ChSetInterpType(c, paintGeometryAnimInterp);
  redraw();
}

void paintGeometryAnimExtrapChanged() {
  if (ChannelStruct* c = CeGetCurrentChannel(PaintChe)) ChSetExtrapType(c, paintGeometryAnimExtrap);
  redraw();
}

void resetSelectAnim() {
  if (ChannelStruct* c = CeGetCurrentChannel(PaintChe)) resetChannel(c);
  redraw();
}

void resetAllAnim() {
  if (PaintChn) resetChannel(PaintChn);
  redraw();
}

void frameSelectAnim() { CeFrameCanvas(PaintChe, 1); }
void frameAllAnim() { CeFrameCanvas(PaintChe, 0); }

void undoAnim() {
  CeUndoChannel(PaintChe);
  redraw();
}

void nextAnim() {}
void previousAnim() {}

void removeKeyAnim() {
  CeSelectedChannelRemoveKey(PaintChe);
  redraw();
}

void setKeyAnim() {
  CeBackupChannel(PaintChe);
  ChannelStruct* root = CeGetChannel(PaintChe);
  // Takes the editor's own frame, not PaintFrameNumeric as keyOrMove does. Each selected leaf
  // below the editor's root channel is keyed, not just the current one.
  const float frame = CeGetCurrentFrame(PaintChe);
  int32_t depth = 0;
  for (ChannelStruct* c = root; c; c = ChGetNext(root, c, &depth))
    if (!ChIsGroup(c) && ChGetSelected(c)) ChKey(c, frame, 1);
  redraw();
}

void trackAnimChanged() {
  if (trackAnim)
    CeSetTrackCanvas(PaintChe);
  else
    CeSetSplineCanvas(PaintChe);
  redraw();
}

void copyChannel() { CeCopyChannel(PaintChe); }

void pasteChannel() {
  if (!CePasteChannel(PaintChe)) ErrorAbort();
}
