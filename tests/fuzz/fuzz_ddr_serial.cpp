// The answers of the recorders on a serial line, over a local socket standing in for the
// line: the first input byte picks the recorder (an A65 counting in fields, an A66, or the
// Accom's panel), the rest is what it answers. The A65 and A66 answer "where" with a text
// field and a number field; a location the driver takes is the number field, digits only.
// The panel's acknowledgements are read into a buffer of the limit and its ending zero,
// never past it, and the count is what the buffer holds.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/error.h"
#include "ddr/a65.h"
#include "ddr/accom.h"
#include "tests/fuzz/fuzz.h"
#include "tests/fuzz/fuzz_peer.h"

namespace {

void location(const uint8_t* data, size_t size, int32_t version) {
  FuzzPeer peer(data, size);
  DdrFunctionStruct d = A65Functions;
  d.descriptor = peer.driver();
  d.version = version;
  const int32_t preset = -7;
  int32_t frame = preset;
  try {
    const int32_t silent = A65LocationRequest(&d, &frame);
    if (silent && frame != preset) FuzzFail("a silent recorder moved the location");
  } catch (const ErrorUnwind&) {
  }
  if (frame != preset && frame < 0) FuzzFail("a location of digits came out negative");
}

void acknowledgements(const uint8_t* data, size_t size) {
  if (size < 1) return;
  const int32_t acks = 1 + data[0] % 4, limit = 1 + data[0] / 4 % 64;
  FuzzPeer peer(data + 1, size - 1);
  AccomHandle = peer.driver();
  std::vector<char> buffer(size_t(limit) + 1, 'x');  // exactly the limit and the zero byte
  FuzzQuiet quiet;  // the driver echoes what it reads
  try {
    const int32_t stored = AccomReadAck(buffer.data(), acks, limit);
    if (stored < 0 || stored > limit || buffer[size_t(stored)] != 0) FuzzFail("the count is not what the buffer holds");
  } catch (const ErrorUnwind&) {
    // A socket takes no line settings: switching the receiver off after the read fails.
  }
  AccomHandle = -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  static const bool once = [] {
    ErrorRead(ZELKO_SOURCE_DIR "/home/bin/res/error.res");
    A65Nap = [](long) { return 0L; };
    AccomNap = [](long) { return 0L; };
    return true;
  }();
  (void)once;
  switch (data[0] % 3) {
    case 0: location(data + 1, size - 1, 130); break;
    case 1: location(data + 1, size - 1, 140); break;
    default: acknowledgements(data + 1, size - 1); break;
  }
  return 0;
}
