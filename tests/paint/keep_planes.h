// Keeps every canvas plane pointer, and the planes the display names, for the length of a test:
// a fixture that points them into its own memory must not leave them dangling for the next.
#pragma once

#include <cstdint>

#include "paint/buffers.h"
#include "paint/display.h"
#include "tests/paint/keep.h"

namespace paint_test {

struct KeepPlanes {
  Keep<uint8_t*> destination{PaintDestination}, front{PaintFront}, back{PaintBack}, z{PaintZBuffer},
      backBuffer{PaintBackBuffer}, undoMaskSave{PaintUndoMaskSave}, save{PaintSave}, mask{PaintMask},
      maskSave{PaintMaskSave}, show{PaintShowBuffer}, maskSource{PaintMaskSource}, undoSave{PaintUndoSave},
      destMask{PaintDestMaskBuffer}, tmp2{PaintTmp2}, filter{PaintFilterBuffer}, previous1{PaintPrevious1},
      previous2{PaintPrevious2}, previous3{PaintPrevious3}, wide{PaintIP_Buffer}, wideZ{PaintWideZBuffer},
      wideBack{PaintWideBackBuffer}, wideShow{PaintWideShowBuffer}, zDisplay{PaintZDisplay},
      backDisplay{PaintBackDisplay};
};

}  // namespace paint_test
