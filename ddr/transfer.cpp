#include "ddr/transfer.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ddr/ddr.h"
#include "ddr/devices.h"
#include "shell/base/error.h"
#include "shell/base/eval.h"
#include "vtr/video.h"

namespace {

// Everything in which the three front ends differ.
struct Differences {
  const char* const* protocols;
  int32_t protocolCount;
  bool version;  // the configuration carries a version argument
  const char* startup;
  const char* label;
  const char* loadOwner;
  const char* saveOwner;
  int32_t timeout;  // seconds without progress
  bool getIdSelects;
  bool wakeLoadChild;
  bool savePause;
  bool recordAtZero;
  int32_t msgSaveProgress, msgLoadProgress, msgFree, msgExit, msgAborting, msgTimeout;
  int32_t errNoDevice, errFull, errProtocol, errSaveInterrupted, errLoadInterrupted, errNoRoom,
      errLoadIncomplete, errSaveIncomplete;
};

// A configured name that does not fit its buffer ends start-up.
constexpr int32_t ErrorNameTooLong = 255;
constexpr char NoDeviceName[] = "No device selected";

template <class Record>
struct FrontEnd {
  using Entry = TransferEntry<Record>;
  const Differences& d;
  Entry* table;
  int32_t& total;
  int32_t& current;
  int32_t& none;
  int32_t& previous;
  Record& empty;
  NumericRecord& start;
  NumericRecord& frames;
  char* text;
  void (**inits)(Entry&);

  Entry& cur() { return table[current]; }
  bool emptyRecord(const Entry& e) const { return !e.record || e.record == &empty; }

  static char* nameBuffer(const char* from) {
    auto* b = static_cast<char*>(std::calloc(TransferNameSize, 1));
    if (!b) ErrorUnixFatal("Cannot allocate a device name");
    if (from) std::snprintf(b, TransferNameSize, "%s", from);
    return b;
  }

  void config() {
    if (total >= TransferEntries - 1) ErrorFatal(d.errFull, EvalChar[1] ? EvalChar[1] : "");
    const char* protocol = EvalChar[1] ? EvalChar[1] : "";
    int32_t p = 0;
    while (p < d.protocolCount && strcasecmp(protocol, d.protocols[p]) != 0) ++p;
    if (p == d.protocolCount) ErrorFatal(d.errProtocol, protocol);
    const char* device = EvalChar[2] ? EvalChar[2] : "";
    if (std::strlen(device) >= size_t(TransferNameSize)) ErrorFatal(ErrorNameTooLong, d.label, device);
    const int32_t n = d.version ? 4 : 3;
    Entry& e = table[total];
    std::free(e.name);
    std::free(e.title);
    e.valid = 1;
    e.protocol = p;
    e.name = nameBuffer(device);
    e.title = nameBuffer(nullptr);
    e.version = d.version ? EvalFloat[3] : 0.0f;
    e.frames = int32_t(EvalFloat[n]);
    e.firstFrame = e.startFrame = int32_t(EvalFloat[n + 1]);
    e.buffer[0] = e.buffer[1] = e.conversion = nullptr;
    if (d.version)
      std::printf(d.startup, d.protocols[p], e.name, double(e.version), e.frames, e.startFrame);
    else
      std::printf(d.startup, d.protocols[p], e.name, e.frames, e.startFrame);
    ++total;
  }

  void init() {
    none = total;
    ++total;
    for (int32_t i = 0; i < total; ++i) {
      Entry& e = table[i];
      if (i == none || e.protocol == 0) {
        if (i == none) e.protocol = 0;
        e.valid = 1;
        std::free(e.name);
        std::free(e.title);
        e.name = nameBuffer(NoDeviceName);
        e.title = nameBuffer(nullptr);
        e.record = &empty;
      } else if (inits[e.protocol]) {
        inits[e.protocol](e);
        if (!e.record) e.record = &empty;
      } else {
        e.record = &empty;
      }
    }
    if (current < 0 || current >= total) current = 0;
    nameSelect();
  }

  void unInit() {
    for (int32_t i = 0; i < total; ++i) {
      Entry& e = table[i];
      if (!e.valid || DeviceCheckBusy(e.name)) continue;
      if (e.record && e.record->op.UnInit) e.record->op.UnInit(e.record);
    }
  }

  int32_t getId(const char* name) {
    if (!name) return -1;
    for (int32_t i = 0; i < total; ++i) {
      if (!table[i].valid || !table[i].name || strcasecmp(table[i].name, name) != 0) continue;
      if (d.getIdSelects) select(i);
      return i;
    }
    return -1;
  }

  void select(int32_t id) {
    if (id < 0 || id >= total) return;
    current = id;
    nameSelect();
  }

  void nameSelect() {
    Entry& e = cur();
    if (DeviceCheckBusy(e.name) && e.kind == TransferNone) {
      const char* name = e.name;
      current = previous;
      DeviceErrorIfBusy(name, d.label);
    }
    previous = current;
    if (!e.valid) return;
    start.Value = e.startFrame;
    start.Min = e.firstFrame;
    start.Max = e.frames - 1;
    frames.Max = e.frames;
    std::snprintf(text, TransferTextSize, "%s", e.name ? e.name : "");
  }

  void checkSelection() {
    if (current < 0 || current >= total) return;
    if (!DeviceCheckBusy(cur().name) || cur().kind != TransferNone) return;
    current = previous = none;
    nameSelect();
  }

  void nameChanged() {
    Entry& e = cur();
    if (!e.valid) return;
    std::snprintf(e.name, TransferNameSize, "%s", text);
    std::snprintf(e.title, TransferNameSize, "%s : %s", e.record && e.record->name ? e.record->name : "", e.name);
  }

  // A device with no driver behind it moves nothing: the request is refused rather than
  // storing untouched buffers as frames.
  int32_t usable() {
    if (current < 0 || current >= total) return d.errNoDevice;
    const Entry& e = cur();
    if (!e.valid || emptyRecord(e)) return d.errNoDevice;
    return 0;
  }

  void processRecord(const char* name, int32_t frame, uint8_t* buffer) {
    Entry* e = nullptr;
    for (int32_t i = 0; name && i < total && !e; ++i)
      if (table[i].name && std::strcmp(table[i].name, name) == 0) e = &table[i];
    if (!e || !e->valid || emptyRecord(*e)) Error(d.errNoDevice, name ? name : "");
    Record* r = e->record;
    if (r->op.OpenWrite) r->op.OpenWrite(r, d.recordAtZero ? 0 : frame);
    if (r->op.Write) r->op.Write(r, frame, buffer);
    if (r->op.CloseWrite) r->op.CloseWrite(r);
  }
};

const Differences EthernetDifferences{
    EthernetProtocolNames, EthernetProtocols, false,
    "ETHERNET   : Protocol %s Device %s Frames %d Start Frame %d\n", "ETHERNET", "Ethernet Load",
    "Ethernet Save", 151, true, false, false, true, 380, 381, 382, 383, 384, 385, 245, 246, 247, 248,
    249, 250, 253, 254};
const Differences ScsiDifferences{
    ScsiProtocolNames, ScsiProtocols, true,
    "SCSI       : Protocol %s Device %s Version %g Frames %d Start Frame %d\n", "SCSI", "SCSI Load",
    "SCSI Save", 16, false, true, true, false, 392, 393, 394, 395, 396, 397, 265, 266, 267, 268, 269,
    270, 274, 275};
const Differences GioDifferences{
    GioProtocolNames, GioProtocols, false,
    "GIO       : Protocol %s Device %s Frames %d Start Frame %d\n", "GIO", "GIO Load", "GIO Save", 16,
    false, true, false, false, 882, 883, 884, 885, 886, 887, 780, 781, 782, 783, 784, 785, 789, 790};

}  // namespace

const char* const EthernetProtocolNames[EthernetProtocols] = {"", "A66", "A60", "ACCOM", "WSD", "QF"};
const char* const ScsiProtocolNames[ScsiProtocols] = {"", "A66", "WSD", "Accom", "QF", "DST", "OSCON"};
const char* const GioProtocolNames[GioProtocols] = {"", "WSD"};
EthernetDriverInit EthernetDriverInits[EthernetProtocols] = {};
ScsiDriverInit ScsiDriverInits[ScsiProtocols] = {};
ScsiDriverInit GioDriverInits[GioProtocols] = {};

EthernetStruct Ethernet[TransferEntries];
ScsiStruct Scsi[TransferEntries];
GioStruct Gio[TransferEntries];
int32_t EthernetTotal = 0, EthernetCurrent = 0, EthernetNone = 0, EthernetPrevious = 0;
int32_t ScsiTotal = 0, ScsiCurrent = 0, ScsiNone = 0, ScsiPrevious = 0;
int32_t GioTotal = 0, GioCurrent = 0, GioNone = 0, GioPrevious = 0;
EthernetFunctionStruct EthernetEmptyRecord{};
ScsiFunctionStruct ScsiEmptyRecord{}, GioEmptyRecord{};
int32_t EthernetLoadNice = 0, EthernetSaveNice = 0, ScsiLoadNice = 0, ScsiSaveNice = 0;
NumericRecord EthernetStartFrame{{0}, {0}, {749}, 1.0f}, EthernetFrames{{1}, {1}, {749}, 1.0f};
NumericRecord ScsiStartFrame{{0}, {0}, {749}, 1.0f}, ScsiFrames{{1}, {1}, {749}, 1.0f};
NumericRecord GioStartFrame{{0}, {0}, {749}, 1.0f}, GioFrames{{1}, {1}, {749}, 1.0f};
char EthernetHostName[TransferTextSize], ScsiDeviceName[TransferTextSize], GioDeviceName[TransferTextSize];
int32_t EthernetSpare = 0, ScsiSpare = 0, GioSpare = 0;
int32_t GioMenuEnable = 1, GioBufferPages = 405;
uint8_t* giobuff = nullptr;
int32_t DeviceTransferMethod = 0;

namespace {

FrontEnd<EthernetFunctionStruct> ethernet{EthernetDifferences, Ethernet, EthernetTotal, EthernetCurrent,
                                          EthernetNone, EthernetPrevious, EthernetEmptyRecord,
                                          EthernetStartFrame, EthernetFrames, EthernetHostName,
                                          EthernetDriverInits};
FrontEnd<ScsiFunctionStruct> scsi{ScsiDifferences, Scsi, ScsiTotal, ScsiCurrent, ScsiNone, ScsiPrevious,
                                  ScsiEmptyRecord, ScsiStartFrame, ScsiFrames, ScsiDeviceName,
                                  ScsiDriverInits};
FrontEnd<ScsiFunctionStruct> gio{GioDifferences, Gio, GioTotal, GioCurrent, GioNone, GioPrevious,
                                 GioEmptyRecord, GioStartFrame, GioFrames, GioDeviceName, GioDriverInits};

void ethernetConfig() { ethernet.config(); }
void scsiConfig() { scsi.config(); }
void gioConfig() {
  gio.config();
  GioMenuEnable = 0;
}

}  // namespace

const ConfigCommand EthernetConfigCommands[] = {{"Ethernet", 4, 0, ethernetConfig}, {nullptr, 0, 0, nullptr}};
int EthernetConfig(const char* line) { return ConfigParseCommands(line, EthernetConfigCommands); }
const ConfigCommand ScsiConfigCommands[] = {{"Scsi", 5, 0, scsiConfig}, {nullptr, 0, 0, nullptr}};
int ScsiConfig(const char* line) { return ConfigParseCommands(line, ScsiConfigCommands); }
const ConfigCommand GioConfigCommands[] = {{"Gio", 4, 0, gioConfig}, {nullptr, 0, 0, nullptr}};
int GioConfig(const char* line) { return ConfigParseCommands(line, GioConfigCommands); }

void EthernetInit() { ethernet.init(); }
void ScsiInit() { scsi.init(); }
void GioInit() {
  if (!giobuff) {
    giobuff = static_cast<uint8_t*>(std::aligned_alloc(4096, 4096));
    if (!giobuff) ErrorUnix("GioWsdCmd: memalign failed");
  }
  GioBufferPages = VideoStandard == 1 ? 342 : 405;
  gio.init();
}
void EthernetUnInit() { ethernet.unInit(); }
void ScsiUnInit() { scsi.unInit(); }
void GioUnInit() {
  std::free(giobuff);
  giobuff = nullptr;
  gio.unInit();
}

int32_t EthernetGetId(const char* name) { return ethernet.getId(name); }
int32_t ScsiGetId(const char* name) { return scsi.getId(name); }
int32_t GioGetId(const char* name) { return gio.getId(name); }
void EthernetSelectDevice(int32_t id) { ethernet.select(id); }
void ScsiSelectDevice(int32_t id) { scsi.select(id); }
void GioSelectDevice(int32_t id) { gio.select(id); }
void EthernetNameSelect() { ethernet.nameSelect(); }
void ScsiNameSelect() { scsi.nameSelect(); }
void GioNameSelect() { gio.nameSelect(); }
void EthernetCheckSelection() { ethernet.checkSelection(); }
void ScsiCheckSelection() { scsi.checkSelection(); }
void GioCheckSelection() { gio.checkSelection(); }
void EthernetHostNameChanged() { ethernet.nameChanged(); }
void ScsiDeviceNameChanged() { scsi.nameChanged(); }
void GioDeviceNameChanged() { gio.nameChanged(); }

// The transfer loops come with the drivers; until a protocol's driver is built its devices
// hold the empty record and every request is refused as having no device.
#define TRANSFER_FOREGROUND(Prefix, front)                                                              \
  int32_t Prefix##ReadFrames(ClipRecord*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {      \
    return front.d.errNoDevice;                                                                          \
  }                                                                                                      \
  int32_t Prefix##WriteFrames(ClipRecord*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {     \
    return front.d.errNoDevice;                                                                          \
  }                                                                                                      \
  void Prefix##ProcessRecord(const char* name, int32_t frame, uint8_t* buffer) {                        \
    front.processRecord(name, frame, buffer);                                                            \
  }
TRANSFER_FOREGROUND(Ethernet, ethernet)
TRANSFER_FOREGROUND(Scsi, scsi)
TRANSFER_FOREGROUND(Gio, gio)

int32_t EthernetWsdIsSOpen(const char*) { return 0; }
void EthernetWsdSClose(const char*) {}
