#include "warp/warp.h"

// Set-up and shut-down of a module whose menus and state arrive with it; until then it has
// nothing to reserve or release.
void DistortInit() {}
void DistortUnInit() {}

MenuFunctionRecord MorfMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord DistortMenuFunctions[] = {MENU_TABLE_END};
const ConfigCommand MorfConfigCommands[] = {{nullptr, 0, 0, nullptr}};
int MorfConfig(const char* line) { return ConfigParseCommands(line, MorfConfigCommands); }
