// The brush editor's state: what it edits, its screen rectangle and the name its library
// requests use.
#pragma once

#include <cstdint>

constexpr int BrushEditNameSize = 1024;

struct BrushEditRecord {
  int32_t editType;                   // 0 brush profile, 1 pressure curve
  int16_t left, right, bottom, top;   // the editor image on the screen (inclusive)
  int32_t initialised;                // 1 once the image storage was first cleared
  int32_t ioType;                     // 0 brush image, 1 curve, 2 both
  int32_t channelEditMode;
  char name[BrushEditNameSize];
};
extern BrushEditRecord BrushEditType;
// 1 while the brush editor takes the palette's place in the paint menu.
extern int32_t BrushMenu;
