// The channel tree of the curve-editor tests, read from fixtures/editor.channels: a group
// "Move" with a hermite leaf "X" and a linear leaf "Y", and a constant leaf "Gain".
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include "channels/channel.h"
#include "channels/channel_io.h"

struct EditorTree {
  ChannelStruct* move = nullptr;
  ChannelStruct* x = nullptr;
  ChannelStruct* y = nullptr;
  ChannelStruct* gain = nullptr;
};

inline std::string FixturePath(const char* name) {
  return std::string(ZELKO_SOURCE_DIR) + "/tests/channels/fixtures/" + name;
}

// Builds the tree under root and reads the fixture's keys into it; false when it fails.
inline bool BuildEditorTree(ChannelStruct* root, EditorTree* t) {
  t->move = ChAllocate("Move");
  t->x = ChAllocate("X");
  t->y = ChAllocate("Y");
  t->gain = ChAllocate("Gain");
  ChSetFather(t->move, root);
  ChSetFather(t->x, t->move);
  ChSetFather(t->y, t->move);
  ChSetFather(t->gain, root);
  ChSetColour(t->x, 200, 60, 60);
  ChSetColour(t->y, 40, 160, 40);
  ChSetColour(t->gain, 60, 60, 220);
  ChSetColour(t->move, 150, 150, 40);
  ChSetSelectedColour(t->x, 255, 200, 200);
  return ChReadAscii(FixturePath("editor.channels").c_str(), root) == 1;
}

// The channel file of the tree without its creation date.
inline std::string SavedText(ChannelStruct* root, const std::string& path) {
  if (ChSaveAscii(path.c_str(), root) != 1) return "<not saved>";
  std::string text, line;
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return "<not read>";
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, f))
    if (std::strncmp(buffer, "CreationDate", 12) != 0) text += buffer;
  std::fclose(f);
  return text;
}
