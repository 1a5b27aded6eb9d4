// The desktop modules still to come: audio and the EDL menu hold their least forms here until
// they are built.
#include "desktop/desktop.h"
#include "shell/menu.h"

// With no configured audio device there is nothing to reserve, open or play.
int32_t AudioEnable = 0;
int32_t AudioDisplayEnable = 0;
void AudioInit() {}
void AudioUnInit() {}
int32_t AudioSetup(ClipStruct*, int32_t) { return 0; }
void AudioUpdateTrack(ClipStruct*) {}
void AudioPlaySet(int32_t, int32_t, float, int32_t) {}
void AudioPlayGo(int32_t) {}

MenuFunctionRecord AudioMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord EDLMenuFunctions[] = {MENU_TABLE_END};
const ConfigCommand AudioConfigCommands[] = {{nullptr, 0, 0, nullptr}};
int AudioConfig(const char* line) { return ConfigParseCommands(line, AudioConfigCommands); }
const ConfigCommand EDLConfigCommands[] = {{nullptr, 0, 0, nullptr}};
int EDLConfig(const char* line) { return ConfigParseCommands(line, EDLConfigCommands); }
