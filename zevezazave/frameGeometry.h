// The frame geometry of the current partition and where the frame sits on the screen. Only
// the frames front end's FramesSetGeometry writes these, from the partition's entry of the
// partition table; the kernels, the shell and every module read them.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int ClipDirectorySize = 1024;

extern int32_t ZevezAzaveDisks;   // disks of the volume device
extern int32_t FramesTotal;       // frames of the open partition, 0 when none is open
extern int16_t FrameWidth, FrameHeight;
extern int16_t FrameDepth;        // bytes a pixel: 3, 4 or 8
extern int32_t FrameStartBlock, FrameBlockSizeIO, FrameStepSize;
extern int32_t Proxys;            // the open partition keeps proxies
extern int16_t ProxyWidth, ProxyHeight, ProxyDepth;
extern int32_t ProxyStartBlock, ProxyBlockSizeIO, ProxyStepSize;
extern int32_t FramePixelSize;    // pixels a frame: FrameWidth x FrameHeight
extern int32_t FrameByteSize;     // FramePixelSize x FrameDepth
extern int32_t FrameByteSizeIO;   // bytes of a frame's disk blocks
extern int32_t FrameBufferSize;   // FramePixelSize x max(FrameDepth, 4)
extern int32_t FramePageSize;     // a buffer of the frame-buffer pool, whole pages
extern int32_t ProxyPixelSize, ProxyByteSize, ProxyByteSizeIO;
extern int32_t PIX_FS, PIX_PS;    // frame and proxy pixel sizes in bits
extern char ClipDirectory[ClipDirectorySize];

// The bytes of every buffer a frame is read into or written from: the frame store moves a
// frame's whole disk blocks (FrameByteSizeIO, its identity in the last 16 bytes), and a frame
// buffer has room for 4 bytes a pixel (FrameBufferSize); a buffer of FrameByteSize bytes is
// overrun whenever the frame is not a whole number of blocks.
inline size_t FrameTransferSize() {
  const size_t io = size_t(uint32_t(FrameByteSizeIO)), buffer = size_t(uint32_t(FrameBufferSize));
  return io > buffer ? io : buffer;
}
// The same for a proxy: its whole disk blocks or its picture, whichever is larger.
inline size_t ProxyTransferSize() {
  const size_t io = size_t(uint32_t(ProxyByteSizeIO)), picture = size_t(uint32_t(ProxyByteSize));
  return io > picture ? io : picture;
}

// The frame area on the screen: corners (inclusive), centre and the size shown.
extern int16_t FrameBufferX, FrameBufferY, FrameBufferXX, FrameBufferYY, FrameBufferCX,
    FrameBufferCY, FrameBufferWidth, FrameBufferHeight;
// Non-zero (2) once a frame did not fit the screen and is shown as tiles at half size.
extern int32_t Tiles;
