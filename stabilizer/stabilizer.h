// Stabilizer module: set-up and shut-down as start-up calls them.
#pragma once

#include "shell/menu.h"
#include "base/config.h"

void StabilizerInit();
void StabilizerUnInit();

// Menu rows and configuration keywords (empty until the module's menus are built).
extern MenuFunctionRecord StabilizerMenuFunctions[];
extern const ConfigCommand StabilizerConfigCommands[];
int StabilizerConfig(const char* line);
