// The 9-pin deck's replies as the driver reads them: the input is all that the deck sends,
// over a local socket standing in for the serial line, each reply read from where the one
// before it ended. The main process's exchanges run in turn (status, location with and
// without status, quick location, acknowledged commands) and the record is closed. Whatever
// the bytes, the reads stay inside the reply buffers, no operation returns holding the port
// lock, and the close gives back the line, the lock and the arena.
#include "tests/fuzz/fuzz_deck.h"
#include "tests/fuzz/fuzz_peer.h"
#include "vtr/sony.h"
#include "vtr/vtr.h"

namespace {

void noNap(int32_t, bool) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  FuzzDeckArenas();
  SonyNap = noNap;
  VtrCurrent = 0;
  VtrStatus = 0;
  VtrFCM = FCM_25;
  FuzzPeer peer(data, size);  // the deck says no more: a short reply ends the read
  // What an open sets up, on the socket; the port names nothing, so that a reopen after a
  // failed exchange fails.
  VtrFunctionStruct* d = SonyInit("", 0);
  d->arena = usinit(ArenaPath(SonyArenaName).c_str(), 0600);
  d->lock = d->arena ? usnewlock(d->arena) : nullptr;
  if (!d->lock) FuzzFail("no port lock");
  d->fd = peer.driver();

  int32_t h = 0, m = 0, s = 0, f = 0, field = 0, status = 0;
  d->StatusRequest(d, &status);
  FuzzDeckLockFree(d->lock);
  d->LocationRequest(d, &h, &m, &s, &f, &field, &status, 1);
  FuzzDeckLockFree(d->lock);
  d->Stop(d);
  FuzzDeckLockFree(d->lock);
  d->QuickLocationRequest(d, &s, &f);
  FuzzDeckLockFree(d->lock);
  d->CueTo(d, 1, 2, 3, 4, 0);
  FuzzDeckLockFree(d->lock);
  d->LocationRequest(d, &h, &m, &s, &f, &field, &status, 0);
  FuzzDeckLockFree(d->lock);

  d->Close(d);  // the line was closed by the driver, here or in a reopen
  peer.closedByDriver();
  if (d->fd != -1 || d->lock || d->arena) FuzzFail("the close kept the line, the lock or the arena");
  d->UnInit(d);
  return 0;
}
