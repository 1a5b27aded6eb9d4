// Paint module: set-up and shut-down as start-up calls them, and the two steps of the error
// recovery.
#pragma once

#include "shell/menu.h"
#include "base/config.h"
#include "base/numeric_record.h"

void PaintInit();
void PaintUnInit();
void PaintCaptureUnInit();
void PaintApplyUnInit();

// Menu rows and configuration keywords (empty until the module's menus are built).
extern MenuFunctionRecord PaintMenuFunctions[];
extern const ConfigCommand PaintConfigCommands[];
int PaintConfig(const char* line);

// The brush fields the colour picker paints its palette with.
extern NumericRecord PaintBrushSizeNumeric;      // brush size in pixels
extern NumericRecord PaintBrushPressureNumeric;  // 0 to 69
void colorPickerGetSize(int16_t* size);
void colorPickerSetSize(int16_t size);
void colorPickerSetPressure(int16_t pressure);
// One round dab of the current brush in `colour` (packed) at the pointer; its opacity
// follows the pressure.
void DrawBrush(uint32_t colour, int32_t flag);
