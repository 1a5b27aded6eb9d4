// The morph module's menu table and its option actions. Numeric actions get the keypad's edit
// phase: 0 begins an edit, 1 is a value taken while dragging, 2 and above end it; the costly
// work (new decimation, reloaded inputs) waits for the end unless stated.
#include "warp/morf_menu.h"

#include "base/library_path.h"
#include "channels/channel.h"
#include "shell/keyboard.h"
#include "shell/library.h"
#include "shell/menu.h"
#include "shell/menu_draw.h"
#include "shell/viewer.h"
#include "warp/mesh/mesh_render.h"
#include "warp/mesh/mesh_settings.h"
#include "warp/morf.h"
#include "warp/morf_edit.h"
#include "warp/morf_frames.h"
#include "warp/morf_process.h"
#include "warp/morf_setup.h"
#include "warp/morf_view.h"
#include "warp/warp.h"

namespace {

// Null while there is no current record, so the actions test it before they use it; RampValue
// alone leaves that test to its callers.
MorfRecord* R() { return MorfCurrent; }

// Phases 2, 3 and above all count as the end of an edit; 0 and 1 do not.
bool Ended(int32_t phase) { return phase >= 2; }

// A cleared flag means the texture has to be defined again before use. The loop takes references,
// so the zeros land in the record's own array.
void ClearTextures(MorfRecord* r) {
  for (int32_t& valid : r->TextureValid) valid = 0;
}

// Every texture afresh: the definitions, the cache and the pictures.
void NewTextures(MorfRecord* r) {
  ClearTextures(r);
  // The reset has to come before the load: the loaders ask MorfTexCacheFind whether a cached
  // texture can stand in for reading a picture, so a load run first would be decided by the old
  // cache.
  MorfTexReset();
  // The load works out the needs from the record as it stands, so an action that changes a setting
  // stores it before calling here.
  MorfLoadInputs();
}

void ColourAction(int32_t phase) {
  MorfRecord* r = R();
  if (r == nullptr) return;
  // Stored in every phase, so the record follows the colour while it is still being dragged.
  r->CompColor = MorfCompColorValue;
  // The test is for exactly 2 and 3, not Ended: a higher phase would store the colour without a
  // redraw.
  if (phase == 2 || phase == 3) ViewingDraw(1);
}

// Serves both field rows, so it copies both values whichever of them was pressed.
void FieldAction() {
  MorfRecord* r = R();
  if (r == nullptr) return;
  r->FieldMode = MorfFieldsValue;
  r->FieldInteract = MorfFieldsInteractValue;
  // The interactive setting is also kept outside the record, and is set here before the pictures
  // are loaded again.
  MorfSecondField = MorfFieldsInteractValue;
  NewTextures(r);
}

// Serves the three layer rows. All three modes are stored together, since the needs combine them:
// the front with the matte is wanted only when both of those layers are at 1.
void LayerAction() {
  MorfRecord* r = R();
  if (r == nullptr) return;
  // Without a back input the back layer cannot be on.
  if (r->ClipSelect == 0 || r->ClipSelect == 2) MorfBackLayerValue = 0;
  // The back value may just have been forced to 0 above, so the record is filled from the values
  // after that check and not before it.
  r->FrontLayerMode = MorfFrontLayerValue;
  r->BackLayerMode = MorfBackLayerValue;
  r->MatteLayerMode = MorfMatteLayerValue;
  // Flag 1 belongs to the texture of the front with the matte, the one made from two pictures, so
  // a change of either layer calls for it to be defined again. The other three flags are left as
  // they are.
  r->TextureValid[1] = 0;
  // In the result display the layer modes decide which pictures are needed, so a layer just
  // switched on may need a picture that was not read before. Nothing is redrawn from here.
  MorfLoadInputs();
}

// Serves the three slip rows; the record follows the fields in every phase, while reading pictures
// waits for the end of the edit.
void SlipAction(int32_t phase) {
  MorfRecord* r = R();
  if (r == nullptr) return;
  r->FrontSlip = MorfFrontSlipNumeric.Value;
  r->BackSlip = MorfBackSlipNumeric.Value;
  r->MatteSlip = MorfMatteSlipNumeric.Value;
  if (!Ended(phase)) return;
  // The load adds each slip to the current frame and clamps to the clip: at frame 10 a slip of -3
  // gives index 10 - 3 - 1 = 6, the seventh entry, and a slip of -20 gives -11, which becomes 0,
  // the first entry.
  MorfLoadInputs();
  ViewingDraw(1);
}

// The four values lie in the order front source, front destination, back source, back destination;
// the table rows point at the same indices, so the two must change together. The choice is only
// stored, with no load or redraw.
void MapAction() {
  MorfRecord* r = R();
  if (r == nullptr) return;
  r->MapFrontSrc = MorfMapValue[0];
  r->MapFrontDst = MorfMapValue[1];
  r->MapBackSrc = MorfMapValue[2];
  r->MapBackDst = MorfMapValue[3];
}

// While the field is dragged only the record changes; the meshes keep their old decimation until
// the edit ends.
void ResolutionAction(int32_t phase) {
  MorfRecord* r = R();
  if (r == nullptr) return;
  r->Resolution = MorfResolutionNumeric.Value;
  if (!Ended(phase)) return;
  // Goes over every entry of Meshes, not just the current or shown ones, so that a mesh shown
  // later already has the same resolution.
  for (MeshMesh* mesh : r->Meshes) {
    // Patches take one more than the setting in both directions and splines take the setting
    // itself: a resolution of 8 gives 9 by 9 for a patch and 8 for a spline.
    MeshSetPatchDecimation(mesh, r->Resolution + 1, r->Resolution + 1);
    MeshSetSplineDrawing(mesh, r->Resolution);
  }
  MorfLoadInputs();
  ViewingDraw(1);
}

// Same pattern as SlipAction: the count is stored in every phase, then the load and the redraw run
// once at the end, in that order so that the viewer draws from the loaded pictures.
void SamplesAction(int32_t phase) {
  MorfRecord* r = R();
  if (r == nullptr) return;
  r->Samples = MorfSamplesNumeric.Value;
  if (!Ended(phase)) return;
  MorfLoadInputs();
  ViewingDraw(1);
}

// The width the render's sample jitter is scaled by, kept in the record: the menu refresh of
// every frame change and the setup file take it from there.
void KernelWidthAction() {
  // Takes no phase, so each call stores the width, and nothing is loaded or redrawn for it.
  if (MorfRecord* r = R()) r->KernelWidth = MorfKernelWidthNumeric.FloatValue;
}

void TextureRepeatAction() {
  MorfRecord* r = R();
  if (r == nullptr) return;
  // Stored before NewTextures, so that whatever is defined again finds the new setting in the
  // record.
  r->TextureRepeat = MorfTextureRepeatValue;
  NewTextures(r);
}

void TextureInteractAction() {
  MorfRecord* r = R();
  if (r == nullptr) return;
  // Has to be set before NewTextures: the load asks for textures only with this on, in the result
  // display and outside rendering, and without that need the cache is not consulted at all.
  r->TextureInteract = MorfTextureInteractValue;
  NewTextures(r);
}

// Serves both size rows. The sizes stay in their own fields and are not copied into the record;
// the next change of precision writes over them.
void TextureSizeAction() {
  MorfRecord* r = R();
  if (r == nullptr) return;
  NewTextures(r);
  ViewingDraw(1);
}

void PrecisionAction(int32_t phase) {
  MorfRecord* r = R();
  if (r == nullptr) return;
  // The field is a percentage and the record holds a fraction, so 50 becomes 0.5.
  r->TexturePrecision = float(MorfTexturePrecisionNumeric.Value) / 100.0f;
  // The sizes follow the precision as fractions of 1024 by 512, cut to whole numbers: 50 gives 512
  // by 256, and 33 gives 337 by 168.
  MorfTextureXResNumeric.Value = int32_t(r->TexturePrecision * 1024.0f);
  MorfTextureYResNumeric.Value = int32_t(r->TexturePrecision * 512.0f);
  // Unlike the actions that wait for Ended, this one renews the textures for every value taken
  // during a drag; only the start of the edit is spared.
  if (phase != 0) NewTextures(r);
  ViewingDraw(1);
}

void DepthAction() {
  MorfRecord* r = R();
  if (r == nullptr) return;
  r->ZAnim = MorfZAnimValue;
  // Each mesh keeps its own setting, so the record's value has to be passed on to all of them
  // before the position fields and the viewer are refreshed.
  for (MeshMesh* mesh : r->Meshes) MeshSetZInterpolation(mesh, r->ZAnim);
  MorfRefreshPosition(1);
  ViewingDraw(1);
}

// The value of a ramp field into its channel: keyed when the curves drive it and auto-key is
// on, otherwise only its current value.
void RampValue(ChannelStruct* channel, const NumericRecord& field) {
  // Not tested for null: both callers have returned already when there is no record.
  const MorfRecord* r = R();
  if (r->UseDissolveCurves) MorfSetChannelValue(channel, float(field.Value));
  else ChSetValue(channel, float(field.Value));
}

// Phase 0 brings no new value and is skipped, so that starting an edit sets no key. Phase 1 does
// the full work, so the picture follows the drag.
void DissolveAction(int32_t phase) {
  MorfRecord* r = R();
  if (r == nullptr || phase == 0) return;
  RampValue(r->Anim.Dissolve, MorfDissolveNumeric);
  MorfLoadInputs();
  ViewingDraw(1);
}

// Works like DissolveAction on the other ramp, with the automatic mesh brought up to date as well.
void InterpolationAction(int32_t phase) {
  MorfRecord* r = R();
  if (r == nullptr || phase == 0) return;
  RampValue(r->Anim.Interpolate, MorfSrcInterpNumeric);
  // Runs after the channel has its new value and before the redraw; the other way round the viewer
  // would show the mesh as it was before this change.
  MorfUpdateAutoMesh();
  MorfLoadInputs();
  ViewingDraw(1);
}

void RadiusAction(int32_t phase) {
  MorfRecord* r = R();
  if (r == nullptr) return;
  r->PropRadius = MorfPropRadiusNumeric.FloatValue;
  // During the edit just the radius is drawn, which spares a full redraw for every dragged value;
  // the end of the edit redraws the whole view.
  if (phase <= 1) MorfDrawRadius();
  else ViewingDraw(1);
}

void CurrentMeshAction() {
  MorfRecord* r = R();
  if (r == nullptr) return;
  // Indices from 0 up to but not including MorfCopy can be current. Any other value is replaced by
  // the record's mesh, so the menu value and the record agree again.
  if (MorfCurrentMeshValue < 0 || MorfCurrentMeshValue >= MorfCopy) MorfCurrentMeshValue = r->CurrentMesh;
  r->CurrentMesh = MorfCurrentMeshValue;
  // The automatic mesh is updated when it is chosen, ahead of the redraw, so that it does not
  // appear in an outdated state.
  if (r->CurrentMesh == MorfAuto) MorfUpdateAutoMesh();
  MorfSetMeshColours();
  MorfRefreshPosition(1);
  ViewingDraw(1);
}

// Serves all the show toggles by copying the whole array, indexed by mesh number. It does not
// redraw the viewer itself.
void ShowAction() {
  MorfRecord* r = R();
  if (r == nullptr) return;
  for (int32_t m = 0; m < MorfMeshCount; ++m) r->ShowMesh[m] = MorfShowValue[m];
}

void MeshModeAction() {
  // Goes through MorfSetEditMode and does not write a field directly, because the channel editor
  // shares this mode. The values 100 and 101 of the subdivide and split rows take the same way.
  if (MorfRecord* r = R()) MorfSetEditMode(r->ChannelEditor, MorfMeshModeValue);
}

// The rows that only copy their value into the record, and then run `after`.
template <int32_t MorfRecord::*Field, int32_t* Value, void (*after)() = nullptr>
void Copy() {
  // The field and the value are template arguments, so each table row that uses this gets a
  // function of its own, without parameters and without a hand-written action.
  MorfRecord* r = R();
  if (r == nullptr) return;
  r->*Field = *Value;
  // Called after the store, so that it works with the new value: the row for the dissolve curves
  // redraws the viewer with the new choice in place. Nothing runs when the argument is left out.
  if (after != nullptr) after();
}

// Gives ViewingDraw the form without parameters that the last argument of Copy asks for.
void RedrawViewer() { ViewingDraw(1); }

// The selection of the current mesh moved by one image pixel along (ix, iy).
void MoveOnePixel(float ix, float iy) {
  const MorfRecord* r = R();
  if (r == nullptr) return;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // Two image points are converted and subtracted, so that any offset in the mapping drops out.
  // Were the mapping 2x + 5, pixel 0 would give 5 and pixel 1 would give 7, a step of 2;
  // converting the one point alone would give 7.
  MorfImageToMesh(r->CurrentMesh, 0.0f, 0.0f, &x0, &y0);
  MorfImageToMesh(r->CurrentMesh, ix, iy, &x1, &y1);
  // The depth stays as it is. The move is keyed when auto-key is on, as for any nudge.
  MorfNudgeSelection(x1 - x0, y1 - y0, 0.0f);
}

// Short names for the item kinds, to keep the table rows below readable; the library rows use the
// string kind under the name File.
constexpr uint32_t Button = MENU_BUTTON, File = MENU_STRING, Toggle = MENU_TOGGLE, Int = MENU_INT,
                   Float = MENU_FLOAT, Colour = MENU_COLOR;

}  // namespace

// Shared by the six display rows and the function keys. It takes its mode from MorfDisplayValue,
// so a caller sets that first.
void MorfDisplayModeAction() {
  MorfRecord* r = R();
  if (r == nullptr) return;
  r->DisplayMode = MorfDisplayValue;
  // The value may have come from a function key and not from a press on a row, so the menu is
  // updated here for both flags.
  MenuUpdate(&MorfDisplayValue, 0);
  MenuUpdate(&MorfDisplayValue, 1);
  // The needs follow the display mode, so the load has to come after the store and before the
  // drawing: mode 1 wants the back, 2 the matte, 0 and 5 the front, and 4 no picture.
  MorfLoadInputs();
  ViewingDraw(1);
  ViewingDraw(0);
}

void MorfKeyboardInput(int16_t character) {
  MorfRecord* r = R();
  if (r == nullptr) return;
  KeyboardCheckStatus();
  int32_t mode = -1;
  // Modes 0 and 2 to 6 are the numbers the mesh rows of the table carry, so a key and its row must
  // stay in step. The letter a means add, and auto is on u. Modes 9 to 11 have no mesh row in the
  // table.
  switch (character) {
    case 'a': case 'A': mode = 2; break;
    case 'b': case 'B': mode = 5; break;
    case 'd': case 'D': mode = 3; break;
    case 'm': case 'M': mode = 0; break;
    case 'u': case 'U': mode = 6; break;
    case 's': case 'S': mode = 4; break;
    case 'p': case 'P': mode = 9; break;
    case 'z': case 'Z': mode = 10; break;
    case 'r': case 'R': mode = 11; break;
    // Any other character leaves the current mode alone, so the starting value of -1 is never
    // passed on.
    default: return;
  }
  // The same call the mesh mode rows make, so a key and a press on a row have the same effect.
  MorfSetEditMode(r->ChannelEditor, mode);
}

// Makes no test of the record itself; the functions it calls return when there is none.
void MorfKeyboardEvent(int16_t device) {
  switch (device) {
    case MorfKeyLeft: MoveOnePixel(-1.0f, 0.0f); return;
    case MorfKeyRight: MoveOnePixel(1.0f, 0.0f); return;
    // Image y grows upwards, so down is the negative step.
    case MorfKeyDown: MoveOnePixel(0.0f, -1.0f); return;
    case MorfKeyUp: MoveOnePixel(0.0f, 1.0f); return;
    default: break;
  }
  // Counts on the four key codes being consecutive: F1 to F4 give modes 0 to 3, so F3 gives 2, the
  // matte. Modes 4 and 5 are reached from their rows only.
  if (device >= MorfKeyF1 && device < MorfKeyF1 + 4) {
    MorfDisplayValue = device - MorfKeyF1;
    MorfDisplayModeAction();
  }
}

// Rows that point at the same value form one choice, and the number after the two function slots
// is the value a row stands for: the six display rows share MorfDisplayValue with 0 to 5, and the
// add row carries 2, the mode of the letter a. Renumbering a row therefore means changing the code
// that tests the value. Actions get no value passed and read it from the variable named in their
// row. The closing entry marks the end of the table and has to stay last.
MenuFunctionRecord MorfMenuFunctions[] = {
    {"MorfSelect", Button, 0x29a, nullptr, MorfSelectInputs, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfClipSelect", Int, 0x213, &MorfClipSelectValue, nullptr, MorfClipSelectChanged, 0, nullptr, MenuPickRect, nullptr},
    {"MorfSame", Button, 0x21a, nullptr, MorfSameInputs, ErrorAbort, 0, nullptr, MenuPickRect, nullptr},
    {"MorfEnd", Button, 0x29a, nullptr, MorfLeave, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfDisplay", Button, 0x0, nullptr, ViewingPC, nullptr, 0, ViewingDisplay, ViewingMenuPickBuffer,
     [](int32_t) { ViewingGhost(); }},
    {"MorfProcess", Button, 0x1a, nullptr, MorfProcess, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfResetAll", Button, 0x1a, nullptr, MorfResetAllAsk, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfSetMenu", Int, 0x213, &MorfSubMenuValue, Copy<&MorfRecord::SubMenuMode, &MorfSubMenuValue>, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfLoad", File, 0x28e, &MorfLibraryLoad, LibraryFileInit, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfSave", File, 0x28e, &MorfLibrarySave, LibraryFileInit, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfRemove", File, 0x28e, &MorfLibraryRemove, LibraryFileInit, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfShowFront", Int, 0x203, &MorfDisplayValue, MorfDisplayModeAction, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfShowBack", Int, 0x203, &MorfDisplayValue, MorfDisplayModeAction, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"MorfShowMatte", Int, 0x203, &MorfDisplayValue, MorfDisplayModeAction, nullptr, 2, nullptr, MenuPickRect, nullptr},
    {"MorfShowResult", Int, 0x203, &MorfDisplayValue, MorfDisplayModeAction, nullptr, 3, nullptr, MenuPickRect, nullptr},
    {"MorfShowMeshes", Int, 0x203, &MorfDisplayValue, MorfDisplayModeAction, nullptr, 4, nullptr, MenuPickRect, nullptr},
    {"MorfShowComp", Int, 0x6203, &MorfDisplayValue, MorfDisplayModeAction, nullptr, 5, nullptr, MenuPickRect, nullptr},
    {"MorfCompColor", Colour, 0x6206, &MorfCompColorValue, ColourAction, nullptr, 0, MenuDrawColor, MenuPickRect, nullptr},
    {"MorfFields", Int, 0x21b, &MorfFieldsValue, FieldAction, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfFieldsInteract", Int, 0x21b, &MorfFieldsInteractValue, FieldAction, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfFrontLayer", Int, 0x21b, &MorfFrontLayerValue, LayerAction, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfBackLayer", Int, 0x21b, &MorfBackLayerValue, LayerAction, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfMatteLayer", Int, 0x21b, &MorfMatteLayerValue, LayerAction, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfUndo", Button, 0x21a, nullptr, MorfUndo, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfFrontSlip", Int, 0x226, &MorfFrontSlipNumeric, SlipAction, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfBackSlip", Int, 0x226, &MorfBackSlipNumeric, SlipAction, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfMatteSlip", Int, 0x226, &MorfMatteSlipNumeric, SlipAction, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfMapFrontSrc", Int, 0x21b, &MorfMapValue[0], MapAction, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfMapFrontDst", Int, 0x21b, &MorfMapValue[1], MapAction, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfMapBackSrc", Int, 0x21b, &MorfMapValue[2], MapAction, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfMapBackDst", Int, 0x21b, &MorfMapValue[3], MapAction, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfResolution", Int, 0x226, &MorfResolutionNumeric, ResolutionAction, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfSamples", Int, 0x226, &MorfSamplesNumeric, SamplesAction, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfKernelWidth", Float, 0x226, &MorfKernelWidthNumeric, KernelWidthAction, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfPlayLock", Toggle, 0x213, &MorfPlayLockValue, Copy<&MorfRecord::PlayLock, &MorfPlayLockValue>, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"MorfTextureRepeat", Toggle, 0x213, &MorfTextureRepeatValue, TextureRepeatAction, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"MorfTextureRender", Toggle, 0x213, &MorfTextureRenderValue, Copy<&MorfRecord::TextureRender, &MorfTextureRenderValue>, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"MorfTextureInteract", Toggle, 0x213, &MorfTextureInteractValue, TextureInteractAction, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"MorfTexturePrecision", Int, 0x226, &MorfTexturePrecisionNumeric, PrecisionAction, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfTextureYRes", Int, 0x6226, &MorfTextureYResNumeric, TextureSizeAction, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfTextureXRes", Int, 0x6226, &MorfTextureXResNumeric, TextureSizeAction, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfZAnim", Toggle, 0x213, &MorfZAnimValue, DepthAction, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"MorfDissolve", Int, 0x226, &MorfDissolveNumeric, DissolveAction, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfUseDissolveCurves", Toggle, 0x213, &MorfUseDissolveCurvesValue, Copy<&MorfRecord::UseDissolveCurves, &MorfUseDissolveCurvesValue, RedrawViewer>, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"MorfSrcInterp", Int, 0x226, &MorfSrcInterpNumeric, InterpolationAction, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfMeshAdd", Int, 0x213, &MorfMeshModeValue, MeshModeAction, nullptr, 2, nullptr, MenuPickRect, nullptr},
    {"MorfMeshMove", Int, 0x213, &MorfMeshModeValue, MeshModeAction, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfMeshDelete", Int, 0x213, &MorfMeshModeValue, MeshModeAction, nullptr, 3, nullptr, MenuPickRect, nullptr},
    {"MorfMeshBreak", Int, 0x213, &MorfMeshModeValue, MeshModeAction, nullptr, 5, nullptr, MenuPickRect, nullptr},
    {"MorfMeshSelect", Int, 0x213, &MorfMeshModeValue, MeshModeAction, nullptr, 4, nullptr, MenuPickRect, nullptr},
    {"MorfMeshAuto", Int, 0x213, &MorfMeshModeValue, MeshModeAction, nullptr, 6, nullptr, MenuPickRect, nullptr},
    {"MorfMeshSubdivide", Int, 0x213, &MorfMeshModeValue, MeshModeAction, nullptr, 100, nullptr, MenuPickRect, nullptr},
    {"MorfMeshSplit", Int, 0x213, &MorfMeshModeValue, MeshModeAction, nullptr, 101, nullptr, MenuPickRect, nullptr},
    {"MorfMoveMode", Int, 0x21b, &MorfMoveModeValue, Copy<&MorfRecord::MoveMode, &MorfMoveModeValue>, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfPropRadiusOn", Toggle, 0x213, &MorfPropRadiusOnValue, Copy<&MorfRecord::PropRadiusOn, &MorfPropRadiusOnValue, MorfDrawRadius>, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"MorfPropRadius", Float, 0x226, &MorfPropRadiusNumeric, RadiusAction, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfMeshCopy", Button, 0x21a, nullptr, MorfMeshCopy, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfMeshPaste", Button, 0x21a, nullptr, MorfMeshPaste, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfPositionX", Float, 0x226, &MorfPositionXNumeric, MorfPositionXY, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfPositionY", Float, 0x226, &MorfPositionYNumeric, MorfPositionXY, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfPositionZ", Float, 0x226, &MorfPositionZNumeric, MorfPositionZ, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfCurrentFrontSrc", Int, 0x213, &MorfCurrentMeshValue, CurrentMeshAction, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfCurrentFrontDst", Int, 0x213, &MorfCurrentMeshValue, CurrentMeshAction, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"MorfCurrentBackSrc", Int, 0x213, &MorfCurrentMeshValue, CurrentMeshAction, nullptr, 2, nullptr, MenuPickRect, nullptr},
    {"MorfCurrentBackDst", Int, 0x213, &MorfCurrentMeshValue, CurrentMeshAction, nullptr, 3, nullptr, MenuPickRect, nullptr},
    {"MorfCurrentAuto", Int, 0x213, &MorfCurrentMeshValue, CurrentMeshAction, nullptr, 4, nullptr, MenuPickRect, nullptr},
    {"MorfShowFrontSrc", Toggle, 0x213, &MorfShowValue[0], ShowAction, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"MorfShowFrontDst", Toggle, 0x213, &MorfShowValue[1], ShowAction, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"MorfShowBackSrc", Toggle, 0x213, &MorfShowValue[2], ShowAction, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"MorfShowBackDst", Toggle, 0x213, &MorfShowValue[3], ShowAction, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"MorfShowAuto", Toggle, 0x213, &MorfShowValue[4], ShowAction, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"MorfChEdit", Button, 0x29a, reinterpret_cast<void*>(&MorfChEditPress), MorfChEditPress, nullptr, 0, MorfChEditDraw,
     MenuPickRect, [](int32_t) { MorfChCursor(); }},
    {"MorfChMode", Int, 0x21b, &MorfChModeValue, MorfChMode, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfChSetKey", Button, 0x21a, nullptr, MorfChSetKey, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfChRemoveKey", Button, 0x21a, nullptr, MorfChRemoveKey, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfChUndo", Button, 0x21a, nullptr, MorfChUndo, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfChToggleViews", Button, 0x21a, nullptr, MorfChToggleViews, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfChFrameAll", Button, 0x21a, nullptr, MorfChFrameAll, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfChFrameSelection", Button, 0x21a, nullptr, MorfChFrameSelection, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfChResetSelected", Button, 0x21a, nullptr, MorfChResetSelected, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfChResetAll", Button, 0x21a, nullptr, MorfChResetAll, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfChCopyChannel", Button, 0x21a, nullptr, MorfChCopyChannel, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfChPasteChannel", Button, 0x21a, nullptr, MorfChPasteChannel, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfChInterpType", Int, 0x21b, &MorfInterpTypeValue, MorfChInterpType, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfChExtrapType", Int, 0x21b, &MorfExtrapTypeValue, MorfChExtrapType, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfChAutoKey", Toggle, 0x213, &MorfAutoKeyValue, Copy<&MorfRecord::AutoKeyMode, &MorfAutoKeyValue>, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"MorfUpdateMode", Toggle, 0x213, &MorfUpdateValue, Copy<&MorfRecord::UpdateMode, &MorfUpdateValue>, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"MorfFrame", Int, 0x226, &MorfFrameNumeric, MorfFrameAction, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfFrames", Int, 0x226, &MorfFramesNumeric, MorfFramesAction, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfTimeLine", Button, 0x212, &MorfFrameNumeric, MorfScrubTimeLine, nullptr, 0, MorfDisplayTimeLine, MenuPickRect, nullptr},
    {"MorfFirst", Button, 0x21a, nullptr, MorfFirst, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfPreviousKey", Button, 0x21a, nullptr, MorfPreviousKey, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfStepBackward", Button, 0x21a, nullptr, MorfStepBackward, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfBackward", Button, 0x21a, nullptr, MorfBackward, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfForward", Button, 0x21a, nullptr, MorfForward, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfStepForward", Button, 0x21a, nullptr, MorfStepForward, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfNextKey", Button, 0x21a, nullptr, MorfNextKey, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MorfLast", Button, 0x21a, nullptr, MorfLast, nullptr, 0, nullptr, MenuPickRect, nullptr},
    MENU_TABLE_END,
};
