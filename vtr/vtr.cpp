#include "vtr/vtr.h"

NumericRecord FramesPerSecondNumeric = {{25}, {1}, {60}, 1};

// No deck is configured until the deck module arrives, so the deck set-up has nothing to
// act on.
void VtrInit() {}
void VtrUnInit() {}
void VtrError() {}
void VtrVideoIdle() {}

MenuFunctionRecord RecordMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord VtrMenuFunctions[] = {MENU_TABLE_END};
const ConfigCommand VtrConfigCommands[] = {{nullptr, 0, 0, nullptr}};
int VtrConfig(const char* line) { return ConfigParseCommands(line, VtrConfigCommands); }
