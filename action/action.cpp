#include "action/action.h"

// Set-up and shut-down of a module whose menus and state arrive with it; until then they
// have nothing to reserve or release.
void ActionInit() {}
void ActionUnInit() {}
void BatchInit() {}
void BatchUnInit() {}

MenuFunctionRecord ActionMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord BatchMenuFunctions[] = {MENU_TABLE_END};
const ConfigCommand ActionConfigCommands[] = {{nullptr, 0, 0, nullptr}};
int ActionConfig(const char* line) { return ConfigParseCommands(line, ActionConfigCommands); }
const ConfigCommand BatchConfigCommands[] = {{nullptr, 0, 0, nullptr}};
int BatchConfig(const char* line) { return ConfigParseCommands(line, BatchConfigCommands); }
