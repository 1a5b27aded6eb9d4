// The Action module's state, configuration, start-up and shut-down, entering and leaving, the
// layer load, delete and list rows, the settings reset, the texture and multisampling exclusion
// and the menu table.
#include "action/action.h"

#include <algorithm>

#include "action/actionEditor.h"
#include "action/actionLayer.h"
#include "action/gridWorkers.h"
#include "action/imports.h"
#include "action/indirect.h"
#include "action/layerDisplay.h"
#include "action/layerEdit.h"
#include "action/layerImage.h"
#include "action/layerRows.h"
#include "action/library.h"
#include "action/nodeRows.h"
#include "action/nodes.h"
#include "action/panels.h"
#include "action/process.h"
#include "action/render.h"
#include "action/stabilize.h"
#include "action/text3d.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/message.h"
#include "channels/chPathDisplay.h"
#include "desktop/desktop.h"
#include "frames/memory.h"
#include "scene/coDatabase.h"
#include "scene/coEditor.h"
#include "scene/coIntList.h"
#include "scene/coNode.h"
#include "scene/coSchematic.h"
#include "scene/coSurface.h"
#include "scene/coSurfaceDraw.h"
#include "scene/coTextureCache.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/viewer.h"
#include "shell/vu.h"
#include "zevezazave/frameGeometry.h"

// ---- configuration ----
char ActionDirectory[ActionDirectorySize] = "";
// Stays as the extension unless the configuration line gives a second argument; ActionPath is what
// replaces it.
char ActionExtension[ActionExtensionSize] = "action";
// Set together with ActionDirectory from the same argument, but kept as a separate buffer, so the
// two can differ later without touching each other.
char ActionImportDirectory[ActionDirectorySize] = "";

// ---- the current state ----
ActionSettings ActionCurrentSettings = {0, 1, 100, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 6, 0, 1.0f, 0, 1.0f, 5};
// Null until ActionInit allocates it. Scene() and the channel editor both start from this pointer,
// so neither can be used before that.
CoEditor* ActionEditor = nullptr;
// Null until late in ActionInit; ActionBackupChannels tests it for that reason.
ChannelEditorStruct* ActionChannelEditor = nullptr;
// Owned here: allocated in ActionInit and disposed in ActionUnInit.
CoIntList* ActionLayersUsed = nullptr;

// ---- numeric menu fields ----
namespace {
// Fills only the integer members; the empty braces leave the float ones at zero. Step is a float
// member shared by both kinds, so integer fields also step by 1.0f. IntField(6, 2, 50) gives a
// field that starts at 6 and runs from 2 to 50. Being constexpr with constant arguments, the
// records are ready before any code runs.
constexpr NumericRecord IntField(int32_t value, int32_t min, int32_t max) {
  NumericRecord r{};
  r.Value = value, r.Min = min, r.Max = max, r.Step = 1.0f;
  return r;
}
constexpr NumericRecord FloatField(float value, float min, float max, float step) {
  NumericRecord r{};
  r.FloatValue = value, r.FloatMin = min, r.FloatMax = max, r.Step = step;
  return r;
}
// The largest int32_t, used as a maximum where a field has no limit of its own. Adding one to it
// would overflow.
constexpr int32_t Unbounded = 2147483647;
}  // namespace

// These records are both the menu's fields and the module's working values: code reads and writes
// Value directly. Frame numbers count from 1 here, while the desktop's FrontFrame counts from 0.
// ActionEffects moves the frame field's maximum to the length of the picked clips, so the 100 is
// only a starting value.
NumericRecord ActionFrameNumeric = IntField(1, 1, 100), ActionFramesNumeric = IntField(100, 1, Unbounded),
              ActionSoftnessNumeric = FloatField(1.0f, 0.5f, 1000.0f, 0.1f),
              ActionQuickResolutionNumeric = IntField(6, 2, 50), ActionGridSizeNumeric = IntField(50, 1, 1000),
              ActionYGridSizeNumeric = IntField(1, 1, 100), ActionValueNumeric = FloatField(0.0f, 0.0f, 100.0f, 1.0f),
              ActionMotionBlurStepNumeric = IntField(5, 1, 50),
              ActionMotionBlurShutterNumeric = FloatField(1.0f, 0.05f, 5.0f, 0.05f);

// ---- module values ----
int32_t ActionShowMode = 3, ActionSubMenu = 1;
// Most of these are written by menu rows through the addresses in ActionMenuFunctions, so their
// types must stay int32_t to match what the rows point at. ActionCalledIndirect is nonzero while
// an edit runs for another module; ActionEnd reads it and clears it.
int32_t ActionBlendingMode = 0, ActionSurfaceShadingMode = 0, ActionFlipNormals = 0, ActionNodeType = 0,
        ActionSelectionMode = 0, ActionAutoKeyMode = 1, ActionUpdateMode = 1, ActionYSnapMode = 0,
        ActionSetupMode = 0, ActionDrawIconsMode = 1, ActionGridSnap = 0, ActionInterpType = 2,
        ActionExtrapType = 0, ActionChannelMode = 0, ActionCameraPlane = 0, ActionCalledIndirect = 0;
// Menu copies of the current layer's modes. ActionLayerSetCurrent is given their addresses each
// time another layer becomes current, so the rows follow the layer.
int32_t ActionFrontMode = 1, ActionMatteMode = 1, ActionCropMode = 0;

// ---- viewers, clips and buffers ----
Viewer* ActionViewers[2] = {nullptr, nullptr};
// Indexed like ActionViewers, so the order of the two arrays must stay the same.
const int32_t ActionViewerDoubleBuffered[2] = {0, 1};
// The clips of the last pick that was accepted, copied from the desktop's pointers by
// RememberPicked. Each may be null, which Frames counts as no frames.
ClipRecord *ActionPickedFront = nullptr, *ActionPickedMatte = nullptr, *ActionPickedBack = nullptr;
// Borrowed pointers to the shared frame buffers, assigned in ActionInit. The module does not own
// this memory, so ActionUnInit leaves it alone.
uint8_t *ActionResultBuffer = nullptr, *ActionViewBuffer = nullptr, *ActionTextureBuffer = nullptr,
        *ActionSpareBuffer = nullptr;
// A function pointer rather than a plain function, so the picker can be replaced at run time. The
// default turns the clip pointer from ClipSelect into 1 or 0, and callers test only for zero. The
// lambda captures nothing, which is what lets it convert to a function pointer.
int32_t (*ActionPickClips)(int16_t mask, int16_t flags) = [](int16_t mask, int16_t flags) -> int32_t {
  return ClipSelect(mask, flags) != nullptr ? 1 : 0;
};

namespace {

// Numbers handed to MessageDisplay; the texts themselves are kept elsewhere, so a change here
// changes which message is shown.
constexpr int MessageStart = 290;
constexpr int MessageEnter = 291;
constexpr int MessageResetConfirm = 295;
constexpr int MessageLeaveConfirm = 296;
// Numbers handed to Error by the two load checks.
constexpr int ErrorNoCurrentLayer = 455;
constexpr int ErrorIndirectBack = 459;
// An index into MenuFonts, which ActionInit compares with MenuFontsMax before it reads the array.
constexpr int SchematicFont = 11;

// Raw flag behind the three result functions. Read it through ActionResultIsValid, which also
// takes the current camera into account.
int32_t ResultValid = 0;

// Lets the longest clip be found without testing each pointer: a front of 120 frames, no back and
// a matte of 80 give 120, 0 and 80.
int32_t Frames(const ClipRecord* clip) { return clip != nullptr ? clip->Frames : 0; }

// Must run right after an accepted pick, because the desktop's three pointers change with its next
// selection. The layer record calls that take no clip argument depend on these copies, so it also
// has to run before them.
void RememberPicked() {
  ActionPickedFront = FrontClipPtr;
  ActionPickedMatte = MatteClipPtr;
  ActionPickedBack = BackClipPtr;
}

// Asks the editor each time instead of keeping the database in a variable, so it follows
// ActionEditor if that pointer changes.
CoDatabase* Scene() { return CoEditorGetDatabase(ActionEditor); }

// Texturing and multisampling together, where the graphics cannot combine them.
bool TextureAndMultiSampleClash() {
  // True only when all three conditions hold; graphics that can combine the two never clash. Both
  // change handlers use this one test and differ in which of the two modes they give up.
  return GraphicsMultiSampleEnable != 0 && ActionCurrentSettings.TextureMode != 0 && !GraphicsMSandTexture();
}

}  // namespace

// ---- configuration ----

// "Action directory extension": the directory is also where geometry is imported from.
void ActionPath() {
  // A missing argument keeps the present directory. The second copy runs only if the first one
  // reported success, so a directory that was refused does not end up as the import directory
  // alone.
  if (EvalChar[1] &&
      ConfigCopyArgument(ActionDirectory, sizeof ActionDirectory, EvalChar[1], "Action", "directory"))
    ConfigCopyArgument(ActionImportDirectory, sizeof ActionImportDirectory, EvalChar[1], "Action", "directory");
  // Handled apart from the directory: the extension is taken even if the directory was missing or
  // refused.
  if (EvalChar[2]) ConfigCopyArgument(ActionExtension, sizeof ActionExtension, EvalChar[2], "Action", "extension");
}

// The record with a null name ends the table; new commands go before it.
const ConfigCommand ActionConfigCommands[] = {{"Action", 2, 0, ActionPath}, {nullptr, 0, 0, nullptr}};
// Passes on the parser's result unchanged, so the caller can tell whether the line was taken.
int ActionConfig(const char* line) { return ConfigParseCommands(line, ActionConfigCommands); }

// ---- start-up and shut-down ----

void ActionInit() {
  // The start-up below depends on its order: settings come before the values that are derived from
  // them, layers and editor before the channels that join them, and the channel editor before the
  // first backup.
  MessageDisplay(MessageStart);
  // Two viewers of one display: the first serves the schematic single-buffered, the second
  // every other view double-buffered (ActionViewerDoubleBuffered).
  for (Viewer*& viewer : ActionViewers) {
    // The calls that follow take no viewer argument, so they are made in the same pass, right
    // after the viewer they belong to is opened, and not once after the loop.
    viewer = ViewingOpen();
    ActionEditorViewerInstall();
    ViewingSetFrameBuffer(1);
    ViewingSetDisplayFunction(ActionViewerDisplay);
  }

  // Reset, adjust, then apply. The tiled adjustment has to lie between the two calls: before the
  // reset it would be overwritten, and after the apply it would not be part of what is applied.
  ActionSettingsReset(&ActionCurrentSettings);
  // With tiles the quick resolution is doubled, so a reset value of 6 becomes 12. This happens
  // only here at start-up, on the freshly reset settings.
  if (Tiles) ActionCurrentSettings.QuickResolution *= 2;
  ActionSettingsApply(&ActionCurrentSettings);

  // The matching unload is in ActionUnInit.
  ActionLoadIcons();
  // A hook through which the layer code reports a changed icon without depending on the code that
  // redraws it.
  ActionLayerIconChanged = ActionIconMarkRedraw;
  // The list is owned by the module and is freed through ActionLayersUnInit. It must exist before
  // its channels are joined to the scene below.
  ActionLayers = ActionLayersAllocate();
  // The flag is 1 at this first set-up, on a list that was just allocated; ActionEffects passes 0
  // to initialise the same list again.
  ActionLayersInit(ActionLayers, 1);

  // The scene database is initialised first, then the drawing defaults are set, and only then is
  // an editor allocated.
  CoDatabaseInit();
  CoEditorSetAspectRatio(GraphicsScreenAspectRatio);
  CoEditorSetDottedLineStyle(1);
  // The schematic names take menu font 11 where the menus have one; the shell keeps fewer
  // fonts, and without it the names are drawn in the raster font.
  if (SchematicFont < MenuFontsMax) CoSchematicSetFontHandle(MenuFonts[SchematicFont].Handle);
  // Needed by the next steps: the root node's channel, the channel editor and Scene() are all
  // reached through it.
  ActionEditor = ActionEditorAllocate();
  ActionLayersUsed = CoIntListAllocate(16);
  // Puts the layers' channels under the channel of the scene's root node, so that layers and nodes
  // form one channel tree. Both the layer list and the editor must already exist.
  ChSetFather(ActionLayerChannelsInit(ActionLayers), CoNodeGetChannel(CoEditorGetRoot(ActionEditor)));

  // Hands the surfaces the frame geometry arrays to work with, seen as rows of three floats. The
  // casts change only the type, not the data, so the arrays must really be laid out as consecutive
  // x, y, z triples.
  CoSurfaceInitialize(FrameWidth, FrameHeight, reinterpret_cast<float(*)[3]>(FrameVertice),
                      reinterpret_cast<float(*)[3]>(FrameNormal));
  // Uses the shading mode that was reset and applied above, so it cannot move ahead of the
  // settings.
  CoSurfaceUpdateNormals(ActionCurrentSettings.ShadingMode);
  // Reads the numeric field, not the setting, so it has to follow ActionSettingsApply. The field's
  // maximum of 50 fits easily in the int16_t.
  CoSurfaceSetQuickStep(int16_t(ActionQuickResolutionNumeric.Value));
  CoSurfaceSetLineStyle(1);
  CoSurfaceSetAspectRatio(GraphicsScreenAspectRatio, GraphicsPixelAspectRatio);
  // The surfaces' grids, displacement, shadow buffers and crop boxes come from the layers;
  // surfaces tell the layers when they have taken a layer's picture or shadow.
  CoSurfaceSetBilinearCallback(ActionSurfaceBilinear);
  // The surface code knows nothing of layers; it reaches them only through these callbacks, which
  // must be in place before a surface is drawn.
  CoSurfaceSetBicubicCallback(ActionSurfaceBicubic);
  CoSurfaceSetDisplaceCallback(ActionSurfaceDisplace);
  CoSurfaceSetShadowBufferCallback(ActionLayerGetShadowBuffer);
  // The second callback is a small adapter: it narrows the layer number to the int16_t that
  // ActionLayerSetLoaded takes. It captures nothing, so it can be passed as a plain function
  // pointer.
  CoSurfaceGetCropLayerCallback(ActionLayerGetCropExternal, [](int32_t layer, int32_t shadow) {
    ActionLayerSetLoaded(int16_t(layer), shadow);
  });

  // Installed after the editor has been allocated and before the channel editor is built on it.
  ActionEditorServicesInstall();
  ChPathDisplaySetLineStyles(1, 0);
  // From here on ActionBackupChannels has an editor to work on.
  ActionChannelEditor = ActionChannelEditorInit(ActionEditor);
  ActionRegisterNodeKinds();

  // These aliases give the frame buffers their roles in this module. ActionEnter and
  // ActionCachesReset use them, so they must be set before the module is first entered.
  ActionResultBuffer = FrameA;
  ActionViewBuffer = FrameB;
  ActionTextureBuffer = FrameK;
  ActionSpareBuffer = FrameJ;
  // Freshly loaded layer pictures are keyed and corrected by the layer's own records.
  ActionLayerProcessors = ActionLayerEditProcessing;
  // Takes the first backup of the channels as they stand after start-up. Any earlier than the
  // channel editor's creation, this call would do nothing.
  ActionBackupChannels();
  ActionIndirectInit();
  ActionTextBevelInit();
}

// The editor and its scene live with the program. An edit for another module may still be
// open at shut-down: its setup stays the caller's, which frees it, and the module's own state
// comes back first so that its own layer list is the one freed.
void ActionUnInit() {
  // Comes before the pops, so the states taken off below no longer involve the caller's setup. The
  // loop then runs until no saved state is left, however deeply edits were nested.
  ActionIndirectForget();
  while (ActionStateDepth() > 0) ActionStatePop();
  // Undoes ActionLoadIcons.
  ActionUnloadIcons();
  // Frees whatever ActionLayers points to at this moment, which is why the state pops have to be
  // finished first. The address is passed, so the callee can also change the pointer itself.
  ActionLayersUnInit(&ActionLayers);
  CoIntListDispose(&ActionLayersUsed);
}

// ---- the module frame ----

Viewer* ActionCurrentViewer() { return ActionViewers[ActionCurrentSettings.CurrentCamera == 4 ? 0 : 1]; }

// Does nothing before the channel editor exists, so it can be called at any stage of start-up.
void ActionBackupChannels() {
  if (ActionChannelEditor != nullptr) CeBackupChannel(ActionChannelEditor);
}

// Marks everything derived from earlier pictures as out of date: vertices, normals, textures, the
// result and the record of loaded frames. It computes nothing itself; the work is redone when the
// next frame is drawn.
void ActionCachesReset() {
  CoSchematicSetArrowsDown(1);
  CoSurfaceTouchVertices();
  CoSurfaceTouchNormals();
  // Points the texture cache at this module's buffer again, since other modules may have used it
  // in between.
  CoTextureInit(ActionTextureBuffer);
  CoTextureTouchDefinition();
  ActionResultInvalidate();
  // Frame numbers start at 0, so -1 matches none of them, and the next comparison with a wanted
  // frame finds a difference and loads.
  CurrentFrontFrame = CurrentBackFrame = CurrentMatteFrame = -1;
}

// The part of entering that ActionEffects and ActionSame share. It neither loads a frame nor turns
// multisampling on; the caller does both once its layers are ready.
void ActionEnter() {
  ActionCachesReset();
  // Chosen from the current camera, so a return to the module shows the kind of view that was
  // left.
  ViewingSetViewer(ActionCurrentViewer());
  VuSetBuffer(ActionViewBuffer);
  MessageDisplay(MessageEnter);
  // Paired with GraphicsBlankFrameUnInit in ActionEnd.
  GraphicsBlankFrameInit();
  CursorChange(1);
}

// Starts a new session on freshly picked clips. The pick comes first and ErrorAbort leaves the
// function if it is refused, so until then nothing of the module's state has changed.
void ActionEffects() {
  if (!ActionPickClips(39, 6)) ErrorAbort();
  // Everything below that needs the clips reads these copies: the frame count, the back record and
  // the layer records.
  RememberPicked();
  // From the desktop's zero-based frame to the field's one-based one: FrontFrame 0 shows as 1, and
  // 24 shows as 25.
  ActionFrameNumeric.Value = 1 + FrontFrame;
  // A clip of no frames still leaves one frame to work on.
  ActionFramesNumeric.Value =
      std::max({Frames(ActionPickedFront), Frames(ActionPickedBack), Frames(ActionPickedMatte), 1});
  // Keeps the frame field within the longest picked clip. With a front of 120 frames, a matte of
  // 80 and no back, the field runs to 120; with three empty or missing clips it runs to 1.
  ActionFrameNumeric.Max = ActionFramesNumeric.Value;
  ActionEnter();

  // Initialises the layer list again before the new clips are recorded; the other way round, the
  // new records would be lost.
  ActionLayersInit(ActionLayers, 0);
  // The back belongs to the whole scene, not to a layer, so it is recorded once here and in
  // neither branch below.
  ActionLayerRecordBack(ActionPickedBack);
  CoDatabase* scene = Scene();
  // No layer has been removed here, hence -1 where ActionDeleteLayer passes the number of the
  // layer that went.
  ActionLayerUpdateNodes(scene, -1);
  // Asks whether the scene already holds geometry that can show a layer. Any one of the three
  // kinds is enough, and the later counts are skipped once one is found.
  const bool mapped = CoDatabaseCountNodes(scene, CO_NODE_SURFACE) > 0 ||
                      CoDatabaseCountNodes(scene, CO_NODE_FACELIST) > 0 ||
                      CoDatabaseCountNodes(scene, CO_NODE_PHLIST) > 0;
  // A scene with geometry is kept and simply receives the new clips in layer 0. The layer is made
  // current first, because ActionLayerRecordCurrent takes no layer number and works on the current
  // one.
  if (mapped) {
    ActionLayerSetCurrent(0, &ActionFrontMode, &ActionMatteMode, &ActionCropMode);
    // Bound again, the layer is loaded and the rows show the modes it kept.
    ActionLayerRecordCurrent();
  } else {
    // An empty scene goes the other way round: the clips are recorded into layer 0 by number, then
    // the layer is made current, and last a node is created so that there is something to show it
    // on.
    ActionLayerRecord(0, ActionPickedFront, ActionPickedMatte);
    ActionLayerSetCurrent(0, &ActionFrontMode, &ActionMatteMode, &ActionCropMode);
    ActionCreateNode(0);
  }
  // Needs the frame field, the caches and the layers as set above. The loaded-frame records were
  // put to -1 on entering, so the pictures are read and not taken as present.
  ActionGotoFrame();
  // Turned on last, and turned off again by ActionEnd.
  GraphicsMultiSampleOn();
}

// Returns to the session that was left. Unlike ActionEffects it does not remember new clips, reset
// the frame fields or initialise the layers, so the work goes on at the frame and with the layers
// it had.
void ActionSame() {
  if (!ActionPickClips(32, 6)) ErrorAbort();
  ActionLayerValidate();
  // While Action was away other modules worked in its layer and back buffers, and the frames
  // the desktop records as loaded are in their buffers, not these: every picture is read again.
  ActionLayersInvalidate(ActionLayers);
  // As in ActionEffects, -1 stands for no removed layer; the nodes are brought up to date with the
  // layers that were just invalidated.
  ActionLayerUpdateNodes(Scene(), -1);
  // Has to come before ActionGotoFrame, since it clears the caches and the loaded-frame records
  // that the frame change relies on.
  ActionEnter();
  ActionGotoFrame();
  GraphicsMultiSampleOn();
}

// Leaves the module, either back to the desktop or to the module that asked for an edit. PickItem
// is tested for null because the function can also be reached without a menu pick, and then no
// question is asked.
void ActionEnd() {
  // Leaving an edit made for another module from the End item's second title asks first; a
  // refusal abandons the pick, so the menu stays.
  if (ActionCalledIndirect && PickItem != nullptr && PickItem->TitleCurrent == 1) {
    // With no callback given, MenuCheckConfirm returns the answer, and the code here acts on it.
    // Nothing has been undone yet at this point, so a refusal leaves the module as it was.
    MessageDisplay(MessageLeaveConfirm);
    if (!MenuCheckConfirm(nullptr)) ErrorAbort();
  }
  // The module's hooks are removed before anything else is taken down, so the shell does not call
  // into it while it is being left.
  IdleFunction = nullptr;
  MenuGhostFunction = nullptr;
  // Undoes what ActionEnter and its callers set up: the blank frame first, then multisampling.
  GraphicsBlankFrameUnInit();
  GraphicsMultiSampleOff();
  // Copied before ActionIndirectEnd runs, because that call brings back another state and the flag
  // could no longer be relied on afterwards. The lambda holds its own copy.
  const bool indirect = ActionCalledIndirect != 0;
  // The caller's end callback runs and the module's own state comes back. The edit is over
  // even when the callback leaves by an error report, so the module then too stops working
  // for the caller and goes back to its menu.
  const auto leave = [indirect] {
    // An ordinary session has no caller to return to, so nothing more is done.
    if (!indirect) return;
    // Cleared before the menu returns, so the caller's menu is not shown with the module still
    // marked as working for it.
    ActionCalledIndirect = 0;
    MenuReturnToCaller();
  };
  // Runs leave() exactly once on either path: in the handler if the end callback throws, or after
  // the block if it does not.
  try {
    ActionIndirectEnd();
  } catch (...) {
    // Must precede the rethrow, since nothing after that statement is executed.
    leave();
    // Rethrows the same exception, so the error report still reaches whoever handles it.
    throw;
  }
  leave();
}

// First action of the ActionLoadLayer row; LoadLayerRow is the second. It refuses the load before
// the desktop opens if there is no layer to load into. Valid numbers run from 0 to MaxLayers - 1,
// so with 8 layers number 7 passes and number 8 is an error.
void ActionLoadLayerCheck() {
  const int16_t current = ActionLayerGetCurrent();
  if (ActionLayers == nullptr || current < 0 || current >= ActionLayers->MaxLayers) Error(ErrorNoCurrentLayer);
}

// Lets the user pick new clips for the current layer and returns 1 if they were taken, 0 if not. A
// cancelled pick is not an error here, unlike in ActionEffects: the menu comes back and the layer
// keeps its clips.
int32_t ActionLoadLayerPick() {
  const int32_t picked = ActionPickClips(5, 2) ? 1 : 0;
  // Done whether or not a clip was picked, because the desktop has been up in both cases.
  PushMenu(-1);
  if (picked) {
    // Before the record below, which takes no arguments and so depends on the remembered clips.
    RememberPicked();
    MessageDisplay(MessageEnter);
    ActionLayerRecordCurrent();
    CursorChange(1);
  }
  // Drawn after the layer has been recorded, so the rows show the new state.
  MenuDisplay();
  return picked;
}

// First action of the ActionLoadBackLayer row. In an indirect edit the back cannot be replaced
// from here, and the user is told so with an error.
void ActionLoadBackLayerCheck() {
  if (ActionCurrentSettings.Indirect) Error(ErrorIndirectBack);
}

// The same course as ActionLoadLayerPick, but for the back clip shared by the whole scene.
int32_t ActionLoadBackLayerPick() {
  // Repeats the condition of the check, without an error, for callers that do not come through the
  // menu row. It returns before the desktop or the menu is touched.
  if (ActionCurrentSettings.Indirect) return 0;
  const int32_t picked = ActionPickClips(2, 2) ? 1 : 0;
  PushMenu(-1);
  if (picked) {
    RememberPicked();
    MessageDisplay(MessageEnter);
    // Records only the back; the current layer's front and matte are left alone.
    ActionLayerRecordBackClip();
    CursorChange(1);
  }
  MenuDisplay();
  return picked;
}

// Removes the current layer and brings the scene's nodes into line with the shorter list.
void ActionDeleteLayer() {
  // The nodes that showed the removed layer drop its picture.
  const int16_t removed = ActionLayerGetCurrent();
  // When no layer was removed, neither the nodes nor the menu need any work.
  if (!ActionLayerRemoveCurrent()) return;
  // Uses the number read before the removal, as by now another layer may be the current one.
  ActionLayerUpdateNodes(Scene(), removed);
  MenuDisplay();
}

// Only asks. The reset itself is handed over as a callback, so there is no answer to test here as
// there is in ActionEnd.
void ActionSetupResetAll() {
  MessageDisplay(MessageResetConfirm);
  MenuCheckConfirm(ActionSetupReset);
}

// Runs after the texture row has changed the setting, and tests it as it now stands. Texturing
// wins here: on a clash multisampling is switched off, both in the flag the menu shows and in the
// graphics.
void ActionTextureModeChange() {
  if (TextureAndMultiSampleClash()) {
    GraphicsMultiSampleEnable = 0;
    GraphicsMultiSample(0);
  }
  // Needed on both paths: with or without a clash, the texture mode has changed and the definition
  // must be set up again.
  CoTextureTouchDefinition();
}

// The mirror of ActionTextureModeChange: the mode just switched on wins, so here texturing gives
// way.
void ActionMultiSampleStateChange() {
  GraphicsMultiSampleState();
  if (TextureAndMultiSampleClash()) {
    // Cleared before the call below, which is what keeps that call from undoing the user's choice.
    // With TextureMode at 0 its clash test is false, multisampling stays on, and only the texture
    // definition is touched.
    ActionCurrentSettings.TextureMode = 0;
    ActionTextureModeChange();
  }
}

// ---- result validity ----

void ActionResultInvalidate() { ResultValid = 0; }
// To be called once a result is complete; any later change that affects the picture must go
// through ActionResultInvalidate.
void ActionResultValidate() { ResultValid = 1; }
// Camera 4 is the schematic view, which shows no rendered result, so the answer there is 0 even
// when the flag is set. The flag itself is kept, and a return to another camera finds the result
// still valid.
int32_t ActionResultIsValid() { return ResultValid && ActionCurrentSettings.CurrentCamera != 4 ? 1 : 0; }

// ---- menu table ----

namespace {

// Short names that keep the long table below readable.
constexpr uint32_t Button = MENU_BUTTON, Toggle = MENU_TOGGLE, Int = MENU_INT, Float = MENU_FLOAT;

// Builds an ordinary table row. What such rows have in common is filled in here: no display
// function, the plain rectangle pick and no ghost function. Rows that need one of those are
// written out in full in the table.
constexpr MenuFunctionRecord row(const char* name, uint32_t kind, uint32_t attributes, void* data,
                                 MenuAction action = nullptr, MenuSecondAction second = nullptr,
                                 int32_t value = 0) {
  // The value slot has two uses. Rows that share one variable carry their own choice, such as the
  // four show rows with 0 to 3 for ActionShowMode, and attribute rows carry their attribute code.
  return {name, kind, attributes, data, action, second, value, nullptr, MenuPickRect, nullptr};
}

// Drops the result, since a menu action returns nothing.
void LoadLayerRow() { ActionLoadLayerPick(); }
// A pick in the layer list makes the layer under the pointer current; the rows then show it.
void LayerListRow() {
  // Gives -1 when the pointer is on no layer; the current layer then stays as it is.
  const int32_t i = ActionLayerListPick();
  if (i == -1) return;
  ActionLayerSetCurrent(int16_t(i), &ActionFrontMode, &ActionMatteMode, &ActionCropMode);
  ActionLayerShowCurrent();
}
// While the channel editor shows, the viewers' window is the picture's column left of it (the
// ActionDisplay item, 800 wide), so that a redraw of the picture leaves the editor drawn; the
// other pages give the whole width to the picture.
void ActionFitViewerWindows() {
  // Both viewers are fitted, not just the current one, so a change of camera keeps the same
  // column. Columns count from 0, so an 800-wide picture ends at 799.
  for (Viewer* viewer : ActionViewers) ViewingSetMenuWindowRight(viewer, ActionSubMenu == 6 ? 799 : GraphicsMaxX);
}

// The channels page shows the channel editor while it is up.
void ChannelsShow() {
  // Set before the windows are fitted, because ActionFitViewerWindows reads it to choose the
  // width.
  ActionSubMenu = 6;
  ActionFitViewerWindows();
}
void ChannelsHide() {
  // Back to page 1, which gives the viewers the full width again.
  ActionSubMenu = 1;
  ActionFitViewerWindows();
}
// Drops the result in the same way as LoadLayerRow.
void LoadBackLayerRow() { ActionLoadBackLayerPick(); }

// The attribute panels: their pages set the panel shown, the back row shows none; the rows of
// the panel reload from the selection when it opens.
template <int32_t Panel, int32_t SubPanel = 3>
void PanelShow() {
  // The page numbers are template arguments so that each page becomes a plain function without
  // parameters that fits the table. PanelShow<3, 0> sets ActionSubMenu to 3 and
  // ActionSurfaceSubMenu to 0, while PanelShow<2> uses the default and sets them to 2 and 3. The
  // load comes last, when both numbers are in place.
  ActionSubMenu = Panel;
  ActionSurfaceSubMenu = SubPanel;
  ActionPanelsLoad();
}
// No windows are fitted here, because the panels use pages 2 to 5 and only page 6 narrows the
// picture.
void PanelsHide() { ActionSubMenu = 1; }

// A row whose handler is told which field changed. The code goes into the value slot and must
// agree with the record: ActionSurfaceOffsetX points at element 16 and passes 16. The three
// surface handle fields are an exception and share one code. The kind is float unless given, as
// for the displacement softness, which is an integer.
constexpr MenuFunctionRecord numeric(const char* name, NumericRecord* record, void (*handler)(int32_t), int32_t code,
                                     uint32_t kind = MENU_FLOAT) {
  return {name, kind, 0x236, record, handler, nullptr, code, nullptr, MenuPickRect, nullptr};
}
// A colour row has a display function of its own, MenuDrawColor, and its data is a single 32-bit
// colour value. No code is needed, because each colour has its own handler.
constexpr MenuFunctionRecord colour(const char* name, uint32_t* data, void (*handler)(int32_t)) {
  return {name, MENU_COLOR, 0x206, data, handler, nullptr, 0, MenuDrawColor, MenuPickRect, nullptr};
}


}  // namespace

// Joins the menu's item names to the module's data and functions. The data pointer is a void
// pointer, so the compiler does not check it: the row's kind and attributes must match what it
// points at. Integer rows with 0x213 or 0x21b point at a plain int32_t, those with 0x226 or 0x236
// at a NumericRecord. Where two actions are given, as for ActionLoadLayer, the first checks and
// the second does the work. Since the rows hold addresses, the variables must live as long as the
// table. MENU_TABLE_END closes it, so new rows go above that line.
MenuFunctionRecord ActionMenuFunctions[] = {
    row("ActionEffects", Button, 0x29a, nullptr, ActionEffects),
    row("ActionSame", Button, 0x21a, nullptr, ActionSame, ErrorAbort),
    {"ActionDisplay", Button, 0x0, nullptr, ViewingPC, nullptr, 0, ViewingDisplay, ViewingMenuPickBuffer,
     [](int32_t) { ViewingGhost(); }},
    row("ActionEnd", Button, 0x29a, nullptr, ActionEnd),
    row("ActionLinetestMode", Toggle, 0x20b, &ActionCurrentSettings.LinetestMode, nullptr, nullptr, 1),
    row("ActionCalledIndirect", Toggle, 0x2, &ActionCalledIndirect, nullptr, nullptr, 1),
    row("ActionSetMenu", Int, 0x213, &ActionSubMenu),
    row("ActionShowFront", Int, 0x213, &ActionShowMode, nullptr, nullptr, 0),
    row("ActionShowBack", Int, 0x213, &ActionShowMode, nullptr, nullptr, 1),
    row("ActionShowMatte", Int, 0x213, &ActionShowMode, nullptr, nullptr, 2),
    row("ActionShowResult", Int, 0x213, &ActionShowMode, nullptr, nullptr, 3),
    row("ActionFrameMode", Toggle, 0x343, &ActionCurrentSettings.FieldRenderingMode, nullptr, nullptr, 0),
    row("ActionFieldMode", Toggle, 0x343, &ActionCurrentSettings.FieldRenderingMode, nullptr, nullptr, 1),
    row("ActionLoadLayer", Button, 0x21a, nullptr, ActionLoadLayerCheck, LoadLayerRow),
    row("ActionLoadBackLayer", Button, 0x21a, nullptr, ActionLoadBackLayerCheck, LoadBackLayerRow),
    row("ActionDeleteLayer", Button, 0x21a, nullptr, ActionDeleteLayer),
    // The layer list: a pick makes a layer current; the list scrolls by four.
    {"ActionLayerList", Button, 0x21a, nullptr, LayerListRow, nullptr, 0, ActionLayerListDisplay, MenuPickRect,
     nullptr},
    row("ActionLayerUp", Button, 0x21a, nullptr, ActionLayerUp),
    row("ActionLayerDown", Button, 0x21a, nullptr, ActionLayerDown),
    // The current layer's modes, crop, blur, shadow softness and slips, and the back's mode
    // and slip; an attribute row's value is its attribute code.
    row("ActionFrontMode", Int, 0x21b, &ActionFrontMode, ActionFrontModeChange),
    row("ActionMatteMode", Int, 0x21b, &ActionMatteMode, ActionMatteModeChange),
    row("ActionBackMode", Int, 0x21b, &ActionBackMode, ActionBackModeChange),
    row("ActionLayerCropMode", Toggle, 0x20b, &ActionCropMode, ActionLayerCropModeChange, nullptr, 1),
    row("ActionLayerCropSoftness", Int, 0x236, &ActionLayerCropSoftnessNumeric, ActionLayerAttributeRow, nullptr,
        ActionLayerCropSoftness),
    row("ActionLayerBlurX", Int, 0x236, &ActionLayerBlurXNumeric, ActionLayerAttributeRow, nullptr, ActionLayerBlurX),
    row("ActionLayerBlurY", Int, 0x236, &ActionLayerBlurYNumeric, ActionLayerAttributeRow, nullptr, ActionLayerBlurY),
    row("ActionLayerBlurMatteX", Int, 0x236, &ActionLayerBlurMatteXNumeric, ActionLayerAttributeRow, nullptr,
        ActionLayerBlurMatteX),
    row("ActionLayerBlurMatteY", Int, 0x236, &ActionLayerBlurMatteYNumeric, ActionLayerAttributeRow, nullptr,
        ActionLayerBlurMatteY),
    row("ActionLayerShadowSoftness", Int, 0x236, &ActionLayerShadowSoftnessNumeric, ActionLayerAttributeRow, nullptr,
        ActionLayerShadowSoftness),
    row("ActionLayerFrontSlip", Int, 0x236, &ActionLayerFrontSlipNumeric, ActionLayerFrontSlipChange),
    row("ActionLayerMatteSlip", Int, 0x236, &ActionLayerMatteSlipNumeric, ActionLayerMatteSlipChange),
    row("ActionLayerBackSlip", Int, 0x236, &ActionLayerBackSlipNumeric, ActionLayerBackSlipChange),
    row("ActionSetNumSamples", Int, 0x21b, &ActionCurrentSettings.AntiAliasingLevel),
    row("ActionSoftnessLevel", Float, 0x226, &ActionSoftnessNumeric),
    row("ActionQuickResolution", Int, 0x226, &ActionQuickResolutionNumeric, ActionResultInvalidate),
    row("ActionUpdateMode", Toggle, 0x20b, &ActionUpdateMode, nullptr, nullptr, 1),
    row("ActionPlayLock", Toggle, 0x213, &ActionCurrentSettings.PlayLockMode, nullptr, nullptr, 1),
    row("ActionSafeActionMode", Toggle, 0x213, &ActionCurrentSettings.SafeActionMode, nullptr, nullptr, 1),
    row("ActionSafeTitleMode", Toggle, 0x213, &ActionCurrentSettings.SafeTitleMode, nullptr, nullptr, 1),
    row("ActionWireFrameMode", Toggle, 0x20b, &ActionCurrentSettings.WireframeMode, nullptr, nullptr, 1),
    row("ActionShadingMode", Int, 0x21b, &ActionCurrentSettings.ShadingMode),
    row("ActionTextureMode", Toggle, 0x20b, &ActionCurrentSettings.TextureMode, ActionTextureModeChange, nullptr, 1),
    row("ActionZBufferMode", Int, 0x21b, &ActionCurrentSettings.ZBufferMode, ActionResultInvalidate),
    row("ActionMotionBlurMode", Toggle, 0x20b, &ActionCurrentSettings.MotionBlurMode, nullptr, nullptr, 1),
    row("ActionMotionBlurStep", Int, 0x226, &ActionMotionBlurStepNumeric),
    row("ActionMotionBlurShutter", Float, 0x226, &ActionMotionBlurShutterNumeric),
    row("ActionDrawIconsMode", Toggle, 0x20b, &ActionDrawIconsMode, ActionResultInvalidate, nullptr, 1),
    row("ActionSetupResetAll", Button, 0x21a, nullptr, ActionSetupResetAll),
    row("ActionMultiSampleState", Toggle, 0x213, &GraphicsMultiSampleEnable, ActionMultiSampleStateChange,
        nullptr, 1),
    // Setup files, raw key tables and text files; the node name; the motion-path toggles.
    row("ActionSetupMode", Int, 0x213, &ActionSetupMode),
    row("ActionLoad", MENU_STRING, 0x28e, &ActionLibraryLoad, ActionLibraryRow),
    row("ActionSave", MENU_STRING, 0x28e, &ActionLibrarySave, ActionLibraryRow),
    row("ActionRemove", MENU_STRING, 0x28e, &ActionLibraryRemove, ActionLibraryRow),
    row("ActionChangeNodeName", MENU_STRING, 0x606, &ActionNameString, ActionChangeNodeName),
    row("ActionAxisMotionPathMode", Toggle, 0x20b, &ActionAxisMotionPathMode, ActionMotionPathRow, nullptr, 1),
    row("ActionLightMotionPathMode", Toggle, 0x20b, &ActionLightMotionPathMode, ActionMotionPathRow, nullptr, 1),
    // Geometry imports and the rows that steer the polyhedron import.
    row("ActionImportPaint", MENU_STRING, 0x28e, &ActionLibraryImportPaint, LibraryFileInit),
    row("ActionImportFace", MENU_STRING, 0x28e, &ActionLibraryImportFace, LibraryFileInit),
    row("ActionImportPoly", MENU_STRING, 0x28e, &ActionLibraryImportPoly, LibraryFileInit),
    row("ActionGeomFormat", Int, 0x213, &ActionGeomFormat, ActionGeomFormatChange),
    row("ActionPolySmoothMode", Toggle, 0x20b, &ActionPolySmoothMode, nullptr, nullptr, 1),
    row("ActionPolyFitMode", Toggle, 0x20b, &ActionPolyFitMode, nullptr, nullptr, 1),
    // Tracking with the stabilizer and how the tracks move the selected surface or axis.
    row("ActionStabilizer", Button, 0x21a, nullptr, ActionStabilizer),
    row("ActionSurfaceSetTrackMode", Int, 0x213, &ActionSurfaceSetTrackMode),
    row("ActionAxisTrackMode", Int, 0x213, &ActionAxisTrackMode),
    row("ActionAxisRotateMode", Int, 0x213, &ActionAxisRotateMode),
    row("ActionAxisScalingMode", Int, 0x213, &ActionAxisScalingMode),
    // Processing, the time line and the transport; the two play rows run until a press.
    row("ActionProcess", Button, 0x21a, nullptr, ActionProcess),
    row("ActionPreview", Button, 0x21a, nullptr, ActionPreview),
    row("ActionPlayResultSave", Button, 0x21a, nullptr, ActionPlayResultSave),
    {"ActionTimeLine", Button, 0x212, &ActionFrameNumeric, ActionTimeLine, nullptr, 0, ActionTimeLineDisplay,
     MenuPickRect, nullptr},
    row("ActionFrame", Int, 0x236, &ActionFrameNumeric, ActionFrame),
    row("ActionFrames", Int, 0x236, &ActionFramesNumeric, ActionFrames),
    row("ActionFirst", Button, 0x21a, nullptr, ActionFirst),
    row("ActionPreviousKey", Button, 0x21a, nullptr, ActionPreviousKey),
    row("ActionStepBackward", Button, 0x21a, nullptr, ActionStepBackward),
    row("ActionBackward", Button, 0x1a, nullptr, ActionBackward),
    row("ActionForward", Button, 0x1a, nullptr, ActionForward),
    row("ActionStepForward", Button, 0x21a, nullptr, ActionStepForward),
    row("ActionNextKey", Button, 0x21a, nullptr, ActionNextKey),
    row("ActionLast", Button, 0x21a, nullptr, ActionLast),
    // Making and walking the scene's nodes.
    row("ActionAddNode", Button, 0x21a, nullptr, ActionAddNode),
    row("ActionSetNodeType", Int, 0x213, &ActionNodeType),
    row("ActionPrevNode", Button, 0x21a, nullptr, ActionPrevNode),
    row("ActionNextNode", Button, 0x21a, nullptr, ActionNextNode),
    row("ActionPopNode", Button, 0x21a, nullptr, ActionPopNode),
    row("ActionPushNode", Button, 0x21a, nullptr, ActionPushNode),
    row("ActionResetNode", Button, 0x21a, nullptr, ActionResetNode),
    row("ActionCopyNode", Button, 0x21a, nullptr, ActionCopyNode),
    row("ActionToggleHideNode", Button, 0x21a, nullptr, ActionToggleHideNode),
    row("ActionChangeSurfaceLayer", Button, 0x21a, nullptr, ActionChangeSurfaceLayer),
    row("ActionChangeDisplacementLayer", Button, 0x21a, nullptr, ActionChangeDisplacementLayer),
    // The editor and the channel editor.
    {"ActionEdit", Button, 0x29a, reinterpret_cast<void*>(&ActionEditPress), ActionEditPress, nullptr, 0,
     ActionEditDisplay, MenuPickRect, [](int32_t) { ActionViewerGhost(); }},
    row("ActionChannelsShow", Button, 0x21a, nullptr, ChannelsShow),
    row("ActionChannelsHide", Button, 0x21a, nullptr, ChannelsHide),
    row("ActionCameraType", Int, 0x21b, &ActionCurrentSettings.CurrentCamera, ActionCameraTypeApply),
    row("ActionChannelMode", Int, 0x21b, &ActionChannelMode, ActionChannelModeApply),
    row("ActionGridType", Int, 0x21b, &ActionCurrentSettings.GridMode, ActionGridApply),
    row("ActionGridSnap", Toggle, 0x20b, &ActionGridSnap, ActionGridApply, nullptr, 1),
    row("ActionGridSize", Int, 0x226, &ActionGridSizeNumeric, ActionGridSizeChange),
    row("ActionCameraPlane", Int, 0x21b, &ActionCameraPlane, ActionCameraPlaneApply),
    row("ActionYSnapMode", Toggle, 0x20b, &ActionYSnapMode, ActionYSnapApply, nullptr, 1),
    row("ActionYGridSize", Int, 0x226, &ActionYGridSizeNumeric, ActionYGridSizeChange),
    row("ActionAutoKeyMode", Toggle, 0x20b, &ActionAutoKeyMode, ActionAutoKeyApply, nullptr, 1),
    row("ActionInterpType", Int, 0x21b, &ActionInterpType, ActionInterpTypeApply),
    row("ActionExtrapType", Int, 0x21b, &ActionExtrapType, ActionExtrapTypeApply),
    row("ActionSetKey", Button, 0x21a, nullptr, ActionSetKey),
    row("ActionRemoveKey", Button, 0x21a, nullptr, ActionRemoveKey),
    row("ActionUndo", Button, 0x21a, nullptr, ActionUndo),
    row("ActionToggleViews", Button, 0x21a, nullptr, ActionToggleViews),
    row("ActionFrameAll", Button, 0x21a, nullptr, ActionFrameAll),
    row("ActionFrameSelection", Button, 0x21a, nullptr, ActionFrameSelection),
    row("ActionResetSelected", Button, 0x21a, nullptr, ActionResetSelected),
    row("ActionResetAll", Button, 0x21a, nullptr, ActionResetAll),
    row("ActionSelectionMode", Int, 0x21b, &ActionSelectionMode),
    row("ActionDeleteNode", Button, 0x21a, nullptr, ActionDeleteNode),
    row("ActionCopyChannel", Button, 0x21a, nullptr, ActionCopyChannel),
    row("ActionPasteChannel", Button, 0x21a, nullptr, ActionPasteChannel),
    row("ActionToggleClosePath", Button, 0x21a, nullptr),
    // 3D text: the text values, the font, the bevel curve and its editor's rows.
    row("ActionTextCreate", Button, 0x21a, nullptr, ActionTextCreate),
    row("ActionTextReplace", Button, 0x21a, nullptr, ActionTextReplace),
    row("ActionTextLoadFont", MENU_STRING, 0x28e, &ActionLibraryLoadTextFont, LibraryFileInit),
    {"ActionTextBevelCurve", Button, 0x0, nullptr, ActionTextBevelPress, nullptr, 0, ActionTextBevelDisplay,
     MenuPickRect, [](int32_t) { ActionViewerGhost(); }},
    row("ActionTextFrameAll", Button, 0x21a, nullptr, ActionTextFrameAll),
    row("ActionTextUndo", Button, 0x21a, nullptr, ActionTextUndo),
    row("ActionTextReset", Button, 0x21a, nullptr, ActionTextReset),
    row("ActionTextSetString", MENU_STRING, 0x606, &ActionTextStringField),
    row("ActionTextSetSize", Int, 0x236, &ActionTextSizeNumeric),
    row("ActionTextSetKerning", Int, 0x236, &ActionTextKerningNumeric),
    row("ActionTextSetItalic", Int, 0x236, &ActionTextItalicNumeric),
    row("ActionTextSetDepth", Int, 0x236, &ActionTextDepthNumeric),
    // The current layer's keyer and corrections, the back's correction, and the layer reset.
    row("ActionKeyer", Button, 0x21a, nullptr, ActionKeyer),
    row("ActionCorrectFront", Button, 0x21a, nullptr, ActionCorrectFront),
    row("ActionCorrectMatte", Button, 0x21a, nullptr, ActionCorrectMatte),
    row("ActionCorrectBack", Button, 0x21a, nullptr, ActionCorrectBack),
    row("ActionResetLayer", Button, 0x21a, nullptr, ActionResetLayer),
    row("ActionResetLayerMode", Int, 0x21b, &ActionResetLayerMode),
    row("ActionResetLayerAll", Toggle, 0x20b, &ActionResetLayerAll, nullptr, nullptr, 1),
    // The attribute panels of the camera, the surface and its sub-panels, the axis and the
    // light; a numeric row's value is its attribute code.
    row("ActionCameraPanel", Button, 0x21a, nullptr, PanelShow<2>),
    row("ActionSurfacePanel", Button, 0x21a, nullptr, PanelShow<3, 3>),
    row("ActionTexturePanel", Button, 0x21a, nullptr, PanelShow<3, 0>),
    row("ActionGeomPanel", Button, 0x21a, nullptr, PanelShow<3, 1>),
    row("ActionShadowPanel", Button, 0x21a, nullptr, PanelShow<3, 2>),
    row("ActionAxisPanel", Button, 0x21a, nullptr, PanelShow<4>),
    row("ActionLightPanel", Button, 0x21a, nullptr, PanelShow<5>),
    row("ActionPanelsHide", Button, 0x21a, nullptr, PanelsHide),
    row("ActionSetSurfaceSubMenu", Int, 0x213, &ActionSurfaceSubMenu),
    numeric("ActionSurfaceShininess", &ActionSurfaceNumeric[0], ActionSurfaceNumericRow, 0),
    numeric("ActionSurfaceSpecularRed", &ActionSurfaceNumeric[1], ActionSurfaceNumericRow, 1),
    numeric("ActionSurfaceSpecularGreen", &ActionSurfaceNumeric[2], ActionSurfaceNumericRow, 2),
    numeric("ActionSurfaceSpecularBlue", &ActionSurfaceNumeric[3], ActionSurfaceNumericRow, 3),
    numeric("ActionSurfaceAmbientRed", &ActionSurfaceNumeric[4], ActionSurfaceNumericRow, 4),
    numeric("ActionSurfaceAmbientGreen", &ActionSurfaceNumeric[5], ActionSurfaceNumericRow, 5),
    numeric("ActionSurfaceAmbientBlue", &ActionSurfaceNumeric[6], ActionSurfaceNumericRow, 6),
    numeric("ActionSurfaceTransparency", &ActionSurfaceNumeric[7], ActionSurfaceNumericRow, 7),
    numeric("ActionSurfaceHandleX", &ActionSurfaceHandleNumeric[0], ActionSurfaceNumericRow, ActionSurfaceHandleCode),
    numeric("ActionSurfaceHandleY", &ActionSurfaceHandleNumeric[1], ActionSurfaceNumericRow, ActionSurfaceHandleCode),
    numeric("ActionSurfaceHandleZ", &ActionSurfaceHandleNumeric[2], ActionSurfaceNumericRow, ActionSurfaceHandleCode),
    numeric("ActionSurfaceOffsetX", &ActionSurfaceNumeric[16], ActionSurfaceNumericRow, 16),
    numeric("ActionSurfaceOffsetY", &ActionSurfaceNumeric[17], ActionSurfaceNumericRow, 17),
    numeric("ActionSurfaceDisplSoftness", &ActionSurfaceNumeric[18], ActionSurfaceNumericRow, 18, MENU_INT),
    numeric("ActionSurfaceDisplX", &ActionSurfaceNumeric[19], ActionSurfaceNumericRow, 19),
    numeric("ActionSurfaceDisplY", &ActionSurfaceNumeric[20], ActionSurfaceNumericRow, 20),
    numeric("ActionSurfaceDisplZ", &ActionSurfaceNumeric[21], ActionSurfaceNumericRow, 21),
    numeric("ActionSurfaceDisplZoffset", &ActionSurfaceNumeric[22], ActionSurfaceNumericRow, 22),
    colour("ActionSpecularColor", &ActionSpecularColor, ActionSpecularColorRow),
    colour("ActionAmbientColor", &ActionAmbientColor, ActionAmbientColorRow),
    row("ActionBlendingMode", Int, 0x21b, &ActionBlendingMode, ActionBlendingModeChange),
    row("ActionSurfaceShadingMode", Int, 0x21b, &ActionSurfaceShadingMode, ActionSurfaceShadingModeChange),
    row("ActionSurfaceFlipNormals", Toggle, 0x20b, &ActionFlipNormals, ActionSurfaceFlipNormalsChange, nullptr, 1),
    row("ActionSurfaceDisplacementMode", Int, 0x21b, &ActionSurfaceDisplacementMode,
        ActionSurfaceDisplacementModeChange),
    row("ActionSurfaceDisplacementDir", Int, 0x21b, &ActionSurfaceDisplacementDir, ActionSurfaceDisplacementDirChange),
    row("ActionSurfaceReset", Button, 0x21a, nullptr, ActionSurfaceReset),
    row("ActionSurfaceOffsetsEditMode", Toggle, 0x20b, &ActionSurfaceOffsetsEditMode, ActionRedraw, nullptr, 1),
    row("ActionTextureCtype", Int, 0x21b, &ActionTextureCtype, ActionTextureCtypeChange),
    numeric("ActionShadowColorRed", &ActionShadowNumeric[0], ActionShadowNumericRow, 0),
    numeric("ActionShadowColorGreen", &ActionShadowNumeric[1], ActionShadowNumericRow, 1),
    numeric("ActionShadowColorBlue", &ActionShadowNumeric[2], ActionShadowNumericRow, 2),
    numeric("ActionShadowTransparency", &ActionShadowNumeric[3], ActionShadowNumericRow, 3),
    colour("ActionShadowColor", &ActionShadowColor, ActionShadowColorRow),
    numeric("ActionGeomShininess", &ActionGeomNumeric[0], ActionGeomNumericRow, 0),
    numeric("ActionGeomDiffuseRed", &ActionGeomNumeric[1], ActionGeomNumericRow, 1),
    numeric("ActionGeomDiffuseGreen", &ActionGeomNumeric[2], ActionGeomNumericRow, 2),
    numeric("ActionGeomDiffuseBlue", &ActionGeomNumeric[3], ActionGeomNumericRow, 3),
    numeric("ActionGeomSpecularRed", &ActionGeomNumeric[4], ActionGeomNumericRow, 4),
    numeric("ActionGeomSpecularGreen", &ActionGeomNumeric[5], ActionGeomNumericRow, 5),
    numeric("ActionGeomSpecularBlue", &ActionGeomNumeric[6], ActionGeomNumericRow, 6),
    numeric("ActionGeomAmbientRed", &ActionGeomNumeric[7], ActionGeomNumericRow, 7),
    numeric("ActionGeomAmbientGreen", &ActionGeomNumeric[8], ActionGeomNumericRow, 8),
    numeric("ActionGeomAmbientBlue", &ActionGeomNumeric[9], ActionGeomNumericRow, 9),
    numeric("ActionGeomTransparency", &ActionGeomNumeric[10], ActionGeomNumericRow, 10),
    numeric("ActionGeomScreenAccuracy", &ActionGeomNumeric[11], ActionGeomNumericRow, 11),
    colour("ActionGeomDiffuseColor", &ActionGeomDiffuseColor, ActionGeomDiffuseColorRow),
    colour("ActionGeomSpecularColor", &ActionGeomSpecularColor, ActionGeomSpecularColorRow),
    colour("ActionGeomAmbientColor", &ActionGeomAmbientColor, ActionGeomAmbientColorRow),
    row("ActionGeomScreenSubdiv", Toggle, 0x20b, &ActionGeomScreenSubdiv, ActionGeomScreenSubdivChange, nullptr, 1),
    numeric("ActionCamEyeX", &ActionCameraNumeric[0], ActionCameraNumericRow, 0),
    numeric("ActionCamEyeY", &ActionCameraNumeric[1], ActionCameraNumericRow, 1),
    numeric("ActionCamEyeZ", &ActionCameraNumeric[2], ActionCameraNumericRow, 2),
    numeric("ActionCamPoiX", &ActionCameraNumeric[3], ActionCameraNumericRow, 3),
    numeric("ActionCamPoiY", &ActionCameraNumeric[4], ActionCameraNumericRow, 4),
    numeric("ActionCamPoiZ", &ActionCameraNumeric[5], ActionCameraNumericRow, 5),
    numeric("ActionCamRoll", &ActionCameraNumeric[6], ActionCameraNumericRow, 6),
    numeric("ActionCamFov", &ActionCameraNumeric[7], ActionCameraNumericRow, 7),
    numeric("ActionCamNear", &ActionCameraNumeric[9], ActionCameraNumericRow, 9),
    numeric("ActionCamFar", &ActionCameraNumeric[10], ActionCameraNumericRow, 10),
    row("ActionCamReset", Button, 0x21a, nullptr, ActionCamReset),
    numeric("ActionAxisPosX", &ActionAxisNumeric[0], ActionAxisNumericRow, 0),
    numeric("ActionAxisPosY", &ActionAxisNumeric[1], ActionAxisNumericRow, 1),
    numeric("ActionAxisPosZ", &ActionAxisNumeric[2], ActionAxisNumericRow, 2),
    numeric("ActionAxisRotX", &ActionAxisNumeric[3], ActionAxisNumericRow, 3),
    numeric("ActionAxisRotY", &ActionAxisNumeric[4], ActionAxisNumericRow, 4),
    numeric("ActionAxisRotZ", &ActionAxisNumeric[5], ActionAxisNumericRow, 5),
    numeric("ActionAxisScaleX", &ActionAxisNumeric[6], ActionAxisNumericRow, 6),
    numeric("ActionAxisScaleY", &ActionAxisNumeric[7], ActionAxisNumericRow, 7),
    numeric("ActionAxisScaleZ", &ActionAxisNumeric[8], ActionAxisNumericRow, 8),
    numeric("ActionAxisShearX", &ActionAxisNumeric[9], ActionAxisNumericRow, 9),
    numeric("ActionAxisShearY", &ActionAxisNumeric[10], ActionAxisNumericRow, 10),
    numeric("ActionAxisShearZ", &ActionAxisNumeric[11], ActionAxisNumericRow, 11),
    row("ActionPropScalingMode", Toggle, 0x20b, &ActionPropScalingMode, nullptr, nullptr, 1),
    numeric("ActionLightPosX", &ActionLightNumeric[0], ActionLightNumericRow, 0),
    numeric("ActionLightPosY", &ActionLightNumeric[1], ActionLightNumericRow, 1),
    numeric("ActionLightPosZ", &ActionLightNumeric[2], ActionLightNumericRow, 2),
    numeric("ActionLightRotX", &ActionLightNumeric[3], ActionLightNumericRow, 3),
    numeric("ActionLightRotY", &ActionLightNumeric[4], ActionLightNumericRow, 4),
    numeric("ActionLightRotZ", &ActionLightNumeric[5], ActionLightNumericRow, 5),
    numeric("ActionLightIntensity", &ActionLightNumeric[6], ActionLightNumericRow, 6),
    numeric("ActionLightRed", &ActionLightNumeric[7], ActionLightNumericRow, 7),
    numeric("ActionLightGreen", &ActionLightNumeric[8], ActionLightNumericRow, 8),
    numeric("ActionLightBlue", &ActionLightNumeric[9], ActionLightNumericRow, 9),
    numeric("ActionLightSpread", &ActionLightNumeric[10], ActionLightNumericRow, 10),
    numeric("ActionLightFalloff", &ActionLightNumeric[11], ActionLightNumericRow, 11),
    colour("ActionLightColor", &ActionLightColor, ActionLightColorRow),
    row("ActionLightEnable", Toggle, 0x20b, &ActionLightEnable, ActionLightEnableChange, nullptr, 1),
    MENU_TABLE_END,
};

