#include "keyer/keyer.h"

#include "keyer/keyPipeline.h"

// Set-up and shut-down of a module whose menus and state arrive with it; until then they
// have nothing to reserve or release.
void KeyInit() { KeyBuildPipelineTables(); }
void KeyUnInit() {}

MenuFunctionRecord KeyMenuFunctions[] = {MENU_TABLE_END};
const ConfigCommand KeyConfigCommands[] = {{nullptr, 0, 0, nullptr}};
int KeyConfig(const char* line) { return ConfigParseCommands(line, KeyConfigCommands); }
