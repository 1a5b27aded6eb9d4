/*
 * Supplies empty menu and keyword tables; MorfConfig parses its lines against the latter.
 */
#include "warp/warp.h"

MenuFunctionRecord MorfMenuFunctions[] = {MENU_TABLE_END};
const ConfigCommand MorfConfigCommands[] = {{nullptr, 0, 0, nullptr}};
int MorfConfig(const char* line) { return ConfigParseCommands(line, MorfConfigCommands); }
