// Action and Batch modules: set-up and shut-down as start-up calls them.
#pragma once

#include "shell/menu.h"
#include "base/config.h"

void ActionInit();
void ActionUnInit();
void BatchInit();
void BatchUnInit();

// Menu rows and configuration keywords (empty until the module's menus are built).
extern MenuFunctionRecord ActionMenuFunctions[];
extern MenuFunctionRecord BatchMenuFunctions[];
extern const ConfigCommand ActionConfigCommands[];
int ActionConfig(const char* line);
extern const ConfigCommand BatchConfigCommands[];
int BatchConfig(const char* line);
