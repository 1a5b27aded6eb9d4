// Canvas read-back: the screen canvas back into a frame-sized buffer at frame resolution, at
// every zoom, and the box-filter and point-sampling kernels that bring a magnified view back
// to frame pixels. Pixels are 32-bit frame-memory pixels (bytes A, B, G, R); the kernels and
// the reduced-view expansion write blue, green and red only and keep each alpha byte.
#pragma once

#include <cstdint>

#include "imgproc/colorspace.h"

// Message shown before a magnified canvas is averaged back.
constexpr int PaintMessageUnzooming = 122;

// The n x n block at `source` (rows sourceWidth pixels apart) averaged channel by channel
// into `destination`: each sum divided by `count` (callers pass n * n).
void p_averageOnePixel(const uint8_t* source, int32_t sourceWidth, uint8_t* destination,
                       int32_t n, uint32_t count);

// Each pixel (r, c) of `window` (destination coordinates, r and c from its corner) becomes the
// mean (p_unzoomWindow) or the first pixel (p_sampleWindow) of source block rows r*n .. r*n+n-1,
// columns c*n .. c*n+n-1. The source must be n times the window's width wide and at least n
// times its height high, the window inside the destination and n at least 2; otherwise
// nothing is written. The pixels are split over the processors.
void p_unzoomWindow(const FrameBufferRect* source, const FrameBufferRect* destination,
                    const Rect* window, int32_t n);
void p_sampleWindow(const FrameBufferRect* source, const FrameBufferRect* destination,
                    const Rect* window, int32_t n);

// Reads the canvas into the frame-sized `buffer` (bits 24 or 32) from plane `source` (the
// readsource value). direct and resetZoom as for PaintDisplayBuffer; the zoom path reads only
// 32-bit buffers.
void PaintReadBuffer(void* buffer, int32_t tile, int32_t bits, int32_t source, int32_t direct,
                     int32_t resetZoom);
