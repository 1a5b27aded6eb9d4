// The file library as start-up uses it; path building and file creation are the text
// services' (shell/base/library_path.h). The browser itself arrives later.
#pragma once

#include <cstdint>

#include "shell/base/library_path.h"

extern int32_t LibraryActive;  // 1 while the browser is on screen
extern int16_t LibraryProxyWidth, LibraryProxyHeight, LibraryProxyDepth;
// Bytes of the shared proxy buffer that frame-buffer memory makes: a 720 x 288 picture of 4
// bytes a pixel at least, widened by a pixel aspect above 1, and a whole stored proxy.
extern int32_t ProxyBufferSize;

void LibraryInit();
void LibraryUnInit();
