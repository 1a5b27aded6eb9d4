// Paint module: set-up and shut-down as start-up calls them, and the two steps of the error
// recovery.
#pragma once

#include "shell/menu.h"
#include "shell/base/config.h"

void PaintInit();
void PaintUnInit();
void PaintCaptureUnInit();
void PaintApplyUnInit();

// Menu rows and configuration keywords (empty until the module's menus are built).
extern MenuFunctionRecord PaintMenuFunctions[];
extern const ConfigCommand PaintConfigCommands[];
int PaintConfig(const char* line);
