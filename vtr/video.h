// The video I/O front end: the one way the system reaches the video board. It reads the
// video configuration lines, sets the monitor timing, places the video picture on the
// screen, owns the retrace counter and the dropped-frame counters, and forwards every video
// operation to the Sirius or Galileo board driver (or to nothing when no board is set).
#pragma once

#include <cstdint>

#include "base/config.h"
#include "shell/menu.h"

extern int32_t VideoDevice;          // 0 Sirius, 1 Galileo, -1 none
extern int32_t VideoDeviceAddress;   // third argument of the Video line
extern int32_t VideoStandard;        // 0 PAL, 1 NTSC
extern int32_t VideoMonitorSync;     // 0 SYNC, 1 RGB, 2 GREEN
extern int32_t VideoFieldDominance;  // 0 or 1 (field 1 or field 2)
extern int32_t VideoHiresRate;       // index into VideoHiresRates, 9 custom, -1 unset
extern int32_t VideoInputFormat, VideoOutputFormat;  // index into VideoFormats
extern int32_t VideoInSync, VideoOutSync;            // index into VideoSyncs
extern float VideoFrameRate;
extern int32_t VideoOutputStatus;
extern int32_t VideoOutputBlank;  // -B sets it to 0
extern int32_t VideoDroppedFrame;
extern int32_t VideoDisplayedFrame;
extern int32_t VideoInterFrameTime;  // microseconds between the last two timed grabs
extern int16_t VideoWidth, VideoHeight;
// The video picture on the screen: first and last column and row, inclusive.
extern int16_t VideoBufferX, VideoBufferY, VideoBufferXX, VideoBufferYY;
extern int32_t videoFrmByteSize;
extern int32_t VideoDebug;  // toggled by a hot key
extern int32_t VideoSavedMonitor;
extern int32_t VideoSiriusMenu;

constexpr int VideoFormatCount = 12;
constexpr int VideoSyncCount = 8;
constexpr int VideoHiresRateCount = 10;
constexpr int VideoHiresRateCustomSize = 1024;
constexpr int VideoFirstDigitalFormat = 6;
extern const char* const VideoFormats[VideoFormatCount];
extern const char* const VideoSyncs[VideoSyncCount];
extern const char* const VideoHiresRates[VideoHiresRateCount];  // 9: VideoHiresRateCustom
extern char VideoHiresRateCustom[VideoHiresRateCustomSize];
extern const char* const VideoBoards[2];
extern const char* const VideoStandards[2];
extern const char* const VideoMonitorSyncs[3];

extern const ConfigCommand VideoConfigCommands[];
int VideoConfig(const char* line);

void VideoInit(int32_t phase);
void VideoUnInit();
void VideoSetHiresRate();

void VideoSetInput(int32_t port);
void VideoSetOutput();
void VideoOutput(int32_t on);
void VideoChangeOutput(int32_t on);
void VideoDisplayScreen();
void VideoGrabFrame(int32_t checkDrop);
void VideoGrabField();
void VideoBumpField();
void VideoSetInFormat(int32_t code);
void VideoSetOutFormat(int32_t code);
void VideoSetInSync(int32_t code);
void VideoSetOutSync(int32_t code);
void VideoResetDropped();
int32_t VideoFrameCountGet(int32_t wait);
void VideoFrameCountSet(int32_t count);

// Menu actions.
void VideoEngInFormat();
void VideoEngOutFormat();
void VideoEngInSync();
void VideoEngOutSync();
void VideoFieldDominanceSet();
extern MenuFunctionRecord VideoMenuFunctions[];

// What the board drivers call of the disk recorders above them: their menu items and the
// record call. The program points them at the recorder front end; a null hook is not called.
struct VideoNeighbourHooks {
  void (*EnableDdrMenus)() = nullptr;
  int32_t (*DdrRecordFrames)(int32_t count) = nullptr;
};
extern VideoNeighbourHooks VideoNeighbours;
