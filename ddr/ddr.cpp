#include "ddr/ddr.h"

void DdrAutoRecordToggle() {}

MenuFunctionRecord DdrMenuFunctions[] = {MENU_TABLE_END};
const ConfigCommand DdrConfigCommands[] = {{nullptr, 0, 0, nullptr}};
int DdrConfig(const char* line) { return ConfigParseCommands(line, DdrConfigCommands); }
