// Display modes, settings capture and resets.
#pragma once

#include <cstdint>

// The paint menu page the module acts on: 0 paint, 1 graphics, 3 library, 4 setup.
extern int32_t PaintMenu;

// Sets BrushColorTmpSource back from a colour source: front, back, save and target (4 to 7)
// become positions 1 to 4, every other source the constant position 0.
void p_setBrushColourTmpSource(int32_t source);
