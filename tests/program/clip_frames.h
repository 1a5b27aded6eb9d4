// The frames of a clip that a run of zelko left on its desktop, read after the program has
// ended straight from the home's frame store through libvexa's clip calls, as the clip tools
// read them: the desktop file is the clip library, the clip is found by its name.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cliplib/clipCalls.h"

namespace program_run {

struct ClipFrames {
  int32_t width = 0, height = 0, depth = 0;
  std::vector<std::vector<uint8_t>> frames;  // frame 1 first, each width x height x depth bytes
};

// The desktop of the home's volume "zelko0", partition "Main" (the default configuration).
inline std::filesystem::path DesktopLibrary(const std::filesystem::path& home) {
  return home / "clips/zelko0/Main/.desktop";
}

// Every frame of the desktop clip `name`; no frames (and a test failure) when the clip or a
// frame cannot be read.
inline ClipFrames ReadClipFrames(const std::filesystem::path& home, const std::string& name) {
  ClipFrames clip;
  ClipDescriptor d;
  const std::string path = DesktopLibrary(home).string() + "@" + name;
  if (ClipOpen(&d, path.c_str(), "r") != 0) {
    ADD_FAILURE() << "cannot open the clip " << path;
    return clip;
  }
  clip.width = d.width;
  clip.height = d.height;
  clip.depth = d.depth;
  for (int32_t f = 1; f <= d.frames; ++f) {
    std::vector<uint8_t> frame(size_t(d.bytes));
    if (ClipReadFrame(&d, f, frame.data()) != 0) {
      ADD_FAILURE() << "cannot read frame " << f << " of " << path;
      clip.frames.clear();
      break;
    }
    clip.frames.push_back(std::move(frame));
  }
  EXPECT_EQ(ClipClose(&d), 0) << path;
  return clip;
}

// A replay step that renames the clip shown on the reel at screen pixel (x, y) from the
// desktop menu (its Rename button, default.desktop; Escape first clears the old name), so
// that the clip calls can find it.
inline std::string RenameClip(int x, int y, const std::string& name) {
  return "move 975 157\npress LEFTMOUSE\nidle\nrelease LEFTMOUSE\nidle\nmove " + std::to_string(x) + " " +
         std::to_string(y) + "\npress LEFTMOUSE\nidle\nrelease LEFTMOUSE\nidle\nkey \\e" + name + "\\r\nidle\n";
}

}  // namespace program_run
