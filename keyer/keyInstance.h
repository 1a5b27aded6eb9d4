// The keyer instance: one complete keyer setup (switches, the animated channel tree "Keyer",
// its editors and widgets, the front correction, the mask and crop lassos), the module data
// every keyer function works on (the current instance, buffer slots, recompute flags, tables),
// the key tables and span workers that pull the raw matte, the binding of value fields to
// channels, the suppression and matte curves, the garbage mask and crop box, and the histogram
// and channel-editor panels. Everything acts on KeyCurrent.
#pragma once

#include <cstdint>

#include "base/numeric_record.h"
#include "keyer/lasso.h"

struct ChannelStruct;
struct ChannelEditorStruct;
struct Correction;
struct Histogram;
struct Viewer;

struct KeySpaceState {
  int32_t flag1, flag2, flag3;
  int32_t keySet;
  int32_t plotOn;
  int32_t plot1, plot2, plot3;
};

struct KeySpaceChannels {
  ChannelStruct *key1, *key2, *key3;
  ChannelStruct *lowTol1, *highTol1, *lowSoft1, *highSoft1;
  ChannelStruct *lowTol2, *highTol2, *lowSoft2, *highSoft2;
  ChannelStruct *lowTol3, *highTol3, *lowSoft3, *highSoft3;
  ChannelStruct *spaceGroup, *comp1Group, *comp2Group, *comp3Group;
};

struct KeyChannels {
  ChannelStruct *root, *keyRangeGroup, *setupGroup, *matteGroup, *maskGroup;
  KeySpaceChannels hls, yuv, rgb;
  ChannelStruct *chanGroup, *softness, *gain, *lift, *erodeWidth, *shrinkWidth;
  ChannelStruct *histoMinIn, *histoMaxIn, *histoMinOut, *histoMaxOut;
  ChannelStruct *matteBlurWidth, *matteBlurHeight;
  ChannelStruct *maskShapes, *maskBlurWidth, *maskBlurHeight;
  ChannelStruct *keyInBlurWidth, *keyInBlurHeight;
};

// Curves "Suppress", "Saturation", "Red", "Green", "Blue", "Lum", then their group "Adjust".
struct KeySuppressCurveSet {
  ChannelStruct* curve[6];
  ChannelStruct* group;
};
// Curves "Front" and "Back", then their group "MatteCurves".
struct KeyMatteCurveSet {
  ChannelStruct* curve[2];
  ChannelStruct* group;
};

struct KeyStruct {
  int32_t setMenu, matteMenu, keyRange, chanChannel, chanMore, punch, displayMode, keyInFilter;
  int32_t frontSlip, backSlip, keyInSlip;
  int32_t displayProcess;
  uint32_t compColour;
  LassoStruct* cropLasso;
  int32_t cropOn, cropX1, cropY1, cropX2, cropY2;
  ChannelEditorStruct* editor;
  int32_t interpType, extrapType, updateMode, autoKey;
  KeyChannels channels;
  int32_t chMode;
  KeySpaceState rgb, yuv, hls;
  int32_t erodeOn, shrinkOn, invertOn;
  Histogram* histogram;
  float histoZoom;
  int32_t matteFilter;
  Correction* frontCorrection;
  int32_t correctFront;
  LassoStruct* maskLasso;
  int32_t maskOn, maskMode, maskInterp, featherOn, featherWidth, maskFilter;
  int32_t curvesOn, curvesEditMode, curvesSetMenu;
  KeySuppressCurveSet suppressCurves;
  ChannelEditorStruct* suppressEditor;
  int32_t curvesSupp;
  int32_t curvesPlotOn, curvesPlotHue;
  int32_t matteCurvesEditMode, matteCurvesSetMenu;
  KeyMatteCurveSet matteCurves;
  ChannelEditorStruct* matteCurvesEditor;
  int32_t matteCurvesPlotOn, matteCurvesPlotLevel;
  int32_t frontCurveIdentity, backCurveInverse;
  char name[1024];
};

// ---- module data ----

extern KeyStruct* KeyCurrent;
extern KeyStruct* KeyInstance;

// Buffer slots. Frame buffers hold four bytes a pixel; 24-bit pictures are blue, green, red.
struct KeyBufferSet {
  uint8_t *front, *back, *keyIn, *keyInFiltered;
  uint8_t* converted;  // keyInRGB, keyInYUV, keyInHLS and keyInCHAN: one buffer
  uint8_t *matte, *mask, *frontMatte, *backMatte, *view, *result, *cache, *viewer;
  uint8_t* spare[5];
};
extern KeyBufferSet KeyBuffers;

// Recompute flags, all 1 at start.
struct KeyDirtyFlags {
  int32_t filterStale, keyInStale, matteStale, maskStale, outputsStale, viewStale, frontStale;
  int32_t viewShowsFront;
};
extern KeyDirtyFlags KeyDirty;
void KeyMarkAllStale();

extern int32_t KeyEngineMode, KeyWantFrontMatte, KeyNoHistogram, KeyPlaying;
extern int32_t KeyIndirect;
// The input loaders of an indirect call: the 1-based frame and the caller's buffer; non-zero
// when the buffer changed.
using KeyInputLoader = int32_t (*)(int32_t frame, uint8_t* buffer);
struct KeyIndirectLoaderSet {
  KeyInputLoader front, back, keyIn;
};
extern KeyIndirectLoaderSet KeyIndirectLoaders;
extern Viewer* KeyViewer;  // the keyer's viewer, opened at start-up

extern KeyStruct KeyUndoSnapshots[2];
extern int32_t KeyUndoIndex;

// The value fields and row values of the keyer menu that the instance is copied into.
struct KeySpaceFields {
  NumericRecord lowTol[3], highTol[3], lowSoft[3], highSoft[3];  // components 1, 2, 3
  uint32_t keyColour;  // packed in the space's pixel order: byte 0, 1, 2
  int32_t flag[3];
};
struct KeyMenuValues {
  int32_t setMenu, matteMenu, keyRange, chanChannel, chanMore, punch, displayMode;
  int32_t displayProcess, interpType, extrapType, updateMode, autoKey, chMode;
  int32_t erodeOn, shrinkOn, invertOn, keyInFilter, matteFilter, correctFront;
  int32_t maskOn, maskMode, maskInterp, featherOn, featherWidth, maskFilter, cropOn;
  int32_t curvesOn, curvesEditMode, curvesSetMenu, curvesSupp, matteCurvesEditMode, matteCurvesSetMenu;
  uint32_t compColour;
  NumericRecord frontSlip, backSlip, keyInSlip;
  NumericRecord cropX1, cropY1, cropX2, cropY2;
  KeySpaceFields rgb, yuv, hls;
  NumericRecord filterWidth, filterHeight;           // "KeyFilterWidth", "KeyFilterHeight"
  NumericRecord diffSoft;                            // "KeyDIFFSoft"
  NumericRecord gain, lift, erodeWidth, shrinkWidth;  // "KeyGain", "KeyLift", ...
  NumericRecord histoMinIn, histoMaxIn, histoMinOut, histoMaxOut;
  NumericRecord matteFilterWidth, matteFilterHeight;
  NumericRecord maskFilterWidth, maskFilterHeight;
  NumericRecord histoZoom;   // float
  NumericRecord maskTiming;  // float, the last value of "Shapes"
  NumericRecord frame, frames;  // "KeyFrame", "KeyFrames"
};
extern KeyMenuValues KeyRows;

// ---- the instance ----

KeyStruct* KeyOpen();
void KeyClose(KeyStruct** instance);
void KeyClear(KeyStruct* instance);
void KeyBuildChannels(KeyStruct* instance);
void KeyStructSetSlip(KeyStruct* instance, int32_t front, int32_t back, int32_t keyIn);
void KeyStructGetSlip(KeyStruct* instance, int32_t* front, int32_t* back, int32_t* keyIn);
uint8_t* KeyMatteFromBuffer(void* buffer);
void KeyToMenus();
// The byte of the key colour field (and of the converted key-in pixel) that shows each
// component's key, by space: RGB, YUV, HLS.
extern const int32_t KeySpaceKeyBytes[3][3];
void KeySpaceToFields(const KeySpaceChannels& channels, KeySpaceFields& fields, const int32_t bytes[3]);
void KeySetValueRanges();
void KeySnapshotSave(int32_t index);
void KeySnapshotRestore(int32_t index);
void KeySnapshotRestoreRGB(int32_t index);
void KeySnapshotRestoreYUV(int32_t index);
void KeySnapshotRestoreHLS(int32_t index);
void KeyBackup();
void KeyUndo();
void KeySetEditCursor(ChannelEditorStruct* editor);
float KeyCurrentFrame();

// ---- key tables and workers ----

extern uint8_t KeyChannelLutTable[3][1024];
extern uint8_t KeyMatteOutLut[256];
extern uint16_t KeyLevelsLut[256];
extern uint8_t KeyGreyRamp[256][3];
extern uint8_t KeyChanTable[256][256];
extern uint32_t KeyHistogramCounts[256];

void KeyChannelLut(int32_t a0, int32_t a1, int32_t a2, int32_t a3, int32_t enabled, uint8_t* table);
void KeyHueLut(int32_t a0, int32_t a1, int32_t a2, int32_t a3, int32_t enabled, uint8_t* table);
void KeyBuildSpaceLuts(uint8_t* table1, uint8_t* table2, uint8_t* table3, int32_t extraSoftness);
void KeyBuildLuts();
void KeyBuildOutputLut();
void KeyBuildChanTable();
void KeyWorkerRGB();
void KeyWorkerYUV();
void KeyWorkerHLS();
void KeyWorkerCHAN();
// Runs the worker of keyRange over the converted key-in into the matte plane, clearing the
// histogram first and adding the workers' counts after the fork.
void KeyRunKeyWorker();

// Matte outputs.
void KeyBoxFilter(uint8_t* plane, int32_t width, int32_t height, uint8_t* destination);
void KeyMatteOutput(int32_t which, const uint8_t* matte, uint8_t* destination, const uint8_t* mask,
                    const uint8_t* curve);
void KeyBuildMatteOutputs();
void KeyBuildEngineMatte(int32_t front);

// ---- value fields and channels ----

ChannelStruct* KeyAddChannel(const char* name, ChannelStruct* father, void* field);
ChannelStruct* KeyAddLeaf(ChannelStruct* father, char letter, const char* name, void* field,
                          float minimum, float maximum);
void KeyChannelSetValue(ChannelStruct* channel, float value);
void KeyFieldToChannel(void* field, int32_t kind);
void KeyIntFieldToChannel(void* field);
void KeySetIntField(NumericRecord* field, float value);
float KeyFieldStep(ChannelStruct* channel, int32_t kind);
void KeyChannelUpdate(ChannelStruct* channel, float frame);
void KeyCheckChanges();
void KeyFrameChanged();
void KeyRefreshFields();

// ---- suppression and matte curves ----

extern float KeySuppressTables[6][256];  // S, T, L, G2, G1, G0
struct KeyMatteCurveTableSet {
  uint8_t bytes[256];
  float floats[256];
  uint16_t words[256];
};
extern KeyMatteCurveTableSet KeyMatteCurveTables[2];  // front, back

void KeyCreateSuppressCurves(KeyStruct* instance);
void KeyCreateMatteCurves(KeyStruct* instance);
void KeyDisposeSuppressCurves(KeyStruct* instance);
void KeyDisposeMatteCurves(KeyStruct* instance);
void KeyResetSuppressCurve(KeyStruct* instance, int32_t index);
void KeyResetSuppressCurves(KeyStruct* instance);
void KeyResetMatteCurve(KeyStruct* instance, int32_t index);
void KeyResetMatteCurves(KeyStruct* instance);
void KeyBuildSuppressTables(KeyStruct* instance);
void KeyBuildMatteCurveTables(KeyStruct* instance);
void KeyMatteCurveNumbers();
// Per curve editor: the next display frames the whole curve range, and sets the viewport
// from the row's item.
struct KeyCurveDisplayState {
  int32_t frameAll, viewportSwitch;
};
extern KeyCurveDisplayState KeySuppressDisplay, KeyMatteDisplay;
// Menu rows of the two curve sets.
void KeyCurvesDisplay();
void KeyMatteCurvesDisplay();
void KeyCurvesPress();
void KeyMatteCurvesPress();
void KeyCurvesSetMenuRow();
void KeyMatteCurvesSetMenuRow();
void KeyCurvesEditModeRow();
void KeyMatteCurvesEditModeRow();
void KeyCurvesPlotColor();
void KeyMatteCurvesPlotColor();
void KeyCurvesFrameAll();
void KeyMatteCurvesFrameAll();
void KeyCurvesUndo();
void KeyMatteCurvesUndo();
void KeyCurvesReset();
void KeyMatteCurvesReset();
void KeyCurvesResetSelected();
void KeyMatteCurvesResetSelected();

// ---- garbage mask and crop box ----

void KeyLassoActivate();
void KeyLassoDraw();
void KeyCropVariables();
void KeyMaskShapeAtFrame();
int32_t KeyMaskSetShapeKey();  // 0 when the mask has no room for another shape
int32_t KeyMaskRemoveShapeKey();
void KeyRenderMask();
// Clears the matte and the view, builds the front and back mattes from the cleared matte over
// the whole frame and gives the workers the crop box's spans again: the matte is then rebuilt
// only inside the box, so outside it the mattes must already hold their cleared value.
void KeyClearOutsideCrop();
void KeyApplyCrop();  // KeyClearOutsideCrop, then the menus redrawn
void KeyMaskRow();
void KeyFeatherWidthRow(int32_t code);
void KeyMaskInterpTypeRow();
void KeyMaskFilterRow();
void KeyMaskFilterSizeRow(int32_t code, NumericRecord* field, int32_t frameSize);
void KeyMaskDraw();
void KeyMaskAddShape();
void KeyMaskRemoveShape();
void KeyCropRow();
void KeyCropDraw();

// ---- histogram panel ----

struct KeyViewport {
  int16_t left, right, bottom, top;
};
extern KeyViewport KeyHistoViewport;
extern int32_t KeyHistoViewportSet, KeyHistoViewStale;
void KeyHisto();
void KeyHistoDisplay();
void KeyHistoExpose(Histogram* histogram, int32_t dragging);
void KeyHistoReadPoints();
void KeyHistoToFields();
void KeyHistoFromChannels();
void KeyHistoFieldCheck(int32_t code, NumericRecord* field);
void KeyHistoZoomRow(int32_t code);

// ---- channel editor panel ----

extern NumericRecord KeyChValueField;
extern int32_t KeyChValueFirst;
extern float KeyChValueStart;
extern int32_t KeyChInitDisplay;
void KeyChEditorDraw();
void KeyChEditDisplay();
void KeyChSetEditMode(ChannelEditorStruct* editor, int32_t mode);
void KeyChEditorExpose(ChannelEditorStruct* editor, int32_t show, int32_t valuesChanged);
void KeyChValueEdit(ChannelEditorStruct* editor);
void KeyChValueCheck(int32_t code);
void KeyChEditorKey(int32_t character);
