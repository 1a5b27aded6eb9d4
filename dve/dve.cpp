#include "dve/dve.h"

// Set-up and shut-down of a module whose menus and state arrive with it; until then they
// have nothing to reserve or release.
void DveInit() {}
void DveUnInit() {}
void CompositeInit() {}
void CompositeUnInit() {}

MenuFunctionRecord CompositeMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord DveMenuFunctions[] = {MENU_TABLE_END};
const ConfigCommand DveConfigCommands[] = {{nullptr, 0, 0, nullptr}};
int DveConfig(const char* line) { return ConfigParseCommands(line, DveConfigCommands); }
const ConfigCommand CompositeConfigCommands[] = {{nullptr, 0, 0, nullptr}};
int CompositeConfig(const char* line) { return ConfigParseCommands(line, CompositeConfigCommands); }
