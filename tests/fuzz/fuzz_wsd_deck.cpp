// The network deck's session as the driver reads it: the input is all that the recorder says
// on one remote login, over a local socket standing in for the connection. The transport
// lines go in turn (stop, play, jog, bypass on and off, fast forward, rewind), then, when the
// first byte asks, an input or output edit (which ends the session), then the close. The
// replies are read, never interpreted: each line takes one read of what the recorder has
// said (its reply buffer's size at most), and a line the recorder has no more answer for
// raises and leaves the connection closed; a line that went through keeps it. A line is
// never sent twice, nor the bypass sent for a mode the recorder already has.
#include <sys/ioctl.h>

#include <cstdint>

#include "base/error.h"
#include "tests/fuzz/fuzz_deck.h"
#include "tests/fuzz/fuzz_peer.h"
#include "vtr/vtr.h"
#include "vtr/vtrWsd.h"

namespace {

constexpr int Reply = 128;  // what one read of the driver takes

int pending(int fd) {
  int n = 0;
  if (ioctl(fd, FIONREAD, &n) != 0) FuzzFail("the connection cannot be asked what is left");
  return n;
}

// Runs `op`, which sends `lines` lines (-1: none or one, as the driver's last mode was), and
// checks what it read and left; false when it raised.
template <typename Op>
bool exchange(VtrFunctionStruct* d, FuzzPeer& peer, int lines, Op op) {
  const int before = pending(d->fd);
  bool raised = false;
  try {
    op();
  } catch (const ErrorUnwind&) {
    raised = true;
  }
  if (raised) {
    if (d->fd != -1) FuzzFail("a line the recorder did not answer kept the connection");
    peer.closedByDriver();
    if (lines == 0 || (lines > 0 && before > Reply * (lines - 1))) FuzzFail("a line the recorder answered raised");
    return false;
  }
  if (d->fd != peer.driver()) FuzzFail("a line that went through lost the connection");
  const int taken = before - pending(d->fd);
  if (lines < 0) lines = taken > 0 ? 1 : 0;
  const int expect = before < Reply * lines ? before : Reply * lines;
  if (before <= Reply * (lines - 1) || taken != expect) FuzzFail("the lines did not each take one read of the answers");
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  FuzzDeckArenas();
  FuzzQuiet quiet;
  const uint8_t how = data[0];
  FuzzPeer peer(data + 1, size - 1);  // the recorder says no more: a line past it fails
  // The host names nothing: the driver never opens a session of its own here (a failed line
  // ends the run), and a second one would fail.
  VtrFunctionStruct* d = vtrWsdInit("", 0);
  if (!d) FuzzFail("no driver record");
  d->fd = peer.driver();

  const int jog = 1 + (how >> 2) % 3;
  bool open = exchange(d, peer, 1, [&] { d->Stop(d); }) && exchange(d, peer, 1, [&] { d->Play(d, 1.0f); }) &&
              exchange(d, peer, jog, [&] { d->Jog(d, (how & 0x10) ? -jog : jog); }) &&
              exchange(d, peer, -1, [&] { d->TapeEE(d, 1); }) && exchange(d, peer, 1, [&] { d->TapeEE(d, 0); }) &&
              exchange(d, peer, 0, [&] { d->TapeEE(d, 0); }) && exchange(d, peer, 1, [&] { d->FastForward(d); }) &&
              exchange(d, peer, 1, [&] { d->Rewind(d); });
  if (open && (how & 3) != 0) {
    // An edit sends its line and logs out, whatever the recorder answers to that.
    int32_t values[3] = {5, 40, 2};
    const int before = pending(d->fd);
    bool raised = false;
    try {
      if (how & 1) vtrWsdInputClip(d, 1, 0, 0, 0, values);
      else vtrWsdOutputClip(d, 1, 0, 0, 0, values);
    } catch (const ErrorUnwind&) {
      raised = true;
    }
    if (d->fd != -1) FuzzFail("an edit kept its session");
    peer.closedByDriver();
    if (raised != (before == 0)) FuzzFail("an edit the recorder answered raised, or one it did not went through");
    open = false;
  }
  if (open) {
    d->Close(d);  // logs out, whatever the recorder answers
    if (d->fd != -1) FuzzFail("the close kept the connection");
    peer.closedByDriver();
  }
  d->UnInit(d);
  return 0;
}
