// Frame-buffer memory: one pinned, 1 MB-aligned block sized at start-up from the machine's
// memory and the "Memory" and "MemoryReserved" keywords, carved into IP_Buffer, the named
// buffers FrameA to FrameQ and the auxiliary buffers; beside it the proxy, palette and
// accumulation buffers, the working rows, the pin accounting and the diagnostics figures.
#pragma once

#include "imgproc/ip_buffer.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "base/config.h"
#include "shell/menu.h"

constexpr int16_t MemoryNamedBuffers = 17;  // FrameA to FrameQ
constexpr uint64_t MemoryAlignment = 1048576;

extern int16_t MemoryTotalBuffers;
extern int16_t MemoryAuxBuffers;
extern float MemoryReserved;  // megabytes kept out of the pool
extern float MemoryHogFraction;
extern uint64_t MemoryBufferSize;  // each pool buffer; FramePageSize when the block was made
// (MemoryTotalBuffers + 1) x buffer size: 0 until the sizing child has run; its store hands
// the sizing values over to the waiting program.
extern std::atomic<uint64_t> MemoryBlockSize;
extern uint64_t MemoryMpinTotal;
extern uint64_t MemoryKernel;
extern float MemoryPhysical, MemoryFreeMb, MemoryMain, MemoryKernelMb;

// IP_Buffer, ProxyBuffer and ProxyBufferSize are imgproc's (imgproc/ip_buffer.h); the pool
// points the buffers at its blocks.
extern uint8_t *FrameA, *FrameB, *FrameC, *FrameD, *FrameE, *FrameF, *FrameG, *FrameH, *FrameI,
    *FrameJ, *FrameK, *FrameL, *FrameM, *FrameN, *FrameO, *FrameP, *FrameQ;
extern uint8_t *FrameVertice, *FrameNormal;
extern uint8_t** FrameBuffers;
extern int32_t* FrameBuffersUsed;
extern int32_t* FrameBuffersFrameA;
extern int32_t* FrameBuffersFrameB;
extern uint8_t* Palette_Buffer;
extern int16_t *MemoryRedBuffer, *MemoryGreenBuffer, *MemoryBlueBuffer, *MemoryAlphaBuffer;
extern int32_t* MemoryDataBuffer;

// Where the figures come from: the system's memory record, this process's size record and the
// tuning files that may carry the hog fraction. Tests point them at fixtures.
extern const char* MemoryInfoPath;       // "/proc/meminfo"
extern const char* MemoryProcessPath;    // "/proc/self/statm"
extern const char* MemoryTuningFiles[2];  // "/var/sysgen/stune", "/var/sysgen/mtune/kernel"

// Set once a "Memory" line has given the auxiliary count: sizing then checks that count
// instead of working one out. Configuration is read once, so it stays set.
extern int32_t MemoryKeywordRead;

extern const ConfigCommand MemoryConfigCommands[];
int MemoryConfig(const char* line);
void MemorySetBuffers();
void MemorySetReserved();
extern MenuFunctionRecord MemoryMenuFunctions[];

void MemoryInit();
void MemoryReInit();
void MemoryUninit();

void* MemoryMalloc(size_t size);
void MemoryFree(void* pointer);
void* MemoryMallocIO(uint64_t size);
void MemoryFreeIO(void* pointer, uint64_t size);
void* MemoryReallocIO(void* pointer, uint64_t size);
// Runs argv[0] with its arguments, no command interpreter, with the block unpinned meanwhile:
// the exit status as the wait reports it, 0 once a background command has started, -1 when
// the block could not be unpinned or the command not started.
int MemoryUnlockSystem(const char* const* argv, int background);

int MemoryAllocateRGBA(int16_t width);
int MemoryAllocateRGB(int16_t width);
int MemoryAllocateD(int16_t width);
void MemoryFreeRGBA();
void MemoryFreeRGB();
void MemoryFreeD();

// A run of `count` buffers from the first free one; null when none is free or the run would
// pass the end of the pool.
void* FrameBufferAllocate(int16_t count);
void FrameBufferDispose(void* buffer);

float MemoryGetHogFraction();
// The hog fraction the first of these files gives, or `fallback`.
float MemoryReadHogFraction(const char* const* files, int count, float fallback);
void MemoryUsageGet();
void MemoryUsage();
void MemoryUsageDisplay();
int MemoryFreeQuery();
// The sizing pass of the child, on the figures measured last (exposed for the sizing tests).
void MemoryExtraInit(void*);
