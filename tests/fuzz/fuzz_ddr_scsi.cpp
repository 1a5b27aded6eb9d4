// The answers of the recorders on the SCSI bus: the first input byte picks the driver (the
// A66 disk recorder, the QuickFrame in either video standard, the DST600 tape), the rest is
// a script of the device's answers, one for each request in turn: a byte giving the status
// and the transport's return code, two bytes (big-endian) of how much data moved, and for a
// request that reads, the data (zeros where the input ends); 0xFFFF moves all that was
// asked, as zeros. The device is honest about its
// buffer: it never moves more than a request asks. Once the script ends, no device answers
// the selection. Whatever the capacity, the mode pages, the positions and the sense, a read
// stays inside the driver's frame buffer and a frame that did not move whole is a failure.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "base/error.h"
#include "ddr/scsi_drivers.h"
#include "ddr/scsitape/scsi_ds.h"
#include "ddr/scsitape/scsi_if.h"
#include "frames/memory.h"
#include "platform/dslib/dslib.h"
#include "platform/dslib/dslib_sim.h"
#include "tests/fuzz/fuzz.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr char Device[] = "/dev/fuzz/sc0d1l0";

class Script : public DsTarget {
 public:
  const uint8_t* at = nullptr;
  const uint8_t* end = nullptr;
  uint64_t readBytes = 0;  // data the device handed over, all requests together

  void execute(dsreq& r) override {
    static const uint8_t Status[8] = {STA_GOOD, STA_CHECK, STA_BUSY,  STA_IGOOD,
                                      STA_RESERV, STA_CTERM, STA_NONE, 0x04};
    static const uint8_t Return[8] = {0, DSRT_TIMEOUT, DSRT_SHORT, DSRT_NOSEL,
                                      DSRT_AGAIN, DSRT_PARITY, DSRT_SENSE, DSRT_DEVSCSI};
    r.ds_cmdsent = r.ds_cmdlen;
    r.ds_sensesent = 0;
    if (end - at < 3) {
      r.ds_ret = DSRT_NOSEL;
      r.ds_status = STA_NONE;
      r.ds_datasent = 0;
      at = end;
      return;
    }
    const uint8_t h = at[0];
    const uint32_t asked = uint32_t(at[1]) << 8 | at[2];
    at += 3;
    r.ds_status = Status[h & 7];
    r.ds_ret = Return[h >> 3 & 7];
    r.ds_datasent = asked == 0xFFFF ? r.ds_datalen : std::min(asked, r.ds_datalen);
    if ((r.ds_flags & DSRQ_READ) && r.ds_databuf && r.ds_datasent) {
      const size_t given = asked == 0xFFFF ? 0 : std::min(size_t(r.ds_datasent), size_t(end - at));
      std::memcpy(r.ds_databuf, at, given);
      std::memset(r.ds_databuf + given, 0, r.ds_datasent - given);
      at += given;
      readBytes += r.ds_datasent;
    }
  }
};

std::shared_ptr<Script> script() {
  static const std::shared_ptr<Script> s = [] {
    auto made = std::make_shared<Script>();
    DsSimRegister(Device, made);
    return made;
  }();
  return s;
}

void geometry(int16_t width, int16_t height) {
  FrameWidth = width;
  FrameHeight = height;
  FrameBufferSize = int32_t(width) * height * 4;
}

char* name(const char* label) {
  static char text[TransferNameSize];
  std::snprintf(text, sizeof text, "%s|%s", label, Device);
  return text;
}

void a66() {
  geometry(4, 4);
  ScsiFunctionStruct* r = nullptr;
  ScsiA66Init(name("a66"), 1, 0, 0, &r);
  auto& s = *static_cast<ScsiA66State*>(r->state);
  s.frameBytes = 64;
  std::vector<uint8_t> frame(64);  // the transfer buffer, exactly
  try {
    r->op.OpenRead(r, 3);
    r->op.Read(r, 0, frame.data());
    r->op.Write(r, 1, frame.data());
  } catch (const ErrorUnwind&) {
  }
  r->op.CloseRead(r);
  std::free(s.device);
  ScsiDriverFree(r);
}

void quickFrame(int32_t standard) {
  geometry(720, standard == 1 ? 486 : 576);
  ScsiFunctionStruct* r = nullptr;
  ScsiQfInit(name("qf"), 1, standard, &r);
  auto& s = *static_cast<ScsiQfState*>(r->state);
  // The field buffer as large as the two fields' whole blocks reach, exactly: the second
  // field starts a field in, each moves 512 blocks and then 298 (625 lines) or 172.
  const size_t reach = size_t(qfScsiBytesPerField) + 512 * 512 + (standard == 1 ? 172 : 298) * 512;
  std::vector<uint8_t> fields(std::max(reach, size_t(s.frameBytes))), frame(static_cast<size_t>(FrameBufferSize));
  FrameQ = fields.data();
  FrameBufferSize = int32_t(fields.size());
  try {
    r->op.OpenRead(r, 3);
    r->op.Read(r, 0, frame.data());
  } catch (const ErrorUnwind&) {
  }
  r->op.CloseRead(r);
  FrameQ = nullptr;
  std::free(s.device);
  ScsiDriverFree(r);
}

void tape() {
  constexpr int32_t Blocks = 2, Bytes = Blocks * 8192;
  geometry(64, 64);
  ScsiFunctionStruct* r = nullptr;
  char device[] = "/dev/fuzz/sc0d1l0";
  ScsiDSTInit(device, 1, 0, Bytes, &r);
  auto& s = *static_cast<ScsiDSTState*>(r->state);
  std::vector<uint8_t> frame(Bytes);  // the frame's whole tape blocks, exactly
  Script& recorder = *script();
  try {
    r->op.OpenRead(r, 3);
    const uint64_t before = recorder.readBytes;
    r->op.Read(r, 0, frame.data());
    if (recorder.readBytes - before < uint64_t(Bytes)) FuzzFail("a frame read whole from less than a frame's data");
  } catch (const ErrorUnwind&) {
  }
  try {
    r->op.CloseRead(r);
  } catch (const ErrorUnwind&) {
  }
  try {
    r->op.OpenWrite(r, 3);
    r->op.Write(r, 0, frame.data());
    r->op.CloseWrite(r);
  } catch (const ErrorUnwind&) {
  }
  ScsiIfClose(&s.tape);
  std::free(s.device);
  ScsiDriverFree(r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 8192) return 0;
  static const bool once = [] {
    ErrorRead(ZELKO_SOURCE_DIR "/home/bin/res/error.res");
    ScsiDsBusyPause = [] {};
    return true;
  }();
  (void)once;
  Script& device = *script();
  device.at = data + 1;
  device.end = data + size;
  device.readBytes = 0;
  switch (data[0] % 4) {
    case 0: a66(); break;
    case 1: quickFrame(0); break;
    case 2: quickFrame(1); break;
    default: tape(); break;
  }
  return 0;
}
