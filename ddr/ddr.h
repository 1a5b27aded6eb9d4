// Disk recorders and the background frame transfers over Ethernet, SCSI and GIO, as the
// shell sees them: set-up, the idle checks of the main loop and the exit confirmations.
#pragma once

#include "shell/menu.h"
#include "base/config.h"
#include "ddr/ddr_menu.h"
#include "ddr/ddr_recorder.h"

void EthernetInit();
void EthernetUnInit();
void EthernetIdleCheck();
void EthernetExitConfirm();

void ScsiInit();
void ScsiUnInit();
void ScsiIdleCheck();
void ScsiExitConfirm();

void GioInit();
void GioUnInit();
void GioIdleCheck();
void GioExitConfirm();

// Menu rows and configuration keywords; the recorder rows are in ddr/ddr_menu.h.
extern MenuFunctionRecord EthernetMenuFunctions[];
extern MenuFunctionRecord GioMenuFunctions[];
extern MenuFunctionRecord ScsiMenuFunctions[];
extern const ConfigCommand DdrConfigCommands[];
int DdrConfig(const char* line);
extern const ConfigCommand EthernetConfigCommands[];
int EthernetConfig(const char* line);
extern const ConfigCommand ScsiConfigCommands[];
int ScsiConfig(const char* line);
extern const ConfigCommand GioConfigCommands[];
int GioConfig(const char* line);
