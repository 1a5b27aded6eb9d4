#include "zevezazave/frontend/frames.h"

#include <unistd.h>

#include "shell/base/error.h"

int32_t ZevezAzavePartition = -1;
int32_t PartitionInitFlag = 0;
int32_t VolumeInitFlag = 0;
int32_t FrameCacheEnable = 1;
int16_t CurrentKelmariProxy = -1;
int32_t ProxyType = 0, ProxyAspectEnable = 0;
pid_t FramesMainPid = 0;
void* FrameA = nullptr;

void FramesInit() {
  FramesMainPid = getpid();
  CurrentKelmariProxy = -1;
}

void FramesUnInit() {}

// Proxies are regenerated only for an open partition whose parameters ask for it.
void FramesProxyRegen() {}

// Writing needs an open partition; none is open, which is the frame store's I/O error.
void WriteFrame(int32_t, const void*) { ErrorFatal(116, "no partition is open"); }
void WriteProxy(int32_t, const void*) { ErrorFatal(116, "no partition is open"); }

// The frame buffers are sized from the open partition's geometry; without one there is
// nothing to reserve.
void MemoryInit() {}
void MemoryReInit() {
  MemoryUninit();
  MemoryInit();
}
void MemoryUninit() {}

MenuFunctionRecord ConfigMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord MemoryMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord FramesMenuFunctions[] = {MENU_TABLE_END};
const ConfigCommand MemoryConfigCommands[] = {{nullptr, 0, 0, nullptr}};
int MemoryConfig(const char* line) { return ConfigParseCommands(line, MemoryConfigCommands); }
const ConfigCommand FramesConfigCommands[] = {{nullptr, 0, 0, nullptr}};
int FramesConfig(const char* line) { return ConfigParseCommands(line, FramesConfigCommands); }
