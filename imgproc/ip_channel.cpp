// Channel copy, pixel-size change and reframe. The graphics path wrote pixels into the 32-bit
// frame area and read them back at another size, with write masks and pixel shifts choosing the
// channels; the workers here move the same channels directly.
#include <cstring>
#include <vector>

#include "zevezazave/frameGeometry.h"
#include "imgproc/ip.h"
#include "imgproc/mp.h"
#include "shell/base/error.h"

namespace {

constexpr int16_t Channels[4] = {IP_RED, IP_GREEN, IP_BLUE, IP_ALPHA};

// A kernel that changes the pixel size cannot work in place over parts of the frame: an
// overlapping source is copied first, as the frame area held the whole source before the read.
const uint8_t* unaliased(const void* source, size_t sourceBytes, const void* destination, size_t destinationBytes,
                         std::vector<uint8_t>& copy) {
  auto* s = static_cast<const uint8_t*>(source);
  auto* d = static_cast<const uint8_t*>(destination);
  if (s + sourceBytes <= d || d + destinationBytes <= s) return s;
  copy.assign(s, s + sourceBytes);
  return copy.data();
}

// Each destination byte k takes source byte from[k], or keeps its value when from[k] is -1, or
// becomes 0 when from[k] is -2.
struct ByteMap {
  int8_t from[4];
};

template <int SB, int DB>
void mapPixels(const uint8_t* in, uint8_t* out, int32_t count, const ByteMap& map) {
  int8_t from[DB];
  for (int k = 0; k < DB; ++k) from[k] = map.from[k];
  for (int32_t p = 0; p < count; ++p, in += SB, out += DB)
    for (int k = 0; k < DB; ++k) {
      if (from[k] >= 0)
        out[k] = in[from[k]];
      else if (from[k] == -2)
        out[k] = 0;
    }
}

template <int SB>
void mapTo(const uint8_t* in, uint8_t* out, int32_t count, int32_t destinationBytes, const ByteMap& map) {
  switch (destinationBytes) {
    case 1: mapPixels<SB, 1>(in, out, count, map); break;
    case 3: mapPixels<SB, 3>(in, out, count, map); break;
    case 4: mapPixels<SB, 4>(in, out, count, map); break;
  }
}

void MapFork(const uint8_t* source, uint8_t* destination, int32_t sourceBytes, int32_t destinationBytes,
             const ByteMap* map) {
  int32_t offset, count;
  MpForkInfo(&offset, &count);
  const uint8_t* in = source + size_t(offset) * size_t(sourceBytes);
  uint8_t* out = destination + size_t(offset) * size_t(destinationBytes);
  switch (sourceBytes) {
    case 1: mapTo<1>(in, out, count, destinationBytes, *map); break;
    case 3: mapTo<3>(in, out, count, destinationBytes, *map); break;
    case 4: mapTo<4>(in, out, count, destinationBytes, *map); break;
  }
}

void forkMap(const void* source, void* destination, int sourceBytes, int destinationBytes, const ByteMap& map) {
  std::vector<uint8_t> copy;
  size_t pixels = size_t(FramePixelSize);
  const uint8_t* in = unaliased(source, pixels * size_t(sourceBytes), destination, pixels * size_t(destinationBytes), copy);
  MpForkVar(MapFork, FramePixelSize, 5, in, static_cast<uint8_t*>(destination), int32_t(sourceBytes),
            int32_t(destinationBytes), &map);
}

}  // namespace

void IP_CopyChannel_Buffer(const void* source, void* destination, int16_t sourceChannel, int16_t destinationMask,
                           int16_t sourceSize, int16_t destinationSize) {
  int sb = IpPixelBytes(sourceSize), db = IpPixelBytes(destinationSize);
  if (sb == 0 || db == 0) return;
  ByteMap map{{-1, -1, -1, -1}};
  bool known = sourceChannel == IP_RED || sourceChannel == IP_GREEN || sourceChannel == IP_BLUE ||
               sourceChannel == IP_ALPHA;
  if (known) {
    // A channel the source size lacks went through the frame area as 0.
    int from = IpChannelByte(sourceChannel, sb);
    for (int16_t channel : Channels) {
      if (!(destinationMask & channel)) continue;
      int to = IpChannelByte(channel, db);
      if (to >= 0) map.from[to] = int8_t(from >= 0 ? from : -2);
    }
  }
  if (map.from[0] == -1 && map.from[1] == -1 && map.from[2] == -1 && map.from[3] == -1) return;
  forkMap(source, destination, sb, db, map);
}

void IP_PixSizeChange_Buffer(const void* source, void* destination, int16_t sourceSize, int16_t destinationSize) {
  int sb = IpPixelBytes(sourceSize), db = IpPixelBytes(destinationSize);
  if (sb == 0 || db == 0) return;
  ByteMap map{{-1, -1, -1, -1}};
  for (int16_t channel : Channels) {
    int to = IpChannelByte(channel, db);
    if (to < 0) continue;
    int from = IpChannelByte(channel, sb);
    map.from[to] = int8_t(from >= 0 ? from : -2);
  }
  forkMap(source, destination, sb, db, map);
}

void IP_PixSizeChange_Buffer_Soft(const void* source, void* destination, int16_t sourceSize,
                                  int16_t destinationSize) {
  if (sourceSize == 8 || (destinationSize == 8 && (sourceSize == 24 || sourceSize == 32))) Error(8);
  if (sourceSize == 24 && destinationSize == 24) {
    memmove(destination, source, size_t(FrameByteSize));
  } else if (sourceSize == 32 && destinationSize == 32) {
    memmove(destination, source, size_t(FramePixelSize) * 4);
  } else if (sourceSize == 32 && destinationSize == 24) {
    forkMap(source, destination, 4, 3, ByteMap{{1, 2, 3, -1}});
  } else if (sourceSize == 24 && destinationSize == 32) {
    forkMap(source, destination, 3, 4, ByteMap{{-1, 0, 1, 2}});
  }
}

int32_t IP_Reframe_Coordinates(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t fx1, int32_t fy1,
                               int32_t fx2, int32_t fy2, int32_t* rectStartX, int32_t* rectStartY,
                               int32_t* rectEndX, int32_t* rectEndY, int32_t* frameStartX,
                               int32_t* frameStartY, int32_t* frameEndX, int32_t* frameEndY, int32_t* width,
                               int32_t* height) {
  if (fx2 < x1 || x2 < fx1 || fy2 < y1 || y2 < fy1) return 0;
  int64_t rx1 = int64_t(x1) - fx1, ry1 = int64_t(y1) - fy1;
  int64_t rx2 = int64_t(x2) - fx1, ry2 = int64_t(y2) - fy1;
  int64_t fw = int64_t(fx2) - fx1 + 1, fh = int64_t(fy2) - fy1 + 1;
  int64_t fsy = ry1 < 0 ? 0 : ry1, rsy = ry1 < 0 ? -ry1 : 0;
  int64_t fsx = rx1 < 0 ? 0 : rx1, rsx = rx1 < 0 ? -rx1 : 0;
  int64_t fey = ry2 > fh - 1 ? fh - 1 : ry2;
  int64_t fex = rx2 > fw - 1 ? fw - 1 : rx2;
  *rectStartX = int32_t(rsx);
  *rectStartY = int32_t(rsy);
  *rectEndX = int32_t(rsx + (fex - fsx));
  *rectEndY = int32_t(rsy + (fey - fsy));
  *frameStartX = int32_t(fsx);
  *frameStartY = int32_t(fsy);
  *frameEndX = int32_t(fex);
  *frameEndY = int32_t(fey);
  *width = int32_t(fex - fsx + 1);
  *height = int32_t(fey - fsy + 1);
  return 1;
}

void IP_Reframe_Buffer(const void* rectangle, int32_t x1, int32_t y1, int32_t x2, int32_t y2, void* frame,
                       int32_t fx1, int32_t fy1, int32_t fx2, int32_t fy2, int16_t pixelSize) {
  if (fx2 < fx1 || fy2 < fy1) return;
  size_t fw = size_t(int64_t(fx2) - fx1 + 1), fh = size_t(int64_t(fy2) - fy1 + 1);
  auto* out = static_cast<uint8_t*>(frame);
  memset(out, 0, fw * 4 * fh);
  if (x2 < x1 || y2 < y1) return;
  int32_t rsx, rsy, rex, rey, fsx, fsy, fex, fey, width, height;
  if (!IP_Reframe_Coordinates(x1, y1, x2, y2, fx1, fy1, fx2, fy2, &rsx, &rsy, &rex, &rey, &fsx, &fsy, &fex,
                              &fey, &width, &height))
    return;
  size_t rw = size_t(int64_t(x2) - x1 + 1);
  auto* in = static_cast<const uint8_t*>(rectangle);
  size_t bytes = pixelSize == 32 ? 4 : 3;
  size_t rectStride = bytes == 4 ? rw * 4 : (rw * 3 + 3) / 4 * 4;
  size_t frameStride = bytes == 4 ? fw * 4 : (fw * 3 + 3) / 4 * 4;
  // Exactly the visible width is copied: the padding beyond it belongs to neither picture.
  size_t rowBytes = size_t(width) * bytes;
  for (int32_t row = 0; row < height; ++row)
    memcpy(out + size_t(fsy + row) * frameStride + size_t(fsx) * bytes,
           in + size_t(rsy + row) * rectStride + size_t(rsx) * bytes, rowBytes);
}

void IP_Tile_Buffer(void*, void*, int32_t, int32_t) {}
