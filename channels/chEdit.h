// The curve editor: the widget through which modules show and edit their animation
// channels. It owns a channel tree (root group "scene") and shows it in up to three canvases
// side by side in one screen rectangle: the hierarchy list at the left, and either the spline
// view (each leaf's value over frames, with keys and tangent handles) or the track view (one
// row per channel with a bar over its keys).
//
// A press in the rectangle is handled modally by CeHandlePointerPress under the current edit
// mode; the editor keeps a one-level undo copy of its tree and a paste buffer shared by all
// editors, draws itself (CeDraw), and tells its owner about changes through callbacks: every
// edit ends with ChCallUpdateCallback on the edited channel with the current frame, after
// ChCallPrivateCallback with one of the reasons of channel.h.
//
// Every operation takes the editor first and does nothing (returning 0 or null) for a null
// editor, except where said. Main loop only.
#pragma once

#include <cstdint>
#include <vector>

#include "channels/chCanvas.h"
#include "channels/channel.h"

struct ChannelEditorStruct;

// Stores the pointer's window position and its pressure (nonzero: pressed).
using CePointerFunction = void (*)(int16_t* x, int16_t* y, int16_t* pressure);
// show: make the result visible; valuesChanged: channel values may have changed.
using CeExposeCallback = void (*)(ChannelEditorStruct* editor, int32_t show, int32_t valuesChanged);
using CeValueUpdateCallback = void (*)(ChannelEditorStruct* editor);

enum : int32_t {
  CeModeMove = 0,
  CeModeAddKey = 1,
  CeModeDelete = 2,
  CeModeSelect = 3,
  CeModeBreak = 4,
  CeModeAutoTangent = 5,
  CeModeMoveCurve = 6,
  CeModeScaleFrames = 7,
  CeModeScaleValues = 8,
  CeModePan = 9,
  CeModeZoom = 10,
  CeModeZoomRect = 11,
  CeModeProportional = 12,
  CeModeSketch = 13,
  CeModeNone = 14,
};

// Preference flags.
enum : int32_t {
  CeFlagZoomBoth = 0,      // zooming the spline view scales both axes by the x factor
  CeFlagAutoScroll = 1,    // dragging near an edge scrolls the view
  CeFlagLabelMode = 2,     // 0 none, 1 frame and value, 2 frame, 3 value
  CeFlagTangents = 3,      // 0 none, 1 every key, 2 last modified key of selected leaves
  CeFlagHierarchy = 4,     // the list is shown
  CeFlagShadow = 5,        // curves get a drop shadow
  CeFlagEmptyPan = 6,      // a press on empty space pans
  CeFlagFrameCursor = 7,   // 1: the cursor has a handle; nonzero: it can be dragged
  CeFlagCount = 8,
};

// Picked parts.
enum : int32_t {
  CePartNone = 0,
  CePartCurve = 1,         // spline view; in the track view a channel's row
  CePartKey = 2,
  CePartLeftTangent = 3,
  CePartRightTangent = 4,
  CePartTrackStart = 5,
  CePartTrackBar = 6,
  CePartTrackEnd = 7,
};

// A node of the undo copy and the node of the tree it was copied from, known by address and
// serial: undo gives a copy back only to its own node, and only while that node is in the tree.
struct CeUndoSource {
  ChannelStruct* copy = nullptr;
  ChannelStruct* live = nullptr;
  uint64_t serial = 0;
};

struct ChannelEditorStruct {
  ChannelStruct* root = nullptr;
  ChannelStruct* undo = nullptr;
  std::vector<CeUndoSource> undoSources;  // one for every node of the undo copy
  ChannelStruct* topLevel = nullptr;
  int32_t currentView = 1;  // 1 spline view, 0 track view
  CanvasStruct* splineCanvas = nullptr;
  CanvasStruct* trackCanvas = nullptr;
  CanvasStruct* hierarchyCanvas = nullptr;
  int32_t editMode = CeModeNone;
  int32_t modeStack[4] = {CeModeNone, CeModeNone, CeModeNone, CeModeNone};
  int32_t pickedPart = 0;
  ChannelStruct* currentChannel = nullptr;
  int32_t currentKey = -1;
  uint32_t firstTimeFlags = 0xffffffffu;
  float frameFirst = -10000.0f, frameLast = 10000.0f;
  float currentFrame = 0.0f;
  CePointerFunction pointerFunction = nullptr;
  CeExposeCallback exposeCallback = nullptr;
  void* clientData = nullptr;
  CeValueUpdateCallback valueUpdateCallback = nullptr;
  int32_t prefFlags[CeFlagCount] = {1, 1, 1, 1, 1, 0, 0, 0};
  int16_t trackHeaderHeight = 20, trackRowHeight = 20;
  int16_t hierarchyWidth = 200, hierarchyIndent = 15;
  fmfonthandle font = nullptr;
  float propRadius = 5.0f;
  int32_t viewportSet = 0;
  int16_t viewportLeft = 0, viewportRight = 0, viewportBottom = 0, viewportTop = 0;
};

// Creation and channels.
ChannelEditorStruct* CeAllocate();
void CeDispose(ChannelEditorStruct** editor);
ChannelStruct* CeGetChannel(ChannelEditorStruct* editor);
void CeAddChannel(ChannelEditorStruct* editor, ChannelStruct* channel);
void CeSetCurrentChannel(ChannelEditorStruct* editor, ChannelStruct* channel);
ChannelStruct* CeGetCurrentChannel(ChannelEditorStruct* editor);
// A null channel is ignored: the list and the track view always start somewhere.
void CeSetTopLevelChannel(ChannelEditorStruct* editor, ChannelStruct* channel);
ChannelStruct* CeGetTopLevelChannel(ChannelEditorStruct* editor);
void CeSelectChannel(ChannelEditorStruct* editor, ChannelStruct* channel);
// The next leaf after the channel, in traversal order and wrapping round, that has keys and
// is neither hidden nor under a collapsed group; null when no other one does.
ChannelStruct* CeGetNextChannel(ChannelEditorStruct* editor, ChannelStruct* channel);
ChannelStruct* CeGetPreviousChannel(ChannelEditorStruct* editor, ChannelStruct* channel);

// Edit modes and preferences.
void CeSetEditMode(ChannelEditorStruct* editor, int32_t mode);
int32_t CeGetEditMode(ChannelEditorStruct* editor);
void CeResetEditMode(ChannelEditorStruct* editor);
void CePushEditMode(ChannelEditorStruct* editor, int32_t mode);
void CePopEditMode(ChannelEditorStruct* editor);
void CeSetPrefFlag(ChannelEditorStruct* editor, int32_t index, int32_t value);
int32_t CeGetPrefFlag(ChannelEditorStruct* editor, int32_t index);
void CeInitTrackDisplay(ChannelEditorStruct* editor, int16_t headerHeight, int16_t rowHeight);
void CeInitHierarchyDisplay(ChannelEditorStruct* editor, int16_t width, int16_t indent);
// The first-time flags under the mask, which are then cleared: each bit answers once.
uint32_t CeGetFirstTimeFlag(ChannelEditorStruct* editor, uint32_t mask);
void CeSetPropBrushRadius(ChannelEditorStruct* editor, float radius);
float CeGetPropBrushRadius(ChannelEditorStruct* editor);

// Layout and views.
void CeSetViewport(ChannelEditorStruct* editor, int16_t left, int16_t right, int16_t bottom,
                   int16_t top);
void CeGetViewport(ChannelEditorStruct* editor, int16_t* left, int16_t* right, int16_t* bottom,
                   int16_t* top);
void CeSetOrtho(ChannelEditorStruct* editor, float firstFrame, float lastFrame, float bottom,
                float top);
void CeResetTrackCanvas(ChannelEditorStruct* editor);
void CeSetSplineCanvas(ChannelEditorStruct* editor);
void CeSetTrackCanvas(ChannelEditorStruct* editor);
CanvasStruct* CeGetCurrentCanvas(ChannelEditorStruct* editor);
CanvasStruct* CeGetSplineCanvas(ChannelEditorStruct* editor);
CanvasStruct* CeGetTrackCanvas(ChannelEditorStruct* editor);
CanvasStruct* CeGetHierarchyCanvas(ChannelEditorStruct* editor);
// The bounds within which the frame cursor can be dragged.
void CeSetFrameRange(ChannelEditorStruct* editor, float first, float last);
void CeSetCurrentFrame(ChannelEditorStruct* editor, float frame);
float CeGetCurrentFrame(ChannelEditorStruct* editor);

// Pointer. Without a pointer function the mouse valuators and left button are read.
void CeSetPointerFunction(ChannelEditorStruct* editor, CePointerFunction function);
// 1 when the position differs from the last one any editor read, which it then becomes.
int32_t CeGetPointer(ChannelEditorStruct* editor, int16_t* x, int16_t* y);
int32_t CeGetPointerDown(ChannelEditorStruct* editor);
// The test of each pass of a drag loop: whether the pointer is still down. A replay script
// moves on only while the program waits for input, and a drag loop waits for the pointer
// without reading the queue: under a script, a pass that finds the pointer down takes in the
// script's next change before it tests again.
bool CeDragGoesOn(ChannelEditorStruct* editor);
int32_t CeGetPointerPressure(ChannelEditorStruct* editor);
// CeGetPointer converted to the current view's world units.
int32_t CeGetPointerWorld(ChannelEditorStruct* editor, float* x, float* y);

// Callbacks and font.
void CeSetExposeCallback(ChannelEditorStruct* editor, CeExposeCallback callback, void* clientData);
void CeSetClientData(ChannelEditorStruct* editor, void* clientData);
void* CeGetClientData(ChannelEditorStruct* editor);
// Without a callback: CeDraw, and swapbuffers when show is nonzero.
void CeCallExposeCallback(ChannelEditorStruct* editor, int32_t show, int32_t valuesChanged);
void CeSetValueUpdateCallback(ChannelEditorStruct* editor, CeValueUpdateCallback callback);
void CeCallValueUpdateCallback(ChannelEditorStruct* editor);
void CeSetFontHandle(ChannelEditorStruct* editor, fmfonthandle font);

// Presses: handles one press completely, returning after the release.
void CeHandlePointerPress(ChannelEditorStruct* editor);

// Drawing into the current window buffer, in the current font; no swap.
void CeDraw(ChannelEditorStruct* editor);
// Fits the current view to the keys; mode is the selected-only flag of the ranges. No redraw.
void CeFrameCanvas(ChannelEditorStruct* editor, int32_t mode);

// Undo, clipboard and keys at the current frame.
void CeBackupChannel(ChannelEditorStruct* editor);
void CeChannelUndo(ChannelEditorStruct* editor);
void CeUndoChannel(ChannelEditorStruct* editor);
void CeCopyChannel(ChannelEditorStruct* editor);
int32_t CePasteChannel(ChannelEditorStruct* editor);
void CeChannelSetKey(ChannelEditorStruct* editor, ChannelStruct* channel);
void CeSelectedChannelAddKey(ChannelEditorStruct* editor);
void CeSelectedChannelRemoveKey(ChannelEditorStruct* editor);
void CeSelectedChannelReset(ChannelEditorStruct* editor);
void CeChannelReset(ChannelEditorStruct* editor, ChannelStruct* channel);
void CeResetChannel(ChannelEditorStruct* editor, ChannelStruct* channel);
