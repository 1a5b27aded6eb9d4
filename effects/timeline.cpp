/*
 * Drives a strip of transport buttons, a draggable frame bar and two number fields for whichever
 * owner has installed its slots and fields. The first, last and step handlers write the owner's
 * frame field and then call its slot, while a drag or a typed number ends in the owner's changed
 * slot. Everything goes through the shared TimeLineCallbacks, so TimeLineSetCallback has to come
 * first; with no owner the handlers do nothing and the number rows show the default records.
 */
#include "effects/timeline.h"

#include "platform/irisgl/gl.h"
#include "platform/process/process.h"
#include "base/clock.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"

TimeLineCallbackSlots TimeLineCallbacks;
NumericRecord TimeLineFrameNumeric = {{1}, {1}, {2147483647}, 1};
NumericRecord TimeLineFramesNumeric = {{100}, {1}, {2147483647}, 1};

namespace {

constexpr int32_t HeldStepUsec = 500000;
// Indices into TimeLineMenuFunctions, counted from 0; reordering that table means changing these
// too, or bindRows binds the wrong rows.
constexpr int BarRow = 8, FrameRow = 9, FramesRow = 10;

void run(void (*slot)()) {
  if (slot) slot();
}

// The rows are bound to the owner's fields while one is installed, else to the defaults,
// so that the owner's MenuUpdate of its field redraws the widget's items.
void bindRows() {
  const TimeLineCallbackSlots& c = TimeLineCallbacks;
  NumericRecord* frame = c.frame ? c.frame : &TimeLineFrameNumeric;
  TimeLineMenuFunctions[BarRow].Data = frame;
  TimeLineMenuFunctions[FrameRow].Data = frame;
  TimeLineMenuFunctions[FramesRow].Data = c.frames ? c.frames : &TimeLineFramesNumeric;
}

// The frame field's maximum follows the count, and the frame stays within it.
void clampToCount() {
  NumericRecord* frame = TimeLineCallbacks.frame;
  NumericRecord* frames = TimeLineCallbacks.frames;
  if (!frame) return;
  // With a count of 50 and the frame at 80, Max becomes 50 and the next line pulls the frame to
  // 50. Without a count field the frame's own Max stands.
  if (frames) frame->Max = frames->Value;
  if (frame->Value > frame->Max) frame->Value = frame->Max;
}

// A held step button steps again only after half a second; the menu sees the pen still down.
void heldPause() {
  UsecRead(1);
  // A pen already lifted returns at once, so single clicks are not delayed.
  if (!PointerRead()) return;
  while (PointerRead() && UsecRead(0) < HeldStepUsec) sginap(1);
}

void drawField(const NumericRecord* field) {
  char title[MenuTitleSize];
  if (!MenuItem || !field) return;
  MenuFormatTitleInt(title, sizeof title, MenuItem, field->Value);
  MenuDrawItemTitle(title);
}

}  // namespace

// The Data pointers here are only starting values; bindRows replaces them in the last three rows.
MenuFunctionRecord TimeLineMenuFunctions[] = {
    {"TimeLineFirst", MENU_BUTTON, 0x21a, nullptr, TimeLineFirst, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimeLinePreviousKey", MENU_BUTTON, 0x21a, nullptr, TimeLinePreviousKey, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"TimeLineStepBackward", MENU_BUTTON, 0x1a, nullptr, TimeLineStepBackward, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"TimeLineBackward", MENU_BUTTON, 0x1a, nullptr, TimeLineBackward, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimeLineForward", MENU_BUTTON, 0x1a, nullptr, TimeLineForward, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimeLineStepForward", MENU_BUTTON, 0x1a, nullptr, TimeLineStepForward, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"TimeLineNextKey", MENU_BUTTON, 0x21a, nullptr, TimeLineNextKey, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimeLineLast", MENU_BUTTON, 0x21a, nullptr, TimeLineLast, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimeLine", MENU_BUTTON, 0x212, &TimeLineFrameNumeric, TimeLine, nullptr, 0, TimeLineDisplay, MenuPickRect,
     nullptr},
    {"TimeLineFrame", MENU_INT, 0x234, &TimeLineFrameNumeric, TimeLineFrameNC, nullptr, 0, TimeLineDisplayFrame,
     MenuPickRect, nullptr},
    {"TimeLineFrames", MENU_INT, 0x234, &TimeLineFramesNumeric, TimeLineFramesNC, nullptr, 0,
     TimeLineDisplayFrames, MenuPickRect, nullptr},
    MENU_TABLE_END,
};

void TimeLineSetCallback(void (*first)(), void (*previousKey)(), void (*stepBackward)(), void (*backward)(),
                         void (*forward)(), void (*stepForward)(), void (*nextKey)(), void (*last)(),
                         NumericRecord* frame, NumericRecord* frames, void (*changed)()) {
  // The field pointers are kept, not copied, so the owner's records must outlive the installation.
  // Any slot may be null.
  TimeLineCallbacks = {first, previousKey, stepBackward, backward, forward, stepForward, nextKey, last,
                       frame,  frames,      changed};
  bindRows();
}

void TimeLineClearCallback() {
  TimeLineCallbacks = {};
  bindRows();
}

// Lets an owner reapply the count limit to its frame; it neither redraws nor calls a slot.
void TimeLineUpdate() { clampToCount(); }

int32_t TimeLineFrameAt(int32_t x, int32_t left, int32_t width, int32_t minimum, int32_t count) {
  if (x < left) return minimum;
  if (x >= left + width) return count;
  // The added half turns truncation into rounding. With left 100, width 200, minimum 1 and count
  // 101, x 150 gives 1 + 0.5 + 25 = 26.5, so frame 26.
  const float part = float(count - minimum) * float(x - left) / float(width);
  return int32_t(double(minimum) + 0.5 + double(part));
}

int16_t TimeLineMarkerOffset(int32_t value, int32_t minimum, int32_t count, int32_t left, int32_t right) {
  // A range of one frame or less would divide by zero below.
  if (count <= minimum) return 0;
  const float span = float(right - left - 3);
  // Frame 26 of 1 to 101 on a canvas from 0 to 203 has a span of 200 and lands at offset 50.
  float offset = float(value - minimum) / float(count - minimum) * span;
  // A frame outside its bounds keeps the marker on the canvas.
  if (!(offset > 0.0f)) offset = 0.0f;
  // A canvas narrower than the 3 units held back makes span negative; the offset is then 0.
  if (offset > span) offset = span > 0.0f ? span : 0.0f;
  return int16_t(offset);
}

void TimeLineFirst() {
  const TimeLineCallbackSlots& c = TimeLineCallbacks;
  // The field is set before the slot runs, so the owner already sees the new frame there.
  if (c.frame) c.frame->Value = c.frame->Min;
  run(c.first);
}

void TimeLineLast() {
  const TimeLineCallbackSlots& c = TimeLineCallbacks;
  // Reads the count itself rather than the frame's Max, which may not have been brought up to date
  // yet.
  if (c.frame && c.frames) c.frame->Value = c.frames->Value;
  run(c.last);
}

void TimeLineStepBackward() {
  const TimeLineCallbackSlots& c = TimeLineCallbacks;
  // At the minimum the frame stays put, yet the slot below still runs.
  if (c.frame && c.frame->Value > c.frame->Min) c.frame->Value -= 1;
  if (!c.stepBackward) return;
  c.stepBackward();
  heldPause();
}

void TimeLineStepForward() {
  const TimeLineCallbackSlots& c = TimeLineCallbacks;
  if (c.frame && c.frame->Value < c.frame->Max) c.frame->Value += 1;
  if (!c.stepForward) return;
  c.stepForward();
  heldPause();
}

// These four leave the frame field alone; finding keys and playing are up to the owner's slots.
void TimeLinePreviousKey() { run(TimeLineCallbacks.previousKey); }
void TimeLineBackward() { run(TimeLineCallbacks.backward); }
void TimeLineForward() { run(TimeLineCallbacks.forward); }
void TimeLineNextKey() { run(TimeLineCallbacks.nextKey); }

void TimeLine() {
  const TimeLineCallbackSlots& c = TimeLineCallbacks;
  if (!c.frame || !c.frames) return;
  const int32_t left = PickItem ? PickItem->ScreenX : 0;
  const int32_t width = PickItem && PickItem->Width > 0 ? PickItem->Width : 1;
  // Starting from the current position means a press without movement does not make the frame
  // jump.
  int16_t x = PointerX;
  while (PointerRead()) {
    if (PointerX == x) {
      PointerIdle();
      continue;
    }
    x = PointerX;
    const int32_t f = TimeLineFrameAt(x, left, width, c.frame->Min, c.frames->Value);
    // Neighbouring pixels often map to the same frame; skipping them spares the owner repeated
    // updates.
    if (f == c.frame->Value) continue;
    c.frame->Value = f;
    run(c.changed);
    MenuUpdate(c.frame, 1);
  }
  // Runs once more on release, even if the frame never changed.
  run(c.changed);
}

void TimeLineDisplay() {
  const TimeLineCallbackSlots& c = TimeLineCallbacks;
  if (!c.frame || !c.frames) return;
  // Rebinding before drawing keeps the rows on the current owner's fields.
  bindRows();
  const int16_t x = int16_t(ButtonCanvasLeft + TimeLineMarkerOffset(c.frame->Value, c.frame->Min, c.frames->Value,
                                                                     ButtonCanvasLeft, ButtonCanvasRight));
  uint8_t colour = 0;
  if (MenuItem) colour = MenuItem->Status == 1 ? MenuItem->ActiveColor : MenuItem->InActiveColor;
  cpack(MenuColors[colour].Display);
  rectfi(x, ButtonCanvasBottom, x + 4, ButtonCanvasTop);
}

void TimeLineDisplayFrame() {
  bindRows();
  // Reads the field through the row, so the default number shows when no owner is installed,
  // whereas the bar draws nothing then.
  drawField(static_cast<const NumericRecord*>(TimeLineMenuFunctions[FrameRow].Data));
}

void TimeLineDisplayFrames() {
  bindRows();
  drawField(static_cast<const NumericRecord*>(TimeLineMenuFunctions[FramesRow].Data));
}

void TimeLineFrameNC(int32_t) { run(TimeLineCallbacks.changed); }

void TimeLineFramesNC(int32_t) {
  // Clamping comes first so that the owner never sees a frame beyond the newly typed count.
  if (TimeLineCallbacks.frame && TimeLineCallbacks.frames) clampToCount();
  run(TimeLineCallbacks.changed);
}
