#include "shell/library.h"

#include "shell/graphics.h"
#include "zevezazave/frameGeometry.h"

int32_t LibraryActive = 0;
int16_t LibraryProxyWidth = 208, LibraryProxyHeight = 0, LibraryProxyDepth = 3;
int32_t ProxyBufferSize = 0;

void LibraryInit() {
  LibraryProxyHeight =
      FrameWidth > 0 ? int16_t(double(LibraryProxyWidth) * FrameHeight / FrameWidth) : 0;
  const double aspect = GraphicsPixelAspectRatio > 1.0f ? double(GraphicsPixelAspectRatio) : 1.0;
  const int32_t width = int32_t(720 * aspect);
  const int32_t cell = (ProxyWidth > width ? ProxyWidth : width) * (ProxyHeight > 288 ? ProxyHeight : 288) * 4;
  ProxyBufferSize = cell > ProxyByteSizeIO ? cell : ProxyByteSizeIO;
}

void LibraryUnInit() {}

