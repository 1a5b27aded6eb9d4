// The soft-edit menu: the Play menu's entry and exit, the working montage on reel 19 with its
// original copy and backup, the rows recomputed at the current frame, the per-transition
// offset memory, undo and reset, the hot keys and the length and offset rows.
#include "desktop/softedit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "desktop/editing.h"
#include "desktop/play.h"
#include "model/libclip.h"
#include "model/timecode.h"
#include "platform/irisgl/gl.h"
#include "scene/coIntList.h"
#include "base/error.h"
#include "base/eval.h"
#include "shell/cursor.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/viewer.h"

int16_t OriginalReel = 0, OriginalClip = -1;
int32_t OriginalFrame = 0;
MoClip* SoftEditMontage = nullptr;
ClipStruct* SoftEditClip = nullptr;
MoClip* SoftEditOriginalCopy = nullptr;
MoClip* SoftEditBackup = nullptr;
int32_t lastFrame = 0;
int32_t SoftEditLoaded = 0;
int32_t SoftEditMenuEnabled = 0;
Viewer* SoftEditViewer = nullptr;

int32_t currTrxNb = -1;
const MoTransition* currTrx = nullptr;
int32_t SoftEditPreviousTrx = -1;
int32_t SoftEditCurrentShot = 0;
MoClip* SoftEditCurrentTW = nullptr;

int32_t SEEditTrimMenu = 0, SEEditShotMenu = 1;
int32_t SoftEditTrimMode = 0;
NumericRecord SoftEditOutClipOffset = {{0}, {-10000}, {10000}, 1.0f};
NumericRecord SoftEditInClipOffset = {{0}, {-10000}, {10000}, 1.0f};
NumericRecord SoftEditScrollIn = {{0}, {-10000}, {10000}, 1.0f};
NumericRecord SoftEditScrollOut = {{0}, {-10000}, {10000}, 1.0f};
int32_t SoftEditOutClipOffsetOld = 0, SoftEditInClipOffsetOld = 0, SoftEditScrollInOld = 0, SoftEditScrollOutOld = 0;
SoftEditTrxTypeRecord SEBasicTrxType = {0, "Splice"};
SoftEditHooks::SoftEditHooks() : Confirm([] { return MenuCheckConfirm(nullptr); }), Bell(ringbell) {}
int32_t SETrxType = 0;
NumericRecord SETrxLength = {{30}, {1}, {10000}, 1.0f};
int32_t SEDissInProcess = 0, SEDissRenderMode = 0;
int32_t SETWInProcess = 0, SETWRenderMode = 0;
NumericRecord SETWQuickFramesNumeric = {{30}, {-10000}, {10000}, 1.0f};
NumericRecord SETWQuickMixNumeric = {{.FloatValue = 0.0f}, {.FloatMin = 0.0f}, {.FloatMax = 1000.0f}, 0.1f};
int32_t GlobalComputeMode = 1;
int32_t SoftEditTrxCurveEditing = 0;

CoIntList* SoftEditOffsetLists[SoftEditOffsetListCount] = {};
SoftEditUndoRecordStruct SoftEditUndoRecord = {-1, {2, 1}, {0, 0}};

SoftEditHooks SoftEditInteraction;

namespace {

constexpr int32_t MontageClass = 121, TimewarpClass = 110;
constexpr int32_t OffsetGrowStep = 3;
constexpr int32_t KeyList = 0, InList = 1, OutList = 2, ScrollInList = 4, ScrollOutList = 5;

void busy() { CursorChange(0); }
void normal() { CursorChange(1); }

// The edited record and its clip, taken when the Play menu opens (or, for a clip named by its
// index alone, once it is loaded). The index alone does not designate it: a reel redraw that
// takes an empty clip away before it closes the gap.
ClipStruct* editedPtr = nullptr;
MoClip* editedSoft = nullptr;

void rememberEdited(ClipStruct* rec) {
  editedPtr = rec;
  editedSoft = rec ? rec->SoftClip : nullptr;
}

// The edited record, found again on its reel, with OriginalClip moved to its index; none
// when it has left the reel.
ClipStruct* editedRecord() {
  if (OriginalReel < 0 || OriginalReel >= ReelCount) return nullptr;
  if (!editedPtr)
    return OriginalClip >= 0 && OriginalClip < Reel[OriginalReel].ClipCount ? Clip[OriginalReel][OriginalClip]
                                                                            : nullptr;
  for (int16_t c = 0; c < Reel[OriginalReel].ClipCount; ++c)
    if (Clip[OriginalReel][c] == editedPtr && editedPtr->SoftClip == editedSoft) {
      OriginalClip = c;
      return editedPtr;
    }
  return nullptr;
}

int32_t currentFrame() { return PlayFrameNumeric.Value; }

// The number of frames of a clip: a reversed timewarp's length is negative.
long frameCount(MoClip* clip) { return std::labs(softGetLength(clip)); }

void SoftEditResetOffsets() {
  SoftEditOutClipOffset.Value = SoftEditInClipOffset.Value = SoftEditScrollIn.Value = SoftEditScrollOut.Value = 0;
  SoftEditOutClipOffsetOld = SoftEditInClipOffsetOld = SoftEditScrollInOld = SoftEditScrollOutOld = 0;
}

void SoftEditLoadOffsets(int32_t entry) {
  SoftEditInClipOffset.Value = SoftEditInClipOffsetOld = CoIntListGet(SoftEditOffsetLists[InList], entry);
  SoftEditOutClipOffset.Value = SoftEditOutClipOffsetOld = CoIntListGet(SoftEditOffsetLists[OutList], entry);
  SoftEditScrollIn.Value = SoftEditScrollInOld = CoIntListGet(SoftEditOffsetLists[ScrollInList], entry);
  SoftEditScrollOut.Value = SoftEditScrollOutOld = CoIntListGet(SoftEditOffsetLists[ScrollOutList], entry);
}

void SoftEditAddOffsets(int32_t key) {
  CoIntListAdd(SoftEditOffsetLists[KeyList], key);
  for (int32_t list : {InList, OutList, ScrollInList, ScrollOutList}) CoIntListAdd(SoftEditOffsetLists[list], 0);
}

void allocateLists() {
  for (int32_t i = 0; i < SoftEditOffsetListCount; ++i)
    if (i != 3 && !SoftEditOffsetLists[i]) SoftEditOffsetLists[i] = CoIntListAllocate(OffsetGrowStep);
}

void disposeLists() {
  for (CoIntList*& list : SoftEditOffsetLists) CoIntListDispose(&list);
}

void clearLists() {
  for (CoIntList* list : SoftEditOffsetLists) CoIntListClear(list);
}

// The working montage goes to the end of reel 19 and becomes the viewed record.
void placeWorking(MoClip* montage) {
  softMove(montage, SoftEditReel, -1);
  SoftEditMontage = montage;
  SoftEditClip = softGetCoordinates(montage, nullptr, nullptr);
}

void releaseClip(MoClip*& clip) {
  if (clip) softUnrefServer(clip);
  clip = nullptr;
}

// Takes the working montage off reel 19 and drops the soft edit's reference. Its current
// transition and timewarp go with it, and so do the rows that act on them, until the rows are
// recomputed on the montage that follows (if its render fails, there is none).
void dropWorking() {
  if (!SoftEditMontage) return;
  // The player's read-ahead may be reading the working clip's frames.
  KillPlayReadAhead();
  const bool viewed = PlayMenuMode == 1 && SoftEditClip && ViewClipPtr == SoftEditClip;
  SoftClipRemoveFromDesktop(SoftEditMontage);
  releaseClip(SoftEditMontage);
  SoftEditClip = nullptr;
  currTrx = nullptr;
  currTrxNb = -1;
  SoftEditCurrentTW = nullptr;
  SoftEditForceProcessMenuOff();
  // The player's tables point into the record just freed: they are made again for no clip
  // until the montage that follows is shown, which keeps the frame number for it.
  if (viewed) {
    PlayFrameNumeric.Max = 0;
    InitPlayReadAhead(1);
  }
}

MoClip* referencedDup(MoClip* clip) {
  MoClip* d = softDup(clip, 1);
  objRef(d);
  return d;
}

int32_t hotKey(int16_t variable) { return variable; }

void setTrxType(int32_t kind, const char* title) {
  SEBasicTrxType.Kind = kind;
  std::snprintf(SEBasicTrxType.Title, sizeof SEBasicTrxType.Title, "%s", title);
}

}  // namespace

// ---- Menu rows -----------------------------------------------------------------------

namespace {
void unInitRow() {
  SoftEditMenuUnInit();
  MenuDisplay();
}
}  // namespace

MenuFunctionRecord SoftEditMenuFunctions[] = {
    {"SoftEditMenuInit", MENU_BUTTON, 0x29a, nullptr, SoftEditMenuInit, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"SoftEditMenuUnInit", MENU_BUTTON, 0x29a, nullptr, unInitRow, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"SoftEditTrimMenu", MENU_TOGGLE, 0x213, &SEEditTrimMenu, nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"SoftEditShotMenu", MENU_TOGGLE, 0x213, &SEEditShotMenu, nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"SoftEditOutClipOffset", MENU_INT, 0x204, &SoftEditOutClipOffset, SoftEditOutOffsetNC, &SoftEditOutClipOffset, 0,
     DisplaySoftEditOutOffset, MenuPickRect, nullptr},
    {"SoftEditInClipOffset", MENU_INT, 0x204, &SoftEditInClipOffset, SoftEditInOffsetNC, &SoftEditInClipOffset, 1,
     DisplaySoftEditInOffset, MenuPickRect, nullptr},
    {"SoftEditScrollIn", MENU_INT, 0x204, &SoftEditScrollIn, SoftEditScrollInNC, &SoftEditScrollIn, 1,
     DisplaySoftEditScrollIn, MenuPickRect, nullptr},
    {"SoftEditScrollOut", MENU_INT, 0x204, &SoftEditScrollOut, SoftEditScrollOutNC, &SoftEditScrollOut, 0,
     DisplaySoftEditScrollOut, MenuPickRect, nullptr},
    {"SoftEditTrimMode", MENU_INT, 0x213, &SoftEditTrimMode, SoftEditTrimModeNC, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"SoftEditTransitionType", MENU_TEXT, 0x2, SEBasicTrxType.Title, nullptr, nullptr, 1, nullptr, MenuPickRect,
     nullptr},
    {"SoftEditTransitionLength", MENU_INT, 0x226, &SETrxLength, SETrxLengthChange, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"SoftEditComputeMode", MENU_INT, 0x213, &GlobalComputeMode, SEForceRender, nullptr, 1, nullptr, MenuPickRect,
     nullptr},
    {"SoftEditDissolveInProcess", MENU_TOGGLE, 0x213, &SEDissInProcess, nullptr, nullptr, 1, nullptr, MenuPickRect,
     nullptr},
    {"SoftEditDissolveType", MENU_INT, 0x213, nullptr, SEUpdateTrxType, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"SoftEditDissolveFrameMode", MENU_TOGGLE, 0x343, &SEDissRenderMode, SEDissRenderModeChange, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"SoftEditDissolveFieldMode", MENU_TOGGLE, 0x343, &SEDissRenderMode, SEDissRenderModeChange, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"SoftEditTWInProcess", MENU_TOGGLE, 0x213, &SETWInProcess, nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"SoftEditReset", MENU_BUTTON, 0x21a, nullptr, SoftEditReset, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"SoftEditUndo", MENU_BUTTON, 0x21a, nullptr, SoftEditUndo, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"SoftEditTWMix", MENU_FLOAT, 0x226, &SETWQuickMixNumeric, SETWMixChange, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"SoftEditTWLength", MENU_INT, 0x226, &SETWQuickFramesNumeric, SETWLengthChange, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"SoftEditTWFrameMode", MENU_TOGGLE, 0x343, &SETWRenderMode, SETWRenderModeChange, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"SoftEditTWFieldMode", MENU_TOGGLE, 0x343, &SETWRenderMode, SETWRenderModeChange, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"SoftEditTrxCurve", MENU_BUTTON, 0x29a, nullptr, SoftEditTrxCurve, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ShotLength", MENU_BUTTON, 0x2, nullptr, nullptr, nullptr, 0, DisplayShotLength, MenuPickRect, nullptr},
    {"SourceLength", MENU_BUTTON, 0x2, nullptr, nullptr, nullptr, 1, DisplayShotLength, MenuPickRect, nullptr},
    {"OutShotLength", MENU_BUTTON, 0x2, nullptr, nullptr, nullptr, 2, DisplayShotLength, MenuPickRect, nullptr},
    {"InShotLength", MENU_BUTTON, 0x2, nullptr, nullptr, nullptr, 3, DisplayShotLength, MenuPickRect, nullptr},
    MENU_TABLE_END,
};

// The dissolve type row shows the dissolve module's type, which lives above the desktop.
void SoftEditWireDissolveType(int32_t* dissolveOperation) {
  for (MenuFunctionRecord* row = SoftEditMenuFunctions; row->Kind != MENU_END; ++row)
    if (std::strcmp(row->Name, "SoftEditDissolveType") == 0) row->Data = dissolveOperation;
}

// ---- Entry, load and exit ------------------------------------------------------------

void SoftEditMenuInit() {
  const int32_t n = PickItem ? MenuChoiceValue(PickItem) : 0;
  OriginalReel = int16_t(n >= 0 && n < ReelDesktopCount ? n : 0);
  SoftEditResetOffsets();
  // -1 and not the last current transition less one, which the next current transition
  // could equal: its offsets would then never be recorded.
  SoftEditPreviousTrx = -1;
  ReelFindCenterClip(OriginalReel);
  OriginalClip = DestinationClip;
  OriginalFrame = DestinationFrame;
  rememberEdited(OriginalClip >= 0 && OriginalClip < Reel[OriginalReel].ClipCount ? Clip[OriginalReel][OriginalClip]
                                                                                  : nullptr);
  Play(OriginalReel);
  PlayFrameNumeric.Value = OriginalFrame < 0 ? 0 : OriginalFrame > PlayFrameNumeric.Max ? PlayFrameNumeric.Max
                                                                                          : OriginalFrame;
  if (OriginalClip == -1) Error(591);
  allocateLists();
  SoftEditUndoRecord.Key = -1;
}

void SoftEditLoadReel() {
  ClipStruct* edited = editedRecord();
  if (SoftEditLoaded || !edited || !edited->SoftClip) return;
  // Leaving puts the working montage in the edited clip's place, which a transfer still
  // reading or writing the clip forbids.
  if (ReelClipIsBusy(edited)) Error(33);
  busy();
  allocateLists();
  SoftEditPreviousTrx = -1;
  while (Reel[SoftEditReel].ClipCount) ClipDelete(SoftEditReel, int16_t(Reel[SoftEditReel].ClipCount - 1));
  MoClip* soft = edited->SoftClip;
  const bool fromMontage = objIsA(soft, MontageClass);
  MoClip* montage = fromMontage ? softDup(soft, 1) : montageView(soft, 0, frameCount(soft) - 1);
  EditingHold held(montage);
  if (!fromMontage || !softGetCoordinates(montage, nullptr, nullptr))
    softRender(montage, ComputeModes(GlobalComputeMode));
  placeWorking(montage);
  objRef(montage);
  SoftEditOriginalCopy = referencedDup(montage);
  SoftEditLoaded = 1;
  rememberEdited(edited);
  SoftEditCentreReel(OriginalFrame);
  ViewingKeyboardSet(SoftEditKeyPress, SoftEditKeyEvent);
  SoftEditViewer = ViewingGetCurrentViewer();
  SoftEditViewClip(SoftEditClip);
  normal();
}

void SoftEditMenuUnInit() {
  EndPlay();
  SoftEditCommitMontage();
}

void SoftEditCommitMontage() {
  if (!SoftEditLoaded) {
    disposeLists();
    rememberEdited(nullptr);
    return;
  }
  // Nothing is torn down before the montage is placed: a leave refused (a full reel) leaves
  // the soft edit whole, its offsets and its edited record kept for a retry.
  ClipStruct* const edited = editedRecord();
  const int32_t frame = currentFrame();
  int16_t reel = OriginalReel, index = OriginalClip;
  if (SoftEditMontage) {
    // A clip a transfer still reads or writes stays, with the montage after it. An edited
    // clip gone from its reel takes no other clip with it.
    const bool replace = edited && !ReelClipIsBusy(edited);
    const auto takeEditedOff = [edited] {
      if (edited->SoftClip) SoftClipRemoveFromDesktop(edited->SoftClip);
      else ClipDelete(OriginalReel, OriginalClip);
    };
    if (replace && Reel[OriginalReel].ClipCount >= ReelClipLimit) {
      // A full reel has no room for the montage beside the edited clip: the clip leaves first
      // and the montage takes its index, which the reel's array already holds.
      takeEditedOff();
      softMove(SoftEditMontage, OriginalReel, int16_t(OriginalClip > 0 ? OriginalClip - 1 : 0));
      if (OriginalClip == 0 && Reel[OriginalReel].ClipCount > 1) ClipMoveFirst(OriginalReel, 1);
    } else {
      // The montage goes after the edited clip before that clip leaves, so that it ends up at
      // the edited clip's index between the same neighbours.
      softMove(SoftEditMontage, OriginalReel, OriginalClip);
      if (replace) takeEditedOff();
    }
    softGetCoordinates(SoftEditMontage, &reel, &index);
  }
  disposeLists();
  rememberEdited(nullptr);
  releaseClip(SoftEditMontage);
  releaseClip(SoftEditOriginalCopy);
  releaseClip(SoftEditBackup);
  SoftEditClip = nullptr;
  ReelCenterClip(reel, index, frame);
  ViewingKeyboardSet(nullptr, nullptr);
  ReelReDraw = 1;
  SoftEditMenuEnabled = 0;
  SoftEditLoaded = 0;
}

// Reel 19 shows its clip last frame first: frame f sits at index count - f - 1. A menu
// without the working reel leaves it without a layout; the current frame is then the frame
// centred, as the reel would give it back. An empty clip keeps frame 0.
void SoftEditCentreReel(int32_t frame) {
  if (Reel[SoftEditReel].ClipCount == 0) return;
  const int16_t index = int16_t(Reel[SoftEditReel].ClipCount - 1);
  const int32_t frames = Clip[SoftEditReel][index]->Frames;
  const int32_t kept = std::clamp(frame, 0, std::max(frames - 1, 0));
  ReelCenterClip(SoftEditReel, index, std::max(frames - kept - 1, 0));
  if (ReelFrameStep(SoftEditReel) <= 0) PlayFrameNumeric.Value = kept;
}

void SoftEditUpdateReel() {
  if (SoftEditMenuEnabled && SoftEditLoaded) SoftEditCentreReel(currentFrame());
}

void SoftEditUpdateViewer() {
  if (ReelFrameStep(SoftEditReel) > 0) {
    ReelFindCenterClip(SoftEditReel);
    if (DestinationClip >= 0) PlayFrameNumeric.Value = DestinationFrame;
  }
  if (PlayMenuMode == 1) RefreshViewer();
}

void SoftEditViewClip(ClipStruct* clip) {
  if (PlayMenuMode == 1) PlaySetViewerClip(clip);
}

void SoftEditForceProcessMenuOff() { SEEditTrimMenu = SEDissInProcess = SETWInProcess = 0; }

ClipStruct* SoftEditGetClipStruct() { return SoftEditClip; }
MoClip* SoftEditGetTWSoftClip() { return SoftEditCurrentTW; }

// ---- The rows at the current frame ---------------------------------------------------

int32_t SoftEditUpdateMenus() {
  if (!SoftEditMenuEnabled) return 0;
  SEEditTrimMenu = 0;
  SEEditShotMenu = 1;
  SEDissInProcess = 0;
  SETWInProcess = 0;
  setTrxType(0, "Splice");
  SETrxType = -1;
  SETrxLength.Value = SETrxLength.Max = 0;
  SEDissRenderMode = 0;
  SoftEditCurrentTW = nullptr;
  if (!SoftEditMontage) {
    MenuDisplay();
    return 1;
  }
  MoClip* m = SoftEditMontage;
  const int32_t frame = currentFrame();
  const MoTransition* found = nullptr;
  currTrxNb = int32_t(montageGetTrxAt(m, frame, TRX_INSIDE, &found, nullptr));
  currTrx = found;
  if (currTrxNb == -1 && frame != 0) {
    const long cut = montageGetTrxAt(m, frame, TRX_ENDS_BEFORE, &found, nullptr);
    if (cut != -1 && (!found || trxGetLength(const_cast<MoTransition*>(found)) <= 0)) {
      currTrxNb = int32_t(cut);
      currTrx = found;
    }
  }
  if (currTrxNb != -1) {
    SEEditTrimMenu = 1;
    SEEditShotMenu = 0;
    if (currTrx) {
      MoTransition* t = const_cast<MoTransition*>(currTrx);
      setTrxType(1, "Dissolve");
      SEDissInProcess = 1;
      long length = 0;
      DissolveTypes type = DISSOLVE_BLEND;
      RenderingModes mode = RENDER_FRAMES;
      const ChannelStruct* curve = nullptr;
      dissolveGetParameters(t, &length, &type, &mode, &curve);
      SETrxLength.Value = int32_t(length);
      SETrxType = type;
      SEDissRenderMode = mode;
      if (currTrxNb > 0) {
        long b1 = 0, b2 = 0;
        montageGetBoundsSlideTrx(m, currTrxNb, &b1, &b2);
        SETrxLength.Max = int32_t(length + b1 - b2);
      }
      if (EditingNeighbours.DissolveOperation) *EditingNeighbours.DissolveOperation = SETrxType;
    }
    if (currTrxNb != SoftEditPreviousTrx) {
      const int32_t entry = CoIntListFind(SoftEditOffsetLists[KeyList], currTrxNb);
      if (entry != CO_INVALID_INDEX) {
        SoftEditLoadOffsets(entry);
      } else {
        SoftEditResetOffsets();
        SoftEditAddOffsets(currTrxNb);
      }
      SoftEditTrimBounds(SoftEditTrimMode);
      SoftEditPreviousTrx = currTrxNb;
    }
  } else {
    MoClip* shot = nullptr;
    SoftEditCurrentShot = int32_t(montageGetShotAt(m, frame, 1, &shot, nullptr, nullptr, nullptr));
    if (shot && objIsA(shot, TimewarpClass)) {
      SETWInProcess = 1;
      SEEditShotMenu = 1;
      SoftEditCurrentTW = shot;
      TimewarpInfoStruct info{};
      timewarpGetInfo(shot, &info);
      SETWQuickMixNumeric.FloatValue = info.mixFactor;
      SETWRenderMode = info.renderMode;
      SETWQuickFramesNumeric.Value = int32_t(info.length);
      long b1 = 0, b2 = 0;
      montageGetBoundsSlideShot(m, SoftEditCurrentShot, SLIDE_OUT, &b1, &b2);
      SETWQuickFramesNumeric.Min = int32_t(info.length - b1);
    }
  }
  MenuDisplay();
  return 1;
}

// ---- Backup, undo and reset ----------------------------------------------------------

// The undo record goes with the backup: an offset edit writes it again after backing up, so
// an undo puts offsets back only when the last change was one.
void SoftEditBackupMontage() {
  releaseClip(SoftEditBackup);
  if (SoftEditMontage) SoftEditBackup = referencedDup(SoftEditMontage);
  lastFrame = currentFrame();
  SoftEditUndoRecord.Key = -1;
}

void SoftEditUndo() {
  if (!SoftEditBackup || !SoftEditMontage) return;
  // The frame left, taken before centring, which sets it when the working reel has no layout.
  const int32_t now = currentFrame();
  busy();
  MoClip* d = referencedDup(SoftEditMontage);
  dropWorking();
  MoClip* restored = SoftEditBackup;
  SoftEditBackup = d;
  // The backup's reference passes to the working montage, and the offsets go back with it.
  placeWorking(restored);
  const int32_t entry =
      SoftEditUndoRecord.Key == -1 ? CO_INVALID_INDEX : CoIntListFind(SoftEditOffsetLists[KeyList], SoftEditUndoRecord.Key);
  if (entry != CO_INVALID_INDEX) {
    for (int i = 0; i < 2; ++i) {
      CoIntList* list = SoftEditOffsetLists[SoftEditUndoRecord.List[i]];
      const int32_t held = CoIntListGet(list, entry);
      CoIntListReplace(list, entry, SoftEditUndoRecord.Offset[i]);
      SoftEditUndoRecord.Offset[i] = held;
    }
    SoftEditPreviousTrx = -1;
  }
  // A montage left dirty by a failed render renders now that the store may have room (a clean
  // one keeps its record); if it fails again it stays the working montage, as after a task.
  SoftEditRender(restored, SoftEditReel, -1);
  SoftEditCentreReel(lastFrame);
  PlayFrameNumeric.Value = lastFrame;
  lastFrame = now;
  SoftEditViewClip(SoftEditClip);
  SoftEditUpdateViewer();
  SoftEditUpdateMenus();
  normal();
}

void SoftEditReset() {
  if (!SoftEditInteraction.Confirm()) return;
  if (!SoftEditOriginalCopy) return;
  busy();
  dropWorking();
  // The soft edit's own reference is taken once the copy is placed: an error while it renders
  // lets it go.
  MoClip* fresh = softDup(SoftEditOriginalCopy, 1);
  EditingHold held(fresh);
  softRender(fresh, ComputeModes(GlobalComputeMode));
  placeWorking(fresh);
  objRef(fresh);
  SoftEditCentreReel(OriginalFrame);
  releaseClip(SoftEditBackup);
  lastFrame = OriginalFrame;
  // The offsets belong to the montage dropped, whether or not the last change recorded one.
  clearLists();
  SoftEditUndoRecord.Key = -1;
  SoftEditPreviousTrx = -1;
  PlayFrameNumeric.Value = OriginalFrame;
  SoftEditViewClip(SoftEditClip);
  SoftEditUpdateViewer();
  SoftEditUpdateMenus();
  normal();
}

// ---- Hot keys ------------------------------------------------------------------------

namespace {

void navigate(int32_t forwards) {
  ReelNavigateTransition(SoftEditReel, forwards);
  SoftEditUpdateViewer();
  SoftEditUpdateMenus();
}

// One editing key: the task, the fields it changes and by how much.
struct EditKey {
  int16_t* Variable;
  int32_t Mode;
  int32_t Task;
  NumericRecord* First;
  NumericRecord* Second;  // the in field of a slide
  int32_t Step;
};

// Takes the new values only when every field stays within its bounds, then runs the task.
void editKey(const EditKey& k) {
  if (currTrxNb == -1) return;
  SoftEditTaskDelay(k.Task);
  if (SoftEditTrimMode != k.Mode) SoftEditTrimBounds(k.Mode);
  const int32_t first = k.First->Value + k.Step;
  const int32_t second = k.Second ? k.Second->Value + k.Step : 0;
  const bool inside = first >= k.First->Min && first <= k.First->Max &&
                      (!k.Second || (second >= k.Second->Min && second <= k.Second->Max));
  if (!inside) {
    SoftEditTaskDelay(0);
    SoftEditInteraction.Bell();
    return;
  }
  k.First->Value = first;
  if (k.Second) k.Second->Value = second;
  SoftEditTaskProcess();
}

}  // namespace

int32_t SoftEditHotKey(int32_t code) {
  if (code < 0) return 0;
  struct Transport {
    int16_t* Variable;
    void (*Action)();
  };
  const Transport transport[] = {
      {&HotKey_Softedit_ClipStart, PlayStart},
      {&HotKey_Softedit_ClipEnd, PlayEnd},
      {&HotKey_Softedit_NextFrame, PlayStepForward},
      {&HotKey_Softedit_PrevFrame, PlayStepBackward},
      {&HotKey_Softedit_NextTrx, [] { navigate(1); }},
      {&HotKey_Softedit_PrevTrx, [] { navigate(0); }},
      {&HotKey_Softedit_PlayFwd, PlayForwards},
      {&HotKey_Softedit_PlayBwd, PlayBackwards},
      {&HotKey_Softedit_PlayRepeat,
       [] {
         PlayRepeat = !PlayRepeat;
         MenuUpdate(&PlayRepeat, 1);
       }},
  };
  for (const Transport& t : transport)
    if (hotKey(*t.Variable) == code) {
      t.Action();
      return 1;
    }
  const EditKey keys[] = {
      {&HotKey_Softedit_TrimAddFrameOut, 0, 5, &SoftEditOutClipOffset, nullptr, -1},
      {&HotKey_Softedit_TrimDelFrameOut, 0, 5, &SoftEditOutClipOffset, nullptr, 1},
      {&HotKey_Softedit_TrimAddFrameIn, 0, 6, &SoftEditInClipOffset, nullptr, 1},
      {&HotKey_Softedit_TrimDelFrameIn, 0, 6, &SoftEditInClipOffset, nullptr, -1},
      {&HotKey_Softedit_SlideBwdTrx, 1, 4, &SoftEditOutClipOffset, &SoftEditInClipOffset, 1},
      {&HotKey_Softedit_SlideFwdTrx, 1, 4, &SoftEditOutClipOffset, &SoftEditInClipOffset, -1},
      {&HotKey_Softedit_SlideFwdFrameOut, 2, 7, &SoftEditScrollOut, nullptr, -1},
      {&HotKey_Softedit_SlideBwdFrameOut, 2, 7, &SoftEditScrollOut, nullptr, 1},
      {&HotKey_Softedit_SlideFwdFrameIn, 2, 8, &SoftEditScrollIn, nullptr, -1},
      {&HotKey_Softedit_SlideBwdFrameIn, 2, 8, &SoftEditScrollIn, nullptr, 1},
  };
  for (const EditKey& k : keys)
    if (hotKey(*k.Variable) == code) {
      editKey(k);
      return 1;
    }
  return 0;
}

void SoftEditKeyPress(int16_t character) { SoftEditHotKey(uint16_t(character)); }
void SoftEditKeyEvent(int16_t device) { SoftEditHotKey(int32_t(device) + 256); }

// ---- Transition stops and the length rows --------------------------------------------

int32_t LocateTransition(ClipStruct* clip, int32_t frame, int32_t direction) {
  if (!clip || !clip->Frame) return frame;
  const int32_t frames = clip->Frames;
  if (direction == 1) {
    for (int32_t f = frame + 1; f < frames; ++f)
      if (f >= 0 && (clip->Frame[f].State & FrameStateSegmentFirst)) return f;
    return frames;
  }
  for (int32_t f = frame < frames - 1 ? frame : frames - 1; f >= 0; --f)
    if (clip->Frame[f].State & FrameStateSegmentFirst) return f;
  return 0;
}

int32_t GetShotLength(ClipStruct* clip, int32_t frame) {
  return LocateTransition(clip, frame, 1) - LocateTransition(clip, frame, 0);
}

void SoftEditOffsetText(const char* number, int32_t value, char* text, int32_t size) {
  std::snprintf(text, size_t(size), "%s%s", value == 0 ? " " : value > 0 ? "+" : "", number ? number : "");
}

void SoftEditShotLengthText(int32_t row, char* text, int32_t size) {
  static const char* const formats[4] = {"Shot Len: %d", "Src Len:   %d", "Out Len:  %d", "In Len:    %d"};
  static const char* const prefixes[4] = {"Shot Len: ", "Src Len:   ", "Out Len:  ", "In Len:    "};
  text[0] = 0;
  if (row < 0 || row > 3 || !SoftEditMontage) return;
  MoClip* m = SoftEditMontage;
  const int32_t frame = currentFrame();
  long in = 0, out = 0;
  MoClip* shot = nullptr;
  long length = 0;
  switch (row) {
    case 0:
      montageGetShotAt(m, frame, 1, &shot, &in, &out, nullptr);
      length = out - in + 1;
      break;
    case 1:
      montageGetShotAt(m, frame, 1, &shot, &in, &out, nullptr);
      if (!shot) return;
      if (objIsA(shot, TimewarpClass)) {
        MoClip* input = softGetInputClipAt(shot, 0, nullptr);
        length = input ? frameCount(input) : 0;
      } else {
        length = frameCount(shot);
      }
      break;
    case 2: {
      if (currTrxNb == -1) return;
      const int32_t at = currTrx ? frame : frame > 0 ? frame - 1 : 0;
      montageGetShotAt(m, at, 1, &shot, &in, &out, nullptr);
      length = out - in + 1;
      break;
    }
    default:
      if (currTrxNb == -1) return;
      montageGetShotAt(m, frame, 0, &shot, &in, &out, nullptr);
      length = out - in + 1;
      break;
  }
  if (ClipDisplayTCMode == 0 || ClipDisplayTCMode == 1) {
    std::snprintf(text, size_t(size), formats[row], int32_t(length));
  } else {
    char tc[TimecodeTextSize];
    TCframesString(length, FCM_30, tc);
    std::snprintf(text, size_t(size), "%s%s", prefixes[row], tc);
  }
}

void DisplayShotLength() {
  if (!SoftEditMenuEnabled || !MenuItem) return;
  char text[128];
  SoftEditShotLengthText(MenuItem->Function->Value, text, sizeof text);
  MenuDrawItemTitle(text);
}

namespace {
void displayOffset(int32_t value) {
  if (!SoftEditMenuEnabled || !MenuItem) return;
  char number[128], text[160];
  MenuFormatTitleInt(number, sizeof number, MenuItem, value);
  SoftEditOffsetText(number, value, text, sizeof text);
  MenuDrawItemTitle(text);
}
}  // namespace

void DisplaySoftEditOutOffset() { displayOffset(SoftEditOutClipOffset.Value); }
void DisplaySoftEditInOffset() { displayOffset(SoftEditInClipOffset.Value); }
void DisplaySoftEditScrollIn() { displayOffset(SoftEditScrollIn.Value); }
void DisplaySoftEditScrollOut() { displayOffset(SoftEditScrollOut.Value); }
