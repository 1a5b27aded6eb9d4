// The desktop modules still to come: the EDL menu holds its least form here until it is built.
#include "desktop/desktop.h"
#include "shell/menu.h"

MenuFunctionRecord EDLMenuFunctions[] = {MENU_TABLE_END};
const ConfigCommand EDLConfigCommands[] = {{nullptr, 0, 0, nullptr}};
int EDLConfig(const char* line) { return ConfigParseCommands(line, EDLConfigCommands); }
