// The A66's and A60's answers over the remote shell: the first input byte picks the exchange
// (a load or a save of one small frame by rcp, of either recorder, or a command of the A66's
// session asking where the recorder stands), the rest is everything the recorder says in it.
// Whatever the status bytes, the "C" line and the data, a load never writes past the frame,
// a load that succeeds has taken the frame the recorder announced, and a location is either
// left as it was or the number the answer begins with.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/error.h"
#include "ddr/a65.h"
#include "ddr/ethernet.h"
#include "tests/fuzz/fuzz.h"
#include "tests/fuzz/fuzz_peer.h"

namespace {

constexpr int32_t Width = 8, Height = 2, Bytes = Width * Height * 2;

EthernetFunctionStruct* recorder(bool a60) {
  static char host[] = "recorder";
  EthernetFunctionStruct* r = nullptr;
  if (a60) EthernetA60Init(host, 0, 0, &r);
  else EthernetA66Init(host, 0, 0, &r);
  auto* s = static_cast<EthernetA66State*>(r->state);
  s->width = Width;
  s->height = Height;
  s->frameBytes = Bytes;
  return r;
}

void release(EthernetFunctionStruct* r) {
  std::free(const_cast<char*>(r->name));
  std::free(r->state);
  std::free(r);
}

// The frame bytes a well-formed answer to "rcp -f" carries: after the status byte (A66 only)
// and the "C" line, the next Bytes bytes.
bool announced(const uint8_t* data, size_t size, bool a60, const uint8_t* frame) {
  size_t at = a60 ? 0 : 1;
  const uint8_t* end = static_cast<const uint8_t*>(std::memchr(data + at, '\n', size - at));
  if (!end) return false;
  at = size_t(end - data) + 1;
  return size - at >= size_t(Bytes) && std::memcmp(data + at, frame, Bytes) == 0;
}

void location(const uint8_t* data, size_t size) {
  FuzzPeer peer(data, size);
  EthernetA66SInit("recorder");
  EthernetA66SSocket = peer.driver();
  const int32_t preset = -7;
  int32_t frame = preset;
  try {
    A66EtherLocationRequest(nullptr, &frame);
  } catch (const ErrorUnwind&) {
    EthernetA66SClose();
  }
  peer.closedByDriver();  // the session ends its connection after every command
  if (EthernetA66SSocket.load() != 0) FuzzFail("the session's connection is left open");
  if (std::memchr(EthernetA66SReply, 0, sizeof EthernetA66SReply) == nullptr) FuzzFail("the answer is not ended");
  if (frame == preset) return;
  errno = 0;
  const long long v = std::strtoll(EthernetA66SReply, nullptr, 10);
  if (errno == ERANGE || v != frame) FuzzFail("the location is not the number the answer begins with");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  static const bool once = [] {
    ErrorRead(ZELKO_SOURCE_DIR "/home/bin/res/error.res");
    EthernetA66Nap = [](long) { return 0L; };
    return true;
  }();
  (void)once;
  const int what = data[0] % 5;
  ++data;
  --size;
  if (what == 4) {
    location(data, size);
    return 0;
  }
  const bool a60 = what % 2 == 1, load = what < 2;
  EthernetFunctionStruct* r = recorder(a60);
  FuzzPeer peer(data, size);
  std::vector<uint8_t> frame(Bytes, 0x5a);  // exactly the frame: a longer write is caught
  bool done = false;
  try {
    if (load && a60) EthernetA60RcpFrom(r, frame.data(), peer.driver(), 7);
    else if (load) EthernetA66RcpFrom(r, frame.data(), peer.driver(), 7);
    else if (a60) EthernetA60RcpTo(r, frame.data(), peer.driver(), 7);
    else {
      EthernetA66RcpTo(peer.driver(), 7, r->host);
      EthernetA66RcpFile(r, frame.data(), peer.driver(), 7);
      EthernetA66RcpFile(r, frame.data(), peer.driver(), 8);
    }
    done = true;
  } catch (const ErrorUnwind&) {
  }
  if (done && load && !announced(data, size, a60, frame.data()))
    FuzzFail("a load succeeded without the frame the recorder announced");
  release(r);
  return 0;
}
