// The Action module's editor and channel-editor modes: the channel mode that sets the edit
// modes of the 3D editor and the channel editor, the camera type, the grid and snap, the
// camera plane, auto-key, and the reset of every channel.
#pragma once

#include <cstdint>

struct ChannelEditorStruct;
struct CoEditor;

// The 3D editor's and the channel editor's edit modes for a channel mode 0 .. 15; 0 (both
// outputs untouched) for any other value.
int32_t ActionChannelModeEditModes(int32_t channelMode, int32_t* editorMode, int32_t* channelEditorMode);
// Marks the result invalid, gives both editors the modes of the current channel mode and
// redraws the menu.
void ActionChannelModeApply();
// Marks the result invalid, shows the current camera type in the editor and makes the
// viewer that serves it current.
void ActionCameraTypeApply();
// Marks the result invalid and gives the editor the grid type, the grid snap and its step.
void ActionGridApply();
void ActionAutoKeyApply();
void ActionCameraPlaneApply();
// The default camera, after taking the undo copy.
void ActionCameraReset();
// Marks the result invalid, resets the camera and every channel to its defaults.
void ActionResetAllChannels();

// ---- pointer, keys and cursors of the viewer ----
// The viewers' pointer function: a press goes to the corner handles, the current layer's
// crop (front and matte views) or the 3D editor (result view), then waits for the release.
void ActionViewerPointer();
// Drags crop corner 0 .. 3 (bottom left, bottom right, top left, top right) of the current
// layer with the pen until it is released; any other corner or no present layer does nothing.
void ActionLayerCropDrag(int32_t corner);
// The viewer's cursor, and the one its ghost function shows, by the channel editor's mode.
int16_t ActionViewerCursor();
void ActionViewerGhost();
// The idle function while the viewer shows: held key combinations select channel modes.
void ActionHotKeys();
// The viewer's key handlers: typed characters, and device key codes.
void ActionKeyboardCharacter(int16_t key);
void ActionKeyboardDevice(int16_t key);
// Between the schematic view and the camera type used before it.
void ActionSchematicToggle();
// Installs the pointer and ghost functions into the current viewer; with the frame
// services, the idle, menu ghost and key handlers the viewer display puts in place.
void ActionEditorViewerInstall();
void ActionEditorServicesInstall();

// ---- the channel-editor item ----
void ActionEditDisplay();
void ActionEditPress();
// Redraws the channel-editor item.
void ActionEditUpdate();
// Draws the channel editor when its sub-menu shows and it has a font.
void ActionChannelEditorDraw();
// Copies what the screen shows into the back buffer: the whole screen when full or when the
// frame area lies below the viewer, else the viewer's area.
void ActionScreenCopy(int32_t full);

// ---- callbacks of the editors ----
void ActionEditorExpose(CoEditor* editor, int32_t drawEditor, int32_t swap);
// A press on a channel's value: a click opens the keypad on it, a drag changes it.
void ActionValueEdit(ChannelEditorStruct* channelEditor);
// The keypad's handler for the value ActionValueEdit opened it on.
void ActionValueKeypad(int32_t reason);
// The change of a value drag of dx pixels at pressure p (0 .. 50).
int32_t ActionValueDragStep(int32_t dx, int32_t pressure);

// ---- the editor and channel rows ----
void ActionGridSizeChange(int32_t reason);  // reasons 1 .. 3 apply the grid
void ActionYSnapApply();
void ActionYGridSizeChange(int32_t reason);
void ActionInterpTypeApply();
void ActionExtrapTypeApply();
void ActionSetKey();
void ActionRemoveKey();
void ActionUndo();
void ActionToggleViews();
void ActionFrameAll();
void ActionFrameSelection();
void ActionResetSelected();
// Ask first (message 295), then ActionResetAllChannels.
void ActionResetAll();
// Ask first, then delete by the selection mode: 0 the selected nodes, 1 with their branches,
// 2 everything; any other mode deletes nothing.
void ActionDeleteNode();
void ActionDeleteNodeConfirmed();
void ActionCopyChannel();
void ActionPasteChannel();
