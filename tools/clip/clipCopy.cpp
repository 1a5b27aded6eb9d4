#include "tools/clip/clipCopy.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

#include "tools/clip/clipTransfer.h"

namespace cliptools {

CopySpan ClipCopySpan(int32_t sourceSize, int32_t destinationSize) {
  CopySpan s;
  if (sourceSize <= 0 || destinationSize <= 0) return s;
  const int64_t d = int64_t(destinationSize) - sourceSize;
  if (d >= 0) {
    s.source = 0;
    s.destination = int32_t(d >> 1);
    s.count = sourceSize;
  } else {
    s.source = int32_t((-d) >> 1);
    s.destination = 0;
    s.count = destinationSize;
  }
  return s;
}

CopyWindow ClipCopyIndex(const ClipDescriptor& src, const ClipDescriptor& dst) {
  return {ClipCopySpan(src.width, dst.width), ClipCopySpan(src.height, dst.height)};
}

bool ClipCopyDepthsHandled(int32_t srcDepth, int32_t dstDepth) {
  return (srcDepth == dstDepth && srcDepth > 0) || (srcDepth == 3 && dstDepth == 4) || (srcDepth == 4 && dstDepth == 3);
}

bool ClipFrameFits(const ClipDescriptor& clip) {
  return clip.width > 0 && clip.height > 0 && clip.depth > 0 && clip.bytes > 0 &&
         uint64_t(clip.width) * uint64_t(clip.height) * uint64_t(clip.depth) <= uint64_t(clip.bytes);
}

namespace {

// One row of `count` pixels, by the depth pair.
void copyRow(const uint8_t* from, uint8_t* to, int32_t count, int32_t srcDepth, int32_t dstDepth) {
  if (srcDepth == dstDepth) {
    std::memcpy(to, from, size_t(count) * size_t(srcDepth));
  } else if (srcDepth == 3) {
    for (int32_t x = 0; x < count; ++x, from += 3, to += 4) {
      to[1] = from[0];
      to[2] = from[1];
      to[3] = from[2];
    }
  } else {
    for (int32_t x = 0; x < count; ++x, from += 4, to += 3) {
      to[0] = from[1];
      to[1] = from[2];
      to[2] = from[3];
    }
  }
}

}  // namespace

bool ClipCopyFrame(const ClipDescriptor& src, const ClipDescriptor& dst, const CopyWindow& w, const uint8_t* from,
                   uint8_t* to) {
  if (!ClipCopyDepthsHandled(src.depth, dst.depth)) return false;
  const size_t sd = size_t(src.depth), dd = size_t(dst.depth);
  for (int32_t row = 0; row < w.y.count; ++row) {
    const size_t sy = size_t(w.y.source + row), dy = size_t(w.y.destination + row);
    const uint8_t* s = from + (size_t(w.x.source) + size_t(src.width) * sy) * sd;
    uint8_t* d = to + (size_t(w.x.destination) + size_t(dst.width) * dy) * dd;
    copyRow(s, d, w.x.count, src.depth, dst.depth);
  }
  return true;
}

int ClipCopyFrames(ClipDescriptor& src, ClipDescriptor& dst, int32_t start, int32_t stop, const ClipFrameCalls& calls) {
  auto* from = new (std::nothrow) uint8_t[size_t(src.bytes)];
  if (!from) {
    std::fprintf(stderr, "Src malloc(%d) NULL\n", src.bytes);
    return 1;
  }
  auto* to = new (std::nothrow) uint8_t[size_t(dst.bytes)]();
  if (!to) {
    std::fprintf(stderr, "Dst malloc(%d) NULL\n", dst.bytes);
    delete[] from;
    return 1;
  }
  if (stop > src.frames) stop = src.frames;
  const CopyWindow window = ClipCopyIndex(src, dst);
  int status = 0;
  for (int32_t n = start; n <= stop && status == 0; ++n) {
    if (StopRequested()) {
      status = 1;
      break;
    }
    auto busy = [n] { std::fprintf(stderr, "Busy. Retrying read frame(%d)\n", n); };
    if (RetryWhileBusy([&] { return calls.read(&src, n, from); }, busy) != 0) {
      status = 1;
    } else if (!ClipCopyFrame(src, dst, window, from, to)) {
      std::fprintf(stderr, "Src Depth(%d) and Dst Depth(%d) not handled.\n", src.depth, dst.depth);
      status = 1;
    } else if (RetryWhileBusy([&] { return calls.write(&dst, n, to); }, busy) != 0) {
      status = 1;
    }
  }
  delete[] from;
  delete[] to;
  return status;
}

}  // namespace cliptools
