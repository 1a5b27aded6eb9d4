// The Action module's editor and channel-editor modes.
#include "action/actionEditor.h"

#include "action/action.h"
#include "action/setup.h"
#include "channels/chEdit.h"
#include "scene/coEditor.h"
#include "shell/menu_draw.h"
#include "shell/viewer.h"
#include "shell/vu.h"

namespace {

// By channel mode: the 3D editor's mode, then the channel editor's.
constexpr int32_t ChannelModes[16][2] = {{1, 0}, {4, 6},  {5, 0},  {6, 0},  {8, 0},   {2, 1},   {3, 2},   {0, 3},
                                         {12, 4}, {13, 5}, {1, 7}, {1, 8}, {11, 0}, {9, 9}, {10, 10}, {10, 11}};

}  // namespace

int32_t ActionChannelModeEditModes(int32_t channelMode, int32_t* editorMode, int32_t* channelEditorMode) {
  if (channelMode < 0 || channelMode > 15) return 0;
  if (editorMode != nullptr) *editorMode = ChannelModes[channelMode][0];
  if (channelEditorMode != nullptr) *channelEditorMode = ChannelModes[channelMode][1];
  return 1;
}

void ActionChannelModeApply() {
  ActionResultInvalidate();
  int32_t editorMode = 0, channelEditorMode = 0;
  if (ActionChannelModeEditModes(ActionChannelMode, &editorMode, &channelEditorMode)) {
    CoEditorSetEditMode(ActionEditor, editorMode);
    if (ActionChannelEditor != nullptr) CeSetEditMode(ActionChannelEditor, channelEditorMode);
  }
  MenuDisplay();
}

void ActionCameraTypeApply() {
  ActionResultInvalidate();
  const int32_t type = ActionCurrentSettings.CurrentCamera;
  if (type >= 0 && type <= 4) CoEditorSetCamera(ActionEditor, type);
  ViewingSetViewer(ActionCurrentViewer());
  VuSetBuffer(ActionViewBuffer);
}

void ActionGridApply() {
  ActionResultInvalidate();
  CoEditorSetGrid(ActionEditor, ActionCurrentSettings.GridMode, 2000, 50);
  CoEditorSetSnapMode(ActionEditor, ActionGridSnap, float(ActionGridSizeNumeric.Value));
}

void ActionAutoKeyApply() { CoEditorSetAutoKey(ActionEditor, ActionAutoKeyMode); }

void ActionCameraPlaneApply() { CoEditorSetCameraPlane(ActionEditor, ActionCameraPlane); }

void ActionCameraReset() {
  ActionBackupChannels();
  CoEditorCameraReset(ActionEditor, ActionCameraDistance(), 40.0f, 1.0f, 10000.0f);
}

void ActionResetAllChannels() {
  ActionResultInvalidate();
  ActionCameraReset();
  if (ActionChannelEditor == nullptr) return;
  CeResetChannel(ActionChannelEditor, CeGetTopLevelChannel(ActionChannelEditor));
  CeResetTrackCanvas(ActionChannelEditor);
}
