// Channel files ("ChannelFileVersion" 1.4): a header and one text block per leaf of a group,
// ended by "ChannelEnd"; modules embed the same blocks in their setup files. Raw key tables:
// plain tables of sampled values, read back as linear keys.
//
// Results are 1 for success and 0 for failure; nothing is reported to the user here. One file
// or embedded group is read or written at a time.
#pragma once

#include <cstdint>
#include <cstdio>

#include "channels/channel.h"

FILE* ChSaveOpenFileAscii(const char* path);
FILE* ChReadOpenFileAscii(const char* path);
void ChCloseFileAscii(FILE* file);

void ChWriteHeader(FILE* file);
int32_t ChReadHeader(FILE* file, float* version);

int32_t ChSaveOneAscii(FILE* file, ChannelStruct* leaf);
int32_t ChReadOneAscii(FILE* file, ChannelStruct* leaf);
int32_t ChSaveGroupAscii(FILE* file, ChannelStruct* group);
int32_t ChReadGroupAscii(FILE* file, ChannelStruct* group);

int32_t ChSaveAscii(const char* path, ChannelStruct* group);
int32_t ChReadAscii(const char* path, ChannelStruct* group);
int32_t ChReadAsciiSelected(const char* path, ChannelStruct* group);
int32_t ChReadVersionAscii(const char* path, float* version);

// Samples the channel (leaf or group) at first, first + step, ... while at most last. A step
// that is not positive, or too small to advance the frame, is refused, and so is a table of
// more than ChMaxKeys rows.
int32_t ChWriteRawKeys(const char* path, ChannelStruct* channel, float first, float last, float step);
// Replaces the keys of a leaf, or of every leaf of a group, by the table's samples, sorted by
// frame.
int32_t ChReadRawKeys(const char* path, ChannelStruct* channel);
