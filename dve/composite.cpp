// The composite module's state, configuration, start-up, selection of its clips, entry and
// exit, the settings reset and its menu table.
#include "dve/composite.h"

#include <algorithm>
#include <vector>

#include "base/error.h"
#include "base/eval.h"
#include "base/message.h"
#include "channels/chCanvas.h"
#include "channels/chPathDisplay.h"
#include "dve/dve.h"
#include "frames/memory.h"
#include "render/render.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/viewer.h"
#include "shell/vu.h"

// ---- names and files ----
char CompDirectory[CompDirectorySize] = "";
// One name buffer serves load, save and remove, so a name entered for one is also the name the
// other two start from.
char CompFileName[LibraryPathSize] = "Untitled";
char CompExtension[CompExtensionSize] = "composite";
// CompSelect saves the picked clips here and CompSame finds them again.
ClipSet CompClipSet{};

// ---- mode settings ----
int32_t CompSetMenu = 0, CompDisplayMode = 3, CompFrontMode = 1, CompBackMode = 1, CompMatteMode = 1,
        CompFrontLockFrame = -1, CompBackLockFrame = -1, CompEdgeMode = 0, CompFieldMode = 0, CompShadowMode = 0,
        CompBlendingMode = 0, CompClippingMode = 1, CompGridMode = 0, CompGridSnap = 0, CompAutoKeyMode = 1,
        CompUpdateMode = 1, CompYSnapMode = 0, CompPlayLock = 1, CompSafeActionMode = 0, CompSafeTitleMode = 0,
        CompTranslationMode = 1, CompRotationMode = 0, CompScalingMode = 0, CompTranslationModeInvert = 0,
        CompRotationModeInvert = 0, CompScalingModeInvert = 0, CompChannelMode = 0, CompInterpType = 2,
        CompExtrapType = 0, CompCurrentPath = 0, CompShapeType = 0;
// Index 0 belongs to the object path and index 1 to the camera path. Their addresses go to the
// path objects and to two menu toggles, so the array must last as long as the program.
int32_t CompPathModes[2] = {1, 1};

// ---- numeric fields ----
namespace {
// Starts from a zeroed record and sets only the integer value, its limits and the step. Being
// constexpr, it lets the fields below be ready before any start-up code runs.
constexpr NumericRecord IntField(int32_t value, int32_t min, int32_t max) {
  NumericRecord r{};
  r.Value = value, r.Min = min, r.Max = max, r.Step = 1.0f;
  return r;
}
// The same for a field edited as a float, which uses the separate float value and limits.
constexpr NumericRecord FloatField(float value, float min, float max) {
  NumericRecord r{};
  r.FloatValue = value, r.FloatMin = min, r.FloatMax = max, r.Step = 1.0f;
  return r;
}
}  // namespace

// Frame numbers and lengths start at 1 here. The minimum of 1 on the length is also the floor that
// CompSelect applies.
NumericRecord CompFrameNumeric = IntField(1, 1, 2147483647), CompFramesNumeric = IntField(100, 1, 2147483647),
              CompGridSizeNumeric = IntField(50, 10, 1000), CompAALevelNumeric = IntField(1, 1, 4),
              CompSoftnessNumeric = IntField(1, 1, 1000), CompQuickResolutionNumeric = IntField(10, 2, 50),
              CompYGridSizeNumeric = IntField(1, 1, 100), CompValueNumeric = FloatField(0.0f, 0.0f, 100.0f);

// ---- objects ----
RenderContext* CompositeRender = nullptr;
ChCameraStruct* CompCamera = nullptr;
Viewer* CompViewer = nullptr;
StabStruct* CompStabilizerContext = nullptr;
Correction *CompFrontCorrection = nullptr, *CompBackCorrection = nullptr, *CompMatteCorrection = nullptr;
float CompParentTransform[4] = {0, 0, 0, 1};
int32_t CompPickedPart = 0, CompPickedKey = -1;
int32_t CompRenderType = 0;

// ---- frame buffers ----
uint8_t *CompFrontBuffer = nullptr, *CompPatchBuffer = nullptr, *CompBackBuffer = nullptr,
        *CompMatteBuffer = nullptr, *CompWorkBufferE = nullptr, *CompResultBuffer = nullptr,
        *CompWorkBufferG = nullptr, *CompFFTBuffer = nullptr, *CompCorrectionBuffer = nullptr,
        *CompViewerBuffer = nullptr, *CompWorkBufferK = nullptr, *CompWorkBufferO = nullptr,
        *CompWorkBufferP = nullptr, *CompWorkBufferQ = nullptr;

// ---- flags ----
int32_t CompActive = 0, CompProcessing = 0, CompResultValid = 0, CompResultSaved = 0, CompRenderLevel = 0,
        CompApplyingModes = 0;

// CompSelect, CompSame and CompClipSelect all pick through this pointer, so setting it to another
// function changes the three of them at once. A replacement must return null for a cancelled pick.
ClipSet* (*CompPickClips)(int16_t mask, int16_t flags) = ClipSelect;

// ---- library descriptors ----
LibraryDescriptor CompLibraryLoad = {{CompFileName, LibraryPathSize, 0, CompLoad}, CompDirectory, CompExtension};
// The three descriptors share the name, directory and extension buffers and differ only in the
// function that is called. A directory or extension set by the configuration therefore applies to
// all three.
LibraryDescriptor CompLibrarySave = {{CompFileName, LibraryPathSize, 0, CompSave}, CompDirectory, CompExtension};
LibraryDescriptor CompLibraryRemove = {{CompFileName, LibraryPathSize, 0, CompRemove}, CompDirectory, CompExtension};

namespace {
constexpr int MessageCompStart = 310;
constexpr int MessageCompEnter = 311;
constexpr int MessageCompResetConfirm = 315;
}  // namespace

// ---- configuration ----

void CompPath() {
  // An argument that is absent leaves the built-in directory or extension as it was. The buffer
  // size goes along with each copy.
  if (EvalChar[1]) ConfigCopyArgument(CompDirectory, sizeof CompDirectory, EvalChar[1], "Composite", "directory");
  if (EvalChar[2]) ConfigCopyArgument(CompExtension, sizeof CompExtension, EvalChar[2], "Composite", "extension");
}

// The entry with a null name ends the table, so new commands go before it.
const ConfigCommand CompConfigCommands[] = {{"Composite", 2, 0, CompPath}, {nullptr, 0, 0, nullptr}};
int CompositeConfig(const char* line) { return ConfigParseCommands(line, CompConfigCommands); }

// ---- start-up ----

void CompositeInit() {
  MessageDisplay(MessageCompStart);
  // The channels come first because the two paths created below take their speed channels from
  // CompChannel.
  CompBuildChannels();
  CompositeRender = RenderAllocate();
  CompRenderType = RenderGetRenderType(CompositeRender);
  RenderSetShape(CompositeRender, CompShapeType, 100.0f);
  CompCamera = ChCameraAllocate();
  CompCameraReset();
  // The context is given the address of the pointer, not the camera itself, so it follows
  // CompCamera if that is later set to another camera. The null test is needed because this line
  // reaches into the context.
  if (CompositeRender) CompositeRender->camera = &CompCamera;
  ChPathDisplaySetLineStyles(1, 0);
  CompPaths[0] = ChPathAllocate("translation", 2, CompChannel.speed, &CompPathModes[0]);
  CompPaths[1] = ChPathAllocate("camera_pos", 2, CompChannel.cameraSpeed, &CompPathModes[1]);
  // The path objects were given these addresses, so the modes are set once more after both
  // allocations and start at 1 whatever happened in between.
  CompPathModes[0] = CompPathModes[1] = 1;
  CompCurrentPath = 0;
  // The selection has to agree with CompCurrentPath: path 0 is current, so it is selected and path
  // 1 is not.
  ChPathSetSelected(CompPaths[0], 1);
  ChPathSetSelected(CompPaths[1], 0);
  CompViewer = ViewingOpen();
  // The viewer is made current before its functions and frame buffer are set, because none of the
  // following calls names a viewer.
  ViewingSetViewer(CompViewer);
  ViewingSetDisplayFunction(CompDisplay);
  ViewingSetPCFunction(CompPointerControl);
  ViewingSetGhostFunction(CompViewGhost);
  ViewingSetFrameBuffer(1);
}

// Nothing is released at shut-down: the tree, context, camera, paths and viewer live with the
// program.
void CompositeUnInit() {}

// ---- selection, entry and exit ----

namespace {
// A missing clip counts as 0 frames, so inputs that were not picked drop out of the maximum in
// CompSelect.
int32_t clipFrames(const ClipStruct* clip) { return clip ? clip->Frames : 0; }
}  // namespace

// Starts afresh on newly picked clips: it remembers them for CompSame, shows the result, and takes
// the frame and length from the clips. A cancelled pick aborts before any of this state is
// changed.
void CompSelect() {
  if (!CompPickClips(0x27, 6)) ErrorAbort();
  ClipSetSave(&CompClipSet);
  CompDisplayMode = 3;
  // FrontFrame counts from 0 and the field from 1, so front frame 0 becomes frame 1.
  CompFrameNumeric.Value = FrontFrame + 1;
  // The longest input sets the length. A front of 100 frames, no back and a matte of 40 give 100;
  // with no frames at all the result is 1, the lowest value the field accepts.
  CompFramesNumeric.Value =
      std::max({clipFrames(FrontClipPtr), clipFrames(BackClipPtr), clipFrames(MatteClipPtr), 1});
  // The editor keeps its own current frame, which has to be brought level with the field before
  // the inputs are loaded on entry.
  CeSetCurrentFrame(CompEditor, float(CompFrameNumeric.Value));
  CompEnter();
  CompSetMultiSample();
}

// Returns to the clips saved by CompSelect. Unlike CompSelect it leaves the display mode, frame
// and length alone, so work goes on where it stopped.
void CompSame() {
  if (!CompPickClips(0x20, 6)) ErrorAbort();
  ClipSetFind(&CompClipSet);
  CompEnter();
  CompSetMultiSample();
}

// A cancelled pick is not an abort here: the menu is pushed and drawn either way, and only the
// entry is skipped. The picked clips are not saved, so CompSame still goes back to the set from
// CompSelect.
void CompClipSelect() {
  const bool picked = CompPickClips(5, 6) != nullptr;
  PushMenu(-1);
  if (picked) CompEnter();
  MenuDisplay();
}

// Makes the module current, and is shared by the three ways of picking clips. The buffers are
// borrowed from the common frame memory under the module's own names, so they are assigned again
// on each entry and not freed in CompEnd.
void CompEnter() {
  CompActive = 1;
  CompResultSaved = 0;
  CompFrontBuffer = FrameA;
  CompPatchBuffer = FrameB;
  CompBackBuffer = FrameC;
  CompMatteBuffer = FrameD;
  CompWorkBufferE = FrameE;
  CompResultBuffer = FrameF;
  CompWorkBufferG = FrameG;
  CompFFTBuffer = FrameH;
  CompCorrectionBuffer = FrameI;
  CompViewerBuffer = FrameJ;
  CompWorkBufferK = FrameK;
  CompWorkBufferO = FrameO;
  CompWorkBufferP = FrameP;
  CompWorkBufferQ = FrameQ;
  // This must follow the assignments above, since on the first entry the buffer pointers are still
  // null until then.
  RenderSetBuffers(CompositeRender, CompFrontBuffer, CompBackBuffer, CompMatteBuffer, CompPatchBuffer,
                   CompWorkBufferE, CompWorkBufferG, CompFFTBuffer);
  RenderTouchPolygons(CompositeRender);
  RenderTouchTextureDefinition(CompositeRender);
  // No frame has the number -1, so none of the three inputs can pass for the one already in the
  // buffers when CompLoadInputs runs.
  CurrentFrontFrame = CurrentBackFrame = CurrentMatteFrame = -1;
  ReelReDraw = 1;
  MessageDisplay(MessageCompEnter);
  ViewingSetViewer(CompViewer);
  VuSetBuffer(CompViewerBuffer);
  // The render values are emptied and then given their defaults before the inputs are loaded, so
  // nothing from an earlier session carries over.
  ChClear(CompRenderValues);
  ChResetToDefault(CompRenderValues);
  CompLoadInputs();
  GraphicsBlankFrameInit();
  CursorChange(1);
}

// Multisampling is turned off only when it is enabled, the context has render type 1, and
// GraphicsMSandTexture reports 0. If just one of these fails, the call to turn it on is made. The
// type is asked of the context, so a change since start-up counts.
void CompSetMultiSample() {
  if (GraphicsMultiSampleEnable && RenderGetRenderType(CompositeRender) == 1 && GraphicsMSandTexture() == 0)
    GraphicsMultiSampleOff();
  else
    GraphicsMultiSampleOn();
}

// Clears the idle and ghost hooks so that no callback of this module runs after it is left, and
// undoes the blank frame set-up from CompEnter. Clips, settings and frame number stay, which lets
// CompSame resume.
void CompEnd() {
  CompActive = 0;
  IdleFunction = nullptr;
  MenuGhostFunction = nullptr;
  GraphicsBlankFrameUnInit();
  GraphicsMultiSampleOff();
}

// Takes up the display again at a given frame without a full entry, so the buffers keep their
// assignments. With a length of 100, frame 101 is ignored and the earlier frame number stays.
void CompIndirectExit(int32_t frame) {
  if (frame <= CompFramesNumeric.Value) CompFrameNumeric.Value = frame;
  // The front and matte are marked as changed and the old result is dropped before CompGoToFrame,
  // so the frame is worked out anew rather than shown from earlier content.
  RenderTouchFront(CompositeRender);
  RenderTouchMatte(CompositeRender);
  CompInvalidate();
  ViewingSetViewer(CompViewer);
  VuSetBuffer(CompViewerBuffer);
  CompGoToFrame();
  ViewingDraw(0);
  GraphicsBlankFrameInit();
}

// ---- settings reset ----

void CompSetupResetAll() {
  MessageDisplay(MessageCompResetConfirm);
  // The reset is handed to the confirmation as its action, not called here, so the settings are
  // still unchanged when the question is put.
  MenuCheckConfirm(CompSetupReset);
}

// Repeats the initial values given where these variables are defined, so a default has to be
// changed in both places. Menu page, render shape, current frame and length are left alone.
void CompSetupReset() {
  CompResetChannels();
  CompDisplayMode = 3;
  CompFrontMode = CompBackMode = CompMatteMode = 1;
  CompFrontLockFrame = CompBackLockFrame = -1;
  CompEdgeMode = CompFieldMode = CompShadowMode = CompBlendingMode = 0;
  CompClippingMode = 1;
  CompGridMode = CompGridSnap = 0;
  CompAutoKeyMode = CompUpdateMode = 1;
  CompYSnapMode = 0;
  CompPlayLock = 1;
  CompSafeActionMode = CompSafeTitleMode = 0;
  CompTranslationMode = 1;
  CompRotationMode = CompScalingMode = 0;
  CompTranslationModeInvert = CompRotationModeInvert = CompScalingModeInvert = 0;
  CompChannelMode = 0;
  CompInterpType = 2;
  CompExtrapType = 0;
  // Only the values are put back; the limits and steps of these fields stay as defined.
  CompGridSizeNumeric.Value = 50;
  CompAALevelNumeric.Value = 1;
  CompSoftnessNumeric.Value = 1;
  CompQuickResolutionNumeric.Value = 10;
  CompYGridSizeNumeric.Value = 1;
  // Both paths are opened again and their modes return to 1, the state that start-up gives them.
  for (int i = 0; i < 2; ++i) {
    ChPathSetClosed(CompPaths[i], 0);
    CompPathModes[i] = 1;
  }
  CompCurrentPath = 0;
  // The variables above are plain numbers until these calls pass them on, so both must come after
  // the last assignment.
  CompApplyModes();
  CompApplyChannelMode();
}

// Brings the editor canvas and the render set-up into line with the mode variables. Call it after
// changing several of them directly, instead of through their menu rows.
void CompApplyModes() {
  CanvasStruct* spline = CeGetSplineCanvas(CompEditor);
  CcSetPrefFlag(spline, 1, CompYSnapMode);
  CcSetYGridStep(spline, float(CompYGridSizeNumeric.Value));
  // The flag is up while the five setters run, so they can tell this joint update from a single
  // menu change. It is lowered before the inputs are loaded once for all of them.
  CompApplyingModes = 1;
  CompSetShadowMode();
  CompSetEdgeMode();
  CompSetFrontMode();
  CompSetBackMode();
  CompSetMatteMode();
  CompApplyingModes = 0;
  CompLoadInputs();
}

// ---- menu table ----

namespace {

constexpr uint32_t Button = MENU_BUTTON, Toggle = MENU_TOGGLE, Int = MENU_INT, Library = MENU_STRING;

// Builds the usual kind of row, with the standard rectangle pick and no display or ghost function.
// Rows that need one of those are written out in full in the table instead.
MenuFunctionRecord row(const char* name, uint32_t kind, uint32_t attributes, void* data, MenuAction action,
                       MenuSecondAction second = nullptr, int32_t value = 0) {
  return {name, kind, attributes, data, action, second, value, nullptr, MenuPickRect, nullptr};
}

// Puts the table together in its final order: main rows, editor rows, settings and files,
// correction rows, the stabilizer and the end mark. A row added or removed here requires the same
// change to CompMenuRows.
std::vector<MenuFunctionRecord> rows() {
  // Several rows may share one variable and are told apart by their value. The four show rows all
  // use CompDisplayMode with 0 to 3, and the frame and field rows use CompFieldMode with 0 and 1.
  std::vector<MenuFunctionRecord> r = {
      row("CompEffects", Button, 0x29a, nullptr, CompSelect),
      row("CompSame", Button, 0x21a, nullptr, CompSame, ErrorAbort),
      {"CompDisplay", Button, 0x0, nullptr, ViewingPC, nullptr, 0, ViewingDisplay, ViewingMenuPickBuffer,
       [](int32_t) { ViewingGhost(); }},
      row("CompEnd", Button, 0x29a, nullptr, CompEnd),
      row("CompProcess", Button, 0x1a, nullptr, CompProcess),
      row("CompSetMenu", Int, 0x213, &CompSetMenu, nullptr),
      row("CompShowFront", Int, 0x213, &CompDisplayMode, nullptr, nullptr, 0),
      row("CompShowBack", Int, 0x213, &CompDisplayMode, nullptr, nullptr, 1),
      row("CompShowMatte", Int, 0x213, &CompDisplayMode, nullptr, nullptr, 2),
      row("CompShowResult", Int, 0x213, &CompDisplayMode, nullptr, nullptr, 3),
      row("CompFrontMode", Int, 0x21b, &CompFrontMode, CompSetFrontMode),
      row("CompBackMode", Int, 0x21b, &CompBackMode, CompSetBackMode),
      row("CompMatteMode", Int, 0x21b, &CompMatteMode, CompSetMatteMode),
      row("CompFrameMode", Toggle, 0x343, &CompFieldMode, nullptr, nullptr, 0),
      row("CompFieldMode", Toggle, 0x343, &CompFieldMode, nullptr, nullptr, 1),
      row("CompEdgeMode", Int, 0x21b, &CompEdgeMode, CompSetEdgeMode),
      row("CompBlendingMode", Int, 0x21b, &CompBlendingMode, CompInvalidate),
      {"CompTimeLine", Button, 0x212, &CompFrameNumeric, CompTimeLine, nullptr, 0, CompDisplayTimeLine,
       MenuPickRect, nullptr},
      row("CompFrame", Int, 0x236, &CompFrameNumeric, CompFrameChanged),
      row("CompFrames", Int, 0x236, &CompFramesNumeric, CompFramesChanged),
      row("CompFirst", Button, 0x21a, nullptr, CompFirst),
      row("CompPreviousKey", Button, 0x21a, nullptr, CompPreviousKey),
      row("CompStepBackward", Button, 0x21a, nullptr, CompStepBackward),
      row("CompBackward", Button, 0x1a, nullptr, CompBackward),
      row("CompForward", Button, 0x1a, nullptr, CompForward),
      row("CompStepForward", Button, 0x21a, nullptr, CompStepForward),
      row("CompNextKey", Button, 0x21a, nullptr, CompNextKey),
      row("CompLast", Button, 0x21a, nullptr, CompLast),
      {"CompEdit", Button, 0x29a, reinterpret_cast<void*>(&CompEdit), CompEdit, nullptr, 0, CompDisplayEditor,
       MenuPickRect, [](int32_t) { CompViewGhost(); }},
      row("CompChannelMode", Int, 0x21b, &CompChannelMode, CompApplyChannelMode),
  };
  // These rows differ only in name and action, so the pairs are listed and the common kind and
  // attributes are added in the loop.
  const std::pair<const char*, void (*)()> editorRows[] = {
      {"CompSetKey", CompSetKey},         {"CompRemoveKey", CompRemoveKey},
      {"CompUndo", CompUndo},             {"CompToggleViews", CompToggleViews},
      {"CompFrameAll", CompFrameAll},     {"CompFrameSelection", CompFrameSelection},
      {"CompResetSelected", CompResetSelected}, {"CompResetAll", CompResetAll}};
  for (const auto& [name, action] : editorRows) r.push_back(row(name, Button, 0x21a, nullptr, action));
  // A second batch, appended after the loop so that the editor rows stay between the channel mode
  // and the interpolation rows.
  const std::vector<MenuFunctionRecord> more = {
      row("CompInterpType", Int, 0x21b, &CompInterpType, CompApplyInterpType),
      row("CompExtrapType", Int, 0x21b, &CompExtrapType, CompApplyExtrapType),
      row("CompCopyChannel", Button, 0x21a, nullptr, CompCopyChannel),
      row("CompPasteChannel", Button, 0x21a, nullptr, CompPasteChannel),
      row("CompGrid", Toggle, 0x213, &CompGridMode, nullptr, nullptr, 1),
      row("CompToggleClosePath", Button, 0x21a, nullptr, CompToggleClosePath),
      row("CompShadow", Toggle, 0x213, &CompShadowMode, CompSetShadowMode, nullptr, 1),
      row("CompAALevel", Int, 0x226, &CompAALevelNumeric, nullptr),
      row("CompSoftnessLevel", Int, 0x226, &CompSoftnessNumeric, nullptr),
      row("CompQuickResolution", Int, 0x226, &CompQuickResolutionNumeric, CompInvalidate),
      row("CompGridSnap", Toggle, 0x213, &CompGridSnap, nullptr, nullptr, 1),
      row("CompGridSize", Int, 0x226, &CompGridSizeNumeric, nullptr),
      row("CompYSnapMode", Toggle, 0x20b, &CompYSnapMode, CompApplyYSnap, nullptr, 1),
      row("CompYGridSize", Int, 0x226, &CompYGridSizeNumeric, CompApplyYGridSize),
      row("CompAutoKeyMode", Toggle, 0x20b, &CompAutoKeyMode, nullptr, nullptr, 1),
      row("CompUpdateMode", Toggle, 0x20b, &CompUpdateMode, nullptr, nullptr, 1),
      row("CompPlayLock", Toggle, 0x213, &CompPlayLock, nullptr, nullptr, 1),
      row("CompClippingMode", Toggle, 0x213, &CompClippingMode, nullptr, nullptr, 1),
      row("CompSafeActionMode", Toggle, 0x213, &CompSafeActionMode, nullptr, nullptr, 1),
      row("CompSafeTitleMode", Toggle, 0x213, &CompSafeTitleMode, nullptr, nullptr, 1),
      row("CompTranslationMode", Toggle, 0x213, &CompTranslationMode, CompInvalidate, nullptr, 1),
      row("CompRotationMode", Toggle, 0x213, &CompRotationMode, CompInvalidate, nullptr, 1),
      row("CompScalingMode", Toggle, 0x213, &CompScalingMode, CompInvalidate, nullptr, 1),
      row("CompTranslationModeInvert", Toggle, 0x213, &CompTranslationModeInvert, CompInvalidate, nullptr, 1),
      row("CompRotationModeInvert", Toggle, 0x213, &CompRotationModeInvert, CompInvalidate, nullptr, 1),
      row("CompScalingModeInvert", Toggle, 0x213, &CompScalingModeInvert, CompInvalidate, nullptr, 1),
      row("CompSetupResetAll", Button, 0x21a, nullptr, CompSetupResetAll),
      row("CompObjectPathMode", Toggle, 0x20b, &CompPathModes[0], nullptr, CompRedisplay, 1),
      row("CompCameraPathMode", Toggle, 0x20b, &CompPathModes[1], nullptr, CompRedisplay, 1),
      row("CompLoad", Library, 0x28e, &CompLibraryLoad, LibraryFileInit),
      row("CompSave", Library, 0x28e, &CompLibrarySave, LibraryFileInit),
      row("CompRemove", Library, 0x28e, &CompLibraryRemove, LibraryFileInit),
  };
  r.insert(r.end(), more.begin(), more.end());
  // The first index chooses correct or reset and the second the input: 0 front, 1 back, 2 matte.
  // The order must match correctActions and the input number stored as the row's value. Group 1
  // with input 2 gives CompCorrectResetMatte, which calls CompCorrectReset and carries the value
  // 2.
  static const char* const correctRows[2][3] = {{"CompCorrectFront", "CompCorrectBack", "CompCorrectMatte"},
                                                 {"CompCorrectResetFront", "CompCorrectResetBack",
                                                  "CompCorrectResetMatte"}};
  void (*const correctActions[2])() = {CompCorrect, CompCorrectReset};
  for (int group = 0; group < 2; ++group)
    for (int32_t input = 0; input < 3; ++input)
      r.push_back(row(correctRows[group][input], Button, 0x21a, nullptr, correctActions[group], nullptr, input));
  r.push_back(row("CompStabilizer", Button, 0x21a, nullptr, CompStabilizer, nullptr, 1));
  // The end mark must be the last row, and it takes the one extra place in CompositeMenuFunctions.
  r.push_back(MENU_TABLE_END);
  return r;
}

}  // namespace

// Zeroed at first and filled while this file's static objects are set up. Static initializers in
// other files cannot count on finding the rows here yet.
MenuFunctionRecord CompositeMenuFunctions[CompMenuRows + 1] = {};
namespace {
// Defining this constant is what runs the filling code before the program proper starts. The copy
// is limited to the smaller of the two sizes, so it cannot run past the array. The value is true
// only when the rows, end mark included, number exactly CompMenuRows + 1; with fewer rows the rest
// of the array stays zero.
const bool CompRowsFilled = [] {
  std::vector<MenuFunctionRecord> r = rows();
  std::copy_n(r.begin(), std::min(r.size(), size_t(CompMenuRows + 1)), CompositeMenuFunctions);
  return r.size() == size_t(CompMenuRows + 1);
}();
}  // namespace
