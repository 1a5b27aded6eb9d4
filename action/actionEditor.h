// The Action module's editor and channel-editor modes: the channel mode that sets the edit
// modes of the 3D editor and the channel editor, the camera type, the grid and snap, the
// camera plane, auto-key, and the reset of every channel.
#pragma once

#include <cstdint>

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
