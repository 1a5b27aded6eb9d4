// The Accom's and the QuickFrame's answers over their plain TCP connections: the first input
// byte picks the exchange (a load or a save of one small frame by either recorder, or a
// command of the Accom's session), the rest is everything the recorder says in it. A load
// that succeeds holds the frame's bytes as the recorder sent them (the QuickFrame's two
// fields woven into lines), and a failed transfer ends its connection.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/error.h"
#include "ddr/accom.h"
#include "ddr/ethernet.h"
#include "tests/fuzz/fuzz.h"
#include "tests/fuzz/fuzz_peer.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr int32_t Width = 8, Height = 4, Line = Width * 2, Bytes = Line * Height;

void release(EthernetFunctionStruct* r) {
  std::free(const_cast<char*>(r->name));
  std::free(r->state);
  std::free(r);
}

// The frame a load of the recorder's bytes gives: the lines in turn, or for the QuickFrame
// the even lines first, then the odd ones.
std::vector<uint8_t> expected(const uint8_t* data, bool fields) {
  std::vector<uint8_t> frame(Bytes);
  for (int32_t k = 0; k < Height; ++k) {
    const int32_t line = fields ? (k < Height / 2 ? 2 * k : 2 * (k - Height / 2) + 1) : k;
    std::memcpy(frame.data() + line * Line, data + k * Line, Line);
  }
  return frame;
}

void transfer(const uint8_t* data, size_t size, bool qf, bool load) {
  static char host[] = "recorder";
  EthernetFunctionStruct* r = nullptr;
  if (qf) EthernetQfInit(host, 0, 0, &r);
  else EthernetAccomInit(host, 0, 0, &r);
  auto* s = static_cast<EthernetAccomState*>(r->state);
  s->width = Width;
  s->height = Height;
  FuzzPeer peer(data, size);
  s->socket = peer.driver();
  std::vector<uint8_t> frame(Bytes, 0x5a);  // exactly the frame: a longer write is caught
  bool done = false;
  try {
    if (load) (qf ? qfEthrRead : EthernetAccomRead)(r, 0, frame.data());
    else (qf ? qfEthrWrite : EthernetAccomWrite)(r, 0, frame.data());
    done = true;
  } catch (const ErrorUnwind&) {
  }
  if (done != (s->socket == peer.driver())) FuzzFail("a transfer that failed kept its connection, or one that succeeded lost it");
  if (s->socket != peer.driver()) peer.closedByDriver();
  if (done && load) {
    // The Accom's acknowledgement byte follows the frame; the QuickFrame's answer may be empty.
    if (size < size_t(Bytes) + (qf ? 0 : 1)) FuzzFail("a load succeeded on a short answer");
    if (frame != expected(data, qf)) FuzzFail("the loaded frame is not the recorder's bytes");
  }
  if (done && !load && !qf && size < 1) FuzzFail("a save succeeded without the acknowledgement");
  release(r);
}

void session(const uint8_t* data, size_t size) {
  FuzzPeer peer(data, size);
  EthernetAccomSInit("recorder");
  EthernetAccomSSocket = peer.driver();
  try {
    AccomEtherGoTo(nullptr, 12);
    AccomEtherPlay(nullptr, 1.0f);
  } catch (const ErrorUnwind&) {
  }
  EthernetAccomSClose();
  peer.closedByDriver();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  static const bool once = [] {
    ErrorRead(ZELKO_SOURCE_DIR "/home/bin/res/error.res");
    FrameWidth = Width;  // the transfer buffers hold the small frame
    FrameHeight = Height;
    return true;
  }();
  (void)once;
  const int what = data[0] % 5;
  if (what == 4) session(data + 1, size - 1);
  else transfer(data + 1, size - 1, what >= 2, what % 2 == 0);
  return 0;
}
