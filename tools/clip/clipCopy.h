// clipcopy's frame conversion: the copy window that centres a source frame in a larger
// destination frame or crops it to the centre of a smaller one, axis by axis, and the pixel
// copy through it between 3- and 4-byte pixels (alpha first in a 4-byte pixel).
#pragma once

#include <cstdint>

#include "cliplib/clipCalls.h"

namespace cliptools {

// One axis of the window: `count` positions from `source` in the source frame go to the
// positions from `destination` in the destination frame.
struct CopySpan {
  int32_t source = 0, destination = 0, count = 0;
};
struct CopyWindow {
  CopySpan x, y;
};

// The span of one axis of sizes S (source) and D (destination): with d = D - S >= 0 all of
// the source, moved by d >> 1; otherwise the D positions from (-d) >> 1. An odd difference
// leaves the extra pixel at the far end (right, top).
CopySpan ClipCopySpan(int32_t sourceSize, int32_t destinationSize);
// `ClipCopySpan` of the widths and of the heights.
CopyWindow ClipCopyIndex(const ClipDescriptor& src, const ClipDescriptor& dst);

// Equal depths, 3 into 4 and 4 into 3.
bool ClipCopyDepthsHandled(int32_t srcDepth, int32_t dstDepth);
// A descriptor whose width x height x depth pixels fit its frame bytes.
bool ClipFrameFits(const ClipDescriptor& clip);

// The source frame `from` into the destination frame `to` through the window: equal depths
// byte for byte; 3 into 4 to bytes 1, 2, 3, leaving byte 0 (alpha) as it is; 4 into 3 from
// bytes 1, 2, 3. Destination pixels outside the window are left as they are. False, with
// nothing copied, when the depths are not handled. Both descriptors must fit their frames
// (`ClipFrameFits`).
bool ClipCopyFrame(const ClipDescriptor& src, const ClipDescriptor& dst, const CopyWindow& window,
                   const uint8_t* from, uint8_t* to);

// The clip calls the copy makes: libvexa's `ClipReadFrame` and `ClipWriteFrame` in clipcopy.
struct ClipFrameCalls {
  int (*read)(ClipDescriptor* clip, int32_t frame, void* buffer);
  int (*write)(ClipDescriptor* clip, int32_t frame, const void* buffer);
};

// clipcopy's copy of the open clips: source frames start to stop (stop lowered to the
// source's count) through the window into the same frame numbers of the destination, each
// call retried while busy ("Busy. Retrying read frame(%d)\n" both ways). The destination
// buffer is cleared once, so its alpha after 3-byte sources and the pixels outside the window
// are 0. 0, or 1 after a failure, with the message of a buffer or the depths, or after a stop
// request (`StopRequested`) between frames or in a busy wait; the clips stay open. Both
// descriptors must fit their frames (`ClipFrameFits`).
int ClipCopyFrames(ClipDescriptor& src, ClipDescriptor& dst, int32_t start, int32_t stop, const ClipFrameCalls& calls);

}  // namespace cliptools
