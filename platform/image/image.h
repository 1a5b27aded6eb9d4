// The open-image calls of the SGI image library: a picture file opened for reading (rows
// decoded on demand from the decoder of sgiimage.h) or for writing (rows kept until iclose,
// which writes the 512-byte header, the rows verbatim or run-length with their offset and
// length tables). Rows are numbered from the bottom, channels are planes 0 (red or grey) to
// zsize - 1. Failures are reported through the error handler and the return values.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/image/sgiimage.h"

// Storage types: high byte run-length (1) or verbatim (0), low byte the bytes a channel.
constexpr uint32_t IMAGIC = 474;
constexpr uint32_t RLE(uint32_t bpp) { return 0x0100 | bpp; }
constexpr uint32_t VERBATIM(uint32_t bpp) { return 0x0000 | bpp; }
constexpr uint32_t ITYPE_RLE = 0x0100;

struct IMAGE {
  uint32_t type = 0;  // storage type as above
  uint32_t dim = 0;
  uint32_t xsize = 0, ysize = 0, zsize = 0;
  // The header's spare word (bytes 20 to 23): the file's after iopen for reading; written
  // at iclose (0 unless the caller sets it).
  uint32_t spare = 0;
  // Reading: the decoded file; writing: the descriptor and the rows given so far.
  SgiImage reader;
  bool writing = false;
  int fd = -1;
  std::vector<std::vector<uint16_t>> rows;  // zsize * ysize rows of xsize values
};

// Opens `file` for reading ("r", the further arguments unused) or creates it for writing
// ("w"): storage type, dimension 1 to 3 (or 4, the paint engine's, with 3 or 4 channels),
// sizes 1 to 65535 and 1 or 2 bytes a channel.
// Null on failure, after calling the error handler.
IMAGE* iopen(const char* file, const char* mode, uint32_t type = 0, uint32_t dim = 0,
             uint32_t xsize = 0, uint32_t ysize = 0, uint32_t zsize = 0);
// The same on a descriptor the caller has opened: for writing ("w") iclose closes it; for
// reading ("r", the further arguments unused) the picture is read whole at once and the
// descriptor stays the caller's.
IMAGE* fiopen(int fd, const char* mode, uint32_t type = 0, uint32_t dim = 0, uint32_t xsize = 0,
              uint32_t ysize = 0, uint32_t zsize = 0);
// Row y of channel z into (or from) xsize values; 0, or -1 after calling the handler.
int getrow(IMAGE* image, uint16_t* buffer, uint32_t y, uint32_t z);
int putrow(IMAGE* image, const uint16_t* buffer, uint32_t y, uint32_t z);
// Writes a picture opened for writing and frees the record: 0, or -1 when writing or
// closing failed.
int iclose(IMAGE* image);
// The handler every failure is reported to (with a one-line text); null restores the
// default, which prints the text on standard error.
void i_seterror(void (*handler)(const char* text));
