// The V-LAN controller's answers as the library and the deck driver read them, through the
// library's stepped line: the input is all that the controller sends, each line the driver
// sends bringing the next answer of it (up to and including the prompt ">" that ends one,
// the last one to the end of the input), and a read with nothing more to come finding the
// line's silence at once. The driver opens its deck (reset, echo, identify), reads its node
// (location, status, quick location), sets its in and out points, and the library's readers
// of characters, numbers, timecodes and statuses run in turn. Whatever the bytes, the
// answers stay inside their buffers, no operation returns holding the port lock, and a
// location reported good is a timecode (or one before zero, in negative hours).
#include <unistd.h>

#include <cstring>
#include <string>

#include "tests/fuzz/fuzz_deck.h"
#include "tests/vtr/sim_pty.h"
#include "vtr/smpte.h"
#include "vtr/vlan.h"
#include "vtr/vlancmd.h"
#include "vtr/vlanerror.h"
#include "vtr/vtr.h"
#include "vtr/vtrvlan.h"

namespace {

struct Script {
  const uint8_t* data = nullptr;
  size_t size = 0, sent = 0, taken = 0;
} script;

long lineWrite(VlanStruct*, const char*, size_t count) {
  if (script.sent < script.size) {
    const void* prompt = std::memchr(script.data + script.sent, '>', script.size - script.sent);
    script.sent = prompt ? size_t(static_cast<const uint8_t*>(prompt) - script.data) + 1 : script.size;
  }
  return long(count);
}
long lineRead(VlanStruct*, char* buffer, size_t max) {
  const size_t n = max < script.sent - script.taken ? max : script.sent - script.taken;
  std::memcpy(buffer, script.data + script.taken, n);
  script.taken += n;
  return long(n);
}
const VlanLine line = {lineWrite, lineRead};

long noNap(long) { return 0; }

// The port lock, where the handle keeps it.
ulock_t portLock(VlanStruct* v) {
  if (!v->arena || !v->lock_cell || !*v->lock_cell) return nullptr;
  return static_cast<ulock_t>(usaddr(v->arena, *v->lock_cell, sizeof(ArenaLock)));
}

void check(VlanStruct* v) {
  if (VlanLockHeldHere(v)) FuzzFail("an operation returned holding the port lock");
  FuzzDeckLockFree(portLock(v));
}

void checkTime(int32_t r, const VlanStruct* v, int32_t h, int32_t m, int32_t s, int32_t f) {
  if (r != 0 || h < 0) return;
  if (h > 23 || m < 0 || m > 59 || s < 0 || s > 59 || f < 0 || f > (v->video_standard == 1 ? 29 : 24))
    FuzzFail("a location outside a day's timecodes was reported good");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  // The line the driver opens; its bytes go through the stepped line instead.
  static std::string port = [] {
    int master, slave;
    std::string path;
    if (!OpenRawPty(&master, &slave, &path)) FuzzFail("no pseudo-terminal");
    return path;
  }();
  FuzzDeckArenas();
  VlanTestLine = &line;
  VlanResetWaitMsec = 0;
  VtrVlanNap = noNap;
  TimeNowClock = FuzzDeckClock<40000>;
  FuzzDeckClockStart();
  VtrFCM = FCM_25;
  script = Script{data, size};

  VtrFunctionStruct* d = VtrVlanInit(port.c_str(), 0);
  d->vlanNode = 3;
  d->vlan = VtrVlanHandleAllocate();
  auto* v = static_cast<VlanStruct*>(d->vlan);
  v->preroll = 150;
  v->postroll = 30;
  d->Open(d);
  check(v);

  int32_t h = 0, m = 0, s = 0, f = 0, field = 0, status = 0, r;
  r = d->LocationRequest(d, &h, &m, &s, &f, &field, &status, 1);
  checkTime(r, v, h, m, s, f);
  check(v);
  d->StatusRequest(d, &status);
  check(v);
  d->QuickLocationRequest(d, &s, &f);
  check(v);
  d->SetTimeCodeType(d, 0);
  check(v);
  d->SetIn(d, 0, 1, 2, 3, 0);
  check(v);
  d->SetOut(d, 0, 2, 0, 0, 0);
  check(v);

  // The library's readers of the answer's forms.
  char text[VlanEditStatusBinarySize + 1] = {};
  char type[4] = {};
  int32_t number = 0, dropFrame = 0, transport = 0;
  float version = 0;
  VlanCmdDeviceType(v, type, &number);
  check(v);
  VlanCmdEditStatus(v, &number);
  check(v);
  VlanCmdEditStatusBinaryRd(v, text);
  check(v);
  VlanCmdEditClockRd(v, &h, &m, &s, &f);
  check(v);
  VlanCmdEditClockEnable(v, 100, &h, &m, &s, &f);
  check(v);
  VlanCmdRelayRd(v, &number);
  check(v);
  VlanCmdSwitchPatternRd(v, 'B', text);
  check(v);
  VlanCmdSwitchConfigRd(v, "A", text, 16);
  check(v);
  VlanCmdRdNodeSelect(v, 'R', &number);
  check(v);
  VlanCmdSpeedCheck(v, 10, &number);
  check(v);
  VlanCmdUserBitRd(v, text);
  check(v);
  VlanCmdApplicationType(v, 2, text);
  check(v);
  VlanCmdNodeStatusRd(v, 2, text);
  check(v);
  VlanCmdEditError(v, &number);
  check(v);
  r = VlanCmdFrameCountRd(v, &h, &m, &s, &f);
  checkTime(r, v, h, m, s, f);
  check(v);
  r = VlanCmdStatusEncoded(v, 4, &h, &m, &s, &f, &dropFrame);
  checkTime(r, v, h, m, s, f);
  check(v);
  r = VlanCmdLocnStatus(v, 5, &h, &m, &s, &f, &dropFrame, &transport);
  checkTime(r, v, h, m, s, f);
  check(v);
  VlanCmdStatusReport(v, 6, &transport);
  check(v);
  r = VlanCmdLocnCont(v, &h, &m, &s, &f, &dropFrame);
  checkTime(r, v, h, m, s, f);
  check(v);
  VlanCmdIdentify(v, &version, &number);
  check(v);

  d->LocationProcess(d, 2);
  d->Close(d);
  const std::string arena = v->usinit_fname;
  d->UnInit(d);
  VtrVlanHandleFree(v);
  if (!arena.empty()) unlink(arena.c_str());
  VlanTestLine = nullptr;
  return 0;
}
