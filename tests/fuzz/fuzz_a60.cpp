// The A60 recorder's replies as the driver reads them: the input is what the recorder
// answers a location request with, over a local socket standing in for the serial line.
// Whatever the length byte and the items say, the reads stay inside the reply buffer and
// the driver is ready for the next message afterwards.
#include "ddr/a60.h"
#include "tests/fuzz/fuzz.h"
#include "tests/fuzz/fuzz_peer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  FuzzPeer peer(data, size);  // the recorder says no more: a short reply ends the read
  static DdrFunctionStruct record = A60Functions;
  record.descriptor = peer.driver();
  record.standard = 0;
  A60ReplyTimeout = 100;
  int32_t frame = -1;
  {
    FuzzQuiet quiet;  // the driver's framing reports
    A60LocationRequest(&record, &frame);
  }
  if (A60Pointer != 1 || A60Buffer[0] != 0) FuzzFail("the message buffer is not emptied after a reply");
  if (frame != state[0] / 2) FuzzFail("the frame is not the position in fields halved");
  return 0;
}
