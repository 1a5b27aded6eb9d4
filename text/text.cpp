#include "text/text.h"

// The titling module arrives with its own menus; until then it has nothing to set up.
void TextInit() {}
void TextUnInit() {}

MenuFunctionRecord TextMenuFunctions[] = {MENU_TABLE_END};
const ConfigCommand TextConfigCommands[] = {{nullptr, 0, 0, nullptr}};
int TextConfig(const char* line) { return ConfigParseCommands(line, TextConfigCommands); }
