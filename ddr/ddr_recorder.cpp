#include "ddr/ddr_recorder.h"

#include <strings.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ddr/a60.h"
#include "ddr/a65.h"
#include "ddr/qf_control.h"
#include "ddr/wsd_control.h"
#include "ddr/devices.h"
#include "ddr/accom.h"
#include "ddr/ddr_vlan.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/log.h"
#include "base/message.h"
#include "shell/menu_draw.h"
#include "vtr/video.h"
#include "vtr/vtrvlan.h"

namespace {

int32_t a60Init(const char* port, float version, int32_t standard, DdrFunctionStruct** device,
                int32_t) {
  return A60Init(port, version, standard, device);
}
int32_t wsdInit(const char* port, float version, int32_t standard, DdrFunctionStruct** device, int32_t) {
  return WsdInit(port, version, standard, device);
}
int32_t qfInit(const char* port, float version, int32_t standard, DdrFunctionStruct** device, int32_t) {
  return QfInit(port, version, standard, device);
}

// The records of entries whose recorder is not open (yet): all slots empty.
DdrFunctionStruct emptyRecords[DdrMaxEntries] = {};

int32_t accomInit(const char* port, float version, int32_t standard, DdrFunctionStruct** device,
                  int32_t) {
  return AccomInit(port, version, standard, device);
}
int32_t ddrVlanInit(const char* port, float version, int32_t standard, DdrFunctionStruct** device,
                    int32_t) {
  return DdrVlanInit(port, version, standard, device);
}

bool present(const char* argument) { return argument && *argument; }
const char* argument(int n) { return EvalChar[n] ? EvalChar[n] : ""; }

char* newTitle() {
  auto* t = static_cast<char*>(std::calloc(DdrTitleSize, 1));
  if (!t) ErrorUnix("DDR: out of memory");
  return t;
}
char* copyText(const char* text) {
  char* t = strdup(text ? text : "");
  if (!t) ErrorUnix("DDR: out of memory");
  return t;
}

int32_t framesOf(DdrFunctionStruct* d, int32_t* count) {
  return d && d->Frames ? d->Frames(d, count) : 0;
}

// The speed (argument 5) of a "Ddr" line, when given, is at most DdrMostSpeed (one of 0 or
// below is not taken), and its record delay (3), capacity (6), window start (8) and window
// length (9), all frames, lie within DdrMostFrames either side of 0; otherwise (a value that
// is no number included) the line is refused whole, with a message, before anything of it is
// taken.
bool countsInRange() {
  const float speed = EvalFloat[5];
  if (present(argument(5)) && !(speed <= float(DdrMostSpeed))) {
    std::fprintf(stderr, "DDR        : %s on %s: speed %g is above %d, line ignored\n", argument(1), argument(2),
                 double(speed), DdrMostSpeed);
    return false;
  }
  static const struct {
    int n;
    const char* what;
    int32_t most;
  } counts[] = {{3, "delay", DdrMostFrames},
                {6, "frames", DdrMostFrames},
                {8, "window start", DdrMostFrames},
                {9, "window length", DdrMostFrames}};
  for (const auto& c : counts) {
    const float v = EvalFloat[c.n];
    if (!present(argument(c.n)) || (v >= -float(c.most) && v <= float(c.most))) continue;
    std::fprintf(stderr, "DDR        : %s on %s: %s %g is outside %d to %d, line ignored\n", argument(1), argument(2),
                 c.what, double(v), -c.most, c.most);
    return false;
  }
  return true;
}

// A V-LAN recorder whose opening was refused keeps neither its controller line nor its
// handle and record: the entry holds its empty record again, as one whose line cannot be
// opened does, and the way stays free for the next recorder.
void dropRefusedVlan(DdrStruct& e) {
  DdrFunctionStruct* empty = DdrEmptyRecord(int32_t(&e - Ddr));
  DdrFunctionStruct* d = e.device;
  if (d && d != empty && d->UnInit == DdrVlanUnInit) {
    DdrVlanUnInit(d);
    VtrVlanHandleFree(d->vlan);
    std::free(const_cast<char*>(d->name));
    std::free(d);
  }
  e.device = empty;
}

bool portBusy(const DdrStruct& e) { return e.port && *e.port && DeviceCheckBusy(e.port); }

// At start-up a recorder that cannot be opened, or a selection refused, is reported and
// start-up goes on: the modules set up after this one must not be left out. The busy check
// reports a refused fallback selection the same way.
template <typename F>
void reported(F f) {
  try {
    f();
  } catch (const ErrorUnwind& e) {
    if (e.fatal || e.child) throw;
    if (ERROR_Number != 0) {
      Log("%s\n", ERROR_Buffer);
      MessageDisplay(0, ERROR_Buffer);
    }
  }
}

}  // namespace

const DdrProtocolRow DdrProtocols[DdrProtocolCount] = {
    {"", nullptr},        {"A60", a60Init},    {"A65", A65Init}, {"A66", A66Init},
    {"ACCOM", accomInit}, {"WSD", wsdInit},    {"QF", qfInit},   {"VLAN", ddrVlanInit},
};

DdrStruct Ddr[DdrMaxEntries] = {};
int32_t DdrTotal = 0, DdrCurrent = 0, DdrNone = 0, DdrPrevious = 0;
int32_t DdrMenu = 0, DdrDevice = 0, DdrFromDeskTop = 1;
float DdrSpeed = 1.0f;
NumericRecord DdrFrameNumeric = {{0}, {0}, {0}, 1.0f};
NumericRecord DdrPlayDelayNumeric = {{.FloatValue = -3.0f}, {.FloatMin = -20.0f}, {.FloatMax = 20.0f}, 0.1f};
NumericRecord DdrRecordMax = {{1615}, {0}, {INT_MAX}, 1.0f};
NumericRecord DdrRecordMin = {{0}, {0}, {INT_MAX}, 1.0f};
// Where a recording from the board starts: the video dump's "DumpClipOutFrame" field.
NumericRecord DdrRecordStartFrameNumeric = {{0}, {0}, {2147483647}, 1.0f};
DdrAutoRecordStruct DdrAutoRecord = {
    1, 1, 0, 1, 0, 0, {{0}, {0}, {100}, 1.0f}, {{1}, {1}, {100}, 1.0f}, {{0}, {0}, {100}, 1.0f},
    {{0}, {0}, {100}, 1.0f}};
DdrEditFlagStruct DdrEditFlag = {1, {{0}, {1}, {100}, 1.0f}, {{1}, {1}, {100}, 1.0f}};
DdrFunctionStruct DdrNullFunctions = {};

DdrFunctionStruct* DdrEmptyRecord(int32_t entry) {
  return entry >= 0 && entry < DdrMaxEntries ? &emptyRecords[entry] : nullptr;
}

DdrStruct* DdrSelected() {
  return DdrCurrent >= 0 && DdrCurrent < DdrTotal && DdrCurrent < DdrMaxEntries ? &Ddr[DdrCurrent]
                                                                                 : nullptr;
}
DdrFunctionStruct* DdrSelectedDevice() {
  DdrStruct* e = DdrSelected();
  return e && e->valid ? e->device : nullptr;
}

void DdrDefine() {
  if (DdrTotal >= DdrMaxConfigured) ErrorFatal(170, argument(1));
  int32_t protocol = -1;
  for (int32_t i = 0; i < DdrProtocolCount && protocol < 0; ++i)
    if (strcasecmp(argument(1), DdrProtocols[i].keyword) == 0) protocol = i;
  if (protocol < 0) ErrorFatal(171, argument(1));
  if (!countsInRange()) return;

  const int32_t index = DdrTotal;
  DdrStruct& e = Ddr[index];
  e = {};
  e.valid = 1;
  e.device = DdrEmptyRecord(index);
  *e.device = {};
  e.protocol = protocol;
  e.inputPort = 2;
  e.port = copyText(argument(2));
  e.title = newTitle();
  e.delay = EvalFloat[3];
  e.version = EvalFloat[4];
  e.windowStart = e.windowEnd = -1;
  e.editInfo[0] = -1;
  e.editInfo[1] = 30;
  e.editInfo[2] = 2;
  e.vlanNode = protocol == DDR_VLAN ? EvalToInt32(EvalFloat[15]) : -1;
  e.previewWindow = strcasecmp(argument(7), "ON") == 0 ? 1 : 0;
  if (present(argument(8))) e.windowStart = EvalToInt32(EvalFloat[8]);
  if (present(argument(9))) e.windowEnd = EvalToInt32(EvalFloat[9] + float(e.windowStart));
  static const char* const links[] = {"601", "DAC", "AIO", "SCSI", "ETHER", "GIO"};
  for (int32_t i = 0; i < 6; ++i)
    if (std::strcmp(argument(10), links[i]) == 0) {
      DdrAutoRecord.recordPath = i;
      break;
    }
  e.recordPath = DdrAutoRecord.recordPath;
  for (int i = 0; i < 3; ++i)
    if (present(argument(11 + i))) e.editInfo[i] = EvalToInt32(EvalFloat[11 + i]);
  e.inputPort = EvalToInt32(EvalFloat[16]);
  if (EvalFloat[5] > 0.0f) {
    DdrSpeed = EvalFloat[5];
    e.speed = DdrSpeed;
  }
  if (present(argument(6))) {
    e.frames = EvalToInt32(EvalFloat[6]);
    std::printf("DDR        : %s on %s delay %g Version %g Speed %g Frames %g", argument(1), argument(2),
                double(EvalFloat[3]), double(EvalFloat[4]), double(EvalFloat[5]), double(EvalFloat[6]));
  } else {
    e.frames = -1;
    std::printf("DDR        : %s on %s delay %g Version %g Speed %g", argument(1), argument(2),
                double(EvalFloat[3]), double(EvalFloat[4]), double(EvalFloat[5]));
  }
  if (present(argument(15))) std::printf(" VLAN node %d", e.vlanNode);
  if (present(argument(16))) std::printf(" Vtr Connected to Input Port %d", e.inputPort);
  std::printf("\n");
  ++DdrTotal;
}

void DdrInit() {
  if (DdrTotal >= DdrMaxEntries) return;
  DdrNone = DdrTotal++;
  Ddr[DdrNone] = {};
  Ddr[DdrNone].device = DdrEmptyRecord(DdrNone);
  for (int32_t i = 0; i < DdrTotal; ++i) {
    DdrStruct& e = Ddr[i];
    if (e.protocol != DDR_NONE) MessageDisplay(50, DdrProtocols[e.protocol].keyword, e.port ? e.port : "");
    reported([&] { DdrOpenPort(&e); });
  }
  reported(DdrSelect);
}

void DdrOpenPort(DdrStruct* e) {
  if (!e) return;
  if (e->protocol == DDR_NONE) {
    e->valid = 1;
    std::free(e->port);
    e->port = copyText("No DDR selected");
    if (!e->title) e->title = newTitle();
    e->frames = 30;
    e->device = &DdrNullFunctions;
    return;
  }
  if (e->protocol < 0 || e->protocol >= DdrProtocolCount) return;
  const DdrProtocolRow& p = DdrProtocols[e->protocol];
  // A protocol without a driver opens nothing: its entry keeps its empty record and leaves
  // the way free for a recorder that can be opened.
  if (!p.init) return;
  if (DdrMenu == 0) {
    const int32_t r = p.init(e->port ? e->port : "", e->version, VideoStandard, &e->device, e->baudRate);
    if (r != 0 && e->protocol == DDR_VLAN) {
      dropRefusedVlan(*e);
      Error(r);
    }
    DdrMenu = 1;
  }
  if (e->device) e->device->vlanNode = e->protocol == DDR_VLAN ? e->vlanNode : -1;
}

void DdrSelect() {
  if (DdrTotal == 0) return;
  DdrStruct* sel = DdrSelected();
  if (!sel) return;
  if (portBusy(*sel)) {
    const char* refused = sel->port;
    DdrCurrent = DdrPrevious;
    MenuDisplay();
    DeviceErrorIfBusy(refused, "DDR");
  }
  DdrPrevious = DdrCurrent;
  DdrStruct& e = *sel;
  const int32_t n = e.frames;
  const int32_t frameMax = DdrFrameNumeric.Max;
  if (e.valid) {
    DdrPlayDelayNumeric.FloatValue = e.delay;
    if (n == -1) framesOf(e.device, &DdrFrameNumeric.Max);
    else DdrFrameNumeric.Max = n;
  }
  DdrAutoRecord.selected = DdrCurrent;
  DdrAutoRecord.on = e.previewWindow == 0 ? 1 : 0;
  DdrAutoRecord.startFrame.Max = n - 1;
  DdrAutoRecord.frameDuration.Max = n;
  DdrAutoRecord.outPoint.Max = n - 1;
  DdrAutoRecord.inPoint.Max = n - 1;
  e.reserved = 0;
  e.recordPath = DdrAutoRecord.recordPath;
  if (e.windowStart > 0) DdrAutoRecord.startFrame.Value = e.windowStart;
  else e.windowStart = DdrAutoRecord.startFrame.Value;
  if (e.windowEnd > 0) {
    if (n + e.windowStart < e.windowEnd) e.windowEnd = n + e.windowStart;
    DdrAutoRecord.frameDuration.Value = e.windowEnd - e.windowStart;
  } else {
    e.windowEnd = e.windowStart + DdrAutoRecord.frameDuration.Value - 1;
  }
  if (e.frames == -1) framesOf(e.device, &e.frames);
  if (e.frames < 30) {
    // The transport must not be bounded by a capacity that is refused.
    DdrFrameNumeric.Max = frameMax;
    Error(179, e.port ? e.port : "");
  }
  DdrEditFlag.editStart.Max = e.frames - 30;
  DdrEditFlag.editStart.Value = e.editInfo[0];
  DdrEditFlag.editDuration.Min = 30;
  DdrEditFlag.editDuration.Max = e.frames;
  DdrEditFlag.editDuration.Value = e.editInfo[1];
}

int32_t DdrCheckSelection() {
  DdrStruct* e = DdrSelected();
  if (!e) return 0;
  const int32_t busy = portBusy(*e) ? 1 : 0;
  if (busy) {
    DdrCurrent = DdrPrevious = DdrNone;
    // Called from the registration of a transfer that has started: a refusal of the fallback
    // (an emptied "No DDR selected") must not undo it or skip the checks after this one.
    reported(DdrSelect);
  }
  return busy;
}

int32_t DdrUnInit() {
  int32_t r = 0;
  for (int32_t i = 0; i < DdrTotal && i < DdrMaxEntries; ++i)
    if (DdrFunctionStruct* d = Ddr[i].device; d && d->UnInit) r = d->UnInit(d);
  return r;
}

int32_t DdrValid() { return DdrCurrent != DdrNone ? 1 : 0; }

const char* DdrGetName() {
  DdrStruct* e = DdrSelected();
  return e && e->port ? e->port : "";
}

int32_t DdrGetVideoInputPort() {
  DdrStruct* e = DdrSelected();
  return e ? e->inputPort : 0;
}

int32_t DdrVlanNode() {
  DdrStruct* e = DdrSelected();
  return e && e->device ? e->device->vlanNode : -1;
}

int32_t DdrExist(const char* name, int32_t protocol) {
  if (!name) return 0;
  for (int32_t i = 0; i < DdrTotal && i < DdrMaxEntries; ++i)
    if (Ddr[i].port && std::strcmp(Ddr[i].port, name) == 0 && Ddr[i].protocol == protocol) return 1;
  return 0;
}

int32_t* DdrGetEditInfo(const char* name) {
  for (int32_t i = 0; name && i < DdrTotal && i < DdrMaxEntries; ++i)
    if (Ddr[i].port && strcasecmp(Ddr[i].port, name) == 0) return Ddr[i].editInfo;
  Error(172, name ? name : "");
}

int32_t DdrSetNormMode() {
  DdrFunctionStruct* d = DdrSelectedDevice();
  return d && d->SetNormMode ? d->SetNormMode(d) : 0;
}
