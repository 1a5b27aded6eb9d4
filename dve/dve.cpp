// The DVE module's state, configuration, start-up, selection of its clips, entry and exit,
// the settings reset and its menu table.
#include "dve/dve.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/eval.h"
#include "base/message.h"
#include "frames/memory.h"
#include "imgproc/colorspace.h"
#include "render/render.h"
#include "render/shape3d.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/viewer.h"
#include "shell/vu.h"
#include "zevezazave/frameGeometry.h"

// ---- names and files ----
char DveDirectory[DveDirectorySize] = "";
char DveFileName[LibraryPathSize] = "Untitled";
char DveExtension[DveExtensionSize] = "dve";
char DveRawFileName[LibraryPathSize] = "Untitled";
char DveRawExtension[DveExtensionSize] = "raw";
ClipSet DveClipSet{};
// The bits of the clips to ask for. DveSelect sets it again at each selection, adding 0x8 when a
// displacement clip is wanted.
int16_t DveSelectMask = 0x27;

// ---- mode settings ----
int32_t DveSetMenu = 0, DveDisplacementClip = 0, DveFrontMode = 1, DveBackMode = 1, DveMatteMode = 1,
        DveDisplacementMode = 0, DveLightingMode = 0, DveEdgeMode = 0, DveDisplayMode = 3, DveFrontLockFrame = -1,
        DveBackLockFrame = -1, DveAutoKeyMode = 1, DveUpdateMode = 1, DveLinetestMode = 0, DveSnapMode = 0,
        DveYSnapMode = 0, DveShadowMode = 0, DvePlayLock = 1, DveSmoothShade = 1, DveClippingMode = 0,
        DveFieldMode = 0, DveSafeActionMode = 0, DveSafeTitleMode = 0, DveBlendingMode = 0, DveCameraType = 0,
        DveCameraPlane = 0, DveGridType = 1, DveGridSize = 2000, DveGridStep = 50, DveShapeType = 0,
        DveChannelMode = 0, DveCurrentPath = 0, DvePathHandle = 0, DvePathKeyIndex = -1, DvePathClosed = 0,
        DveInterpType = 2, DveExtrapType = 0;
// One switch for each path, in the order of the path rows of the menu. If DvePathCount grows,
// entries not listed here start as 0, which is off.
int32_t DvePathModes[DvePathCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// ---- numeric fields ----
namespace {
// The fields not set here stay zero. An integer field uses Value, Min and Max, a float field their
// Float counterparts, so code must read the set that matches the field.
constexpr NumericRecord IntField(int32_t value, int32_t min, int32_t max) {
  NumericRecord r{};
  r.Value = value, r.Min = min, r.Max = max, r.Step = 1.0f;
  return r;
}
constexpr NumericRecord FloatField(float value, float min, float max) {
  NumericRecord r{};
  r.FloatValue = value, r.FloatMin = min, r.FloatMax = max, r.Step = 1.0f;
  return r;
}
}  // namespace

// Frames count from 1 in these fields, and the upper limit is the largest 32-bit integer, so in
// practice only the lower one bites.
NumericRecord DveFrameNumeric = IntField(1, 1, 2147483647), DveFramesNumeric = IntField(100, 1, 2147483647),
              DveGridSnapNumeric = IntField(0, 0, 100), DveAALevelNumeric = IntField(1, 1, 4),
              DveSoftnessNumeric = IntField(1, 1, 1000), DveQuickResolutionNumeric = IntField(12, 2, 50),
              DveDispOffsetNumeric = IntField(0, 0, 255), DveValueNumeric = FloatField(0.0f, 0.0f, 100.0f),
              DveYGridSizeNumeric = IntField(1, 1, 100);

// ---- buffers ----
uint8_t *DveFrontBuffer = nullptr, *DveFrontMatte = nullptr, *DveBackBuffer = nullptr, *DveMatteBuffer = nullptr,
        *DveMatteWork = nullptr, *DveDisplacementSource = nullptr, *DveResultBuffer = nullptr,
        *DveShadowBuffer = nullptr, *DveShadowWork = nullptr, *DveViewBuffer = nullptr, *DveWorkBuffer = nullptr;

// ---- objects and caches ----
Viewer* DveViewer = nullptr;
// Null until DveInit allocates it; it then stays for the life of the program.
Shape3d* DveShape = nullptr;
Correction *DveFrontCorrection = nullptr, *DveBackCorrection = nullptr, *DveMatteCorrection = nullptr;
MathMatrix DveBaseMatrix = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
// A cache holding -1 throughout matches no real state, so the first use has to prepare the front
// anew. DveEnterSetup writes the same values at each entry.
DveFrontCacheRecord DveFrontCache = {-1, -1, -1, -1, -1, -1, -1, -1};
DveShadowCacheRecord DveShadowCache = {-1, -1, -1, -1, -1, -1};
int16_t DveDisplacementStamp = -1;
int16_t DveRenderLevel = -1;
int32_t DveActive = 0, DveProcessing = 0, DveDisplacementClipIn = 0, DveResultValid = 0, DveFullRedraw = 1,
        DveApplyingModes = 0, DveViewSaved = 0, DveValueDragging = 0, DveFrontPrepared = 0, DveLoadedAt = -1,
        DveBackLoadedAt = -1;
float DveValueStart = 0;

// Clip selection is called through these pointers, so another picker can be put in without
// touching DveSelect or DveSame. The input picker gets the mask by address and may change
// DveSelectMask; the destination picker gets a copy.
ClipSet* (*DvePickInputs)(int16_t* mask, int16_t flags) = ClipSelectInd;
ClipSet* (*DvePickDestination)(int16_t mask, int16_t flags) = ClipSelect;

// ---- library descriptors ----
LibraryDescriptor DveLibraryLoad = {{DveFileName, LibraryPathSize, 0, DveLoad}, DveDirectory, DveExtension};
// Load, save and remove point at the same name buffer, so a name entered for one is there for the
// others. DveFileName must keep its address and its LibraryPathSize length.
LibraryDescriptor DveLibrarySave = {{DveFileName, LibraryPathSize, 0, DveSave}, DveDirectory, DveExtension};
LibraryDescriptor DveLibraryRemove = {{DveFileName, LibraryPathSize, 0, DveRemove}, DveDirectory, DveExtension};
// The raw files have a name and extension of their own but share the directory with the setups.
LibraryDescriptor DveRawLibraryLoad = {{DveRawFileName, LibraryPathSize, 0, DveRawLoad}, DveDirectory,
                                       DveRawExtension};
LibraryDescriptor DveRawLibrarySave = {{DveRawFileName, LibraryPathSize, 0, DveRawSave}, DveDirectory,
                                       DveRawExtension};
LibraryDescriptor DveRawLibraryRemove = {{DveRawFileName, LibraryPathSize, 0, DveRawRemove}, DveDirectory,
                                         DveRawExtension};

namespace {
constexpr int MessageDveStart = 360;
constexpr int MessageDveEnter = 361;
constexpr int MessageDveResetConfirm = 365;
}  // namespace

// ---- configuration ----

void DvePath() {
  // An argument left out of the configuration line is null and keeps the value set above. The
  // copies get the size of the destination array, so sizeof must see the array itself and not a
  // pointer.
  if (EvalChar[1]) ConfigCopyArgument(DveDirectory, sizeof DveDirectory, EvalChar[1], "Dve", "directory");
  if (EvalChar[2]) ConfigCopyArgument(DveExtension, sizeof DveExtension, EvalChar[2], "Dve", "extension");
}

// The null row ends the table, so new commands go before it.
const ConfigCommand DveConfigCommands[] = {{"Dve", 2, 0, DvePath}, {nullptr, 0, 0, nullptr}};
int DveConfig(const char* line) { return ConfigParseCommands(line, DveConfigCommands); }

// ---- start-up ----

void DveJitterInit() {
  // The tables take their offsets from the generator seeded with 272 in a state of its own
  // (the same sequence as srandom(272) gives), and the generator's state is put back after:
  // here rand() draws from the same state, and its users keep their sequences.
  static char state[128];
  // initstate makes the new state current at once and returns the old one, which must be kept for
  // setstate at the end.
  char* previous = initstate(272, state, sizeof state);
  for (int n = 2; n <= 4; ++n) {
    // The offsets are changed in place, each run dividing what is there already, so this function
    // may run only once. Tables 2 to 4 are treated, with n * n samples each; the table at index 0
    // is left alone.
    float(*table)[2] = SubPixelJitter[n - 1];
    // An entry is divided by 2n and shifted by a random part of up to half of 1 / (n * n), if
    // frand gives 0 to 1: for n = 2, a quarter of the entry plus or minus 0.125. The draws go
    // sample by sample, x before y, so changing the loops would change the tables.
    for (int i = 0; i < n * n; ++i)
      for (int axis = 0; axis < 2; ++axis)
        table[i][axis] = float(double(table[i][axis]) / (2.0 * n) + (double(frand()) - 0.5) / double(n * n));
  }
  setstate(previous);
}

void DveInit() {
  MessageDisplay(MessageDveStart);
  // The viewer has to exist before its window is fitted and its functions are set, and the channel
  // tree has to be built before the editor gets its value callback.
  DveViewer = ViewingOpen();
  DveFitViewerWindow();
  ViewingSetDisplayFunction(DveDisplay);
  ViewingSetPCFunction(DvePointerControl);
  ViewingSetGhostFunction([] { DveViewGhost(0); });
  ViewingSetFrameBuffer(1);
  DveBuildChannels();
  CeSetValueUpdateCallback(DveEditor, DveValueEntry);
  DveJitterInit();
  // The shape takes its size as 16-bit numbers, so the frame size must fit them. Its vertices and
  // normals lie in the shared frame memory and not in the shape.
  DveShape = Shape3dAllocate(int16_t(FrameWidth), int16_t(FrameHeight));
  Shape3dSetBuffers(DveShape, reinterpret_cast<float*>(FrameVertice), reinterpret_cast<float*>(FrameNormal));
  Shape3dSetShapeType(DveShape, DveShapeType);
  // The crop limits are inclusive: a 720 wide frame gives 0 to 719, the whole picture.
  Shape3dSetCropping(DveShape, 1, 0, int16_t(FrameWidth - 1), 0, int16_t(FrameHeight - 1));
  Shape3dSetDisplacement(DveShape, 0, 0, 0, 0);
}

// Runs at start-up, at each entry and as the action of the DveSetMenu row, so the window always
// follows that setting.
void DveFitViewerWindow() {
  // While the channel editor is shown the window is the picture's column left of it (the
  // DveDisplay item, 800 wide), so that a redraw of the picture leaves the editor drawn; hidden,
  // the editor leaves the whole width to the picture, which is centred on the screen and wider
  // than the column.
  ViewingSetMenuWindowRight(DveViewer, DveSetMenu == 0 ? 799 : GraphicsMaxX);
}

// Nothing is released at shut-down: the tree, cameras, paths and shape live with the program.
void DveUnInit() {}

// ---- selection, entry and exit ----

namespace {
// A clip that wasn't picked counts as 0 frames, so it can't decide the length in DveSelect.
int32_t clipFrames(const ClipStruct* clip) { return clip ? clip->Frames : 0; }
}  // namespace

void DveSelect() {
  DveSelectMask = DveDisplacementClip ? 0x2f : 0x27;
  // The mask is passed by address, and the clip set is saved only after the pick has succeeded.
  if (!DvePickInputs(&DveSelectMask, 6)) ErrorAbort();
  // DveSame uses this saved set to find the same clips again without asking for them.
  ClipSetSave(&DveClipSet);
  DveDisplayMode = 3;
  // FrontFrame counts from 0 and the field from 1. The length below is that of the longest clip: a
  // front of 50, a back of 120 and no matte give 120, and the final 1 keeps the field at its
  // minimum when all are empty.
  DveFrameNumeric.Value = FrontFrame + 1;
  DveFramesNumeric.Value =
      std::max({clipFrames(FrontClipPtr), clipFrames(BackClipPtr), clipFrames(MatteClipPtr), 1});
  Dve(0);
  GraphicsMultiSampleOn();
}

void DveSame() {
  DveSelectMask = -1;
  // The saved set decides whether there is a displacement clip, through its fourth entry, so the
  // setting in the menu is overwritten.
  DveDisplacementClip = DveClipSet.Entry[3].Id.host != 0 ? 1 : 0;
  // Only the destination is asked for; the inputs come from the saved set on the next line.
  if (!DvePickDestination(0x20, 6)) ErrorAbort();
  ClipSetFind(&DveClipSet);
  Dve(1);
  GraphicsMultiSampleOn();
}

void Dve(int32_t keepDisplacement) {
  DveActive = 1;
  const bool withDisplacement = DveDisplacementClip != 0;
  DveFrontBuffer = FrameA;
  DveFrontMatte = FrameB;
  DveBackBuffer = FrameC;
  DveMatteBuffer = FrameD;
  DveMatteWork = FrameE;
  DveDisplacementSource = withDisplacement ? FrameF : FrameA;
  DveResultBuffer = FrameG;
  DveShadowBuffer = FrameH;
  DveShadowWork = withDisplacement ? FrameI : FrameF;
  DveViewBuffer = withDisplacement ? FrameJ : FrameI;
  DveWorkBuffer = FrameK;
  if (withDisplacement) {
    DveDisplacementClipIn = 1;
    // A picked displacement clip with the mode off would have no effect, so the mode is switched
    // on; a mode chosen before is kept.
    if (DveDisplacementMode == 0) DveDisplacementMode = 1;
  } else {
    DveDisplacementClipIn = 0;
    // DveSame passes 1 and keeps the mode even without a clip. A fresh selection passes 0 and
    // starts with it off.
    if (!keepDisplacement) DveDisplacementMode = 0;
  }
  // The buffers may hold other pictures by now, so no frame counts as loaded, and DveLoadFrame at
  // the end of the setup can't take an old one for current.
  CurrentFrontFrame = CurrentBackFrame = CurrentMatteFrame = CurrentEffectFrame = -1;
  ReelReDraw = 1;
  MessageDisplay(MessageDveEnter);
  DveEnterSetup();
  CursorChange(1);
}

void DveEnterSetup() {
  // The mesh is in frame memory that other modules use too, so at each entry the buffers are
  // handed over again and both polygons and normals are marked for rebuilding, before
  // DveUpdateShape works on them.
  Shape3dSetBuffers(DveShape, reinterpret_cast<float*>(FrameVertice), reinterpret_cast<float*>(FrameNormal));
  Shape3dTouchPolygons(DveShape);
  Shape3dTouchNormals(DveShape);
  DveUpdateShape(0);
  DveFrontCache = {-1, -1, -1, -1, -1, -1, -1, -1};
  DveShadowCache = {-1, -1, -1, -1, -1, -1};
  // As with the two caches above, -1 matches no stamp.
  DveDisplacementStamp = -1;
  DveFitViewerWindow();
  ViewingSetViewer(DveViewer);
  VuSetBuffer(DveViewBuffer);
  ViewingSetPCFunction(DvePointerControl);
  // The values of the last render are emptied and reset, so a result from an earlier session isn't
  // compared against.
  ChClear(DveRenderValues);
  ChResetToDefault(DveRenderValues);
  // The channels are set to the frame before its pictures are loaded, so the load works with that
  // frame's values.
  DveSetFrame(float(DveFrameNumeric.Value), 1);
  DveLoadFrame(DveFrameNumeric.Value);
  GraphicsBlankFrameInit();
}

void DveEnd() {
  DveActive = 0;
  // Both functions belong to this module and would go on being called after it is left. The two
  // calls below undo the blank frame set up in DveEnterSetup and the multisampling that DveSelect
  // or DveSame turned on.
  IdleFunction = nullptr;
  MenuGhostFunction = nullptr;
  GraphicsBlankFrameUnInit();
  GraphicsMultiSampleOff();
}

// ---- settings reset ----

void DveSetupResetAll() {
  MessageDisplay(MessageDveResetConfirm);
  // Nothing is reset here: DveSetupReset is handed over as the action to run on confirmation.
  MenuCheckConfirm(DveSetupReset);
}

// The values repeat the initial ones at the top, so a default changed there has to be changed here
// as well. All settings are written before DveApplyModes acts on them.
void DveSetupReset() {
  DveResetAllChannels();
  DveFrontMode = DveBackMode = DveMatteMode = 1;
  DveDisplacementMode = DveLightingMode = DveEdgeMode = 0;
  DveDisplayMode = 3;
  DveFrontLockFrame = DveBackLockFrame = -1;
  DveAutoKeyMode = DveUpdateMode = 1;
  DveLinetestMode = DveSnapMode = DveYSnapMode = DveShadowMode = 0;
  DvePlayLock = DveSmoothShade = 1;
  DveClippingMode = DveFieldMode = DveSafeActionMode = DveSafeTitleMode = DveBlendingMode = 0;
  DveCameraType = DveCameraPlane = 0;
  DveGridType = 1;
  DveChannelMode = 0;
  DveInterpType = 2;
  DveExtrapType = 0;
  DveGridSnapNumeric.Value = 0;
  DveAALevelNumeric.Value = 1;
  DveSoftnessNumeric.Value = 1;
  DveQuickResolutionNumeric.Value = 12;
  DveYGridSizeNumeric.Value = 1;
  for (int i = 0; i < DvePathCount; ++i) {
    // Each path is opened as well as switched on, since being closed is kept in the path itself
    // and not in a setting.
    ChPathSetClosed(DveMotionPaths[i], 0);
    DvePathModes[i] = 1;
  }
  DveCurrentPath = 0;
  DveApplyModes();
  DveApplyChannelMode();
}

void DveApplyModes() {
  CanvasStruct* spline = CeGetSplineCanvas(DveEditor);
  CcSetPrefFlag(spline, 1, DveYSnapMode);
  CcSetYGridStep(spline, float(DveYGridSizeNumeric.Value));
  // Raised while the change functions run one after another, so that they can tell this from a
  // single change in the menu. The frame load and both preparations then follow once, for all of
  // them.
  DveApplyingModes = 1;
  DveEdgeModeChange();
  DveDisplacementModeChange();
  DveLightingModeChange();
  DveShadowModeChange();
  DveSmoothShadeChange();
  DveFrontModeChange();
  DveBackModeChange();
  DveMatteModeChange();
  DveApplyingModes = 0;
  // The order matters: the front is prepared from the pictures just loaded, and the shadow after
  // the front.
  DveLoadFrame(DveFrameNumeric.Value);
  DvePrepareFront();
  DvePrepareShadow();
}

// ---- cameras and validity ----

ChCameraStruct* DveCurrentCamera() { return DveCameras[std::clamp(DveCameraType, 0, DveCameraCount - 1)]; }

// For changes that the channel comparison can't see, such as the blending mode or the camera type.
// The result stays invalid until DveSaveRenderValues runs.
void DveInvalidate() { DveResultValid = 0; }

void DveSaveRenderValues() {
  // Keeps the channel values the result was made with; DveResultIsValid compares the current ones
  // with them.
  ChCopyCurrentValues(CeGetChannel(DveEditor), DveRenderValues);
  DveResultValid = 1;
}

int32_t DveResultIsValid() {
  if (!DveResultValid) return 0;
  // A difference clears the flag for good. If x goes from 10 to 12, is checked, and returns to 10,
  // the result still counts as invalid until the values are saved again.
  DveResultValid = ChCompareCurrentValues(CeGetChannel(DveEditor), DveRenderValues) ? 1 : 0;
  return DveResultValid;
}

// ---- menu table ----

namespace {

constexpr uint32_t Button = MENU_BUTTON, Toggle = MENU_TOGGLE, Int = MENU_INT, Library = MENU_STRING;

// Builds an ordinary row: no display function, the standard rectangle pick and no ghost. Rows that
// need one of these, such as DveDisplay and DveEdit, are written out in full.
MenuFunctionRecord row(const char* name, uint32_t kind, uint32_t attributes, void* data, MenuAction action,
                       MenuSecondAction second = nullptr, int32_t value = 0) {
  return {name, kind, attributes, data, action, second, value, nullptr, MenuPickRect, nullptr};
}

std::vector<MenuFunctionRecord> rows() {
  // Rows that share a variable work as a set of choices, the last argument being the value each
  // stands for: the five DveShow rows give DveDisplayMode 0 to 4.
  std::vector<MenuFunctionRecord> r = {
      row("DveSelect", Button, 0x29a, nullptr, DveSelect),
      row("DveSame", Button, 0x21a, nullptr, DveSame, ErrorAbort),
      row("DveDisplacementSelect", Int, 0x213, &DveDisplacementClip, nullptr, DveDisplacementSelectChange),
      {"DveDisplay", Button, 0x0, nullptr, ViewingPC, nullptr, 0, ViewingDisplay, ViewingMenuPickBuffer,
       [](int32_t) { ViewingGhost(); }},
      row("DveEnd", Button, 0x29a, nullptr, nullptr, DveEnd),
      row("DveProcess", Button, 0x1a, nullptr, DveProcess),
      row("DveLinetestMode", Toggle, 0x20b, &DveLinetestMode, nullptr, nullptr, 1),
      row("DveSetMenu", Int, 0x213, &DveSetMenu, DveFitViewerWindow),
      row("DveFrontMode", Int, 0x21b, &DveFrontMode, DveFrontModeChange),
      row("DveBackMode", Int, 0x21b, &DveBackMode, DveBackModeChange),
      row("DveMatteMode", Int, 0x21b, &DveMatteMode, DveMatteModeChange),
      row("DveShowFront", Int, 0x213, &DveDisplayMode, nullptr, nullptr, 0),
      row("DveShowBack", Int, 0x213, &DveDisplayMode, nullptr, nullptr, 1),
      row("DveShowMatte", Int, 0x213, &DveDisplayMode, nullptr, nullptr, 2),
      row("DveShowResult", Int, 0x213, &DveDisplayMode, nullptr, nullptr, 3),
      row("DveShowDisplacement", Int, 0x213, &DveDisplayMode, nullptr, nullptr, 4),
      row("DveFrameMode", Toggle, 0x343, &DveFieldMode, nullptr, nullptr, 0),
      row("DveFieldMode", Toggle, 0x343, &DveFieldMode, nullptr, nullptr, 1),
      row("DveEdgeMode", Int, 0x21b, &DveEdgeMode, DveEdgeModeChange),
      row("DveBlendingMode", Int, 0x21b, &DveBlendingMode, DveInvalidate),
      row("DveDisplacementMode", Int, 0x21b, &DveDisplacementMode, DveDisplacementModeChange),
      row("DveLightingMode", Int, 0x21b, &DveLightingMode, DveLightingModeChange),
  };
  // The transport rows; the two play rows run until a press.
  const std::pair<const char*, void (*)()> transport[] = {
      {"DveFirst", DveFirst},     {"DvePreviousKey", DvePreviousKey}, {"DveStepBackward", DveStepBackward},
      {"DveBackward", DveBackward}, {"DveForward", DveForward},       {"DveStepForward", DveStepForward},
      {"DveNextKey", DveNextKey}, {"DveLast", DveLast}};
  for (const auto& [name, action] : transport) {
    // The play rows are told apart by their function, and their attributes lack the 0x200 bit that
    // the other transport rows have.
    const bool play = action == DveBackward || action == DveForward;
    r.push_back(row(name, Button, play ? 0x1a : 0x21a, nullptr, action));
  }
  const std::vector<MenuFunctionRecord> more = {
      {"DveTimeLine", Button, 0x212, &DveFrameNumeric, DveTimeLine, nullptr, 0, DVE_DisplayTimeLine, MenuPickRect,
       nullptr},
      row("DveFrame", Int, 0x236, &DveFrameNumeric, DveFrameChange),
      row("DveFrames", Int, 0x236, &DveFramesNumeric, DveFramesChange),
      {"DveEdit", Button, 0x29a, reinterpret_cast<void*>(&DveEditAction), DveEditAction, nullptr, 0, DveEditDisplay,
       MenuPickRect, DveViewGhost},
      row("DveCameraType", Int, 0x21b, &DveCameraType, DveInvalidate),
      row("DveChannelMode", Int, 0x20b, &DveChannelMode, DveApplyChannelMode),
      row("DveSetKey", Button, 0x21a, nullptr, DveSetKey),
      row("DveRemoveKey", Button, 0x21a, nullptr, DveRemoveKey),
      row("DveUndo", Button, 0x21a, nullptr, DveUndo),
      row("DveToggleViews", Button, 0x21a, nullptr, DveToggleViews),
      row("DveFrameAll", Button, 0x21a, nullptr, DveFrameAll),
      row("DveFrameSelection", Button, 0x21a, nullptr, DveFrameSelection),
      row("DveResetSelected", Button, 0x21a, nullptr, DveResetSelected),
      row("DveResetAll", Button, 0x21a, nullptr, DveResetAll),
      row("DveGridType", Int, 0x21b, &DveGridType, nullptr),
      row("DveInterpType", Int, 0x21b, &DveInterpType, DveInterpTypeChange),
      row("DveExtrapType", Int, 0x21b, &DveExtrapType, DveExtrapTypeChange),
      row("DveCopyChannel", Button, 0x21a, nullptr, DveCopyChannel),
      row("DvePasteChannel", Button, 0x21a, nullptr, DvePasteChannel),
      row("DveCameraPlane", Int, 0x21b, &DveCameraPlane, nullptr),
      row("DveToggleClosePath", Button, 0x21a, nullptr, DveToggleClosePath),
      row("DveLoad", Library, 0x28e, &DveLibraryLoad, LibraryFileInit),
      row("DveSave", Library, 0x28e, &DveLibrarySave, LibraryFileInit),
      row("DveRemove", Library, 0x28e, &DveLibraryRemove, LibraryFileInit),
      row("DveLoadRaw", Library, 0x28e, &DveRawLibraryLoad, LibraryFileInit),
      row("DveSaveRaw", Library, 0x28e, &DveRawLibrarySave, LibraryFileInit),
      row("DveRemoveRaw", Library, 0x28e, &DveRawLibraryRemove, LibraryFileInit),
      row("DveSnapMode", Toggle, 0x20b, &DveSnapMode, nullptr, nullptr, 1),
      row("DveGridSnap", Int, 0x226, &DveGridSnapNumeric, nullptr),
      row("DveYSnapMode", Toggle, 0x20b, &DveYSnapMode, DveYSnapModeChange, nullptr, 1),
      row("DveYGridSize", Int, 0x226, &DveYGridSizeNumeric, DveYGridSizeChange),
      row("DveAutoKeyMode", Toggle, 0x20b, &DveAutoKeyMode, nullptr, nullptr, 1),
      row("DveUpdateMode", Toggle, 0x20b, &DveUpdateMode, nullptr, nullptr, 1),
      row("DveAALevel", Int, 0x226, &DveAALevelNumeric, nullptr),
      row("DveSoftnessLevel", Int, 0x226, &DveSoftnessNumeric, nullptr),
      row("DveQuickResolution", Int, 0x226, &DveQuickResolutionNumeric, nullptr),
      row("DveDispOffset", Int, 0x226, &DveDispOffsetNumeric, DveDispOffsetChange),
      row("DveShadowMode", Toggle, 0x20b, &DveShadowMode, DveShadowModeChange, nullptr, 1),
      row("DveSmoothShade", Toggle, 0x20b, &DveSmoothShade, DveSmoothShadeChange, nullptr, 1),
      row("DvePlayLock", Toggle, 0x213, &DvePlayLock, nullptr, nullptr, 1),
      row("DveClippingMode", Toggle, 0x213, &DveClippingMode, nullptr, nullptr, 1),
      row("DveSafeActionMode", Toggle, 0x213, &DveSafeActionMode, nullptr, nullptr, 1),
      row("DveSafeTitleMode", Toggle, 0x213, &DveSafeTitleMode, nullptr, nullptr, 1),
      row("DveSetupResetAll", Button, 0x21a, nullptr, DveSetupResetAll),
  };
  r.insert(r.end(), more.begin(), more.end());
  // The names are matched with DvePathModes by index, so the order here must be that of the paths.
  static const char* const pathRows[DvePathCount] = {
      "DveObjectPathMode", "DveCameraEyePathMode", "DveCameraPoiPathMode", "DveLight1PathMode",
      "DveLight2PathMode", "DveLight3PathMode",    "DveLight4PathMode",    "DveLight5PathMode",
      "DveLight6PathMode", "DveLight7PathMode",    "DveLight8PathMode",    "DveAxis1PathMode",
      "DveAxis2PathMode",  "DveAxis3PathMode",     "DveAxis4PathMode"};
  for (int i = 0; i < DvePathCount; ++i)
    r.push_back(row(pathRows[i], Toggle, 0x20b, &DvePathModes[i], nullptr, DveRedraw, 1));
  // The colour-correction rows, the input as the row's value.
  static const char* const correctRows[2][3] = {{"DveCorrectFront", "DveCorrectBack", "DveCorrectMatte"},
                                                 {"DveCorrectResetFront", "DveCorrectResetBack", "DveCorrectResetMatte"}};
  // Group 0 corrects and group 1 resets. The row's value tells the shared action which input is
  // meant: 0 front, 1 back, 2 matte.
  for (int group = 0; group < 2; ++group)
    for (int32_t input = 0; input < 3; ++input)
      r.push_back(row(correctRows[group][input], Button, 0x21a, nullptr, group ? DveCorrectReset : DveCorrect,
                      nullptr, input));
  // The end marker has to stay the last row, so new rows go in before it.
  r.push_back(MENU_TABLE_END);
  return r;
}

}  // namespace

// The table is exactly full: 22 rows, 8 for the transport, 44 more, 15 paths, 6 corrections and
// the end marker make 96. Raise this with each row added, because the copy below stops at the
// limit without a word and the end marker would be the first to go.
constexpr int DveMenuRows = 96;
MenuFunctionRecord DveMenuFunctions[DveMenuRows] = {};
namespace {
// The rows are built at run time, so this constant exists only to have the copy done during static
// initialisation. Static initialisers in other files can't count on finding the table filled.
const bool DveRowsFilled = [] {
  std::vector<MenuFunctionRecord> r = rows();
  for (size_t i = 0; i < r.size() && i < size_t(DveMenuRows); ++i) DveMenuFunctions[i] = r[i];
  return true;
}();
}  // namespace
