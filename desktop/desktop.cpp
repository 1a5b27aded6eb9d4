// The desktop modules still to come: the soft-edit task, the clip player and audio hold
// their least forms here until they are built.
#include "desktop/desktop.h"

int32_t SoftEditMenuEnabled = 0;
int32_t SoftEditTask = 0;
int32_t SoftEditTaskTimeToElaps = 0;

void SoftEditTaskProcess() { SoftEditTask = 0; }

// With no configured audio device there is nothing to reserve or open.
void AudioInit() {}
void AudioUnInit() {}

MenuFunctionRecord AudioMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord EditingMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord EDLMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord SoftEditMenuFunctions[] = {MENU_TABLE_END};
const ConfigCommand AudioConfigCommands[] = {{nullptr, 0, 0, nullptr}};
int AudioConfig(const char* line) { return ConfigParseCommands(line, AudioConfigCommands); }
const ConfigCommand EDLConfigCommands[] = {{nullptr, 0, 0, nullptr}};
int EDLConfig(const char* line) { return ConfigParseCommands(line, EDLConfigCommands); }
