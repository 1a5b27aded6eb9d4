// The morph module's record and set-up: the six locked meshes, the "Warper" tree and its
// defaults, the input selection, entry and leaving, the full reset, the menu values and the
// one-level undo over meshes, channels and the record.
#include "warp/morf.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "base/error.h"
#include "base/message.h"
#include "frames/memory.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/menu.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "warp/mesh/mesh_delete.h"
#include "warp/mesh/mesh_draw.h"
#include "warp/mesh/mesh_backup.h"
#include "warp/mesh/mesh_render.h"
#include "warp/mesh/mesh_settings.h"
#include "warp/morf_edit.h"
#include "warp/morf_menu.h"
#include "warp/warp.h"
#include "zevezazave/frameGeometry.h"

MorfRecord* MorfMain = nullptr;
MorfRecord* MorfCurrent = nullptr;
MorfRecord* MorfUndoA = nullptr;
MorfRecord* MorfUndoB = nullptr;
// One saved input set per input mode: a fresh selection stores into the slot of its mode, and a
// return to the same inputs looks that slot up again, so switching modes does not lose the other
// modes' sets.
ClipSet MorfClipSet[4];
// The role mask of the last input choice, or -1 when there is none to replace.
int16_t MorfSelectionCode = -1;
Viewer* MorfViewer = nullptr;
int32_t MorfTextureCapable = 0;
int32_t MorfSecondField = 0;
// These pointers are bound to the shared frame buffers again on every entry. The module neither
// allocates nor frees them.
uint8_t *MorfFront = nullptr, *MorfBack = nullptr, *MorfMatte = nullptr, *MorfResult = nullptr,
        *MorfView = nullptr;
uint8_t *MorfWorkF = nullptr, *MorfWorkG = nullptr, *MorfWorkH = nullptr, *MorfWorkJ = nullptr,
        *MorfWorkL = nullptr, *MorfWorkM = nullptr;
int32_t MorfChCanvasSetUp = 1;
MorfMarker MorfMarkers[5];

// Both pickers are called through pointers. A null result means that nothing was picked, and the
// callers then abort before the module is entered.
ClipSet* (*MorfPickInputs)(int16_t* mask, int16_t flags) = ClipSelectInd;
ClipSet* (*MorfPickDestination)(int16_t mask, int16_t flags) = ClipSelect;

// ---- Menu values ----
int32_t MorfClipSelectValue = 0, MorfSubMenuValue = 1, MorfDisplayValue = 3;
// The braces hold the value, the lowest and the highest setting, in that order.
NumericRecord MorfFrontSlipNumeric = {{0}, {-100000}, {100000}, 1.0f};
NumericRecord MorfBackSlipNumeric = {{0}, {-100000}, {100000}, 1.0f};
NumericRecord MorfMatteSlipNumeric = {{0}, {-100000}, {100000}, 1.0f};
int32_t MorfFrontLayerValue = 0, MorfBackLayerValue = 0, MorfMatteLayerValue = 0;
int32_t MorfFieldsValue = 0, MorfFieldsInteractValue = 0;
int32_t MorfTextureRepeatValue = 0, MorfTextureRenderValue = 0, MorfTextureInteractValue = 0;
int32_t MorfZAnimValue = 0;
NumericRecord MorfTexturePrecisionNumeric = {{1}, {1}, {100}, 1.0f};
NumericRecord MorfTextureXResNumeric = {{1024}, {16}, {1024}, 1.0f};
NumericRecord MorfTextureYResNumeric = {{512}, {16}, {512}, 1.0f};
uint32_t MorfCompColorValue = 0;
int32_t MorfMapValue[4] = {0, 1, 2, 3};
int32_t MorfPlayLockValue = 0;
int32_t MorfCurrentMeshValue = 0;
NumericRecord MorfResolutionNumeric = {{10}, {1}, {100}, 1.0f};
NumericRecord MorfSamplesNumeric = {{1}, {1}, {15}, 1.0f};
NumericRecord MorfKernelWidthNumeric = {{.FloatValue = 2.0f}, {.FloatMin = 0.01f}, {.FloatMax = 10.0f}, 0.01f};
int32_t MorfMoveModeValue = 0;
NumericRecord MorfPropRadiusNumeric = {{.FloatValue = 0.1f}, {.FloatMin = 10.0f}, {.FloatMax = 10000.0f}, 0.1f};
int32_t MorfPropRadiusOnValue = 0, MorfUseDissolveCurvesValue = 0;
NumericRecord MorfDissolveNumeric = {{0}, {0}, {100}, 1.0f};
NumericRecord MorfSrcInterpNumeric = {{0}, {0}, {100}, 1.0f};
int32_t MorfShowValue[MorfMeshCount] = {};
int32_t MorfMeshModeValue = 2;
int32_t MorfInterpTypeValue = 1, MorfExtrapTypeValue = 0, MorfUpdateValue = 1, MorfAutoKeyValue = 1;
// Frames count from 1 here. The 100 is only a starting limit: entry with a new selection puts the
// length of the inputs in its place.
NumericRecord MorfFrameNumeric = {{1}, {1}, {100}, 1.0f};
NumericRecord MorfFramesNumeric = {{100}, {1}, {100000}, 1.0f};
int32_t MorfChModeValue = 2;
NumericRecord MorfPositionXNumeric = {{.FloatValue = 0}, {.FloatMin = -1000000}, {.FloatMax = 1000000}, 0.1f};
NumericRecord MorfPositionYNumeric = {{.FloatValue = 0}, {.FloatMin = -1000000}, {.FloatMax = 1000000}, 0.1f};
NumericRecord MorfPositionZNumeric = {{.FloatValue = 0}, {.FloatMin = -1000}, {.FloatMax = 1000}, 0.1f};

namespace {

// Indexed by mesh number like the record's Meshes and channel arrays, so a change of the mesh
// order must be made here too.
constexpr const char* GroupNames[MorfMeshCount] = {"front_src", "front_dst", "back_src",
                                                   "back_dst",  "src_interp", "copy"};

// Set while MorfBackup backs up the channels itself.
bool ChannelsInMorfBackup = false;

// The meshes' and the record's part of the undo point.
void BackupMeshesAndRecord(MorfRecord* r) {
  // This comes before the mesh backups and before the record is copied, so that neither the live
  // record nor the snapshot keeps a pointer to an element about to be freed. It works on
  // MorfCurrent, not on r, so r must be the current record, as it is for both callers.
  MorfDropRetiredSelection();
  for (MeshMesh* mesh : r->Meshes) MeshBackupMesh(mesh);
  *MorfUndoB = *MorfUndoA;
  *MorfUndoA = *r;
}

// The channel editor backs the channels up by itself (its presses, copy, paste, resets): the
// meshes and the record are backed up with them, so that an undo takes the shapes channels and
// the mesh keys back to the same moment.
void ChannelsBackedUp(ChannelStruct*, int32_t reason, int32_t, float) {
  MorfRecord* r = MorfCurrent;
  // Other reasons for the callback are ignored, and so is a backup made before MorfInit has
  // allocated the undo records or while no record is current.
  if (reason != ChReasonBackedUp || ChannelsInMorfBackup || r == nullptr || MorfUndoA == nullptr ||
      MorfUndoB == nullptr)
    return;
  BackupMeshesAndRecord(r);
}

// A channel of the tree with the module's update callback, appended to its parent; null when
// memory is short, which `ok` then records.
ChannelStruct* NewChannel(const char* name, ChannelStruct* parent, bool& ok, void* data = nullptr) {
  // The flag is shared by a whole chain of calls: after the first failure each later call returns
  // null without allocating, so a caller can build several channels in a row and test once.
  if (!ok) return nullptr;
  ChannelStruct* channel = ChAllocate(name);
  if (channel == nullptr) {
    ok = false;
    return nullptr;
  }
  ChSetUpdateCallback(channel, MorfChannelUpdate, data);
  if (parent != nullptr) ChSetFather(channel, parent);
  return channel;
}

// A collapsed pair group ("translate", "scale", "axis") with leaves "x" and "y".
void NewPair(ChannelStruct* parent, bool& ok, ChannelStruct*& group, ChannelStruct*& x,
             ChannelStruct*& y, const char* name) {
  group = NewChannel(name, parent, ok);
  x = NewChannel("x", group, ok);
  y = NewChannel("y", group, ok);
  // A group takes the flag once it has children.
  if (group != nullptr) ChSetCollapsed(group, 1);
}

// Builds the channels of all six meshes and the two ramps. A failure leaves a partly built tree in
// the record, and the caller disposes of it through MorfClose. The root carries the backup
// callback that ties channel backups to the meshes.
bool BuildTree(MorfRecord* r) {
  bool ok = true;
  MorfAnimation& a = r->Anim;
  a.Root = NewChannel("Warper", nullptr, ok);
  if (!ok) return false;
  ChSetPrivateCallback(a.Root, ChannelsBackedUp, nullptr);
  CeAddChannel(r->ChannelEditor, a.Root);
  CeSetTopLevelChannel(r->ChannelEditor, a.Root);
  for (int32_t m = 0; m < MorfMeshCount && ok; ++m) {
    MorfMeshChannels& c = a.Mesh[m];
    // The copy mesh's group gets no parent, so it stands outside the root: clearing or disposing
    // of the root does not reach it, and MorfClose disposes of it separately.
    c.Group = NewChannel(GroupNames[m], m == MorfCopy ? nullptr : a.Root, ok);
    if (!ok) break;
    c.Shapes = NewChannel("shapes", c.Group, ok);
    if (c.Shapes != nullptr) ChSetValueClipping(c.Shapes, 1, 0, 1000);
    c.Rotation = NewChannel("rotation", c.Group, ok);
    NewPair(c.Group, ok, c.Translate, c.TranslateX, c.TranslateY, "translate");
    NewPair(c.Group, ok, c.Scale, c.ScaleX, c.ScaleY, "scale");
    NewPair(c.Group, ok, c.Axis, c.AxisX, c.AxisY, "axis");
    ChSetCollapsed(c.Group, 1);
    // The auto mesh is computed, never keyed.
    if (m == MorfAuto) ChDispose(&c.Shapes);
  }
  a.Interpolate = NewChannel("interpolate", a.Root, ok, &MorfSrcInterpNumeric);
  a.Dissolve = NewChannel("dissolve", a.Root, ok, &MorfDissolveNumeric);
  return ok;
}

// Null slots are skipped, so a record whose set-up stopped before its meshes were made can be
// passed as well. The loop variable is a reference, which hands MeshDeleteMesh the address of the
// record's own slot.
void DeleteMeshes(MorfRecord* r) {
  for (MeshMesh*& mesh : r->Meshes)
    if (mesh != nullptr) MeshDeleteMesh(&mesh);
}

// The role names of message 687, by role bit.
const char* RoleName(int32_t bit) { return bit == 1 ? "front" : bit == 2 ? "back" : "matte"; }

// The desktop role masks of an input mode: front and destination, then back, matte or both.
int16_t SelectionCode(int32_t mode) {
  // The destination is 32, the front 1, the back 2 and the matte 4: mode 0 gives 32 + 1 = 33, mode
  // 1 adds 2 for 35, mode 2 adds 4 for 37, and mode 3 adds both for 39. A mode outside 0..3 gives
  // -1.
  constexpr int16_t Codes[4] = {33, 35, 37, 39};
  return mode >= 0 && mode < 4 ? Codes[mode] : int16_t(-1);
}

// A missing clip counts as 0 frames, so it is refused in the same way as an empty one.
int32_t Frames(const ClipStruct* clip) { return clip != nullptr ? clip->Frames : 0; }

// An input the mode needs that holds no frames is refused before anything changes: its
// length would be 0 and its first entry read at -1.
void RefuseEmptyInputs(int32_t mode) {
  // Bit 0 is the front, bit 1 the back and bit 2 the matte, in the order of the clips array below.
  // Mode 2, for example, needs 1 | 4 = 5, so an empty back clip is no obstacle there.
  const int32_t needs = 1 | (mode == 1 || mode == 3 ? 2 : 0) | (mode == 2 || mode == 3 ? 4 : 0);
  const ClipStruct* clips[3] = {FrontClipPtr, BackClipPtr, MatteClipPtr};
  for (int32_t k = 0; k < 3; ++k)
    if ((needs & (1 << k)) && Frames(clips[k]) <= 0) {
      MessageDisplay(687, RoleName(1 << k));
      ErrorAbort();
    }
}

// The record, made on first use: a shortage of memory there is reported and abandons the pick.
void EnsureRecord() {
  if (MorfMain == nullptr) {
    MorfMain = MorfOpen();
    if (MorfMain == nullptr) {
      MessageDisplay(688);
      // The lines below use MorfMain without a further test, so they rely on control not coming
      // back from this call.
      ErrorAbort();
    }
    // The input mode chosen before the first selection is the new record's.
    if (MorfClipSelectValue >= 0 && MorfClipSelectValue < 4) MorfMain->ClipSelect = MorfClipSelectValue;
  }
  MorfCurrent = MorfMain;
  // The record has the last word: a menu value outside 0..3 was not taken over above and is
  // replaced here by the record's own mode.
  MorfClipSelectValue = MorfMain->ClipSelect;
}

int32_t Trunc(float v) { return int32_t(v); }

// The precision field (1..100) for the record's precision: the largest field value whose
// precision, field / 100 as the precision action stores it, the record reaches. Truncating
// precision * 100 alone gives 52 for the float of 0.53 and 58 for that of 0.59, which lie just
// below them; this gives every field value back and still truncates any other precision.
int32_t PrecisionField(float precision) {
  // Rounds to the nearest field value, then steps back when that value overshoots. For 0.537 the
  // product rounds to 54, and 0.54 is above 0.537, so the result is 53; for 0.2 it is 20, which
  // does not overshoot and stays.
  int32_t field = int32_t(std::lround(precision * 100.0f));
  if (float(field) / 100.0f > precision) --field;
  return field;
}

}  // namespace

// ---- Start-up and the record ----

void MorfInit() {
  // Must be set before the first record is opened, because MorfSetDefaults derives the texture
  // modes and the precision from it.
  MorfTextureCapable = GraphicsVersion == 5 ? 1 : 0;
  MorfViewer = ViewingOpen();
  if (MorfViewer != nullptr) {
    MorfViewer->GhostFunction = MorfChCursor;
    MorfViewer->DisplayFunction = MorfDisplay;
    MorfViewer->PCFunction = MorfPointerControl;
    MorfViewer->KeyboardInputFunction = MorfKeyboardInput;
    MorfViewer->KeyboardEventFunction = MorfKeyboardEvent;
  }
  // The two undo records are made once and then only overwritten or exchanged. Until both exist,
  // backup and undo do nothing.
  if (MorfUndoA == nullptr) MorfUndoA = new MorfRecord{};
  if (MorfUndoB == nullptr) MorfUndoB = new MorfRecord{};
}

// The record, its meshes and its channel editor live as long as the program.
void MorfUnInit() {}

// Makes a complete record or returns null, with MorfClose taking down whatever was made so far.
// The order matters: the editor comes first because the tree is added to it, the defaults come
// before the meshes because these read ZAnim, and MorfClear comes last because it colours the
// meshes, resets the tree and makes the record current.
MorfRecord* MorfOpen() {
  MorfRecord* r = new (std::nothrow) MorfRecord{};
  if (r == nullptr) return nullptr;
  r->Samples = 1;
  r->ClipSelect = 0;
  r->SubMenuMode = 1;
  r->DisplayMode = 3;
  r->KernelWidth = 1.0f;
  r->ChannelEditor = CeAllocate();
  if (r->ChannelEditor == nullptr) {
    MorfClose(&r);
    return nullptr;
  }
  r->UpdateMode = 1;
  r->AutoKeyMode = 1;
  CeSetPointerFunction(r->ChannelEditor, PointerGet);
  CeSetValueUpdateCallback(r->ChannelEditor, MorfChValueUpdate);
  CeSetExposeCallback(r->ChannelEditor, MorfChExpose, nullptr);
  CeSetPrefFlag(r->ChannelEditor, 6, 1);
  if (!BuildTree(r)) {
    MorfClose(&r);
    return nullptr;
  }
  MorfSetDefaults(r);
  // The move centre starts in the middle of the frame, and the proportional centre starts on the
  // same point.
  r->MoveCentre[0] = float(FrameWidth) * 0.5f;
  r->MoveCentre[1] = float(FrameHeight) * 0.5f;
  r->PropCentre[0] = r->MoveCentre[0];
  r->PropCentre[1] = r->MoveCentre[1];
  if (!MorfCreateMeshes(r)) {
    MorfClose(&r);
    return nullptr;
  }
  MorfClear(r);
  return r;
}

void MorfClose(MorfRecord** record) {
  if (record == nullptr || *record == nullptr) return;
  // Held in a local because the argument may be the address of MorfMain itself, which is set to
  // null below before the record is deleted.
  MorfRecord* r = *record;
  DeleteMeshes(r);
  ChDispose(&r->Anim.Mesh[MorfCopy].Group);
  ChDispose(&r->Anim.Root);
  CeDispose(&r->ChannelEditor);
  // Both globals are cleared only when they name this record, so closing a record that failed in
  // MorfOpen leaves another one in use untouched.
  if (MorfCurrent == r) MorfCurrent = nullptr;
  if (MorfMain == r) MorfMain = nullptr;
  delete r;
  *record = nullptr;
}

void MorfSetDefaults(MorfRecord* r) {
  if (r == nullptr) return;
  r->CopyValid = 0;
  r->UseDissolveCurves = 0;
  r->TextureRepeat = 0;
  r->TextureRender = MorfTextureCapable;
  r->TextureInteract = MorfTextureCapable;
  r->Samples = 1;
  r->ZAnim = 0;
  // Without texture support the precision drops to 0.2, which the menu shows as field value 20.
  r->TexturePrecision = MorfTextureCapable ? 1.0f : 0.2f;
  r->PlayLock = 0;
  for (int32_t& valid : r->TextureValid) valid = 0;
  r->FieldMode = 0;
  MorfSecondField = 0;
  r->FieldInteract = 0;
  r->MoveMode = 0;
  r->PropRadiusOn = 0;
  r->PropRadius = float(FrameHeight) / 3.0f;
}

// Makes all six meshes or none: when one cannot be made, those before it are deleted again and
// false is returned.
bool MorfCreateMeshes(MorfRecord* r) {
  for (MeshMesh*& mesh : r->Meshes) {
    mesh = MeshCreateMesh();
    if (mesh == nullptr) {
      DeleteMeshes(r);
      return false;
    }
    MeshSetColor(mesh, 1, 0xffffffffu, 0xff333388u);
    MeshSetColor(mesh, 3, 0xffbbbbbbu, 0xff8888ffu);
    MeshSetColor(mesh, 4, 0xffbbbbbbu, 0xff6666ffu);
    MeshSetColor(mesh, 5, 0xff44bbbbu, 0xff44ffffu);
    MeshSetColor(mesh, 2, 0xff77bbbbu, 0xff44ffffu);
    MeshSetPatchDecimation(mesh, 11, 11);
    MeshSetSplineDrawing(mesh, 10);
    MeshSetZInterpolation(mesh, r->ZAnim);
  }
  // Locking waits until all six meshes exist. Each is locked to mesh 0 while it is still new, so
  // the meshes start from the same topology, which the mirroring of changes by element index
  // depends on.
  for (int32_t k = 1; k < MorfMeshCount; ++k) MeshLockMesh(r->Meshes[0], r->Meshes[k]);
  return true;
}

// Replaces the channel's keys by a ramp from 0 at frame 1 to 100 at the last frame. The length is
// read from MorfFramesNumeric, so that must be set first. With a length of 1 both keys fall on
// frame 1.
void MorfResetRamp(ChannelStruct* channel) {
  ChSetInterpType(channel, ChInterpHermite);
  ChSetExtrapType(channel, ChExtrapConstant);
  ChClear(channel);
  ChSetValueClipping(channel, 1, 0, 100);
  ChSetValue(channel, 100);
  ChKey(channel, float(MorfFramesNumeric.Value), 1);
  ChSetValue(channel, 0);
  ChKey(channel, 1.0f, 1);
  // Keying left the current value at 0, that of the first frame. It is brought to the ramp's value
  // at the frame being shown: at frame 1 that is 0, at the last frame 100.
  ChSetValue(channel, ChGetInterpolatedValue(channel, float(MorfFrameNumeric.Value)));
}

// Must run after the tree has been cleared and reset, which would otherwise wipe the ramps and the
// scale of 100 set here. The loop also covers the copy mesh, whose channels lie outside the root.
void MorfChannelDefaults(MorfRecord* r) {
  for (MorfMeshChannels& c : r->Anim.Mesh)
    for (ChannelStruct* leaf : {c.ScaleX, c.ScaleY}) {
      ChSetInterpType(leaf, ChInterpHermite);
      ChSetExtrapType(leaf, ChExtrapConstant);
      ChClear(leaf);
      ChSetValue(leaf, 100);
    }
  MorfResetRamp(r->Anim.Interpolate);
  MorfResetRamp(r->Anim.Dissolve);
}

// Translates the menu's order of modes into the editor's: menu mode 1 is editor mode 6, menu modes
// 2 to 6 are editor modes 1 to 5, and from 7 on the numbers agree. Anything outside 0..11 gives 0.
int32_t MorfEditorMode(int32_t menuMode) {
  constexpr int32_t Modes[12] = {0, 6, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11};
  return menuMode >= 0 && menuMode < 12 ? Modes[menuMode] : 0;
}

void MorfClear(MorfRecord* r) {
  if (r == nullptr) return;
  // Made current first, because the colour and input helpers called below work on MorfCurrent and
  // take no record.
  MorfCurrent = r;
  // Set before MorfApplyClipSelect, which puts the mapping back to 0, 1, 2, 3 only for a new
  // selection. It also makes the next entry work out the layers, the length and the ramps afresh.
  r->NewSelection = 1;
  r->CompColor = 0;
  r->Resolution = 10;
  r->FrontSlip = r->BackSlip = r->MatteSlip = 0;
  r->MeshMode = 2;
  for (int32_t m = 0; m < MorfMeshCount; ++m) {
    r->ShowMesh[m] = 0;
    r->GroupSelect[m] = 0;
    r->SelectedVertex[m] = nullptr;
  }
  r->CurrentMesh = 0;
  MorfSetMeshColours();
  MorfApplyClipSelect();
  CeBackupChannel(r->ChannelEditor);
  ChClear(r->Anim.Root);
  ChResetToDefault(r->Anim.Root);
  MorfChannelDefaults(r);
  r->InterpType = 1;
  r->ExtrapType = 0;
  r->ChannelEditMode = 2;
  CeSetEditMode(r->ChannelEditor, MorfEditorMode(r->ChannelEditMode));
  CeSetCurrentFrame(r->ChannelEditor, float(MorfFrameNumeric.Value));
}

// ---- Input selection ----

void MorfApplyClipSelect() {
  MorfRecord* r = MorfCurrent;
  if (r == nullptr) return;
  r->ClipSelect = MorfClipSelectValue;
  // A mapping the user has changed survives a change of input mode; only a new selection goes back
  // to the plain order.
  if (r->NewSelection) {
    r->MapFrontSrc = 0;
    r->MapFrontDst = 1;
    r->MapBackSrc = 2;
    r->MapBackDst = 3;
  }
}

void MorfClipSelectChanged() {
  const int16_t code = SelectionCode(MorfClipSelectValue);
  if (code != -1 && code != MorfSelectionCode) {
    // A reset of the clip selector is asked for only when an earlier mask is being replaced; the
    // first choice has nothing to reset. When no record exists yet, the new mode waits in the menu
    // value until EnsureRecord takes it over.
    if (MorfSelectionCode != -1) ClipSelectResetFlag = 1;
    MorfSelectionCode = code;
  }
  MorfApplyClipSelect();
}

void MorfSelectInputs() {
  EnsureRecord();
  MorfSelectionCode = SelectionCode(MorfMain->ClipSelect);
  if (!MorfPickInputs(&MorfSelectionCode, 6)) ErrorAbort();
  // The check stands before the set is saved and before the record is marked, so a refused pick
  // leaves the stored set of this mode as it was.
  RefuseEmptyInputs(MorfMain->ClipSelect);
  ClipSetSave(&MorfClipSet[MorfMain->ClipSelect & 3]);
  // Inputs picked afresh give their layers, length and ramps on entry.
  MorfMain->NewSelection = 1;
  MorfEnter();
}

// Picks only the destination, mask 32, and finds the inputs saved for the current mode.
// NewSelection is not raised, so the layers, length and ramps of the last session are kept, unless
// the record was only just made.
void MorfSameInputs() {
  EnsureRecord();
  MorfSelectionCode = -1;
  if (!MorfPickDestination(32, 6)) ErrorAbort();
  ClipSetFind(&MorfClipSet[MorfMain->ClipSelect & 3]);
  RefuseEmptyInputs(MorfMain->ClipSelect);
  MorfEnter();
}

// ---- Entry and leaving ----

void MorfEnter() {
  MessageDisplay(681);
  MorfChCanvasSetUp = 1;
  MorfCurrent = MorfMain;
  MorfRecord* r = MorfCurrent;
  if (r->NewSelection) {
    const int32_t front = Frames(FrontClipPtr), back = Frames(BackClipPtr), matte = Frames(MatteClipPtr);
    r->FrontLayerMode = 1;
    // The length is that of the longest clip the mode uses. With a front of 50 frames, a back of
    // 80 and a matte of 120, modes 0 to 3 give 50, 80, 120 and 120.
    int32_t length = front;
    switch (r->ClipSelect) {
      case 1:
        r->BackLayerMode = 1, r->MatteLayerMode = 0;
        length = std::max(front, back);
        break;
      case 2:
        r->BackLayerMode = 0, r->MatteLayerMode = 1;
        length = std::max(front, matte);
        break;
      case 3:
        r->BackLayerMode = 1, r->MatteLayerMode = 1;
        length = std::max(front, std::max(back, matte));
        break;
      default:
        r->BackLayerMode = 0, r->MatteLayerMode = 0;
        break;
    }
    MorfFrameNumeric.Max = length;
    MorfFramesNumeric.Value = length;
    // FrontFrame counts from 0 and the menu from 1. The result is capped at the length: frame 99
    // with a length of 80 gives 80, not 100.
    MorfFrameNumeric.Value = std::min(FrontFrame + 1, length);
  }
  MorfFront = FrameA, MorfBack = FrameB, MorfMatte = FrameC, MorfResult = FrameD, MorfView = FrameE;
  MorfWorkF = FrameF, MorfWorkG = FrameG, MorfWorkH = FrameH, MorfWorkJ = FrameJ, MorfWorkL = FrameL,
  MorfWorkM = FrameM;
  // Cleared so that a layer the mode does not read shows nothing left behind by earlier use of the
  // shared buffers. The front is left out, as every mode reads it.
  for (uint8_t* buffer : {MorfBack, MorfMatte, MorfResult})
    if (buffer != nullptr) std::memset(buffer, 0, size_t(FrameByteSize));
  // The buffers no longer hold the frames last read into them, and other modules may have
  // used the front's since: every input is read again.
  CurrentFrontFrame = CurrentBackFrame = CurrentMatteFrame = -1;
  ViewingSetViewer(MorfViewer);
  VuSetBuffer(MorfView);
  MorfTexReset();
  MorfClearMarkers();
  for (MeshVertex*& v : r->SelectedVertex) v = nullptr;
  MorfRefreshPosition(1);
  // The ramps made by MorfClear used whatever length the menu held then. They are made again now
  // that the length of the new inputs is known.
  if (r->NewSelection) {
    MorfResetRamp(r->Anim.Interpolate);
    MorfResetRamp(r->Anim.Dissolve);
  }
  // Lowered only here, after both tests above have used it.
  r->NewSelection = 0;
  CeSetCurrentFrame(r->ChannelEditor, float(MorfFrameNumeric.Value));
  MorfGotoFrame(float(MorfFrameNumeric.Value));
  MorfLoadInputs();
  // The backup comes after the frame has been set and the inputs loaded, so the first undo returns
  // to the state at entry.
  MorfBackup();
  shademodel(1);
  GraphicsBlankFrameInit();
  CursorChange(1);
}

// Detaches the module's idle and menu hooks and clears its overlay. The record stays, so a later
// entry can go on with the same meshes and channels.
void MorfLeave() {
  KeyboardClear();
  IdleFunction = nullptr;
  MenuGhostFunction = nullptr;
  ReelReDraw = 1;
  GraphicsBlankFrameUnInit();
  MorfClearOverlay();
}

// ---- Reset ----

void MorfResetAllAsk() {
  MessageDisplay(685);
  MenuCheckConfirm(MorfResetAllConfirmed);
}

void MorfResetAllConfirmed() {
  MorfRecord* r = MorfCurrent;
  if (r == nullptr) return;
  MorfBackup();
  // The picks are cleared while the current mesh still exists; after the deletion there would be
  // no mesh to clear them on.
  MorfDeselectAll();
  DeleteMeshes(r);
  if (!MorfCreateMeshes(r)) {
    // Without meshes the module cannot go on: the record is given up and made afresh by the
    // next selection.
    MorfClose(&MorfMain);
    MorfCurrent = nullptr;
    MessageDisplay(688);
    ErrorAbort();
  }
  MorfClear(r);
  MorfSetDefaults(r);
  MorfUpdateMenus();
  // MorfSetDefaults has switched the dissolve curves off, so MorfUpdateMenus has just written the
  // old menu numbers into the two channels. The menu numbers and the channel values are therefore
  // both set to 0, to keep them in agreement.
  MorfDissolveNumeric.Value = 0;
  MorfSrcInterpNumeric.Value = 0;
  ChSetValue(r->Anim.Dissolve, 0);
  ChSetValue(r->Anim.Interpolate, 0);
  // The snapshot named the meshes the reset deleted: the next undo starts from the new ones.
  MorfBackup();
}

// ---- Menu values ----

void MorfUpdateMenus() {
  // Copies the record's settings to the menu values. It is more than a display refresh: it also
  // writes the proportional centre, may set two channels, and sets the editor's frame and mode.
  MorfRecord* r = MorfCurrent;
  if (r == nullptr) return;
  MorfClipSelectValue = r->ClipSelect;
  MorfSubMenuValue = r->SubMenuMode;
  MorfDisplayValue = r->DisplayMode;
  MorfFrontSlipNumeric.Value = r->FrontSlip;
  MorfBackSlipNumeric.Value = r->BackSlip;
  MorfMatteSlipNumeric.Value = r->MatteSlip;
  MorfFrontLayerValue = r->FrontLayerMode;
  MorfBackLayerValue = r->BackLayerMode;
  MorfMatteLayerValue = r->MatteLayerMode;
  MorfFieldsValue = r->FieldMode;
  MorfFieldsInteractValue = r->FieldInteract;
  MorfTextureRepeatValue = r->TextureRepeat;
  MorfTextureRenderValue = r->TextureRender;
  MorfTextureInteractValue = r->TextureInteract;
  MorfZAnimValue = r->ZAnim;
  MorfTexturePrecisionNumeric.Value = PrecisionField(r->TexturePrecision);
  // Both resolutions follow from the one precision and are truncated: 1.0 gives 1024 by 512, and
  // 0.2 gives 204 by 102.
  MorfTextureXResNumeric.Value = Trunc(r->TexturePrecision * 1024.0f);
  MorfTextureYResNumeric.Value = Trunc(r->TexturePrecision * 512.0f);
  MorfCompColorValue = r->CompColor;
  MorfMapValue[0] = r->MapFrontSrc;
  MorfMapValue[1] = r->MapFrontDst;
  MorfMapValue[2] = r->MapBackSrc;
  MorfMapValue[3] = r->MapBackDst;
  MorfPlayLockValue = r->PlayLock;
  MorfCurrentMeshValue = r->CurrentMesh;
  MorfResolutionNumeric.Value = r->Resolution;
  MorfSamplesNumeric.Value = r->Samples;
  MorfKernelWidthNumeric.FloatValue = r->KernelWidth;
  MorfMoveModeValue = r->MoveMode;
  MorfPropRadiusNumeric.FloatValue = r->PropRadius;
  MorfPropRadiusOnValue = r->PropRadiusOn;
  MorfUseDissolveCurvesValue = r->UseDissolveCurves;
  r->PropCentre[0] = r->MoveCentre[0];
  r->PropCentre[1] = r->MoveCentre[1];
  // The direction depends on the mode. With curves on, the channels hold the truth and the menu
  // shows their truncated values; with curves off, the menu numbers rule and are written into the
  // channels.
  if (r->UseDissolveCurves) {
    MorfDissolveNumeric.Value = Trunc(ChGetCurrentValue(r->Anim.Dissolve));
    MorfSrcInterpNumeric.Value = Trunc(ChGetCurrentValue(r->Anim.Interpolate));
  } else {
    ChSetValue(r->Anim.Dissolve, float(MorfDissolveNumeric.Value));
    ChSetValue(r->Anim.Interpolate, float(MorfSrcInterpNumeric.Value));
  }
  for (int32_t m = 0; m < MorfMeshCount; ++m) MorfShowValue[m] = r->ShowMesh[m];
  MorfMeshModeValue = r->MeshMode;
  MorfInterpTypeValue = r->InterpType;
  MorfExtrapTypeValue = r->ExtrapType;
  MorfUpdateValue = r->UpdateMode;
  MorfAutoKeyValue = r->AutoKeyMode;
  CeSetCurrentFrame(r->ChannelEditor, float(MorfFrameNumeric.Value));
  MorfChModeValue = r->ChannelEditMode;
  CeSetEditMode(r->ChannelEditor, MorfEditorMode(r->ChannelEditMode));
  MorfRefreshPosition(0);
}

// ---- Undo ----

void MorfBackup() {
  MorfRecord* r = MorfCurrent;
  if (r == nullptr || MorfUndoA == nullptr || MorfUndoB == nullptr) return;
  // Without the flag, the root's callback would back up the meshes and the record during the next
  // call and the last line would do it again, leaving both undo records at the same moment.
  ChannelsInMorfBackup = true;
  CeBackupChannel(r->ChannelEditor);
  ChannelsInMorfBackup = false;
  BackupMeshesAndRecord(r);
}

void MorfUndo() {
  MorfRecord* r = MorfCurrent;
  if (r == nullptr || MorfUndoA == nullptr || MorfUndoB == nullptr) return;
  // The channels are taken back by the editor, the meshes by their own backups. The present record
  // is saved just below, before the loop changes it.
  CeChannelUndo(r->ChannelEditor);
  *MorfUndoB = *r;
  // Only the group selection and the selected vertices return from the snapshot, together with the
  // mesh shapes they belong to. The other settings of the record keep their present values.
  for (int32_t m = 0; m < MorfMeshCount; ++m) {
    r->GroupSelect[m] = MorfUndoA->GroupSelect[m];
    r->SelectedVertex[m] = MorfUndoA->SelectedVertex[m];
    MeshRestoreMesh(r->Meshes[m]);
  }
  // The state saved before the restore becomes the source for the next undo, so a second undo
  // brings back the selections this one replaced.
  std::swap(MorfUndoA, MorfUndoB);
  MorfUpdateMenus();
  MenuDisplay();
}

// ---- Display and editing helpers the set-up needs ----

void MorfSetMeshColours() {
  MorfRecord* r = MorfCurrent;
  if (r == nullptr) return;
  for (int32_t m = 0; m < MorfMeshCount; ++m) {
    MeshMesh* mesh = r->Meshes[m];
    if (mesh == nullptr) continue;
    // The current mesh gets the brighter unpicked and special colours, the others the dimmer ones;
    // the picked colours are the same for all. A change of CurrentMesh therefore shows only after
    // this has run.
    const bool current = m == r->CurrentMesh;
    MeshSetColor(mesh, 3, current ? 0xffffffffu : 0xffbbbbbbu, 0xff8888ffu);
    MeshSetSpecialColor(mesh, 3, current ? 0xff77ffffu : 0xff77bbbbu);
    MeshSetColor(mesh, 4, current ? 0xffffffffu : 0xffbbbbbbu, 0xff6666ffu);
    MeshSetColor(mesh, 5, current ? 0xff44ffffu : 0xff44bbbbu, 0xff44ffffu);
  }
}

void MorfClearMarkers() {
  for (MorfMarker& marker : MorfMarkers) marker.Active = 0;
}

void MorfClearOverlay() {
  drawmode(PUPDRAW);
  ViewingGraphicsFrameMask();
  color(0);
  clear();
  // Drawing goes back to the normal planes; otherwise what is drawn next would land in the pop-up
  // planes.
  drawmode(NORMALDRAW);
}

void MorfDeselectAll() {
  MorfRecord* r = MorfCurrent;
  if (r == nullptr) return;
  // Only the current mesh is affected: picks and selected vertices of the other five stay.
  MeshMesh* mesh = r->Meshes[r->CurrentMesh];
  for (int32_t kind : {1, 3, 4, 5}) MeshSetPickAll(mesh, kind, 0);
  r->SelectedVertex[r->CurrentMesh] = nullptr;
  MorfRefreshPosition(1);
}

// The mesh backup frees the deleted elements: no selection may name one afterwards. A deleted
// element's index is negative until then.
void MorfDropRetiredSelection() {
  // An index of 0 counts as retired too, the same test as the mesh library's own.
  MorfRecord* r = MorfCurrent;
  if (r == nullptr) return;
  for (MeshVertex*& v : r->SelectedVertex)
    if (v != nullptr && v->index <= 0) v = nullptr;
}

void MorfChCursor() {
  const MorfRecord* r = MorfCurrent;
  // The cases are editor modes, not menu modes: menu mode 2 is editor mode 1 and shows glyph 18.
  // Any other mode, or no record, gives -1.
  const int32_t mode = r != nullptr ? CeGetEditMode(r->ChannelEditor) : -1;
  int16_t glyph = -1;
  switch (mode) {
    case 0: glyph = 20; break;
    case 1: glyph = 18; break;
    case 2: glyph = 19; break;
    case 9: glyph = 14; break;
    case 10: glyph = 15; break;
    default: break;
  }
  CursorChange(glyph);
}

void MorfChannelUpdate(ChannelStruct* channel, float frame) {
  // Groups are skipped; a leaf takes its interpolated value at the given frame. For the dissolve
  // and interpolate channels this lasts only with curves on, as MorfUpdateMenus otherwise
  // overwrites them with the menu numbers.
  if (channel != nullptr && !ChIsGroup(channel)) ChSetValue(channel, ChGetInterpolatedValue(channel, frame));
  MorfUpdateMenus();
}

