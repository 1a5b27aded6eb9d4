// The composite module: one front picture with its matte placed as a flat layer over a back
// picture through a layer render context, under a 2D camera, every animated value a channel
// of one tree held by an embedded channel editor, the layer and camera positions optionally
// following motion paths. The state is module-wide and read and written directly by every
// composite unit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/config.h"
#include "base/library_path.h"
#include "base/numeric_record.h"
#include "channels/chCamera.h"
#include "channels/chEdit.h"
#include "channels/chPath.h"
#include "channels/channel.h"
#include "colour/colour.h"
#include "desktop/desktop.h"
#include "shell/library.h"
#include "shell/menu.h"

struct Viewer;
struct Correction;
struct RenderContext;
struct StabStruct;

// ---- names and files ----
constexpr int CompDirectorySize = 1024;
constexpr int CompExtensionSize = 20;
extern char CompDirectory[CompDirectorySize];
extern char CompFileName[LibraryPathSize];
extern char CompExtension[CompExtensionSize];
extern ClipSet CompClipSet;

// ---- mode settings ----
extern int32_t CompSetMenu, CompDisplayMode, CompFrontMode, CompBackMode, CompMatteMode, CompFrontLockFrame,
    CompBackLockFrame, CompEdgeMode, CompFieldMode, CompShadowMode, CompBlendingMode, CompClippingMode,
    CompGridMode, CompGridSnap, CompAutoKeyMode, CompUpdateMode, CompYSnapMode, CompPlayLock, CompSafeActionMode,
    CompSafeTitleMode, CompTranslationMode, CompRotationMode, CompScalingMode, CompTranslationModeInvert,
    CompRotationModeInvert, CompScalingModeInvert, CompChannelMode, CompInterpType, CompExtrapType,
    CompCurrentPath, CompShapeType;
extern int32_t CompPathModes[2];

// ---- numeric fields ----
extern NumericRecord CompFrameNumeric, CompFramesNumeric, CompGridSizeNumeric, CompAALevelNumeric,
    CompSoftnessNumeric, CompQuickResolutionNumeric, CompYGridSizeNumeric, CompValueNumeric;

// ---- objects ----
extern RenderContext* CompositeRender;
extern ChCameraStruct* CompCamera;
extern ChannelEditorStruct* CompEditor;
extern ChannelStruct* CompRenderValues;
extern ChPathStruct* CompPaths[2];
extern Viewer* CompViewer;
extern StabStruct* CompStabilizerContext;
extern Correction *CompFrontCorrection, *CompBackCorrection, *CompMatteCorrection;
// x and y translation, rotation in degrees, uniform scale.
extern float CompParentTransform[4];
extern int32_t CompPickedPart, CompPickedKey;
extern int32_t CompRenderType;

// ---- frame buffers (the pool's, bound on entry) ----
extern uint8_t *CompFrontBuffer, *CompPatchBuffer, *CompBackBuffer, *CompMatteBuffer, *CompWorkBufferE,
    *CompResultBuffer, *CompWorkBufferG, *CompFFTBuffer, *CompCorrectionBuffer, *CompViewerBuffer,
    *CompWorkBufferK, *CompWorkBufferO, *CompWorkBufferP, *CompWorkBufferQ;

// ---- flags ----
extern int32_t CompActive, CompProcessing, CompResultValid, CompResultSaved, CompRenderLevel, CompApplyingModes;

// ---- library descriptors, configuration and menu rows ----
extern LibraryDescriptor CompLibraryLoad, CompLibrarySave, CompLibraryRemove;
extern const ConfigCommand CompConfigCommands[];
constexpr int CompMenuRows = 77;
// The rows and the closing row (the menu engine's: empty name, MENU_END).
extern MenuFunctionRecord CompositeMenuFunctions[CompMenuRows + 1];
int CompositeConfig(const char* line);
void CompPath();

// The clip picker the selection rows ask through: the desktop's, which a test may replace.
extern ClipSet* (*CompPickClips)(int16_t mask, int16_t flags);

// ---- life cycle ----
void CompositeInit();
void CompositeUnInit();
void CompSelect();
void CompSame();
void CompClipSelect();
void CompEnter();
void CompSetMultiSample();
void CompEnd();
void CompIndirectExit(int32_t frame);
void CompSetupResetAll();
void CompSetupReset();
void CompApplyModes();

// ---- channel tree, camera and motion paths ----
struct CompChannelDesc {
  const char* name;
  ChannelStruct** channel;
  ChannelStruct** parent;
  float defaultValue;
  float minimum, maximum;
  float dragFactor;
  int32_t dragAxis;
  ChannelStruct** partner;
};
constexpr int CompChannelRows = 54;
// The rows in tree order and the closing row (empty name, null slot).
extern CompChannelDesc CompChannelTable[CompChannelRows + 1];

// The channel of every table row.
struct CompNamedChannels {
  ChannelStruct *camera, *cameraTranslate, *cameraX, *cameraY, *cameraSpeed, *cameraZoom, *cameraRoll;
  ChannelStruct *object, *translate, *x, *y, *speed, *rotate, *scale, *scaleX, *scaleY, *offset, *offsetX,
      *offsetY, *shear, *shearX, *shearY, *transparency, *blur;
  ChannelStruct *shadow, *shadowTransparency, *shadowSoftness, *shadowColor, *shadowR, *shadowG, *shadowB,
      *shadowTranslate, *shadowX, *shadowY, *shadowRotate, *shadowScale, *shadowScaleX, *shadowScaleY,
      *shadowShear, *shadowShearX, *shadowShearY;
  ChannelStruct *crop, *cropSoftness, *cropLeft, *cropBottom, *cropRight, *cropTop;
  ChannelStruct *trackers, *tracker1, *tracker1X, *tracker1Y, *tracker2, *tracker2X, *tracker2Y;
};
extern CompNamedChannels CompChannel;

void CompBuildChannels();
void CompCollapseChannels();
void CompSetFrame(float frame, int32_t evaluate);
void CompChannelUpdate(ChannelStruct* channel, float frame);
void CompObjectPathUpdate(float frame);
void CompCameraPathUpdate(float frame);
void CompKeyChannel(ChannelStruct* channel, float frame);
void CompPathSetTransform();
void CompCameraReset();
void CompCameraSetup(int32_t target);

// ---- layer rendering ----
void CompApplyRenderState();
void CompSetRenderModes();
void CompQuickDraw();
void CompQuickRender();
void CompFullRender();
void CompFinalRender(uint8_t* buffer, int32_t pass);
void CompGrabViewer(uint8_t* buffer);
void CompInvalidate();
void CompSaveRenderValues();
int32_t CompResultIsValid();

// ---- inputs, time line, transport and processing ----
extern int32_t CompLastFrontFrame, CompLastBackFrame;
// Front, back, matte and crop modes last applied.
extern int32_t CompPrevModes[4];
int32_t CompLoadFront(int32_t frame, uint8_t* buffer);
int32_t CompLoadBack(int32_t frame, uint8_t* buffer);
int32_t CompLoadMatte(int32_t frame, uint8_t* buffer);
int32_t CompLoadBackCorrected(int32_t frame, uint8_t* buffer);
void CompLoadCurrentBack();
void CompLoadInputs();
void CompGoToFrame();
void CompSetFrontMode();
void CompSetBackMode();
void CompSetMatteMode();
void CompSetEdgeMode();
void CompSetShadowMode();
void CompTimeLine();
void CompDisplayTimeLine();
// The left edge of the time-line marker of an item `width` pixels wide starting at `left`.
int32_t CompTimeLineMarker(int32_t left, int32_t width, int32_t current, int32_t frames);
// The frame under pointer x of an item `width` pixels wide starting at `left`.
int32_t CompTimeLineFrame(int32_t x, int32_t left, int32_t width, int32_t frames);
void CompFirst();
void CompPreviousKey();
void CompStepBackward();
void CompBackward();
void CompForward();
void CompStepForward();
void CompNextKey();
void CompLast();
void CompFrameChanged(int32_t reason);
void CompFramesChanged(int32_t reason);
void CompProcess();
void CompWriteResult(uint8_t* buffer, int32_t begin, int32_t end, int32_t index);

// ---- viewer display and pointer interaction ----
void CompDisplay();
void CompDrawViewerImage();
void CompDrawOverlays();
void CompDrawGrid();
void CompDrawCameraOverlay();
void CompDrawSafeAreas();
void CompDrawPaths();
void CompDrawLayerOverlay();
void CompDrawLayerAxis();
void CompDrawAxisIcon();
void CompDrawCropBox();
void CompCopyFrontToBack(int32_t whole);
void CompViewerDraw();
void CompRedisplay();
void CompIdle();
void CompViewKeyEvent(int16_t device);
void CompViewCharInput(int16_t character);
void CompMenuGhost(int32_t value);
void CompViewGhost();
void CompPointerControl();
// Snaps a position to whole pixels (Alt), to tens (Ctrl and Alt) or to the grid (grid snap).
void CompSnap(float* x, float* y);
// The pointer's world position under the camera, snapped.
void CompPointerWorld(float* point);
// 1 when `draw`(argument), drawn under the camera in pick mode, passes within the 6 x 6
// pixels about the pointer.
int32_t CompPickDrawing(void (*draw)(int32_t), int32_t argument);
int32_t CompPickLayerAxis();
int32_t CompPickPathHandle();
int32_t CompPickPath();
int32_t CompViewEdit();
void CompDragLayer();
void CompDragPath();
void CompDragPathHandle(int32_t backup);
void CompAddPathKey();
void CompRemovePathKey();
void CompTogglePathContinuity();
void CompResetPathTangents();
void CompDragCameraPan();
void CompDragCameraZoom();
void CompToggleClosePath();

// ---- trackers, constraints and the stabilizer hook ----
// A pool buffer (FrameA = 0 .. FrameQ = 16) and the bytes per frame pixel lent from it.
struct CompLentArea {
  int32_t buffer, pixelBytes;
};
// The tracker's image, display, FFT and reference-patch areas, in that order.
extern const CompLentArea CompStabilizerAreas[4];
// The stabilizer's entry points, which a test may replace.
extern StabStruct* (*CompOpenStabilizer)(int32_t nbTrackers);
extern void (*CompTrack)(StabStruct* ctx, uint8_t* image1, int32_t width1, uint8_t* displayBuffer,
                         uint8_t* fftBuffer, uint32_t fftBufferSize, uint8_t* patchArea, uint32_t patchBufferSize,
                         int32_t firstFrame, int32_t nbFrames, int32_t (*read1)(StabStruct*, int32_t, uint8_t*),
                         void* data1, void (*exit)());
void CompStabilizer();
int32_t CompStabilizerLoadBackCB(StabStruct* context, int32_t frame, uint8_t* buffer);
void CompStabilizerExitCB();
void CompImportTrackers();
void CompComputeParentTransform();
float CompRotationConstraint();
float CompScalingConstraint();
void CompDrawTracker(int32_t i);
int32_t CompPickTracker(int32_t i);
void CompDragTracker(int32_t i);

// ---- channel-editor rows ----
extern int32_t CompValueEditing, CompEditorFirstDraw, CompExposePending;
extern float CompValueStart;
// The bell a failed paste rings: the screen's, which a test may replace.
extern void (*CompBell)();
// The editor edit mode of a channel mode, -1 for none.
int32_t CompEditMode(int32_t channelMode);
void CompApplyChannelMode();
void CompEdit();
// The channel editor's menu row, bound to its own action: what MenuUpdate redraws it by.
inline const void* CompEditItem() { return reinterpret_cast<const void*>(&CompEdit); }
void CompDisplayEditor();
void CompSetKey();
void CompRemoveKey();
void CompUndo();
void CompToggleViews();
void CompFrameAll();
void CompFrameSelection();
void CompResetSelected();
void CompResetAll();
void CompCopyChannel();
void CompPasteChannel();
void CompApplyInterpType();
void CompApplyExtrapType();
void CompApplyYSnap();
void CompApplyYGridSize(int32_t reason);
void CompResetChannels();
void CompDrawEditor();
void CompEditorExpose(ChannelEditorStruct* editor, int32_t swap, int32_t whole);
void CompValueUpdate(ChannelEditorStruct* editor);
void CompValueEntered(int32_t reason);

// ---- colour-correction rows ----
extern int32_t CompCorrectionTarget;
using ColourEntry = decltype(&ColourIndirectCall);
// The correction menu's entry, which a test may replace.
extern ColourEntry CompColourEntry;
// The input's correction (0 front, 1 back, 2 matte), created when missing.
Correction* CompCorrection(int32_t input);
void CompCorrect();
void CompCorrectionExit(int32_t frame);
void CompCorrectReset();
void CompCorrectionResetFront();
void CompCorrectionResetBack();
void CompCorrectionResetMatte();
void CompDisposeCorrections();
// The composite's report of a correction companion its last load could not read, made once
// the rest of the setup is in place.
void CompReportUnreadCorrection();

// ---- setup files ----
constexpr int CompSetupKeywordCount = 36;
extern int32_t CompSetupFrameWidth, CompSetupFrameHeight;
extern const char* const CompSetupKeywords[CompSetupKeywordCount + 1];
// The fields of an old binary setup (148 bytes, big-endian).
struct CompBinarySetup {
  uint16_t magic;
  float version;
  int32_t frame, frames, fieldMode, aaLevel, softness, quick, frontMode, backMode, matteMode, shadowMode,
      cropMode, playLock, blendMode, rotation, scaling;
};
CompBinarySetup CompDecodeBinary(const uint8_t* bytes);
void CompSave(char* name);
void CompLoad(char* name);
void CompRemove(char* name);
void CompSaveSettings(FILE* file);
bool CompSaveChannels(FILE* file);
int32_t CompLoadSettings(FILE* file);
int32_t CompSetupKeyword(FILE* file, int index);
int32_t CompLoadChannels(FILE* file);
void CompLoadBinary(char* name);
void CompSaveCorrections(const char* path);
void CompLoadCorrections(const char* path);
void CompRemoveCorrections(const char* path);
std::string CompReadCompanions(const char* path);
void CompRemoveCompanions(const char* path);
void CompScaleSetupIfNeeded();
void CompScaleSetup(float sx, float sy);
