// Action states: the total setup and its light form, the settings record, the editor and
// channel editor of a state, and the reset of all module settings.
#include "action/setup.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "action/action.h"
#include "action/actionEditor.h"
#include "action/actionLayer.h"
#include "action/layerEdit.h"
#include "action/process.h"
#include "channels/chCanvas.h"
#include "channels/channel.h"
#include "scene/coEditor.h"
#include "scene/coNode.h"
#include "shell/pointer.h"
#include "zevezazave/frameGeometry.h"

namespace {

int32_t FailCountdown = 0;

// Zero-filled storage for one of the module's records, or null when memory is short (or a
// test asked this allocation to fail).
template <class T>
T* AllocateRecord() {
  if (FailCountdown > 0 && --FailCountdown == 0) return nullptr;
  return static_cast<T*>(std::calloc(1, sizeof(T)));
}

}  // namespace

void ActionSetupFailAllocation(int32_t n) { FailCountdown = n > 0 ? n : 0; }

// ---- settings ----

ActionSettings* ActionSettingsAllocate() {
  ActionSettings* settings = AllocateRecord<ActionSettings>();
  ActionSettingsReset(settings);
  return settings;
}

void ActionSettingsDispose(ActionSettings** settings) {
  if (settings == nullptr || *settings == nullptr) return;
  std::free(*settings);
  *settings = nullptr;
}

void ActionSettingsReset(ActionSettings* s) {
  if (s == nullptr) return;
  *s = ActionSettings{};
  s->CurrentFrame = 1;
  s->MaxFrames = 100;
  s->ZBufferMode = 1;
  s->PlayLockMode = 1;
  s->QuickResolution = 6;
  s->AntiAliasingSoftness = 1.0f;
  s->MotionBlurShutter = 1.0f;
  s->MotionBlurSamples = 5;
}

void ActionSettingsCopy(ActionSettings* destination, const ActionSettings* source) {
  if (destination == nullptr) return;
  if (source == nullptr) ActionSettingsReset(destination);
  else *destination = *source;
}

void ActionSettingsCapture(ActionSettings* s) {
  if (s == nullptr) return;
  s->CurrentFrame = ActionFrameNumeric.Value;
  s->MaxFrames = ActionFramesNumeric.Value;
  s->QuickResolution = ActionQuickResolutionNumeric.Value;
  s->AntiAliasingSoftness = ActionSoftnessNumeric.FloatValue;
  s->MotionBlurShutter = ActionMotionBlurShutterNumeric.FloatValue;
  s->MotionBlurSamples = ActionMotionBlurStepNumeric.Value;
}

void ActionSettingsApply(const ActionSettings* s) {
  if (s == nullptr) return;
  ActionFrameNumeric.Value = s->CurrentFrame;
  // The current frame runs up to the frame count.
  ActionFramesNumeric.Value = s->MaxFrames;
  ActionFrameNumeric.Max = s->MaxFrames;
  ActionQuickResolutionNumeric.Value = s->QuickResolution;
  ActionSoftnessNumeric.FloatValue = s->AntiAliasingSoftness;
  ActionMotionBlurShutterNumeric.FloatValue = s->MotionBlurShutter;
  ActionMotionBlurStepNumeric.Value = s->MotionBlurSamples;
}

// ---- total setups ----

ActionTotalSetup* ActionTotalSetupAllocate(int32_t light) {
  ActionTotalSetup* setup = AllocateRecord<ActionTotalSetup>();
  if (setup == nullptr) return nullptr;
  setup->Name[0] = '\0';
  setup->Light = light ? 1 : 0;
  setup->Settings = ActionSettingsAllocate();
  if (setup->Settings == nullptr) {
    ActionTotalSetupDispose(&setup);
    return nullptr;
  }
  if (light) return setup;
  setup->Layers = ActionLayersAllocate();
  ChannelStruct* layerChannels = nullptr;
  if (setup->Layers != nullptr) {
    ActionLayersInit(setup->Layers, 1);
    layerChannels = ActionLayerChannelsInit(setup->Layers);
  }
  if (layerChannels != nullptr) setup->Editor = ActionEditorAllocate();
  if (setup->Editor == nullptr) {
    ActionTotalSetupDispose(&setup);
    return nullptr;
  }
  // The layer channels hang under the scene's root, so that the state's channel editor shows
  // them and they are evaluated with the scene.
  ChSetFather(layerChannels, CoNodeGetChannel(CoEditorGetRoot(setup->Editor)));
  setup->ChannelEditor = ActionChannelEditorInit(setup->Editor);
  if (setup->ChannelEditor == nullptr) {
    ActionTotalSetupDispose(&setup);
    return nullptr;
  }
  return setup;
}

void ActionTotalSetupDispose(ActionTotalSetup** setup) {
  if (setup == nullptr || *setup == nullptr) return;
  ActionTotalSetup* s = *setup;
  ActionSettingsDispose(&s->Settings);
  // A light record's layers and editor, when set, are lent by the module.
  if (!s->Light) {
    ActionLayersDispose(&s->Layers);
    CoEditorDispose(&s->Editor);
  }
  s->ChannelEditor = nullptr;
  std::free(s);
  *setup = nullptr;
}

void ActionTotalSetupSetName(ActionTotalSetup* setup, const char* name) {
  if (setup == nullptr || name == nullptr) return;
  std::snprintf(setup->Name, sizeof setup->Name, "%s", name);
}

// ---- the editor of a state ----

float ActionCameraDistance() { return float(FrameHeight) * 0.5f / std::tan(0.3490658f); }

CoEditor* ActionEditorAllocate() {
  CoEditor* editor = CoEditorAllocate();
  if (editor == nullptr) return nullptr;
  CoEditorSetCamera(editor, 0);
  CoEditorSetViewport(editor, FrameBufferX, FrameBufferXX, FrameBufferY, FrameBufferYY);
  CoEditorCameraReset(editor, ActionCameraDistance(), 40.0f, 1.0f, 10000.0f);
  CoEditorSetEditMode(editor, 1);
  CoEditorSetCurrentFrame(editor, float(ActionFrameNumeric.Value));
  CoEditorSetGrid(editor, ActionCurrentSettings.GridMode, 2000, 50);
  CoEditorSetExposeCallback(editor, ActionEditorExpose, nullptr);
  return editor;
}

ChannelEditorStruct* ActionChannelEditorInit(CoEditor* editor) {
  ChannelEditorStruct* channelEditor = CoEditorGetChannelEditor(editor);
  if (channelEditor == nullptr) return nullptr;
  CeSetPointerFunction(channelEditor, PointerGet);
  CeSetValueUpdateCallback(channelEditor, ActionValueEdit);
  CeSetPrefFlag(channelEditor, 6, 1);
  // The channel mode is translated by the mode table, as everywhere else the channel
  // editor's mode is set: the two numberings differ.
  int32_t channelEditorMode = 0;
  if (ActionChannelModeEditModes(ActionChannelMode, nullptr, &channelEditorMode))
    CeSetEditMode(channelEditor, channelEditorMode);
  CeSetCurrentFrame(channelEditor, 1.0f);
  ChResetToDefault(CeGetTopLevelChannel(channelEditor));
  return channelEditor;
}

void ActionEditorModesApply() {
  ActionAutoKeyApply();
  ActionGridApply();
  ActionCameraTypeApply();
  ActionCameraPlaneApply();
}

// ---- reset of all settings ----

void ActionSetupReset() {
  ActionResetAllChannels();
  ActionSettingsReset(&ActionCurrentSettings);
  ActionShowMode = 3;
  ActionBlendingMode = ActionSurfaceShadingMode = ActionFlipNormals = 0;
  ActionInterpType = 2;
  ActionExtrapType = 0;
  if (Tiles) ActionCurrentSettings.QuickResolution *= 2;
  ActionYGridSizeNumeric.Value = 1;
  ActionGridSizeNumeric.Value = 50;
  ActionYSnapMode = ActionNodeType = ActionSelectionMode = 0;
  ActionAutoKeyMode = ActionUpdateMode = 1;
  ActionSetupMode = ActionGridSnap = ActionChannelMode = 0;
  if (ActionChannelEditor != nullptr) {
    CanvasStruct* spline = CeGetSplineCanvas(ActionChannelEditor);
    CcSetPrefFlag(spline, 1, ActionYSnapMode);
    CcSetYGridStep(spline, float(ActionYGridSizeNumeric.Value));
  }
  ActionSettingsApply(&ActionCurrentSettings);
  ActionLayerReset(-1);
  ActionEditorModesApply();
  ActionChannelModeApply();
  // The reset layers show their pictures of the current frame.
  ActionLayersAtFrame(ActionFrameNumeric.Value);
}
