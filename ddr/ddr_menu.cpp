/*
 * Turns menu rows, keys and pointer drags into commands for the selected disk recorder, and keeps
 * the frame window and loop points they work on. Commands run through call(), which picks a slot
 * of the entry's device record. DdrStart opens the recorder and takes over keyboard and video
 * input, DdrDisplay installs the idle function that keeps picture and frame number current, and
 * DdrEnd undoes this and closes the recorder. The window and loop points of an entry are recorder
 * frames, while DdrAutoRecord holds the values shown in the menu. DdrLastSpeed links all commands,
 * since it decides whether a variable play is sent again.
 */
#include "ddr/ddr_menu.h"

#include <cstdio>
#include <cstring>

#include "ddr/a60.h"
#include "ddr/a65.h"
#include "ddr/qf_control.h"
#include "ddr/wsd_control.h"
#include "imgproc/mp.h"
#include "ddr/accom.h"
#include "ddr/ddr_vlan.h"
#include "base/error.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/keyboard.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/menu_window.h"
#include "shell/pointer.h"
#include "vtr/video.h"

namespace {

// DdrVariablePlay compares speeds for equality, so this only has to differ from the speeds that
// are really asked for.
constexpr float SpeedUnknown = -99.999f;

}  // namespace

// Counts the idle passes left until the recorder is next asked for its location: one pass in four
// does so.
int32_t DdrIdleCount = 4;
float DdrLastSpeed = SpeedUnknown;

namespace {

// Asks the selected recorder through a slot when the entry is valid and the slot is filled.
template <typename Slot, typename... Args>
int32_t ask(Slot DdrFunctionStruct::*slot, Args... args) {
  // An empty slot and an invalid entry both give 0, the same as a slot that succeeds, so the
  // result does not tell whether anything was sent.
  DdrFunctionStruct* d = DdrSelectedDevice();
  return d && d->*slot ? (d->*slot)(d, args...) : 0;
}

// The same for a command. Any command but the variable play's own may leave the recorder at
// another speed (a stop, a go-to, a jog): the next variable play is sent whatever its speed.
template <typename Slot, typename... Args>
int32_t call(Slot DdrFunctionStruct::*slot, Args... args) {
  // The speed is forgotten after the slot has run, and also when nothing was sent. DdrVariablePlay
  // therefore has to store its own speed after calling this.
  const int32_t r = ask(slot, args...);
  DdrLastSpeed = SpeedUnknown;
  return r;
}

// The same without the validity test.
template <typename Slot, typename... Args>
int32_t callAny(Slot DdrFunctionStruct::*slot, Args... args) {
  // For settings that may be made before the entry is valid. DdrLastSpeed is left alone.
  DdrStruct* e = DdrSelected();
  DdrFunctionStruct* d = e ? e->device : nullptr;
  return d && d->*slot ? (d->*slot)(d, args...) : 0;
}

// The bare stop, without the loop set-up that DdrStop adds. DdrSetAutoRecordWindow needs this one:
// DdrStop calls that function when repeat is on, and the two would call each other without end.
int32_t slotStop() { return call(&DdrFunctionStruct::Stop); }

void grab() {
  VideoGrabFrame(1);
  swapbuffers();
}

// The last frame belongs to the window: start 100 and length 30 give 129.
int32_t windowLast(const DdrStruct& e) { return e.windowStart + e.windowLength - 1; }

// The shared end of DdrStart and DdrStartPreview. The window must be set before the call, and the
// loop points before the last line, which sends them to the recorder. DdrEnd takes back the
// restriction and the keyboard handler.
void commonStart(DdrStruct& e) {
  VideoSetInput(DdrGetVideoInputPort());
  MpRestrict();
  KeyboardSet(nullptr, DdrKeyEvent);
  // Step is used here as an offset of the loop from the window's start. With start 0, Step 0 and
  // length 960 the loop runs from 0 to 959, and the out point becomes 959.
  e.loopIn = e.windowStart + int32_t(DdrFrameNumeric.Step);
  DdrAutoRecord.inPoint.Value = 0;
  e.loopOut = e.windowLength + e.loopIn - 1;
  DdrAutoRecord.outPoint.Value = e.windowLength - 1;
  DdrSetAutoRecordLoop();
}

// Menu rows take actions without a result.
void stopRow() { DdrStop(); }
void playRow() { DdrPlay(); }
void reverseRow() { DdrReverse(); }
void stepBackRow() { DdrStepBack(); }
void stepForwardRow() { DdrStepForward(); }
void firstRow() { DdrFirst(); }
void lastRow() { DdrLast(); }
void input1Row() { DdrVideoInput1(); }
void input2Row() { DdrVideoInput2(); }
void diskRow() { DdrVideoDisk(); }
void reference1Row() { DdrVideoReference1(); }
void reference2Row() { DdrVideoReference2(); }
void loopOnRow() { DdrLoopOn(); }
void loopOffRow() { DdrLoopOff(); }
void startFrameRow(int32_t) { DdrSetStartFrame(); }

}  // namespace

// ---- transport ------------------------------------------------------------------------

int32_t DdrPlay() { return call(&DdrFunctionStruct::Play, 1.0f); }
// Reverse is a play at speed -1; there is no slot of its own.
int32_t DdrReverse() { return call(&DdrFunctionStruct::Play, -1.0f); }
// Prepares a play that DdrPostPlay lets go. The network Accom sends "play" here and the line end
// there; the serial one sends its key in the second call.
int32_t DdrPrePlay() { return call(&DdrFunctionStruct::PrePlay); }
int32_t DdrPostPlay() { return call(&DdrFunctionStruct::PostPlay); }
int32_t DdrLoopOn() { return call(&DdrFunctionStruct::LoopOn); }
int32_t DdrLoopOff() { return call(&DdrFunctionStruct::LoopOff); }
int32_t DdrPostRecordFrames() { return call(&DdrFunctionStruct::PostRecordFrames); }
int32_t DdrResetInOut() { return call(&DdrFunctionStruct::ResetInOut); }
int32_t DdrRecordFrame() { return call(&DdrFunctionStruct::Record, int32_t(1)); }
int32_t DdrRecordFrames(int32_t count) { return call(&DdrFunctionStruct::Record, count); }
int32_t DdrPreRecordFrames(int32_t frames) { return call(&DdrFunctionStruct::PreRecordFrames, frames); }
int32_t DdrStepBack() { return call(&DdrFunctionStruct::Jog, int32_t(-1)); }
int32_t DdrStepForward() { return call(&DdrFunctionStruct::Jog, int32_t(1)); }
int32_t DdrSetIn(int32_t frame) { return call(&DdrFunctionStruct::SetIn, frame); }
int32_t DdrSetOut(int32_t frame) { return call(&DdrFunctionStruct::SetOut, frame); }
int32_t DdrClearSegment(int32_t segment) { return call(&DdrFunctionStruct::ClearSegment, segment); }
int32_t DdrGoSegment(int32_t segment) { return call(&DdrFunctionStruct::GoSegment, segment); }
int32_t DdrLoop(int32_t in, int32_t out, float speed) { return call(&DdrFunctionStruct::Loop, in, out, speed); }
int32_t DdrDefineSegment(int32_t in, int32_t out, float speed) {
  return call(&DdrFunctionStruct::DefineSegment, in, out, speed);
}
int32_t DdrVideoInput(int32_t input) { return call(&DdrFunctionStruct::VideoIn, input); }
int32_t DdrVideoInput1() { return DdrVideoInput(1); }
int32_t DdrVideoInput2() { return DdrVideoInput(2); }
// Input 0 stands for the disk's own picture; the serial Accom shows it by a step forward and back.
int32_t DdrVideoDisk() { return DdrVideoInput(0); }
int32_t DdrVideoReference(int32_t reference) { return call(&DdrFunctionStruct::VideoRef, reference); }
int32_t DdrVideoReference1() { return DdrVideoReference(1); }
int32_t DdrVideoReference2() { return DdrVideoReference(2); }

int32_t DdrGoTo(int32_t frame) {
  // Only the upper end is limited: with Max 960 a request for 1000 goes out as 960, while a frame
  // below 0 reaches the slot unchanged.
  if (frame > DdrFrameNumeric.Max) frame = DdrFrameNumeric.Max;
  return call(&DdrFunctionStruct::GoTo, frame);
}

// This and the time code trigger below go through callAny, so an entry not yet valid can take them
// as long as it has a device record.
int32_t DdrSetRecordLength(int32_t frames) { return callAny(&DdrFunctionStruct::SetRecordLength, frames); }
int32_t DdrSetTcTrigger(int32_t h, int32_t m, int32_t s, int32_t f) {
  return callAny(&DdrFunctionStruct::SetTcTrigger, h, m, s, f);
}

// A stop also sets up the loop or segment again, which sends the recorder back to a start
// position: with repeat and preview window off it goes to loopIn. The result is that of the stop
// alone.
int32_t DdrStop() {
  const int32_t r = slotStop();
  if (DdrAutoRecord.repeat == 0) DdrSetAutoRecordLoop();
  else DdrSetAutoRecordWindow();
  return r;
}

int32_t DdrVariablePlay(float speed) {
  // A drag or a held key asks for the same speed many times; only the first request reaches the
  // line.
  if (speed == DdrLastSpeed) return 0;
  const int32_t r = call(&DdrFunctionStruct::Play, speed);
  if (speed == 0.0f) DdrStop();
  // This must come last. Both the play and the stop reset DdrLastSpeed, and without this line a
  // pointer held at speed 0 would send both again on every pass.
  DdrLastSpeed = speed;
  return r;
}

// With repeat off this goes to a frame number. With repeat on it relies on segment 1, which
// DdrSetAutoRecordWindow defines, and stops the recorder before going there.
int32_t DdrFirst() {
  DdrStruct* e = DdrSelected();
  if (!e) return 0;
  if (DdrAutoRecord.repeat == 0)
    return DdrGoTo(DdrAutoRecord.previewWindow ? e->windowStart : e->loopIn);
  slotStop();
  DdrGoSegment(1);
  return 0;
}

int32_t DdrLast() {
  DdrStruct* e = DdrSelected();
  if (!e) return 0;
  // A DDR_WSD recorder in repeat is sent to segment 1 and then one frame back; the others, and any
  // recorder with repeat off, go to the last frame by number.
  if (DdrAutoRecord.repeat == 0 || e->protocol != DDR_WSD) {
    DdrGoTo(DdrAutoRecord.previewWindow ? windowLast(*e) : e->loopOut);
  } else {
    DdrGoSegment(1);
    DdrStepBack();
  }
  return 0;
}

int32_t DdrUpdateFrameNumber() {
  // The -1 marks "no answer": a slot that cannot tell its place leaves it, and the number on the
  // screen stays.
  int32_t frame = -1;
  // The question goes through ask, not call, because it does not change the speed. With call, the
  // polling from DdrIdle would make DdrVariablePlay send an unchanged speed again.
  const int32_t r = ask(&DdrFunctionStruct::LocationRequest, &frame);
  if (frame != -1 && frame != DdrFrameNumeric.Value) {
    DdrFrameNumeric.Value = frame;
    MenuUpdate(&DdrFrameNumeric, 1);
  }
  return r;
}

// ---- display, shuttle and keys ----------------------------------------------------------

void DdrDisplay() {
  const char* title = "";
  // The current title is used only when its index lies inside the list; otherwise the item is
  // drawn with an empty title.
  if (MenuItem && MenuItem->Titles && MenuItem->TitleCurrent >= 0 && MenuItem->TitleCurrent < MenuItem->TitleCount)
    title = MenuItem->Titles[MenuItem->TitleCurrent];
  // The item is drawn 5 pixels larger than the picture on every side, hence 5 off the origin and
  // 10 on each size.
  MenuDrawItemSize(int16_t(VideoBufferX - 5), int16_t(VideoBufferY - 5), int16_t(VideoWidth + 10),
                   int16_t(VideoHeight + 10), title);
  VideoGrabFrame(1);
  // From here on the idle loop shows live frames and polls the location, until DdrEnd clears the
  // function.
  IdleFunction = DdrIdle;
}

void DdrIdle() {
  grab();
  if (--DdrIdleCount <= 0) {
    DdrUpdateFrameNumber();
    DdrIdleCount = 4;
  }
}

void DdrPointerControl() {
  // The speed follows the distance from this first position, not the last movement, so a pointer
  // held still keeps its speed.
  const int16_t pressX = PointerX;
  while (PointerRead()) {
    grab();
    if (PointerDeltaX != 0) {
      // A quarter of the picture's width is normal speed: at a width of 720, 180 pixels to the
      // right give 1.0 and 90 to the left give -0.5. A width of 0 gives speed 0.
      const double width = double(VideoWidth) * 0.25;
      DdrVariablePlay(float(width != 0.0 ? double(PointerX - pressX) / width : 0.0));
      // The extra grabs keep the picture live and put some time between two speed commands.
      for (int i = 0; i < 5; ++i) grab();
    }
  }
  DdrStop();
  MenuReDraw = 1;  // the picture's item is drawn released again
}

// The two play keys go through DdrVariablePlay, so a repeating key sends its play once. The steps
// and go-tos are sent every time.
void DdrKeyEvent(int16_t key) {
  switch (key) {
    case 73: DdrStepBack(); break;
    case 80: DdrStepForward(); break;
    case 162: DdrFirst(); break;
    case 164: DdrLast(); break;
    case 163: DdrVariablePlay(1.0f); break;
    case 165: DdrVariablePlay(-1.0f); break;
    default: break;
  }
  // Events that queued up while the recorder was being driven are thrown away, so held keys do not
  // run on after release.
  qreset();
}

// ---- the recorder pop-up ----------------------------------------------------------------

void DdrNameDisplay() {
  DdrStruct* sel = DdrSelected();
  if (!MenuItem || !sel || !sel->valid) return;
  // The titles are written and added only while the item has no pop-up list, so redrawing does not
  // add them again.
  if (!(MenuItem->Bits & ITEM_POPUP_LIST)) {
    for (int32_t i = 0; i < DdrTotal && i < DdrMaxEntries; ++i) {
      DdrStruct& e = Ddr[i];
      if (!e.title) continue;
      const char* port = e.port ? e.port : "";
      // The none entry is shown by its own text, also once the end action has emptied it.
      if (i == DdrNone) std::snprintf(e.title, DdrTitleSize, "%s", *port ? port : "No DDR selected");
      else std::snprintf(e.title, DdrTitleSize, "DDR: %s", port);
      MenuAddPopup(MenuItem, e.title);
    }
  }
  if (MenuItem->Titles && MenuItem->TitleCurrent >= 0 && MenuItem->TitleCurrent < MenuItem->TitleCount)
    MenuDrawItemTitle(MenuItem->Titles[MenuItem->TitleCurrent]);
}

// An invalid entry makes the name row unpickable.
void DdrNamePick() {
  DdrStruct* sel = DdrSelected();
  if (sel && sel->valid) MenuPickRect();
}

// ---- numeric rows -----------------------------------------------------------------------

void DdrFrameNC(int32_t code) {
  // Code 0 moves nothing. The DdrRecordMax and DdrRecordMin rows use this action too, and they
  // also go to the value of DdrFrameNumeric, not to their own.
  if (code == 0) return;
  DdrGoTo(DdrFrameNumeric.Value);
  grab();
}

void DdrTransportDelayNC(int32_t code) {
  DdrStruct* e = DdrSelected();
  // Only codes 2 and 3 store the delay in the entry; the other codes leave it as it was.
  if ((code == 2 || code == 3) && e && e->valid) e->delay = DdrPlayDelayNumeric.FloatValue;
}

// ---- the record window --------------------------------------------------------------------

void DdrSetAutoRecordWindow() {
  // DdrTotal is tested first, so the selection is not looked up while no recorder is defined.
  DdrStruct* e = DdrTotal ? DdrSelected() : nullptr;
  if (!e) return;
  // The recorder is stopped and segment 1 cleared before it is defined anew below.
  slotStop();
  DdrClearSegment(1);
  if (DdrAutoRecord.previewWindow) {
    if (DdrAutoRecord.repeat) {
      // The window becomes a segment only after DdrStartPreview, which sets DdrFromDeskTop to 0.
      // When started from the desk top, the preview branch with repeat on sends no new segment.
      if (DdrFromDeskTop == 0) {
        DdrDefineSegment(e->windowStart, windowLast(*e), 1.0f);
        DdrGoSegment(1);
      }
    } else {
      DdrSetAutoRecordLoop();
    }
    DdrSetNormMode();
  } else {
    if (DdrAutoRecord.repeat) DdrDefineSegment(e->loopIn, e->loopOut, 1.0f);
    else DdrSetAutoRecordLoop();
    DdrGoSegment(1);
  }
  CursorChange(1);
}

// This and DdrSetAutoRecordWindow call each other, but on opposite values of repeat: here when it
// is on, there when it is off. Repeat must therefore not change in between, or the calls would not
// end.
void DdrSetAutoRecordLoop() {
  DdrStruct* e = DdrTotal ? DdrSelected() : nullptr;
  if (!e) return;
  CursorChange(0);
  if (DdrAutoRecord.repeat) {
    DdrSetAutoRecordWindow();
  } else if (DdrAutoRecord.previewWindow) {
    // The loop is sent before the go-to, so the recorder ends up resting on the loop's first
    // frame.
    DdrLoop(e->windowStart, windowLast(*e), 0.0f);
    DdrGoTo(e->windowStart);
  } else {
    DdrLoop(e->loopIn, e->loopOut, 0.0f);
    DdrGoTo(e->loopIn);
  }
  CursorChange(1);
}

void DdrSetStartFrame() {
  DdrStruct* e = DdrTotal ? DdrSelected() : nullptr;
  if (!e) return;
  e->windowStart = DdrAutoRecord.startFrame.Value;
  // With 960 frames, start 900 and duration 100 the window would pass the end; DdrSetFrameDuration
  // then cuts the duration to 60 and puts the window's end at 959. It ignores its argument.
  if (e->frames < e->windowStart + DdrAutoRecord.frameDuration.Value) DdrSetFrameDuration(3);
}

void DdrSetFrameDuration(int32_t) {
  DdrStruct* e = DdrTotal ? DdrSelected() : nullptr;
  if (!e) return;
  NumericRecord& duration = DdrAutoRecord.frameDuration;
  const int32_t start = DdrAutoRecord.startFrame.Value;
  if (e->frames < duration.Value + start) duration.Value = e->frames - start;
  // The limit follows the start frame, so a later entry in the duration row cannot pass the
  // recorder's end either.
  duration.Max = e->frames - start;
  e->windowEnd = e->windowStart + duration.Value - 1;
}

void DdrAutoRecordSelectAll() {
  DdrStruct* e = DdrTotal ? DdrSelected() : nullptr;
  if (!e) return;
  // A set allFrames takes the range from the start frame and duration rows; a cleared one takes
  // the whole recorder, frame 0 to frames - 1.
  if (DdrAutoRecord.allFrames) {
    e->windowStart = DdrAutoRecord.startFrame.Value;
    e->windowEnd = DdrAutoRecord.startFrame.Value + DdrAutoRecord.frameDuration.Value - 1;
  } else {
    e->windowStart = 0;
    e->windowEnd = e->frames - 1;
  }
}

void DdrAutoRecordSelectPath() {
  DdrStruct* e = DdrTotal ? DdrSelected() : nullptr;
  if (e) e->recordPath = DdrAutoRecord.recordPath;
}

void DdrSetInPoint(int32_t code) {
  DdrStruct* e = DdrTotal ? DdrSelected() : nullptr;
  if (!e) return;
  NumericRecord &in = DdrAutoRecord.inPoint, &out = DdrAutoRecord.outPoint;
  // The in point gives way: with out at 40, an in point of 50 becomes 40.
  if (out.Value < in.Value) in.Value = out.Value;
  // From the desk top the point is a recorder frame itself; in a preview it counts from the
  // window's start. With a window starting at 100, in point 5 means frame 105.
  e->loopIn = DdrFromDeskTop == 1 ? in.Value : e->windowStart + in.Value;
  out.Min = in.Value;
  // While other codes arrive only the numbers change; codes 2 and 3 also stop the recorder and
  // send the new range.
  if (code == 2 || code == 3) DdrSetAutoRecordWindow();
}

void DdrSetOutPoint(int32_t code) {
  DdrStruct* e = DdrTotal ? DdrSelected() : nullptr;
  if (!e) return;
  NumericRecord &in = DdrAutoRecord.inPoint, &out = DdrAutoRecord.outPoint;
  if (e->windowLength < out.Value) out.Value = e->windowLength;
  e->loopOut = DdrFromDeskTop == 1 ? out.Value : e->windowStart + out.Value;
  // Together with out.Min in DdrSetInPoint this keeps the two rows from crossing.
  in.Max = out.Value;
  if (code == 2 || code == 3) DdrSetAutoRecordWindow();
}

void DdrSetAutoRecord() {}
// Works as a toggle as long as the flag holds 0 or 1.
void DdrAutoRecordToggle() { DdrAutoRecord.on = 1 - DdrAutoRecord.on; }
void DdrSetCurrent() { DdrCurrent = DdrAutoRecord.selected; }

void DdrSetEditStart(int32_t code) {
  DdrStruct* e = DdrTotal ? DdrSelected() : nullptr;
  if (!e) return;
  NumericRecord &start = DdrEditFlag.editStart, &duration = DdrEditFlag.editDuration;
  // The duration gives way to the start: with 960 frames, start 950 and duration 30 it becomes 10.
  if (e->frames - duration.Value < start.Value) duration.Value = e->frames - start.Value;
  duration.Max = e->frames - start.Value;
  if (code == 2 || code == 3) e->editInfo[0] = start.Value;
}

void DdrSetEditDuration(int32_t code) {
  DdrStruct* e = DdrTotal ? DdrSelected() : nullptr;
  // editInfo keeps the start in its first element and the duration in its second.
  if (e && (code == 2 || code == 3)) e->editInfo[1] = DdrEditFlag.editDuration.Value;
}

// ---- starting and ending ------------------------------------------------------------------

void DdrStart() {
  DdrStruct* e = DdrTotal ? DdrSelected() : nullptr;
  if (!e || !e->valid) return;
  // The window spans the recorder's capacity: the recorder is opened first and, when its
  // capacity is not known yet, asked for it; one with fewer than 30 frames starts nothing.
  DdrOpenPort(e);
  // -1 means the capacity has not been asked yet, so a later start skips the question.
  if (e->frames == -1) {
    if (DdrFunctionStruct* d = e->device; d && d->Frames) d->Frames(d, &e->frames);
    if (e->frames >= 30) DdrFrameNumeric.Max = e->frames;
  }
  // An entry still at -1, because its Frames slot is empty or stored no count, is refused here as
  // well.
  if (e->frames < 30) Error(179, e->port ? e->port : "");
  e->windowStart = 0;
  e->windowEnd = e->frames - 1;
  e->windowLength = e->frames;
  DdrAutoRecord.on = 1;
  commonStart(*e);
}

// Uses the window already stored in the entry instead of the whole recorder, and does nothing
// unless the entry's previewWindow is set.
void DdrStartPreview() {
  DdrStruct* e = DdrTotal ? DdrSelected() : nullptr;
  if (!e || !e->previewWindow) return;
  DdrAutoRecord.inPoint.Max = DdrAutoRecord.outPoint.Max = e->windowLength - 1;
  // This has to be set before commonStart, because DdrSetAutoRecordWindow reads it when the loop
  // is sent.
  DdrFromDeskTop = 0;
  commonStart(*e);
}

void DdrEnd() {
  DdrStruct* e = DdrTotal ? DdrSelected() : nullptr;
  if (!e) return;
  // The idle function goes first, so no more locations are asked for while the recorder is shut
  // down. The loop-off and stop commands follow while the line is still open.
  IdleFunction = nullptr;
  DdrLoopOff();
  slotStop();
  DdrSetNormMode();
  MpUnRestrict();
  VideoSetOutput();
  KeyboardClear();
  // The in point may reach the frame before the last, the out point the last one: 958 and 959 for
  // 960 frames.
  DdrAutoRecord.inPoint.Max = e->frames - 2;
  DdrAutoRecord.outPoint.Max = e->frames - 1;
  // commonStart adds Step to the loop's start, so clearing it makes the next session begin at the
  // window's first frame.
  DdrFrameNumeric.Step = 0.0f;
  DdrFromDeskTop = 1;
  // The pointer difference gives the entry's number, which holds because the selected entry lies
  // in the Ddr array.
  const int32_t index = int32_t(e - Ddr);
  if (e->protocol == DDR_NONE) {
    // Emptied, but never without a port text, a title or a record: it is shown as "No DDR
    // selected", is never busy, and selecting it refuses its 0 frames.
    e->valid = 0;
    if (e->port) e->port[0] = 0;
    if (e->title) e->title[0] = 0;
    e->device = DdrEmptyRecord(index);
    e->frames = 0;
    return;
  }
  DdrFunctionStruct* d = e->device;
  if (d && e->protocol == DDR_A60 && d->descriptor > 0) A60UnInit(d);
  if (d && (e->protocol == DDR_A65 || e->protocol == DDR_A66) && d->descriptor > 0) A65A66UnInit(d);
  if (d && e->protocol == DDR_WSD && d->descriptor > 0) WsdUnInit(d);
  if (e->protocol == DDR_QF) qfUnInit(d);
  // Only an entry whose recorder was opened frees the way for the next opening.
  if (d && d != DdrEmptyRecord(index)) DdrMenu = 0;
  if (d && e->protocol == DDR_ACCOM && d->descriptor > 0) AccomUnInit(d);
  if (d && e->protocol == DDR_VLAN && d->descriptor > 0)
    if (const int32_t r = DdrVlanUnInit(d)) Error(r);
  if (d) {
    // Marks the record as closed: the closings above that test for a descriptor over 0 are skipped
    // if DdrEnd runs again.
    d->descriptor = -1;
    d->vlanNode = -1;
  }
}

// ---- menu rows ----------------------------------------------------------------------------

MenuFunctionRecord DdrEnableMenuFunctions[] = {
    {"DiskRecorder", MENU_BUTTON, 0x4202, nullptr, DdrStart, DdrSelect, 0, nullptr, MenuPickRect, nullptr},
    MENU_TABLE_END,
};

// The row shapes shared by most entries below: a button has an action and no data, a value row
// also has the variable it edits. Both are picked by their rectangle.
#define DDR_BUTTON(name, attributes, action) \
  {name, MENU_BUTTON, attributes, nullptr, action, nullptr, 0, nullptr, MenuPickRect, nullptr}
#define DDR_VALUE(name, kind, attributes, data, action, value) \
  {name, kind, attributes, data, action, nullptr, value, nullptr, MenuPickRect, nullptr}

// The rows are found by name. The first one, "DiskRecorder", does nothing until EnableDdrMenus
// puts the working row in its place. The display row is the picture itself, so pressing on it
// starts the shuttle.
MenuFunctionRecord DdrMenuFunctions[] = {
    {"DiskRecorder", MENU_BUTTON, 0x0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
    {"DiskRecorderDisplay", MENU_BUTTON, 0x0, nullptr, DdrPointerControl, nullptr, 0, DdrDisplay, MenuPickBuffer,
     nullptr},
    {"DiskRecorderMenu", MENU_TOGGLE, 0x0, &DdrMenu, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
    DDR_BUTTON("DiskRecorderEnd", 0x202, DdrEnd),
    {"DiskRecorderName", MENU_INT, 0x213, &DdrCurrent, DdrSelect, nullptr, 0, DdrNameDisplay, DdrNamePick, nullptr},
    DDR_BUTTON("DiskRecorderStop", 0x21a, stopRow),
    DDR_BUTTON("DiskRecorderPlay", 0x1a, playRow),
    DDR_BUTTON("DiskRecorderReverse", 0x1a, reverseRow),
    DDR_BUTTON("DiskRecorderStepBack", 0x1a, stepBackRow),
    DDR_BUTTON("DiskRecorderStepForward", 0x1a, stepForwardRow),
    DDR_BUTTON("DiskRecorderFirst", 0x21a, firstRow),
    DDR_BUTTON("DiskRecorderLast", 0x21a, lastRow),
    DDR_BUTTON("DiskRecorderInput1", 0x6292, input1Row),
    DDR_BUTTON("DiskRecorderInput2", 0x6292, input2Row),
    DDR_BUTTON("DiskRecorderDiskOutput", 0x6292, diskRow),
    DDR_BUTTON("DiskRecorderReference1", 0x6292, reference1Row),
    DDR_BUTTON("DiskRecorderReference2", 0x6292, reference2Row),
    DDR_BUTTON("DiskRecorderLoopOn", 0x6292, loopOnRow),
    DDR_BUTTON("DiskRecorderLoopOff", 0x6292, loopOffRow),
    DDR_VALUE("DiskRecorderFrame", MENU_INT, 0x226, &DdrFrameNumeric, DdrFrameNC, 0),
    DDR_VALUE("DdrPlayDelay", MENU_FLOAT, 0x226, &DdrPlayDelayNumeric, DdrTransportDelayNC, 0),
    {"DdrDevice", MENU_TOGGLE, 0x0, &DdrDevice, nullptr, nullptr, 1, nullptr, nullptr, nullptr},
    DDR_VALUE("DdrRecordMax", MENU_INT, 0x226, &DdrRecordMax, DdrFrameNC, 1),
    DDR_VALUE("DdrRecordMin", MENU_INT, 0x226, &DdrRecordMin, DdrFrameNC, 1),
    DDR_VALUE("DdrAutoRecord", MENU_TOGGLE, 0x4213, &DdrAutoRecord.on, DdrSetAutoRecord, 0),
    DDR_BUTTON("DdrRecordPreview", 0x1a, DdrStartPreview),
    DDR_VALUE("DdrStartFrame", MENU_INT, 0x226, &DdrAutoRecord.startFrame, startFrameRow, 0),
    DDR_VALUE("DdrFrameDuration", MENU_INT, 0x226, &DdrAutoRecord.frameDuration, DdrSetFrameDuration, 0),
    DDR_VALUE("DdrAllFrames", MENU_TOGGLE, 0x213, &DdrAutoRecord.allFrames, DdrAutoRecordSelectAll, 1),
    DDR_VALUE("DdrRecordPath", MENU_INT, 0x213, &DdrAutoRecord.recordPath, DdrAutoRecordSelectPath, 0),
    DDR_VALUE("DiskRecorderPreviewWindow", MENU_TOGGLE, 0x213, &DdrAutoRecord.previewWindow, DdrSetAutoRecordWindow,
              0),
    DDR_VALUE("DiskRecorderRepeat", MENU_TOGGLE, 0x213, &DdrAutoRecord.repeat, DdrSetAutoRecordLoop, 0),
    DDR_VALUE("DiskRecorderInPoint", MENU_INT, 0x226, &DdrAutoRecord.inPoint, DdrSetInPoint, 0),
    DDR_VALUE("DiskRecorderOutPoint", MENU_INT, 0x226, &DdrAutoRecord.outPoint, DdrSetOutPoint, 0),
    DDR_VALUE("DdrEditStartFrame", MENU_INT, 0x226, &DdrEditFlag.editStart, DdrSetEditStart, 0),
    DDR_VALUE("DdrEditDuration", MENU_INT, 0x226, &DdrEditFlag.editDuration, DdrSetEditDuration, 0),
    DDR_VALUE("DdrEditFlag", MENU_TOGGLE, 0x4213, &DdrEditFlag.flag, nullptr, 0),
    MENU_TABLE_END,
};

// Copies each enabling row over every row of the same name, whole, so attributes, action and pick
// function change together. Running it again writes the same rows. Both loops end at a null or
// empty name, which each table must therefore have as its last row.
void EnableDdrMenus() {
  for (const MenuFunctionRecord* from = DdrEnableMenuFunctions; from->Name && *from->Name; ++from)
    for (MenuFunctionRecord* to = DdrMenuFunctions; to->Name && *to->Name; ++to)
      if (std::strcmp(to->Name, from->Name) == 0) *to = *from;
}
