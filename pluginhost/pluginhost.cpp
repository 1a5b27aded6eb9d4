#include "pluginhost/pluginhost.h"

// Set-up and shut-down of a module whose menus and state arrive with it; until then they
// have nothing to reserve or release.
void BrivoInit() {}
void BrivoUnInit() {}

MenuFunctionRecord BrivoMenuFunctions[] = {MENU_TABLE_END};
const ConfigCommand BrivoConfigCommands[] = {{nullptr, 0, 0, nullptr}};
int BrivoConfig(const char* line) { return ConfigParseCommands(line, BrivoConfigCommands); }
