#include "tools/diskarray/scsi_roster.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>

#include "platform/dslib/invent.h"

int Adapter = -1;

namespace {

constexpr uint32_t kSenseBytes = 32;
constexpr uint32_t kInquiryBytes = 96;
constexpr uint32_t kStartTimeout = 30000;  // ms: a disk may take that long to spin up

bool succeeded(int status, const dsreq* r) {
  return status == STA_GOOD && (r->ds_ret == 0 || r->ds_ret == DSRT_OK || r->ds_ret == DSRT_SHORT);
}

bool requestsense(dsreq* r, uint8_t* data) {
  fillg0cmd(r, r->ds_cmdbuf, 0x03, 0, 0, 0, uint8_t(kSenseBytes), 0);
  filldsreq(r, data, kSenseBytes, DSRQ_READ | DSRQ_SENSE);
  return succeeded(doscsireq(dsgetfd(r), r), r);
}

bool inquiry(dsreq* r, uint8_t* data) {
  std::memset(data, 0, kInquiryBytes);
  fillg0cmd(r, r->ds_cmdbuf, 0x12, 0, 0, 0, uint8_t(kInquiryBytes), 0);
  filldsreq(r, data, kInquiryBytes, DSRQ_READ | DSRQ_SENSE);
  return succeeded(doscsireq(dsgetfd(r), r), r);
}

bool unitready(dsreq* r) { return succeeded(testunitready00(r), r); }

// A field of the inquiry data as text: at most its own length, ending at its first zero byte.
std::string field(const uint8_t* data, size_t at, size_t length) {
  std::string s(reinterpret_cast<const char*>(data + at), length);
  return s.substr(0, s.find('\0'));
}

}  // namespace

int startunit1b(dsreq* dsp) {
  fillg0cmd(dsp, dsp->ds_cmdbuf, 0x1B, 0, 0, 0, 0x01, 0);
  filldsreq(dsp, nullptr, 0, DSRQ_SENSE);
  dsp->ds_time = kStartTimeout;
  return doscsireq(dsgetfd(dsp), dsp);
}

void show_inquiry(dsreq* dsrqst, int adapter, int target) {
  uint8_t sense[kSenseBytes];
  uint8_t data[kInquiryBytes];
  // The sense requests clear a pending unit attention.
  if (!requestsense(dsrqst, sense) && !requestsense(dsrqst, sense)) return;
  if (!inquiry(dsrqst, data) && !requestsense(dsrqst, sense)) return;
  if (!inquiry(dsrqst, data) || data[0] != 0) return;
  if (!unitready(dsrqst)) {
    startunit1b(dsrqst);
    requestsense(dsrqst, sense);
    if (!unitready(dsrqst)) {
      std::fprintf(stderr, "Adapter %d, target %d failed to become ready.\n", adapter, target);
      return;
    }
    if (!inquiry(dsrqst, data)) {
      std::fprintf(stderr, "Adapter %d, target %d failed to return inquiry data after starting up\n", adapter,
                   target);
      return;
    }
  }
  std::printf("Adapter %d target %d\t", adapter, target);
  std::printf("%s\t", field(data, 8, 8).c_str());
  std::printf("%s\t", field(data, 16, 16).c_str());
  std::printf("Revision %s\t", field(data, 32, 4).c_str());
  std::printf("S/N %s\n", field(data, 36, 8).c_str());
}

int show_entry(inventory_t* i, void* /*arg*/) {
  if (i->inv_class != INV_DISK || i->inv_type != INV_SCSIDRIVE) return 0;
  int adapter = i->inv_controller, target = i->inv_unit;
  if (Adapter != -1 && Adapter != adapter) return 0;
  std::string path = ScsiDevicePath(adapter, target, 0, i->inv_channel);
  dsreq* r = dsopen(path.c_str(), O_RDWR);
  if (!r) {
    int e = errno;
    std::fprintf(stderr, "Failed to open device %s for adapter %d, target %d: ", path.c_str(), adapter, target);
    std::fprintf(stderr, "%s\n", std::strerror(e));
    return 0;
  }
  // Standard output and standard error may be one file: each line in its place.
  std::fflush(stdout);
  show_inquiry(r, adapter, target);
  std::fflush(stdout);
  dsclose(r);
  return 0;
}
