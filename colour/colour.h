// Colour correction module: set-up and shut-down as start-up calls them.
#pragma once

#include "shell/menu.h"
#include "base/config.h"

void ColourInit();
void ColourUnInit();

// Menu rows and configuration keywords (empty until the module's menus are built).
extern MenuFunctionRecord ColourMenuFunctions[];
extern const ConfigCommand ColourConfigCommands[];
int ColourConfig(const char* line);
