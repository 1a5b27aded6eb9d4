// Track and shift text files: one tracker's found position or applied shift, one line a frame
// "%5d : %+7.2f, %+7.2f", over every frame from its first shift key after frame 0 to its last.
#pragma once

#include <cstdint>
#include <cstdio>

#include "shell/library.h"
#include "stabilizer/stabContext.h"

constexpr int StabilizerAsciiExtensionSize = 20;
extern char StabilizerAsciiName[LibraryPathSize];
extern char StabilizerAsciiDirectory[LibraryPathSize];
extern char StabilizerAsciiExtension[StabilizerAsciiExtensionSize];
extern LibraryDescriptor libraryImportShift, libraryExportShift, libraryImportTrack, libraryExportTrack;

// Shift files hold the applied shift negated, track files the found position. A tracker
// without shift keys (or an index outside the context) writes nothing.
void stabExportShiftASCII(StabStruct* ctx, int32_t t, FILE* file);
void stabExportTrackASCII(StabStruct* ctx, int32_t t, FILE* file);
// Replace tracker t's shift keys with the file's lines, up to the first line that does not
// give a frame of the int range and two finite numbers. A file of blanks only clears the
// keys; one whose first line is such a line leaves them as they were.
void stabImportShiftASCII(StabStruct* ctx, int32_t t, FILE* file);
void stabImportTrackASCII(StabStruct* ctx, int32_t t, FILE* file);

// The browser's callbacks: the tracker of the page showing, or the current tracker when the
// page is no tracker's. A file that keys nothing and is not blank is reported.
void stLibraryExportShift(char* path);
void stLibraryExportTrack(char* path);
void stLibraryImportShift(char* path);
void stLibraryImportTrack(char* path);
