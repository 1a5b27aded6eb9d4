// The Action module: layered 3D compositing of clip layers on the surfaces of a scene. Its
// one current state lives in the module globals below (the live settings, `ActionLayers`, the
// editor and its channel editor, the layer-use list), with the numeric and mode values the
// menu rows edit, the two viewers, the clips picked last and the module's frame buffers.
#pragma once

#include <cstdint>

#include "action/setup.h"
#include "base/config.h"
#include "base/numeric_record.h"
#include "model/clip_desktop.h"
#include "shell/menu.h"

struct CoEditor;
struct CoIntList;
struct Viewer;

// ---- configuration ----
constexpr int ActionDirectorySize = 1024;
constexpr int ActionExtensionSize = 20;
extern char ActionDirectory[ActionDirectorySize];
extern char ActionExtension[ActionExtensionSize];
// Where faces and polyhedra are imported from; the configuration sets it with the setup
// directory.
extern char ActionImportDirectory[ActionDirectorySize];
extern const ConfigCommand ActionConfigCommands[];
int ActionConfig(const char* line);
void ActionPath();

// ---- the current state ----
extern ActionSettings ActionCurrentSettings;
extern CoEditor* ActionEditor;
extern ChannelEditorStruct* ActionChannelEditor;
extern CoIntList* ActionLayersUsed;  // the layers the scene uses

// ---- numeric menu fields ----
extern NumericRecord ActionFrameNumeric, ActionFramesNumeric, ActionSoftnessNumeric,
    ActionQuickResolutionNumeric, ActionGridSizeNumeric, ActionYGridSizeNumeric, ActionValueNumeric,
    ActionMotionBlurStepNumeric, ActionMotionBlurShutterNumeric;

// ---- module values ----
extern int32_t ActionShowMode;  // 0 front, 1 back, 2 matte, 3 result
extern int32_t ActionSubMenu;   // 3 surface attributes, 6 the channel editor
extern int32_t ActionBlendingMode, ActionSurfaceShadingMode, ActionFlipNormals, ActionNodeType,
    ActionSelectionMode, ActionAutoKeyMode, ActionUpdateMode, ActionYSnapMode, ActionSetupMode,
    ActionDrawIconsMode, ActionGridSnap, ActionInterpType, ActionExtrapType, ActionChannelMode,
    ActionCameraPlane, ActionCalledIndirect;
// The current layer's modes as the layer rows show them.
extern int32_t ActionFrontMode, ActionMatteMode, ActionCropMode;

// ---- viewers, clips and buffers ----
// The first viewer draws single-buffered and serves the schematic, the second
// double-buffered and every other view.
extern Viewer* ActionViewers[2];
extern const int32_t ActionViewerDoubleBuffered[2];
extern ClipRecord *ActionPickedFront, *ActionPickedMatte, *ActionPickedBack;
extern uint8_t *ActionResultBuffer, *ActionViewBuffer, *ActionTextureBuffer, *ActionSpareBuffer;
// The input selection, the desktop's unless a test scripts it: non-zero when clips were
// picked for the roles of the mask.
extern int32_t (*ActionPickClips)(int16_t mask, int16_t flags);

// ---- start-up and shut-down ----
void ActionInit();
void ActionUnInit();

// ---- the module frame ----
// The viewer that serves the current camera.
Viewer* ActionCurrentViewer();
// Ready for interaction once the state is chosen: caches forgotten, viewer current.
void ActionEnter();
void ActionCachesReset();
// The channel editor's one-level undo copy, taken before animated values change.
void ActionBackupChannels();
// Entering with new clips, entering again with the clips of the last time, leaving.
void ActionEffects();
void ActionSame();
void ActionEnd();
// The layer rows: a check before the clip pick's menu opens (errors 455 and 459), then the
// pick itself, 1 when clips were picked.
void ActionLoadLayerCheck();
int32_t ActionLoadLayerPick();
void ActionLoadBackLayerCheck();
int32_t ActionLoadBackLayerPick();
void ActionDeleteLayer();
// The settings reset after the user confirmed it.
void ActionSetupResetAll();
// Texturing and multisampling switch each other off where the graphics cannot combine them.
void ActionTextureModeChange();
void ActionMultiSampleStateChange();

// ---- result validity ----
void ActionResultInvalidate();
void ActionResultValidate();
int32_t ActionResultIsValid();

// Menu rows and configuration keywords.
extern MenuFunctionRecord ActionMenuFunctions[];

