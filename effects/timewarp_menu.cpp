// The timewarp module as the user drives it: the length modes, the three ways to make a
// timewarp clip (constant speed, an animated curve edited here, a plain reverse), the edit
// page with its viewer, time line and channel editor, and the soft edit's curve editing.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/error.h"
#include "base/message.h"
#include "channels/chCanvas.h"
#include "desktop/desktop.h"
#include "desktop/play.h"
#include "desktop/softedit.h"
#include "effects/effects.h"
#include "effects/timewarp.h"
#include "model/clip.h"
#include "model/edit.h"
#include "model/libclip.h"
#include "model/timecode.h"
#include "platform/irisgl/gl.h"
#include "platform/process/process.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/library.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/numeric.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "shell/viewer.h"

// Turns menu presses into timewarp clips and drives the page where their curves are edited. A
// select or same command settles the source, then TimewarpProcess works out the output length and
// either makes the clip at once or, when Editing is set, opens the page. On the page the number
// fields and the channel editor change the same TimewarpChannels tree, and TimewarpDirty tells the
// viewer that its picture must be rendered again. TimewarpForceProcess copies the page's settings
// into Params and makes the clip from them. The soft edit opens the same page on an existing clip,
// and TimewarpEnd writes the curves back to it.
int32_t TimewarpLengthMode = 1;
NumericRecord TimewarpPercentNumeric = {{100}, {1}, {10000}, 5};
// The minimum of one second holds until TimewarpSelect lowers it to one frame, 0.04 s at 25 frames
// per second.
NumericRecord TimewarpTimeNumeric = {{.FloatValue = 1.0f}, {.FloatMin = 1.0f}, {.FloatMax = 10000.0f}, 0.1f};
NumericRecord TimewarpEntryNumeric = {{.FloatValue = 0.0f}, {.FloatMin = 0.0f}, {.FloatMax = 10000.0f}, 1.0f};
// TimewarpShow 0 shows the rendered result and other values the source. TimewarpSourceMode 0 then
// follows the timing curve to a source frame, while other values show the source frame with the
// current frame's own number.
int32_t TimewarpShow = 0, TimewarpSourceMode = 0, TimewarpMenuPage = 1, TimewarpChModeValue = 0;
int32_t TimewarpAutoKey = 0;

namespace {

constexpr int MessageTimewarpReset = 271;
constexpr int ErrorNoSelection = 331;

// The types ChInterpType and ChExtrapType give to the selected channels. TimewarpResetChannels
// puts both back to these values, so the menu agrees with freshly made curves.
int32_t InterpSetting = 1, ExtrapSetting = 0;
int32_t PreCurve = 1, PostCurve = 1, ReverseToggle = 1;
// Editing makes TimewarpProcess open the page instead of making a clip. SameUsed records that the
// clips came from the saved set, so TimewarpEdit does not save over it.
int32_t Editing = 0, SameUsed = 0;
// LastEditedLength is the number of output frames the curves now span, and FramesField scales them
// from it. NoEditedLength stays 1 until the first TimewarpProcess, which keeps that run from
// reusing a length nobody has edited. ResetPending asks the page to make the default curves again
// when it opens.
int32_t LastEditedLength = 10, NoEditedLength = 1, ResetPending = 0;
// The mix and length settings as the last TimewarpProcess left them. changed() compares the fields
// with these to decide whether the edited curve can be kept.
struct Snapshot {
  float mix = 0;
  int32_t mode = 0, length = 0, percent = 0;
  float time = 0;
} Taken;
// The clip selections that TimewarpSame and ReverseSame find again. They are separate, so a
// reverse does not disturb the set used by the timewarp.
ClipSet TimewarpSet{}, ReverseSet{};
int16_t DestinationIndex = -1;
// Set while the page is open on a soft edit clip. TimewarpEnd uses it to choose whether a viewer
// must be given back and whether the curves go into SoftClip.
int32_t SoftCurveMode = 0;
MoClip* SoftClip = nullptr;
Viewer* TimewarpViewer = nullptr;
// Cleared once ChEditDisplay has laid out the editor, so later redraws keep the user's zoom and
// position.
int32_t EditorFirstDisplay = 1;
// Holds its own copy of the channel tree. That copy is disposed of before the pointer is replaced,
// in fillParamsFromSettings and in TimewarpProcess.
TWParams Params;
// The last accepted value of each length field. They show from which side a field came to zero, so
// the sign can be switched in that direction.
int32_t PreviousLength = 30, PreviousPercent = 100;
float PreviousTime = 1.0f;
// Set after the first change of a keypad entry and cleared by code 0, so one entry makes one
// backup however many times EntryCallback runs.
int32_t EntryBackedUp = 0;
float EntryAmount = 0.0f;

// The editor's row in the menu table carries this same pointer as its value, which lets MenuUpdate
// name an item that has no variable of its own.
const void* const EditorItem = "TimewarpChEdit";

int32_t fps() { return GetDefaultFCM() == 30 ? 30 : 25; }
int32_t& current() { return TimewarpFrameNumeric.Value; }
int32_t framesValue() { return TimewarpFramesNumeric.Value; }
int32_t sourceLength() { return TimewarpSourceLength; }

// A time in seconds as frames, truncated toward zero. The time is held in single precision,
// where most whole numbers of frames sit a hair under their value (2.12 s is 2.11999989, 25 x
// that 52.99999); a product within that storage error of a whole frame is that frame, so a
// length shown as seconds comes back as the same frames.
int32_t framesOfTime(float seconds) {
  // The tolerance is relative, about one part in four million. For 2.12 s at 25 the product misses
  // 53 by about 0.000003 and the tolerance is about 0.000013, so 53 is returned. For 2.1 s the
  // product is near 52.5, far from a whole number, and is cut to 52.
  const double x = double(fps()) * double(seconds);
  const double whole = std::round(x);
  return int32_t(std::fabs(x - whole) <= std::fabs(x) * 0x1p-22 ? whole : std::trunc(x));
}

// The output length, in frames, that the length mode selects. A percentage or time that gives
// less than one frame gives one (reversed when it is negative), as the length field shows.
int32_t selectedLength() {
  switch (TimewarpLengthMode) {
    case 0: return TimewarpLengthNumeric.Value;
    case 1: {
      const int32_t P = TimewarpPercentNumeric.Value;
      // The product is formed in 64 bits because length times percentage can pass the 32-bit range
      // before the division. 50 source frames at 150 percent give 75; at 1 percent the division
      // gives 0, and the next line makes it 1.
      const int32_t N = int32_t(int64_t(sourceLength()) * P / 100);
      return N != 0 ? N : P < 1 ? -1 : 1;
    }
    default: {
      const float T = TimewarpTimeNumeric.FloatValue;
      const int32_t N = framesOfTime(T);
      return N != 0 ? N : T > 0 ? 1 : -1;
    }
  }
}

// Besides the mix, only the field of the chosen length mode is compared, because the other two are
// derived from it by TimewarpUpdateLengths. Exact float comparison is enough here, as the snapshot
// holds plain copies.
bool changed() {
  if (TimewarpMixNumeric.FloatValue != Taken.mix || TimewarpLengthMode != Taken.mode) return true;
  switch (TimewarpLengthMode) {
    case 0: return TimewarpLengthNumeric.Value != Taken.length;
    case 1: return TimewarpPercentNumeric.Value != Taken.percent;
    default: return TimewarpTimeNumeric.FloatValue != Taken.time;
  }
}

void takeSnapshot() {
  // The values are listed in the order of Snapshot's members, so a change to that order must be
  // made here too.
  Taken = {TimewarpMixNumeric.FloatValue, TimewarpLengthMode, TimewarpLengthNumeric.Value,
           TimewarpPercentNumeric.Value, TimewarpTimeNumeric.FloatValue};
}

// The clip object of a desktop clip record.
MoClip* clipObject(ClipRecord* clip) { return clip ? clip->SoftClip : nullptr; }

void sourceFromFront() { TimewarpSourceKeep(FrontClipPtr, &FrontClipPtr, FrontClipPtr ? FrontClipPtr->Frames : 0); }

// Clears the curve before setting its value, so a channel reset to a constant has no keys left
// from earlier editing.
void constantCurve(ChannelStruct* c, float value) {
  ChClear(c);
  ChSetEaseInOut(c, 0);
  ChSetInterpType(c, ChInterpLinear);
  ChSetExtrapType(c, ChExtrapConstant);
  ChSetValue(c, value);
}

// The value is set first because ChKey is given a frame but no value. The key is then looked up by
// its frame to receive both locks, which keep the two ends of the timing curve in place.
void lockedKey(ChannelStruct* c, float frame, float value) {
  ChSetValue(c, value);
  ChKey(c, frame, 1);
  if (ChKeyStruct* k = ChGetKeyFromFrame(c, frame)) {
    ChKeySetDeleteLock(k, 1);
    ChKeySetFrameLock(k, 1);
  }
}

// The value range of "Timing" for L source frames over F output frames.
void timingRange(double last) {
  // A frame count below one is taken as one, so the divisions on the next line cannot be by zero.
  const double L = sourceLength(), F = framesValue() > 0 ? framesValue() : 1;
  // For 100 source frames over 50 output frames and last = 0.5, the limits are 100 x 0.5 / 50 = 1
  // and 50.5 x 100 / 50 = 101. With no source both limits are 0, which is how curveOverNothing
  // recognises such a curve.
  ChSetValueClipping(TimewarpChannels[1], 1, float(L * 0.5 / F), float((F + last) * L / F));
}

// The curve was made over no source: its values are held to none, so it shows no frame.
bool curveOverNothing() {
  float low = 0, high = 0;
  return ChGetValueClipping(TimewarpChannels[1], &low, &high) && high <= 0;
}

// TimewarpMakeChannels registers this as the update callback of each channel. A channel takes its
// curve's value at the frame, while a group has no curve to read; the fields are refreshed
// afterwards so that they show the new value.
void ChannelUpdate(ChannelStruct* c, float frame) {
  if (!ChIsGroup(c)) ChSetValue(c, ChGetInterpolatedValue(c, frame));
  TimewarpDirty = 1;
  TimewarpRefreshValues();
}

void drawEditor() {
  if (!TimewarpEditor) return;
  if (!TimewarpEditor->font) CeSetFontHandle(TimewarpEditor, MenuCurrentFont);
  if (TimewarpEditor->font) fmsetfont(TimewarpEditor->font);
  CeSetCurrentFrame(TimewarpEditor, float(current()));
  CeDraw(TimewarpEditor);
}

// Draws and swaps at once, for changes that must be seen without waiting for a menu redraw, such
// as the steps of a drag in ValueUpdateCallback.
void refreshEditor() {
  drawEditor();
  GraphicsScreen();
  swapbuffers();
}

void ExposeCallback(ChannelEditorStruct*, int32_t swap, int32_t) {
  drawEditor();
  // While the pointer is pressed the editor is only redrawn and swapped. The result is marked for
  // rendering once the pointer is up, so a drag is not slowed by it.
  if (!PointerRead()) TimewarpDirty = 1;
  else if (swap) swapbuffers();
}

void applyEditMode() {
  // Turns the menu's mode number into the editor's, since the two lists are ordered differently:
  // menu value 1 is editor mode 6 and menu value 2 is editor mode 1. A value outside the table, or
  // a missing editor, cannot index past its end.
  static const int32_t modes[12] = {0, 6, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11};
  const int32_t v = TimewarpChModeValue;
  if (TimewarpEditor) CeSetEditMode(TimewarpEditor, v >= 0 && v < 12 ? modes[v] : 0);
}

void EditorGhost(int32_t) {
  int16_t glyph = -1;
  // These cases are the editor's mode numbers, after applyEditMode has mapped them. Key "a" sets
  // menu value 2, which becomes editor mode 1 and so glyph 18. Without an editor, or in another
  // mode, the glyph stays -1.
  switch (TimewarpEditor ? CeGetEditMode(TimewarpEditor) : -1) {
    case 0: glyph = 20; break;
    case 1: glyph = 18; break;
    case 2: glyph = 19; break;
    case 9: glyph = 14; break;
    case 10: glyph = 15; break;
    default: break;
  }
  CursorChange(glyph);
}

// The keypad on a channel's value: amounts for offset and scale modes, else the value.
bool amountMode() { return TimewarpChModeValue == 1 || TimewarpChModeValue == 7 || TimewarpChModeValue == 8; }

// Receives the keypad's progress codes. Code 0 ends the entry and allows a new backup next time;
// code 4, codes above 6 and a missing channel change no curve and just redraw the menu.
void EntryCallback(int32_t code) {
  ChannelStruct* c = TimewarpEditor ? CeGetCurrentChannel(TimewarpEditor) : nullptr;
  if (code == 0) {
    EntryBackedUp = 0;
    MenuDisplay();
    return;
  }
  if (code == 4 || code > 6 || !c) {
    MenuDisplay();
    return;
  }
  // The backup comes before the first change, so undo returns to the curve as it was before the
  // entry, not to a half-typed value.
  if (!EntryBackedUp) {
    CeBackupChannel(TimewarpEditor);
    EntryBackedUp = 1;
    EntryAmount = TimewarpEntryNumeric.FloatValue;
  }
  const float n = float(current());
  if (amountMode()) {
    const float amount = TimewarpEntryNumeric.FloatValue;
    // An amount adds to or multiplies what is there, so it is applied at code 3 alone; an offset
    // of 5 applied at two codes would move the curve by 10. Zero is passed over because scaling by
    // it would collapse the values or the key times. Scaling in time is done about the first key,
    // so a curve without keys is left as it is.
    if (code == 3 && amount != 0.0f) {
      if (TimewarpChModeValue == 1) ChOffset(c, 0, amount);
      else if (TimewarpChModeValue == 8) ChScaleValues(c, 0, amount);
      else if (ChKeyStruct* first = ChGetKeyFromIndex(c, 0)) ChScaleFrames(c, ChKeyGetFrame(first), amount);
      ChCallPrivateCallback(c, 1, -1, n);
      ChCallUpdateCallback(c, n);
      TimewarpRefreshValues();
      TimewarpDirty = 1;
    }
  } else {
    ChSetValue(c, TimewarpEntryNumeric.FloatValue);
    // Code 1 changes the value without making a key; the other codes that get here also make one
    // in auto key.
    if (code != 1 && TimewarpAutoKey) CeChannelSetKey(TimewarpEditor, c);
    TimewarpRefreshValues();
    TimewarpDirty = 1;
  }
  if (code == 2 || code == 3) MenuDisplay();
  else MenuUpdate(EditorItem, 1);
}

// Handles a press on a channel's value in two ways. If the pointer is up after a short wait, the
// keypad opens on the value; if it is still down, the press becomes a drag that changes the value
// until release.
void ValueUpdateCallback(ChannelEditorStruct* editor) {
  ChannelStruct* c = CeGetCurrentChannel(editor);
  if (!c) return;
  // The field given as client data in TimewarpMakeChannels supplies the step. Channels without a
  // field, such as "Timing", use a step of 1.
  const NumericRecord* field = static_cast<const NumericRecord*>(ChGetClientData(c));
  const float step = field ? field->Step : 1.0f;
  // The wait of 25 clock ticks is what separates a tap from a drag.
  sginap(25);
  if (!PointerRead()) {
    NumericEnd();
    if (amountMode()) {
      // An amount is not a value of the channel, so it starts at 0 and may be anything a float can
      // hold. A plain value instead starts at the channel's own and keeps the channel's limits.
      TimewarpEntryNumeric = {{.FloatValue = 0.0f}, {.FloatMin = -3.4028235e38f}, {.FloatMax = 3.4028235e38f}, step};
    } else {
      float lo = 0, hi = 0;
      ChGetValueClipping(c, &lo, &hi);
      TimewarpEntryNumeric = {{.FloatValue = ChGetCurrentValue(c)}, {.FloatMin = lo}, {.FloatMax = hi}, step};
    }
    NumericInit(&TimewarpEntryNumeric, MENU_FLOAT, PickItem ? &PickItem->Status : nullptr, EntryCallback, nullptr,
                0);
    TimewarpDirty = 1;
    return;
  }
  int16_t x0 = PointerX, last = PointerX;
  int32_t p = PointerPressure;
  bool moved = false;
  while (PointerRead()) {
    if (PointerX == last) {
      PointerIdle();
      continue;
    }
    last = PointerX;
    // Averaging with the previous reading smooths the pressure, so the speed of the drag does not
    // jump.
    p = (PointerPressure + p) / 2;
    // Pressure sets the speed. Moving 8 pixels at pressure 100 gives 8 x 2 = 16, halved to 8
    // steps; at pressure 25 it gives 8 x 0.5 = 4, halved to 2 steps.
    const int16_t d = int16_t(int16_t((PointerX - x0) * (p / 50.0)) / 2);
    // x0 stays where it is when the move is too small for a step, so slow movements add up instead
    // of being lost.
    if (d == 0) continue;
    // The backup is made at the first real change: undo takes back the whole drag, and a press
    // that moves nothing leaves no backup.
    if (!moved) CeBackupChannel(editor);
    moved = true;
    ChSetValue(c, ChGetCurrentValue(c) + float(d) * step);
    if (TimewarpAutoKey) CeChannelSetKey(editor, c);
    else ChCallUpdateCallback(c, float(current()));
    x0 = PointerX;
    refreshEditor();
  }
  if (moved) TimewarpRefreshValues();
  TimewarpDirty = 1;
}

// The viewer: the result at the current frame, or the source frame it shows.
void ViewerDisplay() {
  if (TimewarpShow == 0) {
    // A plain redraw shows the picture already rendered; only a change marked in TimewarpDirty
    // costs a render. The source branch does not use the flag, so a change made while the source
    // is shown is rendered when the result is shown again.
    if (TimewarpDirty) {
      TimewarpRenderCurrent();
      ViewingClear();
    }
    if (TimewarpResultA()) ViewingRectWriteBuffer(TimewarpResultA(), TileCurrent, 24);
  } else {
    TimewarpSourceRefresh();
    const float at = TimewarpSourceMode == 0 ? TimewarpSourcePosition(float(current())) : float(current());
    if (sourceLength() > 0) ViewingRectWriteBuffer(TimewarpSourceFrame(at), TileCurrent, 24);
  }
  MenuGhostFunction = [](int32_t) { CursorChange(1); };
}

void SourceDisplay() {
  TimewarpSourceRefresh();
  if (sourceLength() > 0) ViewingRectWriteBuffer(TimewarpSourceFrame(TimewarpSourcePosition(float(current()))), TileCurrent, 24);
}

void KeyPress(int16_t key) {
  int32_t v = -1;
  // Setting bit 0x20 turns an ASCII capital into its small letter, so both cases work. The values
  // are menu mode numbers, which applyEditMode maps for the editor.
  switch (key | 0x20) {
    case 'a': v = 2; break;
    case 'b': v = 5; break;
    case 'c': v = 11; break;
    case 'd': v = 3; break;
    case 'm': v = 0; break;
    case 'p': v = 9; break;
    case 's': v = 4; break;
    case 'u': v = 6; break;
    case 'z': v = 10; break;
    default: return;
  }
  if (v == TimewarpChModeValue) return;
  TimewarpChModeValue = v;
  TimewarpChMode();
}

void openViewer() {
  // The viewer is opened once and kept, but its functions are set at each opening because
  // TimewarpTimeLine replaces the display function while it drags.
  if (!TimewarpViewer) TimewarpViewer = ViewingOpen();
  ViewingSetViewer(TimewarpViewer);
  ViewingSetDisplayFunction(ViewerDisplay);
  ViewingSetGhostFunction([] { CursorChange(1); });
  ViewingKeyboardSet(KeyPress, nullptr);
  ViewingSetFrameBuffer(1);
}

void fillParamsFromSettings() {
  Params.mix = TimewarpMixNumeric.FloatValue;
  Params.renderMode = TimewarpFieldMode;
  // The old copy goes before the new one is stored. Params gets a copy rather than the live tree,
  // so later editing on the page cannot change the curves it holds.
  if (Params.channel) ChDispose(&Params.channel);
  Params.channel = ChCopy(TimewarpChannels[0]);
}

// Makes a reverse by lending the timewarp's own fields to TimewarpProcess: length mode, frames
// rather than fields, no mix and a negative length. A 120-frame clip is asked for as -120. The
// four settings are saved first and put back at the end, so the user's timewarp setup is not
// replaced by those of the reverse.
void reverseProcess() {
  const int32_t mode = TimewarpLengthMode, length = TimewarpLengthNumeric.Value, field = TimewarpFieldMode;
  const float mix = TimewarpMixNumeric.FloatValue;
  TimewarpLengthMode = 0;
  TimewarpLengthNumeric.Value = -(FrontClipPtr ? FrontClipPtr->Frames : 0);
  TimewarpFieldMode = 0;
  TimewarpMixNumeric.FloatValue = 0.0f;
  TimewarpSetupRender();
  TimewarpProcess();
  if (Params.clip) SoftClipCommit(Params.clip, DestinationReel, DestinationIndex);
  TimewarpLengthMode = mode;
  TimewarpLengthNumeric.Value = length;
  TimewarpFieldMode = field;
  TimewarpMixNumeric.FloatValue = mix;
}

// Navigation steps end by refreshing the curves at the new frame.
void go(int32_t n) {
  // The number is held to the output range before it is stored, and stored before
  // TimewarpFrameChanged, which works from the current frame.
  if (n < 1) n = 1;
  if (n > framesValue()) n = framesValue();
  current() = n;
  TimewarpFrameChanged(0);
  MenuDisplay();
}

void TimewarpFirst() { go(1); }
void TimewarpLast() { go(framesValue()); }
void TimewarpStepBackward() {
  if (current() > 1) go(current() - 1);
}
void TimewarpStepForward() {
  if (current() < framesValue()) go(current() + 1);
}
void toKey(int32_t next) {
  int32_t n = 0;
  ChannelStruct* c = TimewarpEditor ? CeGetCurrentChannel(TimewarpEditor) : nullptr;
  // The search covers the current channel within the output range, backward for 0 and forward for
  // 1. When no key is found the frame stays where it is.
  if (ChStepToKey(c, current(), next, 1, framesValue(), &n)) go(n);
}
void TimewarpPreviousKey() { toKey(0); }
void TimewarpNextKey() { toKey(1); }
void play(int32_t step) {
  // The press that started playing has to end first, because a press is also what stops the loop.
  PointerWaitOff();
  if (PointerRead()) return;
  for (;;) {
    const int32_t n = current() + step;
    // The next frame is tested before it is stored, so playing ends on the first or last frame and
    // never leaves the range.
    if (n < 1 || n > framesValue()) return;
    current() = n;
    TimewarpFrameChanged(0);
    MenuUpdate(&TimewarpFrameNumeric, 0);
    ViewingDraw(1);
    if (PointerRead()) return;
  }
}
void TimewarpBackward() { play(-1); }
void TimewarpForward() { play(1); }

void TimewarpTimeLine() {
  const int16_t left = PickItem ? PickItem->ScreenX : 0, width = PickItem && PickItem->Width > 0 ? PickItem->Width : 1;
  // During the drag the viewer shows source frames, which need no render of the result. The normal
  // display comes back on release, and only then are the curves brought to the new frame.
  ViewingSetDisplayFunction(SourceDisplay);
  while (PointerRead()) {
    // Maps the pointer across the item to a frame. With 101 frames and a width of 200, a pointer
    // 50 from the left gives 100 x 50 / 200 + 1 = 26. A pointer outside the item is caught by the
    // two limits that follow.
    int32_t n = int32_t(float(framesValue() - 1) * float(PointerX - left) / float(width) + 1.0f);
    if (n < 1) n = 1;
    if (n > framesValue()) n = framesValue();
    current() = n;
    MenuUpdate(&TimewarpFrameNumeric, 0);
    ViewingDraw(1);
  }
  ViewingSetDisplayFunction(ViewerDisplay);
  TimewarpFrameChanged(0);
}

void TimeLineDisplay() {
  const int32_t F = framesValue();
  // A single frame sits at the left end, which also avoids dividing by F - 1 = 0. Otherwise frame
  // 51 of 101 stands halfway along the canvas.
  const int16_t offset =
      F == 1 ? 0 : int16_t((double(current()) - 1.0) / (double(F) - 1.0) * double(ButtonCanvasRight - ButtonCanvasLeft - 3));
  uint8_t colour = 0;
  if (MenuItem) colour = MenuItem->Status == 1 ? MenuItem->ActiveColor : MenuItem->InActiveColor;
  cpack(MenuColors[colour].Display);
  const int16_t x = int16_t(ButtonCanvasLeft + offset);
  rectfi(x, ButtonCanvasBottom, Icoord(x + 4), ButtonCanvasTop);
}

// The three length items show their value through their first title; positive values are
// preceded by a blank so that signs line up.
void LengthTitle() {
  if (!MenuItem || !MenuItem->Function) return;
  char title[96];
  // The number comes from the item's row in the menu table: 0 for TimewarpLength, 1 for
  // TimewarpPercent and 2 for TimewarpTime. It lets the three rows share this function.
  switch (MenuItem->Function->Value) {
    case 0: MenuFormatTitleInt(title, sizeof title, MenuItem, TimewarpLengthNumeric.Value); break;
    case 1: MenuFormatTitleInt(title, sizeof title, MenuItem, TimewarpPercentNumeric.Value); break;
    default: MenuFormatTitleDouble(title, sizeof title, MenuItem, TimewarpTimeNumeric.FloatValue); break;
  }
  const double v = MenuItem->Function->Value == 0   ? TimewarpLengthNumeric.Value
                   : MenuItem->Function->Value == 1 ? TimewarpPercentNumeric.Value
                                                    : TimewarpTimeNumeric.FloatValue;
  char shown[100];
  std::snprintf(shown, sizeof shown, "%s%s", v > 0 ? " " : "", title);
  MenuDrawItemTitle(shown);
}

void FrameField(int32_t code) {
  // On the page, codes 0 and 1 only redraw the field; the curves are evaluated at the new frame
  // for codes above 1.
  if ((code == 0 || code == 1) && !TimewarpConstantSpeed) MenuUpdate(&TimewarpFrameNumeric, 1);
  if (code > 1) TimewarpFrameChanged(0);
}

void FramesField(int32_t code) {
  // The frame field's limit follows the count even while it is being typed. The curves wait for a
  // finished entry, since scaling them for each digit would distort them.
  TimewarpFrameNumeric.Max = framesValue();
  if (code <= 1) return;
  if (current() > framesValue()) {
    current() = framesValue();
    TimewarpFrameChanged(0);
  }
  Params.length = framesValue();
  // The curves are stretched from the length they had to the new one, and only then is the new
  // length remembered. Storing it first would make both lengths equal and leave the curves
  // unscaled.
  TimewarpScaleChannel(LastEditedLength, framesValue());
  LastEditedLength = framesValue();
}

// A finished field edit gives its curve the value, with a key at the current frame in auto key.
void curveTakes(ChannelStruct* c, float value) {
  ChSetValue(c, value);
  if (TimewarpAutoKey) ChKey(c, float(current()), 1);
}

void MixField(int32_t code) {
  if (code <= 1) return;
  TimewarpDirty = 1;
  // At constant speed there is no curve to give the mix to; TimewarpProcess reads it straight from
  // the field.
  if (!TimewarpConstantSpeed) curveTakes(TimewarpChannels[3], TimewarpMixNumeric.FloatValue);
}
void PreTrailField(int32_t code) {
  if (code <= 1) return;
  TimewarpDirty = 1;
  curveTakes(TimewarpChannels[5], TimewarpPreTrailNumeric.FloatValue);
}
void PostTrailField(int32_t code) {
  if (code <= 1) return;
  TimewarpDirty = 1;
  curveTakes(TimewarpChannels[6], TimewarpPostTrailNumeric.FloatValue);
}
void PreWeightField(int32_t code) {
  if (code <= 1) return;
  TimewarpDirty = 1;
  curveTakes(TimewarpChannels[7], float(TimewarpPreWeightNumeric.Value));
}
void PostWeightField(int32_t code) {
  if (code <= 1) return;
  TimewarpDirty = 1;
  curveTakes(TimewarpChannels[8], float(TimewarpPostWeightNumeric.Value));
}

void DirtyRedraw() {
  TimewarpDirty = 1;
  MenuDisplay();
}

void ChEditDisplay() {
  if (!TimewarpEditor) return;
  // The layout is made once, with the menu's font and a margin of ten frames on either side: 30
  // output frames show from -10 to 40.
  if (EditorFirstDisplay) {
    TimewarpResetChannels();
    CeSetOrtho(TimewarpEditor, -10.0f, float(framesValue()) + 10.0f, 0.0f, 50.0f);
    CeInitTrackDisplay(TimewarpEditor, 20, MenuCurrentFontHeight);
    CeInitHierarchyDisplay(TimewarpEditor, 200, 15);
    CcSetXGridStep(CeGetTrackCanvas(TimewarpEditor), 0);
    CcSetYGridStep(CeGetTrackCanvas(TimewarpEditor), 0);
    CeSetFontHandle(TimewarpEditor, MenuCurrentFont);
  }
  CeSetViewport(TimewarpEditor, ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom, ButtonCanvasTop);
  // Framing waits until the viewport is set, because it fits the curves to the canvas. The flag is
  // therefore tested a second time and cleared afterwards.
  if (EditorFirstDisplay) CeFrameCanvas(TimewarpEditor, 0);
  EditorFirstDisplay = 0;
  drawEditor();
  GraphicsScreen();
}

void ChEditPress() {
  if (TimewarpEditor) CeHandlePointerPress(TimewarpEditor);
}

void setSelectedTypes(void (*set)(ChannelStruct*, int32_t), int32_t type) {
  // Without an editor the walk starts at the root of the tree. ChGetNext keeps its place in state,
  // which must start at 0, and groups are passed over because they have no curve.
  ChannelStruct* top = TimewarpEditor ? CeGetTopLevelChannel(TimewarpEditor) : TimewarpChannels[0];
  int32_t state = 0;
  for (ChannelStruct* c = top; c; c = ChGetNext(top, c, &state))
    if (ChGetSelected(c) && !ChIsGroup(c)) set(c, type);
  TimewarpDirty = 1;
}
void ChInterpType() { setSelectedTypes(ChSetInterpType, InterpSetting); }
void ChExtrapType() { setSelectedTypes(ChSetExtrapType, ExtrapSetting); }

// The shared path of the editor commands: nothing happens without an editor, and afterwards the
// result is marked for rendering and the editor's item redrawn.
void withEditor(void (*fn)(ChannelEditorStruct*)) {
  if (!TimewarpEditor) return;
  fn(TimewarpEditor);
  TimewarpDirty = 1;
  MenuUpdate(EditorItem, 1);
}
void ChUndo() { withEditor(CeUndoChannel); }
void ChFrameAll() { withEditor([](ChannelEditorStruct* e) { CeFrameCanvas(e, 0); }); }
void ChFrameSelection() { withEditor([](ChannelEditorStruct* e) { CeFrameCanvas(e, 1); }); }
void ChSetKey() { withEditor(CeSelectedChannelAddKey); }
void ChRemoveKey() { withEditor(CeSelectedChannelRemoveKey); }
void ChToggleViews() {
  if (!TimewarpEditor) return;
  if (CeGetCurrentCanvas(TimewarpEditor) == CeGetSplineCanvas(TimewarpEditor)) CeSetTrackCanvas(TimewarpEditor);
  else CeSetSplineCanvas(TimewarpEditor);
  refreshEditor();
}
void ChResetSelected() {
  if (TimewarpEditor) CeSelectedChannelReset(TimewarpEditor);
  // Passing 0 gives the defaults to the selected channels alone, so unselected curves keep their
  // keys.
  TimewarpDefaultKeys(0);
  TimewarpDirty = 1;
  refreshEditor();
}
void ChCopyChannel() {
  if (TimewarpEditor) CeCopyChannel(TimewarpEditor);
}
void ChPasteChannel() {
  if (!TimewarpEditor || !CePasteChannel(TimewarpEditor)) ringbell();
}
void ResetConfirm() {
  MessageDisplay(MessageTimewarpReset);
  // The reset is done in the function handed to MenuCheckConfirm, so it depends on the user's
  // confirmation.
  MenuCheckConfirm([] {
    TimewarpResetChannels();
    MenuDisplay();
  });
}

void LengthField(int32_t code) { TimewarpLengthChanged(int16_t(code)); }
void PercentField(int32_t code) { TimewarpPercentChanged(int16_t(code)); }
void TimeField(int32_t code) { TimewarpTimeChanged(int16_t(code)); }

void SourceModeChanged() { ViewingDraw(1); }

void SoftEditTWCurve() {
  // The soft edit's viewer is remembered before openViewer makes another one current. TimewarpEnd
  // gives it back.
  SoftEditViewer = ViewingGetCurrentViewer();
  TimewarpSoftEditCurveInit();
  SoftCurveMode = 1;
  openViewer();
  PushMenuByName("TimewarpEdit");
  MenuDisplay();
}

}  // namespace

int32_t TimewarpEditing() { return Editing; }

bool TimewarpViewerIsCurrent() { return TimewarpViewer && ViewingGetCurrentViewer() == TimewarpViewer; }

void TimewarpMakeChannels() {
  // The root shows that the tree exists. It is stored on the first turn of the loop below, so when
  // TimewarpResetChannels calls back here at the end, this test returns at once instead of
  // starting a second tree.
  if (TimewarpChannels[0]) return;
  struct Row {
    int index;
    const char* name;
    int father;
    NumericRecord* field;
  };
  // Created in this order, which the setup files keep.
  static const Row rows[TimewarpChannelCount] = {
      {0, "TimeWarp", -1, nullptr},  {1, "Timing", 0, nullptr},
      {2, "Mix", 0, nullptr},        {3, "Mix", 2, &TimewarpMixNumeric},
      {4, "Trail", 0, nullptr},      {5, "Pre_Trail", 4, &TimewarpPreTrailNumeric},
      {7, "Pre_Weight", 4, &TimewarpPreWeightNumeric}, {6, "Post_Trail", 4, &TimewarpPostTrailNumeric},
      {8, "Post_Weight", 4, &TimewarpPostWeightNumeric},
  };
  // A father must stand before its children in the table, since its channel is looked up as the
  // child is made. The field is passed both to the update callback and as client data, where
  // ValueUpdateCallback finds its step.
  for (const Row& r : rows) {
    ChannelStruct* c = ChAllocate(r.name);
    TimewarpChannels[r.index] = c;
    if (r.father >= 0) ChSetFather(c, TimewarpChannels[r.father]);
    ChSetUpdateCallback(c, ChannelUpdate, r.field);
    ChSetClientData(c, r.field);
  }
  ChSetCollapsed(TimewarpChannels[2], 1);
  ChSetCollapsed(TimewarpChannels[4], 1);
  // If no editor exists yet, TimewarpInit attaches the tree when it makes one.
  if (TimewarpEditor) {
    CeAddChannel(TimewarpEditor, TimewarpChannels[0]);
    CeSetTopLevelChannel(TimewarpEditor, TimewarpChannels[0]);
  }
  TimewarpResetChannels();
}

void TimewarpInit() {
  if (!TimewarpEditor) {
    TimewarpEditor = CeAllocate();
    CeSetPointerFunction(TimewarpEditor, PointerGet);
    CeSetPrefFlag(TimewarpEditor, 6, 1);
    applyEditMode();
    CeSetExposeCallback(TimewarpEditor, ExposeCallback, nullptr);
    CeSetValueUpdateCallback(TimewarpEditor, ValueUpdateCallback);
  }
  // Channels made before the editor, for instance by loading a setup, are attached here. If there
  // are none, TimewarpMakeChannels makes and attaches them, so a first call attaches the tree once
  // either way.
  if (TimewarpChannels[0]) {
    CeAddChannel(TimewarpEditor, TimewarpChannels[0]);
    CeSetTopLevelChannel(TimewarpEditor, TimewarpChannels[0]);
  }
  TimewarpMakeChannels();
  Taken = Snapshot{};
}

void TimewarpUnInit() {}

void TimewarpResetChannels() {
  TimewarpMakeChannels();
  InterpSetting = 1;
  ExtrapSetting = 0;
  if (TimewarpEditor) {
    CeSetCurrentFrame(TimewarpEditor, 1.0f);
    CeSetCurrentChannel(TimewarpEditor, TimewarpChannels[1]);
  }
  // The value ranges are set before the default keys so that the keys fall within them. The 0.5
  // makes the upper limit equal to the value of the default last key, at half a frame past the
  // end.
  timingRange(0.5);
  ChSetValueClipping(TimewarpChannels[5], 1, TimewarpPreTrailNumeric.FloatMin, TimewarpPreTrailNumeric.FloatMax);
  ChSetValueClipping(TimewarpChannels[6], 1, TimewarpPostTrailNumeric.FloatMin, TimewarpPostTrailNumeric.FloatMax);
  ChSetValueClipping(TimewarpChannels[7], 1, 0.0f, 100.0f);
  ChSetValueClipping(TimewarpChannels[8], 1, 0.0f, 100.0f);
  ChSetValueClipping(TimewarpChannels[3], 1, TimewarpMixNumeric.FloatMin, TimewarpMixNumeric.FloatMax);
  TimewarpDefaultKeys(1);
  if (TimewarpEditor) CeBackupChannel(TimewarpEditor);
}

void TimewarpDefaultKeys(int32_t all) {
  struct Constant {
    int index;
    float value;
  };
  // The constants that stand for no effect of editing: full trails and weights, and a mix of 2,
  // each held over the whole length without keys.
  static const Constant constants[] = {{5, 1.0f}, {6, 1.0f}, {3, 2.0f}, {7, 100.0f}, {8, 100.0f}};
  for (const Constant& k : constants)
    if (all || ChGetSelected(TimewarpChannels[k.index])) constantCurve(TimewarpChannels[k.index], k.value);
  ChannelStruct* t = TimewarpChannels[1];
  if (all || ChGetSelected(t)) {
    ChSetInterpType(t, ChInterpLinear);
    ChSetExtrapType(t, ChExtrapConstant);
    ChClear(t);
    ChSetEaseInOut(t, 0);
    const double L = sourceLength(), F = framesValue() > 0 ? framesValue() : 1;
    // The two keys stand half a frame outside the output range, so each whole frame lies between
    // them. For 100 source frames over 50, they are 1 at frame 0.5 and 101 at frame 50.5: frame 1
    // shows source position 2 and frame 50 shows 100.
    lockedKey(t, 0.5f, float(L * 0.5 / F));
    lockedKey(t, float(F + 0.5), float((F + 0.5) * L / F));
    ChSetValue(t, 1.0f);
    ChSetSelected(t, 1);
  }
  TimewarpFrameChanged(1);
  if (!TimewarpConstantSpeed && TimewarpEditor) CeFrameCanvas(TimewarpEditor, 1);
}

// Keeps the three length fields in agreement. The field of the chosen mode is left as typed and
// the other two are worked out from it. Without a source nothing changes, as there would be no
// length to divide by.
void TimewarpUpdateLengths() {
  const int32_t L = sourceLength();
  if (L <= 0) return;
  const int32_t f = fps();
  switch (TimewarpLengthMode) {
    case 0: {
      const int32_t N = TimewarpLengthNumeric.Value;
      // With 200 source frames, a length of 50 gives 25 percent and, at 25 frames per second, 2
      // seconds. A length of 1 would give 0 percent, so it is shown as 1, or as -1 for a reversed
      // length.
      int32_t p = int32_t(int64_t(N) * 100 / L);
      if (p == 0) p = N < 1 ? -1 : 1;
      TimewarpPercentNumeric.Value = p;
      float t = float(N) / float(f);
      if (t == 0.0f) t = N < 1 ? -1.0f / float(f) : 1.0f / float(f);
      TimewarpTimeNumeric.FloatValue = t;
      break;
    }
    case 1: {
      // 150 percent of 50 source frames gives a length of 75 and, at 25 frames per second, 3
      // seconds. The typed percentage is not recalculated, so rounding to whole frames does not
      // alter it.
      const int32_t N = selectedLength();
      TimewarpLengthNumeric.Value = N;
      TimewarpTimeNumeric.FloatValue = float(N) / float(f);
      break;
    }
    default: {
      const int32_t N = selectedLength();
      TimewarpLengthNumeric.Value = N;
      TimewarpPercentNumeric.Value = int32_t(int64_t(N) * 100 / L);
      break;
    }
  }
}

void TimewarpLengthChanged(int16_t code) {
  int32_t& v = TimewarpLengthNumeric.Value;
  // Zero frames is no length, so the field passes over it: coming from 1 it becomes -1, and coming
  // from a negative length it becomes 1.
  if (v == 0) v = PreviousLength >= 1 ? -1 : 1;
  PreviousLength = v;
  if (code > 1) TimewarpDirty = 1;
  TimewarpUpdateLengths();
}

void TimewarpPercentChanged(int16_t code) {
  int32_t& v = TimewarpPercentNumeric.Value;
  // Zero is passed over as for the length, here to 5 or -5, which is the field's step.
  if (v == 0) v = PreviousPercent >= 1 ? -5 : 5;
  PreviousPercent = v;
  if (code > 1) TimewarpDirty = 1;
  TimewarpUpdateLengths();
}

void TimewarpTimeChanged(int16_t code) {
  float& v = TimewarpTimeNumeric.FloatValue;
  const float f = float(fps());
  // A time of less than one frame becomes exactly one frame, with its sign taken from the
  // direction of the change. At 25 frames per second, 0.01 s reached from above becomes -0.04 s,
  // and reached from below it becomes 0.04 s.
  if (framesOfTime(v) == 0) v = v < PreviousTime ? -1.0f / f : 1.0f / f;
  PreviousTime = v;
  if (code > 1) TimewarpDirty = 1;
  TimewarpUpdateLengths();
}

void TimewarpProcess() {
  int32_t N = 0;
  // Reopening the page with the same settings keeps the edited curve and its length, which the
  // frames field may have changed since. Any changed setting gives a new length and, on the page,
  // new default curves.
  const bool reuse = Editing && !changed() && !NoEditedLength;
  if (reuse) {
    N = LastEditedLength;
  } else {
    N = selectedLength();
    if (!TimewarpConstantSpeed) {
      ResetPending = 1;
      LastEditedLength = N;
    }
  }
  if (NoEditedLength) {
    LastEditedLength = N;
    NoEditedLength = 0;
  }
  if (Params.channel) ChDispose(&Params.channel);
  // The new Params has no channel, so a clip made at constant speed carries no curve. The previous
  // copy must be disposed of first because this assignment overwrites the pointer to it.
  Params = TWParams{clipObject(FrontClipPtr), TimewarpMixNumeric.FloatValue, N, TimewarpFieldMode, nullptr,
                    DestinationReel, nullptr};
  TimewarpSetupRender();
  TimewarpDirty = 1;
  TimewarpFrameChanged(1);
  if (!Editing) {
    TimewarpConstantSpeed = 1;
    TimewarpLengthNumeric.Value = N;
    TimewarpFramesNumeric.Value = N;
    TimewarpCreateClip(&Params);
  } else {
    // The viewer installs its key handlers: this menu gets back its own.
    const MenuKeyboardHandlers keys = MenuKeyboardHandlersNow();
    openViewer();
    sourceFromFront();
    TimewarpConstantSpeed = 0;
    // The animated curve runs over N output frames: a non-positive length gives one.
    TimewarpFramesNumeric.Value = N > 0 ? N : 1;
    TimewarpFrameNumeric.Max = TimewarpFramesNumeric.Value;
    // The frames field rescales the curve from the length the page opens with.
    LastEditedLength = TimewarpFramesNumeric.Value;
    PushMenuByName("TimewarpEdit", keys);
    // A curve made over no source is made again over the clip the page opens with.
    if (ResetPending || curveOverNothing()) {
      TimewarpResetChannels();
      ResetPending = 0;
    }
    MenuDisplay();
  }
  // Taken last, so the next comparison is with the values this run leaves in the fields.
  takeSnapshot();
}

MoClip* TimewarpCreateClip(TWParams* params) {
  const int32_t f = current() >= 1 ? current() : 1;
  if (!params->source) return nullptr;
  // Rendering starts at the current frame, so the frames before it are taken off the length and
  // passed on as an offset. At frame 11, a length of 100 becomes 90 and a length of -100 becomes
  // -90, both with offset 10.
  const long length = params->length < 0 ? params->length + f - 1 : params->length - f + 1;
  MoClip* clip = timewarpCreate(params->source, params->mix, RenderingModes(params->renderMode), length,
                                params->channel, f - 1);
  params->clip = clip;
  if (clip) {
    try {
      softRender(clip, ComputeModes(GlobalComputeMode));
      softMove(clip, params->destinationReel, DestinationIndex);
    } catch (...) {
      // A render that fails (a full store) or a reel that refuses the clip (full) leaves no
      // clip: held by nothing, still on the hidden reel, it goes with the frames it had
      // rendered.
      params->clip = nullptr;
      // A reference is taken just to be dropped, since dropping the last one is what lets go of a
      // clip that has no holder.
      objRef(clip);
      objUnref(clip);
      throw;
    }
    softCenter(clip, 0);
  }
  return clip;
}

void TimewarpForceProcess() {
  // The press on the item is let go first, as the other modules' processes do: a mouse button
  // still held is a stop, and the render would end after its first frame.
  PointerWaitOff();
  // A front clip deleted under the page took its clip object with it.
  if (!TimewarpSourceRefresh()) Params.source = nullptr;
  fillParamsFromSettings();
  // The frame count is read again because loading a setup changes it without going through
  // FramesField.
  Params.length = framesValue();
  TimewarpCreateClip(&Params);
}

void TimewarpChMode() {
  // The editor gets its mode first, since EditorGhost asks the editor for it to choose the cursor.
  applyEditMode();
  EditorGhost(0);
  MenuDisplay();
}

void TimewarpSelect() {
  TimewarpTimeNumeric.FloatMin = 1.0f / float(fps());
  // The old source is dropped before the user is asked, so a selection given up halfway does not
  // leave the previous clip as the source.
  TimewarpSourceKeep(nullptr, nullptr, 0);
  TimewarpConstantSpeed = 1;
  SameUsed = 0;
  Editing = 0;
  ClipSelect(0, 10);
  if (!ClipSelect(1, 9)) return;
  sourceFromFront();
  TimewarpUpdateLengths();
  if (!ClipSelect(0x20, 5)) return;
  DestinationIndex = DestinationClip;
  // Saved after both selections have succeeded, so TimewarpSame never finds a set that was only
  // half chosen.
  ClipSetSave(&TimewarpSet);
  TimewarpProcess();
}

void TimewarpSame() {
  SameUsed = 1;
  if (!TimewarpSet.Valid) Error(ErrorNoSelection);
  ClipSetFind(&TimewarpSet);
  // Taken after ClipSetFind, so the source is the front clip of the saved set rather than the one
  // that was in front before.
  sourceFromFront();
  TimewarpUpdateLengths();
  if (!ClipSelect(0x20, 5)) ErrorAbort();
  TimewarpProcess();
}

void TimewarpEdit() {
  if (!SameUsed) ClipSetSave(&TimewarpSet);
  if (!ClipSelect(0x20, 5)) ErrorAbort();
  TimewarpConstantSpeed = 0;
  // Editing has to be set before TimewarpProcess, which reads it to choose the page over making a
  // clip at once.
  Editing = 1;
  TimewarpProcess();
}

void ReverseSelect() {
  TimewarpConstantSpeed = 1;
  if (!ClipSelect(0x21, 6)) return;
  sourceFromFront();
  // The destination index is stored before reverseProcess, which uses it to commit the finished
  // clip.
  DestinationIndex = DestinationClip;
  ClipSetSave(&ReverseSet);
  reverseProcess();
}

void ReverseSame() {
  TimewarpConstantSpeed = 1;
  if (!ReverseSet.Valid) Error(ErrorNoSelection);
  ClipSetFind(&ReverseSet);
  if (!ClipSelect(0x20, 1)) ErrorAbort();
  sourceFromFront();
  reverseProcess();
}

namespace {
// What leaving the page ends, however it is left.
void endCurveEdit() {
  SoftCurveMode = 0;
  // The load, save and remove requests share this name buffer, so it is emptied when the page is
  // left.
  Library_File[0] = 0;
  MenuGhostFunction = nullptr;
}
}  // namespace

void TimewarpEnd() {
  // The item's second title means leaving without keeping the changes. That choice has to be
  // confirmed; if it is not, the page stays open.
  const bool discard = PickItem && PickItem->TitleCurrent != 0;
  if (discard && !MenuCheckConfirm(nullptr)) {
    MessageDisplay(0, "CONFIRM : ABORTED");
    return;
  }
  if (SoftCurveMode) {
    if (SoftEditViewer) ViewingSetViewer(SoftEditViewer);
    PlayResetViewer(-1);
    ViewingDraw(1);
  }
  PushMenu(-1);
  MenuDisplay();
  if (!discard) {
    fillParamsFromSettings();
    ClipStruct* montage = SoftEditGetClipStruct();
    // The settings go into the clip only when the page was opened by the soft edit and both the
    // clip and its montage exist. In other cases they stay in Params.
    if (SoftCurveMode && SoftClip && montage) {
      timewarpSetRenderMode(SoftClip, RenderingModes(Params.renderMode));
      timewarpSetMixFactor(SoftClip, Params.mix);
      timewarpSetChannel(SoftClip, Params.channel);
      SoftEditUpdateMenus();
      // The montage holding the edited shot renders again on the soft edit's reel, once the
      // press on the item is let go (a held button would stop it). A render that fails (a
      // full store) has closed the page all the same: the curve edit ends too.
      PointerWaitOff();
      try {
        if (montage->SoftClip) SoftEditRender(montage->SoftClip, 19, -1);
      } catch (...) {
        endCurveEdit();
        throw;
      }
      ReelUpdate(19);
    }
  }
  endCurveEdit();
  MenuDisplay();
}

// Fills the page from a clip of the soft edit. The lengths and the source are set before the
// curves, because the default timing curve and the value range are worked out from them. Without a
// clip the fields keep their values.
void TimewarpSoftEditCurveInit() {
  TimewarpMakeChannels();
  MoClip* clip = SoftEditGetTWSoftClip();
  SoftClip = clip;
  if (!clip) return;
  MoClip* input = softGetInputClipAt(clip, 0, nullptr);
  ClipRecord* rec = input ? softGetCoordinates(input, nullptr, nullptr) : nullptr;
  TimewarpInfoStruct info{};
  timewarpGetInfo(clip, &info);
  TimewarpConstantSpeed = 0;
  const long frames = softGetLength(clip);
  TimewarpFramesNumeric.Value = int32_t(frames > 0 ? frames : 1);
  TimewarpFieldMode = info.renderMode == RENDER_FIELDS ? 1 : 0;
  TimewarpMixNumeric.FloatValue = info.mixFactor;
  TimewarpSourceKeep(rec, nullptr, int32_t(input ? softGetLength(input) : 0));
  // The clip's curves already span its length, so the frames field has to scale from there.
  LastEditedLength = TimewarpFramesNumeric.Value;
  TimewarpSetupRender();
  if (!info.channel) {
    TimewarpResetChannels();
  } else {
    // The fields show the clip's curves, the values typed without a key included; its mix is
    // the one the clip keeps.
    ChCopyInnarsNoCB(info.channel, TimewarpChannels[0]);
    TimewarpTakeLoadedValues();
    TimewarpMixNumeric.FloatValue = info.mixFactor;
  }
  // Widens the upper limit by half a frame over the one a reset gives: for 100 source frames over
  // 50 output frames it goes from 101 to 102.
  timingRange(1.0);
  TimewarpDirty = 1;
  TimewarpFrameChanged(1);
}

void TimewarpUpdateLastEditedLength(long length) { LastEditedLength = int32_t(length); }

void TimewarpScaleChannel(long oldLength, long newLength) {
  // Equal lengths need no scaling, and an old length of zero or less could not be divided by.
  if (oldLength == newLength || oldLength <= 0 || !TimewarpChannels[0]) return;
  // Scaling about the first timing key keeps the start of the curve in place. From 50 to 100
  // frames with that key at 0.5, the last one moves from 50.5 to (50.5 - 0.5) x 2 + 0.5 = 100.5.
  float pivot = 0.0f;
  if (ChKeyStruct* k = ChGetKeyFromIndex(TimewarpChannels[1], 0)) pivot = ChKeyGetFrame(k);
  ChScaleFrames(TimewarpChannels[0], pivot, float(double(newLength) / double(oldLength)));
  TimewarpRefreshValues();
  TimewarpDirty = 1;
  MenuUpdate(EditorItem, 1);
  if (TimewarpEditor) CeFrameCanvas(TimewarpEditor, 0);
}

namespace {

// The three requests differ only in what they do with the chosen name. Loading from here passes 1,
// so a file that cannot be opened is reported to the user.
LibraryDescriptor LoadRequest = {{Library_File, LibraryPathSize, 0, [](char* name) { TimewarpLoadChannel(name, 1); }},
                                 TimewarpDirectory, TimewarpExtension};
LibraryDescriptor SaveRequest = {{Library_File, LibraryPathSize, 0, [](char* name) { TimewarpSaveFromLibrary(name); }},
                                 TimewarpDirectory, TimewarpExtension};
LibraryDescriptor RemoveRequest = {{Library_File, LibraryPathSize, 0, [](char* name) { LibraryRemoveAll(name); }},
                                   TimewarpDirectory, TimewarpExtension};

constexpr uint32_t Button = MENU_BUTTON, FileRequest = MENU_STRING, Toggle = MENU_TOGGLE, Int = MENU_INT,
                   Float = MENU_FLOAT;

}  // namespace

// Ties the name of each menu item to its variable and its functions. Rows that share a variable
// differ in the number after their functions: TimewarpShowFront has 1 and TimewarpShowResult 0 for
// TimewarpShow. The numbers must agree with the code that tests them, as in ViewerDisplay and
// LengthTitle, and the closing entry must stay last.
MenuFunctionRecord TimewarpMenuFunctions[] = {
    {"TimewarpForceProcess", Button, 0x21a, nullptr, TimewarpForceProcess, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ReverseSelect", Button, 0x29a, nullptr, ReverseSelect, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ReverseSame", Button, 0x21a, nullptr, ReverseSame, ErrorAbort, 0, nullptr, MenuPickRect, nullptr},
    {"TimewarpSelect", Button, 0x29a, nullptr, TimewarpSelect, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimewarpSame", Button, 0x21a, nullptr, TimewarpSame, ErrorAbort, 0, nullptr, MenuPickRect, nullptr},
    {"TimewarpEdit", Button, 0x21a, nullptr, TimewarpEdit, ErrorAbort, 0, nullptr, MenuPickRect, nullptr},
    {"TimewarpOn", Toggle, 0x21a, &TimewarpConstantSpeed, nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"TimewarpEnd", Button, 0x29a, nullptr, nullptr, TimewarpEnd, 0, nullptr, MenuPickRect, nullptr},
    {"TimewarpDisplay", Button, 0, nullptr, ViewingPC, nullptr, 0, ViewingDisplay, ViewingMenuPickBuffer,
     [](int32_t) { ViewingGhost(); }},
    {"TimewarpReset", Button, 0x21a, nullptr, ResetConfirm, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimewarpSetMenu", Int, 0x213, &TimewarpMenuPage, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimewarpLoad", FileRequest, 0x28e, &LoadRequest, LibraryFileInit, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimewarpSave", FileRequest, 0x28e, &SaveRequest, LibraryFileInit, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimewarpRemove", FileRequest, 0x28e, &RemoveRequest, LibraryFileInit, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimewarpShowFront", Int, 0x213, &TimewarpShow, nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"TimewarpShowResult", Int, 0x213, &TimewarpShow, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimewarpFrameMode", Toggle, 0x343, &TimewarpFieldMode, TimewarpResetCache, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"TimewarpFieldMode", Toggle, 0x343, &TimewarpFieldMode, TimewarpResetCache, nullptr, 1, nullptr, MenuPickRect,
     nullptr},
    {"TimewarpSourceMode", Int, 0x213, &TimewarpSourceMode, SourceModeChanged, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"TimewarpMix", Float, 0x226, &TimewarpMixNumeric, MixField, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TWLengthMode", Int, 0x213, &TimewarpLengthMode, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimewarpLength", Int, 0x226, &TimewarpLengthNumeric, LengthField, nullptr, 0, LengthTitle, MenuPickRect,
     nullptr},
    {"TimewarpPercent", Int, 0x226, &TimewarpPercentNumeric, PercentField, nullptr, 1, LengthTitle, MenuPickRect,
     nullptr},
    {"TimewarpTime", Float, 0x226, &TimewarpTimeNumeric, TimeField, nullptr, 2, LengthTitle, MenuPickRect, nullptr},
    {"TimewarpFrame", Int, 0x226, &TimewarpFrameNumeric, FrameField, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimewarpTimeLine", Button, 0x212, &TimewarpFrameNumeric, TimewarpTimeLine, nullptr, 0, TimeLineDisplay,
     MenuPickRect, nullptr},
    {"TimewarpFrames", Int, 0x226, &TimewarpFramesNumeric, FramesField, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimewarpSoftFrames", Int, 0x22, &TimewarpFramesNumeric, FramesField, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"TimewarpFirst", Button, 0x21a, nullptr, TimewarpFirst, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimewarpPreviousKey", Button, 0x21a, nullptr, TimewarpPreviousKey, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimewarpStepBackward", Button, 0x21a, nullptr, TimewarpStepBackward, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"TimewarpBackward", Button, 0x21a, nullptr, TimewarpBackward, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimewarpForward", Button, 0x21a, nullptr, TimewarpForward, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimewarpStepForward", Button, 0x21a, nullptr, TimewarpStepForward, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimewarpNextKey", Button, 0x21a, nullptr, TimewarpNextKey, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimewarpLast", Button, 0x21a, nullptr, TimewarpLast, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimewarpSpreadAnim", Toggle, 0x213, &TimewarpTrailMode, DirtyRedraw, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"TimewarpPreTrail", Float, 0x226, &TimewarpPreTrailNumeric, PreTrailField, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"TimewarpPostTrail", Float, 0x226, &TimewarpPostTrailNumeric, PostTrailField, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"TimewarpPreCurve", Toggle, 0x213, &PreCurve, DirtyRedraw, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"TimewarpPostCurve", Toggle, 0x213, &PostCurve, DirtyRedraw, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"TimewarpPreWeight", Int, 0x226, &TimewarpPreWeightNumeric, PreWeightField, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"TimewarpPostWeight", Int, 0x226, &TimewarpPostWeightNumeric, PostWeightField, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"TimewarpChEdit", Button, 0x29a, const_cast<void*>(EditorItem), ChEditPress, nullptr, 0, ChEditDisplay,
     MenuPickRect, EditorGhost},
    {"TimewarpChInterpType", Int, 0x21b, &InterpSetting, ChInterpType, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimewarpChExtrapType", Int, 0x21b, &ExtrapSetting, ChExtrapType, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimewarpChMode", Int, 0x21b, &TimewarpChModeValue, TimewarpChMode, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimewarpChUndo", Button, 0x21a, nullptr, ChUndo, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimewarpChFrameAll", Button, 0x21a, nullptr, ChFrameAll, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimewarpChFrameSelection", Button, 0x21a, nullptr, ChFrameSelection, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"TimewarpChSetKey", Button, 0x21a, nullptr, ChSetKey, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimewarpChRemoveKey", Button, 0x21a, nullptr, ChRemoveKey, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimewarpChToggleViews", Button, 0x21a, nullptr, ChToggleViews, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimewarpChResetSelected", Button, 0x21a, nullptr, ChResetSelected, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimewarpChResetAll", Button, 0x21a, nullptr, ResetConfirm, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimewarpChCopyChannel", Button, 0x21a, nullptr, ChCopyChannel, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimewarpChPasteChannel", Button, 0x21a, nullptr, ChPasteChannel, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimewarpChAutoKey", Toggle, 0x213, &TimewarpAutoKey, nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"TimewarpUpdateMode", Toggle, 0x213, &TimewarpUpdateMode, nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"TimewarpReverse", Toggle, 0x20b, &ReverseToggle, nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"SoftEditTWCurve", Button, 0x29a, nullptr, SoftEditTWCurve, nullptr, 0, nullptr, MenuPickRect, nullptr},
    MENU_TABLE_END,
};
