// The SCSI tape block interface: random access by block address on a tape recorder. It keeps
// the current block address in `first_block`, so a stream of transfers at consecutive
// addresses sends no LOCATE; after any failure the address is unknown (-1) and the next
// transfer locates first. Results pass through ScsiStatusIfReturn.
#pragma once

#include <cstdint>

#include "ddr/scsitape/scsi_tape.h"

// Non-zero: the library's error reports are printed.
extern int ScsiIfDebugEnableFlag;

ScsiResult ScsiIfOpen(ScsiTapeStruct* t, const char* path, int32_t deviceType);
ScsiResult ScsiIfLoad(ScsiTapeStruct* t);
ScsiResult ScsiIfFormat(ScsiTapeStruct* t, const char* volume);
// The buffer holds blocks × block_length bytes. A read that moves fewer bytes than asked
// fails with SCSI_S_READ_ERROR.
ScsiResult ScsiIfRead(ScsiTapeStruct* t, int32_t block, uint8_t* buffer, int32_t blocks);
ScsiResult ScsiIfWrite(ScsiTapeStruct* t, int32_t block, const uint8_t* buffer, int32_t blocks);
ScsiResult ScsiIfClose(ScsiTapeStruct* t);
ScsiResult ScsiIfDebugOn();
ScsiResult ScsiIfDebugOff();
