// The colour module's state, start-up, configuration, selection of its inputs, entry and exit,
// its viewers and keys, and its menu table.
#include "colour/colour.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/error.h"
#include "base/eval.h"
#include "base/message.h"
#include "channels/chEdit.h"
#include "colour/corrRender.h"
#include "colour/histogram.h"
#include "colour/vectorScope.h"
#include "desktop/desktop.h"
#include "frames/memory.h"
#include "platform/irisgl/device.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "shell/viewer.h"
#include "shell/vu.h"
#include "zevezazave/frameGeometry.h"

// Keeps one colour correction in step with the menu fields, channel editors, histogram and vector
// scope that show and change it. ColourInit builds these once; after that a session begins in
// ColourSelect or ColourSame, which fetch the clips and hand over to ColourStart. That sets the
// frame range, points ColourCurrent at the shared frame buffers, moves the correction to the entry
// frame and only then calls ColourEnter to install the menu hooks and load the inputs. ColourEnd
// takes the hooks down and, for an edit made on behalf of another module, settles whether the
// changes stay. Drawing goes through ColourViewerDisplay, which chooses the picture by ColourView.
// The table at the end ties menu names to these variables and functions.
Correction* ColourCorrection = nullptr;
Correction* ColourCopy = nullptr;
Correction* ColourBackup = nullptr;
ChannelEditorStruct* ColourEditor = nullptr;
ChannelEditorStruct* ColourCurvesEditor = nullptr;
Histogram* ColourHistogram = nullptr;
VectorScope* ColourVectorScope = nullptr;
Viewer *ColourViewerA = nullptr, *ColourViewerB = nullptr;
ColourContext ColourCurrent{};
ColourContext ColourStack[ColourStackSize]{};
int32_t ColourStackDepth = 0;
int32_t ColourIndirect = 0;
ColourShowResult ColourShowResultFunction = nullptr;
void* ColourShowResultData = nullptr;
char* ColourSetupPath = nullptr;

namespace {
// The record is value-initialised first, so members not named here, the float ones among them, are
// zero.
constexpr NumericRecord IntField(int32_t value, int32_t min, int32_t max) {
  NumericRecord r{};
  r.Value = value, r.Min = min, r.Max = max, r.Step = 1.0f;
  return r;
}
// Fills the float members and leaves the integer Value, Min and Max at zero. A field made here
// therefore needs a Float row in the menu table, and one made by IntField an Int row.
constexpr NumericRecord FloatField(float value, float min, float max, float step) {
  NumericRecord r{};
  r.FloatValue = value, r.FloatMin = min, r.FloatMax = max, r.Step = step;
  return r;
}
}  // namespace

// The limit of 200 holds only until a session starts: ColourStart then sets the frame count and
// ColourFrame.Max from the selected clips.
NumericRecord ColourFrame = IntField(1, 1, 200), ColourFrames = IntField(1, 1, 200);
NumericRecord ColourGamma = FloatField(1, 0.01f, 10, 0.01f);
NumericRecord ColourContrast = FloatField(100, 0, 1000, 1), ColourBrightness = FloatField(100, 0, 1000, 1);
NumericRecord ColourOffset = IntField(0, -255, 255);
NumericRecord ColourSaturation = FloatField(100, -1000, 1000, 1);
NumericRecord ColourHue = IntField(0, -1000, 1000);
// Green and blue are copies of red, which must be defined before them to hand on its value and
// range. The gain and offset triples below work the same way.
NumericRecord ColourGammaRed = FloatField(1, 0.01f, 10, 0.01f), ColourGammaGreen = ColourGammaRed,
              ColourGammaBlue = ColourGammaRed;
NumericRecord ColourGainRed = FloatField(100, 0, 1000, 1), ColourGainGreen = ColourGainRed,
              ColourGainBlue = ColourGainRed;
NumericRecord ColourOffsetRed = IntField(0, -255, 255), ColourOffsetGreen = ColourOffsetRed,
              ColourOffsetBlue = ColourOffsetRed;
NumericRecord ColourHistoMinInput = IntField(0, 0, 255), ColourHistoMaxInput = IntField(255, 0, 255),
              ColourHistoMinOutput = IntField(0, 0, 255), ColourHistoMaxOutput = IntField(255, 0, 255);
NumericRecord ColourHistoZoom = FloatField(1, 1, 100, 1);
NumericRecord ColourBalanceHue = IntField(0, -1000, 1000);
NumericRecord ColourBalanceGain = FloatField(0, 0, 100, 1);
// The margins' maxima follow the frame size at start-up.
NumericRecord ColourCropLeft = IntField(0, 0, 0), ColourCropRight = IntField(0, 0, 0),
              ColourCropBottom = IntField(0, 0, 0), ColourCropTop = IntField(0, 0, 0);
NumericRecord ColourChannelValue = FloatField(0, 0, 100, 1);
int32_t ColourCropMode = 0, ColourInvertMatte = 0, ColourMonochrome = 0, ColourNegative = 0;
int32_t ColourRedMode = 1, ColourGreenMode = 1, ColourBlueMode = 1, ColourCyanMode = 1,
        ColourMagentaMode = 1, ColourYellowMode = 1;
int32_t ColourRewireRed = 0, ColourRewireGreen = 1, ColourRewireBlue = 2, ColourAutoKeyMode = 1;
int32_t ColourChannelMode = 0, ColourCurvesMode = 0, ColourInterpType = 2, ColourExtrapType = 0;
// ColourLevelsChannel is 0 luminance, 1 red, 2 green, 3 blue; ColourLayer is 0 master, 1 shadows,
// 2 midtones, 3 highlights. The choice rows of the menu table carry the same numbers.
int32_t ColourSampleMode = 1, ColourHistoEditMode = 0, ColourLevelsChannel = 0, ColourLayer = 0;
// ColourSelectMode is 0 for a front alone, 1 for front and back, 2 for front, back and matte.
// ColourView is 0 front, 1 back, 2 matte, 3 result, 4 the result as the calling module draws it.
int32_t ColourSelectMode = 0, ColourView = 3, ColourSetMenu = 1, ColourCalledIndirect = 0,
        ColourDoIndirectResult = 0;
// Holds MenuSwipeX between visits: ColourEnd saves it and ColourEnter puts it back.
int32_t ColourSwipeState = 0;
// The role mask of the latest selection or mode change, or -1 after ColourSame, which takes its
// inputs from the saved set instead.
int16_t ColourClipSelectMask = 0;
ClipSet ColourClipSet{};
char ColourDirectory[ColourDirectorySize] = "";
char ColourExtension[ColourExtensionSize] = "correct";
char ColourFileName[LibraryPathSize] = "Untitled";

// Load, save and remove share one name buffer, directory and extension, so a name entered for one
// is also the name the other two hold, and a change by ColourPath reaches all three.
LibraryDescriptor ColourLibraryLoad = {{ColourFileName, LibraryPathSize, 0, ColourLoadSetup}, ColourDirectory, ColourExtension};
LibraryDescriptor ColourLibrarySave = {{ColourFileName, LibraryPathSize, 0, ColourSaveSetup}, ColourDirectory, ColourExtension};
LibraryDescriptor ColourLibraryRemove = {{ColourFileName, LibraryPathSize, 0, [](char* name) { LibraryRemoveAll(name); }},
                                         ColourDirectory, ColourExtension};

constexpr int MessageColourSelected = 191;

// ---- configuration ----

void ColourPath() {
  // Both arguments are optional: a null one leaves the default, an empty directory or the
  // extension "correct". The buffer size goes along to bound the copy.
  if (EvalChar[1]) ConfigCopyArgument(ColourDirectory, sizeof ColourDirectory, EvalChar[1], "Correct", "directory");
  if (EvalChar[2]) ConfigCopyArgument(ColourExtension, sizeof ColourExtension, EvalChar[2], "Correct", "extension");
}

// The entry with the null name closes the table and must stay last.
const ConfigCommand ColourConfigCommands[] = {{"Correct", 2, 0, ColourPath}, {nullptr, 0, 0, nullptr}};
int ColourConfig(const char* line) { return ConfigParseCommands(line, ColourConfigCommands); }

// ---- start-up ----

// The two viewers over the picture, and the crop limits, for the frame and screen of now.
void ColourOpenViewers() {
  // The setters that follow name no viewer and act on the current one, so those meant for A have
  // to come before B is opened.
  ColourViewerA = ViewingOpen();
  ViewingSetFrameBufferSilent(0);
  ViewingSetDisplayFunction(ColourViewerDisplay);
  ViewingSetPCFunction(ColourPointerControl);
  ViewingSetGhostFunction(nullptr);
  ViewingSetPostPanFunction(MenuDisplay);
  ColourViewerB = ViewingOpen();
  ViewingSetDisplayFunction(ColourViewerDisplay);
  ViewingSetPCFunction(ColourPointerControl);
  // Under the menu the viewers' window is the picture between the two columns of panels, so
  // that a redraw of the picture leaves the panels drawn.
  const int32_t centre = (GraphicsMaxX + 1) / 2;
  // Index 1 holds the window used under the menu. With GraphicsMaxX 1279 the centre is 640, so the
  // window runs from 275 to 1004 inclusive, which is the 730 columns of WindowWidth. The three
  // values must change together.
  for (Viewer* v : {ColourViewerA, ColourViewerB}) {
    v->WindowLeft[1] = centre - 365;
    v->WindowRight[1] = centre + 364;
    v->WindowWidth[1] = 730;
  }
  // B is the viewer ColourSwipeXFunction picks for a zero swipe, the state the module starts in,
  // so it is the one left current and zoomed home.
  ViewingSetViewer(ColourViewerB);
  ViewingZoomHome();

  // One less than the frame size, so that a single margin cannot take the whole picture: a width
  // of 720 gives a largest left margin of 719.
  ColourCropLeft.Max = ColourCropRight.Max = FrameWidth - 1;
  ColourCropBottom.Max = ColourCropTop.Max = FrameHeight - 1;
}

// Runs once, before any session. The correction has to exist before the editor can take its
// channel tree and before the histogram's range can be written into it; the viewers are opened
// near the end, when what they show has been built.
void ColourInit() {
  CorrSetCurrentResolution(FrameWidth, FrameHeight);
  ColourShowResultFunction = nullptr;
  ColourShowResultData = nullptr;
  ColourCorrection = CorrAllocate("correction");
  ColourCurrent.correction = ColourCorrection;
  ColourWriteCropping();
  ColourCopy = CorrAllocate("copy");

  ColourEditor = CeAllocate();
  CeSetPointerFunction(ColourEditor, PointerGet);
  CeSetPrefFlag(ColourEditor, 6, 1);
  ColourApplyEditMode(ColourEditor, ColourChannelMode);
  CeSetCurrentFrame(ColourEditor, 1.0f);
  CeSetValueUpdateCallback(ColourEditor, ColourValueUpdate);

  // The editor is handed the correction's own tree, not a second one, so what is edited there is
  // what gets rendered. ColourChannelUpdate is hooked onto the same tree.
  ChannelStruct* tree = CorrGetChannel(ColourCorrection);
  CeAddChannel(ColourEditor, tree);
  CeSetTopLevelChannel(ColourEditor, tree);
  ChSetUpdateCallbackRec(tree, ColourChannelUpdate, nullptr);
  CorrSetCurrentFrame(ColourCorrection, 1.0f);
  ColourCollapseTree();
  // Taken last, with the tree at frame 1 and collapsed, so that an undo has this starting state to
  // return to.
  CeBackupChannel(ColourEditor);

  ColourHistogram = HistAllocate();
  HistSetPointerFunction(PointerGet);
  HistSetCurrentChannel(ColourHistogram, ColourLevelsChannel);
  // Input and output both span 0 to 255, the same as the defaults of the four level fields, so
  // levels start without changing the picture.
  HistSetMinMaxInput(ColourHistogram, ColourLevelsChannel, 0, 255);
  HistSetMinMaxOutput(ColourHistogram, ColourLevelsChannel, 0, 255);
  HistSetExposeCallback(ColourHistogram, ColourHistoExpose, nullptr);
  CorrRenderSetCurrentHistogram(ColourHistogram);
  // The range is read back from the histogram and written to the correction, so that the two agree
  // from the start instead of each relying on its own defaults.
  int32_t black = 0, white = 255;
  float blackSlope = 0, whiteSlope = 0;
  HistGetRange(ColourHistogram, &black, &white, &blackSlope, &whiteSlope);
  CorrSetRange(ColourCorrection, black, white, blackSlope, whiteSlope);

  ColourVectorScope = VectorScopeAllocate();
  VectorScopeSetExposeCallback(ColourVectorScope, ColourBalanceExpose, nullptr);
  VectorScopeSetCurrent(ColourVectorScope, 0);

  ColourCurvesSetUp();

  ColourOpenViewers();
  // Comes after ColourOpenViewers, which has just given the crop margins their real maxima.
  ColourResetCrop();

  ColourCurrent.frontLoader = ColourCurrent.backLoader = ColourCurrent.matteLoader = nullptr;
  ColourCurrent.outputSink = nullptr;
  ColourCurrent.endCallback = nullptr;
}

// Nothing is released at shut-down: the records live as long as the program.
void ColourUnInit() {}

// ---- selection, entry and exit ----

int16_t ColourSelectMask(int32_t selectMode) {
  // Bit 0x20 is the destination and 0x01 the front, both always asked for. Mode 1 adds 0x02 for
  // the back, giving 0x23; mode 2 adds 0x04 for the matte as well, giving 0x27. Any other mode
  // counts as front alone.
  return selectMode == 2 ? 0x27 : selectMode == 1 ? 0x23 : 0x21;
}

void ColourSelect() {
  ColourClipSelectMask = ColourSelectMask(ColourSelectMode);
  // Relies on ErrorAbort not returning: a failed pick must not reach the lines below, which
  // overwrite the set kept for ColourSame and start a session.
  if (!ClipSelectInd(&ColourClipSelectMask, 6)) ErrorAbort();
  ClipSetSave(&ColourClipSet);
  ColourStart();
}

void ColourSame() {
  const ClipSetEntry* e = ColourClipSet.Entry;
  // The mode follows the saved set, whatever the menu shows: a matte in entry 2 means mode 2,
  // otherwise a back in entry 1 means mode 1, otherwise 0.
  ColourSelectMode = e[2].Id.host ? 2 : e[1].Id.host ? 1 : 0;
  // -1 tells ColourSelectModeChanged that no picked mask is in force, so the next change of mode
  // does not ask for a reset of the selection.
  ColourClipSelectMask = -1;
  // The inputs come back from the saved set: the desktop is asked for the destination alone,
  // as the other modules' Same rows ask. A mask of every role bit would have cleared the roles
  // and made the user pick five clips and two positions, all but the destination then dropped.
  if (!ClipSelect(0x20, 6)) ErrorAbort();
  ClipSetFind(&ColourClipSet);
  ColourStart();
}

void ColourSelectModeChanged() {
  const int16_t mask = ColourSelectMask(ColourSelectMode);
  // A different set of roles makes the old picks unfit, so going from mode 0 to 2 (0x21 to 0x27)
  // raises the flag, while choosing the same mode again does not. After ColourSame the first
  // change only records its mask; later ones compare as usual.
  if (mask != ColourClipSelectMask && ColourClipSelectMask != -1) ClipSelectResetFlag = 1;
  ColourClipSelectMask = mask;
}

namespace {
// A null clip counts as no frames, so an unfilled role does not affect the session's length.
int32_t clipFrames(const ClipStruct* clip) { return clip ? clip->Frames : 0; }
}  // namespace

void ColourStart() {
  MessageDisplay(MessageColourSelected);
  // The session is as long as the longest input in use. With a front of 40 frames and a back of
  // 100, mode 0 gives 40 and mode 1 gives 100. The mode is tested because the back and matte
  // pointers may still hold clips that this mode does not use.
  int32_t frames = clipFrames(FrontClipPtr);
  if (ColourSelectMode >= 1) frames = std::max(frames, clipFrames(BackClipPtr));
  if (ColourSelectMode == 2) frames = std::max(frames, clipFrames(MatteClipPtr));
  // At least 1 even when there is no clip, which also keeps the upper bound of the clamp below
  // from falling under its lower one.
  ColourFrames.Value = std::max(frames, 1);
  ColourFrame.Max = ColourFrames.Value;
  // FrontFrame counts from 0 and the field from 1: FrontFrame 24 enters on 25, or on 20 if the
  // session has only 20 frames.
  ColourFrame.Value = std::clamp(FrontFrame + 1, 1, ColourFrames.Value);
  ColourContext& c = ColourCurrent;
  // Each session starts from the same assignment of shared buffers, whatever the context held
  // before.
  c.front = FrameA, c.back = FrameB, c.matte = FrameC, c.result = FrameD, c.spare = FrameE;
  c.hueSource = FrameF, c.source = FrameG, c.output = FrameH, c.back32 = FrameI, c.display = FrameJ;
  // -1 is no frame's number: what the buffers hold belongs to earlier clips until ColourEnter
  // loads the new ones.
  CurrentFrontFrame = CurrentBackFrame = CurrentMatteFrame = -1;
  // The correction is put at the frame entered on, so that its fields (the rewiring and crop
  // the inputs are loaded with among them), the preview and any key made are of that frame.
  ColourSetFrame(float(ColourFrame.Value), 1);
  ColourEnter();
  // A session starts with an undo copy of its own, as an indirect edit does: the last one
  // may be of another session's correction.
  if (ColourEditor) CeBackupChannel(ColourEditor);
  if (ColourCurvesEditor) CeBackupChannel(ColourCurvesEditor);
  ColourValuesFromCorrection();
  ColourRender();
  // View 4 belongs to an edit made for a calling module. A session on selected clips has no such
  // caller, so the view falls back to the module's own result.
  if (ColourView == 4) ColourView = 3;
}

// Expects ColourFrame, ColourSelectMode and the buffers of ColourCurrent to be set already, since
// the inputs are loaded from them here.
void ColourEnter() {
  ReelReDraw = 1;
  ColourMarkDirty();
  CorrRenderSetCurrentHistogram(ColourHistogram);
  MenuSwipeXFunction = ColourSwipeXFunction;
  // Restored before ColourSwipeXFunction is called, because that function reads MenuSwipeX to
  // choose the viewer.
  MenuSwipeX = ColourSwipeState;
  ColourSwipeXFunction();
  VuSetBuffer(ColourCurrent.display);
  CorrCopyCurrentValues(ColourCurrent.correction, ColourCopy);
  ColourLoadInputs(ColourFrame.Value, ColourSelectMode);
  GraphicsBlankFrameInit();
  CursorChange(1);
}

namespace {
// The animation panel keeps the picture left of its curve editor.
ViewingWindowNarrowing animationPage;
}  // namespace

// The question to the user comes before anything is taken down, so a refusal leaves hooks, window
// and backup as they were. ColourCalledIndirect is read at both ends of the function and so is
// cleared last.
void ColourEnd() {
  if (ColourCalledIndirect) {
    // Title 1 is the way out that gives up the edits: once confirmed, ColourBackup is copied back
    // over the correction. Any other title, or no picked item, keeps them.
    const int16_t title = PickItem ? PickItem->TitleCurrent : 0;
    if (title == 1) {
      // A refusal abandons the pick, so the End item's pop does not leave the menu: the
      // module stays on it, still editing for its caller.
      MessageDisplay(196);
      if (!MenuCheckConfirm(nullptr)) ErrorAbort();
      CorrCopyAllValues(ColourBackup, ColourCurrent.correction);
    }
    // Reached whether the edits are kept or given up, but not after a refusal, which still needs
    // the backup for the next attempt.
    CorrDispose(&ColourBackup);
  }
  animationPage.restore();
  if (ColourIndirect) ColourIndirectEnd();
  else GraphicsBlankFrameUnInit();
  ColourSwipeState = MenuSwipeX;
  // These hooks are global to the menu; left in place they would go on calling this module after
  // it has been left.
  MenuSwipeXFunction = nullptr;
  IdleFunction = nullptr;
  MenuGhostFunction = nullptr;
  if (ColourCalledIndirect) {
    MenuReturnToCaller();
    ColourCalledIndirect = 0;
  }
}

void ColourGhost(int32_t) { CursorChange(1); }

// A non-zero swipe shows viewer A, zero shows viewer B.
void ColourSwipeXFunction() { ViewingSetViewer(MenuSwipeX ? ColourViewerA : ColourViewerB); }

// The page test is passed on at every redraw, before the viewer draws, so a change of panel takes
// effect with the next picture. With GraphicsMaxX 1279 the limit is 640 + 174 = 814, and the curve
// editor begins at 815.
void ColourPictureDisplay() {
  // The page's curve editor stands from 175 right of the screen's centre.
  animationPage.apply(ViewingGetCurrentViewer(), ColourSetMenu == 6, (GraphicsMaxX + 1) / 2 + 174);
  ViewingDisplay();
}

// ---- viewers ----

namespace {
// The back as the graphics can write it: 24 bits, or the widened copy.
void drawBack() {
  if (GraphicsRead24) ViewingRectWriteBuffer(ColourCurrent.back, 0, 24);
  else ViewingRectWriteBuffer(ColourCurrent.back32, 0, 32);
}

void drawResult() {
  // With a matte or a crop, parts of the result are transparent, so the back is drawn first and
  // the result blended over it by its own alpha: 255 shows the result, 0 the back, 128 about half
  // of each.
  if (ColourSelectMode == 2 || ColourCropMode) {
    drawBack();
    blendfunction(BF_SA, BF_MSA);
    ViewingRectWriteBuffer(ColourCurrent.result, 0, 32);
    // Back to plain overwriting, or whatever is drawn next would be blended too.
    blendfunction(BF_ONE, BF_ZERO);
  } else {
    ViewingRectWriteBuffer(ColourCurrent.result, 0, 32);
  }
  // Drawn last so that the picture does not cover it.
  ColourDrawCropBox();
}
}  // namespace

void ColourViewerDisplay() {
  // Masks off the alpha byte, so that drawing a picture writes only red, green and blue. The full
  // mask is put back after the switch, and each case must reach that line.
  wmpack(0x00ffffff);
  switch (ColourView) {
    case 0: ViewingRectWriteBuffer(ColourCurrent.front, 0, 24); break;
    case 1: drawBack(); break;
    case 2:
      if (ColourCurrent.matte) {
        ViewingRectWriteBuffer(ColourCurrent.matte, 0, 24);
      } else {
        // Without a matte buffer the view is plain white.
        cpack(0xffffff);
        ViewingClear();
      }
      break;
    case 4:
      // The caller's function gets 1 as its last argument only when resultState is 2. The state
      // then drops to 1, so a mere redraw passes 0 until something sets it to 2 again. Without a
      // function the module's own result is drawn.
      if (ColourShowResultFunction) {
        ColourShowResultFunction(ColourFrame.Value, ColourShowResultData, ColourCache.resultState == 2 ? 1 : 0);
        ColourCache.resultState = 1;
        break;
      }
      drawResult();
      break;
    default: drawResult(); break;
  }
  wmpack(0xffffffff);
  // Set again on every redraw, so that pointer and keys are this module's whenever its picture is
  // showing.
  MenuGhostFunction = ColourGhost;
  ViewingKeyboardSet(ColourViewerInput, ColourViewerEvent);
}

// The letters choose an edit mode only on the two pages with a curve editor: page 5 for the colour
// curves, page 6 for the animation channels. Each page keeps a mode of its own.
void ColourViewerInput(int16_t key) {
  if (ColourSetMenu != 5 && ColourSetMenu != 6) return;
  int32_t mode = -1;
  // Setting bit 0x20 turns a capital into its small letter: 'M' is 0x4d and becomes 0x6d, 'm'.
  switch (key | 0x20) {  // either case
    case 'm': mode = 0; break;
    case 'a': mode = 2; break;
    case 'd': mode = 3; break;
    case 's': mode = 4; break;
    case 'b': mode = 5; break;
    case 'u': mode = 6; break;
    case 'p': mode = 9; break;
    case 'z': mode = 10; break;
    case 'c': mode = 11; break;
    // Leaves before either mode is touched, so the initial -1 is never applied.
    default: return;
  }
  if (ColourSetMenu == 5) {
    ColourCurvesMode = mode;
    ColourApplyEditMode(ColourCurvesEditor, mode);
  } else {
    ColourChannelMode = mode;
    ColourApplyEditMode(ColourEditor, mode);
  }
}

void ColourViewerEvent(int16_t device) {
  // The subtraction below relies on the four key codes being consecutive: F1 gives view 0, the
  // front, and F4 view 3, the result. View 4 has no key.
  if (device < F1KEY || device > F4KEY) return;
  ColourView = device - F1KEY;
  MenuDisplay();
}

// ---- menu table ----

namespace {

constexpr uint32_t Button = MENU_BUTTON, Toggle = MENU_TOGGLE, Int = MENU_INT;

// Builds the rows at run time. The small helpers keep rows of one kind alike, so that a field
// differs only in its name, data and callback; rows that need a display, ghost or pick function of
// their own are written out in full.
std::vector<MenuFunctionRecord> rows() {
  constexpr uint32_t Float = MENU_FLOAT, FileRequest = MENU_STRING;
  // Rows that draw themselves are bound to their own action, by which they are redrawn.
  auto own = [](void (*f)()) { return reinterpret_cast<void*>(f); };
  auto value = [](const char* name, NumericRecord* field, void (*changed)(int32_t)) {
    return MenuFunctionRecord{name, Float, 0x226, field, changed, nullptr, 0, nullptr, nullptr, nullptr};
  };
  auto integer = [](const char* name, NumericRecord* field, void (*changed)(int32_t)) {
    return MenuFunctionRecord{name, Int, 0x226, field, changed, nullptr, 0, nullptr, nullptr, nullptr};
  };
  auto flag = [](const char* name, int32_t* data, void (*changed)()) {
    return MenuFunctionRecord{name, Toggle, 0x20b, data, changed, nullptr, 1, nullptr, nullptr, nullptr};
  };
  // Several of these rows share one variable and differ in v, the value each stands for: the rows
  // from ColourShowFront to ColourShowResult all point at ColourView, with 0 to 3.
  auto choice = [](const char* name, int32_t* data, void (*changed)(), int32_t v) {
    return MenuFunctionRecord{name, Int, 0x213, data, changed, nullptr, v, nullptr, nullptr, nullptr};
  };
  auto cycle = [](const char* name, int32_t* data, void (*changed)()) {
    return MenuFunctionRecord{name, Int, 0x21b, data, changed, nullptr, 0, nullptr, nullptr, nullptr};
  };
  auto command = [](const char* name, void (*action)()) {
    return MenuFunctionRecord{name, Button, 0x21a, nullptr, action, nullptr, 0, nullptr, nullptr, nullptr};
  };
  std::vector<MenuFunctionRecord> r = {
      {"ColourSelectMode", Int, 0x213, &ColourSelectMode, nullptr, ColourSelectModeChanged, 0, nullptr, nullptr, nullptr},
      {"ColourSelect", Button, 0x29a, nullptr, ColourSelect, nullptr, 0, nullptr, nullptr, nullptr},
      {"ColourSame", Button, 0x21a, nullptr, ColourSame, ErrorAbort, 0, nullptr, nullptr, nullptr},
      {"ColourEnd", Button, 0x29a, nullptr, ColourEnd, nullptr, 0, nullptr, nullptr, nullptr},
      {"ColourDisplay", Button, 0, nullptr, ViewingPC, nullptr, 0, ColourPictureDisplay, ViewingMenuPickBuffer,
       [](int32_t) { ViewingGhost(); }},
      {"ColourCalledIndirect", Toggle, 0x213, &ColourCalledIndirect, nullptr, nullptr, 1, nullptr, nullptr, nullptr},
      {"ColourSetMenu", Int, 0x213, &ColourSetMenu, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
      choice("ColourShowFront", &ColourView, ColourShowView, 0),
      choice("ColourShowBack", &ColourView, ColourShowView, 1),
      choice("ColourShowMatte", &ColourView, ColourShowView, 2),
      choice("ColourShowResult", &ColourView, ColourShowView, 3),
      choice("ColourShowIndirectResult", &ColourView, ColourShowIndirect, 4),
      {"ColourDoIndirectResult", Toggle, 0, &ColourDoIndirectResult, nullptr, nullptr, 1, nullptr, nullptr, nullptr},
      choice("ColourMaster", &ColourLayer, ColourLayerChanged, 0),
      choice("ColourShadows", &ColourLayer, ColourLayerChanged, 1),
      choice("ColourMidtones", &ColourLayer, ColourLayerChanged, 2),
      choice("ColourHighlights", &ColourLayer, ColourLayerChanged, 3),
      {"CorrectLoad", FileRequest, 0x28e, &ColourLibraryLoad, LibraryFileInit, nullptr, 0, nullptr, nullptr, nullptr},
      {"CorrectSave", FileRequest, 0x28e, &ColourLibrarySave, LibraryFileInit, nullptr, 0, nullptr, nullptr, nullptr},
      {"CorrectRemove", FileRequest, 0x28e, &ColourLibraryRemove, LibraryFileInit, nullptr, 0, nullptr, nullptr, nullptr},
      flag("ColourCropMode", &ColourCropMode, ColourCropModeChanged),
      integer("ColourCropLeft", &ColourCropLeft, ColourCropChanged),
      integer("ColourCropRight", &ColourCropRight, ColourCropChanged),
      integer("ColourCropBottom", &ColourCropBottom, ColourCropChanged),
      integer("ColourCropTop", &ColourCropTop, ColourCropChanged),
      flag("ColourInvertMatte", &ColourInvertMatte, ColourInvertMatteChanged),
      flag("ColourAutoKeyMode", &ColourAutoKeyMode, ColourAutoKeyChanged),
      {"ColourReset", Button, 0x1a, nullptr, ColourReset, nullptr, 0, nullptr, nullptr, nullptr},
      {"ColourProcess", Button, 0x1a, nullptr, ColourProcess, nullptr, 0, nullptr, nullptr, nullptr},
      {"ColourFrame", Int, 0x226, &ColourFrame, ColourFrameChanged, nullptr, 0, nullptr, nullptr, nullptr},
      {"ColourFrames", Int, 0x22, &ColourFrames, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
      {"ColourTimeLine", Button, 0x212, &ColourFrame, ColourTimeLine, nullptr, 0, ColourDisplayTimeLine, nullptr, nullptr},
      command("ColourFirst", ColourFirst),
      command("ColourPreviousKey", ColourPreviousKey),
      command("ColourStepBackward", ColourStepBackward),
      command("ColourBackward", ColourBackward),
      command("ColourForward", ColourForward),
      command("ColourStepForward", ColourStepForward),
      command("ColourNextKey", ColourNextKey),
      command("ColourLast", ColourLast),
      value("ColourGamma", &ColourGamma, ColourValueChanged),
      value("ColourContrast", &ColourContrast, ColourValueChanged),
      value("ColourBrightness", &ColourBrightness, ColourValueChanged),
      integer("ColourOffset", &ColourOffset, ColourValueChanged),
      value("ColourSaturation", &ColourSaturation, ColourValueChanged),
      integer("ColourHue", &ColourHue, ColourHueChanged),
      {"ColourHueShift", Button, 0x29a, own(ColourHueShift), ColourHueShift, nullptr, 0, ColourHueShiftDisplay, nullptr,
       nullptr},
      flag("ColourMonochrome", &ColourMonochrome, ColourFlagChanged),
      flag("ColourNegative", &ColourNegative, ColourFlagChanged),
      flag("ColourRedMode", &ColourRedMode, ColourFlagChanged),
      flag("ColourGreenMode", &ColourGreenMode, ColourFlagChanged),
      flag("ColourBlueMode", &ColourBlueMode, ColourFlagChanged),
      flag("ColourCyanMode", &ColourCyanMode, ColourFlagChanged),
      flag("ColourMagentaMode", &ColourMagentaMode, ColourFlagChanged),
      flag("ColourYellowMode", &ColourYellowMode, ColourFlagChanged),
      cycle("ColourRewireRed", &ColourRewireRed, ColourRewireChanged),
      cycle("ColourRewireGreen", &ColourRewireGreen, ColourRewireChanged),
      cycle("ColourRewireBlue", &ColourRewireBlue, ColourRewireChanged),
      value("ColourGammaRed", &ColourGammaRed, ColourValueChanged),
      value("ColourGammaGreen", &ColourGammaGreen, ColourValueChanged),
      value("ColourGammaBlue", &ColourGammaBlue, ColourValueChanged),
      value("ColourGainRed", &ColourGainRed, ColourValueChanged),
      value("ColourGainGreen", &ColourGainGreen, ColourValueChanged),
      value("ColourGainBlue", &ColourGainBlue, ColourValueChanged),
      integer("ColourOffsetRed", &ColourOffsetRed, ColourValueChanged),
      integer("ColourOffsetGreen", &ColourOffsetGreen, ColourValueChanged),
      integer("ColourOffsetBlue", &ColourOffsetBlue, ColourValueChanged),
      {"ColourResetBasics", Button, 0x1a, nullptr, ColourResetBasics, nullptr, 0, nullptr, nullptr, nullptr},
      command("ColourUndoNumeric", ColourUndoNumeric),
      {"ColourChEdit", Button, 0x29a, own(ColourChEdit), ColourChEdit, nullptr, 0, ColourChEditDisplay, nullptr,
       ColourChEditGhost},
      cycle("ColourChannelMode", &ColourChannelMode, ColourChannelModeChanged),
      command("ColourSetKey", ColourSetKey),
      command("ColourRemoveKey", ColourRemoveKey),
      command("ColourUndo", ColourUndo),
      command("ColourToggleViews", ColourToggleViews),
      command("ColourFrameAll", ColourFrameAll),
      command("ColourFrameSelection", ColourFrameSelection),
      command("ColourResetSelected", ColourResetSelected),
      command("ColourResetAll", ColourResetAll),
      command("ColourCopyChannel", ColourCopyChannel),
      command("ColourPasteChannel", ColourPasteChannel),
      cycle("ColourInterpType", &ColourInterpType, ColourInterpTypeChanged),
      cycle("ColourExtrapType", &ColourExtrapType, ColourExtrapTypeChanged),
      {"ColourSampleFront", Button, 0x29a, own(ColourSampleFront), ColourSampleFront, nullptr, 0,
       ColourSampleFrontDisplay, nullptr, nullptr},
      {"ColourSampleBack", Button, 0x29a, own(ColourSampleBack), ColourSampleBack, nullptr, 0, ColourSampleBackDisplay,
       nullptr, nullptr},
      cycle("ColourSampleMode", &ColourSampleMode, nullptr),
      {"ColourHisto", Button, 0x29a, own(ColourHisto), ColourHisto, nullptr, 0, ColourHistoDisplay, nullptr,
       ColourDefaultGhost},
      choice("ColourHistoLum", &ColourLevelsChannel, ColourLayerChanged, 0),
      choice("ColourHistoRed", &ColourLevelsChannel, ColourLayerChanged, 1),
      choice("ColourHistoGreen", &ColourLevelsChannel, ColourLayerChanged, 2),
      choice("ColourHistoBlue", &ColourLevelsChannel, ColourLayerChanged, 3),
      flag("ColourHistoEditMode", &ColourHistoEditMode, ColourHistoEditModeChanged),
      value("ColourHistoZoom", &ColourHistoZoom, ColourHistoZoomChanged),
      integer("ColourHistoMinInput", &ColourHistoMinInput, ColourLevelsChanged),
      integer("ColourHistoMaxInput", &ColourHistoMaxInput, ColourLevelsChanged),
      integer("ColourHistoMinOutput", &ColourHistoMinOutput, ColourLevelsChanged),
      integer("ColourHistoMaxOutput", &ColourHistoMaxOutput, ColourLevelsChanged),
      {"ColourResetHisto", Button, 0x1a, nullptr, ColourResetHisto, nullptr, 0, nullptr, nullptr, nullptr},
      {"ColourBalance", Button, 0x29a, own(ColourBalance), ColourBalance, nullptr, 0, ColourBalanceDisplay, nullptr,
       ColourDefaultGhost},
      integer("ColourBalanceHue", &ColourBalanceHue, ColourBalanceChanged),
      value("ColourBalanceGain", &ColourBalanceGain, ColourBalanceChanged),
      {"ColourResetBalance", Button, 0x1a, nullptr, ColourResetBalance, nullptr, 0, nullptr, nullptr, nullptr},
      {"ColourCurves", Button, 0x29a, own(ColourCurves), ColourCurves, nullptr, 0, ColourCurvesDisplay, nullptr,
       ColourCurvesGhost},
      cycle("ColourCurvesMode", &ColourCurvesMode, ColourCurvesModeChanged),
      command("ColourCurvesHome", ColourCurvesHome),
      command("ColourCurvesUndo", ColourCurvesUndo),
      command("ColourCurvesReset", ColourCurvesReset),
  };
  // Every row but the viewer's and the show-result flag's is picked by its rectangle.
  for (MenuFunctionRecord& row : r)
    if (!row.Pick && std::strcmp(row.Name, "ColourDoIndirectResult") != 0) row.Pick = MenuPickRect;
  // Added after the loop above, so the closing row is not given a pick function.
  r.push_back(MENU_TABLE_END);
  return r;
}

}  // namespace

// Room for every row of the module and the closing row.
constexpr int ColourMenuRows = 108;
// The 107 rows and the closing one fill the table exactly. A new row needs a larger
// ColourMenuRows, because the copy below stops at the table's size and would drop the closing row.
MenuFunctionRecord ColourMenuFunctions[ColourMenuRows] = {};
namespace {
// The constant exists for its initialiser, which fills the table during static initialisation,
// before main. Code in another file that reads the table from its own static initialisers may
// still find it empty.
const bool ColourRowsFilled = [] {
  std::vector<MenuFunctionRecord> r = rows();
  for (size_t i = 0; i < r.size() && i < size_t(ColourMenuRows); ++i) ColourMenuFunctions[i] = r[i];
  return true;
}();
}  // namespace
