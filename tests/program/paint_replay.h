// Replay steps shared by the paint module's end-to-end tests: pen clicks and taps (every press
// carries a pressure) and the way from the start into paint on a colour-bars clip.
#pragma once

#include <string>

namespace paint_replay {

// With the script's pen every press carries a pressure.
inline std::string PenClick(int x, int y) {
  return "move " + std::to_string(x) + " " + std::to_string(y) +
         "\npressure 1\npress LEFTMOUSE\nidle\npressure 0\nrelease LEFTMOUSE\nidle\n";
}
inline std::string PenTap(int x, int y) {
  const std::string at = "move " + std::to_string(x) + " " + std::to_string(y) + "\n";
  std::string s = at + "pressure 1\npress LEFTMOUSE\n";
  for (int i = 0; i < 5; i++) s += at;
  return s + "pressure 0\nrelease LEFTMOUSE\nidle\n";
}
// A press at (x0, y0) dragged in ten steps to (x1, y1) and lifted there.
inline std::string PenDrag(int x0, int y0, int x1, int y1) {
  auto at = [](int x, int y) { return "move " + std::to_string(x) + " " + std::to_string(y) + "\n"; };
  std::string s = at(x0, y0) + "pressure 1\npress LEFTMOUSE\nidle\n";
  for (int i = 1; i <= 10; ++i) s += at(x0 + (x1 - x0) * i / 10, y0 + (y1 - y0) * i / 10) + "idle\n";
  return s + "pressure 0\nrelease LEFTMOUSE\nidle\n";
}
// To the desktop, a colour-bars clip of three frames, and into paint on it with a destination.
inline std::string PenBack() { return PenClick(1160, 37); }
inline std::string BarsIntoPaint() {
  const std::string toDesktop = PenClick(1160, 40) + PenClick(940, 40);
  const std::string bars = PenClick(535, 197) + PenClick(955, 187) + PenClick(955, 187) + PenClick(955, 187) +
                           PenTap(1160, 187) + "key 3\\r\nidle\n" + PenClick(750, 187) + PenClick(640, 875) + PenBack();
  const std::string toPaint = PenClick(135, 197) + PenClick(340, 149) + PenClick(640, 875) + PenClick(640, 675);
  return toDesktop + bars + toPaint;
}

}  // namespace paint_replay
