#include "vtr/vtr.h"

int32_t VideoOutputBlank = 1;
int32_t VideoDebug = 0;
int32_t VideoStandard = 1;
int32_t VideoFieldDominance = 0;
int32_t VideoDevice = -1;
int16_t VideoBufferX = 0, VideoBufferY = 0, VideoBufferXX = 0, VideoBufferYY = 0;
NumericRecord FramesPerSecondNumeric = {{25}, {1}, {60}, 1};

// No video board and no deck is configured until the video and deck modules arrive, so the
// phases of VideoInit, the output switch and the deck set-up have nothing to act on.
void VideoInit(int32_t) {}
void VideoUnInit() {}
void VideoOutput(int32_t) {}

void VtrInit() {}
void VtrUnInit() {}
void VtrError() {}
void VtrVideoIdle() {}

MenuFunctionRecord RecordMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord VideoMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord VtrMenuFunctions[] = {MENU_TABLE_END};
const ConfigCommand VideoConfigCommands[] = {{nullptr, 0, 0, nullptr}};
int VideoConfig(const char* line) { return ConfigParseCommands(line, VideoConfigCommands); }
const ConfigCommand VtrConfigCommands[] = {{nullptr, 0, 0, nullptr}};
int VtrConfig(const char* line) { return ConfigParseCommands(line, VtrConfigCommands); }
