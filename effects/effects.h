// The clip effect modules' set-up and shut-down as start-up calls them.
#pragma once

#include "shell/menu.h"
#include "base/config.h"

void FilterInit();
void MixInit();
void MixUnInit();
void DissolveInit();
void DissolveUnInit();
void TimewarpInit();
void TimewarpUnInit();
void OpticsInit();
void OpticsUnInit();

// Menu rows and configuration keywords (empty until the module's menus are built).
extern MenuFunctionRecord FilterMenuFunctions[];
extern MenuFunctionRecord OpticsMenuFunctions[];
extern MenuFunctionRecord TimewarpMenuFunctions[];
extern MenuFunctionRecord CropBoxMenuFunctions[];
extern MenuFunctionRecord DissolveMenuFunctions[];
extern const ConfigCommand FilterConfigCommands[];
int FilterConfig(const char* line);
extern const ConfigCommand TimewarpConfigCommands[];
int TimewarpConfig(const char* line);
extern const ConfigCommand DissolveConfigCommands[];
int DissolveConfig(const char* line);
