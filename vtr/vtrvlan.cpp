/*
 * Drives a tape deck through a VLAN controller behind a table of deck functions, which VtrVlanInit
 * copies into a new record. The commands go out through the handle kept in that record, and a
 * failed one is reported through VlanError. A poller process sharing the address space reads
 * position and transport in a loop and publishes them in the deck's node record; while it is
 * marked running, location requests are answered from there, otherwise by a direct exchange. The
 * poller must be ended before the record or the handle is freed.
 */
#include "vtr/vtrvlan.h"

#include <signal.h>
#include <sys/time.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdarg>
#include <cstring>

#include "platform/arena/arena.h"
#include "platform/process/process.h"
#include "base/error.h"
#include "vtr/smpte.h"
#include "vtr/vlancmd.h"
#include "vtr/vlanerror.h"

int32_t VtrVlanDebug = 0;
// The poller's pauses and the waits after its signals all go through this pointer, so replacing it
// changes the timing of both processes.
long (*VtrVlanNap)(long ticks) = sginap;
void VtrVlanDebugEnable() { VtrVlanDebug = 1; }
void VtrVlanDebugDisable() { VtrVlanDebug = 0; }

namespace {

constexpr int32_t TransportEditing = 2, TransportVarPlay = 20;
// Bit 31 is shifted as unsigned and then converted, giving the int32_t with just the sign bit set.
constexpr int32_t Bit29 = 1 << 29, Bit30 = 1 << 30, Bit31 = int32_t(1u << 31);

// The poller and the main process share the record and the handle: the words both touch
// go through atomic_ref.
int32_t word(const int32_t& w) { return std::atomic_ref<int32_t>(const_cast<int32_t&>(w)).load(); }
void setWord(int32_t& w, int32_t value) { std::atomic_ref<int32_t>(w).store(value); }
float fword(const float& w) { return std::atomic_ref<float>(const_cast<float&>(w)).load(); }
void setFword(float& w, float value) { std::atomic_ref<float>(w).store(value); }

// The record holds the handle as an untyped pointer. It must be set before an entry that talks to
// the controller is called, as nothing here tests it for null.
VlanStruct* H(VtrFunctionStruct* d) { return static_cast<VlanStruct*>(d->vlan); }

void trace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void trace(const char* fmt, ...) {
  if (!VtrVlanDebug) return;
  va_list ap;
  va_start(ap, fmt);
  std::vprintf(fmt, ap);
  va_end(ap);
}

// Needed before commands that take no node argument, such as play or cue. The location commands
// are given the node directly and go without it. A nonzero result means the caller must not send
// its command.
int32_t address(VtrFunctionStruct* d, const char* op) {
  trace("%s: VlanCmdNodeAddress(%d)\n", op, d->vlanNode);
  if (int32_t st = VlanCmdNodeAddress(H(d), ' ', d->vlanNode))
    return VlanError(H(d), st, "%s: VlanCmdNodeAddress", op);
  return 0;
}

// A frame count as a timecode, in the deck's frame-code mode.
void framesToTime(int32_t frames, int32_t* h, int32_t* m, int32_t* s, int32_t* f) {
  VtrTimeCodeAdd(h, m, s, f, 0, 0, 0, 0, 0, 0, 0, frames);
}

// Returns from the enclosing function when the call fails, so it fits only functions that return
// int32_t and have the record in scope as d. The do-while makes it one statement, which lets it
// stand in an if/else without braces, as in VtrVlanTapeEE.
#define VLAN_TRY(op, call, name)                         \
  do {                                                   \
    trace("%s: %s\n", op, name);                         \
    if (int32_t st_ = (call)) return VlanError(H(d), st_, "%s: %s", op, name); \
  } while (0)

int32_t VtrVlanUnInit(VtrFunctionStruct* d);
int32_t VtrVlanShuttle(VtrFunctionStruct* d, float speed);

int32_t VtrVlanOpen(VtrFunctionStruct* d) {
  trace("VtrVlanOpen: port(%s) standard(%d)\n", d->port, d->standard);
  if (int32_t st = VlanInit(H(d), d->standard, d->port, 9600))
    return VlanError(H(d), st, "VtrVlanOpen: VlanInit");
  // The same command as a pause. Its result is not passed on: the open counts as done once
  // VlanInit has succeeded.
  VtrVlanShuttle(d, 0.0f);
  return 0;
}

int32_t VtrVlanClose(VtrFunctionStruct* d) {
  trace("VtrVlanClose\n");
  return VlanUnInit(H(d));
}

int32_t VtrVlanStop(VtrFunctionStruct* d) {
  if (int32_t r = address(d, "VtrVlanStop")) return r;
  VLAN_TRY("VtrVlanStop", VlanCmdShuttle(H(d), 0), "VlanCmdShuttle");
  return 0;
}

int32_t VtrVlanPlay(VtrFunctionStruct* d, float speed) {
  trace("VtrVlanPlay: speed(%f)\n", double(speed));
  if (int32_t r = address(d, "VtrVlanPlay")) return r;
  // Only exactly 1.0 uses the controller's own play command; every other speed, zero and negative
  // ones included, goes out as variable speed.
  if (speed == 1.0f) {
    VLAN_TRY("VtrVlanPlay", VlanCmdPlay(H(d)), "VlanCmdPlay");
    return 0;
  }
  // The speed is sent as a whole number in which 30 or 25 stands for normal speed. The fraction is
  // dropped: 0.5 gives 15 at rate 30, and 12 (from 12.5) at rate 25.
  int32_t rate = H(d)->video_standard == 1 ? 30 : 25;
  VLAN_TRY("VtrVlanPlay", VlanCmdVarSpeedPlay(H(d), int32_t(speed * float(rate))),
           "VlanCmdVarSpeedPlay");
  return 0;
}

int32_t VtrVlanShuttle(VtrFunctionStruct* d, float speed) {
  trace("VtrVlanShuttle: speed(%f)\n", double(speed));
  if (int32_t r = address(d, "VtrVlanShuttle")) return r;
  // Speed 1 is sent as 9 and -2 as -18. The conversion cuts toward zero, so a speed smaller than a
  // ninth either way becomes 0, which is a pause.
  VLAN_TRY("VtrVlanShuttle", VlanCmdShuttle(H(d), int32_t(speed * 9.0f)), "VlanCmdShuttle");
  return 0;
}

int32_t VtrVlanPause(VtrFunctionStruct* d) { return VtrVlanShuttle(d, 0.0f); }

int32_t VtrVlanFastForward(VtrFunctionStruct* d) {
  if (int32_t r = address(d, "VtrVlanFastForward")) return r;
  VLAN_TRY("VtrVlanFastForward", VlanCmdFastForward(H(d)), "VlanCmdFastForward");
  return 0;
}

int32_t VtrVlanRewind(VtrFunctionStruct* d) {
  if (int32_t r = address(d, "VtrVlanRewind")) return r;
  VLAN_TRY("VtrVlanRewind", VlanCmdRewind(H(d)), "VlanCmdRewind");
  return 0;
}

int32_t VtrVlanJog(VtrFunctionStruct* d, int32_t frames) {
  trace("VtrVlanJog: frames(%d)\n", frames);
  if (int32_t r = address(d, "VtrVlanJog")) return r;
  // One command is sent per frame: 3 sends step 1 three times, -2 sends step -1 twice, and 0 sends
  // none. A failed step is reported, but the remaining ones are still sent and the result stays 0.
  int32_t step = frames > 0 ? 1 : -1;
  for (int32_t i = 0; i < std::abs(frames); ++i)
    if (int32_t st = VlanCmdVarSpeedShuttle(H(d), step))
      VlanError(H(d), st, "VtrVlanJog: VlanCmdVarSpeedShuttle");
  return 0;
}

// Whether the controller's code mode agrees with a timecode type (0 VITC, 1 LTC, 2 AUTO).
bool codeModeAgrees(char mode, int32_t type) {
  if (mode == '1') return type == 1 || type == 2;
  if (mode == '3') return type == 0;
  return false;
}

int32_t VtrVlanSetTimeCodeType(VtrFunctionStruct* d, int32_t type) {
  trace("VtrVlanSetTimeCodeType: type(%d)\n", type);
  if (int32_t r = address(d, "VtrVlanSetTimeCodeType")) return r;
  // The type is compared with the controller's mode, not sent to it. The first of up to four
  // readings that agrees ends the check; a failed read returns at once, and four readings that
  // disagree give 193.
  for (int i = 0; i < 4; ++i) {
    char mode = 0;
    VLAN_TRY("VtrVlanSetTimeCodeType", VlanCmdCodeModeRd(H(d), &mode), "VlanCmdCodeModeRd");
    if (codeModeAgrees(mode, type)) return 0;
  }
  return 193;
}

int32_t VtrVlanTapeEE(VtrFunctionStruct* d, int32_t on) {
  if (int32_t r = address(d, "VtrVlanTapeEE")) return r;
  if (on)
    VLAN_TRY("VtrVlanTapeEE", VlanCmdEEOn(H(d)), "VlanCmdEEOn");
  else
    VLAN_TRY("VtrVlanTapeEE", VlanCmdEEOff(H(d)), "VlanCmdEEOff");
  return 0;
}

int32_t VtrVlanStandby(VtrFunctionStruct* d, int32_t on) {
  if (int32_t r = address(d, "VtrVlanStandby")) return r;
  // Standby on is a zero shuttle, the same command VtrVlanStop sends. The controller's own stop
  // command is used for standby off alone.
  if (on)
    VLAN_TRY("VtrVlanStandby", VlanCmdShuttle(H(d), 0), "VlanCmdShuttle");
  else
    VLAN_TRY("VtrVlanStandby", VlanCmdStop(H(d)), "VlanCmdStop");
  return 0;
}

int32_t VtrVlanCueTo(VtrFunctionStruct* d, int32_t h, int32_t m, int32_t s, int32_t f, int32_t) {
  trace("VtrVlanCueTo: %02d:%02d:%02d:%02d\n", h, m, s, f);
  if (int32_t r = address(d, "VtrVlanCueTo")) return r;
  VLAN_TRY("VtrVlanCueTo", VlanCmdGotoLocn(H(d), h, m, s, f), "VlanCmdGotoLocn");
  return 0;
}

int32_t VtrVlanResetInOut(VtrFunctionStruct* d) {
  if (int32_t r = address(d, "VtrVlanResetInOut")) return r;
  VLAN_TRY("VtrVlanResetInOut", VlanCmdClearNode(H(d)), "VlanCmdClearNode");
  return 0;
}

// The node record of the deck in the handle, null for a node outside 1 to 31.
VlanNodeInfo* ownRecord(VtrFunctionStruct* d) {
  // Nodes count from 1 and the array from 0, so node 31 is entry 30. Callers must expect null: the
  // points and readings are then not kept, and location requests go to the controller.
  int32_t node = d->vlanNode;
  return node >= 1 && node <= VlanNodes ? &H(d)->node_info[node - 1] : nullptr;
}

int32_t setDuration(VtrFunctionStruct* d, const char* op, int32_t frames) {
  // While the out point does not yet lie after the in point there is no length to send, and the
  // controller's duration is left as it is. The call that sets the other point works it out again.
  if (frames <= 0) return 0;
  int32_t h, m, s, f;
  framesToTime(frames, &h, &m, &s, &f);
  VLAN_TRY(op, VlanCmdDurationSet(H(d), h, m, s, f), "VlanCmdDurationSet");
  return 0;
}

int32_t VtrVlanSetIn(VtrFunctionStruct* d, int32_t h, int32_t m, int32_t s, int32_t f,
                     int32_t field) {
  const char* op = "VtrVlanSetIn";
  trace("%s: %02d:%02d:%02d:%02d\n", op, h, m, s, f);
  if (int32_t r = address(d, op)) return r;
  VLAN_TRY(op, VlanCmdInpointSet(H(d), h, m, s, f), "VlanCmdInpointSet");
  // The other point is read back from the controller, not from the node record, so the duration
  // fits what the controller really holds.
  int32_t oh, om, os, of;
  VLAN_TRY(op, VlanCmdOutpointRd(H(d), &oh, &om, &os, &of), "VlanCmdOutpointRd");
  if (int32_t r = setDuration(d, op, VtrTimeCodeDuration(h, m, s, f, oh, om, os, of))) return r;
  // Reached only when every command succeeded. VtrVlanStatusWord measures the deck's position
  // against these words during an edit. The field is kept here but is not part of any command.
  if (VlanNodeInfo* rec = ownRecord(d)) {
    setWord(rec->inHours, h);
    setWord(rec->inMinutes, m);
    setWord(rec->inSeconds, s);
    setWord(rec->inFrames, f);
    setWord(rec->inField, field);
  }
  return 0;
}

int32_t VtrVlanSetOut(VtrFunctionStruct* d, int32_t h, int32_t m, int32_t s, int32_t f,
                      int32_t field) {
  const char* op = "VtrVlanSetOut";
  trace("%s: %02d:%02d:%02d:%02d\n", op, h, m, s, f);
  if (int32_t r = address(d, op)) return r;
  VLAN_TRY(op, VlanCmdOutpointSet(H(d), h, m, s, f), "VlanCmdOutpointSet");
  // The mirror of VtrVlanSetIn: with the out point set, the in point is read back for the length.
  // The two may therefore be called in either order.
  int32_t ih, im, is, iff;
  VLAN_TRY(op, VlanCmdInpointRd(H(d), &ih, &im, &is, &iff), "VlanCmdInpointRd");
  if (int32_t r = setDuration(d, op, VtrTimeCodeDuration(ih, im, is, iff, h, m, s, f))) return r;
  if (VlanNodeInfo* rec = ownRecord(d)) {
    setWord(rec->outHours, h);
    setWord(rec->outMinutes, m);
    setWord(rec->outSeconds, s);
    setWord(rec->outFrames, f);
    setWord(rec->outField, field);
  }
  return 0;
}

// Nothing is sent, yet the call counts as a success, so callers that switch auto mode around an
// edit can go on.
int32_t VtrVlanAuto(VtrFunctionStruct*, int32_t) { return 0; }

int32_t VtrVlanAutoEdit(VtrFunctionStruct* d) {
  const char* op = "VtrVlanAutoEdit";
  VlanStruct* v = H(d);
  int32_t ph, pm, ps, pf, qh, qm, qs, qf;
  // The edit runs on the record node and sources held in the handle, not on d's own node, so
  // VtrVlanSrcNodeSelect must have filled them in first. A preroll or postroll of zero is not sent
  // and leaves the controller's setting alone. The perform command comes last because it relies on
  // the node, track and lengths set before it.
  framesToTime(v->preroll, &ph, &pm, &ps, &pf);
  framesToTime(v->postroll, &qh, &qm, &qs, &qf);
  trace("%s: record node(%d) sources(%d)\n", op, v->rec_nd, v->n_src_nd);
  VLAN_TRY(op, VlanCmdNodeAddress(v, ' ', v->rec_nd), "VlanCmdNodeAddress");
  VLAN_TRY(op, VlanCmdTrackSelect(v, "V"), "VlanCmdTrackSelect");
  if (v->preroll != 0) VLAN_TRY(op, VlanCmdSetPreroll(v, ph, pm, ps, pf), "VlanCmdSetPreroll");
  if (v->postroll != 0) VLAN_TRY(op, VlanCmdSetPostroll(v, qh, qm, qs, qf), "VlanCmdSetPostroll");
  VLAN_TRY(op, VlanCmdEditPerform(v, v->src_nd, v->n_src_nd), "VlanCmdEditPerform");
  return 0;
}

// The track mask is not used: video is selected whatever the caller passes, a mask of 0 included.
int32_t VtrVlanEditVideo(VtrFunctionStruct* d, int32_t) {
  if (int32_t r = address(d, "VtrVlanEditVideo")) return r;
  VLAN_TRY("VtrVlanEditVideo", VlanCmdTrackSelect(H(d), "V"), "VlanCmdTrackSelect");
  return 0;
}

// Switching the edit on or off directly is not supported for this deck: both give 8 and send
// nothing. Edits run through VtrVlanAutoEdit.
int32_t VtrVlanEditOn(VtrFunctionStruct*) { return 8; }
int32_t VtrVlanEditOff(VtrFunctionStruct*) { return 8; }

int32_t VtrVlanEditAbort(VtrFunctionStruct* d) {
  VLAN_TRY("VtrVlanEditAbort", VlanCmdAbort(H(d)), "VlanCmdAbort");
  return 0;
}

int32_t VtrVlanOutOnFly(VtrFunctionStruct* d) {
  VLAN_TRY("VtrVlanOutOnFly", VlanCmdOutOnFly(H(d)), "VlanCmdOutOnFly");
  return 0;
}

int32_t VtrVlanPreview(VtrFunctionStruct* d) {
  // Rehearses with an empty source list. A failure is reported through VlanError, but the caller
  // still gets 0.
  if (int32_t st = VlanCmdRehearse(H(d), nullptr, 0))
    VlanError(H(d), st, "VtrVlanPreview: VlanCmdRehearse");
  return 0;
}

int32_t VtrVlanPreroll(VtrFunctionStruct* d, int32_t frames) {
  const char* op = "VtrVlanPreroll";
  int32_t h, m, s, f;
  framesToTime(frames, &h, &m, &s, &f);
  if (int32_t r = address(d, op)) return r;
  // The length has to be set before the goto, which carries no length of its own. It is not stored
  // in the handle's preroll, the one VtrVlanAutoEdit sends.
  VLAN_TRY(op, VlanCmdSetPreroll(H(d), h, m, s, f), "VlanCmdSetPreroll");
  VLAN_TRY(op, VlanCmdPrerollGoto(H(d)), "VlanCmdPrerollGoto");
  return 0;
}

int32_t VtrVlanSrcNodeSelect(VtrFunctionStruct* d, int32_t recordNode, const int32_t* sources,
                             int32_t count) {
  VlanStruct* v = H(d);
  // The handle holds at most 31 source nodes.
  if (count < 0 || count > VlanNodes || (count > 0 && !sources))
    return VlanError(v, VLAN_S_UE_INT_PARAM_TOO_LARGE, "VtrVlanSrcNodeSelect: n_src(%d)", count);
  // The list is copied because VtrVlanAutoEdit hands it to the controller again later, when the
  // caller's array may be gone.
  v->rec_nd = recordNode;
  v->n_src_nd = count;
  for (int32_t i = 0; i < count; ++i) v->src_nd[i] = sources[i];
  VLAN_TRY("VtrVlanSrcNodeSelect", VlanCmdSelectSource(v, v->src_nd, count), "VlanCmdSelectSource");
  return 0;
}

// The poller's reading made visible to the main process word by word.
void publish(VlanNodeInfo& to, const VlanNodeInfo& from) {
  // The in and out points are left out on purpose of the copy: the main process writes them in
  // this same record, and the poller's local reading holds only zeros there. Each word arrives
  // whole, but the group is not stored as one unit.
  setWord(to.hours, from.hours);
  setWord(to.minutes, from.minutes);
  setWord(to.seconds, from.seconds);
  setWord(to.frames, from.frames);
  setWord(to.field, from.field);
  setWord(to.dropFrame, from.dropFrame);
  setWord(to.transport, from.transport);
  setFword(to.varSpeed, from.varSpeed);
  setWord(to.vtrStatus, from.vtrStatus);
}

int32_t VtrVlanLocationRequest(VtrFunctionStruct* d, int32_t* h, int32_t* m, int32_t* s,
                               int32_t* f, int32_t* field, int32_t* status, int32_t) {
  VlanNodeInfo* own = ownRecord(d);
  // With the poller running no command is sent; the answer is its last good reading. After an
  // action 1 or 2 of VtrVlanLocationProcess the flag is clear and the controller is asked
  // directly.
  if (word(d->locationRunning) && own) {
    *h = word(own->hours);
    *m = word(own->minutes);
    *s = word(own->seconds);
    *f = word(own->frames);
    *field = word(own->field);
    *status = word(own->vtrStatus);
    return 0;
  }
  VlanNodeInfo rec{};
  // The reading goes into a local record first, so on a failure the caller's variables keep their
  // values.
  if (int32_t r = VtrVlanNodeInfo(d, &rec)) return r;
  *h = rec.hours;
  *m = rec.minutes;
  *s = rec.seconds;
  *f = rec.frames;
  *field = rec.field;
  *status = rec.vtrStatus;
  return 0;
}

int32_t VtrVlanQuickLocationRequest(VtrFunctionStruct* d, int32_t* s, int32_t* f) {
  VlanNodeInfo* own = ownRecord(d);
  if (word(d->locationRunning) && own) {
    *s = word(own->seconds);
    *f = word(own->frames);
    return 0;
  }
  int32_t h, m, ss, ff, dropFrame;
  VLAN_TRY("VtrVlanQuickLocationRequest", VlanCmdLocnReq(H(d), d->vlanNode, &h, &m, &ss, &ff, &dropFrame),
           "VlanCmdLocnReq");
  // All four fields are needed here to keep the speed estimate going, though only seconds and
  // frames are returned. Unlike a full request, this path does not ask for the transport.
  VtrVlanLastUpdate(H(d), h, m, ss, ff);
  *s = ss;
  *f = ff;
  return 0;
}

int32_t VtrVlanStatusRequest(VtrFunctionStruct* d, int32_t* status) {
  VlanNodeInfo rec{};
  // Asks the controller even while the poller runs. On a failed reading the status is left
  // untouched and the result is still 0, so the caller should give it a value beforehand.
  if (VtrVlanNodeInfo(d, &rec) == 0) *status = rec.vtrStatus;
  return 0;
}

int32_t VtrVlanLocationProcess(VtrFunctionStruct* d, int32_t action) {
  VlanStruct* v = H(d);
  int32_t pid = word(d->locationPid);
  switch (action) {
    case 0:
      // A pid of -1 means no poller exists and one is created; PR_SADDR shares memory, so what it
      // publishes is visible here. Otherwise the existing one, perhaps stopped by action 1, is
      // continued.
      if (pid == -1) {
        pid = sproc(VtrVlanLocationChild, PR_SADDR, d);
        if (pid < 0) ErrorUnix("Process VtrVlanLocation");
        setWord(d->locationPid, pid);
      } else {
        ProcessKill(pid, SIGCONT);
      }
      setWord(d->locationRunning, 1);
      break;
    case 1:
      if (pid != -1 && word(d->locationRunning)) {
        // Holding the lock while signalling means the poller is not frozen with the lock in its
        // own hands, which would block later commands. The nap gives the signal time to act before
        // the lock is released. The pid is kept so that action 0 can continue the same process.
        if (int32_t st = VlanLockSet(v)) VlanError(v, st, "VtrVlanLocProcStop: VlanLockSet");
        ProcessKill(pid, SIGSTOP);
        VtrVlanNap(5);
        if (int32_t st = VlanLockUnset(v)) VlanError(v, st, "VtrVlanLocProcStop: VlanLockUnset");
      }
      setWord(d->locationRunning, 0);
      break;
    case 2:
      if (pid != -1) {
        if (int32_t st = VlanLockSet(v)) VlanError(v, st, "VtrVlanLocProcKill: VlanLockSet");
        ProcessKill(pid, SIGKILL);
        // Back to -1, so that the next action 0 creates a new poller and a second kill does
        // nothing. SIGKILL also ends a poller that action 1 has stopped.
        setWord(d->locationPid, -1);
        VtrVlanNap(5);
        if (int32_t st = VlanLockUnset(v)) VlanError(v, st, "VtrVlanLocProcKill: VlanLockUnset");
        // The poller shares the record and the handle: it is gone before either can be
        // freed. It may still finish the exchange it was waiting to start.
        ProcessWaitpid(pid, nullptr, 0);
      }
      setWord(d->locationRunning, 0);
      break;
    default:
      // The running flag and the process stay as they were, and the caller still gets 0.
      trace("VtrVlanLocationProcess: unknown action(%d)\n", action);
      break;
  }
  return 0;
}

int32_t VtrVlanUnInit(VtrFunctionStruct* d) {
  // A poller left running would go on reading the record freed here.
  VtrVlanLocationProcess(d, 2);
  // Both blocks come from VtrVlanInit (strdup and malloc), so this is for records made there, not
  // for the static table. The handle is not freed here; VtrVlanHandleFree does that, and only
  // afterwards, since ending the poller still needs its lock.
  std::free(d->port);
  std::free(d);
  return 0;
}

}  // namespace

// The entries are positional and must follow the member order of VtrFunctionStruct. The leading
// values are the defaults of a new record, of which VtrVlanInit replaces the port and the
// standard.
VtrFunctionStruct VtrVlanFunctions = {
    nullptr, -1, 0, 2, 0, -1, 0, nullptr, nullptr, 0, nullptr,
    VtrVlanUnInit, VtrVlanOpen, VtrVlanClose, VtrVlanStop, VtrVlanPlay, VtrVlanPause,
    VtrVlanShuttle, VtrVlanFastForward, VtrVlanRewind, VtrVlanJog, VtrVlanSetTimeCodeType,
    VtrVlanTapeEE, VtrVlanStandby, VtrVlanCueTo, VtrVlanResetInOut, VtrVlanSetIn,
    VtrVlanSetOut, VtrVlanAuto, VtrVlanAutoEdit, VtrVlanEditVideo, VtrVlanEditOn,
    VtrVlanEditOff, VtrVlanEditAbort, VtrVlanOutOnFly, VtrVlanLocationProcess,
    VtrVlanLocationRequest, VtrVlanQuickLocationRequest, VtrVlanStatusRequest, VtrVlanPreroll,
    VtrVlanPreview, VtrVlanPlay, VtrVlanSrcNodeSelect,
};

VtrFunctionStruct* VtrVlanInit(const char* port, int32_t standard) {
  auto* d = static_cast<VtrFunctionStruct*>(std::malloc(sizeof(VtrFunctionStruct)));
  if (!d) return nullptr;
  *d = VtrVlanFunctions;
  // The record owns this copy, so the caller's string may go away and VtrVlanUnInit can free it. A
  // null port becomes an empty name.
  d->port = strdup(port ? port : "");
  if (!d->port) {
    std::free(d);
    return nullptr;
  }
  d->standard = standard;
  return d;
}

// The zeroing matters: VtrVlanHandleFree tests the arena pointer, and VtrVlanAutoEdit takes zero
// prerolls and postrolls as not set.
void* VtrVlanHandleAllocate() { return std::calloc(1, VtrVlanHandleSize); }

void VtrVlanHandleFree(void* handle) {
  auto* v = static_cast<VlanStruct*>(handle);
  if (!v) return;
  // Detached first, since the pointer to the arena lives in the memory freed next.
  if (v->arena) usdetach(v->arena);
  std::free(v);
}

int32_t VtrVlanStatusWord(const VlanStruct* v, int32_t node, const VlanNodeInfo& rec) {
  // The edit points and statusBits come from the handle's record of the node, because rec is often
  // a fresh local reading that carries only position and transport.
  const VlanNodeInfo* own = node >= 1 && node <= VlanNodes ? &v->node_info[node - 1] : nullptr;
  int32_t bits = 0;
  switch (rec.transport) {
    case 0: case 5: case 8: case 18: case 19: bits = Bit31; break;
    case 1: bits = VTR_NO_CASSETTE | VTR_EJECT; break;
    case TransportEditing: {
      bits = VTR_STANDBY_ON;
      // With in at 01:00:10:00, out at 01:00:20:00 and 25 frames a second, a deck at 01:00:05:00
      // has toIn 125 and is in preroll. At 01:00:12:00 toIn is -50 and toOut 200, so it is
      // editing, and recording too if it is the record node. At 01:00:21:00 toOut is -25 and bit
      // 29 is set. Both points themselves count as editing, and so does a node without a record.
      int32_t toIn = 0, toOut = 0;
      if (own) {
        toIn = VtrTimeCodeDuration(rec.hours, rec.minutes, rec.seconds, rec.frames,
                                   word(own->inHours), word(own->inMinutes),
                                   word(own->inSeconds), word(own->inFrames));
        toOut = VtrTimeCodeDuration(rec.hours, rec.minutes, rec.seconds, rec.frames,
                                    word(own->outHours), word(own->outMinutes),
                                    word(own->outSeconds), word(own->outFrames));
      }
      if (toIn > 0)
        bits |= VTR_PREROLL;
      else if (toOut < 0)
        bits |= Bit29;
      else
        bits |= VTR_EDIT | (v->rec_nd == node ? VTR_REC : 0);
      break;
    }
    case 3: bits = VTR_FASTFORWARD; break;
    case 4: bits = VTR_LOCAL; break;
    case 6: bits = VTR_STANDBY_ON | VTR_CUEUP_COMPLETE | VTR_STILL; break;
    case 7: bits = VTR_STANDBY_ON | VTR_PLAY; break;
    case 9: bits = VTR_STANDBY_ON | VTR_CUEUP_COMPLETE; break;
    case 10: bits = VTR_STANDBY_ON | VTR_REC; break;
    case 11: bits = VTR_STANDBY_ON | VTR_PREVIEW; break;
    case 12: bits = VTR_STANDBY_ON | VTR_REVIEW; break;
    case 13: bits = VTR_REWIND; break;
    case 14: bits = Bit30; break;
    case 15: bits = VTR_STANDBY_ON | VTR_SHUTTLE; break;
    case 16: bits = VTR_JOG; break;
    case 17: bits = VTR_STOP; break;
    case TransportVarPlay: {
      bits = VTR_STANDBY_ON;
      // An exact comparison works because VtrVlanNodeInfo fills varSpeed from a whole number.
      if (rec.varSpeed == 1.0f) {
        bits |= VTR_JOG | VTR_DIRECTION_POS;
      } else if (rec.varSpeed == -1.0f) {
        bits |= VTR_JOG | VTR_DIRECTION_NEG;
      } else {
        bits |= VTR_VARISPEED;
        // Here the direction comes from the measured tape movement, not from the sign of varSpeed.
        // A measured speed of 0 sets neither direction bit.
        float speed = fword(v->speed);
        if (speed < 0.0f) bits |= VTR_DIRECTION_NEG;
        if (speed > 0.0f) bits |= VTR_DIRECTION_POS;
      }
      break;
    }
    default: bits = Bit31; break;
  }
  // Added on top of whatever the transport gave, error codes included.
  if (own && word(own->statusBits) == 1) bits |= VTR_EE;
  return bits;
}

int32_t VtrVlanLastUpdate(VlanStruct* v, int32_t h, int32_t m, int32_t s, int32_t f) {
  // Must be worked out before the last position is overwritten below. It is negative when the tape
  // ran backwards.
  int32_t moved = VtrTimeCodeDuration(word(v->last_hours), word(v->last_minutes),
                                      word(v->last_seconds), word(v->last_frames), h, m, s, f);
  timeval now{}, last{};
  TimeNow(&now);
  last.tv_sec = word(v->last_time[0]);
  last.tv_usec = word(v->last_time[1]);
  double elapsed = TimeDiffMsec(&now, &last) / 1000.0;
  // Time and position are stored even if no time has passed; the speed then keeps its earlier
  // value. The speed is in frames a second: 2 frames back in 0.08 seconds gives -25.
  setWord(v->last_time[0], int32_t(now.tv_sec));
  setWord(v->last_time[1], int32_t(now.tv_usec));
  setWord(v->last_hours, h);
  setWord(v->last_minutes, m);
  setWord(v->last_seconds, s);
  setWord(v->last_frames, f);
  // Two readings within the same millisecond measure nothing.
  if (elapsed > 0.0) setFword(v->speed, float(moved / elapsed));
  return 0;
}

int32_t VtrVlanNodeInfo(VtrFunctionStruct* d, VlanNodeInfo* rec) {
  const char* op = "VtrVlanNodeInfo";
  VlanStruct* v = H(d);
  VLAN_TRY(op, VlanCmdLocnStatus(v, d->vlanNode, &rec->hours, &rec->minutes, &rec->seconds,
                                 &rec->frames, &rec->dropFrame, &rec->transport),
           "VlanCmdLocnStatus");
  // Has to come before the status word, which takes the direction of a variable-speed play from
  // the speed measured here.
  if (int32_t r = VtrVlanLastUpdate(v, rec->hours, rec->minutes, rec->seconds, rec->frames))
    return r;
  // The speed is asked for only in variable play, which saves an exchange in the other transports;
  // varSpeed then stays as the caller set it. The node is addressed first because the speed
  // command names none.
  if (rec->transport == TransportVarPlay) {
    if (int32_t r = address(d, op)) return r;
    int32_t speed = 0;
    VLAN_TRY(op, VlanCmdVarSpeedRd(v, &speed), "VlanCmdVarSpeedRd");
    rec->varSpeed = float(speed);
  }
  // No field is read from the deck, so the first one is reported throughout.
  rec->field = 0;
  rec->vtrStatus = VtrVlanStatusWord(v, d->vlanNode, *rec);
  return 0;
}

void VtrVlanLocationChild(void* record) {
  auto* d = static_cast<VtrFunctionStruct*>(record);
  for (;;) {
    // A new local record for each round keeps a failed reading away from the published one, which
    // goes on showing the last good position.
    VlanNodeInfo rec{};
    int32_t r = VtrVlanNodeInfo(d, &rec);
    if (r == 0) {
      if (VlanNodeInfo* own = ownRecord(d)) publish(*own, rec);
    }
    // After a failure the poller waits longer, leaving the line to the main process instead of
    // repeating a failing command at full rate. The loop has no exit; action 2 of
    // VtrVlanLocationProcess ends it.
    VtrVlanNap(r == 0 ? 8 : 100);
  }
}
