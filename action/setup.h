// One complete Action state: a setup name, the render and display settings, the layer list
// and the 3D editor with its scene and channel editor. The module keeps its own state in its
// globals (action/action.h); every other setup belongs to a caller and is swapped into them
// for the time of a call. Also the settings record on its own, the copy, capture and apply
// between a record and the module's numeric fields, the editor of a state and the reset of
// all module settings.
#pragma once

#include <cstdint>

#include "channels/chEdit.h"

struct ActionLayerList;
struct CoEditor;

// Render and display settings; after Indirect, the field names are the setup file's keywords.
struct ActionSettings {
  int32_t Indirect;            // 1 while edited on behalf of another module
  int32_t CurrentFrame;        // from 1
  int32_t MaxFrames;
  int32_t FieldRenderingMode;  // 0 frames, 1 fields
  int32_t WireframeMode;
  int32_t ShadingMode;
  int32_t TextureMode;
  int32_t LinetestMode;
  int32_t ZBufferMode;         // 0, 1 or 2
  int32_t CurrentCamera;       // views 0 to 4, 4 the schematic
  int32_t GridMode;
  int32_t PlayLockMode;
  int32_t SafeActionMode;
  int32_t SafeTitleMode;
  int32_t QuickResolution;
  int32_t AntiAliasingLevel;   // 0 to 6
  float AntiAliasingSoftness;
  int32_t MotionBlurMode;
  float MotionBlurShutter;     // frames
  int32_t MotionBlurSamples;
};

constexpr int ActionSetupNameSize = 1024;

// The light form has only Name and Settings of its own; its other pointers, when set, are
// the module's and not owned, so disposing it leaves them alone.
struct ActionTotalSetup {
  char Name[ActionSetupNameSize];
  ActionSettings* Settings;
  ActionLayerList* Layers;
  CoEditor* Editor;                    // owns the scene and the channel editor
  ChannelEditorStruct* ChannelEditor;  // the editor's, not owned separately
  int32_t Light;                       // the light form: disposal frees only the settings
};

// Setups. Allocation returns null on failure, with whatever was built freed again.
ActionTotalSetup* ActionTotalSetupAllocate(int32_t light);
void ActionTotalSetupDispose(ActionTotalSetup** setup);
void ActionTotalSetupSetName(ActionTotalSetup* setup, const char* name);

// Settings records; every operation ignores a null record.
ActionSettings* ActionSettingsAllocate();
void ActionSettingsDispose(ActionSettings** settings);
void ActionSettingsReset(ActionSettings* settings);
// A null source resets the destination.
void ActionSettingsCopy(ActionSettings* destination, const ActionSettings* source);
// Between the record and the six numeric menu fields: current frame, frames, quick
// resolution, anti-aliasing softness, motion-blur shutter and samples.
void ActionSettingsCapture(ActionSettings* settings);
void ActionSettingsApply(const ActionSettings* settings);

// The camera distance at which a frame-sized image at the origin fills the view's height
// with the default field of view of 40 degrees.
float ActionCameraDistance();
// A new editor with its own scene, set up for the module; null on failure.
CoEditor* ActionEditorAllocate();
// Sets up the editor's channel editor for the module and returns it (null without one).
ChannelEditorStruct* ActionChannelEditorInit(CoEditor* editor);
// The module's auto-key, grid and snap, camera and camera plane, given to the current editor.
void ActionEditorModesApply();
// Every module setting back to its start: channels, live settings, menu values, layer
// resets, editor and channel modes.
void ActionSetupReset();

// For tests: the n-th record allocation from now on (1 the next) fails; 0 none.
void ActionSetupFailAllocation(int32_t n);
