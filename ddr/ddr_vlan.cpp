/*
 * Drives a disk recorder by filling the slots of a DdrFunctionStruct with functions that send
 * V-LAN library commands. DdrVlanInit copies the slot table into a device record and attaches a
 * VlanStruct, which H fetches back for the later calls. Commands that move the recorder or set an
 * edit carry no node number, so address has to select the node before them. Frame counts become
 * timecodes through timecodeOf on the way out, and failed statuses go through report, which logs
 * them with a context and gives the number to return.
 */
#include "ddr/ddr_vlan.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/process/process.h"
#include "shell/pointer.h"
#include "vtr/vlan.h"
#include "vtr/vlancmd.h"
#include "vtr/vlanerror.h"
#include "vtr/vtr.h"
#include "vtr/vtrvlan.h"

// The initializer is positional, so its order must match the declaration of DdrFunctionStruct.
// DdrVlanInit copies it whole and then fills in name, standard and vlan for the one device.
DdrFunctionStruct DdrVlanFunctions = {
    nullptr, 0, 0, 0, 0, nullptr, 0,
    DdrVlanUnInit, DdrVlanStop, DdrVlanPlay, DdrVlanRecord, DdrVlanJog, DdrVlanGoTo,
    DdrVlanVideoIn, DdrVlanVideoRef, DdrVlanLoop, DdrVlanLoopOn, DdrVlanLoopOff, nullptr, nullptr,
    nullptr, DdrVlanLocationRequest, DdrVlanFrames, DdrVlanPreRecordFrames,
    DdrVlanPostRecordFrames, DdrVlanPrePlay, DdrVlanPostPlay, nullptr, nullptr,
    DdrVlanResetInOut, DdrVlanSetIn, DdrVlanSetOut, nullptr,
};
int32_t DdrVlanDebug = 0;
long (*DdrVlanNap)(long ticks) = sginap;

void DdrVlanDebugEnable() { DdrVlanDebug = 1; }
void DdrVlanDebugDisable() { DdrVlanDebug = 0; }

namespace {

// Also the result when the record or its name cannot be allocated, and when a transport call gets
// a record without a handle.
constexpr int32_t NoHandle = 175;

struct Tc {
  int32_t h = 0, m = 0, s = 0, f = 0;
};

// Null both for a missing record and for one without a handle, so one test of the result lets
// callers use d->vlanNode afterwards.
VlanStruct* H(DdrFunctionStruct* d) { return d ? static_cast<VlanStruct*>(d->vlan) : nullptr; }

void trace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void trace(const char* fmt, ...) {
  if (!DdrVlanDebug) return;
  va_list a;
  va_start(a, fmt);
  std::vprintf(fmt, a);
  va_end(a);
  // Flushed at once, so that the line is out before the command it announces, even if that command
  // hangs.
  std::fflush(stdout);
}

// VlanError with a context made here, so that every context can carry its numbers.
int32_t report(VlanStruct* v, int32_t status, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// Text beyond 159 characters is cut off. The finished context is passed as an argument of "%s", so
// a percent sign in it is not read as a format.
int32_t report(VlanStruct* v, int32_t status, const char* fmt, ...) {
  char context[160];
  va_list a;
  va_start(a, fmt);
  std::vsnprintf(context, sizeof context, fmt, a);
  va_end(a);
  return VlanError(v, status, "%s", context);
}

// The timecode of a frame count, and the frame count of a timecode, in the deck's mode.
Tc timecodeOf(int32_t frames) {
  // The whole count goes in as the frames field of the second timecode, added to zero;
  // VtrTimeCodeAdd carries it into seconds, minutes and hours.
  Tc t;
  VtrTimeCodeAdd(&t.h, &t.m, &t.s, &t.f, 0, 0, 0, 0, 0, 0, 0, frames);
  return t;
}
int32_t framesOf(const Tc& t) { return VtrTimeCodeDuration(0, 0, 0, 0, t.h, t.m, t.s, t.f); }

// Addresses the recorder's node; a failure is reported with the operation's name.
int32_t address(DdrFunctionStruct* d, const char* op) {
  // Needs a record whose handle is already checked, since d is read here without a test. Callers
  // send their commands only after a 0.
  if (int32_t st = VlanCmdNodeAddress(H(d), ' ', d->vlanNode))
    return report(H(d), st, "%s: VlanCmdNodeAddress nd(%d)", op, d->vlanNode);
  return 0;
}

}  // namespace

int32_t DdrVlanInit(const char* port, float version, int32_t standard, DdrFunctionStruct** device) {
  trace("DdrVlanInit: DeviceName(%s) Version(%f) Standard(%d)\n", port ? port : "", double(version),
        standard);
  // A record passed in is reused only when its UnInit slot shows that this driver filled it;
  // otherwise a new one is made and the old one is left untouched.
  DdrFunctionStruct* d =
      device && *device && (*device)->UnInit == DdrVlanUnInit ? *device : nullptr;
  // Zeroed memory matters: vlan and name are read below before anything is stored in them, and
  // must be null in a new record.
  if (!d) d = static_cast<DdrFunctionStruct*>(std::calloc(1, sizeof(DdrFunctionStruct)));
  if (!d) return NoHandle;
  // An entry opened again keeps its record and handle; the controller line of the earlier
  // opening is closed first.
  void* handle = d->vlan;
  if (handle) VlanUnInit(static_cast<VlanStruct*>(handle));
  // Saved because the table copy overwrites the name pointer with null; without this the earlier
  // string could no longer be freed.
  const char* oldName = d->name;
  *d = DdrVlanFunctions;
  std::free(const_cast<char*>(oldName));
  d->name = strdup("VLAN-DDR");
  d->standard = standard;
  // Handed back before the handle is made and opened, so the caller holds the record even when an
  // error follows. If no handle can be allocated, vlan stays null and later transport calls return
  // 175.
  if (device) *device = d;
  trace("DdrVlanInit: calling VlanInit\n");
  if (!handle) handle = VtrVlanHandleAllocate();
  if (!handle || !d->name) return NoHandle;
  d->vlan = handle;
  VlanStruct* v = H(d);
  if (int32_t st = VlanInit(v, standard, port ? port : "", 9600)) return report(v, st, "DdrVlanInit: VlanInit");
  trace("DdrVlanInit: VlanInit succeeded\n");
  return 0;
}

int32_t DdrVlanUnInit(DdrFunctionStruct* d) {
  // A record without a handle counts as closed already and gives 0, not 175. The record is not
  // freed and vlan stays set, so DdrVlanInit can take both up again.
  if (!H(d)) return 0;
  trace("DdrVlanUnInit: node(%d) calling VlanUnInit\n", d->vlanNode);
  if (int32_t st = VlanUnInit(H(d))) return report(H(d), st, "DdrVlanUnInit: VlanUnInit nd(%d)", d->vlanNode);
  return 0;
}

// The recorder stops by locating to where it stands.
int32_t DdrVlanStop(DdrFunctionStruct* d) {
  VlanStruct* v = H(d);
  if (!v) return NoHandle;
  trace("DdrVlanStop: nd(%d) calling VlanCmdNodeAddress\n", d->vlanNode);
  if (int32_t r = address(d, "DdrVlanStop")) return r;
  Tc t;
  int32_t dropFrame = 0;
  // The timecode goes back just as it was received, with no detour through a frame count that
  // could shift it.
  if (int32_t st = VlanCmdLocnReq(v, d->vlanNode, &t.h, &t.m, &t.s, &t.f, &dropFrame))
    return report(v, st, "DdrVlanStop: VlanCmdLocnReq");
  if (int32_t st = VlanCmdGotoLocn(v, t.h, t.m, t.s, t.f)) return report(v, st, "DdrVlanStop: VlanCmdGotoLocn");
  return 0;
}

int32_t DdrVlanPlay(DdrFunctionStruct* d, float speed) {
  VlanStruct* v = H(d);
  if (!v) return NoHandle;
  // Speed becomes frames per second, cut toward zero: 1.0 gives 30 in standard 1 and 25 otherwise,
  // while 0.5 gives 15 or, from 12.5, 12. A negative speed gives a negative value.
  const int32_t value = int32_t(speed * (v->video_standard == 1 ? 30.0f : 25.0f));
  trace("DdrVlanPlay: nd(%d) speed(%f) converted to (%d)\n", d->vlanNode, double(speed), value);
  if (int32_t r = address(d, "DdrVlanPlay")) return r;
  if (int32_t st = VlanCmdVarSpeedPlay(v, value))
    return report(v, st, "DdrVlanPlay: nd(%d) VlanCmdPlay", d->vlanNode);
  return 0;
}

int32_t DdrVlanPrePlay(DdrFunctionStruct*) {
  trace("DdrVlanPrePlay: do nothing.\n");
  return 0;
}

// Playing starts here, at normal speed; DdrVlanPrePlay sends nothing.
int32_t DdrVlanPostPlay(DdrFunctionStruct* d) {
  trace("DdrVlanPostPlay: calling DdrVlanPlay\n");
  return DdrVlanPlay(d, 1.0f);
}

// The loop and video selection functions send nothing and return 0, so a caller going through
// these slots sees success.
int32_t DdrVlanLoop(DdrFunctionStruct*, int32_t, int32_t, float) {
  trace("DdrVlanLoop: do nothing.\n");
  return 0;
}
int32_t DdrVlanLoopOn(DdrFunctionStruct*) {
  trace("DdrVlanLoopOn: do nothing.\n");
  return 0;
}
int32_t DdrVlanLoopOff(DdrFunctionStruct*) {
  trace("DdrVlanLoopOff: do nothing.\n");
  return 0;
}
int32_t DdrVlanVideoIn(DdrFunctionStruct*, int32_t input) {
  trace("DdrVlanVideoIn: no nothing.  input(%d)\n", input);
  return 0;
}
int32_t DdrVlanVideoRef(DdrFunctionStruct*, int32_t reference) {
  trace("DdrVlanVideoRef: do nothing.  input(%d)\n", reference);
  return 0;
}

// Only stores the count in the record; DdrVlanPostRecordFrames starts the edit with it.
int32_t DdrVlanPreRecordFrames(DdrFunctionStruct* d, int32_t frames) {
  trace("DdrVlanPreRecordFrames: enter Frames(%d)\n", frames);
  if (d) d->pendingRecord = frames;
  return 0;
}

int32_t DdrVlanPostRecordFrames(DdrFunctionStruct* d) {
  trace("DdrVlanPostRecordFrames: calling DdrVlanRecord\n");
  // A null record is passed on as it is, and DdrVlanRecord answers it with 175.
  return DdrVlanRecord(d, d ? d->pendingRecord : 0);
}

int32_t DdrVlanRecord(DdrFunctionStruct* d, int32_t frames) {
  VlanStruct* v = H(d);
  if (!v) return NoHandle;
  const int32_t node = d->vlanNode;
  // vErr holds a raw command status and decides whether further commands are sent; result is what
  // the caller gets. The endings 4, 176 and 177 set result alone, so later code has to test both.
  int32_t vErr = 0, result = 0, estatus = -1, dropFrame = 0;
  bool done = false;
  // Each step runs only while none before it has failed; a failure keeps its status and
  // VlanError's number as the result.
  auto step = [&](int32_t st, const char* context) {
    if (st == 0) return true;
    vErr = st;
    result = report(v, st, "%s", context);
    return false;
  };
  trace("DdrVlanRecord: nd(%d) frames(%d) clearing\n", node, frames);
  Tc in;
  if (int32_t r = address(d, "DdrVlanRecord")) {
    // address has already reported the failure, so vErr is only marked non-zero to hold back the
    // commands below.
    vErr = -1;
    result = r;
  } else if (step(VlanCmdClearNode(v), "DdrVlanRecord: VlanCmdClearNode")) {
    step(VlanCmdLocnReq(v, node, &in.h, &in.m, &in.s, &in.f, &dropFrame), "DdrVlanRecord: VlanCmdLocnReq");
  }
  // Worked out even after a failure, because the trace prints it. At a plain 30 frames per second,
  // 45 frames from 0:0:10:0 give a duration of 0:0:1:15 and an out point of 0:0:11:15.
  const Tc duration = timecodeOf(frames);
  Tc out;
  VtrTimeCodeAdd(&out.h, &out.m, &out.s, &out.f, in.h, in.m, in.s, in.f, duration.h, duration.m,
                 duration.s, duration.f);
  trace("DdrVlanRecord: in[%d:%d:%d:%d] out[%d:%d:%d:%d] isdrp(%d)\n", in.h, in.m, in.s, in.f, out.h,
        out.m, out.s, out.f, dropFrame);
  // The && chain ends at the first step that fails, so no later setting is sent to a controller
  // that refused an earlier one.
  if (vErr == 0 && step(VlanCmdSetPreroll(v, 0, 0, 0, DdrVlanPreroll), "DdrVlanRecord: VlanCmdSetPreroll") &&
      step(VlanCmdInpointSet(v, in.h, in.m, in.s, in.f), "DdrVlanRecord: VlanCmdInpointSet") &&
      step(VlanCmdOutpointSet(v, out.h, out.m, out.s, out.f), "DdrVlanRecord: VlanCmdOutpointSet") &&
      step(VlanCmdDurationSet(v, duration.h, duration.m, duration.s, duration.f),
           "DdrVlanRecord: VlanCmdDurationSet") &&
      step(VlanCmdTrackSelect(v, "V"), "DdrVlanRecord: VlanCmdTrackSelect")) {
    Tc reported;
    // The duration read back is only traced, not compared with the one sent, but a failed read
    // still keeps the edit from being performed.
    if (step(VlanCmdDurationRd(v, &reported.h, &reported.m, &reported.s, &reported.f), "DdrVlanRecord: VlanCmdDurationRd"))
      trace("DdrVlanRecord: duration[%d:%d:%d:%d]\n", reported.h, reported.m, reported.s, reported.f);
  }
  if (vErr == 0) step(VlanCmdEditPerform(v, nullptr, 0), "DdrVlanRecord: VlanCmdEditPerform");
  DdrVlanNap(10);
  // With a count of 0 or less the edit has been sent but is not waited for, and the recorder goes
  // straight on to the out point.
  if (frames > 0 && vErr == 0) {
    while (!done && result == 0) {
      if (!step(VlanCmdEditStatus(v, &estatus), "DdrVlanRecord: VlanCmdEditStatus")) break;
      trace("DdrVlanRecord: estatus(%d)\n", estatus);
      // Status 3 ends the wait as done and 4 as aborted; 0 and 2 mean it is still under way, so
      // the loop naps and asks again. Other values end it with 177.
      if (estatus == 3) {
        done = true;
      } else if (estatus == 4) {
        result = 176;
      } else if (estatus == 0 || estatus == 2) {
        trace("DdrVlanRecord: waiting for DONE or ABORTED\n");
        DdrVlanNap(6);
      } else {
        result = 177;
      }
      // Looked at after the status, so a pen press cannot turn an edit that has just finished into
      // a 4.
      if (!done && result == 0 && PointerRead()) result = 4;
    }
  }
  // Leaves the recorder at the out point. As a recording takes its in point from the current
  // position, the next one then follows on from this one. After an abort or a pen press no locate
  // is sent.
  if (vErr == 0 && result == 0)
    step(VlanCmdGotoLocn(v, out.h, out.m, out.s, out.f), "DdrVlanRecord: VlanCmdGotoLocn");
  trace("DdrVlanRecord: v_err(%d) f_err(%d) done(%d) estatus(%d)\n", vErr, result, done ? 1 : 0, estatus);
  return result;
}

// Sends one single-frame command per frame: -3 gives three VlanCmdJogReverse, and 0 addresses the
// node but moves nothing. A failure part way returns at once, with the steps before it already
// made.
int32_t DdrVlanJog(DdrFunctionStruct* d, int32_t frames) {
  VlanStruct* v = H(d);
  if (!v) return NoHandle;
  trace("DdrVlanJog: nd(%d) frames(%d) calling VlanCmdNodeAddress\n", d->vlanNode, frames);
  if (int32_t r = address(d, "DdrVlanJog")) return r;
  const bool forward = frames >= 0;
  const int32_t count = forward ? frames : -frames;
  trace("DdrVlanJog: n_frame(%d)\n", count);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t st = forward ? VlanCmdJogForward(v) : VlanCmdJogReverse(v);
    trace("DdrVlanJog: is_fwd(%d) v_err(%d)\n", forward ? 1 : 0, st);
    if (st)
      return report(v, st, "DdrVlanJog: VlanCmdJog%s is_fwd(%d)", forward ? "Forward" : "Reverse",
                    forward ? 1 : 0);
  }
  return 0;
}

// The argument counts frames, whereas DdrVlanLocationRequest answers in fields: after going to
// frame 100, the position reads 200.
int32_t DdrVlanGoTo(DdrFunctionStruct* d, int32_t frame) {
  VlanStruct* v = H(d);
  if (!v) return NoHandle;
  trace("DdrVlanGoTo: nd(%d) Frame(%d) calling VlanCmdNodeAddress\n", d->vlanNode, frame);
  if (int32_t r = address(d, "DdrVlanGoTo")) return r;
  const Tc t = timecodeOf(frame);
  if (int32_t st = VlanCmdGotoLocn(v, t.h, t.m, t.s, t.f))
    return report(v, st, "DdrVlanGoTo: nd(%d) VlanCmdGotoLocation [%d:%d:%d:%d]", d->vlanNode, t.h, t.m,
                  t.s, t.f);
  return 0;
}

// Asked of the node by number: no node is addressed first.
int32_t DdrVlanLocationRequest(DdrFunctionStruct* d, int32_t* frame) {
  VlanStruct* v = H(d);
  if (!v) return NoHandle;
  trace("DdrVlanLocationRequest: nd(%d) calling VlanCmdNodeAddress\n", d->vlanNode);
  Tc t;
  int32_t dropFrame = 0, count = 0, result = 0;
  const int32_t st = VlanCmdLocnReq(v, d->vlanNode, &t.h, &t.m, &t.s, &t.f, &dropFrame);
  if (st) {
    result = report(v, st, "DdrVlanLocationRequest: nd(%d) VlanCmdLocnReq", d->vlanNode);
    // Written on failure too, so the caller does not go on with an old position.
    if (frame) *frame = 0;
  } else {
    count = framesOf(t);
    // The node passes negative hours unchecked: the doubled count is held within 32 bits.
    if (frame) *frame = int32_t(std::clamp<int64_t>(2 * int64_t(count), INT32_MIN, INT32_MAX));
  }
  trace("DdrVlanLocationRequest: v_err(%d) locn[%d:%d:%d:%d] frm(%d)\n", st, t.h, t.m, t.s, t.f, count);
  return result;
}

// A fixed length for whatever record is passed; the recorder is not asked.
int32_t DdrVlanFrames(DdrFunctionStruct*, int32_t* count) {
  trace("DdrVlanFrames: return 960.\n");
  if (count) *count = DdrVlanFrameCount;
  return 0;
}

// Failures are reported through VlanError but not returned: this slot gives 0 even without a
// handle, as DdrVlanSetIn and DdrVlanSetOut do.
int32_t DdrVlanResetInOut(DdrFunctionStruct* d) {
  VlanStruct* v = H(d);
  if (!v) return 0;
  trace("DdrVlanResetInOut: node(%d)enter\n", d->vlanNode);
  if (address(d, "DdrVlanResetInOut")) return 0;
  if (int32_t st = VlanCmdClearNode(v)) report(v, st, "DdrVlanResetInOut: nd(%d) VlanCmdClearNode", d->vlanNode);
  return 0;
}

// The duration follows a new in point when the out point lies after it.
int32_t DdrVlanSetIn(DdrFunctionStruct* d, int32_t frame) {
  VlanStruct* v = H(d);
  if (!v) return 0;
  trace("DdrVlanSetIn: nd(%d) Frame(%d) calling VlanCmdNodeAddress\n", d->vlanNode, frame);
  if (address(d, "DdrVlanSetIn")) return 0;
  const Tc in = timecodeOf(frame);
  if (int32_t st = VlanCmdInpointSet(v, in.h, in.m, in.s, in.f)) {
    report(v, st, "DdrVlanSetIn: nd(%d) VlanCmdInpointSet [%d:%d:%d:%d]", d->vlanNode, in.h, in.m, in.s, in.f);
    return 0;
  }
  Tc out;
  // The out point is read from the controller because the record keeps no copy of it. If the read
  // fails, the new in point stays set and the duration is not updated.
  if (int32_t st = VlanCmdOutpointRd(v, &out.h, &out.m, &out.s, &out.f)) {
    report(v, st, "DdrVlanSetIn: VlanCmdOutpointRd");
    return 0;
  }
  const int32_t length = VtrTimeCodeDuration(in.h, in.m, in.s, in.f, out.h, out.m, out.s, out.f);
  // With in at frame 100 and out at 250 the duration becomes 150 frames. An out point at or before
  // the in point leaves the controller's duration as it was.
  if (length > 0) {
    const Tc t = timecodeOf(length);
    if (int32_t st = VlanCmdDurationSet(v, t.h, t.m, t.s, t.f)) report(v, st, "DdrVlanSetIn: VlanCmdDurationSet");
  }
  return 0;
}

int32_t DdrVlanSetOut(DdrFunctionStruct* d, int32_t frame) {
  VlanStruct* v = H(d);
  if (!v) return 0;
  trace("DdrVlanSetOut: nd(%d) Frame(%d) calling VlanCmdNodeAddress\n", d->vlanNode, frame);
  if (address(d, "DdrVlanSetOut")) return 0;
  Tc in;
  // Read before the out point is sent, the reverse of DdrVlanSetIn, so a failed read here leaves
  // the out point unchanged.
  if (int32_t st = VlanCmdInpointRd(v, &in.h, &in.m, &in.s, &in.f)) {
    report(v, st, "DdrVlanSetOut: VlanCmdInpointRd");
    return 0;
  }
  const Tc out = timecodeOf(frame);
  if (int32_t st = VlanCmdOutpointSet(v, out.h, out.m, out.s, out.f)) {
    report(v, st, "DdrVlanSetOut: VlanCmdOutpointSet");
    return 0;
  }
  const int32_t length = VtrTimeCodeDuration(in.h, in.m, in.s, in.f, out.h, out.m, out.s, out.f);
  // The same rule as in DdrVlanSetIn: a length of 0 or less sends no duration.
  if (length > 0) {
    const Tc t = timecodeOf(length);
    if (int32_t st = VlanCmdDurationSet(v, t.h, t.m, t.s, t.f)) report(v, st, "DdrVlanSetOut: VlanCmdDurationSet");
  }
  return 0;
}
