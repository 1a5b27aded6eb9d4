/*
 * Reads and writes tiled pictures behind small integer handles that index one global table; the
 * table has no lock, so threads must take turns. Opening for reading loads the whole file and
 * sorts its tiles into bands, and each band is decoded when its first row is asked for. Writing
 * gathers rows in a band buffer, turns them into tiles when the band's bottom row arrives, and
 * flushes them. Group sizes are filled in last, so a written picture is complete only after
 * CloseImage. Rows travel from the top, while tile corners count rows from the bottom.
 */
#include "platform/tdi/tdi.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/bytes/bigendian.h"

namespace {

// Both values lie above SizeMark, which is how chunkAt tells a group whose size was never filled
// in from a bare mark.
constexpr uint32_t SizePlaceholder = 0x80000001, SizeUnseekable = 0x80000002;
constexpr uint32_t SizeMark = 0x80000000;  // a bare header with no data
constexpr uint32_t HeaderChunkSize = 24;
constexpr uint32_t MaxSide = 65536;  // tile corners are 16-bit
constexpr size_t FlushBytes = size_t(1) << 20;

uint32_t id(const char* s) { return be::get32(reinterpret_cast<const uint8_t*>(s)); }

// The alignment of the contents of a group, 0 when `tag` is no group ID.
uint32_t groupAlign(uint32_t tag) {
  for (const char* g : {"FOR4", "CAT4", "LIS4", "PRO4"})
    if (tag == id(g)) return 4;
  for (const char* g : {"FORM", "CAT ", "LIST", "PROP"})
    if (tag == id(g)) return 2;
  for (const char* g : {"FOR8", "CAT8", "LIS8", "PRO8"})
    if (tag == id(g)) return 8;
  return 0;
}

int tileChannels(uint32_t flags) { return ((flags & TdiFlagRGB) ? 3 : 1) + ((flags & TdiFlagAlpha) ? 1 : 0); }

// The low three bits are colour, alpha and depth. Depth counts only together with colour and alpha
// (7), and then still gives 4; 4, 5 and 6 give 0.
int planeCount(uint32_t flags) {
  switch (flags & 7) {
    case 0: return 1;
    case 1: return 3;
    case 2: return 2;
    case 3:
    case 7: return 4;
    default: return 0;
  }
}

// The plane (0 red, 1 green, 2 blue, 3 alpha) of each channel byte of a tile pixel.
const int* channelPlanes(int channels) {
  // Pixels are stored alpha, blue, green, red, so byte 0 of a four-channel pixel belongs to plane
  // 3. With two channels the second is grey, kept in the red plane.
  static const int four[4] = {3, 2, 1, 0}, three[3] = {2, 1, 0}, two[2] = {3, 0}, one[1] = {0};
  switch (channels) {
    case 4: return four;
    case 3: return three;
    case 2: return two;
    default: return one;
  }
}

// Both rows are inclusive and row 0 is the picture's bottom row.
struct Band {
  uint32_t bottom, top;
};

// Band b of the tiling, counted from the top.
Band bandOf(uint32_t height, uint32_t tileHeight, uint32_t b) {
  // For height 100 and tile height 64, band 0 is rows 36 to 99 and band 1 is rows 0 to 35: the
  // last band is the short one, and the test keeps its bottom from wrapping below 0.
  const uint32_t top = height - 1 - b * tileHeight;
  return {top + 1 > tileHeight ? top + 1 - tileHeight : 0, top};
}

// Corners are inclusive; the data positions are offsets into Reader::file, so that buffer must
// stay unchanged while tiles exist.
struct Tile {
  uint32_t x1, y1, x2, y2;
  size_t at = 0, size = 0;        // the pixel data (high bytes for 16-bit samples)
  size_t lowAt = 0, lowSize = 0;  // "RGB2"
  bool low = false;
};

struct Reader {
  std::vector<uint8_t> file;
  uint32_t width = 0, height = 0, flags = 0, tileWidth = 0, tileHeight = 0;
  int channels = 0;
  bool broken = false;  // a tile outside the picture or taller than a band
  std::vector<Tile> tiles;
  std::vector<std::vector<size_t>> bands;  // the tiles crossing each band
  std::vector<uint8_t> pixels;             // the current band: channel, row slot, column
  bool zero = false;                       // pixels holds zeros only
  std::vector<uint8_t> scratch, lowScratch;
  // UINT32_MAX stands for no decoded band; real band numbers stay far below it because MaxSide
  // limits the height.
  uint32_t band = UINT32_MAX, rowsRead = 0;
};

struct Writer {
  int fd = -1;
  bool seekable = true, failed = false;
  uint32_t width = 0, height = 0, tileWidth = 0, tileHeight = 0;
  int planes = 0, channels = 0;
  std::vector<uint8_t> out;  // bytes not yet written
  uint64_t flushed = 0;      // bytes written before out
  // Used as a stack, innermost group last, with offsets counted from the writer's first byte so
  // that they survive a flush of out.
  std::vector<uint64_t> groups;  // offsets of open groups' size fields
  std::vector<uint8_t> band;     // plane, row slot, column
  std::vector<uint8_t> stream, packed, raw;
  uint32_t rowsWritten = 0;
  bool bitmapOpen = false, bitmapDone = false;
};

// Exactly one of the two is set, and that decides which calls accept the handle.
struct Handle {
  std::unique_ptr<Reader> reader;
  std::unique_ptr<Writer> writer;
};
std::vector<std::unique_ptr<Handle>> handles;

int addHandle(std::unique_ptr<Handle> h) {
  // The first free slot is taken, so the number of a closed handle can come back for another
  // picture.
  for (size_t i = 0; i < handles.size(); ++i)
    if (!handles[i]) {
      handles[i] = std::move(h);
      return int(i);
    }
  handles.push_back(std::move(h));
  return int(handles.size() - 1);
}

Handle* handleOf(int handle) {
  return handle >= 0 && size_t(handle) < handles.size() ? handles[size_t(handle)].get() : nullptr;
}

// ---- Reading ----

bool readWhole(const char* name, std::vector<uint8_t>& out) {
  // Not blocking: a FIFO or a device is refused below instead of waiting for a writer.
  const int fd = open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st;
  uint8_t magic[4];
  // 12 bytes are the least a group can have: tag, size and type. The tag is tested before anything
  // is allocated for the file.
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 12 &&
            pread(fd, magic, 4, 0) == 4 && be::get32(magic) == id("FOR4");
  if (ok) {
    out.resize(size_t(st.st_size));
    size_t got = 0;
    while (got < out.size()) {
      const ssize_t k = pread(fd, out.data() + got, out.size() - got, off_t(got));
      if (k <= 0) break;
      got += size_t(k);
    }
    ok = got == out.size();
  }
  close(fd);
  return ok;
}

struct Chunk {
  uint32_t tag;
  size_t data, size, next;  // contents, their length, the following chunk
  bool group, mark;
};

// The chunk at `pos` of a container ending at `end` whose contents align to `align`; false
// when its header or size passes the end.
bool chunkAt(const std::vector<uint8_t>& f, size_t pos, size_t end, uint32_t align, Chunk* c) {
  // Every position a chunk yields lies within `end`, and `next` is at least 8 past `pos`, so loops
  // over chunks move forward and stop.
  if (pos + 8 > end) return false;
  c->tag = be::get32(&f[pos]);
  const uint32_t size = be::get32(&f[pos + 4]);
  c->group = groupAlign(c->tag) != 0;
  c->mark = size == SizeMark;
  c->data = pos + 8;
  if (c->mark) {
    c->size = 0;
  } else if (c->group && size > SizeMark) {
    c->size = end - c->data;  // a size never rewritten: the group runs to its container's end
  } else {
    if (size > end - c->data) return false;
    c->size = size;
  }
  // Rounds up to the alignment: 5 bytes at alignment 4 take 8. If the container ends before the
  // padding does, the next position is the end itself.
  const size_t padded = (c->size + align - 1) / align * align;
  c->next = padded > end - c->data ? end : c->data + padded;
  return true;
}

bool isMark(const Chunk& c, const char* tag) { return c.mark && c.tag == id(tag); }

// Finds the tiles of the "TBMP" group; false when its chunks do not fit it.
bool readBitmap(Reader* r, size_t pos, size_t end, uint32_t align) {
  // The latest accepted "RGBA" tile, which a following "RGB2" chunk completes. It points into
  // r->tiles and is set again after each push_back, since growth may move the tiles.
  Tile* last = nullptr;
  while (pos < end) {
    Chunk c;
    if (!chunkAt(r->file, pos, end, align, &c)) return false;
    // A group with an unfilled size runs to the end of its container, so here the mark is what
    // stops the scan before the outer group's own marks.
    if (isMark(c, "GEND")) break;
    pos = c.next;
    const bool high = c.tag == id("RGBA"), low = c.tag == id("RGB2");
    if (!high && !low) continue;
    if (c.size < 8) {
      // The open still succeeds and the picture's size can be queried, but readLine then refuses
      // every row.
      r->broken = true;
      continue;
    }
    const uint8_t* p = &r->file[c.data];
    Tile t{be::get16(p), be::get16(p + 2), be::get16(p + 4), be::get16(p + 6)};
    // The low bytes must name the same corners as the tile just before them and may come only once
    // for it.
    if (low) {
      if (!last || last->x1 != t.x1 || last->y1 != t.y1 || last->x2 != t.x2 || last->y2 != t.y2 ||
          last->low)
        r->broken = true;
      else
        last->low = true, last->lowAt = c.data + 8, last->lowSize = c.size - 8;
      continue;
    }
    t.at = c.data + 8;
    t.size = c.size - 8;
    // Other writers may cut their bands from the bottom, so a tile may cross into the band
    // below; no taller than a band, it crosses at most two and is decoded at most twice.
    if (t.x1 > t.x2 || t.x2 >= r->width || t.y1 > t.y2 || t.y2 >= r->height ||
        t.y2 - t.y1 >= r->tileHeight) {
      r->broken = true;
      last = nullptr;
      continue;
    }
    r->tiles.push_back(t);
    // Bands are numbered from the top, so the tile's top row gives the first. With height 200 and
    // tile height 64, a tile of rows 64 to 127 goes from (199 - 127) / 64 = 1 to (199 - 64) / 64 =
    // 2 and is listed in both.
    const uint32_t first = (r->height - 1 - t.y2) / r->tileHeight;
    for (uint32_t b = first; b <= (r->height - 1 - t.y1) / r->tileHeight; ++b)
      r->bands[b].push_back(r->tiles.size() - 1);
    last = &r->tiles.back();
  }
  return true;
}

// The whole container: the "CIMG" group, its header and its bitmap group.
std::unique_ptr<Reader> openReader(const char* name) {
  auto r = std::make_unique<Reader>();
  std::vector<uint8_t>& f = r->file;
  if (!readWhole(name, f)) return nullptr;
  Chunk top;
  if (!chunkAt(f, 0, f.size(), 4, &top) || !top.group || top.size < 4 ||
      be::get32(&f[top.data]) != id("CIMG"))
    return nullptr;
  size_t pos = top.data + 4;
  const size_t end = top.data + top.size;
  bool header = false;
  while (pos < end) {
    Chunk c;
    if (!chunkAt(f, pos, end, 4, &c) || isMark(c, "GEND")) return nullptr;
    pos = c.next;
    if (!header) {
      // "AUTH", "DATE" and other chunks are passed over; even a bitmap group is skipped until the
      // header has given the size its tiles are checked against.
      if (c.tag != id("TBHD")) continue;
      if (c.size < HeaderChunkSize) return nullptr;
      const uint8_t* h = &f[c.data];
      r->width = be::get32(h);
      r->height = be::get32(h + 4);
      r->flags = be::get32(h + 12);
      if (r->width == 0 || r->height == 0 || r->width > MaxSide || r->height > MaxSide)
        return nullptr;
      // The tile size follows from the width alone; the file is not asked for it. The band list
      // and the height limit on tiles both rest on it.
      TdiTileSize(r->width, &r->tileWidth, &r->tileHeight);
      r->channels = tileChannels(r->flags);
      r->bands.resize((r->height + r->tileHeight - 1) / r->tileHeight);
      header = true;
      continue;
    }
    if (!c.group) continue;
    if (c.size < 4 || be::get32(&f[c.data]) != id("TBMP")) return nullptr;
    if (!readBitmap(r.get(), c.data + 4, c.data + c.size, groupAlign(c.tag))) return nullptr;
    return r;
  }
  return nullptr;
}

// Tile data of `size` bytes at `at` into `out` (channel-major): raw when it holds pixels x
// channels bytes, packed when shorter.
bool tileData(const Reader* r, size_t at, size_t size, size_t pixels, std::vector<uint8_t>& out) {
  const size_t n = pixels * size_t(r->channels);
  out.resize(n);
  // Length alone tells the two forms apart: exactly n bytes is raw, fewer is packed, more is
  // refused.
  if (size > n) return false;
  const uint8_t* p = &r->file[at];
  if (size < n) return TdiUnpack(p, size, out.data(), n);
  // Raw data interleaves the channels of each pixel; this sorts it into one run of pixels per
  // channel, the layout unpacking also gives.
  for (size_t i = 0; i < pixels; ++i)
    for (int c = 0; c < r->channels; ++c) out[size_t(c) * pixels + i] = p[i * size_t(r->channels) + size_t(c)];
  return true;
}

// The band's pixels from the rows of its tiles inside it; a band without tiles is zero, which
// costs nothing when the buffer is zero already. The band becomes current only when whole, so
// after a failure the next row decodes it again.
bool decodeBand(Reader* r, uint32_t b) {
  const Band band = bandOf(r->height, r->tileHeight, b);
  const size_t plane = size_t(r->tileHeight) * r->width;
  if (r->bands[b].empty() && r->zero) {
    r->band = b;
    return true;
  }
  r->band = UINT32_MAX;
  r->pixels.assign(plane * size_t(r->channels), 0);
  r->zero = r->bands[b].empty();
  const bool wide = (r->flags & TdiFlag16) != 0;
  // Tiles are taken in file order, so where two overlap the later one wins.
  for (size_t index : r->bands[b]) {
    const Tile& t = r->tiles[index];
    const size_t w = t.x2 - t.x1 + 1, pixels = w * (t.y2 - t.y1 + 1);
    if (!tileData(r, t.at, t.size, pixels, r->scratch)) return false;
    if (wide && (!t.low || !tileData(r, t.lowAt, t.lowSize, pixels, r->lowScratch))) return false;
    // A tile reaching into a neighbouring band gives only its rows inside this one, which keeps
    // the copy within the band buffer.
    const uint32_t low = std::max(t.y1, band.bottom), high = std::min(t.y2, band.top);
    for (int c = 0; c < r->channels; ++c)
      for (size_t y = low; y <= high; ++y) {
        const size_t from = size_t(c) * pixels + (y - t.y1) * w;
        uint8_t* d = &r->pixels[size_t(c) * plane + (y - band.bottom) * r->width + t.x1];
        if (!wide) {
          std::memcpy(d, &r->scratch[from], w);
          continue;
        }
        // Joins the high and low byte and keeps bits 4 to 11: 0x0A and 0xBC make 0x0ABC, which
        // gives 0xAB.
        for (size_t i = 0; i < w; ++i)
          d[i] = uint8_t(((uint32_t(r->scratch[from + i]) << 8) | r->lowScratch[from + i]) >> 4);
      }
  }
  r->band = b;
  return true;
}

int readLine(Reader* r, uint8_t* const rows[4]) {
  if (r->broken || r->rowsRead >= r->height) return -1;
  const uint32_t b = r->rowsRead / r->tileHeight;
  if (b != r->band && !decodeBand(r, b)) return -1;
  const Band band = bandOf(r->height, r->tileHeight, b);
  // Turns the count from the top into a row from the bottom: in a picture of height 100, after 70
  // rows the next is row 29, in band 1.
  const uint32_t row = r->height - 1 - r->rowsRead;
  const size_t plane = size_t(r->tileHeight) * r->width;
  const int* planes = channelPlanes(r->channels);
  for (int c = 0; c < r->channels; ++c)
    if (uint8_t* d = rows[planes[c]])
      std::memcpy(d, &r->pixels[size_t(c) * plane + size_t(row - band.bottom) * r->width], r->width);
  // Counted only on success, so a call after a failed decode tries the same row again.
  ++r->rowsRead;
  return 0;
}

// ---- Writing ----

void put32(std::vector<uint8_t>& v, uint32_t x) {
  uint8_t b[4];
  be::put32(b, x);
  v.insert(v.end(), b, b + 4);
}

// The size field holds the length without padding. Zeros then fill up to 4 bytes: 5 bytes of data
// get 3, and 8 get none.
void chunk(Writer* w, const char* tag, const uint8_t* data, size_t n) {
  put32(w->out, id(tag));
  put32(w->out, uint32_t(n));
  w->out.insert(w->out.end(), data, data + n);
  w->out.resize(w->out.size() + (4 - n % 4) % 4, 0);
}

void mark(Writer* w, const char* tag) {
  put32(w->out, id(tag));
  put32(w->out, SizeMark);
}

// closeGroup uses this as a file position for pwrite, so a seekable descriptor has to start the
// picture at byte 0 of its file.
uint64_t offset(const Writer* w) { return w->flushed + w->out.size(); }

void openGroup(Writer* w, const char* type) {
  put32(w->out, id("FOR4"));
  w->groups.push_back(offset(w));
  put32(w->out, w->seekable ? SizePlaceholder : SizeUnseekable);
  put32(w->out, id(type));
}

// Goes on after partial writes. A failure sets `failed` for good, and later rows and closing write
// nothing more.
bool writeOut(Writer* w) {
  size_t done = 0;
  while (done < w->out.size()) {
    const ssize_t k = write(w->fd, w->out.data() + done, w->out.size() - done);
    if (k <= 0) {
      if (k < 0) std::printf("IFF> Unknown error (code %d)\n", errno);
      else std::printf("IFF> End of file reached\n");
      w->failed = true;
      return false;
    }
    done += size_t(k);
  }
  w->flushed += w->out.size();
  w->out.clear();
  return true;
}

// The end mark and the real size (or, without seeking, the mark after the group).
bool closeGroup(Writer* w) {
  mark(w, "GEND");
  const uint64_t at = w->groups.back();
  w->groups.pop_back();
  if (!w->seekable) {
    mark(w, "EOVC");
    return true;
  }
  uint8_t size[4];
  // Counts what follows the size field, the end mark included: a group with only its type and
  // "GEND" gets 4 + 8 = 12.
  be::put32(size, uint32_t(offset(w) - at - 4));
  // writeOut empties the buffer completely, so the field is either wholly in memory or wholly in
  // the file. pwrite leaves the file position alone, and later writes still append.
  if (at >= w->flushed) {
    std::memcpy(&w->out[size_t(at - w->flushed)], size, 4);
    return true;
  }
  if (pwrite(w->fd, size, 4, off_t(at)) != 4) {
    std::printf("IFF> Unknown error (code %d)\n", errno);
    w->failed = true;
    return false;
  }
  return true;
}

std::string authorText() {
  struct utsname u;
  if (uname(&u) != 0) return {};
  const char* login = std::getenv("LOGNAME");
  // One byte is held back from gethostname so that a cut-off name still ends in zero.
  char host[256] = "";
  gethostname(host, sizeof host - 1);
  return std::string(login ? login : "Unknown") + " on " + host + ", " + u.sysname + " " +
         u.release + " " + u.machine;
}

// Leaves the "CIMG" group open; closeWriter ends it after the bitmap group.
void writeHeader(Writer* w) {
  openGroup(w, "CIMG");
  const std::string author = authorText();
  if (!author.empty())
    chunk(w, "AUTH", reinterpret_cast<const uint8_t*>(author.data()), author.size());
  const time_t now = std::time(nullptr);
  std::string date = std::ctime(&now);
  while (!date.empty() && date.back() == '\n') date.pop_back();
  chunk(w, "DATE", reinterpret_cast<const uint8_t*>(date.data()), date.size());
  const uint32_t tiles = ((w->width + w->tileWidth - 1) / w->tileWidth) *
                         ((w->height + w->tileHeight - 1) / w->tileHeight);
  uint8_t h[HeaderChunkSize];
  be::put32(h, w->width);
  be::put32(h + 4, w->height);
  be::put16(h + 8, 1);
  be::put16(h + 10, 1);
  be::put32(h + 12, w->planes == 1 ? 0 : w->planes == 3 ? TdiFlagRGB : TdiFlagRGB | TdiFlagAlpha);
  be::put32(h + 16, tiles);
  be::put32(h + 20, w->seekable ? 1 : 0);
  chunk(w, "TBHD", h, sizeof h);
}

// The tiles of the band whose rows are bottom .. top, from the left.
void writeBand(Writer* w, uint32_t bottom, uint32_t top) {
  const size_t plane = size_t(w->tileHeight) * w->width;
  const int* planes = channelPlanes(w->channels);
  for (uint32_t x1 = 0; x1 < w->width; x1 += w->tileWidth) {
    // The last tile is cut at the picture's edge: at width 100 the second tile covers columns 64
    // to 99.
    const uint32_t x2 = x1 + w->tileWidth < w->width ? x1 + w->tileWidth - 1 : w->width - 1;
    const size_t tw = x2 - x1 + 1, pixels = tw * (top - bottom + 1);
    const size_t rawSize = pixels * size_t(w->channels);
    // Channel c of the tile's pixels in order, rows from the band's bottom.
    auto gather = [&](int c, uint8_t* out, size_t step) {
      // Step 1 gives a channel's bytes in a row for packing; a step of the channel count spreads
      // them over raw pixels.
      for (size_t y = 0, i = 0; y <= top - bottom; ++y) {
        const uint8_t* s = &w->band[size_t(planes[c]) * plane + y * w->width + x1];
        for (size_t x = 0; x < tw; ++x, ++i) out[i * step] = s[x];
      }
    };
    w->raw.resize(8 + rawSize);
    be::put16(&w->raw[0], uint16_t(x1));
    be::put16(&w->raw[2], uint16_t(bottom));
    be::put16(&w->raw[4], uint16_t(x2));
    be::put16(&w->raw[6], uint16_t(top));
    w->packed.assign(w->raw.begin(), w->raw.begin() + 8);
    w->packed.resize(8 + rawSize);
    int32_t used = 0;
    bool pack = w->seekable;
    for (int c = 0; c < w->channels && pack; ++c) {
      w->stream.resize(pixels);
      gather(c, w->stream.data(), 1);
      // The limit is what is left of the raw size, and reaching it counts as failure. Packed data
      // is therefore strictly shorter than raw, which tileData depends on to recognise it. One
      // channel that does not fit makes the whole tile raw.
      const int32_t n = TdiPackStream(w->stream.data(), int32_t(pixels), &w->packed[8 + size_t(used)],
                                      int32_t(rawSize) - used);
      if (n < 0) pack = false;
      else used += n;
    }
    if (pack) {
      chunk(w, "RGBA", w->packed.data(), 8 + size_t(used));
      continue;
    }
    for (int c = 0; c < w->channels; ++c) gather(c, &w->raw[8 + size_t(c)], size_t(w->channels));
    chunk(w, "RGBA", w->raw.data(), w->raw.size());
  }
}

int writeLine(Writer* w, const uint8_t* const rows[4]) {
  if (w->failed || w->rowsWritten >= w->height) return -1;
  // Grey needs red only, colour needs three rows, and four planes need alpha as well. The test
  // comes before any state changes, so the same row can be given again.
  for (int c = 0; c < 4; ++c)
    if (!rows[c] && (c == 0 || (c < 3 && w->planes >= 3) || (c == 3 && w->planes == 4)))
      return -1;
  if (!w->bitmapOpen) {
    openGroup(w, "TBMP");
    w->bitmapOpen = true;
    w->band.assign(size_t(4) * w->tileHeight * w->width, 0);
  }
  const uint32_t b = w->rowsWritten / w->tileHeight;
  const Band band = bandOf(w->height, w->tileHeight, b);
  const uint32_t row = w->height - 1 - w->rowsWritten;
  const size_t plane = size_t(w->tileHeight) * w->width;
  for (int c = 0; c < 4; ++c) {
    // A grey picture's one channel is its red row; the planes it lacks stay zero.
    const uint8_t* src = rows[c];
    if (!src || (w->planes == 1 && c > 0) || (w->planes == 3 && c == 3)) continue;
    std::memcpy(&w->band[size_t(c) * plane + size_t(row - band.bottom) * w->width], src, w->width);
  }
  ++w->rowsWritten;
  // Rows arrive from the top, so a band is full when its bottom row is in.
  if (row == band.bottom) {
    writeBand(w, band.bottom, band.top);
    if (w->rowsWritten == w->height) {
      w->bitmapDone = true;
      if (!closeGroup(w)) return -1;
    }
    if (!writeOut(w)) return -1;
  } else if (w->out.size() >= FlushBytes && !writeOut(w)) {
    return -1;
  }
  return 0;
}

// The bitmap group, if still open, must close before the outer one because the offsets form a
// stack. Closing early keeps only the tiles of full bands. The descriptor is closed whatever
// happened before.
int closeWriter(Writer* w) {
  bool ok = !w->failed;
  if (w->bitmapOpen && !w->bitmapDone && ok) ok = closeGroup(w);
  if (ok) ok = closeGroup(w);
  if (ok) ok = writeOut(w);
  if (close(w->fd) != 0) ok = false;
  return ok ? 0 : -1;
}

}  // namespace

// Limits are inclusive: 4096 still gives 64 x 64, and 4097 gives 256 x 64. Reader and writer share
// this table, so a smaller height here makes existing files with taller tiles unreadable.
void TdiTileSize(uint32_t width, uint32_t* tileWidth, uint32_t* tileHeight) {
  if (width <= 4096) *tileWidth = 64, *tileHeight = 64;
  else if (width <= 8192) *tileWidth = 256, *tileHeight = 64;
  else if (width <= 16384) *tileWidth = 1024, *tileHeight = 32;
  else *tileWidth = 2048, *tileHeight = 16;
}

// A packet starts with its length less one, with the top bit set for a run. The bytes 5 5 7 8 8 8
// become 81 05, 00 07, 82 08 in hexadecimal: a run of two, one literal, a run of three.
int32_t TdiPackStream(const uint8_t* s, int32_t count, uint8_t* out, int32_t limit) {
  int32_t o = 0;
  bool failed = false;
  auto literal = [&](int32_t from, int32_t n) {
    if (n <= 0 || failed) return;
    if (o + 1 + n >= limit) {
      failed = true;
      return;
    }
    out[o++] = uint8_t(n - 1);
    std::memcpy(out + o, s + from, size_t(n));
    o += n;
  };
  auto repeat = [&](uint8_t v, int32_t n) {
    if (failed) return;
    if (o + 2 >= limit) {
      failed = true;
      return;
    }
    out[o++] = uint8_t(0x80 | (n - 1));
    out[o++] = v;
  };
  // The pending literal bytes are s[start .. start + length); a run repeats `value`.
  int32_t start = 0, length = 0, run = 0;
  uint8_t value = 0;
  for (int32_t i = 0; i < count && !failed; ++i) {
    const uint8_t c = s[i];
    if (run > 0) {
      if (c == value && run < 128) {
        // 128 is the most the seven length bits can express, so the run goes out at once and the
        // next byte starts afresh.
        if (++run == 128) {
          repeat(value, run);
          run = 0, start = i + 1, length = 0;
        }
        continue;
      }
      repeat(value, run);
      run = 0, start = i, length = 1;
      continue;
    }
    ++length;
    // At the start of a packet two equal bytes are enough for a run, as a new header is due
    // anyway.
    if (length == 2 && s[start] == c) {
      run = 2, value = c, length = 0;
    } else if (length >= 3 && s[i - 1] == c && s[i - 2] == c) {
      // Inside a literal it takes three equal bytes; a mere pair stays literal. The bytes before
      // the three are written first.
      literal(start, length - 3);
      run = 3, value = c, length = 0;
    } else if (length == 129) {
      // Waiting for byte 129 lets a run that ends there be found first. Otherwise 128 bytes go out
      // and the last one stays pending.
      literal(start, 128);
      start += 128, length = 1;
    }
  }
  if (run > 0) repeat(value, run);
  else literal(start, length);
  return failed ? -1 : o;
}

// Stops once `count` bytes are out. Each packet is checked against the remaining input and output
// before it is copied.
bool TdiUnpack(const uint8_t* p, size_t size, uint8_t* out, size_t count) {
  size_t i = 0, o = 0;
  while (o < count) {
    if (i >= size) return false;
    const uint8_t h = p[i++];
    const size_t n = size_t(h & 127) + 1;
    if (n > count - o) return false;
    if (h & 128) {
      if (i >= size) return false;
      std::memset(out + o, p[i++], n);
    } else {
      if (n > size - i) return false;
      std::memcpy(out + o, p + i, n);
      i += n;
    }
    o += n;
  }
  return true;
}

// Loads and scans the file as an open does, then drops it. The outputs are left alone when the
// result is 0.
int ZIsImage(const char* name, int32_t* width, int32_t* height, int32_t* planes) {
  std::unique_ptr<Reader> r = openReader(name);
  if (!r) return 0;
  *width = int32_t(r->width);
  *height = int32_t(r->height);
  *planes = (r->flags & 7) == 7 ? 5 : planeCount(r->flags);
  return 1;
}

int OpenImageRead(const char* name, int32_t* width, int32_t* height, int32_t* planes) {
  std::unique_ptr<Reader> r = openReader(name);
  if (!r) return -1;
  *width = int32_t(r->width);
  *height = int32_t(r->height);
  *planes = planeCount(r->flags);
  auto h = std::make_unique<Handle>();
  h->reader = std::move(r);
  return addHandle(std::move(h));
}

int ReadScanLine(int handle, uint8_t* red, uint8_t* green, uint8_t* blue, uint8_t* alpha) {
  Handle* h = handleOf(handle);
  if (!h || !h->reader) return -1;
  uint8_t* const rows[4] = {red, green, blue, alpha};
  return readLine(h->reader.get(), rows);
}

// Owns the descriptor from the call on, and closes it on refused arguments and on a failed header
// too.
int OpenImageWrite(int fd, int32_t width, int32_t height, int32_t planes) {
  if (width < 1 || height < 1 || uint32_t(width) > MaxSide || uint32_t(height) > MaxSide ||
      (planes != 1 && planes != 3 && planes != 4)) {
    close(fd);
    return -1;
  }
  auto w = std::make_unique<Writer>();
  w->fd = fd;
  // Pipes and sockets fail this probe, which selects placeholder sizes and raw tiles.
  w->seekable = lseek(fd, 0, SEEK_CUR) >= 0;
  w->width = uint32_t(width);
  w->height = uint32_t(height);
  w->planes = planes;
  w->channels = planes;
  TdiTileSize(w->width, &w->tileWidth, &w->tileHeight);
  writeHeader(w.get());
  if (!writeOut(w.get())) {
    close(fd);
    return -1;
  }
  auto h = std::make_unique<Handle>();
  h->writer = std::move(w);
  return addHandle(std::move(h));
}

int WriteScanLine(int handle, const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                  const uint8_t* alpha) {
  Handle* h = handleOf(handle);
  if (!h || !h->writer) return -1;
  const uint8_t* const rows[4] = {red, green, blue, alpha};
  return writeLine(h->writer.get(), rows);
}

int CloseImage(int handle) {
  Handle* h = handleOf(handle);
  if (!h) return -1;
  // A reader has no descriptor left to close, since the file was closed after loading. The slot is
  // freed even when the writer fails, so the handle is invalid after either result.
  const int result = h->writer ? closeWriter(h->writer.get()) : 0;
  handles[size_t(handle)].reset();
  return result;
}
