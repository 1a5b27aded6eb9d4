// Stabilizer setup files: one context's settings, tracker flags and "trackers" channel tree
// in the channel library's token text, the older layout read too, and their browser requests.
#pragma once

#include <cstdint>
#include <cstdio>

#include "shell/library.h"
#include "stabilizer/stabContext.h"

// The most trackers a setup may name: each is a tree of channels, and no owner opens more
// than four.
constexpr int32_t StabilizerSetupMaxTrackers = 64;

extern char StabilizerSetupName[LibraryPathSize];
extern LibraryDescriptor libraryLoad, librarySave, libraryRemove;
extern const char* const StabilizerKeywords[];     // version 4, null-ended
extern const char* const StabilizerOldKeywords[];  // before version 4, null-ended

// False when a channel could not be written (its block is left empty).
bool stSaveSetup(StabStruct* ctx, FILE* file);
void stPutColour(FILE* file, const char* keyword, const uint8_t colour[3]);
// 1 when the setup was read to "End" (then rescaled when setups follow the frame size).
int32_t stabLoadASCII(StabStruct* ctx, FILE* file);
int32_t stReadSetup(StabStruct* ctx, FILE* file);
int32_t stReadKeyword(StabStruct* ctx, FILE* file, int32_t index);
int32_t stReadOldKeyword(StabStruct* ctx, FILE* file, int32_t index);
// Reads the Red, Green, Blue percentages, rounded to the nearest byte.
int32_t stGetColour(FILE* file, uint8_t colour[3]);
void stScaleSetup(StabStruct* ctx);
void stScaleTracker(StabTrackerStruct* tracker, float sx, float sy);

// Lends the context's buffers again after a load, so size limits and patch shares fit the
// loaded trackers.
void stRelendBuffers(StabStruct* ctx);

void stLibrarySave(char* path);
// A file that is no whole setup leaves the context's setup as it was and is reported by name.
void stLibraryLoad(char* path);
void stLibraryRemove(char* path);
void uiLibraryRequest();
