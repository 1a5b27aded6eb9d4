// The desktop's services to the rest of the program: reel state, the soft-edit task, the
// clip player and audio. The desktop module itself grows here; until its menus exist the
// desktop holds no clips.
#pragma once

#include <cstdint>
#include "shell/menu.h"
#include "shell/base/config.h"

constexpr int ReelCount = 20;

// Per-reel state the shell reads; the clip records arrive with the desktop module.
struct ReelRecord {
  int16_t Clips;     // clips on the reel
  int32_t Shown;     // the reel is shown on the desktop
  int32_t Dirty;     // the reel must be drawn again
  int32_t Selected;  // frames of the reel are selected
};
extern ReelRecord Reel[ReelCount];

extern int32_t ReelReDraw;
// Desktop settings kept in the status file.
extern int32_t ClipDisplayMode, ReelMenu, SystemScaleSetups;
extern int32_t SoftEditMenuEnabled;
extern int32_t SoftEditTask;
extern int32_t SoftEditTaskTimeToElaps;

void ReelInit();
void ReelReset();
int32_t ReelsVisible();
void ReelDisplayDirty(int16_t reel);
void ReelDisplayAll();
void ReelRedrawChanged();
void ReelRemoveEmptyClips();
int32_t ClipClearSelectedFrames();
void SoftEditTaskProcess();

void PlayInit();
void PlayUnInit();

void AudioInit();
void AudioUnInit();

// Menu rows and configuration keywords (empty until the module's menus are built).
extern MenuFunctionRecord PlayMenuFunctions[];
extern MenuFunctionRecord AudioMenuFunctions[];
extern MenuFunctionRecord EditingMenuFunctions[];
extern MenuFunctionRecord EDLMenuFunctions[];
extern MenuFunctionRecord EffectsMenuFunctions[];
extern MenuFunctionRecord FormatMenuFunctions[];
extern MenuFunctionRecord ProcessingMenuFunctions[];
extern MenuFunctionRecord ReelMenuFunctions[];
extern MenuFunctionRecord SystemMenuFunctions[];
extern MenuFunctionRecord SoftEditMenuFunctions[];
extern const ConfigCommand AudioConfigCommands[];
int AudioConfig(const char* line);
extern const ConfigCommand EDLConfigCommands[];
int EDLConfig(const char* line);
