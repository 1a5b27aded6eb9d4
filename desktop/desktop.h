// The desktop's services to the rest of the program: reel state, the soft-edit task, the
// clip player and audio. The desktop module itself grows here; until its menus exist the
// desktop holds no clips.
#pragma once

#include <cstdint>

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
