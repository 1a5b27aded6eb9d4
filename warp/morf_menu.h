// The morph module's menu rows: the option actions that carry the menu values into the record,
// and the morph viewer's keys (edit modes by letter, one-pixel moves of the selection by the
// arrows, the display by F1 to F4). The table itself is MorfMenuFunctions (warp/warp.h).
#pragma once

#include <cstdint>

// Device codes of the keys the viewer answers.
enum : int16_t {
  MorfKeyLeft = 73,
  MorfKeyDown = 74,
  MorfKeyRight = 80,
  MorfKeyUp = 81,
  MorfKeyF1 = 146,  // F2 to F4 follow
};

// The viewer's keyboard callbacks: a character, and a device key.
void MorfKeyboardInput(int16_t character);
void MorfKeyboardEvent(int16_t device);

// The display-mode action: the display value into the record, its items redrawn, the inputs
// the display needs loaded and the viewer drawn.
void MorfDisplayModeAction();
