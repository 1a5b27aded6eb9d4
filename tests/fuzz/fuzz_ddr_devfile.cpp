// The answers of the recorders on raw device files: the first input byte picks the recorder
// (the WSD or the Accom on a SCSI device file, the WSD on the GIO bus), the rest is a script
// of what each read of the device gives in turn: two bytes (big-endian) of how many bytes it
// moves, at most what was asked (0xFFFF: the read fails), then those bytes (zeros where the
// input ends). Once the script ends the device reads as ended. Writes all go through.
// Whatever the counts, a frame load stays inside its buffer, succeeds only with the whole
// frame moved, and a failed one leaves the device closed.
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "base/error.h"
#include "ddr/scsi_drivers.h"
#include "ddr/transfer.h"
#include "platform/devfile/devfile.h"
#include "tests/fuzz/fuzz.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr char Device[] = "/dev/fuzz/rdsk";

class Script : public DevFileTarget {
 public:
  const uint8_t* at = nullptr;
  const uint8_t* end = nullptr;
  uint64_t readBytes = 0;

  ssize_t read(int64_t, uint8_t* to, size_t bytes) override {
    if (end - at < 2) return 0;
    const size_t count = size_t(at[0]) << 8 | at[1];
    at += 2;
    if (count == 0xFFFF) {
      errno = EIO;
      return -1;
    }
    const size_t n = std::min(count, bytes), given = std::min(n, size_t(end - at));
    std::memcpy(to, at, given);
    std::memset(to + given, 0, n - given);
    at += given;
    readBytes += n;
    return ssize_t(n);
  }
  ssize_t write(int64_t, const uint8_t*, size_t bytes) override { return ssize_t(bytes); }
};

Script& script() {
  static Script* s = [] {
    auto made = std::make_shared<Script>();
    DevFileRegister(Device, made);
    return made.get();
  }();
  return *s;
}

char* name(const char* label) {
  static char text[TransferNameSize];
  std::snprintf(text, sizeof text, "%s|%s", label, Device);
  return text;
}

// Loads frames 0 and 1 through a record whose frames are `bytes` long; the device must be
// closed (fd 0) after a failure and the whole frame moved for a success.
template <class State>
void load(ScsiFunctionStruct* r, State& s, int32_t bytes) {
  std::vector<uint8_t> frame(static_cast<size_t>(bytes));  // exactly the frame
  for (int32_t i = 0; i < 2; ++i) {
    const uint64_t before = script().readBytes;
    bool done = false;
    try {
      if (i == 0) r->op.OpenRead(r, 5);
      r->op.Read(r, i, frame.data());
      done = true;
    } catch (const ErrorUnwind&) {
    }
    if (!done && s.fd != 0) FuzzFail("a failed load left the device open");
    if (done && script().readBytes - before < uint64_t(bytes)) FuzzFail("a frame loaded from less than a frame");
    if (!done) break;
  }
  r->op.CloseRead(r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 8192) return 0;
  static const bool once = [] {
    ErrorRead(ZELKO_SOURCE_DIR "/home/bin/res/error.res");
    FrameWidth = 32;  // the transfer buffers hold the small frames
    FrameHeight = 32;
    giobuff = static_cast<uint8_t*>(std::aligned_alloc(4096, 4096));
    GioBufferPages = 1;
    return true;
  }();
  (void)once;
  Script& device = script();
  device.at = data + 1;
  device.end = data + size;
  ScsiFunctionStruct* r = nullptr;
  switch (data[0] % 3) {
    case 0: {
      ScsiWsdInit(name("wsd"), 1, 1, 100, &r);  // 525 lines: no rest before a frame
      auto& s = *static_cast<ScsiWsdState*>(r->state);
      s.blocks = 2;
      s.padded = 1024;
      load(r, s, s.padded);
      std::free(s.device);
      break;
    }
    case 1: {
      ScsiAccomInit(name("accom"), 1, 0, 100, &r);
      auto& s = *static_cast<ScsiAccomState*>(r->state);
      s.blocks = 2;
      load(r, s, s.blocks * 512);
      std::free(s.device);
      break;
    }
    default: {
      GioWsdInit(name("gio"), 0, 100, &r);
      auto& s = *static_cast<GioWsdState*>(r->state);
      s.pages = 1;
      s.frameBytes = 4096;
      load(r, s, s.frameBytes);
      std::free(s.device);
      break;
    }
  }
  ScsiDriverFree(r);
  return 0;
}
