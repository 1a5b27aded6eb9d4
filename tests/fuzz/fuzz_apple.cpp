// AppleSingle-wrapped pictures as an import unwraps them before the picture reader sees them:
// the header, the entry table and the data fork copied through a small work buffer. The
// answer is checked against the entries read here on their own: a file without the wrapping's
// magic is passed on as it is, one whose table or data fork lies outside the file (or that
// has no data fork) is refused with 530, and an unwrapped file holds exactly the bytes of the
// last data fork.
#include <cstring>
#include <string>
#include <vector>

#include "base/error.h"
#include "imagefiles/apple.h"
#include "platform/bytes/bigendian.h"
#include "tests/fuzz/fuzz.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr uint32_t Magic = 0x00051600;
constexpr size_t HeaderBytes = 26, EntryBytes = 12;

enum class Want { Passed, Refused, Unwrapped };

// What the unwrapping must do with the file, and the fork it must give.
Want expected(const uint8_t* data, size_t size, std::string& fork) {
  if (size < HeaderBytes || be::get32(data) != Magic) return Want::Passed;
  const size_t entries = be::get16(data + 24);
  if (size < HeaderBytes + EntryBytes * entries) return Want::Refused;
  bool found = false;
  for (size_t i = 0; i < entries; ++i) {
    const uint8_t* e = data + HeaderBytes + EntryBytes * i;
    if (be::get32(e) != 1) continue;
    const uint64_t offset = be::get32(e + 4), length = be::get32(e + 8);
    if (offset + length > size) return Want::Refused;
    fork.assign(reinterpret_cast<const char*>(data + offset), size_t(length));
    found = true;
  }
  return found ? Want::Unwrapped : Want::Refused;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Forks longer than the work buffer go through it in several pieces.
  FrameBufferSize = 100;
  const std::string path = FuzzFile(data, size, "fuzz.as");
  std::string fork;
  const Want want = expected(data, size, fork);
  int error = 0;
  const char* got = nullptr;
  try {
    got = Apple(path.c_str());
  } catch (const ErrorUnwind& e) {
    error = e.number;
  }
  switch (want) {
    case Want::Passed:
      if (error || !got || path != got || AppleConverted) FuzzFail("a plain file was not passed on as it is");
      break;
    case Want::Refused:
      if (error != 530 || AppleConverted) FuzzFail("a file whose entries lie was not refused with 530");
      break;
    case Want::Unwrapped:
      if (error || !got || std::strcmp(got, AppleFileName) != 0 || !AppleConverted)
        FuzzFail("a sound file was not unwrapped");
      FuzzSame(fork, FuzzReadAll(got), "the unwrapped file is not the data fork");
      break;
  }
  AppleUnInit();
  return 0;
}
