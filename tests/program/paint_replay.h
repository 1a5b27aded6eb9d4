// Replay steps shared by the paint module's end-to-end tests: pen clicks, taps and drags (every
// press carries a pressure), the way from the start into paint on a colour-bars clip, and the
// check of a painted stroke from its screenshots.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/image/image.h"
#include "tests/program/program_run.h"
#include "tests/support/png.h"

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
// The clip at (x, y) of the desktop renamed with the pen through the desktop's Rename button
// (Escape first clears the old name), so that the clip calls can find it.
inline std::string PenRename(int x, int y, const std::string& name) {
  return PenClick(975, 157) + PenClick(x, y) + "key \\e" + name + "\\r\nidle\n";
}
inline std::string PenBack() { return PenClick(1160, 37); }
// To the desktop, a colour-bars clip of three frames, and into paint on it with a destination:
// with the pen, or with the mouse when `pen` is false.
inline std::string BarsIntoPaint(bool pen = true) {
  const auto click = pen ? PenClick : program_run::Click;
  const auto tap = pen ? PenTap : program_run::Tap;
  const std::string toDesktop = click(1160, 40) + click(940, 40);
  const std::string bars = click(535, 197) + click(955, 187) + click(955, 187) + click(955, 187) + tap(1160, 187) +
                           "key 3\\r\nidle\n" + click(750, 187) + click(640, 875) + click(1160, 37);
  const std::string toPaint = click(135, 197) + click(340, 149) + click(640, 875) + click(640, 675);
  return toDesktop + bars + toPaint;
}

// The channels of an SGI picture the program saved, channel after channel, row after row from
// the bottom; empty (and a test failure) when it cannot be opened.
inline std::vector<uint16_t> SgiSamples(const std::filesystem::path& path, uint32_t* w, uint32_t* h,
                                        uint32_t* channels = nullptr) {
  std::vector<uint16_t> all;
  IMAGE* im = iopen(path.c_str(), "r", 0, 0, 0, 0, 0);
  if (!im) {
    ADD_FAILURE() << "cannot open " << path;
    return all;
  }
  *w = im->xsize, *h = im->ysize;
  if (channels) *channels = im->zsize;
  std::vector<uint16_t> row(im->xsize);
  for (uint32_t c = 0; c < im->zsize; ++c)
    for (uint32_t y = 0; y < im->ysize; ++y) {
      getrow(im, row.data(), y, c);
      all.insert(all.end(), row.begin(), row.end());
    }
  iclose(im);
  return all;
}

// What a stroke of the paint colour (white) along y 500 from x 300 to 700 did, from three
// screenshots: entered (before it), stroke (after it) and back (after leaving the frame and
// coming back); all counts 0 for a stroke laid exactly. notWhite: pixels of its middle
// (x 380..620, y 460..540) short of white; changed: pixels from y 330 up, outside the band round the stroke, that differ from entered;
// lost: bytes of back that differ from stroke. read is false when a screenshot is unreadable.
struct StrokeCounts {
  bool read = false;
  size_t notWhite = 0, changed = 0, lost = 0;
  bool operator==(const StrokeCounts&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const StrokeCounts& n) {
  return o << (n.read ? "read" : "unreadable") << ", " << n.notWhite << " not white, " << n.changed
           << " changed, " << n.lost << " lost";
}
// The counts from entered.png, stroke.png and back.png in `dir`.
inline StrokeCounts CountWhiteStroke(const std::filesystem::path& dir) {
  StrokeCounts n;
  std::vector<uint8_t> before, after, again;
  int w = 0, h = 0, w2 = 0, h2 = 0, w3 = 0, h3 = 0;
  if (!ReadPngRgba((dir / "entered.png").string(), &before, &w, &h) ||
      !ReadPngRgba((dir / "stroke.png").string(), &after, &w2, &h2) ||
      !ReadPngRgba((dir / "back.png").string(), &again, &w3, &h3) || w2 != w || h2 != h || w3 != w ||
      h3 != h || w < 761 || h < 541)
    return n;
  n.read = true;
  auto at = [&](int x, int y) { return (size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4; };
  for (int x = 380; x <= 620; ++x)
    for (int y = 460; y <= 540; ++y)
      for (int c = 0; c < 3; ++c)
        if (after[at(x, y) + c] < 240) {
          ++n.notWhite;
          break;
        }
  for (int y = 330; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (y >= 440 && y <= 560 && x >= 240 && x <= 760) continue;
      for (int c = 0; c < 3; ++c)
        if (before[at(x, y) + c] != after[at(x, y) + c]) {
          ++n.changed;
          break;
        }
    }
  for (size_t i = 0; i < after.size(); ++i) n.lost += after[i] != again[i];
  return n;
}

}  // namespace paint_replay
