/*
 * Serves block addresses on a tape by remembering in `first_block` where the tape stands. Open,
 * load and format end with a READ POSITION, whose decoder in scsi_req fills `first_block`; read
 * and write go through position(), which locates only on a mismatch, and then add the blocks they
 * moved. ScsiIfOpen has to come first, because its MODE SENSE supplies the `block_length` that
 * sizes the transfers.
 */
#include "ddr/scsitape/scsi_if.h"

#include "ddr/scsitape/scsi_lib.h"

// One flag serves the whole process, so opening any tape turns the reports off for the others too.
int ScsiIfDebugEnableFlag = 0;

ScsiResult ScsiIfOpen(ScsiTapeStruct* t, const char* path, int32_t deviceType) {
  ScsiResult r = ScsiLibInit(t, path, deviceType);
  if (r) {
    ScsiError(t, r, "ScsiIfOpen: ScsiLibInit( %s, %d )", path ? path : "", deviceType);
  } else if ((r = ScsiLibDataInit(t)) != 0) {
    ScsiError(t, r, "ScsiIfOpen: ScsiLibDataInit( %s )", path ? path : "");
  } else if ((r = ScsiLibReadPosition(t, 0, 0)) != 0) {
    ScsiError(t, r, "ScsiIfOpen: ScsiLibReadPosition");
  }
  t->fixed_length = 1;
  // Comes after the reports above, so a caller who set the flag beforehand still sees why an open
  // failed; to see later reports it must call ScsiIfDebugOn again.
  ScsiIfDebugOff();
  if (r) t->first_block = -1;
  return ScsiStatusIfReturn(r);
}

// An address cached before the load says nothing about where the tape stands now, so the device is
// asked again.
ScsiResult ScsiIfLoad(ScsiTapeStruct* t) {
  ScsiResult r = ScsiLibLoad(t);
  if (r) {
    ScsiError(t, r, "ScsiIfLoad: ScsiLibLoad.");
  } else if ((r = ScsiLibReadPosition(t, 0, 0)) != 0) {
    ScsiError(t, r, "ScsiIfLoad: ScsiLibReadPosition.");
  }
  if (r) t->first_block = -1;
  return ScsiStatusIfReturn(r);
}

ScsiResult ScsiIfFormat(ScsiTapeStruct* t, const char* volume) {
  ScsiResult r = ScsiLibFormat(t, volume);
  if (r) {
    ScsiError(t, r, "ScsiIfFormat: ScsiLibFormat( %s )", volume ? volume : "");
  } else if ((r = ScsiLibReadPosition(t, 0, 0)) != 0) {
    ScsiError(t, r, "ScsiIfFormat: ScsiLibReadPosition.");
  }
  if (r) t->first_block = -1;
  return ScsiStatusIfReturn(r);
}

namespace {

// Locates first unless the cached position is the address already.
ScsiResult position(ScsiTapeStruct* t, int32_t block, const char* name, int32_t blocks) {
  if (block == t->first_block) return 0;
  ScsiResult r = ScsiLibLocate(t, 0, 0, block);
  if (r)
    ScsiError(t, r, "%s(blk %d)(nblk %d): ScsiLibLocate.", name, block, blocks);
  else
    t->first_block = block;
  return r;
}

}  // namespace

// Reading 32 blocks at address 100 leaves `first_block` at 132, so a read or write at 132 goes out
// without a LOCATE. A filemark met on the way is a non-zero result like an error and makes the
// address unknown. With `blocks` 0 the tape may still be located, but nothing is read.
ScsiResult ScsiIfRead(ScsiTapeStruct* t, int32_t block, uint8_t* buffer, int32_t blocks) {
  int64_t bytes = int64_t(t->block_length) * blocks;
  ScsiResult r = position(t, block, "ScsiIfRead", blocks);
  if (!r) {
    uint32_t transferred = 0;
    r = ScsiLibReadBlock(t, buffer, blocks, int32_t(bytes), t->fixed_length, &transferred);
    // A device that moved fewer bytes than asked without reporting it has not delivered
    // the frame.
    if (!r && int64_t(transferred) < bytes) r = SCSI_S_READ_ERROR;
    if (r) ScsiError(t, r, "ScsiIfRead(blk %d)(nblk %d): ScsiLibReadBlock.", block, blocks);
  }
  if (r)
    t->first_block = -1;
  else
    t->first_block += blocks;
  return ScsiStatusIfReturn(r);
}

ScsiResult ScsiIfWrite(ScsiTapeStruct* t, int32_t block, const uint8_t* buffer, int32_t blocks) {
  int64_t bytes = int64_t(t->block_length) * blocks;
  ScsiResult r = position(t, block, "ScsiIfWrite", blocks);
  if (!r) {
    r = ScsiLibWriteBlock(t, buffer, blocks, int32_t(bytes), t->fixed_length);
    if (r) ScsiError(t, r, "ScsiIfWrite(blk %d)(nblk %d): ScsiLibWriteBlock.", block, blocks);
  }
  // A long write goes out in chunks, and some may be on the tape when a later one fails, so the
  // old address cannot be kept.
  if (r)
    t->first_block = -1;
  else
    t->first_block += blocks;
  return ScsiStatusIfReturn(r);
}

ScsiResult ScsiIfClose(ScsiTapeStruct* t) {
  ScsiResult r = ScsiLibClose(t);
  if (r) ScsiError(t, r, "ScsiIfClose: ScsiLibClose( %s )", t->device_name);
  return ScsiStatusIfReturn(r);
}

ScsiResult ScsiIfDebugOn() {
  ScsiIfDebugEnableFlag = 1;
  return 0;
}

ScsiResult ScsiIfDebugOff() {
  ScsiIfDebugEnableFlag = 0;
  return 0;
}
