// Colour correction module: one correction edited on a front picture, optionally laid over a
// back picture through a matte, over a range of frames; other modules reuse it on their own
// corrections through the indirect interface. Single instance, main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "base/config.h"
#include "base/numeric_record.h"
#include "colour/corr.h"
#include "shell/library.h"
#include "shell/menu.h"

struct ChannelEditorStruct;
struct Histogram;
struct VectorScope;
struct Viewer;
struct ClipSet;

using ColourLoader = int32_t (*)(int32_t frame, uint8_t* buffer);  // nonzero: buffer changed
using ColourSink = void (*)(uint8_t* buffer, int32_t start, int32_t end, int32_t frame);
using ColourEndCallback = void (*)(int32_t frame, char* setupPath);
using ColourShowResult = void (*)(int32_t frame, void* clientData, int32_t first);

// One saved state of the module: what an indirect call switches and restores.
struct ColourContext {
  Correction* correction;
  uint8_t* front;
  uint8_t* back;
  uint8_t* matte;
  uint8_t* result;
  uint8_t* display;
  uint8_t* spare;
  uint8_t* hueSource;
  uint8_t* source;
  uint8_t* output;
  uint8_t* back32;
  ColourLoader frontLoader;
  ColourLoader backLoader;
  ColourLoader matteLoader;
  ColourSink outputSink;
  ColourEndCallback endCallback;
  int32_t currentFrame;
  int32_t frameCount;
  int32_t selectMode;
  ChannelStruct* editorChannel;
  int32_t editorKey;
  int32_t autoKey;
};

constexpr int32_t ColourStackSize = 10;
constexpr int ColourDirectorySize = 1024;
constexpr int ColourExtensionSize = 20;

void ColourInit();
// Opens the module's two viewers and sets the crop limits for the current frame and screen.
void ColourOpenViewers();
void ColourUnInit();
extern MenuFunctionRecord ColourMenuFunctions[];
extern const ConfigCommand ColourConfigCommands[];
int ColourConfig(const char* line);
void ColourPath();

// ---- state (colour.cpp) ----
extern Correction* ColourCorrection;      // the module's own, "correction"
extern Correction* ColourCopy;            // "copy": the values of the last preview render
extern Correction* ColourBackup;          // "backup" during an indirect edit with cancel
extern ChannelEditorStruct* ColourEditor;   // animation editor
extern ChannelEditorStruct* ColourCurvesEditor;
extern Histogram* ColourHistogram;
extern VectorScope* ColourVectorScope;
extern Viewer *ColourViewerA, *ColourViewerB;
// The current correction, buffers, loaders, sink and end callback (current frame, frame count,
// select mode and auto key are the menu fields below).
extern ColourContext ColourCurrent;
extern ColourContext ColourStack[ColourStackSize];
extern int32_t ColourStackDepth;
extern int32_t ColourIndirect;  // a caller's correction is current
extern ColourShowResult ColourShowResultFunction;
extern void* ColourShowResultData;
extern char* ColourSetupPath;  // path of the setup last loaded or saved, or null

extern NumericRecord ColourFrame, ColourFrames, ColourGamma, ColourContrast, ColourBrightness,
    ColourOffset, ColourSaturation, ColourHue, ColourGammaRed, ColourGammaGreen, ColourGammaBlue,
    ColourGainRed, ColourGainGreen, ColourGainBlue, ColourOffsetRed, ColourOffsetGreen,
    ColourOffsetBlue, ColourHistoMinInput, ColourHistoMaxInput, ColourHistoMinOutput,
    ColourHistoMaxOutput, ColourHistoZoom, ColourBalanceHue, ColourBalanceGain, ColourCropLeft,
    ColourCropRight, ColourCropBottom, ColourCropTop, ColourChannelValue;
extern int32_t ColourCropMode, ColourInvertMatte, ColourMonochrome, ColourNegative;
extern int32_t ColourRedMode, ColourGreenMode, ColourBlueMode, ColourCyanMode, ColourMagentaMode,
    ColourYellowMode;
extern int32_t ColourRewireRed, ColourRewireGreen, ColourRewireBlue, ColourAutoKeyMode;
extern int32_t ColourChannelMode, ColourCurvesMode, ColourInterpType, ColourExtrapType;
extern int32_t ColourSampleMode, ColourHistoEditMode, ColourLevelsChannel, ColourLayer;
extern int32_t ColourSelectMode, ColourView, ColourSetMenu, ColourCalledIndirect,
    ColourDoIndirectResult;
extern int32_t ColourSwipeState;
extern int16_t ColourClipSelectMask;
extern ClipSet ColourClipSet;
extern char ColourDirectory[ColourDirectorySize];
extern char ColourExtension[ColourExtensionSize];
extern char ColourFileName[LibraryPathSize];
extern LibraryDescriptor ColourLibraryLoad, ColourLibrarySave, ColourLibraryRemove;

// The clip-selection mask of the select mode: 0x21, 0x23 or 0x27.
int16_t ColourSelectMask(int32_t selectMode);
void ColourSelect();
void ColourSame();
void ColourSelectModeChanged();
void ColourStart();
void ColourEnter();
void ColourEnd();
void ColourGhost(int32_t);
void ColourSwipeXFunction();
// The picture item's display: on the animation panel the viewer's window stops short of the
// curve editor, so that clearing the picture leaves the editor drawn; on the other panels, and
// once the module is left, the viewer's own window comes back.
void ColourPictureDisplay();
void ColourViewerDisplay();
void ColourViewerInput(int16_t key);
void ColourViewerEvent(int16_t device);
void ColourPointerControl();

// ---- indirect interface (colour_indirect.cpp) ----
void ColourIndirectCall(Correction* correction, uint8_t* front, uint8_t* back, uint8_t* matte,
                        uint8_t* result, uint8_t* display, uint8_t* spare, uint8_t* hueSource,
                        uint8_t* source, uint8_t* output, uint8_t* back32, ColourLoader frontLoader,
                        ColourLoader backLoader, ColourLoader matteLoader, ColourSink outputSink,
                        ColourEndCallback endCallback, int32_t frame, int32_t frames,
                        int32_t autoKey, int32_t backup, ColourShowResult showResult,
                        void* clientData);
// 1 when the context was pushed and the correction made current; 0 on a full stack, which
// changes nothing.
int32_t ColourPushContext(Correction* correction);
void ColourPopContext();
void ColourIndirectEnd();
// The correction at the frame applied to front (over back, through matte) into destination,
// which must hold FrameBufferSize bytes; 1 when done, 0 for a null correction, front or
// destination or a nesting too deep (nothing changed then).
int32_t ColourIndirectProcessBuffer(Correction* correction, uint8_t* front, uint8_t* back,
                                    uint8_t* matte, uint8_t* destination, int32_t frame);
// The current correction as the fields left it; 0 when the result is a plain copy of front.
int32_t ColourRenderBuffer(uint8_t* front, uint8_t* back, uint8_t* matte, uint8_t* destination);
int32_t ColourComputeGGOLut(Correction* c, uint16_t* lut, int32_t layer, int32_t reset);
int32_t ColourComputeLevelsLut(Correction* c, uint16_t* lut, int32_t layer, int32_t reset);
int32_t ColourComputeRangeLut(Correction* c, uint16_t* lut, int32_t layer, int32_t reset);
int32_t ColourIndirectLoadSetup(const char* path, Correction* correction);
// As above, taken only when the file reads whole: reading resets what it reads into, so it is
// read into a copy of the correction (keeping what no file holds) and copied in once whole. A
// file that does not load leaves the correction as it was; 0 then.
int32_t ColourIndirectLoadSetupWhole(const char* path, Correction* correction);
int32_t ColourIndirectSaveSetup(const char* path, Correction* correction);
void ColourIndirectResetSetup(Correction* correction);

// ---- preview, frames and processing (colour_render.cpp) ----
struct ColourCaches {
  int32_t fullRedo = 1, hueRedo = 1, matteChanged = 1, lutDirty = 1, sourceDirty = 0;
  int32_t sampleRecompute = 1, histRecount = 0, resultState = 0;
  uint16_t layerLut[3][3 * 256];
  uint16_t lut[3 * 256];
};
extern ColourCaches ColourCache;
// Told of every picture stage the preview and the buffer render run (tests count them).
enum ColourStage : int32_t {
  ColourStageCopy, ColourStageAddMatte, ColourStageCrop, ColourStageRewire, ColourStageHue,
  ColourStageSaturate, ColourStageBalance, ColourStageTables, ColourStageLut,
  ColourStageMonochrome, ColourStageSuppress, ColourStageNegative, ColourStageBlend,
};
extern void (*ColourStageWatch)(int32_t stage);
void ColourMarkDirty();
void ColourSetFrame(float frame, int32_t evaluate);
int32_t ColourLoadFront(int32_t frame);
int32_t ColourLoadBack(int32_t frame);
int32_t ColourLoadMatte(int32_t frame);
int32_t ColourLoadInputs(int32_t frame, int32_t selectMode);
void ColourGotoFrame();
void ColourPrepareSource();
void ColourRewireSource();
void ColourRender();
void ColourApplyLut(const uint16_t* lut);
void ColourOutputFrame(uint8_t* buffer, int32_t start, int32_t end, int32_t frame);
void ColourCompositeOverBack(uint8_t* result, uint8_t* back, uint8_t* output);
bool ColourResultShown();
void ColourFirst();
void ColourLast();
void ColourStepBackward();
void ColourStepForward();
void ColourPreviousKey();
void ColourNextKey();
void ColourBackward();
void ColourForward();
void ColourTimeLine();
void ColourDisplayTimeLine();
// The time-line marker's left edge for the frame of count in an item `width` wide from left.
int32_t ColourTimeLineMarker(int32_t left, int32_t width, int32_t frame, int32_t count);
void ColourFrameChanged(int32_t code);
void ColourShowView();
void ColourShowIndirect();
void ColourProcess();

// ---- editing (colour_edit.cpp) ----
void ColourValuesToCorrection();
void ColourValuesFromCorrection();
void ColourWriteCropping();
void ColourApplyEditMode(ChannelEditorStruct* editor, int32_t mode);
void ColourChannelUpdate(ChannelStruct* channel, float frame);
void ColourResetCrop();
void ColourDrawCropBox();
void ColourCollapseTree();
void ColourCurvesSetUp();
void ColourSelectCurve(int32_t channel);
// Press on the animation editor.
void ColourChEdit();

// ---- editing rows (colour_rows.cpp) ----
// Takes the animation editor's undo copy unless `copied` says the edit has one.
void ColourTakeUndo(int32_t& copied);
void ColourValueChanged(int32_t code);
void ColourHueChanged(int32_t code);
void ColourCropChanged(int32_t code);
void ColourFlagChanged();
void ColourSelectLevelsChannel(int32_t channel);
void ColourLayerChanged();
void ColourRewireChanged();
void ColourCropModeChanged();
void ColourInvertMatteChanged();
void ColourAutoKeyChanged();
void ColourHueShift();
void ColourHueShiftDisplay();
void ColourReset();
void ColourResetAll();
void ColourResetBasics();
void ColourResetBalance();
void ColourResetHisto();
void ColourUndoNumeric();
void ColourUndo();
void ColourChEditDisplay();
void ColourChEditGhost(int32_t);
void ColourChannelModeChanged();
void ColourCurvesModeChanged();
void ColourSetKey();
void ColourRemoveKey();
void ColourToggleViews();
void ColourFrameAll();
void ColourFrameSelection();
void ColourResetSelected();
void ColourCopyChannel();
void ColourPasteChannel();
void ColourInterpTypeChanged();
void ColourExtrapTypeChanged();
void ColourValueUpdate(ChannelEditorStruct* editor);
void ColourChannelValueCheck(int32_t code);
// The file browser's callbacks: `name` is completed by the module's directory and extension.
void ColourLoadSetup(char* name);
void ColourSaveSetup(char* name);

// ---- sampling and panels (colour_sample.cpp) ----
// Packed colours: red in bits 0-7, green 8-15, blue 16-23.
struct ColourSampleState {
  int32_t frontValid = 0;
  uint32_t front = 0;       // top byte: the matte value, 255 without matte
  uint32_t backUnder = 0;   // the back under the front sample
  uint32_t back = 0;        // picked with ColourSampleBack
  uint32_t corrected = 0;   // the front sample corrected and laid over the back by its matte
  uint32_t beforeBalance = 0, beforeLevels = 0, beforeCurves = 0;
};
extern ColourSampleState ColourSample;
extern int32_t ColourHistCounts[4][256];  // luminance, red, green, blue of the source
struct ColourPanelFlags {
  int32_t histogramShown = 0, curvesShown = 0;
  int32_t placeScope = 1, placeCurves = 1;
};
extern ColourPanelFlags ColourPanels;
// One line of the sample readout: its height above the text origin and its text.
struct ColourReadoutLine {
  int16_t height;
  char text[16];
};
void ColourRenderSample();
void ColourRefreshSample(int32_t mode);
void ColourSampleFront();
void ColourSampleBack();
// The upper colour of the front swatch on the panel shown.
uint32_t ColourSampleUpper();
int32_t ColourSampleLuminance(uint32_t colour);
// The readout lines of a colour in a readout mode; alpha -1 for none.
std::vector<ColourReadoutLine> ColourSampleLines(uint32_t colour, int32_t alpha, int32_t mode);
uint32_t ColourSampleTextColour(uint32_t colour);
void ColourSampleText(uint32_t colour, int32_t alpha, int16_t x, int16_t y);
void ColourSampleFrontDisplay();
void ColourSampleBackDisplay();
void ColourHistoDisplay();
void ColourHisto();
void ColourHistoExpose(Histogram* h, int32_t dragging);
void ColourApplyLevels();
void ColourLevelsChanged(int32_t code);
void ColourHistoZoomChanged(int32_t code);
void ColourHistoEditModeChanged();
void ColourDefaultGhost(int32_t);
void ColourBalanceDisplay();
void ColourBalance();
void ColourBalanceExpose(VectorScope* v, int32_t dragging);
void ColourApplyBalance();
void ColourBalanceChanged(int32_t code);
void ColourCurvesDrawPanel();
void ColourCurvesDisplay();
void ColourCurves();
void ColourCurvesExpose(ChannelEditorStruct* editor, int32_t changing, int32_t valuesChanged);
void ColourCurvesGhost(int32_t);
void ColourCurvesHome();
void ColourCurvesUndo();
void ColourCurvesReset();
