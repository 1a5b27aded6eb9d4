// The file library as start-up uses it; path building and file creation are the text
// services' (shell/base/library_path.h). The browser itself arrives later.
#pragma once

#include <cstdint>

#include "shell/base/library_path.h"

extern int32_t LibraryActive;  // 1 while the browser is on screen
extern int16_t LibraryProxyWidth, LibraryProxyHeight, LibraryProxyDepth;

void LibraryInit();
void LibraryUnInit();
