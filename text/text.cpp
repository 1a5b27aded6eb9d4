#include "text/text.h"

int32_t FontInstallFlag = 0;

// The outline fonts and the titling module arrive with the text module; until then the
// menus keep the shell's own text routine.
void FontInit() {}
void FontUnInit() {}
void TextInit() {}
void TextUnInit() {}

MenuFunctionRecord FontMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord TextMenuFunctions[] = {MENU_TABLE_END};
const ConfigCommand FontConfigCommands[] = {{nullptr, 0, 0, nullptr}};
int FontConfig(const char* line) { return ConfigParseCommands(line, FontConfigCommands); }
const ConfigCommand TextConfigCommands[] = {{nullptr, 0, 0, nullptr}};
int TextConfig(const char* line) { return ConfigParseCommands(line, TextConfigCommands); }
