// Keyer and difference-matte modules: set-up and shut-down as start-up calls them.
#pragma once

#include "shell/menu.h"
#include "base/config.h"

void KeyInit();
void KeyUnInit();
void DifferenceInit();
void DifferenceUnInit();

// Menu rows and configuration keywords (empty until the module's menus are built).
extern MenuFunctionRecord DifferenceMenuFunctions[];
extern MenuFunctionRecord KeyMenuFunctions[];
extern const ConfigCommand KeyConfigCommands[];
int KeyConfig(const char* line);
extern const ConfigCommand DifferenceConfigCommands[];
int DifferenceConfig(const char* line);
