// Channel copy, pixel-size change and reframe. The graphics path wrote pixels into the 32-bit
// frame area and read them back at another size, with write masks and pixel shifts choosing the
// channels; the workers here move the same channels directly.
#include <cstring>
#include <vector>

#include "zevezazave/frameGeometry.h"
#include "imgproc/ip.h"
#include "imgproc/ip_loops.h"
#include "imgproc/mp.h"
#include "base/error.h"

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

// The same map on a pixel held in a word, byte k of the pixel in bits 8k..8k+7: each source
// byte moves by a whole number of bytes, so the destination is the old word's kept bytes and
// the source word masked and shifted once for each distance a byte moves (up[d]: d bytes up,
// down[d]: d bytes down).
struct WordMap {
  uint32_t keep = 0;
  uint32_t up[4] = {};
  uint32_t down[4] = {};
  explicit WordMap(const ByteMap& map) {
    for (int k = 0; k < 4; ++k) {
      int from = map.from[k];
      if (from == -1) keep |= 0xFFu << (8 * k);
      if (from < 0) continue;
      if (k >= from)
        up[k - from] |= 0xFFu << (8 * from);
      else
        down[from - k] |= 0xFFu << (8 * from);
    }
  }
  inline uint32_t apply(uint32_t word, uint32_t old) const {
    return (old & keep) | (word & up[0]) | (word & up[1]) << 8 | (word & up[2]) << 16 | (word & up[3]) << 24 |
           (word & down[1]) >> 8 | (word & down[2]) >> 16 | (word & down[3]) >> 24;
  }
};

// Between 4-byte and 3-byte pixels the map is applied to four pixels at once as one byte
// shuffle of 16 bytes: result byte j is source byte index[j] where value[j] is 0xFF, the old
// result byte where keep[j] is 0xFF, and 0 where neither is. With 3-byte results, bytes 12-15
// (the next four pixels) are written as they were or not at all.
typedef uint8_t Bytes16 __attribute__((vector_size(16)));
// Byte j of the result is byte idx[j] of v. Clang has no variable shuffle of GCC's form; its
// builds (the fuzz tree) take the plain loop.
inline Bytes16 shuffleBytes(Bytes16 v, Bytes16 idx) {
#if defined(__clang__)
  Bytes16 r;
  for (int j = 0; j < 16; ++j) r[j] = v[idx[j] & 15];
  return r;
#else
  return __builtin_shuffle(v, idx);
#endif
}

struct ShuffleMap {
  Bytes16 index, value, keep;
  bool kept = false;
  ShuffleMap(const ByteMap& map, int sourceBytes, int destinationBytes) {
    for (int j = 0; j < 16; ++j) {
      int pixel = j / destinationBytes, k = j % destinationBytes, from = pixel < 4 ? map.from[k] : -1;
      index[j] = uint8_t(from >= 0 ? pixel * sourceBytes + from : 0);
      value[j] = from >= 0 ? 0xFF : 0;
      keep[j] = from == -1 ? 0xFF : 0;
      kept = kept || (pixel < 4 && from == -1);
    }
  }
};

template <int SB, int DB, bool Keeps>
IP_LOOP_TARGETS void shuffleFours(const uint8_t* __restrict in, uint8_t* __restrict out, size_t fours,
                                  const ShuffleMap& map) {
  const Bytes16 index = map.index, value = map.value, keep = map.keep;
  for (size_t g = 0; g < fours; ++g) {
    Bytes16 source, result;
    memcpy(&source, in + g * 4 * SB, 16);
    result = shuffleBytes(source, index) & value;
    if (Keeps) {
      Bytes16 old;
      memcpy(&old, out + g * 4 * DB, 16);
      result |= old & keep;
    }
    // A 3-byte result that keeps bytes stores only its 12 bytes: the next load of the old bytes
    // must not wait on a store it overlaps.
    memcpy(out + g * 4 * DB, &result, Keeps && DB == 3 ? 12 : 16);
  }
}

template <int Bytes>
inline uint32_t loadPixel(const uint8_t* p) {
  if constexpr (Bytes == 4) return ip_loops::loadWord(p);
  uint32_t w = p[0];
  if (Bytes > 1) w |= uint32_t(p[1]) << 8;
  if (Bytes > 2) w |= uint32_t(p[2]) << 16;
  if (Bytes > 3) w |= uint32_t(p[3]) << 24;
  return w;
}

template <int Bytes>
inline void storePixel(uint8_t* p, uint32_t w) {
  if constexpr (Bytes == 4) return ip_loops::storeWord(p, w);
  for (int k = 0; k < Bytes; ++k) p[k] = uint8_t(w >> (8 * k));
}

// Source and destination never overlap here (see unaliased), which lets the loop run on
// vectors; the destination is read only when the map keeps some of its bytes.
template <int SB, int DB, bool Keeps>
IP_LOOP_TARGETS void mapPixels(const uint8_t* __restrict in, uint8_t* __restrict out, int32_t count, const WordMap& map) {
  const WordMap m = map;
  for (int32_t p = 0; p < count; ++p) {
    uint32_t old = Keeps ? loadPixel<DB>(out + size_t(p) * DB) : 0;
    storePixel<DB>(out + size_t(p) * DB, m.apply(loadPixel<SB>(in + size_t(p) * SB), old));
  }
}

template <int Bytes>
inline void loadFour(const uint8_t* p, uint32_t q[4]) {
  if constexpr (Bytes == 3)
    ip_loops::unpackFour(p, q);
  else
    for (int k = 0; k < 4; ++k) q[k] = loadPixel<Bytes>(p + k * Bytes);
}
template <int Bytes>
inline void storeFour(uint8_t* p, const uint32_t q[4]) {
  if constexpr (Bytes == 3)
    ip_loops::packFour(p, q);
  else
    for (int k = 0; k < 4; ++k) storePixel<Bytes>(p + k * Bytes, q[k]);
}

// A 3-byte side is read or written four pixels (three words) at a time.
template <int SB, int DB, bool Keeps>
IP_LOOP_TARGETS void mapFours(const uint8_t* __restrict in, uint8_t* __restrict out, int32_t fours, const WordMap& map) {
  const WordMap m = map;
  for (int32_t g = 0; g < fours; ++g) {
    uint32_t source[4], old[4] = {0, 0, 0, 0}, result[4];
    loadFour<SB>(in + size_t(g) * 4 * SB, source);
    if (Keeps) loadFour<DB>(out + size_t(g) * 4 * DB, old);
    for (int k = 0; k < 4; ++k) result[k] = m.apply(source[k], old[k]);
    storeFour<DB>(out + size_t(g) * 4 * DB, result);
  }
}

template <int SB, int DB>
void mapPixels(const uint8_t* in, uint8_t* out, int32_t count, const WordMap& map, const ShuffleMap& shuffle) {
  bool kept = (map.keep & (DB == 4 ? 0xFFFFFFFFu : (1u << (8 * DB)) - 1)) != 0;
  if constexpr ((SB == 4 && DB == 3) || (SB == 3 && DB == 4)) {
    // Groups whose 16 bytes read and written all lie inside the pixels of the call.
    if (count >= 6) {
      size_t fours = (size_t(count) * 3 - 16) / 12 + 1;
      if (kept)
        shuffleFours<SB, DB, true>(in, out, fours, shuffle);
      else
        shuffleFours<SB, DB, false>(in, out, fours, shuffle);
      in += fours * 4 * SB;
      out += fours * 4 * DB;
      count -= int32_t(fours * 4);
    }
  }
  if constexpr (SB == 3 || DB == 3) {
    int32_t fours = count / 4;
    if (kept)
      mapFours<SB, DB, true>(in, out, fours, map);
    else
      mapFours<SB, DB, false>(in, out, fours, map);
    in += size_t(fours) * 4 * SB;
    out += size_t(fours) * 4 * DB;
    count -= fours * 4;
  }
  if (kept)
    mapPixels<SB, DB, true>(in, out, count, map);
  else
    mapPixels<SB, DB, false>(in, out, count, map);
}

template <int SB>
void mapTo(const uint8_t* in, uint8_t* out, int32_t count, int32_t destinationBytes, const WordMap& map,
           const ShuffleMap& shuffle) {
  switch (destinationBytes) {
    case 1: mapPixels<SB, 1>(in, out, count, map, shuffle); break;
    case 3: mapPixels<SB, 3>(in, out, count, map, shuffle); break;
    case 4: mapPixels<SB, 4>(in, out, count, map, shuffle); break;
  }
}

void MapFork(const uint8_t* source, uint8_t* destination, int32_t sourceBytes, int32_t destinationBytes,
             const WordMap* map, const ShuffleMap* shuffle) {
  int32_t offset, count;
  MpForkInfo(&offset, &count);
  const uint8_t* in = source + size_t(offset) * size_t(sourceBytes);
  uint8_t* out = destination + size_t(offset) * size_t(destinationBytes);
  switch (sourceBytes) {
    case 1: mapTo<1>(in, out, count, destinationBytes, *map, *shuffle); break;
    case 3: mapTo<3>(in, out, count, destinationBytes, *map, *shuffle); break;
    case 4: mapTo<4>(in, out, count, destinationBytes, *map, *shuffle); break;
  }
}

void forkMap(const void* source, void* destination, int sourceBytes, int destinationBytes, const ByteMap& map) {
  std::vector<uint8_t> copy;
  size_t pixels = size_t(FramePixelSize);
  const uint8_t* in = unaliased(source, pixels * size_t(sourceBytes), destination, pixels * size_t(destinationBytes), copy);
  WordMap words(map);
  ShuffleMap shuffle(map, sourceBytes, destinationBytes);
  MpForkVar(MapFork, FramePixelSize, 6, in, static_cast<uint8_t*>(destination), int32_t(sourceBytes),
            int32_t(destinationBytes), static_cast<const WordMap*>(&words), static_cast<const ShuffleMap*>(&shuffle));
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

namespace {

struct Reframe {
  const uint8_t* in;
  uint8_t* out;
  size_t clearRow;                    // bytes cleared for each frame row: 4 a pixel
  size_t bytes, rectStride, frameStride, rowBytes;
  int32_t rsx, rsy, fsx, fsy, height;  // the visible part; height 0 when there is none
};

// The visible frame row `row` from its rectangle row.
inline void copyRow(const Reframe* r, int32_t row) {
  memcpy(r->out + size_t(row) * r->frameStride + size_t(r->fsx) * r->bytes,
         r->in + size_t(r->rsy + row - r->fsy) * r->rectStride + size_t(r->rsx) * r->bytes, r->rowBytes);
}

// Each worker clears and fills its share of the frame rows. A 32-bit row is cleared around its
// visible part; 24-bit rows are narrower than the cleared ones, so a row may lie in another
// worker's share: all clear first, wait until all have, then copy.
void ReframeFork(const Reframe* r) {
  int32_t first, rows;
  MpForkInfo(&first, &rows);
  auto visible = [r](int32_t row) { return row >= r->fsy && row < r->fsy + r->height; };
  if (r->bytes == 4) {
    for (int32_t row = first; row < first + rows; ++row) {
      uint8_t* line = r->out + size_t(row) * r->clearRow;
      if (!visible(row)) {
        memset(line, 0, r->clearRow);
        continue;
      }
      size_t left = size_t(r->fsx) * 4, right = left + r->rowBytes;
      memset(line, 0, left);
      copyRow(r, row);
      memset(line + right, 0, r->clearRow - right);
    }
    return;
  }
  memset(r->out + size_t(first) * r->clearRow, 0, size_t(rows) * r->clearRow);
  MpForkResetCounter();
  for (int32_t row = first; row < first + rows; ++row)
    if (visible(row)) copyRow(r, row);
}

}  // namespace

void IP_Reframe_Buffer(const void* rectangle, int32_t x1, int32_t y1, int32_t x2, int32_t y2, void* frame,
                       int32_t fx1, int32_t fy1, int32_t fx2, int32_t fy2, int16_t pixelSize) {
  if (fx2 < fx1 || fy2 < fy1) return;
  size_t fw = size_t(int64_t(fx2) - fx1 + 1), fh = size_t(int64_t(fy2) - fy1 + 1);
  size_t bytes = pixelSize == 32 ? 4 : 3;
  Reframe r{static_cast<const uint8_t*>(rectangle), static_cast<uint8_t*>(frame), fw * 4, bytes, 0, 0, 0,
            0, 0, 0, 0, 0};
  int32_t rsx, rsy, rex, rey, fsx, fsy, fex, fey, width, height;
  if (x2 >= x1 && y2 >= y1 &&
      IP_Reframe_Coordinates(x1, y1, x2, y2, fx1, fy1, fx2, fy2, &rsx, &rsy, &rex, &rey, &fsx, &fsy, &fex, &fey,
                             &width, &height)) {
    size_t rw = size_t(int64_t(x2) - x1 + 1);
    r.rectStride = bytes == 4 ? rw * 4 : (rw * 3 + 3) / 4 * 4;
    r.frameStride = bytes == 4 ? fw * 4 : (fw * 3 + 3) / 4 * 4;
    // Exactly the visible width is copied: the padding beyond it belongs to neither picture.
    r.rowBytes = size_t(width) * bytes;
    r.rsx = rsx, r.rsy = rsy, r.fsx = fsx, r.fsy = fsy, r.height = height;
  }
  MpForkVar(ReframeFork, int32_t(fh), 1, static_cast<const Reframe*>(&r));
}

void IP_Tile_Buffer(void*, void*, int32_t, int32_t) {}
