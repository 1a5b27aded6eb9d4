// The A60 recorder's replies as the driver reads them: the input is what the recorder
// answers a location request with, over a local socket standing in for the serial line.
// Whatever the length byte and the items say, the reads stay inside the reply buffer and
// the driver is ready for the next message afterwards.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

#include "ddr/a60.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  int line[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, line) != 0) return 0;
  if (size && write(line[1], data, size) != ssize_t(size)) {
    close(line[0]);
    close(line[1]);
    return 0;
  }
  shutdown(line[1], SHUT_WR);  // the recorder says no more: a short reply ends the read
  static DdrFunctionStruct record = A60Functions;
  record.descriptor = line[0];
  record.standard = 0;
  A60ReplyTimeout = 100;
  std::FILE* keep = stdout;
  stdout = std::fopen("/dev/null", "w");  // the driver's framing reports
  int32_t frame = -1;
  A60LocationRequest(&record, &frame);
  std::fclose(stdout);
  stdout = keep;
  if (A60Pointer != 1 || A60Buffer[0] != 0) FuzzFail("the message buffer is not emptied after a reply");
  if (frame != state[0] / 2) FuzzFail("the frame is not the position in fields halved");
  close(line[0]);
  close(line[1]);
  return 0;
}
