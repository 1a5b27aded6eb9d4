#include "cliplib/cliplib.h"

// The clip-management functions are in clipLibMgt.cpp.

void OMFInit() {}
void OMFUnInit() {}

MenuFunctionRecord OMFMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord clipMgtMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord oldClipMgtMenuFunctions[] = {MENU_TABLE_END};
const ConfigCommand OMFConfigCommands[] = {{nullptr, 0, 0, nullptr}};
int OMFConfig(const char* line) { return ConfigParseCommands(line, OMFConfigCommands); }
