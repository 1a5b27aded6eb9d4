#include "imagefiles/apple.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/bytes/bigendian.h"
#include "base/error.h"
#include "zevezazave/frameGeometry.h"

char AppleFileName[AppleFileNameSize] = "";
int32_t AppleConverted = 0;

namespace {

constexpr uint32_t AppleMagic = 0x00051600;
constexpr uint32_t DataFork = 1;
constexpr size_t LeastPiece = 64 * 1024;

char privateDirectory[AppleFileNameSize / 2 + 16] = "";

bool readBytes(FILE* f, uint8_t* p, size_t n) { return std::fread(p, 1, n, f) == n; }

// The private directory and the name of the temporary file in it, made once a run.
bool makeTemporaryName() {
  if (privateDirectory[0]) return true;
  const char* base = std::getenv("TMPDIR");
  if (!base || !*base) base = "/tmp";
  if (std::strlen(base) > AppleFileNameSize / 2) base = "/tmp";
  std::snprintf(privateDirectory, AppleFileNameSize / 2 + 16, "%s/zelko.XXXXXX", base);
  if (!mkdtemp(privateDirectory)) {
    privateDirectory[0] = 0;
    return false;
  }
  std::snprintf(AppleFileName, sizeof AppleFileName, "%s/zelko.tmpA", privateDirectory);
  return true;
}

void removeTemporary() {
  if (!privateDirectory[0]) return;
  unlink(AppleFileName);
  // The decompressed picture of an import shares the directory.
  char other[AppleFileNameSize];
  std::snprintf(other, sizeof other, "%s/zelko.tmpZ", privateDirectory);
  unlink(other);
  rmdir(privateDirectory);
  privateDirectory[0] = 0;
  AppleFileName[0] = 0;
}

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

}  // namespace

const char* AppleTemporaryDirectory() { return makeTemporaryName() ? privateDirectory : nullptr; }

int read_as_long(FILE* file, uint32_t* value) {
  uint8_t b[4];
  if (!readBytes(file, b, 4)) return 0;
  *value = be::get32(b);
  return 1;
}

int read_as_header(FILE* file, AppleHeader* header) {
  uint8_t b[26];
  if (!readBytes(file, b, sizeof b)) return 0;
  header->magic = be::get32(b);
  header->version = be::get32(b + 4);
  header->entries = be::get16(b + 24);
  return 1;
}

int read_as_entry(FILE* file, AppleEntry* entry) {
  return read_as_long(file, &entry->id) && read_as_long(file, &entry->offset) &&
         read_as_long(file, &entry->length);
}

int read_data_fork(FILE* file, const AppleEntry* entry) {
  struct stat st {};
  if (fstat(fileno(file), &st) != 0) return 0;
  if (uint64_t(entry->offset) + entry->length > uint64_t(st.st_size)) return 0;
  if (!makeTemporaryName()) ErrorUnix("%s", "AppleSingle temporary directory");
  unlink(AppleFileName);
  int fd = open(AppleFileName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) ErrorUnix("%s", AppleFileName);
  if (std::fseek(file, long(entry->offset), SEEK_SET) != 0) {
    close(fd);
    return 0;
  }
  // The work buffer is one frame buffer's size; the fork goes through it in pieces.
  size_t piece = FrameBufferSize > 0 ? size_t(FrameBufferSize) : LeastPiece;
  std::vector<uint8_t> buffer(piece);
  uint32_t left = entry->length;
  while (left) {
    size_t n = left < piece ? left : piece;
    if (!readBytes(file, buffer.data(), n)) {
      close(fd);
      unlink(AppleFileName);
      return 0;
    }
    if (!writeAll(fd, buffer.data(), n)) {
      int e = errno;
      close(fd);
      errno = e;
      ErrorUnix("%s", AppleFileName);
    }
    left -= uint32_t(n);
  }
  if (close(fd) != 0) ErrorUnix("%s", AppleFileName);
  AppleConverted = 1;
  return 1;
}

const char* Apple(const char* path) {
  AppleConverted = 0;
  // Opened without waiting, so that a FIFO or a device named like a picture does not block
  // the program for ever: anything but a plain file goes on as it is, for the image library
  // to refuse.
  const int fd = open(path, O_RDONLY | O_NONBLOCK);
  if (fd < 0) ErrorUnix("%s", path);
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return path;
  }
  FILE* f = fdopen(fd, "rb");
  if (!f) {
    const int e = errno;
    close(fd);
    errno = e;
    ErrorUnix("%s", path);
  }
  AppleHeader header{};
  if (!read_as_header(f, &header) || header.magic != AppleMagic) {
    std::fclose(f);
    return path;
  }
  std::vector<AppleEntry> entries(header.entries);
  bool sound = true;
  try {
    for (auto& e : entries)
      if (!read_as_entry(f, &e)) sound = false;
    for (const auto& e : entries) {
      if (!sound) break;
      if (e.id == DataFork && !read_data_fork(f, &e)) sound = false;
    }
  } catch (...) {
    // A copy that cannot be written (no temporary directory, a full disk) raises: the
    // source goes closed all the same.
    std::fclose(f);
    throw;
  }
  std::fclose(f);
  if (!sound) AppleConverted = 0;
  if (!AppleConverted) Error(530, path);
  return AppleFileName;
}

void AppleInit() { removeTemporary(); }
void AppleUnInit() { removeTemporary(); }
