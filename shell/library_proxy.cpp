// The proxy pictures of library files: a 208-pixel-wide 3 x 3 mean of the frame, kept in the
// library file's name plus ".p" behind a 40-byte big-endian header.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "imgproc/ip_buffer.h"
#include "platform/bytes/bigendian.h"
#include "base/error.h"
#include "shell/library.h"
#include "shell/neighbours.h"
#include "shell/viewer.h"
#include "zevezazave/frameGeometry.h"

namespace {

size_t paddedRow(int32_t width, int bytes) {
  const size_t n = size_t(width) * size_t(bytes);
  return bytes == 3 ? (n + 3) & ~size_t(3) : n;
}

// Proxy pixel (i, j) is the per-byte mean of the 3 x 3 source pixels whose lower-left corner
// is (i x xs / 256, j x ys / 256), steps in 8.8 fixed point. The source holds `rows` rows
// of `width` 24-bit pixels from `firstRow` on; a block running past the source's last
// column or row repeats it.
void generate(const uint8_t* frame, int32_t width, int32_t firstRow, int32_t rows, uint8_t* proxy) {
  const int32_t pw = LibraryProxyWidth, ph = LibraryProxyHeight;
  if (pw <= 0 || ph <= 0 || width <= 0 || rows <= 0) return;
  const int32_t xs = width * 256 / pw, ys = rows * 256 / ph;
  const size_t row = paddedRow(width, 3);
  for (int32_t j = 0; j < ph; ++j) {
    const int32_t y0 = j * ys / 256;
    uint8_t* out = proxy + size_t(j) * size_t(pw) * 3;
    for (int32_t i = 0; i < pw; ++i) {
      const int32_t x0 = i * xs / 256;
      int sum[3] = {0, 0, 0};
      for (int dy = 0; dy < 3; ++dy) {
        const uint8_t* line = frame + size_t(firstRow + std::min(y0 + dy, rows - 1)) * row;
        for (int dx = 0; dx < 3; ++dx) {
          const uint8_t* p = line + size_t(std::min(x0 + dx, width - 1)) * 3;
          sum[0] += p[0];
          sum[1] += p[1];
          sum[2] += p[2];
        }
      }
      for (int c = 0; c < 3; ++c) out[size_t(i) * 3 + size_t(c)] = uint8_t(sum[c] / 9);
    }
  }
}

void saveFrom(const char* path, void (*make)(const void*, void*), const void* frame) {
  if (ShellNeighbours.CurrentKelmariProxy) *ShellNeighbours.CurrentKelmariProxy = -1;
  const size_t bytes = size_t(std::max<int>(LibraryProxyWidth, 0)) *
                       size_t(std::max<int>(LibraryProxyHeight, 0)) * 3;
  // Until the frame-buffer memory has reserved the proxy buffer, a buffer of our own.
  std::vector<uint8_t> own;
  void* into = ProxyBuffer;
  if (!into || size_t(ProxyBufferSize) < bytes) {
    own.resize(bytes);
    into = own.data();
  }
  make(frame, into);
  LibrarySaveProxyData(path, into, LibraryProxyWidth, LibraryProxyHeight);
}

bool readAll(int fd, uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t r = read(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= size_t(r);
  }
  return true;
}

bool writeAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
  }
  return true;
}

}  // namespace

void LibraryGenerateProxy(const void* frame, void* proxy) {
  if (!frame) Error(8);
  generate(static_cast<const uint8_t*>(frame), FrameWidth, 0, FrameHeight,
           static_cast<uint8_t*>(proxy));
}

void LibraryGenerateProxyTile(const void* frame, void* proxy) {
  if (!frame) Error(8);
  // Only the rows the viewer shows: the top n rows of the frame buffer.
  const int32_t n = std::min<int32_t>(FrameBufferHeight, ViewingFrameBufferYY - ViewingFrameBufferY - 1);
  if (n <= 0) return;
  generate(static_cast<const uint8_t*>(frame), FrameBufferWidth, FrameBufferHeight - n, n,
           static_cast<uint8_t*>(proxy));
}

void LibrarySaveProxy(const char* path, const void* frame) {
  saveFrom(path, LibraryGenerateProxy, frame);
}

void LibrarySaveProxyTile(const char* path, const void* frame) {
  saveFrom(path, LibraryGenerateProxyTile, frame);
}

// The pixels are written as generated, three bytes each, and the header says so whatever
// the partition's depth: reader and writer agree on the depth the file carries.
void LibrarySaveProxyData(const char* path, const void* pixels, int16_t width, int16_t height) {
  const std::string name = std::string(path) + ProxyFileExtension;
  LibraryReplacement file(name.c_str());
  const int fd = file.fd();
  if (fd < 0) ErrorUnix("%s", name.c_str());
  uint8_t header[LibraryProxyHeaderSize] = {};
  be::put16(header, LibraryProxyMagic);
  be::putf32(header + 4, LibraryProxyVersion);
  be::put16(header + 8, uint16_t(width));
  be::put16(header + 10, uint16_t(height));
  be::put16(header + 12, uint16_t(LibraryProxyDepth));
  const size_t bytes = size_t(std::max<int>(width, 0)) * size_t(std::max<int>(height, 0)) *
                       size_t(LibraryProxyDepth);
  const bool ok = writeAll(fd, header, sizeof header) &&
                  writeAll(fd, static_cast<const uint8_t*>(pixels), bytes);
  if (!ok || !file.commit()) ErrorUnix("%s", name.c_str());
  LibrarySetPermissions(name.c_str());
}

int32_t LibraryLoadProxy(const char* name, int16_t* width, int16_t* height, int16_t* depth) {
  const std::string path = std::string(name) + ProxyFileExtension;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return 0;
  uint8_t header[LibraryProxyHeaderSize];
  int32_t result = 0;
  if (readAll(fd, header, sizeof header) && be::get16(header) == LibraryProxyMagic &&
      be::getf32(header + 4) == LibraryProxyVersion) {
    const int16_t w = int16_t(be::get16(header + 8)), h = int16_t(be::get16(header + 10));
    const int16_t d = int16_t(be::get16(header + 12));
    // Sizes from the file are checked before anything is read: positive, a pixel size the
    // drawer knows, and a picture, rows padded as frame rows are, that fits the frame.
    const bool sane = w > 0 && h > 0 && d >= 1 && d <= 4 && IP_Buffer &&
                      uint64_t(paddedRow(w, d)) * uint64_t(h) <= uint64_t(std::max(FrameByteSize, 0));
    if (sane) {
      const size_t in = size_t(w) * size_t(d), out = paddedRow(w, d);
      auto* dst = static_cast<uint8_t*>(IP_Buffer);
      bool ok = true;
      for (int32_t r = 0; r < h && ok; ++r) ok = readAll(fd, dst + size_t(r) * out, in);
      if (ok) {
        *width = w;
        *height = h;
        *depth = d;
        result = 1;
      }
    }
  }
  close(fd);
  return result;
}
