#include "stabilizer/stabilizer.h"

// Set-up and shut-down of a module whose menus and state arrive with it; until then they
// have nothing to reserve or release.
void StabilizerInit() {}
void StabilizerUnInit() {}

MenuFunctionRecord StabilizerMenuFunctions[] = {MENU_TABLE_END};
const ConfigCommand StabilizerConfigCommands[] = {{nullptr, 0, 0, nullptr}};
int StabilizerConfig(const char* line) { return ConfigParseCommands(line, StabilizerConfigCommands); }
