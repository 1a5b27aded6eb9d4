#include "colour/colour.h"

// Set-up and shut-down of a module whose menus and state arrive with it; until then they
// have nothing to reserve or release.
void ColourInit() {}
void ColourUnInit() {}

MenuFunctionRecord ColourMenuFunctions[] = {MENU_TABLE_END};
const ConfigCommand ColourConfigCommands[] = {{nullptr, 0, 0, nullptr}};
int ColourConfig(const char* line) { return ConfigParseCommands(line, ColourConfigCommands); }
