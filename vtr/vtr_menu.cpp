/*
 * Draws the deck menu's readouts and carries out its clip selection and repeated capture test; the
 * table at the end ties each menu row to its data, action and drawing function. The menu code
 * calls the functions through that table, without arguments, so the drawing functions learn which
 * row they serve from the shared MenuItem and MenuFunction. Row titles double as printf formats
 * and pass through VtrReadoutFormat before a number is put into them. Choosing a clip for output
 * also fills the play range and its duration from the clip's length.
 */
#include "vtr/vtr_menu.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "desktop/audio.h"
#include "desktop/desktop.h"
#include "imgproc/ip_buffer.h"
#include "platform/irisgl/gl.h"
#include "platform/process/process.h"
#include "base/error.h"
#include "base/message.h"
#include "shell/cursor.h"
#include "shell/menu.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "vtr/video.h"
#include "vtr/vtr.h"
#include "vtr/vtr_capture.h"
#include "vtr/vtr_output.h"
#include "zevezazave/frameGeometry.h"
#include "frames/frames.h"
#include "frames/memory.h"

// The number of captures VtrAutoTest makes in one run, 100 unless the menu changes it.
NumericRecord VtrAutoTestNumeric = {{100}, {1}, {10000}, 1.0f};
// The table holds the addresses of these values, so the menu changes them in place and they must
// keep static storage and the type int32_t.
int32_t VtrDumpInProcess = 0, VtrDumpOutProcess = 0;
int32_t VtrAudioDump = 0, VtrAudioA1 = 0, VtrAudioA2 = 0;

namespace {

// Without a current item, without titles or with the title index out of range the text is empty,
// so the drawing functions can run before the menu is set up.
const char* currentTitle() {
  if (!MenuItem || !MenuItem->Titles || MenuItem->TitleCurrent < 0 || MenuItem->TitleCurrent >= MenuItem->TitleCount)
    return "";
  return MenuItem->Titles[MenuItem->TitleCurrent];
}

// The readout's text in the colour of a running capture or output.
void drawReadout(int32_t value, const char* suffix) {
  char text[MenuTitleSize];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  // The format comes from the menu's data and the compiler cannot check it; VtrReadoutFormat makes
  // sure that it takes exactly one int. With the title "%02d", the value 7 and the suffix "*", the
  // row shows 07*.
  int n = std::snprintf(text, sizeof text, VtrReadoutFormat(currentTitle()), value);
#pragma GCC diagnostic pop
  // After a failed snprintf the buffer's content is not to be relied on, and strncat needs a
  // terminated string to append to. Its limit leaves out one byte for the terminator, so a long
  // title cuts the suffix short instead of overrunning the buffer.
  if (n < 0) text[0] = 0;
  std::strncat(text, suffix, sizeof text - std::strlen(text) - 1);
  if (VtrEditActive == 1) MenuDrawItemTitleActive(text);
  else MenuDrawItemTitle(text);
}

// The row's Data is read as an int32_t, so a row drawn with VtrDisplayHMS has to be bound to a
// variable of that type. A row without data shows 0.
int32_t boundValue() {
  return MenuFunction && MenuFunction->Data ? *static_cast<const int32_t*>(MenuFunction->Data) : 0;
}

ClipRecord* destination() { return ReelClipAt(DestinationReel, DestinationClip); }

}  // namespace

// Lets a title through as a format only when it has exactly one conversion and that is a plain %d
// or %i; anything else would make snprintf read an argument that was not passed. "%02d" and "F
// %3d" are kept, while "%s", "%ld", "%*d", "%d:%d" and a title without a conversion give the
// fallback. The result can be the title itself, so it lives no longer than the title does.
const char* VtrReadoutFormat(const char* title) {
  static const char fallback[] = "%02d";
  if (!title) return fallback;
  int conversions = 0;
  for (const char* p = title; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    // A doubled percent sign prints one and takes no argument, so it does not count as a
    // conversion.
    if (*p == '%') continue;
    while (*p && std::strchr("-+ 0#", *p)) ++p;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '.') {
      ++p;
      while (*p >= '0' && *p <= '9') ++p;
    }
    // A title that ends inside a conversion, such as "%5", stops here at its terminator, before
    // the loop could step past it.
    if (*p != 'd' && *p != 'i') return fallback;
    ++conversions;
  }
  return conversions == 1 ? title : fallback;
}

void VtrInputSelect() {
  // The deck is started only once a clip has been chosen; ErrorAbort ends the action otherwise.
  if (!ClipSelect(32, 6)) ErrorAbort();
  VtrStart();
  CursorChange(1);
}

void VtrOutputSelect() {
  // FrontClipPtr is tested along with the selection because the audio set-up and the play range
  // below both read the clip.
  if (!ClipSelect(1, 6) || !FrontClipPtr) ErrorAbort();
  VtrStart();
  AudioEnable = AudioSetup(FrontClipPtr, FrontFrame);
  VtrPlayRangeForClip(FrontClipPtr->Frames);
  CursorChange(1);
}

void VtrPlayRangeForClip(int32_t frames) {
  // The stop-after count takes the clip's full length first, and the amendment at the end may
  // bring it down to the range that fits the day.
  VtrPlayStopAfterNumeric.Value = frames;
  const int32_t inH = VtrPlayInHoursNumeric.head.Value, inM = VtrPlayInMinutesNumeric.head.Value,
                inS = VtrPlayInSecondsNumeric.head.Value, inF = VtrPlayInFramesNumeric.head.Value;
  // Out stays within the day: past midnight the timecode wraps and out would lie before in.
  const int32_t in = VtrTimeCodeDuration(0, 0, 0, 0, inH, inM, inS, inF);
  // At 30 frames a second with a last frame of 2591999, an in point of 23:59:50:00 is frame
  // 2591700 and leaves 299 frames, so a clip of 500 gives an out point of 23:59:59:29. The inner
  // max keeps the upper bound from falling below 0, since std::clamp is undefined when its bounds
  // are crossed.
  const int32_t length = std::clamp(frames, 0, std::max(VtrLastFrameOfDay() - in, 0));
  int32_t h = 0, m = 0, s = 0, f = 0;
  VtrTimeCodeAdd(&h, &m, &s, &f, inH, inM, inS, inF, 0, 0, 0, length);
  VtrPlayOutHoursNumeric.head.Value = h;
  VtrPlayOutMinutesNumeric.head.Value = m;
  VtrPlayOutSecondsNumeric.head.Value = s;
  VtrPlayOutFramesNumeric.head.Value = f;
  // The range amends its duration and stop-after count to the clip (or to the held range).
  VtrPlayAmendDurNC(-1);
}

void VtrDisplay() {
  // The border is 5 pixels on each side, hence 10 more in width and height: a picture 640 wide at
  // x 100 gets a frame 650 wide from x 95.
  MenuDrawItemSize(int16_t(VideoBufferX - 5), int16_t(VideoBufferY - 5), int16_t(VideoWidth + 10),
                   int16_t(VideoHeight + 10), currentTitle());
  VideoGrabFrame(1);
  // From here on the menu's idle time goes to VtrVideoIdle, after a first frame has been grabbed
  // for the new display.
  IdleFunction = VtrVideoIdle;
}

// One function serves the hours, minutes and seconds rows, as the value comes from the row being
// drawn.
void VtrDisplayHMS() { drawReadout(boundValue(), ""); }

// The mark appears only when VtrField and VtrDevice are both 1; otherwise the suffix is empty and
// the readout is the bare number.
const char* VtrFrameFieldMark() { return VtrField == 1 && VtrDevice == 1 ? "*" : ""; }

void VtrDisplayFrameField() { drawReadout(VtrFrames, VtrFrameFieldMark()); }

// Compares 200 pixels spread over the picture, not all of them, and allows each colour byte a
// difference of 5: 100 against 105 passes, 100 against 106 does not. Both pictures must hold at
// least the given number of pixels at three bytes each.
bool VtrAutoTestDiffer(const uint8_t* a, const uint8_t* b, int32_t pixels) {
  for (int64_t k = 1; k <= 200; ++k) {
    // For 345600 pixels the samples run from pixel 1694 to pixel 338823, so the largest stays
    // inside the picture. The 64-bit counter keeps the product from overflowing on large pictures.
    const int64_t at = (k * pixels / 204) * 3;
    for (int c = 0; c < 3; ++c)
      if (std::abs(int(a[at + c]) - int(b[at + c])) > 5) return true;
  }
  return false;
}

// Captures the same record range again and again and compares the first frame of each result with
// that of the first pass. A differing frame suggests that an edit did not start on the same tape
// frame.
void VtrAutoTest() {
  const int32_t n = VtrAutoTestNumeric.Value;
  int32_t diffs = 0;
  for (int32_t t = 1; t <= n; ++t) {
    MessageDisplay(469, t, diffs);
    sginap(50);
    VtrInputEdit();
    // The clip is looked up anew after each capture, because the capture may have put another clip
    // at the destination.
    ClipRecord* clip = destination();
    if (clip && clip->Frames > 0) {
      if (t == 1) {
        // The first pass is the reference for the whole run, so IP_Buffer must keep its content
        // until the last pass; later frames go into FrameA.
        ReadFrame(clip->Frame[0].No, IP_Buffer);
      } else {
        ReadFrame(clip->Frame[0].No, FrameA);
        if (VtrAutoTestDiffer(static_cast<const uint8_t*>(IP_Buffer), FrameA, FramePixelSize)) {
          ++diffs;
          std::printf("VTR AUTO TEST Different on edit %d\n", t);
        }
      }
    }
    std::printf("VTR AUTO TEST %d\n", t);
  }
}

// The rows' actions whose operations give a result the menu does not show.
#define VTR_ACTION(op) +[] { op(); }

// Makes eight rows from one group name: the group's button, its entry, increment and decrement
// buttons, and four number rows. The names are pasted together, so Cue needs the functions VtrCue,
// VtrCueEntry, VtrCueInc and VtrCueDec and the variables VtrCueHoursNumeric to
// VtrCueFramesNumeric. The change function is attached to the number rows only.
#define VTR_TC_FAMILY(group, entryAttr, kind, change)                                                       \
  {"Vtr" #group, MENU_BUTTON, 0x229a, nullptr, Vtr##group, nullptr, 0, nullptr, MenuPickRect, nullptr},      \
      {"Vtr" #group "Entry", MENU_BUTTON, entryAttr, nullptr, Vtr##group##Entry, nullptr, 0, nullptr,         \
       MenuPickRect, nullptr},                                                                                 \
      {"Vtr" #group "Inc", MENU_BUTTON, 0x9a, nullptr, Vtr##group##Inc, nullptr, 0, nullptr, MenuPickRect,    \
       nullptr},                                                                                               \
      {"Vtr" #group "Dec", MENU_BUTTON, 0x9a, nullptr, Vtr##group##Dec, nullptr, 0, nullptr, MenuPickRect,    \
       nullptr},                                                                                               \
      {"Vtr" #group "Hours", kind, 0x226, &Vtr##group##HoursNumeric, change, nullptr, 0, nullptr,             \
       MenuPickRect, nullptr},                                                                                 \
      {"Vtr" #group "Minutes", kind, 0x226, &Vtr##group##MinutesNumeric, change, nullptr, 0, nullptr,         \
       MenuPickRect, nullptr},                                                                                 \
      {"Vtr" #group "Seconds", kind, 0x226, &Vtr##group##SecondsNumeric, change, nullptr, 0, nullptr,         \
       MenuPickRect, nullptr},                                                                                 \
      {"Vtr" #group "Frames", kind, 0x226, &Vtr##group##FramesNumeric, change, nullptr, 0, nullptr,           \
       MenuPickRect, nullptr}

// A duration has just the four number rows, without buttons, and they are all of the timecode
// kind.
#define VTR_DURATION(group, change)                                                                           \
  {"Vtr" #group "Hours", MENU_TIMECODE, 0x226, &Vtr##group##HoursNumeric, change, nullptr, 0, nullptr,        \
   MenuPickRect, nullptr},                                                                                     \
      {"Vtr" #group "Minutes", MENU_TIMECODE, 0x226, &Vtr##group##MinutesNumeric, change, nullptr, 0,         \
       nullptr, MenuPickRect, nullptr},                                                                        \
      {"Vtr" #group "Seconds", MENU_TIMECODE, 0x226, &Vtr##group##SecondsNumeric, change, nullptr, 0,         \
       nullptr, MenuPickRect, nullptr},                                                                        \
      {"Vtr" #group "Frames", MENU_TIMECODE, 0x226, &Vtr##group##FramesNumeric, change, nullptr, 0, nullptr,  \
       MenuPickRect, nullptr}

// All these rows watch the one VtrStatus word, each through its own mask. A row with a null
// action, such as VtrLocal, shows its state but starts nothing.
#define VTR_LIGHT(name, attr, mask, action) \
  {name, MENU_MASK, attr, &VtrStatus, action, nullptr, mask, nullptr, MenuPickRect, nullptr}

// The macro takes the address of its second argument, so that has to be a variable and not a
// value.
#define VTR_FLAG(name, data) {name, MENU_TOGGLE, 0x220b, &data, nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr}

// The menu finds the table's end by MENU_TABLE_END, so new rows go above it. Rows with a null pick
// function, such as the VtrHours to VtrFrames readouts, have no pick area of their own here.
MenuFunctionRecord VtrMenuFunctions[] = {
    {"VtrEngineering", MENU_BUTTON, 0x2202, nullptr, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"VtrDisplay", MENU_BUTTON, 0x0, nullptr, VtrPointerControl, nullptr, 0, VtrDisplay, MenuPickBuffer, nullptr},
    {"VtrInputSelect", MENU_BUTTON, 0x29a, nullptr, VtrInputSelect, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"VtrOutputSelect", MENU_BUTTON, 0x29a, nullptr, VtrOutputSelect, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"VtrEnd", MENU_BUTTON, 0x29a, nullptr, VtrEnd, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"VtrName", MENU_INT, 0x211, &VtrNameSelection, VtrNameChange, nullptr, 0, VtrNameDisplay, VtrNamePick, nullptr},
    VTR_LIGHT("VtrPlay", 0x200a, VTR_PLAY, VTR_ACTION(VtrPlay)),
    // Reverse play is a variable speed backwards.
    VTR_LIGHT("VtrReverse", 0x200a, VTR_VARISPEED | VTR_DIRECTION_NEG, VTR_ACTION(VtrReverse)),
    VTR_LIGHT("VtrStop", 0x200a, VTR_STILL, VTR_ACTION(VtrPause)),
    VTR_LIGHT("VtrFastForward", 0x200a, VTR_FASTFORWARD, VTR_ACTION(VtrFastForward)),
    VTR_LIGHT("VtrRewind", 0x200a, VTR_REWIND, VTR_ACTION(VtrRewind)),
    VTR_LIGHT("VtrJogForward", 0x200a, VTR_DIRECTION_POS | VTR_JOG, VTR_ACTION(VtrJogForward)),
    VTR_LIGHT("VtrJogReverse", 0x200a, VTR_DIRECTION_NEG | VTR_JOG, VTR_ACTION(VtrJogReverse)),
    VTR_LIGHT("VtrStandby", 0x220a, VTR_STANDBY_ON, VTR_ACTION(VtrStandby)),
    VTR_LIGHT("VtrTapeEE", 0x220a, VTR_EE, VTR_ACTION(VtrTapeEE)),
    VTR_LIGHT("VtrLocal", 0x2002, VTR_LOCAL, nullptr),
    VTR_LIGHT("VtrRecordInhibit", 0x2002, VTR_REC_INHIBIT, nullptr),
    VTR_LIGHT("VtrEOT", 0x2002, VTR_EOT, nullptr),
    VTR_LIGHT("VtrNoCassette", 0x2002, VTR_NO_CASSETTE, nullptr),
    VTR_LIGHT("VtrInsert", 0x2002, VTR_INSERT, nullptr),
    VTR_LIGHT("VtrAssemble", 0x2002, VTR_ASSEMBLE, nullptr),
    VTR_LIGHT("VtrVideo", 0x2002, VTR_VIDEO, nullptr),
    {"VtrDevice", MENU_TOGGLE, 0x0, &VtrDevice, nullptr, nullptr, 1, nullptr, nullptr, nullptr},
    {"VtrPlayResult", MENU_BUTTON, 0x201a, nullptr, VtrPlayResult, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"VtrPlayFront", MENU_BUTTON, 0x201a, nullptr, VtrPlayFront, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"FramesPerSecond", MENU_INT, 0x226, &FramesPerSecondNumeric, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"VtrInputEdit", MENU_BUTTON, 0x9a, nullptr, VtrInputEdit, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"VtrOutputEdit", MENU_BUTTON, 0x9a, nullptr, VtrOutputEdit, nullptr, 0, nullptr, MenuPickRect, nullptr},
    VTR_TC_FAMILY(Cue, 0x9a, MENU_INT, nullptr),
    {"VtrRecStartOn", MENU_INT, 0x2213, &VtrRecStartOn, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"VtrRecStopOn", MENU_INT, 0x2213, &VtrRecStopOn, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"VtrDumpInProcessSelect", MENU_INT, 0x4213, &VtrDumpInProcess, nullptr, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"VtrDumpOutProcessSelect", MENU_INT, 0x4213, &VtrDumpOutProcess, nullptr, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"VtrRecStopAfterFrames", MENU_INT, 0x226, &VtrRecStopAfterNumeric, VtrRecStopAfterNC, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    VTR_TC_FAMILY(RecIn, 0x209a, MENU_TIMECODE, VtrRecAmendDurNC),
    VTR_TC_FAMILY(RecOut, 0x209a, MENU_TIMECODE, VtrRecAmendDurNC),
    VTR_DURATION(RecDur, VtrRecDurNC),
    {"VtrPlayStartOn", MENU_INT, 0x2213, &VtrPlayStartOn, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"VtrPlayStopOn", MENU_INT, 0x2213, &VtrPlayStopOn, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"VtrPlayStopAfterFrames", MENU_INT, 0x2226, &VtrPlayStopAfterNumeric, VtrPlayStopAfterNC, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    VTR_TC_FAMILY(PlayIn, 0x209a, MENU_TIMECODE, VtrPlayAmendDurNC),
    VTR_TC_FAMILY(PlayOut, 0x209a, MENU_TIMECODE, VtrPlayAmendDurNC),
    VTR_DURATION(PlayDur, VtrPlayDurNC),
    {"VtrHours", MENU_INT, 0x2200, &VtrHours, nullptr, nullptr, 0, VtrDisplayHMS, nullptr, nullptr},
    {"VtrMinutes", MENU_INT, 0x2200, &VtrMinutes, nullptr, nullptr, 0, VtrDisplayHMS, nullptr, nullptr},
    {"VtrSeconds", MENU_INT, 0x2200, &VtrSeconds, nullptr, nullptr, 0, VtrDisplayHMS, nullptr, nullptr},
    {"VtrFrames", MENU_INT, 0x2200, &VtrFrames, nullptr, nullptr, 0, VtrDisplayFrameField, nullptr, nullptr},
    {"VtrRecordDelay", MENU_INT, 0x2226, &VtrRecordDelayNumeric, VtrTransportDelayNC, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"VtrPlayDelay", MENU_INT, 0x2226, &VtrPlayDelayNumeric, VtrTransportDelayNC, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"VtrPreRoll", MENU_INT, 0x2226, &VtrPreRollNumeric, VtrPreRollNC, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"VtrPostRoll", MENU_INT, 0x2226, &VtrPostRollNumeric, VtrPostRollNC, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"VtrTimeCodeType", MENU_INT, 0x2213, &VtrTimeCodeType, VtrTimeCodeTypeSC, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"VtrProtocol", MENU_INT, 0x2213, &VtrProtocol, VtrProtocolSC, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"VtrAutoTest", MENU_BUTTON, 0x229a, nullptr, VtrAutoTest, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"VtrAutoTestCount", MENU_INT, 0x2226, &VtrAutoTestNumeric, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"VtrStart", MENU_BUTTON, 0x29a, nullptr, VtrStart, nullptr, 0, nullptr, MenuPickRect, nullptr},
    VTR_FLAG("VtrStopOnExit", VtrStopOnExit),
    {"VtrOutputRetry", MENU_INT, 0x2226, &VtrOutputRetryNumeric, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    VTR_FLAG("VtrAudioCapture", VtrAudioCapture),
    VTR_FLAG("VtrAudioDump", VtrAudioDump),
    VTR_FLAG("VtrAudioA1", VtrAudioA1),
    VTR_FLAG("VtrAudioA2", VtrAudioA2),
    MENU_TABLE_END,
};
