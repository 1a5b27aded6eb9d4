// The WSD's answers over its remote login: the first input byte picks the exchange (a load
// or a save of one small frame, or the session's "where"), the rest is everything the
// recorder says in it. A load that succeeds holds the bytes after the recorder's first one;
// a location the session takes is the number after "Frame #" in the answer's one read; a
// failed transfer ends its connection.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/error.h"
#include "ddr/ethernet.h"
#include "ddr/wsd_control.h"
#include "tests/fuzz/fuzz.h"
#include "tests/fuzz/fuzz_peer.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr int32_t Bytes = 32;

void transfer(const uint8_t* data, size_t size, bool load) {
  static char host[] = "recorder";
  EthernetFunctionStruct* r = nullptr;
  EthernetWsdInit(host, 0, 0, &r);
  auto* s = static_cast<EthernetWsdState*>(r->state);
  s->frameBytes = Bytes;
  FuzzPeer peer(data, size);
  s->socket = peer.driver();
  std::vector<uint8_t> frame(Bytes, 0x5a);  // exactly the frame: a longer write is caught
  bool done = false;
  try {
    (load ? EthernetWsdRead : EthernetWsdWrite)(r, 0, frame.data());
    done = true;
  } catch (const ErrorUnwind&) {
  }
  if (done != (s->socket == peer.driver())) FuzzFail("a transfer that failed kept its connection, or one that succeeded lost it");
  if (s->socket != peer.driver()) peer.closedByDriver();
  if (done && load && (size < size_t(Bytes) + 1 || std::memcmp(frame.data(), data + 1, Bytes) != 0))
    FuzzFail("the loaded frame is not the bytes after the recorder's first");
  std::free(const_cast<char*>(r->name));
  std::free(r->state);
  std::free(r);
}

void location(const uint8_t* data, size_t size) {
  FuzzPeer peer(data, size);
  static char port[] = "recorder";
  DdrFunctionStruct* d = nullptr;
  WsdInit(port, 0, 0, &d);
  EthernetWsdLink = 1;
  EthernetWsdSSocket = peer.driver();
  const int32_t preset = -7;
  int32_t frame = preset;
  try {
    WsdLocationRequest(d, &frame);
  } catch (const ErrorUnwind&) {
  }
  if (std::memchr(EthernetWsdSReply, 0, sizeof EthernetWsdSReply) == nullptr) FuzzFail("the answer is not ended");
  if (frame != preset) {
    const char* mark = std::strstr(EthernetWsdSReply, "Frame #");
    errno = 0;
    const long long v = mark ? std::strtoll(mark + 7, nullptr, 10) : preset;
    if (!mark || errno == ERANGE || v != frame) FuzzFail("the location is not the number after \"Frame #\"");
  }
  WsdUnInit(d);
  peer.closedByDriver();
  std::free(const_cast<char*>(d->name));
  std::free(d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  static const bool once = [] {
    ErrorRead(ZELKO_SOURCE_DIR "/home/bin/res/error.res");
    FrameWidth = 4;  // the transfer buffers hold the small frame
    FrameHeight = 2;
    return true;
  }();
  (void)once;
  switch (data[0] % 3) {
    case 0: transfer(data + 1, size - 1, true); break;
    case 1: transfer(data + 1, size - 1, false); break;
    default: location(data + 1, size - 1); break;
  }
  return 0;
}
