// Paint module: set-up and shut-down as start-up calls them, the two steps of the error
// recovery, the screen area and windows the canvas is given, and the brush calls the colour
// picker paints its palette with.
#pragma once

#include <cstdint>

#include "shell/menu.h"
#include "base/config.h"

void PaintInit();
void PaintUnInit();
void PaintCaptureUnInit();
void PaintApplyUnInit();

// Menu rows and configuration keywords (empty until the module's menus are built).
extern MenuFunctionRecord PaintMenuFunctions[];
extern const ConfigCommand PaintConfigCommands[];
int PaintConfig(const char* line);

// The screen area given to the canvas (inclusive corners; width = XX - X + 1), set when paint
// starts: the whole viewer area while PaintWideScreen is 1, else the frame's own rectangle.
extern int16_t PaintFrameBufferX, PaintFrameBufferXX, PaintFrameBufferY, PaintFrameBufferYY,
    PaintFrameBufferWidth, PaintFrameBufferHeight;
extern int32_t PaintWideScreen;
// Graphics identifier of the canvas window in colour-map mode; -1 when there is none.
extern int32_t PaintGID;

// The colour picker's hold on the brush: size and pressure are the values of BrushSizeNumeric
// and BrushPressureNumeric (paint/controls.h), passed as their low 16 bits.
void colorPickerGetSize(int16_t* size);
void colorPickerSetSize(int16_t size);
void colorPickerSetPressure(int16_t pressure);
// One round dab of the current brush in `colour` (packed) at the pointer; its opacity
// follows the pressure.
void DrawBrush(uint32_t colour, int32_t flag);
