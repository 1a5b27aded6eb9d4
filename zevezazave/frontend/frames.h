// The frames front end: the main program's way into the frame store. Its globals and
// functions never return an error code; a frame-store failure becomes a numbered error.
// Until the volume manager arrives no volume is opened: FramesTotal stays 0, no frame
// buffer is reserved, and the frame counts answer -1 (no frame map open).
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "zevezazave/frameGeometry.h"
#include "zevezazave/frameRefMap.h"
#include "zevezazave/frameStore.h"
#include "shell/menu.h"
#include "shell/base/config.h"

extern int32_t ZevezAzavePartition;  // -P; -1: the partition the configuration names
extern int32_t PartitionInitFlag;    // -i
extern int32_t VolumeInitFlag;       // -v
extern int32_t FrameCacheEnable;     // -k sets it to 0
extern int16_t CurrentKelmariProxy;
// The proxy format and aspect switch, kept in the status file.
extern int32_t ProxyType, ProxyAspectEnable;
extern pid_t FramesMainPid;
extern void* FrameA;                 // the first frame buffer; null until buffers are reserved

void FramesInit();
void FramesUnInit();
void FramesProxyRegen();
void WriteFrame(int32_t frame, const void* buffer);
void WriteProxy(int32_t frame, const void* buffer);

void MemoryInit();
void MemoryReInit();
void MemoryUninit();

// Menu rows and configuration keywords (empty until the module's menus are built).
extern MenuFunctionRecord ConfigMenuFunctions[];
extern MenuFunctionRecord MemoryMenuFunctions[];
extern MenuFunctionRecord FramesMenuFunctions[];
extern const ConfigCommand MemoryConfigCommands[];
int MemoryConfig(const char* line);
extern const ConfigCommand FramesConfigCommands[];
int FramesConfig(const char* line);
