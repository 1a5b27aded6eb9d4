/*
 * Decodes SGI pictures from a copy of the whole file held in memory. Opening by path goes through
 * openDescriptor to openMemory, and parse checks the header and the extent of the tables or pixels
 * before it sets any size. The row calls then decode from that copy and rely on those checks, so
 * they work only after a successful open. A failed open leaves the sizes at 0, which makes later
 * row reads fail. SgiReadPacked runs the whole sequence and returns one packed picture.
 */
#include "platform/image/sgiimage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/bytes/bigendian.h"
#include "platform/bytes/pixel.h"

namespace {

constexpr size_t HeaderBytes = 512;
constexpr uint16_t Magic = 474;

}  // namespace

// The switch has no default, so a compiler can warn when a new status lacks a text; the last
// return serves values outside the enumeration.
const char* SgiStatusText(SgiStatus s) {
  switch (s) {
    case SgiStatus::Ok: return "no error";
    case SgiStatus::CannotOpen: return "cannot open the picture file";
    case SgiStatus::BadHeader: return "not an SGI picture";
    case SgiStatus::Unsupported: return "unsupported SGI picture";
    case SgiStatus::Truncated: return "SGI picture file is short";
    case SgiStatus::BadRow: return "damaged row in SGI picture";
    case SgiStatus::TooLarge: return "SGI picture too large";
  }
  return "unknown SGI picture error";
}

SgiStatus SgiImage::open(const std::string& path, bool anyDepth) {
  // Not blocking: a FIFO or a device is refused below instead of waiting for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    data_.clear();
    width_ = height_ = channels_ = 0;
    return SgiStatus::CannotOpen;
  }
  // The file is read whole in this call, so the descriptor is not needed afterwards.
  SgiStatus s = openDescriptor(fd, anyDepth);
  ::close(fd);
  return s;
}

SgiStatus SgiImage::openDescriptor(int fd, bool anyDepth) {
  // Cleared before anything can fail, so an object used again does not keep the previous picture.
  data_.clear();
  width_ = height_ = channels_ = 0;
  struct stat st {};
  // The check is made on the open descriptor, not the path, so it concerns the very file that is
  // read.
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return SgiStatus::CannotOpen;
  // Beyond the pixel limit this leaves room for the 512-byte header and 8 table bytes for each of
  // 65535 rows in 4 channels, 2097120 bytes.
  if (uint64_t(st.st_size) > SgiMaxPictureBytes + 8ull * 65535 * 4 + 512)
    return SgiStatus::TooLarge;  // larger than any picture that is read whole
  std::vector<uint8_t> bytes(size_t(st.st_size));
  size_t got = 0;
  while (got < bytes.size()) {
    // pread starts at the beginning whatever the descriptor's position, and leaves that position
    // unchanged for the caller.
    ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, off_t(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += size_t(n);
  }
  // A file that shrank while being read gives fewer bytes; parse then judges what is there.
  bytes.resize(got);
  return openMemory(std::move(bytes), anyDepth);
}

SgiStatus SgiImage::openMemory(std::vector<uint8_t> bytes, bool anyDepth) {
  data_ = std::move(bytes);
  SgiStatus s = parse(anyDepth);
  if (s != SgiStatus::Ok) {
    data_.clear();
    width_ = height_ = channels_ = 0;
  }
  return s;
}

SgiStatus SgiImage::parse(bool anyDepth) {
  // The fields up to the channel count end at byte 12. From 12 to 511 bytes the file is called
  // short, before its magic number is looked at.
  if (data_.size() < HeaderBytes) return data_.size() < 12 ? SgiStatus::BadHeader
                                                           : SgiStatus::Truncated;
  const uint8_t* h = data_.data();
  if (be::get16(h) != Magic) return SgiStatus::BadHeader;
  uint8_t storage = h[2], bpc = h[3];
  uint16_t dimension = be::get16(h + 4);
  uint32_t x = be::get16(h + 6), y = be::get16(h + 8), z = be::get16(h + 10);
  uint32_t colormap = be::get32(h + 104);
  if (storage > 1 || dimension < 1 || dimension > 4) return SgiStatus::BadHeader;
  // Dimension 4 is the paint engine's own: a picture of 3 or 4 channels.
  if (dimension == 4 && z != 3 && z != 4) return SgiStatus::BadHeader;
  // Sizes the dimension does not use are ignored, whatever the header holds: dimension 1 with 100
  // x 7 x 3 is read as 100 x 1 x 1. This comes before the zero check, so a 0 in an unused size
  // does no harm.
  if (dimension == 1) y = 1;
  if (dimension < 3) z = 1;
  if (x == 0 || y == 0 || z == 0) return SgiStatus::BadHeader;
  if (colormap != 0) return SgiStatus::Unsupported;
  // With anyDepth 1 or 2 bytes a channel pass, with no limit on channels; without it only 1 byte
  // and at most 4 channels.
  if (anyDepth ? bpc != 1 && bpc != 2 : bpc != 1 || z > 4) return SgiStatus::Unsupported;
  // The tables (RLE) or all rows (verbatim) must be inside the file.
  uint64_t need = storage ? HeaderBytes + 8ull * y * z : HeaderBytes + uint64_t(x) * y * z * bpc;
  // A picture of 100 x 50 with 3 channels of 1 byte needs 512 + 15000 = 15512 bytes verbatim, or
  // 512 + 8 * 150 = 1712 for the header and tables of a run-length one. The run-length rows
  // themselves are checked in decode.
  if (need > data_.size()) return SgiStatus::Truncated;
  width_ = x;
  height_ = y;
  channels_ = z;
  bpc_ = bpc;
  dimension_ = dimension;
  spare_ = be::get32(h + 20);
  rle_ = storage == 1;
  return SgiStatus::Ok;
}

SgiStatus SgiImage::readRow(uint32_t y, uint32_t channel, uint8_t* out) const {
  // A 2-byte value would lose its high byte in an 8-bit row.
  if (bpc_ != 1) return SgiStatus::Unsupported;
  return decode(y, channel, out);
}

SgiStatus SgiImage::readRow16(uint32_t y, uint32_t channel, uint16_t* out) const {
  return decode(y, channel, out);
}

// One row of one channel, verbatim or run-length; every run is bounded by the row's bytes
// in the file and by the width, so a damaged row is refused instead of read or written past.
template <typename T>
SgiStatus SgiImage::decode(uint32_t y, uint32_t channel, T* out) const {
  // Also refuses every row after a failed open, when the height is 0.
  if (y >= height_ || channel >= channels_) return SgiStatus::BadRow;
  const size_t index = size_t(channel) * height_ + y;
  const uint8_t* base = data_.data();
  auto value = [this](const uint8_t* p) -> T {
    return bpc_ == 2 ? T(be::get16(p)) : T(*p);
  };
  if (!rle_) {
    // Needs no check against the file size, since parse has made sure that all verbatim rows are
    // present.
    const uint8_t* p = base + HeaderBytes + index * width_ * bpc_;
    // The 8-bit form is reached only through readRow, which admits 1-byte channels alone, so bytes
    // can be copied as they are.
    if constexpr (sizeof(T) == 1) {
      std::memcpy(out, p, width_);
    } else {
      for (uint32_t i = 0; i < width_; ++i) out[i] = value(p + size_t(i) * bpc_);
    }
    return SgiStatus::Ok;
  }
  const uint8_t* tables = base + HeaderBytes;
  uint64_t start = be::get32(tables + 4 * index);
  uint64_t length = be::get32(tables + 4 * (size_t(height_) * channels_ + index));
  // Both are 32-bit values held in 64 bits, so the sum cannot wrap.
  if (start + length > data_.size()) return SgiStatus::Truncated;
  const uint8_t* p = base + start;
  const uint8_t* end = p + length;
  size_t done = 0;
  // Ends on a zero count or when too few bytes are left for another code. A missing end mark is
  // accepted if the row is full.
  while (size_t(end - p) >= bpc_) {
    uint32_t code = bpc_ == 2 ? be::get16(p) : *p;
    p += bpc_;
    size_t count = code & 0x7f;
    if (count == 0) break;
    if (count > width_ - done) return SgiStatus::BadRow;
    // With the high bit set, count separate values follow; otherwise one value is repeated. For
    // width 8 the bytes 83 01 02 03 05 09 00 give 1 2 3, then five 9s, then the end.
    if (code & 0x80) {
      if (count * bpc_ > size_t(end - p)) return SgiStatus::BadRow;
      for (size_t i = 0; i < count; ++i, p += bpc_) out[done + i] = value(p);
    } else {
      if (size_t(end - p) < bpc_) return SgiStatus::BadRow;
      T v = value(p);
      p += bpc_;
      for (size_t i = 0; i < count; ++i) out[done + i] = v;
    }
    done += count;
  }
  // A row that ends early is refused too; by then the output may be partly written, so callers
  // must drop it on failure.
  return done == width_ ? SgiStatus::Ok : SgiStatus::BadRow;
}

// Looks at the table entries without decoding, so passing does not mean that the rows are sound;
// decode can still refuse them. Verbatim rows were already covered by parse.
SgiStatus SgiImage::checkRows() const {
  if (!rle_) return SgiStatus::Ok;
  const uint8_t* tables = data_.data() + HeaderBytes;
  const size_t rows = size_t(height_) * channels_;
  // Each packet gives at most 127 pixels and holds at least two bytes.
  const uint64_t least = 2 * bpc_ * ((uint64_t(width_) + 126) / 127);
  for (size_t i = 0; i < rows; ++i) {
    uint64_t start = be::get32(tables + 4 * i);
    uint64_t length = be::get32(tables + 4 * (rows + i));
    if (start + length > data_.size()) return SgiStatus::Truncated;
    // For width 200 with 1-byte channels a row needs at least two packets, so fewer than 4 bytes
    // cannot fill it.
    if (length < least) return SgiStatus::BadRow;
  }
  return SgiStatus::Ok;
}

SgiStatus SgiImage::readPackedRow(uint32_t y, uint32_t* out) const {
  if (bpc_ != 1 || channels_ > 4) return SgiStatus::Unsupported;
  std::vector<uint8_t> rows(size_t(width_) * channels_);
  // The channels are decoded one after another into planes of width_ bytes. The output is touched
  // only once all of them succeed.
  for (uint32_t c = 0; c < channels_; ++c) {
    SgiStatus s = readRow(y, c, rows.data() + size_t(c) * width_);
    if (s != SgiStatus::Ok) return s;
  }
  const uint8_t* c0 = rows.data();
  const uint8_t* c1 = c0 + width_;
  const uint8_t* c2 = c1 + width_;
  const uint8_t* c3 = c2 + width_;
  for (size_t i = 0; i < width_; ++i) {
    // One or two channels repeat the first as grey. The fourth component is the last channel of a
    // 2- or 4-channel picture, and 255 where there is none.
    switch (channels_) {
      case 1: out[i] = px::pack(c0[i], c0[i], c0[i], 255); break;
      case 2: out[i] = px::pack(c0[i], c0[i], c0[i], c1[i]); break;
      case 3: out[i] = px::pack(c0[i], c1[i], c2[i], 255); break;
      default: out[i] = px::pack(c0[i], c1[i], c2[i], c3[i]); break;
    }
  }
  return SgiStatus::Ok;
}

SgiStatus SgiReadPacked(const std::string& path, SgiPicture& out) {
  // Emptied first and filled only after the last row, so a failure at any point leaves an empty
  // picture, never a partial one.
  out = SgiPicture{};
  SgiImage image;
  SgiStatus s = image.open(path);
  if (s != SgiStatus::Ok) return s;
  size_t pixels = size_t(image.width()) * image.height();
  // Compared in pixels, each taking four bytes once packed, whatever the channel count in the
  // file.
  if (pixels > SgiMaxPictureBytes / sizeof(uint32_t)) return SgiStatus::TooLarge;
  // A header may claim far more than the file holds: no room is made before the rows are.
  s = image.checkRows();
  if (s != SgiStatus::Ok) return s;
  std::vector<uint32_t> all(pixels);
  // Rows keep the file's order: row y starts at pixel y * width.
  for (uint32_t y = 0; y < image.height(); ++y) {
    s = image.readPackedRow(y, all.data() + size_t(y) * image.width());
    if (s != SgiStatus::Ok) return s;
  }
  out.width = image.width();
  out.height = image.height();
  out.channels = image.channels();
  out.pixels = std::move(all);
  return SgiStatus::Ok;
}
