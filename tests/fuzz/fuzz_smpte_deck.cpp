// The SMPTE deck's replies as the library reads them. The first input byte chooses the deck
// (bit 0: the extended reads, bit 1: 30 frames a second, bit 2: an end frame); the rest is
// what the deck sends, on a pseudo-terminal: a simulated deck answers each message and each
// select sequence with the next reply of the input, framed as the deck frames it (0x02, a
// count, the body and the checksum; any other first byte is a reply of one byte), and hangs up
// when the input has no more or ends inside a reply. The set-up, reads, settings and
// commands that poll the deck run in turn on the library's clock, which steps with each
// reading. Whatever the bytes, the reads stay inside the reply buffer, every call gives one
// of the library's status codes, and none returns holding the lock.
#include <sched.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "platform/serial/serial.h"
#include "tests/fuzz/fuzz_deck.h"
#include "tests/vtr/sim_pty.h"
#include "vtr/smpte.h"

namespace {

constexpr int32_t Address = 0x0105;

// The deck: reads each message of the library off the line and answers it with the next
// reply of the input.
struct Deck {
  int master, slave;
  const uint8_t* data;
  size_t size, at = 0;

  void hangUp() {
    close(master);
    master = -1;
  }
  void run() {
    std::vector<uint8_t> message;
    for (;;) {
      uint8_t c;
      const ssize_t n = read(master, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;  // the library has closed the line
      message.push_back(c);
      const size_t whole = message[0] == 0x02 ? (message.size() < 2 ? 2 : size_t(message[1]) + 3) : 3;
      if (message.size() < whole) continue;
      message.clear();
      if (at >= size) return hangUp();
      const size_t length = data[at] != 0x02 ? 1 : at + 1 < size ? size_t(data[at + 1]) + 3 : 2;
      const size_t sent = length < size - at ? length : size - at;
      if (write(master, data + at, sent) != ssize_t(sent)) return hangUp();
      at += sent;
      if (sent < length) {
        // The reply ends early: the line goes once the library has taken what there is. The
        // deck gives the library's thread the processor until then, bounded by a count of
        // turns, never by a clock.
        int queued = 0;
        for (int i = 0; i < 1000000 && ioctl(slave, FIONREAD, &queued) == 0 && queued > 0; ++i) sched_yield();
        return hangUp();
      }
    }
  }
};

void check(int32_t status, const SmpteStruct& r) {
  if (status < 0 || status > 29) FuzzFail("a status outside the library's codes");
  FuzzDeckLockFree(r.lock);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  FuzzDeckArenas();
  TimeNowClock = FuzzDeckClock<50000>;
  FuzzDeckClockStart();
  const uint8_t deck = data[0];
  Deck peer{-1, -1, data + 1, size - 1};
  std::string path;
  if (!OpenRawPty(&peer.master, &peer.slave, &path)) return 0;
  std::thread answering([&peer] { peer.run(); });

  SmpteStruct r{};
  r.fd = -1;
  check(SmpteCmdInit(&r, path.c_str(), Address, deck >> 1 & 1, deck & 4 ? 1000 : 0, "/fuzz/.smpte", deck & 1), r);
  if (r.fd >= 0) {
    check(SmpteRdStatus(&r), r);
    check(SmpteRdSpeed(&r), r);
    check(SmpteCmdStop(&r), r);
    check(SmpteCmdGoToWait(&r, 500), r);
    check(SmpteCmdOutMode(&r, 4, 1), r);
    check(SmpteCmdVideoInput(&r, 1, 0), r);
    check(SmpteCmdShuttle(&r, 100), r);
    check(SmpteCmdPlayFwd(&r), r);
    check(SmpteTLEntry(&r, 1, 2, 3, 4, 5), r);
    check(SmpteRdAllStatus(&r), r);
    SerialClose(r.fd);
  }
  if (r.arena) usdetach(r.arena);
  close(peer.slave);
  answering.join();
  if (peer.master >= 0) close(peer.master);
  return 0;
}
