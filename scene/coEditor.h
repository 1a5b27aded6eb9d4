// The interactive 3D editor of one scene. It owns the scene's node database, five views with a
// camera each (perspective, three orthographic views and the schematic), the animation
// channels that drive the perspective camera, a curve editor showing the scene's channels, a
// rotation trackball, the grid and snap settings, the current frame, the screen viewport and
// the edit mode that decides what a pointer press does. Its owner draws it through the expose
// callback and is asked through the hierarchy callback before a parent-child link changes.
//
// Every function takes the editor first and does nothing, or returns 0 or null, for a null
// editor. The one-shot commands bound to menu items (select, delete, copy, hide, reorder,
// reset) act on the current node of the scene's selection and keep the curve editor in step.
#pragma once

#include <cstdint>

#include "channels/chCamera.h"
#include "channels/chEdit.h"
#include "channels/chTrackball.h"
#include "channels/channel.h"

struct CoDatabase;
struct CoNode;
struct CoEditor;

// Redraw request to the owner: interactive is 1 while a drag is in progress (and for most
// single changes), 0 when a drag ends; swap 0 asks the owner not to swap buffers because the
// editor draws over the picture before swapping itself.
using CoEditorExposeCallback = void (*)(CoEditor* editor, int32_t interactive, int32_t swap);
// Asked before the editor links (cut 0) or cuts (cut 1) a child under a parent; non-zero
// allows the change.
using CoEditorHierarchyCallback = int32_t (*)(CoEditor* editor, CoNode* parent, CoNode* child,
                                              int32_t cut);

// Views, each with its own camera.
enum : int32_t {
  CoEditorViewPerspective = 0,  // driven by the camera channels
  CoEditorViewFront = 1,        // orthographic, eye on +Z
  CoEditorViewSide = 2,         // orthographic, eye on +X
  CoEditorViewTop = 3,          // orthographic, eye on +Y
  CoEditorViewSchematic = 4,    // orthographic in pixels, the node graph
  CoEditorViewCount = 5,
};

// Edit modes: what a pointer press in the editor does.
enum : int32_t {
  CoEditorModeSelect = 0,
  CoEditorModeMove = 1,
  CoEditorModeNone = 2,
  CoEditorModeDelete = 3,
  CoEditorModeTranslate = 4,
  CoEditorModeRotate = 5,
  CoEditorModeParent = 6,
  CoEditorModeChild = 7,
  CoEditorModeCut = 8,
  CoEditorModePan = 9,
  CoEditorModeZoom = 10,
  CoEditorModeOrbit = 11,
  CoEditorModeBreak = 12,
  CoEditorModeAuto = 13,
  CoEditorModeCount = 14,       // GetEditMode's answer for a null editor; presses do nothing
};

// Camera attribute codes that have a channel (the ChCameraSetAttribute codes).
enum : int32_t {
  CoEditorCameraPositionX = 0,
  CoEditorCameraPositionY = 1,
  CoEditorCameraPositionZ = 2,
  CoEditorCameraInterestX = 3,
  CoEditorCameraInterestY = 4,
  CoEditorCameraInterestZ = 5,
  CoEditorCameraRoll = 6,
  CoEditorCameraFov = 7,
  CoEditorCameraNear = 9,
  CoEditorCameraFar = 10,
};

struct CoEditor {
  CoDatabase* database = nullptr;
  int32_t editMode = CoEditorModeTranslate;
  int32_t view = CoEditorViewPerspective;
  ChCameraStruct* cameras[CoEditorViewCount] = {};
  // The group "camera" and its children: vector groups position and interest, leaves roll,
  // fov, near and far (in that order under the group). Null without a channel editor.
  ChannelStruct* cameraChannel = nullptr;
  ChannelStruct* position = nullptr;
  ChannelStruct* interest = nullptr;
  ChannelStruct* fov = nullptr;
  ChannelStruct* roll = nullptr;
  ChannelStruct* nearChannel = nullptr;
  ChannelStruct* farChannel = nullptr;
  int32_t lighting = 0;         // handed to the drawing traversal as its lighting flag
  int32_t icons = 1;            // icons, outlines, grid, non-object nodes and camera overlay
  int32_t autoKey = 1;          // interactive changes key the changed channels
  float currentFrame = 0.0f;
  int32_t gridMode = 2;         // 0 none; in the perspective view 1, 2, 3 pick the plane
  int32_t gridSize = 2000;
  int32_t gridStep = 50;
  int32_t cameraPlane = 0;      // working-plane choice while nodes are dragged
  int32_t snapMode = 0;         // 0 no snapping
  float snapStep = 50.0f;
  ChTrackballStruct* trackball = nullptr;
  CoEditorExposeCallback exposeCallback = nullptr;
  void* clientData = nullptr;
  int16_t vpLeft = 0, vpRight = 0, vpBottom = 0, vpTop = 0;
  ChannelEditorStruct* channelEditor = nullptr;
  CoEditorHierarchyCallback hierarchyCallback = nullptr;
};

// Life.
CoEditor* CoEditorAllocate();
void CoEditorDispose(CoEditor** editor);

// Settings shared by every editor: the pixel aspect ratio used when cameras are fitted to the
// viewport (1.0; takes effect at the next fitting) and the GL line-style index of the grid's
// dotted lines (0).
void CoEditorSetAspectRatio(float ratio);
float CoEditorGetAspectRatio();
void CoEditorSetDottedLineStyle(int16_t style);
int16_t CoEditorGetDottedLineStyle();

// Owner callbacks and data.
void CoEditorSetExposeCallback(CoEditor* editor, CoEditorExposeCallback callback,
                               void* clientData);
// Calls the owner's expose callback with (editor, interactive, swap); without one, draws the
// editor itself (CoEditorDraw, solid, buffers swapped when swap is set).
void CoEditorCallExposeCallback(CoEditor* editor, int32_t interactive, int32_t swap);
void CoEditorSetClientData(CoEditor* editor, void* clientData);
void* CoEditorGetClientData(CoEditor* editor);
void CoEditorSetHierarchyCallback(CoEditor* editor, CoEditorHierarchyCallback callback);
// The callback's answer; 1 when none is set.
int32_t CoEditorCallHierarchyCallback(CoEditor* editor, CoNode* parent, CoNode* child,
                                      int32_t cut);

// The scene and the settings.
CoDatabase* CoEditorGetDatabase(CoEditor* editor);
CoNode* CoEditorGetRoot(CoEditor* editor);
// Stores the rectangle and refits the five cameras to it.
void CoEditorSetViewport(CoEditor* editor, int16_t left, int16_t right, int16_t bottom,
                         int16_t top);
void CoEditorGetViewport(CoEditor* editor, int16_t* left, int16_t* right, int16_t* bottom,
                         int16_t* top);
ChannelEditorStruct* CoEditorGetChannelEditor(CoEditor* editor);
// Stores any mode and sets the curve editor's mode that goes with it.
void CoEditorSetEditMode(CoEditor* editor, int32_t mode);
int32_t CoEditorGetEditMode(CoEditor* editor);
void CoEditorSetAutoKey(CoEditor* editor, int32_t on);
void CoEditorSetCurrentFrame(CoEditor* editor, float frame);
float CoEditorGetCurrentFrame(CoEditor* editor);
// Views 0 to 4 become current, set the database's schematic flag (1 only for the schematic)
// and make their camera the database's; other values are ignored.
void CoEditorSetCamera(CoEditor* editor, int32_t view);
ChCameraStruct* CoEditorGetCamera(CoEditor* editor, int32_t view);
ChCameraStruct* CoEditorGetCurrentCamera(CoEditor* editor);
void CoEditorSetGrid(CoEditor* editor, int32_t mode, int32_t size, int32_t step);
void CoEditorSetCameraPlane(CoEditor* editor, int32_t plane);
void CoEditorSetSnapMode(CoEditor* editor, int32_t mode, float step);
void CoEditorSetIcons(CoEditor* editor, int32_t on);

// The perspective camera and its channels.
ChannelStruct* CoEditorCameraGetChannel(CoEditor* editor);
// Sets the attribute in the perspective camera and in its channel (when the code has one),
// keys the channel when asked and auto-key is on, and runs its update callbacks.
void CoEditorCameraSetAttribute(CoEditor* editor, int32_t code, float value, int32_t key);
float CoEditorCameraGetAttribute(CoEditor* editor, int32_t code);
// Removes every key of the camera channels and returns them to their defaults, position Z at
// the distance and fov, near and far at the given values; the perspective camera follows.
void CoEditorCameraReset(CoEditor* editor, float distance, float fov, float nearValue,
                         float farValue);
// Update callback of every camera channel (client data: the editor): brings the channel to
// the frame and copies all camera channels into the perspective camera.
void CoEditorCameraUpdate(ChannelStruct* channel, float frame);
// After an interactive change of the perspective camera: writes eye, point of interest, roll,
// fov, near and far back into the channels where they differ by 0.0001 or more, keying them
// at the current frame with auto-key on. Other cameras are left alone.
void CoEditorCameraStore(CoEditor* editor, ChCameraStruct* camera);

// Curve-editor hooks.
// Expose callback of the curve editor (client data: the editor): takes over its frame and
// redraws the editor with interactive = valuesChanged, swap = show.
void CoEditorChannelExposeCallback(ChannelEditorStruct* channelEditor, int32_t show,
                                   int32_t valuesChanged);
// Value-update hook: drags the curve editor's current leaf by the pointer's horizontal motion
// while the button is held, after a pause of 25 ticks through CoEditorNap (sginap; tests
// replace it).
void CoEditorValueDrag(ChannelEditorStruct* channelEditor);
extern long (*CoEditorNap)(long ticks);
// The curve editor's one-level undo copy of the channels.
void CoEditorBackup(CoEditor* editor);

// Menu commands. "The current node" is the last node of the current selection path; the
// commands that need one do nothing without it.
void CoEditorDoSelectAll(CoEditor* editor);
void CoEditorDoDeselectAll(CoEditor* editor);
void CoEditorDoSelectPrevious(CoEditor* editor);
void CoEditorDoSelectNext(CoEditor* editor);
// Steps at least once, then on until the current node has the type; nothing when no node of
// the type can be reached (the root is never selected by stepping).
void CoEditorDoSelectPreviousType(CoEditor* editor, int32_t type);
void CoEditorDoSelectNextType(CoEditor* editor, int32_t type);
// Disposes the current node, with its whole branch when the flag is set.
void CoEditorDoDelete(CoEditor* editor, int32_t branch);
// Disposes the last node of each selection path: with the flag its whole branch, without it
// the node and those descendants reached through selected children.
void CoEditorDoDeleteSelected(CoEditor* editor, int32_t branch);
// Disposes every node but the root.
void CoEditorDoDeleteAll(CoEditor* editor, int32_t redraw);
void CoEditorDoCopy(CoEditor* editor, int32_t branch);
// Hands the three layer arguments to the current node (and its branch with the flag).
void CoEditorDoSetLayers(CoEditor* editor, int32_t branch, int32_t first, int32_t count,
                         const int32_t* layers);
void CoEditorDoCollapse(CoEditor* editor);
// Toggles HIDDEN on the node; with the flag every descendant takes the node's new state.
void CoEditorToggleHide(CoEditor* editor, CoNode* node, int32_t branch);
void CoEditorDoShowParts(CoEditor* editor);
void CoEditorDoHideParts(CoEditor* editor);
void CoEditorDoPush(CoEditor* editor);
void CoEditorDoPop(CoEditor* editor);
// Resets the current node's channels (keys removed, defaults restored).
void CoEditorDoReset(CoEditor* editor);
// Deselects every channel of the curve editor; for a node selects its channel group and makes
// it the current channel.
void CoEditorSetCurrentChannel(CoEditor* editor, CoNode* node);
// Sets (1) or clears (0) HIDDEN on the node and every node below it.
void CoEditorHideBranch(CoEditor* editor, CoNode* node, int32_t hide);
