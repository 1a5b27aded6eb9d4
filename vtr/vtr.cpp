#include "vtr/vtr.h"

int32_t VideoOutputBlank = 1;
int32_t VideoDebug = 0;
int32_t VideoStandard = 0;
int32_t VideoFieldDominance = 0;
int32_t VideoDevice = -1;

// No video board and no deck is configured until the video and deck modules arrive, so the
// phases of VideoInit, the output switch and the deck set-up have nothing to act on.
void VideoInit(int32_t) {}
void VideoUnInit() {}
void VideoOutput(int32_t) {}

void VtrInit() {}
void VtrUnInit() {}
void VtrError() {}
void VtrVideoIdle() {}
