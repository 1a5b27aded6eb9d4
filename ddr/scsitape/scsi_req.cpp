/*
 * Sends one SCSI command per call and turns the outcome into a result code. A builder from scsi_ds
 * runs the command and returns a status byte or -1; dispatch() maps it to 0, a sense result, a
 * transport result or the command's own error, and on good status runs a decoder that unpacks the
 * reply into the record. The commands share the record's one request, so whatever is needed from
 * it, such as `ds_datasent`, must be read before the next command, including the REQUEST SENSE
 * that dispatch() sends itself.
 */
#include "ddr/scsitape/scsi_req.h"

#include <cstring>

#include "ddr/scsitape/scsi_ds.h"
#include "platform/bytes/bigendian.h"
#include "platform/dslib/dslib.h"

namespace {

using Decoder = ScsiResult (*)(ScsiTapeStruct*);

// The transport translation of the record's request; a record that was never opened has
// no request, which counts as a failed entry.
ScsiResult transport(const ScsiTapeStruct* t) {
  if (!t || !t->request) return ScsiStatusReturn(DSRT_DEVSCSI, 0);
  return ScsiStatusReturn(t->request->ds_ret, t->request->ds_status);
}

// The result of a request from the value its builder returned.
ScsiResult dispatch(ScsiTapeStruct* t, int value, ScsiResult own, const char* name, Decoder decode = nullptr) {
  // Statuses that mean completion run the decoder, if there is one, and its result becomes the
  // request's. A status byte not listed here falls to `own`, the error particular to the command,
  // with the byte itself in the report.
  switch (value) {
    case STA_GOOD:
    case STA_IGOOD:
    case STA_CTERM:
      return decode ? decode(t) : 0;
    case STA_CHECK: {
      // CHECK CONDITION only says that sense data is waiting, so it is fetched at once and the
      // sense decides the result. This overwrites the request's fields, the count of bytes moved
      // among them.
      ScsiResult r = ScsiReqRequestSense(t);
      if (r) ScsiError(t, r, "%s: ScsiReqRequestSense.", name);
      return r;
    }
    case STA_BUSY:
      return SCSI_S_UNIT_BUSY;
    case STA_RESERV:
      return SCSI_S_UNIT_RESERVE;
    case -1:
    case STA_NONE: {
      // The value alone does not tell why the command failed; the request's `ds_ret` and
      // `ds_status` do.
      ScsiResult r = transport(t);
      if (r) ScsiError(t, r, "%s: ScsiStatusReturn.", name);
      return r;
    }
    default:
      ScsiError(t, own, "%s: status byte 0x%x.", name, unsigned(value));
      return own;
  }
}

}  // namespace

// Has its own switch instead of using dispatch(), because dispatch() answers a CHECK CONDITION by
// calling this function, and a device that keeps failing REQUEST SENSE would make the two call
// each other without end.
ScsiResult ScsiReqRequestSense(ScsiTapeStruct* t) {
  int value = ScsiDsRequestSense(t, t->sense_data, sizeof t->sense_data);
  switch (value) {
    case STA_GOOD:
    case STA_IGOOD:
    case STA_CTERM: {
      // Only the bytes the device sent are this sense: the rest of the record still holds an
      // earlier one's, so it reads as zero, and a reply too short to hold the sense key is
      // no sense at all.
      const uint32_t sent = t->request ? t->request->ds_datasent : 0;
      // The sense key is in byte 2, so at least 3 bytes are needed.
      if (sent < 3) return SCSI_S_REQUESTSENSE_ERROR;
      uint8_t* s = t->sense_data;
      if (sent < sizeof t->sense_data) std::memset(s + sent, 0, sizeof t->sense_data - sent);
      // The mask drops the flag bits that share byte 2 with the key: 0x82 gives key 2, NOT READY.
      // Bytes 12 and 13 are the additional sense code and its qualifier. After an 8-byte reply
      // they and the 16-bit value at byte 22 read as 0, so the key alone describes the error.
      return ScsiStatusSenseKey(s[2] & 0x0F, s[12], s[13], be::get16(s + 22));
    }
    case STA_CHECK:
    case -1:
    case STA_NONE:
      return transport(t);
    case STA_BUSY:
      return SCSI_S_UNIT_BUSY;
    case STA_RESERV:
      return SCSI_S_UNIT_RESERVE;
    default:
      return SCSI_S_REQUESTSENSE_ERROR;
  }
}

// Byte 3 is the length of the block descriptors; 12 bytes are the 4-byte header plus one 8-byte
// descriptor. The fields are big-endian, so bytes 9 to 11 of 00 80 00 give a `block_length` of
// 32768. Without a whole descriptor the earlier values stay, and `block_length` is what the block
// transfers are sized with.
ScsiResult ScsiReqModeSenseDefine(ScsiTapeStruct* t) {
  const uint8_t* m = t->mode_data;
  // The descriptor is read only when the reply carried it whole.
  if (m[3] != 0 && t->request && t->request->ds_datasent >= 12) {
    t->density = m[4];
    t->block_count = int32_t(uint32_t(m[5]) << 16 | uint32_t(m[6]) << 8 | m[7]);
    t->block_length = int32_t(uint32_t(m[9]) << 16 | uint32_t(m[10]) << 8 | m[11]);
  }
  return 0;
}

// The maximum is a 3-byte big-endian number and the minimum a 2-byte one: 01 00 00 and 00 04 give
// 65536 and 4.
ScsiResult ScsiReqReadBlockLimitDefine(ScsiTapeStruct* t) {
  const uint8_t* b = t->block_limits_data;
  t->max_block_length = int32_t(uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]);
  t->min_block_length = be::get16(b + 4);
  return 0;
}

// Works in steps by the bytes received. A reply of 12 bytes, for example, updates `first_block`
// from bytes 4 to 7 and leaves the other fields alone, 20 bytes fill the standard fields, and 28
// add the vendor ones. It returns 0 in each case, so a caller learns of a missing position only
// from `first_block` being -1.
ScsiResult ScsiReqReadPositionDefine(ScsiTapeStruct* t) {
  const uint8_t* p = t->position_data;
  // The standard reply is 20 bytes, the recorder's 28 with the vendor fields; fields the
  // device did not send keep their values.
  const uint32_t sent = t->request ? t->request->ds_datasent : 0;
  if (sent < 20) {
    // The first block is also the cached tape position: one that did not arrive is unknown,
    // so that the next transfer locates first instead of trusting a stale one.
    t->first_block = sent < 8 ? -1 : int32_t(be::get32(p + 4));
    return 0;
  }
  t->position_flags = p[0];
  t->partition = p[1];
  t->first_block = int32_t(be::get32(p + 4));
  t->last_block = int32_t(be::get32(p + 8));
  t->buffer_blocks = int32_t(uint32_t(p[13]) << 16 | uint32_t(p[14]) << 8 | p[15]);
  t->buffer_bytes = int32_t(be::get32(p + 16));
  if (sent < 28) return 0;
  t->position_vendor1 = be::get16(p + 20);
  t->position_vendor2 = be::get16(p + 22);
  t->position_vendor3 = int32_t(be::get32(p + 24));
  return 0;
}

ScsiResult ScsiReqTestUnitReady(ScsiTapeStruct* t) {
  return dispatch(t, ScsiDsTestUnitReady(t), SCSI_S_TESTUNITREADY_ERROR, "ScsiReqTestUnitReady");
}
ScsiResult ScsiReqRewind(ScsiTapeStruct* t) {
  return dispatch(t, ScsiDsRewind(t), SCSI_S_REWIND_ERROR, "ScsiReqRewind");
}
ScsiResult ScsiReqReadBlockLimit(ScsiTapeStruct* t) {
  return dispatch(t, ScsiDsReadBlockLimit(t), SCSI_READBLKLIMIT_ERROR, "ScsiReqReadBlockLimit",
                  ScsiReqReadBlockLimitDefine);
}

ScsiResult ScsiReqReadBlock(ScsiTapeStruct* t, uint8_t* buffer, uint32_t blocks, uint32_t bytes, int fixed,
                            uint32_t* sent) {
  // Refused before any command goes out, so the tape does not move.
  if (blocks == 0 || bytes == 0) return SCSI_S_READ_LENGTH_0;
  int value = ScsiDsRead(t, buffer, blocks, bytes, fixed);
  // Must come before dispatch(): after a CHECK CONDITION the REQUEST SENSE sent there replaces
  // `ds_datasent` with the length of the sense. This way the blocks read ahead of a filemark are
  // still counted.
  if (sent) *sent = t->request ? t->request->ds_datasent : 0;
  return dispatch(t, value, SCSI_S_READ_ERROR, "ScsiReqReadBlock");
}

ScsiResult ScsiReqWriteBlock(ScsiTapeStruct* t, const uint8_t* buffer, uint32_t blocks, uint32_t bytes,
                             int fixed) {
  if (blocks == 0 || bytes == 0) return SCSI_S_WRITE_LENGTH_0;
  return dispatch(t, ScsiDsWrite(t, buffer, blocks, bytes, fixed), SCSI_S_WRITE_ERROR, "ScsiReqWriteBlock");
}

ScsiResult ScsiReqWriteFilemark(ScsiTapeStruct* t, uint32_t count) {
  return dispatch(t, ScsiDsWriteFilemark(t, count), SCSI_S_WRITE_ERROR, "ScsiReqWriteFilemark");
}
ScsiResult ScsiReqSpace(ScsiTapeStruct* t, uint8_t code, int32_t count) {
  return dispatch(t, ScsiDsSpace(t, code, count), SCSI_S_SPACE_ERROR, "ScsiReqSpace");
}
ScsiResult ScsiReqInquiry(ScsiTapeStruct* t) {
  return dispatch(t, ScsiDsInquiry(t, t->inquiry_data, sizeof t->inquiry_data), SCSI_S_INQUIRY_ERROR,
                  "ScsiReqInquiry");
}
ScsiResult ScsiReqModeSelect(ScsiTapeStruct* t, const uint8_t* list, uint32_t length) {
  return dispatch(t, ScsiDsModeSelect(t, list, length), SCSI_S_MODESELECT_ERROR, "ScsiReqModeSelect");
}
ScsiResult ScsiReqReserveUnit(ScsiTapeStruct* t) {
  return dispatch(t, ScsiDsReserveUnit(t), SCSI_S_RESERVEUNIT_ERROR, "ScsiReqReserveUnit");
}
ScsiResult ScsiReqReleaseUnit(ScsiTapeStruct* t) {
  return dispatch(t, ScsiDsReleaseUnit(t), SCSI_S_RELEASEUNIT_ERROR, "ScsiReqReleaseUnit");
}
ScsiResult ScsiReqModeSense(ScsiTapeStruct* t, int pageControl, int pageCode, int disableBlockDescriptors) {
  return dispatch(t,
                  ScsiDsModeSense(t, t->mode_data, sizeof t->mode_data, pageControl, pageCode,
                                  disableBlockDescriptors),
                  SCSI_S_MODESENSE_ERROR, "ScsiReqModeSense", ScsiReqModeSenseDefine);
}
// Load and unload are the same command and differ only in the last argument, as do allowing and
// preventing removal below.
ScsiResult ScsiReqLoad(ScsiTapeStruct* t) { return dispatch(t, ScsiDsLoad(t, 1), SCSI_S_LOAD_ERROR, "ScsiReqLoad"); }
ScsiResult ScsiReqUnload(ScsiTapeStruct* t) {
  return dispatch(t, ScsiDsLoad(t, 0), SCSI_S_UNLOAD_ERROR, "ScsiReqUnload");
}
ScsiResult ScsiReqReceiveDiagnostic(ScsiTapeStruct* t) {
  return dispatch(t, ScsiDsReceiveDiagnostic(t, t->diagnostic_data, sizeof t->diagnostic_data),
                  SCSI_S_RECEIVEDIAG_ERROR, "ScsiReqReceiveDiagnostic");
}
ScsiResult ScsiReqSendDiagnostic(ScsiTapeStruct* t) {
  return dispatch(t, ScsiDsSendDiagnostic(t), SCSI_S_SENDDIAG_ERROR, "ScsiReqSendDiagnostic");
}
ScsiResult ScsiReqRemovalAllow(ScsiTapeStruct* t) {
  return dispatch(t, ScsiDsRemoval(t, 1), SCSI_S_REMOVALALLOW_ERROR, "ScsiReqRemovalAllow");
}
ScsiResult ScsiReqRemovalPrevent(ScsiTapeStruct* t) {
  return dispatch(t, ScsiDsRemoval(t, 0), SCSI_S_REMOVALPREVENT_ERROR, "ScsiReqRemovalPrevent");
}
ScsiResult ScsiReqLocate(ScsiTapeStruct* t, int newPartition, int partition, int32_t block) {
  return dispatch(t, ScsiDsLocate(t, newPartition, partition, uint32_t(block)), SCSI_S_LOCATE_ERROR,
                  "ScsiReqLocate");
}

ScsiResult ScsiReqReadPosition(ScsiTapeStruct* t, int blockAddressType, int vendor) {
  // For CHECK CONDITION the decoder has to run ahead of dispatch(), which would fetch the sense
  // first and change `ds_datasent`, the count the decoder relies on. On good status dispatch()
  // runs the decoder itself, so it runs once either way.
  int value = ScsiDsReadPosition(t, blockAddressType, vendor, t->position_data, sizeof t->position_data);
  // The position the device reports beside a CHECK CONDITION is taken before the sense.
  if (value == STA_CHECK) ScsiReqReadPositionDefine(t);
  return dispatch(t, value, SCSI_S_READPOSITION_ERROR, "ScsiReqReadPosition", ScsiReqReadPositionDefine);
}

ScsiResult ScsiReqLogSelect(ScsiTapeStruct* t) {
  return dispatch(t, ScsiDsLogSelect(t), SCSI_S_LOGSELECT_ERROR, "ScsiReqLogSelect");
}
// The page stays undecoded in the caller's buffer. After a good status `ds_datasent` still holds
// its length, which ScsiLibLogSenseAll uses.
ScsiResult ScsiReqLogSensePage(ScsiTapeStruct* t, uint8_t* buffer, uint32_t length, int pageControl,
                               int pageCode) {
  return dispatch(t, ScsiDsLogSense(t, buffer, length, pageControl, pageCode), SCSI_S_LOGSENSE_ERROR,
                  "ScsiReqLogSensePage");
}
