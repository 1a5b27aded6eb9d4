// A SCSI tape recorder's replies as the tape library and the recorder's frame driver read them.
// The input is the replies to the commands in turn, each as the generic driver hands one back:
// a status byte (its low three bits pick good, check condition, busy, reservation conflict,
// intermediate, terminated or an undefined status), the host and driver statuses (low and high
// nibble), the residual count (2 bytes), how many of the bytes the device sent follow in the
// input (1 byte), then those bytes; the rest of what it sent is a pattern. When the replies
// run out the requests fail. The first byte picks the library (open, block limits, log pages,
// a tape file copied to disk, a disk file to tape, format, a block read) or the frame driver
// (open, load, frames read into the frame buffer). No read goes past a buffer, the file copied
// from tape is the data the device sent in its order, and a frame read the driver reports done
// moved the whole frame.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/error.h"
#include "ddr/scsi_drivers.h"
#include "ddr/scsitape/scsi_ds.h"
#include "ddr/scsitape/scsi_if.h"
#include "ddr/scsitape/scsi_lib.h"
#include "platform/dslib/sg_transport.h"
#include "tests/fuzz/fuzz.h"
#include "zevezazave/frameGeometry.h"

namespace {

struct Peer {
  const uint8_t* data = nullptr;
  size_t size = 0, at = 0;
  std::string read;      // what the READ commands delivered, in order
  uint32_t pattern = 0;  // the filler's state
};
Peer peer;

int answer(int, unsigned long, sg_io_hdr_t* h) {
  static const unsigned char statuses[8] = {0x00, 0x02, 0x00, 0x08, 0x18, 0x10, 0x22, 0x40};
  if (peer.size - peer.at < 5) return -1;
  const uint8_t* r = peer.data + peer.at;
  peer.at += 5;
  h->status = statuses[r[0] & 7];
  h->host_status = r[1] & 0x0F;
  h->driver_status = r[1] >> 4;
  h->resid = r[2] << 8 | r[3];
  h->sb_len_wr = 0;
  if (h->dxfer_direction != SG_DXFER_FROM_DEV || !h->dxferp) return 0;
  // A busy or reserved unit takes no command, so it sends nothing.
  if (h->status == 0x08 || h->status == 0x18) h->resid = int(h->dxfer_len);
  const uint32_t sent = uint32_t(h->resid) >= h->dxfer_len ? 0 : h->dxfer_len - uint32_t(h->resid);
  auto* out = static_cast<uint8_t*>(h->dxferp);
  const size_t given = std::min<size_t>({sent, r[4], peer.size - peer.at});
  std::memcpy(out, peer.data + peer.at, given);
  peer.at += given;
  for (size_t i = given; i < sent; ++i) out[i] = uint8_t((peer.pattern = peer.pattern * 1103515245u + 12345u) >> 16);
  // What came with a failed transport is not taken, nor kept here.
  const bool transportOk = h->host_status == 0 && (h->driver_status == 0 || h->driver_status == 8);
  if (h->cmdp[0] == 0x08 && transportOk) peer.read.append(reinterpret_cast<char*>(out), sent);
  return 0;
}

void library(const std::string& device) {
  ScsiTapeStruct t;
  ScsiIfOpen(&t, device.c_str(), 2);
  if (!t.request) return;
  ScsiLibReadBlockLimit(&t);
  ScsiLibLogSenseAll(&t, 1);
  ScsiLibLocate(&t, 0, 0, 0);

  // The buffer is three tape blocks with a guard byte behind it.
  constexpr int32_t BufferBytes = 3 * 8192;
  std::vector<uint8_t> buffer(BufferBytes + 1, 0xEE);
  const std::string out = FuzzFile(nullptr, 0, "tape.out");
  peer.read.clear();
  const ScsiResult r = ScsiLibReadFile(&t, out.c_str(), buffer.data(), BufferBytes);
  if (buffer[BufferBytes] != 0xEE) FuzzFail("a tape read went past the buffer");
  const std::string copied = FuzzReadAll(out);
  if (peer.read.compare(0, copied.size(), copied) != 0)
    FuzzFail("the file copied from tape is not the data the device sent");
  if (r == 0 && copied.size() != peer.read.size()) FuzzFail("a tape file copied in part was reported whole");

  static const uint8_t text[] = "a disk file of a few bytes, written to tape";
  const std::string in = FuzzFile(text, sizeof text, "tape.in");
  ScsiLibWriteFile(&t, in.c_str(), buffer.data(), BufferBytes);
  ScsiIfFormat(&t, "FUZZ");
  if (t.block_length > 0 && t.block_length <= 8192) {
    std::vector<uint8_t> blocks(size_t(2) * size_t(t.block_length) + 1, 0xEE);
    ScsiIfRead(&t, 7, blocks.data(), 2);
    if (blocks.back() != 0xEE) FuzzFail("a block read went past the buffer");
  }
  ScsiIfClose(&t);
}

void driver(const std::string& device) {
  // Frames of 12288 bytes: two tape blocks, in a frame buffer of 64 x 64 x 4 bytes.
  FrameWidth = 64;
  FrameHeight = 64;
  const size_t bufferBytes = size_t(FrameWidth) * size_t(FrameHeight) * 4;
  std::vector<char> name(device.begin(), device.end());
  name.push_back(0);
  ScsiFunctionStruct* r = nullptr;
  ScsiDSTInit(name.data(), 1, 0, 12288, &r);
  std::vector<uint8_t> buffer(bufferBytes);
  try {
    r->op.OpenRead(r, 3);
    for (int32_t frame = 0; frame < 2; ++frame) {
      peer.read.clear();
      r->op.Read(r, frame, buffer.data());
      if (peer.read.size() < 2 * 8192) FuzzFail("a frame read reported done moved less than the frame");
    }
    r->op.CloseRead(r);
  } catch (const ErrorUnwind&) {
  }
  std::free(static_cast<ScsiDSTState*>(r->state)->device);
  ScsiDriverFree(r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  DsSgIoctl = answer;
  ScsiDsBusyPause = [] {};
  peer = Peer{};
  peer.data = data + 1;
  peer.size = size - 1;
  // Not a registered simulation: the requests go to the generic driver's ioctl, answered here.
  const std::string device = FuzzFile(nullptr, 0, "tape.device");
  if (data[0] & 1) driver(device);
  else library(device);
  return 0;
}
