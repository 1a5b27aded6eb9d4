// The Sirius video board driver: two paths between the video jacks and the graphics frame
// buffer, kept open while the program runs; formats, timing, syncs, field dominance and the
// output signal; live frames and fields copied into the screen's video area; late grabs
// counted as dropped frames. Failures raise numbered errors.
#pragma once

#include <cstdint>

#include "platform/vl/vl.h"

extern VLServer Server;
extern VLPath InPath, OutPath;
extern VLNode InSource, InDrain, OutSource, OutDrain;
extern VLControlValue Size, Origin, Timing, Format, Sync, SyncSource;
extern int32_t SiriusFieldToggle;

// The board's codes of a front-end format and sync.
struct SiriusFormat {
  int32_t inputFormat, inputNode, outputFormat;
};
extern const SiriusFormat SiriusFormats[12];
struct SiriusSync {
  int32_t mode, source;
};
extern const SiriusSync SiriusSyncs[8];

void InitVideoSirius();
void UnInitVideoSirius();
void VideoSiriusInputFormat(int32_t code);
void VideoSiriusOutputFormat(int32_t code);
void VideoSiriusSetInSync(int32_t code);
void VideoSiriusSetOutSync(int32_t code);
void VideoSiriusFieldDominance(int32_t d);
void VideoSiriusVideoOutput(int32_t on);
void VideoSiriusGrabFrame(int32_t checkDrop);
void VideoSiriusGrabField();
void VideoSiriusCheckEvents();
void DropFrameCheck();
void DropFieldCheck();

void VideoSiriusSetMonitorSync();
void VideoSiriusSetDigitalInDigitalOut(int32_t);
void VideoSiriusSetOutHPhase(int32_t);
void VideoSiriusSetInHPhase(int32_t);
void VideoSiriusSetInClamp(float);
void VideoSiriusSetInSyncLevel(float);
void VideoSiriusSetInVideoLevel(int16_t, int32_t, int32_t);
void VideoSiriusGrabFrameAt(int32_t, int32_t, int32_t);
