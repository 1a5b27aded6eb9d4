// The keyer module: start-up and configuration, the start from the desktop's clips and from
// another module's instance, the end, the confirmed resets, the one-step undo rows, the
// channel-editor rows and the menu table the menu description file places on the pages.
#include "keyer/keyer.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/eval.h"
#include "base/message.h"
#include "channels/chEdit.h"
#include "channels/channel.h"
#include "colour/histogram.h"
#include "ddr/ddr_menu.h"
#include "frames/memory.h"
#include "imgproc/mp.h"
#include "keyer/keyModule.h"
#include "keyer/keyPipeline.h"
#include "keyer/lasso.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/viewer.h"
#include "shell/vu.h"
#include "zevezazave/frameGeometry.h"

// Sets up the keyer, starts it on the desktop's clips or on an instance and buffers lent by
// another module, and ends it again. Both starts fill KeyRows and KeyBuffers and then run
// startCommon, which rebuilds tables, marks everything stale and loads the inputs. The resets and
// channel rows change the current instance and then rebuild or mark what depends on it. The menu
// table is filled during static initialisation with rows that point straight into KeyRows, so that
// structure must keep its address. KeyInit has to run before KeyStart, as it opens the viewer and
// the instance.
KeyEndFunction KeyEndCallback = nullptr;
int32_t KeyCalledIndirect = 0;
// Filled by KeySelect after a successful selection and used by KeySame to find the same clips
// again.
ClipSet KeyClipSet{};

namespace {
constexpr int MessageKeyerInit = 180, MessageKeyerStarted = 181, MessageReset = 185, MessageLeave = 186;

// A missing clip counts as 0 frames, so it cannot lengthen the range in KeyStart.
int32_t clipFrames(const ClipStruct* clip) { return clip ? clip->Frames : 0; }

// What both starts share once the slots, the frame and the frame count are set.
void startCommon() {
  if (KeyViewer) {
    ViewingSetViewer(KeyViewer);
    VuSetBuffer(KeyBuffers.viewer);
  }
  KeyToMenus();
  KeyStruct* k = KeyCurrent;
  CeSetCurrentFrame(k->editor, KeyCurrentFrame());
  // Forced, so that the channels are evaluated at the start frame even when the instance has its
  // update mode off.
  KeySetFrame(KeyCurrentFrame(), 1);
  LassoSet(k->maskLasso);
  LassoSetModified(1);
  KeyLassoActivate();
  KeyBuildSuppressTables(k);
  KeyBuildMatteCurveTables(k);
  // Comes before KeyBuildChanTable, which copies its entries from the output table.
  KeyBuildOutputLut();
  if (k->keyRange == 3) KeyBuildChanTable();
  KeyBuildLuts();
  KeyMarkAllStale();
  // The front and back mattes are another module's buffers (or the caller's): with the crop
  // box on only its inside is rebuilt, so the rest gets the cleared matte's value first.
  if (k->cropOn) {
    // The mask is rendered first because the area outside the crop box is cleared with the mask
    // settings in force.
    if (k->maskOn) KeyRenderMask();
    KeyClearOutsideCrop();
  }
  // Frames count from 1, so -1 matches none and pictures of an earlier session are not taken as
  // current.
  CurrentFrontFrame = CurrentBackFrame = CurrentMatteFrame = -1;
  KeyLoadInputs();
  KeyBackup();
  KeyBackup();
  shademodel(GOURAUD);
  CursorChange(1);
}

void prepareStart() {
  // Mode 0 makes KeyMatteOutput write the first byte of four-byte pixels, the layout the views
  // draw.
  KeyEngineMode = 0;
  KeyChInitDisplay = 1;
  KeySuppressDisplay = {1, 1};
  KeyMatteDisplay = {1, 1};
}
}  // namespace

// ---- start-up and configuration ----

char KeyDirectory[KeyPathSize] = "";
char KeyExtension[LibraryExtensionSize] = "key";

// An argument missing from the configuration line leaves the directory or extension at its earlier
// value.
void KeyPath() {
  if (EvalChar[1]) ConfigCopyArgument(KeyDirectory, sizeof KeyDirectory, EvalChar[1], "Key", "directory");
  if (EvalChar[2]) ConfigCopyArgument(KeyExtension, sizeof KeyExtension, EvalChar[2], "Key", "extension");
}

const ConfigCommand KeyConfigCommands[] = {{"Key", 2, 0, KeyPath}, {nullptr, 0, 0, nullptr}};
int KeyConfig(const char* line) { return ConfigParseCommands(line, KeyConfigCommands); }

void KeyInit() {
  MessageDisplay(MessageKeyerInit);
  KeySetValueRanges();
  KeyViewer = ViewingOpen();
  // The viewer's window is the picture between the two columns of the pages, so that its
  // redraws leave the pages' items alone.
  const int32_t centre = (GraphicsMaxX + 1) / 2;
  // Both edges belong to the window: with GraphicsMaxX 1279 the centre is 640 and the window runs
  // from 275 to 1004, 730 pixels.
  KeyViewer->WindowLeft[1] = centre - 365;
  KeyViewer->WindowRight[1] = centre + 364;
  KeyViewer->WindowWidth[1] = 730;
  ViewingSetViewer(KeyViewer);
  ViewingSetDisplayFunction(KeyViewDisplay);
  ViewingSetPCFunction(KeyViewPointer);
  ViewingSetGhostFunction(KeyViewGhost);
  ViewingSetContextFunction(KeyViewContext);
  ViewingKeyboardSet(KeyViewInput, KeyViewKey);
  // The sample box and the instance are created once; a second call keeps the existing ones and
  // their settings.
  if (!KeySampleBox) KeySampleBox = LassoAllocate(LassoModeBox);
  if (!KeyInstance) KeyInstance = KeyOpen();
  KeyBuildPipelineTables();
  KeyMatteCurveNumbers();
}

void KeyUnInit() {}

// ---- the picture ----

namespace {
// The Animation page keeps the picture left of its curve editor.
ViewingWindowNarrowing animationPage;
}  // namespace

void KeyPictureDisplay() {
  // The page's curve editor stands from 175 right of the screen's centre.
  animationPage.apply(ViewingGetCurrentViewer(), KeyRows.setMenu == 3, (GraphicsMaxX + 1) / 2 + 174);
  ViewingDisplay();
}

// ---- start and end ----

void KeyStart() {
  MessageDisplay(MessageKeyerStarted);
  prepareStart();
  KeyIndirect = 0;
  KeyIndirectLoaders = {};
  KeyEndCallback = nullptr;
  KeyCurrent = KeyInstance;
  // The longest of the three clips sets the range, with 1 as the floor so that the clamp below has
  // valid bounds when no clip is there.
  const int32_t frames =
      std::max({clipFrames(FrontClipPtr), clipFrames(BackClipPtr), clipFrames(MatteClipPtr), 1});
  KeyRows.frames.Value = frames;
  // The field's limit can grow but not shrink, so a short clip does not lower a larger limit set
  // before.
  KeyRows.frames.Max = std::max(KeyRows.frames.Max, frames);
  KeyRows.frame.Max = frames;
  // FrontFrame counts from 0 and the keyer from 1. With FrontFrame 40 and 30 frames, the start is
  // on frame 30.
  KeyRows.frame.Value = std::clamp(FrontFrame + 1, 1, frames);
  KeyBufferSet& b = KeyBuffers;
  b.front = FrameA, b.back = FrameB, b.result = FrameC, b.keyIn = FrameD, b.keyInFiltered = FrameE;
  b.view = FrameF;
  // The matte plane is taken from the view's own buffer, so the two share FrameF and must be
  // handled as one allocation.
  b.matte = FrameF ? KeyMatteFromBuffer(FrameF) : nullptr;
  b.frontMatte = FrameG, b.backMatte = FrameH, b.converted = FrameI;
  b.mask = FrameJ ? KeyMatteFromBuffer(FrameJ) : nullptr;
  // The second spare is a buffer of its own: the colour module writes its hue source there,
  // which must not be the back matte.
  b.spare[0] = FrameK, b.spare[1] = FrameQ, b.spare[2] = FrameL, b.spare[3] = FrameM, b.spare[4] = FrameN;
  b.viewer = FrameO, b.cache = FrameP;
  startCommon();
}

void KeyIndirectCall(KeyStruct* instance, uint8_t* front, uint8_t* back, uint8_t* keyIn, uint8_t* result,
                     uint8_t* keyInFiltered, uint8_t* view, uint8_t* frontMatte, uint8_t* backMatte,
                     uint8_t* converted, uint8_t* spare, uint8_t* cache, uint8_t* viewer, int32_t frame,
                     int32_t frames, KeyInputLoader frontLoader, KeyInputLoader backLoader,
                     KeyInputLoader keyInLoader, KeyEndFunction end, int32_t calledIndirect) {
  // A null instance returns before anything changes, so a keyer already running keeps its state.
  if (!instance) return;
  MessageDisplay(MessageKeyerStarted);
  prepareStart();
  KeyIndirect = 1;
  // Remembered apart from KeyIndirect, since KeyEnd uses it to decide on the confirmation and on
  // the return to the calling menu.
  KeyCalledIndirect = calledIndirect;
  KeyCurrent = instance;
  frames = std::max(frames, 1);
  KeyRows.frames.Value = frames;
  KeyRows.frames.Max = std::max(KeyRows.frames.Max, frames);
  KeyRows.frame.Max = frames;
  KeyRows.frame.Value = std::clamp(frame, 1, frames);
  KeyBufferSet& b = KeyBuffers;
  b.front = front, b.back = back, b.keyIn = keyIn, b.result = result, b.keyInFiltered = keyInFiltered;
  b.view = view;
  b.matte = view ? KeyMatteFromBuffer(view) : nullptr;
  // The mask shares the filtered key-in's buffer here, whereas KeyStart takes it from FrameJ.
  b.mask = keyInFiltered ? KeyMatteFromBuffer(keyInFiltered) : nullptr;
  b.frontMatte = frontMatte, b.backMatte = backMatte, b.converted = converted;
  // Four of the five spares are buffers the keyer uses itself. Whatever the colour module writes
  // into them replaces the filtered key-in, both mattes and the converted key-in, so these must be
  // rebuilt after a front correction.
  b.spare[0] = keyInFiltered, b.spare[1] = frontMatte, b.spare[2] = backMatte, b.spare[3] = converted;
  b.spare[4] = spare;
  b.cache = cache, b.viewer = viewer;
  // Set before startCommon, which already loads the inputs of the first frame.
  KeyIndirectLoaders = {frontLoader, backLoader, keyInLoader};
  KeyEndCallback = end;
  startCommon();
}

void KeySelect() {
  int16_t mask = 0x27;
  // A refused selection aborts here, so the clip set saved earlier stays valid for KeySame.
  if (!ClipSelectInd(&mask, 6)) ErrorAbort();
  ClipSetSave(&KeyClipSet);
  KeyStart();
}

void KeySame() {
  if (!ClipSelect(0x20, 6)) ErrorAbort();
  ClipSetFind(&KeyClipSet);
  KeyStart();
}

// Takes the keyer's hooks off the shell, hands the frame back to an indirect caller, clears the
// overlay planes and finally returns to the calling menu when there is one. The return comes last
// because the steps before it still work on the keyer's screen.
void KeyEnd() {
  if (KeyCalledIndirect && PickItem && PickItem->TitleCurrent == 1) {
    // A refusal abandons the pick, so the End item's pop does not leave the menu: the keyer
    // stays on it, still keying for its caller.
    MessageDisplay(MessageLeave);
    if (!MenuCheckConfirm(nullptr)) ErrorAbort();
  }
  animationPage.restore();
  KeyboardClear();
  // Both hooks point at keyer code and would go on running in the next module.
  IdleFunction = nullptr;
  MenuGhostFunction = nullptr;
  ReelReDraw = 1;
  MpSpanSetBox(0);  // the key's crop box is the keyer's own: the next module gets the whole frame
  if (KeyIndirect) {
    // The callback is copied and the indirect state cleared before the call, so a callback that
    // starts the keyer again does not have its new state wiped on return.
    const KeyEndFunction end = KeyEndCallback;
    KeyIndirect = 0;
    KeyEndCallback = nullptr;
    KeyIndirectLoaders = {};
    if (end) end(KeyRows.frame.Value);
  }
  GraphicsScreenMask();
  drawmode(PUPDRAW);
  color(0);
  clear();
  // Drawing goes back to the normal planes; left in the pop-up planes, later drawing would miss
  // the picture.
  drawmode(NORMALDRAW);
  if (KeyCalledIndirect) {
    // Cleared before the menu changes, so the next ordinary start does not ask for confirmation or
    // try to return to a caller.
    KeyCalledIndirect = 0;
    MenuReturnToCaller();
  }
}

// ---- resets ----

namespace {
// Run after settings change: the rows take the instance's values, then both table sets are
// rebuilt, which also marks the matte stale.
void rebuild() {
  KeyToMenus();
  KeyBuildLuts();
  KeyBuildOutputLut();
}

// Indexed like keyRange: 0 RGB, 1 YUV, 2 HLS. Any other index gives null, which makes
// KeyResetSpace do nothing.
KeySpaceChannels* spaceChannels(KeyStruct* k, int32_t space) {
  KeySpaceChannels* c[3] = {&k->channels.rgb, &k->channels.yuv, &k->channels.hls};
  return space >= 0 && space < 3 ? c[space] : nullptr;
}
KeySpaceState* spaceState(KeyStruct* k, int32_t space) {
  KeySpaceState* s[3] = {&k->rgb, &k->yuv, &k->hls};
  return space >= 0 && space < 3 ? s[space] : nullptr;
}

void clearGroup(ChannelStruct* group) {
  ChClear(group);
  ChResetToDefault(group);
}

// Runs `reset` only when the user confirms the picked reset row.
template <void (*Reset)()>
void confirmed() {
  // As a template argument, the reset becomes part of a plain function pointer, which is what a
  // menu row can hold. A refusal leaves settings and the undo copy untouched.
  MessageDisplay(MessageReset);
  if (!MenuCheckConfirm(nullptr)) return;
  Reset();
  MenuDisplay();
}
template <int Space>
void resetSpace() {
  KeyResetSpace(Space);
}
}  // namespace

void KeyResetSpace(int32_t space) {
  KeyStruct* k = KeyCurrent;
  KeySpaceChannels* c = k ? spaceChannels(k, space) : nullptr;
  if (!c) return;
  // Taken before the first change, so that undo brings back the settings as they were; the other
  // resets keep the same order.
  KeyBackup();
  clearGroup(c->spaceGroup);
  KeySpaceState* s = spaceState(k, space);
  // Without a key, ColourWorker fills the matte with 255 until a new colour is picked.
  s->keySet = 0;
  s->plotOn = 0;
  rebuild();
}

void KeyResetDiff() {
  KeyStruct* k = KeyCurrent;
  if (!k) return;
  KeyBackup();
  clearGroup(k->channels.chanGroup);
  // Channel 2 makes byte 0, blue, the key component, and chanMore 0 compares it with the larger of
  // green and red.
  k->chanChannel = 2;
  k->chanMore = 0;
  KeyBuildChanTable();
  rebuild();
}

void KeyResetMatte() {
  KeyStruct* k = KeyCurrent;
  if (!k) return;
  KeyBackup();
  clearGroup(k->channels.matteGroup);
  // Switches off the steps that follow the raw matte. The numeric widths are not set here; what
  // belongs to the group's channels was reset above.
  k->erodeOn = k->shrinkOn = k->invertOn = k->matteFilter = 0;
  HistReset(k->histogram);
  // The fields take the widget's levels; the leaves were reset with the group, and would be
  // keyed again through the fields.
  KeyHistoReadPoints();
  rebuild();
  KeyDirty.matteStale = 1;
}

void KeyResetMask() {
  KeyStruct* k = KeyCurrent;
  if (!k) return;
  KeyBackup();
  clearGroup(k->channels.maskGroup);
  // Mode 2 without matte inversion cuts the front matte by the mask and adds the mask to the back
  // matte.
  k->maskOn = 0, k->maskMode = 2, k->maskInterp = 1, k->featherOn = 0, k->featherWidth = 2, k->maskFilter = 0;
  KeyToMenus();
  LassoSet(k->maskLasso);
  // The lasso keeps its own copy of the active state, feather, interpolation and shape keys, so
  // each is set again; resetting the instance alone would leave the old shape on screen.
  LassoSetActive(k->maskOn);
  LassoSetFeather(k->featherOn, float(k->featherWidth));
  LassoKeyRemoveAll();
  LassoKeyInterp(k->maskInterp);
  LassoSetHandles(1);
  KeyDirty.maskStale = 0;
  KeyDirty.outputsStale = 1;
  KeyToMenus();
  // The mask enters at the output stage, so rendering it and rebuilding the two outputs is enough
  // and the raw matte is not keyed again. KeyBuildMatteOutputs also clears outputsStale.
  KeyRenderMask();
  KeyLassoDraw();
  KeyBuildMatteOutputs();
}

void KeyResetAll() {
  KeyStruct* k = KeyCurrent;
  if (!k) return;
  KeyBackup();
  KeyClear(k);
  // Tables are rebuilt from the cleared settings before the inputs are loaded; everything is
  // marked stale last, whatever the load left flagged.
  rebuild();
  KeyLoadInputs();
  KeyMarkAllStale();
}

void KeyPreview() {
  LassoClear();
  DdrStart();
}

// ---- undo and the channel-editor rows ----

namespace {
void undoRow() {
  KeyUndo();
  // The restored settings may hold another key or tolerance, so the component tables are built
  // again from them; this also marks the matte stale.
  KeyBuildLuts();
  MenuDisplay();
}

// Null before an instance is current; the rows below test for it and then do nothing.
ChannelEditorStruct* editor() { return KeyCurrent ? KeyCurrent->editor : nullptr; }

void redrawEditor() {
  KeyChEditorDraw();
  GraphicsScreen();
  swapbuffers();
}

// Every selected leaf under the editor's top-level channel.
template <class Visit>
void selectedLeaves(Visit visit) {
  ChannelEditorStruct* e = editor();
  if (!e) return;
  ChannelStruct* top = CeGetTopLevelChannel(e);
  int32_t depth = 0;
  // Walks the whole tree under the top channel. Groups are passed over even when selected, as keys
  // and curve types are set on leaves.
  for (ChannelStruct* c = top; c; c = ChGetNext(top, c, &depth))
    if (!ChIsGroup(c) && ChGetSelected(c)) visit(c);
}

void chSetKey() {
  KeyStruct* k = KeyCurrent;
  if (!k) return;
  selectedLeaves([&](ChannelStruct* c) {
    // The shapes channel stands for lasso outlines, so its key has to store a shape through the
    // mask code instead of a number through ChKey.
    if (c == k->channels.maskShapes) KeyMaskSetShapeKey();
    else ChKey(c, KeyCurrentFrame(), 1);
  });
  // Set even when nothing was selected; the cost is one more keying pass.
  KeyDirty.matteStale = 1;
  MenuDisplay();
}

void chRemoveKey() {
  KeyStruct* k = KeyCurrent;
  if (!k) return;
  selectedLeaves([&](ChannelStruct* c) {
    // Shape keys leave through the mask code, which deals with the outline along with the
    // channel's key.
    if (c == k->channels.maskShapes) KeyMaskRemoveShapeKey();
    else ChRemoveKey(c, KeyCurrentFrame());
  });
  KeyDirty.matteStale = 1;
  MenuDisplay();
}

void chMode() {
  if (!KeyCurrent) return;
  KeyCurrent->chMode = KeyRows.chMode;
  KeyChSetEditMode(KeyCurrent->editor, KeyCurrent->chMode);
  MenuDisplay();
}

void chToggleViews() {
  ChannelEditorStruct* e = editor();
  if (!e) return;
  // Any canvas other than the spline one switches to the spline canvas, so the track canvas is
  // reached from there alone.
  if (CeGetCurrentCanvas(e) != CeGetSplineCanvas(e)) CeSetSplineCanvas(e);
  else CeSetTrackCanvas(e);
  redrawEditor();
}

void chFrameAll() {
  if (editor()) CeFrameCanvas(editor(), 0);
}
void chFrameSelection() {
  if (editor()) CeFrameCanvas(editor(), 1);
}

void chResetSelected() {
  if (!editor()) return;
  // Saves the settings first, so KeyChUndo can bring back the channels reset here.
  KeyBackup();
  CeSelectedChannelReset(editor());
  KeyCheckChanges();
  redrawEditor();
}

void chResetAll() {
  if (!editor()) return;
  KeyBackup();
  CeChannelReset(editor(), CeGetTopLevelChannel(editor()));
  CeResetTrackCanvas(editor());
  KeyCheckChanges();
}

void chCopy() {
  if (editor()) CeCopyChannel(editor());
}
void chPaste() {
  // A missing editor and a refused paste both ring the bell, and the change check is skipped
  // because no channel was altered.
  if (!editor() || !CePasteChannel(editor())) {
    ringbell();
    return;
  }
  KeyCheckChanges();
}

void chInterp() {
  if (!KeyCurrent) return;
  // Kept on the instance as well as set on the selected leaves, so the menu's choice survives when
  // nothing is selected.
  KeyCurrent->interpType = KeyRows.interpType;
  selectedLeaves([](ChannelStruct* c) { ChSetInterpType(c, KeyCurrent->interpType); });
  redrawEditor();
}
void chExtrap() {
  if (!KeyCurrent) return;
  KeyCurrent->extrapType = KeyRows.extrapType;
  selectedLeaves([](ChannelStruct* c) { ChSetExtrapType(c, KeyCurrent->extrapType); });
  redrawEditor();
}
void chAutoKey() {
  if (KeyCurrent) KeyCurrent->autoKey = KeyRows.autoKey;
}
void chUpdateMode() {
  // With the mode off, an unforced KeySetFrame moves the editor's frame but does not evaluate the
  // channels.
  if (KeyCurrent) KeyCurrent->updateMode = KeyRows.updateMode;
}
void chEdit() {
  if (editor()) CeHandlePointerPress(editor());
}
// Each curve editor has its own ghost function, because the cursor depends on the edit mode of the
// editor under the pointer.
void chGhost(int32_t) {
  if (editor()) KeySetEditCursor(editor());
}
void curvesGhost(int32_t) {
  if (KeyCurrent) KeySetEditCursor(KeyCurrent->suppressEditor);
}
void matteCurvesGhost(int32_t) {
  if (KeyCurrent) KeySetEditCursor(KeyCurrent->matteCurvesEditor);
}
void defaultGhost(int32_t) { CursorChange(-1); }

// ---- row adapters ----

// Field rows by reason code: the tolerance and softness fields of the current space.
enum Side { LowTol, HighTol, LowSoft, HighSoft };
template <int C, int S>
void spaceField(int32_t code) {
  // The space is looked up at the time of the call, so one handler per component and side serves
  // all three spaces. With range 3 or no instance it does nothing.
  KeySpaceFields* spaces[3] = {&KeyRows.rgb, &KeyRows.yuv, &KeyRows.hls};
  const int32_t r = KeyCurrent ? KeyCurrent->keyRange : -1;
  if (r < 0 || r > 2) return;
  KeySpaceFields* f = spaces[r];
  NumericRecord* fields[4] = {&f->lowTol[C], &f->highTol[C], &f->lowSoft[C], &f->highSoft[C]};
  KeyComponentFieldRow(code, fields[S], C);
}

// The component is a template argument because a button's action takes no parameters.
template <int C>
void sampleComponent() {
  KeySampleComponent(C);
}
template <int C>
void rangeBar() {
  KeyRangeBar(C);
}
template <int S>
void setKeyColour() {
  KeySetKeyColourRow(S);
}
void toleranceMore() { KeyToleranceDrag(0); }
void toleranceLess() { KeyToleranceDrag(1); }
void softnessMore() { KeySoftnessDrag(0); }
void softnessLess() { KeySoftnessDrag(1); }

// The member pointer picks the field of KeyRows, so four rows share one handler and each passes
// its own record to the check.
template <NumericRecord KeyMenuValues::*Field>
void histoField(int32_t code) {
  KeyHistoFieldCheck(code, &(KeyRows.*Field));
}
void maskFilterWidth(int32_t code) { KeyMaskFilterSizeRow(code, &KeyRows.maskFilterWidth, FrameWidth); }
void maskFilterHeight(int32_t code) { KeyMaskFilterSizeRow(code, &KeyRows.maskFilterHeight, FrameHeight); }
void maskSelect() { KeyMaskRow(); }
void frameRow(int32_t code) { KeyFrameRow(code); }
void framesRow(int32_t code) { KeyFramesRow(code); }

constexpr uint32_t Button = MENU_BUTTON, Toggle = MENU_TOGGLE, Int = MENU_INT, Float = MENU_FLOAT;

// Uses a function's address as the row's data, which gives rows without a value something to be
// found by: the frame rows call MenuUpdate with the address of KeyChEditDisplay.
void* own(void (*f)()) { return reinterpret_cast<void*>(f); }

// The bounds of the feather width, an integer of the menu's values.
NumericRecord FeatherWidthBounds = [] {
  NumericRecord r{};
  // The value starts at 2, as in KeyResetMask; the upper bound is the lasso's own limit.
  r.Value = 2, r.Min = 0, r.Max = LassoFeatherMax, r.Step = 1.0f;
  return r;
}();

// The value tells apart rows that share one variable: the seven KeyShow rows all point at
// displayMode and differ in the mode each one sets.
MenuFunctionRecord row(const char* name, uint32_t kind, uint32_t attributes, void* data, MenuAction action,
                       int32_t value = 0, void (*display)() = nullptr, void (*ghost)(int32_t) = nullptr) {
  return MenuFunctionRecord{name, kind, attributes, data, action, nullptr, value, display, MenuPickRect, ghost};
}
MenuFunctionRecord button(const char* name, void (*action)(), uint32_t attributes = 0x1a) {
  return row(name, Button, attributes, nullptr, action);
}
// The value 1 is what the variable holds when the toggle is on.
MenuFunctionRecord toggle(const char* name, int32_t* data, void (*action)()) {
  return row(name, Toggle, 0x213, data, action, 1);
}
MenuFunctionRecord field(const char* name, NumericRecord* data, void (*action)(int32_t)) {
  return row(name, Int, 0x226, data, action);
}

// The 31 rows of one colour space, in table order.
template <int S>
void spaceRows(std::vector<MenuFunctionRecord>& r, const char* space, KeySpaceFields& f) {
  // The records keep bare pointers to the names, so the strings must outlive the table and stay
  // where they are. Adding to the end of a deque does not move its elements; a vector could move
  // them and break earlier pointers.
  static std::deque<std::string> names;
  auto name = [&](const std::string& n) {
    // Space "RGB" and "RHigh" give "KeyRGBRHigh". The menu description finds rows by these names,
    // so a change of spelling here loses the row.
    names.push_back(std::string("Key") + space + n);
    return names.back().c_str();
  };
  // Needs a space name of at least three letters, one for each component.
  const char letters[3] = {space[0], space[1], space[2]};
  for (int c = 0; c < 3; ++c) {
    // The High and Low toggles of a component share one flag, so switching either switches both
    // sides.
    r.push_back(toggle(name(std::string(1, letters[c]) + "High"), &f.flag[c], KeyComponentRow));
    r.push_back(toggle(name(std::string(1, letters[c]) + "Low"), &f.flag[c], KeyComponentRow));
  }
  using Handler = void (*)(int32_t);
  // Template instances cannot be chosen by a run-time index, so each is listed here and the loops
  // below pick by component.
  const Handler high[3] = {spaceField<0, HighTol>, spaceField<1, HighTol>, spaceField<2, HighTol>};
  const Handler low[3] = {spaceField<0, LowTol>, spaceField<1, LowTol>, spaceField<2, LowTol>};
  const Handler highSoft[3] = {spaceField<0, HighSoft>, spaceField<1, HighSoft>, spaceField<2, HighSoft>};
  const Handler lowSoft[3] = {spaceField<0, LowSoft>, spaceField<1, LowSoft>, spaceField<2, LowSoft>};
  for (int c = 0; c < 3; ++c) {
    r.push_back(field(name(std::string(1, letters[c]) + "HighTolerance"), &f.highTol[c], high[c]));
    r.push_back(field(name(std::string(1, letters[c]) + "LowTolerance"), &f.lowTol[c], low[c]));
  }
  for (int c = 0; c < 3; ++c) {
    r.push_back(field(name(std::string(1, letters[c]) + "HighSoftness"), &f.highSoft[c], highSoft[c]));
    r.push_back(field(name(std::string(1, letters[c]) + "LowSoftness"), &f.lowSoft[c], lowSoft[c]));
  }
  void (*samples[3])() = {sampleComponent<0>, sampleComponent<1>, sampleComponent<2>};
  void (*bars[3])() = {rangeBar<0>, rangeBar<1>, rangeBar<2>};
  for (int c = 0; c < 3; ++c)
    r.push_back(row(name(std::string("SampleTol") + letters[c]), Button, 0x213, &f.lowTol[c], samples[c], 0, bars[c]));
  // S is the space index known to spaceChannels, not the position of this call in the table.
  r.push_back(row(name("SetKeyColor"), Button, 0xa, &f.keyColour, setKeyColour<S>, 0, KeyKeyColourDisplay));
  r.push_back(button(name("PlotColor"), KeyPlotColour));
  r.push_back(button(name("SetTolColor"), KeyToleranceFromColour));
  r.push_back(button(name("SetTolMore"), toleranceMore));
  r.push_back(button(name("SetTolLess"), toleranceLess));
  r.push_back(button(name("SetSoftColor"), KeySoftnessFromColour));
  r.push_back(button(name("SetSoftMore"), softnessMore));
  r.push_back(button(name("SetSoftLess"), softnessLess));
  r.push_back(button(name("Undo"), undoRow));
  // The reset is bound to space S, whatever range is current when the row is picked.
  r.push_back(button(name("Reset"), confirmed<resetSpace<S>>));
}

std::vector<MenuFunctionRecord> rows() {
  // The rows take addresses inside KeyRows, so the menu edits these values directly and each
  // action then copies them into the instance.
  KeyMenuValues& v = KeyRows;
  std::vector<MenuFunctionRecord> r = {
      button("KeySelect", KeySelect, 0x29a),
      {"KeySame", Button, 0x21a, nullptr, KeySame, ErrorAbort, 0, nullptr, MenuPickRect, nullptr},
      button("KeyEnd", KeyEnd, 0x29a),
      {"KeyDisplay", Button, 0, nullptr, ViewingPC, nullptr, 0, KeyPictureDisplay, ViewingMenuPickBuffer,
       [](int32_t) { ViewingGhost(); }},
      row("KeyerCalledIndirect", Toggle, 0x213, &KeyCalledIndirect, nullptr, 1),
      button("KeyProcess", KeyDoProcess),
      button("KeyResetAll", confirmed<KeyResetAll>),
      row("KeySetMenu", Int, 0x213, &v.setMenu, KeySetMenuRow),
      row("KeyMatteMenu", Int, 0x213, &v.matteMenu, KeyMatteMenuRow),
      row("KeyRangeMenu", Int, 0x213, &v.keyRange, KeyRangeMenuRow),
      row("KeyLoad", MENU_STRING, 0x28e, &KeyLibraryLoad, KeyLibraryOpen),
      row("KeySave", MENU_STRING, 0x28e, &KeyLibrarySave, KeyLibraryOpen),
      row("KeyRemove", MENU_STRING, 0x28e, &KeyLibraryRemove, KeyLibraryOpen),
      row("KeyShowFront", Int, 0x203, &v.displayMode, KeyShowMode, 0),
      row("KeyShowKeyIn", Int, 0x203, &v.displayMode, KeyShowMode, 2),
      row("KeyShowBack", Int, 0x203, &v.displayMode, KeyShowMode, 1),
      row("KeyShowKey", Int, 0x203, &v.displayMode, KeyShowMode, 4),
      row("KeyShowBackKey", Int, 0x203, &v.displayMode, KeyShowMode, 6),
      row("KeyShowResult", Int, 0x203, &v.displayMode, KeyShowMode, 3),
      row("KeyShowComp", Int, 0x203, &v.displayMode, KeyShowMode, 5),
      row("KeyCompColor", MENU_COLOR, 0x206, &v.compColour, KeyCompColorRow, 0, MenuDrawColor),
      row("KeyRectSample", Button, 0x213, nullptr, KeyRectSample),
  };
  // The index must match the fields passed with it: 1 with yuv, 0 with rgb, 2 with hls. A mismatch
  // would let a space's Reset row clear the channels of another.
  spaceRows<1>(r, "YUV", v.yuv);
  spaceRows<0>(r, "RGB", v.rgb);
  spaceRows<2>(r, "HLS", v.hls);
  const std::vector<MenuFunctionRecord> rest = {
      field("KeyGlobalSoftness", &KeyGlobalSoftnessField, KeyGlobalSoftness),
      field("KeyGlobalTolerance", &KeyGlobalToleranceField, KeyGlobalTolerance),
      row("KeyDIFFMenu", Int, 0x213, &v.chanChannel, KeyDiffRow),
      toggle("KeyDIFFMore", &v.chanMore, KeyDiffRow),
      field("KeyDIFFSoft", &v.diffSoft, KeyDiffSoftRow),
      button("KeyDIFFReset", confirmed<KeyResetDiff>),
      row("KeyHisto", Button, 0x29a, own(KeyHisto), KeyHisto, 0, KeyHistoDisplay, defaultGhost),
      row("KeyHistoZoom", Float, 0x226, &v.histoZoom, KeyHistoZoomRow),
      field("KeyHistoMinInput", &v.histoMinIn, histoField<&KeyMenuValues::histoMinIn>),
      field("KeyHistoMaxInput", &v.histoMaxIn, histoField<&KeyMenuValues::histoMaxIn>),
      field("KeyHistoMinOutput", &v.histoMinOut, histoField<&KeyMenuValues::histoMinOut>),
      field("KeyHistoMaxOutput", &v.histoMaxOut, histoField<&KeyMenuValues::histoMaxOut>),
      field("KeyErodeWidth", &v.erodeWidth, KeyErodeWidthRow),
      toggle("KeyErode", &v.erodeOn, KeyErodeRow),
      field("KeyShrinkWidth", &v.shrinkWidth, KeyShrinkWidthRow),
      toggle("KeyShrink", &v.shrinkOn, KeyShrinkRow),
      toggle("KeyInvert", &v.invertOn, KeyInvertRow),
      field("KeyGain", &v.gain, KeyGainRow),
      field("KeyLift", &v.lift, KeyLiftRow),
      toggle("KeyMatteFilter", &v.matteFilter, KeyMatteFilterRow),
      field("KeyMatteFilterWidth", &v.matteFilterWidth, KeyMatteFilterWidthRow),
      field("KeyMatteFilterHeight", &v.matteFilterHeight, KeyMatteFilterHeightRow),
      button("KeyMatteReset", confirmed<KeyResetMatte>),
      button("KeyPreview", KeyPreview, 0x28e),
      row("KeyCompMenu", Int, 0x21b, &v.punch, KeyCompMenuRow),
      field("KeyFilterWidth", &v.filterWidth, KeyFilterWidthRow),
      field("KeyFilterHeight", &v.filterHeight, KeyFilterHeightRow),
      toggle("KeyFilter", &v.keyInFilter, KeyFilterRow),
      toggle("KeyDisplayProcess", &v.displayProcess, nullptr),
      field("KeyFrontSlip", &v.frontSlip, KeySlipRow),
      field("KeyBackSlip", &v.backSlip, KeySlipRow),
      field("KeyKeyInSlip", &v.keyInSlip, KeySlipRow),
      toggle("KeyCrop", &v.cropOn, KeyCropRow),
      button("KeyCropDraw", KeyCropDraw, 0x21a),
      button("KeyCallCorrectFront", KeyCallCorrectFront, 0x21a),
      toggle("KeyCorrectFront", &v.correctFront, KeyCorrectFrontRow),
      row("KeySuppMenu", Int, 0x21b, &v.curvesSupp, KeyCorrectFrontRow),
      toggle("KeyCurvesOn", &v.curvesOn, KeyCorrectFrontRow),
      row("KeyCurves", Button, 0x29a, own(KeyCurvesPress), KeyCurvesPress, 0, KeyCurvesDisplay, curvesGhost),
      row("KeyCurvesSetMenu", Int, 0x213, &v.curvesSetMenu, KeyCurvesSetMenuRow),
      row("KeyCurvesEditMode", Int, 0x21b, &v.curvesEditMode, KeyCurvesEditModeRow),
      button("KeyCurvesPlotColor", KeyCurvesPlotColor, 0x21a),
      button("KeyCurvesFrameAll", KeyCurvesFrameAll, 0x21a),
      button("KeyCurvesUndo", KeyCurvesUndo, 0x21a),
      button("KeyCurvesReset", KeyCurvesReset, 0x21a),
      button("KeyCurvesResetSelected", KeyCurvesResetSelected, 0x21a),
      row("KeyMatteCurves", Button, 0x29a, own(KeyMatteCurvesPress), KeyMatteCurvesPress, 0, KeyMatteCurvesDisplay,
          matteCurvesGhost),
      row("KeyMatteCurvesSetMenu", Int, 0x213, &v.matteCurvesSetMenu, KeyMatteCurvesSetMenuRow),
      row("KeyMatteCurvesEditMode", Int, 0x21b, &v.matteCurvesEditMode, KeyMatteCurvesEditModeRow),
      button("KeyMatteCurvesPlotColor", KeyMatteCurvesPlotColor, 0x21a),
      button("KeyMatteCurvesFrameAll", KeyMatteCurvesFrameAll, 0x21a),
      button("KeyMatteCurvesUndo", KeyMatteCurvesUndo, 0x21a),
      button("KeyMatteCurvesReset", KeyMatteCurvesReset, 0x21a),
      button("KeyMatteCurvesResetSelected", KeyMatteCurvesResetSelected, 0x21a),
      row("KeyMaskSelect", Int, 0x21b, &v.maskMode, maskSelect),
      toggle("KeyMask", &v.maskOn, KeyMaskRow),
      button("KeyMaskDraw", KeyMaskDraw, 0x21a),
      button("KeyMaskAddShape", KeyMaskAddShape, 0x21a),
      button("KeyMaskRemoveShape", KeyMaskRemoveShape, 0x21a),
      toggle("KeyFeather", &v.featherOn, KeyMaskRow),
      {"KeyFeatherWidth", Int, 0x226, &v.featherWidth, KeyFeatherWidthRow, &FeatherWidthBounds, 0, nullptr,
       MenuPickRect, nullptr},
      row("KeyMaskInterpType", Int, 0x21b, &v.maskInterp, KeyMaskInterpTypeRow),
      button("KeyMaskReset", confirmed<KeyResetMask>),
      toggle("KeyMaskFilter", &v.maskFilter, KeyMaskFilterRow),
      field("KeyMaskFilterWidth", &v.maskFilterWidth, maskFilterWidth),
      field("KeyMaskFilterHeight", &v.maskFilterHeight, maskFilterHeight),
      row("KeyChEdit", Button, 0x29a, own(KeyChEditDisplay), chEdit, 0, KeyChEditDisplay, chGhost),
      row("KeyChMode", Int, 0x21b, &v.chMode, chMode),
      button("KeyChSetKey", chSetKey, 0x21a),
      button("KeyChRemoveKey", chRemoveKey, 0x21a),
      button("KeyChUndo", undoRow, 0x21a),
      button("KeyChToggleViews", chToggleViews, 0x21a),
      button("KeyChFrameAll", chFrameAll, 0x21a),
      button("KeyChFrameSelection", chFrameSelection, 0x21a),
      button("KeyChResetSelected", chResetSelected, 0x21a),
      button("KeyChResetAll", chResetAll, 0x21a),
      button("KeyChCopyChannel", chCopy, 0x21a),
      button("KeyChPasteChannel", chPaste, 0x21a),
      row("KeyChInterpType", Int, 0x21b, &v.interpType, chInterp),
      row("KeyChExtrapType", Int, 0x21b, &v.extrapType, chExtrap),
      toggle("KeyChAutoKey", &v.autoKey, chAutoKey),
      toggle("KeyUpdateMode", &v.updateMode, chUpdateMode),
      field("KeyFrame", &v.frame, frameRow),
      field("KeyFrames", &v.frames, framesRow),
      row("KeyTimeLine", Button, 0x212, &v.frame, KeyTimeLine, 0, KeyTimeLineDisplay),
      button("KeyFirst", KeyFirst, 0x21a),
      button("KeyPreviousKey", KeyPreviousKey, 0x21a),
      button("KeyStepBackward", KeyStepBackward, 0x21a),
      button("KeyBackward", KeyBackward, 0x21a),
      button("KeyForward", KeyForward, 0x21a),
      button("KeyStepForward", KeyStepForward, 0x21a),
      button("KeyNextKey", KeyNextKey, 0x21a),
      button("KeyLast", KeyLast, 0x21a),
  };
  // The closing row has to come after these, as it marks the end of the table for the menu code.
  r.insert(r.end(), rest.begin(), rest.end());
  // The viewer's row is picked by its picture; every other row by its rectangle.
  r.push_back(MENU_TABLE_END);
  return r;
}
}  // namespace

// Room for every row and the closing row.
MenuFunctionRecord KeyMenuFunctions[KeyMenuRows + 1] = {};
namespace {
// Runs during static initialisation, after KeyMenuFunctions, which is defined above it in the same
// source. Moving it higher would break that order.
const bool KeyRowsFilled = [] {
  std::vector<MenuFunctionRecord> r = rows();
  // Rows beyond the array's size are dropped, the closing row first among them, so KeyMenuRows
  // must grow with each row added. Entries left over stay zeroed.
  for (size_t i = 0; i < r.size() && i < size_t(KeyMenuRows + 1); ++i) KeyMenuFunctions[i] = r[i];
  return true;
}();
}  // namespace
