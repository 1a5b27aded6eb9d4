/*
 * Puts retries and chunking between the block interface and the single requests of scsi_req. The
 * control and positioning operations hand their request to retrying(), which asks ScsiStatusRetry
 * after a failure whether another attempt makes sense; block runs are cut up by pointerUpdate()
 * and, like filemarks, are sent without a retry at this level. A record goes through ScsiLibInit
 * first, which clears it and opens the device, and then through ScsiLibDataInit, which learns the
 * block length.
 */
#include "ddr/scsitape/scsi_lib.h"

#include <cstdio>
#include <cstring>

#include "ddr/scsitape/scsi_req.h"
#include "platform/dslib/dslib.h"

namespace {

// Runs one request with the retry policy: the first attempt, then up to ScsiLibRetries more
// while ScsiStatusRetry says so. `text` is the report, "operation: request"; the transport
// class adds the retry number to the reports of retries.
template <class Request>
ScsiResult retrying(ScsiTapeStruct* t, int retryClass, const char* text, Request request) {
  t->reloaded = 0;
  ScsiResult r = request();
  if (r == 0) return 0;
  ScsiError(t, r, "%s.", text);
  // With ScsiLibRetries at 5, a request that times out every time is sent 6 times in all. `r` is
  // overwritten by each attempt, so the caller gets the last result, not the first, and a retry
  // that fails in a way not worth repeating ends the loop early.
  for (int retry = 1; retry <= ScsiLibRetries; ++retry) {
    // After a successful retry the decision sees 0 and stops, clearing `reloaded`.
    if (!ScsiStatusRetry(t, r, retryClass)) break;
    r = request();
    if (r == 0) continue;
    if (retryClass == ScsiRetryTransport)
      ScsiError(t, r, "%s retry(%d).", text, retry);
    else
      ScsiError(t, r, "%s.", text);
  }
  return r;
}

// `*remaining` is both input and output: the caller seeds it with `total` and calls once with
// `done` 0 before the first chunk. For 5000 blocks of 1000 bytes and `max_blocks` 2047 the calls
// give chunks of 2047, 2047 and 906 blocks at offsets 0, 2047000 and 4094000; the fourth leaves
// `*remaining` at 0, which ends the caller's loop. The products are formed in 64 bits, so the
// offset of a long run does not wrap at 2 GB.
ScsiResult pointerUpdate(ScsiTapeStruct* t, int32_t total, int32_t done, int32_t* remaining, int32_t* chunkBlocks,
                         int32_t* chunkBytes, int64_t* offset) {
  *remaining -= done;
  *chunkBlocks = t->max_blocks < *remaining ? t->max_blocks : *remaining;
  *chunkBytes = int32_t(int64_t(*chunkBlocks) * t->block_length);
  *offset = int64_t(total - *remaining) * t->block_length;
  return 0;
}

}  // namespace

// Decides on the primary part of the result alone. Both classes repeat after the transport's
// "again", timeout and parity results; only the positioning class also answers NOT READY, by
// loading the medium. A result of 0 matches none of these and gives 0, and so does an unknown
// class.
int ScsiStatusRetry(ScsiTapeStruct* t, ScsiResult result, int retryClass) {
  t->reloaded = 0;
  ScsiResult primary = ScsiPrimary(result);
  if (retryClass != ScsiRetryTransport && retryClass != ScsiRetryPositioning) return 0;
  if (primary == SCSI_S_DSRT_AGAIN || primary == SCSI_S_DSRT_TIMEOUT || primary == SCSI_S_DSRT_PARITY) return 1;
  if (retryClass == ScsiRetryPositioning && primary == SCSI_S_SK_NOT_READY) {
    // ScsiLibLoad runs in the transport class, so a NOT READY from the load itself does not lead
    // back here. If the load fails, the caller of retrying() gets its own NOT READY result; the
    // load's failure is only reported.
    ScsiResult r = ScsiLibLoad(t);
    if (r) {
      ScsiError(t, r, "ScsiStatusRetry: ScsiLibLoad.");
      return 0;
    }
    // Set after the load, not before, because the load passes through retrying(), which clears the
    // flag.
    t->reloaded = 1;
    return 1;
  }
  return 0;
}

ScsiResult ScsiLibInit(ScsiTapeStruct* t, const char* path, int32_t deviceType) {
  // Overwrites the record without looking at it, so one that is still open must go through
  // ScsiLibClose first or its request handle is lost. A refused device type therefore leaves a
  // cleared record with no request.
  std::memset(t, 0, sizeof *t);
  t->request = nullptr;
  if (deviceType == 2) {
    t->fixed_length = 1;
    t->max_blocks = ScsiDstMaxBlocks;
  } else if (deviceType != 1) {
    return SCSI_S_UNSUPPORTED_DEVICE_TYPE;
  }
  std::snprintf(t->device_name, sizeof t->device_name, "%s", path ? path : "");
  t->device_type = deviceType;
  ScsiResult r = ScsiLibOpen(t, path);
  if (r) ScsiError(t, r, "ScsiLibInit: ScsiLibOpen.");
  return r;
}

ScsiResult ScsiLibOpen(ScsiTapeStruct* t, const char* path) {
  t->request = dsopen(path, 0);
  if (!t->request) {
    ScsiError(t, SCSI_S_OPEN_ERROR, "ScsiLibOpen: dsopen(%s) returned NULL", path ? path : "");
    return SCSI_S_OPEN_ERROR;
  }
  return 0;
}

// Accepts a record without a request, so closing twice, or after a failed open, does no harm.
ScsiResult ScsiLibClose(ScsiTapeStruct* t) {
  if (t->request) dsclose(t->request);
  t->request = nullptr;
  t->device_name[0] = '\0';
  return 0;
}

ScsiResult ScsiLibDataInit(ScsiTapeStruct* t) {
  ScsiResult r = ScsiLibTestUnitReady(t);
  if (r) {
    ScsiError(t, r, "ScsiLibDataInit: ScsiLibTestUnitReady.");
    return r;
  }
  r = ScsiLibInquiry(t);
  if (r) {
    ScsiError(t, r, "ScsiLibDataInit: ScsiLibInquiry.");
    return r;
  }
  // The last argument 0 leaves block descriptors enabled. It matters here: ScsiReqModeSenseDefine
  // takes `block_length` from the descriptor, and without one the length stays at the 0 that
  // ScsiLibInit left.
  r = ScsiLibModeSense(t, 2, 0x3F, 0);
  if (r) ScsiError(t, r, "ScsiLibDataInit: ScsiLibModeSense.");
  return r;
}

ScsiResult ScsiReadPtrUpd(ScsiTapeStruct* t, int32_t total, int32_t done, int32_t* remaining, int32_t* chunkBlocks,
                          int32_t* chunkBytes, int64_t* offset) {
  return pointerUpdate(t, total, done, remaining, chunkBlocks, chunkBytes, offset);
}

ScsiResult ScsiWritePtrUpd(ScsiTapeStruct* t, int32_t total, int32_t done, int32_t* remaining, int32_t* chunkBlocks,
                           int32_t* chunkBytes, int64_t* offset) {
  return pointerUpdate(t, total, done, remaining, chunkBlocks, chunkBytes, offset);
}

// A result of 0 does not mean that everything arrived: after a short chunk the run ends with 0 and
// a smaller `*transferred`, which the caller has to compare with what it asked for, as ScsiIfRead
// does. The chunk sizes come from `block_length`; `bytes` goes only into the report.
ScsiResult ScsiLibReadBlock(ScsiTapeStruct* t, uint8_t* buffer, int32_t blocks, int32_t bytes, int fixed,
                            uint32_t* transferred) {
  *transferred = 0;
  int32_t remaining = blocks, chunkBlocks = 0, chunkBytes = 0;
  int64_t offset = 0;
  ScsiReadPtrUpd(t, blocks, 0, &remaining, &chunkBlocks, &chunkBytes, &offset);
  while (remaining > 0) {
    uint32_t sent = 0;
    ScsiResult r = ScsiReqReadBlock(t, buffer + offset, uint32_t(chunkBlocks), uint32_t(chunkBytes), fixed, &sent);
    if (r) {
      // What moved before a filemark or an error still counts.
      *transferred += sent;
      ScsiError(t, r, "ScsiLibReadBlock(nblk %d)(nbyt %d)(fx %d): ScsiReqReadBlock.", blocks, bytes, fixed);
      return r;
    }
    *transferred += sent;
    // A chunk that came short ends the run: the next one would land past a gap, and what
    // moved is the caller's only as far as it is contiguous.
    if (sent < uint32_t(chunkBytes)) return 0;
    ScsiReadPtrUpd(t, blocks, chunkBlocks, &remaining, &chunkBlocks, &chunkBytes, &offset);
  }
  return 0;
}

// Unlike the read, a short chunk is an error here. The caller is not told how many earlier chunks
// reached the tape, so after a failure it has to treat the position as unknown.
ScsiResult ScsiLibWriteBlock(ScsiTapeStruct* t, const uint8_t* buffer, int32_t blocks, int32_t bytes, int fixed) {
  int32_t remaining = blocks, chunkBlocks = 0, chunkBytes = 0;
  int64_t offset = 0;
  ScsiWritePtrUpd(t, blocks, 0, &remaining, &chunkBlocks, &chunkBytes, &offset);
  while (remaining > 0) {
    ScsiResult r = ScsiReqWriteBlock(t, buffer + offset, uint32_t(chunkBlocks), uint32_t(chunkBytes), fixed);
    // A device that moved fewer bytes than asked without reporting it has not taken the frame.
    if (!r && t->request && t->request->ds_datasent < uint32_t(chunkBytes)) r = SCSI_S_WRITE_ERROR;
    if (r) {
      ScsiError(t, r, "ScsiLibWriteBlock(nblk %d)(nbyt %d)(fx %d): ScsiReqWriteBlock.", blocks, bytes, fixed);
      return r;
    }
    ScsiWritePtrUpd(t, blocks, chunkBlocks, &remaining, &chunkBlocks, &chunkBytes, &offset);
  }
  return 0;
}

ScsiResult ScsiLibWriteFilemark(ScsiTapeStruct* t, uint32_t count) {
  ScsiResult r = ScsiReqWriteFilemark(t, count);
  if (r) ScsiError(t, r, "ScsiLibWriteFilemark(n_f %d): ScsiReqWriteFilemark.", int(count));
  return r;
}

ScsiResult ScsiLibReset(ScsiTapeStruct*) { return 0; }
ScsiResult ScsiLibSetBlockSize(ScsiTapeStruct*, int32_t) { return SCSI_S_CMD_UNIMPLEMENTED; }

// Defines an operation that needs nothing but the record. The stringized names form the report,
// for example "ScsiLibLoad: ScsiReqLoad". The lambda may capture `t` by reference because
// retrying() has finished with it before the function returns.
#define SCSI_TRANSPORT(op, req)                                                            \
  ScsiResult op(ScsiTapeStruct* t) {                                                       \
    return retrying(t, ScsiRetryTransport, #op ": " #req, [&] { return req(t); });         \
  }
SCSI_TRANSPORT(ScsiLibTestUnitReady, ScsiReqTestUnitReady)
SCSI_TRANSPORT(ScsiLibInquiry, ScsiReqInquiry)
SCSI_TRANSPORT(ScsiLibLoad, ScsiReqLoad)
SCSI_TRANSPORT(ScsiLibUnload, ScsiReqUnload)
SCSI_TRANSPORT(ScsiLibReadBlockLimit, ScsiReqReadBlockLimit)
SCSI_TRANSPORT(ScsiLibRequestSense, ScsiReqRequestSense)
SCSI_TRANSPORT(ScsiLibReserveUnit, ScsiReqReserveUnit)
SCSI_TRANSPORT(ScsiLibReleaseUnit, ScsiReqReleaseUnit)
SCSI_TRANSPORT(ScsiLibRemovalAllow, ScsiReqRemovalAllow)
SCSI_TRANSPORT(ScsiLibRemovalPrevent, ScsiReqRemovalPrevent)
SCSI_TRANSPORT(ScsiLibReceiveDiagnostic, ScsiReqReceiveDiagnostic)
SCSI_TRANSPORT(ScsiLibLogSelect, ScsiReqLogSelect)
#undef SCSI_TRANSPORT

ScsiResult ScsiLibModeSense(ScsiTapeStruct* t, int pageControl, int pageCode, int disableBlockDescriptors) {
  return retrying(t, ScsiRetryTransport, "ScsiLibModeSense: ScsiReqModeSense",
                  [&] { return ScsiReqModeSense(t, pageControl, pageCode, disableBlockDescriptors); });
}

ScsiResult ScsiLibModeSelect(ScsiTapeStruct* t, const uint8_t* list, uint32_t length) {
  return retrying(t, ScsiRetryTransport, "ScsiLibModeSelect: ScsiReqModeSelect",
                  [&] { return ScsiReqModeSelect(t, list, length); });
}

ScsiResult ScsiLibLogSensePage(ScsiTapeStruct* t, uint8_t* buffer, uint32_t length, int pageControl, int pageCode) {
  return retrying(t, ScsiRetryTransport, "ScsiLibLogSensePage: ScsiReqLogSensePage",
                  [&] { return ScsiReqLogSensePage(t, buffer, length, pageControl, pageCode); });
}

// Moves the tape without touching `first_block`; position() in scsi_if updates it after a success.
// The same holds for ScsiLibRewind and ScsiLibSpace, so code that calls these directly must follow
// with ScsiLibReadPosition, or set `first_block` to -1, before it uses ScsiIfRead or ScsiIfWrite
// again.
ScsiResult ScsiLibLocate(ScsiTapeStruct* t, int newPartition, int partition, int32_t block) {
  char text[120];
  std::snprintf(text, sizeof text, "ScsiLibLocate(is new %d)(part %d)(blk %d): ScsiReqLocate", newPartition,
                partition, block);
  return retrying(t, ScsiRetryPositioning, text, [&] { return ScsiReqLocate(t, newPartition, partition, block); });
}

// On success the decoder behind the request has already stored the position in the record,
// `first_block` included.
ScsiResult ScsiLibReadPosition(ScsiTapeStruct* t, int blockAddressType, int vendor) {
  char text[120];
  std::snprintf(text, sizeof text, "ScsiLibReadPosition(BlAdTy %d)(AmSpRt %d): ScsiReqReadPosition",
                blockAddressType, vendor);
  return retrying(t, ScsiRetryPositioning, text, [&] { return ScsiReqReadPosition(t, blockAddressType, vendor); });
}

ScsiResult ScsiLibRewind(ScsiTapeStruct* t) {
  return retrying(t, ScsiRetryPositioning, "ScsiLibRewind: ScsiReqRewind", [&] { return ScsiReqRewind(t); });
}

ScsiResult ScsiLibSpace(ScsiTapeStruct* t, uint8_t code, int32_t count) {
  char text[120];
  std::snprintf(text, sizeof text, "ScsiLibSpace(s_c %d)(n_u %d): ScsiReqSpace", int(code), count);
  return retrying(t, ScsiRetryPositioning, text, [&] { return ScsiReqSpace(t, code, count); });
}

ScsiResult ScsiLibSendDiagnostic(ScsiTapeStruct* t) {
  return retrying(t, ScsiRetryPositioning, "ScsiLibSendDiagnostic: ScsiReqSendDiagnostic",
                  [&] { return ScsiReqSendDiagnostic(t); });
}
