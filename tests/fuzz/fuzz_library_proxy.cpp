// A file library's proxy picture (a library file's name plus ".p": a 40-byte header and the
// pixels) read into an image buffer of exactly one video frame, as the browser loads it. A
// 24-bit proxy that loads is written again by the library's writer and must load back to
// the same size and pixels.
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/home.h"
#include "imgproc/ip_buffer.h"
#include "shell/library.h"
#include "tests/fuzz/fuzz.h"
#include "zevezazave/frameGeometry.h"

namespace {

struct Loaded {
  int32_t ok = 0;
  int16_t width = -1, height = -1, depth = -1;
  std::vector<uint8_t> pixels;  // rows as the buffer holds them
};

Loaded load(const std::string& name, std::vector<uint8_t>& buffer) {
  Loaded l;
  l.ok = LibraryLoadProxy(name.c_str(), &l.width, &l.height, &l.depth);
  if (l.ok) {
    const size_t row = size_t(l.width) * size_t(l.depth);
    const size_t padded = l.depth == 3 ? (row + 3) & ~size_t(3) : row;
    for (int r = 0; r < l.height; r++)
      l.pixels.insert(l.pixels.end(), buffer.begin() + long(size_t(r) * padded),
                      buffer.begin() + long(size_t(r) * padded + row));
  }
  return l;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<uint8_t> buffer = [] {
    RealUserID = int32_t(getuid());
    RealGroupID = int32_t(getgid());
    FrameWidth = 720;
    FrameHeight = 486;
    FrameDepth = 3;
    FrameByteSize = 720 * 486 * 3;
    LibraryInit();
    return std::vector<uint8_t>(size_t(FrameByteSize));
  }();
  IP_Buffer = buffer.data();
  const std::string proxy = FuzzFile(data, size, "in.key.p");
  const std::string name = proxy.substr(0, proxy.size() - 2);
  const Loaded first = load(name, buffer);
  if (!first.ok) return 0;
  if (first.width <= 0 || first.height <= 0 || first.depth < 1 || first.depth > 4)
    FuzzFail("a proxy loads with sizes the drawer cannot use");
  if (first.depth != LibraryProxyDepth) return 0;
  const std::string again = name.substr(0, name.size() - 6) + "again.key";
  try {
    LibrarySaveProxyData(again.c_str(), first.pixels.data(), first.width, first.height);
  } catch (const ErrorUnwind&) {
    FuzzFail("a proxy that loaded cannot be written again");
  }
  const Loaded second = load(again, buffer);
  if (!second.ok) FuzzFail("a proxy written from a loaded one does not load");
  if (second.width != first.width || second.height != first.height || second.depth != first.depth ||
      second.pixels != first.pixels)
    FuzzFail("a proxy written from a loaded one loads to another picture");
  return 0;
}
