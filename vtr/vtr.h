// Deck control and video output as the shell sees them.
#pragma once

#include <cstdint>

extern int32_t VideoOutputBlank;     // -B sets it to 0
extern int32_t VideoDebug;           // toggled by a hot key
extern int32_t VideoStandard;        // 0 PAL, 1 NTSC
extern int32_t VideoFieldDominance;
extern int32_t VideoDevice;          // -1 when no video board is configured

void VideoInit(int32_t phase);
void VideoUnInit();
void VideoOutput(int32_t on);

void VtrInit();
void VtrUnInit();
void VtrError();
void VtrVideoIdle();
