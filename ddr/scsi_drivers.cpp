// The six SCSI transfer drivers: the A66 and the QuickFrame through the request library, the
// WSD and the Accom on their raw device files, the DST600 through the SCSI tape library and
// the Oscon board through its frame layer.
#include "ddr/scsi_drivers.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ddr/scsitape/scsi_if.h"
#include "platform/devfile/devfile.h"
#include "platform/dslib/dslib.h"
#include "platform/process/process.h"
#include "base/error.h"
#include "vtr/video.h"
#include "zevezazave/frameGeometry.h"
#include "frames/memory.h"

int32_t ScsiA66BlockLength = 0, ScsiA66BlocksPerFrame = 0, ScsiA66BlocksPerTransfer = 0;
int32_t ScsiWsdWindowIndex = 800, ScsiWsdReplyIndex = 804;
char* qfScsiDevice = nullptr;
int32_t qfScsiBytesPerLine = 1440, qfScsiLinesPerField = 288, qfScsiBytesPerField = 414720;
dsreq* qfScsiHandle = nullptr;
uint8_t qfScsiCommand[512];
int32_t ScsiOsconDebug = 0;

namespace {

constexpr int32_t ErrorCommand = 271, ErrorNotReady = 272, ErrorName = 273, ErrorBlockLength = 276,
                  ErrorTape = 277, ErrorOscon = 278, ErrorEnded = 279, ErrorTooLarge = 280;
constexpr int32_t Block = 512;
constexpr int32_t TapeBlock = 8192;

template <class State>
State& state(ScsiFunctionStruct* r) {
  return *static_cast<State*>(r->state);
}

// A new record from a template, its name and a zeroed private record.
template <class State>
ScsiFunctionStruct* makeRecord(const ScsiFunctionStruct& from, const char* name, const char* memoryText) {
  auto* r = static_cast<ScsiFunctionStruct*>(std::malloc(sizeof(ScsiFunctionStruct)));
  auto* s = static_cast<State*>(std::calloc(1, sizeof(State)));
  char* n = strdup(name);
  if (!r || !s || !n) {
    std::free(r);
    std::free(s);
    std::free(n);
    ErrorUnix("%s", memoryText);
  }
  *r = from;
  r->name = n;
  r->state = s;
  return r;
}

// Cuts "label|device file" at its first bar: the name keeps the label, the device file is
// returned in a copy of its own.
char* cutName(char* name, int32_t error) {
  char* bar = std::strchr(name, '|');
  if (!bar) ErrorFatal(error, name);
  *bar = '\0';
  char* device = strdup(bar + 1);
  if (!device) ErrorUnix("%s", "malloc");
  return device;
}

struct Geometry {
  int32_t width, height, frameBytes, blocks, padded, timeout;
};
// The geometry of a video standard; one other than 0 and 1 leaves the height and sizes 0.
Geometry geometry(int32_t standard) {
  if (standard == 0) return {720, 576, 829440, 1621, 1621 * Block, 2000};
  if (standard == 1) return {720, 486, 699840, 1367, 1367 * Block, 10000};
  return {720, 0, 0, 0, 0, 0};
}

// A request failed: the interface could not take it, it came back with a return code, or
// it carried less data than asked.
// The fields the WSD and Accom records share: names, standard, geometry and frame count.
template <class State>
void describe(State& s, char* label, char* device, int32_t videoStandard, int32_t frames) {
  const Geometry g = geometry(videoStandard);
  s.label = label;
  s.videoStandard = videoStandard;
  s.width = g.width;
  s.height = g.height;
  s.frameBytes = g.frameBytes;
  if constexpr (requires { s.padded; }) s.padded = g.padded;
  s.blocks = g.blocks;
  s.device = device;
  s.frames = frames;
  s.timeout = g.timeout;
}

bool failed(const dsreq* h, int rc) { return rc != 0 || h->ds_ret != 0; }
int32_t returnCode(const dsreq* h, int rc) { return h->ds_ret ? int32_t(h->ds_ret) : int32_t(rc); }

}  // namespace

// ---- Shared --------------------------------------------------------------------------------

long ScsiDeviceReadAll(int fd, uint8_t* buffer, long bytes) {
  long done = 0;
  while (done < bytes) {
    const ssize_t n = DevFileRead(fd, buffer + done, size_t(bytes - done));
    if (n < 0) {
      if (errno != EINTR) return -1;
      // A signal cut the call: a killed device child ends here rather than waiting again
      // on a device that may never answer.
      ProcessSafePoint();
      continue;
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

long ScsiDeviceWriteAll(int fd, const uint8_t* buffer, long bytes) {
  long done = 0;
  while (done < bytes) {
    const ssize_t n = DevFileWrite(fd, buffer + done, size_t(bytes - done));
    if (n < 0) {
      if (errno != EINTR) return -1;
      // A signal cut the call: a killed device child ends here rather than waiting again
      // on a device that may never answer.
      ProcessSafePoint();
      continue;
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

void ScsiCheckFrame(const char* label, int32_t bytes, int32_t error) {
  const int64_t buffer = int64_t(FrameWidth) * int64_t(FrameHeight) * 4;
  if (bytes < 0 || int64_t(bytes) > buffer) Error(error, label, bytes);
}

void ScsiDriverFree(ScsiFunctionStruct* r) {
  if (!r) return;
  std::free(const_cast<char*>(r->name));
  std::free(r->state);
  std::free(r);
}

// ---- A66 ---------------------------------------------------------------------------------

namespace {

int32_t a66Close(ScsiFunctionStruct* r) {
  ScsiA66State& s = state<ScsiA66State>(r);
  if (s.handle) dsclose(s.handle);
  s.handle = nullptr;
  return 0;
}

int32_t a66Open(ScsiFunctionStruct* r, int32_t start) {
  ScsiA66State& s = state<ScsiA66State>(r);
  s.startFrame = start;
  dsreqflags = 0x12;
  if (s.handle) {
    std::printf("scsi device %s already open. Closing it first\n", s.device);
    a66Close(r);
  }
  s.handle = dsopen(s.device, O_RDWR);
  if (!s.handle) {
    std::perror("dsopen");
    ErrorUnix("%s", s.device);
  }
  dsreq* h = s.handle;
  int rc = testunitready00(h);
  if (failed(h, rc)) Error(ErrorCommand, returnCode(h, rc), s.device);
  uint8_t params[16] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0x02, 0xD0, 0x02, 0x40};
  if (s.videoStandard == 1) {
    params[14] = 0x01;
    params[15] = 0xE6;
  }
  rc = modeselect15(h, params, sizeof params, 0, 0);
  if (failed(h, rc)) Error(ErrorCommand, returnCode(h, rc), s.device);
  uint8_t capacity[8] = {};
  rc = readcapacity25(h, capacity, sizeof capacity, 0, 0, 0);
  if (failed(h, rc)) Error(ErrorCommand, returnCode(h, rc), s.device);
  const uint32_t length = uint32_t(capacity[4]) << 24 | uint32_t(capacity[5]) << 16 | uint32_t(capacity[6]) << 8 |
                          capacity[7];
  // A block longer than a frame would move nothing; a frame of more than 65535 blocks does
  // not fit a READ(10).
  if (length == 0 || length > uint32_t(s.frameBytes) || uint32_t(s.frameBytes) / length > 0xFFFF)
    Error(ErrorBlockLength, s.device, int32_t(length));
  ScsiA66BlockLength = int32_t(length);
  ScsiA66BlocksPerFrame = int32_t((uint32_t(s.frameBytes) + length - 1) / length);
  ScsiA66BlocksPerTransfer = int32_t(uint32_t(s.frameBytes) / length);
  return 0;
}

void a66Transfer(ScsiFunctionStruct* r, int32_t index, uint8_t* buffer, bool write) {
  ScsiA66State& s = state<ScsiA66State>(r);
  ScsiCheckFrame(s.device, s.frameBytes, ErrorTooLarge);
  dsreq* h = s.handle;
  if (!h) Error(ErrorNotReady, s.device);
  // The command carries a 32-bit block address: a frame beyond it is refused before anything
  // is sent, rather than wrapped onto a low frame.
  const int64_t first = (int64_t(s.startFrame) + index) * ScsiA66BlocksPerFrame;
  const uint32_t count = uint32_t(ScsiA66BlocksPerTransfer);
  if (first < 0 || first + count - 1 > int64_t(UINT32_MAX)) Error(ErrorCommand, -1, s.device);
  const uint32_t block = uint32_t(first);
  int rc = testunitready00(h);
  if (failed(h, rc)) Error(ErrorNotReady, s.device);
  fillg1cmd(h, h->ds_cmdbuf, write ? 0x2A : 0x28, 0, uint8_t(block >> 24), uint8_t(block >> 16),
            uint8_t(block >> 8), uint8_t(block), 0, uint8_t(count >> 8), uint8_t(count), 0);
  filldsreq(h, buffer, uint32_t(ScsiA66BlockLength) * count, write ? 0x200 : 0x102);
  h->ds_time = uint32_t(s.timeout);
  rc = doscsireq(dsgetfd(h), h);
  if (failed(h, rc) || h->ds_datasent != h->ds_datalen) Error(ErrorCommand, returnCode(h, rc), s.device);
}

int32_t a66Read(ScsiFunctionStruct* r, int32_t index, uint8_t* buffer) {
  a66Transfer(r, index, buffer, false);
  return 0;
}
int32_t a66Write(ScsiFunctionStruct* r, int32_t index, uint8_t* buffer) {
  a66Transfer(r, index, buffer, true);
  return 0;
}
int32_t nothing(ScsiFunctionStruct*) { return 0; }

}  // namespace

const ScsiFunctionStruct ScsiA66Functions{
    nullptr, nullptr, {nothing, a66Open, a66Read, a66Close, a66Open, a66Write, a66Close}};

void ScsiA66Init(char* name, float, int32_t videoStandard, int32_t, ScsiFunctionStruct** record) {
  char* device = cutName(name, ErrorName);
  ScsiFunctionStruct* r = makeRecord<ScsiA66State>(ScsiA66Functions, "Abekas A66", "");
  ScsiA66State& s = state<ScsiA66State>(r);
  const Geometry g = geometry(videoStandard);
  s.device = device;
  s.videoStandard = videoStandard;
  s.width = g.width;
  s.height = g.height;
  s.frameBytes = g.frameBytes;
  s.timeout = g.timeout;
  *record = r;
}

// ---- WSD -----------------------------------------------------------------------------------

namespace {

[[noreturn]] void wsdFail(ScsiWsdState& s, const char* call) {
  if (call) std::perror(call);
  if (s.fd > 0) DevFileClose(s.fd);
  s.fd = 0;
  ErrorUnix("%s", s.device);
}

// A 512-byte command block: the text, its zero byte, zeros after it.
void commandBlock(uint8_t* block, int32_t frame) {
  std::memset(block, 0, Block);
  std::snprintf(reinterpret_cast<char*>(block), Block, "goto %d", frame);
}

void wsdGoto(ScsiWsdState& s, int32_t frame) {
  uint8_t block[Block];
  commandBlock(block, frame);
  if (DevFileSeek(s.fd, 0, SEEK_SET) < 0) wsdFail(s, "lseek");
  if (ScsiDeviceWriteAll(s.fd, block, Block) != Block) wsdFail(s, "write");
  if (DevFileSeek(s.fd, off_t(ScsiWsdReplyIndex) * s.padded, SEEK_SET) < 0) wsdFail(s, "lseek");
  if (ScsiDeviceReadAll(s.fd, block, Block) != Block) wsdFail(s, "read");
}

int32_t wsdClose(ScsiFunctionStruct* r) {
  ScsiWsdState& s = state<ScsiWsdState>(r);
  if (s.fd > 0) {
    const int fd = s.fd;
    s.fd = 0;
    if (DevFileClose(fd) < 0) ErrorUnix("%s", s.device);
  }
  return 0;
}

int32_t wsdOpen(ScsiFunctionStruct* r, int32_t start, const char* again) {
  ScsiWsdState& s = state<ScsiWsdState>(r);
  if (s.fd > 0) {
    std::printf(again, s.device);
    wsdClose(r);
  }
  const int fd = DevFileOpen(s.device, O_RDWR);
  if (fd < 0) ErrorUnix("%s", s.device);
  s.fd = fd;
  wsdGoto(s, start);
  return 0;
}
int32_t wsdOpenRead(ScsiFunctionStruct* r, int32_t start) {
  return wsdOpen(r, start, "SCSI device %s already open. Closing it first\n");
}
int32_t wsdOpenWrite(ScsiFunctionStruct* r, int32_t start) {
  return wsdOpen(r, start, "scsi device %s already open. Closing it first\n");
}

int32_t wsdRead(ScsiFunctionStruct* r, int32_t index, uint8_t* buffer) {
  ScsiWsdState& s = state<ScsiWsdState>(r);
  ScsiCheckFrame(s.label, s.padded, ErrorTooLarge);
  if (s.fd <= 0) ErrorUnix("%s", s.device);
  // The window shows the frame the recorder stands on; the block after it steps on.
  if (index == 0) {
    if (DevFileSeek(s.fd, off_t(ScsiWsdWindowIndex) * s.padded, SEEK_SET) < 0) wsdFail(s, nullptr);
  } else if (index > 1) {
    if (DevFileSeek(s.fd, off_t(ScsiWsdWindowIndex + 1) * s.padded, SEEK_SET) < 0) wsdFail(s, nullptr);
  }
  if (s.videoStandard == 0) sginap(10);
  const long n = ScsiDeviceReadAll(s.fd, buffer, s.padded);
  if (n < 0) wsdFail(s, nullptr);
  if (n != s.padded) {
    DevFileClose(s.fd);
    s.fd = 0;
    Error(ErrorEnded, s.device);
  }
  return 0;
}

int32_t wsdWrite(ScsiFunctionStruct* r, int32_t, uint8_t* buffer) {
  ScsiWsdState& s = state<ScsiWsdState>(r);
  ScsiCheckFrame(s.label, s.padded, ErrorTooLarge);
  if (s.fd <= 0) ErrorUnix("%s", s.device);
  if (DevFileSeek(s.fd, off_t(ScsiWsdWindowIndex) * s.padded, SEEK_SET) < 0) wsdFail(s, nullptr);
  if (s.videoStandard == 0) sginap(10);
  const long n = ScsiDeviceWriteAll(s.fd, buffer, s.padded);
  if (n < 0) wsdFail(s, nullptr);
  if (n != s.padded) {
    DevFileClose(s.fd);
    s.fd = 0;
    Error(ErrorEnded, s.device);
  }
  return 0;
}

}  // namespace

const ScsiFunctionStruct ScsiWsdFunctions{
    nullptr, nullptr, {nothing, wsdOpenRead, wsdRead, wsdClose, wsdOpenWrite, wsdWrite, wsdClose}};

void ScsiWsdInit(char* name, float, int32_t videoStandard, int32_t frames, ScsiFunctionStruct** record) {
  char* device = cutName(name, ErrorName);
  ScsiFunctionStruct* r = makeRecord<ScsiWsdState>(ScsiWsdFunctions, "WSD", "malloc");
  ScsiWsdState& s = state<ScsiWsdState>(r);
  describe(s, name, device, videoStandard, frames);
  if (videoStandard == 0 || videoStandard == 1) {
    ScsiWsdWindowIndex = videoStandard == 1 ? 960 : 800;
    ScsiWsdReplyIndex = videoStandard == 1 ? 964 : 804;
  }
  *record = r;
}

// ---- Accom ---------------------------------------------------------------------------------

namespace {

constexpr int32_t AccomWindow = 960, AccomReply = 964;

[[noreturn]] void accomFail(ScsiAccomState& s) {
  if (s.fd > 0) DevFileClose(s.fd);
  s.fd = 0;
  ErrorUnix("%s", s.device);
}

void accomGoto(ScsiAccomState& s, int32_t frame) {
  const off_t padded = off_t(s.blocks) * Block;
  uint8_t block[Block];
  commandBlock(block, frame);
  if (DevFileSeek(s.fd, 0, SEEK_SET) < 0) accomFail(s);
  if (ScsiDeviceWriteAll(s.fd, block, Block) != Block) accomFail(s);
  if (DevFileSeek(s.fd, AccomReply * padded, SEEK_SET) < 0) accomFail(s);
  if (ScsiDeviceReadAll(s.fd, block, Block) != Block) accomFail(s);
}

int32_t accomClose(ScsiFunctionStruct* r) {
  ScsiAccomState& s = state<ScsiAccomState>(r);
  if (s.fd > 0) DevFileClose(s.fd);
  s.fd = 0;
  return 0;
}

void accomOpenDevice(ScsiAccomState& s) {
  const int fd = DevFileOpen(s.device, O_RDWR);
  if (fd < 0) ErrorUnix("%s", s.device);
  s.fd = fd;
}

int32_t accomOpenRead(ScsiFunctionStruct* r, int32_t start) {
  ScsiAccomState& s = state<ScsiAccomState>(r);
  s.startFrame = start;
  accomClose(r);
  accomOpenDevice(s);
  return 0;
}

int32_t accomOpenWrite(ScsiFunctionStruct* r, int32_t start) {
  accomOpenRead(r, start);
  accomGoto(state<ScsiAccomState>(r), start);
  return 0;
}

// One frame on a device opened for it alone.
void accomFrame(ScsiFunctionStruct* r, int32_t index, uint8_t* buffer, bool write) {
  ScsiAccomState& s = state<ScsiAccomState>(r);
  const int32_t padded = s.blocks * Block;
  ScsiCheckFrame(s.label, padded, ErrorTooLarge);
  if (s.fd <= 0) accomOpenDevice(s);
  accomGoto(s, s.startFrame + index);
  if (DevFileSeek(s.fd, off_t(AccomWindow) * padded, SEEK_SET) < 0) accomFail(s);
  const long n = write ? ScsiDeviceWriteAll(s.fd, buffer, padded) : ScsiDeviceReadAll(s.fd, buffer, padded);
  if (n < 0) accomFail(s);
  DevFileClose(s.fd);
  s.fd = 0;
  if (n != padded) Error(ErrorEnded, s.device);
}

int32_t accomRead(ScsiFunctionStruct* r, int32_t index, uint8_t* buffer) {
  accomFrame(r, index, buffer, false);
  return 0;
}
int32_t accomWrite(ScsiFunctionStruct* r, int32_t index, uint8_t* buffer) {
  accomFrame(r, index, buffer, true);
  return 0;
}

}  // namespace

const ScsiFunctionStruct ScsiAccomFunctions{
    nullptr, nullptr, {nothing, accomOpenRead, accomRead, accomClose, accomOpenWrite, accomWrite, accomClose}};

void ScsiAccomInit(char* name, float, int32_t videoStandard, int32_t frames, ScsiFunctionStruct** record) {
  char* device = cutName(name, ErrorName);
  ScsiFunctionStruct* r = makeRecord<ScsiAccomState>(ScsiAccomFunctions, "Accom", "malloc");
  ScsiAccomState& s = state<ScsiAccomState>(r);
  describe(s, name, device, videoStandard, frames);
  *record = r;
}

// ---- QuickFrame -----------------------------------------------------------------------------

namespace {

constexpr uint32_t QfTimeout = 1000;
constexpr uint32_t QfWriteFlags = 0x202, QfReadFlags = 0x102;
constexpr int32_t QfFirstPart = 262144;  // 512 blocks at block 1000

bool qfLock(dsreq* h, short type) {
  struct flock fl = {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;
  return fcntl(dsgetfd(h), F_SETLK, &fl) == 0;
}

// One WRITE(10) or READ(10) of blocks at block, through the handle.
bool qfRequest(dsreq* h, bool write, uint32_t block, uint32_t blocks, uint8_t* data) {
  fillg1cmd(h, h->ds_cmdbuf, write ? 0x2A : 0x28, 0, uint8_t(block >> 24), uint8_t(block >> 16),
            uint8_t(block >> 8), uint8_t(block), 0, uint8_t(blocks >> 8), uint8_t(blocks), 0);
  filldsreq(h, data, blocks * 512u, write ? QfWriteFlags : QfReadFlags);
  h->ds_time = QfTimeout;
  const int rc = doscsireq(dsgetfd(h), h);
  return !failed(h, rc) && h->ds_datasent == blocks * 512u;
}

// TEST UNIT READY through the handle: whether the recorder answered ready.
bool qfUnitReady(dsreq* h) {
  const int rc = testunitready00(h);
  return !failed(h, rc);
}

// The blocks of the second part of a field at block 1512.
uint32_t qfSecondBlocks(int32_t standard) { return standard == 1 ? 172 : 298; }

dsreq* qfOpenLocked(const char* device) {
  dsreq* h = dsopen(device, O_RDWR);
  if (!h) ErrorUnix("failed to open device");
  if (!qfLock(h, F_WRLCK)) {
    dsclose(h);
    ErrorUnix("failed to lock access to QuickFrame");
  }
  return h;
}

void qfTransferCommand(dsreq* h, uint8_t command, int32_t field, const char* failure) {
  qfScsiCommand[0] = command;
  const uint32_t f = uint32_t(field);
  qfScsiCommand[1] = uint8_t(f >> 24);
  qfScsiCommand[2] = uint8_t(f >> 16);
  qfScsiCommand[3] = uint8_t(f >> 8);
  qfScsiCommand[4] = uint8_t(f);
  std::memset(qfScsiCommand + 5, 0, sizeof qfScsiCommand - 5);
  if (!qfRequest(h, true, 10, 1, qfScsiCommand)) ErrorUnix("%s", failure);
}

// Lets go of the record's handle: one of its own is unlocked and closed; one borrowed from the
// command path is only dropped, since the command path closes it and may have done so already.
void qfDrop(ScsiQfState& s) {
  if (s.handle && !s.borrowed) {
    qfLock(s.handle, F_UNLCK);
    dsclose(s.handle);
    // Closing a descriptor of the device drops every lock this process holds on it, the
    // command path's too: its handle takes the lock again.
    if (qfScsiHandle) qfLock(qfScsiHandle, F_WRLCK);
  }
  s.handle = nullptr;
  s.borrowed = false;
}

int32_t qfClose(ScsiFunctionStruct* r) {
  ScsiQfState& s = state<ScsiQfState>(r);
  // A transfer's close also closes the shared handle it borrowed, so that the next text
  // command opens the device again.
  if (s.borrowed && s.handle && s.handle == qfScsiHandle) qfScsiCloseDdr();
  qfDrop(s);
  return 0;
}

int32_t qfOpen(ScsiFunctionStruct* r, int32_t start) {
  ScsiQfState& s = state<ScsiQfState>(r);
  s.startFrame = start;
  qfDrop(s);  // the handle a failed transfer left
  dsreq* h = qfScsiHandle;
  if (h) {
    if (!qfLock(h, F_WRLCK)) ErrorUnix("failed to lock access to QuickFrame");
  } else {
    h = qfOpenLocked(s.device);
  }
  s.handle = h;
  s.borrowed = h == qfScsiHandle;
  if (!qfUnitReady(h)) {
    // A recorder that is not ready keeps no handle of the record's nor its lock.
    const int e = errno;
    qfDrop(s);
    errno = e;
    ErrorUnix("QuickFrame not ready");
  }
  return 0;
}

// The field number of frame index: a field pair past the field numbers the transfers take
// is refused before anything is sent.
int32_t qfField(const ScsiQfState& s, int32_t index) {
  const int64_t field = 2 * (int64_t(s.startFrame) + index);
  if (field < 0 || field + 1 > INT32_MAX) Error(ErrorTooLarge, s.device, s.frameBytes);
  return int32_t(field);
}

// The field buffer: the second field starts a field's bytes in, and each field moves in
// whole blocks, which for 525-line video is 288 bytes more than the field holds.
uint8_t* qfFields(const ScsiQfState& s) {
  const int64_t reach =
      int64_t(qfScsiBytesPerField) + QfFirstPart + int64_t(qfSecondBlocks(s.videoStandard)) * 512;
  if (!FrameQ || int64_t(FrameBufferSize) < std::max<int64_t>(s.frameBytes, reach))
    Error(ErrorTooLarge, s.device, s.frameBytes);
  return FrameQ;
}

int32_t qfRead(ScsiFunctionStruct* r, int32_t index, uint8_t* buffer) {
  ScsiQfState& s = state<ScsiQfState>(r);
  ScsiCheckFrame(s.device, s.frameBytes, ErrorTooLarge);
  uint8_t* fields = qfFields(s);
  const int32_t field = qfField(s, index);
  qfScsiReadField(r, field, fields);
  qfScsiReadField(r, field + 1, fields + qfScsiBytesPerField);
  qfScsiWeave(fields, buffer, qfScsiBytesPerLine, qfScsiLinesPerField);
  return 0;
}

int32_t qfWrite(ScsiFunctionStruct* r, int32_t index, uint8_t* buffer) {
  ScsiQfState& s = state<ScsiQfState>(r);
  ScsiCheckFrame(s.device, s.frameBytes, ErrorTooLarge);
  uint8_t* fields = qfFields(s);
  const int32_t field = qfField(s, index);
  qfScsiUnweave(buffer, fields, qfScsiBytesPerLine, qfScsiLinesPerField);
  qfScsiWriteField(r, field, fields);
  qfScsiWriteField(r, field + 1, fields + qfScsiBytesPerField);
  return 0;
}

}  // namespace

const ScsiFunctionStruct qfScsiFunctions{nullptr, nullptr, {qfClose, qfOpen, qfRead, qfClose, qfOpen, qfWrite, qfClose}};

void qfScsiReady(dsreq* h) {
  if (!qfUnitReady(h)) ErrorUnix("QuickFrame not ready");
}

void qfScsiOpenDdr(const char* device) {
  if (!qfScsiDevice) {
    qfScsiDevice = device ? strdup(device) : nullptr;
    if (!qfScsiDevice) ErrorUnix("qfScsiOpenDdr");
  }
  if (qfScsiHandle) return;
  // The shared handle is kept only once the recorder is ready; one that is not is unlocked and
  // closed again, so that the next command opens and asks it afresh.
  dsreq* h = qfOpenLocked(qfScsiDevice);
  if (!qfUnitReady(h)) {
    const int e = errno;
    qfLock(h, F_UNLCK);
    dsclose(h);
    errno = e;
    ErrorUnix("QuickFrame not ready");
  }
  qfScsiHandle = h;
}

void qfScsiCloseDdr() {
  if (!qfScsiHandle) return;
  qfLock(qfScsiHandle, F_UNLCK);
  dsclose(qfScsiHandle);
  qfScsiHandle = nullptr;
}

void qfScsiWrCmd(const char* text) {
  if (!text || std::strlen(text) >= sizeof qfScsiCommand) ErrorUnix("failed to write command to QuickFrame");
  if (!qfScsiHandle) qfScsiOpenDdr(qfScsiDevice);
  std::memset(qfScsiCommand, 0, sizeof qfScsiCommand);
  std::memcpy(qfScsiCommand, text, std::strlen(text));
  if (!qfRequest(qfScsiHandle, true, 30, 1, qfScsiCommand)) ErrorUnix("failed to write command to QuickFrame");
}

void qfScsiReadField(ScsiFunctionStruct* r, int32_t field, uint8_t* destination) {
  ScsiQfState& s = state<ScsiQfState>(r);
  qfTransferCommand(s.handle, 1, field, "problems communicating with QuickFrame");
  if (!qfRequest(s.handle, false, 1000, 512, destination) ||
      !qfRequest(s.handle, false, 1512, qfSecondBlocks(s.videoStandard), destination + QfFirstPart))
    ErrorUnix("failed to read from QuickFrame");
}

void qfScsiWriteField(ScsiFunctionStruct* r, int32_t field, const uint8_t* data) {
  ScsiQfState& s = state<ScsiQfState>(r);
  if (!qfRequest(s.handle, true, 1000, 512, const_cast<uint8_t*>(data))) ErrorUnix("failed to write to QuickFrame");
  if (!qfRequest(s.handle, true, 1512, qfSecondBlocks(s.videoStandard), const_cast<uint8_t*>(data) + QfFirstPart))
    ErrorUnix("failed to save the second field to QuickFrame");
  qfTransferCommand(s.handle, 2, field, "failed to write command to QuickFrame");
}

void qfScsiWeave(const uint8_t* fields, uint8_t* frame, int32_t bytesPerLine, int32_t linesPerField) {
  const size_t line = size_t(bytesPerLine);
  const uint8_t* second = fields + line * size_t(linesPerField);
  for (int32_t k = 0; k < linesPerField; ++k) {
    std::memcpy(frame + size_t(2 * k) * line, fields + size_t(k) * line, line);
    std::memcpy(frame + size_t(2 * k + 1) * line, second + size_t(k) * line, line);
  }
}

void qfScsiUnweave(const uint8_t* frame, uint8_t* fields, int32_t bytesPerLine, int32_t linesPerField) {
  const size_t line = size_t(bytesPerLine);
  uint8_t* second = fields + line * size_t(linesPerField);
  for (int32_t k = 0; k < linesPerField; ++k) {
    std::memcpy(fields + size_t(k) * line, frame + size_t(2 * k) * line, line);
    std::memcpy(second + size_t(k) * line, frame + size_t(2 * k + 1) * line, line);
  }
}

void ScsiQfInit(char* name, float, int32_t videoStandard, ScsiFunctionStruct** record) {
  char* device = cutName(name, ErrorName);
  ScsiFunctionStruct* r = makeRecord<ScsiQfState>(qfScsiFunctions, "QuickFrame", "qfScsiInit");
  ScsiQfState& s = state<ScsiQfState>(r);
  const Geometry g = geometry(videoStandard);
  s.device = device;
  s.videoStandard = videoStandard;
  s.width = g.width;
  s.height = g.height;
  s.frameBytes = g.frameBytes;
  s.timeout = g.timeout;
  if (!qfScsiDevice && !(qfScsiDevice = strdup(device))) ErrorUnix("qfScsiInit");
  qfScsiBytesPerLine = g.width * 2;
  qfScsiLinesPerField = g.height / 2;
  qfScsiBytesPerField = g.frameBytes / 2;
  std::memset(qfScsiCommand, 0, sizeof qfScsiCommand);
  *record = r;
}

// ---- DST600 ---------------------------------------------------------------------------------

namespace {

// A failed tape operation closes the tape and ends the transfer naming the result word.
void dstCheck(ScsiDSTState& s, ScsiResult result, const char* operation, bool close) {
  if (result == SCSI_S_OK) return;
  if (close) ScsiIfClose(&s.tape);
  Error(ErrorTape, operation, s.device, int32_t(result));
}

// The first tape block of frame index. The tape layer takes 32-bit signed block addresses,
// and the position after a frame must be one too: a frame whose blocks reach past them fails
// as a tape that cannot be located there, before anything is sent.
int32_t dstBlock(ScsiDSTState& s, int32_t index, const char* operation) {
  const int64_t block = (int64_t(s.startFrame) + index) * s.blocksPerFrame;
  if (block < 0 || block + s.blocksPerFrame > INT32_MAX) dstCheck(s, SCSI_S_LOCATE_ERROR, operation, true);
  return int32_t(block);
}

}  // namespace

int32_t ScsiDSTUnInit(ScsiFunctionStruct*) { return 0; }

int32_t ScsiDSTOpen(ScsiFunctionStruct* r, int32_t start) {
  ScsiDSTState& s = state<ScsiDSTState>(r);
  s.startFrame = start;
  // The opening learns the block length the transfers need: a failed one ends the transfer.
  dstCheck(s, ScsiIfOpen(&s.tape, s.device, 2), "ScsiIfOpen", true);
  dstCheck(s, ScsiIfLoad(&s.tape), "ScsiIfLoad", true);
  // Frames are counted in tape blocks of 8192 bytes: a read of blocks of another length
  // would run past the frame buffer or leave part of the frame unread.
  const int32_t length = s.tape.block_length;
  if (length != TapeBlock) {
    ScsiIfClose(&s.tape);
    Error(ErrorBlockLength, s.device, length);
  }
  return 0;
}

int32_t ScsiDSTRead(ScsiFunctionStruct* r, int32_t index, uint8_t* buffer) {
  ScsiDSTState& s = state<ScsiDSTState>(r);
  ScsiCheckFrame(s.device, s.blocksPerFrame * TapeBlock, ErrorTooLarge);
  dstCheck(s, ScsiIfRead(&s.tape, dstBlock(s, index, "ScsiIfRead"), buffer, s.blocksPerFrame),
           "ScsiIfRead", true);
  return 0;
}

int32_t ScsiDSTWrite(ScsiFunctionStruct* r, int32_t index, uint8_t* buffer) {
  ScsiDSTState& s = state<ScsiDSTState>(r);
  ScsiCheckFrame(s.device, s.blocksPerFrame * TapeBlock, ErrorTooLarge);
  dstCheck(s, ScsiIfWrite(&s.tape, dstBlock(s, index, "ScsiIfWrite"), buffer, s.blocksPerFrame),
           "ScsiIfWrite", true);
  return 0;
}

int32_t ScsiDSTClose(ScsiFunctionStruct* r) {
  ScsiDSTState& s = state<ScsiDSTState>(r);
  dstCheck(s, ScsiIfClose(&s.tape), "ScsiIfClose", false);
  return 0;
}

const ScsiFunctionStruct ScsiDSTFunctions{
    nullptr, nullptr, {ScsiDSTUnInit, ScsiDSTOpen, ScsiDSTRead, ScsiDSTClose, ScsiDSTOpen, ScsiDSTWrite, ScsiDSTClose}};

void ScsiDSTInit(char* name, float, int32_t, int32_t frameBytes, ScsiFunctionStruct** record) {
  ScsiFunctionStruct* r = makeRecord<ScsiDSTState>(ScsiDSTFunctions, "Ampex DST600", "malloc");
  ScsiDSTState& s = state<ScsiDSTState>(r);
  s.device = strdup(name);
  if (!s.device) ErrorUnix("%s", "malloc");
  s.blocksPerFrame = (frameBytes + TapeBlock - 1) / TapeBlock;
  s.tape.first_block = -1;
  *record = r;
}

// ---- Oscon ----------------------------------------------------------------------------------

int32_t ScsiOsconUnInit(ScsiFunctionStruct* r) {
  ScsiOsconState& s = state<ScsiOsconState>(r);
  if (const int32_t status = OsconClose(&s.board)) OsconError(&s.board, status, "ScsiOsconUnInit: OsconClose");
  return 0;
}

// The board layer's copy window fits the frame geometry it was made for; a partition switch
// since then changes that geometry, so the window is made again before frames move.
int32_t ScsiOsconOpen(ScsiFunctionStruct* r, int32_t start) {
  ScsiOsconState& s = state<ScsiOsconState>(r);
  s.startFrame = start;
  if (s.windowWidth != FrameWidth || s.windowHeight != FrameHeight) {
    if (const int32_t status = OsconGetResolution(&s.board)) {
      OsconError(&s.board, status, "ScsiOsconOpen: OsconGetResolution");
      Error(ErrorOscon, "ScsiOsconOpen: OsconGetResolution", s.device, status);
    }
    s.windowWidth = FrameWidth;
    s.windowHeight = FrameHeight;
  }
  return 0;
}

int32_t ScsiOsconClose(ScsiFunctionStruct*) { return 0; }

namespace {

// The board layer fills the whole frame-store frame and copies the window inside it; a window
// made for another geometry would reach past the buffer, so its frames are refused.
void osconCheckFrame(const ScsiOsconState& s) {
  const OsconStruct& o = s.board;
  if (o.sx_min < 0 || o.sy_min < 0 || o.sx_max > FrameWidth || o.sy_max > FrameHeight)
    Error(ErrorTooLarge, s.device, int32_t(s.windowWidth) * s.windowHeight * 3);
  ScsiCheckFrame(s.device, FrameByteSize, ErrorTooLarge);
}

}  // namespace

// A frame the board could not move ends the transfer: an untouched buffer is no frame.
int32_t ScsiOsconRead(ScsiFunctionStruct* r, int32_t index, uint8_t* buffer) {
  ScsiOsconState& s = state<ScsiOsconState>(r);
  osconCheckFrame(s);
  if (const int32_t status = OsconFrameRead(&s.board, s.startFrame + index, buffer)) {
    OsconError(&s.board, status, "ScsiOsconRead: OsconFrameRead");
    Error(ErrorOscon, "ScsiOsconRead: OsconFrameRead", s.device, status);
  }
  return 0;
}

int32_t ScsiOsconWrite(ScsiFunctionStruct* r, int32_t index, uint8_t* buffer) {
  ScsiOsconState& s = state<ScsiOsconState>(r);
  if (ScsiOsconDebug) std::printf("ScsiOsconWrite: buffer(%d)\n", int(reinterpret_cast<uintptr_t>(buffer)));
  osconCheckFrame(s);
  if (const int32_t status = OsconFrameWrite(&s.board, s.startFrame + index, buffer)) {
    OsconError(&s.board, status, "ScsiOsconWrite: OsconFrameWrite");
    Error(ErrorOscon, "ScsiOsconWrite: OsconFrameWrite", s.device, status);
  }
  return 0;
}

const ScsiFunctionStruct ScsiOsconFunctions{
    nullptr,
    nullptr,
    {ScsiOsconUnInit, ScsiOsconOpen, ScsiOsconRead, ScsiOsconClose, ScsiOsconOpen, ScsiOsconWrite, ScsiOsconClose}};

void ScsiOsconInit(char* name, float version, int32_t videoStandard, int32_t frameBytes,
                   ScsiFunctionStruct** record) {
  const bool debug = ScsiOsconDebug != 0;
  if (debug) {
    std::printf("ScsiOsconInit: device (%s)\n", name);
    std::printf("ScsiOsconInit: version (%g)\n", double(version));
    std::printf("ScsiOsconInit: video(%d)\n", videoStandard);
    std::printf("ScsiOsconInit: bytesize(%d)\n", frameBytes);
    std::printf("ScsiOsconInit: sizeof(ScsiFunctionStruct)(%d)\n", 36);
    std::printf("ScsiOsconInit: ScsiFunctionPtr(0x%x)\n", unsigned(reinterpret_cast<uintptr_t>(record)));
    std::printf("ScsiOsconInit: *Ptr(0x%x)\n", unsigned(reinterpret_cast<uintptr_t>(*record)));
    std::printf("ScsiOsconInit: after malloc 1.\n");
    std::printf("ScsiOsconInit: after ScsiFunctionsPtr assn.\n");
    std::printf("ScsiOsconInit: before strdup\n");
    std::printf("ScsiOsconInit: before malloc 2.\n");
  }
  ScsiFunctionStruct* r = makeRecord<ScsiOsconState>(ScsiOsconFunctions, "Oscon Box", "malloc");
  ScsiOsconState& s = state<ScsiOsconState>(r);
  s.device = strdup(name);
  if (!s.device) {
    ScsiDriverFree(r);
    ErrorUnix("%s", "malloc");
  }
  if (debug) std::printf("ScsiOsconInit: calling OsconOpen.\n");
  if (const int32_t status = OsconOpen(&s.board, 0)) {
    // A board that cannot be opened takes no transfers: the entry keeps no record.
    OsconError(&s.board, status, "ScsiOsconInit: OsconOpen.");
    std::printf("SCSI       : Oscon board %s cannot be opened (status %d)\n", name, status);
    if (s.board.handle) OsconClose(&s.board);
    std::free(s.device);
    ScsiDriverFree(r);
    *record = nullptr;
    return;
  }
  s.windowWidth = FrameWidth;
  s.windowHeight = FrameHeight;
  *record = r;
}

// ---- The front end's slots -------------------------------------------------------------------

void ScsiA66Start(ScsiStruct& e) { ScsiA66Init(e.name, e.version, VideoStandard, FrameByteSize, &e.record); }
void ScsiWsdStart(ScsiStruct& e) { ScsiWsdInit(e.name, e.version, VideoStandard, e.frames, &e.record); }
void ScsiAccomStart(ScsiStruct& e) { ScsiAccomInit(e.name, e.version, VideoStandard, e.frames, &e.record); }
void ScsiQfStart(ScsiStruct& e) { ScsiQfInit(e.name, e.version, VideoStandard, &e.record); }
void ScsiDSTStart(ScsiStruct& e) { ScsiDSTInit(e.name, e.version, VideoStandard, FrameByteSize, &e.record); }
void ScsiOsconStart(ScsiStruct& e) { ScsiOsconInit(e.name, e.version, VideoStandard, FrameByteSize, &e.record); }
