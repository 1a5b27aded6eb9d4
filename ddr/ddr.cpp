#include "ddr/ddr.h"

// No transfer link is configured until the transfer modules arrive: no transfer can be
// running, so the idle checks and exit confirmations have nothing to do.
void DdrAutoRecordToggle() {}

void EthernetIdleCheck() {}
void EthernetExitConfirm() {}

void ScsiIdleCheck() {}
void ScsiExitConfirm() {}

void GioIdleCheck() {}
void GioExitConfirm() {}

MenuFunctionRecord DdrMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord EthernetMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord GioMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord ScsiMenuFunctions[] = {MENU_TABLE_END};
const ConfigCommand DdrConfigCommands[] = {{nullptr, 0, 0, nullptr}};
int DdrConfig(const char* line) { return ConfigParseCommands(line, DdrConfigCommands); }
