// The font manager's current font, for the layer's own text (pop-up menus), which must
// leave the program's font as it found it.
#pragma once

#include "platform/irisgl/gl.h"

namespace irisgl::detail {

fmfonthandle fmCurrent();
void fmRestore(fmfonthandle font);
// Text of charstr in the system font (a fixed-width face of 13 pixels).
void fmCharstr(const char* text);

}  // namespace irisgl::detail
