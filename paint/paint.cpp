#include "paint/paint.h"

#include "paint/controls.h"
#include "platform/irisgl/gl.h"
#include "shell/pointer.h"

int16_t PaintFrameBufferX = 0, PaintFrameBufferXX = 0, PaintFrameBufferY = 0,
        PaintFrameBufferYY = 0, PaintFrameBufferWidth = 0, PaintFrameBufferHeight = 0;
int32_t PaintWideScreen = 0;
int32_t PaintGID = -1;

// The paint module's brushes, palette and windows arrive with it; the recovery steps do
// nothing, as the module's own capture and apply leave nothing to undo.
void PaintInit() {}
void PaintUnInit() {}
void PaintCaptureUnInit() {}
void PaintApplyUnInit() {}

MenuFunctionRecord PaintMenuFunctions[] = {MENU_TABLE_END};
const ConfigCommand PaintConfigCommands[] = {{nullptr, 0, 0, nullptr}};
int PaintConfig(const char* line) { return ConfigParseCommands(line, PaintConfigCommands); }

void colorPickerGetSize(int16_t* size) {
  if (size) *size = int16_t(BrushSizeNumeric.Value);
}
void colorPickerSetSize(int16_t size) { BrushSizeNumeric.Value = size; }
void colorPickerSetPressure(int16_t pressure) { BrushPressureNumeric.Value = pressure; }

void DrawBrush(uint32_t colour, int32_t) {
  const int32_t alpha = BrushPressureNumeric.Value * 255 / 100;
  blendfunction(BF_SA, BF_MSA);
  cpack((colour & 0xFFFFFF) | uint32_t(alpha < 0 ? 0 : alpha > 255 ? 255 : alpha) << 24);
  circfi(PointerX, PointerY, BrushSizeNumeric.Value / 2);
  blendfunction(BF_ONE, BF_ZERO);
}
