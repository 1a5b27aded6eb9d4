// Keyer and difference-matte modules: set-up and shut-down as start-up calls them.
#pragma once

#include "shell/menu.h"
#include "base/config.h"
#include "keyer/difference.h"

void KeyInit();
void KeyUnInit();

// Menu rows and configuration keywords (empty until the module's menus are built).
extern MenuFunctionRecord KeyMenuFunctions[];
extern const ConfigCommand KeyConfigCommands[];
int KeyConfig(const char* line);
