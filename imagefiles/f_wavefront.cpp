/*
 * Describes, reads and writes pictures whose rows are found through an offset table and whose
 * channels are separate run-length records. Info and Load start from openHeader; Load then seeks
 * to each stored row, decodes its records into the row buffers and copies them to the caller's
 * planes, with mapped zeros where the active window has no pixels. Save writes a header, a table
 * of zeros and the encoded rows, then goes back to put the real offsets over the zeros. The
 * buffers and maps are shared by the whole module, so one load or save must end before another
 * begins.
 */
#include "imagefiles/f_wavefront.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "imagefiles/rows.h"
#include "platform/bytes/bigendian.h"

namespace {

constexpr int HeaderSize = 740, ReadSize = 36;
constexpr int32_t MaxRecord = 32767;  // a channel record's length is a signed 16-bit number

int verboseOn = 0;
// Holds one record at a time, at two bytes a sample. That is the longest code readRecord accepts,
// a (0, value) pair for every sample, and IM_encode_RLA stays within it too.
uint8_t* encoded = nullptr;
uint8_t* rowBuffers[4] = {nullptr, nullptr, nullptr, nullptr};
// IM_MapBufsInit sets these anew for each load or save. A null entry makes Load take that
// channel's samples unchanged.
IM_MapSet maps = {nullptr, nullptr, nullptr, nullptr};

// The part of the header that Info and Load use.
struct Window {
  // All edges are inclusive: left 0 and right 719 make a width of 720. Only rows and columns of
  // the active window have pixels in the file.
  int32_t left, right, bottom, top;
  int32_t activeLeft, activeRight, activeBottom, activeTop;
  int32_t storage, colours, mattes;
};

Window readWindow(const uint8_t* h) {
  // The cast through int16_t keeps negative edges: the bytes FF F6 are 65526 unsigned but -10
  // here.
  auto s16 = [h](int at) { return int32_t(int16_t(be::get16(h + at))); };
  return {s16(0),  s16(2),  s16(4),  s16(6),  s16(8), s16(10),
          s16(12), s16(14), s16(18), s16(20), s16(22)};
}

// Turns samples per pixel, colours plus mattes, into the library's channel code. A count such as 2
// gives -1, which Load answers with error 4.
int layoutOf(int32_t samples) {
  switch (samples) {
    case 1: return 0;
    case 3: return 1;
    case 4: return 2;
    default: return -1;
  }
}

// Opens and reads the first 36 bytes of the header.
int openHeader(const char* name, FILE** f, Window* w) {
  *f = std::fopen(name, "rb");
  // After an error there is nothing left to close; after 0 the caller owns the open file and
  // closes it on every path.
  if (!*f) return 10;
  uint8_t h[ReadSize];
  if (std::fread(h, 1, ReadSize, *f) != ReadSize) {
    std::fclose(*f);
    return 12;
  }
  *w = readWindow(h);
  return 0;
}

// Load and Save also come here after a failed allocation, when only some of these buffers were
// obtained.
void freeBuffers() {
  IM_MemCharFree(&encoded);
  IM_MemCharFreeMulti(&rowBuffers[0], &rowBuffers[1], &rowBuffers[2], &rowBuffers[3]);
}

// Expands groups until the input is used up. A negative count -n is followed by n literal bytes, a
// count c of 0 or more by one byte to repeat c + 1 times. For example 02 05 FE 07 08 gives 5 5 5 7
// 8. Mapped is a template argument, so the inner loops carry no test for a map.
template <bool Mapped>
int32_t decode(const uint8_t* s, uint8_t* d, int32_t length, int32_t count, const uint16_t* map) {
  int32_t out = 0;
  while (length > 0) {
    const int32_t c = int8_t(*s++);
    if (c < 0) {
      const int32_t n = -c;
      // Both limits are tested before anything is copied: the count byte and its n literals must
      // fit the remaining input, and the n samples must fit the row.
      if (n + 1 > length || out + n > count) return -1;
      for (int32_t i = 0; i < n; ++i) d[out++] = Mapped ? uint8_t(map[s[i]]) : s[i];
      s += n;
      length -= n + 1;
    } else {
      // A run takes two input bytes whatever its length, and c + 1 samples of output.
      if (length < 2 || out + c + 1 > count) return -1;
      const uint8_t v = Mapped ? uint8_t(map[*s]) : *s;
      ++s;
      for (int32_t i = 0; i <= c; ++i) d[out++] = v;
      length -= 2;
    }
  }
  return out;
}

// Longer text is cut without a terminator. Shorter text ends in zeros because fillHeader clears
// the header first.
void putText(uint8_t* h, int at, int size, const char* text) {
  const size_t n = std::strlen(text);
  std::memcpy(h + at, text, n < size_t(size) ? n : size_t(size));
}

void fillHeader(uint8_t* h, const IM_Rect* rect, int colours, int mattes, const char* layout) {
  std::memset(h, 0, HeaderSize);
  // The lower edges stay 0 from the memset, so the upper ones are size - 1. Window and active
  // window are the same, which means Save stores every row and column of the rectangle.
  be::put16(h + 2, uint16_t(rect->w - 1));
  be::put16(h + 6, uint16_t(rect->h - 1));
  be::put16(h + 10, uint16_t(rect->w - 1));
  be::put16(h + 14, uint16_t(rect->h - 1));
  be::put16(h + 20, uint16_t(colours));
  be::put16(h + 22, uint16_t(mattes));
  putText(h, 28, 16, "2.2");
  putText(h, 44, 24, "0.670 0.330");
  putText(h, 68, 24, "0.210 0.710");
  putText(h, 92, 24, "0.140 0.080");
  putText(h, 116, 24, "0.310 0.316");
  if (const char* job = std::getenv("WF_JOB_NUM")) {
    // long may be wider than the 32-bit field, so the number is held at the field's limits instead
    // of losing its high bits.
    long v = std::strtol(job, nullptr, 10);
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    be::put32(h + 140, uint32_t(int32_t(v)));
  }
  char host[256] = "";
  // A name that is cut may come back without a terminator; the last byte of the array is kept out
  // of the call and remains 0.
  gethostname(host, sizeof host - 1);
  host[31] = 0;
  putText(h, 464, 31, host);
  if (const char* user = std::getenv("USER")) putText(h, 496, 31, user);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[32];
  // With a three-letter month this is 3 + 1 + 2 + 1 + 5 + 1 + 4 = 17 characters, exactly the size
  // copied below.
  std::strftime(date, sizeof date, "%b %e %H:%M %Y", &local);
  putText(h, 528, 17, date);
  putText(h, 548, 24, "user defined");
  putText(h, 572, 8, "1.33");
  putText(h, 580, 5, layout);
  // The published layout's sample sizes: readers that take them from the header loop forever
  // on a size of 0.
  be::put16(h + 658, 8);
  if (mattes) be::put16(h + 662, 8);
}

// The channels of a Save: the colour-plane byte (or the alpha plane for the matte) and map.
struct SaveChannel {
  bool alpha;
  int byte;
  int map;
};

}  // namespace

void IM_WaveVerbose(int32_t flag) { verboseOn = flag == 1; }

// Goes through the row once, choosing at each position between a run and a literal group. 5 5 5 7
// 8 becomes 02 05 for the run and FE 07 08 for the two literals.
int32_t IM_encode_RLA(const uint8_t* src, uint8_t* dst, int32_t count) {
  int32_t p = 0, o = 0;
  auto three = [&](int32_t at) {
    // The distance to the end is tested first, so the last two samples never look past the row.
    // Two equal bytes do not count as a run, since ending a literal group for them would save
    // nothing.
    return count - at >= 3 && src[at] == src[at + 1] && src[at] == src[at + 2];
  };
  while (p < count) {
    const int32_t r = count - p;
    if (three(p)) {
      int32_t k = 3;
      while (k < 127 && k < r && src[p + k] == src[p]) ++k;
      dst[o++] = uint8_t(k - 1);
      dst[o++] = src[p];
      p += k;
    } else {
      int32_t k = 1;
      while (k < 127 && k < r && !three(p + k)) ++k;
      // 256 - k is -k as a signed byte. With k at most 127 it lies between 129 and 255 and cannot
      // be taken for a run count.
      dst[o++] = uint8_t(256 - k);
      std::memcpy(dst + o, src + p, size_t(k));
      o += k;
      p += k;
    }
  }
  return o;
}

// The unnamed last parameter gives both decoders the same parameter list.
int32_t WaveDecode(const uint8_t* source, uint8_t* destination, int32_t length, int32_t count,
                   const uint16_t*) {
  return decode<false>(source, destination, length, count, nullptr);
}

int32_t WaveDecodeMap(const uint8_t* source, uint8_t* destination, int32_t length,
                      int32_t count, const uint16_t* map) {
  return decode<true>(source, destination, length, count, map);
}

// Success means only that 36 bytes could be read. The sizes may be negative and the channel code
// -1; IM_InfoGet tests these ranges when it is detecting the format.
int IM_WaveInfo(const char* name, int32_t* width, int32_t* height, int32_t* channels,
                int32_t* compression, int32_t* orientation, int32_t verbose) {
  FILE* f;
  Window w;
  if (int err = openHeader(name, &f, &w)) return err;
  *width = w.right - w.left + 1;
  *height = w.top - w.bottom + 1;
  *channels = layoutOf(w.colours + w.mattes);
  *compression = 1;
  *orientation = 0;
  if (verbose && *width >= 0 && *height >= 0 && *channels != -1) {
    std::printf("Wavefront number of mattes:\t\t%d\n", w.mattes);
    std::printf("Wavefront number of channels:\t\t%d\n", w.colours);
    std::printf("Wavefront storage type:\t\t\t%d\n", w.storage);
    std::printf("Wavefront window (left,right):\t\t(%d,%d)\n", w.left, w.right);
    std::printf("Wavefront window (top,bottom):\t\t(%d,%d)\n", w.top, w.bottom);
    std::printf("Wavefront active window (left,right):\t(%d,%d)\n", w.activeLeft, w.activeRight);
    std::printf("Wavefront active window (top,bottom):\t(%d,%d)\n", w.activeTop, w.activeBottom);
  }
  std::fclose(f);
  return 0;
}

namespace {

// Reads and decodes channel record k of the current row into its row buffer.
int readRecord(FILE* f, int k, const Window& w, int32_t activeWidth) {
  uint8_t len[2];
  if (std::fread(len, 1, 2, f) != 2) return 12;
  // The length is signed, so 32768 and above come out negative and are refused with 0. The upper
  // limit is the size of the encoded buffer.
  const int32_t n = int16_t(be::get16(len));
  if (n <= 0 || n > 2 * activeWidth) return 12;
  if (std::fread(encoded, 1, size_t(n), f) != size_t(n)) return 12;
  // Decoding starts after the left margin and writes at most activeWidth samples, so the margins
  // that Load filled once stay valid for every row.
  uint8_t* target = rowBuffers[k] + (w.activeLeft - w.left);
  const int32_t got = maps[k] ? WaveDecodeMap(encoded, target, n, activeWidth, maps[k])
                              : WaveDecode(encoded, target, n, activeWidth, nullptr);
  // A record must fill its row: one that ends early would leave the last row's pixels (or,
  // on the first row, uninitialised ones) in the picture.
  return got != activeWidth ? 12 : 0;
}

// Takes a row number counted from the bottom of the active window. Row 2 has its table entry at
// 740 + 4 * 2 = 748, and the entry holds the position of the row's first record.
int seekRow(FILE* f, int32_t stored, off_t fileSize) {
  if (fseeko(f, off_t(HeaderSize) + 4 * off_t(stored), SEEK_SET) != 0) return 14;
  uint8_t entry[4];
  if (std::fread(entry, 1, 4, f) != 4) return 12;
  const int32_t offset = int32_t(be::get32(entry));
  if (offset < 0 || off_t(offset) >= fileSize) return 12;
  return fseeko(f, offset, SEEK_SET) != 0 ? 14 : 0;
}

}  // namespace

// Checks the header before allocating, prepares the margins once, then handles each destination
// row by itself. A row outside the active window is filled with constants and needs no file
// access.
int IM_WaveLoad(const char* name, IM_Image* image, int32_t sx, int32_t sy, IM_Rect* destIn) {
  FILE* f;
  Window w;
  if (int err = openHeader(name, &f, &w)) return err;
  if (w.storage != 0) {
    if (verboseOn) std::printf("Wavefront: %d storage type unsupported!\n", w.storage);
    std::fclose(f);
    return 5;
  }
  image->compression = 0;
  const int32_t width = w.right - w.left + 1, height = w.top - w.bottom + 1;
  const int32_t activeWidth = w.activeRight - w.activeLeft + 1;
  if (verboseOn) {
    std::printf("Wavefront active window (left,right):\t(%d,%d)\n", w.activeLeft, w.activeRight);
    std::printf("Wavefront active window (top,bottom):\t(%d,%d)\n", w.activeTop, w.activeBottom);
    std::printf("Wavefront window (left,right):\t(%d,%d)\n", w.left, w.right);
    std::printf("Wavefront window (top,bottom):\t(%d,%d)\n", w.top, w.bottom);
  }
  // The clip works on a copy, so the caller's rectangle is unchanged, while sx and sy are adjusted
  // in place.
  IM_Rect dest = *destIn;
  if (int err = IM_FileClip(&dest, width, height, &sx, &sy)) {
    std::fclose(f);
    return err;
  }
  const int32_t s = w.colours + w.mattes;
  const int layout = layoutOf(s);
  if (layout < 0) {
    if (verboseOn) std::printf("Wavefront: %d samples per pixel unsupported!\n", s);
    std::fclose(f);
    return 4;
  }
  // The stored span of every row must lie inside the row buffers.
  if (w.activeLeft < w.left || w.activeRight > w.right || activeWidth < 1 ||
      w.activeBottom < w.bottom || w.activeTop > w.top) {
    std::fclose(f);
    return 12;
  }
  // The caller asked for the file's own layout and reads the result from this field.
  if (image->channels == -1) image->channels = int16_t(layout);
  const int n = IM_NumChans(image->channels);
  // The larger count is used because the picture can have more channels than the file: grey read
  // as RGBA needs the alpha map for its constant alpha.
  const int warning = IM_MapBufsInit(InLut, n > s ? n : s, 8, maps);
  const uint8_t opaque = maps[3] ? uint8_t(maps[3][255]) : 255;
  // Pixels without stored data are zeros, and they must pass through the maps like stored ones.
  uint8_t zero[4];
  for (int k = 0; k < 4; ++k) zero[k] = maps[k] ? uint8_t(maps[k][0]) : 0;
  if (SetBackground) IM_FrameBackConst(image, &dest, BackClr);
  if (!IM_MemCharAlloc(2 * activeWidth, &encoded)) {
    std::fclose(f);
    return 9;
  }
  const int32_t leftMargin = w.activeLeft - w.left, rightMargin = w.right - w.activeRight;
  for (int k = 0; k < s; ++k) {
    if (!IM_MemCharAlloc(width, &rowBuffers[k])) {
      freeBuffers();
      std::fclose(f);
      return 9;
    }
    IM_ConstBuf(rowBuffers[k], leftMargin, zero[k]);
    IM_ConstBuf(rowBuffers[k] + w.activeRight - w.left + 1, rightMargin, zero[k]);
  }
  uint8_t greyZero = zero[0];
  // For colour read as grey, the margins need the grey of the three mapped zeros. Each row's grey
  // result replaces only the active part of buffer 0, so filling the margins once is enough.
  if (image->channels == 0 && s >= 3) {
    IM_RowRGBtoBW(zero, 0, 1, zero, 1, 1, zero, 2, 1, 1, &greyZero, 0, 1);
    IM_ConstBuf(rowBuffers[0], leftMargin, greyZero);
    IM_ConstBuf(rowBuffers[0] + w.activeRight - w.left + 1, rightMargin, greyZero);
  }
  struct stat st {};
  // If the size cannot be found it counts as 0, and seekRow then refuses every offset.
  const off_t fileSize = fstat(fileno(f), &st) == 0 ? st.st_size : 0;
  const int32_t back = SetBackground, pw = image->width;
  const int ch = image->channels;
  int recorded = 0, failed = 0;
  auto fromBuffer = [&](int32_t i, uint8_t* plane, int byte, int k, uint8_t bg) {
    IM_CharToFrame(i, plane, pw, byte, &dest, 3, rowBuffers[k], sx, 0, 1, back, bg);
  };
  auto constant = [&](int32_t i, uint8_t* plane, int byte, uint8_t v, uint8_t bg) {
    IM_ConstToFrame(i, plane, pw, byte, &dest, 3, v, back, bg);
  };
  for (int32_t i = 0; i < dest.h && !failed; ++i) {
    // File row r counts from the window's bottom; the active window is in window terms.
    const int32_t r = w.bottom + sy + i;
    const bool stored = r >= w.activeBottom && r <= w.activeTop;
    if (stored) failed = seekRow(f, r - w.activeBottom, fileSize);
    if (failed) break;
    if (ch < 0 || ch > 2) {
      recorded = 15;
      continue;
    }
    if (s == 1) {
      if (stored && (failed = readRecord(f, 0, w, activeWidth))) break;
      // The one grey row goes to the red byte, and for RGB and RGBA also to green and blue.
      // BackClr runs red first and the planes blue first, hence 2 - b.
      for (int b = 2; b >= (ch == 0 ? 2 : 0); --b) {
        if (stored)
          fromBuffer(i, image->data, b, 0, BackClr[2 - b]);
        else
          constant(i, image->data, b, zero[0], BackClr[2 - b]);
      }
      if (ch == 2) constant(i, image->alpha, 2, opaque, BackClr[3]);
      continue;
    }
    if (ch == 0) {
      if (stored) {
        // All three records must be decoded before the conversion. A matte record after them is
        // left unread, because the next stored row is reached by its own seek.
        for (int k = 0; k < 3 && !failed; ++k) failed = readRecord(f, k, w, activeWidth);
        if (failed) break;
        IM_RowRGBtoBW(rowBuffers[0] + leftMargin, 0, 1, rowBuffers[1] + leftMargin, 0, 1,
                      rowBuffers[2] + leftMargin, 0, 1, activeWidth, rowBuffers[0] + leftMargin,
                      0, 1);
        fromBuffer(i, image->data, 2, 0, BackClr[0]);
      } else {
        constant(i, image->data, 2, greyZero, BackClr[0]);
      }
      continue;
    }
    for (int k = 0; k < 3; ++k) {
      if (stored && (failed = readRecord(f, k, w, activeWidth))) break;
      if (stored)
        fromBuffer(i, image->data, 2 - k, k, BackClr[k]);
      else
        constant(i, image->data, 2 - k, zero[k], BackClr[k]);
    }
    if (failed) break;
    if (ch == 2) {
      // The matte is the fourth record and follows the three just read. A file without one gets
      // the mapped value of 255 throughout.
      if (s == 4 && stored) {
        if ((failed = readRecord(f, 3, w, activeWidth))) break;
        fromBuffer(i, image->alpha, 2, 3, BackClr[3]);
      } else {
        constant(i, image->alpha, 2, s == 4 ? zero[3] : opaque, BackClr[3]);
      }
    }
  }
  freeBuffers();
  std::fclose(f);
  // A failure goes before an unsupported layout, and the LUT warning is returned only when neither
  // occurred.
  if (failed) return failed;
  return recorded ? recorded : warning;
}

int IM_WaveSave(const char* name, IM_Image* image, IM_Rect* rect) {
  const int fd = IM_CreateFile(name);
  if (fd < 0) return 10;
  // From here fclose also closes the descriptor; only a failed fdopen leaves it to be closed
  // separately.
  FILE* f = fdopen(fd, "wb");
  if (!f) {
    close(fd);
    return 10;
  }
  int colours, mattes;
  const char* layout;
  switch (image->channels) {
    case 0: colours = 1, mattes = 0, layout = "bw"; break;
    case 1: colours = 3, mattes = 0, layout = "rgb"; break;
    case 2: colours = 3, mattes = 1, layout = "rgba"; break;
    default: std::fclose(f); return 4;
  }
  uint8_t header[HeaderSize];
  fillHeader(header, rect, colours, mattes, layout);
  if (std::fwrite(header, 1, HeaderSize, f) != HeaderSize) {
    std::fclose(f);
    return 13;
  }
  uint8_t* table = nullptr;
  if (!IM_MemCharAlloc(4 * rect->h, &table)) {
    std::fclose(f);
    return 9;
  }
  // The zeros reserve the table's place, since record lengths, and so row positions, are known
  // only after encoding.
  std::memset(table, 0, 4 * size_t(rect->h));
  if (std::fwrite(table, 1, 4 * size_t(rect->h), f) != 4 * size_t(rect->h)) {
    IM_MemCharFree(&table);
    std::fclose(f);
    return 13;
  }
  if (image->compression < -1 || image->compression > 1) {
    IM_MemCharFree(&table);
    std::fclose(f);
    return 5;
  }
  if (!IM_MemCharAlloc(rect->w, &rowBuffers[0]) || !IM_MemCharAlloc(2 * rect->w, &encoded)) {
    freeBuffers();
    IM_MemCharFree(&table);
    std::fclose(f);
    return 9;
  }
  const int n = colours + mattes;
  const int warning = IM_MapBufsInit(OutLut, n, 8, maps);
  const SaveChannel grey[1] = {{false, 2, 0}};
  // Records go out as red, green, blue, matte, while the planes hold blue first: red is byte 2,
  // and the matte is byte 2 of the alpha plane.
  const SaveChannel colour[4] = {{false, 2, 0}, {false, 1, 1}, {false, 0, 2}, {true, 2, 3}};
  const SaveChannel* channels = n == 1 ? grey : colour;
  int recorded = 0;
  for (int32_t j = 0; j < rect->h && !recorded; ++j) {
    // Table entries are signed 32-bit positions.
    const off_t at = ftello(f);
    if (at < 0 || at > INT32_MAX) {
      recorded = 13;
      break;
    }
    be::put32(table + 4 * size_t(j), uint32_t(at));
    for (int k = 0; k < n; ++k) {
      const SaveChannel& c = channels[k];
      IM_FrameToCharMap(j, c.alpha ? image->alpha : image->data, image->width, rect, c.byte, 3,
                        rowBuffers[0], 0, 1, maps[c.map]);
      const int32_t length = IM_encode_RLA(rowBuffers[0], encoded, rect->w);
      // The record's length field is a signed 16-bit number: a longer code cannot be stored.
      if (length > MaxRecord) {
        recorded = 13;
        break;
      }
      uint8_t len[2];
      be::put16(len, uint16_t(length));
      if (std::fwrite(len, 1, 2, f) != 2 ||
          std::fwrite(encoded, 1, size_t(length), f) != size_t(length)) {
        recorded = 13;
        break;
      }
    }
  }
  if (!recorded) {
    if (fseeko(f, HeaderSize, SEEK_SET) != 0)
      recorded = 14;
    else if (std::fwrite(table, 1, 4 * size_t(rect->h), f) != 4 * size_t(rect->h))
      recorded = 13;
  }
  freeBuffers();
  IM_MemCharFree(&table);
  // Buffered data may reach the disk only now, so a failed close means an incomplete picture. An
  // earlier error keeps its own code.
  if (std::fclose(f) != 0 && !recorded) recorded = 11;
  return recorded ? recorded : warning;
}

// Save writes run-length data whatever is asked for.
int IM_WaveCompress(int32_t) { return 1; }
