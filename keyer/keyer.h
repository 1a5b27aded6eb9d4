// Keyer and difference-matte modules: set-up and shut-down as start-up calls them.
#pragma once

#include "shell/menu.h"
#include "base/config.h"
#include "keyer/difference.h"

void KeyInit();
void KeyUnInit();

// Menu rows and configuration keywords.
constexpr int KeyMenuRows = 208;
extern MenuFunctionRecord KeyMenuFunctions[KeyMenuRows + 1];
extern const ConfigCommand KeyConfigCommands[];
int KeyConfig(const char* line);
