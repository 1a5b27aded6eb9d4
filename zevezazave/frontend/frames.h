// The frames front end: the main program's way into the frame store. Its globals and
// functions never return an error code; a frame-store failure becomes a numbered error.
// Until the volume manager arrives no volume is opened: FramesTotal stays 0, no frame
// buffer is reserved, and the frame counts answer -1 (no frame map open).
#pragma once

#include <sys/types.h>

#include <cstdint>

constexpr int ClipDirectorySize = 1024;

extern int32_t ZevezAzavePartition;  // -P; -1: the partition the configuration names
extern int32_t PartitionInitFlag;    // -i
extern int32_t VolumeInitFlag;       // -v
extern int32_t FrameCacheEnable;     // -k sets it to 0
extern int32_t FramesTotal;          // frames of the open partition, 0 when none is open
extern int32_t Proxys;               // the open partition keeps proxies
extern char ClipDirectory[ClipDirectorySize];
extern int16_t CurrentKelmariProxy;
extern pid_t FramesMainPid;
extern void* FrameA;                 // the first frame buffer; null until buffers are reserved

void FramesInit();
void FramesUnInit();
void FramesProxyRegen();
int32_t getNbAvailableFrames();
int32_t getNbFreeFrames();
int32_t UnlockVolume();
void WriteFrame(int32_t frame, const void* buffer);
void WriteProxy(int32_t frame, const void* buffer);

void MemoryInit();
void MemoryReInit();
void MemoryUninit();
