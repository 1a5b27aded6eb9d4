// The soft edit: trimming a working copy of a montage on the soft-edit reel while the player
// shows it. The Play menu's entry and exit, the working, original and backup montages, the
// soft-edit menu rows recomputed at the current frame, the per-transition offset memory,
// undo and reset, the hot keys, and the deferred tasks through which every change reaches
// the working montage.
#pragma once

#include <cstdint>

#include "desktop/desktop.h"
#include "model/edit.h"
#include "base/numeric_record.h"

struct CoIntList;
struct Viewer;

constexpr int16_t SoftEditReel = 19;
constexpr int32_t SoftEditOffsetListCount = 6;  // list 3 is not used

// ---- State ---------------------------------------------------------------------------
extern int16_t OriginalReel, OriginalClip;
extern int32_t OriginalFrame;
extern MoClip* SoftEditMontage;
extern ClipStruct* SoftEditClip;
extern MoClip* SoftEditOriginalCopy;
extern MoClip* SoftEditBackup;
extern int32_t lastFrame;
extern int32_t SoftEditLoaded;
extern Viewer* SoftEditViewer;

extern int32_t currTrxNb;
extern const MoTransition* currTrx;
extern int32_t SoftEditPreviousTrx;
extern int32_t SoftEditCurrentShot;
extern MoClip* SoftEditCurrentTW;

extern int32_t SEEditTrimMenu, SEEditShotMenu;
extern int32_t SoftEditTrimMode;
extern NumericRecord SoftEditOutClipOffset, SoftEditInClipOffset, SoftEditScrollIn, SoftEditScrollOut;
extern int32_t SoftEditOutClipOffsetOld, SoftEditInClipOffsetOld, SoftEditScrollInOld, SoftEditScrollOutOld;
struct SoftEditTrxTypeRecord {
  int32_t Kind;  // 0 cut, 1 dissolve
  char Title[16];  // shown by the transition type row
};
extern SoftEditTrxTypeRecord SEBasicTrxType;
extern int32_t SETrxType;
extern NumericRecord SETrxLength;
extern int32_t SEDissInProcess, SEDissRenderMode;
extern int32_t SETWInProcess, SETWRenderMode;
extern NumericRecord SETWQuickFramesNumeric, SETWQuickMixNumeric;
extern int32_t GlobalComputeMode;
extern int32_t SoftEditTrxCurveEditing;
extern int32_t SoftEditLastComputeMode;

// Lists 0 keys (transition indexes), 1 in, 2 out, 4 scroll-in, 5 scroll-out offsets.
extern CoIntList* SoftEditOffsetLists[SoftEditOffsetListCount];
struct SoftEditUndoRecordStruct {
  int32_t Key;  // transition index, -1 none
  int32_t List[2];
  int32_t Offset[2];
};
extern SoftEditUndoRecordStruct SoftEditUndoRecord;

extern MenuFunctionRecord SoftEditMenuFunctions[];
// Points the dissolve type row at the dissolve module's type.
void SoftEditWireDissolveType(int32_t* dissolveOperation);

// The confirmation of a reset and the bell of a refused change (tests put their own).
struct SoftEditHooks {
  int32_t (*Confirm)();
  void (*Bell)();
  SoftEditHooks();
};
extern SoftEditHooks SoftEditInteraction;

// ---- The menu ------------------------------------------------------------------------
void SoftEditMenuInit();
void SoftEditMenuUnInit();
// The exit after the player has closed: the working montage takes the edited clip's place.
void SoftEditCommitMontage();
void SoftEditLoadReel();
int32_t SoftEditUpdateMenus();
void SoftEditUpdateReel();
void SoftEditUpdateViewer();
void SoftEditForceProcessMenuOff();
void SoftEditBackupMontage();
void SoftEditUndo();
void SoftEditReset();
void SoftEditKeyPress(int16_t character);
void SoftEditKeyEvent(int16_t device);
// Dispatches one hot-key code; 1 when a hot key took it.
int32_t SoftEditHotKey(int32_t code);
ClipStruct* SoftEditGetClipStruct();
MoClip* SoftEditGetTWSoftClip();
// Makes a record the player's viewed clip while the player is open.
void SoftEditViewClip(ClipStruct* clip);
// Centres the working reel on frame `frame` of the working montage.
void SoftEditCentreReel(int32_t frame);

int32_t LocateTransition(ClipStruct* clip, int32_t frame, int32_t direction);
int32_t GetShotLength(ClipStruct* clip, int32_t frame);
// The text of a length row (row integer 0 to 3); empty when the row has nothing to show.
void SoftEditShotLengthText(int32_t row, char* text, int32_t size);
// The text of an offset row: the value as the row's format shows it (`number`), after " " for
// 0 and "+" for a positive value.
void SoftEditOffsetText(const char* number, int32_t value, char* text, int32_t size);
void DisplayShotLength();
void DisplaySoftEditOutOffset();
void DisplaySoftEditInOffset();
void DisplaySoftEditScrollIn();
void DisplaySoftEditScrollOut();

// ---- Tasks ---------------------------------------------------------------------------
void SoftEditTaskDelay(int32_t task);
void SoftEditTaskProcess();
void SoftEditTrimBounds(int32_t mode);
void SoftEditRender(MoClip* montage, int16_t reel, int16_t index);
void SETrxLengthChange();
void SETWMixChange();
void SETWLengthChange();
void SoftEditOutOffsetNC();
void SoftEditInOffsetNC();
void SoftEditScrollOutNC();
void SoftEditScrollInNC();
void SoftEditTrimModeNC();
void SEForceRender();
void SEDissRenderModeChange();
void SEUpdateTrxType();
void SETWRenderModeChange();
void SoftEditDissolveSetup();
void SoftEditTrxCurve();
void SoftEditTrxCurveSave();
