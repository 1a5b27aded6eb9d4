// The composite module: one front picture with its matte placed as a flat layer over a back
// picture through a layer render context, under a 2D camera, every animated value a channel
// of one tree held by an embedded channel editor, the layer and camera positions optionally
// following motion paths. The state is module-wide and read and written directly by every
// composite unit.
#pragma once

#include <cstdint>

#include "base/config.h"
#include "base/library_path.h"
#include "base/numeric_record.h"
#include "channels/chCamera.h"
#include "channels/chEdit.h"
#include "channels/chPath.h"
#include "channels/channel.h"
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
void CompApplyChannelMode();
void CompResetChannels();
void CompDisposeCorrections();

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
void CompComputeParentTransform();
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
