#include "shell/library.h"

#include "zevezazave/frameGeometry.h"

int32_t LibraryActive = 0;
int16_t LibraryProxyWidth = 208, LibraryProxyHeight = 0, LibraryProxyDepth = 3;

void LibraryInit() {
  LibraryProxyHeight =
      FrameWidth > 0 ? int16_t(double(LibraryProxyWidth) * FrameHeight / FrameWidth) : 0;
}

void LibraryUnInit() {}

