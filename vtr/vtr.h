// Deck control and video output as the shell sees them.
#pragma once

#include <cstdint>
#include "shell/base/numeric_record.h"
#include "shell/menu.h"
#include "shell/base/config.h"
#include "vtr/video.h"

// The deck menu's frames-per-second field; its value is kept in the status file.
extern NumericRecord FramesPerSecondNumeric;

void VtrInit();
void VtrUnInit();
void VtrError();
void VtrVideoIdle();

// Menu rows and configuration keywords (empty until the module's menus are built).
extern MenuFunctionRecord RecordMenuFunctions[];
extern MenuFunctionRecord VtrMenuFunctions[];
extern const ConfigCommand VtrConfigCommands[];
int VtrConfig(const char* line);
