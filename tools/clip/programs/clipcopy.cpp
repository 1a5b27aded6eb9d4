// clipcopy: copies a range of frames of one clip into the same frame numbers of another,
// centring or cropping to the destination's frame size and converting between 3- and 4-byte
// pixels.
#include <cstdio>

#include "cliplib/clipCalls.h"
#include "tools/clip/clipCopy.h"
#include "tools/clip/clipTransfer.h"

using namespace cliptools;

int main(int argc, char** argv) {
  StopOnSignals();
  FrameRange range;
  if (argc < 3 || !ParseFrameRange(argv + 3, argc - 3, range)) {
    std::fprintf(stderr, "usage : %s src_clip dst_clip start stop\n", argv[0]);
    return 1;
  }
  ClipDescriptor src, dst;
  if (ClipOpen(&src, argv[1], "r") != 0) return 1;
  if (ClipOpen(&dst, argv[2], "w") != 0) {
    ClipClose(&src);
    return 1;
  }
  // A failed or stopped copy closes both clips too, so that the frames written so far are kept.
  int status = 1;
  if (ClipFrameFits(src) && ClipFrameFits(dst))
    status = ClipCopyFrames(src, dst, range.start, range.hasEnd ? range.end : src.frames,
                            ClipFrameCalls{ClipReadFrame, ClipWriteFrame});
  const int srcClosed = ClipClose(&src);
  const int dstClosed = ClipClose(&dst);
  return status != 0 || srcClosed != 0 || dstClosed != 0 ? 1 : 0;
}
