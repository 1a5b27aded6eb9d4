// The System menu: what the labels under the reels show, a clip's start timecode and name,
// its lock and collapse state, and whether setups of another frame size are scaled.
#include <cstdio>
#include <cstring>

#include "desktop/desktop.h"
#include "model/libclip.h"
#include "base/error.h"
#include "base/message.h"
#include "shell/keyboard.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/neighbours.h"

// The low two bits hold the name mode and the next three a timecode pattern. The initial 0x7 is
// name mode 3 plus pattern 0x4, the pattern of timecode mode 1, so these three initial values have
// to be changed together.
int32_t ClipDisplayMode = 0x7;  // both names and frame numbers, the initial modes below
int32_t ClipDisplayNameMode = 3;
int32_t ClipDisplayTCMode = 1;
int32_t SystemScaleSetups = 1;
int32_t ReelMenu = 1;
char ClipName[201];
FrameCodeModes ChangeFCM = FrameCodeModes(25);

// Each record points at the heads of all four fields and at ChangeFCM, so one record is enough to
// reach the whole timecode. That is why SystemChangeTimeCode passes only the hours.
#define CHANGE_TC_FIELD(max)                                                                   \
  {{{0}, {0}, {max}, 1.0f}, &ChangeHoursNumeric.head, &ChangeMinutesNumeric.head,             \
   &ChangeSecondsNumeric.head, &ChangeFramesNumeric.head, &ChangeFCM}
NumericTcStruct ChangeHoursNumeric = CHANGE_TC_FIELD(23);
NumericTcStruct ChangeMinutesNumeric = CHANGE_TC_FIELD(59);
NumericTcStruct ChangeSecondsNumeric = CHANGE_TC_FIELD(59);
// The limit of 24 suits 25 frames per second; SystemChangeTimeCode sets it again from the current
// rate.
NumericTcStruct ChangeFramesNumeric = CHANGE_TC_FIELD(24);
#undef CHANGE_TC_FIELD

namespace {

constexpr int32_t NameBits = 0x3;
constexpr int32_t TimecodeBits = 0x1C;
// Indexed by ClipDisplayTCMode. The patterns must stay distinct and inside TimecodeBits, because
// SystemRestoreDisplayVariables searches them to get the mode back.
constexpr int32_t TimecodeModeBits[5] = {0x0, 0x4, 0x8, 0x10, 0x18};
constexpr int32_t ClipNameKept = 63;

TextFieldRecord ClipNameString = {ClipName, int16_t(sizeof ClipName), 0, ClipNameChange};

// The front clip of a pick with the front-clip dialogue; null when the operator cancelled.
ClipStruct* pickFront() { return ClipSelect(1, 6) ? FrontClipPtr : nullptr; }

}  // namespace

MenuFunctionRecord SystemMenuFunctions[] = {
    {"ChangeTimeCode", MENU_BUTTON, 0x9a, nullptr, SystemChangeTimeCode, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ChangeHours", MENU_TIMECODE, 0x226, &ChangeHoursNumeric, ChangeTcodeNC, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"ChangeMinutes", MENU_TIMECODE, 0x226, &ChangeMinutesNumeric, ChangeTcodeNC, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"ChangeSeconds", MENU_TIMECODE, 0x226, &ChangeSecondsNumeric, ChangeTcodeNC, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"ChangeFrames", MENU_TIMECODE, 0x226, &ChangeFramesNumeric, ChangeTcodeNC, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"ChangeClipName", MENU_STRING, 0x696, &ClipNameString, InitChangeClipName, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"TCDisplayMode", MENU_INT, 0x213, &ClipDisplayTCMode, SystemTCDisplayChange, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"NameDisplayMode", MENU_INT, 0x213, &ClipDisplayNameMode, SystemNameDisplayChange, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"LockClip", MENU_BUTTON, 0x9a, nullptr, SystemLockClip, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"CollapseClip", MENU_BUTTON, 0x9a, nullptr, SystemCollapseClip, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"SystemScaleSetups", MENU_TOGGLE, 0x20b, &SystemScaleSetups, nullptr, nullptr, 1, nullptr, MenuPickRect,
     nullptr},
    MENU_TABLE_END,
};

// Replaces only the timecode bits. With 0x7 and mode 3, clearing leaves 0x3 and adding 0x10 gives
// 0x13. A mode outside 0 to 4 leaves the bits alone, but the reels are still redrawn.
void SystemTCDisplayChange() {
  if (ClipDisplayTCMode >= 0 && ClipDisplayTCMode <= 4)
    ClipDisplayMode = (ClipDisplayMode & ~TimecodeBits) | TimecodeModeBits[ClipDisplayTCMode];
  ReelReDraw = 1;
}

void SystemToggleTimeStamp() {
  // Mode 4 wraps to 0. The range test comes first, so a mode outside the table is not stepped.
  if (ClipDisplayTCMode >= 0 && ClipDisplayTCMode <= 4) ClipDisplayTCMode = (ClipDisplayTCMode + 1) % 5;
  SystemTCDisplayChange();
}

void SystemNameDisplayChange() {
  // The name mode needs no table or shift, since its values 0 to 3 are the bits themselves.
  if (ClipDisplayNameMode >= 0 && ClipDisplayNameMode <= 3)
    ClipDisplayMode = (ClipDisplayMode & ~NameBits) | ClipDisplayNameMode;
  ReelReDraw = 1;
}

// The reverse of the two change functions: 0x13 gives name mode 3 and timecode mode 3. A pattern
// missing from the table, such as 0xC, gives timecode mode 0. ClipDisplayMode itself is not
// written here.
void SystemRestoreDisplayVariables(int32_t mode) {
  ClipDisplayNameMode = mode & NameBits;
  ClipDisplayTCMode = 0;
  for (int32_t m = 1; m <= 4; ++m)
    if ((mode & TimecodeBits) == TimecodeModeBits[m]) ClipDisplayTCMode = m;
}

// Fills the edit buffer with the picked clip's present name, so typing starts from it. A cancelled
// pick must end in ErrorAbort, as the copy needs a clip.
void InitChangeClipName() {
  ClipStruct* clip = pickFront();
  if (!clip) ErrorAbort();
  std::snprintf(ClipName, sizeof ClipName, "%s", clip->Name);
}

// Works on FrontClipPtr, which the pick in InitChangeClipName left set. The abbreviated name is
// made after the copy because it depends on the new name.
void ClipNameChange(char* name) {
  ClipStruct* clip = FrontClipPtr;
  if (clip && name) {
    // At most 63 bytes of the typed name are taken, and fewer if the clip's own field is smaller;
    // the result is always terminated.
    std::snprintf(clip->Name, sizeof clip->Name, "%.*s", ClipNameKept, name);
    SetAbbreviatedClipName(clip);
    ReelDisplayDirty(FrontReel);
    ReelUpdate(FrontReel);
  }
  // The Rename item shows the name while it is typed; once entered, the item reads Rename again.
  ClipName[0] = '\0';
}

// Editing a field changes only its record. The values reach a clip when SystemChangeTimeCode reads
// them.
void ChangeTcodeNC() {}

void SystemChangeTimeCode() {
  const NumericRecord* fps = ShellNeighbours.FramesPerSecondNumeric;
  // Frames count from 0, so 25 frames per second gives a highest frame of 24. The same rate is
  // assumed when no rate field is available.
  ChangeFramesNumeric.head.Max = (fps ? fps->Value : 25) - 1;
  for (;;) {
    ClipStruct* clip = pickFront();
    if (!clip) return;
    if (clip->SoftClip && objIsA(clip->SoftClip, ClassIdMoVSource)) {
      MessageDisplay(711);
      // Declining returns to the pick with this clip untouched; only a cancelled pick leaves the
      // loop.
      if (!MenuCheckConfirm(nullptr)) continue;
    }
    if (clip->SoftClip) {
      char text[32];
      // The conversion gets a local copy, so whatever it writes there does not reach ChangeFCM,
      // which is validated separately before use.
      FrameCodeModes mode = ChangeFCM;
      NumericTcStructToTCString(ChangeHoursNumeric, text, &mode);
      ChangeFCM = ValidateFCM(ChangeFCM);
      softSetTimecode(clip->SoftClip, FrontFrame, text, ChangeFCM);
    }
    ReelReDraw = 1;
    MenuDisplay();
  }
}

void SystemLockClip() {
  for (;;) {
    ClipStruct* clip = pickFront();
    if (!clip) return;
    ReelClipToggleLock(clip);
    ReelUpdate(FrontReel);
    MenuDisplay();
  }
}

void SystemCollapseClip() {
  for (;;) {
    ClipStruct* clip = pickFront();
    if (!clip) return;
    // The position is read before the toggle and put back after it, so the picked frame keeps its
    // place while the clip changes length on the reel. Swapping these steps would record the
    // position after the change.
    const int32_t at = ClipGetFramePosition(FrontReel, FrontClip, FrontFrame);
    ReelClipToggleCollapsed(clip);
    clip->CollapseFrame = FrontFrame;
    ClipSetFramePosition(FrontReel, FrontClip, FrontFrame, at);
    ReelUpdate(FrontReel);
    MenuDisplay();
  }
}
