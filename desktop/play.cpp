// The clip player's state and its start-up and shut-down.
#include <cstdlib>

#include "desktop/play.h"
#include "shell/base/neighbours.h"

NumericRecord PlayFrameNumeric = {{0}, {0}, {100}, 1.0f};
NumericRecord PlayFramesPerSecondNumeric = {{1}, {1}, {60}, 1.0f};
int32_t PlayStatus = 3;
int32_t PlayRepeat = 0, AudioSync = 0, PlayHires = 0;
int16_t PlayRefreshRate = 60;
int16_t PlayEffectiveRate = 60;
int32_t PlayDroppedFrames = 0;

MenuFunctionRecord PlayMenuFunctions[] = {MENU_TABLE_END};

void PlayInit() {
  const int32_t standard = NeighbourVideoStandard();
  if (standard == 0 || standard == 1) PlayFramesPerSecondNumeric.Value = standard == 0 ? 25 : 30;
  // No retrace counter reaches the desktop yet: the measurement falls back to 60 Hz.
  PlaySelectRefresh(9, nullptr);
}

void PlayUnInit() { KillPlayReadAhead(); }
