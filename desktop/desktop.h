// The desktop: twenty reels of clip records, the roles through which modules find their
// inputs and place their results, the pick dialogue, the reel display and the reel and
// System menus; beside them the services of the desktop modules still to come (the
// soft-edit task, the clip player and audio).
#pragma once

#include <cstdint>

#include "model/clip.h"
#include "desktop/audio.h"
#include "model/clip_desktop.h"
#include "base/config.h"
#include "shell/menu.h"

constexpr int ReelCount = REEL_MAX;
constexpr int ReelDesktopCount = 18;  // reels 0 to 17 are the operator's
constexpr int16_t ReelClipStep = 50;
constexpr int16_t ReelClipLimit = 32750;  // the largest multiple of 50 a 16-bit count holds
constexpr int32_t ClipFrameStep = 25;
constexpr int ReelNameSize = 66;
constexpr int DesktopNameSize = 65;

// The desktop clip record and its frame entries.
using ClipStruct = ClipRecord;

// Frame-entry bits of the desktop: the pick mark and the transition stops.
constexpr int32_t FrameFlagPicked = 0x1;
// Display-flag bits of a record.
constexpr uint32_t ClipDisplayCollapsed = 0x4;
constexpr uint32_t ClipDisplayMarksCleared = 0x10;

struct ReelRecord {
  int16_t ClipCount;
  int16_t ClipAlloc;  // a multiple of 50
  int32_t Visible;
  int32_t Vertical;
  int32_t Scroll;     // position along the reel of the first frame (screen pixels)
  int16_t ClipGap;
  int16_t FrameGap;
  float Scale;        // screen pixels per proxy pixel
  int16_t FrameWidth, FrameHeight;
  int16_t X1, Y1, X2, Y2;
  int16_t Home;       // the Scroll that centres the first frame
  char Name[ReelNameSize];
  int32_t Dirty;
  int32_t DefaultVisible;
  int32_t SavedVisible;
};
extern ReelRecord Reel[ReelCount];
// The clip records of each reel: Reel[r].ClipAlloc slots of which ClipCount are used.
extern ClipStruct** Clip[ReelCount];

// The seven desktop roles, seven globals each.
#define DESKTOP_ROLE_GLOBALS(Role)         \
  extern int16_t Role##Reel, Role##Clip;   \
  extern int32_t Role##Frame;              \
  extern int32_t* Role##Frames;            \
  extern ClipStruct* Role##ClipPtr;        \
  extern ClipFrame* Role##FramePtr;        \
  extern int32_t Current##Role##Frame;
DESKTOP_ROLE_GLOBALS(Select)
DESKTOP_ROLE_GLOBALS(Front)
DESKTOP_ROLE_GLOBALS(Back)
DESKTOP_ROLE_GLOBALS(Matte)
DESKTOP_ROLE_GLOBALS(Effect)
DESKTOP_ROLE_GLOBALS(View)
DESKTOP_ROLE_GLOBALS(Destination)
#undef DESKTOP_ROLE_GLOBALS

extern ClipFrame* ClipFramePtr;       // the first entry the last ClipAllocateFrames added
extern int32_t ClipPlayResultEnable;  // the latest result may be played or deleted

// ---- Reels and clips -----------------------------------------------------------------
// The clip model's callbacks.
ClipStruct* ReelDoAllocateClip(int16_t reel, int32_t frames, int16_t position);
ClipStruct* ClipDoMove(int16_t sourceReel, int16_t sourceIndex, int16_t targetReel, int16_t position);
void ReelDoCenterClip(int16_t reel, int16_t index, int32_t frame);
void ClipDoDelete(int16_t reel, int16_t index);
// Called with a record that leaves the desktop, just before it is freed, so that the modules
// that keep records of their own (beside the roles) forget it. The program sets it.
extern void (*ClipRecordGoingHook)(const ClipStruct* record);
// Points the clip model's desktop hooks at the functions above (the program and the tests
// share this one wiring).
void DesktopWireModelHooks(ModelNeighbourHooks& hooks);

void ReelInit();
ClipStruct* ReelAllocateClip(int16_t reel, int32_t frames, int16_t position);
// An empty clip named `name` on the destination reel after the destination clip, which it
// becomes: a module's result, named after the module.
ClipStruct* ReelAllocateNamedClip(const char* name);
ClipFrame* ClipAllocateFrames(ClipStruct* clip, int32_t n);
// Deletes the clip; a clip a background transfer uses is refused with error 33.
void ClipDelete(int16_t reel, int16_t index);
// The clips background transfers read or write: marked when a transfer starts and cleared
// when it has ended or been stopped (a clip two transfers use is marked twice). A marked
// clip cannot be deleted, alone or with its reel.
void ReelClipSetBusy(const ClipStruct* clip, bool busy);
bool ReelClipIsBusy(const ClipStruct* clip);
void ReelCenterClip(int16_t reel, int16_t index, int32_t frame);
// Moves the clip at `index` to the start of its reel, which no position of ClipDoMove names
// on a reel that holds clips (a position places a clip after the clip there).
ClipStruct* ClipMoveFirst(int16_t reel, int16_t index);
void ReelCenterLastClip(int16_t reel);
void ReelRemoveEmptyClips();
void ReelErase(int16_t reel);
void ReelEraseFront();
// The operator's clearing of the desktop: with Shift held it only lists the reels' clips.
void ReelsClear();
// Empties the operator's reels whatever the keys held: for what must not leave clips behind
// (a change of the partition, a desktop loaded or given back).
void ReelsEmpty();
void ReelsErase();
void ReelsEraseConfirm();
void ReelEraseFrontConfirm();
const char* getDesktopName();
void renameDesktop(const char* name);
void SetAbbreviatedClipName(ClipStruct* clip);
void SetTimeCode(ClipStruct* clip, int hours, int minutes, int seconds, int frames, FrameCodeModes mode);
void ReelClipToggleLock(ClipStruct* clip);
void ReelClipToggleCollapsed(ClipStruct* clip);
void ClipDeleteResult();
void ClipPlayResultCB(void (*endCallback)(), int32_t saveBuffers);
int16_t ReelClipCount(int16_t reel);
ClipStruct* ReelClipAt(int16_t reel, int16_t index);
extern char DesktopName[DesktopNameSize];

// ---- Clip selection ------------------------------------------------------------------
struct ClipSetEntry {
  c_PbUId Id;  // host 0: the role was empty
  char Name[64];
  int32_t Frame;
};
struct ClipSet {
  int16_t Valid;
  ClipSetEntry Entry[5];  // Front, Back, Matte, Effect, View
};

extern int32_t ClipSelectFlag, ReelSelectFlag, ClipSelectResetFlag;
extern int16_t SelectedReel, SelectedClip;
extern int32_t SelectedFrame;
extern ClipSet ClipSelectSet;
extern char ClipViewName[64];
extern NumericRecord GotoFrameNumeric;

ClipSet* ClipSelect(int16_t mask, int16_t flags);
ClipSet* ClipSelectInd(int16_t* mask, int16_t flags);
int32_t ClipFrameSelect(int16_t cursor, int16_t role);
int32_t ReelSelectPosition(int16_t cursor, int16_t role);
int32_t ClipClearSelectedFrames();
void ClipSetSave(ClipSet* set);
void ClipSetFind(ClipSet* set);
void ClipFind(int16_t role, c_PbUId* id, const char* name, int32_t frame);
int32_t ClipFindByNameOrID(int16_t role, c_PbUId* id, const char* name, int32_t frame);
void Goto();

// ---- Reel display --------------------------------------------------------------------
extern int32_t ReelReDraw;
extern int16_t ChangeReelClip[ReelCount];
extern int32_t ChangeReelFrame[ReelCount];
extern int32_t ChangeReelPosition[ReelCount];

void ReelDisplayInit();
void ReelReset();
void ReelPushReset();
void ReelPopReset();
int32_t ReelsVisible();
void ReelSetDefaultVisibility(int16_t reel, int32_t value);
void ReelDisplayDirty(int16_t reel);
void ReelDisplayAll();
void ReelRedrawChanged();
void ReelDisplay(int16_t reel);
void ReelUpdate(int16_t reel);
void ReelBlank(int16_t reel);
void ReelUpdateDisplay(int16_t reel);
int32_t ReelMove(int16_t reel, int32_t delta);
int32_t ClipFrameOnScreen(int16_t reel, int16_t clip, int32_t frame);
int32_t ClipGetFramePosition(int16_t reel, int16_t clip, int32_t frame);
void ClipSetFramePosition(int16_t reel, int16_t clip, int32_t frame, int32_t position);
void ReelFindCenterClip(int16_t reel);
int32_t GetCenterClipAndFrame(int16_t reel, int16_t* clip, int32_t* frame);
void CenterNextClip(int16_t reel);
void CenterPreviousClip(int16_t reel);
void ReelDisplaySelectedFrames(int16_t reel);
int32_t ReelClearSelectedFrames(int16_t reel);
void ChangeReelMenu();
void ResetReelPositions();
int32_t ClipClearEditMarks(ClipStruct* clip);
// Along-axis geometry of a reel: frame size S, step T and the span of a clip. A span, and
// any sum of spans, can pass the 32-bit range on a long reel.
int32_t ReelFrameSize(int16_t reel);
int32_t ReelFrameStep(int16_t reel);
int64_t ReelClipSpan(int16_t reel, int16_t clip);
// A position along a reel saturated to the 32-bit range that Scroll holds; a saturated one
// still lies far off the reel, so the wraps and the edge tests keep working.
int32_t ReelClampPosition(int64_t position);

// ---- Reel interaction and the Reel menu ----------------------------------------------
extern int32_t RecoverMode;
void CheckReel();
int32_t ReelPickFrame(int16_t reel);
int32_t CheckFrameHotKeys();
void JogReel();
void JogNextClip();
void JogPrevClip();
void PlayReel();
void ReverseReel();
void ReelNavigate(int16_t reel, int32_t forwards);
void ReelNavigateClip(int16_t reel, int32_t forwards);
void ReelNavigateTransition(int16_t reel, int32_t forwards);
void Recover();
int32_t EditSoftTransition(void*, void*, void*, void*);

// ---- System menu ---------------------------------------------------------------------
extern int32_t ClipDisplayMode, ClipDisplayNameMode, ClipDisplayTCMode, SystemScaleSetups;
extern int32_t ReelMenu;
extern char ClipName[201];
extern FrameCodeModes ChangeFCM;
extern NumericTcStruct ChangeHoursNumeric, ChangeMinutesNumeric, ChangeSecondsNumeric,
    ChangeFramesNumeric;
void SystemTCDisplayChange();
void SystemToggleTimeStamp();
void SystemNameDisplayChange();
void SystemRestoreDisplayVariables(int32_t mode);
void InitChangeClipName();
void ClipNameChange(char* name);
void ChangeTcodeNC();
void SystemChangeTimeCode();
void SystemLockClip();
void SystemCollapseClip();

// ---- The other desktop modules -------------------------------------------------------
extern int32_t SoftEditMenuEnabled;
extern int32_t SoftEditTask;
extern int32_t SoftEditTaskTimeToElaps;
void SoftEditTaskProcess();
// The soft edit's entry and exit of the Play menu and what the player calls of it.
void SoftEditMenuInit();
void SoftEditMenuUnInit();
void SoftEditLoadReel();
int32_t SoftEditUpdateMenus();
void SoftEditUpdateReel();
void SoftEditUpdateViewer();
void SoftEditForceProcessMenuOff();

void PlayInit();
void PlayUnInit();


// Menu rows and configuration keywords.
extern MenuFunctionRecord PlayMenuFunctions[];
extern MenuFunctionRecord EditingMenuFunctions[];
extern MenuFunctionRecord EffectsMenuFunctions[];
extern MenuFunctionRecord FormatMenuFunctions[];
extern MenuFunctionRecord ProcessingMenuFunctions[];
extern MenuFunctionRecord ReelMenuFunctions[];
extern MenuFunctionRecord SystemMenuFunctions[];
extern MenuFunctionRecord SoftEditMenuFunctions[];
