#include "ddr/ddr.h"

// No transfer link is configured until the transfer modules arrive: no transfer can be
// running, so the idle checks and exit confirmations have nothing to do.
void DdrAutoRecordToggle() {}

void EthernetInit() {}
void EthernetUnInit() {}
void EthernetIdleCheck() {}
void EthernetExitConfirm() {}

void ScsiInit() {}
void ScsiUnInit() {}
void ScsiIdleCheck() {}
void ScsiExitConfirm() {}

void GioInit() {}
void GioUnInit() {}
void GioIdleCheck() {}
void GioExitConfirm() {}

MenuFunctionRecord DdrMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord EthernetMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord GioMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord ScsiMenuFunctions[] = {MENU_TABLE_END};
const ConfigCommand DdrConfigCommands[] = {{nullptr, 0, 0, nullptr}};
int DdrConfig(const char* line) { return ConfigParseCommands(line, DdrConfigCommands); }
const ConfigCommand EthernetConfigCommands[] = {{nullptr, 0, 0, nullptr}};
int EthernetConfig(const char* line) { return ConfigParseCommands(line, EthernetConfigCommands); }
const ConfigCommand ScsiConfigCommands[] = {{nullptr, 0, 0, nullptr}};
int ScsiConfig(const char* line) { return ConfigParseCommands(line, ScsiConfigCommands); }
const ConfigCommand GioConfigCommands[] = {{nullptr, 0, 0, nullptr}};
int GioConfig(const char* line) { return ConfigParseCommands(line, GioConfigCommands); }
