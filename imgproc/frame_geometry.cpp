// Weak stand-ins: the frames front end and the frame-buffer memory define these for real, and
// their strong definitions replace these at link time.
#include "imgproc/frame_geometry.h"

#define ZELKO_WEAK __attribute__((weak))

ZELKO_WEAK int16_t FrameWidth = 0;
ZELKO_WEAK int16_t FrameHeight = 0;
ZELKO_WEAK int16_t FrameDepth = 0;
ZELKO_WEAK int32_t FramePixelSize = 0;
ZELKO_WEAK int32_t FrameByteSize = 0;
ZELKO_WEAK int32_t FrameBufferSize = 0;
ZELKO_WEAK int32_t* IP_AcbufBuffer = nullptr;
