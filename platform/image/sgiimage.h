// Reader of SGI image files (the published big-endian format): verbatim and RLE storage.
// The menus' pictures take 8 bits per channel and 1 to 4 channels; the image library's
// open-image calls (platform/image/image.h) also take 16-bit channels and any channel count. Rows are numbered from the bottom, as in the file.
// Every offset, length and size in the file is checked before use; a damaged or hostile file
// is refused with a status, never read past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class SgiStatus {
  Ok = 0,
  CannotOpen,    // the file cannot be opened or read
  BadHeader,     // wrong magic, zero size, unknown storage or dimension
  Unsupported,   // 16-bit channels, more than 4 channels, colour-mapped files
  Truncated,     // rows or offset tables lie beyond the end of the file
  BadRow,        // an RLE row decodes to more or fewer pixels than the width
  TooLarge,      // the whole picture would exceed SgiMaxPictureBytes
};

const char* SgiStatusText(SgiStatus s);

// Limit on the packed pixels that SgiReadPacked allocates for one picture (the headers allow
// 65535 x 65535 pixels, which a few kilobytes of RLE rows can claim); files are refused
// beyond it and the largest offset tables.
constexpr size_t SgiMaxPictureBytes = size_t(1) << 30;

// An opened picture: the whole file held in memory, rows decoded on demand.
class SgiImage {
 public:
  // `anyDepth` also accepts 2 bytes a channel and more than 4 channels.
  SgiStatus open(const std::string& path, bool anyDepth = false);
  // The same from a descriptor the caller opened (and closes): a regular file, read whole
  // from its start.
  SgiStatus openDescriptor(int fd, bool anyDepth = false);
  SgiStatus openMemory(std::vector<uint8_t> bytes, bool anyDepth = false);

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  uint32_t channels() const { return channels_; }
  bool rle() const { return rle_; }
  uint32_t bytesPerChannel() const { return bpc_; }
  uint32_t dimension() const { return dimension_; }
  // The header's spare word (bytes 20 to 23), which paste files use for their origin.
  uint32_t spare() const { return spare_; }

  // Channel `channel` of row `y` (0 = bottom) into out[0..width-1].
  SgiStatus readRow(uint32_t y, uint32_t channel, uint8_t* out) const;
  // The same for any depth, one value an element.
  SgiStatus readRow16(uint32_t y, uint32_t channel, uint16_t* out) const;
  // Row `y` as packed 0xAABBGGRR values: one channel is grey (r = g = b), two are grey and
  // alpha, three are red, green, blue, four add alpha; alpha is 255 where the file has none.
  SgiStatus readPackedRow(uint32_t y, uint32_t* out) const;
  // Every row of an RLE picture inside the file and long enough to give its width.
  SgiStatus checkRows() const;

 private:
  SgiStatus parse(bool anyDepth);
  template <typename T>
  SgiStatus decode(uint32_t y, uint32_t channel, T* out) const;
  std::vector<uint8_t> data_;
  uint32_t width_ = 0, height_ = 0, channels_ = 0, bpc_ = 1, dimension_ = 3, spare_ = 0;
  bool rle_ = false;
};

// A whole picture as packed 0xAABBGGRR pixels, rows bottom first.
struct SgiPicture {
  uint32_t width = 0, height = 0, channels = 0;
  std::vector<uint32_t> pixels;
};

SgiStatus SgiReadPacked(const std::string& path, SgiPicture& out);
