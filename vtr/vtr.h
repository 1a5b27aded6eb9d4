// Deck control and video output as the shell sees them.
#pragma once

#include <cstdint>
#include "shell/base/numeric_record.h"
#include "shell/menu.h"
#include "shell/base/config.h"

extern int32_t VideoOutputBlank;     // -B sets it to 0
extern int32_t VideoDebug;           // toggled by a hot key
extern int32_t VideoStandard;        // 0 PAL, 1 NTSC
extern int32_t VideoFieldDominance;
extern int32_t VideoDevice;          // -1 when no video board is configured
// The video picture area on the screen (left, bottom, right, top).
extern int16_t VideoBufferX, VideoBufferY, VideoBufferXX, VideoBufferYY;
// The deck menu's frames-per-second field; its value is kept in the status file.
extern NumericRecord FramesPerSecondNumeric;

void VideoInit(int32_t phase);
void VideoUnInit();
void VideoOutput(int32_t on);

void VtrInit();
void VtrUnInit();
void VtrError();
void VtrVideoIdle();

// Menu rows and configuration keywords (empty until the module's menus are built).
extern MenuFunctionRecord RecordMenuFunctions[];
extern MenuFunctionRecord VideoMenuFunctions[];
extern MenuFunctionRecord VtrMenuFunctions[];
extern const ConfigCommand VideoConfigCommands[];
int VideoConfig(const char* line);
extern const ConfigCommand VtrConfigCommands[];
int VtrConfig(const char* line);
