// DVE and composite modules: set-up and shut-down as start-up calls them.
#pragma once

#include "shell/menu.h"
#include "base/config.h"

void DveInit();
void DveUnInit();
void CompositeInit();
void CompositeUnInit();

// Menu rows and configuration keywords (empty until the module's menus are built).
extern MenuFunctionRecord CompositeMenuFunctions[];
extern MenuFunctionRecord DveMenuFunctions[];
extern const ConfigCommand DveConfigCommands[];
int DveConfig(const char* line);
extern const ConfigCommand CompositeConfigCommands[];
int CompositeConfig(const char* line);
