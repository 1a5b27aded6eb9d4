// The 3D DVE module: a front picture with its matte mapped onto a deformable, lit shape in a
// scene of one camera, eight lights and four nested axes, rendered over a back picture. Its
// state is module-wide and read and written directly by every DVE unit; every animated
// quantity is a leaf of one channel tree built from `DveChannelTable`.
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
#include "channels/chTrackball.h"
#include "channels/channel.h"
#include "colour/colour.h"
#include "desktop/desktop.h"
#include "shell/library.h"
#include "shell/menu.h"

struct Viewer;
struct Shape3d;
struct Correction;

// ---- names and files ----
constexpr int DveDirectorySize = 1024;
constexpr int DveExtensionSize = 20;
extern char DveDirectory[DveDirectorySize];
extern char DveFileName[LibraryPathSize];
extern char DveExtension[DveExtensionSize];
extern char DveRawFileName[LibraryPathSize];
extern char DveRawExtension[DveExtensionSize];
extern ClipSet DveClipSet;
extern int16_t DveSelectMask;

// ---- mode settings ----
extern int32_t DveSetMenu, DveDisplacementClip, DveFrontMode, DveBackMode, DveMatteMode,
    DveDisplacementMode, DveLightingMode, DveEdgeMode, DveDisplayMode, DveFrontLockFrame,
    DveBackLockFrame, DveAutoKeyMode, DveUpdateMode, DveLinetestMode, DveSnapMode, DveYSnapMode,
    DveShadowMode, DvePlayLock, DveSmoothShade, DveClippingMode, DveFieldMode, DveSafeActionMode,
    DveSafeTitleMode, DveBlendingMode, DveCameraType, DveCameraPlane, DveGridType, DveGridSize,
    DveGridStep, DveShapeType, DveChannelMode, DveCurrentPath, DvePathHandle, DvePathKeyIndex,
    DvePathClosed, DveInterpType, DveExtrapType;
constexpr int DvePathCount = 15;
extern int32_t DvePathModes[DvePathCount];

// ---- numeric fields ----
extern NumericRecord DveFrameNumeric, DveFramesNumeric, DveGridSnapNumeric, DveAALevelNumeric,
    DveSoftnessNumeric, DveQuickResolutionNumeric, DveDispOffsetNumeric, DveValueNumeric,
    DveYGridSizeNumeric;

// ---- buffers (the frame store's fixed buffers, assigned on entry) ----
extern uint8_t *DveFrontBuffer, *DveFrontMatte, *DveBackBuffer, *DveMatteBuffer, *DveMatteWork,
    *DveDisplacementSource, *DveResultBuffer, *DveShadowBuffer, *DveShadowWork, *DveViewBuffer,
    *DveWorkBuffer;

// ---- objects and caches ----
extern Viewer* DveViewer;
extern ChannelEditorStruct* DveEditor;
extern Shape3d* DveShape;
constexpr int DveCameraCount = 4;
extern ChCameraStruct* DveCameras[DveCameraCount];
extern ChPathStruct* DveMotionPaths[DvePathCount];
extern ChTrackballStruct* DveTrackball;
extern int32_t DveTrackballTarget;
extern ChannelStruct* DveRenderValues;
extern ChannelStruct* DveCurrentChannel;
extern Correction *DveFrontCorrection, *DveBackCorrection, *DveMatteCorrection;
extern MathMatrix DveBaseMatrix;

// `weighted`: prepared for the blending that takes colour as weighted by its alpha.
struct DveFrontCacheRecord {
  float transparency;
  int16_t blur;
  float softness, left, right, bottom, top;
  int32_t weighted;
};
struct DveShadowCacheRecord {
  float red, green, blue, transparency, softness;
  int32_t weighted;
};
extern DveFrontCacheRecord DveFrontCache;
extern DveShadowCacheRecord DveShadowCache;
extern int16_t DveDisplacementStamp;
extern int16_t DveRenderLevel;
extern int32_t DveActive, DveProcessing, DveDisplacementClipIn, DveResultValid, DveFullRedraw,
    DveApplyingModes, DveViewSaved, DveValueDragging, DveFrontPrepared, DveLoadedAt,
    DveBackLoadedAt;
extern float DveValueStart;

// ---- library descriptors, configuration and menu rows ----
extern LibraryDescriptor DveLibraryLoad, DveLibrarySave, DveLibraryRemove, DveRawLibraryLoad,
    DveRawLibrarySave, DveRawLibraryRemove;
extern const ConfigCommand DveConfigCommands[];
extern MenuFunctionRecord DveMenuFunctions[];
int DveConfig(const char* line);
void DvePath();

// The clip pickers the Select and Same rows ask through: the desktop's selections, which a
// test may replace with scripted picks.
extern ClipSet* (*DvePickInputs)(int16_t* mask, int16_t flags);
extern ClipSet* (*DvePickDestination)(int16_t mask, int16_t flags);
// The bell a failed paste rings: the screen's, which a test may replace.
extern void (*DveBell)();

// ---- life cycle ----
void DveInit();
void DveUnInit();
void Dve(int32_t keepDisplacement);
void DveSelect();
void DveSame();
void DveEnterSetup();
void DveEnd();
// Fits the viewer's window under the menu to the editor's state (`DveSetMenu`): the picture's
// column while the channel editor is shown, the full width while it is hidden. Action of row
// DveSetMenu; the menu's redisplay follows.
void DveFitViewerWindow();
void DveSetupResetAll();
void DveSetupReset();
void DveApplyModes();
ChCameraStruct* DveCurrentCamera();
void DveInvalidate();
void DveSaveRenderValues();
int32_t DveResultIsValid();
// Rescales and jitters the anti-aliasing tables in place with offsets drawn from the seed
// 272; the C library generator's own state is left as it was.
void DveJitterInit();

// ---- channel tree, cameras and motion paths ----
struct DveChannelDesc {
  const char* name;
  ChannelStruct** channel;
  ChannelStruct** parent;
  float defaultValue;
  float minimum, maximum;
  float dragStep;
  int32_t dragAxis;
  ChannelStruct** partner;
  int32_t path;
};
constexpr int DveChannelRows = 277;
// The rows and the closing row (empty name, null slots).
extern DveChannelDesc DveChannelTable[DveChannelRows + 1];

// The channels the module reaches by name; every other row's channel lives in its table slot.
struct DveNamedChannels {
  ChannelStruct *camera, *cameraPosition, *cameraInterest, *focal, *roll, *nearPlane, *farPlane;
  ChannelStruct *lights, *axes, *object;
  ChannelStruct* axisRotate[4];
  ChannelStruct *objectRotate, *shadowRotate;
  ChannelStruct *shadowSoftness, *materialBlur;
  ChannelStruct *cropSoftness, *cropLeft, *cropBottom, *cropRight, *cropTop;
};
extern DveNamedChannels DveChannel;

void DveBuildChannels();
void DveCollapseChannels();
float DveCameraDistance(int32_t height);
void DveSetPerspective(float jitterX, float jitterY);
void DveSetupCamera(int32_t inViewer);
void UpdateCallback(ChannelStruct* channel, float frame);
void DvePathDrive(int32_t path, float frame);
void DveKeyChannel(ChannelStruct* channel, int32_t path, float frame);
void DveAutoKey(ChannelStruct* channel);
int32_t DveTrackballSelect();
void DveTrackballExpose(ChTrackballStruct* trackball);
// The table row a channel of the tree was built from (its client data), or null.
const DveChannelDesc* DveChannelRow(ChannelStruct* channel);
// The current frame as the editor's frames count it.
float DveCurrentFrame();

// ---- menu row handlers ----
extern int32_t DveLastFrontMode, DveLastBackMode, DveLastMatteMode, DveLastEdgeMode,
    DveLastLightingMode, DveEditFirstShow;
void DveSetFrame(float frame, int32_t update);
void DveFrameChange(int32_t phase);
void DveFramesChange(int32_t phase);
void DveYGridSizeChange(int32_t phase);
void DveYSnapModeChange();
void DveDispOffsetChange();
void DveFrontModeChange();
void DveBackModeChange();
void DveMatteModeChange();
void DveShadowModeChange();
void DveEdgeModeChange();
void DveDisplacementModeChange();
void DveSmoothShadeChange();
void DveLightingModeChange();
void DveDisplacementSelectChange();
void DveMatteEdge();
void DveCropSoften();
void DveEditAction();
void DveEditDisplay();
void DveViewGhost(int32_t);
void DveSetKey();
void DveRemoveKey();
void DveUndo();
void DveToggleViews();
void DveFrameAll();
void DveFrameSelection();
void DveResetSelected();
void DveResetAll();
void DveResetAllChannels();
void DveCopyChannel();
void DvePasteChannel();
void DveInterpTypeChange();
void DveExtrapTypeChange();

// ---- display, inputs and shape: the operations the rows and the life cycle call ----
void DveDisplay();
void DveGhost(int32_t);
void DveDisplayImage();
void DveViewerDraw();
void DveKeyboardNone(int16_t key);
void DveEffectBackgroundTask();
void DveValueEntry(ChannelEditorStruct* editor);
// The keypad callback of the value entry, with the keypad's reason code.
void DveValueEntryDone(int32_t event);
void ExposeCallback(ChannelEditorStruct* editor, int32_t swap, int32_t withViewer);
void DveApplyChannelMode();
void DveDrawEditor(ChannelEditorStruct* editor);
void DveRedraw();
// Copies the viewer's frame area, or the whole screen (also when the viewer stands above the
// frame area), from the front buffer to the back.
void DveCopyView(int32_t whole);
void DveLoadFrame(int32_t frame);
void DveUpdateInputs();
void DvePrepareFront();
void DvePrepareShadow();
void DveUpdateShape(int32_t interactive);
// Disposes the front, back and matte corrections given and marks each disposed one's input
// for a reload.
void DveDisposeCorrectionSet(Correction** const corrections[3]);

// ---- input loading and preparation ----
// The readers of the four roles: the picture of frame (1-based, replaced by the role's lock
// frame, clamped to the clip) read into buffer unless it is there already; 1 when another
// frame was read. A missing or empty clip reads nothing and answers 0.
int32_t DveLoadFront(int32_t frame, uint8_t* buffer);
int32_t DveLoadBackFrame(int32_t frame, uint8_t* buffer);
int32_t DveLoadMatte(int32_t frame, uint8_t* buffer);
int32_t DveLoadEffect(int32_t frame, uint8_t* buffer);
// The back picture for frame, read again when its correction moved since the last load and
// corrected; 1 when a picture was read.
int32_t DveLoadBackCB2(int32_t frame, uint8_t* buffer);
void DveLoadBack();
void DveCheckFront();
void DveCheckShadow();

// ---- displacement and the 3D shape ----
void DveComputeDisplacement();
void DveSetShapeParameters(int32_t interactive);

// ---- scene transforms and the 3D view overlay ----
extern MathMatrix DveAxisMatrices[4];
extern int32_t DveAxisIdle[4];
void DveComputeAxes();
// The object's placement under axis 4, and with its offset and the pixel aspect; the
// shadow's transform below the object. Each is the matrix the GL function multiplies the
// current matrix by.
void DveObjectPlacementMatrix(MathMatrix out);
void DveObjectTransformMatrix(MathMatrix out);
void DveShadowTransformMatrix(MathMatrix out);
void DveObjectPlacement();
void DveObjectTransform();
void DveShadowTransform();
void DveDrawOverlays();
void DveDrawAxisOverlay();
void DveDrawAxisIcons();
void DveDrawObjectIcon();
void DveDrawCameraIcons();
void DveDrawTrackball();
void DveDrawPaths();
void DveDrawSafeFrames();
void DveDrawGrid(int32_t size, int32_t step);
void DveTrackballFatherRotation(MathMatrix out);
void DveTrackballPlace(float centre[3], float rotation[3]);
// The radius the trackball is drawn with for its target in the current view camera.
float DveTrackballRadius(const float centre[3]);

// ---- mesh drawing and view clipping ----
void DveMeshBounds(int32_t pass, int16_t tile, int16_t* left, int16_t* right, int16_t* bottom, int16_t* top);
void DveClipToView(int32_t pass, int16_t tile, int16_t* left, int16_t* right, int16_t* bottom, int16_t* top);
void DveDrawMeshQuick(int32_t pass, int16_t step, int32_t lighting);
int32_t DveDrawMeshRefine(int32_t pass, int32_t lighting);
void DveDrawMeshFields(int32_t pass, int16_t field, int16_t tile, int32_t lighting);

// ---- viewer keys, value dragging and 3D symbols ----
void DveKeyboard(int16_t key);
void DvePointerControl();
// Whether the 3D view takes a press in the viewer itself.
int32_t DveViewPointer();
void DveDrawAxes();
void DveDrawLight(int16_t light);
void DveDrawLights();
void DveDrawCropBox();

// ---- render state, lighting and previews ----
// The lighting property lists as lmdef takes them, each closed by LMNULL; the material and
// the light are rewritten from the channels for every definition.
constexpr int DveMaterialPropsSize = 11, DveLightPropsSize = 17, DveLightModelSize = 3, DveDefaultLightSize = 17;
extern float DveMaterialProps[DveMaterialPropsSize];
extern float DveLightProps[DveLightPropsSize];
extern float DveLightModelLocal[DveLightModelSize];
extern float DveLightModelInfinite[DveLightModelSize];
extern float DveDefaultLight[DveDefaultLightSize];
void DveRenderBegin(int32_t inViewer);
void DveRenderEnd();
void DveDefineLights();
void DveLightingOff();
void DveSetBlend();
// The z scale of the passes with displacement on: the displacement z channel, 0.01 when its
// magnitude is below 0.01.
float DveDisplacementZScale();
// The viewport of tile 0 (the frame area) or quarter 3 to 6 (the whole frame placed so that
// the quarter lands on the frame area); false for any other tile.
bool DveTileViewport(int16_t tile, int16_t* left, int16_t* right, int16_t* bottom, int16_t* top);
void DveSetTileViewport(int16_t tile);
void DveRenderQuick();
void DveRenderQuickToBuffer(uint8_t* buffer);
int32_t DveRenderRefinePass(int16_t tile, int32_t result);
void DveRenderRefine();

// ---- final render ----
void DveRenderFrame(int16_t field, uint8_t* buffer);
void DveRenderFrameWhole(int16_t field, uint8_t* buffer);
void DveRenderFrameTiled(int16_t field, uint8_t* buffer);
void DveSetupOutputCamera(int16_t tile);
void DveRenderPass(int16_t tile, int16_t field);
void DveDrawMeshPass(int32_t pass, int16_t field, int16_t tile, int32_t lighting);

// ---- processing loop, transport and time line ----
void DveProcess();
void DveResultWrite(uint8_t* buffer, int32_t begin, int32_t end, int32_t frameIndex);
void DveFirst();
void DvePreviousKey();
void DveStepBackward();
void DveBackward();
void DveForward();
void DveStepForward();
void DveNextKey();
void DveLast();
void DveTimeLine();
void DVE_DisplayTimeLine();

// ---- input colour corrections ----
// The correction menu's entry, which a test may replace.
extern decltype(&ColourIndirectCall) DveColourEntry;
// The input's correction (0 front, 1 back, 2 matte), created when missing; null for another input.
Correction* DveCorrection(int32_t input);
void DveCorrect();
void DveCorrectionFrame(int32_t frame);
void DveCorrectReset();
void DveDisposeFrontCorrection();
void DveDisposeBackCorrection();
void DveDisposeMatteCorrection();
void DveDisposeCorrections();
void DveSaveCorrections(const char* path);
// The corrections of three inputs saved beside the setup at `path`, input i's file named by
// `name`: each that can be written is, and the first that could not raises its system error.
void DveSaveInputCorrections(const char* path, Correction* const corrections[3],
                             void (*name)(char* out, size_t size, const char* path, int32_t input));
// The sub-setups of three inputs beside the setup at `path`, input i's file named by `name`:
// each one there is read into the input's correction, made by `make`, and its input marked for
// reading again. One that does not read drops that correction and is kept, the first only, for
// DveReportUnreadInputCorrection. True when any file was there.
bool DveLoadInputCorrections(const char* path, Correction** const corrections[3], Correction* (*make)(int32_t input),
                             void (*name)(char* out, size_t size, const char* path, int32_t input));
// Raises error `error` naming the sub-setup the last load could not read, once; nothing when
// every one read.
void DveReportUnreadInputCorrection(int error);
void DveLoadCorrections(const char* path);
// The DVE's report of a sub-setup its last load could not read, made once the rest of the
// setup is in place.
void DveReportUnreadCorrection();
void DveRemoveCorrections(const char* path);
// The sub-setups beside the setup at `path` of the inputs whose correction is null, input i's
// file named by `name`, removed; the others are left alone.
void DveRemoveInputCorrections(const char* path, const Correction* const corrections[3],
                               void (*name)(char* out, size_t size, const char* path, int32_t input));
// The DVE's sub-setups beside `path` of the inputs that have no correction, removed.
void DveRemoveUncorrected(const char* path);
// Writes the setup at `path` (its settings, then its animation, which a motion path or channel
// that cannot be written refuses) and its correction files, and replaces them together once
// every one is whole: a save refused on the way raises and keeps the files saved before.
void DveReplaceSetupFiles(const char* path, void (*settings)(FILE*), bool (*animation)(FILE*),
                          void (*corrections)(const char*));

// ---- setup files ----
constexpr int DveSetupKeywordCount = 48;
extern const char* const DveSetupKeywords[DveSetupKeywordCount + 1];
// The frame size the last setup read was written for; -1 when it did not say.
extern int32_t DveSetupWidth, DveSetupHeight;
// The 16 fields of an old binary setup (152 bytes, big-endian).
constexpr int DveBinarySetupSize = 152;
struct DveBinarySetup {
  uint16_t magic;
  float version;
  int32_t frame, frames, fieldMode, aaLevel, softness, quick, frontMode, backMode, matteMode, displacementMode,
      lightingMode, shadowMode, edgeMode, smoothShade, playLock, blendingMode;
};
DveBinarySetup DveDecodeBinary(const uint8_t* bytes);
void DveSave(char* name);
void DveLoad(char* name);
void DveRemove(char* name);
void DveRawSave(char* name);
void DveRawLoad(char* name);
void DveRawRemove(char* name);
void DveWriteSettings(FILE* file);
bool DveWriteAnimation(FILE* file);
int32_t DveReadSettings(FILE* file);
int32_t DveReadSetting(FILE* file, int index);
void DveReadAnimation(FILE* file);
void DveLoadBinary(char* name);
// The channel and motion-path companions of the old binary setup at `path`, P".channel" and
// P".motionpath", read into the tree of `editor` and its `count` paths once the tree is backed
// up for undo; `channels` reads the channel companion of the version it holds into the tree.
// Without a channel companion whose version reads nothing is read, and without a motion-path
// companion no path is. A companion there that does not read puts the tree and the paths back
// as they were; its path is returned ("" when all read) for the load to report once it is done.
std::string DveReadSetupCompanions(ChannelEditorStruct* editor, const char* path, ChPathStruct** paths, int32_t count,
                                   int32_t (*channels)(const char* file, float version));
std::string DveReadCompanions(const char* path);
// A channel companion of version 1.2 into the tree, the channels such files lack left as they
// were; 0 when it does not read.
int32_t DveReadOldChannels(const char* channels);
void DveRemoveCompanions(const char* path);
void DveRescaleSetup();
void DveScaleChannels(float sx, float sy, float sz);

// ---- pointer interaction in the 3D view ----
void DveSnapPoint(float xyz[3]);
void DveMouseWorld(ChCameraStruct* camera, float xyz[3]);
void DveDragEye();
void DveDragInterest();
void DveOrbit();
void DvePan();
void DveDolly();
void DveDragAxis(int32_t n);
void DveDragObject();
void DveDragLight(int32_t n);
int32_t DveTrackballDrag();
int32_t DvePickAxis(int32_t* n);
int32_t DvePickObject();
int32_t DvePickLight(int32_t* n);
int32_t DvePickPathHandle();
int32_t DvePickPath();
void DveMovePathKey(int32_t backup);
void DveAddPathKey();
void DveRemovePathKey();
void DveToggleContinuity();
void DveResetTangents();
void DveMovePath();
void DveToggleClosePath();
int32_t DveSubtreeSelected(ChannelStruct* root);
int32_t DveSelectionKind();
