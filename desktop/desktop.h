// The desktop's services to the rest of the program: reel state, the soft-edit task, the
// clip player and audio. The desktop module itself grows here; until its menus exist the
// desktop holds no clips.
#pragma once

#include <cstdint>
#include <vector>

#include "model/clip_desktop.h"
#include "shell/menu.h"
#include "shell/base/config.h"

constexpr int ReelCount = 20;

// Per-reel state. Front, Back, Matte and View are indices of clips on the reel (-1: none).
struct ReelRecord {
  int16_t Clips;     // clips on the reel
  int32_t Shown;     // the reel is shown on the desktop
  int32_t Dirty;     // the reel must be drawn again
  int32_t Selected;  // frames of the reel are selected
  int16_t Front, Back, Matte, View;
  int32_t Centre;    // the frame of the reel's strip shown in the middle
};
extern ReelRecord Reel[ReelCount];
// The clip records of each reel in reel order; Reel[r].Clips is the count.
extern std::vector<ClipRecord*> Clip[ReelCount];

// The clip last created or moved, and the Destination clip that work goes into.
extern int16_t DestinationClip;
extern int16_t DestinationReel;
extern ClipRecord* DestinationClipRecord;
extern int32_t DestinationFrame;
extern ClipFrame* DestinationFramePtr;

ClipRecord* ReelDoAllocateClip(int16_t reel, int32_t frames, int16_t position);
void ClipAllocateFrames(ClipRecord* clip, int32_t delta);
void ClipDoMove(int16_t oldReel, int16_t oldPosition, int16_t newReel, int16_t newPosition);
void ClipDoDelete(int16_t reel, int16_t position);
void ReelDoCenterClip(int16_t reel, int16_t position, int32_t frame);
void SetAbbreviatedClipName(ClipRecord* clip);
void resetAudioParams(AudioParams* params);
int16_t ReelClipCount(int16_t reel);
ClipRecord* ReelClipAt(int16_t reel, int16_t position);

// The clip selection, reel positions and the front clip as the frames module uses them.
// The user's clip selection arrives with the desktop's menus: until then it is abandoned.
extern int32_t* FrontFrames;       // the front clip's frame count
extern ClipFrame* FrontFramePtr;   // and its frames
extern int16_t ChangeReelClip[ReelCount];
extern int32_t ChangeReelFrame[ReelCount];
extern int32_t ChangeReelPosition[ReelCount];
int32_t ClipSelect(int32_t roles, int32_t flags);
void ReelCenterClip(int16_t reel, int16_t clip, int32_t frame);
void ReelFindCenterClip(int16_t reel);
int32_t ClipGetFramePosition(int16_t reel);
void ResetReelPositions();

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
