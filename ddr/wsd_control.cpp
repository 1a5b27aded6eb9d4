#include "ddr/wsd_control.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ddr/ethernet.h"
#include "base/error.h"

DdrFunctionStruct WsdFunctions = {
    nullptr, 0, 0, 0, 0, nullptr, 0,
    WsdUnInit, WsdStop, WsdPlay, WsdRecord, WsdJog, WsdGoTo, WsdVideoIn, WsdVideoRef, WsdLoop,
    WsdLoopOn, WsdLoopOff, WsdDefineSegment, WsdClearSegment, WsdGoSegment, WsdLocationRequest,
    WsdFrames, WsdPreRecordFrames, WsdPostRecordFrames, WsdPrePlay, WsdPostPlay,
    nullptr, nullptr, nullptr, nullptr, nullptr, WsdSetNormMode,
};

namespace {

constexpr int TextSize = 96;  // any command: a word, two 32-bit numbers and a speed

// The session's host, kept by the session by reference.
char* sessionHost = nullptr;

template <typename... A>
void command(const char* format, A... args) {
  char text[TextSize];
  std::snprintf(text, sizeof text, format, args...);
  EthernetWsdSCommand(text);
}

char* copy(const char* text) {
  char* c = strdup(text ? text : "");
  if (!c) ErrorUnix("%s", "WSD: out of memory");
  return c;
}

}  // namespace

int32_t WsdInit(const char* port, float, int32_t standard, DdrFunctionStruct** device) {
  // An entry opened again (after the menu's end) keeps the record of its first opening.
  DdrFunctionStruct* d = device && *device && (*device)->UnInit == WsdUnInit ? *device : nullptr;
  if (!d) d = static_cast<DdrFunctionStruct*>(std::calloc(1, sizeof(DdrFunctionStruct)));
  if (!d) ErrorUnix("%s", "WSD: out of memory");
  const char* oldName = d->name;
  *d = WsdFunctions;
  std::free(const_cast<char*>(oldName));
  d->descriptor = -1;
  d->name = copy(port);
  d->standard = standard;
  if (device) *device = d;
  // A session open to another recorder is ended (with its logout) before the host changes:
  // the next command must open it to this one.
  if (EthernetWsdSSocket.load() > 0 && (!EthernetWsdSHost || std::strcmp(EthernetWsdSHost, port ? port : "") != 0))
    EthernetWsdSClose();
  char* oldHost = sessionHost;
  sessionHost = copy(port);
  EthernetWsdSHostName(sessionHost);
  std::free(oldHost);
  return 0;
}

int32_t WsdUnInit(DdrFunctionStruct*) {
  EthernetWsdSClose();
  return 0;
}

int32_t WsdStop(DdrFunctionStruct*) {
  EthernetWsdSCommand("stop\n");
  return 0;
}

int32_t WsdPlay(DdrFunctionStruct*, float speed) {
  command("play %.3f\n", double(speed));
  return 0;
}

int32_t WsdPrePlay(DdrFunctionStruct*) {
  EthernetWsdSCommand("play");
  return 0;
}

int32_t WsdPostPlay(DdrFunctionStruct*) {
  EthernetWsdSCommand("\n");
  return 0;
}

int32_t WsdLoop(DdrFunctionStruct*, int32_t in, int32_t out, float speed) {
  command("loop %d %d %f\n", in, out + 1, double(speed));
  return 0;
}

int32_t WsdLoopOn(DdrFunctionStruct*) {
  EthernetWsdSCommand("loop on\n");
  return 0;
}

int32_t WsdLoopOff(DdrFunctionStruct*) {
  EthernetWsdSCommand("loop off\n");
  return 0;
}

int32_t WsdDefineSegment(DdrFunctionStruct*, int32_t in, int32_t out, float speed) {
  command("defseg %d %d+ %f\n", in, out, double(speed));
  return 0;
}

int32_t WsdClearSegment(DdrFunctionStruct*, int32_t segment) {
  command("clearseg %d\n", segment);
  return 0;
}

int32_t WsdGoSegment(DdrFunctionStruct*, int32_t segment) {
  command("goseg %d\n", segment);
  return 0;
}

int32_t WsdRecord(DdrFunctionStruct*, int32_t n) {
  command("recrel %d\n", n);
  return 0;
}

int32_t WsdJog(DdrFunctionStruct*, int32_t n) {
  command("jog %d\n", n);
  return 0;
}

int32_t WsdGoTo(DdrFunctionStruct*, int32_t frame) {
  command("goto %d\n", frame);
  return 0;
}

int32_t WsdLocationRequest(DdrFunctionStruct*, int32_t* frame) {
  const char* answer = EthernetWsdSCommandReply("where\n");
  const char* mark = answer ? std::strstr(answer, "Frame #") : nullptr;
  if (!mark || !frame) return 0;
  // The number as "%d" reads it; one that does not fit 32 bits leaves the frame.
  const char* text = mark + std::strlen("Frame #");
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text, &end, 10);
  if (end != text && errno != ERANGE && v >= INT32_MIN && v <= INT32_MAX) *frame = int32_t(v);
  return 0;
}

int32_t WsdFrames(DdrFunctionStruct*, int32_t* count) {
  if (count) *count = 960;
  return 0;
}

// The session's command reads the answer and drops it: there is no count to hand on.
int32_t WsdSetNormMode(DdrFunctionStruct*) {
  EthernetWsdSCommand("playmode normal\n");
  return 0;
}

int32_t WsdPreRecordFrames(DdrFunctionStruct*, int32_t) { return 0; }
int32_t WsdPostRecordFrames(DdrFunctionStruct*) { return 0; }
int32_t WsdVideoIn(DdrFunctionStruct*, int32_t) { return 0; }
int32_t WsdVideoRef(DdrFunctionStruct*, int32_t) { return 0; }
