// Clip-library management: the configured archive device, the table of clip libraries of the
// partition with their files, the three clip-management contexts, the desktop file with its
// backup and undo, clip finding through the installed clip server, and the clip-management
// messages. The shell's entry points (start-up, desktop save and load, auto-save, finding)
// are declared in cliplib.h.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "cliplib/clipMgtContext.h"

class ArchiveEntry;
class ArchiveManager;
class MoClip;
class PartitionClipServer;

// Shell error of every clip-management failure; its text is the formatted message alone.
constexpr int ClipMgtErrorNumber = 710;
constexpr int ClipMgtMessageNumber = 762;
constexpr int ClipMgtMsgBufferSize = 256;
constexpr int ClipMgtMaxLibraries = 100;
constexpr int ClipMgtNameSize = 1024;
constexpr int32_t ClipMgtAutoSaveDefault = 150;
constexpr int32_t ClipMgtAutoSaveMax = 300;

struct ClipMgtLibrary {
  char* name;  // shown name; entry 0 is "Default"
  char* path;  // its file, built on first use; may be null
};

extern ClipMgtLibrary ClipMgtLibraries[ClipMgtMaxLibraries];
extern int ClipMgtNbLibraries;
extern int ClipMgtCurrentLibrary;

// The archive device: kind 0 file, 1 video tape, 2 tape; the paths and the tape capacity.
extern int32_t ClipMgtDevice;
extern char ClipMgtFileDevicePath[ClipMgtNameSize];
extern char ClipMgtTapeDevicePath[ClipMgtNameSize];
extern int32_t ClipMgtTapeDeviceCapacity;       // index into ClipMgtTapeCapacities, 6: "other"
extern int32_t ClipMgtTapeDeviceCapacityOther;  // 100 .. 350000
extern int32_t ClipMgtVtrDeviceLength;          // minutes, 6 .. 208
extern const int32_t ClipMgtTapeCapacities[6];

extern ClipMgtContext ClipMgtArchiveContext;
extern ClipMgtContext ClipMgtLibraryContext;
extern ClipMgtContext ClipMgtDesktopContext;
extern ClipMgtContext* ClipMgtCurrentContext;
extern PartitionClipServer* ClipMgtClipServer;

extern int32_t ClipMgtUndoEnabled;
extern time_t ClipMgtLastSaveTime;

extern char ClipMgtMsgBuffer[ClipMgtMsgBufferSize];
extern char ClipMgtAuxMsgBuffer[ClipMgtMsgBufferSize];

// Configuration.
const char* clipMgtDeviceName();
long clipMgtDeviceCapacity();

// Library table and files.
const char* clipMgtLibraryPath();
// The path of the file of a library of this name (not Default); raises error 372 when it does
// not fit.
std::string clipMgtLibraryPathOf(const char* name);
void clipMgtAddLibrary(const char* name);
// The library whose file a library of this name would have (blanks count as underscores),
// or -1.
int clipMgtFindLibrary(const char* name);
ArchiveManager* clipMgtOpenLibrary(const char* name);
// Keeps printable characters that are none of the 26 forbidden ones, strips blanks.
void clipMgtCleanName(char* name);
// The text-edit callback of a new library's name.
void clipMgtNewLibraryName(char* name);
int clipMgtAddEntry(ClipMgtContext& context, ArchiveEntry* entry);
// The contexts' name and create functions.
const char* clipMgtDeviceName(ClipMgtContext& context, int a, int b);
const char* clipMgtLibraryPath(ClipMgtContext& context, int a, int b);
const char* clipMgtDesktopPath(ClipMgtContext& context, int a, int b);
const char* clipMgtDesktopPath();
void clipMgtFormatLibrary(ClipMgtContext& context);
void clipMgtFormatDesktop(ClipMgtContext& context);

// Desktop.
void clipMgtUndoDesktop();
int clipMgtSaveClipToLibrary(MoClip* clip);

// Messages; every text is cut to its buffer.
void displayMsg(const char* format, ...) __attribute__((format(printf, 1, 2)));
void displayForcedMsg(const char* format, ...) __attribute__((format(printf, 1, 2)));
void displayAuxMsg(const char* format, ...) __attribute__((format(printf, 1, 2)));
void debugMsg(const char* format, ...) __attribute__((format(printf, 1, 2)));
const char* clipMgtFormatMsg(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The display function of the "ClipMgtMsgArea" row: the message buffer as message 762 while
// it holds a text, else the program's title line through ClipMgtDisplayTitle, which the
// program points at the title row's display function.
void clipMgtDisplayMsgArea();
extern void (*ClipMgtDisplayTitle)();
// Formats into ClipMgtMsgBuffer and raises error 710 with it; never returns.
[[noreturn]] void jumpError(const char* format, ...) __attribute__((format(printf, 1, 2)));
