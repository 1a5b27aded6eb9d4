#include "zevezazave/frameGeometry.h"

int32_t ZevezAzaveDisks = 0;
int32_t FramesTotal = 0;
int16_t FrameWidth = 0, FrameHeight = 0;
int16_t FrameDepth = 0;
int32_t FrameStartBlock = 0, FrameBlockSizeIO = 0, FrameStepSize = 0;
int32_t Proxys = 0;
int16_t ProxyWidth = 0, ProxyHeight = 0, ProxyDepth = 0;
int32_t ProxyStartBlock = 0, ProxyBlockSizeIO = 0, ProxyStepSize = 0;
int32_t FramePixelSize = 0;
int32_t FrameByteSize = 0;
int32_t FrameByteSizeIO = 0;
int32_t FrameBufferSize = 0;
int32_t FramePageSize = 0;
int32_t ProxyPixelSize = 0, ProxyByteSize = 0, ProxyByteSizeIO = 0;
int32_t PIX_FS = 0, PIX_PS = 0;
char ClipDirectory[ClipDirectorySize] = "";

int16_t FrameBufferX = 0, FrameBufferY = 0, FrameBufferXX = 0, FrameBufferYY = 0,
        FrameBufferCX = 0, FrameBufferCY = 0, FrameBufferWidth = 0, FrameBufferHeight = 0;
int32_t Tiles = 0;
