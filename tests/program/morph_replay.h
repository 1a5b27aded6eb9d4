// Replay steps shared by the morph module's runs of the real zelko: the way to the desktop,
// two clips of bars, the way into the module with front and back, and a pen drag.
#pragma once

#include <string>

#include "tests/program/effects_replay.h"
#include "tests/program/program_run.h"

namespace program_run {

using effects_replay::Back;
using effects_replay::ToDesktop;

// Places by the buttons' centres (default.processing and default.morph); reels 0 to 2 of the
// layout across the screen.
// Clips of three frames: SMPTE bars 75 % on reel 0, then PAL bars 100 % on reel 1.
inline const std::string Bars = Click(535, 197) + Tap(1160, 187) + "key 3\\r\nidle\n" + Click(955, 187) +
                                Click(955, 187) + Click(955, 187) + Click(750, 187) + Click(640, 875) +
                                Click(955, 187) + Click(955, 187) + Click(955, 187) + Click(750, 187) +
                                Click(640, 675) + Back;
// The input mode front and back, then Morph: front, back and the destination.
inline const std::string ToMorph =
    Click(135, 197) + Click(955, 149) + Click(545, 149) + Click(640, 875) + Click(640, 675) + Click(640, 475);

// A press at (x0, y0) dragged to (x1, y1) in steps, each place held.
inline std::string Drag(int x0, int y0, int x1, int y1) {
  std::string s = "move " + std::to_string(x0) + " " + std::to_string(y0) + "\nidle\npress LEFTMOUSE\nidle\n";
  for (int i = 1; i <= 4; i++)
    s += "move " + std::to_string(x0 + (x1 - x0) * i / 4) + " " + std::to_string(y0 + (y1 - y0) * i / 4) + "\nidle\n";
  return s + "release LEFTMOUSE\nidle\n";
}

}  // namespace program_run
