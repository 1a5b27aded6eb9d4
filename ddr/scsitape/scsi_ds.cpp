/*
 * Runs the tape commands through the dslib device library. Each command function builds its block
 * with the scsi_cdb builders, issue loads it into the record's one request, and ScsiDsDoScsiReq
 * executes it, retrying while the device cannot be selected or is busy or reserved. The result is
 * the SCSI status byte, or -1 when there is no request, the device call fails or the tries run
 * out. As the request is reused, its sense data and counts must be read before the next command on
 * the same record.
 */
#include "ddr/scsitape/scsi_ds.h"

#include <unistd.h>

#include <cstdio>

#include "ddr/scsitape/scsi_cdb.h"
#include "platform/dslib/dslib.h"

namespace {

void pauseTwoSeconds() { ::sleep(2); }

// The arguments are evaluated even with dsdebug off, so costly dumps stand behind their own
// dsdebug test.
void trace(const char* format, auto... args) {
  if (dsdebug) std::fprintf(stderr, format, args...);
}

// Fills the record's request from a command block and executes it. Commands that send data
// are written; every other command reads (or carries nothing).
int issue(ScsiTapeStruct* t, const ScsiCdb& c, const uint8_t* data) {
  // A null record or one without a request ends here with -1, so the command functions may pass t
  // on unchecked.
  dsreq* r = t ? t->request : nullptr;
  if (!r) return -1;
  const uint8_t* b = c.bytes;
  if (c.length == 6)
    fillg0cmd(r, r->ds_cmdbuf, b[0], b[1], b[2], b[3], b[4], b[5]);
  else
    fillg1cmd(r, r->ds_cmdbuf, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9]);
  // DSRQ_SYNC makes the call wait for completion, so the caller's buffer is needed only until
  // issue returns. DSRQ_SENSE has sense data fetched along with a failed command. A block with
  // direction None gets DSRQ_READ with a length of 0.
  uint32_t flags = (c.direction == ScsiCdb::Out ? DSRQ_WRITE : DSRQ_READ) | DSRQ_SYNC | DSRQ_SENSE;
  // The cast only satisfies dslib's non-const parameter; for DSRQ_WRITE the buffer is a source.
  filldsreq(r, const_cast<uint8_t*>(data), c.dataLength, flags);
  return ScsiDsDoScsiReq(dsgetfd(r), r);
}

}  // namespace

// The wait between busy retries, replaceable through this pointer; it is called without a null
// check.
void (*ScsiDsBusyPause)() = pauseTwoSeconds;

int ScsiDsDoScsiReq(int fd, dsreq* r) {
  // ScsiDsTimeout is a lower bound: a longer time already in the request is kept.
  if (r->ds_time < ScsiDsTimeout) r->ds_time = ScsiDsTimeout;
  trace("ScsiDsDoScsiReq(%d,%x) %x ---- %s\n", fd, unsigned(reinterpret_cast<uintptr_t>(r)),
        unsigned(r->ds_cmdbuf[0]), DsName(cmdnametab, r->ds_cmdbuf[0]));
  // Only the retry branches count tries; every other outcome returns. With ScsiDsTries at 3, a
  // busy, a failed selection and another busy end in -1.
  for (int tries = 0; tries < ScsiDsTries;) {
    // Cleared on each pass, so the tests below never see the previous attempt's result.
    r->ds_ret = 0;
    r->ds_status = 0;
    if (dsdebug) {
      trace("%s", "cmdbuf   =  ");
      ScsiDebugPrintHexBuffer(r->ds_cmdbuf, r->ds_cmdlen);
      if (r->ds_flags & DSRQ_WRITE) ScsiDebugPrintHexBuffer(r->ds_databuf, int(r->ds_datalen));
      trace("databuf datalen %x %d\n", unsigned(reinterpret_cast<uintptr_t>(r->ds_databuf)), int(r->ds_datalen));
    }
    int rc = dsioctl(fd, DS_ENTER, r);
    if (dsdebug) {
      trace("cmdlen after ioctl=%d\n", int(r->ds_cmdlen));
      trace("ioctl=%d ret=%x %s", rc, unsigned(r->ds_ret), r->ds_ret ? DsName(dsrtnametab, r->ds_ret) : "");
      if (r->ds_sensesent) trace(" sensesent=%d", int(r->ds_sensesent));
      trace(" cmdsent=%d datasent=%d sbyte=%x %s\n", int(r->ds_cmdsent), int(r->ds_datasent),
            unsigned(r->ds_status), DsName(cmdstatustab, r->ds_status));
      // Dumps ds_datasent bytes, the count that arrived, rather than the length asked for.
      if (r->ds_flags & DSRQ_READ) ScsiDebugPrintHexBuffer(r->ds_databuf, int(r->ds_datasent));
      if (r->ds_sensesent && r->ds_sensebuf) {
        trace("sense key %x - %s\n", unsigned(r->ds_sensebuf[2] & 0x0F),
              DsName(sensekeytab, r->ds_sensebuf[2] & 0x0F));
        ScsiDebugPrintHexBuffer(r->ds_sensebuf, r->ds_sensesent);
      }
      trace("sbyte %x\n", unsigned(r->ds_status));
    }
    // A failed device call is not retried; ds_ret is set so that code inspecting the request also
    // sees the failure.
    if (rc < 0) {
      r->ds_ret = DSRT_DEVSCSI;
      return -1;
    }
    // Nobody answered selection, so there is no status to look at; the next try follows without a
    // pause.
    if (r->ds_ret == DSRT_NOSEL) {
      ++tries;
      continue;
    }
    if (r->ds_status == STA_BUSY || r->ds_status == STA_RESERV) {
      ScsiDsBusyPause();
      ++tries;
      continue;
    }
    // A check condition also leaves here at once, with its sense data still in the request.
    return r->ds_status;
  }
  return -1;
}

int ScsiDsTestUnitReady(ScsiTapeStruct* t) { return issue(t, ScsiCdbTestUnitReady(), nullptr); }
int ScsiDsRewind(ScsiTapeStruct* t) { return issue(t, ScsiCdbRewind(), nullptr); }
int ScsiDsRequestSense(ScsiTapeStruct* t, uint8_t* buffer, uint32_t length) {
  return issue(t, ScsiCdbRequestSense(length), buffer);
}
int ScsiDsReadBlockLimit(ScsiTapeStruct* t) {
  // The six reply bytes land in the record itself; the null test is needed because this argument
  // is evaluated before issue checks t.
  return issue(t, ScsiCdbReadBlockLimit(), t ? t->block_limits_data : nullptr);
}
// bytes must give the full transfer size in both modes; blocks matters only when fixed is nonzero.
int ScsiDsRead(ScsiTapeStruct* t, uint8_t* buffer, uint32_t blocks, uint32_t bytes, int fixed) {
  return issue(t, ScsiCdbRead(blocks, bytes, fixed != 0), buffer);
}
int ScsiDsWrite(ScsiTapeStruct* t, const uint8_t* buffer, uint32_t blocks, uint32_t bytes, int fixed) {
  return issue(t, ScsiCdbWrite(blocks, bytes, fixed != 0), buffer);
}
int ScsiDsWriteFilemark(ScsiTapeStruct* t, uint32_t count) { return issue(t, ScsiCdbWriteFilemark(count), nullptr); }
// A negative count survives the cast as 24-bit two's complement: -1 is sent as FF FF FF, which
// moves the tape one item back.
int ScsiDsSpace(ScsiTapeStruct* t, uint8_t code, int32_t count) {
  return issue(t, ScsiCdbSpace(code, uint32_t(count)), nullptr);
}
int ScsiDsInquiry(ScsiTapeStruct* t, uint8_t* buffer, uint32_t length) {
  return issue(t, ScsiCdbInquiry(length), buffer);
}
int ScsiDsModeSelect(ScsiTapeStruct* t, const uint8_t* list, uint32_t length) {
  return issue(t, ScsiCdbModeSelect(length), list);
}
int ScsiDsReserveUnit(ScsiTapeStruct* t) { return issue(t, ScsiCdbReserveUnit(), nullptr); }
int ScsiDsReleaseUnit(ScsiTapeStruct* t) { return issue(t, ScsiCdbReleaseUnit(), nullptr); }
// At most 255 bytes reach buffer, whatever length says, since the builder limits it.
int ScsiDsModeSense(ScsiTapeStruct* t, uint8_t* buffer, uint32_t length, int pageControl, int pageCode,
                    int disableBlockDescriptors) {
  return issue(t, ScsiCdbModeSense(length, pageControl, pageCode, disableBlockDescriptors != 0), buffer);
}
int ScsiDsLoad(ScsiTapeStruct* t, int load) { return issue(t, ScsiCdbLoad(load != 0), nullptr); }
int ScsiDsReceiveDiagnostic(ScsiTapeStruct* t, uint8_t* buffer, uint32_t length) {
  return issue(t, ScsiCdbReceiveDiagnostic(length), buffer);
}
int ScsiDsSendDiagnostic(ScsiTapeStruct* t) { return issue(t, ScsiCdbSendDiagnostic(), nullptr); }
int ScsiDsRemoval(ScsiTapeStruct* t, int allow) { return issue(t, ScsiCdbRemoval(allow != 0), nullptr); }
int ScsiDsLocate(ScsiTapeStruct* t, int newPartition, int partition, uint32_t block) {
  return issue(t, ScsiCdbLocate(newPartition != 0, uint8_t(partition), block), nullptr);
}
int ScsiDsReadPosition(ScsiTapeStruct* t, int blockAddressType, int vendor, uint8_t* buffer, uint32_t length) {
  return issue(t, ScsiCdbReadPosition(blockAddressType != 0, vendor != 0, length), buffer);
}
int ScsiDsLogSelect(ScsiTapeStruct* t) { return issue(t, ScsiCdbLogSelect(), nullptr); }
int ScsiDsLogSense(ScsiTapeStruct* t, uint8_t* buffer, uint32_t length, int pageControl, int pageCode) {
  return issue(t, ScsiCdbLogSense(length, pageControl, pageCode), buffer);
}
