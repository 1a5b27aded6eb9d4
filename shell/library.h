// The file library as start-up and the shell's own files use it: set-up, path building,
// and the owner and mode of the files the shell writes. The browser itself arrives later.
#pragma once

#include <cstdint>

constexpr int LibraryPathSize = 1024;
constexpr uint32_t LibraryPermissions = 0660;

extern int32_t LibraryActive;  // 1 while the browser is on screen
extern int16_t LibraryProxyWidth, LibraryProxyHeight, LibraryProxyDepth;

void LibraryInit();
void LibraryUnInit();

// The directory ("~" standing for BaseDirectory), a slash, the name and, when `extension`
// is not empty, a point and the extension; a name with its own directory keeps it. False
// when the result does not fit `size`.
bool LibraryMakePath(const char* directory, const char* extension, const char* name, char* out,
                     int size = LibraryPathSize);

// Creates or truncates `path` for writing without following a symbolic link, gives it the
// real user's owner and group and LibraryPermissions on the open descriptor, and returns
// the descriptor (-1 with errno set on failure).
int LibraryCreate(const char* path);
