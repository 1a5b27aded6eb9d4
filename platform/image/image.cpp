/*
 * Keeps pictures behind an IMAGE record in one of two modes. Reading hands the file to the
 * record's SgiImage and getrow decodes rows from it on request. Writing collects rows in memory
 * through putrow, and nothing reaches the descriptor until iclose calls writePicture, because the
 * header's value range and the run-length tables depend on the rows. A record from iopen or fiopen
 * must therefore end in iclose, which also frees it. Failures go as one line of text to a single
 * handler shared by all pictures.
 */
#include "platform/image/image.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/bytes/bigendian.h"

namespace {

constexpr size_t HeaderBytes = 512;

void defaultHandler(const char* text) { std::fprintf(stderr, "%s\n", text); }
// Never null, as i_seterror puts the default in place of a null handler; fail relies on this and
// calls it unchecked.
void (*errorHandler)(const char*) = defaultHandler;

// The text belongs to the caller's string, so a handler that wants to keep it must copy it.
void fail(const std::string& text) { errorHandler(text.c_str()); }

// A write may take only part of the data, so the loop moves on by what was taken. An interrupted
// call is repeated; a result of 0 counts as failure, which keeps the loop from spinning without
// progress.
bool writeAll(int fd, const uint8_t* p, size_t n) {
  while (n) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
  }
  return true;
}

// Big-endian for two bytes. Packet counts pass through here as well as pixel values, so in a
// 2-byte picture a count also takes two bytes, as SgiImage::decode expects.
void putValue(std::vector<uint8_t>& out, uint32_t bpc, uint16_t v) {
  if (bpc == 2) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
  } else {
    out.push_back(uint8_t(v));
  }
}

// Run-length packets of at most 127 values: a repeated value (three or more alike) as a
// count and the value, everything between as a literal packet; a zero count ends the row.
void encodeRow(const uint16_t* row, uint32_t width, uint32_t bpc, std::vector<uint8_t>& out) {
  uint32_t i = 0;
  while (i < width) {
    uint32_t run = 1;
    while (i + run < width && run < 127 && row[i + run] == row[i]) ++run;
    // A run that reaches the end of the row is taken even when it is only one or two long, so the
    // literal branch always starts with at least one value that is not part of a triple. Its count
    // is thus never 0, which would read as the end of the row. With 1 byte a channel the row 5 5 5
    // 7 8 becomes 03 05, 82 07 08, 00.
    if (run >= 3 || i + run == width) {
      putValue(out, bpc, uint16_t(run));
      putValue(out, bpc, row[i]);
      i += run;
      continue;
    }
    uint32_t start = i, count = 0;
    while (i < width && count < 127) {
      // Stops the literal where three alike begin, so the outer loop can store them as a run; a
      // mere pair stays in the literal.
      if (i + 2 < width && row[i] == row[i + 1] && row[i] == row[i + 2]) break;
      ++i;
      ++count;
    }
    putValue(out, bpc, uint16_t(0x80 | count));
    for (uint32_t k = 0; k < count; ++k) putValue(out, bpc, row[start + k]);
  }
  putValue(out, bpc, 0);
}

// Whether a picture of these parameters can be written; the handler is told when not.
bool writable(uint32_t type, uint32_t dim, uint32_t xsize, uint32_t ysize, uint32_t zsize,
              const char* name) {
  uint32_t bpc = type & 0xff;
  // The sizes must fit the header's 16-bit fields. The type holds both storage and depth: 0x0102
  // is run-length with 2 bytes a channel.
  bool ok = (type >> 8) <= 1 && (bpc == 1 || bpc == 2) && dim >= 1 && dim <= 4 && xsize >= 1 &&
            xsize <= 65535 && ysize >= 1 && ysize <= 65535 && zsize >= 1 && zsize <= 65535;
  if (ok && dim == 1 && (ysize != 1 || zsize != 1)) ok = false;
  if (ok && dim == 2 && zsize != 1) ok = false;
  if (ok && dim == 4 && zsize != 3 && zsize != 4) ok = false;
  if (!ok) fail(std::string("iopen: bad picture parameters for ") + name);
  return ok;
}

// Owns the descriptor from the call on: it is closed here when the parameters are refused,
// otherwise by iclose.
IMAGE* openForWriting(int fd, uint32_t type, uint32_t dim, uint32_t xsize, uint32_t ysize,
                      uint32_t zsize, const char* name) {
  if (!writable(type, dim, xsize, ysize, zsize, name)) {
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  auto* image = new IMAGE;
  image->type = type;
  image->dim = dim;
  image->xsize = xsize;
  image->ysize = ysize;
  image->zsize = zsize;
  image->writing = true;
  image->fd = fd;
  // Rows start out empty; one that putrow never fills is written as zeros.
  image->rows.resize(size_t(ysize) * zsize);
  return image;
}

// Writes header, tables and rows in file order. It returns false at the first failure, which may
// leave the earlier parts already written; iclose reports it.
bool writePicture(const IMAGE& im) {
  const uint32_t bpc = im.type & 0xff;
  const bool rle = (im.type & ITYPE_RLE) != 0;
  const size_t rows = im.rows.size();
  std::vector<uint8_t> header(HeaderBytes, 0);
  uint16_t low = 0xffff, high = 0;
  for (const auto& r : im.rows)
    for (uint16_t v : r) {
      if (v < low) low = v;
      if (v > high) high = v;
    }
  // Still 0xffff over 0 when no row was given, so the range becomes 0 to 0.
  if (low > high) low = 0;
  be::put16(&header[0], uint16_t(IMAGIC));
  header[2] = rle ? 1 : 0;
  header[3] = uint8_t(bpc);
  be::put16(&header[4], uint16_t(im.dim));
  be::put16(&header[6], uint16_t(im.xsize));
  be::put16(&header[8], uint16_t(im.ysize));
  be::put16(&header[10], uint16_t(im.zsize));
  be::put32(&header[12], low);
  be::put32(&header[16], high);
  be::put32(&header[20], im.spare);
  if (!writeAll(im.fd, header.data(), header.size())) return false;
  std::vector<uint8_t> body;
  if (!rle) {
    body.reserve(size_t(im.xsize) * bpc * rows);
    for (const auto& r : im.rows)
      for (uint32_t i = 0; i < im.xsize; ++i) putValue(body, bpc, r.empty() ? 0 : r[i]);
    return writeAll(im.fd, body.data(), body.size());
  }
  // Two tables of 32-bit entries, all row offsets first, then all lengths. The rows are encoded
  // before the tables are written, since only then are the offsets known. For two rows the tables
  // take 16 bytes, so row 0 starts at 512 + 16 = 528; if it encodes to 6 bytes, row 1 starts at
  // 534.
  std::vector<uint8_t> tables(8 * rows);
  std::vector<uint16_t> blank(im.xsize, 0);
  const uint64_t first = HeaderBytes + tables.size();
  for (size_t i = 0; i < rows; ++i) {
    size_t before = body.size();
    encodeRow(im.rows[i].empty() ? blank.data() : im.rows[i].data(), im.xsize, bpc, body);
    // Offsets are stored in 32 bits, so a body that would run past 4 GiB is refused instead of
    // wrapping.
    if (first + body.size() > 0xffffffffull) return false;
    be::put32(&tables[4 * i], uint32_t(first + before));
    be::put32(&tables[4 * (rows + i)], uint32_t(body.size() - before));
  }
  return writeAll(im.fd, tables.data(), tables.size()) &&
         writeAll(im.fd, body.data(), body.size());
}

// The record's fields from the picture just opened for reading.
void describe(IMAGE& image) {
  image.type = (image.reader.rle() ? ITYPE_RLE : 0) | image.reader.bytesPerChannel();
  image.dim = image.reader.dimension();
  image.xsize = image.reader.width();
  image.ysize = image.reader.height();
  image.zsize = image.reader.channels();
  image.spare = image.reader.spare();
}

}  // namespace

// Only the first letter of the mode counts. Reading accepts both depths and more than four
// channels, because the reader is opened with anyDepth set.
IMAGE* iopen(const char* file, const char* mode, uint32_t type, uint32_t dim, uint32_t xsize,
             uint32_t ysize, uint32_t zsize) {
  if (!file || !mode) return nullptr;
  if (mode[0] == 'w') {
    // Checked first, so that refused parameters leave an existing file as it was.
    if (!writable(type, dim, xsize, ysize, zsize, file)) return nullptr;
    // O_NOFOLLOW makes the call fail when the last part of the path is a symbolic link.
    int fd = ::open(file, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      fail(std::string("iopen: cannot create ") + file);
      return nullptr;
    }
    return openForWriting(fd, type, dim, xsize, ysize, zsize, file);
  }
  if (mode[0] != 'r') {
    fail(std::string("iopen: bad mode for ") + file);
    return nullptr;
  }
  auto* image = new IMAGE;
  SgiStatus s = image->reader.open(file, true);
  if (s != SgiStatus::Ok) {
    fail(std::string("iopen: ") + file + ": " + SgiStatusText(s));
    delete image;
    return nullptr;
  }
  describe(*image);
  return image;
}

IMAGE* fiopen(int fd, const char* mode, uint32_t type, uint32_t dim, uint32_t xsize,
              uint32_t ysize, uint32_t zsize) {
  if (fd < 0 || !mode || (mode[0] != 'w' && mode[0] != 'r')) {
    fail("fiopen: bad descriptor or mode");
    return nullptr;
  }
  // From here the descriptor belongs to openForWriting, even if it refuses the parameters.
  if (mode[0] == 'w') return openForWriting(fd, type, dim, xsize, ysize, zsize, "descriptor");
  auto* image = new IMAGE;
  SgiStatus s = image->reader.openDescriptor(fd, true);
  if (s != SgiStatus::Ok) {
    fail(std::string("fiopen: ") + SgiStatusText(s));
    delete image;
    return nullptr;
  }
  describe(*image);
  return image;
}

// Values come as stored: a 1-byte channel gives 0 to 255, not stretched to 16 bits.
int getrow(IMAGE* image, uint16_t* buffer, uint32_t y, uint32_t z) {
  if (!image || !buffer || image->writing) return -1;
  SgiStatus s = image->reader.readRow16(y, z, buffer);
  if (s == SgiStatus::Ok) return 0;
  fail("getrow: row " + std::to_string(y) + " of channel " + std::to_string(z) + ": " +
       SgiStatusText(s));
  return -1;
}

int putrow(IMAGE* image, const uint16_t* buffer, uint32_t y, uint32_t z) {
  if (!image || !buffer || !image->writing || y >= image->ysize || z >= image->zsize) {
    fail("putrow: row outside the picture");
    return -1;
  }
  // Values are masked, not clamped: with 1 byte a channel 256 becomes 0. Masking here rather than
  // when writing lets the header's range match the bytes stored.
  const uint16_t limit = (image->type & 0xff) == 1 ? 0xff : 0xffff;
  // Channel by channel, the order of the file and its tables: with ysize 50, row 3 of channel 2 is
  // entry 103. Giving a row again replaces it.
  auto& row = image->rows[size_t(z) * image->ysize + y];
  row.resize(image->xsize);
  for (uint32_t i = 0; i < image->xsize; ++i) row[i] = buffer[i] & limit;
  return 0;
}

int iclose(IMAGE* image) {
  if (!image) return -1;
  int result = 0;
  if (image->writing) {
    if (!writePicture(*image)) {
      fail("iclose: cannot write the picture");
      result = -1;
    }
    // Closed even after a failed write, but then a close error is not reported on top of the first
    // one.
    if (::close(image->fd) != 0 && result == 0) {
      fail("iclose: cannot close the picture");
      result = -1;
    }
  }
  delete image;
  return result;
}

void i_seterror(void (*handler)(const char* text)) {
  errorHandler = handler ? handler : defaultHandler;
}
