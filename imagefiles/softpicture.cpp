/*
 * Reads and writes Softimage pictures as separate 8-bit planes. The header reader fills in the
 * size and builds the packet list that says which channels are stored together and how; the
 * scanline functions then walk that list once a row, gathering the cursors of a packet's channels,
 * coding them and moving the cursors on by the width. So the header must come first, the cursors
 * must be set to the planes before the first row, and rows go in order. One scratch buffer at file
 * scope serves the raw reader and the writers, so calls from two threads must not overlap.
 */
#include "imagefiles/softpicture.h"

#include <unistd.h>

#include <cstring>
#include <new>
#include <vector>

#include "base/tools.h"
#include "imagefiles/im.h"
#include "platform/bytes/bigendian.h"

namespace {

// The position here is also the index into planes and cursors, so the order must match Picture:
// mask 0x90 names channels 0 and 3.
constexpr uint8_t ChannelBits[4] = {PacketRed, PacketGreen, PacketBlue, PacketAlpha};
// Each limit is what its count field can hold: one byte for a pure run, control bytes 0 to 127 for
// 1 to 128 literals, 16 bits for a repeat.
constexpr int32_t MaxPureRun = 255, MaxLiteral = 128, MaxRepeat = 65535;

// Scratch of the raw reader and the writers, grown to the largest scanline met.
std::vector<uint8_t> scratch;
uint8_t* scratchOf(size_t n) {
  if (scratch.size() < n) scratch.resize(n);
  return scratch.data();
}

// The channels a packet names, in red, green, blue, alpha order: their indices and count.
int packetChannels(uint8_t mask, int index[4]) {
  int n = 0;
  for (int c = 0; c < 4; ++c)
    if (mask & ChannelBits[c]) index[n++] = c;
  return n;
}

// Reads one pixel of `count` bytes: false at the end of the file.
inline bool getPixel(FILE* f, int32_t count, uint8_t* pixel) {
  for (int32_t c = 0; c < count; ++c) {
    const int v = getc_unlocked(f);
    if (v == EOF) return false;
    pixel[c] = uint8_t(v);
  }
  return true;
}

inline void putRun(uint8_t* const channels[], int32_t count, int32_t x, int32_t n,
                   const uint8_t* pixel) {
  // A null channel is skipped here, after its byte was read, so the file position stays right.
  for (int32_t c = 0; c < count; ++c)
    if (channels[c]) std::memset(channels[c] + x, pixel[c], size_t(n));
}

// A group passing the row's end leaves the rest of the file unread.
int undecodable(FILE* f) {
  // At the end of the file the next read gives EOF, so a caller that carries on cannot take the
  // middle of a broken group for a new row.
  std::fseek(f, 0, SEEK_END);
  return 0;
}

// Unlike putRun this has no null test, nor has putPixel, so pictureWriteScanline turns down absent
// channels before encoding.
inline bool samePixel(const uint8_t* const channels[], int32_t count, int32_t a, int32_t b) {
  for (int32_t c = 0; c < count; ++c)
    if (channels[c][a] != channels[c][b]) return false;
  return true;
}

inline uint8_t* putPixel(uint8_t* o, const uint8_t* const channels[], int32_t count, int32_t x) {
  for (int32_t c = 0; c < count; ++c) *o++ = channels[c][x];
  return o;
}

bool writeAll(FILE* f, const uint8_t* p, size_t n) { return std::fwrite(p, 1, n, f) == n; }

ChannelPacket* newPacket(uint8_t size, uint8_t type, uint8_t mask) {
  return new (std::nothrow) ChannelPacket{size, type, mask, nullptr};
}

// Gathers the cursors of a packet's channels; the cursors then move on by the width.
int gather(Picture* picture, uint8_t mask, uint8_t* channels[4]) {
  int index[4];
  const int n = packetChannels(mask, index);
  for (int k = 0; k < n; ++k) channels[k] = picture->cursors[index[k]];
  return n;
}

void advance(Picture* picture, uint8_t mask) {
  for (int c = 0; c < 4; ++c)
    if ((mask & ChannelBits[c]) && picture->cursors[c]) picture->cursors[c] += picture->width;
}

}  // namespace

Picture* pictureAllocate() {
  // The braces zero the planes and cursors, so pictureDispose works on a picture that is only
  // partly filled.
  Picture* p = new (std::nothrow) Picture{};
  if (p) p->ratio = 1.0f;
  return p;
}

int pictureDispose(Picture** picture) {
  if (picture && *picture) {
    for (uint8_t* plane : (*picture)->planes) delete[] plane;
    delete *picture;
    *picture = nullptr;
  }
  return 1;
}

void channelPacketDispose(ChannelPacket** packets) {
  if (!packets) return;
  while (ChannelPacket* p = *packets) {
    *packets = p->next;
    delete p;
  }
}

uint32_t headerReadBinary(FILE* file, float* version, char* comment) {
  uint8_t b[92];
  // 92 bytes cover the 88-byte header and the id after it. The comment is copied without adding a
  // terminator, so the buffer needs 80 bytes, and one more for use as a string.
  if (std::fread(b, 1, sizeof b, file) != sizeof b || be::get32(b) != PictureMagic) return 0;
  if (version) *version = be::getf32(b + 4);
  if (comment) std::memcpy(comment, b + 8, PictureCommentSize);
  return be::get32(b + 88);
}

int headerWriteBinary(FILE* file, const char* comment) {
  uint8_t b[88] = {};
  be::put32(b, PictureMagic);
  be::putf32(b + 4, RELEASE_NUMBER);
  const char* text = comment ? comment : "No comment...";
  // Copies at most 80 bytes and pads with zeros; a text of 80 or more fills the field with no
  // terminator.
  std::strncpy(reinterpret_cast<char*>(b + 8), text, PictureCommentSize);
  return writeAll(file, b, sizeof b) ? 1 : 0;
}

FILE* pictureReadFileHeader(const char* name, Picture* picture, ChannelPacket** packets,
                            int* status) {
  int ignored;
  int& code = status ? *status : ignored;
  code = 10;
  *packets = nullptr;
  // Opened without waiting and refused unless a plain file: the name read is the one given with
  // ".pic" added, which the library's own check never saw, and a FIFO would wait for a writer.
  FILE* f = FileOpenRegular(name);
  if (!f) return nullptr;
  uint8_t b[12];
  if (headerReadBinary(f, nullptr, nullptr) != PictureId || std::fread(b, 1, 12, f) != 12) {
    std::fclose(f);
    return nullptr;
  }
  picture->width = int16_t(be::get16(b));
  picture->height = int16_t(be::get16(b + 2));
  picture->ratio = be::getf32(b + 4);
  picture->fields = int16_t(be::get16(b + 8));
  ChannelPacket** tail = packets;
  uint8_t named = 0;
  // The first byte of a packet says whether another follows. `named` gathers the channels seen so
  // far: after 0xE0, a packet of 0x80 overlaps and ends the read with 8. A packet cut short gives
  // 10 and a failed allocation 9, and the packets already linked are freed.
  for (uint8_t chained = 1; chained;) {
    uint8_t p[4];
    ChannelPacket* packet = nullptr;
    const bool read = std::fread(p, 1, 4, f) == 4;
    const uint8_t mask = p[3] & 0xF0;
    if (read && (mask & named)) code = 8;
    if (read && !(mask & named)) packet = newPacket(p[1], p[2], p[3]);
    if (!packet) {
      if (code != 8) code = read ? 9 : 10;
      channelPacketDispose(packets);
      std::fclose(f);
      return nullptr;
    }
    named |= mask;
    chained = p[0];
    *tail = packet;
    tail = &packet->next;
  }
  code = 0;
  return f;
}

FILE* pictureWriteFileHeader(const char* name, Picture* picture, ChannelPacket** packets) {
  // A list built here is left in *packets even when creating the file fails later, so the caller
  // must free it; pictureWriteFile tells by comparing pointers.
  if (!*packets) {
    *packets = newPacket(8, PacketMixed, PacketRed | PacketGreen | PacketBlue);
    if (*packets && picture->planes[3]) {
      (*packets)->next = newPacket(8, PacketMixed, PacketAlpha);
      if (!(*packets)->next) channelPacketDispose(packets);
    }
    if (!*packets) return nullptr;
  }
  const int fd = IM_CreateFile(name);
  if (fd < 0) return nullptr;
  FILE* f = fdopen(fd, "wb");
  if (!f) {
    close(fd);
    return nullptr;
  }
  // Twelve fixed bytes, the last two left zero, then four for each packet, whose first byte is 0
  // on the last one. With the 92 before them, packets begin at byte 104.
  std::vector<uint8_t> b(12);
  be::put16(&b[0], uint16_t(picture->width));
  be::put16(&b[2], uint16_t(picture->height));
  be::putf32(&b[4], picture->ratio);
  be::put16(&b[8], uint16_t(picture->fields));
  for (const ChannelPacket* p = *packets; p; p = p->next)
    b.insert(b.end(), {uint8_t(p->next ? 1 : 0), p->size, p->type, p->mask});
  uint8_t id[4];
  be::put32(id, PictureId);
  if (!headerWriteBinary(f, nullptr) || !writeAll(f, id, 4) || !writeAll(f, b.data(), b.size())) {
    std::fclose(f);
    return nullptr;
  }
  return f;
}

int channelsReadRaw(FILE* file, int32_t width, int32_t count, uint8_t* const channels[]) {
  if (count <= 0) return 1;
  // Pixels are interleaved: with three channels, channel 1 of pixel 2 is at byte 7. A short read
  // still stores what came and then returns 0.
  const size_t n = size_t(width) * size_t(count);
  uint8_t* p = scratchOf(n);
  const size_t got = std::fread(p, 1, n, file);
  // The scratch is kept between files: bytes past a short read are zero, not an earlier row's.
  if (got < n) std::memset(p + got, 0, n - got);
  const bool whole = got == n;
  for (int32_t c = 0; c < count; ++c)
    if (uint8_t* d = channels[c])
      for (int32_t x = 0; x < width; ++x) d[x] = p[size_t(x) * size_t(count) + size_t(c)];
  return whole ? 1 : 0;
}

int channelsReadPure(FILE* file, int32_t width, int32_t count, uint8_t* const channels[]) {
  uint8_t pixel[4];
  for (int32_t x = 0; x < width;) {
    const int run = getc_unlocked(file);
    if (run == EOF || !getPixel(file, count, pixel)) return 0;
    // A run past the row's end is cut, not refused as in the mixed reader: with 2 pixels left, a
    // run of 5 fills 2 and the other 3 are dropped. A run of 0 stores nothing but uses up file
    // bytes, so the loop still ends.
    const int32_t n = run < width - x ? run : width - x;
    putRun(channels, count, x, n, pixel);
    x += n;
  }
  return 1;
}

int channelsReadMixed(FILE* file, int32_t width, int32_t count, uint8_t* const channels[]) {
  uint8_t pixel[4];
  for (int32_t x = 0; x < width;) {
    const int c = getc_unlocked(file);
    if (c == EOF) return 0;
    // Bytes 0 to 127 announce 1 to 128 literal pixels.
    if (c < 128) {
      const int32_t n = c + 1;
      if (n > width - x) return undecodable(file);
      for (int32_t k = 0; k < n; ++k, ++x) {
        if (!getPixel(file, count, pixel)) return 0;
        putRun(channels, count, x, 1, pixel);
      }
      continue;
    }
    // Bytes 129 to 255 repeat one pixel 2 to 128 times (130 gives 3), and 128 puts the count in
    // the next two bytes, high byte first.
    int32_t n = c - 127;
    if (c == 128) {
      const int hi = getc_unlocked(file), lo = getc_unlocked(file);
      if (hi == EOF || lo == EOF) return 0;
      n = (hi << 8) | lo;
    }
    if (n > width - x) return undecodable(file);
    if (!getPixel(file, count, pixel)) return 0;
    putRun(channels, count, x, n, pixel);
    x += n;
  }
  return 1;
}

int32_t SoftEncodePure(int32_t width, int32_t count, const uint8_t* const channels[],
                       uint8_t* out) {
  uint8_t* o = out;
  for (int32_t x = 0; x < width;) {
    int32_t run = 1;
    while (run < MaxPureRun && x + run < width && samePixel(channels, count, x, x + run)) ++run;
    *o++ = uint8_t(run);
    o = putPixel(o, channels, count, x);
    x += run;
  }
  return int32_t(o - out);
}

int32_t SoftEncodeMixed(int32_t width, int32_t count, const uint8_t* const channels[],
                        uint8_t* out) {
  uint8_t* o = out;
  // The pending group: `first` its first pixel's column, `n` its pixels; a repeat group
  // repeats the pixel at `first`, a literal group's pixels are the columns first .. first+n-1.
  int32_t first = 0, n = 0;
  bool repeat = false;
  auto literal = [&](int32_t from, int32_t k) {
    *o++ = uint8_t(k - 1);
    for (int32_t i = 0; i < k; ++i) o = putPixel(o, channels, count, from + i);
  };
  auto repeated = [&](int32_t at, int32_t k) {
    // Counts 2 to 127 become 129 to 254; from 128 the long form is used, so 128 is written as 128,
    // 0, 128.
    if (k < 128) {
      *o++ = uint8_t(127 + k);
    } else {
      *o++ = 128;
      *o++ = uint8_t(k >> 8);
      *o++ = uint8_t(k);
    }
    o = putPixel(o, channels, count, at);
  };
  // With pixels A A A B C C the first three become a repeat, closed at B as 130 A. B starts a new
  // group, the first C makes it a literal of two, and the second C takes its twin back, leaving 0
  // B. The end writes 129 C.
  for (int32_t x = 0; x < width; ++x) {
    if (n == 0) {
      first = x, n = 1, repeat = false;
    } else if (n == 1) {
      repeat = samePixel(channels, count, first, x);
      n = 2;
    } else if (repeat) {
      if (samePixel(channels, count, first, x)) {
        if (++n == MaxRepeat) {
          repeated(first, n);
          n = 0;
        }
      } else {
        repeated(first, n);
        first = x, n = 1, repeat = false;
      }
    } else if (!samePixel(channels, count, x - 1, x)) {
      if (++n == MaxLiteral) {
        literal(first, n);
        n = 0;
      }
    } else {
      // The previous pixel already counts in the literal, so it is handed over to the new repeat.
      // `n` is at least 2 here, so the literal keeps one pixel or more.
      literal(first, n - 1);
      first = x - 1, n = 2, repeat = true;
    }
  }
  if (n > 0) {
    if (repeat) repeated(first, n);
    else literal(first, n);
  }
  return int32_t(o - out);
}

int channelsWriteRaw(FILE* file, int32_t width, int32_t count, const uint8_t* const channels[]) {
  uint8_t* p = scratchOf(size_t(width) * size_t(count > 0 ? count : 0));
  uint8_t* o = p;
  for (int32_t x = 0; x < width; ++x) o = putPixel(o, channels, count, x);
  return writeAll(file, p, size_t(o - p)) ? 1 : 0;
}

int channelsWritePure(FILE* file, int32_t width, int32_t count, const uint8_t* const channels[]) {
  uint8_t* p = scratchOf(size_t(width) * size_t(count + 1) + 8);
  return writeAll(file, p, size_t(SoftEncodePure(width, count, channels, p))) ? 1 : 0;
}

int channelsWriteMixed(FILE* file, int32_t width, int32_t count,
                       const uint8_t* const channels[]) {
  uint8_t* p = scratchOf(size_t(width) * size_t(count + 1) + 8);
  return writeAll(file, p, size_t(SoftEncodeMixed(width, count, channels, p))) ? 1 : 0;
}

int pictureReadScanline(FILE* file, Picture* picture, const ChannelPacket* packets) {
  // Once a packet fails, later ones in the row are not read, but the cursors still advance so that
  // the planes stay in step.
  int whole = 1;
  for (const ChannelPacket* p = packets; p; p = p->next) {
    uint8_t* channels[4] = {nullptr, nullptr, nullptr, nullptr};
    const int n = gather(picture, p->mask, channels);
    if (whole && n > 0) {
      switch (p->type & 0x0F) {
        case PacketRaw: whole = channelsReadRaw(file, picture->width, n, channels); break;
        case PacketPure: whole = channelsReadPure(file, picture->width, n, channels); break;
        case PacketMixed: whole = channelsReadMixed(file, picture->width, n, channels); break;
        default:
          // A packet of a kind with no data in the file: its channels read as zero, not as
          // whatever their rows held before.
          for (int k = 0; k < n; ++k) std::memset(channels[k], 0, size_t(picture->width));
          break;
      }
    }
    advance(picture, p->mask);
  }
  return whole;
}

int pictureWriteScanline(FILE* file, Picture* picture, const ChannelPacket* packets) {
  for (const ChannelPacket* p = packets; p; p = p->next) {
    uint8_t* channels[4] = {nullptr, nullptr, nullptr, nullptr};
    const int n = gather(picture, p->mask, channels);
    for (int k = 0; k < n; ++k)
      if (!channels[k]) return 0;
    const uint8_t* const* in = channels;
    int ok = 1;
    switch (p->type & 0x0F) {
      case PacketRaw: ok = channelsWriteRaw(file, picture->width, n, in); break;
      case PacketPure: ok = channelsWritePure(file, picture->width, n, in); break;
      case PacketMixed: ok = channelsWriteMixed(file, picture->width, n, in); break;
      default: break;
    }
    if (!ok) return 0;
    advance(picture, p->mask);
  }
  return 1;
}

Picture* pictureReadFile(const char* name) {
  Picture* picture = pictureAllocate();
  if (!picture) return nullptr;
  ChannelPacket* packets = nullptr;
  FILE* f = pictureReadFileHeader(name, picture, &packets);
  // Sizes are signed 16-bit: 40000 in the file reads as -25536 and is refused here, before the
  // plane size is worked out.
  if (!f || picture->width <= 0 || picture->height <= 0) {
    if (f) std::fclose(f);
    channelPacketDispose(&packets);
    pictureDispose(&picture);
    return nullptr;
  }
  const size_t size = size_t(picture->width) * size_t(picture->height);
  for (const ChannelPacket* p = packets; p; p = p->next)
    for (int c = 0; c < 4; ++c)
      if ((p->mask & ChannelBits[c]) && !picture->planes[c]) {
        // Zeroed, since reading stops at the first bad row and the picture is still returned: the
        // rows not reached are then 0.
        picture->planes[c] = new (std::nothrow) uint8_t[size]();
        if (!picture->planes[c]) {
          std::fclose(f);
          channelPacketDispose(&packets);
          pictureDispose(&picture);
          return nullptr;
        }
      }
  for (int c = 0; c < 4; ++c) picture->cursors[c] = picture->planes[c];
  for (int16_t row = 0; row < picture->height; ++row)
    if (!pictureReadScanline(f, picture, packets)) break;
  channelPacketDispose(&packets);
  std::fclose(f);
  return picture;
}

int pictureWriteFile(const char* name, Picture* picture, ChannelPacket* packets) {
  ChannelPacket* list = packets;
  FILE* f = pictureWriteFileHeader(name, picture, &list);
  if (!f) {
    // The two pointers differ only when the default list was built for this call, so a caller's
    // own list is left alone.
    if (list != packets) channelPacketDispose(&list);
    return 0;
  }
  for (int c = 0; c < 4; ++c) picture->cursors[c] = picture->planes[c];
  int ok = 1;
  for (int16_t row = 0; row < picture->height && ok; ++row)
    ok = pictureWriteScanline(f, picture, list);
  // Buffered bytes may not be written until the close, so a full disk can show up only now.
  if (std::fclose(f) != 0) ok = 0;
  if (list != packets) channelPacketDispose(&list);
  return ok;
}
