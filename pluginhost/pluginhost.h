// Plug-in host: set-up and shut-down as start-up calls them.
#pragma once

#include "shell/menu.h"
#include "base/config.h"

void BrivoInit();
void BrivoUnInit();

// Menu rows and configuration keywords (empty until the module's menus are built).
extern MenuFunctionRecord BrivoMenuFunctions[];
extern const ConfigCommand BrivoConfigCommands[];
int BrivoConfig(const char* line);
