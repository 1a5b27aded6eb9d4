/*
 * Builds, resets, copies out and frees a keyer instance, and holds globals that the keyer's
 * functions share. KeyOpen creates the widgets and the channel tree, then calls KeyClear, which
 * sets the starting state and makes the instance KeyCurrent. KeyToMenus copies its switches and
 * the channels' current values into KeyRows, whose fields also supply the ranges of many channels.
 * KeyBackup and KeyUndo keep some of the switches in two alternating snapshots and leave the
 * channels to the channel editor's own backup.
 */
#include "keyer/keyInstance.h"

#include <cstring>

#include "channels/chEdit.h"
#include "channels/channel.h"
#include "colour/colour.h"
#include "colour/corr.h"
#include "colour/histogram.h"
#include "effects/module.h"
#include "shell/pointer.h"
#include "zevezazave/frameGeometry.h"

KeyStruct* KeyCurrent = nullptr;
KeyStruct* KeyInstance = nullptr;
KeyBufferSet KeyBuffers{};
KeyDirtyFlags KeyDirty{1, 1, 1, 1, 1, 1, 1, 1};
int32_t KeyEngineMode = 0, KeyWantFrontMatte = 1, KeyNoHistogram = 0, KeyPlaying = 0;
int32_t KeyIndirect = 0;
KeyIndirectLoaderSet KeyIndirectLoaders{};
Viewer* KeyViewer = nullptr;
KeyStruct KeyUndoSnapshots[2]{};
int32_t KeyUndoIndex = 0;

namespace {
NumericRecord IntField(int32_t value, int32_t min, int32_t max) {
  NumericRecord r{};
  r.Value = value, r.Min = min, r.Max = max, r.Step = 1.0f;
  return r;
}
NumericRecord FloatField(float value, float min, float max, float step) {
  NumericRecord r{};
  r.FloatValue = value, r.FloatMin = min, r.FloatMax = max, r.Step = step;
  return r;
}

// For a field with a leaf made by FieldLeaf, the start value here equals the default given in
// KeyBuildChannels. Change both together, or the menu starts with one value and shows another
// after a KeyClear.
KeyMenuValues InitialRows() {
  KeyMenuValues v{};
  v.frontSlip = v.backSlip = v.keyInSlip = IntField(0, -10000, 10000);
  v.cropX1 = v.cropY1 = v.cropX2 = v.cropY2 = IntField(0, -10000, 10000);
  for (KeySpaceFields* s : {&v.rgb, &v.yuv, &v.hls})
    for (int i = 0; i < 3; ++i) {
      s->lowTol[i] = s->highTol[i] = IntField(0, 0, 255);
      s->lowSoft[i] = s->highSoft[i] = IntField(0, 0, 10000);
    }
  v.filterWidth = v.filterHeight = IntField(1, 0, 1000);
  v.diffSoft = IntField(100, -10000, 10000);
  v.gain = IntField(100, -10000, 10000);
  v.lift = IntField(0, -10000, 10000);
  v.erodeWidth = IntField(1, 1, 100);
  v.shrinkWidth = IntField(1, -10, 10);
  v.histoMinIn = v.histoMinOut = IntField(0, 0, 255);
  v.histoMaxIn = v.histoMaxOut = IntField(255, 0, 255);
  v.matteFilterWidth = v.matteFilterHeight = IntField(1, 0, 1000);
  v.maskFilterWidth = v.maskFilterHeight = IntField(1, 0, 1000);
  v.histoZoom = FloatField(5.0f, 1.0f, 1000.0f, 1.0f);
  v.maskTiming = FloatField(0.0f, 0.0f, 1000.0f, 1.0f);
  v.frame = IntField(1, 1, 1);
  v.frames = IntField(1, 1, 100000);
  return v;
}

// A leaf with a value field takes the field's range as its clipping.
ChannelStruct* FieldLeaf(ChannelStruct* father, const char* name, NumericRecord* field, float value) {
  ChannelStruct* c = KeyAddLeaf(father, name[0], name, field, float(field->Min), float(field->Max));
  ChSetDefaultValue(c, value);
  return c;
}

// The space name needs at least three characters, one for each component: "YUV" gives the groups
// Y, U and V. The key leaves have no value field, because KeySpaceToFields packs the three keys
// into one colour.
void KeyBuildSpaceChannels(ChannelStruct* father, const char* space, KeySpaceChannels& c,
                           KeySpaceFields& f) {
  c.spaceGroup = KeyAddChannel(space, father, nullptr);
  ChannelStruct** keys[3] = {&c.key1, &c.key2, &c.key3};
  for (int i = 0; i < 3; ++i) {
    *keys[i] = KeyAddLeaf(c.spaceGroup, space[i], " _Key", nullptr, 0.0f, 255.0f);
  }
  ChannelStruct** groups[3] = {&c.comp1Group, &c.comp2Group, &c.comp3Group};
  // These rows, fields, templates and letters all run low softness, low tolerance, high tolerance,
  // high softness. KeySpaceChannels declares its members in another order, so keep the four lists
  // in step with each other.
  ChannelStruct** leaves[3][4] = {{&c.lowSoft1, &c.lowTol1, &c.highTol1, &c.highSoft1},
                                  {&c.lowSoft2, &c.lowTol2, &c.highTol2, &c.highSoft2},
                                  {&c.lowSoft3, &c.lowTol3, &c.highTol3, &c.highSoft3}};
  for (int i = 0; i < 3; ++i) {
    const char group[2] = {space[i], 0};
    *groups[i] = KeyAddChannel(group, c.spaceGroup, nullptr);
    ChSetValueClipping(*groups[i], 1, 0.0f, 1.0f);
    NumericRecord* fields[4] = {&f.lowSoft[i], &f.lowTol[i], &f.highTol[i], &f.highSoft[i]};
    const char* templates[4] = {" ow_Soft", " ow_Tol", " igh_Tol", " igh_Soft"};
    const char letters[4] = {'L', 'L', 'H', 'H'};
    for (int j = 0; j < 4; ++j)
      *leaves[i][j] = KeyAddLeaf(*groups[i], letters[j], templates[j], fields[j], 0.0f, 10000.0f);
    ChSetCollapsed(*groups[i], 1);
  }
  ChSetCollapsed(c.spaceGroup, 1);
}

void ResetSpace(KeySpaceState& s) {
  s.keySet = 0;
  s.plotOn = 0;
  s.flag1 = s.flag2 = s.flag3 = 1;
}
}  // namespace

// Filled at run time: code that runs earlier, such as another global's constructor, reads zeros
// here, and channels built then would get empty ranges.
KeyMenuValues KeyRows = InitialRows();

float KeyCurrentFrame() { return float(KeyRows.frame.Value); }

void KeyMarkAllStale() {
  KeyDirty.filterStale = KeyDirty.keyInStale = KeyDirty.matteStale = KeyDirty.maskStale = 1;
  KeyDirty.outputsStale = KeyDirty.viewStale = KeyDirty.frontStale = 1;
}

// A parent must exist before its children, so the calls follow the tree. The defaults set here are
// what ChResetToDefault goes back to in KeyClear. Leaf names repeat between groups (Blur_Width is
// under Setup, Key_Matte and Key_Mask), so a name alone does not identify a channel.
void KeyBuildChannels(KeyStruct* k) {
  KeyChannels& c = k->channels;
  KeyMenuValues& f = KeyRows;
  c.root = KeyAddChannel("Keyer", nullptr, nullptr);
  c.setupGroup = KeyAddChannel("Setup", c.root, nullptr);
  c.keyInBlurWidth = FieldLeaf(c.setupGroup, "Blur_Width", &f.filterWidth, 1);
  c.keyInBlurHeight = FieldLeaf(c.setupGroup, "Blur_Height", &f.filterHeight, 1);
  c.keyRangeGroup = KeyAddChannel("Key_Range", c.root, nullptr);
  KeyBuildSpaceChannels(c.keyRangeGroup, "RGB", c.rgb, f.rgb);
  KeyBuildSpaceChannels(c.keyRangeGroup, "YUV", c.yuv, f.yuv);
  KeyBuildSpaceChannels(c.keyRangeGroup, "HLS", c.hls, f.hls);
  c.chanGroup = KeyAddChannel("CHAN", c.keyRangeGroup, nullptr);
  c.softness = FieldLeaf(c.chanGroup, "Softness", &f.diffSoft, 100);
  c.matteGroup = KeyAddChannel("Key_Matte", c.root, nullptr);
  c.gain = FieldLeaf(c.matteGroup, "Gain", &f.gain, 100);
  c.lift = FieldLeaf(c.matteGroup, "Lift", &f.lift, 0);
  c.erodeWidth = FieldLeaf(c.matteGroup, "Erode_Width", &f.erodeWidth, 1);
  c.shrinkWidth = FieldLeaf(c.matteGroup, "Shrink_Width", &f.shrinkWidth, 1);
  c.histoMinIn = FieldLeaf(c.matteGroup, "Histo_Min_In", &f.histoMinIn, 0);
  c.histoMaxIn = FieldLeaf(c.matteGroup, "Histo_Max_In", &f.histoMaxIn, 255);
  c.histoMinOut = FieldLeaf(c.matteGroup, "Histo_Min_Out", &f.histoMinOut, 0);
  c.histoMaxOut = FieldLeaf(c.matteGroup, "Histo_Max_Out", &f.histoMaxOut, 255);
  c.matteBlurWidth = FieldLeaf(c.matteGroup, "Blur_Width", &f.matteFilterWidth, 1);
  c.matteBlurHeight = FieldLeaf(c.matteGroup, "Blur_Height", &f.matteFilterHeight, 1);
  c.maskGroup = KeyAddChannel("Key_Mask", c.root, nullptr);
  c.maskShapes = KeyAddChannel("Shapes", c.maskGroup, nullptr);
  c.maskBlurWidth = FieldLeaf(c.maskGroup, "Blur_Width", &f.maskFilterWidth, 1);
  c.maskBlurHeight = FieldLeaf(c.maskGroup, "Blur_Height", &f.maskFilterHeight, 1);
  for (ChannelStruct* g : {c.setupGroup, c.chanGroup, c.keyRangeGroup, c.matteGroup, c.maskGroup})
    ChSetCollapsed(g, 1);
}

// The caller owns the result and gives it back through KeyClose. Members set neither here nor in
// KeyClear start as 0 or null. The histogram, editors, lassos and curves must exist before
// KeyClear, which uses them without a check.
KeyStruct* KeyOpen() {
  auto* k = new KeyStruct{};
  k->setMenu = 1;
  k->matteMenu = 0;
  k->keyRange = 3;
  k->displayMode = 3;
  k->displayProcess = 1;
  k->compColour = 0x00FFFFFF;
  k->histogram = HistAllocate();
  HistSetPointerFunction(PointerGet);
  HistSetExposeCallback(k->histogram, KeyHistoExpose, k);
  k->editor = CeAllocate();
  k->updateMode = k->autoKey = 1;
  CeSetPointerFunction(k->editor, PointerGet);
  CeSetPrefFlag(k->editor, 6, 1);
  CeSetExposeCallback(k->editor, KeyChEditorExpose, k);
  CeSetValueUpdateCallback(k->editor, KeyChValueEdit);
  KeyBuildChannels(k);
  CeAddChannel(k->editor, k->channels.root);
  CeSetTopLevelChannel(k->editor, k->channels.root);
  k->frontCorrection = CorrAllocate("KeyFront");
  k->maskLasso = LassoAllocate(LassoModePoly);
  LassoSetDrawCallBack(KeyLassoDraw);
  k->cropLasso = LassoAllocate(LassoModeBox);
  LassoSetVariablesCallBack(KeyCropVariables);
  LassoSetDrawCallBack(KeyLassoDraw);
  KeyCreateSuppressCurves(k);
  KeyCreateMatteCurves(k);
  k->name[0] = 0;
  KeyClear(k);
  return k;
}

// Resets the setup but keeps the panel choices and working preferences: setMenu, matteMenu,
// keyRange, displayMode, compColour, updateMode, autoKey and name stay as they were.
void KeyClear(KeyStruct* k) {
  if (!k) return;
  // KeyCropVariables and KeyLassoDraw are callbacks that act on KeyCurrent and take no instance,
  // so k has to be current before the widgets below are touched.
  KeyCurrent = k;
  CeBackupChannel(k->editor);
  ChClear(k->channels.root);
  ChResetToDefault(k->channels.root);
  k->interpType = 1;
  k->extrapType = 0;
  k->chMode = 0;
  CeSetEditMode(k->editor, 0);
  CeSetCurrentFrame(k->editor, KeyCurrentFrame());
  KeyResetSuppressCurves(k);
  k->curvesEditMode = 0;
  CeSetEditMode(k->suppressEditor, 0);
  KeyResetMatteCurves(k);
  k->matteCurvesEditMode = 0;
  CeSetEditMode(k->matteCurvesEditor, 0);
  k->maskOn = 0;
  k->maskMode = 2;
  k->maskInterp = 1;
  k->featherOn = 0;
  k->featherWidth = 2;
  k->maskFilter = 0;
  ChClear(k->channels.maskGroup);
  ChResetToDefault(k->channels.maskGroup);
  // The lasso calls that follow name no lasso and act on the selected one, so they must stay
  // between this LassoSet and the one for the crop box.
  LassoSet(k->maskLasso);
  LassoSetActive(0);
  LassoSetFeather(k->featherOn, float(k->featherWidth));
  LassoKeyRemoveAll();
  LassoKeyInterp(k->maskInterp);
  LassoSetHandles(1);
  // The mask is off, so there is nothing to render; KeyMaskRow raises the flag again when the mask
  // is switched on. The outputs are stale because they may still include the old mask.
  KeyDirty.maskStale = 0;
  KeyDirty.outputsStale = 1;
  k->punch = 1;
  k->keyInFilter = 0;
  k->frontSlip = k->backSlip = k->keyInSlip = 0;
  LassoSet(k->cropLasso);
  LassoSetHandles(1);
  k->cropOn = 0;
  LassoSetActive(0);
  LassoBoxSetCoordinates(-10000, -10000, 10000, 10000);
  ResetSpace(k->rgb);
  ResetSpace(k->yuv);
  ResetSpace(k->hls);
  k->chanChannel = 2;
  k->chanMore = 0;
  k->erodeOn = k->shrinkOn = k->invertOn = 0;
  HistReset(k->histogram);
  k->histoZoom = 5.0f;
  HistSetCurrentChannel(k->histogram, 0);
  HistSetZoom(k->histogram, 5.0f);
  HistSetMinMaxInput(k->histogram, 0, 0, 255);
  HistSetMinMaxOutput(k->histogram, 0, 0, 255);
  k->matteFilter = 0;
  ColourIndirectResetSetup(k->frontCorrection);
  k->correctFront = 0;
}

// Accepts null or a pointer to null. The widgets go first, while k still holds their pointers. The
// caller's pointer ends as null, so a second call through it does nothing.
void KeyClose(KeyStruct** instance) {
  if (!instance || !*instance) return;
  KeyStruct* k = *instance;
  HistDispose(&k->histogram);
  CeDispose(&k->editor);
  CorrDispose(&k->frontCorrection);
  LassoDeallocate(&k->maskLasso);
  LassoDeallocate(&k->cropLasso);
  KeyDisposeSuppressCurves(k);
  KeyDisposeMatteCurves(k);
  if (KeyCurrent == k) KeyCurrent = nullptr;
  delete k;
  *instance = nullptr;
}

void KeyStructSetSlip(KeyStruct* k, int32_t front, int32_t back, int32_t keyIn) {
  if (!k) return;
  k->frontSlip = front, k->backSlip = back, k->keyInSlip = keyIn;
}

// A null output pointer skips that value; with a null instance the outputs keep what the caller
// put in them.
void KeyStructGetSlip(KeyStruct* k, int32_t* front, int32_t* back, int32_t* keyIn) {
  if (!k) return;
  if (front) *front = k->frontSlip;
  if (back) *back = k->backSlip;
  if (keyIn) *keyIn = k->keyInSlip;
}

// The matte follows a picture of three bytes a pixel and starts at the next multiple of four. For
// a 5 by 3 frame the picture takes 45 bytes, (45 + 3) / 4 gives 12, and the matte starts at byte
// 48.
uint8_t* KeyMatteFromBuffer(void* buffer) {
  const uint32_t bytes = 3u * uint32_t(FrameWidth) * uint32_t(FrameHeight);
  return static_cast<uint8_t*>(buffer) + 4u * ((bytes + 3u) / 4u);
}

namespace {
int32_t Trunc(ChannelStruct* c) { return int32_t(ChGetCurrentValue(c)); }
void ToField(NumericRecord& field, ChannelStruct* c) { field.Value = Trunc(c); }
}  // namespace

const int32_t KeySpaceKeyBytes[3][3] = {{2, 1, 0}, {1, 0, 2}, {0, 1, 2}};

// Each key is cut to eight bits and shifted to its byte. RGB keys 255, 128 and 0 give 0xFF0000,
// 0x8000 and 0, so keyColour is 0xFF8000. In the other records only Value changes, with the
// fraction dropped; range and step stay.
void KeySpaceToFields(const KeySpaceChannels& c, KeySpaceFields& f, const int32_t bytes[3]) {
  ChannelStruct* const keys[3] = {c.key1, c.key2, c.key3};
  f.keyColour = 0;
  for (int i = 0; i < 3; ++i) f.keyColour |= uint32_t(uint8_t(Trunc(keys[i]))) << (8 * bytes[i]);
  ChannelStruct* const lowTol[3] = {c.lowTol1, c.lowTol2, c.lowTol3};
  ChannelStruct* const highTol[3] = {c.highTol1, c.highTol2, c.highTol3};
  ChannelStruct* const lowSoft[3] = {c.lowSoft1, c.lowSoft2, c.lowSoft3};
  ChannelStruct* const highSoft[3] = {c.highSoft1, c.highSoft2, c.highSoft3};
  for (int i = 0; i < 3; ++i) {
    ToField(f.lowTol[i], lowTol[i]);
    ToField(f.highTol[i], highTol[i]);
    ToField(f.lowSoft[i], lowSoft[i]);
    ToField(f.highSoft[i], highSoft[i]);
  }
}

// Overwrites the rows from the instance, so a row value not yet passed to the instance or its
// channel is lost.
void KeyToMenus() {
  KeyStruct* k = KeyCurrent;
  if (!k) return;
  KeyMenuValues& r = KeyRows;
  r.setMenu = k->setMenu, r.matteMenu = k->matteMenu, r.keyRange = k->keyRange;
  r.chanChannel = k->chanChannel, r.chanMore = k->chanMore, r.punch = k->punch;
  r.displayMode = k->displayMode;
  r.frontSlip.Value = k->frontSlip, r.backSlip.Value = k->backSlip, r.keyInSlip.Value = k->keyInSlip;
  r.displayProcess = k->displayProcess, r.compColour = k->compColour;
  r.interpType = k->interpType, r.extrapType = k->extrapType, r.updateMode = k->updateMode;
  r.autoKey = k->autoKey, r.chMode = k->chMode;
  // Keep this ahead of the ChGetCurrentValue reads below, which are given no frame of their own.
  CeSetCurrentFrame(k->editor, KeyCurrentFrame());
  // These three arrays and KeySpaceKeyBytes must list the spaces in the same order, as one index
  // runs through them all.
  const KeySpaceState* states[3] = {&k->rgb, &k->yuv, &k->hls};
  KeySpaceFields* fields[3] = {&r.rgb, &r.yuv, &r.hls};
  const KeySpaceChannels* channels[3] = {&k->channels.rgb, &k->channels.yuv, &k->channels.hls};
  for (int s = 0; s < 3; ++s) {
    fields[s]->flag[0] = states[s]->flag1;
    fields[s]->flag[1] = states[s]->flag2;
    fields[s]->flag[2] = states[s]->flag3;
    KeySpaceToFields(*channels[s], *fields[s], KeySpaceKeyBytes[s]);
  }
  r.erodeOn = k->erodeOn, r.shrinkOn = k->shrinkOn, r.invertOn = k->invertOn;
  r.keyInFilter = k->keyInFilter;
  r.histoZoom.FloatValue = k->histoZoom;
  KeyHistoFromChannels();
  r.matteFilter = k->matteFilter, r.correctFront = k->correctFront;
  r.maskOn = k->maskOn, r.maskMode = k->maskMode, r.maskInterp = k->maskInterp;
  r.featherOn = k->featherOn, r.featherWidth = k->featherWidth, r.maskFilter = k->maskFilter;
  r.cropOn = k->cropOn;
  // The box goes into the lasso and is read back, so the fields show the coordinates as the lasso
  // holds them. The crop lasso stays selected afterwards.
  LassoSet(k->cropLasso);
  LassoBoxSetCoordinates(k->cropX1, k->cropY1, k->cropX2, k->cropY2);
  r.cropX1.Value = LassoBoxGetX1(), r.cropY1.Value = LassoBoxGetY1();
  r.cropX2.Value = LassoBoxGetX2(), r.cropY2.Value = LassoBoxGetY2();
  r.curvesOn = k->curvesOn, r.curvesEditMode = k->curvesEditMode, r.curvesSetMenu = k->curvesSetMenu;
  r.curvesSupp = k->curvesSupp, r.matteCurvesEditMode = k->matteCurvesEditMode;
  r.matteCurvesSetMenu = k->matteCurvesSetMenu;
  const KeyChannels& c = k->channels;
  ToField(r.diffSoft, c.softness);
  ToField(r.filterWidth, c.keyInBlurWidth);
  ToField(r.filterHeight, c.keyInBlurHeight);
  ToField(r.gain, c.gain);
  ToField(r.lift, c.lift);
  ToField(r.erodeWidth, c.erodeWidth);
  ToField(r.shrinkWidth, c.shrinkWidth);
  ToField(r.histoMinIn, c.histoMinIn);
  ToField(r.histoMaxIn, c.histoMaxIn);
  ToField(r.histoMinOut, c.histoMinOut);
  ToField(r.histoMaxOut, c.histoMaxOut);
  ToField(r.matteFilterWidth, c.matteBlurWidth);
  ToField(r.matteFilterHeight, c.matteBlurHeight);
  ToField(r.maskFilterWidth, c.maskBlurWidth);
  ToField(r.maskFilterHeight, c.maskBlurHeight);
  // Kept as a float, unlike the channel values above: the fraction is a position between two mask
  // shapes.
  r.maskTiming.FloatValue = ChGetCurrentValue(c.maskShapes);
  HistSetMinMaxInput(k->histogram, 0, Trunc(c.histoMinIn), Trunc(c.histoMaxIn));
  HistSetMinMaxOutput(k->histogram, 0, Trunc(c.histoMinOut), Trunc(c.histoMaxOut));
}

// Assigns whole records, so the values go back to 0 along with the ranges; the next KeyToMenus
// fills them from the channels.
void KeySetValueRanges() {
  for (KeySpaceFields* s : {&KeyRows.rgb, &KeyRows.yuv, &KeyRows.hls})
    for (int i = 0; i < 3; ++i) {
      s->lowTol[i] = s->highTol[i] = IntField(0, 0, 255);
      s->lowSoft[i] = s->highSoft[i] = IntField(0, 0, 10000);
    }
}

// The copy is shallow: a snapshot holds the instance's pointers but owns nothing, and they dangle
// once the instance is closed. Restoring must therefore stay limited to plain members, as below,
// and not assign the whole struct.
void KeySnapshotSave(int32_t i) {
  if (KeyCurrent && (i == 0 || i == 1)) KeyUndoSnapshots[i] = *KeyCurrent;
}
void KeySnapshotRestoreRGB(int32_t i) {
  if (KeyCurrent && (i == 0 || i == 1)) KeyCurrent->rgb = KeyUndoSnapshots[i].rgb;
}
void KeySnapshotRestoreYUV(int32_t i) {
  if (KeyCurrent && (i == 0 || i == 1)) KeyCurrent->yuv = KeyUndoSnapshots[i].yuv;
}
void KeySnapshotRestoreHLS(int32_t i) {
  if (KeyCurrent && (i == 0 || i == 1)) KeyCurrent->hls = KeyUndoSnapshots[i].hls;
}
void KeySnapshotRestore(int32_t i) {
  if (!KeyCurrent || (i != 0 && i != 1)) return;
  KeySnapshotRestoreRGB(i);
  KeySnapshotRestoreYUV(i);
  KeySnapshotRestoreHLS(i);
  KeyCurrent->shrinkOn = KeyUndoSnapshots[i].shrinkOn;
  KeyCurrent->erodeOn = KeyUndoSnapshots[i].erodeOn;
  KeyCurrent->invertOn = KeyUndoSnapshots[i].invertOn;
}

void KeyBackup() {
  if (!KeyCurrent) return;
  CeBackupChannel(KeyCurrent->editor);
  KeyUndoIndex ^= 1;
  KeySnapshotSave(KeyUndoIndex);
}

// The present state goes into the other slot before the last backup is restored, so a second undo
// works as a redo. Starting from index 0, KeyBackup saves slot 1; KeyUndo saves the edited
// switches in slot 0 and restores slot 1; the next KeyUndo saves slot 1 and restores slot 0.
void KeyUndo() {
  if (!KeyCurrent) return;
  KeyUndoIndex ^= 1;
  KeySnapshotSave(KeyUndoIndex);
  KeySnapshotRestore(KeyUndoIndex ^ 1);
  CeChannelUndo(KeyCurrent->editor);
  // Runs last, once both the switches and the channels have been put back.
  KeyCheckChanges();
}

void KeySetEditCursor(ChannelEditorStruct* editor) { ModuleEditCursor(editor); }
