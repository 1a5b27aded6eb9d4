/*
 * Fills a recorder's function table with calls that send short text commands to the QuickFrame.
 * QfInit copies the template into a record, and the transport calls then go through qfScsiWrCmd,
 * sharing its one handle. That path needs qfScsiDevice set beforehand, which ScsiQfInit does; the
 * port given to QfInit is ignored. Command failures are reported there through ErrorUnix, so the 0
 * returned here carries no status.
 */
#include "ddr/qf_control.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ddr/scsi_drivers.h"
#include "platform/process/process.h"
#include "base/error.h"

DdrFunctionStruct qfFunctions = {
    nullptr, 0, 0, 0, 0, nullptr, 0,
    qfUnInit, qfStop, qfPlay, qfRecord, qfJog, qfGoTo, qfVideoIn, qfVideoRef, qfLoop,
    qfLoopOn, qfLoopOff, qfDefineSegment, qfClearSegment, qfGoSegment, qfLocationRequest,
    qfFrames, qfPreRecordFrames, qfPostRecordFrames, qfPrePlay, qfPostPlay,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};
long (*qfNap)(long ticks) = sginap;

namespace {

// Text past 63 characters would be cut by snprintf. A speed of 1 goes out as "play 1.000";
// qfScsiWrCmd pads the block with zeros.
template <typename... A>
void command(const char* format, A... args) {
  char text[64];
  std::snprintf(text, sizeof text, format, args...);
  qfScsiWrCmd(text);
}

}  // namespace

int32_t QfInit(const char*, float, int32_t standard, DdrFunctionStruct** device) {
  // An entry opened again (after the menu's end) keeps the record of its first opening.
  DdrFunctionStruct* d = device && *device && (*device)->UnInit == qfUnInit ? *device : nullptr;
  if (!d) d = static_cast<DdrFunctionStruct*>(std::calloc(1, sizeof(DdrFunctionStruct)));
  if (!d) ErrorUnix("%s", "QF: out of memory");
  // The template copy overwrites name with null, so the old string is held here and freed
  // afterwards; a fresh record is zeroed, making that free harmless.
  const char* oldName = d->name;
  *d = qfFunctions;
  std::free(const_cast<char*>(oldName));
  d->descriptor = -1;
  d->name = strdup("Sierra QF");
  d->standard = standard;
  if (device) *device = d;
  return 0;
}

// Closes the shared handle but leaves the record allocated, so QfInit can reuse it.
int32_t qfUnInit(DdrFunctionStruct*) {
  qfScsiCloseDdr();
  return 0;
}

int32_t qfStop(DdrFunctionStruct*) {
  qfScsiWrCmd("stop");
  return 0;
}

int32_t qfPlay(DdrFunctionStruct*, float speed) {
  command("play %.3f", double(speed));
  return 0;
}

int32_t qfPrePlay(DdrFunctionStruct*) {
  qfScsiWrCmd("play");
  return 0;
}

int32_t qfRecord(DdrFunctionStruct*, int32_t n) {
  command("recrel %d", n);
  qfNap(100);
  qfScsiWrCmd("jog 1");
  return 0;
}

int32_t qfJog(DdrFunctionStruct*, int32_t n) {
  command("jog %d", n);
  return 0;
}

int32_t qfGoTo(DdrFunctionStruct*, int32_t frame) {
  command("goto %d", frame);
  return 0;
}

// A fixed count, given without asking the recorder.
int32_t qfFrames(DdrFunctionStruct*, int32_t* count) {
  if (count) *count = 5700;
  return 0;
}

int32_t qfPostPlay(DdrFunctionStruct*) { return 0; }
int32_t qfPreRecordFrames(DdrFunctionStruct*, int32_t) { return 0; }
int32_t qfPostRecordFrames(DdrFunctionStruct*) { return 0; }
int32_t qfVideoIn(DdrFunctionStruct*, int32_t) { return 0; }
int32_t qfVideoRef(DdrFunctionStruct*, int32_t) { return 0; }
int32_t qfLoop(DdrFunctionStruct*, int32_t, int32_t, float) { return 0; }
int32_t qfLoopOn(DdrFunctionStruct*) { return 0; }
int32_t qfLoopOff(DdrFunctionStruct*) { return 0; }
int32_t qfDefineSegment(DdrFunctionStruct*, int32_t, int32_t, float) { return 0; }
int32_t qfClearSegment(DdrFunctionStruct*, int32_t) { return 0; }
int32_t qfGoSegment(DdrFunctionStruct*, int32_t) { return 0; }
// Reports success but leaves the caller's frame number unwritten.
int32_t qfLocationRequest(DdrFunctionStruct*, int32_t*) { return 0; }
