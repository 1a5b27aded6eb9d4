// The frame geometry that every kernel reads and the accumulator of the software accumulation
// buffer. The frames front end sets the geometry from the current partition; the frame-buffer
// memory points IP_AcbufBuffer at its block. Kernels only read them.
#pragma once

#include <cstdint>

extern int16_t FrameWidth;
extern int16_t FrameHeight;
extern int16_t FrameDepth;        // bytes a pixel: 3, 4 or 8
extern int32_t FramePixelSize;    // pixels a frame: FrameWidth x FrameHeight
extern int32_t FrameByteSize;     // FramePixelSize x FrameDepth
extern int32_t FrameBufferSize;   // FramePixelSize x max(FrameDepth, 4)

// Four signed 32-bit elements a pixel (alpha, blue, green, red), FramePixelSize pixels:
// FrameBufferSize x 4 bytes at a depth of up to 4 bytes.
extern int32_t* IP_AcbufBuffer;
