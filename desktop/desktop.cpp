#include "desktop/desktop.h"

#include <cstdio>
#include <cstring>

ReelRecord Reel[ReelCount];
int32_t ReelReDraw = 0;
int32_t ClipDisplayMode = 0, ReelMenu = 0, SystemScaleSetups = 0;
int32_t SoftEditMenuEnabled = 0;
int32_t SoftEditTask = 0;
int32_t SoftEditTaskTimeToElaps = 0;

void ReelInit() {
  std::memset(Reel, 0, sizeof Reel);
  for (auto& r : Reel) r.Front = r.Back = r.Matte = r.View = -1;
  for (auto& list : Clip) list.clear();
  ReelReDraw = 1;
}

void ReelReset() {
  for (auto& r : Reel) r.Shown = 0;
}

int32_t ReelsVisible() {
  for (const auto& r : Reel)
    if (r.Shown) return 1;
  return 0;
}

void ReelDisplayDirty(int16_t reel) {
  if (reel >= 0 && reel < ReelCount) Reel[reel].Dirty = 1;
}

void ReelDisplayAll() {
  for (auto& r : Reel) r.Dirty = 0;
  ReelReDraw = 0;
}

void ReelRedrawChanged() {
  if (ReelReDraw) {
    ReelDisplayAll();
    return;
  }
  for (auto& r : Reel) r.Dirty = 0;
}

void ReelRemoveEmptyClips() {
  for (int16_t r = 0; r < ReelCount; ++r)
    for (int16_t p = Reel[r].Clips - 1; p >= 0; --p)
      if (Clip[r][size_t(p)]->Frames == 0) {
        std::printf("Empty Clip ! Reel %d Clip %d\n", r, p);
        ClipDoDelete(r, p);
      }
}

int32_t ClipClearSelectedFrames() {
  int32_t any = 0;
  for (auto& r : Reel) {
    any |= r.Selected;
    r.Selected = 0;
  }
  return any;
}

void SoftEditTaskProcess() { SoftEditTask = 0; }

// The player and the audio port are set up by the playback module; with no clips and no
// configured audio device there is nothing to reserve or open.
void PlayInit() {}
void PlayUnInit() {}
void AudioInit() {}
void AudioUnInit() {}

MenuFunctionRecord PlayMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord AudioMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord EditingMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord EDLMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord EffectsMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord FormatMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord ProcessingMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord ReelMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord SystemMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord SoftEditMenuFunctions[] = {MENU_TABLE_END};
const ConfigCommand AudioConfigCommands[] = {{nullptr, 0, 0, nullptr}};
int AudioConfig(const char* line) { return ConfigParseCommands(line, AudioConfigCommands); }
const ConfigCommand EDLConfigCommands[] = {{nullptr, 0, 0, nullptr}};
int EDLConfig(const char* line) { return ConfigParseCommands(line, EDLConfigCommands); }
