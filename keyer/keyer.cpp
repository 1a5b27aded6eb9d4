#include "keyer/keyer.h"

#include "keyer/keyPipeline.h"

// Set-up and shut-down of a module whose menus and state arrive with it; until then they
// have nothing to reserve or release.
void KeyInit() { KeyBuildPipelineTables(); }
void KeyUnInit() {}
void DifferenceInit() {}
void DifferenceUnInit() {}

MenuFunctionRecord DifferenceMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord KeyMenuFunctions[] = {MENU_TABLE_END};
const ConfigCommand KeyConfigCommands[] = {{nullptr, 0, 0, nullptr}};
int KeyConfig(const char* line) { return ConfigParseCommands(line, KeyConfigCommands); }
const ConfigCommand DifferenceConfigCommands[] = {{nullptr, 0, 0, nullptr}};
int DifferenceConfig(const char* line) { return ConfigParseCommands(line, DifferenceConfigCommands); }
