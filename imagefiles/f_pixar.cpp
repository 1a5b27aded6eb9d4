/*
 * Moves pictures between a fixed header plus one tile and an IM_Image frame. Loading goes from the
 * decoded header to the block reader, then through the packet walk for encoded data or a plain
 * split for dumped rows, and from there through the lookup maps into the frame. Saving gathers
 * mapped channels into one interleaved row and writes it. The first file row belongs to the
 * highest frame row, so both directions count frame rows downwards. Buffers and maps are
 * file-scope state shared by all calls, so two loads or saves must not overlap.
 */
#include "imagefiles/f_pixar.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "imagefiles/rows.h"

namespace {

// The label starts at header byte 6, so the copied field ends at byte 252, before the sizes that
// begin at 416.
constexpr int LabelSize = 246;

// The block buffer lent to the open PixarReader; there is one for the whole module, so only one
// reader can be open at a time.
uint8_t* readerBuffer = nullptr;
uint8_t* rowBuffers[4] = {nullptr, nullptr, nullptr, nullptr};
uint8_t* saveBuffer = nullptr;
IM_MapSet maps = {nullptr, nullptr, nullptr, nullptr};

// Values are built byte by byte, so neither the host's byte order nor the alignment of p matters.
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void putLe16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void putLe32(uint8_t* p, uint32_t v) {
  putLe16(p, v);
  putLe16(p + 2, v >> 16);
}

// The header fields in host form. The 16-bit ones are widened to 32 bits, so sizes up to 65535
// stay positive.
struct Header {
  uint32_t magic;
  char label[LabelSize];
  int32_t height, width, tileHeight, tileWidth, format, storage, blockSize, alphaMode;
  int32_t xOffset, yOffset, aspect;
  uint32_t tileOffset;
};

void decodeHeader(const uint8_t* b, Header* h) {
  h->magic = le32(b);
  // The copy may lack a terminating zero, so whoever prints the label has to bound it by
  // LabelSize.
  std::memcpy(h->label, b + 6, LabelSize);
  h->height = le16(b + 416);
  h->width = le16(b + 418);
  h->tileHeight = le16(b + 420);
  h->tileWidth = le16(b + 422);
  h->format = le16(b + 424);
  h->storage = le16(b + 426);
  h->blockSize = le16(b + 428);
  h->alphaMode = le16(b + 430);
  h->xOffset = le16(b + 432);
  h->yOffset = le16(b + 434);
  // Unlike the other 16-bit fields this one is signed: it is a fixed-point ratio in which 2048
  // means 1.0.
  h->aspect = int16_t(le16(b + 448));
  h->tileOffset = le32(b + 512);
}

// read may deliver less than asked, hence the loop. End of file and an error both give false, so a
// partly filled buffer never counts as read.
bool readAll(int fd, uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t k = read(fd, p, n);
    if (k <= 0) return false;
    p += k;
    n -= size_t(k);
  }
  return true;
}

// Repeats after short writes; a write that returns zero or an error ends the loop instead of
// spinning.
bool writeAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t k = write(fd, p, n);
    if (k <= 0) return false;
    p += k;
    n -= size_t(k);
  }
  return true;
}

// Opens and reads the header: the descriptor, or -1 with the code (10, 12, 16).
int openHeader(const char* name, Header* h, int* code) {
  const int fd = open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *code = 10;
    return -1;
  }
  uint8_t b[PixarHeaderSize];
  *code = readAll(fd, b, sizeof b) ? 0 : 12;
  // The fields are decoded only when all 520 bytes arrived, since b is uninitialised beyond what
  // was read.
  if (!*code) {
    decodeHeader(b, h);
    if (h->magic != PixarMagic) *code = 16;
  }
  if (*code) {
    close(fd);
    return -1;
  }
  return fd;
}

// The format is a bit set, 8 red, 4 green, 2 blue and 1 alpha, so 14 is 8 + 4 + 2. Combinations
// other than these three give 0, which the loader refuses.
int fileChannels(int32_t format) {
  switch (format) {
    case 8: return 1;
    case 14: return 3;
    case 15: return 4;
    default: return 0;
  }
}

const char* storageText(int32_t s) {
  switch (s) {
    case 0: return "8-bit encoded";
    case 1: return "12-bit encoded";
    case 2: return "8-bit dumped (verbatim)";
    case 3: return "12-bit dumped (verbatim)";
    default: return "Unrecognized pixar format";
  }
}

const char* alphaText(int32_t a) {
  switch (a) {
    case 0: return "matted-to-black";
    case 1: return "unassociated";
    default: return "Unrecognized alpha format";
  }
}

const char* packetName(int type) {
  static const char* const names[5] = {"PT_END", "PT_FULLDUMP", "PT_FULLRUN", "PT_PARTDUMP",
                                       "PT_PARTRUN"};
  // A packet type comes from four bits and can reach 15, so the index is checked before the table
  // is used.
  return type >= 0 && type <= 4 ? names[type] : "unknown packet";
}

// Stores `n` copies of a pixel at column x: `bytes` holds the file's channel values (red,
// green, blue, alpha order) or, for part packets, red, green, blue and the packet's alpha.
inline void store(uint8_t* rows[4], int32_t channels, int32_t x, int32_t n, const uint8_t* v,
                  bool part, uint8_t alpha) {
  // A part packet carries three colours per pixel whatever the file's channel count, so at most
  // three are taken from v, and fewer when there are fewer rows. Its alpha is given once for the
  // whole packet.
  const int32_t colour = part ? (channels < 3 ? channels : 3) : channels;
  for (int32_t c = 0; c < colour; ++c) std::memset(rows[c] + x, v[c], size_t(n));
  if (part && channels == 4) std::memset(rows[3] + x, alpha, size_t(n));
}

// The walk both scanline readers share; `rows` none when nothing is stored.
int walkScanline(PixarReader* r, int32_t pixels, int32_t channels, uint8_t* rows[4],
                 int32_t scanline) {
  const char* const parser = rows ? "pic8DecodeScanline" : "pic8SkipScanline";
  // p counts the pixels still due and x is the next column to store. The position in the block
  // stays in the reader between calls, so scanlines must be walked in file order from the first.
  int32_t p = pixels, x = 0;
  while (p > 0) {
    // A packet word is never split between blocks: with fewer than two bytes left, the remainder
    // is dropped and the next block read.
    if (r->end - r->pos < 2) {
      if (int err = PixarReaderFill(r)) return err;
    }
    if (r->pos > r->end) return 15;
    const uint8_t* b = r->buffer;
    const uint32_t word = le16(b + r->pos);
    r->pos += 2;
    // The word 0x2004, for example, has type 2 (PT_FULLRUN) and a low part of 4, which means 5
    // runs, as counts are stored less one.
    const int type = int(word >> 12);
    const int32_t n = int32_t(word & 0xFFF) + 1;
    if (type == PT_END) {
      // PT_END closes the block, not the scanline: p is unchanged and the next pass reads another
      // block. A file holding nothing else ends the loop with 12 when its data runs out.
      r->pos = r->end;
      continue;
    }
    if (type > PT_PARTRUN) return 15;
    const bool part = type == PT_PARTDUMP || type == PT_PARTRUN;
    const bool runs = type == PT_FULLRUN || type == PT_PARTRUN;
    const int32_t pixelBytes = part ? 3 : channels;
    const int32_t head = part ? 1 : 0;
    const int32_t itemBytes = pixelBytes + (runs ? 1 : 0);
    // A part run packet of 2 runs needs 1 + 2 * (3 + 1) = 9 bytes: the alpha, then a count and
    // three colours for each run.
    const int32_t need = head + n * itemBytes;
    int32_t items = n;
    if (need > r->end - r->pos) {
      // Decoding refuses a packet that leaves its block; skipping reports it and goes on with the
      // whole items that fit. For a full dump of 10 three-byte pixels with 20 bytes left, the
      // overshoot is 10 bytes and 6 pixels are counted.
      if (rows) return 15;
      const int32_t over = need - (r->end - r->pos);
      std::fprintf(stderr, "%s: %s line %d: overshoot of %d bytes detected!\n", parser,
                   packetName(type), int(scanline), int(over));
      const int32_t room = r->end - r->pos - head;
      items = room > 0 ? room / itemBytes : 0;
    }
    // While skipping, a part packet may have no byte left in the block, so the alpha is read only
    // when it lies inside the data.
    const uint8_t alpha = part && head <= r->end - r->pos ? b[r->pos] : 0;
    int32_t at = r->pos + head;
    for (int32_t i = 0; i < items; ++i, at += itemBytes) {
      // A run's count byte is stored less one: 0 means one pixel and 255 means 256.
      const int32_t count = runs ? b[at] + 1 : 1;
      const uint8_t* v = b + at + (runs ? 1 : 0);
      // Clamping to the pixels still due keeps store inside the row buffers. A run of 10 with 4
      // pixels due stores 4, then p becomes -6 and decoding returns 15.
      const int32_t kept = count < p ? count : p;
      if (rows && kept > 0) store(rows, channels, x, kept, v, part, alpha);
      x += kept;
      p -= count;
      if (p < 0 && rows) return 15;
    }
    if (p < 0)
      std::fprintf(stderr, "%s: %s line %d: scanline overshoot of %d pixels!\n", parser,
                   packetName(type), int(scanline), int(-p));
    // Moves past the whole packet, or to the end of the block if it overshot, so that the next
    // pass loads a fresh block.
    r->pos = need > r->end - r->pos ? r->end : r->pos + need;
  }
  return p < 0 ? 15 : 0;
}

// The file row of a dumped tile split into the channel rows.
int readDumped(PixarReader* r, int32_t width, int32_t channels) {
  // For dumped tiles the reader is opened with a block of exactly one row, so one fill is one file
  // row and the index below stays inside the buffer.
  if (int err = PixarReaderFill(r)) return err;
  for (int32_t c = 0; c < channels; ++c)
    for (int32_t x = 0; x < width; ++x) rowBuffers[c][x] = r->buffer[x * channels + c];
  return 0;
}

void freeLoadBuffers(PixarReader* r) {
  PixarReaderClose(r);
  IM_MemCharFreeMulti(&rowBuffers[0], &rowBuffers[1], &rowBuffers[2], &rowBuffers[3]);
}

}  // namespace

int PixarReaderOpen(PixarReader* reader, int fd, int32_t blockSize) {
  *reader = {fd, nullptr, blockSize, 0, 0};
  // The record is already filled in here, so after either failure its buffer is null and its
  // position and end are both 0. After success that same empty state makes the first scanline read
  // a block.
  if (blockSize < 1) return 12;
  if (!IM_MemCharAlloc(blockSize, &readerBuffer)) return 9;
  reader->buffer = readerBuffer;
  return 0;
}

int PixarReaderFill(PixarReader* reader) {
  // The reader is emptied first, so a failed read leaves no bytes of the previous block to be
  // taken for new data.
  reader->pos = reader->end = 0;
  if (!readAll(reader->fd, reader->buffer, size_t(reader->blockSize))) return 12;
  reader->end = reader->blockSize;
  return 0;
}

void PixarReaderClose(PixarReader* reader) {
  if (reader->buffer == readerBuffer) IM_MemCharFree(&readerBuffer);
  reader->buffer = nullptr;
}

int pic8DecodeScanline(PixarReader* reader, int32_t pixels, int32_t channels, uint8_t* rows[4],
                       int32_t scanline) {
  // rows must not be null here: the shared walk takes null as the request to skip, with its more
  // lenient treatment of overshooting packets.
  return walkScanline(reader, pixels, channels, rows, scanline);
}

int pic8SkipScanline(PixarReader* reader, int32_t pixels, int32_t channels, int32_t scanline) {
  return walkScanline(reader, pixels, channels, nullptr, scanline);
}

// Reads only the header. An unsupported format or storage is no error here: the call still returns
// 0, with -1 in channels or -2 in compression. When the header cannot be read or has the wrong
// magic, the outputs are left untouched.
int IM_PixarInfo(const char* name, int32_t* width, int32_t* height, int32_t* channels,
                 int32_t* compression, int32_t* orientation, int32_t verbose) {
  Header h;
  int code;
  const int fd = openHeader(name, &h, &code);
  if (fd < 0) return code;
  close(fd);
  *orientation = 2;
  *width = h.width;
  *height = h.height;
  // The result is the library's layout code, not a count: 0 for one channel, 1 for three and 2 for
  // four.
  switch (h.format) {
    case 8: *channels = 0; break;
    case 14: *channels = 1; break;
    case 15: *channels = 2; break;
    default:
      *channels = -1;
      if (verbose)
        std::printf("Pixar channel format \"%c%c%c%c\" (0x%x) not supported.\n",
                    h.format & 8 ? 'R' : ' ', h.format & 4 ? 'G' : ' ', h.format & 2 ? 'B' : ' ',
                    h.format & 1 ? 'A' : ' ', unsigned(h.format));
  }
  *compression = h.storage <= 1 ? 1 : h.storage <= 3 ? 0 : -2;
  // Zero is accepted like 2048, without a warning. A stored 4096 is reported as 2.0.
  if (h.aspect != 0 && h.aspect != 2048)
    std::printf("WARNING: Pixar pixel aspect ratio is %f\n", double(h.aspect) / 2048.0);
  if (verbose) {
    std::printf("Pixar label:\t\t\"%.*s\"\n", int(strnlen(h.label, LabelSize)), h.label);
    std::printf("Pixar tile width,height: %d,%d\n", int(h.tileWidth), int(h.tileHeight));
    std::printf("Pixar storage format:\t%s (0x%x)\n", storageText(h.storage), unsigned(h.storage));
    std::printf("Pixar alpha format:\t%s (0x%x)\n", alphaText(h.alphaMode), unsigned(h.alphaMode));
    std::printf("Pixar x,y offset:\t%d,%d\n", int(h.xOffset), int(h.yOffset));
  }
  return 0;
}

int IM_PixarLoad(const char* name, IM_Image* image, int32_t sx, int32_t sy, IM_Rect* destIn) {
  Header h;
  int code;
  const int fd = openHeader(name, &h, &code);
  if (fd < 0) return code;
  PixarReader reader{fd, nullptr, 0, 0, 0};
  // Exits after the header go through here, so the block buffer, row buffers and descriptor are
  // released together. The reader starts with a null buffer because several exits come before it
  // is opened.
  auto finish = [&](int result) {
    freeLoadBuffers(&reader);
    close(fd);
    return result;
  };
  if (h.tileWidth != h.width || h.tileHeight != h.height) return finish(8);
  if (h.aspect != 0 && h.aspect != 2048)
    std::printf("WARNING: Pixar pixel aspect ratio %f ignored (assuming square pixels).\n",
                double(h.aspect) / 2048.0);
  bool encoded = false;
  // The compression is set before storage is refused, so a caller given 6 for a 12-bit file can
  // still see whether it was encoded.
  switch (h.storage) {
    case 0: image->compression = 1, encoded = true; break;
    case 2: image->compression = 0; break;
    case 1: image->compression = 1; return finish(6);
    case 3: image->compression = 0; return finish(6);
    default: return finish(5);
  }
  const int nfile = fileChannels(h.format);
  if (!nfile) return finish(4);
  // A picture with channels -1 takes the file's layout; otherwise its own is kept and the rows are
  // converted to it.
  if (image->channels == -1) image->channels = int16_t(nfile == 1 ? 0 : nfile == 3 ? 1 : 2);
  const int want = IM_NumChans(image->channels);
  // The maps cover the larger of the two counts, because a picture with alpha needs the fourth
  // even if the file has none. The warning does not stop the load; it becomes the result if
  // nothing else fails.
  const int warning = IM_MapBufsInit(InLut, want > nfile ? want : nfile, 8, maps);
  const uint8_t alpha = maps[3] ? uint8_t(maps[3][255]) : 255;
  // Clipping works on a copy, so the caller's rectangle is unchanged.
  IM_Rect dest = *destIn;
  if (int err = IM_FileClip(&dest, h.width, h.height, &sx, &sy)) return finish(err);
  if (SetBackground) IM_FrameBackConst(image, &dest, BackClr);
  const int32_t width = h.width, rowSize = nfile * width;
  // A block too small for a packet word would never make progress.
  if (encoded && h.blockSize < 2) return finish(12);
  if (int err = PixarReaderOpen(&reader, fd, encoded ? h.blockSize : rowSize)) return finish(err);
  if (!IM_MemCharAllocMulti(width, &rowBuffers[0], nfile > 1 ? &rowBuffers[1] : nullptr,
                            nfile > 1 ? &rowBuffers[2] : nullptr,
                            nfile > 3 ? &rowBuffers[3] : nullptr))
    return finish(9);
  // File rows above the wanted area: with height 100, sy 10 and 50 rows to load, k is 40, and file
  // row 40 fills row 49 of the rectangle.
  const int32_t k = h.height - sy - dest.h;
  // Dumped rows have a fixed size and are skipped by seeking. Encoded rows vary in length, so
  // reading starts at the tile and the k rows are walked.
  const off_t start = off_t(h.tileOffset) + (encoded ? 0 : off_t(k) * rowSize);
  if (lseek(fd, start, SEEK_SET) != start) return finish(14);
  int32_t line = 0;
  if (encoded)
    for (; line < k; ++line)
      if (int err = pic8SkipScanline(&reader, width, nfile, line)) return finish(err);
  const int32_t back = SetBackground, w = image->width;
  for (int32_t row = dest.h - 1; row >= 0; --row, ++line) {
    const int err = encoded ? pic8DecodeScanline(&reader, width, nfile, rowBuffers, line)
                            : readDumped(&reader, width, nfile);
    // A row that did not read whole is not stored: the picture keeps what it held there.
    if (err) return finish(err);
    uint8_t** rows[4] = {&rowBuffers[0], &rowBuffers[1], &rowBuffers[2], &rowBuffers[3]};
    // Mapping comes before any conversion, so grey is computed from mapped colours.
    IM_MapBufs(maps, rows, nfile, width);
    switch (image->channels) {
      case 0:
        // The grey result overwrites the red buffer, which is not needed again for this row.
        if (nfile > 1)
          IM_RowRGBtoBW(rowBuffers[0], 0, 1, rowBuffers[1], 0, 1, rowBuffers[2], 0, 1, width,
                        rowBuffers[0], 0, 1);
        IM_CharToFrame(row, image->data, w, 2, &dest, 3, rowBuffers[0], sx, 0, 1, back,
                       BackClr[0]);
        break;
      case 1:
      case 2:
        // Frame pixels hold three bytes with blue first, so red goes to offset 2 and blue to 0. A
        // one-channel file feeds its single buffer to all three.
        for (int c = 0; c < 3; ++c)
          IM_CharToFrame(row, image->data, w, 2 - c, &dest, 3, rowBuffers[nfile == 1 ? 0 : c], sx,
                         0, 1, back, BackClr[c]);
        if (image->channels == 1) break;
        if (nfile == 4)
          IM_CharToFrame(row, image->alpha, w, 2, &dest, 3, rowBuffers[3], sx, 0, 1, back,
                         BackClr[3]);
        else
          IM_ConstToFrame(row, image->alpha, w, 2, &dest, 3, alpha, back, BackClr[3]);
        break;
      default: return finish(15);
    }
  }
  return finish(warning);
}

int IM_PixarSave(const char* name, IM_Image* image, IM_Rect* rect) {
  const int n = IM_NumChans(image->channels);
  if (n != 1 && n != 3 && n != 4) return 4;
  // Only dumped data is written, so a picture asking for compression is refused before the file is
  // created.
  if (image->compression != -1 && image->compression != 0) return 5;
  uint8_t h[PixarHeaderSize] = {};
  putLe32(h, PixarMagic);
  putLe16(h + 416, uint32_t(rect->h));
  putLe16(h + 418, uint32_t(rect->w));
  // The tile is given the size of the whole picture, the only arrangement IM_PixarLoad accepts.
  putLe16(h + 420, uint32_t(rect->h));
  putLe16(h + 422, uint32_t(rect->w));
  putLe16(h + 424, n == 1 ? 8 : n == 3 ? 14 : 15);
  putLe16(h + 426, 2);
  putLe16(h + 428, uint32_t(n * rect->w));
  putLe16(h + 430, 1);
  putLe32(h + 512, PixarDataOffset);
  const int fd = IM_CreateFile(name);
  if (fd < 0) return 10;
  if (!writeAll(fd, h, sizeof h)) {
    close(fd);
    return 13;
  }
  if (!IM_MemCharAlloc(n * rect->w, &saveBuffer)) {
    close(fd);
    return 9;
  }
  const int warning = IM_MapBufsInit(OutLut, n, 8, maps);
  // The header ends at byte 520; the seek passes over the gap up to the tile offset stored in it.
  int result = lseek(fd, PixarDataOffset, SEEK_SET) == PixarDataOffset ? 0 : 14;
  // The first failure ends the loop, but the buffer is still freed and the file closed below.
  for (int32_t row = rect->h - 1; row >= 0 && !result; --row) {
    if (n == 1) {
      IM_FrameToCharMap(row, image->data, image->width, rect, 2, 3, saveBuffer, 0, 1, maps[0]);
    } else {
      // Channel c goes to offset c with a stride of n, which interleaves the row as red, green,
      // blue and, for four channels, alpha.
      for (int c = 0; c < 3; ++c)
        IM_FrameToCharMap(row, image->data, image->width, rect, 2 - c, 3, saveBuffer, c, n,
                          maps[c]);
      if (n == 4)
        IM_FrameToCharMap(row, image->alpha, image->width, rect, 2, 3, saveBuffer, 3, 4, maps[3]);
    }
    if (!writeAll(fd, saveBuffer, size_t(n * rect->w))) result = 13;
  }
  IM_MemCharFree(&saveBuffer);
  // close can report a write error that was delayed; it counts only if no earlier failure is
  // already being returned.
  if (close(fd) != 0 && !result) result = 11;
  return result ? result : warning;
}

int IM_PixarCompress(int32_t) { return 0; }
