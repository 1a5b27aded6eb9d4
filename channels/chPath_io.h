// Motion-path files: ASCII token files with the header "ChannelPathFileVersion 1.2" and one
// "Path" block per path. The module setup files embed the same blocks and call the block
// writer and reader directly. Every function returns 0 on failure and reports nothing; the
// readers never hang, failing at the end of the file wherever they skip words.
#pragma once

#include <cstdint>
#include <cstdio>

#include "channels/chPath.h"

// Creates the file as every file the program writes for the user (no symbolic link
// followed, the real user's owner and mode); null when it cannot be made.
FILE* ChPathSaveOpenFileAscii(const char* fileName);
FILE* ChPathReadOpenFileAscii(const char* fileName);
void ChPathCloseFileAscii(FILE* file);

void ChPathWriteHeader(FILE* file);
int ChPathReadHeader(FILE* file, float* version);
int ChPathSaveOneAscii(FILE* file, ChPathStruct* path);
int ChPathReadOneAscii(FILE* file, ChPathStruct* path);

int ChPathSaveAscii(const char* fileName, ChPathStruct* path);
int ChPathReadAscii(const char* fileName, ChPathStruct* path);
int ChPathArraySaveAscii(const char* fileName, ChPathStruct** paths, int32_t count);
int ChPathArrayReadAscii(const char* fileName, ChPathStruct** paths, int32_t count);
