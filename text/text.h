// Text and font modules: set-up and shut-down as start-up calls them.
#pragma once

#include <cstdint>
#include "shell/menu.h"
#include "base/config.h"

extern int32_t FontInstallFlag;  // -F: scan the font library at start-up

void FontInit();
void FontUnInit();
void TextInit();
void TextUnInit();

// Menu rows and configuration keywords (empty until the module's menus are built).
extern MenuFunctionRecord FontMenuFunctions[];
extern MenuFunctionRecord TextMenuFunctions[];
extern const ConfigCommand FontConfigCommands[];
int FontConfig(const char* line);
extern const ConfigCommand TextConfigCommands[];
int TextConfig(const char* line);
