// Replay steps shared by the effect modules' replays: the way from the shell to the desktop and
// its processing and effects pages, the clip set-up's colour frame and frame-count rows, and
// reels 0 to 2 of the layout across the screen (by the buttons' centres in default.shell,
// default.desktop and default.processing).
#pragma once

#include <string>

#include "tests/program/program_run.h"

namespace effects_replay {

using program_run::Click;
using program_run::Tap;

inline const std::string ToDesktop = Click(1160, 40) + Click(940, 40), Back = Click(1160, 37);
inline const std::string ToProcessing = ToDesktop + Click(535, 197), ToEffects = Click(135, 197);
inline const std::string ColorFrameMode = Click(955, 187), ColorFrame = Click(750, 187);
inline const std::string Frames3 = Tap(1160, 187) + "key 3\\r\nidle\n";
inline const std::string Reel0 = Click(640, 875), Reel1 = Click(640, 675), Reel2 = Click(640, 475);
// The Effects menu's Action row stands at (450, 94), 190 x 34; the pick takes the front on
// reel 0, the back on reel 1, the matte on reel 0 and the destination on reel 2.
inline const std::string ToAction = ToEffects + Click(545, 111) + Reel0 + Reel1 + Reel0 + Reel2;

// A pick of the processing button centred at (x, y): the run waits for the release, then polls
// the pen once a frame, here `polls` moves just below the centre.
inline std::string ProcessAt(int x, int y, int polls) {
  const std::string at = "move " + std::to_string(x) + " ";
  std::string s = at + std::to_string(y) + "\npress LEFTMOUSE\nidle\nrelease LEFTMOUSE\n";
  for (int i = 1; i <= polls; ++i) s += at + std::to_string(y - 7 + i % 2) + "\n";
  return s + "idle\n";
}

}  // namespace effects_replay
