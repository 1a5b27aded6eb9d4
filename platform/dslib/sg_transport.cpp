/*
 * Carries a request to the generic driver and translates the completed header back into the
 * request's result fields. DsSgSubmit builds the header, sends it through the replaceable
 * DsSgIoctl pointer and has DsSgReturnCode choose the return code. A failed ioctl returns before
 * any result field is written, so those fields mean something only after a return of 0.
 */
#include "platform/dslib/sg_transport.h"

#include <sys/ioctl.h>

#include <cstring>

namespace {

int systemIoctl(int fd, unsigned long request, sg_io_hdr_t* header) { return ::ioctl(fd, request, header); }

// Host adapter statuses of the generic driver.
enum : uint16_t {
  HostOk = 0x00, HostNoConnect = 0x01, HostBusBusy = 0x02, HostTimeOut = 0x03, HostBadTarget = 0x04,
  HostAbort = 0x05, HostParity = 0x06, HostError = 0x07, HostReset = 0x08, HostBadIntr = 0x09,
  HostPassthrough = 0x0A, HostSoftError = 0x0B, HostImmRetry = 0x0C, HostRequeue = 0x0D,
};
// Driver statuses (low nibble) of the generic driver.
enum : uint16_t {
  DriverOk = 0x00, DriverBusy = 0x01, DriverSoft = 0x02, DriverMedia = 0x03, DriverError = 0x04,
  DriverInvalid = 0x05, DriverTimeout = 0x06, DriverHard = 0x07, DriverSense = 0x08,
};

}  // namespace

DsSgIoctlFunction DsSgIoctl = systemIoctl;

uint8_t DsSgReturnCode(const sg_io_hdr_t& h) {
  // The order matters: a host or driver failure means the SCSI status and residual cannot be
  // relied on, so they are looked at last.
  switch (h.host_status) {
    case HostOk: break;
    case HostNoConnect:
    case HostBadTarget: return DSRT_NOSEL;
    case HostBusBusy: return DSRT_EBSY;
    case HostTimeOut: return DSRT_TIMEOUT;
    case HostAbort: return DSRT_CANCEL;
    case HostParity: return DSRT_PARITY;
    case HostSoftError:
    case HostImmRetry:
    case HostRequeue: return DSRT_AGAIN;
    default: return DSRT_HOST;
  }
  switch (h.driver_status & 0x0F) {
    case DriverOk:
    case DriverSense: break;
    case DriverBusy:
    case DriverSoft: return DSRT_AGAIN;
    case DriverTimeout: return DSRT_TIMEOUT;
    default: return DSRT_HOST;
  }
  // Status 0x02 is CHECK CONDITION; the code tells whether sense bytes came with it. Other
  // non-zero statuses, such as 0x08 for busy, return 0 here and show only in ds_status.
  if (h.status == 0x02) return h.sb_len_wr > 0 ? DSRT_SENSE : DSRT_NOSENSE;
  if (h.status == 0x00 && h.resid > 0) return DSRT_SHORT;
  return 0;
}

int DsSgSubmit(int fd, dsreq* r) {
  sg_io_hdr_t h;
  std::memset(&h, 0, sizeof h);
  h.interface_id = 'S';
  h.cmdp = r->ds_cmdbuf;
  h.cmd_len = r->ds_cmdlen;
  if (r->ds_datalen == 0 || !r->ds_databuf)
    h.dxfer_direction = SG_DXFER_NONE;
  else
    h.dxfer_direction = (r->ds_flags & DSRQ_WRITE) ? SG_DXFER_TO_DEV : SG_DXFER_FROM_DEV;
  h.dxferp = h.dxfer_direction == SG_DXFER_NONE ? nullptr : r->ds_databuf;
  h.dxfer_len = h.dxfer_direction == SG_DXFER_NONE ? 0 : r->ds_datalen;
  h.sbp = r->ds_sensebuf;
  h.mx_sb_len = (r->ds_flags & DSRQ_SENSE) && r->ds_sensebuf ? r->ds_senselen : 0;
  h.timeout = r->ds_time;
  if (DsSgIoctl(fd, SG_IO, &h) < 0) return -1;

  r->ds_ret = DsSgReturnCode(h);
  bool transportFailed = h.host_status != HostOk ||
                         ((h.driver_status & 0x0F) != DriverOk && (h.driver_status & 0x0F) != DriverSense);
  r->ds_status = transportFailed ? STA_NONE : h.status;
  r->ds_cmdsent = transportFailed ? 0 : h.cmd_len;
  int resid = h.resid < 0 ? 0 : h.resid;
  // The residual is what was not moved: 512 asked with 112 left gives 400. A residual of 600 would
  // wrap the subtraction, so it gives 0.
  r->ds_datasent = uint32_t(resid) >= h.dxfer_len ? 0 : h.dxfer_len - uint32_t(resid);
  r->ds_sensesent = h.sb_len_wr;
  return 0;
}
