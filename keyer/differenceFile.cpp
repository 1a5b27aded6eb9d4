// The difference matte's setup files: 1,220 big-endian bytes, a 104-byte header (magic,
// version) and a body of the 23 settings followed by 1,024 reserved bytes.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "base/error.h"
#include "base/library_path.h"
#include "base/message.h"
#include "keyer/difference.h"
#include "platform/bytes/bigendian.h"
#include "shell/library.h"
#include "shell/viewer.h"

namespace {

constexpr int MessageSaving = 343, MessageLoading = 344;
constexpr int ErrorNotSetup = 500, ErrorNewerSetup = 501;
constexpr int BodyFields = 23;

// The 23 fields in file order.
std::vector<int32_t*> fields() {
  std::vector<int32_t*> f{&DifferenceSpace};
  for (int c = 0; c < DiffChannels; ++c) f.push_back(&DifferenceEnable[c]);
  for (int c = 0; c < DiffChannels; ++c) f.push_back(&DifferenceTolerance[c].Value);
  for (int c = 0; c < DiffChannels; ++c) f.push_back(&DifferenceSoftness[c].Value);
  f.push_back(&DifferenceGain[0].Value);
  f.push_back(&DifferenceGain[1].Value);
  f.push_back(&DifferenceLift[0].Value);
  f.push_back(&DifferenceLift[1].Value);
  return f;
}

// The bound of each field after the colour space: enables 0..1, then the number fields' own.
std::pair<int32_t, int32_t> fieldRange(int index) {
  if (index <= DiffChannels) return {0, 1};
  const NumericRecord* r = nullptr;
  const int k = index - 1 - DiffChannels;
  if (k < DiffChannels) r = &DifferenceTolerance[k];
  else if (k < 2 * DiffChannels) r = &DifferenceSoftness[k - DiffChannels];
  else if (k < 2 * DiffChannels + 2) r = &DifferenceGain[k - 2 * DiffChannels];
  else r = &DifferenceLift[k - 2 * DiffChannels - 2];
  return {r->Min, r->Max};
}

void makePath(const char* name, char* path) {
  LibraryMakePath(DifferenceDirectory, DifferenceExtension, name ? name : "", path, LibraryPathSize);
}

bool writeAll(int fd, const std::vector<uint8_t>& bytes, size_t from, size_t count) {
  while (count > 0) {
    const ssize_t n = ::write(fd, bytes.data() + from, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    from += size_t(n), count -= size_t(n);
  }
  return true;
}

// Reads up to `count` bytes; the number read.
size_t readAll(int fd, uint8_t* out, size_t count) {
  size_t got = 0;
  while (got < count) {
    const ssize_t n = ::read(fd, out + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += size_t(n);
  }
  return got;
}

}  // namespace

std::vector<uint8_t> DifferenceEncode() {
  be::Writer w;
  w.u16(DifferenceMagic);
  w.zeros(2);
  w.f32(DifferenceVersion);
  w.zeros(DifferenceHeaderSize - 8);
  for (int32_t* f : fields()) w.i32(*f);
  w.zeros(1024);
  return w.take();
}

void DifferenceSave(char* name) {
  char path[LibraryPathSize];
  makePath(name, path);
  if (!LibraryCheckOverwrite(path)) return;
  MessageDisplay(MessageSaving, path);
  const std::vector<uint8_t> bytes = DifferenceEncode();
  // Made without following a link, owner and mode set on the descriptor.
  LibraryReplacement file(path);
  const int fd = file.fd();
  if (fd < 0) ErrorUnix("%s", path);
  if (!writeAll(fd, bytes, 0, DifferenceHeaderSize) ||
      !writeAll(fd, bytes, DifferenceHeaderSize, bytes.size() - DifferenceHeaderSize)) {
    if (!errno) errno = EIO;
    ErrorUnix("%s", path);
  }
  if (!file.commit()) ErrorUnix("%s", path);
  if (DifferenceViewer && ViewingGetCurrentViewer() == DifferenceViewer) ViewingDraw(1);
  if (DifferenceResult) LibrarySaveProxy(path, DifferenceResult);
}

void DifferenceLoadFile(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) ErrorUnix("%s", path);
  uint8_t bytes[DifferenceFileSize];
  // The magic first: nothing else of a file that is not a setup is read.
  if (readAll(fd, bytes, 2) != 2 || be::get16(bytes) != DifferenceMagic) {
    ::close(fd);
    Error(ErrorNotSetup, path);
  }
  const size_t got = 2 + readAll(fd, bytes + 2, DifferenceFileSize - 2);
  ::close(fd);
  // A version that is no number is no version this reader knows either.
  if (got >= 8 && !(be::getf32(bytes + 4) <= DifferenceVersion)) Error(ErrorNewerSetup, path);
  if (got != size_t(DifferenceFileSize)) Error(ErrorNotSetup, path);
  be::Reader r(bytes + DifferenceHeaderSize, DifferenceFileSize - DifferenceHeaderSize);
  int32_t values[BodyFields];
  for (int32_t& v : values) v = r.i32();
  if (values[0] != 0 && values[0] != 1) Error(ErrorNotSetup, path);
  const std::vector<int32_t*> f = fields();
  for (int i = 0; i < BodyFields; ++i) {
    const auto [lo, hi] = fieldRange(i);
    *f[size_t(i)] = i == 0 ? values[0] : (i <= DiffChannels ? values[i] != 0 : std::clamp(values[i], lo, hi));
  }
  DifferenceRecomputeAll();
}

void DifferenceLoadSilent(char* name) {
  char path[LibraryPathSize];
  makePath(name, path);
  DifferenceLoadFile(path);
}

void DifferenceLoad(char* name) {
  char path[LibraryPathSize];
  makePath(name, path);
  MessageDisplay(MessageLoading, path);
  DifferenceLoadFile(path);
  DifferenceLoadFrame();
  DifferenceComputeMatte();
  if (DifferenceViewer && ViewingGetCurrentViewer() == DifferenceViewer) ViewingDraw(1);
}
