/*
 * Loads, saves and describes TIFF pictures through libtiff, one interleaved scanline at a time.
 * Reads and writes both start in openTiff, which installs the message handlers and takes charge of
 * the descriptor. A load checks the tags first, then maps each scanline in place and copies the
 * wanted columns into the planes; a save sets all tags, then gathers, maps and writes row by row.
 * The scanline buffer, the maps and the verbose switch are shared by the whole file, so calls must
 * not overlap. Failures come back as numeric codes, and a warning from the map setup is returned
 * only if there is none.
 */
#include "imagefiles/f_tiff.h"

#include <fcntl.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>

#include "imagefiles/rows.h"

namespace {

// A scanline is read whole, whatever part of it the planes take: wider ones are refused.
constexpr int64_t MaxScanline = int64_t(1) << 28;

int verboseOn = 0;
uint8_t* scanline = nullptr;
IM_MapSet maps = {nullptr, nullptr, nullptr, nullptr};

// Both handlers end here. A message is dropped unless IM_TIFFVerbose switched reports on; the
// verbose argument of IM_TIFFInfo has no effect on it.
void report(const char* module, const char* prefix, const char* fmt, va_list ap) {
  if (!verboseOn) return;
  if (module) std::fprintf(stderr, "%s: ", module);
  std::fputs(prefix, stderr);
  std::vfprintf(stderr, fmt, ap);
  std::fputs(".\n", stderr);
}
void errorHandler(const char* module, const char* fmt, va_list ap) {
  report(module, "", fmt, ap);
}
void warningHandler(const char* module, const char* fmt, va_list ap) {
  report(module, "Warning, ", fmt, ap);
}

// Takes over fd in every case: a negative one gives null, a failed TIFFFdOpen closes it, and after
// success TIFFClose will close it. Callers can therefore pass the result of an open or create call
// unchecked.
TIFF* openTiff(const char* name, const char* mode, int fd) {
  TIFFSetErrorHandler(errorHandler);
  TIFFSetWarningHandler(warningHandler);
  if (fd < 0) return nullptr;
  TIFF* tif = TIFFFdOpen(fd, name, mode);
  if (!tif) close(fd);
  return tif;
}

TIFF* openRead(const char* name) { return openTiff(name, "r", open(name, O_RDONLY | O_CLOEXEC)); }

int layoutOfSamples(int samples) {
  switch (samples) {
    case 1: return 0;
    case 3: return 1;
    case 4: return 2;
    default: return -1;
  }
}

// Gives -1 for a scheme the library has no code for. A load still goes ahead if libtiff can decode
// it, and IM_TIFFSave writes an image marked -1 uncompressed.
int compressionCode(uint32_t c) {
  switch (c) {
    case COMPRESSION_NONE: return 0;
    case COMPRESSION_PACKBITS: return 1;
    case COMPRESSION_LZW: return 2;
    default: return -1;
  }
}

const char* compressionName(uint32_t c) {
  switch (c) {
    case 1: return "verbatim (none)";
    case 5: return "Lempel-Ziv  & Welch";
    case 32773: return "Macintosh RLE";
    case 32901: return "Silicon Graphics RLE";
    case 2: return "CCITT modified Huffman RLE";
    case 3: return "CCITT Group 3 fax encoding";
    case 4: return "CCITT Group 4 fax encoding";
    case 32766: return "NeXT 2-bit RLE";
    case 32771: return "#1 w/ word alignment";
    case 32809: return "ThunderScan RLE";
    case 32900: return "old Pixar picio RLE";
    default: return "unknown";
  }
}

const char* photometricName(uint32_t p) {
  static const char* const names[5] = {"white-is-zero", "black-is-zero", "RGB-space",
                                       "Palette colour", "Transparency mask"};
  return p < 5 ? names[p] : "";
}

// TIFF orientations 1 to 4 as the library's codes.
int orientationCode(uint32_t o) {
  // Indexed directly, so o must be at most 4; the caller checks that. The codes match the Targa
  // ones, with 2 for top row first and 1 for columns from the right: top-left (1) gives 2,
  // bottom-right (3) gives 1.
  static const int codes[5] = {0, 2, 3, 1, 0};
  return codes[o];
}

const char* const TurnedOrientations[4] = {
    "row 0 is image left; col 0 is image top", "row 0 is image right; col 0 is image top",
    "row 0 is image right; col 0 is image bottom", "row 0 is image left; col 0 is image bottom"};

// Used by IM_TIFFInfo, which reports larger sizes as INT32_MAX, whereas IM_TIFFLoad refuses them
// with 8.
int32_t clamp32(uint32_t v) { return v > uint32_t(INT32_MAX) ? INT32_MAX : int32_t(v); }

// Refusals of a read print their reason on the standard output while diagnostics are on.
int refuse(TIFF* tif, int code, const char* fmt = nullptr, int value = 0) {
  // value is passed even when fmt has no conversion for it; printf ignores surplus arguments.
  if (verboseOn && fmt) std::printf(fmt, value);
  TIFFClose(tif);
  return code;
}

}  // namespace

// Only 1 switches the reports on; other values switch them off.
void IM_TIFFVerbose(int32_t flag) { verboseOn = flag == 1; }

int IM_TIFFInfo(const char* name, int32_t* width, int32_t* height, int32_t* channels,
                int32_t* compression, int32_t* orientation, int32_t verbose) {
  TIFF* tif = openRead(name);
  if (!tif) return 10;
  uint32_t w = 0, h = 0;
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) && verbose)
    std::printf("Missing TIFF IMAGEWIDTH tag!\n");
  if (!TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h) && verbose)
    std::printf("Missing TIFF IMAGELENGTH tag!\n");
  *width = clamp32(w);
  *height = clamp32(h);
  // Preset to the TIFF default of one sample, which the Defaulted call also supplies when the tag
  // is absent.
  uint16_t samples = 1;
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  *channels = layoutOfSamples(samples);
  uint16_t comp = 0;
  if (TIFFGetField(tif, TIFFTAG_COMPRESSION, &comp)) {
    *compression = compressionCode(comp);
  } else {
    *compression = -1;
    if (verbose) std::printf("Missing TIFF COMPRESSION tag!\n");
  }
  uint16_t o = 1;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &o);
  // For values outside 1 to 4 the caller's orientation is left as it was.
  if (o >= 1 && o <= 4)
    *orientation = orientationCode(o);
  else if (o >= 5 && o <= 8 && verbose)
    std::printf("Unsupported TIFF orientation:\t%s\n", TurnedOrientations[o - 5]);
  else if (verbose && (o < 5 || o > 8))
    std::printf("Unknown TIFF orientation!\n");
  uint16_t bits = 0, photometric = 0;
  const bool haveBits = TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  if (!haveBits && verbose) std::printf("Missing TIFF BITSPERSAMPLE tag!\n");
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) {
    // A value past the end of the name table, so that photometricName gives an empty string for a
    // missing tag.
    photometric = 0xFFFF;
    if (verbose) std::printf("Missing TIFF PhotometricInterpretation tag!\n");
  }
  if (verbose) {
    std::printf("TIFF Photometric Interpretation:\t%s\n", photometricName(photometric));
    std::printf("TIFF Compression:\t\t\t%s\n", compressionName(comp));
    // These defaults stand when the tags are absent, as TIFFGetField then leaves its argument
    // alone. 8 bits give a maximum of 255; an unknown depth, or 16 bits and more, gives 65535.
    uint16_t minValue = 0, maxValue = uint16_t((1u << (haveBits && bits < 16 ? bits : 16)) - 1);
    TIFFGetField(tif, TIFFTAG_MINSAMPLEVALUE, &minValue);
    TIFFGetField(tif, TIFFTAG_MAXSAMPLEVALUE, &maxValue);
    std::printf("TIFF min, max sample values:\t\t%d, %d\n", minValue, maxValue);
    uint16_t planar = 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    std::printf("TIFF planar configuration:\t\t%s\n", planar == 1 ? "chunky" : "planar");
  }
  TIFFClose(tif);
  return 0;
}

int IM_TIFFLoad(const char* name, IM_Image* image, int32_t sx, int32_t sy, IM_Rect* destIn) {
  TIFF* tif = openRead(name);
  if (!tif) return 10;
  uint32_t fileWidth = 0, fileHeight = 0;
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &fileWidth))
    return refuse(tif, 12, "Missing TIFF IMAGEWIDTH tag!\n");
  if (!TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &fileHeight))
    return refuse(tif, 12, "Missing TIFF IMAGELENGTH tag!\n");
  if (fileWidth > uint32_t(INT32_MAX) || fileHeight > uint32_t(INT32_MAX)) return refuse(tif, 8);
  const int32_t width = int32_t(fileWidth), height = int32_t(fileHeight);
  IM_Rect dest = *destIn;
  if (int err = IM_FileClip(&dest, width, height, &sx, &sy)) return refuse(tif, err);
  uint16_t samples = 1;
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  const int layout = layoutOfSamples(samples);
  if (layout < 0) return refuse(tif, 4, "Unsupported: %d samples per pixel!\n", samples);
  if (image->channels == -1) image->channels = int16_t(layout);
  uint16_t bits = 0;
  if (!TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits)) return refuse(tif, 12);
  if (bits != 8) return refuse(tif, 6);
  uint16_t o = 1;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &o);
  // Only pictures stored left to right are taken, because the row loop below can turn the row
  // order round but not the columns.
  if (o != ORIENTATION_TOPLEFT && o != ORIENTATION_BOTLEFT) return refuse(tif, 7);
  uint16_t comp = 0;
  if (!TIFFGetField(tif, TIFFTAG_COMPRESSION, &comp)) return refuse(tif, 12);
  if (verboseOn) std::printf("TIFF compression is %d\n", comp);
  image->compression = compressionCode(comp);
  uint16_t photometric = 0;
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) return refuse(tif, 12);
  if (photometric == PHOTOMETRIC_PALETTE) return refuse(tif, 4);
  if (photometric > 4) return refuse(tif, 4, "Unknown TIFF photometric Interpretation!\n");
  if (verboseOn)
    std::printf("TIFF Photometric Interpretation:\t%s\n", photometricName(photometric));
  uint16_t planar = 1;
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  // The row loop expects all samples of a pixel side by side, which separate planes would not
  // give.
  if (planar != PLANARCONFIG_CONTIG)
    return refuse(tif, 4, "TIFF planar configuration must be chunky!\n");
  if (SetBackground) IM_FrameBackConst(image, &dest, BackClr);
  // The buffer holds what libtiff writes for a row, which may exceed width x samples.
  const int64_t rowBytes = int64_t(width) * samples;
  const int64_t lineSize = int64_t(TIFFScanlineSize64(tif));
  // A shorter line would let the mapping run past the end of the buffer, since it covers width x
  // samples bytes: 300 for 100 RGB pixels. The upper limit also keeps the size within the int32_t
  // cast below.
  if (lineSize < rowBytes || lineSize > MaxScanline) return refuse(tif, 8);
  if (!IM_MemCharAlloc(int32_t(lineSize), &scanline)) return refuse(tif, 9);
  const int n = IM_NumChans(image->channels);
  // The count covers the planes as well as the file, so that an RGB file going into RGBA planes
  // has an alpha map to take its constant alpha from.
  const int warning = IM_MapBufsInit(InLut, n > samples ? n : samples, 8, maps);
  const uint8_t alpha = maps[3] ? uint8_t(maps[3][255]) : 255;
  const bool topFirst = o == ORIENTATION_TOPLEFT;
  // sy counts from the bottom. With height 50, sy 5 and dest.h 10, a top-first file starts at row
  // 35, which goes to rectangle row 9, and ends at row 44, which goes to row 0.
  const int32_t first = topFirst ? height - sy - dest.h : sy;
  int recorded = 0;
  // Compressed rows decode only in order from the start of their strip: the rows above the
  // rectangle are read and dropped first.
  if (comp != COMPRESSION_NONE)
    for (int32_t r = 0; r < first && !recorded; ++r)
      if (TIFFReadScanline(tif, scanline, uint32_t(r), 0) < 0) {
        std::snprintf(IMErrBuf, IMErrBufSize, "Could not read line %d.", int(r));
        recorded = 12;
      }
  const int32_t back = SetBackground, w = image->width;
  // Only a read failure ends the loop. An unsupported layout (15) lets it run on, and a later read
  // failure replaces that code with 12.
  for (int32_t r = 0; r < dest.h && recorded != 12; ++r) {
    const int32_t fileRow = first + r;
    if (TIFFReadScanline(tif, scanline, uint32_t(fileRow), 0) < 0) {
      std::snprintf(IMErrBuf, IMErrBufSize, "Could not read line %d.", int(fileRow));
      recorded = 12;
      break;
    }
    // Each sample is mapped in place across the full file width, before any conversion to grey, so
    // the maps work on the file's own channels.
    for (int s = 0; s < samples; ++s)
      IM_MapBufInterleaved(scanline, width, s, samples, maps[s]);
    const int32_t row = topFirst ? dest.h - 1 - r : r;
    switch (image->channels) {
      case 0:
        // The grey value is written over sample 0 of each pixel, which is where the copy below
        // picks it up, still stepping by samples.
        if (samples >= 3)
          IM_RowRGBtoBW(scanline, 0, samples, scanline, 1, samples, scanline, 2, samples, width,
                        scanline, 0, samples);
        IM_CharToFrame(row, image->data, w, 2, &dest, 3, scanline, sx, 0, samples, back,
                       BackClr[0]);
        break;
      case 1:
      case 2:
        // Red, green and blue go to offsets 2, 1 and 0 of a pixel in the planes; a grey file gives
        // sample 0 to all three.
        for (int c = 0; c < 3; ++c)
          IM_CharToFrame(row, image->data, w, 2 - c, &dest, 3, scanline, sx,
                         samples == 1 ? 0 : c, samples, back, BackClr[c]);
        if (image->channels == 2) {
          if (samples == 4)
            IM_CharToFrame(row, image->alpha, w, 2, &dest, 3, scanline, sx, 3, 4, back,
                           BackClr[3]);
          else
            IM_ConstToFrame(row, image->alpha, w, 2, &dest, 3, alpha, back, BackClr[3]);
        }
        break;
      default: recorded = 15;
    }
  }
  IM_MemCharFree(&scanline);
  TIFFClose(tif);
  return recorded ? recorded : warning;
}

int IM_TIFFSave(const char* name, IM_Image* image, IM_Rect* rect) {
  TIFF* tif = openTiff(name, "w", IM_CreateFile(name));
  if (!tif) return 10;
  uint16_t samples, photometric;
  switch (image->channels) {
    case 0: samples = 1, photometric = PHOTOMETRIC_MINISBLACK; break;
    case 1: samples = 3, photometric = PHOTOMETRIC_RGB; break;
    case 2: samples = 4, photometric = PHOTOMETRIC_RGB; break;
    default: TIFFClose(tif); return 4;
  }
  // The tags that describe the layout must be in place before the first scanline is written, since
  // libtiff sizes and encodes the rows by them.
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(rect->w));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(rect->h));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  uint16_t comp;
  switch (image->compression) {
    // An image with no known compression (-1) is written like an uncompressed one.
    case -1:
    case 0: comp = COMPRESSION_NONE; break;
    case 1: comp = COMPRESSION_PACKBITS; break;
    case 2: comp = COMPRESSION_LZW; break;
    default: TIFFClose(tif); return 5;
  }
  TIFFSetField(tif, TIFFTAG_COMPRESSION, comp);
  // With one row a strip, each row is compressed on its own and can be decoded without the rows
  // before it.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_BOTLEFT);
  if (!IM_MemCharAlloc(rect->w * samples, &scanline)) {
    TIFFClose(tif);
    return 9;
  }
  const int warning = IM_MapBufsInit(OutLut, samples, 8, maps);
  int recorded = 0;
  // Rectangle row r is file row r, with no turning round, because the orientation tag says the
  // first row is the bottom one.
  for (int32_t r = 0; r < rect->h; ++r) {
    if (samples == 1) {
      IM_FrameToCharMap(r, image->data, image->width, rect, 2, 3, scanline, 0, 1, maps[0]);
    } else {
      for (int c = 0; c < 3; ++c)
        IM_FrameToCharMap(r, image->data, image->width, rect, 2 - c, 3, scanline, c, samples,
                          maps[c]);
      if (samples == 4)
        IM_FrameToCharMap(r, image->alpha, image->width, rect, 2, 3, scanline, 3, 4, maps[3]);
    }
    if (TIFFWriteScanline(tif, scanline, uint32_t(r), 0) < 0) {
      recorded = 13;
      break;
    }
  }
  IM_MemCharFree(&scanline);
  // The directory is written by the flush; the close cannot report it.
  if (!recorded && TIFFFlush(tif) != 1) recorded = 13;
  TIFFClose(tif);
  return recorded ? recorded : warning;
}

// Any nonzero wish gives 2, which IM_TIFFSave writes as LZW; PackBits (1) is used only when the
// image itself asks for it.
int IM_TIFFCompress(int32_t wanted) { return wanted ? 2 : 0; }
