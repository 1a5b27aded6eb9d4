/*
 * Reads and writes Cineon files whose pixels are three 10-bit values packed in one big-endian
 * 32-bit word. The header sits whole in one global byte array, and small accessors pick fields out
 * of it at fixed offsets. FidoOpenRead and FidoOpenWrite leave the stream, the header and the row
 * buffer ready for the line functions, and FidoClose must follow. Loading unpacks a row to 16-bit
 * triples, maps them to bytes and spreads these over the planes; saving goes the other way. All of
 * this state is static or global, so only one file can be open at a time.
 */
#include "imagefiles/f_cineon.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "imagefiles/rows.h"
#include "platform/bytes/bigendian.h"

// Holds the header of the file opened or created last; the field accessors read it directly, so
// they mean nothing before an open has filled it.
uint8_t fidoheader[FidoHeaderSize];

namespace {

constexpr uint32_t FidoMagic = 0x802A5FD7;
constexpr uint32_t Undefined = 0x7F800000;  // the float pattern of an unset field
// The three colour descriptors follow one another: red at 196, green at 224, blue at 252. Width
// and height are taken from the first alone.
constexpr int DescriptorAt = 196, DescriptorSize = 28;

int verboseOn = 0;
FILE* fidoFile = nullptr;
uint8_t* lineBuffer = nullptr;  // one packed row: 4 bytes a pixel
uint16_t* triples = nullptr;    // red, green, blue a pixel
uint8_t* bytes = nullptr;       // the same as bytes, for reads
IM_MapSet maps = {nullptr, nullptr, nullptr, nullptr};

// Set by FidoSetPacking and used by FidoReadLine. FidoWriteLine has the shifts of packing 5 built
// in, so another packing for output needs a change there as well.
uint32_t rOffset, gOffset, bOffset, rMask, gMask, bMask;

const char* const Orientations[8] = {"left to right; top to bottom",
                                     "left to right; bottom to top",
                                     "right to left; top to bottom",
                                     "right to left; bottom to top",
                                     "top to bottom; left to right",
                                     "top to bottom; right to left",
                                     "bottom to top; left to right",
                                     "bottom to top; right to left"};

const char* interleaveName(int v) {
  switch (v) {
    case 0: return "pixel interleave";
    case 1: return "line interleave";
    case 2: return "channel interleave";
    default: return "unknown";
  }
}

uint32_t field32(int at) { return be::get32(fidoheader + at); }
uint32_t FidoWidth() { return field32(DescriptorAt + 4); }
uint32_t FidoHeight() { return field32(DescriptorAt + 8); }
int numRedBits() { return fidoheader[DescriptorAt + 2]; }
int numGreenBits() { return fidoheader[DescriptorAt + DescriptorSize + 2]; }
int numBlueBits() { return fidoheader[DescriptorAt + 2 * DescriptorSize + 2]; }
int fidoChannels() { return fidoheader[193]; }
int fidoOrientation() { return fidoheader[192]; }
int fidoInterleave() { return fidoheader[680]; }

// Both packings put red highest; 5 leaves the two lowest bits free, 6 the two highest. Red 1023,
// green 0, blue 1 is 0xFFC00004 in packing 5 and 0x3FF00001 in packing 6.
int FidoSetPacking(int packing) {
  switch (packing) {
    case 5:
      rMask = 0xFFC00000, rOffset = 22, gMask = 0x003FF000, gOffset = 12;
      bMask = 0x00000FFC, bOffset = 2;
      return 0;
    case 6:
      rMask = 0x3FF00000, rOffset = 20, gMask = 0x000FFC00, gOffset = 10;
      bMask = 0x000003FF, bOffset = 0;
      return 0;
    default: return 4;
  }
}

// Nonzero when the close failed: a written file's last rows leave the stream's buffer only
// then.
int FidoClose() {
  const int closed = fidoFile ? std::fclose(fidoFile) : 0;
  fidoFile = nullptr;
  IM_MemCharFree(&lineBuffer);
  return closed;
}

// Rows are read for a width that the planes' 16-bit sizes can hold; a wider picture cannot
// be placed anyway.
int FidoOpenRead(const char* name) {
  // Each failure past this point goes through FidoClose, so the caller closes only after a 0.
  fidoFile = std::fopen(name, "rb");
  if (!fidoFile) return 10;
  if (std::fread(fidoheader, 1, FidoHeaderSize, fidoFile) != FidoHeaderSize) {
    FidoClose();
    return 12;
  }
  if (field32(0) != FidoMagic) {
    FidoClose();
    return 16;
  }
  // An oversized width gets an empty buffer instead of an error, so that IM_CineonInfo can still
  // report the size; IM_CineonLoad refuses such a file before it reads a row.
  const uint32_t w = FidoWidth() > 0xFFFF ? 0 : FidoWidth();
  if (!IM_MemCharAlloc(int32_t(4 * w), &lineBuffer)) {
    FidoClose();
    return 9;
  }
  if (FidoSetPacking(fidoheader[681])) {
    FidoClose();
    return 4;
  }
  return 0;
}

// Text that fills its field is stored without a closing NUL: "14:05:09CEST" takes all 12 bytes of
// the time field. Readers therefore go through textLength.
void putText(int at, int size, const char* text) {
  std::memset(fidoheader + at, 0, size_t(size));
  const size_t n = std::strlen(text);
  std::memcpy(fidoheader + at, text, n < size_t(size) ? n : size_t(size));
}

int FidoOpenWrite(const char* name, uint32_t width, uint32_t height) {
  const int fd = IM_CreateFile(name);
  if (fd < 0) return 10;
  fidoFile = fdopen(fd, "wb");
  if (!fidoFile) {
    close(fd);
    return 10;
  }
  FidoFillHeader(name, width, height, 0);
  if (std::fwrite(fidoheader, 1, FidoHeaderSize, fidoFile) != FidoHeaderSize) {
    FidoClose();
    return 13;
  }
  if (!IM_MemCharAlloc(int32_t(4 * width), &lineBuffer)) {
    FidoClose();
    return 9;
  }
  FidoSetPacking(5);
  return 0;
}

// `count` must not exceed the width the row buffer was allocated for, and `out` needs three
// entries a pixel. Each call takes the next row from where the stream stands.
int FidoReadLine(uint16_t* out, int32_t count) {
  const size_t n = 4 * size_t(count);
  if (std::fread(lineBuffer, 1, n, fidoFile) != n) return 12;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t w = be::get32(lineBuffer + 4 * size_t(i));
    out[3 * i] = uint16_t((w & rMask) >> rOffset);
    out[3 * i + 1] = uint16_t((w & gMask) >> gOffset);
    out[3 * i + 2] = uint16_t((w & bMask) >> bOffset);
  }
  return 0;
}

// Values above the 10-bit range (from an output map) are limited so that they cannot spill
// into the neighbouring field.
int FidoWriteLine(const uint16_t* in, int32_t count) {
  // A green of 1030 has bit 10 set, which the shift by 12 would move to bit 22, the lowest bit of
  // red.
  auto ten = [](uint16_t v) { return uint32_t(v > 1023 ? 1023 : v); };
  for (int32_t i = 0; i < count; ++i)
    be::put32(lineBuffer + 4 * size_t(i), ten(in[3 * i]) << 22 | ten(in[3 * i + 1]) << 12 |
                                              ten(in[3 * i + 2]) << 2);
  const size_t n = 4 * size_t(count);
  return std::fwrite(lineBuffer, 1, n, fidoFile) == n ? 0 : 13;
}

void freeRows() {
  IM_MemShortFree(&triples);
  IM_MemCharFree(&bytes);
}

// A fixed text field of the header, which need not end in a NUL.
int textLength(int at, int size) {
  // The length is tested before the byte, so a full field is not read past its end. The result
  // serves as the precision of a %.*s.
  int n = 0;
  while (n < size && fidoheader[at + n]) ++n;
  return n;
}
const char* text(int at) { return reinterpret_cast<const char*>(fidoheader + at); }

}  // namespace

// Only the value 1 turns the messages on; any other turns them off.
void IM_CineonVerbose(int32_t flag) { verboseOn = flag == 1; }

void FidoFillHeader(const char* name, uint32_t width, uint32_t height, uint32_t userData) {
  // Clearing first makes every field not set below zero, and removes what an earlier file left
  // there.
  std::memset(fidoheader, 0, FidoHeaderSize);
  uint8_t* h = fidoheader;
  be::put32(h + 0, FidoMagic);
  // The pixel data begins after the 2048 header bytes and any user data. IM_CineonLoad seeks from
  // this field, so it has to agree with where the rows are written.
  be::put32(h + 4, 2048 + userData);
  be::put32(h + 8, 1024);
  be::put32(h + 12, 1024);
  be::put32(h + 16, userData);
  // The product is formed in 64 bits and then cut to the 32-bit field. For 2048 x 1556 without
  // user data it is 2048 + 12746752 = 12748800.
  be::put32(h + 20, uint32_t(2048 + userData + 4ull * width * height));
  putText(24, 8, "V4.5");
  putText(32, 100, name);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Formatted with room to spare and cut to the field: a long zone name must not overrun it.
  char stamp[64];
  std::strftime(stamp, sizeof stamp, "%Y:%m:%d", &local);
  putText(132, 12, stamp);
  std::strftime(stamp, sizeof stamp, "%H:%M:%S%Z", &local);
  putText(144, 12, stamp);
  h[192] = 0;
  h[193] = 3;
  h[194] = h[195] = 0xFF;
  // The descriptors differ only in their number in byte 1. The loader insists on the depth of 10
  // in byte 2 of each.
  for (int i = 1; i <= 3; ++i) {
    uint8_t* d = h + DescriptorAt + (i - 1) * DescriptorSize;
    d[0] = 0;
    d[1] = uint8_t(i);
    d[2] = 10;
    be::put32(d + 4, width);
    be::put32(d + 8, height);
    be::putf32(d + 12, 0.0f);
    be::putf32(d + 16, 0.0f);
    be::putf32(d + 20, 1023.0f);
    be::putf32(d + 24, 2.0f);
  }
  for (int at = 420; at < 452; at += 4) be::put32(h + at, Undefined);
  // Interleave 0 and packing 5 describe what FidoWriteLine produces; a change to one side alone
  // would make the saved files unreadable.
  h[680] = 0;
  h[681] = 5;
  putText(720, 100, name);
  putText(844, 64, "Morvenil Tavex libimageio");
  putText(908, 32, "Revision 1.0");
  putText(940, 32, "0000");
  be::putf32(h + 972, 166.67f);
  be::putf32(h + 976, 166.67f);
  be::putf32(h + 980, 1.0f);
  h[1024] = h[1025] = h[1026] = h[1027] = 0xFF;
  be::put32(h + 1028, 0xFFFFFFFF);
  be::put32(h + 1032, 0xFFFFFFFF);
  putText(1036, 32, "CINEMASCOPE");
  be::put32(h + 1068, 1);
  be::put32(h + 1072, Undefined);
  putText(1076, 32, "none");
  putText(1108, 200, "No slate");
}

// Describes rather than refuses: a channel count other than 3 gives -1, an interleave other than 0
// gives -2, and the call still returns 0. `orientation` is set only when the file's is 0;
// otherwise the caller's variable keeps its value.
int IM_CineonInfo(const char* name, int32_t* width, int32_t* height, int32_t* channels,
                  int32_t* compression, int32_t* orientation, int32_t verbose) {
  const bool talk = verbose || verboseOn;
  int err = FidoOpenRead(name);
  if (err) {
    if (talk) std::fprintf(stderr, "Cineon open: %s\n", IM_ErrorStr(err));
    return err;
  }
  *width = int32_t(FidoWidth());
  *height = int32_t(FidoHeight());
  const int o = fidoOrientation();
  if (o == 0)
    *orientation = 2;
  else if (talk && o > 7)
    std::printf("Unknown Cineon orientation (%d)\n", o);
  else if (talk)
    std::printf("Unsupported Cineon orientation:\t%s\n", Orientations[o]);
  *channels = fidoChannels() == 3 ? 1 : -1;
  if (fidoChannels() != 3 && talk)
    std::fprintf(stderr, "Cineon number of channels = %d not supported.\n", fidoChannels());
  if (talk) {
    if (numRedBits() != 10 || numGreenBits() != 10 || numBlueBits() != 10)
      std::fprintf(stderr, "Cineon unsupported bits per channel:\tR%d,G%d,B%d\n", numRedBits(),
                   numGreenBits(), numBlueBits());
    else
      std::printf("Cineon bits per channel:\t%d\n", numRedBits());
  }
  if (fidoInterleave() == 0) {
    *compression = 0;
    if (talk) std::printf("Cineon interleave format:\t%s\n", interleaveName(0));
  } else {
    *compression = -2;
    std::printf("Cineon unsupported interleave format: %s\n", interleaveName(fidoInterleave()));
  }
  if (talk) {
    std::printf("Cineon version:\t\t\t%.*s\n", textLength(24, 8), text(24));
    std::printf("Cineon filename:\t\t\"%.*s\"\n", textLength(32, 100), text(32));
    std::printf("Cineon creation date:\t\t\"%.*s\"\n", textLength(132, 12), text(132));
    std::printf("Cineon creation time:\t\t\"%.*s\"\n", textLength(144, 12), text(144));
    std::printf("\n");
  }
  FidoClose();
  return 0;
}

int IM_CineonLoad(const char* name, IM_Image* image, int32_t sx, int32_t sy, IM_Rect* destIn) {
  int err = FidoOpenRead(name);
  if (err) {
    if (verboseOn) std::fprintf(stderr, "Cannot access Cineon file: %s\n", name);
    return err;
  }
  // Checked as unsigned before the conversion to int32_t; within this limit the buffer sizes of 3
  // and 4 times the width stay far inside 32 bits.
  if (FidoWidth() > 0xFFFF || FidoHeight() > 0xFFFF) {
    FidoClose();
    return 8;
  }
  const int32_t width = int32_t(FidoWidth()), height = int32_t(FidoHeight());
  IM_Rect dest = *destIn;
  err = IM_FileClip(&dest, width, height, &sx, &sy);
  if (err) {
    FidoClose();
    return err;
  }
  if (fidoChannels() != 3) {
    if (verboseOn) std::fprintf(stderr, "Unsupported: %d samples per pixel!\n", fidoChannels());
    FidoClose();
    return 4;
  }
  if (image->channels == -1) image->channels = 1;
  if (numRedBits() != 10 || numGreenBits() != 10 || numBlueBits() != 10) {
    if (verboseOn)
      std::fprintf(stderr, "Cineon unsupported bits per channel:\tR%d,G%d,B%d\n", numRedBits(),
                   numGreenBits(), numBlueBits());
    FidoClose();
    return 6;
  }
  const int o = fidoOrientation();
  // Orientations 0 and 1 both run left to right and differ only in which row comes first. The
  // others would need mirrored or transposed rows, which the loop below does not do.
  if (o > 1) {
    if (!verboseOn) {
    } else if (o > 7) {
      std::printf("Unknown Cineon orientation (%d)\n", o);
    } else {
      std::fprintf(stderr, "Unsupported Cineon orientation:\t%s\n", Orientations[o]);
    }
    FidoClose();
    return 7;
  }
  image->compression = 0;
  if (fidoInterleave() != 0) {
    if (verboseOn)
      std::fprintf(stderr, "Cineon unsupported interleave format: %s\n",
                   interleaveName(fidoInterleave()));
    FidoClose();
    return 4;
  }
  // The background goes in only after every header check has passed, so a refused file leaves the
  // pixels as they were.
  if (SetBackground) IM_FrameBackConst(image, &dest, BackClr);
  if (!IM_MemCharAlloc(3 * width, &bytes) || !IM_MemShortAlloc(3 * width, &triples)) {
    freeRows();
    FidoClose();
    return 9;
  }
  const int n = IM_NumChans(image->channels);
  // The input values have 10 bits here, against 8 in the save, where they come from byte planes.
  const int warning = IM_MapBufsInit(InLut, n > 3 ? n : 3, 10, maps);
  const uint8_t alpha = maps[3] ? uint8_t(maps[3][255]) : 255;
  // The first file row needed. In a top-first file of 1000 rows with sy 100 and 300 rows wanted it
  // is 1000 - 400 = 600; a bottom-first file starts at sy itself.
  const int32_t first = o == 0 ? height - (sy + dest.h) : sy;
  // Rows have a fixed size, so the unwanted ones are passed by a seek. off_t arithmetic matters: 4
  // * 65535 * 65535 does not fit in 32 bits.
  const off_t at = off_t(field32(4)) + off_t(4) * width * first;
  if (fseeko(fidoFile, at, SEEK_SET) != 0) {
    freeRows();
    FidoClose();
    return 14;
  }
  const int32_t back = SetBackground, w = image->width;
  int recorded = 0;
  for (int32_t k = 0; k < dest.h && !recorded; ++k) {
    if (FidoReadLine(triples, width)) {
      std::snprintf(IMErrBuf, IMErrBufSize, "Could not read line %d.", int(first + k));
      recorded = 12;
      break;
    }
    for (int c = 0; c < 3; ++c) IM_Map2BufInterleaved(triples, bytes, width, c, 3, maps[c]);
    // Row 0 of the rectangle is the bottom one, so a top-first file fills it from dest.h - 1 down
    // and a bottom-first file from 0 up.
    const int32_t row = o == 0 ? dest.h - 1 - k : k;
    switch (image->channels) {
      case 0:
        // The grey values overwrite the red places of the same interleaved buffer, which is why
        // the copy below reads from 0 in steps of 3.
        IM_RowRGBtoBW(bytes, 0, 3, bytes, 1, 3, bytes, 2, 3, width, bytes, 0, 3);
        IM_CharToFrame(row, image->data, w, 2, &dest, 3, bytes, sx, 0, 3, back, BackClr[0]);
        break;
      case 1:
      case 2:
        // Red, green and blue sit at 0, 1, 2 in the buffer but at 2, 1, 0 in the plane.
        for (int c = 0; c < 3; ++c)
          IM_CharToFrame(row, image->data, w, 2 - c, &dest, 3, bytes, sx, c, 3, back,
                         BackClr[c]);
        if (image->channels == 2)
          IM_ConstToFrame(row, image->alpha, w, 2, &dest, 3, alpha, back, BackClr[3]);
        break;
      default: recorded = 15;
    }
  }
  freeRows();
  FidoClose();
  return recorded ? recorded : warning;
}

int IM_CineonSave(const char* name, IM_Image* image, IM_Rect* rect) {
  // Layout and compression are refused before the open, so no file is created for them.
  if (image->channels != 1) return 4;
  if (image->compression < -1 || image->compression > 1) return 5;
  int err = FidoOpenWrite(name, uint32_t(rect->w), uint32_t(rect->h));
  if (err) {
    if (verboseOn) std::fprintf(stderr, "Cannot create Cineon file: %s\n", name);
    return err;
  }
  if (!IM_MemShortAlloc(3 * rect->w, &triples)) {
    FidoClose();
    return 9;
  }
  const int warning = IM_MapBufsInit(OutLut, 3, 8, maps);
  int recorded = 0;
  // Rows go out from the top of the rectangle down, matching the orientation 0 that FidoFillHeader
  // writes.
  for (int32_t r = rect->h - 1; r >= 0 && !recorded; --r) {
    // Takes byte 2 - c of the plane for channel c, which gives red, green, blue triples. The
    // output maps may exceed 10 bits; FidoWriteLine does the limiting.
    for (int c = 0; c < 3; ++c)
      IM_Frame2ToCharMap(r, image->data, image->width, rect, 2 - c, 3, triples, c, 3, maps[c]);
    recorded = FidoWriteLine(triples, rect->w);
  }
  IM_MemShortFree(&triples);
  // A failed close means rows may not have reached the disk, so it is reported unless an earlier
  // error stands.
  if (FidoClose() != 0 && !recorded) recorded = 11;
  return recorded ? recorded : warning;
}

// The pixels are always written uncompressed, whatever is asked for.
int IM_CineonCompress(int32_t) { return 0; }
