#include "effects/effects.h"

// The filter, mix, dissolve, timewarp and optics modules register their menus, channels and
// viewer callbacks here as they arrive; their shut-downs free nothing.
void FilterInit() {}
void MixInit() {}
void MixUnInit() {}
void DissolveInit() {}
void DissolveUnInit() {}
void TimewarpInit() {}
void TimewarpUnInit() {}
void OpticsInit() {}
void OpticsUnInit() {}

MenuFunctionRecord FilterMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord OpticsMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord TimewarpMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord CropBoxMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord ModuleMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord DissolveMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord TimeLineMenuFunctions[] = {MENU_TABLE_END};
const ConfigCommand FilterConfigCommands[] = {{nullptr, 0, 0, nullptr}};
int FilterConfig(const char* line) { return ConfigParseCommands(line, FilterConfigCommands); }
const ConfigCommand TimewarpConfigCommands[] = {{nullptr, 0, 0, nullptr}};
int TimewarpConfig(const char* line) { return ConfigParseCommands(line, TimewarpConfigCommands); }
const ConfigCommand DissolveConfigCommands[] = {{nullptr, 0, 0, nullptr}};
int DissolveConfig(const char* line) { return ConfigParseCommands(line, DissolveConfigCommands); }
