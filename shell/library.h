// The file library browser: every module that loads, saves or removes files describes the
// request as a LibraryDescriptor bound to a menu row. Picking the row scans the descriptor's
// directory; the user picks a name from a paged list of names or of proxy pictures, or types
// one, and the descriptor's callback runs with the full path. Also the services modules call
// around their file work: existence test, overwrite and remove confirmation, copy, removal,
// permissions of written files, and the proxy pictures (".p") kept beside library files.
// Path building and file creation are the text services' (base/library_path.h).
#pragma once

#include <cstdint>
#include <ctime>

#include "base/library_path.h"
#include "shell/keyboard.h"
#include "shell/menu.h"

// One request. The head is the text-field record the request's row edits: file-name buffer,
// its size (1024), flags (0) and the callback run on the chosen file.
struct LibraryDescriptor {
  TextFieldRecord Field;
  char* Directory;        // 1024 bytes; a leading "~" stands for BaseDirectory
  const char* Extension;  // without its dot; empty: any file
};

constexpr int LibraryFilesMax = 1000;

struct LibraryEntry {
  char Name[LibraryPathSize];  // directories end in "/"
  int32_t Directory;
  int16_t Duration;
  uint8_t TimeCode[4];  // hours, minutes, seconds, frames
  time_t Created;
};

extern LibraryDescriptor* Library;  // the browser that is open
extern LibraryEntry FileNames[LibraryFilesMax];
extern int16_t LibraryTotalFiles, LibraryTotalDirectories, LibraryFileNumber;
extern int16_t Page;
extern int16_t MaxDisplayedFiles;  // list items a page; -1 until the drawer has counted them
extern int32_t LibraryDisplayMode;  // 0 browse (pictures), 1 titles
extern int32_t LibraryActive;       // 1 while the browser is on screen
extern char CurrentDirectory[LibraryPathSize], PreviousDirectory[LibraryPathSize];
extern char LibraryFilter[LibraryPathSize];
extern TextFieldRecord LibraryFilterString;
extern int32_t LibraryFilterActive;
extern char CurrentLibraryFilter[LibraryPathSize];
extern char ScanDirPath[LibraryPathSize];
extern char ScanDirExtension[LibraryExtensionSize + 1];  // "." and the extension, or empty
extern int16_t ExtensionLength;
extern int32_t LibraryCurrentFile, LibraryCurrentDirectory;
extern char Library_Temp[LibraryPathSize];

// Proxy pictures.
extern int16_t LibraryProxyWidth, LibraryProxyHeight, LibraryProxyDepth;
extern const char ProxyFileExtension[];  // ".p"
constexpr uint16_t LibraryProxyMagic = 0xFAF0;
constexpr float LibraryProxyVersion = 1.1f;
constexpr int LibraryProxyHeaderSize = 40;

extern MenuFunctionRecord LibraryMenuFunctions[];

void LibraryInit();
void LibraryUnInit();

// Makes `descriptor` the open browser; a browser other than the one open starts on its first
// page, with its items a page not yet counted.
void LibraryOpen(LibraryDescriptor* descriptor);
void LibraryFileInit();
int32_t CheckFileExists(const char* path);
int32_t LibraryCheckOverwrite(const char* path);
int32_t LibraryCheckRemove(const char* path);
int32_t LibraryCopyFile(const char* source, const char* destination);
void LibraryRemoveFile(const char* name);
void LibraryRemoveAll(const char* name);
void LibrarySetPermissions(const char* path);

int16_t LibraryScanFiles(const char* directory, const char* extension, const char* filter);
void LibraryRewind();
LibraryEntry* LibraryFirstDirectory();
LibraryEntry* LibraryNextDirectory();
LibraryEntry* LibraryFirstFile();
LibraryEntry* LibraryNextFile();
LibraryEntry* LibraryNextEntry();

void LibraryFileSelect();
void LibraryBrowseSelect();
void LibraryPage();
void InitBrowseTitle();
void LibraryFilterActivate();
void LibraryFilterEdit(char* text);

void DisplayFileTitle();
void DisplayFileBrowse();
void DisplayTimeCode();
void DisplayDuration();
void DisplayCreated();
void PickFileTitle();
void PickFileBrowse();

// `frame` holds FrameWidth x FrameHeight 24-bit pixels (rows padded to 4 bytes); `proxy`
// receives LibraryProxyWidth x LibraryProxyHeight 3-byte pixels, rows unpadded.
void LibraryGenerateProxy(const void* frame, void* proxy);
void LibraryGenerateProxyTile(const void* frame, void* proxy);
void LibrarySaveProxy(const char* path, const void* frame);
void LibrarySaveProxyTile(const char* path, const void* frame);
void LibrarySaveProxyData(const char* path, const void* pixels, int16_t width, int16_t height);
// Reads name + ".p" into IP_Buffer (rows in frame-buffer layout); 1, or 0 when there is no
// usable proxy.
int32_t LibraryLoadProxy(const char* name, int16_t* width, int16_t* height, int16_t* depth);
