// Warping and morphing modules: set-up and shut-down as start-up calls them.
#pragma once

#include "shell/menu.h"
#include "base/config.h"

void DistortInit();
void DistortUnInit();
void MorfInit();
void MorfUnInit();

// Menu rows and configuration keywords (empty until the module's menus are built).
extern MenuFunctionRecord MorfMenuFunctions[];
extern MenuFunctionRecord DistortMenuFunctions[];
extern const ConfigCommand MorfConfigCommands[];
int MorfConfig(const char* line);
